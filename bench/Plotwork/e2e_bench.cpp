// The engine end to end on the simulated broker (default set-up, in the
// process): a ready CTP account through the framework's trade client, and a
// CTP market-data adapter whose depth callback the benchmark calls itself,
// as the broker's callback thread does, feeding the framework's market-data
// pipe.
// - Tick to strategy: from the depth callback to the strategy's OnMarketData
//   (writer, queue, bus, message-manager thread, session fan-out).
// - Tick to order: from the depth callback until the broker has received the
//   order insert the strategy sent from OnMarketData (the broker's request
//   log stamps the arrival).
// - The bare cross-thread hand-off (a mutex, a condition variable and a
//   queue between two threads) in the same run, for comparison.
// Each reports the median and the 99th percentile in microseconds; one tick
// in flight at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "wincompat/Clock.h"

namespace {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CConnectionInfo;
using Zelv::Dealcore::CDepthMarketData;
using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

void Report(benchmark::State& state, const std::vector<double>& us) {
  state.counters["p50_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
}

// The tick the benchmark sent last: its number (carried as the volume) and
// when its callback began.
struct Probe {
  std::atomic<int> sentSeq{-1};
  std::atomic<std::int64_t> sentSteadyNs{0};
  std::atomic<int> seenSeq{-1};
  std::atomic<std::int64_t> seenSteadyNs{0};
  std::atomic<bool> sendOrders{false};
  std::atomic<int> ordersSent{0};
};

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

class BenchStrategy : public CStrategy {
 public:
  BenchStrategy(CStrategySession* s, Probe* probe) : CStrategy(s, "bench"), probe_(probe) {}
  void OnMarketData(CDepthMarketData* tick) override {
    const std::int64_t now = SteadyNs();
    if (tick == nullptr || tick->m_strInstrumentID != "rb2510") return;
    const int seq = static_cast<int>(tick->m_nVolume);
    if (probe_->sendOrders.load() && seq == probe_->sentSeq.load()) {
      // Far below the market: the order rests.
      if (BuyLimit("SHFE", "rb2510", 1, 3100, '0') != nullptr) probe_->ordersSent.fetch_add(1);
    }
    probe_->seenSteadyNs.store(now);
    probe_->seenSeq.store(seq);
  }

 private:
  Probe* probe_;
};

class BenchScenario : public CScenario {
 public:
  BenchScenario(CFramework* fw, Probe* probe) : CScenario(fw), probe_(probe) {}
  void Run() override {
    auto* s = new BenchStrategy(GetSession(), probe_);
    s->SetTradeProvider(m_pTradeProvider);
    s->SetMarketDataProvider(m_pMarketDataProvider);
    s->AddInstrument("rb2510", "SHFE");
    StartStrategy(s);
  }

 private:
  Probe* probe_;
};

// One ready account, a running strategy on rb2510 and a side market-data
// adapter whose callback the benchmark drives.
struct World {
  std::shared_ptr<simbroker::Engine> engine;
  std::string front = "sim://e2e-bench";
  std::unique_ptr<CFramework> fw;
  CDurozEvovar* trade = nullptr;
  CMarketDataClient* md = nullptr;
  Probe probe;
  std::unique_ptr<BenchScenario> scenario;
  CConnectionInfo info{Zelv::Dealcore::ctCtp};
  Zelv::Util::CMsgQueue queue;
  std::unique_ptr<Zelv::Venuelink::CCtpMarketDataApi> api;
  std::unique_ptr<Zelv::Venuelink::CCtpMarketDataSpiImpl> spi;
  CThostFtdcDepthMarketDataField tick{};
  bool ready = false;

  World() {
    std::string error;
    simbroker::Setup setup = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
    engine = setup.engine;
    if (!engine) return;
    auto options = engine->GetOptions();
    options.maxLogEntries = 1000;
    engine->SetOptions(options);
    engine->EditAccount("8000", "880001", [](simbroker::Account& a) { a.funds.preBalance = 1e12; });
    simbroker::RegisterFront(front, engine);
    fw = std::make_unique<CFramework>("DurozEvovar", 2);
    fw->LoadDefaultSetting();
    info.SetUser("880001", "zelv-sim-880001", "");
    info.SetBrokerInfo("8000", "SimBroker");
    info.AddTradeFront(front);
    info.AddQuoteFront(front);
    info.m_nSyncConnect = 1;
    trade = new CDurozEvovar(fw.get(), Zelv::Dealcore::ctCtp);
    if (trade->Connect(new CConnectionInfo(info)) != 0) {
      delete trade;
      trade = nullptr;
      return;
    }
    md = new CMarketDataClient(fw.get(), Zelv::Dealcore::ctCtp);
    if (md->Connect(new CConnectionInfo(info)) != 0) {
      delete md;
      md = nullptr;
      return;
    }
    // The side adapter: its callback is the benchmark's tick source.
    api = std::make_unique<Zelv::Venuelink::CCtpMarketDataApi>();
    api->m_nProviderId = md->GetProviderId();
    api->m_pConnectionInfo = &info;
    api->SetMsgQueue(&queue);
    spi = std::make_unique<Zelv::Venuelink::CCtpMarketDataSpiImpl>(api.get());
    fw->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&queue);
    std::strcpy(tick.InstrumentID, "rb2510");
    std::strcpy(tick.ExchangeID, "SHFE");
    tick.PreSettlementPrice = 3350;
    tick.LastPrice = 3351;
    tick.BidPrice1 = 3350;
    tick.AskPrice1 = 3352;
    tick.BidVolume1 = 10;
    tick.AskVolume1 = 10;
    tick.UpperLimitPrice = 3350 * 1.1;
    tick.LowerLimitPrice = 3350 * 0.9;

    scenario = std::make_unique<BenchScenario>(fw.get(), &probe);
    scenario->m_pTradeProvider = trade;
    scenario->m_pMarketDataProvider = md;
    scenario->RunThread(false);
    // Warm: ticks until the strategy sees them.
    const auto end = Clock::now() + std::chrono::seconds(20);
    int seq = 1;
    while (Clock::now() < end) {
      if (Send(seq++, std::chrono::milliseconds(200))) {
        ready = true;
        break;
      }
    }
  }
  ~World() {
    if (scenario) {
      scenario->StopStrategy();
      scenario.reset();
    }
    if (fw) {
      fw->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&queue);
      spi.reset();
      if (api) api->SetMsgQueue(nullptr);
      api.reset();
      while (Zelv::Util::CMsg* m = queue.Pop()) delete m;
      fw.reset();
    }
    if (engine) simbroker::UnregisterFront(front);
  }
  // Calls the depth callback with tick `seq` and waits (bounded) until the
  // strategy saw it.
  bool Send(int seq, std::chrono::milliseconds bound) {
    tick.Volume = seq;
    tick.LastPrice = 3351 + (seq % 5);
    probe.sentSeq.store(seq);
    probe.sentSteadyNs.store(SteadyNs());
    spi->OnRtnDepthMarketData(&tick);
    const auto end = Clock::now() + bound;
    while (probe.seenSeq.load() != seq) {
      if (Clock::now() > end) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

void BM_TickToStrategy(benchmark::State& state) {
  World w;
  if (!w.ready) {
    state.SkipWithError("the account or the strategy did not become ready");
    return;
  }
  std::vector<double> us;
  int seq = 1000000;
  for (auto _ : state) {
    if (!w.Send(++seq, std::chrono::seconds(5))) {
      state.SkipWithError("a tick did not reach the strategy");
      break;
    }
    us.push_back(static_cast<double>(w.probe.seenSteadyNs.load() - w.probe.sentSteadyNs.load()) / 1000.0);
  }
  Report(state, us);
}
BENCHMARK(BM_TickToStrategy)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TickToOrder(benchmark::State& state) {
  World w;
  if (!w.ready) {
    state.SkipWithError("the account or the strategy did not become ready");
    return;
  }
  w.probe.sendOrders.store(true);
  std::vector<double> us;
  int seq = 2000000;
  for (auto _ : state) {
    w.engine->ClearRequestLog();
    const std::int64_t sentTicks = wincompat::NowTicks();
    if (!w.Send(++seq, std::chrono::seconds(5))) {
      state.SkipWithError("a tick did not reach the strategy");
      break;
    }
    // The insert's arrival, stamped by the broker.
    std::int64_t arrived = 0;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (arrived == 0 && Clock::now() < end) {
      for (const simbroker::LogEntry& e : w.engine->RequestLog())
        if (e.kind == simbroker::Req::OrderInsert) arrived = e.ticks;
      if (arrived == 0) std::this_thread::yield();
    }
    if (arrived == 0) {
      state.SkipWithError("the order insert did not reach the broker");
      break;
    }
    us.push_back(static_cast<double>(arrived - sentTicks) / 10.0);  // 100-ns ticks
  }
  Report(state, us);
  state.counters["orders"] = w.probe.ordersSent.load();
}
BENCHMARK(BM_TickToOrder)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two threads and a queue under a mutex with a condition variable.
void BM_CrossThreadHandoff(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::int64_t> q;
  bool stop = false;
  std::atomic<std::int64_t> took{0};
  std::atomic<int> count{0};
  std::thread consumer([&] {
    std::unique_lock<std::mutex> l(m);
    for (;;) {
      cv.wait(l, [&] { return stop || !q.empty(); });
      if (q.empty() && stop) return;
      std::int64_t sent = q.front();
      q.pop_front();
      took.store(SteadyNs() - sent);
      count.fetch_add(1);
    }
  });
  std::vector<double> us;
  int expected = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> l(m);
      q.push_back(SteadyNs());
    }
    cv.notify_one();
    ++expected;
    while (count.load() != expected) std::this_thread::yield();
    us.push_back(static_cast<double>(took.load()) / 1000.0);
  }
  {
    std::lock_guard<std::mutex> l(m);
    stop = true;
  }
  cv.notify_one();
  consumer.join();
  Report(state, us);
}
BENCHMARK(BM_CrossThreadHandoff)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

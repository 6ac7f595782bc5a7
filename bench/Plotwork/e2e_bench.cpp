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
// - The broker's own leg alone: from a CTP trader API's order-insert call,
//   on a logged-in session of its own (no framework), until the broker's
//   request log stamps the arrival.
// - The bare cross-thread hand-off (a mutex, a condition variable and a
//   queue between two threads) in the same run, as the floor.
// Each reports the median and the 99th percentile in microseconds; one tick
// (or request) in flight at a time, with a random gap of 20-500 us before
// each, so that the receiving threads are found waiting as they are between
// real ticks, not only busy back to back.
// - Fan-out: ticks per second through the market-data pipe, the bus, the
//   message-manager thread and the session fan-out to real strategies on the
//   ready account, over 1,000 instruments: one strategy holding all of them,
//   and 100 strategies holding ten each (every tick reaches one strategy's
//   OnMarketData in both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"
#include "ctp/CtpApi.h"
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

// The random gap before each tick or request: the same sequence in every
// benchmark of the run.
class Gaps {
 public:
  void Wait() { std::this_thread::sleep_for(std::chrono::microseconds(dist_(rng_))); }

 private:
  std::mt19937 rng_{20251216};
  std::uniform_int_distribution<int> dist_{20, 500};
};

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
  Gaps gaps;
  int seq = 1000000;
  for (auto _ : state) {
    state.PauseTiming();
    gaps.Wait();
    state.ResumeTiming();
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
  Gaps gaps;
  int seq = 2000000;
  for (auto _ : state) {
    state.PauseTiming();
    gaps.Wait();
    state.ResumeTiming();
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
  Gaps gaps;
  int expected = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gaps.Wait();
    state.ResumeTiming();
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

// A CTP trader session of its own on a broker of its own: logs in, then
// inserts resting orders.
class LegSpi : public CThostFtdcTraderSpi {
 public:
  void OnFrontConnected() override { connected.store(true); }
  void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int, bool) override {
    if (info == nullptr || info->ErrorID == 0) loggedIn.store(true);
  }
  std::atomic<bool> connected{false};
  std::atomic<bool> loggedIn{false};
};

template <class Pred>
bool WaitFor(Pred pred, std::chrono::seconds bound) {
  const auto end = Clock::now() + bound;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void BM_BrokerInsertLeg(benchmark::State& state) {
  std::string error;
  simbroker::Setup setup = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
  if (!setup.engine) {
    state.SkipWithError("no simulated broker");
    return;
  }
  std::shared_ptr<simbroker::Engine> engine = setup.engine;
  auto options = engine->GetOptions();
  options.maxLogEntries = 1000;
  engine->SetOptions(options);
  engine->EditAccount("8000", "880001", [](simbroker::Account& a) { a.funds.preBalance = 1e12; });
  std::string front = "sim://broker-leg-bench";
  simbroker::RegisterFront(front, engine);
  LegSpi spi;
  CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
  api->RegisterSpi(&spi);
  api->RegisterFront(front.data());
  api->SubscribePrivateTopic(THOST_TERT_QUICK);
  api->SubscribePublicTopic(THOST_TERT_QUICK);
  api->Init();
  bool ready = WaitFor([&] { return spi.connected.load(); }, std::chrono::seconds(10));
  if (ready) {
    CThostFtdcReqUserLoginField login{};
    std::strcpy(login.BrokerID, "8000");
    std::strcpy(login.UserID, "880001");
    std::strcpy(login.Password, "zelv-sim-880001");
    ready = api->ReqUserLogin(&login, 1) == 0 && WaitFor([&] { return spi.loggedIn.load(); }, std::chrono::seconds(10));
  }
  if (!ready) {
    state.SkipWithError("the leg's session did not log in");
  } else {
    CThostFtdcInputOrderField f{};
    std::strcpy(f.BrokerID, "8000");
    std::strcpy(f.InvestorID, "880001");
    std::strcpy(f.UserID, "880001");
    std::strcpy(f.InstrumentID, "rb2510");
    f.OrderPriceType = '2';
    f.Direction = '0';
    f.CombOffsetFlag[0] = '0';
    f.CombHedgeFlag[0] = '1';
    f.LimitPrice = 3100;  // far below the market: the order rests
    f.VolumeTotalOriginal = 1;
    f.TimeCondition = '3';
    f.VolumeCondition = '1';
    f.MinVolume = 1;
    f.ContingentCondition = '1';
    f.ForceCloseReason = '0';
    std::vector<double> us;
    Gaps gaps;
    int requestId = 100;
    for (auto _ : state) {
      state.PauseTiming();
      gaps.Wait();
      engine->ClearRequestLog();
      state.ResumeTiming();
      ++requestId;
      std::snprintf(f.OrderRef, sizeof f.OrderRef, "%012d", requestId);
      const std::int64_t sent = wincompat::NowTicks();
      if (api->ReqOrderInsert(&f, requestId) != 0) {
        state.SkipWithError("the insert was refused");
        break;
      }
      std::int64_t arrived = 0;
      for (const simbroker::LogEntry& e : engine->RequestLog())
        if (e.kind == simbroker::Req::OrderInsert && e.requestId == requestId) arrived = e.ticks;
      if (arrived == 0) {
        state.SkipWithError("the insert did not reach the broker");
        break;
      }
      us.push_back(static_cast<double>(arrived - sent) / 10.0);  // 100-ns ticks
    }
    Report(state, us);
  }
  api->Release();
  simbroker::UnregisterFront(front);
}
BENCHMARK(BM_BrokerInsertLeg)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- fan-out ------------------------------------------------------------------------

constexpr int kInstruments = 1000;

// Counts the ticks of its instruments.
class CountingStrategy : public CStrategy {
 public:
  CountingStrategy(CStrategySession* s, std::atomic<long long>* seen) : CStrategy(s, "fan-out"), seen_(seen) {}
  void OnMarketData(CDepthMarketData* tick) override {
    if (tick != nullptr) seen_->fetch_add(1, std::memory_order_release);
  }

 private:
  std::atomic<long long>* seen_;
};

void BM_FanOut(benchmark::State& state) {
  const int strategies = static_cast<int>(state.range(0));
  World w;
  if (!w.ready) {
    state.SkipWithError("the account or the strategy did not become ready");
    return;
  }
  // The world's own strategy holds rb2510 only: it passes these ticks by.
  std::atomic<long long> seen{0};
  std::vector<std::unique_ptr<CStrategySession>> sessions;
  std::vector<std::unique_ptr<CountingStrategy>> owned;
  CStrategySessionManager* manager = w.fw->m_pStrategySessionManager;
  const int per = kInstruments / strategies;
  for (int k = 0; k < strategies; ++k) {
    auto session = std::make_unique<CStrategySession>(w.fw.get());
    auto strategy = std::make_unique<CountingStrategy>(session.get(), &seen);
    strategy->SetTradeProvider(w.trade);
    strategy->SetMarketDataProvider(w.md);
    session->SetStrategy(strategy.get());
    manager->StartStrategy(session.get());
    // Ids far from the account's own instruments, so that no other strategy
    // holds them.
    for (int i = 0; i < per; ++i) strategy->GetStrategyInstrument()->Add(100000 + k * per + i);
    sessions.push_back(std::move(session));
    owned.push_back(std::move(strategy));
  }
  Zelv::Util::CMsgQueue queue;
  w.fw->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&queue);
  constexpr int kBatch = 20000;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, kInstruments - 1);
  std::vector<Zelv::Util::CMsg*> batch(kBatch);
  CDepthMarketData record;
  record.m_strExchangeID = "SHFE";
  record.m_strTradingDay = "20251216";
  record.m_strUpdateTime = "09:00:01";
  record.m_dPrice = 3351;
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    for (Zelv::Util::CMsg*& m : batch) {
      record.m_nInstrumentID = 100000 + pick(rng);
      record.m_nVolume += 1;
      m = Zelv::Util::CMsg::Emplace<CDepthMarketData>(78, 28, record);
    }
    const long long target = seen.load() + kBatch;
    state.ResumeTiming();
    for (Zelv::Util::CMsg* m : batch) queue.Push(m);
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (seen.load(std::memory_order_acquire) < target) {
      if (Clock::now() > end) {
        failed = true;
        break;
      }
      std::this_thread::yield();
    }
    if (failed) break;
  }
  if (failed) state.SkipWithError("the ticks did not all reach the strategies");
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["ticks_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
  for (auto& session : sessions) manager->StopStragegy(session.get());
  w.fw->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&queue);
  while (Zelv::Util::CMsg* m = queue.Pop()) delete m;
  owned.clear();
  sessions.clear();
}
BENCHMARK(BM_FanOut)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

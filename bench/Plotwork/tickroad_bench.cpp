// The tick road inside the framework: a tick pushed onto a market-data queue
// until a running strategy's OnMarketData has it (bus, message-manager
// thread: clocks, bar factory, quote manager, parked orders, the session
// fan-out, the strategy base's gate); ticks per second at saturation; the
// framework's own work per tick without the bus; and, as the floor, a bare
// cross-thread hand-off through a mutex and a condition variable.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Dealcore/provider/Provider.h"
#include "Tickhall/BarFactory.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Plotwork::CFramework;
using Zelv::Util::CMsg;
using Zelv::Util::CMsgQueue;

namespace {

using SteadyClock = std::chrono::steady_clock;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

CDepthMarketData Tick(int volume) {
  CDepthMarketData d;
  d.m_nInstrumentID = 1;
  d.m_strInstrumentID = "rb1610";
  d.m_strExchangeID = "SHFE";
  d.m_strTradingDay = "20160505";
  d.m_strUpdateTime = "09:00:01";
  d.m_dPrice = 3000;
  d.m_nVolume = volume;
  return d;
}

// When each tick reached the strategy.
struct Stamps {
  std::atomic<std::int64_t> last_ns{0};
  std::atomic<long long> handled{0};
};

class StampStrategy : public Zelv::Plotwork::CStrategy {
 public:
  StampStrategy(Zelv::Plotwork::CStrategySession* s, Stamps* stamps) : CStrategy(s, "stamp"), stamps_(stamps) {}
  void OnMarketData(CDepthMarketData*) override {
    stamps_->last_ns.store(NowNs(), std::memory_order_release);
    stamps_->handled.fetch_add(1, std::memory_order_release);
  }

 private:
  Stamps* stamps_;
};

// A trade provider that is itself a strategy (as a sell-side strategy is):
// the strategy base lets ticks through to strategies trading on it.
class ReadyProvider : public Zelv::Plotwork::CStrategy, public Zelv::Dealcore::CTradeProvider {
 public:
  explicit ReadyProvider(Zelv::Plotwork::CStrategySession* s)
      : CConnectionProvider(Zelv::Dealcore::ctCtp), CStrategy(s, "provider"), CTradeProvider(Zelv::Dealcore::ctCtp) {
    m_nConnStatus = Zelv::Dealcore::csReady;
  }
  int Connect(Zelv::Dealcore::CConnectionInfo*) override { return 0; }
  void DisConnect() override {}
  bool Send(Zelv::Dealcore::CExecutionCommond*) override { return true; }
  bool Replace(Zelv::Dealcore::COrder*, Zelv::Dealcore::COrder*, Zelv::Dealcore::ReplaceOrderMethod*) override {
    return false;
  }
  int GetMaxHand(int, bool) override { return 0; }
  bool Request(int, char*) override { return true; }
  Zelv::Dealcore::CTradeProvider* GetTradeProvider() override { return CStrategy::GetTradeProvider(); }
  Zelv::Dealcore::CMarketDataProvider* GetMarketDataProvider() override { return CStrategy::GetMarketDataProvider(); }
};

void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

struct Road {
  Road() : fw("DurozEvovar", 2), providerSession(&fw), provider(&providerSession), session(&fw), strategy(&session, &logger) {
    // A tick-count bar of 100 ticks: the factory works on every tick.
    fw.m_pMsgManager->GetBarFactory()->AddNewItem(1, Zelv::Dealcore::btTickCount, 100);
    fw.m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(&md);
    session.AddTradeProvider(&provider, true, false);
    session.SetStrategy(&strategy);
    fw.m_pStrategySessionManager->StartStrategy(&session);
    strategy.GetStrategyInstrument()->Add(1);
  }
  ~Road() {
    fw.m_pStrategySessionManager->StopStragegy(&session);
    fw.m_pMsgManager->Stop();
    fw.m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(&md);
  }
  Stamps logger;
  CFramework fw;
  Zelv::Plotwork::CStrategySession providerSession;
  ReadyProvider provider;
  Zelv::Plotwork::CStrategySession session;
  StampStrategy strategy;
  CMsgQueue md;
};

// One tick at a time: push, then wait until the logger has it.
void BM_TickRoadLatency(benchmark::State& state) {
  Road road;
  std::vector<double> us;
  int volume = 0;
  for (auto _ : state) {
    CMsg* m = CMsg::Emplace<CDepthMarketData>(78, 28, Tick(++volume));
    const long long before = road.logger.handled.load();
    const std::int64_t t0 = NowNs();
    road.md.Push(m);
    while (road.logger.handled.load(std::memory_order_acquire) == before) std::this_thread::yield();
    const double latency = static_cast<double>(road.logger.last_ns.load() - t0) / 1000.0;
    us.push_back(latency);
    state.SetIterationTime(latency / 1e6);
  }
  Percentiles(state, us);
}
BENCHMARK(BM_TickRoadLatency)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Saturation: a batch of ticks pushed at once, the time until the last one
// has been handled.
void BM_TickRoadThroughput(benchmark::State& state) {
  Road road;
  constexpr int kBatch = 20000;
  std::vector<CMsg*> batch(kBatch);
  int volume = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (CMsg*& m : batch) m = CMsg::Emplace<CDepthMarketData>(78, 28, Tick(++volume));
    const long long target = road.logger.handled.load() + kBatch;
    state.ResumeTiming();
    for (CMsg* m : batch) road.md.Push(m);
    while (road.logger.handled.load(std::memory_order_acquire) < target) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TickRoadThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// The framework's work per tick with no bus in between: the dispatch run on
// the calling thread (clocks, bar factory, quote manager, parked orders,
// fan-out, strategy, free).
void BM_TickDispatchWork(benchmark::State& state) {
  Road road;
  road.fw.m_pMsgManager->Stop();  // the manager thread takes nothing now
  constexpr int kBatch = 1000;
  std::vector<CMsg*> batch(kBatch);
  int volume = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (CMsg*& m : batch) m = CMsg::Emplace<CDepthMarketData>(78, 28, Tick(++volume));
    state.ResumeTiming();
    for (CMsg* m : batch) road.fw.m_pMsgManager->DispatchAndRelease(m);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["us_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickDispatchWork)->Unit(benchmark::kMillisecond);

// The floor: a deque of pointers under a mutex and a condition variable,
// one hand-off to a waiting thread and back.
class BareQueue {
 public:
  void Push(void* p) {
    {
      std::lock_guard<std::mutex> l(m_);
      q_.push_back(p);
    }
    cv_.notify_one();
  }
  void* WaitPop() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return !q_.empty(); });
    void* p = q_.front();
    q_.pop_front();
    return p;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<void*> q_;
};

void BM_BareHandOffLatency(benchmark::State& state) {
  BareQueue q;
  std::atomic<std::int64_t> seen_ns{0};
  std::atomic<long long> seen{0};
  std::thread consumer([&] {
    while (q.WaitPop() != nullptr) {
      seen_ns.store(NowNs(), std::memory_order_release);
      seen.fetch_add(1, std::memory_order_release);
    }
  });
  int token = 0;
  std::vector<double> us;
  for (auto _ : state) {
    const long long before = seen.load();
    const std::int64_t t0 = NowNs();
    q.Push(&token);
    while (seen.load(std::memory_order_acquire) == before) std::this_thread::yield();
    const double latency = static_cast<double>(seen_ns.load() - t0) / 1000.0;
    us.push_back(latency);
    state.SetIterationTime(latency / 1e6);
  }
  q.Push(nullptr);
  consumer.join();
  Percentiles(state, us);
}
BENCHMARK(BM_BareHandOffLatency)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

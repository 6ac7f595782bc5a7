// Ticks per second through the bar factory: 100 instruments with a 60-second
// time bar, a tick-count bar of 100 and a volume bar of 1,000 each; the
// dispatch function frees every bar message. Time runs on a fake clock, half a
// second per round of 100 ticks, so time bars are closed by their timers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Tickhall/BarFactory.h"
#include "wincompat/Clock.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Tickhall::CBarFactory;
using Zelv::Tickhall::CRuntimeDateTime;
using Zelv::Tickhall::CTimer;
using Zelv::Util::CMsg;

namespace {

constexpr int kInstruments = 100;
constexpr int kRounds = 1200;  // ten minutes of half seconds

struct Stream {
  std::vector<CDepthMarketData> ticks;
  std::vector<std::int64_t> clockTicks;  // the fake clock at each tick
};

const Stream& GetStream() {
  static Stream s = [] {
    wincompat::FakeClock c;
    c.SetLocal(2016, 5, 5, 9, 0, 0);
    const std::int64_t start = c.NowTicks();
    Stream out;
    for (int r = 0; r < kRounds; ++r) {
      const int ms = r * 500;
      char hms[16];
      std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", 9 + ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
      for (int i = 0; i < kInstruments; ++i) {
        CDepthMarketData md;
        md.m_nInstrumentID = i;
        md.m_strTradingDay = "20160505";
        md.m_strUpdateTime = hms;
        md.m_nUpdateMillisec = ms % 1000;
        md.m_dPrice = 3500 + (r * 7 + i) % 23;
        md.m_nVolume = 1000 + r * 13;
        md.m_dAmount = md.m_dPrice * md.m_nVolume;
        out.ticks.push_back(md);
        out.clockTicks.push_back(start + static_cast<std::int64_t>(ms) * 10'000);
      }
    }
    return out;
  }();
  return s;
}

struct Rig {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped{&clock};
  std::unique_ptr<CRuntimeDateTime> rt;
  std::unique_ptr<CBarFactory> factory;
  long messages = 0;

  void Reset(std::int64_t at) {
    factory.reset();
    rt.reset();
    clock.Set(at);
    rt = std::make_unique<CRuntimeDateTime>(1, 0);
    factory = std::make_unique<CBarFactory>();
    factory->m_pRunTimeDateTime = rt.get();
    factory->SetMsgDespatchFunc([this](CMsg*& m) {
      ++messages;
      delete m;
      m = nullptr;
    });
    for (int i = 0; i < kInstruments; ++i) {
      factory->AddNewItem(i, 0, 60);
      factory->AddNewItem(i, 1, 100);
      factory->AddNewItem(i, 2, 1000);
    }
  }
  void RunDue() {
    auto* q = rt->GetTimerQueue();
    while (CMsg* top = q->GetTopMsg()) {
      if (top->m_time > rt->GetTime()) break;
      std::unique_ptr<CTimer> timer(static_cast<CTimer*>(q->Pop()));
      timer->Execute();
    }
  }
};

void BM_BarFactory_OnMarketData_100x3(benchmark::State& state) {
  const Stream& s = GetStream();
  Rig rig;
  rig.Reset(s.clockTicks[0]);
  std::size_t i = 0;
  std::vector<CDepthMarketData> ticks = s.ticks;  // the factory takes non-const ticks
  for (auto _ : state) {
    if (i == ticks.size()) {
      state.PauseTiming();
      rig.Reset(s.clockTicks[0]);
      i = 0;
      state.ResumeTiming();
    }
    rig.clock.Set(s.clockTicks[i]);
    rig.RunDue();
    rig.factory->OnMarketData(&ticks[i]);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bar_msgs_per_tick"] =
      benchmark::Counter(static_cast<double>(rig.messages) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BarFactory_OnMarketData_100x3);

}  // namespace

BENCHMARK_MAIN();

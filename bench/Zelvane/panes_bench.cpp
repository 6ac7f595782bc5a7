// The quotes pane on its road: a framework tick handed over by the
// user-interface dispatcher, taken into the pane and painted by the core.
//
// BM_TickToPaint: one tick from OnNewMsg (the framework's side) to the end
// of the quotes pane's paint on the user-interface thread; p50/p99 as
// counters. Floor BM_FloorCellPaint: the grid kit's own update of one cell
// and the paint of the same grid.
//
// BM_TicksAbsorbed: a producer thread sends ticks of 50 instruments as fast
// as it can while the user-interface thread takes the hand-overs and paints
// the pane after each; ticks/s the terminal absorbs, and the rate of the
// coalesced updates that reached the pane (below the tick rate means the
// pane shows the latest of each instrument, not every tick). Floor
// BM_FloorHandOff: the same ticks through a bare mutex-and-queue hand-off to
// a consuming thread.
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
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/PaneViews.h"
#include "Plotwork/RealTime/MsgData.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Util::CMsg;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kInstruments = 50;

CMsg* Tick(int instrument, int volume) {
  CMsg* m = CMsg::Emplace<CDepthMarketData>(Zelv::Plotwork::mtDepthMarketData, 0);
  auto* md = reinterpret_cast<CDepthMarketData*>(m->GetData());
  md->m_nInstrumentID = instrument;
  md->m_strInstrumentID = "rb26" + std::to_string(instrument);
  md->m_dPrice = 3500 + volume % 17;
  md->m_dPreSettlementPrice = 3500;
  md->m_nVolume = volume;
  md->m_strUpdateTime = "09:30:00";
  return m;
}

// Takes the thread's hand-overs to the dispatcher; answers what reached the
// sinks.
int Pump(CUIMsgDispatch& d) {
  int n = 0;
  MSG msg{};
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_FRAMEWORK_MSG) n += d.ProcessMsg(reinterpret_cast<CMsg*>(msg.wParam));
    else {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  return n;
}

struct Pane {
  explicit Pane(int tickIntervalMs) : dispatch(nullptr, tickIntervalMs) {
    mt::ResetThread();
    doc.m_pUIMsgDispatch = &dispatch;
    host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr);
    view = std::make_unique<CQuotesView>(&doc);
    view->CreateView(&host, 1);
    view->MoveWindow(0, 0, 900, 700, TRUE);
    view->ShowWindow(SW_SHOW);
    for (int i = 0; i < kInstruments; ++i) view->OnQuote(*reinterpret_cast<CDepthMarketData*>(std::unique_ptr<CMsg>(Tick(i, 0))->GetData()));
    view->UpdateWindow();
  }
  ~Pane() {
    view.reset();
    host.DestroyWindow();
    doc.m_pUIMsgDispatch = nullptr;
    mt::ResetThread();
  }
  CUIMsgDispatch dispatch;
  CDurozEvovarDocument doc;
  CWnd host;
  std::unique_ptr<CQuotesView> view;
};

void Percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_TickToPaint(benchmark::State& state) {
  Pane pane(1);
  std::vector<double> us;
  int volume = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    pane.dispatch.OnNewMsg(Tick(volume % kInstruments, volume));
    ++volume;
    while (Pump(pane.dispatch) == 0) std::this_thread::yield();
    pane.view->UpdateWindow();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Percentiles(state, us);
}
BENCHMARK(BM_TickToPaint)->UseRealTime();

void BM_FloorCellPaint(benchmark::State& state) {
  Pane pane(1);
  std::vector<double> us;
  int volume = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int row = 1 + volume % kInstruments;
    pane.view->SetItemText(row, 7, std::to_string(volume++).c_str());
    pane.view->Invalidate(FALSE);
    pane.view->UpdateWindow();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  Percentiles(state, us);
}
BENCHMARK(BM_FloorCellPaint)->UseRealTime();

void BM_TicksAbsorbed(benchmark::State& state) {
  Pane pane(CUIMsgDispatch::kDefaultTickIntervalMs);
  const int kTicks = static_cast<int>(state.range(0));
  std::uint64_t delivered = 0, sent = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::uint64_t before = pane.dispatch.TicksReceived();
    const auto start = Clock::now();
    std::thread producer([&] {
      for (int i = 0; i < kTicks; ++i) pane.dispatch.OnNewMsg(Tick(i % kInstruments, i));
    });
    while (pane.dispatch.TicksReceived() - before < static_cast<std::uint64_t>(kTicks) || pane.dispatch.Waiting() > 0) {
      const int n = Pump(pane.dispatch);
      if (n > 0) {
        delivered += static_cast<std::uint64_t>(n);
        pane.view->UpdateWindow();
      } else {
        std::this_thread::yield();
      }
    }
    producer.join();
    delivered += static_cast<std::uint64_t>(Pump(pane.dispatch));
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    sent += static_cast<std::uint64_t>(kTicks);
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(sent) / seconds);
  state.counters["updates_per_s"] = benchmark::Counter(static_cast<double>(delivered) / seconds);
  state.SetItemsProcessed(static_cast<std::int64_t>(sent));
}
BENCHMARK(BM_TicksAbsorbed)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FloorHandOff(benchmark::State& state) {
  const int kTicks = static_cast<int>(state.range(0));
  std::uint64_t sent = 0;
  double seconds = 0;
  for (auto _ : state) {
    std::mutex lock;
    std::condition_variable cv;
    std::deque<CMsg*> queue;
    int taken = 0;
    const auto start = Clock::now();
    std::thread producer([&] {
      for (int i = 0; i < kTicks; ++i) {
        CMsg* m = Tick(i % kInstruments, i);
        {
          std::lock_guard<std::mutex> g(lock);
          queue.push_back(m);
        }
        cv.notify_one();
      }
    });
    while (taken < kTicks) {
      std::unique_lock<std::mutex> g(lock);
      cv.wait(g, [&] { return !queue.empty(); });
      while (!queue.empty()) {
        delete queue.front();
        queue.pop_front();
        ++taken;
      }
    }
    producer.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    sent += static_cast<std::uint64_t>(kTicks);
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(sent) / seconds);
  state.SetItemsProcessed(static_cast<std::int64_t>(sent));
}
BENCHMARK(BM_FloorHandOff)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

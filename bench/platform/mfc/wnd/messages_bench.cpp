// Messages per second through SendMessage (a window procedure, and a framework
// object's message map) and through PostMessage and a pump, with their
// floors in the same binary: a direct virtual call, and a push and pop on a
// std::deque under a mutex.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "mfc/afxapp.h"

namespace {

struct Target {
  virtual ~Target() = default;
  virtual LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) = 0;
};
struct Adder : Target {
  // Not inlined: the floor is a real call through the virtual table.
  __attribute__((noinline)) LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override {
    // The sum uses all three arguments, so none of them can be dropped from the call.
    return static_cast<LRESULT>(msg + wp) + lp;
  }
};

void BM_Floor_DirectVirtualCall(benchmark::State& state) {
  Adder a;
  Target* t = &a;
  // Hides what t points to, so the compiler cannot replace the virtual call by a direct one.
  benchmark::DoNotOptimize(t);
  WPARAM i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t->Handle(WM_APP, ++i, 1));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_DirectVirtualCall);

// WM_APP is answered with the sum of its parameters, 5 and 1 giving 6; all else, such as the
// messages of window creation, goes to DefWindowProc.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) return static_cast<LRESULT>(w) + l;
  return ::DefWindowProc(h, m, w, l);
}

// The static is set up on the first call, so the class is registered once and the two benchmarks
// that use the window share it.
HWND PlainWindow() {
  static HWND h = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchWnd";
    ::RegisterClass(&wc);
    return ::CreateWindowEx(0, "BenchWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return h;
}

void BM_SendMessage_WindowProcedure(benchmark::State& state) {
  HWND h = PlainWindow();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(::SendMessage(h, WM_APP, ++i, 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage_WindowProcedure);

class CBenchWnd : public CWnd {
 public:
  LRESULT OnApp(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l; }
  DECLARE_MESSAGE_MAP()
};
// WM_APP stands last, behind five common messages, so a lookup that goes through the map in order
// passes those first.
BEGIN_MESSAGE_MAP(CBenchWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_APP, &CBenchWnd::OnApp)
END_MESSAGE_MAP()

void BM_SendMessage_MessageMap(benchmark::State& state) {
  CBenchWnd w;
  w.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(::SendMessage(w.m_hWnd, WM_APP, ++i, 1));
  state.SetItemsProcessed(state.iterations());
  w.DestroyWindow();
}
BENCHMARK(BM_SendMessage_MessageMap);

// Each pass locks twice, once to push and once to pop, and the queue never holds more than one
// message. The virtual call after the pop stands for the dispatch.
void BM_Floor_DequeMutexPushPop(benchmark::State& state) {
  std::mutex mu;
  std::deque<MSG> q;
  Adder a;
  Target* t = &a;
  benchmark::DoNotOptimize(t);
  WPARAM i = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> l(mu);
      q.push_back(MSG{nullptr, WM_APP, ++i, 1, 0, POINT{0, 0}});
    }
    MSG m;
    {
      std::lock_guard<std::mutex> l(mu);
      m = q.front();
      q.pop_front();
    }
    benchmark::DoNotOptimize(t->Handle(m.message, m.wParam, m.lParam));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_DequeMutexPushPop);

// Post and pump run on one thread: each pass queues one message, takes one and dispatches it, and
// Proc's sum is the result.
void BM_PostMessage_AndPump(benchmark::State& state) {
  HWND h = PlainWindow();
  WPARAM i = 0;
  MSG m;
  for (auto _ : state) {
    ::PostMessage(h, WM_APP, ++i, 1);
    ::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    benchmark::DoNotOptimize(::DispatchMessage(&m));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostMessage_AndPump);

}  // namespace

BENCHMARK_MAIN();

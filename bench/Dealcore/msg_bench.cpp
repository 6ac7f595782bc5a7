// The message spine's costs: an object message's round trip through a pipe,
// queue throughput against a bare mutex-and-condition-variable queue, the
// time-ordered queue at a depth of 1,000 timers, and the time point's text.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "Dealcore/basedata/DataObject.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Dealcore/util/TimePoint.h"

// Every allocation of the process is counted. (GCC takes the malloc/free
// pair of these replacements, once inlined, for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> g_allocs{0};
}
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace Zelv::Util;

namespace {

// Stand-in of a depth record: 400 bytes behind the record root.
struct DepthStandIn : Zelv::Dealcore::CDataObject {
  explicit DepthStandIn(int v) { bytes[0] = static_cast<char>(v); }
  char bytes[400 - sizeof(void*)];
};
static_assert(sizeof(DepthStandIn) == 400);

void BM_ObjectMsgRoundTrip(benchmark::State& state) {
  CMsgQueue q1, q2;
  CMsgPipe pipe;
  pipe.AddMsgQueue(&q1);
  pipe.AddMsgQueue(&q2);
  long long before = g_allocs.load();
  for (auto _ : state) {
    CMsg* m = CMsg::Emplace<DepthStandIn>(41, 28, 1);
    q2.Push(m);
    CMsg* got = pipe.Pop();
    benchmark::DoNotOptimize(got);
    delete got;
  }
  long long allocs = g_allocs.load() - before;
  state.counters["allocs/msg"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectMsgRoundTrip);

// The floor to compare with: a deque of pointers under a mutex and a
// condition variable.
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

constexpr int kBatch = 100000;

template <class Queue, class Item>
void Throughput(benchmark::State& state, Queue& q, std::vector<Item>& items) {
  const int producers = static_cast<int>(state.range(0));
  const int each = kBatch / producers;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
      threads.emplace_back([&q, &items, p, each] {
        for (int i = 0; i < each; ++i) q.Push(&items[static_cast<std::size_t>(p * each + i)]);
      });
    for (int n = 0; n < producers * each; ++n) benchmark::DoNotOptimize(q.WaitPop());
    for (auto& t : threads) t.join();
  }
  state.SetItemsProcessed(state.iterations() * producers * each);
}

void BM_MsgQueueThroughput(benchmark::State& state) {
  CMsgQueue q;
  std::vector<CMsg> msgs(kBatch);
  Throughput(state, q, msgs);
}
BENCHMARK(BM_MsgQueueThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareQueueThroughput(benchmark::State& state) {
  BareQueue q;
  std::vector<int> items(kBatch);
  Throughput(state, q, items);
}
BENCHMARK(BM_BareQueueThroughput)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

CTimePoint TicksAt(std::int64_t t) { return CTimePoint(CTimePoint::TimePoint(CTimePoint::Ticks(t))); }

// 1,000 timers queued; each step pops the earliest and pushes it back later.
void BM_SortMsgQueue1000(benchmark::State& state) {
  constexpr int kDepth = 1000;
  std::mt19937_64 rng(1);
  std::vector<CMsg> msgs(kDepth);
  CSortMsgQueue q;
  std::int64_t base = 1462410178LL * 10'000'000;
  for (CMsg& m : msgs) {
    m.SetTime(TicksAt(base + static_cast<std::int64_t>(rng() % 10'000'000'000ULL)));
    q.Push(&m);
  }
  for (auto _ : state) {
    CMsg* m = q.Pop();
    m->SetTime(TicksAt(m->GetTime().GetTime().time_since_epoch().count() +
                       static_cast<std::int64_t>(rng() % 10'000'000'000ULL)));
    q.Push(m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortMsgQueue1000);

void BM_TimePointText0(benchmark::State& state) {
  CTimePoint t = TicksAt(1462410178LL * 10'000'000 + 1'230'000);
  for (auto _ : state) {
    std::string s = t.ToString();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_TimePointText0);

}  // namespace

BENCHMARK_MAIN();

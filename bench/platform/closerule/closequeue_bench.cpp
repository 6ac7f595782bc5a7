// The close queue of one position taking closes that come and go while
// many others rest: a DCE position with a plain close (earlier days' lots
// first) resting all day and n close-today orders resting (they take
// today's lots alone), and more plain closes accepted and ended one after
// the other, as a trader's quick closes are.
//  - BM_QueueChurn/n: one plain close added and removed beside the n
//    resting closes of the other kind; the queue drops the places of ended
//    closes now and then, so this is the amortised cost.
//  - BM_UnorderedMapChurn/n: the floor, a hash map of n ids taking and
//    dropping the same ids.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>

#include "closerule/CloseQueue.h"

namespace {

void BM_QueueChurn(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  closerule::Queue q("DCE");
  q.Add(1, closerule::kClose, 1);
  for (std::uint64_t id = 2; id <= n + 1; ++id) q.Add(id, closerule::kCloseToday, 1);
  std::uint64_t next = n + 2;
  for (auto _ : state) {
    q.Add(next, closerule::kClose, 1);
    q.Remove(next);
    ++next;
    benchmark::ClobberMemory();
  }
  if (!(q.Held(closerule::Lots{static_cast<int>(n), 1}) == closerule::Lots{static_cast<int>(n), 1}))
    state.SkipWithError("the resting closes do not hold their lots");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueChurn)->Arg(100)->Arg(100000)->UseRealTime();

void BM_UnorderedMapChurn(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  std::unordered_map<std::uint64_t, std::size_t> map;
  for (std::uint64_t id = 1; id <= n; ++id) map.emplace(id, id);
  std::uint64_t next = n + 1;
  for (auto _ : state) {
    map.emplace(next, next);
    map.erase(next);
    ++next;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapChurn)->Arg(100)->Arg(100000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

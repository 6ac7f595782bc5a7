// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "feedquay/BoundedQueue.h"
#include "feedquay/BufferPool.h"

using feedquay::BoundedQueue;
using feedquay::BufferPool;

namespace {

// A pair of producer and seq names exactly one push: producer indexes the per-producer tables of
// the test, and seq counts up from 0 within that producer.
struct Item {
  int producer;
  int seq;
};

TEST(FeedquayQueue, FullAndEmptyAreReportedAndOrderIsKept) {
  BoundedQueue<int> q(5);  // rounded up to 8
  ASSERT_EQ(q.Capacity(), 8u);
  int v = 0;
  EXPECT_FALSE(q.Pop(v));
  // Three rounds move 24 items through 8 slots, so slots are reused. Values differ by round (0 to
  // 7, then 100 to 107), so an item left over from an earlier round would fail the comparison.
  for (int round = 0; round < 3; ++round) {  // wraps around the ring
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(q.Push(round * 100 + i));
    // The refused push must leave the contents alone: the pops below would otherwise meet -1.
    EXPECT_FALSE(q.Push(-1));
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(q.Pop(v));
      EXPECT_EQ(v, round * 100 + i);
    }
    EXPECT_FALSE(q.Pop(v));
  }
}

// Many producers, many consumers: every item comes out exactly once, and
// each consumer sees every producer's items in the order they were pushed.
TEST(FeedquayQueue, ManyProducersAndConsumersLoseAndRepeatNothing) {
  constexpr int kProducers = 4, kConsumers = 3, kPerProducer = 20000;
  // With 64 slots for 80000 items, producers can run into a full queue and consumers into an empty
  // one, which exercises both retry loops.
  BoundedQueue<Item> q(64);
  std::atomic<int> consumed{0};
  std::vector<std::vector<Item>> seen(kConsumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i)
        while (!q.Push(Item{p, i})) std::this_thread::yield();
    });
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&, c] {
      Item item;
      // The end is decided by the shared count, not by an empty queue, because empty may only mean
      // that the producers are behind.
      while (consumed.load() < kProducers * kPerProducer) {
        if (q.Pop(item)) {
          // Consumer c writes to seen[c] alone, so the lists need no lock; the main thread reads
          // them after the joins.
          seen[c].push_back(item);
          consumed.fetch_add(1);
        } else {
          std::this_thread::yield();
        }
      }
    });
  for (auto& t : threads) t.join();

  std::vector<std::vector<bool>> got(kProducers, std::vector<bool>(kPerProducer, false));
  for (auto& list : seen) {
    // Starting at -1 lets seq 0 pass the greater-than check. Gaps are fine, since other consumers
    // may take the items between: 0, 3, 7 is in order.
    std::vector<int> last(kProducers, -1);
    for (auto& item : list) {
      EXPECT_GT(item.seq, last[item.producer]) << "out of order";
      last[item.producer] = item.seq;
      EXPECT_FALSE(got[item.producer][item.seq]) << "twice";
      got[item.producer][item.seq] = true;
    }
  }
  for (int p = 0; p < kProducers; ++p)
    for (int i = 0; i < kPerProducer; ++i) ASSERT_TRUE(got[p][i]) << p << "/" << i;
}

TEST(FeedquayPool, BuffersAreDistinctWholeAndComeBack) {
  // The count belongs to the whole pool, so the test compares against its value at the start
  // instead of assuming zero.
  long base = BufferPool::Outstanding();
  std::vector<char*> taken;
  for (int i = 0; i < 100; ++i) {  // beyond the first block of 32
    char* b = BufferPool::Take();
    ASSERT_NE(b, nullptr);
    std::memset(b, i, BufferPool::kBufferSize);  // the whole buffer is ours
    taken.push_back(b);
  }
  EXPECT_EQ(std::set<char*>(taken.begin(), taken.end()).size(), taken.size());
  EXPECT_EQ(BufferPool::Outstanding(), base + 100);
  // Checked only after all 100 fills: if two buffers shared this last byte, the later fill would
  // have replaced the earlier number.
  for (std::size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(taken[i][BufferPool::kBufferSize - 1], static_cast<char>(i)) << "buffers overlap";
  for (char* b : taken) BufferPool::Give(b);
  BufferPool::Give(nullptr);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

TEST(FeedquayPool, ThreadsTakeAndGiveAtOnce) {
  long base = BufferPool::Outstanding();
  std::vector<std::thread> threads;
  std::atomic<int> overlaps{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        char* b = BufferPool::Take();
        b[0] = static_cast<char>(t);
        b[4095] = static_cast<char>(t);
        // Yielding between the writes and the check gives another thread the chance to write its
        // own number, should it hold the same buffer.
        std::this_thread::yield();
        if (b[0] != t || b[4095] != t) overlaps.fetch_add(1);
        BufferPool::Give(b);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(BufferPool::Outstanding(), base);
}

}  // namespace

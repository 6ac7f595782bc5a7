// zelv-sanitize: tsan
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "Dealcore/util/Common.h"

using namespace Zelv::Util;

namespace {

// Four threads take numbers from one counter: every number is handed out
// exactly once.
TEST(AtomCounter, ConcurrentAddsHandOutDistinctValues) {
  constexpr int kThreads = 4, kEach = 20000;
  std::int32_t counter = 0;
  std::vector<std::vector<unsigned>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own vector, so the counter is the only data the threads
      // contend for.
      for (int i = 0; i < kEach; ++i) got[t].push_back(AtomAdd(&counter, 1));
    });
  for (auto& th : threads) th.join();
  std::vector<unsigned> all;
  for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  // AtomAdd returns the value from before the addition, so the sorted results run from 0 to 79999.
  // A duplicate or a gap would break the match with the index.
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i);
  EXPECT_EQ(counter, kThreads * kEach);
}

// Both threads move the counter by 150000 in opposite directions, so it must return to 100. One
// lost update would leave it off by 3. On the way it may go below zero.
TEST(AtomCounter, ConcurrentAddAndDecBalance) {
  std::int32_t counter = 100;
  std::thread up([&] {
    for (int i = 0; i < 50000; ++i) AtomAdd(&counter, 3);
  });
  std::thread down([&] {
    for (int i = 0; i < 50000; ++i) AtomDec(&counter, 3);
  });
  up.join();
  down.join();
  EXPECT_EQ(counter, 100);
}

}  // namespace

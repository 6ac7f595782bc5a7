// zelv-sanitize: tsan
#include "prefstore/GlobalSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Zelv::Config::CGlobalSetting;

// Checks CGlobalSetting as a keyed store of bools and numbers, where a getter's return value tells
// whether the key was set and an absent key leaves the output argument alone. The tests go from
// single-threaded lookups and overwrites to four threads sharing one store.
TEST(GlobalSetting, AbsentKeyAnswersFalseAndLeavesTheValue) {
  CGlobalSetting s;
  bool b = true;
  double d = 7.5;
  EXPECT_FALSE(s.GetBoolSetting("UseLimitPrice", b));
  EXPECT_FALSE(s.GetNumberSetting("MarketOrderTick", d));
  EXPECT_TRUE(b);
  EXPECT_EQ(d, 7.5);
}

TEST(GlobalSetting, LastSetValueIsAnswered) {
  CGlobalSetting s;
  s.SetBoolSetting("FixPriceDirection", true);
  s.SetBoolSetting("FixPriceDirection", false);
  s.SetNumberSetting("MarketOrderTick", 5.0);
  s.SetNumberSetting("MarketOrderTick", 10.0);
  bool b = true;
  double d = 0;
  ASSERT_TRUE(s.GetBoolSetting("FixPriceDirection", b));
  EXPECT_FALSE(b);
  ASSERT_TRUE(s.GetNumberSetting("MarketOrderTick", d));
  EXPECT_EQ(d, 10.0);
}

TEST(GlobalSetting, BoolAndNumberOfOneKeyAreSeparate) {
  CGlobalSetting s;
  s.SetBoolSetting("k", true);
  double d = -1;
  EXPECT_FALSE(s.GetNumberSetting("k", d));
  EXPECT_EQ(d, -1);
  s.SetNumberSetting("k", 2.0);
  bool b = false;
  ASSERT_TRUE(s.GetBoolSetting("k", b));
  EXPECT_TRUE(b);
}

TEST(GlobalSetting, ConcurrentWritersAndReaders) {
  CGlobalSetting s;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&s, t] {
      const std::string key = "key" + std::to_string(t);
      for (int i = 0; i < 1000; ++i) {
        s.SetNumberSetting(key, i);
        // All four threads write this key, so only its presence is checked below, not its value.
        s.SetBoolSetting("shared", i % 2 == 0);
        double d = -1;
        bool b;
        ASSERT_TRUE(s.GetNumberSetting(key, d));
        // No other thread writes this key, so the value just set must come back.
        ASSERT_EQ(d, i);
        ASSERT_TRUE(s.GetBoolSetting("shared", b));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    double d = -1;
    ASSERT_TRUE(s.GetNumberSetting("key" + std::to_string(t), d));
    // The loop's last write was i = 999.
    EXPECT_EQ(d, 999);
  }
}

// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SimTestKit.h"

using namespace simtest;

namespace {

TEST(Engine, TradingDayTurnsAtTheNightOpenAndSkipsTheWeekend) {
  struct Case {
    int y, m, d, h, mi;
    const char* day;
  } cases[] = {
      {2025, 6, 10, 9, 0, "20250610"},   // Tuesday morning
      {2025, 6, 10, 20, 59, "20250610"}, // before the night open
      {2025, 6, 10, 21, 0, "20250611"},  // the night session belongs to Wednesday
      {2025, 6, 13, 21, 30, "20250616"}, // Friday night gives Monday
      {2025, 6, 14, 1, 0, "20250616"},   // after midnight on Saturday
      {2025, 6, 15, 12, 0, "20250616"},  // Sunday
  };
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  simbroker::Engine engine;
  for (auto& c : cases) {
    clock.SetLocal(c.y, c.m, c.d, c.h, c.mi, 0);
    EXPECT_EQ(c.day, engine.TradingDay()) << c.d << " " << c.h << ":" << c.mi;
  }
  engine.SetTradingDay("20250101");
  EXPECT_EQ("20250101", engine.TradingDay());
}

TEST(Engine, BadSetUpTextIsAnErrorWithItsLineAndNeverThePassword) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[account 1]\nbroker = 1\npassword = hunter2\ncolour = red\n", "line 4: unknown key 'colour'"},
      {"[instrument x]\nexchange = SHFE\ntick = abc\n", "line 3: 'tick' is not a number"},
      {"[instrument x]\ntick = 1\n", "line 1: an instrument needs an id and an exchange"},
      {"[widget w]\n", "line 1: unknown section 'widget'"},
      {"broker = 1\n", "line 1: a key before the first section"},
      {"[account 1\n", "line 1: a section header must end with ']'"},
      {"[position 1]\naccount = nobody\ninstrument = x\ndirection = buy\n", "a position names an unknown account"},
      {"[position 1]\ndirection = up\n", "line 1: direction is buy or sell"},
      {"[exchange X]\nname = x\nproperty = ab\n", "line 3: 'property' is not one character"},
      // Numbers out of their range never reach the engine's integers.
      {"[broker]\nseed = -1\n", "line 2: 'seed' is -1, not a whole number from 0 to 4294967295"},
      {"[broker]\n\ndriver_ms = 1e300\n", "line 3: 'driver_ms' is 1e300, not a whole number from 0 to 86400000"},
      {"[instrument x]\nexchange = SHFE\nmultiple = 2.5\n",
       "line 3: 'multiple' is 2.5, not a whole number from 1 to 1000000000"},
      {"[instrument x]\nexchange = SHFE\ntick = nan\n", "line 3: 'tick' is nan, not a number from 0 to 1000000000"},
      {"[account 1]\nbroker = 1\npre_balance = -inf\n",
       "line 3: 'pre_balance' is -inf, not a number from -10000000000000 to 10000000000000"},
      {"[account 1]\nbroker = 1\nmax_order_ref = 1e12\n",
       "line 3: 'max_order_ref' is 1e12, not a whole number from 0 to 999999999999"},
  };
  for (auto& c : cases) {
    std::string error;
    auto setup = simbroker::ParseSetup(c.text, &error);
    EXPECT_FALSE(setup.engine) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
    EXPECT_EQ(std::string::npos, error.find("hunter2"));
  }
}

TEST(Engine, TheShippedDefaultSetUpHasAnAccountWithFundsAPositionAndAConfirmedSettlement) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  clock.SetLocal(2025, 6, 10, 10, 0, 0);
  std::string error;
  auto setup = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
  ASSERT_TRUE(setup.engine) << error;
  EXPECT_EQ(2u, setup.fronts.size());
  auto funds = setup.engine->GetFunds("880001");
  ASSERT_TRUE(funds);
  EXPECT_GT(funds->available, 0);
  EXPECT_EQ(2u, setup.engine->Positions("880001").size());
  bool confirmed = setup.engine->EditAccount("8000", "880001", [](simbroker::Account& a) {
    EXPECT_EQ("20250610", a.confirmDate);
    EXPECT_GT(a.settlementText.size(), 1000u);  // several pieces
    EXPECT_FALSE(a.password.empty());
  });
  EXPECT_TRUE(confirmed);
  for (const char* id : {"rb2510", "m2509", "IF2507"}) EXPECT_TRUE(setup.engine->GetQuote(id)) << id;
  // Ticks move with the clock.
  auto before = setup.engine->GetQuote("rb2510")->volume;
  for (int i = 0; i < 10; ++i) {
    clock.AdvanceMs(500);
    setup.engine->Poll();
  }
  EXPECT_GT(setup.engine->GetQuote("rb2510")->volume, before);
}

}  // namespace

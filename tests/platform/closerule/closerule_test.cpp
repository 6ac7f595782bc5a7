// The exchanges' close rule: the kinds of lots each offset takes on each
// exchange, named in any case, and how a close takes its lots from what is
// free, kind by kind.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "closerule/CloseRule.h"

namespace {

using closerule::Lots;

// The kinds as text: "T" today's, "E" earlier days', in order.
std::string KindsOf(const char* exchange, int offset) {
  const closerule::Steps s = closerule::StepsOf(exchange, offset);
  std::string out;
  for (int i = 0; i < s.count; ++i) out += s.today[i] ? 'T' : 'E';
  return out;
}

TEST(CloseRule, TheKindsEachOffsetTakesOnEachExchangeInAnyCase) {
  struct Case {
    const char* exchange;
    int offset;
    const char* kinds;
  } cases[] = {
      {"SHFE", '1', "E"},   {"shfe", '1', "E"},  {"INE", '2', "E"},   {"Ine", '1', "E"},
      {"CFFEX", '1', "TE"}, {"cffex", '2', "TE"}, {"DCE", '1', "ET"},  {"CZCE", '1', "ET"},
      {"XYZ", '1', "ET"},   {"", '1', "ET"},      {"SHFE", '3', "T"},  {"dce", '3', "T"},
      {"CFFEX", '4', "E"},  {"shfe", '4', "E"},   {"SHFE", '0', ""},   {"DCE", '5', ""},
      {"SHFEX", '1', "ET"},  // another exchange, not SHFE
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindsOf(c.exchange, c.offset), c.kinds) << c.exchange << " offset " << char(c.offset);
  }
  EXPECT_TRUE(closerule::SameExchange("SHFE", "shfe"));
  EXPECT_FALSE(closerule::SameExchange("SHFE", "SHF"));
  EXPECT_FALSE(closerule::SameExchange("DCE", "CZCE"));
}

TEST(CloseRule, ACloseTakesItsKindsInOrderFromWhatIsFree) {
  constexpr int kMost = std::numeric_limits<int>::max();
  struct Case {
    const char* exchange;
    int offset, volume;
    Lots free, taken;
    int closable;
  } cases[] = {
      {"DCE", '1', 5, {5, 3}, {2, 3}, 8},    // earlier days' first, then today's
      {"CFFEX", '1', 7, {5, 3}, {5, 2}, 8},  // today's first
      {"SHFE", '1', 5, {5, 3}, {0, 3}, 3},   // earlier days' only: 2 cannot be taken
      {"SHFE", '3', 2, {5, 3}, {2, 0}, 5},
      {"CZCE", '4', 9, {5, 3}, {0, 3}, 3},
      {"DCE", '1', 4, {-2, 6}, {0, 4}, 6},   // a kind held beyond what is there gives nothing
      {"DCE", '0', 4, {5, 3}, {0, 0}, 0},    // an open takes nothing
      // Lots from outside that sum past an int: as many as an int holds.
      {"DCE", '1', kMost, {kMost, kMost}, {0, kMost}, kMost},
      {"CFFEX", '1', 3, {kMost, 1}, {3, 0}, kMost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exchange << " offset " << char(c.offset) << " of " << c.volume);
    const closerule::Steps s = closerule::StepsOf(c.exchange, c.offset);
    const Lots t = closerule::Take(s, c.volume, c.free);
    EXPECT_EQ(t.today, c.taken.today);
    EXPECT_EQ(t.earlier, c.taken.earlier);
    EXPECT_EQ(closerule::Count(s, c.free), c.closable);
  }
  EXPECT_EQ(closerule::Less({5, 3}, {2, 4}), (Lots{3, 0}));
  EXPECT_EQ((Lots{5, 3}).Total(), 8);
  EXPECT_EQ((Lots{kMost, 1}).Total(), kMost);
}

}  // namespace

// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Dealcore/util/Common.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using namespace Zelv::Util;

namespace {

// 2024-03-10 00:00:00 China Standard Time (2024-03-09 16:00 UTC).
constexpr std::time_t kMidnight0310 = 1710000000;

TEST(StringFormat, FormatsMeasuredText) {
  EXPECT_EQ(StringFormat("%d-%s", 7, "ab"), "7-ab");
  // "%%" becomes a single percent sign, so the result "%.2f" can serve as a format in a later
  // call.
  EXPECT_EQ(StringFormat("%%.%df", 2), "%.2f");
  EXPECT_EQ(StringFormat("%s", ""), "");
  // Long enough to show that the result is not cut to a small fixed buffer.
  std::string big(5000, 'x');
  EXPECT_EQ(StringFormat("<%s>", big.c_str()), "<" + big + ">");
  // A null format on purpose: the guard answers an empty text.
  const char* none = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
  EXPECT_EQ(StringFormat(none), "");
#pragma GCC diagnostic pop
}

TEST(StringFormat, OutsideTextGoesThroughPercentS) {
  // A broker text with directives stays as it is.
  std::string outside = "100%s%n%d";
  // The text is an argument here, not the format, so its own %s, %n and %d are copied as plain
  // characters. Passed as the format, they would look for arguments that do not exist.
  EXPECT_EQ(StringFormat("%s", outside.c_str()), outside);
}

TEST(StringReplace, Table) {
  struct Case {
    std::string text, from, to, want;
    // False when nothing matched, which includes an empty search text and an empty subject. The
    // text then stays as it was.
    bool replaced;
  } cases[] = {
      {"aaaa", "aa", "a", "aa", true},
      {"abc", "x", "y", "abc", false},
      {"abc", "", "y", "abc", false},
      {"a.b.c", ".", "..", "a..b..c", true},  // an inserted text is not searched again
      {"ab", "ab", "", "", true},
      {"", "a", "b", "", false},
      {"xyxy", "xy", "xyxy", "xyxyxyxy", true},
  };
  for (auto& c : cases) {
    // StringReplace edits its argument, so it works on a copy and the table row remains usable for
    // the message.
    std::string t = c.text;
    // The search goes on behind each inserted text. "aaaa" with "aa" to "a" has two matches and
    // ends as "aa", not as "a". "xyxy" with "xy" to "xyxy" ends after two replacements instead of
    // growing without end.
    EXPECT_EQ(StringReplace(t, c.from, c.to), c.replaced) << c.text << " " << c.from;
    EXPECT_EQ(t, c.want) << c.text << " " << c.from;
  }
}

TEST(SplitString, Table) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text, delims;
    V want;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b;c", ",;", {"a", "b", "c"}},
      {"l1\r\nl2", "\r\n", {"l1", "", "l2"}},
      {",a,", ",", {"", "a", ""}},
      {"", ",", {""}},
      {"abc", "", {"abc"}},
  };
  for (auto& c : cases) {
    V out;
    // Every character of the delimiter text splits by itself, so "\r\n" leaves an empty item
    // between its two halves. An empty text gives one empty item, and without delimiters the whole
    // text is a single item.
    SplitString(c.text, out, c.delims);
    EXPECT_EQ(out, c.want) << c.text;
  }
  // Items are appended, so a caller that reuses a vector must clear it first.
  V out{"kept"};
  SplitString("x,y", out, ",");
  EXPECT_EQ(out, (V{"kept", "x", "y"}));
}

TEST(UtilTrim, BlanksAndWhiteSpace) {
  struct Case {
    // The expected results of TrimString, strltrim, strrtrim and strtrim, in that order.
    std::string text, trim, strl, strr, str;
  } cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b", "a b"},
      {" a\t", "a\t", "a\t", " a", "a"},
      {"\t a \n", "\t a \n", "a \n", "\t a", "a"},
      {"   ", "", "", "", ""},
      {"", "", "", "", ""},
      {"\xb0\xa1 ", "\xb0\xa1", "\xb0\xa1 ", "\xb0\xa1", "\xb0\xa1"},  // GBK bytes are not space
  };
  for (auto& c : cases) {
    // All four functions change their argument, so each gets its own copy.
    std::string a = c.text, b = c.text, d = c.text, e = c.text;
    // Removes only blanks at both ends: "\t a \n" stays as it is here, while strtrim reduces it to
    // "a".
    TrimString(a);
    EXPECT_EQ(a, c.trim);
    // The result is the argument itself and not a new string, so calls can be chained.
    EXPECT_EQ(&strltrim(b), &b);
    EXPECT_EQ(b, c.strl);
    EXPECT_EQ(strrtrim(d), c.strr);
    EXPECT_EQ(strtrim(e), c.str);
  }
}

TEST(StringCompareIgnoreCase, Sign) {
  EXPECT_EQ(StringCompareIgnoreCase("CFFEX", "cffex"), 0);
  // Only the sign of the result is checked; its size carries no promise.
  EXPECT_LT(StringCompareIgnoreCase("abc", "ABD"), 0);
  EXPECT_GT(StringCompareIgnoreCase("b", "A"), 0);
}

TEST(CharIsNumber, DecimalAndHex) {
  for (int c = 0; c < 256; ++c) {
    // From 128 up the value is negative where char is signed. Such bytes must be answered with
    // false in both modes.
    char ch = static_cast<char>(c);
    bool dec = c >= '0' && c <= '9';
    bool hex = dec || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    EXPECT_EQ(CharIsNumber(ch, false), dec) << c;
    EXPECT_EQ(CharIsNumber(ch, true), hex) << c;
  }
}

TEST(StringIsNumber, Table) {
  struct Case {
    const char* text;
    // Integer mode accepts no point. Both modes take one leading sign, but not a sign alone or a
    // doubled one. In decimal mode a point needs a digit before it but none after it, so "1."
    // passes and ".5" fails. Exponents, blanks and trailing letters fail in both.
    bool integer, decimal;
  } cases[] = {
      {"", false, false},      {"0", true, true},        {"05", false, false},   {"0.5", false, false},
      {"-0.5", false, true},   {"123", true, true},      {"12.5", false, true},  {"1.2.3", false, false},
      {"-", false, false},     {"+", false, false},      {"-a", false, false},   {"+7", true, true},
      {"-12", true, true},     {".5", false, false},     {"-.5", false, false},  {"12a", false, false},
      {"1 2", false, false},   {"1.", false, true},      {"1e5", false, false},  {"--1", false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(StringIsNumber(c.text, false), c.integer) << '"' << c.text << '"';
    EXPECT_EQ(StringIsNumber(c.text, true), c.decimal) << '"' << c.text << '"';
  }
}

TEST(UtilCodes, BuySellToLongShort) {
  // Collects failed assertions so that the test can count them and look at their text.
  wincompat::AssertRecorder rec;
  struct Case {
    int side;
    bool reverse;
    int want;
  } cases[] = {{'0', false, '2'}, {'1', false, '3'}, {'0', true, '3'}, {'1', true, '2'}};
  for (auto& c : cases) EXPECT_EQ(BuySellToLongShort(c.side, c.reverse), c.want) << c.side << c.reverse;
  // Without the second argument the direction is not reversed.
  EXPECT_EQ(BuySellToLongShort('0'), '2');
  EXPECT_EQ(rec.count(), 0u);
  // An unknown side asserts and then falls back to '2', whether reversed or not. The count was 0
  // before these two calls, so the known codes do not assert.
  EXPECT_EQ(BuySellToLongShort('9', false), '2');
  EXPECT_EQ(BuySellToLongShort(0, true), '2');
  EXPECT_EQ(rec.count(), 2u);
  EXPECT_TRUE(rec.saw("false"));
}

TEST(UtilCodes, PosiDirectionToSide) {
  wincompat::AssertRecorder rec;
  EXPECT_EQ(PosiDirectionToSide('1'), '0');
  EXPECT_EQ(PosiDirectionToSide('2'), '0');
  EXPECT_EQ(PosiDirectionToSide('3'), '1');
  EXPECT_EQ(rec.count(), 0u);
  // An unknown direction also asserts and answers '0', the same side that '1' and '2' give. The
  // result alone therefore does not reveal a bad code.
  EXPECT_EQ(PosiDirectionToSide('4'), '0');
  EXPECT_TRUE(rec.saw("false"));
}

TEST(UtilCodes, ClassesAndOffsets) {
  // Each string is a set of one-character codes. '3' and '=' are in none of the three type
  // classes, although the commission tests calculate them by the futures rule.
  const std::string future = "1", option = "26", stock = "789:;", close = "1234";
  for (int c = 0; c < 128; ++c) {
    char ch = static_cast<char>(c);
    EXPECT_EQ(IsFutureType(c), c != 0 && future.find(ch) != std::string::npos) << c;
    EXPECT_EQ(IsOptionType(c), c != 0 && option.find(ch) != std::string::npos) << c;
    EXPECT_EQ(IsStockType(c), c != 0 && stock.find(ch) != std::string::npos) << c;
    // '2', '3' and '4' count as closing just like '1'. '0' does not.
    EXPECT_EQ(IsClose(c), c != 0 && close.find(ch) != std::string::npos) << c;
  }
}

TEST(UtilNumbers, NonValues) {
  struct Case {
    double v;
    // The first flag is for IsNan and the second for Is_nan, which also takes both infinities,
    // DBL_MAX and DBL_MIN as non-values. It matches those two exactly: -DBL_MAX and the next
    // double below DBL_MAX are ordinary numbers.
    bool nan, nonValue;
  } cases[] = {
      {std::nan(""), true, true},
      {std::numeric_limits<double>::infinity(), false, true},
      {-std::numeric_limits<double>::infinity(), false, true},
      {DBL_MAX, false, true},
      {DBL_MIN, false, true},
      {-DBL_MAX, false, false},
      {std::nextafter(DBL_MAX, 0.0), false, false},
      {0.0, false, false},
      {3500.25, false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(IsNan(c.v), c.nan) << c.v;
    EXPECT_EQ(Is_nan(c.v), c.nonValue) << c.v;
  }
}

TEST(UtilNumbers, MarketDataDecimalLen) {
  struct Case {
    double tick;
    // The number of decimals needed to write the tick, for example 2 for 0.05. Three is the most
    // it finds, so 0.0005 gives 0, the same answer as for whole ticks, 0 and NaN.
    int want;
  } cases[] = {{10, 0}, {1, 0}, {0.2, 1}, {0.1, 1}, {0.05, 2}, {0.01, 2},
               {0.005, 3}, {0.001, 3}, {0.0005, 0}, {0, 0}, {std::nan(""), 0}};
  for (auto& c : cases) EXPECT_EQ(GetMarketDataDecimalLen(c.tick), c.want) << c.tick;
}

TEST(InstrumentCodes, YearMonthAndProduct) {
  struct Case {
    std::string id, ym, product;
  } cases[] = {
      {"IF1606", "1606", "IF"},  {"SR609", "609", "SR"}, {"rb1705", "1705", "rb"},
      {"IF1606-C-3000", "", ""}, {"cu", "", ""},         {"1606", "1606", ""},
      {"m1705C", "", ""},        {"a1b2", "", ""},
  };
  wincompat::AssertRecorder rec;
  for (auto& c : cases) {
    std::string id = c.id;
    // The digits must run to the end of the id with only letters before them. "m1705C" and "a1b2"
    // therefore give two empty texts, while "1606" has a year and month but an empty product.
    EXPECT_EQ(GetInstrumentIdYM(id), c.ym) << c.id;
    EXPECT_EQ(GetProductIdByInstrumentIdYM(id), c.product) << c.id;
    EXPECT_EQ(id, c.id);
  }
  // An id of an unexpected form is answered quietly; only an empty id asserts.
  EXPECT_EQ(rec.count(), 0u);
  std::string empty;
  EXPECT_EQ(GetInstrumentIdYM(empty), "");
  EXPECT_EQ(GetProductIdByInstrumentIdYM(empty), "");
  EXPECT_TRUE(rec.saw("!sInstrumentId.empty()"));
}

TEST(ConvertTime, TradingDayAndTime) {
  wincompat::FakeClock clock;
  // Replaces the process clock while in scope, so "today" is fixed. The clock is declared first
  // because locals are destroyed in reverse order and this object holds its address.
  wincompat::ScopedClock scoped(&clock);
  clock.SetLocal(2024, 3, 10, 10, 0, 0);
  struct Case {
    std::string date, time;
    std::time_t want;
  } cases[] = {
      {"20160505", "09:02:58", 1462410178},
      {"20160505", "", 0},
      {"", "", 0},
      {"20160505", "9:2", 1462410120},            // unread seconds count as 0
      {"20160505", "abc", 1462377600},            // unread time fields count as 0
      {"19700101", "07:59:59", 0},                // mktime's -1 gives 0
      {"2016050", "09:02:58", kMidnight0310 + 9 * 3600 + 2 * 60 + 58},  // short day: today
      {"", "21:00:00", kMidnight0310 + 21 * 3600},
      {"", "9:2", kMidnight0310 + 9 * 3600 + 2 * 60},
      {"", "abc", kMidnight0310},
  };
  // A full date with an empty time gives 0, while an unreadable time gives the midnight of that
  // date: 1462377600, and 32578 seconds later 09:02:58. The last second before the epoch is
  // 07:59:59 in China, whose value -1 cannot be told from a failure.
  for (auto& c : cases) EXPECT_EQ(ConvertTime(c.date, c.time), c.want) << c.date << " " << c.time;
}

TEST(ConvertTime, NightSessionUsesLocalDate) {
  // From 00:00 to 08:00 China time the UTC date is still the previous day.
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  struct Case {
    int hour, minute;
  } cases[] = {{0, 0}, {0, 30}, {2, 30}, {7, 59}, {8, 0}, {23, 59}};
  for (auto& c : cases) {
    clock.SetLocal(2024, 3, 10, c.hour, c.minute, 0);
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(GetCurrentDate(y, m, d));
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240310) << c.hour << ":" << c.minute;
    std::string text = "01:15:00";
    // With three fields the text holds only a time, and the local date is put in front of the
    // caller's own string. The result depends on the clock's date but not on its hour.
    EXPECT_EQ(ConvertStringToTime(text, "%d:%d:%d", 3), kMidnight0310 + 3600 + 15 * 60);
    EXPECT_EQ(text, "20240310 01:15:00");
  }
}

TEST(ConvertTime, FieldCounts) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  clock.SetLocal(2024, 3, 10, 1, 0, 0);
  std::string text = "20160505 09:02:58";
  // With six fields the date comes from the text, which stays unchanged.
  EXPECT_EQ(ConvertStringToTime(text, "%4d%2d%2d %d:%d:%d", 6), 1462410178);
  EXPECT_EQ(text, "20160505 09:02:58");
  std::string empty;
  EXPECT_EQ(ConvertStringToTime(empty, "%d:%d:%d", 3), kMidnight0310);
  // Even an empty text gets the date and a blank, and the result is that day's midnight.
  EXPECT_EQ(empty, "20240310 ");
  std::string other = "09:02:58";
  // A field count other than 3 or 6, here 2, gives 0 and leaves the text alone.
  EXPECT_EQ(ConvertStringToTime(other, "%d:%d:%d", 2), 0);
  EXPECT_EQ(other, "09:02:58");
}

TEST(UtilDates, ConvertStringToDate) {
  struct Case {
    std::string text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {"20160505", true, 2016, 5, 5},
      {"19991231", true, 1999, 12, 31},
      {"2016050", false, -1, -1, -1},
      {"201605051", false, -1, -1, -1},
      {"", false, -1, -1, -1},
  };
  for (auto& c : cases) {
    // The markers show that a rejected text leaves all three outputs untouched. Only a text of
    // exactly eight characters is taken.
    int y = -1, m = -1, d = -1;
    EXPECT_EQ(ConvertStringToDate(c.text, y, m, d), c.ok) << c.text;
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(UtilDates, FormatTime) {
  EXPECT_EQ(FormatTime(1462410178, "%Y-%m-%d %H:%M:%S"), "2016-05-05 09:02:58");
  EXPECT_EQ(FormatTime(kMidnight0310, "%Y%m%d"), "20240310");
  // Nineteen characters of date and time, a blank and nine digits make 29. One more character
  // gives an empty text rather than a cut one.
  EXPECT_EQ(FormatTime(1462410178, "%Y-%m-%d %H:%M:%S 123456789"), "2016-05-05 09:02:58 123456789");  // 29 fit
  EXPECT_EQ(FormatTime(1462410178, "%Y-%m-%d %H:%M:%S 1234567890"), "");  // 30 do not
}

TEST(UtilSystem, ThreadSleepGoesThroughTheClock) {
  wincompat::FakeClock clock(1000 * wincompat::kTicksPerSecond);
  wincompat::ScopedClock scoped(&clock);
  EXPECT_TRUE(ThreadSleep(300));
  // The fake clock moved from 1,000,000 to 1,000,300 ms, so code that sleeps can be tested without
  // real waiting.
  EXPECT_EQ(wincompat::NowMilliseconds(), 1000 * 1000 + 300);
}

TEST(UtilSystem, AtomAddAndDecAnswerThePreviousValue) {
  std::int32_t counter = 5;
  EXPECT_EQ(AtomAdd(&counter, 3), 5u);
  EXPECT_EQ(counter, 8);
  // The decrement may go below zero: 8 - 10 leaves -2.
  EXPECT_EQ(AtomDec(&counter, 10), 8u);
  EXPECT_EQ(counter, -2);
  // The previous value comes back as unsigned, so a negative counter appears as a huge number. A
  // caller must convert it before comparing it with a signed one.
  EXPECT_EQ(AtomAdd(&counter, 2), static_cast<unsigned>(-2));
  EXPECT_EQ(counter, 0);
}

}  // namespace

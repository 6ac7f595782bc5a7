// zelv-sanitize: asan tsan
#include "Dealcore/util/TimePoint.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using Zelv::Util::CTimePoint;
using Zelv::Util::CTTime;

namespace {

// 2016-05-05 09:02:58 in China Standard Time (tests run with TZ=CST-8).
constexpr std::time_t kT = 1462410178;

// Checks two time types around one fixed instant: a time point counted in ticks of 100 nanoseconds
// since 1970, and a whole-second time with calendar fields. At builds a time point from seconds
// and milliseconds, Form turns one into text, and Ticks exposes the raw count for exact
// comparison. The expected texts and hours are local time, so they hold only in the time zone
// named above. The test of the current time swaps in a fake clock.
std::int64_t Ticks(const CTimePoint& t) { return t.GetTime().time_since_epoch().count(); }

// SetTime replaces the whole value instead of adding to it, so the seconds given to the
// constructor are not counted twice. With 123 ms the result is s * 10,000,000 + 1,230,000 ticks.
CTimePoint At(std::time_t s, int ms) {
  CTimePoint t(s);
  t.SetTime(s, ms);
  return t;
}

// The text starts with a known word, so a type for which ToString writes nothing can be told from
// one that writes an empty text.
std::string Form(const CTimePoint& t, int type) {
  std::string s = "previous";
  t.ToString(s, type);
  return s;
}

TEST(TimePoint, TicksFromSecondsAndBack) {
  CTimePoint t(kT);
  EXPECT_EQ(Ticks(t), 14'624'101'780'000'000LL);
  EXPECT_EQ(t.GetTime_t(), kT);
  CTimePoint u(CTimePoint::TimePoint(CTimePoint::Ticks(123)));
  EXPECT_EQ(Ticks(u), 123);
  u = kT;
  EXPECT_EQ(u, t);
}

TEST(TimePoint, TextForms) {
  struct Case {
    int ms, type;
    const char* text;
  } cases[] = {
      {123, 0, "2016-5-5|9:2:58"},
      {123, 1, "2016-5-5|9:2:58.123ms"},
      {123, 2, "2016-5-5|9:2:58.123000mms"},
      {123, 3, "2016-5-5|9:2:58.123000000ns"},
      {250, 1, "2016-5-5|9:2:58.250ms"},
      {5, 1, "2016-5-5|9:2:58.5ms"},
      {0, 1, "2016-5-5|9:2:58.0ms"},
      {123, 4, "previous"},  // other types leave the text unchanged
      {123, -1, "previous"},
  };
  // The millisecond number is printed without leading zeros, so 5 ms reads ".5ms" and must not be
  // taken as a decimal fraction. Types 2 and 3 append three or six zeros to that same number.
  for (const Case& c : cases) EXPECT_EQ(Form(At(kT, c.ms), c.type), c.text) << c.ms << " " << c.type;
  EXPECT_EQ(At(kT, 999).ToString(), "2016-5-5|9:2:58");
  // Sub-millisecond ticks never show.
  CTimePoint t = At(kT, 7);
  // A millisecond is 10,000 ticks, so 9999 more is the largest addition that stays within
  // millisecond 7.
  CTimePoint fine(CTimePoint::TimePoint(CTimePoint::Ticks(Ticks(t) + 9999)));
  EXPECT_EQ(Form(fine, 3), "2016-5-5|9:2:58.7000000ns");
}

TEST(TimePoint, DifferencesTruncateTowardZero) {
  CTimePoint a = At(kT, 0);
  CTimePoint b = At(kT + 1, 900);
  // The points are 1.9 s apart, which gives 1 one way and -1 the other; rounding down would give
  // -2.
  EXPECT_EQ(b - a, 1);
  EXPECT_EQ(a - b, -1);
  CTimePoint::Duration d = b.Subtract(a);
  EXPECT_DOUBLE_EQ(b.GetTicks(d), 19'000'000.0);
  d = a.Subtract(b);
  EXPECT_DOUBLE_EQ(a.GetTicks(d), -19'000'000.0);
  EXPECT_LT(a, b);
  EXPECT_GE(b, a);
  EXPECT_NE(a, b);
  // Before 1970 whole seconds also truncate toward zero.
  CTimePoint neg(CTimePoint::TimePoint(CTimePoint::Ticks(-15'000'000)));
  // This is -1.5 s, where rounding down would give -2.
  EXPECT_EQ(neg.GetTime_t(), -1);
}

TEST(TimePoint, NegativeMillisecondsAndSeconds) {
  CTimePoint t = At(kT, 0);
  t.AddMilliSecond(-1);
  // Taking 1 ms from 58.000 borrows from the seconds and gives 57.999; the later 1001 ms carry
  // 0.999 over to exactly 2.000.
  EXPECT_EQ(Form(t, 1), "2016-5-5|9:2:57.999ms");
  t.AddSecond(-57);
  EXPECT_EQ(Form(t, 1), "2016-5-5|9:2:0.999ms");
  t.AddMilliSecond(1001);
  EXPECT_EQ(Form(t, 1), "2016-5-5|9:2:2.0ms");
  CTimePoint s(kT);
  s.SetTime(kT, -250);
  EXPECT_EQ(Ticks(s), kT * 10'000'000LL - 2'500'000);
}

TEST(TimePoint, LocalMidnight) {
  CTimePoint late(2016, 5, 5, 23, 59, 59, 0);
  late.AddMilliSecond(999);
  CTimePoint mid = CTimePoint::GetTimeBeginDay(late);
  EXPECT_EQ(Form(mid, 1), "2016-5-5|0:0:0.0ms");
  // 07:00 local is still the previous UTC day; midnight is the local one.
  CTimePoint early(2016, 5, 5, 7, 0, 0, 0);
  // Cutting 07:00 down to a UTC day would give 08:00 local time on 4 May instead.
  EXPECT_EQ(CTimePoint::GetTimeBeginDay(early), mid);
  EXPECT_EQ(CTTime::GetTimeBeginDay(kT), mid.GetTime_t());
}

TEST(TimePoint, FormatKeepsFirstWord) {
  CTimePoint t = At(kT, 123);
  EXPECT_EQ(t.Format("%H:%M:%S"), "09:02:58");
  // The result ends at the first space, so the time part is lost; leading spaces are skipped, as
  // the next check shows.
  EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2016-05-05");
  EXPECT_EQ(t.Format("  %Y"), "2016");
  EXPECT_EQ(t.Format(""), "");
}

TEST(TimePoint, SevenFieldConstructorsAgree) {
  CTimePoint p(2016, 5, 5, 9, 2, 58, 0);
  CTTime t(2016, 5, 5, 9, 2, 58, 0);
  EXPECT_EQ(p.GetTime_t(), kT);
  EXPECT_EQ(t.GetTime(), kT);
}

TEST(TimePoint, NowComesFromTheClockSeam) {
  wincompat::FakeClock clock;
  // Declared after the clock, so it is destroyed first, while the clock it points to still exists.
  wincompat::ScopedClock scoped(&clock);
  clock.Set(kT * 10'000'000LL + 1234);
  EXPECT_EQ(Ticks(CTimePoint::Now()), kT * 10'000'000LL + 1234);
  EXPECT_EQ(Ticks(CTimePoint()), kT * 10'000'000LL + 1234);
  // The whole-second type drops the 1234 extra ticks.
  EXPECT_EQ(CTTime::GetCurTime().GetTime(), kT);
}

TEST(TTime, CalendarFields) {
  CTTime t(kT);
  EXPECT_EQ(t.GetYear(), 2016);
  EXPECT_EQ(t.GetMonth(), 5);
  EXPECT_EQ(t.GetDay(), 5);
  EXPECT_EQ(t.GetHour(), 9);
  EXPECT_EQ(t.GetMinute(), 2);
  EXPECT_EQ(t.GetSecond(), 58);
  // Days run from 1 for Sunday to 7 for Saturday, one more than tm_wday.
  EXPECT_EQ(t.GetDayOfWeek(), 5);  // Thursday
  EXPECT_EQ(CTTime(2016, 5, 8, 12, 0, 0, 0).GetDayOfWeek(), 1);  // Sunday
  EXPECT_EQ(CTTime(2016, 5, 14, 12, 0, 0, 0).GetDayOfWeek(), 7);  // Saturday
  // Beyond 2038: the value is a full time_t.
  CTTime far(static_cast<std::time_t>(4102444800LL));  // 2100-01-01 08:00 local
  EXPECT_EQ(far.GetYear(), 2100);
  EXPECT_EQ(far.GetHour(), 8);
}

TEST(TTime, FormatBoundedTo127Characters) {
  CTTime t(kT);
  EXPECT_EQ(t.Format("%Y%m%d %H:%M:%S"), "20160505 09:02:58");
  EXPECT_EQ(t.Format(std::string(127, 'x').c_str()), std::string(127, 'x'));
  EXPECT_EQ(t.Format(std::string(128, 'x').c_str()), "");
  // The limit applies to the expanded text: 123 + 4 characters fit, while 124 + 4 make 128 and
  // give an empty string, not a shortened one.
  EXPECT_EQ(t.Format((std::string(123, 'x') + "%Y").c_str()), std::string(123, 'x') + "2016");
  EXPECT_EQ(t.Format((std::string(124, 'x') + "%Y").c_str()), "");
}

TEST(TTime, PlusChangesTheObject) {
  CTTime t(kT);
  EXPECT_EQ(t + 10, kT + 10);
  EXPECT_EQ(t.GetTime(), kT + 10);
  EXPECT_TRUE(t > CTTime(kT));
  EXPECT_TRUE(CTTime(kT) == CTTime(kT));
  EXPECT_TRUE(CTTime(kT) <= CTTime(kT));
}

TEST(TTime, SevenFieldConstructorChecksFields) {
  struct Case {
    int y, m, d;
    const char* cond;
  } cases[] = {
      {2016, 5, 0, "nDay >= 1 && nDay <= 31"},
      {2016, 5, 32, "nDay >= 1 && nDay <= 31"},
      {2016, 0, 5, "nMonth >= 1 && nMonth <= 12"},
      {2016, 13, 5, "nMonth >= 1 && nMonth <= 12"},
      {1899, 5, 5, "nYear >= 1900"},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps a condition recorded earlier from satisfying a later
    // check.
    wincompat::AssertRecorder rec;
    CTTime t(c.y, c.m, c.d, 0, 0, 0, 0);
    EXPECT_TRUE(rec.saw(c.cond)) << c.y << "-" << c.m << "-" << c.d;
  }
  wincompat::AssertRecorder rec;
  CTTime ok(2016, 5, 5, 0, 0, 0, 0);
  EXPECT_EQ(rec.count(), 0u);
}

TEST(TTime, LocalTmPerThreadAndNullOnFailure) {
  CTTime t(kT);
  std::tm out{};
  EXPECT_EQ(t.GetLocalTm(&out), &out);
  EXPECT_EQ(out.tm_hour, 9);
  std::tm* mine = t.GetLocalTm();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->tm_min, 2);
  std::tm* theirs = nullptr;
  int theirHour = -1;
  std::thread other([&] {
    CTTime u(kT + 3600);
    theirs = u.GetLocalTm();
    // The hour is copied inside the thread because the storage behind the pointer belongs to that
    // thread; after the join only the address is compared.
    theirHour = theirs ? theirs->tm_hour : -1;
  });
  other.join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(theirHour, 10);
  EXPECT_EQ(mine->tm_hour, 9);  // not overwritten by the other thread

  // The year of this time does not fit the int field of std::tm, so the conversion fails.
  CTTime bad(std::numeric_limits<std::time_t>::max());
  EXPECT_EQ(bad.GetLocalTm(), nullptr);
  EXPECT_EQ(bad.GetLocalTm(&out), nullptr);
  EXPECT_EQ(bad.Format("%Y"), "");
}

}  // namespace

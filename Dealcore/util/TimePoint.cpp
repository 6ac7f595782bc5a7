/*
 * Provides a time point counted in ticks since the epoch, a calendar time in whole seconds, and a
 * plain span. Current time and local calendar conversion come from the wincompat layer, while
 * mktime turns local fields back into seconds. Going through time_t drops the part below a second,
 * whereas tick arithmetic keeps it. When a calendar conversion fails, the methods fall back to a
 * plain result such as an empty text or the unchanged input.
 */
#include "Dealcore/util/TimePoint.h"

#include <iomanip>
#include <sstream>

#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "wincompat/Sys.h"

namespace Zelv::Util {

namespace {

CTimePoint::TimePoint FromTicks(std::int64_t ticks) {
  return CTimePoint::TimePoint(CTimePoint::Ticks(ticks));
}

std::int64_t TicksOf(const CTimePoint::TimePoint& tp) { return tp.time_since_epoch().count(); }

}  // namespace

CTimePoint::CTimePoint() : m_time(FromTicks(wincompat::NowTicks())) {}

CTimePoint::CTimePoint(const TimePoint& tp) : m_time(tp) {}

CTimePoint::CTimePoint(const CTimePoint& other) : m_time(other.m_time) {}

CTimePoint::CTimePoint(const std::time_t& seconds)
    : m_time(FromTicks(static_cast<std::int64_t>(seconds) * kTicksPerSecond)) {}

// The fields are local time, and mktime carries values out of range over: month 13 of 2023 becomes
// January 2024. A negative nDst leaves it to the library whether summer time applies.
CTimePoint::CTimePoint(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nDst) {
  std::tm t{};
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMinute;
  t.tm_sec = nSecond;
  t.tm_isdst = nDst;
  std::time_t s = std::mktime(&t);
  m_time = FromTicks(static_cast<std::int64_t>(s) * kTicksPerSecond);
}

CTimePoint::~CTimePoint() = default;

CTimePoint& CTimePoint::operator=(const CTimePoint& other) {
  if (this != &other) m_time = other.m_time;
  return *this;
}

CTimePoint& CTimePoint::operator=(const std::time_t& seconds) {
  m_time = FromTicks(static_cast<std::int64_t>(seconds) * kTicksPerSecond);
  return *this;
}

CTimePoint CTimePoint::Now() { return CTimePoint(FromTicks(wincompat::NowTicks())); }

std::time_t CTimePoint::GetTime_t() const {
  return static_cast<std::time_t>(TicksOf(m_time) / kTicksPerSecond);
}

// The milliseconds are simply added, so they may exceed 999 or be negative: 10 seconds and 1500 ms
// give 11.5 seconds.
void CTimePoint::SetTime(std::time_t seconds, int nMilliSeconds) {
  m_time = FromTicks(static_cast<std::int64_t>(seconds) * kTicksPerSecond +
                     static_cast<std::int64_t>(nMilliSeconds) * kTicksPerMilliSecond);
}

void CTimePoint::AddSecond(int n) { m_time += Ticks(static_cast<std::int64_t>(n) * kTicksPerSecond); }

void CTimePoint::AddMilliSecond(int n) {
  m_time += Ticks(static_cast<std::int64_t>(n) * kTicksPerMilliSecond);
}

// The value is a count of ticks, not seconds, and GetTicks hands the same count back.
CTimePoint::Duration CTimePoint::Subtract(const CTimePoint& other) const {
  return Duration(static_cast<double>(TicksOf(m_time) - TicksOf(other.m_time)));
}

double CTimePoint::GetTicks(Duration& d) const { return d.count(); }

// Whole seconds, cut toward zero: a difference of 1.9 s gives 1 and one of -1.9 s gives -1.
int CTimePoint::operator-(const CTimePoint& other) const {
  double d = static_cast<double>(TicksOf(m_time) - TicksOf(other.m_time));
  return static_cast<int>(d / static_cast<double>(kTicksPerSecond));
}

// Goes through local calendar fields because local midnight is not a multiple of 86400 seconds
// since the epoch in most time zones. The argument itself is not changed.
CTimePoint CTimePoint::GetTimeBeginDay(CTimePoint& t) {
  std::tm lt{};
  if (!wincompat::LocalTime(t.GetTime_t(), &lt)) return t;
  lt.tm_hour = 0;
  lt.tm_min = 0;
  lt.tm_sec = 0;
  std::time_t s = std::mktime(&lt);
  return CTimePoint(s);
}

std::string CTimePoint::ToString() const {
  std::string text;
  ToString(text, 0);
  return text;
}

// Numbers are not padded, so a time reads like 2024-1-5|9:3:7 and such texts do not sort by time.
// An nType outside 0 to 3 leaves text untouched, while a failed conversion empties it.
void CTimePoint::ToString(std::string& text, int nType) const {
  if (nType < 0 || nType > 3) return;
  std::int64_t ticks = TicksOf(m_time);
  std::int64_t s = ticks / kTicksPerSecond;
  // The milliseconds within the second: for 12.345 s this is 12345 - 12000 = 345.
  std::int64_t ms = ticks / kTicksPerMilliSecond - s * 1000;
  std::tm lt{};
  if (!wincompat::LocalTime(static_cast<std::time_t>(s), &lt)) {
    text.clear();
    return;
  }
  std::ostringstream os;
  os << (lt.tm_year + 1900) << '-' << (lt.tm_mon + 1) << '-' << lt.tm_mday << '|' << lt.tm_hour << ':'
     << lt.tm_min << ':' << lt.tm_sec;
  // The finer units are scaled milliseconds and add no precision: 45 ms prints as .45ms, .45000mms
  // or .45000000ns.
  switch (nType) {
    case 1: os << '.' << ms << "ms"; break;
    case 2: os << '.' << ms * 1000 << "mms"; break;
    case 3: os << '.' << ms * 1000000 << "ns"; break;
    default: break;
  }
  // Extraction stops at white space, so the '|' between date and time is what keeps both in the
  // result.
  std::istringstream is(os.str());
  std::string word;
  is >> word;
  text = word;
}

// Returns only the first word of the formatted text: "%Y-%m-%d %H:%M" yields just the date, so a
// format needs a separator other than a space.
std::string CTimePoint::Format(std::string format) const {
  std::tm lt{};
  if (!wincompat::LocalTime(GetTime_t(), &lt)) return std::string();
  std::stringstream ss;
  ss << std::put_time(&lt, format.c_str());
  std::string word;
  ss >> word;
  return word;
}

// ---------------------------------------------------------------------------

CTTime::CTTime() : m_time(0) {}

CTTime::CTTime(std::time_t t) : m_time(t) {}

CTTime::CTTime(const CTTime& other) : m_time(other.m_time) {}

// Only day, month and year are asserted. Day 31 passes for any month, and mktime turns 31 April
// into 1 May.
CTTime::CTTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nDst) {
  ZELV_ASSERT(nDay >= 1 && nDay <= 31);
  ZELV_ASSERT(nMonth >= 1 && nMonth <= 12);
  ZELV_ASSERT(nYear >= 1900);
  std::tm t{};
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMinute;
  t.tm_sec = nSecond;
  t.tm_isdst = nDst;
  m_time = std::mktime(&t);
  ZELV_ASSERT(m_time != -1);
}

CTTime::~CTTime() = default;

CTTime& CTTime::operator=(const CTTime& other) {
  m_time = other.m_time;
  return *this;
}

CTTime& CTTime::operator=(const std::time_t& t) {
  m_time = t;
  return *this;
}

CTTime CTTime::GetCurTime() { return CTTime(wincompat::NowSeconds()); }

std::time_t CTTime::GetTimeBeginDay(std::time_t t) {
  std::tm lt{};
  if (!wincompat::LocalTime(t, &lt)) return t;
  lt.tm_hour = 0;
  lt.tm_min = 0;
  lt.tm_sec = 0;
  return std::mktime(&lt);
}

// Without a caller's record the result lies in one record per thread, which the next such call on
// that thread overwrites. Null means the conversion failed.
std::tm* CTTime::GetLocalTm(std::tm* ptm) const {
  thread_local std::tm own;
  std::tm* out = ptm ? ptm : &own;
  if (!wincompat::LocalTime(m_time, out)) return nullptr;
  return out;
}

std::string CTTime::Format(const char* pFormat) const {
  std::tm lt{};
  if (pFormat == nullptr || !wincompat::LocalTime(m_time, &lt)) return std::string();
  char buf[128];
  // The caller's format is this function's argument: strftime reads only
  // the time record, whatever the format says.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::size_t n = std::strftime(buf, sizeof buf, pFormat, &lt);
#pragma GCC diagnostic pop
  // strftime returns 0 when the text and its terminator do not fit the 128 bytes, and the buffer
  // is then unspecified.
  if (n == 0) return std::string();
  return std::string(buf, n);
}

namespace {
// Local calendar fields of t; zeros when it cannot convert.
std::tm Fields(std::time_t t) {
  std::tm lt{};
  // With all fields zero, the getters below give year 1900, month 1, day 0 and weekday 1.
  if (!wincompat::LocalTime(t, &lt)) return std::tm{};
  return lt;
}
}  // namespace

int CTTime::GetYear() const { return Fields(m_time).tm_year + 1900; }
int CTTime::GetMonth() const { return Fields(m_time).tm_mon + 1; }
int CTTime::GetDay() const { return Fields(m_time).tm_mday; }
int CTTime::GetHour() const { return Fields(m_time).tm_hour; }
int CTTime::GetMinute() const { return Fields(m_time).tm_min; }
int CTTime::GetSecond() const { return Fields(m_time).tm_sec; }
// tm_wday counts from Sunday as 0, so this gives 1 for Sunday up to 7 for Saturday.
int CTTime::GetDayOfWeek() const { return Fields(m_time).tm_wday + 1; }

std::time_t CTTime::operator+(std::time_t seconds) {
  m_time += seconds;
  return m_time;
}

// ---------------------------------------------------------------------------

CLTimeSpan::CLTimeSpan() : m_span(0) {}
CLTimeSpan::CLTimeSpan(const CLTimeSpan& other) : m_span(other.m_span) {}
CLTimeSpan& CLTimeSpan::operator=(const CLTimeSpan& other) {
  m_span = other.m_span;
  return *this;
}
CLTimeSpan::~CLTimeSpan() = default;

}  // namespace Zelv::Util

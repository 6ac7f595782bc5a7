// Time points and time spans: the one time stamp of the system (CTimePoint,
// 100-ns ticks since 1970-01-01 00:00:00 UTC), whole-second times (CTTime)
// and the span value CLTimeSpan. Calendar fields are local time.
#pragma once
#include <ratio>  // first: tells which standard library this is
#if defined(__GLIBCXX__)
// The full <chrono> holds a literal ("\u00b5s") that the GBK execution
// character set cannot encode; the clock types alone live here.
#include <bits/chrono.h>
#else
#include <chrono>
#endif
#include <cstdint>
#include <ctime>
#include <string>

namespace Zelv::Util {

class CTimePoint {
 public:
  // 100-ns ticks on the system clock.
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  using TimePoint = std::chrono::time_point<std::chrono::system_clock, Ticks>;
  // A span of ticks held in a double (the result of Subtract).
  using Duration = std::chrono::duration<double, std::ratio<1, 10'000'000>>;

  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static constexpr std::int64_t kTicksPerMilliSecond = 10'000;

  CTimePoint();                          // the current time (clock seam)
  explicit CTimePoint(const TimePoint& tp);
  CTimePoint(const CTimePoint& other);
  CTimePoint(const std::time_t& seconds);  // seconds x 10,000,000
  // Local calendar time (year with century, month 1-12, ..., dst as in tm).
  CTimePoint(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nDst);
  virtual ~CTimePoint();

  CTimePoint& operator=(const CTimePoint& other);
  CTimePoint& operator=(const std::time_t& seconds);

  static CTimePoint Now();

  const TimePoint& GetTime() const { return m_time; }
  std::time_t GetTime_t() const;
  void SetTime(std::time_t seconds, int nMilliSeconds);
  void AddSecond(int n);
  void AddMilliSecond(int n);
  Duration Subtract(const CTimePoint& other) const;
  double GetTicks(Duration& d) const;
  int operator-(const CTimePoint& other) const;  // whole seconds, toward zero

  bool operator==(const CTimePoint& o) const { return m_time == o.m_time; }
  bool operator!=(const CTimePoint& o) const { return m_time != o.m_time; }
  bool operator<(const CTimePoint& o) const { return m_time < o.m_time; }
  bool operator>(const CTimePoint& o) const { return m_time > o.m_time; }
  bool operator<=(const CTimePoint& o) const { return m_time <= o.m_time; }
  bool operator>=(const CTimePoint& o) const { return m_time >= o.m_time; }

  // Local midnight of t's day.
  static CTimePoint GetTimeBeginDay(CTimePoint& t);

  std::string ToString() const;                       // text form 0
  void ToString(std::string& text, int nType) const;  // forms 0-3
  // strftime conversions of the local time; the first word of the result.
  std::string Format(std::string format) const;

 private:
  TimePoint m_time;
};

class CTTime {
 public:
  CTTime();
  CTTime(std::time_t t);
  CTTime(const CTTime& other);
  CTTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nDst);
  virtual ~CTTime();

  CTTime& operator=(const CTTime& other);
  CTTime& operator=(const std::time_t& t);

  std::time_t GetTime() const { return m_time; }
  static CTTime GetCurTime();
  static std::time_t GetTimeBeginDay(std::time_t t);

  // The local time. With an output record: filled and returned. Without one:
  // a record of the calling thread. Null when the conversion fails.
  std::tm* GetLocalTm(std::tm* ptm = nullptr) const;
  // strftime of the local time; empty when it fails or exceeds 127 characters.
  std::string Format(const char* pFormat) const;

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday

  // Adds the seconds to this object and returns the new value.
  std::time_t operator+(std::time_t seconds);

  bool operator==(CTTime o) const { return m_time == o.m_time; }
  bool operator!=(CTTime o) const { return m_time != o.m_time; }
  bool operator<(CTTime o) const { return m_time < o.m_time; }
  bool operator>(CTTime o) const { return m_time > o.m_time; }
  bool operator<=(CTTime o) const { return m_time <= o.m_time; }
  bool operator>=(CTTime o) const { return m_time >= o.m_time; }

 private:
  std::time_t m_time;
};

class CLTimeSpan {
 public:
  CLTimeSpan();
  CLTimeSpan(const CLTimeSpan& other);
  CLTimeSpan& operator=(const CLTimeSpan& other);
  virtual ~CLTimeSpan();

 private:
  std::int64_t m_span;
};

}  // namespace Zelv::Util

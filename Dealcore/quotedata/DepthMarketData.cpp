#include "Dealcore/quotedata/DepthMarketData.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/util/Common.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "wincompat/Sys.h"

namespace Zelv::Dealcore {

using Zelv::Util::CTimePoint;

namespace {

constexpr std::int64_t kTicksPerSecond = CTimePoint::kTicksPerSecond;
constexpr std::int64_t kTicksPerMs = CTimePoint::kTicksPerMilliSecond;
constexpr std::int64_t kSecondsPerDay = 86400;
// A trading day this many days or fewer from today marks a live tick.
constexpr std::int64_t kLiveTradingDaySpan = 7;

// A value that the vendors really sent: not a non-value, magnitude above DBL_MIN.
bool Present(double v) { return !Zelv::Util::Is_nan(v) && std::fabs(v) > DBL_MIN; }

double ZeroIfNonValue(double v) { return Zelv::Util::Is_nan(v) ? 0.0 : v; }

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Local time of a calendar day and a time of day (fields as mktime takes them).
std::time_t LocalTime(std::int64_t day, int hour, int minute, int second) {
  std::tm tm{};
  int y, m, d;
  CivilFromDays(day, y, m, d);
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Local midnights of yesterday, today, tomorrow and the day after, for the
// calling thread; refreshed when "now" leaves today.
struct DayStarts {
  std::int64_t today = INT64_MIN;  // day number of the local date
  std::time_t start[4] = {0, 0, 0, 0};

  void Refresh(std::time_t nowSec) {
    if (today != INT64_MIN && nowSec >= start[1] && nowSec < start[2]) return;
    std::tm tm{};
    if (!wincompat::LocalTime(nowSec, &tm)) {
      today = INT64_MIN;
      return;
    }
    today = DaysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
    for (int k = 0; k < 4; ++k) start[k] = LocalTime(today - 1 + k, 0, 0, 0);
  }
};

// Local midnight of one trading day and of the next, for the calling thread.
struct RecordedDay {
  std::int64_t day = INT64_MIN;
  std::time_t start = -1, next = -1;

  // False when the day cannot be converted.
  bool Refresh(std::int64_t d) {
    if (d != day) {
      day = d;
      start = LocalTime(d, 0, 0, 0);
      next = LocalTime(d + 1, 0, 0, 0);
    }
    return start != -1 && next != -1;
  }
};

CTimePoint FromTicks(std::int64_t ticks) { return CTimePoint(CTimePoint::TimePoint(CTimePoint::Ticks(ticks))); }

// Reads a decimal field as sscanf's %d does: blanks, an optional sign, digits.
bool ReadInt(const char*& p, const char* end, int& value) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
  bool negative = false;
  const char* q = p;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q >= end || *q < '0' || *q > '9') return false;
  long long v = 0;
  while (q < end && *q >= '0' && *q <= '9') {
    if (v < INT_MAX) v = v * 10 + (*q - '0');
    ++q;
  }
  if (v > INT_MAX) v = INT_MAX;
  value = static_cast<int>(negative ? -v : v);
  p = q;
  return true;
}

// "h:m:s" as ConvertTime reads it: fields it cannot read count as 0.
void ParseTimeOfDay(const std::string& text, int& h, int& m, int& s) {
  h = m = s = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  if (!ReadInt(p, end, h)) return;
  if (p >= end || *p++ != ':' || !ReadInt(p, end, m)) return;
  if (p >= end || *p++ != ':') return;
  ReadInt(p, end, s);
}

// The day number of an eight-digit trading day; false when it is not one.
bool ParseTradingDay(const std::string& text, std::int64_t& day) {
  if (text.size() != 8) return false;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v[i] = text[i] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// ---- CTickData --------------------------------------------------------------

CTickData::CTickData()
    : m_nProviderId(0), m_nInstrumentID(-1), m_nUpdateMillisec(0), m_dPrice(0), m_nVolume(0), m_dAmount(0) {}

CTickData::~CTickData() = default;

CTimePoint CTickData::GetTimePoint() const {
  const std::int64_t msTicks = static_cast<std::int64_t>(m_nUpdateMillisec) * kTicksPerMs;
  std::int64_t tradingDay;
  if (m_strUpdateTime.empty()) return FromTicks(msTicks);
  if (!ParseTradingDay(m_strTradingDay, tradingDay)) {
    // A trading day that is not eight digits: placed by the text conversion
    // (today's date for a short one).
    const auto sec = static_cast<std::int64_t>(Zelv::Util::ConvertTime(m_strTradingDay, m_strUpdateTime));
    return FromTicks(sec * kTicksPerSecond + msTicks);
  }
  int h, m, s;
  ParseTimeOfDay(m_strUpdateTime, h, m, s);
  const std::int64_t tod = static_cast<std::int64_t>(h) * 3600 + static_cast<std::int64_t>(m) * 60 + s;

  const std::int64_t now = wincompat::NowTicks();
  thread_local DayStarts days;
  days.Refresh(static_cast<std::time_t>(FloorDiv(now, kTicksPerSecond)));
  if (days.today != INT64_MIN && tradingDay >= days.today - kLiveTradingDaySpan &&
      tradingDay <= days.today + kLiveTradingDaySpan) {
    // A live tick: the latest calendar day among yesterday, today and
    // tomorrow that does not put its time more than ten minutes after now
    // (a night-session tick after midnight keeps its date, and yesterday's
    // closing snapshot seen the next morning stays yesterday's).
    constexpr std::int64_t kAhead = 10 * 60 * kTicksPerSecond;
    std::int64_t t = 0;
    for (int k = 2; k >= 0; --k) {
      std::int64_t sec;
      if (tod >= 0 && tod < kSecondsPerDay && days.start[k + 1] - days.start[k] == kSecondsPerDay)
        sec = static_cast<std::int64_t>(days.start[k]) + tod;
      else
        sec = static_cast<std::int64_t>(LocalTime(days.today - 1 + k, h, m, s));
      t = sec * kTicksPerSecond + msTicks;
      if (t - now <= kAhead) break;
    }
    return FromTicks(t);
  }

  // A recorded tick: on its trading day.
  thread_local RecordedDay recorded;
  std::int64_t sec;
  if (recorded.Refresh(tradingDay) && tod >= 0 && tod < kSecondsPerDay && recorded.next - recorded.start == kSecondsPerDay)
    sec = static_cast<std::int64_t>(recorded.start) + tod;
  else
    sec = static_cast<std::int64_t>(Zelv::Util::ConvertTime(m_strTradingDay, m_strUpdateTime));
  return FromTicks(sec * kTicksPerSecond + msTicks);
}

// ---- CMarketData ------------------------------------------------------------

CMarketData::CMarketData()
    : m_dBidPrice1(0), m_nBidVolume1(0), m_dAskPrice1(0), m_nAskVolume1(0),
      m_dBidPrice2(0), m_nBidVolume2(0), m_dAskPrice2(0), m_nAskVolume2(0),
      m_dBidPrice3(0), m_nBidVolume3(0), m_dAskPrice3(0), m_nAskVolume3(0),
      m_dBidPrice4(0), m_nBidVolume4(0), m_dAskPrice4(0), m_nAskVolume4(0),
      m_dBidPrice5(0), m_nBidVolume5(0), m_dAskPrice5(0), m_nAskVolume5(0),
      m_dAveragePrice(0) {}

CMarketData::~CMarketData() = default;

// ---- CDepthMarketData -------------------------------------------------------

CDepthMarketData::CDepthMarketData()
    : m_dPreClosePrice(0),
      m_dPreSettlementPrice(0),
      m_dPreOpenInterest(0),
      m_dOpen(0),
      m_dHigh(0),
      m_dLow(0),
      m_dOpenInterest(0),
      m_dUpperLimitPrice(0),
      m_dLowerLimitPrice(0),
      m_dChange(0),
      m_dChangePercent(0),
      m_dAvePrice(0) {}

CDepthMarketData::CDepthMarketData(CInstrument& instrument) : CDepthMarketData() {
  m_nProviderId = instrument.m_nProviderId;
  m_nInstrumentID = instrument.m_nID;
  m_strInstrumentID = instrument.m_strSymbol;
  m_strInstrumentName = instrument.m_strName;
  m_strExchangeID = instrument.m_strExchangeID;
}

CDepthMarketData::~CDepthMarketData() = default;

void CDepthMarketData::FormatData() {
  double* fields[] = {
      &m_dPreClosePrice, &m_dPreSettlementPrice, &m_dPreOpenInterest, &m_dOpen,       &m_dHigh,
      &m_dLow,           &m_dOpenInterest,       &m_dUpperLimitPrice, &m_dLowerLimitPrice, &m_dAvePrice,
      &m_dBidPrice1,     &m_dAskPrice1,          &m_dBidPrice2,       &m_dAskPrice2,  &m_dBidPrice3,
      &m_dAskPrice3,     &m_dBidPrice4,          &m_dAskPrice4,       &m_dBidPrice5,  &m_dAskPrice5,
      &m_dAveragePrice,  &m_dPrice,              &m_dAmount};
  for (double* f : fields) *f = ZeroIfNonValue(*f);
}

void CDepthMarketData::CalcExtData() {
  if (m_dPrice > DBL_MIN && m_dPreSettlementPrice > DBL_MIN) {
    m_dChange = m_dPrice - m_dPreSettlementPrice;
    m_dChangePercent = (m_dPrice - m_dPreSettlementPrice) / m_dPreSettlementPrice * 100;
  }
}

double CDepthMarketData::GetLastPrice() const {
  for (double v : {m_dPrice, m_dPreClosePrice, m_dPreSettlementPrice, m_dOpen})
    if (Present(v)) return v;
  return 0;
}

double CDepthMarketData::GetAskBidPrice(bool bAsk) const {
  double v = bAsk ? m_dAskPrice1 : m_dBidPrice1;
  return Present(v) ? v : 0;
}

bool CDepthMarketData::IsUpperLimit() const {
  return m_dUpperLimitPrice > DBL_MIN && std::fabs(m_dUpperLimitPrice - m_dPrice) < DBL_MIN;
}

bool CDepthMarketData::IsLowerLimit() const {
  return m_dLowerLimitPrice > DBL_MIN && std::fabs(m_dLowerLimitPrice - m_dPrice) < DBL_MIN;
}

bool CDepthMarketData::CheckPrice(double& price) const {
  if (m_dUpperLimitPrice < DBL_MIN || m_dLowerLimitPrice < DBL_MIN) return false;
  if (price > m_dUpperLimitPrice) price = m_dUpperLimitPrice;
  if (price < m_dLowerLimitPrice) price = m_dLowerLimitPrice;
  return true;
}

double CDepthMarketData::GetOrderPrice(bool bBuy, bool bOver, bool bLimit, double dPriceTick, int nTicks) const {
  double price;
  if (!bOver) {
    price = bBuy ? m_dAskPrice1 : m_dBidPrice1;
  } else if (bLimit) {
    price = bBuy ? m_dUpperLimitPrice : m_dLowerLimitPrice;
  } else {
    ZELV_ASSERT(dPriceTick > 0);
    if (bBuy) {
      // Without an ask (a limit-up board: the vendor's missing ask is 0) the
      // ticks would be counted from 0: take the fallback instead.
      if (!Present(m_dAskPrice1)) return GetLastPrice();
      price = m_dAskPrice1 + nTicks * dPriceTick;
      if (price > m_dUpperLimitPrice) price = m_dUpperLimitPrice;
    } else {
      price = m_dBidPrice1 - nTicks * dPriceTick;
      if (price < m_dLowerLimitPrice) price = m_dLowerLimitPrice;
    }
  }
  if (Zelv::Util::Is_nan(price) || std::fabs(price) < DBL_MIN) price = GetLastPrice();
  return price;
}

double CDepthMarketData::GetDataByIndex(int index) const {
  switch (index) {
    case 0:
    case 5: return m_dBidPrice1;
    case 1:
    case 7: return m_dAskPrice1;
    case 4: return m_nBidVolume1;
    case 6:
    case 20: return m_dPrice;
    case 8: return m_nAskVolume1;
    case 11: return m_dPreSettlementPrice;
    case 12: return m_dPreClosePrice;
    case 13: return m_dPreOpenInterest;
    case 14: return m_dOpen;
    case 15: return m_dHigh;
    case 16: return m_dLow;
    case 17: return m_nVolume;
    case 18: return m_dAmount;
    case 19: return m_dOpenInterest;
    case 22: return m_dUpperLimitPrice;
    case 23: return m_dLowerLimitPrice;
    case 28: return m_dBidPrice2;
    case 29: return m_nBidVolume2;
    case 30: return m_dAskPrice2;
    case 31: return m_nAskVolume2;
    case 32: return m_dBidPrice3;
    case 33: return m_nBidVolume3;
    case 34: return m_dAskPrice3;
    case 35: return m_nAskVolume3;
    case 36: return m_dBidPrice4;
    case 37: return m_nBidVolume4;
    case 38: return m_dAskPrice4;
    case 39: return m_nAskVolume4;
    case 40: return m_dBidPrice5;
    case 41: return m_nBidVolume5;
    case 42: return m_dAskPrice5;
    case 43: return m_nAskVolume5;
    case 45: return m_dChange;
    case 46: return m_dChangePercent;
    case 48: return m_dOpenInterest - m_dPreOpenInterest;
    default: return 0;
  }
}

std::string CDepthMarketData::ToSampleString() const {
  return Zelv::Util::StringFormat("合约:%s,时间:%s,最新价:%.2f,成交量:%.d,成交额:%.0f", m_strInstrumentID.c_str(),
                                  GetTimePoint().ToString().c_str(), m_dPrice, m_nVolume, m_dAmount);
}

}  // namespace Zelv::Dealcore

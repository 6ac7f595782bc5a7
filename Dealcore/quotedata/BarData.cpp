#include "Dealcore/quotedata/BarData.h"

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "wincompat/Assert.h"

namespace Zelv::Dealcore {

using Zelv::Util::CTimePoint;

namespace {

// Adds a tick's cumulative day figure to a bar figure. On rising input the
// bar holds the difference from the bar's first tick; when the counter
// restarts (falls below the figure seen last, as at a new trading day) what
// it shows is what traded since the restart, and that is added.
void AddCumulative(double& bar, double begin, double& last, double now) {
  if (now < last)
    bar += now;
  else if (bar == last - begin)
    bar = now - begin;
  else
    bar += now - last;  // later ticks of a bar that saw a restart
  last = now;
}

}  // namespace

CBarData::CBarData()
    : m_nInstrumentID(-1),
      m_dOpenPrice(0),
      m_dHighPrice(0),
      m_dLowPrice(0),
      m_dClosePrice(0),
      m_dInterest(0),
      m_dBarVolume(0),
      m_dBarAmount(0),
      m_dBeginVolume(0),
      m_dBeginAmount(0),
      m_dLastVolume(0),
      m_dLastAmount(0),
      m_nState(0),
      m_nBarType(0),
      m_nBarSize(0),
      m_nTickCount(0) {
  // The three time points are the construction time, one reading.
  m_openTime = m_dataTime;
  m_updateTime = m_dataTime;
}

CBarData::CBarData(int nInstrumentId, int nBarType, int nBarSize) : CBarData() {
  m_nInstrumentID = nInstrumentId;
  m_nBarType = nBarType;
  m_nBarSize = nBarSize;
}

CBarData::CBarData(CBarData* pSource) : CBarData() {
  ZELV_ASSERT(pSource != NULL);
  if (pSource == nullptr) return;
  CTimePoint now = m_dataTime;
  *this = *pSource;
  m_dataTime = now;
}

CBarData::~CBarData() = default;

void CBarData::SetData(CDepthMarketData* pData) {
  ZELV_ASSERT(pData != NULL);
  if (pData == nullptr) return;
  ZELV_ASSERT(m_nInstrumentID == pData->m_nInstrumentID);
  m_dOpenPrice = m_dHighPrice = m_dLowPrice = m_dClosePrice = pData->m_dPrice;
  m_dInterest = pData->m_dOpenInterest;
  m_dBeginVolume = m_dLastVolume = pData->m_nVolume;
  m_dBeginAmount = m_dLastAmount = pData->m_dAmount;
  m_dBarVolume = 0;
  m_dBarAmount = 0;
  m_openTime = GetBarOpenTime(pData);
  m_updateTime = pData->GetTimePoint();
  ++m_nTickCount;
  m_nState = 2;
}

void CBarData::UpdateData(CDepthMarketData* pData) {
  ZELV_ASSERT(pData != NULL);
  if (pData == nullptr) return;
  ZELV_ASSERT(m_nInstrumentID == pData->m_nInstrumentID);
  const double price = pData->m_dPrice;
  if (price > m_dHighPrice) m_dHighPrice = price;
  if (price < m_dLowPrice) m_dLowPrice = price;
  m_dClosePrice = price;
  m_updateTime = pData->GetTimePoint();
  AddCumulative(m_dBarVolume, m_dBeginVolume, m_dLastVolume, pData->m_nVolume);
  AddCumulative(m_dBarAmount, m_dBeginAmount, m_dLastAmount, pData->m_dAmount);
  ++m_nTickCount;
  m_nState = 0;
}

CTimePoint CBarData::GetBarOpenTime(CDepthMarketData* pData) {
  ZELV_ASSERT(pData != NULL);
  if (pData == nullptr) return m_openTime;
  CTimePoint t = pData->GetTimePoint();
  if (m_nBarType != 0 || m_nBarSize <= 0) return t;
  CTimePoint m = CTimePoint::GetTimeBeginDay(t);
  int s = t - m;
  m.AddSecond(s / m_nBarSize * m_nBarSize);
  return m;
}

CTimePoint CBarData::GetBarCloseTime(CDepthMarketData* pData) {
  if (m_nBarType == 0) {
    CTimePoint t = m_openTime;
    t.AddSecond(m_nBarSize);
    return t;
  }
  ZELV_ASSERT(pData != NULL);
  if (pData == nullptr) return m_updateTime;
  return pData->GetTimePoint();
}

double CBarData::Average() const { return (m_dOpenPrice + m_dHighPrice + m_dLowPrice + m_dClosePrice) / 4; }

std::string CBarData::ToString() const {
  // After "持仓量" the open interest at the bar's first tick, after "成交额"
  // the bar's own turnover.
  return Zelv::Util::StringFormat(
      "合约:%d,开盘:%.2f,最高:%.2f,最低:%.2f,收盘:%.2f,开始时间:%s,结束时间:%s,持仓量:%.0f,成交额:%.0f", m_nInstrumentID,
      m_dOpenPrice, m_dHighPrice, m_dLowPrice, m_dClosePrice, m_openTime.ToString().c_str(),
      m_updateTime.ToString().c_str(), m_dInterest, m_dBarAmount);
}

}  // namespace Zelv::Dealcore

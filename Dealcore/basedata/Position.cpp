/*
 * Represents holdings at two levels: CPosition carries the totals for an instrument and direction,
 * CPositionDetail a single lot opened by a trade. Both can be built from a CTrade and derive their
 * direction from its side in the same way, which lets CPosition::Contain decide whether a lot
 * belongs to a position. Dates are kept as text and turned into a time on request.
 */
#include "Dealcore/basedata/Position.h"

#include <sstream>

#include "Dealcore/basedata/Trade.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/DisplayName.h"

namespace Zelv::Dealcore {

namespace {

// Buy gives long, sell short, any other side long.
int DirectionOfSide(int side) { return side == '1' ? posShort : posLong; }

// Local midnight of an eight-digit date; 0 without a date.
std::int32_t MidnightOf(const std::string& date) {
  if (date.empty()) return 0;
  return static_cast<std::int32_t>(Zelv::Util::ConvertTime(date, "00:00:00"));
}

}  // namespace

CPositionBase::CPositionBase() : m_nProviderId(-1), m_nInstrumentId(-1), m_nLongShort(0) {}

CPositionBase::~CPositionBase() = default;

// A net position counts as long too, so code that must tell the two apart has to ask IsNetPosition
// first.
bool CPositionBase::IsLongPosition() const { return m_nLongShort == posLong || m_nLongShort == posNet; }

bool CPositionBase::IsShortPosition() const { return m_nLongShort == posShort; }

bool CPositionBase::IsNetPosition() const { return m_nLongShort == posNet; }

// Only plain long and short have an opposite. A net position gives 0 although IsLongPosition is
// true for it, so callers must handle 0.
int CPositionBase::GetReverseDirection() const {
  if (m_nLongShort == posLong) return posShort;
  if (m_nLongShort == posShort) return posLong;
  return 0;
}

CPosition::CPosition()
    : m_nHedgeFlag(0),
      m_nTodayPosition(0),
      m_nYdPosition(0),
      m_nTotalPosition(0),
      m_nOpenVolume(0),
      m_dOpenAmount(0),
      m_dOpenCost(0),
      m_dPositionCost(0),
      m_dCloseProfit(0),
      m_dCloseAmount(0),
      m_dCloseVolume(0),
      m_dPositionAmount(0),
      m_dPositionProfit(0),
      m_dCommission(0),
      m_dMargin(0),
      m_dPremium(0),
      m_dAvePrice(0),
      m_dLastSettlementPrice(0) {}

// Takes over what identifies the position, not the quantities: a trade of 5 lots with side '1'
// gives a short position whose total is still 0.
CPosition::CPosition(CTrade* pTrade) : CPosition() {
  if (pTrade == nullptr) return;
  m_nProviderId = pTrade->m_nProviderId;
  m_strInstrumentId = pTrade->m_strInstrumentID;
  m_nHedgeFlag = pTrade->m_nHedgeFlag;
  m_nLongShort = DirectionOfSide(pTrade->m_nSide);
}

CPosition::~CPosition() = default;

// Resets the figures but keeps provider, instrument, direction, hedge flag and date, so the
// position can be filled again and still match its lots in Contain. A new figure added to the
// constructor belongs here as well.
void CPosition::InitData() {
  m_nTodayPosition = 0;
  m_nYdPosition = 0;
  m_nTotalPosition = 0;
  m_nOpenVolume = 0;
  m_dOpenAmount = 0;
  m_dOpenCost = 0;
  m_dPositionCost = 0;
  m_dCloseProfit = 0;
  m_dCloseAmount = 0;
  m_dCloseVolume = 0;
  m_dPositionAmount = 0;
  m_dPositionProfit = 0;
  m_dCommission = 0;
  m_dMargin = 0;
  m_dPremium = 0;
  m_dAvePrice = 0;
  m_dLastSettlementPrice = 0;
}

CInstrumentLongCode CPosition::GetLongCode() const { return CInstrumentLongCode(m_strInstrumentId, m_strExchangeId); }

std::int32_t CPosition::GetPositionTime() const { return MidnightOf(m_strPositionDate); }

bool CPosition::Contain(CPositionDetail* pDetail, int flag) const {
  if (pDetail == nullptr) return false;
  // Instruments are compared by their text code, not by the numeric id.
  if (m_nProviderId != pDetail->m_nProviderId || m_strInstrumentId != pDetail->m_strInstrumentId ||
      m_nLongShort != pDetail->m_nLongShort)
    return false;
  // The flag is the character '1', not the number 1: with '1' the hedge flags must agree too, with
  // any other value they are ignored.
  return flag != '1' || m_nHedgeFlag == pDetail->m_nHedgeFlag;
}

std::string CPosition::ToString() const {
  // "持仓:%1%,总量:%2%,今仓:%3%,昨仓:%4%,%5%,%6%,占用保证金:%7%"; doubles as a
  // stream writes them by default.
  std::ostringstream text;
  // By default a stream writes six significant digits, so a profit of 1234567.5 appears as
  // 1.23457e+06. The text suits display, not reading the value back.
  text << "持仓:" << m_strInstrumentId << ",总量:" << m_nTotalPosition << ",今仓:" << m_nTodayPosition
       << ",昨仓:" << m_nYdPosition << ',' << g_PositionDirectionNames.Name(m_nLongShort) << ','
       << m_dPositionProfit << ",占用保证金:" << m_dMargin;
  return text.str();
}

CPositionDetail::CPositionDetail()
    : m_nProviderId(-1),
      m_nInstrumentId(-1),
      m_nLongShort(0),
      m_nHedgeFlag(0),
      m_dOpenPrice(0),
      m_nOpenVolume(0),
      m_dOpenAmount(0),
      m_nCloseVolume(0),
      m_dCloseAmount(0),
      m_dMargin(0),
      m_dPremium(0),
      m_dVolume(0),
      m_dLastSettlementPrice(0),
      m_dCloseProfitByDate(0),
      m_dCloseProfitByTrade(0),
      m_dPositionProfitByDate(0),
      m_dPositionProfitByTrade(0) {}

// Builds the lot from its opening trade. The defaults run first, so the closed volume and the
// profits start at zero.
CPositionDetail::CPositionDetail(CTrade& trade) : CPositionDetail() {
  m_nProviderId = trade.m_nProviderId;
  m_nInstrumentId = trade.m_nInstrumentID;
  m_strInstrumentId = trade.m_strInstrumentID;
  m_nLongShort = DirectionOfSide(trade.m_nSide);
  m_nHedgeFlag = trade.m_nHedgeFlag;
  m_strTradeID = trade.m_strTradeID;
  // A night-session fill carries the next trading day: the lot's dates are
  // the trading day, not the calendar date.
  m_strTransactDate = trade.m_strTradingDay;
  m_strTradingDay = trade.m_strTradingDay;
  m_dVolume = trade.m_nVolume;
  m_dOpenPrice = trade.m_dPrice;
  m_dMargin = trade.m_dMargin;
  m_dPremium = trade.m_dPremium;
}

CPositionDetail::~CPositionDetail() = default;

// The empty checks matter because two empty strings are equal: without them a lot with no date
// would count as today's whenever the trading day is unknown. The comparison is textual, so both
// dates must be written in the same format.
bool CPositionDetail::IsTodayPosition(const std::string& tradingDay) const {
  return !tradingDay.empty() && !m_strTransactDate.empty() && m_strTransactDate == tradingDay;
}

// Lots of the same trading day share one time, so this value cannot order them within the day.
std::int32_t CPositionDetail::GetTime() const { return MidnightOf(m_strTransactDate); }

std::string CPositionDetail::ToString() const {
  std::ostringstream text;
  text << "持仓明细：" << m_strInstrumentId << ",持仓量:" << m_dVolume;
  return text.str();
}

}  // namespace Zelv::Dealcore

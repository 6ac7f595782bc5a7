/*
 * Describes single trades and sums them up. CTradeSeries gathers the trade ids from execution
 * reports, while CTradeStatistics starts from one trade and adds further ones to running totals.
 * Call Contains before Add, because Add does not check that the trade belongs to the group.
 */
#include "Dealcore/basedata/Trade.h"

#include <sstream>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/util/Common.h"

namespace Zelv::Dealcore {

CTrade::CTrade()
    : m_nID(-1),
      m_nProviderId(0),
      m_nInstrumentID(-1),
      m_nOrderId(-1),
      m_nSide(0),
      m_nOpenClose(0),
      m_nHedgeFlag(0),
      m_nVolume(0),
      m_dPrice(0),
      m_dCommission(0),
      m_dMargin(0),
      m_dPremium(0),
      m_nTradeType(0) {}

CTrade::~CTrade() = default;

bool CTrade::IsClose() const { return Zelv::Util::IsClose(m_nOpenClose); }

std::string CTrade::ToString() const {
  // "成交:%1%,报单编号:%2%,价格:%3%,数量:%4%"; the price as a stream writes a
  // double by default.
  std::ostringstream text;
  text << "成交:" << m_strInstrumentID << ",报单编号:" << m_nOrderId << ",价格:" << m_dPrice
       << ",数量:" << m_nVolume;
  return text.str();
}

CTradeSeries::~CTradeSeries() = default;

void CTradeSeries::Add(CExecutionReport& report) {
  // Only reports of a partial or full fill contribute an id; other report types are ignored.
  if (report.m_nType == ertPartTraded || report.m_nType == ertAllTraded) m_lstTradeId.push_back(report.m_nTradeId);
}

CTradeStatistics::CTradeStatistics(CTrade* pTrade) {
  if (pTrade == nullptr) return;
  m_nProviderId = pTrade->m_nProviderId;
  m_nInstrumentId = pTrade->m_nInstrumentID;
  m_strInstrumentId = pTrade->m_strInstrumentID;
  m_nSide = pTrade->m_nSide;
  m_nOpenClose = pTrade->m_nOpenClose;
  m_nHedgeFlag = pTrade->m_nHedgeFlag;
  // Plain volume times price, with no contract factor, so that dividing by the volume gives a
  // price again.
  m_dAmount = pTrade->m_nVolume * pTrade->m_dPrice;
  m_nCount = 1;
  m_nVolume = pTrade->m_nVolume;
  m_dAvgPrice = pTrade->m_dPrice;
  m_dCommission = pTrade->m_dCommission;
}

CTradeStatistics::~CTradeStatistics() = default;

void CTradeStatistics::Add(CTrade* pTrade) {
  if (pTrade == nullptr) return;
  m_dAmount += pTrade->m_nVolume * pTrade->m_dPrice;
  m_nCount += 1;
  m_dCommission += pTrade->m_dCommission;
  m_nVolume += pTrade->m_nVolume;
  // The average is weighted by volume: 2 at 100 and then 3 at 110 give 530 / 5 = 106. With a total
  // volume of 0 the former average stays and no division takes place.
  if (m_nVolume > 0) m_dAvgPrice = m_dAmount / m_nVolume;
}

// The hedge flag is stored but not compared, so trades that differ only in it fall into the same
// group.
bool CTradeStatistics::Contains(CTrade* pTrade) const {
  return pTrade != nullptr && m_nProviderId == pTrade->m_nProviderId && m_nInstrumentId == pTrade->m_nInstrumentID &&
         m_nSide == pTrade->m_nSide && m_nOpenClose == pTrade->m_nOpenClose;
}

}  // namespace Zelv::Dealcore

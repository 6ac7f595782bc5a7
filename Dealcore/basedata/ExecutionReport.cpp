/*
 * Carries an order, and for reports also a trade, as messages that hold their own copies. SetOrder
 * stores the whole order and repeats its main fields in the message, so later changes to the
 * caller's order do not show until it is called again. CExecutionReport adds filled and remaining
 * quantities and owns an optional CTrade, which its copies clone. The report type, not the order
 * status, decides what the Is... queries answer.
 */
#include "Dealcore/basedata/ExecutionReport.h"

#include <memory>
#include <utility>

#include "Dealcore/basedata/Trade.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/DisplayName.h"
#include "wincompat/Assert.h"

namespace Zelv::Dealcore {

CExcutionMessage::CExcutionMessage(int nType)
    : m_nProviderId(-1),
      m_nType(nType),
      m_nOrderId(0),
      m_nInstrumentId(0),
      m_nOpenClose(0),
      m_nSide(0),
      m_nHedgeFlag(0),
      m_nStatus(0),
      m_nPortfolioId(-1),
      m_dPrice(0),
      m_dQty(0),
      m_nLastStatus(-1),
      m_nTimeInForce(0) {}

CExcutionMessage::~CExcutionMessage() = default;

// The flat fields and m_order must agree, so a field added to both classes needs its line here.
// m_nType and m_nLastStatus are not touched.
void CExcutionMessage::SetOrder(COrder& order) {
  m_order = order;
  m_nOrderId = order.m_nID;
  m_nProviderId = order.m_nProviderId;
  m_nInstrumentId = order.m_InstrumentId;
  m_nOpenClose = order.m_nOpenClose;
  m_nSide = order.m_nSide;
  m_nHedgeFlag = order.m_nHedgeFlag;
  m_nStatus = order.m_nStatus;
  m_dPrice = order.m_dPrice;
  m_dQty = static_cast<double>(order.m_nQty);
  m_nTimeInForce = order.m_nTimeInForce;
  m_nPortfolioId = order.m_nPortfolioId;
  m_strDirection = order.m_strDirection;
}

COrder* CExcutionMessage::GetOrder() {
  ZELV_ASSERT(false);
  return &m_order;
}

CExecutionCommond::CExecutionCommond(int nType, int nCommondType)
    : CExcutionMessage(nType), m_bReplaceExisting(false), m_nCommondType(nCommondType) {}

CExecutionCommond::~CExecutionCommond() = default;

std::string CExecutionCommond::ToString() const { return std::string(); }

CExecutionReport::CExecutionReport(int nType)
    : CExcutionMessage(nType),
      m_nTradeId(0),
      m_dCommission(0),
      m_dTradePrice(0),
      m_dTradeVolume(0),
      m_dLeavesQty(0),
      m_dCumQty(0),
      m_pTrade(nullptr) {}

// The trade is cloned because each report deletes its own; sharing the pointer would free it
// twice.
CExecutionReport::CExecutionReport(const CExecutionReport& other)
    : CExcutionMessage(other),
      m_nTradeId(other.m_nTradeId),
      m_dCommission(other.m_dCommission),
      m_dTradePrice(other.m_dTradePrice),
      m_dTradeVolume(other.m_dTradeVolume),
      m_dLeavesQty(other.m_dLeavesQty),
      m_dCumQty(other.m_dCumQty),
      m_pTrade(other.m_pTrade != nullptr ? new CTrade(*other.m_pTrade) : nullptr) {}

CExecutionReport& CExecutionReport::operator=(const CExecutionReport& other) {
  if (this == &other) return *this;
  // Clone first: should the copy fail, this report is left as it was.
  std::unique_ptr<CTrade> trade(other.m_pTrade != nullptr ? new CTrade(*other.m_pTrade) : nullptr);
  CExcutionMessage::operator=(other);
  m_nTradeId = other.m_nTradeId;
  m_dCommission = other.m_dCommission;
  m_dTradePrice = other.m_dTradePrice;
  m_dTradeVolume = other.m_dTradeVolume;
  m_dLeavesQty = other.m_dLeavesQty;
  m_dCumQty = other.m_dCumQty;
  // The old trade is deleted only after the clone exists, and the pointer is replaced straight
  // away, so it never stays dangling.
  delete m_pTrade;
  m_pTrade = trade.release();
  return *this;
}

CExecutionReport::~CExecutionReport() { delete m_pTrade; }

// The base version fills the shared fields; the filled and remaining quantities exist only in
// reports and are added here.
void CExecutionReport::SetOrder(COrder& order) {
  CExcutionMessage::SetOrder(order);
  m_dCumQty = static_cast<double>(order.m_CumQty);
  m_dLeavesQty = static_cast<double>(order.m_LeavesQty);
}

void CExecutionReport::SetTrade(CTrade& trade) {
  // The first call allocates the copy and later calls reuse it. A caller may pass the report's own
  // trade, in which case the assignment is skipped.
  if (m_pTrade == nullptr) {
    m_pTrade = new CTrade(trade);
  } else if (m_pTrade != &trade) {
    *m_pTrade = trade;
  }
  // These are refreshed in each case, so a change made directly to the owned trade is taken over
  // as well. m_nTradeId is not set here.
  m_dCommission = trade.m_dCommission;
  m_dTradePrice = trade.m_dPrice;
  m_dTradeVolume = static_cast<double>(trade.m_nVolume);
}

bool CExecutionReport::IsCanceled() const { return m_nType == ertCanceled; }

bool CExecutionReport::IsTraded() const { return m_nType == ertPartTraded || m_nType == ertAllTraded; }

// Covers the ends without a full fill; a completely filled order is answered by IsTradeComplete
// instead.
bool CExecutionReport::IsOrderComplete() const {
  return m_nType == ertRejected || m_nType == ertExpired || m_nType == ertCanceled;
}

bool CExecutionReport::IsTradeComplete() const { return m_nType == ertAllTraded; }

std::string CExecutionReport::ToString() const {
  std::string type = g_ExecutionReportTypeNames.Name(m_nType);
  // A type without a display name is shown as its number.
  if (type.empty()) type = std::to_string(m_nType);
  std::string trade = m_pTrade != nullptr ? m_pTrade->ToString() : std::string("无");
  // The strings behind the inline c_str() calls are temporaries that live until the whole return
  // expression is evaluated, so the pointers stay valid during formatting.
  return Zelv::Util::StringFormat("回报:类型:%s,时间:%s,OrderId:%d,报单:%s\r\n成交:%s", type.c_str(),
                                  m_time.ToString().c_str(), m_nOrderId, m_order.ToString().c_str(), trade.c_str());
}

}  // namespace Zelv::Dealcore

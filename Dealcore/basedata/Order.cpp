/*
 * Gives orders their starting values, answers questions about their state and renders them as
 * text. The state lies in two fields: m_nStatus follows the order itself and m_nSubmitStatus the
 * outcome of a request, and several queries combine both. An order begins as osNew with ossNone;
 * SetOrderRejected works from osNew only, and Reset leads back there.
 */
#include "Dealcore/basedata/Order.h"

#include <sstream>

#include "Dealcore/util/Common.h"
#include "Dealcore/util/DisplayName.h"
#include "wincompat/Assert.h"

namespace Zelv::Dealcore {

CInputOrder::CInputOrder()
    : m_nID(-1),
      m_nEntrustID(-1),
      m_nStrategyID(-1),
      m_nProviderId(-1),
      m_nPortfolioId(-1),
      m_InstrumentId(-1),
      m_nSpecialKey(-1),
      m_nOrderPriceType(0),
      m_nQty(0),
      m_nStatus(osNew),
      m_nOpenClose(0),
      m_nSide(0),
      m_nHedgeFlag(0),
      m_nVolumeCondition(vcAny),
      m_nSessionId(-1),
      m_nFrontId(-1),
      m_nSubmitStatus(ossNone),
      m_nTimeInForce(tcGFD),
      m_nActionType(0),
      m_nErrorId(0),
      m_dPrice(0) {}

CInputOrder::~CInputOrder() = default;

// The parts are joined without a separator: session 12, front 3 and original ID "77" give "12377".
std::string CInputOrder::GetKey() const {
  std::string key = std::to_string(m_nSessionId);
  key += std::to_string(m_nFrontId);
  key += m_strOrigOrdId;
  return key;
}

COrder::COrder()
    : m_dAvgPrice(0),
      m_dFrozenMargin(0),
      m_dFroZenCommision(0),
      m_dFrozenPremium(0),
      m_dStopPx(0),
      m_CumQty(0),
      m_LeavesQty(0) {}

COrder::COrder(int providerId, int strategyId, std::string instrumentId, std::string exchangeId, int portfolioId,
               int side, int openClose, int hedgeFlag, double price, int qty, int orderPriceType, std::string text,
               double stopPrice, double /*unused*/)
    : COrder() {
  m_nProviderId = providerId;
  m_nStrategyID = strategyId;
  m_strInstrumentID = std::move(instrumentId);
  m_strExchangeID = std::move(exchangeId);
  m_nPortfolioId = portfolioId;
  m_nSide = side;
  m_nOpenClose = openClose;
  m_nHedgeFlag = hedgeFlag;
  m_dPrice = price;
  m_nQty = qty;
  m_nOrderPriceType = orderPriceType;
  m_strDirection = std::move(text);
  // The filled and remaining quantities both stay 0; the order quantity goes into m_nQty alone.
  m_dStopPx = stopPrice;
}

COrder::COrder(CExcutionMessage* /*pMessage*/) : COrder() { ZELV_ASSERT(false); }

COrder::~COrder() = default;

bool COrder::IsBuy() const { return m_nSide == sideBuy; }

bool COrder::IsPending() const { return m_nStatus == osPendingNew || m_nStatus == osPendingCancel; }

bool COrder::IsTraded() const { return m_nStatus == osAllTraded || m_nStatus == osTouched; }

bool COrder::IsNoTrade() const {
  switch (m_nStatus) {
    case osPendingNew:
    case osPartTradedQueueing:
    case osPartTradedNotQueueing:
    case osNoTradeQueueing:
    case osNoTradeNotQueueing:
    case osUnknown:
    case osNotTouched:
      return true;
    default:
      return false;
  }
}

bool COrder::IsClose() const { return Zelv::Util::IsClose(m_nOpenClose); }

bool COrder::IsFinal() const {
  switch (m_nStatus) {
    case osAllTraded:
    case osPartTradedNotQueueing:
    case osNoTradeNotQueueing:
    case osCanceled:
    case osTouched:
      return true;
    default:
      break;
  }
  // A status that is not final by itself can still be ended by a rejected request, so the submit
  // status is looked at second.
  return m_nSubmitStatus == ossInsertRejected || m_nSubmitStatus == ossCancelRejected ||
         m_nSubmitStatus == ossModifyRejected;
}

// Looks at the submit status alone. ossRefused is the value SetOrderRejected sets; the other three
// name the rejected request.
bool COrder::IsRejected() const {
  return m_nSubmitStatus == ossRefused || m_nSubmitStatus == ossInsertRejected ||
         m_nSubmitStatus == ossCancelRejected || m_nSubmitStatus == ossModifyRejected;
}

// A rejected cancel request overrides the canceled status.
bool COrder::IsCanceled() const { return m_nStatus == osCanceled && m_nSubmitStatus != ossCancelRejected; }

// Clears the progress only; IDs, price and quantities stay, including the filled and remaining
// ones.
void COrder::Reset() {
  m_nStatus = osNew;
  m_nSubmitStatus = ossNone;
  m_nActionType = 0;
}

// Takes over the internal IDs but not the provider, session, front or original order ID, so
// GetKey() still gives this order's own key.
void COrder::CopyIDFrom(const COrder& other) {
  m_nID = other.m_nID;
  m_InstrumentId = other.m_InstrumentId;
  m_nEntrustID = other.m_nEntrustID;
  m_nStrategyID = other.m_nStrategyID;
  m_nPortfolioId = other.m_nPortfolioId;
}

// Only an order still at osNew may be refused; in any other state nothing is changed and the
// assertion fires.
void COrder::SetOrderRejected() {
  if (m_nStatus == osNew) {
    m_nSubmitStatus = ossRefused;
    return;
  }
  ZELV_ASSERT(false);
}

// Compares what the order does, not which order it is: ID, price, quantity and exchange are
// ignored. An order without an instrument ID equals nothing, not even itself.
bool COrder::Equals(COrder* pOther) const {
  if (pOther == nullptr || m_strInstrumentID.empty()) return false;
  return m_strInstrumentID == pOther->m_strInstrumentID && m_nOpenClose == pOther->m_nOpenClose &&
         m_nSide == pOther->m_nSide && m_nHedgeFlag == pOther->m_nHedgeFlag && m_nStatus == pOther->m_nStatus;
}

CInstrumentLongCode COrder::GetLongCode() const { return CInstrumentLongCode(m_strInstrumentID, m_strExchangeID); }

std::string COrder::ToString() const {
  // "合约:%1%,编号:%2%,价格:%3%,数量:%4%,开平:%5%,买卖:%6%"; the price as a
  // stream writes a double by default.
  std::ostringstream price;
  // Default stream output keeps six significant digits: 3500.5 stays "3500.5", while 123456.78
  // becomes "123457".
  price << m_dPrice;
  std::string text = "合约:";
  text += m_strInstrumentID;
  text += ",编号:";
  text += std::to_string(m_nID);
  text += ",价格:";
  text += price.str();
  text += ",数量:";
  text += std::to_string(m_nQty);
  text += ",开平:";
  text += g_OpenCloseNames.Name(m_nOpenClose);
  text += ",买卖:";
  text += g_SideNames.Name(m_nSide);
  return text;
}

void COrder::ProcessExecutionReport(CExecutionReport* pReport) { ZELV_ASSERT(pReport != NULL); }

void COrder::ProcessExecutionCommond(Zelv::Util::CMsg* /*pMsg*/) {}

CReplaceOrder::~CReplaceOrder() = default;

CAutoOpenClose::~CAutoOpenClose() = default;

}  // namespace Zelv::Dealcore

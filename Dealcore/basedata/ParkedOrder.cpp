/*
 * Holds an order back until it is sent and decides whether a market quote meets its price
 * condition. A CParkedOrder takes its data from a COrder and its condition from SetCondition;
 * COrderCondition::Match then tests it against a quote, and GetOrder builds a fresh COrder once
 * Check passes. One field, m_dPrice, is both the trigger that Match compares with and the price of
 * the order that GetOrder creates. The quote pointer m_pMarketData belongs to one object and is
 * not carried over by copying.
 */
#include "Dealcore/basedata/ParkedOrder.h"

#include <cfloat>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/DisplayName.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Dealcore {

// ---- COrderCondition --------------------------------------------------------

COrderCondition::~COrderCondition() = default;

// Picks one price of the quote by m_nPriceField, then compares it with the order's m_dPrice. An
// unknown field or comparison, such as the -1 both start with, gives false, so an order whose
// condition was not filled in does not trigger.
bool COrderCondition::Match(CDepthMarketData* pData, CParkedOrder* pOrder) {
  if (pOrder == nullptr || !pOrder->m_bCondition || pData == nullptr) return false;
  double v;
  switch (pOrder->m_nPriceField) {
    case cpfLastPrice: v = pData->m_dPrice; break;
    case cpfBidPrice1: v = pData->m_dBidPrice1; break;
    case cpfAskPrice1: v = pData->m_dAskPrice1; break;
    default: return false;
  }
  if (v < DBL_MIN) return false;  // a quote without that price never triggers
  const double t = pOrder->m_dPrice;
  switch (pOrder->m_nCompare) {
    case ccGreater: return v > t;
    // DBL_MIN is the smallest normal double, so this is in effect v >= t and absorbs no rounding
    // error: with a trigger of 3500, a price of 3500 gives 0 and matches, while 3499.8 gives -0.2
    // and does not.
    case ccGreaterEqual: return v - t > -DBL_MIN;
    case ccLess: return v < t;
    case ccLessEqual: return t - v > -DBL_MIN;
    default: return false;
  }
}

// Wraps the condition's own fields in a temporary parked order, so both overloads share one set of
// comparison rules.
bool COrderCondition::Match(CDepthMarketData* pData) {
  CParkedOrder order;
  order.m_nPriceField = m_nPriceField;
  order.m_nCompare = m_nCompare;
  order.m_dPrice = m_dTriggerPrice;
  // Without this flag the other overload would return false before looking at the quote.
  order.m_bCondition = true;
  return Match(pData, &order);
}

std::string COrderCondition::ToString(CInstrument* pInstrument, CParkedOrder* pOrder) {
  if (pInstrument == nullptr || pOrder == nullptr) return std::string();
  std::string text = g_ConditionPriceFieldNames.Name(pOrder->m_nPriceField);
  text += g_ConditionCompareNames.Name(pOrder->m_nCompare);
  // The instrument sets the number of decimals: with a decimal length of 2, a price of 3500.5 is
  // shown as 3500.50.
  text += Zelv::Util::StringFormat("%.*f", pInstrument->GetDecimalLen(), pOrder->m_dPrice);
  return Zelv::Util::StringFormat("当%s时发出", text.c_str());
}

// ---- CParkedOrder -----------------------------------------------------------

CParkedOrder::CParkedOrder()
    : m_nID(-1),
      m_nEntrustID(-1),
      m_nStrategyID(-1),
      m_nProviderId(-1),
      m_nPortfolioId(-1),
      m_InstrumentId(-1),
      m_nOrderPriceType(0),
      m_nQty(0),
      m_nStatus(posNotSent),
      m_nOpenClose(0),
      m_nSide(0),
      m_nHedgeFlag(0),
      m_nVolumeCondition(0),
      m_dPrice(0),
      m_dStopPx(0),
      m_nCreateTime(static_cast<std::int32_t>(wincompat::NowSeconds())),
      m_nCompare(-1),
      m_nPriceField(-1),
      m_nParkedOrderType(-1),
      m_bCondition(false),
      m_pMarketData(nullptr) {}

// The delegated constructor sets the defaults first, so a null order still leaves a defined
// object. The id stays -1 and the status posNotSent whatever the source order holds; a caller must
// assign m_nID before Check can pass.
CParkedOrder::CParkedOrder(COrder* pOrder) : CParkedOrder() {
  ZELV_ASSERT(pOrder != NULL);
  if (pOrder == nullptr) return;
  m_nEntrustID = pOrder->m_nEntrustID;
  m_nStrategyID = pOrder->m_nStrategyID;
  m_nProviderId = pOrder->m_nProviderId;
  m_nPortfolioId = pOrder->m_nPortfolioId;
  m_InstrumentId = pOrder->m_InstrumentId;
  m_nOrderPriceType = pOrder->m_nOrderPriceType;
  m_nQty = pOrder->m_nQty;
  m_nOpenClose = pOrder->m_nOpenClose;
  m_nSide = pOrder->m_nSide;
  m_nHedgeFlag = pOrder->m_nHedgeFlag;
  m_nVolumeCondition = pOrder->m_nVolumeCondition;
  m_dPrice = pOrder->m_dPrice;
  m_dStopPx = pOrder->m_dStopPx;
  m_strInstrumentID = pOrder->m_strInstrumentID;
  m_strExchangeID = pOrder->m_strExchangeID;
}

// Copies the whole state except m_pMarketData, which starts null. A new field has to be added both
// here and in operator=, or copies lose it.
CParkedOrder::CParkedOrder(const CParkedOrder& o)
    : m_nID(o.m_nID),
      m_nEntrustID(o.m_nEntrustID),
      m_nStrategyID(o.m_nStrategyID),
      m_nProviderId(o.m_nProviderId),
      m_nPortfolioId(o.m_nPortfolioId),
      m_InstrumentId(o.m_InstrumentId),
      m_nOrderPriceType(o.m_nOrderPriceType),
      m_nQty(o.m_nQty),
      m_nStatus(o.m_nStatus),
      m_nOpenClose(o.m_nOpenClose),
      m_nSide(o.m_nSide),
      m_nHedgeFlag(o.m_nHedgeFlag),
      m_nVolumeCondition(o.m_nVolumeCondition),
      m_dPrice(o.m_dPrice),
      m_dStopPx(o.m_dStopPx),
      m_strInstrumentID(o.m_strInstrumentID),
      m_strExchangeID(o.m_strExchangeID),
      m_nCreateTime(o.m_nCreateTime),
      m_nCompare(o.m_nCompare),
      m_nPriceField(o.m_nPriceField),
      m_nParkedOrderType(o.m_nParkedOrderType),
      m_bCondition(o.m_bCondition),
      m_pMarketData(nullptr) {}

CParkedOrder& CParkedOrder::operator=(const CParkedOrder& o) {
  // Self-assignment also drops the quote pointer, so m_pMarketData is null after an assignment on
  // either path.
  if (this == &o) {
    m_pMarketData = nullptr;
    return *this;
  }
  m_nID = o.m_nID;
  m_nEntrustID = o.m_nEntrustID;
  m_nStrategyID = o.m_nStrategyID;
  m_nProviderId = o.m_nProviderId;
  m_nPortfolioId = o.m_nPortfolioId;
  m_InstrumentId = o.m_InstrumentId;
  m_nOrderPriceType = o.m_nOrderPriceType;
  m_nQty = o.m_nQty;
  m_nStatus = o.m_nStatus;
  m_nOpenClose = o.m_nOpenClose;
  m_nSide = o.m_nSide;
  m_nHedgeFlag = o.m_nHedgeFlag;
  m_nVolumeCondition = o.m_nVolumeCondition;
  m_dPrice = o.m_dPrice;
  m_dStopPx = o.m_dStopPx;
  m_strInstrumentID = o.m_strInstrumentID;
  m_strExchangeID = o.m_strExchangeID;
  m_nCreateTime = o.m_nCreateTime;
  m_nCompare = o.m_nCompare;
  m_nPriceField = o.m_nPriceField;
  m_nParkedOrderType = o.m_nParkedOrderType;
  m_bCondition = o.m_bCondition;
  m_pMarketData = nullptr;
  return *this;
}

CParkedOrder::~CParkedOrder() = default;

// Identity is id plus instrument; price, quantity and status do not count. Two orders for one
// instrument that both still have the id -1 compare equal.
bool CParkedOrder::operator==(const CParkedOrder& other) const {
  return m_nID == other.m_nID && m_InstrumentId == other.m_InstrumentId;
}

void CParkedOrder::SetParkedOrderType(int nType) {
  m_nParkedOrderType = nType;
  // Types 3 and 4 are the conditional ones. Any other type switches the flag off, even after
  // SetCondition, so set the type first and the condition second.
  m_bCondition = nType == 3 || nType == 4;
}

void CParkedOrder::SetCondition(COrderCondition* pCondition) {
  ZELV_ASSERT(pCondition != NULL);
  if (pCondition == nullptr) return;
  m_nCompare = pCondition->m_nCompare;
  m_nPriceField = pCondition->m_nPriceField;
  // Overwrites the price taken from the source order, because Match reads its trigger from
  // m_dPrice.
  m_dPrice = pCondition->m_dTriggerPrice;
  m_bCondition = true;
}

// An order can be sent when its id, provider and instrument are assigned (0 is a valid value, -1
// is not), it has not been sent, and quantity and price are above zero. A price of 0 is therefore
// refused.
bool CParkedOrder::Check() const {
  return m_nID >= 0 && m_nProviderId >= 0 && m_InstrumentId >= 0 && m_nStatus == posNotSent && m_nQty > 0 &&
         m_dPrice > 0;
}

// Returns a new COrder that the caller owns, or null when Check fails. The parked order is left
// unchanged, its status included, so a second call yields a second order unless the caller updates
// m_nStatus in between.
COrder* CParkedOrder::GetOrder() const {
  if (!Check()) return nullptr;
  COrder* order = new COrder();
  order->m_nEntrustID = m_nEntrustID;
  order->m_nStrategyID = m_nStrategyID;
  order->m_nProviderId = m_nProviderId;
  order->m_nPortfolioId = m_nPortfolioId;
  order->m_InstrumentId = m_InstrumentId;
  order->m_nOrderPriceType = m_nOrderPriceType;
  order->m_nQty = m_nQty;
  order->m_nOpenClose = m_nOpenClose;
  order->m_nSide = m_nSide;
  order->m_nHedgeFlag = m_nHedgeFlag;
  order->m_nVolumeCondition = m_nVolumeCondition;
  order->m_dPrice = m_dPrice;
  order->m_strInstrumentID = m_strInstrumentID;
  order->m_strExchangeID = m_strExchangeID;
  return order;
}

}  // namespace Zelv::Dealcore

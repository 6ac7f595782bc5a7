// The order functions of the strategy base and the position and order
// queries strategies decide with.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/Strategy/StrategyBase.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork {

using Dealcore::CInstrument;
using Dealcore::COrder;

namespace {

// Price type of the stop forms, which pass 0 as the limit price and put their level in stopPrice.
constexpr int kStopPriceType = 301;
// Price type of the stop-limit forms, the only ones here that fill both prices.
constexpr int kStopLimitPriceType = 302;

// Truncation toward zero that stays defined for any double: NaN is 0, values
// beyond the int range stop at its ends.
int TruncToInt(double value) {
  // NaN has to be caught first: it compares false against both bounds below and would reach the
  // cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // Both bounds are exact as doubles, so what passes them fits an int: 2.9 gives 2, -2.9 gives -2,
  // and 3e9 stops at 2147483647.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// What one sending call on this thread learns from the send road: the
// orders that reached pending-new (54) and did not fail (62) afterwards, in
// order. Only an automatic open/close call records; every call opens a frame
// so that orders sent from callbacks inside the road land in their own call.
struct SendFrame {
  // Orders carrying another strategy's id are not recorded in this frame.
  int m_nStrategyId;
  // A frame with false here still hides the one below it, so events raised meanwhile are dropped
  // instead of being credited to the outer call.
  bool m_bRecord;
  // Borrowed pointers: the frame never deletes them, and a failed order is taken out before its
  // memory goes.
  std::vector<COrder*> m_vecSent;
  // The frame that was current when this one opened, or null for the outermost. The frames form a
  // stack through this link.
  SendFrame* m_pPrev;
};

// Innermost open frame of this thread, null when no sending call is running. Being per thread, it
// needs no lock, but an event raised on another thread does not reach it.
thread_local SendFrame* t_pSendFrame = nullptr;

// Opens a frame for the length of a scope. Instances have to end in reverse order of creation,
// which local variables guarantee. Copying is deleted because t_pSendFrame holds the address of
// the frame inside this very object.
class ScopedSendFrame {
 public:
  // The initializer saves the old t_pSendFrame before the body overwrites it.
  ScopedSendFrame(int strategyId, bool record) : m_frame{strategyId, record, {}, t_pSendFrame} {
    t_pSendFrame = &m_frame;
  }
  // Runs on every way out of the sending call, early returns and exceptions included, so the
  // pointer does not outlive the frame.
  ~ScopedSendFrame() { t_pSendFrame = m_frame.m_pPrev; }
  ScopedSendFrame(const ScopedSendFrame&) = delete;
  ScopedSendFrame& operator=(const ScopedSendFrame&) = delete;
  // The earliest recorded order that has not failed since, or null when there is none.
  COrder* FirstSent() const { return m_frame.m_vecSent.empty() ? nullptr : m_frame.m_vecSent.front(); }

 private:
  SendFrame m_frame;
};

}  // namespace

// Feeds the innermost frame of the calling thread. Only pending-new and failed events matter to
// it; other types, and events arriving while no recording frame is open, fall through without
// effect.
void CStrategyBase::NoteSendEvent(int nType, COrder* pOrder) {
  SendFrame* frame = t_pSendFrame;
  if (frame == nullptr || !frame->m_bRecord || pOrder == nullptr || pOrder->m_nStrategyID != frame->m_nStrategyId)
    return;
  // For a split into parts A, B and C that all reach pending-new, after which A fails, the list
  // goes from A, B, C to B, C, and FirstSent then answers B.
  if (nType == mtPendingNewOrder) {
    frame->m_vecSent.push_back(pOrder);
  } else if (nType == mtOrderFailed) {
    // The failed part is freed by the order manager after this event: it is
    // forgotten (the pointer is compared, never read again).
    auto it = std::find(frame->m_vecSent.rbegin(), frame->m_vecSent.rend(), pOrder);
    // A reverse iterator's base lies one element further on, so stepping once before taking the
    // base gives the forward iterator to the same element. With A, B, C and a match at B, base()
    // would point to C, while next(it).base() points to B. Searching from the back removes the
    // latest entry should a pointer occur twice.
    if (it != frame->m_vecSent.rend()) frame->m_vecSent.erase(std::next(it).base());
  }
}

// --- building and sending -------------------------------------------------------------

COrder* CStrategyBase::BuildOrder(int providerId, const std::string& exchangeId, const std::string& instrumentId,
                                  int side, double qty, int openClose, int priceType, double price, double stopPrice,
                                  const std::string& text) {
  // The new order belongs to the caller until a manager takes it. A negative openClose selects
  // automatic open/close, and the quantity loses its fraction: 3.7 becomes 3, and 0.5 becomes 0.
  // The portfolio id is -1 when the strategy has no portfolio.
  return new COrder(providerId, m_nStrategyId, instrumentId, exchangeId, GetPortfolioId(), side,
                    openClose < 0 ? Dealcore::ocAutoOpenClose : openClose, Dealcore::hfSpeculation, price,
                    TruncToInt(qty), priceType, text, stopPrice, 0);
}

// Common path of the Buy and Sell families: build, open a frame, send, then choose the pointer to
// answer. A non-automatic order answers itself or null. An automatic one answers the first
// surviving part from the frame, so null is possible there even after the manager accepted the
// order.
COrder* CStrategyBase::SendNew(const std::string& exchangeId, const std::string& instrumentId, int side, double qty,
                               int openClose, int priceType, double price, double stopPrice, const std::string& text,
                               int providerId) {
  // The requested provider id goes through GetTradeProviderId first, so the order carries the
  // resolved id.
  COrder* order = BuildOrder(GetTradeProviderId(providerId), exchangeId, instrumentId, side, qty, openClose,
                             priceType, price, stopPrice, text);
  COrderManager* manager = m_pFramework != nullptr ? m_pFramework->m_pOrderManager : nullptr;
  // Without a manager nobody would take the order over, so it is deleted here.
  if (manager == nullptr) {
    delete order;
    return nullptr;
  }
  // Has to be read before Send: a split order is freed by the manager, after which the original
  // can no longer be looked at.
  const bool automatic = order->m_nOpenClose == Dealcore::ocAutoOpenClose;
  // Opened before Send, since the events it collects are raised while Send runs, and kept open
  // until FirstSent has been read in the return statement.
  ScopedSendFrame frame(m_nStrategyId, automatic);
  // A false answer leaves the original order with this method, which deletes it; after a true
  // answer it must not be deleted here.
  if (!manager->Send(order, m_bReplaceExisting, true)) {
    delete order;
    // A split of which only some parts went out answers the first of them.
    return automatic ? frame.FirstSent() : nullptr;
  }
  // A split order was freed by the manager: its first part that reached the
  // trade provider stands for it (kept by the manager).
  return automatic ? frame.FirstSent() : order;
}

// Common path of the families ending in Order: the order is built and registered but not sent. The
// caller receives it, sets a provider id and passes it to Send.
COrder* CStrategyBase::BuildNew(const std::string& exchangeId, const std::string& instrumentId, int side, double qty,
                                int openClose, int priceType, double price, double stopPrice,
                                const std::string& text) {
  // Provider -1 marks the order as not yet assigned; Send refuses it until the id is 0 or higher.
  COrder* order = BuildOrder(-1, exchangeId, instrumentId, side, qty, openClose, priceType, price, stopPrice, text);
  // Registration is skipped without a manager, yet the order is still returned.
  if (m_pFramework != nullptr && m_pFramework->m_pOrderManager != nullptr)
    m_pFramework->m_pOrderManager->RegisterOrder(order);
  return order;
}

// Body of the overloads taking a numeric id. It relies on a parameter named instrumentId, declares
// the local instrument that the Call argument refers to, and returns from the enclosing function.
// An unknown id answers null before anything is built. Call is expanded after the null test, so it
// may read the instrument's exchange and symbol.
#define ZELV_BY_ID(Call)                                   \
  CInstrument* instrument = InstrumentById(instrumentId);  \
  if (instrument == nullptr) return nullptr;               \
  return Call;

// Buy / Sell (market).
COrder* CStrategyBase::Buy(const std::string& exchangeId, const std::string& instrumentId, double qty, int openClose,
                           const std::string& text, int providerId) {
  // A market order carries no price, so limit and stop are both 0.
  return SendNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, Dealcore::optAnyPrice, 0, 0, text,
                 providerId);
}
COrder* CStrategyBase::Sell(const std::string& exchangeId, const std::string& instrumentId, double qty, int openClose,
                            const std::string& text, int providerId) {
  return SendNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, Dealcore::optAnyPrice, 0, 0, text,
                 providerId);
}
COrder* CStrategyBase::BuyLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                double limitPrice, int openClose, const std::string& text, int providerId) {
  // The limit price fills the price slot; the stop slot stays 0.
  return SendNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, Dealcore::optLimitPrice, limitPrice, 0,
                 text, providerId);
}
COrder* CStrategyBase::SellLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                 double limitPrice, int openClose, const std::string& text, int providerId) {
  return SendNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, Dealcore::optLimitPrice, limitPrice,
                 0, text, providerId);
}
COrder* CStrategyBase::BuyStop(const std::string& exchangeId, const std::string& instrumentId, double qty,
                               double stopPrice, int openClose, const std::string& text, int providerId) {
  // A stop order leaves the limit slot 0 and passes its level last, the reverse of BuyLimit.
  // Swapping the two would compile without complaint, as both are doubles.
  return SendNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, kStopPriceType, 0, stopPrice, text,
                 providerId);
}
COrder* CStrategyBase::SellStop(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                double stopPrice, int openClose, const std::string& text, int providerId) {
  return SendNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, kStopPriceType, 0, stopPrice, text,
                 providerId);
}
// The public order is stop first, then limit, while SendNew expects limit first, then stop. The
// two are therefore crossed over in the call: a stop of 100 and a limit of 101 go on as 101, 100.
COrder* CStrategyBase::BuyStopLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                    double stopPrice, double limitPrice, int openClose, const std::string& text,
                                    int providerId) {
  return SendNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, kStopLimitPriceType, limitPrice,
                 stopPrice, text, providerId);
}
COrder* CStrategyBase::SellStopLimit(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                     double stopPrice, double limitPrice, int openClose, const std::string& text,
                                     int providerId) {
  // Crossed over in the same way as in BuyStopLimit: limit first, then stop.
  return SendNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, kStopLimitPriceType, limitPrice,
                 stopPrice, text, providerId);
}

// From here on the overloads take a numeric id, look the instrument up and hand its exchange and
// symbol to the string form of the same name, so price types and sides are decided in one place
// only.
COrder* CStrategyBase::Buy(int instrumentId, double qty, int openClose, const std::string& text, int providerId) {
  ZELV_BY_ID(Buy(instrument->m_strExchangeID, instrument->m_strSymbol, qty, openClose, text, providerId))
}
COrder* CStrategyBase::Sell(int instrumentId, double qty, int openClose, const std::string& text, int providerId) {
  ZELV_BY_ID(Sell(instrument->m_strExchangeID, instrument->m_strSymbol, qty, openClose, text, providerId))
}
COrder* CStrategyBase::BuyLimit(int instrumentId, double qty, double limitPrice, int openClose,
                                const std::string& text, int providerId) {
  ZELV_BY_ID(BuyLimit(instrument->m_strExchangeID, instrument->m_strSymbol, qty, limitPrice, openClose, text,
                      providerId))
}
COrder* CStrategyBase::SellLimit(int instrumentId, double qty, double limitPrice, int openClose,
                                 const std::string& text, int providerId) {
  ZELV_BY_ID(SellLimit(instrument->m_strExchangeID, instrument->m_strSymbol, qty, limitPrice, openClose, text,
                       providerId))
}
COrder* CStrategyBase::BuyStop(int instrumentId, double qty, double stopPrice, int openClose,
                               const std::string& text, int providerId) {
  ZELV_BY_ID(BuyStop(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, openClose, text,
                     providerId))
}
COrder* CStrategyBase::SellStop(int instrumentId, double qty, double stopPrice, int openClose,
                                const std::string& text, int providerId) {
  ZELV_BY_ID(SellStop(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, openClose, text,
                      providerId))
}
COrder* CStrategyBase::BuyStopLimit(int instrumentId, double qty, double stopPrice, double limitPrice,
                                    int openClose, const std::string& text, int providerId) {
  // Stop and limit keep their public order here; the string form does the crossing over, and doing
  // it here too would undo it.
  ZELV_BY_ID(BuyStopLimit(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, limitPrice,
                          openClose, text, providerId))
}
COrder* CStrategyBase::SellStopLimit(int instrumentId, double qty, double stopPrice, double limitPrice,
                                     int openClose, const std::string& text, int providerId) {
  ZELV_BY_ID(SellStopLimit(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, limitPrice,
                           openClose, text, providerId))
}

// The build-only twins of the functions above. They take no provider id, because the order gets
// one only later, before it is passed to Send.
COrder* CStrategyBase::BuyOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                int openClose, const std::string& text) {
  return BuildNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, Dealcore::optAnyPrice, 0, 0, text);
}
COrder* CStrategyBase::SellOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                 int openClose, const std::string& text) {
  return BuildNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, Dealcore::optAnyPrice, 0, 0, text);
}
COrder* CStrategyBase::BuyLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                     double limitPrice, int openClose, const std::string& text) {
  return BuildNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, Dealcore::optLimitPrice, limitPrice, 0,
                  text);
}
COrder* CStrategyBase::SellLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                      double limitPrice, int openClose, const std::string& text) {
  return BuildNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, Dealcore::optLimitPrice, limitPrice,
                  0, text);
}
COrder* CStrategyBase::BuyStopOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                    double stopPrice, int openClose, const std::string& text) {
  // Same slots as BuyStop: limit 0, then the stop level.
  return BuildNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, kStopPriceType, 0, stopPrice, text);
}
COrder* CStrategyBase::SellStopOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                     double stopPrice, int openClose, const std::string& text) {
  return BuildNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, kStopPriceType, 0, stopPrice, text);
}
COrder* CStrategyBase::BuyStopLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                         double stopPrice, double limitPrice, int openClose,
                                         const std::string& text) {
  // BuildNew takes limit before stop as SendNew does, so the two parameters change places here as
  // well.
  return BuildNew(exchangeId, instrumentId, Dealcore::sideBuy, qty, openClose, kStopLimitPriceType, limitPrice,
                  stopPrice, text);
}
COrder* CStrategyBase::SellStopLimitOrder(const std::string& exchangeId, const std::string& instrumentId, double qty,
                                          double stopPrice, double limitPrice, int openClose,
                                          const std::string& text) {
  return BuildNew(exchangeId, instrumentId, Dealcore::sideSell, qty, openClose, kStopLimitPriceType, limitPrice,
                  stopPrice, text);
}

// Numeric-id forms of the build-only functions; null for an unknown id means nothing was built or
// registered.
COrder* CStrategyBase::BuyOrder(int instrumentId, double qty, int openClose, const std::string& text) {
  ZELV_BY_ID(BuyOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, openClose, text))
}
COrder* CStrategyBase::SellOrder(int instrumentId, double qty, int openClose, const std::string& text) {
  ZELV_BY_ID(SellOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, openClose, text))
}
COrder* CStrategyBase::BuyLimitOrder(int instrumentId, double qty, double limitPrice, int openClose,
                                     const std::string& text) {
  ZELV_BY_ID(BuyLimitOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, limitPrice, openClose, text))
}
COrder* CStrategyBase::SellLimitOrder(int instrumentId, double qty, double limitPrice, int openClose,
                                      const std::string& text) {
  ZELV_BY_ID(SellLimitOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, limitPrice, openClose, text))
}
COrder* CStrategyBase::BuyStopOrder(int instrumentId, double qty, double stopPrice, int openClose,
                                    const std::string& text) {
  ZELV_BY_ID(BuyStopOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, openClose, text))
}
COrder* CStrategyBase::SellStopOrder(int instrumentId, double qty, double stopPrice, int openClose,
                                     const std::string& text) {
  ZELV_BY_ID(SellStopOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, openClose, text))
}
COrder* CStrategyBase::BuyStopLimitOrder(int instrumentId, double qty, double stopPrice, double limitPrice,
                                         int openClose, const std::string& text) {
  // Stop before limit, matching the string form, which reorders them for BuildNew.
  ZELV_BY_ID(BuyStopLimitOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, limitPrice,
                               openClose, text))
}
COrder* CStrategyBase::SellStopLimitOrder(int instrumentId, double qty, double stopPrice, double limitPrice,
                                          int openClose, const std::string& text) {
  ZELV_BY_ID(SellStopLimitOrder(instrument->m_strExchangeID, instrument->m_strSymbol, qty, stopPrice, limitPrice,
                                openClose, text))
}
#undef ZELV_BY_ID

// Sends an order built beforehand, such as one from BuyOrder. The checks run before the manager is
// asked, and a refusal by them does not delete the order. Once the manager has been asked, a false
// answer means the order is gone.
bool CStrategyBase::Send(COrder* pOrder) {
  if (pOrder == nullptr) return false;
  // This is the state BuildNew leaves an order in, so forgetting to set the provider ends up here.
  if (pOrder->m_nProviderId < 0) {
    ZELV_ASSERT(false);
    return false;
  }
  // The provider must be known to this strategy's session; a strategy without a session cannot
  // send.
  if (m_pStrategySession == nullptr || m_pStrategySession->GetTradeProvider(pOrder->m_nProviderId) == nullptr)
    return false;
  // Only ids still negative are filled in, so an order already tied to a strategy or portfolio
  // keeps its own.
  if (pOrder->m_nStrategyID < 0) pOrder->m_nStrategyID = m_nStrategyId;
  if (pOrder->m_nPortfolioId < 0) pOrder->m_nPortfolioId = GetPortfolioId();
  COrderManager* manager = m_pFramework != nullptr ? m_pFramework->m_pOrderManager : nullptr;
  if (manager == nullptr) return false;
  // No parts are needed for a bool answer, but the frame is. If this runs from a callback inside
  // an automatic Buy of the same strategy, the strategy id alone could not tell the two orders
  // apart, and this one could be answered as a part of that Buy.
  ScopedSendFrame frame(m_nStrategyId, false);
  const bool sent = manager->Send(pOrder, m_bReplaceExisting, true);
  // As in SendNew, a refused order stays on this side and is deleted, so the caller's pointer is
  // no longer valid.
  if (!sent) delete pOrder;
  return sent;
}

// False covers a null order and a missing manager as well as the manager's own refusal.
bool CStrategyBase::Cancel(COrder* pOrder) {
  if (pOrder == nullptr || m_pFramework == nullptr || m_pFramework->m_pOrderManager == nullptr) return false;
  return m_pFramework->m_pOrderManager->Cancel(pOrder);
}

int CStrategyBase::CancelAll(bool bAllStrategies) {
  if (m_pFramework == nullptr || m_pFramework->m_pOrderManager == nullptr) return 0;
  // The id -1 takes the place of this strategy's own id when the cancel is to span all strategies.
  return m_pFramework->m_pOrderManager->CancelAll(bAllStrategies ? -1 : m_nStrategyId);
}

void CStrategyBase::CancelAll(const std::string& exchangeId, const std::string& instrumentId, bool bAllStrategies) {
  if (m_pFramework == nullptr || m_pFramework->m_pOrderManager == nullptr) return;
  // Same -1 convention as the other CancelAll, narrowed to one instrument and with no count to
  // hand back.
  m_pFramework->m_pOrderManager->CancelOrder(bAllStrategies ? -1 : m_nStrategyId, exchangeId, instrumentId);
}

// The other Replace overloads all end here. At least one of replacement and method must be given.
// Unlike Send, this method deletes neither order when the manager refuses.
bool CStrategyBase::Replace(COrder* pOrder, COrder* pReplacement, Dealcore::ReplaceOrderMethod* pMethod) {
  if (pOrder == nullptr) return false;
  if (pOrder->m_nProviderId < 0) {
    ZELV_ASSERT(false);
    return false;
  }
  if (m_pStrategySession == nullptr || m_pStrategySession->GetTradeProvider(pOrder->m_nProviderId) == nullptr)
    return false;
  if (pReplacement == nullptr && pMethod == nullptr) {
    ZELV_ASSERT(false);
    return false;
  }
  // The original's ids are completed first because the replacement inherits them just below. With
  // portfolio 3 and both orders at -1, the original becomes 3 and then the replacement does too;
  // in the other order the replacement would copy -1.
  if (pOrder->m_nStrategyID < 0) pOrder->m_nStrategyID = m_nStrategyId;
  if (pOrder->m_nPortfolioId < 0) pOrder->m_nPortfolioId = GetPortfolioId();
  if (pReplacement != nullptr) {
    if (pReplacement->m_nPortfolioId < 0) pReplacement->m_nPortfolioId = pOrder->m_nPortfolioId;
    if (pReplacement->m_nStrategyID < 0) pReplacement->m_nStrategyID = pOrder->m_nStrategyID;
    // The original's provider id was checked above, so the copied value is not negative.
    if (pReplacement->m_nProviderId < 0) pReplacement->m_nProviderId = pOrder->m_nProviderId;
  }
  if (m_pFramework == nullptr || m_pFramework->m_pOrderManager == nullptr) return false;
  return m_pFramework->m_pOrderManager->ReplaceOrder(pOrder, pReplacement, pMethod, true);
}

// The order serves as its own replacement, for changes already made on the object itself; this
// also meets the rule that a replacement or a method be given.
bool CStrategyBase::Replace(COrder* pOrder) { return Replace(pOrder, pOrder, nullptr); }

bool CStrategyBase::Replace(COrder* pOrder, COrder* pReplacement) { return Replace(pOrder, pReplacement, nullptr); }

// With no replacement order, the method alone describes the change.
bool CStrategyBase::Replace(COrder* pOrder, Dealcore::ReplaceOrderMethod* pMethod) {
  return Replace(pOrder, nullptr, pMethod);
}

int CStrategyBase::GetMaxHand(int nProviderId, int nInstrumentId, bool bOpen) {
  Dealcore::CTradeProvider* provider =
      m_pStrategySession != nullptr ? m_pStrategySession->GetTradeProvider(nProviderId) : nullptr;
  // The provider id is used as given, without the GetTradeProviderId step of SendNew. An unknown
  // provider or a missing session answers 0.
  return provider != nullptr ? provider->GetMaxHand(nInstrumentId, bOpen) : 0;
}

// --- queries -------------------------------------------------------------------------------

int CStrategyBase::GetPortfolioId() const { return m_pPortfolio != nullptr ? m_pPortfolio->m_nPortfolioId : -1; }

// Lookup shared by the position queries below. Null stands for a negative id, no portfolio or no
// position found, and each query turns it into false or 0.
CPortfolioPosition* CStrategyBase::PositionOf(int nInstrumentId) const {
  if (nInstrumentId < 0 || m_pPortfolio == nullptr) return nullptr;
  return m_pPortfolio->GetPosition(nInstrumentId);
}

bool CStrategyBase::HasPosition(int nInstrumentId) const {
  CPortfolioPosition* position = PositionOf(nInstrumentId);
  // Having a position object is not enough: one whose amount is 0 counts as no position.
  return position != nullptr && position->m_dPosition > 0;
}

bool CStrategyBase::HasLongPosition(int nInstrumentId) const {
  CPortfolioPosition* position = PositionOf(nInstrumentId);
  // The amount is tested before the direction, so an emptied position does not count as long.
  return position != nullptr && position->m_dPosition > 0 && position->IsLongPosition();
}

bool CStrategyBase::HasShortPositionById(int nInstrumentId) const {
  CPortfolioPosition* position = PositionOf(nInstrumentId);
  return position != nullptr && position->m_dPosition > 0 && position->IsShortPosition();
}

double CStrategyBase::GetNetPosition(int nInstrumentId) const {
  CPortfolioPosition* position = PositionOf(nInstrumentId);
  // 0 can mean no position at all or long and short sides that cancel out; HasPosition looks at a
  // different field.
  return position != nullptr ? position->m_dNetPosition : 0;
}

double CStrategyBase::GetLongPosition(int nInstrumentId) const {
  CPortfolioPosition* position = PositionOf(nInstrumentId);
  return position != nullptr ? position->m_dLongPosition : 0;
}

double CStrategyBase::GetShortPosition(int nInstrumentId) const {
  CPortfolioPosition* position = PositionOf(nInstrumentId);
  return position != nullptr ? position->m_dShortPosition : 0;
}

// How many lots an order on nSide could still close: the holding on the opposite side less the
// quantity the database reports as frozen. With 5 long and 2 frozen, a sell gets 3; with 7 frozen
// the difference is -2 and the answer 0.
int CStrategyBase::GetCloseQty(int nInstrumentId, int nSide, int nHedgeFlag) {
  Venuelink::CDataBaseProxy* db = m_pFramework != nullptr ? m_pFramework->GetDataBaseProxy() : nullptr;
  // Without a database nothing is deducted, so the whole holding counts as closable.
  const int frozen = db != nullptr ? db->GetForzenQty(nInstrumentId, nSide, nHedgeFlag) : 0;
  double held = 0;
  if (CPortfolioPosition* position = PositionOf(nInstrumentId)) {
    // Buying closes shorts and selling closes longs. For other side values held stays 0.
    if (nSide == Dealcore::sideBuy)
      held = position->m_dShortPosition;
    else if (nSide == Dealcore::sideSell)
      held = position->m_dLongPosition;
  }
  // The fraction is dropped, so a positive result never exceeds what is free: 5.9 held less 2
  // frozen is 3.9 and gives 3.
  const int qty = TruncToInt(held - frozen);
  return qty < 0 ? 0 : qty;
}

namespace {

// Shared by the three Has...Order queries, which differ only in the open/close value. Without a
// database the answer is false.
bool HasOrder(CFramework* framework, int strategyId, int instrumentId, int openClose) {
  Venuelink::CDataBaseProxy* db = framework != nullptr ? framework->GetDataBaseProxy() : nullptr;
  return db != nullptr && db->HasOrderByStratgegy(strategyId, instrumentId, true, openClose, 0);
}

// Shared by the three GetNoTrade queries. The vector holds COrder values, not pointers, so
// changing an entry does not change the order it was copied from.
bool NoTradeOrders(CFramework* framework, int strategyId, int nInstrument, int openClose,
                   std::vector<COrder>& orders) {
  ZELV_ASSERT(nInstrument >= 0);
  Venuelink::CDataBaseProxy* db = framework != nullptr ? framework->GetDataBaseProxy() : nullptr;
  if (db != nullptr) db->GetOrderByStrategy(strategyId, nInstrument, true, openClose, 0, orders);
  // The answer is read off the vector itself, even when no database was asked, so callers should
  // hand in an empty one.
  return !orders.empty();
}

}  // namespace

bool CStrategyBase::HasOpenOrderById(int nInstrumentId) {
  return HasOrder(m_pFramework, m_nStrategyId, nInstrumentId, Dealcore::ocOpen);
}

bool CStrategyBase::HasCloseOrderById(int nInstrumentId) {
  return HasOrder(m_pFramework, m_nStrategyId, nInstrumentId, Dealcore::ocClose);
}

// Close-today has its own open/close value, so it is asked for separately from HasCloseOrderById.
bool CStrategyBase::HasCloseTodayOrderById(int nInstrumentId) {
  return HasOrder(m_pFramework, m_nStrategyId, nInstrumentId, Dealcore::ocCloseToday);
}

bool CStrategyBase::GetNoTradeOpenOrder(int nInstrumentId, std::vector<COrder>& orders) {
  return NoTradeOrders(m_pFramework, m_nStrategyId, nInstrumentId, Dealcore::ocOpen, orders);
}

bool CStrategyBase::GetNoTradeCloseOrder(int nInstrumentId, std::vector<COrder>& orders) {
  return NoTradeOrders(m_pFramework, m_nStrategyId, nInstrumentId, Dealcore::ocClose, orders);
}

// Passes ocCloseToday, where GetNoTradeCloseOrder passes ocClose; a caller wanting both kinds
// should use a separate vector for each.
bool CStrategyBase::GetNoTradeCloseTodayOrder(int nInstrumentId, std::vector<COrder>& orders) {
  return NoTradeOrders(m_pFramework, m_nStrategyId, nInstrumentId, Dealcore::ocCloseToday, orders);
}

}  // namespace Zelv::Plotwork

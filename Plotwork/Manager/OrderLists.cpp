// The orders the order manager makes for its callers (nothing here sends):
// order lists for the connected providers (opening and closing split by the
// trading database when automatic), orders made by the database, the order
// price from the latest quote some ticks away within the day's limits, and
// the close, reverse and lock orders of a position.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/QuoteManager.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "OrderManagerParts.h"

namespace Zelv::Plotwork {

using Dealcore::CInstrument;
using Dealcore::COrder;
using Dealcore::CPosition;
using Dealcore::CTradeProvider;
using OrderManagerParts::UsableTick;

namespace {

// NaN fails the first test and zero or a negative number the second, so GetOrderPrice applies a
// day's limit only when it is a positive number.
bool IsPrice(double price) { return !std::isnan(price) && price > 0; }

}  // namespace

// --- order lists ------------------------------------------------------------------------------

void COrderManager::CreateOrderList(int strategyId, double price, int side, bool bAutomatic, int openClose, int qty,
                                    CInstrument* pInstrument, bool, int hedgeFlag, int, int priceType,
                                    std::vector<int>& providers, std::vector<COrder*>& orders) {
  // A null instrument leaves the caller's list as it was. Past this point the list is emptied
  // first, and clear() frees no pointers, so orders it still held must have an owner elsewhere.
  if (pInstrument == nullptr) return;
  orders.clear();
  // The pin spans the whole loop because the bare pointer from FindProvider is used after the
  // lookup, while another thread may log the provider out.
  CFramework::CProviderPin pin(m_pFramework);
  for (int providerId : providers) {
    if (providerId < 0) continue;
    CTradeProvider* provider = FindProvider(providerId);
    // A missing or offline provider is passed over rather than failing the call, so the result can
    // be shorter than the provider list, or empty. A quantity of zero or less gives no orders at
    // all.
    if (provider == nullptr || !provider->IsConnected() || qty <= 0) continue;
    // Without the automatic split, each connected provider gets the full quantity: 5 lots over
    // three providers make three orders of 5, not a share each.
    if (!bAutomatic) {
      orders.push_back(new COrder(providerId, strategyId, pInstrument->m_strSymbol, pInstrument->m_strExchangeID, -1,
                                  side, openClose, hedgeFlag, price, qty, priceType, std::string(), 0, 0));
      continue;
    }
    if (m_pFramework->m_pDataBaseProxy == nullptr) continue;
    std::vector<Dealcore::CAutoOpenClose> parts;
    m_pFramework->m_pDataBaseProxy->AutoOpenClose(providerId, pInstrument->m_strSymbol, side, qty, hedgeFlag, true,
                                                  parts);
    for (const Dealcore::CAutoOpenClose& part : parts) {
      if (part.m_nOpenClose == -1) continue;
      // Every part becomes an order of its own with the part's open/close flag. Its volume is
      // capped at the requested quantity, so with qty 5 a part of 8 gives an order of 5.
      orders.push_back(new COrder(providerId, strategyId, pInstrument->m_strSymbol, pInstrument->m_strExchangeID, -1,
                                  side, part.m_nOpenClose, hedgeFlag, price, std::min(part.m_nVolume, qty),
                                  priceType, std::string(), 0, 0));
    }
  }
}

bool COrderManager::CreateOrder(std::vector<COrder*>& orders, int providerId, const std::string& instrumentId,
                                const std::string& exchangeId, double price, int side, int qty, int hedgeFlag,
                                int openClose, bool bAutomatic, int priceType, const std::string& direction,
                                int strategyId, int portfolioId, double unused1, double unused2) {
  // Without a database there is nothing to make the orders: the answer is false and the caller's
  // list is untouched.
  if (m_pFramework->m_pDataBaseProxy == nullptr) return false;
  return m_pFramework->m_pDataBaseProxy->CreateOrder(orders, providerId, instrumentId, exchangeId, price, side, qty,
                                                     hedgeFlag, openClose, bAutomatic, priceType, direction,
                                                     strategyId, portfolioId, unused1, unused2);
}

// Zero is the single failure answer, whether the quote manager, the instrument, the quote or a
// usable tick is missing, so callers test for it before they build an order.
double COrderManager::GetOrderPrice(int instrumentId, bool bBuy, bool bOver, int ticks, CInstrument* pInstrument) {
  Tickhall::CQuoteManager* quotes = m_pFramework->m_pQuoteManager;
  if (quotes == nullptr) return 0;
  if (pInstrument == nullptr && m_pFramework->m_pInstrumentManager != nullptr)
    pInstrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(instrumentId);
  if (pInstrument == nullptr) return 0;
  Dealcore::CDepthMarketData quote;
  CMsgManager* manager = m_pFramework->m_pMsgManager;
  // The cache branch also serves the case of no message manager, or one without a thread, not just
  // calls made on the manager's own thread.
  if (manager != nullptr && manager->HasThread() && !manager->IsManagerThread()) {
    // The quote manager's cache belongs to the message-manager thread (it
    // updates and fills it there); another thread (the order lists of the
    // user interface) reads the trading database's stored quote, which any
    // thread may read.
    Dealcore::CInstrumentLongCode code = pInstrument->GetLongCode();
    if (!quotes->GetMarketData(code, quote)) return 0;
  } else {
    Dealcore::CDepthMarketData* cached = quotes->GetMarketData(instrumentId);
    if (cached == nullptr) return 0;
    quote = *cached;
  }
  const double tick = pInstrument->m_dTickSize;
  // Counting ticks needs a tick that is a positive number.
  if ((bOver || ticks != 0) && !UsableTick(tick)) return 0;
  double price = quote.GetOrderPrice(bBuy, bOver, false, tick, 10);
  // A missing base price must stop here: shifted by two ticks of 0.2 it would come back as 0.4 and
  // pass for a real price.
  if (price == 0) return 0;
  if (ticks != 0) {
    // Positive ticks make the price worse for the sender and so easier to fill. From 100 with a
    // tick of 0.5 and 3 ticks, a buy gives 101.5 and a sell 98.5; negative ticks move the other
    // way.
    price += (bBuy ? 1 : -1) * ticks * tick;
    // With an upper limit of 101 the buy at 101.5 comes back as 101. The limits are applied only
    // after a shift; with ticks at 0 the quote's own price is returned unchanged.
    if (IsPrice(quote.m_dUpperLimitPrice) && price > quote.m_dUpperLimitPrice) price = quote.m_dUpperLimitPrice;
    if (IsPrice(quote.m_dLowerLimitPrice) && price < quote.m_dLowerLimitPrice) price = quote.m_dLowerLimitPrice;
  }
  return price;
}

// Appends limit orders that close the given fraction of the position, at one shared price. False
// means that nothing could be closed or priced and that the list was not touched. The new orders
// belong to the caller.
bool COrderManager::CreateCloseOrder(CPosition* pPosition, bool bOver, int ticks, double fraction,
                                     std::vector<COrder*>& orders, CInstrument* pInstrument) {
  if (pPosition == nullptr) return false;
  if (pInstrument == nullptr && m_pFramework->m_pInstrumentManager != nullptr)
    pInstrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(pPosition->m_nInstrumentId);
  if (pInstrument == nullptr) return false;
  // The negated range test also catches NaN, which fails both comparisons. Such a fraction, like
  // 1.5 or -0.2, closes the whole quantity.
  if (!(fraction >= 0 && fraction <= 1)) fraction = 1;
  const int side = pPosition->m_nLongShort == Dealcore::posShort ? Dealcore::sideBuy : Dealcore::sideSell;

  struct Part {
    int openClose;
    int qty;
  };
  std::vector<Part> parts;
  if (pInstrument->IsStock()) {
    if (pPosition->m_nTodayPosition <= 0) return false;
    const int available = pPosition->m_nYdPosition - pPosition->m_dCloseVolume;
    if (available < 1) return false;
    const int qty = static_cast<int>(std::trunc(available * fraction));
    if (qty >= 2) parts.push_back({Dealcore::ocClose, qty});
  } else {
    // The two quantities are handled apart because each needs its own close flag. Both are cut
    // toward zero: 5 and 3 at a fraction of 0.5 give orders of 2 and 1, while a single lot at 0.5
    // gives 0 and no order.
    if (pPosition->m_nYdPosition > 0) {
      const int qty = static_cast<int>(std::trunc(pPosition->m_nYdPosition * fraction));
      if (qty >= 1) parts.push_back({Dealcore::ocClose, qty});
    }
    if (pPosition->m_nTodayPosition > 0) {
      const int qty = static_cast<int>(std::trunc(pPosition->m_nTodayPosition * fraction));
      if (qty >= 1) parts.push_back({Dealcore::ocCloseToday, qty});
    }
  }
  if (parts.empty()) return false;
  // The price is asked for before any order is allocated, so a failure here leaves nothing to
  // free.
  const double price = GetOrderPrice(pPosition->m_nInstrumentId, side == Dealcore::sideBuy, bOver, ticks, pInstrument);
  if (price == 0) return false;
  for (const Part& part : parts)
    orders.push_back(new COrder(pPosition->m_nProviderId, -1, pPosition->m_strInstrumentId,
                                pPosition->m_strExchangeId, -1, side, part.openClose, pPosition->m_nHedgeFlag, price,
                                part.qty, Dealcore::optLimitPrice, std::string(), 0, 0));
  return true;
}

// Turns a position round: first its full close, then one opening order on the same side. A long of
// 5 gives sells that close 5 and a sell that opens 5. Either all of them are appended or the list
// goes back to its former length.
bool COrderManager::CreateReverseOrder(CPosition* pPosition, bool bOver, int openTicks, int closeTicks,
                                       std::vector<COrder*>& orders, CInstrument* pInstrument) {
  if (pPosition == nullptr) return false;
  {
    // The pin is needed for this one question only; nothing after the block touches the provider.
    CFramework::CProviderPin pin(m_pFramework);
    CTradeProvider* provider = FindProvider(pPosition->m_nProviderId);
    if (provider == nullptr || !provider->Is2WayProvider()) return false;
  }
  // Orders the caller already had sit before this index. The sum, the rollback and the template
  // below all start from it, so those orders are left alone.
  const std::size_t first = orders.size();
  CreateCloseOrder(pPosition, bOver, closeTicks, 1, orders, pInstrument);
  if (orders.size() == first) return false;
  const int side = pPosition->m_nLongShort == Dealcore::posLong ? Dealcore::sideSell : Dealcore::sideBuy;
  int qty = 0;
  // The opening quantity is what the closes really add up to, not the position's total: closes of
  // 3 and 2 open 5.
  for (std::size_t i = first; i < orders.size(); ++i) qty += orders[i]->m_nQty;
  const double price =
      GetOrderPrice(pPosition->m_nInstrumentId, side == Dealcore::sideBuy, bOver, openTicks, pInstrument);
  if (price == 0) {
    // No opening price: the closes of this call are taken back.
    for (std::size_t i = first; i < orders.size(); ++i) delete orders[i];
    orders.resize(first);
    return false;
  }
  // The first close is the template for the identity fields. The pointer is to the order itself,
  // not into the vector, so it stays valid when push_back moves the vector's storage.
  const COrder* close = orders[first];
  orders.push_back(new COrder(close->m_nProviderId, close->m_nStrategyID, close->m_strInstrumentID,
                              close->m_strExchangeID, close->m_nPortfolioId, side, Dealcore::ocOpen,
                              close->m_nHedgeFlag, price, qty, Dealcore::optLimitPrice, std::string(), 0, 0));
  return true;
}

// Opens the opposite direction for the position's total quantity, so that both sides are held
// instead of one being closed. The caller owns the result; null means no provider, no opposite
// direction or no price.
COrder* COrderManager::CreateLockOrder(CPosition* pPosition, bool bOver, int ticks, CInstrument* pInstrument) {
  if (pPosition == nullptr || FindProvider(pPosition->m_nProviderId) == nullptr) return nullptr;
  const int reverse = pPosition->GetReverseDirection();
  if (reverse == 0) return nullptr;
  const int side = reverse == Dealcore::posLong ? Dealcore::sideBuy : Dealcore::sideSell;
  const double price = GetOrderPrice(pPosition->m_nInstrumentId, side == Dealcore::sideBuy, bOver, ticks, pInstrument);
  if (price == 0) return nullptr;
  return new COrder(pPosition->m_nProviderId, -1, pPosition->m_strInstrumentId, pPosition->m_strExchangeId, -1, side,
                    Dealcore::ocOpen, pPosition->m_nHedgeFlag, price, pPosition->m_nTotalPosition,
                    Dealcore::optLimitPrice, std::string(), 0, 0);
}

}  // namespace Zelv::Plotwork

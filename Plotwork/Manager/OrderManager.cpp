// The order manager: the send road (checks, fixes and registration of the
// orders kept), cancels, replacements and the execution reports that
// update the kept orders. The orders it makes for callers are in
// OrderLists.cpp.
#include "Plotwork/Manager/OrderManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/CloseRule.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/QuoteManager.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "prefstore/GlobalSetting.h"
#include "wincompat/Clock.h"
#include "OrderManagerParts.h"

namespace Zelv::Plotwork {

using OrderManagerParts::UsableTick;

using Dealcore::CExecutionCommond;
using Dealcore::CExecutionReport;
using Dealcore::CInstrument;
using Dealcore::COrder;
using Dealcore::CPosition;
using Dealcore::CReplaceOrder;
using Dealcore::CTradeProvider;
using Util::CMsg;

namespace {

// The smallest normal double. CheckOrder accepts a quote price only above it, which refuses zero,
// negative, denormal and NaN prices in one test.
constexpr double kMinNormal = 2.2250738585072014e-308;
// From 2 to the 52nd upward a double has no fraction bits left, so there is no part of a tick for
// GridPrice to find. The bound also keeps the quotient well inside long long.
constexpr double kTwoPow52 = 4503599627370496.0;
// Used by CheckOrder when it prices a market order as a limit order and the settings give no
// usable tick count.
constexpr int kDefaultMarketTicks = 5;

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The key and the broker's state that the adapter stamps on the order it
// sends.
void TakeStamp(COrder& kept, const COrder& sent) {
  // SendOrder hands the provider a copy of the order, so these ids exist only on that copy until
  // they are brought over here.
  kept.m_nSessionId = sent.m_nSessionId;
  kept.m_nFrontId = sent.m_nFrontId;
  kept.m_strOrigOrdId = sent.m_strOrigOrdId;
  // A report that came in meanwhile carries a later submit status.
  if (kept.m_nStatus == Dealcore::osPendingNew) kept.m_nSubmitStatus = sent.m_nSubmitStatus;
}

// What a report tells about its order.
void TakeReport(COrder& kept, const COrder& reported) {
  // The caller holds m_mutex, because the send and cancel roads read and write the same kept order
  // from other threads.
  kept.m_nStatus = reported.m_nStatus;
  kept.m_nSubmitStatus = reported.m_nSubmitStatus;
  // An empty id in a report does not wipe one already known. The trading day and the create time
  // follow the same rule, while the status, the fills and the report time are taken as they come.
  if (!reported.m_strConfirmId.empty()) kept.m_strConfirmId = reported.m_strConfirmId;
  // The three parts of the key move together: as soon as one is given all three are replaced, so
  // the kept order does not end up with parts of two different keys.
  if (reported.m_nSessionId != 0 || reported.m_nFrontId != 0 || !reported.m_strOrigOrdId.empty()) {
    kept.m_nSessionId = reported.m_nSessionId;
    kept.m_nFrontId = reported.m_nFrontId;
    kept.m_strOrigOrdId = reported.m_strOrigOrdId;
  }
  kept.m_CumQty = reported.m_CumQty;
  kept.m_LeavesQty = reported.m_LeavesQty;
  kept.m_dAvgPrice = reported.m_dAvgPrice;
  kept.m_StatusMsg = reported.m_StatusMsg;
  kept.m_strReportTime = reported.m_strReportTime;
  kept.m_strInsertDate = reported.m_strInsertDate;
  kept.m_strLastTradeTime = reported.m_strLastTradeTime;
  if (!reported.m_strTradingDay.empty()) kept.m_strTradingDay = reported.m_strTradingDay;
  if (!reported.m_strCreateTime.empty()) kept.m_strCreateTime = reported.m_strCreateTime;
}

// Callers hold m_mutex while this runs, since it reads an order that reports may be updating. They
// then file the message in m_lstExecutionMessage.
CMsg* NewCommand(int reportType, int commondType, COrder& order, bool bReplaceExisting) {
  CMsg* msg = CMsg::Emplace<CExecutionCommond>(mtExecutionCommond, 0, reportType, commondType);
  // The manager keeps these messages and frees them in its destructor, so whoever dispatches one
  // must not delete it.
  msg->m_bAutoDelete = false;
  CExecutionCommond* cmd = RecordOf<CExecutionCommond>(msg);
  cmd->m_bReplaceExisting = bReplaceExisting;
  cmd->SetOrder(order);
  return msg;
}

}  // namespace

COrderManager::COrderManager(CFramework* pFramework) : m_pFramework(pFramework) {}

// Frees what the manager still owns: the waiting replacements, the command messages and the kept
// orders. m_mapOrder points at the same orders as m_lstInputOrder, so it is only cleared; deleting
// through both would free them twice.
COrderManager::~COrderManager() {
  RemoveAllReplaceOrder();
  for (CMsg* msg : m_lstExecutionMessage) DeleteMsg(msg);
  m_lstExecutionMessage.clear();
  for (COrder* order : m_lstInputOrder) delete order;
  m_lstInputOrder.clear();
  m_mapOrder.clear();
  m_setCancelOrder.clear();
}

// --- helpers ----------------------------------------------------------------------

CTradeProvider* COrderManager::FindProvider(int providerId) const {
  // The result is a bare pointer that keeps nothing alive. Code that goes on to use the provider
  // holds a CProviderPin around the lookup and the use.
  if (m_pFramework == nullptr || m_pFramework->m_pTradeProviderManager == nullptr) return nullptr;
  return m_pFramework->m_pTradeProviderManager->GetProviderByID(providerId);
}

void COrderManager::DispatchOrderMsg(int type, COrder* pOrder) {
  if (m_pFramework == nullptr || m_pFramework->m_pMsgBuffer == nullptr || pOrder == nullptr) return;
  m_pFramework->m_pMsgBuffer->Dispatch(NewPointerMsg(type, pOrder));
}

// The caller must hold m_mutex, and the pointer is used under that same lock. A negative id means
// the order was never numbered, so it cannot be in the map.
COrder* COrderManager::KeptLocked(int id) const {
  if (id < 0) return nullptr;
  auto it = m_mapOrder.find(id);
  return it != m_mapOrder.end() ? it->second : nullptr;
}

// Takes the order out of the map and the list without freeing it, so it belongs to the caller
// again. The map entry goes only when it points at this very object, since another order may be
// filed under the same id. Needs m_mutex held.
void COrderManager::ForgetLocked(COrder* pOrder) {
  auto it = m_mapOrder.find(pOrder->m_nID);
  if (it != m_mapOrder.end() && it->second == pOrder) m_mapOrder.erase(it);
  m_lstInputOrder.remove(pOrder);
}

// Provider 3 with order id 17 gives "3#17"; an order without an id gives "3:" and its own key
// text. RemoveProviderReplaceOrder relies on these two separators to pick out one provider's keys.
std::string COrderManager::CancelKey(const COrder& order) {
  std::string key = std::to_string(order.m_nProviderId);
  if (order.m_nID >= 0) {
    key += "#";
    key += std::to_string(order.m_nID);
  } else {
    key += ":";
    key += order.GetKey();
  }
  return key;
}

// Tests whether a price is a whole number of ticks and, if not, returns the neighbouring multiple
// toward zero. With a tick of 0.2, 10.4 is 52 ticks and stays, while 10.5 is 52.5 ticks and gives
// 10.4 with bOnGrid false. A price that cannot be tested counts as on the grid and comes back
// unchanged.
double COrderManager::GridPrice(double price, double tick, bool& bOnGrid) {
  bOnGrid = true;
  if (!UsableTick(tick) || !std::isfinite(price)) return price;
  const double q = price / tick;
  // This also stops an infinite quotient, which std::llround could not convert.
  if (!(std::fabs(q) < kTwoPow52)) return price;
  const long long k = std::llround(q);
  // Most decimal ticks have no exact binary form, so a correct price can differ from k * tick in
  // its last bits. The tolerance of a millionth of a tick keeps such prices from being moved.
  if (std::fabs(price - static_cast<double>(k) * tick) <= 1e-6 * tick) return price;
  bOnGrid = false;
  const long long t = static_cast<long long>(std::trunc(q));
  return static_cast<double>(t) * tick;
}

int COrderManager::GetKeptOrderCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_lstInputOrder.size());
}

int COrderManager::GetCommandCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_lstExecutionMessage.size());
}

bool COrderManager::IsCancelPending(const COrder& order) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_setCancelOrder.count(CancelKey(order)) != 0;
}

int COrderManager::GetReplaceOrderCount(int providerId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapReplaceOrder.find(providerId);
  return it != m_mapReplaceOrder.end() ? static_cast<int>(it->second.size()) : 0;
}

// --- send road ----------------------------------------------------------------------

bool COrderManager::Send(COrder* pOrder, bool bReplaceExisting, bool bKeep) {
  // For callers that do not need to know whether the failure was already announced.
  bool reported = false;
  return Send(pOrder, bReplaceExisting, bKeep, reported);
}

// Checks the provider and the order's state, splits an automatic open/close order and passes each
// piece to SendOrder. On true the manager has taken the order over and may have deleted it
// already; on false it still belongs to the caller. bFailureReported says whether mtOrderFailed
// went out for it.
bool COrderManager::Send(COrder* pOrder, bool bReplaceExisting, bool bKeep, bool& bFailureReported) {
  bFailureReported = false;
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) return false;
  // The provider stays alive until the road is done with it, even when
  // another thread logs it out meanwhile.
  CFramework::CProviderPin pin(m_pFramework);
  CTradeProvider* provider = FindProvider(pOrder->m_nProviderId);
  if (provider == nullptr || !provider->IsConnected()) {
    m_pFramework->AddLog("账号没有连接");
    return false;
  }
  int status = 0;
  {
    // A kept order handed in again is one that reports update.
    std::lock_guard<std::mutex> lock(m_mutex);
    status = pOrder->m_nStatus;
  }
  // SendOrder sets osPendingNew and puts osNew back when the provider refuses, so an order whose
  // sending failed passes this test again while one under way does not.
  if (status != Dealcore::osNew) {
    m_pFramework->AddLog("不能重复发出报单");
    return false;
  }
  if (pOrder->m_nOpenClose == Dealcore::ocAutoOpenClose) {
    std::vector<COrder*> parts;
    if (m_pFramework->m_pDataBaseProxy != nullptr)
      m_pFramework->m_pDataBaseProxy->GetAutoOpenCloseOrder(*pOrder, parts);
    bool all = true;
    // The parts go out one after another and nothing is taken back: when the second of two fails,
    // the first stays sent. A false answer can therefore mean that some of the quantity is already
    // with the broker.
    for (COrder* part : parts) {
      // A part is the manager's: one that fails is freed here, after its
      // events.
      if (!SendOrder(provider, part, bReplaceExisting, bKeep)) {
        all = false;
        delete part;
      }
    }
    if (all) delete pOrder;  // the split order is the manager's now
    return all;
  }
  return SendOrder(provider, pOrder, bReplaceExisting, bKeep, &bFailureReported);
}

// Carries one order from numbering to the provider. The order is filed before the provider is
// asked, because a report can arrive on another thread at once and ProcessExecutionReport finds
// the kept order by its id. On false the caller still owns the order.
bool COrderManager::SendOrder(CTradeProvider* pProvider, COrder* pOrder, bool bReplaceExisting, bool bKeep,
                              bool* pReported) {
  // An id given earlier by RegisterOrder is kept. The atomic counter gives each order a number of
  // its own without taking m_mutex.
  if (pOrder->m_nID < 0) pOrder->m_nID = m_nNextOrderId.fetch_add(1);
  DispatchOrderMsg(mtSendOrder, pOrder);
  // Tested after the dispatch, so a handler that rejects the order while the message is being
  // handled is obeyed.
  if (pOrder->IsRejected()) {
    m_pFramework->AddLog("报单在发出前已被拒绝");
    return false;
  }
  // Only market and limit orders reach a broker: the stop and stop-limit
  // types do not fit the brokers' one-character price-type field.
  if (pOrder->m_nOrderPriceType != Dealcore::optAnyPrice && pOrder->m_nOrderPriceType != Dealcore::optLimitPrice) {
    m_pFramework->AddLog("报单价格类型%d不能发往交易接口", pOrder->m_nOrderPriceType);
    // This exit announces the failure and says so through pReported. The exits for a rejected
    // order, an unknown instrument or a failed check return false without either, so the caller
    // may still have to tell someone.
    DispatchOrderMsg(mtOrderFailed, pOrder);
    if (pReported != nullptr) *pReported = true;
    return false;
  }
  CInstrument* instrument = m_pFramework->m_pInstrumentManager != nullptr
                                ? m_pFramework->m_pInstrumentManager->GetInstrumentBySymbol(
                                      pOrder->m_nProviderId, pOrder->m_strInstrumentID)
                                : nullptr;
  if (instrument == nullptr) {
    m_pFramework->AddLog("报单合约不存在");
    return false;
  }
  // Must be set before FixOrder, which asks the database for the closable quantity by this id.
  pOrder->m_InstrumentId = instrument->m_nID;
  if (!FixOrder(pOrder, instrument)) return false;

  CMsg* msg = nullptr;
  {
    // Filing, the new status and the building of the command share one lock, so another thread
    // sees the order either new and unfiled or filed and pending, not halfway.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bKeep) {
      m_mapOrder[pOrder->m_nID] = pOrder;
      m_lstInputOrder.push_back(pOrder);
    }
    pOrder->m_nStatus = Dealcore::osPendingNew;
    msg = NewCommand(Dealcore::ertNotAcknowledged, Dealcore::cmdNew, *pOrder, bReplaceExisting);
    m_lstExecutionMessage.push_back(msg);
  }
  // The kept command goes to the logger and the dispatcher as it was built;
  // the provider gets a copy of its own to stamp, so that a dispatcher
  // reading the message meanwhile reads nothing that changes.
  CExecutionCommond command(*RecordOf<CExecutionCommond>(msg));
  m_pFramework->m_pMsgBuffer->Dispatch(msg);
  m_pFramework->m_pMsgBuffer->EmitPendingNewOrder(pOrder);

  // A strategy callback of this thread may have removed the provider: only
  // the one still registered is asked (the pin keeps it alive from here).
  if (FindProvider(pOrder->m_nProviderId) != pProvider || !pProvider->Send(&command)) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Undoes the filing and the status, so the caller can free the order or send it again
      // without the manager holding a pointer to it.
      ForgetLocked(pOrder);
      pOrder->m_nStatus = Dealcore::osNew;
    }
    m_pFramework->AddLog("报单发送失败,%s", pOrder->ToString().c_str());
    // Dispatched after the lock is released: m_mutex is not recursive, and a handler on this
    // thread that called back into the manager would block on it.
    DispatchOrderMsg(mtOrderFailed, pOrder);
    if (pReported != nullptr) *pReported = true;
    return false;
  }
  if (bKeep) {
    // The broker may have answered already: a refusal hands this very order
    // to its strategy and the panes on the message-manager thread. The stamp
    // is taken while that thread is outside any message, so no handler reads
    // the order half-stamped.
    std::unique_lock<std::mutex> turn;
    // The turn is taken before m_mutex. A handler on the message-manager thread may take m_mutex
    // inside its message, so the opposite order here could leave both threads waiting for each
    // other.
    if (m_pFramework->m_pMsgManager != nullptr) turn = m_pFramework->m_pMsgManager->HoldTurn();
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeStamp(*pOrder, command.m_order);
  } else {
    // An order that is not kept is finished with once its command has gone out. After a true
    // answer the caller's pointer is dead.
    delete pOrder;
  }
  return true;
}

// The closable quantity must be tested before CheckOrder, which may turn a market order into a
// limit order; the test would then no longer apply. Limit closes go through without it.
bool COrderManager::FixOrder(COrder* pOrder, CInstrument* pInstrument) {
  if (pOrder == nullptr) return false;
  if (pOrder->m_nOrderPriceType == Dealcore::optAnyPrice && pOrder->IsClose() &&
      GetClosePosition(pOrder) < pOrder->m_nQty) {
    m_pFramework->AddLog("下单量超过可平量，或仓位被冻结");
    return false;
  }
  return CheckOrder(pOrder, pInstrument);
}

// Fits the order to its exchange and instrument by changing it in place: the exchange text, the
// price type, the price and the close flag. A false answer can leave some of these already
// changed. Both the send road and ReplaceOrder use it.
bool COrderManager::CheckOrder(COrder* pOrder, CInstrument* pInstrument) {
  if (pOrder == nullptr) return false;
  if (pOrder->m_strExchangeID.empty() && pInstrument != nullptr)
    pOrder->m_strExchangeID = pInstrument->m_strExchangeID;
  Config::CGlobalSetting* setting = m_pFramework != nullptr ? m_pFramework->m_pSetting : nullptr;

  if (pOrder->m_nOrderPriceType == Dealcore::optAnyPrice) {
    if (CanMarketOrder(pOrder)) {
      // A real market order is immediate-or-cancel and carries price 0. Zero is a multiple of any
      // tick, so the grid step below leaves it alone.
      pOrder->m_nTimeInForce = Dealcore::tcIOC;
      pOrder->m_dPrice = 0;
    } else {
      const double tick = pInstrument != nullptr ? pInstrument->m_dTickSize : 0.2;
      // A broker's tick that is no positive number cannot price the order.
      if (!UsableTick(tick)) return false;
      Dealcore::CDepthMarketData quote;
      Dealcore::CInstrumentLongCode code = pOrder->GetLongCode();
      // The long-code read goes to the trading database, which any thread may
      // read (it attaches the reading thread for the call).
      if (m_pFramework->m_pQuoteManager == nullptr || !m_pFramework->m_pQuoteManager->GetMarketData(code, quote))
        return false;
      int ticks = kDefaultMarketTicks;
      bool useLimit = false;
      if (setting != nullptr && setting->GetBoolSetting("UseLimitPrice", useLimit)) {
        double n = 0;
        // A value that is not a tick count in range counts as not given.
        if (setting->GetNumberSetting("MarketOrderTick", n) && std::isfinite(n) && std::fabs(n) < 1e6)
          ticks = static_cast<int>(std::trunc(n));
      }
      const double price = quote.GetOrderPrice(pOrder->IsBuy(), true, false, tick, ticks);
      if (!(price > kMinNormal)) return false;
      pOrder->m_dPrice = price;
      pOrder->m_nTimeInForce = Dealcore::tcGFD;
      // From here on this is a limit order valid for the day: what does not fill at once can rest
      // at the exchange, unlike the immediate-or-cancel order above.
      pOrder->m_nOrderPriceType = Dealcore::optLimitPrice;
    }
  }
  if (pInstrument == nullptr) return false;

  const double tick = pInstrument->m_dTickSize;
  bool onGrid = true;
  const double g = GridPrice(pOrder->m_dPrice, tick, onGrid);
  if (!onGrid) {
    bool up = false;
    // With a tick of 0.2 a price of 10.5 lies between 10.4 and 10.6. When the setting is true a
    // buy goes to 10.6 and a sell to 10.4, the prices more likely to fill; when it is false they
    // go the other way round. If the setting cannot be read, both take 10.4.
    if (setting != nullptr && setting->GetBoolSetting("FixPriceDirection", up)) {
      if (pOrder->m_nSide == Dealcore::sideBuy)
        pOrder->m_dPrice = up ? g + tick : g;
      else if (pOrder->m_nSide == Dealcore::sideSell)
        pOrder->m_dPrice = up ? g : g + tick;
    } else {
      pOrder->m_dPrice = g;
    }
  }
  // CanCloseToday also answers false when there is no database or it does not know the instrument,
  // so in those cases too the order goes out as a plain close.
  if (pOrder->IsClose() && pOrder->m_nOpenClose == Dealcore::ocCloseToday && !CanCloseToday(pOrder))
    pOrder->m_nOpenClose = Dealcore::ocClose;
  return true;
}

// The exchange text decides, in any letter case: czce and dce take market orders for all
// contracts, cffex only for near contracts that are not options, and anything else none.
// CheckOrder fills an empty exchange text before asking.
bool COrderManager::CanMarketOrder(COrder* pOrder) {
  if (pOrder == nullptr) return false;
  const std::string exchange = Lower(pOrder->m_strExchangeID);
  if (exchange.empty()) return false;
  if (exchange == "czce" || exchange == "dce") return true;
  if (exchange != "cffex") return false;
  CInstrument* instrument = m_pFramework->m_pInstrumentManager != nullptr
                                ? m_pFramework->m_pInstrumentManager->GetInstrumentBySymbol(
                                      pOrder->m_nProviderId, pOrder->m_strInstrumentID)
                                : nullptr;
  if (instrument == nullptr || instrument->IsOption()) return false;
  std::string product, digits;
  if (!instrument->GetTypeBySymbol(product, digits)) return false;
  // The digits are the contract's year and month ("1705", or "705" with one
  // year digit); a market order is taken for the current month's and the
  // next month's contracts.
  if (digits.size() < 3 || digits.size() > 4) return false;
  // "1705" becomes 1705, which splits into year 17 and month 5; "705" gives year 7 and month 5.
  const int value = std::atoi(digits.c_str());
  const int month = value % 100;
  if (month < 1 || month > 12) return false;
  tm now{};
  wincompat::LocalNow(&now);
  const int yearNow = now.tm_year + 1900;
  const int monthNow = now.tm_mon + 1;
  // The current year is cut to as many digits as the contract shows, so that the two can be
  // subtracted.
  const int modulus = digits.size() == 4 ? 100 : 10;
  int yearDiff = (value / 100) - (yearNow % modulus);
  // For "001" in December 2029 the difference 0 - 9 = -9 becomes 1, the year 2030. A contract of
  // last year wraps too, but to 99 or 9 years ahead, and is refused below.
  if (yearDiff < 0) yearDiff += modulus;  // the digits wrap at the century (decade)
  // For "1801" in December 2017 this is 1 * 12 + (1 - 12) = 1, so the order is taken; "1802" gives
  // 2 and is refused. A month already past in the same year gives a negative number and is refused
  // as well.
  const int ahead = yearDiff * 12 + (month - monthNow);
  return ahead >= 0 && ahead < 2;
}

bool COrderManager::CanCloseToday(COrder* pOrder) {
  // The exchange of the instrument record in the trading database, not the
  // exchange text on the order: only an exchange that keeps today's lots
  // apart takes a close-today as such.
  if (pOrder == nullptr || m_pFramework->m_pDataBaseProxy == nullptr) return false;
  Dealcore::CInstrument instrument;
  if (!m_pFramework->m_pDataBaseProxy->GetInstrumentBySymbol(pOrder->m_nProviderId, pOrder->m_strInstrumentID,
                                                             instrument))
    return false;
  return Dealcore::KeepsTodayApart(instrument.m_strExchangeID);
}

int COrderManager::GetClosePosition(COrder* pOrder) {
  if (pOrder == nullptr || m_pFramework->m_pDataBaseProxy == nullptr) return 0;
  // A buy closes a short and a sell closes a long, so the lots asked for are those opposite to the
  // order's side.
  const int direction = pOrder->IsBuy() ? Dealcore::posShort : Dealcore::posLong;
  return m_pFramework->m_pDataBaseProxy->GetClosePosition(pOrder->m_nProviderId, pOrder->m_InstrumentId,
                                                          pOrder->m_strInstrumentID, direction,
                                                          pOrder->m_nHedgeFlag, pOrder->m_nOpenClose);
}

int COrderManager::GetForzenQty(int instrumentId, int side, int hedgeFlag) {
  if (m_pFramework->m_pDataBaseProxy == nullptr) return 0;
  return m_pFramework->m_pDataBaseProxy->GetForzenQty(instrumentId, side, hedgeFlag);
}

std::string COrderManager::FormatOrderPrice(int instrumentId, double price, CInstrument* pInstrument) {
  if (instrumentId < 0) return std::string();
  if (pInstrument == nullptr && m_pFramework->m_pInstrumentManager != nullptr)
    pInstrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(instrumentId);
  if (pInstrument == nullptr) return std::string();
  char text[64];
  // The number of decimals follows the instrument's tick size. snprintf writes at most 63
  // characters and the terminator, so a huge price is cut short rather than written past the
  // buffer.
  std::snprintf(text, sizeof text, "%.*f", Util::GetMarketDataDecimalLen(pInstrument->m_dTickSize), price);
  return text;
}

void COrderManager::RegisterOrder(COrder* pOrder) {
  if (pOrder == nullptr) return;
  // An id is given once. Changing it later would break the link to m_mapOrder and to the cancel
  // key, both of which are built on it.
  if (pOrder->m_nID >= 0) {
    m_pFramework->AddLog("报单已经注册，请勿重复注册，报单ID:%d", pOrder->m_nID);
    return;
  }
  pOrder->m_nID = m_nNextOrderId.fetch_add(1);
}

void COrderManager::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the lookups are emptied. The orders stay in m_lstInputOrder until the destructor frees
  // them, but later reports no longer find them by id.
  m_mapOrder.clear();
  m_setCancelOrder.clear();
}

// --- cancel -----------------------------------------------------------------------------

bool COrderManager::Cancel(COrder* pOrder) {
  // Marks the order, sends the cancel command and undoes the marks when that fails. True means the
  // provider took the request; whether the order is really canceled is told later by a report to
  // ProcessExecutionReport.
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) return false;
  // The provider stays alive until the road is done with it.
  CFramework::CProviderPin pin(m_pFramework);
  std::string key;
  COrder snapshot;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    key = CancelKey(*pOrder);
    // The key is the gate against double cancels: whoever inserts it goes on, and a second call
    // for the same order gets false until a report, a failure or a disconnect removes it.
    if (!m_setCancelOrder.insert(key).second) return false;
    // The checks and log texts below read this copy, since a report may change the order as soon
    // as the lock is released.
    snapshot = *pOrder;
  }
  // Each refusal after the key was inserted has to take it out again, or the order could not be
  // canceled later.
  auto refuse = [this, &key]() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_setCancelOrder.erase(key);
    return false;
  };
  CTradeProvider* provider = FindProvider(pOrder->m_nProviderId);
  if (provider == nullptr || !provider->IsConnected()) {
    m_pFramework->AddLog("账号没有连接");
    return refuse();
  }
  if (snapshot.m_nStatus == Dealcore::osNew) {
    m_pFramework->AddLog("不能撤销未发出的报单,%s", snapshot.ToString().c_str());
    return refuse();
  }
  if (snapshot.IsFinal()) {
    m_pFramework->AddLog("报单已经完成，不能撤销,%s", snapshot.ToString().c_str());
    return refuse();
  }
  CMsg* msg = nullptr;
  int previous = 0;
  bool finished = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A report may have finished the order since the look above.
    finished = pOrder->IsFinal();
    // The look and the change of status share one lock. Otherwise a report could finish the order
    // in between and its final status would be overwritten with osPendingCancel.
    if (!finished) {
      previous = pOrder->m_nStatus;
      pOrder->m_nStatus = Dealcore::osPendingCancel;
      msg = NewCommand(Dealcore::ertCancelNotAcknowledged, Dealcore::cmdCancel, *pOrder, false);
      m_lstExecutionMessage.push_back(msg);
    } else {
      snapshot = *pOrder;
    }
  }
  if (finished) {
    m_pFramework->AddLog("报单已经完成，不能撤销,%s", snapshot.ToString().c_str());
    return refuse();
  }
  CExecutionCommond command(*RecordOf<CExecutionCommond>(msg));
  m_pFramework->m_pMsgBuffer->Dispatch(msg);
  if (FindProvider(pOrder->m_nProviderId) != provider || !provider->Send(&command)) {
    std::string text;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The old status comes back only if the order is still pending cancel. A report that came in
      // during the sending has set a newer status, and that one must stand.
      if (pOrder->m_nStatus == Dealcore::osPendingCancel) pOrder->m_nStatus = previous;
      m_setCancelOrder.erase(key);
      text = pOrder->ToString();
    }
    m_pFramework->AddLog("撤单发送失败,%s", text.c_str());
    DispatchOrderMsg(mtActionOrderFailed, pOrder);
    return false;
  }
  return true;
}

// Works from the orders the database returns, not from the kept ones, and counts the requests that
// went out. An order refused by Cancel, for example because its cancel is already under way, is
// not counted.
int COrderManager::CancelAll(int strategyId) {
  std::vector<COrder> orders;
  GetNoTradeOrders(-1, std::string(), std::string(), strategyId, orders);
  int sent = 0;
  for (COrder& order : orders)
    if (Cancel(&order)) ++sent;
  return sent;
}

void COrderManager::CancelOrder(int strategyId, const std::string& exchangeId, const std::string& instrumentId) {
  std::vector<COrder> orders;
  GetNoTradeOrders(-1, instrumentId, exchangeId, strategyId, orders);
  for (COrder& order : orders) {
    COrder copy(order);
    Cancel(&copy);
  }
}

void COrderManager::GetNoTradeOrders(int providerId, const std::string& instrumentId, const std::string& exchangeId,
                                     int strategyId, std::vector<COrder>& orders) {
  // Without a database the list stays as it was, so CancelAll and CancelOrder find nothing to
  // cancel.
  if (m_pFramework->m_pDataBaseProxy == nullptr) return;
  m_pFramework->m_pDataBaseProxy->GetNoTradeOrder(providerId, instrumentId, exchangeId, strategyId, orders);
}

bool COrderManager::GetExistingOrder(COrder* pOrder, std::vector<COrder>& orders) {
  if (pOrder == nullptr || pOrder->m_nProviderId < 0 || m_pFramework->m_pDataBaseProxy == nullptr) return false;
  return m_pFramework->m_pDataBaseProxy->GetExistingOrder(pOrder, orders);
}

// --- replace --------------------------------------------------------------------------------

bool COrderManager::ReplaceOrder(COrder* pOrder, COrder* pReplacement, Dealcore::ReplaceOrderMethod* pMethod,
                                 bool bFlag) {
  // A replacement is a cancel followed by a new order. This method files the pair and sends the
  // cancel; ProcessReplaceOrder sends the new order once the broker confirms. True therefore means
  // that the cancel went out, not that the new order exists.
  if (pOrder == nullptr || pOrder->m_nProviderId < 0) return false;
  CFramework::CProviderPin pin(m_pFramework);
  CTradeProvider* provider = FindProvider(pOrder->m_nProviderId);
  if (provider == nullptr) {
    m_pFramework->AddLog("账号没有连接");
    return false;
  }
  if (pReplacement != nullptr) {
    CInstrument* instrument = m_pFramework->m_pInstrumentManager != nullptr
                                  ? m_pFramework->m_pInstrumentManager->GetInstrumentBySymbol(
                                        provider->GetProviderId(), pReplacement->m_strInstrumentID)
                                  : nullptr;
    if (instrument == nullptr) {
      m_pFramework->AddLog("报单合约不存在");
      return false;
    }
    // The replacement is fitted before anything is filed or canceled, so one that cannot be priced
    // leaves the old order in the market.
    if (!CheckOrder(pReplacement, instrument)) return false;
  }
  if (m_pFramework->m_pDataBaseProxy == nullptr) return false;
  CReplaceOrder* replace;
  {
    // The order may be a kept one that reports update.
    COrder order;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      order = *pOrder;
    }
    replace = m_pFramework->m_pDataBaseProxy->GetReplaceOrder(&order, pReplacement, pMethod);
  }
  if (replace == nullptr) return false;
  const std::string key = CancelKey(replace->m_oldOrder);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An order whose cancel is already under way is turned away here, before a pair is filed that
    // Cancel would refuse anyway.
    if (replace->m_oldOrder.IsPending() || m_setCancelOrder.count(key) != 0) {
      delete replace;
      return false;
    }
  }
  if (!bFlag) replace->m_newOrder.m_nActionType = 2;
  const int providerId = pOrder->m_nProviderId;
  const std::string orderKey = replace->m_oldOrder.GetKey();
  bool duplicate = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CReplaceOrder*>& pending = m_mapReplaceOrder[providerId];
    // One pair per order key: ProcessReplaceOrder takes the first match and stops, so a second
    // pair with the same key would stay behind.
    for (CReplaceOrder* other : pending)
      if (other->m_oldOrder.GetKey() == orderKey) duplicate = true;
    // The pair has to be filed before the cancel is sent. The canceled report can arrive on
    // another thread before Cancel returns, and it must find the pair here.
    if (!duplicate) pending.push_back(replace);
    else if (pending.empty()) m_mapReplaceOrder.erase(providerId);
  }
  if (duplicate) {
    m_pFramework->AddLog("改单已经提交");
    delete replace;
    return false;
  }
  // The cancel goes first: a refused cancel leaves no replacement behind and
  // raises no replacement event.
  COrder old(replace->m_oldOrder);
  if (!Cancel(&old)) {
    bool removed = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_mapReplaceOrder.find(providerId);
      if (it != m_mapReplaceOrder.end()) {
        // The pair may be gone already, taken by a report or a disconnect on another thread.
        // Whoever takes it out of the map frees it, so it is deleted below only if it was still
        // found here.
        auto r = std::find(it->second.begin(), it->second.end(), replace);
        if (r != it->second.end()) {
          it->second.erase(r);
          removed = true;
        }
        if (it->second.empty()) m_mapReplaceOrder.erase(it);
      }
    }
    if (removed) delete replace;
    return false;
  }
  m_pFramework->m_pMsgBuffer->EmitNewReplaceOrder(replace);
  return true;
}

CReplaceOrder* COrderManager::GetReplaceOrder(COrder* pOrder) {
  // Looks without taking: the pair stays filed and owned by the manager, so the pointer is good
  // only until a report or a disconnect removes it.
  if (pOrder == nullptr || !pOrder->IsCanceled()) return nullptr;
  const std::string key = pOrder->GetKey();
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapReplaceOrder.find(pOrder->m_nProviderId);
  if (it == m_mapReplaceOrder.end()) return nullptr;
  for (CReplaceOrder* r : it->second)
    if (r->m_oldOrder.GetKey() == key) return r;
  return nullptr;
}

bool COrderManager::ProcessReplaceOrder(COrder* pOrder) {
  // Answers true when a waiting pair was found, even if nothing was left to send or the new order
  // failed. ProcessExecutionReport then leaves out the plain canceled event.
  if (pOrder == nullptr || !pOrder->IsCanceled()) return false;
  const std::string key = pOrder->GetKey();
  CReplaceOrder* replace = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapReplaceOrder.find(pOrder->m_nProviderId);
    if (it == m_mapReplaceOrder.end()) return false;
    for (auto r = it->second.begin(); r != it->second.end(); ++r) {
      if ((*r)->m_oldOrder.GetKey() == key) {
        replace = *r;
        // Taking the pair out under the lock makes this call its one owner, so no other thread can
        // send the same replacement or free it.
        it->second.erase(r);
        break;
      }
    }
    if (it->second.empty()) m_mapReplaceOrder.erase(it);
  }
  if (replace == nullptr) return false;
  m_pFramework->m_pMsgBuffer->EmitReplaceOrderCanceled(replace);
  // What the canceled order traded is not ordered again.
  const int qty = std::max(0, replace->m_newOrder.m_nQty - std::max(0, pOrder->m_CumQty));
  // A replacement for 10 after 4 have traded goes out for 6. When the old order traded 10 or more,
  // no order is sent and only the pair is freed.
  if (qty > 0) {
    COrder* order = new COrder(replace->m_newOrder);
    order->Reset();
    // A new order of its own: a new id, no broker identity or fills of the
    // replaced order.
    order->m_nID = -1;
    order->m_nQty = qty;
    order->m_strConfirmId.clear();
    order->m_strOrigOrdId.clear();
    order->m_nSessionId = 0;
    order->m_nFrontId = 0;
    order->m_CumQty = 0;
    order->m_LeavesQty = qty;
    order->m_dAvgPrice = 0;
    m_pFramework->m_pMsgBuffer->EmitReplaceSendNewOrder(order);
    // Send takes the order over on success; on failure it still belongs here. m_mutex must not be
    // held at this point, because Send locks it itself.
    if (!Send(order, false, true)) delete order;
  }
  delete replace;
  return true;
}

void COrderManager::RemoveProviderReplaceOrder(int providerId) {
  if (providerId < 0) return;
  std::vector<CReplaceOrder*> pending;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapReplaceOrder.find(providerId);
    if (it != m_mapReplaceOrder.end()) {
      // The pointers are moved out under the lock and deleted after it, which keeps the locked
      // stretch short and runs no destructors inside it.
      pending.swap(it->second);
      m_mapReplaceOrder.erase(it);
    }
    // The provider's cancels in flight will not be answered on this
    // connection.
    const std::string prefix = std::to_string(providerId);
    for (auto k = m_setCancelOrder.begin(); k != m_setCancelOrder.end();) {
      // The character after the prefix must be a separator. For provider 1 the key "12#5" also
      // begins with "1", but a "2" follows, so the cancel of provider 12 is left alone.
      if (k->size() > prefix.size() && k->compare(0, prefix.size(), prefix) == 0 &&
          ((*k)[prefix.size()] == '#' || (*k)[prefix.size()] == ':'))
        k = m_setCancelOrder.erase(k);
      else
        ++k;
    }
  }
  for (CReplaceOrder* r : pending) delete r;
}

void COrderManager::RemoveAllReplaceOrder() {
  std::map<int, std::vector<CReplaceOrder*>> pending;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    pending.swap(m_mapReplaceOrder);
  }
  for (auto& [provider, list] : pending)
    for (CReplaceOrder* r : list) delete r;
}

void COrderManager::OnTradeDisconnected(Dealcore::CAccountData* pAccount) {
  // Only the waiting replacements and the cancel keys of this provider go; its kept orders stay as
  // they are.
  if (pAccount == nullptr || pAccount->m_nProviderId < 0) return;
  RemoveProviderReplaceOrder(pAccount->m_nProviderId);
}

// --- execution reports ---------------------------------------------------------------------

void COrderManager::ProcessExecutionReport(CExecutionReport* pReport) {
  // The report's own order works out its new state first; under the lock that state goes to the
  // kept order and the replacements and cancel keys are settled. The events come last and without
  // the lock, since their handlers may call Send or Cancel, which take it.
  if (pReport == nullptr) return;
  COrder& order = pReport->m_order;
  order.ProcessExecutionReport(pReport);
  const int type = pReport->m_nType;
  // ertCanceled is not counted here: a waiting replacement must survive until the switch below,
  // where ProcessReplaceOrder picks it up.
  const bool final = type == Dealcore::ertRejected || type == Dealcore::ertAllTraded || type == Dealcore::ertExpired;
  const std::string cancelKey = CancelKey(order);
  std::vector<CReplaceOrder*> dropped;
  bool endedBefore = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The order object its strategy holds follows the broker.
    if (COrder* kept = KeptLocked(order.m_nID)) {
      // The id alone is not enough: a report for another provider's order with the same number
      // must not overwrite this one.
      if (kept->m_nProviderId == order.m_nProviderId) {
        // Read before TakeReport overwrites the status it depends on.
        endedBefore = kept->IsFinal();
        TakeReport(*kept, order);
      }
    }
    if (final) DropReplacementsLocked(order, dropped);
    if (final || type == Dealcore::ertCancelRejected) m_setCancelOrder.erase(cancelKey);
  }
  for (CReplaceOrder* r : dropped) delete r;
  // A refused insert already ended the order (message 48): its strategy
  // heard of the failure then.
  if (type == Dealcore::ertRejected && endedBefore) return;

  CMsgBuffer* buffer = m_pFramework->m_pMsgBuffer;
  if (pReport->m_nLastStatus >= 0 && pReport->m_nLastStatus != order.m_nStatus)
    buffer->EmitOrderStatusChanged(pReport);
  switch (type) {
    case Dealcore::ertAccepted:
      buffer->EmitNewOrder(&order);
      break;
    case Dealcore::ertRejected:
      buffer->EmitOrderFailed(&order);
      break;
    case Dealcore::ertPartTraded:
      buffer->EmitOrderPartTraded(&order);
      break;
    case Dealcore::ertAllTraded:
      buffer->EmitOrderTraded(&order);
      buffer->EmitOrderDone(&order);
      break;
    case Dealcore::ertExpired:
      buffer->EmitOrderDone(&order);
      break;
    case Dealcore::ertCanceled: {
      // When a replacement takes over, the plain canceled event is left out, but the order is done
      // in either case.
      if (!ProcessReplaceOrder(&order)) buffer->EmitOrderCanceled(&order);
      buffer->EmitOrderDone(&order);
      std::lock_guard<std::mutex> lock(m_mutex);
      // The key goes last, so while the events run and the replacement is sent IsCancelPending
      // still answers true for the old order and a second cancel is refused.
      m_setCancelOrder.erase(cancelKey);
      break;
    }
    case Dealcore::ertCancelRejected:
      buffer->EmitActionOrderFailed(&order);
      break;
    default:
      break;
  }
}

// Moves the matching pairs to the caller's list instead of freeing them, so that the caller can
// delete them after it unlocks. Needs m_mutex held.
void COrderManager::DropReplacementsLocked(const COrder& order, std::vector<CReplaceOrder*>& dropped) {
  // A replacement waits for a cancel that will not come.
  auto it = m_mapReplaceOrder.find(order.m_nProviderId);
  if (it == m_mapReplaceOrder.end()) return;
  const std::string key = order.GetKey();
  for (auto r = it->second.begin(); r != it->second.end();) {
    // The id also finds a pair whose stored key differs from the one in the report. Negative ids
    // are kept out of that test, as two orders without a number would otherwise match.
    if ((*r)->m_oldOrder.GetKey() == key || ((*r)->m_oldOrder.m_nID >= 0 && (*r)->m_oldOrder.m_nID == order.m_nID)) {
      dropped.push_back(*r);
      r = it->second.erase(r);
    } else {
      ++r;
    }
  }
  if (it->second.empty()) m_mapReplaceOrder.erase(it);
}

// Ends an order whose insert was refused. pOrder comes back as the kept order when one matches,
// the object its strategy holds, and otherwise as the rejected one. False means there is nothing
// to announce: no order, or one that had already ended.
bool COrderManager::OnOrderInsertRejected(COrder* pRejected, COrder*& pOrder) {
  pOrder = pRejected;
  if (pRejected == nullptr) return false;
  std::vector<CReplaceOrder*> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    COrder* kept = KeptLocked(pRejected->m_nID);
    if (kept != nullptr && kept->m_nProviderId == pRejected->m_nProviderId) {
      if (kept->IsFinal()) return false;
      // The broker will never report on it: it ends here, rejected.
      kept->m_nStatus = Dealcore::osCanceled;
      // The submit status tells a refused insert from an ordinary cancel, as both leave the order
      // at osCanceled.
      kept->m_nSubmitStatus = Dealcore::ossInsertRejected;
      kept->m_nErrorId = pRejected->m_nErrorId;
      kept->m_StatusMsg = pRejected->m_StatusMsg;
      kept->m_LeavesQty = 0;
      pOrder = kept;
    }
    m_setCancelOrder.erase(CancelKey(*pOrder));
    // A replacement waiting for this order would wait for a cancel that can no longer come. As in
    // ProcessExecutionReport, the pairs are collected under the lock and deleted after it.
    DropReplacementsLocked(*pOrder, dropped);
  }
  for (CReplaceOrder* r : dropped) delete r;
  return true;
}

}  // namespace Zelv::Plotwork

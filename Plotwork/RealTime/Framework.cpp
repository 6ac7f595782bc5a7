/*
 * Owns the parts of the trading framework, joins them together and forwards calls to them. The
 * constructor builds the message bus, clocks, database proxy and managers, then starts an idle
 * thread that spaces out rate queries to the trade clients. Before a provider can be deleted,
 * ForgetProvider drops the references held to it and WaitThreadTurns waits for other threads that
 * may still be using it. The destructor stops the threads' work first, then removes the providers,
 * clears the managers and deletes the parts. Account, order and position queries go to the
 * database proxy, quotes to the quote manager.
 */
#include "Plotwork/RealTime/Framework.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/InnerFunc.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Tickhall/QuoteManager.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Tickhall/RuntimeDateTime.h"
#include "prefstore/GlobalSetting.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "../Manager/ProviderHolders.h"

namespace Zelv::Dealcore {

CFrameworkBase::CFrameworkBase() = default;
// Copying carries nothing over: a copy starts with its members' own defaults, and assignment
// leaves the target as it was.
CFrameworkBase::CFrameworkBase(const CFrameworkBase&) {}
CFrameworkBase& CFrameworkBase::operator=(const CFrameworkBase&) { return *this; }
CFrameworkBase::~CFrameworkBase() = default;

}  // namespace Zelv::Dealcore

namespace Zelv::Plotwork {

using Tickhall::CRuntimeDateTime;
using Util::CMsg;
using Util::CTimePoint;

namespace {

// This size includes the terminating zero, so a log message holds at most 254 bytes of text.
constexpr int kLogDataLen = 255;

// The length of the longest prefix of the text that ends on a whole GBK
// character (a lead byte 0x81-0xFE takes the next byte with it).
std::size_t WholeGbkLength(const char* text, std::size_t len) {
  // The scan has to start at the front, because a trailing byte can fall in the lead byte range
  // and the last byte alone does not tell which it is. For the bytes 41 B0 A1 B0 the index goes 0,
  // 1, 3; the last B0 would need a fifth byte, so the result is 3.
  std::size_t i = 0;
  while (i < len) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t width = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    if (i + width > len) break;
    i += width;
  }
  return i;
}

}  // namespace

// The order matters where one part is handed to another: the bus exists before the clocks give it
// their timer queues, the message manager takes the bus, and the quote manager takes the database
// proxy. The idle thread comes last because it walks the trade provider manager from its first
// turn.
CFramework::CFramework(std::string name, int mode) : m_strName(std::move(name)), m_nMode(mode) {
  m_pSetting = new Config::CGlobalSetting;
  m_pMsgBus = new CMsgBus(this);
  m_pLocalTime = new CRuntimeDateTime(1, mode);
  m_pMsgBus->SetLocalTimerQueue(m_pLocalTime->GetTimerQueue());
  m_pExchangeTime = new CRuntimeDateTime(0, mode);
  m_pMsgBus->SetExchangeTimerQueue(m_pExchangeTime->GetTimerQueue());
  m_pMsgBuffer = new CMsgBuffer(this);
  m_pMsgManager = new CMsgManager(this, m_pMsgBus);
  m_pDataBaseProxy = new Venuelink::CDataBaseProxy;
  m_pTradeProviderManager = new CTradeProviderManager(this);
  m_pMarketDataProviderManager = new CMarketDataProviderManager(this);
  m_pQuoteManager = new Tickhall::CQuoteManager(m_pDataBaseProxy);
  m_pStrategySessionManager = new CStrategySessionManager(this);
  m_pSubscriptionManager = new CSubscriptionManager(this);
  m_pOrderManager = new COrderManager(this);
  m_pParkedOrderManager = new CParkedOrderManager(this);
  m_pInstrumentManager = new CInstrumentManager(this);
  m_pPortfolioManager = new CPortfolioManager(this);
  m_pInnerFunc = new CInnerFunc(this);
  // Running before the thread exists: the destructor's stop cannot be lost.
  m_nIdleState.store(1);
  m_pIdleThread = new std::thread(&CFramework::IdleProcessThread, this);
}

CFramework::~CFramework() {
  // The idle loop runs only while the state is 1. It is joined before anything else is torn down,
  // because its turns use the trade providers; the join waits out the sleep or turn in progress.
  m_nIdleState.store(0);
  if (m_pIdleThread != nullptr) {
    m_pIdleThread->join();
    delete m_pIdleThread;
    m_pIdleThread = nullptr;
  }
  m_pMsgManager->Stop();
  // The clients leave the bus's pipes before the bus is cleared.
  RemoveAllProvider();
  // Clear calls the message manager and the message buffer without a null check, so it has to run
  // before the deletes below.
  Clear();
  delete m_pInnerFunc;
  m_pInnerFunc = nullptr;
  delete m_pMsgBuffer;
  m_pMsgBuffer = nullptr;
  delete m_pMsgManager;
  m_pMsgManager = nullptr;
  delete m_pMsgBus;
  m_pMsgBus = nullptr;
  delete m_pLocalTime;
  m_pLocalTime = nullptr;
  delete m_pExchangeTime;
  m_pExchangeTime = nullptr;
  delete m_pTradeProviderManager;
  m_pTradeProviderManager = nullptr;
  delete m_pMarketDataProviderManager;
  m_pMarketDataProviderManager = nullptr;
  delete m_pQuoteManager;
  m_pQuoteManager = nullptr;
  delete m_pStrategySessionManager;
  m_pStrategySessionManager = nullptr;
  delete m_pSubscriptionManager;
  m_pSubscriptionManager = nullptr;
  delete m_pOrderManager;
  m_pOrderManager = nullptr;
  delete m_pParkedOrderManager;
  m_pParkedOrderManager = nullptr;
  delete m_pInstrumentManager;
  m_pInstrumentManager = nullptr;
  delete m_pPortfolioManager;
  m_pPortfolioManager = nullptr;
  delete m_pSetting;
  m_pSetting = nullptr;
  // Deleted after the quote manager, which was given this proxy when it was built.
  delete m_pDataBaseProxy;
  m_pDataBaseProxy = nullptr;
}

// The state is 1 while running, 0 when asked to stop and -1 once the loop has ended. The turn lock
// is held for the whole walk over the providers but not during the sleep, so WaitThreadTurns is
// held up by real work only.
void CFramework::IdleProcessThread() {
  while (m_nIdleState.load() == 1) {
    Sleep(100);
    // A provider removed meanwhile is deleted only after this turn.
    std::lock_guard<std::mutex> turn(m_idleTurnLock);
    // Asked again because the stop may have come during the sleep or while waiting for the lock.
    if (m_nIdleState.load() != 1) break;
    const long now = static_cast<long>(wincompat::NowSeconds());
    // Each ready trade client gets at most one rate query per turn, none
    // within a second of its adapter's previous request; the rates of
    // instruments with lots or working orders first, commission rates
    // before margin rates.
    for (Dealcore::CTradeProvider* provider : m_pTradeProviderManager->GetTradeProviders()) {
      auto* client = dynamic_cast<CDurozEvovar*>(provider);
      if (client == nullptr || !client->IsWorking()) continue;
      const long last = client->GetLastRequestTime();
      // Both differences are needed. With the last request at second 100, now = 100 gives 0 and 0
      // and the client is skipped; now = 101 gives 1 and it is queried. If the clock was set back
      // to 99, the second difference is 1, so the client is queried rather than held up until the
      // clock catches up.
      if (now - last < 1 && last - now < 1) continue;
      client->QueryNextRate();
    }
  }
  m_nIdleState.store(-1);
}

// Waits for work that has already begun. A turn that starts later is not waited for, so the
// provider must be out of reach of lookups before this is called.
void CFramework::WaitThreadTurns() {
  // The idle thread skips this step, since it may be inside its own turn and would block on a
  // mutex it already holds. For other threads, taking the lock and letting it go is enough to see
  // the current turn end.
  if (m_pIdleThread == nullptr || m_pIdleThread->get_id() != std::this_thread::get_id()) {
    std::lock_guard<std::mutex> turn(m_idleTurnLock);
  }
  if (m_pMsgManager != nullptr) m_pMsgManager->WaitTurn();
  // A thread inside a send or cancel road finishes with the provider it
  // looked up; this thread's own pins are where we are.
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(m_pinLock);
  // With pins of T1, T1 and T2, a call from T1 waits only for T2 to leave. Counting its own pins
  // would make a thread that removes a provider from within a send wait for itself forever. An
  // empty list passes at once.
  m_pinReleased.wait(lock, [&] {
    return std::all_of(m_vecPins.begin(), m_vecPins.end(), [&](std::thread::id t) { return t == self; });
  });
}

// Take the pin before looking the provider up; a provider found first could be deleted before the
// pin is seen. A null framework makes a pin that does nothing.
CFramework::CProviderPin::CProviderPin(CFramework* pFramework) : m_pFramework(pFramework) {
  if (m_pFramework == nullptr) return;
  std::lock_guard<std::mutex> lock(m_pFramework->m_pinLock);
  m_pFramework->m_vecPins.push_back(std::this_thread::get_id());
}

CFramework::CProviderPin::~CProviderPin() {
  if (m_pFramework == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_pFramework->m_pinLock);
    auto& pins = m_pFramework->m_vecPins;
    // Only one entry is removed, so an outer pin of the same thread stays in force when an inner
    // one ends. The pin must be destroyed on the thread that made it, or its entry is not found
    // and other threads keep waiting.
    auto it = std::find(pins.begin(), pins.end(), std::this_thread::get_id());
    if (it != pins.end()) pins.erase(it);
  }
  // Notified after the lock is released, so a woken thread can take it straight away. All are
  // woken because each waiter ignores different pins, its own.
  m_pFramework->m_pinReleased.notify_all();
}

void CFramework::ForgetProvider(Dealcore::CProvider* pProvider) {
  if (pProvider == nullptr) return;
  // Every session (running or stopped), every strategy (children included)
  // and every scenario default of this framework.
  ProviderHolders::Forget(this, pProvider);
  // The subscription manager looks its ids up among the market data providers, so a trade
  // provider's id must not be used there. Passing false drops the record without calling the
  // provider that is going away.
  if (m_pSubscriptionManager != nullptr && dynamic_cast<Dealcore::CMarketDataProvider*>(pProvider) != nullptr)
    m_pSubscriptionManager->UnSubscribe(pProvider->m_nProviderId, false);
}

// Setting the mode already in force changes nothing. A real change removes all providers while the
// old mode is still stored, so they have to be added again afterwards.
void CFramework::SetMode(int nMode) {
  if (nMode == m_nMode.load()) return;
  m_pTradeProviderManager->RemoveAllProvider();
  m_pMarketDataProviderManager->RemoveAllProvider();
  m_nMode.store(nMode);
  // The local clock follows the system clock again, or stands for replay.
  m_pLocalTime->SetMode(nMode == 1 ? 1 : 0);
}

void CFramework::RemoveAllProvider() {
  m_pMarketDataProviderManager->RemoveAllProvider();
  m_pTradeProviderManager->RemoveAllProvider();
}

Dealcore::CTradeProvider* CFramework::GetTradeProvider(int nId) {
  return m_pTradeProviderManager->GetProviderByID(nId);
}

Dealcore::CTradeProvider* CFramework::GetFirstTradeProvider() { return m_pTradeProviderManager->GetFirstProvider(); }

Dealcore::CTradeProvider* CFramework::GetTradeProviderByAccount(const std::string& userId,
                                                                const std::string& brokerId) {
  return m_pTradeProviderManager->GetProviderByAccount(userId, brokerId);
}

void CFramework::GetTradeProvider(std::vector<Dealcore::CTradeProvider*>& providers, bool bOnlyTrading) {
  m_pTradeProviderManager->GetTradingProvider(providers, bOnlyTrading);
}

void CFramework::GetTradingProvider(std::vector<int>& ids) {
  ids.clear();
  std::vector<Dealcore::CTradeProvider*> providers;
  // Passing true restricts the list to trading providers; the caller gets their ids and no
  // pointers.
  m_pTradeProviderManager->GetTradingProvider(providers, true);
  for (Dealcore::CTradeProvider* p : providers) ids.push_back(p->m_nProviderId);
}

Dealcore::CConnectionInfo* CFramework::GetConnInfoById(int nId) {
  Dealcore::CTradeProvider* p = m_pTradeProviderManager->GetProviderByID(nId);
  return p != nullptr ? p->GetConnectionInfo() : nullptr;
}

Dealcore::CMarketDataProvider* CFramework::GetFirstMarketDataProvider() {
  return m_pMarketDataProviderManager->GetFirstProvider();
}

Dealcore::CMarketDataProvider* CFramework::GetMarketDataProviderByType(int nType) {
  return m_pMarketDataProviderManager->GetProviderByType(nType);
}

Dealcore::CMarketDataProvider* CFramework::GetMarketDataProvider(int nId) {
  return m_pMarketDataProviderManager->GetProviderById(nId);
}

// The instrument names its trade provider, whose connection info then picks the matching market
// data provider. The request goes straight to that provider, and no entry is made here in the
// subscription manager. True means it was handed over, not that the provider was connected.
bool CFramework::Subscribe(Dealcore::CInstrument* pInstrument) {
  if (pInstrument == nullptr || pInstrument->m_nProviderId < 0) return false;
  Dealcore::CTradeProvider* trade = m_pTradeProviderManager->GetProviderByID(pInstrument->m_nProviderId);
  if (trade == nullptr) return false;
  Dealcore::CConnectionInfo* pInfo = trade->GetConnectionInfo();
  ZELV_ASSERT(pInfo != NULL);
  Dealcore::CMarketDataProvider* md = m_pMarketDataProviderManager->GetMarketDataProvider(pInfo);
  if (md == nullptr) return false;
  md->Subscribe(pInstrument);
  return true;
}

// There is no return value, so a null instrument, a negative provider id or an unknown provider
// drops the request silently. AddQryCommission behaves the same way.
void CFramework::AddQryMargin(Dealcore::CInstrument* pInstrument, int hedgeFlag) {
  if (pInstrument == nullptr || pInstrument->m_nProviderId < 0) return;
  if (Dealcore::CTradeProvider* p = m_pTradeProviderManager->GetProviderByID(pInstrument->m_nProviderId))
    p->AddQueryMargin(pInstrument->m_strSymbol, hedgeFlag);
}

void CFramework::AddQryCommission(Dealcore::CInstrument* pInstrument) {
  if (pInstrument == nullptr || pInstrument->m_nProviderId < 0) return;
  if (Dealcore::CTradeProvider* p = m_pTradeProviderManager->GetProviderByID(pInstrument->m_nProviderId))
    p->AddQueryCommission(pInstrument->m_strSymbol);
}

// Sets these keys without looking at what they hold, so call it before applying settings that
// should win over the defaults.
void CFramework::LoadDefaultSetting() {
  m_pSetting->SetBoolSetting("FixPriceDirection", false);
  m_pSetting->SetBoolSetting("UseLimitPrice", false);
  m_pSetting->SetNumberSetting("MarketOrderTick", 10.0);
}

// The logger is kept in the message manager, not here, and AddLogV asks for it anew on every call.
void CFramework::SetLogger(Util::CMsgLogger* pLogger) { m_pMsgManager->SetLogger(pLogger); }

Util::CMsgLogger* CFramework::GetLogger() const { return m_pMsgManager->GetLogger(); }

void CFramework::SetMsgDispatch(CMsgDispatch* pDispatch) { m_pMsgManager->SetMsgDispatch(pDispatch); }

// The format follows printf, so the arguments must match its specifiers. Text from outside belongs
// behind a "%s", not in the format itself.
void CFramework::AddLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AddLogV(format, args);
  va_end(args);
}

// Runs the logger on the calling thread. Without a logger or a format the call ends before
// anything is allocated or formatted.
void CFramework::AddLogV(const char* format, va_list args) {
  Util::CMsgLogger* logger = GetLogger();
  if (logger == nullptr || format == nullptr) return;
  CMsg* msg = new CMsg(mtLog, kLogDataLen, false, 0);
  char* data = msg->GetData();
  // The message has a fixed length, so the bytes behind the text are zeroed rather than left
  // undefined.
  std::memset(data, 0, kLogDataLen);
  const int n = std::vsnprintf(data, kLogDataLen, format, args);
  // vsnprintf returns the length the full text would have had. A text of 254 bytes fits; one of
  // 300 returns 300 and leaves 254 bytes plus the zero. If the last of those is a lone lead byte,
  // keep becomes 253 and that byte is zeroed.
  if (n >= kLogDataLen) {
    // Cut: no half of a double-byte character at the end.
    std::size_t keep = WholeGbkLength(data, std::strlen(data));
    std::memset(data + keep, 0, static_cast<std::size_t>(kLogDataLen) - keep);
  }
  logger->OnMsg(msg);
  // The message lives only until OnMsg returns, so a logger that needs the text later must copy
  // it.
  delete msg;
}

// Empties the managers but keeps them, so the framework can go on being used. The bus is cleared
// first, and EmitClear goes out last, when the managers are already empty.
void CFramework::Clear() {
  m_pMsgManager->ClearBus();
  if (m_pInstrumentManager != nullptr) m_pInstrumentManager->RemoveAllInstrument();
  if (m_pSubscriptionManager != nullptr) m_pSubscriptionManager->Clear();
  // The order manager forgets its id index and cancels in flight; its ids
  // keep counting.
  if (m_pOrderManager != nullptr) m_pOrderManager->Clear();
  if (m_pPortfolioManager != nullptr) m_pPortfolioManager->Clear();
  m_pMsgBuffer->EmitClear();
}

CTimePoint CFramework::GetLocalTime() { return m_pLocalTime->GetTime(); }

CTimePoint CFramework::GetExchangeTime() { return m_pExchangeTime->GetTime(); }

Dealcore::CDepthMarketData* CFramework::GetMarketData(int instrumentId) {
  return m_pQuoteManager->GetMarketData(instrumentId);
}

// The second argument is not used; the bar is looked up by instrument id alone.
Dealcore::CBarData* CFramework::GetBarData(int instrumentId, int) { return m_pQuoteManager->GetBarData(instrumentId); }

bool CFramework::GetMarketData(Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote) {
  return m_pQuoteManager->GetMarketData(code, quote);
}

int CFramework::GetNextGuid(int kind) { return m_pDataBaseProxy->GetNextGuid(kind); }

// Draws on the same source as GetNextGuid, so for one kind the two methods share their numbers and
// do not count separately.
int CFramework::GetNextKey(int kind) { return m_pDataBaseProxy->GetNextGuid(kind); }

// From here to GetClosePosition the answers come from the database proxy, not from the order or
// portfolio manager. The proxy is used without a null check, so these calls are valid only between
// construction and destruction.
bool CFramework::HasOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side) {
  return m_pDataBaseProxy->HasOrderByStratgegy(strategyId, instrumentId, untradedOnly, openClose, side);
}

bool CFramework::GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                                    std::vector<Dealcore::COrder>& orders) {
  return m_pDataBaseProxy->GetOrderByStrategy(strategyId, instrumentId, untradedOnly, openClose, side, orders);
}

bool CFramework::GetTradingAccount(int provider, Dealcore::CTradingAccount& account) {
  return m_pDataBaseProxy->GetTradingAccount(provider, account);
}

bool CFramework::GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts) {
  return m_pDataBaseProxy->GetTradingAccount(provider, accounts);
}

bool CFramework::GetPosition(int provider, std::vector<Dealcore::CPosition>& positions) {
  return m_pDataBaseProxy->GetPosition(provider, positions);
}

bool CFramework::GetPosition(int provider, int instrumentId, int direction,
                             std::vector<Dealcore::CPosition>& positions) {
  return m_pDataBaseProxy->GetPosition(provider, instrumentId, direction, positions);
}

bool CFramework::GetPositionDetail(int provider, std::vector<Dealcore::CPositionDetail>& details) {
  return m_pDataBaseProxy->GetPositionDetail(provider, details);
}

bool CFramework::GetPositionDetail(int provider, int instrumentId, std::vector<Dealcore::CPositionDetail>& details) {
  return m_pDataBaseProxy->GetPositionDetail(provider, instrumentId, details);
}

bool CFramework::GetOrder(int provider, int instrumentId, int status, std::vector<Dealcore::COrder>& orders,
                          int filter) {
  return m_pDataBaseProxy->GetOrder(provider, instrumentId, status, orders, filter);
}

bool CFramework::GetTrade(int provider, int instrumentId, std::vector<Dealcore::CTrade>& trades) {
  return m_pDataBaseProxy->GetTrade(provider, instrumentId, trades);
}

bool CFramework::GetNoTradeOrder(int provider, int instrumentId, std::vector<Dealcore::COrder>& orders) {
  return m_pDataBaseProxy->GetNoTradeOrder(provider, instrumentId, orders);
}

bool CFramework::GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges) {
  return m_pDataBaseProxy->GetExchange(provider, exchanges);
}

bool CFramework::GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                               Dealcore::CInstrument& instrument) {
  return m_pDataBaseProxy->GetInstrument(provider, symbol, exchangeId, instrument);
}

bool CFramework::GetInstrument(int provider, const std::string& exchangeId,
                               std::vector<Dealcore::CInstrument*>& instruments, bool withRates) {
  return m_pDataBaseProxy->GetInstrument(provider, exchangeId, instruments, withRates);
}

int CFramework::GetClosePosition(int provider, int instrumentId, const std::string& instrumentText, int direction,
                                 int hedgeFlag, int openClose) {
  return m_pDataBaseProxy->GetClosePosition(provider, instrumentId, instrumentText, direction, hedgeFlag,
                                            openClose);
}

}  // namespace Zelv::Plotwork

namespace Zelv::Plotwork {

// The destructor sets each manager pointer to null after deleting it. This method and those below
// test for that, so they answer with null, false, an empty string or an untouched list when their
// manager is gone.
Dealcore::CInstrument* CFramework::GetInstrumentById(int id) {
  return m_pInstrumentManager != nullptr ? m_pInstrumentManager->GetInstrumentById(id) : nullptr;
}

Dealcore::CInstrument* CFramework::GetInstrumentBySymbol(int providerId, const std::string& symbol) {
  return m_pInstrumentManager != nullptr ? m_pInstrumentManager->GetInstrumentBySymbol(providerId, symbol) : nullptr;
}

// The price is formatted by the order manager for the order's own instrument id. A null order
// gives an empty string.
std::string CFramework::FormatOrderPrice(Dealcore::COrder* pOrder) {
  if (pOrder == nullptr || m_pOrderManager == nullptr) return std::string();
  return m_pOrderManager->FormatOrderPrice(pOrder->m_InstrumentId, pOrder->m_dPrice, nullptr);
}

// Nothing is returned, so the caller has to look at the orders list to learn what was created;
// without an order manager it stays as passed in.
void CFramework::CreateOrderList(int strategyId, double price, int side, bool bAutomatic, int openClose, int qty,
                                 Dealcore::CInstrument* pInstrument, bool bFlag, int hedgeFlag, int nUnused,
                                 int priceType, std::vector<int>& providers, std::vector<Dealcore::COrder*>& orders) {
  if (m_pOrderManager == nullptr) return;
  m_pOrderManager->CreateOrderList(strategyId, price, side, bAutomatic, openClose, qty, pInstrument, bFlag, hedgeFlag,
                                   nUnused, priceType, providers, orders);
}

void CFramework::GetLocalConditionOrder(int instrumentId, std::vector<Dealcore::CParkedOrder>& orders) {
  if (m_pParkedOrderManager != nullptr) m_pParkedOrderManager->GetLocalConditionOrder(instrumentId, orders);
}

bool CFramework::AddNewParkedOrder(Dealcore::COrder* pOrder, int nType, int nUnused,
                                   Dealcore::COrderCondition* pCondition) {
  return m_pParkedOrderManager != nullptr &&
         m_pParkedOrderManager->AddNewParkedOrder(pOrder, nType, nUnused, pCondition);
}

CStrategyBase* CFramework::GetStrategyByName(const std::string& name) {
  return m_pStrategySessionManager != nullptr ? m_pStrategySessionManager->GetStrategyByName(name) : nullptr;
}

}  // namespace Zelv::Plotwork

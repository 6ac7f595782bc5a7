/*
 * Links one trading connection to the framework: it owns the API proxy, the report queue and the
 * connection info, and passes orders and queries to the proxy. Connect builds the queue, registers
 * the provider and creates the adapter; DisConnect takes down the adapter and the queue.
 * m_connectLock puts connecting and disconnecting in sequence, while m_apiLock guards the adapter
 * and m_pMsgQueue: shared for requests, exclusive for creating and destroying. Where both are
 * needed, m_connectLock comes first. Reports travel from the adapter through the queue to the
 * framework's trade pipe.
 */
#include "Plotwork/Component/DurozEvovar.h"

#include <atomic>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "wincompat/Codepage.h"

namespace Zelv::Plotwork {

using namespace Dealcore;
using Venuelink::CTradeApiProxy;

namespace {

constexpr int kWaitStepMs = 100;
// One value for all instances in the process. WaitConnected reads it once at its start, so a
// change does not affect a wait in progress.
std::atomic<int> g_syncConnectTimeoutMs{CDurozEvovar::kSyncConnectTimeoutMs};

// The trading database the proxies answer from (null: none).
memdb::Database* TradingDatabase() {
  Venuelink::CDataBase* db = Venuelink::CDataBase::PeekInstance();
  return db != nullptr && db->IsOpen() ? &db->GetDatabase() : nullptr;
}

// Frees what is still queued (undelivered results).
void FreeQueued(Util::CMsgQueue* pQueue) {
  while (Util::CMsg* msg = pQueue->Pop()) DeleteMsg(msg);
}

}  // namespace

// Returns the previous value, so a caller can put it back.
int CDurozEvovar::SetSyncConnectTimeoutMs(int ms) { return g_syncConnectTimeoutMs.exchange(ms); }

CDurozEvovar::CDurozEvovar(CFramework* pFramework, int clientType)
    : CConnectionProvider(clientType),
      CTradeProvider(clientType),
      m_pTradeApiProxy(new CTradeApiProxy(TradingDatabase())),
      m_pMsgQueue(nullptr),
      m_pFramework(pFramework) {}

// Disconnecting comes first because the adapter was given m_pConnectionInfo and must be gone
// before that is freed.
CDurozEvovar::~CDurozEvovar() {
  DisConnect();
  delete m_pTradeApiProxy;
  m_pTradeApiProxy = nullptr;
  delete m_pConnectionInfo;
  m_pConnectionInfo = nullptr;
}

// --- connection ----------------------------------------------------------------

int CDurozEvovar::GetConnStatus() const {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy != nullptr ? m_pTradeApiProxy->GetConnStatus() : 0;
}

bool CDurozEvovar::HasApi() const {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy != nullptr && m_pTradeApiProxy->GetApi() != nullptr;
}

int CDurozEvovar::GetApiStatus() const {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy != nullptr ? m_pTradeApiProxy->GetApiStatus() : tasStopped;
}

// Only tasIdle counts; without a proxy GetApiStatus gives tasStopped, hence false.
bool CDurozEvovar::IsWorking() const { return GetApiStatus() == tasIdle; }

long CDurozEvovar::GetLastRequestTime() const {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy != nullptr ? m_pTradeApiProxy->GetLastRequestTime() : 0;
}

// The lock covers only the read of the pointer. DisConnect deletes the queue, so a caller must not
// keep the result beyond that.
Util::CMsgQueue* CDurozEvovar::GetMsgQueue() const {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pMsgQueue;
}

int CDurozEvovar::Connect(CConnectionInfo* pInfo) {
  bool bSync = false;
  {
    std::lock_guard<std::mutex> connecting(m_connectLock);
    // Logged in, or an adapter at work (start-up, vendor reconnection): a
    // second adapter on the same queue would deliver every report twice.
    if (IsConnect() || HasApi()) return 0;
    if (pInfo == nullptr) return -1;
    // From here the object owns pInfo and frees the one it replaces. Passing the stored pointer
    // again is allowed, and then nothing may be deleted.
    if (pInfo != m_pConnectionInfo) {
      delete m_pConnectionInfo;
      m_pConnectionInfo = pInfo;
    }
    bSync = pInfo->m_nSyncConnect == 1;
    bool created = false;
    std::string why;  // the adapter's reason when it could not start
    {
      std::unique_lock<std::shared_mutex> lock(m_apiLock);
      // The queue is made and added to the pipe before CreateApi, so that reports have a reader
      // from the first one on.
      if (m_pMsgQueue == nullptr) {
        m_pMsgQueue = new Util::CMsgQueue;
        if (m_pFramework != nullptr) m_pFramework->m_pMsgBus->GetTradePipe()->AddMsgQueue(m_pMsgQueue);
      }
    }
    if (m_pFramework != nullptr) m_pFramework->m_pTradeProviderManager->AddProvider(this);
    {
      std::unique_lock<std::shared_mutex> lock(m_apiLock);
      Venuelink::TradeApiConnParam param;
      param.m_nProviderId = m_nProviderId;
      param.m_pConnInfo = m_pConnectionInfo;
      param.m_pMsgQueue = m_pMsgQueue;
      param.m_pLogger = m_pFramework != nullptr ? m_pFramework->GetLogger() : nullptr;
      param.m_pCommissionProvider = m_pCommissionProvider;
      created = m_pTradeApiProxy->CreateApi(m_nClientType, param);
      // param ends with this block, so its error text is copied out for the log, which is written
      // after m_apiLock is released.
      why = param.m_strError;
    }
    // An asynchronous connect ends here: 0 means that the adapter was created, not that the login
    // succeeded.
    if (created && !bSync) return 0;
    if (!created) {
      if (m_pFramework != nullptr)
        m_pFramework->AddLog("%s: 交易接口创建失败%s%s", m_pConnectionInfo->GetConnectionInfo().c_str(),
                             why.empty() ? "" : ": ", wincompat::Utf8ToGbk(why).c_str());
    }
    if (created && bSync) {
      // The wait runs without the connect lock: a second Connect meanwhile
      // answers 0 at once, a DisConnect ends the wait.
    } else {
      // A failed creation still leaves a queue in the pipe and a registered provider; both are
      // undone here.
      DisConnectLocked();
      if (m_pFramework != nullptr) m_pFramework->m_pTradeProviderManager->UnRegisterProvider(this);
      return -1;
    }
  }
  // Reached only by a synchronous connect whose adapter was created. The wait holds no lock, so
  // m_connectLock is taken again for the teardown that DisConnectLocked does.
  if (WaitConnected()) return 0;
  std::lock_guard<std::mutex> connecting(m_connectLock);
  DisConnectLocked();
  if (m_pFramework != nullptr) m_pFramework->m_pTradeProviderManager->UnRegisterProvider(this);
  return -1;
}

bool CDurozEvovar::WaitConnected() {
  const int timeout = g_syncConnectTimeoutMs.load();
  // The connection is tested before the timeout, so a login that completes by the last check still
  // counts. With a timeout of 250 the checks fall at about 0, 100, 200 and 300 ms, and the one at
  // 300 gives up.
  for (int waited = 0;; waited += kWaitStepMs) {
    if (IsConnected()) return true;
    const int apiStatus = GetApiStatus();
    std::string who = m_pConnectionInfo != nullptr ? m_pConnectionInfo->GetConnectionInfo() : std::string();
    if (apiStatus == tasLoginFailed) {
      if (m_pFramework != nullptr) m_pFramework->AddLog("%s: 交易登录失败", who.c_str());
      return false;
    }
    if (!HasApi()) return false;  // disconnected meanwhile
    if (waited >= timeout) {
      if (m_pFramework != nullptr) m_pFramework->AddLog("%s: 交易连接超时(%d毫秒)", who.c_str(), timeout);
      return false;
    }
    Sleep(kWaitStepMs);
  }
}

void CDurozEvovar::DisConnect() {
  std::lock_guard<std::mutex> connecting(m_connectLock);
  DisConnectLocked();
}

// The caller must hold m_connectLock. The exclusive m_apiLock makes DestoryApi wait for requests
// in progress. A repeated call finds m_pMsgQueue null and returns early.
void CDurozEvovar::DisConnectLocked() {
  Util::CMsgQueue* queue = nullptr;
  {
    std::unique_lock<std::shared_mutex> lock(m_apiLock);
    if (m_pTradeApiProxy != nullptr) m_pTradeApiProxy->DestoryApi();
    queue = m_pMsgQueue;
    m_pMsgQueue = nullptr;
  }
  if (queue == nullptr) return;
  // Nothing pushes onto the queue once the adapter is gone; the pipe's Pop
  // reads it only under the pipe's lock, which DeleteMsgQueye takes.
  if (m_pFramework != nullptr) m_pFramework->m_pMsgBus->GetTradePipe()->DeleteMsgQueye(queue);
  FreeQueued(queue);
  delete queue;
}

// --- orders ----------------------------------------------------------------------

bool CDurozEvovar::Send(CExecutionCommond* pCommond) {
  if (pCommond == nullptr) return false;
  switch (pCommond->m_nCommondType) {
    case cmdNew: {
      if (pCommond->m_bReplaceExisting) {
        std::vector<COrder> existing;
        bool found = false;
        {
          // The shared lock ends with this block, so Replace runs without it. Were it still held,
          // a call from the order manager back into this class would lock m_apiLock twice on one
          // thread.
          std::shared_lock<std::shared_mutex> lock(m_apiLock);
          found = m_pTradeApiProxy->GetExistOrder(&pCommond->m_order, existing);
        }
        // Only the first match is replaced; with no match the order goes out as a new one.
        if (found && !existing.empty()) return Replace(&existing.front(), &pCommond->m_order, nullptr);
      }
      std::shared_lock<std::shared_mutex> lock(m_apiLock);
      return m_pTradeApiProxy->SendOrder(&pCommond->m_order) == 0;
    }
    case cmdCancel: {
      std::shared_lock<std::shared_mutex> lock(m_apiLock);
      return m_pTradeApiProxy->SendOrderAction(pCommond->m_order) == 0;
    }
    case cmdReplace:
      // The command carries a single order, which serves as both the old and the new one.
      return Replace(&pCommond->m_order, &pCommond->m_order, nullptr);
    default:
      ZELV_ASSERT(false);
      return false;
  }
}

bool CDurozEvovar::Replace(COrder* pOld, COrder* pNew, ReplaceOrderMethod* pMethod) {
  // Replacing is left to the order manager, so without a framework it fails even when the adapter
  // is connected.
  if (m_pFramework == nullptr || m_pFramework->m_pOrderManager == nullptr) return false;
  return m_pFramework->m_pOrderManager->ReplaceOrder(pOld, pNew, pMethod, false);
}

// --- forwards to the proxy -------------------------------------------------------

int CDurozEvovar::GetMaxHand(int instrumentId, bool bOpen) {
  // This and the forwards below take m_apiLock shared: they can run side by side, but not while
  // the adapter is being created or destroyed. The proxy pointer is not tested, as it is set from
  // the constructor to the destructor.
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetMaxHand(instrumentId, bOpen);
}

bool CDurozEvovar::Request(int nType, char* pData) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  // Without an adapter nothing is asked (the proxy would report a broken
  // invariant for what is only a request on a closed connection).
  if (m_pTradeApiProxy->GetApi() == nullptr) return false;
  return m_pTradeApiProxy->Request(nType, pData);
}

void CDurozEvovar::AddQueryMargin(std::string instrumentId, int hedgeFlag) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  m_pTradeApiProxy->AddQueryMargin(std::move(instrumentId), hedgeFlag);
}

void CDurozEvovar::AddQueryCommission(std::string instrumentId) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  m_pTradeApiProxy->AddQueryCommission(std::move(instrumentId));
}

bool CDurozEvovar::QueryNextRate() {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->QueryNextRate();
}

bool CDurozEvovar::GetTradingAccount(CTradingAccount& account) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetTradingAccount(account);
}

bool CDurozEvovar::GetPosition(int instrumentId, int direction, std::vector<CPosition>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetPosition(instrumentId, direction, out);
}

// Leaves the locking to the overload; taking m_apiLock here too would lock it twice on one thread.
bool CDurozEvovar::GetPosition(std::vector<CPosition>& out) { return GetPosition(-1, -1, out); }

bool CDurozEvovar::GetPositionDetail(int instrumentId, std::vector<CPositionDetail>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetPositionDetail(instrumentId, out);
}

bool CDurozEvovar::GetPositionDetail(std::vector<CPositionDetail>& out) { return GetPositionDetail(-1, out); }

bool CDurozEvovar::GetOrder(int instrumentId, int status, std::vector<COrder>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetOrder(instrumentId, status, out);
}

bool CDurozEvovar::GetTrade(int instrumentId, std::vector<CTrade>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetTrade(instrumentId, out);
}

bool CDurozEvovar::GetNoTradeOrder(int instrumentId, std::vector<COrder>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetNoTradeOrder(instrumentId, out);
}

bool CDurozEvovar::GetExchange(std::vector<CExchange>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetExchange(out);
}

bool CDurozEvovar::GetInstrument(std::string exchangeId, std::vector<CInstrument*>& out, bool bWithRates) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetInstrument(std::move(exchangeId), out, bWithRates);
}

bool CDurozEvovar::GetAllInstrument(std::vector<CInstrumentLongCode>& out) {
  std::shared_lock<std::shared_mutex> lock(m_apiLock);
  return m_pTradeApiProxy->GetAllInstrument(out);
}

}  // namespace Zelv::Plotwork

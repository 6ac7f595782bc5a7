/*
 * Keeps a market data provider connected through one or more adapters, each with its own thread,
 * and spreads the subscribed instruments over them. Connect opens the first adapter, Subscribe
 * opens another when the last is full, and DisConnect takes all of them down. An adapter's thread
 * creates the api, records the result and then parks until it is told to stop. The adapters share
 * one message queue, registered with the framework's market data pipe. Locks are taken in the
 * order m_connectLock, m_lock, then an adapter's m_mutex.
 */
#include "Plotwork/Component/MarketDataClient.h"

#include <atomic>
#include <map>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/util/MsgQueue.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/SubscriptionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBus.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "wincompat/Codepage.h"

namespace Zelv::Plotwork {

using namespace Dealcore;
using Venuelink::CMarketDataApiProxy;

namespace {

// WaitReady polls in steps of this length, so a timeout is rounded up to a whole step: 250 ms
// gives checks at 0, 100, 200 and 300 ms, and the last one gives up.
constexpr int kWaitStepMs = 100;
std::atomic<int> g_syncConnectTimeoutMs{CMarketDataClient::kSyncConnectTimeoutMs};

}  // namespace

// --- CMarketDataApiThread ----------------------------------------------------------

CMarketDataApiThread::CMarketDataApiThread() : m_pDataApiProxy(new CMarketDataApiProxy) {}

CMarketDataApiThread::~CMarketDataApiThread() {
  // The thread uses the proxy in RunThread, so it has to be joined before the proxy is deleted.
  StopAndJoin();
  delete m_pDataApiProxy;
  m_pDataApiProxy = nullptr;
}

bool CMarketDataApiThread::IsConnected() const {
  return m_pDataApiProxy != nullptr && m_pDataApiProxy->GetConnStatus() == csReady;
}

// The result is 0 while CreateApi is still running, then 1 for success or -1 for failure.
int CMarketDataApiThread::GetCreateResult() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(m_mutex));
  return m_nCreated;
}

std::string CMarketDataApiThread::GetCreateError() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(m_mutex));
  return m_strCreateError;
}

void CMarketDataApiThread::WaitCreated() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Without a thread nothing would ever set m_nCreated, and the wait below would not end.
  if (m_pThread == nullptr) return;
  m_cond.wait(lock, [this] { return m_nCreated != 0; });
}

void CMarketDataApiThread::StopAndJoin() {
  {
    // The flag is set under the mutex so that the thread cannot test it, find it false and then
    // miss the notification.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
  }
  m_cond.notify_all();
  // The join runs without the mutex, because the thread needs it to wake up and leave its wait.
  // The pointer is cleared afterwards, so the second call, from the destructor after DisConnect,
  // does nothing here.
  if (m_pThread != nullptr) {
    if (m_pThread->joinable()) m_pThread->join();
    delete m_pThread;
    m_pThread = nullptr;
  }
}

// --- CMarketDataClient -------------------------------------------------------------

int CMarketDataClient::SetSyncConnectTimeoutMs(int ms) { return g_syncConnectTimeoutMs.exchange(ms); }

CMarketDataClient::CMarketDataClient(CFramework* pFramework, int clientType)
    : CConnectionProvider(clientType),
      CMarketDataProvider(clientType),
      m_nMaxSubscribe(2000),
      m_pMsgQueue(nullptr),
      m_pFramework(pFramework) {}

CMarketDataClient::~CMarketDataClient() {
  DisConnect();
  if (m_pMsgQueue != nullptr) {
    while (Util::CMsg* msg = m_pMsgQueue->Pop()) DeleteMsg(msg);
    delete m_pMsgQueue;
    m_pMsgQueue = nullptr;
  }
  delete m_pConnectionInfo;
  m_pConnectionInfo = nullptr;
}

// Reduces the states of all adapters to one. No adapters give csCreated and all ready gives
// csReady; a mix with at least one ready, or adapters that are all still csCreated, gives
// csLoggedIn; anything else gives 2. For example, one ready adapter beside a csDisconnected one
// still reports csLoggedIn.
int CMarketDataClient::GetConnStatus() const {
  std::vector<int> statuses;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (CMarketDataApiThread* t : m_vecThread) statuses.push_back(t->m_pDataApiProxy->GetConnStatus());
  }
  int status = csCreated;
  if (!statuses.empty()) {
    bool allReady = true, othersCreated = true, anyReady = false;
    for (int s : statuses) {
      if (s == csReady) {
        anyReady = true;
      } else {
        allReady = false;
        if (s != csCreated) othersCreated = false;
      }
    }
    if (allReady)
      status = csReady;
    else if (othersCreated || anyReady)
      status = csLoggedIn;
    else
      status = 2;
  }
  const_cast<std::atomic<int>&>(m_nConnStatus).store(status);
  return status;
}

// Takes ownership of pInfo once it has passed the checks, and keeps it even when the connect then
// fails. While adapters exist the call returns 0 and leaves pInfo with the caller. Only
// m_nSyncConnect equal to 1 makes the result mean a ready connection; otherwise 0 says no more
// than that the first adapter was started.
int CMarketDataClient::Connect(CConnectionInfo* pInfo) {
  CMarketDataApiThread* first = nullptr;
  {
    std::lock_guard<std::mutex> connecting(m_connectLock);
    if (GetThreadCount() > 0) return 0;
    if (pInfo == nullptr || pInfo->m_pBroker == nullptr) return -1;
    if (pInfo != m_pConnectionInfo) {
      delete m_pConnectionInfo;
      m_pConnectionInfo = pInfo;
    }
    m_nClientType = pInfo->m_pBroker->m_nPlatformType;
    if (m_pMsgQueue == nullptr) m_pMsgQueue = new Util::CMsgQueue;
    if (!m_bQueueRegistered && m_pFramework != nullptr) {
      m_pFramework->m_pMsgBus->GetMarketDataPipe()->AddMsgQueue(m_pMsgQueue);
      m_bQueueRegistered = true;
    }
    if (m_pFramework != nullptr) m_pFramework->m_pMarketDataProviderManager->AddProvider(this);
    if (pInfo->m_nSyncConnect != 1) {
      CreateMarketDataThread(false);
      return 0;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    first = CreateThreadLocked();
  }
  // The wait runs without the connect lock: a DisConnect meanwhile ends it.
  if (WaitReady(first) == 1) return 0;
  // DisConnect takes m_connectLock itself, so it can be called only after the block above has
  // released it.
  DisConnect();
  if (m_pFramework != nullptr) m_pFramework->m_pMarketDataProviderManager->UnRegisterProvider(this);
  return -1;
}

CMarketDataApiThread* CMarketDataClient::CreateMarketDataThread(bool bWait) {
  CMarketDataApiThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    thread = CreateThreadLocked();
  }
  if (bWait) WaitReady(thread);
  return thread;
}

// The caller holds m_lock. The thread starts running at once, but cannot publish its result before
// m_pThread is stored, since both happen under the adapter's m_mutex.
CMarketDataApiThread* CMarketDataClient::CreateThreadLocked() {
  auto* thread = new CMarketDataApiThread;
  {
    std::lock_guard<std::mutex> lock(thread->m_mutex);
    thread->m_pThread = new std::thread(&CMarketDataClient::RunThread, this, thread);
  }
  m_vecThread.push_back(thread);
  return thread;
}

// Polls one adapter until it is ready (1), or fails, is removed or times out (-1). Holding m_lock
// during each check keeps DisConnect from taking the adapter off the list and deleting it midway;
// the sleep runs without the lock so that DisConnect can get in.
int CMarketDataClient::WaitReady(CMarketDataApiThread* pThread) {
  const int timeout = g_syncConnectTimeoutMs.load();
  const std::string who = m_pConnectionInfo != nullptr ? m_pConnectionInfo->GetConnectionInfo() : std::string();
  for (int waited = 0;; waited += kWaitStepMs) {
    {
      // A DisConnect meanwhile has taken the thread away.
      std::lock_guard<std::mutex> lock(m_lock);
      bool present = false;
      for (CMarketDataApiThread* t : m_vecThread) present = present || t == pThread;
      if (!present) return -1;
      if (pThread->IsConnected()) return 1;
      const int created = pThread->GetCreateResult();
      const int status = pThread->m_pDataApiProxy->GetConnStatus();
      if (created == -1 || status == csDisconnected) {
        const std::string why = created == -1 ? pThread->GetCreateError() : std::string();
        if (m_pFramework != nullptr)
          m_pFramework->AddLog("%s: %s%s%s", who.c_str(), created == -1 ? "行情接口创建失败" : "行情登录失败",
                               why.empty() ? "" : ": ", wincompat::Utf8ToGbk(why).c_str());
        return -1;
      }
    }
    if (waited >= timeout) {
      if (m_pFramework != nullptr) m_pFramework->AddLog("%s: 行情连接超时(%d毫秒)", who.c_str(), timeout);
      return -1;
    }
    Sleep(kWaitStepMs);
  }
}

void CMarketDataClient::RunThread(CMarketDataApiThread* pThread) {
  ZELV_ASSERT(pThread && pThread->m_pDataApiProxy);
  if (pThread == nullptr) return;
  int created = -1;
  Venuelink::MarketDataApiConnParam param;
  if (pThread->m_pDataApiProxy != nullptr) {
    param.m_nProviderId = m_nProviderId;
    param.m_pConnInfo = m_pConnectionInfo;
    param.m_pMsgQueue = m_pMsgQueue;
    created = pThread->m_pDataApiProxy->CreateApi(m_nClientType, param) ? 1 : -1;
  }
  std::unique_lock<std::mutex> lock(pThread->m_mutex);
  pThread->m_nCreated = created;
  if (created == -1) pThread->m_strCreateError = param.m_strError;
  pThread->m_cond.notify_all();
  // Parked until the client disconnects; a stop that came first is kept.
  pThread->m_cond.wait(lock, [pThread] { return pThread->m_bStop; });
}

// Holds m_connectLock throughout, so a new Connect waits until the old adapters are gone. Each
// adapter's m_held is deleted with it, so after a reconnect the instruments have to be subscribed
// again.
void CMarketDataClient::DisConnect() {
  std::lock_guard<std::mutex> connecting(m_connectLock);
  std::vector<CMarketDataApiThread*> threads;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Emptying the list first makes a running WaitReady return -1, and the slow joins below then
    // run without m_lock.
    threads.swap(m_vecThread);
  }
  for (CMarketDataApiThread* t : threads) {
    // The adapter is destroyed only after the thread's CreateApi returned.
    t->WaitCreated();
    if (t->m_pDataApiProxy != nullptr) t->m_pDataApiProxy->DestoryApi();
    t->StopAndJoin();
    delete t;
  }
  if (m_bQueueRegistered && m_pFramework != nullptr) {
    m_pFramework->m_pMsgBus->GetMarketDataPipe()->DeleteMsgQueye(m_pMsgQueue);
    m_bQueueRegistered = false;
  }
}

int CMarketDataClient::GetThreadCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_vecThread.size());
}

std::vector<int> CMarketDataClient::GetSubscribeCounts() const {
  std::vector<int> out;
  std::lock_guard<std::mutex> lock(m_lock);
  for (CMarketDataApiThread* t : m_vecThread) out.push_back(t->m_held.GetCount());
  return out;
}

std::vector<CMarketDataApiThread*> CMarketDataClient::GetThreads() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_vecThread;
}

// --- subscriptions -------------------------------------------------------------------

void CMarketDataClient::Subscribe(CSubscribeInstrument* pSubscribe) {
  ZELV_ASSERT(pSubscribe);
  if (pSubscribe == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  // Instruments an adapter already holds go to that adapter again.
  std::map<CMarketDataApiThread*, CSubscribeInstrument> again;
  std::vector<std::pair<std::string, std::string>> fresh;  // exchange, instrument
  // Drops repeats within one request, so that an instrument takes a single place in the room
  // count.
  CSubscribeInstrument seen;
  for (auto& [exchange, ids] : pSubscribe->m_mapSubscribe) {
    if (exchange.empty()) continue;
    for (const std::string& id : ids) {
      if (id.empty() || seen.Contains(id, exchange)) continue;
      seen.AddSubscribe(CInstrumentLongCode(id, exchange));
      CMarketDataApiThread* holder = nullptr;
      for (CMarketDataApiThread* t : m_vecThread)
        if (t->m_held.Contains(id, exchange)) holder = t;
      if (holder != nullptr)
        again[holder].AddSubscribe(CInstrumentLongCode(id, exchange));
      else
        fresh.emplace_back(exchange, id);
    }
  }
  for (auto& [thread, set] : again) thread->m_pDataApiProxy->Subscribe(&set);
  if (fresh.empty()) return;

  // The others fill the last adapter and open new ones.
  CMarketDataApiThread* current = nullptr;
  int room = 0;
  if (m_vecThread.empty()) {
    current = CreateThreadLocked();
    room = m_nMaxSubscribe;
  } else {
    current = m_vecThread.back();
    room = m_nMaxSubscribe - current->m_held.GetCount();
    if (room <= 0) {
      current = CreateThreadLocked();
      room = m_nMaxSubscribe;
    }
  }
  CSubscribeInstrument* batch = nullptr;
  // Fills the current adapter and sends its batch when room reaches 0. With a limit of 2000, 1990
  // held and 25 new instruments, the first 10 go to the last adapter, a new one is opened and the
  // remaining 15 are sent after the loop. If exactly 10 are new, the adapter just opened stays
  // empty and takes the next request.
  for (auto& [exchange, id] : fresh) {
    if (batch == nullptr) batch = new CSubscribeInstrument;
    CInstrumentLongCode code(id, exchange);
    batch->AddSubscribe(code);
    current->m_held.AddSubscribe(code);
    if (--room == 0) {
      current->m_pDataApiProxy->Subscribe(batch);
      delete batch;
      batch = nullptr;
      current = CreateThreadLocked();
      room = m_nMaxSubscribe;
    }
  }
  if (batch != nullptr) {
    if (batch->GetCount() > 0) current->m_pDataApiProxy->Subscribe(batch);
    delete batch;
  }
}

void CMarketDataClient::Subscribe(CInstrumentLongCode& code) {
  CSubscribeInstrument set;
  set.AddSubscribe(code);
  Subscribe(&set);
}

void CMarketDataClient::Subscribe(CInstrument* pInstrument) {
  if (pInstrument == nullptr) return;
  CSubscribeInstrument set;
  set.AddSubscribe(pInstrument);
  Subscribe(&set);
}

void CMarketDataClient::UnSubscribe(std::vector<std::string>& /*ids*/) {}

void CMarketDataClient::UnSubscribe(std::string /*id*/) {}

void CMarketDataClient::PreSubscribe(CSubscribeInstrument* pSubscribe) {
  if (pSubscribe == nullptr || m_pFramework == nullptr || m_pFramework->m_pSubscriptionManager == nullptr) return;
  m_pFramework->m_pSubscriptionManager->AddSubscribe(m_nProviderId, pSubscribe);
}

CSubscribeInstrument* CMarketDataClient::GetSubscribeMarketData() {
  if (m_nProviderId < 0 || m_pFramework == nullptr || m_pFramework->m_pSubscriptionManager == nullptr)
    return nullptr;
  return m_pFramework->m_pSubscriptionManager->GetSubscribeMarketData(m_nProviderId);
}

}  // namespace Zelv::Plotwork

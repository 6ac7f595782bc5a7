/*
 * Runs the request side of a trading connection. Requests wait in m_reqMsgQueue, and one thread,
 * started by the first of them, sends them in order with a pause after each; results, logs and
 * errors leave through m_pMsgQueue. m_reqLock guards the request queues and is recursive because
 * ProcessRequestMsg runs under it and may call back into this class. Once the API status is
 * negative it stays negative: new requests are freed and outgoing messages are deleted. Rate
 * queries dropped from the queue go back to the rate queues, to be asked again later.
 */
#include "Venuelink/trade/TradeApi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/CommissionMarginRate.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/QueryRate.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/trade/ApiText.h"
#include "ctp/CtpRecords.h"
#include "memdb/Memdb.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "wincompat/SafeName.h"
#include "wincompat/UserFolders.h"

namespace Zelv::Venuelink {

using Dealcore::ETradeApiStatus;
using Util::CMsg;

namespace {
constexpr std::uint32_t kRequestPauseMs = 300;
constexpr std::uint32_t kIdlePauseMs = 100;
}  // namespace

CTradeApi::CTradeApi(int clientType)
    : CDataApi(clientType),
      m_nOrderRef(0),
      m_bOrderRefValid(true),
      m_tLastRequestTime(static_cast<std::int32_t>(wincompat::NowSeconds())),
      m_bInstrumentReady(false),
      m_nFrontId(0),
      m_nSessionId(0),
      m_pCommissionProvider(nullptr),
      m_pMsgQueue(nullptr),
      m_nLockDepth(0),
      m_nThreadStatus(0),
      m_pThread(nullptr),
      m_bThreadStopped(false),
      m_pInFlight(nullptr),
      m_bDropInFlight(false),
      m_nApiStatus(Dealcore::tasCreated),
      m_pDb(nullptr) {
  m_nConnStatus = Dealcore::csCreated;
  m_nApiType = Dealcore::atTrade;
}

CTradeApi::~CTradeApi() {
  // The thread must be gone before the queues are freed, since it works on their messages.
  StopThread();
  std::lock_guard<std::recursive_mutex> lk(m_reqLock);
  for (CMsg* p : m_reqMsgQueue) FreeRequestMsg(p);
  m_reqMsgQueue.clear();
  for (CMsg* p : m_returnQueue) FreeRequestMsg(p);
  m_returnQueue.clear();
  for (CMsg* p : m_idleMsgQueue) delete p;
  m_idleMsgQueue.clear();
}

int CTradeApi::QueryMarginRate(Dealcore::CQueryMarginRateItem* pItem) {
  if (!pItem) return -1;
  return ReqQryInstrumentMarginRate(pItem->m_szInstrumentId, static_cast<char>(pItem->m_nHedgeFlag));
}

int CTradeApi::QueryCommissionRate(Dealcore::CQueryCommissionRateItem* pItem) {
  if (!pItem) return -1;
  return ReqQryInstrumentCommissionRate(pItem->m_szInstrumentId);
}

// Looks up this provider's orders with the same instrument, open/close, side and hedge flag, and
// appends those for which IsNoTrade holds. Entries already in out are kept, and the result is true
// only when this call added one.
bool CTradeApi::GetExistOrder(Dealcore::COrder* pOrder, std::vector<Dealcore::COrder>& out) {
  if (m_nProviderId < 0 || !pOrder || !m_pDb) return false;
  memdb::AttachScope attach(*m_pDb);
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, m_nProviderId)
      .eq(&COrderTable::m_strInstrumentID, pOrder->m_strInstrumentID)
      .eq(&COrderTable::m_nOpenClose, pOrder->m_nOpenClose)
      .eq(&COrderTable::m_nSide, pOrder->m_nSide)
      .eq(&COrderTable::m_nHedgeFlag, pOrder->m_nHedgeFlag);
  memdb::Cursor<COrderTable> c(*m_pDb);
  std::size_t before = out.size();
  if (c.select(q) > 0) {
    do {
      if (c->IsNoTrade()) out.push_back(static_cast<const Dealcore::COrder&>(*c));
    } while (c.next());
  }
  return out.size() > before;
}

int CTradeApi::ProcessRequestMsg(CMsg*) { return 0; }
int CTradeApi::ProcessIdleMsg(CMsg*) { return 0; }
std::string CTradeApi::FormatMsg(CMsg*) { return {}; }

int CTradeApi::GetMaxHand(int, bool) {
  if (m_pDb) memdb::AttachScope attach(*m_pDb);
  return 0;
}

CMsg* CTradeApi::NewRequestMsg(int nType, int nLen) const { return NewStampedMsg(nType, nLen, m_pConnectionInfo); }

void CTradeApi::FreeRequestMsg(CMsg* pMsg) {
  if (!pMsg) return;
  if (pMsg->GetData() && pMsg->GetDataLen() > 0 && !pMsg->m_bObject) {
    // A login record holds the password: nothing of it outlives the message.
    volatile char* p = pMsg->GetData();
    // Written through a volatile pointer, so the compiler cannot leave out the wipe as a store to
    // memory that is about to be freed.
    for (int i = 0; i < pMsg->GetDataLen(); ++i) p[i] = 0;
  }
  delete pMsg;
}

// Takes ownership of pMsg, which is either queued or freed at once when the API has stopped. The
// caller must not touch it after the call.
void CTradeApi::AddRequestMsg(CMsg* pMsg) {
  if (!pMsg) return;
  std::lock_guard<std::recursive_mutex> lk(m_reqLock);
  ++m_nLockDepth;
  // StopThread sets m_bThreadStopped under this same lock, so no new thread can start after it has
  // taken m_pThread.
  if (m_nApiStatus.load() < 0 || m_bThreadStopped) {
    --m_nLockDepth;
    FreeRequestMsg(pMsg);
    return;
  }
  m_reqMsgQueue.push_back(pMsg);
  if (!m_pThread) {
    // Set before the thread exists, so a stop can only come after it.
    m_nThreadStatus.store(1);
    m_pThread = new std::thread([this] { RequestThread(); });
  }
  --m_nLockDepth;
}

void CTradeApi::AddIdleMsg(CMsg* pMsg) {
  if (!pMsg) return;
  std::lock_guard<std::recursive_mutex> lk(m_reqLock);
  m_idleMsgQueue.push_back(pMsg);
}

// Takes ownership whatever the result: a message that cannot be pushed is deleted, so pMsg must
// not be used after false either.
bool CTradeApi::AddTradeMsg(CMsg* pMsg, bool bLast) {
  if (!pMsg) return false;
  if (m_pMsgQueue && m_nApiStatus.load() >= 0) {
    pMsg->m_bLast = bLast;
    m_pMsgQueue->Push(pMsg);
    return true;
  }
  delete pMsg;
  return false;
}

// pText must come from new[], as it is freed with delete[] when the message cannot be delivered.
// The message data holds the pointer and not the characters, so a delivered text stays allocated
// for the receiver to free.
bool CTradeApi::AddSettlementTextMsg(char* pText) {
  if (!pText) return false;
  CMsg* msg = NewStampedMsg(kMsgSettlementText, static_cast<int>(sizeof(char*)), m_pConnectionInfo);
  std::memcpy(msg->GetData(), &pText, sizeof pText);
  // One test of the status: a message that is not delivered frees its text.
  if (m_pMsgQueue && m_nApiStatus.load() >= 0) {
    msg->m_bLast = true;
    m_pMsgQueue->Push(msg);
    return true;
  }
  delete[] pText;
  delete msg;
  return false;
}

namespace {
constexpr std::int64_t kMaxOrderRef = 999999999999LL;  // 12 digits
}  // namespace

bool CTradeApi::SetOrderRefFromMax(const std::string& maxOrderRef) {
  // Blanks around the digits are the vendor's padding.
  std::size_t b = maxOrderRef.find_first_not_of(' ');
  std::size_t e = maxOrderRef.find_last_not_of(' ');
  std::string digits = b == std::string::npos ? std::string() : maxOrderRef.substr(b, e - b + 1);
  // Twelve digits at most also keep std::stoll within its range; a text of blanks alone is refused
  // as empty.
  bool ok = !digits.empty() && digits.size() <= 12;
  for (char c : digits) ok = ok && c >= '0' && c <= '9';
  if (!ok) {
    // TakeOrderRef refuses every order while this flag is false.
    m_bOrderRefValid.store(false);
    AddErrorLog("%s", ("最大报单引用不是数字,不能下单:" + maxOrderRef).c_str());
    return false;
  }
  m_nOrderRef.store(std::stoll(digits));
  m_bOrderRefValid.store(true);
  return true;
}

// Hands out the counter's value and moves the counter on in one atomic step, so two threads cannot
// take the same number. With the counter at 41, ref becomes "000000000041" and the counter 42; the
// leading zeros make references sort as text in the order of their numbers.
int CTradeApi::TakeOrderRef(std::string& ref) {
  if (!m_bOrderRefValid.load()) {
    AddErrorLog("%s", "报单引用无效,报单被拒绝");
    return -1;
  }
  std::int64_t cur = m_nOrderRef.load();
  do {
    // A failed exchange loads the current value into cur, so the range is tested again in each
    // round. 999999999999 is still given out, and the next call is refused.
    if (cur < 0 || cur > kMaxOrderRef) {
      AddErrorLog("%s", "报单引用超过12位,报单被拒绝");
      return -1;
    }
  } while (!m_nOrderRef.compare_exchange_weak(cur, cur + 1));
  char buf[24];
  std::snprintf(buf, sizeof buf, "%012lld", static_cast<long long>(cur));
  ref = buf;
  return 0;
}

// Text beyond kErrorLogLen is cut. Variable text belongs in an argument for "%s", as the callers
// here do it, because a percent sign inside the format itself would be read as a conversion.
void CTradeApi::AddErrorLog(const char* format, ...) {
  if (!format) return;
  CMsg* msg = NewStampedMsg(kMsgErrorLog, kErrorLogLen, m_pConnectionInfo);
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(msg->GetData(), kErrorLogLen, format, ap);
  va_end(ap);
  AddTradeMsg(msg, true);
}

void CTradeApi::AddMsgLog(CMsg* pMsg) {
  if (m_pLogger && pMsg) m_pLogger->OnMsg(pMsg);
}

// Reports the connection together with the stored account row of this provider. Without a database
// or a matching row the message still goes out, with the record as it was constructed.
void CTradeApi::OnTradeConnected() {
  m_nConnStatus = Dealcore::csReady;
  CMsg* msg = CMsg::Emplace<CAccountDataTable>(kMsgTradeConnected, kApiStampLen);
  FillApiStamp(msg->GetExtData(), m_pConnectionInfo);
  auto* rec = reinterpret_cast<CAccountDataTable*>(msg->GetData());
  if (m_pDb) {
    memdb::AttachScope attach(*m_pDb);
    memdb::Query<CAccountDataTable> q;
    q.eq(&CAccountDataTable::m_nProviderId, m_nProviderId);
    memdb::Cursor<CAccountDataTable> c(*m_pDb);
    if (c.select(q) > 0) {
      *rec = *c;
      // Set after the row is copied, because the copy replaces the whole record.
      rec->m_pConnectionInfo = m_pConnectionInfo;
    }
  }
  AddTradeMsg(msg, true);
}

// m_answers decides whether the query goes out now, waits for its pause to pass or is covered by
// one already under way. One that waits is sent later by the request thread through
// SendDueLotsQuery.
void CTradeApi::AskLotsAgain(bool lotsWrong) {
  if (m_answers.AskAgain(wincompat::NowTicks(), lotsWrong)) SendLotsQuery();
}

void CTradeApi::SendLotsQuery() { ReqQryInvestorPositionDetail(""); }

void CTradeApi::SendDueLotsQuery() {
  if (m_answers.TakeDue(wincompat::NowTicks())) SendLotsQuery();
}

// Sends the queued requests one at a time until the status is no longer 1, and sets it to -1 on
// leaving. The lock is held during each call and released for the pause after it, which is when
// other threads can add requests. A nonzero result leaves the request at the front, so it is tried
// again before those behind it.
void CTradeApi::RequestThread() {
  while (m_nThreadStatus.load() == 1) {
    // An ask for the lots that waited for its turn, or one whose answer has
    // not come within its bound.
    SendDueLotsQuery();
    std::unique_lock<std::recursive_mutex> lk(m_reqLock);
    ++m_nLockDepth;
    while (m_nThreadStatus.load() == 1 && !m_reqMsgQueue.empty()) {
      // Looked at before every request too: a queue that never empties
      // does not hold it back.
      SendDueLotsQuery();
      CMsg* pMsg = m_reqMsgQueue.front();
      // Tells DropQueuedRequests, when it is called from inside ProcessRequestMsg, that this
      // message is still in use and must not be freed.
      m_pInFlight = pMsg;
      m_bDropInFlight = false;
      int result = ProcessRequestMsg(pMsg);
      m_pInFlight = nullptr;
      if (m_bDropInFlight) {
        // A disconnection inside the call dropped the queue around it.
        m_bDropInFlight = false;
        m_reqMsgQueue.pop_front();
        // A request that went out is finished. One that did not goes through m_returnQueue, where
        // a rate query gets back to its rate queue and other requests are just freed.
        if (result != 0) {
          m_returnQueue.push_back(pMsg);
        } else {
          FreeRequestMsg(pMsg);
        }
      } else if (result == 0) {
        if (pMsg->GetType() == rtUserLogin && pMsg->GetData()) {
          // The logger never sees the password.
          volatile char* p = pMsg->GetData();
          for (int i = 0; i < pMsg->GetDataLen(); ++i) p[i] = 0;
        }
        AddMsgLog(pMsg);
        m_reqMsgQueue.pop_front();
        FreeRequestMsg(pMsg);
      }
      m_tLastRequestTime.store(static_cast<std::int32_t>(wincompat::NowSeconds()));
      std::deque<CMsg*> back;
      back.swap(m_returnQueue);
      --m_nLockDepth;
      lk.unlock();
      // Outside the request lock: the rate queues call back into it.
      for (CMsg* p : back) {
        ReturnRateQuery(p);
        FreeRequestMsg(p);
      }
      // The pause follows a failed request too, so a request that keeps failing is not repeated in
      // a tight loop.
      wincompat::ClockSleep(kRequestPauseMs);
      lk.lock();
      ++m_nLockDepth;
    }
    --m_nLockDepth;
    lk.unlock();
    if (m_nThreadStatus.load() != 1) break;
    wincompat::ClockSleep(kIdlePauseMs);
  }
  m_nThreadStatus.store(-1);
}

// Returns the status found before the stop. A second call finds no thread and has nothing to join.
// Another thread must not hold m_reqLock when it calls this: the request thread may be waiting for
// that lock, and join would then never return.
int CTradeApi::StopThread() {
  int found = m_nApiStatus.exchange(Dealcore::tasStopped);
  std::thread* t = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lk(m_reqLock);
    m_bThreadStopped = true;
    if (m_nThreadStatus.load() == 1) m_nThreadStatus.store(0);
    // Taken and cleared under the lock, so two callers cannot both join and delete the same
    // thread.
    t = m_pThread;
    m_pThread = nullptr;
  }
  if (t) {
    // A thread cannot join itself; the call would throw.
    if (t->get_id() == std::this_thread::get_id()) {
      ZELV_ASSERT(!"StopThread on the request thread");
      t->detach();
    } else {
      t->join();
    }
    delete t;
  }
  return found == Dealcore::tasStopped ? Dealcore::tasStopped : found;
}

// A negative status is stored whatever came before, while another one replaces only a status that
// is not negative. If a stop comes between the load and the exchange, the exchange fails, cur
// becomes negative and the loop ends with false.
bool CTradeApi::SetApiStatus(ETradeApiStatus status) {
  if (status < 0) {
    m_nApiStatus.store(status);
    return true;
  }
  int cur = m_nApiStatus.load();
  while (cur >= 0) {
    if (m_nApiStatus.compare_exchange_weak(cur, status)) return true;
  }
  return false;
}

// Keeps the rule of SetApiStatus: there is no way back from a negative status to one that is not.
bool CTradeApi::CompareAndSetApiStatus(int expected, int desired) {
  if (expected < 0 && desired >= 0) return false;
  return m_nApiStatus.compare_exchange_strong(expected, desired);
}

std::string CTradeApi::GetBrokerID() const {
  return m_pConnectionInfo ? m_pConnectionInfo->GetBrokerID() : std::string();
}

std::string CTradeApi::GetInvestorID() const {
  return m_pConnectionInfo ? m_pConnectionInfo->m_strUserID : std::string();
}

std::string CTradeApi::GetTradingDay() const {
  // The copy is made under the lock because SetTradingDay may replace the string from another
  // thread.
  std::lock_guard<std::mutex> lk(m_stateLock);
  return m_strTradingDay;
}

void CTradeApi::SetTradingDay(const std::string& day) {
  std::lock_guard<std::mutex> lk(m_stateLock);
  m_strTradingDay = day;
}

void CTradeApi::AddQueryMargin(std::string instrumentId, int hedgeFlag) {
  Dealcore::CQueryMarginRateItem item(instrumentId, hedgeFlag);
  m_pQueryMarginRate->AddItem(item);
}

void CTradeApi::DelQueryMargin(std::string instrumentId, int hedgeFlag) {
  Dealcore::CQueryMarginRateItem item(instrumentId, hedgeFlag);
  m_pQueryMarginRate->DelItem(item);
}

void CTradeApi::AddQueryCommission(std::string instrumentId) {
  Dealcore::CQueryCommissionRateItem item(instrumentId);
  m_pQueryCommissionRate->AddItem(item);
}

void CTradeApi::DelQueryCommission(std::string instrumentId) {
  Dealcore::CQueryCommissionRateItem item(instrumentId);
  m_pQueryCommissionRate->DelItem(item);
}

bool CTradeApi::QueryNextMargin() { return m_pQueryMarginRate->QueryNext(); }
bool CTradeApi::QueryNextCommission() { return m_pQueryCommissionRate->QueryNext(); }

void CTradeApi::AskRatesFirst(const std::string& instrumentId) {
  m_pQueryMarginRate->PutFirst(instrumentId);
  m_pQueryCommissionRate->PutFirst(instrumentId);
}

void CTradeApi::AskRatesNext(const std::string& instrumentId) {
  m_pQueryMarginRate->PutNext(instrumentId);
  m_pQueryCommissionRate->PutNext(instrumentId);
}

// The chain stops at the first call that returns true, so one call here asks for one rate at most.
// Instruments put next come first, then the QueryNext(true) pass, then the plain one, and in each
// step commission goes before margin.
bool CTradeApi::QueryNextRate() {
  return m_pQueryCommissionRate->QueryPutNext() || m_pQueryMarginRate->QueryPutNext() ||
         m_pQueryCommissionRate->QueryNext(true) || m_pQueryMarginRate->QueryNext(true) ||
         m_pQueryCommissionRate->QueryNext() || m_pQueryMarginRate->QueryNext();
}

// Puts a margin or commission query back into its rate queue and ignores other types. The caller
// still owns p and frees it. strnlen bounds the read of the instrument ID, which has no terminator
// to rely on if it fills its field.
void CTradeApi::ReturnRateQuery(CMsg* p) {
  if (p->GetType() == rtQryInstrumentMarginRate &&
      p->GetDataLen() >= static_cast<int>(sizeof(CThostFtdcQryInstrumentMarginRateField))) {
    auto* r = reinterpret_cast<CThostFtdcQryInstrumentMarginRateField*>(p->GetData());
    AddQueryMargin(std::string(r->InstrumentID, strnlen(r->InstrumentID, sizeof r->InstrumentID)),
                   static_cast<unsigned char>(r->HedgeFlag));
  } else if (p->GetType() == rtQryInstrumentCommissionRate &&
             p->GetDataLen() >= static_cast<int>(sizeof(CThostFtdcQryInstrumentCommissionRateField))) {
    auto* r = reinterpret_cast<CThostFtdcQryInstrumentCommissionRateField*>(p->GetData());
    AddQueryCommission(std::string(r->InstrumentID, strnlen(r->InstrumentID, sizeof r->InstrumentID)));
  }
}

void CTradeApi::DropQueuedRequests() {
  std::deque<CMsg*> dropped;
  {
    std::lock_guard<std::recursive_mutex> lk(m_reqLock);
    dropped.swap(m_reqMsgQueue);
    // The request thread holds m_reqLock for the whole of ProcessRequestMsg, so m_pInFlight can be
    // seen set here only from inside that call. With A in flight and B and C behind it, A stays
    // queued for RequestThread to pop, while B and C move to m_returnQueue.
    if (m_pInFlight && !dropped.empty() && dropped.front() == m_pInFlight) {
      // Sent right now on this very thread: the request thread frees it.
      m_reqMsgQueue.push_back(dropped.front());
      dropped.pop_front();
      m_bDropInFlight = true;
      // Called from inside the request thread's call, which holds the
      // request lock: the rate queries go back once it is released.
      for (CMsg* p : dropped) m_returnQueue.push_back(p);
      dropped.clear();
    }
  }
  // Holds messages only when none was in flight. They are handled after the lock is released,
  // since the rate queues call back into it.
  for (CMsg* p : dropped) {
    ReturnRateQuery(p);
    FreeRequestMsg(p);
  }
}

// A request that failed and waits for its next try is still in the queue and is counted.
std::size_t CTradeApi::GetRequestCount() {
  std::lock_guard<std::recursive_mutex> lk(m_reqLock);
  return m_reqMsgQueue.size();
}

}  // namespace Zelv::Venuelink

namespace Zelv::Venuelink {

// Sets flowPath, with a closing slash, only on success. Without a broker the connection is
// cleared; if the folder cannot be made, the connection stays set and the result is false.
bool CTradeApi::TakeConnection(TradeApiConnParam& param, std::string& flowPath) {
  Dealcore::CConnectionInfo* info = param.m_pConnInfo;
  if (!info || !info->m_pBroker) {
    m_pConnectionInfo = nullptr;
    return false;
  }
  m_pCommissionProvider = param.m_pCommissionProvider;
  m_pConnectionInfo = info;
  // In the user's state folder, never beside the program.
  const std::string folder = wincompat::UserStateFolder() + "log/" + wincompat::SafeFileName(info->m_strUserID);
  if (!wincompat::MakeUserFolder(folder, &param.m_strError)) return false;
  flowPath = folder + "/";
  return true;
}

}  // namespace Zelv::Venuelink

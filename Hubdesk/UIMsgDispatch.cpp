/*
 * Carries framework messages to the user-interface thread and hands them to the subscribed sinks.
 * OnNewMsg copies or takes over a message; Post then sends it alone, or Coalesce keeps the newest
 * per key until the pacer thread posts one ticket for the batch. Log lines from CUILogger queue
 * behind a ticket of their own. On the receiving side ProcessMsg calls Take, which looks the
 * pointer up in m_mapPosted and delivers what it stands for. m_lock guards the maps and the log
 * queue but not the sink list, so subscribing and processing belong on one thread.
 */
#include "Hubdesk/UIMsgDispatch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"

using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::COrder;
using Zelv::Util::CMsg;
namespace pw = Zelv::Plotwork;

namespace {

// The local conditional orders' type among the parked orders.
constexpr int kLocalConditionType = 3;

// mtOrderStatusChanged is left out of the range because its record is an execution report, not an
// order.
bool IsOrderPointerType(int type) {
  return (type >= pw::mtSendOrder && type <= pw::mtActionOrderFailed && type != pw::mtOrderStatusChanged) ||
         type == pw::mtReplaceSendNewOrder;
}
bool IsReportPointerType(int type) { return type == pw::mtOrderStatusChanged || type == pw::mtStrategyTrade; }
// Events whose 8 bytes carry a pointer to a framework record.
bool IsPointerEvent(const CMsg* pMsg) {
  const int type = pMsg->GetType();
  const bool pointerType = (type >= pw::mtSendOrder && type <= pw::mtStrategyTrade) ||
                           (type >= pw::mtPositionOpened && type <= pw::mtPositionClosed) ||
                           type == pw::mtSpreadInstrumentAdded || type == 76;
  return pointerType && !pMsg->m_bObject;
}
// The data is all zeros, so a sink that reads a pointer from it finds null and not the address of
// a framework record.
CMsg* BlankEvent(int type) {
  auto* msg = new CMsg(type, pw::kEventDataLen, false, 0);
  std::memset(msg->GetData(), 0, pw::kEventDataLen);
  return msg;
}

}  // namespace

CUIMsgSink::~CUIMsgSink() = default;

// Must be constructed on the user-interface thread, since the current thread's id becomes the
// target of the posts. Intervals below 1 ms are raised to 1.
CUIMsgDispatch::CUIMsgDispatch(pw::CFramework* pFramework, int tickIntervalMs)
    : pw::CMsgDispatch(pFramework, false),
      m_uiThread(::GetCurrentThreadId()),
      m_nTickIntervalMs(std::max(1, tickIntervalMs)) {
  m_pacer = std::thread(&CUIMsgDispatch::PacerThread, this);
}

CUIMsgDispatch::~CUIMsgDispatch() {
  {
    // Set under the lock so that the pacer cannot miss it between testing its condition and going
    // to sleep. The join must come before the maps are emptied, as the pacer uses them.
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
  }
  m_cvPacer.notify_all();
  if (m_pacer.joinable()) m_pacer.join();
  // Posted wake-ups still in the thread's queue name entries that are gone:
  // ProcessMsg of another dispatcher does not know them, and the shell
  // drops them without a dispatcher.
  for (auto& [msg, entry] : m_mapPosted) Free(msg, entry.framework);
  m_mapPosted.clear();
  for (auto& [key, msg] : m_mapLatest) Free(msg, true);
  m_mapLatest.clear();
}

// The flag stored with an entry picks the deleter: DeleteMsg for framework messages and copies of
// their records, plain delete for tickets and byte copies.
void CUIMsgDispatch::Free(CMsg* pMsg, bool framework) {
  if (framework)
    pw::DeleteMsg(pMsg);
  else
    delete pMsg;
}

// Provider 2, instrument 17, code "rb" gives "t/2/17/rb", so the same instrument from two
// providers keeps two waiting ticks.
bool CUIMsgDispatch::TickKey(CMsg* pMsg, std::string* key) {
  auto* quote = pw::RecordOf<Zelv::Dealcore::CDepthMarketData>(pMsg);
  if (quote == nullptr) return false;
  *key = "t/" + std::to_string(quote->m_nProviderId) + '/' + std::to_string(quote->m_nInstrumentID) + '/' +
         quote->m_strInstrumentID;
  return true;
}

// Order events and status reports of order 12 share the key "o/12", so the later one replaces the
// earlier. Blank events, negative ids and strategy trades get no key and are posted singly. It
// expects the copies made by CopyOfPointerEvent, which hold the record itself.
bool CUIMsgDispatch::OrderKey(CMsg* pMsg, std::string* key) {
  const COrder* order = nullptr;
  if (IsOrderPointerType(pMsg->GetType()))
    order = pw::RecordOf<COrder>(pMsg);
  else if (pMsg->GetType() == pw::mtOrderStatusChanged)
    if (const CExecutionReport* report = pw::RecordOf<CExecutionReport>(pMsg)) order = &report->m_order;
  if (order == nullptr || order->m_nID < 0) return false;
  *key = "o/" + std::to_string(order->m_nID);
  return true;
}

// Other pointer types, and events whose pointer is null, come back blank: the sinks learn that
// something happened, without the record.
CMsg* CUIMsgDispatch::CopyOfPointerEvent(CMsg* pMsg) {
  const int type = pMsg->GetType();
  if (IsOrderPointerType(type)) {
    if (const COrder* order = pw::PointerOf<COrder>(pMsg)) return CMsg::Emplace<COrder>(type, 0, *order);
  } else if (IsReportPointerType(type)) {
    if (const CExecutionReport* report = pw::PointerOf<CExecutionReport>(pMsg))
      return CMsg::Emplace<CExecutionReport>(type, 0, *report);
  }
  return BlankEvent(type);
}

CUIParkedOrders CUIMsgDispatch::GetParkedOrders() const {
  CUIParkedOrders out;
  pw::CFramework* framework = GetFramework();
  pw::CParkedOrderManager* manager = framework != nullptr ? framework->m_pParkedOrderManager : nullptr;
  if (manager == nullptr) return out;
  CUIParkedOrders* list = &out;
  std::vector<Zelv::Dealcore::CParkedOrder> all;
  manager->GetParkedOrderByType(0, all, -1, -1);
  std::map<int, std::vector<Zelv::Dealcore::CParkedOrder>> waiting;  // by instrument id
  for (Zelv::Dealcore::CParkedOrder& parked : all) {
    if (parked.m_nParkedOrderType != kLocalConditionType) continue;
    // The manager is asked for the waiting orders once per instrument; further parked orders of
    // that instrument use the stored list.
    auto it = waiting.find(parked.m_InstrumentId);
    if (it == waiting.end()) {
      it = waiting.emplace(parked.m_InstrumentId, std::vector<Zelv::Dealcore::CParkedOrder>{}).first;
      manager->GetLocalConditionOrder(parked.m_InstrumentId, it->second);
    }
    CUIParkedOrder row;
    row.waiting = std::find(it->second.begin(), it->second.end(), parked) != it->second.end();
    row.condition = manager->GetString(&parked);
    row.order = parked;
    list->orders.push_back(std::move(row));
  }
  return out;
}

void CUIMsgDispatch::OnNewMsg(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  const int type = pMsg->GetType();
  if (IsPointerEvent(pMsg)) {
    // Copied here, on the framework's thread, while the record is alive and
    // not being written: the user-interface thread reads only the copy.
    CMsg* copy = CopyOfPointerEvent(pMsg);
    if (Owns(pMsg)) pw::DeleteMsg(pMsg);
    std::string key;
    // The key comes from the copy because pMsg may already be deleted.
    if (OrderKey(copy, &key)) {
      m_nOrdersIn.fetch_add(1);
      Coalesce(copy, key);
    } else {
      Post(copy, Kind::kMsg, true);
    }
    return;
  }
  if (type == pw::mtParkedOrderChanged) {
    // The full list is read here and travels with the message. Under the single key "p", a newer
    // list replaces one still waiting.
    CMsg* list = CMsg::Emplace<CUIParkedOrders>(pw::mtParkedOrderChanged, 0, GetParkedOrders());
    if (Owns(pMsg)) pw::DeleteMsg(pMsg);
    Coalesce(list, "p");
    return;
  }
  // Messages the dispatcher does not own (86, the kept command 68, a clear
  // auto-delete flag) go over as copies and are left to their owners.
  // A constructed record it does not own cannot be copied byte for byte:
  // the sinks get the event alone, blank.
  if (!Owns(pMsg) || type == pw::mtExecutionCommond) {
    Post(pMsg->m_bObject ? BlankEvent(type) : new CMsg(*pMsg), Kind::kMsg, false);
    return;
  }
  std::string key;
  if (type == pw::mtDepthMarketData && TickKey(pMsg, &key)) {
    m_nTicksIn.fetch_add(1);
    Coalesce(pMsg, key);
    return;
  }
  // An owned message is handed over itself (a copy of a record message would
  // lose its record) and freed after delivery.
  Post(pMsg, Kind::kMsg, true);
}

// Takes ownership of pMsg. If three ticks of one key arrive before a batch, the third is delivered
// in the first one's place in the order and the other two are freed.
void CUIMsgDispatch::Coalesce(CMsg* pMsg, const std::string& key) {
  bool wake = false;
  CMsg* replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStop) {
      replaced = pMsg;
    } else {
      auto [it, added] = m_mapLatest.try_emplace(key, pMsg);
      if (added) {
        m_vecLatestOrder.push_back(key);
      } else {
        replaced = it->second;
        it->second = pMsg;
      }
      // While a batch is on its way the pacer could do nothing with a wake-up; Take notifies it
      // once that batch is collected.
      wake = !m_bBatchPosted;
    }
  }
  if (replaced != nullptr) Free(replaced, true);
  if (wake) m_cvPacer.notify_one();
}

void CUIMsgDispatch::PostLog(const std::string& line) {
  CMsg* ticket = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStop) return;
    // Lines are cut to kMaxLen - 1 bytes. Beyond kMaxWaitingLogLines the oldest line goes, counted
    // once for the notice in the log and once in a running total.
    m_logLines.push_back(line.size() < CMsg::kMaxLen ? line : line.substr(0, CMsg::kMaxLen - 1));
    if (m_logLines.size() > kMaxWaitingLogLines) {
      m_logLines.pop_front();
      ++m_nLogLinesDropped;
      m_nLogDropped.fetch_add(1);
    }
    if (m_bLogPosted) return;  // the wake-up already on its way takes this line too
    m_bLogPosted = true;
    ticket = new CMsg(pw::mtLog, 0, false, 0);
    m_mapPosted.emplace(ticket, Entry{Kind::kLog, false});
  }
  if (!::PostThreadMessage(m_uiThread, WM_FRAMEWORK_MSG, reinterpret_cast<WPARAM>(ticket), 0)) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The destructor may have freed the ticket while no lock was held, hence the test. The lines
    // stay queued, and the next PostLog tries again with a new ticket.
    if (m_mapPosted.erase(ticket) > 0) {
      delete ticket;
      m_bLogPosted = false;
    }
  }
}

void CUIMsgDispatch::Post(CMsg* pEntry, Kind kind, bool framework) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStop) {
      Free(pEntry, framework);
      return;
    }
    // Registered before posting: the other thread may handle the pointer at once, and Take ignores
    // one it cannot find.
    m_mapPosted.emplace(pEntry, Entry{kind, framework});
  }
  // No lock is held while posting.
  if (!::PostThreadMessage(m_uiThread, WM_FRAMEWORK_MSG, reinterpret_cast<WPARAM>(pEntry), 0)) {
    bool mine = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // Whoever removes the entry from the map frees the message, which rules out a double delete
      // against the destructor.
      mine = m_mapPosted.erase(pEntry) > 0;
    }
    if (mine) Free(pEntry, framework);
  }
}

void CUIMsgDispatch::PacerThread() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_cvPacer.wait(lock, [&] { return m_bStop || (!m_mapLatest.empty() && !m_bBatchPosted); });
    if (m_bStop) return;
    auto* ticket = new CMsg(pw::mtDepthMarketData, 0, false, 0);
    m_mapPosted.emplace(ticket, Entry{Kind::kTicks, false});
    m_bBatchPosted = true;
    m_nBatches.fetch_add(1);
    lock.unlock();
    const bool posted = ::PostThreadMessage(m_uiThread, WM_FRAMEWORK_MSG, reinterpret_cast<WPARAM>(ticket), 0);
    lock.lock();
    // After a failed post the coalesced messages remain in m_mapLatest, and the loop tries again
    // after the interval.
    if (!posted && m_mapPosted.erase(ticket) > 0) {
      delete ticket;
      m_bBatchPosted = false;
    }
    // At most one batch per interval.
    m_cvPacer.wait_for(lock, std::chrono::milliseconds(m_nTickIntervalMs), [&] { return m_bStop; });
  }
}

// Counts posted entries; a batch or log ticket is one, however much waits behind it.
std::size_t CUIMsgDispatch::Waiting() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_mapPosted.size();
}

// An empty type list means all types. Subscribing a known sink again replaces its list.
void CUIMsgDispatch::Subscribe(CUIMsgSink* pSink, std::vector<int> types) {
  if (pSink == nullptr) return;
  for (SinkReg& r : m_vecSinks)
    if (r.sink == pSink) {
      r.types = std::move(types);
      return;
    }
  m_vecSinks.push_back({pSink, std::move(types)});
}

// During ProcessMsg the slot is only set to null, because delivery walks the list by index and
// erasing would shift it; ProcessMsg removes such slots at its end.
void CUIMsgDispatch::Unsubscribe(CUIMsgSink* pSink) {
  for (SinkReg& r : m_vecSinks)
    if (r.sink == pSink) r.sink = nullptr;
  if (!m_bInProcess)
    m_vecSinks.erase(std::remove_if(m_vecSinks.begin(), m_vecSinks.end(), [](const SinkReg& r) { return !r.sink; }),
                     m_vecSinks.end());
}

void CUIMsgDispatch::DeliverMsg(CMsg* pMsg) {
  const int type = pMsg->GetType();
  // The size is read anew on each pass, as a sink may subscribe another while it is being called.
  for (std::size_t i = 0; i < m_vecSinks.size(); ++i) {
    CUIMsgSink* sink = m_vecSinks[i].sink;
    if (sink == nullptr) continue;
    const std::vector<int>& types = m_vecSinks[i].types;
    if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) continue;
    sink->OnUIMsg(pMsg);
  }
}

int CUIMsgDispatch::Take(CMsg* pTicket) {
  Entry entry{};
  std::vector<CMsg*> ticks;
  std::deque<std::string> lines;
  std::uint64_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_mapPosted.find(pTicket);
    // The pointer is only compared, never read, so a wake-up whose entry is gone does no harm.
    if (it == m_mapPosted.end()) return 0;
    entry = it->second;
    m_mapPosted.erase(it);
    if (entry.kind == Kind::kTicks) {
      for (const std::string& key : m_vecLatestOrder) {
        auto t = m_mapLatest.find(key);
        if (t != m_mapLatest.end()) ticks.push_back(t->second);
      }
      // Emptied before delivery, so ticks arriving while the sinks run form the next batch.
      m_mapLatest.clear();
      m_vecLatestOrder.clear();
      m_bBatchPosted = false;
    } else if (entry.kind == Kind::kLog) {
      lines.swap(m_logLines);
      dropped = std::exchange(m_nLogLinesDropped, 0);
      m_bLogPosted = false;
    }
  }
  int delivered = 0;
  switch (entry.kind) {
    case Kind::kMsg:
      DeliverMsg(pTicket);
      delivered = 1;
      break;
    case Kind::kLog: {
      // Put in front because the dropped lines were the oldest. It counts as a delivered line.
      if (dropped > 0) lines.push_front("（日志过多，略去 " + std::to_string(dropped) + " 行）");
      for (const std::string& line : lines) {
        for (std::size_t i = 0; i < m_vecSinks.size(); ++i)
          if (CUIMsgSink* sink = m_vecSinks[i].sink) sink->OnUILog(line);
        ++delivered;
      }
      break;
    }
    case Kind::kTicks:
      m_cvPacer.notify_one();  // the next batch may go once the interval is over
      for (CMsg* msg : ticks) {
        const int type = msg->GetType();
        DeliverMsg(msg);
        Free(msg, true);
        if (type == pw::mtDepthMarketData)
          m_nTicksOut.fetch_add(1);
        else if (type != pw::mtParkedOrderChanged)
          m_nOrdersOut.fetch_add(1);
        ++delivered;
      }
      break;
  }
  // The message is freed right after delivery, so a sink must copy what it wants to keep.
  Free(pTicket, entry.framework);
  return delivered;
}

int CUIMsgDispatch::ProcessMsg(CMsg* pMsg) {
  if (m_bInProcess) {
    // A nested loop inside a sink: the entry waits for the outer call.
    m_deferred.push_back(pMsg);
    return 0;
  }
  m_bInProcess = true;
  int delivered = Take(pMsg);
  // Deferred entries follow in arrival order, and their deliveries count in the outer call's
  // result; the nested calls returned 0.
  while (!m_deferred.empty()) {
    CMsg* next = m_deferred.front();
    m_deferred.pop_front();
    delivered += Take(next);
  }
  m_bInProcess = false;
  m_vecSinks.erase(std::remove_if(m_vecSinks.begin(), m_vecSinks.end(), [](const SinkReg& r) { return !r.sink; }),
                   m_vecSinks.end());
  return delivered;
}

CUILogger::CUILogger(CUIMsgDispatch* pDispatch) : m_pDispatch(pDispatch) {}

void CUILogger::OnMsg(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  if (pMsg->GetType() == pw::mtOrderFailed) {
    // An order the broker refused: the log says which, and why in the
    // broker's words (read here, while the record is the framework's and
    // not being written).
    const COrder* order = pw::PointerOf<COrder>(pMsg);
    // Failures other than a rejected insert are not logged here.
    if (order == nullptr || order->m_nSubmitStatus != Zelv::Dealcore::ossInsertRejected) return;
    std::string line = "委托 " + std::to_string(order->m_nID);
    line += order->m_strInstrumentID.empty() ? std::string(" ") : "（" + order->m_strInstrumentID + "）";
    line += "被拒绝：" + (order->m_StatusMsg.empty() ? std::string("未说明原因") : order->m_StatusMsg);
    m_pDispatch->PostLog(line);
    return;
  }
  // A log line, or a broker adapter's text (a fill its book could not
  // place, a refused reference): the trader reads both in the log pane and
  // the status bar.
  if ((pMsg->GetType() != pw::mtLog && pMsg->GetType() != pw::mtAdapterLog) || pMsg->m_bObject ||
      pMsg->GetData() == nullptr)
    return;
  const int len = pMsg->GetDataLen();
  const char* data = pMsg->GetData();
  // strnlen stops at the first zero byte or at the data length, so text without a terminator is
  // not read past its end.
  m_pDispatch->PostLog(std::string(data, strnlen(data, static_cast<std::size_t>(std::max(0, len)))));
}

void CUILogger::OnLog(std::string text) { m_pDispatch->PostLog(text); }

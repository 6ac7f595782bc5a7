/*
 * Passes message pointers between threads through a first-in-first-out queue, a queue sorted by
 * message time, and a pipe that picks the earliest due message among several queues. A shared
 * signal lets one thread wait on many queues: it notes the signal's count, looks for work, then
 * waits for the count to move. The containers hold bare pointers and do not delete messages. The
 * pipe takes a queue's lock while holding its own, so code holding a queue's lock must not call
 * into the pipe.
 */
#include "Dealcore/util/MsgQueue.h"

#include <algorithm>

#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Util {

// --- CMsgSignal -------------------------------------------------------------

void CMsgSignal::Notify() {
  m_nSeq.fetch_add(1);
  // A waiter counts itself before it reads the count under the mutex: either
  // it sees the new count, or it is counted here and woken.
  if (m_nWaiters.load() == 0) return;
  { std::lock_guard<std::mutex> lock(m_mutex); }
  // The brief lock above waits out a waiter that has tested the count but is not yet asleep;
  // without it this wake-up could fall into that gap and be missed until the timeout.
  m_cond.notify_all();
}

// The caller must read the count before it looks for work and pass it as seen. A Notify that came
// in between then makes this return at once.
void CMsgSignal::WaitFor(std::uint64_t seen, std::uint32_t ms) {
  if (m_nSeq.load() != seen) return;
  // The condition variable below measures real time, so under another clock the wait is left to
  // ClockSleep.
  if (!wincompat::IsSystemClock()) {
    wincompat::ClockSleep(ms);
    return;
  }
  m_nWaiters.fetch_add(1);
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_nSeq.load() != seen; });
  }
  m_nWaiters.fetch_sub(1);
}

// --- CMsgQueue --------------------------------------------------------------

CMsgQueue::CMsgQueue() = default;
CMsgQueue::~CMsgQueue() = default;

void CMsgQueue::Push(CMsg* pMsg) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(pMsg);
    // Notified after the insertion, so a woken thread finds the message, and under the lock, so
    // SetSignal cannot swap the signal meanwhile.
    if (m_pSignal) m_pSignal->Notify();
  }
  m_cond.notify_one();
}

void CMsgQueue::SetSignal(std::shared_ptr<CMsgSignal> pSignal) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pSignal = std::move(pSignal);
}

std::shared_ptr<CMsgSignal> CMsgQueue::GetSignal() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pSignal;
}

CMsg* CMsgQueue::Pop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queue.empty()) return nullptr;
  CMsg* p = m_queue.front();
  m_queue.pop_front();
  return p;
}

CMsg* CMsgQueue::WaitPop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The test is repeated after each wake-up, so a spurious one, or one from SetCondition on an
  // empty queue, never reaches front().
  m_cond.wait(lock, [this] { return !m_queue.empty(); });
  CMsg* p = m_queue.front();
  m_queue.pop_front();
  return p;
}

// The message stays queued, so the pointer is good only until another thread pops and deletes it.
CMsg* CMsgQueue::GetTopMsg() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.empty() ? nullptr : m_queue.front();
}

bool CMsgQueue::Empty() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.empty();
}

unsigned CMsgQueue::GetSize() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<unsigned>(m_queue.size());
}

void CMsgQueue::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queue.clear();
}

void CMsgQueue::SetCondition() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cond.notify_one();
}

// --- CSortMsgQueue ----------------------------------------------------------

CSortMsgQueue::CSortMsgQueue() { m_msgs.reserve(100); }
CSortMsgQueue::~CSortMsgQueue() = default;

// GetIndex locks the same mutex again, which is why it is recursive. Search and insertion share
// one lock, so the index cannot go stale in between.
void CSortMsgQueue::Push(CMsg* pMsg) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  int nIndex = GetIndex(pMsg);
  ZELV_ASSERT(nIndex >= 0);
  if (nIndex < 0) nIndex = 0;
  m_msgs.insert(m_msgs.begin() + nIndex, pMsg);
  m_timePoint = m_msgs.front()->m_time;
  if (m_pSignal) m_pSignal->Notify();
}

void CSortMsgQueue::SetSignal(std::shared_ptr<CMsgSignal> pSignal) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_pSignal = std::move(pSignal);
}

int CSortMsgQueue::GetIndex(CMsg* pMsg) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const CTimePoint& t = pMsg->m_time;
  // After every queued message whose time is the same or earlier.
  auto it = std::upper_bound(m_msgs.begin(), m_msgs.end(), t,
                             [](const CTimePoint& time, const CMsg* m) { return time < m->m_time; });
  // With queued times 10, 20, 20, 30 a new 20 gets index 3, so messages of equal time leave in the
  // order they came.
  return static_cast<int>(it - m_msgs.begin());
}

CMsg* CSortMsgQueue::Pop() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_msgs.empty()) return nullptr;
  CMsg* p = m_msgs.front();
  m_msgs.erase(m_msgs.begin());
  // When the last message leaves, m_timePoint keeps its old value, so it describes the front only
  // while the queue has messages.
  if (!m_msgs.empty()) m_timePoint = m_msgs.front()->m_time;
  return p;
}

CMsg* CSortMsgQueue::GetTopMsg() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_msgs.empty() ? nullptr : m_msgs.front();
}

bool CSortMsgQueue::Empty() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_msgs.empty();
}

void CSortMsgQueue::Clear() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_msgs.clear();
}

CTimePoint CSortMsgQueue::GetTimePoint() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_timePoint;
}

// --- CMsgPipe ---------------------------------------------------------------

CMsgPipe::CMsgPipe() : m_lastNow(std::time_t(0)) {}
CMsgPipe::~CMsgPipe() = default;

// The same queue may be added more than once; each call adds an entry, and DeleteMsgQueye removes
// one entry at a time.
void CMsgPipe::AddMsgQueue(CMsgQueue* pQueue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queues.push_back(pQueue);
  if (pQueue != nullptr && m_pSignal) pQueue->SetSignal(m_pSignal);
}

void CMsgPipe::DeleteMsgQueye(CMsgQueue* pQueue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = std::find(m_queues.begin(), m_queues.end(), pQueue);
  if (it == m_queues.end()) return;
  m_queues.erase(it);
  // Still registered elsewhere in this pipe, or notifying another pipe's
  // signal: left as it is.
  if (pQueue != nullptr && m_pSignal && std::find(m_queues.begin(), m_queues.end(), pQueue) == m_queues.end() &&
      pQueue->GetSignal() == m_pSignal)
    pQueue->SetSignal(nullptr);
}

// A null signal detaches the registered queues from the one they had.
void CMsgPipe::SetSignal(std::shared_ptr<CMsgSignal> pSignal) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pSignal = std::move(pSignal);
  for (CMsgQueue* q : m_queues)
    if (q != nullptr) q->SetSignal(m_pSignal);
}

int CMsgPipe::GetQueueCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_queues.size());
}

CMsgQueue* CMsgPipe::GetQueueByIndex(int nIndex) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (nIndex < 0 || nIndex >= static_cast<int>(m_queues.size())) return nullptr;
  return m_queues[static_cast<std::size_t>(nIndex)];
}

// Messages dated in the future count too, so this can be false while Pop still returns null.
bool CMsgPipe::IsEmpty() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CMsgQueue* q : m_queues) {
    if (q == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    if (!q->Empty()) return false;
  }
  return true;
}

CMsg* CMsgPipe::Pop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queues.empty()) return nullptr;
  // "Now" never goes back: a backward step of the system clock must not hold
  // every queued message for the length of the step.
  CTimePoint now = CTimePoint::Now();
  if (now < m_lastNow) now = m_lastNow;
  m_lastNow = now;
  // Starting from now leaves out messages not yet due. With now 100 and fronts 90, 80, 80, 120 the
  // third queue is chosen: on equal times the later registered one wins.
  CTimePoint best = now;
  CMsgQueue* chosen = nullptr;
  for (CMsgQueue* q : m_queues) {
    if (q == nullptr) continue;
    // Only the front is looked at, so a front message not yet due holds back those behind it in
    // the same queue.
    CMsg* top = q->GetTopMsg();
    if (top != nullptr && top->m_time <= best) {
      best = top->m_time;
      chosen = q;
    }
  }
  // The queue is locked afresh here, so the message popped is the one compared above as long as no
  // other consumer takes from that queue.
  return chosen ? chosen->Pop() : nullptr;
}

void CMsgPipe::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CMsgQueue* q : m_queues)
    if (q != nullptr) q->Clear();
}

}  // namespace Zelv::Util

/*
 * Provides a clock that either reads the system time or holds a stored time that only moves
 * forward, together with a queue of timers measured against it. AddTimer stamps a timer with an id
 * and this clock and hands it to the queue, which from then on deletes it. Stored time is atomic
 * and the queue's removals run under its mutex.
 */
#include "Tickhall/RuntimeDateTime.h"

#include "wincompat/Clock.h"

namespace Zelv::Tickhall {

using Util::CMsg;
using Util::CTimePoint;

namespace {
std::int64_t TicksOf(const CTimePoint& t) { return t.GetTime().time_since_epoch().count(); }
CTimePoint FromTicks(std::int64_t ticks) {
  return CTimePoint(CTimePoint::TimePoint(CTimePoint::Ticks(ticks)));
}
}  // namespace

// --- CTimer -----------------------------------------------------------------

CTimer::CTimer(const TimerCallback& callback, const CTimePoint& due, CMsg* pMsg)
    : m_pMsg(pMsg), m_callback(callback) {
  m_nType = kMsgType;
  m_time = due;
}

CTimer::CTimer(const CTimer& other)
    : CMsg(other), m_nTimerId(-1), m_pMsg(other.m_pMsg), m_pDateTime(other.m_pDateTime),
      m_callback(other.m_callback) {}

CTimer& CTimer::operator=(const CTimer& other) {
  if (this == &other) return *this;
  CMsg::operator=(other);
  // The timer id is not assigned: this object keeps its own, since the id tells which queue entry
  // it is.
  m_pMsg = other.m_pMsg;
  m_pDateTime = other.m_pDateTime;
  m_callback = other.m_callback;
  return *this;
}

CTimer::~CTimer() { m_callback = nullptr; }

void CTimer::Execute() {
  if (m_callback) m_callback(m_time, m_pMsg);
}

// --- CTimerQueue ------------------------------------------------------------

CTimerQueue::CTimerQueue() = default;

CTimerQueue::~CTimerQueue() { RemoveAll(); }

void CTimerQueue::RemoveAll() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // The list is emptied before the deletes, so code that comes back to the queue on this thread
  // while a message is destroyed finds no dangling entries.
  std::vector<CMsg*> msgs;
  msgs.swap(m_msgs);
  for (CMsg* m : msgs) delete m;
}

void CTimerQueue::RemoveTimer(int nId) {
  if (nId < 0) return;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  for (auto it = m_msgs.begin(); it != m_msgs.end(); ++it) {
    CTimer* timer = dynamic_cast<CTimer*>(*it);
    // The queue holds plain messages too; the cast passes over those that are not timers.
    if (timer == nullptr || timer->m_nTimerId != nId) continue;
    bool wasFirst = it == m_msgs.begin();
    m_msgs.erase(it);
    delete timer;
    // m_timePoint follows the head of the queue, so it is read again only when the head was
    // removed.
    if (wasFirst && !m_msgs.empty()) m_timePoint = m_msgs.front()->m_time;
    return;
  }
}

// --- CRuntimeDateTime -------------------------------------------------------

CRuntimeDateTime::CRuntimeDateTime(int followsSystemClock, int nMode)
    : m_nMode(nMode == 2 ? 0 : nMode),
      m_bSystemClock(followsSystemClock),
      m_storedTicks(followsSystemClock ? wincompat::NowTicks() : 0),
      m_pTimerQueue(new CTimerQueue) {}

CRuntimeDateTime::~CRuntimeDateTime() { delete m_pTimerQueue; }

CTimePoint CRuntimeDateTime::GetTime() {
  if (ReadsSystemClock()) return CTimePoint::Now();
  return FromTicks(m_storedTicks.load());
}

CTimePoint CRuntimeDateTime::GetNowTime() { return CTimePoint::Now(); }

bool CRuntimeDateTime::SetTime(CTimePoint t) {
  std::int64_t ticks = TicksOf(t);
  if (ReadsSystemClock()) {
    // Real time on the local clock: any time is stored (GetTime still
    // answers the system time).
    m_storedTicks.store(ticks);
    return true;
  }
  // Never backwards; concurrent movers cannot step it back either.
  std::int64_t cur = m_storedTicks.load();
  // A failed exchange reloads cur, and the test runs again. With 100 stored and 120 asked, another
  // thread storing 130 first makes the exchange fail, and 120 < 130 then returns false. An equal
  // time succeeds.
  while (true) {
    if (ticks < cur) return false;
    if (m_storedTicks.compare_exchange_weak(cur, ticks)) return true;
  }
}

int CRuntimeDateTime::AddTimer(CTimer* pTimer) {
  if (pTimer == nullptr) return -1;
  // A refused timer is not queued and stays with the caller; one due exactly now is accepted.
  if (pTimer->m_time < GetTime()) return -1;
  int id = m_nTimerCounter.fetch_add(1);
  // Id and clock are set before Push, since the queue may hand the timer to others as soon as it
  // holds it.
  pTimer->m_nTimerId = id;
  pTimer->m_pDateTime = this;
  m_pTimerQueue->Push(pTimer);
  return id;
}

int CRuntimeDateTime::AddTimer3(const TimerCallback& callback, const CTimePoint& due, CMsg* pMsg) {
  CTimer* timer = new CTimer(callback, due, pMsg);
  int id = AddTimer(timer);
  // A refusal leaves the new timer unowned, so it is deleted here; after success the queue owns
  // it.
  if (id < 0) delete timer;
  return id;
}

void CRuntimeDateTime::RemoveTimer(int nId) { m_pTimerQueue->RemoveTimer(nId); }

}  // namespace Zelv::Tickhall

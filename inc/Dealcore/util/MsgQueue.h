// The message containers: a first-in first-out queue shared between threads,
// a queue kept in time order, and a pipe that reads several queues as one.
// None of them owns the messages it holds.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Util {

// An arrival signal: a count that every notification moves on, and a bounded
// wait for it to move. A reader notes the count, looks for work, and waits
// from the noted count only when it found none, so that a notification
// between the look and the wait is never lost. A notification with nobody
// waiting costs two atomic operations.
class CMsgSignal {
 public:
  void Notify();
  std::uint64_t Sequence() const { return m_nSeq.load(); }
  // Until the count is not `seen` any more or the bound has passed. While a
  // clock other than the system clock is installed, the wait is that clock's
  // sleep of the bound (a test's fake clock moves on by it).
  void WaitFor(std::uint64_t seen, std::uint32_t ms);
  // Threads inside WaitFor now.
  int Waiters() const { return m_nWaiters.load(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::atomic<std::uint64_t> m_nSeq{0};
  std::atomic<int> m_nWaiters{0};
};

class CMsgQueue {
 public:
  CMsgQueue();
  CMsgQueue(const CMsgQueue&) = delete;
  CMsgQueue& operator=(const CMsgQueue&) = delete;
  virtual ~CMsgQueue();

  void Push(CMsg* pMsg);        // appends, then wakes one waiter
  CMsg* Pop();                  // the front message, or null
  CMsg* WaitPop();              // waits while empty, then the front message
  CMsg* GetTopMsg();            // the front message without removing it
  bool Empty();
  unsigned GetSize();
  void Clear();                 // forgets every message (not deleted)
  void SetCondition();          // wakes one waiter; it waits again when empty
  // Every push notifies the signal from now on (null: none). A pipe sets its
  // signal on the queues registered in it.
  void SetSignal(std::shared_ptr<CMsgSignal> pSignal);
  std::shared_ptr<CMsgSignal> GetSignal();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::deque<CMsg*> m_queue;
  std::shared_ptr<CMsgSignal> m_pSignal;
};

// Messages in ascending time; equal times leave in push order.
class CSortMsgQueue {
 public:
  CSortMsgQueue();
  CSortMsgQueue(const CSortMsgQueue&) = delete;
  CSortMsgQueue& operator=(const CSortMsgQueue&) = delete;
  virtual ~CSortMsgQueue();

  void Push(CMsg* pMsg);
  int GetIndex(CMsg* pMsg);     // position after every message not later
  CMsg* Pop();                  // the earliest message, or null
  CMsg* GetTopMsg();
  bool Empty();
  void Clear();                 // forgets every message (not deleted)
  CTimePoint GetTimePoint();    // cached time of the earliest message
  // Every push notifies the signal from now on (null: none).
  void SetSignal(std::shared_ptr<CMsgSignal> pSignal);

 protected:
  std::recursive_mutex m_mutex;
  std::shared_ptr<CMsgSignal> m_pSignal;
  CTimePoint m_timePoint;
  std::vector<CMsg*> m_msgs;
};

// Several queues read as one: Pop gives the earliest due front message.
class CMsgPipe {
 public:
  CMsgPipe();
  CMsgPipe(const CMsgPipe&) = delete;
  CMsgPipe& operator=(const CMsgPipe&) = delete;
  virtual ~CMsgPipe();

  // A registered queue notifies the pipe's signal (when it has one) on every
  // push; a queue that leaves stops notifying it.
  void AddMsgQueue(CMsgQueue* pQueue);
  void DeleteMsgQueye(CMsgQueue* pQueue);
  // The signal of the queues registered from now on and of those already
  // registered (null: none).
  void SetSignal(std::shared_ptr<CMsgSignal> pSignal);
  int GetQueueCount();
  CMsgQueue* GetQueueByIndex(int nIndex);
  bool IsEmpty();
  // The front message with the earliest time not later than now; of equal
  // times the queue registered later wins; null when none is due. "Now"
  // never goes back, whatever the system clock does.
  CMsg* Pop();
  void Clear();

 private:
  std::mutex m_mutex;
  std::vector<CMsgQueue*> m_queues;
  CTimePoint m_lastNow;
  std::shared_ptr<CMsgSignal> m_pSignal;
};

}  // namespace Zelv::Util

// The message containers: a first-in first-out queue shared between threads,
// a queue kept in time order, and a pipe that reads several queues as one.
// None of them owns the messages it holds.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Util {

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

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::deque<CMsg*> m_queue;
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

 protected:
  std::recursive_mutex m_mutex;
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

  void AddMsgQueue(CMsgQueue* pQueue);
  void DeleteMsgQueye(CMsgQueue* pQueue);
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
};

}  // namespace Zelv::Util

// The runtime clocks (local and exchange) and their timers.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Tickhall {

class CRuntimeDateTime;

using TimerCallback = std::function<void(Util::CTimePoint, Util::CMsg*)>;

// A timer: message type 77 due at m_time.
class CTimer : public Util::CMsg {
 public:
  static constexpr int kMsgType = 77;

  CTimer(const TimerCallback& callback, const Util::CTimePoint& due, Util::CMsg* pMsg);
  CTimer(const CTimer& other);             // the copy has the id -1
  CTimer& operator=(const CTimer& other);  // keeps this timer's id
  ~CTimer() override;

  // Calls the callback (when set) with the due time and the message.
  void Execute();

  int m_nTimerId = -1;                          // set by the accepting clock
  Util::CMsg* m_pMsg = nullptr;                 // callback argument, not owned
  CRuntimeDateTime* m_pDateTime = nullptr;      // the accepting clock
  TimerCallback m_callback;
};

// A time-ordered queue of timers that owns every timer until it is popped.
class CTimerQueue : public Util::CSortMsgQueue {
 public:
  CTimerQueue();
  ~CTimerQueue() override;

  void RemoveAll();              // deletes every queued timer
  void RemoveTimer(int nId);     // deletes the first queued timer with the id
};

class CRuntimeDateTime {
 public:
  // followsSystemClock: non-zero for the local clock. nMode: 0 real time,
  // 1 replay (2 is stored as 0).
  CRuntimeDateTime(int followsSystemClock, int nMode);
  CRuntimeDateTime(const CRuntimeDateTime&) = delete;
  CRuntimeDateTime& operator=(const CRuntimeDateTime&) = delete;
  virtual ~CRuntimeDateTime();   // deletes the timer queue and its timers

  Util::CTimePoint GetTime();     // system time (flag set, mode 0) or stored time
  Util::CTimePoint GetNowTime();  // the system time
  bool SetTime(Util::CTimePoint t);
  // The timer id, or -1 when refused (null, or due before GetTime()); a
  // refused timer stays with the caller.
  int AddTimer(CTimer* pTimer);
  // Builds a timer and adds it; a refused timer is deleted again.
  int AddTimer3(const TimerCallback& callback, const Util::CTimePoint& due, Util::CMsg* pMsg);
  void RemoveTimer(int nId);

  bool FollowsSystemClock() const { return m_bSystemClock != 0; }
  int GetMode() const { return m_nMode.load(); }
  // The framework's run mode changes (0 real time, 1 replay; 2 is stored as
  // 0). Any thread: readers on other threads see the old or the new mode.
  void SetMode(int nMode) { m_nMode.store(nMode == 2 ? 0 : nMode); }
  // True when GetTime answers the system time (flag set and mode 0).
  bool ReadsSystemClock() const { return m_bSystemClock != 0 && m_nMode.load() == 0; }
  CTimerQueue* GetTimerQueue() const { return m_pTimerQueue; }

 private:
  std::atomic<int> m_nTimerCounter{0};
  std::atomic<int> m_nMode;  // read by the bus and the handlers' thread
  int m_bSystemClock;
  std::atomic<std::int64_t> m_storedTicks;  // the stored time
  CTimerQueue* m_pTimerQueue;
};

}  // namespace Zelv::Tickhall

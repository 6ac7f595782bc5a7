// The message bus: the one source the message-manager thread takes every
// asynchronous message from. It merges the trade, market-data and service
// pipes with the timer queues of the local and the exchange clock, in a fixed
// order that depends on the framework's mode.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Tickhall {
class CRuntimeDateTime;
}

namespace Zelv::Plotwork {

class CFramework;

// Real time (modes 0 and 2), each turn: hold a market-data message when none
// is held; a local timer due by the local clock; an exchange timer due by the
// held tick's own time stamp; the trade pipe; the service pipe; the held
// message. Replay (mode 1): hold (a message older than the local clock takes
// the clock's time); the trade pipe; a local timer due by the held message's
// time; an exchange timer due by the held tick's time stamp; the service
// pipe; the held message. A pipe with nothing due lets the turn go on to the
// next source.
//
// The bus owns its pipes and the held message; it owns neither the queues
// registered in the pipes nor the timer queues (the clocks own them). A
// message it returns belongs to the caller.
class CMsgBus {
 public:
  explicit CMsgBus(CFramework* pFramework);
  CMsgBus(const CMsgBus&) = delete;
  CMsgBus& operator=(const CMsgBus&) = delete;
  // Deletes the pipes and frees the held message.
  virtual ~CMsgBus();

  // The next message; while nothing is ready it waits at most 1 ms per empty
  // turn, and a push to any of the three pipes, a new timer or a stop ends
  // the wait at once; null once the bus is stopped. Only the
  // message-manager thread calls it.
  Util::CMsg* Pop();
  // One turn in the framework's mode against its local clock (the wall
  // clock and mode 0 without a framework); never waits.
  Util::CMsg* TryPop();
  // The arrival count: note it before a turn, and wait from it when the turn
  // found nothing (WaitArrival), so that a push in between is not missed.
  std::uint64_t ArrivalSequence() const { return m_pSignal->Sequence(); }
  // Until something arrives after `seen` (a push to a pipe, a new timer,
  // Wake or a stop), at most 1 ms.
  void WaitArrival(std::uint64_t seen) { m_pSignal->WaitFor(seen, m_nWaitMs.load()); }
  // Ends a wait at once.
  void Wake() { m_pSignal->Notify(); }
  // A thread is inside a wait for arrivals.
  bool HasWaiter() const { return m_pSignal->Waiters() > 0; }
  // The bound of one wait (1 ms); tests lengthen it to see that arrivals,
  // not the bound, end the waits.
  void SetWaitBound(std::uint32_t ms) { m_nWaitMs.store(ms); }
  // One turn of Pop in the given mode against the given local clock (null:
  // the wall clock): the next message ready now, or null. Never sleeps.
  Util::CMsg* PopTurn(int nMode, Tickhall::CRuntimeDateTime* pLocalClock);

  // Frees every queued timer of both timer queues, then every message of the
  // trade, market-data and service pipes. The held message stays held.
  void Clear();

  bool IsRunning() const { return m_bRunning.load(); }
  // Pop answers null from now on (a waiting Pop at once); nothing starts the
  // bus again.
  void StopRunning() {
    m_bRunning.store(false);
    m_pSignal->Notify();
  }

  Util::CMsgPipe* GetTradePipe() const { return m_pTradePipe; }
  Util::CMsgPipe* GetMarketDataPipe() const { return m_pMarketDataPipe; }
  Util::CMsgPipe* GetServicePipe() const { return m_pServicePipe; }
  // A new timer in either queue ends a waiting Pop.
  void SetLocalTimerQueue(Util::CSortMsgQueue* pQueue);
  void SetExchangeTimerQueue(Util::CSortMsgQueue* pQueue);
  Util::CSortMsgQueue* GetLocalTimerQueue() const { return m_pLocalTimerQueue; }
  Util::CSortMsgQueue* GetExchangeTimerQueue() const { return m_pExchangeTimerQueue; }
  // The held market-data message (message-manager thread only).
  Util::CMsg* GetPendingMsg() const { return m_pPendingMsg; }

 private:
  void Hold(int nMode, Tickhall::CRuntimeDateTime* pLocalClock);
  Util::CMsg* Release();
  // The earliest timer when its time is not after the limit.
  static Util::CMsg* TakeDue(Util::CSortMsgQueue* pQueue, const Util::CTimePoint& limit);
  Util::CMsg* TakeExchangeTimer();
  static void Drain(Util::CMsgPipe* pPipe);
  static void Drain(Util::CSortMsgQueue* pQueue);

  std::atomic<bool> m_bRunning{true};
  // Shared with the queues of the pipes and the timer queues, which may
  // outlive the bus.
  std::shared_ptr<Util::CMsgSignal> m_pSignal;
  std::atomic<std::uint32_t> m_nWaitMs{1};
  Util::CMsgPipe* m_pTradePipe;       // owned
  Util::CMsgPipe* m_pMarketDataPipe;  // owned
  Util::CMsgPipe* m_pServicePipe;     // owned
  CFramework* m_pFramework;           // lent; may be null
  Util::CMsg* m_pPendingMsg = nullptr;
  bool m_bPendingTick = false;          // the held message is a tick record
  Util::CTimePoint m_pendingTickTime;   // its own time stamp
  Util::CSortMsgQueue* m_pLocalTimerQueue = nullptr;     // lent
  Util::CSortMsgQueue* m_pExchangeTimerQueue = nullptr;  // lent
};

}  // namespace Zelv::Plotwork

// The message bus: the one source the message-manager thread takes every
// asynchronous message from. It merges the trade, market-data and service
// pipes with the timer queues of the local and the exchange clock, in a fixed
// order that depends on the framework's mode.
#pragma once
#include <atomic>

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

  // The next message; polls (1 ms per empty turn) while nothing is ready;
  // null once the bus is stopped. Only the message-manager thread calls it.
  Util::CMsg* Pop();
  // One turn of Pop in the given mode against the given local clock (null:
  // the wall clock): the next message ready now, or null. Never sleeps.
  Util::CMsg* PopTurn(int nMode, Tickhall::CRuntimeDateTime* pLocalClock);

  // Frees every queued timer of both timer queues, then every message of the
  // trade, market-data and service pipes. The held message stays held.
  void Clear();

  bool IsRunning() const { return m_bRunning.load(); }
  // Pop answers null from now on; nothing starts the bus again.
  void StopRunning() { m_bRunning.store(false); }

  Util::CMsgPipe* GetTradePipe() const { return m_pTradePipe; }
  Util::CMsgPipe* GetMarketDataPipe() const { return m_pMarketDataPipe; }
  Util::CMsgPipe* GetServicePipe() const { return m_pServicePipe; }
  void SetLocalTimerQueue(Util::CSortMsgQueue* pQueue) { m_pLocalTimerQueue = pQueue; }
  void SetExchangeTimerQueue(Util::CSortMsgQueue* pQueue) { m_pExchangeTimerQueue = pQueue; }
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

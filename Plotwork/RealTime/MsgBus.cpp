/*
 * Merges trade, market data and service messages with two timer queues into one stream, handing
 * out one message per turn. Each turn first parks the next market data message in m_pPendingMsg,
 * whose time helps decide which timers are due, and releases it only when nothing else goes ahead
 * of it. The pipes and timer queues share one signal, so a single wait covers them all.
 */
#include "Plotwork/RealTime/MsgBus.h"

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Tickhall/RuntimeDateTime.h"
#include "wincompat/Clock.h"

namespace Zelv::Plotwork {

using Dealcore::CDepthMarketData;
using Tickhall::CRuntimeDateTime;
using Util::CMsg;
using Util::CMsgPipe;
using Util::CSortMsgQueue;
using Util::CTimePoint;

CMsgBus::CMsgBus(CFramework* pFramework)
    : m_pSignal(std::make_shared<Util::CMsgSignal>()),
      m_pTradePipe(new CMsgPipe),
      m_pMarketDataPipe(new CMsgPipe),
      m_pServicePipe(new CMsgPipe),
      m_pFramework(pFramework) {
  m_pTradePipe->SetSignal(m_pSignal);
  m_pMarketDataPipe->SetSignal(m_pSignal);
  m_pServicePipe->SetSignal(m_pSignal);
}

// The bus only borrows the timer queues: the destructor deletes the pipes but not these. Null
// detaches the queue, and TakeDue and Drain accept that.
void CMsgBus::SetLocalTimerQueue(CSortMsgQueue* pQueue) {
  if (pQueue != nullptr) pQueue->SetSignal(m_pSignal);
  m_pLocalTimerQueue = pQueue;
}

void CMsgBus::SetExchangeTimerQueue(CSortMsgQueue* pQueue) {
  if (pQueue != nullptr) pQueue->SetSignal(m_pSignal);
  m_pExchangeTimerQueue = pQueue;
}

CMsgBus::~CMsgBus() {
  delete m_pServicePipe;
  delete m_pMarketDataPipe;
  delete m_pTradePipe;
  // A parked message has already left its pipe, so the bus has to free it itself.
  DeleteMsg(m_pPendingMsg);
  m_pPendingMsg = nullptr;
}

CMsg* CMsgBus::TryPop() {
  if (m_pFramework == nullptr) return PopTurn(0, nullptr);
  return PopTurn(m_pFramework->GetMode(), m_pFramework->m_pLocalTime);
}

CMsg* CMsgBus::Pop() {
  int mode = 0;
  CRuntimeDateTime* clock = nullptr;
  if (m_pFramework != nullptr) {
    mode = m_pFramework->GetMode();
    clock = m_pFramework->m_pLocalTime;
  }
  while (m_bRunning.load()) {
    // Read before looking for a message, so that one arriving between an empty look and the wait
    // still ends the wait.
    const std::uint64_t seen = m_pSignal->Sequence();
    if (CMsg* msg = PopTurn(mode, clock)) return msg;
    if (!m_bRunning.load()) break;
    // Timers and future-stamped messages become due with time: the wait is
    // bounded.
    m_pSignal->WaitFor(seen, m_nWaitMs.load());
  }
  return nullptr;
}

void CMsgBus::Hold(int nMode, CRuntimeDateTime* pLocalClock) {
  // A message parked in an earlier turn stays until Release, which keeps market data in pipe
  // order.
  if (m_pPendingMsg != nullptr) return;
  CMsg* msg = m_pMarketDataPipe->Pop();
  if (msg == nullptr) return;
  if (nMode == 1 && pLocalClock != nullptr) {
    // In mode 1 a message stamped earlier than the local clock is raised to the clock's time, so
    // it never carries a time behind that clock.
    CTimePoint now = pLocalClock->GetTime();
    if (msg->GetTime() < now) msg->SetTime(now);
  }
  m_pPendingMsg = msg;
  m_bPendingTick = false;
  if (msg->GetType() == mtDepthMarketData) {
    if (CDepthMarketData* tick = RecordOf<CDepthMarketData>(msg)) {
      // Exchange timers are measured against the tick's own time, not the message stamp that may
      // have just been raised.
      m_pendingTickTime = tick->GetTimePoint();
      m_bPendingTick = true;
    }
  }
}

CMsg* CMsgBus::Release() {
  CMsg* msg = m_pPendingMsg;
  m_pPendingMsg = nullptr;
  m_bPendingTick = false;
  return msg;
}

// The limit is inclusive: with a limit of 10:00:00 a timer for 10:00:00 is taken, while one for
// 10:00:01 stays queued.
CMsg* CMsgBus::TakeDue(CSortMsgQueue* pQueue, const CTimePoint& limit) {
  if (pQueue == nullptr || pQueue->Empty()) return nullptr;
  if (limit < pQueue->GetTimePoint()) return nullptr;
  CMsg* msg = pQueue->Pop();
  if (msg == nullptr) return nullptr;
  // The earliest timer may have been removed between the look and the take:
  // a later one that is not due yet goes back.
  if (limit < msg->GetTime()) {
    pQueue->Push(msg);
    return nullptr;
  }
  return msg;
}

CMsg* CMsgBus::TakeExchangeTimer() {
  // Without a parked tick there is no exchange time to compare with, so exchange timers wait for
  // the next one.
  if (!m_bPendingTick) return nullptr;
  return TakeDue(m_pExchangeTimerQueue, m_pendingTickTime);
}

CMsg* CMsgBus::PopTurn(int nMode, CRuntimeDateTime* pLocalClock) {
  Hold(nMode, pLocalClock);
  CMsg* msg = nullptr;
  if (nMode == 1) {
    if ((msg = m_pTradePipe->Pop()) != nullptr) return msg;
    // In mode 1 the parked message drives local timers: those due up to its time run first, one
    // per turn, and with nothing parked none run.
    if (m_pPendingMsg != nullptr &&
        (msg = TakeDue(m_pLocalTimerQueue, m_pPendingMsg->GetTime())) != nullptr)
      return msg;
    if ((msg = TakeExchangeTimer()) != nullptr) return msg;
    if ((msg = m_pServicePipe->Pop()) != nullptr) return msg;
    return Release();
  }
  // Outside mode 1 local timers follow the clock and go ahead of trade messages, whether or not
  // market data is parked.
  CTimePoint localNow = pLocalClock != nullptr ? pLocalClock->GetTime() : CTimePoint::Now();
  if ((msg = TakeDue(m_pLocalTimerQueue, localNow)) != nullptr) return msg;
  if ((msg = TakeExchangeTimer()) != nullptr) return msg;
  if ((msg = m_pTradePipe->Pop()) != nullptr) return msg;
  if ((msg = m_pServicePipe->Pop()) != nullptr) return msg;
  return Release();
}

void CMsgBus::Drain(CSortMsgQueue* pQueue) {
  if (pQueue == nullptr) return;
  while (CMsg* msg = pQueue->Pop()) DeleteMsg(msg);
}

void CMsgBus::Drain(CMsgPipe* pPipe) {
  // Everything due comes out through the pipe's own locking; what is stamped
  // in the future is taken queue by queue, as much as each held at the look.
  while (CMsg* msg = pPipe->Pop()) DeleteMsg(msg);
  const int count = pPipe->GetQueueCount();
  for (int i = 0; i < count; ++i) {
    Util::CMsgQueue* queue = pPipe->GetQueueByIndex(i);
    if (queue == nullptr) continue;
    for (unsigned n = queue->GetSize(); n > 0; --n) {
      CMsg* msg = queue->Pop();
      if (msg == nullptr) break;
      DeleteMsg(msg);
    }
  }
}

// Frees queued messages without dispatching them. CMsgManager::Stop gets here through ClearBus,
// after waiting for the manager thread's current turn unless it runs on that thread.
void CMsgBus::Clear() {
  Drain(m_pLocalTimerQueue);
  Drain(m_pExchangeTimerQueue);
  Drain(m_pTradePipe);
  Drain(m_pMarketDataPipe);
  Drain(m_pServicePipe);
}

}  // namespace Zelv::Plotwork

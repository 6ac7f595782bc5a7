/*
 * Wraps order, trade and position events into messages and hands them to the framework's message
 * manager, either at once or after the execution report being handled is finished. BeginReport
 * marks the calling thread as holding, and events emitted with the hold flag on that thread
 * collect in m_held. EndReport must come before Flush, which then dispatches what was collected
 * since the mark, in order of emission.
 */
#include "Plotwork/RealTime/MsgBuffer.h"

#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/RealTime/MsgManager.h"

namespace Zelv::Plotwork {

using Dealcore::CExecutionReport;
using Dealcore::COrder;
using Dealcore::CReplaceOrder;
using Util::CMsg;

CMsgBuffer::CMsgBuffer(CFramework* pFramework) : m_pFramework(pFramework) {}

CMsgBuffer::~CMsgBuffer() {
  for (CMsg* msg : m_held) DeleteMsg(msg);
  m_held.clear();
}

void CMsgBuffer::Dispatch(CMsg* pMsg) {
  if (pMsg == nullptr) return;
  CMsgManager* manager = m_pFramework != nullptr ? m_pFramework->m_pMsgManager : nullptr;
  if (manager == nullptr) {
    // With no manager nothing dispatches the message, so false lets Release free it if it is
    // auto-delete or of type mtClear.
    CMsgManager::Release(pMsg, pMsg->GetType(), false);
    return;
  }
  manager->DispatchAndRelease(pMsg);
}

void CMsgBuffer::Flush() { Flush(0); }

// Dispatches from index nFrom on and leaves earlier entries to an outer report. With 5 held and
// nFrom 2, index 2 is taken three times, as each erase shifts the rest down, until the size is 2.
void CMsgBuffer::Flush(std::size_t nFrom) {
  for (;;) {
    CMsg* msg = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_heldMutex);
      if (m_held.size() <= nFrom) return;
      msg = m_held[nFrom];
      m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(nFrom));
    }
    // Runs after the lock is released, because a handler may emit again and m_heldMutex is not
    // recursive.
    Dispatch(msg);
  }
}

std::size_t CMsgBuffer::BeginReport() {
  m_reportThread.store(std::this_thread::get_id());
  ++m_nReportDepth;
  std::lock_guard<std::mutex> lock(m_heldMutex);
  return m_held.size();
}

unsigned CMsgBuffer::GetHeldCount() const {
  std::lock_guard<std::mutex> lock(m_heldMutex);
  return static_cast<unsigned>(m_held.size());
}

void CMsgBuffer::EndReport() {
  if (!IsHolding()) return;
  // Nested reports share one holding thread, so only the outermost end clears it.
  if (--m_nReportDepth <= 0) {
    m_nReportDepth = 0;
    m_reportThread.store(std::thread::id());
  }
}

bool CMsgBuffer::IsHolding() const { return m_reportThread.load() == std::this_thread::get_id(); }

// The message carries the pointer p, not a copy of the record, so a held event needs its record
// alive until the flush.
void CMsgBuffer::Emit(int nType, const void* p, bool bHold) {
  if (p == nullptr) return;
  CMsg* msg = NewPointerMsg(nType, p);
  if (bHold && IsHolding()) {
    std::lock_guard<std::mutex> lock(m_heldMutex);
    m_held.push_back(msg);
  } else
    Dispatch(msg);
}

void CMsgBuffer::EmitPendingNewOrder(COrder* pOrder) { Emit(mtPendingNewOrder, pOrder, false); }
void CMsgBuffer::EmitNewOrder(COrder* pOrder) { Emit(mtNewOrder, pOrder, true); }
void CMsgBuffer::EmitOrderCanceled(COrder* pOrder) { Emit(mtOrderCanceled, pOrder, true); }
void CMsgBuffer::EmitOrderDone(COrder* pOrder) { Emit(mtOrderDone, pOrder, true); }
void CMsgBuffer::EmitOrderTraded(COrder* pOrder) { Emit(mtOrderTraded, pOrder, true); }
void CMsgBuffer::EmitOrderPartTraded(COrder* pOrder) { Emit(mtOrderPartTraded, pOrder, true); }
void CMsgBuffer::EmitOrderStatusChanged(CExecutionReport* pReport) { Emit(mtOrderStatusChanged, pReport, true); }
void CMsgBuffer::EmitOrderFailed(COrder* pOrder) { Emit(mtOrderFailed, pOrder, true); }
void CMsgBuffer::EmitActionOrderFailed(COrder* pOrder) { Emit(mtActionOrderFailed, pOrder, true); }
void CMsgBuffer::EmitNewReplaceOrder(CReplaceOrder* pReplace) { Emit(mtReplaceNewOrder, pReplace, false); }
void CMsgBuffer::EmitReplaceOrderCanceled(CReplaceOrder* pReplace) { Emit(mtReplaceCanceled, pReplace, false); }
void CMsgBuffer::EmitReplaceSendNewOrder(COrder* pOrder) { Emit(mtReplaceSendNewOrder, pOrder, false); }
void CMsgBuffer::EmitTrade(CExecutionReport* pReport, bool bHold) { Emit(mtStrategyTrade, pReport, bHold); }
void CMsgBuffer::EmitPositionOpened(CPortfolioPosition* p, bool bHold) { Emit(mtPositionOpened, p, bHold); }
void CMsgBuffer::EmitPositionChanged(CPortfolioPosition* p, bool bHold) { Emit(mtPositionChanged, p, bHold); }
void CMsgBuffer::EmitPositionClosed(CPortfolioPosition* p, bool bHold) { Emit(mtPositionClosed, p, bHold); }

// Builds its message directly, since Emit drops a null record, and dispatches it at once even
// during a report.
void CMsgBuffer::EmitClear() {
  CMsg* msg = new CMsg(mtClear, kEventDataLen, false, 0);
  std::memset(msg->GetData(), 0, kEventDataLen);
  Dispatch(msg);  // 86 is freed after its dispatch in every case
}

}  // namespace Zelv::Plotwork

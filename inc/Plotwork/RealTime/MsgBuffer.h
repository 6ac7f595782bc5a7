// Strategy events raised by the order manager and the portfolios: sent at
// once through the message manager, or held while an execution report is
// being handled and sent when its handling ends.
#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"

namespace Zelv::Dealcore {
class COrder;
class CExecutionReport;
class CReplaceOrder;
}

namespace Zelv::Plotwork {

class CFramework;
class CPortfolioPosition;

// Every event message carries the pointer in an 8-byte data area, no extra
// data, auto-delete set; a null pointer builds nothing. "Held" events are
// held only on the thread that handles an execution report, while it does;
// raised anywhere else they go out at once.
class CMsgBuffer {
 public:
  explicit CMsgBuffer(CFramework* pFramework);
  CMsgBuffer(const CMsgBuffer&) = delete;
  CMsgBuffer& operator=(const CMsgBuffer&) = delete;
  virtual ~CMsgBuffer();  // frees the messages still held

  void EmitPendingNewOrder(Dealcore::COrder* pOrder);           // 54, at once
  void EmitNewOrder(Dealcore::COrder* pOrder);                  // 55, held
  void EmitOrderCanceled(Dealcore::COrder* pOrder);             // 57, held
  void EmitOrderDone(Dealcore::COrder* pOrder);                 // 58, held
  void EmitOrderTraded(Dealcore::COrder* pOrder);               // 59, held
  void EmitOrderPartTraded(Dealcore::COrder* pOrder);           // 60, held
  void EmitOrderStatusChanged(Dealcore::CExecutionReport* pReport);  // 61, held
  void EmitOrderFailed(Dealcore::COrder* pOrder);               // 62, held
  void EmitActionOrderFailed(Dealcore::COrder* pOrder);         // 63, held
  void EmitNewReplaceOrder(Dealcore::CReplaceOrder* pReplace);  // 64, at once
  void EmitReplaceOrderCanceled(Dealcore::CReplaceOrder* pReplace);  // 65, at once
  void EmitReplaceSendNewOrder(Dealcore::COrder* pOrder);       // 66, at once
  void EmitTrade(Dealcore::CExecutionReport* pReport, bool bHold);        // 67
  void EmitPositionOpened(CPortfolioPosition* pPosition, bool bHold);     // 71
  void EmitPositionChanged(CPortfolioPosition* pPosition, bool bHold);    // 72
  void EmitPositionClosed(CPortfolioPosition* pPosition, bool bHold);     // 73
  void EmitClear();  // 86, at once, always freed afterwards

  // The message manager's dispatch followed by the ownership rule.
  void Dispatch(Util::CMsg* pMsg);
  // Sends every held message, oldest first.
  void Flush();
  // Sends, oldest first, only the messages held after the first nFrom ones
  // (nFrom is what BeginReport answered): a report handled inside another
  // report's handling delivers its own events and leaves the outer report's
  // events held. Events held while these go out go out with them.
  void Flush(std::size_t nFrom);

  // The calling thread handles an execution report from now until the
  // matching EndReport; held events raised on it meanwhile are held.
  // Answers the number of messages already held (the mark for Flush).
  std::size_t BeginReport();
  void EndReport();
  bool IsHolding() const;
  unsigned GetHeldCount() const;

  CFramework* m_pFramework;    // lent

 private:
  void Emit(int nType, const void* p, bool bHold);

  mutable std::mutex m_heldMutex;
  std::deque<Util::CMsg*> m_held;  // owned; the held event messages in arrival order

  std::atomic<std::thread::id> m_reportThread{};
  int m_nReportDepth = 0;  // touched only by the report thread
};

}  // namespace Zelv::Plotwork

// The dispatcher hook: the user-interface side derives its dispatcher from
// this class and receives every dispatched message through OnNewMsg.
#pragma once
#include <thread>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"

namespace Zelv::Plotwork {

class CFramework;

// A registered dispatcher owns every message it is given, except the
// execution command (auto-delete clear: its owner keeps it) and message 86
// (freed by the manager right after OnNewMsg).
class CMsgDispatch {
 public:
  // Asynchronous: a queue and a thread that takes the queued messages off
  // and frees them.
  CMsgDispatch(CFramework* pFramework, bool bAsync);
  CMsgDispatch(const CMsgDispatch&) = delete;
  CMsgDispatch& operator=(const CMsgDispatch&) = delete;
  // Stops and joins the thread, then frees what is still queued.
  virtual ~CMsgDispatch();

  // Asynchronous: queues the messages it owns. Synchronous: frees them.
  virtual void OnNewMsg(Util::CMsg* pMsg);

  bool IsAsync() const { return m_bAsync; }
  CFramework* GetFramework() const { return m_pFramework; }

  // True when a dispatcher owns the message given to it.
  static bool Owns(const Util::CMsg* pMsg);

 private:
  void ProcessThread();
  void OnDispatch(Util::CMsg* pMsg);

  CFramework* m_pFramework;               // lent
  Util::CMsgQueue* m_pMsgQueue = nullptr;  // owned, asynchronous only
  std::thread* m_pThread = nullptr;        // owned, asynchronous only
  bool m_bAsync;
};

}  // namespace Zelv::Plotwork

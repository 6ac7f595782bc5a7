/*
 * Takes over the messages it owns and deletes them when they are done with: at once in synchronous
 * mode, otherwise on a worker thread that takes them from the queue and passes each to OnDispatch
 * first. The destructor lets the worker finish before it deletes the queue.
 */
#include "Plotwork/Component/MsgDispatch.h"

#include "Plotwork/RealTime/MsgData.h"

namespace Zelv::Plotwork {

using Util::CMsg;

CMsgDispatch::CMsgDispatch(CFramework* pFramework, bool bAsync) : m_pFramework(pFramework), m_bAsync(bAsync) {
  if (m_bAsync) {
    m_pMsgQueue = new Util::CMsgQueue;
    m_pThread = new std::thread(&CMsgDispatch::ProcessThread, this);
  }
}

CMsgDispatch::~CMsgDispatch() {
  if (m_pThread != nullptr) {
    // A null entry ends the thread once everything queued before it is
    // taken; it cannot be missed, whenever the thread starts.
    m_pMsgQueue->Push(nullptr);
    m_pThread->join();
    delete m_pThread;
    m_pThread = nullptr;
  }
  if (m_pMsgQueue != nullptr) {
    while (!m_pMsgQueue->Empty()) DeleteMsg(m_pMsgQueue->Pop());
    delete m_pMsgQueue;
    m_pMsgQueue = nullptr;
  }
}

// Messages of type mtClear or without m_bAutoDelete are neither dispatched nor deleted here.
bool CMsgDispatch::Owns(const CMsg* pMsg) {
  return pMsg != nullptr && pMsg->GetType() != mtClear && pMsg->m_bAutoDelete;
}

void CMsgDispatch::OnNewMsg(CMsg* pMsg) {
  if (!Owns(pMsg)) return;
  if (m_bAsync)
    m_pMsgQueue->Push(pMsg);
  else
    DeleteMsg(pMsg);
}

void CMsgDispatch::ProcessThread() {
  while (true) {
    CMsg* msg = m_pMsgQueue->WaitPop();
    if (msg == nullptr) return;
    OnDispatch(msg);
    DeleteMsg(msg);
  }
}

void CMsgDispatch::OnDispatch(CMsg*) {}

}  // namespace Zelv::Plotwork

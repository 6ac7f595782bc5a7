#include "Paneframe/ManualOrderProcess.h"

#include "Dealcore/basedata/Order.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/RealTime/Framework.h"

using Zelv::Dealcore::COrder;

struct CManualOrderProcess::Request {
  bool cancel = false;
  COrder* order = nullptr;  // owned until the manager takes it
  Result done;
};

CManualOrderProcess::CManualOrderProcess(CDurozEvovarScenario* pScenario) : m_pScenario(pScenario) {
  m_thread = std::thread(&CManualOrderProcess::Thread, this);
}

CManualOrderProcess::~CManualOrderProcess() { Stop(); }

bool CManualOrderProcess::Enqueue(bool cancel, COrder* pOrder, Result done) {
  if (pOrder == nullptr) return false;
  auto* r = new Request{cancel, pOrder, std::move(done)};
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bStop) {
      m_queue.push_back(r);
      r = nullptr;
    }
  }
  if (r != nullptr) {
    delete r->order;
    delete r;
    return false;
  }
  m_cv.notify_one();
  return true;
}

bool CManualOrderProcess::SendOrder(COrder* pOrder, Result done) { return Enqueue(false, pOrder, std::move(done)); }

bool CManualOrderProcess::CancelOrder(const COrder& order, Result done) {
  return Enqueue(true, new COrder(order), std::move(done));
}

void CManualOrderProcess::Stop() {
  std::deque<Request*> left;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStop = true;
  }
  m_cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    left.swap(m_queue);
  }
  for (Request* r : left) {
    delete r->order;
    delete r;
  }
}

bool CManualOrderProcess::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return !m_bStop;
}

long CManualOrderProcess::Handled() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_nHandled;
}

void CManualOrderProcess::Thread() {
  for (;;) {
    Request* r = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_cv.wait(lock, [&] { return m_bStop || !m_queue.empty(); });
      if (m_bStop) return;
      r = m_queue.front();
      m_queue.pop_front();
    }
    // The request is counted as handled before its answer is given, so a
    // caller woken by the answer sees the count that includes it.
    bool ok = false;
    std::string why;
    int id = -1;
    Handle(*r, ok, why, id);
    delete r->order;
    Result done = std::move(r->done);
    delete r;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      ++m_nHandled;
    }
    if (done) done(ok, why, id);
  }
}

void CManualOrderProcess::Handle(Request& r, bool& ok, std::string& why, int& id) {
  Zelv::Plotwork::CFramework* framework = m_pScenario != nullptr ? m_pScenario->GetFramework() : nullptr;
  Zelv::Plotwork::COrderManager* manager = framework != nullptr ? framework->m_pOrderManager : nullptr;
  ok = false;
  why.clear();
  id = -1;
  // The manager logs why it refused an order or a cancel; the answer says
  // what became of the request.
  if (manager == nullptr) {
    why = "交易未就绪";
  } else if (r.cancel) {
    Zelv::Plotwork::CFramework::CProviderPin pin(framework);
    id = r.order->m_nID;
    ok = manager->Cancel(r.order);
    if (!ok) why = "撤单未发出";
  } else {
    Zelv::Plotwork::CFramework::CProviderPin pin(framework);
    // An automatic open/close order is sent as parts, and is gone once sent.
    const bool split = r.order->m_nOpenClose == Zelv::Dealcore::ocAutoOpenClose;
    bool reported = false;
    ok = manager->Send(r.order, false, true, reported);
    if (ok) {
      // The manager keeps the order and numbered it on this thread; only its
      // reports change it from here, never its id.
      if (!split) id = r.order->m_nID;
      r.order = nullptr;  // the manager's now
    } else {
      why = reported ? "委托发送失败" : "委托未发出";
    }
  }
}

// The manual-order process: the thread that sends the orders a person
// places (the order ticket) and the cancels they ask for through the
// framework's order manager, so the user-interface thread never waits on a
// broker. Requests are taken in order. Stop (before the framework goes)
// ends the thread; requests still waiting are dropped and their orders
// freed. The destructor touches nothing of the framework.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CDurozEvovarScenario;
namespace Zelv::Dealcore {
class COrder;
}

class CManualOrderProcess {
 public:
  // What became of a request (on the process's thread): true when the order
  // manager took it, with the reason otherwise (GBK); the id of the order
  // sent or cancelled (-1 when it has none, or when an automatic open/close
  // order was sent as several).
  using Result = std::function<void(bool bSent, const std::string& why, int nOrderId)>;

  // Starts the thread.
  explicit CManualOrderProcess(CDurozEvovarScenario* pScenario);
  CManualOrderProcess(const CManualOrderProcess&) = delete;
  CManualOrderProcess& operator=(const CManualOrderProcess&) = delete;
  ~CManualOrderProcess();  // Stop

  // Queues a new order (the process owns it from here); false, and the
  // order freed, once stopped.
  bool SendOrder(Zelv::Dealcore::COrder* pOrder, Result done = nullptr);
  // Queues a cancel of a copy of the order.
  bool CancelOrder(const Zelv::Dealcore::COrder& order, Result done = nullptr);
  // Ends and joins the thread; waiting requests are dropped. Again: nothing.
  void Stop();
  bool IsRunning() const;
  // Requests taken by the thread so far.
  long Handled() const;

 private:
  struct Request;
  void Thread();
  void Handle(Request& r, bool& ok, std::string& why, int& id);
  bool Enqueue(bool cancel, Zelv::Dealcore::COrder* pOrder, Result done);

  CDurozEvovarScenario* m_pScenario;  // lent
  mutable std::mutex m_lock;
  std::condition_variable m_cv;
  std::deque<Request*> m_queue;  // owned
  bool m_bStop = false;
  long m_nHandled = 0;
  std::thread m_thread;
};

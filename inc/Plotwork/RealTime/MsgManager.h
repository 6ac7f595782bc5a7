// The message manager: the framework's event loop. Its thread takes one
// message at a time from the bus and dispatches it to the handler of its
// type, then to the registered logger, last to the registered dispatcher,
// and frees it by the ownership rule.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "Dealcore/util/Msg.h"

namespace Zelv::Tickhall {
class CBarFactory;
class CBarSliceFactory;
}

namespace Zelv::Plotwork {

class CFramework;
class CMsgBus;
class CMsgDispatch;

// The handlers of the bus messages and the bar factories they drive.
class CMsgHandler {
 public:
  // Creates the bar factory (its bars go through the framework's message
  // buffer, its time bars close on the framework's local clock) and the
  // bar-slice factory.
  CMsgHandler(CFramework* pFramework, CMsgBus* pMsgBus);
  CMsgHandler(const CMsgHandler&) = delete;
  CMsgHandler& operator=(const CMsgHandler&) = delete;
  virtual ~CMsgHandler();  // deletes both factories

  Tickhall::CBarFactory* GetBarFactory() const { return m_pBarFactory; }

  CMsgBus* m_pMsgBus;                            // lent
  std::atomic<Util::CMsgLogger*> m_pLogger{nullptr};  // lent
  CFramework* m_pFramework;                      // lent
  Tickhall::CBarFactory* m_pBarFactory;          // owned
  Tickhall::CBarSliceFactory* m_pBarSliceFactory;  // owned

 protected:
  void OnExecutionReport(Util::CMsg* pMsg);  // 69
  void OnTimer(Util::CMsg* pMsg);            // 77
  void OnMarketData(Util::CMsg* pMsg);       // 78
  void OnBar(Util::CMsg* pMsg);              // 79
};

class CMsgManager : public CMsgHandler {
 public:
  using Handler = std::function<void(Util::CMsg*)>;

  enum EStatus { msRunning = 0, msStopping = 2, msStopped = 3 };

  // Fills the handler table; with a bus, starts the message-manager thread.
  CMsgManager(CFramework* pFramework, CMsgBus* pMsgBus);
  // Stops the bus, asks the thread to end and joins it.
  ~CMsgManager() override;

  // While stopped: running again, and message 81 dispatched on this thread.
  void Start();
  // Once: the bus stops (Pop answers null at once); waits until the thread
  // has left its current turn (unless called on that thread); clears the bus
  // and the bar factory's pending closes; dispatches message 82 on this
  // thread.
  void Stop();

  // Handler, logger, dispatcher. True when a dispatcher was given the
  // message: it owns it from then on (86 and messages whose auto-delete flag
  // is clear aside) and may already have freed it.
  bool Dispatch(Util::CMsg* pMsg);
  // Dispatch followed by the ownership rule.
  void DispatchAndRelease(Util::CMsg* pMsg);
  // The ownership rule after a dispatch of a message of type nType (read
  // before the dispatch): 86 is always freed; otherwise the message is freed
  // when no dispatcher took it and its auto-delete flag is set.
  static void Release(Util::CMsg* pMsg, int nType, bool bDispatched);

  // Frees the bus's queued messages and timers and makes the bar factory
  // forget the closes of those timers. Call it only while the thread handles
  // no message (after Stop, or on the thread itself).
  void ClearBus();

  void SetLogger(Util::CMsgLogger* pLogger) { m_pLogger.store(pLogger); }
  Util::CMsgLogger* GetLogger() const { return m_pLogger.load(); }
  void SetMsgDispatch(CMsgDispatch* pDispatch) { m_pMsgDispatch.store(pDispatch); }
  CMsgDispatch* GetMsgDispatch() const { return m_pMsgDispatch.load(); }

  // A bar of the instrument is wanted (a builder of that type and size). On
  // the manager thread, or while there is none, the bar factory adds the
  // builder and answers (false for an unknown type, a size of 0 or less, or
  // a builder the instrument has already). The manager thread walks the
  // factory on every tick: from any other thread the request goes to it
  // through the service queue, and the answer is true for a known type and
  // a positive size (a duplicate is dropped there).
  bool RequestBar(int instrumentId, short barType, short barSize);

  // Returns once the thread is outside the message it is handling, if any
  // (at once when called on the thread itself): what it looked up while
  // handling it may then be freed.
  void WaitTurn();
  // Keeps the thread outside any message for as long as the answer is held
  // (an empty lock on the thread itself, which is inside its message): what
  // another thread changes under it is never read half-changed by a handler.
  std::unique_lock<std::mutex> HoldTurn();

  int GetStatus() const { return m_nStatus.load(); }
  int GetThreadState() const { return m_nThreadState.load(); }
  bool HasHandler(int nType) const { return m_mapHandler.count(nType) != 0; }
  bool IsManagerThread() const;
  // The manager thread has been started (it may have ended since).
  bool HasThread() const { return m_pThread != nullptr; }

 private:
  void ProcessThread();
  void AddSessionHandlers();

  std::mutex m_mutex;                   // held by the thread for each turn
  std::thread* m_pThread = nullptr;     // owned
  std::atomic<int> m_nThreadState{0};   // 1 running, 0 asked to end, -1 ended
  std::atomic<CMsgDispatch*> m_pMsgDispatch{nullptr};  // lent
  std::map<int, Handler> m_mapHandler;
  std::atomic<int> m_nStatus{msStopped};
  std::atomic<bool> m_bStopRequested{false};
  std::atomic<bool> m_bInDispatch{false};       // the thread handles a message
  std::atomic<std::uint64_t> m_nDispatched{0};  // messages the thread handled
  // WaitTurn's waiters, woken when the thread leaves a message.
  std::mutex m_turnMutex;
  std::condition_variable m_turnCond;
  std::atomic<int> m_nTurnWaiters{0};
};

}  // namespace Zelv::Plotwork

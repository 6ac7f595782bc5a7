// The user-interface dispatcher: registered with the framework, it hands
// every framework message and log line over to the user-interface thread.
//
// - Any thread calls OnNewMsg / PostLog; the message (when the dispatcher
//   owns it: the message itself, else a copy of it) waits in the
//   dispatcher's list, and a thread message WM_FRAMEWORK_MSG is posted to
//   the user-interface thread with the entry's address in wParam. No lock is
//   held while posting.
// - The user-interface thread's PreTranslateMessage hands wParam to
//   ProcessMsg, which delivers the entry to every subscribed sink and frees
//   it. A wParam that is not an entry this dispatcher posted and still holds
//   is ignored: nothing else can make the dispatcher read a pointer.
// - The framework's records never reach the user-interface thread. An
//   event that carries a pointer to a record the framework owns and goes on
//   writing (orders 53-60, 62, 63, 66: COrder*; 61 and 67: CExecutionReport*)
//   is turned, on the framework's thread and during OnNewMsg, into a message
//   of the same type whose data area holds a copy of that record (read it
//   with RecordOf<COrder> / RecordOf<CExecutionReport>). The other pointer
//   events (64, 65, 71-73, 75, 76) go over with their pointer blanked: the
//   type alone tells that something changed. A parked-order change (87) goes
//   over as a CUIParkedOrders record: the local conditional orders as they
//   stand, copied under the parked-order manager's lock.
// - Ticks (message 78), the order copies of one order (by its id) and the
//   parked-order lists are coalesced: only the latest of each waits, and one
//   batch at a time is handed over, at most one per tick interval; a busy
//   market cannot flood the user-interface queue, and the last state of an
//   order is the one shown.
// - Ownership follows the framework's rule: a message the dispatcher owns
//   (CMsgDispatch::Owns) is freed by it after delivery (or when a later tick
//   of the same instrument replaces it); the order manager's kept command
//   (68), message 86 and a message whose auto-delete flag is clear are
//   copied and never freed.
// - Log lines wait in one bounded list handed over whole by one wake-up: at
//   most kMaxWaitingLogLines wait; under a flood the oldest go, and the
//   sinks get a line that says how many went before the ones kept.
// - ProcessMsg never re-enters: a call made while sinks are being run (a
//   sink running a modal loop) only queues the entry for the outer call.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Dealcore/basedata/ParkedOrder.h"
#include "Plotwork/Component/MsgDispatch.h"
#include "mfc/winuser.h"

// The thread message that wakes the user-interface thread for one entry.
constexpr UINT WM_FRAMEWORK_MSG = WM_USER + 0x131;  // 0x531

// The local conditional orders of the parked-order manager as one change
// left them (message 87's record on the user-interface thread).
struct CUIParkedOrder {
  Zelv::Dealcore::CParkedOrder order;  // a copy (no cached quote)
  std::string condition;               // the condition text (GBK)
  bool waiting = false;                // still watched against the market
};
struct CUIParkedOrders {
  std::vector<CUIParkedOrder> orders;  // in the order added
};

// A receiver of the handed-over messages on the user-interface thread.
class CUIMsgSink {
 public:
  virtual ~CUIMsgSink();
  // A framework message; valid during the call only (the dispatcher frees it).
  virtual void OnUIMsg(Zelv::Util::CMsg* pMsg) {}
  // A log line (GBK).
  virtual void OnUILog(const std::string& line) {}
};

class CUIMsgDispatch : public Zelv::Plotwork::CMsgDispatch {
 public:
  static constexpr int kDefaultTickIntervalMs = 50;
  static constexpr std::size_t kMaxWaitingLogLines = 2000;

  // The calling thread is the user-interface thread. Ticks are handed over
  // at most once per tickIntervalMs (at least 1).
  explicit CUIMsgDispatch(Zelv::Plotwork::CFramework* pFramework, int tickIntervalMs = kDefaultTickIntervalMs);
  // Stops the tick pacer and frees every entry still waiting.
  ~CUIMsgDispatch() override;

  // Any thread (the framework's message-manager thread mostly).
  void OnNewMsg(Zelv::Util::CMsg* pMsg) override;
  // A log line for the sinks; any thread.
  void PostLog(const std::string& line);

  // User-interface thread: delivers the entry wParam names, and any entry
  // queued meanwhile by a nested call; answers how many messages and lines
  // reached the sinks (0 for a wParam it does not know).
  int ProcessMsg(Zelv::Util::CMsg* pMsg);

  // User-interface thread. A sink is called for the messages of the listed
  // types (every type when the list is empty) and for every log line.
  void Subscribe(CUIMsgSink* pSink, std::vector<int> types = {});
  void Unsubscribe(CUIMsgSink* pSink);

  DWORD GetUIThreadId() const { return m_uiThread; }
  int GetTickIntervalMs() const { return m_nTickIntervalMs; }
  // Counters: ticks received, ticks delivered, batches posted; order copies
  // received and delivered.
  std::uint64_t TicksReceived() const { return m_nTicksIn.load(); }
  std::uint64_t TicksDelivered() const { return m_nTicksOut.load(); }
  std::uint64_t TickBatches() const { return m_nBatches.load(); }
  std::uint64_t OrderUpdatesReceived() const { return m_nOrdersIn.load(); }
  std::uint64_t OrderUpdatesDelivered() const { return m_nOrdersOut.load(); }
  // Log lines dropped under a flood so far.
  std::uint64_t LogLinesDropped() const { return m_nLogDropped.load(); }
  // Entries posted and not yet processed (a tick or log batch counts once).
  std::size_t Waiting() const;
  // The framework's local conditional orders as they stand, copied under the
  // parked-order manager's lock (empty without a framework); any thread.
  CUIParkedOrders GetParkedOrders() const;

 private:
  enum class Kind { kMsg, kLog, kTicks };
  struct Entry {
    Kind kind;
    bool framework;  // a framework message (freed as the framework frees), else the dispatcher's own
  };
  struct SinkReg {
    CUIMsgSink* sink;
    std::vector<int> types;
  };

  void Post(Zelv::Util::CMsg* pEntry, Kind kind, bool framework);
  // Puts the message in the batch as the latest of its key (a framework
  // message; the one it replaces is freed).
  void Coalesce(Zelv::Util::CMsg* pMsg, const std::string& key);
  // The message that goes over in place of a pointer event (the caller
  // frees the event when it owns it).
  static Zelv::Util::CMsg* CopyOfPointerEvent(Zelv::Util::CMsg* pMsg);
  int Take(Zelv::Util::CMsg* pTicket);
  void Free(Zelv::Util::CMsg* pMsg, bool framework);
  void PacerThread();
  void DeliverMsg(Zelv::Util::CMsg* pMsg);
  static bool TickKey(Zelv::Util::CMsg* pMsg, std::string* key);   // false: not a tick record
  static bool OrderKey(Zelv::Util::CMsg* pMsg, std::string* key);  // false: not an order copy with an id

  const DWORD m_uiThread;
  const int m_nTickIntervalMs;

  mutable std::mutex m_lock;  // guards everything below it to m_bStop
  std::unordered_map<Zelv::Util::CMsg*, Entry> m_mapPosted;
  std::map<std::string, Zelv::Util::CMsg*> m_mapLatest;  // latest per key (tick, order, parked list); framework messages
  std::vector<std::string> m_vecLatestOrder;             // first arrival order of the waiting keys
  bool m_bBatchPosted = false;
  std::deque<std::string> m_logLines;  // waiting, oldest first
  std::uint64_t m_nLogLinesDropped = 0;  // since the last hand-over
  bool m_bLogPosted = false;
  bool m_bStop = false;
  std::condition_variable m_cvPacer;
  std::thread m_pacer;

  // User-interface thread only (a sink removed while delivering is nulled, then dropped).
  std::vector<SinkReg> m_vecSinks;
  std::deque<Zelv::Util::CMsg*> m_deferred;  // tickets met by a nested call
  bool m_bInProcess = false;

  std::atomic<std::uint64_t> m_nTicksIn{0}, m_nTicksOut{0}, m_nBatches{0}, m_nOrdersIn{0}, m_nOrdersOut{0}, m_nLogDropped{0};
};

// The framework's logger for the document: every log line (message 90 and
// OnLog) and every broker adapter's text (message 92) reaches the
// user-interface thread through the dispatcher's post;
// a log line reaches only this registered logger. An order the broker
// refused (message 62 of a rejected insert) is logged with the broker's
// reason.
class CUILogger : public Zelv::Util::CMsgLogger {
 public:
  explicit CUILogger(CUIMsgDispatch* pDispatch);
  void OnMsg(Zelv::Util::CMsg* pMsg) override;  // messages 90, 92 and 62 are read
  void OnLog(std::string text) override;

 private:
  CUIMsgDispatch* m_pDispatch;  // lent
};

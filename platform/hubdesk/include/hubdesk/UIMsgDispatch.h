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
// - Ticks (message 78) are coalesced: only the latest of each instrument
//   waits, and one batch at a time is handed over, at most one per tick
//   interval; a busy market cannot flood the user-interface queue.
// - Ownership follows the framework's rule: a message the dispatcher owns
//   (CMsgDispatch::Owns) is freed by it after delivery (or when a later tick
//   of the same instrument replaces it); the order manager's kept command
//   (68), message 86 and a message whose auto-delete flag is clear are
//   copied and never freed.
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

#include "Plotwork/Component/MsgDispatch.h"
#include "mfc/winuser.h"

// The thread message that wakes the user-interface thread for one entry.
constexpr UINT WM_FRAMEWORK_MSG = WM_USER + 0x131;  // 0x531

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
  // Counters: ticks received, ticks delivered, tick batches posted.
  std::uint64_t TicksReceived() const { return m_nTicksIn.load(); }
  std::uint64_t TicksDelivered() const { return m_nTicksOut.load(); }
  std::uint64_t TickBatches() const { return m_nBatches.load(); }
  // Entries posted and not yet processed (a tick batch counts once).
  std::size_t Waiting() const;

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
  int Take(Zelv::Util::CMsg* pTicket);
  void Free(Zelv::Util::CMsg* pMsg, bool framework);
  void PacerThread();
    void DeliverMsg(Zelv::Util::CMsg* pMsg);
  static bool TickKey(Zelv::Util::CMsg* pMsg, std::string* key);  // false: not a tick record

  const DWORD m_uiThread;
  const int m_nTickIntervalMs;

  mutable std::mutex m_lock;  // guards everything below it to m_bStop
  std::unordered_map<Zelv::Util::CMsg*, Entry> m_mapPosted;
  std::map<std::string, Zelv::Util::CMsg*> m_mapTicks;  // latest per instrument; framework messages
  std::vector<std::string> m_vecTickOrder;              // first arrival order of the waiting ticks
  bool m_bBatchPosted = false;
  bool m_bStop = false;
  std::condition_variable m_cvPacer;
  std::thread m_pacer;

  // User-interface thread only (a sink removed while delivering is nulled, then dropped).
  std::vector<SinkReg> m_vecSinks;
  std::deque<Zelv::Util::CMsg*> m_deferred;  // tickets met by a nested call
  bool m_bInProcess = false;

  std::atomic<std::uint64_t> m_nTicksIn{0}, m_nTicksOut{0}, m_nBatches{0};
};

// The framework's logger for the document: every log line (message 90 and
// OnLog) reaches the user-interface thread through the dispatcher's post;
// a log line reaches only this registered logger.
class CUILogger : public Zelv::Util::CMsgLogger {
 public:
  explicit CUILogger(CUIMsgDispatch* pDispatch);
  void OnMsg(Zelv::Util::CMsg* pMsg) override;  // only message 90 is read
  void OnLog(std::string text) override;

 private:
  CUIMsgDispatch* m_pDispatch;  // lent
};

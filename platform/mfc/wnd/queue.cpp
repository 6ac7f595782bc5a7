// Messages: sending (also across threads), posting, the retrieval order of
// GetMessage/PeekMessage, translation and dispatch, timers and hooks, and
// the thread's blocking wait on its event loop.
#include <algorithm>
#include <climits>

#include "wnd_internal.h"

namespace mfc::wnd {

// Called by Deliver for this thread's messages just before the window procedure. Both the pointer
// and the function it points to may be empty, and either turns observing off.
thread_local std::function<void(HWND, UINT, WPARAM, LPARAM)>* t_observer = nullptr;

namespace {
// Marks one running window procedure: the window's depth goes up and the message joins t.current.
// Since it works through a destructor, an early return or an exception in the procedure still
// undoes both.
struct DepthGuard {
  Window* w;
  ThreadState& t;
  DepthGuard(Window* win, ThreadState& ts, UINT msg, WPARAM wp, LPARAM lp) : w(win), t(ts) {
    ++w->depth;
    t.current.push_back({w->h, msg, wp, lp});
  }
  ~DepthGuard() {
    t.current.pop_back();
    --w->depth;
    // Comes last, after the depth is lowered, so that a window whose release waited for this call
    // can go. With nested sends the outer guard still holds a depth of 1 when the inner one ends.
    ReleaseIfDone(w);
  }
};

DWORD TickNow() { return static_cast<DWORD>(NowMs()); }

// Both limits 0 means no filter. When min is above max the range wraps around: min 0x200 with max
// 0x100 accepts 0x100 and below, and 0x200 and above.
bool RangeMatch(UINT msg, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  if (min <= max) return msg >= min && msg <= max;
  return msg >= min || msg <= max;
}

bool HwndMatch(HWND filter, HWND h) {
  if (!filter) return true;
  // The handle value -1 asks for messages that belong to no window, such as those
  // PostThreadMessage queues.
  if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return h == nullptr;
  if (h == filter) return true;
  Window* f = Get(filter);
  Window* w = Get(h);
  // A window filter also accepts messages for windows below it, so filtering on a dialog still
  // lets its controls' messages through.
  return f && w && IsAncestor(f, w);
}

MSG MakeMsg(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{};
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = TickNow();
  m.pt = CursorPos();
  return m;
}

// Queues a posted message on a thread (this one or another, which is woken);
// FALSE when that thread has ended or its queue is full (10,000 messages, as
// on Windows: a runaway poster cannot take all memory).
BOOL PushPosted(ThreadState& t, const MSG& m) {
  {
    std::lock_guard<std::mutex> l(t.mu);
    // Tested under the same lock as the push, so the answer cannot change between the check and
    // the insertion.
    if (t.ended) return FALSE;
    if (t.posted.size() >= kPostedLimit) {
      g_dropped.fetch_add(1);
      return FALSE;
    }
    t.posted.push_back(m);
    t.hasWork.store(true, std::memory_order_release);
  }
  // A thread posting to itself is running and will see hasWork before it next waits; another
  // thread may be blocked in its loop and has to be woken. The lock is already released here, so
  // the woken thread does not run into it.
  if (&t != &Current()) t.Wake();
  return TRUE;
}
}  // namespace

void PostLocal(HWND h, UINT msg, WPARAM wp, LPARAM lp) { PushPosted(Current(), MakeMsg(h, msg, wp, lp)); }

// Returns handles, not Window pointers, because callers use the list after the lock is released. A
// window destroyed meanwhile by an earlier handler then simply fails its lookup.
std::vector<HWND> ThreadTopLevels(DWORD tid) {
  std::vector<HWND> tops;
  std::lock_guard<std::mutex> l(DesktopMutex());
  for (Window* w : Desktop()->children)
    if (w->tid == tid && !w->IsChild()) tops.push_back(w->h);
  return tops;
}

// Unlike ThreadTopLevels, this keeps windows for which IsChild is true, as long as they hang
// directly under the desktop.
std::vector<HWND> ThreadRootWindows(DWORD tid) {
  std::vector<HWND> roots;
  std::lock_guard<std::mutex> l(DesktopMutex());
  for (Window* w : Desktop()->children)
    if (w->tid == tid) roots.push_back(w->h);
  return roots;
}

// The common last step of sent, dispatched and cross-thread messages: it runs the window procedure
// on the calling thread. A null or destroyed window, or one without a procedure, gives 0 and
// counts as a dropped message, except for the desktop.
LRESULT Deliver(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w || !w->proc || w->destroyed) {
    if (w != Desktop()) g_dropped.fetch_add(1);
    return 0;
  }
  ThreadState& t = Current();
  if (t_observer && *t_observer) (*t_observer)(w->h, msg, wp, lp);
  DepthGuard g(w, t, msg, wp, lp);
  return w->proc(w->h, msg, wp, lp);
}

LRESULT SendLocal(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(h);
  if (!w) {
    g_dropped.fetch_add(1);
    return 0;
  }
  return Deliver(w, msg, wp, lp);
}

// Runs the calls other threads have sent to this one and returns how many were taken. It must run
// on t's own thread, since Deliver works with Current(). The atomic flag spares the common empty
// case a lock.
int DispatchInbox(ThreadState& t) {
  if (!t.inboxPending.load(std::memory_order_acquire)) return 0;
  int n = 0;
  for (;;) {
    std::shared_ptr<SentCall> c;
    {
      std::lock_guard<std::mutex> l(t.mu);
      if (t.inbox.empty()) {
        // Cleared while the lock is held: a thread that posts takes the same lock, so its "true"
        // cannot be overwritten by a stale "false". Posted messages still waiting keep the flag
        // set.
        t.hasWork.store(!t.posted.empty(), std::memory_order_release);
        break;
      }
      // One call is taken per lock, and the lock is dropped before the handler runs, because the
      // handler may itself post or send to this thread.
      c = t.inbox.front();
      t.inbox.pop_front();
      t.inboxPending.store(!t.inbox.empty(), std::memory_order_release);
    }
    LRESULT r = 0;
    if (Window* w = Get(c->hwnd)) {
      // A counter and not a flag, since a handler that waits in its own SendMessage can be given
      // another thread's call inside this one.
      ++t.inSendFromOther;
      r = Deliver(w, c->msg, c->wp, c->lp);
      --t.inSendFromOther;
    } else {
      g_dropped.fetch_add(1);
    }
    c->result = r;
    auto loop = c->senderLoop;
    // The result is written before this release store, and the sender reads it only after seeing
    // done with acquire. Swapping the two lines would let the sender read an unset result.
    c->done.store(true, std::memory_order_release);
    // The empty task has no work of its own; it only makes the sender's loop return from its wait,
    // so that it tests done again.
    if (loop) loop->Post([] {});
    ++n;
  }
  return n;
}

// The earliest time at which a timer or a pending hover needs attention, or -1 when neither
// exists. Timers due at 500 and 300 with a hover due at 400 give 300.
std::int64_t NextDeadline(ThreadState& t) {
  std::int64_t next = -1;
  for (auto& tm : t.timers)
    if (next < 0 || tm.due < next) next = tm.due;
  if (t.hover.hwnd && (t.hover.flags & TME_HOVER))
    if (next < 0 || t.hover.hoverDue < next) next = t.hover.hoverDue;
  return next;
}

void WaitOnce(ThreadState& t, int timeoutMs) {
  if (t.waiter) t.waiter(timeoutMs);
  else t.loop->RunOnce(timeoutMs);
}

// Blocks until there is work or a deadline passes. A timer 250 ms away waits 250, one already late
// waits 0, and one five minutes away waits 60,000; GetMessage then finds nothing and waits again.
// No deadline gives -1, a wait without a limit.
void WaitForWork(ThreadState& t) {
  if (t.hasWork.load(std::memory_order_acquire)) return;
  std::int64_t next = NextDeadline(t);
  int timeout = -1;
  if (next >= 0) {
    std::int64_t d = next - NowMs();
    timeout = d <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(d, 60'000));
  }
  WaitOnce(t, timeout);
}

// Returns true when the caller should really wait. With a test script it never does: it runs one
// step and returns false so that the caller looks for messages again, or sets abort when the steps
// have run out.
bool IdleWait(ThreadState& t, bool* abort) {
  *abort = false;
  TestScript* s = t.script;
  if (!s) return true;
  if (!s->steps.empty()) {
    auto step = std::move(s->steps.front());
    // Removed from the list before it runs, because a step may enter a nested message loop that
    // comes back here and must get the following step.
    s->steps.pop_front();
    if (step) step();
    return false;
  }
  ++s->failures;
  if (s->fail) s->fail("a message loop waited with no scripted step left");
  *abort = true;
  return false;
}

// Finds the next message in a fixed order: sent calls, posted messages, quit, input, paint, hover,
// timers. It can run window procedures and hooks even when it returns false, so callers must not
// count on windows or queues staying as they were.
bool Retrieve(ThreadState& t, MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  // A flood of messages still lets the thread's sockets and loop timers in.
  if ((++t.retrievals & 1023) == 0) t.loop->RunOnce(0);
  DispatchInbox(t);
  // Only a fired hover starts another round, so that its posted message is picked up by the first
  // step. The limit stops repeated hovers from holding the caller here.
  for (int round = 0; round < 4; ++round) {
    // posted messages
    {
      std::lock_guard<std::mutex> l(t.mu);
      for (std::size_t i = 0; i < t.posted.size();) {
        MSG& m = t.posted[i];
        if (m.hwnd && !Get(m.hwnd)) {
          // Its window is gone: the message goes, and the queue may now be
          // empty, so that the loop waits again instead of spinning.
          g_dropped.fetch_add(1);
          t.posted.erase(t.posted.begin() + static_cast<std::ptrdiff_t>(i));
          t.hasWork.store(!t.posted.empty() || !t.inbox.empty(), std::memory_order_release);
          continue;
        }
        if (HwndMatch(filter, m.hwnd) && RangeMatch(m.message, min, max)) {
          *out = m;
          if (remove) {
            if (i == 0) t.posted.pop_front();
            else t.posted.erase(t.posted.begin() + static_cast<std::ptrdiff_t>(i));
          }
          // Recomputed from both queues, as sent calls share this flag. After a peek the message
          // is still queued, so the flag stays true.
          t.hasWork.store(!t.posted.empty() || !t.inbox.empty(), std::memory_order_release);
          return true;
        }
        ++i;
      }
    }
    // quit
    if (t.quit) {
      *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(t.quitCode), 0);
      // Quit is a flag, not a queued message, so it ignores the filters and a peek leaves it set.
      // Taking it clears it, and one PostQuitMessage ends one loop.
      if (remove) t.quit = false;
      return true;
    }
    // input
    for (std::size_t i = 0; i < t.input.size(); ++i) {
      // Routing and hooks can run handlers that change t.input, so the event is found again by its
      // serial afterwards; an index or reference kept across the call could point at another event
      // or at none.
      const std::uint64_t serial = t.input[i].serial;
      bool ok = RouteInput(t, t.input[i]);
      auto it = std::find_if(t.input.begin(), t.input.end(), [&](const InputEvent& e) { return e.serial == serial; });
      if (it == t.input.end()) {
        // The largest size_t wraps to 0 at the loop's ++i, which makes the next pass start at the
        // first event.
        i = static_cast<std::size_t>(-1);  // the queue changed under a handler: look again from the start
        continue;
      }
      i = static_cast<std::size_t>(it - t.input.begin());
      if (!ok) {
        g_dropped.fetch_add(1);
        t.input.erase(it);
        // Undoes the coming ++i, since the erase moved the next event into this position. At index
        // 0 it wraps and comes back to 0.
        --i;
        continue;
      }
      // Copied because a hook may change the queue while the event is still needed below.
      InputEvent e = *it;
      if (!HwndMatch(filter, e.out.hwnd) || !RangeMatch(e.out.message, min, max)) continue;
      bool eaten = false;
      const int code = remove ? HC_ACTION : HC_NOREMOVE;
      if (e.kind == InputKind::kMouse) {
        MOUSEHOOKSTRUCT mh{};
        mh.pt = e.pt;
        mh.hwnd = e.out.hwnd;
        mh.wHitTestCode = static_cast<UINT>(e.hit);
        eaten = RunHooks(t, WH_MOUSE, code, e.out.message, reinterpret_cast<LPARAM>(&mh));
      } else if (e.kind == InputKind::kKey) {
        eaten = RunHooks(t, WH_KEYBOARD, code, e.out.wParam, e.out.lParam);
      }
      it = std::find_if(t.input.begin(), t.input.end(), [&](const InputEvent& x) { return x.serial == serial; });
      if (eaten) {
        if (it != t.input.end()) t.input.erase(it);
        // The hook may have added or removed events, so the scan starts over.
        i = static_cast<std::size_t>(-1);
        continue;
      }
      *out = e.out;
      if (remove) {
        if (it != t.input.end()) t.input.erase(it);
        // Key state changes when the message is taken, not when the key is pressed, so a program
        // sees Shift as it stood at this point in its own message stream.
        KeyStateFromMessage(t, *out);
        // F1 asks for help: the key's window is told once the key is taken.
        if (out->message == WM_KEYDOWN && out->wParam == VK_F1 && out->hwnd) PostLocal(out->hwnd, WM_KEYF1, 0, 0);
        if (e.kind == InputKind::kMouse && (out->message == WM_MOUSEMOVE || out->message == WM_NCMOUSEMOVE))
          HoverFromMove(t, *out, out->message == WM_MOUSEMOVE);
      }
      return true;
    }
    // paint
    if (RangeMatch(WM_PAINT, min, max) && t.paintPending > 0) {
      if (Window* w = FindPaintWindow(t, filter)) {
        *out = MakeMsg(w->h, WM_PAINT, 0, 0);
        return true;
      }
    }
    const std::int64_t now = NowMs();
    // mouse hover (posted like a message of its own, then taken above)
    if (HoverDue(t, now)) {
      FireHover(t);
      continue;
    }
    // timers
    if (RangeMatch(WM_TIMER, min, max)) {
      TimerRec* best = nullptr;
      for (auto& tm : t.timers) {
        if (tm.due > now) continue;
        if (!HwndMatch(filter, tm.hwnd)) continue;
        // The most overdue timer wins, so a short period cannot starve a slower timer. On a tie
        // the one earlier in the list is kept.
        if (!best || tm.due < best->due) best = &tm;
      }
      if (best) {
        *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
        // Counted from now, so missed periods are not made up: a 100 ms timer due at 1000 but
        // taken at 1350 is next due at 1450. A peek leaves it due.
        if (remove) best->due = now + best->period;
        return true;
      }
    }
    break;
  }
  return false;
}

}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

// One idle step for a nested message loop. False means the test script has run out and the loop
// must end; true means look for messages again.
bool mfc::ModalIdle() {
  ThreadState& t = Current();
  bool abort = false;
  if (IdleWait(t, &abort)) WaitForWork(t);
  return !abort;
}

// Replaces how this thread blocks, including while SendMessage waits for another thread. The
// previous waiter is returned so that the caller can put it back.
mfc::IdleWaiter mfc::SetIdleWaiter(IdleWaiter waiter) {
  ThreadState& t = Current();
  IdleWaiter old = t.waiter;
  t.waiter = waiter;
  return old;
}

// ---- sending and posting ----

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ThreadState& t = Current();
  if (h == HWND_BROADCAST) {
    for (HWND top : ThreadTopLevels(t.tid)) SendLocal(top, msg, wp, lp);
    return 0;
  }
  if (Window* w = Get(h)) return Deliver(w, msg, wp, lp);
  const DWORD tid = OwnerThread(h);
  auto target = tid ? FindThread(tid) : nullptr;
  if (!target) {
    g_dropped.fetch_add(1);
    return 0;
  }
  // Shared between both threads, because the sender may return and drop its reference as soon as
  // done is set, while the receiver still holds the call.
  auto call = std::make_shared<SentCall>();
  call->hwnd = h;
  call->msg = msg;
  call->wp = wp;
  call->lp = lp;
  call->senderLoop = t.loop;
  {
    std::lock_guard<std::mutex> l(target->mu);
    if (target->ended) return 0;
    target->inbox.push_back(call);
    target->inboxPending.store(true, std::memory_order_release);
    target->hasWork.store(true, std::memory_order_release);
  }
  target->Wake();
  // Lets go of the other thread's state before a wait that may be long, so the sender does not
  // keep it alive.
  target.reset();
  while (!call->done.load(std::memory_order_acquire)) {
    // Serves this thread's own inbox while waiting. If A sends to B and B's handler sends back to
    // A, both would otherwise wait forever.
    DispatchInbox(t);
    // The answer may have come while those handlers ran; without this second test the thread could
    // go into a wait with nothing left to wait for.
    if (call->done.load(std::memory_order_acquire)) break;
    WaitOnce(t, -1);
  }
  return call->result;
}
LRESULT SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return SendMessage(h, msg, wp, lp); }

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ThreadState& t = Current();
  if (!h) return PostThreadMessage(t.tid, msg, wp, lp);
  if (h == HWND_BROADCAST) {
    for (HWND top : ThreadTopLevels(t.tid)) PushPosted(t, MakeMsg(top, msg, wp, lp));
    return TRUE;
  }
  if (Window* w = Get(h)) {
    if (w == Desktop()) return FALSE;
    return PushPosted(t, MakeMsg(h, msg, wp, lp));
  }
  const DWORD tid = OwnerThread(h);
  auto target = tid ? FindThread(tid) : nullptr;
  if (!target) {
    g_dropped.fetch_add(1);
    return FALSE;
  }
  return PushPosted(*target, MakeMsg(h, msg, wp, lp));
}
BOOL PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return PostMessage(h, msg, wp, lp); }

// The message has no window, so DispatchMessage ignores it; the receiving loop has to handle it
// after retrieval.
BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
  ThreadState& t = Current();
  if (tid == t.tid) return PushPosted(t, MakeMsg(nullptr, msg, wp, lp));
  auto target = FindThread(tid);
  if (!target) return FALSE;
  return PushPosted(*target, MakeMsg(nullptr, msg, wp, lp));
}

// Sets a flag that Retrieve looks at after posted messages, so those matching the filter are still
// handled first. A full queue cannot refuse it, and a second call before retrieval only replaces
// the code.
void PostQuitMessage(int code) {
  ThreadState& t = Current();
  t.quit = true;
  t.quitCode = code;
}

BOOL InSendMessage() { return Current().inSendFromOther > 0 ? TRUE : FALSE; }

// Each coordinate is cut to 16 bits, so callers must read the halves as signed words: x -1, y 2
// gives 0x0002FFFF.
DWORD GetMessagePos() {
  const MSG& m = Current().last;
  return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}
LONG GetMessageTime() { return static_cast<LONG>(Current().last.time); }

// ---- retrieval ----

BOOL GetMessage(LPMSG msg, HWND h, UINT min, UINT max) {
  if (!msg) return -1;
  ThreadState& t = Current();
  for (;;) {
    // The result has three values: -1 for a null msg, FALSE for quit, TRUE otherwise. A loop that
    // tests only for nonzero treats -1 as a message.
    if (Retrieve(t, msg, h, min, max, true)) {
      t.last = *msg;
      return msg->message != WM_QUIT;
    }
    bool abort = false;
    if (IdleWait(t, &abort)) WaitForWork(t);
    if (abort) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(-1);
      return FALSE;
    }
  }
}
BOOL GetMessageA(LPMSG msg, HWND h, UINT min, UINT max) { return GetMessage(msg, h, min, max); }

BOOL PeekMessage(LPMSG msg, HWND h, UINT min, UINT max, UINT flags) {
  if (!msg) return FALSE;
  ThreadState& t = Current();
  const bool remove = (flags & PM_REMOVE) != 0;
  if (Retrieve(t, msg, h, min, max, remove)) {
    // Only a message actually taken sets what GetMessagePos and GetMessageTime report.
    if (remove) t.last = *msg;
    return TRUE;
  }
  // Nothing queued: let the thread's sockets and loop timers run, then look again.
  if (t.loop->RunOnce(0) > 0 && Retrieve(t, msg, h, min, max, remove)) {
    if (remove) t.last = *msg;
    return TRUE;
  }
  return FALSE;
}
BOOL PeekMessageA(LPMSG msg, HWND h, UINT min, UINT max, UINT flags) { return PeekMessage(msg, h, min, max, flags); }

BOOL WaitMessage() {
  ThreadState& t = Current();
  MSG m;
  for (;;) {
    // A peek with no filter: it leaves the message for the caller to retrieve.
    if (Retrieve(t, &m, nullptr, 0, 0, false)) return TRUE;
    bool abort = false;
    if (IdleWait(t, &abort)) WaitForWork(t);
    if (abort) return FALSE;
  }
}

namespace {
// The character a key gives on the US layout, or -1.
int KeyChar(int vk, bool shift, bool caps, bool ctrl, bool alt) {
  if (ctrl && alt) return -1;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives its place in the alphabet: Ctrl+A is 1 and Ctrl+Z is 26.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other. With just one of them 'A' stays 65; with both or
    // neither it becomes 97, 'a'.
    return (shift != caps) ? vk : vk + 32;
  }
  if (ctrl) {
    if (vk == VK_RETURN) return '\n';
    if (vk == VK_BACK) return 0x7F;
    if (vk == VK_OEM_4) return 0x1B;
    if (vk == VK_OEM_5) return 0x1C;
    if (vk == VK_OEM_6) return 0x1D;
    return -1;
  }
  // The digit is the index into the shifted row: Shift+2 picks index 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return -1;
  }
}
}  // namespace

// Adds a character message and leaves the key message itself alone. It is posted, and posted
// messages come before input, so the character arrives before the next key.
BOOL TranslateMessage(const MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  ThreadState& t = Current();
  const bool shift = (t.keys[VK_SHIFT] & 0x80) != 0;
  const bool ctrl = (t.keys[VK_CONTROL] & 0x80) != 0;
  const bool alt = (t.keys[VK_MENU] & 0x80) != 0;
  const bool caps = (t.keys[VK_CAPITAL] & 0x01) != 0;
  // KeyChar uses alt only to refuse Ctrl+Alt. For a system key Alt is expected, so it is passed as
  // false.
  const int ch = KeyChar(static_cast<int>(m->wParam), shift, caps, ctrl, m->message == WM_SYSKEYDOWN ? false : alt);
  if (ch < 0) return FALSE;
  const UINT out = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // Copying the key message keeps its window, time, position and lParam for the character.
  MSG c = *m;
  c.message = out;
  c.wParam = static_cast<WPARAM>(static_cast<unsigned char>(ch));
  return PushPosted(t, c);
}

LRESULT DispatchMessage(const MSG* m) {
  if (!m) return 0;
  ThreadState& t = Current();
  if (m->message == WM_TIMER && m->lParam) {
    // Only a timer that exists with that procedure is called back.
    for (auto& tm : t.timers) {
      if (tm.hwnd == m->hwnd && tm.id == m->wParam && reinterpret_cast<LPARAM>(tm.proc) == m->lParam) {
        // The procedure may kill or set timers and so move the list; the pointer is copied first,
        // and the function returns without touching the list again.
        TIMERPROC proc = tm.proc;
        proc(m->hwnd, WM_TIMER, m->wParam, static_cast<DWORD>(NowMs()));
        return 0;
      }
    }
    return 0;
  }
  if (!m->hwnd) return 0;
  Window* w = Get(m->hwnd);
  if (!w || w == Desktop()) {
    g_dropped.fetch_add(1);
    return 0;
  }
  return Deliver(w, m->message, m->wParam, m->lParam);
}
LRESULT DispatchMessageA(const MSG* m) { return DispatchMessage(m); }

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return proc(h, msg, wp, lp);
}
LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProc(proc, h, msg, wp, lp);
}

// ---- timers ----

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadState& t = Current();
  if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
  if (h) {
    Window* w = Get(h);
    if (!w || w == Desktop() || w->destroying) return 0;
  } else {
    bool exists = false;
    for (auto& tm : t.timers)
      if (!tm.hwnd && tm.id == id && id != 0) exists = true;
    if (!exists) {
      static std::atomic<UINT_PTR> next{1};
      for (;;) {
        UINT_PTR cand = next.fetch_add(1);
        // 0 is skipped when the counter wraps, because it would read as failure.
        if (cand == 0) continue;
        bool used = false;
        for (auto& tm : t.timers)
          if (!tm.hwnd && tm.id == cand) used = true;
        if (!used) {
          id = cand;
          break;
        }
      }
    }
  }
  const std::int64_t due = NowMs() + elapse;
  if (t.timers.size() >= kTimerLimit) {  // as on Windows, timers are a bounded resource
    bool exists = false;
    for (auto& tm : t.timers) exists = exists || (tm.hwnd == h && tm.id == id);
    // At the limit, restarting an existing timer still works, as it adds no record.
    if (!exists) return 0;
  }
  for (auto& tm : t.timers) {
    if (tm.hwnd == h && tm.id == id) {
      tm.period = elapse;
      tm.due = due;  // a running timer restarts
      tm.proc = proc;
      return h ? (id ? id : 1) : id;
    }
  }
  t.timers.push_back(TimerRec{h, id, elapse, due, proc});
  return h ? (id ? id : 1) : id;
}

// Also removes WM_TIMER messages already posted for this timer, so none arrives after the kill.
// The timer list belongs to this thread, while the posted queue is shared and needs the lock.
BOOL KillTimer(HWND h, UINT_PTR id) {
  ThreadState& t = Current();
  auto it = std::find_if(t.timers.begin(), t.timers.end(), [&](const TimerRec& tm) { return tm.hwnd == h && tm.id == id; });
  if (it == t.timers.end()) return FALSE;
  t.timers.erase(it);
  std::lock_guard<std::mutex> l(t.mu);
  t.posted.erase(std::remove_if(t.posted.begin(), t.posted.end(),
                                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
                 t.posted.end());
  return TRUE;
}

// ---- hooks ----

namespace mfc::wnd {
namespace {
std::atomic<std::uintptr_t> g_nextHook{0x100};
// Records are erased only when no hook is running. Until then a removed hook stays in the list, so
// it can still be found by CallNextHookEx.
void PruneHooks(ThreadState& t) {
  if (t.hookDepth > 0) return;
  t.hooks.erase(std::remove_if(t.hooks.begin(), t.hooks.end(), [](const std::unique_ptr<HookRec>& h) { return h->removed; }),
                t.hooks.end());
}
// Calls just the first live hook of this kind from start on. Later ones run only if that hook
// calls CallNextHookEx. With no such hook the result is 0, which lets the event pass.
LRESULT CallFrom(ThreadState& t, std::size_t start, int kind, int code, WPARAM wp, LPARAM lp) {
  for (std::size_t i = start; i < t.hooks.size(); ++i) {
    HookRec* h = t.hooks[i].get();
    if (h->removed || h->kind != kind) continue;
    ++t.hookDepth;
    LRESULT r = h->proc(code, wp, lp);
    --t.hookDepth;
    PruneHooks(t);
    return r;
  }
  return 0;
}
}  // namespace

bool RunHooks(ThreadState& t, int kind, int code, WPARAM wp, LPARAM lp) {
  return CallFrom(t, 0, kind, code, wp, lp) != 0;
}
}  // namespace mfc::wnd

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD tid) {
  ThreadState& t = Current();
  if (!proc || (kind != WH_KEYBOARD && kind != WH_MOUSE)) return nullptr;
  if (tid != 0 && tid != t.tid) return nullptr;  // hooks are the calling thread's
  auto rec = std::make_unique<HookRec>();
  rec->h = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(1));
  rec->kind = kind;
  rec->proc = proc;
  HHOOK h = rec->h;
  t.hooks.insert(t.hooks.begin(), std::move(rec));  // the newest hook is called first
  return h;
}
HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE inst, DWORD tid) {
  return SetWindowsHookEx(kind, proc, inst, tid);
}

BOOL UnhookWindowsHookEx(HHOOK h) {
  ThreadState& t = Current();
  for (auto& rec : t.hooks) {
    if (rec->h == h && !rec->removed) {
      rec->removed = true;
      // Pruning can move the records, so the function returns at once and does not continue the
      // loop.
      PruneHooks(t);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK h, int code, WPARAM wp, LPARAM lp) {
  ThreadState& t = Current();
  for (std::size_t i = 0; i < t.hooks.size(); ++i) {
    // The position is looked up by handle on each call, because a hook set meanwhile goes in at
    // the front and shifts the others. The search goes on from the next, older record.
    if (t.hooks[i]->h == h) return CallFrom(t, i + 1, t.hooks[i]->kind, code, wp, lp);
  }
  return 0;
}

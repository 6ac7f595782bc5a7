// Input: the routing of mouse and keyboard events when they are taken from
// the queue (hit test, cursor, mouse activation, capture, double clicks),
// key states, focus, activation, capture and mouse tracking.
#include <algorithm>
#include <cstdlib>

#include "wnd_internal.h"

namespace mfc::wnd {

// skip lists windows to look past, such as those that answered HTTRANSPARENT; it may be null.
Window* WindowAt(POINT pt, const std::vector<Window*>* skip);

namespace {
// Key state at the moment of injection, shared by all threads: 0x80 means down, bit 0 is the
// toggle. Each ThreadState has its own keys table besides, which follows the messages instead.
std::atomic<BYTE> g_async[256];
// x sits in the low 32 bits and y in the high 32, so that one atomic load returns a matching pair.
std::atomic<std::uint64_t> g_cursor{0};

bool IsDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }

// Turns the four-byte snapshot of an event into MK_ flags: k[0] is Shift, k[1] Ctrl, k[3] the
// button bits (1 left, 2 right, 4 middle). {0x80, 0, 0, 1} gives MK_SHIFT | MK_LBUTTON. k[2], the
// Alt key, has no flag here.
WPARAM MouseKeys(const BYTE* k) {
  WPARAM r = 0;
  if (k[0]) r |= MK_SHIFT;
  if (k[1]) r |= MK_CONTROL;
  if (k[3] & 1) r |= MK_LBUTTON;
  if (k[3] & 2) r |= MK_RBUTTON;
  if (k[3] & 4) r |= MK_MBUTTON;
  return r;
}

// The activation of the application is news for every window of the
// thread under the desktop, desktop children included (they close on it).
void Broadcast(ThreadState& t, UINT msg, WPARAM wp, LPARAM lp) {
  for (HWND h : ThreadRootWindows(t.tid)) SendLocal(h, msg, wp, lp);
}

// Compares a press with the previous one and, if they pair up, turns e.out.message into its
// double-click form. RouteInput must therefore fill in e.out.message first. Messages other than
// presses leave the record alone.
void DoubleClick(ThreadState& t, InputEvent& e, Window* w, bool client) {
  const UINT base = e.msg;
  if (!IsDown(base)) return;
  const int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
  // The unsigned time difference survives a wrap of the tick count: 0x10 - 0xFFFFFFF0 is 32 ms.
  // The distance allowed is half the metric to either side, so a width of 4 permits 2 pixels.
  // After a double click lastWasDbl blocks the pair, so a third quick press starts afresh.
  const bool pair = !t.lastWasDbl && t.lastDownMsg == base && t.lastDownHwnd == w->h &&
                    static_cast<DWORD>(e.time - t.lastDownTime) <= GetDoubleClickTime() &&
                    std::abs(e.pt.x - t.lastDownPt.x) <= cx / 2 && std::abs(e.pt.y - t.lastDownPt.y) <= cy / 2;
  t.lastWasDbl = pair;
  // Adding 2 leads from a down message to its double click, 0x201 to 0x203, and likewise for the
  // nonclient ones, 0xA1 to 0xA3. Only the client area needs CS_DBLCLKS. The pair is recorded
  // above even when the class does not want the message.
  if (pair && (!client || (w->cls && (w->cls->wc.style & CS_DBLCLKS)))) e.out.message += 2;
  t.lastDownMsg = base;
  t.lastDownHwnd = w->h;
  t.lastDownPt = e.pt;
  t.lastDownTime = e.time;
}

// HOVER_DEFAULT takes the system setting, with 400 ms if the query leaves v untouched. Other
// requests are raised to at least USER_TIMER_MINIMUM.
std::int64_t HoverTime(UINT requested) {
  if (requested == HOVER_DEFAULT) {
    UINT v = 400;
    SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, &v, 0);
    return v;
  }
  return requested < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : requested;
}

// The rectangle in which the pointer counts as resting. With a size of 4 by 4 and p = (100, 50) it
// is {98, 48, 102, 52}; PtInRect leaves out the right and bottom edges.
RECT HoverRect(POINT p) {
  UINT cx = 4, cy = 4;
  SystemParametersInfo(SPI_GETMOUSEHOVERWIDTH, 0, &cx, 0);
  SystemParametersInfo(SPI_GETMOUSEHOVERHEIGHT, 0, &cy, 0);
  const int hx = static_cast<int>(cx) / 2, hy = static_cast<int>(cy) / 2;
  return RECT{p.x - hx, p.y - hy, p.x + hx, p.y + hy};
}

// Ends tracking and posts the leave message if it was asked for. A leave request is good for one
// message, so the window has to call TrackMouseEvent again for the next.
void Leave(ThreadState& t) {
  HoverTrack hv = t.hover;
  t.hover = HoverTrack{};
  if (hv.hwnd && (hv.flags & TME_LEAVE) && Get(hv.hwnd))
    PostLocal(hv.hwnd, (hv.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}
}  // namespace

POINT CursorPos() {
  const std::uint64_t v = g_cursor.load(std::memory_order_relaxed);
  // The cast through int32 restores negative coordinates.
  return POINT{static_cast<LONG>(static_cast<std::int32_t>(v & 0xFFFFFFFF)),
               static_cast<LONG>(static_cast<std::int32_t>(v >> 32))};
}

void SetCursorPosInternal(POINT p) {
  // Going through uint32 first keeps a negative x from spreading its sign bits into the half that
  // holds y: -5 becomes 0xFFFFFFFB and no more.
  g_cursor.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.y)) << 32) | static_cast<std::uint32_t>(p.x),
                 std::memory_order_relaxed);
}

void SetAsyncKey(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  BYTE v = g_async[vk].load();
  // The toggle flips only when the key goes from up to down, so the repeats of a held key do not
  // disturb it.
  if (down && !(v & 0x80)) v ^= 1;
  v = down ? (v | 0x80) : (v & ~0x80);
  g_async[vk].store(v);
}
BYTE AsyncKey(int vk) { return vk >= 0 && vk <= 255 ? g_async[vk].load() : 0; }
void ClearAsyncKeys() {
  for (auto& k : g_async) k.store(0);
}

// Advances the thread's own key table by one message. GetKeyState reads this table and so reports
// the keys as of the messages applied so far, while AsyncKey may already be ahead. The rules for
// the two bits are those of SetAsyncKey.
void KeyStateFromMessage(ThreadState& t, const MSG& m) {
  auto set = [&](int vk, bool down) {
    if (down && !(t.keys[vk] & 0x80)) t.keys[vk] ^= 1;
    t.keys[vk] = down ? (t.keys[vk] | 0x80) : (t.keys[vk] & ~0x80);
  };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(static_cast<int>(m.wParam & 0xFF), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(static_cast<int>(m.wParam & 0xFF), false); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: case WM_NCMBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

// Works out the target and final form of a queued event and stores them in e.out; false means that
// no message comes of it. Mouse events ask the windows on the way through SendLocal, whose
// handlers may destroy windows, so handles are looked up again after such calls.
bool RouteInput(ThreadState& t, InputEvent& e) {
  // An event is routed once. A second call must not repeat the hit test, activation and cursor
  // messages, so it just checks that the target still exists.
  if (e.routed) return Get(e.out.hwnd) != nullptr;
  const POINT pt = e.pt;
  e.out.time = e.time;
  e.out.pt = pt;
  if (e.kind != InputKind::kMouse) {
    HWND target = t.focus;
    UINT msg = e.msg;
    // Without a focus window the active window gets the input, and plain key messages become their
    // WM_SYS forms. Character messages keep theirs.
    if (!target || !Get(target)) {
      target = t.active;
      if (e.kind == InputKind::kKey) {
        if (msg == WM_KEYDOWN) msg = WM_SYSKEYDOWN;
        if (msg == WM_KEYUP) msg = WM_SYSKEYUP;
      }
    }
    Window* w = Get(target);
    // Both the target and its root must be enabled, or the event is dropped.
    if (!w || !w->Enabled() || !Root(w)->Enabled()) return false;
    e.out.hwnd = target;
    e.out.message = msg;
    e.out.wParam = e.wp;
    e.out.lParam = e.lp;
    e.routed = true;
    return true;
  }
  // These are the keys as they were at injection, not as they are now.
  const WPARAM keys = MouseKeys(e.keys);
  if (e.msg == WM_MOUSEWHEEL) {
    // The wheel follows the focus, not the pointer, and carries screen coordinates.
    HWND target = t.focus ? t.focus : t.active;
    Window* w = Get(target);
    if (!w || !w->Enabled()) return false;
    e.out.hwnd = target;
    e.out.message = WM_MOUSEWHEEL;
    // The high word holds the signed wheel delta: -120 is stored as 0xFF88.
    e.out.wParam = MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(e.wp)));
    e.out.lParam = MAKELPARAM(pt.x, pt.y);
    e.hit = HTCLIENT;
    e.routed = true;
    return true;
  }
  if (Window* c = t.capture ? Get(t.capture) : nullptr) {
    // Captured: no hit test, no cursor query; client coordinates, also outside.
    RECT cl = ClientScreenRect(c);
    e.out.hwnd = c->h;
    e.out.message = e.msg;
    e.out.wParam = keys;
    e.out.lParam = MAKELPARAM(pt.x - cl.left, pt.y - cl.top);
    e.hit = HTCLIENT;
    DoubleClick(t, e, c, true);
    e.routed = true;
    return true;
  }
  std::vector<Window*> skip;
  Window* w = nullptr;
  LRESULT hit = HTNOWHERE;
  // A window that answers HTTRANSPARENT goes on the skip list and the search looks past it, for at
  // most 16 tries. If the last answer is still transparent, the event is dropped below.
  for (int i = 0; i < 16; ++i) {
    w = WindowAt(pt, &skip);
    if (!w) return false;
    // A window under a disabled root is not asked for a hit test; HTERROR stands in for its
    // answer.
    if (!Root(w)->Enabled()) {
      hit = HTERROR;
      break;
    }
    const HWND hw = w->h;
    hit = SendLocal(hw, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (!(w = Get(hw))) return false;
    if (hit != HTTRANSPARENT) break;
    skip.push_back(w);
  }
  if (hit == HTTRANSPARENT) return false;
  const HWND hw = w->h;
  if (hit == HTERROR) {
    // DefWindowProc answers HTERROR with a beep if e.msg is a button press.
    SendLocal(hw, WM_SETCURSOR, reinterpret_cast<WPARAM>(hw), MAKELPARAM(HTERROR, e.msg));
    return false;  // a disabled window gets no input
  }
  if (IsDown(e.msg)) {
    Window* top = Root(w);
    // A press in an inactive top-level window first asks whether to activate it. The answer
    // settles two separate things: whether activation happens, and whether the press is swallowed
    // (the ANDEAT values) or still delivered. MA_NOACTIVATE delivers it without activation.
    if (top->h != t.active && Activatable(top, true)) {
      const LRESULT ma = SendLocal(hw, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->h), MAKELPARAM(hit, e.msg));
      if (!Get(hw)) return false;
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
        if (Window* tp = Get(top->h)) SetActiveInternal(tp, true);
      }
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
      if (!(w = Get(hw))) return false;
    }
  }
  // The cursor is set before the message is delivered, and after any activation.
  SendLocal(hw, WM_SETCURSOR, reinterpret_cast<WPARAM>(hw), MAKELPARAM(hit, e.msg));
  if (!(w = Get(hw))) return false;
  e.out.hwnd = hw;
  if (hit == HTCLIENT) {
    RECT cl = ClientScreenRect(w);
    e.out.message = e.msg;
    e.out.wParam = keys;
    e.out.lParam = MAKELPARAM(pt.x - cl.left, pt.y - cl.top);
  } else {
    // The client and nonclient mouse messages run in parallel: 0x201 - 0x200 + 0xA0 is 0xA1,
    // WM_NCLBUTTONDOWN. The nonclient form carries the hit code in wParam and screen coordinates
    // in lParam.
    e.out.message = e.msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    e.out.wParam = static_cast<WPARAM>(hit);
    e.out.lParam = MAKELPARAM(pt.x, pt.y);
  }
  e.hit = static_cast<int>(hit);
  DoubleClick(t, e, w, hit == HTCLIENT);
  e.routed = true;
  return true;
}

// Checks a mouse move against the current tracking. client tells whether the move was over the
// client area.
void HoverFromMove(ThreadState& t, const MSG& m, bool client) {
  HoverTrack& hv = t.hover;
  if (!hv.hwnd) return;
  const bool nc = (hv.flags & TME_NONCLIENT) != 0;
  // client == nc means that the move was in the part not being tracked, for instance a nonclient
  // move while the client area is tracked.
  if (m.hwnd != hv.hwnd || client == nc) {
    Leave(t);  // onto another window (a child included) or another part
    return;
  }
  // Leaving the rectangle restarts the wait around the new spot; small movements inside it do not.
  if ((hv.flags & TME_HOVER) && !PtInRect(&hv.hoverRect, m.pt)) {
    hv.hoverRect = HoverRect(m.pt);
    hv.hoverDue = NowMs() + hv.hoverMs;
  }
}

bool HoverDue(ThreadState& t, std::int64_t now) {
  return t.hover.hwnd && (t.hover.flags & TME_HOVER) && now >= t.hover.hoverDue;
}

// To be called once HoverDue says so. It posts the hover message or, if the pointer has moved on,
// starts the wait again.
void FireHover(ThreadState& t) {
  HoverTrack& hv = t.hover;
  Window* w = Get(hv.hwnd);
  if (!w) {
    hv = HoverTrack{};
    return;
  }
  const POINT p = CursorPos();
  // The cursor position can be ahead of the moves taken from the queue, so it is checked again
  // here.
  if (!PtInRect(&hv.hoverRect, p)) {
    hv.hoverRect = HoverRect(p);
    hv.hoverDue = NowMs() + hv.hoverMs;
    return;
  }
  const bool nc = (hv.flags & TME_NONCLIENT) != 0;
  // Hover fires once per request, while a leave request stays armed. The last line drops the
  // tracking if neither is left.
  hv.flags &= ~TME_HOVER;
  if (nc) {
    PostLocal(hv.hwnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(DefNcHitTest(w, p)), MAKELPARAM(p.x, p.y));
  } else {
    RECT cl = ClientScreenRect(w);
    // Same layout as the keys of an InputEvent, but read from the present state, as no event lies
    // behind a hover.
    BYTE k[4] = {static_cast<BYTE>(AsyncKey(VK_SHIFT) & 0x80), static_cast<BYTE>(AsyncKey(VK_CONTROL) & 0x80), 0,
                 static_cast<BYTE>(((AsyncKey(VK_LBUTTON) & 0x80) ? 1 : 0) | ((AsyncKey(VK_RBUTTON) & 0x80) ? 2 : 0) |
                                   ((AsyncKey(VK_MBUTTON) & 0x80) ? 4 : 0))};
    PostLocal(hv.hwnd, WM_MOUSEHOVER, MouseKeys(k), MAKELPARAM(p.x - cl.left, p.y - cl.top));
  }
  if (!(hv.flags & (TME_HOVER | TME_LEAVE))) hv = HoverTrack{};
}

// Tells whether a window may become active. It must be a top-level window that is not being
// destroyed. implicit adds the rules for clicks and automatic choices: visible, enabled, no
// WS_EX_NOACTIVATE and no popup tool window. Explicit calls such as SetActiveWindow skip these.
bool Activatable(const Window* w, bool implicit) {
  if (!w || w == Desktop() || w->parent != Desktop() || w->IsChild() || w->destroying) return false;
  if (implicit) {
    if (!w->Visible() || !w->Enabled()) return false;
    if (w->exStyle & WS_EX_NOACTIVATE) return false;
    if ((w->exStyle & WS_EX_TOOLWINDOW) && (w->style & WS_POPUP)) return false;
  }
  return true;
}

// Moves activation to w and returns the window active before. The old window is told first, while
// t.active still names it; then the state changes, then the new window is told. Handlers run in
// between and may destroy w or activate another window, hence the repeated checks.
HWND SetActiveInternal(Window* w, bool click) {
  ThreadState& t = Current();
  const HWND old = t.active;
  const HWND h = w->h;
  // Already active: no messages are sent.
  if (old == h) return old;
  if (Window* o = Get(old)) {
    SendLocal(old, WM_NCACTIVATE, FALSE, 0);
    if ((o = Get(old))) SendLocal(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (o->style & WS_MINIMIZE) ? 1 : 0),
                                  reinterpret_cast<LPARAM>(h));
  }
  if (!(w = Get(h))) return old;
  t.active = h;
  Window* first = w;  // the owner of the chain records it (GetLastActivePopup)
  while (first->owner) first = first->owner;
  first->lastActive = h;
  // The application itself becomes active with its first active window, and hears of it before
  // that window gets its own messages.
  if (!t.appActive) {
    t.appActive = true;
    Broadcast(t, WM_ACTIVATEAPP, TRUE, 0);
    if (!(w = Get(h))) return old;
  }
  // Brings the window to the top without moving or sizing it. SWP_NOACTIVATE keeps this call from
  // asking for activation again.
  SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // If a handler activated another window meanwhile, that one has taken over and h gets no
  // activation messages.
  if (!Get(h) || t.active != h) return old;
  SendLocal(h, WM_NCACTIVATE, TRUE, 0);
  if ((w = Get(h)) && t.active == h)
    SendLocal(h, WM_ACTIVATE, MAKEWPARAM(click ? WA_CLICKACTIVE : WA_ACTIVE, (w->style & WS_MINIMIZE) ? 1 : 0),
              reinterpret_cast<LPARAM>(old));
  return old;
}

// Finds a successor for a window that gives up activation: its owner if that can take it,
// otherwise the first suitable window of this thread in the desktop's list. Minimized windows are
// passed over. Without a successor the thread ends up with no active window and the application
// becomes inactive.
void ActivateOther(Window* leaving) {
  ThreadState& t = Current();
  Window* next = nullptr;
  if (leaving->owner && Activatable(leaving->owner, true) && !(leaving->owner->style & WS_MINIMIZE)) next = leaving->owner;
  if (!next) {
    // Only this thread's windows, picked while the list is locked: another
    // thread may end and free its own windows meanwhile.
    std::vector<Window*> tops;
    {
      std::lock_guard<std::mutex> l(DesktopMutex());
      for (Window* x : Desktop()->children)
        if (x->tid == t.tid) tops.push_back(x);
    }
    for (Window* x : tops)
      if (x != leaving && Activatable(x, true) && !(x->style & WS_MINIMIZE)) {
        next = x;
        break;
      }
  }
  if (next) {
    SetActiveInternal(next, false);
    return;
  }
  const HWND old = t.active;
  if (Get(old)) {
    SendLocal(old, WM_NCACTIVATE, FALSE, 0);
    if (Get(old)) SendLocal(old, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  t.active = nullptr;
  // Focus is dropped if its window is gone or lies within the leaving one.
  if (t.focus) {
    Window* f = Get(t.focus);
    if (!f || Root(f) == leaving) ::SetFocus(nullptr);
  }
  if (t.appActive) {
    t.appActive = false;
    Broadcast(t, WM_ACTIVATEAPP, FALSE, 0);
  }
}

// Removes what the thread state remembers about w and the windows inside it: focus, capture, mouse
// tracking and the last press.
void ClearWindowState(Window* w) {
  ThreadState& t = Current();
  auto inside = [&](HWND h) {
    Window* x = Get(h);
    return x && (x == w || IsAncestor(w, x));
  };
  if (t.focus && inside(t.focus)) {
    // A child hands the focus to its parent; a top-level window leaves it empty.
    HWND to = (w->IsChild() && w->parent && w->parent != Desktop()) ? w->parent->h : nullptr;
    ::SetFocus(to);
    // SetFocus may refuse the parent, for instance when it is disabled, and then leaves the focus
    // unchanged. Clearing it by hand makes sure that it does not stay inside w.
    if (t.focus && inside(t.focus)) t.focus = nullptr;
  }
  if (t.capture && inside(t.capture)) ::ReleaseCapture();
  if (t.hover.hwnd && inside(t.hover.hwnd)) t.hover = HoverTrack{};
  if (t.lastDownHwnd && inside(t.lastDownHwnd)) t.lastDownHwnd = nullptr;
}

// ---- injection (the test driver and the presenter) ----

void InjectMouse(UINT msg, POINT pt, int wheel) {
  ThreadState& t = Current();
  // The cursor and the asynchronous button state change at once; the event itself waits in the
  // queue. They change even if the queue is full and the event is dropped.
  SetCursorPosInternal(pt);
  switch (msg) {
    case WM_LBUTTONDOWN: SetAsyncKey(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetAsyncKey(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: SetAsyncKey(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetAsyncKey(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: SetAsyncKey(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetAsyncKey(VK_MBUTTON, false); break;
    default: break;
  }
  InputEvent e{};
  e.kind = InputKind::kMouse;
  e.msg = msg;
  // Just the low 16 bits are kept; RouteInput reads them back as a signed delta.
  e.wp = static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(wheel)));
  e.pt = pt;
  e.time = static_cast<DWORD>(NowMs());
  // The snapshot travels with the event, so a later change of keys does not alter what it reports.
  e.keys[0] = AsyncKey(VK_SHIFT) & 0x80;
  e.keys[1] = AsyncKey(VK_CONTROL) & 0x80;
  e.keys[2] = AsyncKey(VK_MENU) & 0x80;
  e.keys[3] = static_cast<BYTE>(((AsyncKey(VK_LBUTTON) & 0x80) ? 1 : 0) | ((AsyncKey(VK_RBUTTON) & 0x80) ? 2 : 0) |
                                ((AsyncKey(VK_MBUTTON) & 0x80) ? 4 : 0));
  // Only the last entry in the queue can absorb a move, so a move does not slip past a press or
  // key before it. A routed one is left alone because its e.out is already filled in.
  if (msg == WM_MOUSEMOVE && !t.input.empty()) {
    InputEvent& last = t.input.back();
    if (last.kind == InputKind::kMouse && last.msg == WM_MOUSEMOVE && !last.routed) {
      last.pt = pt;  // moves not yet taken are coalesced
      last.time = e.time;
      std::copy(e.keys, e.keys + 4, last.keys);
      return;
    }
  }
  if (t.input.size() >= kInputLimit) return;  // a device flooding a queue nobody reads
  e.serial = t.nextInputSerial++;
  t.input.push_back(e);
}

void InjectKey(int vk, bool down) {
  ThreadState& t = Current();
  // Must be read before SetAsyncKey, which overwrites it; it tells a repeat from a first press.
  const bool wasDown = (AsyncKey(vk) & 0x80) != 0;
  SetAsyncKey(vk, down);
  const bool alt = (AsyncKey(VK_MENU) & 0x80) != 0;
  const bool ctrl = (AsyncKey(VK_CONTROL) & 0x80) != 0;
  // Alt without Ctrl makes a system key; Ctrl+Alt, as with AltGr, does not. When Alt itself is
  // released, alt is already false, so the test on VK_MENU is what keeps that a WM_SYSKEYUP.
  const bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
  InputEvent e{};
  e.kind = InputKind::kKey;
  e.msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  e.wp = static_cast<WPARAM>(vk);
  // The low word is the repeat count, bit 29 says Alt is down, bit 30 that the key was down
  // before, bit 31 that it is being released. A release sets both upper bits: without Alt it is
  // 0xC0000001.
  LPARAM lp = 1;
  if (alt) lp |= 1 << 29;
  if (down) {
    if (wasDown) lp |= 1 << 30;
  } else {
    lp |= static_cast<LPARAM>(3u << 30);
  }
  e.lp = static_cast<LPARAM>(static_cast<DWORD>(lp));
  e.pt = CursorPos();
  e.time = static_cast<DWORD>(NowMs());
  if (t.input.size() >= kInputLimit) return;
  e.serial = t.nextInputSerial++;
  t.input.push_back(e);
}

// Queues a character message as given; RouteInput later sends it to the focus window, or to the
// active one if there is no focus.
void InjectChar(UINT msg, WPARAM ch) {
  ThreadState& t = Current();
  InputEvent e{};
  e.kind = InputKind::kChar;
  e.msg = msg;
  e.wp = ch;
  e.lp = 1;
  e.pt = CursorPos();
  e.time = static_cast<DWORD>(NowMs());
  if (t.input.size() >= kInputLimit) return;
  e.serial = t.nextInputSerial++;
  t.input.push_back(e);
}

// Follows the application as a whole going active or inactive. Going inactive clears t.active;
// coming back only broadcasts, so no window is active until one is activated by another call.
void SetAppActive(bool active) {
  ThreadState& t = Current();
  if (active == t.appActive) return;
  if (!active) {
    const HWND old = t.active;
    if (Get(old)) {
      SendLocal(old, WM_NCACTIVATE, FALSE, 0);
      if (Get(old)) SendLocal(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    t.active = nullptr;
    t.appActive = false;
    Broadcast(t, WM_ACTIVATEAPP, FALSE, 0);
  } else {
    t.appActive = true;
    Broadcast(t, WM_ACTIVATEAPP, TRUE, 0);
  }
}

}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

DWORD GetCurrentThreadId() { return Current().tid; }

// A handle whose window is gone is reported as null, as in GetActiveWindow and GetCapture.
HWND GetFocus() {
  ThreadState& t = Current();
  return Get(t.focus) ? t.focus : nullptr;
}

HWND SetFocus(HWND h) {
  ThreadState& t = Current();
  if (!h) {
    const HWND old = t.focus;
    if (!old) return nullptr;
    // Cleared before the message, so the handler already sees no focus.
    t.focus = nullptr;
    if (Get(old)) SendLocal(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = Get(h);
  if (!w || w == Desktop() || !w->Enabled() || w->destroying) return nullptr;
  if (t.focus == h) return h;
  Window* top = Root(w);
  // Focus belongs in the active window, so the root is activated first. The default handling of
  // WM_ACTIVATE may set a focus of its own, and a handler may already have focused h.
  if (top->h != t.active && Activatable(top, false)) {
    SetActiveInternal(top, false);
    if (!(w = Get(h))) return nullptr;
    if (t.focus == h) return h;
  }
  const HWND old = Get(t.focus) ? t.focus : nullptr;
  t.focus = h;  // during WM_KILLFOCUS the focus is already the new window
  if (Window* r = Root(w); r != w) r->lastFocus = h;  // given back when the window is active again
  if (old) SendLocal(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed h; then WM_SETFOCUS would be
  // wrong.
  if (t.focus == h && Get(h)) SendLocal(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetActiveWindow() {
  ThreadState& t = Current();
  return Get(t.active) ? t.active : nullptr;
}

HWND SetActiveWindow(HWND h) {
  Window* w = Get(h);
  if (!w || !Activatable(w, false)) return nullptr;
  return SetActiveInternal(w, false);
}

HWND GetLastActivePopup(HWND h) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return nullptr;
  // SetActiveInternal records lastActive on the topmost owner of a chain. The record is used only
  // if that window still exists, is visible and is still owned by w, directly or through others;
  // otherwise h itself is returned.
  Window* last = Get(w->lastActive);
  if (!last || last == w || last->destroying || !last->Visible()) return h;
  for (Window* o = last->owner; o; o = o->owner)
    if (o == w) return last->h;
  return h;  // no longer owned by it
}

// Returns the window that SetFocus last recorded inside top, or null if it is gone, being
// destroyed or no longer a descendant.
HWND mfc::LastFocusIn(HWND top) {
  Window* w = Get(top);
  Window* f = w ? Get(w->lastFocus) : nullptr;
  return f && f != w && !f->destroying && IsAncestor(w, f) ? f->h : nullptr;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND h) {
  Window* w = Get(h);
  // A child stands for its root window here, whereas SetActiveWindow refuses it.
  if (w && w != Desktop()) w = Root(w);
  if (!w || !Activatable(w, false)) return FALSE;
  SetActiveInternal(w, false);
  return TRUE;
}

HWND GetCapture() {
  ThreadState& t = Current();
  return Get(t.capture) ? t.capture : nullptr;
}

HWND SetCapture(HWND h) {
  ThreadState& t = Current();
  Window* w = Get(h);
  const HWND old = Get(t.capture) ? t.capture : nullptr;
  if (!w || w == Desktop()) return old;
  t.capture = h;
  // The old holder is told after the change; capturing the same window again sends nothing.
  if (old && old != h) SendLocal(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}

BOOL ReleaseCapture() {
  ThreadState& t = Current();
  const HWND old = t.capture;
  // Cleared before the message, so that the handler finds no capture or may set a new one.
  t.capture = nullptr;
  if (old && Get(old)) SendLocal(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = CursorPos();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Goes through the input queue, so the windows receive a move as if the mouse had made it.
  InjectMouse(WM_MOUSEMOVE, POINT{x, y}, 0);
  return TRUE;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  const BYTE v = Current().keys[vk];
  // 0xFF80 makes the result negative while the key is down, and bit 0 is the toggle: down and
  // toggled gives 0xFF81.
  return static_cast<SHORT>(((v & 0x80) ? 0xFF80 : 0) | (v & 1));
}

SHORT GetAsyncKeyState(int vk) {
  // Reports only whether the key is down now; the toggle bit is left out.
  return (AsyncKey(vk) & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(BYTE* out) {
  if (!out) return FALSE;
  std::copy(Current().keys, Current().keys + 256, out);
  return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  ThreadState& t = Current();
  HoverTrack& hv = t.hover;
  // A query fills in the caller's structure and changes no tracking.
  if (tme->dwFlags & TME_QUERY) {
    if (hv.hwnd && Get(hv.hwnd)) {
      tme->dwFlags = hv.flags;
      tme->hwndTrack = hv.hwnd;
      tme->dwHoverTime = hv.hoverMs;
    } else {
      tme->dwFlags = 0;
      tme->hwndTrack = nullptr;
      tme->dwHoverTime = 0;
    }
    return TRUE;
  }
  Window* w = Get(tme->hwndTrack);
  if (!w || w == Desktop()) return FALSE;
  const DWORD want = tme->dwFlags & (TME_HOVER | TME_LEAVE);
  const bool nc = (tme->dwFlags & TME_NONCLIENT) != 0;
  if (tme->dwFlags & TME_CANCEL) {
    // Cancelling applies only to the window and part being tracked; a request that does not match
    // succeeds without effect.
    if (hv.hwnd == tme->hwndTrack && ((hv.flags & TME_NONCLIENT) != 0) == nc) {
      hv.flags &= ~want;
      if (!(hv.flags & (TME_HOVER | TME_LEAVE))) hv = HoverTrack{};
    }
    return TRUE;
  }
  const POINT p = CursorPos();
  Window* under = WindowAt(p, nullptr);
  RECT cl = ClientScreenRect(w);
  const bool inClient = PtInRect(&cl, p) != 0;
  // The window itself must be under the pointer, not a child of it, and the pointer must be in the
  // part asked for: inside the client area, or outside it for TME_NONCLIENT.
  const bool over = under == w && inClient != nc;
  if (!over) {
    // The pointer is already elsewhere, so a leave request is answered at once and no tracking
    // begins.
    if (want & TME_LEAVE) PostLocal(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    if (hv.hwnd == tme->hwndTrack) hv = HoverTrack{};
    return TRUE;
  }
  // A new window or part replaces the old tracking without a leave message. The same target keeps
  // its flags and gains the new ones, so hover and leave can be requested in separate calls.
  if (hv.hwnd != tme->hwndTrack || ((hv.flags & TME_NONCLIENT) != 0) != nc) hv = HoverTrack{};
  hv.hwnd = tme->hwndTrack;
  hv.flags |= want | (nc ? TME_NONCLIENT : 0);
  if (want & TME_HOVER) {
    hv.hoverMs = static_cast<UINT>(HoverTime(tme->dwHoverTime));
    hv.hoverRect = HoverRect(p);
    hv.hoverDue = NowMs() + hv.hoverMs;
  }
  return TRUE;
}
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme) { return TrackMouseEvent(tme); }

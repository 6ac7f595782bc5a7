// The test and presenter driver of the window layer.
#include "mfc/testing.h"

#include <algorithm>

#include "mfc/afxapp.h"
#include "wincompat/Assert.h"
#include "wnd_internal.h"

namespace mfc::wnd {
extern thread_local std::function<void(HWND, UINT, WPARAM, LPARAM)>* t_observer;
void InjectMouse(UINT msg, POINT pt, int wheel);
void InjectKey(int vk, bool down);
void InjectChar(UINT msg, WPARAM ch);
void SetAppActive(bool active);
void SetDamageHookInternal(std::function<void(HWND, const RECT&)> fn);
std::int64_t NextDeadline(ThreadState& t);
void ComposeInto(Surface& screen);
void ClearAsyncKeys();
}  // namespace mfc::wnd

namespace mfc::testing {
using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

// Installs the object's own clock and keeps the previous one. Nested clocks must end in reverse
// order, or a destroyed clock would be put back.
VirtualClock::VirtualClock() : prev_(wincompat::SetClock(&clock_)) {}
VirtualClock::~VirtualClock() { wincompat::SetClock(prev_); }

// Handles up to limit queued messages without waiting and returns how many it took.
int Pump(int limit) {
  int n = 0;
  MSG m;
  while (n < limit && ::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is posted again and not counted, so an outer message loop still gets to see it.
    if (m.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (!AfxPreTranslateMessage(&m)) {
      ::TranslateMessage(&m);
      ::DispatchMessage(&m);
    }
    ++n;
  }
  return n;
}

// Moves the fake clock from deadline to deadline and pumps at each stop, so timers run at their
// own times. With a repeating 30 ms timer, 100 ms stops at 30, 60 and 90 and then moves on to 100.
// It needs a FakeClock installed, for instance by VirtualClock; negative times count as 0.
void Advance(std::int64_t ms) {
  auto* fake = dynamic_cast<wincompat::FakeClock*>(&wincompat::GetClock());
  ZELV_ASSERT(fake != nullptr);
  if (!fake) return;
  ThreadState& t = Current();
  const std::int64_t target = NowMs() + std::max<std::int64_t>(0, ms);
  // Messages already waiting are handled at the old time, and they may set timers that the loop
  // then has to see.
  Pump();
  for (int guard = 0; guard < 1000000; ++guard) {
    const std::int64_t next = NextDeadline(t);
    // A negative deadline means that nothing is pending.
    if (next < 0 || next > target) break;
    const std::int64_t now = NowMs();
    if (next > now) fake->AdvanceMs(next - now);
    if (Pump() == 0 && next <= now) break;  // a due time nobody takes (a filtered loop elsewhere)
  }
  if (NowMs() < target) fake->AdvanceMs(target - NowMs());
  Pump();
}

namespace {
UINT DownMsg(Button b) { return b == Button::kLeft ? WM_LBUTTONDOWN : b == Button::kRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN; }
}  // namespace

void MouseMove(int x, int y) { InjectMouse(WM_MOUSEMOVE, POINT{x, y}, 0); }
void MouseDown(Button b, int x, int y) {
  // A button press elsewhere is preceded by a move, as with a real mouse.
  if (CursorPos().x != x || CursorPos().y != y) MouseMove(x, y);
  InjectMouse(DownMsg(b), POINT{x, y}, 0);
}
void MouseUp(Button b, int x, int y) {
  if (CursorPos().x != x || CursorPos().y != y) MouseMove(x, y);
  // Each button's up message is numbered one after its down message: WM_LBUTTONDOWN is 0x0201 and
  // WM_LBUTTONUP 0x0202.
  InjectMouse(DownMsg(b) + 1, POINT{x, y}, 0);
}
void Click(int x, int y, Button b) {
  MouseMove(x, y);
  MouseDown(b, x, y);
  MouseUp(b, x, y);
}
void Wheel(int delta, int x, int y) { InjectMouse(WM_MOUSEWHEEL, POINT{x, y}, delta); }
void KeyDown(int vk) { InjectKey(vk, true); }
void KeyUp(int vk) { InjectKey(vk, false); }
void Key(int vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}
void Char(unsigned char ch) { InjectChar(WM_CHAR, ch); }
// Sends one WM_IME_CHAR per GBK character, with the lead byte in the high half: the bytes D6 D0
// become 0xD6D0, while a single byte is sent as it is.
void Compose(const std::string& gbk) {
  const char* p = gbk.data();
  const char* end = p + gbk.size();
  while (p < end) {
    const int n = mfc::GbkCharSize(p, end);
    WPARAM ch = static_cast<unsigned char>(p[0]);
    if (n == 2) ch = (ch << 8) | static_cast<unsigned char>(p[1]);
    InjectChar(WM_IME_CHAR, ch);
    p += n;
  }
}
void SetAppActive(bool active) { mfc::wnd::SetAppActive(active); }

void SetDamageHook(DamageHook hook) { SetDamageHookInternal(std::move(hook)); }

// Null for another thread's window, since Get resolves only the caller's own.
std::shared_ptr<Surface> SurfaceOf(HWND top) {
  Window* w = Get(top);
  return w ? w->surface : nullptr;
}

// Returns copies taken under the desktop lock, in the order of the desktop's list and for the
// calling thread only.
std::vector<TopLevel> TopLevels() {
  std::vector<TopLevel> out;
  const DWORD me = Current().tid;
  std::lock_guard<std::mutex> l(DesktopMutex());
  for (Window* w : Desktop()->children) {
    if (w->tid != me) continue;
    out.push_back(TopLevel{w->h, w->rcWindow, w->Visible(), (w->style & WS_MINIMIZE) != 0, w->style, w->exStyle,
                           w->layerKey, w->layerAlpha, w->layerFlags, w->layerSet});
  }
  return out;
}

std::shared_ptr<Surface> Screen() {
  InstallComposer();
  return ComposeScreen();
}

struct ModalScript::Impl {
  TestScript script;
  TestScript* prev = nullptr;
};

ModalScript::ModalScript(std::function<void(const char*)> onFail) : impl_(std::make_unique<Impl>()) {
  // Without a handler of its own, a script failure is reported as an assertion.
  impl_->script.fail = onFail ? std::move(onFail)
                              : [](const char* what) { wincompat::ReportAssert(what, __FILE__, __LINE__); };
  ThreadState& t = Current();
  impl_->prev = t.script;
  t.script = &impl_->script;
}
ModalScript::~ModalScript() {
  ThreadState& t = Current();
  // Restores the earlier script only if this one is still installed, so ending out of order does
  // not remove a newer one.
  if (t.script == &impl_->script) t.script = impl_->prev;
}
ModalScript& ModalScript::Then(std::function<void()> step) {
  impl_->script.steps.push_back(std::move(step));
  return *this;
}
int ModalScript::Failures() const { return impl_->script.failures; }
std::size_t ModalScript::StepsLeft() const { return impl_->script.steps.size(); }

// Puts itself in front of the thread's current observer and passes each message on, so nested logs
// all record. t_observer holds the address of fn_, so the log must stay in place and end on the
// thread that made it.
MessageLog::MessageLog() : prev_(t_observer) {
  fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
    Add(h, m, w, l);
    if (prev_ && *prev_) (*prev_)(h, m, w, l);
  };
  t_observer = &fn_;
}
MessageLog::~MessageLog() {
  if (t_observer == &fn_) t_observer = prev_;
}
void MessageLog::Watch(HWND h) { watch_.push_back(h); }
void MessageLog::Only(std::vector<UINT> msgs) { only_ = std::move(msgs); }
// An empty watch list lets every window through and an empty message list every message; with both
// set, a message must match both.
void MessageLog::Add(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (!watch_.empty() && std::find(watch_.begin(), watch_.end(), h) == watch_.end()) return;
  if (!only_.empty() && std::find(only_.begin(), only_.end(), m) == only_.end()) return;
  entries_.push_back(Entry{h, m, w, l});
}
std::vector<UINT> MessageLog::Messages() const {
  std::vector<UINT> r;
  for (auto& e : entries_) r.push_back(e.msg);
  return r;
}
std::vector<UINT> MessageLog::MessagesOf(HWND h) const {
  std::vector<UINT> r;
  for (auto& e : entries_)
    if (e.hwnd == h) r.push_back(e.msg);
  return r;
}

std::uint64_t DroppedMessages() { return g_dropped.load(); }

// Returns the calling thread to a fresh state between tests. Windows go first, because destroying
// them can still post messages and set timers, which the steps after it then clear.
void ResetThread() {
  ThreadState& t = Current();
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> l(DesktopMutex());
    for (Window* w : Desktop()->children)
      if (w->tid == t.tid) tops.push_back(w->h);
  }
  // Handles are collected first and destroyed without the lock, since destruction changes the
  // desktop's list. If one window takes another down with it, the second handle is simply stale.
  for (HWND h : tops) ::DestroyWindow(h);
  {
    std::lock_guard<std::mutex> l(t.mu);
    t.posted.clear();
  }
  t.input.clear();
  t.timers.clear();
  // Hooks are marked removed for code that still holds them; the list itself is cleared only when
  // no hook call is in progress.
  for (auto& h : t.hooks) h->removed = true;
  if (t.hookDepth == 0) t.hooks.clear();
  t.focus = t.active = t.capture = nullptr;
  std::fill(std::begin(t.keys), std::end(t.keys), BYTE{0});
  ClearAsyncKeys();
  t.quit = false;
  t.quitCode = 0;
  t.hover = HoverTrack{};
  t.lastDownMsg = 0;
  t.lastDownHwnd = nullptr;
  t.lastWasDbl = false;
  t.appActive = false;
  t.pendingCreate = nullptr;
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  mfc::FreeTemporaryGdiObjects();
}

}  // namespace mfc::testing

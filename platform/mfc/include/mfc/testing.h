// Driving the window layer without a display: for tests and for the
// presenter. Everything here acts on the calling thread's queue.
//
// Input is injected into the thread's input queue exactly as a device would
// deliver it; it is routed (hit test, cursor, capture, focus) when a loop
// takes it from the queue, so call Pump (or run a loop) afterwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mfc/surface.h"
#include "mfc/winuser.h"
#include "wincompat/Clock.h"

namespace mfc::testing {

// ---- the virtual clock ----
// Installs a FakeClock for the life of the object (timers, GetTickCount,
// Sleep and the socket layer's timers all follow it).
class VirtualClock {
 public:
  VirtualClock();
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
  wincompat::FakeClock& Clock() { return clock_; }

 private:
  wincompat::FakeClock clock_;
  wincompat::Clock* prev_;
};

// Takes and dispatches every message that is ready on this thread (sent,
// posted, input, paint, due timers; the thread's event loop runs too), each
// through the thread's PreTranslateMessage, TranslateMessage and
// DispatchMessage as a pump does. Stops at WM_QUIT (which stays pending).
// Returns how many were dispatched.
int Pump(int limit = 1000000);
// Moves the installed FakeClock forward by ms, stopping at every timer and
// hover due time on the way and pumping there, so that each falls due in
// order; pumps at the end too.
void Advance(std::int64_t ms);

// ---- input ----
enum class Button { kLeft, kRight, kMiddle };
void MouseMove(int x, int y);  // screen coordinates
void MouseDown(Button b, int x, int y);
void MouseUp(Button b, int x, int y);
void Click(int x, int y, Button b = Button::kLeft);  // move, down, up
void Wheel(int delta, int x, int y);
void KeyDown(int vk);
void KeyUp(int vk);
void Key(int vk);  // down, then up
// A character as WM_CHAR to the focus (no key messages).
void Char(unsigned char ch);
// Composed text (GBK): each character as WM_IME_CHAR to the focus, a
// double-byte character with its lead byte in the high byte.
void Compose(const std::string& gbk);
// The application gains or loses activation (another program was activated).
void SetAppActive(bool active);

// ---- surfaces and the screen ----
// Called with a top-level window and the rectangle of its surface that
// changed. One hook for the process; null removes it.
using DamageHook = std::function<void(HWND top, const RECT& rect)>;
void SetDamageHook(DamageHook hook);
// The surface of a top-level window (or desktop child); null otherwise.
std::shared_ptr<Surface> SurfaceOf(HWND top);
struct TopLevel {
  HWND hwnd;
  RECT screen;  // window rectangle
  bool visible;
  bool minimized;
  DWORD style;
  DWORD exStyle;
  COLORREF colorKey;
  BYTE alpha;
  DWORD layerFlags;  // LWA_COLORKEY | LWA_ALPHA as set
  bool layerSet;     // a layered window shows once its attributes were set
};
// Every top-level window and desktop child of this thread, topmost first.
std::vector<TopLevel> TopLevels();
// The composed screen now (the surfaces in z-order over the desktop colour).
std::shared_ptr<Surface> Screen();

// ---- modal loops ----
// While alive, the loops of this thread never wait: when one would, it runs
// the next scripted step; with no step left it reports a failure (the
// handler; by default a failed assertion) and the loop ends (a modal loop
// returns -1, GetMessage returns FALSE).
class ModalScript {
 public:
  explicit ModalScript(std::function<void(const char*)> onFail = nullptr);
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;
  ModalScript& Then(std::function<void()> step);
  int Failures() const;
  std::size_t StepsLeft() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---- observing ----
// Records every message delivered to a window procedure of this thread
// (sent or dispatched, default processing's own messages included) while
// alive; filtered to the given windows when any are named.
class MessageLog {
 public:
  struct Entry {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  MessageLog();
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;
  void Watch(HWND h);
  // Messages of interest only (empty: all).
  void Only(std::vector<UINT> msgs);
  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<UINT> Messages() const;
  std::vector<UINT> MessagesOf(HWND h) const;
  void Clear() { entries_.clear(); }

 private:
  void Add(HWND h, UINT m, WPARAM w, LPARAM l);
  std::vector<HWND> watch_;
  std::vector<UINT> only_;
  std::vector<Entry> entries_;
  std::function<void(HWND, UINT, WPARAM, LPARAM)> fn_;
  std::function<void(HWND, UINT, WPARAM, LPARAM)>* prev_;
};

// Messages that found no window (posted to or sent to a stale handle).
std::uint64_t DroppedMessages();

// A clean slate for the next test: destroys every window of this thread,
// drops queued messages, input, timers and hooks, clears focus, capture,
// activation, key states and the quit flag, and frees temporary objects.
void ResetThread();

}  // namespace mfc::testing

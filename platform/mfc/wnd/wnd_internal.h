// The window layer's own records: the handle table, windows, window classes,
// the per-thread queue state and the helpers the parts of the layer share.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "asyncsock/EventLoop.h"
#include "mfc/surface.h"
#include "mfc/winuser.h"

class CWnd;
class CMenu;
class CWinThread;

namespace mfc::wnd {

// A member call through a null object pointer is used by framework code
// (pWnd->GetSafeHwnd()); the barrier keeps the compiler from assuming this.
inline bool IsNullObject(const void* p) {
  asm("" : "+r"(p));
  return p == nullptr;
}

}  // namespace mfc::wnd

namespace mfc::wnd {

std::int64_t NowMs();

constexpr std::size_t kPostedLimit = 10000;  // posted messages a queue holds
constexpr std::size_t kInputLimit = 10000;   // input events not yet taken
constexpr std::size_t kTimerLimit = 10000;   // timers of a thread

struct ClassInfo {
  std::string name;
  std::string menuName;
  WNDCLASSEXA wc{};  // lpszClassName and lpszMenuName point into the strings above
  ATOM atom = 0;
  std::vector<BYTE> extra;
};

struct ThreadState;

struct Window {
  HWND h = nullptr;
  DWORD tid = 0;  // owner thread; 0 for the desktop
  std::shared_ptr<ClassInfo> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  Window* parent = nullptr;  // the desktop for top-levels and desktop children
  Window* owner = nullptr;
  std::vector<Window*> children;  // z-order, topmost first
  RECT rcWindow{};  // in the parent's client coordinates
  RECT rcClient{};  // in the parent's client coordinates
  std::string text;
  UINT_PTR id = 0;  // control id of a child (GWL_ID)
  HMENU menu = nullptr;  // menu bar of a top-level
  HMENU sysMenu = nullptr;
  HINSTANCE hInstance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  HFONT font = nullptr;
  HICON iconBig = nullptr, iconSmall = nullptr;
  std::map<std::string, HANDLE> props;

  // painting
  Region update;  // client coordinates
  bool ncPending = false;
  bool erasePending = false;
  bool internalPaint = false;
  bool inPaint = false;
  bool ncActive = false;  // the caption is drawn active

  // focus and activation of a top-level
  HWND lastFocus = nullptr;   // the last of its descendants the focus was in
  HWND lastActive = nullptr;  // of a window with no owner: it or the window it owns (at any depth) active last
  std::shared_ptr<Surface> surface;  // top-levels and desktop children only

  // layered attributes, for the presenter
  COLORREF layerKey = 0;
  BYTE layerAlpha = 255;
  DWORD layerFlags = 0;
  bool layerSet = false;  // a layered window shows only once its attributes are set

  // placement
  RECT normalRect{};  // restored rectangle, parent coordinates
  POINT minPos{-1, -1}, maxPos{-1, -1};
  bool restoreToMax = false;
  bool everShown = false;
  bool redrawOff = false;  // WM_SETREDRAW FALSE took WS_VISIBLE away

  // life
  bool destroying = false;
  bool destroyed = false;
  int depth = 0;  // calls into the window procedure in progress
  CWnd* cwnd = nullptr;  // the permanent framework object
  CWnd* deferredPost = nullptr;  // PostNcDestroy waiting for the handlers inside to return

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
  int Width() const { return rcWindow.right - rcWindow.left; }
  int Height() const { return rcWindow.bottom - rcWindow.top; }
};

// ---- handle table ----
Window* Desktop();
// The window of a handle, owned by the calling thread (the desktop too);
// null for a stale, invented or foreign handle.
Window* Get(HWND h);
// Any live window (owner thread or not): only for the thread-safe calls.
bool IsLive(HWND h);
DWORD OwnerThread(HWND h);
HWND Insert(Window* w);
// Takes the handle out of the table (the handle goes stale at once).
void Remove(Window* w);
// Frees the window when no call is inside it.
void ReleaseIfDone(Window* w);

// The desktop's children list is shared by all threads.
std::mutex& DesktopMutex();

// ---- window classes ----
std::shared_ptr<ClassInfo> FindClass(LPCSTR name);

// ---- queue records ----
struct SentCall {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LRESULT result = 0;
  std::atomic<bool> done{false};
  std::shared_ptr<asyncsock::EventLoop> senderLoop;
};

enum class InputKind { kMouse, kKey, kChar };
struct InputEvent {
  InputKind kind;
  UINT msg;  // WM_MOUSEMOVE, WM_LBUTTONDOWN..., WM_KEYDOWN..., WM_CHAR, WM_IME_CHAR
  WPARAM wp = 0;  // key code, character, wheel delta (high word)
  LPARAM lp = 0;  // key flags
  POINT pt{};  // screen position
  DWORD time = 0;
  BYTE keys[4] = {};  // shift, control, alt, buttons at injection (for wParam)
  std::uint64_t serial = 0;
  bool routed = false;
  MSG out{};  // the routed message
  int hit = HTNOWHERE;
};

struct TimerRec {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  std::int64_t due;
  TIMERPROC proc;
};

struct HookRec {
  HHOOK h;
  int kind;
  HOOKPROC proc;
  bool removed = false;
};

struct HoverTrack {
  HWND hwnd = nullptr;
  DWORD flags = 0;  // TME_HOVER | TME_LEAVE | TME_NONCLIENT
  UINT hoverMs = 400;
  RECT hoverRect{};
  std::int64_t hoverDue = 0;
};

struct CurrentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// The scripted steps a test gives the loops of its thread (testing.h).
struct TestScript {
  std::deque<std::function<void()>> steps;
  std::function<void(const char*)> fail;
  int failures = 0;
};

struct ThreadState {
  DWORD tid = 0;
  std::shared_ptr<asyncsock::EventLoop> loop;

  // cross-thread part
  std::mutex mu;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentCall>> inbox;
  bool ended = false;
  std::atomic<bool> hasWork{false};  // posted or inbox not empty
  std::atomic<bool> inboxPending{false};

  // owner-only part
  std::deque<InputEvent> input;
  std::vector<TimerRec> timers;
  std::vector<std::unique_ptr<HookRec>> hooks;
  int hookDepth = 0;
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  BYTE keys[256] = {};  // queue key state: 0x80 down, 0x01 toggled
  bool quit = false;
  int quitCode = 0;
  MSG last{};  // GetMessagePos/Time
  std::vector<CurrentMessage> current;  // messages in progress, innermost last
  int inSendFromOther = 0;
  HoverTrack hover;
  // double clicks
  UINT lastDownMsg = 0;
  HWND lastDownHwnd = nullptr;
  POINT lastDownPt{};
  DWORD lastDownTime = 0;
  bool lastWasDbl = false;
  int paintPending = 0;
  unsigned retrievals = 0;
  bool appActive = false;

  // the framework glue of this thread
  CWinThread* threadObj = nullptr;
  CWnd* pendingCreate = nullptr;
  std::unordered_map<HWND, CWnd*> tempWnds;
  std::vector<CWnd*> deadTemps;  // temporaries whose window went; freed with the others
  std::unordered_map<HMENU, CMenu*> tempMenus;
  MSG lastSent{};  // the message the framework is handling (Default, reflection)
  int waitCursor = 0;
  HCURSOR waitPrev = nullptr;
  int modalDepth = 0;
  TestScript* script = nullptr;
  void (*waiter)(int) = nullptr;  // the presenter's wait, else the event loop's
  std::uint64_t nextInputSerial = 1;

  void Wake();
};

ThreadState& CurrentSlow();
// The calling thread's state (made on first use).
extern thread_local ThreadState* t_current __attribute__((tls_model("initial-exec")));
inline ThreadState& Current() { return t_current ? *t_current : CurrentSlow(); }
std::shared_ptr<ThreadState> FindThread(DWORD tid);

// ---- calls into window procedures ----
// Calls the window procedure (or the desktop's nothing) with the bookkeeping
// that keeps a window alive while a call is inside it.
LRESULT Deliver(Window* w, UINT msg, WPARAM wp, LPARAM lp);
// SendMessage on the owner thread.
LRESULT SendLocal(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Handles the messages other threads sent to this one.
int DispatchInbox(ThreadState& t);
void NotePaintPending(Window* w, bool before);
// Posts to this thread's queue (a message with the time and cursor of now).
void PostLocal(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The top-level windows (not desktop children) of a thread, in z-order.
std::vector<HWND> ThreadTopLevels(DWORD tid);
// Every window of a thread whose parent is the desktop, desktop children
// (drop-down lists, popup grids) included, in z-order.
std::vector<HWND> ThreadRootWindows(DWORD tid);
extern std::atomic<std::uint64_t> g_dropped;

// ---- geometry ----
POINT ScreenOrigin(const Window* w);  // screen position of the parent's client origin
RECT WindowScreenRect(const Window* w);
RECT ClientScreenRect(const Window* w);
Window* Root(Window* w);  // the ancestor whose parent is the desktop (or itself)
bool IsAncestor(const Window* a, const Window* w);  // a is a strict ancestor of w
bool IsVisibleOnScreen(const Window* w);  // it and all ancestors visible
void NcCalc(const Window* w, const RECT& window, RECT* client);
POINT FrameSize(const Window* w);  // the outer frame width of the style

// ---- painting ----
void InvalidateInternal(Window* w, const Region* rgn /*client coords; null = all*/, UINT flags);
void InvalidateScreenArea(const RECT& screen);  // parts of windows under a screen rectangle
void ResizeSurface(Window* w);
Window* FindPaintWindow(ThreadState& t, HWND filter);
void ValidateAll(Window* w);
// The region of a window's surface that drawing for it may reach (surface
// coordinates), for its client area or its whole window.
Region VisibleRegion(Window* w, bool wholeWindow, bool applyParentDc);

// ---- non-client ----
LRESULT DefNcHitTest(Window* w, POINT screen);
void DefNcPaint(Window* w);
LRESULT DefSysCommand(Window* w, WPARAM wp, LPARAM lp);
void DefNcLButtonDown(Window* w, WPARAM hit, POINT screen);
void TrackSystemMenu(Window* w, POINT screen);
void GetMinMax(Window* w, MINMAXINFO* mmi);

// ---- input and activation ----
void ActivateOther(Window* leaving);
void ClearWindowState(Window* w);  // focus, capture, active, hover of a dying or hidden window
bool RouteInput(ThreadState& t, InputEvent& e);
void KeyStateFromMessage(ThreadState& t, const MSG& m);
void HoverFromMove(ThreadState& t, const MSG& m, bool client);
bool HoverDue(ThreadState& t, std::int64_t now);
void FireHover(ThreadState& t);
bool RunHooks(ThreadState& t, int kind, int code, WPARAM wp, LPARAM lp);
HWND SetActiveInternal(Window* w, bool click);
bool Activatable(const Window* w, bool implicit);
void SetAsyncKey(int vk, bool down);
BYTE AsyncKey(int vk);
POINT CursorPos();
void SetCursorPosInternal(POINT p);

// ---- window state changes ----
BOOL SetWindowPosInternal(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags);
void SetStyleBits(Window* w, DWORD style);

// ---- modal waits and tests ----
// Runs when a loop of this thread would block with nothing to do. Answers
// true to keep waiting for real (no test script in force), false when a test
// script ran a step (the loop looks at the queue again). When a test script
// is in force and has no step left, it reports the failure and asks the
// loop to end (sets *abort).
bool IdleWait(ThreadState& t, bool* abort);
void WaitForWork(ThreadState& t);
// One wait of the thread: the installed waiter, else one pass of its event loop.
void WaitOnce(ThreadState& t, int timeoutMs);
// The message retrieval of GetMessage and PeekMessage.
bool Retrieve(ThreadState& t, MSG* out, HWND filter, UINT min, UINT max, bool remove);

// ---- framework glue (cwnd.cpp) ----
void AttachPendingCreate(ThreadState& t, Window* w);
void ForgetFramework(Window* w);  // temp objects and the permanent link of a freed window
// PostNcDestroy of an object whose window is destroyed while one of its
// handlers is still running waits until that handler has returned (a
// self-deleting object stays usable inside its own handler): true when put off.
bool DeferPostNcDestroy(HWND h, CWnd* p);
void RunPostNcDestroy(CWnd* p);

// The damage hook of the tests and the presenter.
void ReportDamage(HWND top, const RECT& r);
void SetupSurface(Window* w);
// Hands the drawing layer the composer of CreateDC("DISPLAY") (once).
void InstallComposer();

}  // namespace mfc::wnd

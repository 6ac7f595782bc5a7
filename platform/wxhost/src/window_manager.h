// The window manager's side of the presenter: a frame minimised, restored,
// maximised, sized and asked to close. Free of wx (the frames are told what
// to do), so its rules hold and are tested without a display.
#pragma once
#include <functional>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/testing.h"

namespace wxhost::detail {

// Where a top-level is shown: its window rectangle, and for a minimised one
// its normal rectangle (the core's minimised place, -32000, -32000, is its
// own bookkeeping and never where a frame goes).
RECT PresentedRect(const mfc::testing::TopLevel& t);

// Whether the window manager can iconify a window and bring it back (it
// keeps iconified windows as hidden ones, in its list and a task bar's).
// Asked each time: a window manager may start or stop while we run.
bool WindowManagerIconifies();

// A minimised frame: iconified through the window manager (iconic), or,
// with none that can, left where it was while the core is restored
// (restoreAsked until it is).
struct Minimise {
  bool iconic = false;
  bool restoreAsked = false;
};
enum class FrameStep { kNone, kIconify, kDeiconify, kMaximize, kUnmaximize };
// What a shown frame does as its core top-level is (or is not) minimised;
// with no window manager that iconifies (asked only when it matters), the
// core window is asked to restore, once.
FrameStep FollowCore(Minimise& m, HWND top, bool minimized, const std::function<bool()>& wmIconifies);

// The window manager iconified or restored a frame (its task bar, its window
// list, or our own request): the core's window follows. m: the frame's
// state, null when it is not shown.
void Iconized(Minimise* m, HWND top, bool iconized);

// The window manager asks a frame to close (a task bar's close): the core
// window closes as by its close box, so what it asks first is asked; a
// minimised one comes back first, so that the question is seen. A disabled
// one (a modal window of it is up, its question perhaps) is left alone.
void CloseAsked(HWND top);

// ---- maximised, restored and sized by the window manager ----

// What the window manager may do to a frame besides moving, minimising and
// closing it: size it by its edges and keys (a core window with a sizing
// frame, WS_THICKFRAME), and maximise and restore it (WS_MAXIMIZEBOX too).
// Tool windows (floating panes) are sized by the core alone, as are windows
// without a sizing frame.
struct Resizing {
  bool resizable = false;
  bool maximizable = false;
};
Resizing ResizingOf(DWORD style, DWORD exStyle);

// The least size a frame may have: the core window's minimum tracking size
// (WM_GETMINMAXINFO, from the system's defaults).
SIZE MinTrackSize(HWND top);

// Whether the window manager maximises windows (_NET_WM_STATE_MAXIMIZED_*).
// Asked each time, as WindowManagerIconifies is.
bool WindowManagerMaximises();

// How long an answer of the window manager to a request is waited for (ms)
// before the frame is taken to stay as it is.
constexpr DWORD kWindowManagerAnswerMs = 1500;

// A frame between the window manager and its core window (every frame
// follows the window manager's moves; a resizable one its sizes and
// maximising too). What
// the presenter asked the window manager for and has not seen done yet is
// kept, so that the window manager's answers (which come late, and one for
// each of several requests) are not taken for the trader's doing: nothing
// goes back and forth.
struct Sizing {
  bool frameShown = false;   // the window manager shows the frame (mapped)
  bool zoomOnShow = false;   // made at its normal place, to be maximised once shown
  bool frameZoomed = false;  // the window manager has the frame maximised
  int zoomAsked = -1;        // -1 nothing, 1 maximise, 0 unmaximise asked
  DWORD zoomAskedAt = 0;
  bool zoomRefused = false;  // asked and not done: not asked again while the core stays zoomed
  std::vector<RECT> asked;   // places asked of the frame, oldest first
  DWORD askedAt = 0;
  bool known = false;        // where the frame is (frame) has been told
  bool reported = false;     // the frame was placed anew (frame) and the core has not seen it
  RECT frame{0, 0, 0, 0};
  bool refusedSet = false;   // a place of the frame the core would not take
  RECT refused{0, 0, 0, 0};
};

// The window manager maximised or unmaximised the frame (its keys, its
// menu, a request of ours): the core window is maximised or restored as by
// its own caption button, unless this is the answer to our own request.
// Left alone while the core window is minimised.
void Maximized(Sizing& s, HWND top, bool maximized);

// What a shown resizable frame does as its core window is (or is not)
// zoomed: maximised through the window manager once (when it can, and once
// it shows the frame: a maximise asked before is lost), or unmaximised once
// the core window was restored.
FrameStep FollowCoreZoom(Sizing& s, HWND top, const Resizing& r, DWORD now, const std::function<bool()>& wmMaximises);

// The place the window manager gave the frame (s.frame, when s.reported)
// reaches the core window: sized and moved by SetWindowPos (which keeps it
// at least its least size), or, zoomed while the window manager has the
// frame maximised, given the frame's maximised place. A frame the window
// manager does not size (sizes false: a tool window, a dialog, a floating
// pane) gives its core window only its place, the core window keeping its
// size. An answer to our own request is not followed, and a place of the
// window manager's own waits for the answers still on their way
// (kWindowManagerAnswerMs at most). True when the frame is known to be at
// s.frame, and is then to be placed where the core window is, should that
// differ; false while answers are awaited, and for a place the core window
// would not take once already (the frame is left there: asking again would
// go back and forth).
bool FollowFrame(Sizing& s, HWND top, DWORD now, bool sizes = true);

// Whether the frame is placed where its core window is: not while the
// window manager has it maximised, or is asked to or about to be (the core
// window then takes the window manager's maximised place).
bool PlacedByCore(const Sizing& s, HWND top);

// The frame is placed at r at the core window's request (an answer is
// awaited).
void Asked(Sizing& s, const RECT& r, DWORD now);

}  // namespace wxhost::detail

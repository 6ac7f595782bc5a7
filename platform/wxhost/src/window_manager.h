// The window manager's side of the presenter: a frame minimised, restored
// and asked to close. Free of wx (the frames are told what to do), so its
// rules hold and are tested without a display.
#pragma once
#include <functional>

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
enum class FrameStep { kNone, kIconify, kDeiconify };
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

}  // namespace wxhost::detail

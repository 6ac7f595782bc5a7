// The window manager's side of a shown frame as GTK tells it and is told:
// the frame mapped, maximised, moved or sized by the window manager, its
// iconify and close asked, and what the window manager is offered and
// hinted. The rules (what the core window does of it) are window_manager.h's.
#pragma once
#include "host_internal.h"
#include "mfc/testing.h"
#include "window_manager.h"

namespace wxhost::detail {

// A frame between the window manager and its core window.
struct FrameState {
  Minimise minimise;
  // A frame the window manager may size and maximise (the core's sizing
  // frame): what it did and was asked, its least size as hinted, and a new
  // place of the frame not yet looked at.
  Resizing resizing;
  Sizing sizing;
  SIZE minHinted{0, 0};
  bool placeReported = false;
};

// The state of the frame that shows the core top-level `top` (null when
// none does), and the note that a frame was placed anew (its place is
// looked at once the events that came with the report are taken): the
// presenter's (host.cpp).
FrameState* FrameStateOf(HWND top);
void FramePlacedAnew();

// The GDK window of a wx window (null until it is realized).
void* GdkWindowOf(wxWindow* w);

// What the window manager does to the frame of `top` reaches the frame's
// state and the core window: an iconify, a close asked, its map state, its
// maximised state and its new places (a move of any frame, a size of a
// resizable one).
void WatchFrame(wxTopLevelWindow* frame, HWND top);

// What the window manager is told it may do with a resizable frame (the
// toolkit offers a frame without borders no sizing and no maximising).
void OfferSizing(wxTopLevelWindow* frame, const mfc::testing::TopLevel& t, const Resizing& r);

// A shown frame: the core window takes the place the window manager gave
// it (looked up when takePlaces and a new place was reported; only where it
// is of a frame that is not resizable), and the window manager is told a
// resizable one's least size. t is brought
// up to date with the core window, *at is where the frame is once known.
// False when the core window went meanwhile.
bool FollowWindowManager(FrameState& f, wxTopLevelWindow* frame, mfc::testing::TopLevel& t, bool takePlaces,
                         DWORD now, RECT* at);

// The frame follows its core window's zoom (maximised only when it can
// be) and minimise, asking the window manager once.
void FollowCoreZoomOn(FrameState& f, wxTopLevelWindow* frame, HWND top, DWORD now);
void FollowCoreMinimiseOn(FrameState& f, wxTopLevelWindow* frame, wxWindow* view, const mfc::testing::TopLevel& t);

}  // namespace wxhost::detail

// The window manager's side of a shown frame as GTK tells it and is told.
#include "window_manager_gtk.h"

#include <dlfcn.h>

namespace wxhost::detail {

namespace {

// The window manager's doing to a frame, as GTK reports it (the
// layout of GDK's event records, which is fixed).
struct WindowStateEvent {
  int type;
  void* window;
  signed char sendEvent;
  // `changed` holds the bits that flipped with this event, `state` all the bits as they stand now,
  // so a state bit counts as news only when its changed bit is set too.
  unsigned changed;
  unsigned state;
};
constexpr unsigned kGdkWithdrawn = 1u << 0, kGdkMaximized = 1u << 2;
// Runs with `top` as the signal's user data and looks the frame's state up afresh, so an event for
// a window that no longer has a frame is dropped.
int OnWindowState(void*, WindowStateEvent* e, void* top) {
  FrameState* f = e ? FrameStateOf(static_cast<HWND>(top)) : nullptr;
  if (!f) return 0;
  if (e->changed & kGdkWithdrawn) f->sizing.frameShown = !(e->state & kGdkWithdrawn);
  // With changed 4 and state 4 the frame was just maximised; with changed 4 and state 0,
  // unmaximised. Maximized() tells an answer to our own request from the user's doing.
  if (e->changed & kGdkMaximized) Maximized(f->sizing, static_cast<HWND>(top), (e->state & kGdkMaximized) != 0);
  return 0;  // wx sees it too
}
// The frame was moved or sized: where it is now is asked of the X server
// once the events that came with this one are taken (Sync).
int OnConfigure(void*, void*, void* top) {
  if (FrameState* f = FrameStateOf(static_cast<HWND>(top))) {
    // Only noted here: FollowWindowManager reads the place later, so a burst of these events costs
    // one lookup.
    f->placeReported = true;
    FramePlacedAnew();
  }
  return 0;
}

// Where the X server has a frame now (screen coordinates).
bool FramePlace(wxWindow* frame, RECT* r) {
  using Origin = int (*)(void*, int*, int*);
  using Geometry = void (*)(void*, int*, int*, int*, int*);
  static auto origin = reinterpret_cast<Origin>(::dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  static auto geometry = reinterpret_cast<Geometry>(::dlsym(RTLD_DEFAULT, "gdk_window_get_geometry"));
  void* window = GdkWindowOf(frame);
  if (!origin || !geometry || !window) return false;
  int x = 0, y = 0, w = 0, h = 0;
  // The origin is relative to the root window, while the geometry's x and y are relative to the
  // parent; hence only width and height are taken from the latter.
  origin(window, &x, &y);
  geometry(window, nullptr, nullptr, &w, &h);
  if (w <= 0 || h <= 0) return false;
  *r = RECT{x, y, x + w, y + h};
  return true;
}

}  // namespace

void* GdkWindowOf(wxWindow* w) {
  using WidgetWindow = void* (*)(void*);
  static auto windowOf = reinterpret_cast<WidgetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  return windowOf && w && w->GetHandle() ? windowOf(w->GetHandle()) : nullptr;
}

void WatchFrame(wxTopLevelWindow* frame, HWND top) {
  frame->Bind(wxEVT_ICONIZE, [top](wxIconizeEvent& e) {
    FrameState* f = FrameStateOf(top);
    // Without a frame state the core window is still told; only the iconic note is skipped.
    Iconized(f ? &f->minimise : nullptr, top, e.IsIconized());
  });
  frame->Bind(wxEVT_CLOSE_WINDOW, [top](wxCloseEvent& e) {
    // The frame must outlive the event, as CloseAsked only posts SC_CLOSE and the core window may
    // yet refuse.
    if (e.CanVeto()) e.Veto();  // the core decides
    CloseAsked(top);
  });
  using Connect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
  static auto connect = reinterpret_cast<Connect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
  if (connect && frame->GetHandle()) {
    connect(frame->GetHandle(), "window-state-event", reinterpret_cast<void*>(&OnWindowState), top, nullptr, 0);
    connect(frame->GetHandle(), "configure-event", reinterpret_cast<void*>(&OnConfigure), top, nullptr, 0);
  }
}

void OfferSizing(wxTopLevelWindow* frame, const mfc::testing::TopLevel& t, const Resizing& r) {
  using SetFunctions = void (*)(void*, int);
  static auto setFunctions = reinterpret_cast<SetFunctions>(::dlsym(RTLD_DEFAULT, "gdk_window_set_functions"));
  void* window = GdkWindowOf(frame);
  if (!setFunctions || !window) return;
  enum { kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
  // These bits list what is allowed. A frame with minimise box and system menu that is not
  // maximizable gets 2 + 4 + 8 + 32 = 46.
  int functions = kResize | kMove;
  if (t.style & WS_MINIMIZEBOX) functions |= kMinimize;
  if (r.maximizable) functions |= kMaximize;
  if (t.style & WS_SYSMENU) functions |= kClose;
  setFunctions(window, functions);
}

bool FollowWindowManager(FrameState& f, wxTopLevelWindow* frame, mfc::testing::TopLevel& t, bool takePlaces,
                         DWORD now, RECT* at) {
  RECT place{};
  // While takePlaces is false the report stays pending for a later call.
  if (takePlaces && f.placeReported) {
    f.placeReported = false;
    if (FramePlace(frame, &place)) {
      f.sizing.frame = place;
      f.sizing.reported = true;
    }
  }
  // Called even with no new place, since a maximised frame's core window may still need to be
  // brought to it. *at stays untouched on false.
  if (FollowFrame(f.sizing, t.hwnd, now, f.resizing.resizable)) *at = f.sizing.frame;
  // SetWindowPos in FollowFrame sends messages whose handlers may destroy the window.
  if (!::IsWindow(t.hwnd)) return false;
  ::GetWindowRect(t.hwnd, &t.screen);
  t.minimized = ::IsIconic(t.hwnd) != FALSE;
  if (!f.resizing.resizable) return true;  // the toolkit fixes the size of the others
  const SIZE least = MinTrackSize(t.hwnd);
  // minHinted starts at 0, 0 and MinTrackSize gives at least 1, 1, so the first pass always sets
  // the hint.
  if (least.cx != f.minHinted.cx || least.cy != f.minHinted.cy) {
    f.minHinted = least;
    frame->SetSizeHints(wxSize(least.cx, least.cy));
  }
  return true;
}

void FollowCoreZoomOn(FrameState& f, wxTopLevelWindow* frame, HWND top, DWORD now) {
  // zoomAsked is set before Maximize is called, so the window-state event that follows is
  // recognised as the answer.
  switch (FollowCoreZoom(f.sizing, top, f.resizing, now, &WindowManagerMaximises)) {
    case FrameStep::kMaximize: frame->Maximize(true); break;
    case FrameStep::kUnmaximize: frame->Maximize(false); break;
    default: break;
  }
}

void FollowCoreMinimiseOn(FrameState& f, wxTopLevelWindow* frame, wxWindow* view, const mfc::testing::TopLevel& t) {
  // FollowCore has already updated f.minimise, and the core window is already in the new state, so
  // the iconize event this causes sends it no further command.
  switch (FollowCore(f.minimise, t.hwnd, t.minimized, &WindowManagerIconifies)) {
    case FrameStep::kIconify: frame->Iconize(true); break;
    case FrameStep::kDeiconify:
      frame->Iconize(false);
      view->Refresh(false);
      break;
    default: break;
  }
}

}  // namespace wxhost::detail

// The window manager's side of the presenter: minimise, restore, maximise,
// size, close asked.
#include "window_manager.h"

#include <dlfcn.h>

#include <algorithm>

namespace wxhost::detail {

RECT PresentedRect(const mfc::testing::TopLevel& t) {
  if (!t.minimized) return t.screen;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  return ::GetWindowPlacement(t.hwnd, &wp) ? wp.rcNormalPosition : t.screen;
}

namespace {

// Whether the window manager running now supports an EWMH hint.
bool WindowManagerSupports(const char* hint) {
  using DefaultScreen = void* (*)();
  using Intern = void* (*)(const char*);
  using Supports = int (*)(void*, void*);
  static auto screen = reinterpret_cast<DefaultScreen>(::dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  static auto intern = reinterpret_cast<Intern>(::dlsym(RTLD_DEFAULT, "gdk_atom_intern_static_string"));
  static auto supports = reinterpret_cast<Supports>(::dlsym(RTLD_DEFAULT, "gdk_x11_screen_supports_net_wm_hint"));
  if (!screen || !intern || !supports) return false;
  void* s = screen();
  return s && supports(s, intern(hint)) != 0;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

bool WindowManagerIconifies() { return WindowManagerSupports("_NET_WM_STATE_HIDDEN"); }

bool WindowManagerMaximises() {
  return WindowManagerSupports("_NET_WM_STATE_MAXIMIZED_VERT") && WindowManagerSupports("_NET_WM_STATE_MAXIMIZED_HORZ");
}

FrameStep FollowCore(Minimise& m, HWND top, bool minimized, const std::function<bool()>& wmIconifies) {
  if (!minimized) {
    m.restoreAsked = false;
    if (!m.iconic) return FrameStep::kNone;
    m.iconic = false;
    return FrameStep::kDeiconify;  // the core restored it: the window manager too
  }
  if (m.iconic) return FrameStep::kNone;
  if (wmIconifies()) {
    m.iconic = true;
    return FrameStep::kIconify;
  }
  if (!m.restoreAsked) {
    // Nothing could bring an iconified window back: the frame stays mapped
    // where it was and the core window is restored, so the trader keeps the
    // window.
    m.restoreAsked = true;
    ::PostMessage(top, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  return FrameStep::kNone;
}

void Iconized(Minimise* m, HWND top, bool iconized) {
  if (m) m->iconic = iconized;
  if (!::IsWindow(top) || (::IsIconic(top) != FALSE) == iconized) return;
  ::SendMessage(top, WM_SYSCOMMAND, iconized ? SC_MINIMIZE : SC_RESTORE, 0);
}

void CloseAsked(HWND top) {
  if (!::IsWindow(top) || !::IsWindowEnabled(top)) return;
  if (::IsIconic(top)) ::SendMessage(top, WM_SYSCOMMAND, SC_RESTORE, 0);
  ::PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}

Resizing ResizingOf(DWORD style, DWORD exStyle) {
  Resizing r;
  r.resizable = (style & WS_THICKFRAME) && !(style & WS_CHILD) && !(exStyle & WS_EX_TOOLWINDOW);
  r.maximizable = r.resizable && (style & WS_MAXIMIZEBOX);
  return r;
}

SIZE MinTrackSize(HWND top) {
  // The defaults the core's own sizing starts from, then the window's say.
  MINMAXINFO mmi{};
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  mmi.ptMaxSize = POINT{cx, cy};
  mmi.ptMaxPosition = POINT{0, 0};
  mmi.ptMinTrackSize = POINT{::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
  if (::IsWindow(top)) ::SendMessage(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return SIZE{std::max<LONG>(1, mmi.ptMinTrackSize.x), std::max<LONG>(1, mmi.ptMinTrackSize.y)};
}

void Maximized(Sizing& s, HWND top, bool maximized) {
  s.frameZoomed = maximized;
  if (s.zoomAsked != -1) {
    // Our request: done, or not yet (the state the window manager had
    // before it took the request).
    if ((s.zoomAsked == 1) == maximized) s.zoomAsked = -1;
    return;
  }
  if (!::IsWindow(top) || ::IsIconic(top)) return;
  if ((::IsZoomed(top) != FALSE) == maximized) return;
  // A window without a maximise box is not maximised: the frame is
  // unmaximised again (FollowCoreZoom).
  if (maximized && !(::GetWindowLong(top, GWL_STYLE) & WS_MAXIMIZEBOX)) return;
  ::SendMessage(top, WM_SYSCOMMAND, maximized ? SC_MAXIMIZE : SC_RESTORE, 0);
}

FrameStep FollowCoreZoom(Sizing& s, HWND top, const Resizing& r, DWORD now, const std::function<bool()>& wmMaximises) {
  if (s.zoomAsked != -1 && now - s.zoomAskedAt > kWindowManagerAnswerMs) {
    // No answer: a maximise the window manager would not make is not asked
    // again; an unmaximise is taken as made.
    if (s.zoomAsked == 1 && !s.frameZoomed) s.zoomRefused = true;
    if (s.zoomAsked == 0) s.frameZoomed = false;
    s.zoomAsked = -1;
  }
  if (!::IsWindow(top) || ::IsIconic(top)) return FrameStep::kNone;
  const bool zoomed = ::IsZoomed(top) != FALSE;
  if (!zoomed) s.zoomRefused = s.zoomOnShow = false;
  if (s.zoomAsked != -1) return FrameStep::kNone;
  if (zoomed && !s.frameZoomed && r.maximizable && !s.zoomRefused && s.frameShown && wmMaximises()) {
    s.zoomOnShow = false;
    s.zoomAsked = 1;
    s.zoomAskedAt = now;
    return FrameStep::kMaximize;
  }
  if (!zoomed && s.frameZoomed) {
    s.zoomAsked = 0;
    s.zoomAskedAt = now;
    return FrameStep::kUnmaximize;
  }
  return FrameStep::kNone;
}

bool FollowFrame(Sizing& s, HWND top, DWORD now, bool sizes) {
  if (s.reported) {
    const auto it = std::find_if(s.asked.begin(), s.asked.end(), [&](const RECT& r) { return Same(r, s.frame); });
    if (it != s.asked.end()) {
      s.asked.erase(s.asked.begin(), it + 1);
      if (!s.asked.empty()) {
        s.reported = false;  // the answer to an earlier request: a later one is on its way
        return false;
      }
    } else if ((!s.asked.empty() && now - s.askedAt <= kWindowManagerAnswerMs) || s.zoomAsked != -1) {
      return false;  // the window manager is still answering: the place it settles on counts
    }
    s.asked.clear();
    s.reported = false;
    s.known = true;
  } else if (!(s.known && s.frameZoomed && s.asked.empty() && s.zoomAsked == -1)) {
    return false;
  }
  // The frame is at s.frame now.
  if (!::IsWindow(top) || ::IsIconic(top)) return true;
  // Zoomed and maximised disagree: the zoom is put right first.
  if ((::IsZoomed(top) != FALSE) != s.frameZoomed) return true;
  RECT core{};
  ::GetWindowRect(top, &core);
  if (Same(core, s.frame)) {
    s.refusedSet = false;
    return true;
  }
  // Refused once already: the frame stays where the window manager keeps
  // it (asking again would go back and forth).
  if (s.refusedSet && Same(s.refused, s.frame)) return false;
  const UINT keepSize = sizes ? 0 : SWP_NOSIZE;
  ::SetWindowPos(top, nullptr, s.frame.left, s.frame.top, s.frame.right - s.frame.left, s.frame.bottom - s.frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | keepSize);
  if (!::IsWindow(top)) return true;
  ::GetWindowRect(top, &core);
  // E.g. below its minimum, or a size given to a frame the window manager
  // does not size: the frame goes to the core's place, once.
  s.refusedSet = !Same(core, s.frame);
  if (s.refusedSet) s.refused = s.frame;
  return true;
}

bool PlacedByCore(const Sizing& s, HWND top) {
  if (::IsIconic(top)) return !s.frameZoomed;
  return !(::IsZoomed(top) && (s.frameZoomed || s.zoomAsked == 1 || (s.zoomOnShow && !s.frameShown)));
}

void Asked(Sizing& s, const RECT& r, DWORD now) {
  constexpr std::size_t kKept = 16;  // answers older than these are not awaited
  if (s.asked.size() >= kKept) s.asked.erase(s.asked.begin());
  s.asked.push_back(r);
  s.askedAt = now;
}

}  // namespace wxhost::detail

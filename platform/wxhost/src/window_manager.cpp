// The window manager's side of the presenter: minimise, restore, close asked.
#include "window_manager.h"

#include <dlfcn.h>

namespace wxhost::detail {

RECT PresentedRect(const mfc::testing::TopLevel& t) {
  if (!t.minimized) return t.screen;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  return ::GetWindowPlacement(t.hwnd, &wp) ? wp.rcNormalPosition : t.screen;
}

bool WindowManagerIconifies() {
  using DefaultScreen = void* (*)();
  using Intern = void* (*)(const char*);
  using Supports = int (*)(void*, void*);
  static auto screen = reinterpret_cast<DefaultScreen>(::dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  static auto intern = reinterpret_cast<Intern>(::dlsym(RTLD_DEFAULT, "gdk_atom_intern_static_string"));
  static auto supports = reinterpret_cast<Supports>(::dlsym(RTLD_DEFAULT, "gdk_x11_screen_supports_net_wm_hint"));
  if (!screen || !intern || !supports) return false;
  void* s = screen();
  return s && supports(s, intern("_NET_WM_STATE_HIDDEN")) != 0;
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

}  // namespace wxhost::detail

// The presenter's input: keys and the mouse from wx to the core, and the
// pointer under a core capture (a drag).
#include <dlfcn.h>

#include <cmath>

#include "host_internal.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;

namespace wxhost::detail {
namespace {

// The pointer as the core was told of it: the last point before a core
// capture began (core and screen coordinates), and under the capture the
// screen point it was last told.
struct Pointer {
  bool anchored = false;
  POINT lastCore{0, 0}, lastRoot{0, 0}, anchorCore{0, 0}, anchorRoot{0, 0}, toldRoot{0, 0};
};
Pointer& P() {
  static Pointer p;
  return p;
}

// The pointer device of a GDK display (null without one).
void* PointerOf(void* display) {
  using DeviceManager = void* (*)(void*);
  using ClientPointer = void* (*)(void*);
  static auto manager = reinterpret_cast<DeviceManager>(::dlsym(RTLD_DEFAULT, "gdk_display_get_device_manager"));
  static auto pointer = reinterpret_cast<ClientPointer>(::dlsym(RTLD_DEFAULT, "gdk_device_manager_get_client_pointer"));
  void* devices = display && manager ? manager(display) : nullptr;
  return devices && pointer ? pointer(devices) : nullptr;
}

// The core's point of a screen point: under a core capture the screen moves
// from the last point before it, else the point given (the window-relative
// one). Kept as what the core was told.
POINT CorePointer(POINT root, POINT given) {
  Pointer& st = P();
  if (::GetCapture() == nullptr) {
    st.anchored = false;
    st.lastCore = given;
    st.lastRoot = root;
    return given;
  }
  if (!st.anchored) {
    st.anchored = true;
    st.anchorCore = st.lastCore;
    st.anchorRoot = st.lastRoot;
  }
  st.toldRoot = root;
  return POINT{st.anchorCore.x + root.x - st.anchorRoot.x, st.anchorCore.y + root.y - st.anchorRoot.y};
}

// The screen point of the GTK event being handled now (false without one).
bool RootOfCurrentEvent(POINT* root) {
  using Current = void* (*)();
  using RootCoords = int (*)(const void*, double*, double*);
  using Free = void (*)(void*);
  static auto current = reinterpret_cast<Current>(::dlsym(RTLD_DEFAULT, "gtk_get_current_event"));
  static auto coords = reinterpret_cast<RootCoords>(::dlsym(RTLD_DEFAULT, "gdk_event_get_root_coords"));
  static auto release = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "gdk_event_free"));
  if (!current || !coords || !release) return false;
  void* event = current();
  if (!event) return false;
  double rx = 0, ry = 0;
  const bool ok = coords(event, &rx, &ry) != 0;
  release(event);
  if (ok) *root = POINT{static_cast<LONG>(std::lround(rx)), static_cast<LONG>(std::lround(ry))};
  return ok;
}

}  // namespace

// wx grabs the pointer for a capture with motion hints: X then reports one
// move and no more until the program asks where the pointer is, which wx
// 3.2 does not do, so a drag under capture (a window moved by its caption, a
// floating pane carried over its docking places) would see nothing between
// its press and its release. The same grab is made again without hints, so
// every move is reported.
void GrabEveryMove(wxWindow* view) {
  using WidgetWindow = void* (*)(void*);
  using DisplayOf = void* (*)(void*);
  using Grab = int (*)(void*, void*, int, int, int, void*, unsigned);
  static auto windowOf = reinterpret_cast<WidgetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto displayOf = reinterpret_cast<DisplayOf>(::dlsym(RTLD_DEFAULT, "gdk_window_get_display"));
  static auto grab = reinterpret_cast<Grab>(::dlsym(RTLD_DEFAULT, "gdk_device_grab"));
  if (!windowOf || !displayOf || !grab || !view->GetHandle()) return;
  void* window = windowOf(view->GetHandle());
  void* device = window ? PointerOf(displayOf(window)) : nullptr;
  if (!device) return;
  // GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK,
  // GDK_OWNERSHIP_NONE, not owner events (as wx grabs), at GDK_CURRENT_TIME.
  constexpr int kMask = (1 << 2) | (1 << 8) | (1 << 9) | (1 << 21);
  grab(device, window, 0, 0, kMask, nullptr, 0);
}

// Under a capture the core is told where the pointer is now when that is
// not where it was last told: moves GTK dropped before the grab was in place
// (it passes moves that were already queued when more were asked for only
// as the hint it gave) would otherwise leave a drag standing still until the
// pointer moves again.
void CatchUpPointer() {
  using DisplayDefault = void* (*)();
  using Position = void (*)(void*, void**, int*, int*);
  static auto display = reinterpret_cast<DisplayDefault>(::dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  static auto position = reinterpret_cast<Position>(::dlsym(RTLD_DEFAULT, "gdk_device_get_position"));
  Pointer& st = P();
  if (!display || !position || ::GetCapture() == nullptr) return;
  void* device = PointerOf(display());
  if (!device) return;
  int x = 0, y = 0;
  position(device, nullptr, &x, &y);
  const POINT root{x, y};
  const POINT& told = st.anchored ? st.toldRoot : st.lastRoot;
  if (root.x == told.x && root.y == told.y) return;
  const POINT at = CorePointer(root, root);
  mt::MouseMove(at.x, at.y);
}

int VirtualKeyOf(const wxKeyEvent& e) {
  // wx names the Super (and Hyper) keys Alt: the core would take a tap of
  // one (as a window manager's Super shortcut leaves it) for the Alt tap
  // that opens the menu bar. They are the Windows keys (GTK's key values).
  switch (e.GetRawKeyCode()) {
    case 0xffeb:  // Super_L
    case 0xffed:  // Hyper_L
      return VK_LWIN;
    case 0xffec:  // Super_R
    case 0xffee:  // Hyper_R
      return VK_RWIN;
    default: break;
  }
  const int k = e.GetKeyCode();
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return k;
  if (k >= 'a' && k <= 'z') return k - 'a' + 'A';
  if (k >= WXK_F1 && k <= WXK_F12) return VK_F1 + (k - WXK_F1);
  if (k >= WXK_NUMPAD0 && k <= WXK_NUMPAD9) return VK_NUMPAD0 + (k - WXK_NUMPAD0);
  switch (k) {
    case WXK_BACK: return VK_BACK;
    case WXK_TAB: return VK_TAB;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return VK_RETURN;
    case WXK_ESCAPE: return VK_ESCAPE;
    case WXK_SPACE: return VK_SPACE;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: return VK_DELETE;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT: return VK_INSERT;
    case WXK_SHIFT: return VK_SHIFT;
    case WXK_CONTROL: return VK_CONTROL;
    case WXK_ALT: return VK_MENU;
    case WXK_CAPITAL: return VK_CAPITAL;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return VK_PRIOR;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return VK_NEXT;
    case WXK_END:
    case WXK_NUMPAD_END: return VK_END;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return VK_HOME;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return VK_LEFT;
    case WXK_UP:
    case WXK_NUMPAD_UP: return VK_UP;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return VK_RIGHT;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return VK_DOWN;
    case WXK_MULTIPLY:
    case WXK_NUMPAD_MULTIPLY: return VK_MULTIPLY;
    case WXK_ADD:
    case WXK_NUMPAD_ADD: return VK_ADD;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT: return VK_SUBTRACT;
    case WXK_DECIMAL:
    case WXK_NUMPAD_DECIMAL: return VK_DECIMAL;
    case WXK_DIVIDE:
    case WXK_NUMPAD_DIVIDE: return VK_DIVIDE;
    case ';': return VK_OEM_1;
    case '=': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    default: return 0;
  }
}

void KeyToCore(wxKeyEvent& e, bool down) {
  const int vk = VirtualKeyOf(e);
  if (!vk) {
    // No key of the core's keyboard: wx makes the character event, which
    // reaches the core as composed text.
    e.Skip();
    return;
  }
  if (down)
    mt::KeyDown(vk);
  else
    mt::KeyUp(vk);
}

void CharToCore(wxKeyEvent& e) {
  const wxChar c = e.GetUnicodeKey();
  if (c == WXK_NONE) return;
  if (c < 0x80) {
    // Normally the key came as a key of the core's keyboard, which makes the
    // character; one that did not (another layout's key) comes as it is.
    if (c >= 0x20 && !VirtualKeyOf(e)) mt::Char(static_cast<unsigned char>(c));
    return;
  }
  mt::Compose(ToGbk(wxString(c)));
}

void MouseToCore(wxWindow* w, wxMouseEvent& e) {
  wxWindow* view = nullptr;
  const HWND top = TopOfView(w, &view);
  if (!top) return;
  // Screen point: the core's own placement of the top-level, so that the
  // window manager's idea of it never matters.
  const POINT o = OriginOf(top);
  wxPoint inTop = w->GetPosition();
  if (w == view) inTop = wxPoint(0, 0);
  int x = o.x + inTop.x + e.GetX(), y = o.y + inTop.y + e.GetY();
  // Under a core capture (a drag) the window under the pointer may be moving
  // with it: the core moves it at once, the X server a little later, and an
  // event relative to the window's old place would be taken at its new one,
  // pushing it further on. There the pointer's moves on the screen count,
  // from the last point before the capture began.
  POINT root{0, 0};
  if (RootOfCurrentEvent(&root)) {
    const POINT at = CorePointer(root, POINT{x, y});
    x = at.x;
    y = at.y;
  }
  const wxEventType t = e.GetEventType();
  // GTK reports the second press of a double click twice over a native
  // control (a press, then the double click, at the same time stamp), and
  // the third of a triple click too (a press, then a press again); wx drops
  // the first of them only over its own windows. The core counts presses to
  // find double clicks, so the same press never reaches it twice.
  static wxEventType lastPress = wxEVT_NULL;
  static long lastPressTime = -1;
  const bool press = t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN;
  const bool second = t == wxEVT_LEFT_DCLICK || t == wxEVT_RIGHT_DCLICK || t == wxEVT_MIDDLE_DCLICK;
  if (press || second) {
    wxEventType asPress = t;
    if (t == wxEVT_LEFT_DCLICK) asPress = wxEVT_LEFT_DOWN;
    if (t == wxEVT_RIGHT_DCLICK) asPress = wxEVT_RIGHT_DOWN;
    if (t == wxEVT_MIDDLE_DCLICK) asPress = wxEVT_MIDDLE_DOWN;
    const bool repeated = asPress == lastPress && e.GetTimestamp() == lastPressTime;
    lastPress = asPress;
    lastPressTime = e.GetTimestamp();
    if (repeated) return;
  }
  if (t == wxEVT_MOTION)
    mt::MouseMove(x, y);
  else if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK)
    mt::MouseDown(mt::Button::kLeft, x, y);
  else if (t == wxEVT_LEFT_UP)
    mt::MouseUp(mt::Button::kLeft, x, y);
  else if (t == wxEVT_RIGHT_DOWN || t == wxEVT_RIGHT_DCLICK)
    mt::MouseDown(mt::Button::kRight, x, y);
  else if (t == wxEVT_RIGHT_UP)
    mt::MouseUp(mt::Button::kRight, x, y);
  else if (t == wxEVT_MIDDLE_DOWN || t == wxEVT_MIDDLE_DCLICK)
    mt::MouseDown(mt::Button::kMiddle, x, y);
  else if (t == wxEVT_MIDDLE_UP)
    mt::MouseUp(mt::Button::kMiddle, x, y);
  else if (t == wxEVT_MOUSEWHEEL)
    mt::Wheel(e.GetWheelDelta() ? e.GetWheelRotation() * 120 / e.GetWheelDelta() : 0, x, y);
}

}  // namespace wxhost::detail

// The presenter's core: wx start-up, the one loop, the top-level windows
// that show core surfaces, cursors, the clipboard, message boxes,
// screenshots and the wx id mapping. Input back to the core is in input.cpp,
// the window manager's side (minimise, restore, maximise, size, close asked)
// in window_manager.cpp and, as GTK tells it, window_manager_gtk.cpp.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/apptrait.h>
#include <wx/clipbrd.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/popupwin.h>
#include <wx/rawbmp.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "asyncsock/EventLoop.h"
#include "host_internal.h"
#include "window_manager.h"
#include "window_manager_gtk.h"
#include "mfc/fontconfig.h"
#include "mfc/icon.h"
#include "mfc/testing.h"
#include "wincompat/Codepage.h"
#include "wxhost/wxhost.h"

extern char** environ;

namespace mt = mfc::testing;

namespace wxhost {
namespace {

// ---- the window that shows one core top-level ----

class CoreView : public wxWindow {
 public:
  CoreView(wxWindow* parent, HWND top, wxSize size)
      : wxWindow(parent, wxID_ANY, wxPoint(0, 0), size, wxWANTS_CHARS | wxBORDER_NONE), top_(top) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CoreView::OnPaint, this);
    for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN,
                      wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
                      wxEVT_MOUSEWHEEL})
      Bind(type, [this](wxMouseEvent& e) { detail::MouseToCore(this, e); });
    Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& e) { detail::KeyToCore(e, true); });
    Bind(wxEVT_KEY_UP, [](wxKeyEvent& e) { detail::KeyToCore(e, false); });
    Bind(wxEVT_CHAR, [](wxKeyEvent& e) { detail::CharToCore(e); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {
      // Another program took the pointer: the core's capture ends as on
      // Windows, with WM_CANCELMODE to the window that had it.
      if (HWND cap = ::GetCapture()) {
        ::ReleaseCapture();
        ::SendMessage(cap, WM_CANCELMODE, 0, 0);
      }
    });
  }
  HWND Top() const { return top_; }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    auto surface = mt::SurfaceOf(top_);
    if (!surface || surface->BitsPerPixel() != 32) return;
    for (wxRegionIterator it(GetUpdateRegion()); it; ++it) {
      wxRect r = it.GetRect().Intersect(wxRect(0, 0, surface->Width(), surface->Height()));
      if (r.IsEmpty()) continue;
      wxBitmap bmp(r.width, r.height, 24);
      wxNativePixelData data(bmp);
      if (!data) continue;
      wxNativePixelData::Iterator row(data);
      for (int y = 0; y < r.height; ++y) {
        wxNativePixelData::Iterator p = row;
        const std::uint32_t* src = surface->Row32(r.y + y) + r.x;
        for (int x = 0; x < r.width; ++x, ++p) {
          const std::uint32_t v = src[x];  // 0x00RRGGBB
          p.Red() = static_cast<unsigned char>(v >> 16);
          p.Green() = static_cast<unsigned char>(v >> 8);
          p.Blue() = static_cast<unsigned char>(v);
        }
        row.OffsetY(data, 1);
      }
      dc.DrawBitmap(bmp, r.x, r.y, false);
    }
  }
  HWND top_;
};

// wx deletes an owned frame with its owner's, so every pointer to a wx
// window is a weak one, and one that is gone (or going) is made again.
struct Shown {
  wxWeakRef<wxTopLevelWindow> frame;  // a frame, or
  wxWeakRef<wxPopupWindow> popup;     // a window that never takes the focus
  wxWeakRef<CoreView> view;
  RECT rect{0, 0, 0, 0};
  bool visible = false;
  BYTE alpha = 255;
  COLORREF key = CLR_INVALID;
  bool shapeDirty = false;
  std::string title;
  detail::FrameState wm;  // the window manager's doing to a frame
  wxWindow* Window() const {
    wxWindow* w = frame ? static_cast<wxWindow*>(frame.get()) : static_cast<wxWindow*>(popup.get());
    return w && !w->IsBeingDeleted() && view ? w : nullptr;
  }
};

struct State {
  bool started = false;
  wxGUIEventLoop* loop = nullptr;
  wxEventLoopActivator* activator = nullptr;
  wxEventLoopSource* socketSource = nullptr;
  std::shared_ptr<asyncsock::EventLoop> sockets;
  wxFrame* anchor = nullptr;  // hidden: the parent of popups without an owner
  std::map<HWND, Shown> shown;
  std::vector<HWND> order;  // the visible ones, topmost first, as last stacked
  std::mutex damageMu;
  std::map<HWND, RECT> damage;
  HWND capture = nullptr;
  HWND active = nullptr;
  mfc::IdleWaiter previousWaiter = nullptr;
  int syncDepth = 0;
  std::vector<wxWindow*> boxes;  // message boxes up now, innermost last
  bool restack = false;
  bool placeReported = false;  // a frame was placed anew
  int placeDeferred = 0;       // Syncs that left the new places for the events still coming
};
State& S() {
  static State* s = new State;  // outlives wx's clean-up at exit
  return *s;
}

RECT Union(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool IsPopupStyle(const mt::TopLevel& t) {
  // Menus, drop-down lists and tips: children of the desktop, windows that
  // are never activated, and owned or tool popups without a caption. They
  // are shown without activation and never take the focus, so keys stay with
  // the owner's window and the core routes them. An unowned popup without a
  // caption (a main window painting its own caption bar) is a frame.
  if (t.style & WS_CHILD) return true;
  if (t.exStyle & WS_EX_NOACTIVATE) return true;
  const bool captionless = (t.style & WS_CAPTION) != WS_CAPTION;
  return (t.style & WS_POPUP) && captionless &&
         (::GetWindow(t.hwnd, GW_OWNER) != nullptr || (t.exStyle & WS_EX_TOOLWINDOW));
}

// Stacking is redone once a window is really mapped: GTK may map a frame
// later than it was shown, on top of everything raised before.
int OnMapped(void*, void*, void*);

wxWindow* OwnerWindow(HWND h) {
  HWND owner = ::GetWindow(h, GW_OWNER);
  auto it = owner ? S().shown.find(owner) : S().shown.end();
  return it == S().shown.end() ? nullptr : it->second.Window();
}

void Create(Shown& s, const mt::TopLevel& t) {
  const detail::Resizing resizing = IsPopupStyle(t) ? detail::Resizing{} : detail::ResizingOf(t.style, t.exStyle);
  RECT at = detail::PresentedRect(t);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  const bool zoomOnShow = resizing.maximizable && (t.style & WS_MAXIMIZE) && detail::WindowManagerMaximises() &&
                          ::GetWindowPlacement(t.hwnd, &wp);
  // Made at its normal place and maximised by the window manager once
  // shown, which then restores it there.
  if (zoomOnShow) at = wp.rcNormalPosition;
  const int w = std::max(1, static_cast<int>(at.right - at.left));
  const int h = std::max(1, static_cast<int>(at.bottom - at.top));
  wxWindow* owner = OwnerWindow(t.hwnd);
  char title[256] = {0};
  ::GetWindowText(t.hwnd, title, sizeof title);
  if (IsPopupStyle(t)) {
    // A popup of the desktop (a drop-down list) still needs a wx parent: the
    // active window's, or a hidden anchor.
    if (!owner) {
      auto f = S().shown.find(::GetActiveWindow());
      if (f != S().shown.end() && f->second.frame) owner = f->second.frame;
    }
    if (!owner) {
      if (!S().anchor) S().anchor = new wxFrame(nullptr, wxID_ANY, "anchor");
      owner = S().anchor;
    }
    auto* popup = new wxPopupWindow(owner, wxBORDER_NONE);
    popup->SetSize(at.left, at.top, w, h);
    s.popup = popup;
    s.view = new CoreView(popup, t.hwnd, wxSize(w, h));
  } else {
    // Owned windows (dialogs, floating panes) stay above their owner; the
    // core paints every frame, so the window manager adds none.
    long style = wxBORDER_NONE | wxCLIP_CHILDREN | wxFRAME_SHAPED;
    // A frame the trader sizes is one the window manager may size (and
    // maximise): the toolkit fixes the size of any other.
    if (resizing.resizable) style |= wxRESIZE_BORDER;
    if (resizing.maximizable) style |= wxMAXIMIZE_BOX;
    if (owner) style |= wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR;
    if (t.exStyle & WS_EX_TOOLWINDOW) style |= wxFRAME_TOOL_WINDOW;
    if (t.exStyle & WS_EX_TOPMOST) style |= wxSTAY_ON_TOP;
    auto* frame = new wxFrame(owner, wxID_ANY, detail::ToWx(title), wxPoint(at.left, at.top), wxSize(w, h), style);
    s.frame = frame;
    s.view = new CoreView(frame, t.hwnd, wxSize(w, h));
    // Realized at once: the toolkit would otherwise hold the first show of
    // a frame until the window manager answers its request for the frame's
    // extents (there are none: the window manager adds no frame), and a
    // frame whose answer never came stayed unmapped, 2 x 1 at 0, 0.
    using Realize = void (*)(void*);
    static auto realize = reinterpret_cast<Realize>(::dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
    if (realize && frame->GetHandle()) realize(frame->GetHandle());
    detail::WatchFrame(frame, t.hwnd);
  }
  s.rect = at;
  s.wm.resizing = resizing;
  s.wm.sizing.zoomOnShow = zoomOnShow;
  using Connect = unsigned long (*)(void*, const char*, void*, void*, void*, int);
  static auto connect = reinterpret_cast<Connect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
  if (connect && s.Window()->GetHandle())
    connect(s.Window()->GetHandle(), "map-event", reinterpret_cast<void*>(&OnMapped), nullptr, nullptr, 0);
}

void Destroy(Shown& s) {
  if (s.view && s.view->HasCapture()) s.view->ReleaseMouse();
  if (wxWindow* w = s.Window()) w->Destroy();
  s.frame = nullptr;
  s.popup = nullptr;
  s.view = nullptr;
}

void* PopupGdkWindow(wxPopupWindow* popup) { return detail::GdkWindowOf(popup); }
// The window's shape (null: none, the whole rectangle).
void ShapeGdkWindow(void* window, const wxRegion* shape) {
  using Combine = void (*)(void*, const void*, int, int);
  static auto combine = reinterpret_cast<Combine>(::dlsym(RTLD_DEFAULT, "gdk_window_shape_combine_region"));
  if (combine && window) combine(window, shape ? static_cast<const void*>(shape->GetRegion()) : nullptr, 0, 0);
}

// Core layered attributes on the wx window: alpha as a frame's transparency
// (seen where the desktop composites), a colour key as its shape.
void ApplyLayer(Shown& s, const mt::TopLevel& t) {
  const bool layered = (t.exStyle & WS_EX_LAYERED) != 0;
  const BYTE alpha = layered && (t.layerFlags & LWA_ALPHA) ? t.alpha : 255;
  if (alpha != s.alpha && s.frame) {
    s.frame->SetTransparent(alpha);
    s.alpha = alpha;
  }
  const COLORREF key = layered && (t.layerFlags & LWA_COLORKEY) ? t.colorKey : CLR_INVALID;
  if (key != s.key) {
    s.key = key;
    s.shapeDirty = true;
  }
  if (!s.shapeDirty || (!s.frame && !s.popup)) return;
  // A popup (the outline of a docking place, keyed out inside) is shaped on
  // its own X window, which exists once it is shown: wx would shape only
  // the inner window, which the view covers.
  void* popupWindow = s.popup ? PopupGdkWindow(s.popup) : nullptr;
  if (s.popup && !popupWindow) return;  // again once shown
  s.shapeDirty = false;
  auto surface = mt::SurfaceOf(t.hwnd);
  if (key == CLR_INVALID || !surface || surface->BitsPerPixel() != 32) {
    if (s.frame) s.frame->SetShape(wxRegion());
    else ShapeGdkWindow(popupWindow, nullptr);
    return;
  }
  const std::uint32_t keyRgb = mfc::ColorRefToRgb(key);
  wxRegion shape;
  for (int y = 0; y < surface->Height(); ++y) {
    const std::uint32_t* row = surface->Row32(y);
    int x = 0;
    while (x < surface->Width()) {
      while (x < surface->Width() && (row[x] & 0xFFFFFF) == keyRgb) ++x;
      const int start = x;
      while (x < surface->Width() && (row[x] & 0xFFFFFF) != keyRgb) ++x;
      if (x > start) shape.Union(start, y, x - start, 1);
    }
  }
  if (s.frame) s.frame->SetShape(shape);
  else ShapeGdkWindow(popupWindow, &shape);
}

int OnMapped(void*, void*, void*) {
  S().restack = true;
  return 0;  // others see the event too
}

void Restack(const std::vector<HWND>& visibleTopFirst) {
  State& st = S();
  if (visibleTopFirst == st.order && !st.restack) return;
  st.restack = false;
  st.order = visibleTopFirst;
  // Stacking only: gdk's raise never activates (a frame's Raise presents it)
  // and works on popups too.
  using WidgetWindow = void* (*)(void*);
  using RaiseFn = void (*)(void*);
  static auto windowOf = reinterpret_cast<WidgetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto raise = reinterpret_cast<RaiseFn>(::dlsym(RTLD_DEFAULT, "gdk_window_raise"));
  auto raiseOne = [&](wxWindow* w) {
    void* native = windowOf && w->GetHandle() ? windowOf(w->GetHandle()) : nullptr;
    if (raise && native)
      raise(native);
    else
      w->Raise();
  };
  for (auto it = visibleTopFirst.rbegin(); it != visibleTopFirst.rend(); ++it) {
    auto f = st.shown.find(*it);
    if (f != st.shown.end() && f->second.Window()) raiseOne(f->second.Window());
  }
  for (wxWindow* box : st.boxes)
    if (box->IsShown()) raiseOne(box);  // a box stays above every core window
}

// Whether events of the display are waiting to be taken (GLib's other
// sources aside).
bool DisplayEventsPending() {
  using Pending = int (*)();
  static auto pending = reinterpret_cast<Pending>(::dlsym(RTLD_DEFAULT, "gdk_events_pending"));
  return pending && pending() != 0;
}

// Brings the wx windows in line with the core's top-levels.
void Sync() {
  State& st = S();
  if (!st.started || st.syncDepth > 0) return;
  ++st.syncDepth;
  // A frame's new place is looked at once what the window manager sent with
  // it has been taken (it tells a maximise, the state, and the place that
  // goes with it one after the other): while the display has events
  // waiting, a few rounds of the loop take them first.
  bool takePlaces = false;
  if (st.placeReported) {
    detail::SyncDisplay();
    constexpr int kRoundsAtMost = 5;
    if (DisplayEventsPending() && st.placeDeferred < kRoundsAtMost) {
      ++st.placeDeferred;
    } else {
      takePlaces = true;
      st.placeReported = false;
      st.placeDeferred = 0;
    }
  }
  const DWORD now = ::GetTickCount();
  const std::vector<mt::TopLevel> tops = mt::TopLevels();
  std::vector<HWND> alive, visible;
  for (mt::TopLevel t : tops) {
    alive.push_back(t.hwnd);
    Shown& s = st.shown[t.hwnd];
    if (!s.Window()) {
      Destroy(s);
      s = Shown{};
      Create(s, t);
    }
    // Every frame: the core window takes the place the window manager gave
    // it (a resizable one its size too, and the window manager is told its
    // least size).
    const bool followed = s.frame != nullptr;
    const bool sizable = followed && s.wm.resizing.resizable;
    if (followed && !detail::FollowWindowManager(s.wm, s.frame, t, takePlaces, now, &s.rect)) continue;
    const RECT at = detail::PresentedRect(t);
    const int w = std::max(1, static_cast<int>(at.right - at.left));
    const int h = std::max(1, static_cast<int>(at.bottom - at.top));
    const bool minimizedFrame = t.minimized && s.frame;
    const bool layeredHidden = (t.exStyle & WS_EX_LAYERED) && !t.layerSet;
    const bool show = t.visible && (!t.minimized || minimizedFrame) && !layeredHidden;
    if (followed && show) detail::FollowCoreZoomOn(s.wm, s.frame, t.hwnd, now);
    // While the window manager has the frame maximised, its place is the
    // window manager's (the core window follows it).
    if (!::EqualRect(&s.rect, &at) && (!followed || detail::PlacedByCore(s.wm.sizing, t.hwnd))) {
      s.Window()->SetSize(at.left, at.top, w, h);
      s.rect = at;
      s.shapeDirty = true;
      if (followed) detail::Asked(s.wm.sizing, at, now);
    }
    if (s.view->GetSize() != wxSize(w, h)) s.view->SetSize(0, 0, w, h);
    ApplyLayer(s, t);
    if (s.frame) {
      char title[256] = {0};
      ::GetWindowText(t.hwnd, title, sizeof title);
      if (s.title != title) {
        s.title = title;
        s.frame->SetTitle(detail::ToWx(title));
      }
    }
    if (show != s.visible) {
      if (std::getenv("ZELV_WXHOST_TRACE"))
        std::fprintf(stderr, "wxhost: %s %p popup=%d at %ld,%ld %dx%d\n", show ? "show" : "hide",
                     static_cast<void*>(t.hwnd), s.popup != nullptr, static_cast<long>(t.screen.left),
                     static_cast<long>(t.screen.top), w, h);
      s.visible = show;
      if (!show) {
        s.Window()->Hide();
      } else if (s.popup) {
        s.popup->Show();
      } else {
        s.frame->Show();
        if (sizable) detail::OfferSizing(s.frame, t, s.wm.resizing);
        s.view->Refresh(false);
      }
    }
    if (s.frame && show) detail::FollowCoreMinimiseOn(s.wm, s.frame, s.view, t);
    if (show && !t.minimized) visible.push_back(t.hwnd);
  }
  for (auto it = st.shown.begin(); it != st.shown.end();) {
    if (std::find(alive.begin(), alive.end(), it->first) == alive.end()) {
      Destroy(it->second);
      it = st.shown.erase(it);
    } else {
      ++it;
    }
  }
  // Activation: the core's active window gets the keyboard.
  HWND active = ::GetActiveWindow();
  if (active != st.active) {
    st.active = active;
    auto f = st.shown.find(active);
    if (f != st.shown.end() && f->second.frame && f->second.visible) {
      st.restack = true;  // popups stay above the frame raised here
      f->second.frame->Raise();
      wxWindow* focus = wxWindow::FindFocus();
      if (!focus || wxGetTopLevelParent(focus) != f->second.frame) f->second.view->SetFocus();
    }
  }
  Restack(visible);
  // Damage to the screen.
  std::map<HWND, RECT> damage;
  {
    std::lock_guard<std::mutex> l(st.damageMu);
    damage.swap(st.damage);
  }
  for (const auto& [h, r] : damage) {
    auto f = st.shown.find(h);
    if (f == st.shown.end() || !f->second.view) continue;
    if (::IsIconic(h)) continue;  // the frame keeps its last picture until restored
    if (f->second.key != CLR_INVALID) f->second.shapeDirty = true;
    f->second.view->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
  }
  // A core capture is a pointer grab on its top-level's window.
  HWND cap = ::GetCapture();
  HWND capTop = cap ? ::GetAncestor(cap, GA_ROOT) : nullptr;
  if (capTop != st.capture) {
    auto old = st.shown.find(st.capture);
    if (old != st.shown.end() && old->second.view && old->second.view->HasCapture()) old->second.view->ReleaseMouse();
    st.capture = nullptr;
    auto f = st.shown.find(capTop);
    if (f != st.shown.end() && f->second.view && f->second.visible) {
      f->second.view->CaptureMouse();
      detail::GrabEveryMove(f->second.view);
      st.capture = capTop;
    }
  }
  if (st.capture) detail::CatchUpPointer();
  detail::SyncEdits();
  --st.syncDepth;
}

// ---- the one loop ----

// The thread's GLib context is driven directly: wx's loop object refuses to
// dispatch unless it is inside its own Run (or the innermost of nested
// loops), and every wx and GTK event comes from this context anyway.
struct GLib {
  using Iteration = int (*)(void*, int);
  using Pending = int (*)(void*);
  using TimeoutAdd = unsigned (*)(unsigned, int (*)(void*), void*);
  using SourceRemove = int (*)(unsigned);
  Iteration iteration = reinterpret_cast<Iteration>(::dlsym(RTLD_DEFAULT, "g_main_context_iteration"));
  Pending pending = reinterpret_cast<Pending>(::dlsym(RTLD_DEFAULT, "g_main_context_pending"));
  TimeoutAdd timeoutAdd = reinterpret_cast<TimeoutAdd>(::dlsym(RTLD_DEFAULT, "g_timeout_add"));
  SourceRemove sourceRemove = reinterpret_cast<SourceRemove>(::dlsym(RTLD_DEFAULT, "g_source_remove"));
};
const GLib& G() {
  static GLib g;
  return g;
}

int DispatchReady(int limit) {
  int n = 0;
  while (n < limit && G().pending(nullptr)) {
    G().iteration(nullptr, 0);
    ++n;
  }
  return n;
}

int TimedOut(void* flag) {
  *static_cast<bool*>(flag) = true;
  return 0;  // once
}

// One blocking pass: until an event, or timeoutMs (negative: no bound).
void WaitOnce(int timeoutMs) {
  if (timeoutMs < 0) {
    G().iteration(nullptr, 1);
    return;
  }
  bool fired = false;
  const unsigned id = G().timeoutAdd(static_cast<unsigned>(timeoutMs), &TimedOut, &fired);
  G().iteration(nullptr, 1);
  if (!fired) G().sourceRemove(id);
}

// The core's loops wait here: wx's loop runs until something may be ready
// (a wx event, the socket loop's descriptor, or the core's next timer).
constexpr int kCapturePollMs = 20;
void Waiter(int timeoutMs) {
  State& st = S();
  Sync();
  if (G().pending(nullptr)) {
    DispatchReady(1000);
  } else {
    wxTheApp->ProcessIdle();
    // Under a capture the pointer is looked at again soon (CatchUpPointer).
    if (st.capture && (timeoutMs < 0 || timeoutMs > kCapturePollMs)) timeoutMs = kCapturePollMs;
    if (timeoutMs != 0) WaitOnce(timeoutMs);
  }
  wxTheApp->ProcessPendingEvents();
  st.sockets->RunOnce(0);
  Sync();
}

class SocketSource : public wxEventLoopSourceHandler {
 public:
  void OnReadWaiting() override { S().sockets->RunOnce(0); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}
};
SocketSource g_socketHandler;

// ---- cursors ----

wxStockCursor StockCursor(int id) {
  switch (id) {
    case 32513: return wxCURSOR_IBEAM;
    case 32514: return wxCURSOR_WAIT;
    case 32515: return wxCURSOR_CROSS;
    case 32516: return wxCURSOR_POINT_LEFT;
    case 32642:
    case 32643: return wxCURSOR_SIZENWSE;
    case 32644: return wxCURSOR_SIZEWE;
    case 32645: return wxCURSOR_SIZENS;
    case 32646: return wxCURSOR_SIZING;
    case 32648: return wxCURSOR_NO_ENTRY;
    case 32649: return wxCURSOR_HAND;
    case 32650: return wxCURSOR_ARROWWAIT;
    case 32651: return wxCURSOR_QUESTION_ARROW;
    default: return wxCURSOR_ARROW;
  }
}

void CursorHook(HCURSOR c) {
  if (!wxThread::IsMain()) return;  // wx is used from the thread that started it only
  wxCursor cursor(wxCURSOR_ARROW);
  mfc::IconImage img;
  if (c && mfc::GetIconImage(reinterpret_cast<HICON>(c), &img)) {
    if (img.stockId) {
      cursor = wxCursor(StockCursor(img.stockId));
    } else if (img.color && img.color->BitsPerPixel() == 32) {
      wxImage im(img.width, img.height);
      im.InitAlpha();
      for (int y = 0; y < img.height && y < img.color->Height(); ++y)
        for (int x = 0; x < img.width && x < img.color->Width(); ++x) {
          const std::uint32_t v = img.color->Row32(y)[x];
          im.SetRGB(x, y, v >> 16, (v >> 8) & 0xFF, v & 0xFF);
          const bool clear = img.mask && img.mask->GetPixel(x, y) != 0;
          im.SetAlpha(x, y, clear ? 0 : 255);
        }
      im.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, img.hotspot.x);
      im.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, img.hotspot.y);
      cursor = wxCursor(im);
    }
  } else if (!c) {
    cursor = wxCursor(wxCURSOR_BLANK);
  }
  for (auto& [h, s] : S().shown)
    if (s.view) s.view->SetCursor(cursor);
}

// ---- the clipboard and message boxes ----

class Clipboard : public mfc::ClipboardBridge {
 public:
  // Another thread's clipboard use stays in the core's store.
  void Publish(const std::string& utf8) override {
    if (!wxThread::IsMain() || !wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(utf8)));
    wxTheClipboard->Close();
  }
  bool Fetch(std::string* utf8) override {
    if (!wxThread::IsMain() || !wxTheClipboard->Open()) return false;
    bool ok = false;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
      wxTextDataObject data;
      if (wxTheClipboard->GetData(data)) {
        *utf8 = data.GetText().ToStdString(wxConvUTF8);
        ok = true;
      }
    }
    wxTheClipboard->Close();
    return ok;
  }
};
Clipboard g_clipboard;

// While a box is up the core keeps flowing, as under Windows' own box loop.
class CorePumpTimer : public wxTimer {
 public:
  void Notify() override {
    mt::Pump();
    Sync();
  }
};

class Boxes : public mfc::MessageBoxSink {
 public:
  int Show(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override {
    if (!wxThread::IsMain()) {
      // wx shows nothing for another thread: the box is answered with its
      // default button and logged, as without a presenter.
      std::fprintf(stderr, "message box of a worker thread: %s\n", detail::ToUtf8(text ? text : "").c_str());
      return mfc::DefaultMessageBoxAnswer(type);
    }
    long style = wxCENTRE;
    switch (type & 0x0F) {
      case MB_OKCANCEL: style |= wxOK | wxCANCEL; break;
      case MB_YESNOCANCEL: style |= wxYES_NO | wxCANCEL; break;
      case MB_YESNO: style |= wxYES_NO; break;
      case MB_RETRYCANCEL: style |= wxOK | wxCANCEL; break;
      default: style |= wxOK; break;
    }
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: style |= wxICON_ERROR; break;
      case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
      case MB_ICONEXCLAMATION: style |= wxICON_WARNING; break;
      case MB_ICONASTERISK: style |= wxICON_INFORMATION; break;
      default: break;
    }
    HWND top = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    auto f = top ? S().shown.find(top) : S().shown.end();
    wxWindow* parent = f == S().shown.end() ? nullptr : f->second.Window();
    // wx's own dialog, not GTK's: it centres itself without a window manager
    // (wxCENTRE) and can be stacked above the core's windows.
    wxGenericMessageDialog box(parent, detail::ToWx(text ? text : ""), detail::ToWx(caption ? caption : ""), style);
    if ((type & 0x0F) == MB_RETRYCANCEL) box.SetOKCancelLabels("Retry", "Cancel");
    CorePumpTimer pump;
    pump.Start(15);
    S().boxes.push_back(&box);
    S().restack = true;
    const int r = box.ShowModal();
    S().boxes.pop_back();
    S().restack = true;
    pump.Stop();
    switch (r) {
      case wxID_OK: return (type & 0x0F) == MB_RETRYCANCEL ? IDRETRY : IDOK;
      case wxID_YES: return IDYES;
      case wxID_NO: return IDNO;
      default: return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    }
  }
};
Boxes g_boxes;

// ---- wx itself ----

void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "wx assertion failed at %s:%d in %s: %s %s\n", file.utf8_str().data(), line,
               func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

class HostApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // A display-less or failing run never opens a modal box of wx's own.
  void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                       const wxChar* msg) override {
    LogAssert(file, line, func, cond, msg);
  }
};

}  // namespace

// ---- detail ----

namespace detail {

FrameState* FrameStateOf(HWND top) {
  auto f = S().shown.find(top);
  return f == S().shown.end() ? nullptr : &f->second.wm;
}
void FramePlacedAnew() { S().placeReported = true; }

wxWindow* ViewOf(HWND top) {
  auto f = S().shown.find(top);
  return f == S().shown.end() ? nullptr : f->second.view;
}
HWND TopOfView(wxWindow* w, wxWindow** view) {
  for (wxWindow* p = w; p; p = p->GetParent())
    if (auto* v = dynamic_cast<CoreView*>(p)) {
      *view = v;
      return v->Top();
    }
  return nullptr;
}
POINT OriginOf(HWND top) {
  RECT r{};
  ::GetWindowRect(top, &r);
  return POINT{r.left, r.top};
}

std::string ToUtf8(const std::string& gbk) { return wincompat::GbkToUtf8(gbk); }
wxString ToWx(const std::string& gbk) { return wxString::FromUTF8(wincompat::GbkToUtf8(gbk)); }
std::string ToGbk(const wxString& s) { return wincompat::Utf8ToGbk(std::string(s.utf8_str().data())); }

namespace {
template <typename F>
F Gtk(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}
}  // namespace

void MakeCompact(wxWindow* control) {
  // GTK's theme gives entries a minimum height of about 30 pixels; the core
  // places edits as low as a grid row, so the field's box goes.
  using NewProvider = void* (*)();
  using LoadData = int (*)(void*, const char*, long, void**);
  using StyleContext = void* (*)(void*);
  using AddProvider = void (*)(void*, void*, unsigned);
  static auto newProvider = Gtk<NewProvider>("gtk_css_provider_new");
  static auto load = Gtk<LoadData>("gtk_css_provider_load_from_data");
  static auto context = Gtk<StyleContext>("gtk_widget_get_style_context");
  static auto add = Gtk<AddProvider>("gtk_style_context_add_provider");
  if (!newProvider || !load || !context || !add || !control) return;
  static void* provider = [&] {
    void* p = newProvider();
    static const char css[] =
        "entry, entry text { min-height: 0; padding-top: 0; padding-bottom: 0; padding-left: 1px;"
        " padding-right: 1px; border-width: 0; border-radius: 0; box-shadow: none; margin: 0; }";
    load(p, css, -1, nullptr);
    return p;
  }();
  void* widget = control->GetHandle();
  if (!widget) return;
  add(context(widget), provider, 800 /* GTK_STYLE_PROVIDER_PRIORITY_USER */);
}

void SyncDisplay() {
  using GetDisplay = void* (*)();
  using SyncFn = void (*)(void*);
  static auto get = Gtk<GetDisplay>("gdk_display_get_default");
  static auto sync = Gtk<SyncFn>("gdk_display_sync");
  if (get && sync) {
    if (void* d = get()) sync(d);
  }
}

}  // namespace detail

// ---- the public face ----

bool Start(int argc, char** argv) {
  State& st = S();
  if (st.started) return true;
  // On Wayland top-levels cannot be placed and the pointer is unknown; the
  // blit is one surface pixel to one screen pixel.
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("GDK_SCALE", "1", 1);
  ::setenv("GDK_DPI_SCALE", "1", 1);
  ::setenv("NO_AT_BRIDGE", "1", 0);
  wxSetAssertHandler(&LogAssert);
  mfc::ShareFontconfig();  // GTK's text uses it too
  wxApp::SetInstance(new HostApp);
  static char name[] = "zelvane";
  static char* defaultArgv[] = {name, nullptr};
  int ac = argv ? argc : 1;
  if (!wxEntryStart(ac, argv ? argv : defaultArgv)) return false;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  if (!G().iteration || !G().pending || !G().timeoutAdd || !G().sourceRemove || !wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return false;
  }
  st.loop = new wxGUIEventLoop;
  st.activator = new wxEventLoopActivator(st.loop);
  st.sockets = asyncsock::EventLoop::Current();
  st.socketSource = st.loop->AddSourceForFD(st.sockets->PollDescriptor(), &g_socketHandler, wxEVENT_SOURCE_INPUT);
  st.started = true;
  const wxSize screen = wxGetDisplaySize();
  mfc::SetScreenSize(screen.x, screen.y);
  mt::SetDamageHook([](HWND top, const RECT& r) {
    State& s = S();
    std::lock_guard<std::mutex> l(s.damageMu);
    RECT& d = s.damage[top];
    d = Union(d, r);
  });
  st.previousWaiter = mfc::SetIdleWaiter(&Waiter);
  mfc::SetCursorHook(&CursorHook);
  mfc::SetClipboardBridge(&g_clipboard);
  mfc::SetMessageBoxSink(&g_boxes);
  detail::InstallEdits();
  return true;
}

void Stop() {
  State& st = S();
  if (!st.started) return;
  detail::RemoveEdits();
  mfc::SetMessageBoxSink(nullptr);
  mfc::SetClipboardBridge(nullptr);
  mfc::SetCursorHook(nullptr);
  mfc::SetIdleWaiter(st.previousWaiter);
  mt::SetDamageHook(nullptr);
  for (auto& [h, s] : st.shown) Destroy(s);
  st.shown.clear();
  if (st.anchor) st.anchor->Destroy();
  st.anchor = nullptr;
  st.order.clear();
  st.active = st.capture = nullptr;
  DispatchReady(10000);
  wxTheApp->ProcessIdle();
  delete st.socketSource;
  st.socketSource = nullptr;
  delete st.activator;
  st.activator = nullptr;
  delete st.loop;
  st.loop = nullptr;
  st.started = false;
  wxTheApp->OnExit();
  wxEntryCleanup();
}

bool Started() { return S().started; }

int Main(int argc, char** argv) {
  const bool mine = !Started();
  if (!Start(argc, argv)) {
    std::fprintf(stderr, "zelvane: no display could be opened\n");
    return 1;
  }
  const int code = AfxWinMain();
  if (mine) Stop();
  return code;
}

bool MessageBoxUp() { return !S().boxes.empty(); }

void Flush() {
  State& st = S();
  if (!st.started) return;
  for (int round = 0; round < 50; ++round) {
    const int core = mt::Pump();
    st.sockets->RunOnce(0);
    Sync();
    for (auto& [h, s] : st.shown)
      if (s.visible && s.view) s.view->Update();
    const int wx = DispatchReady(10000);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    if (core == 0 && wx == 0) break;
  }
  detail::SyncDisplay();
}

void RunFor(int ms) {
  State& st = S();
  if (!st.started) return;
  const wxLongLong end = wxGetLocalTimeMillis() + ms;
  for (wxLongLong now = wxGetLocalTimeMillis(); now < end; now = wxGetLocalTimeMillis()) {
    Flush();
    WaitOnce(static_cast<int>(std::min<wxLongLong>(end - now, 20).GetValue()));
  }
  Flush();
}

bool Screenshot(const std::string& path) {
  Flush();
  // No shell: the path is one argument of its own.
  // The PNG24: prefix keeps the pixels as 24-bit RGB and stops a colon in the
  // path from being read as a format.
  const std::string target = "PNG24:" + path;
  const char* args[] = {"import", "-window", "root", target.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "import", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// wx ids: a core id from 1000 to 0x7FFF is kept as it is; any other gets the
// lowest free id of that range. wx's stock ids (wxID_LOWEST to wxID_HIGHEST)
// are never used, and its automatic ids are negative, so neither meets these.
namespace {
struct IdMap {
  std::mutex mu;
  std::map<unsigned, int> toWx;
  std::map<int, unsigned> toCore;
  int next = 1000;
};
IdMap& Ids() {
  static IdMap* m = new IdMap;
  return *m;
}
}  // namespace

int WxId(unsigned coreId) {
  IdMap& m = Ids();
  std::lock_guard<std::mutex> l(m.mu);
  auto it = m.toWx.find(coreId);
  if (it != m.toWx.end()) return it->second;
  auto free = [&](int id) { return (id < wxID_LOWEST || id > wxID_HIGHEST) && !m.toCore.count(id); };
  int id;
  if (coreId >= 1000 && coreId <= 0x7FFF && free(static_cast<int>(coreId))) {
    id = static_cast<int>(coreId);  // fits: kept as it is
  } else {
    while (m.next <= 0x7FFF && !free(m.next)) ++m.next;
    if (m.next > 0x7FFF) return wxID_ANY;  // every id in use
    id = m.next++;
  }
  m.toWx[coreId] = id;
  m.toCore[id] = coreId;
  return id;
}

unsigned CoreId(int wxId) {
  IdMap& m = Ids();
  std::lock_guard<std::mutex> l(m.mu);
  auto it = m.toCore.find(wxId);
  return it == m.toCore.end() ? 0 : it->second;
}

}  // namespace wxhost

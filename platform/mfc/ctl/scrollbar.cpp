// The scroll-bar control, and the scroll-bar functions for controls and for
// the standard bars of windows.
#include <algorithm>
#include <map>
#include <mutex>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
namespace {

// Turns window messages into calls on a ScrollBarModel and sends the model's reports to the notify
// target as WM_HSCROLL or WM_VSCROLL. The control keeps one model of its own, while a window's
// standard bars keep two in a mutex-guarded map keyed by window handle. The global functions
// choose between them by the bar argument: SB_CTL becomes an SBM_ message to the control, SB_HORZ
// and SB_VERT go through WithBar to the map. Mouse input follows the order press, then moves and
// timer repeats, then one release, with captured_ marking the span between. User input only
// reports; the stored position changes when the owner sets it.
constexpr UINT_PTR kRepeatTimer = 1;

class ScrollBar : public Control {
 public:
  explicit ScrollBar(HWND h) : Control(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool Vertical() const { return (Style() & SBS_VERT) != 0; }
  RECT Rect() const {
    RECT c{};
    ::GetClientRect(hwnd, &c);
    return c;
  }
  // Builds the callback that the model uses to notify the parent. SendMessage runs the parent's
  // handler before it returns, and that handler may destroy this control, so Dead() is tested both
  // before the send and before the redraw. The position travels in the high word of wParam, so
  // only its low 16 bits arrive: 70000 is received as 4464.
  ScrollBarModel::Report Reporter() {
    return [this](UINT code, int pos) {
      if (Dead()) return;
      HWND p = NotifyTarget(hwnd);
      if (p)
        ::SendMessage(p, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                      reinterpret_cast<LPARAM>(hwnd));
      if (!Dead()) ::InvalidateRect(hwnd, nullptr, FALSE);
    };
  }
  // Fits the bar to the system thickness along the edge named by the align style, leaving its
  // length alone. Size boxes and bars without an align style keep the rectangle they were created
  // with.
  void Align() {
    const DWORD st = Style();
    if (st & (SBS_SIZEBOX | SBS_SIZEGRIP)) return;
    RECT w{};
    ::GetWindowRect(hwnd, &w);
    // GetWindowRect gives screen coordinates, but SetWindowPos places a child relative to its
    // parent's client area, hence the conversion.
    POINT o{w.left, w.top};
    if (HWND p = ::GetParent(hwnd)) ::ScreenToClient(p, &o);
    int x = o.x, y = o.y, cx = w.right - w.left, cy = w.bottom - w.top;
    // The direction must be tested first, because SBS_LEFTALIGN and SBS_TOPALIGN share one bit
    // value, as do SBS_RIGHTALIGN and SBS_BOTTOMALIGN.
    if (st & SBS_VERT) {
      const int sw = ::GetSystemMetrics(SM_CXVSCROLL);
      if (st & SBS_LEFTALIGN) cx = sw;
      else if (st & SBS_RIGHTALIGN) {
        // Moving x by the surplus width keeps the right edge in place: with x 10, width 100 and a
        // system width of 17, x becomes 93 and the edge stays at 110.
        x += cx - sw;
        cx = sw;
      } else {
        return;
      }
    } else {
      const int sh = ::GetSystemMetrics(SM_CYHSCROLL);
      if (st & SBS_TOPALIGN) cy = sh;
      else if (st & SBS_BOTTOMALIGN) {
        y += cy - sh;
        cy = sh;
      } else {
        return;
      }
    }
    ::SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    if (!dc) return;
    HBRUSH shaft = AskColors(hwnd, dc, WM_CTLCOLORSCROLLBAR);
    if (Dead()) return;
    // The direction is read from the window style again before each paint and press, so a style
    // changed after creation still takes effect.
    model_.SetVertical(Vertical());
    model_.Paint(dc, Rect(), shaft, model_.Pressed(), ::IsWindowEnabled(hwnd) != FALSE);
    ::EndPaint(hwnd, &ps);
  }
  // Returns the position after the model has clamped it, which may differ from the one asked for.
  int SetInfo(const SCROLLINFO& si, bool redraw) {
    const int pos = model_.Set(si);
    if (redraw) ::InvalidateRect(hwnd, nullptr, FALSE);
    return pos;
  }

  ScrollBarModel model_;
  // Last pointer position in client coordinates. WM_TIMER carries no position, so repeats are
  // tested against this one.
  POINT last_{};
  // True from button down until the button is released or the capture is lost; moves, timer ticks
  // and releases are ignored otherwise.
  bool captured_ = false;
};

LRESULT ScrollBar::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      model_.SetVertical(Vertical());
      Align();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // Claims the background as erased, since WM_PAINT fills the shaft and draws the arrows itself;
    // erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_ENABLE: ::InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!::IsWindowEnabled(hwnd)) return 0;
      model_.SetVertical(Vertical());
      last_ = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::SetCapture(hwnd);
      captured_ = true;
      // Pressing an arrow or the shaft already sends the first scroll notification here, so the
      // parent's code may have run by the time this returns.
      const auto part = model_.Press(Rect(), last_, Reporter());
      if (Dead()) return 0;
      // Only arrows and page areas repeat while held. The thumb reports through mouse moves
      // instead.
      if (part != ScrollBarModel::kThumb && part != ScrollBarModel::kNone)
        ::SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (captured_) {
        last_ = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        model_.Move(Rect(), last_, Reporter());
        if (!Dead()) ::InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_TIMER:
      // Setting a timer with the same id replaces it, so the first tick comes after kRepeatDelay
      // and later ones after kRepeatPeriod.
      if (wp == kRepeatTimer && captured_) {
        ::SetTimer(hwnd, kRepeatTimer, kRepeatPeriod, nullptr);
        model_.Repeat(Rect(), last_, Reporter());
      }
      return 0;
    case WM_LBUTTONUP:
      if (captured_) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
        // does nothing and the model is released here, a single time.
        captured_ = false;
        ::KillTimer(hwnd, kRepeatTimer);
        if (::GetCapture() == hwnd) ::ReleaseCapture();
        if (Dead()) return 0;
        model_.Release(Reporter());
      }
      return 0;
    // Capture can also be taken away, for example when another window calls SetCapture. The press
    // then ends as if the button had been released, so the parent still gets its SB_ENDSCROLL.
    case WM_CAPTURECHANGED:
      if (captured_) {
        captured_ = false;
        ::KillTimer(hwnd, kRepeatTimer);
        model_.Release(Reporter());
      }
      return 0;
    case WM_KEYDOWN: {
      // Placeholder that is never sent, because unhandled keys return from the inner switch.
      UINT code = 0xFFFF;
      switch (wp) {
        case VK_UP:
        // Up and left can share a code because SB_LINEUP and SB_LINELEFT have the same value, as
        // do the matching down and right codes.
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      // Keys only notify the parent; the model's position does not move until the parent sets it.
      Reporter()(code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT || wp == VK_PRIOR || wp == VK_NEXT ||
          wp == VK_HOME || wp == VK_END)
        Reporter()(SB_ENDSCROLL, 0);
      return 0;
    case SBM_SETPOS: {
      // Read before the change, because this message answers with the previous position, unlike
      // SBM_SETSCROLLINFO, which answers with the new one.
      const int old = model_.Pos();
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(static_cast<INT_PTR>(wp)), 0};
      SetInfo(si, lp != 0);
      return old;
    }
    case SBM_GETPOS: return model_.Pos();
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // A new range can clamp the position, so the old one is saved first for the reply.
      const int old = model_.Pos();
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(static_cast<INT_PTR>(wp)), static_cast<int>(lp), 0, 0, 0};
      SetInfo(si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<LPINT>(wp) = model_.Min();
      if (lp) *reinterpret_cast<LPINT>(lp) = model_.Max();
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (!si) return model_.Pos();
      return SetInfo(*si, wp != 0);
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si) return FALSE;
      model_.Get(si);
      return TRUE;
    }
    case SBM_ENABLE_ARROWS:
      model_.SetDisabledArrows(static_cast<UINT>(wp));
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    default: return Default(msg, wp, lp);
  }
}

// ---- the standard bars of windows ----
struct WindowBars {
  // One model for each direction, kept even if the window shows only one of the bars.
  ScrollBarModel horz{false}, vert{true};
};
std::mutex& BarsMutex() {
  static std::mutex m;
  return m;
}
std::map<HWND, WindowBars>& Bars() {
  static std::map<HWND, WindowBars> b;
  return b;
}
// Runs fn on the bar of a window (made on first use); false for a bad bar.
template <class F>
bool WithBar(HWND h, int bar, F fn) {
  // SB_BOTH is refused too, so callers that accept it must call once for each bar.
  if (!::IsWindow(h) || (bar != SB_HORZ && bar != SB_VERT)) return false;
  // The lock is held while fn runs and the mutex is not recursive, so fn must not call WithBar
  // again or send messages that could lead back here.
  std::lock_guard<std::mutex> l(BarsMutex());
  auto& all = Bars();
  // Entries are not removed when a window goes away. Once more than 64 are stored, adding another
  // window first drops those whose handle is no longer valid.
  if (all.size() > 64 && all.find(h) == all.end()) {
    for (auto it = all.begin(); it != all.end();) it = ::IsWindow(it->first) ? std::next(it) : all.erase(it);
  }
  WindowBars& b = all[h];
  fn(bar == SB_HORZ ? b.horz : b.vert);
  return true;
}
void RedrawFrame(HWND h) { ::RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return RunControl(h, m, w, l, MakeControl<ScrollBar>);
}

}  // namespace mfc::ctl

using mfc::ctl::ScrollBarModel;

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
  if (!si) return 0;
  if (bar == SB_CTL) return static_cast<int>(::SendMessage(h, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
  int pos = 0;
  if (!mfc::ctl::WithBar(h, bar, [&](ScrollBarModel& m) { pos = m.Set(*si); })) return 0;
  // The redraw waits until WithBar has released the lock.
  if (redraw) mfc::ctl::RedrawFrame(h);
  return pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  if (!si) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(::SendMessage(h, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
  return mfc::ctl::WithBar(h, bar, [&](ScrollBarModel& m) { m.Get(si); }) ? TRUE : FALSE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
  // Fetches the previous position for the return value; a 0 can therefore mean either failure or a
  // real position of 0.
  if (!GetScrollInfo(h, bar, &old)) return 0;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(h, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND h, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(h, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int lo, int hi, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, lo, hi, 0, 0, 0};
  if (bar != SB_CTL && !::IsWindow(h)) return FALSE;
  SetScrollInfo(h, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, LPINT lo, LPINT hi) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(h, bar, &si)) return FALSE;
  if (lo) *lo = si.nMin;
  if (hi) *hi = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  if (!::IsWindow(h)) return FALSE;
  // For SB_CTL the handle is the control itself, so the whole window is shown or hidden.
  if (bar == SB_CTL) {
    ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  if (!bits) return FALSE;
  const DWORD st = static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE));
  const DWORD ns = show ? (st | bits) : (st & ~bits);
  // SWP_FRAMECHANGED makes Windows recalculate the frame, without which the new style bits would
  // not alter the client area. Skipping this when nothing changed avoids a needless frame update.
  if (ns != st) {
    ::SetWindowLong(h, GWL_STYLE, static_cast<LONG>(ns));
    ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  if (bar == SB_CTL) return static_cast<BOOL>(::SendMessage(h, SBM_ENABLE_ARROWS, arrows, 0));
  bool ok = false;
  // The arrows value holds the arrows to disable, so ESB_ENABLE_BOTH, which is 0, enables both
  // again. Using |= rather than || lets SB_BOTH update the second bar even after the first
  // succeeded.
  if (bar == SB_HORZ || bar == SB_BOTH) ok |= mfc::ctl::WithBar(h, SB_HORZ, [&](ScrollBarModel& m) { m.SetDisabledArrows(arrows); });
  if (bar == SB_VERT || bar == SB_BOTH) ok |= mfc::ctl::WithBar(h, SB_VERT, [&](ScrollBarModel& m) { m.SetDisabledArrows(arrows); });
  if (ok) mfc::ctl::RedrawFrame(h);
  return ok ? TRUE : FALSE;
}

// The standard scroll bars of a window, live: paint, press, drag and hold.
#include "mfc/afxctl_stdbars.h"

#include "mfc/afxctl.h"

namespace mfc {

// Paints and operates the scroll bars in a window's frame, using a ScrollBarModel for the bar
// being pressed. Handle takes the window's messages: a press on a bar synchronises model_,
// captures the mouse and starts a repeat timer, and moves, ticks and the release then go to the
// model, which reports back through Report as WM_VSCROLL or WM_HSCROLL. pressing_, vertical_ and
// last_ describe the press in progress. Rectangles and points are in window coordinates, with the
// origin at the window's outer corner, to match the DC from GetWindowDC.
RECT StandardBarRect(HWND hwnd, bool vertical) {
  RECT wr{}, cl{};
  ::GetWindowRect(hwnd, &wr);
  ::GetClientRect(hwnd, &cl);
  POINT o{0, 0};
  ::ClientToScreen(hwnd, &o);
  // The offset from the window's corner to its client corner. With the window at (100,100) and the
  // client origin at (104,130) it is 4 and 30, so a 200 by 150 client puts the vertical bar's left
  // edge at 204, running from 30 to 180.
  const int x = o.x - wr.left, y = o.y - wr.top;
  if (vertical) return RECT{x + cl.right, y, x + cl.right + ::GetSystemMetrics(SM_CXVSCROLL), y + cl.bottom};
  return RECT{x, y + cl.bottom, x + cl.right, y + cl.bottom + ::GetSystemMetrics(SM_CYHSCROLL)};
}

// Adds the same frame offset: with offsets 4 and 30, client point (10,20) becomes (14,50).
POINT ClientToWindowPoint(HWND hwnd, POINT client) {
  RECT wr{};
  ::GetWindowRect(hwnd, &wr);
  POINT o{0, 0};
  ::ClientToScreen(hwnd, &o);
  return POINT{client.x + o.x - wr.left, client.y + o.y - wr.top};
}

RECT StandardBars::BarRect(HWND hwnd, bool vertical) const { return StandardBarRect(hwnd, vertical); }

POINT StandardBars::ToWindow(HWND hwnd, POINT client) const { return ClientToWindowPoint(hwnd, client); }

// Loads the window's current range, page and position into model_, which must happen before a
// press is tested against it.
void StandardBars::Sync(HWND hwnd, bool vertical) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si);
  model_.SetVertical(vertical);
  // The mask is narrowed so that the tracking position is not passed on.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  model_.Set(si);
}

void StandardBars::Paint(HWND hwnd) {
  const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
  if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = ::GetWindowDC(hwnd);
  if (!dc) return;
  const bool enabled = (style & WS_DISABLED) == 0;
  for (bool vertical : {true, false}) {
    if (!(style & (vertical ? WS_VSCROLL : WS_HSCROLL))) continue;
    // The pressed bar is drawn from model_, which knows the pressed part and the dragged thumb.
    // The other bar gets a temporary model built from the window's own values.
    if (pressing_ && vertical == vertical_) {
      model_.Paint(dc, BarRect(hwnd, vertical), nullptr, model_.Pressed(), enabled);
    } else {
      ctl::ScrollBarModel m(vertical);
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      ::GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      m.Set(si);
      m.Paint(dc, BarRect(hwnd, vertical), nullptr, ctl::ScrollBarModel::kNone, enabled);
    }
  }
  ::ReleaseDC(hwnd, dc);
}

// The position travels in 16 bits, so 70000 arrives as 4464; TrackPos gives the full number during
// a drag.
void StandardBars::Report(HWND hwnd, UINT code, int pos) {
  ::SendMessage(hwnd, vertical_ ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  // The window may have moved its position: the model follows it (the
  // tracked thumb keeps its own place).
  if (::IsWindow(hwnd) && pressing_ && !model_.Tracking()) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    ::GetScrollInfo(hwnd, vertical_ ? SB_VERT : SB_HORZ, &si);
    SCROLLINFO set{sizeof set, SIF_POS, 0, 0, 0, si.nPos, 0};
    model_.Set(set);
  }
}

void StandardBars::Cancel(HWND hwnd) {
  if (!pressing_) return;
  model_.CancelPress();
  // Cleared before the capture is released, because that sends WM_CAPTURECHANGED, which comes back
  // here and must find nothing to cancel.
  pressing_ = false;
  ::KillTimer(hwnd, kRepeatTimer);
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (::IsWindow(hwnd)) ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Answers -1 unless the thumb of the bar asked about is being dragged.
int StandardBars::TrackPos(int nBar) const {
  if (!pressing_ || !model_.Tracking() || (nBar == SB_VERT) != vertical_) return -1;
  return model_.TrackPos();
}

// True means the message is finished and *result is its answer. False lets the caller carry on
// with it, even where the press was cancelled on the way.
bool StandardBars::Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  auto report = [this, hwnd](UINT code, int pos) { Report(hwnd, code, pos); };
  switch (msg) {
    case WM_NCPAINT:
      *result = ::DefWindowProc(hwnd, msg, wp, lp);
      // Drawn after the default frame painting, which would otherwise cover these bars.
      Paint(hwnd);
      return true;
    case WM_NCLBUTTONDOWN:
    // A double click counts as another press, or the second of two quick clicks on an arrow would
    // be lost.
    case WM_NCLBUTTONDBLCLK: {
      if (wp != static_cast<WPARAM>(HTVSCROLL) && wp != static_cast<WPARAM>(HTHSCROLL)) return false;
      vertical_ = wp == static_cast<WPARAM>(HTVSCROLL);
      Sync(hwnd, vertical_);
      RECT wr{};
      ::GetWindowRect(hwnd, &wr);
      // Non-client messages carry screen coordinates, so only the window's corner is subtracted,
      // unlike in WM_MOUSEMOVE.
      last_ = POINT{GET_X_LPARAM(lp) - wr.left, GET_Y_LPARAM(lp) - wr.top};
      // Set before Press, since Press can already report a scroll and Report looks at this flag.
      pressing_ = true;
      ::SetCapture(hwnd);
      const ctl::ScrollBarModel::Part part = model_.Press(BarRect(hwnd, vertical_), last_, report);
      if (!::IsWindow(hwnd)) return true;
      if (part == ctl::ScrollBarModel::kNone) {
        Cancel(hwnd);
        return true;
      }
      // Holding the thumb doesn't repeat. For other parts the first tick comes after kRepeatDelay,
      // and WM_TIMER then resets the same timer to kRepeatPeriod.
      if (part != ctl::ScrollBarModel::kThumb) ::SetTimer(hwnd, kRepeatTimer, ctl::kRepeatDelay, nullptr);
      ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return true;
    }
    case WM_MOUSEMOVE:
      if (!pressing_) return false;
      last_ = ToWindow(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      model_.Move(BarRect(hwnd, vertical_), last_, report);
      if (::IsWindow(hwnd)) ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return true;
    case WM_LBUTTONUP: {
      if (!pressing_) return false;
      ::KillTimer(hwnd, kRepeatTimer);
      // Releasing the capture is not a lost press.
      pressing_ = false;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      // Raised again so that Report and TrackPos still see a press while the model sends its last
      // messages.
      pressing_ = true;
      model_.Release(report);
      pressing_ = false;
      if (::IsWindow(hwnd)) ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return true;
    }
    case WM_TIMER:
      if (wp != kRepeatTimer) return false;
      // A tick already queued when the press ended can still arrive; it is consumed without
      // scrolling.
      if (!pressing_) {
        ::KillTimer(hwnd, kRepeatTimer);
        return true;
      }
      ::SetTimer(hwnd, kRepeatTimer, ctl::kRepeatPeriod, nullptr);
      // WM_TIMER brings no pointer position, so the last one seen is used.
      model_.Repeat(BarRect(hwnd, vertical_), last_, report);
      return true;
    case WM_CAPTURECHANGED:
      // lp is the window gaining the capture; if that is this window, the press goes on.
      if (reinterpret_cast<HWND>(lp) != hwnd) Cancel(hwnd);
      return false;
    case WM_CANCELMODE:
      Cancel(hwnd);
      return false;
    default: return false;
  }
}

}  // namespace mfc

// Text copies, frame scroll bars and custom draw for the list view, its
// header and the tree view.
#include <algorithm>

#include "list_internal.h"
#include "mfc/afxctl_stdbars.h"

namespace mfc::ctl::list {

int CopyText(const std::string& text, char* buf, int cap) {
  if (!buf || cap <= 0) return 0;
  // The limit leaves one byte for the NUL: a text of 6 bytes and a cap of 4 give n = 3, and a cap
  // of 1 gives n = 0, so buf holds just the NUL.
  int n = std::min<int>(static_cast<int>(text.size()), cap - 1);
  n = CharStart(text, n);  // never half a double-byte character
  std::copy(text.data(), text.data() + n, buf);
  buf[n] = '\0';
  return n;
}

int TextWidth(HFONT font, const std::string& text) {
  if (text.empty()) return 0;
  HDC dc = ::CreateCompatibleDC(nullptr);
  // The old font is kept so that it can be selected back before DeleteDC; a font should not be
  // left selected in a DC that its owner may outlive.
  HGDIOBJ old = ::SelectObject(dc, DrawFont(font));
  SIZE sz{};
  ::GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &sz);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return sz.cx;
}

LRESULT PaintMessage(HWND h, UINT msg, WPARAM wp, const std::function<void(HDC, const RECT&)>& paint) {
  if (msg == WM_PRINTCLIENT || wp) {
    RECT cl{};
    ::GetClientRect(h, &cl);
    paint(reinterpret_cast<HDC>(wp), cl);
    return 0;
  }
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(h, &ps);
  if (dc) paint(dc, ps.rcPaint);
  ::EndPaint(h, &ps);
  return 0;
}

LRESULT EraseMessage(HWND h, WPARAM wp, COLORREF colour) {
  // Answering 1 without drawing tells Windows that the background is dealt with, so whatever is on
  // the screen there stays in place.
  if (colour == CLR_NONE) return 1;
  RECT cl{};
  ::GetClientRect(h, &cl);
  HBRUSH b = ::CreateSolidBrush(colour);
  ::FillRect(reinterpret_cast<HDC>(wp), &cl, b);
  ::DeleteObject(b);
  return 1;
}

void SendDrawItem(HWND ctl, UINT type, UINT item, UINT state, HDC dc, const RECT& rc, ULONG_PTR data) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(ctl));
  dis.itemID = item;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = ctl;
  dis.hDC = dc;
  dis.rcItem = rc;
  dis.itemData = data;
  // dis lives in this stack frame, which is enough because SendMessage returns after the parent
  // has handled the message.
  if (HWND p = NotifyTarget(ctl)) ::SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// ---- frame scroll bars ----

bool ScrollCodeTarget(UINT code, int pos, int line, int page, int last, const ScrollBarModel& bar, int* target) {
  // The result is not limited here: a page up of 10 from position 2 gives -8, so callers must
  // accept a target outside 0..last.
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The bar's own position is read because Report squeezes the one in the message into 16 bits:
    // 70000 would arrive as 4464.
    case SB_THUMBPOSITION: pos = bar.TrackPos(); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = last; break;
    default: return false;
  }
  *target = pos;
  return true;
}

namespace {
// Sets a bar's model and the window's standard-bar values that
// GetScrollInfo answers from.
void SetModel(HWND hwnd, int bar, ScrollBarModel& m, int total, int page, int* pos) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // nMax is the last position, not a count: 50 rows give 0..49, and with a page of 10 the standard
  // scroll bar rule makes 40 the furthest scroll position.
  si.nMax = std::max(0, total - 1);
  si.nPage = static_cast<UINT>(std::max(0, page));
  si.nPos = *pos;
  *pos = m.Set(si);
  // Everything fits: the view stays at its start.
  if (total <= page) *pos = 0;
  si.nPos = *pos;
  ::SetScrollInfo(hwnd, bar, &si, FALSE);
}
}  // namespace

bool FrameBars::Update(HWND hwnd, const Measure& measure, bool noScroll, int* vPos, int* hPos) {
  if (updating_) return false;
  updating_ = true;
  const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
  RECT cl{};
  ::GetClientRect(hwnd, &cl);
  const int sbw = ::GetSystemMetrics(SM_CXVSCROLL), sbh = ::GetSystemMetrics(SM_CYHSCROLL);
  // The inside of the frame: the client area with the bars shown now.
  const int fullW = cl.right + ((style & WS_VSCROLL) ? sbw : 0);
  const int fullH = cl.bottom + ((style & WS_HSCROLL) ? sbh : 0);
  bool needV = false, needH = false;
  Content c = measure(fullW, fullH);
  if (!noScroll) {
    // A flag that is on stays on, so at most two passes can change something and the third
    // confirms. Take 10 rows of 20 pixels in a height of 200 with columns too wide: pass one turns
    // on the horizontal bar, pass two finds just 9 rows fitting and turns on the vertical one,
    // pass three changes nothing.
    for (int i = 0; i < 3; ++i) {
      c = measure(fullW - (needV ? sbw : 0), fullH - (needH ? sbh : 0));
      const bool nv = needV || c.vTotal > c.vPage;
      const bool nh = needH || c.hTotal > c.hPage;
      if (nv == needV && nh == needH) break;
      needV = nv;
      needH = nh;
    }
    c = measure(fullW - (needV ? sbw : 0), fullH - (needH ? sbh : 0));
  }
  DWORD want = style & ~(WS_VSCROLL | WS_HSCROLL);
  if (needV) want |= WS_VSCROLL;
  if (needH) want |= WS_HSCROLL;
  const bool changed = want != style;
  if (changed) {
    ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(want));
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetModel(hwnd, SB_VERT, v_, c.vTotal, c.vPage, vPos);
  SetModel(hwnd, SB_HORZ, h_, c.hTotal, c.hPage, hPos);
  updating_ = false;
  // A changed frame was already redrawn through SetWindowPos; otherwise the bars need their own
  // redraw, because SetModel passes FALSE to SetScrollInfo.
  if (!changed && (want & (WS_VSCROLL | WS_HSCROLL)) && ::IsWindow(hwnd))
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return changed;
}

RECT FrameBars::BarRect(HWND hwnd, bool vertical) const { return StandardBarRect(hwnd, vertical); }

POINT FrameBars::ToWindow(HWND hwnd, POINT client) const { return ClientToWindowPoint(hwnd, client); }

void FrameBars::Paint(HWND hwnd) {
  const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
  if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = ::GetWindowDC(hwnd);
  if (!dc) return;
  const bool enabled = (style & WS_DISABLED) == 0;
  if (style & WS_VSCROLL)
    v_.Paint(dc, BarRect(hwnd, true), nullptr, pressing_ == &v_ ? v_.Pressed() : ScrollBarModel::kNone, enabled);
  if (style & WS_HSCROLL)
    h_.Paint(dc, BarRect(hwnd, false), nullptr, pressing_ == &h_ ? h_.Pressed() : ScrollBarModel::kNone, enabled);
  ::ReleaseDC(hwnd, dc);
}

void FrameBars::Report(HWND hwnd, bool vertical, UINT code, int pos) {
  ::SendMessage(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

bool FrameBars::NcButtonDown(HWND hwnd, WPARAM hit, POINT screen) {
  if (hit != static_cast<WPARAM>(HTVSCROLL) && hit != static_cast<WPARAM>(HTHSCROLL)) return false;
  const bool vertical = hit == static_cast<WPARAM>(HTVSCROLL);
  ScrollBarModel& m = vertical ? v_ : h_;
  RECT wr{};
  ::GetWindowRect(hwnd, &wr);
  // last_ is in window coordinates, the same as BarRect, because the frame lies outside the client
  // area.
  last_ = POINT{screen.x - wr.left, screen.y - wr.top};
  pressing_ = &m;
  ::SetCapture(hwnd);
  const RECT r = BarRect(hwnd, vertical);
  const ScrollBarModel::Part part =
      m.Press(r, last_, [this, hwnd, vertical](UINT code, int pos) { Report(hwnd, vertical, code, pos); });
  // Press may have sent a scroll message whose handler destroyed the window, so in that case no
  // member is touched from here on.
  if (!::IsWindow(hwnd)) return true;
  if (part == ScrollBarModel::kNone) {
    Cancel(hwnd);
    return true;
  }
  // A held arrow or page area repeats from the timer; the thumb follows MouseMove instead.
  if (part != ScrollBarModel::kThumb) ::SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return true;
}

bool FrameBars::MouseMove(HWND hwnd, POINT client) {
  if (!pressing_) return false;
  const bool vertical = pressing_ == &v_;
  last_ = ToWindow(hwnd, client);
  pressing_->Move(BarRect(hwnd, vertical), last_,
                  [this, hwnd, vertical](UINT code, int pos) { Report(hwnd, vertical, code, pos); });
  return true;
}

bool FrameBars::ButtonUp(HWND hwnd) {
  if (!pressing_) return false;
  ScrollBarModel* m = pressing_;
  const bool vertical = m == &v_;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, and Cancel
  // would otherwise drop the press before Release can report it.
  pressing_ = nullptr;
  ::KillTimer(hwnd, kRepeatTimer);
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  m->Release([this, hwnd, vertical](UINT code, int pos) { Report(hwnd, vertical, code, pos); });
  if (::IsWindow(hwnd)) ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return true;
}

bool FrameBars::Timer(HWND hwnd, UINT_PTR id) {
  if (id != kRepeatTimer) return false;
  // A tick already queued when the press ended can still arrive; it is swallowed here.
  if (!pressing_) {
    ::KillTimer(hwnd, kRepeatTimer);
    return true;
  }
  // Setting the same timer id replaces the initial kRepeatDelay with kRepeatPeriod. It comes
  // before Repeat, whose report may destroy the window.
  const bool vertical = pressing_ == &v_;
  ::SetTimer(hwnd, kRepeatTimer, kRepeatPeriod, nullptr);
  pressing_->Repeat(BarRect(hwnd, vertical), last_,
                    [this, hwnd, vertical](UINT code, int pos) { Report(hwnd, vertical, code, pos); });
  return true;
}

void FrameBars::Cancel(HWND hwnd) {
  if (!pressing_) return;
  // Unlike Release, CancelPress gets no callback, so the control is sent no scroll code for a
  // cancelled press.
  pressing_->CancelPress();
  pressing_ = nullptr;
  ::KillTimer(hwnd, kRepeatTimer);
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (::IsWindow(hwnd)) ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

bool FrameBars::Handle(Control& ctl, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  const HWND h = ctl.hwnd;
  *result = 0;
  switch (msg) {
    case WM_NCPAINT:
      *result = ctl.Default(msg, wp, lp);
      Paint(h);
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: return NcButtonDown(h, wp, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_MOUSEMOVE: return MouseMove(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_LBUTTONUP: return ButtonUp(h);
    case WM_TIMER: return Timer(h, wp);
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != h) Cancel(h);
      return false;
    case WM_CANCELMODE: Cancel(h); return false;
    default: return false;
  }
}

int FrameBars::WheelSteps(WPARAM wp) {
  // The division truncates toward zero and the rest is kept: two turns of 80 make 160, which is
  // one step with 40 left over, and a single -80 gives no step yet.
  wheel_ += GET_WHEEL_DELTA_WPARAM(wp);
  const int steps = wheel_ / WHEEL_DELTA;
  wheel_ -= steps * WHEEL_DELTA;
  return steps;
}

bool FrameBars::WheelRows(WPARAM wp, int top, int* target) {
  if (!v_.Scrollable() && top <= 0) return false;
  // A positive turn moves up: from top 10 one notch gives 7, and one notch the other way gives 13.
  // The value is not limited to the valid rows.
  if (const int steps = WheelSteps(wp)) *target = top - 3 * steps;
  return true;
}

// ---- custom draw ----

void CustomDraw::Fill(NMCUSTOMDRAW* cd, DWORD stage, const RECT& rc, DWORD_PTR spec, UINT state, LPARAM param) {
  // Just the common part of the record is written; colours and other members that follow nmcd keep
  // what the control put there.
  cd->dwDrawStage = stage;
  cd->hdc = dc_;
  cd->rc = rc;
  cd->dwItemSpec = spec;
  cd->uItemState = state;
  cd->lItemlParam = param;
}

LRESULT CustomDraw::Send(NMCUSTOMDRAW* cd) { return NotifyNotify(ctl_, &cd->hdr, NM_CUSTOMDRAW); }

}  // namespace mfc::ctl::list

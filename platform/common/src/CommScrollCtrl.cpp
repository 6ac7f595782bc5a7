/*
 * Runs a scroll bar that has no window of its own: the parent passes in mouse events and a DC, and
 * the bar lives in m_rect in the parent's client area. The model keeps range, position and the
 * pressed part, while this class adds mouse capture, the repeat timer, painting and the scroll
 * messages to the notify window. Handling such a message may destroy the bar. The mouse and timer
 * handlers therefore take a weak reference to m_alive before they report, and touch no member
 * afterwards if it has expired.
 */
#include "common/CommScrollCtrl.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "comm_internal.h"

using Model = mfc::ctl::ScrollBarModel;

namespace {
// Thread timers of the pressed bars (a bar is used on one thread, but bars
// of several threads share the table).
std::mutex g_timersMu;
// Callers hold g_timersMu while they use the map.
std::map<UINT_PTR, CCommScrollCtrl*>& Timers() {
  static std::map<UINT_PTR, CCommScrollCtrl*> t;
  return t;
}
}  // namespace

// The value in m_alive has no meaning; only its lifetime counts, because weak references to it
// expire when the bar is destroyed.
CCommScrollCtrl::CCommScrollCtrl() : m_alive(std::make_shared<int>(0)) {}

CCommScrollCtrl::~CCommScrollCtrl() {
  // Takes the bar out of the timer table, so a late timer call cannot find a destroyed object.
  // Unlike OnCancelMode, the destructor sends no SB_ENDSCROLL.
  StopRepeat();
  if (IsTracking()) {
    m_model.CancelPress();
    ReleaseParentCapture();
  }
}

// Creates no window, only stores the settings, and fails only without a parent. Scroll messages go
// to the parent unless another window is named.
BOOL CCommScrollCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, CWnd* pNotifyWnd) {
  if (!pParentWnd) return FALSE;
  m_pParent = pParentWnd;
  m_pNotify = pNotifyWnd ? pNotifyWnd : pParentWnd;
  m_model.SetVertical((dwStyle & common::kScrollVert) != 0);
  m_bVisible = (dwStyle & WS_VISIBLE) != 0;
  m_rect = rect;
  m_rect.NormalizeRect();
  Redraw();
  return TRUE;
}

void CCommScrollCtrl::MoveWindow(const RECT& rect, BOOL bRepaint) {
  // Both the old and the new rectangle are invalidated, or the bar's image would stay behind at
  // its old place.
  if (bRepaint) Redraw();
  m_rect = rect;
  m_rect.NormalizeRect();
  if (bRepaint) Redraw();
}

void CCommScrollCtrl::ShowWindow(int nCmdShow) {
  const BOOL show = nCmdShow != SW_HIDE;
  if (show == m_bVisible) return;
  if (!show) OnCancelMode();
  m_bVisible = show;
  Redraw();
}

void CCommScrollCtrl::SetScrollPos(int nPos, BOOL bRedraw) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
  const int before = m_model.Pos();
  m_model.Set(si);
  // The position is compared as the model holds it, so setting the same value again causes no
  // repaint.
  if (bRedraw && m_model.Pos() != before) Redraw();
}

void CCommScrollCtrl::SetPageSize(int nPage, BOOL bRedraw) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, static_cast<UINT>(std::max(0, nPage)), 0, 0};
  m_model.Set(si);
  if (bRedraw) Redraw();
}

void CCommScrollCtrl::SetTotalSize(int nTotal, BOOL bRedraw) {
  m_nTotal = std::max(0, nTotal);
  // The range includes both ends: a total of 100 becomes 0 to 99. Totals of 0 and 1 both give 0 to
  // 0.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, std::max(0, m_nTotal - 1), 0, 0, 0};
  m_model.Set(si);
  if (bRedraw) Redraw();
}

// The paging areas are what the thumb leaves of the shaft. In a vertical shaft from 16 to 184 with
// the thumb at 50 to 80, page up is 16 to 50 and page down is 80 to 184.
CRect CCommScrollCtrl::GetPartRect(int nPart) const {
  const Model::Layout l = m_model.Lay(m_rect);
  const bool v = m_model.Vertical();
  CRect shaft(l.shaft), thumb(l.thumb);
  switch (nPart) {
    case kPartArrowUp: return CRect(l.up);
    case kPartArrowDown: return CRect(l.down);
    case kPartThumb: return thumb;
    case kPartPageUp:
      // Without a thumb the whole shaft counts as page up and page down is empty, so Draw still
      // fills the shaft once.
      if (thumb.IsRectEmpty()) return shaft;
      return v ? CRect(shaft.left, shaft.top, shaft.right, thumb.top) : CRect(shaft.left, shaft.top, thumb.left, shaft.bottom);
    case kPartPageDown:
      if (thumb.IsRectEmpty()) return CRect();
      return v ? CRect(shaft.left, thumb.bottom, shaft.right, shaft.bottom)
               : CRect(thumb.right, shaft.top, shaft.right, shaft.bottom);
    default: return CRect();
  }
}

int CCommScrollCtrl::HitTest(CPoint point) const {
  if (!m_bVisible) return kPartNone;
  // The cast needs the model's part values to equal the kPart constants; Draw compares the two
  // directly as well.
  return static_cast<int>(m_model.HitTest(m_rect, point));
}

// What the model reports goes to the notify window, unless the bar went
// away inside an earlier report of the same call.
Model::Report CCommScrollCtrl::Reporter() {
  std::weak_ptr<int> alive = m_alive;
  return [this, alive](UINT code, int pos) {
    // The expiry test has to come first, because the captured this may point to a destroyed bar by
    // now.
    if (alive.expired() || !m_pNotify || !m_pNotify->GetSafeHwnd()) return;
    ::SendMessage(m_pNotify->GetSafeHwnd(), m_model.Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
  };
}

void CCommScrollCtrl::Redraw() {
  if (m_pParent && m_pParent->GetSafeHwnd() && ::IsWindow(m_pParent->GetSafeHwnd()) && !m_rect.IsRectEmpty())
    ::InvalidateRect(m_pParent->GetSafeHwnd(), &m_rect, FALSE);
}

void CCommScrollCtrl::ReleaseParentCapture() {
  // Lets go of the capture only if the parent has it, so another window's capture is left alone.
  if (m_pParent && m_pParent->GetSafeHwnd() && ::GetCapture() == m_pParent->GetSafeHwnd()) ::ReleaseCapture();
}

// TRUE tells the parent that the click belonged to the bar, even when there is nothing to scroll.
BOOL CCommScrollCtrl::OnLButtonDown(UINT, CPoint point) {
  if (!m_bVisible || !m_pParent || !m_rect.PtInRect(point)) return FALSE;
  if (IsTracking() || !IsScrollable()) return TRUE;
  m_ptLast = point;
  // The parent takes the capture, since the bar has no window; this way moves and the release
  // still arrive once the pointer leaves the bar.
  if (m_pParent->GetSafeHwnd()) ::SetCapture(m_pParent->GetSafeHwnd());
  std::weak_ptr<int> alive = m_alive;
  const Model::Part part = m_model.Press(m_rect, point, Reporter());
  if (alive.expired()) return TRUE;
  if (part == Model::kNone) {
    ReleaseParentCapture();
    return TRUE;
  }
  // The thumb follows mouse moves, so only the arrows and the paging areas need the repeat timer.
  if (part != Model::kThumb) StartRepeat(mfc::ctl::kRepeatDelay);
  Redraw();
  return TRUE;
}

BOOL CCommScrollCtrl::OnMouseMove(UINT, CPoint point) {
  if (!IsTracking()) return m_bVisible && m_rect.PtInRect(point);
  m_ptLast = point;
  std::weak_ptr<int> alive = m_alive;
  m_model.Move(m_rect, point, Reporter());
  if (!alive.expired()) Redraw();
  return TRUE;
}

BOOL CCommScrollCtrl::OnLButtonUp(UINT, CPoint point) {
  if (!IsTracking()) return m_bVisible && m_rect.PtInRect(point);
  StopRepeat();
  // The press ends before the capture goes, so WM_CAPTURECHANGED finds none.
  Model released = m_model;
  // The copy was made before this call, so it still knows the pressed part when its Release
  // reports below.
  m_model.CancelPress();
  ReleaseParentCapture();
  std::weak_ptr<int> alive = m_alive;
  released.Release(Reporter());
  if (!alive.expired()) Redraw();
  return TRUE;
}

void CCommScrollCtrl::OnCancelMode() {
  if (!IsTracking()) return;
  StopRepeat();
  m_model.CancelPress();
  ReleaseParentCapture();
  std::weak_ptr<int> alive = m_alive;
  // CancelPress takes no reporter, so the end of scrolling is sent by hand.
  Reporter()(SB_ENDSCROLL, 0);
  if (!alive.expired()) Redraw();
}

void CCommScrollCtrl::StartRepeat(UINT delay) {
  std::lock_guard<std::mutex> l(g_timersMu);
  // With m_timer at 0 this makes a new timer; with a running id it replaces that timer and its
  // delay. The callback receives only the id, so the table leads back to the bar.
  m_timer = ::SetTimer(nullptr, m_timer, delay, &CCommScrollCtrl::RepeatTimer);
  if (m_timer) Timers()[m_timer] = this;
}

void CCommScrollCtrl::StopRepeat() {
  std::lock_guard<std::mutex> l(g_timersMu);
  if (!m_timer) return;
  ::KillTimer(nullptr, m_timer);
  Timers().erase(m_timer);
  m_timer = 0;
}

void CALLBACK CCommScrollCtrl::RepeatTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // The lock covers only the lookup, because Repeat calls StartRepeat or StopRepeat and both lock
  // the same non-recursive mutex. An id that is no longer in the table is ignored.
  CCommScrollCtrl* bar = nullptr;
  {
    std::lock_guard<std::mutex> l(g_timersMu);
    auto it = Timers().find(id);
    if (it != Timers().end()) bar = it->second;
  }
  if (bar) bar->Repeat();
}

void CCommScrollCtrl::Repeat() {
  if (!IsTracking()) return StopRepeat();
  // The timer is set before the report, as the bar may be gone after it.
  StartRepeat(mfc::ctl::kRepeatPeriod);  // the first repeat came after the longer delay
  std::weak_ptr<int> alive = m_alive;
  m_model.Repeat(m_rect, m_ptLast, Reporter());
  if (!alive.expired()) Redraw();
}

// ---- painting ----

void CCommScrollCtrl::Draw(CDC* pDC) {
  if (!m_bVisible || !pDC || m_rect.IsRectEmpty()) return;
  const Model::Part pressed = m_model.Pressed();
  if (!m_pColorFontSetting) {
    m_model.Paint(pDC->GetSafeHdc(), m_rect, nullptr, pressed, true);
    return;
  }
  // A part looks pressed only while the pointer is over it; dragging off an arrow shows it
  // released although the press goes on.
  const int hot = HitTest(m_ptLast);
  for (int part : {kPartArrowUp, kPartPageUp, kPartPageDown, kPartArrowDown}) {
    const CRect rc = GetPartRect(part);
    if (rc.IsRectEmpty()) continue;
    const BOOL down = pressed == part && hot == part;
    if (part == kPartArrowUp || part == kPartArrowDown)
      DrawArrow(pDC, rc, part, down);
    else
      DrawTrack(pDC, rc, part, down);
  }
  const CRect thumb = GetPartRect(kPartThumb);
  if (IsScrollable() && !thumb.IsRectEmpty()) DrawThumb(pDC, thumb, pressed == Model::kThumb);
}

void CCommScrollCtrl::DrawArrow(CDC* pDC, const CRect& rc, int nPart, BOOL bPressed) {
  const bool up = nPart == kPartArrowUp;
  pDC->FillSolidRect(rc, SchemeColor(bPressed ? common::kClrPressedBk : common::kClrScrollTrack, ::GetSysColor(COLOR_BTNFACE)));
  const COLORREF glyph = SchemeColor(IsScrollable() ? common::kClrScrollArrow : common::kClrDisabledText,
                                     ::GetSysColor(COLOR_BTNTEXT));
  const int dir = m_model.Vertical() ? (up ? 0 : 1) : (up ? 2 : 3);
  // The arrow's size is a quarter of the shorter side and at least 2: a 17 by 17 box gives 4.
  common::internal::DrawTriangle(pDC, rc.CenterPoint(), std::max(2, std::min(rc.Width(), rc.Height()) / 4), dir, glyph);
}

void CCommScrollCtrl::DrawTrack(CDC* pDC, const CRect& rc, int, BOOL bPressed) {
  pDC->FillSolidRect(rc, SchemeColor(bPressed ? common::kClrPressedBk : common::kClrScrollTrack,
                                     ::GetSysColor(COLOR_SCROLLBAR)));
}

void CCommScrollCtrl::DrawThumb(CDC* pDC, const CRect& rc, BOOL bPressed) {
  // The paging areas stop at the thumb's edges, so the track behind it is filled here before the
  // smaller body is drawn on top.
  pDC->FillSolidRect(rc, SchemeColor(common::kClrScrollTrack, ::GetSysColor(COLOR_SCROLLBAR)));
  CRect r = rc;
  if (m_model.Vertical())
    r.DeflateRect(2, 1);
  else
    r.DeflateRect(1, 2);
  pDC->FillSolidRect(r, SchemeColor(bPressed ? common::kClrFrame : common::kClrScrollThumb, ::GetSysColor(COLOR_BTNFACE)));
}

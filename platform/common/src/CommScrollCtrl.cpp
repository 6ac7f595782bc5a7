#include "common/CommScrollCtrl.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {
constexpr UINT kFirstDelay = 400;
constexpr UINT kRepeatDelay = 50;
constexpr int kMinThumb = 8;

// Thread timers of the pressed bars (a bar is used on one thread, but bars
// of several threads share the table).
std::mutex g_timersMu;
std::map<UINT_PTR, CCommScrollCtrl*>& Timers() {
  static std::map<UINT_PTR, CCommScrollCtrl*> t;
  return t;
}
}  // namespace

CCommScrollCtrl::CCommScrollCtrl() : m_alive(std::make_shared<int>(0)) {}

CCommScrollCtrl::~CCommScrollCtrl() {
  StopRepeat();
  if (IsTracking() && m_pParent && m_pParent->GetSafeHwnd() && ::GetCapture() == m_pParent->GetSafeHwnd()) {
    m_nPressed = kPartNone;
    ::ReleaseCapture();
  }
}

BOOL CCommScrollCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, CWnd* pNotifyWnd) {
  if (!pParentWnd) return FALSE;
  m_pParent = pParentWnd;
  m_pNotify = pNotifyWnd ? pNotifyWnd : pParentWnd;
  m_bVert = (dwStyle & common::kScrollVert) != 0;
  m_bVisible = (dwStyle & WS_VISIBLE) != 0;
  m_rect = rect;
  m_rect.NormalizeRect();
  Redraw();
  return TRUE;
}

void CCommScrollCtrl::MoveWindow(const RECT& rect, BOOL bRepaint) {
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

int CCommScrollCtrl::GetMaxPos() const { return std::max(0, m_nTotal - std::max(0, m_nPage)); }

void CCommScrollCtrl::SetScrollPos(int nPos, BOOL bRedraw) {
  nPos = std::clamp(nPos, 0, GetMaxPos());
  if (nPos == m_nPos) return;
  m_nPos = nPos;
  if (bRedraw) Redraw();
}

void CCommScrollCtrl::SetPageSize(int nPage, BOOL bRedraw) {
  m_nPage = std::max(0, nPage);
  m_nPos = std::clamp(m_nPos, 0, GetMaxPos());
  if (bRedraw) Redraw();
}

void CCommScrollCtrl::SetTotalSize(int nTotal, BOOL bRedraw) {
  m_nTotal = std::max(0, nTotal);
  m_nPos = std::clamp(m_nPos, 0, GetMaxPos());
  if (bRedraw) Redraw();
}

CCommScrollCtrl::Geometry CCommScrollCtrl::Layout(int pos) const {
  Geometry g{};
  const int start = m_bVert ? m_rect.top : m_rect.left;
  const int len = m_bVert ? m_rect.Height() : m_rect.Width();
  const int thick = m_bVert ? m_rect.Width() : m_rect.Height();
  g.arrow = std::max(0, std::min(thick, len / 2));
  g.trackStart = start + g.arrow;
  g.trackEnd = start + len - g.arrow;
  g.thumbStart = g.thumbEnd = g.trackStart;
  const int trackLen = g.trackEnd - g.trackStart;
  const int max = GetMaxPos();
  if (max > 0 && trackLen > 0) {
    int thumb = m_nTotal > 0 ? static_cast<int>(static_cast<long long>(trackLen) * m_nPage / m_nTotal) : 0;
    thumb = std::clamp(thumb, std::min(kMinThumb, trackLen), trackLen);
    pos = std::clamp(pos, 0, max);
    g.thumbStart = g.trackStart + static_cast<int>(static_cast<long long>(trackLen - thumb) * pos / max);
    g.thumbEnd = g.thumbStart + thumb;
  }
  return g;
}

int CCommScrollCtrl::PosFromThumb(int thumbStart) const {
  const Geometry g = Layout(0);
  const int room = (g.trackEnd - g.trackStart) - (g.thumbEnd - g.thumbStart);
  const int max = GetMaxPos();
  if (room <= 0 || max <= 0) return 0;
  const long long off = std::clamp(thumbStart - g.trackStart, 0, room);
  return static_cast<int>((off * max + room / 2) / room);
}

CRect CCommScrollCtrl::GetPartRect(int nPart) const {
  const Geometry g = Layout(GetTrackPos());
  int a = 0, b = 0;
  const int start = m_bVert ? m_rect.top : m_rect.left;
  const int end = m_bVert ? m_rect.bottom : m_rect.right;
  switch (nPart) {
    case kPartArrowUp: a = start; b = start + g.arrow; break;
    case kPartPageUp: a = g.trackStart; b = IsScrollable() ? g.thumbStart : g.trackEnd; break;
    case kPartThumb: a = g.thumbStart; b = g.thumbEnd; break;
    case kPartPageDown: a = IsScrollable() ? g.thumbEnd : g.trackEnd; b = g.trackEnd; break;
    case kPartArrowDown: a = end - g.arrow; b = end; break;
    default: return CRect();
  }
  if (b < a) b = a;
  return m_bVert ? CRect(m_rect.left, a, m_rect.right, b) : CRect(a, m_rect.top, b, m_rect.bottom);
}

int CCommScrollCtrl::HitTest(CPoint point) const {
  if (!m_bVisible || !m_rect.PtInRect(point)) return kPartNone;
  for (int part : {kPartArrowUp, kPartArrowDown, kPartThumb, kPartPageUp, kPartPageDown})
    if (GetPartRect(part).PtInRect(point)) return part;
  return kPartNone;
}

void CCommScrollCtrl::Notify(UINT code, int pos) {
  if (!m_pNotify || !m_pNotify->GetSafeHwnd()) return;
  ::SendMessage(m_pNotify->GetSafeHwnd(), m_bVert ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

void CCommScrollCtrl::Redraw() {
  if (m_pParent && m_pParent->GetSafeHwnd() && ::IsWindow(m_pParent->GetSafeHwnd()) && !m_rect.IsRectEmpty())
    ::InvalidateRect(m_pParent->GetSafeHwnd(), &m_rect, FALSE);
}

BOOL CCommScrollCtrl::OnLButtonDown(UINT, CPoint point) {
  if (!m_bVisible || !m_pParent || !m_rect.PtInRect(point)) return FALSE;
  if (IsTracking() || !IsScrollable()) return TRUE;
  const int part = HitTest(point);
  if (part == kPartNone) return TRUE;
  m_nPressed = part;
  m_bPressedHot = TRUE;
  m_ptLast = point;
  if (m_pParent->GetSafeHwnd()) ::SetCapture(m_pParent->GetSafeHwnd());
  std::weak_ptr<int> alive = m_alive;
  switch (part) {
    case kPartThumb:
      m_nTrackPos = m_nPos;
      m_nGrabOffset = Along(point) - Layout(m_nPos).thumbStart;
      break;
    case kPartArrowUp:
    case kPartArrowDown:
      Notify(part == kPartArrowUp ? SB_LINEUP : SB_LINEDOWN, m_nPos);
      if (alive.expired()) return TRUE;
      if (IsTracking()) StartRepeat(kFirstDelay);
      break;
    case kPartPageUp:
    case kPartPageDown:
      Notify(part == kPartPageUp ? SB_PAGEUP : SB_PAGEDOWN, m_nPos);
      if (alive.expired()) return TRUE;
      if (IsTracking()) StartRepeat(kFirstDelay);
      break;
    default: break;
  }
  Redraw();
  return TRUE;
}

BOOL CCommScrollCtrl::OnMouseMove(UINT, CPoint point) {
  if (!IsTracking()) return m_bVisible && m_rect.PtInRect(point);
  m_ptLast = point;
  if (m_nPressed == kPartThumb) {
    const int pos = PosFromThumb(Along(point) - m_nGrabOffset);
    if (pos != m_nTrackPos) {
      m_nTrackPos = pos;
      std::weak_ptr<int> alive = m_alive;
      Notify(SB_THUMBTRACK, pos);
      if (alive.expired()) return TRUE;
      Redraw();
    }
    return TRUE;
  }
  const BOOL hot = HitTest(point) == m_nPressed;
  if (hot != m_bPressedHot) {
    m_bPressedHot = hot;
    Redraw();
  }
  return TRUE;
}

BOOL CCommScrollCtrl::OnLButtonUp(UINT, CPoint point) {
  if (!IsTracking()) return m_bVisible && m_rect.PtInRect(point);
  const int part = m_nPressed;
  StopRepeat();
  m_nPressed = kPartNone;
  if (m_pParent && m_pParent->GetSafeHwnd() && ::GetCapture() == m_pParent->GetSafeHwnd()) ::ReleaseCapture();
  std::weak_ptr<int> alive = m_alive;
  if (part == kPartThumb) {
    Notify(SB_THUMBPOSITION, m_nTrackPos);
    if (alive.expired()) return TRUE;
  }
  Notify(SB_ENDSCROLL, m_nPos);
  if (alive.expired()) return TRUE;
  Redraw();
  return TRUE;
}

void CCommScrollCtrl::OnCancelMode() {
  if (!IsTracking()) return;
  StopRepeat();
  m_nPressed = kPartNone;
  if (m_pParent && m_pParent->GetSafeHwnd() && ::GetCapture() == m_pParent->GetSafeHwnd()) ::ReleaseCapture();
  std::weak_ptr<int> alive = m_alive;
  Notify(SB_ENDSCROLL, m_nPos);
  if (alive.expired()) return;
  Redraw();
}

void CCommScrollCtrl::StartRepeat(UINT delay) {
  std::lock_guard<std::mutex> l(g_timersMu);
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
  StartRepeat(kRepeatDelay);  // the first repeat came after the longer delay
  if (!m_bPressedHot) return;
  const Geometry g = Layout(m_nPos);
  UINT code;
  switch (m_nPressed) {
    case kPartArrowUp: code = SB_LINEUP; break;
    case kPartArrowDown: code = SB_LINEDOWN; break;
    case kPartPageUp:
      if (Along(m_ptLast) >= g.thumbStart) return;
      code = SB_PAGEUP;
      break;
    case kPartPageDown:
      if (Along(m_ptLast) < g.thumbEnd) return;
      code = SB_PAGEDOWN;
      break;
    default: return;
  }
  std::weak_ptr<int> alive = m_alive;
  Notify(code, m_nPos);
  if (alive.expired()) return;
  Redraw();
}

// ---- painting ----

void CCommScrollCtrl::Draw(CDC* pDC) {
  if (!m_bVisible || !pDC || m_rect.IsRectEmpty()) return;
  for (int part : {kPartArrowUp, kPartPageUp, kPartPageDown, kPartArrowDown}) {
    const CRect rc = GetPartRect(part);
    if (rc.IsRectEmpty()) continue;
    const BOOL pressed = m_nPressed == part && m_bPressedHot;
    if (part == kPartArrowUp || part == kPartArrowDown)
      DrawArrow(pDC, rc, part, pressed);
    else
      DrawTrack(pDC, rc, part, pressed);
  }
  if (IsScrollable()) {
    const CRect rc = GetPartRect(kPartThumb);
    if (!rc.IsRectEmpty()) DrawThumb(pDC, rc, m_nPressed == kPartThumb);
  }
}

void CCommScrollCtrl::DrawArrow(CDC* pDC, const CRect& rc, int nPart, BOOL bPressed) {
  const bool up = nPart == kPartArrowUp;
  if (!m_pColorFontSetting) {
    UINT state = m_bVert ? (up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) : (up ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT);
    if (bPressed) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!IsScrollable()) state |= DFCS_INACTIVE;
    CRect r = rc;
    pDC->DrawFrameControl(r, DFC_SCROLL, state);
    return;
  }
  pDC->FillSolidRect(rc, m_pColorFontSetting->GetColor(bPressed ? common::kClrPressedBk : common::kClrScrollTrack));
  const COLORREF glyph =
      m_pColorFontSetting->GetColor(IsScrollable() ? common::kClrScrollArrow : common::kClrDisabledText);
  const int s = std::max(2, std::min(rc.Width(), rc.Height()) / 4);
  const CPoint c = rc.CenterPoint();
  POINT tri[3];
  if (m_bVert) {
    const int d = up ? -1 : 1;
    tri[0] = {c.x - s, c.y - d * s / 2};
    tri[1] = {c.x + s, c.y - d * s / 2};
    tri[2] = {c.x, c.y + d * (s - s / 2)};
  } else {
    const int d = up ? -1 : 1;
    tri[0] = {c.x - d * s / 2, c.y - s};
    tri[1] = {c.x - d * s / 2, c.y + s};
    tri[2] = {c.x + d * (s - s / 2), c.y};
  }
  CBrush br(glyph);
  CPen pen(PS_SOLID, 1, glyph);
  CBrush* ob = pDC->SelectObject(&br);
  CPen* op = pDC->SelectObject(&pen);
  pDC->Polygon(tri, 3);
  pDC->SelectObject(op);
  pDC->SelectObject(ob);
}

void CCommScrollCtrl::DrawTrack(CDC* pDC, const CRect& rc, int, BOOL bPressed) {
  if (!m_pColorFontSetting) {
    pDC->FillSolidRect(rc, ::GetSysColor(bPressed ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR));
    return;
  }
  pDC->FillSolidRect(rc, m_pColorFontSetting->GetColor(common::kClrScrollTrack));
}

void CCommScrollCtrl::DrawThumb(CDC* pDC, const CRect& rc, BOOL bPressed) {
  if (!m_pColorFontSetting) {
    CRect r = rc;
    pDC->DrawEdge(r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    return;
  }
  pDC->FillSolidRect(rc, m_pColorFontSetting->GetColor(common::kClrScrollTrack));
  CRect r = rc;
  if (m_bVert)
    r.DeflateRect(2, 1);
  else
    r.DeflateRect(1, 2);
  pDC->FillSolidRect(r, m_pColorFontSetting->GetColor(bPressed ? common::kClrFrame : common::kClrScrollThumb));
}

/*
 * Moves and stretches the child windows of one parent as that parent's client area grows or
 * shrinks. SetResize records where a child sits, how large the client area is at that moment, and
 * an anchor for each of two corners. Size later works out each position from that recorded
 * baseline, not from the previous position, so rounding errors don't pile up over many resizes.
 * Init takes the size limits that GetMinMaxInfo hands to Windows, and the remaining methods place,
 * paint and hide the corner grip.
 */
#include "xtp/XTPResize.h"

#include <cmath>

namespace {
// Rounds to the nearest pixel, halves away from zero: growth 25 at anchor 0.5 gives 13, and -25
// gives -13. Two edges with the same anchor shift equally, so the control keeps its size.
int Share(int growth, float anchor) { return static_cast<int>(std::lround(growth * static_cast<double>(anchor))); }
}  // namespace

CXTPResize::CXTPResize(CWnd* pWnd, UINT nFlags) : m_pResizeWnd(pWnd), m_nFlags(nFlags) {}

BOOL CXTPResize::SetResize(int nID, XTP_RESIZEPOINT rpTopLeft, XTP_RESIZEPOINT rpBottomRight) {
  if (!m_pResizeWnd || !m_pResizeWnd->GetSafeHwnd()) return FALSE;
  return SetResize(::GetDlgItem(m_pResizeWnd->GetSafeHwnd(), nID), rpTopLeft, rpBottomRight);
}

BOOL CXTPResize::SetResize(CWnd* pWnd, XTP_RESIZEPOINT rpTopLeft, XTP_RESIZEPOINT rpBottomRight) {
  return SetResize(pWnd ? pWnd->GetSafeHwnd() : nullptr, rpTopLeft, rpBottomRight);
}

BOOL CXTPResize::SetResize(HWND hWnd, XTP_RESIZEPOINT rpTopLeft, XTP_RESIZEPOINT rpBottomRight) {
  if (!m_pResizeWnd || !hWnd || !::IsWindow(hWnd)) return FALSE;
  HWND parent = m_pResizeWnd->GetSafeHwnd();
  // The baseline is kept in the parent's client coordinates, so a grandchild or a foreign window
  // is refused.
  if (::GetParent(hWnd) != parent) return FALSE;
  RECT wr;
  ::GetWindowRect(hWnd, &wr);
  POINT p[2] = {{wr.left, wr.top}, {wr.right, wr.bottom}};
  ::MapWindowPoints(nullptr, parent, p, 2);
  RECT cr;
  ::GetClientRect(parent, &cr);
  // The client size is taken now, not from Init, so a control added after the parent has grown
  // stays where it was put.
  Item it{hWnd, rpTopLeft, rpBottomRight, CRect(p[0], p[1]), CSize(cr.right, cr.bottom)};
  // Registering a window again replaces its anchors and baseline, which keeps one entry per
  // window.
  for (Item& old : m_items) {
    if (old.hwnd == hWnd) {
      old = it;
      return TRUE;
    }
  }
  m_items.push_back(it);
  return TRUE;
}

BOOL CXTPResize::RemoveResize(int nID) {
  for (auto i = m_items.begin(); i != m_items.end(); ++i) {
    if (::GetDlgCtrlID(i->hwnd) == nID) {
      m_items.erase(i);
      return TRUE;
    }
  }
  return FALSE;
}

void CXTPResize::Init() {
  if (!m_pResizeWnd || !m_pResizeWnd->GetSafeHwnd()) return;
  HWND h = m_pResizeWnd->GetSafeHwnd();
  RECT cr, wr;
  ::GetClientRect(h, &cr);
  ::GetWindowRect(h, &wr);
  m_szInit = CSize(cr.right, cr.bottom);
  // A minimum set beforehand wins; 0 by 0 counts as unset. The whole window is measured, frame
  // included, because track sizes are window sizes.
  if (!HasFlag(xtpResizeNoMinsize) && m_szMin.cx == 0 && m_szMin.cy == 0)
    m_szMin = CSize(wr.right - wr.left, wr.bottom - wr.top);
  m_bInit = TRUE;
}

void CXTPResize::Size() {
  if (!m_pResizeWnd || !m_pResizeWnd->GetSafeHwnd()) return;
  HWND parent = m_pResizeWnd->GetSafeHwnd();
  RECT cr;
  ::GetClientRect(parent, &cr);
  // Controls that went away are forgotten.
  std::vector<Item> live;
  // A child moved to another parent goes too, as its baseline no longer fits.
  for (const Item& it : m_items)
    if (::IsWindow(it.hwnd) && ::GetParent(it.hwnd) == parent) live.push_back(it);
  m_items.swap(live);
  if (!m_items.empty()) {
    HDWP dwp = ::BeginDeferWindowPos(static_cast<int>(m_items.size()));
    for (const Item& it : m_items) {
      // If the client was 200 wide and is now 300, dx is 100. A control at 10..90 with anchors 0
      // and 1 becomes 10..190; with 1 and 1 it moves to 110..190.
      const int dx = HasFlag(xtpResizeNoHorizontal) ? 0 : cr.right - it.baseClient.cx;
      const int dy = HasFlag(xtpResizeNoVertical) ? 0 : cr.bottom - it.baseClient.cy;
      CRect r(it.base.left + Share(dx, it.tl.x), it.base.top + Share(dy, it.tl.y), it.base.right + Share(dx, it.br.x),
              it.base.bottom + Share(dy, it.br.y));
      // A strong shrink can push the right edge past the left; the control then collapses to zero
      // width instead of a negative one.
      if (r.right < r.left) r.right = r.left;
      if (r.bottom < r.top) r.bottom = r.top;
      RECT now;
      ::GetWindowRect(it.hwnd, &now);
      POINT p[2] = {{now.left, now.top}, {now.right, now.bottom}};
      ::MapWindowPoints(nullptr, parent, p, 2);
      // Children already in place are left out, which spares them a needless move.
      if (p[0].x == r.left && p[0].y == r.top && p[1].x == r.right && p[1].y == r.bottom) continue;
      if (dwp)
        dwp = ::DeferWindowPos(dwp, it.hwnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE);
      else
        ::SetWindowPos(it.hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (dwp) ::EndDeferWindowPos(dwp);
  }
  // The grip moved with the corner.
  if (IsSizeGripShown()) ::InvalidateRect(parent, nullptr, TRUE);
}

void CXTPResize::GetMinMaxInfo(MINMAXINFO* pMMI) const {
  if (!pMMI) return;
  if (!HasFlag(xtpResizeNoMinsize) && (m_szMin.cx > 0 || m_szMin.cy > 0)) {
    pMMI->ptMinTrackSize.x = m_szMin.cx;
    pMMI->ptMinTrackSize.y = m_szMin.cy;
  }
  if (m_szMax.cx > 0) pMMI->ptMaxTrackSize.x = m_szMax.cx;
  if (m_szMax.cy > 0) pMMI->ptMaxTrackSize.y = m_szMax.cy;
  // This comes last so that a locked axis overrides the limits above: minimum and maximum both
  // become the current window size.
  if (m_pResizeWnd && m_pResizeWnd->GetSafeHwnd() && m_bInit) {
    RECT wr;
    ::GetWindowRect(m_pResizeWnd->GetSafeHwnd(), &wr);
    if (HasFlag(xtpResizeNoHorizontal)) pMMI->ptMinTrackSize.x = pMMI->ptMaxTrackSize.x = wr.right - wr.left;
    if (HasFlag(xtpResizeNoVertical)) pMMI->ptMinTrackSize.y = pMMI->ptMaxTrackSize.y = wr.bottom - wr.top;
  }
}

BOOL CXTPResize::IsSizeGripShown() const {
  if (HasFlag(xtpResizeNoSizeIcon) || !m_pResizeWnd || !m_pResizeWnd->GetSafeHwnd()) return FALSE;
  // Only a window the user can size shows one.
  if (!(::GetWindowLong(m_pResizeWnd->GetSafeHwnd(), GWL_STYLE) & WS_THICKFRAME)) return FALSE;
  // A maximized or minimized window can't be dragged by its corner.
  return !::IsZoomed(m_pResizeWnd->GetSafeHwnd()) && !::IsIconic(m_pResizeWnd->GetSafeHwnd());
}

void CXTPResize::ShowSizeGrip(BOOL bShow) {
  if (bShow)
    ClearFlag(xtpResizeNoSizeIcon);
  else
    SetFlag(xtpResizeNoSizeIcon);
  if (m_pResizeWnd && m_pResizeWnd->GetSafeHwnd()) ::InvalidateRect(m_pResizeWnd->GetSafeHwnd(), nullptr, TRUE);
}

CRect CXTPResize::GetSizeGripRect() const {
  if (!IsSizeGripShown()) return CRect();
  RECT cr;
  ::GetClientRect(m_pResizeWnd->GetSafeHwnd(), &cr);
  const int cx = ::GetSystemMetrics(SM_CXVSCROLL), cy = ::GetSystemMetrics(SM_CYHSCROLL);
  return CRect(cr.right - cx, cr.bottom - cy, cr.right, cr.bottom);
}

void CXTPResize::DrawSizeGrip(CDC* pDC) const {
  CRect r = GetSizeGripRect();
  if (!pDC || r.IsRectEmpty()) return;
  pDC->DrawFrameControl(r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

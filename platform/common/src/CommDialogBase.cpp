#include "common/CommDialogBase.h"

#include <algorithm>

namespace {
bool IsSysButton(int hit) { return hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON; }
constexpr int kCornerLength = 16;
}  // namespace

CCommDialogBase::CCommDialogBase() = default;
CCommDialogBase::CCommDialogBase(CColorFontSetting* pSetting) { SetColorFontSeting(pSetting); }

CWnd* CCommDialogBase::Host() const { return dynamic_cast<CWnd*>(const_cast<CCommDialogBase*>(this)); }

CRect CCommDialogBase::WindowRect() const {
  CRect r;
  CWnd* w = Host();
  if (w && w->GetSafeHwnd()) ::GetWindowRect(w->GetSafeHwnd(), &r);
  return r;
}

BOOL CCommDialogBase::PtInRect(const CRect& rcWindow, const CRect& rcPart, CPoint point) {
  CRect r = rcPart;
  r.OffsetRect(rcWindow.left, rcWindow.top);
  return r.PtInRect(point);
}

COLORREF CCommDialogBase::NcColor(int nIndex) const {
  if (m_pColorFontSetting) return m_pColorFontSetting->GetColor(nIndex);
  int sys = COLOR_BTNFACE;
  switch (nIndex) {
    case common::kClrFrame: sys = COLOR_WINDOWFRAME; break;
    case common::kClrCaption: sys = COLOR_ACTIVECAPTION; break;
    case common::kClrCaptionInactive: sys = COLOR_INACTIVECAPTION; break;
    case common::kClrText: sys = COLOR_CAPTIONTEXT; break;
    case common::kClrHotBk: sys = COLOR_HIGHLIGHT; break;
    case common::kClrPressedBk: sys = COLOR_3DSHADOW; break;
    case common::kClrCaptionLine: sys = COLOR_3DSHADOW; break;
    default: break;
  }
  return ::GetSysColor(sys);
}

CRect CCommDialogBase::CaptionRect() const {
  CWnd* w = Host();
  if (!w || !w->GetSafeHwnd() || (w->GetStyle() & WS_CAPTION) != WS_CAPTION) return CRect();
  const CRect wr = WindowRect();
  return CRect(1, 1, wr.Width() - 1, std::min(m_nCaptionHeight, static_cast<int>(wr.Height())));
}

CRect CCommDialogBase::GetSysButtonRect(int nHit) const {
  CWnd* w = Host();
  if (!w || !w->GetSafeHwnd()) return CRect();
  const DWORD style = w->GetStyle();
  if ((style & WS_CAPTION) != WS_CAPTION) return CRect();
  const CRect wr = WindowRect();
  const bool close = (style & WS_SYSMENU) != 0, max = (style & WS_MAXIMIZEBOX) != 0, min = (style & WS_MINIMIZEBOX) != 0;
  int right = wr.Width() - m_nBorderWidth - 2;
  const int top = m_nCaptionBtnTop + 2;
  auto slot = [&](bool present, int hit) -> CRect {
    if (!present) return CRect();
    CRect r(right - kSysButtonWidth, top, right, top + kSysButtonHeight);
    right -= kSysButtonWidth;
    return hit == nHit ? r : CRect();
  };
  CRect r = slot(close, HTCLOSE);
  if (!r.IsRectEmpty() || nHit == HTCLOSE) return r;
  r = slot(max, HTMAXBUTTON);
  if (!r.IsRectEmpty() || nHit == HTMAXBUTTON) return r;
  return slot(min, HTMINBUTTON);
}

void CCommDialogBase::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  RedrawFrame();
}

void CCommDialogBase::RedrawFrame() {
  CWnd* w = Host();
  if (w && w->GetSafeHwnd() && ::IsWindow(w->GetSafeHwnd()))
    ::RedrawWindow(w->GetSafeHwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

// ---- the message hand-over ----

BOOL CCommDialogBase::HandleNcMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  CWnd* w = Host();
  if (!w || !w->GetSafeHwnd()) return FALSE;
  const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  *pResult = 0;
  switch (message) {
    case WM_NCCALCSIZE:
      if (w->IsIconic()) return FALSE;
      // Without bCalcValidRects lParam is a RECT*, the first rectangle of the record.
      DoNcCalcSize(static_cast<BOOL>(wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
      return TRUE;
    case WM_NCPAINT:
      if (!DoSubClassNcPaint(w)) PaintFrameNow();
      return TRUE;
    case WM_NCACTIVATE:
      m_bActive = wParam != 0;
      PaintFrameNow();
      *pResult = TRUE;
      return TRUE;
    case WM_NCHITTEST:
      LayoutCaptionButtons(WindowRect());
      *pResult = DoNcHitTest(pt);
      return TRUE;
    case WM_NCMOUSEMOVE:
      DoNcMouseMove(static_cast<UINT>(wParam), pt);
      return TRUE;
    case WM_NCMOUSELEAVE:
      m_bTrackingLeave = FALSE;
      DoNcMouseLeave();
      return TRUE;
    case WM_NCLBUTTONDOWN:
      if (!DoSubClassNcLButtonDown(static_cast<UINT>(wParam), pt)) DoNcLButtonDown(static_cast<UINT>(wParam), pt);
      return TRUE;
    case WM_NCLBUTTONUP:
      DoNcLbuttonUp(static_cast<UINT>(wParam), pt);
      return TRUE;
    case WM_NCLBUTTONDBLCLK:
      DoNcLButtonDblClk(static_cast<UINT>(wParam), pt);
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // A press on a caption button holds the capture until its release.
      if (!IsSysButton(m_nPressedPart) || ::GetCapture() != w->GetSafeHwnd()) return FALSE;
      CPoint screen = pt;
      ::ClientToScreen(w->GetSafeHwnd(), &screen);
      const BOOL over = PtInRect(WindowRect(), GetSysButtonRect(m_nPressedPart), screen);
      if (message == WM_LBUTTONUP) {
        EndPress(over);
        return TRUE;
      }
      if (over != m_bPressedOver) {
        m_bPressedOver = over;
        PaintFrameNow();
      }
      return TRUE;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      if (IsSysButton(m_nPressedPart)) EndPress(FALSE);
      return FALSE;
    case WM_STYLECHANGED:
      DoStyleChanged(static_cast<int>(wParam), reinterpret_cast<LPSTYLESTRUCT>(lParam));
      return FALSE;
    default: return FALSE;
  }
}

void CCommDialogBase::EndPress(BOOL bAct) {
  CWnd* w = Host();
  const int part = m_nPressedPart;
  m_nPressedPart = 0;
  m_bPressedOver = FALSE;
  if (w && ::GetCapture() == w->GetSafeHwnd()) ::ReleaseCapture();
  PaintFrameNow();
  if (!bAct || !w || !IsSysButton(part)) return;
  UINT cmd = SC_CLOSE;
  if (part == HTMINBUTTON) cmd = SC_MINIMIZE;
  if (part == HTMAXBUTTON) cmd = w->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE;
  // The command may destroy the window: nothing of it is touched after.
  ::SendMessage(w->GetSafeHwnd(), WM_SYSCOMMAND, cmd, 0);
}

// ---- the hooks' default behaviour ----

void CCommDialogBase::DoStyleChanged(int, LPSTYLESTRUCT) {
  CWnd* w = Host();
  if (w && w->GetSafeHwnd())
    ::SetWindowPos(w->GetSafeHwnd(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCommDialogBase::DoNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp) {
  CWnd* w = Host();
  if (!lpncsp || !w) return;
  RECT& r = lpncsp->rgrc[0];
  const DWORD style = w->GetStyle();
  const int b = m_nBorderWidth;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    r.top += m_nCaptionHeight;
    r.left += b;
    r.right -= b;
    r.bottom -= b;
  } else if (style & (WS_THICKFRAME | WS_BORDER | WS_DLGFRAME)) {
    ::InflateRect(&r, -b, -b);
  }
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

LRESULT CCommDialogBase::DoNcHitTest(CPoint point) {
  CWnd* w = Host();
  if (!w || !w->GetSafeHwnd()) return HTNOWHERE;
  const CRect wr = WindowRect();
  if (!wr.PtInRect(point)) return HTNOWHERE;
  const HWND h = w->GetSafeHwnd();
  const DWORD style = w->GetStyle();
  const bool sizable = (style & WS_THICKFRAME) && !w->IsZoomed() && !w->IsIconic();
  CRect cr;
  ::GetClientRect(h, &cr);
  CPoint cp = point;
  ::ScreenToClient(h, &cp);
  if (cr.PtInRect(cp)) {
    if (sizable && GetSizeGripRect().PtInRect(cp)) return HTBOTTOMRIGHT;
    return HTCLIENT;
  }
  if (w->IsIconic()) return HTCAPTION;
  const CPoint p(point.x - wr.left, point.y - wr.top);
  for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON})
    if (GetSysButtonRect(hit).PtInRect(p)) return hit;
  if (sizable) {
    const int b = std::max(1, m_nResizeBorder), W = wr.Width(), H = wr.Height();
    const int c = std::max(b, kCornerLength);
    const bool left = p.x < b, right = p.x >= W - b, top = p.y < b, bottom = p.y >= H - b;
    if (left) return p.y < c ? HTTOPLEFT : p.y >= H - c ? HTBOTTOMLEFT : HTLEFT;
    if (right) return p.y < c ? HTTOPRIGHT : p.y >= H - c ? HTBOTTOMRIGHT : HTRIGHT;
    if (top) return p.x < c ? HTTOPLEFT : p.x >= W - c ? HTTOPRIGHT : HTTOP;
    if (bottom) return p.x < c ? HTBOTTOMLEFT : p.x >= W - c ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  if (!CaptionRect().IsRectEmpty() && p.y < m_nCaptionHeight) return HTCAPTION;
  return HTBORDER;
}

void CCommDialogBase::DoNcLButtonDown(UINT nHitTest, CPoint point) {
  CWnd* w = Host();
  if (!w) return;
  const int hit = static_cast<int>(nHitTest);
  if (IsSysButton(hit)) {
    if (GetSysButtonRect(hit).IsRectEmpty()) return;
    m_nPressedPart = hit;
    m_bPressedOver = TRUE;
    ::SetCapture(w->GetSafeHwnd());
    PaintFrameNow();
    return;
  }
  switch (hit) {
    case HTCAPTION: case HTSYSMENU: case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT:
    case HTBOTTOM: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
      w->DefWindowProc(WM_NCLBUTTONDOWN, nHitTest, MAKELPARAM(point.x, point.y));
      break;
    default: break;  // the client, the border and parts of a subclass
  }
}

void CCommDialogBase::DoNcLbuttonUp(UINT nHitTest, CPoint) {
  // A press whose capture went away ends on a release over its button.
  if (IsSysButton(m_nPressedPart)) {
    CWnd* w = Host();
    if (!w || ::GetCapture() != w->GetSafeHwnd()) EndPress(static_cast<int>(nHitTest) == m_nPressedPart);
  }
}

void CCommDialogBase::DoNcLButtonDblClk(UINT nHitTest, CPoint point) {
  CWnd* w = Host();
  if (!w) return;
  const int hit = static_cast<int>(nHitTest);
  if (hit == HTCAPTION) {
    if ((m_nNcFlags & kNcFlagDblClkMaximize) && (w->GetStyle() & WS_MAXIMIZEBOX))
      ::SendMessage(w->GetSafeHwnd(), WM_SYSCOMMAND, w->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
    return;
  }
  if (IsSysButton(hit)) {
    DoNcLButtonDown(nHitTest, point);
    return;
  }
  if (hit == HTSYSMENU) w->DefWindowProc(WM_NCLBUTTONDBLCLK, nHitTest, MAKELPARAM(point.x, point.y));
}

void CCommDialogBase::DoNcMouseMove(UINT nHitTest, CPoint) {
  CWnd* w = Host();
  if (!w) return;
  const int hot = IsSysButton(static_cast<int>(nHitTest)) ? static_cast<int>(nHitTest) : 0;
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, w->GetSafeHwnd(), 0};
    m_bTrackingLeave = ::TrackMouseEvent(&tme);
  }
  if (hot != m_nHotPart) {
    m_nHotPart = hot;
    PaintFrameNow();
  }
}

void CCommDialogBase::DoNcMouseLeave() {
  if (m_nHotPart) {
    m_nHotPart = 0;
    PaintFrameNow();
  }
}

// ---- painting ----

void CCommDialogBase::PaintFrameNow() {
  CWnd* w = Host();
  if (!w || !w->GetSafeHwnd() || !::IsWindowVisible(w->GetSafeHwnd())) return;
  const HWND h = w->GetSafeHwnd();
  HDC hdc = ::GetWindowDC(h);
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  const int saved = dc.SaveDC();
  const CRect wr = WindowRect();
  CRect cr;
  ::GetClientRect(h, &cr);
  ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&cr), 2);
  cr.OffsetRect(-wr.left, -wr.top);
  dc.ExcludeClipRect(cr);
  LayoutCaptionButtons(wr);
  m_pWindowDC = &dc;
  DoNcPaint(w);
  m_pWindowDC = nullptr;
  dc.RestoreDC(saved);
  dc.Detach();
  ::ReleaseDC(h, hdc);
}

void CCommDialogBase::DoNcPaint(CWnd* pWnd) {
  CDC* dc = m_pWindowDC;
  if (!dc || !pWnd) return;
  const DWORD style = pWnd->GetStyle();
  if (!(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME))) return;
  const CRect wr = WindowRect();
  const int W = wr.Width(), H = wr.Height();
  dc->SetBkMode(TRANSPARENT);
  dc->FillSolidRect(CRect(1, 1, W - 1, H - 1), NcColor(common::kClrFace));
  CBrush frame(NcColor(common::kClrFrame));
  dc->FrameRect(CRect(0, 0, W, H), &frame);
  const CRect cap = CaptionRect();
  if (cap.IsRectEmpty()) return;
  dc->FillSolidRect(cap, NcColor(m_bActive ? common::kClrCaption : common::kClrCaptionInactive));
  int x = m_nCaptionMargin;
  HICON icon = pWnd->GetIcon(FALSE);
  if (!icon) icon = pWnd->GetIcon(TRUE);
  if (icon) {
    const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
    ::DrawIconEx(dc->GetSafeHdc(), x, (m_nCaptionHeight - cy) / 2, icon, cx, cy, 0, nullptr, DI_NORMAL);
    x += cx + 4;
  }
  CString title;
  pWnd->GetWindowText(title);
  if (!title.IsEmpty()) {
    int right = W - m_nBorderWidth;
    for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
      const CRect b = GetSysButtonRect(hit);
      if (!b.IsRectEmpty()) right = std::min(right, static_cast<int>(b.left) - 4);
    }
    CFont* font = SchemeFont(common::kFontCaption);
    CGdiObject* old = font ? static_cast<CGdiObject*>(dc->SelectObject(font)) : dc->SelectStockObject(DEFAULT_GUI_FONT);
    dc->SetTextColor(NcColor(common::kClrText));
    CRect tr(x, 0, right, m_nCaptionHeight);
    dc->DrawText(title, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (old) dc->SelectObject(old);
  }
  if (style & WS_MAXIMIZEBOX) DrawMaxButton(dc);
  DrawCloseButton(dc);
  if (style & WS_MINIMIZEBOX) DrawMinButton(dc);
}

void CCommDialogBase::DrawMaxButton(CDC* pDC) { DrawSysButton(pDC, HTMAXBUTTON); }
void CCommDialogBase::DrawCloseButton(CDC* pDC) { DrawSysButton(pDC, HTCLOSE); }
void CCommDialogBase::DrawMinButton(CDC* pDC) { DrawSysButton(pDC, HTMINBUTTON); }

void CCommDialogBase::DrawSysButton(CDC* pDC, int nHit) {
  const CRect r = GetSysButtonRect(nHit);
  if (!pDC || r.IsRectEmpty()) return;
  COLORREF back = NcColor(m_bActive ? common::kClrCaption : common::kClrCaptionInactive);
  if (m_nPressedPart == nHit && m_bPressedOver)
    back = NcColor(common::kClrPressedBk);
  else if (m_nHotPart == nHit && !m_nPressedPart)
    back = NcColor(common::kClrHotBk);
  pDC->FillSolidRect(r, back);
  CPen pen(PS_SOLID, 1, NcColor(common::kClrText));
  CPen* old = pDC->SelectObject(&pen);
  const CPoint c = r.CenterPoint();
  const int s = 5;
  switch (nHit) {
    case HTCLOSE:
      for (int d = 0; d < 2; ++d) {
        pDC->MoveTo(c.x - s + d, c.y - s);
        pDC->LineTo(c.x + s + 1 + d, c.y + s + 1);
        pDC->MoveTo(c.x + s + d, c.y - s);
        pDC->LineTo(c.x - s - 1 + d, c.y + s + 1);
      }
      break;
    case HTMAXBUTTON: {
      CWnd* w = Host();
      auto square = [&](int l, int t, int rr, int b) {
        pDC->MoveTo(l, t);
        pDC->LineTo(rr, t);
        pDC->LineTo(rr, b);
        pDC->LineTo(l, b);
        pDC->LineTo(l, t);
        pDC->MoveTo(l, t + 1);
        pDC->LineTo(rr, t + 1);
      };
      if (w && w->IsZoomed()) {
        square(c.x - s + 2, c.y - s, c.x + s, c.y + s - 2);
        pDC->FillSolidRect(CRect(c.x - s, c.y - s + 2, c.x + s - 1, c.y + s), back);
        square(c.x - s, c.y - s + 2, c.x + s - 2, c.y + s);
      } else {
        square(c.x - s, c.y - s, c.x + s, c.y + s);
      }
      break;
    }
    case HTMINBUTTON:
      pDC->FillSolidRect(CRect(c.x - s, c.y + s - 1, c.x + s + 1, c.y + s + 1), NcColor(common::kClrText));
      break;
    default: break;
  }
  pDC->SelectObject(old);
}

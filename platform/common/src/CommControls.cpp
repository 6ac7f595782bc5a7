#include "common/CommControls.h"

#include "comm_internal.h"
#include "common/CommUtil.h"

#include <algorithm>

using namespace common;

using common::internal::DrawTriangle;
using common::internal::KeptBrush;

// ---- CCommEdit ----

IMPLEMENT_DYNAMIC(CCommEdit, CXTPMaskEdit)

BEGIN_MESSAGE_MAP(CCommEdit, CXTPMaskEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CCommEdit::CCommEdit() = default;
CCommEdit::CCommEdit(CColorFontSetting* pSetting) : CCommControl(pSetting) {}
CCommEdit::~CCommEdit() = default;

HBRUSH CCommEdit::Brush(COLORREF c) { return KeptBrush(m_brBack, m_crBrush, c); }

HBRUSH CCommEdit::CtlColor(CDC* pDC, UINT) {
  if (!m_pColorFontSetting) return nullptr;  // the parent answers
  const BOOL disabled = !IsWindowEnabled();
  const BOOL readOnly = (GetStyle() & ES_READONLY) != 0;
  const COLORREF back = m_pColorFontSetting->GetColor(disabled || readOnly ? kClrFace : kClrEditBk);
  const COLORREF text = m_pColorFontSetting->GetColor(disabled ? kClrDisabledText : readOnly ? kClrText : kClrEditText);
  pDC->SetBkColor(back);
  pDC->SetTextColor(text);
  return Brush(back);
}

void CCommEdit::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, HOVER_DEFAULT};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  if (!m_bHover) {
    m_bHover = TRUE;
    DrawBorder();
  }
  CXTPMaskEdit::OnMouseMove(nFlags, point);
}

void CCommEdit::OnMouseHover(UINT nFlags, CPoint point) {
  m_bHover = TRUE;
  CXTPMaskEdit::OnMouseHover(nFlags, point);
}

void CCommEdit::OnMouseLeave() {
  m_bTracking = FALSE;
  if (m_bHover) {
    m_bHover = FALSE;
    DrawBorder();
  }
  CXTPMaskEdit::OnMouseLeave();
}

void CCommEdit::OnSetFocus(CWnd* pOldWnd) {
  CXTPMaskEdit::OnSetFocus(pOldWnd);
  DrawBorder();
}

void CCommEdit::OnKillFocus(CWnd* pNewWnd) {
  CXTPMaskEdit::OnKillFocus(pNewWnd);
  DrawBorder();
}

void CCommEdit::OnNcPaint() {
  Default();
  DrawBorder();
}

void CCommEdit::DrawBorder() {
  if (!m_pColorFontSetting || !GetSafeHwnd() || !IsWindowVisible()) return;
  if (!(GetStyle() & WS_BORDER) && !(GetExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return;
  CRect wr, cr;
  WindowAndClientRects(this, wr, cr);
  if (cr == wr) return;
  CWindowDC dc(this);
  dc.ExcludeClipRect(cr);
  const BOOL hot = m_bHover || GetFocus() == this;
  const BOOL plain = !IsWindowEnabled() || (GetStyle() & ES_READONLY);
  dc.FillSolidRect(wr, m_pColorFontSetting->GetColor(plain ? kClrFace : kClrEditBk));
  CBrush frame(m_pColorFontSetting->GetColor(hot ? kClrEditBorderHot : kClrEditBorder));
  dc.FrameRect(wr, &frame);
}

// ---- CCommComboBox ----

IMPLEMENT_DYNAMIC(CCommComboBox, CXTPComboBox)

BEGIN_MESSAGE_MAP(CCommComboBox, CXTPComboBox)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CCommComboBox::CCommComboBox() = default;
CCommComboBox::CCommComboBox(CColorFontSetting* pSetting) : CCommControl(pSetting) {}
CCommComboBox::~CCommComboBox() = default;

HBRUSH CCommComboBox::FieldColors(CDC* pDC) {
  const BOOL disabled = !IsWindowEnabled();
  const COLORREF back = m_pColorFontSetting->GetColor(disabled ? kClrFace : kClrEditBk);
  pDC->SetBkColor(back);
  pDC->SetTextColor(m_pColorFontSetting->GetColor(disabled ? kClrDisabledText : kClrEditText));
  return KeptBrush(m_brBack, m_crBrush, back);
}

HBRUSH CCommComboBox::CtlColor(CDC* pDC, UINT) {
  if (!m_pColorFontSetting) return nullptr;
  return FieldColors(pDC);
}

HBRUSH CCommComboBox::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (!m_pColorFontSetting) return CXTPComboBox::OnCtlColor(pDC, pWnd, nCtlColor);
  return FieldColors(pDC);
}

void CCommComboBox::DrawFlatFrame(CDC* pDC, const CRect& rcClient, const CRect& rcButton, BOOL bHot, BOOL bDropped) {
  if (!m_pColorFontSetting) {
    CXTPComboBox::DrawFlatFrame(pDC, rcClient, rcButton, bHot, bDropped);
    return;
  }
  const BOOL disabled = !IsWindowEnabled();
  CBrush frame(m_pColorFontSetting->GetColor(bHot ? kClrEditBorderHot : kClrEditBorder));
  CBrush inner(m_pColorFontSetting->GetColor(disabled ? kClrFace : kClrEditBk));
  pDC->FrameRect(rcClient, &frame);
  CRect r = rcClient;
  r.DeflateRect(1, 1);
  pDC->FrameRect(r, &inner);
  if (rcButton.IsRectEmpty()) return;
  pDC->FillSolidRect(rcButton, m_pColorFontSetting->GetColor(bDropped ? kClrPressedBk : kClrButtonBk));
  DrawTriangle(pDC, CRect(rcButton).CenterPoint(), 4, 1,
           m_pColorFontSetting->GetColor(disabled ? kClrDisabledText : kClrText));
}

// ---- CCommListCtrl ----

IMPLEMENT_DYNAMIC(CCommListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CCommListCtrl, CListCtrl)
  ON_WM_CREATE()
END_MESSAGE_MAP()

void CCommListCtrl::ApplyColors() {
  if (!m_pColorFontSetting || !GetSafeHwnd()) return;
  SetBkColor(m_pColorFontSetting->GetColor(kClrWindowBk));
  SetTextBkColor(m_pColorFontSetting->GetColor(kClrWindowBk));
  SetTextColor(m_pColorFontSetting->GetColor(kClrWindowText));
  Invalidate(TRUE);
}

void CCommListCtrl::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  ApplyColors();
}

void CCommListCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  ApplyColors();
}

int CCommListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  ApplyColors();
  return 0;
}

// ---- CCommSpinButtonCtrl ----

IMPLEMENT_DYNAMIC(CCommSpinButtonCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CCommSpinButtonCtrl, CSpinButtonCtrl)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

void CCommSpinButtonCtrl::OnPaint() {
  if (!m_pColorFontSetting) {
    Default();
    return;
  }
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  const bool horz = (GetStyle() & UDS_HORZ) != 0;
  // Vertical: the up arrow above; horizontal: the left arrow on the left.
  CRect first = r, second = r;
  if (horz) {
    first.right = second.left = r.left + r.Width() / 2;
  } else {
    first.bottom = second.top = r.top + r.Height() / 2;
  }
  const BOOL enabled = IsWindowEnabled();
  const COLORREF glyph = m_pColorFontSetting->GetColor(enabled ? kClrText : kClrDisabledText);
  CBrush frame(m_pColorFontSetting->GetColor(kClrEditBorder));
  const CRect parts[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    // m_nPressed 1 is the up (right) arrow: the first part vertically, the second horizontally.
    const int arrow = horz ? (i == 0 ? 2 : 1) : (i == 0 ? 1 : 2);
    dc.FillSolidRect(parts[i], m_pColorFontSetting->GetColor(m_nPressed == arrow ? kClrPressedBk : kClrButtonBk));
    dc.FrameRect(parts[i], &frame);
    DrawTriangle(&dc, parts[i].CenterPoint(), std::max(2, std::min(parts[i].Width(), parts[i].Height()) / 4),
             horz ? (i == 0 ? 2 : 3) : (i == 0 ? 0 : 1), glyph);
  }
}

void CCommSpinButtonCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect r;
  GetClientRect(&r);
  if (GetStyle() & UDS_HORZ)
    m_nPressed = point.x >= r.left + r.Width() / 2 ? 1 : 2;
  else
    m_nPressed = point.y < r.top + r.Height() / 2 ? 1 : 2;
  Invalidate(FALSE);
  CSpinButtonCtrl::OnLButtonDown(nFlags, point);
}

void CCommSpinButtonCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  m_nPressed = 0;
  Invalidate(FALSE);
  CSpinButtonCtrl::OnLButtonUp(nFlags, point);
}

void CCommSpinButtonCtrl::OnCaptureChanged(CWnd* pWnd) {
  if (m_nPressed) {
    m_nPressed = 0;
    Invalidate(FALSE);
  }
  CSpinButtonCtrl::OnCaptureChanged(pWnd);
}

// ---- CCommTreeCtrl ----

IMPLEMENT_DYNAMIC(CCommTreeCtrl, CXTPTreeCtrl)

BEGIN_MESSAGE_MAP(CCommTreeCtrl, CXTPTreeCtrl)
  ON_WM_CREATE()
END_MESSAGE_MAP()

HTREEITEM CCommTreeCtrl::OnRClick(CPoint* pPoint) {
  CPoint pt;
  HTREEITEM item = GetItemUnderCursor(&pt);
  if (pPoint) *pPoint = pt;
  return item;
}

void CCommTreeCtrl::ApplyColors() {
  if (!m_pColorFontSetting || !GetSafeHwnd()) return;
  SetBkColor(m_pColorFontSetting->GetColor(kClrWindowBk));
  SetTextColor(m_pColorFontSetting->GetColor(kClrWindowText));
  Invalidate(TRUE);
}

void CCommTreeCtrl::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  ApplyColors();
}

void CCommTreeCtrl::PreSubclassWindow() {
  CXTPTreeCtrl::PreSubclassWindow();
  ApplyColors();
}

int CCommTreeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CXTPTreeCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  ApplyColors();
  return 0;
}

/*
 * Gives a resizable dialog the colours of a CColorFontSetting and its own handling of the window
 * frame. WindowProc offers each message to the frame code before the toolkit sees it, and
 * OnInitDialog corrects the window size before the rest of the setup. Without a colour setting,
 * the painting handlers leave the work to the base class.
 */
#include "common/CommResizeDialog.h"

#include "comm_internal.h"

using namespace common;

IMPLEMENT_DYNAMIC(CCommResizeDialog, CXTPResizeDialog)

BEGIN_MESSAGE_MAP(CCommResizeDialog, CXTPResizeDialog)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CCommResizeDialog::CCommResizeDialog(UINT nIDTemplate, CColorFontSetting* pSetting, CWnd* pParent)
    : CXTPDialogBase<CXTPResizeDialog>(nIDTemplate, pParent) {
  SetColorFontSeting(pSetting);
}

CCommResizeDialog::CCommResizeDialog(LPCTSTR lpszTemplateName, CColorFontSetting* pSetting, CWnd* pParent)
    : CXTPDialogBase<CXTPResizeDialog>(lpszTemplateName, pParent) {
  SetColorFontSeting(pSetting);
}

CCommResizeDialog::~CCommResizeDialog() = default;

LRESULT CCommResizeDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  // A true result means the message is finished, and r is what the window answers; the base class
  // does not see it.
  if (HandleNcMessage(message, wParam, lParam, &r)) return r;
  return CXTPDialogBase<CXTPResizeDialog>::WindowProc(message, wParam, lParam);
}

void CCommResizeDialog::PreSubclassWindow() {
  CXTPDialogBase<CXTPResizeDialog>::PreSubclassWindow();
  DoPreSubclassWindow();
}

// Restores the client size meant by the template when the real frame differs from the classic one.
// If the window is 316 wide and a classic frame takes 16, the client should be 300; if it is 310,
// dx is -10 and the window becomes 306.
void CCommResizeDialog::FitClientToTemplate() {
  if (!m_hWnd || IsIconic() || IsZoomed()) return;
  RECT classic{0, 0, 0, 0};
  ::AdjustWindowRectEx(&classic, GetStyle(), FALSE, GetExStyle());
  CRect wr, cr;
  GetWindowRect(&wr);
  GetClientRect(&cr);
  const int wantW = wr.Width() - (classic.right - classic.left);
  const int wantH = wr.Height() - (classic.bottom - classic.top);
  const int dx = wantW - cr.Width(), dy = wantH - cr.Height();
  if (dx == 0 && dy == 0) return;
  SetWindowPos(nullptr, 0, 0, wr.Width() + dx, wr.Height() + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CCommResizeDialog::OnInitDialog() {
  // Comes first so that the base class and InitUI start from the corrected client area.
  FitClientToTemplate();
  const BOOL r = CXTPDialogBase<CXTPResizeDialog>::OnInitDialog();
  InitUI();
  RedrawFrame();
  return r;
}

void CCommResizeDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
  CXTPDialogBase<CXTPResizeDialog>::OnShowWindow(bShow, nStatus);
  // WM_SHOWWINDOW comes with later shows too. The flag is set before the call, so a show from
  // inside OnInitShowWindow does not run it again.
  if (bShow && !m_bShownOnce) {
    m_bShownOnce = TRUE;
    OnInitShowWindow();
  }
}

BOOL CCommResizeDialog::OnEraseBkgnd(CDC* pDC) {
  if (!m_pColorFontSetting) return CXTPDialogBase<CXTPResizeDialog>::OnEraseBkgnd(pDC);
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(r, m_pColorFontSetting->GetColor(kClrFace));
  // TRUE tells Windows that the background is done.
  return TRUE;
}

HBRUSH CCommResizeDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (!m_pColorFontSetting || (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC && nCtlColor != CTLCOLOR_BTN))
    return CXTPDialogBase<CXTPResizeDialog>::OnCtlColor(pDC, pWnd, nCtlColor);
  const COLORREF face = m_pColorFontSetting->GetColor(kClrFace);
  pDC->SetTextColor(m_pColorFontSetting->GetColor(kClrText));
  pDC->SetBkColor(face);
  // Windows paints with the returned brush after this handler ends, so a brush local to the call
  // would not do.
  return common::internal::KeptBrush(m_brFace, m_crFace, face);
}

void CCommResizeDialog::DrawSizeGrip(CDC* pDC) {
  const CRect r = GetSizeGripRect();
  if (!pDC || r.IsRectEmpty()) return;
  if (!m_pColorFontSetting) {
    CXTPResizeDialog::DrawSizeGrip(pDC);
    return;
  }
  // Six dots in a triangle at the corner.
  const COLORREF dot = m_pColorFontSetting->GetColor(kClrFrame);
  // The rows start at column 2, 1 and 0, which gives 1 + 2 + 3 dots, each 2 pixels square and 4
  // pixels from the next.
  for (int row = 0; row < 3; ++row)
    for (int col = 2 - row; col < 3; ++col)
      pDC->FillSolidRect(CRect(r.right - 4 - (2 - col) * 4 - 2, r.bottom - 4 - row * 4 - 2, r.right - 4 - (2 - col) * 4,
                               r.bottom - 4 - row * 4),
                         dot);
}

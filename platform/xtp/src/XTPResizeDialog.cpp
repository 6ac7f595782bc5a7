/*
 * Connects a dialog's window messages to the resize helper it inherits. Initialisation captures
 * the size limits, WM_SIZE repositions the registered controls, and WM_GETMINMAXINFO, painting and
 * hit testing hand the limits and the corner grip to Windows.
 */
#include "xtp/XTPResizeDialog.h"

IMPLEMENT_DYNAMIC(CXTPResizeDialog, CDialog)

BEGIN_MESSAGE_MAP(CXTPResizeDialog, CDialog)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_PAINT()
  ON_WM_NCHITTEST()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CXTPResizeDialog::CXTPResizeDialog() : CXTPResize(this) {}
CXTPResizeDialog::CXTPResizeDialog(UINT nIDTemplate, CWnd* pParentWnd, UINT nFlags)
    : CDialog(nIDTemplate, pParentWnd), CXTPResize(this, nFlags) {}
CXTPResizeDialog::CXTPResizeDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd, UINT nFlags)
    : CDialog(lpszTemplateName, pParentWnd), CXTPResize(this, nFlags) {}
CXTPResizeDialog::~CXTPResizeDialog() = default;

BOOL CXTPResizeDialog::OnInitDialog() {
  const BOOL r = CDialog::OnInitDialog();
  Init();
  return r;
}

void CXTPResizeDialog::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // A minimized window has an empty client area, which would squeeze the anchored controls
  // together.
  if (nType != SIZE_MINIMIZED) Size();
}

void CXTPResizeDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDialog::OnGetMinMaxInfo(lpMMI);
  GetMinMaxInfo(lpMMI);
}

void CXTPResizeDialog::OnPaint() {
  CPaintDC dc(this);
  DrawSizeGrip(&dc);
}

LRESULT CXTPResizeDialog::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  // With the grip hidden its rectangle is empty and contains no point, so the default hit test
  // decides.
  if ((GetStyle() & WS_THICKFRAME) && GetSizeGripRect().PtInRect(client)) return HTBOTTOMRIGHT;
  return CDialog::OnNcHitTest(point);
}

void CXTPResizeDialog::OnDestroy() {
  RemoveAllControls();
  CDialog::OnDestroy();
}

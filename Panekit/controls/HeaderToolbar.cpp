/*
 * Holds the look of a toolbar header (caption, colours, fonts, placement, background picture) and
 * draws its border. The setters store a value, and apart from SetStrech and SetVAlign they also
 * ask for a repaint through the parent window. The background bitmap belongs to the object.
 */
#include "Panekit/controls/HeaderToolbar.h"

#include "controls_internal.h"
#include "mfc/afxapp.h"

IMPLEMENT_DYNAMIC(CHeaderToolbar, CToolBar)

BEGIN_MESSAGE_MAP(CHeaderToolbar, CToolBar)
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

CHeaderToolbar::CHeaderToolbar()
    : m_crGradientStart(RGB(128, 128, 128)),
      m_crGradientEnd(RGB(0, 0, 0)),
      m_bGradient(FALSE),
      m_crText(RGB(255, 255, 255)),
      m_crTextShadow(RGB(0, 0, 0)),
      m_strFontName("Verdana"),
      m_nFontSize(140),
      m_nTextPlacement(0),
      m_nDrawHeight(0),
      m_pBackground(nullptr),
      m_bStretch(FALSE),
      m_nVAlign(0),
      m_nPicturePlacement(0),
      m_bRemoveBorder(FALSE) {
  m_brStart.CreateSolidBrush(m_crGradientStart);
}

CHeaderToolbar::~CHeaderToolbar() { delete m_pBackground; }

// Invalidates the area the toolbar covers in its parent, not the toolbar itself. It returns
// quietly while there is no main window, no window of its own or no parent, so setters may be
// called before creation.
void CHeaderToolbar::RedrawWindow() {
  if (!AfxGetMainWnd() || !::IsWindow(m_hWnd)) return;
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect rc = panekit::RectInParent(this);
  parent->InvalidateRect(&rc, TRUE);
}

void CHeaderToolbar::SetDrawRect(CRect rc) {
  m_rcDraw = rc;
  m_nDrawHeight = rc.bottom - rc.top;
  RedrawWindow();
}

void CHeaderToolbar::SetGradient(BOOL bGradient) {
  m_bGradient = bGradient;
  RedrawWindow();
}

void CHeaderToolbar::SetGradientStartColor(COLORREF cr) {
  m_crGradientStart = cr;
  // The old brush has to go first, because a CBrush can hold only one handle.
  m_brStart.DeleteObject();
  m_brStart.CreateSolidBrush(cr);
  RedrawWindow();
}

void CHeaderToolbar::SetGradientEndColor(COLORREF cr) {
  m_crGradientEnd = cr;
  RedrawWindow();
}

void CHeaderToolbar::SetWindowTextA(CString strCaption) {
  m_strCaption = strCaption;
  RedrawWindow();
}

void CHeaderToolbar::SetFont(CString strFontName) {
  if (strFontName.IsEmpty()) return;
  m_strFontName = strFontName;
  RedrawWindow();
}

void CHeaderToolbar::SetFontSize(int nSize) {
  m_nFontSize = nSize;
  RedrawWindow();
}

void CHeaderToolbar::SetTextCol(COLORREF cr) {
  m_crText = cr;
  RedrawWindow();
}

void CHeaderToolbar::SetTextShadowCol(COLORREF cr) {
  m_crTextShadow = cr;
  RedrawWindow();
}

void CHeaderToolbar::SetPlaceMent(int nPlacement) {
  m_nTextPlacement = nPlacement;
  RedrawWindow();
}

void CHeaderToolbar::SetPicturePlaceMent(int nPlacement) {
  m_nPicturePlacement = nPlacement;
  RedrawWindow();
}

void CHeaderToolbar::SetRemoveBorder(BOOL bRemove) {
  m_bRemoveBorder = bRemove;
  RedrawWindow();
}

void CHeaderToolbar::SetStrech(BOOL bStretch) { m_bStretch = bStretch; }

void CHeaderToolbar::SetVAlign(int nAlign) { m_nVAlign = nAlign; }

void CHeaderToolbar::GetWindowTextA(CString& strCaption) {
  strCaption = m_strCaption;
  RedrawWindow();
}

void CHeaderToolbar::LoadBackgroundPicture(CString strPath) {
  if (strPath.IsEmpty()) {
    AfxMessageBox("Usage: LoadBackgroundPicture(<Filename>)");
    return;
  }
  // The old picture is dropped before the load, so a file that cannot be read leaves no
  // background, while an empty path, refused above, keeps the old one.
  delete m_pBackground;
  m_pBackground = nullptr;
  HBITMAP h = static_cast<HBITMAP>(::LoadImage(nullptr, strPath, IMAGE_BITMAP, 0, 0,
                                               LR_CREATEDIBSECTION | LR_DEFAULTSIZE | LR_LOADFROMFILE));
  if (!h) {
    CString msg;
    msg.Format("Headercontrol: Path to the bitmap does not exists...\n%s", static_cast<LPCTSTR>(strPath));
    AfxMessageBox(msg);
    return;
  }
  m_pBackground = new CBitmap;
  // Attach hands the bitmap over to the CBitmap, which frees it when deleted.
  m_pBackground->Attach(h);
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

BOOL CHeaderToolbar::OnEraseBkgnd(CDC*) { return TRUE; }

void CHeaderToolbar::OnSize(UINT nType, int cx, int cy) { CToolBar::OnSize(nType, cx, cy); }

void CHeaderToolbar::OnNcPaint() {
  CWindowDC dc(this);
  CRect rcClient, rcWindow;
  GetClientRect(&rcClient);
  GetWindowRect(&rcWindow);
  ScreenToClient(&rcWindow);
  // A window DC counts from the window's corner, but both rectangles are in client coordinates
  // here. With a border of 2 pixels rcWindow starts at (-2, -2), so the client area moves to (2,
  // 2). rcWindow itself is moved only afterwards, as its old corner is needed for this step.
  rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
  // Keeps the border drawing out of the client area.
  dc.ExcludeClipRect(&rcClient);
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
  if (!m_bRemoveBorder) DrawBorders(&dc, rcWindow);
  dc.IntersectClipRect(&rcWindow);
  SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC));
}

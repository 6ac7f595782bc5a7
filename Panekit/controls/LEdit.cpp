/*
 * Provides two edit controls with their own fonts and colours, and a static control that shows one
 * picture of an image list. The first edit paints margins and a coloured frame around its client
 * area and repaints them as hover and focus change. The second centres its line by lowering the
 * top of its client area and fills the strips this leaves. In both, the font setters rebuild a
 * font that the object owns, and the background brush is handed out through CtlColor.
 */
#include "Panekit/controls/LEdit.h"

#include <cmath>
#include <cstring>

namespace {

// The font of both edits: size in tenths of a point.
CFont* MakeFont(int nSize, const CString& face, int bBold, int bItalic, int bUnderline, BYTE nCharSet) {
  LOGFONT lf{};
  // CreatePointFontIndirect reads lfHeight as tenths of a point and converts it: 90 is 9 points,
  // or 12 pixels at 96 dpi.
  lf.lfHeight = nSize;
  lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = static_cast<BYTE>(bItalic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(bUnderline ? 1 : 0);
  lf.lfCharSet = nCharSet;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH;
  // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the name keeps its
  // closing NUL; a longer one is cut.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  auto* font = new CFont;
  font->CreatePointFontIndirect(&lf);
  return font;
}

// LineTo leaves out the end point, which is why some callers add 1 to it.
void Line(CDC& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

}  // namespace

// ---- CLEdit ----

IMPLEMENT_DYNAMIC(CLEdit, CEdit)

BEGIN_MESSAGE_MAP(CLEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_CONTROL_REFLECT(EN_SETFOCUS, &CLEdit::OnSetFocusReflect)
  ON_CONTROL_REFLECT(EN_KILLFOCUS, &CLEdit::OnKillFocusReflect)
END_MESSAGE_MAP()

CLEdit::CLEdit()
    : m_nFontSize(200),
      m_crText(0),
      m_crBk(RGB(255, 255, 255)),
      m_bItalic(0),
      m_bBold(0),
      m_bUnderline(0),
      m_bFocus(0),
      m_bHover(0),
      m_strFaceName("宋体"),
      m_pFont(nullptr),
      m_nCharSet(DEFAULT_CHARSET),
      m_nBorderWidth(1),
      m_crNormalInner(RGB(174, 174, 202)),
      m_crNormalOuter(RGB(102, 102, 153)),
      m_crOverInner(RGB(122, 189, 32)),
      m_crOverOuter(RGB(0, 176, 88)),
      m_crFocusInner(RGB(255, 102, 51)),
      m_crFocusOuter(RGB(255, 163, 132)),
      m_crDisableInner(RGB(128, 128, 128)),
      m_crDisableOuter(RGB(96, 96, 96)),
      m_crShadow(RGB(255, 255, 255)),
      m_nMarginLeft(0),
      m_nMarginTop(0),
      m_nMarginRight(0),
      m_nMarginBottom(0) {}

CLEdit::~CLEdit() { delete m_pFont; }

// Removes the standard borders, since DrawEditFrame draws its own. This runs only for a window
// made through Create, not for a dialog control that is subclassed.
BOOL CLEdit::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style &= ~WS_BORDER;
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return CEdit::PreCreateWindow(cs);
}

void CLEdit::SetTextColor(COLORREF cr) { m_crText = cr; }

void CLEdit::SetBkColor(COLORREF cr) {
  m_crBk = cr;
  // The shadow follows the background, so SetLeftTopMarginShadowColor has to be called after this
  // to have a lasting effect.
  m_crShadow = cr;
  m_brBk.DeleteObject();
  m_brBk.CreateSolidBrush(cr);
}

void CLEdit::SetLeftTopMarginShadowColor(COLORREF cr) { m_crShadow = cr; }

void CLEdit::SetFontName(CString strFace, BYTE nCharSet) {
  m_strFaceName = strFace;
  m_nCharSet = nCharSet;
  SetFontHelper();
}

void CLEdit::SetFontSize(int nSize) {
  m_nFontSize = nSize;
  SetFontHelper();
}

void CLEdit::SetFontSizePt(int nPoints) {
  m_nFontSize = nPoints * 10;
  SetFontHelper();
}

void CLEdit::SetFontSizePx(int nPixels) {
  // Counts a pixel as 6 tenths of a point: 20 gives 120, or 12 points. SetTextVCenter divides by
  // the same 6.
  m_nFontSize = nPixels * 6;
  SetFontHelper();
}

void CLEdit::SetFontStyle(int bBold, int bItalic, int bUnderline) {
  m_bBold = bBold;
  m_bItalic = bItalic;
  m_bUnderline = bUnderline;
  SetFontHelper();
}

// Builds the font anew from the stored fields, so a setter changes only its own. Without a window
// just m_pFont is replaced.
void CLEdit::SetFontHelper() {
  delete m_pFont;
  m_pFont = MakeFont(m_nFontSize, m_strFaceName, m_bBold, m_bItalic, m_bUnderline, m_nCharSet);
  if (::IsWindow(m_hWnd)) SetFont(m_pFont, TRUE);
}

void CLEdit::SetBorderWidth(unsigned nWidth) {
  m_nBorderWidth = nWidth;
  DrawEditFrame();
}

void CLEdit::SetNormalFrameColor(COLORREF crInner, COLORREF crOuter) {
  m_crNormalInner = crInner;
  m_crNormalOuter = crOuter;
  DrawEditFrame();
}

void CLEdit::SetOverFrameColor(COLORREF crInner, COLORREF crOuter) {
  m_crOverInner = crInner;
  m_crOverOuter = crOuter;
  DrawEditFrame();
}

void CLEdit::SetFocusFrameColor(COLORREF crInner, COLORREF crOuter) {
  m_crFocusInner = crInner;
  m_crFocusOuter = crOuter;
  DrawEditFrame();
}

void CLEdit::SetDisableFrameColor(COLORREF crInner, COLORREF crOuter) {
  m_crDisableInner = crInner;
  m_crDisableOuter = crOuter;
  DrawEditFrame();
}

void CLEdit::SetNewMargins(unsigned nLeft, unsigned nTop, unsigned nRight, unsigned nBottom) {
  m_nMarginLeft = nLeft;
  m_nMarginTop = nTop;
  m_nMarginRight = nRight;
  m_nMarginBottom = nBottom;
  DrawEditFrame();
}

// Compares the client height with the font height and adds the difference to the margins. A height
// of 30 and a font size of 120 give d = 30 - 20 = 10, so the top margin grows by 12; a height of
// 15 gives -5, and top and bottom both grow by 5. Margins are added to, not set, so a second call
// widens them again.
void CLEdit::SetTextVCenter() {
  m_nMarginLeft += 2;
  m_nMarginRight += 1;
  int height = 0;
  if (::IsWindow(m_hWnd)) {
    CRect rc;
    GetClientRect(&rc);
    height = rc.Height();
  }
  const int d = height - m_nFontSize / 6;
  if (d < 0) {
    m_nMarginTop += static_cast<unsigned>(-d);
    m_nMarginBottom += static_cast<unsigned>(-d);
  } else {
    m_nMarginTop += static_cast<unsigned>(d + 2);
  }
  DrawEditFrame();
}

// Draws outside the client rectangle, at negative coordinates and beyond r and b. This relies on
// the system's edit class having CS_PARENTDC, which clips its DC to the parent instead of the
// client area. A border width of 0 switches off margins and frame together.
void CLEdit::DrawEditFrame() {
  if (!::IsWindow(m_hWnd) || m_nBorderWidth == 0) return;
  CDC* dc = GetDC();
  if (!dc) return;
  // The extra 2 pixels keep a band between text and frame even when a margin is 0.
  const int ml = static_cast<int>(m_nMarginLeft) + 2, mt = static_cast<int>(m_nMarginTop) + 2;
  const int mr = static_cast<int>(m_nMarginRight) + 2, mb = static_cast<int>(m_nMarginBottom) + 2;
  CRect rc;
  GetClientRect(&rc);
  const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;

  CPen back(PS_SOLID, 1, m_crBk);
  CPen* oldPen = dc->SelectObject(&back);
  for (int i = 0; i <= ml; ++i) Line(*dc, l - i, t - mt, l - i, b + mb);
  for (int i = 0; i <= mt; ++i) Line(*dc, l - ml, t - i, r + mr, t - i);
  for (int i = 0; i <= mr; ++i) Line(*dc, r + i, t - mt, r + i, b + mb);
  for (int i = 0; i <= mb; ++i) Line(*dc, l - ml, b + i, r + mr + 1, b + i);

  CPen shadow(PS_SOLID, 1, m_crShadow);
  dc->SelectObject(&shadow);
  // Drawn after the background bands, as these lines lie on top of them.
  Line(*dc, l - ml, t - mt, r + mr + 1, t - mt);
  Line(*dc, l - ml, t - mt + 1, r + mr + 1, t - mt + 1);
  Line(*dc, l - ml, t - mt, l - ml, b + mb + 1);
  // The original pen goes back before the two local pens are destroyed at the end of the function.
  dc->SelectObject(oldPen);

  COLORREF inner, outer;
  // The order of the tests decides: disabled wins, then the absence of the mouse, so the focus
  // colours show only while the mouse is over the control too.
  if (!IsWindowEnabled()) {
    inner = m_crDisableInner, outer = m_crDisableOuter;
  } else if (!m_bHover) {
    inner = m_crNormalInner, outer = m_crNormalOuter;
  } else if (m_bFocus) {
    inner = m_crFocusInner, outer = m_crFocusOuter;
  } else {
    inner = m_crOverInner, outer = m_crOverOuter;
  }
  CRect frame(l - ml, t - mt, r + mr, b + mb);
  // Each ring lies one pixel further out. A width of 3 gives two inner rings and one outer ring; a
  // width of 1 gives the outer ring alone.
  for (unsigned i = 1; i < m_nBorderWidth; ++i) {
    frame.InflateRect(1, 1);
    dc->Draw3dRect(&frame, inner, inner);
  }
  frame.InflateRect(1, 1);
  dc->Draw3dRect(&frame, outer, outer);
  ReleaseDC(dc);
}

// Called when the edit is about to draw, so the frame is renewed along with the text. The brush is
// made here if SetBkColor has not done so, and it stays the property of the object.
HBRUSH CLEdit::CtlColor(CDC* pDC, UINT) {
  DrawEditFrame();
  if (!m_brBk.GetSafeHandle()) m_brBk.CreateSolidBrush(m_crBk);
  pDC->SetTextColor(m_crText);
  pDC->SetBkColor(m_crBk);
  pDC->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(m_brBk.GetSafeHandle());
}

void CLEdit::OnMouseMove(UINT nFlags, CPoint point) {
  // Windows reports a hover or a leave once per request, so each mouse move asks again.
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof tme;
  tme.dwFlags = TME_LEAVE | TME_HOVER;
  tme.hwndTrack = m_hWnd;
  tme.dwHoverTime = 0;
  ::TrackMouseEvent(&tme);
  CEdit::OnMouseMove(nFlags, point);
}

void CLEdit::OnMouseHover(UINT, CPoint) {
  m_bHover = 1;
  DrawEditFrame();
}

void CLEdit::OnMouseLeave() {
  m_bHover = 0;
  DrawEditFrame();
}

void CLEdit::OnSetFocusReflect() {
  m_bFocus = 1;
  DrawEditFrame();
}

void CLEdit::OnKillFocusReflect() {
  m_bFocus = 0;
  DrawEditFrame();
}

// ---- CVEdit ----

IMPLEMENT_DYNAMIC(CVEdit, CEdit)

BEGIN_MESSAGE_MAP(CVEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

CVEdit::CVEdit()
    : m_pFont(nullptr),
      m_nFontSize(90),
      m_strFaceName("微软雅黑"),
      m_crText(0),
      m_crBk(RGB(255, 255, 255)),
      m_bItalic(0),
      m_bBold(0),
      m_bUnderline(0) {
  // The font has to exist from construction on, because PreSubclassWindow uses m_pFont without a
  // null test.
  m_pFont = new CFont;
  m_pFont->CreatePointFont(90, "微软雅黑");
  m_brBk.CreateSolidBrush(RGB(255, 255, 255));
}

CVEdit::~CVEdit() { delete m_pFont; }

void CVEdit::SetNewFont(int nSize, CString strFace) {
  m_nFontSize = nSize;
  m_strFaceName = strFace;
  SetFontHelper();
}

void CVEdit::SetFontStyle(int bBold, int bItalic, int bUnderline) {
  m_bBold = bBold;
  m_bItalic = bItalic;
  m_bUnderline = bUnderline;
  SetFontHelper();
}

void CVEdit::SetTextColor(COLORREF cr) { m_crText = cr; }

void CVEdit::SetBkColor(COLORREF cr) {
  m_crBk = cr;
  m_brBk.DeleteObject();
  m_brBk.CreateSolidBrush(cr);
}

void CVEdit::SetFontHelper() {
  delete m_pFont;
  m_pFont = MakeFont(m_nFontSize, m_strFaceName, m_bBold, m_bItalic, m_bUnderline, DEFAULT_CHARSET);
  if (!::IsWindow(m_hWnd)) return;
  SetFont(m_pFont, TRUE);
  // One pixel wider and back: the non-client area is worked out again for
  // the new font.
  CRect wr;
  GetWindowRect(&wr);
  SetWindowPos(nullptr, 0, 0, wr.Width() + 1, wr.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(nullptr, 0, 0, wr.Width(), wr.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window is attached to the object by now, whether created or subclassed, so SetFontHelper
// finds m_hWnd and applies the font.
void CVEdit::PreSubclassWindow() {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_pFont->GetSafeHandle()), FALSE);
  SetFontHelper();
  CEdit::PreSubclassWindow();
}

// Centres the line by moving the top of the client area down. With a window height of 40 and a
// text height of 16, x is (40 - 16 - 4) / 2 = 10 and the top moves by 9. With a height of 20, x is
// 0 and a is -1, so a window this low keeps its top.
void CVEdit::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  if (m_pFont && m_pFont->GetSafeHandle()) {
    int h = 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(m_pFont);
    h = dc.GetTextExtent(CString("编辑框VCenterAlign")).cy;
    dc.SelectObject(old);
    RECT& r = lpncsp->rgrc[0];
    const double x = (r.bottom - r.top - h - 4) / 2.0;
    const int a = static_cast<int>(std::ceil(x)) - 1;
    if (a >= 0) r.top += a;
  }
  // The base call comes last, so that it takes the borders off the rectangle already shifted.
  CEdit::OnNcCalcSize(bCalcValidRects, lpncsp);
}

// Fills the strips above and below the client area, which the edit control does not paint itself.
void CVEdit::DrawBkAndFrame() {
  if (!::IsWindow(m_hWnd)) return;
  CDC* dc = GetDC();
  if (!dc) return;
  CRect wr, cr;
  GetWindowRect(&wr);
  ScreenToClient(&wr);
  // Two pixels on each side are left out, so the window's outer border is not painted over.
  wr.DeflateRect(2, 2);
  GetClientRect(&cr);
  CRect above(wr.left, wr.top, wr.right, cr.top);
  CRect below(wr.left, cr.bottom, wr.right, wr.bottom);
  if (!above.IsRectEmpty()) dc->FillRect(&above, &m_brBk);
  if (!below.IsRectEmpty()) dc->FillRect(&below, &m_brBk);
  dc->FrameRect(&wr, &m_brBk);
  ReleaseDC(dc);
}

HBRUSH CVEdit::CtlColor(CDC* pDC, UINT) {
  DrawBkAndFrame();
  pDC->SetTextColor(m_crText);
  pDC->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(m_brBk.GetSafeHandle());
}

// ---- CImageStatic ----

BEGIN_MESSAGE_MAP(CImageStatic, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CImageStatic::OnPaint() {
  // Built even when there is nothing to draw: it validates the window, and without that WM_PAINT
  // would keep coming.
  CPaintDC dc(this);
  if (m_pImageList && m_nImageIndex >= 0 && m_nImageIndex < m_pImageList->GetImageCount())
    m_pImageList->Draw(&dc, m_nImageIndex, CPoint(0, 0), ILD_TRANSPARENT);
}

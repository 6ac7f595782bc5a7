/*
 * Draws and runs mouse-aware buttons: CBMPButton shows one slice of an image strip, CXPButton
 * paints a centred caption, and CTextButton is a static text that posts a message when pressed.
 * Mouse handlers and setters only change members and invalidate the window; the next DrawItem or
 * OnPaint reads those members to pick a slice, font or colour. The two CButton classes ask for
 * tracking on a mouse move, turn hover on at WM_MOUSEHOVER, and drop both flags at WM_MOUSELEAVE.
 * CTextButton turns hover on at the move itself. CAnimalButton is a plain window with an empty
 * message map.
 */
#include "Panekit/controls/Buttons.h"

#include "common/MemoryDC.h"
#include "controls_internal.h"

namespace {

// Asks for one leave and one hover notification (hover after 1 ms).
BOOL RequestTracking(HWND h) {
  // Windows ends a request once its message has been sent, so tracking must be asked for again
  // after each leave.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, h, 1};
  return ::TrackMouseEvent(&tme);
}

// A colour with its top bit set, such as -1, stands for "not set". RGB() leaves the top byte at
// zero, so a real colour never tests as negative.
bool Negative(COLORREF c) { return static_cast<LONG>(c) < 0; }

}  // namespace

// ---- CBMPButton ----

IMPLEMENT_DYNAMIC(CBMPButton, CButton)

BEGIN_MESSAGE_MAP(CBMPButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_MOUSEHOVER, &CBMPButton::OnMouseHover)
  ON_MESSAGE(WM_MOUSELEAVE, &CBMPButton::OnMouseLeave)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBMPButton::CBMPButton()
    : m_nImageCount(2),
      m_crTransparent(RGB(0, 0, 0)),
      m_bDisabled(FALSE),
      m_bTracking(FALSE),
      m_bHover(FALSE),
      m_bCustomCursor(FALSE),
      m_hCursor(nullptr) {}

CBMPButton::~CBMPButton() = default;

// A failed load returns before the transparent colour, the image count and the window size are
// touched.
BOOL CBMPButton::SetButtonImage(UINT nResourceID, COLORREF crTransparent, LPCSTR lpszResourceType, UINT nSlices) {
  if (!m_Strip.LoadBitmapA(nResourceID, lpszResourceType, nSlices)) return FALSE;
  m_crTransparent = crTransparent;
  StripLoaded(nSlices);
  return TRUE;
}

// No slice count is passed on this path, so the strip is treated as holding four images.
BOOL CBMPButton::SetButtonImage(CString strPath, COLORREF crTransparent) {
  if (!m_Strip.LoadBitmapA(strPath)) return FALSE;
  m_crTransparent = crTransparent;
  StripLoaded(4);
  return TRUE;
}

// Brings the image count to the two values DrawItem handles: 4 or more slices give 4, anything
// less gives 2, so 3 slices are drawn as a two-image button. The window then shrinks or grows to
// one slice with its top left corner kept. Without a window only the count and m_rcImage are set,
// and the window is not resized.
void CBMPButton::StripLoaded(UINT nSlices) {
  m_nImageCount = nSlices >= 4 ? 4 : 2;
  const int w = m_Strip.GetSliceWidth(), h = m_Strip.GetHeight();
  m_rcImage = CRect(0, 0, w, h);
  if (!::IsWindow(m_hWnd)) return;
  m_rcWindow = panekit::RectInParent(this);
  m_rcWindow.right = m_rcWindow.left + w;
  m_rcWindow.bottom = m_rcWindow.top + h;
  MoveWindow(m_rcWindow.left, m_rcWindow.top, w, h, TRUE);
}

// Only m_bDisabled changes, not the enabled state of the window itself. Mouse messages keep
// arriving, and the button-down handlers hold back the clicks.
void CBMPButton::SetButtonEnable() {
  m_bDisabled = FALSE;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CBMPButton::SetButtonDisable() {
  m_bDisabled = TRUE;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// The tip is created on the first call, which needs an existing window; text given earlier is
// dropped.
void CBMPButton::SetToolTipText(CString strText) {
  if (!::IsWindow(m_hWnd)) return;
  if (::IsWindow(m_ToolTip.m_hWnd)) {  // a second text replaces the first
    m_ToolTip.UpdateTipText(strText, this);
    return;
  }
  if (!m_ToolTip.Create(this, 0)) return;
  m_ToolTip.Activate(TRUE);
  // With no rectangle given, the whole button is the tool.
  m_ToolTip.AddTool(this, strText);
}

// From the first call on, OnSetCursor uses this handle, and a null handle then hides the pointer
// over the button. The handle is stored, not copied, so it must stay valid while the button can
// show it.
void CBMPButton::SetCursor(HICON hCursor) {
  m_hCursor = hCursor;
  m_bCustomCursor = TRUE;
}

void CBMPButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (m_nImageCount == 4)
    DrawItemFourImage(pDC, lpDrawItemStruct);
  else if (m_nImageCount == 2)
    DrawItemTwoImage(pDC, lpDrawItemStruct);
}

// Disabled wins over pressed, and pressed over hover: slice 0 is normal, 1 hover, 2 pressed, 3
// disabled. A disabled button under the mouse therefore still shows slice 3.
void CBMPButton::DrawItemFourImage(CDC* pDC, DRAWITEMSTRUCT* lpDrawItemStruct) {
  int slice = 0;
  if (m_bDisabled)
    slice = 3;
  else if (lpDrawItemStruct->itemState & ODS_SELECTED)
    slice = 2;
  else if (m_bHover)
    slice = 1;
  m_Strip.Draw(pDC, slice, 0, 0, m_crTransparent);
}

// The order differs from the four-image strip: here slice 0 is the pressed or hover picture and
// slice 1 the resting one. Testing m_bDisabled first keeps a disabled button on slice 1 even while
// m_bHover is set.
void CBMPButton::DrawItemTwoImage(CDC* pDC, DRAWITEMSTRUCT* lpDrawItemStruct) {
  int slice = 1;
  if (m_bDisabled)
    slice = 1;
  else if (lpDrawItemStruct->itemState & ODS_SELECTED)
    slice = 0;
  else if (m_bHover)
    slice = 0;
  m_Strip.Draw(pDC, slice, 0, 0, m_crTransparent);
}

BOOL CBMPButton::PreTranslateMessage(MSG* pMsg) {
  // The tip learns of mouse activity through this relay. It has to come before the base call,
  // which may consume the message.
  if (::IsWindow(m_ToolTip.m_hWnd)) m_ToolTip.RelayEvent(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

void CBMPButton::OnMouseMove(UINT nFlags, CPoint point) {
  // Keeping the call's result means a failed request is tried again on the next move, while a
  // successful one is not repeated until OnMouseLeave clears the flag. Repeating it would restart
  // the hover timer.
  if (!m_bTracking) m_bTracking = RequestTracking(m_hWnd);
  CButton::OnMouseMove(nFlags, point);
}

// Without the base call the button neither captures the mouse nor enters its pressed state, so
// releasing the mouse produces no click notification.
void CBMPButton::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bDisabled) return;  // no click while disabled
  CButton::OnLButtonDown(nFlags, point);
}

// An owner-draw button takes a double click as a press as well.
void CBMPButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The second press of a quick pair arrives here and not in OnLButtonDown, so the check is needed
  // in both.
  if (m_bDisabled) return;
  CButton::OnLButtonDblClk(nFlags, point);
}

BOOL CBMPButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (m_bCustomCursor) {
    ::SetCursor(m_hCursor);
    // TRUE ends the processing, otherwise the default handling would put the class cursor back.
    return TRUE;
  }
  return CButton::OnSetCursor(pWnd, nHitTest, message);
}

LRESULT CBMPButton::OnMouseHover(WPARAM, LPARAM) {
  m_bHover = TRUE;
  Invalidate(TRUE);
  return 0;
}

LRESULT CBMPButton::OnMouseLeave(WPARAM, LPARAM) {
  // The leave message used up the tracking request; clearing the flag lets the next OnMouseMove
  // make a new one.
  m_bTracking = FALSE;
  m_bHover = FALSE;
  Invalidate(TRUE);
  return 0;
}

// Reports the background as done, so Invalidate(TRUE) does not flash an erased button before
// DrawItem runs.
BOOL CBMPButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- CXPButton ----

IMPLEMENT_DYNCREATE(CXPButton, CButton)

BEGIN_MESSAGE_MAP(CXPButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CXPButton::OnMouseLeave)
  ON_MESSAGE(WM_MOUSEHOVER, &CXPButton::OnMouseHover)
END_MESSAGE_MAP()

CXPButton::CXPButton()
    : m_bHover(FALSE),
      m_bTracking(FALSE),
      m_bFocus(FALSE),
      m_bUnderlineAlways(FALSE),
      m_crBackground(RGB(255, 255, 245)),
      m_crText(static_cast<COLORREF>(-1)),
      m_bPressedLook(FALSE) {
  // The outline has the same colour as the default m_crBackground. The hover set is orange and the
  // focus set blue, each with 3 pixel sides and 2 pixel top and bottom; DrawInsideBorder chooses
  // between them.
  m_penOutline.CreatePen(PS_INSIDEFRAME, 1, RGB(255, 255, 245));
  m_penHoverLeft.CreatePen(PS_INSIDEFRAME, 3, RGB(250, 196, 88));
  m_penHoverTop.CreatePen(PS_INSIDEFRAME, 2, RGB(252, 210, 121));
  m_penHoverRight.CreatePen(PS_INSIDEFRAME, 3, RGB(251, 202, 106));
  m_penHoverBottom.CreatePen(PS_INSIDEFRAME, 2, RGB(229, 151, 0));
  m_penFocusLeft.CreatePen(PS_INSIDEFRAME, 3, RGB(153, 198, 252));
  m_penFocusTop.CreatePen(PS_INSIDEFRAME, 2, RGB(162, 201, 255));
  m_penFocusRight.CreatePen(PS_INSIDEFRAME, 3, RGB(162, 189, 252));
  m_penFocusBottom.CreatePen(PS_INSIDEFRAME, 2, RGB(162, 201, 255));
  m_brHover.CreateSolidBrush(RGB(222, 223, 236));
  m_brNormal.CreateSolidBrush(RGB(222, 223, 236));
  m_fontNormal.CreateFont(12, 6, 0, 0, 300, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
  // Matches m_fontNormal except for the underline, so switching fonts on hover does not change the
  // size of the caption.
  m_fontUnderline.CreateFont(12, 6, 0, 0, 300, FALSE, TRUE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "宋体");
}

CXPButton::~CXPButton() = default;

// This runs both for a created window and for one attached from a dialog, so either way the button
// is owner-drawn and DrawItem gets called.
void CXPButton::PreSubclassWindow() {
  ModifyStyle(0, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

// Centres the text using the font already selected in pDC, so the caller must select it first. In
// a rectangle 80 wide, a text 30 wide starts at 40 - 15 = 25, or at 26 while pressed, because the
// pressed caption moves one pixel right and down.
void CXPButton::DrawCaption(CDC* pDC, const CRect& rect, const CString& strText, UINT nState) {
  if (strText.IsEmpty()) return;
  CSize sz = pDC->GetTextExtent(strText);
  CPoint c = rect.CenterPoint();
  int x = c.x - sz.cx / 2, y = c.y - sz.cy / 2;
  if (nState & ODS_SELECTED) {
    ++x;
    ++y;
  }
  const COLORREF oldText = pDC->GetTextColor();
  // A negative m_crText, the default, keeps the text colour the DC already has.
  if (!Negative(m_crText)) pDC->SetTextColor(m_crText);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  if (nState & ODS_DISABLED)
    pDC->DrawState(CPoint(x, y), sz, static_cast<LPCTSTR>(strText), DST_PREFIXTEXT | DSS_DISABLED, TRUE, 0,
                   static_cast<HBRUSH>(nullptr));
  else
    pDC->TextOut(x, y, strText);
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldText);
}

void CXPButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* pTarget = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  CMemoryDC dc(pTarget, &rect);
  const UINT state = lpDrawItemStruct->itemState;
  CString text;
  GetWindowText(text);
  // A negative m_crBackground skips the fill.
  if (!Negative(m_crBackground)) dc.FillSolidRect(&rect, m_crBackground);
  m_bFocus = (state & ODS_FOCUS) != 0;
  m_bPressedLook = (state & (ODS_FOCUS | ODS_SELECTED | ODS_DEFAULT)) != 0;
  rect.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
  CFont* oldFont = dc.SelectObject(m_bHover || m_bUnderlineAlways ? &m_fontUnderline : &m_fontNormal);
  DrawCaption(&dc, rect, text, state);
  // The member font must be out of the DC before dc is destroyed at the end of the method.
  dc.SelectObject(oldFont);
}

// Layers the button from back to front: rounded outline, fill, inner border, caption. Hover shows
// here as a border, where DrawItem underlines the text.
void CXPButton::DrawItem_Old(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* pTarget = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  CMemoryDC dc(pTarget, &rect);
  const UINT state = lpDrawItemStruct->itemState;
  CString text;
  GetWindowText(text);
  CPen* oldPen = dc.SelectObject(&m_penOutline);
  dc.RoundRect(&rect, CPoint(10, 10));
  dc.SelectObject(oldPen);
  // Both flags must be set before the fill and the border, since GradientColor reads
  // m_bPressedLook and DrawInsideBorder reads m_bFocus.
  m_bFocus = (state & ODS_FOCUS) != 0;
  m_bPressedLook = (state & (ODS_FOCUS | ODS_SELECTED | ODS_DEFAULT)) != 0;
  rect.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
  CBrush* oldBrush = dc.SelectObject(m_bHover ? &m_brHover : &m_brNormal);
  DoGradientFill(&dc, rect);
  if (m_bFocus || m_bHover) DrawInsideBorder(&dc, rect);
  dc.SelectObject(oldBrush);
  CFont* oldFont = dc.SelectObject(&m_fontNormal);
  DrawCaption(&dc, rect, text, state);
  dc.SelectObject(oldFont);
}

// Darkens from white as i goes from 0 to 63. At i = 63 the resting look gives 255 - 21 = 234 for
// red and green and 255 - 12 = 243 for blue, a bluish tint; hovered with the pressed look it gives
// 240 and 234, a yellowish one.
COLORREF CXPButton::GradientColor(int i) const {
  const int rg = 255 - (m_bHover ? i / 4 : i / 3);
  const int b = 255 - (!m_bPressedLook ? i / 5 : m_bHover ? i / 3 : i / 4);
  return RGB(rg, rg, b);
}

// The gradient appears only with a negative m_crBackground; any other value gives a flat fill one
// pixel inside the rectangle.
void CXPButton::DoGradientFill(CDC* pDC, CRect rect) {
  if (!Negative(m_crBackground)) {
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    pDC->FillSolidRect(&inner, m_crBackground);
    return;
  }
  CBrush brushes[64];
  for (int i = 0; i < 64; ++i) brushes[i].CreateSolidBrush(GradientColor(i));
  const int height = rect.bottom - rect.top;
  for (int r = 0; r < height; ++r) {
    CRect row(rect.left, rect.top + r, rect.right, rect.top + r + 1);
    // Spreads the 64 shades over the height: with 20 rows, row 0 takes brush 0 and row 19 takes 63
    // * 19 / 20 = 59. As r stays below height the index stays below 63, and a zero height never
    // reaches the division.
    pDC->FillRect(&row, &brushes[63 * r / height]);
  }
}

void CXPButton::DrawInsideBorder(CDC* pDC, CRect rect) {
  // Hover beats focus: the blue focus pens appear only on a focused button without the mouse over
  // it.
  const bool hoverPens = !m_bFocus || m_bHover;
  CPen* left = hoverPens ? &m_penHoverLeft : &m_penFocusLeft;
  CPen* right = hoverPens ? &m_penHoverRight : &m_penFocusRight;
  CPen* top = hoverPens ? &m_penHoverTop : &m_penFocusTop;
  CPen* bottom = hoverPens ? &m_penHoverBottom : &m_penFocusBottom;
  const CPoint oldPos = pDC->GetCurrentPosition();
  CPen* oldPen = pDC->SelectObject(left);
  pDC->MoveTo(rect.left, rect.bottom - 3);
  pDC->LineTo(rect.left, rect.top + 2);
  pDC->SelectObject(right);
  pDC->MoveTo(rect.right - 1, rect.bottom - 3);
  pDC->LineTo(rect.right - 1, rect.top + 2);
  pDC->SelectObject(top);
  pDC->MoveTo(rect.left + 2, rect.top);
  pDC->LineTo(rect.right - 2, rect.top);
  pDC->SelectObject(bottom);
  pDC->MoveTo(rect.left + 2, rect.bottom);
  pDC->LineTo(rect.right - 2, rect.bottom);
  pDC->SelectObject(oldPen);
  pDC->MoveTo(oldPos);
}

void CXPButton::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bTracking) m_bTracking = RequestTracking(m_hWnd);
  CButton::OnMouseMove(nFlags, point);
}

LRESULT CXPButton::OnMouseHover(WPARAM, LPARAM) {
  m_bHover = TRUE;
  Invalidate(TRUE);
  SendMessage(BM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(::LoadCursor(nullptr, IDC_HAND)));
  return 1;
}

LRESULT CXPButton::OnMouseLeave(WPARAM, LPARAM) {
  m_bTracking = FALSE;
  m_bHover = FALSE;
  Invalidate(FALSE);
  SendMessage(BM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(::LoadCursor(nullptr, IDC_ARROW)));
  return 0;
}

// ---- CTextButton ----

IMPLEMENT_DYNAMIC(CTextButton, CStatic)

BEGIN_MESSAGE_MAP(CTextButton, CStatic)
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_CREATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_PAINT()
  ON_MESSAGE(WM_MOUSELEAVE, &CTextButton::OnMouseLeave)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTextButton::CTextButton()
    : m_bTrackRequests(TRUE),
      m_pNormalFont(nullptr),
      m_crNormal(RGB(87, 96, 101)),
      m_pSelectFont(nullptr),
      m_crSelect(RGB(196, 197, 199)),
      m_bHover(FALSE),
      m_hTarget(nullptr),
      m_nMsg(0),
      m_wParam(0),
      m_lParam(0) {}

CTextButton::~CTextButton() = default;

// OnPaint draws m_strText, not the window text, so the visible text has to be changed through
// here.
void CTextButton::SetText(CString strText, BOOL bRedraw) {
  m_strText = strText;
  if (bRedraw && ::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// The font is created only while no font is set. A later call, or one made after a colour scheme
// supplied a font, changes just the colour. The size is in tenths of a point, so 90 means 9
// points.
void CTextButton::SetNormalFont(CString strFace, int nPointSize, COLORREF crColor) {
  if (!m_pNormalFont && m_fontNormalOwn.CreatePointFont(nPointSize, strFace)) m_pNormalFont = &m_fontNormalOwn;
  m_crNormal = crColor;
}

void CTextButton::SetSelectFont(CString strFace, int nPointSize, COLORREF crColor) {
  if (!m_pSelectFont && m_fontSelectOwn.CreatePointFont(nPointSize, strFace)) m_pSelectFont = &m_fontSelectOwn;
  m_crSelect = crColor;
}

// Keeps the window handle and not the CWnd, so the target's window should exist before this call.
// A rejected call leaves the earlier target in place.
BOOL CTextButton::SetMsgHandle(CWnd* pTarget, int nMsg, UINT wParam, LONG lParam) {
  if (!pTarget || nMsg <= 0) return FALSE;
  m_hTarget = pTarget->GetSafeHwnd();
  m_nMsg = static_cast<UINT>(nMsg);
  m_wParam = wParam;
  m_lParam = lParam;
  return TRUE;
}

// Scheme fonts belong to the colour setting. If they were taken over but m_pColorFontSetting is
// now null, pFont is not handed out; the control's own font is used, or null if none was created.
CFont* CTextButton::Usable(CFont* pFont, const CFont& own) const {
  if (!m_bSchemeFonts || m_pColorFontSetting) return pFont;
  return own.GetSafeHandle() ? const_cast<CFont*>(&own) : nullptr;
}

void CTextButton::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  // A null setting leaves the fonts, the colours and m_bSchemeFonts as they were.
  if (!pSetting) return;
  m_bSchemeFonts = TRUE;
  // Both states share font 0, so under a scheme hover shows through the colour alone.
  m_pNormalFont = m_pSelectFont = pSetting->GetFont(0);
  m_crNormal = pSetting->GetColor(42);
  m_crSelect = pSetting->GetColor(14);
}

void CTextButton::PreSubclassWindow() {
  // Takes over the text of the attached window, replacing whatever SetText stored before.
  if (::IsWindow(m_hWnd)) GetWindowText(m_strText);
  CStatic::PreSubclassWindow();
}

BOOL CTextButton::OnSetCursor(CWnd*, UINT, UINT) {
  ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
  return TRUE;
}

void CTextButton::OnMouseMove(UINT nFlags, CPoint point) {
  m_bHover = TRUE;
  Invalidate(TRUE);
  // A successful request leaves the flag set, so each move renews the tracking, including the
  // first move after a leave.
  if (m_bTrackRequests) m_bTrackRequests = RequestTracking(m_hWnd);
  CStatic::OnMouseMove(nFlags, point);
}

int CTextButton::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CStatic::OnCreate(lpCreateStruct) == -1) return -1;
  return 0;
}

void CTextButton::OnLButtonDown(UINT nFlags, CPoint point) {
  Invalidate(TRUE);
  // Zero means no message was set. Posting lets this handler finish before the target reacts, so
  // the target may even destroy the control in response.
  if (m_nMsg) ::PostMessage(m_hTarget, m_nMsg, m_wParam, m_lParam);
  CStatic::OnLButtonDown(nFlags, point);
}

void CTextButton::OnPaint() {
  // Must be constructed even when there is no font to draw with: it validates the window, and
  // without that WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  CFont* font = m_bHover ? GetSelectFont() : GetNormalFont();
  if (!font) return;
  CFont* oldFont = dc.SelectObject(font);
  dc.SetTextColor(m_bHover ? m_crSelect : m_crNormal);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(m_strText, &rc, DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(oldFont);
}

LRESULT CTextButton::OnMouseLeave(WPARAM, LPARAM) {
  m_bHover = FALSE;
  // The text is drawn transparently and OnEraseBkgnd paints nothing, so the parent has to redraw
  // the area beneath to remove the hover text.
  if (CWnd* parent = GetParent()) {
    CRect rc = panekit::RectInParent(this);
    parent->InvalidateRect(&rc, TRUE);
  }
  Invalidate(TRUE);
  return 0;
}

BOOL CTextButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- CAnimalButton ----

IMPLEMENT_DYNAMIC(CAnimalButton, CWnd)

BEGIN_MESSAGE_MAP(CAnimalButton, CWnd)
END_MESSAGE_MAP()

CAnimalButton::CAnimalButton() = default;
CAnimalButton::~CAnimalButton() = default;

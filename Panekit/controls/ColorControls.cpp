/*
 * Gives edit and static controls their own colours and paints a digit code, a moving gradient and
 * a progress bar. In the coloured controls a setter stores the colour, rebuilds the matching brush
 * and redraws if a window exists; CtlColor later hands colour and brush to Windows. The painted
 * controls keep a small state (code, step or position), change it on a click, a timer tick or a
 * call, and invalidate so that OnPaint shows it. Colours can be set before the window exists.
 */
#include "Panekit/controls/ColorControls.h"

#include <algorithm>
#include <cstdlib>

#include "common/CommUtil.h"
#include "wincompat/Clock.h"

namespace {

// RDW_UPDATENOW paints before RedrawWindow returns, so a new colour shows even if the caller does
// not get back to its message loop soon.
constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
// This is the timer's identifier; the interval is given in Start.
constexpr UINT_PTR kProgressTimer = 100;

void Recreate(CBrush& brush, COLORREF cr) {
  // The CBrush must let go of its old handle before it can take a new one.
  brush.DeleteObject();
  brush.CreateSolidBrush(cr);
}

// The answer of a control to its own colour question.
HBRUSH Answer(CDC* pDC, COLORREF back, COLORREF text, const CBrush& brush) {
  // The background colour fills behind the letters and the brush fills the rest of the control, so
  // the two must match. The brush stays owned by the control, since Windows does not delete it.
  pDC->SetBkColor(back);
  pDC->SetTextColor(text);
  return static_cast<HBRUSH>(brush.GetSafeHandle());
}

}  // namespace

// ---- CColorEdit ----

IMPLEMENT_DYNAMIC(CColorEdit, CCommEdit)

BEGIN_MESSAGE_MAP(CColorEdit, CCommEdit)
END_MESSAGE_MAP()

CColorEdit::CColorEdit() : m_crBkgnd(::GetSysColor(COLOR_BTNFACE)), m_crText(RGB(0, 0, 0)) {
  m_brBkgnd.CreateSolidBrush(m_crBkgnd);
}

CColorEdit::~CColorEdit() = default;

void CColorEdit::Redraw() {
  if (::IsWindow(m_hWnd)) RedrawWindow(nullptr, nullptr, kRedrawNow);
}

void CColorEdit::SetTextColor(COLORREF cr) {
  m_crText = cr;
  Redraw();
}

void CColorEdit::SetBkColor(COLORREF cr) {
  m_crBkgnd = cr;
  Recreate(m_brBkgnd, cr);
  Redraw();
}

// Making the field editable resets the background to white, so a colour given to SetBkColor has to
// be set again afterwards. TRUE keeps the current background. Without a window the colour is still
// stored, but no message is sent and the result is FALSE.
BOOL CColorEdit::SetReadOnly(BOOL bReadOnly) {
  if (bReadOnly != TRUE) m_crBkgnd = RGB(255, 255, 255);
  Recreate(m_brBkgnd, m_crBkgnd);
  Redraw();
  if (!::IsWindow(m_hWnd)) return FALSE;
  return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}

HBRUSH CColorEdit::CtlColor(CDC* pDC, UINT) { return Answer(pDC, m_crBkgnd, m_crText, m_brBkgnd); }

// ---- CColorStatic ----

IMPLEMENT_DYNAMIC(CColorStatic, CStatic)

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CColorStatic::CColorStatic() : m_crBkgnd(RGB(255, 255, 255)), m_crText(RGB(0, 0, 0)) {
  m_brBkgnd.CreateSolidBrush(m_crBkgnd);
}

CColorStatic::~CColorStatic() = default;

// With bRedraw FALSE the colour is only stored, so several changes can share one redraw.
void CColorStatic::SetBkColor(COLORREF cr, BOOL bRedraw) {
  m_crBkgnd = cr;
  Recreate(m_brBkgnd, cr);
  if (bRedraw && ::IsWindow(m_hWnd)) RedrawWindow(nullptr, nullptr, kRedrawNow);
}

void CColorStatic::SetTextColor(COLORREF cr, BOOL bRedraw) {
  m_crText = cr;
  if (bRedraw && ::IsWindow(m_hWnd)) RedrawWindow(nullptr, nullptr, kRedrawNow);
}

// Runs when the parent reflects its colour message back to the control. The brush is used after
// the return, which is why it is a member and not a local.
HBRUSH CColorStatic::CtlColor(CDC* pDC, UINT) { return Answer(pDC, m_crBkgnd, m_crText, m_brBkgnd); }

// ---- CZVDyanEdit ----

IMPLEMENT_DYNAMIC(CZVDyanEdit, CEdit)

BEGIN_MESSAGE_MAP(CZVDyanEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CZVDyanEdit::CZVDyanEdit()
    : m_crText(::GetSysColor(COLOR_WINDOWTEXT)), m_crBack(::GetSysColor(COLOR_WINDOW)) {
  m_font.CreatePointFont(60, "微软雅黑");
  m_brBack.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
}

CZVDyanEdit::~CZVDyanEdit() = default;

void CZVDyanEdit::SetTextColor(COLORREF cr) {
  m_crText = cr;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CZVDyanEdit::SetBackColor(COLORREF cr) {
  m_crBack = cr;
  Recreate(m_brBack, cr);
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CZVDyanEdit::SetTextFont(const LOGFONT& lf) {
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
  if (!::IsWindow(m_hWnd)) return;
  SetFont(&m_font, TRUE);
  Invalidate(TRUE);
}

// Reports m_font, which the window itself receives only through SetTextFont.
BOOL CZVDyanEdit::GetTextFont(LOGFONT& lf) {
  if (!m_font.GetSafeHandle()) return FALSE;
  return m_font.GetLogFont(&lf) != 0;
}

HBRUSH CZVDyanEdit::CtlColor(CDC* pDC, UINT) { return Answer(pDC, m_crBack, m_crText, m_brBack); }

// The text's height h in the window's font; the default frame gives the
// borders around the standard client area C of the proposed window
// rectangle W. The gap p above and below the text is (C's height - h) / 2,
// never below 0, so the result depends on W and the font only: the same at
// every recalculation, and no gap for a font taller than the field.
void CZVDyanEdit::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  // On entry rgrc[0] is the proposed window rectangle and on return it must be the client area, so
  // it is copied before CEdit overwrites it.
  const CRect window(lpncsp->rgrc[0]);
  int h = 0;
  if (CDC* dc = GetDC()) {
    CFont* font = GetFont();
    // A DC from GetDC does not come with the control's font, so it is selected for measuring.
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    CRect calc(0, 0, 0, 0);
    dc->DrawText("Ky", 2, &calc, DT_CALCRECT);
    h = calc.Height();
    if (old) dc->SelectObject(old);
    ReleaseDC(dc);
  }
  CEdit::OnNcCalcSize(bCalcValidRects, lpncsp);  // the default frame
  const CRect client(lpncsp->rgrc[0]);
  // Example: a 100 x 30 window with a 2 pixel frame gives v = e = 2 and a client height of 26. For
  // h = 16, p is 5, the upper strip covers rows 2 to 7, the lower one 23 to 28, and the client
  // area keeps exactly 16 rows.
  const int v = ((client.top - window.top) + (window.bottom - client.bottom)) / 2;
  const int e = ((client.left - window.left) + (window.right - client.right)) / 2;
  const int p = std::max(0, (client.Height() - h) / 2);
  const int w = window.Width(), hw = window.Height();
  // The strips are relative to the window's top left corner, as the CWindowDC in OnNcPaint
  // expects.
  m_rcUpper = CRect(e, v, w - e, v + p);
  // The limit hw - v keeps the lower strip from starting past the frame when the font is taller
  // than the field.
  m_rcLower = CRect(e, std::min(v + p + h, hw - v), w - e, hw - v);
  lpncsp->rgrc[0] = client;
  lpncsp->rgrc[0].top += p;
  lpncsp->rgrc[0].bottom = std::max(lpncsp->rgrc[0].top, client.bottom - p);
}

void CZVDyanEdit::OnNcPaint() {
  // The standard frame comes first. The strips lie outside the client area, where normal painting
  // does not reach, so they are filled here in the edit's background colour.
  Default();
  CWindowDC dc(this);
  dc.FillRect(&m_rcUpper, &m_brBack);
  dc.FillRect(&m_rcLower, &m_brBack);
}

UINT CZVDyanEdit::OnGetDlgCode() {
  // A window attached after its creation may not have been through OnNcCalcSize yet.
  // SWP_FRAMECHANGED forces that calculation without moving or resizing. If the font leaves no
  // gap, the strip stays empty and the same result is computed again on the next query.
  if (m_rcUpper.IsRectEmpty())
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  return static_cast<UINT>(Default());
}

// ---- CRandomCodeStatic ----

IMPLEMENT_DYNAMIC(CRandomCodeStatic, CStatic)

BEGIN_MESSAGE_MAP(CRandomCodeStatic, CStatic)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CRandomCodeStatic::CRandomCodeStatic() : m_szCode{}, m_crText(0), m_crBack(0) {}

CRandomCodeStatic::~CRandomCodeStatic() = default;

void CRandomCodeStatic::CreateRandomCode() {
  static const char kDigits[] = "0123456789";
  std::srand(static_cast<unsigned>(wincompat::NowSeconds()));
  std::fill(std::begin(m_szCode), std::end(m_szCode), '\0');
  for (int i = 0; i < 4; ++i) m_szCode[i] = kDigits[std::rand() % 10];
  // Drawn once and used for both colours, so the text is the complement of the background: a
  // channel of 40 gives 255 - 40 = 215.
  const int a = std::rand(), b = std::rand(), c = std::rand();
  m_crBack = RGB(c % 255, b % 255, a % 255);
  m_crText = RGB(255 - c % 255, 255 - b % 255, 255 - a % 255);
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CRandomCodeStatic::PreSubclassWindow() {
  // Ensures there is a code and a colour pair before the first paint.
  CreateRandomCode();
  CStatic::PreSubclassWindow();
}

void CRandomCodeStatic::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  const int saved = dc.SaveDC();
  dc.FillSolidRect(&rc, m_crBack);
  dc.SetTextColor(m_crText);
  // The count of 4 matches the digits that CreateRandomCode writes.
  dc.DrawText(m_szCode, 4, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc.RestoreDC(saved);
}

void CRandomCodeStatic::OnLButtonDown(UINT nFlags, CPoint point) {
  CreateRandomCode();
  CStatic::OnLButtonDown(nFlags, point);
}

// ---- CGradualProgressCtrl ----

IMPLEMENT_DYNAMIC(CGradualProgressCtrl, CStatic)

BEGIN_MESSAGE_MAP(CGradualProgressCtrl, CStatic)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CGradualProgressCtrl::CGradualProgressCtrl()
    : m_crStart(RGB(89, 10, 71)), m_crEnd(RGB(88, 64, 168)), m_nStep(0) {}

CGradualProgressCtrl::~CGradualProgressCtrl() = default;

// Setting a timer with the same identifier replaces the running one, so repeated calls do not add
// up. The animation goes on from the last m_nStep unless Reset was called.
void CGradualProgressCtrl::Start() {
  if (!::IsWindow(m_hWnd)) return;
  ShowWindow(SW_RESTORE);
  SetTimer(kProgressTimer, 10, nullptr);
}

void CGradualProgressCtrl::End() {
  if (!::IsWindow(m_hWnd)) return;
  KillTimer(kProgressTimer);
  ShowWindow(SW_HIDE);
}

void CGradualProgressCtrl::Reset() { m_nStep = 0; }

void CGradualProgressCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kProgressTimer) {
    CStatic::OnTimer(nIDEvent);
    return;
  }
  // The step runs from 0 to 100 and starts over, so at 10 ms per tick a cycle takes at least about
  // a second.
  if (++m_nStep > 100) m_nStep = 0;
  Invalidate(TRUE);
}

void CGradualProgressCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // Red is the lowest byte of a COLORREF, so adding the step brightens red only. The start colour
  // goes from 89 to at most 189 and the end colour from 88 to 188, with no carry into green; a
  // start value of red above 155 would break that.
  DrawGradientRect(dc.GetSafeHdc(), 0, rc, m_crStart + static_cast<COLORREF>(m_nStep),
                   m_crEnd + static_cast<COLORREF>(m_nStep), 100);
}

BOOL CGradualProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- CZVDyanProgress ----

IMPLEMENT_DYNAMIC(CZVDyanProgress, CStatic)

BEGIN_MESSAGE_MAP(CZVDyanProgress, CStatic)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CZVDyanProgress::CZVDyanProgress()
    : m_pBkBrush(new CBrush(RGB(0, 0, 0))), m_pBarBrush(new CBrush(RGB(13, 123, 201))), m_nPos(0) {}

CZVDyanProgress::~CZVDyanProgress() {
  delete m_pBkBrush;
  delete m_pBarBrush;
}

void CZVDyanProgress::SetPos(int nPos) {
  // The clamp keeps the filled part in OnPaint within the client width.
  m_nPos = std::clamp(nPos, 0, 100);
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CZVDyanProgress::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // Rounds down: at position 33 a width of 150 gives 49 filled pixels. The rest begins at that
  // same pixel, so the two rectangles cover the client area without gap or overlap, and at 0 or
  // 100 one of them is empty.
  const int filled = static_cast<int>(rc.Width() * m_nPos / 100.0);
  CRect bar(rc.left, rc.top, rc.left + filled, rc.bottom);
  CRect rest(rc.left + filled, rc.top, rc.right, rc.bottom);
  dc.FillRect(&bar, m_pBarBrush);
  dc.FillRect(&rest, m_pBkBrush);
}

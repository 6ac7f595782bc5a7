/*
 * Shows the accounts and the state on the bar in one of two ways. Where the template has an
 * accounts field, the setters write into the template's fields and WindowProc colours them;
 * without it, DoPaint draws both texts as one line at the right. WindowProc also lays out the menu
 * bar again after the bar moves or changes size.
 */
#include "controls/CaptialBar.h"

#include "common/ColorFontSetting.h"
#include "xtp/XTPCommandBars.h"

IMPLEMENT_DYNAMIC(CCaptialBar, CDialogBar)

CCaptialBar::CCaptialBar() = default;
CCaptialBar::~CCaptialBar() = default;

namespace {
constexpr int kIdAccounts = 1661, kIdState = 1662;  // the template's texts, when it has them
}

void CCaptialBar::SetAccounts(LPCTSTR lpszAccounts) {
  // A null pointer counts as empty text. The text is kept even before the window exists, so
  // DoPaint can show it later.
  m_strAccounts = lpszAccounts ? lpszAccounts : "";
  if (!GetSafeHwnd()) return;
  if (GetDlgItem(kIdAccounts)) SetDlgItemText(kIdAccounts, m_strAccounts);
  Invalidate(TRUE);
}

void CCaptialBar::SetState(LPCTSTR lpszState) {
  m_strState = lpszState ? lpszState : "";
  if (!GetSafeHwnd()) return;
  if (GetDlgItem(kIdState)) SetDlgItemText(kIdState, m_strState);
  Invalidate(TRUE);
}

void CCaptialBar::LayoutMenuBar() {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  if (!parent || !m_pMenuBar || !m_pMenuBar->GetSafeHwnd()) return;
  // The bar paints around the menu bar, never over it.
  if (!(GetStyle() & WS_CLIPSIBLINGS)) ModifyStyle(0, WS_CLIPSIBLINGS);
  CRect rc;
  GetWindowRect(&rc);
  // The menu bar is placed in the parent's client coordinates, so the bar's own rectangle is
  // converted to them.
  parent->ScreenToClient(&rc);
  // A bar 800 wide gives the menu 400; an accounts field starting at 300 gives it 296 instead, and
  // a negative result becomes 0 below.
  int width = rc.Width() / 2;
  if (CWnd* text = GetDlgItem(kIdAccounts)) {
    CRect t;
    text->GetWindowRect(&t);
    ScreenToClient(&t);
    width = t.left - 4;
  }
  m_pMenuBar->SetWindowPos(&CWnd::wndTop, rc.left, rc.top, width > 0 ? width : 0, rc.Height(), SWP_NOACTIVATE);
}

LRESULT CCaptialBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORSTATIC && m_pColorFontSetting) {
    // The template's texts are fields of the scheme's panel colour.
    HDC dc = reinterpret_cast<HDC>(wParam);
    const COLORREF back = SchemeColor(common::kClrPanel, ::GetSysColor(COLOR_BTNFACE));
    ::SetTextColor(dc, SchemeColor(common::kClrText, ::GetSysColor(COLOR_BTNTEXT)));
    ::SetBkColor(dc, back);
    ::SetDCBrushColor(dc, back);
    // DC_BRUSH is a stock object that paints in the colour just set on the DC, so no brush has to
    // be kept or freed.
    return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
  }
  const LRESULT r = CDialogBar::WindowProc(message, wParam, lParam);
  // Runs after the base has handled the change; it moves the menu bar and not this window, so it
  // does not trigger itself.
  if (message == WM_WINDOWPOSCHANGED || message == WM_SIZE) LayoutMenuBar();
  return r;
}

CString CCaptialBar::GetInfoText() const {
  if (m_strAccounts.IsEmpty()) return m_strState;
  if (m_strState.IsEmpty()) return m_strAccounts;
  return m_strAccounts + "  " + m_strState;
}

void CCaptialBar::DoPaint(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(rc, SchemeColor(16, ::GetSysColor(COLOR_BTNFACE)));
  const CString text = GetInfoText();
  if (text.IsEmpty() || GetDlgItem(kIdAccounts)) return;  // the template's texts show it
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(SchemeColor(14, ::GetSysColor(COLOR_BTNTEXT)));
  CFont* font = SchemeFont(0);
  CFont* old = font ? pDC->SelectObject(font) : nullptr;
  rc.DeflateRect(6, 0);
  pDC->DrawText(text, rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (old) pDC->SelectObject(old);
}

void CCaptialBar::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  // The fields are windows of their own: they are painted anew with the bar.
  if (GetSafeHwnd()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

#include "controls/CaptialBar.h"

#include "common/ColorFontSetting.h"

IMPLEMENT_DYNAMIC(CCaptialBar, CDialogBar)

CCaptialBar::CCaptialBar() = default;
CCaptialBar::~CCaptialBar() = default;

void CCaptialBar::SetAccounts(LPCTSTR lpszAccounts) {
  m_strAccounts = lpszAccounts ? lpszAccounts : "";
  if (GetSafeHwnd()) Invalidate(TRUE);
}

void CCaptialBar::SetState(LPCTSTR lpszState) {
  m_strState = lpszState ? lpszState : "";
  if (GetSafeHwnd()) Invalidate(TRUE);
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
  if (text.IsEmpty()) return;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(SchemeColor(14, ::GetSysColor(COLOR_BTNTEXT)));
  CFont* font = SchemeFont(0);
  CFont* old = font ? pDC->SelectObject(font) : nullptr;
  rc.DeflateRect(6, 0);
  pDC->DrawText(text, rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (old) pDC->SelectObject(old);
}

void CCaptialBar::OnSetColorFontSeting(CColorFontSetting* pSetting) { CCommControl::OnSetColorFontSeting(pSetting); }

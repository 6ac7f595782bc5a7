#include "common/CommControl.h"

CCommSchemeUser::~CCommSchemeUser() {
  if (m_pColorFontSetting) m_pColorFontSetting->RemoveUser(this);
}

void CCommSchemeUser::Attach(CColorFontSetting* pSetting) {
  if (m_pColorFontSetting == pSetting) {
    if (pSetting) pSetting->AddUser(this);
    return;
  }
  if (m_pColorFontSetting) m_pColorFontSetting->RemoveUser(this);
  m_pColorFontSetting = pSetting;
  if (pSetting) pSetting->AddUser(this);
}

void CCommSchemeUser::SetColorFontSeting(CColorFontSetting* pSetting) {
  Attach(pSetting);
  OnSetColorFontSeting(pSetting);
}

void CCommSchemeUser::OnSetColorFontSeting(CColorFontSetting* pSetting) { Attach(pSetting); }

COLORREF CCommSchemeUser::SchemeColor(int nIndex, COLORREF crDefault) const {
  return m_pColorFontSetting ? m_pColorFontSetting->GetColor(nIndex) : crDefault;
}

CFont* CCommSchemeUser::SchemeFont(int nIndex) const {
  return m_pColorFontSetting ? m_pColorFontSetting->GetFont(nIndex) : nullptr;
}

void CCommControl::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommSchemeUser::OnSetColorFontSeting(pSetting);
  // During construction the object is not a window yet: the cast fails.
  if (CWnd* w = dynamic_cast<CWnd*>(this)) {
    if (w->m_hWnd && ::IsWindow(w->m_hWnd))
      ::RedrawWindow(w->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  }
}

#include "common/CommCommandBars.h"

#include <memory>

using namespace common;

CCommCommandBarsPaintManager::CCommCommandBarsPaintManager(CColorFontSetting* pSetting) : CCommTheme(pSetting) {}

void CCommCommandBarsPaintManager::RefreshMetrics() {
  CXTPPaintManager::RefreshMetrics();
  CColorFontSetting* s = m_pColorFontSetting;
  if (!s) {
    m_hFont = nullptr;
    return;
  }
  m_clrMenuBarFace = s->GetColor(kClrMenuBarBk);
  m_clrMenuBarText = s->GetColor(kClrMenuBarText);
  m_clrPopupFace = s->GetColor(kClrMenuBk);
  m_clrPopupText = s->GetColor(kClrMenuText);
  m_clrPopupGutter = s->GetColor(kClrFace);
  m_clrHighlight = s->GetColor(kClrHotBk);
  m_clrHighlightText = s->GetColor(kClrHotText);
  m_clrPressed = s->GetColor(kClrPressedBk);
  m_clrPressedText = s->GetColor(kClrText);
  m_clrDisabledText = s->GetColor(kClrDisabledText);
  m_clrSeparator = s->GetColor(kClrMenuSeparator);
  m_clrFrame = s->GetColor(kClrFrame);
  CFont* f = s->GetFont(kFontNormal);
  m_hFont = f ? static_cast<HFONT>(f->GetSafeHandle()) : nullptr;
}

IMPLEMENT_DYNAMIC(CCommMenuBar, CXTPMenuBar)

void CCommMenuBar::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  if (m_pCommandBars) {
    auto* pm = dynamic_cast<CCommCommandBarsPaintManager*>(m_pCommandBars->GetPaintManager());
    if (pm && !pm->GetColorFontSeting()) pm->SetColorFontSeting(pSetting);
  }
  if (GetSafeHwnd()) Refresh();
}

IMPLEMENT_DYNCREATE(CCommCommandBars, CXTPCommandBars)

CXTPMenuBar* CCommCommandBars::CreateMenuBarObject() { return new CCommMenuBar; }

CCommMenuBar* CCommCommandBars::SetMenuBar(LPCTSTR lpszTitle, UINT nID, CMenu* pMenu) {
  if (!pMenu || !::IsMenu(pMenu->GetSafeHmenu())) return nullptr;
  auto* bar = dynamic_cast<CCommMenuBar*>(CreateMenuBar(lpszTitle, nID, pMenu->GetSafeHmenu()));
  if (!bar) return nullptr;
  if (auto* pm = dynamic_cast<CCommCommandBarsPaintManager*>(GetPaintManager()))
    if (pm->GetColorFontSeting()) bar->SetColorFontSeting(pm->GetColorFontSeting());
  return bar;
}

BOOL TracePopMenuEx(CXTPCommandBars* pCommandBars, CMenu* pMenu, DWORD dwFlags, CPoint ptScreen, CWnd* pOwner, int) {
  if (pCommandBars)
    return CXTPCommandBars::TrackPopupMenu(pMenu, dwFlags, ptScreen.x, ptScreen.y, pOwner, nullptr, pOwner,
                                           pCommandBars);
  // Without command bars: the owner's scheme, through command bars of the
  // moment that paint with it.
  CCommSchemeUser* user = dynamic_cast<CCommSchemeUser*>(pOwner);
  CColorFontSetting* scheme = user ? user->GetColorFontSeting() : nullptr;
  CXTPCommandBars bars;
  if (scheme) bars.SetPaintManager(new CCommCommandBarsPaintManager(scheme));
  return CXTPCommandBars::TrackPopupMenu(pMenu, dwFlags, ptScreen.x, ptScreen.y, pOwner, nullptr, pOwner, &bars);
}

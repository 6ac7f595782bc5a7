// The command bars of the skinned library: the command bars that make a
// menu bar from a menu in hand (CCommCommandBars::SetMenuBar), the menu
// bar, the paint manager that paints bar and popups in the colour scheme,
// and TracePopMenuEx, the popup menus of the skinned windows.
//
// The paint manager's colours (scheme indexes): bar kClrMenuBarBk with
// kClrMenuBarText, popups kClrMenuBk with kClrMenuText, the gutter
// kClrFace, hot items kClrHotBk with kClrHotText, the open bar item
// kClrPressedBk with kClrText, disabled kClrDisabledText, separators
// kClrMenuSeparator, frames kClrFrame; the font is the scheme's font 0.
#pragma once
#include "common/CommControl.h"
#include "xtp/XTPCommandBars.h"

class CCommCommandBarsPaintManager : public CXTPPaintManager, public CCommTheme {
 public:
  explicit CCommCommandBarsPaintManager(CColorFontSetting* pSetting = nullptr);
  ~CCommCommandBarsPaintManager() override = default;
  // The scheme's colours and font (the system look without a scheme).
  void RefreshMetrics() override;
};

class CCommMenuBar : public CXTPMenuBar, public CCommControl {
  DECLARE_DYNAMIC(CCommMenuBar)
 public:
  CCommMenuBar() = default;
  ~CCommMenuBar() override = default;
  // Stores the scheme, hands it to a skinned paint manager of the command
  // bars that has none, and repaints.
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;
};

class CCommCommandBars : public CXTPCommandBars {
  DECLARE_DYNCREATE(CCommCommandBars)
 public:
  CCommCommandBars() = default;
  ~CCommCommandBars() override = default;
  // The menu bar showing a copy of pMenu (the caller keeps pMenu); null
  // without a site window or a menu.
  CCommMenuBar* SetMenuBar(LPCTSTR lpszTitle, UINT nID, CMenu* pMenu);
  CCommMenuBar* GetCommMenuBar() const { return dynamic_cast<CCommMenuBar*>(m_pMenuBar); }

 protected:
  CXTPMenuBar* CreateMenuBarObject() override;
};

// The popup menu at a screen point, painted by the command bars' paint
// manager; without command bars in the owner's colour scheme (when the
// owner is a skinned control that has one), else in the system look. The
// chosen command is posted to the owner as WM_COMMAND after the popup
// closed; with TPM_RETURNCMD in dwFlags it is returned instead. Otherwise
// the result is TRUE when a command was chosen. nReserved is not used.
BOOL TracePopMenuEx(CXTPCommandBars* pCommandBars, CMenu* pMenu, DWORD dwFlags, CPoint ptScreen, CWnd* pOwner,
                    int nReserved = 0);

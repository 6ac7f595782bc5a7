// Command bars: the object a frame or dialog keeps for its bars (here the
// menu bar), their paint manager and options, and popup menus painted by
// that paint manager.
//
// - A bar docked at the top (an align flag set) takes its height from the
//   top of the site's client area in RepositionBars (WM_SIZEPARENT); with
//   the align and floating flags removed (SetFlags(0, 0x1F)) it is laid out
//   by whoever holds it.
// - Commands chosen in the menu bar or in a popup of TrackPopupMenu are
//   posted to the owner (the site unless given) as WM_COMMAND after the
//   menus closed; TPM_RETURNCMD returns the command instead.
// - The menu bar keeps its own copy of the menu it is given.
#pragma once
#include <memory>
#include <vector>

#include "mfc/afxmenu.h"
#include "mfc/afxwin.h"
#include "xtp/XTPPaintManager.h"

class CXTPCommandBars;

enum XTPBarFlags : DWORD {
  xtpFlagAlignTop = 0x0001,
  xtpFlagAlignBottom = 0x0002,
  xtpFlagAlignLeft = 0x0004,
  xtpFlagAlignRight = 0x0008,
  xtpFlagAlignAny = 0x000F,
  xtpFlagFloating = 0x0010,
  xtpFlagHideWrap = 0x0020,
  xtpFlagStretched = 0x0040,
  xtpFlagSmartLayout = 0x0080,
  xtpFlagHideMinimizeBox = 0x0100,
  xtpFlagHideMaximizeBox = 0x0200,
  xtpFlagHideClose = 0x0400,
  xtpFlagHideMDIButtons = 0x0700,
  xtpFlagAddMDISysPopup = 0x0800,
  xtpFlagIgnoreSetMenuMessage = 0x1000,
  xtpFlagNoMovable = 0x2000,
};

// The control id of the menu bar window (inside RepositionBars' 0..0xFFFF).
constexpr UINT XTP_IDW_MENUBAR = 0xE81A;

// Options of the command bars, kept for the program: in this model menus
// always show all their items and bars show no tips.
struct CXTPCommandBarsOptions {
  BOOL bAlwaysShowFullMenus = TRUE;
  BOOL bShowFullAfterDelay = TRUE;
  BOOL bToolBarScreenTips = TRUE;
  BOOL bToolBarAccelTips = FALSE;
  BOOL bLargeIcons = FALSE;
  BOOL bSyncFloatingBars = TRUE;
  BOOL bShowExpandButtonAlways = TRUE;
  BOOL bDirtyState = FALSE;
  BOOL bShowPopupBarToolTips = FALSE;
  BOOL bShowKeyboardTips = FALSE;
};

// A bar of the command bars (in this model every bar is a menu bar).
class CXTPCommandBar : public mfc::MenuBar {
  DECLARE_DYNAMIC(CXTPCommandBar)
 public:
  CXTPCommandBar();
  ~CXTPCommandBar() override;

  void SetFlags(DWORD dwFlagsAdd, DWORD dwFlagsRemove = 0);
  DWORD GetFlags() const { return m_dwFlags; }
  void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
  CString GetTitle() const { return m_strTitle; }
  UINT GetBarID() const { return m_nBarID; }
  void SetBarID(UINT nID) { m_nBarID = nID; }
  CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }
  void SetCommandBars(CXTPCommandBars* pCommandBars) { m_pCommandBars = pCommandBars; }
  BOOL IsDocked() const { return (m_dwFlags & xtpFlagAlignAny) != 0; }

 protected:
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  DWORD m_dwFlags = xtpFlagAlignAny | xtpFlagFloating | xtpFlagStretched;
  CString m_strTitle;
  UINT m_nBarID = 0;
  CXTPCommandBars* m_pCommandBars = nullptr;
};

class CXTPMenuBar : public CXTPCommandBar {
  DECLARE_DYNAMIC(CXTPMenuBar)
 public:
  CXTPMenuBar() = default;
  ~CXTPMenuBar() override = default;
  // Shows a copy of the menu (FALSE for a menu that is not one).
  BOOL LoadMenu(HMENU hMenu);
  BOOL LoadMenu(CMenu* pMenu) { return LoadMenu(pMenu ? pMenu->GetSafeHmenu() : nullptr); }
};

class CXTPCommandBars : public CCmdTarget {
  DECLARE_DYNCREATE(CXTPCommandBars)
 public:
  CXTPCommandBars();
  ~CXTPCommandBars() override;

  void SetSite(CWnd* pSite) { m_pSite = pSite; }
  CWnd* GetSite() const { return m_pSite; }

  // The menu bar from the menu resource nID of the resource module (the
  // site's own menu for 0); null when it cannot be made.
  CXTPMenuBar* SetMenu(LPCTSTR lpszName, UINT nID);
  CXTPMenuBar* GetMenuBar() const { return m_pMenuBar; }
  int GetCount() const { return m_pMenuBar ? 1 : 0; }
  CXTPCommandBar* GetAt(int nIndex) const { return nIndex == 0 ? m_pMenuBar : nullptr; }

  // Takes ownership of the paint manager (null: the default one).
  void SetPaintManager(CXTPPaintManager* pPaintManager);
  CXTPPaintManager* GetPaintManager();
  CXTPCommandBarsOptions* GetCommandBarsOptions() { return &m_options; }

  // A popup painted by the command bars' paint manager (the default one
  // without command bars). Without TPM_RETURNCMD the chosen command is
  // posted to pWndOwner (else pWnd) as WM_COMMAND and the result is TRUE
  // when one was chosen; with it the result is the command.
  static BOOL TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude = nullptr,
                             CWnd* pWndOwner = nullptr, CXTPCommandBars* pCommandBars = nullptr);
  BOOL TrackPopupMenuEx(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWndOwner = nullptr, LPCRECT rcExclude = nullptr);

  // For the site's PreTranslateMessage: Alt, F10 and Alt+letter enter the
  // menu bar. TRUE when the message was taken.
  BOOL PreTranslateFrameMessage(MSG* pMsg);
  // Lays the docked bars out again (RepositionBars of the site).
  void RecalcFrameLayout();
  // Repaints every bar (after a paint manager or scheme change).
  void RedrawCommandBars();

 protected:
  // Makes the menu bar object (a subclass makes its own kind).
  virtual CXTPMenuBar* CreateMenuBarObject() { return new CXTPMenuBar; }
  CXTPMenuBar* CreateMenuBar(LPCTSTR lpszName, UINT nID, HMENU hMenu);

  CWnd* m_pSite = nullptr;
  CXTPMenuBar* m_pMenuBar = nullptr;
  std::unique_ptr<CXTPPaintManager> m_pPaintManager;
  CXTPCommandBarsOptions m_options;
};

namespace xtp {
// A copy of a menu and all its sub-menus (null for a bad handle).
HMENU CopyMenu(HMENU hMenu);
}  // namespace xtp

// The top bar of the terminal's main window: a dialog bar from a template
// that names the logged-in accounts and the framework's state at its right.
// The window that owns it sets the document, the framework and the menu bar
// (the command bars' menu bar, laid out above it); the texts come from the
// owner through SetAccounts and SetState.
#pragma once
#include "common/CommControl.h"
#include "mfc/afxctl_bars.h"

namespace Zelv::Plotwork {
class CFramework;
}
class CDurozEvovarDocument;
class CXTPMenuBar;

class CCaptialBar : public CDialogBar, public CCommControl {
  DECLARE_DYNAMIC(CCaptialBar)
 public:
  CCaptialBar();
  ~CCaptialBar() override;

  CDurozEvovarDocument* m_pDocument = nullptr;        // lent
  Zelv::Plotwork::CFramework* m_pFramework = nullptr;  // lent
  CXTPMenuBar* m_pMenuBar = nullptr;                   // lent

  // The logged-in accounts ("" for none) and the framework's state text.
  void SetAccounts(LPCTSTR lpszAccounts);
  void SetState(LPCTSTR lpszState);
  CString GetAccounts() const { return m_strAccounts; }
  CString GetState() const { return m_strState; }
  // The line the bar shows: the accounts, then the state.
  CString GetInfoText() const;

  void DoPaint(CDC* pDC) override;
  // The menu bar over the bar's left part (up to the accounts' text of the
  // template when it has one, else half the bar).
  void LayoutMenuBar();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;

 private:
  CString m_strAccounts;
  CString m_strState;
};

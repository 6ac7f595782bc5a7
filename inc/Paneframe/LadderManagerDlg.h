// The ladder manager: a modal dialog (template 175) that opens the depth
// ladder of an instrument typed in and lists the instrument shown.
#pragma once
#include "mfc/afxdlg.h"

class CZlvDurozEvovarPaneManager;

class CLadderManagerDlg : public CDialog {
 public:
  enum : UINT { IDD = 175, IDC_CODE = 1751, IDC_OPEN = 1752, IDC_LIST = 1753, IDC_CLOSE = 1754 };
  CLadderManagerDlg(CZlvDurozEvovarPaneManager* pManager, CWnd* pParent);
  BOOL OnInitDialog() override;
  // Lists the ladder shown again.
  void Refresh();
  // Opens the ladder of an instrument (the typed one for null); FALSE for
  // an empty code.
  BOOL OpenLadder(const char* code = nullptr);
  int m_nRefreshes = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CZlvDurozEvovarPaneManager* m_pManager;
};

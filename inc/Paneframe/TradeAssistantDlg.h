// The trade assistant: a modal summary (template 178) of the logged-in
// accounts: funds, margin, the positions' profit and the positions.
#pragma once
#include <vector>

#include "mfc/afxdlg.h"

class CDurozEvovarDocument;

class CTradeAssistantDlg : public CDialog {
 public:
  enum : UINT { IDD = 178, IDC_ACCOUNT = 1780, IDC_REFRESH = 1788, IDC_POSITIONS = 1787 };
  CTradeAssistantDlg(CDurozEvovarDocument* pDocument, CWnd* pParent);
  BOOL OnInitDialog() override;
  // Reads the accounts again and shows the selected one.
  void Refresh();
  int GetAccountCount() const { return static_cast<int>(m_providers.size()); }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowAccount(int nIndex);
  CDurozEvovarDocument* m_pDocument;
  std::vector<int> m_providers;
};

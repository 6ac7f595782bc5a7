// The main window of the terminal: a modal, closable dialog over the
// terminal's scenario.
#pragma once
#include "mfc/afxdlg.h"

class CDurozEvovarScenario;

constexpr UINT IDD_ZELVANE_MAIN = 60510;

class CZelvaneDlg : public CDialog {
  DECLARE_DYNAMIC(CZelvaneDlg)
 public:
  explicit CZelvaneDlg(CDurozEvovarScenario* pScenario, CWnd* pParent = nullptr);
  ~CZelvaneDlg() override;

  BOOL OnInitDialog() override;
  CDurozEvovarScenario* GetScenario() const { return m_pScenario; }

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CDurozEvovarScenario* m_pScenario;  // lent
};

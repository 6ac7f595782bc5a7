/*
 * Opens and closes the ladder pane for a typed contract, working through a pane manager it holds
 * by pointer. Opening adds the pane, sets its instrument, subscribes its quotes and then rebuilds
 * the list; closing deletes the pane and rebuilds it too. The list has at most one row, read back
 * from the ladder view itself, so the dialog keeps no instrument of its own.
 */
#include "Paneframe/LadderManagerDlg.h"

#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Paneframe/LadderView.h"
#include "mfc/afxctl.h"

CLadderManagerDlg::CLadderManagerDlg(CZlvDurozEvovarPaneManager* pManager, CWnd* pParent)
    : CDialog(IDD, pParent), m_pManager(pManager) {}

BOOL CLadderManagerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST))) list->InsertColumn(0, "合约", LVCFMT_LEFT, 120);
  Refresh();
  return TRUE;
}

void CLadderManagerDlg::Refresh() {
  ++m_nRefreshes;
  // Without a window there is no list, so such a call just raises the counter.
  HWND list = GetSafeHwnd() ? ::GetDlgItem(GetSafeHwnd(), IDC_LIST) : nullptr;
  if (!list) return;
  ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  auto* ladder = m_pManager ? dynamic_cast<CLadderView*>(m_pManager->GetPaneView(CZlvDurozEvovarPaneManager::kLadder))
                            : nullptr;
  if (!ladder || ladder->GetInstrument().empty()) return;
  LVITEM item{};
  item.mask = LVIF_TEXT;
  // pszText needs a writable buffer that outlives the SendMessage call, hence this local copy.
  std::string text = ladder->GetInstrument();
  item.pszText = text.data();
  ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
}

BOOL CLadderManagerDlg::OpenLadder(const char* code) {
  char typed[64] = {};
  // A null code means the edit box, cut to 63 characters plus the terminator; an empty string does
  // not fall back to it and returns FALSE.
  if (!code && GetSafeHwnd()) {
    GetDlgItemText(IDC_CODE, typed, sizeof typed);
    code = typed;
  }
  if (!code || !*code || !m_pManager) return FALSE;
  m_pManager->AddPaneView(CZlvDurozEvovarPaneManager::kLadder);
  auto* ladder = dynamic_cast<CLadderView*>(m_pManager->GetPaneView(CZlvDurozEvovarPaneManager::kLadder));
  if (!ladder) return FALSE;
  ladder->SetInstrument(code);
  // Its quotes fill the ladder.
  CDurozEvovarDocument* doc = m_pManager->GetDocument();
  if (CDurozEvovarScenario* scenario = doc ? doc->m_pScenario : nullptr) scenario->SubscribeInstrument(code);
  Refresh();
  return TRUE;
}

BOOL CLadderManagerDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_OPEN) {
    OpenLadder();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CLOSE && m_pManager) {
    if (CXTPDockingPane* pane = m_pManager->FindPane(CZlvDurozEvovarPaneManager::kLadder))
      m_pManager->DeletePaneView(pane);
    Refresh();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

/*
 * Shows the funds and open positions of one trade account chosen in a combo box. Refresh fills the
 * combo and m_providers in step, so a combo index also finds a provider id. ShowAccount turns that
 * index back into a provider, copies its data under a pin and fills the fields and the list.
 * Provider ids are kept between calls, not pointers, and each is looked up afresh.
 */
#include "Paneframe/TradeAssistantDlg.h"

#include <cstdio>
#include <string>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/DisplayName.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Plotwork/RealTime/Framework.h"
#include "mfc/afxctl.h"
#include "paneviews_internal.h"

using paneviews_detail::LongShortText;
using paneviews_detail::Num;

// The document may be null; the dialog then lists no accounts.
CTradeAssistantDlg::CTradeAssistantDlg(CDurozEvovarDocument* pDocument, CWnd* pParent)
    : CDialog(IDD, pParent), m_pDocument(pDocument) {}

BOOL CTradeAssistantDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The columns have to exist before Refresh, because ShowAccount writes to columns 1 to 3.
  if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_POSITIONS))) {
    list->InsertColumn(0, "合约", LVCFMT_LEFT, 90);
    list->InsertColumn(1, "方向", LVCFMT_LEFT, 50);
    list->InsertColumn(2, "持仓", LVCFMT_RIGHT, 60);
    list->InsertColumn(3, "持仓盈亏", LVCFMT_RIGHT, 90);
  }
  Refresh();
  return TRUE;
}

void CTradeAssistantDlg::Refresh() {
  m_providers.clear();
  Zelv::Plotwork::CFramework* fw = m_pDocument ? m_pDocument->GetFramework() : nullptr;
  HWND combo = GetSafeHwnd() ? ::GetDlgItem(GetSafeHwnd(), IDC_ACCOUNT) : nullptr;
  if (combo) ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (fw) {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      if (!p) continue;
      // Pushed together with the combo's string, so index 2 in one is index 2 in the other. This
      // holds only while the combo does not sort its entries.
      m_providers.push_back(p->GetProviderId());
      if (combo) {
        // The account by the investor id it logged in with.
        const Zelv::Dealcore::CConnectionInfo* info = p->GetConnectionInfo();
        std::string text = info ? info->m_strUserID : std::string();
        // Without a user id the provider id stands in, so no entry is blank.
        if (text.empty()) text = std::to_string(p->GetProviderId());
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      }
    }
  }
  // Each refresh goes back to the first account. Setting the selection by message sends no
  // CBN_SELCHANGE, hence the direct call to ShowAccount.
  if (combo && !m_providers.empty()) ::SendMessage(combo, CB_SETCURSEL, 0, 0);
  ShowAccount(m_providers.empty() ? -1 : 0);
}

// An index out of range, such as the -1 that CB_GETCURSEL gives without a selection, is allowed:
// the fields show "--" and the list is emptied.
void CTradeAssistantDlg::ShowAccount(int nIndex) {
  if (!GetSafeHwnd()) return;
  Zelv::Dealcore::CTradingAccount account;
  std::vector<Zelv::Dealcore::CPosition> positions;
  bool have = false;
  Zelv::Plotwork::CFramework* fw = m_pDocument ? m_pDocument->GetFramework() : nullptr;
  if (fw && nIndex >= 0 && nIndex < static_cast<int>(m_providers.size())) {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    if (Zelv::Dealcore::CTradeProvider* p = fw->GetTradeProvider(m_providers[static_cast<std::size_t>(nIndex)])) {
      have = p->GetTradingAccount(account);
      p->GetPosition(positions);
    }
  }
  const double values[] = {account.m_dDynamicEquity, account.m_dAvailable, account.m_dUseMargin,
                           account.m_dPositionProfit, account.m_dCloseProfit, account.m_dUseCommission};
  // The control ids must run from 1781 to 1786 in the order of values, dynamic equity first and
  // commission last. An account that was read shows its zeros as numbers.
  for (int i = 0; i < 6; ++i) SetDlgItemText(1781 + i, have ? Num(values[i]) : CString("--"));
  HWND list = ::GetDlgItem(GetSafeHwnd(), IDC_POSITIONS);
  if (!list) return;
  ::SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  int row = 0;
  for (const Zelv::Dealcore::CPosition& pos : positions) {
    if (pos.m_nTotalPosition == 0) continue;
    auto* ctl = static_cast<CListCtrl*>(CWnd::FromHandle(list));
    ctl->InsertItem(row, pos.m_strInstrumentId.c_str());
    ctl->SetItemText(row, 1, LongShortText(pos.m_nLongShort));
    char n[32];
    std::snprintf(n, sizeof n, "%d", pos.m_nTotalPosition);
    ctl->SetItemText(row, 2, n);
    ctl->SetItemText(row, 3, Num(pos.m_dPositionProfit));
    // Advances only after an insert, so skipped zero positions leave no gaps: totals 5, 0 and 2
    // fill rows 0 and 1.
    ++row;
  }
}

BOOL CTradeAssistantDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_REFRESH && HIWORD(wParam) == BN_CLICKED) {
    Refresh();
    return TRUE;
  }
  if (LOWORD(wParam) == IDC_ACCOUNT && HIWORD(wParam) == CBN_SELCHANGE) {
    ShowAccount(static_cast<int>(::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_ACCOUNT), CB_GETCURSEL, 0, 0)));
    return TRUE;
  }
  // Commands not handled above, OK and Cancel among them, are left to CDialog.
  return CDialog::OnCommand(wParam, lParam);
}

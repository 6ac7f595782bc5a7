/*
 * Shows one row of account funds for each trade provider that can report its trading account. It
 * reuses CPositionsView for the table and supplies only the columns and the Reload that rebuilds
 * the rows.
 */
#include "Paneframe/FundsView.h"

#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/RealTime/Framework.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

namespace {

// The account a trade provider trades: the investor id it logged in with,
// else its provider id.
CString AccountText(Zelv::Dealcore::CTradeProvider* p) {
  const Zelv::Dealcore::CConnectionInfo* info = p->GetConnectionInfo();
  return info && !info->m_strUserID.empty() ? CString(info->m_strUserID.c_str()) : Int(p->GetProviderId());
}

}  // namespace

CFundsView::CFundsView(CDurozEvovarDocument* pDocument) : CPositionsView(pDocument) {
  // The order must match the cells Reload fills in.
  m_columns = {{IDS_COL_ACCOUNT, 80}, {IDS_COL_BALANCE, 90}, {IDS_COL_AVAILABLE, 90}, {IDS_COL_MARGIN, 80},
               {IDS_COL_PROFIT, 80}};
}

void CFundsView::Reload() {
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (!fw) return;
  std::vector<Row> rows;
  {
    // Held while the raw provider pointers are in use; the rows hold copied text, so ReplaceRows
    // can run after its release.
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      Zelv::Dealcore::CTradingAccount account;
      if (!p || !p->GetTradingAccount(account)) continue;
      Row row;
      // Keyed by provider, so two logins to the same account keep separate rows.
      row.key = std::to_string(p->GetProviderId());
      row.cells = {AccountText(p), Num(account.m_dDynamicEquity), Num(account.m_dAvailable),
                   Num(account.m_dUseMargin), Num(account.m_dPositionProfit)};
      rows.push_back(std::move(row));
    }
  }
  ReplaceRows(std::move(rows));
}

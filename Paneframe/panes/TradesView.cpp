#include "Paneframe/TradesView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/RealTime/Framework.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

namespace {

// A quantity carried as a double: whole, or "--" when it is no number.
CString Qty(double v) { return std::isfinite(v) && std::fabs(v) < 1e15 ? Int(std::llround(v)) : CString("--"); }

// The key of a trade's row, the same from the trade table and from a report.
std::string TradeKey(int tradeId, int orderId) { return std::to_string(tradeId) + "/" + std::to_string(orderId); }

}  // namespace

CTradesView::CTradesView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_TRADEID, 60},
                    {IDS_COL_ORDERID, 50},
                    {IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_OFFSET, 50},
                    {IDS_COL_PRICE, 70},
                    {IDS_COL_QTY, 50}},
                   {kMsgTrade, Zelv::Plotwork::mtOrderTraded, Zelv::Plotwork::mtOrderPartTraded}) {}

BOOL CTradesView::CreateView(CWnd* pParent, UINT nID) {
  if (!CZlvGridView::CreateView(pParent, nID)) return FALSE;
  Reload();
  // A broker may report a fill after its order's last status: it is read on
  // the next round.
  if (GetSafeHwnd()) SetTimer(kTimerReload, 1000, nullptr);
  return TRUE;
}

LRESULT CTradesView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerReload) {
    Reload();
    return 0;
  }
  return CZlvGridView::WindowProc(message, wParam, lParam);
}

void CTradesView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg) return;
  if (pMsg->GetType() == Zelv::Plotwork::mtOrderTraded || pMsg->GetType() == Zelv::Plotwork::mtOrderPartTraded) {
    Reload();
    return;
  }
  if (pMsg->GetType() != kMsgTrade) return;
  if (const auto* report = RecordOf<Zelv::Dealcore::CExecutionReport>(pMsg)) {
    Row row;
    row.key = TradeKey(report->m_nTradeId, report->m_order.m_nID);
    // Already shown from its table: the table's row stays.
    if (!m_tableRows.count(row.key)) {
      row.cells = {Int(report->m_nTradeId),
                   Int(report->m_order.m_nID),
                   report->m_order.m_strInstrumentID.c_str(),
                   SideText(report->m_order.m_nSide),
                   OffsetText(report->m_order.m_nOpenClose),
                   Num(report->m_dTradePrice),
                   Qty(report->m_dTradeVolume)};
      SetRow(std::move(row), true);
    }
  }
  Reload();
}

void CTradesView::Reload() {
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (!fw) return;
  std::vector<Zelv::Dealcore::CTrade> fresh;
  {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      std::vector<Zelv::Dealcore::CTrade> trades;
      if (!p || !p->GetTrade(-1, trades)) continue;
      for (Zelv::Dealcore::CTrade& t : trades) {
        t.m_nProviderId = p->GetProviderId();
        auto it = m_tableKeys.find({t.m_nProviderId, t.m_nID});
        if (it == m_tableKeys.end() || it->second != TradeKey(t.m_nID, t.m_nOrderId)) fresh.push_back(std::move(t));
      }
    }
  }
  // Oldest first, each on top: the newest ends on top.
  std::sort(fresh.begin(), fresh.end(), [](const Zelv::Dealcore::CTrade& a, const Zelv::Dealcore::CTrade& b) {
    return std::pair(a.m_nID, a.m_nProviderId) < std::pair(b.m_nID, b.m_nProviderId);
  });
  for (const Zelv::Dealcore::CTrade& t : fresh) {
    std::string& shown = m_tableKeys[{t.m_nProviderId, t.m_nID}];
    Row row;
    row.key = TradeKey(t.m_nID, t.m_nOrderId);
    // A fill that came before its order return had no order id: its row
    // goes for the one with the order's.
    if (!shown.empty() && shown != row.key) {
      RemoveRow(shown);
      m_tableRows.erase(shown);
    }
    shown = row.key;
    m_tableRows.insert(row.key);
    row.cells = {Int(t.m_nID),
                 t.m_nOrderId >= 0 ? Int(t.m_nOrderId) : CString("--"),
                 t.m_strInstrumentID.c_str(),
                 SideText(t.m_nSide),
                 OffsetText(t.m_nOpenClose),
                 Num(t.m_dPrice),
                 Int(t.m_nVolume)};
    SetRow(std::move(row), true);
  }
  // The keys stay while their rows go with the table's bound: a trade once
  // shown is not brought back on top. They are as many as the tables' rows.
}

void CTradesView::RemoveRow(const std::string& key) {
  auto it = m_index.find(key);
  if (it == m_index.end()) return;
  const std::string selected = SelectedKey();
  const std::size_t at = it->second;
  m_index.erase(it);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [k, i] : m_index)
    if (i > at) --i;
  Changed();
  FollowSelection(selected);
}

/*
 * Lists the non-zero positions of the framework's trade providers, rebuilding the whole set of
 * rows each time instead of patching single ones. Showing the pane loads it once and starts a
 * one-second timer, whose ticks run Reload again. Reload gathers the rows while the providers are
 * pinned and hands them to ReplaceRows after the pin has ended.
 */
#include "Paneframe/PositionsView.h"

#include <string>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/DisplayName.h"
#include "Plotwork/RealTime/Framework.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

namespace {

// The side of a position: its direction code ('2' long, '3' short).

}  // namespace

CPositionsView::CPositionsView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_POSITION, 50},
                    {IDS_COL_TODAY, 50},
                    {IDS_COL_AVGPRICE, 70},
                    {IDS_COL_PROFIT, 80}},
                   {kMsgTrade, kMsgPositionFirst, 72, kMsgPositionLast}) {}

void CPositionsView::OnInitShowWindow() {
  CZlvPaneView::OnInitShowWindow();
  Reload();
  // A repeated call with the same timer id restarts the period; it does not add a second timer.
  if (GetSafeHwnd()) SetTimer(kTimerReload, 1000, nullptr);
}

LRESULT CPositionsView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerReload) {
    Reload();
    return 0;
  }
  return CZlvGridView::WindowProc(message, wParam, lParam);
}

void CPositionsView::Reload() {
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (!fw) return;
  std::vector<Row> rows;
  {
    // The provider pointers are used only inside this block, under the pin.
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      std::vector<Zelv::Dealcore::CPosition> positions;
      // A provider that is null or delivers nothing adds no rows to this pass; the others still
      // do.
      if (!p || !p->GetPosition(positions)) continue;
      for (const Zelv::Dealcore::CPosition& pos : positions) {
        if (pos.m_nTotalPosition == 0) continue;
        Row row;
        // Provider, instrument, side and hedge flag tell rows apart, so long and short in one
        // instrument stay separate: 3, cu2501, 50 and 49 give "3/cu2501/50/49".
        row.key = std::to_string(p->GetProviderId()) + "/" + pos.m_strInstrumentId + "/" +
                  std::to_string(pos.m_nLongShort) + "/" + std::to_string(pos.m_nHedgeFlag);
        row.cells = {pos.m_strInstrumentId.c_str(), LongShortText(pos.m_nLongShort), Int(pos.m_nTotalPosition),
                     Int(pos.m_nTodayPosition),     Num(pos.m_dAvePrice),             Num(pos.m_dPositionProfit)};
        rows.push_back(std::move(row));
      }
    }
  }
  ReplaceRows(std::move(rows));
}

/*
 * Shows five ask and five bid levels of one instrument as ten rows, asks from 5 down to 1 and then
 * bids from 1 to 5, so the best prices meet in the middle. A tick that matches the instrument
 * replaces the whole table.
 */
#include "Paneframe/LadderView.h"

#include <string>

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Paneframe/QuotesView.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

CLadderView::CLadderView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument, {{IDS_COL_PRICE, 80}, {IDS_COL_QTY, 60}}, {kMsgTick}) {}

void CLadderView::SetInstrument(const std::string& instrument) {
  m_strInstrument = instrument;
  // The old contract's prices go at once, since the new one's rows wait for its next tick.
  ClearRows();
  InstrumentChanged();
}

void CLadderView::InstrumentChanged() {
  if (m_pManager) m_pManager->RefreshPaneTitle(CZlvDurozEvovarPaneManager::kLadder);
}

void CLadderView::OnUIMsg(CMsg* pMsg) {
  if (const CDepthMarketData* md = TickOf(pMsg)) OnQuote(*md);
}

void CLadderView::OnQuote(const CDepthMarketData& md) {
  // A ladder with no instrument adopts that of the first tick naming one; from then on ticks of
  // other contracts are dropped below.
  if (m_strInstrument.empty() && !md.m_strInstrumentID.empty()) {
    m_strInstrument = md.m_strInstrumentID;
    InstrumentChanged();
  }
  if (md.m_strInstrumentID != m_strInstrument) return;
  const double asks[] = {md.m_dAskPrice5, md.m_dAskPrice4, md.m_dAskPrice3, md.m_dAskPrice2, md.m_dAskPrice1};
  const int askv[] = {md.m_nAskVolume5, md.m_nAskVolume4, md.m_nAskVolume3, md.m_nAskVolume2, md.m_nAskVolume1};
  const double bids[] = {md.m_dBidPrice1, md.m_dBidPrice2, md.m_dBidPrice3, md.m_dBidPrice4, md.m_dBidPrice5};
  const int bidv[] = {md.m_nBidVolume1, md.m_nBidVolume2, md.m_nBidVolume3, md.m_nBidVolume4, md.m_nBidVolume5};
  std::vector<Row> rows;
  auto add = [&](const std::string& key, double price, int volume, COLORREF colour) {
    Row r;
    r.key = key;
    // The volume decides whether a level exists: at zero or less the row shows "--" and no
    // quantity, whatever the price field holds.
    r.cells = {volume > 0 ? Num(price) : CString("--"), volume > 0 ? Int(volume) : CString("")};
    r.text = colour;
    rows.push_back(std::move(r));
  };
  // The arrays are already in display order, so the key counts down: i = 0 gives "a5" with ask 5,
  // i = 4 gives "a1" with ask 1.
  for (int i = 0; i < 5; ++i) add("a" + std::to_string(5 - i), asks[i], askv[i], CQuotesView::kFall);
  for (int i = 0; i < 5; ++i) add("b" + std::to_string(i + 1), bids[i], bidv[i], CQuotesView::kRise);
  ReplaceRows(std::move(rows));
}

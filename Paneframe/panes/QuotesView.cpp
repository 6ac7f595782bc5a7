/*
 * Turns each depth tick into a grid row whose key is the instrument id, so that ticks of one
 * instrument share a row. OnUIMsg takes the tick out of the message and OnQuote formats and
 * colours it.
 */
#include "Paneframe/QuotesView.h"

#include <cmath>

#include "Dealcore/quotedata/DepthMarketData.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

CQuotesView::CQuotesView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_INSTRUMENT, 80},
                    {IDS_COL_LAST, 70},
                    {IDS_COL_CHANGE, 60},
                    {IDS_COL_BID, 70},
                    {IDS_COL_BIDVOL, 50},
                    {IDS_COL_ASK, 70},
                    {IDS_COL_ASKVOL, 50},
                    {IDS_COL_VOLUME, 70},
                    {IDS_COL_TIME, 70}},
                   {kMsgTick}) {}

void CQuotesView::OnUIMsg(CMsg* pMsg) {
  if (const CDepthMarketData* md = TickOf(pMsg)) OnQuote(*md);
}

void CQuotesView::OnQuote(const CDepthMarketData& md) {
  // Without an id the key would be empty, and unrelated ticks would share it.
  if (md.m_strInstrumentID.empty()) return;
  if (!md.m_strUpdateTime.empty()) m_strLastUpdate = md.m_strUpdateTime;
  Row row;
  row.key = md.m_strInstrumentID;
  // A price of 3520 against a previous settlement of 3500 gives 20. A settlement that is NaN,
  // infinite, zero or negative falls back to the tick's own change.
  const double change = std::isfinite(md.m_dPreSettlementPrice) && md.m_dPreSettlementPrice > 0
                            ? md.m_dPrice - md.m_dPreSettlementPrice
                            : md.m_dChange;
  row.cells = {md.m_strInstrumentID.c_str(), Num(md.m_dPrice),       Num(change),
               Num(md.m_dBidPrice1),         Int(md.m_nBidVolume1), Num(md.m_dAskPrice1),
               Int(md.m_nAskVolume1),        Int(md.m_nVolume),     md.m_strUpdateTime.c_str()};
  // A NaN change fails both comparisons, so it gets the default colour just as zero does.
  row.text = change > 0 ? kRise : change < 0 ? kFall : CLR_DEFAULT;
  SetRow(std::move(row));
}

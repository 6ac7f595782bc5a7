/*
 * Shows the parked orders with their condition and state, and lets the user cancel one that is
 * still waiting. The list is taken whole from the dispatcher when the view is created, and again
 * with each change message, so rows are replaced together and not patched. A cancel goes to the
 * framework's parked order manager, and the table changes when the resulting list arrives.
 */
#include "Paneframe/ParkedOrdersView.h"

#include <string>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/util/DisplayName.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

CParkedOrdersView::CParkedOrdersView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_OFFSET, 50},
                    {IDS_COL_PRICE, 70},
                    {IDS_COL_QTY, 50},
                    {IDS_COL_CONDITION, 120},
                    {IDS_COL_STATUS, 70},
                    {IDS_COL_ACTIONS, 60}},
                   {Zelv::Plotwork::mtParkedOrderChanged}) {}

void CParkedOrdersView::OnCreateCtrl() { AddAction(ID_PARKED_CANCEL, IDS_ACT_CANCEL); }

BOOL CParkedOrdersView::CreateView(CWnd* pParent, UINT nID) {
  // The grid must exist before the first list is put into it, so a failed creation ends here.
  if (!CZlvGridView::CreateView(pParent, nID)) return FALSE;
  // The list as it stands; every later change comes through the dispatcher.
  if (CUIMsgDispatch* dispatch = m_pDoc ? m_pDoc->GetUIMsgDispatch() : nullptr)
    SetParkedOrders(dispatch->GetParkedOrders());
  return TRUE;
}

void CParkedOrdersView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg || pMsg->GetType() != Zelv::Plotwork::mtParkedOrderChanged) return;
  if (const CUIParkedOrders* list = RecordOf<CUIParkedOrders>(pMsg)) SetParkedOrders(*list);
}

void CParkedOrdersView::SetParkedOrders(const CUIParkedOrders& list) {
  std::vector<Row> rows;
  // The new list is complete, so orders missing from it must leave the map as well as the table.
  m_parked.clear();
  for (const CUIParkedOrder& p : list.orders) {
    const Zelv::Dealcore::CParkedOrder& o = p.order;
    // An order still marked not sent but no longer waiting is shown as a failed send; its status
    // name alone would not tell it from one still being watched.
    const char* state = o.m_nStatus == Zelv::Dealcore::posNotSent && !p.waiting
                            ? "发送失败"  // out of the watch without being sent
                            : Zelv::Dealcore::g_ParkedOrderStatusNames.Name(o.m_nStatus);
    Row row;
    row.key = std::to_string(o.m_nID);
    row.cells = {o.m_strInstrumentID.c_str(), SideText(o.m_nSide), OffsetText(o.m_nOpenClose), Num(o.m_dPrice),
                 Int(o.m_nQty), p.condition.c_str(), state ? state : "", ""};
    if (!p.waiting) row.text = RGB(160, 160, 160);
    // Map and row share the id as key, so a click finds its order by key even though the two
    // containers may be ordered differently.
    m_parked[row.key] = p;
    rows.push_back(std::move(row));
  }
  ReplaceRows(std::move(rows));
}

void CParkedOrdersView::ProcessSingleOpMsg(int nAction, CCellID& cell) {
  // Row 0 is the header, so valid rows run from 1 to the row count, and row 1 is m_rows[0].
  if (nAction != ID_PARKED_CANCEL || cell.row < 1 || cell.row > static_cast<int>(m_rows.size())) return;
  auto it = m_parked.find(m_rows[static_cast<std::size_t>(cell.row - 1)].key);
  if (it == m_parked.end()) return;
  if (!it->second.waiting) {
    m_strLastResult = "该条件单已不在等待中，无法撤销";
    return;
  }
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  Zelv::Plotwork::CParkedOrderManager* manager = fw ? fw->m_pParkedOrderManager : nullptr;
  // The manager takes its own lock; its change comes back through the
  // dispatcher like any other. A copy that triggered meanwhile is gone.
  Zelv::Dealcore::CParkedOrder copy = it->second.order;
  // A missing manager and a failed delete give the same text.
  m_strLastResult = manager && manager->DeleteOrder(&copy) ? "条件单已撤销" : "条件单已不存在";
}

/*
 * Lists orders with their status and lets the user cancel one from its row. Order messages reach
 * OnOrder, which builds the row and keeps a copy of the order under the same key, so that a later
 * click can find what to cancel. A cancel is checked here, handed to the manual order process, and
 * its answer comes back as a window message that WindowProc turns into a log line.
 */
#include "Paneframe/OrdersView.h"

#include <memory>
#include <string>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Paneframe/ManualOrderProcess.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

namespace {

const char* StatusText(const COrder& o) {
  // The refusal is tested before the status, so a refused order reads as refused whatever
  // m_nStatus holds.
  if (InsertRefused(o)) return "已拒绝";
  switch (o.m_nStatus) {
    case Zelv::Dealcore::osNew: return "未发送";
    case Zelv::Dealcore::osPendingNew: return "已发送";
    case Zelv::Dealcore::osPendingCancel: return "撤单中";
    case Zelv::Dealcore::osAllTraded: return "全部成交";
    case Zelv::Dealcore::osPartTradedQueueing:
    case Zelv::Dealcore::osPartTradedNotQueueing: return "部分成交";
    case Zelv::Dealcore::osNoTradeQueueing:
    case Zelv::Dealcore::osNoTradeNotQueueing: return "未成交";
    case Zelv::Dealcore::osCanceled: return "已撤单";
    default: return "未知";
  }
}

// A line for the log pane (and the status bar, which shows the latest).
void PostLogLine(CDurozEvovarDocument* doc, const std::string& line) {
  // With no document or no dispatcher the line is dropped silently.
  if (CUIMsgDispatch* dispatch = doc ? doc->GetUIMsgDispatch() : nullptr) dispatch->PostLog(line);
}

}  // namespace

COrdersView::COrdersView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_ORDERID, 50},
                    {IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_OFFSET, 50},
                    {IDS_COL_PRICE, 70},
                    {IDS_COL_QTY, 50},
                    {IDS_COL_TRADED, 50},
                    {IDS_COL_STATUS, 150},  // a refused order's reason too
                    {IDS_COL_ACTIONS, 60}},
                   {54, 55, 56, 57, 58, 59, 60, 61, 62, 63}) {}

void COrdersView::OnCreateCtrl() { AddAction(ID_ORDER_CANCEL, IDS_ACT_CANCEL); }

void COrdersView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg || pMsg->GetType() < kMsgOrderFirst || pMsg->GetType() > kMsgOrderLast) return;
  // This message carries an execution report with the order inside it; the others in the range are
  // read as the order itself.
  if (pMsg->GetType() == kMsgOrderStatusChanged) {
    if (const auto* report = RecordOf<Zelv::Dealcore::CExecutionReport>(pMsg)) OnOrder(report->m_order);
    return;
  }
  if (const COrder* order = RecordOf<COrder>(pMsg)) OnOrder(*order);
}

void COrdersView::OnOrder(const COrder& order) {
  Row row;
  // An order the framework has not numbered (refused before its id) keeps
  // a row of its own.
  row.key = order.m_nID >= 0 ? std::to_string(order.m_nID) : "u" + std::to_string(++m_nUnnumbered);
  // A refused order says why, in the broker's words; an order whose cancel
  // was refused stands, and says that.
  CString status = StatusText(order);
  // The colon is part of the reason, so an order without one gets no dangling punctuation. With
  // reason "X", an untraded order whose cancel was refused reads "未成交（撤单被拒绝：X）".
  const std::string why = order.m_StatusMsg.empty() ? std::string() : "：" + order.m_StatusMsg;
  if (InsertRefused(order))
    status += why.c_str();
  else if (order.m_nSubmitStatus == Zelv::Dealcore::ossCancelRejected)
    status += ("（撤单被拒绝" + why + "）").c_str();
  row.cells = {order.m_nID >= 0 ? Int(order.m_nID) : CString("--"), order.m_strInstrumentID.c_str(), SideText(order.m_nSide),
               OffsetText(order.m_nOpenClose), Num(order.m_dPrice),  Int(order.m_nQty),
               Int(order.m_CumQty), status,                          ""};
  if (InsertRefused(order)) row.text = RGB(160, 160, 160);
  // The copy is stored before SetRow, because the row and its key are moved away there.
  m_orders[row.key] = order;
  SetRow(std::move(row), true);
  // The copies of rows that went with the table's bound go too.
  if (m_orders.size() > m_rows.size())
    for (auto it = m_orders.begin(); it != m_orders.end();) it = m_index.count(it->first) ? std::next(it) : m_orders.erase(it);
}

const COrder* COrdersView::OrderOfRow(int nRow) const {
  // Grid row 0 is the header, so grid row 1 is m_rows[0]. The pointer returned leads into m_orders
  // and is not the caller's to free.
  if (nRow < 1 || nRow > static_cast<int>(m_rows.size())) return nullptr;
  auto it = m_orders.find(m_rows[static_cast<std::size_t>(nRow - 1)].key);
  return it == m_orders.end() ? nullptr : &it->second;
}

// The text is kept in m_strLastResult even when there is no dispatcher to log it.
void COrdersView::Say(const std::string& text) {
  m_strLastResult = text;
  PostLogLine(m_pDoc, text);
}

void COrdersView::ProcessSingleOpMsg(int nAction, CCellID& cell) {
  if (nAction != ID_ORDER_CANCEL) return;
  const COrder* order = OrderOfRow(cell.row);
  if (!order) return;
  const std::string which = order->m_nID >= 0 ? "委托 " + std::to_string(order->m_nID) + " " : std::string("该委托");
  // What the order manager would refuse, said here.
  if (order->m_nSubmitStatus == Zelv::Dealcore::ossCancelRejected) {
    Say(which + "的撤单已被拒绝，无法再撤单");
    return;
  }
  // A refused insert is tested beside IsFinal, and StatusText names the end state in the message,
  // such as "全部成交" for a filled order.
  if (order->IsFinal() || InsertRefused(*order)) {
    Say(which + "已结束（" + StatusText(*order) + "），无法撤单");
    return;
  }
  CManualOrderProcess* process = ManualOrderProcessOf(m_pDoc);
  if (!process) {
    Say("没有下单通道，" + which + "未撤单");
    return;
  }
  // The callback holds the answer box by shared pointer and not the view, so it does not depend on
  // the view still existing when the answer arrives.
  std::shared_ptr<Answers> box = AnswersOf(this);
  // Set before the call, so that a failed hand-over replaces it through Say; set afterwards it
  // would hide the failure.
  m_strLastResult = "撤单已提交";
  if (!process->CancelOrder(*order, [box](bool ok, const std::string& why, int id) { box->Add(ok, why, id); }))
    Say("下单通道已停止，" + which + "未撤单");
}

LRESULT COrdersView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ZLV_ANSWERS) {
    // One message may find several answers waiting, so the box is emptied in a loop. An accepted
    // cancel of order 7 logs "委托 7 撤单已发送"; a negative id leaves the order's name out.
    for (const Answer& a : AnswersOf(this)->Take()) {
      const std::string which = a.order >= 0 ? "委托 " + std::to_string(a.order) + " " : std::string();
      Say(a.ok ? which + "撤单已发送" : which + "撤单失败：" + a.why);
    }
    return 0;
  }
  // The answers are dropped here, while the window handle is still valid, before the base class
  // handles the message.
  if (message == WM_DESTROY) DropAnswers(GetSafeHwnd());
  return CZlvGridView::WindowProc(message, wParam, lParam);
}

/*
 * Turns order and trade rows of the in-memory tables into execution report messages. The order
 * status, helped by the submit status or by the volume traded so far, selects the report type;
 * NewReport builds the message with the order in it, and ProcessTrade adds the trade. A null
 * result means that there is nothing to report.
 */
#include "Venuelink/trade/ExecutionReportProcess.h"

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/util/Msg.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

namespace {
constexpr int kMsgReport = 69;

Util::CMsg* NewReport(int type, COrderTable& order) {
  Util::CMsg* msg = Util::CMsg::Emplace<CExecutionReport>(kMsgReport, 0, type);
  reinterpret_cast<CExecutionReport*>(msg->GetData())->SetOrder(order);
  return msg;
}
}  // namespace

CExecutionReportProcess::~CExecutionReportProcess() = default;

// Returns -1 for a status that gives no report of its own, and ProcessOrder then returns null. The
// traded statuses are among them: their reports come from ProcessTrade.
int CExecutionReportProcess::OrderReportType(int status, int submitStatus) {
  switch (status) {
    case osNoTradeQueueing: return ertAccepted;
    case osNoTradeNotQueueing: return ertExpired;
    case osCanceled:
      switch (submitStatus) {
        case ossInsertRejected: return ertRejected;
        case ossCancelRejected: return ertCancelRejected;
        case ossModifyRejected: return ertModifyRejected;
        default: return ertCanceled;
      }
    default: return -1;
  }
}

int CExecutionReportProcess::TradeReportType(int status, double tradedVolume, double orderQty) {
  switch (status) {
    case osAllTraded: return ertAllTraded;
    case osPartTradedQueueing:
    case osPartTradedNotQueueing: return ertPartTraded;
    default:
      // The trade came before the order return: its volume tells. A fill is
      // never lost for want of an order status.
      return tradedVolume >= orderQty ? ertAllTraded : ertPartTraded;
  }
}

Util::CMsg* CExecutionReportProcess::ProcessOrder(memdb::Cursor<COrderTable>& order) {
  if (order.isEmpty()) return nullptr;
  const int type = OrderReportType(order->m_nStatus, order->m_nSubmitStatus);
  return type < 0 ? nullptr : NewReport(type, *order);
}

Util::CMsg* CExecutionReportProcess::ProcessTrade(memdb::Cursor<CTradeTable>& trade, memdb::Cursor<COrderTable>& order) {
  if (trade.isEmpty() || order.isEmpty()) return nullptr;
  double traded = 0;
  const int status = order->m_nStatus;
  // Fills are summed only when the status does not show a trade yet. For an order of 5 with trade
  // rows of 2 and 3 the sum reaches the quantity and gives ertAllTraded; with the row of 2 alone
  // it gives ertPartTraded.
  if (status != osAllTraded && status != osPartTradedQueueing && status != osPartTradedNotQueueing) {
    memdb::Query<CTradeTable> q;
    q.eq(&CTradeTable::m_strConfirmId, order->m_strConfirmId).eq(&CTradeTable::m_nProviderId, order->m_nProviderId);
    if (!order->m_strInstrumentID.empty()) q.eq(&CTradeTable::m_strInstrumentID, order->m_strInstrumentID);
    memdb::Cursor<CTradeTable> all(trade.database());
    // An empty confirm id would also match trades of other orders that have none, so nothing is
    // summed for it.
    if (!order->m_strConfirmId.empty() && all.select(q) > 0) {
      do {
        traded += all->m_nVolume;
      } while (all.next());
    }
  }
  const int type = TradeReportType(status, traded, order->m_nQty);
  Util::CMsg* msg = NewReport(type, *order);
  auto* report = reinterpret_cast<CExecutionReport*>(msg->GetData());
  report->SetTrade(*trade);
  report->m_nTradeId = trade->m_nID;
  return msg;
}

}  // namespace Zelv::Venuelink

// Which execution report (message 69, a CExecutionReport built in place) a
// broker order return or trade return produces. The record writers call it
// with cursors standing on the updated order row / the stored trade row.
#pragma once
#include "Venuelink/database/DataTable.h"
#include "memdb/Memdb.h"

namespace Zelv::Util {
class CMsg;
}

namespace Zelv::Venuelink {

class CExecutionReportProcess {
 public:
  CExecutionReportProcess() = default;
  CExecutionReportProcess(const CExecutionReportProcess&) = delete;
  CExecutionReportProcess& operator=(const CExecutionReportProcess&) = delete;
  virtual ~CExecutionReportProcess();

  // The report type of an order row, -1 for none:
  //   '3' accepted (2), '4' expired (6), '5' by the submit status: '4'
  //   rejected (3), '5' cancel rejected (11), '6' modify rejected (12),
  //   otherwise canceled (8); every other status none.
  static int OrderReportType(int status, int submitStatus);
  // The report type of a fill: order status '0' all traded (5), '1' or '2'
  // part traded (4); any other status (the trade came before the order
  // return) by the volumes: tradedVolume >= the order quantity 5, else 4.
  static int TradeReportType(int status, double tradedVolume, double orderQty);

  // Message 69 for the cursor's order row, or null.
  Util::CMsg* ProcessOrder(memdb::Cursor<COrderTable>& order);
  // Message 69 for the trade row and its order row, or null when either
  // cursor is empty.
  Util::CMsg* ProcessTrade(memdb::Cursor<CTradeTable>& trade, memdb::Cursor<COrderTable>& order);
};

}  // namespace Zelv::Venuelink

// The Femas record writer: turns the records of the Femas adapter's
// callbacks into rows of the trading database and into the messages the
// adapter delivers. The converter maps the fields; the shared writers of
// CDatabaseHelperBase store, merge and link the rows.
//
// Every writer answers a new message (the caller owns it) or null: null for
// a null record and when the shared writer refused the row (the message is
// freed). A writer that skips a record of a multi-part answer still opens
// and closes the answer, so a skipped last record never leaves the database
// attached.
//
// Order rows: keyed by the exchange's order id, and by the local order id
// (a negative key) while the exchange has not numbered the order yet; the
// order return that brings the exchange's id moves the waiting row to its
// new key, so no two waiting orders share a row and none is stored twice.
//
// The database singleton creates the one instance (client type 3); reach it
// with CFemasDataBaseHelper::Of(database).
#pragma once
#include <string>

#include "Venuelink/Primitive/femas/FemasConvert.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "femas/FemasApi.h"

namespace Zelv::Venuelink {

class CFemasDataBaseHelper : public CDatabaseHelperBase {
 public:
  static constexpr int kMsgError = 24;
  static constexpr int kMsgOrderInsertError = 48;

  CFemasDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                       CDBCommon* pDBCommon);
  ~CFemasDataBaseHelper() override;

  // The database's Femas writer (null without one).
  static CFemasDataBaseHelper* Of(CDataBase* pDataBase);

  // The provider's input-order row of the local order id (the last one
  // written).
  bool FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                      memdb::RowCursor<CInputOrderTable>& cursor) override;
  // The provider's order row of the rejected order's local order id.
  bool FindRejectedOrder(CTradeApi* pApi, Dealcore::COrder* pOrder, memdb::Cursor<COrderTable>& cursor) override;

  // 24: only for a non-zero error id; inserts the error row.
  Util::CMsg* WriteError(Dealcore::CDataApi* pApi, const CUstpFtdcRspInfoField* pInfo);
  // 25: the trade login; the account row points to the adapter.
  Util::CMsg* WriteLogin(CTradeApi* pApi, const CUstpFtdcRspUserLoginField* pLogin);
  // 50: the market-data login.
  Util::CMsg* WriteMdLogin(CMarketDataApi* pApi, const CUstpFtdcRspUserLoginField* pLogin);
  Util::CMsg* WriteInstrument(CTradeApi* pApi, const CUstpFtdcRspInstrumentField* pInstrument, bool bFirst,
                              bool bLast);
  // 37, with the position's details built from it.
  Util::CMsg* WritePosition(CTradeApi* pApi, const CUstpFtdcRspInvestorPositionField* pPosition, bool bFirst,
                            bool bLast);
  // 39: nothing for a record without instrument id.
  Util::CMsg* WriteOrder(CTradeApi* pApi, const CUstpFtdcOrderField* pOrder, bool bFirst, bool bLast);
  Util::CMsg* WriteTrade(CTradeApi* pApi, const CUstpFtdcTradeField* pTrade, bool bFirst, bool bLast);
  // 41: nothing for a record without account id.
  Util::CMsg* WriteTradingAccount(CTradeApi* pApi, const CUstpFtdcRspInvestorAccountField* pAccount);
  // 78 without stamp, exchange "CFFEX".
  Util::CMsg* WriteDepthMarketData(CMarketDataApi* pApi, const CUstpFtdcDepthMarketDataField* pQuote);
  // The execution report of an order return (69), or null.
  Util::CMsg* WriteOrderReturn(CTradeApi* pApi, const CUstpFtdcOrderField* pOrder);
  // The fill report of a trade return (69), or null.
  Util::CMsg* WriteTradeReturn(CTradeApi* pApi, const CUstpFtdcTradeField* pTrade);
  // 48: a rejected insert (error id not 0): the order as sent from here
  // (its local ids), its frozen funds and reserved lots released.
  Util::CMsg* WriteOrderInsertError(CTradeApi* pApi, const CUstpFtdcInputOrderField* pInput,
                                    const CUstpFtdcRspInfoField* pInfo);

  CFemasConvert m_convert;

 private:
  // Moves the provider's row that waited for the exchange's order id to the
  // key the order has now (attached).
  void RekeyWaitingOrder(CTradeApi* pApi, const COrderTable& order);
};

}  // namespace Zelv::Venuelink

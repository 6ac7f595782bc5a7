// The LTS record writer: turns the records of the LTS adapter's callbacks
// into rows of the trading database and into the messages the adapter
// delivers. The converter maps the fields; the shared writers of
// CDatabaseHelperBase store, merge and link the rows. Order and trade
// returns go through the shared order-return and trade-return writers, so
// fills reach the database and the framework.
//
// Every writer answers a new message (the caller owns it) or null. A price
// text that is not a number is stored as 0 with a log line.
//
// The database singleton creates the one instance (client type 5); reach it
// with CLtsDataBaseHelper::Of(database).
#pragma once
#include <string>

#include "Venuelink/Primitive/lts/LtsConvert.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "lts/LtsApi.h"

namespace Zelv::Venuelink {

class CLtsDataBaseHelper : public CDatabaseHelperBase {
 public:
  static constexpr int kMsgError = 24;
  static constexpr int kMsgOrderInsertError = 48;

  CLtsDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                     CDBCommon* pDBCommon);
  ~CLtsDataBaseHelper() override;

  static CLtsDataBaseHelper* Of(CDataBase* pDataBase);

  // The input-order row of the adapter's session and front with the order
  // reference (the last one written).
  bool FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                      memdb::RowCursor<CInputOrderTable>& cursor) override;
  // False: a refused insert has no order row (the broker numbers only the
  // orders it takes).
  bool FindRejectedOrder(CTradeApi* pApi, Dealcore::COrder* pOrder, memdb::Cursor<COrderTable>& cursor) override;

  Util::CMsg* WriteError(Dealcore::CDataApi* pApi, const CSecurityFtdcRspInfoField* pInfo);
  Util::CMsg* WriteLogin(CTradeApi* pApi, const CSecurityFtdcRspUserLoginField* pLogin);
  Util::CMsg* WriteMdLogin(CMarketDataApi* pApi, const CSecurityFtdcRspUserLoginField* pLogin);
  Util::CMsg* WriteInstrument(CTradeApi* pApi, const CSecurityFtdcInstrumentField* pInstrument, bool bFirst,
                              bool bLast);
  Util::CMsg* WritePosition(CTradeApi* pApi, const CSecurityFtdcInvestorPositionField* pPosition, bool bFirst,
                            bool bLast);
  Util::CMsg* WriteOrder(CTradeApi* pApi, const CSecurityFtdcOrderField* pOrder, bool bFirst, bool bLast);
  Util::CMsg* WriteTrade(CTradeApi* pApi, const CSecurityFtdcTradeField* pTrade, bool bFirst, bool bLast);
  Util::CMsg* WriteTradingAccount(CTradeApi* pApi, const CSecurityFtdcTradingAccountField* pAccount);
  Util::CMsg* WriteDepthMarketData(CMarketDataApi* pApi, const CSecurityFtdcDepthMarketDataField* pQuote);
  // The execution report of an order return (69), or null.
  Util::CMsg* WriteOrderReturn(CTradeApi* pApi, const CSecurityFtdcOrderField* pOrder);
  // A refused insert (48) with the ids of the order as it was sent from
  // here, or null (no error, no record).
  Util::CMsg* WriteOrderInsertError(CTradeApi* pApi, const CSecurityFtdcInputOrderField* pInput,
                                    const CSecurityFtdcRspInfoField* pInfo);
  // The fill report of a trade return (69), or null (also for a trade
  // already stored).
  Util::CMsg* WriteTradeReturn(CTradeApi* pApi, const CSecurityFtdcTradeField* pTrade);

  CLtsConvert m_convert;
};

}  // namespace Zelv::Venuelink

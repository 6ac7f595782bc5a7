// The CTP record writer: turns every record a CTP callback delivers into rows
// of the trading database and into the message the adapter pushes to the
// framework. The converter copies the CTP members into the system's record,
// the shared writers of CDatabaseHelperBase store, merge and link the rows.
//
// Every writer answers a new message (the caller owns it) or null: null for a
// null record, and when the shared writer refused the row (the message is
// freed). Records carry the adapter's provider id; messages carry the 28-byte
// account stamp except the quote (78). A writer that skips a record still
// opens and closes the answer it belongs to, so a skipped last record never
// leaves the database attached.
//
// The database singleton creates the one instance (client type 2); reach it
// with CCtpDataBaseHelper::Of(database). The proxy writer derives from it and
// replaces the four virtual writers (login, market-data login, trading
// parameters, trade).
#pragma once
#include <string>

#include "Venuelink/Primitive/ctp/CtpConvert.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/trade/TradeApi.h"  // kMsgSettlementText
#include "ctp/CtpRecords.h"

namespace Zelv::Venuelink {

// Message types of the CTP writers beside those of the shared writers.
constexpr int kMsgErrorRsp = 24;
constexpr int kMsgTradingParams = 28;
constexpr int kMsgInstrumentsBegin = 29;
constexpr int kMsgInstrumentsEnd = 31;
constexpr int kMsgMaxOrderVolume = 43;
constexpr int kMsgOrderInsertError = 48;

class CCtpDataBaseHelper : public CDatabaseHelperBase {
 public:
  CCtpDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                     CDBCommon* pDBCommon);
  ~CCtpDataBaseHelper() override;

  // The database's CTP writer (null without one).
  static CCtpDataBaseHelper* Of(CDataBase* pDataBase);

  bool FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                      memdb::RowCursor<CInputOrderTable>& cursor) override;
  bool FindRejectedOrder(CTradeApi* pApi, Dealcore::COrder* pOrder, memdb::Cursor<COrderTable>& cursor) override;

  // 24: only for a non-zero ErrorID; inserts the error row.
  Util::CMsg* WriteError(Dealcore::CDataApi* pApi, const CThostFtdcRspInfoField* pInfo);
  // 25: the trade login; the account row points to the adapter.
  virtual Util::CMsg* WriteLogin(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin);
  // 50: the market-data login (only the trading day is read).
  virtual Util::CMsg* WriteMdLogin(CMarketDataApi* pApi, const CThostFtdcRspUserLoginField* pLogin);
  // 28: always a message; the broker's defaults without a record.
  virtual Util::CMsg* WriteTradingParams(CTradeApi* pApi, const CThostFtdcBrokerTradingParamsField* pParams);
  Util::CMsg* WriteInstrument(CTradeApi* pApi, const CThostFtdcInstrumentField* pInstrument, bool bFirst,
                              bool bLast);
  Util::CMsg* WriteMarginRate(CTradeApi* pApi, const CThostFtdcInstrumentMarginRateField* pRate);
  Util::CMsg* WriteCommissionRate(CTradeApi* pApi, const CThostFtdcInstrumentCommissionRateField* pRate);
  Util::CMsg* WritePosition(CTradeApi* pApi, const CThostFtdcInvestorPositionField* pPosition, bool bFirst,
                            bool bLast);
  // Stored with or without volume; a message only with volume.
  Util::CMsg* WritePositionDetail(CTradeApi* pApi, const CThostFtdcInvestorPositionDetailField* pDetail,
                                  bool bFirst, bool bLast);
  // 48: only with an error and a record; releases the order's frozen funds.
  Util::CMsg* WriteOrderInsertError(CTradeApi* pApi, const CThostFtdcInputOrderField* pInput,
                                    const CThostFtdcRspInfoField* pInfo);
  Util::CMsg* WriteOrder(CTradeApi* pApi, const CThostFtdcOrderField* pOrder, bool bFirst, bool bLast);
  virtual Util::CMsg* WriteTrade(CTradeApi* pApi, const CThostFtdcTradeField* pTrade, bool bFirst, bool bLast);
  // The execution report of an order return (69), or null.
  Util::CMsg* WriteOrderReturn(CTradeApi* pApi, const CThostFtdcOrderField* pOrder);
  // The fill report of a trade return (69), or null; null as well for a
  // trade already stored (same provider, trade id and instrument).
  Util::CMsg* WriteTradeReturn(CTradeApi* pApi, const CThostFtdcTradeField* pTrade);
  Util::CMsg* WriteTradingAccount(CTradeApi* pApi, const CThostFtdcTradingAccountField* pAccount);
  // 74 only when the status changed.
  Util::CMsg* WriteInstrumentStatus(CTradeApi* pApi, const CThostFtdcInstrumentStatusField* pStatus);
  Util::CMsg* WriteMaxOrderVolume(CTradeApi* pApi, const CThostFtdcQueryMaxOrderVolumeField* pVolume);
  // 32 through the shared exchange writer.
  Util::CMsg* WriteExchange(CTradeApi* pApi, const CThostFtdcExchangeField* pExchange);
  // No message: the first record clears the provider's settlement rows.
  void WriteSettlementInfo(CTradeApi* pApi, const CThostFtdcSettlementInfoField* pInfo, bool bFirst, bool bLast);
  // 78 without stamp.
  Util::CMsg* WriteDepthMarketData(CMarketDataApi* pApi, const CThostFtdcDepthMarketDataField* pQuote);


  CCtpConvert m_convert;

 protected:
  // The login writers with the client type of the account row; with
  // bKeepUnstored the message is answered even when the row was not stored.
  Util::CMsg* WriteLoginAs(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin, int nClientType,
                           bool bKeepUnstored);
  Util::CMsg* WriteMdLoginAs(CMarketDataApi* pApi, const CThostFtdcRspUserLoginField* pLogin, int nClientType);
};

}  // namespace Zelv::Venuelink

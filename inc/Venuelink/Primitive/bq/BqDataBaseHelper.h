// The proxy record writer (client type 1): the CTP writer with four writers
// of its own.
//   WriteLogin          account row of client type 1; the message is
//                       answered even when the row was not stored
//   WriteMdLogin        account row of client type 1
//   WriteTradingParams  only with a record (no broker defaults), no account
//                       reference
//   WriteTrade          nothing for a trade without instrument id (the answer
//                       is still opened and closed)
// The database singleton creates the one instance; reach it with
// CBqDataBaseHelper::Of(database).
#pragma once
#include "Venuelink/Primitive/bq/BqConvert.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"

namespace Zelv::Venuelink {

class CBqDataBaseHelper : public CCtpDataBaseHelper {
 public:
  CBqDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                    CDBCommon* pDBCommon);
  ~CBqDataBaseHelper() override;

  // The database's proxy writer (null without one).
  static CBqDataBaseHelper* Of(CDataBase* pDataBase);

  Util::CMsg* WriteLogin(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin) override;
  Util::CMsg* WriteMdLogin(CMarketDataApi* pApi, const CThostFtdcRspUserLoginField* pLogin) override;
  Util::CMsg* WriteTradingParams(CTradeApi* pApi, const CThostFtdcBrokerTradingParamsField* pParams) override;
  Util::CMsg* WriteTrade(CTradeApi* pApi, const CThostFtdcTradeField* pTrade, bool bFirst, bool bLast) override;

  CBqConvert m_convert;
};

}  // namespace Zelv::Venuelink

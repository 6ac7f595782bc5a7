/*
 * Writes the answers of the proxy connection into the database and turns them into messages,
 * mostly by way of the CTP writer it derives from. Logins go through the CTP code with the client
 * type ctProxy, trading parameters are converted and stored here, and trades are filtered before
 * the CTP writer sees them. The callback classes get hold of this writer through Of.
 */
#include "Venuelink/Primitive/bq/BqDataBaseHelper.h"

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/TradeApi.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {
const CWriterRegistrar<CBqDataBaseHelper> g_bqWriter(ctProxy);
}  // namespace

CBqConvert::~CBqConvert() = default;

CBqDataBaseHelper::CBqDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper,
                                     CFrozenHelper* pFrozenHelper, CDBCommon* pDBCommon)
    : CCtpDataBaseHelper(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CBqDataBaseHelper::~CBqDataBaseHelper() = default;

CBqDataBaseHelper* CBqDataBaseHelper::Of(CDataBase* pDataBase) {
  // Gives null when the writer found for ctProxy is of another class, so callers have to test the
  // result.
  return dynamic_cast<CBqDataBaseHelper*>(WriterOf(pDataBase, ctProxy));
}

CMsg* CBqDataBaseHelper::WriteLogin(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin) {
  return WriteLoginAs(pApi, pLogin, ctProxy, true);
}

CMsg* CBqDataBaseHelper::WriteMdLogin(CMarketDataApi* pApi, const CThostFtdcRspUserLoginField* pLogin) {
  return WriteMdLoginAs(pApi, pLogin, ctProxy);
}

CMsg* CBqDataBaseHelper::WriteTradingParams(CTradeApi* pApi, const CThostFtdcBrokerTradingParamsField* pParams) {
  if (!pApi || !pParams) return nullptr;
  CMsg* msg = NewRecordMsg<CTradingParamTable>(kMsgTradingParams, pApi);
  auto* rec = MsgRecord<CTradingParamTable>(msg);
  m_convert.Convert(*pParams, *rec);
  // Set after Convert, so the provider id of this connection is what ends up in the record
  // whatever the conversion wrote.
  rec->m_nProviderId = pApi->m_nProviderId;
  // With the database closed the filled message still goes back to the caller; only the insert is
  // left out.
  if (!IsOpen()) return msg;
  memdb::AttachScope attach(Db());
  Db().insert(*rec);
  return msg;
}

CMsg* CBqDataBaseHelper::WriteTrade(CTradeApi* pApi, const CThostFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  // A record without instrument: no row, no message; the answer it belongs
  // to still opens and closes.
  if (pTrade && pTrade->InstrumentID[0] == '\0') pTrade = nullptr;
  return CCtpDataBaseHelper::WriteTrade(pApi, pTrade, bFirst, bLast);
}

}  // namespace Zelv::Venuelink

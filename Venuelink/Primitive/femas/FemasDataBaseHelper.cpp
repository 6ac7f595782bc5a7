/*
 * Stores Femas answers and returns in the database and hands back the message that reports them.
 * Query answers mostly go through WriteAnswerRow, which combines m_convert with a save step;
 * returns are converted here and passed on to the shared return handling. An order waiting under
 * its negative local key is moved to its exchange key when a return with an exchange id arrives,
 * before that return is processed.
 */
#include "Venuelink/Primitive/femas/FemasDataBaseHelper.h"

#include <cstdint>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/FrozenHelper.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/trade/TradeApi.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {
// Constructed at program start-up, this object registers the writer for ctFemas, the type under
// which Of looks it up.
const CWriterRegistrar<CFemasDataBaseHelper> g_femasWriter(ctFemas);
}  // namespace

CFemasDataBaseHelper::CFemasDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper,
                                           CFrozenHelper* pFrozenHelper, CDBCommon* pDBCommon)
    : CDatabaseHelperBase(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CFemasDataBaseHelper::~CFemasDataBaseHelper() = default;

// Gives null when the writer found is not of this class, so callers must test the result.
CFemasDataBaseHelper* CFemasDataBaseHelper::Of(CDataBase* pDataBase) {
  return dynamic_cast<CFemasDataBaseHelper*>(WriterOf(pDataBase, ctFemas));
}

bool CFemasDataBaseHelper::FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                                          memdb::RowCursor<CInputOrderTable>& cursor) {
  // An empty reference is turned away before the search, because it names no order.
  return !orderRef.empty() && SelectLastInputOrder(pApi, orderRef, ERefScope::Provider, cursor);
}

bool CFemasDataBaseHelper::FindRejectedOrder(CTradeApi* pApi, COrder* pOrder, memdb::Cursor<COrderTable>& cursor) {
  return pOrder && !pOrder->m_strOrigOrdId.empty() &&
         SelectOrdersOfRef(pApi, pOrder->m_strOrigOrdId, ERefScope::Provider, cursor);
}

CMsg* CFemasDataBaseHelper::WriteError(CDataApi* pApi, const CUstpFtdcRspInfoField* pInfo) {
  return WriteErrorInfo(kMsgError, pApi, pInfo);
}

CMsg* CFemasDataBaseHelper::WriteLogin(CTradeApi* pApi, const CUstpFtdcRspUserLoginField* pLogin) {
  if (!pLogin) return nullptr;
  return WriteAdapterLoginRow(pApi, ctFemas, FieldText(pLogin->TradingDay), FieldText(pLogin->UserID),
                              FieldText(pLogin->LoginTime));
}

CMsg* CFemasDataBaseHelper::WriteMdLogin(CMarketDataApi* pApi, const CUstpFtdcRspUserLoginField* pLogin) {
  return WriteMdLoginOf(pApi, pLogin, ctFemas, false);
}

CMsg* CFemasDataBaseHelper::WriteInstrument(CTradeApi* pApi, const CUstpFtdcRspInstrumentField* pInstrument,
                                            bool bFirst, bool bLast) {
  // The row is saved by the lambda, which captures by reference and must therefore run before this
  // call returns. Positions, orders and trades below follow the same pattern.
  return WriteAnswerRow<CInstrumentTable>(
      kMsgInstrument, akInstrument, pApi, pInstrument, bFirst, bLast, false, m_convert,
      [&](CInstrumentTable* row) { return SaveInstrument(pApi, row, bFirst, bLast); });
}

CMsg* CFemasDataBaseHelper::WritePosition(CTradeApi* pApi, const CUstpFtdcRspInvestorPositionField* pPosition,
                                          bool bFirst, bool bLast) {
  return WriteAnswerRow<CPositionTable>(
      kMsgPosition, akPosition, pApi, pPosition, bFirst, bLast, true, m_convert,
      [&](CPositionTable* row) { return SavePosition(pApi, row, bFirst, bLast, true); });
}

CMsg* CFemasDataBaseHelper::WriteOrder(CTradeApi* pApi, const CUstpFtdcOrderField* pOrder, bool bFirst, bool bLast) {
  return WriteAnswerRow<COrderTable>(kMsgOrder, akOrder, pApi, pOrder, bFirst, bLast, true, m_convert,
                                     [&](COrderTable* row) { return SaveOrderRecord(pApi, row, bFirst, bLast); });
}

CMsg* CFemasDataBaseHelper::WriteTrade(CTradeApi* pApi, const CUstpFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  return WriteAnswerRow<CTradeTable>(kMsgTrade, akTrade, pApi, pTrade, bFirst, bLast, false, m_convert,
                                     [&](CTradeTable* row) { return SaveTradeRecord(pApi, row, bFirst, bLast); });
}

CMsg* CFemasDataBaseHelper::WriteTradingAccount(CTradeApi* pApi, const CUstpFtdcRspInvestorAccountField* pAccount) {
  return WriteAccountRow(pApi, pAccount, m_convert, true);
}

CMsg* CFemasDataBaseHelper::WriteDepthMarketData(CMarketDataApi* pApi, const CUstpFtdcDepthMarketDataField* pQuote) {
  return WriteQuoteRow(pApi, pQuote, m_convert, true);
}

// An order sent from here waits under its local key until the exchange numbers it. With local id
// "42" the row sits at -43; a return with exchange id "1001" finds it there and changes its key to
// 1001.
void CFemasDataBaseHelper::RekeyWaitingOrder(CTradeApi* pApi, const COrderTable& order) {
  // A negative key means the return carries no exchange id yet, so there is nothing to move to.
  if (order.m_nSpecialKey < 0 || order.m_strOrigOrdId.empty()) return;
  // The text is compared as well as the key, because "42" and "042" both give -43.
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, pApi->m_nProviderId)
      .eq(&COrderTable::m_nSpecialKey, CFemasConvert::LocalOrderKey(order.m_strOrigOrdId))
      .eq(&COrderTable::m_strOrigOrdId, order.m_strOrigOrdId);
  memdb::Cursor<COrderTable> c(Db(), memdb::Access::ForUpdate);
  // No row means that an earlier return has moved it or that it was never stored under a local
  // key.
  if (c.select(q) == 0) return;
  c->m_nSpecialKey = order.m_nSpecialKey;
  c.update();
}

CMsg* CFemasDataBaseHelper::WriteOrderReturn(CTradeApi* pApi, const CUstpFtdcOrderField* pOrder) {
  if (!pApi || !pOrder || !IsOpen()) return nullptr;
  COrderTable order;
  // The provider id comes from the adapter; Convert gets only the Femas record.
  order.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pOrder, order);
  // One attach scope spans both the key change and the processing of the return.
  memdb::AttachScope attach(Db());
  // Must come before OnRtnOrder, so that the waiting row is met under its exchange key and not
  // under the old local one.
  RekeyWaitingOrder(pApi, order);
  return OnRtnOrder(pApi, &order);
}

CMsg* CFemasDataBaseHelper::WriteTradeReturn(CTradeApi* pApi, const CUstpFtdcTradeField* pTrade) {
  if (!pApi || !pTrade || !IsOpen()) return nullptr;
  CTradeTable trade;
  trade.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pTrade, trade);
  return TradeReturnOnce(pApi, &trade);
}

CMsg* CFemasDataBaseHelper::WriteOrderInsertError(CTradeApi* pApi, const CUstpFtdcInputOrderField* pInput,
                                                  const CUstpFtdcRspInfoField* pInfo) {
  // The order as it was sent from here: its local ids let the framework find
  // it.
  return WriteInsertErrorRow(kMsgOrderInsertError, pApi, pInput, pInfo, m_convert, true);
}

}  // namespace Zelv::Venuelink

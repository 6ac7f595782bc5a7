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

CDatabaseHelperBase* MakeFemasHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                     CDBCommon* pDBCommon) {
  return new CFemasDataBaseHelper(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon);
}

// The database creates the Femas writer with every instance.
struct FemasHelperRegistrar {
  FemasHelperRegistrar() { CDataBase::RegisterHelperFactory(ctFemas, &MakeFemasHelper); }
} g_femasHelperRegistrar;

template <class T>
T* RecordOf(CMsg* msg) {
  return reinterpret_cast<T*>(msg->GetData());
}

template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool IsError(const CUstpFtdcRspInfoField* pInfo) { return pInfo && pInfo->ErrorID != 0; }

}  // namespace

CFemasDataBaseHelper::CFemasDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper,
                                           CFrozenHelper* pFrozenHelper, CDBCommon* pDBCommon)
    : CDatabaseHelperBase(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CFemasDataBaseHelper::~CFemasDataBaseHelper() = default;

CFemasDataBaseHelper* CFemasDataBaseHelper::Of(CDataBase* pDataBase) {
  return pDataBase ? dynamic_cast<CFemasDataBaseHelper*>(pDataBase->GetHelper(ctFemas)) : nullptr;
}

bool CFemasDataBaseHelper::FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                                          memdb::Cursor<CInputOrderTable>& cursor) {
  if (!pApi || orderRef.empty()) return false;
  memdb::Query<CInputOrderTable> q;
  q.eq(&CInputOrderTable::m_nProviderId, pApi->m_nProviderId).eq(&CInputOrderTable::m_strOrigOrdId, orderRef);
  if (cursor.select(q) == 0) return false;
  memdb::Ref<CInputOrderTable> last = cursor.currentId();
  while (cursor.next()) last = cursor.currentId();
  return cursor.setCurrent(last);
}

bool CFemasDataBaseHelper::FindRejectedOrder(CTradeApi* pApi, COrder* pOrder, memdb::Cursor<COrderTable>& cursor) {
  if (!pApi || !pOrder || pOrder->m_strOrigOrdId.empty()) return false;
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, pApi->m_nProviderId).eq(&COrderTable::m_strOrigOrdId, pOrder->m_strOrigOrdId);
  return cursor.select(q) > 0;
}

CMsg* CFemasDataBaseHelper::WriteError(CDataApi* pApi, const CUstpFtdcRspInfoField* pInfo) {
  if (!IsError(pInfo)) return nullptr;
  return WriteErrorRow(kMsgError, pApi, pInfo->ErrorID, Text(pInfo->ErrorMsg));
}

CMsg* CFemasDataBaseHelper::WriteLogin(CTradeApi* pApi, const CUstpFtdcRspUserLoginField* pLogin) {
  if (!pLogin) return nullptr;
  return WriteLoginRow(pApi, ctFemas, false, [&](CAccountDataTable& rec) {
    rec.m_tradingDay = Text(pLogin->TradingDay);
    rec.m_strBrokerID = pApi->GetBrokerID();
    rec.m_strInvestorID = Text(pLogin->UserID);
    rec.m_strUserID = rec.m_strInvestorID;
    rec.m_strLogintime = Text(pLogin->LoginTime);
  });
}

CMsg* CFemasDataBaseHelper::WriteMdLogin(CMarketDataApi* pApi, const CUstpFtdcRspUserLoginField* pLogin) {
  if (!pApi || !pLogin) return nullptr;
  return WriteMdLoginRow(pApi, ctFemas, Text(pLogin->TradingDay), false);
}

CMsg* CFemasDataBaseHelper::WriteInstrument(CTradeApi* pApi, const CUstpFtdcRspInstrumentField* pInstrument,
                                            bool bFirst, bool bLast) {
  if (!pApi || !pInstrument) return EmptyAnswerPart(pApi, akInstrument, bFirst, bLast);
  return WriteRow<CInstrumentTable>(
      kMsgInstrument, pApi, [&](CInstrumentTable& row) { m_convert.Convert(*pInstrument, row); },
      [&](CInstrumentTable* row) { return SaveInstrument(pApi, row, bFirst, bLast); });
}

CMsg* CFemasDataBaseHelper::WritePosition(CTradeApi* pApi, const CUstpFtdcRspInvestorPositionField* pPosition,
                                          bool bFirst, bool bLast) {
  if (!pApi || !pPosition || pPosition->InstrumentID[0] == '\0')
    return EmptyAnswerPart(pApi, akPosition, bFirst, bLast);
  return WriteRow<CPositionTable>(
      kMsgPosition, pApi, [&](CPositionTable& row) { m_convert.Convert(*pPosition, row); },
      [&](CPositionTable* row) { return SavePosition(pApi, row, bFirst, bLast, true); });
}

CMsg* CFemasDataBaseHelper::WriteOrder(CTradeApi* pApi, const CUstpFtdcOrderField* pOrder, bool bFirst, bool bLast) {
  if (!pApi || !pOrder || pOrder->InstrumentID[0] == '\0') return EmptyAnswerPart(pApi, akOrder, bFirst, bLast);
  return WriteRow<COrderTable>(
      kMsgOrder, pApi, [&](COrderTable& row) { m_convert.Convert(*pOrder, row); },
      [&](COrderTable* row) { return SaveOrderRecord(pApi, row, bFirst, bLast); });
}

CMsg* CFemasDataBaseHelper::WriteTrade(CTradeApi* pApi, const CUstpFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  if (!pApi || !pTrade) return EmptyAnswerPart(pApi, akTrade, bFirst, bLast);
  return WriteRow<CTradeTable>(
      kMsgTrade, pApi, [&](CTradeTable& row) { m_convert.Convert(*pTrade, row); },
      [&](CTradeTable* row) { return SaveTradeRecord(pApi, row, bFirst, bLast); });
}

CMsg* CFemasDataBaseHelper::WriteTradingAccount(CTradeApi* pApi, const CUstpFtdcRspInvestorAccountField* pAccount) {
  if (!pApi || !pAccount || pAccount->AccountID[0] == '\0' || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  return WriteRow<CTradingAccountTable>(
      kMsgTradingAccount, pApi, [&](CTradingAccountTable& row) { m_convert.Convert(*pAccount, row); },
      [&](CTradingAccountTable* row) { return SaveTradingAccount(pApi, row); });
}

CMsg* CFemasDataBaseHelper::WriteDepthMarketData(CMarketDataApi* pApi, const CUstpFtdcDepthMarketDataField* pQuote) {
  if (!pApi || !pQuote || !IsOpen()) return nullptr;
  CMsg* msg = CMsg::Emplace<CDepthMarketDataTable>(kMsgDepthMarketData, 0);
  auto* rec = RecordOf<CDepthMarketDataTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pQuote, *rec);
  memdb::AttachScope attach(Db());
  if (!SaveDepthMarketData(pApi, rec)) {
    delete msg;
    return nullptr;
  }
  return msg;
}

void CFemasDataBaseHelper::RekeyWaitingOrder(CTradeApi* pApi, const COrderTable& order) {
  if (order.m_nSpecialKey < 0 || order.m_strOrigOrdId.empty()) return;
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, pApi->m_nProviderId)
      .eq(&COrderTable::m_nSpecialKey, CFemasConvert::LocalOrderKey(order.m_strOrigOrdId))
      .eq(&COrderTable::m_strOrigOrdId, order.m_strOrigOrdId);
  memdb::Cursor<COrderTable> c(Db(), memdb::Access::ForUpdate);
  if (c.select(q) == 0) return;
  c->m_nSpecialKey = order.m_nSpecialKey;
  c.update();
}

CMsg* CFemasDataBaseHelper::WriteOrderReturn(CTradeApi* pApi, const CUstpFtdcOrderField* pOrder) {
  if (!pApi || !pOrder || !IsOpen()) return nullptr;
  COrderTable order;
  order.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pOrder, order);
  memdb::AttachScope attach(Db());
  RekeyWaitingOrder(pApi, order);
  return OnRtnOrder(pApi, &order);
}

CMsg* CFemasDataBaseHelper::WriteTradeReturn(CTradeApi* pApi, const CUstpFtdcTradeField* pTrade) {
  if (!pApi || !pTrade || !IsOpen()) return nullptr;
  CTradeTable trade;
  trade.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pTrade, trade);
  memdb::AttachScope attach(Db());
  // A fill the trade query already stored is not applied twice.
  if (!trade.m_strTradeID.empty() && HasTrade(trade.m_nProviderId, trade.m_strTradeID, trade.m_strInstrumentID))
    return nullptr;
  return OnRtnTrade(pApi, &trade);
}

CMsg* CFemasDataBaseHelper::WriteOrderInsertError(CTradeApi* pApi, const CUstpFtdcInputOrderField* pInput,
                                                  const CUstpFtdcRspInfoField* pInfo) {
  if (!pApi || !pInput || !IsError(pInfo) || !IsOpen()) return nullptr;
  CMsg* msg = NewRecordMsg<COrderTable>(kMsgOrderInsertError, pApi);
  auto* rec = RecordOf<COrderTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pInput, *rec);
  memdb::AttachScope attach(Db());
  // The order as it was sent from here: its local ids let the framework find
  // it, and its reserved lots are released even when the broker never sent
  // an order return for it.
  TakeSentOrderIds(pApi, rec);
  if (!SaveOrderError(pApi, rec, pInfo->ErrorID, Text(pInfo->ErrorMsg))) {
    delete msg;
    return nullptr;
  }
  return msg;
}

}  // namespace Zelv::Venuelink

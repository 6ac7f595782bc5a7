#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"

#include <cstdint>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/trade/TradeApi.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {

CDatabaseHelperBase* MakeCtpHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                   CDBCommon* pDBCommon) {
  return new CCtpDataBaseHelper(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon);
}

// The database creates the CTP writer with every instance.
struct CtpHelperRegistrar {
  CtpHelperRegistrar() { CDataBase::RegisterHelperFactory(ctCtp, &MakeCtpHelper); }
} g_ctpHelperRegistrar;

template <class T>
T* RecordOf(CMsg* msg) {
  return reinterpret_cast<T*>(msg->GetData());
}

bool IsError(const CThostFtdcRspInfoField* pInfo) { return pInfo && pInfo->ErrorID != 0; }

}  // namespace

CCtpDataBaseHelper::CCtpDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                       CDBCommon* pDBCommon)
    : CDatabaseHelperBase(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CCtpDataBaseHelper::~CCtpDataBaseHelper() = default;

CCtpDataBaseHelper* CCtpDataBaseHelper::Of(CDataBase* pDataBase) {
  return pDataBase ? dynamic_cast<CCtpDataBaseHelper*>(pDataBase->GetHelper(ctCtp)) : nullptr;
}

bool CCtpDataBaseHelper::FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                                        memdb::Cursor<CInputOrderTable>& cursor) {
  if (!pApi) return false;
  memdb::Query<CInputOrderTable> q;
  q.eq(&CInputOrderTable::m_nSessionId, pApi->m_nSessionId)
      .eq(&CInputOrderTable::m_nFrontId, pApi->m_nFrontId)
      .eq(&CInputOrderTable::m_strOrigOrdId, orderRef)
      .eq(&CInputOrderTable::m_nProviderId, pApi->m_nProviderId);
  if (cursor.select(q) == 0) return false;
  // The last one written: a cancel writes a further row with the same
  // reference.
  memdb::Ref<CInputOrderTable> last = cursor.currentId();
  while (cursor.next()) last = cursor.currentId();
  return cursor.setCurrent(last);
}

bool CCtpDataBaseHelper::FindRejectedOrder(CTradeApi* pApi, COrder* pOrder, memdb::Cursor<COrderTable>& cursor) {
  if (!pApi || !pOrder) return false;
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nSessionId, pApi->m_nSessionId)
      .eq(&COrderTable::m_nFrontId, pApi->m_nFrontId)
      .eq(&COrderTable::m_strOrigOrdId, pOrder->m_strOrigOrdId)
      .eq(&COrderTable::m_nProviderId, pApi->m_nProviderId);
  return cursor.select(q) > 0;
}

CMsg* CCtpDataBaseHelper::WriteError(CDataApi* pApi, const CThostFtdcRspInfoField* pInfo) {
  if (!IsError(pInfo)) return nullptr;
  return WriteErrorRow(kMsgErrorRsp, pApi, pInfo->ErrorID, CtpText(pInfo->ErrorMsg));
}

CMsg* CCtpDataBaseHelper::WriteLogin(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin) {
  return WriteLoginAs(pApi, pLogin, ctCtp, false);
}

CMsg* CCtpDataBaseHelper::WriteLoginAs(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin, int nClientType,
                                       bool bKeepUnstored) {
  if (!pLogin) return nullptr;
  return WriteLoginRow(pApi, nClientType, bKeepUnstored, [&](CAccountDataTable& rec) {
    rec.m_tradingDay = CtpText(pLogin->TradingDay);
    rec.m_strBrokerID = CtpText(pLogin->BrokerID);
    rec.m_strInvestorID = CtpText(pLogin->UserID);
    rec.m_strUserID = CtpText(pLogin->UserID);
    rec.m_strLogintime = CtpText(pLogin->LoginTime);
    rec.m_arrExchangeTime[0] = CtpText(pLogin->SHFETime);
    rec.m_arrExchangeTime[1] = CtpText(pLogin->DCETime);
    rec.m_arrExchangeTime[2] = CtpText(pLogin->CZCETime);
    rec.m_arrExchangeTime[3] = CtpText(pLogin->FFEXTime);
    rec.m_arrExchangeTime[4] = CtpText(pLogin->INETime);
  });
}

CMsg* CCtpDataBaseHelper::WriteMdLogin(CMarketDataApi* pApi, const CThostFtdcRspUserLoginField* pLogin) {
  return WriteMdLoginAs(pApi, pLogin, ctCtp);
}

CMsg* CCtpDataBaseHelper::WriteMdLoginAs(CMarketDataApi* pApi, const CThostFtdcRspUserLoginField* pLogin,
                                         int nClientType) {
  if (!pApi || !pLogin) return nullptr;
  return WriteMdLoginRow(pApi, nClientType, CtpText(pLogin->TradingDay), true);
}

CMsg* CCtpDataBaseHelper::WriteTradingParams(CTradeApi* pApi, const CThostFtdcBrokerTradingParamsField* pParams) {
  if (!pApi) return nullptr;
  CMsg* msg = NewRecordMsg<CTradingParamTable>(kMsgTradingParams, pApi);
  auto* rec = RecordOf<CTradingParamTable>(msg);
  if (pParams) {
    m_convert.Convert(*pParams, *rec);
  } else {
    rec->m_strBrokerID = pApi->GetBrokerID();
    rec->m_strInvestorID = pApi->GetInvestorID();
    rec->m_nAlgorithm = '1';
    rec->m_strCurrencyID = "1";
    rec->m_nMarginPriceType = '4';
    rec->m_nAvailIncludeCloseProfit = '0';
  }
  rec->m_nProviderId = pApi->m_nProviderId;
  if (!IsOpen()) return msg;
  memdb::AttachScope attach(Db());
  memdb::Query<CAccountDataTable> q;
  q.eq(&CAccountDataTable::m_nProviderId, pApi->m_nProviderId);
  memdb::Cursor<CAccountDataTable> account(Db());
  if (account.select(q) > 0) rec->m_refAccountData = account.currentId();
  Db().insert(*rec);
  return msg;
}

CMsg* CCtpDataBaseHelper::WriteInstrument(CTradeApi* pApi, const CThostFtdcInstrumentField* pInstrument, bool bFirst,
                                          bool bLast) {
  if (!pApi || !pInstrument) return EmptyAnswerPart(pApi, akInstrument, bFirst, bLast);
  return WriteRow<CInstrumentTable>(
      kMsgInstrument, pApi, [&](CInstrumentTable& row) { m_convert.Convert(*pInstrument, row); },
      [&](CInstrumentTable* row) { return SaveInstrument(pApi, row, bFirst, bLast); });
}

CMsg* CCtpDataBaseHelper::WriteMarginRate(CTradeApi* pApi, const CThostFtdcInstrumentMarginRateField* pRate) {
  if (!pApi || !pRate || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  return WriteRow<CMarginRateTable>(
      kMsgMarginRate, pApi, [&](CMarginRateTable& row) { m_convert.Convert(*pRate, row); },
      [&](CMarginRateTable* row) { return SaveMarginRate(pApi, row); });
}

CMsg* CCtpDataBaseHelper::WriteCommissionRate(CTradeApi* pApi, const CThostFtdcInstrumentCommissionRateField* pRate) {
  if (!pApi || !pRate || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  return WriteRow<CCommissionRateTable>(
      kMsgCommissionRate, pApi, [&](CCommissionRateTable& row) { m_convert.Convert(*pRate, row); },
      [&](CCommissionRateTable* row) { return SaveCommissionRate(pApi, row); });
}

CMsg* CCtpDataBaseHelper::WritePosition(CTradeApi* pApi, const CThostFtdcInvestorPositionField* pPosition, bool bFirst,
                                        bool bLast) {
  if (!pApi || !pPosition) return EmptyAnswerPart(pApi, akPosition, bFirst, bLast);
  return WriteRow<CPositionTable>(
      kMsgPosition, pApi, [&](CPositionTable& row) { m_convert.Convert(*pPosition, row); },
      [&](CPositionTable* row) { return SavePosition(pApi, row, bFirst, bLast, false); });
}

CMsg* CCtpDataBaseHelper::WritePositionDetail(CTradeApi* pApi, const CThostFtdcInvestorPositionDetailField* pDetail,
                                              bool bFirst, bool bLast) {
  if (!pApi || !pDetail) return EmptyAnswerPart(pApi, akPositionDetail, bFirst, bLast);
  return WriteRow<CPositionDetailTable>(
      kMsgPositionDetail, pApi, [&](CPositionDetailTable& row) { m_convert.Convert(*pDetail, row); },
      [&](CPositionDetailTable* row) { return SavePositionDetail(pApi, row, bFirst, bLast) && row->m_dVolume > 0; });
}

CMsg* CCtpDataBaseHelper::WriteOrderInsertError(CTradeApi* pApi, const CThostFtdcInputOrderField* pInput,
                                                const CThostFtdcRspInfoField* pInfo) {
  if (!pApi || !pInput || !IsError(pInfo)) return nullptr;
  CMsg* msg = NewRecordMsg<COrderTable>(kMsgOrderInsertError, pApi);
  auto* rec = RecordOf<COrderTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pInput, *rec);
  // The order as it was sent from here: its strategy and framework ids let
  // the framework end the kept order and tell its strategy.
  TakeSentOrderIds(pApi, rec);
  if (!SaveOrderError(pApi, rec, pInfo->ErrorID, CtpText(pInfo->ErrorMsg))) {
    delete msg;
    return nullptr;
  }
  return msg;
}

CMsg* CCtpDataBaseHelper::WriteOrder(CTradeApi* pApi, const CThostFtdcOrderField* pOrder, bool bFirst, bool bLast) {
  if (!pApi || !pOrder || pOrder->InstrumentID[0] == '\0') return EmptyAnswerPart(pApi, akOrder, bFirst, bLast);
  return WriteRow<COrderTable>(
      kMsgOrder, pApi, [&](COrderTable& row) { m_convert.Convert(*pOrder, row); },
      [&](COrderTable* row) { return SaveOrderRecord(pApi, row, bFirst, bLast); });
}

CMsg* CCtpDataBaseHelper::WriteTrade(CTradeApi* pApi, const CThostFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  if (!pApi || !pTrade) return EmptyAnswerPart(pApi, akTrade, bFirst, bLast);
  return WriteRow<CTradeTable>(
      kMsgTrade, pApi, [&](CTradeTable& row) { m_convert.Convert(*pTrade, row); },
      [&](CTradeTable* row) { return SaveTradeRecord(pApi, row, bFirst, bLast); });
}

CMsg* CCtpDataBaseHelper::WriteOrderReturn(CTradeApi* pApi, const CThostFtdcOrderField* pOrder) {
  if (!pApi || !pOrder) return nullptr;
  COrderTable order;
  order.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pOrder, order);
  return OnRtnOrder(pApi, &order);
}

CMsg* CCtpDataBaseHelper::WriteTradeReturn(CTradeApi* pApi, const CThostFtdcTradeField* pTrade) {
  if (!pApi || !pTrade) return nullptr;
  CTradeTable trade;
  trade.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pTrade, trade);
  // A fill the trade query already delivered is not applied twice.
  if (HasTrade(trade.m_nProviderId, trade.m_strTradeID, trade.m_strInstrumentID)) return nullptr;
  return OnRtnTrade(pApi, &trade);
}

CMsg* CCtpDataBaseHelper::WriteTradingAccount(CTradeApi* pApi, const CThostFtdcTradingAccountField* pAccount) {
  if (!pApi || !pAccount || pAccount->AccountID[0] == '\0') return nullptr;
  CMsg* msg = NewRecordMsg<CTradingAccountTable>(kMsgTradingAccount, pApi);
  auto* rec = RecordOf<CTradingAccountTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pAccount, *rec);
  if (!SaveTradingAccount(pApi, rec)) {
    delete msg;
    return nullptr;
  }
  return msg;
}

CMsg* CCtpDataBaseHelper::WriteInstrumentStatus(CTradeApi* pApi, const CThostFtdcInstrumentStatusField* pStatus) {
  if (!pApi || !pStatus || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  return WriteRow<CExchangeStatusTable>(
      kMsgExchangeStatus, pApi, [&](CExchangeStatusTable& row) { m_convert.Convert(*pStatus, row); },
      [&](CExchangeStatusTable* row) { return SaveExchangeStatus(pApi, row); });
}

CMsg* CCtpDataBaseHelper::WriteMaxOrderVolume(CTradeApi* pApi, const CThostFtdcQueryMaxOrderVolumeField* pVolume) {
  if (!pApi || !pVolume || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  return WriteRow<CTradingMaxVolumeTable>(
      kMsgMaxOrderVolume, pApi, [&](CTradingMaxVolumeTable& row) { m_convert.Convert(*pVolume, row); },
      [&](CTradingMaxVolumeTable* row) { return SaveTradingMaxVolume(row); });
}

CMsg* CCtpDataBaseHelper::WriteExchange(CTradeApi* pApi, const CThostFtdcExchangeField* pExchange) {
  if (!pApi || !pExchange) return nullptr;
  return SaveExchange(pApi, CtpText(pExchange->ExchangeID), CtpText(pExchange->ExchangeName));
}

void CCtpDataBaseHelper::WriteSettlementInfo(CTradeApi* pApi, const CThostFtdcSettlementInfoField* pInfo, bool bFirst,
                                             bool) {
  if (!pApi || !IsOpen()) return;
  // One attachment per record: an answer cut by a disconnection leaves no
  // lock behind.
  memdb::AttachScope attach(Db());
  if (bFirst && m_pDBCommon) m_pDBCommon->ClearSettlementInfo(pApi->m_nProviderId);
  if (!pInfo) return;
  CSettlementInfoTable row;
  m_convert.Convert(*pInfo, row);
  row.m_nProviderId = pApi->m_nProviderId;
  Db().insert(row);
}

CMsg* CCtpDataBaseHelper::WriteDepthMarketData(CMarketDataApi* pApi, const CThostFtdcDepthMarketDataField* pQuote) {
  if (!pApi || !pQuote) return nullptr;
  CMsg* msg = CMsg::Emplace<CDepthMarketDataTable>(kMsgDepthMarketData, 0);
  auto* rec = RecordOf<CDepthMarketDataTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pQuote, *rec);
  if (!SaveDepthMarketData(pApi, rec)) {
    delete msg;
    return nullptr;
  }
  return msg;
}

}  // namespace Zelv::Venuelink

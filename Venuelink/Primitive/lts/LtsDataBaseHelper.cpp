#include "Venuelink/Primitive/lts/LtsDataBaseHelper.h"

#include <cstdint>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/trade/TradeApi.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {

CDatabaseHelperBase* MakeLtsHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                   CDBCommon* pDBCommon) {
  return new CLtsDataBaseHelper(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon);
}

// The database creates the LTS writer with every instance.
struct LtsHelperRegistrar {
  LtsHelperRegistrar() { CDataBase::RegisterHelperFactory(ctLts, &MakeLtsHelper); }
} g_ltsHelperRegistrar;

template <class T>
T* RecordOf(CMsg* msg) {
  return reinterpret_cast<T*>(msg->GetData());
}

template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool IsError(const CSecurityFtdcRspInfoField* pInfo) { return pInfo && pInfo->ErrorID != 0; }

}  // namespace

CLtsDataBaseHelper::CLtsDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                       CDBCommon* pDBCommon)
    : CDatabaseHelperBase(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CLtsDataBaseHelper::~CLtsDataBaseHelper() = default;

CLtsDataBaseHelper* CLtsDataBaseHelper::Of(CDataBase* pDataBase) {
  return pDataBase ? dynamic_cast<CLtsDataBaseHelper*>(pDataBase->GetHelper(ctLts)) : nullptr;
}

bool CLtsDataBaseHelper::FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                                        memdb::Cursor<CInputOrderTable>& cursor) {
  if (!pApi) return false;
  memdb::Query<CInputOrderTable> q;
  q.eq(&CInputOrderTable::m_nSessionId, pApi->m_nSessionId)
      .eq(&CInputOrderTable::m_nFrontId, pApi->m_nFrontId)
      .eq(&CInputOrderTable::m_strOrigOrdId, orderRef)
      .eq(&CInputOrderTable::m_nProviderId, pApi->m_nProviderId);
  if (cursor.select(q) == 0) return false;
  memdb::Ref<CInputOrderTable> last = cursor.currentId();
  while (cursor.next()) last = cursor.currentId();
  return cursor.setCurrent(last);
}

bool CLtsDataBaseHelper::FindRejectedOrder(CTradeApi*, COrder*, memdb::Cursor<COrderTable>&) { return false; }

CMsg* CLtsDataBaseHelper::WriteError(CDataApi* pApi, const CSecurityFtdcRspInfoField* pInfo) {
  if (!IsError(pInfo)) return nullptr;
  return WriteErrorRow(kMsgError, pApi, pInfo->ErrorID, Text(pInfo->ErrorMsg));
}

CMsg* CLtsDataBaseHelper::WriteLogin(CTradeApi* pApi, const CSecurityFtdcRspUserLoginField* pLogin) {
  if (!pLogin) return nullptr;
  return WriteLoginRow(pApi, ctLts, false, [&](CAccountDataTable& rec) {
    rec.m_tradingDay = Text(pLogin->TradingDay);
    rec.m_strBrokerID = pApi->GetBrokerID();
    rec.m_strInvestorID = Text(pLogin->UserID);
    rec.m_strUserID = rec.m_strInvestorID;
    rec.m_strLogintime = Text(pLogin->LoginTime);
  });
}

CMsg* CLtsDataBaseHelper::WriteMdLogin(CMarketDataApi* pApi, const CSecurityFtdcRspUserLoginField* pLogin) {
  if (!pApi || !pLogin) return nullptr;
  return WriteMdLoginRow(pApi, ctLts, Text(pLogin->TradingDay), false);
}

CMsg* CLtsDataBaseHelper::WriteInstrument(CTradeApi* pApi, const CSecurityFtdcInstrumentField* pInstrument, bool bFirst,
                                          bool bLast) {
  if (!pApi || !pInstrument) return EmptyAnswerPart(pApi, akInstrument, bFirst, bLast);
  return WriteRow<CInstrumentTable>(
      kMsgInstrument, pApi, [&](CInstrumentTable& row) { m_convert.Convert(*pInstrument, row); },
      [&](CInstrumentTable* row) { return SaveInstrument(pApi, row, bFirst, bLast); });
}

CMsg* CLtsDataBaseHelper::WritePosition(CTradeApi* pApi, const CSecurityFtdcInvestorPositionField* pPosition,
                                        bool bFirst, bool bLast) {
  if (!pApi || !pPosition || pPosition->InstrumentID[0] == '\0')
    return EmptyAnswerPart(pApi, akPosition, bFirst, bLast);
  return WriteRow<CPositionTable>(
      kMsgPosition, pApi, [&](CPositionTable& row) { m_convert.Convert(*pPosition, row); },
      [&](CPositionTable* row) { return SavePosition(pApi, row, bFirst, bLast, false); });
}

CMsg* CLtsDataBaseHelper::WriteOrder(CTradeApi* pApi, const CSecurityFtdcOrderField* pOrder, bool bFirst, bool bLast) {
  if (!pApi || !pOrder || pOrder->InstrumentID[0] == '\0') return EmptyAnswerPart(pApi, akOrder, bFirst, bLast);
  return WriteRow<COrderTable>(
      kMsgOrder, pApi,
      [&](COrderTable& row) {
        if (!m_convert.Convert(*pOrder, row))
          Log(pApi, "LTS order " + row.m_strOrigOrdId + ": price text \"" + Text(pOrder->LimitPrice) +
                        "\" is not a number, stored as 0");
      },
      [&](COrderTable* row) { return SaveOrderRecord(pApi, row, bFirst, bLast); });
}

CMsg* CLtsDataBaseHelper::WriteTrade(CTradeApi* pApi, const CSecurityFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  if (!pApi || !pTrade) return EmptyAnswerPart(pApi, akTrade, bFirst, bLast);
  return WriteRow<CTradeTable>(
      kMsgTrade, pApi,
      [&](CTradeTable& row) {
        if (!m_convert.Convert(*pTrade, row))
          Log(pApi, "LTS trade " + row.m_strTradeID + ": price text \"" + Text(pTrade->Price) +
                        "\" is not a number, stored as 0");
      },
      [&](CTradeTable* row) { return SaveTradeRecord(pApi, row, bFirst, bLast); });
}

CMsg* CLtsDataBaseHelper::WriteTradingAccount(CTradeApi* pApi, const CSecurityFtdcTradingAccountField* pAccount) {
  if (!pApi || !pAccount || pAccount->AccountID[0] == '\0' || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  return WriteRow<CTradingAccountTable>(
      kMsgTradingAccount, pApi, [&](CTradingAccountTable& row) { m_convert.Convert(*pAccount, row); },
      [&](CTradingAccountTable* row) { return SaveTradingAccount(pApi, row); });
}

CMsg* CLtsDataBaseHelper::WriteDepthMarketData(CMarketDataApi* pApi, const CSecurityFtdcDepthMarketDataField* pQuote) {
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

CMsg* CLtsDataBaseHelper::WriteOrderReturn(CTradeApi* pApi, const CSecurityFtdcOrderField* pOrder) {
  if (!pApi || !pOrder || !IsOpen()) return nullptr;
  COrderTable order;
  order.m_nProviderId = pApi->m_nProviderId;
  if (!m_convert.Convert(*pOrder, order))
    Log(pApi, "LTS order return " + order.m_strOrigOrdId + ": price text \"" + Text(pOrder->LimitPrice) +
                  "\" is not a number, stored as 0");
  return OnRtnOrder(pApi, &order);
}

CMsg* CLtsDataBaseHelper::WriteOrderInsertError(CTradeApi* pApi, const CSecurityFtdcInputOrderField* pInput,
                                                const CSecurityFtdcRspInfoField* pInfo) {
  if (!pApi || !pInput || !IsError(pInfo) || !IsOpen()) return nullptr;
  CMsg* msg = NewRecordMsg<COrderTable>(kMsgOrderInsertError, pApi);
  auto* rec = RecordOf<COrderTable>(msg);
  rec->m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pInput, *rec);
  memdb::AttachScope attach(Db());
  // The order as it was sent from here: its strategy and framework ids let
  // the framework end the kept order and tell its strategy.
  TakeSentOrderIds(pApi, rec);
  if (!SaveOrderError(pApi, rec, pInfo->ErrorID, Text(pInfo->ErrorMsg))) {
    delete msg;
    return nullptr;
  }
  return msg;
}

CMsg* CLtsDataBaseHelper::WriteTradeReturn(CTradeApi* pApi, const CSecurityFtdcTradeField* pTrade) {
  if (!pApi || !pTrade || !IsOpen()) return nullptr;
  CTradeTable trade;
  trade.m_nProviderId = pApi->m_nProviderId;
  if (!m_convert.Convert(*pTrade, trade))
    Log(pApi, "LTS trade return " + trade.m_strTradeID + ": price text \"" + Text(pTrade->Price) +
                  "\" is not a number, stored as 0");
  memdb::AttachScope attach(Db());
  // A fill the trade query already stored is not applied twice.
  if (!trade.m_strTradeID.empty() && HasTrade(trade.m_nProviderId, trade.m_strTradeID, trade.m_strInstrumentID))
    return nullptr;
  return OnRtnTrade(pApi, &trade);
}

}  // namespace Zelv::Venuelink

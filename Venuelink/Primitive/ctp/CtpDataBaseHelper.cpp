/*
 * Turns the structures that the CTP trade and quote APIs deliver into records of the in-memory
 * database and into messages for the caller. A Write method copies the vendor fields into a table
 * record, has a save routine store it, and returns a CMsg, or null when there is nothing to pass
 * on. Answers to queries arrive record by record with first and last marks, while pushed orders
 * and trades go through OnRtnOrder and OnRtnTrade. Most of the copying is left to m_convert; the
 * provider id ties a record to the connection it came from.
 */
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
// Being a namespace-scope object, this is constructed during static initialisation. It is tied to
// ctCtp, the same key that Of() uses for its lookup, so the two must stay equal.
const CWriterRegistrar<CCtpDataBaseHelper> g_ctpWriter(ctCtp);
}  // namespace

CCtpDataBaseHelper::CCtpDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                       CDBCommon* pDBCommon)
    : CDatabaseHelperBase(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CCtpDataBaseHelper::~CCtpDataBaseHelper() = default;

// The dynamic_cast gives null when the writer found under ctCtp is not of this class, so a caller
// has to test the result before using it.
CCtpDataBaseHelper* CCtpDataBaseHelper::Of(CDataBase* pDataBase) {
  return dynamic_cast<CCtpDataBaseHelper*>(WriterOf(pDataBase, ctCtp));
}

// CTP order references are unique only within one front and session, so the search is limited to
// the session; a wider scope could hit an order of an earlier login that had the same reference.
bool CCtpDataBaseHelper::FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                                        memdb::RowCursor<CInputOrderTable>& cursor) {
  return SelectLastInputOrder(pApi, orderRef, ERefScope::Session, cursor);
}

// Matches on m_strOrigOrdId, the zero-padded reference text that CCtpTradeApi::ReqOrderInsert()
// puts into the order. A null order gives false and leaves the cursor untouched.
bool CCtpDataBaseHelper::FindRejectedOrder(CTradeApi* pApi, COrder* pOrder, memdb::Cursor<COrderTable>& cursor) {
  return pOrder && SelectOrdersOfRef(pApi, pOrder->m_strOrigOrdId, ERefScope::Session, cursor);
}

CMsg* CCtpDataBaseHelper::WriteError(CDataApi* pApi, const CThostFtdcRspInfoField* pInfo) {
  return WriteErrorInfo(kMsgErrorRsp, pApi, pInfo);
}

CMsg* CCtpDataBaseHelper::WriteLogin(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin) {
  return WriteLoginAs(pApi, pLogin, ctCtp, false);
}

// Shared body of the login record; WriteLogin() calls it with ctCtp and false, and another client
// type can be passed in for an API that answers with the same structure. A null answer yields no
// message.
CMsg* CCtpDataBaseHelper::WriteLoginAs(CTradeApi* pApi, const CThostFtdcRspUserLoginField* pLogin, int nClientType,
                                       bool bKeepUnstored) {
  if (!pLogin) return nullptr;
  return WriteLoginRow(pApi, nClientType, bKeepUnstored, [&](CAccountDataTable& rec) {
    rec.m_tradingDay = CtpText(pLogin->TradingDay);
    rec.m_strBrokerID = CtpText(pLogin->BrokerID);
    // CTP's login answer has no investor field, so the user id fills both the investor and the
    // user column.
    rec.m_strInvestorID = CtpText(pLogin->UserID);
    rec.m_strUserID = CtpText(pLogin->UserID);
    rec.m_strLogintime = CtpText(pLogin->LoginTime);
    // The position in the array identifies the exchange: 0 SHFE, 1 DCE, 2 CZCE, 3 FFEX, 4 INE.
    // Reordering these lines would change what each index means to every reader.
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
  return WriteMdLoginOf(pApi, pLogin, nClientType, true);
}

// Always produces a message once pApi is given, even for an empty answer: without pParams the
// record is filled with fixed defaults and the ids of the connection, so the receiver still gets a
// complete set of parameters.
CMsg* CCtpDataBaseHelper::WriteTradingParams(CTradeApi* pApi, const CThostFtdcBrokerTradingParamsField* pParams) {
  if (!pApi) return nullptr;
  CMsg* msg = NewRecordMsg<CTradingParamTable>(kMsgTradingParams, pApi);
  auto* rec = MsgRecord<CTradingParamTable>(msg);
  if (pParams) {
    m_convert.Convert(*pParams, *rec);
  } else {
    rec->m_strBrokerID = pApi->GetBrokerID();
    rec->m_strInvestorID = pApi->GetInvestorID();
    // The defaults are character codes, like CTP's own flag fields: '4' is the character and not
    // the integer 4. The currency is a string, so assign() builds the one-character text "1".
    rec->m_nAlgorithm = '1';
    rec->m_strCurrencyID.assign(1, '1');
    rec->m_nMarginPriceType = '4';
    rec->m_nAvailIncludeCloseProfit = '0';
  }
  rec->m_nProviderId = pApi->m_nProviderId;
  // A closed database does not suppress the message; it only goes out without the account link and
  // without a stored row. The rate writers below return null in that case.
  if (!IsOpen()) return msg;
  memdb::AttachScope attach(Db());
  memdb::Query<CAccountDataTable> q;
  q.eq(&CAccountDataTable::m_nProviderId, pApi->m_nProviderId);
  memdb::Cursor<CAccountDataTable> account(Db());
  // The link has to be set before the insert, or the stored row would lack it. If no account row
  // exists for this provider, the reference keeps its initial value and the record is stored all
  // the same.
  if (account.select(q) > 0) rec->m_refAccountData = account.currentId();
  Db().insert(*rec);
  return msg;
}

CMsg* CCtpDataBaseHelper::WriteInstrument(CTradeApi* pApi, const CThostFtdcInstrumentField* pInstrument, bool bFirst,
                                          bool bLast) {
  return WriteAnswerRow<CInstrumentTable>(
      kMsgInstrument, akInstrument, pApi, pInstrument, bFirst, bLast, false, m_convert,
      [&](CInstrumentTable* row) { return SaveInstrument(pApi, row, bFirst, bLast); });
}

// Needs an open database, otherwise nothing is written and null comes back. The attachment is
// taken before WriteRow() so that it spans both the conversion and the save; the lambdas capture
// by reference and so must run before this method returns.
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

// The first and last marks go to WriteAnswerRow() and again to SavePosition(), since the save
// routine also has to know where in the answer a record stands.
CMsg* CCtpDataBaseHelper::WritePosition(CTradeApi* pApi, const CThostFtdcInvestorPositionField* pPosition, bool bFirst,
                                        bool bLast) {
  return WriteAnswerRow<CPositionTable>(
      kMsgPosition, akPosition, pApi, pPosition, bFirst, bLast, false, m_convert,
      [&](CPositionTable* row) { return SavePosition(pApi, row, bFirst, bLast, false); });
}

CMsg* CCtpDataBaseHelper::WritePositionDetail(CTradeApi* pApi, const CThostFtdcInvestorPositionDetailField* pDetail,
                                              bool bFirst, bool bLast) {
  // The save runs first and the volume is tested after it, so a detail with volume 0 is still
  // handed to SavePositionDetail() but the lambda answers false. With volume 3 the result is
  // whatever the save returned.
  return WriteAnswerRow<CPositionDetailTable>(
      kMsgPositionDetail, akPositionDetail, pApi, pDetail, bFirst, bLast, false, m_convert,
      [&](CPositionDetailTable* row) { return SavePositionDetail(pApi, row, bFirst, bLast) && row->m_dVolume > 0; });
}

CMsg* CCtpDataBaseHelper::WriteOrderInsertError(CTradeApi* pApi, const CThostFtdcInputOrderField* pInput,
                                                const CThostFtdcRspInfoField* pInfo) {
  return WriteInsertErrorRow(kMsgOrderInsertError, pApi, pInput, pInfo, m_convert, false);
}

CMsg* CCtpDataBaseHelper::WriteOrder(CTradeApi* pApi, const CThostFtdcOrderField* pOrder, bool bFirst, bool bLast) {
  return WriteAnswerRow<COrderTable>(kMsgOrder, akOrder, pApi, pOrder, bFirst, bLast, true, m_convert,
                                     [&](COrderTable* row) { return SaveOrderRecord(pApi, row, bFirst, bLast); });
}

CMsg* CCtpDataBaseHelper::WriteTrade(CTradeApi* pApi, const CThostFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  return WriteAnswerRow<CTradeTable>(kMsgTrade, akTrade, pApi, pTrade, bFirst, bLast, false, m_convert,
                                     [&](CTradeTable* row) { return SaveTradeRecord(pApi, row, bFirst, bLast); });
}

// Takes a pushed order, not a query answer, so there are no first or last marks. The record lives
// on the stack, and its address is valid only until OnRtnOrder() returns.
CMsg* CCtpDataBaseHelper::WriteOrderReturn(CTradeApi* pApi, const CThostFtdcOrderField* pOrder) {
  if (!pApi || !pOrder) return nullptr;
  COrderTable order;
  order.m_nProviderId = pApi->m_nProviderId;
  m_convert.Convert(*pOrder, order);
  return OnRtnOrder(pApi, &order);
}

// The duplicate test needs the converted trade and instrument ids, so it has to follow Convert().
// Its key is provider, trade id and instrument together: the same trade id on two instruments
// counts as two fills, while a repeat on one instrument returns null before OnRtnTrade() runs.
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
  return WriteAccountRow(pApi, pAccount, m_convert, false);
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
  // The clearing comes before the null test, so an answer with no content still removes the
  // provider's old text. For an answer of three records, the first clears and inserts, and the
  // other two only append.
  if (bFirst && m_pDBCommon) m_pDBCommon->ClearSettlementInfo(pApi->m_nProviderId);
  if (!pInfo) return;
  CSettlementInfoTable row;
  m_convert.Convert(*pInfo, row);
  row.m_nProviderId = pApi->m_nProviderId;
  Db().insert(row);
}

CMsg* CCtpDataBaseHelper::WriteDepthMarketData(CMarketDataApi* pApi, const CThostFtdcDepthMarketDataField* pQuote) {
  return WriteQuoteRow(pApi, pQuote, m_convert, false);
}

}  // namespace Zelv::Venuelink

/*
 * Turns the records of the LTS API into table rows and into the messages announced to the program.
 * A Write method pairs a record with m_convert and a save step, and returns the resulting message
 * for the caller to queue. Query answers pass through the shared row writers with their first and
 * last flags, while live order and trade returns fill a row on the stack and go to OnRtnOrder or
 * TradeReturnOnce. LTS sends prices as text, so a text that does not parse is logged and stored as
 * 0, and the row is still handed on.
 */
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
// Being at namespace scope, it is built during static initialisation, under the same ctLts key
// that Of asks for.
const CWriterRegistrar<CLtsDataBaseHelper> g_ltsWriter(ctLts);

// The log line of a price text that is not a number.
std::string BadPriceLine(const char* what, const std::string& id, const std::string& text) {
  // For "委托", id 17 and text abc this gives: LTS 委托 17：价格 "abc" 不是数字，记为 0. The closing 0 holds
  // because ReadPrice sets the price to 0 before it parses.
  return std::string("LTS ") + what + " " + id + "：价格 \"" + text + "\" 不是数字，记为 0";
}
}  // namespace

CLtsDataBaseHelper::CLtsDataBaseHelper(CDataBase* pDataBase, CSettleHelper* pSettleHelper, CFrozenHelper* pFrozenHelper,
                                       CDBCommon* pDBCommon)
    : CDatabaseHelperBase(pDataBase, pSettleHelper, pFrozenHelper, pDBCommon) {}

CLtsDataBaseHelper::~CLtsDataBaseHelper() = default;

CLtsDataBaseHelper* CLtsDataBaseHelper::Of(CDataBase* pDataBase) {
  // The cast gives null when the writer found is not of this class, so callers must check the
  // result.
  return dynamic_cast<CLtsDataBaseHelper*>(WriterOf(pDataBase, ctLts));
}

bool CLtsDataBaseHelper::FindInputOrder(CTradeApi* pApi, const std::string& orderRef,
                                        memdb::RowCursor<CInputOrderTable>& cursor) {
  // The match is by session scope, in step with ReqOrderInsert, which stores front and session
  // beside the reference.
  return SelectLastInputOrder(pApi, orderRef, ERefScope::Session, cursor);
}

// Reports no match for whatever it is given and leaves the cursor as it was.
bool CLtsDataBaseHelper::FindRejectedOrder(CTradeApi*, COrder*, memdb::Cursor<COrderTable>&) { return false; }

CMsg* CLtsDataBaseHelper::WriteError(CDataApi* pApi, const CSecurityFtdcRspInfoField* pInfo) {
  return WriteErrorInfo(kMsgError, pApi, pInfo);
}

CMsg* CLtsDataBaseHelper::WriteLogin(CTradeApi* pApi, const CSecurityFtdcRspUserLoginField* pLogin) {
  if (!pLogin) return nullptr;
  return WriteAdapterLoginRow(pApi, ctLts, FieldText(pLogin->TradingDay), FieldText(pLogin->UserID),
                              FieldText(pLogin->LoginTime));
}

CMsg* CLtsDataBaseHelper::WriteMdLogin(CMarketDataApi* pApi, const CSecurityFtdcRspUserLoginField* pLogin) {
  return WriteMdLoginOf(pApi, pLogin, ctLts, false);
}

CMsg* CLtsDataBaseHelper::WriteInstrument(CTradeApi* pApi, const CSecurityFtdcInstrumentField* pInstrument, bool bFirst,
                                          bool bLast) {
  return WriteAnswerRow<CInstrumentTable>(
      kMsgInstrument, akInstrument, pApi, pInstrument, bFirst, bLast, false, m_convert,
      [&](CInstrumentTable* row) { return SaveInstrument(pApi, row, bFirst, bLast); });
}

// The converter settles the day split: position 500 with today 200 gives yesterday 300 and total
// 500, whatever the record's own yesterday figure. Position 0 with today 100 and yesterday 300
// gives total 400.
CMsg* CLtsDataBaseHelper::WritePosition(CTradeApi* pApi, const CSecurityFtdcInvestorPositionField* pPosition,
                                        bool bFirst, bool bLast) {
  // The broker answers no details: the position's lots are made from it, so
  // that a fill closes them or joins them (a position without lots would be
  // summed from a bought lot alone, and a sale would find none to close).
  return WriteAnswerRow<CPositionTable>(
      kMsgPosition, akPosition, pApi, pPosition, bFirst, bLast, true, m_convert,
      [&](CPositionTable* row) { return SavePosition(pApi, row, bFirst, bLast, true); });
}

CMsg* CLtsDataBaseHelper::WriteOrder(CTradeApi* pApi, const CSecurityFtdcOrderField* pOrder, bool bFirst, bool bLast) {
  // An answer without an order still passes its first and last flags on, so the bounds of an empty
  // answer are not lost.
  if (!pApi || !pOrder || pOrder->InstrumentID[0] == '\0') return EmptyAnswerPart(pApi, akOrder, bFirst, bLast);
  return WriteRow<COrderTable>(
      kMsgOrder, pApi,
      [&](COrderTable& row) {
        // The other fields are copied before the price is read, so a false result still leaves a
        // filled row. An empty price passes as a market order, but one made only of blanks is
        // logged.
        if (!m_convert.Convert(*pOrder, row))
          Log(pApi, BadPriceLine("委托", row.m_strOrigOrdId, FieldText(pOrder->LimitPrice)));
      },
      [&](COrderTable* row) { return SaveOrderRecord(pApi, row, bFirst, bLast); });
}

CMsg* CLtsDataBaseHelper::WriteTrade(CTradeApi* pApi, const CSecurityFtdcTradeField* pTrade, bool bFirst, bool bLast) {
  if (!pApi || !pTrade) return EmptyAnswerPart(pApi, akTrade, bFirst, bLast);
  return WriteRow<CTradeTable>(
      kMsgTrade, pApi,
      [&](CTradeTable& row) {
        // A trade must have a price: here even an empty text counts as unreadable, unlike in an
        // order.
        if (!m_convert.Convert(*pTrade, row))
          Log(pApi, BadPriceLine("成交", row.m_strTradeID, FieldText(pTrade->Price)));
      },
      [&](CTradeTable* row) { return SaveTradeRecord(pApi, row, bFirst, bLast); });
}

CMsg* CLtsDataBaseHelper::WriteTradingAccount(CTradeApi* pApi, const CSecurityFtdcTradingAccountField* pAccount) {
  return WriteAccountRow(pApi, pAccount, m_convert, true);
}

CMsg* CLtsDataBaseHelper::WriteDepthMarketData(CMarketDataApi* pApi, const CSecurityFtdcDepthMarketDataField* pQuote) {
  return WriteQuoteRow(pApi, pQuote, m_convert, true);
}

CMsg* CLtsDataBaseHelper::WriteOrderReturn(CTradeApi* pApi, const CSecurityFtdcOrderField* pOrder) {
  if (!pApi || !pOrder || !IsOpen()) return nullptr;
  COrderTable order;
  // This row is not made by WriteRow, so the provider id is set by hand.
  order.m_nProviderId = pApi->m_nProviderId;
  if (!m_convert.Convert(*pOrder, order))
    Log(pApi, BadPriceLine("委托回报", order.m_strOrigOrdId, FieldText(pOrder->LimitPrice)));
  // The row lives on this stack frame, so its pointer is good only during the call.
  return OnRtnOrder(pApi, &order);
}

CMsg* CLtsDataBaseHelper::WriteOrderInsertError(CTradeApi* pApi, const CSecurityFtdcInputOrderField* pInput,
                                                const CSecurityFtdcRspInfoField* pInfo) {
  return WriteInsertErrorRow(kMsgOrderInsertError, pApi, pInput, pInfo, m_convert, true);
}

CMsg* CLtsDataBaseHelper::WriteTradeReturn(CTradeApi* pApi, const CSecurityFtdcTradeField* pTrade) {
  if (!pApi || !pTrade || !IsOpen()) return nullptr;
  CTradeTable trade;
  trade.m_nProviderId = pApi->m_nProviderId;
  if (!m_convert.Convert(*pTrade, trade))
    Log(pApi, BadPriceLine("成交回报", trade.m_strTradeID, FieldText(pTrade->Price)));
  return TradeReturnOnce(pApi, &trade);
}

}  // namespace Zelv::Venuelink

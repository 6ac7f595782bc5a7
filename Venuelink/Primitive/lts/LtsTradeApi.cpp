/*
 * Runs the trading connection to LTS. Logins and queries are built as messages and queued;
 * ProcessRequestMsg later sends them and draws the request id at that moment. Orders skip the
 * queue: ReqOrderInsert saves the order and calls the API directly, under the order mutex. The
 * login answer supplies the front, session and highest order reference that orders depend on, and
 * then starts a chain of queries in which the account answer leads to the exchange query. Answers
 * are written through the LTS database helper and queued as trade messages.
 */
#include "Venuelink/Primitive/lts/LtsTradeApi.h"

#include <cstdio>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/lts/LtsDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/ApiText.h"
#include "Venuelink/trade/TraderApiParts.h"
#include "ctp/CtpRecords.h"
#include "memdb/Memdb.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {

constexpr OrderRefWords kRefWords{"LTS", "报单引用"};

// Commission queries travel in the common rate-query layout, so that one
// dropped at a disconnection returns to the pending queue with its
// instrument; the LTS record is built when it is sent.
using CommissionQuery = CThostFtdcQryInstrumentCommissionRateField;

}  // namespace

CLtsTradeApi::CLtsTradeApi() : CTradeApi(ctLts), m_pSpi(nullptr), m_pTraderApi(nullptr) {
  // Both stay 0 until KeepLogin stores the values of the login answer.
  m_nFrontId = 0;
  m_nSessionId = 0;
}

CLtsTradeApi::~CLtsTradeApi() { EndBrokerTrader(this); }

int CLtsTradeApi::Init(TradeApiConnParam& param) {
  if (!TakeConnection(param, m_strFlowPath)) return -1;
  // Quick resume delivers only the returns made after login, so the day's earlier orders and
  // trades have to come from the queries.
  return StartBrokerTrader<CLtsDataBaseHelper>(this, param, m_pTraderApi, m_pSpi, SECURITY_TERT_QUICK);
}

void CLtsTradeApi::Destory() { ReleaseTraderApi(m_pTraderApi, m_pSpi); }

std::string CLtsTradeApi::PriceText(const CInstrument* pInstrument, double price) {
  // No decimals together with a tick below 1 contradict each other, so such an instrument's format
  // is not used. With 0 decimals and tick 0.01, a price of 10.5 becomes "10.5000" by the fallback,
  // which also serves an unknown instrument. With 0 decimals and tick 1, the instrument's own
  // format is used.
  if (pInstrument && !(pInstrument->GetDecimalLen() == 0 && pInstrument->m_dTickSize < 1))
    return pInstrument->FormatPrice(price);
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", price);
  return text;
}

void CLtsTradeApi::SetMaxOrderRef(const std::string& maxOrderRef) { StartOrderRefs(this, maxOrderRef, kRefWords); }

bool CLtsTradeApi::NextOrderRef(std::string& ref) { return TakeOrderRefText(this, ref, kRefWords); }

int CLtsTradeApi::ReqOrderInsert(COrder* pOrder) {
  ZELV_ASSERT(pOrder && pOrder->m_nProviderId == m_nProviderId);
  // Repeats the assertion as a real test, for builds in which assertions do nothing.
  if (!pOrder || pOrder->m_nProviderId != m_nProviderId) return -1;
  // Held until the API call has returned, so that references reach the broker in the order in
  // which they were drawn.
  std::lock_guard<std::mutex> lk(GetOrderMutex());
  if (!m_pTraderApi || !m_pSpi) return -1;
  // The price text carries the instrument's decimals.
  std::string price;
  if (memdb::Database* db = GetDatabase()) {
    memdb::AttachScope attach(*db);
    memdb::Query<CInstrumentTable> q;
    q.eq(&CInstrumentTable::m_nProviderId, m_nProviderId).eq(&CInstrumentTable::m_strSymbol, pOrder->m_strInstrumentID);
    memdb::Cursor<CInstrumentTable> c(*db);
    // The row pointer belongs to the cursor, so the text is made before the cursor goes out of
    // scope. When no row matches provider and symbol, PriceText gets null and writes four
    // decimals.
    price = PriceText(c.select(q) > 0 ? c.get() : nullptr, pOrder->m_dPrice);
  } else {
    price = PriceText(nullptr, pOrder->m_dPrice);
  }
  CSecurityFtdcInputOrderField f;
  std::memset(&f, 0, sizeof f);
  // A price that does not fit is refused, because a shortened one would be a different price:
  // 12345.67 cut by one character reads 12345.6. The test stands before NextOrderRef, so a refused
  // order uses up no reference.
  if (!CopyGbkText(f.LimitPrice, sizeof f.LimitPrice, price)) {
    AddErrorLog("%s", ("LTS 报单被拒绝：价格 " + price + " 过长").c_str());
    return -1;
  }
  std::string ref;
  // Nothing has been saved or sent yet, so the order can be given up here without any undoing.
  if (!NextOrderRef(ref)) return -1;
  PutText(f.BrokerID, GetBrokerID());
  PutText(f.InvestorID, GetInvestorID());
  PutText(f.InstrumentID, pOrder->m_strInstrumentID);
  PutText(f.OrderRef, ref);
  PutText(f.UserID, m_pConnectionInfo ? m_pConnectionInfo->m_strExtra2 : std::string());
  FillCtpStyleOrder(f, *pOrder);
  // The id is kept in the record and passed again as the call's argument, so both must come from
  // this one draw.
  f.RequestID = m_nRequestId.fetch_add(1);
  // The returns find the order sent from here by reference, front and
  // session.
  pOrder->m_strOrigOrdId = ref;
  pOrder->m_nFrontId = m_nFrontId;
  pOrder->m_nSessionId = m_nSessionId;
  pOrder->m_nSubmitStatus = 'n';
  // Saved before sending, because a return can arrive on the API's thread before ReqOrderInsert
  // comes back, and it must find the row. Reference, front and session are therefore set on the
  // order first.
  CSavedOrderRows rows = m_pSpi->m_pLtsHelper->SaveOrder(pOrder, false);
  int result = m_pTraderApi->ReqOrderInsert(&f, f.RequestID);
  if (result != 0) {
    // The API did not take the order, so no return will ever settle these rows; they are removed
    // again.
    m_pSpi->m_pLtsHelper->RemoveOrderRows(rows);
  } else {
    // No insert answer is processed: the order road is free again.
    CompareAndSetApiStatus(tasOrderInsertSent, tasIdle);
  }
  return result;
}

// Logs that the order was not withdrawn and sends nothing; the -1 tells the caller that the order
// still stands.
int CLtsTradeApi::ReqOrderAction(COrder& order) {
  AddErrorLog("%s", ("LTS 接口不支持撤单：报单 " + order.m_strOrigOrdId + " 未撤销").c_str());
  return -1;
}

int CLtsTradeApi::ReqUserLogin() {
  // 0 here means only that there was no error; without connection data, or after a failed login,
  // nothing is queued.
  if (!m_pConnectionInfo || IsLoginFailed()) return 0;
  CMsg* msg = NewStampedMsg(rtUserLogin, sizeof(CSecurityFtdcReqUserLoginField), m_pConnectionInfo);
  auto* f = RecordOf<CSecurityFtdcReqUserLoginField>(msg);
  // The record lies inside the message, so it is filled completely before the message is queued,
  // where ProcessRequestMsg may pick it up at once.
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, m_pConnectionInfo->m_strUserID);
  PutText(f->Password, m_pConnectionInfo->m_strPassword);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewStampedMsg(rtUserLogout, sizeof(CSecurityFtdcUserLogoutField), m_pConnectionInfo);
  auto* f = RecordOf<CSecurityFtdcUserLogoutField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, m_pConnectionInfo->m_strUserID);
  AddRequestMsg(msg);
  return 0;
}

// Builds a query message for a record type R that has BrokerID and InvestorID fields. It does not
// queue the message, so a caller can still add a filter such as the instrument first.
template <class R>
static CMsg* BrokerInvestorMsg(CLtsTradeApi* api, int type, CConnectionInfo* info) {
  CMsg* msg = NewStampedMsg(type, sizeof(R), info);
  auto* f = RecordOf<R>(msg);
  PutText(f->BrokerID, api->GetBrokerID());
  PutText(f->InvestorID, api->GetInvestorID());
  return msg;
}

int CLtsTradeApi::ReqQryOrder() {
  AddRequestMsg(BrokerInvestorMsg<CSecurityFtdcQryOrderField>(this, rtQryOrder, m_pConnectionInfo));
  return 0;
}

int CLtsTradeApi::ReqQryTrade() {
  AddRequestMsg(BrokerInvestorMsg<CSecurityFtdcQryTradeField>(this, rtQryTrade, m_pConnectionInfo));
  return 0;
}

int CLtsTradeApi::ReqQryExchange(std::string exchangeId) {
  CMsg* msg = NewStampedMsg(rtQryExchange, sizeof(CSecurityFtdcQryExchangeField), m_pConnectionInfo);
  if (!exchangeId.empty()) PutText(RecordOf<CSecurityFtdcQryExchangeField>(msg)->ExchangeID, exchangeId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryDepthMarketData(std::string instrumentId) {
  // The payload is just the instrument text, not an API record. ProcessRequestMsg has no case for
  // this type and drops it with result 0.
  CMsg* msg = NewStampedMsg(rtQryDepthMarketData, 31, m_pConnectionInfo);
  CopyGbkText(msg->GetData(), 31, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

// LTS gives no position details, so the lots are refreshed by asking for the positions without an
// instrument filter; WritePosition makes the lots from the answer.
void CLtsTradeApi::SendLotsQuery() { ReqQryInvestorPosition(""); }

int CLtsTradeApi::ReqQryInvestorPosition(std::string instrumentId) {
  CMsg* msg = BrokerInvestorMsg<CSecurityFtdcQryInvestorPositionField>(this, rtQryInvestorPosition, m_pConnectionInfo);
  if (!instrumentId.empty()) PutText(RecordOf<CSecurityFtdcQryInvestorPositionField>(msg)->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryTradingAccount() {
  AddRequestMsg(BrokerInvestorMsg<CSecurityFtdcQryTradingAccountField>(this, rtQryTradingAccount, m_pConnectionInfo));
  return 0;
}

int CLtsTradeApi::ReqQryInstrument(std::string instrumentId) {
  CMsg* msg = NewStampedMsg(rtQryInstrument, sizeof(CSecurityFtdcQryInstrumentField), m_pConnectionInfo);
  if (!instrumentId.empty()) PutText(RecordOf<CSecurityFtdcQryInstrumentField>(msg)->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryInstrumentCommissionRate(std::string instrumentId) {
  CMsg* msg = NewStampedMsg(rtQryInstrumentCommissionRate, sizeof(CommissionQuery), m_pConnectionInfo);
  // Only the instrument is stored; broker and investor are added when ProcessRequestMsg builds the
  // LTS record.
  PutText(RecordOf<CommissionQuery>(msg)->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryTradingCode() {
  AddRequestMsg(BrokerInvestorMsg<CSecurityFtdcQryTradingCodeField>(this, rtQryTradingCode, m_pConnectionInfo));
  return 0;
}

int CLtsTradeApi::ReqQryInvestor() {
  AddRequestMsg(BrokerInvestorMsg<CSecurityFtdcQryInvestorField>(this, rtQryInvestor, m_pConnectionInfo));
  return 0;
}

// Not offered by the LTS API: nothing is queued.
int CLtsTradeApi::ReqQrySettlementInfo(std::string) { return 0; }
int CLtsTradeApi::ReqSettlementInfoConfirm() { return 0; }
int CLtsTradeApi::ReqQrySettlementInfoConfirm() { return 0; }
int CLtsTradeApi::ReqQryInvestorPositionDetail(std::string) { return 0; }
int CLtsTradeApi::ReqQryNotice() { return 0; }
int CLtsTradeApi::ReqQryInvestorPositionCombineDetail(std::string) { return 0; }
int CLtsTradeApi::ReqQryInstrumentMarginRate(std::string, char) { return 0; }
int CLtsTradeApi::ReqQueryMaxOrderVolume() { return 0; }
int CLtsTradeApi::ReqQryBrokerTradingParams() { return 0; }
int CLtsTradeApi::ReqQryBrokerTradingAlgos(std::string, std::string) { return 0; }
int CLtsTradeApi::ReqParkedOrderInsert(COrder*) { return 0; }
int CLtsTradeApi::ReqParkedOrderAction() { return 0; }
int CLtsTradeApi::ReqQryComplianceParam(std::string) { return 0; }

int CLtsTradeApi::ProcessRequestMsg(CMsg* pMsg) {
  // Without an API the message counts as done: 0 is returned and nothing is sent.
  if (!pMsg || !m_pTraderApi) return 0;
  CSecurityFtdcTraderApi* api = m_pTraderApi;
  // The request id is taken only by a request that goes out.
  auto nextId = [this] { return m_nRequestId.fetch_add(1); };
  // Takes a pointer to the API method, so a case only has to name it. The payload is raw bytes, so
  // the type must match the record queued under it: rtQryOrder is filled as
  // CSecurityFtdcQryOrderField, which is what ReqQryOrder expects. A new query needs the same
  // record on both sides.
  auto send = [&](auto call) { return SendQueued(api, call, pMsg, nextId); };
  switch (pMsg->GetType()) {
    case rtUserLogin: return send(&CSecurityFtdcTraderApi::ReqUserLogin);
    case rtUserLogout: return send(&CSecurityFtdcTraderApi::ReqUserLogout);
    case rtQryOrder: return send(&CSecurityFtdcTraderApi::ReqQryOrder);
    case rtQryTrade: return send(&CSecurityFtdcTraderApi::ReqQryTrade);
    case rtQryExchange: return send(&CSecurityFtdcTraderApi::ReqQryExchange);
    case rtQryInvestorPosition: return send(&CSecurityFtdcTraderApi::ReqQryInvestorPosition);
    case rtQryTradingAccount: return send(&CSecurityFtdcTraderApi::ReqQryTradingAccount);
    case rtQryInstrument: return send(&CSecurityFtdcTraderApi::ReqQryInstrument);
    case rtQryInstrumentCommissionRate: {
      // A shorter payload would be read past its end by the cast below.
      if (pMsg->GetDataLen() < static_cast<int>(sizeof(CommissionQuery))) return 0;
      const auto* q = reinterpret_cast<const CommissionQuery*>(pMsg->GetData());
      CSecurityFtdcQryInstrumentCommissionRateField f;
      // Only three fields are set afterwards; the rest must reach the API as zeros, not as stack
      // contents.
      std::memset(&f, 0, sizeof f);
      PutText(f.BrokerID, GetBrokerID());
      PutText(f.InvestorID, GetInvestorID());
      PutText(f.InstrumentID, FieldText(q->InstrumentID));
      // This call does not go through send, so it draws its request id itself.
      return api->ReqQryInstrumentCommissionRate(&f, nextId());
    }
    case rtQryTradingCode: return send(&CSecurityFtdcTraderApi::ReqQryTradingCode);
    case rtQryInvestor: return send(&CSecurityFtdcTraderApi::ReqQryInvestor);
    default:
      return 0;  // type 6 and the others: dropped as sent
  }
}

// ---- callbacks -----------------------------------------------------------------------

CLtsTradeSpiImpl::CLtsTradeSpiImpl(CLtsTradeApi* pAdapter, CDataBase* pDataBase)
    : m_pAdapter(pAdapter), m_pDataBase(pDataBase), m_pLtsHelper(CLtsDataBaseHelper::Of(pDataBase)) {
  // Of gives null when the database has no LTS writer. The callbacks, and ReqOrderInsert through
  // m_pSpi, use the helper without testing it.
  ZELV_ASSERT(m_pDataBase && m_pLtsHelper);
}

CLtsTradeSpiImpl::~CLtsTradeSpiImpl() = default;

void CLtsTradeSpiImpl::KeepLogin(const CSecurityFtdcRspUserLoginField& login) {
  // Front and session must be stored before an order goes out, since ReqOrderInsert copies them
  // into the order and returns are matched on them.
  m_pAdapter->m_nFrontId = login.FrontID;
  m_pAdapter->m_nSessionId = login.SessionID;
  // Numbering starts from the highest reference the broker reports for this login, so new orders
  // do not repeat one already used.
  m_pAdapter->SetMaxOrderRef(FieldText(login.MaxOrderRef));
  m_pAdapter->SetTradingDay(FieldText(login.TradingDay));
}

// First step of the query chain; the answer to this one asks for the exchanges.
void CLtsTradeSpiImpl::AfterLogin() { m_pAdapter->ReqQryTradingAccount(); }

void CLtsTradeSpiImpl::AfterTrades() { EndTradeChain(m_pAdapter); }

void CLtsTradeSpiImpl::OnRspQryTradingAccount(CSecurityFtdcTradingAccountField* pTradingAccount,
                                              CSecurityFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  // Only the closing part of the answer is used, so the row is written and the next query asked
  // once per answer.
  if (!bIsLast) return;
  // After an error no account row is written, and the exchange query is not asked from here.
  if (Error(pRspInfo)) return;
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteTradingAccount(m_pAdapter, pTradingAccount), bIsLast);
  // The funds asked again after lots (once the trades are in) are no step
  // of the chain.
  if (LoggedIn() && !m_pAdapter->Answers().TradesAnswered()) m_pAdapter->ReqQryExchange("");
}

void CLtsTradeSpiImpl::OnErrRtnOrderInsert(CSecurityFtdcInputOrderField* pInputOrder,
                                           CSecurityFtdcRspInfoField* pRspInfo) {
  // The refusal is shown, and the refused order ends (48) with the ids of
  // the order as it was sent.
  if (!Error(pRspInfo) || !pInputOrder) return;
  // A refusal comes as a single part, so it is queued as the last one.
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteOrderInsertError(m_pAdapter, pInputOrder, pRspInfo), true);
}

}  // namespace Zelv::Venuelink

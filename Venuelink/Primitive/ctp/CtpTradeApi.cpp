/*
 * Sends logins, queries, orders and cancels to a CTP trade front. Logins and queries are built as
 * vendor structures inside a CMsg and queued; ProcessRequestMsg() later picks the vendor call by
 * message type. Orders and cancels skip that queue and go out directly under the order mutex, each
 * with a number from one shared counter that SetOrderRefFromLogin() starts. Their rows are saved
 * before the send and taken back if the vendor call fails. Answers come back through the callback
 * object, which has to be in place before the API is started.
 */
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/ApiText.h"
#include "Venuelink/trade/TraderApiParts.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

CCtpTradeApi::CCtpTradeApi() : CCtpTradeApi(ctCtp) {}

CCtpTradeApi::CCtpTradeApi(int clientType) : CTradeApi(clientType), m_pSpi(nullptr), m_pTraderApi(nullptr) {}

CCtpTradeApi::~CCtpTradeApi() {
  // The request thread ends before anything it calls goes away.
  StopThread();
  {
    // ReqOrderInsert() and ReqOrderAction() hold the same mutex while they use the API, so it
    // cannot be released in the middle of an order. The request thread has already been stopped
    // outside the lock.
    std::lock_guard<std::mutex> lk(GetOrderMutex());
    Destory();
  }
}

// Prepares everything that does not depend on the vendor API, so a refusal here leaves nothing to
// undo in Init(). A database that was set earlier is kept; the shared instance is only a fallback.
bool CCtpTradeApi::TakeConnParam(TradeApiConnParam& param) {
  if (!TakeConnection(param, m_strFlowPath)) return false;
  CDataBase* db = CDataBase::GetInstance();
  if (!GetDatabase() && db) SetDatabase(&db->GetDatabase());
  // The result queue is in place before the broker's API can call back.
  SetResultQueue(param.m_pMsgQueue);
  return true;
}

int CCtpTradeApi::Init(TradeApiConnParam& param) {
  if (!TakeConnParam(param)) return -1;
  CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi(m_strFlowPath.c_str());
  if (!api) return -1;
  // Both members are set before api->Init(), because that call starts the connection and callbacks
  // may arrive before it returns.
  m_pSpi = new CCtpTradeSpiImpl(this);
  m_pTraderApi = api;
  // THOST_TERT_QUICK makes CTP push only what happens after the login. Earlier orders and trades
  // of the day therefore have to come from ReqQryOrder() and ReqQryTrade().
  StartTraderApi(api, m_pSpi, m_pConnectionInfo->m_pBroker->m_vecTradeFront, THOST_TERT_QUICK);
  api->Init();
  return 0;
}

void CCtpTradeApi::Destory() { ReleaseTraderApi(m_pTraderApi, m_pSpi); }

// Creates a message whose data area holds one R and returns a typed view into it. The bytes carry
// no type of their own, so nType and R must form the same pair that ProcessRequestMsg() sends;
// otherwise a vendor call would read the wrong structure.
template <class R>
R* CCtpTradeApi::NewRequest(int nType, CMsg*& pMsg) {
  pMsg = NewRequestMsg(nType, static_cast<int>(sizeof(R)));
  return reinterpret_cast<R*>(pMsg->GetData());
}

// ---- queued requests ----------------------------------------------------------

int CCtpTradeApi::ReqUserLogin() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcReqUserLoginField>(rtUserLogin, msg);
  PutText(r->BrokerID, GetBrokerID());
  // The investor id serves as the login name here, whereas orders take their user id from
  // GetOrderUserID().
  PutText(r->UserID, GetInvestorID());
  if (m_pConnectionInfo) PutText(r->Password, m_pConnectionInfo->m_strPassword);
  // The message must be complete at this point: once queued it can be taken by the request thread,
  // so r is not to be touched afterwards. The same holds for all queued requests below.
  AddRequestMsg(msg);
  // Zero says that the request was queued. Whether the front accepts the login is known only from
  // the later answer.
  return 0;
}

int CCtpTradeApi::ReqUserLogOut() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcUserLogoutField>(rtUserLogout, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->UserID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryOrder() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryOrderField>(rtQryOrder, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryTrade() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryTradeField>(rtQryTrade, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

// An empty exchangeId writes no filter text. The other queries with optional ids treat an empty
// argument in the same way.
int CCtpTradeApi::ReqQryExchange(std::string exchangeId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryExchangeField>(rtQryExchange, msg);
  if (!exchangeId.empty()) PutText(r->ExchangeID, exchangeId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryDepthMarketData(std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryDepthMarketDataField>(rtQryDepthMarketData, msg);
  PutText(r->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQrySettlementInfo(std::string tradingDay) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQrySettlementInfoField>(rtQrySettlementInfo, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  if (!tradingDay.empty()) PutText(r->TradingDay, tradingDay);
  AddRequestMsg(msg);
  return 0;
}

// CTP accepts orders only after the investor has confirmed the settlement statement, so this
// request belongs before the first order of the day.
int CCtpTradeApi::ReqSettlementInfoConfirm() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcSettlementInfoConfirmField>(rtSettlementInfoConfirm, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQrySettlementInfoConfirm() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQrySettlementInfoConfirmField>(rtQrySettlementInfoConfirm, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryInvestorPosition(std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInvestorPositionField>(rtQryInvestorPosition, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  if (!instrumentId.empty()) PutText(r->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryInvestorPositionDetail(std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInvestorPositionDetailField>(rtQryInvestorPositionDetail, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  if (!instrumentId.empty()) PutText(r->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryTradingAccount() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryTradingAccountField>(rtQryTradingAccount, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

// Instruments are not tied to an account, so no broker or investor id is filled in.
int CCtpTradeApi::ReqQryInstrument(std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInstrumentField>(rtQryInstrument, msg);
  if (!instrumentId.empty()) PutText(r->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryNotice() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryNoticeField>(rtQryNotice, msg);
  PutText(r->BrokerID, GetBrokerID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryInvestorPositionCombineDetail(std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInvestorPositionCombineDetailField>(rtQryInvestorPositionCombineDetail, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  // The filter goes into CombInstrumentID, as this query selects by the combination and not by a
  // single leg.
  if (!instrumentId.empty()) PutText(r->CombInstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

// The margin rate depends on the hedge flag as well as on the instrument. The flag is passed on as
// the raw CTP character without a check.
int CCtpTradeApi::ReqQryInstrumentMarginRate(std::string instrumentId, char hedgeFlag) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInstrumentMarginRateField>(rtQryInstrumentMarginRate, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  PutText(r->InstrumentID, instrumentId);
  r->HedgeFlag = hedgeFlag;
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryInstrumentCommissionRate(std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInstrumentCommissionRateField>(rtQryInstrumentCommissionRate, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  PutText(r->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQueryMaxOrderVolume() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQueryMaxOrderVolumeField>(rtQueryMaxOrderVolume, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryBrokerTradingParams() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryBrokerTradingParamsField>(rtQryBrokerTradingParams, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

// The algorithms are set per broker, so the request names no investor. Exchange and instrument
// narrow it independently, and either may be empty.
int CCtpTradeApi::ReqQryBrokerTradingAlgos(std::string exchangeId, std::string instrumentId) {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryBrokerTradingAlgosField>(rtQryBrokerTradingAlgos, msg);
  PutText(r->BrokerID, GetBrokerID());
  if (!exchangeId.empty()) PutText(r->ExchangeID, exchangeId);
  if (!instrumentId.empty()) PutText(r->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryInvestor() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryInvestorField>(rtQryInvestor, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqQryTradingCode() {
  CMsg* msg;
  auto* r = NewRequest<CThostFtdcQryTradingCodeField>(rtQryTradingCode, msg);
  PutText(r->BrokerID, GetBrokerID());
  PutText(r->InvestorID, GetInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CCtpTradeApi::ReqParkedOrderInsert(COrder*) { return 0; }
int CCtpTradeApi::ReqParkedOrderAction() { return 0; }
int CCtpTradeApi::ReqQryComplianceParam(std::string) { return 0; }

// Runs the sending half of the queued requests. A null message counts as done and gives 0, while a
// missing API gives -1. A new queued request type needs a case here as well as its builder.
int CCtpTradeApi::ProcessRequestMsg(CMsg* pMsg) {
  if (!pMsg) return 0;
  CThostFtdcTraderApi* api = m_pTraderApi;
  if (!api) return -1;
  // The number is drawn before the type is looked at, so an unsent type also uses one up. Gaps in
  // the request ids are therefore normal.
  const int id = m_nRequestId.fetch_add(1);
  // The id function hands back the one number captured above, however often SendQueued() asks for
  // it. The counter is shared with orders and cancels, which draw their ids from it directly.
  auto send = [&](auto call) { return SendQueued(api, call, pMsg, [id] { return id; }); };
  using Api = CThostFtdcTraderApi;
  switch (pMsg->GetType()) {
    case rtUserLogin: return send(&Api::ReqUserLogin);
    case rtUserLogout: return send(&Api::ReqUserLogout);
    case rtQryOrder: return send(&Api::ReqQryOrder);
    case rtQryTrade: return send(&Api::ReqQryTrade);
    case rtQryExchange: return send(&Api::ReqQryExchange);
    case rtQrySettlementInfo: return send(&Api::ReqQrySettlementInfo);
    case rtSettlementInfoConfirm: return send(&Api::ReqSettlementInfoConfirm);
    case rtQrySettlementInfoConfirm: return send(&Api::ReqQrySettlementInfoConfirm);
    case rtQryInvestorPosition: return send(&Api::ReqQryInvestorPosition);
    case rtQryInvestorPositionDetail: return send(&Api::ReqQryInvestorPositionDetail);
    case rtQryInvestorPositionCombineDetail: return send(&Api::ReqQryInvestorPositionCombineDetail);
    case rtQryNotice: return send(&Api::ReqQryNotice);
    case rtQryTradingAccount: return send(&Api::ReqQryTradingAccount);
    case rtQryInstrument: return send(&Api::ReqQryInstrument);
    case rtQryInstrumentMarginRate: return send(&Api::ReqQryInstrumentMarginRate);
    case rtQryInstrumentCommissionRate: return send(&Api::ReqQryInstrumentCommissionRate);
    case rtQueryMaxOrderVolume: return send(&Api::ReqQueryMaxOrderVolume);
    case rtQryTradingCode: return send(&Api::ReqQryTradingCode);
    case rtQryBrokerTradingParams: return send(&Api::ReqQryBrokerTradingParams);
    case rtQryBrokerTradingAlgos: return send(&Api::ReqQryBrokerTradingAlgos);
    case rtQryInvestor: return send(&Api::ReqQryInvestor);
    default:
      // The depth-market-data query and unknown types are not sent.
      return 0;
  }
}

// ---- orders --------------------------------------------------------------------

void CCtpTradeApi::SetOrderRefFromLogin(const char* text, std::size_t size) {
  // The vendor field has a fixed size, so the length is bounded by size and the text need not be
  // terminated. Nine spaces followed by "123" give 123, an empty text gives 0, and "12a" is
  // refused.
  std::size_t n = strnlen(text, size);
  std::int64_t v = 0;
  bool ok = true;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == ' ' && v == 0) continue;  // a right-aligned number
    // Testing v before it is multiplied keeps it within one digit of kMaxOrderRef, so a long run
    // of digits cannot overflow. A last digit that goes past the limit is caught by the test after
    // the loop.
    if (c < '0' || c > '9' || v > kMaxOrderRef) {
      ok = false;
      break;
    }
    v = v * 10 + (c - '0');
  }
  // An empty reference: no order yet today.
  m_nOrderRef.store(ok && v <= kMaxOrderRef ? v : -1);
  if (!ok || v > kMaxOrderRef) {
    AddErrorLog("%s", "登录应答的最大报单引用不是 12 位以内的数字，不能下单");
  }
}

// Hands out each number once, even to threads that call at the same time. With the counter at 41
// the caller gets 41 and the counter moves to 42. After kMaxOrderRef has been given out the
// counter lies beyond the range, and the result is -1 from then on.
std::int64_t CCtpTradeApi::TakeOrderRef() {
  std::int64_t cur = m_nOrderRef.load();
  while (cur >= 0 && cur <= kMaxOrderRef) {
    // A failed exchange reloads cur with the present value, so the loop condition checks the range
    // again before the next try. The weak form may also fail without cause, which the loop
    // absorbs.
    if (m_nOrderRef.compare_exchange_weak(cur, cur + 1)) return cur;
  }
  return -1;
}

// A non-empty m_strExtra2 takes precedence over the normal user id; without connection data the
// result is empty.
std::string CCtpTradeApi::GetOrderUserID() const {
  if (!m_pConnectionInfo) return {};
  return m_pConnectionInfo->m_strExtra2.empty() ? m_pConnectionInfo->m_strUserID : m_pConnectionInfo->m_strExtra2;
}

// Sends one order and fills in its session, front and reference on the way. The mutex covers the
// whole sequence, so numbers reach the front in the order they were drawn. A return of 0 only
// means that the vendor API took the request; a rejection by the front or exchange comes later
// through a callback.
int CCtpTradeApi::ReqOrderInsert(COrder* pOrder) {
  std::lock_guard<std::mutex> lk(GetOrderMutex());
  ZELV_ASSERT(pOrder && pOrder->m_nProviderId == m_nProviderId);
  if (!pOrder || pOrder->m_nProviderId != m_nProviderId || !m_pTraderApi || !m_pSpi) return -1;
  CCtpDataBaseHelper* helper = m_pSpi->m_pCtpHelper;
  std::int64_t ref = TakeOrderRef();
  if (ref < 0) {
    AddErrorLog("%s", "报单被拒绝：报单引用已用完");
    return -1;
  }
  // Front, session and reference together identify an order in CTP. They are kept in the order
  // because ReqOrderAction() needs all three for a cancel.
  pOrder->m_nSessionId = m_nSessionId;
  pOrder->m_nFrontId = m_nFrontId;
  CThostFtdcInputOrderField f;
  std::memset(&f, 0, sizeof f);
  PutText(f.BrokerID, GetBrokerID());
  PutText(f.InvestorID, GetInvestorID());
  PutText(f.InstrumentID, pOrder->m_strInstrumentID);
  char refText[24];
  // Reference 41 becomes "000000000041". With a fixed width of 12 the texts sort like the numbers,
  // and CTP expects references that rise within a session.
  std::snprintf(refText, sizeof refText, "%012" PRId64, ref);
  PutText(f.OrderRef, refText);
  pOrder->m_strOrigOrdId = refText;
  PutText(f.UserID, GetOrderUserID());
  FillCtpStyleOrder(f, *pOrder);
  f.LimitPrice = pOrder->m_dPrice;
  f.RequestID = m_nRequestId.fetch_add(1);
  // The status is set before SaveOrder(), so the stored rows already show the order as handed
  // over.
  pOrder->m_nSubmitStatus = ossInsertHanded;
  CSavedOrderRows rows;
  // Saving comes before sending because the order's return may arrive on the vendor's thread
  // before ReqOrderInsert() is back, and it needs rows to match.
  if (helper) rows = helper->SaveOrder(pOrder, false);
  int result = m_pTraderApi->ReqOrderInsert(&f, f.RequestID);
  // A non-zero result means the request never left, so no answer will follow that could settle the
  // saved rows.
  if (result != 0 && helper) helper->RemoveOrderRows(rows);
  return result;
}

// Cancels an order under the same mutex and with the same save, send and undo steps as
// ReqOrderInsert(). The cancel draws a number of its own, but the order is addressed by its
// original reference.
int CCtpTradeApi::ReqOrderAction(COrder& order) {
  std::lock_guard<std::mutex> lk(GetOrderMutex());
  ZELV_ASSERT(order.m_nProviderId == m_nProviderId);
  if (order.m_nProviderId != m_nProviderId || !m_pTraderApi || !m_pSpi) return -1;
  CCtpDataBaseHelper* helper = m_pSpi->m_pCtpHelper;
  std::int64_t ref = TakeOrderRef();
  if (ref < 0) {
    AddErrorLog("%s", "撤单被拒绝：报单引用已用完");
    return -1;
  }
  CThostFtdcInputOrderActionField f;
  std::memset(&f, 0, sizeof f);
  PutText(f.BrokerID, GetBrokerID());
  PutText(f.InvestorID, GetInvestorID());
  // The CTP field is an int while the counter is 64 bits wide: 2147483647 still fits, and
  // 2147483648 is sent as 0 instead of being cut to a wrong number.
  f.OrderActionRef = ref <= INT_MAX ? static_cast<int>(ref) : 0;
  PutText(f.OrderRef, order.m_strOrigOrdId);
  // The order is named in two ways: by front, session and reference from its insert, and by
  // exchange and system id. The second pair exists only once the exchange has confirmed the order,
  // so the first must be filled in too.
  f.FrontID = order.m_nFrontId;
  f.SessionID = order.m_nSessionId;
  PutText(f.ExchangeID, order.m_strExchangeID);
  PutText(f.OrderSysID, order.m_strConfirmId);
  // In CTP '0' is the action for deleting an order.
  f.ActionFlag = '0';
  PutText(f.InstrumentID, order.m_strInstrumentID);
  order.m_nSubmitStatus = ossCancelHanded;
  CSavedOrderRows rows;
  if (helper) rows = helper->SaveOrder(&order, true);
  int result = m_pTraderApi->ReqOrderAction(&f, m_nRequestId.fetch_add(1));
  // Only the cancel's own rows go; the insert's stay.
  if (result != 0 && helper) helper->RemoveOrderRows(rows);
  return result;
}

}  // namespace Zelv::Venuelink

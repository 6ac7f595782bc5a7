/*
 * Sends orders, cancels and queries to the Femas trader API and handles the answers. Orders and
 * cancels go out at once under the order mutex, since both draw their numbers from one sequence;
 * logins and queries are queued as messages that ProcessRequestMsg turns into vendor calls. After
 * the login the investor is asked first, because the id in that answer goes into later requests,
 * and then the exchange. After the trades the funds are asked, and their answer ends the start-up
 * chain.
 */
#include "Venuelink/Primitive/femas/FemasTradeApi.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/femas/FemasDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/ApiText.h"
#include "Venuelink/trade/TraderApiParts.h"
#include "ctp/CtpRecords.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {

constexpr OrderRefWords kRefWords{"Femas", "本地报单编号"};

// Rate queries travel in the common rate-query layout (instrument id and
// hedge flag), so that a query dropped at a disconnection goes back to the
// pending queues with its instrument; the Femas record is built when sent.
using MarginQuery = CThostFtdcQryInstrumentMarginRateField;
using CommissionQuery = CThostFtdcQryInstrumentCommissionRateField;

}  // namespace

// ---- adapter -------------------------------------------------------------------------

CFemasTradeApi::CFemasTradeApi()
    : CTradeApi(ctFemas), m_pSpi(nullptr), m_pTraderApi(nullptr), m_strDefaultExchange(kFemasExchange) {}

// The proxy destroys the vendor API first; this is the last resort.
CFemasTradeApi::~CFemasTradeApi() { EndBrokerTrader(this); }

int CFemasTradeApi::Init(TradeApiConnParam& param) {
  if (!TakeConnection(param, m_strFlowPath)) return -1;
  return StartBrokerTrader<CFemasDataBaseHelper>(this, param, m_pTraderApi, m_pSpi, USTP_TERT_QUICK);
}

void CFemasTradeApi::Destory() { ReleaseTraderApi(m_pTraderApi, m_pSpi); }

// Prefers the id that the investor answer gave; until then the base class's id is used. It returns
// a copy made under the lock, because SetFemasInvestorID may change the member from a callback.
std::string CFemasTradeApi::GetFemasInvestorID() const {
  {
    std::lock_guard<std::mutex> lk(m_investorLock);
    if (!m_strInvestorID.empty()) return m_strInvestorID;
  }
  return GetInvestorID();
}

void CFemasTradeApi::SetFemasInvestorID(const std::string& investorId) {
  std::lock_guard<std::mutex> lk(m_investorLock);
  m_strInvestorID = investorId;
}

// The user id for orders and queries; the login request sends m_strUserID instead. Without
// connection info it is empty.
std::string CFemasTradeApi::GetFemasUserID() const {
  return m_pConnectionInfo ? m_pConnectionInfo->m_strExtra2 : std::string();
}

void CFemasTradeApi::SetMaxOrderRef(const std::string& maxLocalId) { StartOrderRefs(this, maxLocalId, kRefWords); }

// A false result means there is no number to use, and the callers then send nothing.
bool CFemasTradeApi::NextOrderRef(std::string& ref) { return TakeOrderRefText(this, ref, kRefWords); }

// Returns the vendor's result, or -1 when the order never got that far. On the way it writes the
// new reference and submit status into the caller's order, which keeps them even if sending fails.
int CFemasTradeApi::ReqOrderInsert(COrder* pOrder) {
  ZELV_ASSERT(pOrder && pOrder->m_nProviderId == m_nProviderId);
  ZELV_ASSERT(pOrder && !pOrder->m_strExchangeID.empty());
  // Repeats the asserted conditions, so that a bad order is refused even where the assertions do
  // not stop the program.
  if (!pOrder || pOrder->m_nProviderId != m_nProviderId || pOrder->m_strExchangeID.empty()) return -1;
  // Held from taking the number to the vendor call; otherwise two threads could send their numbers
  // in the wrong order.
  std::lock_guard<std::mutex> lk(GetOrderMutex());
  if (!m_pTraderApi || !m_pSpi) return -1;
  std::string ref;
  if (!NextOrderRef(ref)) return -1;
  CUstpFtdcInputOrderField f;
  // Fields not set below must go out as zero, not as leftover stack bytes.
  std::memset(&f, 0, sizeof f);
  PutText(f.BrokerID, GetBrokerID());
  PutText(f.InvestorID, GetFemasInvestorID());
  PutText(f.UserID, GetFemasUserID());
  PutText(f.InstrumentID, pOrder->m_strInstrumentID);
  PutText(f.ExchangeID, pOrder->m_strExchangeID);
  PutText(f.UserOrderLocalID, ref);
  // Returns and errors carry this number back, and the helper finds the order's rows by it.
  pOrder->m_strOrigOrdId = ref;
  f.OrderPriceType = static_cast<char>(pOrder->m_nOrderPriceType);
  f.Direction = static_cast<char>(pOrder->m_nSide);
  f.OffsetFlag = static_cast<char>(pOrder->m_nOpenClose);
  f.HedgeFlag = static_cast<char>(pOrder->m_nHedgeFlag);
  f.LimitPrice = pOrder->m_dPrice;
  f.Volume = pOrder->m_nQty;
  f.TimeCondition = static_cast<char>(pOrder->m_nTimeInForce);
  f.VolumeCondition = static_cast<char>(pOrder->m_nVolumeCondition);
  f.MinVolume = 1;
  f.StopPrice = 0;
  f.ForceCloseReason = '0';
  f.IsAutoSuspend = 0;
  pOrder->m_nSubmitStatus = 'n';
  // Saved before sending, because a return may arrive on the vendor's thread before ReqOrderInsert
  // comes back, and it must find the rows.
  CSavedOrderRows rows = m_pSpi->m_pFemasHelper->SaveOrder(pOrder, false);
  int result = m_pTraderApi->ReqOrderInsert(&f, m_nRequestId.fetch_add(1));
  // A nonzero result means the request did not go out, so no return would ever settle these rows.
  if (result != 0) m_pSpi->m_pFemasHelper->RemoveOrderRows(rows);
  return result;
}

int CFemasTradeApi::ReqOrderAction(COrder& order) {
  ZELV_ASSERT(order.m_nProviderId == m_nProviderId);
  ZELV_ASSERT(!order.m_strExchangeID.empty());
  if (order.m_nProviderId != m_nProviderId || order.m_strExchangeID.empty()) return -1;
  std::lock_guard<std::mutex> lk(GetOrderMutex());
  if (!m_pTraderApi || !m_pSpi) return -1;
  std::string ref;
  // The cancel needs a number of its own, taken from the same sequence as the orders.
  if (!NextOrderRef(ref)) return -1;
  CUstpFtdcOrderActionField f;
  std::memset(&f, 0, sizeof f);
  f.ActionFlag = '0';
  PutText(f.BrokerID, GetBrokerID());
  PutText(f.InvestorID, GetFemasInvestorID());
  PutText(f.UserID, GetFemasUserID());
  PutText(f.ExchangeID, order.m_strExchangeID);
  // The order to cancel is named both by the exchange's id and, below, by its local number; before
  // the exchange has numbered it, only the local one says anything.
  PutText(f.OrderSysID, order.m_strConfirmId);
  PutText(f.UserOrderActionLocalID, ref);
  PutText(f.UserOrderLocalID, order.m_strOrigOrdId);
  f.LimitPrice = 0;
  f.VolumeChange = 0;
  order.m_nSubmitStatus = 'o';
  // As with an insert, the state is saved before the request, so that it cannot overwrite what an
  // early answer writes.
  m_pSpi->m_pFemasHelper->SaveOrder(&order, true);
  // A refused cancel keeps the rows of its order.
  return m_pTraderApi->ReqOrderAction(&f, m_nRequestId.fetch_add(1));
}

// ---- queued requests -----------------------------------------------------------------

template <class R>
static CMsg* NewRequest(const CTradeApi* api, int type, CConnectionInfo* info) {
  (void)api;
  // Makes room for exactly one record of type R, which the caller fills in place before queuing
  // it. Fields the caller leaves unset keep what NewStampedMsg put there.
  return NewStampedMsg(type, static_cast<int>(sizeof(R)), info);
}

int CFemasTradeApi::ReqUserLogin() {
  // Returns 0 although nothing was queued, so 0 does not prove that a login is under way. After a
  // failed login no further attempt is queued.
  if (!m_pConnectionInfo || IsLoginFailed()) return 0;
  CMsg* msg = NewRequest<CUstpFtdcReqUserLoginField>(this, rtUserLogin, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcReqUserLoginField>(msg);
  PutText(f->UserID, m_pConnectionInfo->m_strUserID);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->Password, m_pConnectionInfo->m_strPassword);
  PutText(f->UserProductInfo, m_pConnectionInfo->m_strExtra3);
  // The record must be complete by now, as the message may be sent at any moment after this.
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcReqUserLogoutField>(this, rtUserLogout, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcReqUserLogoutField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryOrder() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryOrderField>(this, rtQryOrder, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryOrderField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  // Read when the request is queued, not when it is sent, so the investor answer must have come
  // first for its id to be used here.
  PutText(f->InvestorID, GetFemasInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryTrade() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryTradeField>(this, rtQryTrade, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryTradeField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  PutText(f->InvestorID, GetFemasInvestorID());
  AddRequestMsg(msg);
  return 0;
}

// Needs no broker, user or investor and so, unlike ReqQryOrder, does not insist on connection
// info.
int CFemasTradeApi::ReqQryExchange(std::string exchangeId) {
  CMsg* msg = NewRequest<CUstpFtdcQryExchangeField>(this, rtQryExchange, m_pConnectionInfo);
  if (!exchangeId.empty()) PutText(RecordOf<CUstpFtdcQryExchangeField>(msg)->ExchangeID, exchangeId);
  AddRequestMsg(msg);
  return 0;
}

// ReqQryInvestorPositionDetail queues nothing for Femas, so the position query serves for the
// lots.
void CFemasTradeApi::SendLotsQuery() { ReqQryInvestorPosition(""); }

int CFemasTradeApi::ReqQryInvestorPosition(std::string instrumentId) {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryInvestorPositionField>(this, rtQryInvestorPosition, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryInvestorPositionField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  PutText(f->ExchangeID, m_strDefaultExchange);
  PutText(f->InvestorID, GetFemasInvestorID());
  if (!instrumentId.empty()) PutText(f->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryTradingAccount() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryInvestorAccountField>(this, rtQryTradingAccount, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryInvestorAccountField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  PutText(f->InvestorID, GetFemasInvestorID());
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryInstrument(std::string instrumentId) {
  CMsg* msg = NewRequest<CUstpFtdcQryInstrumentField>(this, rtQryInstrument, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryInstrumentField>(msg);
  PutText(f->ExchangeID, m_strDefaultExchange);
  if (!instrumentId.empty()) PutText(f->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

// Stores only the instrument and the hedge flag; broker, user, investor and exchange are added by
// ProcessRequestMsg at sending time.
int CFemasTradeApi::ReqQryInstrumentMarginRate(std::string instrumentId, char hedgeFlag) {
  CMsg* msg = NewRequest<MarginQuery>(this, rtQryInstrumentMarginRate, m_pConnectionInfo);
  auto* f = RecordOf<MarginQuery>(msg);
  PutText(f->InstrumentID, instrumentId);
  f->HedgeFlag = hedgeFlag;
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryInstrumentCommissionRate(std::string instrumentId) {
  CMsg* msg = NewRequest<CommissionQuery>(this, rtQryInstrumentCommissionRate, m_pConnectionInfo);
  PutText(RecordOf<CommissionQuery>(msg)->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryTradingCode() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryTradingCodeField>(this, rtQryTradingCode, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryTradingCodeField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  PutText(f->InvestorID, GetFemasInvestorID());
  PutText(f->ExchangeID, m_strDefaultExchange);
  AddRequestMsg(msg);
  return 0;
}

// Carries no investor id because its answer supplies one, which OnRspQryUserInvestor stores.
int CFemasTradeApi::ReqQryInvestor() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryUserInvestorField>(this, rtQryInvestor, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryUserInvestorField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  AddRequestMsg(msg);
  return 0;
}

int CFemasTradeApi::ReqQryComplianceParam(std::string text) {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewRequest<CUstpFtdcQryComplianceParamField>(this, rtQryComplianceParam, m_pConnectionInfo);
  auto* f = RecordOf<CUstpFtdcQryComplianceParamField>(msg);
  PutText(f->BrokerID, GetBrokerID());
  PutText(f->UserID, GetFemasUserID());
  PutText(f->InvestorID, GetFemasInvestorID());
  // The text is used as an exchange id, with the default one when it is empty.
  PutText(f->ExchangeID, text.empty() ? m_strDefaultExchange : text);
  AddRequestMsg(msg);
  return 0;
}

// Not offered by the Femas API: nothing is queued.
int CFemasTradeApi::ReqQryDepthMarketData(std::string) { return 0; }
// No message means no answer either, so a caller must not wait for a callback from any of these.
int CFemasTradeApi::ReqQrySettlementInfo(std::string) { return 0; }
int CFemasTradeApi::ReqSettlementInfoConfirm() { return 0; }
int CFemasTradeApi::ReqQrySettlementInfoConfirm() { return 0; }
int CFemasTradeApi::ReqQryInvestorPositionDetail(std::string) { return 0; }
int CFemasTradeApi::ReqQryNotice() { return 0; }
int CFemasTradeApi::ReqQryInvestorPositionCombineDetail(std::string) { return 0; }
int CFemasTradeApi::ReqQueryMaxOrderVolume() { return 0; }
int CFemasTradeApi::ReqQryBrokerTradingParams() { return 0; }
int CFemasTradeApi::ReqQryBrokerTradingAlgos(std::string, std::string) { return 0; }
int CFemasTradeApi::ReqParkedOrderInsert(COrder*) { return 0; }
int CFemasTradeApi::ReqParkedOrderAction() { return 0; }

// Sends one queued message with the vendor call that fits its type and returns that call's result.
// 0 can also mean that nothing was sent: a null message, no vendor object, a type without a case
// or too short a rate query.
int CFemasTradeApi::ProcessRequestMsg(CMsg* pMsg) {
  if (!pMsg || !m_pTraderApi) return 0;
  CUstpFtdcTraderApi* api = m_pTraderApi;
  const int id = m_nRequestId.fetch_add(1);
  // Each case only names the vendor call; the inner lambda hands out the request id already drawn
  // above.
  auto send = [&](auto call) { return SendQueued(api, call, pMsg, [id] { return id; }); };
  switch (pMsg->GetType()) {
    case rtUserLogin: return send(&CUstpFtdcTraderApi::ReqUserLogin);
    case rtUserLogout: return send(&CUstpFtdcTraderApi::ReqUserLogout);
    case rtQryOrder: return send(&CUstpFtdcTraderApi::ReqQryOrder);
    case rtQryTrade: return send(&CUstpFtdcTraderApi::ReqQryTrade);
    case rtQryExchange: return send(&CUstpFtdcTraderApi::ReqQryExchange);
    case rtQryInvestorPosition: return send(&CUstpFtdcTraderApi::ReqQryInvestorPosition);
    case rtQryTradingAccount: return send(&CUstpFtdcTraderApi::ReqQryInvestorAccount);
    case rtQryInstrument: return send(&CUstpFtdcTraderApi::ReqQryInstrument);
    case rtQryInstrumentMarginRate:
    case rtQryInstrumentCommissionRate: {
      if (pMsg->GetDataLen() < static_cast<int>(sizeof(MarginQuery)) &&
          pMsg->GetDataLen() < static_cast<int>(sizeof(CommissionQuery)))
        return 0;
      // Margin queries are read through the commission record too, which holds only while
      // InstrumentID lies at the same offset in both.
      const auto* q = reinterpret_cast<const CommissionQuery*>(pMsg->GetData());
      CUstpFtdcQryInvestorMarginField f;
      std::memset(&f, 0, sizeof f);
      PutText(f.BrokerID, GetBrokerID());
      PutText(f.UserID, GetFemasUserID());
      PutText(f.InvestorID, GetFemasInvestorID());
      PutText(f.ExchangeID, m_strDefaultExchange);
      PutText(f.InstrumentID, FieldText(q->InstrumentID));
      // Both kinds of rate share one Femas record and differ only in the vendor call. The queued
      // hedge flag is not passed on.
      if (pMsg->GetType() == rtQryInstrumentMarginRate) return api->ReqQryInvestorMargin(&f, id);
      return api->ReqQryInvestorFee(&f, id);
    }
    case rtQryTradingCode: return send(&CUstpFtdcTraderApi::ReqQryTradingCode);
    case rtQryInvestor: return send(&CUstpFtdcTraderApi::ReqQryUserInvestor);
    case rtQryComplianceParam: return send(&CUstpFtdcTraderApi::ReqQryComplianceParam);
    default:
      return 0;
  }
}

// ---- callbacks -----------------------------------------------------------------------

CFemasTradeSpiImpl::CFemasTradeSpiImpl(CFemasTradeApi* pAdapter, CDataBase* pDataBase)
    : m_pAdapter(pAdapter), m_pDataBase(pDataBase), m_pFemasHelper(CFemasDataBaseHelper::Of(pDataBase)) {
  ZELV_ASSERT(m_pDataBase && m_pFemasHelper);
}

CFemasTradeSpiImpl::~CFemasTradeSpiImpl() = default;

// The local order numbers go on from the highest one the broker reports, so this must happen
// before the first order of the session is sent.
void CFemasTradeSpiImpl::KeepLogin(const CUstpFtdcRspUserLoginField& login) {
  m_pAdapter->SetMaxOrderRef(FieldText(login.MaxOrderLocalID));
  m_pAdapter->SetTradingDay(FieldText(login.TradingDay));
}

void CFemasTradeSpiImpl::AfterLogin() { m_pAdapter->ReqQryInvestor(); }

void CFemasTradeSpiImpl::AfterTrades() {
  if (LoggedIn()) m_pAdapter->ReqQryTradingAccount();
}

void CFemasTradeSpiImpl::OnRspQryUserInvestor(CUstpFtdcRspUserInvestorField* pRspUserInvestor,
                                              CUstpFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!bIsLast) return;
  if (Error(pRspInfo)) return;
  // An empty id is ignored, so GetFemasInvestorID keeps its earlier value or its fallback.
  if (pRspUserInvestor && pRspUserInvestor->InvestorID[0]) {
    m_pAdapter->SetFemasInvestorID(FieldText(pRspUserInvestor->InvestorID));
  }
  m_pAdapter->ReqQryExchange("");
}

void CFemasTradeSpiImpl::OnRspQryInvestorAccount(CUstpFtdcRspInvestorAccountField* pRspInvestorAccount,
                                                 CUstpFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!bIsLast) return;
  if (Error(pRspInfo)) return;
  // The funds are queued before the chain is ended, so they come ahead of whatever EndTradeChain
  // sets off.
  m_pAdapter->AddTradeMsg(m_pFemasHelper->WriteTradingAccount(m_pAdapter, pRspInvestorAccount), bIsLast);
  EndTradeChain(m_pAdapter);
}

// Shared by the insert answer and the error return. Both set the status to idle and report the
// error, but only the first writes the rejection: with local id "7" the first insert into
// m_rejected succeeds, the second gives false and ends the method.
void CFemasTradeSpiImpl::InsertRejected(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo) {
  if (!pRspInfo || pRspInfo->ErrorID == 0) return;
  m_pAdapter->SetApiStatus(tasIdle);
  Error(pRspInfo);
  // Without the input record there is no local number to find the order by.
  if (!pInputOrder) return;
  // The broker answers a refused insert and sends an error return for it:
  // the order is reported rejected once.
  if (!m_rejected.insert(FieldText(pInputOrder->UserOrderLocalID)).second) return;
  m_pAdapter->AddTradeMsg(m_pFemasHelper->WriteOrderInsertError(m_pAdapter, pInputOrder, pRspInfo), true);
}

void CFemasTradeSpiImpl::OnRspOrderInsert(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo, int,
                                          bool) {
  InsertRejected(pInputOrder, pRspInfo);
}

void CFemasTradeSpiImpl::OnErrRtnOrderInsert(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo) {
  InsertRejected(pInputOrder, pRspInfo);
}

void CFemasTradeSpiImpl::OnRspOrderAction(CUstpFtdcOrderActionField*, CUstpFtdcRspInfoField* pRspInfo, int,
                                          bool bIsLast) {
  // The status waits for the last part, while the error check below runs for every part.
  if (bIsLast) m_pAdapter->SetApiStatus(tasIdle);
  Error(pRspInfo);
}

void CFemasTradeSpiImpl::OnErrRtnOrderAction(CUstpFtdcOrderActionField*, CUstpFtdcRspInfoField* pRspInfo) {
  m_pAdapter->SetApiStatus(tasIdle);
  Error(pRspInfo);
}

}  // namespace Zelv::Venuelink

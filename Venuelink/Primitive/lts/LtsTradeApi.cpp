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
#include "wincompat/SafeName.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {

constexpr int kMsgInstrumentsBegin = 29;
constexpr int kMsgInstrumentsEnd = 31;
constexpr std::int64_t kMaxOrderRef = 999999999999LL;

template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  CopyGbkText(field, N, text);
}
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <class R>
R* RecordOf(CMsg* msg) {
  return reinterpret_cast<R*>(msg->GetData());
}
// Commission queries travel in the common rate-query layout, so that one
// dropped at a disconnection returns to the pending queue with its
// instrument; the LTS record is built when it is sent.
using CommissionQuery = CThostFtdcQryInstrumentCommissionRateField;

}  // namespace

CLtsTradeApi::CLtsTradeApi() : CTradeApi(ctLts), m_pSpi(nullptr), m_pTraderApi(nullptr) {
  m_nFrontId = 0;
  m_nSessionId = 0;
}

CLtsTradeApi::~CLtsTradeApi() {
  if (m_pTraderApi || m_pSpi) {
    StopThread();
    std::lock_guard<std::mutex> lk(GetOrderMutex());
    Destory();
  }
}

int CLtsTradeApi::Init(TradeApiConnParam& param) {
  if (!TakeConnection(param, m_strFlowPath)) return -1;
  CDataBase* db = CDataBase::GetInstance();
  if (!CLtsDataBaseHelper::Of(db)) return -1;
  if (!GetDatabase()) SetDatabase(&db->GetDatabase());
  m_pTraderApi = CSecurityFtdcTraderApi::CreateFtdcTraderApi(m_strFlowPath.c_str());
  if (!m_pTraderApi) return -1;
  m_pSpi = new CLtsTradeSpiImpl(this, db);
  StartTraderApi(m_pTraderApi, m_pSpi, m_pConnectionInfo->m_pBroker->m_vecTradeFront, SECURITY_TERT_QUICK);
  SetResultQueue(param.m_pMsgQueue);
  m_pTraderApi->Init();
  return 0;
}

void CLtsTradeApi::Destory() { ReleaseTraderApi(m_pTraderApi, m_pSpi); }

std::string CLtsTradeApi::PriceText(const CInstrument* pInstrument, double price) {
  if (pInstrument && !(pInstrument->GetDecimalLen() == 0 && pInstrument->m_dTickSize < 1))
    return pInstrument->FormatPrice(price);
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", price);
  return text;
}

void CLtsTradeApi::SetMaxOrderRef(const std::string& maxOrderRef) {
  std::size_t i = maxOrderRef.find_first_not_of(' ');
  std::size_t end = maxOrderRef.find_last_not_of(' ');
  std::int64_t n = 0;
  bool ok = true;
  if (i != std::string::npos) {
    for (std::size_t k = i; k <= end; ++k) {
      char c = maxOrderRef[k];
      if (c < '0' || c > '9' || n > kMaxOrderRef) {
        ok = false;
        break;
      }
      n = n * 10 + (c - '0');
    }
  }
  if (!ok || n > kMaxOrderRef) {
    m_nOrderRef.store(-1);
    AddErrorLog("%s", ("LTS login: the largest order reference \"" + maxOrderRef +
                       "\" is not a number of at most 12 digits; orders are refused")
                          .c_str());
    return;
  }
  m_nOrderRef.store(n);
}

bool CLtsTradeApi::NextOrderRef(std::string& ref) {
  std::int64_t n = m_nOrderRef.load();
  if (n < 0 || n > kMaxOrderRef) {
    AddErrorLog("%s",
                "LTS order refused: no usable order reference (the next one would need more than 12 digits or "
                "the broker's largest order reference was not a number)");
    return false;
  }
  m_nOrderRef.store(n + 1);
  char text[24];
  std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(n));
  ref = text;
  return true;
}

int CLtsTradeApi::ReqOrderInsert(COrder* pOrder) {
  ZELV_ASSERT(pOrder && pOrder->m_nProviderId == m_nProviderId);
  if (!pOrder || pOrder->m_nProviderId != m_nProviderId) return -1;
  std::lock_guard<std::mutex> lk(GetOrderMutex());
  if (!m_pTraderApi || !m_pSpi) return -1;
  // The price text carries the instrument's decimals.
  std::string price;
  if (memdb::Database* db = GetDatabase()) {
    memdb::AttachScope attach(*db);
    memdb::Query<CInstrumentTable> q;
    q.eq(&CInstrumentTable::m_nProviderId, m_nProviderId).eq(&CInstrumentTable::m_strSymbol, pOrder->m_strInstrumentID);
    memdb::Cursor<CInstrumentTable> c(*db);
    price = PriceText(c.select(q) > 0 ? c.get() : nullptr, pOrder->m_dPrice);
  } else {
    price = PriceText(nullptr, pOrder->m_dPrice);
  }
  CSecurityFtdcInputOrderField f;
  std::memset(&f, 0, sizeof f);
  if (!CopyGbkText(f.LimitPrice, sizeof f.LimitPrice, price)) {
    AddErrorLog("%s", ("LTS order refused: the price text " + price + " does not fit").c_str());
    return -1;
  }
  std::string ref;
  if (!NextOrderRef(ref)) return -1;
  Put(f.BrokerID, GetBrokerID());
  Put(f.InvestorID, GetInvestorID());
  Put(f.InstrumentID, pOrder->m_strInstrumentID);
  Put(f.OrderRef, ref);
  Put(f.UserID, m_pConnectionInfo ? m_pConnectionInfo->m_strExtra2 : std::string());
  f.OrderPriceType = static_cast<char>(pOrder->m_nOrderPriceType);
  f.Direction = static_cast<char>(pOrder->m_nSide);
  f.CombOffsetFlag[0] = static_cast<char>(pOrder->m_nOpenClose);
  f.CombHedgeFlag[0] = static_cast<char>(pOrder->m_nHedgeFlag);
  f.VolumeTotalOriginal = pOrder->m_nQty;
  f.TimeCondition = static_cast<char>(pOrder->m_nTimeInForce);
  f.VolumeCondition = static_cast<char>(pOrder->m_nVolumeCondition);
  f.MinVolume = 1;
  f.ContingentCondition = '1';
  f.ForceCloseReason = '0';
  f.RequestID = m_nRequestId.fetch_add(1);
  // The returns find the order sent from here by reference, front and
  // session.
  pOrder->m_strOrigOrdId = ref;
  pOrder->m_nFrontId = m_nFrontId;
  pOrder->m_nSessionId = m_nSessionId;
  pOrder->m_nSubmitStatus = 'n';
  CSavedOrderRows rows = m_pSpi->m_pLtsHelper->SaveOrder(pOrder, false);
  int result = m_pTraderApi->ReqOrderInsert(&f, f.RequestID);
  if (result != 0) {
    m_pSpi->m_pLtsHelper->RemoveOrderRows(rows);
  } else {
    // No insert answer is processed: the order road is free again.
    CompareAndSetApiStatus(tasOrderInsertSent, tasIdle);
  }
  return result;
}

int CLtsTradeApi::ReqOrderAction(COrder& order) {
  AddErrorLog("%s", ("LTS: cancels cannot be sent through this broker API; order " + order.m_strOrigOrdId +
                     " was not cancelled")
                        .c_str());
  return -1;
}

int CLtsTradeApi::ReqUserLogin() {
  if (!m_pConnectionInfo || IsLoginFailed()) return 0;
  CMsg* msg = NewStampedMsg(rtUserLogin, sizeof(CSecurityFtdcReqUserLoginField), m_pConnectionInfo);
  auto* f = RecordOf<CSecurityFtdcReqUserLoginField>(msg);
  Put(f->BrokerID, GetBrokerID());
  Put(f->UserID, m_pConnectionInfo->m_strUserID);
  Put(f->Password, m_pConnectionInfo->m_strPassword);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return 0;
  CMsg* msg = NewStampedMsg(rtUserLogout, sizeof(CSecurityFtdcUserLogoutField), m_pConnectionInfo);
  auto* f = RecordOf<CSecurityFtdcUserLogoutField>(msg);
  Put(f->BrokerID, GetBrokerID());
  Put(f->UserID, m_pConnectionInfo->m_strUserID);
  AddRequestMsg(msg);
  return 0;
}

template <class R>
static CMsg* BrokerInvestorMsg(CLtsTradeApi* api, int type, CConnectionInfo* info) {
  CMsg* msg = NewStampedMsg(type, sizeof(R), info);
  auto* f = RecordOf<R>(msg);
  Put(f->BrokerID, api->GetBrokerID());
  Put(f->InvestorID, api->GetInvestorID());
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
  if (!exchangeId.empty()) Put(RecordOf<CSecurityFtdcQryExchangeField>(msg)->ExchangeID, exchangeId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryDepthMarketData(std::string instrumentId) {
  CMsg* msg = NewStampedMsg(rtQryDepthMarketData, 31, m_pConnectionInfo);
  CopyGbkText(msg->GetData(), 31, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryInvestorPosition(std::string instrumentId) {
  CMsg* msg = BrokerInvestorMsg<CSecurityFtdcQryInvestorPositionField>(this, rtQryInvestorPosition, m_pConnectionInfo);
  if (!instrumentId.empty()) Put(RecordOf<CSecurityFtdcQryInvestorPositionField>(msg)->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryTradingAccount() {
  AddRequestMsg(BrokerInvestorMsg<CSecurityFtdcQryTradingAccountField>(this, rtQryTradingAccount, m_pConnectionInfo));
  return 0;
}

int CLtsTradeApi::ReqQryInstrument(std::string instrumentId) {
  CMsg* msg = NewStampedMsg(rtQryInstrument, sizeof(CSecurityFtdcQryInstrumentField), m_pConnectionInfo);
  if (!instrumentId.empty()) Put(RecordOf<CSecurityFtdcQryInstrumentField>(msg)->InstrumentID, instrumentId);
  AddRequestMsg(msg);
  return 0;
}

int CLtsTradeApi::ReqQryInstrumentCommissionRate(std::string instrumentId) {
  CMsg* msg = NewStampedMsg(rtQryInstrumentCommissionRate, sizeof(CommissionQuery), m_pConnectionInfo);
  Put(RecordOf<CommissionQuery>(msg)->InstrumentID, instrumentId);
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
  if (!pMsg || !m_pTraderApi) return 0;
  char* data = pMsg->GetData();
  auto fits = [pMsg](std::size_t size) { return pMsg->GetDataLen() >= static_cast<int>(size); };
  switch (pMsg->GetType()) {
    case rtUserLogin:
      if (!fits(sizeof(CSecurityFtdcReqUserLoginField))) return 0;
      return m_pTraderApi->ReqUserLogin(reinterpret_cast<CSecurityFtdcReqUserLoginField*>(data),
                                        m_nRequestId.fetch_add(1));
    case rtUserLogout:
      if (!fits(sizeof(CSecurityFtdcUserLogoutField))) return 0;
      return m_pTraderApi->ReqUserLogout(reinterpret_cast<CSecurityFtdcUserLogoutField*>(data),
                                         m_nRequestId.fetch_add(1));
    case rtQryOrder:
      if (!fits(sizeof(CSecurityFtdcQryOrderField))) return 0;
      return m_pTraderApi->ReqQryOrder(reinterpret_cast<CSecurityFtdcQryOrderField*>(data), m_nRequestId.fetch_add(1));
    case rtQryTrade:
      if (!fits(sizeof(CSecurityFtdcQryTradeField))) return 0;
      return m_pTraderApi->ReqQryTrade(reinterpret_cast<CSecurityFtdcQryTradeField*>(data), m_nRequestId.fetch_add(1));
    case rtQryExchange:
      if (!fits(sizeof(CSecurityFtdcQryExchangeField))) return 0;
      return m_pTraderApi->ReqQryExchange(reinterpret_cast<CSecurityFtdcQryExchangeField*>(data),
                                          m_nRequestId.fetch_add(1));
    case rtQryInvestorPosition:
      if (!fits(sizeof(CSecurityFtdcQryInvestorPositionField))) return 0;
      return m_pTraderApi->ReqQryInvestorPosition(reinterpret_cast<CSecurityFtdcQryInvestorPositionField*>(data),
                                                  m_nRequestId.fetch_add(1));
    case rtQryTradingAccount:
      if (!fits(sizeof(CSecurityFtdcQryTradingAccountField))) return 0;
      return m_pTraderApi->ReqQryTradingAccount(reinterpret_cast<CSecurityFtdcQryTradingAccountField*>(data),
                                                m_nRequestId.fetch_add(1));
    case rtQryInstrument:
      if (!fits(sizeof(CSecurityFtdcQryInstrumentField))) return 0;
      return m_pTraderApi->ReqQryInstrument(reinterpret_cast<CSecurityFtdcQryInstrumentField*>(data),
                                            m_nRequestId.fetch_add(1));
    case rtQryInstrumentCommissionRate: {
      if (!fits(sizeof(CommissionQuery))) return 0;
      const auto* q = reinterpret_cast<const CommissionQuery*>(data);
      CSecurityFtdcQryInstrumentCommissionRateField f;
      std::memset(&f, 0, sizeof f);
      Put(f.BrokerID, GetBrokerID());
      Put(f.InvestorID, GetInvestorID());
      Put(f.InstrumentID, Text(q->InstrumentID));
      return m_pTraderApi->ReqQryInstrumentCommissionRate(&f, m_nRequestId.fetch_add(1));
    }
    case rtQryTradingCode:
      if (!fits(sizeof(CSecurityFtdcQryTradingCodeField))) return 0;
      return m_pTraderApi->ReqQryTradingCode(reinterpret_cast<CSecurityFtdcQryTradingCodeField*>(data),
                                             m_nRequestId.fetch_add(1));
    case rtQryInvestor:
      if (!fits(sizeof(CSecurityFtdcQryInvestorField))) return 0;
      return m_pTraderApi->ReqQryInvestor(reinterpret_cast<CSecurityFtdcQryInvestorField*>(data),
                                          m_nRequestId.fetch_add(1));
    default:
      return 0;  // type 6 and the others: dropped as sent
  }
}

// ---- callbacks -----------------------------------------------------------------------

CLtsTradeSpiImpl::CLtsTradeSpiImpl(CLtsTradeApi* pAdapter, CDataBase* pDataBase)
    : m_bFirstInstrument(true),
      m_bFirstPosition(true),
      m_bFirstOrder(true),
      m_bFirstTrade(true),
      m_pAdapter(pAdapter),
      m_pDataBase(pDataBase),
      m_pLtsHelper(CLtsDataBaseHelper::Of(pDataBase)) {
  ZELV_ASSERT(m_pDataBase && m_pLtsHelper);
}

CLtsTradeSpiImpl::~CLtsTradeSpiImpl() = default;

bool CLtsTradeSpiImpl::LoggedIn() const { return m_pAdapter->m_nConnStatus.load() == csLoggedIn; }

void CLtsTradeSpiImpl::ResetFirstFlags() {
  m_bFirstInstrument = m_bFirstPosition = m_bFirstOrder = m_bFirstTrade = true;
}

bool CLtsTradeSpiImpl::Error(CSecurityFtdcRspInfoField* pRspInfo) {
  if (!pRspInfo || pRspInfo->ErrorID == 0) return false;
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteError(m_pAdapter, pRspInfo), true);
  return true;
}

void CLtsTradeSpiImpl::OnFrontConnected() {
  if (m_pAdapter->IsLoginFailed()) return;
  m_pAdapter->ReqUserLogin();
}

void CLtsTradeSpiImpl::OnFrontDisconnected(int) {
  if (m_pAdapter->IsLoginFailed()) return;
  m_pAdapter->m_nConnStatus = csDisconnected;
  m_pAdapter->SetApiStatus(tasFrontDisconnected);
  m_pAdapter->DropQueuedRequests();
  ResetFirstFlags();
  m_pAdapter->AddTradeMsg(m_pLtsHelper->OnFrontDisconnected(m_pAdapter), true);
}

void CLtsTradeSpiImpl::OnRspError(CSecurityFtdcRspInfoField* pRspInfo, int, bool) { Error(pRspInfo); }

void CLtsTradeSpiImpl::OnRspUserLogin(CSecurityFtdcRspUserLoginField* pRspUserLogin,
                                      CSecurityFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!bIsLast) return;
  int conn = m_pAdapter->m_nConnStatus.load();
  bool live = conn == csLoggedIn || conn == csReady;
  if (Error(pRspInfo)) {
    if (live) return;  // an error to a second login on a live session is only reported
    m_pAdapter->m_nConnStatus = csDisconnected;
    m_pAdapter->SetApiStatus(tasLoginFailed);
    return;
  }
  if (!pRspUserLogin) return;
  m_pAdapter->m_nConnStatus = csLoggedIn;
  m_pAdapter->m_nFrontId = pRspUserLogin->FrontID;
  m_pAdapter->m_nSessionId = pRspUserLogin->SessionID;
  m_pAdapter->SetMaxOrderRef(Text(pRspUserLogin->MaxOrderRef));
  m_pAdapter->SetTradingDay(Text(pRspUserLogin->TradingDay));
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteLogin(m_pAdapter, pRspUserLogin), true);
  m_pAdapter->ReqQryTradingAccount();
}

void CLtsTradeSpiImpl::OnRspQryTradingAccount(CSecurityFtdcTradingAccountField* pTradingAccount,
                                              CSecurityFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!bIsLast) return;
  if (Error(pRspInfo)) return;
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteTradingAccount(m_pAdapter, pTradingAccount), bIsLast);
  if (LoggedIn()) m_pAdapter->ReqQryExchange("");
}

void CLtsTradeSpiImpl::OnRspQryExchange(CSecurityFtdcExchangeField* pExchange, CSecurityFtdcRspInfoField* pRspInfo, int,
                                        bool bIsLast) {
  if (Error(pRspInfo)) return;
  if (pExchange)
    m_pAdapter->AddTradeMsg(
        m_pLtsHelper->SaveExchange(m_pAdapter, Text(pExchange->ExchangeID), Text(pExchange->ExchangeName)), bIsLast);
  if (bIsLast && LoggedIn()) m_pAdapter->ReqQryInstrument("");
}

void CLtsTradeSpiImpl::OnRspQryInstrument(CSecurityFtdcInstrumentField* pInstrument,
                                          CSecurityFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  const bool error = Error(pRspInfo);
  if (!error && m_bFirstInstrument) PushProviderMsg(m_pAdapter, kMsgInstrumentsBegin);
  if (!AnswerPart(m_pAdapter, m_bFirstInstrument, pInstrument, bIsLast, error,
                  [this](auto* r, bool f, bool l) { return m_pLtsHelper->WriteInstrument(m_pAdapter, r, f, l); }))
    return;
  PushProviderMsg(m_pAdapter, kMsgInstrumentsEnd);
  if (LoggedIn()) m_pAdapter->ReqQryInvestorPosition("");
}

void CLtsTradeSpiImpl::OnRspQryInvestorPosition(CSecurityFtdcInvestorPositionField* pInvestorPosition,
                                                CSecurityFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  const bool error = Error(pRspInfo);
  if (!AnswerPart(m_pAdapter, m_bFirstPosition, pInvestorPosition, bIsLast, error,
                  [this](auto* r, bool f, bool l) { return m_pLtsHelper->WritePosition(m_pAdapter, r, f, l); }))
    return;
  if (LoggedIn()) m_pAdapter->ReqQryOrder();
}

void CLtsTradeSpiImpl::OnRspQryOrder(CSecurityFtdcOrderField* pOrder, CSecurityFtdcRspInfoField* pRspInfo, int,
                                     bool bIsLast) {
  const bool error = Error(pRspInfo);
  if (!AnswerPart(m_pAdapter, m_bFirstOrder, pOrder, bIsLast, error,
                  [this](auto* r, bool f, bool l) { return m_pLtsHelper->WriteOrder(m_pAdapter, r, f, l); }))
    return;
  if (LoggedIn()) m_pAdapter->ReqQryTrade();
}

void CLtsTradeSpiImpl::OnRspQryTrade(CSecurityFtdcTradeField* pTrade, CSecurityFtdcRspInfoField* pRspInfo, int,
                                     bool bIsLast) {
  const bool error = Error(pRspInfo);
  if (!AnswerPart(m_pAdapter, m_bFirstTrade, pTrade, bIsLast, error,
                  [this](auto* r, bool f, bool l) { return m_pLtsHelper->WriteTrade(m_pAdapter, r, f, l); }))
    return;
  if (LoggedIn()) {
    m_pAdapter->OnTradeConnected();
    m_pAdapter->SetApiStatus(tasIdle);
  }
}

void CLtsTradeSpiImpl::OnRtnOrder(CSecurityFtdcOrderField* pOrder) {
  if (m_pAdapter->m_nConnStatus.load() != csReady) return;
  m_pAdapter->SetApiStatus(tasIdle);
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteOrderReturn(m_pAdapter, pOrder), true);
}

void CLtsTradeSpiImpl::OnRtnTrade(CSecurityFtdcTradeField* pTrade) {
  if (m_pAdapter->m_nConnStatus.load() != csReady) return;
  m_pAdapter->SetApiStatus(tasIdle);
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteTradeReturn(m_pAdapter, pTrade), true);
}

void CLtsTradeSpiImpl::OnErrRtnOrderInsert(CSecurityFtdcInputOrderField* pInputOrder,
                                           CSecurityFtdcRspInfoField* pRspInfo) {
  // The refusal is shown, and the refused order ends (48) with the ids of
  // the order as it was sent.
  if (!Error(pRspInfo) || !pInputOrder) return;
  m_pAdapter->AddTradeMsg(m_pLtsHelper->WriteOrderInsertError(m_pAdapter, pInputOrder, pRspInfo), true);
}

}  // namespace Zelv::Venuelink

/*
 * Takes the answers of the proxy's trading connection, writes them through the proxy writer and
 * queues the resulting messages on the api. During start-up the answers also drive a chain: the
 * last record of one answer sends the next query, from login through account, parameters,
 * settlement confirmation and positions to the trades, where the connection is reported ready. An
 * error on the way is reported and sends no further query from the handlers written here. Order
 * answers and returns set the api back to idle, and the rest goes to the CTP class unchanged.
 */
#include <strings.h>

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/bq/BqDataBaseHelper.h"
#include "Venuelink/Primitive/bq/BqTradeApi.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {
// 33 carries the answer to the confirmation query and 35 the answer to a confirmation request.
// Both hold one CThostFtdcSettlementInfoConfirmField, so a reader tells them apart by type alone.
constexpr int kMsgSettlementConfirmQueried = 33;
constexpr int kMsgSettlementConfirmed = 35;

// A missing info record or an ErrorID of 0 counts as success. Unlike ReportError this only tests,
// which lets OnRspQryTrade tidy up before it reports.
bool HasError(const CThostFtdcRspInfoField* pInfo) { return pInfo && pInfo->ErrorID != 0; }
}  // namespace

CBqTradeSpiImpl::CBqTradeSpiImpl(CBqTradeApiImpl* pApi)
    : CCtpTradeSpiImpl(pApi, CBqDataBaseHelper::Of(CDataBase::GetInstance())), m_pBqHelper(nullptr) {
  // Same object as m_pCtpHelper, seen as the proxy writer. The handlers below test it for null
  // before they write.
  m_pBqHelper = dynamic_cast<CBqDataBaseHelper*>(m_pCtpHelper);
  ZELV_ASSERT(m_pDataBase && m_pBqHelper);
}

CBqTradeSpiImpl::~CBqTradeSpiImpl() = default;

void CBqTradeSpiImpl::BackToIdle() {
  // Outside csReady the status is left alone, so an order answer that comes in during start-up
  // cannot mark the api idle while the chain still runs.
  if (m_pApi->GetConnStatus() == csReady) m_pApi->SetApiStatus(tasIdle);
}

void CBqTradeSpiImpl::PushConfirmMsg(int nType, const CThostFtdcSettlementInfoConfirmField* pConfirm, bool bLast) {
  CMsg* msg = NewStampedMsg(nType, static_cast<int>(sizeof(CThostFtdcSettlementInfoConfirmField)),
                            m_pApi->GetConnectionInfo());
  // The data is zeroed first, so an answer without a record still gives a message of the full size
  // with empty fields instead of leftover memory.
  std::memset(msg->GetData(), 0, sizeof(CThostFtdcSettlementInfoConfirmField));
  if (pConfirm) std::memcpy(msg->GetData(), pConfirm, sizeof *pConfirm);
  m_pApi->AddTradeMsg(msg, bLast);
}

// ---- start-up chain --------------------------------------------------------------

void CBqTradeSpiImpl::OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo,
                                     int, bool bIsLast) {
  // The proxy's chain goes on with the trading account.
  if (TakeLogin(pRspUserLogin, pRspInfo, bIsLast)) m_pApi->ReqQryTradingAccount();
}

void CBqTradeSpiImpl::OnRspQryTradingAccount(CThostFtdcTradingAccountField* pAccount, CThostFtdcRspInfoField* pRspInfo,
                                             int, bool bIsLast) {
  // Only the last record is written and moves the chain; earlier ones are dropped. After an error
  // the parameters are not asked, so the chain stops here.
  if (ReportError(pRspInfo) || !bIsLast) return;
  if (m_pBqHelper) m_pApi->AddTradeMsg(m_pBqHelper->WriteTradingAccount(m_pApi, pAccount), bIsLast);
  // The funds asked again after lots (once the trades are in) are no step
  // of the chain.
  if (LoggedIn() && !m_pApi->Answers().TradesAnswered()) m_pApi->ReqQryBrokerTradingParams();
}

// Decides how start-up goes on by the day last confirmed. Each record is pushed as a message, but
// only the last one decides. Confirmed for the trading day or later: on to the position details.
// Confirmed for an earlier day: wait for the user. Never confirmed: fetch the settlement and
// confirm it automatically.
void CBqTradeSpiImpl::OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pConfirm,
                                                    CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo)) return;
  PushConfirmMsg(kMsgSettlementConfirmQueried, pConfirm, bIsLast);
  if (!bIsLast) return;
  std::string day = m_pApi->GetTradingDay();
  std::string confirmed = pConfirm ? CtpText(pConfirm->ConfirmDate) : std::string();
  // CTP days are digits with the year first and of equal length, so text order is date order. The
  // same day compares as 0 and goes on; the day before compares below 0 and falls to the next
  // branch.
  if (!confirmed.empty() && strcasecmp(confirmed.c_str(), day.c_str()) >= 0) {
    if (LoggedIn()) m_pApi->ReqQryInvestorPositionDetail("");
  } else if (!confirmed.empty()) {
    // An earlier day's confirmation: the start-up waits for the user's
    // confirmation (request type 8).
    SetChainStatus(tasSettlementInfo);
  } else {
    // Set before the query goes out, because OnRspQrySettlementInfo reads the flag to choose
    // between confirming and going straight to the position details.
    m_bAutoConfirm = true;
    m_pApi->ReqQrySettlementInfo("");
  }
}

void CBqTradeSpiImpl::OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField* pRspInfo, int,
                                             bool bIsLast) {
  // The records are not stored.
  if (ReportError(pRspInfo) || !bIsLast || !LoggedIn()) return;
  // With the flag set the confirmation comes next, and its answer asks for the position details;
  // without it that step is skipped and the details are asked at once.
  if (m_bAutoConfirm) {
    m_pApi->ReqSettlementInfoConfirm();
  } else {
    m_pApi->ReqQryInvestorPositionDetail("");
  }
}

// Both the automatic and the user's confirmation are answered here, so this is where the chain
// picks up again after waiting in tasSettlementInfo.
void CBqTradeSpiImpl::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pConfirm,
                                                 CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo) || !bIsLast) return;
  // The status moves on before the next query is sent, so the answer to that query cannot meet the
  // old one.
  SetChainStatus(tasSettlementConfirmed);
  if (LoggedIn()) m_pApi->ReqQryInvestorPositionDetail("");
  PushConfirmMsg(kMsgSettlementConfirmed, pConfirm, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* pDetail,
                                                     CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  // A record without instrument gives no row and no message.
  if (pDetail && pDetail->InstrumentID[0] == '\0') pDetail = nullptr;
  CCtpTradeSpiImpl::OnRspQryInvestorPositionDetail(pDetail, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* pPosition,
                                               CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  // Same rule as for the details: an empty record becomes null, while the end of the answer still
  // reaches the CTP class.
  if (pPosition && pPosition->InstrumentID[0] == '\0') pPosition = nullptr;
  CCtpTradeSpiImpl::OnRspQryInvestorPosition(pPosition, pRspInfo, nRequestID, bIsLast);
}

// Writes the trades of one answer with marks for its first and last record. m_bFirstTrade is true
// between answers. Three records give (first, last) as (true, false), (false, false), (false,
// true), and a single record gives (true, true).
void CBqTradeSpiImpl::OnRspQryTrade(CThostFtdcTradeField* pTrade, CThostFtdcRspInfoField* pRspInfo, int,
                                    bool bIsLast) {
  if (HasError(pRspInfo)) {
    // An error after some records closes the open answer with an empty last record. An error as
    // the very first record has opened nothing, so nothing is closed.
    if (!m_bFirstTrade && m_pBqHelper) m_pBqHelper->WriteTrade(m_pApi, nullptr, false, true);
    m_bFirstTrade = true;
    ReportError(pRspInfo);
    return;
  }
  bool first = m_bFirstTrade;
  m_bFirstTrade = false;
  if (m_pBqHelper) m_pApi->AddTradeMsg(m_pBqHelper->WriteTrade(m_pApi, pTrade, first, bIsLast), bIsLast);
  if (!bIsLast) return;
  // Made ready for the next answer before anything below sends a new query.
  m_bFirstTrade = true;
  // Trade returns from here on: a fill the answer held is skipped. A fill
  // that came while the answers arrived may be missing from the lots: they
  // are asked again first.
  if (m_pApi->Answers().TradesIn(wincompat::NowTicks())) {
    m_pApi->SendLotsQuery();
    // AfterTrades is left out on this path: the connection is not reported ready here while the
    // lots are still being asked.
    return;
  }
  AfterTrades();
}

void CBqTradeSpiImpl::AfterTrades() {
  // The proxy's chain ends with the trades.
  if (LoggedIn()) {
    m_pApi->OnTradeConnected();
    // Set after OnTradeConnected, so idle is the status that remains whatever that call does to
    // it.
    m_pApi->SetApiStatus(tasIdle);
  }
}

void CBqTradeSpiImpl::OnRspQryExchange(CThostFtdcExchangeField* pExchange, CThostFtdcRspInfoField* pRspInfo, int,
                                       bool bIsLast) {
  if (ReportError(pRspInfo)) return;
  // Every record is written, not just the last; the last one then asks for the trading parameters,
  // the same next step as after the trading account.
  if (m_pBqHelper) m_pApi->AddTradeMsg(m_pBqHelper->WriteExchange(m_pApi, pExchange), bIsLast);
  if (bIsLast && LoggedIn()) m_pApi->ReqQryBrokerTradingParams();
}

// ---- the order road --------------------------------------------------------------

void CBqTradeSpiImpl::OnRspOrderInsert(CThostFtdcInputOrderField* pInputOrder, CThostFtdcRspInfoField* pRspInfo,
                                       int nRequestID, bool bIsLast) {
  // The request has been answered, so the api is free again whether the order was taken or
  // refused; the CTP class then deals with the record and the error.
  BackToIdle();
  CCtpTradeSpiImpl::OnRspOrderInsert(pInputOrder, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField* pRspInfo, int,
                                       bool) {
  BackToIdle();
  // Nothing is stored from the action record: a refusal is reported, and a success leaves no trace
  // here beyond the idle status.
  ReportError(pRspInfo);
}

void CBqTradeSpiImpl::OnRspQueryMaxOrderVolume(CThostFtdcQueryMaxOrderVolumeField*, CThostFtdcRspInfoField*, int,
                                               bool) {}

void CBqTradeSpiImpl::OnRtnTrade(CThostFtdcTradeField* pTrade) {
  // TakeTradeReturn decides whether a return may be written, which keeps a fill already held by
  // the trade query from being booked twice. A refused return changes neither the data nor the
  // status.
  if (!m_pBqHelper || !m_pApi->Answers().TakeTradeReturn()) return;
  BackToIdle();
  m_pApi->AddTradeMsg(m_pBqHelper->WriteTradeReturn(m_pApi, pTrade), true);
}

// In CTP this return tells of an insert that failed, apart from the direct answer in
// OnRspOrderInsert. The order record is not used; only the status and the error are handled.
void CBqTradeSpiImpl::OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField* pRspInfo) {
  BackToIdle();
  ReportError(pRspInfo);
}

void CBqTradeSpiImpl::OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField* pRspInfo) {
  BackToIdle();
  ReportError(pRspInfo);
}

// ---- shared with the CTP adapter ---------------------------------------------------

void CBqTradeSpiImpl::OnFrontConnected() { CCtpTradeSpiImpl::OnFrontConnected(); }

void CBqTradeSpiImpl::OnFrontDisconnected(int nReason) { CCtpTradeSpiImpl::OnFrontDisconnected(nReason); }

void CBqTradeSpiImpl::OnRspUserLogout(CThostFtdcUserLogoutField* p, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                                      bool bIsLast) {
  CCtpTradeSpiImpl::OnRspUserLogout(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryOrder(CThostFtdcOrderField* p, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                                    bool bIsLast) {
  CCtpTradeSpiImpl::OnRspQryOrder(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* p,
                                                   CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  CCtpTradeSpiImpl::OnRspQryInstrumentMarginRate(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* p,
                                                       CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                                                       bool bIsLast) {
  CCtpTradeSpiImpl::OnRspQryInstrumentCommissionRate(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryInstrument(CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* pRspInfo,
                                         int nRequestID, bool bIsLast) {
  CCtpTradeSpiImpl::OnRspQryInstrument(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionCombineDetailField* p,
                                                            CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                                                            bool bIsLast) {
  CCtpTradeSpiImpl::OnRspQryInvestorPositionCombineDetail(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField* p,
                                                  CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  // The handlers above send this query from the account and the exchange answer; what follows it
  // in the chain is left to the CTP class.
  CCtpTradeSpiImpl::OnRspQryBrokerTradingParams(p, pRspInfo, nRequestID, bIsLast);
}

void CBqTradeSpiImpl::OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  CCtpTradeSpiImpl::OnRspError(pRspInfo, nRequestID, bIsLast);
}

// Order returns do not call BackToIdle here, unlike trade returns; the CTP class handles them
// alone.
void CBqTradeSpiImpl::OnRtnOrder(CThostFtdcOrderField* pOrder) { CCtpTradeSpiImpl::OnRtnOrder(pOrder); }

void CBqTradeSpiImpl::OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* pStatus) {
  CCtpTradeSpiImpl::OnRtnInstrumentStatus(pStatus);
}

}  // namespace Zelv::Venuelink

/*
 * Turns the CTP trader callbacks into database rows, queued messages and the next start-up
 * request. The chain runs login, trading parameters, instruments unless already loaded, settlement
 * confirmation, position details, positions, combined details, orders, trades, funds, exchanges;
 * it moves on while the connection status is csLoggedIn. The first-part flags mark where an answer
 * begins and must be set again when it ends or the session is lost. Answers() decides when order
 * and trade returns may be written and whether the lots must be asked again before the funds.
 */
#include <strings.h>

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

CCtpTradeSpiImpl::CCtpTradeSpiImpl(CCtpTradeApi* pApi)
    : m_pApi(pApi), m_pDataBase(CDataBase::GetInstance()), m_pCtpHelper(CCtpDataBaseHelper::Of(m_pDataBase)) {
  ZELV_ASSERT(m_pDataBase && m_pCtpHelper);
}

// The helper is taken as given and may be null here, which is why the handlers test m_pCtpHelper
// before they use it.
CCtpTradeSpiImpl::CCtpTradeSpiImpl(CCtpTradeApi* pApi, CCtpDataBaseHelper* pHelper)
    : m_pApi(pApi), m_pDataBase(CDataBase::GetInstance()), m_pCtpHelper(pHelper) {}

CCtpTradeSpiImpl::~CCtpTradeSpiImpl() = default;

// csReady does not count as logged in, so the chain steps guarded by this test stay still once the
// connection is ready.
bool CCtpTradeSpiImpl::LoggedIn() const { return m_pApi->GetConnStatus() == csLoggedIn; }

// Leaves the status alone outside the start-up, so a late answer cannot overwrite what the adapter
// shows by then.
void CCtpTradeSpiImpl::SetChainStatus(ETradeApiStatus status) {
  if (LoggedIn()) m_pApi->SetApiStatus(status);
}

bool CCtpTradeSpiImpl::ReportError(CThostFtdcRspInfoField* pRspInfo, bool bLast) {
  return ReportTradeError(m_pApi, m_pCtpHelper, pRspInfo, bLast);
}

// ---- connection ----------------------------------------------------------------

void CCtpTradeSpiImpl::OnFrontConnected() {
  // A refused login is final until the next connection: no status, no login.
  if (m_pApi->GetApiStatus() < 0) return;
  m_pApi->SetApiStatus(tasFrontConnected);
  m_pApi->ReqUserLogin();
}

void CCtpTradeSpiImpl::OnFrontDisconnected(int) {
  m_pApi->m_nConnStatus = csDisconnected;
  m_pApi->SetApiStatus(tasFrontDisconnected);
  // Nothing queued for the lost session is sent on the next one.
  m_pApi->DropQueuedRequests();
  // An answer cut off midway can leave its flag at false; without this reset its first part in the
  // next session would pass as a continuation.
  m_bFirstInstrument = m_bFirstPositionDetail = m_bFirstPosition = m_bFirstCombineDetail = true;
  m_bFirstOrder = m_bFirstTrade = m_bFirstSettlementInfo = true;
  // Left set, this flag would let a later, unrelated funds answer send the exchange query.
  m_bChainFunds = false;
  m_pApi->Answers().Lost();
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->OnFrontDisconnected(m_pApi), true);
}

void CCtpTradeSpiImpl::OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo,
                                      int, bool bIsLast) {
  if (TakeLogin(pRspUserLogin, pRspInfo, bIsLast)) m_pApi->ReqQryBrokerTradingParams();
}

// Returns true only when a login was taken over, which is the signal for OnRspUserLogin to start
// the chain. Parts before the last, errors and an answer without a record give false.
bool CCtpTradeSpiImpl::TakeLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo,
                                 bool bIsLast) {
  if (!bIsLast) return false;
  int conn = m_pApi->GetConnStatus();
  // Read before the error is handled, because a refusal ends a session that is still logging in
  // but must not touch one that already works.
  bool live = conn == csLoggedIn || conn == csReady;
  if (ReportError(pRspInfo)) {
    // An error to a second login on a live session is only reported.
    if (live) return false;
    m_pApi->m_nConnStatus = csDisconnected;
    // Final until the next Connect: reconnections log in no more.
    int cur = m_pApi->GetApiStatus();
    while (cur >= 0 && !m_pApi->CompareAndSetApiStatus(cur, tasLoginFailed)) cur = m_pApi->GetApiStatus();
    // The loop above retries when another thread changed the status in between and stops once it
    // is negative, so an earlier failure is kept.
    return false;
  }
  if (!pRspUserLogin) return false;
  m_pApi->m_nConnStatus = csLoggedIn;
  m_pApi->SetApiStatus(tasLoggedIn);
  // CTP tells orders apart by front id, session id and order reference together, so both ids are
  // kept for this session.
  m_pApi->m_nFrontId = pRspUserLogin->FrontID;
  m_pApi->m_nSessionId = pRspUserLogin->SessionID;
  m_pApi->SetTradingDay(CtpText(pRspUserLogin->TradingDay));
  m_pApi->SetOrderRefFromLogin(pRspUserLogin->MaxOrderRef, sizeof pRspUserLogin->MaxOrderRef);
  m_pApi->Answers().Begin();
  m_bChainFunds = false;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteLogin(m_pApi, pRspUserLogin), bIsLast);
  return true;
}

void CCtpTradeSpiImpl::OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField* pRspInfo, int,
                                       bool bIsLast) {
  if (!bIsLast) return;
  // A refused logout changes nothing.
  if (ReportError(pRspInfo)) return;
  m_pApi->m_nConnStatus = csDisconnected;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->OnFrontDisconnected(m_pApi), bIsLast);
}

// ---- start-up chain ------------------------------------------------------------

void CCtpTradeSpiImpl::OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField* pParams,
                                                   CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  // An error sends no next request, so the chain stays at this step.
  if (ReportError(pRspInfo)) return;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteTradingParams(m_pApi, pParams), bIsLast);
  if (!bIsLast || !LoggedIn()) return;
  // An instrument list that is already there is not asked for again; the chain goes straight to
  // the step that OnRspQryInstrument would start.
  if (m_pApi->m_bInstrumentReady) {
    m_pApi->ReqQrySettlementInfoConfirm();
  } else {
    m_pApi->ReqQryInstrument("");
  }
}

void CCtpTradeSpiImpl::OnRspQryInstrument(CThostFtdcInstrumentField* pInstrument,
                                          CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (InstrumentPart(m_pApi, m_pCtpHelper, m_bFirstInstrument, pInstrument, pRspInfo, bIsLast,
                     &CCtpDataBaseHelper::WriteInstrument, [this] { SetChainStatus(tasInstruments); }) &&
      LoggedIn())
    m_pApi->ReqQrySettlementInfoConfirm();
}

void CCtpTradeSpiImpl::OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pConfirm,
                                                     CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo) || !bIsLast) return;
  SetChainStatus(tasSettlementQueried);
  std::string day = m_pApi->GetTradingDay();
  std::string confirmed = pConfirm ? CtpText(pConfirm->ConfirmDate) : std::string();
  // CTP dates are year, month and day as eight digits, so text order is date order. A confirmation
  // for the trading day itself compares as 0 and goes on to the position details; an earlier one
  // is negative and needs the settlement text.
  if (!confirmed.empty() && strcasecmp(confirmed.c_str(), day.c_str()) >= 0) {
    if (LoggedIn()) m_pApi->ReqQryInvestorPositionDetail("");
  } else if (!confirmed.empty()) {
    m_pApi->ReqQrySettlementInfo("");
  } else {
    // Without any confirmation date, this flag makes OnRspQrySettlementInfo skip reading the text
    // and confirm by itself.
    m_bAutoConfirm = true;
    m_pApi->ReqQrySettlementInfo("");
  }
}

void CCtpTradeSpiImpl::OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* pInfo, CThostFtdcRspInfoField* pRspInfo,
                                              int, bool bIsLast) {
  if (ReportError(pRspInfo)) {
    m_bFirstSettlementInfo = true;
    return;
  }
  // The text can arrive in several parts; the first and last marks tell the helper where it begins
  // and ends.
  if (m_pCtpHelper) m_pCtpHelper->WriteSettlementInfo(m_pApi, pInfo, m_bFirstSettlementInfo, bIsLast);
  m_bFirstSettlementInfo = false;
  if (!bIsLast) return;
  m_bFirstSettlementInfo = true;
  if (!LoggedIn()) return;
  SetChainStatus(tasSettlementInfo);
  char* text = nullptr;
  if (!m_bAutoConfirm && m_pDataBase && m_pDataBase->GetDBCommon())
    text = m_pDataBase->GetDBCommon()->GetSettlementInfo(m_pApi->m_nProviderId);
  if (text && text[0] != '\0') {
    // The user reads the text and confirms (request type 8).
    m_pApi->AddSettlementTextMsg(text);
    // The chain pauses here; OnRspSettlementInfoConfirm resumes it once the confirmation is
    // answered.
    return;
  }
  delete[] text;
  // Automatic confirmation, and an earlier day's settlement without text
  // (nothing to show, nothing to wait for).
  m_pApi->ReqSettlementInfoConfirm();
}

void CCtpTradeSpiImpl::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*,
                                                  CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo) || !bIsLast) return;
  SetChainStatus(tasSettlementConfirmed);
  if (LoggedIn()) m_pApi->ReqQryInvestorPositionDetail("");
}

// Serves two askers: the start-up chain, and the repeated lots query, whose positions end in
// AgainAnswered. ChainPart returns false both for a part that is not the last and for an error, so
// the two are told apart below.
void CCtpTradeSpiImpl::OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* pDetail,
                                                      CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  // The lots asked again: the positions follow, and then nothing of the
  // start-up chain.
  CLoginAnswers& answers = m_pApi->Answers();
  const bool again = answers.Asking();
  // Tested before ChainPart, which receives the flag by reference and may change it.
  if (again && m_bFirstPositionDetail) answers.AgainBegins();
  if (!ChainPart(m_pApi, m_pCtpHelper, m_bFirstPositionDetail, pDetail, pRspInfo, bIsLast, &CCtpDataBaseHelper::WritePositionDetail)) {
    // Only an error ends the repeated query early; after an ordinary part more parts are awaited.
    if (again && IsErrorInfo(pRspInfo)) AgainAnswered(false);
    return;
  }
  if (again) {
    // The second part of the answer: its bound counts from here.
    answers.AgainPartIn(wincompat::NowTicks());
    // There is no LoggedIn test here: it would block the repeat once the connection is csReady.
    m_pApi->ReqQryInvestorPosition("");
    return;
  }
  // An answer nobody here asked for after the trade answer is no step of
  // the chain.
  if (answers.TradesAnswered()) return;
  if (LoggedIn()) m_pApi->ReqQryInvestorPosition("");
  SetChainStatus(tasPositionDetails);
}

void CCtpTradeSpiImpl::OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* pPosition,
                                                CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  CLoginAnswers& answers = m_pApi->Answers();
  const bool again = answers.Asking();
  if (again && m_bFirstPosition) answers.AgainPartBegins();
  if (!ChainPart(m_pApi, m_pCtpHelper, m_bFirstPosition, pPosition, pRspInfo, bIsLast, &CCtpDataBaseHelper::WritePosition)) {
    if (again && IsErrorInfo(pRspInfo)) AgainAnswered(false);
    return;
  }
  if (again) {
    AgainAnswered(true);
    return;
  }
  if (answers.TradesAnswered()) return;
  if (LoggedIn()) m_pApi->ReqQryInvestorPositionCombineDetail("");
  SetChainStatus(tasPositions);
}

// The rows themselves are not stored; only the end of the answer matters, as it starts the order
// query.
void CCtpTradeSpiImpl::OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionCombineDetailField*,
                                                             CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo)) {
    m_bFirstCombineDetail = true;
    return;
  }
  m_bFirstCombineDetail = bIsLast;
  if (!bIsLast) return;
  if (LoggedIn()) m_pApi->ReqQryOrder();
  SetChainStatus(tasCombinedPositionDetails);
}

void CCtpTradeSpiImpl::OnRspQryOrder(CThostFtdcOrderField* pOrder,
                                     CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!ChainPart(m_pApi, m_pCtpHelper, m_bFirstOrder, pOrder, pRspInfo, bIsLast, &CCtpDataBaseHelper::WriteOrder))
    return;
  SetChainStatus(tasOrders);
  // Order returns from here on update the rows the answer wrote.
  m_pApi->Answers().OrdersIn();
  if (LoggedIn()) m_pApi->ReqQryTrade();
}

void CCtpTradeSpiImpl::OnRspQryTrade(CThostFtdcTradeField* pTrade,
                                     CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!ChainPart(m_pApi, m_pCtpHelper, m_bFirstTrade, pTrade, pRspInfo, bIsLast, &CCtpDataBaseHelper::WriteTrade))
    return;
  SetChainStatus(tasIdle);
  // Trade returns from here on: a fill the answer held is skipped. A fill
  // that came while the answers arrived may be missing from the lots: they
  // are asked again first.
  if (m_pApi->Answers().TradesIn(wincompat::NowTicks())) {
    // The chain waits meanwhile: AgainAnswered calls AfterTrades when the repeated lots are in.
    m_pApi->SendLotsQuery();
    return;
  }
  AfterTrades();
}

void CCtpTradeSpiImpl::AfterTrades() {
  if (!LoggedIn()) return;
  // Set before the request, so that its answer is recognised as the chain's own.
  m_bChainFunds = true;
  m_pApi->ReqQryTradingAccount();
}

// Ends a repeated lots query. When chainWaits and fundsAgain are both set while logged in,
// AfterTrades marks the chain's funds query as pending, so the separate one below is skipped and
// the funds are asked once, not twice.
void CCtpTradeSpiImpl::AgainAnswered(bool ok) {
  const CLoginAnswers::CDone done = m_pApi->Answers().AgainDone(wincompat::NowTicks(), ok);
  if (done.askNow) m_pApi->SendLotsQuery();
  // An error answer never advances the start-up chain.
  if (ok && done.chainWaits) AfterTrades();
  // The lots were known wrong (a fill the book could not place): the
  // broker's funds after them hold that fill's close profit and fees. The
  // chain's own funds query, when it is still to be answered, follows the
  // lots and holds them.
  if (done.fundsAgain && !m_bChainFunds) m_pApi->ReqQryTradingAccount();
}

void CCtpTradeSpiImpl::OnRspQryTradingAccount(CThostFtdcTradingAccountField* pAccount,
                                              CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo) || !bIsLast) return;
  SetChainStatus(tasTradingAccount);
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteTradingAccount(m_pApi, pAccount), bIsLast);
  // The funds asked again after lots (AgainAnswered) are no step of the
  // chain: only the answer of the chain's own query goes on with it.
  const bool chain = m_bChainFunds;
  m_bChainFunds = false;
  if (chain && LoggedIn()) m_pApi->ReqQryExchange("");
}

void CCtpTradeSpiImpl::OnRspQryExchange(CThostFtdcExchangeField* pExchange, CThostFtdcRspInfoField* pRspInfo, int,
                                        bool bIsLast) {
  if (ReportError(pRspInfo)) return;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteExchange(m_pApi, pExchange), bIsLast);
  if (!bIsLast) return;
  SetChainStatus(tasExchanges);
  if (LoggedIn()) {
    // End of the chain. The status is then set directly, because SetChainStatus would test for
    // csLoggedIn again after OnTradeConnected has run.
    m_pApi->OnTradeConnected();
    m_pApi->SetApiStatus(tasIdle);
  }
}

// ---- answers outside the chain ---------------------------------------------------

void CCtpTradeSpiImpl::OnRspOrderInsert(CThostFtdcInputOrderField* pInputOrder, CThostFtdcRspInfoField* pRspInfo, int,
                                        bool) {
  // Only a refusal is written here; an answer without an error changes nothing, and the order's
  // progress comes through OnRtnOrder.
  if (!ReportError(pRspInfo)) return;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteOrderInsertError(m_pApi, pInputOrder, pRspInfo), true);
}

void CCtpTradeSpiImpl::OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField* pRspInfo, int,
                                        bool bIsLast) {
  // Compare-and-set touches the status only while it still says a cancel was sent, so a state set
  // since then survives.
  if (bIsLast) m_pApi->CompareAndSetApiStatus(tasOrderCancelSent, tasIdle);
  ReportError(pRspInfo);
}

void CCtpTradeSpiImpl::OnRspQueryMaxOrderVolume(CThostFtdcQueryMaxOrderVolumeField* pVolume,
                                                CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  // This answer and the two rate answers below belong to no chain: they are written part by part
  // and send no further request.
  if (ReportError(pRspInfo)) return;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteMaxOrderVolume(m_pApi, pVolume), bIsLast);
}

void CCtpTradeSpiImpl::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* pRate,
                                                    CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo)) return;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteMarginRate(m_pApi, pRate), bIsLast);
}

void CCtpTradeSpiImpl::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* pRate,
                                                        CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (ReportError(pRspInfo)) return;
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteCommissionRate(m_pApi, pRate), bIsLast);
}

void CCtpTradeSpiImpl::OnRspError(CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  ReportError(pRspInfo, bIsLast);
}

void CCtpTradeSpiImpl::OnRtnOrder(CThostFtdcOrderField* pOrder) {
  // A return that Answers() refuses is dropped, not kept for later.
  if (!m_pCtpHelper || !m_pApi->Answers().TakesOrderReturns()) return;
  // During start-up the status shows the chain's step and must not be turned to idle by an order
  // return.
  if (m_pApi->GetConnStatus() == csReady) m_pApi->SetApiStatus(tasIdle);
  m_pApi->AddTradeMsg(m_pCtpHelper->WriteOrderReturn(m_pApi, pOrder), true);
}

void CCtpTradeSpiImpl::OnRtnTrade(CThostFtdcTradeField* pTrade) {
  // The helper is tested first, so Answers() is not asked to take a fill that cannot be written.
  if (!m_pCtpHelper || !m_pApi->Answers().TakeTradeReturn()) return;
  m_pApi->AddTradeMsg(m_pCtpHelper->WriteTradeReturn(m_pApi, pTrade), true);
}

void CCtpTradeSpiImpl::OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField* pRspInfo) {
  if (m_pApi->GetConnStatus() == csReady) m_pApi->SetApiStatus(tasIdle);
  // The order's row is not touched here; OnRspOrderInsert writes the rejection.
  ReportError(pRspInfo);
}

void CCtpTradeSpiImpl::OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField* pRspInfo) {
  ReportError(pRspInfo);
}

void CCtpTradeSpiImpl::OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* pStatus) {
  if (m_pCtpHelper) m_pApi->AddTradeMsg(m_pCtpHelper->WriteInstrumentStatus(m_pApi, pStatus), true);
}

}  // namespace Zelv::Venuelink

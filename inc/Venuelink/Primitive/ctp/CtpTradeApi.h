// The CTP trade adapter (client type 2): logs one account in to a CTP trade
// front, drives the start-up chain of queries that fills the trading
// database with the account's day, sends orders and cancels at once under the
// order mutex and queues every other request on the request thread.
//
// Start-up chain (each answer queues the next request while logged in):
// login -> trading parameters -> instruments (skipped once the list is
// complete) -> settlement-confirmation query -> [settlement information ->
// confirmation] -> position details -> positions -> combined details ->
// orders -> trades -> trading account -> exchanges -> ready (connection
// status 4, API status 14). The start-up statuses are stored only while the
// connection is logged in (status 3); a later answer leaves the status alone.
//
// Order references: the counter starts at the login answer's largest order
// reference and is formatted "%012lld"; a reference that is not a number, or
// one that would need more than twelve digits, refuses orders (-1, a log
// line). The order's user id is the connection's fourth text when it is set,
// else its first text.
//
// Returns: order returns are processed once the order query was answered,
// trade returns once the trade query was answered (a trade already stored is
// skipped); the returns before are in those answers. A fill that came while
// the answers arrived may be missing from the lots the position details
// brought: the details and positions are asked again before the chain goes
// on to the trading account (CLoginAnswers).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Venuelink/Primitive/ctp/SpiImplBase.h"
#include "Venuelink/trade/TradeApi.h"
#include "ctp/CtpApi.h"

namespace Zelv::Venuelink {

class CDataBase;
class CCtpDataBaseHelper;
class CCtpTradeApi;

class CCtpTradeSpiImpl : public CThostFtdcTraderSpi, public CSpiImplBase {
 public:
  explicit CCtpTradeSpiImpl(CCtpTradeApi* pApi);
  ~CCtpTradeSpiImpl() override;

  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                      bool bIsLast) override;
  void OnRspUserLogout(CThostFtdcUserLogoutField* pUserLogout, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                       bool bIsLast) override;
  void OnRspOrderInsert(CThostFtdcInputOrderField* pInputOrder, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                        bool bIsLast) override;
  void OnRspOrderAction(CThostFtdcInputOrderActionField* pInputOrderAction, CThostFtdcRspInfoField* pRspInfo,
                        int nRequestID, bool bIsLast) override;
  void OnRspQueryMaxOrderVolume(CThostFtdcQueryMaxOrderVolumeField* pQueryMaxOrderVolume,
                                CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm,
                                  CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryOrder(CThostFtdcOrderField* pOrder, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                     bool bIsLast) override;
  void OnRspQryTrade(CThostFtdcTradeField* pTrade, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                     bool bIsLast) override;
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* pInvestorPosition, CThostFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) override;
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField* pTradingAccount, CThostFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) override;
  void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* pInstrumentMarginRate,
                                    CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* pInstrumentCommissionRate,
                                        CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryExchange(CThostFtdcExchangeField* pExchange, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                        bool bIsLast) override;
  void OnRspQryInstrument(CThostFtdcInstrumentField* pInstrument, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                          bool bIsLast) override;
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* pSettlementInfo, CThostFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) override;
  void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* pInvestorPositionDetail,
                                      CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm,
                                     CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionCombineDetailField* pDetail,
                                             CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField* pBrokerTradingParams,
                                   CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRtnOrder(CThostFtdcOrderField* pOrder) override;
  void OnRtnTrade(CThostFtdcTradeField* pTrade) override;
  void OnErrRtnOrderInsert(CThostFtdcInputOrderField* pInputOrder, CThostFtdcRspInfoField* pRspInfo) override;
  void OnErrRtnOrderAction(CThostFtdcOrderActionField* pOrderAction, CThostFtdcRspInfoField* pRspInfo) override;
  void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* pInstrumentStatus) override;

  bool m_bFirstInstrument = true;
  bool m_bFirstPositionDetail = true;
  bool m_bFirstPosition = true;
  bool m_bFirstCombineDetail = true;
  bool m_bFirstOrder = true;
  bool m_bFirstTrade = true;
  bool m_bFirstSettlementInfo = true;
  bool m_bAutoConfirm = false;
  // The chain's funds query (after the trades) is still to be answered.
  bool m_bChainFunds = false;
  CCtpTradeApi* m_pApi;
  CDataBase* m_pDataBase;
  CCtpDataBaseHelper* m_pCtpHelper;

 protected:
  // For an adapter that shares these callbacks with its own record writer
  // (the proxy adapter).
  CCtpTradeSpiImpl(CCtpTradeApi* pApi, CCtpDataBaseHelper* pHelper);

  bool LoggedIn() const;
  // A start-up status: stored only while logged in.
  void SetChainStatus(Dealcore::ETradeApiStatus status);
  // Pushes the error message (24); true when the answer carried an error.
  bool ReportError(CThostFtdcRspInfoField* pRspInfo, bool bLast = true);
  // A login answer's last part: a refusal reported (final unless the
  // session is live), a success stored (statuses, front, session, trading
  // day, order reference, the login message). True when logged in, when the
  // start-up chain goes on with its next query.
  bool TakeLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo, bool bIsLast);
  // The chain's step once the trades (and the lots asked again) are in.
  virtual void AfterTrades();
  // The lots asked again are in (ok), or one of their answers was an error
  // (asked again when they were known wrong); the broker's funds follow
  // lots that were known wrong.
  void AgainAnswered(bool ok);
};

class CCtpTradeApi : public CTradeApi {
 public:
  CCtpTradeApi();
  ~CCtpTradeApi() override;

  ZELV_TRADE_API_CALLS()

  // The largest order reference of the login answer: the next reference is
  // that number itself; not a number: orders are refused.
  void SetOrderRefFromLogin(const char* text, std::size_t size);
  // The user id orders carry: the fourth text when set, else the first.
  std::string GetOrderUserID() const;
  const std::string& GetFlowPath() const { return m_strFlowPath; }

  CCtpTradeSpiImpl* m_pSpi;            // owned
  CThostFtdcTraderApi* m_pTraderApi;   // released by Destory

  static constexpr std::int64_t kMaxOrderRef = 999999999999LL;  // twelve digits

 protected:
  // An adapter of another client type built on this one (the proxy's).
  explicit CCtpTradeApi(int clientType);
  // What every Init takes from its parameters: the connection and the
  // commission provider, the flow folder (the user id as a safe file name),
  // the database and the result queue. False without connection or broker
  // information (the connection is then none) or when the folder cannot be
  // made.
  bool TakeConnParam(TradeApiConnParam& param);

 private:
  // Takes the next order reference; -1 when none is left or the login's was
  // not a number.
  std::int64_t TakeOrderRef();
  template <class R>
  R* NewRequest(int nType, Util::CMsg*& pMsg);

 protected:
  std::string m_strFlowPath;
};

}  // namespace Zelv::Venuelink

// The proxy trade adapter (client type 1): an account at the maker's proxy
// through the trading proxy client orderquay, which speaks the CTP trader
// interface and records. The adapter is the CTP trade adapter: requests,
// orders and cancels under the order mutex with 64-bit references, the
// request thread, returns and tear-down are shared; the vendor client is
// created by CBqTraderApi::CreateBqTraderApi (flow folder "log/" + the user
// id as a safe file name) and the callback object runs the proxy's own
// start-up chain:
//
// login -> trading account (41) -> trading parameters (28, only with a
// record) -> instruments (29, 30..., 31; skipped once the list is complete)
// -> settlement-confirmation query (33 always) -> [settlement information ->
// confirmation (35)] -> position details (36) -> positions (37) -> combined
// details -> orders (39) -> trades (40) -> ready (connection status 4,
// message 49).
//
// A confirmation of an earlier day ends the start-up queries after message 33
// (API status 7): the user's side confirms with request type 8.
//
// API status: 1 at front connected, 3 at login, 14 when ready and again after
// an order return, a trade return, an insert error answer or error return and
// a cancel answer or error return on the ready connection; 2 at front
// disconnected; -2 at a refused login (final until the next Connect).
#pragma once
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "orderquay/BqTraderApi.h"

namespace Zelv::Venuelink {

class CBqDataBaseHelper;
class CBqTradeApiImpl;

class CBqTradeSpiImpl : public CCtpTradeSpiImpl, public CBqTraderSpi {
 public:
  explicit CBqTradeSpiImpl(CBqTradeApiImpl* pApi);
  ~CBqTradeSpiImpl() override;

  // The proxy's own start-up chain and order-road answers.
  void OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                      bool bIsLast) override;
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField* pTradingAccount, CThostFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) override;
  void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm,
                                     CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* pSettlementInfo, CThostFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) override;
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm,
                                  CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField* pInvestorPositionDetail,
                                      CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* pInvestorPosition, CThostFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) override;
  void OnRspQryTrade(CThostFtdcTradeField* pTrade, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                     bool bIsLast) override;
  void OnRspQryExchange(CThostFtdcExchangeField* pExchange, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                        bool bIsLast) override;
  void OnRspOrderInsert(CThostFtdcInputOrderField* pInputOrder, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                        bool bIsLast) override;
  void OnRspOrderAction(CThostFtdcInputOrderActionField* pInputOrderAction, CThostFtdcRspInfoField* pRspInfo,
                        int nRequestID, bool bIsLast) override;
  void OnRspQueryMaxOrderVolume(CThostFtdcQueryMaxOrderVolumeField* pQueryMaxOrderVolume,
                                CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRtnTrade(CThostFtdcTradeField* pTrade) override;
  void OnErrRtnOrderInsert(CThostFtdcInputOrderField* pInputOrder, CThostFtdcRspInfoField* pRspInfo) override;
  void OnErrRtnOrderAction(CThostFtdcOrderActionField* pOrderAction, CThostFtdcRspInfoField* pRspInfo) override;

  // The CTP adapter's handling, reached through the proxy client's callback
  // interface as well.
  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnRspUserLogout(CThostFtdcUserLogoutField* pUserLogout, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                       bool bIsLast) override;
  void OnRspQryOrder(CThostFtdcOrderField* pOrder, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                     bool bIsLast) override;
  void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* pInstrumentMarginRate,
                                    CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* pInstrumentCommissionRate,
                                        CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryInstrument(CThostFtdcInstrumentField* pInstrument, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                          bool bIsLast) override;
  void OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionCombineDetailField* pDetail,
                                             CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspQryBrokerTradingParams(CThostFtdcBrokerTradingParamsField* pBrokerTradingParams,
                                   CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRtnOrder(CThostFtdcOrderField* pOrder) override;
  void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* pInstrumentStatus) override;

  CBqDataBaseHelper* m_pBqHelper;

 protected:
  // The proxy's chain ends with the trades: the connection is ready.
  void AfterTrades() override;

 private:
  // 14 again on the ready connection.
  void BackToIdle();
  // Message 33 or 35 holding a confirmation record (all zeros without one).
  void PushConfirmMsg(int nType, const CThostFtdcSettlementInfoConfirmField* pConfirm, bool bLast);
};

class CBqTradeApiImpl : public CCtpTradeApi {
 public:
  CBqTradeApiImpl();
  ~CBqTradeApiImpl() override;

  // -1 without a connection or broker, or when the flow folder cannot be
  // created; 0 once the proxy client runs.
  int Init(TradeApiConnParam& param) override;

  // The proxy client (null before Init and after Destory).
  CBqTraderApi* GetBqTraderApi() const;
};

}  // namespace Zelv::Venuelink

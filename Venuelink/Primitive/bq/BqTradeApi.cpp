/*
 * Lets the CTP trading adapter drive the proxy's trading client. A face implements the CTP trader
 * interface by passing the requests on to the client, and Init builds client, callback object and
 * face, sets up fronts and topics, and starts the client last. After that the inherited request
 * methods work through m_pTraderApi without knowing that a proxy is behind it, and GetBqTraderApi
 * gives access to the client itself.
 */
#include "Venuelink/Primitive/bq/BqTradeApi.h"

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "ClientFace.h"
#include "Venuelink/Primitive/bq/BqDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/TraderApiParts.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

namespace {

// The trading proxy client seen through the CTP trader interface: the CTP
// adapter's requests, orders and tear-down drive it unchanged.
class CBqTraderFace final
    : public CClientFace<CThostFtdcTraderApi, CThostFtdcTraderSpi, CBqTraderApi, CBqTraderSpi> {
 public:
  using CClientFace::CClientFace;

  // The resume type goes on as it came; with CTP it has to be chosen before the client's Init to
  // take effect.
  void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) override {
    m_pClient->SubscribePrivateTopic(nResumeType);
  }
  void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) override {
    m_pClient->SubscribePublicTopic(nResumeType);
  }
// Writes one forwarding method per request: the method name serves both as the override and as the
// call on the client. Because of override, a name or record type that differs from the CTP
// interface fails to compile instead of silently adding a new method.
#define ZELV_BQ_FORWARD(call, Rec) \
  int call(Rec* p, int nRequestID) override { return m_pClient->call(p, nRequestID); }
  // A request added to this list must exist under the same name in both interfaces, taking the
  // same record and a request id. ReqQryOrder, for example, becomes a method that returns
  // m_pClient->ReqQryOrder(p, nRequestID).
  ZELV_BQ_FORWARD(ReqUserLogin, CThostFtdcReqUserLoginField)
  ZELV_BQ_FORWARD(ReqUserLogout, CThostFtdcUserLogoutField)
  ZELV_BQ_FORWARD(ReqOrderInsert, CThostFtdcInputOrderField)
  ZELV_BQ_FORWARD(ReqOrderAction, CThostFtdcInputOrderActionField)
  ZELV_BQ_FORWARD(ReqQueryMaxOrderVolume, CThostFtdcQueryMaxOrderVolumeField)
  ZELV_BQ_FORWARD(ReqSettlementInfoConfirm, CThostFtdcSettlementInfoConfirmField)
  ZELV_BQ_FORWARD(ReqQryOrder, CThostFtdcQryOrderField)
  ZELV_BQ_FORWARD(ReqQryTrade, CThostFtdcQryTradeField)
  ZELV_BQ_FORWARD(ReqQryInvestorPosition, CThostFtdcQryInvestorPositionField)
  ZELV_BQ_FORWARD(ReqQryTradingAccount, CThostFtdcQryTradingAccountField)
  ZELV_BQ_FORWARD(ReqQryInvestor, CThostFtdcQryInvestorField)
  ZELV_BQ_FORWARD(ReqQryTradingCode, CThostFtdcQryTradingCodeField)
  ZELV_BQ_FORWARD(ReqQryInstrumentMarginRate, CThostFtdcQryInstrumentMarginRateField)
  ZELV_BQ_FORWARD(ReqQryInstrumentCommissionRate, CThostFtdcQryInstrumentCommissionRateField)
  ZELV_BQ_FORWARD(ReqQryExchange, CThostFtdcQryExchangeField)
  ZELV_BQ_FORWARD(ReqQryInstrument, CThostFtdcQryInstrumentField)
  ZELV_BQ_FORWARD(ReqQrySettlementInfo, CThostFtdcQrySettlementInfoField)
  ZELV_BQ_FORWARD(ReqQryInvestorPositionDetail, CThostFtdcQryInvestorPositionDetailField)
  ZELV_BQ_FORWARD(ReqQryNotice, CThostFtdcQryNoticeField)
  ZELV_BQ_FORWARD(ReqQrySettlementInfoConfirm, CThostFtdcQrySettlementInfoConfirmField)
  ZELV_BQ_FORWARD(ReqQryInvestorPositionCombineDetail, CThostFtdcQryInvestorPositionCombineDetailField)
  ZELV_BQ_FORWARD(ReqQryBrokerTradingParams, CThostFtdcQryBrokerTradingParamsField)
  ZELV_BQ_FORWARD(ReqQryBrokerTradingAlgos, CThostFtdcQryBrokerTradingAlgosField)
#undef ZELV_BQ_FORWARD

 private:
  // Keeps a face from being deleted or put on the stack by outside code; Release destroys it
  // together with its client.
  ~CBqTraderFace() override = default;
};

}  // namespace

CBqTradeApiImpl::CBqTradeApiImpl() : CCtpTradeApi(Dealcore::ctProxy) {}

CBqTradeApiImpl::~CBqTradeApiImpl() = default;

CBqTraderApi* CBqTradeApiImpl::GetBqTraderApi() const {
  // The cast gives null both when m_pTraderApi is null and when it is not a proxy face. The client
  // returned still belongs to the face, so the caller must not release it.
  auto* face = dynamic_cast<CBqTraderFace*>(m_pTraderApi);
  return face ? face->GetClient() : nullptr;
}

int CBqTradeApiImpl::Init(TradeApiConnParam& param) {
  // Must succeed before anything else, since the flow path and the connection info used below
  // belong to the connection it takes over.
  if (!TakeConnParam(param)) return -1;
  CBqTraderApi* client = CBqTraderApi::CreateBqTraderApi(m_strFlowPath.c_str());
  ZELV_ASSERT(client);
  if (!client) return -1;
  auto* spi = new CBqTradeSpiImpl(this);
  m_pSpi = spi;
  // The face is in place before the client starts, because the first callbacks may already send
  // requests through m_pTraderApi.
  m_pTraderApi = new CBqTraderFace(client);
  // THOST_TERT_QUICK is the CTP resume mode that delivers only what is sent after login, so
  // earlier orders and trades have to come from the queries.
  StartTraderApi(client, spi, m_pConnectionInfo->m_pBroker->m_vecTradeFront, THOST_TERT_QUICK);
  client->Init();
  return 0;
}

}  // namespace Zelv::Venuelink

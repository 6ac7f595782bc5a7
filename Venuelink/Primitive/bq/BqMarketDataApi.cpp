/*
 * Connects the proxy's market-data client to the existing CTP market-data adapter. Init creates
 * the client, gives it the callback object and the fronts, wraps it in a face that looks like the
 * CTP interface, and starts it last. Requests then run from the CTP adapter through the face to
 * the client, while answers come back through the callback object, which hands them to the CTP
 * handlers with the proxy's database writer behind them.
 */
#include "Venuelink/Primitive/bq/BqMarketDataApi.h"

#include <mutex>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "ClientFace.h"
#include "Venuelink/Primitive/bq/BqDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/quote/MarketDataApiParts.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

namespace {

// The market-data proxy client seen through the CTP market-data interface:
// the CTP adapter's login, subscriptions and tear-down drive it unchanged.
class CBqMdFace final : public CClientFace<CThostFtdcMdApi, CThostFtdcMdSpi, CBqMdApi, CBqMdSpi> {
 public:
  using CClientFace::CClientFace;

  // The record, the request id and the client's return code pass through untouched, so the CTP
  // adapter judges success just as it does with a CTP client.
  int ReqUserLogin(CThostFtdcReqUserLoginField* p, int nRequestID) override {
    return m_pClient->ReqUserLogin(p, nRequestID);
  }
  int ReqUserLogout(CThostFtdcUserLogoutField* p, int nRequestID) override {
    return m_pClient->ReqUserLogout(p, nRequestID);
  }
  int SubscribeMarketData(char* ids[], int count) override { return m_pClient->SubscribeMarketData(ids, count); }
  int UnSubscribeMarketData(char* ids[], int count) override {
    return m_pClient->UnSubscribeMarketData(ids, count);
  }

 private:
  // Not public, so nobody can delete the face directly: Release is the way out, as it lets go of
  // the client first.
  ~CBqMdFace() override = default;
};

}  // namespace

// ---- callbacks ---------------------------------------------------------------

CBqMarketDataSpiImpl::CBqMarketDataSpiImpl(CBqMarketDataApi* pApi)
    : CCtpMarketDataSpiImpl(pApi, CBqDataBaseHelper::Of(CDataBase::GetInstance())), m_pBqHelper(nullptr) {
  // The base keeps the writer under its CTP type; this second pointer gives the proxy type. It is
  // null if Of found no proxy writer.
  m_pBqHelper = dynamic_cast<CBqDataBaseHelper*>(m_pCtpHelper);
  ZELV_ASSERT(m_pDataBase && m_pBqHelper);
}

CBqMarketDataSpiImpl::~CBqMarketDataSpiImpl() = default;

void CBqMarketDataSpiImpl::OnFrontConnected() { CCtpMarketDataSpiImpl::OnFrontConnected(); }

void CBqMarketDataSpiImpl::OnFrontDisconnected(int nReason) { CCtpMarketDataSpiImpl::OnFrontDisconnected(nReason); }

void CBqMarketDataSpiImpl::OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin,
                                          CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  // Message 50 comes from the proxy writer's WriteMdLogin (client type 1).
  CCtpMarketDataSpiImpl::OnRspUserLogin(pRspUserLogin, pRspInfo, nRequestID, bIsLast);
}

void CBqMarketDataSpiImpl::OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {
  CCtpMarketDataSpiImpl::OnRspError(pRspInfo, nRequestID, bIsLast);
}

void CBqMarketDataSpiImpl::OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) {
  CCtpMarketDataSpiImpl::OnRtnDepthMarketData(pDepthMarketData);
}

// ---- adapter -------------------------------------------------------------------

CBqMarketDataApi::CBqMarketDataApi() : CCtpMarketDataApi(ctProxy) { m_nIdSize = kBqIdSize; }

CBqMarketDataApi::~CBqMarketDataApi() = default;

int CBqMarketDataApi::Init(MarketDataApiConnParam& param) {
  // Comes first because it provides m_strFlowPath, which the client is created with. On failure
  // nothing has been created yet.
  if (!TakeMdConnection(this, param, m_strFlowPath)) return -1;
  // The queue is there before the client starts: nothing it delivers is
  // lost.
  if (param.m_pMsgQueue) SetMsgQueue(param.m_pMsgQueue);
  CBqMdApi* client = CBqMdApi::CreateBqMdApi(m_strFlowPath.c_str(), false, false);
  ZELV_ASSERT(client);
  if (!client) return -1;
  auto* spi = new CBqMarketDataSpiImpl(this);
  m_pSpi = spi;
  // The object is registered on the client itself, so the cast in the face's RegisterSpi is not
  // needed here.
  client->RegisterSpi(spi);
  RegisterMdFronts(client, m_pConnectionInfo);
  {
    // m_pMdApi is published under the api lock, because other threads may look at it; the scope
    // ends before the client starts, so Init does not run with the lock held.
    std::lock_guard<std::mutex> lk(m_apiLock);
    m_pMdApi = new CBqMdFace(client);
  }
  // Callbacks can arrive from here on, and by now the queue, the callbacks, the fronts and the
  // face are in place.
  client->Init();
  return 0;
}

}  // namespace Zelv::Venuelink

/*
 * Connects one CTP quote front to the program's market data messages. Init() creates the vendor
 * API and its callback object; a connection then triggers the login, and a successful login
 * triggers the renewed subscription. Quotes and errors go through the database helper, which
 * builds the message that is queued on the adapter. Vendor callbacks run on the vendor's thread,
 * so the API pointer is shared under m_apiLock.
 */
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/ctp/CtpDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/quote/MarketDataApiParts.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;
using Util::CMsg;

namespace {
// CTP may pass no info structure at all, or one with ErrorID 0; both count as success.
bool IsError(const CThostFtdcRspInfoField* pInfo) { return pInfo && pInfo->ErrorID != 0; }
}  // namespace

// ---- callbacks ---------------------------------------------------------------

CCtpMarketDataSpiImpl::CCtpMarketDataSpiImpl(CCtpMarketDataApi* pApi)
    : m_pDataBase(CDataBase::GetInstance()), m_pApi(pApi), m_pCtpHelper(CCtpDataBaseHelper::Of(m_pDataBase)) {
  ZELV_ASSERT(m_pDataBase && m_pCtpHelper);
}

// Accepts a helper of the caller's choice without asserting that it exists, which is why the
// callbacks test m_pCtpHelper before they use it.
CCtpMarketDataSpiImpl::CCtpMarketDataSpiImpl(CCtpMarketDataApi* pApi, CCtpDataBaseHelper* pHelper)
    : m_pDataBase(CDataBase::GetInstance()), m_pApi(pApi), m_pCtpHelper(pHelper) {}

CCtpMarketDataSpiImpl::~CCtpMarketDataSpiImpl() = default;

// The vendor API reconnects by itself and calls this each time. After a rejected login the flag
// set in OnRspUserLogin() stops further attempts, so bad credentials are not sent again on every
// reconnection.
void CCtpMarketDataSpiImpl::OnFrontConnected() {
  if (m_pApi->IsLoginFailed()) return;
  m_pApi->ReqUserLogin();
}

void CCtpMarketDataSpiImpl::OnFrontDisconnected(int) { LoseMdFront(m_pApi, m_pCtpHelper); }

void CCtpMarketDataSpiImpl::OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin,
                                           CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!bIsLast) return;
  if (IsError(pRspInfo)) {
    m_pApi->SetLoginFailed();
    m_pApi->m_nConnStatus = csDisconnected;
    if (m_pCtpHelper) m_pApi->AddMarketDataMsg(m_pCtpHelper->WriteError(m_pApi, pRspInfo));
    return;
  }
  m_pApi->m_nConnStatus = csReady;
  if (m_pCtpHelper) {
    CMsg* msg = m_pCtpHelper->WriteMdLogin(m_pApi, pRspUserLogin);
    if (msg) msg->m_bLast = true;
    m_pApi->AddMarketDataMsg(msg);
  }
  // A new CTP session starts without subscriptions, so they are sent again after each login, once
  // the status is ready and the login message has been handed over.
  m_pApi->ReSubscribe();
}

void CCtpMarketDataSpiImpl::OnRspError(CThostFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!IsError(pRspInfo) || !m_pCtpHelper) return;
  CMsg* msg = m_pCtpHelper->WriteError(m_pApi, pRspInfo);
  if (msg) msg->m_bLast = bIsLast;
  m_pApi->AddMarketDataMsg(msg);
}

void CCtpMarketDataSpiImpl::OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) {
  if (!m_pCtpHelper) return;
  CMsg* msg = m_pCtpHelper->WriteDepthMarketData(m_pApi, pDepthMarketData);
  if (msg) msg->m_bLast = true;
  m_pApi->AddMarketDataMsg(msg);
}

// ---- adapter -------------------------------------------------------------------

CCtpMarketDataApi::CCtpMarketDataApi() : CCtpMarketDataApi(ctCtp) {}

CCtpMarketDataApi::CCtpMarketDataApi(int clientType)
    : CMarketDataApi(clientType), m_pSpi(nullptr), m_pMdApi(nullptr) {}

CCtpMarketDataApi::~CCtpMarketDataApi() {
  // The API is released before the callback object is deleted, because the vendor's thread calls
  // into that object for as long as the API lives.
  Destory();
  delete static_cast<CSpiImplBase*>(m_pSpi);
  m_pSpi = nullptr;
}

void CCtpMarketDataApi::Log(const std::string& text) {
  if (m_pLogger) m_pLogger->OnLog(text);
}

int CCtpMarketDataApi::Init(MarketDataApiConnParam& param) {
  if (!TakeMdConnection(this, param, m_strFlowPath)) return -1;
  // The queue is there before the vendor API starts: nothing it delivers
  // is lost.
  if (param.m_pMsgQueue) SetMsgQueue(param.m_pMsgQueue);
  // The two false arguments select neither UDP nor multicast.
  CThostFtdcMdApi* api = CThostFtdcMdApi::CreateFtdcMdApi(m_strFlowPath.c_str(), false, false);
  if (!api) return -1;
  m_pSpi = new CCtpMarketDataSpiImpl(this);
  api->RegisterSpi(m_pSpi);
  RegisterMdFronts(api, m_pConnectionInfo);
  {
    // The pointer has to be set before api->Init(), since the connection callback can come at once
    // on the vendor's thread and its login request uses m_pMdApi.
    std::lock_guard<std::mutex> lk(m_apiLock);
    m_pMdApi = api;
  }
  api->Init();
  return 0;
}

void CCtpMarketDataApi::Destory() { ReleaseMdApi(m_apiLock, m_pMdApi, m_pSpi); }

int CCtpMarketDataApi::ReqUserLogin() {
  if (!m_pConnectionInfo) return -1;
  return SendMdLogin<CThostFtdcReqUserLoginField>(this, m_apiLock, m_pMdApi, [](auto&) {});
}

int CCtpMarketDataApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return -1;
  return SendMdLogout<CThostFtdcUserLogoutField>(this, m_apiLock, m_pMdApi);
}

// False means only that the list was empty. True does not show that anything was sent: it is also
// returned when no id was usable or no API exists.
bool CCtpMarketDataApi::SendIds(std::vector<std::string>& ids, bool subscribe) {
  if (ids.empty()) return false;
  const std::size_t width = m_nIdSize;
  // One byte of each buffer is kept for the terminator, so a width of 31 would admit ids of up to
  // 30 characters. Rejected ids are logged here, before the lock is taken.
  CMdIdBuffers buffers(ids, width, [&](const std::string& id) {
    Log("合约代码为空或超过 " + std::to_string(width - 1) + " 个字符，未订阅：" + id.substr(0, 64));
  });
  if (buffers.Empty()) return true;
  std::lock_guard<std::mutex> lk(m_apiLock);
  if (!m_pMdApi) return true;
  if (subscribe) {
    m_pMdApi->SubscribeMarketData(buffers.Ids(), buffers.Count());
  } else {
    m_pMdApi->UnSubscribeMarketData(buffers.Ids(), buffers.Count());
  }
  return true;
}

bool CCtpMarketDataApi::SubscribeMarketData(std::vector<std::string>& ids) { return SendIds(ids, true); }

bool CCtpMarketDataApi::UnSubscribeMarketData(std::vector<std::string>& ids) { return SendIds(ids, false); }

bool CCtpMarketDataApi::Subscribe(CSubscribeInstrument* pSet) {
  if (!pSet) return false;
  std::vector<std::string> ids;
  pSet->GetSubscribe(ids);
  return SubscribeMarketData(ids);
}

}  // namespace Zelv::Venuelink

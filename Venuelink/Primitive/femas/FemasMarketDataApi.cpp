#include "Venuelink/Primitive/femas/FemasMarketDataApi.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/femas/FemasDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/Assert.h"
#include "wincompat/SafeName.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

namespace {
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  CopyGbkText(field, N, text);
}
}  // namespace

CFemasMarketDataApi::CFemasMarketDataApi()
    : CMarketDataApi(ctFemas), m_pSpi(nullptr), m_pMdApi(nullptr), m_nMajorVersion(0), m_nMinorVersion(0),
      m_nTopicId(100) {}

CFemasMarketDataApi::~CFemasMarketDataApi() { Destory(); }

void CFemasMarketDataApi::Log(const std::string& text) {
  if (Util::CMsgLogger* logger = GetLogger()) logger->OnLog(text);
}

int CFemasMarketDataApi::Init(MarketDataApiConnParam& param) {
  CConnectionInfo* info = param.m_pConnInfo;
  if (!info || !info->m_pBroker) return -1;
  m_pConnectionInfo = info;
  std::string folder = "log/md/" + wincompat::SafeFileName(info->m_strUserID);
  if (!Util::CFileSystem::CreateCurrentSubDir(folder, param.m_strError)) return -1;
  folder += "/";
  CDataBase* db = CDataBase::GetInstance();
  if (!CFemasDataBaseHelper::Of(db)) return -1;
  std::lock_guard<std::mutex> lk(m_apiLock);
  m_pMdApi = CUstpFtdcMduserApi::CreateFtdcMduserApi(folder.c_str());
  if (!m_pMdApi) return -1;
  m_pSpi = new CFemasMarketDataSpiImpl(db, this);
  m_pMdApi->RegisterSpi(m_pSpi);
  m_pMdApi->SubscribeMarketDataTopic(m_nTopicId, USTP_TERT_QUICK);
  for (const std::string& front : info->m_pBroker->m_vecQuoteFront) {
    std::string address = front;
    m_pMdApi->RegisterFront(address.data());
  }
  CUstpFtdcMduserApi::GetVersion(m_nMajorVersion, m_nMinorVersion);
  // The queue is normally set by the proxy before Init; keep the parameter's
  // when it was not.
  if (!GetMsgQueue()) SetMsgQueue(param.m_pMsgQueue);
  m_pMdApi->Init();
  return 0;
}

void CFemasMarketDataApi::Destory() {
  CUstpFtdcMduserApi* api = nullptr;
  {
    std::lock_guard<std::mutex> lk(m_apiLock);
    api = m_pMdApi;
    m_pMdApi = nullptr;
  }
  if (api) {
    api->RegisterSpi(nullptr);
    api->Release();  // no callback runs after it
  }
  delete m_pSpi;
  m_pSpi = nullptr;
}

int CFemasMarketDataApi::ReqUserLogin() {
  if (!m_pConnectionInfo || IsLoginFailed()) return -1;
  std::lock_guard<std::mutex> lk(m_apiLock);
  if (!m_pMdApi) return -1;
  CUstpFtdcReqUserLoginField f;
  std::memset(&f, 0, sizeof f);
  const char* day = m_pMdApi->GetTradingDay();
  Put(f.TradingDay, day ? std::string(day) : std::string());
  Put(f.BrokerID, m_pConnectionInfo->GetBrokerID());
  Put(f.UserID, m_pConnectionInfo->m_strUserID);
  Put(f.Password, m_pConnectionInfo->m_strPassword);
  Put(f.UserProductInfo, "v1.0");
  int result = m_pMdApi->ReqUserLogin(&f, m_nRequestId.fetch_add(1));
  volatile char* p = f.Password;
  for (std::size_t i = 0; i < sizeof f.Password; ++i) p[i] = 0;
  return result;
}

int CFemasMarketDataApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return -1;
  std::lock_guard<std::mutex> lk(m_apiLock);
  if (!m_pMdApi) return -1;
  CUstpFtdcReqUserLogoutField f;
  std::memset(&f, 0, sizeof f);
  Put(f.BrokerID, m_pConnectionInfo->GetBrokerID());
  Put(f.UserID, m_pConnectionInfo->m_strUserID);
  return m_pMdApi->ReqUserLogout(&f, m_nRequestId.fetch_add(1));
}

bool CFemasMarketDataApi::SendIds(std::vector<std::string>& ids, bool subscribe) {
  if (ids.empty()) return false;
  std::vector<std::vector<char>> buffers;
  buffers.reserve(ids.size());
  for (const std::string& id : ids) {
    std::vector<char> b(kIdSize, '\0');
    if (id.empty() || id.size() >= kIdSize || !CopyGbkText(b.data(), kIdSize, id)) {
      Log("Femas market data: instrument id \"" + id + "\" does not fit in " + std::to_string(kIdSize - 1) +
          " characters, not " + (subscribe ? "subscribed" : "unsubscribed"));
      continue;
    }
    buffers.push_back(std::move(b));
  }
  if (buffers.empty()) return true;
  std::vector<char*> ptrs;
  for (auto& b : buffers) ptrs.push_back(b.data());
  std::lock_guard<std::mutex> lk(m_apiLock);
  if (!m_pMdApi) return true;
  if (subscribe) {
    m_pMdApi->SubMarketData(ptrs.data(), static_cast<int>(ptrs.size()));
  } else {
    m_pMdApi->UnSubMarketData(ptrs.data(), static_cast<int>(ptrs.size()));
  }
  return true;
}

bool CFemasMarketDataApi::SubscribeMarketData(std::vector<std::string>& ids) { return SendIds(ids, true); }
bool CFemasMarketDataApi::UnSubscribeMarketData(std::vector<std::string>& ids) { return SendIds(ids, false); }

bool CFemasMarketDataApi::Subscribe(CSubscribeInstrument* pSet) {
  if (!pSet) return false;
  std::vector<std::string> ids;
  pSet->GetSubscribe(ids);
  return SubscribeMarketData(ids);
}

// ---- callbacks -------------------------------------------------------------------------

CFemasMarketDataSpiImpl::CFemasMarketDataSpiImpl(CDataBase* pDataBase, CFemasMarketDataApi* pAdapter)
    : m_pDataBase(pDataBase), m_pAdapter(pAdapter), m_pFemasDataBaseHelper(CFemasDataBaseHelper::Of(pDataBase)) {
  ZELV_ASSERT(m_pDataBase && m_pFemasDataBaseHelper);
}

CFemasMarketDataSpiImpl::~CFemasMarketDataSpiImpl() = default;

void CFemasMarketDataSpiImpl::OnFrontConnected() {
  if (m_pAdapter->IsLoginFailed()) return;
  m_pAdapter->ReqUserLogin();
}

void CFemasMarketDataSpiImpl::OnFrontDisconnected(int) {
  m_pAdapter->m_nConnStatus = csDisconnected;
  if (m_pFemasDataBaseHelper) m_pAdapter->AddMarketDataMsg(m_pFemasDataBaseHelper->OnFrontDisconnected(m_pAdapter));
}

void CFemasMarketDataSpiImpl::OnRspError(CUstpFtdcRspInfoField* pRspInfo, int, bool) {
  if (m_pFemasDataBaseHelper) m_pAdapter->AddMarketDataMsg(m_pFemasDataBaseHelper->WriteError(m_pAdapter, pRspInfo));
}

void CFemasMarketDataSpiImpl::OnRspUserLogin(CUstpFtdcRspUserLoginField* pRspUserLogin,
                                             CUstpFtdcRspInfoField* pRspInfo, int, bool bIsLast) {
  if (!bIsLast || !m_pFemasDataBaseHelper) return;
  if (pRspInfo && pRspInfo->ErrorID != 0) {
    m_pAdapter->AddMarketDataMsg(m_pFemasDataBaseHelper->WriteError(m_pAdapter, pRspInfo));
    m_pAdapter->m_nConnStatus = csDisconnected;
    m_pAdapter->SetLoginFailed();
    return;
  }
  m_pAdapter->m_nConnStatus = csReady;
  m_pAdapter->AddMarketDataMsg(m_pFemasDataBaseHelper->WriteMdLogin(m_pAdapter, pRspUserLogin));
  m_pAdapter->ReSubscribe();
}

void CFemasMarketDataSpiImpl::OnRtnDepthMarketData(CUstpFtdcDepthMarketDataField* pDepthMarketData) {
  if (m_pFemasDataBaseHelper)
    m_pAdapter->AddMarketDataMsg(m_pFemasDataBaseHelper->WriteDepthMarketData(m_pAdapter, pDepthMarketData));
}

}  // namespace Zelv::Venuelink

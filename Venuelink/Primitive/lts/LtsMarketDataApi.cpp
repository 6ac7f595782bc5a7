/*
 * Runs the quote connection to LTS. Init takes the connection data, creates the vendor API with
 * its callback object, registers the fronts and starts it; login, logout and subscriptions then go
 * through the same API pointer. That pointer is guarded by m_apiLock, because Destory may release
 * it while another thread is sending. The callback object is given the database and the LTS
 * writer, so both must exist before the API is created.
 */
#include "Venuelink/Primitive/lts/LtsMarketDataApi.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/lts/LtsDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/quote/MarketDataApiParts.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

CLtsMarketDataApi::CLtsMarketDataApi() : CMarketDataApi(ctLts), m_pSpi(nullptr), m_pMdApi(nullptr) {}

// This also runs for an object that was never started, with both pointers still null.
CLtsMarketDataApi::~CLtsMarketDataApi() { Destory(); }

void CLtsMarketDataApi::Log(const std::string& text) {
  if (Util::CMsgLogger* logger = GetLogger()) logger->OnLog(text);
}

int CLtsMarketDataApi::Init(MarketDataApiConnParam& param) {
  std::string folder;
  if (!TakeMdConnection(this, param, folder)) return -1;
  CDataBase* db = CDataBase::GetInstance();
  CLtsDataBaseHelper* helper = CLtsDataBaseHelper::Of(db);
  // Checked before anything is created, so this failure leaves nothing to release.
  if (!helper) return -1;
  std::lock_guard<std::mutex> lk(m_apiLock);
  m_pMdApi = CSecurityFtdcMdApi::CreateFtdcMdApi(folder.c_str());
  if (!m_pMdApi) return -1;
  m_pSpi = new CLtsMarketDataSpiImpl(db, helper, this);
  // Callbacks, fronts and message queue are all in place before the API's Init, since it starts
  // the connection and callbacks can come from then on.
  m_pMdApi->RegisterSpi(m_pSpi);
  RegisterMdFronts(m_pMdApi, m_pConnectionInfo);
  // A queue that is already set is kept; the one in param only fills a gap.
  if (!GetMsgQueue()) SetMsgQueue(param.m_pMsgQueue);
  m_pMdApi->Init();
  return 0;
}

void CLtsMarketDataApi::Destory() { ReleaseMdApi(m_apiLock, m_pMdApi, m_pSpi); }

int CLtsMarketDataApi::ReqUserLogin() {
  // After a failed login the request is refused, so a reconnect does not send the same credentials
  // again.
  if (!m_pConnectionInfo || IsLoginFailed()) return -1;
  return SendMdLogin<CSecurityFtdcReqUserLoginField>(this, m_apiLock, m_pMdApi, [](auto&) {});
}

int CLtsMarketDataApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return -1;
  return SendMdLogout<CSecurityFtdcUserLogoutField>(this, m_apiLock, m_pMdApi);
}

// Codes alone are not enough here, as the LTS call also wants their exchange; Subscribe takes them
// grouped that way.
bool CLtsMarketDataApi::SubscribeMarketData(std::vector<std::string>&) { return false; }
bool CLtsMarketDataApi::UnSubscribeMarketData(std::vector<std::string>&) { return false; }

bool CLtsMarketDataApi::Subscribe(CSubscribeInstrument* pSet) {
  if (!pSet) return false;
  for (const auto& [exchange, codes] : pSet->m_mapSubscribe) {
    // The callback receives the codes that the buffers turn down: a code of 20 characters is
    // logged and left out, and the rest of its group still goes out.
    CMdIdBuffers buffers(codes, kIdSize, [&](const std::string& id) {
      if (id.empty()) return;  // nothing to subscribe, nothing to say
      Log("LTS 行情：合约代码 \"" + id + "\" 超过 19 个字符，未订阅");
    });
    if (buffers.Empty()) continue;
    // The API wants a writable char pointer and the map key is const, hence the copy.
    std::string ex = exchange;
    // The lock is taken anew for each exchange, so the API may be released between two groups and
    // the pointer is tested every time.
    std::lock_guard<std::mutex> lk(m_apiLock);
    if (!m_pMdApi) return true;
    m_pMdApi->SubscribeMarketData(buffers.Ids(), buffers.Count(), ex.data());
  }
  return true;
}

// ---- callbacks -------------------------------------------------------------------------

CLtsMarketDataSpiImpl::CLtsMarketDataSpiImpl(CDataBase* pDataBase, CLtsDataBaseHelper* pLtsHelper,
                                             CLtsMarketDataApi* pAdapter)
    : m_pDataBase(pDataBase), m_pLtsHelper(pLtsHelper), m_pAdapter(pAdapter) {
  ZELV_ASSERT(m_pDataBase && m_pLtsHelper);
}

CLtsMarketDataSpiImpl::~CLtsMarketDataSpiImpl() = default;

}  // namespace Zelv::Venuelink

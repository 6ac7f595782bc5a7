/*
 * Connects to the Femas quote API: creates the vendor object and its callback object, logs in and
 * out, and sends subscriptions. m_apiLock guards the vendor pointer, so a request on one thread
 * cannot meet its release on another. Init must register callbacks, topic and fronts before it
 * starts the vendor object; without a vendor object, subscriptions are accepted but send nothing.
 */
#include "Venuelink/Primitive/femas/FemasMarketDataApi.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/femas/FemasDataBaseHelper.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/quote/MarketDataApiParts.h"
#include "Venuelink/trade/ApiText.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

CFemasMarketDataApi::CFemasMarketDataApi()
    : CMarketDataApi(ctFemas), m_pSpi(nullptr), m_pMdApi(nullptr), m_nMajorVersion(0), m_nMinorVersion(0),
      m_nTopicId(100) {}

CFemasMarketDataApi::~CFemasMarketDataApi() { Destory(); }

void CFemasMarketDataApi::Log(const std::string& text) {
  if (Util::CMsgLogger* logger = GetLogger()) logger->OnLog(text);
}

int CFemasMarketDataApi::Init(MarketDataApiConnParam& param) {
  std::string folder;
  if (!TakeMdConnection(this, param, folder)) return -1;
  CDataBase* db = CDataBase::GetInstance();
  // Checked before anything is created, as the callback object asserts that this helper exists.
  if (!CFemasDataBaseHelper::Of(db)) return -1;
  std::lock_guard<std::mutex> lk(m_apiLock);
  m_pMdApi = CUstpFtdcMduserApi::CreateFtdcMduserApi(folder.c_str());
  if (!m_pMdApi) return -1;
  m_pSpi = new CFemasMarketDataSpiImpl(db, this);
  // Registered before the vendor's Init, which starts the connection: a callback could otherwise
  // arrive with no receiver.
  m_pMdApi->RegisterSpi(m_pSpi);
  m_pMdApi->SubscribeMarketDataTopic(m_nTopicId, USTP_TERT_QUICK);
  RegisterMdFronts(m_pMdApi, m_pConnectionInfo);
  CUstpFtdcMduserApi::GetVersion(m_nMajorVersion, m_nMinorVersion);
  // The queue is normally set by the proxy before Init; keep the parameter's
  // when it was not.
  if (!GetMsgQueue()) SetMsgQueue(param.m_pMsgQueue);
  m_pMdApi->Init();
  return 0;
}

void CFemasMarketDataApi::Destory() { ReleaseMdApi(m_apiLock, m_pMdApi, m_pSpi); }

int CFemasMarketDataApi::ReqUserLogin() {
  if (!m_pConnectionInfo || IsLoginFailed()) return -1;
  return SendMdLogin<CUstpFtdcReqUserLoginField>(this, m_apiLock, m_pMdApi, [this](CUstpFtdcReqUserLoginField& f) {
    // The day may come back as a null pointer; an empty text is sent then.
    const char* day = m_pMdApi->GetTradingDay();
    PutText(f.TradingDay, day ? day : "");
    PutText(f.UserProductInfo, "v1.0");
  });
}

int CFemasMarketDataApi::ReqUserLogOut() {
  if (!m_pConnectionInfo) return -1;
  return SendMdLogout<CUstpFtdcReqUserLogoutField>(this, m_apiLock, m_pMdApi);
}

// False means only that the list was empty. True does not promise a request: it is also returned
// when every id was too long or no vendor object exists.
bool CFemasMarketDataApi::SendIds(std::vector<std::string>& ids, bool subscribe) {
  if (ids.empty()) return false;
  // One place of kIdSize is kept for the terminating zero, so an id may have kIdSize - 1
  // characters; longer ones are logged and left out.
  CMdIdBuffers buffers(ids, kIdSize, [&](const std::string& id) {
    Log("Femas 行情：合约代码 \"" + id + "\" 超过 " + std::to_string(kIdSize - 1) + " 个字符，" +
        (subscribe ? "未订阅" : "未退订"));
  });
  if (buffers.Empty()) return true;
  // Taken only now, so that building the buffers and logging do not hold up other users of the
  // vendor object.
  std::lock_guard<std::mutex> lk(m_apiLock);
  if (!m_pMdApi) return true;
  if (subscribe) {
    m_pMdApi->SubMarketData(buffers.Ids(), buffers.Count());
  } else {
    m_pMdApi->UnSubMarketData(buffers.Ids(), buffers.Count());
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

}  // namespace Zelv::Venuelink

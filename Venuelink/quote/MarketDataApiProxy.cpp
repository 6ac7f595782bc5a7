/*
 * Holds at most one market data adapter and forwards subscriptions and status questions to it.
 * CreateApi picks the adapter by client type, gives it the message queue and starts it; DestoryApi
 * stops and deletes it, after which another can be created. Instruments subscribed while there is
 * no adapter collect in m_pending, and the next CreateApi hands them over. Each method here that
 * touches the adapter holds m_lock for its whole run, so none of them meets an adapter that
 * another is deleting.
 */
#include "Venuelink/quote/MarketDataApiProxy.h"

#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Venuelink/Primitive/bq/BqMarketDataApi.h"
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"
#include "Venuelink/Primitive/femas/FemasMarketDataApi.h"
#include "Venuelink/Primitive/lts/LtsMarketDataApi.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "wincompat/Assert.h"

namespace Zelv::Venuelink {

namespace {
std::atomic<CMarketDataApiProxy::AdapterFactory> g_factory{nullptr};
}

// Returns the factory that was set before, so that a caller can put it back; null brings back the
// built-in switch.
CMarketDataApiProxy::AdapterFactory CMarketDataApiProxy::SetAdapterFactory(AdapterFactory factory) {
  return g_factory.exchange(factory);
}

CMarketDataApi* CMarketDataApiProxy::CreateAdapter(int clientType) {
  if (AdapterFactory f = g_factory.load()) return f(clientType);
  // The broker adapters register themselves here as they are built.
  switch (clientType) {
    case Dealcore::ctProxy: return new CBqMarketDataApi();
    case Dealcore::ctCtp: return new CCtpMarketDataApi();
    case Dealcore::ctFemas: return new CFemasMarketDataApi();
    case Dealcore::ctLts: return new CLtsMarketDataApi();
    default: break;
  }
  return nullptr;
}

CMarketDataApiProxy::CMarketDataApiProxy() : m_pMarketDataApi(nullptr) {}

CMarketDataApiProxy::~CMarketDataApiProxy() { DestoryApi(); }

bool CMarketDataApiProxy::CreateApi(int clientType, MarketDataApiConnParam& param) {
  std::lock_guard<std::mutex> lk(m_lock);
  ZELV_ASSERT(m_pMarketDataApi.load() == NULL);
  if (m_pMarketDataApi.load()) return false;
  using namespace Dealcore;
  // The type is tested before CreateAdapter, so a factory too is asked only for these four types.
  bool known = clientType == ctProxy || clientType == ctCtp || clientType == ctFemas || clientType == ctLts;
  CMarketDataApi* api = known ? CreateAdapter(clientType) : nullptr;
  if (!api) return false;
  api->m_nClientType = clientType;
  api->m_nProviderId = param.m_nProviderId;
  // The queue is set before the vendor API starts (Init), so nothing the
  // adapter receives is lost.
  api->SetMsgQueue(param.m_pMsgQueue);
  m_pMarketDataApi.store(api);
  // The adapter stays in place when Init fails: the caller gets false, and a new CreateApi is
  // turned down until DestoryApi has run.
  bool ok = api->Init(param) >= 0;
  if (m_pending.GetCount() > 0) {
    // Recorded as well as sent, because ReSubscribe sends the recorded set at each login.
    api->AddSubscribe(&m_pending);
    api->Subscribe(&m_pending);
    m_pending = CSubscribeInstrument();
  }
  return ok;
}

bool CMarketDataApiProxy::DestoryApi() {
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  if (!api) return false;
  // Taken away before the adapter stops: AddMarketDataMsg deletes what still arrives once it finds
  // no queue.
  api->SetMsgQueue(nullptr);
  api->Destory();
  m_pMarketDataApi.store(nullptr);
  delete api;
  return true;
}

void CMarketDataApiProxy::Subscribe(Dealcore::CSubscribeInstrument* pSet) {
  if (!pSet) return;
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  if (!api) {
    m_pending.AddSubscribe(pSet);  // sent when the adapter exists
    return;
  }
  api->AddSubscribe(pSet);
  api->Subscribe(pSet);
}

void CMarketDataApiProxy::UnSubscribe(Dealcore::CSubscribeInstrument* pSet) {
  if (!pSet) return;
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  if (!api) {
    m_pending.UnSubscribe(pSet);
    return;
  }
  // Without this the next login would subscribe these instruments again.
  api->UnAddSubscribe(pSet);
  std::vector<std::string> ids;
  pSet->GetSubscribe(ids);
  api->UnSubscribeMarketData(ids);
}

std::string CMarketDataApiProxy::GetKey() {
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  return api ? api->GetKey() : std::string();
}

int CMarketDataApiProxy::GetClientId() {
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  return api ? api->m_nProviderId : -1;
}

int CMarketDataApiProxy::GetConnStatus() {
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  return api ? api->GetConnStatus() : 0;
}

int CMarketDataApiProxy::GetType() {
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  return api ? api->m_nClientType : 0;
}

int CMarketDataApiProxy::GetSubscribeCount() {
  std::lock_guard<std::mutex> lk(m_lock);
  CMarketDataApi* api = m_pMarketDataApi.load();
  return api ? api->GetSubscribeCount() : 0;
}

}  // namespace Zelv::Venuelink

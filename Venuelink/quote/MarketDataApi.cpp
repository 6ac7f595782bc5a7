#include "Venuelink/quote/MarketDataApi.h"

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Dealcore/util/MsgQueue.h"

namespace Zelv::Venuelink {

CMarketDataApi::CMarketDataApi(int clientType)
    : CDataApi(clientType), m_pMsgQueue(nullptr), m_bReSubscribe(false) {
  m_nApiType = Dealcore::atMarketData;
}

CMarketDataApi::~CMarketDataApi() = default;

std::string CMarketDataApi::GetKey() {
  if (!m_pConnectionInfo || !m_pConnectionInfo->m_pBroker) return {};
  const Dealcore::CBroker& b = *m_pConnectionInfo->m_pBroker;
  return std::to_string(b.m_nPlatformType) + "_" + b.m_strBrokerID + "_" + std::to_string(m_nProviderId);
}

void CMarketDataApi::AddMarketDataMsg(Util::CMsg* pMsg) {
  if (!pMsg) return;
  if (Util::CMsgQueue* q = m_pMsgQueue.load()) {
    q->Push(pMsg);
  } else {
    delete pMsg;
  }
}

void CMarketDataApi::ReSubscribe() {
  // Every login sends the whole set, the first one too: instruments handed
  // to an adapter before its first login (an adapter the client opens for
  // more instruments) were sent before the broker could take them.
  Dealcore::CSubscribeInstrument all = GetSubscribe();
  if (all.GetCount() > 0) Subscribe(&all);
  m_bReSubscribe.store(true);
}

int CMarketDataApi::GetSubscribeCount() const {
  std::lock_guard<std::mutex> lk(m_subLock);
  return m_subscribe.GetCount();
}

void CMarketDataApi::AddSubscribe(const Dealcore::CSubscribeInstrument* pSet) {
  if (!pSet) return;
  std::lock_guard<std::mutex> lk(m_subLock);
  m_subscribe.AddSubscribe(pSet);
}

void CMarketDataApi::UnAddSubscribe(const Dealcore::CSubscribeInstrument* pSet) {
  if (!pSet) return;
  std::lock_guard<std::mutex> lk(m_subLock);
  m_subscribe.UnSubscribe(pSet);
}

Dealcore::CSubscribeInstrument CMarketDataApi::GetSubscribe() const {
  std::lock_guard<std::mutex> lk(m_subLock);
  return m_subscribe;
}

}  // namespace Zelv::Venuelink

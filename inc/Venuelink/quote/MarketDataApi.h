// The base of the market-data adapters.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"
#include "Venuelink/trade/ApiConnParam.h"

namespace Zelv::Util {
class CMsg;
class CMsgQueue;
}  // namespace Zelv::Util

namespace Zelv::Venuelink {

// Not copyable (its data-API base is not). The queue pointer and the
// subscription set may be used from several threads.
// The calls every market-data adapter makes in its own way, declared once:
// an adapter's class names ZELV_MARKET_DATA_API_CALLS() where it overrides
// them.
#define ZELV_MARKET_DATA_API_CALLS() \
  int Init(MarketDataApiConnParam& param) override; \
  void Destory() override; \
  int ReqUserLogin() override; \
  int ReqUserLogOut() override; \
  bool SubscribeMarketData(std::vector<std::string>& ids) override; \
  bool UnSubscribeMarketData(std::vector<std::string>& ids) override; \
  bool Subscribe(Dealcore::CSubscribeInstrument* pSet) override;

class CMarketDataApi : public Dealcore::CDataApi {
 public:
  explicit CMarketDataApi(int clientType);
  CMarketDataApi(const CMarketDataApi&) = delete;
  CMarketDataApi& operator=(const CMarketDataApi&) = delete;
  ~CMarketDataApi() override;

  // "<platform type>_<broker id>_<provider id>"; empty without a broker.
  std::string GetKey() override;

  virtual int Init(MarketDataApiConnParam& param) = 0;
  virtual void Destory() = 0;
  virtual int ReqUserLogin() = 0;
  virtual int ReqUserLogOut() = 0;
  virtual bool SubscribeMarketData(std::vector<std::string>& ids) = 0;
  virtual bool UnSubscribeMarketData(std::vector<std::string>& ids) = 0;
  virtual bool Subscribe(Dealcore::CSubscribeInstrument* pSet) = 0;

  // Pushes onto the market-data queue; frees the message without one.
  void AddMarketDataMsg(Util::CMsg* pMsg);
  // After every successful login: the whole set the adapter holds (at the
  // first login, what was handed over before it).
  void ReSubscribe();
  int GetSubscribeCount() const;
  void AddSubscribe(const Dealcore::CSubscribeInstrument* pSet);
  void UnAddSubscribe(const Dealcore::CSubscribeInstrument* pSet);
  // A copy of the subscription set.
  Dealcore::CSubscribeInstrument GetSubscribe() const;

  void SetMsgQueue(Util::CMsgQueue* pQueue) { m_pMsgQueue.store(pQueue); }
  Util::CMsgQueue* GetMsgQueue() const { return m_pMsgQueue.load(); }

 protected:
  std::atomic<Util::CMsgQueue*> m_pMsgQueue;  // not owned
  std::atomic<bool> m_bReSubscribe;
  Dealcore::CSubscribeInstrument m_subscribe;  // guarded by m_subLock
  mutable std::mutex m_subLock;
};

}  // namespace Zelv::Venuelink

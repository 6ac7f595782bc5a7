// The framework's handle on one market-data connection: creates the adapter
// of the client type, forwards subscriptions, destroys the adapter.
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Venuelink/trade/ApiConnParam.h"

namespace Zelv::Venuelink {

class CMarketDataApi;

class CMarketDataApiProxy {
 public:
  // Creates the market-data adapter of a client type (null: none).
  using AdapterFactory = CMarketDataApi* (*)(int clientType);

  CMarketDataApiProxy();
  CMarketDataApiProxy(const CMarketDataApiProxy&) = delete;
  CMarketDataApiProxy& operator=(const CMarketDataApiProxy&) = delete;
  virtual ~CMarketDataApiProxy();

  // False for a type without adapter (4 and unknown values) and when the
  // adapter's Init fails (the adapter stays for DestoryApi). Subscriptions
  // handed over before are sent once the adapter exists.
  bool CreateApi(int clientType, MarketDataApiConnParam& param);
  // Detaches the queue (the caller's), releases and deletes the adapter.
  bool DestoryApi();
  void Subscribe(Dealcore::CSubscribeInstrument* pSet);
  void UnSubscribe(Dealcore::CSubscribeInstrument* pSet);
  std::string GetKey();
  int GetClientId();
  int GetConnStatus();
  int GetType();
  int GetSubscribeCount();

  // The factory CreateApi uses; answers the previous one (null: built-in).
  static AdapterFactory SetAdapterFactory(AdapterFactory factory);
  static CMarketDataApi* CreateAdapter(int clientType);

 private:
  std::atomic<CMarketDataApi*> m_pMarketDataApi;  // owned
  std::mutex m_lock;  // serialises create, destroy and subscriptions
  Dealcore::CSubscribeInstrument m_pending;  // handed over before the adapter
};

}  // namespace Zelv::Venuelink

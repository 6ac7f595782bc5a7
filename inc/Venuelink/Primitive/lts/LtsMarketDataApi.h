// The LTS securities market-data adapter (client type 5): logs in to the
// broker's quote fronts and subscribes instrument ids exchange by exchange
// (one vendor call per exchange with its own ids); every quote becomes a
// stored quote and a message 78. After a reconnection the login subscribes
// the whole set again. The id-list operations do nothing: the API needs the
// exchange of every id.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Venuelink/Primitive/ctp/SpiChainBase.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "lts/LtsApi.h"

namespace Zelv::Venuelink {

class CDataBase;
class CLtsDataBaseHelper;
class CLtsMarketDataApi;

// The vendor records of the shared callbacks.
struct LtsMdRecords {
  using RspInfo = CSecurityFtdcRspInfoField;
  using Login = CSecurityFtdcRspUserLoginField;
  using Depth = CSecurityFtdcDepthMarketDataField;
};

// Every callback it handles is the shared market-data callbacks'.
class CLtsMarketDataSpiImpl : public CFtdcMdSpiBase<CLtsMarketDataSpiImpl, CSecurityFtdcMdSpi, LtsMdRecords> {
 public:
  CLtsMarketDataSpiImpl(CDataBase* pDataBase, CLtsDataBaseHelper* pLtsHelper, CLtsMarketDataApi* pAdapter);
  ~CLtsMarketDataSpiImpl() override;

  CDataBase* m_pDataBase;
  CLtsDataBaseHelper* m_pLtsHelper;
  CLtsMarketDataApi* m_pAdapter;  // not owned

 private:
  friend CFtdcMdSpiBase;
  CLtsDataBaseHelper* Writer() const { return m_pLtsHelper; }
};

class CLtsMarketDataApi : public CMarketDataApi {
 public:
  static constexpr std::size_t kIdSize = 20;

  CLtsMarketDataApi();
  ~CLtsMarketDataApi() override;

  // SubscribeMarketData, UnSubscribeMarketData: nothing is sent (false).
  // Subscribe: one vendor call per exchange of the set; an id longer than 19 characters is
  //   refused with a log line. False for a null set.
  ZELV_MARKET_DATA_API_CALLS()

  bool IsLoginFailed() const { return m_bLoginFailed.load(); }
  void SetLoginFailed() { m_bLoginFailed.store(true); }
  void Log(const std::string& text);

  CLtsMarketDataSpiImpl* m_pSpi;  // owned
  CSecurityFtdcMdApi* m_pMdApi;   // guarded by m_apiLock

 private:
  std::mutex m_apiLock;
  std::atomic<bool> m_bLoginFailed{false};
};

}  // namespace Zelv::Venuelink

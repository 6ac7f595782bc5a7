// The Femas market-data adapter (client type 3): logs in to the broker's
// quote fronts, subscribes instrument ids (topic 100) and turns every quote
// into a stored quote (exchange "CFFEX") and a message 78 on the market-data
// queue. After every reconnection the login subscribes the whole set again.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Venuelink/Primitive/ctp/SpiChainBase.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "femas/FemasApi.h"

namespace Zelv::Venuelink {

class CDataBase;
class CFemasDataBaseHelper;
class CFemasMarketDataApi;

// The vendor records of the shared callbacks.
struct FemasMdRecords {
  using RspInfo = CUstpFtdcRspInfoField;
  using Login = CUstpFtdcRspUserLoginField;
  using Depth = CUstpFtdcDepthMarketDataField;
};

// Every callback it handles is the shared market-data callbacks'.
class CFemasMarketDataSpiImpl
    : public CFtdcMdSpiBase<CFemasMarketDataSpiImpl, CUstpFtdcMduserSpi, FemasMdRecords> {
 public:
  CFemasMarketDataSpiImpl(CDataBase* pDataBase, CFemasMarketDataApi* pAdapter);
  ~CFemasMarketDataSpiImpl() override;

  CDataBase* m_pDataBase;
  CFemasMarketDataApi* m_pAdapter;  // not owned
  CFemasDataBaseHelper* m_pFemasDataBaseHelper;

 private:
  friend CFtdcMdSpiBase;
  CFemasDataBaseHelper* Writer() const { return m_pFemasDataBaseHelper; }
};

class CFemasMarketDataApi : public CMarketDataApi {
 public:
  // The width of a subscription id buffer (ids of at most 19 characters).
  static constexpr std::size_t kIdSize = 20;

  CFemasMarketDataApi();
  ~CFemasMarketDataApi() override;

  // Init: -1 without a connection or broker, or when the flow folder "log/md/<user id>"
  //   cannot be created; 0 once the vendor API runs.
  // SubscribeMarketData: false for an empty list. An id longer than 19 characters is
  //   refused with a log line; the others are sent.
  ZELV_MARKET_DATA_API_CALLS()

  bool IsLoginFailed() const { return m_bLoginFailed.load(); }
  void SetLoginFailed() { m_bLoginFailed.store(true); }
  void Log(const std::string& text);

  CFemasMarketDataSpiImpl* m_pSpi;  // owned
  CUstpFtdcMduserApi* m_pMdApi;     // guarded by m_apiLock; released by Destory
  int m_nMajorVersion;
  int m_nMinorVersion;
  int m_nTopicId;

 private:
  bool SendIds(std::vector<std::string>& ids, bool subscribe);

  std::mutex m_apiLock;
  std::atomic<bool> m_bLoginFailed{false};
};

}  // namespace Zelv::Venuelink

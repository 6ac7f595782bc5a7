// The CTP market-data adapter (client type 2): logs in to the broker's quote
// fronts, subscribes instrument ids, and turns every depth-market-data
// callback into a stored quote and a message 78 on the market-data queue.
// After every reconnection the login subscribes the whole subscription set
// again. A login refused by the broker is final until the adapter is created
// again: automatic reconnections do not log in once more.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Venuelink/Primitive/ctp/SpiImplBase.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "ctp/CtpApi.h"

namespace Zelv::Venuelink {

class CDataBase;
class CCtpDataBaseHelper;
class CCtpMarketDataApi;

class CCtpMarketDataSpiImpl : public CThostFtdcMdSpi, public CSpiImplBase {
 public:
  explicit CCtpMarketDataSpiImpl(CCtpMarketDataApi* pApi);
  ~CCtpMarketDataSpiImpl() override;

  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                      bool bIsLast) override;
  void OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) override;

  CDataBase* m_pDataBase;
  CCtpMarketDataApi* m_pApi;
  CCtpDataBaseHelper* m_pCtpHelper;

 protected:
  // For an adapter that shares these callbacks with its own record writer
  // (the proxy adapter).
  CCtpMarketDataSpiImpl(CCtpMarketDataApi* pApi, CCtpDataBaseHelper* pHelper);
};

class CCtpMarketDataApi : public CMarketDataApi {
 public:
  // The width of a subscription id buffer (ids of at most 31 characters).
  static constexpr std::size_t kIdSize = 32;

  CCtpMarketDataApi();
  ~CCtpMarketDataApi() override;

  // Init: -1 without a connection or broker, or when the flow folder "log/md/<investor id>"
  //   cannot be created; 0 once the vendor API runs.
  // Destory: unregisters the callback object, releases the vendor API (no callback runs
  //   after it) and deletes the callback object.
  // SubscribeMarketData: false for an empty list (nothing is called). An id longer than 31
  //   characters is refused with a log line, the others are sent.
  ZELV_MARKET_DATA_API_CALLS()

  // Login refused: no further automatic login.
  bool IsLoginFailed() const { return m_bLoginFailed.load(); }
  void SetLoginFailed() { m_bLoginFailed.store(true); }
  // The flow folder the vendor API was created with (after Init).
  const std::string& GetFlowPath() const { return m_strFlowPath; }
  void Log(const std::string& text);

  CCtpMarketDataSpiImpl* m_pSpi;  // owned
  CThostFtdcMdApi* m_pMdApi;      // guarded by m_apiLock; released by Destory

 private:
  // Calls the vendor's subscribe or unsubscribe with bounded id buffers.
  bool SendIds(std::vector<std::string>& ids, bool subscribe);

  std::atomic<bool> m_bLoginFailed{false};

 protected:
  // An adapter of another client type built on this one (the proxy's).
  explicit CCtpMarketDataApi(int clientType);

  // The width of this adapter's id buffers (the proxy's are narrower).
  std::size_t m_nIdSize = kIdSize;
  std::mutex m_apiLock;
  std::string m_strFlowPath;
};

}  // namespace Zelv::Venuelink

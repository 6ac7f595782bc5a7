// The proxy market-data adapter (client type 1): the CTP market-data adapter
// over the market-data proxy client feedquay. The client is created by
// CBqMdApi::CreateBqMdApi (flow folder "log/md/" + the user id as a safe
// file name); subscription ids go out in 20-byte buffers (at most 19
// characters; a longer id is refused whole with a log line); the login
// message 50 is written with client type 1. Destory unregisters the callback
// object and calls the client's Release, which stops its threads and
// destroys it: one client object per adapter life, none left behind.
#pragma once
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"
#include "feedquay/BqMdApi.h"

namespace Zelv::Venuelink {

class CBqDataBaseHelper;
class CBqMarketDataApi;

class CBqMarketDataSpiImpl : public CCtpMarketDataSpiImpl, public CBqMdSpi {
 public:
  explicit CBqMarketDataSpiImpl(CBqMarketDataApi* pApi);
  ~CBqMarketDataSpiImpl() override;

  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo, int nRequestID,
                      bool bIsLast) override;
  void OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) override;

  CBqDataBaseHelper* m_pBqHelper;
};

class CBqMarketDataApi : public CCtpMarketDataApi {
 public:
  // The width of a subscription id buffer of the proxy.
  static constexpr std::size_t kBqIdSize = 20;

  CBqMarketDataApi();
  ~CBqMarketDataApi() override;

  // -1 without a connection or broker, or when the flow folder cannot be
  // created; 0 once the client runs.
  int Init(MarketDataApiConnParam& param) override;
};

}  // namespace Zelv::Venuelink

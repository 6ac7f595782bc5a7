// The LTS securities trade adapter (client type 5). Start-up chain: front
// connected -> login -> trading account -> exchanges -> instruments ->
// positions -> orders -> trades -> connected (connection status 4, API
// status 14). Orders go out at once under the order mutex, their limit price
// as a decimal text with the instrument's decimals; the broker API sends no
// cancels, so a cancel answers -1 with a log line. Order and trade returns
// go through the shared return writers while the connection is ready.
//
// API status: 14 once connected, after an order or trade return and when an
// insert call returns; 2 at a front disconnection; -2 for a refused login,
// final until the adapter is created again.
#pragma once
#include <cstdint>
#include <string>

#include "Venuelink/Primitive/ctp/SpiChainBase.h"
#include "Venuelink/trade/TradeApi.h"
#include "lts/LtsApi.h"

namespace Zelv::Dealcore {
class CInstrument;
}

namespace Zelv::Venuelink {

class CDataBase;
class CLtsDataBaseHelper;
class CLtsTradeApi;

// The vendor records of the shared callbacks.
struct LtsTradeRecords {
  using Writer = CLtsDataBaseHelper;
  using RspInfo = CSecurityFtdcRspInfoField;
  using Login = CSecurityFtdcRspUserLoginField;
  using Exchange = CSecurityFtdcExchangeField;
  using Instrument = CSecurityFtdcInstrumentField;
  using Position = CSecurityFtdcInvestorPositionField;
  using Order = CSecurityFtdcOrderField;
  using Trade = CSecurityFtdcTradeField;
};

// The front, login, exchange, instrument, position, order and trade answers
// and the returns are the shared callbacks'.
class CLtsTradeSpiImpl : public CFtdcTradeSpiBase<CLtsTradeSpiImpl, CSecurityFtdcTraderSpi, LtsTradeRecords> {
 public:
  CLtsTradeSpiImpl(CLtsTradeApi* pAdapter, CDataBase* pDataBase);
  ~CLtsTradeSpiImpl() override;

  // The chain asks the funds after the login, before the trades
  // (AgainAnswered).
  static constexpr bool kFundsAfterTrades = false;

  void OnRspQryTradingAccount(CSecurityFtdcTradingAccountField* pTradingAccount, CSecurityFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) override;
  void OnErrRtnOrderInsert(CSecurityFtdcInputOrderField* pInputOrder, CSecurityFtdcRspInfoField* pRspInfo) override;

  bool m_bFirstInstrument = true;
  bool m_bFirstPosition = true;
  bool m_bFirstOrder = true;
  bool m_bFirstTrade = true;
  CLtsTradeApi* m_pAdapter;  // not owned
  CDataBase* m_pDataBase;    // the singleton
  CLtsDataBaseHelper* m_pLtsHelper;

 private:
  friend CFtdcTradeSpiBase;
  CLtsDataBaseHelper* Writer() const { return m_pLtsHelper; }
  // The login keeps the front and session, the largest order reference and
  // the trading day, and goes on with the account; the trades end the chain.
  void KeepLogin(const CSecurityFtdcRspUserLoginField& login);
  void AfterLogin();
  void AfterTrades();
};

class CLtsTradeApi : public CTradeApi {
 public:
  CLtsTradeApi();
  ~CLtsTradeApi() override;

  // ReqQryDepthMarketData: queued, then dropped by the request thread (the API has no such query).
  // ReqOrderInsert: under the order mutex: the next order reference ("%012lld") becomes the
  //   order's reference, the order row is written, the vendor is called; -1 with a log line
  //   when no reference can be given or the price has no text; a refused call removes the
  //   rows written for it.
  // ReqOrderAction: the broker API sends no cancels: -1 and a log line.
  ZELV_TRADE_API_CALLS()
  // The broker answers no position details: the lots come with the
  // positions.
  void SendLotsQuery() override;

  // The limit-price text of an order: the instrument's FormatPrice, with 4
  // decimals when the instrument's decimal count is 0 for a tick below 1,
  // and 4 decimals without an instrument.
  static std::string PriceText(const Dealcore::CInstrument* pInstrument, double price);
  void SetMaxOrderRef(const std::string& maxOrderRef);
  const std::string& GetFlowPath() const { return m_strFlowPath; }

  CLtsTradeSpiImpl* m_pSpi;              // owned
  CSecurityFtdcTraderApi* m_pTraderApi;  // released by Destory

 private:
  bool NextOrderRef(std::string& ref);
  std::string m_strFlowPath;
};

}  // namespace Zelv::Venuelink

// The Femas trade adapter (client type 3): one futures account at a broker
// offering the Femas API, China Financial Futures Exchange only ("CFFEX").
// Start-up chain: front connected -> login -> user investor -> exchanges ->
// instruments -> positions -> orders -> trades -> investor account ->
// connected (connection status 4, API status 14). Orders and cancels go out
// at once under the order mutex; every other request is queued for the
// request thread.
//
// The broker's investor id (user-investor answer) is kept in a field of its
// own: the connection's user id stays the login id (login, flow folder,
// message stamp and account row use it) and the query records carry the
// investor id once known.
//
// API status: 14 once connected and again after an order return, a trade
// return, an insert error (answer or return) and a cancel answer; 2 at a
// front disconnection; -2 when the login is refused, which is final until
// the adapter is created again (no automatic login after it).
#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "Venuelink/Primitive/ctp/SpiChainBase.h"
#include "Venuelink/trade/TradeApi.h"
#include "femas/FemasApi.h"

namespace Zelv::Venuelink {

class CDataBase;
class CFemasDataBaseHelper;
class CFemasTradeApi;

// The vendor records of the shared callbacks.
struct FemasTradeRecords {
  using Writer = CFemasDataBaseHelper;
  using RspInfo = CUstpFtdcRspInfoField;
  using Login = CUstpFtdcRspUserLoginField;
  using Exchange = CUstpFtdcRspExchangeField;
  using Instrument = CUstpFtdcRspInstrumentField;
  using Position = CUstpFtdcRspInvestorPositionField;
  using Order = CUstpFtdcOrderField;
  using Trade = CUstpFtdcTradeField;
};

// The front, login, exchange, instrument, position, order and trade answers
// and the returns are the shared callbacks'.
class CFemasTradeSpiImpl
    : public CFtdcTradeSpiBase<CFemasTradeSpiImpl, CUstpFtdcTraderSpi, FemasTradeRecords> {
 public:
  CFemasTradeSpiImpl(CFemasTradeApi* pAdapter, CDataBase* pDataBase);
  ~CFemasTradeSpiImpl() override;

  // The chain's step after the trades asks the funds (AgainAnswered).
  static constexpr bool kFundsAfterTrades = true;

  void OnRspQryUserInvestor(CUstpFtdcRspUserInvestorField* pRspUserInvestor, CUstpFtdcRspInfoField* pRspInfo,
                            int nRequestID, bool bIsLast) override;
  void OnRspQryInvestorAccount(CUstpFtdcRspInvestorAccountField* pRspInvestorAccount,
                               CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
  void OnRspOrderInsert(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo, int nRequestID,
                        bool bIsLast) override;
  void OnErrRtnOrderInsert(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo) override;
  void OnRspOrderAction(CUstpFtdcOrderActionField* pOrderAction, CUstpFtdcRspInfoField* pRspInfo, int nRequestID,
                        bool bIsLast) override;
  void OnErrRtnOrderAction(CUstpFtdcOrderActionField* pOrderAction, CUstpFtdcRspInfoField* pRspInfo) override;

  bool m_bFirstInstrument = true;
  bool m_bFirstPosition = true;
  bool m_bFirstOrder = true;
  bool m_bFirstTrade = true;
  CFemasTradeApi* m_pAdapter;  // not owned
  CDataBase* m_pDataBase;      // the singleton
  CFemasDataBaseHelper* m_pFemasHelper;

 private:
  friend CFtdcTradeSpiBase;
  CFemasDataBaseHelper* Writer() const { return m_pFemasHelper; }
  // The login keeps the largest local order id and the trading day, and
  // goes on with the user-investor query; the trades with the account.
  void KeepLogin(const CUstpFtdcRspUserLoginField& login);
  void AfterLogin();
  void AfterTrades();
  // An insert refused by the broker: 24, then the rejected order (48).
  void InsertRejected(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo);

  std::set<std::string> m_rejected;  // local ids reported rejected (callback thread)
};

class CFemasTradeApi : public CTradeApi {
 public:
  CFemasTradeApi();
  ~CFemasTradeApi() override;

  // ReqQryInstrumentMarginRate: the hedge flag is not sent.
  // ReqOrderInsert: under the order mutex: the next order reference ("%012lld") becomes the
  //   order's local id; the order row is written, then the vendor is called. -1 (and a log
  //   line) when the order reference is unusable; a refused call removes the rows written
  //   for it.
  ZELV_TRADE_API_CALLS()
  // The broker answers no position details: the lots come with the
  // positions.
  void SendLotsQuery() override;

  // The investor id the broker reported, else the connection's user id.
  std::string GetFemasInvestorID() const;
  void SetFemasInvestorID(const std::string& investorId);
  // The connection's fourth text: the user id of the query records.
  std::string GetFemasUserID() const;
  // The order reference counter from the login answer's largest local
  // order id; a text that is not a number makes orders refused.
  void SetMaxOrderRef(const std::string& maxLocalId);
  const std::string& GetFlowPath() const { return m_strFlowPath; }

  CFemasTradeSpiImpl* m_pSpi;         // owned
  CUstpFtdcTraderApi* m_pTraderApi;   // released by Destory
  std::string m_strDefaultExchange;   // "CFFEX"

 private:
  // Takes the next order reference text; false when none can be given.
  bool NextOrderRef(std::string& ref);

  mutable std::mutex m_investorLock;
  std::string m_strInvestorID;  // guarded by m_investorLock
  std::string m_strFlowPath;
};

}  // namespace Zelv::Venuelink

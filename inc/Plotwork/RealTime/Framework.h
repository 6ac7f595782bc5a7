// The root object of the strategy framework: it owns the settings, the bus,
// the two clocks, the message buffer and the message manager, the
// trading-database facade, the quote manager, and runs the idle thread; the other classes of the framework read
// its members through their framework pointer.
#pragma once
#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/util/Msg.h"
#include "Dealcore/util/TimePoint.h"
#include "Plotwork/RealTime/FrameworkBase.h"

namespace Zelv::Config {
class CGlobalSetting;
}
namespace Zelv::Dealcore {
class CAccountData;
class CBarData;
class CConnectionInfo;
class CDepthMarketData;
class CExchange;
class CInstrument;
class CInstrumentLongCode;
class COrderCondition;
class CParkedOrder;
class CMarketDataProvider;
class COrder;
class CPosition;
class CPositionDetail;
class CProvider;
class CTrade;
class CTradeProvider;
class CTradingAccount;
}
namespace Zelv::Venuelink {
class CDataBaseProxy;
}
namespace Zelv::Tickhall {
class CQuoteManager;
class CRuntimeDateTime;
}

namespace Zelv::Plotwork {

class CInnerFunc;
class CInstrumentManager;
class CMarketDataProviderManager;
class CMsgBuffer;
class CMsgBus;
class CMsgDispatch;
class CMsgManager;
class COrderManager;
class CParkedOrderManager;
class CPortfolioManager;
class CStrategyBase;
class CStrategySessionManager;
class CSubscriptionManager;
class CTradeProviderManager;

class CFramework : public Dealcore::CFrameworkBase {
 public:
  // Mode 0 real time, 1 replay, 2 real time (the main program's mode).
  // Creates, in this order: the settings, the bus, the local clock (its
  // timer queue becomes the bus's local timer queue), the exchange clock
  // (likewise), the message buffer, the message manager (its thread starts),
  // the trading-database facade, the quote manager (given the facade), and
  // last the idle thread.
  CFramework(std::string name, int mode);
  CFramework(const CFramework&) = delete;
  CFramework& operator=(const CFramework&) = delete;
  // Ends the idle thread; stops the message manager (message 82); Clear
  // (message 86); then deletes the buffer, the manager (joining its thread),
  // the bus, the local and the exchange clock, the quote manager, the
  // settings, and last the database facade (which closes the database).
  ~CFramework() override;

  // "FixPriceDirection" false, "UseLimitPrice" false, "MarketOrderTick" 10.0.
  void LoadDefaultSetting();

  void SetLogger(Util::CMsgLogger* pLogger);
  Util::CMsgLogger* GetLogger() const;
  void SetMsgDispatch(CMsgDispatch* pDispatch);

  // With a logger: message 90 carrying the formatted text (at most 254
  // bytes, cut on a whole character, NUL-terminated) to the logger only,
  // then freed. Without one: nothing. Any thread.
  void AddLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AddLogV(const char* format, va_list args);

  // Frees what the bus holds (and the bar factory forgets those timers'
  // closes), then message 86. Called with the message manager stopped.
  void Clear();
  void ClearAccountData(Dealcore::CAccountData*) {}

  int GetMode() const { return m_nMode.load(); }
  // Another mode: every trade provider, then every market-data provider is
  // removed, the mode stored and the local clock set to it (1 for replay,
  // else 0). The same mode does nothing.
  void SetMode(int nMode);
  // Every market-data provider, then every trade provider.
  void RemoveAllProvider();

  // Trade providers (the trade-provider registry).
  Dealcore::CTradeProvider* GetTradeProvider(int nId);
  Dealcore::CTradeProvider* GetFirstTradeProvider();
  Dealcore::CTradeProvider* GetTradeProviderByAccount(const std::string& userId, const std::string& brokerId);
  void GetTradeProvider(std::vector<Dealcore::CTradeProvider*>& providers, bool bOnlyTrading);
  // Cleared, then the ids of the connected trade providers that trade.
  void GetTradingProvider(std::vector<int>& ids);
  // The connection information of the trade provider with that id, or null.
  Dealcore::CConnectionInfo* GetConnInfoById(int nId);
  // Market-data providers (the market-data-provider registry).
  Dealcore::CMarketDataProvider* GetFirstMarketDataProvider();
  Dealcore::CMarketDataProvider* GetMarketDataProviderByType(int nType);
  Dealcore::CMarketDataProvider* GetMarketDataProvider(int nId);
  // The instrument's trade provider's connection's market-data provider
  // subscribes it; false for null, a negative provider id, or a missing
  // provider.
  bool Subscribe(Dealcore::CInstrument* pInstrument);
  // The instrument's trade provider queues a margin (commission) rate query
  // for the instrument's symbol; nothing without one.
  void AddQryMargin(Dealcore::CInstrument* pInstrument, int hedgeFlag);
  void AddQryCommission(Dealcore::CInstrument* pInstrument);

  // Returns once the idle and the message-manager threads are outside the
  // turn they are in, and every other thread holding a provider pin has let
  // it go (not waiting for the calling thread's own turn or pins).
  void WaitThreadTurns();
  // A provider pin: a thread that looks a provider up and uses it outside
  // the idle and manager threads' turns (the order manager's send and
  // cancel roads) holds one from before the lookup until its last use. A
  // removal waits for it before it deletes the provider (see
  // WaitThreadTurns). Pins nest.
  class CProviderPin {
   public:
    explicit CProviderPin(CFramework* pFramework);
    ~CProviderPin();
    CProviderPin(const CProviderPin&) = delete;
    CProviderPin& operator=(const CProviderPin&) = delete;

   private:
    CFramework* m_pFramework;
  };
  // A provider leaving its registry: its subscriptions are forgotten and
  // the strategy sessions, scenarios and strategies let go of it.
  void ForgetProvider(Dealcore::CProvider* pProvider);
  // The strategy-session manager's strategy of that name.
  CStrategyBase* GetStrategyByName(const std::string& name);
  const std::string& GetName() const { return m_strName; }
  Util::CTimePoint GetLocalTime();
  Util::CTimePoint GetExchangeTime();
  Dealcore::CDepthMarketData* GetMarketData(int instrumentId);
  // The stored quote of the instrument (the quote manager asks the database).
  bool GetMarketData(Dealcore::CInstrumentLongCode& code, Dealcore::CDepthMarketData& quote);
  // The second argument is not used.
  Dealcore::CBarData* GetBarData(int instrumentId, int);

  // Forwards to the trading-database facade.
  Venuelink::CDataBaseProxy* GetDataBaseProxy() const { return m_pDataBaseProxy; }
  int GetNextGuid(int kind);
  int GetNextKey(int kind);
  bool HasOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side);
  bool GetOrderByStrategy(int strategyId, int instrumentId, bool untradedOnly, int openClose, int side,
                          std::vector<Dealcore::COrder>& orders);
  bool GetTradingAccount(int provider, Dealcore::CTradingAccount& account);
  bool GetTradingAccount(int provider, std::vector<Dealcore::CTradingAccount>& accounts);
  bool GetPosition(int provider, std::vector<Dealcore::CPosition>& positions);
  bool GetPosition(int provider, int instrumentId, int direction, std::vector<Dealcore::CPosition>& positions);
  bool GetPositionDetail(int provider, std::vector<Dealcore::CPositionDetail>& details);
  bool GetPositionDetail(int provider, int instrumentId, std::vector<Dealcore::CPositionDetail>& details);
  bool GetOrder(int provider, int instrumentId, int status, std::vector<Dealcore::COrder>& orders, int filter);
  bool GetTrade(int provider, int instrumentId, std::vector<Dealcore::CTrade>& trades);
  bool GetNoTradeOrder(int provider, int instrumentId, std::vector<Dealcore::COrder>& orders);
  bool GetExchange(int provider, std::vector<Dealcore::CExchange>& exchanges);
  bool GetInstrument(int provider, const std::string& symbol, const std::string& exchangeId,
                     Dealcore::CInstrument& instrument);
  // The caller owns the instruments.
  bool GetInstrument(int provider, const std::string& exchangeId, std::vector<Dealcore::CInstrument*>& instruments,
                     bool withRates);
  int GetClosePosition(int provider, int instrumentId, const std::string& instrumentText, int direction,
                       int hedgeFlag, int openClose);

  // Forwards to the parked-order manager: copies of the instrument's waiting
  // local conditional orders; a new parked order (the order stays the
  // caller's).
  void GetLocalConditionOrder(int instrumentId, std::vector<Dealcore::CParkedOrder>& orders);
  bool AddNewParkedOrder(Dealcore::COrder* pOrder, int nType, int nUnused, Dealcore::COrderCondition* pCondition);

  // Forwards to the instrument manager and the order manager.
  Dealcore::CInstrument* GetInstrumentById(int id);
  Dealcore::CInstrument* GetInstrumentBySymbol(int providerId, const std::string& symbol);
  // The order's price with its instrument's decimals (empty without one).
  std::string FormatOrderPrice(Dealcore::COrder* pOrder);
  // The orders (the caller's) of the quantity on each connected provider of
  // the list.
  void CreateOrderList(int strategyId, double price, int side, bool bAutomatic, int openClose, int qty,
                       Dealcore::CInstrument* pInstrument, bool bFlag, int hedgeFlag, int nUnused, int priceType,
                       std::vector<int>& providers, std::vector<Dealcore::COrder*>& orders);

  std::string m_strName;
  std::atomic<int> m_nMode;
  std::thread* m_pIdleThread = nullptr;  // owned
  std::atomic<int> m_nIdleState{0};      // 1 running, 0 asked to end, -1 ended
  CMsgBus* m_pMsgBus = nullptr;           // owned
  CMsgManager* m_pMsgManager = nullptr;   // owned
  CMsgBuffer* m_pMsgBuffer = nullptr;     // owned
  Venuelink::CDataBaseProxy* m_pDataBaseProxy = nullptr;  // owned
  CTradeProviderManager* m_pTradeProviderManager = nullptr;            // owned
  CMarketDataProviderManager* m_pMarketDataProviderManager = nullptr;  // owned
  Tickhall::CQuoteManager* m_pQuoteManager = nullptr;  // owned
  CStrategySessionManager* m_pStrategySessionManager = nullptr;  // owned
  CSubscriptionManager* m_pSubscriptionManager = nullptr;        // owned
  COrderManager* m_pOrderManager = nullptr;                      // owned
  CInstrumentManager* m_pInstrumentManager = nullptr;            // owned
  CPortfolioManager* m_pPortfolioManager = nullptr;              // owned
  CParkedOrderManager* m_pParkedOrderManager = nullptr;          // owned
  Tickhall::CRuntimeDateTime* m_pLocalTime = nullptr;     // owned
  Tickhall::CRuntimeDateTime* m_pExchangeTime = nullptr;  // owned
  Config::CGlobalSetting* m_pSetting = nullptr;           // owned
  CInnerFunc* m_pInnerFunc = nullptr;                      // owned

 private:
  void IdleProcessThread();

  std::mutex m_idleTurnLock;  // held by the idle thread for each turn
  std::mutex m_pinLock;
  std::condition_variable m_pinReleased;
  std::vector<std::thread::id> m_vecPins;  // one entry per provider pin held; guarded by m_pinLock
};

}  // namespace Zelv::Plotwork

// A scenario: the run context in which one strategy is started. It owns one
// strategy session and the strategy, keeps a default trade and market-data
// provider, and gives the strategy's start-up code (Run) access to
// instruments, spread instruments, bars, clocks and the service queue.
// Strategy modules create scenarios through their entry points.
#pragma once
#include <atomic>
#include <string>
#include <thread>

namespace Zelv::Util {
class CMsgQueue;
}
namespace Zelv::Dealcore {
class CInstrument;
class CMarketDataProvider;
class CProvider;
class CTradeProvider;
}
namespace Zelv::Tickhall {
class CRuntimeDateTime;
}

namespace Zelv::Plotwork {

class CFramework;
class CInnerFunc;
class CSpreadInstrument;
class CStrategy;
class CStrategySession;

class CScenario {
 public:
  // Creates the session; no strategy, no default providers, the framework's
  // inner functions, no thread. The scenario's defaults are cleared when a
  // provider leaves the framework's registries.
  explicit CScenario(CFramework* pFramework);
  CScenario(const CScenario&) = delete;
  CScenario& operator=(const CScenario&) = delete;
  // Stops a running session through the session manager, ends and joins the
  // scenario thread, then deletes the strategy and the session.
  virtual ~CScenario();

  virtual void Init() {}
  virtual void OnLoad() {}
  virtual void Run() = 0;

  // True: Init, Run, then wait in 1000 ms steps until the session stops, on
  // this thread. False: the same on a scenario thread of its own (one at a
  // time; a second call while it lives does nothing).
  void RunThread(bool bOnThisThread);

  // The strategy becomes the scenario's (a different one replaces and frees
  // the previous strategy); while the session is stopped it is attached to
  // the session; then the session is started through the session manager
  // (a stopped scenario, whose session id is back at -1, starts again under
  // a new id). With an int above 0 the session's parameter becomes it.
  void StartStrategy(CStrategy* pStrategy);
  void StartStrategy(CStrategy* pStrategy, int nParam);
  void StartStrategy(int nParam);  // the current strategy; nothing without one
  int GetStatus() const;           // the session's status: 0 running, 2 stopped
  // While running: the session is stopped through the session manager and
  // its id goes back to -1.
  void StopStrategy();
  void PauseStrategy() {}

  Dealcore::CTradeProvider* GetTradeProvider(int nId);
  Dealcore::CMarketDataProvider* GetMarketDataProvider(int nId);
  Tickhall::CRuntimeDateTime* GetLocalTime();
  Tickhall::CRuntimeDateTime* GetExchangeTime();
  CSpreadInstrument* GetSpreadInstrumentByName(const std::string& name);
  CSpreadInstrument* AddSpreadInstrument(const std::string& name, int);
  CSpreadInstrument* GetSpreadInstrument(int nProviderId, const std::string& symbol, int nMainLeg, int nSide,
                                         bool bCreate);
  // Bars for the strategy (see CInstrumentManager::AddBar): start-up code on
  // its own thread may call them while ticks flow; the builder is added on
  // the manager thread.
  bool AddBar(const std::string& instrumentId, const std::string& exchangeId, short nBarType, short nBarSize);
  bool AddBar(Dealcore::CInstrument* pInstrument, short nBarType, short nBarSize);
  // The service pipe's first queue, created and registered on first use.
  Util::CMsgQueue* GetServiceQueue();

  CStrategySession* GetSession() const { return m_pStrategySession; }
  // A provider that is going away stops being a default.
  void ForgetProvider(Dealcore::CProvider* pProvider);

  // Lent; a provider leaving its registry is cleared here from another
  // thread.
  std::atomic<Dealcore::CTradeProvider*> m_pTradeProvider{nullptr};
  std::atomic<Dealcore::CMarketDataProvider*> m_pMarketDataProvider{nullptr};
  CFramework* m_pFramework;                                        // lent
  CStrategy* m_pStrategy = nullptr;                                // owned
  CStrategySession* m_pStrategySession;                            // owned
  CInnerFunc* m_pInnerFunc;                                        // lent
  std::thread* m_pThread = nullptr;                                // owned

 private:
  void ScenarioThread();
  void AttachAndStart(CStrategy* pStrategy, int nParam);

  std::atomic<bool> m_bClosing{false};
};

}  // namespace Zelv::Plotwork

// The strategy instances the user runs: each wraps one loaded native strategy
// module, calls its entry points and keeps the scenario they return, and
// hands providers, instruments, start, pause and stop on to that scenario and
// its strategy. Used on the user-interface thread only.
#pragma once
#include "mfc/afxstr.h"

namespace Zelv::Dealcore {
class CInstrumentLongCode;
class CMarketDataProvider;
class CTradeProvider;
}
namespace Zelv::Plotwork {
class CCPPStrategyModule;
class CFramework;
class CScenario;
class CStrategyModuleBase;
}

class CStrategyInstanceBase {
 public:
  CStrategyInstanceBase() = default;
  CStrategyInstanceBase(const CStrategyInstanceBase&) = delete;
  CStrategyInstanceBase& operator=(const CStrategyInstanceBase&) = delete;
  virtual ~CStrategyInstanceBase();

  int m_nStrategyType = 0;  // the module's kind (1 native module); 0 by default
  CString m_strName;        // the strategy's name
  Zelv::Plotwork::CStrategyModuleBase* m_pStrategyModule = nullptr;  // lent
};

class CCPPStrategyInstance : public CStrategyInstanceBase {
 public:
  // The kind from the module, the module and framework kept, no scenario;
  // the name is the module's strategy name when it describes itself.
  CCPPStrategyInstance(Zelv::Plotwork::CFramework* pFramework, Zelv::Plotwork::CCPPStrategyModule* pModule);
  ~CCPPStrategyInstance() override;  // the scenario is not deleted

  // This instance has a module, other is given, the kinds are equal, both
  // name the same module object and the names are equal.
  bool operator==(const CCPPStrategyInstance* pOther) const;

  // Without a scenario and with an OnLoad entry: the scenario becomes
  // OnLoad(framework member, null).
  void Load();
  // No StrategyMain entry: the current scenario, untouched. No scenario:
  // StrategyMain(framework, null). A scenario that is not running:
  // StrategyMain(framework, scenario). A running one stays. Answers the
  // scenario held afterwards. The argument, not the member, is passed.
  virtual Zelv::Plotwork::CScenario* StartScenario(Zelv::Plotwork::CFramework* pFramework);
  virtual void PauseScenario();  // the scenario's PauseStrategy
  virtual void StopScenario();   // the scenario's StopStrategy

  // With a scenario and its strategy: handed to the strategy; else nothing.
  void AddTradeProvider(Zelv::Dealcore::CTradeProvider* pProvider);
  void AddMarketDataProvider(Zelv::Dealcore::CMarketDataProvider* pProvider);
  // With a scenario and its strategy: the strategy's AddInstrument with
  // copies of the instrument and exchange ids (its answer dropped).
  void AddInstrument(Zelv::Dealcore::CInstrumentLongCode& code);

  Zelv::Plotwork::CScenario* m_pScenario = nullptr;   // never deleted here
  Zelv::Plotwork::CFramework* m_pFramework = nullptr;  // lent
};

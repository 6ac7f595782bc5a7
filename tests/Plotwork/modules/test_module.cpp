// A strategy module for the loader tests, built three ways: with every entry
// point, without "_OnLoad@8" (TEST_MODULE_NO_ONLOAD) and without
// "_StrategyInfo@4" (TEST_MODULE_NO_INFO). Its strategy reports its start and
// stop through PrintLine, so a test sees the module's code run after the
// module was freed.
#include <string>

#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyInfo.h"
#include "Plotwork/Strategy/StrategyModuleApi.h"

using namespace Zelv::Plotwork;

#ifndef TEST_MODULE_NAME
#define TEST_MODULE_NAME "FullModule"
#endif

namespace {

#ifndef TEST_MODULE_NO_INFO
int g_nInfoCalls = 0;
#endif

class ModuleStrategy : public CStrategy {
 public:
  explicit ModuleStrategy(CStrategySession* pSession) : CStrategy(pSession, TEST_MODULE_NAME) {}
  void OnStrategyStart() override { PrintLine(std::string(TEST_MODULE_NAME) + " started"); }
  void OnStrategyStop() override { PrintLine(std::string(TEST_MODULE_NAME) + " stopped"); }
};

class ModuleScenario : public CScenario {
 public:
  explicit ModuleScenario(CFramework* pFramework) : CScenario(pFramework) {}
  void Run() override { StartStrategy(0); }
};

CScenario* NewScenario(CFramework* pFramework) {
  auto* scenario = new ModuleScenario(pFramework);
  scenario->m_pStrategy = new ModuleStrategy(scenario->m_pStrategySession);
  return scenario;
}

}  // namespace

#ifndef TEST_MODULE_NO_INFO
ZELV_STRATEGY_EXPORT void StrategyInfo(CStrategyInfo* pInfo) {
  ++g_nInfoCalls;
  pInfo->m_strName = TEST_MODULE_NAME;
  pInfo->m_strText1 = "call " + std::to_string(g_nInfoCalls);
}
#endif

ZELV_STRATEGY_EXPORT CScenario* StrategyMain(CFramework* pFramework, CScenario* pScenario) {
  if (pScenario == nullptr) pScenario = NewScenario(pFramework);
  pScenario->StartStrategy(0);
  return pScenario;
}

#ifndef TEST_MODULE_NO_ONLOAD
ZELV_STRATEGY_EXPORT CScenario* OnLoad(CFramework* pFramework, CScenario* pScenario) {
  return pScenario != nullptr ? pScenario : NewScenario(pFramework);
}
#endif

/*
 * Connects a strategy module to the scenario that its entry functions return. Load and
 * StartScenario call those functions and keep the result, and the other calls are passed on to
 * that scenario or to the strategy inside it. Pausing, stopping and adding providers or
 * instruments do nothing while no scenario is held, so one of those two calls has to come first.
 */
#include "Runboard/StrategyInstance.h"

#include <string>

#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Plotwork/Strategy/StrategyModule.h"

using Zelv::Plotwork::CCPPStrategyModule;
using Zelv::Plotwork::CFramework;
using Zelv::Plotwork::CScenario;

CStrategyInstanceBase::~CStrategyInstanceBase() = default;

CCPPStrategyInstance::CCPPStrategyInstance(CFramework* pFramework, CCPPStrategyModule* pModule)
    : m_pFramework(pFramework) {
  m_pStrategyModule = pModule;
  if (pModule != nullptr) {
    m_nStrategyType = pModule->m_nType;
    // A module without info leaves the name as it was, and that name later counts in the
    // comparison of instances.
    if (Zelv::Plotwork::CStrategyInfo* info = pModule->GetStrategyInfo()) m_strName = info->m_strName.c_str();
  }
}

CCPPStrategyInstance::~CCPPStrategyInstance() = default;

bool CCPPStrategyInstance::operator==(const CCPPStrategyInstance* pOther) const {
  // An instance without a module equals nothing, not even itself.
  return m_pStrategyModule != nullptr && pOther != nullptr && m_nStrategyType == pOther->m_nStrategyType &&
         m_pStrategyModule == pOther->m_pStrategyModule && m_strName == pOther->m_strName;
}

static CCPPStrategyModule* NativeModule(Zelv::Plotwork::CStrategyModuleBase* pModule) {
  // The type is checked before the cast because a static_cast to the wrong module class would be
  // undefined behaviour. Callers get null both for no module and for another type.
  return pModule != nullptr && pModule->m_nType == 1 ? static_cast<CCPPStrategyModule*>(pModule) : nullptr;
}

void CCPPStrategyInstance::Load() {
  CCPPStrategyModule* module = NativeModule(m_pStrategyModule);
  // A scenario already held is kept, so a second Load does not call the module again; after a null
  // result the next Load tries once more.
  if (m_pScenario == nullptr && module != nullptr && module->m_pfnOnLoad != nullptr)
    m_pScenario = module->m_pfnOnLoad(m_pFramework, nullptr);
}

CScenario* CCPPStrategyInstance::StartScenario(CFramework* pFramework) {
  CCPPStrategyModule* module = NativeModule(m_pStrategyModule);
  // Without a main function, the scenario that Load made, if there is one, is handed back without
  // a restart.
  if (module == nullptr || module->m_pfnStrategyMain == nullptr) return m_pScenario;
  // With no scenario, main is called with null to create one. A held scenario with a nonzero
  // status is passed to main again and the result replaces it; with status 0 it is returned
  // untouched.
  if (m_pScenario == nullptr)
    m_pScenario = module->m_pfnStrategyMain(pFramework, nullptr);
  else if (m_pScenario->GetStatus() != 0)
    m_pScenario = module->m_pfnStrategyMain(pFramework, m_pScenario);
  return m_pScenario;
}

void CCPPStrategyInstance::PauseScenario() {
  if (m_pScenario != nullptr) m_pScenario->PauseStrategy();
}

void CCPPStrategyInstance::StopScenario() {
  if (m_pScenario != nullptr) m_pScenario->StopStrategy();
}

void CCPPStrategyInstance::AddTradeProvider(Zelv::Dealcore::CTradeProvider* pProvider) {
  if (m_pScenario != nullptr && m_pScenario->m_pStrategy != nullptr) m_pScenario->m_pStrategy->SetTradeProvider(pProvider);
}

void CCPPStrategyInstance::AddMarketDataProvider(Zelv::Dealcore::CMarketDataProvider* pProvider) {
  if (m_pScenario != nullptr && m_pScenario->m_pStrategy != nullptr)
    m_pScenario->m_pStrategy->SetMarketDataProvider(pProvider);
}

void CCPPStrategyInstance::AddInstrument(Zelv::Dealcore::CInstrumentLongCode& code) {
  if (m_pScenario != nullptr && m_pScenario->m_pStrategy != nullptr) {
    std::string instrument = code.m_strInstrumentID;
    std::string exchange = code.m_strExchangeID;
    (void)m_pScenario->m_pStrategy->AddInstrument(instrument, exchange);
  }
}

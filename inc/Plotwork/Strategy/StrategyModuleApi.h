// What a strategy module exports: the three entry points through which the
// terminal (its strategy manager) and the example program zelvane-run make,
// start and describe the module's strategy. Include this header in the one
// source file that defines them, and define each with ZELV_STRATEGY_EXPORT in
// front, exactly as declared here:
//
//   ZELV_STRATEGY_EXPORT void StrategyInfo(Zelv::Plotwork::CStrategyInfo* pInfo) { ... }
//
// A module is a shared object built from the headers under inc/ and linked
// with the Plotwork library; the CMake function zelv_strategy_module builds
// one (GBK narrow literals, only the entry points visible). The README's
// section "Writing a strategy module" walks through one; samples/ holds two.
//
// Loading. The host opens the module by absolute path (RTLD_NOW |
// RTLD_LOCAL) and looks the entry points up by their Windows names
// "_StrategyInfo@4", "_StrategyMain@8" and "_OnLoad@8"; the loader drops the
// decoration, so the C names below are what the module exports. StrategyInfo
// and StrategyMain are required (a module without either is refused);
// OnLoad may be left out. A module stays mapped for the life of the process,
// even after the host frees it: the scenario, the strategy and the code it
// made stay valid.
//
// Threads. The entry points run on the host's thread (the terminal's
// user-interface thread; the example program's main thread), never on the
// framework's manager thread. The strategy's callbacks run on the manager
// thread (see Plotwork/Strategy/StrategyBase.h for each one).
//
// Ownership. The module makes the scenario (a class derived from CScenario)
// and the strategy with new; the strategy is made on the scenario's session
// (new MyStrategy(scenario->m_pStrategySession)) and becomes the scenario's
// (scenario->m_pStrategy, or StartStrategy(pStrategy)). The scenario owns the
// strategy and its session and deletes both in its destructor, which stops
// the strategy first. The host keeps the scenario an entry point answers;
// when it deletes it (zelvane-run does at the end of its run) it does so
// before the framework, and the module never deletes a scenario it
// answered. A CStop the strategy made is the strategy's to delete (in its
// destructor at the latest).
#pragma once

#include <type_traits>

#include "Plotwork/Strategy/StrategyModule.h"

namespace Zelv::Plotwork {
class CFramework;
class CScenario;
class CStrategyInfo;
}  // namespace Zelv::Plotwork

// C linkage and default visibility (a module may hide everything else).
#define ZELV_STRATEGY_EXPORT extern "C" __attribute__((visibility("default")))

// Fills the description: at least m_strName, the strategy's name (the host
// lists the module under it); m_strText1..3 are free texts. Called again
// each time the host asks, with the same object.
ZELV_STRATEGY_EXPORT void StrategyInfo(Zelv::Plotwork::CStrategyInfo* pInfo);

// Given a null scenario: makes the module's scenario with its strategy,
// binds providers, starts the strategy and answers the scenario. Binding
// providers means, for each trade provider the strategy trades through, the
// session's AddTradeProvider (the first as the session's default) and the
// scenario's m_pTradeProvider (its bar requests by code go through it), and
// likewise AddMarketDataProvider and m_pMarketDataProvider; the framework's
// connected providers are in pFramework->m_pTradeProviderManager
// (GetTradingProvider) and m_pMarketDataProviderManager
// (GetMarketDataProvider). Starting means CScenario::StartStrategy, from the
// scenario's Run or directly; bar requests (CScenario::AddBar) are made then.
// Given a scenario it answered before (the host calls again when that
// scenario is not running, GetStatus() != 0): starts it again and answers
// the scenario to keep, normally the same one. Null when nothing could be
// made; the host then has no scenario.
ZELV_STRATEGY_EXPORT Zelv::Plotwork::CScenario* StrategyMain(Zelv::Plotwork::CFramework* pFramework,
                                                             Zelv::Plotwork::CScenario* pScenario);

// Optional. Called with the framework and null when the host loads an
// instance that has no scenario yet: makes the scenario with its strategy
// and answers it without starting it (the host hands it providers and
// instruments through the strategy, then starts it through StrategyMain).
// Given a scenario, answers it as it is.
ZELV_STRATEGY_EXPORT Zelv::Plotwork::CScenario* OnLoad(Zelv::Plotwork::CFramework* pFramework,
                                                       Zelv::Plotwork::CScenario* pScenario);

// The declarations are those the host calls through.
static_assert(std::is_same_v<decltype(&StrategyInfo), Zelv::Plotwork::PFN_STRATEGY_INFO>);
static_assert(std::is_same_v<decltype(&StrategyMain), Zelv::Plotwork::PFN_STRATEGY_MAIN>);
static_assert(std::is_same_v<decltype(&OnLoad), Zelv::Plotwork::PFN_ON_LOAD>);

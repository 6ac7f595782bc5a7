/*
 * Keeps three process-wide maps from a holder (session, strategy or scenario) to its framework,
 * all behind one mutex. Holders add and remove themselves through the Add and Remove functions,
 * and Forget walks the maps to make each holder of one framework drop a provider. Because the walk
 * runs with that mutex held, nothing it calls may add or remove a holder, or the thread would
 * block on itself.
 */
#include "ProviderHolders.h"

#include <map>
#include <mutex>

#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/StrategyBase.h"

namespace Zelv::Plotwork::ProviderHolders {

namespace {

struct CHolders {
  std::mutex lock;
  std::map<CStrategySession*, CFramework*> sessions;  // guarded by lock
  std::map<CStrategyBase*, CFramework*> strategies;   // guarded by lock
  std::map<CScenario*, CFramework*> scenarios;        // guarded by lock
};

// Never destroyed: sessions and scenarios that are static objects may go
// away after every other static.
CHolders& Holders() {
  static auto* holders = new CHolders;
  return *holders;
}

}  // namespace

void AddSession(CFramework* pFramework, CStrategySession* pSession) {
  if (pSession == nullptr) return;
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  // A null framework takes the session out, so a session assigned from one without a framework
  // does not stay listed under its former one.
  if (pFramework == nullptr)
    h.sessions.erase(pSession);
  else
    h.sessions[pSession] = pFramework;
}

void RemoveSession(CStrategySession* pSession) {
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  h.sessions.erase(pSession);
}

void AddStrategy(CFramework* pFramework, CStrategyBase* pStrategy) {
  if (pStrategy == nullptr || pFramework == nullptr) return;
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  // Assignment rather than insert, so adding the same strategy again moves it to the new
  // framework.
  h.strategies[pStrategy] = pFramework;
}

void RemoveStrategy(CStrategyBase* pStrategy) {
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  h.strategies.erase(pStrategy);
}

void AddScenario(CFramework* pFramework, CScenario* pScenario) {
  if (pScenario == nullptr || pFramework == nullptr) return;
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  h.scenarios[pScenario] = pFramework;
}

void RemoveScenario(CScenario* pScenario) {
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  h.scenarios.erase(pScenario);
}

void Forget(CFramework* pFramework, Dealcore::CProvider* pProvider) {
  if (pFramework == nullptr || pProvider == nullptr) return;
  CHolders& h = Holders();
  std::lock_guard<std::mutex> guard(h.lock);
  // The pointers are used while the lock is held, so a Remove call on another thread returns only
  // after the walk.
  for (auto& [session, framework] : h.sessions)
    if (framework == pFramework) session->ForgetProviderInMaps(pProvider);
  for (auto& [strategy, framework] : h.strategies)
    if (framework == pFramework) strategy->ForgetOwnProvider(pProvider);
  for (auto& [scenario, framework] : h.scenarios)
    if (framework == pFramework) scenario->ForgetProvider(pProvider);
}

}  // namespace Zelv::Plotwork::ProviderHolders

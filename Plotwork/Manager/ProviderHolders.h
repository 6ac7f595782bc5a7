// Who may hold a provider pointer besides the registries: every living
// strategy session (running or stopped), every living strategy (children
// included) and every scenario (its default providers). A provider leaving
// its registry is taken out of all of them, so that nothing keeps a pointer
// to a deleted client.
//
// Each holder enters the list itself and leaves it in its destructor, and
// the walk touches only the holder's own fields: holders that point at each
// other (a session and its strategy) may die in either order. The list lives
// for the whole process (a holder may outlive its framework) and is guarded;
// the walk holds its lock, so a holder being destroyed waits until the walk
// has left it. The walk only clears pointers: it calls no strategy callback,
// logger or dispatcher.
#pragma once

namespace Zelv::Dealcore {
class CProvider;
}

namespace Zelv::Plotwork {

class CFramework;
class CScenario;
class CStrategyBase;
class CStrategySession;

namespace ProviderHolders {

// Null frameworks are not entered; adding again moves it to that framework.
void AddSession(CFramework* pFramework, CStrategySession* pSession);
void RemoveSession(CStrategySession* pSession);
void AddStrategy(CFramework* pFramework, CStrategyBase* pStrategy);
void RemoveStrategy(CStrategyBase* pStrategy);
void AddScenario(CFramework* pFramework, CScenario* pScenario);
void RemoveScenario(CScenario* pScenario);
// Every session, strategy and scenario of that framework lets go of the
// provider.
void Forget(CFramework* pFramework, Dealcore::CProvider* pProvider);

}  // namespace ProviderHolders
}  // namespace Zelv::Plotwork

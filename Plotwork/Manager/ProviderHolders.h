// Who may hold a provider pointer besides the registries: every living
// strategy session (running or stopped, with its strategy and children) and
// every scenario (its default providers). A provider leaving its registry is
// taken out of all of them, so that nothing keeps a pointer to a deleted
// client.
//
// The list lives for the whole process (a session or scenario may outlive
// its framework) and is guarded; the walk holds its lock, so a holder being
// destroyed waits until the walk has left it. The walk only clears pointers:
// it calls no strategy callback, logger or dispatcher.
#pragma once

namespace Zelv::Dealcore {
class CProvider;
}

namespace Zelv::Plotwork {

class CFramework;
class CScenario;
class CStrategySession;

namespace ProviderHolders {

// Null frameworks are not entered; adding again moves it to that framework.
void AddSession(CFramework* pFramework, CStrategySession* pSession);
void RemoveSession(CStrategySession* pSession);
void AddScenario(CFramework* pFramework, CScenario* pScenario);
void RemoveScenario(CScenario* pScenario);
// Every session and scenario of that framework lets go of the provider.
void Forget(CFramework* pFramework, Dealcore::CProvider* pProvider);

}  // namespace ProviderHolders
}  // namespace Zelv::Plotwork

// The terminal's scenario: the run context of the terminal itself. It keeps
// the broker list and the manual-order process, and its Run starts what the
// terminal needs after the login (subscribing the logged-in accounts'
// instruments through the framework's message road) and returns at once.
#pragma once
#include "Plotwork/Strategy/Scenario.h"
#include "hubdesk/ServerData.h"

class CDurozEvovarDocument;
class CManualOrderProcess;

class CDurozEvovarScenario : public Zelv::Plotwork::CScenario {
 public:
  // The document's framework.
  explicit CDurozEvovarScenario(CDurozEvovarDocument* pDocument);
  // Does not touch the manual-order process (its owner deletes it first).
  ~CDurozEvovarScenario() override;

  void Init() override;
  // Never blocks: starts its work and returns.
  void Run() override;
  bool IsRunning() const { return m_bRun; }

  Zelv::Plotwork::CFramework* GetFramework() const { return m_pFramework; }
  CDurozEvovarDocument* GetDocument() const { return m_pDocument; }
  CServerData& GetServerData() { return m_ServerData; }
  // The framework is gone: the scenario forgets it, so that nothing of it
  // is reached again (its destructor included).
  void ForgetFramework();

  CServerData m_ServerData;
  CManualOrderProcess* m_pManualOrderProcess = nullptr;  // created and deleted by the owner

 private:
  CDurozEvovarDocument* m_pDocument;  // lent
  bool m_bInit = false;
  bool m_bRun = false;
};

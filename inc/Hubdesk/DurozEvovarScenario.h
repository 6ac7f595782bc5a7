// The terminal's scenario: the run context of the terminal itself. It keeps
// the broker list and the manual-order process, and its Run starts what the
// terminal needs after the login (subscribing the logged-in accounts'
// instruments through the framework's message road) and returns at once.
#pragma once
#include <string>

#include "Hubdesk/ServerData.h"
#include "Plotwork/Strategy/Scenario.h"

class CDurozEvovarDocument;
class CManualOrderProcess;

class CDurozEvovarScenario : public Zelv::Plotwork::CScenario {
 public:
  // The document's framework.
  explicit CDurozEvovarScenario(CDurozEvovarDocument* pDocument);
  // Does not touch the manual-order process (its owner deletes it first).
  ~CDurozEvovarScenario() override;

  void Init() override;
  // Never blocks: subscribes the instruments of the logged-in accounts'
  // positions and open orders (SubscribeHoldings) and returns.
  void Run() override;
  bool IsRunning() const { return m_bRun; }

  Zelv::Plotwork::CFramework* GetFramework() const { return m_pFramework; }
  CDurozEvovarDocument* GetDocument() const { return m_pDocument; }
  CServerData& GetServerData() { return m_ServerData; }
  // The framework is gone: the scenario forgets it, so that nothing of it
  // is reached again (its destructor included).
  void ForgetFramework();

  // Through the subscription manager, on the market-data provider logged in
  // with each connected trade provider: the instruments of its positions and
  // of its orders still open, each once. Returns how many were subscribed.
  int SubscribeHoldings();
  // The instrument on the market-data provider of every connected trade
  // provider (the exchange, when not given, from that provider's
  // instrument of the code). False when no provider took it. Any thread.
  bool SubscribeInstrument(const std::string& symbol, const std::string& exchange = std::string());

  CServerData m_ServerData;
  CManualOrderProcess* m_pManualOrderProcess = nullptr;  // created and deleted by the owner

 private:
  CDurozEvovarDocument* m_pDocument;  // lent
  bool m_bInit = false;
  bool m_bRun = false;
};

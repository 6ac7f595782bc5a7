/*
 * Owns one strategy session and at most one strategy, and runs them on the caller's thread or on a
 * thread of its own. The StartStrategy forms meet in AttachAndStart, which swaps the strategy if
 * the session allows it and hands the session to the framework's session manager. The session's
 * status steers this: 0 and 1 bar a change of strategy, only 0 is stopped, and 2 ends the scenario
 * thread. A session id of 0 or more means the session is still registered with the manager. The
 * remaining methods pass requests on to the framework's managers and answer null or false when
 * these are absent.
 */
#include "Plotwork/Strategy/Scenario.h"

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "Plotwork/Strategy/Strategy.h"
#include "Tickhall/BarFactory.h"
#include "../Manager/ProviderHolders.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Plotwork {

using Dealcore::CMarketDataProvider;
using Dealcore::CTradeProvider;

CScenario::CScenario(CFramework* pFramework)
    : m_pFramework(pFramework),
      m_pStrategySession(new CStrategySession(pFramework)),
      m_pInnerFunc(pFramework != nullptr ? pFramework->m_pInnerFunc : nullptr) {
  // Registration comes last, when the members are set, because a provider walk can reach the
  // scenario from here on.
  ProviderHolders::AddScenario(m_pFramework, this);
}

CScenario::~CScenario() {
  // A provider walk that is inside this scenario finishes first.
  ProviderHolders::RemoveScenario(this);
  // The flag is raised before the stop and the join. ScenarioThread tests it before Run and
  // between its 100 ms sleeps, so the join does not have to wait for the session to reach status
  // 2.
  m_bClosing.store(true);
  StopStrategy();
  if (m_pThread != nullptr) {
    if (m_pThread->get_id() == std::this_thread::get_id())
      m_pThread->detach();  // deleted from its own Run: nothing to wait for
    else
      m_pThread->join();
    delete m_pThread;
    m_pThread = nullptr;
  }
  // Run may have started the strategy again before the thread saw the flag.
  StopStrategy();
  // StopStrategy leaves the id at -1 after stopping a session. An id still at 0 or more belongs to
  // one that StopStrategy passed over, for instance because its strategy had ended it, and the
  // manager must drop it before it is deleted.
  if (m_pStrategySession->GetSessionId() >= 0 && m_pFramework != nullptr &&
      m_pFramework->m_pStrategySessionManager != nullptr)
    m_pFramework->m_pStrategySessionManager->RemoveStrategySession(m_pStrategySession);
  // Strategies hold a pointer to their session, so the strategy is deleted while the session still
  // exists.
  delete m_pStrategy;
  m_pStrategy = nullptr;
  delete m_pStrategySession;
  m_pStrategySession = nullptr;
}

// Init and Run do the scenario's own work; the loop then holds the thread until the session has
// ended or the scenario closes. With RunThread(true) it is the caller that is held here.
void CScenario::ScenarioThread() {
  Init();
  if (!m_bClosing.load()) Run();
  while (m_pStrategySession->GetStatus() != 2 && !m_bClosing.load()) {
    // Whole-second steps, as the session's status is polled; the closing
    // flag ends the wait early.
    for (int i = 0; i < 10 && !m_bClosing.load() && m_pStrategySession->GetStatus() != 2; ++i) Sleep(100);
  }
}

void CScenario::RunThread(bool bOnThisThread) {
  if (bOnThisThread) {
    ScenarioThread();
    return;
  }
  // The pointer stays set after the thread has finished, so a scenario gets its own thread once
  // and later calls do nothing.
  if (m_pThread != nullptr) return;
  m_pThread = new std::thread(&CScenario::ScenarioThread, this);
}

// Takes ownership of pStrategy once it is stored in m_pStrategy; the scenario then deletes it on
// replacement or destruction. A strategy refused because the session is in status 0 or 1 stays
// with the caller.
void CScenario::AttachAndStart(CStrategy* pStrategy, int nParam) {
  if (pStrategy == nullptr) return;
  CStrategySessionManager* manager = m_pFramework != nullptr ? m_pFramework->m_pStrategySessionManager : nullptr;
  const int status = m_pStrategySession->GetStatus();
  if (pStrategy != m_pStrategy) {
    // A running session keeps its strategy: a different one is refused
    // rather than left unowned.
    if (status == 0 || status == 1) {
      ZELV_ASSERT(pStrategy == m_pStrategy);
      return;
    }
    // The session's pointer is cleared before the delete so that it does not refer to a freed
    // strategy until SetStrategy gives it the new one.
    if (m_pStrategySession->m_pStrategy == m_pStrategy) m_pStrategySession->m_pStrategy = nullptr;
    delete m_pStrategy;
    m_pStrategy = pStrategy;
  }
  if (status != 0 && status != 1) m_pStrategySession->SetStrategy(pStrategy);
  // Zero or less keeps the session's earlier parameter, which is how StartStrategy without a
  // parameter works by passing 0.
  if (nParam > 0) m_pStrategySession->m_nParam = nParam;
  // Without a manager the strategy is attached but not started.
  if (manager == nullptr) return;
  // A session its strategy stopped by itself is still registered: it leaves
  // the manager so that it can start again under a new id.
  if (m_pStrategySession->GetStatus() == 2 && m_pStrategySession->GetSessionId() >= 0) {
    manager->RemoveStrategySession(m_pStrategySession);
    m_pStrategySession->m_nSessionId.store(-1);
  }
  manager->StartStrategy(m_pStrategySession);
}

void CScenario::StartStrategy(CStrategy* pStrategy) { AttachAndStart(pStrategy, 0); }

void CScenario::StartStrategy(CStrategy* pStrategy, int nParam) { AttachAndStart(pStrategy, nParam); }

void CScenario::StartStrategy(int nParam) {
  if (m_pStrategy == nullptr) return;
  AttachAndStart(m_pStrategy, nParam);
}

int CScenario::GetStatus() const { return m_pStrategySession->GetStatus(); }

void CScenario::StopStrategy() {
  if (m_pStrategySession->GetStatus() != 0) return;
  CStrategySessionManager* manager = m_pFramework != nullptr ? m_pFramework->m_pStrategySessionManager : nullptr;
  if (manager != nullptr)
    manager->StopStragegy(m_pStrategySession);
  else
    m_pStrategySession->Stop();
  // The id -1 marks the session as unregistered, so neither the destructor nor a later
  // AttachAndStart removes it from the manager a second time.
  m_pStrategySession->m_nSessionId.store(-1);
}

CTradeProvider* CScenario::GetTradeProvider(int nId) {
  CTradeProvider* def = m_pTradeProvider.load();
  // A negative id asks for the default provider, and the answer may be null. The default's own id
  // is also answered here, without needing the manager.
  if (nId < 0 || (def != nullptr && def->GetProviderId() == nId)) return def;
  if (m_pFramework == nullptr || m_pFramework->m_pTradeProviderManager == nullptr) return nullptr;
  return m_pFramework->m_pTradeProviderManager->GetProviderByID(nId);
}

CMarketDataProvider* CScenario::GetMarketDataProvider(int nId) {
  CMarketDataProvider* def = m_pMarketDataProvider.load();
  if (nId < 0 || (def != nullptr && def->GetProviderId() == nId)) return def;
  if (m_pFramework == nullptr || m_pFramework->m_pMarketDataProviderManager == nullptr) return nullptr;
  return m_pFramework->m_pMarketDataProviderManager->GetProviderById(nId);
}

// Clears the default providers that point to pProvider. The compare-and-exchange writes null only
// if the slot still holds the pointer loaded before, so a default that another thread stores in
// between is kept.
void CScenario::ForgetProvider(Dealcore::CProvider* pProvider) {
  if (pProvider == nullptr) return;
  CTradeProvider* trade = m_pTradeProvider.load();
  if (trade != nullptr && static_cast<Dealcore::CProvider*>(trade) == pProvider)
    m_pTradeProvider.compare_exchange_strong(trade, nullptr);
  CMarketDataProvider* md = m_pMarketDataProvider.load();
  if (md != nullptr && static_cast<Dealcore::CProvider*>(md) == pProvider)
    m_pMarketDataProvider.compare_exchange_strong(md, nullptr);
}

Tickhall::CRuntimeDateTime* CScenario::GetLocalTime() {
  return m_pFramework != nullptr ? m_pFramework->m_pLocalTime : nullptr;
}

Tickhall::CRuntimeDateTime* CScenario::GetExchangeTime() {
  return m_pFramework != nullptr ? m_pFramework->m_pExchangeTime : nullptr;
}

CSpreadInstrument* CScenario::GetSpreadInstrumentByName(const std::string& name) {
  if (m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return nullptr;
  Dealcore::CInstrument* instrument = m_pFramework->m_pInstrumentManager->GetInstrumentBySymbol(-1, name);
  // The name may belong to an instrument of another kind, which counts as not found.
  if (instrument == nullptr || instrument->m_nType != '=') return nullptr;
  return dynamic_cast<CSpreadInstrument*>(instrument);
}

CSpreadInstrument* CScenario::AddSpreadInstrument(const std::string& name, int) {
  if (m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return nullptr;
  auto* spread = new CSpreadInstrument(m_pFramework, name);
  // On success the instrument manager holds the spread, and the caller must not delete the
  // returned pointer.
  if (m_pFramework->m_pInstrumentManager->AddInstrument(spread)) return spread;
  delete spread;  // not added: nobody else holds it
  return nullptr;
}

CSpreadInstrument* CScenario::GetSpreadInstrument(int nProviderId, const std::string& symbol, int nMainLeg,
                                                  int nSide, bool bCreate) {
  if (m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return nullptr;
  return m_pFramework->m_pInstrumentManager->GetSpreadInstrument(nProviderId, symbol, nMainLeg, nSide, bCreate);
}

bool CScenario::AddBar(const std::string& instrumentId, const std::string& exchangeId, short nBarType,
                       short nBarSize) {
  // This form needs the default trade provider to resolve the two codes; the form that takes an
  // instrument goes through the message manager by id and needs no provider.
  CTradeProvider* trade = m_pTradeProvider.load();
  if (trade == nullptr || m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return false;
  return m_pFramework->m_pInstrumentManager->AddBar(trade, instrumentId, exchangeId, nBarType, nBarSize);
}

bool CScenario::AddBar(Dealcore::CInstrument* pInstrument, short nBarType, short nBarSize) {
  if (pInstrument == nullptr) {
    ZELV_ASSERT(pInstrument != nullptr);
    return false;
  }
  if (m_pFramework == nullptr || m_pFramework->m_pMsgManager == nullptr) return false;
  return m_pFramework->m_pMsgManager->RequestBar(pInstrument->m_nID, nBarType, nBarSize);
}

Util::CMsgQueue* CScenario::GetServiceQueue() {
  if (m_pFramework == nullptr || m_pFramework->m_pStrategySessionManager == nullptr) return nullptr;
  return m_pFramework->m_pStrategySessionManager->GetServiceQueue();
}

}  // namespace Zelv::Plotwork

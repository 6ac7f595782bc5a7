#include "InstanceLife.h"

#include <vector>

#include "Dealcore/basedata/Position.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Strategy/StrategyBase.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork::instance_life {

bool CanBind(CStrategyBase* pParent, CStrategyBase* pInstance, int nInstrumentId) {
  if (pInstance == nullptr) {
    ZELV_ASSERT(false);
    return false;
  }
  if (pInstance == pParent || pInstance->GetParent() != nullptr) {
    ZELV_ASSERT(false);
    return false;
  }
  if (nInstrumentId < 0) {
    ZELV_ASSERT(false);
    delete pInstance;
    return false;
  }
  return true;
}

void SyncOwnPositions(CStrategyBase* pStrategy) {
  Dealcore::CTradeProvider* provider = pStrategy->GetTradeProvider();
  if (provider == nullptr) return;
  auto* base = static_cast<Dealcore::CProvider*>(provider);
  if (!base->IsConnected() || pStrategy->m_pPortfolio == nullptr) return;
  std::vector<Dealcore::CPosition> positions;
  provider->GetPosition(positions);
  // The broker's answer replaces what an earlier one said.
  pStrategy->m_pPortfolio->BeginSnapshot(base->GetProviderId());
  for (Dealcore::CPosition& position : positions) {
    if (!pStrategy->m_pStrategyInstrument->Contains(position.m_nInstrumentId)) continue;
    pStrategy->m_pPortfolio->OnPosition(&position, false, false);
  }
}

void Start(CStrategyBase* pStrategy) {
  pStrategy->m_nStatus.store(CStrategyBase::rsRunning);
  SyncOwnPositions(pStrategy);
  if (pStrategy->m_bEnabled) pStrategy->OnStrategyStart();
  for (CStrategyBase* child : pStrategy->GetChildren()) {
    pStrategy->StrategySubscribe(child, child->m_pStrategyInstrument, child->m_nStrategyId);
    child->DoStart();
  }
}

void Adopt(CStrategyBase* pParent, CStrategyBase* pInstance) {
  // An instance is never initialised as a parent of instances of its own.
  pInstance->m_bInitialized = true;
  if (!pParent->IsRunning()) {
    pParent->AddStrategy(pInstance, false);
    pInstance->OnStrategyInit();
    return;  // started by the parent's DoStart
  }
  // The parent runs: the instance is initialised and started before the
  // parent enters it, so no event reaches it before its OnStrategyStart
  // (as a session's strategy gets none before its start has returned).
  pInstance->m_pStrategySession = pParent->m_pStrategySession;
  pInstance->m_pParent = pParent;
  pInstance->m_nStatus.store(CStrategyBase::rsStopped);
  pInstance->OnStrategyInit();
  pInstance->DoStart();
  pParent->StrategySubscribe(pInstance, pInstance->m_pStrategyInstrument, pInstance->m_nStrategyId);
}

}  // namespace Zelv::Plotwork::instance_life

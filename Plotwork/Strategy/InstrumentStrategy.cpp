/*
 * Runs a strategy as a parent with one child instance for each instrument. StrategyInit makes the
 * children for the ids in the parent's set through CreateInstance, while AddInstance binds one
 * that the caller has made. Both give the child its instrument, its instrument set and its
 * providers before instance_life::Adopt, because Adopt calls the child's OnStrategyInit and, under
 * a running parent, starts it at once. The provider getters look at the bound instrument first and
 * fall back to CStrategy when it leads to no provider.
 */
#include "Plotwork/Strategy/InstrumentStrategy.h"

#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/provider/Provider.h"
#include "InstanceLife.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork {

using Dealcore::CInstrument;
using Dealcore::CMarketDataProvider;
using Dealcore::CProvider;
using Dealcore::CTradeProvider;

CInstrumentStrategy::CInstrumentStrategy(CStrategySession* pStrategySession, std::string name)
    : CStrategy(pStrategySession, std::move(name)), m_pInstrument(nullptr) {}

CInstrumentStrategy::~CInstrumentStrategy() = default;

void CInstrumentStrategy::StrategyInit() {
  // Adopt sets this flag on each instance, so StrategyInit on a child returns here and does not
  // make children of its own.
  if (m_bInitialized) return;
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;
  // The ids are copied because Adopt runs strategy code inside the loop, and that code may change
  // the set being walked.
  const std::vector<int> ids = m_pStrategyInstrument->m_vecInstrumentId;
  for (int id : ids) {
    CInstrument* instrument = manager != nullptr ? manager->GetInstrumentById(id) : nullptr;
    if (instrument == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    CInstrumentStrategy* pInstrumentStrategy = CreateInstance();
    if (pInstrumentStrategy == nullptr) {
      ZELV_ASSERT(pInstrumentStrategy != NULL);
      continue;
    }
    CTradeProvider* trade = GetStrategyTradeProvider(this, instrument);
    CMarketDataProvider* md = GetStrategyMarketDataProvider(this, instrument);
    if (trade == nullptr || md == nullptr) {
      ZELV_ASSERT(false);
      delete pInstrumentStrategy;  // never adopted: nobody else would free it
      continue;
    }
    pInstrumentStrategy->m_pInstrument = instrument;
    // The id must be in the child's set before Adopt: the position sync at start drops positions
    // whose instrument the set does not contain.
    pInstrumentStrategy->m_pStrategyInstrument->Add(instrument->m_nID);
    if (pInstrumentStrategy->m_pPortfolio != nullptr)
      pInstrumentStrategy->m_pPortfolio->CreatePosition(static_cast<CProvider*>(trade)->GetProviderId(),
                                                        instrument->m_nID, nullptr, nullptr);
    pInstrumentStrategy->m_bEnabled = true;
    pInstrumentStrategy->SetTradeProvider(trade);
    pInstrumentStrategy->SetMarketDataProvider(md);
    instance_life::Adopt(this, pInstrumentStrategy);
  }
  // An instrument skipped above is not tried again, since a later call returns at the guard.
  m_bInitialized = true;
}

bool CInstrumentStrategy::AddInstance(CInstrumentStrategy* pInstance, CInstrument* pInstrument) {
  // A null instrument is passed as id -1, for which CanBind deletes pInstance, so the caller must
  // not use its pointer after that false.
  if (!instance_life::CanBind(this, pInstance, pInstrument != nullptr ? pInstrument->m_nID : -1)) return false;
  pInstance->m_pStrategyInstrument->Add(pInstrument->m_nID);
  pInstance->m_pInstrument = pInstrument;
  pInstance->m_bEnabled = true;
  pInstance->SetTradeProvider(GetStrategyTradeProvider(this, pInstrument));
  pInstance->SetMarketDataProvider(GetStrategyMarketDataProvider(this, pInstrument));
  m_pStrategyInstrument->Add(pInstrument->m_nID);
  instance_life::Adopt(this, pInstance);
  return true;
}

void CInstrumentStrategy::DoStart() { instance_life::Start(this); }

CTradeProvider* CInstrumentStrategy::GetTradeProvider() {
  // With provider id 3 on the instrument, the provider registered as 3 wins; a negative id, or one
  // the manager does not know, leads to the strategy's own provider.
  if (m_pInstrument != nullptr && m_pInstrument->m_nProviderId >= 0 && m_pFramework != nullptr &&
      m_pFramework->m_pTradeProviderManager != nullptr) {
    if (CTradeProvider* own = m_pFramework->m_pTradeProviderManager->GetProviderByID(m_pInstrument->m_nProviderId))
      return own;
  }
  return CStrategy::GetTradeProvider();
}

CMarketDataProvider* CInstrumentStrategy::GetMarketDataProvider() {
  if (m_pInstrument != nullptr && m_pInstrument->m_nProviderId >= 0 && m_pFramework != nullptr &&
      m_pFramework->m_pTradeProviderManager != nullptr && m_pFramework->m_pMarketDataProviderManager != nullptr) {
    CProvider* trade = m_pFramework->m_pTradeProviderManager->GetProviderByID(m_pInstrument->m_nProviderId);
    // The market data side is found through the connection of the instrument's trade provider, so
    // it is only looked up while that provider is connected.
    if (trade != nullptr && trade->IsConnect() && trade->GetConnectionInfo() != nullptr) {
      if (CMarketDataProvider* md =
              m_pFramework->m_pMarketDataProviderManager->GetMarketDataProvider(trade->GetConnectionInfo()))
        return md;
    }
  }
  return CStrategy::GetMarketDataProvider();
}

}  // namespace Zelv::Plotwork

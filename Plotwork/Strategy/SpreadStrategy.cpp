/*
 * Splits one strategy into an instance per spread instrument and turns ticks, order events and
 * fills into callbacks for the spread leg concerned. StrategyInit resolves the configured
 * instrument ids to spreads, creates an instance for each and passes it to AddInstance, which
 * binds the spread, registers its leg instruments, providers and positions, and then hands the
 * instance to Adopt. At run time an event is matched to a leg by instrument id through GetLeg;
 * without a bound spread or a matching leg it is dropped. The leg provider maps are shared state,
 * read and written under m_legMapMutex.
 */
#include "Plotwork/Strategy/SpreadStrategy.h"

#include <vector>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "InstanceLife.h"
#include "Plotwork/Component/SpreadInstrument.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork {

using Dealcore::CDepthMarketData;
using Dealcore::CExecutionReport;
using Dealcore::CInstrument;
using Dealcore::CLeg;
using Dealcore::CMarketDataProvider;
using Dealcore::COrder;
using Dealcore::CProvider;
using Dealcore::CTradeProvider;

// --- CSpreadInstrumentStrategy --------------------------------------------------------

CSpreadInstrumentStrategy::CSpreadInstrumentStrategy(CStrategySession* pStrategySession, std::string name)
    : CStrategy(pStrategySession, std::move(name)), m_pSpreadInstrument(nullptr) {}

CSpreadInstrumentStrategy::~CSpreadInstrumentStrategy() = default;

void CSpreadInstrumentStrategy::StrategyInit() {
  // A second call does nothing, so instances are not created twice.
  if (m_bInitialized) return;
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;
  // The loop runs over a copy, so a change to the list while instances are created cannot
  // invalidate its iterators.
  const std::vector<int> ids = m_pStrategyInstrument->m_vecInstrumentId;
  for (int id : ids) {
    CInstrument* instrument = manager != nullptr ? manager->GetInstrumentById(id) : nullptr;
    // Only a spread object of the instrument manager has legs to trade.
    auto* spread = instrument != nullptr && instrument->m_nType == Dealcore::pcUserSpread
                       ? dynamic_cast<CSpreadInstrument*>(instrument)
                       : nullptr;
    // Null here covers a missing manager, an unknown id and an instrument that is no spread; just
    // this id is skipped.
    if (spread == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    // The symbol tells sibling instances apart: strategy "Pair" with spread "A-B" gives
    // "Pair(A-B)".
    CSpreadInstrumentStrategy* pSpreadInstrumentStrategy =
        CreateInstance(m_pStrategySession, m_strName + "(" + spread->m_strSymbol + ")");
    if (pSpreadInstrumentStrategy == nullptr) {
      ZELV_ASSERT(pSpreadInstrumentStrategy != NULL);
      continue;
    }
    AddInstance(pSpreadInstrumentStrategy, spread);
  }
  // Set even if some ids were skipped, so those are not tried again by a later call.
  m_bInitialized = true;
}

bool CSpreadInstrumentStrategy::AddInstance(CSpreadInstrumentStrategy* pInstance, CSpreadInstrument* pSpread) {
  // Checked before anything is written, so a refused instance is left as it was; a null spread is
  // presented as id -1.
  if (!instance_life::CanBind(this, pInstance, pSpread != nullptr ? pSpread->m_nID : -1)) return false;
  pInstance->m_pSpreadInstrument = pSpread;
  CInstrumentManager* manager = m_pFramework != nullptr ? m_pFramework->m_pInstrumentManager : nullptr;
  const std::vector<CLeg*> legs(pSpread->GetLegs().begin(), pSpread->GetLegs().end());
  for (CLeg* leg : legs) {
    // A leg that fails one of the checks in this loop is skipped and the rest still bind, so a
    // result of true does not promise a provider for each leg.
    if (leg == nullptr || leg->m_nInstrumentId < 0) {
      ZELV_ASSERT(false);
      continue;
    }
    CInstrument* instrument = manager != nullptr ? manager->GetInstrumentById(leg->m_nInstrumentId) : nullptr;
    if (instrument == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    pInstance->m_pStrategyInstrument->Add(instrument->m_nID);
    CTradeProvider* trade = GetStrategyTradeProvider(this, instrument);
    CMarketDataProvider* md = GetStrategyMarketDataProvider(this, instrument);
    if (trade == nullptr || md == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    {
      // The entries go into the maps of this object, not those of pInstance. They are keyed by leg
      // id, so a repeated id replaces the earlier provider.
      std::lock_guard<std::mutex> lock(m_legMapMutex);
      m_mapLegTradeProvider[leg->m_nLegId.load()] = trade;
      m_mapLegMarketDataProvider[leg->m_nLegId.load()] = md;
    }
    if (pInstance->m_pPortfolio != nullptr)
      pInstance->m_pPortfolio->CreatePosition(static_cast<CProvider*>(trade)->GetProviderId(), instrument->m_nID,
                                              nullptr, nullptr);
  }
  // Comes last, so the instance is handed over with its spread, instruments and positions already
  // in place.
  instance_life::Adopt(this, pInstance);
  return true;
}

void CSpreadInstrumentStrategy::DoStart() { instance_life::Start(this); }

// Returns the first leg flagged as main, or null if no spread is bound or no leg has the flag.
CLeg* CSpreadInstrumentStrategy::GetMainLeg() {
  if (m_pSpreadInstrument == nullptr) return nullptr;
  for (CLeg* leg : m_pSpreadInstrument->GetLegs())
    if (leg != nullptr && leg->m_bMain) return leg;
  return nullptr;
}

// Returns the first match, so if two legs trade the same instrument, events reach just the earlier
// one.
CLeg* CSpreadInstrumentStrategy::GetLeg(int nInstrumentId) {
  if (m_pSpreadInstrument == nullptr) return nullptr;
  for (CLeg* leg : m_pSpreadInstrument->GetLegs())
    if (leg != nullptr && leg->m_nInstrumentId == nInstrumentId) return leg;
  return nullptr;
}

CLeg* CSpreadInstrumentStrategy::GetLegByIndex(int n) {
  if (m_pSpreadInstrument == nullptr) return nullptr;
  return m_pSpreadInstrument->GetLeg(n);
}

// Returns a copy made under the lock, so callers can iterate without holding it. Legs added later
// do not show up in that copy, while the provider pointers in it are still shared.
std::map<int, CTradeProvider*> CSpreadInstrumentStrategy::GetLegTradeProviders() const {
  std::lock_guard<std::mutex> lock(m_legMapMutex);
  return m_mapLegTradeProvider;
}

std::map<int, CMarketDataProvider*> CSpreadInstrumentStrategy::GetLegMarketDataProviders() const {
  std::lock_guard<std::mutex> lock(m_legMapMutex);
  return m_mapLegMarketDataProvider;
}

// --- CSpreadInstrumentStrategyImpl ------------------------------------------------------

CSpreadInstrumentStrategyImpl::CSpreadInstrumentStrategyImpl(CStrategySession* pStrategySession, std::string name)
    : CSpreadInstrumentStrategy(pStrategySession, std::move(name)) {}

CSpreadInstrumentStrategyImpl::~CSpreadInstrumentStrategyImpl() = default;

void CSpreadInstrumentStrategyImpl::OnMarketData(CDepthMarketData* pTick) {
  if (pTick == nullptr) return;
  if (CLeg* leg = GetLeg(pTick->m_nInstrumentID)) OnLegMarketData(leg, pTick);
}

// The order handlers share one pattern: a null order or an order outside this spread's legs is
// ignored, anything else goes to the matching leg hook.
void CSpreadInstrumentStrategyImpl::OnOrderCanceled(COrder* pOrder) {
  if (pOrder == nullptr) return;
  if (CLeg* leg = GetLeg(pOrder->m_InstrumentId)) OnLegCanceled(leg, pOrder);
}

void CSpreadInstrumentStrategyImpl::OnOrderFailed(COrder* pOrder) {
  if (pOrder == nullptr) return;
  if (CLeg* leg = GetLeg(pOrder->m_InstrumentId)) OnLegOrderFailed(leg, pOrder);
}

void CSpreadInstrumentStrategyImpl::OnOrderError(COrder* pOrder) {
  if (pOrder == nullptr) return;
  if (CLeg* leg = GetLeg(pOrder->m_InstrumentId)) OnLegOrderError(leg, pOrder);
}

// The leg comes from the original order alone; pReplacement is passed on unchecked, so the hook
// has to cope with null.
void CSpreadInstrumentStrategyImpl::OnNewReplaceOrder(COrder* pOrder, COrder* pReplacement) {
  if (pOrder == nullptr) return;
  if (CLeg* leg = GetLeg(pOrder->m_InstrumentId)) OnLegNewReplaceOrder(leg, pOrder, pReplacement);
}

void CSpreadInstrumentStrategyImpl::OnReplaceOrderCanceled(COrder* pOrder) {
  if (pOrder == nullptr) return;
  if (CLeg* leg = GetLeg(pOrder->m_InstrumentId)) OnLegReplaceOrderCanceled(leg, pOrder);
}

void CSpreadInstrumentStrategyImpl::OnReplaceSendNewOrder(COrder* pOrder) {
  if (pOrder == nullptr) return;
  if (CLeg* leg = GetLeg(pOrder->m_InstrumentId)) OnLegReplaceSendNewOrder(leg, pOrder);
}

void CSpreadInstrumentStrategyImpl::OnExecutionReport(CExecutionReport* pReport) {
  // Reports that are not fills end here.
  if (pReport == nullptr || !pReport->IsTraded()) return;
  CLeg* leg = GetLeg(pReport->m_nInstrumentId);
  if (leg == nullptr) return;
  // A fill without its trade has nothing to hand to a leg callback.
  if (pReport->m_pTrade == nullptr) {
    ZELV_ASSERT(pReport->m_pTrade);
    return;
  }
  // One fill raises exactly one of the two hooks, so the fill that completes an order does not
  // also arrive as a partial one.
  if (pReport->IsTradeComplete())
    OnLegAllTraded(leg, pReport->m_pTrade);
  else
    OnLegPartTraded(leg, pReport->m_pTrade);
}

}  // namespace Zelv::Plotwork

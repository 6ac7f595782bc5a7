/*
 * Models a spread as a list of legs, each naming an instrument by id and carrying a weight, a side
 * and a main flag. The spread owns the leg objects and deletes them. AddLeg gives each leg its id,
 * by which the setters find it again, and m_nMainLegId holds the id of the main leg or -1 when
 * there is none. Instruments and quotes are looked up through the framework's managers when they
 * are asked for.
 */
#include "Plotwork/Component/SpreadInstrument.h"

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Tickhall/QuoteManager.h"

namespace Zelv::Plotwork {

using Dealcore::CDepthMarketData;
using Dealcore::CInstrument;
using Dealcore::CInstrumentLongCode;
using Dealcore::CLeg;

CSpreadInstrument::CSpreadInstrument(CFramework* pFramework)
    : m_pFramework(pFramework), m_nMainLegId(-1), m_nSide(0), m_nNextLegId(1) {
  m_nType = Dealcore::pcUserSpread;
  m_strExchangeID = "spread";
  m_nParentId = -1;
}

CSpreadInstrument::CSpreadInstrument(CFramework* pFramework, const std::string& symbol)
    : CSpreadInstrument(pFramework) {
  m_strSymbol = symbol;
}

CSpreadInstrument::~CSpreadInstrument() { RemoveAllLeg(); }

// On true the spread owns the leg; on false it stays with the caller, which is why the other
// overloads delete it themselves.
bool CSpreadInstrument::AddLeg(CLeg* pLeg) {
  if (pLeg == nullptr || pLeg->m_nInstrumentId < 0) return false;
  pLeg->m_pFramework = m_pFramework;
  // Ids count up from 1 and are not given out again after a removal. The first leg ever added, id
  // 1, also sets the side of the whole spread.
  const int id = m_nNextLegId.fetch_add(1);
  pLeg->m_nLegId.store(id);
  if (pLeg->m_bMain) m_nMainLegId = id;
  if (id == 1) m_nSide = pLeg->m_nSide;
  m_lstLeg.push_back(pLeg);
  return true;
}

bool CSpreadInstrument::AddLeg(int providerId, CInstrumentLongCode& code, double weight) {
  return AddLeg(providerId, code, weight, false, 0);
}

bool CSpreadInstrument::AddLeg(int providerId, CInstrumentLongCode& code, double weight, bool bMain, int side) {
  if (!code.IsValid() || providerId < 0) return false;
  if (m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return false;
  CInstrument copy;
  if (!m_pFramework->m_pInstrumentManager->GetInstrument(providerId, copy, code.m_strInstrumentID,
                                                           code.m_strExchangeID))
    return false;
  CLeg* leg = new CLeg(&copy, weight);
  // The copy does not outlive this call: the leg loads its instrument later.
  leg->m_pInstrument = nullptr;
  leg->m_bMain = bMain;
  leg->m_nSide = side;
  if (!AddLeg(leg)) {
    delete leg;
    return false;
  }
  return true;
}

bool CSpreadInstrument::AddLeg(CInstrument* pInstrument, double weight, bool bMain, int side) {
  if (pInstrument == nullptr) return false;
  // This is the id the spread has at this moment; CInstrumentManager::GetSpreadInstrument sets the
  // parent again once the spread has been added.
  pInstrument->m_nParentId = m_nID;
  CLeg* leg = new CLeg(pInstrument, weight);
  leg->m_bMain = bMain;
  leg->m_nSide = side;
  if (!AddLeg(leg)) {
    delete leg;
    return false;
  }
  return true;
}

bool CSpreadInstrument::RemoveLeg(int legId) {
  for (auto it = m_lstLeg.begin(); it != m_lstLeg.end(); ++it) {
    if ((*it)->m_nLegId.load() == legId) {
      if (m_nMainLegId == legId) m_nMainLegId = -1;
      delete *it;
      m_lstLeg.erase(it);
      return true;
    }
  }
  return false;
}

void CSpreadInstrument::RemoveAllLeg() {
  for (CLeg* leg : m_lstLeg) delete leg;
  m_lstLeg.clear();
}

CLeg* CSpreadInstrument::GetLeg(int legId) {
  for (CLeg* leg : m_lstLeg)
    if (leg->m_nLegId.load() == legId) return leg;
  return nullptr;
}

// Two legs may name the same instrument; the first in the list is returned.
CLeg* CSpreadInstrument::GetLegById(int instrumentId) {
  for (CLeg* leg : m_lstLeg)
    if (leg->m_nInstrumentId == instrumentId) return leg;
  return nullptr;
}

void CSpreadInstrument::SetLegWeight(int legId, double weight) {
  if (CLeg* leg = GetLeg(legId)) leg->m_dWeight = weight;
}

void CSpreadInstrument::SetLegSide(int legId, int side) {
  if (CLeg* leg = GetLeg(legId)) leg->m_nSide = side;
}

// Keeps the leg flags and m_nMainLegId in step. With leg 1 as main, marking leg 2 clears the flag
// of leg 1 and stores 2; unmarking leg 2 then stores -1, while unmarking another leg leaves the id
// alone.
void CSpreadInstrument::SetLegIsMain(int legId, bool bMain) {
  CLeg* leg = GetLeg(legId);
  if (leg == nullptr) return;
  leg->m_bMain = bMain;
  if (bMain) {
    if (m_nMainLegId != legId) {
      if (CLeg* previous = GetLeg(m_nMainLegId)) previous->m_bMain = false;
      m_nMainLegId = legId;
    }
  } else if (m_nMainLegId == legId) {
    m_nMainLegId = -1;
  }
}

CInstrument* CSpreadInstrument::GetInstrument(CLeg* pLeg) {
  if (pLeg == nullptr) return nullptr;
  // The instrument is loaded on first use and kept in the leg. A failed lookup leaves null there,
  // so the next call tries again.
  if (pLeg->m_pInstrument == nullptr && m_pFramework != nullptr && m_pFramework->m_pInstrumentManager != nullptr)
    pLeg->m_pInstrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(pLeg->m_nInstrumentId);
  return pLeg->m_pInstrument;
}

CInstrument* CSpreadInstrument::GetInstrumentById(int instrumentId) {
  CLeg* leg = GetLegById(instrumentId);
  return leg != nullptr ? GetInstrument(leg) : nullptr;
}

CDepthMarketData* CSpreadInstrument::GetMarketData(CLeg* pLeg) {
  if (pLeg == nullptr || m_pFramework == nullptr || m_pFramework->m_pQuoteManager == nullptr) return nullptr;
  return m_pFramework->m_pQuoteManager->GetMarketData(pLeg->m_nInstrumentId);
}

CDepthMarketData* CSpreadInstrument::GetMarketDataById(int instrumentId) {
  CLeg* leg = GetLegById(instrumentId);
  return leg != nullptr ? GetMarketData(leg) : nullptr;
}

}  // namespace Zelv::Plotwork

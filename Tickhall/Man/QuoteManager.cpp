#include "Tickhall/QuoteManager.h"

#include "wincompat/Assert.h"

namespace Zelv::Tickhall {

using Dealcore::CBarData;
using Dealcore::CDepthMarketData;

CQuoteManager::CQuoteManager(Venuelink::CDataBaseProxy* pDataBase)
    : m_pDataBase(pDataBase), m_pHistory(new CHistoryDataManager) {}

CQuoteManager::~CQuoteManager() {
  delete m_pHistory;
  m_pHistory = nullptr;
  m_quotes.clear();
}

CDepthMarketData* CQuoteManager::OnMarketData(CDepthMarketData* pMarketData) {
  if (pMarketData == nullptr || pMarketData->m_nInstrumentID < 0) {
    ZELV_ASSERT(false);
    return nullptr;
  }
  auto [it, created] = m_quotes.try_emplace(pMarketData->m_nInstrumentID, *pMarketData);
  if (!created && &it->second != pMarketData) it->second = *pMarketData;
  return &it->second;
}

void CQuoteManager::OnBar(CBarData* pBar) { m_pHistory->OnBar(pBar); }

CDepthMarketData* CQuoteManager::GetMarketData(int instrumentId) {
  if (instrumentId < 0) return nullptr;
  auto it = m_quotes.find(instrumentId);
  if (it != m_quotes.end()) return &it->second;
  return nullptr;
}

CBarData* CQuoteManager::GetBarData(int instrumentId) { return m_pHistory->GetBarData(instrumentId); }

}  // namespace Zelv::Tickhall

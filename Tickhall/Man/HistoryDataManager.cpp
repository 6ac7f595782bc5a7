/*
 * Keeps the latest bar of each instrument as a copy in a map keyed by instrument id. OnBar files
 * or replaces the copy, and GetBarData gives a pointer to it, or null for an id that has had no
 * bar.
 */
#include "Tickhall/HistoryDataManager.h"

#include "wincompat/Assert.h"

namespace Zelv::Tickhall {

CHistoryDataManager::CHistoryDataManager() = default;
CHistoryDataManager::CHistoryDataManager(const CHistoryDataManager& other) = default;
CHistoryDataManager& CHistoryDataManager::operator=(const CHistoryDataManager& other) = default;
CHistoryDataManager::~CHistoryDataManager() = default;

void CHistoryDataManager::OnBar(Dealcore::CBarData* pBar) {
  // Id 0 is accepted; a null bar or a negative id is refused before the map is touched.
  if (pBar == nullptr || pBar->m_nInstrumentID < 0) {
    ZELV_ASSERT(false);
    return;
  }
  m_bars.insert_or_assign(pBar->m_nInstrumentID, *pBar);
}

Dealcore::CBarData* CHistoryDataManager::GetBarData(int instrumentId) {
  auto it = m_bars.find(instrumentId);
  return it == m_bars.end() ? nullptr : &it->second;
}

}  // namespace Zelv::Tickhall

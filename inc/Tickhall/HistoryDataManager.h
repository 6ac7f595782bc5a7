// The last bar stored for each instrument.
#pragma once
#include <unordered_map>

#include "Dealcore/quotedata/BarData.h"

namespace Zelv::Tickhall {

class CHistoryDataManager {
 public:
  CHistoryDataManager();
  CHistoryDataManager(const CHistoryDataManager& other);
  CHistoryDataManager& operator=(const CHistoryDataManager& other);
  virtual ~CHistoryDataManager();

  // Stores a copy under the bar's instrument id, replacing the one before;
  // a null bar or a negative id is refused.
  void OnBar(Dealcore::CBarData* pBar);
  // The stored bar, or null.
  Dealcore::CBarData* GetBarData(int instrumentId);

 private:
  std::unordered_map<int, Dealcore::CBarData> m_bars;
};

}  // namespace Zelv::Tickhall

// What the grid control's source files share inside the grid kit: the key
// a cell has in the map of selected cells, and the cells of such a map.
#pragma once
#include <vector>

#include "gridkit/GridCtrl.h"

namespace gridkit_detail {

inline DWORD CellKey(int row, int col) {
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(row), static_cast<WORD>(col)));
}

// The cells of a map of cells, in the map's walking order.
inline std::vector<CCellID> CellsOf(const CMap<DWORD, DWORD, CCellID, const CCellID&>& map) {
  std::vector<CCellID> ids;
  POSITION pos = map.GetStartPosition();
  while (pos) {
    DWORD key;
    CCellID id;
    map.GetNextAssoc(pos, key, id);
    ids.push_back(id);
  }
  return ids;
}

}  // namespace gridkit_detail

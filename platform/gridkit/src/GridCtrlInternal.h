// What the grid control's source files share inside the grid kit: the key
// a cell has in the map of selected cells.
#pragma once
#include "gridkit/GridCtrl.h"

namespace gridkit_detail {

inline DWORD CellKey(int row, int col) {
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(row), static_cast<WORD>(col)));
}

}  // namespace gridkit_detail

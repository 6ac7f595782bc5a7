// Cell coordinates and rectangular ranges of cells of the grid.
#pragma once
#include <algorithm>

#include "mfc/afxwin.h"

// A plain pair of zero-based coordinates; a default-made cell is (-1, -1), which IsValid reports
// as no cell.
class CCellID {
 public:
  int row;
  int col;

  explicit CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}
  int IsValid() const { return row >= 0 && col >= 0; }
  int operator==(const CCellID& rhs) const { return row == rhs.row && col == rhs.col; }
  int operator!=(const CCellID& rhs) const { return !operator==(rhs); }
};

class CCellRange {
 public:
  explicit CCellRange(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1) {
    Set(nMinRow, nMinCol, nMaxRow, nMaxCol);
  }
  // Stores the corners as given, without swapping or clamping, so an inverted or negative range
  // can be held; callers test it with IsValid.
  void Set(int nMinRow = -1, int nMinCol = -1, int nMaxRow = -1, int nMaxCol = -1) {
    m_nMinRow = nMinRow;
    m_nMinCol = nMinCol;
    m_nMaxRow = nMaxRow;
    m_nMaxCol = nMaxCol;
  }

  // Both corners set and in order.
  int IsValid() const {
    return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= 0 && m_nMaxCol >= 0 && m_nMinRow <= m_nMaxRow &&
           m_nMinCol <= m_nMaxCol;
  }
  int InRange(int row, int col) const {
    // Both ends are inclusive. Validity is not checked, but a range with a minimum above its
    // maximum contains no cell.
    return row >= m_nMinRow && row <= m_nMaxRow && col >= m_nMinCol && col <= m_nMaxCol;
  }
  int InRange(const CCellID& cellID) const { return InRange(cellID.row, cellID.col); }
  // The check comes first because the spans of an unset range are each 1 and would multiply to 1.
  // Rows 0 to 2 by columns 1 to 2 give 3 * 2 = 6.
  int Count() const { return IsValid() ? GetRowSpan() * GetColSpan() : 0; }

  CCellID GetTopLeft() const { return CCellID(m_nMinRow, m_nMinCol); }
  // The cells in both ranges (an invalid range when they do not meet).
  CCellRange Intersect(const CCellRange& rhs) const {
    // Takes the larger minimum and the smaller maximum: rows 0 to 2 against 4 to 5 give 4 to 2,
    // which IsValid rejects.
    return CCellRange(std::max(m_nMinRow, rhs.m_nMinRow), std::max(m_nMinCol, rhs.m_nMinCol),
                      std::min(m_nMaxRow, rhs.m_nMaxRow), std::min(m_nMaxCol, rhs.m_nMaxCol));
  }

  int GetMinRow() const { return m_nMinRow; }
  void SetMinRow(int minRow) { m_nMinRow = minRow; }
  int GetMinCol() const { return m_nMinCol; }
  void SetMinCol(int minCol) { m_nMinCol = minCol; }
  int GetMaxRow() const { return m_nMaxRow; }
  void SetMaxRow(int maxRow) { m_nMaxRow = maxRow; }
  int GetMaxCol() const { return m_nMaxCol; }
  void SetMaxCol(int maxCol) { m_nMaxCol = maxCol; }
  // The + 1 counts both end rows, so rows 2 to 4 span 3.
  int GetRowSpan() const { return m_nMaxRow - m_nMinRow + 1; }
  int GetColSpan() const { return m_nMaxCol - m_nMinCol + 1; }

  int operator==(const CCellRange& rhs) const {
    return m_nMinRow == rhs.m_nMinRow && m_nMinCol == rhs.m_nMinCol && m_nMaxRow == rhs.m_nMaxRow &&
           m_nMaxCol == rhs.m_nMaxCol;
  }
  int operator!=(const CCellRange& rhs) const { return !operator==(rhs); }

 protected:
  int m_nMinRow;
  int m_nMinCol;
  int m_nMaxRow;
  int m_nMaxCol;
};

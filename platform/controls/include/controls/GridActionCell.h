// The action cell of an action grid: draws its grid's actions
// (CCommGridCtrl::AddAction) as a row of buttons from the left of the cell,
// each as wide as its label plus padding, the hovered one hot and the
// pressed one pushed. A press and a release on the same button report that
// action once to the grid, which hands it to ProcessSingleOpMsg with the
// cell. The cell is never edited in place.
#pragma once
#include <vector>

#include "gridkit/GridCell.h"

class CCommGridCtrl;

class CGridActionCell : public CGridCell {
  DECLARE_DYNCREATE(CGridActionCell)
 public:
  CGridActionCell();
  ~CGridActionCell() override;

  void SetCoords(int nRow, int nCol) override {
    m_nRow = nRow;
    m_nCol = nCol;
  }
  int GetRow() const { return m_nRow; }
  int GetCol() const { return m_nCol; }

  // The buttons' rectangles relative to the cell's top left for a cell of
  // the given size, one per action of the grid (empty past the cell's right).
  std::vector<CRect> GetButtonRects(CSize cellSize);
  // The index of the action under a point relative to the cell, or -1.
  int HitTest(CPoint PointCellRelative);

  // The hovered and the pressed button (-1: none); a change repaints.
  void SetHotButton(int nIndex);
  int GetHotButton() const { return m_nHot; }
  int GetPressedButton() const { return m_nPressed; }
  // A press that ends elsewhere (released over another cell, capture lost).
  void CancelPress();

  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  CSize GetCellExtent(CDC* pDC) override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  void OnClickDown(CPoint PointCellRelative) override;
  void OnClick(CPoint PointCellRelative) override;
  void OnDblClick(CPoint PointCellRelative) override;
  void OnMouseLeave() override;

  // Padding left and right of a label, the gap between buttons, the inset
  // from the cell's edges.
  static constexpr int kPadding = 6;
  static constexpr int kGap = 4;
  static constexpr int kInset = 2;

 protected:
  CCommGridCtrl* GetActionGrid() const;
  CSize GetCellSize() const;
  void Repaint();

  int m_nRow = -1;
  int m_nCol = -1;
  int m_nHot = -1;
  int m_nPressed = -1;
};

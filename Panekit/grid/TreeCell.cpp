// The tree part of a tree grid's cells: geometry, painting of the
// indentation, button and lines, hit test; and the two tree cell classes.
#include "Panekit/grid/TreeCell.h"

#include <algorithm>

#include "Panekit/grid/TreeGridCtrl.h"

// Gives grid cells a tree part: it measures an indentation from the node's level, paints
// background, button and lines there, and leaves the rest of the rectangle to the ordinary cell
// code. CTreeCell is mixed into two cell classes, which let it narrow a copy of the rectangle from
// the left before their grid base class draws. A level below 0 switches this geometry off.
// Vertical lines rely on rows being painted from top to bottom, because a child starts its line at
// the height kept in its parent's m_nLineStartY.
IMPLEMENT_DYNCREATE(CTreeGridCell, CGridCell)
IMPLEMENT_DYNCREATE(CTreeGridCellCheck, CGridCellCheck)

namespace {
constexpr COLORREF kNoLine = 0xFFFFFFFF;
}  // namespace

// Class descriptors compare equal for the exact class alone, so a class derived from these two
// goes on to the dynamic_cast. A cell without a tree part gives null there, and callers use that
// as the test.
CTreeCell* TreePartOf(CGridCellBase* cell) {
  if (!cell) return nullptr;
  // The two classes of the tree grid first (the common case, no cast search).
  CRuntimeClass* rc = cell->GetRuntimeClass();
  if (rc == RUNTIME_CLASS(CTreeGridCell)) return static_cast<CTreeGridCell*>(cell);
  if (rc == RUNTIME_CLASS(CTreeGridCellCheck)) return static_cast<CTreeGridCellCheck*>(cell);
  return dynamic_cast<CTreeCell*>(cell);
}

// ---------------------------------------------------------------- CTreeCell
CTreeCell::CTreeCell(CGridCellBase* cell)
    : m_nButtonCenterX(-1),
      m_nLineStartY(-1),
      m_pTreeItem(nullptr),
      m_nTreeItemLevel(-2),
      m_nItemID(-1),
      m_pGridCell(cell) {
  if (m_pGridCell) m_pGridCell->SetState(TGIS_EXPANDED);
}

CTreeCell::CTreeCell(const CTreeCell& other) = default;

// m_pGridCell is left out: it must keep pointing at the cell this part belongs to, or later
// drawing and state changes would go to the source's cell.
CTreeCell& CTreeCell::operator=(const CTreeCell& other) {
  if (this == &other) return *this;
  m_nButtonCenterX = other.m_nButtonCenterX;
  m_nLineStartY = other.m_nLineStartY;
  m_pTreeItem = other.m_pTreeItem;
  m_nTreeItemLevel = other.m_nTreeItemLevel;
  m_nItemID = other.m_nItemID;
  return *this;
}

// Keeps two records of the fold state in step: the opposite bits on the cell, and TNF_COLLAPSED on
// the node, which the grid reads to decide whether child rows are hidden. Rows are not hidden or
// shown here.
void CTreeCell::SetExpanded(BOOL bExpanded) {
  if (!m_pTreeItem || !m_pGridCell) return;
  DWORD st = m_pGridCell->GetState();
  if (bExpanded) {
    st = (st | TGIS_EXPANDED) & ~TGIS_COLLAPSED;
    m_pTreeItem->m_wFlags &= static_cast<WORD>(~TNF_COLLAPSED);
  } else {
    st = (st | TGIS_COLLAPSED) & ~TGIS_EXPANDED;
    m_pTreeItem->m_wFlags |= TNF_COLLAPSED;
  }
  m_pGridCell->SetState(st);
}

CTreeGridCtrl* CTreeCell::TreeGrid() const {
  return m_pGridCell ? dynamic_cast<CTreeGridCtrl*>(m_pGridCell->GetGrid()) : nullptr;
}

// One step is the margin plus kButtonSize, and a node gets one more step than its level: level 0
// is one step wide, level 2 three. A negative level leaves rect alone.
BOOL CTreeCell::OnMeasureTreeButtonRect(CRect& rect, int level) {
  if (level < 0) return FALSE;
  rect.right = rect.left + (level + 1) * (GetTreeButtonMarginHorz() + kButtonSize);
  return TRUE;
}

BOOL CTreeCell::MeasureTreeButtonRect(CRect& rect) { return OnMeasureTreeButtonRect(rect, m_nTreeItemLevel); }

// Expects the indentation rectangle and cuts it down to the button at its right end. The margin
// cancels out, so cy is the middle: a top of 20 and a bottom of 40 give 30, hence a button from 26
// to 35.
BOOL CTreeCell::MeasureTreeButtonImageRect(CRect& rect) {
  if (m_nTreeItemLevel < 0) return FALSE;
  const CRect tree = rect;
  const int margin = GetTreeButtonMarginVert();
  const int cy = (margin + rect.top + (rect.bottom - margin)) / 2;
  rect.right = tree.right;
  rect.left = tree.right - kButtonSize;
  rect.top = cy - 4;
  rect.bottom = cy + 5;
  rect &= tree;
  return TRUE;
}

void CTreeCell::OnGetTreeCellExtent(CDC* /*pDC*/, CSize& size) {
  CRect tree(0, 0, 0, 0);
  if (!MeasureTreeButtonRect(tree)) return;
  size.cx += tree.Width() + GetTreeBtnRightPadding();
}

BOOL CTreeCell::OnEditingTreeCell(int, int, CRect& rect, CPoint, UINT, UINT) {
  CRect tree(0, 0, 0, 0);
  if (MeasureTreeButtonRect(tree)) rect.left += tree.Width();
  return TRUE;
}

// The result tells whether the point is in the indentation, onButton whether it is in the button
// square. Both come from geometry alone, so the square of a leaf counts too.
BOOL CTreeCell::TreeBtnHitTest(CPoint point, CRect cell, BOOL& onButton) {
  onButton = FALSE;
  CRect tree = cell;
  if (!MeasureTreeButtonRect(tree)) return FALSE;
  const BOOL inside = tree.PtInRect(point);
  CRect square = tree;
  MeasureTreeButtonImageRect(square);
  onButton = square.PtInRect(point);
  return inside;
}

// Unlike operator=, this leaves m_nItemID alone, so the receiver keeps its own row number.
BOOL CTreeCell::CopyFromTreeCell(const CTreeCell& src) {
  m_nButtonCenterX = src.m_nButtonCenterX;
  m_nLineStartY = src.m_nLineStartY;
  m_pTreeItem = src.m_pTreeItem;
  m_nTreeItemLevel = src.m_nTreeItemLevel;
  return TRUE;
}

void CTreeCell::DrawTreeItemButton(CDC* pDC, CRect treePart) {
  if (!m_pTreeItem || (m_pTreeItem->m_wFlags & TNF_NOBUTTON)) return;
  CRect square = treePart;
  if (!MeasureTreeButtonImageRect(square)) return;
  pDC->FillRect(&square, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
  pDC->FrameRect(&square, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))));
  const int cx = (square.left + square.right) / 2;
  const int cy = (square.top + square.bottom) / 2;
  m_nButtonCenterX = cx;
  m_nLineStartY = square.bottom;
  // LineTo leaves out its end point, so the minus covers cx - 2 to cx + 2, five pixels; the
  // upright stroke of the plus is as long.
  pDC->MoveTo(cx - 2, cy);
  pDC->LineTo(cx + 3, cy);
  if (!(GetState() & TGIS_EXPANDED)) {
    pDC->MoveTo(cx, cy - 2);
    pDC->LineTo(cx, cy + 3);
  }
}

// Paints the tree part and narrows rect to what is left for the cell's content. TRUE with rect
// untouched means there is no tree part to draw; FALSE means the indentation does not fit, and the
// calling Draw then paints no content.
BOOL CTreeCell::OnDrawingTreeCell(CDC* pDC, int nRow, int nCol, CRect& rect, BOOL /*bEraseBkgnd*/) {
  CTreeGridCtrl* grid = TreeGrid();
  if (!grid || nCol != grid->GetTreeColumn() || m_nTreeItemLevel < 0 || !pDC) return TRUE;
  CRect tree = rect;
  MeasureTreeButtonRect(tree);
  const int padding = GetTreeBtnRightPadding();
  const BOOL fits = rect.Width() >= tree.Width() && rect.Height() >= tree.Height();
  COLORREF back = m_pGridCell->GetBackClr();
  if (back == CLR_DEFAULT)
    if (CGridCellBase* def = m_pGridCell->GetDefaultCell()) back = def->GetBackClr();
  if (back == CLR_DEFAULT) back = grid->GetGridBkColor();
  CRect square = tree;
  MeasureTreeButtonImageRect(square);
  const int cx = (square.left + square.right) / 2;
  const int cy = (square.top + square.bottom) / 2;
  // Where this node's children's line starts, also when no button is drawn.
  m_nButtonCenterX = cx;
  m_nLineStartY = square.bottom;
  const BOOL hasChildren = m_pTreeItem && !m_pTreeItem->IsLeaf();
  BOOL result;
  if (fits) {
    CRect fill = tree;
    fill.right += padding;
    fill &= rect;
    pDC->FillSolidRect(&fill, back);
    if (hasChildren) DrawTreeItemButton(pDC, tree);
    rect.left += tree.Width() + padding;
    result = TRUE;
  } else {
    // Too narrow: the part of the indentation inside the cell is cleared and the button left out,
    // while the lines below are still tested against the right edge.
    CRect fill = tree;
    fill &= rect;
    pDC->FillSolidRect(&fill, back);
    result = FALSE;
  }

  CPen* oldPen = nullptr;
  CPen horz, vert;
  const COLORREF horzClr = grid->GetHorzTreeLineColor();
  const COLORREF vertClr = grid->GetVertTreeLineColor();
  const int step = GetTreeButtonMarginHorz() + kButtonSize;
  // The centre column of the parent's button, one step to the left. Supposing a step of 15, a
  // button of 9 and a left edge of 0, level 1 has its square from 21 to 30, so cx is 25 and x0 is
  // 10, the centre of level 0's square from 6 to 15.
  const int x0 = cx - step;
  const int stubEnd = tree.right + padding - 3;
  const BOOL buttonShown = hasChildren && HasButton();
  horz.CreatePen(PS_SOLID, 1, horzClr);
  oldPen = pDC->SelectObject(&horz);
  if (m_nTreeItemLevel >= 1 && horzClr != kNoLine) {
    // With children the line comes in two pieces, left and right of the square, so that it does
    // not cross the button; a leaf gets one unbroken line.
    if (hasChildren) {
      if (square.left < rect.right && x0 < rect.right) {
        pDC->MoveTo(square.left, cy);
        pDC->LineTo(x0, cy);
      }
      if (stubEnd < rect.right) {
        pDC->MoveTo(tree.right, cy);
        pDC->LineTo(stubEnd, cy);
      }
    } else if (x0 < rect.right) {
      pDC->MoveTo(x0, cy);
      pDC->LineTo(std::min<int>(stubEnd, rect.right - 1), cy);
    }
  } else if (buttonShown && stubEnd < rect.right) {
    pDC->MoveTo(tree.right, cy);
    pDC->LineTo(stubEnd, cy);
  }

  if (m_nTreeItemLevel >= 1 && vertClr != kNoLine && m_pTreeItem && m_pTreeItem->m_pParent) {
    vert.CreatePen(PS_SOLID, 1, vertClr);
    pDC->SelectObject(&vert);
    const int topRow = grid->GetTopleftNonFixedCell().row;
    const int lastRow = grid->GetVisibleNonFixedCellRange().GetMaxRow();
    CTreeNode* parent = m_pTreeItem->m_pParent;
    const int parentRow = grid->FindRowIndex(parent);
    if (CTreeCell* up = grid->GetTreeCell(parent)) {
      // A parent above the view was not painted in this pass: what it holds
      // is from an earlier pass (and an earlier scroll position), and its
      // line comes down from above the view.
      int yTop = up->m_nLineStartY;
      if (parentRow < topRow) yTop = 0;
      if (x0 < rect.right) {
        pDC->MoveTo(x0, cy);
        pDC->LineTo(x0, yTop);
      }
      const BOOL lastChild = m_pTreeItem->m_pNextSibling == nullptr;
      // Hands the starting height on to the next sibling. After the last child or on the last
      // visible row no line follows in this pass, so the value is reset until the parent is
      // painted again.
      up->m_nLineStartY = (nRow >= lastRow || lastChild) ? -1 : cy;
    }
  }
  // The pens are local and are deleted on return; GDI cannot delete a pen that is still selected
  // into a device context.
  pDC->SelectObject(oldPen);
  return result;
}

// ---------------------------------------------------------------- CTreeGridCell
CTreeGridCell::CTreeGridCell() : CGridCell(), CTreeCell(this) {}

CGridCellBase& CTreeGridCell::operator=(const CGridCellBase& cell) {
  if (this == &cell) return *this;
  CGridCell::operator=(cell);
  if (const CTreeCell* part = TreePartOf(const_cast<CGridCellBase*>(&cell))) CTreeCell::operator=(*part);
  return *this;
}

void CTreeGridCell::SetCoords(int nRow, int /*nCol*/) { m_nItemID = nRow; }

BOOL CTreeGridCell::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CRect r = rect;
  if (!OnDrawingTreeCell(pDC, nRow, nCol, r, bEraseBkgnd)) return FALSE;
  return CGridCell::Draw(pDC, nRow, nCol, r, bEraseBkgnd);
}

CSize CTreeGridCell::GetCellExtent(CDC* pDC) {
  CSize size = CGridCell::GetCellExtent(pDC);
  OnGetTreeCellExtent(pDC, size);
  return size;
}

BOOL CTreeGridCell::Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) {
  if (!OnEditingTreeCell(nRow, nCol, rect, point, nID, nChar)) return FALSE;
  return CGridCell::Edit(nRow, nCol, rect, point, nID, nChar);
}

void CTreeGridCell::OnCopy(const CGridCellBase& src) {
  if (const CTreeCell* part = TreePartOf(const_cast<CGridCellBase*>(&src))) CopyFromTreeCell(*part);
}

// ---------------------------------------------------------------- CTreeGridCellCheck
CTreeGridCellCheck::CTreeGridCellCheck() : CGridCellCheck(), CTreeCell(this) {}

CGridCellBase& CTreeGridCellCheck::operator=(const CGridCellBase& cell) {
  if (this == &cell) return *this;
  CGridCellCheck::operator=(cell);
  if (auto* check = dynamic_cast<const CGridCellCheck*>(&cell)) {
    m_bChecked = check->GetCheck();
    if (auto* tc = dynamic_cast<const CTreeGridCellCheck*>(&cell)) m_Rect = tc->m_Rect;
  }
  if (const CTreeCell* part = TreePartOf(const_cast<CGridCellBase*>(&cell))) CTreeCell::operator=(*part);
  return *this;
}

void CTreeGridCellCheck::SetCoords(int nRow, int /*nCol*/) { m_nItemID = nRow; }

BOOL CTreeGridCellCheck::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CRect r = rect;
  if (!OnDrawingTreeCell(pDC, nRow, nCol, r, bEraseBkgnd)) return FALSE;
  return CGridCellCheck::Draw(pDC, nRow, nCol, r, bEraseBkgnd);
}

CSize CTreeGridCellCheck::GetCellExtent(CDC* pDC) {
  CSize size = CGridCellCheck::GetCellExtent(pDC);
  OnGetTreeCellExtent(pDC, size);
  return size;
}

void CTreeGridCellCheck::FlipCheck() {
  SetCheck(!m_bChecked);
  CGridCtrl* grid = GetGrid();
  if (grid && ::IsWindow(grid->GetSafeHwnd()) && !m_Rect.IsRectEmpty()) grid->InvalidateRect(&m_Rect);
}

BOOL CTreeGridCellCheck::Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) {
  const CRect checkRect = GetCheckPlacement();
  if (nChar == VK_LBUTTON && point.x >= 0) {
    if (!IsSelected()) return FALSE;
    // The grid hands the click's client point; its click on the box has
    // already reached OnClick, which flipped the check: no editor here.
    if (checkRect.PtInRect(point)) return FALSE;
  } else if (!OnEditingTreeCell(nRow, nCol, rect, point, nID, nChar)) {
    return FALSE;
  }
  // Sets the left edge for mouse and keyboard alike, one pixel past the box but not beyond the
  // cell: a box ending at 40 gives 41 in a cell that ends at 100, and 30 in one that ends at 30.
  rect.left = std::min<LONG>(rect.right, checkRect.right + 1);
  return CGridCell::Edit(nRow, nCol, rect, point, nID, nChar);
}

// The point is relative to the cell while the box is in client coordinates, so the cell's corner
// is added: a corner at 100, 40 and a point of 5, 6 test 105, 46. The row comes from m_nItemID,
// which must be current for this.
void CTreeGridCellCheck::OnClick(CPoint PointCellRelative) {
  CGridCtrl* grid = GetGrid();
  if (!grid || !grid->IsEditable() || IsReadOnly()) return;
  CTreeGridCtrl* tree = TreeGrid();
  CRect cell;
  if (!tree || !tree->GetCellRect(m_nItemID, tree->GetTreeColumn(), &cell)) return;
  if (GetCheckPlacement().PtInRect(CPoint(cell.left + PointCellRelative.x, cell.top + PointCellRelative.y)))
    FlipCheck();
}

void CTreeGridCellCheck::OnClick(CRect cell, CPoint point) {
  if (!IsSelected()) return;
  if (GetCheckPlacement().PtInRect(CPoint(cell.left + point.x, cell.top + point.y))) FlipCheck();
}

void CTreeGridCellCheck::OnCopy(const CGridCellBase& src) {
  if (const CTreeCell* part = TreePartOf(const_cast<CGridCellBase*>(&src))) CopyFromTreeCell(*part);
}

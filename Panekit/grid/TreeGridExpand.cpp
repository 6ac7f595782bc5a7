// Opening and closing branches of the tree grid by row heights, rows hidden
// by the caller, and the left mouse button on the tree column.
#include "Panekit/grid/TreeGridCtrl.h"

// Opens and closes branches without removing rows: a collapsed or hidden node keeps its row, which
// is only hidden. Two marks decide whether a row shows: the expanded state, held both as a node
// flag and in the tree cell, and TGIS_USERHIDDEN, which keeps a row hidden through later expands.
// Mouse presses go through one hit test, which may toggle a branch after asking the parent window.
// Its result stays in m_bTreeHit, so that the matching release takes the same path as the press.
BEGIN_MESSAGE_MAP(CTreeGridCtrl, CGridCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

// ---------------------------------------------------------------- hiding
BOOL CTreeGridCtrl::ShowRow(CTreeNode* node, int nRow, BOOL bShow) {
  if (!node) return FALSE;
  const BOOL inGrid = nRow >= 0 && nRow < m_nRows;
  HideOneRow(node, nRow, !bShow);
  ResetScrollBars();
  return inGrid;
}

// Recurses with different reach each way: showing stops at a collapsed node, so inner branches
// reappear as they were left, while hiding goes down through collapsed ones too.
BOOL CTreeGridCtrl::ShowVisibleTreeItemsOnly(CTreeCell* part, BOOL bShow) {
  if (!part || !part->GetTreeItem()) return FALSE;
  CTreeNode* node = part->GetTreeItem();
  if (node->IsLeaf()) return TRUE;
  // A node whose own row is hidden shows nothing below it.
  if (bShow && (!(part->GetState() & TGIS_EXPANDED) || (node->m_wFlags & TNF_HIDDEN))) return TRUE;
  BOOL ok = TRUE;
  for (INT_PTR i = 0; i < node->m_arrChildren.GetSize(); ++i) {
    CTreeNode* child = node->m_arrChildren[i];
    CTreeCell* childPart = GetTreeCell(child);
    // Skips the child's whole subtree, so an expand does not bring back what the caller hid.
    if (!childPart || (childPart->GetState() & TGIS_USERHIDDEN)) continue;
    const int row = FindRowIndex(child);
    if (bShow) {
      // The child's row first, so that its own children see it shown.
      if (row != -1) ShowRow(child, row, TRUE);
      // The call stands left of && so that it still runs after an earlier sibling has failed.
      ok = ShowVisibleTreeItemsOnly(childPart, TRUE) && ok;
    } else {
      ok = ShowVisibleTreeItemsOnly(childPart, FALSE) && ok;
      if (row != -1) ShowRow(child, row, FALSE);
    }
  }
  return ok;
}

BOOL CTreeGridCtrl::ExpandTreeNode(CTreeNode* node) { return SetTreeNodeExpanded(node, TRUE); }

BOOL CTreeGridCtrl::CollapseTreeNode(CTreeNode* node) { return SetTreeNodeExpanded(node, FALSE); }

BOOL CTreeGridCtrl::SetTreeNodeExpanded(CTreeNode* node, BOOL bExpand) {
  const BOOL draw = m_bAllowDraw;
  m_bAllowDraw = FALSE;
  BOOL result = FALSE;
  CTreeCell* part = m_nCols >= 1 && node && node->m_pRow ? GetTreeCell(node) : nullptr;
  // A node without a row gives -1 and is refused here, as is one in the fixed heading rows.
  if (part && FindRowIndex(node) >= m_nFixedRows) {
    if (bExpand)
      node->m_wFlags &= static_cast<WORD>(~TNF_COLLAPSED);
    else
      node->m_wFlags |= TNF_COLLAPSED;
    // The state must be set before the walk below, which reads it from the cell when showing.
    part->SetExpanded(bExpand);
    result = ShowVisibleTreeItemsOnly(part, bExpand);
  }
  m_bAllowDraw = draw;
  InvalidateIfDrawing();
  ResetScrollBars();
  return result;
}

// Walks the subtree depth first and counts rows instead of looking them up, so `row` is shared by
// all levels and must enter as the parent's row. With the parent at 5, a first child with one
// child of its own gets 6, the grandchild 7 and the second child 8. Collapsed and hidden nodes are
// counted too.
void CTreeGridCtrl::ShowChildNodes(CTreeNode* node, BOOL bExpanded, int& row, BOOL bShow) {
  if (!node) return;
  for (INT_PTR i = 0; i < node->m_arrChildren.GetSize(); ++i) {
    CTreeNode* child = node->m_arrChildren[i];
    ++row;
    CTreeCell* part = GetTreeCell(child);
    if (part && part->GetGridCell()) {
      CGridCellBase* cell = part->GetGridCell();
      if (bShow) cell->SetState(cell->GetState() & ~TGIS_USERHIDDEN);
      else cell->SetState(cell->GetState() | TGIS_USERHIDDEN);
    }
    ShowRow(child, row, bShow && bExpanded);
    const BOOL childExpanded = !(child->m_wFlags & TNF_COLLAPSED);
    ShowChildNodes(child, bExpanded && childExpanded, row, bShow);
  }
}

BOOL CTreeGridCtrl::ShowRow(int nRow, BOOL bShow) {
  if (nRow < 0 || nRow >= m_nRows) return FALSE;
  CTreeCell* part = RowTreePart(nRow);
  CTreeNode* node = part ? part->GetTreeItem() : nullptr;
  if (!node) return FALSE;
  CGridCellBase* cell = part->GetGridCell();
  const BOOL draw = m_bAllowDraw;
  m_bAllowDraw = FALSE;
  BOOL visible = FALSE;
  if (!bShow) {
    cell->SetState(cell->GetState() | TGIS_USERHIDDEN);
    ShowRow(node, nRow, FALSE);
  } else {
    // The mark is cleared even if a collapsed ancestor keeps the row hidden for now; a later
    // expand can then show it.
    cell->SetState(cell->GetState() & ~TGIS_USERHIDDEN);
    // Shown only where no ancestor is collapsed or hidden.
    visible = IsVisibleParent(node->m_pParent);
    ShowRow(node, nRow, visible);
  }
  int row = nRow;
  ShowChildNodes(node, visible && !(node->m_wFlags & TNF_COLLAPSED), row, bShow);
  m_bAllowDraw = draw;
  ResetScrollBars();
  InvalidateIfDrawing();
  return TRUE;
}

void CTreeGridCtrl::ShowTreeNodeButton(CTreeNode* node, BOOL bShow) {
  // The GLVI_ values are markers, not real nodes, and must not be dereferenced.
  if (!node || node == GLVI_ROOT || node == GLVI_FIRST || node == GLVI_LAST) return;
  if (bShow) node->m_wFlags &= static_cast<WORD>(~TNF_NOBUTTON);
  else node->m_wFlags |= TNF_NOBUTTON;
}

BOOL CTreeGridCtrl::IsShownTreeNodeButton(CTreeNode* node) const {
  if (!node || node == GLVI_ROOT || node == GLVI_FIRST || node == GLVI_LAST) return FALSE;
  return !(node->m_wFlags & TNF_NOBUTTON);
}

// ---------------------------------------------------------------- mouse
BOOL CTreeGridCtrl::ToggleByButton(CTreeNode* node, int nRow) {
  CTreeCell* part = GetTreeCell(node);
  if (!part) return FALSE;
  if (part->GetState() & TGIS_EXPANDED) {
    // A negative answer from the parent vetoes the change, and no finished notification follows.
    if (SendMessageToParent(nRow, m_nTreeColumn, TGN_ITEMCOLLAPSING) < 0) return FALSE;
    CollapseTreeNode(node);
    SendMessageToParent(nRow, m_nTreeColumn, TGN_ITEMCOLLAPSED);
  } else {
    if (SendMessageToParent(nRow, m_nTreeColumn, TGN_ITEMEXPANDING) < 0) return FALSE;
    ExpandTreeNode(node);
    SendMessageToParent(nRow, m_nTreeColumn, TGN_ITEMEXPANDED);
  }
  return TRUE;
}

BOOL CTreeGridCtrl::OnTreeHitTest(UINT nFlags, CPoint point) {
  if (::GetFocus() != m_hWnd) SetFocus();
  // Changing the focus runs other handlers, which may destroy this window.
  if (!::IsWindow(m_hWnd)) return FALSE;
  m_LeftClickDownPoint = point;
  m_CurCol = -1;
  m_bLMouseButtonDown = TRUE;
  m_LeftClickDownCell = GetCellFromPt(point);
  m_CurRow = m_LeftClickDownCell.row;
  const CCellID cell = m_LeftClickDownCell;
  if (!IsValid(cell) || cell.col != m_nTreeColumn) return FALSE;
  CTreeCell* part = RowTreePart(cell.row);
  if (!part || (nFlags & (MK_SHIFT | MK_CONTROL))) return FALSE;
  CRect rect;
  if (!GetCellRect(cell.row, cell.col, &rect)) return FALSE;
  BOOL onButton = FALSE;
  if (!part->TreeBtnHitTest(point, rect, onButton)) return FALSE;
  // A vetoed toggle still counts as a tree hit, so the press does not turn into a selection.
  if (onButton && part->GetTreeItem()) ToggleByButton(part->GetTreeItem(), cell.row);
  return TRUE;
}

// A press the tree took leaves the kit's press state empty and gets the
// window's default processing: no selection, no editing.
void CTreeGridCtrl::ForgetPress() {
  m_bLMouseButtonDown = FALSE;
  m_LeftClickDownCell = CCellID(-1, -1);
  m_LeftClickDownPoint = CPoint(-1, -1);
  m_MouseMode = MOUSE_NOTHING;
  Default();
}

void CTreeGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  m_bTreeHit = OnTreeHitTest(nFlags, point);
  // The parent's handlers may have destroyed the window during the toggle.
  if (!::IsWindow(m_hWnd)) return;
  if (m_bTreeHit) ForgetPress();
  else CGridCtrl::OnLButtonDown(nFlags, point);
}

void CTreeGridCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bTreeHit) ForgetPress();
  else CGridCtrl::OnLButtonUp(nFlags, point);
  // Cleared so that a later release without a tree press reaches the base class.
  m_bTreeHit = FALSE;
}

void CTreeGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // Windows sends this in place of the second press, so two quick clicks on a button toggle twice.
  m_bTreeHit = OnTreeHitTest(nFlags, point);
  if (!::IsWindow(m_hWnd)) return;
  if (m_bTreeHit) ForgetPress();
  else CGridCtrl::OnLButtonDblClk(nFlags, point);
}

// The tree grid: a grid whose data rows each show one node of an outline.
// Every node's row is followed by the rows of all its descendants (depth
// first, children in order); one column, the tree column, draws the
// indentation, the connecting lines and the expand button. Nodes are
// inserted, deleted and moved with their rows, made by the thousand in
// blocks, and expanded or collapsed by row heights (a collapsed node's
// descendants keep their rows with height 0). A press on a node's button
// toggles it, with notifications to the owner that can refuse the change.
//
// The grid runs in its normal mode only, with its columns in the order in
// which they were made; the kit's sort on a click in a fixed row is off.
#pragma once
#include <map>

#include "Panekit/grid/TreeCell.h"
#include "gridkit/GridCtrl.h"

// ---- notifications to the owner (WM_NOTIFY with NM_GRIDVIEW) ----
constexpr int TGN_TRAVERSE = -108;
constexpr int TGN_ITEMCOLLAPSED = -109;
constexpr int TGN_ITEMCOLLAPSING = -110;  // a negative reply refuses
constexpr int TGN_ITEMEXPANDED = -111;
constexpr int TGN_ITEMEXPANDING = -112;  // a negative reply refuses

class CTreeGridCtrl : public CGridCtrl {
  DECLARE_DYNCREATE(CTreeGridCtrl)

 public:
  enum CellTypeID { CELLTYPE_TREE = 0, CELLTYPE_CHECK = 1 };

  // Markers compared as pointers, never dereferenced: as a parent the root,
  // as the node to insert after: before all children, after all children.
  static CTreeNode* const GLVI_ROOT;
  static CTreeNode* const GLVI_FIRST;
  static CTreeNode* const GLVI_LAST;

  CTreeGridCtrl();
  ~CTreeGridCtrl() override;

  // ---- settings ----
  void SetTreeColumn(int nCol) { m_nTreeColumn = nCol; }
  int GetTreeColumn() const { return m_nTreeColumn; }
  void SetTreeLineColors(COLORREF crVert, COLORREF crHorz) {
    m_crVertTreeLine = crVert;
    m_crHorzTreeLine = crHorz;
  }
  // 0xFFFFFFFF: no lines; CLR_DEFAULT: the inverse of the grid background.
  COLORREF GetVertTreeLineColor() const;
  COLORREF GetHorzTreeLineColor() const;
  // Refused: the tree needs cell objects.
  void SetVirtualMode(BOOL bVirtual = TRUE) override;

  // ---- nodes and rows ----
  int GetItemCount() const { return GetRowCount(); }
  CTreeNode* InsertItem(LPCTSTR text, CTreeNode* parent = GLVI_ROOT, CTreeNode* after = GLVI_LAST,
                        BOOL bRedraw = TRUE);
  CTreeNode* InsertItem(GV_ITEM* pItem, CTreeNode* parent = GLVI_ROOT, CTreeNode* after = GLVI_LAST,
                        BOOL bRedraw = TRUE);
  // A top-level node after the one shown at row - 1 (-1: last, 0: first).
  int InsertItem(LPCTSTR text, int nRow, BOOL bRedraw = TRUE);
  int InsertItem(GV_ITEM* pItem, BOOL bRedraw = TRUE);
  BOOL DeleteItem(CTreeNode* node);
  BOOL DeleteItem(int nRow);
  BOOL DeleteAllItems();
  // Replaces the children of the node at parentRow (-1: the root) by count
  // new nodes made in one block; the row of the last, or -1.
  int SetChildItemCount(int nParentRow, int nCount);
  BOOL SetItemCount(int nCount) { return SetChildItemCount(-1, nCount) >= 0; }
  // Moves the node with its subtree and their rows; FALSE, nothing changed,
  // for a move into its own subtree or when the subtree's rows are not
  // together any more (a plain row sort can part them).
  BOOL MoveTreeNode(CTreeNode* node, CTreeNode* newParent, CTreeNode* after);
  // TGN_TRAVERSE to the owner for every descendant, depth first; row starts
  // at the node's row and advances to each descendant's.
  void TraverseNodes(CTreeNode* node, int& row);

  // ---- lookup and links ----
  int FindRowIndex(CTreeNode* node);
  CTreeCell* GetTreeCell(CTreeNode* node);
  CTreeNode* GetTreeNode(int nRow) const;
  BOOL FindChildrenRowRange(CTreeNode* node, CCellRange& range);
  CTreeNode* GetRootNode() const { return m_pRootNode; }
  CTreeNode* GetParentNode(CTreeNode* n) const { return n ? n->m_pParent : nullptr; }
  CTreeNode* GetChildNode(CTreeNode* n) const { return n && n->m_arrChildren.GetSize() ? n->m_arrChildren[0] : nullptr; }
  CTreeNode* GetNextSiblingNode(CTreeNode* n) const { return n ? n->m_pNextSibling : nullptr; }
  CTreeNode* GetPrevSiblingNode(CTreeNode* n) const { return n ? n->m_pPrevSibling : nullptr; }
  BOOL NodeHasChildren(CTreeNode* n) const { return n && !n->IsLeaf(); }

  // ---- sorting (the tree keeps its order: FALSE, nothing moves) ----
  BOOL SortItems(int nCol, BOOL bAscending, LPARAM data = 0);
  BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data = 0);
  BOOL SortItems(CTreeNode* node, int nCol, BOOL bAscending, LPARAM data, BOOL bRecursive);
  BOOL SortItems(CTreeNode* node, PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, BOOL bRecursive);
  BOOL SortTextItems(int nCol, BOOL bAscending, LPARAM data = 0);
  // Sorts grid rows low to high by column nCol without regard to the tree:
  // whole rows move (each keeps its node), so the rows may no longer follow
  // the tree's order.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) override;
  virtual BOOL SortTreeItems(CTreeNode* node, PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data,
                             BOOL bRecursive);

  // ---- cell types of the tree column ----
  BOOL SetTreeColumnCellTypeID(CellTypeID type);
  BOOL SetCellTypeID(int nRow, int nCol, CellTypeID type);
  BOOL SetColumnCellTypeID(int nCol, CellTypeID type);
  CellTypeID GetCellTypeID(int nRow, int nCol) const;
  BOOL SetCellText(int nRow, int nCol, LPCTSTR text);
  BOOL SetCellState(int nRow, int nCol, DWORD state);
  DWORD GetCellState(int nRow, int nCol) const;

  // ---- expand, collapse, hide ----
  BOOL ExpandTreeNode(CTreeNode* node);
  BOOL CollapseTreeNode(CTreeNode* node);
  // Hides the row with its subtree, or shows it again (shown only where no
  // ancestor is collapsed or hidden); TRUE when done, FALSE for a bad row.
  BOOL ShowRow(int nRow, BOOL bShow);
  void ShowTreeNodeButton(CTreeNode* node, BOOL bShow);
  BOOL IsShownTreeNodeButton(CTreeNode* node) const;

  // Hooks for derived classes.
  virtual void OnDeletingRow(int nRow);
  virtual void OnDeletingColumn(int nCol);

 protected:
  // A press in the tree part of the tree column is the tree's (a press on
  // the button toggles the node); TRUE when taken.
  virtual BOOL OnTreeHitTest(UINT nFlags, CPoint point);
  void ShowTitleTip(CGridCellBase*, int, int, CRect, CRect, LPCTSTR, int, LPRECT, const LOGFONT*, COLORREF,
                    COLORREF) override {}

 public:
  virtual int CheckClipRect(int, int) { return 0; }
  void OnDraw(CDC* pDC) override;

  // Which blocks are held (for inspection).
  INT_PTR GetBlockCount() const { return m_arrNodeBlocks.GetSize(); }
  BOOL HasHiddenHeight(CTreeNode* node) const { return m_mapHiddenHeight.PLookup(node) != nullptr; }
  BOOL GetHiddenHeight(CTreeNode* node, int& h) const { return m_mapHiddenHeight.Lookup(node, h); }
  INT_PTR GetHiddenHeightCount() const { return m_mapHiddenHeight.GetCount(); }
  INT_PTR GetDetachedHeightCount() const { return m_mapDetachedHeight.GetCount(); }

 protected:
  CGridCellBase* CreateCell(int nRow, int nCol) override;
  // A row that the kit's own row operations remove: its node keeps its
  // place in the tree without a row, and a block's row object stays with
  // its block.
  void DestroyRow(int nRow) override;
  // A click in a fixed row does not sort the tree's rows.
  void OnFixedRowClick(CCellID& cell) override;

  CTreeNode* GetUpperBound(CTreeNode* node) const;
  CTreeNode* FindCommonRoot(CTreeNode* a, CTreeNode* b, CTreeNode*& subA, CTreeNode*& subB) const;
  BOOL IsRootNode(CTreeNode* n) const { return n && n->m_nLevel == -1; }
  BOOL IsTopLevelParent(CTreeNode* n) const { return n && n->m_nLevel == 0; }
  void EnableFastRowLookup(BOOL bEnable) { m_bFastRowLookup = bEnable; }
  BOOL IsEnabledFastRowLookup() const { return m_bFastRowLookup; }
  CTreeNode* CreateNode();
  CTreeNode* CreateNodes(int n);
  CTreeNode* CreateRootNode();
  void SetCorrespondingRow(CTreeNode* node, GRID_ROW* row);

  CTreeNode* InsertNode(CTreeNode* parent, CTreeNode* after, int& row);
  BOOL DeleteNode(CTreeNode* node);
  int PutNode(CTreeNode* node, CTreeNode* parent, CTreeNode* after);
  BOOL RemoveNode(CTreeNode* node, CTreeNode* parent);
  BOOL DetachRows(CTreeNode* node, BOOL bChildrenOnly, CTypedPtrArray<CPtrArray, GRID_ROW*>* rows, int level,
                  CUIntArray* heights);
  BOOL AttachRows(CTreeNode* node, int& row);
  BOOL UpdateChildLevel(CTreeNode* node);
  BOOL UpdateChildOrder(CTreeNode* node, int& row);
  int SortChildItems(CTreeNode*, PFNLVCOMPARE, int, BOOL, LPARAM) { return 0; }
  static int CALLBACK pfnTreeCellCompare(PFNLVCOMPARE pfn, int, LPARAM a, LPARAM b, LPARAM sortData) {
    return pfn(a, b, sortData);
  }

  BOOL ShowRow(CTreeNode* node, int nRow, BOOL bShow);
  BOOL ShowVisibleTreeItemsOnly(CTreeCell* part, BOOL bShow);
  // What ExpandTreeNode (bExpand) and CollapseTreeNode do.
  BOOL SetTreeNodeExpanded(CTreeNode* node, BOOL bExpand);
  void ShowChildNodes(CTreeNode* node, BOOL bExpanded, int& row, BOOL bShow);

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CMap<void*, void*, int, int> m_mapDetachedHeight;
  CTreeNode* m_pRootNode = nullptr;
  COLORREF m_crVertTreeLine = RGB(220, 0, 50);
  COLORREF m_crHorzTreeLine = RGB(0, 0, 250);
  BOOL m_bFastRowLookup = TRUE;
  BOOL m_bTreeHit = FALSE;
  CArray<GRID_ROW*, GRID_ROW*> m_arrRowBlocks;
  CArray<CTreeNode*, CTreeNode*> m_arrNodeBlocks;
  CRuntimeClass* m_pTreeColumnCellClass = nullptr;
  CMap<CTreeNode*, CTreeNode*, int, int> m_mapHiddenHeight;
  int m_nTreeColumn = 1;

 private:
  // The tree column's tree part of a row (null when it has none).
  CTreeCell* RowTreePart(int nRow) const;
  // SetCoords on the tree-column cell of every row from nFrom down.
  void RefreshItemIds(int nFrom);
  // Rows a and b change places with their cells and heights.
  void SwapRows(int a, int b);
  // The height map entries of a node that leaves the tree.
  void ForgetNode(CTreeNode* node);
  // Frees a node made one by one, or counts a block node out (its block is
  // freed when none of its nodes is in the tree).
  void ReleaseNode(CTreeNode* node);
  void FreeBlock(std::size_t index);
  // Takes a block row out of the grid's arrays (its cells destroyed).
  void TakeOutBlockRow(int nRow);
  BOOL IsBlockRow(const GRID_ROW* row) const;
  // Hides (bHide) or shows one row through the hidden-height map.
  void HideOneRow(CTreeNode* node, int nRow, BOOL bHide);
  // Every row of node's subtree (the node's own at row, the others below
  // it in order) hidden exactly when it is user-hidden or its parent is
  // collapsed or hidden.
  void SettleVisibility(CTreeNode* node, int& row);
  BOOL IsVisibleParent(CTreeNode* parent) const;
  // The node hangs below this grid's root (the sentinels do not).
  BOOL InThisTree(const CTreeNode* node) const;
  BOOL ValidAfter(CTreeNode* parent, CTreeNode* after, CTreeNode* moving) const;
  void InvalidateIfDrawing();
  BOOL ToggleByButton(CTreeNode* node, int nRow);
  void ForgetPress();

  struct Block {
    CTreeNode* nodes;
    GRID_ROW* rows;
    int count;
    int live;  // nodes of the block still in the tree
  };
  std::map<const CTreeNode*, Block> m_blocks;  // by the first node's address
  CTreeNode* m_pSortingNode = nullptr;         // the outermost node of a tree sort
};

// The records of the tree grid: one node of the outline (CTreeNode), the
// tree part every cell of a tree grid carries (CTreeCell: the node of its
// row, the level in the tree column, and the geometry of the indentation,
// the expand button and the connecting lines), and the two cell classes of
// the tree grid, the text cell and the check-box cell with a tree part.
#pragma once
#include "gridkit/GridCell.h"
#include "mfc/afxtempl.h"

class CTreeGridCtrl;
struct CTreeNode;

// ---- node flags ----
constexpr WORD TNF_BLOCK = 0x1;      // made in a block by SetChildItemCount
constexpr WORD TNF_COLLAPSED = 0x2;  // the node is collapsed
constexpr WORD TNF_HIDDEN = 0x4;     // the node's row is hidden (height 0)
constexpr WORD TNF_NOBUTTON = 0x8;   // no expand button is drawn

// ---- tree bits in a grid cell's state word ----
constexpr DWORD TGIS_USERHIDDEN = 0x200;  // hidden through ShowRow(row, FALSE)
constexpr DWORD TGIS_EXPANDED = 0x400;
constexpr DWORD TGIS_COLLAPSED = 0x800;

// One row object of the grid (one cell pointer per column).
typedef CTypedPtrArray<CObArray, CGridCellBase*> GRID_ROW;

struct CTreeNode {
  CTreeNode() = default;
  ~CTreeNode() = default;  // the children array's storage only
  CTreeNode(const CTreeNode&) = delete;
  CTreeNode& operator=(const CTreeNode&) = delete;

  BOOL IsLeaf() const { return m_arrChildren.GetSize() == 0; }

  DWORD m_dwData = 0;  // the application's word; the grid never reads it
  CTreeNode* m_pParent = nullptr;
  CTreeNode* m_pNextSibling = nullptr;
  CTreeNode* m_pPrevSibling = nullptr;
  CArray<CTreeNode*, CTreeNode*&> m_arrChildren;  // display order; the children are not owned here
  GRID_ROW* m_pRow = nullptr;                      // the row that shows the node
  short m_nLevel = -2;                             // -1 the root, 0 top level; -2 just made
  WORD m_wFlags = 0;
};

class CTreeCell {
 public:
  explicit CTreeCell(CGridCellBase* cell);
  CTreeCell(const CTreeCell& other);
  // Copies everything but the owner cell.
  CTreeCell& operator=(const CTreeCell& other);

  int GetItemID() const { return m_nItemID; }
  CTreeNode* GetTreeItem() const { return m_pTreeItem; }
  int GetTreeItemLevel() const { return m_nTreeItemLevel; }
  DWORD GetState() const { return m_pGridCell ? m_pGridCell->GetState() : 0; }
  UINT GetMargin() const { return m_pGridCell ? m_pGridCell->GetMargin() : 0; }
  CGridCellBase* GetGridCell() const { return m_pGridCell; }
  BOOL IsEnabled() const { return TRUE; }
  BOOL IsExpanded() const { return (GetState() & TGIS_EXPANDED) != 0; }
  BOOL HasButton() const { return m_pTreeItem && !(m_pTreeItem->m_wFlags & TNF_NOBUTTON); }
  // Expanded (TRUE) or collapsed in the cell's state and the node's flags;
  // no row changes. Without a node nothing changes.
  void SetExpanded(BOOL bExpanded);

  // The grid keeps these: the node, its level (tree column only) and the row.
  void SetTreeItem(CTreeNode* node) { m_pTreeItem = node; }
  void SetTreeItemLevel(int level) { m_nTreeItemLevel = level; }
  void SetItemID(int row) { m_nItemID = row; }
  int GetButtonCenterX() const { return m_nButtonCenterX; }
  int GetLineStartY() const { return m_nLineStartY; }
  void SetLineStartY(int y) { m_nLineStartY = y; }

  // The point inside the tree part of cell; onButton: inside the button.
  virtual BOOL TreeBtnHitTest(CPoint point, CRect cell, BOOL& onButton);
  // Widens size by the tree part.
  virtual void OnGetTreeCellExtent(CDC* pDC, CSize& size);
  // Paints the tree part and narrows rect to what is right of it; TRUE when
  // the cell's own drawing goes on in rect.
  virtual BOOL OnDrawingTreeCell(CDC* pDC, int nRow, int nCol, CRect& rect, BOOL bEraseBkgnd);
  // Moves rect's left edge past the tree part; TRUE.
  virtual BOOL OnEditingTreeCell(int nRow, int nCol, CRect& rect, CPoint point, UINT nID, UINT nChar);
  virtual BOOL MeasureTreeButtonRect(CRect& rect);
  virtual int GetTreeButtonMarginHorz() { return 2; }
  virtual int GetTreeButtonMarginVert() { return 2; }
  virtual int GetTreeBtnRightPadding() { return 0; }
  virtual void DrawTreeItemButton(CDC* pDC, CRect treePart);
  // Tree part to button square.
  virtual BOOL MeasureTreeButtonImageRect(CRect& rect);

  static constexpr int kButtonSize = 9;

 protected:
  // Cell rectangle to tree part (the strip of the indentation).
  virtual BOOL OnMeasureTreeButtonRect(CRect& rect, int level);
  // Button x, line start, node and level.
  virtual BOOL CopyFromTreeCell(const CTreeCell& src);

 public:
  virtual ~CTreeCell() = default;

 protected:
  CTreeGridCtrl* TreeGrid() const;

  int m_nButtonCenterX;
  int m_nLineStartY;
  CTreeNode* m_pTreeItem;
  int m_nTreeItemLevel;
  int m_nItemID;
  CGridCellBase* m_pGridCell;
};

// The tree part of a cell of any class; null when it has none.
CTreeCell* TreePartOf(CGridCellBase* cell);

class CTreeGridCell : public CGridCell, public CTreeCell {
  DECLARE_DYNCREATE(CTreeGridCell)
 public:
  CTreeGridCell();
  ~CTreeGridCell() override = default;
  CGridCellBase& operator=(const CGridCellBase& cell) override;
  CTreeGridCell& operator=(const CTreeGridCell& cell) {
    operator=(static_cast<const CGridCellBase&>(cell));
    return *this;
  }

  void SetCoords(int nRow, int nCol) override;
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  CSize GetCellExtent(CDC* pDC) override;
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  virtual void OnCopy(const CGridCellBase& src);
};

class CTreeGridCellCheck : public CGridCellCheck, public CTreeCell {
  DECLARE_DYNCREATE(CTreeGridCellCheck)
 public:
  CTreeGridCellCheck();
  ~CTreeGridCellCheck() override = default;
  CGridCellBase& operator=(const CGridCellBase& cell) override;
  CTreeGridCellCheck& operator=(const CTreeGridCellCheck& cell) {
    operator=(static_cast<const CGridCellBase&>(cell));
    return *this;
  }

  void SetCoords(int nRow, int nCol) override;
  BOOL Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd = TRUE) override;
  CSize GetCellExtent(CDC* pDC) override;
  // A left-button edit on the box of a selected cell flips the check and
  // opens no editor; otherwise the text editor starts right of the box.
  BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
  // The grid's click (point relative to the cell's rectangle): on the box,
  // with the grid editable and the cell not read-only, the check flips.
  // The box lies right of the indentation, so the point is placed in the
  // cell's rectangle, not in the narrowed one of the last paint.
  void OnClick(CPoint PointCellRelative) override;
  // A click (point relative to cell) on the box of a selected cell flips it.
  virtual void OnClick(CRect cell, CPoint point);
  virtual void OnCopy(const CGridCellBase& src);
  CRect GetCheckRect() { return GetCheckPlacement(); }

 private:
  void FlipCheck();
};

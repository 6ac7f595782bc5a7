// The tree grid's structure: the root and the nodes, rows found from nodes
// and nodes from rows, inserting, deleting and moving nodes with their
// rows, blocks of children, traversal, the sort entry points and the cell
// types of the tree column.
#include "Panekit/grid/TreeGridCtrl.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <unordered_set>
#include <vector>

// Keeps a tree of nodes and the rows of a flat grid in step. A node points at its row object, and
// the tree parts in that row point back at the node; row numbers are looked up from these links,
// so rows can shift without touching the nodes. Rows stand in display order, a node before its
// descendants, and a new place is worked out from the neighbouring nodes before the links change.
// Hidden rows get height 0 while their old heights are kept by node. Nodes and rows made as a
// block share two arrays, freed together after the last node is released.
IMPLEMENT_DYNCREATE(CTreeGridCtrl, CGridCtrl)

CTreeNode* const CTreeGridCtrl::GLVI_ROOT = reinterpret_cast<CTreeNode*>(static_cast<std::uintptr_t>(0xFFFF0000u));
// These markers are compared by address and must not be dereferenced, so a method has to test for
// them before it follows a link.
CTreeNode* const CTreeGridCtrl::GLVI_FIRST = reinterpret_cast<CTreeNode*>(static_cast<std::uintptr_t>(0xFFFF0001u));
CTreeNode* const CTreeGridCtrl::GLVI_LAST = reinterpret_cast<CTreeNode*>(static_cast<std::uintptr_t>(0xFFFF0002u));

namespace {
// A row kept by a row-height array while it is moved (MoveTreeNode) and
// given back when no height was kept for it.
constexpr int kAttachDefaultHeight = 30;
}  // namespace

CTreeGridCtrl::CTreeGridCtrl() : CGridCtrl(0, 0, 0, 0) {
  SetDefaultCellType(RUNTIME_CLASS(CTreeGridCell));
  m_bSortOnClick = FALSE;
  CreateRootNode();
}

CTreeGridCtrl::~CTreeGridCtrl() {
  // The order matters: DeleteAllItems finds the nodes from the root and leaves the root itself
  // standing, so the root is freed after it.
  DeleteAllItems();
  delete m_pRootNode;
  m_pRootNode = nullptr;
  m_mapHiddenHeight.RemoveAll();
  m_mapDetachedHeight.RemoveAll();
}

void CTreeGridCtrl::SetVirtualMode(BOOL /*bVirtual*/) {}

void CTreeGridCtrl::OnFixedRowClick(CCellID& /*cell*/) {}

void CTreeGridCtrl::OnDraw(CDC* pDC) { CGridCtrl::OnDraw(pDC); }

// CLR_DEFAULT stands for the complement of the background: a background of 255, 240, 200 gives 0,
// 15, 55. Other stored values are used as they are.
static COLORREF LineColour(COLORREF stored, COLORREF back) {
  if (stored != CLR_DEFAULT) return stored;
  return RGB(255 - GetRValue(back), 255 - GetGValue(back), 255 - GetBValue(back));
}
COLORREF CTreeGridCtrl::GetVertTreeLineColor() const { return LineColour(m_crVertTreeLine, GetGridBkColor()); }
COLORREF CTreeGridCtrl::GetHorzTreeLineColor() const { return LineColour(m_crHorzTreeLine, GetGridBkColor()); }

void CTreeGridCtrl::InvalidateIfDrawing() {
  if (m_bAllowDraw && ::IsWindow(m_hWnd)) Invalidate();
}

// ---------------------------------------------------------------- nodes
CTreeNode* CTreeGridCtrl::CreateNode() { return new CTreeNode; }

CTreeNode* CTreeGridCtrl::CreateNodes(int n) { return n > 0 ? new CTreeNode[static_cast<std::size_t>(n)] : nullptr; }

CTreeNode* CTreeGridCtrl::CreateRootNode() {
  CTreeNode* root = CreateNode();
  // With -1 here the root's children get level 0 from the rule of parent level plus 1. An earlier
  // root is not freed, so the caller must have disposed of it.
  root->m_nLevel = -1;
  root->m_wFlags = 0;
  m_pRootNode = root;
  return root;
}

CGridCellBase* CTreeGridCtrl::CreateCell(int nRow, int nCol) {
  CGridCellBase* cell;
  if (m_pTreeColumnCellClass && nCol == m_nTreeColumn && nRow >= m_nFixedRows) {
    CRuntimeClass* saved = m_pRtcDefault;
    // The kit creates cells of the class in m_pRtcDefault, so the tree column's class is put there
    // for one call and the old one restored.
    m_pRtcDefault = m_pTreeColumnCellClass;
    cell = CGridCtrl::CreateCell(nRow, nCol);
    m_pRtcDefault = saved;
  } else {
    cell = CGridCtrl::CreateCell(nRow, nCol);
  }
  // The kit sets the fixed bits as the whole state: a new node starts
  // expanded all the same.
  if (cell && TreePartOf(cell)) cell->SetState(cell->GetState() | TGIS_EXPANDED);
  return cell;
}

// Links node and row both ways. The node goes into the tree parts of the whole row, but the level
// into the tree column's cell alone, so new tree parts in other columns keep their -2 and draw no
// indentation.
void CTreeGridCtrl::SetCorrespondingRow(CTreeNode* node, GRID_ROW* row) {
  if (!node) return;
  node->m_pRow = row;
  if (!row || m_nCols < 1) return;
  if (m_nTreeColumn >= 0 && m_nTreeColumn < row->GetSize())
    if (CTreeCell* part = TreePartOf(row->GetAt(m_nTreeColumn))) part->SetTreeItemLevel(node->m_nLevel);
  for (INT_PTR c = 0; c < row->GetSize(); ++c)
    if (CTreeCell* part = TreePartOf(row->GetAt(c))) part->SetTreeItem(node);
}

CTreeCell* CTreeGridCtrl::RowTreePart(int nRow) const { return TreePartOf(GetCell(nRow, m_nTreeColumn)); }

void CTreeGridCtrl::RefreshItemIds(int nFrom) {
  if (nFrom < 0) nFrom = 0;
  const int n = static_cast<int>(m_RowData.GetSize());
  for (int r = nFrom; r < n; ++r) {
    GRID_ROW* row = m_RowData[r];
    if (row && m_nTreeColumn >= 0 && m_nTreeColumn < row->GetSize())
      if (CGridCellBase* cell = row->GetAt(m_nTreeColumn)) cell->SetCoords(r, m_nTreeColumn);
  }
}

// ---------------------------------------------------------------- lookup
CTreeCell* CTreeGridCtrl::GetTreeCell(CTreeNode* node) {
  if (!node || !node->m_pRow || m_nCols < 1) return nullptr;
  if (m_nTreeColumn < 0 || m_nTreeColumn >= node->m_pRow->GetSize()) return nullptr;
  return TreePartOf(node->m_pRow->GetAt(m_nTreeColumn));
}

// Not found is m_nFixedRows - 1, not -1. Callers add 1 to the result, so the root, which is given
// no row, leads to the first row below the fixed ones: with one fixed row the answer is 0 and the
// first child goes to row 1.
int CTreeGridCtrl::FindRowIndex(CTreeNode* node) {
  const int none = m_nFixedRows - 1;
  if (!node || !node->m_pRow) return none;
  if (m_bFastRowLookup) {
    if (CTreeCell* part = GetTreeCell(node)) {
      const int id = part->GetItemID();
      // An id that no longer names the node's row (a row taken out and not
      // put back) falls back to the scan.
      if (id >= 0 && id < m_RowData.GetSize() && m_RowData[id] == node->m_pRow) return id;
    }
  }
  const INT_PTR n = m_RowData.GetSize();
  for (INT_PTR r = 0; r < n; ++r)
    if (m_RowData[r] == node->m_pRow) return static_cast<int>(r);
  return none;
}

CTreeNode* CTreeGridCtrl::GetTreeNode(int nRow) const {
  CTreeCell* part = RowTreePart(nRow);
  return part ? part->GetTreeItem() : nullptr;
}

CTreeNode* CTreeGridCtrl::GetUpperBound(CTreeNode* node) const {
  if (!node) return nullptr;
  while (!node->IsLeaf()) node = node->m_arrChildren[node->m_arrChildren.GetSize() - 1];
  return node;
}

// Covers the whole subtree below the node, not just its direct children: with the node in row 3
// and its next sibling in row 8, rows 4 to 7. Without a next sibling the last descendant ends the
// range. The column bounds are not set.
BOOL CTreeGridCtrl::FindChildrenRowRange(CTreeNode* node, CCellRange& range) {
  if (!node || node->IsLeaf()) return FALSE;
  range.SetMinRow(FindRowIndex(node) + 1);
  if (node->m_pNextSibling)
    range.SetMaxRow(FindRowIndex(node->m_pNextSibling) - 1);
  else
    range.SetMaxRow(FindRowIndex(GetUpperBound(node)));
  return TRUE;
}

// Brings both nodes to the same depth, then climbs in step until their parents match. subA and
// subB become the children of that parent on the two paths; they are the same node when one
// argument is an ancestor of the other.
CTreeNode* CTreeGridCtrl::FindCommonRoot(CTreeNode* a, CTreeNode* b, CTreeNode*& subA, CTreeNode*& subB) const {
  subA = subB = nullptr;
  if (!a || !b) return nullptr;
  auto depth = [](CTreeNode* n) {
    int d = 0;
    for (; n->m_pParent; n = n->m_pParent) ++d;
    return d;
  };
  int da = depth(a), db = depth(b);
  for (; da > db; --da) a = a->m_pParent;
  for (; db > da; --db) b = b->m_pParent;
  while (a->m_pParent != b->m_pParent) {
    a = a->m_pParent;
    b = b->m_pParent;
    if (!a || !b) return nullptr;
  }
  if (!a->m_pParent) return nullptr;
  subA = a;
  subB = b;
  return a->m_pParent;
}

// ---------------------------------------------------------------- hidden rows
BOOL CTreeGridCtrl::IsVisibleParent(CTreeNode* parent) const {
  // Testing one level is enough, because a hidden parent carries TNF_HIDDEN itself, however far up
  // the collapsed node is.
  return parent && !(parent->m_wFlags & (TNF_COLLAPSED | TNF_HIDDEN));
}

void CTreeGridCtrl::HideOneRow(CTreeNode* node, int nRow, BOOL bHide) {
  if (!node) return;
  if (bHide) {
    const int h = GetRowHeight(nRow);
    // A row that is already 0 high does not overwrite the height kept for it earlier.
    if (h > 0) m_mapHiddenHeight[node] = h;
    if (nRow >= 0 && nRow < m_nRows && nRow < m_arRowHeights.GetSize()) m_arRowHeights[nRow] = 0;
    node->m_wFlags |= TNF_HIDDEN;
  } else {
    // A height given to the row while it was hidden is left alone; the kept one is put back over a
    // 0.
    if (nRow >= 0 && nRow < m_nRows && nRow < m_arRowHeights.GetSize() && m_arRowHeights[nRow] == 0) {
      int h = 0;
      m_mapHiddenHeight.Lookup(node, h);
      if (h >= 0) m_arRowHeights[nRow] = static_cast<UINT>(h);
    }
    m_mapHiddenHeight.RemoveKey(node);
    node->m_wFlags &= static_cast<WORD>(~TNF_HIDDEN);
  }
  m_idTopLeftCell = CCellID();
}

// Goes through the subtree in display order and counts row along, so the caller passes the node's
// own row and gets back that of the last descendant. A parent is settled before its children,
// because they read its TNF_HIDDEN. A cell marked TGIS_USERHIDDEN stays hidden under an open
// parent.
void CTreeGridCtrl::SettleVisibility(CTreeNode* node, int& row) {
  if (!node || node == m_pRootNode) return;
  const CTreeCell* part = GetTreeCell(node);
  const BOOL userHidden = part && (part->GetState() & TGIS_USERHIDDEN);
  const BOOL hide = userHidden || !IsVisibleParent(node->m_pParent);
  const BOOL hidden = (node->m_wFlags & TNF_HIDDEN) != 0;
  if (row >= m_nFixedRows && hide != hidden) HideOneRow(node, row, hide);
  for (INT_PTR i = 0; i < node->m_arrChildren.GetSize(); ++i) SettleVisibility(node->m_arrChildren[i], ++row);
}

// ---------------------------------------------------------------- freeing
void CTreeGridCtrl::ForgetNode(CTreeNode* node) {
  m_mapHiddenHeight.RemoveKey(node);
  if (CTreeCell* part = GetTreeCell(node)) m_mapDetachedHeight.RemoveKey(part);
}

// The two arrays run in parallel, so one index names a block's nodes and its rows. The rows must
// have left m_RowData before this, or the grid would hold freed objects.
void CTreeGridCtrl::FreeBlock(std::size_t index) {
  CTreeNode* nodes = m_arrNodeBlocks[static_cast<INT_PTR>(index)];
  GRID_ROW* rows = m_arrRowBlocks[static_cast<INT_PTR>(index)];
  m_blocks.erase(nodes);
  m_arrNodeBlocks.RemoveAt(static_cast<INT_PTR>(index));
  m_arrRowBlocks.RemoveAt(static_cast<INT_PTR>(index));
  delete[] nodes;
  delete[] rows;
}

void CTreeGridCtrl::ReleaseNode(CTreeNode* node) {
  if (!node) return;
  if (!(node->m_wFlags & TNF_BLOCK)) {
    if (node == m_pRootNode) m_pRootNode = nullptr;
    delete node;
    return;
  }
  // m_blocks is ordered by first node, so the block that can hold the node is the one before
  // upper_bound: with blocks starting at 100 and 500, a node at 300 leads to 500 and one step back
  // to 100. The range test then rejects a node that lies in neither.
  auto it = m_blocks.upper_bound(node);
  if (it == m_blocks.begin()) return;
  --it;
  Block& b = it->second;
  if (node < b.nodes || node >= b.nodes + b.count) return;
  node->m_pRow = nullptr;
  node->m_pParent = node->m_pNextSibling = node->m_pPrevSibling = nullptr;
  if (--b.live > 0) return;
  for (INT_PTR i = 0; i < m_arrNodeBlocks.GetSize(); ++i)
    if (m_arrNodeBlocks[i] == b.nodes) {
      FreeBlock(static_cast<std::size_t>(i));
      return;
    }
}

BOOL CTreeGridCtrl::IsBlockRow(const GRID_ROW* row) const {
  for (const auto& [first, b] : m_blocks)
    if (row >= b.rows && row < b.rows + b.count) return TRUE;
  return FALSE;
}

void CTreeGridCtrl::DestroyRow(int nRow) {
  if (nRow < 0 || nRow >= m_RowData.GetSize()) return;
  GRID_ROW* row = m_RowData[nRow];
  if (!row) return;
  CTreeCell* part = (m_nTreeColumn >= 0 && m_nTreeColumn < row->GetSize()) ? TreePartOf(row->GetAt(m_nTreeColumn))
                                                                           : nullptr;
  // The link is cut when it runs both ways; after a sort that moved cells, the node may belong to
  // another row object.
  if (CTreeNode* node = part ? part->GetTreeItem() : nullptr; node && node->m_pRow == row) {
    ForgetNode(node);
    node->m_pRow = nullptr;
    node->m_wFlags &= static_cast<WORD>(~TNF_HIDDEN);
  }
  if (!IsBlockRow(row)) {
    CGridCtrl::DestroyRow(nRow);
    return;
  }
  // A block row keeps its object, since that is one element of an array; its cells are destroyed
  // and the slot in m_RowData is emptied.
  for (INT_PTR c = 0; c < row->GetSize(); ++c) DestroyCell(nRow, static_cast<int>(c));
  m_RowData[nRow] = nullptr;
}

void CTreeGridCtrl::TakeOutBlockRow(int nRow) {
  if (nRow < 0 || nRow >= m_RowData.GetSize()) return;
  for (int c = 0; c < m_nCols; ++c) DestroyCell(nRow, c);
  m_RowData.RemoveAt(nRow);
  if (nRow < m_arRowHeights.GetSize()) m_arRowHeights.RemoveAt(nRow);
  --m_nRows;
  // The current cell follows its content: when row 4 is taken out, a current row 7 becomes 6, and
  // a current row 4 leaves no current cell.
  if (m_idCurrentCell.row == nRow) m_idCurrentCell = CCellID();
  else if (m_idCurrentCell.row > nRow) --m_idCurrentCell.row;
  m_idTopLeftCell = CCellID();
}

// ---------------------------------------------------------------- insertion
BOOL CTreeGridCtrl::ValidAfter(CTreeNode* parent, CTreeNode* after, CTreeNode* moving) const {
  // The markers are settled before after is dereferenced. Placing a node behind itself is refused,
  // because a move unlinks it before its new place is looked up.
  if (after == GLVI_FIRST || after == GLVI_LAST) return TRUE;
  if (!after || after == GLVI_ROOT || after == moving) return FALSE;
  // A child of parent: its parent link says so; the array confirms it.
  if (after->m_pParent != parent) return FALSE;
  for (INT_PTR i = 0; i < parent->m_arrChildren.GetSize(); ++i)
    if (parent->m_arrChildren[i] == after) return TRUE;
  return FALSE;
}

// Links the node into the tree and returns the row it belongs in; putting a row there is left to
// the caller. On -1 nothing has changed.
int CTreeGridCtrl::PutNode(CTreeNode* node, CTreeNode* parent, CTreeNode* after) {
  if (parent == GLVI_ROOT) parent = m_pRootNode;
  if (!node || !parent || !ValidAfter(parent, after, node)) return -1;
  CTreeNode* prev = nullptr;
  CTreeNode* next = nullptr;
  INT_PTR index = 0;
  const INT_PTR count = parent->m_arrChildren.GetSize();
  if (count == 0) {
    index = 0;
  } else if (after == GLVI_FIRST) {
    next = parent->m_arrChildren[0];
  } else if (after == GLVI_LAST) {
    prev = parent->m_arrChildren[count - 1];
    index = count;
  } else {
    prev = after;
    for (INT_PTR i = 0; i < count; ++i)
      if (parent->m_arrChildren[i] == after) index = i + 1;
    next = prev->m_pNextSibling;
  }
  int row;
  CCellRange range;
  // The row is worked out before the links change, since the ranges are read from them. Behind a
  // previous sibling it comes after that one's whole subtree: prev in row 3 with descendants in 4
  // and 5 gives row 6. As first child it comes directly under the parent.
  if (prev)
    row = FindChildrenRowRange(prev, range) ? range.GetMaxRow() + 1 : FindRowIndex(prev) + 1;
  else
    row = FindChildrenRowRange(parent, range) ? range.GetMinRow() : FindRowIndex(parent) + 1;
  node->m_pParent = parent;
  node->m_pPrevSibling = prev;
  node->m_pNextSibling = next;
  if (prev) prev->m_pNextSibling = node;
  if (next) next->m_pPrevSibling = node;
  parent->m_arrChildren.InsertAt(index, node);
  node->m_nLevel = static_cast<short>(parent->m_nLevel + 1);
  return row;
}

BOOL CTreeGridCtrl::InThisTree(const CTreeNode* node) const {
  if (!node || node == GLVI_ROOT || node == GLVI_FIRST || node == GLVI_LAST) return FALSE;
  while (node->m_pParent) node = node->m_pParent;
  return node == m_pRootNode;
}

CTreeNode* CTreeGridCtrl::InsertNode(CTreeNode* parent, CTreeNode* after, int& row) {
  row = -1;
  if (parent == GLVI_ROOT) parent = m_pRootNode;
  if (!InThisTree(parent) || !ValidAfter(parent, after, nullptr)) return nullptr;
  CTreeNode* node = CreateNode();
  int at = PutNode(node, parent, after);
  if (m_nRows == m_nFixedRows) at = m_nFixedRows;
  // A place at or past the end is passed as -1 to append, and from here on the row number
  // InsertRow returned is used instead of the computed one.
  const int got = InsertRow("", at >= m_nRows ? -1 : at);
  if (got < 0) {
    DeleteNode(node);
    return nullptr;
  }
  at = got;
  SetCorrespondingRow(node, m_RowData[at]);
  if (parent->m_wFlags & (TNF_COLLAPSED | TNF_HIDDEN)) {
    HideOneRow(node, at, TRUE);
    ResetScrollBars();
  }
  if (m_bFastRowLookup) RefreshItemIds(at + 1);
  row = at;
  return node;
}

CTreeNode* CTreeGridCtrl::InsertItem(LPCTSTR text, CTreeNode* parent, CTreeNode* after, BOOL bRedraw) {
  int row = -1;
  CTreeNode* node = InsertNode(parent, after, row);
  if (!node || row < 0) return nullptr;
  SetItemText(row, m_nTreeColumn, text);
  if (bRedraw) InvalidateIfDrawing();
  return node;
}

CTreeNode* CTreeGridCtrl::InsertItem(GV_ITEM* pItem, CTreeNode* parent, CTreeNode* after, BOOL bRedraw) {
  if (!pItem) return nullptr;
  int row = -1;
  CTreeNode* node = InsertNode(parent, after, row);
  if (!node || row < 0) return nullptr;
  pItem->row = row;
  pItem->col = m_nTreeColumn;
  SetItem(pItem);
  if (bRedraw) InvalidateIfDrawing();
  return node;
}

// Adds a top-level node after the one in row nRow - 1. If that node is not top-level itself,
// ValidAfter refuses it and the result is -1. The row returned can differ from nRow: with nRow 4
// and descendants of row 3 in rows 4 and 5, it is 6.
int CTreeGridCtrl::InsertItem(LPCTSTR text, int nRow, BOOL bRedraw) {
  CTreeNode* after;
  if (nRow == -1) {
    after = GLVI_LAST;
  } else if (nRow == 0) {
    after = GLVI_FIRST;
  } else {
    CGridCellBase* cell = GetCell(nRow - 1, m_nTreeColumn);
    if (!cell) {
      after = GLVI_LAST;
    } else {
      CTreeCell* part = TreePartOf(cell);
      after = part ? part->GetTreeItem() : nullptr;
    }
  }
  if (!after) return -1;
  int row = -1;
  CTreeNode* node = InsertNode(m_pRootNode, after, row);
  if (!node) return -1;
  SetItemText(row, m_nTreeColumn, text);
  if (bRedraw) InvalidateIfDrawing();
  return row;
}

int CTreeGridCtrl::InsertItem(GV_ITEM* pItem, BOOL bRedraw) {
  if (!pItem) return -1;
  // Works on a copy, so the caller's item gets the new row on success and is otherwise unchanged.
  GV_ITEM item = *pItem;
  const int row = InsertItem("", pItem->row, FALSE);
  if (row < 0) return -1;
  item.row = row;
  item.col = m_nTreeColumn;
  SetItem(&item);
  pItem->row = row;
  if (bRedraw) InvalidateIfDrawing();
  return row;
}

// ---------------------------------------------------------------- deletion
BOOL CTreeGridCtrl::RemoveNode(CTreeNode* node, CTreeNode* parent) {
  if (!node || !parent) return FALSE;
  for (INT_PTR i = 0; i < parent->m_arrChildren.GetSize(); ++i) {
    if (parent->m_arrChildren[i] != node) continue;
    if (node->m_pPrevSibling) node->m_pPrevSibling->m_pNextSibling = node->m_pNextSibling;
    if (node->m_pNextSibling) node->m_pNextSibling->m_pPrevSibling = node->m_pPrevSibling;
    node->m_pPrevSibling = node->m_pNextSibling = nullptr;
    parent->m_arrChildren.RemoveAt(i);
    return TRUE;
  }
  return FALSE;
}

BOOL CTreeGridCtrl::DeleteNode(CTreeNode* node) {
  if (!node) return FALSE;
  BOOL ok = TRUE;
  // Runs from last to first, because a deletion removes its entry from the array being walked. The
  // call stands before && ok, so a failure does not stop the remaining deletions.
  for (INT_PTR i = node->m_arrChildren.GetSize() - 1; i >= 0; --i) ok = DeleteNode(node->m_arrChildren[i]) && ok;
  RemoveNode(node, node->m_pParent);
  const int row = FindRowIndex(node);
  // The root and a node whose insertion failed have no row; they are freed without touching the
  // grid.
  if (row < m_nFixedRows || !node->m_pRow) {
    ForgetNode(node);
    ReleaseNode(node);
    return ok;
  }
  // Has to come before the row is removed, because it finds the detached height through the row's
  // cell.
  ForgetNode(node);
  if (node->m_wFlags & TNF_BLOCK) {
    TakeOutBlockRow(row);
  } else {
    ok = DeleteRow(row) && ok;
  }
  ReleaseNode(node);
  if (m_bFastRowLookup) RefreshItemIds(row);
  return ok;
}

BOOL CTreeGridCtrl::DeleteItem(CTreeNode* node) {
  // A node of another grid (or no node) is not this grid's to delete, and
  // the root stays for the grid's whole life.
  if (!InThisTree(node) || node == m_pRootNode) return FALSE;
  const BOOL ok = DeleteNode(node);
  if (ok) InvalidateIfDrawing();
  return ok;
}

BOOL CTreeGridCtrl::DeleteItem(int nRow) {
  CTreeNode* node = GetTreeNode(nRow);
  if (!node) return FALSE;
  return DeleteItem(node);
}

BOOL CTreeGridCtrl::DeleteAllItems() {
  const BOOL draw = m_bAllowDraw;
  m_bAllowDraw = FALSE;
  // Every node is found from the root (a plain row sort may have moved
  // cells, and with them the links from rows to nodes).
  std::vector<CTreeNode*> nodes;
  std::vector<CTreeNode*> todo;
  if (m_pRootNode)
    for (INT_PTR i = 0; i < m_pRootNode->m_arrChildren.GetSize(); ++i) todo.push_back(m_pRootNode->m_arrChildren[i]);
  std::unordered_set<GRID_ROW*> blockRows;
  while (!todo.empty()) {
    CTreeNode* n = todo.back();
    todo.pop_back();
    nodes.push_back(n);
    if ((n->m_wFlags & TNF_BLOCK) && n->m_pRow) blockRows.insert(n->m_pRow);
    for (INT_PTR i = 0; i < n->m_arrChildren.GetSize(); ++i) todo.push_back(n->m_arrChildren[i]);
  }
  // Block rows leave the grid here: their objects belong to their blocks.
  for (int r = static_cast<int>(m_RowData.GetSize()) - 1; r >= 0 && !blockRows.empty(); --r)
    if (blockRows.count(m_RowData[r])) TakeOutBlockRow(r);
  // DestroyRow follows this link from cell to node, and the nodes are freed before the rows, so
  // the link is cut first.
  for (int r = 0; r < m_RowData.GetSize(); ++r)
    if (GRID_ROW* row = m_RowData[r])
      for (INT_PTR c = 0; c < row->GetSize(); ++c)
        if (CTreeCell* p = TreePartOf(row->GetAt(c))) p->SetTreeItem(nullptr);
  for (CTreeNode* n : nodes)
    if (!(n->m_wFlags & TNF_BLOCK)) delete n;
  const BOOL result = CGridCtrl::DeleteAllItems();
  while (m_arrNodeBlocks.GetSize() > 0) FreeBlock(static_cast<std::size_t>(m_arrNodeBlocks.GetSize() - 1));
  m_blocks.clear();
  m_mapHiddenHeight.RemoveAll();
  m_mapDetachedHeight.RemoveAll();
  // The root outlives its children here, so its array must not keep their freed addresses.
  if (m_pRootNode) m_pRootNode->m_arrChildren.RemoveAll();
  m_bAllowDraw = draw;
  InvalidateIfDrawing();
  return result;
}

// ---------------------------------------------------------------- blocks
int CTreeGridCtrl::SetChildItemCount(int nParentRow, int nCount) {
  CTreeNode* parent = nParentRow == -1 ? m_pRootNode : GetTreeNode(nParentRow);
  if (!parent) return -1;
  if (nCount < 1) {
    // The count is tested before anything is made: the children go, no block.
    for (INT_PTR i = parent->m_arrChildren.GetSize() - 1; i >= 0; --i) DeleteNode(parent->m_arrChildren[i]);
    if (m_bFastRowLookup) RefreshItemIds(FindRowIndex(parent) + 1);
    return -1;
  }
  if (nCount > INT_MAX - m_nRows - 1) return -1;
  GRID_ROW* rows = nullptr;
  CTreeNode* nodes = nullptr;
  try {
    // Memory is obtained before the old children are deleted, so a failed allocation leaves the
    // tree as it was.
    rows = new GRID_ROW[static_cast<std::size_t>(nCount)];
    nodes = CreateNodes(nCount);
  } catch (const std::bad_alloc&) {
    delete[] rows;
    return -1;
  }
  m_idTopLeftCell = CCellID();
  m_arrRowBlocks.Add(rows);
  m_arrNodeBlocks.Add(nodes);
  m_blocks[nodes] = Block{nodes, rows, nCount, nCount};

  for (INT_PTR i = parent->m_arrChildren.GetSize() - 1; i >= 0; --i) DeleteNode(parent->m_arrChildren[i]);
  parent->m_arrChildren.SetSize(nCount);

  const int k = parent == m_pRootNode ? m_nFixedRows : FindRowIndex(parent) + 1;
  m_RowData.InsertAt(k, static_cast<GRID_ROW*>(nullptr), nCount);
  m_arRowHeights.InsertAt(k, static_cast<UINT>(m_cellDefault.GetHeight()), nCount);
  const BOOL hide = (parent->m_wFlags & (TNF_COLLAPSED | TNF_HIDDEN)) != 0;
  for (int i = 0; i < nCount; ++i) {
    CTreeNode* node = &nodes[i];
    GRID_ROW* row = &rows[i];
    node->m_pParent = parent;
    parent->m_arrChildren[i] = node;
    node->m_pNextSibling = i + 1 < nCount ? &nodes[i + 1] : nullptr;
    node->m_pPrevSibling = i > 0 ? &nodes[i - 1] : nullptr;
    node->m_dwData = 0;
    row->SetSize(m_nCols);
    m_RowData[k + i] = row;
    if (!m_bVirtualMode)
      for (int c = 0; c < m_nCols; ++c) row->SetAt(c, CreateCell(k + i, c));
    ++m_nRows;
    node->m_nLevel = static_cast<short>(parent->m_nLevel + 1);
    // This is an assignment, so it must precede HideOneRow, which adds TNF_HIDDEN. The level must
    // likewise be set before SetCorrespondingRow, which copies it into the cell.
    node->m_wFlags = TNF_BLOCK;
    SetCorrespondingRow(node, row);
    if (hide) HideOneRow(node, k + i, TRUE);
  }
  if (hide) ResetScrollBars();
  if (m_bFastRowLookup) RefreshItemIds(k + nCount);
  return k + nCount - 1;
}

// ---------------------------------------------------------------- moving
BOOL CTreeGridCtrl::DetachRows(CTreeNode* node, BOOL bChildrenOnly, CTypedPtrArray<CPtrArray, GRID_ROW*>* rows,
                               int level, CUIntArray* heights) {
  // Takes the rows of a subtree out of the grid without destroying them. The nodes keep their
  // m_pRow, which is how AttachRows finds the rows again.
  if (!node) return FALSE;
  int top, bottom;
  if (!node->IsLeaf()) {
    top = bChildrenOnly ? FindRowIndex(node->m_arrChildren[0]) : FindRowIndex(node);
    bottom = FindRowIndex(GetUpperBound(node));
  } else {
    if (bChildrenOnly) return FALSE;
    top = bottom = FindRowIndex(node);
  }
  if (top <= m_nFixedRows - 1 || top < 0 || bottom < top || bottom >= m_RowData.GetSize()) return FALSE;
  // Before anything changes: every row of the range carries a tree part,
  // and the range holds the subtree's rows and nothing else (a plain row
  // sort can tear a subtree apart; taking out a torn range would lose rows
  // of other nodes and put the subtree's stray rows into the grid twice).
  auto inSubtree = [&](const CTreeNode* n) {
    if (bChildrenOnly && n == node) return false;
    for (; n; n = n->m_pParent)
      if (n == node) return true;
    return false;
  };
  int subtreeRows = 0;
  std::vector<const CTreeNode*> todo{node};
  while (!todo.empty()) {
    const CTreeNode* n = todo.back();
    todo.pop_back();
    if (n->m_pRow && !(bChildrenOnly && n == node)) ++subtreeRows;
    for (INT_PTR i = 0; i < n->m_arrChildren.GetSize(); ++i) todo.push_back(n->m_arrChildren[i]);
  }
  // For example, a node in row 4 with three descendants must span rows 4 to 7, four rows for four
  // nodes.
  if (bottom - top + 1 != subtreeRows) return FALSE;
  for (int r = top; r <= bottom; ++r) {
    CTreeCell* part = RowTreePart(r);
    if (!part || !inSubtree(part->GetTreeItem()) || part->GetTreeItem()->m_pRow != m_RowData[r]) return FALSE;
  }
  if (rows) rows->RemoveAll();
  if (heights) heights->RemoveAll();
  for (int r = top; r <= bottom; ++r) {
    CTreeCell* part = RowTreePart(r);
    if (rows && (level == -1 || part->GetTreeItemLevel() == level)) {
      rows->Add(m_RowData[r]);
      if (heights) heights->Add(m_arRowHeights[r]);
    }
    // Kept for the whole range, whatever level the caller asked for, and with the 0 of hidden
    // rows, so that a hidden row is still hidden when it is put back.
    m_mapDetachedHeight[part] = static_cast<int>(m_arRowHeights[r]);
  }
  const int n = bottom - top + 1;
  m_RowData.RemoveAt(top, n);
  m_arRowHeights.RemoveAt(top, n);
  m_nRows -= n;
  m_idTopLeftCell = CCellID();
  return TRUE;
}

// Reads the rows from the nodes, so the links inside the subtree decide their order. On return row
// has moved past the inserted rows: three rows put in at 5 leave it at 8.
BOOL CTreeGridCtrl::AttachRows(CTreeNode* node, int& row) {
  if (!node || row < 0 || row > m_RowData.GetSize()) return FALSE;
  // The subtree's row objects in display order, put back in one insertion
  // each into the row and height arrays.
  CTypedPtrArray<CPtrArray, GRID_ROW*> rows;
  CUIntArray heights;
  BOOL ok = TRUE;
  std::vector<CTreeNode*> todo{node};
  while (!todo.empty()) {
    CTreeNode* n = todo.back();
    todo.pop_back();
    if (GRID_ROW* obj = n->m_pRow) {
      CTreeCell* part =
          (m_nTreeColumn >= 0 && m_nTreeColumn < obj->GetSize()) ? TreePartOf(obj->GetAt(m_nTreeColumn)) : nullptr;
      int h = kAttachDefaultHeight;
      if (part && m_mapDetachedHeight.Lookup(part, h)) m_mapDetachedHeight.RemoveKey(part);
      if (!part) ok = FALSE;
      rows.Add(obj);
      heights.Add(static_cast<UINT>(h));
    }
    // Pushed last to first, so that the first child is popped next and the rows come out in
    // display order.
    for (INT_PTR i = n->m_arrChildren.GetSize() - 1; i >= 0; --i) todo.push_back(n->m_arrChildren[i]);
  }
  m_RowData.InsertAt(row, &rows);
  m_arRowHeights.InsertAt(row, &heights);
  const int n = static_cast<int>(rows.GetSize());
  row += n;
  m_nRows += n;
  m_idTopLeftCell = CCellID();
  return ok;
}

BOOL CTreeGridCtrl::UpdateChildLevel(CTreeNode* node) {
  if (!node) return FALSE;
  for (INT_PTR i = 0; i < node->m_arrChildren.GetSize(); ++i) {
    CTreeNode* child = node->m_arrChildren[i];
    child->m_nLevel = static_cast<short>(node->m_nLevel + 1);
    if (CTreeCell* part = GetTreeCell(child)) part->SetTreeItemLevel(child->m_nLevel);
    UpdateChildLevel(child);
  }
  return TRUE;
}

BOOL CTreeGridCtrl::MoveTreeNode(CTreeNode* node, CTreeNode* newParent, CTreeNode* after) {
  if (newParent == GLVI_ROOT) newParent = m_pRootNode;
  if (!node || !newParent || node == newParent || node == m_pRootNode) return FALSE;
  if (node == GLVI_ROOT || node == GLVI_FIRST || node == GLVI_LAST || newParent == GLVI_FIRST ||
      newParent == GLVI_LAST)
    return FALSE;
  // Not into its own subtree (that would make a cycle), and both in this tree.
  for (CTreeNode* p = newParent; p; p = p->m_pParent)
    if (p == node) return FALSE;
  if (!InThisTree(newParent) || !InThisTree(node)) return FALSE;
  // Checked before rows are taken out: a refusal by PutNode further down would leave the subtree
  // without a place.
  if (!ValidAfter(newParent, after, node)) return FALSE;
  const BOOL fast = m_bFastRowLookup;
  // While rows are out or shifted the item ids do not match them, so lookups search the row array
  // until the ids are renewed.
  m_bFastRowLookup = FALSE;
  const int oldRow = FindRowIndex(node);
  if (!DetachRows(node, FALSE, nullptr, -1, nullptr)) {
    m_bFastRowLookup = fast;
    return FALSE;
  }
  RemoveNode(node, node->m_pParent);
  // The subtree must be gone from both rows and links by now, since PutNode counts the new row
  // without it.
  int row = PutNode(node, newParent, after);
  const int newRow = row;
  AttachRows(node, row);
  // Only the moved subtree changes level (PutNode set the node's own).
  if (CTreeCell* part = GetTreeCell(node)) part->SetTreeItemLevel(node->m_nLevel);
  UpdateChildLevel(node);
  m_bFastRowLookup = fast;
  // Rows above both places keep their numbers: a move from row 10 to row 4 renews the ids from row
  // 4 on.
  if (m_bFastRowLookup) RefreshItemIds(std::min(oldRow, newRow));
  row = newRow;
  SettleVisibility(node, row);
  ResetScrollBars();
  InvalidateIfDrawing();
  return TRUE;
}

// Makes the order of the children follow the order of the rows, after a sort has moved rows. row
// names the node's row, with -1 asking for a lookup, and comes back as the last row found for the
// subtree.
BOOL CTreeGridCtrl::UpdateChildOrder(CTreeNode* node, int& row) {
  if (!node) return FALSE;
  if (node == m_pRootNode) {
    row = -1;
  } else if (row == -1) {
    row = FindRowIndex(node);
    if (row == m_nFixedRows - 1) return TRUE;
  }
  const INT_PTR want = node->m_arrChildren.GetSize();
  // Only the node's own children are put in order: a row layout that no
  // longer follows the tree (after a plain row sort) can then neither give
  // a node to two parents nor lose one. Children whose rows are not found
  // below the node keep their earlier order after the found ones.
  std::vector<CTreeNode*> order;
  order.reserve(static_cast<std::size_t>(want));
  std::unordered_set<CTreeNode*> placed;
  BOOL ok = TRUE;
  int r = (node == m_pRootNode ? m_nFixedRows - 1 : row) + 1;
  while (static_cast<INT_PTR>(order.size()) < want && r < m_nRows) {
    CTreeCell* part = RowTreePart(r);
    if (!part || !part->GetTreeItem()) break;
    CTreeNode* child = part->GetTreeItem();
    if (part->GetTreeItemLevel() == node->m_nLevel + 1 && child->m_pParent == node && child->m_pRow == m_RowData[r] &&
        placed.insert(child).second) {
      order.push_back(child);
      row = r;
      // The recursion moves row to the last row it found for the child's subtree, so the scan
      // resumes behind it.
      ok = UpdateChildOrder(child, row) && ok;
      r = row + 1;
    } else {
      ++r;
    }
  }
  for (INT_PTR i = 0; i < want; ++i)
    if (!placed.count(node->m_arrChildren[i])) order.push_back(node->m_arrChildren[i]);
  // order now holds the same nodes as the child array, once each, so the entries and the sibling
  // links can both be rewritten.
  CTreeNode* prev = nullptr;
  for (std::size_t i = 0; i < order.size(); ++i) {
    CTreeNode* child = order[i];
    node->m_arrChildren[static_cast<INT_PTR>(i)] = child;
    child->m_pPrevSibling = prev;
    child->m_pNextSibling = nullptr;
    if (prev) prev->m_pNextSibling = child;
    prev = child;
  }
  return ok;
}

// ---------------------------------------------------------------- traversal
void CTreeGridCtrl::TraverseNodes(CTreeNode* node, int& row) {
  if (!node) return;
  for (INT_PTR i = 0; i < node->m_arrChildren.GetSize(); ++i) {
    CTreeNode* child = node->m_arrChildren[i];
    ++row;
    if (RowTreePart(row) && ::IsWindow(m_hWnd)) SendMessageToParent(row, m_nTreeColumn, TGN_TRAVERSE);
    TraverseNodes(child, row);
  }
}

// ---------------------------------------------------------------- sorting
BOOL CTreeGridCtrl::SortItems(int nCol, BOOL bAscending, LPARAM data) {
  const BOOL draw = m_bAllowDraw;
  m_bAllowDraw = FALSE;
  m_SelectedCellMap.RemoveAll();
  SetSelectedRange(-1, -1, -1, -1, FALSE, TRUE);
  SetFocusCell(-1, -1);
  const BOOL result = SortTreeItems(m_pRootNode, nullptr, nCol, bAscending, data, TRUE);
  m_bAllowDraw = draw;
  InvalidateIfDrawing();
  return result;
}

BOOL CTreeGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data) {
  return SortTreeItems(m_pRootNode, pfnCompare, nCol, bAscending, data, TRUE);
}

BOOL CTreeGridCtrl::SortTextItems(int nCol, BOOL bAscending, LPARAM data) {
  if (nCol < 0 || nCol >= m_nCols) return FALSE;
  return SortTreeItems(m_pRootNode, pfnCellTextCompare, nCol, bAscending, data, TRUE);
}

BOOL CTreeGridCtrl::SortItems(CTreeNode* node, int nCol, BOOL bAscending, LPARAM data, BOOL bRecursive) {
  if (!node || nCol < 0 || nCol >= m_nCols) return FALSE;
  return SortTreeItems(node, nullptr, nCol, bAscending, data, bRecursive);
}

BOOL CTreeGridCtrl::SortItems(CTreeNode* node, PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data,
                              BOOL bRecursive) {
  if (!node || nCol < 0 || nCol >= m_nCols) return FALSE;
  return SortTreeItems(node, pfnCompare, nCol, bAscending, data, bRecursive);
}

BOOL CTreeGridCtrl::SortTreeItems(CTreeNode* node, PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data,
                                  BOOL bRecursive) {
  if (!node) return FALSE;
  // The outermost call is the one that finds m_pSortingNode empty. It alone renews the item ids,
  // after the nested calls have returned and its own value of m_bFastRowLookup is back; the nested
  // calls save FALSE and restore FALSE.
  const BOOL outermost = m_pSortingNode == nullptr;
  if (outermost) m_pSortingNode = node;
  const BOOL fast = m_bFastRowLookup;
  m_bFastRowLookup = FALSE;
  BOOL result = FALSE;
  if (bRecursive) {
    for (INT_PTR i = 0; i < node->m_arrChildren.GetSize(); ++i) {
      CTreeNode* child = node->m_arrChildren[i];
      result = SortTreeItems(child, pfnCompare, nCol, bAscending, data, bRecursive) || result;
      CString line;
      if (child->m_pRow && m_nTreeColumn >= 0 && m_nTreeColumn < child->m_pRow->GetSize())
        if (CGridCellBase* cell = child->m_pRow->GetAt(m_nTreeColumn)) line = cell->GetText();
      line += "\n";
      ::OutputDebugString(line.GetString());
    }
  }
  m_bFastRowLookup = fast;
  if (outermost) {
    m_pSortingNode = nullptr;
    if (m_bFastRowLookup) RefreshItemIds(0);
  }
  return result;
}

// Whole rows change places, so that every row keeps the cells that point at
// its own node (the node is found through its row object, and freeing a
// node frees the cells of that object); the cells learn their new rows.
void CTreeGridCtrl::SwapRows(int a, int b) {
  GRID_ROW* ra = m_RowData[a];
  m_RowData[a] = m_RowData[b];
  m_RowData[b] = ra;
  // The height goes with the row, so a hidden row stays hidden wherever it ends up.
  const UINT h = m_arRowHeights[a];
  m_arRowHeights[a] = m_arRowHeights[b];
  m_arRowHeights[b] = h;
  for (int r : {a, b})
    if (GRID_ROW* row = m_RowData[r])
      for (INT_PTR c = 0; c < row->GetSize(); ++c)
        if (CGridCellBase* cell = row->GetAt(c)) cell->SetCoords(r, static_cast<int>(c));
}

// Sorts plain rows from low to high, where -1 as high means the last row, and pays no heed to the
// tree. Child arrays and sibling links stay as they were; UpdateChildOrder is what brings them in
// line with the rows.
BOOL CTreeGridCtrl::SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) {
  if (nCol < 0 || nCol >= m_nCols) return FALSE;
  if (high == -1) high = m_nRows - 1;
  if (low < 0 || high >= m_nRows || low >= high) return FALSE;
  if (m_bVirtualMode) return CGridCtrl::SortItems(pfnCompare, nCol, bAscending, data, low, high);
  if (!pfnCompare) pfnCompare = pfnCellTextCompare;
  CGridCtrl* outer = m_This;
  m_This = this;
  auto cmp = [&](int r, CGridCellBase* pivot) {
    return pfnCompare(reinterpret_cast<LPARAM>(GetCell(r, nCol)), reinterpret_cast<LPARAM>(pivot), data);
  };
  // Hoare's scheme over explicit ranges (no recursion depth to exhaust).
  std::vector<std::pair<int, int>> todo{{low, high}};
  while (!todo.empty()) {
    auto [lo0, hi0] = todo.back();
    todo.pop_back();
    if (lo0 >= hi0) continue;
    int lo = lo0, hi = hi0;
    // Held as a cell, not as a row number: SwapRows moves whole rows, so this cell keeps its value
    // while its row may change.
    CGridCellBase* pivot = GetCell((lo0 + hi0) / 2, nCol);
    // With the values 3, 1, 2 in rows 1 to 3, ascending, the pivot is the 1 from row 2; rows 1 and
    // 2 are swapped, and lo and hi end at 2 and 1. Rows 2 and 3 remain to be sorted, and swapping
    // them gives 1, 2, 3.
    while (lo <= hi) {
      if (bAscending) {
        while (lo < hi0 && cmp(lo, pivot) < 0) ++lo;
        while (hi > lo0 && cmp(hi, pivot) > 0) --hi;
      } else {
        while (lo < hi0 && cmp(lo, pivot) > 0) ++lo;
        while (hi > lo0 && cmp(hi, pivot) < 0) --hi;
      }
      if (lo <= hi) {
        if (pfnCompare(reinterpret_cast<LPARAM>(GetCell(lo, nCol)), reinterpret_cast<LPARAM>(GetCell(hi, nCol)),
                       data) != 0)
          SwapRows(lo, hi);
        ++lo;
        --hi;
      }
    }
    todo.push_back({lo0, hi});
    todo.push_back({lo, hi0});
  }
  m_This = outer;
  m_idTopLeftCell = CCellID();
  InvalidateIfDrawing();
  return TRUE;
}

// ---------------------------------------------------------------- cell types
BOOL CTreeGridCtrl::SetTreeColumnCellTypeID(CellTypeID type) {
  if (type == CELLTYPE_TREE) {
    // Null makes CreateCell use the default class, which the constructor sets to CTreeGridCell.
    // Cells that exist already keep their class.
    m_pTreeColumnCellClass = nullptr;
    return TRUE;
  }
  if (type == CELLTYPE_CHECK) {
    m_pTreeColumnCellClass = RUNTIME_CLASS(CTreeGridCellCheck);
    return TRUE;
  }
  return FALSE;
}

BOOL CTreeGridCtrl::SetCellTypeID(int nRow, int nCol, CellTypeID type) {
  if (nRow < 0 || nRow >= m_nRows || nCol != m_nTreeColumn || nCol < 0 || nCol >= m_nCols) return FALSE;
  CRuntimeClass* rc;
  if (type == CELLTYPE_TREE) rc = RUNTIME_CLASS(CTreeGridCell);
  else if (type == CELLTYPE_CHECK) rc = RUNTIME_CLASS(CTreeGridCellCheck);
  else return FALSE;
  // The old cell's tree part, kept before the kit frees the cell.
  CTreeNode* node = nullptr;
  int level = -2;
  if (CTreeCell* old = RowTreePart(nRow)) {
    node = old->GetTreeItem();
    level = old->GetTreeItemLevel();
  }
  if (!SetCellType(nRow, nCol, rc)) return FALSE;
  if (CTreeCell* part = RowTreePart(nRow)) {
    // A new cell starts without a node and with level -2, so the old values are written into it;
    // otherwise GetTreeNode could not get from this row to its node.
    part->SetTreeItem(node);
    part->SetTreeItemLevel(level);
    part->SetItemID(nRow);
  }
  InvalidateIfDrawing();
  return TRUE;
}

BOOL CTreeGridCtrl::SetColumnCellTypeID(int nCol, CellTypeID type) {
  if (m_nRows < 1 || nCol < 0 || nCol >= m_nCols) return FALSE;
  if (nCol != m_nTreeColumn || (type != CELLTYPE_TREE && type != CELLTYPE_CHECK)) return FALSE;
  BOOL any = FALSE;
  // The call stands before || any, so rows after the first success are converted too.
  for (int r = 0; r < m_nRows; ++r) any = SetCellTypeID(r, nCol, type) || any;
  return any;
}

CTreeGridCtrl::CellTypeID CTreeGridCtrl::GetCellTypeID(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell && cell->IsKindOf(RUNTIME_CLASS(CTreeGridCellCheck)) ? CELLTYPE_CHECK : CELLTYPE_TREE;
}

BOOL CTreeGridCtrl::SetCellText(int nRow, int nCol, LPCTSTR text) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  cell->SetText(text);
  return TRUE;
}

BOOL CTreeGridCtrl::SetCellState(int nRow, int nCol, DWORD state) {
  CGridCellBase* cell = GetCell(nRow, nCol);
  if (!cell) return FALSE;
  // Replaces the whole state, tree bits included, and does not touch TNF_COLLAPSED on the node;
  // SetExpanded is what changes both.
  cell->SetState(state);
  return TRUE;
}

DWORD CTreeGridCtrl::GetCellState(int nRow, int nCol) const {
  CGridCellBase* cell = GetCell(nRow, nCol);
  return cell ? cell->GetState() : 0;
}

// ---------------------------------------------------------------- hooks
void CTreeGridCtrl::OnDeletingRow(int /*nRow*/) {}

void CTreeGridCtrl::OnDeletingColumn(int nCol) {
  if (nCol != m_nTreeColumn) return;
  // Losing the tree column deletes the whole tree together with its rows. ReleaseNode frees the
  // root as well and leaves m_pRootNode null, so a new, empty root must follow at once for later
  // insertions.
  DeleteNode(m_pRootNode);
  CreateRootNode();
}

// zelv-sanitize: asan
// The tree grid's model without a window: random edits checked against the
// layout rules after every step, the lookup, insertion, block, deletion and
// move cases, hiding and expanding by row heights, the sort entry points,
// cell types, and who frees block nodes and single nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Panekit/grid/TreeGridCtrl.h"

namespace {

// Each test drives the real grid class through a subclass that opens its protected parts. Shape
// gives a grid its columns and header rows before anything is inserted, Order turns the tree
// column into a string to compare, and CheckLayout walks the nodes in preorder and holds rows,
// cells, links, flags and heights against that walk. CheckEachNodeOnce is the looser check for
// trees whose rows no longer follow preorder. The default height is fixed at this value so that a
// visible row is told from a hidden one, whose height is 0.
constexpr int kHeight = 20;

class CTree : public CTreeGridCtrl {
 public:
  using CTreeGridCtrl::EnableFastRowLookup;
  using CTreeGridCtrl::FindCommonRoot;
  using CTreeGridCtrl::GetUpperBound;
  using CTreeGridCtrl::IsEnabledFastRowLookup;
  using CTreeGridCtrl::m_arrNodeBlocks;
  using CTreeGridCtrl::m_arRowHeights;
  using CTreeGridCtrl::m_RowData;
  using CTreeGridCtrl::UpdateChildOrder;
  // Scan without the fast lookup.
  int ScanRow(CTreeNode* n) {
    // The former setting is put back afterwards, so comparing the two lookups does not change
    // which one the rest of the test uses.
    const BOOL fast = IsEnabledFastRowLookup();
    EnableFastRowLookup(FALSE);
    const int r = FindRowIndex(n);
    EnableFastRowLookup(fast);
    return r;
  }
};

// A grid of three columns (the tree column 1) with `fixed` header rows.
void Shape(CTree& t, int fixed = 1) {
  // The height and columns come before the rows: CheckLayout expects this height on visible data
  // rows, and a grid without columns refuses insertion.
  t.SetDefCellHeight(kHeight);
  t.SetColumnCount(3);
  t.SetFixedRowCount(fixed);
}

std::string Text(CTree& t, int row) { return t.GetItemText(row, t.GetTreeColumn()).GetString(); }

// The tree's texts in row order (data rows only).
std::string Order(CTree& t) {
  std::string s;
  // Each text is followed by a space, the last one too, so expected strings end in a blank; a grid
  // without data rows gives an empty string.
  for (int r = t.GetFixedRowCount(); r < t.GetRowCount(); ++r) s += Text(t, r) + " ";
  return s;
}

// Appends a parent before its children, which is the order the rows must have. The node passed in
// is left out, so starting at the root lists just the nodes that own rows: a with child a1, then
// b, gives a, a1, b.
void Preorder(CTreeNode* n, std::vector<CTreeNode*>& out) {
  for (INT_PTR i = 0; i < n->m_arrChildren.GetSize(); ++i) {
    out.push_back(n->m_arrChildren[i]);
    Preorder(n->m_arrChildren[i], out);
  }
}

BOOL UserHidden(CTree& t, CTreeNode* n) {
  CTreeCell* p = t.GetTreeCell(n);
  // A node without a tree cell counts as not hidden by the caller.
  return p && (p->GetState() & TGIS_USERHIDDEN);
}

// Every layout rule, checked against the tree itself.
void CheckLayout(CTree& t, const char* step) {
  SCOPED_TRACE(step);
  std::vector<CTreeNode*> nodes;
  Preorder(t.GetRootNode(), nodes);
  const int fixed = t.GetFixedRowCount();
  ASSERT_EQ(t.GetRowCount(), fixed + static_cast<int>(nodes.size()));
  ASSERT_EQ(t.m_RowData.GetSize(), t.GetRowCount());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    CTreeNode* n = nodes[i];
    // The preorder index plus the header rows is the expected row: with one header row, the third
    // node belongs in row 3.
    const int row = fixed + static_cast<int>(i);
    ASSERT_EQ(t.m_RowData[row], n->m_pRow) << "row " << row;
    // The fast lookup and the plain scan must agree; comparing both keeps a fault in one from
    // being covered by the other.
    ASSERT_EQ(t.FindRowIndex(n), row);
    ASSERT_EQ(t.ScanRow(n), row);
    // Cells in all columns name the node, not just the one in the tree column, since rows can be
    // found and sorted through them.
    for (int c = 0; c < t.GetColumnCount(); ++c) {
      CTreeCell* part = TreePartOf(t.GetCell(row, c));
      ASSERT_NE(part, nullptr);
      ASSERT_EQ(part->GetTreeItem(), n) << "row " << row << " col " << c;
    }
    ASSERT_EQ(t.GetTreeCell(n)->GetTreeItemLevel(), n->m_nLevel);
    // The id the fast lookup starts from (a stale one is hidden by the
    // lookup's fall-back scan, not here).
    ASSERT_EQ(t.GetTreeCell(n)->GetItemID(), row) << "stale id";
    // The root has level -1, so top-level nodes come out at 0.
    ASSERT_EQ(n->m_nLevel, n->m_pParent->m_nLevel + 1);
    // Sibling links agree with the parent's array.
    const auto& sib = n->m_pParent->m_arrChildren;
    // Finds the node's place among its siblings by search, so the links are judged against the
    // array and not against each other.
    INT_PTR k = 0;
    while (k < sib.GetSize() && sib[k] != n) ++k;
    ASSERT_LT(k, sib.GetSize());
    ASSERT_EQ(n->m_pPrevSibling, k > 0 ? sib[k - 1] : nullptr);
    ASSERT_EQ(n->m_pNextSibling, k + 1 < sib.GetSize() ? sib[k + 1] : nullptr);
    // Hidden exactly when user-hidden or below a collapsed or hidden parent.
    CTreeNode* p = n->m_pParent;
    // Looking one level up is enough: preorder has already checked the parent, so its hidden flag
    // stands for the whole chain above. The root is left out because it has no row that could be
    // collapsed or hidden.
    const bool expectHidden =
        UserHidden(t, n) || (p != t.GetRootNode() && (p->m_wFlags & (TNF_COLLAPSED | TNF_HIDDEN)));
    ASSERT_EQ((n->m_wFlags & TNF_HIDDEN) != 0, expectHidden) << "row " << row;
    // A hidden row has height 0 while its real height is kept aside for the node; without that
    // entry, showing the row again could not restore it.
    if (expectHidden) {
      ASSERT_EQ(t.GetRowHeight(row), 0) << "row " << row;
      ASSERT_TRUE(t.HasHiddenHeight(n)) << "row " << row;
    } else {
      ASSERT_EQ(t.GetRowHeight(row), kHeight) << "row " << row;
    }
  }
  ASSERT_EQ(t.GetDetachedHeightCount(), 0);
  // A block lives while one of its nodes is in the tree, and no longer.
  std::size_t blockNodes = 0;
  // Counts the nodes in the tree that came from blocks. As a live block needs at least one of
  // them, there can be at most as many blocks: five such nodes allow up to five.
  for (CTreeNode* n : nodes) blockNodes += (n->m_wFlags & TNF_BLOCK) != 0;
  ASSERT_LE(static_cast<std::size_t>(t.GetBlockCount()), blockNodes);
}

// A node counts as part of its own subtree, which is what makes a move under itself invalid. A
// null node gives false.
bool InSubtree(CTreeNode* top, CTreeNode* n) {
  for (; n; n = n->m_pParent)
    if (n == top) return true;
  return false;
}

TEST(TreeGridModel, RandomEditsKeepTheLayout) {
  // A fixed seed makes a failing run repeat step for step; it is also printed and recorded with
  // the result.
  const unsigned seed = 20261216;
  std::printf("tree grid property seed %u\n", seed);
  RecordProperty("seed", static_cast<int>(seed));
  std::mt19937 rng(seed);
  // Gives 0 to n - 1, and n must be above 0. The plain remainder keeps the sequence the same with
  // any standard library, which the standard distributions do not promise.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  CTree t;
  Shape(t);
  int made = 0;
  for (int step = 0; step < 1500; ++step) {
    // Collected afresh in each step, because the previous step may have freed nodes and an old
    // pointer must not be picked again.
    std::vector<CTreeNode*> nodes;
    Preorder(t.GetRootNode(), nodes);
    auto anyNode = [&]() { return nodes.empty() ? nullptr : nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))]; };
    // The root is chosen when the tree is empty and otherwise one time in four, so top-level
    // inserts and moves keep happening.
    auto anyParent = [&]() { return nodes.empty() || pick(4) == 0 ? t.GetRootNode() : anyNode(); };
    // Above 160 nodes the step is forced to be a deletion. That bounds the tree, and with it the
    // cost of checking the full layout after each of the 1500 steps.
    const int op = nodes.size() > 160 ? 2 : pick(10);
    char what[96];
    std::snprintf(what, sizeof what, "step %d op %d", step, op);
    switch (op) {
      case 0:
      case 1: {  // insert first, last or after a child
        CTreeNode* parent = anyParent();
        // Stays in force for how == 1, and also for how == 2 when the parent has no child to
        // insert after.
        CTreeNode* after = CTreeGridCtrl::GLVI_LAST;
        const int how = pick(3);
        if (how == 0) after = CTreeGridCtrl::GLVI_FIRST;
        if (how == 2 && parent->m_arrChildren.GetSize() > 0)
          after = parent->m_arrChildren[pick(static_cast<int>(parent->m_arrChildren.GetSize()))];
        const std::string text = "n" + std::to_string(++made);
        ASSERT_NE(t.InsertItem(text.c_str(), parent, after, FALSE), nullptr) << what;
        break;
      }
      case 2:  // delete a node with its subtree
        if (CTreeNode* n = anyNode()) {
          ASSERT_TRUE(t.DeleteItem(n)) << what;
        }
        break;
      case 3: {  // a block of children
        // One time in eight, or when the tree is empty, the block goes under the root, which the
        // call takes as row -1.
        CTreeNode* n = pick(8) == 0 ? nullptr : anyNode();
        const int count = pick(6);
        const int row = n ? t.FindRowIndex(n) : -1;
        const int last = t.SetChildItemCount(row, count);
        // The block starts right below its parent and the call returns its last row: a parent in
        // row 4 with 3 children gives 5 + 3 - 1 = 7. Under the root with one header row, 3
        // children end in row 3. A count of 0 gives -1.
        ASSERT_EQ(last, count < 1 ? -1 : (n ? row + 1 : t.GetFixedRowCount()) + count - 1) << what;
        break;
      }
      case 4: {  // move
        CTreeNode* n = anyNode();
        if (!n) break;
        CTreeNode* parent = anyParent();
        CTreeNode* after = pick(2) ? CTreeGridCtrl::GLVI_LAST : CTreeGridCtrl::GLVI_FIRST;
        // The move must succeed exactly when the new parent lies outside the moved subtree;
        // refusals are part of the test, and the layout is checked after them too.
        const bool valid = !InSubtree(n, parent);
        ASSERT_EQ(t.MoveTreeNode(n, parent, after) != FALSE, valid) << what;
        break;
      }
      case 5:
      case 6:
        if (CTreeNode* n = anyNode()) {
          ASSERT_TRUE(t.CollapseTreeNode(n)) << what;
        }
        break;
      case 7:
        if (CTreeNode* n = anyNode()) {
          ASSERT_TRUE(t.ExpandTreeNode(n)) << what;
        }
        break;
      default:
        // Operations 8 and 9: the caller hides or shows a row, which is kept apart from
        // collapsing.
        if (CTreeNode* n = anyNode()) {
          ASSERT_TRUE(t.ShowRow(t.FindRowIndex(n), pick(2))) << what;
        }
        break;
    }
    CheckLayout(t, what);
    // A fatal assertion leaves just the helper it stands in. Without this return the loop would go
    // on editing a broken tree and bury the first failure.
    if (HasFatalFailure()) return;
  }
}

// ---------------------------------------------------------------- lookup
TEST(TreeGridModel, RowOfNoNodeIsTheLastFixedRow) {
  struct Case {
    int fixed;
    // The expected value is the header row count minus 1, so "no row" never looks like a data row;
    // without header rows it is -1.
    int expect;
  } cases[] = {{0, -1}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    CTree t;
    Shape(t, c.fixed);
    CTreeNode unplaced;
    EXPECT_EQ(t.FindRowIndex(nullptr), c.expect) << c.fixed;
    EXPECT_EQ(t.FindRowIndex(t.GetRootNode()), c.expect) << c.fixed;
    EXPECT_EQ(t.FindRowIndex(&unplaced), c.expect) << c.fixed;
    EXPECT_EQ(t.GetTreeCell(nullptr), nullptr);
    EXPECT_EQ(t.GetTreeCell(&unplaced), nullptr);
  }
}

TEST(TreeGridModel, NewTreePartsStartExpanded) {
  CTreeGridCell loose;
  // A cell that belongs to no node has level -2, which keeps it apart from the root's -1 and from
  // top-level nodes at 0.
  EXPECT_TRUE(loose.IsExpanded());
  EXPECT_EQ(loose.GetTreeItemLevel(), -2);
  EXPECT_EQ(loose.GetItemID(), -1);
  CTree t;
  Shape(t);
  CTreeNode* n = t.InsertItem("a");
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(t.GetTreeCell(n)->IsExpanded());
  EXPECT_EQ(t.GetTreeCell(n)->GetTreeItemLevel(), 0);
}

TEST(TreeGridModel, ChildRangesAndUpperBounds) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* a1 = t.InsertItem("a1", a);
  CTreeNode* a2 = t.InsertItem("a2", a);
  CTreeNode* a21 = t.InsertItem("a21", a2);
  CTreeNode* b = t.InsertItem("b");
  CTreeNode* b1 = t.InsertItem("b1", b);
  CTreeNode* b11 = t.InsertItem("b11", b1);
  CCellRange r;
  // The rows are a 1, a1 2, a2 3, a21 4, b 5, b1 6, b11 7. The range leaves out the node itself
  // and takes in deeper descendants, so a gives 2 to 4 and b gives 6 to 7.
  ASSERT_TRUE(t.FindChildrenRowRange(a, r));
  EXPECT_EQ(r.GetMinRow(), 2);
  EXPECT_EQ(r.GetMaxRow(), 4);
  // The last top-level node's range ends at the grid's last row.
  ASSERT_TRUE(t.FindChildrenRowRange(b, r));
  EXPECT_EQ(r.GetMinRow(), 6);
  EXPECT_EQ(r.GetMaxRow(), t.GetRowCount() - 1);
  EXPECT_FALSE(t.FindChildrenRowRange(a1, r));
  EXPECT_FALSE(t.FindChildrenRowRange(nullptr, r));
  // The upper bound is the last node of the subtree in row order: a leaf is its own, and for a it
  // is a21, a grandchild.
  EXPECT_EQ(t.GetUpperBound(a1), a1);
  EXPECT_EQ(t.GetUpperBound(a), a21);
  EXPECT_EQ(t.GetUpperBound(nullptr), nullptr);
  EXPECT_EQ(t.GetTreeNode(7), b11);
  EXPECT_EQ(t.GetTreeNode(0), nullptr);

  // The lowest common ancestor with the two nodes just below it.
  struct Case {
    // When one node is the other's ancestor, or both are the same, the result is the parent of the
    // upper one and both sub-nodes are that upper node. The root has nothing above it, so pairing
    // it with a1 gives null three times.
    CTreeNode *x, *y, *root, *subX, *subY;
  } cases[] = {
      {a1, a21, a, a1, a2},
      {a21, b11, t.GetRootNode(), a, b},
      {a2, a21, a, a2, a2},
      {a1, a1, a, a1, a1},
      {t.GetRootNode(), a1, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    CTreeNode *sx = nullptr, *sy = nullptr;
    EXPECT_EQ(t.FindCommonRoot(c.x, c.y, sx, sy), c.root);
    EXPECT_EQ(sx, c.subX);
    EXPECT_EQ(sy, c.subY);
  }
}

TEST(TreeGridModel, AssigningATreeCellKeepsTheTargetsOwnCell) {
  CTreeGridCell src, dst;
  CTreeNode node;
  src.SetTreeItem(&node);
  src.SetTreeItemLevel(3);
  src.SetItemID(7);
  src.SetText("x");
  dst = src;
  EXPECT_EQ(dst.GetTreeItem(), &node);
  EXPECT_EQ(dst.GetTreeItemLevel(), 3);
  EXPECT_EQ(dst.GetItemID(), 7);
  EXPECT_STREQ(dst.GetText(), "x");
  // The tree data is copied, but the link from the tree part to its grid cell must stay with the
  // target. Copied along, it would point into src and dangle once src is gone.
  EXPECT_EQ(dst.GetGridCell(), static_cast<CGridCellBase*>(&dst));
  CTreeGridCellCheck check;
  check = src;
  EXPECT_EQ(check.GetTreeItem(), &node);
  EXPECT_EQ(check.GetGridCell(), static_cast<CGridCellBase*>(&check));
}

// ---------------------------------------------------------------- insertion
TEST(TreeGridModel, InsertionPlacesNodesAndRefusesBadNeighbours) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  EXPECT_EQ(t.FindRowIndex(a), 1);
  EXPECT_EQ(a->m_nLevel, 0);
  CTreeNode* b = t.InsertItem("b");
  EXPECT_EQ(t.FindRowIndex(b), 2);
  CTreeNode* a1 = t.InsertItem("a1", a);
  CTreeNode* a3 = t.InsertItem("a3", a);
  // a3 is already in place, so this insert has to push it down and relink both neighbours.
  CTreeNode* a2 = t.InsertItem("a2", a, a1);
  EXPECT_EQ(Order(t), "a a1 a2 a3 b ");
  EXPECT_EQ(t.GetNextSiblingNode(a2), a3);
  EXPECT_EQ(t.GetPrevSiblingNode(a3), a2);
  EXPECT_EQ(t.GetPrevSiblingNode(a2), a1);
  // The last child of the last node appends at the grid's end.
  CTreeNode* b1 = t.InsertItem("b1", b);
  EXPECT_EQ(t.FindRowIndex(b1), t.GetRowCount() - 1);

  const std::string before = Order(t);
  struct Bad {
    CTreeNode* parent;
    // The neighbour must be a child of the given parent. The entries are a child of another node,
    // no neighbour, no parent, and the parent given as its own neighbour; none may leave a row or
    // node behind.
    CTreeNode* after;
  } bad[] = {{a, b1}, {a, nullptr}, {nullptr, CTreeGridCtrl::GLVI_LAST}, {a, a}};
  for (const Bad& c : bad) {
    EXPECT_EQ(t.InsertItem("x", c.parent, c.after), nullptr);
    EXPECT_EQ(Order(t), before);
  }
  // By row: 0 before every top-level node, n after the node at row n - 1.
  EXPECT_EQ(t.InsertItem("first", 0, FALSE), 1);
  EXPECT_EQ(t.InsertItem("x", 1, FALSE), -1);  // row 0 is a fixed row
  // With "first" added, b is in row 6 and b1 in row 7, so this asks for row 8. The row above then
  // shows a child, which cannot be the neighbour of a top-level node.
  const int afterB = t.InsertItem("c", t.FindRowIndex(b) + 2, FALSE);
  EXPECT_EQ(afterB, -1);  // the row above shows b1, not a top-level node
  CTreeNode* firstNode = t.GetTreeNode(1);
  EXPECT_EQ(t.InsertItem("after-first", t.FindRowIndex(firstNode) + 1, FALSE), 2);
  EXPECT_EQ(Order(t), "first after-first a a1 a2 a3 b b1 ");
  GV_ITEM item{};
  item.mask = GVIF_TEXT;
  // A row of -1 appends at the end, and the call writes the row actually used back into the item.
  item.row = -1;
  item.strText = "end";
  const int endRow = t.InsertItem(&item, FALSE);
  EXPECT_EQ(endRow, t.GetRowCount() - 1);
  EXPECT_EQ(item.row, t.GetRowCount() - 1);
  EXPECT_EQ(Text(t, item.row), "end");
}

TEST(TreeGridModel, NodesOfAnotherGridAreRefused) {
  CTree mine, other;
  Shape(mine);
  Shape(other);
  CTreeNode* m = mine.InsertItem("m");
  CTreeNode* o = other.InsertItem("o");
  CTreeNode* o1 = other.InsertItem("o1", o);
  // Nodes carry no visible sign of their grid, so each call has to find out that o hangs under
  // another root. Accepting it would put one node into two trees and free it twice.
  EXPECT_EQ(mine.InsertItem("x", o), nullptr);
  EXPECT_FALSE(mine.DeleteItem(o1));
  EXPECT_FALSE(mine.MoveTreeNode(m, o, CTreeGridCtrl::GLVI_LAST));
  EXPECT_FALSE(mine.MoveTreeNode(o1, mine.GetRootNode(), CTreeGridCtrl::GLVI_LAST));
  // The root is refused both as the GLVI_ROOT marker and as the real pointer, since the grid needs
  // it for later inserts.
  EXPECT_FALSE(mine.DeleteItem(CTreeGridCtrl::GLVI_ROOT));
  EXPECT_FALSE(mine.DeleteItem(mine.GetRootNode()));
  ASSERT_NE(mine.GetRootNode(), nullptr);
  EXPECT_EQ(Order(mine), "m ");
  EXPECT_EQ(Order(other), "o o1 ");
  CheckLayout(mine, "mine");
  CheckLayout(other, "other");
}

TEST(TreeGridModel, AGridWithoutColumnsRefusesRowsAndKeepsNoNode) {
  CTree t;
  EXPECT_EQ(t.InsertItem("a"), nullptr);
  // The refused insert must also take its new node out of the root's children, or the tree would
  // hold a node that has no row.
  EXPECT_EQ(t.GetRootNode()->m_arrChildren.GetSize(), 0);
  EXPECT_EQ(t.InsertItem("a", -1, FALSE), -1);
}

TEST(TreeGridModel, ATreeColumnOutsideTheGridStillPlacesRows) {
  CTree t;
  Shape(t);
  t.SetTreeColumn(5);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* b = t.InsertItem("b");
  ASSERT_NE(b, nullptr);
  // With the tree column at 5 in a grid of 3 columns there is no tree cell, so the row lookup
  // below has to work without one.
  EXPECT_EQ(t.GetTreeCell(a), nullptr);
  EXPECT_EQ(t.FindRowIndex(a), 1);
  EXPECT_EQ(t.FindRowIndex(b), 2);
}

// ---------------------------------------------------------------- blocks
TEST(TreeGridModel, BlocksOfChildren) {
  CTree t;
  Shape(t);
  ASSERT_TRUE(t.SetItemCount(3));
  ASSERT_EQ(t.GetRowCount(), 4);
  for (int r = 1; r <= 3; ++r) {
    CTreeNode* n = t.GetTreeNode(r);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->m_wFlags & TNF_BLOCK);
    EXPECT_EQ(n->m_nLevel, 0);
  }
  CTreeNode* mid = t.GetTreeNode(2);
  CTreeNode* below = t.GetTreeNode(3);
  // A block in the middle moves the rows below it.
  EXPECT_EQ(t.SetChildItemCount(2, 4), 6);
  // Four rows were put below row 2, so the node from row 3 is now in row 3 + 4 = 7.
  EXPECT_EQ(t.FindRowIndex(below), 7);
  EXPECT_EQ(t.GetTreeNode(3)->m_pParent, mid);
  // A later block elsewhere leaves the earlier one in the tree.
  EXPECT_EQ(t.SetChildItemCount(7, 2), 9);
  // One block for the top level, one under the node in row 2 and one under the node in row 7.
  EXPECT_EQ(t.GetBlockCount(), 3);
  CheckLayout(t, "blocks");
  // Counts below 1 delete the children and make nothing.
  for (int count : {0, -1, INT_MIN}) {
    // INT_MIN is among the counts because arithmetic on it, such as subtracting 1, would overflow
    // before a late check could catch it.
    EXPECT_EQ(t.SetChildItemCount(2, count), -1) << count;
    EXPECT_TRUE(mid->IsLeaf());
    CheckLayout(t, "empty block");
  }
  // The middle block has no node in the tree any more: it is gone.
  EXPECT_EQ(t.GetBlockCount(), 2);
  EXPECT_EQ(t.SetChildItemCount(999, 2), -1);
  EXPECT_EQ(t.SetChildItemCount(0, 2), -1);  // a fixed row shows no node
}

TEST(TreeGridModel, HiddenParentsHideNewChildren) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  ASSERT_TRUE(t.CollapseTreeNode(a));  // a leaf: nothing to hide, the state is set
  EXPECT_TRUE(a->m_wFlags & TNF_COLLAPSED);
  EXPECT_EQ(t.SetChildItemCount(1, 3), 4);
  for (int r = 2; r <= 4; ++r) {
    EXPECT_EQ(t.GetRowHeight(r), 0);
    // The flags are compared as a whole: the new nodes are hidden by their parent and must not be
    // marked collapsed themselves.
    EXPECT_EQ(t.GetTreeNode(r)->m_wFlags, TNF_BLOCK | TNF_HIDDEN);
  }
  // The parent here is hidden but not collapsed, so being hidden has to pass down more than one
  // level.
  CTreeNode* c = t.InsertItem("c", t.GetTreeNode(3));
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(c)), 0);
  CTreeNode* d = t.InsertItem("d", a);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(d)), 0);
  // One call brings back both levels, because the nodes in between were never collapsed.
  ASSERT_TRUE(t.ExpandTreeNode(a));
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(d)), kHeight);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(c)), kHeight);
  CheckLayout(t, "expanded");
}

// ---------------------------------------------------------------- deletion and ownership
TEST(TreeGridModel, DeletingMixesBlockAndSingleNodes) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  t.InsertItem("z");
  ASSERT_EQ(t.SetChildItemCount(1, 3), 4);
  CTreeNode* b0 = t.GetTreeNode(2);
  // The rows are now a 1, b0 2, s 3, then s2 4 after the next insert, which is why the next block
  // goes under row 5, the second node of the first block.
  CTreeNode* single = t.InsertItem("s", b0);
  t.InsertItem("s2", single);
  t.SetChildItemCount(5, 2);  // below the block node after b0
  ASSERT_EQ(t.GetBlockCount(), 2);
  // Hiding leaves map entries that must leave with the nodes.
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(single), FALSE));
  // Two entries, because hiding s also hides s2 below it.
  EXPECT_EQ(t.GetHiddenHeightCount(), 2);
  ASSERT_TRUE(t.DeleteItem(b0));  // a block node with single nodes below it
  EXPECT_EQ(t.GetHiddenHeightCount(), 0);
  // Two nodes of b0's block are still in the tree and one of them owns the second block, so
  // neither block may be freed yet.
  EXPECT_EQ(t.GetBlockCount(), 2);
  CheckLayout(t, "after deleting b0");
  ASSERT_TRUE(t.DeleteItem(a));  // the rest of both blocks
  EXPECT_EQ(t.GetBlockCount(), 0);
  EXPECT_EQ(Order(t), "z ");
  CheckLayout(t, "after deleting a");
  EXPECT_FALSE(t.DeleteItem(nullptr));
  EXPECT_FALSE(t.DeleteItem(0));
}

TEST(TreeGridModel, DeleteAllItemsEmptiesTheGridAndFreesEveryBlock) {
  CTree t;
  Shape(t);
  t.SetItemCount(5);
  t.InsertItem("x", t.GetTreeNode(2));
  t.SetChildItemCount(1, 2);
  t.ShowRow(2, FALSE);
  ASSERT_TRUE(t.DeleteAllItems());
  // Header rows and columns go as well, so the grid must be shaped again before it accepts an
  // insert.
  EXPECT_EQ(t.GetRowCount(), 0);
  EXPECT_EQ(t.GetColumnCount(), 0);
  EXPECT_EQ(t.GetBlockCount(), 0);
  EXPECT_EQ(t.GetHiddenHeightCount(), 0);
  ASSERT_NE(t.GetRootNode(), nullptr);
  EXPECT_TRUE(t.GetRootNode()->IsLeaf());
  // The grid is usable again.
  Shape(t);
  ASSERT_NE(t.InsertItem("again"), nullptr);
  CheckLayout(t, "refilled");
}

TEST(TreeGridModel, DeletingTheTreeColumnsRootReplacesIt) {
  CTree t;
  Shape(t);
  t.SetItemCount(2);
  t.InsertItem("single", t.GetTreeNode(1));
  t.OnDeletingColumn(0);  // not the tree column: nothing
  // One header row, two block rows and the single node make 4; after the tree column's notice just
  // the header row is left, with a fresh root at level -1.
  EXPECT_EQ(t.GetRowCount(), 4);
  t.OnDeletingColumn(t.GetTreeColumn());
  EXPECT_EQ(t.GetRowCount(), 1);
  ASSERT_NE(t.GetRootNode(), nullptr);
  EXPECT_EQ(t.GetRootNode()->m_nLevel, -1);
  EXPECT_EQ(t.GetBlockCount(), 0);
}

TEST(TreeGridModel, TheKitsOwnRowRemovalsLeaveNodesWithoutRows) {
  CTree t;
  Shape(t);
  ASSERT_TRUE(t.SetItemCount(3));
  CTreeNode* block = t.GetTreeNode(2);
  CTreeNode* single = t.InsertItem("s", block);
  CTreeNode* tail = t.GetTreeNode(4);
  // Hidden first, so that its saved height has to be dropped together with the row.
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(single), FALSE));
  // The kit's row calls know nothing of the tree: a block row and a single
  // row go, and the rows below a smaller count.
  ASSERT_TRUE(t.CGridCtrl::DeleteRow(t.FindRowIndex(single)));
  ASSERT_TRUE(t.CGridCtrl::DeleteRow(t.FindRowIndex(block)));
  ASSERT_TRUE(t.SetRowCount(2));
  for (CTreeNode* n : {block, single, tail}) {
    // The row has been freed by the kit, so the node must not keep its pointer. The lookup then
    // answers 0, the last header row, which means no row.
    EXPECT_EQ(n->m_pRow, nullptr);
    EXPECT_EQ(t.GetTreeCell(n), nullptr);
    EXPECT_EQ(t.FindRowIndex(n), 0);
  }
  EXPECT_EQ(t.GetHiddenHeightCount(), 0);
  // A node without a row cannot be moved: nothing changes.
  const std::string before = Order(t);
  EXPECT_FALSE(t.MoveTreeNode(tail, CTreeGridCtrl::GLVI_ROOT, CTreeGridCtrl::GLVI_FIRST));
  EXPECT_EQ(Order(t), before);
  EXPECT_EQ(tail->m_pParent, t.GetRootNode());
  // The tail keeps its place as the third top-level node; a move that unlinked it before finding
  // out that it has no row would have lost it.
  EXPECT_EQ(t.GetRootNode()->m_arrChildren[2], tail);
  // The nodes are still the tree's to delete; the block goes with the last.
  ASSERT_TRUE(t.DeleteItem(single));
  ASSERT_TRUE(t.DeleteItem(block));
  // The first node and the tail came from the same block and are still in the tree, so it stays
  // alive.
  EXPECT_EQ(t.GetBlockCount(), 1);
  ASSERT_TRUE(t.DeleteAllItems());
  EXPECT_EQ(t.GetBlockCount(), 0);
}

// ---------------------------------------------------------------- moving
TEST(TreeGridModel, MovesKeepRowsAndRefuseCycles) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* a1 = t.InsertItem("a1", a);
  t.InsertItem("a11", a1);
  CTreeNode* b = t.InsertItem("b");
  CTreeNode* b1 = t.InsertItem("b1", b);
  CTreeNode* c = t.InsertItem("c");
  ASSERT_TRUE(t.MoveTreeNode(a, b, b1));  // from above to below another subtree
  // The three rows of a's subtree are taken out first, which brings b1 from row 5 up to row 2. The
  // target row therefore has to be found after the removal: a ends in row 3.
  EXPECT_EQ(Order(t), "b b1 a a1 a11 c ");
  // Levels shift for the whole subtree: a goes from 0 to 1 and a1 from 1 to 2.
  EXPECT_EQ(a->m_nLevel, 1);
  EXPECT_EQ(a1->m_nLevel, 2);
  CheckLayout(t, "moved down");
  ASSERT_TRUE(t.MoveTreeNode(a1, CTreeGridCtrl::GLVI_ROOT, CTreeGridCtrl::GLVI_FIRST));
  EXPECT_EQ(Order(t), "a1 a11 b b1 a c ");
  CheckLayout(t, "moved up");

  const std::string before = Order(t);
  struct Bad {
    CTreeNode *node, *parent, *after;
  } bad[] = {
      {a, a, CTreeGridCtrl::GLVI_LAST},                             // its own parent
      {b, b1, CTreeGridCtrl::GLVI_LAST},                            // into its own subtree
      {t.GetRootNode(), c, CTreeGridCtrl::GLVI_LAST},               // the root
      {c, b, a1},                                                   // after: not a child of the new parent
      {c, b, nullptr},
      {nullptr, b, CTreeGridCtrl::GLVI_LAST},
      {c, nullptr, CTreeGridCtrl::GLVI_LAST},
      {c, CTreeGridCtrl::GLVI_ROOT, c},                             // after itself
  };
  for (const Bad& m : bad) {
    // Refusal has to come before any row is taken out, since the order is compared right after
    // each attempt.
    EXPECT_FALSE(t.MoveTreeNode(m.node, m.parent, m.after));
    EXPECT_EQ(Order(t), before);
  }
  CTreeNode loose;
  EXPECT_FALSE(t.MoveTreeNode(&loose, b, CTreeGridCtrl::GLVI_LAST));
  CheckLayout(t, "refused moves");
}

TEST(TreeGridModel, AMoveWhoseRowsCannotBeTakenOutChangesNothing) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* a1 = t.InsertItem("a1", a);
  t.InsertItem("b");
  // The kit replaces a1's tree-column cell by one without a tree part.
  ASSERT_TRUE(t.SetCellType(t.FindRowIndex(a1), 1, RUNTIME_CLASS(CGridCell)));
  const std::string before = Order(t);
  // The subtree of a includes a row whose tree cell is gone, so its rows cannot be collected in
  // full. Stopping halfway would leave nodes and rows apart, so the whole move is refused.
  EXPECT_FALSE(t.MoveTreeNode(a, CTreeGridCtrl::GLVI_ROOT, CTreeGridCtrl::GLVI_LAST));
  EXPECT_EQ(Order(t), before);
  EXPECT_EQ(t.GetRootNode()->m_arrChildren[0], a);
  EXPECT_EQ(a->m_arrChildren[0], a1);
  // The two last checks cover state that a move may change for its duration: no height may stay
  // detached, and the fast lookup must still be on.
  EXPECT_EQ(t.GetDetachedHeightCount(), 0);
  EXPECT_TRUE(t.IsEnabledFastRowLookup());
}

TEST(TreeGridModel, MovesSettleHiddenRowsUnderTheirNewParent) {
  CTree t;
  Shape(t);
  CTreeNode* open = t.InsertItem("open");
  CTreeNode* shut = t.InsertItem("shut");
  t.InsertItem("s1", shut);
  ASSERT_TRUE(t.CollapseTreeNode(shut));
  // x comes with a child, so the moves below must settle the hidden state of a whole subtree and
  // not just of the moved node.
  CTreeNode* x = t.InsertItem("x", open);
  t.InsertItem("x1", x);
  // Under a collapsed parent the moved rows are hidden ...
  ASSERT_TRUE(t.MoveTreeNode(x, shut, CTreeGridCtrl::GLVI_LAST));
  CheckLayout(t, "into collapsed");
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(x)), 0);
  // ... and shown again under an expanded one, with their heights.
  ASSERT_TRUE(t.MoveTreeNode(x, open, CTreeGridCtrl::GLVI_LAST));
  CheckLayout(t, "back to open");
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(x)), kHeight);
  // A row the caller hid stays hidden wherever it goes.
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(x), FALSE));
  ASSERT_TRUE(t.MoveTreeNode(x, CTreeGridCtrl::GLVI_ROOT, CTreeGridCtrl::GLVI_FIRST));
  CheckLayout(t, "user hidden moved");
  EXPECT_EQ(t.GetRowHeight(1), 0);
}

// ---------------------------------------------------------------- expand, collapse, hide
TEST(TreeGridModel, EachNodeKeepsItsOwnStateThroughItsAncestors) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("A");
  CTreeNode* b = t.InsertItem("B", a);
  CTreeNode* c = t.InsertItem("C", b);
  CTreeNode* d = t.InsertItem("D", a);
  // A height other than the default tells a real restore from a row that was merely given the
  // standard height.
  t.SetRowHeight(t.FindRowIndex(c), 33);
  // The inner node is collapsed before the outer one, so expanding A later must show B and D and
  // leave C to B's own state.
  ASSERT_TRUE(t.CollapseTreeNode(b));
  ASSERT_TRUE(t.CollapseTreeNode(a));
  for (CTreeNode* n : {b, c, d}) EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(n)), 0);
  ASSERT_TRUE(t.ExpandTreeNode(a));
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(b)), kHeight);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(d)), kHeight);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(c)), 0);
  ASSERT_TRUE(t.ExpandTreeNode(b));
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(c)), 33);
  EXPECT_EQ(t.FindRowIndex(c), 3);  // no row moved
  EXPECT_FALSE(t.ExpandTreeNode(t.GetRootNode()));
  EXPECT_FALSE(t.CollapseTreeNode(nullptr));
  CTreeNode loose;
  EXPECT_FALSE(t.ExpandTreeNode(&loose));
}

TEST(TreeGridModel, RowsHiddenByTheCaller) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("A");
  CTreeNode* b = t.InsertItem("B", a);
  CTreeNode* b1 = t.InsertItem("B1", b);
  CTreeNode* e = t.InsertItem("E", a);
  CTreeNode* e1 = t.InsertItem("E1", e);
  ASSERT_TRUE(t.CollapseTreeNode(e));
  // Hiding A takes down its whole subtree, while E keeps its collapsed state for when A comes
  // back.
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(a), FALSE));
  for (CTreeNode* n : {a, b, b1, e, e1}) EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(n)), 0);
  CheckLayout(t, "hidden");
  // Expanding an ancestor does not bring back a row the caller hid.
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(a), TRUE));
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(b1)), kHeight);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(e)), kHeight);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(e1)), 0);  // below collapsed E
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(b), FALSE));
  ASSERT_TRUE(t.CollapseTreeNode(a));
  ASSERT_TRUE(t.ExpandTreeNode(a));
  // B was hidden by the caller, so expanding A skips it, and B1 stays hidden below it although B
  // itself is not collapsed.
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(b)), 0);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(b1)), 0);
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(e)), kHeight);
  CheckLayout(t, "re-expanded");
  // Showing a row below a collapsed parent is carried out (TRUE) and the
  // row stays hidden; a bad row is refused.
  ASSERT_TRUE(t.CollapseTreeNode(b));
  ASSERT_TRUE(t.ShowRow(t.FindRowIndex(b1), TRUE));
  EXPECT_EQ(t.GetRowHeight(t.FindRowIndex(b1)), 0);
  CheckLayout(t, "shown under collapsed");
  // Before the grid, the header row, one past the last row and the largest int; the header row
  // shows no node and cannot be hidden this way.
  for (int bad : {-1, 0, t.GetRowCount(), INT_MAX}) {
    EXPECT_FALSE(t.ShowRow(bad, TRUE)) << bad;
    EXPECT_FALSE(t.ShowRow(bad, FALSE)) << bad;
  }
}

TEST(TreeGridModel, ButtonsCanBeSwitchedOff) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("A");
  EXPECT_TRUE(t.IsShownTreeNodeButton(a));
  t.ShowTreeNodeButton(a, FALSE);
  EXPECT_FALSE(t.IsShownTreeNodeButton(a));
  // The flag is stored the other way round: set means no button, so a new node with no flags has
  // one.
  EXPECT_TRUE(a->m_wFlags & TNF_NOBUTTON);
  EXPECT_FALSE(t.GetTreeCell(a)->HasButton());
  t.ShowTreeNodeButton(a, TRUE);
  EXPECT_TRUE(t.IsShownTreeNodeButton(a));
}

// ---------------------------------------------------------------- sorting, switches, cell types
TEST(TreeGridModel, SortEntryPointsMoveNothing) {
  CTree t;
  Shape(t);
  CTreeNode* c = t.InsertItem("c");
  t.InsertItem("b");
  t.InsertItem("c2", c);
  t.InsertItem("a");
  // A selection and a focus are set up so that their clearing can be seen: a refused sort leaves
  // the rows alone but still resets both.
  t.SetSelectedRange(1, 0, 2, 2);
  t.SetFocusCell(2, 1);
  const std::string before = Order(t);
  EXPECT_FALSE(t.SortItems(1, TRUE, 0));
  EXPECT_EQ(Order(t), before);
  EXPECT_EQ(t.GetSelectedCount(), 0);
  EXPECT_EQ(t.GetFocusCell(), CCellID(-1, -1));
  EXPECT_FALSE(t.SortTextItems(1, TRUE));
  EXPECT_FALSE(t.SortTextItems(7, TRUE));
  EXPECT_FALSE(t.SortItems(c, 1, TRUE, 0, TRUE));
  // The cast picks the overload that takes a node; a bare nullptr would not name it clearly.
  EXPECT_FALSE(t.SortItems(static_cast<CTreeNode*>(nullptr), 1, TRUE, 0, TRUE));
  EXPECT_FALSE(t.SortItems(c, CGridCtrl::pfnCellTextCompare, 9, TRUE, 0, TRUE));
  EXPECT_EQ(Order(t), before);
  CheckLayout(t, "after sorts");
  // The kit's switches that would reorder rows behind the tree's back.
  EXPECT_FALSE(t.GetHeaderSort());
  CGridCtrl& kit = t;
  // Called through the base class, as code knowing just the kit's grid would do, so the refusal
  // must hold there too.
  kit.SetVirtualMode(TRUE);
  EXPECT_FALSE(t.GetVirtualMode());
  EXPECT_EQ(Order(t), before);
}

// The hook is a plain function and cannot carry state, so the text is gathered in a global that is
// cleared before each use.
std::string g_debugText;
void KeepDebugText(const char* text) { g_debugText += text ? text : ""; }

TEST(TreeGridModel, TheTreeSortReportsTheNodesItVisits) {
  CTree t;
  Shape(t);
  CTreeNode* c = t.InsertItem("c");
  t.InsertItem("b");
  t.InsertItem("c2", c);
  t.InsertItem("a");
  g_debugText.clear();
  mfc::DebugOutputHook prev = mfc::SetDebugOutputHook(KeepDebugText);
  EXPECT_FALSE(t.SortTextItems(1, TRUE));
  // Children are reported before their parent, and siblings in their present order c, b, a, so the
  // output also shows that nothing was sorted.
  EXPECT_EQ(g_debugText, "c2\nc\nb\na\n");
  g_debugText.clear();
  EXPECT_FALSE(t.SortItems(c, 1, TRUE, 0, FALSE));  // not recursive: no child visited
  EXPECT_EQ(g_debugText, "");
  // The former hook is put back so that later tests do not write into this text. The checks above
  // are non-fatal, so this line is reached even when they fail.
  mfc::SetDebugOutputHook(prev);
  CheckLayout(t, "after reporting");
}

TEST(TreeGridModel, TreeCellsWidenTheirExtentByTheIndentation) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* a1 = t.InsertItem("a1", a);
  // Row 1 gets the check type and row 2 keeps the default, so the loop measures both kinds of
  // cell.
  ASSERT_TRUE(t.SetCellTypeID(1, 1, CTreeGridCtrl::CELLTYPE_CHECK));
  for (CTreeNode* n : {a1, a}) {
    CTreeCell* part = t.GetTreeCell(n);
    CGridCellBase* cell = part->GetGridCell();
    const int level = part->GetTreeItemLevel();
    // Level -2 marks a cell without a node, which gives the extent without indentation; the real
    // level is put back before the second measurement.
    part->SetTreeItemLevel(-2);
    const CSize bare = cell->GetCellExtent(nullptr);
    part->SetTreeItemLevel(level);
    const CSize tree = cell->GetCellExtent(nullptr);
    // Each level adds 11 to the width, starting with the top one: 11 at level 0 and 22 at level 1.
    // The height does not change.
    EXPECT_EQ(tree.cx - bare.cx, 11 * (level + 1)) << level;
    EXPECT_EQ(tree.cy, bare.cy);
  }
}

TEST(TreeGridModel, PlainRowSortOrdersRowsByAColumn) {
  CTree t;
  Shape(t);
  for (const char* s : {"d", "b", "e", "a", "c", "b"}) t.InsertItem(s);
  // The range runs from row 1 to -1, which stands for the last row, as the complete result below
  // shows. The text "b" occurs twice, to cover equal keys.
  ASSERT_TRUE(t.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 1, TRUE, 0, 1, -1));
  std::string got;
  for (int r = 1; r < t.GetRowCount(); ++r) got += Text(t, r);
  EXPECT_EQ(got, "abbcde");
  ASSERT_TRUE(t.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 1, FALSE, 0, 1, -1));
  got.clear();
  for (int r = 1; r < t.GetRowCount(); ++r) got += Text(t, r);
  EXPECT_EQ(got, "edcbba");
  EXPECT_FALSE(t.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 5, TRUE, 0, 1, -1));
  // A range of one row has nothing to sort and is answered with FALSE, as is a column outside the
  // grid.
  EXPECT_FALSE(t.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 1, TRUE, 0, 3, 3));
}

// Every node of the tree once, in the children arrays of exactly one parent
// that its own link names.
void CheckEachNodeOnce(CTree& t) {
  std::vector<CTreeNode*> nodes;
  Preorder(t.GetRootNode(), nodes);
  std::vector<CTreeNode*> sorted = nodes;
  // After sorting, equal pointers lie side by side, so one pass finds a node that was reached
  // through two parents.
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a node under two parents";
  for (CTreeNode* n : nodes) {
    const auto& sib = n->m_pParent->m_arrChildren;
    ASSERT_EQ(std::count(sib.GetData(), sib.GetData() + sib.GetSize(), n), 1);
  }
  ASSERT_EQ(t.GetRowCount(), t.GetFixedRowCount() + static_cast<int>(nodes.size()));
}

TEST(TreeGridModel, APlainRowSortMovesWholeRowsWithTheirNodes) {
  {
    CTree t;
    Shape(t);
    CTreeNode* b = t.InsertItem("b");
    CTreeNode* a = t.InsertItem("a");
    ASSERT_TRUE(t.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 1, TRUE, 0, 1, -1));
    for (int c = 0; c < t.GetColumnCount(); ++c) {
      // The cells of all columns must have travelled with the row; one left behind would name the
      // wrong node and be freed with it.
      EXPECT_EQ(TreePartOf(t.GetCell(1, c))->GetTreeItem(), a) << c;
      EXPECT_EQ(TreePartOf(t.GetCell(2, c))->GetTreeItem(), b) << c;
    }
    EXPECT_EQ(t.GetTreeCell(a)->GetItemID(), 1);
    EXPECT_EQ(t.GetTreeCell(b)->GetItemID(), 2);
    // Deleting b frees b's row with b's cells; a's row shows a.
    ASSERT_TRUE(t.DeleteItem(b));
    EXPECT_EQ(t.GetTreeNode(1), a);
    EXPECT_EQ(Text(t, 1), "a");
    EXPECT_TRUE(t.ExpandTreeNode(t.GetTreeNode(1)));
    // The variable is both input and output: on return it holds the row of the last child found.
    int row = -1;
    t.UpdateChildOrder(t.GetRootNode(), row);
    CheckLayout(t, "after the sort and the delete");
  }
  // Sorts that tear a subtree apart. Nothing may then lose a row, keep a
  // row twice or give a node two parents; moving the torn node is refused.
  struct Torn {
    // In the first case the rows m, z, n, n1 sort to m, n, n1, z, so n's rows lie between m and
    // its child z. The second puts a above its parent m. The third does both, with p inside and a
    // outside.
    const char* name;
    std::vector<std::pair<const char*, int>> nodes;  // text, parent's index (-1: the root)
    const char* sorted;
  } torn[] = {
      {"another node's rows inside", {{"m", -1}, {"z", 0}, {"n", -1}, {"n1", 2}}, "m n n1 z "},
      {"a child above its parent", {{"m", -1}, {"a", 0}, {"z", 0}}, "a m z "},
      {"another node inside, a child outside", {{"m", -1}, {"a", 0}, {"z", 0}, {"p", -1}}, "a m p z "},
  };
  for (const Torn& k : torn) {
    SCOPED_TRACE(k.name);
    CTree t;
    Shape(t);
    std::vector<CTreeNode*> made;
    // Parents are named by index into the nodes made so far, so a parent has to be listed before
    // its children.
    for (const auto& [text, parent] : k.nodes)
      made.push_back(t.InsertItem(text, parent < 0 ? t.GetRootNode() : made[static_cast<std::size_t>(parent)]));
    ASSERT_TRUE(t.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 1, TRUE, 0, 1, -1));
    ASSERT_EQ(Order(t), k.sorted);
    // The move is refused although the target is m's present parent: its rows no longer form one
    // run that could be taken out.
    EXPECT_FALSE(t.MoveTreeNode(made[0], t.GetRootNode(), CTreeGridCtrl::GLVI_LAST));
    EXPECT_EQ(Order(t), k.sorted);
    int row = -1;
    t.UpdateChildOrder(t.GetRootNode(), row);
    CheckEachNodeOnce(t);
    for (std::size_t i = 0; i < made.size(); ++i) {
      const int parent = k.nodes[i].second;
      EXPECT_EQ(made[i]->m_pParent, parent < 0 ? t.GetRootNode() : made[static_cast<std::size_t>(parent)]) << i;
    }
    // The rows of m's subtree are scattered, so each has to be found by itself; removing a run of
    // rows would take other nodes' rows.
    ASSERT_TRUE(t.DeleteItem(made[0]));
    CheckEachNodeOnce(t);
    ASSERT_TRUE(t.DeleteAllItems());
  }
}

// Rows put in another order behind the tree's back: the data rows in the
// given order of their current indexes, the cells told their new rows.
void PermuteRows(CTree& t, const std::vector<int>& order) {
  const int fixed = t.GetFixedRowCount();
  // Everything is read before anything is written, because the new order overwrites rows still
  // needed later. The given order must name each data row once, or a row pointer would be doubled
  // and another lost.
  std::vector<GRID_ROW*> rows;
  std::vector<UINT> heights;
  for (int r : order) {
    rows.push_back(t.m_RowData[r]);
    heights.push_back(t.m_arRowHeights[r]);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int r = fixed + static_cast<int>(i);
    t.m_RowData[r] = rows[i];
    t.m_arRowHeights[r] = heights[i];
    for (int c = 0; c < t.GetColumnCount(); ++c) t.GetCell(r, c)->SetCoords(r, c);
  }
}

TEST(TreeGridModel, UpdateChildOrderTakesTheOrderOfTheRows) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* a1 = t.InsertItem("a1", a);
  t.InsertItem("x", a1);
  t.InsertItem("y", a1);
  CTreeNode* a2 = t.InsertItem("a2", a);
  CTreeNode* a3 = t.InsertItem("a3", a);
  t.InsertItem("b");
  ASSERT_EQ(Order(t), "a a1 x y a2 a3 b ");
  // a's children become a3, a1 (with x and y, now y first), a2; b moves first.
  PermuteRows(t, {7, 1, 6, 2, 4, 3, 5});
  ASSERT_EQ(Order(t), "b a a3 a1 y x a2 ");
  // The rebuild still picks up b, a, a3 and a1 in rows 1 to 4, so a start value of 5 does not
  // limit the search under the root.
  int row = 5;
  EXPECT_TRUE(t.UpdateChildOrder(t.GetRootNode(), row));
  CheckLayout(t, "rebuilt from the rows");
  EXPECT_EQ(t.GetChildNode(a), a3);
  EXPECT_EQ(t.GetNextSiblingNode(a1), a2);
  EXPECT_EQ(t.GetPrevSiblingNode(a1), a3);
  EXPECT_EQ(t.GetNextSiblingNode(a2), nullptr);
  EXPECT_EQ(Text(t, t.FindRowIndex(t.GetChildNode(a1))), "y");
  // a2 is the last child in row order, so this is row 7.
  EXPECT_EQ(row, t.FindRowIndex(a2));  // the last child found, at any depth
  // Only a node's own subtree: a1 alone, from its row on.
  PermuteRows(t, {1, 2, 3, 4, 6, 5, 7});
  row = -1;
  // The second permutation swaps rows 5 and 6, which hold y and x, and touches nothing outside a1,
  // so rebuilding a1 alone is enough for the full layout check.
  EXPECT_TRUE(t.UpdateChildOrder(a1, row));
  EXPECT_EQ(Text(t, t.FindRowIndex(t.GetChildNode(a1))), "x");
  CheckLayout(t, "one subtree rebuilt");
}

TEST(TreeGridModel, CellTypesOfTheTreeColumn) {
  CTree t;
  Shape(t);
  CTreeNode* a = t.InsertItem("a");
  CTreeNode* a1 = t.InsertItem("a1", a);
  ASSERT_TRUE(t.SetCellTypeID(2, 1, CTreeGridCtrl::CELLTYPE_CHECK));
  EXPECT_EQ(t.GetCellTypeID(2, 1), CTreeGridCtrl::CELLTYPE_CHECK);
  // Fetched after the type change, which puts another cell in place; the new one must carry the
  // old one's node, level and text.
  CTreeCell* part = t.GetTreeCell(a1);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetTreeItem(), a1);
  EXPECT_EQ(part->GetTreeItemLevel(), 1);
  EXPECT_EQ(Text(t, 2), "a1");
  EXPECT_EQ(t.FindRowIndex(a1), 2);
  struct Bad {
    // A column other than the tree column, an unknown type, a row past the end and a negative row.
    int row, col, type;
  } bad[] = {{2, 0, 1}, {2, 1, 7}, {9, 1, 1}, {-1, 1, 0}};
  for (const Bad& b : bad)
    EXPECT_FALSE(t.SetCellTypeID(b.row, b.col, static_cast<CTreeGridCtrl::CellTypeID>(b.type)));
  EXPECT_EQ(t.GetCellTypeID(9, 9), CTreeGridCtrl::CELLTYPE_TREE);
  // Cells made from now on.
  EXPECT_FALSE(t.SetTreeColumnCellTypeID(static_cast<CTreeGridCtrl::CellTypeID>(3)));
  ASSERT_TRUE(t.SetTreeColumnCellTypeID(CTreeGridCtrl::CELLTYPE_CHECK));
  CTreeNode* b = t.InsertItem("b");
  // The setting affects cells made afterwards in the tree column: b's cell there is a check cell,
  // while its neighbour in column 2 and the existing header cell stay as they were.
  EXPECT_EQ(t.GetCellTypeID(t.FindRowIndex(b), 1), CTreeGridCtrl::CELLTYPE_CHECK);
  EXPECT_EQ(t.GetCellTypeID(t.FindRowIndex(b), 2), CTreeGridCtrl::CELLTYPE_TREE);
  EXPECT_EQ(t.GetCellTypeID(0, 1), CTreeGridCtrl::CELLTYPE_TREE);
  ASSERT_TRUE(t.SetColumnCellTypeID(1, CTreeGridCtrl::CELLTYPE_TREE));
  for (int r = 0; r < t.GetRowCount(); ++r) EXPECT_EQ(t.GetCellTypeID(r, 1), CTreeGridCtrl::CELLTYPE_TREE);
  EXPECT_FALSE(t.SetColumnCellTypeID(2, CTreeGridCtrl::CELLTYPE_CHECK));
  CheckLayout(t, "cell types");
  EXPECT_TRUE(t.SetCellText(1, 2, "side"));
  EXPECT_EQ(std::string(t.GetItemText(1, 2).GetString()), "side");
  EXPECT_FALSE(t.SetCellText(40, 2, "x"));
  EXPECT_EQ(t.GetCellState(40, 2), 0u);
}

TEST(TreeGridModel, LineColours) {
  CTree t;
  EXPECT_EQ(t.GetVertTreeLineColor(), RGB(220, 0, 50));
  EXPECT_EQ(t.GetHorzTreeLineColor(), RGB(0, 0, 250));
  t.SetGridBkColor(RGB(10, 20, 30));
  t.SetTreeLineColors(CLR_DEFAULT, 0xFFFFFFFF);
  // CLR_DEFAULT yields the inverse of the grid's background: 255 - 10, 255 - 20 and 255 - 30 give
  // 245, 235 and 225. The value 0xFFFFFFFF is returned as it was set.
  EXPECT_EQ(t.GetVertTreeLineColor(), RGB(245, 235, 225));
  EXPECT_EQ(t.GetHorzTreeLineColor(), 0xFFFFFFFFu);
}

}  // namespace

// zelv-sanitize: asan
// The tree grid in a window: the tree column's indentation, button and
// lines as pixels, the line colours that switch lines off or invert the
// background, presses on the button with the owner's refusals, Shift and
// Ctrl presses, traversal, and the check cell of the tree column.
#include <gtest/gtest.h>

#include <vector>

#include "../platform/gridkit/gridkit_test_util.h"
#include "Panekit/grid/TreeGridCtrl.h"
#include "mfc/png.h"

namespace {

namespace mt = mfc::testing;

constexpr int kRowH = 20;
constexpr int kCol0 = 40;  // the tree column starts here
constexpr COLORREF kBack = RGB(250, 250, 240);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kVert = RGB(220, 0, 50);
constexpr COLORREF kHorz = RGB(0, 0, 250);

class TreeGridViewTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    owner_ = std::make_unique<gridtest::Owner>(400, 300);
    ASSERT_TRUE(grid_.Create(CRect(0, 0, 400, 300), owner_->Wnd(), 77, WS_CHILD | WS_VISIBLE));
    grid_.SetDefCellHeight(kRowH);
    grid_.SetColumnCount(3);
    grid_.SetFixedRowCount(1);
    grid_.SetColumnWidth(0, kCol0);
    grid_.SetColumnWidth(1, 120);
    grid_.SetColumnWidth(2, 60);
    grid_.SetGridLines(GVL_NONE);
    grid_.SetTextBkColor(kBack);
    grid_.SetTextColor(kText);
    // A, with A1 (and A11 below it) and A2; then B, a leaf.
    a_ = grid_.InsertItem("A");
    a1_ = grid_.InsertItem("A1", a_);
    a11_ = grid_.InsertItem("W", a1_);
    a2_ = grid_.InsertItem("A2", a_);
    b_ = grid_.InsertItem("B");
    for (int r = 0; r < grid_.GetRowCount(); ++r) grid_.SetRowHeight(r, kRowH);
    mt::Pump();
  }
  void TearDown() override {
    if (::IsWindow(grid_.GetSafeHwnd())) grid_.DestroyWindow();
    owner_.reset();
    GridTest::TearDown();
  }
  COLORREF At(int x, int y) { return gridtest::Pixel(owner_->hwnd, x, y); }
  int Top(CTreeNode* n) { return grid_.FindRowIndex(n) * kRowH; }
  // The vertical centre of a row's button square.
  int Cy(CTreeNode* n) { return Top(n) + kRowH / 2; }
  void Press(int x, int y) {
    mt::MouseDown(mt::Button::kLeft, x, y);
    mt::MouseUp(mt::Button::kLeft, x, y);
    mt::Pump();
  }
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const auto& h : owner_->heard)
      if (static_cast<int>(h.code) <= TGN_TRAVERSE && static_cast<int>(h.code) >= TGN_ITEMEXPANDING)
        c.push_back(static_cast<int>(h.code));
    return c;
  }

  std::unique_ptr<gridtest::Owner> owner_;
  CTreeGridCtrl grid_;
  CTreeNode *a_, *a1_, *a11_, *a2_, *b_;
};

TEST_F(TreeGridViewTest, IndentationButtonsAndLines) {
  // Level 2: the text begins 33 pixels in (after the margin).
  const int margin = grid_.GetDefCellMargin();
  const int y11 = Top(a11_);
  int first = -1;
  for (int x = kCol0; x < kCol0 + 120 && first < 0; ++x)
    for (int y = y11; y < y11 + kRowH; ++y)
      if (At(x, y) == kText) {
        first = x;
        break;
      }
  EXPECT_GE(first, kCol0 + 33 + margin);
  EXPECT_LE(first, kCol0 + 33 + margin + 2);

  // A (level 0, expanded): the 9-pixel square ends at the tree part's
  // right edge (x 50), framed, white inside, with a 5-pixel minus.
  const int cy = Cy(a_);
  const int left = kCol0 + 11 - 9, cx = left + 4;
  EXPECT_EQ(At(left, cy - 4), RGB(0, 0, 0));
  EXPECT_EQ(At(left + 8, cy + 4), RGB(0, 0, 0));
  EXPECT_EQ(At(left - 1, cy), kBack);
  EXPECT_EQ(At(left + 1, cy), kWhite);
  for (int x = cx - 2; x <= cx + 2; ++x) EXPECT_NE(At(x, cy), kWhite) << x;
  EXPECT_EQ(At(cx, cy - 2), kWhite);  // no plus while expanded
  EXPECT_EQ(At(cx, cy + 2), kWhite);

  // B (level 0, a leaf): nothing but the background in its indentation.
  for (int y = Top(b_); y < Top(b_) + kRowH; ++y)
    for (int x = kCol0; x < kCol0 + 11; ++x) ASSERT_EQ(At(x, y), kBack) << x << "," << y;

  // A2 (level 1, a leaf): the line from its parent's button centre.
  EXPECT_EQ(At(cx, Cy(a2_) - 5), kVert);
  EXPECT_EQ(At(cx + 4, Cy(a2_)), kHorz);
  // A1's line runs on past A1's own subtree down to A2.
  EXPECT_EQ(At(cx, Cy(a11_)), kVert);

  grid_.CollapseTreeNode(a1_);
  mt::Pump();
  const int cx1 = kCol0 + 22 - 9 + 4, cy1 = Cy(a1_);
  EXPECT_NE(At(cx1, cy1 - 2), kWhite);  // a plus when collapsed
  EXPECT_NE(At(cx1, cy1 + 2), kWhite);
  EXPECT_EQ(At(cx1, cy1 - 3), kWhite);
  EXPECT_EQ(At(cx1, cy1 + 3), kWhite);

  mfc::WritePng(*mt::Screen(), "treegrid.png");
}

TEST_F(TreeGridViewTest, AParentScrolledOutOfViewStillHasItsLine) {
  // P's first child C1 has more children than the window shows; its second
  // child C2 comes into view only once P is scrolled out at the top. What
  // P's part kept from the earlier paint is of no use then.
  CTreeNode* p = grid_.InsertItem("P");
  CTreeNode* c1 = grid_.InsertItem("C1", p);
  for (int i = 0; i < 20; ++i) grid_.InsertItem("g", c1);
  CTreeNode* c2 = grid_.InsertItem("C2", p);
  for (int r = 0; r < grid_.GetRowCount(); ++r) grid_.SetRowHeight(r, kRowH);
  const int cx = kCol0 + 2 + 4;  // P's button centre, the x of its line
  EXPECT_EQ(At(cx, Cy(c1) - 5), kVert);  // painted once with P in view
  const int rowC2 = grid_.FindRowIndex(c2);
  grid_.EnsureVisible(rowC2, 1);
  const int top = grid_.GetTopleftNonFixedCell().row;
  ASSERT_GT(top, grid_.FindRowIndex(p) + 1);
  ASSERT_LE(rowC2, grid_.GetVisibleNonFixedCellRange().GetMaxRow());
  const int yC2 = kRowH + (rowC2 - top) * kRowH + kRowH / 2;
  // The line runs from the top of the data rows down to C2, and no further.
  for (int y = kRowH; y < yC2; y += 3) EXPECT_EQ(At(cx, y), kVert) << y;
  EXPECT_EQ(At(cx, yC2 + 2), kBack);
}

TEST_F(TreeGridViewTest, APlainRowSortThenADeletePaintsOnlyLiveNodes) {
  ASSERT_TRUE(grid_.CTreeGridCtrl::SortItems(CGridCtrl::pfnCellTextCompare, 1, FALSE, 0, 1, -1));
  ASSERT_TRUE(grid_.DeleteItem(b_));
  grid_.Invalidate();
  const std::vector<CTreeNode*> rows{a11_, a2_, a1_, a_};
  ASSERT_EQ(grid_.GetRowCount(), 1 + static_cast<int>(rows.size()));
  for (int r = 1; r < grid_.GetRowCount(); ++r) EXPECT_EQ(grid_.GetTreeNode(r), rows[r - 1]) << r;
  // A's button is painted in A's new row (the last).
  EXPECT_EQ(At(kCol0 + 2, 4 * kRowH + kRowH / 2 - 4), RGB(0, 0, 0));
}

TEST_F(TreeGridViewTest, ANarrowTreeColumnShowsLinesButNoText) {
  grid_.SetColumnWidth(1, 25);  // less than the 33 pixels of level 2
  grid_.Invalidate();
  const int y11 = Top(a11_);
  for (int y = y11; y < y11 + kRowH; ++y)
    for (int x = kCol0; x < kCol0 + 25; ++x) ASSERT_NE(At(x, y), kText) << x << "," << y;
  // A11's line to its parent's button centre (x 57) is there.
  EXPECT_EQ(At(kCol0 + 17, Cy(a11_) - 3), kVert);
  EXPECT_EQ(At(kCol0 + 1, Cy(a11_) - 3), kBack);
}

TEST_F(TreeGridViewTest, LineColoursThatHideOrInvert) {
  const int cx = kCol0 + 2 + 4;
  struct Case {
    COLORREF vert, horz;
    COLORREF expectVert, expectHorz;
  } cases[] = {
      {0xFFFFFFFF, kHorz, kBack, kHorz},
      {kVert, 0xFFFFFFFF, kVert, kBack},
      {CLR_DEFAULT, CLR_DEFAULT, RGB(245, 235, 225), RGB(245, 235, 225)},
  };
  grid_.SetGridBkColor(RGB(10, 20, 30));
  for (const Case& c : cases) {
    grid_.SetTreeLineColors(c.vert, c.horz);
    grid_.Invalidate();
    EXPECT_EQ(At(cx, Cy(a2_) - 5), c.expectVert);
    EXPECT_EQ(At(cx + 4, Cy(a2_)), c.expectHorz);
  }
}

TEST_F(TreeGridViewTest, APressOnTheButtonTogglesUnlessTheOwnerRefuses) {
  const int x = kCol0 + 6, y = Cy(a_);
  Press(x, y);
  EXPECT_EQ(Codes(), (std::vector<int>{TGN_ITEMCOLLAPSING, TGN_ITEMCOLLAPSED}));
  EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowIndex(a1_)), 0);
  EXPECT_EQ(grid_.GetSelectedCount(), 0);  // the tree took the press

  owner_->heard.clear();
  owner_->reply = [](UINT code, int, int) -> LRESULT { return static_cast<int>(code) == TGN_ITEMEXPANDING ? -1 : 0; };
  Press(x, y);
  EXPECT_EQ(Codes(), (std::vector<int>{TGN_ITEMEXPANDING}));
  EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowIndex(a1_)), 0);

  owner_->heard.clear();
  owner_->reply = nullptr;
  Press(x, y);
  EXPECT_EQ(Codes(), (std::vector<int>{TGN_ITEMEXPANDING, TGN_ITEMEXPANDED}));
  EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowIndex(a1_)), kRowH);
  EXPECT_EQ(owner_->heard.front().row, grid_.FindRowIndex(a_));
  EXPECT_EQ(owner_->heard.front().col, 1);

  // A press on the indentation beside the button: nothing changes.
  owner_->heard.clear();
  Press(kCol0 + 1, y);
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(grid_.GetSelectedCount(), 0);
  EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowIndex(a1_)), kRowH);

  // A double click on the button toggles a second time.
  owner_->heard.clear();
  mt::MouseDown(mt::Button::kLeft, x, y);
  mt::MouseUp(mt::Button::kLeft, x, y);
  mt::MouseDown(mt::Button::kLeft, x, y);
  mt::MouseUp(mt::Button::kLeft, x, y);
  mt::Pump();
  EXPECT_EQ(Codes(), (std::vector<int>{TGN_ITEMCOLLAPSING, TGN_ITEMCOLLAPSED, TGN_ITEMEXPANDING, TGN_ITEMEXPANDED}));
  EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowIndex(a1_)), kRowH);
}

TEST_F(TreeGridViewTest, AClickOnTheHeaderDoesNotSortTheRows) {
  grid_.SetItemText(0, 1, "Name");
  std::vector<CTreeNode*> before;
  for (int r = 1; r < grid_.GetRowCount(); ++r) before.push_back(grid_.GetTreeNode(r));
  Press(kCol0 + 60, kRowH / 2);
  Press(kCol0 + 60, kRowH / 2);
  for (int r = 1; r < grid_.GetRowCount(); ++r) EXPECT_EQ(grid_.GetTreeNode(r), before[r - 1]) << r;
  EXPECT_EQ(grid_.FindRowIndex(b_), 5);
}

TEST_F(TreeGridViewTest, ShiftOrCtrlPressesSelectInsteadOfToggling) {
  const int x = kCol0 + 6, y = Cy(a_);
  for (int vk : {VK_SHIFT, VK_CONTROL}) {
    owner_->heard.clear();
    mt::KeyDown(vk);
    mt::Pump();
    Press(x, y);
    mt::KeyUp(vk);
    mt::Pump();
    EXPECT_TRUE(Codes().empty()) << vk;
    EXPECT_TRUE(grid_.IsCellSelected(grid_.FindRowIndex(a_), 1)) << vk;
    EXPECT_EQ(grid_.GetRowHeight(grid_.FindRowIndex(a1_)), kRowH) << vk;
  }
}

TEST_F(TreeGridViewTest, AButtonSwitchedOffIsNotDrawnButStillToggles) {
  grid_.ShowTreeNodeButton(a_, FALSE);
  grid_.Invalidate();
  const int cy = Cy(a_), left = kCol0 + 2;
  EXPECT_EQ(At(left + 1, cy), kBack);
  EXPECT_EQ(At(left, cy - 4), kBack);
  Press(left + 4, cy);
  EXPECT_EQ(Codes(), (std::vector<int>{TGN_ITEMCOLLAPSING, TGN_ITEMCOLLAPSED}));
}

TEST_F(TreeGridViewTest, TraversalReportsEveryNodeInRowOrder) {
  int row = grid_.FindRowIndex(grid_.GetRootNode());
  grid_.CollapseTreeNode(a1_);
  grid_.TraverseNodes(grid_.GetRootNode(), row);
  std::vector<int> rows;
  for (const auto& h : owner_->heard)
    if (static_cast<int>(h.code) == TGN_TRAVERSE) rows.push_back(h.row);
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(row, 5);
}

TEST_F(TreeGridViewTest, TheEditorStartsAfterTheIndentation) {
  grid_.SetEditable(TRUE);
  const int r = grid_.FindRowIndex(a11_);
  const int y = Top(a11_) + kRowH / 2;
  Press(kCol0 + 60, y);  // focus
  Press(kCol0 + 60, y);  // edit
  CWnd* editor = grid_.GetCell(r, 1)->GetEditWnd();
  ASSERT_NE(editor, nullptr);
  CRect er;
  editor->GetWindowRect(&er);
  grid_.ScreenToClient(&er);
  EXPECT_EQ(er.left, kCol0 + 33);
}

TEST_F(TreeGridViewTest, TheCheckCellOfTheTreeColumn) {
  grid_.SetEditable(TRUE);
  const int r = grid_.FindRowIndex(a2_);
  ASSERT_TRUE(grid_.SetCellTypeID(r, 1, CTreeGridCtrl::CELLTYPE_CHECK));
  auto* cell = dynamic_cast<CTreeGridCellCheck*>(grid_.GetCell(r, 1));
  ASSERT_NE(cell, nullptr);
  mt::Pump();
  // The box sits right of the level-1 indentation.
  const CRect box = cell->GetCheckRect();
  EXPECT_GE(box.left, kCol0 + 22);
  const CPoint onBox = box.CenterPoint();
  Press(onBox.x, onBox.y);  // selects and flips
  EXPECT_TRUE(cell->GetCheck());
  Press(onBox.x, onBox.y);  // on the focus cell: flips once more, no editor
  EXPECT_FALSE(cell->GetCheck());
  EXPECT_EQ(cell->GetEditWnd(), nullptr);
  EXPECT_EQ(grid_.GetCell(grid_.FindRowIndex(a_), 1)->GetState() & TGIS_EXPANDED, TGIS_EXPANDED);
  // On its text the editor opens right of the box.
  Press(box.right + 20, onBox.y);
  CWnd* editor = cell->GetEditWnd();
  ASSERT_NE(editor, nullptr);
  CRect er;
  editor->GetWindowRect(&er);
  grid_.ScreenToClient(&er);
  EXPECT_GE(er.left, box.right);
  EXPECT_FALSE(cell->GetCheck());
}

}  // namespace

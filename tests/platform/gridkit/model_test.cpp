// zelv-sanitize: asan
// The grid's data model without a window: the row arrays, cells and their
// classes, items, the state word, selection, sorting and emptying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridkit/GridCtrl.h"
#include "mfc/font.h"

namespace {

// The arrays a derived grid reads and writes directly.
class Probe : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  using CGridCtrl::m_arColWidths;
  using CGridCtrl::m_arRowHeights;
  using CGridCtrl::m_RowData;
  using CGridCtrl::m_SelectedCellMap;

  // Every array agrees with the counts and every slot holds a cell.
  void ExpectConsistent() const {
    // The sizes are asserted before the loops index by the counts, so a mismatch ends the check
    // instead of reading past an array.
    ASSERT_EQ(m_RowData.GetSize(), GetRowCount());
    ASSERT_EQ(m_arRowHeights.GetSize(), GetRowCount());
    ASSERT_EQ(m_arColWidths.GetSize(), GetColumnCount());
    for (int r = 0; r < GetRowCount(); ++r) {
      ASSERT_EQ(m_RowData[r]->GetSize(), GetColumnCount()) << "row " << r;
      for (int c = 0; c < GetColumnCount(); ++c) {
        CGridCellBase* cell = GetCell(r, c);
        ASSERT_NE(cell, nullptr) << r << "," << c;
        const bool fixedRow = (cell->GetState() & GVIS_FIXEDROW) != 0;
        const bool fixedCol = (cell->GetState() & GVIS_FIXEDCOL) != 0;
        // Compared in both directions: a fixed cell without its bit fails, and so does a data cell
        // that kept the bit after the fixed count shrank or a row moved.
        EXPECT_EQ(fixedRow, r < GetFixedRowCount()) << r << "," << c;
        EXPECT_EQ(fixedCol, c < GetFixedColumnCount()) << r << "," << c;
      }
    }
  }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> v;
    for (int r = 0; r < GetRowCount(); ++r) v.emplace_back(GetItemText(r, c).GetString());
    return v;
  }
  std::vector<int> Heights() const {
    std::vector<int> v;
    for (int r = 0; r < GetRowCount(); ++r) v.push_back(GetRowHeight(r));
    return v;
  }
};

// A cell that remembers the position the grid last gave it.
class CoordCell : public CGridCell {
  // Supplies the runtime class through which the grid can create these cells itself.
  DECLARE_DYNCREATE(CoordCell)
 public:
  void SetCoords(int nRow, int nCol) override {
    row = nRow;
    col = nCol;
    ++calls;
  }
  // -9 is no position in a grid, so a cell that was never told its place cannot pass for one at
  // row or column 0.
  int row = -9, col = -9, calls = 0;
};
IMPLEMENT_DYNCREATE(CoordCell, CGridCell)

// A class that is not a cell.
class NotACell : public CObject {
  // It can be created at run time like a cell, so a grid that refuses it must be checking the base
  // class and not just whether creation works.
  DECLARE_DYNCREATE(NotACell)
};
IMPLEMENT_DYNCREATE(NotACell, CObject)

void Fill(Probe& g, int rows) {
  // Columns come first so that rows are made with cells. Row r gets the text "r" plus its number
  // and the height 10 + r, so row 2 is "r2" with height 12; after any move, text and height
  // together tell which row went where. Row 0 is fixed.
  g.SetColumnCount(3);
  g.SetFixedRowCount(1);
  g.SetRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    g.SetItemText(r, 0, ("r" + std::to_string(r)).c_str());
    g.SetRowHeight(r, 10 + r);
  }
}

TEST(GridModel, StartsEmptyAndUsableWithoutWindow) {
  Probe g;
  EXPECT_EQ(g.GetRowCount(), 0);
  EXPECT_EQ(g.GetColumnCount(), 0);
  EXPECT_EQ(g.GetSafeHwnd(), nullptr);
  EXPECT_EQ(g.InsertRow("x"), -1);  // no columns yet
  Fill(g, 4);
  g.ExpectConsistent();
  EXPECT_EQ(g.GetItemText(3, 0), "r3");
}

struct InsertCase {
  const char* name;
  int at;  // -1 appends
  std::vector<std::string> expect;
};

TEST(GridModel, InsertAndDeleteKeepRowObjectsAndHeightsTogether) {
  const std::vector<InsertCase> cases = {
      {"front (inside the fixed row)", 0, {"new", "r0", "r1", "r2", "r3"}},
      {"first data row", 1, {"r0", "new", "r1", "r2", "r3"}},
      {"middle", 2, {"r0", "r1", "new", "r2", "r3"}},
      {"append", -1, {"r0", "r1", "r2", "r3", "new"}},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh grid for each case, so no insert depends on the one before.
    Probe g;
    Fill(g, 4);
    const int row = g.InsertRow("new", c.at);
    // Appending to rows 0 to 3 gives the new row index 4.
    const int expectRow = c.at < 0 ? 4 : c.at;
    ASSERT_EQ(row, expectRow);
    g.ExpectConsistent();
    EXPECT_EQ(g.Column(0), c.expect);
    // Each old row kept its own height; the new one has the default.
    std::vector<int> heights;
    // Rebuilds the expected heights from the texts: "r2" gives 10 + 2 = 12, the value Fill set,
    // while "new" was never sized.
    for (const std::string& t : c.expect) heights.push_back(t == "new" ? g.GetDefCellHeight() : 10 + (t[1] - '0'));
    EXPECT_EQ(g.Heights(), heights);

    // Deleting the inserted row must restore the starting texts and heights exactly.
    ASSERT_TRUE(g.DeleteRow(row));
    g.ExpectConsistent();
    EXPECT_EQ(g.Column(0), (std::vector<std::string>{"r0", "r1", "r2", "r3"}));
    EXPECT_EQ(g.Heights(), (std::vector<int>{10, 11, 12, 13}));
  }
}

TEST(GridModel, RefusedInsertsAndDeletesChangeNothing) {
  Probe g;
  Fill(g, 3);
  // With three rows, index 3 is already out of range: appending is asked for with -1, not with the
  // row count. Other negative values are refused too.
  for (int at : {3, 7, -2}) EXPECT_EQ(g.InsertRow("x", at), -1) << at;
  EXPECT_FALSE(g.DeleteRow(3));
  EXPECT_FALSE(g.DeleteRow(-1));
  EXPECT_EQ(g.InsertColumn("x", DT_LEFT, 9), -1);
  EXPECT_EQ(g.GetRowCount(), 3);
  EXPECT_EQ(g.GetColumnCount(), 3);
  g.ExpectConsistent();
}

TEST(GridModel, ColumnsInsertAndDeleteInEveryRow) {
  Probe g;
  Fill(g, 3);
  g.SetFixedColumnCount(1);
  g.SetItemText(1, 1, "b");
  // The new column goes in front of the fixed one. "head" lands in row 0, "r1" moves from column 0
  // to 1 and "b" from 1 to 2. The fixed bit must pass to the new column 0 and leave the old one,
  // which ExpectConsistent checks.
  ASSERT_EQ(g.InsertColumn("head", DT_RIGHT, 0), 0);
  g.ExpectConsistent();
  EXPECT_EQ(g.GetItemText(0, 0), "head");
  EXPECT_EQ(g.GetItemText(1, 1), "r1");
  EXPECT_EQ(g.GetItemText(1, 2), "b");
  ASSERT_TRUE(g.DeleteColumn(0));
  g.ExpectConsistent();
  EXPECT_EQ(g.GetItemText(1, 1), "b");
}

TEST(GridModel, CellsHearTheirPositionWhenMadeAndWhenPlaced) {
  Probe g;
  // Set before any rows or columns exist, so that the cells made below are of this type.
  ASSERT_TRUE(g.SetDefaultCellType(RUNTIME_CLASS(CoordCell)));
  // The refusal must leave CoordCell as the default; the cast below depends on that.
  EXPECT_FALSE(g.SetDefaultCellType(RUNTIME_CLASS(NotACell)));
  g.SetColumnCount(2);
  g.SetRowCount(3);
  g.InsertRow("", 1);
  auto* made = dynamic_cast<CoordCell*>(g.GetCell(1, 1));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->row, 1);
  EXPECT_EQ(made->col, 1);
  // SetCell moves a cell without destroying the one it replaces.
  CGridCellBase* other = g.GetCell(3, 0);
  // Between these two calls made sits in two slots and other is held only by the local pointer.
  // The second call puts other into the empty place, so each cell again has one slot. Stopping
  // halfway would leave one cell owned twice and one not at all.
  ASSERT_TRUE(g.SetCell(3, 0, made));
  ASSERT_TRUE(g.SetCell(1, 1, other));
  EXPECT_EQ(made->row, 3);
  EXPECT_EQ(made->col, 0);
  // Three rows plus the inserted one make four, so row 4 is just past the end.
  EXPECT_FALSE(g.SetCell(4, 0, made));
}

TEST(GridModel, SetCellTypeKeepsTheCellsSettings) {
  Probe g;
  Fill(g, 3);
  g.SetItemText(2, 1, "keep");
  // 0x400 goes in beside a named flag to show that the whole state word is carried over, not only
  // bits known by name.
  g.SetItemState(2, 1, GVIS_READONLY | 0x400);
  g.SetItemBkColour(2, 1, RGB(1, 2, 3));
  g.SetItemFgColour(2, 1, RGB(4, 5, 6));
  g.SetItemFormat(2, 1, DT_RIGHT | DT_VCENTER);
  g.SetItemData(2, 1, 77);
  ASSERT_TRUE(g.SetCellType(2, 1, RUNTIME_CLASS(CGridCellCheck)));
  // The cell is fetched after the change because SetCellType puts a new object in the slot; a
  // pointer taken earlier must not be used.
  CGridCellBase* cell = g.GetCell(2, 1);
  ASSERT_TRUE(cell->IsKindOf(RUNTIME_CLASS(CGridCellCheck)));
  EXPECT_EQ(cell->GetGrid(), &g);
  EXPECT_STREQ(cell->GetText(), "keep");
  EXPECT_EQ(cell->GetState(), GVIS_READONLY | 0x400u);
  EXPECT_EQ(cell->GetBackClr(), RGB(1, 2, 3));
  EXPECT_EQ(cell->GetTextClr(), RGB(4, 5, 6));
  EXPECT_EQ(cell->GetFormat(), static_cast<DWORD>(DT_RIGHT | DT_VCENTER));
  EXPECT_EQ(cell->GetData(), 77);
  // A refused type must leave the check cell in place, which the consistency check at the end
  // relies on.
  EXPECT_FALSE(g.SetCellType(2, 1, RUNTIME_CLASS(NotACell)));
  EXPECT_FALSE(g.SetCellType(9, 1, RUNTIME_CLASS(CGridCell)));
  g.ExpectConsistent();
}

TEST(GridModel, ItemMasksTouchOnlyTheirFields) {
  Probe g;
  Fill(g, 2);
  // Stored first so that the 99 offered below, outside the mask, has a value it could wrongly
  // replace.
  g.SetItemData(1, 1, 5);
  GV_ITEM item{};
  item.row = 1;
  item.col = 1;
  item.mask = GVIF_TEXT | GVIF_BKCLR | GVIF_FGCLR | GVIF_FORMAT;  // 0x71
  ASSERT_EQ(item.mask, 0x71u);
  item.strText = "abc";
  item.nFormat = DT_RIGHT | DT_VCENTER;  // 6
  item.crBkClr = RGB(9, 9, 9);
  item.crFgClr = RGB(8, 8, 8);
  item.lParam = 99;  // not in the mask
  item.nState = GVIS_READONLY;
  ASSERT_TRUE(g.SetItem(&item));
  GV_ITEM back{};
  back.row = 1;
  back.col = 1;
  // Reading with every field in the mask shows the ones that were left alone: lParam is still 5
  // and the read-only bit is still clear.
  back.mask = GVIF_ALL;
  ASSERT_TRUE(g.GetItem(&back));
  EXPECT_EQ(back.strText, "abc");
  EXPECT_EQ(back.nFormat, 6u);
  EXPECT_EQ(back.crBkClr, RGB(9, 9, 9));
  EXPECT_EQ(back.crFgClr, RGB(8, 8, 8));
  EXPECT_EQ(back.lParam, 5);
  EXPECT_EQ(back.nState & GVIS_READONLY, 0u);
  item.row = 5;
  EXPECT_FALSE(g.SetItem(&item));
}

TEST(GridModel, OwnStateChangesKeepTheOtherBits) {
  Probe g;
  Fill(g, 4);
  // Two bits that the grid's selection, focus and fixed-row changes must leave alone. Each
  // expectation below is this value plus only the bits the last step should have set.
  constexpr UINT kTree = 0x200 | 0x400;
  g.SetItemState(1, 1, kTree);
  g.SetItemState(2, 1, kTree | GVIS_READONLY);
  g.SetSelectedRange(1, 0, 2, 2);
  EXPECT_EQ(g.GetItemState(1, 1), kTree | GVIS_SELECTED);
  g.SetFocusCell(1, 1);
  EXPECT_EQ(g.GetItemState(1, 1), kTree | GVIS_SELECTED | GVIS_FOCUSED);
  // Moving the focus away and then selecting the range of -1s, which clears the selection, must
  // take off just the focused and selected bits.
  g.SetFocusCell(3, 1);
  g.SetSelectedRange(-1, -1, -1, -1);
  EXPECT_EQ(g.GetItemState(1, 1), kTree);
  EXPECT_EQ(g.GetItemState(2, 1), kTree | GVIS_READONLY);
  // Row 1 becomes fixed and back.
  g.SetFixedRowCount(2);
  // A fixed row's cell carries both the general fixed bit and the row one, and both must go when
  // the count drops back.
  EXPECT_EQ(g.GetItemState(1, 1), kTree | GVIS_FIXED | GVIS_FIXEDROW);
  g.SetFixedRowCount(1);
  EXPECT_EQ(g.GetItemState(1, 1), kTree);
}

TEST(GridModel, SelectionFollowsRowsThatMove) {
  Probe g;
  Fill(g, 5);
  // Rows 2 to 3 by columns 1 to 2 make four cells.
  g.SetSelectedRange(2, 1, 3, 2);
  EXPECT_EQ(g.GetSelectedCount(), 4);
  g.SetFocusCell(3, 2);
  // A row inserted above shifts the selection from rows 2-3 to 3-4 and the focus from row 3 to 4.
  g.InsertRow("new", 1);
  EXPECT_EQ(g.GetSelectedCellRange(), CCellRange(3, 1, 4, 2));
  EXPECT_EQ(g.GetFocusCell(), CCellID(4, 2));
  // Row 3 is the first selected row. Its cells leave the selection and row 4 moves up into its
  // place, so only row 3 remains selected.
  g.DeleteRow(3);
  EXPECT_EQ(g.GetSelectedCellRange(), CCellRange(3, 1, 3, 2));
  // The map and the cells' bits agree.
  for (int r = 0; r < g.GetRowCount(); ++r)
    for (int c = 0; c < g.GetColumnCount(); ++c)
      EXPECT_EQ(g.IsCellSelected(r, c) != 0, g.GetSelectedCellRange().InRange(r, c) != 0) << r << "," << c;
}

// Numbers descending, and the grid being sorted is known while it runs.
CGridCtrl* g_seenDuringSort = nullptr;
// The two LPARAMs are the cells themselves, not their item data. The result is in ascending sense
// when data is 1: 10 against 9 gives 1. The descending order comes from the FALSE passed to
// SortItems. It also records m_This, so the test can see which grid was set during the sort.
int CALLBACK ByNumber(LPARAM a, LPARAM b, LPARAM data) {
  g_seenDuringSort = CGridCtrl::m_This;
  const int va = std::atoi(reinterpret_cast<CGridCellBase*>(a)->GetText());
  const int vb = std::atoi(reinterpret_cast<CGridCellBase*>(b)->GetText());
  return (va - vb) * static_cast<int>(data);
}

TEST(GridModel, SortsDataRowsWithTheirHeightsByACustomCompare) {
  Probe g;
  Fill(g, 5);
  const char* values[] = {"head", "10", "9", "100", "9"};
  for (int r = 0; r < 5; ++r) g.SetItemText(r, 1, values[r]);
  g_seenDuringSort = nullptr;
  // Sorts by column 1, descending, with 1 as the multiplier handed to ByNumber. The fixed row 0
  // takes no part, so "head" never moves.
  ASSERT_TRUE(g.SortItems(ByNumber, 1, FALSE, 1));
  EXPECT_EQ(g_seenDuringSort, &g);
  // The static pointer is valid only while a sort runs and is cleared afterwards.
  EXPECT_EQ(CGridCtrl::m_This, nullptr);
  EXPECT_EQ(g.Column(1), (std::vector<std::string>{"head", "100", "10", "9", "9"}));
  // Rows moved whole, heights with them; equal keys keep their order.
  EXPECT_EQ(g.Column(0), (std::vector<std::string>{"r0", "r3", "r1", "r2", "r4"}));
  // Heights follow the rows: 100 came from r3 with height 13, 10 from r1 with 11, and the two 9s
  // from r2 and r4 with 12 and 14.
  EXPECT_EQ(g.Heights(), (std::vector<int>{10, 13, 11, 12, 14}));
  g.ExpectConsistent();

  ASSERT_TRUE(g.SortTextItems(1, TRUE));
  // Compared as text, "10" comes before "100" and both before "9", unlike the numeric order above.
  EXPECT_EQ(g.Column(1), (std::vector<std::string>{"head", "10", "100", "9", "9"}));
  EXPECT_FALSE(g.SortItems(ByNumber, 7, TRUE, 1));
  // The last two arguments bound the rows to sort; a range of the single row 3 is refused, as is
  // the missing column 7 above.
  EXPECT_FALSE(g.SortItems(ByNumber, 1, TRUE, 1, 3, 3));
}

TEST(GridModel, DeleteAllItemsLeavesNothing) {
  Probe g;
  Fill(g, 4);
  g.SetFixedColumnCount(1);
  g.SetSelectedRange(1, 1, 2, 2);
  g.SetFocusCell(1, 1);
  ASSERT_TRUE(g.DeleteAllItems());
  EXPECT_EQ(g.GetRowCount(), 0);
  EXPECT_EQ(g.GetColumnCount(), 0);
  EXPECT_EQ(g.GetFixedRowCount(), 0);
  EXPECT_EQ(g.GetFixedColumnCount(), 0);
  EXPECT_EQ(g.GetSelectedCount(), 0);
  // The focus must be forgotten too, or it would name a cell that no longer exists.
  EXPECT_FALSE(g.GetFocusCell().IsValid());
  g.ExpectConsistent();
  // And it fills again.
  Fill(g, 2);
  g.ExpectConsistent();
}

TEST(GridModel, AutoSizeFitsTheWidestCell) {
  // The box font is set here because this test uses no fixture, and switched off again at the end
  // since the setting reaches beyond this grid.
  mfc::SetBoxFontEverywhere(true);
  Probe g;
  Fill(g, 3);
  g.SetItemText(0, 1, "head");
  g.SetItemText(1, 1, "a");
  g.SetItemText(2, 1, "a much longer text");
  // Extents are measured with a null device context, so no window is needed.
  const int longest = g.GetCell(2, 1)->GetCellExtent(nullptr).cx;
  EXPECT_GT(longest, g.GetCell(1, 1)->GetCellExtent(nullptr).cx);
  // Both header and data cells count, so the long text in row 2 sets the width.
  ASSERT_TRUE(g.AutoSizeColumn(1, GVS_BOTH));
  EXPECT_EQ(g.GetColumnWidth(1), longest);
  // The header alone.
  ASSERT_TRUE(g.AutoSizeColumn(1, GVS_HEADER));
  // The column must shrink again, because the long data text is no longer considered.
  EXPECT_EQ(g.GetColumnWidth(1), g.GetCell(0, 1)->GetCellExtent(nullptr).cx);
  // A check cell needs room for its box as well.
  const int plain = g.GetCell(1, 1)->GetCellExtent(nullptr).cx;
  g.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCheck));
  const int margin = static_cast<int>(g.GetCell(1, 1)->GetMargin());
  // The box takes the width of a horizontal scroll bar's arrow plus a margin on each side, on top
  // of the plain text extent.
  EXPECT_EQ(g.GetCell(1, 1)->GetCellExtent(nullptr).cx, plain + ::GetSystemMetrics(SM_CXHSCROLL) + 2 * margin);
  ASSERT_TRUE(g.AutoSizeRow(2));
  EXPECT_EQ(g.GetRowHeight(2), g.GetCell(2, 1)->GetCellExtent(nullptr).cy);
  mfc::SetBoxFontEverywhere(false);
}

TEST(GridModel, SetRowAndColumnCountGrowAndShrink) {
  // Three rows and two columns, with one fixed row and one fixed column.
  Probe g(3, 2, 1, 1);
  g.ExpectConsistent();
  g.SetColumnCount(5);
  g.SetRowCount(6);
  g.ExpectConsistent();
  g.SetFixedRowCount(8);  // more fixed rows than rows adds rows
  EXPECT_EQ(g.GetRowCount(), 8);
  g.ExpectConsistent();
  // Shrinking below the fixed count pulls that count down as well, here from 8 to 2; removing
  // every column does the same for fixed columns.
  g.SetRowCount(2);
  EXPECT_EQ(g.GetFixedRowCount(), 2);
  g.SetColumnCount(0);
  EXPECT_EQ(g.GetFixedColumnCount(), 0);
  g.ExpectConsistent();
}

}  // namespace

// A grid that keeps some row objects itself: every removal reaches its hook.
class RowKeeper : public CGridCtrl {
 public:
  using CGridCtrl::m_RowData;
  std::vector<GRID_ROW*> kept;  // rows the hook took over
  std::vector<int> heard;       // rows the hook heard, in order
  GRID_ROW* keep = nullptr;     // the row object not to free

 protected:
  // For the kept row, the cells are destroyed first, while the grid can still reach them by row
  // and column. Then the slot is set to null so that the grid does not free the object. Every
  // other row goes to the base class.
  void DestroyRow(int nRow) override {
    heard.push_back(nRow);
    if (m_RowData[nRow] == keep) {
      kept.push_back(keep);
      for (int c = 0; c < keep->GetSize(); ++c) DestroyCell(nRow, c);
      m_RowData[nRow] = nullptr;
      return;
    }
    CGridCtrl::DestroyRow(nRow);
  }
};

TEST(GridModel, EveryRowRemovalGoesThroughTheRowHook) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*remove)(RowKeeper&);
    std::vector<int> heard;
  } cases[] = {
      {"DeleteRow", [](RowKeeper& g) { g.DeleteRow(2); }, {2}},
      {"SetRowCount", [](RowKeeper& g) { g.SetRowCount(2); }, {2, 3}},
      {"DeleteNonFixedRows", [](RowKeeper& g) { g.DeleteNonFixedRows(); }, {1, 2, 3}},
      {"DeleteAllItems", [](RowKeeper& g) { g.DeleteAllItems(); }, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    RowKeeper g;
    g.SetColumnCount(2);
    g.SetRowCount(4);
    g.SetFixedRowCount(1);
    // Lives on the stack and is destroyed before g, so each removal must take it out of the grid
    // first. The grid's own destructor could not be left to do it, since the override no longer
    // applies once the base destructor runs.
    GRID_ROW own;
    own.SetSize(2);
    // Row 2's object is the keeper's own (its cells are the grid's).
    for (int col = 0; col < 2; ++col) own.SetAt(col, g.m_RowData[2]->GetAt(col));
    // Frees only the row object. Its cells were copied by pointer into own and still belong to the
    // grid.
    delete g.m_RowData[2];
    g.m_RowData[2] = &own;
    g.keep = &own;
    c.remove(g);
    // The hook must hear each removed row once, under its original index and in ascending order:
    // SetRowCount(2) on four rows gives 2, then 3.
    EXPECT_EQ(g.heard, c.heard) << c.name;
    ASSERT_EQ(g.kept.size(), 1u) << c.name;  // freed by nobody but its owner
    EXPECT_EQ(own.GetAt(0), nullptr) << c.name;  // its cells were destroyed
  }
}

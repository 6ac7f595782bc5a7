// zelv-sanitize: asan
// The grid in a window: selection by mouse and keyboard, in-place editing
// begun by a click, a key or a double click and ended once, check cells,
// sizing by dragging, header sorting, scroll bars and painting.
#include <string>
#include <utility>

#include "gridkit_test_util.h"
#include "gridkit/InPlaceEdit.h"

namespace gridtest {
namespace {

constexpr int kW = 60, kH = 20;  // every column and row
constexpr int kRows = 30, kCols = 5;

// Counts the ends of edits the grid takes.
class CountingGrid : public CGridCtrl {
 public:
  int ends = 0;
  int sorts = 0;
  CString lastText;
  BOOL SortItems(PFNLVCOMPARE pfnCompare, int nCol, BOOL bAscending, LPARAM data, int low, int high) override {
    ++sorts;
    return CGridCtrl::SortItems(pfnCompare, nCol, bAscending, data, low, high);
  }
  using CGridCtrl::m_bAllowDraw;

 protected:
  void OnEndEditCell(int nRow, int nCol, CString str) override {
    ++ends;
    lastText = str;
    CGridCtrl::OnEndEditCell(nRow, nCol, str);
  }
};

class GridWindowTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    owner_ = std::make_unique<Owner>(kW * 4 + 10, kH * 12);
    grid_.SetDefCellWidth(kW);
    grid_.SetDefCellHeight(kH);
    grid_.SetColumnCount(kCols);
    grid_.SetRowCount(kRows);
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(1);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) grid_.SetItemText(r, c, (std::to_string(r) + "." + std::to_string(c)).c_str());
    CRect rect(0, 0, kW * 4 + 10, kH * 12);
    ASSERT_TRUE(grid_.Create(rect, owner_->Wnd(), 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP));
    grid_.SetFocus();
    mt::Pump();
  }
  void TearDown() override {
    if (::IsWindow(grid_.GetSafeHwnd())) grid_.DestroyWindow();
    owner_.reset();
    GridTest::TearDown();
  }
  // The centre of a cell where it is shown now.
  CPoint At(int row, int col) {
    CRect r;
    EXPECT_TRUE(grid_.GetCellRect(row, col, &r));
    return r.CenterPoint();
  }
  void ClickCell(int row, int col) {
    const CPoint p = At(row, col);
    mt::Click(p.x, p.y);
    mt::Advance(1000);  // the next click is not a double click
  }
  void WithKey(int vk, const std::function<void()>& fn) {
    mt::KeyDown(vk);
    mt::Pump();
    fn();
    mt::KeyUp(vk);
    mt::Pump();
  }
  HWND EditorOf(int row, int col) {
    CWnd* w = grid_.GetCell(row, col)->GetEditWnd();
    return w ? w->GetSafeHwnd() : nullptr;
  }

  std::unique_ptr<Owner> owner_;
  CountingGrid grid_;
};

TEST_F(GridWindowTest, MouseSelectsCellsRangesAndRows) {
  ClickCell(2, 2);
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(2, 2));
  EXPECT_EQ(grid_.GetSelectedCellRange(), CCellRange(2, 2, 2, 2));
  EXPECT_GE(owner_->Count(GVN_SELCHANGED), 1);

  WithKey(VK_SHIFT, [&] { ClickCell(4, 3); });
  EXPECT_EQ(grid_.GetSelectedCellRange(), CCellRange(2, 2, 4, 3));
  EXPECT_EQ(grid_.GetSelectedCount(), 6);

  WithKey(VK_CONTROL, [&] { ClickCell(6, 1); });
  EXPECT_EQ(grid_.GetSelectedCount(), 7);
  EXPECT_TRUE(grid_.IsCellSelected(6, 1));
  EXPECT_TRUE(grid_.IsCellSelected(3, 3));

  // A click in the fixed column selects the row's data cells.
  ClickCell(5, 0);
  EXPECT_EQ(grid_.GetSelectedCellRange(), CCellRange(5, 1, 5, kCols - 1));

  // Dragging from a cell selects the rectangle up to the button's cell.
  const CPoint a = At(1, 1), b = At(3, 2);
  mt::MouseDown(mt::Button::kLeft, a.x, a.y);
  mt::MouseMove(b.x, b.y);
  mt::MouseUp(mt::Button::kLeft, b.x, b.y);
  mt::Pump();
  EXPECT_EQ(grid_.GetSelectedCellRange(), CCellRange(1, 1, 3, 2));
}

TEST_F(GridWindowTest, KeyboardMovesTheFocusAndExtendsTheSelection) {
  ClickCell(1, 1);
  mt::Key(VK_DOWN);
  mt::Key(VK_RIGHT);
  mt::Pump();
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(2, 2));
  WithKey(VK_SHIFT, [&] {
    mt::Key(VK_DOWN);
    mt::Key(VK_DOWN);
    mt::Pump();
  });
  EXPECT_EQ(grid_.GetSelectedCellRange(), CCellRange(2, 2, 4, 2));
  // Up from the first data row stays; Left stops at the fixed column.
  grid_.SetFocusCell(1, 1);
  mt::Key(VK_UP);
  mt::Key(VK_LEFT);
  mt::Pump();
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(1, 1));
  // Ctrl+End goes to the last cell and scrolls it into view.
  WithKey(VK_CONTROL, [&] {
    mt::Key(VK_END);
    mt::Pump();
  });
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(kRows - 1, kCols - 1));
  EXPECT_GT(grid_.GetTopleftNonFixedCell().row, 1);
  EXPECT_TRUE(grid_.IsCellVisible(kRows - 1, kCols - 1));
  const CPoint p = At(kRows - 1, kCols - 1);
  EXPECT_EQ(grid_.GetCellFromPt(p), CCellID(kRows - 1, kCols - 1));
  // Page Up and Page Down move by what the view shows (11 rows below the
  // header here); the wheel scrolls three rows a notch.
  WithKey(VK_CONTROL, [&] {
    mt::Key(VK_HOME);
    mt::Pump();
  });
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(1, 1));
  EXPECT_EQ(grid_.GetTopleftNonFixedCell().row, 1);
  mt::Key(VK_NEXT);
  mt::Pump();
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(11, 1));
  mt::Key(VK_PRIOR);
  mt::Pump();
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(1, 1));
  mt::Wheel(-WHEEL_DELTA, kW + 5, kH * 3);
  mt::Pump();
  EXPECT_EQ(grid_.GetTopleftNonFixedCell().row, 4);
}

TEST_F(GridWindowTest, EditBegunByAClickEndsWithOneReportAndForgetsTheEditor) {
  ClickCell(2, 2);
  ClickCell(2, 2);  // a click on the focus cell edits it
  ASSERT_TRUE(grid_.IsItemEditing(2, 2));
  const HWND editor = EditorOf(2, 2);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(::GetFocus(), editor);
  mt::Char('x');
  mt::Key(VK_RETURN);
  mt::Pump();
  EXPECT_EQ(grid_.ends, 1);
  EXPECT_EQ(grid_.GetItemText(2, 2), "2.2x");
  EXPECT_EQ(owner_->Count(GVN_ENDLABELEDIT), 1);
  EXPECT_FALSE(grid_.IsItemEditing(2, 2));
  EXPECT_EQ(grid_.GetCell(2, 2)->GetEditWnd(), nullptr);
  EXPECT_FALSE(::IsWindow(editor));  // closed and deleted itself
  EXPECT_EQ(::GetFocus(), grid_.GetSafeHwnd());
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(3, 2));  // Return moves down
}

TEST_F(GridWindowTest, EndEditingThenLosingTheFocusReportsOnce) {
  grid_.SetFocusCell(3, 1);
  mt::Char('q');  // typing edits, the key replaces the text
  mt::Pump();
  ASSERT_TRUE(grid_.IsItemEditing(3, 1));
  const HWND editor = EditorOf(3, 1);
  grid_.EndEditing();
  ::SetFocus(owner_->hwnd);
  grid_.EndEditing();
  mt::Pump();
  EXPECT_EQ(grid_.ends, 1);
  EXPECT_EQ(grid_.lastText, "q");
  EXPECT_EQ(owner_->Count(GVN_ENDLABELEDIT), 1);
  EXPECT_FALSE(::IsWindow(editor));
  EXPECT_EQ(grid_.GetCell(3, 1)->GetEditWnd(), nullptr);
}

TEST_F(GridWindowTest, ExitKeysOfTheEditorMoveTheFocusCell) {
  struct Case {
    int vk;
    bool ctrl;
    CCellID expect;
  };
  const Case cases[] = {
      {VK_TAB, false, CCellID(4, 3)},
      {VK_ESCAPE, false, CCellID(4, 2)},
      {VK_DOWN, true, CCellID(5, 2)},
      {VK_UP, true, CCellID(3, 2)},
      {VK_RIGHT, true, CCellID(4, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    grid_.SetFocusCell(4, 2);
    mt::Char('z');
    mt::Pump();
    ASSERT_TRUE(grid_.IsItemEditing(4, 2));
    if (c.ctrl) {
      WithKey(VK_CONTROL, [&] {
        mt::Key(c.vk);
        mt::Pump();
      });
    } else {
      mt::Key(c.vk);
      mt::Pump();
    }
    EXPECT_FALSE(grid_.IsItemEditing(4, 2));
    EXPECT_EQ(grid_.GetFocusCell(), c.expect);
    // Escape keeps the text the cell had.
    EXPECT_EQ(grid_.GetItemText(4, 2), c.vk == VK_ESCAPE ? "4.2" : "z");
    grid_.SetItemText(4, 2, "4.2");
  }
}

TEST_F(GridWindowTest, OwnerDestroyingTheGridAtTheEndOfAnEditIsSafe) {
  const HWND grid = grid_.GetSafeHwnd();
  owner_->reply = [grid](UINT code, int, int) -> LRESULT {
    if (code == static_cast<UINT>(GVN_ENDLABELEDIT)) ::DestroyWindow(grid);
    return 0;
  };
  grid_.SetFocusCell(2, 1);
  mt::Char('w');
  mt::Pump();
  const HWND editor = EditorOf(2, 1);
  ASSERT_NE(editor, nullptr);
  mt::Key(VK_RETURN);
  mt::Pump();
  EXPECT_FALSE(::IsWindow(grid));
  EXPECT_FALSE(::IsWindow(editor));
  EXPECT_EQ(grid_.GetItemText(2, 1), "w");
  EXPECT_EQ(grid_.GetCell(2, 1)->GetEditWnd(), nullptr);
  EXPECT_EQ(owner_->Count(GVN_ENDLABELEDIT), 1);
}

TEST_F(GridWindowTest, RowsGoingAwayEndTheirEditFirst) {
  struct Case {
    const char* name;
    std::function<void(CGridCtrl&)> change;
  };
  const Case cases[] = {
      {"DeleteRow", [](CGridCtrl& g) { g.DeleteRow(2); }},
      {"SetRowCount", [](CGridCtrl& g) { g.SetRowCount(2); }},
      {"DeleteAllItems", [](CGridCtrl& g) { g.DeleteAllItems(); }},
      {"SetCellType", [](CGridCtrl& g) { g.SetCellType(2, 1, RUNTIME_CLASS(CGridCellCheck)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid_.SetRowCount(kRows);
    grid_.SetColumnCount(kCols);
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(1);
    grid_.SetFocusCell(2, 1);
    const int before = grid_.ends;
    mt::Char('k');
    mt::Pump();
    const HWND editor = EditorOf(2, 1);
    ASSERT_NE(editor, nullptr);
    c.change(grid_);
    mt::Pump();
    EXPECT_EQ(grid_.ends, before + 1);
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_FALSE(grid_.IsItemEditing(2, 1));
  }
}

TEST_F(GridWindowTest, DoubleClickEditsAndRefusalsDoNot) {
  const CPoint p = At(5, 3);
  mt::Click(p.x, p.y);
  mt::Click(p.x, p.y);
  mt::Pump();
  EXPECT_TRUE(grid_.IsItemEditing(5, 3));
  grid_.EndEditing();
  mt::Pump();

  // A read-only cell, a grid that is not editable, and an owner that
  // refuses the start: no editor.
  grid_.SetItemState(6, 1, grid_.GetItemState(6, 1) | GVIS_READONLY);
  grid_.SetFocusCell(6, 1);
  mt::Char('a');
  mt::Pump();
  EXPECT_FALSE(grid_.IsItemEditing(6, 1));
  grid_.SetEditable(FALSE);
  grid_.SetFocusCell(6, 2);
  mt::Char('a');
  mt::Pump();
  EXPECT_FALSE(grid_.IsItemEditing(6, 2));
  grid_.SetEditable(TRUE);
  owner_->reply = [](UINT code, int, int) -> LRESULT { return code == static_cast<UINT>(GVN_BEGINLABELEDIT) ? -1 : 0; };
  mt::Char('a');
  mt::Pump();
  EXPECT_FALSE(grid_.IsItemEditing(6, 2));
  EXPECT_EQ(grid_.GetItemText(6, 2), "6.2");
}

TEST_F(GridWindowTest, CheckCellTogglesOnlyOnItsBox) {
  ASSERT_TRUE(grid_.SetCellType(3, 1, RUNTIME_CLASS(CGridCellCheck)));
  auto* check = static_cast<CGridCellCheck*>(grid_.GetCell(3, 1));
  grid_.Invalidate();
  mt::Pump();  // the cell learns its rectangle when painted
  CRect cell;
  grid_.GetCellRect(3, 1, &cell);
  const int side = ::GetSystemMetrics(SM_CXHSCROLL);
  const CPoint box(cell.left + static_cast<int>(check->GetMargin()) + side / 2, cell.CenterPoint().y);
  const CPoint text(cell.right - 4, cell.CenterPoint().y);
  // The dark pixels inside the box: its frame, and the tick when checked.
  auto dark = [&] {
    mt::Pump();
    auto surface = mt::SurfaceOf(owner_->hwnd);
    int n = 0;
    for (int y = box.y - side / 2 + 2; y < box.y + side / 2 - 1; ++y)
      for (int x = box.x - side / 2 + 2; x < box.x + side / 2 - 1; ++x) {
        const COLORREF c = surface->GetPixel(x, y);
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
      }
    return n;
  };
  const int uncheckedDark = dark();
  mt::Click(box.x, box.y);
  mt::Advance(1000);
  EXPECT_TRUE(check->GetCheck());
  EXPECT_GT(dark(), uncheckedDark);  // the tick shows
  mt::Click(text.x, text.y);
  mt::Advance(1000);
  EXPECT_TRUE(check->GetCheck());
  EXPECT_FALSE(grid_.IsItemEditing(3, 1));
  mt::Click(box.x, box.y);
  mt::Advance(1000);
  EXPECT_FALSE(check->GetCheck());
  grid_.SetEditable(FALSE);
  mt::Click(box.x, box.y);
  mt::Advance(1000);
  EXPECT_FALSE(check->GetCheck());
}

TEST_F(GridWindowTest, DraggingADividerSizesTheColumnOrRow) {
  // The divider between columns 1 and 2 in the fixed row.
  mt::MouseDown(mt::Button::kLeft, 2 * kW - 1, kH / 2);
  mt::MouseMove(2 * kW + 29, kH / 2);
  mt::MouseUp(mt::Button::kLeft, 2 * kW + 29, kH / 2);
  mt::Pump();
  EXPECT_EQ(grid_.GetColumnWidth(1), kW + 30);
  EXPECT_EQ(grid_.GetColumnWidth(2), kW);
  // The divider below row 2 in the fixed column.
  mt::Advance(1000);
  mt::MouseDown(mt::Button::kLeft, kW / 2, 3 * kH - 1);
  mt::MouseUp(mt::Button::kLeft, kW / 2, 3 * kH + 9);
  mt::Pump();
  EXPECT_EQ(grid_.GetRowHeight(2), kH + 10);
  grid_.SetColumnResize(FALSE);
  mt::Advance(1000);
  mt::MouseDown(mt::Button::kLeft, 2 * kW - 1, kH / 2);
  mt::MouseUp(mt::Button::kLeft, 2 * kW + 50, kH / 2);
  mt::Pump();
  EXPECT_EQ(grid_.GetColumnWidth(1), kW + 30);
}

TEST_F(GridWindowTest, HeaderClickSortsUnlessSwitchedOff) {
  const char* values[] = {"b", "c", "a"};
  grid_.SetRowCount(4);
  for (int r = 1; r < 4; ++r) grid_.SetItemText(r, 2, values[r - 1]);
  grid_.SetHeaderSort(FALSE);
  ClickCell(0, 2);
  EXPECT_EQ(grid_.GetItemText(1, 2), "b");
  EXPECT_EQ(grid_.sorts, 0);
  grid_.SetHeaderSort(TRUE);
  ClickCell(0, 2);
  EXPECT_EQ(grid_.sorts, 1);  // through the overridable form
  EXPECT_EQ(grid_.GetItemText(1, 2), "a");
  EXPECT_EQ(grid_.GetItemText(3, 2), "c");
  ClickCell(0, 2);  // again: descending
  EXPECT_EQ(grid_.GetItemText(1, 2), "c");
}

TEST_F(GridWindowTest, AllowDrawFlagHoldsBackTheScrollBars) {
  grid_.SetRowCount(2);
  grid_.ResetScrollBars();
  EXPECT_EQ(grid_.GetStyle() & WS_VSCROLL, 0u);
  grid_.SetRedraw(FALSE);
  grid_.SetRowCount(200);
  grid_.ResetScrollBars();
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(grid_.GetSafeHwnd(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, 0);
  EXPECT_EQ(grid_.GetStyle() & WS_VSCROLL, 0u);
  grid_.SetRedraw(TRUE, TRUE);
  ::GetScrollInfo(grid_.GetSafeHwnd(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, 199 * kH - 1);
  EXPECT_NE(grid_.GetStyle() & WS_VSCROLL, 0u);
  // A line down shows the next row at the top.
  grid_.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(grid_.GetTopleftNonFixedCell().row, 2);
  EXPECT_EQ(grid_.GetCellFromPt(CPoint(kW + 5, kH + 5)), CCellID(2, 1));
  grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(grid_.GetVisibleNonFixedCellRange().GetMaxRow(), 199);
}

TEST_F(GridWindowTest, ScrollBarArrowAndThumbMoveTheView) {
  grid_.SetRowCount(5000);  // 100,000 pixels: more than WM_VSCROLL's 16 bits
  grid_.ResetScrollBars();
  mt::Pump();
  ASSERT_NE(grid_.GetStyle() & WS_VSCROLL, 0u);
  CRect win;
  grid_.GetWindowRect(&win);
  const int cx = ::GetSystemMetrics(SM_CXVSCROLL), cy = ::GetSystemMetrics(SM_CYHSCROLL);
  const int x = win.right - cx / 2;
  const int downArrow = win.bottom - cy - cy / 2;  // above the horizontal bar
  mt::Click(x, downArrow);
  mt::Advance(1000);
  EXPECT_EQ(grid_.GetTopleftNonFixedCell().row, 2);
  // The thumb dragged to the end shows the last row.
  mt::MouseDown(mt::Button::kLeft, x, win.top + cy + 2);
  mt::MouseMove(x, win.bottom - 2 * cy - 1);
  mt::MouseUp(mt::Button::kLeft, x, win.bottom - 2 * cy - 1);
  mt::Pump();
  EXPECT_EQ(grid_.GetVisibleNonFixedCellRange().GetMaxRow(), 4999);
  // A click in the cells still selects.
  ClickCell(grid_.GetTopleftNonFixedCell().row, 1);
  EXPECT_EQ(grid_.GetFocusCell().row, grid_.GetTopleftNonFixedCell().row);
}

// The last row and column are whole inside the client area (their rectangles
// and the grid line painted along their bottom and right edges).
void ExpectLastCellWhole(CGridCtrl& grid, HWND top) {
  const int row = grid.GetRowCount() - 1, col = grid.GetColumnCount() - 1;
  CRect client, cell;
  grid.GetClientRect(&client);
  ASSERT_TRUE(grid.GetCellRect(row, col, &cell));
  EXPECT_GE(cell.top, grid.GetFixedRowHeight());
  EXPECT_LE(cell.bottom, client.bottom);
  EXPECT_GE(cell.left, grid.GetFixedColumnWidth());
  EXPECT_LE(cell.right, client.right);
  const CCellRange whole = grid.GetUnobstructedNonFixedCellRange();
  EXPECT_EQ(whole.GetMaxRow(), row);
  EXPECT_EQ(whole.GetMaxCol(), col);
  EXPECT_TRUE(grid.IsScrolledToEnd(SB_VERT));
  EXPECT_TRUE(grid.IsScrolledToEnd(SB_HORZ));
  EXPECT_EQ(Pixel(top, cell.left + 2, cell.bottom - 1), RGB(255, 0, 255));
  EXPECT_EQ(Pixel(top, cell.right - 1, cell.top + 2), RGB(255, 0, 255));
}

// Scrolled to its end by either bar, by the thumb, by EnsureVisible or by
// Ctrl+End, a grid shows its last row and column whole: the limits of the
// bars fall where the rows and columns at the end fit the view below the
// fixed rows and right of the fixed columns, with or without the other bar.
TEST_F(GridWindowTest, ScrolledToItsEndTheLastRowAndColumnAreWhole) {
  struct Case {
    const char* what;
    int rows, cols, fixedRows;
    int tallEvery;  // every n-th row 33 pixels high (0: none)
  };
  const Case cases[] = {
      {"both bars", kRows, kCols, 1, 0},
      {"two fixed rows, rows of two heights", kRows, kCols, 2, 3},
      {"no horizontal bar", kRows, 3, 1, 4},
      {"no vertical bar", 8, 7, 1, 0},
  };
  const HWND top = owner_->hwnd;
  grid_.SetGridLineColor(RGB(255, 0, 255));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid_.SetColumnCount(c.cols);
    grid_.SetRowCount(c.rows);
    grid_.SetFixedRowCount(c.fixedRows);
    for (int r = 0; r < c.rows; ++r) grid_.SetRowHeight(r, c.tallEvery && r % c.tallEvery == 0 ? 33 : kH);
    const auto toEnd = std::vector<std::pair<const char*, std::function<void()>>>{
        {"bars", [&] {
           grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
           grid_.SendMessage(WM_HSCROLL, SB_RIGHT);
         }},
        {"thumb", [&] {
           SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
           for (int bar : {SB_VERT, SB_HORZ}) {
             ::GetScrollInfo(grid_.GetSafeHwnd(), bar, &si);
             grid_.SetScrollPos32(bar, si.nMax);
           }
         }},
        {"EnsureVisible", [&] { grid_.EnsureVisible(c.rows - 1, c.cols - 1); }},
        {"Ctrl+End", [&] {
           grid_.SetFocusCell(c.fixedRows, 1);
           WithKey(VK_CONTROL, [&] { mt::Key(VK_END); });
         }},
    };
    for (const auto& [how, scroll] : toEnd) {
      SCOPED_TRACE(how);
      grid_.SendMessage(WM_VSCROLL, SB_TOP);
      grid_.SendMessage(WM_HSCROLL, SB_LEFT);
      grid_.Invalidate();
      mt::Pump();
      EXPECT_EQ(grid_.IsScrolledToEnd(SB_VERT), !(grid_.GetStyle() & WS_VSCROLL));
      scroll();
      grid_.Invalidate();
      ExpectLastCellWhole(grid_, top);
    }
  }
}

// Rows and columns added (or grown) and scrolled to at once, before any
// paint, are reached: the bars' limits are those of the grid's new size.
TEST_F(GridWindowTest, RowsAddedAndScrolledToAtOnceAreShownWhole) {
  const HWND top = owner_->hwnd;
  grid_.SetGridLineColor(RGB(255, 0, 255));
  grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
  grid_.SendMessage(WM_HSCROLL, SB_RIGHT);
  grid_.SetRowCount(kRows * 2);
  grid_.SetColumnCount(kCols + 3);
  grid_.EnsureVisible(kRows * 2 - 1, kCols + 2);
  grid_.Invalidate();
  ExpectLastCellWhole(grid_, top);
  grid_.SetRowCount(kRows * 3);
  grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
  grid_.Invalidate();
  ExpectLastCellWhole(grid_, top);
  // A row or column grown at the end counts too.
  grid_.SetRowHeight(kRows * 3 - 1, kH * 2);
  grid_.SetColumnWidth(kCols + 2, kW * 2);
  grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
  grid_.SendMessage(WM_HSCROLL, SB_RIGHT);
  grid_.Invalidate();
  ExpectLastCellWhole(grid_, top);
}

// One change alone at the end (a row's height, a column's width, a row or a
// column sized to its text without a bar reset, a row inserted) and scrolled
// to at once, before any paint: the bars' limits are those of the new size.
TEST_F(GridWindowTest, OneChangeAtTheEndScrolledToAtOnceIsShownWhole) {
  const HWND top = owner_->hwnd;
  grid_.SetGridLineColor(RGB(255, 0, 255));
  const int lastRow = kRows - 1, lastCol = kCols - 1;
  const struct Case {
    const char* what;
    std::function<void()> grow;
  } cases[] = {
      {"a row's height", [&] { grid_.SetRowHeight(lastRow, kH * 2); }},
      {"a column's width", [&] { grid_.SetColumnWidth(lastCol, kW * 2); }},
      {"a row sized to its text", [&] {
         grid_.SetItemFormat(lastRow, 1, DT_LEFT | DT_WORDBREAK);
         grid_.SetItemText(lastRow, 1, "1\n2\n3\n4");
         grid_.AutoSizeRow(lastRow, FALSE);
         ASSERT_GE(grid_.GetRowHeight(lastRow), kH * 2);
       }},
      {"a column sized to its text", [&] {
         grid_.SetItemText(2, lastCol, "wider than two columns");
         grid_.AutoSizeColumn(lastCol, GVS_DEFAULT, FALSE);
         ASSERT_GE(grid_.GetColumnWidth(lastCol), kW * 2);
       }},
      {"a row inserted", [&] { grid_.InsertRow("new"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid_.SetRowCount(kRows);
    grid_.SetRowHeight(lastRow, kH);
    grid_.SetColumnWidth(lastCol, kW);
    grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
    grid_.SendMessage(WM_HSCROLL, SB_RIGHT);
    grid_.Invalidate();
    mt::Pump();
    c.grow();
    grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
    grid_.SendMessage(WM_HSCROLL, SB_RIGHT);
    grid_.Invalidate();
    ExpectLastCellWhole(grid_, top);
  }
}

// Rows (columns) at the end whose sizes sum to the room of the view fill it:
// scrolled to its end the view shows them all, from its top edge below the
// fixed rows to its bottom edge, with no blank band below the last one.
TEST_F(GridWindowTest, RowsThatFillTheViewExactlyFillItAtTheEnd) {
  const struct Case {
    const char* what;
    int cols;
  } cases[] = {{"no horizontal bar", 3}, {"both bars", kCols}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid_.SetColumnCount(c.cols);
    grid_.Invalidate();
    mt::Pump();
    CRect client;
    grid_.GetClientRect(&client);
    // The last row (column) takes what a page of plain rows leaves, so the
    // rows from `first` to the end sum to the room exactly.
    const int roomH = client.Height() - grid_.GetFixedRowHeight();
    const int roomW = client.Width() - grid_.GetFixedColumnWidth();
    const bool hbar = (grid_.GetStyle() & WS_HSCROLL) != 0;
    ASSERT_EQ(hbar, c.cols == kCols);
    grid_.SetRowHeight(kRows - 1, kH + roomH % kH);
    if (hbar) grid_.SetColumnWidth(c.cols - 1, kW + roomW % kW);
    const int first = kRows - roomH / kH, firstCol = c.cols - roomW / kW;
    ASSERT_GT(first, 1);
    ASSERT_TRUE(!hbar || firstCol > 1);
    const std::pair<const char*, std::function<void()>> toEnd[] = {
        {"the bars", [&] {
           grid_.SendMessage(WM_VSCROLL, SB_BOTTOM);
           grid_.SendMessage(WM_HSCROLL, SB_RIGHT);
         }},
        {"EnsureVisible", [&] { grid_.EnsureVisible(kRows - 1, c.cols - 1); }},
    };
    for (const auto& [how, scroll] : toEnd) {
      SCOPED_TRACE(how);
      grid_.SendMessage(WM_VSCROLL, SB_TOP);
      grid_.SendMessage(WM_HSCROLL, SB_LEFT);
      scroll();
      CRect topCell, lastCell;
      ASSERT_TRUE(grid_.GetCellRect(first, 1, &topCell));
      ASSERT_TRUE(grid_.GetCellRect(kRows - 1, c.cols - 1, &lastCell));
      EXPECT_EQ(grid_.GetTopleftNonFixedCell().row, first);
      EXPECT_EQ(topCell.top, grid_.GetFixedRowHeight());
      EXPECT_EQ(lastCell.bottom, client.bottom);
      if (hbar) {
        EXPECT_EQ(grid_.GetTopleftNonFixedCell().col, firstCol);
        EXPECT_EQ(lastCell.right, client.right);
      }
    }
  }
}

TEST_F(GridWindowTest, PaintsFixedCellsLinesSelectionAndBackground) {
  const HWND top = owner_->hwnd;
  grid_.SetGridBkColor(RGB(0, 128, 0));
  grid_.SetGridLineColor(RGB(255, 0, 255));
  grid_.SetColumnCount(3);  // leaves room right of the cells
  grid_.SetSelectedRange(2, 2, 2, 2);
  grid_.Invalidate();
  EXPECT_EQ(Pixel(top, kW / 2, kH + 3), ::GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);      // fixed column
  EXPECT_EQ(Pixel(top, kW + 4, 3 * kH + 3), ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF);  // a data cell's corner
  EXPECT_EQ(Pixel(top, 2 * kW - 1, 3 * kH + 5), RGB(255, 0, 255));                    // vertical line
  EXPECT_EQ(Pixel(top, kW + 5, 2 * kH - 1), RGB(255, 0, 255));                        // horizontal line
  EXPECT_EQ(Pixel(top, 2 * kW + 2, 2 * kH + 2), ::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(Pixel(top, 3 * kW + 5, 5 * kH), RGB(0, 128, 0));                           // beyond the cells
  // A cell's own colour wins over the default.
  grid_.SetItemBkColour(4, 1, RGB(10, 20, 30));
  grid_.RedrawCell(4, 1);
  EXPECT_EQ(Pixel(top, kW + 3, 4 * kH + 3), RGB(10, 20, 30));
  // Hidden rows (height 0) take no room.
  grid_.SetRowHeight(1, 0);
  grid_.Invalidate();
  EXPECT_EQ(grid_.GetCellFromPt(CPoint(kW + 5, kH + 5)), CCellID(2, 1));
  EXPECT_EQ(Pixel(top, 2 * kW + 2, kH + 2), ::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF);
}

TEST_F(GridWindowTest, FontMessagesReachTheDefaultCells) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(200, "ZelvBox"));
  grid_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
  const HFONT answered = reinterpret_cast<HFONT>(grid_.SendMessage(WM_GETFONT));
  ASSERT_NE(answered, nullptr);
  LOGFONT mine{}, theirs{};
  font.GetObject(sizeof mine, &mine);
  ::GetObject(answered, sizeof theirs, &theirs);
  EXPECT_EQ(theirs.lfHeight, mine.lfHeight);
  EXPECT_EQ(grid_.GetDefaultCell(TRUE, FALSE)->GetFont()->lfHeight, mine.lfHeight);
  // The in-place editor takes it.
  grid_.SetFocusCell(2, 2);
  mt::Char('f');
  mt::Pump();
  const HWND editor = EditorOf(2, 2);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(editor, WM_GETFONT, 0, 0)), answered);
  grid_.EndEditing();
}

TEST_F(GridWindowTest, RepliesOfTheOwnerComeBack) {
  owner_->reply = [](UINT code, int row, int col) -> LRESULT { return code == 7u ? row * 100 + col : 0; };
  EXPECT_EQ(grid_.SendMessageToParent(3, 4, 7), 304);
  ASSERT_FALSE(owner_->heard.empty());
  EXPECT_EQ(owner_->heard.back().row, 3);
  EXPECT_EQ(owner_->heard.back().col, 4);
  CGridCtrl windowless;
  EXPECT_EQ(windowless.SendMessageToParent(0, 0, 7), 0);
}

}  // namespace
}  // namespace gridtest

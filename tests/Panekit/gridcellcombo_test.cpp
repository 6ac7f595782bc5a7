// zelv-sanitize: asan
// The combo-box grid cell: its in-place list in both styles, the keys that
// end editing (Return, Escape, Ctrl with an arrow), the first key of a
// drop-down edit, the text written back to the cell, the dropped width, the
// drop-down arrow, and the self-deleting list ending (and freed) once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Panekit/grid/GridCellCombo.h"
#include "gridkit/GridCtrl.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;

namespace {

constexpr int kRow = 2;
constexpr int kCol = 1;

// What an editor reported to the grid.
struct Report {
  HWND from;
  int row;
  int col;
  std::string text;
  LPARAM exitKey;
};

class CTestGrid : public CGridCtrl {
 public:
  using CGridCtrl::OnEditCell;
  std::vector<Report> reports;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == static_cast<UINT>(GVN_ENDLABELEDIT) && hdr->hwndFrom != m_hWnd) {
      auto* info = reinterpret_cast<GV_DISPINFO*>(lParam);
      reports.push_back({hdr->hwndFrom, info->item.row, info->item.col, info->item.strText.GetString(),
                         info->item.lParam});
    }
    return CGridCtrl::OnNotify(wParam, lParam, pResult);
  }
};

// The grid's owner: counts the grid's end-of-edit notifications.
class COwner : public CWnd {
 public:
  std::vector<NM_GRIDVIEW> endEdits;
  CWnd* destroyOnEndEdit = nullptr;  // a window the owner destroys on hearing it

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == static_cast<UINT>(GVN_ENDLABELEDIT)) {
      endEdits.push_back(*reinterpret_cast<NM_GRIDVIEW*>(lParam));
      if (destroyOnEndEdit) destroyOnEndEdit->DestroyWindow();
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
};

class GridCellComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr));
    ASSERT_TRUE(grid_.Create(CRect(0, 0, 420, 300), &owner_, 100, WS_CHILD | WS_VISIBLE));
    grid_.SetColumnCount(3);
    grid_.SetRowCount(6);
    grid_.SetFixedRowCount(1);
    grid_.SetEditable(TRUE);
    for (int c = 0; c < 3; ++c) grid_.SetColumnWidth(c, 120);
    for (int r = 0; r < 6; ++r) grid_.SetRowHeight(r, 24);
    ASSERT_TRUE(grid_.SetCellType(kRow, kCol, RUNTIME_CLASS(CGridCellCombo)));
    cell_ = dynamic_cast<CGridCellCombo*>(grid_.GetCell(kRow, kCol));
    ASSERT_NE(cell_, nullptr);
    CStringArray options;
    options.Add("Apple");
    options.Add("Banana");
    options.Add("Cherry");
    cell_->SetOptions(options);
    grid_.SetItemText(kRow, kCol, "Banana");
    grid_.SetFocus();
    mt::Pump();
  }
  void TearDown() override {
    if (grid_.GetSafeHwnd()) grid_.DestroyWindow();
    owner_.DestroyWindow();
    mt::ResetThread();
  }

  // Begins editing the combo cell as the grid does for the key nChar.
  CInPlaceList* Open(UINT nChar = VK_LBUTTON) {
    CRect rc;
    grid_.GetCellRect(kRow, kCol, &rc);
    grid_.OnEditCell(kRow, kCol, rc.CenterPoint(), nChar);
    mt::Pump();
    return dynamic_cast<CInPlaceList*>(grid_.GetDlgItem(IDC_INPLACE_CONTROL));
  }
  std::string CellText() { return grid_.GetItemText(kRow, kCol).GetString(); }

  mt::VirtualClock clock_;
  COwner owner_;
  CTestGrid grid_;
  CGridCellCombo* cell_ = nullptr;
};

TEST_F(GridCellComboTest, NewCellIsAnEmptyDropDownListMeasuredWithItsArrow) {
  CGridCellCombo fresh;
  EXPECT_EQ(fresh.GetStyle(), static_cast<DWORD>(CBS_DROPDOWNLIST));
  EXPECT_EQ(fresh.GetOptions().GetSize(), 0);

  // The options are a copy.
  CStringArray options;
  options.Add("x");
  fresh.SetOptions(options);
  options.Add("y");
  ASSERT_EQ(fresh.GetOptions().GetSize(), 1);
  EXPECT_STREQ(fresh.GetOptions()[0], "x");

  // The extent: the text cell's, widened by the arrow, at least as high.
  grid_.SetItemText(kRow, kCol + 1, "Banana");
  CClientDC dc(&grid_);
  const CSize plain = grid_.GetCell(kRow, kCol + 1)->GetCellExtent(&dc);
  const CSize combo = cell_->GetCellExtent(&dc);
  EXPECT_EQ(combo.cx, plain.cx + ::GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(combo.cy, std::max<LONG>(plain.cy, ::GetSystemMetrics(SM_CYHSCROLL)));
}

TEST_F(GridCellComboTest, DropDownListWritesThePickedOptionBack) {
 for (UINT endKey : {VK_RETURN, VK_TAB}) {
  SCOPED_TRACE(endKey);
  grid_.reports.clear();
  owner_.endEdits.clear();
  grid_.SetItemText(kRow, kCol, "Banana");
  grid_.SetFocus();
  mt::Pump();
  CInPlaceList* list = Open();
  ASSERT_NE(list, nullptr);
  const HWND hList = list->GetSafeHwnd();
  EXPECT_TRUE(cell_->IsEditing());
  EXPECT_EQ(cell_->GetEditWnd(), nullptr);  // no edit child in a drop-down list
  EXPECT_TRUE(list->GetDroppedState());
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(CWnd::GetFocus(), list);

  mt::Key(VK_DOWN);
  mt::Key(endKey);
  mt::Pump();

  ASSERT_EQ(grid_.reports.size(), 1u);
  EXPECT_EQ(grid_.reports[0].from, hList);
  EXPECT_EQ(grid_.reports[0].row, kRow);
  EXPECT_EQ(grid_.reports[0].col, kCol);
  EXPECT_EQ(grid_.reports[0].text, "Cherry");
  EXPECT_EQ(grid_.reports[0].exitKey, static_cast<LPARAM>(endKey));
  EXPECT_EQ(CellText(), "Cherry");
  EXPECT_FALSE(cell_->IsEditing());
  ASSERT_EQ(owner_.endEdits.size(), 1u);
  EXPECT_EQ(owner_.endEdits[0].iRow, kRow);
  EXPECT_EQ(owner_.endEdits[0].iColumn, kCol);
  // The list closed and deleted itself.
  EXPECT_FALSE(::IsWindow(hList));
  EXPECT_EQ(grid_.GetDlgItem(IDC_INPLACE_CONTROL), nullptr);
 }
}

TEST_F(GridCellComboTest, EscapeKeepsTheTextEditingBeganWith) {
  struct Case {
    DWORD style;
    const char* text;  // the cell's text when editing begins
    int shownSel;      // the list's selection when it opens
  };
  const Case cases[] = {
      {CBS_DROPDOWNLIST, "Banana", 1},
      {CBS_DROPDOWN, "Banana", 1},
      {CBS_DROPDOWNLIST, "Durian", -1},  // not an option: no selection
      {CBS_DROPDOWN, "Durian", -1},      // not an option: the field shows it
      {CBS_DROPDOWNLIST, "", -1},        // an empty text picks no option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style == CBS_DROPDOWN ? "drop-down " : "drop-down list ") + c.text);
    grid_.reports.clear();
    cell_->SetStyle(c.style);
    grid_.SetItemText(kRow, kCol, c.text);
    grid_.SetFocus();
    mt::Pump();
    CInPlaceList* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), c.shownSel);
    CString shown;
    list->GetWindowText(shown);
    EXPECT_STREQ(shown, c.style == CBS_DROPDOWN || c.shownSel >= 0 ? c.text : "");

    mt::Key(VK_DOWN);  // another option is chosen, then given up
    mt::Key(VK_ESCAPE);
    mt::Pump();
    ASSERT_EQ(grid_.reports.size(), 1u);
    EXPECT_EQ(grid_.reports[0].text, c.text);
    EXPECT_EQ(grid_.reports[0].exitKey, VK_ESCAPE);
    EXPECT_EQ(CellText(), c.text);
    EXPECT_EQ(grid_.GetDlgItem(IDC_INPLACE_CONTROL), nullptr);
  }
}

TEST_F(GridCellComboTest, FocusLeavingADropDownListEndsItWithoutChoiceKeepingTheText) {
  grid_.SetItemText(kRow, kCol, "Durian");
  CInPlaceList* list = Open();
  ASSERT_NE(list, nullptr);
  owner_.SetFocus();
  mt::Pump();
  ASSERT_EQ(grid_.reports.size(), 1u);
  EXPECT_EQ(grid_.reports[0].exitKey, 0);
  EXPECT_EQ(grid_.reports[0].text, "Durian");
  EXPECT_EQ(CellText(), "Durian");
}

TEST_F(GridCellComboTest, CtrlWithAnArrowEndsEditingAndReportsTheKey) {
  for (DWORD style : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
    SCOPED_TRACE(style);
    grid_.reports.clear();
    cell_->SetStyle(style);
    grid_.SetItemText(kRow, kCol, "Banana");
    grid_.SetFocusCell(kRow, kCol);
    grid_.SetFocus();
    mt::Pump();
    ASSERT_NE(Open(), nullptr);
    mt::KeyDown(VK_CONTROL);
    mt::KeyDown(VK_DOWN);
    mt::KeyUp(VK_DOWN);
    mt::KeyUp(VK_CONTROL);
    mt::Pump();
    ASSERT_EQ(grid_.reports.size(), 1u);
    EXPECT_EQ(grid_.reports[0].exitKey, VK_DOWN);
    EXPECT_EQ(grid_.reports[0].text, "Banana");  // Ctrl+Down is not a pick
    // The grid moved down by the reported key.
    EXPECT_EQ(grid_.GetFocusCell(), CCellID(kRow + 1, kCol));
    EXPECT_EQ(grid_.GetDlgItem(IDC_INPLACE_CONTROL), nullptr);
  }
}

TEST_F(GridCellComboTest, TheFirstKeyOfADropDownEditDecidesTheField) {
  struct Case {
    UINT firstKey;
    const char* field;
    int selStart, selEnd;
  };
  const Case cases[] = {
      {VK_LBUTTON, "Banana", 6, 6},  // caret after the text
      {VK_RETURN, "Banana", 6, 6},
      {VK_BACK, "Banan", 5, 5},      // the last character deleted
      {VK_DOWN, "Banana", 0, 6},     // the text selected
      {VK_HOME, "Banana", 0, 6},
      {'x', "x", 1, 1},              // a character replaces the text
  };
  cell_->SetStyle(CBS_DROPDOWN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstKey);
    grid_.reports.clear();
    grid_.SetItemText(kRow, kCol, "Banana");
    grid_.SetFocus();
    mt::Pump();
    CInPlaceList* list = Open(c.firstKey);
    ASSERT_NE(list, nullptr);
    CWnd* edit = cell_->GetEditWnd();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, &list->m_wndEdit);
    EXPECT_EQ(edit->GetDlgCtrlID(), 1001);
    CString field;
    edit->GetWindowText(field);
    EXPECT_STREQ(field, c.field);
    DWORD start = 0, end = 0;
    edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(static_cast<int>(start), c.selStart);
    EXPECT_EQ(static_cast<int>(end), c.selEnd);
    // A drop-down takes text that is not an option.
    owner_.SetFocus();
    mt::Pump();
    ASSERT_EQ(grid_.reports.size(), 1u);
    EXPECT_EQ(grid_.reports[0].text, c.field);
    EXPECT_EQ(CellText(), c.field);
  }
}

TEST_F(GridCellComboTest, TheEditChildTakesItsKeysStraightAndSwallowsSystemCharacters) {
  cell_->SetStyle(CBS_DROPDOWN);
  CInPlaceList* list = Open(VK_HOME);
  ASSERT_NE(list, nullptr);
  CWnd* edit = cell_->GetEditWnd();
  ASSERT_NE(edit, nullptr);
  // A key message is handled on the spot: the caret is at the end before
  // the message would have gone on.
  MSG key{edit->GetSafeHwnd(), WM_KEYDOWN, VK_END, 0, 0, {0, 0}};
  EXPECT_TRUE(edit->PreTranslateMessage(&key));
  DWORD start = 0, end = 0;
  edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 6u);
  MSG sys{edit->GetSafeHwnd(), WM_SYSCHAR, 'x', 0, 0, {0, 0}};
  EXPECT_TRUE(edit->PreTranslateMessage(&sys));
  CString field;
  edit->GetWindowText(field);
  EXPECT_STREQ(field, "Banana");
  mt::Key(VK_ESCAPE);
  mt::Pump();
}

TEST_F(GridCellComboTest, DroppedListIsAsWideAsTheWidestOptionUpTo200Pixels) {
  grid_.SetColumnWidth(kCol, 30);
  // The list shows its items in the grid's font.
  CInPlaceList* first = Open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetFont(), nullptr);
  EXPECT_EQ(first->GetFont()->GetSafeHandle(), grid_.GetFont()->GetSafeHandle());
  mt::Key(VK_ESCAPE);
  mt::Pump();
  CClientDC dc(&grid_);
  CFont* old = dc.SelectObject(grid_.GetFont());
  const int zero = dc.GetTextExtent("0").cx;
  const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    std::vector<const char*> options;
    int width;
  };
  const Case cases[] = {
      {{"a", "Cherry pie", "bb"}, static_cast<int>(dc.GetTextExtent("Cherry pie").cx) + bar + zero},
      {{"a", "an option far too long to be shown in a list two hundred pixels wide"}, 200},
  };
  dc.SelectObject(old);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CStringArray options;
    for (const char* o : c.options) options.Add(o);
    cell_->SetOptions(options);
    grid_.SetFocus();
    mt::Pump();
    CInPlaceList* list = Open();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(c.width, 30);  // wider than the combo, so the dropped width shows
    EXPECT_EQ(list->GetDroppedWidth(), c.width);
    EXPECT_EQ(list->GetCount(), static_cast<int>(c.options.size()));
    mt::Key(VK_ESCAPE);
    mt::Pump();
  }
}

TEST_F(GridCellComboTest, TheArrowShowsOnlyWhereTheCellCanBeEdited) {
  struct Case {
    const char* what;
    BOOL editable;
    UINT state;
    int rowHeight;
    bool arrow;
  };
  const int arrowH = ::GetSystemMetrics(SM_CYHSCROLL);
  const Case cases[] = {
      {"editable", TRUE, 0, 24, true},
      {"grid not editable", FALSE, 0, 24, false},
      {"read-only cell", TRUE, GVIS_READONLY, 24, false},
      {"row as low as the arrow", TRUE, 0, arrowH, false},
  };
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid_.SetEditable(c.editable);
    grid_.SetItemState(kRow, kCol, c.state);
    grid_.SetRowHeight(kRow, c.rowHeight);
    grid_.Invalidate();
    mt::Pump();
    CRect rc;
    ASSERT_TRUE(grid_.GetCellRect(kRow, kCol, &rc));
    grid_.ClientToScreen(&rc);
    // Inside the arrow's box at the top right, clear of its edges and glyph.
    const CPoint probe(rc.right - ::GetSystemMetrics(SM_CXVSCROLL) + 3, rc.top + 3);
    const COLORREF got = mt::SurfaceOf(owner_.GetSafeHwnd())->GetPixel(probe.x, probe.y);
    if (c.arrow) EXPECT_EQ(got, face);
    else EXPECT_NE(got, face);
  }
}

TEST_F(GridCellComboTest, EndEditThenFocusLossReportsOnceAndFreesTheListOnce) {
  for (DWORD style : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
    SCOPED_TRACE(style);
    grid_.reports.clear();
    owner_.endEdits.clear();
    cell_->SetStyle(style);
    grid_.SetFocus();
    mt::Pump();
    CInPlaceList* list = Open();
    ASSERT_NE(list, nullptr);
    const HWND hList = list->GetSafeHwnd();
    const auto dropped = mt::DroppedMessages();
    // The cell ends the edit, then the focus leaves the editor: the second
    // end is the first one's echo.
    cell_->EndEdit();
    EXPECT_TRUE(list->IsEnding());
    owner_.SetFocus();
    cell_->EndEdit();  // the cell no longer holds the list
    mt::Pump();
    EXPECT_EQ(grid_.reports.size(), 1u);
    EXPECT_EQ(owner_.endEdits.size(), 1u);
    EXPECT_FALSE(cell_->IsEditing());
    EXPECT_EQ(cell_->GetEditWnd(), nullptr);
    EXPECT_FALSE(::IsWindow(hList));
    // One close was posted: none arrived after the window had gone.
    EXPECT_EQ(mt::DroppedMessages(), dropped);
  }
}

TEST_F(GridCellComboTest, TheGridEndingItsEditAndClosingFreeTheListOnce) {
  CInPlaceList* list = Open();
  ASSERT_NE(list, nullptr);
  const HWND hList = list->GetSafeHwnd();
  grid_.EndEditing();
  grid_.EndEditing();
  mt::Pump();
  EXPECT_EQ(grid_.reports.size(), 1u);
  EXPECT_FALSE(::IsWindow(hList));

  // An editor still open when the grid goes is destroyed (and freed) with it.
  list = Open();
  ASSERT_NE(list, nullptr);
  const HWND hSecond = list->GetSafeHwnd();
  grid_.DestroyWindow();
  mt::Pump();
  EXPECT_FALSE(::IsWindow(hSecond));
}

TEST_F(GridCellComboTest, DeletingTheEditedRowEndsTheEditBeforeTheCellGoes) {
  CInPlaceList* list = Open();
  ASSERT_NE(list, nullptr);
  const HWND hList = list->GetSafeHwnd();
  mt::Key(VK_DOWN);
  mt::Pump();
  ASSERT_TRUE(grid_.DeleteRow(kRow));
  cell_ = nullptr;
  mt::Pump();
  ASSERT_EQ(grid_.reports.size(), 1u);
  EXPECT_EQ(grid_.reports[0].text, "Cherry");
  EXPECT_FALSE(::IsWindow(hList));
  EXPECT_EQ(grid_.GetRowCount(), 5);
}

TEST_F(GridCellComboTest, AnOwnerDestroyingTheGridWhenTheEditEndsLeavesNothingBehind) {
  CInPlaceList* list = Open();
  ASSERT_NE(list, nullptr);
  const HWND hList = list->GetSafeHwnd();
  owner_.destroyOnEndEdit = &grid_;
  mt::Key(VK_RETURN);
  mt::Pump();
  EXPECT_EQ(owner_.endEdits.size(), 1u);
  EXPECT_EQ(grid_.GetSafeHwnd(), nullptr);
  EXPECT_FALSE(::IsWindow(hList));
}

TEST(GridCellComboNoWindowTest, EditingWithoutAGridWindowOpensNothing) {
  mt::ResetThread();
  CGridCtrl grid(3, 2, 1, 0);
  ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCombo)));
  auto* cell = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 1));
  ASSERT_NE(cell, nullptr);
  cell->SetText("Banana");
  EXPECT_FALSE(cell->Edit(1, 1, CRect(0, 0, 80, 20), CPoint(5, 5), IDC_INPLACE_CONTROL, VK_LBUTTON));
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_EQ(cell->GetEditWnd(), nullptr);
  cell->EndEdit();
  EXPECT_STREQ(cell->GetText(), "Banana");
  mt::ResetThread();
}

}  // namespace

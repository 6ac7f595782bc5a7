// zelv-sanitize: asan
// The action grid: creation running the subclass's action and column set-up,
// columns known by their title ids, the data rows in view (and the refresh
// when the view moves), action buttons clicked, hovered and pressed, the
// keys offered to the subclass first, and the colour scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ColorFontSetting.h"
#include "controls/CommGridCtrl.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;
using namespace common;

namespace {

constexpr UINT kColName = 60380, kColEmpty = 60381, kColActions = 60336;
constexpr UINT kActStart = 2146, kActStop = 2147, kActRemove = 2148;

// A view as the strategy views build one: three actions, three columns, a
// list of names filled row by row for the rows in view.
class CTestGrid : public CCommGridCtrl {
 public:
  using CCommGridCtrl::CCommGridCtrl;
  std::vector<std::string> names;
  struct Op {
    int action, row, col;
  };
  std::vector<Op> ops;
  std::vector<UINT> keys;
  int refreshes = 0;
  int first = -1, last = -1;
  bool colourCells = false;  // each filled cell given the grid's colours, as the strategy grid does
  std::vector<std::string> calls;

  void OnCreateCtrl() override {
    calls.push_back("OnCreateCtrl");
    AddAction(kActStart, 60382);
    AddAction(kActStop, 60383);
    AddAction(kActRemove, 60384);
  }
  void InitColumn() override {
    calls.push_back("InitColumn");
    AddGridColumn(kColName, true, 80, 0);
    AddGridColumn(kColEmpty, true, 80, 0);
    AddGridColumn(kColActions, true, 200, 0);
  }
  void RefreshData() override {
    ++refreshes;
    const int n = static_cast<int>(names.size());
    SetRowCount(n + 1);
    GetDisplayPosition(first, last, n);
    for (int i = first; i < last; ++i) {
      for (int c = 0; c < GetGridColumnCount(); ++c) {
        const UINT id = GetGridColumn(c)->GetID();
        if (id == kColActions && !dynamic_cast<CGridActionCell*>(GetCell(i + 1, c)))
          SetCellType(i + 1, c, RUNTIME_CLASS(CGridActionCell));
        SetItemText(i + 1, c, id == kColName ? names[static_cast<std::size_t>(i)].c_str() : "");
        if (colourCells) SetItemBkColour(i + 1, c, GetGridBkColor());
      }
    }
    if (GetSafeHwnd()) Invalidate(TRUE);
  }
  bool DoKeyDown(UINT nChar) override {
    keys.push_back(nChar);
    return nChar == VK_UP;  // the view takes Up; the grid moves on the rest
  }
  void ProcessSingleOpMsg(int nAction, CCellID& cell) override { ops.push_back({nAction, cell.row, cell.col}); }
};

class CommGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    const HINSTANCE me = AfxGetInstanceHandle();
    mfc::AddStringResource(me, kColName, "Strategy");
    mfc::AddStringResource(me, kColEmpty, "State");
    mfc::AddStringResource(me, kColActions, "Actions");
    mfc::AddStringResource(me, 60382, "Start");
    mfc::AddStringResource(me, 60383, "Stop");
    mfc::AddStringResource(me, 60384, "Remove");
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  }
  void TearDown() override {
    if (grid_.GetSafeHwnd()) grid_.DestroyWindow();
    parent_.DestroyWindow();
    mt::ResetThread();
  }
  void CreateGrid(int instances) {
    for (int i = 0; i < instances; ++i) grid_.names.push_back("s" + std::to_string(i));
    ASSERT_TRUE(grid_.Create(CRect(0, 0, 400, 300), &parent_, 100, WS_CHILD | WS_VISIBLE));
    grid_.RefreshData();
    mt::Pump();
  }
  // A point of the grid's client area in screen coordinates.
  CPoint Screen(CPoint p) {
    grid_.ClientToScreen(&p);
    return p;
  }
  COLORREF At(CPoint client) {
    const CPoint s = Screen(client);
    return mt::SurfaceOf(parent_.GetSafeHwnd())->GetPixel(s.x, s.y);
  }
  // Button i of the action cell of data row `data`, in client coordinates.
  CRect Button(int data, int i) {
    auto* cell = dynamic_cast<CGridActionCell*>(grid_.GetCell(data + 1, 2));
    EXPECT_NE(cell, nullptr);
    if (!cell) return CRect();
    CRect rc;
    grid_.GetCellRect(data + 1, 2, &rc);
    CRect b = cell->GetButtonRects(rc.Size()).at(static_cast<std::size_t>(i));
    b.OffsetRect(rc.TopLeft());
    return b;
  }
  void ClickAt(CPoint client) {
    const CPoint s = Screen(client);
    mt::Click(s.x, s.y);
    mt::Pump();
  }

  mt::VirtualClock clock_;
  CWnd parent_;
  CTestGrid grid_;
};

TEST_F(CommGridTest, CreationAddsTheActionsThenTheTitledColumns) {
  EXPECT_EQ(grid_.GetFramework(), nullptr);
  EXPECT_EQ(grid_.GetDocument(), nullptr);
  EXPECT_EQ(grid_.GetRowCount(), 1);  // the header row, before any window
  EXPECT_EQ(grid_.GetFixedRowCount(), 1);
  EXPECT_EQ(grid_.GetColumnCount(), 0);
  CreateGrid(0);
  EXPECT_EQ(grid_.calls, (std::vector<std::string>{"OnCreateCtrl", "InitColumn"}));
  ASSERT_EQ(grid_.GetActionCount(), 3);
  EXPECT_EQ(grid_.GetAction(1).nID, kActStop);
  EXPECT_STREQ(grid_.GetAction(1).strLabel, "Stop");
  ASSERT_EQ(grid_.GetColumnCount(), 3);
  const char* titles[] = {"Strategy", "State", "Actions"};
  for (int c = 0; c < 3; ++c) EXPECT_STREQ(grid_.GetItemText(0, c), titles[c]);
  EXPECT_EQ(grid_.GetColumnWidth(0), 80);
  EXPECT_EQ(grid_.FindGridColumn(kColActions), 2);
  EXPECT_EQ(grid_.FindGridColumn(12345), -1);
  EXPECT_EQ(grid_.GetGridColumn(1)->GetID(), kColEmpty);
  EXPECT_EQ(grid_.GetGridColumn(3), nullptr);
  // No instances: only the header row.
  EXPECT_EQ(grid_.GetRowCount(), 1);
  EXPECT_EQ(grid_.first, 0);
  EXPECT_EQ(grid_.last, 0);
}

TEST(CommGridModelTest, ColumnsKnownByTitleIdsWithoutAWindow) {
  mt::ResetThread();
  mfc::AddStringResource(AfxGetInstanceHandle(), 61001, "Price");
  int framework = 0, document = 0;
  auto* pFramework = reinterpret_cast<Zelv::Plotwork::CFramework*>(&framework);
  auto* pDocument = reinterpret_cast<CDurozEvovarDocument*>(&document);
  CCommGridCtrl grid(pFramework, pDocument);
  EXPECT_EQ(grid.GetFramework(), pFramework);
  EXPECT_EQ(grid.GetDocument(), pDocument);
  struct Case {
    UINT id;
    bool visible;
    int width;
    const char* title;
    int shownWidth;
  };
  const Case cases[] = {
      {61001, true, 90, "Price", 90},
      {61002, true, 50, "", 50},      // no such string: an empty title
      {61001 + 7, false, 70, "", 0},  // hidden: keeps its place, width 0
  };
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    CGridColumnDefine* def = grid.AddGridColumn(c.id, c.visible, c.width, DT_RIGHT);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetID(), c.id);
    EXPECT_EQ(def->GetWidth(), c.width);
    EXPECT_STREQ(def->GetTitle(), c.title);
    EXPECT_STREQ(grid.GetItemText(0, i), c.title);
    EXPECT_EQ(grid.GetColumnWidth(i), c.shownWidth);
    EXPECT_EQ(grid.GetItemFormat(0, i) & (DT_CENTER | DT_RIGHT), static_cast<UINT>(DT_RIGHT));
    EXPECT_EQ(grid.GetGridColumn(i), def);
  }
  // Without a window every data row is "in view".
  int first = -1, last = -1;
  grid.GetDisplayPosition(first, last, 7);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 7);
  mt::ResetThread();
}

TEST_F(CommGridTest, OnlyTheRowsInViewAreFilledAndScrollingFillsTheNewOnes) {
  CreateGrid(100);
  ASSERT_EQ(grid_.GetRowCount(), 101);
  CRect client;
  grid_.GetClientRect(&client);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_GE(grid_.first, 0);
    ASSERT_LT(grid_.first, grid_.last);
    ASSERT_LT(grid_.last, 100);
    // The last data row in view shows at least partly; the next does not.
    CRect lastRow, nextRow;
    grid_.GetCellRect(grid_.last, 0, &lastRow);
    EXPECT_LT(lastRow.top, client.bottom);
    if (grid_.GetCellRect(grid_.last + 1, 0, &nextRow)) {
      EXPECT_GE(nextRow.top, client.bottom);
    }
    for (int i = grid_.first; i < grid_.last; ++i)
      EXPECT_EQ(std::string(grid_.GetItemText(i + 1, 0).GetString()), "s" + std::to_string(i));
    EXPECT_STREQ(grid_.GetItemText(grid_.last + 1, 0), "");
    EXPECT_NE(dynamic_cast<CGridActionCell*>(grid_.GetCell(grid_.first + 1, 2)), nullptr);
  };
  EXPECT_EQ(grid_.first, 0);
  check("at the top");
  const int before = grid_.refreshes;
  const int firstBefore = grid_.first;
  grid_.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  mt::Pump();
  EXPECT_GT(grid_.refreshes, before);
  EXPECT_GT(grid_.first, firstBefore);
  check("a page down");
  // A move that keeps the view does not refresh.
  const int refreshes = grid_.refreshes;
  grid_.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  EXPECT_EQ(grid_.refreshes, refreshes);
}

// A view moved from code (EnsureVisible, as a view that follows its newest
// row does), right after rows were added, fills the rows it brings into
// view and shows the last one whole.
TEST_F(CommGridTest, RowsBroughtIntoViewFromCodeAreFilled) {
  CreateGrid(100);
  for (int i = 100; i < 150; ++i) grid_.names.push_back("s" + std::to_string(i));
  grid_.RefreshData();
  grid_.EnsureVisible(150, 0);
  EXPECT_EQ(grid_.last, 150);
  EXPECT_STREQ(grid_.GetItemText(150, 0), "s149");
  EXPECT_STREQ(grid_.GetItemText(grid_.first + 1, 0), ("s" + std::to_string(grid_.first)).c_str());
  CRect client, lastRow;
  grid_.GetClientRect(&client);
  ASSERT_TRUE(grid_.GetCellRect(150, 0, &lastRow));
  EXPECT_LE(lastRow.bottom, client.bottom);
}

TEST_F(CommGridTest, AClickOnAnActionButtonReachesTheViewOnce) {
  CreateGrid(3);
  // Sized to its cells, the actions column shows every button whole.
  grid_.SetColumnWidth(2, 10);
  grid_.AutoSizeColumn(2, GVS_DATA);
  grid_.Invalidate();
  mt::Pump();
  for (int i = 0; i < 3; ++i) {
    CRect rc;
    grid_.GetCellRect(1, 2, &rc);
    const CRect b = Button(0, i);
    EXPECT_FALSE(b.IsRectEmpty());
    EXPECT_LE(b.right, rc.right);
  }
  const CRect b1 = Button(1, 1);
  ASSERT_FALSE(b1.IsRectEmpty());
  ClickAt(b1.CenterPoint());
  ASSERT_EQ(grid_.ops.size(), 1u);
  EXPECT_EQ(grid_.ops[0].action, static_cast<int>(kActStop));
  EXPECT_EQ(grid_.ops[0].row, 2);
  EXPECT_EQ(grid_.ops[0].col, 2);
  // A second click at once (a double click) is a second click.
  ClickAt(b1.CenterPoint());
  ASSERT_EQ(grid_.ops.size(), 2u);
  EXPECT_EQ(grid_.ops[1].action, static_cast<int>(kActStop));
  mt::Advance(2000);

  // Between two buttons, and a press on one released over another: nothing.
  grid_.ops.clear();
  const CRect b0 = Button(0, 0), b2 = Button(0, 1);
  ClickAt(CPoint((b0.right + b2.left) / 2, b0.CenterPoint().y));
  const CPoint p0 = Screen(b0.CenterPoint()), p2 = Screen(b2.CenterPoint());
  mt::MouseMove(p0.x, p0.y);
  mt::MouseDown(mt::Button::kLeft, p0.x, p0.y);
  mt::MouseMove(p2.x, p2.y);
  mt::MouseUp(mt::Button::kLeft, p2.x, p2.y);
  mt::Pump();
  EXPECT_TRUE(grid_.ops.empty());
  // The third action of the first row.
  ClickAt(Button(0, 2).CenterPoint());
  ASSERT_EQ(grid_.ops.size(), 1u);
  EXPECT_EQ(grid_.ops[0].action, static_cast<int>(kActRemove));
  EXPECT_EQ(grid_.ops[0].row, 1);
}

TEST_F(CommGridTest, ButtonsShowHoverAndPressInTheScheme) {
  CColorFontSetting cfs(0);
  grid_.SetColorFontSeting(&cfs);
  CreateGrid(2);
  const CRect b = Button(0, 0);
  const CPoint corner(b.left + 2, b.top + 2);  // inside the frame, clear of the label
  EXPECT_EQ(At(corner), cfs.GetColor(kClrButtonBk));
  const CPoint s = Screen(b.CenterPoint());
  mt::MouseMove(s.x, s.y);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrHotBk));
  mt::MouseDown(mt::Button::kLeft, s.x, s.y);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrPressedBk));
  mt::MouseUp(mt::Button::kLeft, s.x, s.y);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrHotBk));
  // A press released over another cell leaves the button released.
  grid_.ops.clear();
  mt::Advance(2000);  // not a double click
  mt::MouseDown(mt::Button::kLeft, s.x, s.y);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrPressedBk));
  const CPoint other = Screen(CPoint(10, b.CenterPoint().y));
  mt::MouseMove(other.x, other.y);
  mt::MouseUp(mt::Button::kLeft, other.x, other.y);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrButtonBk));
  EXPECT_TRUE(grid_.ops.empty());
  // Off the button, then out of the grid.
  mt::MouseMove(s.x, s.y);
  const CPoint off = Screen(CPoint(b.left + 2, b.bottom + 30));
  mt::MouseMove(off.x, off.y);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrButtonBk));
  mt::MouseMove(s.x, s.y);
  mt::MouseMove(390 + 100, 10);
  mt::Pump();
  EXPECT_EQ(At(corner), cfs.GetColor(kClrButtonBk));
}

TEST_F(CommGridTest, TheSchemeColoursCellsHeaderAndLinesAndFollowsSwitches) {
  CreateGrid(2);
  CRect data, header;
  grid_.GetCellRect(1, 0, &data);
  grid_.GetCellRect(0, 0, &header);
  const CPoint inData(data.right - 4, data.CenterPoint().y), inHeader(header.right - 6, header.CenterPoint().y);
  // Without a scheme: the system's colours.
  EXPECT_EQ(At(inData), ::GetSysColor(COLOR_WINDOW));
  CColorFontSetting cfs(0);
  grid_.SetColorFontSeting(&cfs);
  mt::Pump();
  for (int scheme : {0, 1}) {
    SCOPED_TRACE(scheme);
    cfs.SetColorScheme(scheme);
    mt::Pump();
    const ColorScheme& s = BuiltInScheme(scheme);
    EXPECT_EQ(At(inData), s.colors[kClrWindowBk]);
    EXPECT_EQ(At(inHeader), s.colors[kClrHeaderBk]);
    EXPECT_EQ(grid_.GetGridLineColor(), s.colors[kClrGridLine]);
    EXPECT_EQ(grid_.GetTextColor(), s.colors[kClrWindowText]);
  }
}

// Cells a view coloured with the grid's colours when it filled them take the
// new scheme's at a switch: the rows in view are filled again.
TEST_F(CommGridTest, CellsFilledInTheGridsColoursTakeTheNewSchemeAtASwitch) {
  grid_.colourCells = true;
  CColorFontSetting cfs(0);
  grid_.SetColorFontSeting(&cfs);
  CreateGrid(2);
  CRect data;
  grid_.GetCellRect(1, 0, &data);
  const CPoint inData(data.right - 4, data.CenterPoint().y);
  ASSERT_EQ(grid_.GetCell(1, 0)->GetBackClr(), BuiltInScheme(0).colors[kClrWindowBk]);
  cfs.SetColorScheme(1);
  mt::Pump();
  const COLORREF now = BuiltInScheme(1).colors[kClrWindowBk];
  EXPECT_EQ(grid_.GetCell(1, 0)->GetBackClr(), now);
  EXPECT_EQ(grid_.GetCell(2, 1)->GetBackClr(), now);
  EXPECT_EQ(At(inData), now);
}

TEST_F(CommGridTest, KeysReachTheViewBeforeTheGridMoves) {
  CreateGrid(5);
  grid_.SetFocus();
  grid_.SetFocusCell(2, 0);
  mt::Key(VK_UP);  // taken by the view
  mt::Pump();
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(2, 0));
  mt::Key(VK_DOWN);  // left to the grid
  mt::Pump();
  EXPECT_EQ(grid_.GetFocusCell(), CCellID(3, 0));
  EXPECT_EQ(grid_.keys, (std::vector<UINT>{VK_UP, VK_DOWN}));
}

}  // namespace

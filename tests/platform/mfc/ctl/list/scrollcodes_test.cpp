// zelv-sanitize: asan
// The scroll-bar codes of the list view and the tree view: each code moves
// the first row shown (vertically) or the pixels scrolled (horizontally) by
// a line, a page, to either end or to the bar's own position, clamped to
// what the content allows; a code the views do not scroll by changes
// nothing. The wheel moves three rows a whole notch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../ctl_test_util.h"
#include "mfc/afxctl_listview.h"
#include "mfc/afxctl_treeview.h"

namespace {

using ctltest::Parent;

constexpr UINT kNotAScroll = SB_ENDSCROLL;

// A vertical case: the first row shown before, the code, and the first row
// expected from the rows a page holds and the last first row there can be.
struct VerticalCase {
  const char* name;
  int start;
  UINT code;
  int (*expect)(int perPage, int lastTop);
};

const VerticalCase kVertical[] = {
    {"line down", 0, SB_LINEDOWN, [](int, int) { return 1; }},
    {"line up", 5, SB_LINEUP, [](int, int) { return 4; }},
    {"line up at the top", 0, SB_LINEUP, [](int, int) { return 0; }},
    {"page down", 0, SB_PAGEDOWN, [](int per, int) { return per; }},
    {"page up", 10, SB_PAGEUP, [](int per, int) { return 10 - per; }},
    {"page down at the end", 40, SB_PAGEDOWN, [](int, int last) { return last; }},
    {"top", 7, SB_TOP, [](int, int) { return 0; }},
    {"bottom", 0, SB_BOTTOM, [](int, int last) { return last; }},
    {"thumb without a drag", 6, SB_THUMBPOSITION, [](int, int) { return 6; }},
    {"not a scroll", 6, kNotAScroll, [](int, int) { return 6; }},
};

class ScrollCodesTest : public ctltest::CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    parent_ = std::make_unique<Parent>(0, 0, 400, 300);
  }
  void TearDown() override {
    parent_.reset();
    CtlTest::TearDown();
  }
  HWND Make(const char* cls, DWORD style, int w, int h) {
    return ctltest::Make(cls, "", style, 10, 10, w, h, parent_->hwnd, 7);
  }
  // Whole notches of the wheel move three rows; partial turns add up.
  static void CheckWheel(HWND h, const std::function<int()>& top) {
    const int start = top();
    auto wheel = [h](int delta) {
      ::SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), MAKELPARAM(50, 50));
    };
    wheel(-WHEEL_DELTA);
    EXPECT_EQ(top(), start + 3);
    wheel(WHEEL_DELTA / 2);
    EXPECT_EQ(top(), start + 3);
    wheel(WHEEL_DELTA / 2);
    EXPECT_EQ(top(), start);
    wheel(2 * WHEEL_DELTA);
    EXPECT_EQ(top(), start - 6);
  }
  static int ClientWidth(HWND h) {
    RECT r{};
    ::GetClientRect(h, &r);
    return r.right;
  }
  std::unique_ptr<Parent> parent_;
};

TEST_F(ScrollCodesTest, TheListViewMovesByEachCode) {
  constexpr int kRows = 50;
  HWND h = Make(WC_LISTVIEW, LVS_REPORT, 300, 200);
  CListCtrl l;
  l.Attach(h);
  for (int c = 0; c < 3; ++c) l.InsertColumn(c, "Column", LVCFMT_LEFT, 200);
  for (int i = 0; i < kRows; ++i) l.InsertItem(i, ("r" + std::to_string(i)).c_str());
  CRect row;
  ASSERT_TRUE(l.GetItemRect(0, &row, LVIR_BOUNDS));
  const int rowH = row.Height();
  const int per = l.GetCountPerPage();
  // The page cases need a page between 6 and 10 rows: 10 above the top
  // page, the end within a page of row 40.
  ASSERT_GT(per, 5);
  ASSERT_LE(per, 10);
  auto top = [&] { return static_cast<int>(::SendMessage(h, LVM_GETTOPINDEX, 0, 0)); };
  auto scrolledX = [&] {
    CRect r;
    l.GetItemRect(0, &r, LVIR_BOUNDS);
    return -r.left;
  };
  auto scrollTo = [&](int first, int x) {
    ::SendMessage(h, LVM_SCROLL, static_cast<WPARAM>(x - scrolledX()), (first - top()) * rowH);
  };

  for (const VerticalCase& c : kVertical) {
    SCOPED_TRACE(c.name);
    scrollTo(c.start, 0);
    ASSERT_EQ(top(), c.start);
    ::SendMessage(h, WM_VSCROLL, c.code, 0);
    EXPECT_EQ(top(), c.expect(per, kRows - per));
  }
  scrollTo(10, 0);
  CheckWheel(h, top);

  // Horizontally: pixels, with the whole width of the columns as the end.
  scrollTo(0, 0);
  const int page = ClientWidth(h), lastX = 600 - page;
  ASSERT_GT(lastX, page);
  struct {
    const char* name;
    int start;
    UINT code;
    int expect;
  } horizontal[] = {
      {"right", 0, SB_RIGHT, lastX},       {"left", 30, SB_LEFT, 0},
      {"page right", 0, SB_PAGERIGHT, page}, {"page left", lastX, SB_PAGELEFT, lastX - page},
      {"page right at the end", lastX - 5, SB_PAGERIGHT, lastX}, {"not a scroll", 30, kNotAScroll, 30},
  };
  for (const auto& c : horizontal) {
    SCOPED_TRACE(c.name);
    scrollTo(0, c.start);
    ASSERT_EQ(scrolledX(), c.start);
    ::SendMessage(h, WM_HSCROLL, c.code, 0);
    EXPECT_EQ(scrolledX(), c.expect);
    EXPECT_EQ(top(), 0);
  }
  // A line is the same step either way.
  scrollTo(0, 40);
  ::SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  const int step = scrolledX() - 40;
  EXPECT_GT(step, 0);
  ::SendMessage(h, WM_HSCROLL, SB_LINELEFT, 0);
  ::SendMessage(h, WM_HSCROLL, SB_LINELEFT, 0);
  EXPECT_EQ(scrolledX(), 40 - step);
  l.Detach();
}

TEST_F(ScrollCodesTest, TheTreeViewMovesByEachCode) {
  constexpr int kItems = 50;
  HWND h = Make(WC_TREEVIEW, TVS_HASLINES, 200, 150);
  CTreeCtrl t;
  t.Attach(h);
  std::vector<HTREEITEM> items;
  const std::string longText(60, 'W');
  for (int i = 0; i < kItems; ++i) items.push_back(t.InsertItem((longText + std::to_string(i)).c_str()));
  const int per = static_cast<int>(t.GetVisibleCount());
  ASSERT_GT(per, 5);
  ASSERT_LE(per, 10);
  auto top = [&] {
    const HTREEITEM first = t.GetFirstVisibleItem();
    return static_cast<int>(std::find(items.begin(), items.end(), first) - items.begin());
  };
  auto labelLeft = [&] {
    CRect r;
    t.GetItemRect(items[static_cast<std::size_t>(top())], &r, TRUE);
    return r.left;
  };
  const int homeLeft = labelLeft();
  auto scrolledX = [&] { return homeLeft - labelLeft(); };

  for (const VerticalCase& c : kVertical) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(t.SelectSetFirstVisible(items[static_cast<std::size_t>(c.start)]));
    ASSERT_EQ(top(), c.start);
    ::SendMessage(h, WM_VSCROLL, c.code, 0);
    EXPECT_EQ(top(), c.expect(per, kItems - per));
  }
  ASSERT_TRUE(t.SelectSetFirstVisible(items[10]));
  CheckWheel(h, top);

  // Horizontally: a line is the indent, a page the client's width, the end
  // where the widest label ends.
  ::SendMessage(h, WM_VSCROLL, SB_TOP, 0);
  ::SendMessage(h, WM_HSCROLL, SB_RIGHT, 0);
  const int lastX = scrolledX();
  const int page = ClientWidth(h), indent = static_cast<int>(t.GetIndent());
  ASSERT_GT(lastX, page);
  ASSERT_GT(indent, 0);
  auto from = [&](int lines) {
    ::SendMessage(h, WM_HSCROLL, SB_LEFT, 0);
    for (int i = 0; i < lines; ++i) ::SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  };
  struct {
    const char* name;
    int startLines;
    UINT code;
    int expect;
  } horizontal[] = {
      {"line right", 0, SB_LINERIGHT, indent}, {"line left", 2, SB_LINELEFT, indent},
      {"page right", 0, SB_PAGERIGHT, page},   {"page left", 1, SB_PAGELEFT, 0},
      {"left", 2, SB_LEFT, 0},                 {"not a scroll", 2, kNotAScroll, 2 * indent},
  };
  for (const auto& c : horizontal) {
    SCOPED_TRACE(c.name);
    from(c.startLines);
    ASSERT_EQ(scrolledX(), c.startLines * indent);
    ::SendMessage(h, WM_HSCROLL, c.code, 0);
    EXPECT_EQ(scrolledX(), c.expect);
    EXPECT_EQ(top(), 0);
  }
  t.Detach();
}

}  // namespace

// zelv-sanitize: asan
// The report list view and its header: columns, items, states and their
// notifications, geometry and hit tests, scrolling, the mouse, label
// editing, painting, and a list destroyed inside its own notification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../ctl_test_util.h"
#include "mfc/afxctl_listview.h"

namespace {

using ctltest::Parent;

constexpr int kX = 10, kY = 10;  // the list's place in its parent (and on the screen)
constexpr int kW = 300, kH = 200;

struct Change {
  UINT code;
  int item;
  UINT oldState, newState;
};

class ListTest : public ctltest::CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    parent_ = std::make_unique<Parent>(0, 0, 400, 300);
    font_ = ::CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  }
  void TearDown() override {
    parent_.reset();
    ::DeleteObject(font_);
    CtlTest::TearDown();
  }
  HWND MakeList(DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS) {
    HWND h = ctltest::Make(WC_LISTVIEW, "", style, kX, kY, kW, kH, parent_->hwnd, 7);
    ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return h;
  }
  // Three columns (60, 80, 100 wide) and n rows "r<i>" with subitems.
  void Fill(CListCtrl& l, int n) {
    l.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
    l.InsertColumn(1, "Price", LVCFMT_RIGHT, 80);
    l.InsertColumn(2, "Qty", LVCFMT_LEFT, 100);
    for (int i = 0; i < n; ++i) {
      l.InsertItem(i, ("r" + std::to_string(i)).c_str());
      l.SetItemText(i, 1, ("p" + std::to_string(i)).c_str());
      l.SetItemText(i, 2, ("q" + std::to_string(i)).c_str());
      l.SetItemData(i, 100 + i);
    }
  }
  // Records the list's state changes (and answers ITEMCHANGING with refuse).
  void RecordChanges(HWND list, bool refuse = false) {
    parent_->hook = [this, list, refuse](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
      if (m != WM_NOTIFY) return false;
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      if (nm->hdr.hwndFrom != list) return false;
      if (nm->hdr.code == LVN_ITEMCHANGING || nm->hdr.code == LVN_ITEMCHANGED) {
        changes_.push_back({nm->hdr.code, nm->iItem, nm->uOldState, nm->uNewState});
        if (refuse && nm->hdr.code == LVN_ITEMCHANGING) {
          *r = TRUE;
          return true;
        }
      }
      return false;
    };
  }
  static POINT Screen(const RECT& r, int dx = 2, int dy = 2) { return POINT{kX + r.left + dx, kY + r.top + dy}; }

  std::unique_ptr<Parent> parent_;
  HFONT font_ = nullptr;
  std::vector<Change> changes_;
};

TEST_F(ListTest, ColumnsItemsAndSubitemsKeepTheirCells) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 3);
  EXPECT_EQ(l.GetHeaderCtrl()->GetItemCount(), 3);
  EXPECT_EQ(l.GetColumnWidth(0), 60);
  EXPECT_EQ(l.GetColumnWidth(2), 100);
  EXPECT_EQ(l.GetColumnWidth(9), 0);
  EXPECT_EQ(l.GetItemCount(), 3);
  EXPECT_EQ(l.GetItemText(1, 0), "r1");
  EXPECT_EQ(l.GetItemText(1, 2), "q1");
  EXPECT_EQ(l.GetItemData(2), 102u);
  // An item inserted in the middle moves the later ones down with their cells.
  EXPECT_EQ(l.InsertItem(1, "\xD6\xD0\xCE\xC4"), 1);  // 中文
  EXPECT_EQ(l.GetItemText(1, 0), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(l.GetItemText(2, 2), "q1");
  EXPECT_EQ(l.GetItemData(2), 101u);
  // A column deleted takes its subitems; the later column's move in.
  EXPECT_TRUE(l.DeleteColumn(1));
  EXPECT_EQ(l.GetHeaderCtrl()->GetItemCount(), 2);
  EXPECT_EQ(l.GetItemText(2, 1), "q1");
  EXPECT_EQ(l.GetColumnWidth(1), 100);
  // A column inserted between shifts the subitems right.
  EXPECT_EQ(l.InsertColumn(1, "New", LVCFMT_LEFT, 40), 1);
  EXPECT_EQ(l.GetItemText(2, 1), "");
  EXPECT_EQ(l.GetItemText(2, 2), "q1");
  // Subitems past the columns are refused; texts of any length come back whole.
  EXPECT_FALSE(l.SetItemText(0, 5, "x"));
  const std::string longText(3000, 'x');
  EXPECT_TRUE(l.SetItemText(0, 0, longText.c_str()));
  EXPECT_EQ(std::string(l.GetItemText(0, 0)), longText);
  l.Detach();
}

TEST_F(ListTest, TextIntoASmallBufferNeverSplitsACharacter) {
  CListCtrl l;
  l.Attach(MakeList());
  l.InsertColumn(0, "A", LVCFMT_LEFT, 60);
  l.InsertItem(0, "a\xD6\xD0\xCE\xC4");  // a中文: 5 bytes
  struct Case {
    int cap;
    const char* want;
  };
  for (const Case& c : {Case{1, ""}, Case{2, "a"}, Case{3, "a"}, Case{4, "a\xD6\xD0"}, Case{5, "a\xD6\xD0"},
                        Case{6, "a\xD6\xD0\xCE\xC4"}}) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    const int n = l.GetItemText(0, 0, buf, c.cap);
    EXPECT_STREQ(buf, c.want) << c.cap;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.want))) << c.cap;
    EXPECT_EQ(buf[c.cap], '#') << "wrote past the buffer at " << c.cap;
  }
  l.Detach();
}

TEST_F(ListTest, StateChangesAreAnnouncedAndCanBeRefused) {
  CListCtrl l;
  l.Attach(MakeList(LVS_REPORT | LVS_SINGLESEL));
  Fill(l, 3);
  RecordChanges(l.m_hWnd);
  l.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  changes_.clear();
  // The focus and the single selection move: the old item gives them up first.
  l.SetItemState(2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  const std::vector<Change> want = {
      {LVN_ITEMCHANGING, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_SELECTED},
      {LVN_ITEMCHANGED, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_SELECTED},
      {LVN_ITEMCHANGING, 0, LVIS_SELECTED, 0},
      {LVN_ITEMCHANGED, 0, LVIS_SELECTED, 0},
      {LVN_ITEMCHANGING, 2, 0, LVIS_FOCUSED | LVIS_SELECTED},
      {LVN_ITEMCHANGED, 2, 0, LVIS_FOCUSED | LVIS_SELECTED},
  };
  ASSERT_EQ(changes_.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(changes_[i].code, want[i].code) << i;
    EXPECT_EQ(changes_[i].item, want[i].item) << i;
    EXPECT_EQ(changes_[i].oldState, want[i].oldState) << i;
    EXPECT_EQ(changes_[i].newState, want[i].newState) << i;
  }
  EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), 2);
  EXPECT_EQ(l.GetSelectedCount(), 1u);
  // A parent that refuses the change keeps the state as it was.
  RecordChanges(l.m_hWnd, true);
  EXPECT_FALSE(l.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(l.GetItemState(1, LVIS_SELECTED), 0u);
  EXPECT_EQ(l.GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  l.Detach();
}

TEST_F(ListTest, SelectedItemsComeInIndexOrder) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 5);
  for (int i : {3, 1, 4}) l.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<int> got;
  for (POSITION pos = l.GetFirstSelectedItemPosition(); pos;) got.push_back(l.GetNextSelectedItem(pos));
  EXPECT_EQ(got, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(l.GetSelectedCount(), 3u);
  l.SetItemState(-1, 0, LVIS_SELECTED);
  EXPECT_EQ(l.GetFirstSelectedItemPosition(), nullptr);
  l.Detach();
}

TEST_F(ListTest, ItemRectanglesAndHitTests) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 4);
  CRect b0, b1, label;
  ASSERT_TRUE(l.GetItemRect(0, &b0, LVIR_BOUNDS));
  ASSERT_TRUE(l.GetItemRect(1, &b1, LVIR_BOUNDS));
  const int rowH = b0.Height();
  EXPECT_EQ(rowH, 12 + 4);  // the font's height and the row's padding
  EXPECT_EQ(b1.top, b0.bottom);
  EXPECT_EQ(b0.left, 0);
  EXPECT_EQ(b0.right, 240);  // the three columns
  RECT hr;
  ASSERT_TRUE(l.GetHeaderCtrl()->GetItemRect(0, &hr));
  EXPECT_EQ(b0.top, hr.bottom);  // rows start under the header
  ASSERT_TRUE(l.GetItemRect(0, &label, LVIR_LABEL));
  EXPECT_EQ(label.right, 60);
  CRect sub;
  ASSERT_TRUE(l.GetSubItemRect(1, 2, LVIR_BOUNDS, sub));
  EXPECT_EQ(sub.left, 140);
  EXPECT_EQ(sub.right, 240);
  EXPECT_EQ(sub.top, b1.top);
  EXPECT_FALSE(l.GetItemRect(4, &b0, LVIR_BOUNDS));

  struct Case {
    POINT pt;
    int item, sub;
    UINT flags;
  };
  const int y0 = b0.top + 2, y3 = b0.top + 3 * rowH + 2;
  const Case cases[] = {
      {{5, y0}, 0, 0, LVHT_ONITEMLABEL},
      {{150, y3}, 3, 2, LVHT_ONITEMLABEL},
      {{70, y0 + rowH}, 1, 1, LVHT_ONITEMLABEL},
      {{250, y0}, -1, -1, LVHT_NOWHERE},           // right of the last column
      {{5, y0 + 4 * rowH}, -1, -1, LVHT_NOWHERE},  // below the last row
      {{5, 2}, -1, -1, LVHT_NOWHERE},              // on the header
      {{5, -3}, -1, -1, LVHT_ABOVE},
      {{kW + 5, y0}, -1, -1, LVHT_TORIGHT},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO ht{};
    ht.pt = c.pt;
    EXPECT_EQ(l.SubItemHitTest(&ht), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.iSubItem, c.sub) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y;
    UINT flags = 0;
    EXPECT_EQ(l.HitTest(CPoint(c.pt), &flags), c.item);
  }
  l.Detach();
}

TEST_F(ListTest, ScrollingGoesByWholeRowsAndBringsItemsIntoView) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 40);
  mfc::testing::Pump();
  CRect b;
  l.GetItemRect(0, &b, LVIR_BOUNDS);
  const int rowH = b.Height();
  const int page = l.GetCountPerPage();
  EXPECT_GT(page, 3);
  EXPECT_LT(page, 40);
  // More rows than fit: the vertical bar shows.
  EXPECT_TRUE(l.GetStyle() & WS_VSCROLL);
  EXPECT_FALSE(l.GetStyle() & WS_HSCROLL);
  struct Case {
    int dy;
    int top;
  };
  // dy is rounded to the nearest whole row; the view stops at the last page.
  for (const Case& c : {Case{rowH * 2, 2}, Case{rowH / 2 + 1, 3}, Case{-(rowH / 2 - 1), 3}, Case{-rowH * 10, 0},
                        Case{rowH * 100, 40 - page}}) {
    EXPECT_TRUE(l.Scroll(CSize(0, c.dy)));
    EXPECT_EQ(l.GetTopIndex(), c.top) << c.dy;
  }
  l.Scroll(CSize(0, -rowH * 100));
  EXPECT_TRUE(l.EnsureVisible(30, FALSE));
  EXPECT_EQ(l.GetTopIndex(), 30 - page + 1);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(::GetScrollInfo(l.m_hWnd, SB_VERT, &si));  // the standard bar's values follow the view
  EXPECT_EQ(si.nPos, 30 - page + 1);
  EXPECT_EQ(si.nMax, 39);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  CRect r30;
  l.GetItemRect(30, &r30, LVIR_BOUNDS);
  CRect cl;
  l.GetClientRect(&cl);
  EXPECT_LE(r30.bottom, cl.bottom);
  EXPECT_TRUE(l.EnsureVisible(5, FALSE));
  EXPECT_EQ(l.GetTopIndex(), 5);
  EXPECT_FALSE(l.EnsureVisible(40, FALSE));
  // Wide columns give a horizontal bar; the header moves with the columns.
  l.SetColumnWidth(2, 400);
  EXPECT_TRUE(l.GetStyle() & WS_HSCROLL);
  l.Scroll(CSize(30, 0));
  CRect hdr;
  l.GetHeaderCtrl()->GetWindowRect(&hdr);
  EXPECT_EQ(hdr.left, kX - 30);
  l.GetItemRect(5, &b, LVIR_BOUNDS);
  EXPECT_EQ(b.left, -30);
  l.Detach();
}

TEST_F(ListTest, TheFrameScrollBarScrollsTheList) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 40);
  mfc::testing::Pump();
  CRect cl;
  l.GetClientRect(&cl);
  // The down arrow at the bottom of the vertical bar: one row per press, and
  // again while held.
  const int x = kX + cl.right + ::GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int y = kY + cl.bottom - ::GetSystemMetrics(SM_CYVSCROLL) / 2;
  mfc::testing::Click(x, y);
  mfc::testing::Pump();
  EXPECT_EQ(l.GetTopIndex(), 1);
  mfc::testing::MouseDown(mfc::testing::Button::kLeft, x, y);
  mfc::testing::Pump();
  mfc::testing::Advance(mfc::ctl::kRepeatDelay + 2 * mfc::ctl::kRepeatPeriod + 5);
  mfc::testing::MouseUp(mfc::testing::Button::kLeft, x, y);
  mfc::testing::Pump();
  EXPECT_EQ(l.GetTopIndex(), 1 + 1 + 3);
  l.Detach();
}

// A list subclass that looks at the focus after the default click handling,
// as in-place editing lists do.
class CProbeList : public CListCtrl {
 public:
  int focusedAfterDefault = -2;
  int clicksBeforeRelease = -1;
  Parent* parent = nullptr;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    Default();
    focusedAfterDefault = GetNextItem(-1, LVNI_FOCUSED);
    clicksBeforeRelease = parent->Count(WM_NOTIFY, NM_CLICK);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProbeList, CListCtrl)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(ListTest, AClickSelectsAndFocusesInsideTheDefaultHandling) {
  CProbeList l;
  l.parent = parent_.get();
  ASSERT_TRUE(l.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(kX, kY, kX + kW, kY + kH), CWnd::FromHandle(parent_->hwnd), 7));
  l.SetFont(CFont::FromHandle(font_), FALSE);
  Fill(l, 5);
  CRect r2;
  l.GetItemRect(2, &r2, LVIR_BOUNDS);
  const POINT p = Screen(r2, 150);
  mfc::testing::Click(p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(l.focusedAfterDefault, 2);
  EXPECT_EQ(l.clicksBeforeRelease, 0);  // NM_CLICK waits for the release
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_CLICK), 1);
  EXPECT_EQ(::GetFocus(), l.m_hWnd);
}

TEST_F(ListTest, ModifierKeysExtendOrToggleTheSelection) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 6);
  auto click = [&](int item, std::vector<int> keys) {
    CRect r;
    l.GetItemRect(item, &r, LVIR_BOUNDS);
    const POINT p = Screen(r);
    for (int k : keys) mfc::testing::KeyDown(k);
    mfc::testing::Click(p.x, p.y);
    for (int k : keys) mfc::testing::KeyUp(k);
    mfc::testing::Pump();
    mfc::testing::Advance(::GetDoubleClickTime() + 1);  // no double clicks between the steps
  };
  auto selected = [&] {
    std::vector<int> s;
    for (int i = 0; i < l.GetItemCount(); ++i)
      if (l.GetItemState(i, LVIS_SELECTED)) s.push_back(i);
    return s;
  };
  click(1, {});
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  click(4, {VK_SHIFT});
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), 4);
  click(2, {VK_CONTROL});
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 4}));
  click(5, {});
  EXPECT_EQ(selected(), (std::vector<int>{5}));
  // Below the rows: the selection goes, the focus stays.
  mfc::testing::Click(kX + 5, kY + kH - 5);
  mfc::testing::Pump();
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(l.GetNextItem(-1, LVNI_FOCUSED), 5);
  // Keys move the focus and the selection.
  mfc::testing::Key(VK_UP);
  mfc::testing::Pump();
  EXPECT_EQ(selected(), (std::vector<int>{4}));
  l.Detach();
}

TEST_F(ListTest, ARightClickNotifiesOnReleaseAndAsksForAContextMenu) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 3);
  int menus = 0;
  LRESULT answer = 0;
  parent_->hook = [&](UINT m, WPARAM w, LPARAM lp, LRESULT* r) {
    if (m == WM_CONTEXTMENU && reinterpret_cast<HWND>(w) == l.m_hWnd) ++menus;
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == NM_RCLICK) {
      *r = answer;
      return true;
    }
    return false;
  };
  CRect r1;
  l.GetItemRect(1, &r1, LVIR_BOUNDS);
  const POINT p = Screen(r1);
  mfc::testing::MouseDown(mfc::testing::Button::kRight, p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_RCLICK), 0);
  EXPECT_TRUE(l.GetItemState(1, LVIS_SELECTED));
  mfc::testing::MouseUp(mfc::testing::Button::kRight, p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_RCLICK), 1);
  EXPECT_EQ(menus, 1);
  answer = 1;  // an answered NM_RCLICK asks for no menu
  mfc::testing::Advance(::GetDoubleClickTime() + 1);  // not a double click
  mfc::testing::Click(p.x, p.y, mfc::testing::Button::kRight);
  mfc::testing::Pump();
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_RCLICK), 2);
  EXPECT_EQ(menus, 1);
  l.Detach();
}

class LabelEditTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    l_.Attach(MakeList(LVS_REPORT | LVS_EDITLABELS));
    Fill(l_, 3);
    parent_->hook = [this](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
      if (m != WM_NOTIFY) return false;
      auto* di = reinterpret_cast<NMLVDISPINFO*>(lp);
      if (di->hdr.code == LVN_BEGINLABELEDIT) {
        begun_.push_back(di->item.iItem);
        *r = refuseBegin_;
        return true;
      }
      if (di->hdr.code == LVN_ENDLABELEDIT) {
        ended_.push_back(di->item.pszText ? di->item.pszText : "<null>");
        *r = acceptEnd_;
        return true;
      }
      return false;
    };
  }
  void TearDown() override {
    parent_->hook = nullptr;
    l_.Detach();
    ListTest::TearDown();
  }
  POINT ItemPoint(int i) {
    CRect r;
    l_.GetItemRect(i, &r, LVIR_LABEL);
    return Screen(r);
  }
  void ClickItem(int i) {
    const POINT p = ItemPoint(i);
    mfc::testing::Click(p.x, p.y);
    mfc::testing::Pump();
  }
  CListCtrl l_;
  std::vector<int> begun_;
  std::vector<std::string> ended_;
  LRESULT refuseBegin_ = 0, acceptEnd_ = TRUE;
};

TEST_F(LabelEditTest, ASecondClickEditsAfterTheDoubleClickTime) {
  ClickItem(1);  // focuses the list and the item: no edit
  mfc::testing::Advance(::GetDoubleClickTime() + 10);
  EXPECT_TRUE(begun_.empty());
  ClickItem(1);  // the focused item of the focused list
  mfc::testing::Advance(::GetDoubleClickTime() - 10);
  EXPECT_TRUE(begun_.empty());
  mfc::testing::Advance(20);
  ASSERT_EQ(begun_, std::vector<int>{1});
  HWND e = reinterpret_cast<HWND>(l_.SendMessage(LVM_GETEDITCONTROL));
  ASSERT_TRUE(::IsWindow(e));
  EXPECT_EQ(::GetFocus(), e);
  EXPECT_EQ(ctltest::Text(e), "r1");
  // The text is all selected: typing replaces it, Enter ends the edit.
  for (char c : std::string("ab")) mfc::testing::Char(static_cast<unsigned char>(c));
  mfc::testing::Key(VK_RETURN);
  mfc::testing::Pump();
  EXPECT_EQ(ended_, std::vector<std::string>{"ab"});
  EXPECT_EQ(l_.GetItemText(1, 0), "ab");
  EXPECT_FALSE(::IsWindow(e));
  EXPECT_EQ(::GetFocus(), l_.m_hWnd);
}

TEST_F(LabelEditTest, EscapeAndARefusedEndKeepTheLabel) {
  ClickItem(0);
  mfc::testing::Advance(::GetDoubleClickTime() + 10);
  HWND e = l_.EditLabel(0)->m_hWnd;
  ASSERT_TRUE(::IsWindow(e));
  mfc::testing::Char('z');
  mfc::testing::Key(VK_ESCAPE);
  mfc::testing::Pump();
  EXPECT_EQ(ended_, std::vector<std::string>{"<null>"});
  EXPECT_EQ(l_.GetItemText(0, 0), "r0");
  acceptEnd_ = FALSE;
  e = l_.EditLabel(0)->m_hWnd;
  mfc::testing::Char('z');
  mfc::testing::Pump();
  ::SetFocus(parent_->hwnd);  // losing the focus ends the edit with its text
  mfc::testing::Pump();
  EXPECT_EQ(ended_.back(), "z");
  EXPECT_EQ(l_.GetItemText(0, 0), "r0");
  EXPECT_FALSE(::IsWindow(e));
}

TEST_F(LabelEditTest, ADoubleClickAFocusLossOrARefusalCancelTheEdit) {
  ClickItem(2);
  mfc::testing::Advance(::GetDoubleClickTime() + 10);
  // A double click: the second click comes within the double-click time.
  const POINT p = ItemPoint(2);
  mfc::testing::Click(p.x, p.y);
  mfc::testing::Click(p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_DBLCLK), 1);
  mfc::testing::Advance(::GetDoubleClickTime() + 10);
  EXPECT_TRUE(begun_.empty());
  // The focus leaves before the time is up.
  ClickItem(2);
  ::SetFocus(parent_->hwnd);
  mfc::testing::Advance(::GetDoubleClickTime() + 10);
  EXPECT_TRUE(begun_.empty());
  // The parent refuses.
  ::SetFocus(l_.m_hWnd);
  refuseBegin_ = 1;
  ClickItem(2);
  mfc::testing::Advance(::GetDoubleClickTime() + 10);
  EXPECT_EQ(begun_, std::vector<int>{2});
  EXPECT_EQ(l_.SendMessage(LVM_GETEDITCONTROL), 0);
}

TEST_F(ListTest, HeaderDragsAndClicksReachTheList) {
  CListCtrl l;
  l.Attach(MakeList());
  Fill(l, 2);
  mfc::testing::Pump();
  CRect h0;
  l.GetHeaderCtrl()->GetItemRect(0, &h0);
  // Dragging the first divider 25 pixels to the right widens column 0.
  const int dx = kX + h0.right, dy = kY + h0.Height() / 2;
  mfc::testing::MouseDown(mfc::testing::Button::kLeft, dx, dy);
  mfc::testing::MouseMove(dx + 10, dy);
  mfc::testing::MouseMove(dx + 25, dy);
  mfc::testing::MouseUp(mfc::testing::Button::kLeft, dx + 25, dy);
  mfc::testing::Pump();
  EXPECT_EQ(l.GetColumnWidth(0), 85);
  CRect sub;
  l.GetSubItemRect(0, 1, LVIR_BOUNDS, sub);
  EXPECT_EQ(sub.left, 85);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, HDN_BEGINTRACK), 1);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, HDN_ENDTRACK), 1);
  // A parent that refuses the track keeps the width.
  parent_->hook = [](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == HDN_BEGINTRACK) {
      *r = TRUE;
      return true;
    }
    return false;
  };
  mfc::testing::MouseDown(mfc::testing::Button::kLeft, kX + 85, dy);
  mfc::testing::MouseMove(kX + 120, dy);
  mfc::testing::MouseUp(mfc::testing::Button::kLeft, kX + 120, dy);
  mfc::testing::Pump();
  EXPECT_EQ(l.GetColumnWidth(0), 85);
  // A click on a column's header is LVN_COLUMNCLICK with that column.
  int clicked = -1;
  parent_->hook = [&](UINT m, WPARAM, LPARAM lp, LRESULT*) {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
    if (m == WM_NOTIFY && nm->hdr.code == LVN_COLUMNCLICK) clicked = nm->iSubItem;
    return false;
  };
  mfc::testing::Click(kX + 85 + 40, dy);
  mfc::testing::Pump();
  EXPECT_EQ(clicked, 1);
  l.Detach();
}

TEST_F(ListTest, SelectionPaintsInTheSystemColours) {
  CListCtrl l;
  l.Attach(MakeList(LVS_REPORT | LVS_SHOWSELALWAYS));
  l.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  Fill(l, 4);
  l.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  CRect r0, r1;
  l.GetItemRect(0, &r0, LVIR_BOUNDS);
  l.GetItemRect(1, &r1, LVIR_BOUNDS);
  // A pixel of the Qty column, right of its text.
  auto at = [](const CRect& r) { return POINT{kX + r.right - 4, kY + r.top + r.Height() / 2}; };
  const POINT p0 = at(r0), p1 = at(r1);
  EXPECT_EQ(ctltest::ScreenPixel(p1.x, p1.y), ::GetSysColor(COLOR_3DFACE));  // shown without the focus
  EXPECT_EQ(ctltest::ScreenPixel(p0.x, p0.y), ::GetSysColor(COLOR_WINDOW));
  ::SetFocus(l.m_hWnd);
  EXPECT_EQ(ctltest::ScreenPixel(p1.x, p1.y), ::GetSysColor(COLOR_HIGHLIGHT));
  // The header's face.
  CRect h;
  l.GetHeaderCtrl()->GetItemRect(1, &h);
  EXPECT_EQ(ctltest::ScreenPixel(kX + h.left + h.Width() / 2, kY + 3), ::GetSysColor(COLOR_3DFACE));
  ctltest::Snapshot("listview_report");
  // Custom draw: the parent colours row 2's background.
  parent_->hook = [&](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
    if (m != WM_NOTIFY || cd->nmcd.hdr.code != NM_CUSTOMDRAW || cd->nmcd.hdr.hwndFrom != l.m_hWnd) return false;
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) *r = CDRF_NOTIFYITEMDRAW;
    else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 2) cd->clrTextBk = RGB(0, 128, 0);
    else *r = CDRF_DODEFAULT;
    return true;
  };
  l.Invalidate();
  CRect r2;
  l.GetItemRect(2, &r2, LVIR_BOUNDS);
  const POINT p2 = at(r2);
  EXPECT_EQ(ctltest::ScreenPixel(p2.x, p2.y), RGB(0, 128, 0));
  EXPECT_EQ(ctltest::ScreenPixel(p0.x, p0.y), ::GetSysColor(COLOR_WINDOW));
  l.Detach();
}

TEST_F(ListTest, AListDestroyedInsideItsOwnNotificationStopsCleanly) {
  HWND list = MakeList();
  CListCtrl l;
  l.Attach(list);
  Fill(l, 3);
  l.Detach();
  // The parent destroys the list when the click's first state change arrives.
  int deleted = 0;
  parent_->hook = [&](UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m != WM_NOTIFY) return false;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
    if (nm->hdr.code == LVN_DELETEITEM) ++deleted;
    if (nm->hdr.code == LVN_ITEMCHANGED && ::IsWindow(list)) ::DestroyWindow(list);
    return false;
  };
  RECT b{LVIR_BOUNDS, 0, 0, 0};
  ::SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  mfc::testing::Click(kX + 5, kY + b.top + 3);
  mfc::testing::Pump();
  EXPECT_FALSE(::IsWindow(list));
  EXPECT_EQ(deleted, 3);  // each item told as the window went
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_CLICK), 0);
  // The parent goes first: the list's last notifications reach a parent being torn down.
  HWND list2 = MakeList();
  LVITEM it{};
  it.mask = LVIF_TEXT;
  it.pszText = const_cast<char*>("x");
  ::SendMessage(list2, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
  parent_.reset();
  EXPECT_FALSE(::IsWindow(list2));
}

}  // namespace

// zelv-sanitize: asan
// The tree view: insertion and navigation, expansion and selection with
// their notifications, hit tests, state images, the right click, deletion,
// painting, and a tree destroyed inside its own notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ctl_test_util.h"
#include "mfc/afxctl_treeview.h"

namespace {

using ctltest::Parent;

constexpr int kX = 20, kY = 20;
constexpr DWORD kStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

struct Heard {
  UINT code;
  UINT action;
  std::string oldItem, newItem;
};

class TreeTest : public ctltest::CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    parent_ = std::make_unique<Parent>(0, 0, 400, 300);
    font_ = ::CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    t_.Attach(ctltest::Make(WC_TREEVIEW, "", kStyle, kX, kY, 200, 150, parent_->hwnd, 9));
    t_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Text of the items the notifications name, and the codes, in order.
    parent_->hook = [this](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
      if (m != WM_NOTIFY) return false;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(lp);
      if (nm->hdr.hwndFrom != t_.m_hWnd) return false;
      const UINT c = nm->hdr.code;
      if (c == TVN_ITEMEXPANDING || c == TVN_ITEMEXPANDED || c == TVN_SELCHANGING || c == TVN_SELCHANGED ||
          c == TVN_DELETEITEM) {
        heard_.push_back({c, nm->action, Name(nm->itemOld.hItem), Name(nm->itemNew.hItem)});
        if ((c == TVN_ITEMEXPANDING && refuseExpand_) || (c == TVN_SELCHANGING && refuseSelect_)) {
          *r = TRUE;
          return true;
        }
        if (onHeard_) onHeard_(c);
      }
      return false;
    };
  }
  void TearDown() override {
    parent_->hook = nullptr;
    t_.Detach();
    parent_.reset();
    ::DeleteObject(font_);
    CtlTest::TearDown();
  }
  std::string Name(HTREEITEM h) { return h ? std::string(t_.GetItemText(h)) : std::string("-"); }
  std::vector<std::string> Children(HTREEITEM p) {
    std::vector<std::string> v;
    for (HTREEITEM c = t_.GetChildItem(p); c; c = t_.GetNextSiblingItem(c)) v.push_back(Name(c));
    return v;
  }
  // A: A1 (A1a), A2; B
  void Build() {
    a_ = t_.InsertItem("A");
    a1_ = t_.InsertItem("A1", a_);
    a1a_ = t_.InsertItem("A1a", a1_);
    a2_ = t_.InsertItem("A2", a_);
    b_ = t_.InsertItem("B");
    heard_.clear();
  }
  POINT OnScreen(HTREEITEM h, int dx = 2) {
    CRect r;
    t_.GetItemRect(h, &r, TRUE);
    return POINT{kX + r.left + dx, kY + r.top + r.Height() / 2};
  }

  std::unique_ptr<Parent> parent_;
  HFONT font_ = nullptr;
  CTreeCtrl t_;
  HTREEITEM a_{}, a1_{}, a1a_{}, a2_{}, b_{};
  std::vector<Heard> heard_;
  bool refuseExpand_ = false, refuseSelect_ = false;
  std::function<void(UINT)> onHeard_;
};

TEST_F(TreeTest, InsertionPlacesItemsAndNavigationFindsThem) {
  HTREEITEM r = t_.InsertItem("root");
  HTREEITEM m = t_.InsertItem("m", r);
  t_.InsertItem("z", r);
  t_.InsertItem("a", r, TVI_FIRST);
  t_.InsertItem("n", r, m);
  t_.InsertItem("\xB0\xA1", r, TVI_SORT);  // 啊: GBK sorts after ASCII
  t_.InsertItem("B", r, TVI_SORT);          // before the first later text, without case
  EXPECT_EQ(Children(r), (std::vector<std::string>{"a", "B", "m", "n", "z", "\xB0\xA1"}));
  EXPECT_EQ(t_.GetRootItem(), r);
  EXPECT_EQ(t_.GetParentItem(m), r);
  EXPECT_EQ(t_.GetParentItem(r), nullptr);
  EXPECT_EQ(Name(t_.GetNextSiblingItem(m)), "n");
  EXPECT_EQ(Name(t_.GetPrevSiblingItem(m)), "B");
  EXPECT_EQ(t_.GetCount(), 7u);
  EXPECT_TRUE(t_.ItemHasChildren(r));
  EXPECT_FALSE(t_.ItemHasChildren(m));
  EXPECT_TRUE(t_.SetItemData(m, 0x1234));
  EXPECT_EQ(t_.GetItemData(m), 0x1234u);
  EXPECT_TRUE(t_.SetItemText(m, "\xD6\xD0"));
  EXPECT_EQ(Name(m), "\xD6\xD0");
  // Children of a collapsed item are not visible rows.
  EXPECT_EQ(t_.GetNextVisibleItem(r), nullptr);
  CRect rc;
  EXPECT_FALSE(t_.GetItemRect(m, &rc, FALSE));
  // A stale handle finds nothing.
  EXPECT_TRUE(t_.DeleteItem(m));
  EXPECT_EQ(t_.GetItemData(m), 0u);
  EXPECT_EQ(Name(m), "");
  EXPECT_FALSE(t_.SetItemText(m, "x"));
  EXPECT_EQ(t_.InsertItem("x", m), nullptr);
  EXPECT_EQ(t_.GetCount(), 6u);
}

TEST_F(TreeTest, TheExpandMessageNotifiesUntilTheItemWasExpandedOnce) {
  Build();
  EXPECT_TRUE(t_.Expand(a_, TVE_EXPAND));
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].code, TVN_ITEMEXPANDING);
  EXPECT_EQ(heard_[0].action, TVE_EXPAND);
  EXPECT_EQ(heard_[0].newItem, "A");
  EXPECT_EQ(heard_[1].code, TVN_ITEMEXPANDED);
  EXPECT_EQ(t_.GetItemState(a_, TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  heard_.clear();
  EXPECT_TRUE(t_.Expand(a_, TVE_COLLAPSE));
  EXPECT_TRUE(t_.Expand(a_, TVE_TOGGLE));
  EXPECT_TRUE(heard_.empty());
  EXPECT_TRUE(t_.GetItemState(a_, TVIS_EXPANDED));
  // Nothing to expand.
  EXPECT_FALSE(t_.Expand(b_, TVE_EXPAND));
  // A refused expansion leaves the item collapsed.
  refuseExpand_ = true;
  EXPECT_FALSE(t_.Expand(a1_, TVE_EXPAND));
  EXPECT_FALSE(t_.GetItemState(a1_, TVIS_EXPANDED));
  // The visible rows follow the expansion.
  refuseExpand_ = false;
  std::vector<std::string> rows;
  for (HTREEITEM h = t_.GetFirstVisibleItem(); h; h = t_.GetNextVisibleItem(h)) rows.push_back(Name(h));
  EXPECT_EQ(rows, (std::vector<std::string>{"A", "A1", "A2", "B"}));
}

TEST_F(TreeTest, TheUserExpandsWithTheButtonAndAlwaysNotifies) {
  Build();
  t_.Expand(a_, TVE_EXPAND);
  t_.Expand(a_, TVE_COLLAPSE);
  heard_.clear();
  // The button sits in the column left of the item's text.
  const POINT p = OnScreen(a_, -10);
  mfc::testing::Click(p.x, p.y);
  mfc::testing::Pump();
  EXPECT_TRUE(t_.GetItemState(a_, TVIS_EXPANDED));
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].code, TVN_ITEMEXPANDING);
  mfc::testing::Advance(::GetDoubleClickTime() + 1);
  // A double click on the text toggles too.
  const POINT q = OnScreen(a_);
  mfc::testing::Click(q.x, q.y);
  mfc::testing::Click(q.x, q.y);
  mfc::testing::Pump();
  EXPECT_FALSE(t_.GetItemState(a_, TVIS_EXPANDED));
  // Keys: Right expands, Right again goes to the first child, Left to the parent.
  mfc::testing::Key(VK_RIGHT);
  mfc::testing::Key(VK_RIGHT);
  mfc::testing::Pump();
  EXPECT_EQ(t_.GetSelectedItem(), a1_);
  mfc::testing::Key(VK_LEFT);
  mfc::testing::Pump();
  EXPECT_EQ(t_.GetSelectedItem(), a_);
}

TEST_F(TreeTest, SelectionIsAnnouncedRefusableAndRevealsTheItem) {
  Build();
  EXPECT_TRUE(t_.SelectItem(a1a_));
  // Selecting a hidden item expands its ancestors first.
  EXPECT_TRUE(t_.GetItemState(a_, TVIS_EXPANDED));
  EXPECT_TRUE(t_.GetItemState(a1_, TVIS_EXPANDED));
  EXPECT_EQ(t_.GetSelectedItem(), a1a_);
  EXPECT_TRUE(t_.GetItemState(a1a_, TVIS_SELECTED));
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.front().code, TVN_SELCHANGING);
  EXPECT_EQ(heard_.back().code, TVN_SELCHANGED);
  EXPECT_EQ(heard_.back().oldItem, "-");
  EXPECT_EQ(heard_.back().newItem, "A1a");
  // A collapse that hides the selection selects the collapsed item.
  heard_.clear();
  t_.Expand(a_, TVE_COLLAPSE);
  EXPECT_EQ(t_.GetSelectedItem(), a_);
  EXPECT_FALSE(t_.GetItemState(a1a_, TVIS_SELECTED));
  // Refused: the selection stays.
  refuseSelect_ = true;
  EXPECT_FALSE(t_.SelectItem(b_));
  EXPECT_EQ(t_.GetSelectedItem(), a_);
  refuseSelect_ = false;
  // A click selects by mouse.
  heard_.clear();
  const POINT p = OnScreen(b_);
  mfc::testing::Click(p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(t_.GetSelectedItem(), b_);
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.back().action, TVC_BYMOUSE);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_CLICK), 1);
}

TEST_F(TreeTest, HitTestsNameThePartsOfARow) {
  Build();
  t_.Expand(a_, TVE_EXPAND);
  CRect ra, ra1;
  t_.GetItemRect(a_, &ra, TRUE);
  t_.GetItemRect(a1_, &ra1, TRUE);
  const int indent = static_cast<int>(t_.GetIndent());
  EXPECT_EQ(ra.left, indent);       // lines at the root: one indent for the buttons
  EXPECT_EQ(ra1.left, 2 * indent);  // one more per level
  const int ya = ra.top + 2, ya1 = ra1.top + 2;
  struct Case {
    POINT pt;
    HTREEITEM item;
    UINT flags;
  };
  const Case cases[] = {
      {{indent / 2, ya}, a_, TVHT_ONITEMBUTTON},
      {{ra.left + 2, ya}, a_, TVHT_ONITEMLABEL},
      {{ra.right + 5, ya}, a_, TVHT_ONITEMRIGHT},
      {{indent / 2, ya1}, a1_, TVHT_ONITEMINDENT},
      {{indent + indent / 2, ya1}, a1_, TVHT_ONITEMBUTTON},  // A1 has a child
      {{ra1.left + 2, ya1}, a1_, TVHT_ONITEMLABEL},
      {{5, 140}, nullptr, TVHT_NOWHERE},  // below the last row
      {{5, -2}, nullptr, TVHT_ABOVE},
      {{205, ya}, nullptr, TVHT_TORIGHT},
  };
  for (const Case& c : cases) {
    UINT flags = 0;
    EXPECT_EQ(t_.HitTest(CPoint(c.pt), &flags), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(TreeTest, StateImagesLiveInTheStateMask) {
  t_.ModifyStyle(0, TVS_CHECKBOXES);
  HTREEITEM r = t_.InsertItem("root");
  HTREEITEM c = t_.InsertItem("child", r);
  t_.Expand(r, TVE_EXPAND);
  EXPECT_EQ(t_.GetItemState(r, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_FALSE(t_.GetCheck(c));
  // Clearing the state image, as a tree's root is built: other bits stay.
  t_.SetItemState(r, TVIS_BOLD, TVIS_BOLD);
  EXPECT_TRUE(t_.SetItemState(r, 0, 0xF000));
  EXPECT_EQ(t_.GetItemState(r, 0xFFFF) & (TVIS_STATEIMAGEMASK | TVIS_BOLD | TVIS_EXPANDED), TVIS_BOLD | TVIS_EXPANDED);
  // Without a state image the text moves left; a click on the check box
  // of the child flips it.
  CRect rr, rc;
  t_.GetItemRect(r, &rr, TRUE);
  t_.GetItemRect(c, &rc, TRUE);
  EXPECT_EQ(rr.left, static_cast<int>(t_.GetIndent()));
  EXPECT_EQ(rc.left, 2 * static_cast<int>(t_.GetIndent()) + 16);
  UINT flags = 0;
  EXPECT_EQ(t_.HitTest(CPoint(rc.left - 8, rc.top + 2), &flags), c);
  EXPECT_EQ(flags, TVHT_ONITEMSTATEICON);
  mfc::testing::Click(kX + rc.left - 8, kY + rc.top + 2);
  mfc::testing::Pump();
  EXPECT_TRUE(t_.GetCheck(c));
  EXPECT_NE(t_.GetSelectedItem(), c);  // the check box does not select
}

// A tree whose reflected right click finds the item under the cursor, as
// skinned trees do before showing their menu.
class CRightTree : public CTreeCtrl {
 public:
  HTREEITEM clicked = nullptr;
  int calls = 0;

 protected:
  afx_msg void OnRClick(NMHDR*, LRESULT* pResult) {
    ++calls;
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    clicked = HitTest(p);
    *pResult = 1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRightTree, CTreeCtrl)
  ON_NOTIFY_REFLECT(NM_RCLICK, &CRightTree::OnRClick)
END_MESSAGE_MAP()

TEST_F(TreeTest, ARightClickIsToldOnReleaseWithTheItemDropHighlightedMeanwhile) {
  Build();
  int menus = 0;
  auto hook = parent_->hook;
  parent_->hook = [&, hook](UINT m, WPARAM w, LPARAM lp, LRESULT* r) {
    if (m == WM_CONTEXTMENU && reinterpret_cast<HWND>(w) == t_.m_hWnd) ++menus;
    return hook(m, w, lp, r);
  };
  const POINT p = OnScreen(b_);
  mfc::testing::MouseDown(mfc::testing::Button::kRight, p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_RCLICK), 0);
  EXPECT_EQ(t_.GetDropHilightItem(), b_);
  mfc::testing::MouseUp(mfc::testing::Button::kRight, p.x, p.y);
  mfc::testing::Pump();
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_RCLICK), 1);
  EXPECT_EQ(t_.GetDropHilightItem(), nullptr);
  EXPECT_EQ(menus, 1);  // unanswered: the parent is asked for a context menu
  EXPECT_EQ(t_.GetSelectedItem(), nullptr);  // a right click does not select

  // Reflected to the tree's own object, which answers it: no menu request.
  // Reflection is the framework's: the parent needs its object too.
  CWnd host;
  ASSERT_TRUE(host.SubclassWindow(parent_->hwnd));
  CRightTree rt;
  ASSERT_TRUE(rt.Create(WS_CHILD | WS_VISIBLE | kStyle, CRect(220, 20, 380, 200), CWnd::FromHandle(parent_->hwnd), 10));
  rt.SetFont(CFont::FromHandle(font_), FALSE);
  rt.InsertItem("x");
  HTREEITEM y = rt.InsertItem("y");
  CRect ry;
  rt.GetItemRect(y, &ry, TRUE);
  mfc::testing::Advance(::GetDoubleClickTime() + 1);
  mfc::testing::Click(220 + ry.left + 2, 20 + ry.top + 2, mfc::testing::Button::kRight);
  mfc::testing::Pump();
  EXPECT_EQ(rt.calls, 1);
  EXPECT_EQ(rt.clicked, y);
  EXPECT_EQ(menus, 1);
  rt.DestroyWindow();
  host.UnsubclassWindow();
}

TEST_F(TreeTest, DeletionTellsChildrenFirstAndMovesTheSelection) {
  Build();
  t_.SelectItem(a1a_);
  heard_.clear();
  EXPECT_TRUE(t_.DeleteItem(a1_));
  std::vector<std::string> deleted, selected;
  for (const Heard& h : heard_) {
    if (h.code == TVN_DELETEITEM) deleted.push_back(h.oldItem);
    if (h.code == TVN_SELCHANGED) selected.push_back(h.newItem);
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"A1a", "A1"}));
  EXPECT_EQ(selected, std::vector<std::string>{"A2"});  // the next sibling of what went
  EXPECT_EQ(t_.GetSelectedItem(), a2_);
  EXPECT_EQ(Children(a_), std::vector<std::string>{"A2"});
  EXPECT_EQ(t_.GetCount(), 3u);
  heard_.clear();
  EXPECT_TRUE(t_.DeleteAllItems());
  EXPECT_EQ(t_.GetCount(), 0u);
  EXPECT_EQ(t_.GetRootItem(), nullptr);
  EXPECT_EQ(heard_.size(), 3u);
}

TEST_F(TreeTest, ATreeDestroyedInsideItsSelectionChangeStopsCleanly) {
  Build();
  HWND h = t_.m_hWnd;
  onHeard_ = [h](UINT code) {
    if (code == TVN_SELCHANGED && ::IsWindow(h)) ::DestroyWindow(h);
  };
  const POINT p = OnScreen(b_);
  mfc::testing::Click(p.x, p.y);
  mfc::testing::Pump();
  EXPECT_FALSE(::IsWindow(h));
  int deletes = 0;
  for (const Heard& x : heard_) deletes += x.code == TVN_DELETEITEM;
  EXPECT_EQ(deletes, 5);
  EXPECT_EQ(parent_->Count(WM_NOTIFY, NM_CLICK), 0);
  onHeard_ = nullptr;
}

TEST_F(TreeTest, TheSelectionAndButtonsPaint) {
  Build();
  t_.Expand(a_, TVE_EXPAND);
  t_.SelectItem(a2_);
  CRect r;
  t_.GetItemRect(a2_, &r, TRUE);
  const int x = kX + r.right - 2, y = kY + r.top + r.Height() / 2;
  EXPECT_EQ(ctltest::ScreenPixel(x, y), ::GetSysColor(COLOR_3DFACE));  // shown without the focus
  t_.SetFocus();
  EXPECT_EQ(ctltest::ScreenPixel(x, y), ::GetSysColor(COLOR_HIGHLIGHT));
  // A's button: a box in the shadow colour with a minus (expanded).
  CRect ra;
  t_.GetItemRect(a_, &ra, FALSE);
  const int indent = static_cast<int>(t_.GetIndent());
  const int cx = kX + indent - indent / 2, cy = kY + ra.top + ra.Height() / 2;
  EXPECT_EQ(ctltest::ScreenPixel(cx - 4, cy - 4), ::GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(ctltest::ScreenPixel(cx, cy), ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(ctltest::ScreenPixel(cx, cy - 2), ::GetSysColor(COLOR_WINDOW));  // no plus bar
  ctltest::Snapshot("treeview");
}

}  // namespace

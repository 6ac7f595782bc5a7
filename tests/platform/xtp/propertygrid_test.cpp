// zelv-sanitize: asan
// Property grid: items from their constructors (caption, value, bound
// variable, caption by string id), the child-item hook, rows, selection by
// click and keys, folding, verbs reaching the parent, the panels' places,
// and painting through the grid's own and a custom paint manager.
#include <gtest/gtest.h>

#include <vector>

#include "mfc/afxwin.h"
#include "mfc/png.h"
#include "mfc/resource.h"
#include "mfc/testing.h"
#include "xtp/XTPPropertyGrid.h"

namespace mt = mfc::testing;

namespace {

class CSite : public CWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    commands.push_back(LOWORD(w));
    return CWnd::OnCommand(w, l);
  }
};

// A grid that records the child-item hook.
class CHookGrid : public CXTPPropertyGrid {
 public:
  std::vector<std::pair<CXTPPropertyGridItem*, CXTPPropertyGridItem*>> added;
  void OnAddChildItem(CXTPPropertyGridItem* pParent, CXTPPropertyGridItem* pItem) override {
    added.emplace_back(pParent, pItem);
  }
};

// A theme with colours of its own, as a scheme would give them.
class CSchemeTheme : public CXTPPropertyGridPaintManager {
 public:
  using CXTPPropertyGridPaintManager::CXTPPropertyGridPaintManager;
  void RefreshMetrics() override {
    CXTPPropertyGridPaintManager::RefreshMetrics();
    m_clrFace = RGB(10, 20, 30);
    m_clrShadow = RGB(200, 0, 0);
    m_clrHighlight = RGB(0, 0, 250);
    m_clrHighlightText = RGB(255, 255, 255);
    m_metrics.m_clrHelpBack = RGB(0, 90, 0);
    m_metrics.m_clrHelpFore = RGB(250, 250, 0);
    m_metrics.m_clrBack = RGB(40, 40, 40);
    m_metrics.m_clrLine = RGB(70, 70, 70);
  }
};

constexpr int kX = 10, kY = 10, kW = 300, kH = 400;

class XtpPropertyGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    mod_ = mfc::CreateResourceModule("xtp_propertygrid_test");
    mfc::AddStringResource(mod_, 60435, "策略参数");
    ASSERT_TRUE(site_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 500, nullptr, nullptr));
    ASSERT_TRUE(grid_.Create(CRect(kX, kY, kX + kW, kY + kH), &site_, 7));
  }
  void TearDown() override {
    grid_.DestroyWindow();
    site_.DestroyWindow();
    mfc::DestroyResourceModule(mod_);
    mt::ResetThread();
  }
  // A pixel of the grid's client area as painted on the screen.
  COLORREF At(int x, int y) {
    site_.UpdateWindow();
    grid_.UpdateWindow();
    return mt::SurfaceOf(site_.m_hWnd)->GetPixel(kX + x, kY + y);
  }
  void ClickGrid(CPoint p) {
    grid_.ClientToScreen(&p);
    mt::Click(p.x, p.y);
    mt::Pump();
  }
  mt::VirtualClock clock_;
  HINSTANCE mod_ = nullptr;
  CSite site_;
  CHookGrid grid_;
};

TEST_F(XtpPropertyGridTest, ItemsTakeCaptionValueAndBoundVariableFromTheirConstructors) {
  CString bound = "bound";
  struct Row {
    const char* name;
    CXTPPropertyGridItem item;
    const char* caption;
    const char* value;
    UINT id;
  } rows[] = {
      {"caption only", CXTPPropertyGridItem("名称"), "名称", "", 0},
      {"caption and value", CXTPPropertyGridItem("周期", "5"), "周期", "5", 0},
      {"bound, no value", CXTPPropertyGridItem("合约", nullptr, &bound), "合约", "bound", 0},
      {"bound, value first", CXTPPropertyGridItem("合约", "given", &bound), "合约", "given", 0},
      {"caption by string id", CXTPPropertyGridItem(60435u), "策略参数", "", 60435},
      {"missing string id", CXTPPropertyGridItem(60999u), "", "", 60999},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.item.GetCaption().str(), r.caption);
    EXPECT_EQ(r.item.GetValue().str(), r.value);
    EXPECT_EQ(r.item.GetID(), r.id);
    EXPECT_FALSE(r.item.IsCategory());
  }
  rows[2].item.SetValue("written");
  EXPECT_EQ(bound.str(), "written");
}

TEST_F(XtpPropertyGridTest, ChildItemsReachTheHookAndShowUnderOpenCategoriesOnly) {
  CXTPPropertyGridItem* cat = grid_.AddCategory(60435u);
  EXPECT_TRUE(cat->IsCategory());
  EXPECT_EQ(cat->GetCaption().str(), "策略参数");
  EXPECT_TRUE(grid_.added.empty());  // a category is no child
  CXTPPropertyGridItem* a = cat->AddChildItem(new CXTPPropertyGridItem("甲", "1"));
  CXTPPropertyGridItem* b = cat->AddChildItem(new CXTPPropertyGridItem("乙", "2"));
  CXTPPropertyGridItem* b1 = b->AddChildItem(new CXTPPropertyGridItem("乙一", "3"));
  CXTPPropertyGridItem* other = grid_.AddCategory("其他");
  ASSERT_EQ(grid_.added.size(), 3u);
  EXPECT_EQ(grid_.added[0], std::make_pair(cat, a));
  EXPECT_EQ(grid_.added[2], std::make_pair(b, b1));
  EXPECT_EQ(b1->GetGrid(), &grid_);
  EXPECT_EQ(b1->GetIndent(), 2);
  using Rows = std::vector<CXTPPropertyGridItem*>;
  EXPECT_EQ(grid_.GetRows(), (Rows{cat, a, b, other}));  // b is folded
  b->Expand();
  EXPECT_EQ(grid_.GetRows(), (Rows{cat, a, b, b1, other}));
  // Rows stack from the top, one item height each.
  EXPECT_EQ(grid_.GetItemRect(b1), CRect(0, 54, kW, 72));
  // A click on a row selects it; on the category's mark it folds, and a
  // selection inside goes up to the category.
  ClickGrid(grid_.GetItemRect(b1).CenterPoint());
  EXPECT_EQ(grid_.GetSelectedItem(), b1);
  ClickGrid(CPoint(6, grid_.GetItemRect(cat).CenterPoint().y));
  EXPECT_FALSE(cat->IsExpanded());
  EXPECT_EQ(grid_.GetRows(), (Rows{cat, other}));
  EXPECT_EQ(grid_.GetSelectedItem(), cat);
  // Keys walk the rows and open what is selected.
  grid_.SetFocus();
  mt::Key(VK_RIGHT);
  mt::Key(VK_DOWN);
  mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_EQ(grid_.GetSelectedItem(), b);
  mt::Key(VK_UP);
  mt::Key(VK_UP);
  mt::Key(VK_UP);
  mt::Pump();
  EXPECT_EQ(grid_.GetSelectedItem(), cat);
  // Emptying forgets the selection; so does losing the selected item.
  b1->Select();
  grid_.ResetContent();
  EXPECT_EQ(grid_.GetSelectedItem(), nullptr);
  EXPECT_TRUE(grid_.GetRows().empty());
}

TEST_F(XtpPropertyGridTest, RowsBeyondTheViewScrollWithTheWheelAndTheSelection) {
  CXTPPropertyGridItem* cat = grid_.AddCategory("参数");
  std::vector<CXTPPropertyGridItem*> items;
  for (int i = 0; i < 40; ++i) items.push_back(cat->AddChildItem(new CXTPPropertyGridItem("p", "v")));
  const int fit = grid_.GetViewRect().Height() / grid_.GetItemHeight();
  ASSERT_LT(fit, 41);
  CPoint mid = grid_.GetViewRect().CenterPoint();
  grid_.ClientToScreen(&mid);
  grid_.SetFocus();               // the wheel goes to the focus
  mt::Wheel(-120, mid.x, mid.y);  // one notch down
  mt::Pump();
  EXPECT_EQ(grid_.GetTopIndex(), 3);
  EXPECT_EQ(grid_.GetItemRect(items[2]).top, grid_.GetViewRect().top);  // row 3 at the top
  for (int i = 0; i < 30; ++i) mt::Wheel(-120, mid.x, mid.y);
  mt::Pump();
  EXPECT_EQ(grid_.GetTopIndex(), 41 - fit);  // no further than the last row
  // Selecting the first row brings it back; the last row goes to the bottom.
  items[0]->Select();
  EXPECT_EQ(grid_.GetTopIndex(), 1);
  items[39]->Select();
  EXPECT_EQ(grid_.GetItemRect(items[39]).bottom, grid_.GetViewRect().top + fit * grid_.GetItemHeight());
  // A click lands on the row drawn under it.
  grid_.SetTopIndex(10);
  ClickGrid(grid_.GetItemRect(items[12]).CenterPoint());
  EXPECT_EQ(grid_.GetSelectedItem(), items[12]);
  grid_.ResetContent();
  EXPECT_EQ(grid_.GetTopIndex(), 0);
}

TEST_F(XtpPropertyGridTest, PanelsSitAtTheBottomAndAVerbClickReachesTheParent) {
  EXPECT_TRUE(grid_.IsHelpVisible());
  grid_.SetHelpHeight(60);
  EXPECT_EQ(grid_.GetHelpRect(), CRect(0, kH - 60, kW, kH));
  EXPECT_FALSE(grid_.IsVerbsVisible());
  EXPECT_EQ(grid_.GetViewRect(), CRect(0, 0, kW, kH - 63));
  grid_.AddVerb("重置", 32900);
  grid_.AddVerb("应用", 32901);
  grid_.SetVerbsHeight(24);
  EXPECT_TRUE(grid_.IsVerbsVisible());
  EXPECT_EQ(grid_.GetVerbsRect(), CRect(0, kH - 60 - 3 - 24, kW, kH - 63));
  EXPECT_EQ(grid_.GetViewRect().bottom, kH - 60 - 3 - 24 - 3);
  grid_.UpdateWindow();  // the verbs get their places when painted
  const CRect second = grid_.GetVerbs()[1].rc;
  ASSERT_FALSE(second.IsRectEmpty());
  EXPECT_GT(second.left, grid_.GetVerbs()[0].rc.right);
  ClickGrid(second.CenterPoint());
  EXPECT_EQ(site_.commands, (std::vector<UINT>{32901}));
  grid_.ShowHelp(FALSE);
  EXPECT_TRUE(grid_.GetHelpRect().IsRectEmpty());
}

TEST_F(XtpPropertyGridTest, ACustomThemePaintsInItsColoursAndLeavesForTheGridsOwn) {
  CSchemeTheme theme(&grid_);
  grid_.SetCustomTheme(&theme);
  EXPECT_EQ(grid_.GetPaintManager(), &theme);
  EXPECT_EQ(theme.m_clrFace, RGB(10, 20, 30));  // refreshed when installed
  CXTPPropertyGridItem* cat = grid_.AddCategory("参数");
  CXTPPropertyGridItem* item = cat->AddChildItem(new CXTPPropertyGridItem("周期", "5"));
  item->SetDescription("bar period in minutes");
  grid_.SetHelpHeight(60);
  grid_.AddVerb("重置", 1);
  grid_.Invalidate();
  const CRect help = grid_.GetHelpRect(), verbs = grid_.GetVerbsRect(), row = grid_.GetItemRect(item);
  struct Probe {
    const char* where;
    CPoint pt;
    COLORREF colour;
  } probes[] = {
      {"help panel inside", CPoint(help.right - 10, help.bottom - 10), RGB(0, 90, 0)},
      {"help panel border", CPoint(help.left, help.top + 20), RGB(200, 0, 0)},
      {"verbs panel border", CPoint(verbs.right - 1, verbs.CenterPoint().y), RGB(200, 0, 0)},
      {"gap above the help panel", CPoint(kW / 2, help.top - 2), RGB(10, 20, 30)},
      {"row value cell", CPoint(row.right - 5, row.top + 2), RGB(40, 40, 40)},
      {"row margin", CPoint(row.left + 2, row.top + 2), RGB(70, 70, 70)},
      {"view below the rows", CPoint(kW / 2, row.bottom + 30), RGB(40, 40, 40)},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(p.pt.x, p.pt.y), p.colour) << p.where;
  // A selected item's caption and description appear in the help text colour.
  auto helpTextPixels = [&] {
    site_.UpdateWindow();
    grid_.UpdateWindow();
    auto s = mt::SurfaceOf(site_.m_hWnd);
    int n = 0;
    for (int y = help.top + 1; y < help.bottom - 1; ++y)
      for (int x = help.left + 1; x < help.right - 1; ++x) n += s->GetPixel(kX + x, kY + y) == RGB(250, 250, 0);
    return n;
  };
  EXPECT_EQ(helpTextPixels(), 0);
  item->Select();
  const int withDescription = helpTextPixels();
  EXPECT_GT(withDescription, 0);
  item->SetDescription("");
  const int captionOnly = helpTextPixels();
  EXPECT_GT(captionOnly, 0);
  EXPECT_LT(captionOnly, withDescription);
  EXPECT_TRUE(mfc::WritePng(*mt::SurfaceOf(site_.m_hWnd), "propertygrid_theme.png"));
  // The selected caption cell is in the highlight colour.
  EXPECT_EQ(At(row.left + 20, row.top + 1), RGB(0, 0, 250));
  // Back to the grid's own manager and the system's colours.
  grid_.SetCustomTheme(nullptr);
  EXPECT_NE(grid_.GetPaintManager(), &theme);
  grid_.Invalidate();
  EXPECT_EQ(At(help.right - 10, help.bottom - 10), ::GetSysColor(COLOR_BTNFACE));
}

}  // namespace

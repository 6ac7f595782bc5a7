// zelv-sanitize: asan
// TracePopMenuEx (popups in the command bars' or the owner's scheme, the
// command reaching the owner once) and the title tip (shown only for text
// that does not fit, hidden by leaving, a click passed on, or a key).
#include <cstring>

#include "common/CommCommandBars.h"
#include "common/CommControls.h"
#include "common/TitleTip.h"
#include "common_test_util.h"

using namespace commontest;
using namespace common;

namespace {

// Opens menus and a title tip over a plain parent window and watches both what they paint and
// where their input ends up. While TracePopMenuEx blocks, a queued script step finds the open menu
// by its window class among the visible top-level windows, samples its surface and sends keys.
// Small recording windows then show which commands or clicks arrived, and how many. The steps must
// be queued before the menu opens, and messages pumped before the records are read.
HWND MenuPopup() {
  for (const auto& t : mt::TopLevels()) {
    char cls[32] = {};
    ::GetClassName(t.hwnd, cls, sizeof cls);
    if (t.visible && std::strcmp(cls, WC_MENUPOPUP) == 0) return t.hwnd;
  }
  return nullptr;
}

// Records each command id and returns TRUE, which marks it as handled; the base class is not
// called.
class COwnerTree : public CCommTreeCtrl {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM w, LPARAM) override {
    commands.push_back(LOWORD(w));
    return TRUE;
  }
};

class CClickRecorder : public CWnd {
 public:
  std::vector<CPoint> downs;
  void OnLButtonDown(UINT, CPoint p) { downs.push_back(p); }
  DECLARE_MESSAGE_MAP()
};
// OnLButtonDown is not a virtual override here; this map entry is what routes the message to it.
BEGIN_MESSAGE_MAP(CClickRecorder, CWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CommPopupTest : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    // A popup without caption or border at the screen's origin, so its client coordinates equal
    // screen coordinates and the tests can use one set of numbers for both.
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    menu_.CreatePopupMenu();
    menu_.AppendMenu(MF_STRING, 32828, "添加实例");
    menu_.AppendMenu(MF_STRING, 32829, "删除");
  }
  void TearDown() override {
    parent_.DestroyWindow();
    CommonTest::TearDown();
  }
  CColorFontSetting cfs_{2};
  CClickRecorder parent_;
  CMenu menu_;
};

TEST_F(CommPopupTest, WithoutCommandBarsTheOwnersScheme) {
  COwnerTree tree;
  tree.SetColorFontSeting(&cfs_);
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &parent_, 10));
  mt::ModalScript script;
  script.Then([&] {
    HWND p = MenuPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mt::SurfaceOf(p)->GetPixel(0, 0), cfs_.GetColor(kClrFrame));
    EXPECT_EQ(mt::SurfaceOf(p)->GetPixel(mt::SurfaceOf(p)->Width() - 3, 4), cfs_.GetColor(kClrMenuBk));
    // The first Down selects the first item, so Enter picks 32828.
    mt::Key(VK_DOWN);
    mt::Key(VK_RETURN);
  });
  EXPECT_TRUE(TracePopMenuEx(nullptr, &menu_, TPM_RIGHTBUTTON, CPoint(50, 50), &tree, 0));
  mt::Pump();
  // The whole list is compared, so a command delivered twice fails too.
  EXPECT_EQ(tree.commands, (std::vector<UINT>{32828}));
}

TEST_F(CommPopupTest, WithCommandBarsTheirPaintManager) {
  CCommCommandBars bars;
  bars.SetSite(&parent_);
  CColorFontSetting other(5);
  bars.SetPaintManager(new CCommCommandBarsPaintManager(&other));
  // Scheme 5 can therefore reach the menu only through the bars' paint manager.
  COwnerTree owner;  // no scheme of its own
  ASSERT_TRUE(owner.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &parent_, 10));
  mt::ModalScript script;
  script.Then([&] {
    HWND p = MenuPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mt::SurfaceOf(p)->GetPixel(mt::SurfaceOf(p)->Width() - 3, 4), other.GetColor(kClrMenuBk));
    mt::Key(VK_ESCAPE);
  });
  EXPECT_FALSE(TracePopMenuEx(&bars, &menu_, TPM_RIGHTBUTTON, CPoint(50, 50), &owner, 0));
  mt::Pump();
  EXPECT_TRUE(owner.commands.empty());
  // With TPM_RETURNCMD the command comes back instead.
  mt::ModalScript again;
  again.Then([] {
    mt::Key(VK_DOWN);
    mt::Key(VK_DOWN);
    mt::Key(VK_RETURN);
  });
  // Two Downs reach the second item, 32829. The id is the return value, and the owner must not
  // receive it as a command as well.
  EXPECT_EQ(TracePopMenuEx(&bars, &menu_, TPM_RETURNCMD, CPoint(50, 50), &owner, 0), 32829);
  mt::Pump();
  EXPECT_TRUE(owner.commands.empty());
}

TEST_F(CommPopupTest, TitleTipShowsOnlyCutTextAndHides) {
  parent_.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))), FALSE);
  CTitleTip tip;
  ASSERT_TRUE(tip.Create(&parent_));
  tip.Show(CRect(10, 10, 300, 30), "短");
  EXPECT_FALSE(tip.IsShown());
  // The cell is only 30 pixels wide, too narrow for these fourteen characters, whereas the single
  // character above had 290.
  tip.Show(CRect(10, 10, 40, 30), "上海期货交易所螺纹钢主力合约");
  ASSERT_TRUE(tip.IsShown());
  CRect r;
  tip.GetWindowRect(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(10, 10));
  EXPECT_GT(r.Width(), 30);
  // Holding the capture lets the tip see the pointer leave its rectangle; it must do so without
  // taking activation from the window below.
  EXPECT_EQ(::GetCapture(), tip.GetSafeHwnd());
  EXPECT_NE(::GetActiveWindow(), tip.GetSafeHwnd());
  // Leaving the hover rectangle hides it.
  mt::MouseMove(20, 20);
  mt::Pump();
  EXPECT_TRUE(tip.IsShown());
  // Below the hover rectangle, which ends at y 30; the earlier move to (20, 20) was inside it.
  mt::MouseMove(20, 80);
  mt::Pump();
  EXPECT_FALSE(tip.IsShown());
  EXPECT_EQ(::GetCapture(), nullptr);
  // A click on it reaches the window below.
  tip.Show(CRect(10, 10, 40, 30), "上海期货交易所螺纹钢主力合约");
  mt::Click(60, 20);
  mt::Pump();
  EXPECT_FALSE(tip.IsShown());
  // Exactly one press, at the clicked point: the tip neither swallows the click nor passes it on
  // twice.
  EXPECT_EQ(parent_.downs, (std::vector<CPoint>{CPoint(60, 20)}));
  // A key hides it.
  tip.Show(CRect(10, 10, 40, 30), "上海期货交易所螺纹钢主力合约");
  mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_FALSE(tip.IsShown());
}

}  // namespace

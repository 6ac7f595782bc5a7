// zelv-sanitize: asan
// Command bars: the menu bar from a menu resource, docked by RepositionBars
// or left to its holder, a pick in its popups reaching the site once,
// popups of TrackPopupMenu with and without TPM_RETURNCMD, and the paint
// manager's colours on screen.
#include <gtest/gtest.h>

#include <cstring>

#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "xtp/XTPCommandBars.h"

namespace mt = mfc::testing;

namespace {

// The tests depend on this order: 视图 is bar item 1 and its first entry is 4225, so moving entries
// changes the expected ids.
const char kMenu[] =
    "MENU\n"
    "BEGIN\n"
    "  POPUP \"文件(&F)\"\n"
    "  BEGIN\n"
    "    MENUITEM \"打开(&O)\\tCtrl+O\", 32771\n"
    "    MENUITEM SEPARATOR\n"
    "    MENUITEM \"退出(&X)\", 32772\n"
    "  END\n"
    "  POPUP \"视图(&V)\"\n"
    "  BEGIN\n"
    "    MENUITEM \"行情\", 4225\n"
    "    MENUITEM \"成交\", 4226, CHECKED\n"
    "  END\n"
    "END\n";

class CSite : public CWnd {
 public:
  std::vector<UINT> commands;
  // Appends on each call, so a command delivered twice shows up as two entries. TRUE marks it
  // handled.
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    commands.push_back(LOWORD(w));
    return TRUE;
  }
};

class XtpCommandBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    mod_ = mfc::CreateResourceModule("xtp_commandbars_test");
    // The length comes from strlen, so the terminating null is not part of the resource.
    mfc::AddResource(mod_, RT_MENU, MAKEINTRESOURCE(104), kMenu, static_cast<DWORD>(std::strlen(kMenu)));
    ASSERT_TRUE(site_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
    bars_.SetSite(&site_);
  }
  void TearDown() override {
    site_.DestroyWindow();
    mfc::DestroyResourceModule(mod_);
    mt::ResetThread();
  }
  // Screen centre of a bar item.
  CPoint ItemCentre(CXTPMenuBar* bar, int i) {
    CRect r = bar->ItemRect(i);
    CPoint c = r.CenterPoint();
    // ItemRect is relative to the bar, while the mouse helpers are given screen points.
    bar->ClientToScreen(&c);
    return c;
  }
  // The popup window of the menu loop now (class "#32768"), or null.
  static HWND Popup() {
    for (const auto& t : mt::TopLevels()) {
      char cls[32] = {};
      ::GetClassName(t.hwnd, cls, sizeof cls);
      if (t.visible && std::strcmp(cls, WC_MENUPOPUP) == 0) return t.hwnd;
    }
    return nullptr;
  }
  mt::VirtualClock clock_;
  HINSTANCE mod_ = nullptr;
  CSite site_;
  // Declared after site_, so it is destroyed first, while the CSite object handed to SetSite still
  // exists.
  CXTPCommandBars bars_;
};

TEST_F(XtpCommandBarsTest, TheMenuBarDocksAtTheTopUntilItsFlagsAreRemoved) {
  CXTPMenuBar* bar = bars_.SetMenu("菜单", 104);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bars_.GetMenuBar(), bar);
  EXPECT_EQ(bar->GetTitle().str(), "菜单");
  EXPECT_EQ(::GetMenuItemCount(bar->GetMenu()), 2);
  CRect r;
  bar->GetWindowRect(&r);
  site_.ScreenToClient(&r);
  // The site is a borderless popup 400 wide, so a docked bar spans 0 to 400.
  EXPECT_EQ(r, CRect(0, 0, 400, bar->CalcHeight()));
  EXPECT_GT(r.Height(), 10);
  // Without its align flags the holder places it; a layout leaves it there.
  bar->SetFlags(0, 0x1F);
  bar->MoveWindow(50, 60, 200, r.Height());
  // A bar still docked would be pulled back to (0, 0) here; (50, 60) has to survive.
  site_.RepositionBars(0, 0xFFFF, 0xE900);
  bar->GetWindowRect(&r);
  site_.ScreenToClient(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(50, 60));
  EXPECT_EQ(bars_.SetMenu("x", 999), nullptr);  // no such menu
}

TEST_F(XtpCommandBarsTest, APickInTheBarsPopupReachesTheSiteOnce) {
  CXTPMenuBar* bar = bars_.SetMenu("菜单", 104);
  ASSERT_NE(bar, nullptr);
  const CPoint view = ItemCentre(bar, 1);
  mt::ModalScript script;
  HWND seen = nullptr;
  // Queued before the click because the popup runs its own modal loop, and the step has to act
  // from inside it.
  script.Then([&] {
    seen = Popup();
    ASSERT_NE(seen, nullptr);
    RECT pr;
    ::GetWindowRect(seen, &pr);
    EXPECT_GE(pr.top, view.y);  // below the bar item
    // The first item of the popup.
    mt::MouseMove(pr.left + 40, pr.top + 10);
    // Ten pixels below the popup's top edge falls in its first row, 行情, hence 4225 below.
    mt::Click(pr.left + 40, pr.top + 10);
  });
  mt::Click(view.x, view.y);
  mt::Pump();
  // A failed ASSERT in the step returns from the lambda alone, so the outcome is checked again out
  // here.
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(script.StepsLeft(), 0u);
  // Comparing the whole vector catches a missing, a wrong and a repeated command alike.
  EXPECT_EQ(site_.commands, (std::vector<UINT>{4225}));
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(XtpCommandBarsTest, TrackPopupMenuPostsOrReturns) {
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 32814, "浮动");
  menu.AppendMenu(MF_STRING, 32815, "关闭");
  {
    mt::ModalScript script;
    script.Then([] {
      mt::Key(VK_DOWN);
      mt::Key(VK_DOWN);
      mt::Key(VK_RETURN);
    });
    // The first Down highlights 32814 and the second 32815; with TPM_RETURNCMD the chosen id is
    // the return value.
    const BOOL r = CXTPCommandBars::TrackPopupMenu(&menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 150, 150, &site_);
    EXPECT_EQ(r, 32815);
    // Pumped first, so that a wrongly posted command would have arrived before the emptiness
    // check.
    mt::Pump();
    EXPECT_TRUE(site_.commands.empty());
  }
  {
    mt::ModalScript script;
    script.Then([] {
      mt::Key(VK_DOWN);
      mt::Key(VK_RETURN);
    });
    // Without TPM_RETURNCMD the result tells only success, and the id travels to the site as a
    // message.
    EXPECT_TRUE(bars_.TrackPopupMenuEx(&menu, TPM_RIGHTBUTTON, 150, 150));
    EXPECT_TRUE(site_.commands.empty());  // posted, not yet dispatched
    mt::Pump();
    EXPECT_EQ(site_.commands, (std::vector<UINT>{32814}));
  }
  {
    mt::ModalScript script;
    script.Then([] { mt::Key(VK_ESCAPE); });
    EXPECT_FALSE(CXTPCommandBars::TrackPopupMenu(&menu, 0, 150, 150, &site_));
    mt::Pump();
    // Still the single 32814 from the block before, as commands is not cleared between blocks.
    EXPECT_EQ(site_.commands.size(), 1u);
  }
  EXPECT_FALSE(CXTPCommandBars::TrackPopupMenu(nullptr, 0, 0, 0, &site_));
}

class CRedPaint : public CXTPPaintManager {
 public:
  void RefreshMetrics() override {
    // The base runs first, so nothing it assigns can overwrite the three colours below.
    CXTPPaintManager::RefreshMetrics();
    m_clrPopupFace = RGB(200, 0, 0);
    m_clrFrame = RGB(0, 0, 200);
    m_clrPopupGutter = RGB(0, 200, 0);
  }
};

TEST_F(XtpCommandBarsTest, PopupsPaintWithTheCommandBarsPaintManager) {
  bars_.SetPaintManager(new CRedPaint);
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 1, "一");
  mt::ModalScript script;
  script.Then([&] {
    HWND p = Popup();
    ASSERT_NE(p, nullptr);
    auto s = mt::SurfaceOf(p);
    ASSERT_NE(s, nullptr);
    // The probes take the frame at the corner, the gutter near the left and the face near the
    // right; each colour uses a different channel, so a mix-up shows.
    EXPECT_EQ(s->GetPixel(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(s->GetPixel(5, 5), RGB(0, 200, 0));
    EXPECT_EQ(s->GetPixel(s->Width() - 3, 5), RGB(200, 0, 0));
    mfc::WritePng(*s, "commandbars_popup.png");
    // Ends the menu loop, letting the TrackPopupMenuEx call below return.
    mt::Key(VK_ESCAPE);
  });
  bars_.TrackPopupMenuEx(&menu, TPM_RETURNCMD, 120, 120);
  // Shows that the step ran; otherwise the pixel checks could be skipped unnoticed.
  EXPECT_EQ(script.StepsLeft(), 0u);
}

TEST(XtpCopyMenu, KeepsItemsStatesAndSubMenus) {
  mt::ResetThread();
  HMENU m = ::CreateMenu();
  HMENU sub = ::CreatePopupMenu();
  ::AppendMenu(sub, MF_STRING | MF_CHECKED, 7, "七\tF7");
  ::AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(sub, MF_STRING | MF_GRAYED, 8, "八");
  ::AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "子");
  // Destroying m also destroys sub, which it owns, so the checks below pass only if the submenu
  // was copied too, not shared.
  HMENU c = xtp::CopyMenu(m);
  ::DestroyMenu(m);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(::GetMenuItemCount(c), 1);
  HMENU csub = ::GetSubMenu(c, 0);
  ASSERT_NE(csub, nullptr);
  EXPECT_EQ(::GetMenuItemCount(csub), 3);
  EXPECT_EQ(::GetMenuItemID(csub, 0), 7u);
  EXPECT_TRUE(::GetMenuState(csub, 7, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(::GetMenuState(csub, 8, MF_BYCOMMAND) & MF_GRAYED);
  // Looked up by position, since the separator was added with id 0.
  EXPECT_TRUE(::GetMenuState(csub, 1, MF_BYPOSITION) & MF_SEPARATOR);
  char text[32] = {};
  ::GetMenuString(csub, 7, text, sizeof text, MF_BYCOMMAND);
  // The tab and shortcut text are part of the item's string and must survive the copy.
  EXPECT_STREQ(text, "七\tF7");
  ::DestroyMenu(c);
  EXPECT_EQ(xtp::CopyMenu(nullptr), nullptr);
}

}  // namespace

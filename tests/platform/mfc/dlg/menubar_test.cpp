// zelv-sanitize: asan
// The menu-bar window: popups under its items by mouse and keyboard, its
// command items, Alt and mnemonics from the frame, and its look.
#include <functional>

#include "dlg_test_util.h"
#include "mfc/png.h"

namespace dlgtest {
namespace {

constexpr const char kBar[] =
    "MENU BEGIN\n"
    "  POPUP \"文件(&F)\" BEGIN MENUITEM \"打开(&O)\", 32771 MENUITEM \"退出(&X)\", 57665 END\n"
    "  POPUP \"视图(&V)\" BEGIN MENUITEM \"行情(&Q)\", 4225 MENUITEM \"成交(&T)\", 4226 END\n"
    "  MENUITEM \"帮助(&H)\", 32790\n"
    "END\n";

// A frame that hands its keys to its bar first, as a frame's PreTranslateMessage does.
class CFrame : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* m) override { return bar && bar->TranslateFrameMessage(m); }
  mfc::MenuBar* bar = nullptr;
};

class Bar : public DlgTest {
 protected:
  void SetUp() override {
    DlgTest::SetUp();
    ASSERT_TRUE(frameWnd_.CreateEx(0, "Probe", "frame", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 500, 300, nullptr,
                                   nullptr));
    frame_ = frameWnd_.m_hWnd;
    ::SetActiveWindow(frame_);
    ::SetFocus(frame_);
    ASSERT_TRUE(bar_.Create(&frameWnd_, RECT{0, 0, 500, 20}, 104));
    frameWnd_.bar = &bar_;
    menu_ = mfc::ParseMenuTemplate(kBar, sizeof kBar - 1);
    bar_.SetMenu(menu_, true);
    log_.Watch(frame_);
    log_.Only({WM_COMMAND, WM_INITMENU, WM_INITMENUPOPUP, WM_ENTERMENULOOP, WM_EXITMENULOOP});
    log_.Clear();
  }
  void TearDown() override {
    bar_.DestroyWindow();
    frameWnd_.DestroyWindow();
    DlgTest::TearDown();
  }
  POINT ItemPoint(int i) {
    RECT r = bar_.ItemRect(i);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(bar_.m_hWnd, &p);
    return p;
  }
  static std::vector<HWND> Popups() {
    std::vector<HWND> out;
    for (const auto& t : mt::TopLevels()) {
      char cls[32] = {};
      ::GetClassName(t.hwnd, cls, sizeof cls);
      if (std::string(cls) == WC_MENUPOPUP && t.visible) out.push_back(t.hwnd);
    }
    return out;
  }
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> out;
    for (const auto& e : log_.Entries())
      if (e.msg == WM_COMMAND) out.push_back(e.wParam);
    return out;
  }
  CFrame frameWnd_;
  HWND frame_ = nullptr;
  HMENU menu_ = nullptr;
  mfc::MenuBar bar_;
  mt::MessageLog log_;
};

TEST_F(Bar, AClickOpensThePopupUnderItsItemAndMovingAlongTheBarSwitches) {
  EXPECT_EQ(bar_.CalcHeight(), bar_.ItemRect(0).bottom);
  RECT popup{};
  std::vector<int> open;
  mt::ModalScript script;
  script.Then([&] {
    ASSERT_EQ(1u, Popups().size());
    ::GetWindowRect(Popups()[0], &popup);
    open.push_back(bar_.OpenItem());
    const POINT v = ItemPoint(1);
    mt::MouseMove(v.x, v.y);
  });
  script.Then([&] {
    open.push_back(bar_.OpenItem());
    // Choose 成交 in the 视图 popup.
    mt::Key(VK_DOWN);
    mt::Key(VK_DOWN);
    mt::Key(VK_RETURN);
  });
  const POINT f = ItemPoint(0);
  mt::Click(f.x, f.y);
  mt::Pump();
  EXPECT_EQ(0, script.Failures());
  EXPECT_EQ((std::vector<int>{0, 1}), open);
  POINT under{bar_.ItemRect(0).left, bar_.ItemRect(0).bottom};
  ::ClientToScreen(bar_.m_hWnd, &under);
  EXPECT_EQ(under.x, popup.left);
  EXPECT_EQ(under.y, popup.top);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(-1, bar_.OpenItem());
  EXPECT_EQ(std::vector<WPARAM>{4226}, Commands());  // posted once the menus closed
  // The loop of a bar: its menu first, then each popup as it opens.
  std::vector<UINT> seq;
  for (const auto& e : log_.Entries()) seq.push_back(e.msg);
  EXPECT_EQ((std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_INITMENUPOPUP, WM_EXITMENULOOP,
                               WM_COMMAND}),
            seq);
  // A command item of the bar is chosen by its click alone.
  log_.Clear();
  const POINT h = ItemPoint(2);
  mt::Click(h.x, h.y);
  mt::Pump();
  EXPECT_EQ(std::vector<WPARAM>{32790}, Commands());
}

TEST_F(Bar, AltAndMnemonicsFromTheFrameRunTheBarByKeyboard) {
  struct Case {
    const char* what;
    std::function<void()> start;
    std::vector<std::function<void()>> steps;
    std::vector<WPARAM> commands;
  };
  std::vector<int> hot, open;
  const auto note = [&] {
    hot.push_back(bar_.HotItem());
    open.push_back(bar_.OpenItem());
  };
  const Case cases[] = {
      {"Alt, Right, Down, Enter",
       [] { mt::Key(VK_MENU); },
       {[&] { note(), mt::Key(VK_RIGHT); }, [&] { note(), mt::Key(VK_DOWN); },
        [&] { note(), mt::Key(VK_RETURN); }},
       {4225}},
      {"Alt+F, Right, Right, Left, Escape twice",
       [] { KeyWith(VK_MENU, 'F'); },
       {[&] { note(), mt::Key(VK_RIGHT); }, [&] { note(), mt::Key(VK_RIGHT); }, [&] { note(), mt::Key(VK_LEFT); },
        [&] { note(), mt::Key(VK_ESCAPE); }, [&] { note(), mt::Key(VK_ESCAPE); }},
       {}},
      {"Alt+V, X is nobody's: the owner asked, a beep; T chooses",
       [] { KeyWith(VK_MENU, 'V'); },
       {[&] { note(), mt::Key('X'); }, [&] { note(), mt::Key('T'); }},
       {4226}},
      {"Alt+H chooses the bar's command at once", [] { KeyWith(VK_MENU, 'H'); }, {}, {32790}},
  };
  // Once a popup was open, moving along the bar opens the next one (none for a
  // command item); Escape closes the popup, then the bar's menu mode.
  const std::vector<std::vector<int>> wantHot = {{0, 1, 1}, {0, 1, 2, 1, 1}, {1, 1}, {}};
  const std::vector<std::vector<int>> wantOpen = {{-1, -1, 1}, {0, 1, -1, 1, -1}, {1, 1}, {}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    hot.clear();
    open.clear();
    log_.Clear();
    {
      mt::ModalScript script;
      for (const auto& s : c.steps) script.Then(s);
      c.start();
      mt::Pump();
      EXPECT_EQ(0, script.Failures());
      EXPECT_EQ(0u, script.StepsLeft());
    }
    mt::Pump();
    EXPECT_EQ(wantHot[i], hot);
    EXPECT_EQ(wantOpen[i], open);
    EXPECT_EQ(c.commands, Commands());
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(-1, bar_.HotItem());
  }
}

TEST_F(Bar, PaintsItsItemsRaisedWhenHotAndSunkenWhenOpen) {
  mfc::SetBoxFontEverywhere(false);  // the real faces, for the snapshot
  bar_.Refresh();
  mt::Pump();
  auto surface = mt::SurfaceOf(frame_);
  ASSERT_TRUE(surface);
  POINT origin{0, 0};
  ::MapWindowPoints(bar_.m_hWnd, nullptr, &origin, 1);
  RECT frameWnd;
  ::GetWindowRect(frame_, &frameWnd);
  const auto pixel = [&](int x, int y) {
    return surface->GetPixel(origin.x - frameWnd.left + x, origin.y - frameWnd.top + y) & 0xFFFFFF;
  };
  const RECT r1 = bar_.ItemRect(1);
  EXPECT_EQ(::GetSysColor(COLOR_MENU) & 0xFFFFFF, pixel(r1.left, r1.top));
  // Hovering: a raised edge (light top-left).
  const POINT v = ItemPoint(1);
  mt::MouseMove(v.x, v.y);
  mt::Pump();
  EXPECT_EQ(1, bar_.HotItem());
  EXPECT_EQ(::GetSysColor(COLOR_3DHILIGHT) & 0xFFFFFF, pixel(r1.left, r1.top));
  // Open: a sunken edge (dark top-left), captured for people to look at.
  COLORREF sunk = 0;
  mt::ModalScript script;
  script.Then([&] {
    sunk = pixel(r1.left, r1.top);
    EXPECT_TRUE(mfc::WritePng(*mt::Screen(), Beside("menubar_open.png")));
    mt::Key(VK_ESCAPE);
  });
  script.Then([] { mt::Key(VK_ESCAPE); });
  mt::Click(v.x, v.y);
  mt::Pump();
  EXPECT_EQ(0, script.Failures());
  EXPECT_EQ(::GetSysColor(COLOR_3DSHADOW) & 0xFFFFFF, sunk);
}

}  // namespace
}  // namespace dlgtest

// zelv-sanitize: asan
// Popup menus on screen: choosing by mouse and by keyboard, sub-menus,
// mnemonics, the flags of TrackPopupMenu, placement, the owner's
// notifications, ending the loop, the thread's messages inside it, the
// system menu and the painter.
#include <functional>

#include "dlg_test_util.h"
#include "mfc/png.h"

namespace dlgtest {
namespace {

constexpr const char kFile[] =
    "MENU BEGIN POPUP \"文件(&F)\" BEGIN\n"
    "  MENUITEM \"打开(&O)\\tCtrl+O\", 32771\n"
    "  MENUITEM \"保存(&S)\", 32772, GRAYED\n"
    "  MENUITEM SEPARATOR\n"
    "  POPUP \"最近(&R)\" BEGIN\n"
    "    MENUITEM \"一\", 32781\n"
    "    MENUITEM \"二\", 32782\n"
    "  END\n"
    "  MENUITEM \"设置(&S)\", 32773\n"
    "  MENUITEM \"退出(&X)\", 57665\n"
    "END END\n";

class Menus : public DlgTest {
 protected:
  void SetUp() override {
    DlgTest::SetUp();
    bar_ = mfc::ParseMenuTemplate(kFile, sizeof kFile - 1);
    ASSERT_TRUE(bar_);
    file_ = ::GetSubMenu(bar_, 0);
    owner_ = MakeOwner();
    log_.Watch(owner_);
    log_.Only({WM_COMMAND, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_ENTERMENULOOP, WM_EXITMENULOOP,
               WM_MENUSELECT, WM_MENUCHAR, WM_SYSCOMMAND});
    log_.Clear();
  }
  void TearDown() override {
    ::DestroyMenu(bar_);
    DlgTest::TearDown();
  }

  // The open popups, the first opened first.
  static std::vector<HWND> Popups() {
    std::vector<HWND> out;
    for (const auto& t : mt::TopLevels()) {
      char cls[32] = {};
      ::GetClassName(t.hwnd, cls, sizeof cls);
      if (std::string(cls) == WC_MENUPOPUP && t.visible) out.insert(out.begin(), t.hwnd);
    }
    return out;
  }
  // The screen centre of item i of the popup showing menu.
  static POINT ItemCenter(HWND popup, HMENU menu, int i) {
    mfc::MenuPopupLayout layout;
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SelectObject(dc, mfc::ClassicMenuPainter()->Font());
    mfc::ClassicMenuPainter()->LayoutPopup(dc, mfc::MenuItems(menu), &layout);
    ::DeleteDC(dc);
    RECT w;
    ::GetWindowRect(popup, &w);
    const RECT& r = layout.items.at(static_cast<std::size_t>(i));
    return POINT{w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
  }
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> out;
    for (const auto& e : log_.Entries())
      if (e.msg == WM_COMMAND) out.push_back(e.wParam);
    return out;
  }
  UINT Track(UINT flags, std::vector<std::function<void()>> steps, int x = 150, int y = 150) {
    mt::ModalScript script;
    for (auto& s : steps) script.Then(std::move(s));
    const UINT r = static_cast<UINT>(::TrackPopupMenu(file_, flags, x, y, 0, owner_, nullptr));
    EXPECT_EQ(0, script.Failures());
    EXPECT_EQ(0u, script.StepsLeft());
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(!::GetCapture() || ::GetCapture() == owner_);  // no popup holds it
    return r;
  }

  mt::MessageLog log_;

 public:
  HMENU bar_ = nullptr;
  HMENU file_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(Menus, AChoiceByMouseOrKeyboardReachesTheOwnerOnceAfterThePopupCloses) {
  struct Case {
    const char* what;
    std::function<void(Menus*)> choose;
    WPARAM command;
  };
  const Case cases[] = {
      {"click",
       [](Menus* t) {
         const POINT p = ItemCenter(Popups().at(0), t->file_, 4);
         mt::MouseMove(p.x, p.y);
         mt::Click(p.x, p.y);
       },
       32773},
      {"keys", [](Menus*) { mt::Key(VK_DOWN), mt::Key(VK_UP), mt::Key(VK_UP), mt::Key(VK_RETURN); }, 32773},
      {"mnemonic", [](Menus*) { mt::Key('X'); }, 57665},
      {"second press of a shared mnemonic", [](Menus*) { mt::Key('S'), mt::Key('S'), mt::Key(VK_RETURN); }, 32773},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    const BOOL r = static_cast<BOOL>(Track(TPM_LEFTBUTTON, {[&] { c.choose(this); }}));
    EXPECT_TRUE(r);
    EXPECT_TRUE(Commands().empty());  // posted after the popup closed, not sent from inside
    mt::Pump();
    EXPECT_EQ(std::vector<WPARAM>{c.command}, Commands());
  }
  // With TPM_RETURNCMD the command is the result and nothing is posted.
  log_.Clear();
  EXPECT_EQ(57665u, Track(TPM_RETURNCMD, {[] { mt::Key('X'); }}));
  mt::Pump();
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Menus, GrayedItemsAndSeparatorsAreNeverChosen) {
  // Up from nothing lands on the last item; Down wraps; the separator is skipped;
  // the grayed item can be highlighted but Enter and a click do nothing.
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[] { mt::Key(VK_DOWN), mt::Key(VK_DOWN), mt::Key(VK_RETURN); },
                                      [this] {
                                        const POINT p = ItemCenter(Popups().at(0), file_, 1);
                                        mt::MouseMove(p.x, p.y);
                                        mt::Click(p.x, p.y);
                                        const POINT s = ItemCenter(Popups().at(0), file_, 2);
                                        mt::Click(s.x, s.y);
                                      },
                                      [] { mt::Key(VK_ESCAPE); }}));
  // The highlights the owner heard of: Open, then the grayed Save; never the separator.
  std::vector<UINT> hilites;
  for (const auto& e : log_.Entries())
    if (e.msg == WM_MENUSELECT && HIWORD(e.wParam) != 0xFFFF) hilites.push_back(LOWORD(e.wParam));
  EXPECT_EQ((std::vector<UINT>{32771, 32772}), hilites);
  // Enter on a sub-menu item opens it: two levels to close.
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[] { mt::Key('S'), mt::Key('S'), mt::Key(VK_UP), mt::Key(VK_RETURN); },
                                      [] {
                                        EXPECT_EQ(2u, Popups().size());
                                        mt::Key(VK_ESCAPE), mt::Key(VK_ESCAPE);
                                      }}));
}

TEST_F(Menus, SubMenusOpenByRestingRightOrClickAndCloseByLeftOrEscape) {
  // Resting 400 ms on the sub-menu item opens it beside its parent; a click
  // inside chooses. (Each step's input is handled when it returns.)
  RECT parent{}, sub{};
  EXPECT_EQ(32782u, Track(TPM_RETURNCMD, {[this] {
                                            const POINT p = ItemCenter(Popups().at(0), file_, 3);
                                            mt::MouseMove(p.x, p.y);
                                          },
                                          [this] { clock_.Clock().AdvanceMs(399); },
                                          [this] {
                                            EXPECT_EQ(1u, Popups().size());
                                            clock_.Clock().AdvanceMs(1);
                                          },
                                          [&] {
                                            ASSERT_EQ(2u, Popups().size());
                                            ::GetWindowRect(Popups()[0], &parent);
                                            ::GetWindowRect(Popups()[1], &sub);
                                            const POINT q = ItemCenter(Popups()[1], ::GetSubMenu(file_, 3), 1);
                                            mt::MouseMove(q.x, q.y);
                                            mt::Click(q.x, q.y);
                                          }}));
  EXPECT_EQ(parent.right - 3, sub.left);
  // Keys: R opens it with its first item lit, Left closes it, Right opens it again,
  // Escape closes one level, then the loop.
  log_.Clear();
  std::vector<std::size_t> open;
  const auto note = [&](int key) {
    return [&, key] {
      open.push_back(Popups().size());
      mt::Key(key);
    };
  };
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[] { mt::Key('R'); }, note(VK_LEFT), note(VK_RIGHT), note(VK_ESCAPE),
                                      note(VK_ESCAPE)}));
  EXPECT_EQ((std::vector<std::size_t>{2, 1, 2, 1}), open);
  // The owner's notifications: the loop, its menu, each popup as it opens
  // (with its index in the parent) and closes.
  std::vector<std::pair<UINT, LPARAM>> seq;
  for (const auto& e : log_.Entries())
    if (e.msg != WM_MENUSELECT) seq.emplace_back(e.msg, e.msg == WM_INITMENUPOPUP ? e.lParam : 0);
  const std::vector<std::pair<UINT, LPARAM>> want = {
      {WM_ENTERMENULOOP, 0},   {WM_INITMENU, 0},        {WM_INITMENUPOPUP, 0},   {WM_INITMENUPOPUP, 3},
      {WM_UNINITMENUPOPUP, 0}, {WM_INITMENUPOPUP, 3},   {WM_UNINITMENUPOPUP, 0}, {WM_UNINITMENUPOPUP, 0},
      {WM_EXITMENULOOP, 0},
  };
  EXPECT_EQ(want, seq);
  // With TPM_NONOTIFY the owner hears nothing.
  log_.Clear();
  EXPECT_EQ(32771u, Track(TPM_RETURNCMD | TPM_NONOTIFY, {[] { mt::Key(VK_DOWN), mt::Key(VK_RETURN); }}));
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(Menus, ButtonsOutsideClicksAndUnknownLetters) {
  const auto at = [this](int item) { return ItemCenter(Popups().at(0), file_, item); };
  // The release of the press that opened the menu (the cursor still where
  // it was, over the first item) does not choose; a later click does.
  POINT first{};
  Track(TPM_RETURNCMD, {[&] {
          first = at(0);
          mt::Key(VK_ESCAPE);
        }});
  mt::MouseMove(first.x, first.y);
  mt::Pump();
  EXPECT_EQ(32771u, Track(TPM_RETURNCMD, {[&] { mt::MouseUp(mt::Button::kLeft, first.x, first.y); },
                                          [&] {
                                            EXPECT_EQ(1u, Popups().size());
                                            mt::MouseMove(first.x + 1, first.y);
                                            mt::Click(first.x, first.y);
                                          }}));
  // The right button chooses only with TPM_RIGHTBUTTON.
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[&] {
                                        const POINT p = at(4);
                                        mt::MouseMove(p.x, p.y);
                                        mt::Click(p.x, p.y, mt::Button::kRight);
                                      },
                                      [&] {
                                        EXPECT_EQ(1u, Popups().size());
                                        mt::Key(VK_ESCAPE);
                                      }}));
  EXPECT_EQ(57665u, Track(TPM_RETURNCMD | TPM_RIGHTBUTTON, {[&] {
                                                              const POINT p = at(5);
                                                              mt::MouseMove(p.x, p.y);
                                                              mt::Click(p.x, p.y, mt::Button::kRight);
                                                            }}));
  // A press outside every menu ends the loop and is eaten.
  HWND under = ::CreateWindowEx(0, "Probe", "", WS_POPUP | WS_VISIBLE, 600, 500, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
  mt::MessageLog clicks;
  clicks.Watch(under);
  clicks.Only({WM_LBUTTONDOWN, WM_LBUTTONUP});
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[] { mt::Click(610, 510); }}));
  mt::Pump();
  EXPECT_TRUE(clicks.Entries().empty() || clicks.Messages() == std::vector<UINT>{WM_LBUTTONUP});
  // A letter nobody has: the owner is asked; its MNC_IGNORE beeps.
  log_.Clear();
  mfc::ResetBeeps();
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[] { mt::Key('Q'), mt::Key(VK_ESCAPE); }}));
  int asked = 0;
  for (const auto& e : log_.Entries())
    if (e.msg == WM_MENUCHAR) {
      ++asked;
      EXPECT_EQ('q', LOWORD(e.wParam));
      EXPECT_EQ(reinterpret_cast<LPARAM>(file_), e.lParam);
    }
  EXPECT_EQ(1, asked);
  EXPECT_EQ(1, mfc::BeepCount());
}

TEST_F(Menus, PlacementFollowsTheAlignmentFlagsAndStaysOnScreen) {
  const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    UINT flags;
    int x, y;
    const char* anchor;  // which corner of the popup lands on (x, y)
  };
  const Case cases[] = {
      {TPM_LEFTALIGN | TPM_TOPALIGN, 100, 100, "left top"},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 300, 300, "right bottom"},
      {TPM_CENTERALIGN | TPM_VCENTERALIGN, 300, 300, "centre"},
      {TPM_LEFTALIGN | TPM_TOPALIGN, sw - 5, sh - 5, "right bottom"},  // flipped at the screen's edges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.anchor) + " " + std::to_string(c.flags));
    RECT r{};
    Track(c.flags | TPM_RETURNCMD, {[&] {
            ::GetWindowRect(Popups().at(0), &r);
            mt::Key(VK_ESCAPE);
          }},
          c.x, c.y);
    const std::string a = c.anchor;
    if (a == "left top") {
      EXPECT_EQ("100,100", std::to_string(r.left) + "," + std::to_string(r.top));
    } else if (a == "right bottom") {
      EXPECT_EQ(std::to_string(c.x) + "," + std::to_string(c.y), std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    if (a == "centre") {
      EXPECT_LE(std::abs((r.left + r.right) / 2 - c.x), 1);
      EXPECT_LE(std::abs((r.top + r.bottom) / 2 - c.y), 1);
    }
  }
}

TEST_F(Menus, TheLoopEndsWhenTheCaptureGoesOrTheAppIsLeftAndKeepsThreadMessages) {
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"cancel mode", [] { ::SendMessage(::GetCapture(), WM_CANCELMODE, 0, 0); }},
      {"capture taken", [this] { ::SetCapture(owner_); }},
      {"application left", [] { mt::SetAppActive(false); }},
      {"EndMenu", [] { EXPECT_TRUE(EndMenu()); }},
      {"owner gone", [this] { ::DestroyWindow(owner_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!::IsWindow(owner_)) owner_ = MakeOwner();
    mt::SetAppActive(true);
    EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[&] { c.end(); }}));
    ::ReleaseCapture();
  }
  EXPECT_FALSE(EndMenu());
  owner_ = MakeOwner();
  // A second menu inside the loop is refused; thread messages go through the
  // thread's PreTranslateMessage while the popup is open.
  CRecordingApp app;
  EXPECT_EQ(0u, Track(TPM_RETURNCMD, {[&] {
                                        EXPECT_TRUE(mfc::IsMenuLoopActive());
                                        EXPECT_EQ(0, ::TrackPopupMenu(file_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
                                        ::PostThreadMessage(::GetCurrentThreadId(), WM_USER + 0x131, 5, 0);
                                      },
                                      [] { mt::Key(VK_ESCAPE); }}));
  EXPECT_EQ(std::vector<WPARAM>{5}, app.taken);
  // A loop whose test script runs out ends with nothing chosen.
  std::vector<std::string> failures;
  {
    mt::ModalScript empty([&](const char* what) { failures.push_back(what); });
    EXPECT_EQ(0, ::TrackPopupMenu(file_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
  }
  EXPECT_EQ(1u, failures.size());
  EXPECT_TRUE(Popups().empty());
}

TEST_F(Menus, TheSystemMenuOpensOnAltSpaceAndSendsItsCommand) {
  HWND frame = ::CreateWindowEx(0, "Probe", "窗口", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ::SetActiveWindow(frame);
  mt::MessageLog log;
  log.Watch(frame);
  log.Only({WM_INITMENUPOPUP, WM_SYSCOMMAND, WM_CLOSE});
  std::size_t popups = 0;
  mt::ModalScript script;
  script.Then([&] {
    popups = Popups().size();
    mt::Key('C');  // 关闭(&C)
  });
  KeyWith(VK_MENU, VK_SPACE);
  mt::Pump();
  EXPECT_EQ(0, script.Failures());
  EXPECT_EQ(1u, popups);
  // SC_KEYMENU, the popup initialised once (by the window layer), then its choice.
  EXPECT_EQ((std::vector<UINT>{WM_SYSCOMMAND, WM_INITMENUPOPUP, WM_SYSCOMMAND, WM_CLOSE}), log.Messages());
  ASSERT_EQ(4u, log.Entries().size());
  EXPECT_EQ(SC_KEYMENU, log.Entries()[0].wParam & 0xFFF0);
  EXPECT_EQ(SC_CLOSE, log.Entries()[2].wParam & 0xFFF0);
  EXPECT_FALSE(::IsWindow(frame));
}

// Counts what it is asked to draw, and draws the hot item red.
class CountingPainter : public mfc::MenuPainter {
 public:
  void DrawPopup(HDC dc, const std::vector<mfc::MenuItemView>& items, const mfc::MenuPopupLayout& layout, int hot,
                 int open) override {
    ++draws;
    lastHot = hot;
    MenuPainter::DrawPopup(dc, items, layout, hot, open);
    if (hot >= 0) {
      HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
      ::FillRect(dc, &layout.items[static_cast<std::size_t>(hot)], red);
      ::DeleteObject(red);
    }
  }
  int draws = 0;
  int lastHot = -2;
};

TEST_F(Menus, PopupsPaintTheClassicLookOrTheInstalledPainter) {
  // The classic look: the lit item in the selection colour, a grayed one embossed.
  std::shared_ptr<mfc::Surface> shot;
  COLORREF lit = 0, plain = 0;
  Track(TPM_RETURNCMD, {[&] { mt::Key(VK_DOWN); },
                        [&] {
          HWND p = Popups().at(0);
          shot = mt::SurfaceOf(p);
          RECT w;
          ::GetWindowRect(p, &w);
          const POINT c0 = ItemCenter(p, file_, 0), c4 = ItemCenter(p, file_, 4);
          // Right of the accelerators and the sub-menu arrow: background only.
          lit = shot->GetPixel(w.right - w.left - 6, c0.y - w.top) & 0xFFFFFF;
          plain = shot->GetPixel(w.right - w.left - 6, c4.y - w.top) & 0xFFFFFF;
          EXPECT_TRUE(mfc::WritePng(*shot, Beside("menu_classic.png")));
          mt::Key(VK_ESCAPE);
        }});
  EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF, lit);
  EXPECT_EQ(::GetSysColor(COLOR_MENU) & 0xFFFFFF, plain);
  // An installed painter draws every popup without one of its own.
  CountingPainter painter;
  mfc::MenuPainter* prev = mfc::SetMenuPainter(&painter);
  COLORREF red = 0;
  Track(TPM_RETURNCMD, {[&] { mt::Key(VK_DOWN); },
                        [&] {
          HWND p = Popups().at(0);
          const POINT c0 = ItemCenter(p, file_, 0);
          RECT w;
          ::GetWindowRect(p, &w);
          red = mt::SurfaceOf(p)->GetPixel(c0.x - w.left, c0.y - w.top) & 0xFFFFFF;
          mt::Key(VK_ESCAPE);
        }});
  mfc::SetMenuPainter(prev);
  EXPECT_GE(painter.draws, 1);
  EXPECT_EQ(0, painter.lastHot);
  EXPECT_EQ(RGB(255, 0, 0), red);
}

}  // namespace
}  // namespace dlgtest

// A floating pane moved by a window manager on a real X server (run by
// run_on_xvfb.sh; openbox, started by the test on the test's own display),
// logged in on the simulated broker's default account: the positions pane
// floated (as its menu's float does: not dockable) over the tabs of the
// orders and the log, then moved away by the window manager (xdotool
// windowmove). The core takes the float's new place: a click on the orders'
// tab where the float was switches the tabs, and a drag of the float's own
// caption carries it on from where it is. The driver thread clicks and runs
// X tools; it reads the core only through messages.
#include <cstdio>
#include <filesystem>

#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "terminal_driver.h"
#include "window_manager_kit.h"

namespace {

using namespace terminalscreen;
using terminalscreen::Str;  // beside the core's own
using PM = CZlvDurozEvovarPaneManager;

RECT WindowRectOf(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

// The pane shown in the tabbed container that holds the orders, and the
// screen point of the orders' tab.
struct Tabs {
  UINT selected = 0;
  POINT ordersTab{};
  bool found = false;
};
Tabs ReadTabs(HWND main) {
  Tabs t;
  RunOnUi(main, [&](CZelvaneDlg& dlg) {
    CXTPDockingPane* orders = dlg.GetPaneManager()->FindPane(PM::kOrders);
    CXTPDockingPaneTabbedContainer* c = orders ? orders->GetContainer() : nullptr;
    if (!c || c->IsFloating() || !c->IsTabbed()) return;
    const auto& panes = c->GetPanes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
      if (panes[i] != orders) continue;
      CPoint at = c->TabRect(static_cast<int>(i)).CenterPoint();
      c->ClientToScreen(&at);
      t.ordersTab = at;
      t.found = true;
    }
    t.selected = c->GetSelected() ? c->GetSelected()->GetID() : 0;
  });
  return t;
}

using WindowManagerFloat = Screen;

TEST_F(WindowManagerFloat, AFloatMovedByTheWindowManagerTakesClicksWhereItIsAndItsCaptionDragStartsThere) {
  for (const char* program : {"openbox", "wmctrl", "xdotool", "xwininfo"})
    ASSERT_TRUE(Installed(program)) << program << " is not installed (scripts/setup.sh installs it)";
  const testtemp::Folder temp("zelvane-wm-float");
  ASSERT_FALSE(temp.Path().empty());
  WindowManager wm(temp.Path() + "/");
  ASSERT_TRUE(wm.Up()) << "openbox did not start";
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  DriverSteps step;
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;
    // The log's tab shown, so that a click on the orders' tab switches.
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.GetPaneManager()->ShowPane(PM::kLog); });
    const Tabs before = ReadTabs(main);
    if (!before.found || before.selected != PM::kLog)
      std::fprintf(stderr, "orders' tab %s, shown pane %u\n", before.found ? "found" : "not found", before.selected);
    if (!step("the orders and the log are tabs of one place, the log shown",
              before.found && before.selected == PM::kLog))
      return false;

    // The positions floated over the orders' tab, not dockable.
    HWND frame = nullptr;
    RECT floated{};
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      PM* pm = dlg.GetPaneManager();
      CXTPDockingPane* pane = pm->FindPane(PM::kPositions);
      if (!pane) return;
      pane->SetOptions((pane->GetOptions() & ~static_cast<DWORD>(xtpPaneNoFloatable)) | xtpPaneNoDockable);
      const POINT o = before.ordersTab;
      if (!pm->FloatPane(pane, CRect(o.x - 120, o.y - 60, o.x + 240, o.y + 160))) return;
      CWnd* f = pane->GetContainer()->GetFloatingFrame();
      frame = f ? f->GetSafeHwnd() : nullptr;
      if (frame) floated = WindowRectOf(frame);
    });
    if (!step("positions floated", frame != nullptr)) return false;
    // On the screen where the core has it (the window manager may have
    // kept it on the screen as it came up: the core follows that too).
    unsigned long x = 0;
    if (!step("the float shown where the core has it", Until([&] {
          RunOnUi(main, [&](CZelvaneDlg&) { floated = WindowRectOf(frame); });
          x = ShownXWindow(frame, &floated);
          return x != 0;
        }, 20))) {
      ShownWindow(frame, &floated);  // says what there is
      return false;
    }
    // Over the orders' tab: a click there goes to the float.
    HWND under = nullptr;
    RunOnUi(main, [&](CZelvaneDlg&) {
      const HWND h = ::WindowFromPoint(before.ordersTab);
      under = h ? ::GetAncestor(h, GA_ROOT) : nullptr;
    });
    if (!step("the float covers the orders' tab", under == frame)) return false;
    ShotX("wm_float_floated");

    // Moved by the window manager, well away from the tabs.
    const RECT screen = CoreRect(main);
    const POINT to{screen.left + 40, screen.bottom - 260};
    if (!step("moved by the window manager",
              terminalscreen::Run({"xdotool", "windowmove", std::to_string(x), std::to_string(to.x), std::to_string(to.y)})))
      return false;
    std::string why;
    RECT moved{};
    const bool followed = Until([&] {
      const auto g = GeometryOf(x);
      RunOnUi(main, [&](CZelvaneDlg&) { moved = WindowRectOf(frame); });
      why = "X " + (g ? Str(*g) : std::string("?")) + ", core " + Str(moved);
      return g && g->left != floated.left && Same(*g, moved);
    }, 20);
    ShotX("wm_float_moved");
    if (!followed) std::fprintf(stderr, "%s (floated at %s)\n", why.c_str(), Str(floated).c_str());
    if (!step("the core has the float where the window manager put it", followed)) return false;
    if (!step("its size kept", moved.right - moved.left == floated.right - floated.left &&
                                   moved.bottom - moved.top == floated.bottom - floated.top))
      return false;

    // A click where the float was reaches the main window: the tabs switch.
    if (!step("the orders' tab clicked", ClickAtX(before.ordersTab.x, before.ordersTab.y))) return false;
    if (!step("the orders shown", Until([&] { return ReadTabs(main).selected == PM::kOrders; }, 10))) {
      ShotX("wm_float_click_lost");
      return false;
    }
    ShotX("wm_float_tab_switched");

    // The float's own caption dragged: from where it is now.
    const int cx = moved.left + 60, cy = moved.top + 8;
    const int dx = 150, dy = -60;
    std::vector<std::string> drag{"xdotool", "mousemove", "--sync", std::to_string(cx), std::to_string(cy), "mousedown", "1"};
    for (int k = 1; k <= 6; ++k)
      for (const std::string& a : {std::string("mousemove"), std::string("--sync"), std::to_string(cx + dx * k / 6),
                                   std::to_string(cy + dy * k / 6)})
        drag.push_back(a);
    drag.insert(drag.end(), {"mouseup", "1"});
    if (!step("the float's caption dragged", terminalscreen::Run(drag))) return false;
    const RECT wanted{moved.left + dx, moved.top + dy, moved.right + dx, moved.bottom + dy};
    RECT dragged{};
    const bool carried = Until([&] {
      const auto g = GeometryOf(x);
      bool floating = false;
      RunOnUi(main, [&](CZelvaneDlg& dlg) {
        dragged = ::IsWindow(frame) ? WindowRectOf(frame) : RECT{};
        CXTPDockingPane* pane = dlg.GetPaneManager()->FindPane(PM::kPositions);
        floating = pane && pane->IsFloating();
      });
      why = "X " + (g ? Str(*g) : std::string("?")) + ", core " + Str(dragged) + (floating ? "" : ", docked");
      return floating && g && Same(*g, dragged) && Same(dragged, wanted);
    }, 20);
    ShotX("wm_float_dragged");
    if (!carried) std::fprintf(stderr, "%s, wanted %s\n", why.c_str(), Str(wanted).c_str());
    if (!step("the drag carried the float on from where it was", carried)) return false;
    return step("closed", CloseWithYes(board, ""));
  };
  EXPECT_TRUE(DriveStart(app, board, drive)) << "the driver stopped after: " << step.stopped;
  EXPECT_EQ(std::vector<int>{IDYES}, app.answers);
  app.ExitInstance();
  g_board = nullptr;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

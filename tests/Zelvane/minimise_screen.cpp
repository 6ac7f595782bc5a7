// The main window minimised by its caption button on a real X server (run
// by run_on_xvfb.sh), logged in on the simulated broker's default account.
// Under a window manager (openbox, started by the test on the test's own
// display) the window is iconified, not lost: iconic to the window manager
// (WM_STATE), still in its window list and at its normal place; restored by
// the window manager or by the core it is back at its place and painted;
// closed by the window manager while minimised it is restored, asks the quit
// question and saves its normal placement. Without a window manager minimising leaves the window
// on the screen where it was, restored and painted. The driver thread clicks
// and runs X tools; it reads the core only through messages.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "mfc/png.h"
#include "terminal_driver.h"
#include "window_manager_kit.h"

namespace {

using namespace terminalscreen;
namespace fs = std::filesystem;

// The window manager's state of the frame: "Normal", "Iconic", or "" when it
// has none (no window manager).
std::string WmState(unsigned long id) {
  const auto p = Output({"xprop", "-id", std::to_string(id), "WM_STATE"});
  if (!p) return "";
  const auto at = p->find("window state: ");
  if (at == std::string::npos) return "";
  const auto end = p->find('\n', at);
  return p->substr(at + 14, end == std::string::npos ? std::string::npos : end - at - 14);
}
bool InWindowList(unsigned long id) {
  const auto l = Output({"wmctrl", "-l"});
  return l && l->find(Hex(id)) != std::string::npos;
}
bool Iconic(HWND main) {
  bool iconic = false;
  return RunOnUi(main, [&](CZelvaneDlg& dlg) { iconic = dlg.IsIconic() != FALSE; }) && iconic;
}
// What the driver sees, for a step that failed.
void Describe(HWND main, unsigned long frame, const RECT& normal) {
  const auto g = GeometryOf(frame);
  std::string unpainted = "painted";
  Painted(main, normal, "minimise_failed", &unpainted);
  std::fprintf(stderr, "core %s iconic %d, frame %s state '%s' viewable %d listed %d, %s; normal %s\n",
               Str(CoreRect(main)).c_str(), Iconic(main), g ? Str(*g).c_str() : "?", WmState(frame).c_str(),
               Viewable(frame), InWindowList(frame), unpainted.c_str(), Str(normal).c_str());
}

using Minimise = Screen;

TEST_F(Minimise, UnderAWindowManagerTheWindowIsIconifiedRestoredAndClosedWithItsQuestion) {
  for (const char* program : {"openbox", "wmctrl", "xprop"})
    ASSERT_TRUE(Installed(program)) << program << " is not installed (scripts/setup.sh installs it)";
  const testtemp::Folder temp("zelvane-minimise");
  ASSERT_FALSE(temp.Path().empty());
  WindowManager wm(temp.Path() + "/");
  ASSERT_TRUE(wm.Up()) << "openbox did not start";
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  DriverSteps step;
  RECT normal{};
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;
    const unsigned long frame = XWindowOf(main);
    if (!step("frame found", frame != 0)) return false;
    normal = CoreRect(main);
    if (!step("placed where the core has it", Until([&] {
          const auto g = GeometryOf(frame);
          return g && Same(*g, normal);
        }, 10)))
      return false;
    auto minimise = [&](const char* what) {
      int x = 0, y = 0;
      // The pointer comes from elsewhere (a move onto where it is already
      // would wait for a motion that never comes).
      if (!step(what, CaptionButton(main, normal, HTMINBUTTON, &x, &y) && X({"mousemove", "--sync", "1", "1"}) &&
                          ClickAtX(x, y)))
        return false;
      // The frame keeps its normal place while iconified: the core's
      // minimised place (-32000, -32000) is never where it goes.
      if (step("iconic to the core and the window manager, still listed at its place", Until([&] {
                 const auto g = GeometryOf(frame);
                 return Iconic(main) && WmState(frame) == "Iconic" && InWindowList(frame) && g && Same(*g, normal);
               }, 10)))
        return true;
      Describe(main, frame, normal);
      return false;
    };
    auto back = [&](const char* what) {
      if (step(what, Until([&] {
                 const auto g = GeometryOf(frame);
                 return !Iconic(main) && WmState(frame) == "Normal" && g && Same(*g, normal) &&
                        Same(CoreRect(main), normal) && Painted(main, normal, "minimise_wm_restored");
               }, 20)))
        return true;
      Describe(main, frame, normal);
      return false;
    };
    // Restored by the window manager (a task bar's click), then by the core.
    if (!minimise("minimise button clicked")) return false;
    ShotX("minimise_wm_iconic");
    if (!step("activated by the window manager", terminalscreen::Run({"wmctrl", "-i", "-a", Hex(frame)}))) return false;
    if (!back("back from the window manager")) return false;
    if (!minimise("minimise button clicked again")) return false;
    // Restored by the program without activating it (activation alone
    // would bring a frame back).
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.ShowWindow(SW_SHOWNOACTIVATE); });
    if (!back("back from the core")) return false;
    // Closed by the window manager while minimised: back, then the question.
    if (!minimise("minimise button clicked a third time")) return false;
    if (!step("close asked of the window manager", terminalscreen::Run({"wmctrl", "-i", "-c", Hex(frame)}))) return false;
    if (!step("the question, over the window restored", board.Wait([&] { return board.box != nullptr; }) &&
                                                           ShownWindow(board.box, &board.boxAt) && Until([&] {
                                                             return !Iconic(main) && WmState(frame) == "Normal";
                                                           }, 10))) {
      Describe(main, frame, normal);
      return false;
    }
    ShotX("minimise_wm_close_question");
    int bx = 0, by = 0;
    Center(board.boxOk, &bx, &by);
    return step("answered Yes", ClickAtX(bx, by));
  };
  const bool drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  EXPECT_EQ(std::vector<int>{IDYES}, app.answers);
  const auto saved = SavedPlacement(app);
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(Same(saved->rcNormalPosition, normal)) << Str(saved->rcNormalPosition) << " for " << Str(normal);
  app.ExitInstance();
  g_board = nullptr;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

TEST_F(Minimise, WithoutAWindowManagerTheWindowStaysOnTheScreen) {
  ASSERT_TRUE(Output({"sh", "-c", "! wmctrl -m"}).has_value()) << "a window manager runs on this display";
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  DriverSteps step;
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;
    const unsigned long frame = XWindowOf(main);
    if (!step("frame found", frame != 0)) return false;
    const RECT normal = CoreRect(main);
    int x = 0, y = 0;
    if (!step("minimise button clicked", CaptionButton(main, normal, HTMINBUTTON, &x, &y) && ClickAtX(x, y)))
      return false;
    if (!step("still on the screen where it was, restored and painted", Until([&] {
          const auto g = GeometryOf(frame);
          return Viewable(frame) && g && Same(*g, normal) && !Iconic(main) && Same(CoreRect(main), normal) &&
                 Painted(main, normal, "minimise_no_wm");
        }, 20))) {
      Describe(main, frame, normal);
      return false;
    }
    return step("closed", CloseWithYes(board, ""));
  };
  const bool drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  app.ExitInstance();
  g_board = nullptr;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

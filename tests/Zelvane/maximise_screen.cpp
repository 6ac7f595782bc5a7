// The main window maximised by its caption button on a real X server (run
// by run_on_xvfb.sh, no window manager), logged in on the simulated
// broker's default account: the edge between the quotes and the log below
// them dragged up as far as to make the log 670 high, then the window
// restored by the same button. The log then gives up its room, the quotes
// keep at least five rows below their header, and the log keeps the size
// it was dragged to. The driver thread clicks and drags with X tools; it
// reads the core only through messages.
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "gridkit/GridCtrl.h"
#include "terminal_driver.h"

namespace {

using namespace terminalscreen;
using PM = CZlvDurozEvovarPaneManager;

// What the driver reads of the panes on the user-interface thread.
struct Room {
  bool zoomed = false;
  RECT window{};
  POINT edge{};      // the middle of the log container's edge (screen)
  int logShown = 0;  // the log container's height
  int logAsked = 0;  // the height it asks
  int quotesHeight = 0, quotesWidth = 0, restMin = 0;
  int quotesRows = 0;  // whole rows below the header the quotes grid has room for
};
Room Read(HWND main) {
  Room r;
  RunOnUi(main, [&](CZelvaneDlg& dlg) {
    r.zoomed = dlg.IsZoomed() != FALSE;
    dlg.GetWindowRect(&r.window);
    PM* panes = dlg.GetPaneManager();
    CXTPDockingPane* log = panes ? panes->FindPane(PM::kLog) : nullptr;
    CXTPDockingPane* quotes = panes ? panes->FindPane(PM::kQuotes) : nullptr;
    if (!log || !quotes || !log->GetContainer() || !quotes->GetContainer()) return;
    CXTPDockingPaneTabbedContainer* c = log->GetContainer();
    CPoint edge = c->SplitterRect().CenterPoint();
    c->ClientToScreen(&edge);
    r.edge = edge;
    const CRect shown = log->GetPaneWindowRect(), q = quotes->GetPaneWindowRect();
    r.logShown = shown.Height();
    r.logAsked = c->GetDockSize();
    r.quotesHeight = q.Height();
    r.quotesWidth = q.Width();
    r.restMin = panes->GetRestMinSize();
    auto* view = panes->GetPaneView(PM::kQuotes);
    auto* grid = view ? dynamic_cast<CGridCtrl*>(view->GetViewWnd()) : nullptr;
    if (!grid || grid->GetDefCellHeight() <= 0) return;
    CRect client;
    grid->GetClientRect(&client);
    r.quotesRows = (client.Height() - grid->GetFixedRowHeight()) / grid->GetDefCellHeight();
  });
  return r;
}
std::string Str(const Room& r) {
  return "zoomed " + std::to_string(r.zoomed) + ", log " + std::to_string(r.logShown) + " (asks " +
         std::to_string(r.logAsked) + "), quotes " + std::to_string(r.quotesWidth) + "x" +
         std::to_string(r.quotesHeight) + " (least " + std::to_string(r.restMin) + ", " +
         std::to_string(r.quotesRows) + " rows)";
}

using Maximise = Screen;

TEST_F(Maximise, TheQuotesKeepTheirRoomWhenTheLogIsDraggedTallAndTheWindowRestored) {
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  DriverSteps step;
  Room dragged, restored;
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;
    const Room normal = Read(main);
    int x = 0, y = 0;
    if (!step("maximise button clicked", CaptionButton(main, normal.window, HTMAXBUTTON, &x, &y) && ClickAtX(x, y)))
      return false;
    if (!step("maximised", Until([&] { return Read(main).zoomed; }, 10))) return false;
    const Room big = Read(main);
    // The log's edge dragged up to make it 670 high (as far as it goes).
    const int up = 670 - big.logShown;
    const int ex = big.edge.x, ey = big.edge.y;
    if (!step("log edge dragged", X({"mousemove", "--sync", std::to_string(ex), std::to_string(ey)}) &&
                                      X({"mousedown", "1"}) &&
                                      X({"mousemove", "--sync", std::to_string(ex), std::to_string(ey - up / 2)}) &&
                                      X({"mousemove", "--sync", std::to_string(ex), std::to_string(ey - up)}) &&
                                      X({"mouseup", "1"})))
      return false;
    if (!step("the log taller", Until([&] { return Read(main).logShown > big.logShown; }, 10))) return false;
    dragged = Read(main);
    ShotX("maximise_log_dragged");
    const Room zoomed = Read(main);
    if (!step("restore button clicked", CaptionButton(main, zoomed.window, HTMAXBUTTON, &x, &y) && ClickAtX(x, y)))
      return false;
    if (!step("restored", Until([&] { return !Read(main).zoomed; }, 10))) return false;
    restored = Read(main);
    ShotX("maximise_restored");
    return step("closed", CloseWithYes(board, ""));
  };
  const bool drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  SCOPED_TRACE("dragged: " + Str(dragged) + "; restored: " + Str(restored));
  EXPECT_GE(dragged.quotesRows, 5);
  EXPECT_GE(restored.quotesHeight, restored.restMin);
  EXPECT_GE(restored.quotesWidth, restored.restMin);
  EXPECT_GE(restored.quotesRows, 5);
  EXPECT_LT(restored.logShown, dragged.logShown);  // given up
  EXPECT_EQ(restored.logAsked, dragged.logAsked);  // and kept
  app.ExitInstance();
  g_board = nullptr;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

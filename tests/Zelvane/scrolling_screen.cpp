// The panes' tables scrolled to their ends on a real X server (run by
// run_on_xvfb.sh) on the simulated broker's default account: the orders
// pane, holding more orders than it shows, dragged by its bar's thumb to the
// end shows its last row whole; the log pane, holding more lines than it
// shows, has the newest line (the one the status bar shows) whole in view.
// "Whole" is read twice: from the grid's own rectangles and from pixels of
// the screenshot (the last row selected, so its colour shows how much of it
// is on screen, and the grid line along its lower edge). The driver thread
// types and clicks through xdotool and reads the core only through
// messages; screenshots are kept as artefacts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Paneframe/PaneViews.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "mfc/afxctl_stdbars.h"
#include "terminal_driver.h"

namespace {

using namespace terminalscreen;
using PM = CZlvDurozEvovarPaneManager;

constexpr int kOrders = 14;  // more than the orders pane shows
constexpr int kLines = 30;   // more than the log pane shows

template <class T>
T* ViewOf(CZelvaneDlg& dlg, UINT id) {
  PM* pm = dlg.GetPaneManager();
  return pm ? dynamic_cast<T*>(pm->GetPaneView(id)) : nullptr;
}

// Where a grid's last row is on the screen, read on the user-interface
// thread: its rectangle and the grid's client area (screen coordinates),
// its text, and the colours it is drawn in.
struct LastRow {
  RECT cell{}, client{};
  std::string text;
  bool whole = false;  // the grid's own answer
  COLORREF selected = 0, line = 0;
};

LastRow ReadLastRow(CZlvGridView* grid) {
  LastRow out;
  if (grid == nullptr || grid->GetRowCount() < 2) return out;
  const int last = grid->GetRowCount() - 1;
  CRect cell, client;
  grid->GetCellRect(last, 0, &cell);
  grid->GetClientRect(&client);
  grid->ClientToScreen(&cell);
  grid->ClientToScreen(&client);
  out.cell = cell;
  out.client = client;
  out.text = static_cast<LPCTSTR>(grid->GetItemText(last, 0));
  out.whole = grid->GetUnobstructedNonFixedCellRange().GetMaxRow() == last;
  out.selected = grid->GetSelectedBkColor();
  out.line = grid->GetGridLineColor();
  return out;
}

// Selects the grid's last row (it is drawn in the selection's colour).
void SelectLastRow(CZlvGridView* grid) {
  const int last = grid->GetRowCount() - 1;
  grid->SetSelectedRange(last, 0, last, grid->GetColumnCount() - 1);
  grid->Invalidate();
}

// The thumb of the window's vertical bar is at the end of its range.
bool AtBarEnd(HWND h) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  return ::GetScrollInfo(h, SB_VERT, &si) && si.nPos >= si.nMax - std::max(0, static_cast<int>(si.nPage) - 1);
}

std::uint32_t Rgb(COLORREF c) {
  if (c == CLR_DEFAULT) c = ::GetSysColor(COLOR_HIGHLIGHT);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The screenshot shows the last row whole: its selected colour at its top
// and bottom, and the grid line along its lower edge, inside the client
// area. What was read is printed when it is not so.
bool ShotShowsRowWhole(const std::string& name, const LastRow& row) {
  if (!ShotX(name)) return false;
  auto shot = mfc::ReadPng(ShotPath(name));
  if (!shot) return false;
  const int x = std::min(row.cell.right, row.client.right) - 3;  // right of the row's text
  auto at = [&](int y) {
    return y >= 0 && y < shot->Height() && x < shot->Width() ? At(*shot, x, y) : 0xFFFFFFFFu;
  };
  const std::uint32_t top = at(row.cell.top + 1), bottom = at(row.cell.bottom - 3), line = at(row.cell.bottom - 1);
  const bool ok = row.cell.bottom <= row.client.bottom && top == Rgb(row.selected) && bottom == Rgb(row.selected) &&
                  line == Rgb(row.line);
  if (!ok)
    std::fprintf(stderr, "%s: row %ld..%ld, client ends at %ld; top %06X bottom %06X line %06X (selected %06X, line %06X)\n",
                 name.c_str(), static_cast<long>(row.cell.top), static_cast<long>(row.cell.bottom),
                 static_cast<long>(row.client.bottom), top, bottom, line, Rgb(row.selected), Rgb(row.line));
  return ok;
}

using Scrolling = Screen;

TEST_F(Scrolling, TheOrdersLastRowAndTheLogsNewestLineAreWholeAtTheirEnds) {
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  DriverSteps step;
  bool drove = false;
  LastRow orderRow, logRow;
  std::string status;
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;
    // Closes the broker refuses (5 lots of the 3 held), each a row of the
    // orders pane and a line of the log.
    if (!RunOnUi(main, [](CZelvaneDlg& dlg) {
          dlg.GetPaneManager()->ShowPane(PM::kOrders);
          auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket);
          if (!ticket) return;
          ticket->SetFields("m2509", "DCE", 0, 1, "2980", "5");
          for (int i = 0; i < kOrders; ++i) ticket->SendTicket();
        }))
      return false;
    if (!step("orders refused", UntilOnUi(main, [](CZelvaneDlg& dlg) {
          auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
          if (!orders || orders->GetRows().size() != static_cast<std::size_t>(kOrders)) return false;
          for (const auto& r : orders->GetRows())
            if (r.cells.size() < 8 || std::string(static_cast<LPCTSTR>(r.cells[7])).rfind("已拒绝", 0) != 0) return false;
          return true;
        })))
      return false;
    // The orders grid's thumb dragged down to the end of its bar.
    RECT bar{};
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
      if (!orders || !(orders->GetStyle() & WS_VSCROLL)) return;
      bar = mfc::StandardBarRect(orders->GetSafeHwnd(), true);
      RECT win{};
      ::GetWindowRect(orders->GetSafeHwnd(), &win);
      ::OffsetRect(&bar, win.left, win.top);
    });
    if (!step("orders grid scrolls", bar.bottom > bar.top)) return false;
    const int cx = (bar.left + bar.right) / 2, arrow = bar.right - bar.left;
    const int grab = bar.top + arrow + 2;
    if (!X({"mousemove", "--sync", std::to_string(cx), std::to_string(grab)}) || !X({"mousedown", "1"}) ||
        !X({"mousemove", "--sync", std::to_string(cx), std::to_string(bar.bottom - 1)}) || !X({"mouseup", "1"}))
      return false;
    if (!step("orders at their end", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
          if (!orders || !AtBarEnd(orders->GetSafeHwnd())) return false;
          SelectLastRow(orders);
          orderRow = ReadLastRow(orders);
          return true;
        })))
      return false;
    if (!step("orders' last row whole on screen", Until([&] { return ShotShowsRowWhole("scrolling_orders_end", orderRow); }, 10)))
      return false;

    // More lines than the log pane shows, the log pane in front.
    CUIMsgDispatch* dispatch = nullptr;
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      dlg.GetPaneManager()->ShowPane(PM::kLog);
      dispatch = dlg.GetDocument()->GetUIMsgDispatch();
    });
    if (!dispatch) return false;
    for (int i = 0; i < kLines; ++i) dispatch->PostLog("scrolling line " + std::to_string(i));
    const std::string newest = "scrolling line " + std::to_string(kLines - 1);
    if (!step("newest line in the log and the status bar", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          auto* log = ViewOf<CLogView>(dlg, PM::kLog);
          status = static_cast<LPCTSTR>(dlg.GetStatusBar().GetPaneTextById(CCommStatusBar::kPaneLog));
          if (!log || log->GetRows().empty() || log->GetRows().back().cells[0] != newest.c_str() ||
              status.find(newest) == std::string::npos)
            return false;
          logRow = ReadLastRow(log);
          return true;
        })))
      return false;
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      auto* log = ViewOf<CLogView>(dlg, PM::kLog);
      SelectLastRow(log);
      logRow = ReadLastRow(log);
    });
    if (!step("log's newest line whole on screen", Until([&] { return ShotShowsRowWhole("scrolling_log_end", logRow); }, 10)))
      return false;
    return step("closed", CloseWithYes(board, ""));
  };
  drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  // The grids' own rectangles: the last row inside the client area.
  EXPECT_TRUE(orderRow.whole);
  EXPECT_LE(orderRow.cell.bottom, orderRow.client.bottom);
  EXPECT_TRUE(logRow.whole);
  EXPECT_LE(logRow.cell.bottom, logRow.client.bottom);
  EXPECT_EQ(logRow.text, "scrolling line " + std::to_string(kLines - 1));
  EXPECT_NE(status.find(logRow.text), std::string::npos) << wincompat::GbkToUtf8(status);
  app.ExitInstance();
  g_board = nullptr;
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

// The terminal trading on a real X server (run by run_on_xvfb.sh) on the
// simulated broker's default account: after the login typed on screen the
// quotes pane shows the held instruments' quotes; a manual order typed into
// the ticket (its price typed while the instrument's quotes flow, and sent
// as typed) and sent by a click appears in the orders pane, then in
// positions beside yesterday's short shown as 空, and as one row in trades;
// a close the broker refuses shows the broker's reason in the ticket and in
// the status bar; the sample strategy, added from the
// module tree and started from the host's button, trades; the colour scheme
// is switched and the panes are painted anew; a pane floats; the pane
// layout is saved; closing answers Yes. A second start (a process of its
// own) finds the column layout, the floating pane and the window's place as
// they were left. The driver thread types and clicks through xdotool and
// reads the core only through messages (SendMessage/PostMessage);
// screenshots are kept as artefacts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "Paneframe/PaneViews.h"
#include "Paneframe/StrategyViewsHost.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "Runboard/views/StrategyRunTimeGridCtrl.h"
#include "Runboard/views/StrategyTreeCtrl.h"
#include "mfc/resource.h"
#include "terminal_driver.h"

namespace {

using namespace terminalscreen;
using PM = CZlvDurozEvovarPaneManager;
namespace fs = std::filesystem;

// What the first start leaves for the second to find.
constexpr int kInstrumentColumn = 111;
constexpr UINT kFloated = PM::kLog;
const RECT kPlace = {40, 30, 1060, 710};

template <class T>
T* ViewOf(CZelvaneDlg& dlg, UINT id) {
  PM* pm = dlg.GetPaneManager();
  return pm ? dynamic_cast<T*>(pm->GetPaneView(id)) : nullptr;
}

// A grid view's rows whose first cell (or any cell) is that text.
int RowsWith(const CZlvGridView* view, const char* text) {
  if (view == nullptr) return 0;
  int n = 0;
  for (const CZlvGridView::Row& r : view->GetRows())
    for (const CString& c : r.cells)
      if (c == text) {
        ++n;
        break;
      }
  return n;
}

RECT WindowRectOf(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

// The pixel of a screenshot (0x00RRGGBB), or 0xFFFFFFFF when it cannot be read.
std::uint32_t PixelOfShot(const std::string& name, int x, int y) {
  if (!ShotX(name)) return 0xFFFFFFFF;
  auto shot = mfc::ReadPng(ShotPath(name));
  if (!shot || x < 0 || y < 0 || x >= shot->Width() || y >= shot->Height()) return 0xFFFFFFFF;
  return At(*shot, x, y);
}

// Takes the screenshot once the screen shows, in each area (a top-level
// window and a rectangle of the screen), what the core painted there, the
// core having nothing left to paint in that window. A window moved, resized
// or newly shown reaches the screen a moment after the core painted it: until
// the presenter has painted it there, the X server shows the window's old
// pixels at its new place and, in the room it gained, what the screen held
// before (pieces of the window at its old place), so a shot taken at once can
// hold such ghosts. Parts of an area under another top-level window are not
// compared. False (and why, said on stderr) when the screen never matches
// within the bound.
using Areas = std::vector<std::pair<HWND, RECT>>;
// A window the core is still to paint: shown (with its parents) and with an
// update region. A hidden one keeps the region it had when it was hidden
// (the tab page left before its paint came, more often the busier the
// machine) and is painted whole when shown again: it has nothing on the
// screen now and nothing will paint it while it stays hidden.
bool LeftToPaint(HWND h) {
  RECT r{};
  return ::IsWindowVisible(h) && ::GetUpdateRect(h, &r, FALSE);
}
bool ShotWhenPainted(HWND main, const std::string& name, const std::function<Areas(CZelvaneDlg&)>& areas) {
  std::string why = "no screenshot";
  const bool ok = Until([&] {
    if (!ShotX(name)) return false;
    auto shot = mfc::ReadPng(ShotPath(name));
    if (!shot) return false;
    bool painted = false;
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      const std::vector<mfc::testing::TopLevel> tops = mfc::testing::TopLevels();  // topmost first
      for (const auto& [top, area] : areas(dlg)) {
        int pending = LeftToPaint(top) ? 1 : 0;
        ::EnumChildWindows(
            top,
            [](HWND h, LPARAM n) {
              if (LeftToPaint(h)) ++*reinterpret_cast<int*>(n);
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&pending));
        const auto surface = mfc::testing::SurfaceOf(top);
        const RECT at = WindowRectOf(top);
        std::vector<RECT> above;
        for (const auto& t : tops) {
          if (t.hwnd == top) break;
          if (t.visible) above.push_back(t.screen);
        }
        char b[128];
        if (pending > 0 || !surface || ::IsRectEmpty(&area)) {
          std::snprintf(b, sizeof b, "%d window(s) of %p left to paint, surface %d, area empty %d", pending,
                        static_cast<void*>(top), surface != nullptr, ::IsRectEmpty(&area));
          why = b;
          return;
        }
        for (int y = area.top; y < area.bottom; ++y)
          for (int x = area.left; x < area.right; ++x) {
            const POINT pt{x, y};
            if (std::any_of(above.begin(), above.end(), [&](const RECT& r) { return ::PtInRect(&r, pt); })) continue;
            const int sx = x - at.left, sy = y - at.top;
            if (x < 0 || y < 0 || x >= shot->Width() || y >= shot->Height() || sx < 0 || sy < 0 ||
                sx >= surface->Width() || sy >= surface->Height() ||
                At(*shot, x, y) != (surface->Row32(sy)[sx] & 0xFFFFFF)) {
              std::snprintf(b, sizeof b, "the screen at %d,%d is not what the core painted there", x, y);
              why = b;
              return;
            }
          }
      }
      painted = true;
    });
    return painted;
  });
  if (!ok) std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
  return ok;
}

// The test folder's copy of the sample strategy module, where the terminal
// looks for modules.
bool PlaceSampleModule(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder + "strategy", ec);
  fs::copy_file(ZELV_SAMPLE_MODULE, folder + "strategy/sample.so", fs::copy_options::overwrite_existing, ec);
  return !ec;
}

using Trading = Screen;

TEST_F(Trading, OrdersAStrategyTradesSchemesAndLayoutAndASecondStartRestoresThem) {
  if (std::getenv("ZELV_SCREEN_FOLDER") != nullptr) GTEST_SKIP() << "the second start's own run";
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  ASSERT_TRUE(PlaceSampleModule(folder));
  GuiApp app(folder);
  DriverSteps step;
  bool drove = false;
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, "trading_login"))) return false;
    const HWND main = board.main;
    // The held instruments' quotes fill the quotes pane.
    std::string ask;
    if (!step("quotes", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          auto* quotes = ViewOf<CQuotesView>(dlg, PM::kQuotes);
          const auto* rb = quotes ? quotes->FindRow("rb2510") : nullptr;
          if (!rb || !quotes->FindRow("m2509") || rb->cells.size() < 6) return false;
          ask = static_cast<LPCTSTR>(rb->cells[5]);
          return std::atof(ask.c_str()) > 0;
        })))
      return false;
    // The ticket: its pane in front, the instrument typed (its exchange and
    // price are filled), then the price cleared and typed while the
    // instrument's quotes come; a click on the send button.
    RECT instrument{}, price{}, send{};
    HWND exchange = nullptr, result = nullptr, priceEdit = nullptr;
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          dlg.GetPaneManager()->ShowPane(PM::kOrderTicket);
          auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket);
          if (!ticket) return;
          instrument = WindowRectOf(::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_INSTRUMENT));
          price = WindowRectOf(::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_PRICE));
          send = WindowRectOf(::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_SEND));
          exchange = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_EXCHANGE);
          result = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_RESULT);
          priceEdit = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_PRICE);
        }) ||
        exchange == nullptr)
      return false;
    // A buy above the ask fills at once.
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.0f", std::atof(ask.c_str()) + 5);
    int x = 0, y = 0;
    Center(instrument, &x, &y);
    if (!ClickAtX(x, y) || !TypeX("rb2510")) return false;
    if (!step("instrument typed", Until([&] { return TextX(exchange) == "SHFE" && !TextX(priceEdit).empty(); })))
      return false;
    // The price filled from the quote is cleared; a quote of the instrument
    // comes while the field is empty; then the price is typed.
    Center(price, &x, &y);
    if (!ClickAtX(x, y) || !X({"key", "End"}) || !X({"key", "--repeat", "12", "BackSpace"})) return false;
    if (!step("price cleared", Until([&] { return TextX(priceEdit).empty(); }))) return false;
    std::string seen;
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      auto* quotes = ViewOf<CQuotesView>(dlg, PM::kQuotes);
      if (const auto* rb = quotes ? quotes->FindRow("rb2510") : nullptr) seen = static_cast<LPCTSTR>(rb->cells[8]);
    });
    if (!step("a quote while the price is empty", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          auto* quotes = ViewOf<CQuotesView>(dlg, PM::kQuotes);
          const auto* rb = quotes ? quotes->FindRow("rb2510") : nullptr;
          return rb && rb->cells[8] != seen.c_str();
        })))
      return false;
    if (!step("price still empty", TextX(priceEdit).empty())) return false;
    if (!TypeX(limit)) return false;
    if (!step("price typed", Until([&] { return TextX(priceEdit) == limit; }))) return false;
    ShotX("trading_ticket_typed");
    Center(send, &x, &y);
    if (!ClickAtX(x, y)) return false;
    if (!step("order sent", Until([&] { return TextX(result).find("委托已发送") != std::string::npos; }))) return false;
    // The positions pane in front (it reads the account's positions while shown).
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.GetPaneManager()->ShowPane(PM::kPositions); });
    // Filled at the price typed: the order's row says so, today's long lot is
    // in the positions pane, and yesterday's short of m2509 is 空.
    std::string orderText;
    bool boughtToday = false, shortShown = false;
    const std::string typedPrice = std::string(limit) + ".00";
    if (!step("order filled in orders and positions", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          orderText.clear();
          auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
          if (orders)
            for (const auto& r : orders->GetRows())
              for (const CString& c : r.cells) orderText += std::string(static_cast<LPCTSTR>(c)) + " ";
          auto* positions = ViewOf<CPositionsView>(dlg, PM::kPositions);
          boughtToday = positions && std::any_of(positions->GetRows().begin(), positions->GetRows().end(),
                                                 [](const CZlvGridView::Row& r) {
                                                   return r.cells.size() > 3 && r.cells[0] == "rb2510" &&
                                                          r.cells[1] == "多" && r.cells[3] == "1";
                                                 });
          shortShown = positions && std::any_of(positions->GetRows().begin(), positions->GetRows().end(),
                                                [](const CZlvGridView::Row& r) {
                                                  return r.cells.size() > 2 && r.cells[0] == "m2509" &&
                                                         r.cells[1] == "空" && r.cells[2] == "3";
                                                });
          return RowsWith(orders, "rb2510") == 1 && RowsWith(orders, "全部成交") == 1 &&
                 RowsWith(orders, typedPrice.c_str()) == 1 && boughtToday && shortShown;
        }))) {
      std::fprintf(stderr, "orders: %s; bought today: %d; short shown: %d\n", wincompat::GbkToUtf8(orderText).c_str(),
                   boughtToday ? 1 : 0, shortShown ? 1 : 0);
      return false;
    }
    ShotX("trading_positions");
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.GetPaneManager()->ShowPane(PM::kOrders); });
    ShotX("trading_order_filled");


    // Its fill in the trades pane: one row of the order's id, at a price and
    // for the one lot; the pane's rows counted for the strategy's to come.
    std::string tradeText;
    std::size_t manualTrades = 0;
    if (!step("order filled in trades", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          tradeText.clear();
          auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
          auto* trades = ViewOf<CTradesView>(dlg, PM::kTrades);
          if (!orders || !trades || orders->GetRows().empty()) return false;
          const CString& orderId = orders->GetRows()[0].cells[0];
          int fills = 0;
          for (const auto& r : trades->GetRows()) {
            for (const CString& c : r.cells) tradeText += std::string(static_cast<LPCTSTR>(c)) + " ";
            tradeText += "| ";
            if (r.cells.size() > 6 && r.cells[1] == orderId && r.cells[2] == "rb2510" && r.cells[3] == "买" &&
                std::atof(static_cast<LPCTSTR>(r.cells[5])) > 0 && r.cells[6] == "1")
              ++fills;
          }
          manualTrades = trades->GetRows().size();
          return fills == 1 && manualTrades == 1;
        }))) {
      std::fprintf(stderr, "trades: %s\n", wincompat::GbkToUtf8(tradeText).c_str());
      return false;
    }
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.GetPaneManager()->ShowPane(PM::kTrades); });
    ShotX("trading_trade_shown");

    // A close of 5 lots of the 3 held short: the broker refuses it, and its
    // reason is in the ticket and the status bar.
    RunOnUi(main, [](CZelvaneDlg& dlg) {
      dlg.GetPaneManager()->ShowPane(PM::kOrderTicket);
      if (auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket)) ticket->SetFields("m2509", "DCE", 0, 1, "2980", "5");
    });
    Center(send, &x, &y);
    if (!ClickAtX(x, y)) return false;
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.GetPaneManager()->ShowPane(PM::kOrders); });
    const std::string reason = "可平仓位不足";  // the broker's text
    if (!step("refusal shown", Until([&] { return TextX(result) == "委托被拒绝：" + reason; }))) {
      std::fprintf(stderr, "ticket: %s\n", wincompat::GbkToUtf8(TextX(result)).c_str());
      return false;
    }
    std::string status;
    if (!step("refusal in the status bar", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          status = static_cast<LPCTSTR>(dlg.GetStatusBar().GetPaneTextById(CCommStatusBar::kPaneLog));
          return status.find(reason) != std::string::npos;
        }))) {
      std::fprintf(stderr, "status bar: %s\n", wincompat::GbkToUtf8(status).c_str());
      return false;
    }
    // The refused order's row in the orders pane gives the reason.
    std::string refusedRow;
    if (!step("refusal in the orders pane", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
          refusedRow = orders && !orders->GetRows().empty() ? static_cast<LPCTSTR>(orders->GetRows()[0].cells[7]) : "";
          return refusedRow == "已拒绝：" + reason;
        })))
      return false;
    ShotX("trading_refused");
    // A sell typed off the tick grid: the ticket refuses it and names the
    // tick; nothing is sent.
    RunOnUi(main, [](CZelvaneDlg& dlg) {
      dlg.GetPaneManager()->ShowPane(PM::kOrderTicket);
      if (auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket)) ticket->SetFields("m2509", "DCE", 1, 0, "2900.9", "1");
    });
    Center(send, &x, &y);
    if (!ClickAtX(x, y)) return false;
    const std::string offTick = "价格 2900.9 不是最小变动价位 1 的整数倍，委托未发送";
    if (!step("off-tick price refused", Until([&] { return TextX(result) == offTick; }))) {
      std::fprintf(stderr, "ticket: %s\n", wincompat::GbkToUtf8(TextX(result)).c_str());
      return false;
    }
    ShotX("trading_off_tick");
    RunOnUi(main, [](CZelvaneDlg& dlg) { dlg.GetPaneManager()->ShowPane(PM::kOrders); });
    std::size_t ordersBefore = 0;
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      if (auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders)) ordersBefore = orders->GetRows().size();
    });

    // The sample strategy: added from the module tree. The tree's context
    // menu runs in the core's menu loop, which X input does not reach
    // reliably: the item is remembered as a right click does and the menu's
    // command is sent to the tree as the menu sends it.
    HWND tree = nullptr;
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          dlg.GetPaneManager()->ShowPane(PM::kStrategyTree);
          CStrategyTreeCtrl* t = dlg.GetPaneManager()->GetStrategyHost()->GetTree();
          if (!t) return;
          HTREEITEM root = t->GetRootItem();
          HTREEITEM group = root ? t->GetChildItem(root) : nullptr;
          HTREEITEM leaf = group ? t->GetChildItem(group) : nullptr;
          if (!leaf) return;
          t->m_hRClickItem = leaf;
          tree = t->GetSafeHwnd();
        }) ||
        tree == nullptr)
      return false;
    ::PostMessage(tree, WM_COMMAND, 32828, 0);
    if (!step("strategy added", UntilOnUi(main, [](CZelvaneDlg& dlg) {
          CDurozEvovarDocument* doc = dlg.GetDocument();
          return doc && doc->m_pStrategyRuntimeManager && doc->m_pStrategyRuntimeManager->m_arrInstance.size() == 1;
        })))
      return false;
    // Started by a click on the host's start button.
    RECT start{};
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          dlg.GetPaneManager()->ShowPane(PM::kStrategyRuntime);
          CStrategyRunTimeGridCtrl* grid = dlg.GetPaneManager()->GetStrategyHost()->GetGrid();
          if (grid && grid->GetParent())
            start = WindowRectOf(::GetDlgItem(grid->GetParent()->GetSafeHwnd(), CStrategyViewsHost::IDC_START));
        }) ||
        start.right <= start.left)
      return false;
    Center(start, &x, &y);
    if (!ClickAtX(x, y)) return false;
    if (!step("strategy trading", UntilOnUi(
                                       main,
                                       [&](CZelvaneDlg& dlg) {
                                         auto* orders = ViewOf<COrdersView>(dlg, PM::kOrders);
                                         auto* trades = ViewOf<CTradesView>(dlg, PM::kTrades);
                                         return orders && orders->GetRows().size() > ordersBefore && trades &&
                                                trades->GetRows().size() > manualTrades;
                                       },
                                       60)))
      return false;
    RunOnUi(main, [](CZelvaneDlg& dlg) {
      dlg.GetPaneManager()->ShowPane(PM::kTrades);
      dlg.GetPaneManager()->ShowPane(PM::kStrategyRuntime);
    });

    // Another colour scheme: the panes are painted in it.
    int scheme = 0;
    RECT quotes{};
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      scheme = dlg.GetDocument()->GetCfSetting()->GetSchemeIndex();
      if (auto* q = ViewOf<CQuotesView>(dlg, PM::kQuotes)) quotes = WindowRectOf(q->GetSafeHwnd());
    });
    // A spot of the quotes grid below its rows.
    const int px = quotes.left + 20, py = quotes.top + (quotes.bottom - quotes.top) * 3 / 4;
    const std::uint32_t before = PixelOfShot("trading_main_scheme_a", px, py);
    ::PostMessage(main, WM_COMMAND, 4325 + (scheme == 0 ? 1 : 0), 0);
    if (!step("scheme switched", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          return dlg.GetDocument()->GetCfSetting()->GetSchemeIndex() != scheme;
        })))
      return false;
    if (!step("panes repainted", Until([&] {
          const std::uint32_t now = PixelOfShot("trading_main_scheme_b", px, py);
          return now != 0xFFFFFFFF && now != before;
        })))
      return false;

    // The column layout changed (the grid's header drag is not driven by X
    // here), the log pane floated, the window moved: what the second start
    // is to find.
    HWND floating = nullptr, docked = nullptr;  // the pane's frame, and the container it left
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          PM* pm = dlg.GetPaneManager();
          if (auto* q = ViewOf<CQuotesView>(dlg, PM::kQuotes))
            q->SetColumnWidths({{IDS_COL_INSTRUMENT, kInstrumentColumn}});
          CXTPDockingPane* pane = pm->FindPane(kFloated);
          docked = pane && pane->GetContainer() ? pane->GetContainer()->GetSafeHwnd() : nullptr;
          if (!pane || !pm->FloatPane(pane, CRect(820, 420, 1200, 640))) return;
          dlg.MoveWindow(&kPlace);
          CXTPDockingPaneTabbedContainer* box = pane->GetContainer();
          CWnd* frame = box ? box->GetFloatingFrame() : nullptr;
          floating = frame ? frame->GetSafeHwnd() : nullptr;
        }) ||
        floating == nullptr)
      return false;
    if (!step("pane floated", ShownWindow(floating))) return false;
    // The main window where the pane was (its container, up to the ticket
    // beside it) and the pane's frame, on the screen as the core painted them.
    if (!step("floating pane shown painted", ShotWhenPainted(main, "trading_floating", [&](CZelvaneDlg& dlg) {
          RECT was = WindowRectOf(docked);
          CXTPDockingPane* ticket = dlg.GetPaneManager()->FindPane(PM::kOrderTicket);
          if (ticket && !ticket->IsFloating() && ::IsWindow(docked))
            was.right = std::max<LONG>(was.right, ticket->GetPaneWindowRect().left +
                                                      CXTPDockingPaneTabbedContainer::kSplitter + 1);
          return Areas{{main, ::IsWindow(docked) ? was : RECT{}}, {floating, WindowRectOf(floating)}};
        })))
      return false;
    // The pane layout saved by its command.
    const std::string layout = folder + "config/Zelvane/PaneLayout.txt";
    ::unlink(layout.c_str());
    ::PostMessage(main, WM_COMMAND, 32813, 0);
    if (!step("layout saved", Until([&] {
          struct stat st {};
          return ::stat(layout.c_str(), &st) == 0 && st.st_size > 0;
        })))
      return false;
    if (!step("closed", CloseWithYes(board, ""))) return false;
    return true;
  };
  drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  EXPECT_NE(nullptr, app.m_hResourceDll) << "Localpack was not loaded (the terminal folder is on LD_LIBRARY_PATH)";
  EXPECT_EQ(std::vector<int>{IDYES}, app.answers);
  app.ExitInstance();
  g_board = nullptr;
  if (!drove) return;
  // The second start: this program again, on the same folder.
  ::setenv("ZELV_SCREEN_FOLDER", folder.c_str(), 1);
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const bool again = Reap(Spawn({self, "--gtest_filter=Trading.ASecondStart*"}));
  EXPECT_TRUE(again) << "the second start failed (its output is above)";
  ::unsetenv("ZELV_SCREEN_FOLDER");
}

// Run only as the second start of the test above (it names the folder).
TEST_F(Trading, ASecondStartRestoresTheColumnsThePanesAndThePlace) {
  if (std::getenv("ZELV_SCREEN_FOLDER") == nullptr) GTEST_SKIP() << "started by the trading test";
  Board board;
  g_board = &board;
  GuiApp app(Folder(""));
  int column = 0;
  bool floated = false, drove = false;
  RECT place{};
  auto drive = [&]() -> bool {
    if (!LogInOnScreen(board, "")) return false;
    const HWND main = board.main;
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      if (auto* q = ViewOf<CQuotesView>(dlg, PM::kQuotes)) column = q->GetColumnWidth(0);
      CXTPDockingPane* pane = dlg.GetPaneManager()->FindPane(kFloated);
      floated = pane && pane->IsFloating();
      place = WindowRectOf(dlg.GetSafeHwnd());
    });
    ShotX("trading_restored");
    return CloseWithYes(board, "");
  };
  drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove);
  EXPECT_EQ(kInstrumentColumn, column);
  EXPECT_TRUE(floated);
  EXPECT_EQ(kPlace.left, place.left);
  EXPECT_EQ(kPlace.top, place.top);
  EXPECT_EQ(kPlace.right, place.right);
  EXPECT_EQ(kPlace.bottom, place.bottom);
  app.ExitInstance();
  g_board = nullptr;
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

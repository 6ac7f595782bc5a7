// The terminal's workspace as a trader uses it, on a real X server (run by
// run_on_xvfb.sh) on the simulated broker's default account: Tab in the
// order ticket moves from the price to the volume; a colour scheme switch
// repaints the top bar's fields, the ticket's result box and a grid row
// drawn before it (pixels of screenshots); the log pane, floated, docks back
// through its caption's context menu and again by a drag of its frame onto
// a docked pane. The driver thread types and clicks through xdotool and
// reads the core only through messages; screenshots are kept as artefacts.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Paneframe/PaneViews.h"
#include "Paneframe/StrategyViewsHost.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "Runboard/views/StrategyRunTimeGridCtrl.h"
#include "Runboard/views/StrategyTreeCtrl.h"
#include "common/ColorFontSetting.h"
#include "mfc/afxmenu.h"
#include "terminal_driver.h"

namespace {

using namespace terminalscreen;
using PM = CZlvDurozEvovarPaneManager;
namespace fs = std::filesystem;

template <class T>
T* ViewOf(CZelvaneDlg& dlg, UINT id) {
  PM* pm = dlg.GetPaneManager();
  return pm ? dynamic_cast<T*>(pm->GetPaneView(id)) : nullptr;
}

RECT WindowRectOf(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

// The test folder's copy of the sample strategy module, where the terminal
// looks for modules.
bool PlaceSampleModule(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder + "strategy", ec);
  fs::copy_file(ZELV_SAMPLE_MODULE, folder + "strategy/sample.so", fs::copy_options::overwrite_existing, ec);
  return !ec;
}

// Pixels of one screenshot (0x00RRGGBB each; 0xFFFFFFFF where unreadable).
std::vector<std::uint32_t> PixelsOfShot(const std::string& name, const std::vector<POINT>& at) {
  std::vector<std::uint32_t> out(at.size(), 0xFFFFFFFF);
  if (!ShotX(name)) return out;
  auto shot = mfc::ReadPng(ShotPath(name));
  if (!shot) return out;
  for (std::size_t i = 0; i < at.size(); ++i)
    if (at[i].x >= 0 && at[i].y >= 0 && at[i].x < shot->Width() && at[i].y < shot->Height())
      out[i] = At(*shot, at[i].x, at[i].y);
  return out;
}

std::string Hex(const std::vector<std::uint32_t>& v) {
  std::string s;
  for (std::uint32_t c : v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X ", c);
    s += b;
  }
  return s;
}

// Runs xdotool with these arguments as one program (the driver thread waits).
bool Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return Run(args);
}

using Workspace = Screen;

TEST_F(Workspace, TicketTabSchemeRepaintAndAFloatingPaneDockedBackBothWays) {
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  ASSERT_TRUE(PlaceSampleModule(folder));
  GuiApp app(folder);
  DriverSteps step;
  bool drove = false;
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;

    // ---- Tab in the order ticket ----
    HWND price = nullptr, volume = nullptr, instrument = nullptr;
    RECT priceRect{}, sendRect{};
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          dlg.GetPaneManager()->ShowPane(PM::kOrderTicket);
          auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket);
          if (!ticket) return;
          price = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_PRICE);
          volume = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_VOLUME);
          instrument = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_INSTRUMENT);
          priceRect = WindowRectOf(price);
          sendRect = WindowRectOf(::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_SEND));
        }) ||
        price == nullptr || volume == nullptr)
      return false;
    int x = 0, y = 0;
    Center(priceRect, &x, &y);
    if (!ClickAtX(x, y) || !TypeX("3350")) return false;
    if (!step("price typed", Until([&] { return TextX(price) == "3350"; }))) return false;
    if (!X({"key", "Tab"})) return false;
    if (!step("Tab moved to the volume",
              UntilOnUi(main, [&](CZelvaneDlg&) { return ::GetFocus() == volume; }, 10))) {
      RunOnUi(main, [&](CZelvaneDlg&) {
        std::fprintf(stderr, "the focus is on %d, price %s volume %s\n", ::GetDlgCtrlID(::GetFocus()),
                     TextX(price).c_str(), TextX(volume).c_str());
      });
      return false;
    }
    // The volume was selected as a whole: the key typed replaces it.
    if (!TypeX("2")) return false;
    if (!step("volume replaced", Until([&] { return TextX(volume) == "2"; }, 10))) {
      std::fprintf(stderr, "price %s, volume %s\n", TextX(price).c_str(), TextX(volume).c_str());
      return false;
    }
    if (TextX(price) != "3350" || !TextX(instrument).empty()) return step("the other fields kept", false);
    ShotX("workspace_ticket_tab");
    // No instrument: the send fills the result box with why nothing was sent.
    Center(sendRect, &x, &y);
    if (!ClickAtX(x, y)) return false;
    if (!step("result shown", UntilOnUi(main, [](CZelvaneDlg& dlg) {
          auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket);
          return ticket && !ticket->GetResultText().IsEmpty();
        })))
      return false;

    // ---- a strategy's row in the runtime grid, drawn before the switch ----
    HWND tree = nullptr;
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          dlg.GetPaneManager()->ShowPane(PM::kStrategyTree);
          CStrategyTreeCtrl* t = dlg.GetPaneManager()->GetStrategyHost()->GetTree();
          if (!t) return;
          HTREEITEM root = t->GetRootItem();
          HTREEITEM group = root ? t->GetChildItem(root) : nullptr;
          HTREEITEM leaf = group ? t->GetChildItem(group) : nullptr;
          if (!leaf) return;
          t->m_hRClickItem = leaf;  // as a right click on the module does
          tree = t->GetSafeHwnd();
        }) ||
        tree == nullptr)
      return false;
    ::PostMessage(tree, WM_COMMAND, 32828, 0);  // the tree menu's add
    if (!step("strategy added", UntilOnUi(main, [](CZelvaneDlg& dlg) {
          CDurozEvovarDocument* doc = dlg.GetDocument();
          if (!doc || !doc->m_pStrategyRuntimeManager || doc->m_pStrategyRuntimeManager->m_arrInstance.size() != 1)
            return false;
          dlg.GetPaneManager()->ShowPane(PM::kStrategyRuntime);
          CStrategyRunTimeGridCtrl* grid = dlg.GetPaneManager()->GetStrategyHost()->GetGrid();
          return grid && grid->GetRowCount() > 1 && grid->IsWindowVisible();
        })))
      return false;

    // ---- the colour scheme ----
    int scheme = 0;
    std::vector<POINT> samples;  // the top bar's field, the result box, the row's empty cell
    if (!RunOnUi(main, [&](CZelvaneDlg& dlg) {
          scheme = dlg.GetDocument()->GetCfSetting()->GetSchemeIndex();
          CWnd* field = dlg.GetCaptialBar().GetDlgItem(1661);
          auto* ticket = ViewOf<COrderTicketView>(dlg, PM::kOrderTicket);
          CStrategyRunTimeGridCtrl* grid = dlg.GetPaneManager()->GetStrategyHost()->GetGrid();
          if (!field || !ticket || !grid) return;
          const RECT f = WindowRectOf(field->GetSafeHwnd());
          const RECT r = WindowRectOf(::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_RESULT));
          CRect cell;
          grid->GetCellRect(1, 1, &cell);
          grid->ClientToScreen(&cell);
          samples = {{f.right - 3, (f.top + f.bottom) / 2}, {r.right - 3, r.bottom - 3}, cell.CenterPoint()};
        }) ||
        samples.size() != 3)
      return false;
    const int next = scheme == 1 ? 2 : 1;  // a dark scheme from a light one, or back
    const common::ColorScheme& was = common::BuiltInScheme(scheme);
    const common::ColorScheme& now = common::BuiltInScheme(next);
    auto expect = [](const common::ColorScheme& s) {
      return std::vector<std::uint32_t>{mfc::ColorRefToRgb(s.colors[common::kClrPanel]),
                                        mfc::ColorRefToRgb(s.colors[common::kClrPanel]),
                                        mfc::ColorRefToRgb(s.colors[common::kClrWindowBk])};
    };
    std::vector<std::uint32_t> seen;
    if (!step("samples in the first scheme", Until([&] {
          seen = PixelsOfShot("workspace_scheme_before", samples);
          return seen == expect(was);
        }, 10))) {
      std::fprintf(stderr, "seen %s, wanted %s\n", Hex(seen).c_str(), Hex(expect(was)).c_str());
      return false;
    }
    ::PostMessage(main, WM_COMMAND, 4325 + next, 0);
    if (!step("scheme switched", UntilOnUi(main, [&](CZelvaneDlg& dlg) {
          return dlg.GetDocument()->GetCfSetting()->GetSchemeIndex() == next;
        })))
      return false;
    if (!step("samples in the new scheme", Until([&] {
          seen = PixelsOfShot("workspace_scheme_after", samples);
          return seen == expect(now);
        }, 10))) {
      std::fprintf(stderr, "seen %s, wanted %s\n", Hex(seen).c_str(), Hex(expect(now)).c_str());
      return false;
    }

    // ---- the log pane floated, docked back from its caption's menu ----
    HWND frame = nullptr;
    auto floatLog = [&](CZelvaneDlg& dlg) {
      PM* pm = dlg.GetPaneManager();
      CXTPDockingPane* pane = pm->FindPane(PM::kLog);
      frame = nullptr;
      if (!pane) return;
      pane->SetOptions(pane->GetOptions() & ~static_cast<DWORD>(xtpPaneNoFloatable | xtpPaneNoDockable));
      RECT m = WindowRectOf(dlg.GetSafeHwnd());
      if (!pm->FloatPane(pane, CRect(m.right - 420, m.top + 260, m.right - 120, m.top + 440))) return;
      CWnd* f = pane->GetContainer()->GetFloatingFrame();
      frame = f ? f->GetSafeHwnd() : nullptr;
    };
    if (!RunOnUi(main, floatLog) || frame == nullptr || !step("log floated", ShownWindow(frame))) return false;
    std::unique_ptr<mfc::testing::MessageLog> menus;
    RunOnUi(main, [&](CZelvaneDlg&) {
      menus = std::make_unique<mfc::testing::MessageLog>();
      menus->Only({WM_INITMENUPOPUP});
    });
    RECT fr{};
    RunOnUi(main, [&](CZelvaneDlg&) { fr = WindowRectOf(frame); });
    if (!Xdotool({"mousemove", "--sync", std::to_string(fr.left + 60), std::to_string(fr.top + 8)}) ||
        !Xdotool({"click", "3"}))
      return false;

    // While the menu is up: its first item, 32814, reads "停靠".
    std::string dockText, wanted;
    const bool menuUp = UntilOnUi(main, [&](CZelvaneDlg&) {
      for (const auto& e : menus->Entries()) {
        char text[64] = {};
        ::GetMenuString(reinterpret_cast<HMENU>(e.wParam), 32814, text, sizeof text, MF_BYCOMMAND);
        if (*text) dockText = text;
      }
      CString s;
      s.LoadString(60379);
      wanted = static_cast<LPCTSTR>(s);
      return mfc::IsMenuLoopActive() && !dockText.empty();
    }, 10);
    RunOnUi(main, [&](CZelvaneDlg& dlg) {
      if (!menuUp)
        std::fprintf(stderr, "menu loop %d, popups %zu, context pane %p\n", mfc::IsMenuLoopActive() ? 1 : 0,
                     menus->Entries().size(), static_cast<void*>(dlg.GetContextPane()));
      menus.reset();
    });
    if (!menuUp) {
      ShotX("workspace_pane_menu_missing");
      X({"key", "Escape"});  // whatever menu opened instead ends, so the run can end
    }
    if (!step("pane menu up", menuUp)) return false;
    ShotX("workspace_pane_menu");
    if (dockText != wanted) {
      std::fprintf(stderr, "item 32814 reads %s\n", wincompat::GbkToUtf8(dockText).c_str());
      return step("item 32814 offers docking", false);
    }
    // A click on that item (the popup's first row).
    RECT popup{};
    RunOnUi(main, [&](CZelvaneDlg&) {
      for (const mfc::testing::TopLevel& t : mfc::testing::TopLevels()) {
        char cls[32] = {};
        ::GetClassName(t.hwnd, cls, sizeof cls);
        if (std::string(cls) == WC_MENUPOPUP && ::IsWindowVisible(t.hwnd)) popup = t.screen;
      }
    });
    if (popup.right <= popup.left || !ClickAtX(popup.left + 30, popup.top + 10)) return step("menu item clicked", false);
    if (!step("docked from the menu", UntilOnUi(main, [](CZelvaneDlg& dlg) {
          CXTPDockingPane* pane = dlg.GetPaneManager()->FindPane(PM::kLog);
          return pane && !pane->IsClosed() && !pane->IsFloating();
        })))
      return false;
    ShotX("workspace_docked_from_menu");

    // ---- floated again, docked by a drag onto the quotes pane ----
    if (!RunOnUi(main, floatLog) || frame == nullptr || !step("log floated again", ShownWindow(frame))) return false;
    RECT quotes{};
    RunOnUi(main, [&](CZelvaneDlg& dlg) { quotes = dlg.GetPaneManager()->FindPane(PM::kQuotes)->GetPaneWindowRect(); });
    RunOnUi(main, [&](CZelvaneDlg&) { fr = WindowRectOf(frame); });
    const int fx = fr.left + 60, fy = fr.top + 8;
    int tx = 0, ty = 0;
    Center(quotes, &tx, &ty);
    std::vector<std::string> press{"mousemove", "--sync", std::to_string(fx), std::to_string(fy), "mousedown", "1"};
    for (int k = 1; k <= 8; ++k)
      for (const std::string& a : {std::string("mousemove"), std::string("--sync"),
                                   std::to_string(fx + (tx - fx) * k / 8), std::to_string(fy + (ty - fy) * k / 8)})
        press.push_back(a);
    if (!Xdotool(press)) return false;
    // Held over the quotes pane: the outline shows where the log would go,
    // a frame in the caption colour with what lies below showing inside it.
    RECT outline{};
    COLORREF edge = 0;
    const bool outlined = UntilOnUi(main, [&](CZelvaneDlg& dlg) {
      CWnd* o = dlg.GetPaneManager()->GetDropOutline();
      if (!o || !o->GetSafeHwnd() || !o->IsWindowVisible()) return false;
      outline = WindowRectOf(o->GetSafeHwnd());
      edge = dlg.GetPaneManager()->m_clrCaption;
      return true;
    }, 10);
    std::vector<std::uint32_t> drawn;
    const bool framed = outlined && Until([&] {
      // Its left edge, and a spot inside it left of the dragged frame.
      drawn = PixelsOfShot("workspace_drag_outline", {{outline.left + 1, (outline.top + outline.bottom) / 2},
                                                      {outline.left + 20, outline.top + 100}});
      return drawn[0] == mfc::ColorRefToRgb(edge) && drawn[1] != 0xFF00FF && drawn[1] != mfc::ColorRefToRgb(edge);
    }, 10);
    if (!outlined) {
      ShotX("workspace_drag_no_outline");
      RunOnUi(main, [&](CZelvaneDlg&) {
        const RECT now = ::IsWindow(frame) ? WindowRectOf(frame) : RECT{};
        POINT cursor{};
        ::GetCursorPos(&cursor);
        std::fprintf(stderr, "frame at %d,%d, cursor %d,%d, capture %p, target %d,%d\n", static_cast<int>(now.left), static_cast<int>(now.top),
                     static_cast<int>(cursor.x), static_cast<int>(cursor.y), static_cast<void*>(::GetCapture()), tx, ty);
      });
    }
    if (!Xdotool({"mouseup", "1"})) return false;
    if (!step("a docking place shown while dragging", outlined)) return false;
    if (!framed) {
      std::fprintf(stderr, "outline edge and inside: %s\n", Hex(drawn).c_str());
      return step("the docking place drawn as an outline", false);
    }
    if (!step("docked by the drag", UntilOnUi(main, [](CZelvaneDlg& dlg) {
          PM* pm = dlg.GetPaneManager();
          CXTPDockingPane* pane = pm->FindPane(PM::kLog);
          return pane && !pane->IsFloating() && pane->GetContainer() == pm->FindPane(PM::kQuotes)->GetContainer();
        })))
      return false;
    ShotX("workspace_docked_by_drag");
    return step("closed", CloseWithYes(board, ""));
  };
  drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  EXPECT_EQ(std::vector<int>{IDYES}, app.answers);
  app.ExitInstance();
  g_board = nullptr;
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

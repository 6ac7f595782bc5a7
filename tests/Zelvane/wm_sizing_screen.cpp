// The main window maximised, restored and sized by a window manager on a
// real X server (run by run_on_xvfb.sh; openbox, started by the test on the
// test's own display), logged in on the simulated broker's default account.
// The window manager offers the window maximising and sizing and hints the
// window's least size; its maximise key maximises the core window (zoomed,
// painted over the whole screen, its normal place kept) and its unmaximise
// restores it; a size it gives is the core window's, never below the
// window's least size, and so is a size its edges give; the window's own
// maximise and restore buttons and its own edge reach the window manager.
// Closed while maximised, the window saves its last normal place, and the
// next start (a process of its own, under the same window manager) is
// maximised by the window manager and restored by it at that place. The
// driver thread clicks and runs X tools; it reads the core only through
// messages.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "mfc/png.h"
#include "terminal_driver.h"
#include "window_manager_kit.h"

namespace {

using namespace terminalscreen;
using terminalscreen::Str;  // beside the core's own below
namespace fs = std::filesystem;

// The pointer dragged by (dx, dy) from (x, y) with a button held, and a key
// too when one is given.
bool DragX(const char* button, int x, int y, int dx, int dy, const char* key = nullptr) {
  auto to = [](int px, int py) { return X({"mousemove", "--sync", std::to_string(px), std::to_string(py)}); };
  return to(x, y) && (!key || X({"keydown", key})) && X({"mousedown", button}) && to(x + dx / 2, y + dy / 2) &&
         to(x + dx, y + dy) && X({"mouseup", button}) && (!key || X({"keyup", key}));
}

std::string Prop(unsigned long id, const char* name) {
  const auto p = Output({"xprop", "-id", std::to_string(id), name});
  return p ? *p : "";
}
bool Maximised(unsigned long id) {
  const std::string s = Prop(id, "_NET_WM_STATE");
  return s.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
         s.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}
// What the window manager lets the trader do with the frame.
bool OffersSizing(unsigned long id) {
  const std::string a = Prop(id, "_NET_WM_ALLOWED_ACTIONS");
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
    if (a.find(action) == std::string::npos) return false;
  return true;
}
// A size of the frame's WM_NORMAL_HINTS ("minimum", "maximum"): none when
// it has none.
std::optional<SIZE> Hinted(unsigned long id, const char* which) {
  const std::string h = Prop(id, "WM_NORMAL_HINTS");
  const auto at = h.find(std::string("program specified ") + which + " size: ");
  if (at == std::string::npos) return std::nullopt;
  int w = 0, ht = 0;
  if (std::sscanf(h.c_str() + h.find(':', at) + 1, " %d by %d", &w, &ht) != 2) return std::nullopt;
  return SIZE{w, ht};
}
std::optional<RECT> ScreenRect() {
  const auto i = Output({"xwininfo", "-root"});
  if (!i) return std::nullopt;
  const auto w = i->find("Width:"), h = i->find("Height:");
  if (w == std::string::npos || h == std::string::npos) return std::nullopt;
  return RECT{0, 0, std::atoi(i->c_str() + w + 6), std::atoi(i->c_str() + h + 7)};
}

// What the driver reads of the main window on the user-interface thread.
struct Core {
  RECT rect{};
  bool zoomed = false;
  WINDOWPLACEMENT placement{};
  SIZE least{};    // its minimum tracking size
  SIZE surface{};  // its surface's size
};
Core Read(HWND main) {
  Core c;
  RunOnUi(main, [&](CZelvaneDlg& dlg) {
    dlg.GetWindowRect(&c.rect);
    c.zoomed = dlg.IsZoomed() != FALSE;
    c.placement.length = sizeof c.placement;
    dlg.GetWindowPlacement(&c.placement);
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = POINT{::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    c.least = SIZE{mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y};
    if (auto s = mfc::testing::SurfaceOf(dlg.GetSafeHwnd())) c.surface = SIZE{s->Width(), s->Height()};
  });
  return c;
}
std::string Str(const Core& c) {
  return "core " + Str(c.rect) + (c.zoomed ? " zoomed" : "") + ", normal " + Str(c.placement.rcNormalPosition) +
         ", surface " + std::to_string(c.surface.cx) + "x" + std::to_string(c.surface.cy);
}

// The login as LogInOnScreen does it, for a main window that is maximised
// by the window manager as it comes up: it is on the screen once an X
// window is where the core has it, as the core follows the window manager.
bool LogInToAMaximisedWindow(Board& board) {
  if (!board.Wait([&] { return board.login != nullptr; })) return false;
  int x = 0, y = 0;
  Center(board.password, &x, &y);
  if (!TypeIntoX(board.login, board.loginAt, board.passwordEdit, x, y, "zelv-sim-880001") || !X({"key", "Return"}))
    return false;
  if (!board.Wait([&] { return board.main != nullptr; })) return false;
  return Until([&] {
    const RECT at = CoreRect(board.main);
    return ShownXWindow(board.main, &at) != 0;
  });
}

using WindowManagerSizing = Screen;

TEST_F(WindowManagerSizing, TheWindowIsMaximisedRestoredAndSizedByTheWindowManagerAndByItsOwnButtons) {
  if (std::getenv("ZELV_SCREEN_FOLDER") != nullptr) GTEST_SKIP() << "the second start's own run";
  for (const char* program : {"openbox", "wmctrl", "xprop", "xdotool"})
    ASSERT_TRUE(Installed(program)) << program << " is not installed (scripts/setup.sh installs it)";
  const testtemp::Folder temp("zelvane-wm-sizing");
  ASSERT_FALSE(temp.Path().empty());
  // Super+Up maximises and restores the focused window (openbox binds no
  // key of its own to that), Super with the right button drags a window's
  // size. Alt, its own modifier for dragging, is not used: the window sees
  // the Alt key go down and up alone, which takes it to its menu bar.
  WindowManager wm(temp.Path() + "/", R"(<keybind key="W-Up"><action name="ToggleMaximize"/></keybind>)",
                   R"(<mousebind button="W-Right" action="Drag"><action name="Resize"/></mousebind>)");
  ASSERT_TRUE(wm.Up()) << "openbox did not start";
  Board board;
  g_board = &board;
  const std::string folder = Folder(DefaultBrokers());
  GuiApp app(folder);
  DriverSteps step;
  RECT lastNormal{};
  auto drive = [&]() -> bool {
    if (!step("login", LogInOnScreen(board, ""))) return false;
    const HWND main = board.main;
    const unsigned long frame = XWindowOf(main);
    const auto screen = ScreenRect();
    if (!step("frame and screen found", frame != 0 && screen)) return false;
    const Core start = Read(main);
    const RECT normal = start.rect;
    // The frame's state, the core's and whether the screen shows the core at
    // the frame's place, said when a step fails.
    std::string why;
    auto agree = [&](const char* shot, const std::function<bool(const Core&, const RECT&)>& also) {
      const auto g = GeometryOf(frame);
      const Core c = Read(main);
      why = "frame " + (g ? Str(*g) : std::string("?")) + (Maximised(frame) ? " maximised" : "") + ", " + Str(c);
      std::string unpainted;
      if (!(g && Same(*g, c.rect) && also(c, *g))) return false;
      if (Painted(main, *g, shot, &unpainted)) return true;
      why += "; " + unpainted;
      return false;
    };
    auto until = [&](const char* what, const char* shot, const std::function<bool(const Core&, const RECT&)>& also) {
      if (step(what, Until([&] { return agree(shot, also); }, 20))) return true;
      std::fprintf(stderr, "%s\n", why.c_str());
      return false;
    };

    // Offered: maximising and sizing, down to the window's least size.
    if (!step("the window manager offers maximising and sizing", Until([&] { return OffersSizing(frame); }, 10))) {
      std::fprintf(stderr, "allowed: %s\nhints: %s\n", Prop(frame, "_NET_WM_ALLOWED_ACTIONS").c_str(),
                   Prop(frame, "WM_NORMAL_HINTS").c_str());
      return false;
    }
    const auto least = Hinted(frame, "minimum"), most = Hinted(frame, "maximum");
    if (!step("the least size hinted is the window's, and no most below the screen's",
              least && least->cx == start.least.cx && least->cy == start.least.cy &&
                  (!most || (most->cx >= screen->right && most->cy >= screen->bottom)))) {
      std::fprintf(stderr, "hints: %s\nthe window's least size: %ldx%ld\n", Prop(frame, "WM_NORMAL_HINTS").c_str(),
                   static_cast<long>(start.least.cx), static_cast<long>(start.least.cy));
      return false;
    }

    // Maximised by the window manager's key, restored by its request.
    if (!step("keys go to the window", Until([&] { return KeysGoTo(frame); }, 10))) return false;
    if (!step("maximise key", X({"key", "Super_L+Up"}))) return false;
    if (!until("maximised over the screen, zoomed, its normal place kept", "wm_sizing_maximised",
               [&](const Core& c, const RECT& g) {
                 return Maximised(frame) && c.zoomed && Same(g, *screen) && c.placement.showCmd == SW_SHOWMAXIMIZED &&
                        Same(c.placement.rcNormalPosition, normal);
               }))
      return false;
    if (!step("unmaximise asked", terminalscreen::Run({"wmctrl", "-i", "-r", Hex(frame), "-b",
                                                       "remove,maximized_vert,maximized_horz"})))
      return false;
    if (!until("back at its normal place", "wm_sizing_restored", [&](const Core& c, const RECT& g) {
          return !Maximised(frame) && !c.zoomed && Same(g, normal);
        }))
      return false;

    // Sized by the window manager: to a size, and below the least one.
    const RECT sized{40, 30, 40 + start.least.cx + 130, 30 + start.least.cy + 70};
    auto size = [&](const RECT& r) {
      return terminalscreen::Run({"wmctrl", "-i", "-r", Hex(frame), "-e",
                                  "0," + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                      std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top)});
    };
    if (!step("sized by the window manager", size(sized))) return false;
    if (!until("the core at the size given", "wm_sizing_sized",
               [&](const Core& c, const RECT& g) { return !c.zoomed && Same(g, sized); }))
      return false;
    if (!step("sized below the least size", size(RECT{40, 30, 440, 330}))) return false;
    if (!until("kept at its least size", "wm_sizing_least", [&](const Core& c, const RECT& g) {
          return g.right - g.left == start.least.cx && g.bottom - g.top == start.least.cy && !c.zoomed;
        }))
      return false;
    // By the window manager's edges: Super and the right button dragged from
    // near the bottom right corner.
    const RECT before = Read(main).rect;
    if (!step("dragged by the window manager's edge",
              DragX("3", before.right - 10, before.bottom - 10, 120, 80, "Super_L")))
      return false;
    if (!until("the core at the size dragged", "wm_sizing_dragged", [&](const Core& c, const RECT& g) {
          return !c.zoomed && g.left == before.left && g.top == before.top && g.right > before.right + 60 &&
                 g.bottom > before.bottom + 40;
        }))
      return false;

    // The window's own caption buttons reach the window manager.
    const Core own = Read(main);
    int x = 0, y = 0;
    if (!step("maximise button clicked", CaptionButton(main, own.rect, HTMAXBUTTON, &x, &y) && ClickAtX(x, y)))
      return false;
    if (!until("maximised by the window manager too", "wm_sizing_own_maximised", [&](const Core& c, const RECT& g) {
          return Maximised(frame) && c.zoomed && Same(g, *screen) && Same(c.placement.rcNormalPosition, own.rect);
        }))
      return false;
    const Core zoomed = Read(main);
    if (!step("restore button clicked", CaptionButton(main, zoomed.rect, HTMAXBUTTON, &x, &y) && ClickAtX(x, y)))
      return false;
    if (!until("restored by the window manager too", "wm_sizing_own_restored", [&](const Core& c, const RECT& g) {
          return !Maximised(frame) && !c.zoomed && Same(g, own.rect);
        }))
      return false;
    // And so does its own edge: its bottom right corner dragged back.
    const int cx = own.rect.right - 2, cy = own.rect.bottom - 2;
    const int hit = static_cast<int>(::SendMessage(main, WM_NCHITTEST, 0, MAKELPARAM(cx, cy)));
    if (!step("the window's own corner dragged", hit == HTBOTTOMRIGHT && DragX("1", cx, cy, -60, -40))) return false;
    if (!until("the frame at the size the window took", "wm_sizing_own_edge", [&](const Core& c, const RECT& g) {
          return !c.zoomed && g.left == own.rect.left && g.top == own.rect.top && g.right < own.rect.right - 30 &&
                 g.bottom < own.rect.bottom - 20;
        }))
      return false;
    if (!step("still offered maximising and sizing", OffersSizing(frame))) return false;
    // Closed maximised by the window manager.
    lastNormal = Read(main).rect;
    if (!step("maximise key again", X({"key", "Super_L+Up"}))) return false;
    if (!until("maximised to close", "wm_sizing_closed_maximised", [&](const Core& c, const RECT& g) {
          return Maximised(frame) && c.zoomed && Same(g, *screen) && Same(c.placement.rcNormalPosition, lastNormal);
        }))
      return false;
    return step("closed", CloseWithYes(board, ""));
  };
  const bool drove = DriveStart(app, board, drive);
  EXPECT_TRUE(drove) << "the driver stopped after: " << step.stopped;
  EXPECT_EQ(std::vector<int>{IDYES}, app.answers);
  const auto saved = SavedPlacement(app);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(static_cast<UINT>(SW_SHOWMAXIMIZED), saved->showCmd);
  EXPECT_TRUE(Same(saved->rcNormalPosition, lastNormal)) << Str(saved->rcNormalPosition) << " for " << Str(lastNormal);
  app.ExitInstance();
  g_board = nullptr;
  if (drove) {
    // The second start: this program again, on the same folder, under the
    // same window manager.
    ::setenv("ZELV_SCREEN_FOLDER", folder.c_str(), 1);
    ::setenv("ZELV_WM_NORMAL", Str(lastNormal).c_str(), 1);
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(Reap(Spawn({self, "--gtest_filter=WindowManagerSizing.ASecondStart*"})))
        << "the second start failed (its output is above)";
    ::unsetenv("ZELV_SCREEN_FOLDER");
    ::unsetenv("ZELV_WM_NORMAL");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Run only as the second start of the test above (which names the folder
// and the normal place): the window comes back maximised by the window
// manager, and restored by it at its normal place.
TEST_F(WindowManagerSizing, ASecondStartIsMaximisedByTheWindowManagerAndRestoredAtTheNormalPlace) {
  const char* normalText = std::getenv("ZELV_WM_NORMAL");
  if (std::getenv("ZELV_SCREEN_FOLDER") == nullptr || normalText == nullptr)
    GTEST_SKIP() << "started by the test above";
  RECT normal{};
  ASSERT_EQ(4, std::sscanf(normalText, "%d,%d,%d,%d", &normal.left, &normal.top, &normal.right, &normal.bottom));
  Board board;
  g_board = &board;
  GuiApp app(Folder(""));
  DriverSteps step;
  auto drive = [&]() -> bool {
    if (!step("login", LogInToAMaximisedWindow(board))) return false;
    const HWND main = board.main;
    const unsigned long frame = XWindowOf(main);
    const auto screen = ScreenRect();
    if (!step("frame and screen found", frame != 0 && screen)) return false;
    std::string why;
    auto at = [&](const char* what, const char* shot, bool maximised, const RECT& r) {
      if (step(what, Until([&] {
            const auto g = GeometryOf(frame);
            const Core c = Read(main);
            why = "frame " + (g ? Str(*g) : std::string("?")) + (Maximised(frame) ? " maximised" : "") + ", " + Str(c);
            return g && Same(*g, r) && Same(c.rect, r) && Maximised(frame) == maximised && c.zoomed == maximised &&
                   Same(c.placement.rcNormalPosition, normal) && Painted(main, r, shot, &why);
          }, 20)))
        return true;
      std::fprintf(stderr, "%s\n", why.c_str());
      return false;
    };
    if (!at("maximised by the window manager", "wm_sizing_second_start", true, *screen)) return false;
    if (!step("unmaximise asked", terminalscreen::Run({"wmctrl", "-i", "-r", Hex(frame), "-b",
                                                       "remove,maximized_vert,maximized_horz"})))
      return false;
    if (!at("restored at its normal place", "wm_sizing_second_restored", false, normal)) return false;
    return step("closed", CloseWithYes(board, ""));
  };
  EXPECT_TRUE(DriveStart(app, board, drive)) << "the driver stopped after: " << step.stopped;
  app.ExitInstance();
  g_board = nullptr;
}

}  // namespace

ZELV_SCREEN_TEST_MAIN

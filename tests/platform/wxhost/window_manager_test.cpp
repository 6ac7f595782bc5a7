// The presenter's window-manager side without a display: where a minimised
// frame stays, what a close asked by the window manager does to the core
// window, how a shown frame follows the core's minimise and restore, and how
// a resizable frame's maximise, restore and size go between the window
// manager and the core window without going back and forth, and how a frame
// the window manager only moves (a floating pane) takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "window_manager.h"

namespace {

namespace mt = mfc::testing;
using namespace wxhost::detail;

// The system commands a window received, in order; a close is only noted,
// the others are carried out. Its least size is 400 x 300.
constexpr SIZE kLeast{400, 300};
std::vector<WPARAM>& Commands() {
  static std::vector<WPARAM> c;
  return c;
}
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SYSCOMMAND) {
    Commands().push_back(w & 0xFFF0);
    if ((w & 0xFFF0) == SC_CLOSE) return 0;
  }
  if (m == WM_GETMINMAXINFO) {
    reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{kLeast.cx, kLeast.cy};
    return 0;
  }
  return ::DefWindowProc(h, m, w, l);
}

class WindowManagerSide : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    Commands().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "WindowManagerSideTop";
    ::RegisterClass(&wc);
    top_ = ::CreateWindowEx(0, "WindowManagerSideTop", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 80, 640, 480,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, top_);
  }
  void TearDown() override { mt::ResetThread(); }
  mt::TopLevel Listed() const {
    for (const mt::TopLevel& t : mt::TopLevels())
      if (t.hwnd == top_) return t;
    ADD_FAILURE() << "not listed";
    return mt::TopLevel{};
  }
  HWND top_ = nullptr;
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
RECT WindowRect(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}
RECT NormalRect(HWND h) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ::GetWindowPlacement(h, &wp);
  return wp.rcNormalPosition;
}
// The window manager placed the frame at r.
void Reported(Sizing& s, const RECT& r) {
  s.frame = r;
  s.reported = true;
}

TEST_F(WindowManagerSide, AMinimisedFrameKeepsItsNormalPlace) {
  const RECT normal{120, 80, 760, 560};
  EXPECT_TRUE(Same(normal, PresentedRect(Listed())));
  ::ShowWindow(top_, SW_MINIMIZE);
  const mt::TopLevel t = Listed();
  ASSERT_TRUE(t.minimized);
  const RECT at = PresentedRect(t);
  EXPECT_TRUE(Same(normal, at)) << at.left << "," << at.top << "," << at.right << "," << at.bottom;
}

TEST_F(WindowManagerSide, ACloseAskedIsTheCloseBoxsLeavingADisabledWindowAlone) {
  struct Case {
    const char* what;
    bool minimised, disabled;
    std::vector<WPARAM> commands;
  };
  const Case cases[] = {
      {"shown", false, false, {SC_CLOSE}},
      {"minimised: restored first", true, false, {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}},
      {"disabled (a modal box up)", false, true, {}},
      {"minimised and disabled", true, true, {SC_MINIMIZE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::ShowWindow(top_, SW_RESTORE);
    ::EnableWindow(top_, TRUE);
    Commands().clear();
    if (c.minimised) ::SendMessage(top_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (c.disabled) ::EnableWindow(top_, FALSE);
    CloseAsked(top_);
    // The restore is seen before the close is (posted) taken from the queue.
    if (c.minimised && !c.disabled) {
      EXPECT_FALSE(::IsIconic(top_));
    }
    mt::Pump();
    EXPECT_EQ(c.commands, Commands());
    EXPECT_EQ(c.minimised && c.disabled, ::IsIconic(top_) != FALSE);
  }
}

TEST_F(WindowManagerSide, AFrameFollowsTheCoresMinimiseAndRestore) {
  int asked = 0;
  auto wm = [&](bool iconifies) {
    return [&asked, iconifies] {
      ++asked;
      return iconifies;
    };
  };
  // Under a window manager that iconifies: iconified once, back once.
  Minimise m;
  EXPECT_EQ(FrameStep::kNone, FollowCore(m, top_, false, wm(true)));
  EXPECT_EQ(FrameStep::kIconify, FollowCore(m, top_, true, wm(true)));
  EXPECT_EQ(FrameStep::kNone, FollowCore(m, top_, true, wm(true)));
  EXPECT_EQ(FrameStep::kDeiconify, FollowCore(m, top_, false, wm(true)));
  EXPECT_EQ(FrameStep::kNone, FollowCore(m, top_, false, wm(true)));
  EXPECT_EQ(1, asked);
  mt::Pump();
  EXPECT_TRUE(Commands().empty());
  // Without one the frame stays and the core window is asked to restore,
  // once while it is minimised, and again after it was restored.
  Minimise none;
  ::ShowWindow(top_, SW_MINIMIZE);
  EXPECT_EQ(FrameStep::kNone, FollowCore(none, top_, true, wm(false)));
  EXPECT_EQ(FrameStep::kNone, FollowCore(none, top_, true, wm(false)));
  mt::Pump();
  EXPECT_EQ(std::vector<WPARAM>{SC_RESTORE}, Commands());
  EXPECT_FALSE(::IsIconic(top_));
  EXPECT_EQ(FrameStep::kNone, FollowCore(none, top_, false, wm(false)));
  ::ShowWindow(top_, SW_MINIMIZE);
  EXPECT_EQ(FrameStep::kNone, FollowCore(none, top_, true, wm(false)));
  mt::Pump();
  EXPECT_EQ((std::vector<WPARAM>{SC_RESTORE, SC_RESTORE}), Commands());
  EXPECT_FALSE(::IsIconic(top_));
}

TEST_F(WindowManagerSide, AnIconifyOrRestoreByTheWindowManagerReachesTheCore) {
  Minimise m;
  Iconized(&m, top_, true);
  EXPECT_TRUE(m.iconic);
  EXPECT_TRUE(::IsIconic(top_));
  Iconized(&m, top_, true);  // already so: nothing more
  Iconized(&m, top_, false);
  EXPECT_FALSE(m.iconic);
  EXPECT_FALSE(::IsIconic(top_));
  EXPECT_EQ((std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE}), Commands());
}

TEST_F(WindowManagerSide, WindowsWithASizingFrameAreSizedByTheWindowManagerDownToTheirLeastSize) {
  struct Case {
    const char* what;
    DWORD style, exStyle;
    bool resizable, maximizable;
  };
  const Case cases[] = {
      {"the main window",
       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN, 0, true,
       true},
      {"sizing frame, no maximise box", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, true, false},
      {"fixed dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX, 0, false, false},
      {"floating pane (a tool window)", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Resizing r = ResizingOf(c.style, c.exStyle);
    EXPECT_EQ(c.resizable, r.resizable);
    EXPECT_EQ(c.maximizable, r.maximizable);
  }
  // The least size is the window's own answer, else the system's.
  const SIZE least = MinTrackSize(top_);
  EXPECT_EQ(kLeast.cx, least.cx);
  EXPECT_EQ(kLeast.cy, least.cy);
  HWND plain = ::CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, plain);
  const SIZE system = MinTrackSize(plain);
  EXPECT_EQ(::GetSystemMetrics(SM_CXMINTRACK), system.cx);
  EXPECT_EQ(::GetSystemMetrics(SM_CYMINTRACK), system.cy);
}

TEST_F(WindowManagerSide, AMaximiseByTheWindowManagerIsTheCoresAtTheWindowManagersPlaceKeepingTheNormalOne) {
  const RECT normal = WindowRect(top_), maximised{0, 0, 1280, 800};
  Sizing s;
  Maximized(s, top_, true);
  EXPECT_TRUE(::IsZoomed(top_));
  EXPECT_FALSE(PlacedByCore(s, top_));  // the frame's place is the window manager's
  Reported(s, maximised);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(maximised, WindowRect(top_))) << Str(WindowRect(top_));
  EXPECT_TRUE(::IsZoomed(top_));
  EXPECT_TRUE(Same(normal, NormalRect(top_))) << Str(NormalRect(top_));
  // Nothing to ask of the window manager: the two agree.
  const Resizing r = ResizingOf(WS_OVERLAPPEDWINDOW, 0);
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), [] { return true; }));
  // The core window moved while zoomed (a program's SetWindowPos) goes back
  // to the frame's maximised place.
  ::SetWindowPos(top_, nullptr, -4, -4, 1288, 808, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(maximised, WindowRect(top_))) << Str(WindowRect(top_));
  // Minimised and brought back, the frame stays maximised where it is.
  ::SendMessage(top_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_FALSE(PlacedByCore(s, top_));
  Maximized(s, top_, true);  // a state the window manager tells while iconic
  EXPECT_TRUE(::IsIconic(top_));
  ::SendMessage(top_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(::IsZoomed(top_));
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(maximised, WindowRect(top_))) << Str(WindowRect(top_));
  // Unmaximised by the window manager: back at the normal place.
  Maximized(s, top_, false);
  EXPECT_FALSE(::IsZoomed(top_));
  EXPECT_TRUE(Same(normal, WindowRect(top_))) << Str(WindowRect(top_));
  EXPECT_TRUE(PlacedByCore(s, top_));
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), [] { return true; }));
  EXPECT_EQ((std::vector<WPARAM>{SC_MAXIMIZE, SC_MINIMIZE, SC_RESTORE, SC_RESTORE}), Commands());
  // A window without a maximise box is not maximised: the frame is
  // unmaximised again.
  ::SetWindowLong(top_, GWL_STYLE, ::GetWindowLong(top_, GWL_STYLE) & ~WS_MAXIMIZEBOX);
  Commands().clear();
  Maximized(s, top_, true);
  EXPECT_FALSE(::IsZoomed(top_));
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(FrameStep::kUnmaximize, FollowCoreZoom(s, top_, ResizingOf(::GetWindowLong(top_, GWL_STYLE), 0),
                                                   ::GetTickCount(), [] { return true; }));
}

TEST_F(WindowManagerSide, TheCoresOwnMaximiseAndRestoreReachTheWindowManagerOnceAndNoAnswerComesBack) {
  mt::VirtualClock clock;
  const Resizing r = ResizingOf(WS_OVERLAPPEDWINDOW, 0);
  int asked = 0;
  auto wm = [&](bool maximises) {
    return [&asked, maximises] {
      ++asked;
      return maximises;
    };
  };
  // A frame made at the normal place of a window zoomed from the start is
  // maximised once the window manager shows it (a maximise asked before
  // is lost), and is not placed at the core's maximised place meanwhile.
  ::ShowWindow(top_, SW_MAXIMIZE);
  Sizing first;
  first.zoomOnShow = true;
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(first, top_, r, ::GetTickCount(), wm(true)));
  EXPECT_FALSE(PlacedByCore(first, top_));
  first.frameShown = true;
  EXPECT_EQ(FrameStep::kMaximize, FollowCoreZoom(first, top_, r, ::GetTickCount(), wm(true)));
  ::ShowWindow(top_, SW_RESTORE);
  asked = 0;
  Sizing s;
  s.frameShown = true;
  ::ShowWindow(top_, SW_MAXIMIZE);  // its own button
  EXPECT_EQ(FrameStep::kMaximize, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  EXPECT_FALSE(PlacedByCore(s, top_));  // the window manager places it now
  // The state the window manager had before it took the request, then its
  // answer: neither reaches the core window.
  Maximized(s, top_, false);
  Maximized(s, top_, true);
  EXPECT_TRUE(::IsZoomed(top_));
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  ::ShowWindow(top_, SW_RESTORE);  // its own button again
  EXPECT_EQ(FrameStep::kUnmaximize, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  Maximized(s, top_, false);
  EXPECT_FALSE(::IsZoomed(top_));
  EXPECT_TRUE(PlacedByCore(s, top_));
  EXPECT_EQ(1, asked);
  mt::Pump();
  EXPECT_TRUE(Commands().empty());
  // A maximise the window manager never makes is not asked again while the
  // core window stays zoomed; the frame then goes to the core's maximised
  // place.
  ::ShowWindow(top_, SW_MAXIMIZE);
  EXPECT_EQ(FrameStep::kMaximize, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  clock.Clock().AdvanceMs(kWindowManagerAnswerMs + 1);
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  EXPECT_TRUE(PlacedByCore(s, top_));
  ::ShowWindow(top_, SW_RESTORE);
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  ::ShowWindow(top_, SW_MAXIMIZE);
  EXPECT_EQ(FrameStep::kMaximize, FollowCoreZoom(s, top_, r, ::GetTickCount(), wm(true)));
  // Without a window manager that maximises, nothing is asked.
  Sizing none;
  none.frameShown = true;
  EXPECT_EQ(FrameStep::kNone, FollowCoreZoom(none, top_, r, ::GetTickCount(), wm(false)));
  EXPECT_TRUE(PlacedByCore(none, top_));
}

TEST_F(WindowManagerSide, APlaceTheWindowManagerGivesIsTheCoresNotBelowItsLeastSizeAndNotAnAnswerToOurOwn) {
  mt::VirtualClock clock;
  Sizing s;
  const RECT a{100, 100, 700, 500}, b{100, 100, 740, 520}, c{100, 100, 780, 540};
  // The core window sized itself three times; the frame was asked each time.
  for (const RECT& r : {a, b, c}) {
    ::SetWindowPos(top_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Asked(s, r, ::GetTickCount());
  }
  // The answers come late: the first is no order to go back.
  Reported(s, a);
  EXPECT_FALSE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(c, WindowRect(top_))) << Str(WindowRect(top_));
  // A place of the window manager's own while answers are awaited waits for
  // them (it may be one on the way), and counts once they are overdue.
  const RECT own{60, 40, 900, 640};
  Reported(s, own);
  EXPECT_FALSE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(c, WindowRect(top_)));
  clock.Clock().AdvanceMs(kWindowManagerAnswerMs + 1);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(own, WindowRect(top_))) << Str(WindowRect(top_));
  // Sized by the window manager's edges or keys, answered at once.
  const RECT edge{60, 40, 1000, 700};
  Reported(s, edge);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(edge, WindowRect(top_))) << Str(WindowRect(top_));
  // The answer to the last request settles it where the core window is.
  Asked(s, c, ::GetTickCount());
  ::SetWindowPos(top_, nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Reported(s, c);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(c, WindowRect(top_)));
  // Below the least size: the core window keeps its least size and the
  // frame is to be placed there, once; the window manager holding on to its
  // place is left alone.
  const RECT small{10, 10, 210, 160};
  Reported(s, small);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  const RECT least{10, 10, 10 + kLeast.cx, 10 + kLeast.cy};
  EXPECT_TRUE(Same(least, WindowRect(top_))) << Str(WindowRect(top_));
  Asked(s, least, ::GetTickCount());
  clock.Clock().AdvanceMs(kWindowManagerAnswerMs + 1);
  Reported(s, small);
  EXPECT_FALSE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(least, WindowRect(top_)));
  // Minimised, the core window keeps its place.
  ::ShowWindow(top_, SW_MINIMIZE);
  Reported(s, edge);
  EXPECT_TRUE(FollowFrame(s, top_, ::GetTickCount()));
  EXPECT_TRUE(Same(least, NormalRect(top_))) << Str(NormalRect(top_));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(WindowManagerSide, AFloatingPaneMovedByTheWindowManagerTakesClicksWhereItIsAndKeepsItsSize) {
  mt::VirtualClock clock;
  // A floating pane over the main window: a tool window with a sizing frame
  // (the core sizes it), owned by the main window.
  const RECT was{300, 200, 800, 560};  // above its least size
  HWND pane = ::CreateWindowEx(WS_EX_TOOLWINDOW, "WindowManagerSideTop", "pane",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, was.left, was.top,
                               was.right - was.left, was.bottom - was.top, top_, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, pane);
  ASSERT_FALSE(ResizingOf(::GetWindowLong(pane, GWL_STYLE), ::GetWindowLong(pane, GWL_EXSTYLE)).resizable);
  const POINT inside{(was.left + was.right) / 2, (was.top + was.bottom) / 2};
  ASSERT_EQ(pane, ::WindowFromPoint(inside));
  Sizing s;
  // The core's own moves (its caption dragged) reach the frame; the window
  // manager's late answers to them move nothing back.
  const RECT a{320, 210, 820, 570}, b{340, 220, 840, 580};
  for (const RECT& r : {a, b}) {
    ::SetWindowPos(pane, nullptr, r.left, r.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    Asked(s, r, ::GetTickCount());
  }
  Reported(s, a);
  EXPECT_FALSE(FollowFrame(s, pane, ::GetTickCount(), false));
  EXPECT_TRUE(Same(b, WindowRect(pane))) << Str(WindowRect(pane));
  Reported(s, b);
  EXPECT_TRUE(FollowFrame(s, pane, ::GetTickCount(), false));
  EXPECT_TRUE(Same(b, WindowRect(pane))) << Str(WindowRect(pane));
  clock.Clock().AdvanceMs(kWindowManagerAnswerMs + 1);
  // Then the window manager moves it (its Alt+drag, a tool's move): the
  // core window goes there at its own size, whatever size the window
  // manager tells with it; a size of its own it told is put right once.
  struct Case {
    const char* what;
    RECT frame;
    bool frameAsCore;  // the frame is where the core window is now
  };
  const Case cases[] = {
      {"moved", RECT{700, 300, 1200, 660}, true},
      {"moved again, partly off the screen", RECT{1000, 650, 1500, 1010}, true},
      {"moved with a size of its own", RECT{40, 500, 600, 900}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RECT core{c.frame.left, c.frame.top, c.frame.left + (b.right - b.left), c.frame.top + (b.bottom - b.top)};
    Reported(s, c.frame);
    EXPECT_TRUE(FollowFrame(s, pane, ::GetTickCount(), false));
    EXPECT_TRUE(Same(core, WindowRect(pane))) << Str(WindowRect(pane));
    EXPECT_EQ(c.frameAsCore, Same(core, s.frame));
    // A click where the pane was reaches the main window; one where it is,
    // the pane.
    EXPECT_EQ(top_, ::WindowFromPoint(inside));
    EXPECT_EQ(pane, ::WindowFromPoint(POINT{core.left + 40, core.top + 40}));
    if (!c.frameAsCore) {
      // The frame put at the core's place, answered: nothing moves.
      Asked(s, core, ::GetTickCount());
      Reported(s, core);
      EXPECT_TRUE(FollowFrame(s, pane, ::GetTickCount(), false));
      EXPECT_TRUE(Same(core, WindowRect(pane))) << Str(WindowRect(pane));
    }
  }
  EXPECT_TRUE(Commands().empty());
}

}  // namespace

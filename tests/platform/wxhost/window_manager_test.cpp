// The presenter's window-manager side without a display: where a minimised
// frame stays, what a close asked by the window manager does to the core
// window, and how a shown frame follows the core's minimise and restore.
#include <gtest/gtest.h>

#include <vector>

#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "window_manager.h"

namespace {

namespace mt = mfc::testing;
using namespace wxhost::detail;

// The system commands a window received, in order; a close is only noted,
// the others are carried out.
std::vector<WPARAM>& Commands() {
  static std::vector<WPARAM> c;
  return c;
}
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SYSCOMMAND) {
    Commands().push_back(w & 0xFFF0);
    if ((w & 0xFFF0) == SC_CLOSE) return 0;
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

}  // namespace

// zelv-sanitize: asan
// The tooltip on the virtual clock: relayed mouse messages, the initial,
// auto-pop and reshow delays, hiding on a press, callback text, activation,
// and the framework class.
#include <cstring>

#include "ctl_test_util.h"

namespace ctltest {
namespace {

namespace mt = mfc::testing;

class ToolTipTest : public CtlTest {
 protected:
  // Moves the pointer to a client point of w and relays the move.
  static void Hover(HWND tip, HWND w, int x, int y) {
    POINT s{x, y};
    ::ClientToScreen(w, &s);
    mt::MouseMove(s.x, s.y);
    mt::Pump();
    MSG m{w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, s};
    ::SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  static void Press(HWND tip, HWND w, int x, int y) {
    MSG m{w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), 0, {x, y}};
    ::SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  static HWND MakeTip(HWND owner) {
    return ::CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASS, nullptr, 0, 0, 0, 0, 0, owner, nullptr,
                            nullptr, nullptr);
  }
  static void AddTool(HWND tip, HWND w, UINT_PTR id, RECT r, LPSTR text) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = w;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = text;
    ASSERT_TRUE(::SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
};

TEST_F(ToolTipTest, ShowsAfterRestingAndHidesOnItsTimes) {
  Parent p;
  const HWND activeBefore = ::GetActiveWindow();
  HWND tip = MakeTip(p.hwnd);
  ASSERT_NE(tip, nullptr);
  char text[] = "first tool";
  AddTool(tip, p.hwnd, 1, RECT{10, 10, 110, 60}, text);
  EXPECT_EQ(::SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(::SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(::SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
  Hover(tip, p.hwnd, 20, 20);
  mt::Advance(300);
  Hover(tip, p.hwnd, 25, 20);  // moving inside the tool restarts the rest
  mt::Advance(300);
  EXPECT_FALSE(::IsWindowVisible(tip));
  mt::Advance(250);
  ASSERT_TRUE(::IsWindowVisible(tip));
  RECT r{};
  ::GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 25);
  EXPECT_EQ(r.top, 40);  // below the pointer
  EXPECT_EQ(p.Count(WM_NOTIFY, TTN_SHOW), 1);
  EXPECT_EQ(::GetActiveWindow(), activeBefore);  // a tip never activates
  EXPECT_EQ(::SendMessage(tip, WM_NCHITTEST, 0, MAKELPARAM(r.left + 1, r.top + 1)), HTTRANSPARENT);
  EXPECT_EQ(ScreenPixel(r.left + 2, r.bottom - 2), ::GetSysColor(COLOR_INFOBK));
  Snapshot("tooltip");
  // The auto-pop time hides it, and it stays quiet while the pointer stays.
  mt::Advance(5000);
  EXPECT_FALSE(::IsWindowVisible(tip));
  EXPECT_EQ(p.Count(WM_NOTIFY, TTN_POP), 1);
  Hover(tip, p.hwnd, 26, 20);
  mt::Advance(1000);
  EXPECT_FALSE(::IsWindowVisible(tip));
  // Leaving and coming back shows it again; a press hides it.
  Hover(tip, p.hwnd, 200, 200);
  Hover(tip, p.hwnd, 30, 30);
  mt::Advance(500);
  EXPECT_TRUE(::IsWindowVisible(tip));
  Press(tip, p.hwnd, 30, 30);
  EXPECT_FALSE(::IsWindowVisible(tip));
  mt::Advance(1000);
  EXPECT_FALSE(::IsWindowVisible(tip));
}

TEST_F(ToolTipTest, ReshowCallbackTextAndActivation) {
  Parent p;
  HWND tip = MakeTip(p.hwnd);
  char a[] = "A";
  AddTool(tip, p.hwnd, 1, RECT{0, 0, 50, 50}, a);
  AddTool(tip, p.hwnd, 2, RECT{50, 0, 100, 50}, LPSTR_TEXTCALLBACK);
  ::SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100);
  EXPECT_EQ(::SendMessage(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 20);
  p.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT*) {
    auto* n = reinterpret_cast<NMHDR*>(l);
    if (m == WM_NOTIFY && n->code == TTN_GETDISPINFO && n->idFrom == 2)
      std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(l)->szText, "from the owner");
    return false;
  };
  Hover(tip, p.hwnd, 10, 10);
  mt::Advance(100);
  ASSERT_TRUE(::IsWindowVisible(tip));
  // Moving to the next tool while one shows takes only the reshow delay.
  Hover(tip, p.hwnd, 60, 10);
  EXPECT_FALSE(::IsWindowVisible(tip));
  mt::Advance(20);
  EXPECT_TRUE(::IsWindowVisible(tip));
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  char buf[80] = {};
  ti.lpszText = buf;
  ASSERT_TRUE(::SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.uId, 2u);
  ti.hwnd = p.hwnd;
  ::SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(buf, "from the owner");
  // Deactivated: hidden, and nothing shows.
  ::SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(::IsWindowVisible(tip));
  Hover(tip, p.hwnd, 10, 10);
  mt::Advance(1000);
  EXPECT_FALSE(::IsWindowVisible(tip));
  // Deleting a tool forgets it.
  ti.uId = 1;
  ::SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(::SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  TTHITTESTINFOA hi{};
  hi.hwnd = p.hwnd;
  hi.pt = POINT{10, 10};
  hi.ti.cbSize = sizeof hi.ti;
  EXPECT_FALSE(::SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
  hi.pt = POINT{60, 10};
  EXPECT_TRUE(::SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
  EXPECT_EQ(hi.ti.uId, 2u);
}

// Text copied out of a tool (TTM_GETTEXT with its buffer size, TTM_GETTOOLINFO
// into the 80 bytes a reader is known to have) ends on a whole GBK character.
TEST_F(ToolTipTest, TextCopiesNeverSplitACharacter) {
  Parent p;
  HWND tip = MakeTip(p.hwnd);
  std::string text = "ab";
  for (int i = 0; i < 40; ++i) text += "\xD6\xD0";  // 82 bytes
  AddTool(tip, p.hwnd, 1, RECT{0, 0, 50, 50}, text.data());
  struct Row {
    WPARAM cap;
    std::size_t kept;
  };
  for (const Row& r : {Row{1, 0}, Row{3, 2}, Row{4, 2}, Row{5, 4}, Row{6, 4}, Row{83, 82}, Row{200, 82}}) {
    SCOPED_TRACE(r.cap);
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = p.hwnd;
    ti.uId = 1;
    ti.lpszText = buf;
    EXPECT_EQ(::SendMessage(tip, TTM_GETTEXT, r.cap, reinterpret_cast<LPARAM>(&ti)), static_cast<LRESULT>(r.kept));
    EXPECT_EQ(std::string(buf), text.substr(0, r.kept));
  }
  char buf[256];
  std::memset(buf, 'x', sizeof buf);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = p.hwnd;
  ti.uId = 1;
  ti.lpszText = buf;
  ASSERT_TRUE(::SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(std::string(buf), text.substr(0, 78));
}

// The framework: a window tool, its messages relayed by the owner.
TEST_F(ToolTipTest, FrameworkClass) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CButton button;
  ASSERT_TRUE(button.Create("b", WS_VISIBLE, CRect(10, 10, 90, 40), &host, 5));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&button));
  tip.Activate(TRUE);
  ASSERT_TRUE(tip.AddTool(&button, "the button"));
  CString t;
  tip.GetText(t, &button);
  EXPECT_EQ(std::string(t), "the button");
  EXPECT_EQ(tip.GetToolCount(), 1);
  mt::MouseMove(30, 20);
  mt::Pump();
  MSG m{button.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 10), 0, {30, 20}};
  tip.RelayEvent(&m);
  mt::Advance(500);
  EXPECT_TRUE(::IsWindowVisible(tip.GetSafeHwnd()));
  tip.UpdateTipText("changed", &button);
  tip.GetText(t, &button);
  EXPECT_EQ(std::string(t), "changed");
  tip.Pop();
  EXPECT_FALSE(::IsWindowVisible(tip.GetSafeHwnd()));
  tip.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
}  // namespace ctltest

// zelv-sanitize: asan
// The default non-client area: frame widths per style, hit testing, the
// move and size loop, the system commands and the system menu.
#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

class WndNonClient : public WndTest {};

// The insets member isn't a true rectangle: its right and bottom are widths measured inward from
// the window's right and bottom edges.
struct FrameCase {
  const char* name;
  DWORD style;
  DWORD ex;
  RECT insets;  // client edges inside the window rectangle
};

TEST_F(WndNonClient, FrameWidthsPerStyle) {
  const int b = GetSystemMetrics(SM_CXBORDER), e = GetSystemMetrics(SM_CXEDGE);
  const int d = GetSystemMetrics(SM_CXDLGFRAME), f = GetSystemMetrics(SM_CXFRAME);
  const int cap = GetSystemMetrics(SM_CYCAPTION), small = GetSystemMetrics(SM_CYSMCAPTION);
  const int vs = GetSystemMetrics(SM_CXVSCROLL);
  // Only these two metrics are pinned to numbers; the other widths are taken as the metrics report
  // them.
  ASSERT_EQ(b, 1);
  ASSERT_EQ(e, 2);
  // WS_CAPTION contains WS_BORDER and WS_DLGFRAME, so a caption costs d and not b + d at the
  // sides. WS_OVERLAPPEDWINDOW adds a sizing frame, and f then replaces d.
  const std::vector<FrameCase> cases{
      {"none", WS_POPUP, 0, {0, 0, 0, 0}},
      {"border", WS_POPUP | WS_BORDER, 0, {b, b, b, b}},
      {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {e, e, e, e}},
      {"static edge", WS_POPUP, WS_EX_STATICEDGE, {b, b, b, b}},
      {"border and client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {b + e, b + e, b + e, b + e}},
      {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, {d, d, d, d}},
      {"sizing frame", WS_POPUP | WS_THICKFRAME, 0, {f, f, f, f}},
      {"caption", WS_POPUP | WS_CAPTION, 0, {d, d + cap, d, d}},
      {"tool caption", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {d, d + small, d, d}},
      {"overlapped", WS_OVERLAPPEDWINDOW, 0, {f, f + cap, f, f}},
      {"vertical scroll bar", WS_POPUP | WS_BORDER | WS_VSCROLL, 0, {b, b, b + vs, b}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(c.style, 100, 100, 300, 200, nullptr, nullptr, "TestWnd", c.ex);
    ASSERT_TRUE(h);
    RECT w, cl;
    ::GetWindowRect(h, &w);
    ::GetClientRect(h, &cl);
    // The client rectangle starts at 0,0, so mapping that point gives the client's top-left corner
    // on the screen. For "border" it is 101,101 with a client width of 298, and the right inset is
    // 400 - (101 + 298) = 1.
    POINT o{0, 0};
    ::ClientToScreen(h, &o);
    EXPECT_EQ(o.x - w.left, c.insets.left);
    EXPECT_EQ(o.y - w.top, c.insets.top);
    EXPECT_EQ(w.right - (o.x + cl.right), c.insets.right);
    EXPECT_EQ(w.bottom - (o.y + cl.bottom), c.insets.bottom);
    // The way back: growing the client rectangle by the same styles must give the outer size
    // again. Only sizes are compared, because the function moves left and top outwards, to -1,-1
    // for a border of 1.
    RECT adj = cl;
    ::AdjustWindowRectEx(&adj, c.style, FALSE, c.ex);
    EXPECT_EQ(adj.right - adj.left, 300);
    EXPECT_EQ(adj.bottom - adj.top, 200);
    ::DestroyWindow(h);
  }
}

TEST_F(WndNonClient, DefaultHitTest) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  struct Hit {
    int x, y;
    LRESULT want;
  };
  // Points are screen coordinates. The window covers 100 to 500 across and 100 to 400 down with
  // the far edges excluded, so 499 and 399 are the last pixels that still belong to it.
  const std::vector<Hit> hits{
      {300, 250, HTCLIENT},           {300, 100 + f + 5, HTCAPTION},     {100 + 1, 250, HTLEFT},
      {499 - 1, 250, HTRIGHT},        {300, 100, HTTOP},                 {300, 399, HTBOTTOM},
      {101, 101, HTTOPLEFT},          {498, 398, HTBOTTOMRIGHT},         {101, 398, HTBOTTOMLEFT},
      {498, 101, HTTOPRIGHT},         {100 + f + 5, 100 + f + 5, HTSYSMENU},
      {500 - f - 10, 100 + f + cap / 2, HTCLOSE}, {50, 50, HTNOWHERE},
  };
  for (const auto& t : hits) {
    SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
    EXPECT_EQ(::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(t.x, t.y)), t.want);
  }
  // Without a sizing frame the edge can't be dragged, so its single border pixel column at x = 600
  // answers HTBORDER and not HTLEFT.
  HWND bordered = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 600, 100, 100, 100);
  EXPECT_EQ(::SendMessage(bordered, WM_NCHITTEST, 0, MAKELPARAM(600, 150)), HTBORDER);
}

TEST_F(WndNonClient, SizeLoopHonoursMinMaxInfoAndReportsWhileDragging) {
  std::vector<UINT> seen;
  std::vector<SIZE> sizes;
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 100, 100, 200, 150, nullptr,
                [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* r) {
                  if (m == WM_ENTERSIZEMOVE || m == WM_EXITSIZEMOVE) seen.push_back(m);
                  if (m == WM_SIZE) sizes.push_back(SIZE{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
                  if (m == WM_GETMINMAXINFO) {
                    // The limits are written into the caller's structure: widths from 150 to 260
                    // and heights from 120 to 400. Returning true marks the message as handled, so
                    // these values stand.
                    auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
                    mmi->ptMinTrackSize = POINT{150, 120};
                    mmi->ptMaxTrackSize = POINT{260, 400};
                    *r = 0;
                    return true;
                  }
                  return false;
                });
  mt::Pump();
  // Creation has already reported a size; dropping it leaves only what the drag produces.
  sizes.clear();
  mt::ModalScript script;
  // The window starts at 200 x 150 and is held at 299,249. The first move gives 231 x 181. The
  // second would give 101 x 101 and is held at 150 x 120. The third would give 401 x 200 and is
  // held at 260 x 200.
  script.Then([] { mt::MouseMove(330, 280); })  // +30, +30
      .Then([] { mt::MouseMove(200, 200); })    // far smaller than the minimum
      .Then([] { mt::MouseMove(500, 299); })    // wider than the maximum, 50 down
      .Then([] { mt::MouseUp(mt::Button::kLeft, 500, 299); });
  // The script has to be filled before the press, because the size loop keeps control until the
  // button comes up and the steps run inside it.
  mt::MouseDown(mt::Button::kLeft, 299, 249);  // the bottom-right corner
  mt::Pump();
  EXPECT_EQ(script.Failures(), 0);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
  // Each of the three moves ends in a different size, so each has to send a WM_SIZE during the
  // drag and not just one at its end.
  ASSERT_GE(sizes.size(), 3u);
  RECT r;
  ::GetWindowRect(h, &r);
  // Dragging the bottom-right corner leaves the top-left one in place, also while a limit holds
  // the size back.
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 260);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(WndNonClient, CaptionDragMovesAndEscapeRestores) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  mt::Pump();
  {
    // Each drag has its own block, so this script is gone before the next one is set up.
    mt::ModalScript script;
    script.Then([] { mt::MouseMove(160, 140); }).Then([] { mt::MouseUp(mt::Button::kLeft, 160, 140); });
    // From 150,110 to 160,140 is +10,+30, which takes the window from 100,100 to 110,130.
    mt::MouseDown(mt::Button::kLeft, 150, 110);
    mt::Pump();
    EXPECT_EQ(script.Failures(), 0);
  }
  RECT r;
  ::GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 130);
  {
    mt::ModalScript script;
    script.Then([] { mt::MouseMove(300, 300); }).Then([] { mt::Key(VK_ESCAPE); });
    // The window now starts at 110,130, so this press is again 10 pixels below its top edge, in
    // the caption.
    mt::MouseDown(mt::Button::kLeft, 150, 140);
    mt::Pump();
    // Escape has ended the move loop by now. The release only brings the simulated button up again
    // and must not move the window.
    mt::MouseUp(mt::Button::kLeft, 300, 300);
    mt::Pump();
  }
  ::GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 130);
}

TEST_F(WndNonClient, SystemCommandsAndTheSystemMenu) {
  // The tracker lambda captures nothing and can reach these two only because they are static. They
  // outlive the test body, hence the clear before use.
  static std::vector<UINT> tracked;
  static UINT answer;
  tracked.clear();
  mfc::SetPopupMenuTracker([](HMENU m, UINT, int, int, HWND) -> std::uint32_t {
    // A separator has the id 0, which is the 0 before SC_CLOSE in the list expected below.
    for (int i = 0; i < ::GetMenuItemCount(m); ++i) tracked.push_back(::GetMenuItemID(m, i));
    return answer;
  });
  std::vector<UINT> got;
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
                  if (m == WM_CLOSE) got.push_back(m);
                  // The system uses the low four bits of a WM_SYSCOMMAND wParam for itself, so
                  // they are masked off before comparing.
                  if (m == WM_SYSCOMMAND) got.push_back(static_cast<UINT>(wp & 0xFFF0));
                  // WM_SYSCOMMAND is recorded but still goes to the default handling, which has to
                  // open the menu and turn SC_CLOSE into WM_CLOSE.
                  return m == WM_CLOSE;  // kept open
                });
  ::SetFocus(h);
  mt::Pump();
  // Alt+Space pops the system menu; the tracker's answer becomes the command.
  answer = SC_CLOSE;
  mt::KeyDown(VK_MENU);
  mt::Key(VK_SPACE);
  mt::KeyUp(VK_MENU);
  mt::Pump();
  EXPECT_EQ(tracked, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE}));
  // The key press arrives as SC_KEYMENU, the tracker's answer as a second system command, and that
  // command then as WM_CLOSE.
  EXPECT_EQ(got, (std::vector<UINT>{SC_KEYMENU, SC_CLOSE, WM_CLOSE}));
  // The window is neither minimised nor maximised, so there is nothing to restore.
  EXPECT_EQ(::GetMenuState(::GetSystemMenu(h, FALSE), SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  // A right click on the caption pops it too.
  tracked.clear();
  got.clear();
  // An answer of 0 stands for a menu closed without a choice.
  answer = 0;
  mt::Click(200, 110, mt::Button::kRight);
  mt::Pump();
  EXPECT_FALSE(tracked.empty());
  // Minimise, maximise, restore through commands; a caption double click maximises.
  ::SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(::IsIconic(h));
  ::SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(::IsIconic(h));
  ::SendMessage(h, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(200, 110));
  EXPECT_TRUE(::IsZoomed(h));
  ::SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(::IsZoomed(h));
  // The tracker isn't tied to a window, so it is taken out again before other tests open menus.
  mfc::SetPopupMenuTracker(nullptr);
}

TEST_F(WndNonClient, DefaultFramePaintShowsTheCaption) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  mt::Pump();
  auto s = mt::SurfaceOf(h);
  const int f = GetSystemMetrics(SM_CXFRAME);
  const COLORREF active = ::GetSysColor(COLOR_ACTIVECAPTION), inactive = ::GetSysColor(COLOR_INACTIVECAPTION);
  // The window sits at 0,0 and its surface includes the frame, so f + 3 is three rows into the
  // caption. Which colour is right depends on whether the window became active.
  EXPECT_EQ(s->GetPixel(f + 60, f + 3), ::GetActiveWindow() == h ? active : inactive);
  mt::SetAppActive(false);
  mt::Pump();
  // The surface fetched before the change is read again, so the caption must have been repainted
  // on that same surface.
  EXPECT_EQ(s->GetPixel(f + 60, f + 3), inactive);
}

}  // namespace

// zelv-sanitize: asan
// Windows: creation and SetWindowPos sequences, destruction order, z-order,
// styles and long values, placement, states, text, geometry, lookups.
#include <cstring>
#include <string>

#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

class WndWindows : public WndTest {};

// Reduces a window's log to creation, size, position, style and destruction messages. Order and
// repeats are kept, so the result can be compared with an exact sequence without painting or
// activation getting in between.
std::vector<UINT> Structural(const mt::MessageLog& log, HWND h) {
  static const std::vector<UINT> keep{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                      WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_DESTROY,
                                      WM_NCDESTROY, WM_STYLECHANGING, WM_STYLECHANGED};
  std::vector<UINT> r;
  for (UINT m : log.MessagesOf(h))
    if (std::find(keep.begin(), keep.end(), m) != keep.end()) r.push_back(m);
  return r;
}

TEST_F(WndWindows, CreationSequence) {
  // The log exists before the window because the first messages are sent before CreateWindowEx has
  // returned a handle.
  mt::MessageLog log;
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
  ASSERT_TRUE(h);
  const std::vector<UINT> got = Structural(log, h);
  const std::vector<UINT> head{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  ASSERT_GE(got.size(), head.size());
  // Only the start of the sequence is compared; whatever follows WM_SHOWWINDOW is left open.
  EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  // A child without a sizing frame is not asked for its limits.
  log.Clear();
  HWND c = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, h);
  const std::vector<UINT> child = Structural(log, c);
  ASSERT_FALSE(child.empty());
  EXPECT_EQ(child.front(), WM_NCCREATE);
  // The window text comes from the creation record, WM_CREATE returning -1 refuses it.
  HWND t = ::CreateWindowEx(0, "TestWnd", "中文标题", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  char buf[32];
  // Four characters of two bytes each; the length is in bytes and leaves out the terminator.
  EXPECT_EQ(::GetWindowText(t, buf, sizeof buf), 8);
  EXPECT_STREQ(buf, "中文标题");
  HWND refused = Make(WS_POPUP, 0, 0, 10, 10, nullptr, [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  });
  EXPECT_EQ(refused, nullptr);
}

TEST_F(WndWindows, SetWindowPosSequenceAndFrameChange) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 10, 10, 200, 100);
  // Works off what creation left behind, so the log starts with a quiet window.
  mt::Pump();
  mt::MessageLog log;
  log.Watch(h);
  ASSERT_TRUE(::SetWindowPos(h, nullptr, 30, 40, 250, 120, SWP_NOZORDER | SWP_NOACTIVATE));
  // The size limits are asked for because of the sizing frame. WM_MOVE and WM_SIZE come last,
  // since they are sent by the default handling of WM_WINDOWPOSCHANGED.
  EXPECT_EQ(Structural(log, h), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE,
                                                   WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  // A style change shows in the client area only after SWP_FRAMECHANGED.
  HWND p = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  RECT c;
  ::SetWindowLong(p, GWL_STYLE, ::GetWindowLong(p, GWL_STYLE) | WS_BORDER);
  ::GetClientRect(p, &c);
  EXPECT_EQ(c.right, 100);
  log.Clear();
  log.Watch(p);
  ::SetWindowPos(p, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  ::GetClientRect(p, &c);
  // The new border takes one pixel on each side: 100 - 1 - 1 = 98.
  EXPECT_EQ(c.right, 98);
  EXPECT_EQ(c.bottom, 98);
  const auto seq = Structural(log, p);
  EXPECT_NE(std::find(seq.begin(), seq.end(), WM_NCCALCSIZE), seq.end());
  // A handler of WM_WINDOWPOSCHANGING changes what happens.
  HWND q = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    // The handler edits the structure in place and still returns false. Only the width is
    // replaced, so of the requested 300 x 300 the height survives.
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(lp)->cx = 77;
    return false;
  });
  ::MoveWindow(q, 5, 5, 300, 300, TRUE);
  RECT r;
  ::GetWindowRect(q, &r);
  EXPECT_EQ(r.right - r.left, 77);
  EXPECT_EQ(r.bottom - r.top, 300);
}

TEST_F(WndWindows, DestroyOrderParentsFirstThenChildrenFirst) {
  mt::MessageLog log;
  log.Only({WM_DESTROY, WM_NCDESTROY});
  HWND p = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p);
  HWND g = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, c);
  // A popup given a parent is owned by it and is not its child, which is why it goes down first
  // and as a whole.
  HWND owned = Make(WS_POPUP, 0, 0, 10, 10, p);
  ::DestroyWindow(p);
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& e : log.Entries()) got.emplace_back(e.hwnd, e.msg);
  // WM_DESTROY runs from the parent down and WM_NCDESTROY from the innermost child up. A handler
  // of WM_DESTROY thus still finds its children alive, while at WM_NCDESTROY they are gone.
  const std::vector<std::pair<HWND, UINT>> want{{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {p, WM_DESTROY},
                                                {c, WM_DESTROY},     {g, WM_DESTROY},         {g, WM_NCDESTROY},
                                                {c, WM_NCDESTROY},   {p, WM_NCDESTROY}};
  EXPECT_EQ(got, want);
  for (HWND h : {p, c, g, owned}) EXPECT_FALSE(::IsWindow(h));
}

TEST_F(WndWindows, ZOrderAndTopmost) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND t = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, "TestWnd", WS_EX_TOPMOST);
  HWND c = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  // Lists the top-level windows from front to back.
  auto order = [] {
    std::vector<HWND> r;
    for (auto& tl : mt::TopLevels()) r.push_back(tl.hwnd);
    return r;
  };
  // A new window goes to the front, but only of its own group: c was created after t and still
  // lies behind it, because t is topmost.
  EXPECT_EQ(order(), (std::vector<HWND>{t, c, b, a}));
  ::SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // HWND_TOP does not make a window topmost, so t stays ahead of a.
  EXPECT_EQ(order(), (std::vector<HWND>{t, a, c, b}));
  ::SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{t, c, b, a}));
  ::SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{b, t, c, a}));
  EXPECT_TRUE(::GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  ::SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Leaving the topmost group puts b at the front of the ordinary windows and not back where it
  // was before.
  EXPECT_EQ(order(), (std::vector<HWND>{t, b, c, a}));
  // Children: first is on top; GetWindow walks them.
  HWND k1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, "TestWnd", 0, 1);
  HWND k2 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, "TestWnd", 0, 2);
  // The child created last is the first in the walk.
  EXPECT_EQ(::GetWindow(a, GW_CHILD), k2);
  EXPECT_EQ(::GetWindow(k2, GW_HWNDNEXT), k1);
  EXPECT_EQ(::GetWindow(k1, GW_HWNDPREV), k2);
  EXPECT_EQ(::GetDlgItem(a, 1), k1);
  EXPECT_EQ(::GetDlgCtrlID(k2), 2);
  // Owned windows come up with their owner.
  HWND o = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, c);
  ::SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The topmost t keeps index 0. Raising c carries o along, and an owned window stays in front of
  // its owner.
  EXPECT_EQ(order()[1], o);
  EXPECT_EQ(order()[2], c);
  EXPECT_EQ(::GetWindow(o, GW_OWNER), c);
  EXPECT_EQ(::GetParent(o), c);  // a popup's parent is its owner
}

TEST_F(WndWindows, StylesAndLongValues) {
  WNDCLASS wc{};
  wc.lpfnWndProc = TestProc;
  // Room for two 8-byte values, at offsets 0 and 8. A read at 12 would run to byte 20, past the 16
  // available.
  wc.cbWndExtra = 16;
  wc.lpszClassName = "TestWndExtra";
  ASSERT_TRUE(::RegisterClass(&wc));
  EXPECT_TRUE(::RegisterClass(&wc));  // registering again succeeds
  mt::MessageLog log;
  log.Only({WM_STYLECHANGING, WM_STYLECHANGED});
  HWND h = Make(WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, "TestWndExtra");
  // The old style is returned, and it shows the WS_CLIPSIBLINGS that creation added by itself.
  EXPECT_EQ(::SetWindowLong(h, GWL_STYLE, WS_POPUP | WS_BORDER), static_cast<LONG>(WS_POPUP | WS_CLIPSIBLINGS));
  EXPECT_EQ(log.Messages(), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE)), WS_POPUP | WS_BORDER);
  ::SetWindowLongPtr(h, GWLP_USERDATA, 0x1234);
  EXPECT_EQ(::GetWindowLongPtr(h, GWLP_USERDATA), 0x1234);
  ::SetWindowLongPtr(h, 8, 0x55AA);
  EXPECT_EQ(::GetWindowLongPtr(h, 8), 0x55AA);
  EXPECT_EQ(::GetWindowLongPtr(h, 12), 0);  // beyond the extra bytes: nothing
  EXPECT_EQ(::GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&TestProc));
  char name[64];
  EXPECT_EQ(::GetClassName(h, name, sizeof name), 12);
  EXPECT_STREQ(name, "TestWndExtra");
  // A buffer of 5 holds 4 characters and the terminator.
  EXPECT_EQ(::GetClassName(h, name, 5), 4);
  EXPECT_STREQ(name, "Test");
}

TEST_F(WndWindows, PlacementRoundTripAndStates) {
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 400, 300);
  ::ShowWindow(a, SW_MAXIMIZE);
  EXPECT_TRUE(::IsZoomed(a));
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(::GetWindowPlacement(a, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  // While maximised, the window still reports the rectangle it will return to: top 60 plus height
  // 300 gives 360.
  EXPECT_EQ(wp.rcNormalPosition.left, 50);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 360);
  // Through the 44 bytes a profile keeps, onto another window.
  unsigned char stored[44];
  // The structure is exactly 44 bytes: three 4-byte fields, two points of 8 and a rectangle of 16.
  std::memcpy(stored, &wp, sizeof stored);
  HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  WINDOWPLACEMENT back{};
  std::memcpy(&back, stored, sizeof back);
  ASSERT_TRUE(::SetWindowPlacement(b, &back));
  EXPECT_TRUE(::IsZoomed(b));
  WINDOWPLACEMENT again{};
  again.length = sizeof again;
  ::GetWindowPlacement(b, &again);
  // Compares every byte, so the flags and the minimised and maximised positions must survive the
  // trip as well.
  EXPECT_EQ(std::memcmp(&again, &wp, sizeof wp), 0);
  ::ShowWindow(b, SW_RESTORE);
  RECT r;
  ::GetWindowRect(b, &r);
  EXPECT_EQ(r.left, 50);
  // Left 50 plus the first window's width of 400; the 100 x 100 that b was created with is
  // replaced.
  EXPECT_EQ(r.right, 450);
  // A record of another length is refused.
  back.length = 40;
  EXPECT_FALSE(::SetWindowPlacement(b, &back));

  // Minimising reports SIZE_MINIMIZED; restoring gives the rectangle back.
  std::vector<WPARAM> sizes;
  HWND c = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, nullptr,
                [&](HWND, UINT m, WPARAM wp2, LPARAM, LRESULT*) {
                  if (m == WM_SIZE) sizes.push_back(wp2);
                  return false;
                });
  // Drops the WM_SIZE of creation, leaving only the two state changes.
  sizes.clear();
  ::ShowWindow(c, SW_MINIMIZE);
  EXPECT_TRUE(::IsIconic(c));
  ::ShowWindow(c, SW_RESTORE);
  EXPECT_FALSE(::IsIconic(c));
  EXPECT_EQ(sizes, (std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_RESTORED}));
  ::GetWindowRect(c, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 160);
}

TEST_F(WndWindows, ShowWindowSendsShowWindowOnlyOnChange) {
  std::vector<WPARAM> shows;
  HWND h = Make(WS_POPUP, 0, 0, 10, 10, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_SHOWWINDOW) shows.push_back(wp);
    return false;
  });
  // The result tells whether the window was visible before the call, not whether the call worked.
  EXPECT_FALSE(::ShowWindow(h, SW_SHOWNA));
  EXPECT_TRUE(::ShowWindow(h, SW_SHOWNA));
  EXPECT_TRUE(::ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(::ShowWindow(h, SW_HIDE));
  // Four calls but two messages: the second and fourth ask for a state the window already has.
  EXPECT_EQ(shows, (std::vector<WPARAM>{TRUE, FALSE}));
  // A hidden parent hides its shown child.
  HWND c = Make(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, h);
  // The child has WS_VISIBLE itself; the answer also takes its parents into account.
  EXPECT_FALSE(::IsWindowVisible(c));
  ::ShowWindow(h, SW_SHOWNA);
  EXPECT_TRUE(::IsWindowVisible(c));
}

TEST_F(WndWindows, TextIsCutOnWholeCharacters) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(::SetWindowText(h, "ab中文"));
  // Counted in bytes: two letters plus two characters of two bytes each.
  EXPECT_EQ(::GetWindowTextLength(h), 6);
  char buf[8];
  // Size 4 leaves 3 bytes for text, and the third would be the first half of a character, so it is
  // dropped. Size 5 below has room for the whole character.
  EXPECT_EQ(::GetWindowText(h, buf, 4), 2);  // "ab" and not half of 中
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(::GetWindowText(h, buf, 5), 4);
  EXPECT_EQ(std::string(buf), std::string("ab中"));
}

TEST_F(WndWindows, FontsIconsAndPropertiesAreKeptByDefault) {
  HWND h = Make(WS_POPUP | WS_CAPTION, 0, 0, 100, 100);
  HFONT f = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessage(h, WM_GETFONT, 0, 0)), f);
  HICON big = ::LoadIcon(nullptr, IDI_APPLICATION);
  // WM_SETICON returns the icon set before, and there was none.
  EXPECT_EQ(::SendMessage(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(h, WM_GETICON, ICON_BIG, 0)), big);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(h, WM_GETICON, ICON_SMALL2, 0)), big);  // the small falls back
  int data = 0;
  EXPECT_TRUE(::SetProp(h, "Owner", &data));
  EXPECT_EQ(::GetProp(h, "OWNER"), &data);  // names without case
  // Removing hands back the stored pointer; the window never owned what it points to.
  EXPECT_EQ(::RemoveProp(h, "owner"), &data);
  EXPECT_EQ(::GetProp(h, "Owner"), nullptr);
}

TEST_F(WndWindows, CoordinatesThroughFramesAndParents) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 50, 300, 200);
  HWND mid = Make(WS_CHILD | WS_VISIBLE, 10, 20, 100, 80, top, nullptr, "TestWnd", WS_EX_CLIENTEDGE);
  HWND low = Make(WS_CHILD | WS_VISIBLE, 5, 6, 20, 20, mid);
  POINT p{0, 0};
  ::ClientToScreen(low, &p);
  // 100 + border 1 + 10 + client edge 2 + 5
  EXPECT_EQ(p.x, 118);
  // Top position, border, child offset, client edge and inner offset add up to 79.
  EXPECT_EQ(p.y, 50 + 1 + 20 + 2 + 6);
  ::ScreenToClient(low, &p);
  EXPECT_EQ(p.x, 0);
  POINT q{3, 4};
  ::MapWindowPoints(low, top, &q, 1);
  // Mapping goes from client area to client area, so the border of top does not count: the result
  // is 20.
  EXPECT_EQ(q.x, 3 + 5 + 2 + 10);
  // The innermost window covers 118 to 138 across and 79 to 99 down, so this point is just inside
  // its corner.
  EXPECT_EQ(::WindowFromPoint(POINT{120, 80}), low);
  EXPECT_EQ(::WindowFromPoint(POINT{105, 55}), top);
  EXPECT_EQ(::WindowFromPoint(POINT{5, 5}), nullptr);
  ::EnableWindow(low, FALSE);  // a disabled child is passed over
  EXPECT_EQ(::WindowFromPoint(POINT{120, 80}), mid);
  EXPECT_EQ(::ChildWindowFromPoint(mid, POINT{6, 7}), low);  // unless asked for all
  EXPECT_EQ(::ChildWindowFromPointEx(mid, POINT{6, 7}, CWP_SKIPDISABLED), mid);
  EXPECT_TRUE(::IsChild(top, low));
  // Only descendants count, so the answer depends on the order of the arguments.
  EXPECT_FALSE(::IsChild(low, top));
  EXPECT_EQ(::GetAncestor(low, GA_ROOT), top);
  EXPECT_EQ(::GetParent(low), mid);
  EXPECT_EQ(::GetParent(top), nullptr);
}

TEST_F(WndWindows, DesktopChildrenAreScreenPositionedAndHaveSurfaces) {
  HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // A child of the desktop: its position is relative to the screen, and it has a surface of its
  // own although it carries WS_CHILD.
  HWND list = Make(WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VISIBLE, 300, 200, 120, 80, ::GetDesktopWindow(),
                   nullptr, "TestWnd", WS_EX_TOOLWINDOW, 1000);
  ASSERT_TRUE(list);
  RECT r;
  ::GetWindowRect(list, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 200);
  ASSERT_TRUE(mt::SurfaceOf(list));
  // The full window width including the border, not the client width of 118.
  EXPECT_EQ(mt::SurfaceOf(list)->Width(), 120);
  EXPECT_EQ(::GetParent(list), ::GetDesktopWindow());
  EXPECT_EQ(::GetActiveWindow(), owner);  // a desktop child never activates
  ::SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Although created as a child, it takes part in the top-level order and can be raised above the
  // popup.
  EXPECT_EQ(mt::TopLevels().front().hwnd, list);
}

}  // namespace

// zelv-sanitize: asan
// Painting: order, the messages inside BeginPaint, update regions over
// children, the parent-DC rule, sibling clipping, window surfaces, the
// damage hook and the composed screen.
#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

class WndPaint : public WndTest {};

// Coordinates count from the window's outer corner, not from its client area: with a border of 1,
// client point 12,12 is read at 13,13.
COLORREF Pixel(HWND top, int x, int y) { return mt::SurfaceOf(top)->GetPixel(x, y); }

// Paints the client area in one colour (with BeginPaint).
Handler Filler(COLORREF c, std::vector<std::pair<HWND, UINT>>* log = nullptr) {
  // The log is held as a plain pointer, so the vector must live as long as messages can reach the
  // window. A null log turns recording off.
  return [c, log](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    // The entry is made before BeginPaint is called. That call sends WM_NCPAINT and WM_ERASEBKGND
    // from inside, so they are logged after the WM_PAINT that caused them.
    if (log && (m == WM_PAINT || m == WM_NCPAINT || m == WM_ERASEBKGND)) log->emplace_back(h, m);
    // The frame and erase messages are only logged; returning false leaves the drawing of both to
    // the default handling.
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // BeginPaint also empties the update region. Without it the window would stay invalid and
    // WM_PAINT would keep coming.
    HDC dc = ::BeginPaint(h, &ps);
    RECT rc;
    ::GetClientRect(h, &rc);
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &rc, b);
    ::DeleteObject(b);
    ::EndPaint(h, &ps);
    *r = 0;
    return true;
  };
}

TEST_F(WndPaint, ParentsBeforeChildrenAndFrameThenEraseInsideBeginPaint) {
  std::vector<std::pair<HWND, UINT>> log;
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 200, 200, nullptr, Filler(RGB(0, 0, 255), &log));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, Filler(RGB(255, 0, 0), &log));
  HWND grand = Make(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, child, Filler(RGB(0, 255, 0), &log));
  mt::Pump();
  EXPECT_EQ(log, (std::vector<std::pair<HWND, UINT>>{{top, WM_PAINT},
                                                      {top, WM_NCPAINT},
                                                      {top, WM_ERASEBKGND},
                                                      {child, WM_PAINT},
                                                      {child, WM_NCPAINT},
                                                      {child, WM_ERASEBKGND},
                                                      {grand, WM_PAINT},
                                                      {grand, WM_NCPAINT},
                                                      {grand, WM_ERASEBKGND}}));
  // The parent has no WS_CLIPCHILDREN: its paint covered the children, then they painted.
  EXPECT_EQ(Pixel(top, 1 + 12, 1 + 12), RGB(255, 0, 0));
  // The grandchild starts at 10 + 5 = 15 in the top client area, so client point 16 is inside it,
  // while point 12 above is still on the child only.
  EXPECT_EQ(Pixel(top, 1 + 16, 1 + 16), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(top, 100, 100), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(top, 0, 0), RGB(0, 0, 0));  // the border (COLOR_WINDOWFRAME)
}

TEST_F(WndPaint, InvalidatingAParentCoversItsChildrenUnlessItClipsThem) {
  for (DWORD clip : {DWORD{0}, WS_CLIPCHILDREN}) {
    SCOPED_TRACE(clip ? "clip children" : "no clip");
    std::vector<std::pair<HWND, UINT>> log;
    HWND top = Make(WS_POPUP | WS_VISIBLE | clip, 0, 0, 200, 200, nullptr, Filler(RGB(0, 0, 255), &log));
    HWND inside = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, Filler(RGB(255, 0, 0), &log));
    HWND outside = Make(WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, top, Filler(RGB(255, 0, 0), &log));
    mt::Pump();
    // The first paint of all three windows is dropped, so the log holds only what the invalidation
    // below causes.
    log.clear();
    // This reaches into the first child, which starts at 10,10, but not into the second one at
    // 100,100, which must therefore not paint in either pass.
    RECT r{0, 0, 40, 40};
    ::InvalidateRect(top, &r, TRUE);
    mt::Pump();
    std::vector<HWND> painted;
    for (auto& e : log)
      if (e.second == WM_PAINT) painted.push_back(e.first);
    // With WS_CLIPCHILDREN the child's area is left out of the parent's painting, so the child's
    // pixels stay good and it needs no paint of its own.
    if (clip) EXPECT_EQ(painted, std::vector<HWND>{top});
    else EXPECT_EQ(painted, (std::vector<HWND>{top, inside}));
    (void)outside;
    RECT upd;
    // Either way the child has nothing pending afterwards: it has just painted or was never
    // invalidated.
    EXPECT_FALSE(::GetUpdateRect(inside, &upd, FALSE));
    ::DestroyWindow(top);
  }
}

// A child draws a frame at negative coordinates through its client DC.
struct ParentDcCase {
  const char* name;
  // Used only as a switch in the test: a nonzero value picks the class registered with
  // CS_PARENTDC, zero the plain one.
  UINT childClass;
  DWORD parentStyle;
  DWORD childStyle;
  // Whether drawing outside the child's own rectangle is expected to land on the parent.
  bool onParent;
};

TEST_F(WndPaint, ParentDcDrawsOnTheParentOnlyWhenItApplies) {
  WNDCLASS wc{};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = "TestWndParentDc";
  ::RegisterClass(&wc);
  const std::vector<ParentDcCase> cases{
      {"class with CS_PARENTDC", CS_PARENTDC, 0, 0, true},
      {"class without it", 0, 0, 0, false},
      {"parent clips children", CS_PARENTDC, WS_CLIPCHILDREN, 0, false},
      {"child clips siblings", CS_PARENTDC, 0, WS_CLIPSIBLINGS, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Make(WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 200, 200, nullptr, Filler(RGB(255, 255, 255)));
    HWND child = Make(WS_CHILD | WS_VISIBLE | c.childStyle, 50, 50, 40, 20, top, Filler(RGB(200, 200, 200)),
                      c.childClass ? "TestWndParentDc" : "TestWndPlain");
    mt::Pump();
    // The DC is taken only after all paints are done, so a later paint of the parent can't cover
    // the frame again.
    HDC dc = ::GetDC(child);
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    // The child is 40 x 20, so this frame runs 3 pixels outside it on every side. Its left line is
    // at 50 - 3 = 47 on the parent, where the check below looks.
    RECT frame{-3, -3, 43, 23};
    ::FrameRect(dc, &frame, red);
    ::ReleaseDC(child, dc);
    ::DeleteObject(red);
    // Comparing the match with the flag tests both directions: red must show when the parent's DC
    // applies and must be absent otherwise.
    EXPECT_EQ(Pixel(top, 47, 60) == RGB(255, 0, 0), c.onParent);  // left of the child, on the parent
    EXPECT_EQ(Pixel(top, 50 + 2, 50 + 2), RGB(200, 200, 200));  // inside the child: untouched by the frame
    ::DestroyWindow(top);
  }
}

TEST_F(WndPaint, TheParentDcOfBeginPaintStaysInTheUpdateRegion) {
  WNDCLASS wc{};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = "TestWndParentDc2";
  ::RegisterClass(&wc);
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, Filler(RGB(255, 255, 255)));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 40, 20, top, [](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(h, &ps);
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    // In the parent's coordinates this covers 30 to 110 across and 30 to 90 down, well beyond the
    // child at 50,50.
    RECT all{-20, -20, 60, 40};
    ::FillRect(dc, &all, red);
    ::DeleteObject(red);
    ::EndPaint(h, &ps);
    *r = 0;
    return true;
  }, "TestWndParentDc2");
  (void)child;
  mt::Pump();
  // The point lies inside the fill but outside the child. It stays white because the DC from
  // BeginPaint is clipped to the update region, even for a class with CS_PARENTDC.
  EXPECT_EQ(Pixel(top, 45, 45), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(top, 55, 55), RGB(255, 0, 0));
}

TEST_F(WndPaint, SiblingsClipOnlyWithClipSiblings) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, Filler(RGB(255, 255, 255)));
  // The two siblings overlap from 30 to 60 both ways. The one created later lies on top, so point
  // 40,40 should show blue as long as the lower one is clipped.
  HWND below = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 50, 50, top, Filler(RGB(255, 0, 0)));
  HWND above = Make(WS_CHILD | WS_VISIBLE, 30, 30, 50, 50, top, Filler(RGB(0, 0, 255)));
  mt::Pump();
  EXPECT_EQ(Pixel(top, 40, 40), RGB(0, 0, 255));
  ::InvalidateRect(below, nullptr, TRUE);  // below clips out the sibling above it
  mt::Pump();
  EXPECT_EQ(Pixel(top, 40, 40), RGB(0, 0, 255));
  // This point belongs to the lower sibling alone and shows that it did paint and was only kept
  // out of the overlap.
  EXPECT_EQ(Pixel(top, 15, 15), RGB(255, 0, 0));
  ::SetWindowLong(below, GWL_STYLE, ::GetWindowLong(below, GWL_STYLE) & ~WS_CLIPSIBLINGS);
  ::InvalidateRect(below, nullptr, TRUE);
  ::UpdateWindow(below);  // paints at once, without the queue
  // Without the style the lower sibling paints straight over the upper one. UpdateWindow paints
  // this window alone, so the upper one doesn't get to cover it again.
  EXPECT_EQ(Pixel(top, 40, 40), RGB(255, 0, 0));
  (void)above;
}

TEST_F(WndPaint, EraseUsesTheClassBrushAndDamageIsReported) {
  std::vector<std::pair<HWND, RECT>> damage;
  // The hook writes into a local vector by reference and is therefore removed at the end of the
  // test, before the vector goes away.
  mt::SetDamageHook([&](HWND h, const RECT& r) { damage.emplace_back(h, r); });
  HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 80);  // COLOR_WINDOW + 1 brush, default paint
  mt::Pump();
  EXPECT_EQ(Pixel(top, 50, 40), ::GetSysColor(COLOR_WINDOW));
  ASSERT_FALSE(damage.empty());
  bool covered = false;
  // Damage is relative to the window: it sits at 10,10 on the screen, yet the rectangle has to
  // start at 0 or below. One single report must cover the whole 100 x 80.
  for (auto& d : damage)
    if (d.first == top && d.second.left <= 0 && d.second.top <= 0 && d.second.right >= 100 && d.second.bottom >= 80)
      covered = true;
  EXPECT_TRUE(covered);
  damage.clear();
  RECT part{20, 20, 30, 30};
  ::InvalidateRect(top, &part, TRUE);
  mt::Pump();
  ASSERT_FALSE(damage.empty());
  for (auto& d : damage) {
    // Invalidating a part must not report the whole window; 20 and 30 are the sides of that part.
    EXPECT_GE(d.second.left, 20);
    EXPECT_LE(d.second.right, 30);
  }
  mt::SetDamageHook(nullptr);
}

TEST_F(WndPaint, TheScreenComposesTopLevelsWithLayeredAttributes) {
  HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, Filler(RGB(0, 0, 255)));
  HWND keyed = Make(WS_POPUP | WS_VISIBLE, 50, 0, 100, 100, nullptr, [](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(h, &ps);
    // The top half is red and the rest white. The window starts at x = 50, so screen point 60,10
    // is on its red and 60,70 on its white.
    RECT all{0, 0, 100, 100}, half{0, 0, 100, 50};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FillRect(dc, &all, white);
    ::FillRect(dc, &half, red);
    ::DeleteObject(white);
    ::DeleteObject(red);
    ::EndPaint(h, &ps);
    *r = 0;
    return true;
  }, "TestWnd", WS_EX_LAYERED | WS_EX_TOPMOST);
  mt::Pump();
  EXPECT_EQ(mt::Screen()->GetPixel(60, 10), RGB(0, 0, 255));  // layered, no attributes yet: not shown
  EXPECT_TRUE(::SetLayeredWindowAttributes(keyed, RGB(255, 255, 255), 100, LWA_COLORKEY));
  // The call has to fail for a window without WS_EX_LAYERED, and the window keeps showing as
  // before.
  EXPECT_FALSE(::SetLayeredWindowAttributes(back, 0, 128, LWA_ALPHA));  // not layered
  mt::Pump();
  auto tops = mt::TopLevels();
  // The list runs from front to back, so the topmost keyed window comes first.
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tops[0].hwnd, keyed);
  EXPECT_EQ(tops[0].layerFlags, LWA_COLORKEY);
  EXPECT_EQ(tops[0].colorKey, RGB(255, 255, 255));
  auto screen = mt::Screen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->GetPixel(60, 10), RGB(255, 0, 0));  // keyed window on top
  EXPECT_EQ(screen->GetPixel(60, 70), RGB(0, 0, 255));  // its white is see-through
  EXPECT_EQ(screen->GetPixel(10, 10), RGB(0, 0, 255));
  // Constant alpha blends with what is under it.
  ::SetLayeredWindowAttributes(keyed, 0, 128, LWA_ALPHA);
  // The screen is fetched again, because the earlier picture was taken before the alpha was set.
  screen = mt::Screen();
  const COLORREF mixed = screen->GetPixel(60, 10);
  // Red is 255 * 128 / 255 = 128 from the upper window, and blue is 255 * 127 / 255 = 127 from the
  // lower one. The tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(GetRValue(mixed), 128, 1);
  EXPECT_NEAR(GetBValue(mixed), 127, 1);
}

TEST_F(WndPaint, RedrawWindowNowPaintsFrameAndChildrenAtOnce) {
  std::vector<std::pair<HWND, UINT>> log;
  // With WS_CLIPCHILDREN, invalidating the parent alone would not reach the child; RDW_ALLCHILDREN
  // is what includes it.
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200, nullptr, Filler(RGB(1, 1, 1), &log));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, Filler(RGB(2, 2, 2), &log));
  mt::Pump();
  log.clear();
  ::RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME | RDW_ALLCHILDREN);
  // The log is checked without pumping, so all six messages must have been sent before
  // RedrawWindow returned.
  EXPECT_EQ(log, (std::vector<std::pair<HWND, UINT>>{{top, WM_PAINT},
                                                      {top, WM_NCPAINT},
                                                      {top, WM_ERASEBKGND},
                                                      {child, WM_PAINT},
                                                      {child, WM_NCPAINT},
                                                      {child, WM_ERASEBKGND}}));
  MSG m;
  // Nothing may be left to paint; a window still invalid would make this peek produce another
  // WM_PAINT.
  EXPECT_FALSE(::PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

}  // namespace

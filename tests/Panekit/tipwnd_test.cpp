// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Panekit/controls/TipWnd.h"
#include "controls_test_util.h"

using namespace paneltest;

namespace {

// Checks where and when a tip window appears, what takes it down and what it paints, with mouse,
// keys and clock driven through the mt helpers. The fixture makes tips with one font and one set
// of colours, distinct so that a pixel tells which part it belongs to; a host window is their
// parent and records the presses reaching it. RestAndShow leads a tip along the normal path:
// cursor first, then Show, then the delay. The static CTipWnd::_current names the visible tip and
// is null once that tip is hidden or destroyed.
constexpr COLORREF kTitle = RGB(250, 220, 120), kBack = RGB(255, 255, 225), kText = RGB(10, 10, 10),
                   kFrame = RGB(200, 40, 40);

// A frameless parent at the screen's origin, as wide as the screen, that
// keeps the mouse presses reaching it.
class MouseHost : public CWnd {
 public:
  MouseHost() {
    // CS_DBLCLKS is what lets a window receive WM_LBUTTONDBLCLK. With no frame and its corner at
    // the origin, client and screen coordinates are equal, so the tests compare points without
    // converting.
    CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP | WS_VISIBLE, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
             400, nullptr, nullptr);
  }
  ~MouseHost() override {
    if (::IsWindow(m_hWnd)) DestroyWindow();
  }
  struct Press {
    UINT msg;
    CPoint pt;
  };
  std::vector<Press> presses;

 protected:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    // The coordinates pass through short because client positions can be negative, and LOWORD
    // alone would turn -1 into 65535.
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN)
      presses.push_back({m, CPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)))});
    return CWnd::WindowProc(m, w, l);
  }
};

class WidgetTip : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    font_.CreatePointFont(90, "Arial");
  }
  // A created, enabled tip in the host's colours.
  std::unique_ptr<CTipWnd> MakeTip(CWnd& host) {
    auto t = std::make_unique<CTipWnd>();
    // The tip keeps a pointer to the fixture's font, which outlives the tips because they are
    // locals of the test body.
    t->m_pFont = &font_;
    t->m_crTitle = kTitle;
    t->m_crBack = kBack;
    t->m_crText = kText;
    t->m_crFrame = kFrame;
    EXPECT_TRUE(t->Create(&host));
    t->Enable(TRUE);
    return t;
  }
  // Rests the mouse on p and asks for the tip there, then lets the delay run.
  void RestAndShow(CTipWnd& t, CPoint p, CString title = "Title", CString text = "one\r\ntwo") {
    // The cursor must be at p before the delay ends, or the tip stays away. The 600 is longer than
    // the delay, which the timing test places above 250 and at most 550.
    mt::MouseMove(p.x, p.y);
    mt::Pump();
    t.Show(p, title, text);
    mt::Advance(600);
  }
  CFont font_;
};

TEST_F(WidgetTip, TheTipRectangle) {
  MouseHost host;
  auto tip = MakeTip(host);
  const int screen = ::GetSystemMetrics(SM_CXSCREEN);
  struct Case {
    CPoint p;
    int up;
    CString title, text;
    int lines;
    bool clamp;
  } cases[] = {
      {CPoint(100, 100), 0, "Title", "one\r\ntwo", 3, false},
      {CPoint(100, 200), 1, "Title", "one\r\ntwo", 3, false},
      {CPoint(screen - 10, 100), 0, "Title", "one\r\ntwo", 3, true},
      {CPoint(100, 100), 0, "", "only", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.x * 10 + c.up);
    tip->SetPositionUp(c.up);
    RestAndShow(*tip, c.p, c.title, c.text);
    ASSERT_TRUE(tip->IsWindowVisible());
    ASSERT_EQ(CTipWnd::_current, tip.get());
    const int lh = tip->GetLineHeight();
    EXPECT_GT(lh, 3);
    CRect wr;
    tip->GetWindowRect(&wr);
    // The line count includes the title when there is one: a title and two text lines at a line
    // height of 16 give 3 * 16 + 4 = 52.
    EXPECT_EQ(wr.Height(), c.lines * lh + 4);
    // The checks undo an inflation of 4 by 2 and an offset of 10 by 5. For the point (100, 100)
    // the window's top left is (106, 103); with up set and y = 200 its bottom is 197. Near the
    // right screen edge the right side stops at screen - 6.
    if (c.up)
      EXPECT_EQ(wr.bottom - 2 - 5, c.p.y - 10);  // 10 above the point, before inflating and the offset
    else
      EXPECT_EQ(wr.top + 2 - 5, c.p.y);
    if (c.clamp)
      EXPECT_EQ(wr.right - 4 - 10, screen - 20);
    else
      EXPECT_EQ(wr.left + 4 - 10, c.p.x);
    EXPECT_EQ(tip->GetHotRect(), CRect(c.p.x - 2, c.p.y - 2, c.p.x + 2, c.p.y + 2));
    tip->Hide();
    EXPECT_EQ(CTipWnd::_current, nullptr);
  }
}

TEST_F(WidgetTip, TheDelayIsNotRestartedForTheSamePointAndAMovedCursorCancels) {
  MouseHost host;
  auto tip = MakeTip(host);
  CString title = "T", text = "x";
  mt::MouseMove(50, 50);
  mt::Pump();
  tip->Show(CPoint(50, 50), title, text);
  mt::Advance(300);
  tip->Show(CPoint(50, 50), title, text);  // same point: the delay runs on
  // 300 + 250 = 550 since the first Show; had the second call restarted the delay, just 250 of it
  // would have run and the tip would still be hidden.
  mt::Advance(250);
  EXPECT_TRUE(tip->IsWindowVisible());
  tip->Hide();

  // A new point restarts it.
  mt::MouseMove(60, 60);
  mt::Pump();
  tip->Show(CPoint(60, 60), title, text);
  mt::Advance(300);
  mt::MouseMove(61, 60);
  mt::Pump();
  tip->Show(CPoint(61, 60), title, text);
  // Again 550 since the first Show, but 250 since the new point, so the tip must not be up yet;
  // 300 more complete the restarted delay.
  mt::Advance(250);
  EXPECT_FALSE(tip->IsWindowVisible());
  mt::Advance(300);
  EXPECT_TRUE(tip->IsWindowVisible());
  tip->Hide();

  // The cursor moved away during the delay: nothing shows.
  tip->Show(CPoint(80, 80), title, text);
  mt::MouseMove(90, 90);
  mt::Advance(600);
  EXPECT_FALSE(tip->IsWindowVisible());

  // Disabled, or a point outside the parent: nothing at all.
  tip->Enable(FALSE);
  mt::MouseMove(100, 100);
  tip->Show(CPoint(100, 100), title, text);
  mt::Advance(600);
  EXPECT_FALSE(tip->IsWindowVisible());
  tip->Enable(TRUE);
  // The tip is enabled again, so the point alone is the reason for refusal: the host is 400 high.
  // A timer id of 0 shows that no delay was started.
  tip->Show(CPoint(100, 5000), title, text);
  EXPECT_EQ(tip->GetTimerId(), 0u);
}

TEST_F(WidgetTip, MovingBeyondTwoPixelsOrAnyKeyHides) {
  MouseHost host;
  auto tip = MakeTip(host);
  RestAndShow(*tip, CPoint(100, 100));
  ASSERT_TRUE(tip->IsWindowVisible());
  EXPECT_EQ(CWnd::GetCapture(), tip.get());
  // The hot rectangle around (100, 100) runs from 98 up to, but not including, 102. So 101 keeps
  // the tip and 103 hides it, which also gives the mouse capture back.
  mt::MouseMove(101, 101);
  mt::Pump();
  EXPECT_TRUE(tip->IsWindowVisible());
  mt::MouseMove(103, 101);
  mt::Pump();
  EXPECT_FALSE(tip->IsWindowVisible());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  RestAndShow(*tip, CPoint(200, 100));
  ASSERT_TRUE(tip->IsWindowVisible());
  mt::Key('A');
  mt::Pump();
  EXPECT_FALSE(tip->IsWindowVisible());
  EXPECT_EQ(CTipWnd::_current, nullptr);
}

TEST_F(WidgetTip, APressGoesOnToTheParentAsADoubleClickWhenAsked) {
  MouseHost host;
  auto tip = MakeTip(host);
  struct Case {
    int dbl;
    mt::Button button;
    UINT expect;
  } cases[] = {{0, mt::Button::kLeft, WM_LBUTTONDOWN},
               {1, mt::Button::kLeft, WM_LBUTTONDBLCLK},
               {1, mt::Button::kRight, WM_RBUTTONDOWN}};
  int y = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    RestAndShow(*tip, CPoint(150, y));
    ASSERT_TRUE(tip->IsWindowVisible());
    tip->SetDblClick(c.dbl);
    host.presses.clear();
    // The press lands inside the hot rectangle, so it is the press and not a mouse move that takes
    // the tip down.
    mt::MouseDown(c.button, 151, y + 1);
    mt::MouseUp(c.button, 151, y + 1);
    mt::Pump();
    EXPECT_FALSE(tip->IsWindowVisible());
    ASSERT_FALSE(host.presses.empty());
    EXPECT_EQ(host.presses.front().msg, c.expect);
    EXPECT_EQ(host.presses.front().pt, CPoint(151, y + 1));
    y += 40;
    // Another place and a long pause keep the next press from pairing with this one as a real
    // double-click, which would blur the effect of SetDblClick.
    mt::Advance(1000);
  }
}

TEST_F(WidgetTip, OneTipAtATimeAndPainting) {
  MouseHost host;
  auto a = MakeTip(host);
  auto b = MakeTip(host);
  RestAndShow(*a, CPoint(100, 100), "Title", "one\r\ntwo");
  ASSERT_TRUE(a->IsWindowVisible());
  CRect wr;
  a->GetWindowRect(&wr);
  const int lh = a->GetLineHeight();
  EXPECT_EQ(Pixel(wr.left + 1, wr.top + 5), kFrame);            // the frame inside the border
  EXPECT_EQ(Pixel(wr.right - 4, wr.top + 4), kTitle);          // the title band
  EXPECT_EQ(Pixel(wr.right - 4, wr.top + 1 + lh - 1), kFrame);  // its separator
  EXPECT_EQ(Pixel(wr.right - 4, wr.bottom - 4), kBack);        // the text area
  EXPECT_GT(CountOf(wr, kText), 0);
  Snapshot("tip");
  RestAndShow(*b, CPoint(300, 100));
  EXPECT_FALSE(a->IsWindowVisible());
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_EQ(CTipWnd::_current, b.get());
}

// A visible tip destroyed (its window, or the whole object) leaves nothing
// pointing at it: the next tip and the keyboard hook work on.
TEST_F(WidgetTip, DestroyingAVisibleTipClearsTheCurrentTip) {
  MouseHost host;
  auto keep = MakeTip(host);
  // The first pass destroys the window and leaves the object alive; the second frees the object
  // with its window still up.
  for (int byObject = 0; byObject < 2; ++byObject) {
    SCOPED_TRACE(byObject);
    auto gone = MakeTip(host);
    RestAndShow(*gone, CPoint(100, 100));
    ASSERT_EQ(CTipWnd::_current, gone.get());
    if (byObject)
      gone.reset();
    else
      gone->DestroyWindow();
    EXPECT_EQ(CTipWnd::_current, nullptr);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    mt::Key('B');  // the hook finds no tip
    mt::Pump();
    RestAndShow(*keep, CPoint(200 + 20 * byObject, 150));
    EXPECT_TRUE(keep->IsWindowVisible());
    keep->Hide();
  }
}

TEST_F(WidgetTip, TranslucentTipsAreHalfOpaqueAndNoFontShowsNothing) {
  MouseHost host;
  // Built by hand, because MakeTip would supply the font whose absence the last check depends on.
  CTipWnd t;
  t.m_bTranslucent = 1;
  ASSERT_TRUE(t.Create(&host));
  bool found = false;
  for (const mt::TopLevel& top : mt::TopLevels()) {
    if (top.hwnd != t.GetSafeHwnd()) continue;
    found = true;
    EXPECT_TRUE(top.layerSet);
    EXPECT_EQ(top.alpha, 128);
    EXPECT_EQ(top.layerFlags, LWA_ALPHA);
  }
  // Without this the loop could match no window and the layer checks would pass unseen.
  EXPECT_TRUE(found);
  t.Enable(TRUE);
  RestAndShow(t, CPoint(100, 100));
  EXPECT_FALSE(t.IsWindowVisible());  // no font
}

}  // namespace

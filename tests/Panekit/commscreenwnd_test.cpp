// zelv-sanitize: asan
#include <gtest/gtest.h>

#include "Panekit/controls/CommScreenWnd.h"
#include "controls_test_util.h"

using namespace paneltest;

namespace {

// Red is chosen so that a pixel count by exact colour can tell the glyphs from the green host, the
// white colour key and the dark RGB(5, 0, 0) looked for below.
constexpr COLORREF kText = RGB(200, 30, 30);

class WidgetScreenWnd : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LOGFONT lf{};
    // A negative height asks for 24 pixels of character height without internal leading, which is
    // why the measured text height below must be at least 24.
    lf.lfHeight = -24;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Arial");
    font_.CreateFontIndirect(&lf);
  }
  CFont font_;
};

mt::TopLevel Top(HWND h) {
  for (const mt::TopLevel& t : mt::TopLevels())
    if (t.hwnd == h) return t;
  // The failure does not stop the test; the empty record returned here then fails the checks that
  // follow.
  ADD_FAILURE() << "no such top level";
  return {};
}

TEST_F(WidgetScreenWnd, ShowsOnlyTheTextThroughTheWhiteColourKey) {
  Host host(RGB(40, 200, 90), 400, 200);
  CCommScreenWnd w;
  w.Init(&host, &font_, kText);
  ASSERT_TRUE(w.IsInitialised());
  EXPECT_EQ(w.GetExStyle() & (WS_EX_LAYERED | WS_EX_TOOLWINDOW), WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  const mt::TopLevel t = Top(w.GetSafeHwnd());
  EXPECT_TRUE(t.layerSet);
  EXPECT_EQ(t.colorKey, RGB(255, 255, 255));
  EXPECT_EQ(t.layerFlags, LWA_COLORKEY);
  EXPECT_FALSE(w.IsWindowVisible());
  // Read before Show, so that the later comparison detects a popup that takes the activation.
  const HWND active = ::GetActiveWindow();

  const CRect r(50, 40, 350, 100);
  w.Show(r, "ABCD");
  EXPECT_TRUE(w.IsWindowVisible());
  EXPECT_EQ(::GetActiveWindow(), active);  // shown without activation
  CRect wr;
  w.GetWindowRect(&wr);
  EXPECT_EQ(wr, r);
  // The corners of the popup show the host (the white fill is keyed out),
  // the glyphs show in the text colour, and nothing of the dark class brush.
  EXPECT_EQ(Pixel(52, 42), host.Back());
  // Right and bottom are exclusive, so (347, 97) lies two pixels inside the last pixel (349, 99),
  // as (52, 42) does at the other corner.
  EXPECT_EQ(Pixel(347, 97), host.Back());
  EXPECT_GT(CountOf(r, kText), 0);
  EXPECT_EQ(CountOf(r, RGB(5, 0, 0)), 0);
  Snapshot("screenwnd");
}

TEST_F(WidgetScreenWnd, ASecondShowRestartsTheTwoSecondPeriod) {
  Host host;
  CCommScreenWnd w;
  w.Init(&host, &font_, kText);
  const CRect r(10, 10, 200, 60);
  w.Show(r, "one");
  mt::Advance(1000);
  w.Show(r, "two");
  EXPECT_EQ(w.GetText(), "two");
  mt::Advance(1500);  // 2.5 s after the first
  EXPECT_TRUE(w.IsWindowVisible());
  // 1500 + 490 = 1990 ms after the second Show, 10 ms short of the period; the next 20 ms pass its
  // end.
  mt::Advance(490);
  EXPECT_TRUE(w.IsWindowVisible());
  mt::Advance(20);  // 2 s after the second
  EXPECT_FALSE(w.IsWindowVisible());
}

TEST_F(WidgetScreenWnd, AnEmptyRectangleOnlyReplacesTheTextAndHideHides) {
  Host host;
  CCommScreenWnd w;
  w.Init(&host, &font_, kText);
  w.Show(CRect(0, 0, 0, 0), "quiet");
  EXPECT_EQ(w.GetText(), "quiet");
  EXPECT_FALSE(w.IsWindowVisible());
  // Longer than the two-second period, so a timer running out must not change the hidden window
  // either.
  mt::Advance(2100);
  EXPECT_FALSE(w.IsWindowVisible());
  w.Show(CRect(10, 10, 100, 50), "loud");
  EXPECT_TRUE(w.IsWindowVisible());
  w.Hide();
  EXPECT_FALSE(w.IsWindowVisible());
}

TEST_F(WidgetScreenWnd, InitOnceAndTheTextSizeNeedsAFont) {
  Host host;
  CCommScreenWnd w;
  EXPECT_EQ(w.GetRectSize("abc"), CSize(0, 0));
  w.Init(&host, &font_, kText);
  CFont other;
  other.CreatePointFont(90, "Arial");
  // Font and colour both differ from the first call, so the getters show which Init took effect.
  w.Init(&host, &other, RGB(1, 2, 3));
  EXPECT_EQ(w.GetTextFont(), &font_);
  EXPECT_EQ(w.GetTextColor(), kText);
  const CSize s = w.GetRectSize("abc");
  EXPECT_GT(s.cx, 0);
  EXPECT_GE(s.cy, 24);
  EXPECT_GT(w.GetRectSize("abcdef").cx, s.cx);
  // Create again does not make a second window.
  const HWND h = w.GetSafeHwnd();
  EXPECT_EQ(w.Create(&host), 1);
  EXPECT_EQ(w.GetSafeHwnd(), h);
}

TEST_F(WidgetScreenWnd, WithoutAFontNothingIsDrawn) {
  Host host;
  CCommScreenWnd w;
  ASSERT_EQ(w.Create(&host), 1);
  const CRect r(20, 20, 220, 80);
  w.Show(r, "ABCD");
  ASSERT_TRUE(w.IsWindowVisible());
  // The whole 200 x 60 area, 12000 pixels, must show the host: the fill is keyed out and no glyph
  // is left.
  EXPECT_EQ(CountOf(r, host.Back()), r.Width() * r.Height());
}

}  // namespace

// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Panekit/controls/ColorControls.h"
#include "../platform/mfc/gdi/gdi_test_util.h"
#include "controls_test_util.h"

using namespace paneltest;
using gdi_test::MemDc;

namespace {

constexpr COLORREF kRed = RGB(230, 20, 20), kBlue = RGB(20, 20, 230), kWhite = RGB(255, 255, 255);

class WidgetColorControls : public ControlsTest {};

// ---- CColorEdit ----

TEST_F(WidgetColorControls, ColorEditRepaintsAtOnceAndReadOnlyFalseTurnsTheBackgroundWhite) {
  Host host;
  CColorEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &host, 3));
  e.SetWindowText("abc");
  // Column 100 lies to the right of the short text, so the pixel read there is background and not
  // part of a letter.
  mt::Pump();
  EXPECT_EQ(PixelNow(100, 20), ::GetSysColor(COLOR_BTNFACE));
  e.SetBkColor(kBlue);
  EXPECT_EQ(PixelNow(100, 20), kBlue);  // repainted without waiting for the loop
  e.SetTextColor(kRed);
  EXPECT_GT(CountOf(CRect(10, 10, 110, 34), kRed), 0);

  // The value 2 separates two tests of the argument. Any nonzero value gives the control
  // ES_READONLY, but only exactly TRUE keeps the colour that was set. So 2 ends read-only and
  // white, while FALSE ends editable and white.
  struct Case {
    BOOL value;
    COLORREF back;
    bool readOnly;
  } cases[] = {{TRUE, kBlue, true}, {FALSE, kWhite, false}, {2, kWhite, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Blue is set again in each round. Otherwise the white left by the FALSE case would let the
    // case of 2 pass without any change of colour.
    e.SetBkColor(kBlue);
    EXPECT_TRUE(e.SetReadOnly(c.value));
    EXPECT_EQ(e.GetBkColor(), c.back);
    EXPECT_EQ((e.GetStyle() & ES_READONLY) != 0, c.readOnly);
    EXPECT_EQ(PixelNow(100, 20), c.back);
  }
}

// ---- CColorStatic ----

TEST_F(WidgetColorControls, ColorStaticRepaintsOnlyWhenAsked) {
  Host host;
  CColorStatic s;
  ASSERT_TRUE(s.Create("Text", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 40, 110, 60), &host, 4));
  const CRect r(10, 40, 110, 60);
  EXPECT_EQ(Pixel(105, 50), kWhite);
  EXPECT_GT(CountOf(r, RGB(0, 0, 0)), 0);
  // With FALSE the colour is stored but nothing is invalidated, so the red count stays at zero
  // until Invalidate asks for a repaint.
  s.SetTextColor(kRed, FALSE);
  EXPECT_EQ(CountOf(r, kRed), 0);  // only at the next repaint
  s.Invalidate();
  EXPECT_GT(CountOf(r, kRed), 0);
  s.SetBkColor(kBlue, FALSE);
  // The loop runs here to show that no paint message was left pending: the background is still
  // white afterwards, although blue is already stored.
  mt::Pump();
  EXPECT_EQ(PixelNow(105, 50), kWhite);
  s.SetBkColor(kBlue);
  EXPECT_EQ(PixelNow(105, 50), kBlue);
  // Before the window exists nothing is painted and the colours are kept.
  CColorStatic later;
  later.SetTextColor(kRed);
  later.SetBkColor(kBlue);
  ASSERT_TRUE(later.Create("T", WS_CHILD | WS_VISIBLE, CRect(10, 70, 60, 90), &host, 5));
  EXPECT_EQ(Pixel(55, 80), kBlue);
  EXPECT_GT(CountOf(CRect(10, 70, 60, 90), kRed), 0);
}

// ---- CZVDyanEdit ----

LOGFONT Font(int height) {
  LOGFONT lf{};
  // A negative lfHeight asks for a character height instead of a cell height, so the number passed
  // in is the one the band arithmetic below uses.
  lf.lfHeight = -height;
  std::strcpy(lf.lfFaceName, "Arial");
  return lf;
}

// Position, size and order are all left alone. SWP_FRAMECHANGED alone makes the system send
// WM_NCCALCSIZE, the message in which a window settles its client area.
void Recalculate(CWnd& w) {
  w.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// 100 x 30 with a 2-pixel client edge: a client of 26 rows.
TEST_F(WidgetColorControls, DyanEditCentresTheTextBetweenTwoBandsThatRecalculationKeeps) {
  Host host;
  CZVDyanEdit e;
  ASSERT_TRUE(e.CreateEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &host, 6));
  // Each band gets half of the rows the font leaves free, rounded down. For 16 that is (26 - 16) /
  // 2 = 5, so the upper band is rows 2 to 7 and the lower one 23 to 28. For 25 the half is 0, yet
  // the lower band still has the odd row 27, and the client keeps all 26 rows because the upper
  // band is empty. For 40 nothing is free and both bands are empty.
  struct Case {
    int font;
    CRect upper, lower, client;
  } cases[] = {
      {16, CRect(2, 2, 98, 7), CRect(2, 23, 98, 28), CRect(2, 7, 98, 23)},
      {20, CRect(2, 2, 98, 5), CRect(2, 25, 98, 28), CRect(2, 5, 98, 25)},
      {25, CRect(2, 2, 98, 2), CRect(2, 27, 98, 28), CRect(2, 2, 98, 28)},  // (26 - 25) / 2 = 0
      {40, CRect(2, 2, 98, 2), CRect(2, 28, 98, 28), CRect(2, 2, 98, 28)},  // taller than the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    e.SetTextFont(Font(c.font));
    // The bands are cut from the client area, so a calculation that started from the already
    // reduced client would shrink it further each time. Three rounds would show such a drift.
    for (int i = 0; i < 3; ++i) {  // the same at every recalculation
      Recalculate(e);
      EXPECT_EQ(e.GetUpperBand(), c.upper);
      EXPECT_EQ(e.GetLowerBand(), c.lower);
      EXPECT_EQ(ClientInWindow(e), c.client);
    }
  }
  LOGFONT lf{};
  ASSERT_TRUE(e.GetTextFont(lf));
  EXPECT_EQ(lf.lfHeight, -40);
}

TEST_F(WidgetColorControls, DyanEditPaintsItsBandsAndRecalculatesWhenTheDialogAsksWithNoBand) {
  Host host;
  CZVDyanEdit e;
  // Created with a font taller than the field: no band yet.
  CFont tall;
  LOGFONT big = Font(40);
  tall.CreateFontIndirect(&big);
  ASSERT_TRUE(e.CreateEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &host, 6));
  e.SetFont(&tall);
  Recalculate(e);
  ASSERT_TRUE(e.GetUpperBand().IsRectEmpty());
  // A 16-pixel font; the dialog manager's question makes the bands.
  CFont small;
  LOGFONT sm = Font(16);
  small.CreateFontIndirect(&sm);
  e.SetFont(&small);
  // An empty upper band makes this message start a new calculation. SetFont alone has not been
  // followed by a frame change here, so the bands checked next come from the message.
  e.SendMessage(WM_GETDLGCODE);
  EXPECT_EQ(e.GetUpperBand(), CRect(2, 2, 98, 7));
  EXPECT_EQ(e.GetLowerBand(), CRect(2, 23, 98, 28));
  const CRect before = ClientInWindow(e);
  e.SendMessage(WM_GETDLGCODE);  // a band exists: no new calculation needed, none changes
  EXPECT_EQ(ClientInWindow(e), before);

  e.SetBackColor(kRed);
  e.SetTextColor(kBlue);
  e.SetWindowText("Ky");
  // The bands lie outside the client area, so RDW_FRAME is needed to have them painted, and
  // RDW_ALLCHILDREN carries the request from the host to the edit.
  host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The first 10 is the window's origin and the second number a position inside the window: row 3
  // falls in the upper band (2 to 7), row 25 in the lower one (23 to 28).
  EXPECT_EQ(Pixel(10 + 50, 10 + 3), kRed);   // upper band
  EXPECT_EQ(Pixel(10 + 50, 10 + 25), kRed);  // lower band
  EXPECT_EQ(Pixel(10 + 90, 10 + 15), kRed);  // the text's background
  EXPECT_NE(Pixel(10 + 50, 10 + 0), kRed);   // the frame stays
  // Rows 17 to 33 are the client rows 7 to 23 moved by the origin. Blue must appear there and must
  // not reach the rows above.
  EXPECT_GT(CountOf(CRect(10, 17, 110, 33), kBlue), 0);
  EXPECT_EQ(CountOf(CRect(10, 10, 110, 17), kBlue), 0);
  Snapshot("dyanedit");
}

// ---- CRandomCodeStatic ----

struct Drawn {
  // Four digits and a terminating NUL, which the value initialisation in Expected provides.
  char code[5];
  COLORREF back, text;
};

// The code and colours the C library's generator gives for a seed.
Drawn Expected(unsigned seed) {
  Drawn d{};
  std::srand(seed);
  for (int i = 0; i < 4; ++i) d.code[i] = static_cast<char>('0' + std::rand() % 10);
  // The order of the calls is part of the result: four digits first, then three colour values, the
  // last of which becomes red. Separate declarators run from left to right, whereas calls written
  // inside RGB would have no fixed order.
  const int a = std::rand(), b = std::rand(), c = std::rand();
  d.back = RGB(c % 255, b % 255, a % 255);
  // The text colour is the complement of the background in each channel. A remainder of 200 gives
  // a background channel of 200 and a text channel of 55; the remainder never reaches 255, so a
  // text channel is at least 1.
  d.text = RGB(255 - c % 255, 255 - b % 255, 255 - a % 255);
  return d;
}

// The static's pixels equal the code drawn independently into a memory DC.
bool Shows(const Drawn& d, const CRect& r) {
  MemDc dc(r.Width(), r.Height());
  CDC* pDC = CDC::FromHandle(dc);
  CRect rc(0, 0, r.Width(), r.Height());
  pDC->FillSolidRect(&rc, d.back);
  pDC->SetTextColor(d.text);
  pDC->DrawText(d.code, 4, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Pending paints must reach the screen before it is compared, because the memory DC was drawn
  // directly and does not wait for the loop.
  mt::Pump();
  auto s = mt::Screen();
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x)
      if (s->GetPixel(r.left + x, r.top + y) != dc.At(x, y)) return false;
  return true;
}

TEST_F(WidgetColorControls, RandomCodeFollowsTheSecondsSeedAndAClickDrawsAgain) {
  mfc::SetBoxFontEverywhere(false);  // digits that differ from each other
  const unsigned t0 = 1700000000u;
  // The clock is set before the window is subclassed, since the first code is drawn from the
  // seconds at that moment.
  clock_.Clock().SetSeconds(t0);
  Host host;
  const CRect r(20, 20, 100, 44);
  // Without SS_NOTIFY a static control lets mouse clicks pass through to its parent, and the click
  // below would not reach it.
  HWND h = ctltest::Make("Static", "", SS_NOTIFY, r.left, r.top, r.Width(), r.Height(), host.m_hWnd, 7);
  CRandomCodeStatic s;
  ASSERT_TRUE(s.SubclassWindow(h));
  const Drawn first = Expected(t0);
  for (char ch : std::string(first.code)) EXPECT_TRUE(ch >= '0' && ch <= '9');
  EXPECT_TRUE(Shows(first, r));
  EXPECT_GT(CountOf(r, first.text), 0);
  Snapshot("randomcode");
  // Within the same second: the same code and colours.
  s.CreateRandomCode();
  EXPECT_TRUE(Shows(first, r));
  // A click a second later draws the next second's code.
  mt::Advance(1000);
  mt::Click(50, 30);
  const Drawn second = Expected(t0 + 1);
  EXPECT_TRUE(Shows(second, r));
  // The old code must no longer match; this rules out that two equal drawings made the check above
  // pass.
  EXPECT_FALSE(Shows(first, r));
}

// ---- CGradualProgressCtrl ----

TEST_F(WidgetColorControls, GradualProgressShiftsItsColoursEveryTenMillisecondsWhileStarted) {
  Host host;
  CGradualProgressCtrl p;
  // Created without WS_VISIBLE: Start shows the window and End hides it again.
  ASSERT_TRUE(p.Create("", WS_CHILD, CRect(10, 10, 210, 30), &host, 8));
  auto left = [] { return Pixel(10, 20); };
  // The right edge 210 is exclusive, so 209 is the last column of the control.
  auto right = [] { return Pixel(209, 20); };
  p.Start();
  EXPECT_TRUE(p.IsWindowVisible());
  EXPECT_EQ(left(), RGB(89, 10, 71));
  EXPECT_EQ(right(), RGB(88, 64, 168));
  // The waits add up: after 1000 ms the step is 100, and the next tick returns it to 0, so a round
  // has 101 steps. Only red moves with the step; at 100 the left edge has 189 and the right one
  // 188.
  struct Step {
    int ms, step;
  } steps[] = {{10, 1}, {10, 2}, {980, 100}, {10, 0}, {30, 3}};
  for (const Step& s : steps) {
    mt::Advance(s.ms);
    EXPECT_EQ(p.GetStep(), s.step);
    EXPECT_EQ(left(), RGB(89 + s.step, 10, 71));
    EXPECT_EQ(right(), RGB(88 + s.step, 64, 168));
  }
  Snapshot("gradualprogress");
  p.End();
  EXPECT_FALSE(p.IsWindowVisible());
  mt::Advance(500);
  EXPECT_EQ(p.GetStep(), 3);  // stopped
  p.Start();  // continues from the current step
  EXPECT_TRUE(p.IsWindowVisible());
  mt::Advance(10);
  EXPECT_EQ(p.GetStep(), 4);
  // The paint for step 4 must be finished first. Then an empty update rectangle after Reset means
  // that Reset itself asked for no repaint, and the screen still shows step 4 while GetStep gives
  // 0.
  mt::Pump();
  p.Reset();
  EXPECT_EQ(p.GetStep(), 0);
  EXPECT_TRUE(UpdateRect(p).IsRectEmpty());  // no repaint
  EXPECT_EQ(PixelNow(10, 20), RGB(89 + 4, 10, 71));
  p.End();
}

// ---- CZVDyanProgress ----

TEST_F(WidgetColorControls, DyanProgressFillsItsShareOfTheWidth) {
  const COLORREF bar = RGB(13, 123, 201), back = RGB(0, 0, 0);
  // The filled part is width * pos / 100 rounded down, after pos is limited to 0 to 100. For 201
  // pixels, 50 gives 100 and 1 gives 2; for 10 pixels, 33 gives 3.
  struct Case {
    int pos, width, filled;
  } cases[] = {{50, 201, 100}, {150, 201, 201}, {-5, 201, 0}, {0, 50, 0}, {100, 50, 50}, {1, 201, 2}, {33, 10, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Host host;
    CZVDyanProgress p;
    ASSERT_TRUE(p.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 100, c.width, 120), &host, 9));
    mt::Pump();
    p.SetPos(c.pos);
    EXPECT_EQ(p.GetPos(), std::clamp(c.pos, 0, 100));
    // The control is 20 rows high, so each filled column counts 20 pixels. The two counts together
    // cover the whole area and leave no room for a third colour.
    EXPECT_EQ(CountOf(CRect(0, 100, c.width, 120), bar), c.filled * 20);
    EXPECT_EQ(CountOf(CRect(0, 100, c.width, 120), back), (c.width - c.filled) * 20);
    // The last filled and the first empty column are read only where they exist: at 0 the first
    // would lie left of the control, at full width the second would lie right of it.
    if (c.filled > 0) {
      EXPECT_EQ(Pixel(c.filled - 1, 110), bar);
    }
    if (c.filled < c.width) {
      EXPECT_EQ(Pixel(c.filled, 110), back);
    }
  }
}

}  // namespace

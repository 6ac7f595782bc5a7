// zelv-sanitize: asan
// The main window's bars: the status bar's panes and their texts, the top
// bar's line of accounts and state, both in the colour scheme.
#include <gtest/gtest.h>

#include "common/ColorFontSetting.h"
#include "controls/CaptialBar.h"
#include "controls/CommStatusBar.h"
#include "mfc/dlgtemplate.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;

namespace {

// Each test gets a borderless popup at 0,0, so a point turned into screen coordinates is also the
// right point in the window's surface. The pixel checks below rely on this, and moving the window
// would make them read the wrong place.
class TerminalBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    // A fatal failure here skips the test body, but gtest still runs TearDown.
    ASSERT_TRUE(site_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 300, nullptr,
                               nullptr));
  }
  void TearDown() override {
    site_.DestroyWindow();
    mt::ResetThread();
  }
  CWnd site_;
};

TEST_F(TerminalBarsTest, StatusPanesShowStatesTimesAndTheLastLogLine) {
  CCommStatusBar bar;
  int document = 0;
  // The pointer is the address of a local int, so this test works only while the bar keeps the
  // pointer and never reads through it.
  auto* pDocument = reinterpret_cast<CDurozEvovarDocument*>(&document);
  EXPECT_FALSE(bar.Initialize(pDocument));  // no window yet
  ASSERT_TRUE(bar.Create(&site_, 0x56008200, 0xE801));
  ASSERT_TRUE(bar.Initialize(pDocument));
  EXPECT_EQ(bar.GetDocument(), pDocument);
  ASSERT_EQ(bar.GetPaneCount(), 5);
  EXPECT_EQ(bar.GetPane(0)->GetID(), CCommStatusBar::kPaneLog);
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneTrade), "交易未连接");
  bar.SetTradeConnected(true);
  bar.SetMarketConnected(true);
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneTrade), "交易已连接");
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneMarket), "行情已连接");
  bar.SetMarketConnected(false);
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneMarket), "行情未连接");
  bar.SetTimes("09:30:01", "09:30:00");
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneLocalTime), "本地 09:30:01");
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneExchangeTime), "交易所 09:30:00");
  bar.SetLastLog("order sent\nsecond line");
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneLog), "order sent");
  // Null empties the pane; it does not leave the previous line standing.
  bar.SetLastLog(nullptr);
  EXPECT_STREQ(bar.GetPaneTextById(CCommStatusBar::kPaneLog), "");
  // A second Initialize makes the same five panes again.
  ASSERT_TRUE(bar.Initialize(pDocument));
  EXPECT_EQ(bar.GetPaneCount(), 5);

  CColorFontSetting setting;
  bar.SetColorFontSeting(&setting);
  EXPECT_EQ(bar.m_clrBack, setting.GetColor(16));
  EXPECT_EQ(bar.m_clrText, setting.GetColor(14));
}

TEST_F(TerminalBarsTest, TopBarShowsAccountsAndStateAtItsRight) {
  static const char kBar[] = "DIALOG 0, 0, 600, 24\nSTYLE WS_CHILD\nUNITS PIXELS\nBEGIN\nEND\n";
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(166), kBar,
                               static_cast<DWORD>(sizeof kBar - 1)));
  CCaptialBar bar;
  EXPECT_STREQ(bar.GetInfoText(), "");
  bar.SetAccounts("8001");
  EXPECT_STREQ(bar.GetInfoText(), "8001");
  bar.SetState("running");
  // The two spaces go in only when both parts are there: with the accounts cleared below, the text
  // is "running" with no leading gap.
  EXPECT_STREQ(bar.GetInfoText(), "8001  running");
  bar.SetAccounts(nullptr);
  EXPECT_STREQ(bar.GetInfoText(), "running");
  bar.SetAccounts("8001");

  CColorFontSetting setting;
  bar.SetColorFontSeting(&setting);
  // Texts and colours were set before the window existed, so the bar has to hold them until its
  // first paint.
  ASSERT_TRUE(bar.Create(&site_, 166, 0x2800, 166));
  EXPECT_EQ(bar.GetDlgCtrlID(), 166);
  mt::Pump();
  CRect rc;
  bar.GetClientRect(&rc);
  auto surface = mt::SurfaceOf(site_.GetSafeHwnd());
  // Two pixels in at mid height is bare face, because the text is drawn at the right.
  CPoint left(2, rc.Height() / 2);
  bar.ClientToScreen(&left);
  // The mask leaves out the top byte, so just the three colour bytes are compared.
  EXPECT_EQ(surface->GetPixel(left.x, left.y) & 0xFFFFFF, setting.GetColor(16) & 0xFFFFFF);
  // Text at the right edge: some pixel there differs from the face colour.
  bool text = false;
  // For a client width of 600 this scans columns 540 to 593 and stops at the first pixel that is
  // not the face colour.
  for (int x = rc.right - 60; x < rc.right - 6 && !text; ++x)
    for (int y = 0; y < rc.bottom && !text; ++y) {
      CPoint p(x, y);
      bar.ClientToScreen(&p);
      text = (surface->GetPixel(p.x, p.y) & 0xFFFFFF) != (setting.GetColor(16) & 0xFFFFFF);
    }
  EXPECT_TRUE(text);
  bar.DestroyWindow();
}

// The template's texts are fields in the scheme's colours, and a switch of
// schemes paints them anew with the bar.
TEST_F(TerminalBarsTest, TopBarFieldsTakeTheSchemeAndFollowASwitch) {
  static const char kBar[] =
      "DIALOG 0, 0, 600, 24\nSTYLE WS_CHILD | WS_CLIPCHILDREN\nUNITS PIXELS\nBEGIN\n  LTEXT \"\", 1661, 300, 4, 180, 16\n"
      "  RTEXT \"\", 1662, 490, 4, 100, 16\nEND\n";
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(167), kBar,
                               static_cast<DWORD>(sizeof kBar - 1)));
  CColorFontSetting setting(0);
  CCaptialBar bar;
  bar.SetColorFontSeting(&setting);
  ASSERT_TRUE(bar.Create(&site_, 167, 0x2800, 166));
  bar.SetAccounts("8001");
  mt::Pump();
  CRect field;
  bar.GetDlgItem(1661)->GetWindowRect(&field);
  // The field is 180 wide and its text starts at the left, so a point three pixels from its right
  // edge shows background and not a glyph.
  const CPoint probe(field.right - 3, field.CenterPoint().y);  // right of the text, inside the field
  // The surface is fetched anew at each call, so the second reading sees what was painted after
  // the switch.
  auto at = [&] { return mt::SurfaceOf(site_.GetSafeHwnd())->GetPixel(probe.x, probe.y) & 0xFFFFFF; };
  EXPECT_EQ(at(), setting.GetColor(common::kClrPanel) & 0xFFFFFF);
  // Only the setting is told of the switch; the bar has to learn of it from there and repaint
  // during the pump.
  setting.SetColorScheme(1);
  mt::Pump();
  EXPECT_EQ(at(), common::BuiltInScheme(1).colors[common::kClrPanel] & 0xFFFFFF);
  // With equal panel colours in both schemes, the check above would pass even if nothing had been
  // repainted.
  EXPECT_NE(common::BuiltInScheme(0).colors[common::kClrPanel], common::BuiltInScheme(1).colors[common::kClrPanel]);
  bar.DestroyWindow();
}

}  // namespace

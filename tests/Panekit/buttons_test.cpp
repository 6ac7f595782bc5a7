// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Panekit/controls/Buttons.h"
#include "common/ColorFontSetting.h"
#include "controls_test_util.h"
#include "image_test_util.h"
#include "mfc/resource.h"

using namespace paneltest;
using gdi_test::MemDc;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
// The slices of the test strip (0x00RRGGBB) and their colours on screen.
constexpr std::uint32_t kSlice[4] = {0xC01010, 0x10C010, 0x1010C0, 0x808080};
COLORREF SliceColour(int i) {
  return RGB((kSlice[i] >> 16) & 0xFF, (kSlice[i] >> 8) & 0xFF, kSlice[i] & 0xFF);
}

// A 120 x 24 strip of four 30-pixel slices; the first 4 columns of every
// slice are magenta (the transparent colour).
imgtest::Bytes Strip() {
  return imgtest::BmpFile(imgtest::MakePixels(120, 24, [](int x, int) {
                            return x % 30 < 4 ? 0xFF00FFu : kSlice[x / 30];
                          }),
                          24);
}

class WidgetButtons : public ControlsTest {
 protected:
  std::string StripFile() {
    std::string path = dir_.File("strip.bmp");
    imgtest::WriteAll(path, Strip());
    return path;
  }
  // An owner-draw CBMPButton at (50, 40) in the host.
  void MakeBmpButton(CBMPButton& b, Host& host) {
    ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(50, 40, 150, 90), &host, 7));
  }
  imgtest::TempDir dir_;
};

CRect RectIn(CWnd& w, CWnd& parent) {
  CRect r;
  w.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  return r;
}

// ---- CBMPButton ----

TEST_F(WidgetButtons, StripSizesTheButtonToOneSliceAndPicksTheDrawingByItsSliceCount) {
  static const imgtest::Bytes strip = Strip();
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), "BMPSTRIP", MAKEINTRESOURCE(901), strip.data(),
                               static_cast<DWORD>(strip.size())));
  struct Case {
    int slices;  // 0: from the file
    int width, count;
  } cases[] = {{0, 30, 4}, {4, 30, 4}, {6, 20, 4}, {3, 40, 2}, {2, 60, 2}, {1, 120, 2}};
  const std::string path = StripFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slices);
    Host host;
    CBMPButton b;
    MakeBmpButton(b, host);
    const BOOL ok = c.slices ? b.SetButtonImage(901, kMagenta, "BMPSTRIP", static_cast<UINT>(c.slices))
                             : b.SetButtonImage(CString(path.c_str()), kMagenta);
    ASSERT_TRUE(ok);
    EXPECT_EQ(RectIn(b, host), CRect(50, 40, 50 + c.width, 64));
    EXPECT_EQ(b.GetImageCount(), c.count);
  }
  // A strip that does not load changes nothing.
  Host host;
  CBMPButton b;
  MakeBmpButton(b, host);
  EXPECT_FALSE(b.SetButtonImage(CString(dir_.File("missing.bmp").c_str()), kMagenta));
  EXPECT_EQ(RectIn(b, host), CRect(50, 40, 150, 90));
  EXPECT_EQ(b.GetImageCount(), 2);
}

// Which slice shows (probed inside the slice) and that the transparent
// columns show the host, through hover, press, release, leave and the
// program's disabling.
TEST_F(WidgetButtons, FourSliceStripFollowsHoverPressAndDisable) {
  Host host;
  CBMPButton b;
  MakeBmpButton(b, host);
  ASSERT_TRUE(b.SetButtonImage(CString(StripFile().c_str()), kMagenta));
  auto shown = [] { return Pixel(65, 50); };
  EXPECT_EQ(shown(), SliceColour(0));
  // Transparent: what the button's DC held (the owner-draw button's
  // background) shows through.
  EXPECT_EQ(Pixel(51, 50), ::GetSysColor(COLOR_BTNFACE));

  mt::MouseMove(65, 50);
  mt::Advance(20);  // hover asked after 1 ms comes at the timer minimum, 10 ms
  EXPECT_TRUE(b.IsHovering());
  EXPECT_EQ(shown(), SliceColour(1));
  mt::MouseDown(mt::Button::kLeft, 65, 50);
  mt::Pump();
  EXPECT_EQ(shown(), SliceColour(2));
  Snapshot("bmpbutton_pressed");
  mt::MouseUp(mt::Button::kLeft, 65, 50);
  mt::Pump();
  EXPECT_EQ(shown(), SliceColour(1));
  EXPECT_EQ(host.Count(WM_COMMAND), 1);  // the click

  mt::MouseMove(250, 150);  // off the button
  mt::Advance(20);
  EXPECT_FALSE(b.IsHovering());
  EXPECT_EQ(shown(), SliceColour(0));

  b.SetButtonDisable();
  EXPECT_EQ(shown(), SliceColour(3));
  EXPECT_TRUE(b.IsWindowEnabled());  // the window's own state is not touched
  host.heard.clear();
  mt::MouseMove(65, 50);
  mt::Advance(20);
  EXPECT_EQ(shown(), SliceColour(3));  // hovering changes nothing
  mt::Click(65, 50);
  mt::Click(65, 50);  // a double click too
  mt::Pump();
  EXPECT_EQ(shown(), SliceColour(3));
  EXPECT_EQ(host.Count(WM_COMMAND), 0);

  b.SetButtonEnable();
  EXPECT_EQ(shown(), SliceColour(1));
  mt::Advance(1000);  // past the double-click time
  mt::Click(65, 50);
  mt::Pump();
  EXPECT_EQ(host.Count(WM_COMMAND), 1);
}

TEST_F(WidgetButtons, TwoSliceStripShowsTheFirstSliceOnlyWhileHoveredOrPressed) {
  static const imgtest::Bytes strip = Strip();
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), "BMPSTRIP", MAKEINTRESOURCE(902), strip.data(),
                               static_cast<DWORD>(strip.size())));
  Host host;
  CBMPButton b;
  MakeBmpButton(b, host);
  ASSERT_TRUE(b.SetButtonImage(902, kMagenta, "BMPSTRIP", 2));
  // Slice 0 covers strip columns 0-59, slice 1 columns 60-119; a probe 15
  // pixels into the button reads strip slice 0 or 2.
  auto shown = [] { return Pixel(65, 50); };
  EXPECT_EQ(shown(), SliceColour(2));  // slice 1
  mt::MouseMove(65, 50);
  mt::Advance(20);
  EXPECT_EQ(shown(), SliceColour(0));  // slice 0
  mt::MouseDown(mt::Button::kLeft, 65, 50);
  mt::Pump();
  EXPECT_EQ(shown(), SliceColour(0));
  mt::MouseUp(mt::Button::kLeft, 65, 50);
  b.SetButtonDisable();
  EXPECT_EQ(shown(), SliceColour(2));  // slice 1, hovered or not
  mt::MouseMove(250, 150);
  mt::Advance(20);
  EXPECT_EQ(shown(), SliceColour(2));
}

TEST_F(WidgetButtons, BmpButtonShowsItsTooltipAndCursor) {
  Host host;
  CBMPButton b;
  MakeBmpButton(b, host);
  ASSERT_TRUE(b.SetButtonImage(CString(StripFile().c_str()), kMagenta));
  b.SetToolTipText("打开");
  ASSERT_TRUE(::IsWindow(b.GetToolTip().m_hWnd));
  EXPECT_EQ(b.GetToolTip().GetToolCount(), 1);
  CString text;
  b.GetToolTip().GetText(text, &b);
  EXPECT_EQ(std::string(text), "打开");
  b.SetToolTipText("关闭");  // a second text replaces the first
  EXPECT_EQ(b.GetToolTip().GetToolCount(), 1);
  b.GetToolTip().GetText(text, &b);
  EXPECT_EQ(std::string(text), "关闭");

  // The pointer's moves reach the tooltip through PreTranslateMessage.
  mt::MouseMove(60, 50);
  mt::Advance(2000);
  EXPECT_TRUE(b.GetToolTip().IsWindowVisible());

  HCURSOR cross = ::LoadCursor(nullptr, IDC_CROSS);
  mt::MouseMove(61, 50);
  mt::Pump();
  EXPECT_NE(::GetCursor(), cross);
  b.SetCursor(cross);
  mt::MouseMove(62, 51);
  mt::Pump();
  EXPECT_EQ(::GetCursor(), cross);
}

// ---- CXPButton ----

// The gradient's brush for each pixel row: 63 * row / height.
TEST_F(WidgetButtons, XpGradientPicksTheBrushOfEachRow) {
  CXPButton b;
  b.m_crBackground = static_cast<COLORREF>(-1);
  struct Look {
    BOOL hover, pressed;
    COLORREF brush63;  // the colour brush 63 would have
  } looks[] = {{FALSE, FALSE, RGB(234, 234, 243)}, {TRUE, FALSE, RGB(240, 240, 243)},
               {FALSE, TRUE, RGB(234, 234, 240)}, {TRUE, TRUE, RGB(240, 240, 234)}};
  for (const Look& l : looks) {
    b.m_bHover = l.hover;
    b.m_bPressedLook = l.pressed;
    EXPECT_EQ(b.GradientColor(63), l.brush63);
    EXPECT_EQ(b.GradientColor(0), RGB(255, 255, 255));
  }
  b.m_bHover = FALSE;
  b.m_bPressedLook = FALSE;
  MemDc dc(40, 30, 32, RGB(1, 2, 3));
  b.DoGradientFill(CDC::FromHandle(dc), CRect(5, 5, 35, 25));  // 20 rows
  const int rows[][2] = {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 12}, {5, 15}, {6, 18}, {7, 22}, {10, 31}, {19, 59}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r[0]);
    EXPECT_EQ(dc.At(5, 5 + r[0]), b.GradientColor(r[1]));
    EXPECT_EQ(dc.At(34, 5 + r[0]), b.GradientColor(r[1]));
  }
  EXPECT_EQ(dc.At(5, 4), RGB(1, 2, 3));
  EXPECT_EQ(dc.At(5, 25), RGB(1, 2, 3));
  EXPECT_EQ(dc.At(4, 10), RGB(1, 2, 3));
  EXPECT_EQ(dc.At(35, 10), RGB(1, 2, 3));
  // With a background colour: that colour inside a one-pixel margin.
  b.m_crBackground = RGB(200, 10, 10);
  dc.Fill(RGB(1, 2, 3));
  b.DoGradientFill(CDC::FromHandle(dc), CRect(5, 5, 35, 25));
  EXPECT_EQ(dc.At(6, 6), RGB(200, 10, 10));
  EXPECT_EQ(dc.At(33, 23), RGB(200, 10, 10));
  EXPECT_EQ(dc.At(5, 5), RGB(1, 2, 3));
  EXPECT_EQ(dc.At(34, 24), RGB(1, 2, 3));
}

TEST_F(WidgetButtons, XpInsideBorderTakesHoverOrFocusPens) {
  CXPButton b;
  struct Case {
    BOOL focus, hover;
    COLORREF left, bottom;
  } cases[] = {{FALSE, FALSE, RGB(250, 196, 88), RGB(229, 151, 0)},
               {FALSE, TRUE, RGB(250, 196, 88), RGB(229, 151, 0)},
               {TRUE, TRUE, RGB(250, 196, 88), RGB(229, 151, 0)},
               {TRUE, FALSE, RGB(153, 198, 252), RGB(162, 201, 255)}};
  for (const Case& c : cases) {
    b.m_bFocus = c.focus;
    b.m_bHover = c.hover;
    MemDc dc(40, 30);
    CDC* pDC = CDC::FromHandle(dc);
    pDC->MoveTo(3, 4);
    b.DrawInsideBorder(pDC, CRect(5, 5, 35, 25));
    EXPECT_EQ(dc.At(5, 15), c.left);
    EXPECT_EQ(dc.At(20, 24), c.bottom);
    EXPECT_EQ(pDC->GetCurrentPosition(), CPoint(3, 4));  // the position comes back
  }
}

TEST_F(WidgetButtons, XpButtonPaintsBackgroundAndCentredTextUnderlinedWhileHovered) {
  Host host(RGB(40, 200, 90));
  CXPButton b;
  ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 50), &host, 8));
  b.SubclassWindow(b.Detach());  // nothing: Create already subclassed
  EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
  const COLORREF bg = RGB(255, 255, 245);
  const CRect item(20, 20, 120, 50);
  // Empty text: only the background.
  EXPECT_EQ(CountOf(item, bg), item.Width() * item.Height());

  b.SetWindowText("OK");
  mt::Pump();
  auto ink = [&] {
    mt::Pump();
    auto s = mt::Screen();
    CRect box(1000, 1000, 0, 0);
    for (int y = item.top; y < item.bottom; ++y)
      for (int x = item.left; x < item.right; ++x)
        if (s->GetPixel(x, y) != bg) box |= CRect(x, y, x + 1, y + 1);
    return box;
  };
  // Box font, height 12: two ASCII boxes of 6 advance; centred in the
  // rectangle shrunk by the edges.
  const CRect plain = ink();
  ASSERT_FALSE(plain.IsRectEmpty());
  EXPECT_NEAR((plain.left + plain.right) / 2.0, 70, 1.5);
  mt::MouseMove(70, 35);
  mt::Advance(20);
  EXPECT_TRUE(b.IsHovering());
  EXPECT_EQ(reinterpret_cast<HCURSOR>(b.SendMessage(BM_GETIMAGE, IMAGE_CURSOR)), ::LoadCursor(nullptr, IDC_HAND));
  const CRect hovered = ink();
  EXPECT_GT(hovered.bottom, plain.bottom);  // the underline
  Snapshot("xpbutton_hover");
  mt::MouseMove(250, 150);
  mt::Advance(20);
  EXPECT_FALSE(b.IsHovering());
  EXPECT_EQ(reinterpret_cast<HCURSOR>(b.SendMessage(BM_GETIMAGE, IMAGE_CURSOR)), ::LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(ink(), plain);

  // No background colour: what the button's DC held stays (the owner-draw
  // button's background).
  b.m_crBackground = static_cast<COLORREF>(-1);
  b.SetWindowText("");
  b.Invalidate(TRUE);
  EXPECT_EQ(CountOf(item, ::GetSysColor(COLOR_BTNFACE)), item.Width() * item.Height());
}

// Drawn straight into a memory DC: the ink box of the caption per state.
TEST_F(WidgetButtons, XpCaptionMovesWhilePressedAndGreysWhenDisabled) {
  Host host;
  CXPButton b;
  ASSERT_TRUE(b.Create("OK", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 50), &host, 8));
  const COLORREF bg = RGB(255, 255, 245);
  auto draw = [&](UINT state, MemDc& dc) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = b.m_hWnd;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 100, 30};
    b.DrawItem(&dis);
    return dc.InkBox(bg);
  };
  MemDc plainDc(100, 30), pressedDc(100, 30), disabledDc(100, 30);
  const RECT plain = draw(0, plainDc);
  const RECT pressed = draw(ODS_SELECTED, pressedDc);
  const RECT disabled = draw(ODS_DISABLED, disabledDc);
  ASSERT_GT(plain.right, plain.left);
  EXPECT_EQ(CRect(pressed), CRect(plain.left + 1, plain.top + 1, plain.right + 1, plain.bottom + 1));
  EXPECT_GT(plainDc.Count(plain, RGB(0, 0, 0)), 0);
  EXPECT_GT(disabled.right, disabled.left);
  EXPECT_EQ(disabledDc.Count(disabled, RGB(0, 0, 0)), 0);  // grayed, not black

  // The rounded style: gradient rows and the hover border.
  b.m_crBackground = static_cast<COLORREF>(-1);
  b.m_bHover = TRUE;
  MemDc oldDc(100, 30, 32, RGB(1, 2, 3));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.hwndItem = b.m_hWnd;
  dis.hDC = oldDc;
  dis.rcItem = RECT{0, 0, 100, 30};
  b.DrawItem_Old(&dis);
  // Shrunk by the 2-pixel edges: 26 rows from y = 2; row 13 takes brush 31.
  EXPECT_EQ(oldDc.At(20, 15), b.GradientColor(31));
  EXPECT_EQ(oldDc.At(2, 15), RGB(250, 196, 88));  // the hover left pen
  EXPECT_EQ(oldDc.At(0, 0), RGB(1, 2, 3));        // outside the rounded corner
}

// ---- CTextButton ----

class WidgetTextButtons : public WidgetButtons {
 protected:
  // A text button (SS_NOTIFY: it takes the mouse) at (20, 20, 120, 44).
  // Subclassed, as from a dialog: the window's text becomes the button's.
  void Make(CTextButton& t, Host& host, const char* text = "Go") {
    HWND h = ctltest::Make("Static", text, SS_NOTIFY, 20, 20, 100, 24, host.m_hWnd, 9);
    ASSERT_TRUE(t.SubclassWindow(h));
  }
  const CRect kRect{20, 20, 120, 44};
};

TEST_F(WidgetTextButtons, PaintsInTheStateFontAndColourAndNothingWithoutOne) {
  Host host;
  CTextButton t;
  Make(t, host);
  EXPECT_EQ(std::string(t.GetText()), "Go");  // taken from the window
  // No fonts: nothing in either state.
  EXPECT_EQ(CountOf(kRect, host.Back()), kRect.Width() * kRect.Height());
  mt::MouseMove(30, 30);
  mt::Pump();
  ASSERT_TRUE(t.IsHovering());
  EXPECT_EQ(CountOf(kRect, host.Back()), kRect.Width() * kRect.Height());
  mt::MouseMove(250, 150);
  mt::Advance(20);
  ASSERT_FALSE(t.IsHovering());

  const COLORREF normal = RGB(10, 20, 200), select = RGB(220, 30, 30);
  t.SetNormalFont("宋体", 90, normal);
  t.SetSelectFont("宋体", 120, select);
  t.Invalidate();
  EXPECT_GT(CountOf(kRect, normal), 0);
  EXPECT_EQ(CountOf(kRect, select), 0);
  mt::MouseMove(30, 30);
  mt::Pump();
  EXPECT_GT(CountOf(kRect, select), 0);
  Snapshot("textbutton_hover");
  // Leaving repaints the parent behind the transparent text: no pixel of
  // the hovered text stays.
  mt::MouseMove(250, 150);
  mt::Advance(20);
  EXPECT_GT(CountOf(kRect, normal), 0);
  EXPECT_EQ(CountOf(kRect, select), 0);

  // A second font call keeps the first face and takes the new colour.
  t.SetNormalFont("Courier New", 200, RGB(1, 1, 1));
  LOGFONT lf{};
  t.GetNormalFont()->GetLogFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
  EXPECT_EQ(t.GetNormalColor(), RGB(1, 1, 1));
  // The hand cursor over it.
  mt::MouseMove(31, 31);
  mt::Pump();
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_HAND));
}

TEST_F(WidgetTextButtons, ClickPostsTheConfiguredMessageOnly) {
  Host host, target(RGB(0, 0, 0), 10, 10);
  target.SetWindowPos(nullptr, 400, 400, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
  CTextButton t;
  Make(t, host);
  struct Case {
    CWnd* target;
    int msg;
    BOOL ok;
  } refused[] = {{nullptr, WM_APP + 5, FALSE}, {&target, 0, FALSE}, {&target, -3, FALSE}};
  for (const Case& c : refused) EXPECT_EQ(t.SetMsgHandle(c.target, c.msg, 1, 2), c.ok);
  mt::Click(30, 30);
  mt::Pump();
  EXPECT_EQ(target.heard.size(), 0u);
  EXPECT_EQ(host.Count(WM_APP + 5), 0);

  ASSERT_TRUE(t.SetMsgHandle(&target, WM_APP + 5, 11, -22));
  EXPECT_FALSE(t.SetMsgHandle(&target, 0, 1, 2));  // refused: the first stays
  mt::Advance(1000);  // past the double-click time
  mt::Click(30, 30);
  mt::Pump();
  ASSERT_EQ(target.heard.size(), 1u);
  EXPECT_EQ(target.heard[0].msg, static_cast<UINT>(WM_APP + 5));
  EXPECT_EQ(target.heard[0].wParam, 11u);
  EXPECT_EQ(target.heard[0].lParam, -22);
}

TEST_F(WidgetTextButtons, SchemeGivesFontZeroAndItsTwoColours) {
  CColorFontSetting setting(0);
  Host host;
  CTextButton t;
  Make(t, host);
  t.SetNormalFont("宋体", 90, RGB(1, 2, 3));
  t.SetColorFontSeting(&setting);
  EXPECT_EQ(t.GetNormalFont(), setting.GetFont(0));
  EXPECT_EQ(t.GetSelectFont(), setting.GetFont(0));
  EXPECT_EQ(t.GetNormalColor(), setting.GetColor(42));
  EXPECT_EQ(t.GetSelectColor(), setting.GetColor(14));
  // A scheme switch follows.
  ASSERT_TRUE(setting.SetColorScheme(19));
  EXPECT_EQ(t.GetNormalColor(), setting.GetColor(42));
  EXPECT_EQ(t.GetSelectColor(), setting.GetColor(14));
  // Lent fonts go with their scheme; the font the button made comes back.
  t.SetColorFontSeting(nullptr);
  EXPECT_EQ(t.GetSelectFont(), nullptr);
  ASSERT_NE(t.GetNormalFont(), nullptr);
  LOGFONT lf{};
  t.GetNormalFont()->GetLogFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, "宋体");
}

// The scheme's fonts are lent: a setting that goes first takes them along,
// and the button then paints nothing instead of using a freed font.
TEST_F(WidgetTextButtons, SettingGoneFirstLeavesNoFont) {
  Host host;
  CTextButton t;
  Make(t, host);
  auto setting = std::make_unique<CColorFontSetting>(0);
  t.SetColorFontSeting(setting.get());
  t.Invalidate();
  EXPECT_GT(CountOf(kRect, t.GetNormalColor()), 0);
  setting.reset();
  EXPECT_EQ(t.GetNormalFont(), nullptr);
  host.Invalidate();
  EXPECT_EQ(CountOf(kRect, host.Back()), kRect.Width() * kRect.Height());
}

}  // namespace

// zelv-sanitize: asan
// The skinned frame on a plain window: the client area it leaves, the hit
// tests, the caption buttons, the painting in the scheme and a scheme
// switch repainting it, and a subclass's own caption parts passing through.
#include "common/CommDialogBase.h"
#include "common_test_util.h"

using namespace commontest;
using namespace common;

namespace {

class CFramed : public CWnd, public CCommDialogBase {
 public:
  std::vector<UINT> sysCommands;
  int customHit = 0;  // a subclass's part answered for points in (100..110, 10..20)
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_SYSCOMMAND) sysCommands.push_back(static_cast<UINT>(w & 0xFFF0));
    LRESULT r = 0;
    if (HandleNcMessage(m, w, l, &r)) return r;
    return CWnd::WindowProc(m, w, l);
  }
  LRESULT DoNcHitTest(CPoint pt) override {
    CRect wr;
    GetWindowRect(&wr);
    if (customHit && PtInRect(wr, CRect(100, 10, 110, 20), pt)) return customHit;
    return CCommDialogBase::DoNcHitTest(pt);
  }
  void PostNcDestroy() override {}
};

constexpr DWORD kStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                         WS_MAXIMIZEBOX;

class CommFrameTest : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    wnd_.SetColorFontSeting(&cfs_);
    ASSERT_TRUE(wnd_.CreateEx(0, nullptr, "行情", kStyle, 100, 50, 400, 300, nullptr, nullptr));
    mt::Pump();
  }
  void TearDown() override {
    if (::IsWindow(wnd_.GetSafeHwnd())) wnd_.DestroyWindow();
    CommonTest::TearDown();
  }
  LRESULT Hit(int x, int y) { return ::SendMessage(wnd_.GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(100 + x, 50 + y)); }
  CColorFontSetting cfs_{0};
  CFramed wnd_;
};

TEST_F(CommFrameTest, TheClientAreaIsInsideCaptionAndBorders) {
  CRect cr;
  wnd_.GetClientRect(&cr);
  EXPECT_EQ(cr.Width(), 400 - 8);
  EXPECT_EQ(cr.Height(), 300 - 32 - 4);
  CPoint origin(0, 0);
  wnd_.ClientToScreen(&origin);
  EXPECT_EQ(origin, CPoint(104, 82));
}

TEST_F(CommFrameTest, HitTests) {
  struct Case {
    int x, y;
    LRESULT hit;
  };
  const Case cases[] = {
      {200, 15, HTCAPTION},     {200, 150, HTCLIENT},     {1, 150, HTLEFT},          {398, 150, HTRIGHT},
      {200, 298, HTBOTTOM},     {200, 1, HTTOP},          {2, 2, HTTOPLEFT},         {398, 298, HTBOTTOMRIGHT},
      {380, 15, HTCLOSE},       {350, 15, HTMAXBUTTON},   {320, 15, HTMINBUTTON},    {-5, 10, HTNOWHERE},
  };
  for (const Case& c : cases) EXPECT_EQ(Hit(c.x, c.y), c.hit) << c.x << "," << c.y;
  // A wider resize zone reaches further in.
  EXPECT_EQ(Hit(6, 150), HTCLIENT);
  wnd_.SetResizeBorder(10);
  EXPECT_EQ(Hit(3, 150), HTLEFT);
  // The parts of a subclass pass through.
  wnd_.customHit = 30;
  EXPECT_EQ(Hit(105, 15), 30);
  ::SendMessage(wnd_.GetSafeHwnd(), WM_NCLBUTTONDOWN, 30, MAKELPARAM(205, 65));
  EXPECT_EQ(wnd_.GetPressedPart(), 0);
  EXPECT_TRUE(wnd_.sysCommands.empty());
}

TEST_F(CommFrameTest, CaptionButtonsAct) {
  // Maximise, then restore, by clicks.
  mt::Click(100 + 350, 50 + 15);
  mt::Pump();
  EXPECT_TRUE(wnd_.IsZoomed());
  CRect wr;
  wnd_.GetWindowRect(&wr);
  const CRect maxBtn = wnd_.GetSysButtonRect(HTMAXBUTTON);
  mt::Click(wr.left + maxBtn.CenterPoint().x, wr.top + maxBtn.CenterPoint().y);
  mt::Pump();
  EXPECT_FALSE(wnd_.IsZoomed());
  EXPECT_EQ(wnd_.sysCommands, (std::vector<UINT>{SC_MAXIMIZE, SC_RESTORE}));
  // A press let go away from the button does nothing.
  mt::MouseMove(100 + 380, 50 + 15);
  mt::MouseDown(mt::Button::kLeft, 100 + 380, 50 + 15);
  mt::Pump();
  EXPECT_EQ(wnd_.GetPressedPart(), HTCLOSE);
  EXPECT_EQ(::GetCapture(), wnd_.GetSafeHwnd());
  mt::MouseMove(100 + 200, 50 + 150);
  mt::MouseUp(mt::Button::kLeft, 100 + 200, 50 + 150);
  mt::Pump();
  EXPECT_EQ(wnd_.GetPressedPart(), 0);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(wnd_.sysCommands.size(), 2u);
  // Close.
  mt::Click(100 + 380, 50 + 15);
  mt::Pump();
  EXPECT_FALSE(::IsWindow(wnd_.GetSafeHwnd()));
}

TEST_F(CommFrameTest, PaintsInTheSchemeAndFollowsASwitch) {
  HWND h = wnd_.GetSafeHwnd();
  mfc::SetBoxFontEverywhere(true);  // glyphs as solid boxes in the text colour
  wnd_.RedrawFrame();
  mt::Pump();
  auto check = [&](int scheme) {
    const ColorScheme& s = BuiltInScheme(scheme);
    EXPECT_EQ(Pixel(h, 0, 100), s.colors[kClrFrame]) << scheme;
    EXPECT_EQ(Pixel(h, 2, 100), s.colors[kClrFace]) << scheme;
    EXPECT_EQ(Pixel(h, 200, 3), s.colors[kClrCaption]) << scheme;
    // The close glyph crosses the button's centre in the text colour.
    const CRect close = wnd_.GetSysButtonRect(HTCLOSE);
    EXPECT_EQ(Pixel(h, close.CenterPoint().x, close.CenterPoint().y), s.colors[kClrText]) << scheme;
  };
  check(0);
  // The title is drawn in the text colour somewhere left of the buttons.
  const COLORREF text = BuiltInScheme(0).colors[kClrText];
  int textPixels = 0;
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 32; ++y) textPixels += Pixel(h, x, y) == text;
  EXPECT_GT(textPixels, 20);
  Snapshot(h, "frame_light");
  cfs_.SetColorScheme(2);
  mt::Pump();
  check(2);
  mfc::SetBoxFontEverywhere(false);
  wnd_.RedrawFrame();
  mt::Pump();
  Snapshot(h, "frame_navy");
}

TEST_F(CommFrameTest, HoverAndInactiveLooks) {
  HWND h = wnd_.GetSafeHwnd();
  const CRect close = wnd_.GetSysButtonRect(HTCLOSE);
  mt::MouseMove(100 + close.left + 2, 50 + close.top + 2);
  mt::Pump();
  EXPECT_EQ(Pixel(h, close.left + 2, close.top + 2), cfs_.GetColor(kClrHotBk));
  mt::MouseMove(100 + 200, 50 + 150);
  mt::Pump();
  EXPECT_EQ(Pixel(h, close.left + 2, close.top + 2), cfs_.GetColor(kClrCaption));
  ::SendMessage(h, WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(Pixel(h, 200, 3), cfs_.GetColor(kClrCaptionInactive));
}

TEST_F(CommFrameTest, WithoutASchemeTheSystemColours) {
  wnd_.SetColorFontSeting(nullptr);
  mt::Pump();
  EXPECT_EQ(Pixel(wnd_.GetSafeHwnd(), 200, 3), ::GetSysColor(COLOR_ACTIVECAPTION));
}

}  // namespace

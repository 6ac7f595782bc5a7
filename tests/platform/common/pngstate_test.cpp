// zelv-sanitize: asan
// The image button of captions: three PNG images over a background colour,
// states, and the click message.
#include "common/PngStateImage.h"
#include "common_test_util.h"

using namespace commontest;

namespace {

// A w x h PNG of one 0xAARRGGBB colour, with its left column transparent.
std::vector<std::uint8_t> Png(int w, int h, std::uint32_t argb) {
  auto s = mfc::Surface::Make(w, h, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->Row32(y)[x] = x == 0 ? 0x00FFFFFFu : argb;
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(mfc::EncodePng(*s, true, &out));
  return out;
}

class CClickTarget : public CWnd {
 public:
  int clicks = 0;
  WPARAM lastW = 0;
  LRESULT OnClick(WPARAM w, LPARAM) {
    ++clicks;
    lastW = w;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CClickTarget, CWnd)
  ON_MESSAGE(0x789, &CClickTarget::OnClick)
END_MESSAGE_MAP()

class CommPngStateTest : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    mod_ = mfc::CreateResourceModule("common_png_state");
    const std::pair<UINT, std::uint32_t> images[] = {
        {210, 0xFFFF0000u}, {211, 0xFF00FF00u}, {212, 0x800000FFu}};  // red, green, half blue
    for (auto& [id, c] : images) {
      auto bytes = Png(14, 16, c);
      mfc::AddResource(mod_, "PNG", MAKEINTRESOURCE(id), bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    ASSERT_TRUE(wnd_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr));
    mt::Pump();
  }
  void TearDown() override {
    wnd_.DestroyWindow();
    mfc::DestroyResourceModule(mod_);
    CommonTest::TearDown();
  }
  HINSTANCE mod_ = nullptr;
  CClickTarget wnd_;
};

TEST_F(CommPngStateTest, ImagesOverTheBackgroundByState) {
  CPngStateImage img;
  const COLORREF back = RGB(10, 20, 30);
  ASSERT_TRUE(img.LoadPic(mod_, 210, 211, 212, back));
  EXPECT_EQ(img.GetImageSize(), CSize(14, 16));
  img.SetMsgHandle(&wnd_, 0x789, 7);
  img.SetRect(CRect(40, 8, 54, 24));
  img.Redraw();
  HWND h = wnd_.GetSafeHwnd();
  EXPECT_EQ(Pixel(h, 45, 10), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(h, 40, 10), back);  // the transparent column
  img.SetState(CPngStateImage::kHover);
  EXPECT_EQ(Pixel(h, 45, 10), RGB(0, 255, 0));
  img.OnLButtonDown();
  img.Redraw();
  // Half-transparent blue over the background.
  EXPECT_EQ(Pixel(h, 45, 10), RGB(5, 10, 143));
  img.OnLButtonUp();
  img.Redraw();
  EXPECT_EQ(Pixel(h, 45, 10), RGB(0, 255, 0));
  img.SetState(CPngStateImage::kNormal);
  EXPECT_EQ(Pixel(h, 45, 10), RGB(255, 0, 0));
}

TEST_F(CommPngStateTest, AClickSendsItsMessageOnce) {
  CPngStateImage img;
  img.LoadPic(mod_, 210, 211, 212, RGB(0, 0, 0));
  img.SetMsgHandle(&wnd_, 0x789, 7);
  img.SetRect(CRect(40, 8, 54, 24));
  img.OnLButtonUp();  // a release without a press
  EXPECT_EQ(wnd_.clicks, 0);
  img.OnLButtonDown();
  img.OnLButtonUp();
  EXPECT_EQ(wnd_.clicks, 1);
  EXPECT_EQ(wnd_.lastW, 7u);
  img.OnLButtonUp();
  EXPECT_EQ(wnd_.clicks, 1);
  // A release away from the button, or a press the pointer left, clicks nothing.
  EXPECT_TRUE(img.OnLButtonDown(CPoint(45, 10)));
  EXPECT_FALSE(img.OnLButtonUp(CPoint(80, 10)));
  img.OnLButtonDown();
  img.SetState(CPngStateImage::kNormal);
  img.OnLButtonUp();
  EXPECT_EQ(wnd_.clicks, 1);
}

TEST_F(CommPngStateTest, MissingImages) {
  CPngStateImage img;
  EXPECT_FALSE(img.LoadPic(mod_, 999, 211, 212, RGB(1, 1, 1)));
  CPngStateImage fallback;
  EXPECT_TRUE(fallback.LoadPic(mod_, 210, 0, 998, RGB(1, 1, 1)));
  fallback.SetMsgHandle(&wnd_, 0x789);
  fallback.SetRect(CRect(0, 0, 14, 16));
  fallback.SetState(CPngStateImage::kHover);
  EXPECT_EQ(Pixel(wnd_.GetSafeHwnd(), 5, 5), RGB(255, 0, 0));  // the normal image stands in
  // Without a window nothing is drawn and nothing fails.
  CPngStateImage lone;
  lone.Redraw();
  lone.OnLButtonDown();
  lone.OnLButtonUp();
}

}  // namespace

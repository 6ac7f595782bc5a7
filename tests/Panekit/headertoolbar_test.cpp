// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Panekit/controls/HeaderToolbar.h"
#include "controls_test_util.h"
#include "image_test_util.h"

using namespace paneltest;

namespace {

// Runs a header toolbar inside a real host window and checks what its setters store, which of them
// repaint, what it paints and how it loads a background picture. SetUp builds the host, registers
// it as the application's main window and places the bar. The tests then read the host's pending
// update rectangle, its pixels, or the message boxes that the test application records. Update
// rectangles tell something only if earlier painting has been pumped away first.
class BannerBar : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    host_ = std::make_unique<Host>();
    app_.m_pMainWnd = host_.get();
    ASSERT_TRUE(bar_.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM,
                            AFX_IDW_TOOLBAR));
    bar_.MoveWindow(10, 20, 200, 40);
    mt::Pump();
  }
  // The main window pointer is cleared before the host it points to is freed, and the child bar is
  // destroyed while its parent still exists.
  void TearDown() override {
    app_.m_pMainWnd = nullptr;
    bar_.DestroyWindow();
    host_.reset();
    ControlsTest::TearDown();
  }
  void RepaintAll() {
    // RDW_FRAME and RDW_ALLCHILDREN take in non-client areas and the bar, and RDW_UPDATENOW paints
    // before the call returns, so pixels can be read without pumping.
    host_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  TestApp app_;
  std::unique_ptr<Host> host_;
  CHeaderToolbar bar_;
  imgtest::TempDir dir_;
  // The position given in SetUp as edges: 10 + 200 = 210 and 20 + 40 = 60, with right and bottom
  // exclusive.
  const CRect kBar{10, 20, 210, 60};
};

TEST_F(BannerBar, SettersStoreAndMostRepaintTheBannerAreaInTheParent) {
  EXPECT_EQ(std::string(bar_.GetFontName()), "Verdana");
  EXPECT_EQ(bar_.GetFontSize(), 140);
  EXPECT_EQ(bar_.GetGradientStartColor(), RGB(128, 128, 128));
  EXPECT_EQ(bar_.GetTextCol(), RGB(255, 255, 255));
  struct Case {
    const char* name;
    std::function<void(CHeaderToolbar&)> set;
    std::function<bool(CHeaderToolbar&)> stored;
    // Whether the setter must invalidate the bar's area in the host; if false, the host must stay
    // entirely valid.
    bool repaints;
  } cases[] = {
      {"draw rect", [](CHeaderToolbar& b) { b.SetDrawRect(CRect(1, 5, 50, 35)); },
       [](CHeaderToolbar& b) { return b.GetDrawRect() == CRect(1, 5, 50, 35) && b.GetDrawHeight() == 30; }, true},
      {"gradient", [](CHeaderToolbar& b) { b.SetGradient(TRUE); }, [](CHeaderToolbar& b) { return b.GetGradient(); },
       true},
      {"start colour", [](CHeaderToolbar& b) { b.SetGradientStartColor(RGB(1, 2, 3)); },
       [](CHeaderToolbar& b) {
         // Reading the brush back shows that it follows the new colour, not just the stored
         // number.
         LOGBRUSH lb{};
         b.GetStartBrush()->GetObject(sizeof lb, &lb);
         return b.GetGradientStartColor() == RGB(1, 2, 3) && lb.lbColor == RGB(1, 2, 3);
       },
       true},
      {"end colour", [](CHeaderToolbar& b) { b.SetGradientEndColor(RGB(4, 5, 6)); },
       [](CHeaderToolbar& b) { return b.GetGradientEndColor() == RGB(4, 5, 6); }, true},
      {"caption", [](CHeaderToolbar& b) { b.SetWindowTextA("横幅"); },
       [](CHeaderToolbar& b) {
         CString s;
         b.GetWindowTextA(s);
         return std::string(s) == "横幅";
       },
       true},
      {"font", [](CHeaderToolbar& b) { b.SetFont("Tahoma"); },
       [](CHeaderToolbar& b) { return std::string(b.GetFontName()) == "Tahoma"; }, true},
      {"empty font", [](CHeaderToolbar& b) { b.SetFont(""); },
       [](CHeaderToolbar& b) { return std::string(b.GetFontName()) == "Verdana"; }, false},
      {"font size", [](CHeaderToolbar& b) { b.SetFontSize(90); },
       [](CHeaderToolbar& b) { return b.GetFontSize() == 90; }, true},
      {"text colour", [](CHeaderToolbar& b) { b.SetTextCol(RGB(7, 8, 9)); },
       [](CHeaderToolbar& b) { return b.GetTextCol() == RGB(7, 8, 9); }, true},
      {"shadow colour", [](CHeaderToolbar& b) { b.SetTextShadowCol(RGB(9, 8, 7)); },
       [](CHeaderToolbar& b) { return b.GetTextShadowCol() == RGB(9, 8, 7); }, true},
      {"placement", [](CHeaderToolbar& b) { b.SetPlaceMent(2); },
       [](CHeaderToolbar& b) { return b.GetPlaceMent() == 2; }, true},
      {"picture placement", [](CHeaderToolbar& b) { b.SetPicturePlaceMent(3); },
       [](CHeaderToolbar& b) { return b.GetPicturePlaceMent() == 3; }, true},
      {"remove border", [](CHeaderToolbar& b) { b.SetRemoveBorder(TRUE); },
       [](CHeaderToolbar& b) { return b.GetRemoveBorder(); }, true},
      {"stretch", [](CHeaderToolbar& b) { b.SetStrech(TRUE); }, [](CHeaderToolbar& b) { return b.GetStrech(); },
       false},
      {"vertical alignment", [](CHeaderToolbar& b) { b.SetVAlign(1); },
       [](CHeaderToolbar& b) { return b.GetVAlign() == 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bar for each case starts from the defaults, so no earlier setter can affect the
    // result.
    CHeaderToolbar fresh;
    ASSERT_TRUE(fresh.Create(host_.get(), WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_TOOLBAR + 1));
    // Placed below bar_, which ends at y 60, so the expected area, 10,70 to 210,110, belongs to
    // this bar alone.
    fresh.MoveWindow(10, 70, 200, 40);
    mt::Pump();
    ASSERT_TRUE(UpdateRect(*host_).IsRectEmpty());
    c.set(fresh);
    EXPECT_TRUE(c.stored(fresh));
    EXPECT_EQ(UpdateRect(*host_), c.repaints ? CRect(10, 70, 210, 110) : CRect(0, 0, 0, 0));
  }
  // Without a main window nothing is repainted.
  app_.m_pMainWnd = nullptr;
  // Paints whatever the last case left invalid, so the empty rectangle checked below speaks for
  // SetTextCol alone.
  mt::Pump();
  bar_.SetTextCol(RGB(1, 1, 1));
  EXPECT_EQ(bar_.GetTextCol(), RGB(1, 1, 1));
  EXPECT_TRUE(UpdateRect(*host_).IsRectEmpty());
}

TEST_F(BannerBar, PaintsOnlyItsBordersUnlessRemoved) {
  RepaintAll();
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(Pixel(100, 20), shadow);  // the top border
  // The bar covers y 20 up to but not including 60, so 59 is its last row.
  EXPECT_EQ(Pixel(100, 59), shadow);  // the bottom border
  EXPECT_EQ(Pixel(100, 40), host_->Back());  // no background of its own
  Snapshot("headertoolbar");
  bar_.SetRemoveBorder(TRUE);
  RepaintAll();
  EXPECT_EQ(Pixel(100, 20), host_->Back());
  EXPECT_EQ(Pixel(100, 59), host_->Back());
  // Counting over the whole bar also catches border pixels away from the two probed points.
  EXPECT_EQ(CountOf(kBar, shadow), 0);
}

TEST_F(BannerBar, BackgroundPictureLoadsFromABitmapFileAndProblemsAreShown) {
  bar_.LoadBackgroundPicture("");
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].text, "Usage: LoadBackgroundPicture(<Filename>)");
  EXPECT_EQ(bar_.GetBackgroundPicture(), nullptr);

  const std::string good = dir_.File("banner.bmp");
  // The largest pixel value is 47 * 5 = 235, which still fits in one byte.
  imgtest::WriteAll(good, imgtest::BmpFile(imgtest::MakePixels(48, 16, [](int x, int) { return x * 5u; }), 24));
  app_.boxes.clear();
  bar_.LoadBackgroundPicture(good.c_str());
  EXPECT_TRUE(app_.boxes.empty());
  ASSERT_NE(bar_.GetBackgroundPicture(), nullptr);
  BITMAP bm{};
  bar_.GetBackgroundPicture()->GetBitmap(&bm);
  EXPECT_EQ(bm.bmWidth, 48);
  EXPECT_EQ(bm.bmHeight, 16);
  EXPECT_FALSE(UpdateRect(bar_).IsRectEmpty());

  // A missing file (its name holds format directives): the path as it
  // stands, and the old picture is gone.
  const std::string missing = dir_.File("no %s %n %d.bmp");
  bar_.LoadBackgroundPicture(missing.c_str());
  ASSERT_EQ(app_.boxes.size(), 1u);
  EXPECT_EQ(app_.boxes[0].text, "Headercontrol: Path to the bitmap does not exists...\n" + missing);
  EXPECT_EQ(bar_.GetBackgroundPicture(), nullptr);
  // A file that is no bitmap.
  const std::string junk = dir_.File("junk.bmp");
  // Five bytes that begin with the bitmap signature but end before a complete file header.
  imgtest::WriteAll(junk, imgtest::Bytes{'B', 'M', 1, 2, 3});
  // Loads a picture again, so the null checked below comes from the junk file and not from the
  // missing one.
  bar_.LoadBackgroundPicture(good.c_str());
  bar_.LoadBackgroundPicture(junk.c_str());
  // The boxes were not cleared in between: one from the missing file plus one from the junk file,
  // and none from the good one.
  EXPECT_EQ(app_.boxes.size(), 2u);
  EXPECT_EQ(bar_.GetBackgroundPicture(), nullptr);
}

}  // namespace

// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "gdi_test_util.h"
#include "mfc/afxgdi.h"
#include "mfc/font.h"

using namespace gdi_test;

namespace {

// The box font at 10 pixels: ASCII advances 5, double-byte characters 10,
// ascent 8, descent 2.
class BoxText : public testing::Test {
 protected:
  // The negative height asks for a 10-pixel em rather than a cell height. Transparent mode leaves
  // only glyph pixels as ink for the tests that measure it.
  void SetUp() override {
    font_ = CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, mfc::kBoxFontFace);
    old_ = SelectObject(dc_, font_);
    SetBkMode(dc_, TRANSPARENT);
  }
  void TearDown() override {
    // A font still selected in a device context must not be deleted, so the earlier one goes back
    // first.
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  // DT_CALCRECT measures without drawing and writes the size into r; as r starts at (0, 0), right
  // and bottom read as width and height. The width passed in is the limit for word breaking.
  RECT Calc(const char* s, UINT fmt, int width = 0) {
    RECT r{0, 0, width, 0};
    DrawText(dc_, s, -1, &r, fmt | DT_CALCRECT);
    return r;
  }
  MemDc dc_{80, 40};
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(BoxText, MetricsAndExtents) {
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc_, &tm));
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmAscent, 8);
  EXPECT_EQ(tm.tmDescent, 2);
  SIZE s{};
  // The length counts bytes: one each for a and b and two for 中, giving 5 + 5 + 10 = 20 across.
  ASSERT_TRUE(GetTextExtentPoint32(dc_, "ab中", 4, &s));
  EXPECT_EQ(s.cx, 20);
  EXPECT_EQ(s.cy, 10);
  char face[40] = {};
  GetTextFace(dc_, sizeof face, face);
  EXPECT_STREQ(face, mfc::kBoxFontFace);
}

TEST_F(BoxText, CalcRectSingleLineAndWordBreak) {
  struct Case {
    const char* text;
    UINT fmt;
    int width;
    int right, bottom;
  };
  // With a limit of 30, "aaaa bbbb" would need 45, so each word gets its own line, 20 wide. The
  // result is the widest line, which may be narrower than the limit or, for an unbreakable word,
  // wider.
  const Case cases[] = {
      {"ab中", DT_SINGLELINE, 0, 20, 10},
      {"aaaa bbbb cccc", DT_WORDBREAK, 30, 20, 30},      // one word a line
      {"aaaa bb cccc", DT_WORDBREAK, 40, 35, 20},        // "aaaa bb" fits in 40
      {"中文中文", DT_WORDBREAK, 25, 20, 20},             // breaks between double-byte characters
      {"line1\nline22", 0, 0, 30, 20},                    // explicit lines, the widest counts
      {"abcdefghij", DT_WORDBREAK, 20, 50, 10},           // one long word stays whole
      {"a\tb", DT_EXPANDTABS | DT_SINGLELINE, 0, 45, 10}, // tab stops every 8 average widths (40)
  };
  for (const Case& c : cases) {
    RECT r = Calc(c.text, c.fmt, c.width);
    EXPECT_EQ(r.right, c.right) << c.text;
    EXPECT_EQ(r.bottom, c.bottom) << c.text;
  }
}

TEST_F(BoxText, PrefixUnderlinesAndDoubleAmpersand) {
  // A single ampersand marks the next character and takes no room, so 4 letters give 20;
  // DT_NOPREFIX keeps it as a fifth character. A doubled one stands for one literal ampersand, 3
  // characters in all.
  EXPECT_EQ(Calc("&File", DT_SINGLELINE).right, 20);
  EXPECT_EQ(Calc("&File", DT_SINGLELINE | DT_NOPREFIX).right, 25);
  EXPECT_EQ(Calc("a&&b", DT_SINGLELINE).right, 15);
  RECT r{0, 0, 60, 20};
  SetTextColor(dc_, kRed);
  DrawText(dc_, "a&bc", -1, &r, DT_SINGLELINE);
  // The underline sits one row below the baseline under "b" only.
  EXPECT_EQ(dc_.Count(RECT{5, 9, 10, 10}, kRed), 5);
  EXPECT_EQ(dc_.Count(RECT{0, 9, 5, 10}, kRed), 0);
  EXPECT_EQ(dc_.Count(RECT{10, 9, 15, 10}, kRed), 0);
  dc_.Fill(kWhite);
  DrawText(dc_, "a&bc", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_EQ(dc_.Count(RECT{0, 9, 15, 10}, kRed), 0);
}

TEST_F(BoxText, EndAndPathEllipsis) {
  char buf[32];
  std::strcpy(buf, "abcdefgh");
  RECT r{0, 0, 27, 10};
  // DT_MODIFYSTRING writes the shortened text back, so buf has to be a writable array. 27 pixels
  // hold five characters; three of them are the dots, which leaves room for two letters.
  DrawTextEx(dc_, buf, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  EXPECT_STREQ(buf, "ab...");
  RECT ink = dc_.InkBox(kWhite);
  EXPECT_LE(ink.right, 27);
  // The path keeps its last component.
  std::strcpy(buf, "c:\\folder\\file");
  RECT p{0, 0, 50, 10};
  DrawTextEx(dc_, buf, -1, &p, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  EXPECT_STREQ(buf, "c:...\\file");
  // Text that fits is left alone.
  std::strcpy(buf, "ab");
  DrawTextEx(dc_, buf, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  EXPECT_STREQ(buf, "ab");
}

TEST_F(BoxText, AlignmentInTheRectangle) {
  struct Case {
    UINT fmt;
    RECT ink;  // of "中" (a full box 9 x 10) in (10, 5, 70, 35)
  };
  // The cell is 10 x 10 in a 60 x 30 rectangle, so centred it starts at 10 + (60 - 10) / 2 = 35
  // and 5 + (30 - 10) / 2 = 15. Its ink ends at 44 because the box is one pixel narrower.
  const Case cases[] = {
      {DT_SINGLELINE, {10, 5, 19, 15}},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, {35, 15, 44, 25}},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, {60, 25, 69, 35}},
  };
  for (const Case& c : cases) {
    dc_.Fill(kWhite);
    RECT r{10, 5, 70, 35};
    int h = DrawText(dc_, "中", -1, &r, c.fmt);
    RECT ink = dc_.InkBox(kWhite);
    EXPECT_TRUE(EqualRect(&ink, &c.ink)) << c.fmt << ": " << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
    EXPECT_GT(h, 0);
  }
  // Clipped to the rectangle unless DT_NOCLIP.
  dc_.Fill(kWhite);
  // The second character starts at 10 and its ink would end at 19, so the rectangle cuts it at 12.
  RECT small{0, 0, 12, 10};
  DrawText(dc_, "中中", -1, &small, DT_SINGLELINE);
  EXPECT_EQ(dc_.InkBox(kWhite).right, 12);
  DrawText(dc_, "中中", -1, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_EQ(dc_.InkBox(kWhite).right, 19);
}

TEST_F(BoxText, TextOutAlignmentAndOpaqueBackground) {
  // Opaque mode paints the whole cell in the background colour, so the ink box below measures the
  // cell and not just the glyph boxes.
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, kBlue);
  SetTextAlign(dc_, TA_RIGHT | TA_BASELINE);
  TextOut(dc_, 40, 20, "ab", 2);
  // Right-aligned at 40, baseline at 20: the cell is (30, 12)-(40, 22).
  RECT ink = dc_.InkBox(kWhite), want{30, 12, 40, 22};
  EXPECT_TRUE(EqualRect(&ink, &want));
  EXPECT_EQ(dc_.At(34, 13), kBlue);  // background between the two boxes' tops
  EXPECT_EQ(dc_.At(30, 19), kBlack);
}

TEST(FontText, SimSunNinePointDrawsChineseWithTheCjkFace) {
  MemDc dc(60, 30);
  CFont font;
  // The size is in tenths of a point: 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels.
  ASSERT_TRUE(font.CreatePointFont(90, "宋体"));
  EXPECT_EQ(mfc::FontPixelSize(font), 12);
  EXPECT_EQ(mfc::FontFamilyFor(font, 0x4E2D), "WenQuanYi Zen Hei Sharp");
  EXPECT_TRUE(mfc::FontGlyphIsMonochrome(font, 0x4E2D));  // the 12-pixel strike
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // SimSun's cell: the em box, 10 above the baseline and 2 below.
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAscent, 10);
  SIZE ext{};
  GetTextExtentPoint32(dc, "中文", 4, &ext);
  EXPECT_EQ(ext.cx, 24);
  TextOut(dc, 2, 2, "中文", 4);
  RECT ink = dc.InkBox(kWhite);
  EXPECT_GE(ink.left, 2);
  EXPECT_LE(ink.right, 2 + ext.cx);
  EXPECT_GE(ink.top, 2);
  EXPECT_LE(ink.bottom, 2 + tm.tmHeight);
  // Both characters have ink, and every ink pixel is pure black.
  int black = dc.Count(RECT{2, 2, 14, 2 + tm.tmHeight}, kBlack), black2 = dc.Count(RECT{14, 2, 26, 2 + tm.tmHeight}, kBlack);
  EXPECT_GT(black, 15);
  EXPECT_GT(black2, 15);
  // White anywhere plus black inside the two character cells must make up all 1800 pixels, so
  // neither grey nor ink outside the cells can pass.
  EXPECT_EQ(black + black2 + dc.Count(RECT{0, 0, 60, 30}, kWhite), 60 * 30);
  // font is destroyed before dc, being declared later, so it has to leave the DC here.
  SelectObject(dc, old);
}

TEST(FontText, AliasesAndAntialiasing) {
  struct Case {
    const char* face;
    unsigned cp;
    const char* family;
  };
  const Case cases[] = {
      {"Arial", 'A', "DejaVu Sans"},
      {"Tahoma", 'A', "DejaVu Sans"},
      {"Arial", 0x4E2D, "WenQuanYi Zen Hei Sharp"},  // a glyph the Latin face lacks
      {"微软雅黑", 0x4E2D, "WenQuanYi Zen Hei"},
      {"Microsoft YaHei", 'x', "WenQuanYi Zen Hei"},
      {"SimSun", 0x6587, "WenQuanYi Zen Hei Sharp"},
  };
  for (const Case& c : cases) {
    HFONT f = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
    EXPECT_EQ(mfc::FontFamilyFor(f, c.cp), c.family) << c.face;
    DeleteObject(f);
  }
  // 20 pixels has no strike: antialiased, unless asked otherwise.
  HFONT aa = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT mono = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
  EXPECT_FALSE(mfc::FontGlyphIsMonochrome(aa, 'A'));
  EXPECT_TRUE(mfc::FontGlyphIsMonochrome(mono, 'A'));
  MemDc dc(40, 30);
  SelectObject(dc, aa);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 2, 2, "Ag", 2);
  int grey = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) grey += dc.At(x, y) != kWhite && dc.At(x, y) != kBlack;
  EXPECT_GT(grey, 5);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(aa);
  DeleteObject(mono);
}

TEST(FontText, ThreadsDrawWithOneFontAlike) {
  HFONT f = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  // Each thread has its own DC and output string; the font handle is all they share. The pixels
  // become a string of 2400 marks, row by row, so the images compare as text.
  auto draw = [f](std::string* out) {
    MemDc dc(120, 20);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    for (int k = 0; k < 20; ++k) TextOut(dc, 1, 1, "行情 Quote 中文", 15);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x) out->push_back(dc.At(x, y) == kBlack ? '#' : '.');
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
  };
  std::string a, b;
  std::thread t1(draw, &a), t2(draw, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(a, b);
  // Two blank images would also be equal, so ink is required too.
  EXPECT_NE(a.find('#'), std::string::npos);
  // Both threads are joined and have deselected the font, so nothing uses it any more.
  DeleteObject(f);
}

}  // namespace

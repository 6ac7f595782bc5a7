// zelv-sanitize: asan
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../platform/mfc/base/alloc_watch_test_util.h"
#include "../platform/mfc/base/fifo_test_util.h"
#include "../platform/mfc/gdi/png_test_util.h"
#include "Panekit/image/Picture.h"
#include "image_test_util.h"
#include "jpeg_test_util.h"
#include "mfc/afxapp.h"
#include "mfc/png.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

using namespace imgtest;
using jpegtest::ScanCount;
using jpegtest::WithEmptyScans;
using gdi_test::MemDc;

namespace {

// The background of the test surfaces, apart from both picture colours by more than the widest
// tolerance, so a pixel still equal to it was not drawn on. COLORREF keeps red in its lowest byte
// while kLeft and kRight keep it in bits 16 to 23, so the two kinds must be compared through Near,
// never with ==.
constexpr COLORREF kGrey = RGB(128, 128, 128), kMagenta = RGB(255, 0, 255);
// Left half and right half of the test pictures.
constexpr std::uint32_t kLeft = 0xC02010, kRight = 0x1040E0;  // 0x00RRGGBB

// Records the message boxes that reach it and answers IDOK. It installs itself on construction and
// puts the former sink back on destruction, so nested sinks have to be destroyed in the reverse
// order of their creation.
class BoxSink : public mfc::MessageBoxSink {
 public:
  struct Box {
    std::string text, caption;
    UINT type;
  };
  BoxSink() { prev_ = mfc::SetMessageBoxSink(this); }
  ~BoxSink() override { mfc::SetMessageBoxSink(prev_); }
  int Show(HWND, LPCSTR text, LPCSTR caption, UINT type) override {
    // A null text or caption is stored as an empty string, because building a std::string from a
    // null pointer is undefined.
    boxes.push_back({text ? text : "", caption ? caption : "", type});
    return IDOK;
  }
  std::vector<Box> boxes;

 private:
  mfc::MessageBoxSink* prev_;
};

// googletest builds a new fixture for each test, so every test starts with no recorded boxes and a
// directory object of its own. TearDown runs before the members are destroyed: the thread is reset
// while sink_ is still installed, and sink_ then goes before dir_.
class Picture : public ::testing::Test {
 protected:
  void SetUp() override { mfc::testing::ResetThread(); }
  void TearDown() override { mfc::testing::ResetThread(); }
  // Returns the path by value. Callers pass c_str() of that temporary straight into a CString,
  // which works because the temporary lives until the end of the full expression.
  std::string Put(const std::string& name, const Bytes& b) {
    std::string path = dir_.File(name);
    WriteAll(path, b);
    return path;
  }
  TempDir dir_;
  BoxSink sink_;
};

// Compares channel by channel, taking red from opposite ends of the two layouts; kLeft, 0xC02010,
// is red 192, green 32, blue 16. The tolerance is inclusive: with 24, a red of 168 or 216 still
// matches kLeft and 167 or 217 does not. The default of 0 asks for the exact colour.
bool Near(COLORREF c, std::uint32_t rgb, int tolerance = 0) {
  const int d[3] = {GetRValue(c) - static_cast<int>((rgb >> 16) & 0xFF), GetGValue(c) - static_cast<int>((rgb >> 8) & 0xFF),
                    GetBValue(c) - static_cast<int>(rgb & 0xFF)};
  for (int v : d)
    if (v > tolerance || v < -tolerance) return false;
  return true;
}

// ---- encoders of the test pictures ----
Pixels Halves(int w, int h) {
  return MakePixels(w, h, [w](int x, int) { return x < w / 2 ? kLeft : kRight; });
}

Bytes Jpeg(const Pixels& p, bool progressive = false) {
  return jpegtest::Jpeg(p.w, p.h, [&p](int x, int y) { return p.at(x, y); }, {.progressive = progressive});
}

// Indices 0 (kLeft), 1 (kRight), 2 (magenta), 3 (black); `transparent` as
// the graphic-control extension's index, -1 for none.
Bytes Gif(const std::string& path, const Pixels& idx, int transparent) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  // Selects GIF89a, the version that defines the graphic-control extension. It has to be set
  // before the screen descriptor is put, since that call writes the version into the file.
  EGifSetGifVersion(g, true);
  GifColorType colours[4] = {{0xC0, 0x20, 0x10}, {0x10, 0x40, 0xE0}, {255, 0, 255}, {0, 0, 0}};
  // giflib takes only colour counts that are a power of two; four entries match the resolution of
  // 2 bits given to the screen descriptor.
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(g, idx.w, idx.h, 2, 0, map);
  if (transparent >= 0) {
    // The extension's four bytes are the flags, whose bit 0 says that a transparent index is
    // present, a delay of two bytes and the index itself. The block applies to the image that
    // follows, so it must be put before the image descriptor.
    GifByteType ext[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(g, 0, 0, idx.w, idx.h, false, nullptr);
  std::vector<GifPixelType> row(static_cast<std::size_t>(idx.w));
  for (int y = 0; y < idx.h; ++y) {
    for (int x = 0; x < idx.w; ++x) row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(idx.at(x, y));
    EGifPutLine(g, row.data(), idx.w);
  }
  // Closing writes the trailer and flushes the file, so it has to come before ReadAll. giflib took
  // its own copy of the colour map with the screen descriptor, which is why the map made here is
  // freed separately.
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return ReadAll(path);
}

// One icon image: a DIB of twice the height (colours, then the mask with
// 1 = transparent), behind a one-entry directory.
Bytes Ico(const Pixels& colours, int bpp, const Pixels& mask, const std::vector<RGBQUAD>& table = {}) {
  Bytes img(40);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = colours.w;
  h.biHeight = colours.h * 2;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  std::memcpy(img.data(), &h, 40);
  // Table entries go between the header and the pixels, four bytes each with blue first. biClrUsed
  // stays 0, which means a full table: a picture of 4 bits needs 16 entries and one of 8 bits
  // needs 256.
  for (const RGBQUAD& q : table) img.insert(img.end(), reinterpret_cast<const BYTE*>(&q), reinterpret_cast<const BYTE*>(&q) + 4);
  Bytes x = Pack(colours, bpp), a = Pack(mask, 1);
  img.insert(img.end(), x.begin(), x.end());
  img.insert(img.end(), a.begin(), a.end());
  // Six bytes of file header (type 1 is an icon, one image) and then the directory entry. Its
  // width and height have one byte each, so 4096 is stored as 0 and 4097 as 1; the true size of
  // such wide images stands only in the DIB header.
  Bytes f = {0, 0, 1, 0, 1, 0, static_cast<BYTE>(colours.w), static_cast<BYTE>(colours.h), 0, 0, 1, 0,
             static_cast<BYTE>(bpp), 0};
  // The image starts at 22, after the 6-byte header and the 16-byte entry. The two loops append
  // size and offset with the low byte first, which puts the size at byte 14 of the file and the
  // offset at byte 18, where CutIco and the tests patch them.
  const std::uint32_t size = static_cast<std::uint32_t>(img.size()), offset = 22;
  for (int k = 0; k < 4; ++k) f.push_back(static_cast<BYTE>(size >> (8 * k)));
  for (int k = 0; k < 4; ++k) f.push_back(static_cast<BYTE>(offset >> (8 * k)));
  f.insert(f.end(), img.begin(), img.end());
  return f;
}

// 0xAARRGGBB pixels.
Bytes Png(const Pixels& argb) {
  auto s = mfc::Surface::Make(argb.w, argb.h, 32);
  for (int y = 0; y < argb.h; ++y)
    for (int x = 0; x < argb.w; ++x) s->Row32(y)[x] = argb.at(x, y);
  Bytes out;
  EXPECT_TRUE(mfc::EncodePng(*s, true, &out));
  return out;
}

Bytes Bmp24(const Pixels& p) { return BmpFile(p, 24); }

// The icon file without the last `cut` bytes of its image, its directory
// entry's size made to match (or, with keepEntry, still the old size: an
// entry that runs past the file).
Bytes CutIco(Bytes ico, std::size_t cut, bool keepEntry = false) {
  // The mask comes last in the image, so a cut of MaskBytes removes exactly the mask and a larger
  // one reaches into the colours. The icon is taken by value, leaving the caller's bytes as they
  // were. The cut must not exceed the file, or the subtraction wraps.
  ico.resize(ico.size() - cut);
  if (!keepEntry) PutLe32(ico, 14, Le32(ico, 14) - static_cast<std::uint32_t>(cut));
  return ico;
}
// The mask of a w x h icon image: its bytes at the end of the image.
std::size_t MaskBytes(int w, int h) { return static_cast<std::size_t>(Stride(w, 1)) * h; }

// The size fields of a JPEG's frame header, whatever its coding: height,
// then width. The file's data stays that of its own size: a larger picture
// runs out of data, and its scans decode as empty ones.
Bytes JpegSized(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
  // Starts after the two-byte start-of-image marker and hops from segment to segment. A segment's
  // big-endian length counts its own two bytes but not the two of the marker, hence the extra 2 in
  // the step.
  for (std::size_t i = 2; i + 8 < jpeg.size(); i += 2 + static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3])) {
    const std::uint8_t m = jpeg[i + 1];
    // Frame headers use the markers 0xC0 to 0xCF, which cover baseline, progressive and arithmetic
    // coding, except for three: 0xC4 holds Huffman tables, 0xC8 is reserved and 0xCC holds
    // arithmetic conditioning.
    if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
    // Byte i + 4 is the sample precision, so the height begins at i + 5 and the width at i + 7,
    // both with the high byte first.
    jpeg[i + 5] = static_cast<BYTE>(h >> 8);
    jpeg[i + 6] = static_cast<BYTE>(h);
    jpeg[i + 7] = static_cast<BYTE>(w >> 8);
    jpeg[i + 8] = static_cast<BYTE>(w);
    break;
  }
  return jpeg;
}

// Draws a 16 x 8 picture into a 32 x 16 rectangle at (2, 2), so each source pixel covers 2 x 2
// pixels of the surface and the expected colours can be worked out by hand.
TEST_F(Picture, EveryFormatLoadsAndRendersScaled) {
  const Pixels halves = Halves(16, 8);
  const Pixels idx = MakePixels(16, 8, [](int x, int) { return x < 8 ? 0u : 1u; });
  DIBINFO h8 = Header(16, 8, 8);
  // RGBQUAD stores blue first, so these bytes are kLeft, 0xC02010, and the next entry is kRight,
  // 0x1040E0.
  h8.arColors[0] = RGBQUAD{0x10, 0x20, 0xC0, 0};
  h8.arColors[1] = RGBQUAD{0xE0, 0x40, 0x10, 0};
  Bytes bmp8 = BmpFile(idx, 8);
  // The colour table of a BMP with a 40-byte header starts at byte 54, after the 14-byte file
  // header. The 8 bytes replace its first two entries, the only ones that idx uses.
  std::memcpy(bmp8.data() + 54, h8.arColors, 8);
  struct Case {
    const char* what;
    Bytes data;
    int tolerance;
  };
  // Only JPEG is lossy and gets a tolerance. The 32-bit icon is made from Halves, whose alpha
  // bytes are all zero, so this case expects an icon without any alpha or mask to be drawn opaque
  // rather than to vanish.
  const Case cases[] = {
      {"BMP 8 bits", bmp8, 0},
      {"BMP 24 bits", Bmp24(halves), 0},
      {"JPEG", Jpeg(halves), 24},
      {"GIF", Gif(dir_.File("t.gif"), idx, -1), 0},
      {"ICO", Ico(halves, 24, MakePixels(16, 8, [](int, int) { return 0u; })), 0},
      {"ICO 32 bits without its mask (opaque)",
       CutIco(Ico(halves, 32, MakePixels(16, 8, [](int, int) { return 0u; })), MaskBytes(16, 8)), 0},
      {"PNG", Png(MakePixels(16, 8, [](int x, int) { return 0xFF000000u | (x < 8 ? kLeft : kRight); })), 0},
  };
  for (const Case& c : cases) {
    const std::string path = Put("picture", c.data);
    CPicture pic;
    ASSERT_TRUE(pic.Load(CString(path.c_str()))) << c.what;
    EXPECT_EQ(pic.m_Width, 16) << c.what;
    EXPECT_EQ(pic.m_Height, 8) << c.what;
    EXPECT_EQ(pic.m_DataSize, static_cast<LONG>(c.data.size())) << c.what;
    OLE_XSIZE_HIMETRIC hw = 0;
    OLE_YSIZE_HIMETRIC hh = 0;
    pic.m_IPicture->get_Width(&hw);
    pic.m_IPicture->get_Height(&hh);
    EXPECT_EQ(hw, 423) << c.what;  // 16 x 2540 / 96, rounded
    // 8 x 2540 / 96 is 211.67, so 212 tells rounding from truncation; the width, 423.33, would
    // give 423 either way.
    EXPECT_EQ(hh, 212) << c.what;

    MemDc dc(40, 20, 32, kGrey);
    ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(2, 2, 34, 18))) << c.what;
    EXPECT_TRUE(Near(dc.At(2, 2), kLeft, c.tolerance)) << c.what;
    EXPECT_TRUE(Near(dc.At(10, 10), kLeft, c.tolerance)) << c.what;
    EXPECT_TRUE(Near(dc.At(25, 10), kRight, c.tolerance)) << c.what;
    if (c.tolerance == 0) {  // the edge between the halves, where JPEG blurs
      // Source column 7, the last of the left half, lands on x = 2 + 14 and 2 + 15, that is 16 and
      // 17; column 8 begins at 18.
      EXPECT_TRUE(Near(dc.At(17, 10), kLeft)) << c.what;
      EXPECT_TRUE(Near(dc.At(18, 10), kRight)) << c.what;
    }
    // The rectangle's right and bottom edges are exclusive: (33, 17) is its last pixel, while (34,
    // 18) and (1, 1) lie just outside and must keep the background.
    EXPECT_TRUE(Near(dc.At(33, 17), kRight, c.tolerance)) << c.what;
    EXPECT_EQ(dc.At(1, 1), kGrey) << c.what;
    EXPECT_EQ(dc.At(34, 18), kGrey) << c.what;
  }
  EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Picture, TransparentPixelsLeaveTheDestination) {
  // The left column is transparent in each.
  const Pixels idx = MakePixels(4, 4, [](int x, int) { return x == 0 ? 2u : 1u; });
  const Pixels mask = MakePixels(4, 4, [](int x, int) { return x == 0 ? 1u : 0u; });
  // Index 2, used in the left column, stays black here. If the mask were ignored, the icon would
  // paint black there instead of leaving the grey.
  std::vector<RGBQUAD> table(16, RGBQUAD{0, 0, 0, 0});
  table[1] = RGBQUAD{0xE0, 0x40, 0x10, 0};
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"GIF", Gif(dir_.File("t.gif"), idx, 2)},
      {"ICO 4 bits with a mask", Ico(idx, 4, mask, table)},
      {"ICO 32 bits with alpha",
       Ico(MakePixels(4, 4, [](int x, int) { return x == 0 ? 0u : 0xFF000000u | kRight; }), 32,
           MakePixels(4, 4, [](int, int) { return 0u; }))},

      {"PNG", Png(MakePixels(4, 4, [](int x, int) { return x == 0 ? 0x00FFFFFFu : 0xFF000000u | kRight; }))},
  };
  for (const Case& c : cases) {
    CPicture pic;
    ASSERT_TRUE(pic.Load(CString(Put("t", c.data).c_str()))) << c.what;
    MemDc dc(8, 8, 32, kGrey);
    ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(0, 0, 8, 8))) << c.what;
    // The 4 x 4 picture is drawn at twice its size, so the transparent source column covers x = 0
    // and 1 and the opaque colour starts at x = 2.
    EXPECT_EQ(dc.At(0, 3), kGrey) << c.what;
    EXPECT_EQ(dc.At(1, 7), kGrey) << c.what;
    EXPECT_TRUE(Near(dc.At(2, 0), kRight)) << c.what;
    EXPECT_TRUE(Near(dc.At(7, 7), kRight)) << c.what;
  }
  // Half alpha blends.
  CPicture pic;
  ASSERT_TRUE(pic.Load(CString(Put("half.png", Png(MakePixels(2, 2, [](int, int) { return 0x80FFFFFFu; }))).c_str())));
  MemDc dc(2, 2, 32, RGB(0, 0, 0));
  ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(0, 0, 2, 2)));
  // White at alpha 0x80 over black gives 255 x 128 / 255 = 128, or 0x80 in each channel; the
  // tolerance of 2 allows for the rounding of the blend.
  EXPECT_TRUE(Near(dc.At(1, 1), 0x808080, 2));
}

TEST_F(Picture, PicturesOf4096OnASideLoad) {
  const Pixels row = MakePixels(4096, 1, [](int x, int) { return x < 2048 ? 0u : 1u; });
  const std::pair<const char*, Bytes> cases[] = {
      {"BMP", Bmp24(Halves(4096, 1))},
      {"JPEG", Jpeg(Halves(4096, 8))},
      {"GIF", Gif(dir_.File("w.gif"), row, -1)},
      {"ICO", Ico(Halves(4096, 1), 24, MakePixels(4096, 1, [](int, int) { return 0u; }))},
      {"PNG", Png(MakePixels(4096, 1, [](int x, int) { return 0xFF000000u | (x < 2048 ? kLeft : kRight); }))},
  };
  for (const auto& [what, data] : cases) {
    CPicture pic;
    ASSERT_TRUE(pic.Load(CString(Put("wide", data).c_str()))) << what;
    EXPECT_EQ(pic.m_Width, 4096) << what;
    // Eight pixels stand for 4096 columns, 512 each. The samples at x = 1 and x = 6 lie well
    // inside their halves, so neither the scaling nor JPEG's blur at the middle reaches them.
    MemDc dc(8, 2, 32, kGrey);
    ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(0, 0, 8, 1))) << what;
    EXPECT_TRUE(Near(dc.At(1, 0), kLeft, 24)) << what;
    EXPECT_TRUE(Near(dc.At(6, 0), kRight, 24)) << what;
  }
}

TEST_F(Picture, APngOfMoreThan4096OnASideIsRefusedBeforeItsPixelsAreMade) {
  // A file of 4096 on a side gets its pixels made before its data turns out
  // to be too short; a larger one is refused on its header alone.
  struct Case {
    std::uint32_t w, h;
    bool beforePixels;
  };
  const Case cases[] = {{4096, 1, false}, {1, 4096, false}, {4097, 1, true}, {1, 4097, true}, {5000, 5000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Bytes png = gdi_test::PngDeclaring(c.w, c.h);
    CPicture pic;
    // Starts as TRUE so that the later check can only pass if the call really returned FALSE.
    BOOL loaded = TRUE;
    std::size_t largest = 0;
    {
      // The watch has a scope of its own around the load, which keeps the allocations of the
      // test's messages out of the figure; Largest is read before the watch ends.
      alloc_watch::Watch watch;
      loaded = pic.LoadPictureData(png.data(), static_cast<int>(png.size()));
      largest = watch.Largest();
    }
    EXPECT_FALSE(loaded);
    // The pixels need four bytes each: 16388 for 4097 x 1 and 100,000,000 for 5000 x 5000. If the
    // largest single allocation stayed below that, the pixel buffer was never asked for.
    EXPECT_EQ(largest < std::size_t{c.w} * c.h * 4, c.beforePixels) << largest;
  }
}

TEST_F(Picture, AJpegOfMoreThanAHundredScansIsRefused) {
  // Every scan, even one without data, costs a pass over all the picture's
  // coefficients: a hundred scans are taken, more are not.
  const Bytes progressive = Jpeg(Halves(16, 8), true);
  const int scans = ScanCount(progressive);
  // More than one scan shows that the encoder really wrote a progressive file, which the added
  // scans rely on.
  ASSERT_GT(scans, 1);
  struct Case {
    const char* what;
    int copies;
    bool loads;
  };
  // The number of copies is derived from the file's own scan count, so the totals are exactly 100
  // and 101 on the two sides of the limit, however many scans the encoder writes.
  const Case cases[] = {
      {"as written", 0, true},
      {"100 scans", 100 - scans, true},
      {"101 scans", 101 - scans, false},
      {"5000 scans", 5000 - scans, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = WithEmptyScans(progressive, c.copies);
    ASSERT_EQ(ScanCount(data), scans + c.copies);
    CPicture pic;
    EXPECT_EQ(pic.LoadPictureData(data.data(), static_cast<int>(data.size())) != FALSE, c.loads);
    if (!c.loads) {
      EXPECT_EQ(pic.m_IPicture, nullptr);
      continue;
    }
    // Drawn at its own size, with samples at x = 2 and x = 13 that keep away from the edge at x =
    // 8, where the lossy coding mixes the two colours.
    MemDc dc(16, 8, 32, kGrey);
    ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(0, 0, 16, 8)));
    EXPECT_TRUE(Near(dc.At(2, 4), kLeft, 24));
    EXPECT_TRUE(Near(dc.At(13, 4), kRight, 24));
  }
  EXPECT_TRUE(sink_.boxes.empty());
}

// The left and right halves of the largest picture.
std::uint32_t LargestHalves(int x, int) { return x < kMaxPictureSide / 2 ? kLeft : kRight; }

TEST_F(Picture, StandardProgressionsOfTheLargestPictureLoad) {
  // libjpeg's own progressions (10 scans for colour, 6 for grey), in the
  // colour resolutions and codings encoders write.
  struct Case {
    const char* what;
    jpegtest::JpegKind kind;
  };
  const Case cases[] = {
      {"colour at full resolution", {.progressive = true, .fullColour = true}},
      {"grey", {.progressive = true, .grey = true}},
      {"arithmetic-coded colour", {.progressive = true, .arith = true}},
      {"arithmetic-coded colour at full resolution", {.progressive = true, .arith = true, .fullColour = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Encodes the full size rather than patching a header, so the decoder has real data to work
    // through for the whole picture.
    Bytes data = jpegtest::Jpeg(kMaxPictureSide, kMaxPictureSide, LargestHalves, c.kind);
    CPicture pic;
    ASSERT_TRUE(pic.LoadPictureData(data.data(), static_cast<int>(data.size())));
    OLE_XSIZE_HIMETRIC w = 0;
    pic.m_IPicture->get_Width(&w);
    EXPECT_EQ(w, MulDiv(kMaxPictureSide, 2540, 96));
    MemDc dc(8, 8, 32, kGrey);
    ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(0, 0, 8, 8)));
    // The grey picture is expected to show the low byte of the colour in all three channels:
    // kLeft, 0xC02010, becomes 0x101010.
    const std::uint32_t grey = kLeft & 0xFF, left = c.kind.grey ? grey << 16 | grey << 8 | grey : kLeft;
    EXPECT_TRUE(Near(dc.At(1, 4), left, 24));
  }
}

TEST_F(Picture, AJpegThatCostsMoreWorkThanTheLargestPicturesIsRefused) {
  // Empty scans of the largest picture: each one a pass over all its blocks
  // of coefficients, far more in all than the standard progression's few;
  // and arithmetic-coded data beyond what the largest photographs take,
  // each byte of it slow to decode.
  const auto emptyScans = [](const jpegtest::JpegKind& kind) {
    // Encoding 16 x 16 pixels is quick; JpegSized then makes the header claim the largest size, so
    // the file stays small while each scan costs a pass over the whole claimed picture. With the
    // 10 scans of the colour progression, the 50 added ones make the 60 of the case names.
    const Bytes small = jpegtest::Jpeg(16, 16, LargestHalves, kind);
    return WithEmptyScans(JpegSized(small, kMaxPictureSide, kMaxPictureSide), 50);
  };
  // A picture of noise at full quality, its largest scan repeated up to
  // 10 MB of data.
  const auto noisy = [](const jpegtest::JpegKind& kind) {
    // The fixed seed makes the noise, and so the file, the same on each run.
    std::mt19937 rng(5);
    const auto noise = [&rng](int, int) { return static_cast<std::uint32_t>(rng()) & 0xFFFFFF; };
    return jpegtest::WithLargestScanRepeated(jpegtest::Jpeg(512, 512, noise, kind), 10u << 20);
  };
  struct Case {
    const char* what;
    Bytes data;
    bool loads;
  };
  // The two noise cases differ only in their entropy coding and have opposite results: the amount
  // of data alone does not cause the refusal, its coding does.
  const Case cases[] = {
      {"60 scans, Huffman-coded", emptyScans({.progressive = true}), false},
      {"60 scans, arithmetic-coded", emptyScans({.progressive = true, .arith = true}), false},
      {"10 MB of Huffman-coded noise", noisy({.progressive = true, .fullColour = true, .quality = 100}), true},
      {"10 MB of arithmetic-coded noise",
       noisy({.progressive = true, .arith = true, .fullColour = true, .quality = 100}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.data.size(), 0u);
    // The case is const, so the load gets a writable copy of the bytes.
    Bytes data = c.data;
    CPicture pic;
    EXPECT_EQ(pic.LoadPictureData(data.data(), static_cast<int>(data.size())) != FALSE, c.loads) << data.size() << " bytes";
    EXPECT_EQ(pic.m_IPicture != nullptr, c.loads);
  }
  EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Picture, AnArithmeticCodedJpegGetsTheWorkOfTheLargestStandardProgressionAndNoMore) {
  // Files of the largest picture within every limit of Huffman decoding,
  // and arithmetic-coded within the size cap of such files, refused
  // arithmetic-coded when
  // they ask for more than the standard progression at full-resolution
  // colour does: more passes over blocks (each DC scan of that picture is
  // 3 of the progression's 14 passes over 512 x 512 blocks), or more
  // coefficients (after its DC scan and first band, each refinement of a
  // grey picture whose blocks are full costs 63 coefficients a block; the
  // progression, 447 in all).
  const auto dcScans = [](int scans) {
    return [scans](bool arith) {
      // One interleaved DC scan of the three components, followed by scans - 1 empty repeats. Each
      // scan counts as three passes, one for each component at full resolution: 4 scans make 12,
      // within the 14 of the standard progression, and 5 make 15, beyond it.
      const Bytes dc = jpegtest::FromCoefficients(kMaxPictureSide, false, {{3, {0, 1, 2}, 0, 0, 0, 0}}, arith, 0);
      return WithEmptyScans(dc, scans - 1);
    };
  };
  const auto refinements = [](int scans) {
    return [scans](bool arith) {
      // The fields are the component count, the component indices, the first and last coefficient,
      // and the previous and the new low bit. So this is the DC scan, then coefficients 1 to 63
      // without their lowest bit, then the refinement that adds this bit. Eight scans cost 1 + 7 x
      // 63 = 442 coefficients a block, under 447; nine cost 505.
      const std::vector<jpeg_scan_info> script = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
      return jpegtest::WithLastScanRepeated(jpegtest::FromCoefficients(kMaxPictureSide, true, script, arith, 3), scans);
    };
  };
  struct Case {
    const char* what;
    // Builds the file on demand for the coding asked for, so the same script can be tried both
    // ways and the large files are not all held at once.
    std::function<Bytes(bool arith)> make;
    bool arithLoads;
  };
  const Case cases[] = {
      {"4 DC scans at full resolution: 12 passes", dcScans(4), true},
      {"5 DC scans at full resolution: 15 passes", dcScans(5), false},
      {"grey, 8 scans: 1 + 7 x 63 coefficients", refinements(8), true},
      {"grey, 9 scans: 1 + 8 x 63 coefficients", refinements(9), false},
  };
  for (const Case& c : cases) {
    // What is refused arithmetic-coded loads Huffman-coded.
    for (const bool arith : c.arithLoads ? std::vector<bool>{true} : std::vector<bool>{false, true}) {
      SCOPED_TRACE(std::string(c.what) + (arith ? ", arithmetic-coded" : ", Huffman-coded"));
      Bytes data = c.make(arith);
      if (arith) {
        // Keeps the file under 8 MB, so that a refusal comes from the decoding work it asks for
        // and not from its size.
        ASSERT_LT(data.size(), 8u << 20);
      }
      CPicture pic;
      EXPECT_EQ(pic.LoadPictureData(data.data(), static_cast<int>(data.size())) != FALSE, !arith || c.arithLoads)
          << data.size() << " bytes";
    }
  }
  EXPECT_TRUE(sink_.boxes.empty());
}

// The file loads as a picture of the colours (0x00RRGGBB), drawn exactly.
void ExpectLoadsAs(const std::string& path, const Pixels& colours) {
  CPicture pic;
  // A failed ASSERT here returns from this helper only; the calling test goes on with its next
  // case, and its SCOPED_TRACE tells which case failed.
  ASSERT_TRUE(pic.Load(CString(path.c_str())));
  const int w = colours.w, h = colours.h;
  EXPECT_EQ(pic.m_Width, w);
  EXPECT_EQ(pic.m_Height, h);
  MemDc dc(w, h, 32, kGrey);
  ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CRect(0, 0, w, h)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_TRUE(Near(dc.At(x, y), colours.at(x, y))) << x << ", " << y;
}

TEST_F(Picture, BmpsOfTheLargerHeadersAndBitFieldsLoad) {
  for (const BmpCase& c : LargerHeaderBmps()) {
    SCOPED_TRACE(c.what);
    Pixels colours = c.pixels;
    // Up to 8 bits the case's pixels are table indices, not colours, so each is replaced by its
    // table entry before the drawing is compared.
    if (c.dibBits <= 8)
      for (std::uint32_t& v : colours.v) v = Rgb(TableColour(static_cast<int>(v)));
    ExpectLoadsAs(Put("v5.bmp", c.file), colours);
  }
  EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Picture, RunLengthBmpsLoad) {
  for (const RunLengthCase& c : RunLengthBmps()) {
    SCOPED_TRACE(c.what);
    ExpectLoadsAs(Put("rle.bmp", c.file), c.colours);
  }
  EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Picture, BmpsThatLieInTheirHeadersBitFieldsOrRunsAreRefused) {
  // Each file is tried through both ways in, from disk and from memory, on the same object, so the
  // second attempt also shows that a refused load leaves the object able to refuse again.
  for (const auto& table : {HostileLargerHeaderBmps(), HostileRunLengthBmps()})
    for (auto& [what, data] : table) {
      CPicture pic;
      EXPECT_FALSE(pic.Load(CString(Put("bad.bmp", data).c_str()))) << what;
      EXPECT_EQ(pic.m_IPicture, nullptr) << what;
      Bytes copy = data;
      EXPECT_FALSE(pic.LoadPictureData(copy.data(), static_cast<int>(copy.size()))) << what;
    }
  EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(Picture, APathThatIsNoRegularFileIsRefusedWithoutBlocking) {
  // Opening a FIFO for reading normally waits until a writer opens it, so a plain open of this
  // path would hang the test.
  fifo_test::Fifo fifo(dir_.File("fifo.jpg"));
  ASSERT_TRUE(fifo.made());
  CPicture pic;
  BOOL loaded = TRUE;
  EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] { loaded = pic.Load(CString(fifo.path().c_str())); }));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(pic.m_IPicture, nullptr);
  // Unlike files with unreadable contents, which are refused without a box, a path that is no
  // regular file is reported, once and with its name.
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0].text, "Invalid file: " + fifo.path());
}

TEST_F(Picture, WhatItCannotReadIsRefusedQuietly) {
  Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0x10, 0x27, 0xA0, 0x05, 0, 0, 0, 0, 0, 0};
  wmf.resize(80, 0);
  Bytes hugeGif = Gif(dir_.File("h.gif"), MakePixels(2, 2, [](int, int) { return 0u; }), -1);
  hugeGif[6] = hugeGif[7] = 0x60;  // a 24672 x 24672 screen
  // Bytes 8 and 9 are the screen height with the low byte first: 0xEAEA is 60138 rows.
  hugeGif[8] = hugeGif[9] = 0xEA;
  Bytes hugeJpeg = Jpeg(Halves(16, 8));
  for (std::size_t i = 0; i + 8 < hugeJpeg.size(); ++i)
    if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // the frame header: height, then width
      // Both sizes become 0xFDE8, 65000: the high bytes are set on this line and the low bytes on
      // the next.
      hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFD;
      hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0xE8;
      break;
    }
  Bytes cutJpeg = Jpeg(Halves(16, 8));
  // Forty bytes cannot hold even one quantization table of 64 entries, so the file ends long
  // before any picture data.
  cutJpeg.resize(40);
  Bytes badIco = Ico(Halves(4, 4), 24, MakePixels(4, 4, [](int, int) { return 0u; }));
  // Changes the low byte of the offset from 22 to 240, while the whole file has 126 bytes: 22 of
  // directory, 40 of header, 48 of colours and 16 of mask.
  badIco[18] = 0xF0;  // the image's offset far past the end
  Bytes hugeBmp = Bmp24(Halves(4, 4));
  // Byte 21 is the top byte of the width. At three bytes a pixel, a row of that width takes over 3
  // GB, more than signed 32-bit arithmetic can hold.
  hugeBmp[18 + 3] = 0x40;  // width 1 << 30
  Bytes cutGif = Gif(dir_.File("c.gif"), MakePixels(40, 40, [](int x, int y) { return static_cast<std::uint32_t>((x ^ y) & 3); }), -1);
  cutGif.resize(cutGif.size() / 2);
  // Pixels inside the file: one byte short, the file-size field matching.
  Bytes cutBmp = Bmp24(Halves(4, 4));
  cutBmp.pop_back();
  // The whole file has 54 + 48 = 102 bytes; after the cut its size field says 101. Header and file
  // length agree, so only checking the pixel data against the file's end can find the missing
  // byte.
  PutLe32(cutBmp, 2, static_cast<std::uint32_t>(cutBmp.size()));
  const Pixels four = Halves(4, 4), clear = MakePixels(4, 4, [](int, int) { return 0u; });
  Bytes icoAfterEnd = Ico(four, 24, clear);
  PutLe32(icoAfterEnd, 18, static_cast<std::uint32_t>(icoAfterEnd.size()) + 1);  // the image starts past the end
  // The table is complete, so the 8-bit icon lacks nothing but its mask. Without alpha it cannot
  // do without one, whereas the 32-bit icon without a mask loads in
  // EveryFormatLoadsAndRendersScaled.
  const std::vector<RGBQUAD> table8(256, RGBQUAD{1, 2, 3, 0});
  // Nothing larger than 4096 on a side, however small the file.
  Bytes tinyHugeGif = Gif(dir_.File("t.gif"), MakePixels(2, 2, [](int, int) { return 0u; }), -1);
  tinyHugeGif[6] = tinyHugeGif[8] = 0x00;  // an 8192 x 8192 screen
  tinyHugeGif[7] = tinyHugeGif[9] = 0x20;
  // The cut of MaskBytes(4, 4) + 4 takes the 16 bytes of the mask and the last 32-bit pixel. The
  // cases 4097 wide are well-formed files just one pixel over the limit, one for each format.
  const std::pair<const char*, Bytes> cases[] = {
      {"metafile", wmf},           {"garbage", Bytes(64, 0x5A)}, {"huge GIF screen", hugeGif},
      {"huge JPEG frame", hugeJpeg}, {"cut JPEG", cutJpeg},       {"icon past its end", badIco},
      {"huge BMP", hugeBmp},       {"cut GIF", cutGif},          {"cursor", Bytes{0, 0, 2, 0, 1, 0}},
      {"BMP with its pixels cut", cutBmp},
      {"icon entry running past the file", CutIco(Ico(four, 24, clear), MaskBytes(4, 4), true)},
      {"icon entry starting just past the file", icoAfterEnd},
      {"8-bit icon without its mask", CutIco(Ico(four, 8, clear, table8), MaskBytes(4, 4))},
      {"32-bit icon cut in its colours", CutIco(Ico(four, 32, clear), MaskBytes(4, 4) + 4)},
      {"8192 x 8192 GIF screen in a tiny file", tinyHugeGif},
      {"8192 x 8192 JPEG frame", JpegSized(Jpeg(Halves(16, 8)), 8192, 8192)},
      {"GIF 4097 wide", Gif(dir_.File("w.gif"), MakePixels(4097, 1, [](int, int) { return 0u; }), -1)},
      {"JPEG 4097 wide", Jpeg(Halves(4097, 8))},
      {"BMP 4097 wide", Bmp24(Halves(4097, 1))},
      {"run-length BMP 4097 wide", RunLengthBmp(4097, 1, 8, {0, 1})},
      {"ICO 4097 wide", Ico(Halves(4097, 1), 24, MakePixels(4097, 1, [](int, int) { return 0u; }))},
      {"PNG 4097 wide", Png(MakePixels(4097, 1, [](int, int) { return 0xFF000000u; }))},
  };
  for (const auto& [what, data] : cases) {
    CPicture pic;
    EXPECT_FALSE(pic.Load(CString(Put("bad", data).c_str()))) << what;
    EXPECT_EQ(pic.m_IPicture, nullptr) << what;
    EXPECT_EQ(pic.m_Width, 0) << what;
    EXPECT_EQ(pic.m_Height, 0) << what;
    Bytes copy = data;
    EXPECT_FALSE(pic.LoadPictureData(copy.data(), static_cast<int>(copy.size()))) << what;
  }
  EXPECT_TRUE(sink_.boxes.empty());
  CPicture pic;
  // A null pointer with a positive size and a valid pointer with a size of 0 must both be refused
  // before any byte is read.
  EXPECT_FALSE(pic.LoadPictureData(nullptr, 10));
  BYTE one = 'B';
  EXPECT_FALSE(pic.LoadPictureData(&one, 0));
}

TEST_F(Picture, ResourcesLoadAndFailuresAreShown) {
  const Bytes png = Png(MakePixels(6, 3, [](int, int) { return 0xFF000000u | kLeft; }));
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), "PNG", MAKEINTRESOURCE(300), png.data(), static_cast<DWORD>(png.size())));
  HINSTANCE other = mfc::CreateResourceModule("pictures.dll");
  const Bytes jpeg = Jpeg(Halves(8, 8));
  ASSERT_TRUE(mfc::AddResource(other, "JPG", MAKEINTRESOURCE(7), jpeg.data(), static_cast<DWORD>(jpeg.size())));

  CPicture pic;
  ASSERT_TRUE(pic.Load(300, "PNG"));
  EXPECT_EQ(pic.m_Width, 6);
  EXPECT_EQ(pic.m_Height, 3);
  EXPECT_EQ(pic.m_DataSize, static_cast<LONG>(png.size()));
  ASSERT_TRUE(pic.Load(other, 7, "JPG"));
  EXPECT_EQ(pic.m_Width, 8);
  EXPECT_TRUE(sink_.boxes.empty());

  // The object still holds the JPEG from the load before. A failed load must drop that picture and
  // clear its size rather than leave the old one in place.
  EXPECT_FALSE(pic.Load(301, "PNG"));
  EXPECT_EQ(pic.m_IPicture, nullptr);
  EXPECT_EQ(pic.m_Width, 0);
  EXPECT_EQ(pic.m_Height, 0);
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0].text, "FindResource() Failed\t");
  EXPECT_EQ(sink_.boxes[0].caption, "\xCD\xBC\xC6\xAC\xB4\xED\xCE\xF3");  // 图片错误
  EXPECT_EQ(sink_.boxes[0].type & MB_ICONMASK, MB_ICONERROR);

  EXPECT_FALSE(pic.Load(CString(dir_.File("missing.jpg").c_str())));
  ASSERT_EQ(sink_.boxes.size(), 2u);
  // Only the presence of a message is checked for the missing file, not its wording.
  EXPECT_FALSE(sink_.boxes[1].text.empty());
  mfc::DestroyResourceModule(other);
}

TEST_F(Picture, CopiesShareOnePicture) {
  // Made on the heap so that it can be destroyed before its copies, which shows that each copy
  // holds a reference of its own to the shared picture.
  CPicture* first = new CPicture;
  ASSERT_TRUE(first->Load(CString(Put("a.bmp", Bmp24(Halves(4, 2))).c_str())));
  CPicture copy(*first);
  EXPECT_EQ(copy.m_IPicture, first->m_IPicture);
  EXPECT_EQ(copy.m_Width, 4);
  CPicture assigned;
  // The target already has a picture, so the assignment must release the old one as well as take
  // on the new one.
  ASSERT_TRUE(assigned.Load(CString(Put("b.bmp", Bmp24(Halves(6, 2))).c_str())));
  assigned = *first;
  // Assigning an object to itself must not release the picture it is about to keep.
  assigned = assigned;
  EXPECT_EQ(assigned.m_Width, 4);
  delete first;  // the copies keep the picture
  MemDc dc(4, 2, 32, kGrey);
  EXPECT_TRUE(copy.Show(CDC::FromHandle(dc), CRect(0, 0, 4, 2)));
  EXPECT_TRUE(Near(dc.At(3, 1), kRight));
  // Gives up only this copy's reference: the copy can no longer draw, while assigned still can.
  copy.FreePictureData();
  EXPECT_EQ(copy.m_IPicture, nullptr);
  EXPECT_FALSE(copy.Show(CDC::FromHandle(dc), CRect(0, 0, 4, 2)));
  EXPECT_TRUE(assigned.Show(CDC::FromHandle(dc), CRect(0, 0, 4, 2)));
}

TEST_F(Picture, SaveAsBitmapWritesTheOriginalBytes) {
  // Whatever the method's name says, a JPEG and a PNG also come out byte for byte as they went in,
  // with no conversion to a bitmap.
  for (const Bytes& data : {Jpeg(Halves(8, 8)), Png(MakePixels(3, 3, [](int, int) { return 0x7F123456u; })),
                            Bmp24(Halves(4, 4))}) {
    CPicture pic;
    ASSERT_TRUE(pic.Load(CString(Put("in", data).c_str())));
    ASSERT_TRUE(pic.SaveAsBitmap(CString(dir_.File("out").c_str())));
    EXPECT_EQ(ReadAll(dir_.File("out")), data);
  }
  CPicture empty;
  EXPECT_FALSE(empty.SaveAsBitmap(CString(dir_.File("none").c_str())));
  EXPECT_FALSE(Exists(dir_.File("none")));

  CPicture pic;
  const Bytes big = Bmp24(Halves(64, 64));
  ASSERT_TRUE(pic.Load(CString(Put("big.bmp", big).c_str())));
  // The folder does not exist, so the output file cannot be opened; this failure is shown in a
  // box.
  EXPECT_FALSE(pic.SaveAsBitmap(CString(dir_.File("no/folder.bmp").c_str())));
  ASSERT_EQ(sink_.boxes.size(), 1u);  // the file error
  // A full disk: FALSE and no partial file.
  void (*old)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{}, small{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Starts from the saved limits so that only the soft limit is lowered; a lowered hard limit
  // could not be raised again without privileges. The picture takes 54 + 64 x 64 x 3 = 12342
  // bytes, far above 1000.
  small = saved;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  BOOL ok = pic.SaveAsBitmap(CString(dir_.File("full.bmp").c_str()));
  // Restored before the results are checked, because the limit holds for the whole process and
  // would also stop test output that goes to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Exists(dir_.File("full.bmp")));
}

TEST_F(Picture, MagnifiedShowAndDeviceSizes) {
  CPicture pic;
  ASSERT_TRUE(pic.Load(CString(Put("m.bmp", Bmp24(Halves(6, 4))).c_str())));
  struct Case {
    int mx, my;
    CPoint extra;
    RECT ink;
  };
  // The drawn size is the picture's size times the factor plus the extra. For 6 x 4 at (1, 1), the
  // first case gives 12 x 4 and so the box 1, 1, 13, 5; the second gives 6 + 3 = 9 by 8 + 2 = 10
  // and so 1, 1, 10, 11.
  const Case cases[] = {{2, 1, CPoint(0, 0), RECT{1, 1, 13, 5}}, {1, 2, CPoint(3, 2), RECT{1, 1, 10, 11}}};
  for (const Case& c : cases) {
    MemDc dc(20, 20, 32, kGrey);
    ASSERT_TRUE(pic.Show(CDC::FromHandle(dc), CPoint(1, 1), c.extra, c.mx, c.my));
    RECT ink = dc.InkBox(kGrey);
    EXPECT_TRUE(EqualRect(&ink, &c.ink)) << c.mx << "x" << c.my << ": " << ink.left << "," << ink.top << ","
                                         << ink.right << "," << ink.bottom;
  }
  MemDc dc(4, 4);
  CDC printer;
  printer.Attach(dc);
  printer.m_bPrinting = TRUE;
  EXPECT_TRUE(pic.UpdateSizeOnDC(&printer));
  EXPECT_EQ(pic.m_Width, 6);
  EXPECT_EQ(pic.m_Height, 4);
  // The CDC only borrows the handle. It must be detached before its destructor runs, which would
  // otherwise delete a device context that MemDc owns.
  printer.Detach();
  EXPECT_FALSE(pic.UpdateSizeOnDC(nullptr));
  EXPECT_EQ(pic.m_Width, 0);
  EXPECT_FALSE(pic.Show(nullptr, CRect(0, 0, 1, 1)));
}

TEST_F(Picture, ShowBitmapResourceDrawsAtItsSize) {
  const Pixels p = Halves(6, 2);
  DIBINFO h = Header(6, 2, 24);
  // A bitmap resource is a packed DIB: the info header directly followed by the pixels, without
  // the 14-byte header of a BMP file.
  Bytes packed(40);
  std::memcpy(packed.data(), &h, 40);
  const Bytes bits = Pack(p, 24);
  packed.insert(packed.end(), bits.begin(), bits.end());
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_BITMAP, MAKEINTRESOURCE(520), packed.data(),
                               static_cast<DWORD>(packed.size())));
  CPicture pic;
  MemDc dc(10, 6, 32, kGrey);
  ASSERT_TRUE(pic.ShowBitmapResource(CDC::FromHandle(dc), 520, CPoint(2, 3)));
  // At (2, 3) a 6 x 2 bitmap ends at 8 and 5, both exclusive.
  RECT ink = dc.InkBox(kGrey), want{2, 3, 8, 5};
  EXPECT_TRUE(EqualRect(&ink, &want));
  EXPECT_TRUE(Near(dc.At(2, 3), kLeft));
  EXPECT_TRUE(Near(dc.At(7, 4), kRight));
  EXPECT_FALSE(pic.ShowBitmapResource(CDC::FromHandle(dc), 521, CPoint(0, 0)));
  EXPECT_FALSE(pic.ShowBitmapResource(nullptr, 520, CPoint(0, 0)));
  // A small run-length resource whose 32-bit copy would pass the drawing
  // core's limit: no bitmap, nothing drawn.
  const Bytes huge = gdi_test::PackedRle8(9000, 9000);
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_BITMAP, MAKEINTRESOURCE(522), huge.data(),
                               static_cast<DWORD>(huge.size())));
  // 9000 x 9000 pixels at four bytes each would take 324,000,000 bytes. The ink box checked
  // afterwards must still be that of the first bitmap.
  EXPECT_FALSE(pic.ShowBitmapResource(CDC::FromHandle(dc), 522, CPoint(0, 0)));
  ink = dc.InkBox(kGrey);
  EXPECT_TRUE(EqualRect(&ink, &want));
}

// A 200 x 30 strip of four 50-pixel slices of colours C0..C3, each with a
// magenta left quarter.
const std::uint32_t kSlice[4] = {0x102030, 0x20A040, 0x3040C0, 0xF0E010};
// The magenta part is 12 columns wide, the quarter of 50 rounded down: column 61 (61 % 50 = 11) is
// still magenta and column 62 is the first in the colour of slice 1.
Pixels Strip() {
  return MakePixels(200, 30, [](int x, int) { return x % 50 < 12 ? 0xFF00FFu : kSlice[x / 50]; });
}

TEST_F(Picture, StripSlices) {
  const Bytes strip = Bmp24(Strip());
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), "STRIP", MAKEINTRESOURCE(600), strip.data(),
                               static_cast<DWORD>(strip.size())));
  struct Case {
    const char* what;
    int slices;  // 0: from the file
    int sliceWidth;
  };
  // A negative count selects the load from a file, which yields four slices of 50. The others go
  // to the resource load: 200 / 3 is cut to 66, and a count of 0 gives one slice of the full width
  // instead of a division by zero.
  const Case cases[] = {{"file", -1, 50}, {"three slices", 3, 66}, {"one slice", 1, 200}, {"no slices", 0, 200}};
  for (const Case& c : cases) {
    CBmpView view;
    ASSERT_TRUE(c.slices < 0 ? view.LoadBitmapA(CString(Put("strip.bmp", strip).c_str()))
                             : view.LoadBitmapA(600, "STRIP", static_cast<UINT>(c.slices)))
        << c.what;
    EXPECT_EQ(view.GetWidth(), 200) << c.what;
    EXPECT_EQ(view.GetHeight(), 30) << c.what;
    EXPECT_EQ(view.GetSliceWidth(), c.sliceWidth) << c.what;
  }
}

TEST_F(Picture, ASliceDrawsWithItsTransparentColour) {
  CBmpView view;
  ASSERT_TRUE(view.LoadBitmapA(CString(Put("strip.bmp", Bmp24(Strip())).c_str())));
  // A destination with a pattern of its own, so that "untouched" is seen.
  MemDc dc(80, 40, 32, kGrey);
  // The factors keep the channels below 256 (79 x 3 = 237 and 39 x 5 = 195), so no value wraps and
  // no two pixels have the same colour; a pixel copied to the wrong place would show.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) SetPixel(dc, x, y, RGB(x * 3, y * 5, 77));
  // The slices are drawn over one another at the same place, so the comparison needs a new
  // snapshot before each draw. The transparent columns must still show the first pattern after the
  // last slice.
  for (int slice = 0; slice < 4; ++slice) {
    MemDc before(80, 40);
    BitBlt(before, 0, 0, 80, 40, dc, 0, 0, SRCCOPY);
    view.Draw(CDC::FromHandle(dc), slice, 10, 5, kMagenta);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) {
        // A slice of 50 x 30 at (10, 5) covers x from 10 to 59 and y from 5 to 34; its first 12
        // columns, x from 10 to 21, are the magenta ones. The ASSERTs below stop at the first
        // wrong pixel instead of reporting up to 3200 of them.
        const bool inside = x >= 10 && x < 60 && y >= 5 && y < 35;
        const bool transparent = inside && x - 10 < 12;
        if (!inside || transparent)
          ASSERT_EQ(dc.At(x, y), before.At(x, y)) << "slice " << slice << " at " << x << "," << y;
        else
          ASSERT_TRUE(Near(dc.At(x, y), kSlice[slice])) << "slice " << slice << " at " << x << "," << y;
      }
  }
}

}  // namespace

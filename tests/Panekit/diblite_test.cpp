// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../platform/mfc/base/fifo_test_util.h"
#include "Panekit/image/DIBLite.h"
#include "image_test_util.h"
#include "mfc/afxapp.h"
#include "mfc/resource.h"
#include "mfc/testing.h"

using namespace imgtest;
using gdi_test::MemDc;

namespace {

// Gives a test its own directory for the files it writes and resets the window layer's thread
// state before and after it, so that windows or resources of one test do not reach the next.
class DIBLite : public ::testing::Test {
 protected:
  void SetUp() override { mfc::testing::ResetThread(); }
  void TearDown() override { mfc::testing::ResetThread(); }
  TempDir dir_;
};

// Records message boxes instead of showing them.
class BoxSink : public mfc::MessageBoxSink {
 public:
  // Installs itself and remembers the sink before it, which the destructor puts back. Nested sinks
  // must therefore end in reverse order, as locals do.
  BoxSink() { prev_ = mfc::SetMessageBoxSink(this); }
  ~BoxSink() override { mfc::SetMessageBoxSink(prev_); }
  int Show(HWND, LPCSTR text, LPCSTR, UINT) override {
    // A null text becomes an empty entry, since a std::string must not be built from a null
    // pointer.
    texts.emplace_back(text ? text : "");
    return IDOK;
  }
  std::vector<std::string> texts;

 private:
  mfc::MessageBoxSink* prev_;
};

// A repeatable image whose values fit the depth: table indices up to 8 bits, otherwise 0xRRGGBB.
// The mask for 32 bits also leaves the fourth byte zero. Neighbouring pixels and rows mostly
// differ, so a shifted or flipped row shows up.
Pixels Pattern(int w, int h, int bpp) {
  const std::uint32_t mask = bpp >= 24 ? 0xFFFFFF : (1u << bpp) - 1;
  return MakePixels(w, h, [&](int x, int y) {
    // At 24 bits, pixel (2, 1) gives 74 + 91 = 165 in the green byte and (2 ^ 1) * 5 = 15 in the
    // blue one, 0xA50F. At 4 bits, pixel (2, 3) gives 6 + 15 + 6 = 27, cut to 11.
    return bpp >= 24 ? static_cast<std::uint32_t>((x * 37 + y * 91) << 8 | (x ^ y) * 5) & mask
                     : static_cast<std::uint32_t>(x * 3 + y * 5 + x * y) & mask;
  });
}

// Overwrites a field at a byte offset counted from the start of the file, where the info header
// begins at 14. The offset is not checked, so the file must already reach past the field.
void Put32(Bytes& f, std::size_t at, std::uint32_t v) { std::memcpy(f.data() + at, &v, 4); }
void Put16(Bytes& f, std::size_t at, std::uint16_t v) { std::memcpy(f.data() + at, &v, 2); }

TEST_F(DIBLite, LoadRefusesHostileHeadersAndLeavesTheObjectEmpty) {
  // A valid 8-bit 7 x 5 file, then one fault at a time.
  const Bytes good = BmpFile(Pattern(7, 5, 8), 8);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  // The base file is 14 + 40 bytes of headers and a table of 1024, then five rows of 8 bytes from
  // offset 1078 on, 1118 in all. That sets the limits used here: 53 bytes is one short of both
  // headers, and a height of 6 would need 48 bytes of pixels where 40 exist.
  const Case cases[] = {
      {"empty file", [](Bytes& f) { f.clear(); }},
      {"13 bytes", [](Bytes& f) { f.resize(13); }},
      {"no info header", [](Bytes& f) { f.resize(53); }},
      {"type BA", [](Bytes& f) { f[1] = 'A'; }},
      {"header size 108", [](Bytes& f) { Put32(f, 14, 108); }},
      {"header size 124", [](Bytes& f) { Put32(f, 14, 124); }},
      {"core header", [](Bytes& f) { Put32(f, 14, 12); }},
      {"two planes", [](Bytes& f) { Put16(f, 26, 2); }},
      {"2 bits", [](Bytes& f) { Put16(f, 28, 2); }},
      {"0 bits", [](Bytes& f) { Put16(f, 28, 0); }},
      {"RLE8 over plain pixels", [](Bytes& f) { Put32(f, 30, BI_RLE8); }},
      {"bit fields", [](Bytes& f) { Put32(f, 30, BI_BITFIELDS); }},
      {"257 colours at 8 bits", [](Bytes& f) { Put32(f, 46, 257); }},
      {"zero width", [](Bytes& f) { Put32(f, 18, 0); }},
      {"negative width", [](Bytes& f) { Put32(f, 18, static_cast<std::uint32_t>(-7)); }},
      {"huge width", [](Bytes& f) { Put32(f, 18, 0x7FFFFFFF); }},
      {"too many pixels", [](Bytes& f) { Put32(f, 18, 16384); Put32(f, 22, 16384); Put16(f, 28, 32); }},
      {"pixels past the end", [](Bytes& f) { Put32(f, 22, 6); }},
      {"offset past the end", [](Bytes& f) { Put32(f, 10, 0x7FFFFFF0); }},
      {"offset inside the headers", [](Bytes& f) { Put32(f, 10, 20); }},
      {"file-size field past the file", [](Bytes& f) { Put32(f, 2, static_cast<std::uint32_t>(f.size()) + 1); }},
      {"cut in the colour table", [](Bytes& f) { f.resize(54 + 100); }},
      {"cut in the pixels", [](Bytes& f) { f.resize(f.size() - 1); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that a refusal has exactly one cause.
    Bytes f = good;
    c.spoil(f);
    const std::string path = dir_.File("hostile.bmp");
    WriteAll(path, f);
    CDIBLite dib;
    EXPECT_FALSE(dib.Load(path.c_str())) << c.what;
    // A refused file must also leave nothing half made: no section, no size and no pixel pointer.
    EXPECT_EQ(dib.GetSafeHandle(), nullptr) << c.what;
    EXPECT_EQ(dib.GetWidth(), 0) << c.what;
    EXPECT_EQ(dib.GetDIBits(), nullptr) << c.what;
  }
  WriteAll(dir_.File("good.bmp"), good);
  CDIBLite dib;
  // The unspoiled file loads, which shows that the refusals above come from the changes and not
  // from the base file.
  EXPECT_TRUE(dib.Load(dir_.File("good.bmp").c_str()));
  EXPECT_FALSE(dib.Load(dir_.File("missing.bmp").c_str()));
  EXPECT_FALSE(dib.Load(nullptr));
}

TEST_F(DIBLite, LoadReadsTheLargerHeadersAndBitFields) {
  for (const BmpCase& c : LargerHeaderBmps()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("v5.bmp");
    WriteAll(path, c.file);
    CDIBLite dib;
    ASSERT_TRUE(dib.Load(path.c_str()));
    EXPECT_EQ(dib.GetBitCount(), c.dibBits);
    EXPECT_EQ(PixelsOf(dib), c.pixels);
    if (c.dibBits <= 8) {
      const RGBQUAD want = TableColour(200);
      // An entry far into the table is compared. If the table were read from the place that fits
      // the 40-byte header, its contents would be shifted and this entry wrong.
      EXPECT_EQ(std::memcmp(&reinterpret_cast<DIBINFO*>(dib.GetBitmapInfoHeader())->arColors[200], &want, 4), 0);
    }
  }
}

TEST_F(DIBLite, LoadReadsRunLengthFiles) {
  for (const RunLengthCase& c : RunLengthBmps()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("rle.bmp");
    WriteAll(path, c.file);
    CDIBLite dib;
    ASSERT_TRUE(dib.Load(path.c_str()));
    EXPECT_EQ(dib.GetBitCount(), c.bits);
    // The runs are expanded while loading, so the object's header has to describe plain pixels and
    // no longer the file's compression.
    EXPECT_EQ(dib.GetBitmapInfoHeader()->biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(ColoursOf(dib), c.colours);
  }
}

TEST_F(DIBLite, LoadRefusesLiesInTheHeadersBitFieldsAndRuns) {
  for (const auto& table : {HostileLargerHeaderBmps(), HostileRunLengthBmps()})
    for (const auto& [what, data] : table) {
      const std::string path = dir_.File("hostile.bmp");
      WriteAll(path, data);
      CDIBLite dib;
      EXPECT_FALSE(dib.Load(path.c_str())) << what;
      EXPECT_EQ(dib.GetSafeHandle(), nullptr) << what;
    }
}

TEST_F(DIBLite, LoadRefusesAPathThatIsNoRegularFileWithoutBlocking) {
  fifo_test::Fifo fifo(dir_.File("fifo.bmp"));
  ASSERT_TRUE(fifo.made());
  CDIBLite dib;
  // Starts as TRUE, so the check below also fails if the load never finishes.
  BOOL loaded = TRUE;
  // Opening a FIFO for reading normally waits for a writer. A plain open of this path would
  // therefore hang the calling thread.
  EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] { loaded = dib.Load(fifo.path().c_str()); }));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(dib.GetSafeHandle(), nullptr);
}

TEST_F(DIBLite, LoadAcceptsWhatWritersLeave) {
  struct Case {
    const char* what;
    int bpp, tableEntries;
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"zero file-size field", 8, 256, [](Bytes& f) { Put32(f, 2, 0); }},
      {"trailing bytes", 4, 16, [](Bytes& f) { f.resize(f.size() + 9, 0xEE); }},
      {"24 bits without a table", 24, 0, nullptr},
      {"32 bits", 32, 0, nullptr},
      {"1 bit", 1, 2, nullptr},
  };
  for (const Case& c : cases) {
    const Pixels p = Pattern(7, 5, c.bpp);
    Bytes f = BmpFile(p, c.bpp, c.tableEntries);
    // A case without a change holds an empty std::function, which would throw if called.
    if (c.change) c.change(f);
    WriteAll(dir_.File("ok.bmp"), f);
    CDIBLite dib;
    ASSERT_TRUE(dib.Load(dir_.File("ok.bmp").c_str())) << c.what;
    EXPECT_EQ(dib.GetBitCount(), c.bpp) << c.what;
    EXPECT_EQ(PixelsOf(dib), p) << c.what;
  }
}

TEST_F(DIBLite, TheColourTableHasTheUsedColourCount) {
  // Three colours used at 8 bits: three entries read, the other 253 zero.
  const Pixels p = MakePixels(4, 3, [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); });
  Bytes f = BmpFile(p, 8, 3);
  // The header says three colours and the file holds three, so the pixels start right after 12
  // bytes of table. A reader that assumed 256 entries would take pixels for colours.
  Put32(f, 46, 3);
  WriteAll(dir_.File("three.bmp"), f);
  CDIBLite dib;
  ASSERT_TRUE(dib.Load(dir_.File("three.bmp").c_str()));
  const RGBQUAD* t = reinterpret_cast<DIBINFO*>(dib.GetBitmapInfoHeader())->ColorTable();
  for (int i = 0; i < 256; ++i) {
    RGBQUAD want = i < 3 ? TableColour(i) : RGBQUAD{0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&t[i], &want, 4), 0) << i;
  }
  // A header handed over in memory with only its used colours behind it is
  // read no further (ASan watches the end of the block).
  const Bytes bits = Pack(p, 8);
  // Exactly 52 bytes on the heap, the header and three colours. The copy below cuts the larger
  // DIBINFO down to that size, so biClrUsed has to be set before it.
  std::vector<std::uint8_t> info(40 + 3 * 4);
  DIBINFO h = Header(4, 3, 8);
  h.biClrUsed = 3;
  std::memcpy(info.data(), &h, info.size());
  CDIBLite mem;
  EXPECT_TRUE(mem.SetBitmap(reinterpret_cast<const BITMAPINFO*>(info.data()), bits.data()));
  EXPECT_EQ(PixelsOf(mem), p);
}

TEST_F(DIBLite, SetBitmapRefusesWhatLoadRefuses) {
  // Far more than the 16 bytes that a 4 x 4 image at 4 bits needs, so a refusal can only come from
  // the header.
  const Bytes bits(4096, 0);
  struct Case {
    const char* what;
    std::function<void(DIBINFO&)> spoil;
  };
  const Case cases[] = {
      {"top-down", [](DIBINFO& h) { h.biHeight = -4; }},
      {"RLE4", [](DIBINFO& h) { h.biCompression = BI_RLE4; }},
      {"planes", [](DIBINFO& h) { h.biPlanes = 0; }},
      {"bits", [](DIBINFO& h) { h.biBitCount = 7; }},
      {"17 colours at 4 bits", [](DIBINFO& h) { h.biClrUsed = 17; }},
      {"small header", [](DIBINFO& h) { h.biSize = 12; }},
  };
  for (const Case& c : cases) {
    DIBINFO h = Header(4, 4, 4);
    c.spoil(h);
    CDIBLite dib;
    EXPECT_FALSE(dib.SetBitmap(h, bits.data())) << c.what;
    EXPECT_EQ(dib.GetSafeHandle(), nullptr) << c.what;
  }
  CDIBLite dib;
  DIBINFO h = Header(4, 4, 4);
  EXPECT_FALSE(dib.SetBitmap(h, nullptr));
  // The cast picks the overload, as a bare null would fit more than one.
  EXPECT_FALSE(dib.SetBitmap(static_cast<const BITMAPINFO*>(nullptr), bits.data()));
}

TEST_F(DIBLite, SaveWritesTheSectionExactly) {
  // Up to 8 bits the pixel offset is 54 + 4 * 2^bpp, giving 62, 118 and 1078; above that there is
  // no table and it is 54. The widths lie on both sides of a four-byte row boundary.
  struct Case {
    int bpp, w;
    DWORD offset;
  };
  const Case cases[] = {{1, 1, 62},  {1, 33, 62},  {4, 7, 118},  {4, 8, 118},  {8, 1, 1078},
                        {8, 33, 1078}, {24, 7, 54}, {24, 8, 54}, {32, 33, 54}};
  for (const Case& c : cases) {
    const Pixels p = Pattern(c.w, 5, c.bpp);
    CDIBLite dib;
    ASSERT_TRUE(Fill(dib, p, c.bpp));
    const std::string path = dir_.File("save.bmp");
    ASSERT_TRUE(dib.Save(path.c_str()));
    const Bytes f = ReadAll(path);
    Bmp b;
    ASSERT_TRUE(ReadBmp(f, &b)) << c.bpp << "x" << c.w;
    // Rows are padded to four bytes: 33 pixels at 8 bits take 36 bytes a row and 180 for the five
    // rows; 7 pixels at 24 bits take 21, padded to 24.
    const DWORD image = static_cast<DWORD>(Stride(c.w, c.bpp) * 5);
    EXPECT_EQ(b.pixelOffset, c.offset) << c.bpp;
    EXPECT_EQ(b.fileSize, c.offset + image) << c.bpp;
    EXPECT_EQ(f.size(), c.offset + image) << c.bpp;
    EXPECT_EQ(b.info.biSizeImage, image) << c.bpp;
    EXPECT_EQ(b.pixels, p) << c.bpp << "x" << c.w;
    for (std::size_t i = 0; i < b.table.size(); ++i) {
      const RGBQUAD want = TableColour(static_cast<int>(i));
      EXPECT_EQ(std::memcmp(&b.table[i], &want, 4), 0) << c.bpp << " entry " << i;
    }
    // ReadBmp has checked the file on its own; loading it back also shows that Save and Load agree
    // with each other.
    CDIBLite back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(PixelsOf(back), p);
  }
}

TEST_F(DIBLite, AnImageSizeFieldLargerThanTheSectionIsCutToIt) {
  const Pixels p = Pattern(7, 5, 8);
  Bytes f = BmpFile(p, 8);
  Put32(f, 34, 100000);  // biSizeImage far beyond the 8 x 5 section
  // The file itself grows as well, so there are extra bytes that a copy following the header's
  // figure could pick up.
  f.resize(f.size() + 64, 0xAB);
  WriteAll(dir_.File("big.bmp"), f);
  CDIBLite dib;
  ASSERT_TRUE(dib.Load(dir_.File("big.bmp").c_str()));
  EXPECT_EQ(dib.GetImageSize(), 8u * 5u);
  ASSERT_TRUE(dib.Save(dir_.File("out.bmp").c_str()));
  // 1078 bytes before the pixels and 40 of pixels: neither the false size nor the 64 trailing
  // bytes reach the saved file.
  EXPECT_EQ(ReadAll(dir_.File("out.bmp")).size(), 1078u + 40u);

  // Handed over in memory, a larger figure copies no more than the section.
  DIBINFO h = Header(7, 5, 8);
  h.biSizeImage = 1 << 20;
  // Only 40 bytes exist here against the megabyte claimed, so a copy by the claimed size would
  // read past the block and ASan would stop it.
  const Bytes bits = Pack(p, 8);
  CDIBLite mem;
  ASSERT_TRUE(mem.SetBitmap(h, bits.data()));
  EXPECT_EQ(mem.GetImageSize(), bits.size());
}

TEST_F(DIBLite, AnEmptyObjectWritesNothing) {
  CDIBLite dib;
  EXPECT_FALSE(dib.Save(dir_.File("a.bmp").c_str()));
  EXPECT_FALSE(dib.SaveRLE8(dir_.File("b.bmp").c_str()));
  EXPECT_FALSE(dib.SaveAsGIF(dir_.File("c.gif").c_str()));
  // Refusing is not enough; the refusal must come before the file is created.
  EXPECT_FALSE(Exists(dir_.File("a.bmp")) || Exists(dir_.File("b.bmp")) || Exists(dir_.File("c.gif")));
  MemDc dc(4, 4);
  EXPECT_FALSE(dib.Draw(CDC::FromHandle(dc), CPoint(0, 0)));
  EXPECT_FALSE(dib.CreatePalette());
}

TEST_F(DIBLite, RunLengthFilesDecodeToTheSectionsIndices) {
  // A fixed seed gives the same noise in each run. The values are drawn once, when the pixels are
  // made, and compared from there.
  std::mt19937 rng(7);
  struct Case {
    const char* what;
    int bpp, w, h;
    std::function<std::uint32_t(int, int)> f;
  };
  // The shapes aim at the limits of the run format. A run length is one byte, so 400 equal pixels
  // need at least two runs, such as 255 and 145. At 4 bits a run repeats a pair of values, so 12,
  // 3, 12, 3 can be one run, and an odd width ends in the middle of a pair.
  const Case cases[] = {
      {"one column", 8, 1, 6, [](int, int y) { return static_cast<std::uint32_t>(y); }},
      {"odd runs", 8, 33, 4, [](int x, int y) { return static_cast<std::uint32_t>((x / 3 + y) % 5); }},
      {"absolute stretches", 8, 33, 3, [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y); }},
      {"runs longer than 255", 8, 600, 2, [](int x, int) { return static_cast<std::uint32_t>(x < 400 ? 9 : 200); }},
      {"noise", 8, 65, 9, [&](int, int) { return static_cast<std::uint32_t>(rng() & 3); }},
      {"4 bits, odd width", 4, 7, 5, [](int x, int y) { return static_cast<std::uint32_t>((x + y) & 15); }},
      {"4 bits, alternating pairs", 4, 33, 3, [](int x, int) { return static_cast<std::uint32_t>(x % 2 ? 3 : 12); }},
      {"4 bits, runs and stretches", 4, 40, 4, [](int x, int y) { return static_cast<std::uint32_t>(x < 20 ? y : x % 16); }},
      {"4 bits, width 8", 4, 8, 8, [](int x, int y) { return static_cast<std::uint32_t>(x == y ? 15 : 0); }},
  };
  for (const Case& c : cases) {
    const Pixels p = MakePixels(c.w, c.h, c.f);
    CDIBLite dib;
    ASSERT_TRUE(Fill(dib, p, c.bpp)) << c.what;
    const std::string path = dir_.File("rle.bmp");
    ASSERT_TRUE(dib.SaveRLE8(path.c_str())) << c.what;
    const Bytes f = ReadAll(path);
    Bmp b;
    ASSERT_TRUE(ReadBmp(f, &b)) << c.what;
    EXPECT_EQ(b.info.biCompression, c.bpp == 8 ? BI_RLE8 : BI_RLE4) << c.what;
    // The full table is written whatever number of colours the image uses: 54 + 64 = 118 at 4
    // bits, 54 + 1024 = 1078 at 8.
    EXPECT_EQ(b.pixelOffset, 54u + 4u * (1u << c.bpp)) << c.what;
    EXPECT_EQ(f.size(), b.pixelOffset + b.info.biSizeImage) << c.what;
    EXPECT_EQ(b.fileSize, f.size()) << c.what;
    EXPECT_EQ(b.pixels, p) << c.what;
    CDIBLite back;
    // A second decoding by the class itself, after ReadBmp has read the same runs.
    ASSERT_TRUE(back.Load(path.c_str())) << c.what;
    EXPECT_EQ(back.GetBitCount(), c.bpp) << c.what;
    EXPECT_EQ(PixelsOf(back), p) << c.what;
  }
}

TEST_F(DIBLite, RunLengthNeedsFourOrEightBitsAndSaysNothingElse) {
  // In place before the saves, so that a message box from any of them would be recorded.
  BoxSink boxes;
  for (int bpp : {1, 24, 32}) {
    CDIBLite dib;
    ASSERT_TRUE(Fill(dib, Pattern(5, 5, bpp), bpp));
    EXPECT_FALSE(dib.SaveRLE8(dir_.File("x.bmp").c_str())) << bpp;
    EXPECT_FALSE(Exists(dir_.File("x.bmp")));
  }
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(DIBLite, HalftonePalette) {
  CPalette pal;
  // A count of 0 gives the full 256 entries. Further down 20 is taken as it is and 300 is cut to
  // 256, with the same palette object filled again each time.
  ASSERT_TRUE(CDIBLite::CreateHalftonePalette(pal, 0));
  ASSERT_EQ(pal.GetEntryCount(), 256);
  PALETTEENTRY e[256];
  ASSERT_EQ(pal.GetPaletteEntries(0, 256, e), 256u);
  struct Case {
    int index;
    BYTE r, g, b;
  };
  // From index 16 on lies a colour cube of six levels in steps of 51, at 16 + r + 6g + 36b. So 17
  // is the first red step, 22 the first green, 52 the first blue, and 16 + 5 + 30 + 180 = 231 is
  // white. The 24 greys from 232 to 255 rise by about 11 each.
  const Case cases[] = {{0, 0, 0, 0},        {1, 255, 255, 255}, {2, 0, 0, 255},     {15, 192, 192, 192},
                        {16, 0, 0, 0},       {17, 51, 0, 0},     {22, 0, 51, 0},     {52, 0, 0, 51},
                        {231, 255, 255, 255}, {232, 0, 0, 0},    {233, 11, 11, 11},  {255, 255, 255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(e[c.index].peRed, c.r) << c.index;
    EXPECT_EQ(e[c.index].peGreen, c.g) << c.index;
    EXPECT_EQ(e[c.index].peBlue, c.b) << c.index;
  }
  ASSERT_TRUE(CDIBLite::CreateHalftonePalette(pal, 20));
  EXPECT_EQ(pal.GetEntryCount(), 20);
  ASSERT_TRUE(CDIBLite::CreateHalftonePalette(pal, 300));
  EXPECT_EQ(pal.GetEntryCount(), 256);
}

TEST_F(DIBLite, PalettesFollowTheColourTable) {
  CDIBLite dib;
  ASSERT_TRUE(Fill(dib, Pattern(4, 4, 8), 8));
  // Made from the section's table when the image was filled.
  CPalette* pal = dib.GetPalette();
  ASSERT_EQ(pal->GetEntryCount(), 256);
  PALETTEENTRY e{};
  pal->GetPaletteEntries(5, 1, &e);
  // Red and blue are both compared because RGBQUAD stores blue first and PALETTEENTRY red first; a
  // plain byte copy would swap them.
  EXPECT_EQ(e.peRed, TableColour(5).rgbRed);
  EXPECT_EQ(e.peBlue, TableColour(5).rgbBlue);

  // A two-entry palette replaces the section's first two colours; the
  // header's copy of the table stays as it was.
  struct {
    // LOGPALETTE declares room for a single entry. This struct has the same layout with a second
    // entry behind it, and the assertion below keeps the two sizes in step: 8 + 4 = 12 bytes.
    WORD version = 0x300, count = 2;
    PALETTEENTRY entries[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  } twoEntries;
  static_assert(sizeof twoEntries == sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
  LOGPALETTE* two = reinterpret_cast<LOGPALETTE*>(&twoEntries);
  EXPECT_TRUE(dib.SetLogPalette(two));
  EXPECT_EQ(dib.GetPalette()->GetEntryCount(), 2);
  MemDc dc(4, 4);
  // The colour table of a section can be read only while the section is selected into a device
  // context. It is taken out again before the object is used further.
  HGDIOBJ old = SelectObject(dc, dib.GetSafeHandle());
  RGBQUAD q[3];
  // Three entries are read for a palette of two, so that the third shows where the replacement
  // stops.
  ASSERT_EQ(GetDIBColorTable(dc, 0, 3, q), 3u);
  SelectObject(dc, old);
  EXPECT_EQ(q[0].rgbRed, 10);
  EXPECT_EQ(q[1].rgbBlue, 60);
  EXPECT_EQ(q[2].rgbRed, TableColour(2).rgbRed);
  EXPECT_EQ(reinterpret_cast<DIBINFO*>(dib.GetBitmapInfoHeader())->arColors[0].rgbRed, TableColour(0).rgbRed);

  // SetPalette of its own palette, a bad count, and the failures of the fill.
  EXPECT_TRUE(dib.SetPalette(dib.GetPalette()));
  EXPECT_EQ(dib.GetPalette()->GetEntryCount(), 2);
  two->palNumEntries = 0;
  // The failed call does not keep the two-entry palette. The header's table was left untouched by
  // the earlier change, so 256 entries can be made from it again.
  EXPECT_FALSE(dib.SetLogPalette(two));
  EXPECT_EQ(dib.GetPalette()->GetEntryCount(), 256);  // rebuilt from the table
  EXPECT_FALSE(dib.SetPalette(nullptr));
  RGBQUAD none{};
  // The valid range is 1 to 256 entries; 0 and 257 lie just outside it.
  EXPECT_FALSE(dib.FillDIBColorTable(0, &none));
  EXPECT_FALSE(dib.FillDIBColorTable(257, &none));
  EXPECT_FALSE(dib.FillDIBColorTable(1, nullptr));

  // An image without a table takes any palette and keeps its pixels.
  CDIBLite rgb;
  ASSERT_TRUE(Fill(rgb, Pattern(3, 3, 24), 24));
  EXPECT_EQ(rgb.GetPalette()->GetEntryCount(), 256);  // halftone
  two->palNumEntries = 2;
  EXPECT_TRUE(rgb.SetLogPalette(two));
  // At 24 bits the section has no colour table to fill, although setting a palette succeeds.
  EXPECT_FALSE(rgb.FillDIBColorTable(2, q));
  EXPECT_EQ(PixelsOf(rgb), Pattern(3, 3, 24));
}

TEST_F(DIBLite, DrawsAtItsSizeAndStretched) {
  // 2 x 2: red, green over blue, white (top-down), as an 8-bit image.
  DIBINFO h = Header(2, 2, 8);
  h.arColors[0] = RGBQUAD{0, 0, 255, 0};
  h.arColors[1] = RGBQUAD{0, 255, 0, 0};
  h.arColors[2] = RGBQUAD{255, 0, 0, 0};
  h.arColors[3] = RGBQUAD{255, 255, 255, 0};
  // The index is y * 2 + x, so the top row is red and green and the bottom row blue and white.
  const Bytes bits = Pack(MakePixels(2, 2, [](int x, int y) { return static_cast<std::uint32_t>(y * 2 + x); }), 8);
  // Both settings must give the same pixels here, as pure colours leave nothing to dither.
  for (BOOL dither : {FALSE, TRUE}) {
    CDIBLite dib;
    ASSERT_TRUE(dib.SetBitmap(h, bits.data()));
    EXPECT_TRUE(dib.SetDither(dither));
    EXPECT_EQ(dib.GetDither(), dither);
    MemDc dc(10, 10);
    CDC* cdc = CDC::FromHandle(dc);
    ASSERT_TRUE(dib.Draw(cdc, CPoint(1, 2)));
    EXPECT_EQ(dc.At(1, 2), gdi_test::kRed) << dither;
    EXPECT_EQ(dc.At(2, 2), gdi_test::kGreen) << dither;
    EXPECT_EQ(dc.At(1, 3), gdi_test::kBlue) << dither;
    EXPECT_EQ(dc.At(2, 3), gdi_test::kWhite) << dither;
    // One pixel left of the image, which must keep the background.
    EXPECT_EQ(dc.At(0, 2), gdi_test::kWhite) << dither;
    dc.Fill(gdi_test::kBlack);
    ASSERT_TRUE(dib.Stretch(cdc, CPoint(4, 4), CSize(4, 6)));
    // Two pixels become 4 across and 6 down, so each source pixel covers 2 x 3 = 6. Red fills the
    // top-left block and white the bottom-right one.
    EXPECT_EQ(dc.Count(RECT{4, 4, 6, 7}, gdi_test::kRed), 6) << dither;
    EXPECT_EQ(dc.Count(RECT{6, 7, 8, 10}, gdi_test::kWhite), 6) << dither;
    // Starting at 4 with a width of 4, nothing may be drawn at column 8 or beyond.
    EXPECT_EQ(dc.InkBox(gdi_test::kBlack).right, 8) << dither;
  }
}

TEST_F(DIBLite, DitherKeepsOneContext) {
  CDIBLite dib;
  EXPECT_FALSE(dib.GetDither());
  EXPECT_TRUE(dib.SetDither(TRUE));
  // Turning it on twice must succeed and leave it on; one call with FALSE then turns it off.
  EXPECT_TRUE(dib.SetDither(TRUE));
  EXPECT_TRUE(dib.GetDither());
  EXPECT_TRUE(dib.SetDither(FALSE));
  EXPECT_FALSE(dib.GetDither());
  EXPECT_TRUE(dib.SetDither(TRUE));
  dib.DeleteObject();  // closes the context
  EXPECT_FALSE(dib.GetDither());
}

TEST_F(DIBLite, SetBitmapFromABitmapKeepsItsDepth) {
  // A colour bitmap with drawn pixels.
  {
    HBITMAP colour = CreateBitmap(5, 3, 1, 32, nullptr);
    HDC tmp = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(tmp, colour);
    HBRUSH blue = CreateSolidBrush(gdi_test::kBlue);
    RECT all{0, 0, 5, 3};
    FillRect(tmp, &all, blue);
    DeleteObject(blue);
    // A single odd pixel in the last column and row shows whether the rows keep their order.
    SetPixel(tmp, 4, 2, gdi_test::kRed);
    // A bitmap should not be selected into a device context while its bits are being read, so it
    // is taken out before SetBitmap.
    SelectObject(tmp, old);
    DeleteDC(tmp);
    CDIBLite dib;
    ASSERT_TRUE(dib.SetBitmap(colour, nullptr));
    // The source goes before the checks, so the object must hold its own copy of the pixels.
    DeleteObject(colour);
    EXPECT_EQ(dib.GetBitCount(), 32);
    EXPECT_EQ(dib.GetSize(), CSize(5, 3));
    const Pixels p = PixelsOf(dib);
    // COLORREF keeps red in its lowest byte, while these pixels are 0xRRGGBB, so the blue fill
    // reads 0x0000FF and the red pixel 0xFF0000.
    EXPECT_EQ(p.at(0, 0), 0x0000FFu);
    EXPECT_EQ(p.at(4, 2), 0xFF0000u);
  }
  // A monochrome bitmap: 1 bit, black and white.
  {
    const std::uint8_t rows[2][2] = {{0x80, 0}, {0x40, 0}};  // 16-bit rows, white at (0,0) and (1,1)
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
    CDIBLite dib;
    ASSERT_TRUE(dib.SetBitmap(mono, nullptr));
    DeleteObject(mono);
    EXPECT_EQ(dib.GetBitCount(), 1);
    const RGBQUAD* t = reinterpret_cast<DIBINFO*>(dib.GetBitmapInfoHeader())->ColorTable();
    EXPECT_EQ(t[0].rgbRed, 0);
    EXPECT_EQ(t[1].rgbRed, 255);
    // The leftmost pixel is the highest bit: 0x80 sets x = 0 in the first row and 0x40 sets x = 1
    // in the second, which is where x equals y.
    EXPECT_EQ(PixelsOf(dib), MakePixels(3, 2, [](int x, int y) { return static_cast<std::uint32_t>(x == y); }));
  }
  // An 8-bit section: the same table and indices.
  {
    CDIBLite src, dib;
    const Pixels p = Pattern(6, 4, 8);
    ASSERT_TRUE(Fill(src, p, 8));
    ASSERT_TRUE(dib.SetBitmap(src.GetSafeHandle(), src.GetPalette()));
    EXPECT_EQ(dib.GetBitCount(), 8);
    EXPECT_EQ(PixelsOf(dib), p);
  }
  CDIBLite dib;
  EXPECT_FALSE(dib.SetBitmap(static_cast<HBITMAP>(nullptr), nullptr));
  // Not null, but no handle that was ever handed out, so the bitmap query has to fail.
  EXPECT_FALSE(dib.SetBitmap(reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(0x7777)), nullptr));
}

TEST_F(DIBLite, SetBitmapFromAResource) {
  // A packed 4-bit DIB as a bitmap resource of the program's module.
  const Pixels p = Pattern(9, 3, 4);
  DIBINFO h = Header(9, 3, 4);
  // A bitmap resource has no 14-byte file header: the info header, 16 colours and the rows follow
  // each other directly. DIBINFO has room for more colours, so only the first 104 bytes are
  // copied.
  Bytes packed(40 + 16 * 4);
  std::memcpy(packed.data(), &h, packed.size());
  const Bytes bits = Pack(p, 4);
  packed.insert(packed.end(), bits.begin(), bits.end());
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_BITMAP, MAKEINTRESOURCE(4101), packed.data(),
                               static_cast<DWORD>(packed.size())));
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_BITMAP, "STRIP", packed.data(),
                               static_cast<DWORD>(packed.size())));
  for (int byName = 0; byName < 2; ++byName) {
    CDIBLite dib;
    // The unsigned suffix selects the overload by number, the string the one by name.
    ASSERT_TRUE(byName ? dib.SetBitmap("STRIP") : dib.SetBitmap(4101u)) << byName;
    EXPECT_EQ(dib.GetBitCount(), 4);
    EXPECT_EQ(PixelsOf(dib), p);
  }
  CDIBLite dib;
  EXPECT_FALSE(dib.SetBitmap(4102u));
  EXPECT_EQ(dib.GetSafeHandle(), nullptr);
}

TEST_F(DIBLite, CopyScreenClampsToTheScreen) {
  // A red popup at the screen's bottom-right corner.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = CreateSolidBrush(gdi_test::kRed);
  wc.lpszClassName = "DibRedPopup";
  RegisterClass(&wc);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND w = CreateWindowEx(0, "DibRedPopup", "", WS_POPUP | WS_VISIBLE, sw - 20, sh - 10, 20, 10, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  UpdateWindow(w);
  mfc::testing::Pump();
  // The window layer composes the screen once its screen reading is in use.
  ASSERT_EQ(mfc::testing::Screen()->GetPixel(sw - 1, sh - 1), gdi_test::kRed);

  CDIBLite dib;
  // It reaches beyond the right and bottom edges. Of its 80 x 70 pixels only 30 x 20 lie on the
  // screen, and the popup, 20 x 10 in the corner, begins at (10, 10) of the copy.
  RECT r{sw - 30, sh - 20, sw + 50, sh + 50};
  ASSERT_TRUE(dib.CopyScreen(&r));
  EXPECT_EQ(dib.GetSize(), CSize(30, 20));
  const Pixels p = PixelsOf(dib);
  EXPECT_EQ(p.at(29, 19), 0xFF0000u);
  EXPECT_EQ(p.at(10, 10), 0xFF0000u);
  // Just outside the popup's corner, so a copy shifted by one pixel towards it would fail here.
  EXPECT_NE(p.at(9, 9), 0xFF0000u);

  // Cut on the left and top this time: from (0, 0) to (5, 6) remains.
  RECT origin{-10, -10, 5, 6};
  ASSERT_TRUE(dib.CopyScreen(&origin));
  EXPECT_EQ(dib.GetSize(), CSize(5, 6));
  RECT empty{10, 10, 10, 20}, offScreen{sw + 1, 0, sw + 9, 9};
  EXPECT_FALSE(dib.CopyScreen(&empty));
  // The object still held the copy made before; a failed call empties it instead of leaving the
  // old image.
  EXPECT_EQ(dib.GetSafeHandle(), nullptr);
  EXPECT_FALSE(dib.CopyScreen(&offScreen));
  EXPECT_FALSE(dib.CopyScreen(nullptr));
  DestroyWindow(w);
  // The window class paints with this brush, so it is deleted only after the window is gone.
  DeleteObject(wc.hbrBackground);
}

}  // namespace

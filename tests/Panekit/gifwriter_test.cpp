// zelv-sanitize: asan
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "Panekit/image/DIBLite.h"
#include "image_test_util.h"
#include "mfc/testing.h"

using namespace imgtest;

namespace {

class GifWriter : public ::testing::Test {
 protected:
  void SetUp() override { mfc::testing::ResetThread(); }
  // GoogleTest builds a new fixture object for each test, so tests can reuse a file name such as
  // "t.gif" without seeing each other's files.
  TempDir dir_;
};

// giflib's reading of a whole file, freed with the object.
class Slurped {
 public:
  explicit Slurped(const std::string& path) {
    int err = 0;
    gif_ = DGifOpenFileName(path.c_str(), &err);
    // A failed read closes the handle here and sets it to null, so the destructor does not close
    // it a second time and the object tests false.
    if (gif_ && DGifSlurp(gif_) != GIF_OK) {
      DGifCloseFile(gif_, &err);
      gif_ = nullptr;
    }
  }
  ~Slurped() {
    int err = 0;
    if (gif_) DGifCloseFile(gif_, &err);
  }
  Slurped(const Slurped&) = delete;
  Slurped& operator=(const Slurped&) = delete;
  GifFileType* operator->() const { return gif_; }
  // Callers test this before using -> or Image(), since neither checks for null. Requiring exactly
  // one image also makes SavedImages[0] a valid element.
  explicit operator bool() const { return gif_ && gif_->ImageCount == 1; }
  // The first image's indices, top-down (giflib puts interlaced rows in place).
  Pixels Image() const {
    const SavedImage& im = gif_->SavedImages[0];
    // RasterBits holds one byte per pixel with no row padding, whatever the colour depth: in an
    // image 33 wide, pixel (2, 1) is byte 35.
    return MakePixels(im.ImageDesc.Width, im.ImageDesc.Height,
                      [&](int x, int y) { return static_cast<std::uint32_t>(im.RasterBits[y * im.ImageDesc.Width + x]); });
  }

 private:
  GifFileType* gif_ = nullptr;
};

// The rows of the first image in the order the file holds them (each row
// here is one value), read with giflib's line reader, which does not
// reorder.
std::vector<int> RowsInFileOrder(const std::string& path) {
  std::vector<int> rows;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) return rows;
  GifRecordType type;
  while (DGifGetRecordType(gif, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE) {
    if (type != EXTENSION_RECORD_TYPE) break;
    int code;
    GifByteType* ext;
    // An extension is a chain of sub-blocks, and the chain has to be read to its null end before
    // giflib can find the next record.
    DGifGetExtension(gif, &code, &ext);
    while (ext) DGifGetExtensionNext(gif, &ext);
  }
  if (type == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) == GIF_OK) {
    std::vector<GifPixelType> line(static_cast<std::size_t>(gif->Image.Width));
    for (int r = 0; r < gif->Image.Height; ++r) {
      // A line that fails to decode ends the loop, and the rows read so far are returned. The
      // caller's comparison then fails on the shorter list.
      if (DGifGetLine(gif, line.data(), gif->Image.Width) != GIF_OK) break;
      rows.push_back(line[0]);
    }
  }
  DGifCloseFile(gif, &err);
  return rows;
}

// The LZW codes of the first image, read with a decoder's code widths: the
// code table grows by one entry per code after the first one since a clear,
// and the width grows when the next entry no longer fits (up to 12 bits).
struct CodeStream {
  int minSize = 0;
  // Counts every code read, the clear and end codes included.
  int codes = 0;
  struct Clear {
    int width;      // bits of the clear code
    int nextEntry;  // the decoder's next table entry when it came
  };
  std::vector<Clear> clears;
  // Set only when the end code itself is read; a stream that merely runs out of bits leaves it
  // false.
  bool ended = false;
};

// Walks the bytes by hand instead of asking giflib, because giflib does not report code widths or
// clears. It expects a single image placed directly after the global colour table, with no
// extension block in between.
CodeStream ReadCodes(const Bytes& f) {
  CodeStream cs;
  std::size_t at = 6;
  const int packed = f[10];
  // The screen descriptor takes 7 bytes, and the table 3 bytes per colour: low bits of 7 give 3 <<
  // 8 = 768 bytes for 256 colours, low bits of 0 give 6 bytes for two.
  at += 7 + ((packed & 0x80) ? 3u << ((packed & 7) + 1) : 0u);
  at += 10;  // the image descriptor (no local table here)
  cs.minSize = f[at++];
  Bytes data;
  // The codes come in sub-blocks, each led by its length, with a zero length as the end. They are
  // joined first because a code may straddle two blocks.
  while (at < f.size() && f[at] != 0) {
    std::size_t n = f[at++];
    data.insert(data.end(), f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
    at += n;
  }
  // With a minimum size of 2 the clear code is 4, the end code 5, the first free entry 6 and the
  // starting width 3 bits.
  const int clear = 1 << cs.minSize, end = clear + 1;
  int width = cs.minSize + 1, next = clear + 2;
  bool first = true;
  std::size_t bit = 0;
  while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
    int code = 0;
    // Codes are packed from the lowest bit of each byte upwards, so the first bit read is the
    // code's lowest.
    for (int k = 0; k < width; ++k, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << k;
    ++cs.codes;
    if (code == clear) {
      // Recorded before the reset, so the entry shows the state in which the clear code was read.
      cs.clears.push_back({width, next});
      width = cs.minSize + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (code == end) {
      cs.ended = true;
      break;
    }
    // The first code after a clear has no predecessor to extend, so it adds no entry. The count
    // stops at 4096, the most that 12-bit codes can address.
    if (!first && next < 4096) ++next;
    first = false;
    // From a minimum size of 2, the second and third codes after a clear bring next from 6 to 8,
    // which is 1 << 3, so the fourth is read with 4 bits.
    if (next == (1 << width) && width < 12) ++width;
  }
  return cs;
}

TEST_F(GifWriter, DepthsInterlacingAndWidthsDecodeWithGiflib) {
  for (int bpp : {1, 4, 8})
    for (BOOL interlaced : {FALSE, TRUE})
      for (int w : {1, 7, 8, 33}) {
        // The mask keeps each value inside the colour table. Eleven rows put at least one row in
        // each of the four interlace passes: 0 and 8, then 4, then 2, 6 and 10, then the odd ones.
        const Pixels p = MakePixels(w, 11, [&](int x, int y) {
          return static_cast<std::uint32_t>(x * 5 + y * 3 + x * y) & ((1u << bpp) - 1);
        });
        CDIBLite dib;
        ASSERT_TRUE(Fill(dib, p, bpp));
        const std::string path = dir_.File("t.gif");
        ASSERT_TRUE(dib.SaveAsGIF(path.c_str(), interlaced));
        const std::string what = std::to_string(bpp) + " bits, width " + std::to_string(w) + (interlaced ? ", interlaced" : "");
        Slurped gif(path);
        ASSERT_TRUE(gif) << what;
        EXPECT_EQ(gif->SWidth, w) << what;
        EXPECT_EQ(gif->SHeight, 11) << what;
        ASSERT_NE(gif->SColorMap, nullptr) << what;
        EXPECT_EQ(gif->SColorMap->ColorCount, 1 << bpp) << what;
        for (int i = 0; i < (1 << bpp); ++i) {
          EXPECT_EQ(gif->SColorMap->Colors[i].Red, TableColour(i).rgbRed) << what;
          EXPECT_EQ(gif->SColorMap->Colors[i].Blue, TableColour(i).rgbBlue) << what;
        }
        EXPECT_EQ(gif->SavedImages[0].ImageDesc.Interlace, interlaced != FALSE) << what;
        // This check and the next also back ReadCodes, which skips a fixed ten bytes between the
        // global table and the code size.
        EXPECT_EQ(gif->SavedImages[0].ImageDesc.ColorMap, nullptr) << what;
        EXPECT_EQ(gif->SavedImages[0].ExtensionBlockCount, 0) << what;
        EXPECT_EQ(gif.Image(), p) << what;
        const Bytes f = ReadAll(path);
        EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF89a");
        // GIF has no minimum code size below 2, so two-colour images use 2 as well.
        EXPECT_EQ(ReadCodes(f).minSize, bpp == 1 ? 2 : bpp) << what;
        EXPECT_EQ(f.back(), 0x3B);
      }
}

TEST_F(GifWriter, InterlacedRowsComeOnceInPassOrder) {
  // Entry h - 1 belongs to height h. Small heights leave passes empty: row 4 first appears at
  // height 5, and height 9 is the first with two rows, 0 and 8, in the first pass.
  const std::vector<std::vector<int>> expected = {
      {0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3}, {0, 4, 2, 1, 3, 5}, {0, 4, 2, 6, 1, 3, 5},
      {0, 4, 2, 6, 1, 3, 5, 7}, {0, 8, 4, 2, 6, 1, 3, 5, 7},
  };
  for (int h = 1; h <= 9; ++h) {
    CDIBLite dib;
    // Each pixel holds its row number, so the first pixel of a line tells which row it is.
    ASSERT_TRUE(Fill(dib, MakePixels(3, h, [](int, int y) { return static_cast<std::uint32_t>(y); }), 8));
    const std::string path = dir_.File("i.gif");
    ASSERT_TRUE(dib.SaveAsGIF(path.c_str(), TRUE));
    EXPECT_EQ(RowsInFileOrder(path), expected[static_cast<std::size_t>(h - 1)]) << "height " << h;
  }
}

TEST_F(GifWriter, AFullTableIsClearedAtTwelveBits) {
  std::mt19937 rng(3);
  struct Case {
    const char* what;
    int bpp, w, h;
    BOOL interlaced;
    std::function<std::uint32_t(int, int)> f;
  };
  // The flat image has 4096 x 2100 = 8,601,600 pixels, just enough to fill the table once. In the
  // noisy ones repeats are short, so far fewer pixels do it.
  const Case cases[] = {
      // One colour: the strings grow by one pixel each, so the table fills
      // after some 8.4 million pixels.
      {"flat", 1, 4096, 2100, FALSE, [](int, int) { return 1u; }},
      {"noisy", 8, 256, 256, FALSE, [&](int, int) { return static_cast<std::uint32_t>(rng() & 0xFF); }},
      {"noisy, interlaced", 4, 300, 200, TRUE, [&](int, int) { return static_cast<std::uint32_t>(rng() & 0x0F); }},
  };
  for (const Case& c : cases) {
    // Built once and kept, since the noisy generators advance rng and a second call would give
    // other pixels to compare with.
    const Pixels p = MakePixels(c.w, c.h, c.f);
    CDIBLite dib;
    ASSERT_TRUE(Fill(dib, p, c.bpp));
    const std::string path = dir_.File("big.gif");
    ASSERT_TRUE(dib.SaveAsGIF(path.c_str(), c.interlaced));
    const CodeStream cs = ReadCodes(ReadAll(path));
    EXPECT_TRUE(cs.ended) << c.what;
    // The first clear opens the stream at the starting width, so at least one more is needed to
    // show that a full table was reset.
    ASSERT_GE(cs.clears.size(), 2u) << c.what;
    EXPECT_EQ(cs.clears[0].width, (c.bpp == 1 ? 2 : c.bpp) + 1) << c.what;
    for (std::size_t i = 1; i < cs.clears.size(); ++i) {
      EXPECT_EQ(cs.clears[i].width, 12) << c.what << " clear " << i;
      EXPECT_EQ(cs.clears[i].nextEntry, 4096) << c.what << " clear " << i;
    }
    Slurped gif(path);
    ASSERT_TRUE(gif) << c.what;
    EXPECT_EQ(gif.Image(), p) << c.what;
  }
}

TEST_F(GifWriter, RefusesWhatTheFormatCannotHold) {
  // GIF pixels are indices into a table of at most 256 colours, so these depths have no direct
  // form. The refusal must not leave an empty file behind either.
  for (int bpp : {24, 32}) {
    CDIBLite dib;
    ASSERT_TRUE(Fill(dib, MakePixels(4, 4, [](int, int) { return 0x123456u; }), bpp));
    EXPECT_FALSE(dib.SaveAsGIF(dir_.File("deep.gif").c_str())) << bpp;
    EXPECT_FALSE(Exists(dir_.File("deep.gif"))) << bpp;
  }
  CDIBLite dib;
  ASSERT_TRUE(Fill(dib, MakePixels(4, 4, [](int, int) { return 1u; }), 8));
  EXPECT_FALSE(dib.SaveAsGIF(nullptr));
  EXPECT_FALSE(dib.SaveAsGIF(dir_.File("no/such/folder.gif").c_str()));
}

// Writes beyond a file-size limit fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // writer can report.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit r = old_;
    // Only the soft limit is lowered; the hard one stays, so the destructor can raise it again
    // without privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    // The limit goes first, so that no write can meet it once the old signal handling is back.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

TEST_F(GifWriter, WritersFailOnAFullDiskAndLeaveNoFile) {
  std::mt19937 rng(5);
  CDIBLite dib;
  ASSERT_TRUE(Fill(dib, MakePixels(64, 64, [&](int, int) { return static_cast<std::uint32_t>(rng() & 0xFF); }), 8));
  struct Case {
    const char* what;
    std::function<BOOL(const char*)> write;
  };
  const Case cases[] = {
      {"BMP", [&](const char* p) { return dib.Save(p); }},
      {"RLE", [&](const char* p) { return dib.SaveRLE8(p); }},
      {"GIF", [&](const char* p) { return dib.SaveAsGIF(p, FALSE); }},
      {"GIF, interlaced", [&](const char* p) { return dib.SaveAsGIF(p, TRUE); }},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.File("full.img");
    BOOL ok;
    {
      // The limit covers the whole process, so its scope holds just the write and ends before
      // GoogleTest may have a failure to print.
      FileSizeLimit limit(2000);
      ok = c.write(path.c_str());
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_FALSE(Exists(path)) << c.what;
    EXPECT_TRUE(c.write(path.c_str())) << c.what;  // without the limit it fits
    // Shows that the limit really cut the write short: a format that packed the noise into 2000
    // bytes would not have met it.
    EXPECT_GT(ReadAll(path).size(), 2000u) << c.what;
  }
}

}  // namespace

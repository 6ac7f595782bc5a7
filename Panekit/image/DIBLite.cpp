// The DIB class: filling, palettes and drawing. The writers are in
// DIBWriters.cpp.
#include "Panekit/image/DIBLite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "dib_internal.h"
#include "mfc/resource.h"
#include "mfc/winuser.h"

// Listed as red, green, blue and flags. CreateHalftonePalette takes its first entries from here in
// order, so a palette of two colours is black and white.
PALETTEENTRY CDIBLite::ms_StdColours[16] = {
    {0, 0, 0, 0},       {255, 255, 255, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0}, {255, 0, 0, 0},
    {255, 0, 255, 0},   {255, 255, 0, 0},   {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0}, {128, 0, 0, 0},
    {128, 0, 128, 0},   {128, 128, 0, 0},   {128, 128, 128, 0}, {192, 192, 192, 0},
};

namespace panekit::image {

// Both ways of making a section pass their header through here first. The size rules bound the
// memory a picture can take, and the colour rule keeps the table copy in SetBitmap inside
// arColors.
bool AcceptableDibHeader(const BITMAPINFOHEADER& h) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // A 4-bit picture may use 16 colours at most. 32 bits are left out because shifting a DWORD by
  // 32 is undefined.
  if (h.biBitCount < 32 && h.biClrUsed > (DWORD{1} << h.biBitCount)) return false;
  if (h.biWidth <= 0 || h.biHeight <= 0) return false;  // a top-down (negative) height too
  if (h.biWidth > CDIBLite::kMaxSide || h.biHeight > CDIBLite::kMaxSide) return false;
  std::size_t bytes = static_cast<std::size_t>(CDIBLite::BytesPerLine(h.biWidth, h.biBitCount)) *
                      static_cast<std::size_t>(h.biHeight);
  return bytes <= CDIBLite::kMaxImageBytes;
}

namespace {

// Bit masks of a pixel of `bits`: red, green and blue each one run of set
// bits inside the pixel, none sharing a bit with another or with alpha.
bool MasksFit(const std::uint32_t (&masks)[3], std::uint32_t alpha, int bits) {
  const std::uint32_t pixel = bits == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
  std::uint32_t taken = alpha & pixel;
  for (std::uint32_t m : masks) {
    // Adding the lowest bit carries through one unbroken run and leaves no bit in common: 0x03E0 +
    // 0x20 = 0x0400. For a broken mask such as 0x05, 5 + 1 = 6 still shares bit 2, so it is
    // refused.
    const std::uint32_t lowest = m & (~m + 1);
    if (m == 0 || (m & ~pixel) || (m & taken) || ((m + lowest) & m) != 0) return false;
    taken |= m;
  }
  return true;
}

// The colour under a mask, to 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // Counting trailing zeros is undefined for 0, so the mask must not be 0; MasksFit refuses such a
  // one.
  const int shift = __builtin_ctz(mask), width = __builtin_popcount(mask);
  const std::uint32_t v = (pixel & mask) >> shift;
  if (width >= 8) return v >> (width - 8);
  const std::uint32_t top = (std::uint32_t{1} << width) - 1;
  // Scaled with rounding so that the top value gives 255: 16 of 5 bits becomes (16 * 255 + 15) /
  // 31 = 132, and 31 becomes 255.
  return (v * 255 + top / 2) / top;
}

// The most run-length data a w x h picture of `bits` can take: a run of
// its own for each pixel of a stored row (its padding too), an end of each
// line and of the bitmap; never more than the largest image. What follows
// is not read.
std::size_t LongestRunLength(int w, int h, int bits) {
  // A row 5 wide at 8 bits is stored as 8 indices, which gives at most 2 * 8 + 2 = 18 bytes a row,
  // and 56 bytes for 3 rows with the end of bitmap.
  const std::size_t stored = static_cast<std::size_t>(CDIBLite::BytesPerLine(w, bits) * 8 / bits);
  return std::min((2 * stored + 2) * static_cast<std::size_t>(h) + 2, CDIBLite::kMaxImageBytes);
}

// Run-length data of 8 or 4 bits into bottom-up rows of `stride` bytes,
// zero (index 0) where nothing is drawn: pairs of a count and an index (two
// alternating at 4 bits), or after a zero the escapes end of line, end of
// bitmap, delta (right and up) and an absolute run of 3 to 255 indices
// padded to a 16-bit boundary. A run may fill a row as it is stored, its
// padding too (as writers that encode the stored rows do), and draws only
// inside the picture. False when a run or a delta leaves the stored rows or
// the data ends before the end of bitmap.
bool DecodeRunLength(const std::uint8_t* data, std::size_t size, int bits, int w, int h, std::uint8_t* rows,
                     std::size_t stride) {
  const int stored = static_cast<int>(stride * 8 / static_cast<std::size_t>(bits));
  int x = 0, y = 0;  // y counted from the bottom
  // Past the picture's width only x advances, so the padding is counted but not written. At 4 bits
  // the even pixel is the high half of its byte.
  auto put = [&](int v) {
    if (x < w) {
      std::uint8_t* row = rows + stride * static_cast<std::size_t>(y);
      if (bits == 8) row[x] = static_cast<std::uint8_t>(v);
      else row[x >> 1] = static_cast<std::uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | v << 4);
    }
    ++x;
  };
  std::size_t i = 0;
  while (i + 2 <= size) {
    const int count = data[i], code = data[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h || count > stored - x) return false;
      // At 4 bits, count 3 with code 0x1F draws 1, 15, 1.
      for (int k = 0; k < count; ++k) put(bits == 8 ? code : (k & 1) ? code & 0x0F : code >> 4);
    } else if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {
      return true;
    } else if (code == 2) {
      if (i + 2 > size) return false;
      const int dx = data[i], dy = data[i + 1];
      i += 2;
      if (dx > stored - x || dy >= h - y) return false;
      x += dx;
      y += dy;
    } else {
      // Five indices at 4 bits take (5 + 1) / 2 = 3 bytes, and one byte of padding follows to make
      // 4.
      const std::size_t bytes = bits == 8 ? static_cast<std::size_t>(code) : static_cast<std::size_t>(code + 1) / 2;
      if (y >= h || code > stored - x || bytes > size - i) return false;
      for (int k = 0; k < code; ++k) {
        const int b = data[i + static_cast<std::size_t>(bits == 8 ? k : k / 2)];
        put(bits == 8 ? b : (k & 1) ? b & 0x0F : b >> 4);
      }
      i += bytes + (bytes & 1);
    }
  }
  return false;
}

}  // namespace

// Checks the start of a BMP file and works out how to read the rest, without touching the pixels.
// head holds the first headLen bytes of a file of fileLength bytes. The result is built in a local
// and copied at the end, so *out keeps its old content on refusal. The layout describes the DIB to
// be made as well as the rows in the file, which may differ in depth and direction; SetBmpPixels
// converts between them.
bool ReadBmpLayout(const std::uint8_t* head, std::size_t headLen, std::uint64_t fileLength, BmpLayout* out) {
  if (!head || !out || headLen > fileLength) return false;
  if (headLen < 18 || head[0] != 'B' || head[1] != 'M') return false;
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, head, 14);
  // The info header, and the two larger ones that follow its fields with
  // masks and a colour space.
  const std::uint32_t headerSize = Le32(head + 14);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
  if (headLen < 54) return false;
  BITMAPINFOHEADER ih;
  std::memcpy(&ih, head + 14, 40);
  const bool fields = ih.biCompression == BI_BITFIELDS;
  const bool runLength = (ih.biCompression == BI_RLE8 && ih.biBitCount == 8) ||
                         (ih.biCompression == BI_RLE4 && ih.biBitCount == 4);
  if (ih.biCompression != BI_RGB && !runLength && !(fields && (ih.biBitCount == 16 || ih.biBitCount == 32)))
    return false;
  // Checked before the sign is turned below, since the smallest int has no positive counterpart.
  if (ih.biHeight < -CDIBLite::kMaxSide) return false;
  if (runLength && ih.biHeight < 0) return false;  // run-length rows run from the bottom only
  // The headers whole: the masks of bit fields follow a 40-byte header.
  const std::size_t headers = 14 + headerSize + (fields && headerSize == 40 ? 12 : 0);
  if (headLen < headers) return false;

  BmpLayout lay;
  if (fields) {
    for (int k = 0; k < 3; ++k) lay.masks[k] = Le32(head + 54 + 4 * k);
    const std::uint32_t alpha = headerSize > 40 ? Le32(head + 66) : 0;
    if (!MasksFit(lay.masks, alpha, ih.biBitCount)) return false;
  } else if (ih.biBitCount == 16) {
    // 5-5-5 without bit fields, the top bit unused.
    lay.masks[0] = 0x7C00;
    lay.masks[1] = 0x03E0;
    lay.masks[2] = 0x001F;
  }
  // The DIB's header: bottom-up, uncompressed, and 16 bits or bit fields as
  // 32-bit colours.
  BITMAPINFOHEADER& h = lay.info;
  h = ih;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biCompression = BI_RGB;
  lay.topDown = ih.biHeight < 0;
  lay.runLength = runLength;
  if (lay.topDown) h.biHeight = -ih.biHeight;
  // A first mask that is not 0 marks pixels to be converted; SetBmpPixels tests the same thing.
  if (lay.masks[0]) {
    h.biBitCount = 32;
    h.biClrUsed = 0;
  }
  // Runs on the adjusted header, so a top-down height is positive by now and a 16-bit file is
  // measured at its size as 32 bits. It also bounds biClrUsed for the table copy below.
  if (!AcceptableDibHeader(h)) return false;
  lay.fileBits = ih.biBitCount;

  std::size_t table = 0;
  if (ih.biBitCount <= 8) {
    table = ih.biClrUsed ? ih.biClrUsed : (std::size_t{1} << ih.biBitCount);
    if (headLen < headers + table * 4) return false;  // a short colour table
    std::memcpy(lay.info.arColors, head + headers, table * 4);
  }
  // The pixels: after the headers and the table, and wholly inside the file.
  // A zero file-size field is what many writers leave; a larger one than the
  // file means the file was cut. Run-length data is of the header's image
  // size, or the rest of the file when that is zero.
  if (fh.bfSize != 0 && fh.bfSize > fileLength) return false;
  lay.pixelOffset = fh.bfOffBits;
  // A gap before the pixels is allowed, an overlap with the headers or table is not; the second
  // test keeps the subtraction below from wrapping.
  if (lay.pixelOffset < headers + table * 4 || lay.pixelOffset > fileLength) return false;
  const std::uint64_t rest = fileLength - lay.pixelOffset;
  if (runLength) {
    const std::uint64_t size = ih.biSizeImage ? ih.biSizeImage : rest;
    if (size > rest) return false;
    const std::uint64_t longest = LongestRunLength(h.biWidth, h.biHeight, ih.biBitCount);
    lay.pixelBytes = static_cast<std::size_t>(std::min(size, longest));
  } else {
    // Counted at the file's depth: 3 pixels of 16 bits take a row of 8 bytes here and 12 bytes in
    // the DIB.
    lay.pixelBytes = static_cast<std::size_t>(CDIBLite::BytesPerLine(h.biWidth, ih.biBitCount)) *
                     static_cast<std::size_t>(h.biHeight);
    if (lay.pixelBytes > rest) return false;
  }
  // SetBitmap copies no more than biSizeImage, so it has to be the size of the converted rows, not
  // that of the file's.
  h.biSizeImage = static_cast<DWORD>(static_cast<std::size_t>(CDIBLite::BytesPerLine(h.biWidth, h.biBitCount)) *
                                     static_cast<std::size_t>(h.biHeight));
  *out = lay;
  return true;
}

// pixels must hold lay.pixelBytes bytes. Plain bottom-up rows go straight to SetBitmap; others are
// first converted into a buffer of bottom-up rows. When the conversion fails the DIB is left
// empty, as SetBitmap leaves it on failure.
BOOL SetBmpPixels(CDIBLite* dib, const BmpLayout& lay, const std::uint8_t* pixels) {
  if (!dib || !pixels) return FALSE;
  if (!lay.topDown && !lay.masks[0] && !lay.runLength) return dib->SetBitmap(lay.info, pixels);
  const int w = lay.info.biWidth, h = lay.info.biHeight;
  const std::size_t fileStride = static_cast<std::size_t>(CDIBLite::BytesPerLine(w, lay.fileBits));
  const std::size_t stride = static_cast<std::size_t>(CDIBLite::BytesPerLine(w, lay.info.biBitCount));
  std::vector<std::uint8_t> rows;
  try {
    rows.resize(stride * static_cast<std::size_t>(h));
  } catch (const std::bad_alloc&) {
    dib->DeleteObject();
    return FALSE;
  }
  if (lay.runLength) {
    if (DecodeRunLength(pixels, lay.pixelBytes, lay.fileBits, w, h, rows.data(), stride))
      return dib->SetBitmap(lay.info, rows.data());
    dib->DeleteObject();
    return FALSE;
  }
  for (int y = 0; y < h; ++y) {  // y counted from the bottom
    const std::uint8_t* src = pixels + fileStride * static_cast<std::size_t>(lay.topDown ? h - 1 - y : y);
    std::uint8_t* dst = rows.data() + stride * static_cast<std::size_t>(y);
    if (!lay.masks[0]) {
      std::memcpy(dst, src, stride);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = lay.fileBits == 16 ? static_cast<std::uint32_t>(src[x * 2] | src[x * 2 + 1] << 8)
                                                 : Le32(src + x * 4);
      // The masks are in the order red, green, blue, while a 32-bit DIB pixel starts with blue.
      dst[x * 4] = static_cast<std::uint8_t>(Channel(v, lay.masks[2]));
      dst[x * 4 + 1] = static_cast<std::uint8_t>(Channel(v, lay.masks[1]));
      dst[x * 4 + 2] = static_cast<std::uint8_t>(Channel(v, lay.masks[0]));
      dst[x * 4 + 3] = 0;
    }
  }
  return dib->SetBitmap(lay.info, rows.data());
}

// Gives up an output file and removes what was written. The file's type is read before Abort, as
// the descriptor is no use afterwards, and a path that leads to a device or pipe is not deleted.
void DiscardFile(CFile& file, LPCSTR path) {
  // The handle of an open CFile is its descriptor.
  bool regular = false;
  if (file.m_hFile != CFile::hFileNull) {
    struct stat st {};
    int fd = static_cast<int>(reinterpret_cast<LONG_PTR>(file.m_hFile));
    regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  }
  file.Abort();
  if (regular && path) ::DeleteFileA(path);
}

// Close can still fail when it writes out the last data, so the file counts as written only once
// Close has returned.
bool CloseOrDiscard(CFile& file, LPCSTR path, bool written) {
  if (written) {
    try {
      file.Close();
      return true;
    } catch (CException* e) {
      e->Delete();
    }
  }
  DiscardFile(file, path);
  return false;
}

// Writes the pieces one after another in the order given. An existing file is emptied on opening,
// so a later failure removes the file and does not bring back the old one. When opening fails,
// nothing is deleted.
bool WriteWholeFile(LPCSTR path, std::initializer_list<Piece> pieces, CFileException* openError) {
  if (!path) return false;
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, openError)) return false;
  bool written = true;
  try {
    for (const Piece& p : pieces)
      if (p.size) file.Write(p.data, static_cast<UINT>(p.size));
  } catch (CException* e) {
    e->Delete();
    written = false;
  }
  return CloseOrDiscard(file, path, written);
}

}  // namespace panekit::image

using panekit::image::AcceptableDibHeader;

namespace {

// A DC of the screen for the life of the object.
class ScreenDC {
 public:
  ScreenDC() : dc_(::GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_) ::ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory DC with the section selected, for the colour-table calls.
class SectionDC {
 public:
  // The section must not be selected into another DC at the time, as a bitmap can be in one DC
  // only; get() answers null when the selection failed.
  explicit SectionDC(HBITMAP section) : dc_(::CreateCompatibleDC(nullptr)) {
    if (dc_) old_ = ::SelectObject(dc_, section);
  }
  ~SectionDC() {
    if (!dc_) return;
    // The old bitmap goes back first, so that the section is free again when the DC is deleted.
    if (old_) ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  SectionDC(const SectionDC&) = delete;
  SectionDC& operator=(const SectionDC&) = delete;
  HDC get() const { return old_ ? dc_ : nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// A LOGPALETTE of n entries (version 0x300) in its own storage.
class LogPalette {
 public:
  // LOGPALETTE already contains one entry, hence n - 1 more. The entries start as zero.
  explicit LogPalette(int n)
      : buf_(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(n > 0 ? n - 1 : 0), 0) {
    get()->palVersion = 0x300;
    get()->palNumEntries = static_cast<WORD>(n);
  }
  LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(buf_.data()); }
  PALETTEENTRY& operator[](int i) { return get()->palPalEntry[i]; }

 private:
  std::vector<std::uint8_t> buf_;
};

}  // namespace

CDIBLite::CDIBLite()
    : m_hBitmap(nullptr),
      m_DIBinfo(),
      m_ppvBits(nullptr),
      m_iColorDataType(DIB_RGB_COLORS),
      m_iColorTableSize(0),
      m_bDither(FALSE),
      m_hDrawDib(nullptr) {
  DeleteObject();
}

CDIBLite::~CDIBLite() { DeleteObject(); }

int CDIBLite::NumColorEntries(int nBitsPerPixel) {
  switch (nBitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) >> 5 = 4 words, so 16
// bytes. The long long keeps the product from overflowing.
int CDIBLite::BytesPerLine(int nWidth, int nBitsPerPixel) {
  long long bits = static_cast<long long>(nWidth) * nBitsPerPixel;
  return static_cast<int>(((bits + 31) >> 5) * 4);
}

// Fills the palette with the 16 standard colours, a 6 x 6 x 6 cube and 24 greys, cut off after
// nNumColors entries; a count outside 1 to 256 means 256.
BOOL CDIBLite::CreateHalftonePalette(CPalette& palette, int nNumColors) {
  palette.DeleteObject();
  if (nNumColors < 1 || nNumColors > 256) nNumColors = 256;
  LogPalette lp(nNumColors);
  for (int i = 0; i < nNumColors; ++i) {
    PALETTEENTRY& e = lp[i];
    if (i < 16) {
      e = ms_StdColours[i];
    } else if (i < 16 + 216) {
      // The colour cube, red varying fastest.
      int k = i - 16;
      e.peRed = static_cast<BYTE>(k % 6 * 51);
      e.peGreen = static_cast<BYTE>(k / 6 % 6 * 51);
      e.peBlue = static_cast<BYTE>(k / 36 * 51);
      e.peFlags = 0;
    } else {
      // Entries 232 to 255 run from 0 to 255 in 23 steps; entry 243 gets 11 * 255 / 23 = 121.
      BYTE level = static_cast<BYTE>((i - 232) * 255 / 23);
      e = PALETTEENTRY{level, level, level, 0};
    }
  }
  return palette.CreatePalette(lp.get());
}

BOOL CDIBLite::UsesPalette(CDC* pDC) {
  return pDC && pDC->GetSafeHdc() && (pDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) ? TRUE : FALSE;
}

std::size_t CDIBLite::SectionBytes() const {
  if (!m_hBitmap) return 0;
  return static_cast<std::size_t>(BytesPerLine(m_DIBinfo.biWidth, m_DIBinfo.biBitCount)) *
         static_cast<std::size_t>(m_DIBinfo.biHeight);
}

// Returns the object to its empty state and can be called repeatedly. m_Palette is kept, so
// SetBitmap can still read this object's own palette after calling it. m_bDither is kept too,
// although the DrawDib handle is closed.
void CDIBLite::DeleteObject() {
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  m_ppvBits = nullptr;
  std::memset(static_cast<void*>(&m_DIBinfo), 0, sizeof m_DIBinfo);
  if (m_hDrawDib) ::DrawDibClose(m_hDrawDib);
  m_hDrawDib = nullptr;
  m_iColorDataType = DIB_RGB_COLORS;
  m_iColorTableSize = 0;
}

BOOL CDIBLite::SetDither(BOOL bDither) {
  bool want = bDither != FALSE;
  // Flag and handle are both compared: after DeleteObject the flag may be set without a handle,
  // and a call with TRUE then opens a new one.
  if ((m_bDither != FALSE) == want && (m_hDrawDib != nullptr) == want) return TRUE;
  if (m_hDrawDib) ::DrawDibClose(m_hDrawDib);
  m_hDrawDib = want ? ::DrawDibOpen() : nullptr;
  m_bDither = m_hDrawDib != nullptr;
  return want && !m_hDrawDib ? FALSE : TRUE;
}

BOOL CDIBLite::GetDither() const { return m_bDither && m_hDrawDib ? TRUE : FALSE; }

// ---- filling ----

BOOL CDIBLite::SetBitmap(UINT uiResourceID) { return SetBitmap(MAKEINTRESOURCE(uiResourceID)); }

BOOL CDIBLite::SetBitmap(LPCSTR lpszResourceName) {
  DeleteObject();
  if (!lpszResourceName) return FALSE;
  auto loaded = static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), lpszResourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!loaded) return FALSE;
  // The overload copies the pixels into a section of its own, so the loaded bitmap is deleted
  // whatever the outcome.
  BOOL ok = SetBitmap(loaded, nullptr);
  ::DeleteObject(loaded);
  return ok;
}

// Makes a section of the same size and depth and blits hBitmap into it. The caller keeps hBitmap,
// which must not be this object's own section, since that is deleted first. A failure leaves the
// object without a picture.
BOOL CDIBLite::SetBitmap(HBITMAP hBitmap, CPalette* pPalette) {
  DeleteObject();
  if (!hBitmap) return FALSE;
  BITMAP bm{};
  if (!::GetObject(hBitmap, sizeof bm, &bm)) return FALSE;
  if (bm.bmHeight < 0) bm.bmHeight = -bm.bmHeight;

  BITMAPINFOHEADER& h = m_DIBinfo;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = bm.bmWidth;
  h.biHeight = bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = bm.bmBitsPixel;
  h.biCompression = BI_RGB;
  if (!AcceptableDibHeader(h)) {
    DeleteObject();
    return FALSE;
  }
  h.biSizeImage = static_cast<DWORD>(BytesPerLine(h.biWidth, h.biBitCount)) * static_cast<DWORD>(h.biHeight);
  m_iColorTableSize = NumColorEntries(h.biBitCount);

  ScreenDC screen;
  if (!screen.get() ||
      !::GetDIBits(screen.get(), hBitmap, 0, static_cast<UINT>(h.biHeight), nullptr, m_DIBinfo, m_iColorDataType)) {
    DeleteObject();
    return FALSE;
  }
  std::size_t own = static_cast<std::size_t>(BytesPerLine(h.biWidth, h.biBitCount)) * static_cast<std::size_t>(h.biHeight);
  if (h.biSizeImage == 0 || h.biSizeImage > own) h.biSizeImage = static_cast<DWORD>(own);

  if (pPalette) SetPalette(pPalette);
  else CreateHalftonePalette(m_Palette, m_iColorTableSize ? m_iColorTableSize : 256);
  HPALETTE pal = static_cast<HPALETTE>(m_Palette.GetSafeHandle());

  HPALETTE oldPal = nullptr;
  if (pal) {
    oldPal = ::SelectPalette(screen.get(), pal, FALSE);
    ::RealizePalette(screen.get());
  }
  m_hBitmap = ::CreateDIBSection(screen.get(), m_DIBinfo, m_iColorDataType, &m_ppvBits, nullptr, 0);
  if (oldPal) ::SelectPalette(screen.get(), oldPal, FALSE);
  if (!m_hBitmap) {
    DeleteObject();
    return FALSE;
  }

  // The pixels: a blit from the bitmap into the section.
  HDC src = ::CreateCompatibleDC(screen.get());
  HDC dst = ::CreateCompatibleDC(screen.get());
  BOOL ok = FALSE;
  if (src && dst) {
    if (pal) {
      ::SelectPalette(src, pal, FALSE);
      ::RealizePalette(src);
      ::SelectPalette(dst, pal, FALSE);
      ::RealizePalette(dst);
    }
    ::GdiFlush();
    HGDIOBJ oldSrc = ::SelectObject(src, hBitmap);
    HGDIOBJ oldDst = ::SelectObject(dst, m_hBitmap);
    // SelectObject answers null when the bitmap is in use by another DC, and the copy then counts
    // as failed.
    ok = oldSrc && oldDst && ::BitBlt(dst, 0, 0, h.biWidth, h.biHeight, src, 0, 0, SRCCOPY);
    if (oldSrc) ::SelectObject(src, oldSrc);
    if (oldDst) ::SelectObject(dst, oldDst);
    HPALETTE def = static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
    ::SelectPalette(src, def, FALSE);
    ::SelectPalette(dst, def, FALSE);
  }
  if (src) ::DeleteDC(src);
  if (dst) ::DeleteDC(dst);
  if (!ok) {
    DeleteObject();
    return FALSE;
  }
  return TRUE;
}

// Copies a DIB from memory. The colour table is expected right behind the source header, and
// lpBits has to hold biSizeImage bytes, or the whole picture when that is 0. Neither pointer may
// lead into this object, because DeleteObject clears it first.
BOOL CDIBLite::SetBitmap(const BITMAPINFO* lpBitmapInfo, const void* lpBits) {
  DeleteObject();
  if (!lpBitmapInfo || !lpBits) return FALSE;
  const BITMAPINFOHEADER& src = lpBitmapInfo->bmiHeader;
  if (!AcceptableDibHeader(src)) return FALSE;

  m_iColorTableSize = NumColorEntries(src.biBitCount);
  static_cast<BITMAPINFOHEADER&>(m_DIBinfo) = src;
  // The source header may be larger; m_DIBinfo has its table right after the plain fields, so the
  // size is set to match.
  m_DIBinfo.biSize = sizeof(BITMAPINFOHEADER);
  // The table has the header's used-colour count of entries (all of them
  // when it is 0); the rest stay zero.
  if (m_iColorTableSize) {
    int present = src.biClrUsed ? static_cast<int>(src.biClrUsed) : m_iColorTableSize;
    std::memcpy(m_DIBinfo.arColors, reinterpret_cast<const std::uint8_t*>(lpBitmapInfo) + src.biSize,
                static_cast<std::size_t>(present) * sizeof(RGBQUAD));
  }

  {
    ScreenDC screen;
    m_hBitmap = ::CreateDIBSection(screen.get(), m_DIBinfo, m_iColorDataType, &m_ppvBits, nullptr, 0);
  }
  if (!m_hBitmap || !m_ppvBits) {
    DeleteObject();
    return FALSE;
  }
  std::size_t own = SectionBytes();
  // A picture of 4 rows of 16 bytes copies 64, even if the header says 70.
  std::size_t count = src.biSizeImage ? std::min<std::size_t>(src.biSizeImage, own) : own;
  m_DIBinfo.biSizeImage = static_cast<DWORD>(count);
  ::GdiFlush();
  std::memcpy(m_ppvBits, lpBits, count);
  CreatePalette();
  return TRUE;
}

BOOL CDIBLite::Load(LPCSTR lpszFileName) {
  DeleteObject();
  if (!lpszFileName) return FALSE;
  CFile file;
  if (!file.Open(lpszFileName, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite | CFile::osRegularOnly))
    return FALSE;
  try {
    std::uint8_t head[panekit::image::kBmpHeadBytes];
    ULONGLONG length = file.GetLength();
    UINT got = file.Read(head, sizeof head);
    panekit::image::BmpLayout lay;
    if (!panekit::image::ReadBmpLayout(head, got, length, &lay)) return FALSE;
    std::vector<std::uint8_t> pixels(lay.pixelBytes);
    file.Seek(static_cast<LONGLONG>(lay.pixelOffset), CFile::begin);
    if (file.Read(pixels.data(), static_cast<UINT>(pixels.size())) != pixels.size()) return FALSE;
    return panekit::image::SetBmpPixels(this, lay, pixels.data());
  } catch (CException* e) {
    e->Delete();
  }
  DeleteObject();
  return FALSE;
}

// Copies the part of the rectangle that is on the screen; -10 to 90 across becomes 0 to 90. A
// rectangle wholly outside gives FALSE and an empty object.
BOOL CDIBLite::CopyScreen(const RECT* pRect, int) {
  DeleteObject();
  if (!pRect || ::IsRectEmpty(pRect)) return FALSE;
  HDC screen = ::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return FALSE;
  RECT r = *pRect;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, ::GetDeviceCaps(screen, HORZRES));
  r.bottom = std::min<LONG>(r.bottom, ::GetDeviceCaps(screen, VERTRES));
  BOOL ok = FALSE;
  if (!::IsRectEmpty(&r)) {
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, w, h);
    if (mem && bmp) {
      // The bitmap is taken out of this DC again before SetBitmap, which has to select it into a
      // DC of its own.
      HGDIOBJ old = ::SelectObject(mem, bmp);
      ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
      ::SelectObject(mem, old);
      ok = SetBitmap(bmp, nullptr);
    }
    if (mem) ::DeleteDC(mem);
    if (bmp) ::DeleteObject(bmp);
  }
  ::DeleteDC(screen);
  return ok;
}

// ---- palettes ----

BOOL CDIBLite::CreatePalette() {
  // Rebuilds m_Palette from the section's colour table, or as a halftone palette when there is no
  // table or it cannot be read.
  m_Palette.DeleteObject();
  if (!m_hBitmap) return FALSE;
  if (!m_iColorTableSize) return CreateHalftonePalette(m_Palette, 256);
  RGBQUAD table[256] = {};
  UINT got = 0;
  {
    SectionDC dc(m_hBitmap);
    if (dc.get()) got = ::GetDIBColorTable(dc.get(), 0, static_cast<UINT>(m_iColorTableSize), table);
  }
  if (got == 0) return CreateHalftonePalette(m_Palette, m_iColorTableSize);
  LogPalette lp(m_iColorTableSize);
  for (UINT i = 0; i < got && i < static_cast<UINT>(m_iColorTableSize); ++i)
    lp[static_cast<int>(i)] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  return m_Palette.CreatePalette(lp.get());
}

BOOL CDIBLite::SetPalette(CPalette* pPalette) {
  // The entries are read first: the palette may be this object's own.
  int n = pPalette && pPalette->GetSafeHandle() ? pPalette->GetEntryCount() : 0;
  if (n < 1 || n > 256) {
    m_Palette.DeleteObject();
    return FALSE;
  }
  LogPalette lp(n);
  pPalette->GetPaletteEntries(0, static_cast<UINT>(n), lp.get()->palPalEntry);
  m_Palette.DeleteObject();
  return SetLogPalette(lp.get());
}

// Installs the palette and, at 8 bits or fewer, writes the same colours into the section. FALSE
// can therefore mean that only the table was not written. With unusable input the palette is
// rebuilt from the picture instead.
BOOL CDIBLite::SetLogPalette(LOGPALETTE* pLogPalette) {
  if (pLogPalette && pLogPalette->palNumEntries >= 1 && pLogPalette->palNumEntries <= 256) {
    m_Palette.DeleteObject();
    if (m_Palette.CreatePalette(pLogPalette)) {
      if (!m_iColorTableSize) return TRUE;
      RGBQUAD table[256];
      int n = pLogPalette->palNumEntries;
      for (int i = 0; i < n; ++i) {
        const PALETTEENTRY& e = pLogPalette->palPalEntry[i];
        table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
      }
      return FillDIBColorTable(static_cast<UINT>(n), table);
    }
  }
  CreatePalette();
  return FALSE;
}

// Replaces the table's first nNumColors entries and leaves the rest. m_Palette is not changed
// here; SetLogPalette sets both.
BOOL CDIBLite::FillDIBColorTable(UINT nNumColors, RGBQUAD* pRGB) {
  if (!m_hBitmap || !pRGB || nNumColors == 0 || nNumColors > 256 || !m_iColorTableSize) return FALSE;
  SectionDC dc(m_hBitmap);
  return dc.get() && ::SetDIBColorTable(dc.get(), 0, nNumColors, pRGB) > 0 ? TRUE : FALSE;
}

// ---- drawing ----

BOOL CDIBLite::Draw(CDC* pDC, CPoint ptDest, BOOL bForceBackground) {
  return Paint(pDC, ptDest, GetSize(), bForceBackground, false);
}

BOOL CDIBLite::Stretch(CDC* pDC, CPoint ptDest, CSize size, BOOL bForceBackground) {
  return Paint(pDC, ptDest, size, bForceBackground, true);
}

BOOL CDIBLite::Paint(CDC* pDC, CPoint ptDest, CSize size, BOOL bForceBackground, bool stretch) {
  if (!m_hBitmap || !pDC || !pDC->GetSafeHdc()) return FALSE;
  HDC hdc = pDC->GetSafeHdc();
  const int w = GetWidth(), h = GetHeight();
  // DrawDib scales and dithers by itself, so stretch is not looked at. Below 8 bits the plain path
  // is used even with dithering on.
  if (m_bDither && m_hDrawDib && GetBitCount() >= 8) {
    ::DrawDibSetPalette(m_hDrawDib, static_cast<HPALETTE>(m_Palette.GetSafeHandle()));
    ::DrawDibRealize(m_hDrawDib, hdc, bForceBackground);
    return ::DrawDibDraw(m_hDrawDib, hdc, ptDest.x, ptDest.y, size.cx, size.cy, m_DIBinfo, m_ppvBits, 0, 0, w, h, 0);
  }
  CPalette* oldPal = nullptr;
  if (m_Palette.GetSafeHandle() && UsesPalette(pDC)) {
    oldPal = pDC->SelectPalette(&m_Palette, bForceBackground);
    pDC->RealizePalette();
  }
  int r;
  if (stretch) {
    // COLORONCOLOR drops rows and columns when shrinking instead of combining their bits, which
    // would distort colours.
    pDC->SetStretchBltMode(COLORONCOLOR);
    r = ::StretchDIBits(hdc, ptDest.x, ptDest.y, size.cx, size.cy, 0, 0, w, h, m_ppvBits, m_DIBinfo,
                        m_iColorDataType, SRCCOPY);
  } else {
    r = ::SetDIBitsToDevice(hdc, ptDest.x, ptDest.y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                            static_cast<UINT>(h), m_ppvBits, m_DIBinfo, m_iColorDataType);
  }
  if (oldPal) pDC->SelectPalette(oldPal, bForceBackground);
  // Both calls answer the number of lines drawn, so 0 is a failure.
  return r != 0 ? TRUE : FALSE;
}

// A null object has no section, as the framework's handle wrappers answer
// (the pointer is laundered so that the check is not optimised away).
HBITMAP CDIBLite::GetSafeHandle() const {
  const CDIBLite* self = this;
  asm("" : "+r"(self));
  return self ? self->m_hBitmap : nullptr;
}

// The DIB class's writers: BMP, run-length BMP and GIF89a with its own LZW
// encoder. Every writer answers FALSE, leaving no file behind, when a write
// or the close fails.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "Panekit/image/DIBLite.h"
#include "dib_internal.h"
#include "mfc/winbase.h"

using panekit::image::PixelAt;
using panekit::image::Piece;

// ---- BMP ----

BOOL CDIBLite::WriteBmp(LPCSTR lpszFileName, const BITMAPINFOHEADER& h, const RGBQUAD* table, const void* bits,
                        std::size_t count) {
  const std::size_t tableBytes = sizeof(RGBQUAD) * static_cast<std::size_t>(m_iColorTableSize);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + count);
  return panekit::image::WriteWholeFile(
             lpszFileName, {Piece{&fh, sizeof fh}, Piece{&h, sizeof h}, Piece{table, tableBytes}, Piece{bits, count}})
             ? TRUE
             : FALSE;
}

BOOL CDIBLite::Save(LPCSTR lpszFileName) {
  if (!lpszFileName || !m_hBitmap) return FALSE;
  // Exactly the section's bytes, whatever size the header was given.
  std::size_t count = SectionBytes();
  BITMAPINFOHEADER h = m_DIBinfo;
  h.biSizeImage = static_cast<DWORD>(count);
  return WriteBmp(lpszFileName, h, m_DIBinfo.arColors, m_ppvBits, count);
}

// The run-length coding is the drawing core's encoder behind GetDIBits,
// asked for the section itself so that it works from the section's own
// colour indices.
BOOL CDIBLite::SaveRLE8(LPCSTR lpszFileName) {
  if (!lpszFileName || !m_hBitmap) return FALSE;
  const int bpp = GetBitCount();
  if (bpp != 4 && bpp != 8) return FALSE;
  DIBINFO rle = m_DIBinfo;
  rle.biCompression = bpp == 4 ? BI_RLE4 : BI_RLE8;
  rle.biSizeImage = 0;
  std::vector<std::uint8_t> data;
  const char* problem = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  const UINT lines = static_cast<UINT>(GetHeight());
  if (!dc || !::GetDIBits(dc, m_hBitmap, 0, lines, nullptr, rle, DIB_RGB_COLORS)) {
    problem = "Unable to compress this DIB";
  } else if (rle.biSizeImage == 0) {
    problem = "Driver can't do compression";
  } else {
    data.resize(rle.biSizeImage);
    DWORD expected = rle.biSizeImage;
    if (!::GetDIBits(dc, m_hBitmap, 0, lines, data.data(), rle, DIB_RGB_COLORS) || rle.biSizeImage != expected)
      problem = "Unable to compress this DIB";
  }
  if (dc) ::DeleteDC(dc);
  if (problem) {
    AfxMessageBox(problem);
    return FALSE;
  }
  return WriteBmp(lpszFileName, rle, rle.arColors, data.data(), data.size());
}

// ---- GIF ----

namespace {

constexpr int kHashSize = 5051;
constexpr WORD kEmptyCode = 0xFFFF;
constexpr WORD kMaxCodes = 4096;
// A staging buffer holding this much or more is written out before another
// 256-byte sub-block is added.
constexpr int kStageFlushAt = CDIBLite::kGifStageSize - 256;

void StageBlock(CFile& file, const BYTE* block, int size, gifc_var* v) {
  if (v->wStaged >= kStageFlushAt) {
    file.Write(v->pbufStart, v->wStaged);
    v->pbufPos = v->pbufStart;
    v->wStaged = 0;
  }
  std::memcpy(v->pbufPos, block, static_cast<std::size_t>(size));
  v->pbufPos += size;
  v->wStaged = static_cast<WORD>(v->wStaged + size);
}

// One data byte into the current sub-block; a block of 255 data bytes is
// staged with its length byte.
inline void PutDataByte(CFile& file, BYTE b, BYTE* block, gifc_var* v) {
  block[v->wBlockFill++] = b;
  if (v->wBlockFill == 256) {
    block[0] = 255;
    StageBlock(file, block, 256, v);
    v->wBlockFill = 1;
  }
}

}  // namespace

namespace {

// The code output: codes packed least significant bit first into the
// current sub-block.
inline void WriteCode(CFile& file, WORD code, BYTE* block, BYTE codeBits, gifc_var* v) {
  v->dwAccum |= static_cast<std::uint32_t>(code) << v->byAccumBits;
  v->byAccumBits = static_cast<BYTE>(v->byAccumBits + codeBits);
  while (v->byAccumBits >= 8) {
    PutDataByte(file, static_cast<BYTE>(v->dwAccum & 0xFF), block, v);
    v->dwAccum >>= 8;
    v->byAccumBits = static_cast<BYTE>(v->byAccumBits - 8);
  }
}

// One encoding: the string table (open addressing over three parallel
// arrays, double-hash probing) and the code width.
class LzwEncoder {
 public:
  LzwEncoder(CFile& file, gifc_var* v, int minSize)
      : file_(file), v_(v), clear_(static_cast<WORD>(1 << minSize)), minSize_(minSize) {
    std::fill(std::begin(codes_), std::end(codes_), kEmptyCode);
    Restart();
  }
  BYTE* Block() { return block_; }
  BYTE* CodeBits() { return &codeBits_; }
  WORD ClearCode() const { return clear_; }

  void Emit(WORD code) { WriteCode(file_, code, block_, codeBits_, v_); }

  // The next pixel of the image.
  inline void Step(int p) {
    if (prefix_ < 0) {  // the first pixel starts the first string
      prefix_ = p;
      return;
    }
    int h = (p << 4) ^ prefix_;
    const int probe = h == 0 ? 1 : kHashSize - h;
    while (codes_[h] != kEmptyCode) {
      if (prefixes_[h] == prefix_ && suffixes_[h] == p) {
        prefix_ = codes_[h];
        return;
      }
      h -= probe;
      if (h < 0) h += kHashSize;
    }
    Emit(static_cast<WORD>(prefix_));
    const int before = next_;
    if (next_ < kMaxCodes) {
      codes_[h] = next_++;
      prefixes_[h] = static_cast<WORD>(prefix_);
      suffixes_[h] = static_cast<BYTE>(p);
    }
    if (before == limit_) {
      if (codeBits_ < 12) {
        ++codeBits_;
        limit_ <<= 1;
      } else {
        Emit(clear_);  // at 12 bits
        std::fill(std::begin(codes_), std::end(codes_), kEmptyCode);
        Restart();
      }
    }
    prefix_ = p;
  }

  template <int B>
  void Row(const BYTE* row, int width) {
    for (int x = 0; x < width; ++x) Step(PixelAt<B>(row, x));
  }

  // The last string, the end code and the partial byte and block.
  void Finish() {
    if (prefix_ >= 0) Emit(static_cast<WORD>(prefix_));
    Emit(static_cast<WORD>(clear_ + 1));
    if (v_->byAccumBits > 0) {
      PutDataByte(file_, static_cast<BYTE>(v_->dwAccum & 0xFF), block_, v_);
      v_->dwAccum = 0;
      v_->byAccumBits = 0;
    }
    if (v_->wBlockFill > 1) {
      block_[0] = static_cast<BYTE>(v_->wBlockFill - 1);
      StageBlock(file_, block_, v_->wBlockFill, v_);
      v_->wBlockFill = 1;
    }
  }

 private:
  void Restart() {
    next_ = static_cast<WORD>(clear_ + 2);
    codeBits_ = static_cast<BYTE>(minSize_ + 1);
    limit_ = 1 << (minSize_ + 1);
  }

  CFile& file_;
  gifc_var* v_;
  const WORD clear_;
  const int minSize_;
  WORD next_ = 0;
  BYTE codeBits_ = 0;
  int limit_ = 0;
  int prefix_ = -1;  // the current string's code; none before the first pixel
  WORD codes_[kHashSize];
  WORD prefixes_[kHashSize] = {};
  BYTE suffixes_[kHashSize] = {};
  BYTE block_[256] = {};
};

}  // namespace

void CDIBLite::GIF_LZW_WriteCode(CFile& file, WORD wCode, BYTE* pSubBlock, BYTE* pCodeBits, gifc_var* pVar) {
  WriteCode(file, wCode, pSubBlock, *pCodeBits, pVar);
}

void CDIBLite::EncodeGIF_LZW(const BYTE* pBits, CFile& file, gifc_var* pVar, WORD wStride, BOOL bInterlaced) {
  const int bits = pVar->wBits;
  const int minSize = std::max(bits, 2);
  BYTE sizeByte = static_cast<BYTE>(minSize);
  StageBlock(file, &sizeByte, 1, pVar);
  pVar->wBlockFill = 1;
  pVar->dwAccum = 0;
  pVar->byAccumBits = 0;
  auto lzw = std::make_unique<LzwEncoder>(file, pVar, minSize);
  GIF_LZW_WriteCode(file, lzw->ClearCode(), lzw->Block(), lzw->CodeBits(), pVar);

  const int width = pVar->wWidth, height = pVar->wHeight;
  // GIF row r is DIB row height - 1 - r: the DIB is stored bottom-up.
  auto encodeRow = [&](int r) {
    const BYTE* row = pBits + static_cast<std::size_t>(height - 1 - r) * wStride;
    switch (bits) {
      case 8: lzw->Row<8>(row, width); break;
      case 4: lzw->Row<4>(row, width); break;
      default: lzw->Row<1>(row, width); break;
    }
  };
  if (bInterlaced) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int r = kStart[pass]; r < height; r += kStep[pass]) encodeRow(r);
  } else {
    for (int r = 0; r < height; ++r) encodeRow(r);
  }
  lzw->Finish();
}

bool CDIBLite::GifWritable() const {
  if (!m_hBitmap || !m_ppvBits) return false;
  const int b = m_DIBinfo.biBitCount;
  if (b != 1 && b != 4 && b != 8) return false;
  const int w = m_DIBinfo.biWidth, h = m_DIBinfo.biHeight;
  // The format's sizes are 16 bits, and so is the encoder's row stride.
  return w > 0 && h > 0 && w <= 0xFFFF && h <= 0xFFFF && BytesPerLine(w, b) <= 0xFFFF;
}

BOOL CDIBLite::DIBToGIF(CFile& file, BOOL bInterlaced) {
  if (!GifWritable()) return FALSE;
  const int b = GetBitCount();
  const WORD w = static_cast<WORD>(GetWidth()), h = static_cast<WORD>(GetHeight());
  const int colours = 1 << b;
  std::vector<BYTE> head;
  head.reserve(6 + 7 + 3 * 256 + 10);
  auto put16 = [&](WORD v) {
    head.push_back(static_cast<BYTE>(v & 0xFF));
    head.push_back(static_cast<BYTE>(v >> 8));
  };
  for (const char* p = "GIF89a"; *p; ++p) head.push_back(static_cast<BYTE>(*p));
  // Logical screen: a global table of 2^b colours, resolution b.
  put16(w);
  put16(h);
  head.push_back(static_cast<BYTE>(0x80 | ((b - 1) & 7) << 4 | ((b - 1) & 7)));
  head.push_back(0);  // background colour index
  head.push_back(0);  // aspect ratio
  for (int i = 0; i < colours; ++i) {
    const RGBQUAD& q = m_DIBinfo.arColors[i];
    head.push_back(q.rgbRed);
    head.push_back(q.rgbGreen);
    head.push_back(q.rgbBlue);
  }
  // Image descriptor: the whole screen, no local table.
  head.push_back(0x2C);
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  head.push_back(bInterlaced ? 0x40 : 0x00);

  try {
    file.Write(head.data(), static_cast<UINT>(head.size()));
    std::vector<BYTE> stage(kGifStageSize);
    gifc_var v{};
    v.pbufStart = stage.data();
    v.pbufPos = stage.data();
    v.wWidth = w;
    v.wHeight = h;
    v.wRowBytes = static_cast<WORD>((GetWidth() * b + 7) / 8);
    v.wBits = static_cast<WORD>(b);
    v.wBlockFill = 1;
    const WORD stride = static_cast<WORD>(((GetWidth() * b + 31) >> 3) & 0xFFFC);
    EncodeGIF_LZW(static_cast<const BYTE*>(m_ppvBits), file, &v, stride, bInterlaced);
    if (v.wStaged) file.Write(v.pbufStart, v.wStaged);
    const BYTE tail[2] = {0x00, 0x3B};  // block terminator, trailer ';'
    file.Write(tail, sizeof tail);
    return TRUE;
  } catch (CException* e) {
    e->Delete();
  }
  return FALSE;
}

BOOL CDIBLite::SaveAsGIF(LPCSTR lpszFileName, BOOL bInterlaced) {
  if (!lpszFileName || !GifWritable()) return FALSE;
  CFile file;
  if (!file.Open(lpszFileName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) return FALSE;
  const bool written = DIBToGIF(file, bInterlaced) != FALSE;
  return panekit::image::CloseOrDiscard(file, lpszFileName, written) ? TRUE : FALSE;
}

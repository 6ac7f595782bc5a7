// A 32-bit (or 1-bit) memory DC of a given size for pixel tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "mfc/wingdi.h"

namespace gdi_test {

class MemDc {
 public:
  MemDc(int w, int h, int bpp = 32, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    bm_ = CreateBitmap(w, h, 1, static_cast<UINT>(bpp), nullptr);
    old_ = SelectObject(dc_, bm_);
    Fill(fill);
  }
  ~MemDc() {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  MemDc(const MemDc&) = delete;
  MemDc& operator=(const MemDc&) = delete;
  operator HDC() const { return dc_; }  // NOLINT
  HBITMAP Bitmap() const { return bm_; }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, w_, h_};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // Pixels of colour c inside r.
  int Count(const RECT& r, COLORREF c) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  // The smallest rectangle holding every pixel other than bg.
  RECT InkBox(COLORREF bg) const {
    RECT b{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) != bg) {
          b.left = std::min<LONG>(b.left, x);
          b.top = std::min<LONG>(b.top, y);
          b.right = std::max<LONG>(b.right, x + 1);
          b.bottom = std::max<LONG>(b.bottom, y + 1);
        }
    if (b.right == 0) return RECT{0, 0, 0, 0};
    return b;
  }
  int W() const { return w_; }
  int H() const { return h_; }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bm_;
  HGDIOBJ old_;
};

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// A bitmap resource of a few kilobytes that declares a large image: a packed
// 8-bit run-length DIB of w x h whose runs paint four bottom rows red
// (everything else is index 0, black). With fileHeader it is a BMP file.
inline std::vector<std::uint8_t> PackedRle8(int w, int h, bool fileHeader = false) {
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = 8;
  hdr.biCompression = BI_RLE8;
  std::vector<std::uint8_t> runs;
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < w / 250 + 1; ++k) runs.insert(runs.end(), {250, 1});
    runs.insert(runs.end(), {0, 0});
  }
  runs.insert(runs.end(), {0, 1});
  hdr.biSizeImage = static_cast<DWORD>(runs.size());
  std::vector<std::uint8_t> b(40 + 256 * 4, 0);
  std::memcpy(b.data(), &hdr, 40);
  b[40 + 4 + 2] = 0xFF;  // index 1 is red
  b.insert(b.end(), runs.begin(), runs.end());
  if (fileHeader) {
    const DWORD off = 14 + 40 + 256 * 4;
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(14 + b.size()), 0, 0, off};
    std::vector<std::uint8_t> f(14);
    std::memcpy(f.data(), &fh, 14);
    b.insert(b.begin(), f.begin(), f.end());
  }
  return b;
}

}  // namespace gdi_test

// Pixel surfaces, regions and the device context over a surface: the seam
// between the drawing layer and the window layer.
//
// A Surface is a block of pixels in memory. Window surfaces and compatible
// bitmaps are 32 bits per pixel, stored as 0x00RRGGBB words (the byte order
// of a 32-bit DIB: blue, green, red, unused); monochrome bitmaps are 1 bit
// per pixel, most significant bit first, 0 = black and 1 = white. DIB
// sections may also be 4, 8 or 24 bits per pixel with a colour table, and
// keep the row order their header asked for. Rows are padded to 4 bytes.
//
// A Region is a set of pixels described by non-overlapping rectangles in
// y-then-x bands (right and bottom exclusive).
//
// The window layer makes a device context over a window's surface with
// CreateSurfaceDC: drawing at logical (0, 0) lands at the given device origin
// of the surface and nothing outside the visible region is touched. The DC
// is given back with ReleaseSurfaceDC (or DeleteDC).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mfc/wintypes.h"

namespace mfc {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);
  Region(int left, int top, int right, int bottom) : Region(RECT{left, top, right, bottom}) {}

  bool IsEmpty() const { return rects_.empty(); }
  // The smallest rectangle holding every pixel (all zero when empty).
  RECT Bounds() const { return bounds_; }
  // The rectangles, banded: sorted by top, then left; rectangles of one band
  // share top and bottom; adjacent bands with the same spans are merged.
  const std::vector<RECT>& Rects() const { return rects_; }
  bool Contains(int x, int y) const;
  // True when any pixel of r is in the region.
  bool Overlaps(const RECT& r) const;
  bool operator==(const Region& o) const;
  bool operator!=(const Region& o) const { return !(*this == o); }

  Region Union(const Region& o) const;
  Region Intersect(const Region& o) const;
  Region Subtract(const Region& o) const;
  Region Xor(const Region& o) const;
  Region Intersect(const RECT& r) const;
  void Offset(int dx, int dy);

  void SetEmpty() { rects_.clear(); bounds_ = RECT{0, 0, 0, 0}; }

  // Builds from rectangles in any order (overlaps allowed).
  static Region FromRects(const std::vector<RECT>& rects);

 private:
  enum class Op { kUnion, kIntersect, kSubtract, kXor };
  static Region Combine(const Region& a, const Region& b, Op op);
  void UpdateBounds();

  std::vector<RECT> rects_;
  RECT bounds_{0, 0, 0, 0};
};

class Surface {
 public:
  // A zero-filled surface of 1 or 32 bits per pixel (also 4, 8, 24 for DIB
  // sections). Widths and heights below 1 become 1; sizes whose buffer would
  // pass the core's limit (16384 on a side, 256 MiB) fail: Make answers null.
  static std::shared_ptr<Surface> Make(int width, int height, int bitsPerPixel);
  // Same, with DIB row order: bottomUp rows start at the buffer's end.
  static std::shared_ptr<Surface> MakeDib(int width, int height, int bitsPerPixel, bool bottomUp);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bpp_; }
  int Stride() const { return stride_; }  // bytes per row, multiple of 4
  bool BottomUp() const { return bottomUp_; }
  // The whole buffer, in DIB order (for DIB sections: what ppvBits points at).
  std::uint8_t* Bits() { return data_.data(); }
  const std::uint8_t* Bits() const { return data_.data(); }
  std::size_t SizeBytes() const { return data_.size(); }
  // Row y counted from the top, whatever the storage order.
  std::uint8_t* Row(int y) { return data_.data() + RowOffset(y); }
  const std::uint8_t* Row(int y) const { return data_.data() + RowOffset(y); }
  std::uint32_t* Row32(int y) { return reinterpret_cast<std::uint32_t*>(Row(y)); }
  const std::uint32_t* Row32(int y) const { return reinterpret_cast<const std::uint32_t*>(Row(y)); }

  // Colour table of 1, 4 and 8 bit surfaces, as 0x00RRGGBB. A monochrome
  // bitmap (not a DIB section) has {black, white} and converts through the
  // DCs' text and background colours when blitted to colour.
  std::vector<std::uint32_t>& ColorTable() { return table_; }
  const std::vector<std::uint32_t>& ColorTable() const { return table_; }
  bool IsDeviceMono() const { return bpp_ == 1 && deviceMono_; }
  void SetDeviceMono(bool v) { deviceMono_ = v; }

  // The stored value at (x, y): a 0x00RRGGBB word for 24 and 32 bits, the
  // colour-table index otherwise. No bounds check beyond the asserting one.
  std::uint32_t Native(int x, int y) const;
  void SetNative(int x, int y, std::uint32_t v);
  // As COLORREF (0x00BBGGRR); CLR_INVALID outside the surface.
  COLORREF GetPixel(int x, int y) const;
  // Sets the nearest colour the surface holds; false outside.
  bool SetPixel(int x, int y, COLORREF c);
  // The stored value nearest to a 0x00RRGGBB colour (colour-table search).
  std::uint32_t NearestNative(std::uint32_t rgb) const;
  // A stored value as 0x00RRGGBB.
  std::uint32_t NativeToRgb(std::uint32_t v) const;

  void Fill(std::uint32_t native);

  // Called with the device rectangle each drawing operation may have
  // changed (already clipped to the surface). The window layer sets it on
  // top-level surfaces; unset by default.
  std::function<void(const RECT&)> onDamage;
  void Damage(const RECT& r) const {
    if (onDamage) onDamage(r);
  }

  Surface(int width, int height, int bitsPerPixel, bool bottomUp);

 private:
  std::size_t RowOffset(int y) const {
    return static_cast<std::size_t>(bottomUp_ ? height_ - 1 - y : y) * static_cast<std::size_t>(stride_);
  }
  int width_, height_, bpp_, stride_;
  bool bottomUp_;
  bool deviceMono_ = true;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint32_t> table_;
};

// 0x00BBGGRR <-> 0x00RRGGBB.
constexpr std::uint32_t ColorRefToRgb(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF RgbToColorRef(std::uint32_t v) {
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A device context over `surface`: logical (0, 0) is the surface's device
// point `origin`; drawing is clipped to `visible` (surface coordinates; an
// empty region hides everything). `tag` is the window layer's own value
// (the window the DC belongs to), read back with SurfaceDCTag. Null when the
// surface is null.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region& visible, std::uintptr_t tag = 0);
// Moves a DC made by CreateSurfaceDC to a new origin and visible region
// (a window moved while its DC is out); the DC's own clipping is kept.
BOOL SetSurfaceDCVisible(HDC dc, POINT origin, const Region& visible);
// Frees a DC made by CreateSurfaceDC; FALSE for any other handle.
BOOL ReleaseSurfaceDC(HDC dc);
std::uintptr_t SurfaceDCTag(HDC dc);
// The surface a DC draws into (the selected bitmap's for a memory DC), its
// device origin, and the region a drawing can reach now (visible region and
// the DC's clipping, in surface coordinates).
std::shared_ptr<Surface> SurfaceOf(HDC dc);
POINT SurfaceDCOrigin(HDC dc);
Region SurfaceDCReach(HDC dc);
// The surface a bitmap handle holds (null for anything else).
std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap);

// Region handles and regions: the region an HRGN holds (empty for a bad
// handle), a new HRGN holding a region, and replacing an HRGN's region.
Region RegionOf(HRGN rgn);
HRGN MakeRgn(const Region& r);
BOOL SetRgn(HRGN rgn, const Region& r);

// The screen: CreateDC("DISPLAY") makes a screen-sized surface filled with
// the desktop colour and hands it to the composer, which paints the
// top-level windows in z-order. Without a composer the screen is just the
// desktop colour. The window layer installs it; null removes it.
using ScreenComposer = std::function<void(Surface& screen)>;
void SetScreenComposer(ScreenComposer composer);
// A new surface holding the composed screen now.
std::shared_ptr<Surface> ComposeScreen();

}  // namespace mfc

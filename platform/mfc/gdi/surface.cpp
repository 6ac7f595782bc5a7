// Pixel surfaces.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "mfc/surface.h"

namespace mfc {
namespace {
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

bool ValidBpp(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }
}  // namespace

Surface::Surface(int width, int height, int bitsPerPixel, bool bottomUp)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), bpp_(bitsPerPixel), bottomUp_(bottomUp) {
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which round up to 16
  // bytes. The product is taken in 64 bits so that it cannot overflow an int.
  stride_ = static_cast<int>(((static_cast<std::int64_t>(width_) * bpp_ + 31) / 32) * 4);
  data_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), 0);
  // One-bit surfaces start as black and white, 4 and 8 bits all black; at 24 and 32 bits the table
  // stays empty, as pixels hold the colour itself.
  if (bpp_ == 1) table_ = {0x000000, 0xFFFFFF};
  else if (bpp_ == 4) table_.assign(16, 0);
  else if (bpp_ == 8) table_.assign(256, 0);
}

std::shared_ptr<Surface> Surface::Make(int width, int height, int bitsPerPixel) {
  return MakeDib(width, height, bitsPerPixel, false);
}

// The depth and size limits are checked here and not in the constructor. A side below 1 is raised
// to 1, while too large a surface gives null before any memory is taken.
std::shared_ptr<Surface> Surface::MakeDib(int width, int height, int bitsPerPixel, bool bottomUp) {
  if (!ValidBpp(bitsPerPixel)) return nullptr;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width > kMaxSide || height > kMaxSide) return nullptr;
  std::size_t stride = ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
  if (stride * static_cast<std::size_t>(height) > kMaxBytes) return nullptr;
  return std::make_shared<Surface>(width, height, bitsPerPixel, bottomUp);
}

// Bounds are checked by assert alone, so callers must clip first, as GetPixel and SetPixel do.
std::uint32_t Surface::Native(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_);
  const std::uint8_t* row = Row(y);
  switch (bpp_) {
    case 32: return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    case 24: return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    case 8: return row[x];
    // The left pixel of a pair sits in the high half of the byte: x 5 is the low half of byte 2.
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return 0;
}

void Surface::SetNative(int x, int y, std::uint32_t v) {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_);
  std::uint8_t* row = Row(y);
  switch (bpp_) {
    case 32: reinterpret_cast<std::uint32_t*>(row)[x] = v & 0xFFFFFF; break;
    case 24:
      row[x * 3] = v & 0xFF;
      row[x * 3 + 1] = (v >> 8) & 0xFF;
      row[x * 3 + 2] = (v >> 16) & 0xFF;
      break;
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    case 4: {
      int sh = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << sh)) | ((v & 0xF) << sh));
      break;
    }
    case 1: {
      // The leftmost pixel is the top bit, so x 10 is mask 0x20 in byte 1.
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (v & 1) row[x >> 3] |= bit;
      else row[x >> 3] &= static_cast<std::uint8_t>(~bit);
      break;
    }
  }
}

std::uint32_t Surface::NativeToRgb(std::uint32_t v) const {
  if (bpp_ >= 24) return v & 0xFFFFFF;
  return v < table_.size() ? table_[v] & 0xFFFFFF : 0;
}

std::uint32_t Surface::NearestNative(std::uint32_t rgb) const {
  if (bpp_ >= 24) return rgb & 0xFFFFFF;
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // The weights add up to 100, so white scores 25500 and 12750 is the midpoint. Pure green scores
  // 15045 and becomes 1; pure red scores 7650 and becomes 0.
  if (bpp_ == 1 && deviceMono_) {
    // Nearer to white than to black by brightness.
    return (r * 30 + g * 59 + b * 11) >= 12750 ? 1u : 0u;
  }
  // Picks the table entry with the least squared distance. On a tie the lower index wins, and an
  // exact match ends the search.
  std::uint32_t best = 0;
  long bestD = LONG_MAX;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    std::uint32_t c = table_[i];
    long dr = r - static_cast<long>((c >> 16) & 0xFF), dg = g - static_cast<long>((c >> 8) & 0xFF),
         db = b - static_cast<long>(c & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (d < bestD) { bestD = d; best = static_cast<std::uint32_t>(i); if (d == 0) break; }
  }
  return best;
}

COLORREF Surface::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
  return RgbToColorRef(NativeToRgb(Native(x, y)));
}

bool Surface::SetPixel(int x, int y, COLORREF c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  SetNative(x, y, NearestNative(ColorRefToRgb(c)));
  return true;
}

// Takes a native value, so a colour must go through NearestNative first.
void Surface::Fill(std::uint32_t native) {
  if (bpp_ == 32) {
    for (int y = 0; y < height_; ++y) std::fill_n(Row32(y), width_, native & 0xFFFFFF);
    return;
  }
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetNative(x, y, native);
}

}  // namespace mfc

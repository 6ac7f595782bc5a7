// PNG files for surfaces: snapshots people look at, and PNG images the
// controls load. Reading is bounded: images above 16384 pixels on a side
// or 256 MiB of pixels, and malformed data, are refused (null).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mfc/surface.h"

namespace mfc {

// Writes a surface as an RGB PNG (a 1-bit surface as black and white);
// `path` is a file-system path (UTF-8). False on any failure.
bool WritePng(const Surface& surface, const std::string& path);
// Encodes into memory; `withAlpha` keeps the top byte of 32-bit pixels.
bool EncodePng(const Surface& surface, bool withAlpha, std::vector<std::uint8_t>* out);
// Decodes into a 32-bit surface: 0xAARRGGBB words (alpha 255 for opaque
// images), not premultiplied, rows top-down.
std::shared_ptr<Surface> ReadPngBytes(const std::uint8_t* data, std::size_t size);
std::shared_ptr<Surface> ReadPng(const std::string& path);
// A DIB section (32 bits, top-down) holding a PNG's pixels, or null.
HBITMAP LoadPngBitmap(const std::uint8_t* data, std::size_t size);

}  // namespace mfc

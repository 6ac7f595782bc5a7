// A PNG file of a few dozen bytes whose header declares a w x h image: the
// header chunk of a 1 x 1 picture made to say w x h (its checksum to match),
// followed by that picture's pixel data, too little for the size declared.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "mfc/png.h"
#include "mfc/surface.h"

namespace gdi_test {

inline std::uint32_t PngCrc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

inline std::vector<std::uint8_t> PngDeclaring(std::uint32_t w, std::uint32_t h) {
  auto s = mfc::Surface::Make(1, 1, 32);
  std::vector<std::uint8_t> png;
  mfc::EncodePng(*s, true, &png);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) png[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
  };
  // Signature (8), then the header chunk: length (4), "IHDR", 13 bytes, CRC.
  put(16, w);
  put(20, h);
  put(29, PngCrc(png.data() + 12, 17));
  return png;
}

}  // namespace gdi_test

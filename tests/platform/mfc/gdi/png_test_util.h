// A PNG file of a few dozen bytes whose header declares a w x h image: the
// header chunk of a 1 x 1 picture made to say w x h (its checksum to match),
// followed by that picture's pixel data, too little for the size declared.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "mfc/png.h"
#include "mfc/surface.h"

namespace gdi_test {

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
  put(29, static_cast<std::uint32_t>(::crc32(0, png.data() + 12, 17)));
  return png;
}

}  // namespace gdi_test

// Checks and helpers shared by the DIB class, its writers and the picture
// decoders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Panekit/image/DIBLite.h"

namespace panekit::image {

// A header CDIBLite takes: size of at least 40, one plane, 1/4/8/16/24/32
// bits, no compression, a used-colour count of at most 2^bits, a positive
// width and height within the limits.
bool AcceptableDibHeader(const BITMAPINFOHEADER& h);

// The first bytes of a BMP file that its headers and colour table can use.
constexpr std::size_t kBmpHeadBytes = 14 + 40 + 256 * 4;

struct BmpLayout {
  DIBINFO info{};               // the info header and the colour table (absent entries zero)
  std::size_t pixelOffset = 0;  // where the pixels start in the file
  std::size_t pixelBytes = 0;   // padded rows x height
};
// Checks a BMP file's headers against its real length: `head` holds the
// file's first `headLen` bytes (at most kBmpHeadBytes are used).
bool ReadBmpLayout(const std::uint8_t* head, std::size_t headLen, std::uint64_t fileLength, BmpLayout* out);

// Closes a file that could not be finished and removes it when it is a
// regular file (a device or a pipe is left alone).
void DiscardFile(CFile& file, LPCSTR path);

// Closes a file whose writing succeeded (true when the close does too);
// otherwise, or when the close fails, discards it and answers false.
bool CloseOrDiscard(CFile& file, LPCSTR path, bool written);

struct Piece {
  const void* data;
  std::size_t size;
};
// Creates the file and writes the pieces in order; false, with no file left
// behind, when it cannot be created or a write or the close fails (a full
// disk). The open failure goes to `openError` when it is given.
bool WriteWholeFile(LPCSTR path, std::initializer_list<Piece> pieces, CFileException* openError = nullptr);

// Pixel x of a packed row of colour indices at 1, 4 or 8 bits, the most
// significant bits first.
template <int B>
inline int PixelAt(const std::uint8_t* row, int x) {
  if constexpr (B == 8) {
    return row[x];
  } else if constexpr (B == 4) {
    return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
  } else {
    return (row[x >> 3] >> (7 - (x & 7))) & 0x01;
  }
}

}  // namespace panekit::image

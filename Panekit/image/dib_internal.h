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

// The first bytes of a BMP file that its headers, bit masks and colour
// table can use.
constexpr std::size_t kBmpHeadBytes = 14 + 124 + 256 * 4;

struct BmpLayout {
  DIBINFO info{};               // as the DIB holds it: 40-byte header, bottom-up, BI_RGB, its table (absent entries zero)
  std::size_t pixelOffset = 0;  // where the pixels start in the file
  std::size_t pixelBytes = 0;   // the file's padded rows x height
  int fileBits = 0;             // bits of a pixel in the file
  bool topDown = false;         // the file's rows run from the top
  bool runLength = false;       // the pixels are BI_RLE8 or BI_RLE4 data, pixelBytes of it
  std::uint32_t masks[3] = {};  // red, green, blue of a file of bit fields or of 16 bits; zero in any other
};
// Checks a BMP file's headers against its real length: `head` holds the
// file's first `headLen` bytes (at most kBmpHeadBytes are used). The info
// header is one of 40, 108 or 124 bytes, its pixels BI_RGB (5-5-5 at 16
// bits), at 16 and 32 bits BI_BITFIELDS (the masks after a 40-byte header,
// in a larger one), or bottom-up BI_RLE8 at 8 bits and BI_RLE4 at 4.
bool ReadBmpLayout(const std::uint8_t* head, std::size_t headLen, std::uint64_t fileLength, BmpLayout* out);

// Fills the DIB with the file's pixels (`lay.pixelBytes` of them): as they
// are, or first turned bottom-up, 16 bits and bit fields into 32-bit
// colours, run-length data decoded (false, the DIB empty, for data that
// leaves the picture or ends early).
BOOL SetBmpPixels(CDIBLite* dib, const BmpLayout& lay, const std::uint8_t* pixels);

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

// A little-endian 32-bit field.
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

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

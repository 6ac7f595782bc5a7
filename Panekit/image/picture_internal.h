// The picture decoders: encoded image data into a DIB.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Panekit/image/DIBLite.h"

namespace panekit::image {

// Decodes BMP (the DIB class's own reader), JPEG, GIF (the first image), ICO
// (the first image of the directory) or PNG data. BMP keeps its depth;
// the others become 32-bit images with premultiplied alpha, and *alpha says
// whether any pixel is not opaque. False for anything else or bad data.
bool DecodePicture(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha);

}  // namespace panekit::image

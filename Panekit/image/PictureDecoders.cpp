// Decoders of the picture object: BMP through the DIB class, JPEG through
// libjpeg-turbo, GIF through giflib, PNG through the drawing core's reader,
// ICO by hand. Every size is checked against kMaxPictureSide before
// anything is allocated for it.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

#include "Panekit/image/OlePicture.h"
#include "dib_internal.h"
#include "mfc/png.h"
#include "picture_internal.h"

namespace panekit::image {
namespace {

bool CanvasFits(long long w, long long h) { return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

// 32-bit pixels (0xAARRGGBB) stored bottom-up, as the DIB wants them.
class ArgbCanvas {
 public:
  bool Reset(int w, int h) {
    if (!CanvasFits(w, h)) return false;
    try {
      px_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    w_ = w;
    h_ = h;
    return true;
  }
  int Width() const { return w_; }
  int Height() const { return h_; }
  // Row y counted from the top.
  std::uint32_t* Row(int y) { return px_.data() + static_cast<std::size_t>(h_ - 1 - y) * static_cast<std::size_t>(w_); }

  // Premultiplies the colours and hands the pixels to the DIB.
  bool Finish(CDIBLite* out, bool* alpha) {
    bool any = false;
    for (std::uint32_t& v : px_) {
      std::uint32_t a = v >> 24;
      if (a == 255) continue;
      any = true;
      std::uint32_t r = ((v >> 16) & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = (v & 0xFF) * a / 255;
      v = a << 24 | r << 16 | g << 8 | b;
    }
    DIBINFO info{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = w_;
    info.biHeight = h_;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    if (!out->SetBitmap(info, px_.data())) return false;
    *alpha = any;
    return true;
  }

 private:
  std::vector<std::uint32_t> px_;
  int w_ = 0, h_ = 0;
};

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// ---- BMP ----
bool DecodeBmp(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  BmpLayout lay;
  if (!ReadBmpLayout(data, std::min(size, kBmpHeadBytes), size, &lay)) return false;
  if (!CanvasFits(lay.info.biWidth, lay.info.biHeight)) return false;
  if (!SetBmpPixels(out, lay, data + lay.pixelOffset)) return false;
  *alpha = false;
  return true;
}

// ---- JPEG ----
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
[[noreturn]] void OnJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void OnJpegMessage(j_common_ptr, int) {}  // warnings (a cut file ...) stay quiet

// libjpeg's own memory for one decoding (progressive files keep every
// coefficient: about 100 MB for the largest picture); beyond it the decoding
// fails.
constexpr long kJpegWorkMemory = 256L << 20;

// What one decoding may cost. Every scan, even one without data, is a pass
// over the blocks of coefficients it names (8 x 8 pixels of a component
// each). Encoders ask for little: a sequential file passes once; libjpeg's
// standard progression has 10 scans for colour and 6 for grey, which for
// the largest picture pass over the 3 x 512 x 512 blocks of its colour at
// full resolution (4:4:4) 4 2/3 times, 2 2/3 times with colour at half
// resolution (4:2:0) and 2 times in grey. Huffman decoding costs little for
// a block without data: up to 6 passes are taken.
//
// Arithmetic decoding does its work in every block of a scan whatever its
// data, several times Huffman's for each block, and for every coefficient
// of the scan's band that a block holds: a file of refinements of blocks
// that are full costs as much as a photograph's data without being any
// larger. It is allowed what libjpeg's standard progression of the largest
// picture at full resolution asks for, in blocks and in coefficients (the
// blocks of each scan times the coefficients of its band), and no more:
// every sampling and every smaller picture asks for less.
struct ScanShape {
  int components;   // of 512 x 512 blocks each in the largest picture
  int first, last;  // the band of coefficients (0 to 0 in the DC scans)
};
constexpr ScanShape kStandardColourProgression[] = {
    {3, 0, 0}, {1, 1, 5}, {1, 1, 63}, {1, 1, 63}, {1, 6, 63}, {1, 1, 63}, {3, 0, 0}, {1, 1, 63}, {1, 1, 63}, {1, 1, 63},
};
constexpr long long kComponentBlocks = static_cast<long long>(kMaxPictureSide / 8) * (kMaxPictureSide / 8);
constexpr long long kLargestPictureBlocks = 3 * kComponentBlocks;
constexpr long long StandardProgressionCost(bool coefficients) {
  long long sum = 0;
  for (const ScanShape& s : kStandardColourProgression)
    sum += s.components * kComponentBlocks * (coefficients ? s.last - s.first + 1 : 1);
  return sum;
}
constexpr int kMaxJpegScans = 100;  // each costs its set-up, however small the picture
constexpr long long kMaxJpegBlockScans = 6 * kLargestPictureBlocks;  // Huffman coding
constexpr long long kMaxArithJpegBlockScans = StandardProgressionCost(false);
constexpr long long kMaxArithJpegCoefficients = StandardProgressionCost(true);
static_assert(kMaxArithJpegBlockScans == 14 * kComponentBlocks && kMaxArithJpegCoefficients == 447 * kComponentBlocks);
// No camera or editor writes arithmetic coding; a tool that converts to it
// makes about this much of a 4096 x 4096 photograph at high quality.
constexpr std::size_t kMaxArithJpegBytes = 8u << 20;

// libjpeg's progress monitor with the decoding's account of blocks.
struct JpegProgress {
  jpeg_progress_mgr mgr;  // first: libjpeg hands the monitor its address
  int scan = 0;           // the last scan counted
  long long blockScans = 0;
  long long coefficients = 0;  // blocks of each scan times the coefficients of its band
};

// Called by libjpeg while it reads the scans, once a scan is set up and
// before its data is read; past a limit the decoding ends through the error
// exit's jump, as an error of the data would.
void OnJpegProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  auto* p = reinterpret_cast<JpegProgress*>(c->progress);
  if (d->input_scan_number != p->scan) {
    p->scan = d->input_scan_number;
    const long long blocks = static_cast<long long>(d->MCUs_per_row) * d->MCU_rows_in_scan * d->blocks_in_MCU;
    p->blockScans += blocks;
    // A sequential scan holds every coefficient.
    p->coefficients += blocks * (d->progressive_mode ? std::max(d->Se - d->Ss + 1, 1) : DCTSIZE2);
  }
  const bool over = d->arith_code ? p->blockScans > kMaxArithJpegBlockScans || p->coefficients > kMaxArithJpegCoefficients
                                  : p->blockScans > kMaxJpegBlockScans;
  if (d->input_scan_number > kMaxJpegScans || over) std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

// Only plain data lives across the setjmp; the canvas belongs to the caller.
bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, ArgbCanvas* canvas) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegMessage;
  JpegProgress progress{};
  progress.mgr.progress_monitor = OnJpegProgress;
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.mgr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.mem->max_memory_to_use = kJpegWorkMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!CanvasFits(cinfo.image_width, cinfo.image_height) || (cinfo.arith_code && size > kMaxArithJpegBytes)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Blue, green, red and a filler of 255: the 32-bit DIB's byte order, opaque.
  cinfo.out_color_space = JCS_EXT_BGRA;
  // A file of many scans is read whole here, before any pixel is made.
  jpeg_start_decompress(&cinfo);
  if (!canvas->Reset(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height))) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(canvas->Row(static_cast<int>(cinfo.output_scanline)));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  ArgbCanvas canvas;
  return DecodeJpegInto(data, size, &canvas) && canvas.Finish(out, alpha);
}

// ---- GIF ----
struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};
int ReadGif(GifFileType* gif, GifByteType* buf, int n) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  std::size_t k = n > 0 ? std::min(static_cast<std::size_t>(n), s->size - s->pos) : 0;
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

bool DecodeGif(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  GifSource src{data, size, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, ReadGif, &err);
  if (!gif) return false;
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int e = 0;
      DGifCloseFile(gif, &e);
    }
  } closer{gif};

  // Up to the first image; a graphic-control extension may name its
  // transparent index.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
    while (ext)
      if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || !CanvasFits(d.Width, d.Height)) return false;
  const int cw = gif->SWidth > 0 ? gif->SWidth : d.Width, ch = gif->SHeight > 0 ? gif->SHeight : d.Height;
  ArgbCanvas canvas;
  if (!canvas.Reset(cw, ch)) return false;

  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(d.Height));
  if (d.Interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int r = kStart[pass]; r < d.Height; r += kStep[pass]) order.push_back(r);
  } else {
    for (int r = 0; r < d.Height; ++r) order.push_back(r);
  }
  // Pixels outside the frame and of the transparent index stay transparent.
  for (int r : order) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return false;
    const long long y = static_cast<long long>(d.Top) + r;
    if (y < 0 || y >= ch) continue;
    std::uint32_t* row = canvas.Row(static_cast<int>(y));
    for (int x = 0; x < d.Width; ++x) {
      const long long cx = static_cast<long long>(d.Left) + x;
      if (cx < 0 || cx >= cw) continue;
      int idx = line[static_cast<std::size_t>(x)];
      if (idx == transparent) continue;
      std::uint32_t rgb = 0;
      if (idx < map->ColorCount) {
        const GifColorType& c = map->Colors[idx];
        rgb = static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 | c.Blue;
      }
      row[cx] = kOpaque | rgb;
    }
  }
  return canvas.Finish(out, alpha);
}

// ---- PNG ----
// The size in the header chunk, which comes first, read before the decoder
// allocates the image.
bool PngSizeFits(const std::uint8_t* data, std::size_t size) {
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
  };
  return CanvasFits(be32(data + 16), be32(data + 20));
}

bool DecodePng(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  if (!PngSizeFits(data, size)) return false;
  std::shared_ptr<mfc::Surface> s = mfc::ReadPngBytes(data, size);
  if (!s) return false;
  ArgbCanvas canvas;
  if (!canvas.Reset(s->Width(), s->Height())) return false;
  for (int y = 0; y < s->Height(); ++y)
    std::memcpy(canvas.Row(y), s->Row32(y), static_cast<std::size_t>(s->Width()) * 4);
  return canvas.Finish(out, alpha);
}

// ---- ICO: the first image of the directory ----
bool DecodeIconDib(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  // The colour image over its mask: the header counts both halves.
  BITMAPINFOHEADER colour = h;
  colour.biHeight = h.biHeight / 2;
  colour.biSizeImage = 0;
  if (h.biSize > size || !AcceptableDibHeader(colour) || colour.biBitCount == 16) return false;
  if (!CanvasFits(colour.biWidth, colour.biHeight)) return false;
  const int w = colour.biWidth, ih = colour.biHeight, bpp = colour.biBitCount;
  const std::size_t entries = bpp <= 8 ? (colour.biClrUsed ? colour.biClrUsed : std::size_t{1} << bpp) : 0;
  const std::size_t xorStride = static_cast<std::size_t>(CDIBLite::BytesPerLine(w, bpp));
  const std::size_t andStride = static_cast<std::size_t>(CDIBLite::BytesPerLine(w, 1));
  const std::size_t tableAt = h.biSize, xorAt = tableAt + entries * 4, andAt = xorAt + xorStride * ih;
  const bool hasMask = andAt + andStride * ih <= size;
  if (andAt > size || (!hasMask && bpp != 32)) return false;
  ArgbCanvas canvas;
  if (!canvas.Reset(w, ih)) return false;
  bool alphaChannel = false;
  for (int y = 0; y < ih; ++y) {
    const std::uint8_t* row = data + xorAt + xorStride * static_cast<std::size_t>(ih - 1 - y);
    std::uint32_t* dst = canvas.Row(y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t v;
      if (bpp <= 8) {
        std::size_t idx = static_cast<std::size_t>(bpp == 8 ? PixelAt<8>(row, x) : bpp == 4 ? PixelAt<4>(row, x) : PixelAt<1>(row, x));
        v = idx < entries ? (Le32(data + tableAt + idx * 4) & 0xFFFFFF) : 0;
        v |= kOpaque;
      } else if (bpp == 24) {
        v = kOpaque | static_cast<std::uint32_t>(row[x * 3 + 2]) << 16 | row[x * 3 + 1] << 8 | row[x * 3];
      } else {
        v = Le32(row + x * 4);
        alphaChannel = alphaChannel || (v >> 24) != 0;
      }
      dst[x] = v;
    }
  }
  // A 32-bit image with an alpha channel keeps it; every other one takes
  // its mask (1 = transparent).
  for (int y = 0; y < ih; ++y) {
    std::uint32_t* dst = canvas.Row(y);
    const std::uint8_t* mask = hasMask ? data + andAt + andStride * static_cast<std::size_t>(ih - 1 - y) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (bpp == 32 && alphaChannel) continue;
      bool clear = mask && PixelAt<1>(mask, x);
      dst[x] = clear ? 0 : (dst[x] | kOpaque);
    }
  }
  return canvas.Finish(out, alpha);
}

bool DecodeIco(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  if (size < 6 + 16 || U16(data) != 0 || U16(data + 2) != 1 || U16(data + 4) == 0) return false;
  const std::uint8_t* e = data + 6;
  const std::uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
  if (offset >= size || bytes > size - offset) return false;
  const std::uint8_t* img = data + offset;
  if (bytes >= 8 && std::memcmp(img, "\x89PNG", 4) == 0) return DecodePng(img, bytes, out, alpha);
  return DecodeIconDib(img, bytes, out, alpha);
}

}  // namespace

bool DecodePicture(const std::uint8_t* data, std::size_t size, CDIBLite* out, bool* alpha) {
  if (!data || !out || !alpha) return false;
  out->DeleteObject();
  auto starts = [&](const char* sig, std::size_t n) { return size >= n && std::memcmp(data, sig, n) == 0; };
  bool ok = false;
  if (starts("BM", 2)) ok = DecodeBmp(data, size, out, alpha);
  else if (starts("\xFF\xD8\xFF", 3)) ok = DecodeJpeg(data, size, out, alpha);
  else if (starts("GIF87a", 6) || starts("GIF89a", 6)) ok = DecodeGif(data, size, out, alpha);
  else if (starts("\x89PNG\r\n\x1A\n", 8)) ok = DecodePng(data, size, out, alpha);
  else if (starts("\0\0\1\0", 4)) ok = DecodeIco(data, size, out, alpha);
  // Metafiles and everything else are no picture this loader reads.
  if (!ok) out->DeleteObject();
  return ok;
}

}  // namespace panekit::image

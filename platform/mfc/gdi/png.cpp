// PNG reading and writing with libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "gdi_internal.h"
#include "mfc/png.h"

namespace mfc {
namespace {

constexpr png_uint_32 kMaxSide = 16384;

// A read cursor over borrowed bytes, which must outlive the decode. pos never exceeds size.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadCb(png_structp p, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(p));
  // Comparing with the bytes left, rather than adding n to pos, can't overflow. png_error does not
  // return, so the copy below runs only when all n bytes are there.
  if (n > r->size - r->pos) png_error(p, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

void WriteCb(png_structp p, png_bytep in, png_size_t n) {
  auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
  v->insert(v->end(), in, in + n);
}
// Does nothing, but has to exist: a null flush callback makes libpng use its stdio one, which
// expects a FILE behind the io pointer.
void FlushCb(png_structp) {}
void Quiet(png_structp, png_const_charp) {}
// Errors end the decode through its jump point, without a message.
[[noreturn]] void Fail(png_structp p, png_const_charp) { png_longjmp(p, 1); }

}  // namespace

namespace {
// Both vectors belong to the caller, because a libpng error jumps back to the setjmp and would
// skip destructors of objects made here. After a false return, out may hold part of a PNG.
bool EncodeInto(const Surface& s, bool withAlpha, std::vector<std::uint8_t>* out, std::vector<std::uint8_t>* rowBuf) {
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!p) return false;
  png_infop info = png_create_info_struct(p);
  if (!info) {
    png_destroy_write_struct(&p, nullptr);
    return false;
  }
  std::vector<std::uint8_t>& row = *rowBuf;
  // Has to be set before the libpng calls that can fail below; an error in one of them comes back
  // here with a nonzero value and frees the write structures.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return false;
  }
  png_set_write_fn(p, out, WriteCb, FlushCb);
  png_set_IHDR(p, info, static_cast<png_uint_32>(s.Width()), static_cast<png_uint_32>(s.Height()), 8,
               withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  int ch = withAlpha ? 4 : 3;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      // Both branches give a packed value with red in bits 16 to 23: 0x80FF4020 is written as FF
      // 40 20, followed by 80 when alpha is wanted.
      std::uint32_t v = s.BitsPerPixel() == 32 ? s.Row32(y)[x] : s.NativeToRgb(s.Native(x, y));
      std::uint8_t* o = row.data() + static_cast<std::size_t>(x) * ch;
      o[0] = (v >> 16) & 0xFF;
      o[1] = (v >> 8) & 0xFF;
      o[2] = v & 0xFF;
      if (withAlpha) o[3] = (v >> 24) & 0xFF;
    }
    png_write_row(p, row.data());
  }
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  return true;
}
}  // namespace

bool EncodePng(const Surface& s, bool withAlpha, std::vector<std::uint8_t>* out) {
  if (!out) return false;
  out->clear();
  // Four bytes per pixel is enough for RGBA and for RGB rows alike.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(s.Width()) * 4);
  return EncodeInto(s, withAlpha, out, &row);
}

bool WritePng(const Surface& s, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // Encoding finishes before the file is opened, so a failed encode doesn't truncate an existing
  // file.
  if (!EncodePng(s, false, &bytes)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that a short write can't skip it. Its result counts too, since buffered
  // data may only fail to reach the disk at this point.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

namespace {

// What a decode produces; owned by the caller so that a libpng error (a
// longjmp) leaves no C++ object half-made on the decoder's frame.
struct Decoded {
  std::vector<std::uint8_t> pixels;  // RGBA rows
  std::vector<png_bytep> rows;
  png_uint_32 w = 0, h = 0;
};

// Brings the PNG colour types to 8-bit RGBA rows in out. The caller must discard out when this
// returns false, as it may be partly filled.
bool DecodeInto(Reader* r, Decoded* out) {
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!p) return false;
  png_infop info = png_create_info_struct(p);
  if (!info) {
    png_destroy_read_struct(&p, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    return false;
  }
  png_set_read_fn(p, r, ReadCb);
  // Set before png_read_info, so that an oversized header is rejected while it is being read.
  png_set_user_limits(p, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(p, std::size_t{64} << 20);
  png_read_info(p, info);
  png_uint_32 w = png_get_image_width(p, info), h = png_get_image_height(p, info);
  int type = png_get_color_type(p, info), depth = png_get_bit_depth(p, info);
  // The product is taken in 64 bits. 8192 x 8192 needs exactly 256 MiB and passes; 16384 x 16384
  // meets the side limit but needs 1 GiB and is refused.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || static_cast<std::uint64_t>(w) * h * 4 > (std::uint64_t{256} << 20))
    png_error(p, "size");
  // The transforms from here on must be requested before png_read_update_info, which settles the
  // row layout. Together they produce four bytes per pixel: a 4-bit grey of 8 becomes 88 88 88 FF.
  if (depth == 16) png_set_strip_16(p);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(p);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(p);
  if (png_get_valid(p, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(p);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(p);
  // Adds an opaque alpha byte to pixels that have no alpha of their own.
  png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  out->w = w;
  out->h = h;
  out->pixels.resize(static_cast<std::size_t>(w) * h * 4);
  out->rows.resize(h);
  // The row pointers point into pixels, so that vector must not be resized after this.
  for (png_uint_32 y = 0; y < h; ++y) out->rows[y] = out->pixels.data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(p, out->rows.data());
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  return true;
}

}  // namespace

// Checks the 8-byte signature before setting up libpng. The reader still starts at 0, because
// libpng reads the signature again itself.
std::shared_ptr<Surface> ReadPngBytes(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8)) return nullptr;
  Reader r{data, size, 0};
  Decoded d;
  if (!DecodeInto(&r, &d)) return nullptr;
  auto s = Surface::Make(static_cast<int>(d.w), static_cast<int>(d.h), 32);
  if (!s) return nullptr;
  // Packs the R, G, B, A bytes as 0xAARRGGBB, the layout EncodeInto takes apart: FF 40 20 80
  // becomes 0x80FF4020.
  for (png_uint_32 y = 0; y < d.h; ++y) {
    std::uint32_t* o = s->Row32(static_cast<int>(y));
    const std::uint8_t* in = d.rows[y];
    for (png_uint_32 x = 0; x < d.w; ++x)
      o[x] = static_cast<std::uint32_t>(in[x * 4 + 3]) << 24 | static_cast<std::uint32_t>(in[x * 4]) << 16 |
             static_cast<std::uint32_t>(in[x * 4 + 1]) << 8 | in[x * 4 + 2];
  }
  return s;
}

std::shared_ptr<Surface> ReadPng(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    // Checked after each block, so no more than one extra 64 KiB block is held before a file above
    // 64 MiB is given up.
    if (bytes.size() > (std::size_t{64} << 20)) { std::fclose(f); return nullptr; }
  }
  std::fclose(f);
  return ReadPngBytes(bytes.data(), bytes.size());
}

HBITMAP LoadPngBitmap(const std::uint8_t* data, std::size_t size) {
  auto s = ReadPngBytes(data, size);
  if (!s) return nullptr;
  auto b = std::make_shared<gdi::BitmapObj>();
  // A top-down 32-bit DIB section of the same pixels.
  auto dib = Surface::MakeDib(s->Width(), s->Height(), 32, false);
  if (!dib) return nullptr;
  // A single copy works only while both surfaces share size, depth and row order.
  std::memcpy(dib->Bits(), s->Bits(), s->SizeBytes());
  dib->SetDeviceMono(false);
  b->surface = dib;
  b->dib = true;
  b->dibHeader.biSize = 40;
  b->dibHeader.biWidth = s->Width();
  // A negative height is how a DIB header marks rows stored from the top down.
  b->dibHeader.biHeight = -s->Height();
  b->dibHeader.biPlanes = 1;
  b->dibHeader.biBitCount = 32;
  b->dibHeader.biSizeImage = static_cast<DWORD>(dib->SizeBytes());
  return gdi::AddBitmap(b);
}

}  // namespace mfc

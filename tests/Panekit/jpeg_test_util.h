// JPEG files for the picture tests and benchmarks, written with libjpeg:
// pictures of known colours in the codings and progressions encoders use,
// pictures written from their coefficients with scans of one's own, and the
// byte surgery that turns one into a file of many empty or repeated scans.
#pragma once
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<std::uint8_t>;

struct JpegKind {
  bool progressive = false;  // libjpeg's standard progression
  bool arith = false;        // arithmetic coding instead of Huffman's
  bool grey = false;
  bool fullColour = false;  // colour at full resolution (4:4:4), not libjpeg's halved colour
  int quality = 95;
};

// libjpeg's compressor writing into memory: its file once
// jpeg_finish_compress has run.
class MemoryCompressor {
 public:
  MemoryCompressor() {
    c.err = jpeg_std_error(&e_);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out_, &size_);
  }
  ~MemoryCompressor() {
    jpeg_destroy_compress(&c);
    std::free(out_);
  }
  MemoryCompressor(const MemoryCompressor&) = delete;
  MemoryCompressor& operator=(const MemoryCompressor&) = delete;
  Bytes File() const { return Bytes(out_, out_ + size_); }

  jpeg_compress_struct c;

 private:
  jpeg_error_mgr e_;
  unsigned char* out_ = nullptr;
  unsigned long size_ = 0;
};

// A w x h picture whose pixel (x, y) is rgb(x, y), 0x00RRGGBB (grey takes
// the blue byte).
inline Bytes Jpeg(int w, int h, const std::function<std::uint32_t(int, int)>& rgb, const JpegKind& kind = {}) {
  MemoryCompressor compressor;
  jpeg_compress_struct& c = compressor.c;
  const int channels = kind.grey ? 1 : 3;
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = channels;
  c.in_color_space = kind.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, kind.quality, TRUE);
  if (kind.fullColour) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  if (kind.progressive) jpeg_simple_progression(&c);
  c.arith_code = kind.arith ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = rgb(x, y);
      if (kind.grey) {
        row[x] = static_cast<JSAMPLE>(v);
        continue;
      }
      row[x * 3] = static_cast<JSAMPLE>(v >> 16);
      row[x * 3 + 1] = static_cast<JSAMPLE>(v >> 8);
      row[x * 3 + 2] = static_cast<JSAMPLE>(v);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  return compressor.File();
}

// A progressive side x side picture written from its coefficients with the
// scans of `script` (which libjpeg checks): grey, or colour at full
// resolution (4:4:4). Every block holds a DC of 0 and the AC coefficients
// `ac`, all of them non-zero when it is: arithmetic-coded, a scan of such
// blocks costs almost no data, their bits being the same in every block.
inline Bytes FromCoefficients(int side, bool grey, const std::vector<jpeg_scan_info>& script, bool arith, int ac) {
  MemoryCompressor compressor;
  jpeg_compress_struct& c = compressor.c;
  c.image_width = c.image_height = static_cast<JDIMENSION>(side);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);  // every quantiser 1: the coefficients as given
  c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  c.scan_info = script.data();
  c.num_scans = static_cast<int>(script.size());
  c.arith_code = arith ? TRUE : FALSE;
  const JDIMENSION blocks = static_cast<JDIMENSION>((side + DCTSIZE - 1) / DCTSIZE);
  std::vector<jvirt_barray_ptr> arrays(static_cast<std::size_t>(c.num_components));
  for (jvirt_barray_ptr& a : arrays)
    a = (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, blocks, blocks, 1);
  jpeg_write_coefficients(&c, arrays.data());
  for (jvirt_barray_ptr a : arrays)
    for (JDIMENSION r = 0; r < blocks; ++r) {
      JBLOCKARRAY row = (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), a, r, 1, TRUE);
      for (JDIMENSION b = 0; b < blocks; ++b)
        for (int k = 0; k < DCTSIZE2; ++k) row[0][b][k] = static_cast<JCOEF>(k == 0 ? 0 : ac);
    }
  jpeg_finish_compress(&c);
  return compressor.File();
}

// The start-of-scan markers of a JPEG, found segment by segment (the
// entropy-coded data after each skipped).
inline bool IsDataByte(const Bytes& jpeg, std::size_t i) {
  const std::uint8_t m = jpeg[i + 1];
  return jpeg[i] != 0xFF || m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7);  // data, stuffing, fill, restart
}
inline std::vector<std::size_t> Scans(const Bytes& jpeg) {
  std::vector<std::size_t> scans;
  std::size_t i = 2;
  while (i + 3 < jpeg.size()) {
    if (IsDataByte(jpeg, i)) {
      ++i;
      continue;
    }
    if (jpeg[i + 1] == 0xD9) break;
    if (jpeg[i + 1] == 0xDA) scans.push_back(i);
    i += 2 + static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return scans;
}
inline int ScanCount(const Bytes& jpeg) { return static_cast<int>(Scans(jpeg).size()); }

// The JPEG with `copies` more copies of its first scan's header, without any
// data, in front of that scan.
inline Bytes WithEmptyScans(const Bytes& jpeg, int copies) {
  const std::size_t i = Scans(jpeg).front();
  const auto scan = jpeg.begin() + static_cast<std::ptrdiff_t>(i);
  const auto data = scan + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  Bytes out(jpeg.begin(), scan);
  for (int k = 0; k < copies; ++k) out.insert(out.end(), scan, data);
  out.insert(out.end(), scan, jpeg.end());
  return out;
}

// The progressive JPEG with its largest scan, header and data, repeated
// after itself until the file has at least `bytes`: each copy is decoded
// again, its data and all.
inline Bytes WithLargestScanRepeated(const Bytes& jpeg, std::size_t bytes) {
  std::size_t begin = 0, end = 0;
  for (std::size_t at : Scans(jpeg)) {
    std::size_t i = at + 2 + static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    while (i + 1 < jpeg.size() && IsDataByte(jpeg, i)) ++i;
    if (i - at > end - begin) begin = at, end = i;
  }
  const auto scan = jpeg.begin() + static_cast<std::ptrdiff_t>(begin), after = jpeg.begin() + static_cast<std::ptrdiff_t>(end);
  Bytes out(jpeg.begin(), after);
  while (out.size() + static_cast<std::size_t>(jpeg.end() - after) < bytes) out.insert(out.end(), scan, after);
  out.insert(out.end(), after, jpeg.end());
  return out;
}

// The JPEG with its last scan, header and data, copied after itself until
// the file has `scans` scans, or as many as keep it within `maxBytes`.
inline Bytes WithLastScanRepeated(Bytes jpeg, int scans, std::size_t maxBytes = SIZE_MAX) {
  const auto last = jpeg.begin() + static_cast<std::ptrdiff_t>(Scans(jpeg).back());
  const Bytes scan(last, jpeg.end() - 2);  // up to the end marker
  for (int k = ScanCount(jpeg); k < scans && jpeg.size() + scan.size() <= maxBytes; ++k)
    jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
  return jpeg;
}

}  // namespace jpegtest

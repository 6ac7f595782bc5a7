// How long CPicture::Load holds for a JPEG file of 4096 x 4096 pixels, the
// largest picture it takes: pictures as encoders write them (libjpeg's
// standard progressions, and noise at full quality, the most data such a
// picture has), and hostile files made to cost the decoder as much work as
// the loader lets them (empty scans, repeated refinements, arithmetic-coded
// data). The floor is the same road for a plain baseline picture of the
// same size.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../../tests/Panekit/jpeg_test_util.h"
#include "Panekit/image/Picture.h"

namespace {

using jpegtest::Bytes;
using jpegtest::JpegKind;

constexpr int kSide = 4096;
constexpr int kScans = 100;  // the most scans a file may have

std::uint32_t Halves(int x, int) { return x < kSide / 2 ? 0xC02010u : 0x1040E0u; }

// The file with empty copies of its first scan's header up to kScans scans.
Bytes ManyEmptyScans(const Bytes& jpeg) { return jpegtest::WithEmptyScans(jpeg, kScans - jpegtest::ScanCount(jpeg)); }

// A grey picture whose every block holds the same coefficients, all of them
// non-zero, set by a first scan and refined by a second; then that
// refinement again and again up to kScans scans, or as many as fit in the
// largest file the loader reads. Each copy visits every coefficient of the
// picture; arithmetic-coded, it costs almost no data (its bits are the same
// in every block), Huffman-coded a bit for each coefficient.
Bytes RepeatedRefinements(bool arith) {
  const std::vector<jpeg_scan_info> script = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
  constexpr std::size_t kLargestFile = std::size_t{64} << 20;
  return jpegtest::WithLastScanRepeated(jpegtest::FromCoefficients(kSide, true, script, arith, 3), kScans, kLargestFile);
}

Bytes Noise(const JpegKind& kind) {
  std::mt19937 rng(7);
  return jpegtest::Jpeg(kSide, kSide, [&rng](int, int) { return static_cast<std::uint32_t>(rng()) & 0xFFFFFF; }, kind);
}

// The files, made once each and kept in one folder for the run.
class Files {
 public:
  ~Files() {
    for (const auto& [name, path] : paths_) std::remove(path.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  const std::string& Path(const std::string& name) {
    auto it = paths_.find(name);
    if (it != paths_.end()) return it->second;
    if (folder_.empty()) {
      char tmpl[] = "/tmp/zelv-jpeg-bench-XXXXXX";
      folder_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    const Bytes data = Make(name);
    const std::string path = folder_ + "/" + name + ".jpg";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
    return paths_.emplace(name, path).first->second;
  }

 private:
  static Bytes Make(const std::string& name) {
    if (name == "baseline") return jpegtest::Jpeg(kSide, kSide, Halves);
    if (name == "progressive_full_colour")
      return jpegtest::Jpeg(kSide, kSide, Halves, {.progressive = true, .fullColour = true});
    if (name == "progressive_grey") return jpegtest::Jpeg(kSide, kSide, Halves, {.progressive = true, .grey = true});
    if (name == "progressive_arith") return jpegtest::Jpeg(kSide, kSide, Halves, {.progressive = true, .arith = true});
    if (name == "progressive_arith_full_colour")
      return jpegtest::Jpeg(kSide, kSide, Halves, {.progressive = true, .arith = true, .fullColour = true});
    if (name == "empty_scans_huffman")
      return ManyEmptyScans(jpegtest::Jpeg(kSide, kSide, Halves, {.progressive = true, .fullColour = true}));
    if (name == "empty_scans_arith")
      return ManyEmptyScans(
          jpegtest::Jpeg(kSide, kSide, Halves, {.progressive = true, .arith = true, .fullColour = true}));
    if (name == "refinements_huffman") return RepeatedRefinements(false);
    if (name == "refinements_arith") return RepeatedRefinements(true);
    // Every pixel drawn at random, coded at full quality: as much data as a
    // 4096 x 4096 picture has.
    if (name == "noise_huffman") return Noise({.progressive = true, .fullColour = true, .quality = 100});
    if (name == "noise_arith") return Noise({.arith = true, .fullColour = true, .quality = 100});
    return {};
  }
  std::string folder_;
  std::map<std::string, std::string> paths_;
};

Files& TheFiles() {
  static Files files;
  return files;
}

// The whole load: open, read, decode, hand the pixels to the picture.
void Load(benchmark::State& state, const char* name, bool loads) {
  const std::string& path = TheFiles().Path(name);
  for (auto _ : state) {
    CPicture pic;
    const bool loaded = pic.Load(CString(path.c_str())) != FALSE;
    if (loaded != loads) state.SkipWithError(loads ? "refused" : "loaded");
  }
}

BENCHMARK_CAPTURE(Load, baseline, "baseline", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, progressive_full_colour, "progressive_full_colour", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, progressive_grey, "progressive_grey", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, progressive_arith, "progressive_arith", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, progressive_arith_full_colour, "progressive_arith_full_colour", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, empty_scans_huffman, "empty_scans_huffman", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, empty_scans_arith, "empty_scans_arith", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, refinements_huffman, "refinements_huffman", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, refinements_arith, "refinements_arith", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, noise_huffman, "noise_huffman", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, noise_arith, "noise_arith", false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

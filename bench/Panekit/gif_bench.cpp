// Writing a 1920 x 1080 8-bit image as a GIF file, noisy (random indices)
// and flat (one index): the DIB class's own LZW writer and, as the floor,
// giflib's encoder fed the same rows, both creating a file in the same
// folder. Throughput counts the image's pixel bytes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Panekit/image/DIBLite.h"
#include "TestTemp.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The program's temporary folder, removed when it ends.
std::string Folder() {
  static const testtemp::Folder folder("zelv-gif-bench");
  return folder.Path();
}

// Top-down indices.
std::vector<GifPixelType> Pixels(bool noisy) {
  std::vector<GifPixelType> p(static_cast<std::size_t>(kWidth) * kHeight, 37);
  if (noisy) {
    std::mt19937 rng(11);
    for (auto& v : p) v = static_cast<GifPixelType>(rng() & 0xFF);
  }
  return p;
}

void PaletteColour(int i, GifColorType* c) {
  c->Red = static_cast<GifByteType>(i);
  c->Green = static_cast<GifByteType>(255 - i);
  c->Blue = static_cast<GifByteType>(i * 3);
}

void Ours(benchmark::State& state, bool noisy) {
  const std::vector<GifPixelType> px = Pixels(noisy);
  DIBINFO info{};
  info.biSize = sizeof(BITMAPINFOHEADER);
  info.biWidth = kWidth;
  info.biHeight = kHeight;
  info.biPlanes = 1;
  info.biBitCount = 8;
  for (int i = 0; i < 256; ++i) {
    GifColorType c;
    PaletteColour(i, &c);
    info.arColors[i] = RGBQUAD{c.Blue, c.Green, c.Red, 0};
  }
  std::vector<BYTE> bits(px.size());  // bottom-up rows (1920 is a multiple of 4)
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(px.data() + static_cast<std::size_t>(y) * kWidth, kWidth,
                bits.data() + static_cast<std::size_t>(kHeight - 1 - y) * kWidth);
  CDIBLite dib;
  if (!dib.SetBitmap(info, bits.data())) {
    state.SkipWithError("no image");
    return;
  }
  const std::string path = Folder() + "/ours.gif";
  for (auto _ : state)
    if (!dib.SaveAsGIF(path.c_str(), FALSE)) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(px.size()));
}

void Giflib(benchmark::State& state, bool noisy) {
  std::vector<GifPixelType> px = Pixels(noisy);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) PaletteColour(i, &colours[i]);
  ColorMapObject* map = GifMakeMapObject(256, colours);
  const std::string path = Folder() + "/giflib.gif";
  for (auto _ : state) {
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    bool ok = g && EGifPutScreenDesc(g, kWidth, kHeight, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(g, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < kHeight; ++y)
      ok = EGifPutLine(g, px.data() + static_cast<std::size_t>(y) * kWidth, kWidth) == GIF_OK;
    if (g) EGifCloseFile(g, &err);
    if (!ok) state.SkipWithError("giflib failed");
  }
  GifFreeMapObject(map);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(px.size()));
}

BENCHMARK_CAPTURE(Ours, noisy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Giflib, noisy, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, flat, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Giflib, flat, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

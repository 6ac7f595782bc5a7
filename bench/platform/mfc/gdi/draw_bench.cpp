// Drawing at 1280 x 800 into 32-bit memory bitmaps, each beside its floor:
// memset / memcpy of the same bytes for fills and blits, and a plain fill of
// the same cells for the text grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "mfc/afxgdi.h"

namespace {

constexpr int kW = 1280, kH = 800;
// 1280 x 800 x 4 = 4,096,000 bytes; the first factor is widened to size_t so the product is not
// computed in int.
constexpr std::size_t kBytes = std::size_t{kW} * kH * 4;

struct Screen {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Screen() {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(kW, kH, 1, 32, nullptr);
    old = SelectObject(dc, bm);
    PatBlt(dc, 0, 0, kW, kH, WHITENESS);
  }
  // A bitmap must not be deleted while a DC holds it, so the old one is selected back first.
  ~Screen() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

void BM_FloorMemset(benchmark::State& state) {
  std::vector<std::uint8_t> buf(kBytes);
  int v = 0;
  for (auto _ : state) {
    // The byte value changes on each pass, cycling through 0 to 255, and ClobberMemory makes every
    // fill a store the compiler must perform.
    std::memset(buf.data(), ++v & 0xFF, buf.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_FloorMemset);

void BM_FloorMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(kBytes, 1), b(kBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_FloorMemcpy);

void BM_FillSolidRect(benchmark::State& state) {
  Screen s;
  // FromHandle hands out a temporary wrapper, as in MFC, so it is not deleted by hand; it is
  // released at the end, after its last use and before s destroys the DC.
  CDC* dc = CDC::FromHandle(s.dc);
  int v = 0;
  for (auto _ : state) {
    dc->FillSolidRect(0, 0, kW, kH, RGB(++v & 0xFF, 20, 30));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
  mfc::FreeTemporaryGdiObjects();
}
BENCHMARK(BM_FillSolidRect);

void Blit(benchmark::State& state, DWORD rop) {
  Screen src, dst;
  // The brush matters to the operation that uses a pattern; SRCCOPY and SRCAND take nothing from
  // it.
  HBRUSH brush = CreateSolidBrush(RGB(0x5A, 0xA5, 0x3C));
  SelectObject(dst.dc, brush);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, rop);
    benchmark::ClobberMemory();
  }
  // The stock brush goes in first because the DC must not hold the brush when it is deleted; dst
  // itself is destroyed only on return.
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
void BM_BitBltSrcCopy(benchmark::State& state) { Blit(state, SRCCOPY); }
void BM_BitBltSrcAnd(benchmark::State& state) { Blit(state, SRCAND); }
// An operation of pattern, source and destination with no fast path of its
// own (index 0x1B): the general minterm loop.
void BM_BitBltGenericRop(benchmark::State& state) { Blit(state, 0x001B0000); }
BENCHMARK(BM_BitBltSrcCopy);
BENCHMARK(BM_BitBltSrcAnd);
BENCHMARK(BM_BitBltGenericRop);

// A grid of 40 rows x 8 columns of 160 x 20 cells, as a quote table draws
// them: each cell's background, then its right-aligned text.
struct Grid {
  // Declared before font, so it is destroyed after it: ~Grid selects a stock font, then font goes,
  // then the DC.
  Screen s;
  CFont font;
  Grid() {
    font.CreatePointFont(90, "宋体");
    SelectObject(s.dc, font);
    SetBkMode(s.dc, TRANSPARENT);
  }
  ~Grid() { SelectObject(s.dc, GetStockObject(SYSTEM_FONT)); }
};

void BM_TextGridFloorFills(benchmark::State& state) {
  Grid g;
  CDC* dc = CDC::FromHandle(g.s.dc);
  for (auto _ : state) {
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 8; ++c) dc->FillSolidRect(c * 160, r * 20, 160, 20, (r + c) & 1 ? RGB(250, 250, 250) : RGB(240, 240, 255));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 320);
  mfc::FreeTemporaryGdiObjects();
}
BENCHMARK(BM_TextGridFloorFills);

void BM_TextGridDrawText(benchmark::State& state) {
  Grid g;
  CDC* dc = CDC::FromHandle(g.s.dc);
  char cells[320][24];
  // Every eighth string, the first column of a row, is a name with a number and the rest are
  // decimals: i = 8 gives 螺纹3008 and i = 9 gives 3009.09. The name format takes one number; printf
  // ignores the extra argument.
  for (int i = 0; i < 320; ++i) std::snprintf(cells[i], sizeof cells[i], i % 8 == 0 ? "螺纹%04d" : "%d.%02d", 3000 + i, i % 100);
  // Warm the glyph cache.
  RECT warm{0, 0, 160, 20};
  for (auto& c : cells) dc->DrawText(c, -1, &warm, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  for (auto _ : state) {
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 8; ++c) {
        dc->FillSolidRect(c * 160, r * 20, 160, 20, (r + c) & 1 ? RGB(250, 250, 250) : RGB(240, 240, 255));
        // Two pixels in from each side of the cell: row 2, column 3 runs from 482 to 638 and takes
        // string 2 * 8 + 3 = 19, which is 3019.19.
        RECT cell{c * 160 + 2, r * 20, c * 160 + 158, r * 20 + 20};
        dc->DrawText(cells[r * 8 + c], -1, &cell, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
      }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 320);
  mfc::FreeTemporaryGdiObjects();
}
BENCHMARK(BM_TextGridDrawText);

}  // namespace

BENCHMARK_MAIN();

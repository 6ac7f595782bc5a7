// The grid's hot roads against their floors:
// - painting a 40 x 20 visible range of a 100,000-row grid (scrolled to the
//   middle) against bare FillSolidRect calls for the same 800 cells on the
//   same window;
// - appending 100,000 rows of 5 cells against a plain vector of rows whose
//   cells are allocated the same way;
// - inserting (and removing again) a row at the front of a 10,000-row grid
//   against a vector insert and erase at the front of 10,000 row pointers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gridkit/GridCtrl.h"
#include "mfc/font.h"
#include "mfc/testing.h"

namespace {

namespace mt = mfc::testing;
constexpr int kVisRows = 40, kVisCols = 20, kW = 60, kH = 20;

struct Screen {
  Screen() {
    mfc::RegisterStandardControls();
    mfc::SetBoxFontEverywhere(true);
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "GridBenchOwner";
    ::RegisterClass(&wc);
    owner = ::CreateWindowEx(0, "GridBenchOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, kVisCols * kW, kVisRows * kH + kH,
                             nullptr, nullptr, nullptr, nullptr);
  }
  ~Screen() {
    ::DestroyWindow(owner);
    mt::ResetThread();
  }
  HWND owner;
};

// The grid in view: one fixed row, 20 columns, 100,000 data rows, scrolled
// to the middle so the visible range is found among all the rows.
struct PaintFixture {
  Screen screen;
  CGridCtrl grid;
  PaintFixture() {
    grid.SetDefCellWidth(kW);
    grid.SetDefCellHeight(kH);
    grid.SetColumnCount(kVisCols);
    grid.SetFixedRowCount(1);
    grid.SetRowCount(100001);
    for (int r = 0; r < grid.GetRowCount(); ++r)
      for (int c = 0; c < kVisCols; c += 3) grid.SetItemText(r, c, "1234.5");
    CRect rect(0, 0, kVisCols * kW, kVisRows * kH + kH);
    grid.Create(rect, CWnd::FromHandle(screen.owner), 1, WS_CHILD | WS_VISIBLE);
    grid.SetScrollPos32(SB_VERT, 50000 * kH);
    grid.UpdateWindow();
  }
};

// Made on first use and freed before main returns (the window layer's own
// state must still be there when the grid's window goes).
std::unique_ptr<PaintFixture>& PaintHolder() {
  static std::unique_ptr<PaintFixture> f;
  return f;
}
PaintFixture& Paint() {
  if (!PaintHolder()) PaintHolder() = std::make_unique<PaintFixture>();
  return *PaintHolder();
}

void BM_PaintVisibleRange(benchmark::State& state) {
  PaintFixture& f = Paint();
  const CCellRange vis = f.grid.GetVisibleNonFixedCellRange();
  for (auto _ : state) {
    f.grid.Invalidate();
    f.grid.UpdateWindow();
  }
  state.counters["cells"] = static_cast<double>(vis.Count() + vis.GetColSpan());
}
BENCHMARK(BM_PaintVisibleRange)->Unit(benchmark::kMicrosecond);

void BM_PaintFloor_FillSolidRect(benchmark::State& state) {
  PaintFixture& f = Paint();
  for (auto _ : state) {
    CClientDC dc(&f.grid);
    for (int r = 0; r <= kVisRows; ++r)
      for (int c = 0; c < kVisCols; ++c)
        dc.FillSolidRect(c * kW, r * kH, kW - 1, kH - 1, RGB(255, 255, 255));
  }
}
BENCHMARK(BM_PaintFloor_FillSolidRect)->Unit(benchmark::kMicrosecond);

void BM_Append100kRows(benchmark::State& state) {
  for (auto _ : state) {
    auto grid = std::make_unique<CGridCtrl>(0, 5, 1, 0);
    grid->SetRowCount(1);
    for (int i = 0; i < 100000; ++i) grid->InsertRow(nullptr);
    benchmark::DoNotOptimize(grid->GetRowCount());
    state.PauseTiming();
    grid.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Append100kRows)->Unit(benchmark::kMillisecond);

// The floor: rows of five heap cells of a text cell's size in vectors.
void BM_AppendFloor_VectorOfRows(benchmark::State& state) {
  struct Cell {
    alignas(8) unsigned char bytes[sizeof(CGridCell)];
  };
  for (auto _ : state) {
    std::vector<std::vector<Cell*>*> rows;
    for (int i = 0; i < 100000; ++i) {
      auto* row = new std::vector<Cell*>(5);
      for (auto& c : *row) c = new Cell;
      rows.push_back(row);
    }
    benchmark::DoNotOptimize(rows.data());
    state.PauseTiming();
    for (auto* row : rows) {
      for (Cell* c : *row) delete c;
      delete row;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendFloor_VectorOfRows)->Unit(benchmark::kMillisecond);

void BM_InsertRowAtFront10k(benchmark::State& state) {
  CGridCtrl grid(10001, 5, 1, 0);
  for (auto _ : state) {
    grid.InsertRow("", 1);
    grid.DeleteRow(1);
  }
  benchmark::DoNotOptimize(grid.GetRowCount());
}
BENCHMARK(BM_InsertRowAtFront10k)->Unit(benchmark::kMicrosecond);

// The floor: a row of five heap cells inserted at the front of 10,000 row
// pointers (with its height), then erased.
void BM_InsertFloor_VectorFront(benchmark::State& state) {
  struct Cell {
    alignas(8) unsigned char bytes[sizeof(CGridCell)];
  };
  std::vector<std::vector<Cell*>*> rows(10001, nullptr);
  std::vector<unsigned> heights(10001, 20);
  for (auto _ : state) {
    auto* row = new std::vector<Cell*>(5);
    for (auto& c : *row) c = new Cell;
    rows.insert(rows.begin() + 1, row);
    heights.insert(heights.begin() + 1, 20u);
    benchmark::DoNotOptimize(rows.data());
    for (Cell* c : *rows[1]) delete c;
    delete rows[1];
    rows.erase(rows.begin() + 1);
    heights.erase(heights.begin() + 1);
  }
}
BENCHMARK(BM_InsertFloor_VectorFront)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PaintHolder().reset();
  benchmark::Shutdown();
  return 0;
}

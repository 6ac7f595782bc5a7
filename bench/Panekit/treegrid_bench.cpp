// The tree grid's structure operations on a grid of three columns without a
// window: appending and front-inserting nodes one by one, a block of
// children, collapsing and expanding a node of 10,000 children, moving a
// subtree of 10,000 nodes, and emptying the grid. The floor of each is a
// plain vector of the same rows (three text cells, a height and a node
// pointer each) doing the same change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Panekit/grid/TreeGridCtrl.h"

namespace {

// A row owns its three cells, so building one takes four heap allocations: the row and each cell.
// Moving a row within a vector moves only one pointer.
struct PlainRow {
  std::unique_ptr<CTreeGridCell> cells[3];
  int height = 20;
  void* node = nullptr;
};

std::unique_ptr<PlainRow> MakePlainRow() {
  auto r = std::make_unique<PlainRow>();
  for (auto& c : r->cells) c = std::make_unique<CTreeGridCell>();
  return r;
}

// Gives a grid the same three columns as PlainRow has cells, plus one fixed row. Each tree
// benchmark calls it before adding any node.
void Shape(CTreeGridCtrl& t) {
  t.SetColumnCount(3);
  t.SetFixedRowCount(1);
}

// n inserts at one end of the root's children into a fresh grid; making and
// emptying the grid are not timed.
void TreeInserts(benchmark::State& state, CTreeNode* at) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that reset() can destroy the grid while the timer is paused; a plain
    // local would die at the end of the pass, after timing has resumed.
    auto t = std::make_unique<CTreeGridCtrl>();
    Shape(*t);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) t->InsertItem("", CTreeGridCtrl::GLVI_ROOT, at, FALSE);
    benchmark::DoNotOptimize(t->GetRowCount());
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  // Counts nodes, not passes: 10 iterations with n = 10000 report 100,000 items.
  state.SetItemsProcessed(state.iterations() * n);
}

// ---------------------------------------------------------------- appends
void BM_TreeAppend(benchmark::State& state) { TreeInserts(state, CTreeGridCtrl::GLVI_LAST); }
BENCHMARK(BM_TreeAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainAppend(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Nothing is reserved, so the vector's regrowth as rows arrive is part of the measured time.
    std::vector<std::unique_ptr<PlainRow>> rows;
    for (int i = 0; i < n; ++i) rows.push_back(MakePlainRow());
    benchmark::DoNotOptimize(rows.data());
    state.PauseTiming();
    // Destroys the rows and their cells off the clock, as TreeInserts does with its grid.
    rows.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- front inserts
void BM_TreeFrontInsert(benchmark::State& state) { TreeInserts(state, CTreeGridCtrl::GLVI_FIRST); }
BENCHMARK(BM_TreeFrontInsert)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainFrontInsert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<PlainRow>> rows;
    // Each insert shifts every row pointer already there, so the work grows with the square of n:
    // for n = 10000 that is 0 + 1 + ... + 9999 = 49,995,000 pointer moves.
    for (int i = 0; i < n; ++i) rows.insert(rows.begin(), MakePlainRow());
    benchmark::DoNotOptimize(rows.data());
    state.PauseTiming();
    rows.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainFrontInsert)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a block
void BM_TreeBlock(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<CTreeGridCtrl>();
    Shape(*t);
    state.ResumeTiming();
    // One call makes all n children, where TreeInserts makes n calls. No node has been inserted
    // yet, so -1 is passed in place of a row index from FindRowIndex.
    benchmark::DoNotOptimize(t->SetChildItemCount(-1, n));
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TreeBlock)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- collapse and expand
void BM_TreeCollapseExpand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CTreeGridCtrl t;
  Shape(t);
  CTreeNode* parent = t.InsertItem("parent");
  // InsertItem returns a node but SetChildItemCount takes a row, hence the lookup.
  t.SetChildItemCount(t.FindRowIndex(parent), n);
  for (auto _ : state) {
    // The pair leaves the node expanded again, so every pass starts from the same state; one item
    // covers both the collapse and the expansion of a child.
    t.CollapseTreeNode(parent);
    t.ExpandTreeNode(parent);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TreeCollapseExpand)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainCollapseExpand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<PlainRow>> rows;
  // Row 0 stands for the parent, so there are n + 1 rows, and the loops below start at 1 to leave
  // its height alone.
  for (int i = 0; i <= n; ++i) rows.push_back(MakePlainRow());
  std::vector<int> saved(rows.size());
  for (auto _ : state) {
    for (std::size_t i = 1; i < rows.size(); ++i) {
      saved[i] = rows[i]->height;
      rows[i]->height = 0;
    }
    // Makes the compiler treat the zero heights as read; otherwise it could drop those stores,
    // since the next loop overwrites them.
    benchmark::ClobberMemory();
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i]->height = saved[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainCollapseExpand)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- moving a subtree
// A node of n children moves between the top and the bottom of a grid that
// holds n more rows below it.
void BM_TreeMoveSubtree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CTreeGridCtrl t;
  Shape(t);
  CTreeNode* big = t.InsertItem("big");
  t.SetChildItemCount(t.FindRowIndex(big), n);
  for (int i = 0; i < n; ++i) t.InsertItem("", CTreeGridCtrl::GLVI_ROOT, CTreeGridCtrl::GLVI_LAST, FALSE);
  // The node was inserted first and so starts at the top. Switching direction after each move
  // means that every pass has a real move to make.
  bool down = true;
  for (auto _ : state) {
    t.MoveTreeNode(big, CTreeGridCtrl::GLVI_ROOT, down ? CTreeGridCtrl::GLVI_LAST : CTreeGridCtrl::GLVI_FIRST);
    down = !down;
  }
  // The parent moves with its n children, so a move counts n + 1 nodes.
  state.SetItemsProcessed(state.iterations() * (n + 1));
}
BENCHMARK(BM_TreeMoveSubtree)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainMoveSubtree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<PlainRow>> rows;
  // The subtree's n + 1 rows followed by n others.
  for (int i = 0; i < 2 * n + 1; ++i) rows.push_back(MakePlainRow());
  bool down = true;
  for (auto _ : state) {
    // Going down, the first n + 1 rows pass behind the other n; going up, the n rows now in front
    // pass behind the subtree. With n = 2, P c c x x becomes x x P c c, and rotating by 2 restores
    // it.
    if (down) std::rotate(rows.begin(), rows.begin() + n + 1, rows.end());
    else std::rotate(rows.begin(), rows.begin() + n, rows.end());
    benchmark::ClobberMemory();
    down = !down;
  }
  state.SetItemsProcessed(state.iterations() * (n + 1));
}
BENCHMARK(BM_PlainMoveSubtree)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- emptying
void BM_TreeDeleteAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // A local this time: after DeleteAllItems the emptied grid is destroyed at the end of the pass
    // with the timer running, so that is counted too.
    CTreeGridCtrl t;
    Shape(t);
    for (int i = 0; i < n; ++i) t.InsertItem("", CTreeGridCtrl::GLVI_ROOT, CTreeGridCtrl::GLVI_LAST, FALSE);
    state.ResumeTiming();
    t.DeleteAllItems();
    benchmark::DoNotOptimize(t.GetRowCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TreeDeleteAll)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainDeleteAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<PlainRow>> rows;
    for (int i = 0; i < n; ++i) rows.push_back(MakePlainRow());
    state.ResumeTiming();
    // Frees every row and its cells but keeps the vector's buffer, which goes at the end of the
    // pass, also on the clock.
    rows.clear();
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainDeleteAll)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

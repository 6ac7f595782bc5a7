// One fill that closes a position's lots, as the record writer takes a
// closing trade return: a long position of one-lot details opened on earlier
// days (DCE: a plain close takes them, newest first), in an account that
// holds 30,000 lots in all (the rest in another position, opened before), so
// that every size is measured in a database of the same size.
//  - BM_CloseByTrade/n: a sell of n lots closes all n details of the
//    position in one fill (CPositionTable::CloseByTrade with the database
//    attached: its time is the time every other reader of the database
//    waits);
//  - BM_CloseOneLot/n: a sell of one lot against the position's n details;
//  - BM_ReadDetails/n: the database's own read of the n details, in place
//    (the floor of a close of n);
//  - BM_PlainArrayClose/n: the same lots as a plain array, walked newest
//    first, closed and the closed ones dropped in one pass;
//  - BM_ReadPosition/n: the database's own read of the position row, which
//    holds the references of its n details (the floor of a close of one lot).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Venuelink/database/DataTable.h"

namespace {

using namespace Zelv::Venuelink;
namespace Dealcore = Zelv::Dealcore;
using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

constexpr const char* kDay = "20250110";
constexpr double kFactor = 10;

double OpenPrice(int i) { return 3480 + i % 13; }

constexpr int kAccountLots = 30000;

// A database of one account with its funds, two instruments, a position of
// 30,000 - n lots of the one opened first, and the position under test.
struct Book {
  explicit Book(int n) : lots(n) {
    memdb::AttachScope attach(db);
    CAccountDataTable a;
    a.m_nProviderId = 1;
    a.m_tradingDay = kDay;
    account = db.insert(a);
    CTradingAccountTable f;
    f.m_nProviderId = 1;
    f.m_dPreBalance = 1e7;
    f.m_refAccountData = account;
    db.insert(f);
    auto other = Position("y2509", kAccountLots - n);
    AddLots(other, "y2509", kAccountLots - n);
    position = Position("m2509", 0);  // its lots come with Refill
  }
  Ref<CPositionTable> Position(const char* symbol, int n) {
    CInstrumentTable ins;
    ins.m_nProviderId = 1;
    ins.m_strSymbol = symbol;
    ins.m_strExchangeID = "DCE";
    ins.m_dFactor = kFactor;
    ins.m_nType = '1';
    db.insert(ins);
    CPositionTable pos;
    pos.m_nProviderId = 1;
    pos.m_strInstrumentId = symbol;
    pos.m_nLongShort = '2';
    pos.m_nHedgeFlag = '1';
    pos.m_nYdPosition = pos.m_nTotalPosition = n;
    pos.m_refAccountData = account;
    return db.insert(pos);
  }
  void AddLots(Ref<CPositionTable> pos, const char* symbol, int n) {
    memdb::AttachScope attach(db);
    for (int i = 0; i < n; ++i) {
      CPositionDetailTable d;
      d.m_nProviderId = 1;
      d.m_strInstrumentId = symbol;
      d.m_nLongShort = '2';
      d.m_nHedgeFlag = '1';
      d.m_strTransactDate = "20250108";
      d.m_dVolume = d.m_nOpenVolume = 1;
      d.m_dOpenPrice = OpenPrice(i);
      d.m_dLastSettlementPrice = 3470;
      d.m_refPosition = pos;
      d.m_refAccountData = account;
      db.insert(d);
    }
  }
  // The position under test holds its n lots again.
  void Refill() {
    memdb::AttachScope attach(db);
    Cursor<CPositionTable> c(db, Access::ForUpdate);
    c.setCurrent(position);
    const int missing = lots - c->m_nYdPosition;
    c->m_nYdPosition = c->m_nTotalPosition = lots;
    c.update();
    AddLots(position, "m2509", missing);
  }
  // A sell closing `volume` lots at 3500; false when it placed none.
  bool Close(int volume) {
    Dealcore::CTrade trade;
    trade.m_nProviderId = 1;
    trade.m_strInstrumentID = "m2509";
    trade.m_nSide = Dealcore::sideSell;
    trade.m_nOpenClose = Dealcore::ocClose;
    trade.m_nHedgeFlag = '1';
    trade.m_nVolume = volume;
    trade.m_dPrice = 3500;
    memdb::AttachScope attach(db);
    Cursor<CPositionTable> c(db, Access::ForUpdate);
    return c.setCurrent(position) && c->CloseByTrade(&trade, c, kDay);
  }
  int lots;
  memdb::Database db;
  Ref<CAccountDataTable> account;
  Ref<CPositionTable> position;
};

void BM_CloseByTrade(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Book book(n);
  for (auto _ : state) {
    state.PauseTiming();
    book.Refill();
    state.ResumeTiming();
    if (!book.Close(n)) state.SkipWithError("nothing closed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// Each run refills its position outside the timing: a fixed number of runs.
BENCHMARK(BM_CloseByTrade)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseByTrade)->Arg(10000)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseByTrade)->Arg(30000)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloseOneLot(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Book book(n);
  book.Refill();
  for (auto _ : state) {
    if (!book.Close(1)) state.SkipWithError("nothing closed");
    state.PauseTiming();
    book.Refill();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloseOneLot)->Arg(10000)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadDetails(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Book book(n);
  book.Refill();
  memdb::AttachScope attach(book.db);
  for (auto _ : state) {
    Cursor<CPositionTable> c(book.db);
    c.setCurrent(book.position);
    memdb::RowCursor<CPositionDetailTable> d(book.db);
    int volume = 0;
    for (const auto& ref : c->m_arrRefPositionDetail)
      if (d.setCurrent(ref)) volume += d->m_dVolume;
    if (volume != n) state.SkipWithError("lots missing");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadDetails)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lots of a plain array, closed as the book closes them.
struct PlainLot {
  int volume = 1, closeVolume = 0;
  bool today = false;
  double openPrice = 0, lastSettlement = 3470, closeAmount = 0, byDate = 0, byTrade = 0;
};

void BM_PlainArrayClose(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<PlainLot> lots;
  for (auto _ : state) {
    state.PauseTiming();
    lots.assign(static_cast<std::size_t>(n), PlainLot{});
    for (int i = 0; i < n; ++i) lots[static_cast<std::size_t>(i)].openPrice = OpenPrice(i);
    state.ResumeTiming();
    const double price = 3500;
    int rest = n, yd = n;
    double profit = 0;
    for (std::size_t i = lots.size(); i-- > 0 && rest > 0;) {
      PlainLot& l = lots[i];
      if (l.today) continue;
      const int v = std::min(rest, l.volume);
      l.volume -= v;
      l.closeVolume += v;
      l.closeAmount += price * v;
      l.byDate = (price - l.lastSettlement) * v * kFactor;
      l.byTrade = (price - l.openPrice) * v * kFactor;
      profit += l.byDate;
      yd -= v;
      rest -= v;
    }
    lots.erase(std::remove_if(lots.begin(), lots.end(), [](const PlainLot& l) { return l.volume <= 0; }),
               lots.end());
    benchmark::DoNotOptimize(profit);
    benchmark::DoNotOptimize(yd);
    if (!lots.empty()) state.SkipWithError("lots left");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainArrayClose)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPosition(benchmark::State& state) {
  Book book(static_cast<int>(state.range(0)));
  book.Refill();
  memdb::AttachScope attach(book.db);
  for (auto _ : state) {
    Cursor<CPositionTable> c(book.db);
    if (!c.setCurrent(book.position)) state.SkipWithError("no position");
    benchmark::DoNotOptimize(c->m_arrRefPositionDetail.size());
  }
}
BENCHMARK(BM_ReadPosition)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

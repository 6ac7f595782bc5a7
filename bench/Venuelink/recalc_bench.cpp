// Marking one account to market with 100, 1,000 and 10,000 position details
// (20 lots per position, half of them opened today, on one instrument per
// position, each with a margin rate and a quote). One pass is the timer's
// unit of work: every detail's margin and profit by date, every position
// summed from its details, the funds derived.
//  - BM_RecalcAccounts: the database's own pass (CDataBase::RecalcAccounts,
//    which attaches, works and detaches: its time is the time it holds the
//    database lock);
//  - BM_RecalcSqlite: the same arithmetic as SQL over the same rows in an
//    in-memory SQLite database, one transaction per pass (prepared
//    statements kept);
//  - BM_RecalcPlainArray: the same arithmetic over plain arrays (the floor).
// Between passes (outside the timing) every quote moves, so each pass
// writes new figures.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"

namespace {

using namespace Zelv::Venuelink;
using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

// Shape divides the wanted detail count by this in whole numbers, so a count that is no multiple
// of 20 is rounded down: 100 gives 5 positions, 10,000 gives 500.
constexpr int kLotsPerPosition = 20;
constexpr const char* kDay = "20250110";

// One open lot in a form that the three engines load or copy. longShort holds a character code,
// '2' for long and '3' for short. The SQL compares it as a number, where '2' is 50.
struct Lot {
  int instrument;
  int longShort;
  bool today;
  int volume;
  double openPrice, lastSettlement;
};

// The day's rows, the same for the three engines.
struct Shape {
  // Lots are laid out instrument by instrument, with even instruments long and odd ones short.
  // Within a position, odd k marks a lot opened today, volumes cycle 1, 2, 3 and open prices run
  // from 3480 to 3499. Lot k = 1 of instrument 0 is thus long, of today, 2 lots at 3481.
  explicit Shape(int details) : instruments(details / kLotsPerPosition) {
    for (int i = 0; i < instruments; ++i)
      for (int k = 0; k < kLotsPerPosition; ++k)
        lots.push_back({i, i % 2 ? '3' : '2', k % 2 == 1, 1 + k % 3, 3480.0 + k, 3470.0});
  }
  int instruments;
  std::vector<Lot> lots;
  static double Factor(int) { return 10; }
  // Takes the side as its character code; a side other than '2' gets the short ratio.
  static double MoneyRatio(int side) { return side == '2' ? 0.09 : 0.1; }
};

// Cycles through 3500 to 3506 with a period of seven, so two consecutive ticks always differ. The
// rows are built with Price(0) and the loops start at tick 1, so the first pass already sees a
// moved price (3501).
double Price(int tick) { return 3500 + tick % 7; }

// ---- the database's own pass ---------------------------------------------------

struct Book {
  // The database is one shared instance, so it is released before the build as well as in the
  // destructor; rows of an earlier size must not be marked along with these. The attachment lasts
  // until the constructor ends and is gone when RecalcAccounts makes its own.
  explicit Book(const Shape& shape) {
    CDataBase::ReleaseInstance();
    db = CDataBase::GetInstance();
    memdb::Database& m = db->GetDatabase();
    memdb::AttachScope attach(m);
    CAccountDataTable a;
    a.m_nProviderId = 1;
    a.m_tradingDay = kDay;
    auto acc = m.insert(a);
    CTradingAccountTable f;
    f.m_nProviderId = 1;
    f.m_dPreBalance = 1e7;
    f.m_refAccountData = acc;
    m.insert(f);
    // Indexed by instrument number: the loop below adds one position per instrument in order, and
    // the lots further down find their position by that index.
    std::vector<Ref<CPositionTable>> positions;
    for (int i = 0; i < shape.instruments; ++i) {
      // The lots rebuild this symbol with the same formula below; the two must stay alike.
      // Instrument 3 is "rb10003".
      const std::string symbol = "rb" + std::to_string(10000 + i);
      CInstrumentTable ins;
      ins.m_nProviderId = 1;
      ins.m_strSymbol = symbol;
      ins.m_dFactor = Shape::Factor(i);
      ins.m_nType = '1';
      auto ir = m.insert(ins);
      CMarginRateTable r;
      r.m_nProviderId = 1;
      r.m_dLongMarginRatioByMoney = Shape::MoneyRatio('2');
      r.m_dShortMarginRatioByMoney = Shape::MoneyRatio('3');
      r.m_refInstrument = ir;
      m.insert(r);
      CDepthMarketDataTable q;
      q.m_nProviderId = 1;
      q.m_strInstrumentID = symbol;
      q.m_dPrice = Price(0);
      q.m_dPreSettlementPrice = 3490;
      q.m_refInstrument = ir;
      // The reference is kept so that Tick can move the quote without searching for it.
      quotes.push_back(m.insert(q));
      CPositionTable pos;
      pos.m_nProviderId = 1;
      pos.m_strInstrumentId = symbol;
      // Must follow the same even and odd rule as Shape, or a position would hold lots of the
      // other side.
      pos.m_nLongShort = i % 2 ? '3' : '2';
      pos.m_refAccountData = acc;
      positions.push_back(m.insert(pos));
    }
    for (const Lot& l : shape.lots) {
      CPositionDetailTable d;
      d.m_nProviderId = 1;
      d.m_strInstrumentId = "rb" + std::to_string(10000 + l.instrument);
      d.m_nLongShort = l.longShort;
      // A lot of today carries the account's trading day and the others an earlier date; the date
      // is what tells the two apart in these rows.
      d.m_strTransactDate = l.today ? kDay : "20250108";
      d.m_dVolume = d.m_nOpenVolume = l.volume;
      d.m_dOpenPrice = l.openPrice;
      d.m_dLastSettlementPrice = l.lastSettlement;
      d.m_refPosition = positions[static_cast<std::size_t>(l.instrument)];
      d.m_refAccountData = acc;
      m.insert(d);
    }
  }
  ~Book() { CDataBase::ReleaseInstance(); }

  // Moves the quotes through one updating cursor. A reference that can't be made current is passed
  // over, and the new price is written back by update(). The attachment ends on return, before the
  // timed pass begins.
  void Tick(int tick) {
    memdb::Database& m = db->GetDatabase();
    memdb::AttachScope attach(m);
    Cursor<CDepthMarketDataTable> c(m, Access::ForUpdate);
    for (auto q : quotes)
      if (c.setCurrent(q)) {
        c->m_dPrice = Price(tick);
        c.update();
      }
  }

  // Not owned through this pointer: it belongs to the shared instance and is valid until
  // ReleaseInstance.
  CDataBase* db;
  std::vector<Ref<CDepthMarketDataTable>> quotes;
};

void BM_RecalcAccounts(benchmark::State& state) {
  const Shape shape(static_cast<int>(state.range(0)));
  Book book(shape);
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    book.Tick(++tick);
    state.ResumeTiming();
    book.db->RecalcAccounts();
  }
  state.counters["details"] = static_cast<double>(shape.lots.size());
  // Items are details, so the reported rate is details marked per second and can be compared
  // across sizes.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(shape.lots.size()));
}
BENCHMARK(BM_RecalcAccounts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- SQLite ------------------------------------------------------------------

struct Sqlite {
  // Builds the tables first, then the rows, then the prepared statements, which can't be compiled
  // before their tables exist. Ids start at 1 and a position has the id of its instrument, so
  // instrument index 0 becomes id 1 in both tables.
  explicit Sqlite(const Shape& shape) {
    sqlite3_open(":memory:", &db);
    Exec("CREATE TABLE instrument(id INTEGER PRIMARY KEY, factor REAL, long_money REAL, short_money REAL,"
         " long_volume REAL, short_volume REAL, last REAL, pre_settlement REAL)");
    Exec("CREATE TABLE position(id INTEGER PRIMARY KEY, instrument INTEGER, today INTEGER, yd INTEGER,"
         " total INTEGER, open_volume INTEGER, close_volume REAL, cost REAL, close_profit REAL, profit REAL,"
         " margin REAL, premium REAL, ave_price REAL)");
    Exec("CREATE TABLE detail(id INTEGER PRIMARY KEY, position INTEGER, instrument INTEGER, long_short INTEGER,"
         " today INTEGER, volume INTEGER, open_volume INTEGER, close_volume INTEGER, open_price REAL,"
         " last_settlement REAL, close_profit REAL, margin REAL, premium REAL, profit REAL)");
    Exec("CREATE INDEX detail_position ON detail(position)");
    Exec("CREATE TABLE funds(id INTEGER PRIMARY KEY, pre_balance REAL, close_profit REAL, profit REAL,"
         " margin REAL, balance REAL, dynamic REAL, available REAL, risk REAL)");
    // One transaction around the load; without it SQLite would commit after each insert.
    Exec("BEGIN");
    for (int i = 0; i < shape.instruments; ++i) {
      char sql[256];
      // %g keeps six significant digits, which is enough for the prices and ratios used here; a
      // longer price would be rounded.
      std::snprintf(sql, sizeof sql, "INSERT INTO instrument VALUES(%d, %g, %g, %g, 0, 0, %g, 3490)", i + 1,
                    Shape::Factor(i), Shape::MoneyRatio('2'), Shape::MoneyRatio('3'), Price(0));
      Exec(sql);
      std::snprintf(sql, sizeof sql, "INSERT INTO position(id, instrument) VALUES(%d, %d)", i + 1, i + 1);
      Exec(sql);
    }
    int id = 0;
    for (const Lot& l : shape.lots) {
      char sql[256];
      std::snprintf(sql, sizeof sql,
                    "INSERT INTO detail VALUES(%d, %d, %d, %d, %d, %d, %d, 0, %g, %g, 0, 0, 0, 0)", ++id,
                    l.instrument + 1, l.instrument + 1, l.longShort, l.today ? 1 : 0, l.volume, l.volume,
                    l.openPrice, l.lastSettlement);
      Exec(sql);
    }
    Exec("INSERT INTO funds(id, pre_balance, close_profit) VALUES(1, 1e7, 0)");
    Exec("COMMIT");
    tick_ = Prepare("UPDATE instrument SET last = ?1");
    // Order matters: lots, then positions, then funds, each step reading what the one before
    // wrote. Totals and averages have their own UPDATE because SET expressions see the row as it
    // was before the statement. At tick 1, today's long lot of 2 opened at 3481 gets margin 3501 *
    // 2 * 10 * 0.09 = 6301.8 and profit (3501 - 3481) * 2 * 10 = 400. An older long lot of 1 takes
    // its margin from the last settlement, 3470 * 10 * 0.09 = 3123, and its profit from the
    // previous settlement, (3501 - 3490) * 10 = 110.
    const char* pass[] = {
        "BEGIN",
        // The margin and the profit by date of every lot.
        "UPDATE detail SET"
        " margin = (CASE WHEN detail.today THEN i.last ELSE detail.last_settlement END) * detail.volume * i.factor *"
        "   (CASE WHEN detail.long_short = 50 THEN i.long_money ELSE i.short_money END) +"
        "   detail.volume * (CASE WHEN detail.long_short = 50 THEN i.long_volume ELSE i.short_volume END),"
        " profit = (CASE WHEN detail.long_short = 50 THEN"
        "   i.last - (CASE WHEN detail.today THEN detail.open_price ELSE i.pre_settlement END) ELSE"
        "   (CASE WHEN detail.today THEN detail.open_price ELSE i.pre_settlement END) - i.last END) *"
        "   detail.volume * i.factor"
        " FROM instrument AS i WHERE i.id = detail.instrument",
        // Every position summed from its lots.
        "UPDATE position SET (today, yd, open_volume, close_volume, close_profit, profit, margin, premium, cost) ="
        " (SELECT TOTAL(CASE WHEN d.today THEN d.volume ELSE 0 END), TOTAL(CASE WHEN d.today THEN 0 ELSE d.volume END),"
        "  TOTAL(d.open_volume), TOTAL(d.close_volume), TOTAL(d.close_profit), TOTAL(d.profit), TOTAL(d.margin),"
        "  TOTAL(d.premium), TOTAL(d.volume * (CASE WHEN d.today THEN d.open_price ELSE d.last_settlement END)) *"
        "  (SELECT factor FROM instrument WHERE id = position.instrument)"
        "  FROM detail AS d WHERE d.position = position.id)",
        "UPDATE position SET total = today + yd,"
        " ave_price = CASE WHEN today + yd <> 0 THEN cost / (today + yd) /"
        "  (SELECT factor FROM instrument WHERE id = position.instrument) ELSE 0 END",
        // The funds.
        "UPDATE funds SET profit = (SELECT TOTAL(profit) FROM detail), margin = (SELECT TOTAL(margin) FROM position)",
        "UPDATE funds SET balance = pre_balance + close_profit, dynamic = pre_balance + close_profit + profit,"
        " available = pre_balance - margin + profit + close_profit,"
        " risk = CASE WHEN balance > 0 THEN margin / balance * 100 ELSE 0 END",
        "COMMIT",
    };
    for (const char* sql : pass) pass_.push_back(Prepare(sql));
  }
  // Statements are finalized first, since sqlite3_close refuses to close a connection that still
  // has some. Finalizing a null statement does nothing.
  ~Sqlite() {
    sqlite3_finalize(tick_);
    for (auto* s : pass_) sqlite3_finalize(s);
    sqlite3_close(db);
  }
  // A failure is printed and the caller carries on. SQLite allocates the error text, so it's
  // released with sqlite3_free.
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s: %s\n", error ? error : "?", sql);
      sqlite3_free(error);
    }
  }
  // The caller owns the statement. On an error the result is null, which Step later reports as a
  // failure.
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "sqlite: %s: %s\n", sqlite3_errmsg(db), sql);
    return s;
  }
  // For statements that return no rows: a row would count as failure. The result is saved before
  // the reset, which makes the statement ready to run again and leaves its bound values in place.
  static bool Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }
  void Tick(int tick) {
    sqlite3_bind_double(tick_, 1, Price(tick));
    Step(tick_);
  }
  bool Pass() {
    bool ok = true;
    // Step stands before ok on purpose: the other way round, the first failure would skip the
    // remaining statements, COMMIT among them, and leave the transaction open.
    for (auto* s : pass_) ok = Step(s) && ok;
    return ok;
  }
  // Steps its own statement rather than using Step, which would reset it before the column could
  // be read. Answers 0 when there is no row.
  double Profit() {
    sqlite3_stmt* s = Prepare("SELECT profit FROM funds");
    double v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
    sqlite3_finalize(s);
    return v;
  }

  sqlite3* db = nullptr;
  sqlite3_stmt* tick_ = nullptr;
  std::vector<sqlite3_stmt*> pass_;
};

void BM_RecalcSqlite(benchmark::State& state) {
  const Shape shape(static_cast<int>(state.range(0)));
  Sqlite sql(shape);
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sql.Tick(++tick);
    state.ResumeTiming();
    if (!sql.Pass()) {
      state.SkipWithError("a statement failed");
      break;
    }
  }
  benchmark::DoNotOptimize(sql.Profit());
  state.counters["details"] = static_cast<double>(shape.lots.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(shape.lots.size()));
}
BENCHMARK(BM_RecalcSqlite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- plain arrays ----------------------------------------------------------------

void BM_RecalcPlainArray(benchmark::State& state) {
  const Shape shape(static_cast<int>(state.range(0)));
  struct Instrument {
    double factor, longMoney, shortMoney, last, preSettlement;
  };
  struct Detail {
    Lot lot;
    double margin = 0, profit = 0;
  };
  // Holds the figures that the lots of this data make non-zero; nothing is closed here, so closed
  // volumes and closing profits have no field.
  struct Position {
    int today = 0, yd = 0, total = 0;
    double cost = 0, profit = 0, margin = 0, avePrice = 0;
  };
  std::vector<Instrument> instruments;
  for (int i = 0; i < shape.instruments; ++i)
    instruments.push_back({Shape::Factor(i), Shape::MoneyRatio('2'), Shape::MoneyRatio('3'), Price(0), 3490});
  std::vector<Detail> details;
  for (const Lot& l : shape.lots) details.push_back({l});
  std::vector<Position> positions(static_cast<std::size_t>(shape.instruments));
  double fundsProfit = 0, fundsMargin = 0;
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++tick;
    for (auto& i : instruments) i.last = Price(tick);
    state.ResumeTiming();
    double profit = 0, margin = 0;
    for (auto& d : details) {
      const Instrument& i = instruments[static_cast<std::size_t>(d.lot.instrument)];
      const bool isLong = d.lot.longShort == '2';
      // Margin and profit start from different prices. Margin takes the last price for today's
      // lots and the lot's last settlement for older ones; profit is measured from the open price
      // or the instrument's previous settlement. An older short lot of 1 at tick 1 has margin 3470
      // * 10 * 0.1 = 3470 and profit (3490 - 3501) * 10 = -110.
      const double price = d.lot.today ? i.last : d.lot.lastSettlement;
      d.margin = price * d.lot.volume * i.factor * (isLong ? i.longMoney : i.shortMoney);
      const double base = d.lot.today ? d.lot.openPrice : i.preSettlement;
      d.profit = (isLong ? i.last - base : base - i.last) * d.lot.volume * i.factor;
      profit += d.profit;
    }
    // The sums below add onto the positions, so without this reset each pass would pile onto the
    // one before.
    for (auto& p : positions) p = Position{};
    for (const auto& d : details) {
      // The instrument index serves as position index, as there is one position per instrument.
      Position& p = positions[static_cast<std::size_t>(d.lot.instrument)];
      (d.lot.today ? p.today : p.yd) += d.lot.volume;
      p.cost += d.lot.volume * (d.lot.today ? d.lot.openPrice : d.lot.lastSettlement) *
                instruments[static_cast<std::size_t>(d.lot.instrument)].factor;
      p.profit += d.profit;
      p.margin += d.margin;
    }
    for (std::size_t k = 0; k < positions.size(); ++k) {
      Position& p = positions[k];
      p.total = p.today + p.yd;
      // An empty position keeps average 0 instead of dividing by zero. Lots of 1 at 3470 and 2 at
      // 3481 cost 104,320 with factor 10, which gives 104,320 / 3 / 10 = 3477.33.
      if (p.total != 0) p.avePrice = p.cost / p.total / instruments[k].factor;
      margin += p.margin;
    }
    fundsProfit = profit;
    fundsMargin = margin;
    // Makes the results count as used, so the compiler can't drop the work that produced them.
    benchmark::DoNotOptimize(fundsProfit);
    benchmark::DoNotOptimize(fundsMargin);
    benchmark::ClobberMemory();
  }
  state.counters["details"] = static_cast<double>(shape.lots.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(shape.lots.size()));
}
BENCHMARK(BM_RecalcPlainArray)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The quote upsert of one tick (select the provider's row by instrument and
// exchange, update it or insert it, link a new row to its instrument), with 1
// and 2,000 instruments: on our engine and, as the comparison, on SQLite's
// in-memory database with a composite index. One tick is one unit of work:
// an attach and detach on ours, a transaction on SQLite.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "memdb/Memdb.h"

#ifdef MEMDB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

// Declared ahead because the two row types hold references to each other.
struct QuoteRow;

// The quote record: the 44 fields the latest-quote table stores.
struct QuoteRecord {
  // The record is kept apart from the table row so that a whole tick can be assigned over a stored
  // row without touching the row's link.
  virtual ~QuoteRecord() = default;
  int m_nProviderId = 0;
  // Ticks leave this at 0. The stored row gets its value from InstrumentRow::m_nID when it is
  // linked, and an update has to preserve it.
  int m_nInstrumentID = 0;
  std::string m_strInstrumentID;
  std::string m_strInstrumentName;
  std::string m_strExchangeID;
  std::string m_strTradingDay;
  std::string m_strUpdateTime;
  int m_nUpdateMillisec = 0;
  double m_dPrice = 0;
  int m_nVolume = 0;
  double m_dAmount = 0;
  double m_dBidPrice1 = 0;
  int m_nBidVolume1 = 0;
  double m_dAskPrice1 = 0;
  int m_nAskVolume1 = 0;
  // Levels 2 to 5 stay zero in the generated ticks, but they are still copied or bound on every
  // upsert, so the full record width is paid for.
  double m_dBidPrice2 = 0;
  int m_nBidVolume2 = 0;
  double m_dAskPrice2 = 0;
  int m_nAskVolume2 = 0;
  double m_dBidPrice3 = 0;
  int m_nBidVolume3 = 0;
  double m_dAskPrice3 = 0;
  int m_nAskVolume3 = 0;
  double m_dBidPrice4 = 0;
  int m_nBidVolume4 = 0;
  double m_dAskPrice4 = 0;
  int m_nAskVolume4 = 0;
  double m_dBidPrice5 = 0;
  int m_nBidVolume5 = 0;
  double m_dAskPrice5 = 0;
  int m_nAskVolume5 = 0;
  double m_dAveragePrice = 0;
  double m_dPreClosePrice = 0;
  double m_dPreSettlementPrice = 0;
  double m_dPreOpenInterest = 0;
  double m_dOpen = 0;
  double m_dHigh = 0;
  double m_dLow = 0;
  double m_dOpenInterest = 0;
  double m_dUpperLimitPrice = 0;
  double m_dLowerLimitPrice = 0;
  double m_dChange = 0;
  double m_dChangePercent = 0;
  double m_dAvePrice = 0;
};

struct InstrumentRow {
  virtual ~InstrumentRow() = default;
  // Declared as an auto-increment field below, so the fill code does not set it. A negative number
  // counts as "no instrument" in the upsert.
  int m_nID = -1;
  int m_nProviderId = 0;
  std::string m_strSymbol, m_strExchangeID;
  double m_dFactor = 0;
  memdb::Ref<QuoteRow> m_refMarketData;
};

// Adds only the link to the record. Assigning through the QuoteRecord base therefore replaces the
// market data and leaves m_refInstrument as it was.
struct QuoteRow : QuoteRecord {
  memdb::Ref<InstrumentRow> m_refInstrument;
};

// Each relation entry names its own reference first and the matching one in the other table
// second, so the two tables mirror each other. The hash here covers the symbol alone, while the
// quote table's covers provider and instrument; the exchange is in neither and is just a further
// condition in the queries.
MEMDB_TABLE(InstrumentRow,
            MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strSymbol),
            MEMDB_FIELD(m_strExchangeID),
            MEMDB_FIELD(m_dFactor),
            MEMDB_RELATION(m_refMarketData, m_refInstrument),
            MEMDB_HASH(m_strSymbol))

MEMDB_TABLE(QuoteRow,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_nInstrumentID),
            MEMDB_FIELD(m_strInstrumentID),
            MEMDB_FIELD(m_strInstrumentName),
            MEMDB_FIELD(m_strExchangeID),
            MEMDB_FIELD(m_strTradingDay),
            MEMDB_FIELD(m_strUpdateTime),
            MEMDB_FIELD(m_nUpdateMillisec),
            MEMDB_FIELD(m_dPrice),
            MEMDB_FIELD(m_nVolume),
            MEMDB_FIELD(m_dAmount),
            MEMDB_FIELD(m_dBidPrice1),
            MEMDB_FIELD(m_nBidVolume1),
            MEMDB_FIELD(m_dAskPrice1),
            MEMDB_FIELD(m_nAskVolume1),
            MEMDB_FIELD(m_dBidPrice2),
            MEMDB_FIELD(m_nBidVolume2),
            MEMDB_FIELD(m_dAskPrice2),
            MEMDB_FIELD(m_nAskVolume2),
            MEMDB_FIELD(m_dBidPrice3),
            MEMDB_FIELD(m_nBidVolume3),
            MEMDB_FIELD(m_dAskPrice3),
            MEMDB_FIELD(m_nAskVolume3),
            MEMDB_FIELD(m_dBidPrice4),
            MEMDB_FIELD(m_nBidVolume4),
            MEMDB_FIELD(m_dAskPrice4),
            MEMDB_FIELD(m_nAskVolume4),
            MEMDB_FIELD(m_dBidPrice5),
            MEMDB_FIELD(m_nBidVolume5),
            MEMDB_FIELD(m_dAskPrice5),
            MEMDB_FIELD(m_nAskVolume5),
            MEMDB_FIELD(m_dAveragePrice),
            MEMDB_FIELD(m_dPreClosePrice),
            MEMDB_FIELD(m_dPreSettlementPrice),
            MEMDB_FIELD(m_dPreOpenInterest),
            MEMDB_FIELD(m_dOpen),
            MEMDB_FIELD(m_dHigh),
            MEMDB_FIELD(m_dLow),
            MEMDB_FIELD(m_dOpenInterest),
            MEMDB_FIELD(m_dUpperLimitPrice),
            MEMDB_FIELD(m_dLowerLimitPrice),
            MEMDB_FIELD(m_dChange),
            MEMDB_FIELD(m_dChangePercent),
            MEMDB_FIELD(m_dAvePrice),
            MEMDB_RELATION(m_refInstrument, m_refMarketData),
            MEMDB_HASH(m_nProviderId, m_strInstrumentID))

constexpr int kProvider = 3;

// Builds one starting tick per instrument. The ids must be formed exactly as in the constructors
// of the two engines, or the upserts would find no instrument to link to.
std::vector<QuoteRecord> MakeTicks(int instruments) {
  std::vector<QuoteRecord> ticks(instruments);
  for (int i = 0; i < instruments; ++i) {
    QuoteRecord& q = ticks[i];
    char id[16];
    // Pads to four digits: index 7 gives "ag0007", and 2,000 instruments run from "ag0000" to
    // "ag1999".
    std::snprintf(id, sizeof id, "ag%04d", i);
    q.m_nProviderId = kProvider;
    q.m_strInstrumentID = id;
    q.m_strInstrumentName = "silver";
    q.m_strExchangeID = "SHFE";
    q.m_strTradingDay = "20250107";
    q.m_strUpdateTime = "09:30:01";
    // Each instrument gets its own price level: index 5 has price 7005, bid 7004 and ask 7006.
    q.m_dPrice = 7000 + i;
    q.m_dBidPrice1 = q.m_dPrice - 1;
    q.m_dAskPrice1 = q.m_dPrice + 1;
    q.m_nBidVolume1 = q.m_nAskVolume1 = 10;
    q.m_dPreSettlementPrice = 6990;
  }
  return ticks;
}

// Changes a few fields in place so that successive upserts write different data; bid and ask keep
// their starting values. With one instrument the price alternates: n = 0 takes 7000 to 6999, and n
// = 1 brings it back to 7000.
void NextTick(QuoteRecord& q, std::int64_t n) {
  q.m_dPrice += (n & 1) ? 1 : -1;
  q.m_nVolume += 1;
  // Uses the price just changed, matching the one unit added to the volume.
  q.m_dAmount += q.m_dPrice;
  // Wraps to stay within 0 to 999.
  q.m_nUpdateMillisec = static_cast<int>(n % 1000);
}

// Our engine.
class Ours {
 public:
  explicit Ours(int instruments) {
    // One attach covers the whole fill, unlike upsert, which attaches once per tick.
    memdb::AttachScope a(db_);
    for (int i = 0; i < instruments; ++i) {
      InstrumentRow in;
      char id[16];
      std::snprintf(id, sizeof id, "ag%04d", i);
      in.m_strSymbol = id;
      in.m_strExchangeID = "SHFE";
      in.m_dFactor = 15;
      db_.insert(in);
    }
  }
  // Looks up the quote row, overwrites or inserts it, then links it if it has no instrument yet.
  // Once a row is linked, later ticks take only the select and the update.
  void upsert(const QuoteRecord& tick) {
    memdb::AttachScope a(db_);
    // Opened for update because the row is edited through the cursor and then written back with
    // update().
    memdb::Cursor<QuoteRow> c(db_, memdb::Access::ForUpdate);
    memdb::Query<QuoteRow> q;
    q.eq(&QuoteRow::m_strInstrumentID, tick.m_strInstrumentID)
        .eq(&QuoteRow::m_strExchangeID, tick.m_strExchangeID)
        .eq(&QuoteRow::m_nProviderId, tick.m_nProviderId);
    if (c.select(q) > 0) {
      // The tick's own instrument number is 0, so the assignment below would wipe the stored one.
      // The test for a negative number further down would not notice a 0, so the value is saved
      // and put back.
      const int keep = c->m_nInstrumentID;
      static_cast<QuoteRecord&>(*c) = tick;
      c->m_nInstrumentID = keep;
      c.update();
    } else {
      QuoteRow row;
      static_cast<QuoteRecord&>(row) = tick;
      // Puts the cursor on the new row, so that the linking code below works the same after an
      // insert as after an update.
      c.setCurrent(db_.insert(row));
    }
    // A fresh row has instrument number 0, not a negative one, so it is the null reference that
    // sends it into this branch.
    if (c->m_refInstrument.isNull() || c->m_nInstrumentID < 0) {
      memdb::Cursor<InstrumentRow> ic(db_, memdb::Access::ForUpdate);
      memdb::Query<InstrumentRow> iq;
      iq.eq(&InstrumentRow::m_strSymbol, tick.m_strInstrumentID).eq(&InstrumentRow::m_strExchangeID, tick.m_strExchangeID);
      // With no matching instrument the quote stays stored but unlinked, and the next tick for it
      // tries again.
      if (ic.select(iq) == 0) return;
      // Both directions are set: the instrument points to the quote here, and the quote to the
      // instrument below.
      ic->m_refMarketData = c.currentId();
      ic.update();
      c->m_refInstrument = ic.currentId();
      c->m_nInstrumentID = ic->m_nID;
      // A second write of the quote row, needed because the insert or update above happened before
      // the link was known.
      c.update();
    }
  }

 private:
  memdb::Database db_;
};

void BM_UpsertOurs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Ours db(n);
  auto ticks = MakeTicks(n);
  for (auto& t : ticks) db.upsert(t);  // every row exists: the steady state
  std::int64_t k = 0;
  for (auto _ : state) {
    // Goes round the instruments in turn: with 2,000 of them, k = 2000 is back at the first. As
    // 2,000 is even, an instrument meets the same parity each round, so its price keeps moving one
    // way.
    QuoteRecord& t = ticks[k % n];
    // The old k goes to NextTick, the same value that picked the tick. This small change is part
    // of the timed work in both benchmarks.
    NextTick(t, k++);
    db.upsert(t);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpsertOurs)->Arg(1)->Arg(2000);

#ifdef MEMDB_BENCH_SQLITE
// Mirrors the steps of Ours in SQL. The statements are prepared once in the constructor and
// reused, so parsing SQL is not part of a tick's cost.
class Sqlite {
 public:
  explicit Sqlite(int instruments) {
    // The special name gives this connection its own database in memory, which disappears when the
    // connection closes.
    sqlite3_open(":memory:", &db_);
    // An INTEGER PRIMARY KEY is SQLite's own row id, so the inserts below can leave it out and
    // have it assigned. quote_ref starts as NULL.
    exec("CREATE TABLE instrument(id INTEGER PRIMARY KEY, provider INTEGER, symbol TEXT, exchange TEXT, factor REAL, quote_ref INTEGER)");
    exec("CREATE INDEX instrument_symbol ON instrument(symbol)");
    exec("CREATE TABLE quote(m_nProviderId INTEGER, m_nInstrumentID INTEGER, m_strInstrumentID TEXT, m_strInstrumentName TEXT, m_strExchangeID TEXT, m_strTradingDay TEXT, m_strUpdateTime TEXT, m_nUpdateMillisec INTEGER, m_dPrice REAL, m_nVolume INTEGER, m_dAmount REAL, m_dBidPrice1 REAL, m_nBidVolume1 INTEGER, m_dAskPrice1 REAL, m_nAskVolume1 INTEGER, m_dBidPrice2 REAL, m_nBidVolume2 INTEGER, m_dAskPrice2 REAL, m_nAskVolume2 INTEGER, m_dBidPrice3 REAL, m_nBidVolume3 INTEGER, m_dAskPrice3 REAL, m_nAskVolume3 INTEGER, m_dBidPrice4 REAL, m_nBidVolume4 INTEGER, m_dAskPrice4 REAL, m_nAskVolume4 INTEGER, m_dBidPrice5 REAL, m_nBidVolume5 INTEGER, m_dAskPrice5 REAL, m_nAskVolume5 INTEGER, m_dAveragePrice REAL, m_dPreClosePrice REAL, m_dPreSettlementPrice REAL, m_dPreOpenInterest REAL, m_dOpen REAL, m_dHigh REAL, m_dLow REAL, m_dOpenInterest REAL, m_dUpperLimitPrice REAL, m_dLowerLimitPrice REAL, m_dChange REAL, m_dChangePercent REAL, m_dAvePrice REAL, instrument_ref INTEGER)");
    // Same key as the hash of the quote table in our engine: provider and instrument, without the
    // exchange.
    exec("CREATE INDEX quote_key ON quote(m_nProviderId, m_strInstrumentID)");
    begin_ = prepare("BEGIN");
    commit_ = prepare("COMMIT");
    // upsert reads these columns by position: 0 is the row id, 1 the instrument number, 2 the
    // link.
    select_ = prepare("SELECT rowid, m_nInstrumentID, instrument_ref FROM quote WHERE m_nProviderId=?1 AND m_strInstrumentID=?2 AND m_strExchangeID=?3");
    // Leaves out m_nInstrumentID and instrument_ref, so an update keeps the link, as the saved
    // number does in Ours. The row id is the last placeholder, after the 43 bound by bindQuote.
    update_ = prepare("UPDATE quote SET m_nProviderId=?, m_strInstrumentID=?, m_strInstrumentName=?, m_strExchangeID=?, m_strTradingDay=?, m_strUpdateTime=?, m_nUpdateMillisec=?, m_dPrice=?, m_nVolume=?, m_dAmount=?, m_dBidPrice1=?, m_nBidVolume1=?, m_dAskPrice1=?, m_nAskVolume1=?, m_dBidPrice2=?, m_nBidVolume2=?, m_dAskPrice2=?, m_nAskVolume2=?, m_dBidPrice3=?, m_nBidVolume3=?, m_dAskPrice3=?, m_nAskVolume3=?, m_dBidPrice4=?, m_nBidVolume4=?, m_dAskPrice4=?, m_nAskVolume4=?, m_dBidPrice5=?, m_nBidVolume5=?, m_dAskPrice5=?, m_nAskVolume5=?, m_dAveragePrice=?, m_dPreClosePrice=?, m_dPreSettlementPrice=?, m_dPreOpenInterest=?, m_dOpen=?, m_dHigh=?, m_dLow=?, m_dOpenInterest=?, m_dUpperLimitPrice=?, m_dLowerLimitPrice=?, m_dChange=?, m_dChangePercent=?, m_dAvePrice=? WHERE rowid=?");
    // The column order must match bindQuote, which binds by position. The two link columns are not
    // listed and so start as NULL.
    insert_ = prepare("INSERT INTO quote(m_nProviderId, m_strInstrumentID, m_strInstrumentName, m_strExchangeID, m_strTradingDay, m_strUpdateTime, m_nUpdateMillisec, m_dPrice, m_nVolume, m_dAmount, m_dBidPrice1, m_nBidVolume1, m_dAskPrice1, m_nAskVolume1, m_dBidPrice2, m_nBidVolume2, m_dAskPrice2, m_nAskVolume2, m_dBidPrice3, m_nBidVolume3, m_dAskPrice3, m_nAskVolume3, m_dBidPrice4, m_nBidVolume4, m_dAskPrice4, m_nAskVolume4, m_dBidPrice5, m_nBidVolume5, m_dAskPrice5, m_nAskVolume5, m_dAveragePrice, m_dPreClosePrice, m_dPreSettlementPrice, m_dPreOpenInterest, m_dOpen, m_dHigh, m_dLow, m_dOpenInterest, m_dUpperLimitPrice, m_dLowerLimitPrice, m_dChange, m_dChangePercent, m_dAvePrice) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    findInstrument_ = prepare("SELECT id FROM instrument WHERE symbol=?1 AND exchange=?2");
    linkInstrument_ = prepare("UPDATE instrument SET quote_ref=?1 WHERE id=?2");
    linkQuote_ = prepare("UPDATE quote SET instrument_ref=?1, m_nInstrumentID=?2 WHERE rowid=?3");
    // Needed only for the fill, so it is local and finalized at the end of the constructor.
    auto* add = prepare("INSERT INTO instrument(provider, symbol, exchange, factor) VALUES(0, ?1, 'SHFE', 15)");
    for (int i = 0; i < instruments; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "ag%04d", i);
      // SQLITE_TRANSIENT makes SQLite take its own copy, as the buffer is gone at the end of each
      // pass while the binding remains.
      sqlite3_bind_text(add, 1, id, -1, SQLITE_TRANSIENT);
      sqlite3_step(add);
      // A statement that has been stepped must be reset before it can be bound again.
      sqlite3_reset(add);
    }
    sqlite3_finalize(add);
  }
  ~Sqlite() {
    // Statements go before the connection: sqlite3_close refuses to close while any are still
    // unfinalized.
    for (auto* st : {begin_, commit_, select_, update_, insert_, findInstrument_, linkInstrument_, linkQuote_})
      sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  // One transaction per tick: the lookup, the write and any linking lie between BEGIN and COMMIT.
  void upsert(const QuoteRecord& q) {
    step(begin_);
    sqlite3_bind_int(select_, 1, q.m_nProviderId);
    // SQLITE_STATIC avoids a copy. It relies on the caller's strings staying unchanged until the
    // statement has run, which they do within this call.
    sqlite3_bind_text(select_, 2, q.m_strInstrumentID.data(), static_cast<int>(q.m_strInstrumentID.size()), SQLITE_STATIC);
    sqlite3_bind_text(select_, 3, q.m_strExchangeID.data(), static_cast<int>(q.m_strExchangeID.size()), SQLITE_STATIC);
    sqlite3_int64 rowid = 0;
    int instrumentId = -1;
    bool linked = false;
    if (sqlite3_step(select_) == SQLITE_ROW) {
      rowid = sqlite3_column_int64(select_, 0);
      instrumentId = sqlite3_column_int(select_, 1);
      // The type has to be asked for, because SQLite returns 0 for a NULL integer column and an
      // unlinked row would otherwise look like instrument 0.
      linked = sqlite3_column_type(select_, 2) != SQLITE_NULL;
      // Ends the read before the row is written; the columns are read first because they are not
      // available after a reset.
      sqlite3_reset(select_);
      // The return value is the next free position, 44 after 43 fields, which is the row id's
      // placeholder in the UPDATE.
      const int last = bindQuote(update_, q);
      sqlite3_bind_int64(update_, last, rowid);
      step(update_);
    } else {
      sqlite3_reset(select_);
      bindQuote(insert_, q);
      step(insert_);
      // Must follow the insert directly, since a later insert on this connection would change the
      // value.
      rowid = sqlite3_last_insert_rowid(db_);
    }
    if (!linked || instrumentId < 0) {
      sqlite3_bind_text(findInstrument_, 1, q.m_strInstrumentID.data(), static_cast<int>(q.m_strInstrumentID.size()), SQLITE_STATIC);
      sqlite3_bind_text(findInstrument_, 2, q.m_strExchangeID.data(), static_cast<int>(q.m_strExchangeID.size()), SQLITE_STATIC);
      if (sqlite3_step(findInstrument_) == SQLITE_ROW) {
        // Copied out before the reset, as the writes below need it after the lookup has ended.
        const sqlite3_int64 ins = sqlite3_column_int64(findInstrument_, 0);
        sqlite3_reset(findInstrument_);
        sqlite3_bind_int64(linkInstrument_, 1, rowid);
        sqlite3_bind_int64(linkInstrument_, 2, ins);
        step(linkInstrument_);
        sqlite3_bind_int64(linkQuote_, 1, ins);
        // The instrument's key serves as both the reference and the instrument number, so it is
        // bound twice.
        sqlite3_bind_int64(linkQuote_, 2, ins);
        sqlite3_bind_int64(linkQuote_, 3, rowid);
        step(linkQuote_);
      } else {
        // An unknown instrument leaves the quote unlinked, but the transaction is still committed
        // below and the next tick looks again.
        sqlite3_reset(findInstrument_);
      }
    }
    step(commit_);
  }

 private:
  // Shared by the UPDATE and the INSERT, so both must list these 43 columns in this order.
  // m_nInstrumentID is the one field of the record left out, because only the linking step sets
  // it. Adding a field means changing the table, both statements and this list together.
  static int bindQuote(sqlite3_stmt* st, const QuoteRecord& q) {
    int i = 1;
  sqlite3_bind_int(st, i++, q.m_nProviderId);
  sqlite3_bind_text(st, i++, q.m_strInstrumentID.data(), static_cast<int>(q.m_strInstrumentID.size()), SQLITE_STATIC);
  sqlite3_bind_text(st, i++, q.m_strInstrumentName.data(), static_cast<int>(q.m_strInstrumentName.size()), SQLITE_STATIC);
  sqlite3_bind_text(st, i++, q.m_strExchangeID.data(), static_cast<int>(q.m_strExchangeID.size()), SQLITE_STATIC);
  sqlite3_bind_text(st, i++, q.m_strTradingDay.data(), static_cast<int>(q.m_strTradingDay.size()), SQLITE_STATIC);
  sqlite3_bind_text(st, i++, q.m_strUpdateTime.data(), static_cast<int>(q.m_strUpdateTime.size()), SQLITE_STATIC);
  sqlite3_bind_int(st, i++, q.m_nUpdateMillisec);
  sqlite3_bind_double(st, i++, q.m_dPrice);
  sqlite3_bind_int(st, i++, q.m_nVolume);
  sqlite3_bind_double(st, i++, q.m_dAmount);
  sqlite3_bind_double(st, i++, q.m_dBidPrice1);
  sqlite3_bind_int(st, i++, q.m_nBidVolume1);
  sqlite3_bind_double(st, i++, q.m_dAskPrice1);
  sqlite3_bind_int(st, i++, q.m_nAskVolume1);
  sqlite3_bind_double(st, i++, q.m_dBidPrice2);
  sqlite3_bind_int(st, i++, q.m_nBidVolume2);
  sqlite3_bind_double(st, i++, q.m_dAskPrice2);
  sqlite3_bind_int(st, i++, q.m_nAskVolume2);
  sqlite3_bind_double(st, i++, q.m_dBidPrice3);
  sqlite3_bind_int(st, i++, q.m_nBidVolume3);
  sqlite3_bind_double(st, i++, q.m_dAskPrice3);
  sqlite3_bind_int(st, i++, q.m_nAskVolume3);
  sqlite3_bind_double(st, i++, q.m_dBidPrice4);
  sqlite3_bind_int(st, i++, q.m_nBidVolume4);
  sqlite3_bind_double(st, i++, q.m_dAskPrice4);
  sqlite3_bind_int(st, i++, q.m_nAskVolume4);
  sqlite3_bind_double(st, i++, q.m_dBidPrice5);
  sqlite3_bind_int(st, i++, q.m_nBidVolume5);
  sqlite3_bind_double(st, i++, q.m_dAskPrice5);
  sqlite3_bind_int(st, i++, q.m_nAskVolume5);
  sqlite3_bind_double(st, i++, q.m_dAveragePrice);
  sqlite3_bind_double(st, i++, q.m_dPreClosePrice);
  sqlite3_bind_double(st, i++, q.m_dPreSettlementPrice);
  sqlite3_bind_double(st, i++, q.m_dPreOpenInterest);
  sqlite3_bind_double(st, i++, q.m_dOpen);
  sqlite3_bind_double(st, i++, q.m_dHigh);
  sqlite3_bind_double(st, i++, q.m_dLow);
  sqlite3_bind_double(st, i++, q.m_dOpenInterest);
  sqlite3_bind_double(st, i++, q.m_dUpperLimitPrice);
  sqlite3_bind_double(st, i++, q.m_dLowerLimitPrice);
  sqlite3_bind_double(st, i++, q.m_dChange);
  sqlite3_bind_double(st, i++, q.m_dChangePercent);
  sqlite3_bind_double(st, i++, q.m_dAvePrice);
    return i;
  }
  // An error is printed and the run goes on. The message is allocated by SQLite and has to be
  // released with sqlite3_free.
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
      sqlite3_free(err);
    }
  }
  // The length -1 means the text is read up to its terminator. On failure the error is printed and
  // the null statement is returned.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
    return st;
  }
  // For statements whose rows are not needed. The reset makes the statement ready for the next
  // tick but keeps its bindings, which are overwritten before the next run.
  static void step(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *begin_, *commit_, *select_, *update_, *insert_, *findInstrument_, *linkInstrument_, *linkQuote_;
};

void BM_UpsertSqlite(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Sqlite db(n);
  auto ticks = MakeTicks(n);
  // Untimed first pass that inserts and links each quote, so the loop measures updates of existing
  // rows, as in the benchmark of our engine.
  for (auto& t : ticks) db.upsert(t);
  std::int64_t k = 0;
  for (auto _ : state) {
    QuoteRecord& t = ticks[k % n];
    NextTick(t, k++);
    db.upsert(t);
  }
  state.SetItemsProcessed(state.iterations());
}
// Same sizes as for our engine, so the results can be compared line by line.
BENCHMARK(BM_UpsertSqlite)->Arg(1)->Arg(2000);
#endif

}  // namespace

BENCHMARK_MAIN();

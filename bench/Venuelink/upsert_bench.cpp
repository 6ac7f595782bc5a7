// The latest-quote upsert of one tick with 1 and 2,000 instruments quoted:
//  - BM_QuoteUpsert: the writers' own (CDatabaseHelperBase::
//    SaveDepthMarketData: the quote's derived figures, the freshness mark,
//    an attach, the row found by instrument, provider and exchange and
//    rewritten, a detach);
//  - BM_QuoteUpsertSqlite: the same row kept in SQLite's in-memory
//    database (an upsert on the composite key, one transaction per tick);
//  - BM_QuoteUpsertHashMap: the same record kept in a hash map by the same
//    key (the floor).
// All three derive the quote's figures first, as the writers do.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/provider/Provider.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/DatabaseHelperBase.h"

namespace {

using namespace Zelv::Venuelink;
using Zelv::Dealcore::CDepthMarketData;

// Each benchmark stores every tick once before its timed loop, so the loop only rewrites rows that
// exist. The provider id is part of the row key in all three stores, which keeps their lookups
// comparable.
constexpr int kProvider = 5;

// One quote per instrument with symbols counted up from rb2000 (2,000 instruments end at rb3999),
// so no two ticks share a key.
std::vector<CDepthMarketData> Ticks(int instruments) {
  std::vector<CDepthMarketData> ticks(static_cast<std::size_t>(instruments));
  for (int i = 0; i < instruments; ++i) {
    CDepthMarketData& t = ticks[static_cast<std::size_t>(i)];
    t.m_strInstrumentID = "rb" + std::to_string(2000 + i);
    t.m_strExchangeID = "SHFE";
    t.m_strTradingDay = "20250610";
    t.m_strUpdateTime = "10:00:00";
    t.m_dPrice = 3500;
    t.m_dBidPrice1 = 3499;
    t.m_dAskPrice1 = 3501;
    t.m_nBidVolume1 = t.m_nAskVolume1 = 10;
    t.m_dPreSettlementPrice = 3480;
    t.m_dPreClosePrice = 3482;
    t.m_dUpperLimitPrice = 3800;
    t.m_dLowerLimitPrice = 3200;
    t.m_dOpen = t.m_dHigh = t.m_dLow = 3490;
  }
  return ticks;
}

// The next tick of instrument k % n: the price and volume move.
CDepthMarketData& Next(std::vector<CDepthMarketData>& ticks, long k) {
  // The modulo walks the instruments in turn and needs at least one tick. With 2,000 instruments,
  // k = 2003 gives instrument 3, price 3501, volume 2003 and millisecond 500. The reference is to
  // the stored tick, so what an upsert writes back stays in it.
  CDepthMarketData& t = ticks[static_cast<std::size_t>(k % static_cast<long>(ticks.size()))];
  t.m_dPrice = 3500 + static_cast<double>(k % 7);
  t.m_nVolume = static_cast<int>(k);
  t.m_nUpdateMillisec = static_cast<int>(k % 2) * 500;
  return t;
}

struct DataApi : Zelv::Dealcore::CDataApi {
  DataApi() : CDataApi(Zelv::Dealcore::ctCtp) {}
};

void BM_QuoteUpsert(benchmark::State& state) {
  auto ticks = Ticks(static_cast<int>(state.range(0)));
  // The database is a singleton, so it is dropped first: a run with 1 instrument must not leave
  // rows for the run with 2,000.
  CDataBase::ReleaseInstance();
  CDataBase* db = CDataBase::GetInstance();
  CDatabaseHelperBase* writer = db->GetHelper(Zelv::Dealcore::ctCtp);
  if (writer == nullptr) {
    state.SkipWithError("no CTP writer");
    return;
  }
  {
    // The block ends this attach before the writer is called, since each save makes an attach of
    // its own.
    memdb::AttachScope attach(db->GetDatabase());
    for (const auto& t : ticks) {
      // The instrument row carries the same provider, symbol and exchange as its tick, the three
      // values a quote is found by.
      CInstrumentTable row;
      row.m_nProviderId = kProvider;
      row.m_strSymbol = t.m_strInstrumentID;
      row.m_strExchangeID = t.m_strExchangeID;
      db->GetDatabase().insert(row);
    }
  }
  DataApi api;
  // Must equal the provider of the instrument rows inserted above, or the quotes would be saved
  // under another key.
  api.m_nProviderId = kProvider;
  // Every row exists and is linked before the timing starts.
  for (auto& t : ticks) writer->SaveDepthMarketData(&api, &t);
  long k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(writer->SaveDepthMarketData(&api, &Next(ticks, k++)));
  CDataBase::ReleaseInstance();
}
BENCHMARK(BM_QuoteUpsert)->Arg(1)->Arg(2000);

void BM_QuoteUpsertHashMap(benchmark::State& state) {
  auto ticks = Ticks(static_cast<int>(state.range(0)));
  std::unordered_map<std::string, CDepthMarketData> rows;
  // Kept outside the lambda so that its buffer is reused from tick to tick.
  std::string key;
  auto upsert = [&](CDepthMarketData& t) {
    t.FormatData();
    t.CalcExtData();
    // The key is the raw bytes of the provider id, the symbol, a zero byte and the exchange. The
    // id's bytes may hold zeros, hence the explicit length; the zero byte keeps a symbol and
    // exchange from running together, as "ab" + "c" and "a" + "bc" would.
    key.assign(reinterpret_cast<const char*>(&kProvider), sizeof kProvider);
    key += t.m_strInstrumentID;
    key += '\0';
    key += t.m_strExchangeID;
    auto [it, fresh] = rows.try_emplace(key);
    // Read before the record is overwritten, because the assignment below replaces the whole
    // value, id included. A new row gets -1, as in the SQLite table.
    const int instrumentId = fresh ? -1 : it->second.m_nInstrumentID;
    it->second = t;
    it->second.m_nInstrumentID = instrumentId;
    it->second.m_nProviderId = kProvider;
    t.m_nInstrumentID = instrumentId;
    return true;
  };
  for (auto& t : ticks) upsert(t);
  long k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(upsert(Next(ticks, k++)));
}
BENCHMARK(BM_QuoteUpsertHashMap)->Arg(1)->Arg(2000);

void BM_QuoteUpsertSqlite(benchmark::State& state) {
  auto ticks = Ticks(static_cast<int>(state.range(0)));
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  // These names and the values in dv must stay in the same order, as must ints and iv: columns and
  // parameters are matched by position alone.
  const char* doubles[] = {"price", "amount", "bid1", "ask1", "bid2", "ask2", "bid3", "ask3", "bid4", "ask4",
                           "bid5", "ask5", "average", "pre_close", "pre_settlement", "pre_open_interest", "open",
                           "high", "low", "open_interest", "upper", "lower", "change", "change_percent", "ave"};
  const char* ints[] = {"millisec", "volume", "bid_volume1", "ask_volume1", "bid_volume2", "ask_volume2",
                        "bid_volume3", "ask_volume3", "bid_volume4", "ask_volume4", "bid_volume5", "ask_volume5"};
  std::string create = "CREATE TABLE quote(provider INTEGER, instrument_id INTEGER, symbol TEXT, name TEXT,"
                       " exchange TEXT, trading_day TEXT, update_time TEXT";
  // The id is the literal -1, so the seven leading columns take six parameters. The update part
  // leaves instrument_id out, so a row keeps the id it has.
  std::string insert = "INSERT INTO quote VALUES(?1, -1, ?2, ?3, ?4, ?5, ?6";
  std::string update = " ON CONFLICT(provider, symbol, exchange) DO UPDATE SET name = ?3, trading_day = ?5,"
                       " update_time = ?6";
  // Parameters ?1 to ?6 are taken above. The 12 integers get ?7 to ?18 and the 25 doubles ?19 to
  // ?43.
  int n = 7;
  for (const char* c : ints) {
    create += std::string(", ") + c + " INTEGER";
    insert += ", ?" + std::to_string(n);
    // The number moves on only after its last use, so the insert and the update share one
    // parameter and each value is bound once: millisec is ?7 in both.
    update += std::string(", ") + c + " = ?" + std::to_string(n++);
  }
  for (const char* c : doubles) {
    create += std::string(", ") + c + " REAL";
    insert += ", ?" + std::to_string(n);
    update += std::string(", ") + c + " = ?" + std::to_string(n++);
  }
  create += ")";
  // RETURNING yields the row's id whether it was inserted or updated, which spares a second query.
  insert += ")" + update + " RETURNING instrument_id";
  sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
  // ON CONFLICT needs a unique index on exactly these columns, so it must exist before the upsert
  // is prepared.
  sqlite3_exec(db, "CREATE UNIQUE INDEX quote_key ON quote(provider, symbol, exchange)", nullptr, nullptr, nullptr);
  sqlite3_stmt* up = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  if (sqlite3_prepare_v2(db, insert.c_str(), -1, &up, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  // Steps a statement to its end and resets it, so that it can be run again without being prepared
  // anew.
  auto run = [](sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
  };
  auto upsert = [&](CDepthMarketData& t) {
    t.FormatData();
    t.CalcExtData();
    run(begin);
    sqlite3_bind_int(up, 1, kProvider);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the tick's strings must stay
    // unchanged until the statement has been stepped.
    sqlite3_bind_text(up, 2, t.m_strInstrumentID.data(), static_cast<int>(t.m_strInstrumentID.size()), SQLITE_STATIC);
    sqlite3_bind_text(up, 3, t.m_strInstrumentName.data(), static_cast<int>(t.m_strInstrumentName.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(up, 4, t.m_strExchangeID.data(), static_cast<int>(t.m_strExchangeID.size()), SQLITE_STATIC);
    sqlite3_bind_text(up, 5, t.m_strTradingDay.data(), static_cast<int>(t.m_strTradingDay.size()), SQLITE_STATIC);
    sqlite3_bind_text(up, 6, t.m_strUpdateTime.data(), static_cast<int>(t.m_strUpdateTime.size()), SQLITE_STATIC);
    const int iv[] = {t.m_nUpdateMillisec, t.m_nVolume, t.m_nBidVolume1, t.m_nAskVolume1, t.m_nBidVolume2,
                      t.m_nAskVolume2, t.m_nBidVolume3, t.m_nAskVolume3, t.m_nBidVolume4, t.m_nAskVolume4,
                      t.m_nBidVolume5, t.m_nAskVolume5};
    const double dv[] = {t.m_dPrice, t.m_dAmount, t.m_dBidPrice1, t.m_dAskPrice1, t.m_dBidPrice2, t.m_dAskPrice2,
                         t.m_dBidPrice3, t.m_dAskPrice3, t.m_dBidPrice4, t.m_dAskPrice4, t.m_dBidPrice5,
                         t.m_dAskPrice5, t.m_dAveragePrice, t.m_dPreClosePrice, t.m_dPreSettlementPrice,
                         t.m_dPreOpenInterest, t.m_dOpen, t.m_dHigh, t.m_dLow, t.m_dOpenInterest,
                         t.m_dUpperLimitPrice, t.m_dLowerLimitPrice, t.m_dChange, t.m_dChangePercent,
                         t.m_dAvePrice};
    // Starts where the text parameters end and must follow the numbering used to build the
    // statement.
    int p = 7;
    for (int v : iv) sqlite3_bind_int(up, p++, v);
    for (double v : dv) sqlite3_bind_double(up, p++, v);
    int instrumentId = -1;
    if (sqlite3_step(up) == SQLITE_ROW) instrumentId = sqlite3_column_int(up, 0);
    // The statement stopped at its returned row and is still active; without this reset the COMMIT
    // would fail.
    sqlite3_reset(up);
    run(commit);
    t.m_nInstrumentID = instrumentId;
    return true;
  };
  for (auto& t : ticks) upsert(t);
  long k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(upsert(Next(ticks, k++)));
  // Statements are finalized before the close, which SQLite refuses while any remain. Closing
  // discards the in-memory table, so the next run starts empty.
  sqlite3_finalize(up);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_close(db);
}
BENCHMARK(BM_QuoteUpsertSqlite)->Arg(1)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();

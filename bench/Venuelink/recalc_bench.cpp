// Marking one account to market: 1,000 position details over 50 positions
// (half of the lots opened today, half on earlier days) on 50 instruments
// with margin rates and quotes. One pass is the timer's unit of work: attach,
// mark every detail (margin, then profit by date), recompute every position
// from its details, derive the funds, detach. Reported: the time per pass and
// how long the pass holds the database lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/SettleHelper.h"

namespace {

using namespace Zelv::Venuelink;
using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

constexpr int kInstruments = 50;
constexpr int kLotsPerPosition = 20;

struct Book {
  memdb::Database db;
  std::vector<Ref<CDepthMarketDataTable>> quotes;

  Book() {
    memdb::AttachScope attach(db);
    CAccountDataTable a;
    a.m_nProviderId = 1;
    a.m_tradingDay = "20250110";
    auto acc = db.insert(a);
    CTradingAccountTable f;
    f.m_nProviderId = 1;
    f.m_dPreBalance = 1e7;
    f.m_refAccountData = acc;
    db.insert(f);
    CTradingParamTable p;
    p.m_nProviderId = 1;
    p.m_nMarginPriceType = '1';
    p.m_refAccountData = acc;
    db.insert(p);
    for (int i = 0; i < kInstruments; ++i) {
      const std::string symbol = "rb25" + std::to_string(10 + i);
      CInstrumentTable ins;
      ins.m_nProviderId = 1;
      ins.m_strSymbol = symbol;
      ins.m_dFactor = 10;
      ins.m_nType = '1';
      auto ir = db.insert(ins);
      CMarginRateTable m;
      m.m_nProviderId = 1;
      m.m_dLongMarginRatioByMoney = m.m_dShortMarginRatioByMoney = 0.09;
      m.m_refInstrument = ir;
      db.insert(m);
      CDepthMarketDataTable q;
      q.m_nProviderId = 1;
      q.m_strInstrumentID = symbol;
      q.m_dPrice = 3500;
      q.m_dPreSettlementPrice = 3490;
      q.m_refInstrument = ir;
      quotes.push_back(db.insert(q));
      CPositionTable pos;
      pos.m_nProviderId = 1;
      pos.m_strInstrumentId = symbol;
      pos.m_nLongShort = i % 2 ? '3' : '2';
      pos.m_refAccountData = acc;
      auto pr = db.insert(pos);
      for (int k = 0; k < kLotsPerPosition; ++k) {
        CPositionDetailTable d;
        d.m_nProviderId = 1;
        d.m_strInstrumentId = symbol;
        d.m_nLongShort = pos.m_nLongShort;
        d.m_strTransactDate = k % 2 ? "20250110" : "20250108";
        d.m_dVolume = d.m_nOpenVolume = 1 + k % 3;
        d.m_dOpenPrice = 3480 + k;
        d.m_dLastSettlementPrice = 3470;
        d.m_refPosition = pr;
        d.m_refAccountData = acc;
        db.insert(d);
      }
    }
  }

  void Tick(double price) {
    memdb::AttachScope attach(db);
    Cursor<CDepthMarketDataTable> c(db, Access::ForUpdate);
    for (auto q : quotes)
      if (c.setCurrent(q)) {
        c->m_dPrice = price;
        c.update();
      }
  }
};

// The pass; answers the nanoseconds between taking and releasing the lock.
double Pass(memdb::Database& db, CSettleHelper& settle) {
  db.attach();
  const auto locked = std::chrono::steady_clock::now();
  {
    Cursor<CAccountDataTable> accounts(db, Access::ForUpdate);
    Cursor<CPositionDetailTable> detail(db, Access::ForUpdate);
    Cursor<CPositionTable> position(db, Access::ForUpdate);
    Cursor<CInstrumentTable> instrument(db);
    Cursor<CTradingAccountTable> funds(db, Access::ForUpdate);
    if (accounts.select() > 0) {
      do {
        double profit = 0, margin = 0;
        for (const auto& ref : accounts->m_arrRefPositionDetail) {
          if (!detail.setCurrent(ref) || !detail->GetInstrument(instrument)) continue;
          settle.CalcDetailMargin(detail, instrument);
          profit += settle.CalcPositionProfitByDate(detail, instrument);
          detail.update();
        }
        for (const auto& ref : accounts->m_arrRefPosition) {
          if (!position.setCurrent(ref)) continue;
          position->Recalc(db);
          margin += position->m_dMargin;
          position.update();
        }
        if (accounts->GetTradingAccount(funds)) {
          funds->m_dPositionProfit = profit;
          funds->m_dUseMargin = margin;
          funds->Calc();
          funds.update();
        }
        accounts.update();
      } while (accounts.next());
    }
  }
  const auto released = std::chrono::steady_clock::now();
  db.detach();
  return std::chrono::duration<double, std::nano>(released - locked).count();
}

void BM_RecalcPass1000Details(benchmark::State& state) {
  Book book;
  CSettleHelper settle(nullptr, nullptr);
  double held = 0, longest = 0;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    book.Tick(3500 + (i++ % 7));
    state.ResumeTiming();
    const double ns = Pass(book.db, settle);
    held += ns;
    if (ns > longest) longest = ns;
  }
  state.counters["lock_us"] = benchmark::Counter(held / 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["lock_max_us"] = longest / 1000.0;
  state.counters["details"] = kInstruments * kLotsPerPosition;
}
BENCHMARK(BM_RecalcPass1000Details)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

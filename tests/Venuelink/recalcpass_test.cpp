// zelv-sanitize: asan
// The marking-to-market pass of the database (CDataBase::RecalcAccounts)
// against the row-by-row formulas it replaces, run over the same random
// trading day in a database of the test's own: every figure of every
// detail, position and funds row, and every link, is the same bit for bit
// after each pass. Lots of an instrument without a margin rate keep the
// broker's margin until the rate comes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/database/SettleHelper.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace Zelv::Venuelink;
using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

// The row-by-row pass: each detail fetched, marked by the settlement
// formulas and written back, each position recomputed by its own Recalc,
// then the funds.
void RowByRowPass(memdb::Database& db, CSettleHelper& settle) {
  memdb::AttachScope attach(db);
  Cursor<CAccountDataTable> accounts(db, Access::ForUpdate);
  if (accounts.select() == 0) return;
  Cursor<CPositionDetailTable> detail(db, Access::ForUpdate);
  Cursor<CPositionTable> position(db, Access::ForUpdate);
  Cursor<CInstrumentTable> instrument(db);
  Cursor<CTradingAccountTable> funds(db, Access::ForUpdate);
  do {
    double profit = 0, margin = 0;
    for (const auto& ref : accounts->m_arrRefPositionDetail) {
      if (!detail.setCurrent(ref) || !detail->GetInstrument(instrument)) continue;
      settle.CalcDetailMargin(detail, instrument);
      settle.CalcPositionProfitByDate(detail, instrument);
      profit += detail->m_dPositionProfitByDate;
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

// A random trading day, played identically into any database: the same
// seed makes the same rows and the same events in the same order.
class Day {
 public:
  explicit Day(unsigned seed) : rng_(seed) {}

  void Build(memdb::Database& db) {
    memdb::AttachScope attach(db);
    std::mt19937 rng(rng_);  // the same draws for every database
    // Two accounts; the second does not name its funds row (it is found by
    // provider and linked by the first pass).
    Ref<CAccountDataTable> acc[2];
    for (int k = 0; k < 2; ++k) {
      CAccountDataTable a;
      a.m_nProviderId = k + 1;
      a.m_tradingDay = "20250110";
      acc[k] = db.insert(a);
      CTradingAccountTable f;
      f.m_nProviderId = k + 1;
      f.m_dPreBalance = 1e6 * (k + 1);
      f.m_dFuturesCloseProfit = 1250.5;
      if (k == 0) f.m_refAccountData = acc[k];
      db.insert(f);
    }
    // Instruments of both providers; "cu2503" of provider 2 has no quote row
    // of its own (it is marked by the symbol's latest quote), "al2503" no
    // quote at all, "ni2503" no margin rate.
    const char* symbols[] = {"rb2505", "IF2503", "cu2503", "al2503", "ni2503"};
    const double factors[] = {10, 300, 5, 5, 1};
    for (int p = 1; p <= 2; ++p) {
      for (int i = 0; i < 5; ++i) {
        CInstrumentTable ins;
        ins.m_nProviderId = p;
        ins.m_strSymbol = symbols[i];
        ins.m_strExchangeID = "SHFE";
        ins.m_dFactor = factors[i] * p;  // providers differ: the lookups must pick the right one
        ins.m_nType = '1';
        auto ir = db.insert(ins);
        if (i != 4) {
          CMarginRateTable m;
          m.m_nProviderId = p;
          m.m_dLongMarginRatioByMoney = 0.1 + 0.01 * i;
          m.m_dShortMarginRatioByMoney = 0.12 + 0.01 * i;
          m.m_dLongMarginRatioByVolume = i == 1 ? 3.0 : 0.0;
          m.m_dShortMarginRatioByVolume = i == 1 ? 4.5 : 0.0;
          m.m_refInstrument = ir;
          db.insert(m);
        }
        if (i == 3 || (i == 2 && p == 2)) continue;
        CDepthMarketDataTable q;
        q.m_nProviderId = p;
        q.m_strInstrumentID = symbols[i];
        q.m_strExchangeID = "SHFE";
        q.m_strTradingDay = "20250110";
        q.m_strUpdateTime = "09:30:00";
        q.m_dPrice = 3500 + Draw(rng, 200);
        q.m_dPreSettlementPrice = 3490 + Draw(rng, 200);
        q.m_refInstrument = ir;
        db.insert(q);
      }
    }
    // Positions of each account on each symbol and side, with 0 to 6 lots of
    // today and earlier days; one position without an instrument anywhere.
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i <= 5; ++i) {
        for (int side : {'2', '3'}) {
          CPositionTable pos;
          pos.m_nProviderId = k + 1;
          pos.m_strInstrumentId = i < 5 ? symbols[i] : "zz9999";
          pos.m_nLongShort = side;
          pos.m_dMargin = 77.25;  // kept by positions that cannot be recalculated
          pos.m_refAccountData = acc[k];
          auto pr = db.insert(pos);
          const int lots = static_cast<int>(rng() % 7);
          for (int n = 0; n < lots; ++n) Lot(db, rng, pr, acc[k], k + 1, pos.m_strInstrumentId, side);
        }
      }
    }
    // A lot of provider 2 booked to the first account: the row formulas look
    // its account up by provider and move it to the second.
    Cursor<CPositionTable> first(db);
    first.select();
    Lot(db, rng, first.currentId(), acc[0], 2, first->m_strInstrumentId, first->m_nLongShort);
  }

  // One random event: a tick (sometimes without a price), a partial close,
  // a new lot, a closed lot removed, or the next trading day.
  void Event(memdb::Database& db, std::mt19937& rng) {
    memdb::AttachScope attach(db);
    const unsigned kind = rng() % 10;
    if (kind < 5) {
      Cursor<CDepthMarketDataTable> q(db, Access::ForUpdate);
      if (!Nth(q, rng)) return;
      const double prices[] = {std::numeric_limits<double>::quiet_NaN(), 0.0, DBL_MAX};
      const unsigned odd = rng() % 12;
      q->m_dPrice = odd < 3 ? prices[odd] : 3400 + Draw(rng, 300);
      if (rng() % 8 == 0) q->m_dPreSettlementPrice = rng() % 2 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
      else if (rng() % 4 == 0) q->m_dPreSettlementPrice = 3450 + Draw(rng, 100);
      q.update();
    } else if (kind < 7) {
      Cursor<CPositionDetailTable> d(db, Access::ForUpdate);
      if (!Nth(d, rng) || d->m_dVolume <= 0) return;
      const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(d->m_dVolume));
      d->m_dVolume -= n;
      d->m_nCloseVolume += n;
      d->m_dCloseProfitByDate += Draw(rng, 50) * n;
      d.update();
    } else if (kind < 9) {
      Cursor<CPositionTable> p(db);
      if (!Nth(p, rng)) return;
      Lot(db, rng, p.currentId(), p->m_refAccountData, p->m_nProviderId, p->m_strInstrumentId, p->m_nLongShort);
    } else if (rng() % 4 == 0) {
      Cursor<CAccountDataTable> a(db, Access::ForUpdate);
      if (!Nth(a, rng)) return;
      a->m_tradingDay = a->m_tradingDay == "20250110" ? "20250113" : "20250110";
      a.update();
    } else {
      Cursor<CPositionDetailTable> d(db, Access::ForUpdate);
      if (Nth(d, rng) && d->m_dVolume == 0) d.remove();
    }
  }

 private:
  // A price step of 0.5 below `range` (exact in binary, so the draws give
  // every database the same doubles).
  static double Draw(std::mt19937& rng, unsigned range) { return (rng() % (2 * range)) * 0.5; }

  template <class T>
  static bool Nth(Cursor<T>& c, std::mt19937& rng) {
    const std::size_t n = c.select();
    if (n == 0) return false;
    for (std::size_t k = rng() % n; k > 0; --k) c.next();
    return true;
  }

  static void Lot(memdb::Database& db, std::mt19937& rng, Ref<CPositionTable> pos, Ref<CAccountDataTable> acc,
                  int provider, const std::string& symbol, int side) {
    CPositionDetailTable d;
    d.m_nProviderId = provider;
    d.m_strInstrumentId = symbol;
    d.m_nLongShort = side;
    const unsigned day = rng() % 3;
    d.m_strTransactDate = day == 0 ? "20250108" : (day == 1 ? "20250110" : "20250113");
    d.m_dVolume = d.m_nOpenVolume = static_cast<int>(rng() % 6);
    d.m_dOpenPrice = 3450 + Draw(rng, 100);
    d.m_dLastSettlementPrice = 3440 + Draw(rng, 100);
    d.m_dMargin = 11.5;
    d.m_dPositionProfitByDate = -3.25;
    d.m_refPosition = pos;
    d.m_refAccountData = acc;
    db.insert(d);
  }

  std::mt19937 rng_;
};

// Every stored figure of the rows the pass writes, in insertion order, as
// text with the doubles' bits (a difference names its row and member).
std::string Snapshot(memdb::Database& db) {
  memdb::AttachScope attach(db);
  std::ostringstream out;
  auto bits = [&](const char* name, double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    out << ' ' << name << '=' << v << '#' << std::hex << u << std::dec;
  };
  int row = 0;
  Cursor<CPositionDetailTable> d(db);
  if (d.select() > 0) {
    do {
      out << "detail " << row++ << ": ins=" << d->m_nInstrumentId << " vol=" << d->m_dVolume
          << " account=" << (d->m_refAccountData.isNull() ? 0 : 1);
      bits("margin", d->m_dMargin);
      bits("profit", d->m_dPositionProfitByDate);
      bits("closeProfit", d->m_dCloseProfitByDate);
      out << '\n';
    } while (d.next());
  }
  row = 0;
  Cursor<CPositionTable> p(db);
  if (p.select() > 0) {
    do {
      out << "position " << row++ << ": today=" << p->m_nTodayPosition << " yd=" << p->m_nYdPosition
          << " total=" << p->m_nTotalPosition << " open=" << p->m_nOpenVolume
          << " details=" << p->m_arrRefPositionDetail.size();
      for (auto [name, v] : {std::pair{"openAmount", p->m_dOpenAmount}, {"openCost", p->m_dOpenCost},
                             {"cost", p->m_dPositionCost}, {"closeProfit", p->m_dCloseProfit},
                             {"closeAmount", p->m_dCloseAmount}, {"closeVolume", p->m_dCloseVolume},
                             {"amount", p->m_dPositionAmount}, {"profit", p->m_dPositionProfit},
                             {"commission", p->m_dCommission}, {"margin", p->m_dMargin}, {"premium", p->m_dPremium},
                             {"avePrice", p->m_dAvePrice}, {"lastSettlement", p->m_dLastSettlementPrice}})
        bits(name, v);
      out << '\n';
    } while (p.next());
  }
  row = 0;
  Cursor<CTradingAccountTable> f(db);
  if (f.select() > 0) {
    do {
      out << "funds " << row++ << ": linked=" << !f->m_refAccountData.isNull();
      for (auto [name, v] : {std::pair{"profit", f->m_dPositionProfit}, {"margin", f->m_dUseMargin},
                             {"balance", f->m_dBalance}, {"static", f->m_dStaticEquity},
                             {"dynamic", f->m_dDynamicEquity}, {"available", f->m_dAvailable},
                             {"closeProfit", f->m_dCloseProfit}, {"risk", f->m_dRisk}})
        bits(name, v);
      out << '\n';
    } while (f.next());
  }
  row = 0;
  Cursor<CAccountDataTable> a(db);
  if (a.select() > 0) {
    do {
      out << "account " << row++ << ": details=" << a->m_arrRefPositionDetail.size()
          << " positions=" << a->m_arrRefPosition.size() << " funds=" << !a->m_refTradingAccount.isNull() << '\n';
    } while (a.next());
  }
  return out.str();
}

TEST(RecalcPass, MatchesTheRowByRowFormulasOverARandomDay) {
  wincompat::AssertRecorder asserts;  // the moved lot's lookup reports its stale account
  for (unsigned seed : {1u, 2u, 3u}) {
    CDataBase::ReleaseInstance();
    CDataBase* shipped = CDataBase::GetInstance();
    memdb::Database reference;
    Day day(seed);
    day.Build(shipped->GetDatabase());
    day.Build(reference);
    ASSERT_EQ(Snapshot(shipped->GetDatabase()), Snapshot(reference)) << "seed " << seed << ": the days differ";
    CSettleHelper settle(nullptr, nullptr);
    std::mt19937 events(seed * 7919u), replay(seed * 7919u);
    for (int step = 0; step < 60; ++step) {
      shipped->RecalcAccounts();
      RowByRowPass(reference, settle);
      const std::string ours = Snapshot(shipped->GetDatabase()), theirs = Snapshot(reference);
      ASSERT_EQ(ours, theirs) << "seed " << seed << " step " << step;
      for (int k = 0; k < 3; ++k) {
        day.Event(shipped->GetDatabase(), events);
        day.Event(reference, replay);
      }
    }
  }
  // The lot of the other provider took the row formulas' road.
  EXPECT_TRUE(asserts.saw("the cached row is the row the record names"));
  CDataBase::ReleaseInstance();
}

// A pass over rows that did not change since the last one changes nothing,
// and a tick of one instrument changes the lots of that instrument only.
TEST(RecalcPass, RewritesOnlyWhatAQuoteMoved) {
  wincompat::AssertRecorder asserts;
  CDataBase::ReleaseInstance();
  CDataBase* db = CDataBase::GetInstance();
  memdb::Database& m = db->GetDatabase();
  Day(5).Build(m);
  db->RecalcAccounts();  // moves the other provider's lot to its account
  db->RecalcAccounts();
  const std::string settled = Snapshot(m);
  db->RecalcAccounts();
  EXPECT_EQ(Snapshot(m), settled);
  {
    memdb::AttachScope attach(m);
    Cursor<CDepthMarketDataTable> q(m, Access::ForUpdate);
    memdb::Query<CDepthMarketDataTable> byCode;
    byCode.eq(&CDepthMarketDataTable::m_strInstrumentID, std::string("IF2503"))
        .eq(&CDepthMarketDataTable::m_nProviderId, 1);
    ASSERT_EQ(q.select(byCode), 1u);
    q->m_dPrice += 10;
    q.update();
  }
  db->RecalcAccounts();
  // The changed detail lines are those of provider 1's IF2503 lots still open.
  std::vector<bool> expected;
  {
    memdb::AttachScope attach(m);
    Cursor<CPositionDetailTable> d(m);
    if (d.select() > 0) {
      do {
        expected.push_back(d->m_nProviderId == 1 && d->m_strInstrumentId == "IF2503" && d->m_dVolume > 0);
      } while (d.next());
    }
  }
  std::istringstream before(settled), after(Snapshot(m));
  std::string lb, la;
  std::size_t row = 0, changed = 0;
  while (std::getline(before, lb) && std::getline(after, la) && lb.rfind("detail", 0) == 0) {
    ASSERT_LT(row, expected.size());
    EXPECT_EQ(lb != la, expected[row]) << la;
    changed += lb != la;
    ++row;
  }
  EXPECT_EQ(row, expected.size());
  EXPECT_GT(changed, 0u);
  CDataBase::ReleaseInstance();
}

// An account that holds an earlier day's lot and one of today's of an
// instrument without a margin rate yet, each with the margin the broker gave
// it (at a ratio of 0.10: the earlier lot at its settlement of 3500, today's
// at its open of 3580), and a quote with a last price of 3600; answers the
// instrument.
Ref<CInstrumentTable> BrokersLots(memdb::Database& db) {
  memdb::AttachScope attach(db);
  CAccountDataTable a;
  a.m_nProviderId = 1;
  a.m_tradingDay = "20250110";
  const auto acc = db.insert(a);
  CTradingAccountTable f;
  f.m_nProviderId = 1;
  f.m_dPreBalance = 1e6;
  f.m_dUseMargin = 7000 + 3580;  // the broker's
  f.m_refAccountData = acc;
  db.insert(f);
  CInstrumentTable ins;
  ins.m_nProviderId = 1;
  ins.m_strSymbol = "rb2505";
  ins.m_strExchangeID = "SHFE";
  ins.m_dFactor = 10;
  ins.m_nType = '1';
  const auto ir = db.insert(ins);
  CDepthMarketDataTable q;
  q.m_nProviderId = 1;
  q.m_strInstrumentID = "rb2505";
  q.m_strExchangeID = "SHFE";
  q.m_strTradingDay = "20250110";
  q.m_dPrice = 3600;
  q.m_dPreSettlementPrice = 3500;
  q.m_refInstrument = ir;
  db.insert(q);
  CPositionTable pos;
  pos.m_nProviderId = 1;
  pos.m_strInstrumentId = "rb2505";
  pos.m_nLongShort = '2';
  pos.m_dMargin = 7000 + 3580;
  pos.m_refAccountData = acc;
  const auto pr = db.insert(pos);
  struct Lot {
    const char* date;
    int volume;
    double open, margin;
  } lots[] = {{"20250108", 2, 3450, 7000}, {"20250110", 1, 3580, 3580}};
  for (const Lot& l : lots) {
    CPositionDetailTable d;
    d.m_nProviderId = 1;
    d.m_strInstrumentId = "rb2505";
    d.m_nLongShort = '2';
    d.m_strTransactDate = l.date;
    d.m_dVolume = d.m_nOpenVolume = l.volume;
    d.m_dOpenPrice = l.open;
    d.m_dLastSettlementPrice = 3500;
    d.m_dMargin = l.margin;
    d.m_refPosition = pr;
    d.m_refAccountData = acc;
    db.insert(d);
  }
  return ir;
}

// The margins of the lots (in insertion order) and of the funds row.
std::vector<double> Margins(memdb::Database& db) {
  memdb::AttachScope attach(db);
  std::vector<double> out;
  Cursor<CPositionDetailTable> d(db);
  if (d.select() > 0) {
    do out.push_back(d->m_dMargin);
    while (d.next());
  }
  Cursor<CTradingAccountTable> f(db);
  if (f.select() > 0) out.push_back(f->m_dUseMargin);
  return out;
}

// Until the instrument's margin rate comes, its lots keep the broker's
// margin through the passes (the account's margin is the broker's); the
// rate's arrival gives them the book's own, the same both ways.
TEST(RecalcPass, LotsKeepTheBrokersMarginUntilTheirInstrumentsMarginRateComes) {
  CDataBase::ReleaseInstance();
  CDataBase* shipped = CDataBase::GetInstance();
  memdb::Database reference;
  CSettleHelper settle(nullptr, nullptr);
  const Ref<CInstrumentTable> instrument[] = {BrokersLots(shipped->GetDatabase()), BrokersLots(reference)};
  auto pass = [&] {
    shipped->RecalcAccounts();
    RowByRowPass(reference, settle);
  };
  pass();
  pass();
  EXPECT_EQ(Snapshot(shipped->GetDatabase()), Snapshot(reference));
  const std::vector<double> brokers = {7000, 3580, 7000 + 3580};
  EXPECT_EQ(Margins(shipped->GetDatabase()), brokers);
  EXPECT_EQ(Margins(reference), brokers);

  int k = 0;
  for (memdb::Database* db : {&shipped->GetDatabase(), &reference}) {
    memdb::AttachScope attach(*db);
    CMarginRateTable rate;
    rate.m_nProviderId = 1;
    rate.m_strInstrumentId = "rb2505";
    rate.m_dLongMarginRatioByMoney = 0.12;
    rate.m_refInstrument = instrument[k++];
    db->insert(rate);
  }
  pass();
  EXPECT_EQ(Snapshot(shipped->GetDatabase()), Snapshot(reference));
  const double earlier = 3500 * 2 * 10 * 0.12, today = 3600 * 1 * 10 * 0.12;
  const std::vector<double> books = {earlier, today, earlier + today};
  EXPECT_EQ(Margins(shipped->GetDatabase()), books);
  EXPECT_EQ(Margins(reference), books);
  CDataBase::ReleaseInstance();
}

}  // namespace

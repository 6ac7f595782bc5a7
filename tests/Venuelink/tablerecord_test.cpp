// zelv-sanitize: asan
// The table records' own operations: cached lookups, closing details against
// a trade, taking in and removing details, recomputing a position, building
// details for a position that came without, commission and frozen funds.
#include <gtest/gtest.h>

#include <vector>

#include "TradingFixture.h"

namespace {

using namespace vt;
using Zelv::Dealcore::COrder;

// The code rb2505 exists under providers 1 and 2, so the row a lookup returns shows whether it
// looked at the provider. hc2505 exists under provider 2 only, which makes it the miss for
// provider 1.
class Lookups : public TradingDb {
 protected:
  Lookups() {
    // Provider 1's row must go in first: the lookups by code alone are expected to return the
    // first row with that code, so swapping this line with the next would break their checks.
    p1_ = Instrument(1, "rb2505", 10);
    p2_ = Instrument(2, "rb2505", 10);
    Instrument(2, "hc2505", 10);
  }
  Ref<CInstrumentTable> p1_, p2_;
};

TEST_F(Lookups, EachRecordFindsItsInstrumentByCodeAndProviderAsItsTableDoes) {
  Cursor<CInstrumentTable> c(db_);
  auto idOf = [&](Ref<CInstrumentTable> r) { return Read(r).m_nID; };

  CPositionDetailTable d;  // provider and code
  d.m_nProviderId = 2;
  d.m_strInstrumentId = "rb2505";
  // A successful lookup has three effects, each checked here: the cursor stands on the row, the
  // record keeps the reference as its cache, and the row's own id is copied into the record.
  ASSERT_TRUE(d.GetInstrument(c));
  EXPECT_EQ(c.currentId(), p2_);
  EXPECT_EQ(d.m_refCachedInstrument, p2_);
  EXPECT_EQ(d.m_nInstrumentId, idOf(p2_));

  CTradeTable t;  // provider and code
  t.m_nProviderId = 2;
  t.m_strInstrumentID = "rb2505";
  ASSERT_TRUE(t.GetInstrument(c));
  EXPECT_EQ(c.currentId(), p2_);
  EXPECT_EQ(t.m_nInstrumentID, idOf(p2_));

  CPositionTable p;  // code only: the first row of any provider
  // The provider is set to 2 on purpose although this lookup ignores it: getting provider 1's row
  // back is what proves that the code alone decides.
  p.m_nProviderId = 2;
  p.m_strInstrumentId = "rb2505";
  ASSERT_TRUE(p.GetInstrument(c));
  EXPECT_EQ(c.currentId(), p1_);

  CInputOrderTable in;  // code only
  in.m_nProviderId = 2;
  in.m_strInstrumentID = "rb2505";
  ASSERT_TRUE(in.GetInstrument(c));
  EXPECT_EQ(in.m_InstrumentId, idOf(p1_));

  COrderTable o;  // code, and provider when it is 0 or more
  o.m_strInstrumentID = "rb2505";
  o.m_nProviderId = 2;
  ASSERT_TRUE(o.GetInstrument(c));
  EXPECT_EQ(o.m_InstrumentId, idOf(p2_));
  COrderTable any;
  any.m_strInstrumentID = "rb2505";
  // A negative provider means any provider, so the first rb2505 row is found; with 2 above, the
  // same code led to provider 2's row.
  any.m_nProviderId = -1;
  ASSERT_TRUE(any.GetInstrument(c));
  EXPECT_EQ(c.currentId(), p1_);

  CTradeTable none;
  // hc2505 is a known code, only not under provider 1, so the miss can come from nothing but the
  // provider half of the key.
  none.m_nProviderId = 1;
  none.m_strInstrumentID = "hc2505";
  EXPECT_FALSE(none.GetInstrument(c));
  EXPECT_TRUE(none.m_refCachedInstrument.isNull());
}

// The steps build on each other: t caches p1_, a copy of t carries that cache to another
// instrument, and at last p1_ is removed under t's unchanged cache.
TEST_F(Lookups, ACachedReferenceIsUsedAndAStaleOneIsNotTrusted) {
  Cursor<CInstrumentTable> c(db_);
  CTradeTable t;
  t.m_nProviderId = 1;
  t.m_strInstrumentID = "rb2505";
  ASSERT_TRUE(t.GetInstrument(c));
  EXPECT_EQ(t.m_refCachedInstrument, p1_);

  // The cache is used as it is: a row renamed afterwards is still found ...
  {
    Cursor<CInstrumentTable> w(db_, Access::ForUpdate);
    ASSERT_TRUE(w.setCurrent(p2_));
    // This gives p2_ the same provider and code as p1_. Once p1_ is removed below, a fresh lookup
    // would have a matching row, so the failure at the end shows that a reference to a removed row
    // is not quietly replaced.
    w->m_nProviderId = 1;
    ASSERT_TRUE(w.update());
  }
  // ... a cache naming a row of another instrument is reported and looked up
  // again ...
  CTradeTable other = t;
  // The copy still caches p1_ while its key now names the hc2505 row of provider 2, so cache and
  // key disagree.
  other.m_strInstrumentID = "hc2505";
  other.m_nProviderId = 2;
  ASSERT_TRUE(other.GetInstrument(c));
  EXPECT_EQ(c->m_strSymbol, "hc2505");
  // The recorder is searched for the text of the failed condition, so rewording that assertion in
  // the record code breaks this check. It is cleared so that later checks start from nothing.
  EXPECT_TRUE(asserts_.saw("the cached row is the row the record names"));
  asserts_.clear();

  // ... and a cache naming a removed row fails.
  {
    Cursor<CInstrumentTable> w(db_, Access::ForUpdate);
    ASSERT_TRUE(w.setCurrent(p1_));
    ASSERT_TRUE(w.remove());
  }
  EXPECT_FALSE(t.GetInstrument(c));
}

// The first account has neither funds nor parameters and the second has both. Its price type '2'
// differs from the fallback '4', so the answer tells whether a parameter row was read.
TEST_F(Lookups, AccountRowsFindTheirFundsAndParametersAndTheMarginPriceType) {
  auto acc = Account(1);
  auto other = Account(2);
  Funds(other, 2);
  auto params = Params(other, 2, '2');

  CAccountDataTable a = Read(acc);
  Cursor<CTradingAccountTable> f(db_);
  EXPECT_FALSE(a.GetTradingAccount(f));
  EXPECT_EQ(a.GetMarginPriceType(db_), '4');  // no parameter row

  CAccountDataTable b = Read(other);
  EXPECT_EQ(b.GetMarginPriceType(db_), '2');
  // Asking for the price type also leaves the reference of the parameter row it found in the
  // account record.
  EXPECT_EQ(b.m_refTradingParam, params);

  // An order reaches the type through its account row; '4' without one.
  COrderTable o;
  EXPECT_EQ(o.GetMarginPriceType(db_), '4');
  o.m_refAccountData = acc;
  EXPECT_EQ(o.GetMarginPriceType(db_), '4');
  o.m_refAccountData = other;
  EXPECT_EQ(o.GetMarginPriceType(db_), '2');

  // A position reaches the funds through its account row.
  auto pos = Position(other, 2, "rb2505", '2');
  CPositionTable p = Read(pos);
  ASSERT_TRUE(p.GetTradingAccount(f));
  EXPECT_EQ(f->m_nProviderId, 2);
  // p is a copy of the stored row, so emptying its account reference changes nothing in the
  // database; the funds can no longer be reached because the path to them goes through that
  // reference.
  p.m_refAccountData = Ref<CAccountDataTable>();
  EXPECT_FALSE(p.GetTradingAccount(f));
}

// ---- closing ----------------------------------------------------------------

constexpr const char* kYesterday = "20250109";

// One row of the closing table: the lots held, the trade's offset and volume, and what must
// remain. The volume really closed is volume minus unplaced, and it must equal the drop in today
// plus yd; the test checks the close volume both ways, so a new row has to satisfy both.
struct CloseCase {
  const char* name;
  const char* exchange;  // of the instrument record
  // '1' is a plain close, '2' a forced one, '3' closes today's lots and '4' earlier days' lots.
  int offset;
  int volume;
  std::vector<std::pair<const char*, int>> lots;  // date, volume, in link order
  // True as soon as part of the volume found a lot, even when some stayed unplaced; false in the
  // rows where nothing could be closed.
  bool closed;
  int unplaced;           // volume no lot of the classes the close takes could hold
  std::vector<int> left;  // volumes of the remaining lots, in link order
  int today, yd;
  double profit;
};

// GoogleTest finds this function by argument lookup and prints a failing parameter with it;
// without it the struct would be shown as raw bytes.
void PrintTo(const CloseCase& k, std::ostream* os) { *os << k.name; }

class Closing : public TradingDb, public ::testing::WithParamInterface<CloseCase> {};

// A long position, multiplier 10, lots opened at 100.0 with last settlement
// 101.0, closed by a sell at 103.0: 30 per today's lot, 20 per earlier lot.
TEST_P(Closing, TakesTheLotsTheExchangeClosesNewestFirstAndBooksTheProfit) {
  const CloseCase& k = GetParam();
  auto acc = Account(1);
  auto funds = Funds(acc, 1);
  Instrument(1, "ag2506", 10, '1', k.exchange);
  auto pos = Position(acc, 1, "ag2506", '2');
  // The lots are summed by day here and written into the position row below, so its counters agree
  // with its details before the close and the differences checked at the end are meaningful.
  int today = 0, yd = 0;
  for (auto& [date, vol] : k.lots) {
    Detail(pos, acc, 1, "ag2506", '2', {date, vol, 100.0, 101.0});
    (std::string(date) == kDay ? today : yd) += vol;
  }
  {
    // The block ends this writing cursor before the one used for the close is opened on the same
    // row.
    Cursor<CPositionTable> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(pos));
    c->m_nTodayPosition = today;
    c->m_nYdPosition = yd;
    c->m_nTotalPosition = today + yd;
    ASSERT_TRUE(c.update());
  }

  CTrade trade;
  trade.m_nProviderId = 1;
  trade.m_strInstrumentID = "ag2506";
  trade.m_nSide = '1';
  trade.m_nOpenClose = k.offset;
  trade.m_nVolume = k.volume;
  trade.m_dPrice = 103.0;
  Cursor<CPositionTable> c(db_, Access::ForUpdate);
  ASSERT_TRUE(c.setCurrent(pos));
  // No row expects -1, so a call that leaves the count unwritten is noticed.
  int unplaced = -1;
  EXPECT_EQ(c->CloseByTrade(&trade, c, kDay, &unplaced), k.closed);
  EXPECT_EQ(unplaced, k.unplaced);

  // The test itself calls no update() after the close: CloseByTrade gets its own cursor and has to
  // save the row, which is why the results are read back from the database.
  const CPositionTable p = Read(pos);
  std::vector<int> left;
  // Lots closed to nothing must have left the link array, while a partly closed lot stays in its
  // place with its smaller volume. The account's array has to shrink by the same lots.
  for (auto& r : p.m_arrRefPositionDetail) left.push_back(Read(r).m_dVolume);
  EXPECT_EQ(left, k.left);
  EXPECT_EQ(Read(acc).m_arrRefPositionDetail.size(), k.left.size());
  EXPECT_EQ(p.m_nTodayPosition, k.today);
  EXPECT_EQ(p.m_nYdPosition, k.yd);
  EXPECT_EQ(p.m_nTotalPosition, k.today + k.yd);
  EXPECT_DOUBLE_EQ(p.m_dCloseProfit, k.profit);
  // The same profit has to arrive in the account's funds row, not only in the position.
  EXPECT_DOUBLE_EQ(Read(funds).m_dFuturesCloseProfit, k.profit);
  EXPECT_EQ(p.m_dCloseVolume, today + yd - k.today - k.yd);
  EXPECT_EQ(p.m_dCloseVolume, k.volume - k.unplaced);
  // The close amount is price times volume without the multiplier: 5 lots closed at 103.0 give
  // 515.0, not 5150.0.
  EXPECT_DOUBLE_EQ(p.m_dCloseAmount, 103.0 * (today + yd - k.today - k.yd));
}

// Seven lots closed against [earlier 5, today 2, today 4] on each exchange
// with each offset: a plain close takes earlier days' lots only on SHFE and
// INE, today's first on CFFEX, earlier days' first on DCE and CZCE; a
// close-today takes today's only and a close-yesterday earlier days' only,
// everywhere. The exchange id is read in any case.
const std::vector<std::pair<const char*, int>> kMixed = {{kYesterday, 5}, {kDay, 2}, {kDay, 4}};
// Three rows traced: on SHFE a plain close of 7 takes the earlier 5 at 20 each, 100, and leaves 2
// unplaced. On CFFEX it takes today's 4 and 2 at 30 each and 1 earlier lot at 20, 200, leaving 4.
// On DCE it takes the earlier 5 for 100 and then 2 of the newest 4 for 60, 160 in all, leaving 2
// and 2.
INSTANTIATE_TEST_SUITE_P(
    ByExchange, Closing,
    ::testing::Values(
        CloseCase{"ShfeCloseTakesEarlierOnly", "SHFE", '1', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        CloseCase{"IneCloseTakesEarlierOnly", "ine", '1', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        CloseCase{"CffexCloseTakesTodayThenEarlier", "CFFEX", '1', 7, kMixed, true, 0, {4}, 0, 4, 200.0},
        CloseCase{"DceCloseTakesEarlierThenToday", "DCE", '1', 7, kMixed, true, 0, {2, 2}, 4, 0, 160.0},
        CloseCase{"CzceCloseTakesEarlierThenToday", "czce", '1', 7, kMixed, true, 0, {2, 2}, 4, 0, 160.0},
        CloseCase{"ShfeCloseTodayTakesTodayOnly", "shfe", '3', 7, kMixed, true, 1, {5}, 0, 5, 180.0},
        CloseCase{"IneCloseTodayTakesTodayOnly", "INE", '3', 7, kMixed, true, 1, {5}, 0, 5, 180.0},
        CloseCase{"CffexCloseTodayTakesTodayOnly", "cffex", '3', 7, kMixed, true, 1, {5}, 0, 5, 180.0},
        CloseCase{"DceCloseTodayTakesTodayOnly", "dce", '3', 7, kMixed, true, 1, {5}, 0, 5, 180.0},
        CloseCase{"CzceCloseTodayTakesTodayOnly", "CZCE", '3', 7, kMixed, true, 1, {5}, 0, 5, 180.0},
        CloseCase{"ShfeCloseYesterdayTakesEarlierOnly", "SHFE", '4', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        CloseCase{"IneCloseYesterdayTakesEarlierOnly", "INE", '4', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        CloseCase{"CffexCloseYesterdayTakesEarlierOnly", "CFFEX", '4', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        CloseCase{"DceCloseYesterdayTakesEarlierOnly", "DCE", '4', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        CloseCase{"CzceCloseYesterdayTakesEarlierOnly", "CZCE", '4', 7, kMixed, true, 2, {2, 4}, 6, 0, 100.0},
        // Within a class the most recently linked lot goes first.
        CloseCase{"ShfeCloseTodayNewestFirst", "SHFE", '3', 3, kMixed, true, 0, {5, 2, 1}, 3, 5, 90.0},
        // A forced close is a plain close.
        CloseCase{"CffexForceCloseTakesTodayThenEarlier", "CFFEX", '2', 7, kMixed, true, 0, {4}, 0, 4, 200.0},
        CloseCase{"LargerThanEveryLot", "DCE", '1', 20, kMixed, true, 9, {}, 0, 0, 280.0},
        // The second kind's lots spread over several details: each is taken.
        CloseCase{"DceCloseOfTodaysLotsInOneLotDetails", "DCE", '1', 2, {{kDay, 1}, {kDay, 1}}, true, 0, {}, 0, 0,
                  60.0},
        CloseCase{"CffexCloseOfEarlierLotsInOneLotDetails", "CFFEX", '1', 3,
                  {{kYesterday, 1}, {kYesterday, 1}, {kDay, 1}}, true, 0, {}, 0, 0, 70.0},
        CloseCase{"ShfeCloseWithTodaysLotsOnly", "SHFE", '1', 2, {{kDay, 4}}, false, 2, {4}, 4, 0, 0.0},
        CloseCase{"CloseTodayWithoutTodaysLots", "DCE", '3', 2, {{kYesterday, 5}}, false, 2, {5}, 0, 5, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two profits differ in their base. By trade it is the open price; by date it is the open
// price for a lot of today and the last settlement for one carried over. Selling 2 at 103 with
// multiplier 10 gives (103 - 101) x 2 x 10 = 40 by date and (103 - 100) x 2 x 10 = 60 by trade.
// For a short the difference is taken the other way round: (101 - 97) x 20 = 80.
TEST_F(TradingDb, ClosingALotMarksItToTheDayAndToItsOpenPrice) {
  Instrument(1, "ag2506", 10);
  struct Case {
    int side;
    bool today;
    double price, byDate, byTrade;
  } cases[] = {
      {'1', true, 103.0, 60.0, 60.0},    // sell closes a long opened today
      {'1', false, 103.0, 40.0, 60.0},   // ... carried over (settled at 101)
      {'0', true, 97.0, 60.0, 60.0},     // buy closes a short
      {'0', false, 97.0, 80.0, 60.0},
      {'1', true, 98.0, -40.0, -40.0},   // a loss
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << char(k.side) << k.today << k.price);
    CPositionDetailTable d;
    d.m_nProviderId = 1;
    d.m_strInstrumentId = "ag2506";
    d.m_dVolume = 5;
    d.m_dOpenPrice = 100.0;
    d.m_dLastSettlementPrice = 101.0;
    CTrade t;
    t.m_nSide = k.side;
    t.m_dPrice = k.price;
    // Neither 1 is an expected profit, so an output that was not written shows up.
    double byDate = 1, byTrade = 1;
    // The lot is a local record that was not inserted; the database is passed in so that it can
    // find its instrument and the multiplier 10.
    ASSERT_TRUE(d.Close(db_, &t, 2, k.today, byDate, byTrade));
    EXPECT_DOUBLE_EQ(byDate, k.byDate);
    EXPECT_DOUBLE_EQ(byTrade, k.byTrade);
    EXPECT_EQ(d.m_dVolume, 3);
    EXPECT_EQ(d.m_nCloseVolume, 2);
    EXPECT_DOUBLE_EQ(d.m_dCloseAmount, 2 * k.price);
    EXPECT_DOUBLE_EQ(d.m_dCloseProfitByDate, k.byDate);
    EXPECT_DOUBLE_EQ(d.m_dCloseProfitByTrade, k.byTrade);

    // More than the lot holds is refused and changes nothing.
    EXPECT_FALSE(d.Close(db_, &t, 4, k.today, byDate, byTrade));
    // Three are left after the first close, so asking for 4 trips the assertion on the volume and
    // must leave the 3 as they are.
    EXPECT_TRUE(asserts_.saw("m_dVolume >= n"));
    asserts_.clear();
    EXPECT_EQ(d.m_dVolume, 3);
    EXPECT_FALSE(d.Close(db_, nullptr, 1, k.today, byDate, byTrade));
  }
}

// ---- details in and out, recalculation -------------------------------------

class Positions : public TradingDb {
 protected:
  // The position starts without details; a test links the lots it needs through Lot(). The
  // multiplier 300 enters the cost and price figures expected below.
  Positions() {
    acc_ = Account(1);
    Instrument(1, "IF2503", 300);
    pos_ = Position(acc_, 1, "IF2503", '2');
  }
  // Links a lot to the position and the account and then writes its figures directly, so the sums
  // can be checked without margin or profit being calculated. Close volume 1, close profit 10 and
  // premium 0.5 are the same for each lot: two lots must add up to 2, 20 and 1.0.
  Ref<CPositionDetailTable> Lot(const char* date, int volume, double open, double settle, double margin,
                                double profit) {
    auto r = Detail(pos_, acc_, 1, "IF2503", '2', {date, volume, open, settle});
    Cursor<CPositionDetailTable> c(db_, Access::ForUpdate);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(c.setCurrent(r));
    c->m_dMargin = margin;
    c->m_dPositionProfitByDate = profit;
    c->m_nCloseVolume = 1;
    c->m_dCloseProfitByDate = 10;
    c->m_dPremium = 0.5;
    EXPECT_TRUE(c.update());
    return r;
  }
  Ref<CAccountDataTable> acc_;
  Ref<CPositionTable> pos_;
};

TEST_F(Positions, RecalcSumsTheDetailsAndPricesEarlierLotsAtTheirSettlement) {
  Lot(kDay, 2, 3500.0, 3480.0, 252000.0, 6000.0);
  Lot(kYesterday, 3, 3450.0, 3490.0, 376920.0, 18000.0);
  CPositionTable p = Read(pos_);
  // A settlement price that fits no lot: if the position's own price were used instead of each
  // lot's 3490, the cost below would come out far lower.
  p.m_dLastSettlementPrice = 7;
  ASSERT_TRUE(p.Recalc(db_));
  EXPECT_EQ(p.m_nTodayPosition, 2);
  EXPECT_EQ(p.m_nYdPosition, 3);
  EXPECT_EQ(p.m_nTotalPosition, 5);
  EXPECT_EQ(p.m_nOpenVolume, 5);
  EXPECT_EQ(p.m_dCloseVolume, 2);
  EXPECT_DOUBLE_EQ(p.m_dCloseProfit, 20.0);
  EXPECT_DOUBLE_EQ(p.m_dMargin, 628920.0);
  EXPECT_DOUBLE_EQ(p.m_dPositionProfit, 24000.0);
  EXPECT_DOUBLE_EQ(p.m_dPremium, 1.0);
  // 2 x 3500 x 300 + 3 x 3490 x 300 = 2100000 + 3141000
  EXPECT_DOUBLE_EQ(p.m_dPositionCost, 5241000.0);
  // The average is the cost divided by volume and multiplier: 5241000 / (5 x 300) = 3494.
  EXPECT_DOUBLE_EQ(p.m_dAvePrice, 3494.0);
}

TEST_F(Positions, APositionWithoutDetailsKeepsTheBrokersFigures) {
  CPositionTable p = Read(pos_);
  p.m_nYdPosition = 4;
  p.m_nTotalPosition = 4;
  p.m_dMargin = 1000;
  EXPECT_FALSE(p.Recalc(db_));
  EXPECT_EQ(p.m_nTotalPosition, 4);
  EXPECT_EQ(p.m_nYdPosition, 4);
  EXPECT_DOUBLE_EQ(p.m_dMargin, 1000);

  // Details but no instrument: false as well.
  CPositionTable q = p;
  q.m_strInstrumentId = "IF2506";
  // This record has a detail, so only the unknown instrument IF2506 can make it fail. The total
  // stays at 4 rather than becoming the lot's 1, so the failure comes before anything is
  // overwritten.
  q.m_arrRefPositionDetail.push_back(Lot(kDay, 1, 3500, 0, 0, 0));
  EXPECT_FALSE(q.Recalc(db_));
  EXPECT_EQ(q.m_nTotalPosition, 4);
}

TEST_F(Positions, AddDetailTakesInAnOpeningLotAndRemoveDetailTakesItOut) {
  auto d1 = Lot(kDay, 2, 3500.0, 0, 252000.0, 6000.0);
  auto d2 = Lot(kDay, 1, 3510.0, 0, 126000.0, 0.0);
  Cursor<CPositionTable> pc(db_, Access::ForUpdate);
  ASSERT_TRUE(pc.setCurrent(pos_));
  Cursor<CPositionDetailTable> dc(db_, Access::ForUpdate);
  ASSERT_TRUE(dc.setCurrent(d1));
  // Lot() linked both lots already, but only d1 is taken into the figures: the total becomes 2 and
  // not 3. The open amount is 2 x 3500 without the multiplier.
  ASSERT_TRUE(pc->AddDetail(dc));
  EXPECT_EQ(pc->m_nTodayPosition, 2);
  EXPECT_EQ(pc->m_nTotalPosition, 2);
  EXPECT_EQ(pc->m_nOpenVolume, 2);
  EXPECT_DOUBLE_EQ(pc->m_dOpenAmount, 7000.0);
  EXPECT_DOUBLE_EQ(pc->m_dMargin, 252000.0);
  EXPECT_DOUBLE_EQ(pc->m_dPositionProfit, 6000.0);
  EXPECT_DOUBLE_EQ(pc->m_dCloseProfit, 10.0);

  // Removing goes further than the figures: the detail row is deleted and its reference leaves
  // both the position's and the account's array. The cursor has no row afterwards, so a second
  // call fails.
  ASSERT_TRUE(pc->RemoveDetail(dc));
  EXPECT_FALSE(Exists(d1));
  EXPECT_EQ(pc->m_arrRefPositionDetail, (memdb::RefArray<CPositionDetailTable>{d2}));
  EXPECT_EQ(Read(acc_).m_arrRefPositionDetail, (memdb::RefArray<CPositionDetailTable>{d2}));
  EXPECT_FALSE(pc->RemoveDetail(dc));  // no current row any more

  // A detail that is not the position's is neither taken out nor removed.
  CPositionDetailTable stray;
  // This row exists in the table but no position links it; a refusal must leave it there.
  stray.m_nProviderId = 1;
  auto s = db_.insert(stray);
  ASSERT_TRUE(dc.setCurrent(s));
  EXPECT_FALSE(pc->RemoveDetail(dc));
  EXPECT_TRUE(Exists(s));
}

// The slices share the broker's margin of the position by their volumes.
TEST_F(Positions, CreateDetailsSlicesAPositionByDayWithTheOpenPriceOfOneLot) {
  // Only 20250109 is handed on to the slice of earlier lots. With 20250110, a dashed date or none
  // at all that slice gets an empty date, while today's slice has the trading day in each case.
  struct Case {
    const char* positionDate;
    const char* ydDate;
  } cases[] = {{"20250109", "20250109"}, {"20250110", ""}, {"2025-01-9", ""}, {"", ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.positionDate);
    CPositionTable p = Read(pos_);
    p.m_nYdPosition = 5;
    p.m_nTodayPosition = 3;
    p.m_nTotalPosition = 8;
    // The cost is built from 8 lots at 3500 with multiplier 300, so dividing 8400000 by 8 x 300
    // must give the open price 3500 back.
    p.m_dPositionCost = 8 * 3500.0 * 300;
    p.m_strPositionDate = k.positionDate;
    p.m_dLastSettlementPrice = 3490;
    // 80000 over 8 lots is 10000 a lot, hence 50000 for the 5 earlier lots and 30000 for today's
    // 3.
    p.m_dMargin = 80000;
    std::vector<CPositionDetailTable> out;
    ASSERT_TRUE(p.CreateDetails(db_, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_dVolume, 5);
    EXPECT_EQ(out[0].m_strTransactDate, k.ydDate);
    EXPECT_DOUBLE_EQ(out[0].m_dMargin, 50000);
    EXPECT_EQ(out[1].m_dVolume, 3);
    EXPECT_EQ(out[1].m_strTransactDate, kDay);
    EXPECT_DOUBLE_EQ(out[1].m_dMargin, 30000);
    for (auto& d : out) {
      EXPECT_DOUBLE_EQ(d.m_dOpenPrice, 3500.0);
      EXPECT_DOUBLE_EQ(d.m_dLastSettlementPrice, 3490.0);
      EXPECT_EQ(d.m_nLongShort, '2');
      EXPECT_EQ(d.m_strInstrumentId, "IF2503");
    }
  }

  CPositionTable p = Read(pos_);
  std::vector<CPositionDetailTable> out;
  EXPECT_FALSE(p.CreateDetails(db_, out));  // nothing held
  p.m_nTotalPosition = p.m_nYdPosition = 2;
  p.m_strInstrumentId = "IF2506";  // no instrument: no multiplier
  EXPECT_FALSE(p.CreateDetails(db_, out));
  // Now the instrument is known but its multiplier is 0, which gives no price for one lot, so it
  // is refused like a missing one. None of the refusals may leave a slice in the output.
  Instrument(1, "IF2506", 0);
  EXPECT_FALSE(p.CreateDetails(db_, out));
  EXPECT_TRUE(out.empty());
}

// ---- commission and frozen funds -------------------------------------------

TEST_F(TradingDb, ATradesCommissionComesFromTheAdaptersCalculatorAndTheInstrumentsRate) {
  PerLotCommission calc(3.0);
  // One adapter brings a calculator and the other has none; without a calculator, or without an
  // adapter, there is no commission.
  FakeAdapter api{&calc}, bare{};
  auto ins = Instrument(1, "cu2503", 5);
  Instrument(1, "zn2503", 5);
  // The rate row is keyed by cu and linked to the instrument cu2503. The calculator must be given
  // both names, which shows that the rate was reached through the instrument. zn2503 has no such
  // row.
  Commission("cu", {ins});
  CTradeTable t;
  t.m_nProviderId = 1;
  t.m_strInstrumentID = "cu2503";
  t.m_nVolume = 4;
  t.m_dPrice = 72000;
  t.m_nOpenClose = '3';
  auto* apiPtr = reinterpret_cast<CTradeApi*>(&api);
  ASSERT_TRUE(t.CalcCommission(db_, apiPtr));
  // 4 lots at 3.0 each.
  EXPECT_DOUBLE_EQ(t.m_dCommission, 12.0);
  EXPECT_EQ(calc.symbol, "cu2503");
  EXPECT_EQ(calc.rateId, "cu");
  EXPECT_DOUBLE_EQ(calc.lastPrice, 72000);
  EXPECT_DOUBLE_EQ(calc.lastVolume, 4);
  EXPECT_EQ(calc.lastFlag, '3');

  EXPECT_FALSE(t.CalcCommission(db_, reinterpret_cast<CTradeApi*>(&bare)));
  EXPECT_FALSE(t.CalcCommission(db_, nullptr));
  CTradeTable noRate = t;
  // The copy took over the cached cu2503 row; it has to be emptied so that the lookup goes by the
  // new code.
  noRate.m_refCachedInstrument = Ref<CInstrumentTable>();
  noRate.m_strInstrumentID = "zn2503";
  EXPECT_FALSE(noRate.CalcCommission(db_, apiPtr));
}

TEST_F(TradingDb, AnOrderFreezesFundsWhilePendingAndNoneOnceFinal) {
  PerLotCommission calc(3.0);
  FakeAdapter api{&calc};
  // CalcFrozen is given only the database, so the calculator has to be reached through the order's
  // account, which holds the adapter.
  auto acc = Account(1, kDay, &api);
  auto ins = Instrument(1, "IF2503", 300);
  // The long ratio 0.12 and the short ratio 0.1 differ, so the margin shows that the buy used the
  // long one.
  Margin(ins, 0.12, 0, 0.1, 0);
  Commission("IF", {ins});

  COrderTable o = Read(Order(acc, 1, "IF2503", '3', '0', '0', 3500.0, 2));
  ASSERT_TRUE(o.CalcFrozen(db_));
  EXPECT_DOUBLE_EQ(o.m_dFrozenMargin, 252000.0);  // 3500 x 2 x 300 x 0.12, at the limit price ('4')
  EXPECT_DOUBLE_EQ(o.m_dFroZenCommision, 6.0);

  o.m_nStatus = '0';  // all traded
  // A value is planted here so that the final order is seen to clear the premium too.
  o.m_dFrozenPremium = 9;
  ASSERT_TRUE(o.CalcFrozen(db_));
  EXPECT_DOUBLE_EQ(o.m_dFrozenMargin, 0);
  EXPECT_DOUBLE_EQ(o.m_dFroZenCommision, 0);
  EXPECT_DOUBLE_EQ(o.m_dFrozenPremium, 0);

  COrderTable lost = o;
  // With the cache emptied the order is looked up by IF2509, which has no row. The order is
  // already final, yet the missing instrument still makes the call fail.
  lost.m_refCachedInstrument = Ref<CInstrumentTable>();
  lost.m_strInstrumentID = "IF2509";
  EXPECT_FALSE(lost.CalcFrozen(db_));
}

// The flag picks speculation, arbitrage or hedge and the side picks buy or sell: flag '2' with
// side '1' puts the 6 into counter 3, the arbitrage sell, and 0 into the rest. An unknown flag or
// side fills no counter.
TEST(PrepareFrozen, AClosingOrdersVolumeGoesToTheCounterOfItsHedgeFlagAndSide) {
  struct Case {
    int hedge, side, counter;  // counter: 0-5 in column order, -1 none
  } cases[] = {{'1', '0', 0}, {'1', '1', 1}, {'2', '0', 2}, {'2', '1', 3}, {'3', '0', 4},
               {'3', '1', 5}, {'4', '0', -1}, {'1', '2', -1}};
  for (const Case& k : cases) {
    COrder o;
    o.m_nProviderId = 3;
    o.m_InstrumentId = 17;
    o.m_nID = 42;
    o.m_nQty = 6;
    o.m_nHedgeFlag = k.hedge;
    o.m_nSide = k.side;
    CPrepareForzen f(&o);
    EXPECT_EQ(f.m_nProviderId, 3);
    EXPECT_EQ(f.m_nInstrumentId, 17);
    EXPECT_EQ(f.m_nOrderId, 42);
    // The order of this array has to match the counter numbers in the table above.
    const int got[] = {f.m_nSpeculationBuyNumber, f.m_nSpeculationSellNumber, f.m_nArbitrageBuyNumber,
                       f.m_nArbitrageSellNumber, f.m_nHedgeBuyNumber,       f.m_nHedgeSellNumber};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], i == k.counter ? 6 : 0) << char(k.hedge) << char(k.side) << i;
  }
  // The recorder must exist before the null order is passed, as that trips an assertion. The ids
  // then stay at -1.
  wincompat::AssertRecorder asserts;
  CPrepareForzen none(nullptr);
  EXPECT_TRUE(asserts.saw("pOrder"));
  EXPECT_EQ(none.m_nOrderId, -1);
  EXPECT_EQ(none.m_nProviderId, -1);
}

TEST_F(TradingDb, CopyRatesGivesAnInstrumentCopiesOfItsRateRows) {
  auto ins = Instrument(1, "cu2503", 5);
  Margin(ins, 0.07, 0, 0.08, 0);
  Commission("cu", {ins});
  CInstrument out;
  Read(ins).CopyRates(db_, &out);
  ASSERT_NE(out.m_pMarginRate, nullptr);
  ASSERT_NE(out.m_pCommissionRate, nullptr);
  EXPECT_DOUBLE_EQ(out.m_pMarginRate->m_dShortMarginRatioByMoney, 0.08);
  EXPECT_EQ(out.m_pCommissionRate->m_strInstrumentId, "cu");

  // Without rate rows the instrument's objects stay as they were.
  auto bare = Instrument(1, "zn2503", 5);
  // The pointer is remembered to show that an instrument without rates leaves the object in place
  // instead of replacing it.
  auto* kept = out.m_pMarginRate;
  Read(bare).CopyRates(db_, &out);
  EXPECT_EQ(out.m_pMarginRate, kept);
}

TEST_F(TradingDb, ATradeFindsTheLastOrderOfItsProviderConfirmIdAndInstrument) {
  auto acc = Account(1);
  // Inserts an order and then sets its confirm id through a cursor. The references come back in
  // order of insertion, on which the expected last match depends.
  auto mk = [&](int provider, const char* symbol, const char* confirm) {
    auto r = Order(acc, provider, symbol, '0', '0', '0', 1, 1);
    Cursor<COrderTable> c(db_, Access::ForUpdate);
    EXPECT_TRUE(c.setCurrent(r));
    c->m_strConfirmId = confirm;
    EXPECT_TRUE(c.update());
    return r;
  };
  mk(1, "cu2503", "  101");
  auto second = mk(1, "cu2503", "  101");
  mk(1, "m2505", "  101");  // same exchange order id on another exchange's instrument
  mk(2, "cu2503", "  101");
  // An order with an empty confirm id is present, so the failed search for an empty id below means
  // that such an id is refused, not that no row has it.
  mk(1, "cu2503", "");

  CTradeTable t;
  t.m_nProviderId = 1;
  t.m_strInstrumentID = "cu2503";
  // The leading spaces are part of the key and are stored the same way in the orders.
  t.m_strConfirmId = "  101";
  Cursor<COrderTable> c(db_);
  ASSERT_TRUE(t.SelectOrder(c));
  EXPECT_EQ(c.currentId(), second);
  t.m_strConfirmId = "";
  EXPECT_FALSE(t.SelectOrder(c));
  t.m_strConfirmId = "  102";
  EXPECT_FALSE(t.SelectOrder(c));
}

}  // namespace

// zelv-sanitize: asan
// The money formulas against hand-computed tables: margin by money and by
// volume, the four margin-price kinds, frozen margin and commission of
// pending orders and an account's frozen totals, a detail's margin and its
// profit marked to the day, and quotes whose prices are not present.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "TradingFixture.h"

namespace {

using namespace vt;

constexpr const char* kYesterday = "20250109";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class Settle : public TradingDb {
 protected:
  Settle() : settle_(nullptr, nullptr) {
    acc_ = Account(1, kDay, &api_);
    funds_ = Funds(acc_, 1);
    ins_ = Instrument(1, "IF2503", 300);
  }
  Cursor<CInstrumentTable>& At(Ref<CInstrumentTable> r) {
    EXPECT_TRUE(ins_cursor_.setCurrent(r));
    return ins_cursor_;
  }

  PerLotCommission calc_{3.0};
  FakeAdapter api_{&calc_};
  CSettleHelper settle_;
  Ref<CAccountDataTable> acc_;
  Ref<CTradingAccountTable> funds_;
  Ref<CInstrumentTable> ins_;
  Cursor<CInstrumentTable> ins_cursor_{db_};
};

TEST_F(Settle, MarginByMoneyAndByVolumeWithTheRatiosOfTheDirection) {
  Margin(ins_, 0.12, 5.0, 0.10, 2.0);
  struct Case {
    int direction;
    double price, volume, margin;
  } cases[] = {
      {'2', 3500.0, 2, 3500.0 * 2 * 300 * 0.12 + 2 * 5.0},  // 252010
      {'3', 3500.0, 2, 3500.0 * 2 * 300 * 0.10 + 2 * 2.0},  // 210004
      {'1', 3500.0, 1, 3500.0 * 300 * 0.10 + 2.0},          // not long: the short ratios
      {'2', 0.0, 3, 15.0},
  };
  for (const Case& k : cases) EXPECT_DOUBLE_EQ(settle_.CalcMargin(k.direction, k.price, k.volume, At(ins_)), k.margin);

  auto bare = Instrument(1, "IF2506", 300);
  EXPECT_EQ(settle_.CalcMargin('2', 3500.0, 2, At(bare)), 0);
  Cursor<CInstrumentTable> empty(db_);
  EXPECT_EQ(settle_.CalcMargin('2', 3500.0, 2, empty), 0);
}

TEST_F(Settle, TheMarginPriceFollowsTheKind) {
  auto quoted = Instrument(1, "IF2506", 300);
  Quote(quoted, 3510.0, 3490.0);
  auto unquoted = Instrument(1, "IF2509", 300);
  auto noTrade = Instrument(1, "IF2512", 300);
  Quote(noTrade, 0.0, 3490.0);  // before the day's first trade
  auto unsettled = Instrument(1, "IH2503", 300);
  Quote(unsettled, 3510.0, DBL_MAX);
  struct Case {
    Ref<CInstrumentTable> instrument;
    int kind;
    double given, expected;
  } cases[] = {
      {quoted, '1', 0, 3490.0},       {quoted, '2', 0, 3510.0},      {quoted, '3', 3505.0, 3505.0},
      {quoted, '3', 0, 3500.0},       {quoted, '3', DBL_MIN, 3500.0}, {quoted, '4', 3505.0, 3500.0},
      {quoted, '9', 0, 3490.0},       {quoted, 0, 0, 3490.0},        {unquoted, '1', 0, 3500.0},
      {unquoted, '2', 0, 3500.0},     {noTrade, '2', 0, 3500.0},     {noTrade, '1', 0, 3490.0},
      {unsettled, '1', 0, 3500.0},    {unsettled, '2', 0, 3510.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind << " " << k.given);
    EXPECT_DOUBLE_EQ(settle_.GetMarginPrice(k.kind, At(k.instrument), k.given, 3500.0), k.expected);
  }
}

TEST_F(Settle, OnlyOpeningFuturesFreezeMargin) {
  Margin(ins_, 0.12, 0, 0.10, 0);
  auto option = Instrument(1, "IO2503-C-3500", 100, '2');
  Margin(option, 0.12, 0, 0.10, 0);
  auto stock = Instrument(1, "600000", 1, ':');
  Margin(stock, 0.5, 0, 0.5, 0);
  struct Case {
    Ref<CInstrumentTable> instrument;
    int offset;
    double volume, frozen;
  } cases[] = {
      {ins_, '0', 2, 252000.0}, {ins_, '1', 2, 0}, {ins_, '3', 2, 0}, {ins_, '4', 2, 0},
      {ins_, '0', 0, 0},        {option, '0', 2, 0}, {stock, '0', 100, 0},
  };
  for (const Case& k : cases)
    EXPECT_DOUBLE_EQ(settle_.CalcFrozenMargin('4', '2', At(k.instrument), k.offset, 3500.0, k.volume, 0), k.frozen)
        << char(k.offset) << " " << k.volume;
}

TEST_F(Settle, AnOrderWithoutFillsIsFrozenAtItsLimitPriceUnderKindThree) {
  Margin(ins_, 0.12, 0, 0.10, 0);
  COrderTable o;
  o.m_nOpenClose = '0';
  o.m_nSide = '1';  // a sell opens a short
  o.m_dPrice = 3500.0;
  o.m_LeavesQty = 2;
  o.m_dAvgPrice = 0;
  EXPECT_DOUBLE_EQ(settle_.CalcOrderFrozenMargin('3', o, At(ins_)), 210000.0);
  o.m_dAvgPrice = 3400.0;
  EXPECT_DOUBLE_EQ(settle_.CalcOrderFrozenMargin('3', o, At(ins_)), 204000.0);
  o.m_nOpenClose = '1';
  EXPECT_DOUBLE_EQ(settle_.CalcOrderFrozenMargin('3', o, At(ins_)), 0);
}

TEST_F(Settle, CommissionNeedsTheAccountItsAdapterAndARate) {
  Commission("IF", {ins_});
  EXPECT_DOUBLE_EQ(settle_.CalcCommission(1, At(ins_), '1', 3500.0, 4), 12.0);
  EXPECT_EQ(calc_.lastFlag, '1');
  EXPECT_DOUBLE_EQ(calc_.lastPrice, 3500.0);

  EXPECT_EQ(settle_.CalcCommission(9, At(ins_), '1', 3500.0, 4), 0);  // no account row
  auto bare = Instrument(1, "IF2506", 300);
  EXPECT_EQ(settle_.CalcCommission(1, At(bare), '1', 3500.0, 4), 0);  // no rate

  FakeAdapter noCalc{};
  Account(2, kDay, &noCalc);
  EXPECT_EQ(settle_.CalcCommission(2, At(ins_), '1', 3500.0, 4), 0);

  Account(3, kDay, nullptr);  // an account row without adapter
  EXPECT_EQ(settle_.CalcCommission(3, At(ins_), '1', 3500.0, 4), 0);
  EXPECT_TRUE(asserts_.saw("false"));
  asserts_.clear();
}

TEST_F(Settle, AnAccountsFrozenTotalsCountPendingOpensAndClosesOnly) {
  Margin(ins_, 0.12, 0, 0.10, 0);
  Commission("IF", {ins_});
  {
    Cursor<CTradingAccountTable> f(db_, Access::ForUpdate);
    ASSERT_TRUE(f.setCurrent(funds_));
    f->m_dPreBalance = 1000000;
    f->Calc();
    ASSERT_TRUE(f.update());
  }
  Order(acc_, 1, "IF2503", '3', '0', '0', 3500.0, 2);  // open buy: 252000 + 6
  Order(acc_, 1, "IF2503", '1', '1', '0', 3400.0, 1);  // open sell part-traded: 102000 + 3
  Order(acc_, 1, "IF2503", '3', '1', '1', 3500.0, 3);  // close: 0 + 9
  Order(acc_, 1, "IF2503", '3', '1', '3', 3500.0, 5);  // close today: 0 + 15
  Order(acc_, 1, "IF2503", '3', '1', '4', 3500.0, 1);  // close yesterday: 0 + 3
  Order(acc_, 1, "IF2503", '3', '1', '2', 3500.0, 2);  // force close, at the close rate: 0 + 6
  Order(acc_, 1, "IF2503", '0', '0', '0', 3500.0, 7);  // all traded: not pending
  Order(acc_, 1, "IF2503", '5', '0', '0', 3500.0, 7);  // canceled

  Cursor<CAccountDataTable> a(db_, Access::ForUpdate);
  ASSERT_TRUE(a.setCurrent(acc_));
  settle_.RecalcAccountFrozen(a, true);
  auto f = Read(funds_);
  EXPECT_DOUBLE_EQ(f.m_dFrozenMargin, 354000.0);
  EXPECT_DOUBLE_EQ(f.m_dFrozenCommission, 42.0);
  EXPECT_DOUBLE_EQ(f.m_dFrozenCash, 354042.0);
  EXPECT_EQ(calc_.lastFlag, '1') << "the force close is priced as a close";
  // The available funds follow the frozen ones at once.
  EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000 - 354042.0);

  // Without repricing the orders' stored amounts (still 0 in the rows) count.
  settle_.RecalcAccountFrozen(a, false);
  f = Read(funds_);
  EXPECT_DOUBLE_EQ(f.m_dFrozenMargin, 0);
  EXPECT_DOUBLE_EQ(f.m_dFrozenCash, 0);
  EXPECT_DOUBLE_EQ(f.m_dAvailable, 1000000);

  // Kind '1' (from the trading parameters) freezes at the previous settlement.
  Params(acc_, 1, '1');
  Quote(ins_, 3510.0, 3000.0);
  ASSERT_TRUE(a.setCurrent(acc_));
  settle_.RecalcAccountFrozen(a, true);
  // 3000 x 2 x 300 x 0.12 + 3000 x 1 x 300 x 0.10
  EXPECT_DOUBLE_EQ(Read(funds_).m_dFrozenMargin, 216000.0 + 90000.0);

  // An account row without funds row is reported and left alone.
  auto lone = Account(5);
  ASSERT_TRUE(a.setCurrent(lone));
  settle_.RecalcAccountFrozen(a, true);
  EXPECT_TRUE(asserts_.saw("false"));
  asserts_.clear();
}

class Marking : public Settle {
 protected:
  Marking() {
    Margin(ins_, 0.12, 0, 0.10, 0);
    pos_ = Position(acc_, 1, "IF2503", '2');
  }
  // A detail of 2 lots opened at 3500.0 with last settlement 3480.0.
  Cursor<CPositionDetailTable>& Lot(int longShort, const char* date) {
    auto r = Detail(pos_, acc_, 1, "IF2503", longShort, {date, 2, 3500.0, 3480.0});
    EXPECT_TRUE(detail_.setCurrent(r));
    return detail_;
  }
  Ref<CPositionTable> pos_;
  Cursor<CPositionDetailTable> detail_{db_, Access::ForUpdate};
};

TEST_F(Marking, ProfitByDateLongAndShortTodayAndEarlier) {
  Quote(ins_, 3510.0, 3490.0);
  struct Case {
    int longShort;
    const char* date;
    double profit;
  } cases[] = {
      {'2', kDay, 6000.0},        // (3510 - 3500) x 2 x 300
      {'2', kYesterday, 12000.0}, // (3510 - 3490) x 2 x 300
      {'3', kDay, -6000.0},
      {'3', kYesterday, -12000.0},
  };
  for (const Case& k : cases) {
    auto& d = Lot(k.longShort, k.date);
    EXPECT_DOUBLE_EQ(settle_.CalcPositionProfitByDate(d, At(ins_)), k.profit);
    EXPECT_DOUBLE_EQ(d->m_dPositionProfitByDate, k.profit);
  }
}

TEST_F(Marking, MarginOfTodaysLotsAtTheLastPriceAndOfEarlierOnesAtTheirSettlement) {
  Quote(ins_, 3510.0, 3490.0);
  auto& today = Lot('2', kDay);
  EXPECT_DOUBLE_EQ(settle_.CalcDetailMargin(today, At(ins_)), 3510.0 * 2 * 300 * 0.12);
  EXPECT_DOUBLE_EQ(today->m_dMargin, 252720.0);
  auto& earlier = Lot('3', kYesterday);
  EXPECT_DOUBLE_EQ(settle_.CalcDetailMargin(earlier, At(ins_)), 3480.0 * 2 * 300 * 0.10);
}

// A last price that is no price marks nothing: each lot keeps its profit by
// date and its margin (today's at the last good price, an earlier one at
// its settlement).
TEST_F(Marking, AQuoteWithoutAPresentPriceMarksNoProfit) {
  auto q = Quote(ins_, 3510.0, 3490.0);
  auto setQuote = [&](double last, double pre) {
    Cursor<CDepthMarketDataTable> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(q));
    c->m_dPrice = last;
    c->m_dPreSettlementPrice = pre;
    ASSERT_TRUE(c.update());
  };
  for (const char* date : {kDay, kYesterday}) {
    SCOPED_TRACE(date);
    auto& d = Lot('2', date);
    setQuote(3510.0, 3490.0);
    const double profit = settle_.CalcPositionProfitByDate(d, At(ins_));
    settle_.CalcDetailMargin(d, At(ins_));
    const double margin = date == kDay ? 3510.0 * 2 * 300 * 0.12 : 3480.0 * 2 * 300 * 0.12;
    for (double last : {0.0, -0.0, DBL_MIN, kNaN, kInf, -kInf, DBL_MAX}) {
      setQuote(last, 3490.0);
      EXPECT_DOUBLE_EQ(settle_.CalcPositionProfitByDate(d, At(ins_)), profit) << last;
      EXPECT_DOUBLE_EQ(settle_.CalcDetailMargin(d, At(ins_)), margin) << last;
      EXPECT_DOUBLE_EQ(d->m_dPositionProfitByDate, profit);
      EXPECT_DOUBLE_EQ(d->m_dMargin, margin);
    }
  }
  // An earlier lot needs the previous settlement; today's lot does not.
  auto& earlier = Lot('2', kYesterday);
  setQuote(3520.0, 3490.0);
  EXPECT_DOUBLE_EQ(settle_.CalcPositionProfitByDate(earlier, At(ins_)), 18000.0);
  setQuote(3530.0, kNaN);
  EXPECT_DOUBLE_EQ(settle_.CalcPositionProfitByDate(earlier, At(ins_)), 18000.0);
  auto& today = Lot('2', kDay);
  EXPECT_DOUBLE_EQ(settle_.CalcPositionProfitByDate(today, At(ins_)), 18000.0);  // (3530 - 3500) x 600
}

// Before the instrument's first quote today's lot weighs its open price (a
// fill before the first quote is margined as the broker margins it); one
// without an open price keeps the margin it has.
TEST_F(Marking, WithoutAQuoteProfitIsZeroAndTodaysMarginIsAtTheOpenPrice) {
  auto& today = Lot('2', kDay);
  today->m_dMargin = 1234.0;
  today->m_dPositionProfitByDate = 99.0;
  EXPECT_DOUBLE_EQ(settle_.CalcDetailMargin(today, At(ins_)), 3500.0 * 2 * 300 * 0.12);
  EXPECT_DOUBLE_EQ(today->m_dMargin, 252000.0);
  EXPECT_EQ(settle_.CalcPositionProfitByDate(today, At(ins_)), 0);
  EXPECT_EQ(today->m_dPositionProfitByDate, 0);
  for (double open : {0.0, kNaN, kInf}) {
    today->m_dOpenPrice = open;
    today->m_dMargin = 1234.0;
    EXPECT_DOUBLE_EQ(settle_.CalcDetailMargin(today, At(ins_)), 1234.0) << open;
    EXPECT_DOUBLE_EQ(today->m_dMargin, 1234.0) << open;
  }

  Cursor<CInstrumentTable> empty(db_);
  EXPECT_EQ(settle_.CalcDetailMargin(today, empty), 0);
  EXPECT_TRUE(asserts_.saw("false"));
  asserts_.clear();
}

}  // namespace

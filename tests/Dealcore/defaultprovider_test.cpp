// zelv-sanitize: asan
#include "Dealcore/provider/DefaultProvider.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "Dealcore/basedata/CommissionMarginRate.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Trade.h"
#include "wincompat/AssertRecorder.h"

using Zelv::Dealcore::CCommissionRate;
using Zelv::Dealcore::CDefaultCommissionProvider;
using Zelv::Dealcore::CDefaultMarginProvider;
using Zelv::Dealcore::CDefaultSlippageProvider;
using Zelv::Dealcore::CInstrument;
using Zelv::Dealcore::CTrade;

namespace {

// The sixteen rate values in field order (Buy block 0-7, Sell block 8-15).
double& Value(CCommissionRate& r, int i) {
  // The position in this table must match the enumerators of Field, which are used as its index. i
  // has to be in 0..15.
  double* v[] = {&r.m_dBuyOpenRatioByMoney,        &r.m_dBuyOpenRatioByVolume,       &r.m_dBuyCloseRatioByMoney,
                 &r.m_dBuyCloseRatioByVolume,      &r.m_dBuyCloseTodayRatioByMoney,  &r.m_dBuyCloseTodayRatioByVolume,
                 &r.m_dBuyReserve1,                &r.m_dBuyReserve2,                &r.m_dSellOpenRatioByMoney,
                 &r.m_dSellOpenRatioByVolume,      &r.m_dSellCloseRatioByMoney,      &r.m_dSellCloseRatioByVolume,
                 &r.m_dSellCloseTodayRatioByMoney, &r.m_dSellCloseTodayRatioByVolume, &r.m_dSellReserve1,
                 &r.m_dSellReserve2};
  return *v[i];
}

// Counted from 0 in the order of the table in Value, so BuyRes2 is 7 and SellRes2 is 15. Changing
// one order without the other would silently fill the wrong rates.
enum Field {
  BuyOpenMoney, BuyOpenVol, BuyCloseMoney, BuyCloseVol, BuyTodayMoney, BuyTodayVol, BuyRes1, BuyRes2,
  SellOpenMoney, SellOpenVol, SellCloseMoney, SellCloseVol, SellTodayMoney, SellTodayVol, SellRes1, SellRes2,
};

// Builds a rate from the listed fields only. The others keep their default of 0, which the fee
// rules take as absent.
CCommissionRate Rate(std::initializer_list<std::pair<Field, double>> values) {
  CCommissionRate r;
  for (auto& [field, value] : values) Value(r, field) = value;
  return r;
}

CInstrument Instrument(int productClass, double factor) {
  CInstrument i;
  // The class picks the fee rule and the factor is the contract multiplier in by-money fees; the
  // commission tests need nothing else from the instrument.
  i.m_nType = productClass;
  i.m_dFactor = factor;
  return i;
}

// One fee calculation with its expected result. The rate is held by value, so no two rows share
// one.
struct FeeCase {
  const char* name;
  int productClass;
  double factor;
  CCommissionRate rate;
  double price, volume;
  int flag;
  double fee;
};

void Check(const FeeCase& c) {
  // A fresh provider, instrument and rate for each row keep one calculation from influencing the
  // next.
  CDefaultCommissionProvider p(2);
  CInstrument inst = Instrument(c.productClass, c.factor);
  CCommissionRate rate = c.rate;
  // Compares with a small tolerance, since sums such as 14.42 + 4 are not exact in binary.
  EXPECT_DOUBLE_EQ(p.CalcCommission(inst, &rate, c.price, c.volume, c.flag), c.fee) << c.name;
}

// The fee is price * volume * factor * money ratio + volume * volume ratio. For example 3500 * 2 *
// 10 * 0.0001 = 7, and with both ratios 721 * 2 * 100 * 0.0001 + 2 * 2 = 18.42.
TEST(DefaultCommission, FuturesRule) {
  const FeeCase cases[] = {
      {"open by volume, any price", '1', 10, Rate({{BuyOpenVol, 3.0}}), 3500, 2, '0', 6},
      {"open by volume, other price", '1', 10, Rate({{BuyOpenVol, 3.0}}), 1, 2, '0', 6},
      {"open by money", '1', 10, Rate({{BuyOpenMoney, 0.0001}}), 3500, 2, '0', 7},
      {"by money close uses the close ratio", '1', 10, Rate({{BuyOpenMoney, 0.0001}, {BuyCloseMoney, 0.0002}}),
       3500, 2, '1', 14},
      {"close yesterday as close", '1', 10, Rate({{BuyOpenMoney, 0.0001}, {BuyCloseMoney, 0.0002}}), 3500, 2, '4',
       14},
      {"close today", '1', 10, Rate({{BuyOpenMoney, 0.0001}, {BuyTodayMoney, 0.0003}}), 3500, 2, '3', 21},
      {"force close has no rate", '1', 10, Rate({{BuyOpenMoney, 0.0001}}), 3500, 2, '2', 0},
      {"by money and by volume at once", '1', 100, Rate({{BuyOpenMoney, 0.0001}, {BuyOpenVol, 2}}), 721, 2, '0',
       14.42 + 4},
      {"close by money and by volume, whatever the open pair holds", '1', 10,
       Rate({{BuyOpenVol, 2.0}, {BuyCloseMoney, 0.0002}, {BuyCloseVol, 1.5}}), 3500, 4, '1', 28 + 6},
      {"close by money and by volume", '1', 10, Rate({{BuyCloseMoney, 0.0002}, {BuyCloseVol, 1.5}}), 3500, 1, '1',
       7 + 1.5},
      {"close by volume, another flag's money rate unused", '1', 10,
       Rate({{BuyCloseVol, 1.5}, {BuyTodayMoney, 0.1}}), 3500, 2, '1', 3},
      {"close today by money", '1', 10, Rate({{BuyTodayMoney, 0.0001}}), 1000, 1, '3', 1},
      {"only close today by volume", '1', 10, Rate({{BuyTodayVol, 2.5}}), 1000, 2, '3', 5},
      {"no values", '1', 10, Rate({}), 3500, 2, '0', 0},
      {"only reserves", '1', 10, Rate({{BuyRes1, 5}, {BuyRes2, 5}}), 3500, 2, '0', 0},
      {"sell block is ignored", '1', 10, Rate({{SellOpenVol, 9}, {SellOpenMoney, 0.1}}), 3500, 2, '0', 0},
      {"negative values are absent", '1', 10, Rate({{BuyOpenMoney, -0.1}, {BuyOpenVol, 2}}), 3500, 2, '0', 4},
      {"combination uses the futures rule", '3', 5, Rate({{BuyOpenVol, 1}}), 10, 3, '0', 3},
      {"user spread uses the futures rule", '=', 5, Rate({{BuyOpenVol, 1}}), 10, 3, '0', 3},
  };
  // The flag alone selects the pair: '0' open, '1' and '4' close, '3' close today, '2' none. An
  // empty pair does not borrow from another, and closing still reads the Buy block.
  for (const FeeCase& c : cases) Check(c);
}

// Each of the three fees uses its by-volume value when that is 1 or more, and otherwise its money
// ratio; unlike the futures rule, the two are not added. In the fourth row 1 * 100 + 2 * 100 =
// 300, and the stamp ratio of 0.5 is left out.
TEST(DefaultCommission, StockRule) {
  // Sell block: stamp tax, transfer fee and trade fee by money and by volume,
  // margin by money, minimum trade fee.
  const FeeCase cases[] = {
      {"sale with minimum fee", ':', 1,
       Rate({{SellOpenMoney, 0.001}, {SellCloseMoney, 0.00002}, {SellTodayMoney, 0.0003}, {SellRes2, 5}}), 10.0,
       1000, '1', 15.2},
      {"trade fee above the minimum", ':', 1,
       Rate({{SellOpenMoney, 0.001}, {SellCloseMoney, 0.00002}, {SellTodayMoney, 0.0003}, {SellRes2, 5}}), 10.0,
       10000, '1', 100 + 2 + 30},
      {"trade fee by volume below 1 is not per share", ':', 1,
       Rate({{SellOpenMoney, 0.001}, {SellCloseMoney, 0.00002}, {SellTodayVol, 0.5}, {SellRes2, 5}}), 10.0, 1000,
       '1', 15.2},
      {"by volume of 1 or more is per share", ':', 1,
       Rate({{SellOpenVol, 1}, {SellOpenMoney, 0.5}, {SellTodayVol, 2}}), 10.0, 100, '1', 100 + 200},
      {"buy uses the buy block", ':', 1, Rate({{BuyCloseMoney, 0.00002}, {BuyRes2, 5}, {SellOpenMoney, 0.001}}),
       10.0, 1000, '0', 0.2 + 5},
      {"any other side uses the sell block", ':', 1, Rate({{SellOpenMoney, 0.001}}), 10.0, 1000, 'x', 10},
      {"empty block is free despite a minimum", ':', 1, Rate({{SellRes2, 5}, {SellRes1, 0.5}}), 10.0, 1000, '1', 0},
      {"factor scales by money", '8', 100, Rate({{SellTodayMoney, 0.0003}}), 1.0, 1000, '1', 30},
      {"B share", '7', 1, Rate({{SellOpenMoney, 0.001}}), 10.0, 100, '1', 1},
      {"ETF purchase and redemption", '9', 1, Rate({{SellOpenMoney, 0.001}}), 10.0, 100, '1', 1},
      {"bond", ';', 1, Rate({{BuyTodayMoney, 0.0001}, {BuyRes2, 1}}), 100.0, 10, '0', 1},
  };
  // The minimum applies to the trade fee alone, not to the total. On an amount of 10 * 1000 =
  // 10000 the first row pays 10 stamp tax, 0.2 transfer fee and a trade fee of 3 raised to 5, so
  // 15.2. On 100000 the trade fee is 30 and stands. A block with nothing but reserves costs
  // nothing, so the minimum does not apply by itself.
  for (const FeeCase& c : cases) Check(c);
}

TEST(DefaultCommission, OptionsAreFree) {
  const FeeCase cases[] = {
      {"futures option", '2', 10, Rate({{BuyOpenVol, 5}, {BuyOpenMoney, 0.1}}), 100, 2, '0', 0},
      {"spot option", '6', 10, Rate({{SellOpenMoney, 0.1}}), 100, 2, '1', 0},
  };
  // Both rows carry rates that would cost something under the other rules, so the 0 comes from the
  // product class.
  for (const FeeCase& c : cases) Check(c);
}

TEST(DefaultCommission, MissingRateIsZeroWithoutAnAssertion) {
  wincompat::AssertRecorder asserts;
  CDefaultCommissionProvider p(2);
  for (int productClass : {'1', ':', '2'}) {
    // A factor of 0 together with a missing rate must stay silent too: the missing rate has to be
    // handled before the factor is asserted.
    for (double factor : {10.0, 0.0}) {
      CInstrument inst = Instrument(productClass, factor);
      EXPECT_EQ(p.CalcCommission(inst, nullptr, 3500, 2, '0'), 0) << productClass;
    }
  }
  EXPECT_EQ(asserts.count(), 0u);

  // A rate with a non-positive factor is a broken invariant; the rule goes on.
  CInstrument noFactor = Instrument('1', 0);
  CCommissionRate byVolume = Rate({{BuyOpenVol, 3}});
  // The by-volume part does not use the factor, so the result is still 3 * 2 = 6 after the
  // assertion has been reported.
  EXPECT_EQ(p.CalcCommission(noFactor, &byVolume, 3500, 2, '0'), 6);
  EXPECT_TRUE(asserts.saw("inst.m_dFactor > 0 && pCommissionRate"));
}

TEST(DefaultCommission, MarginAndSlippageAreZero) {
  CDefaultMarginProvider margin(2);
  CDefaultSlippageProvider slippage(2);
  // The value is kept for GetSlippage; GetPrice below still answers 0.
  slippage.SetSlippage(1.5);
  CInstrument inst = Instrument('1', 10);
  CTrade trade;
  trade.m_dPrice = 3500;
  EXPECT_EQ(margin.CalcMargin(inst), 0);
  EXPECT_EQ(slippage.GetPrice(trade), 0);
  EXPECT_EQ(slippage.GetSlippage(), 1.5);
  // The three calculators carry different kinds: 6 for commission, 7 for margin and 8 for
  // slippage.
  EXPECT_EQ(margin.m_nKind, 7);
  EXPECT_EQ(slippage.m_nKind, 8);
  CDefaultCommissionProvider commission(3);
  EXPECT_EQ(commission.m_nKind, 6);
  // The constructor argument is the client type, not a provider id.
  EXPECT_EQ(commission.m_nClientType, 3);
  EXPECT_EQ(commission.m_nProviderId, -1);  // calculators use up no provider id
}

}  // namespace

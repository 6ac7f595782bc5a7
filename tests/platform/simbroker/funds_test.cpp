// The broker's funds while orders work: every working order freezes its fee
// by its offset flag (a close as the terminal's book freezes it), an open
// its margin as well, and a filled order holds nothing.
#include <gtest/gtest.h>

#include "SimTestKit.h"

using namespace simtest;

namespace {

TEST(Funds, AWorkingOrderFreezesItsFeeByItsOffsetFlag) {
  struct Case {
    char direction, offset;
    double fee;     // of 2 lots: open 0.5, close 1, close today 10 a lot
    double margin;  // a buy of 2 lots at 2985, multiplier 10, 10%
  } cases[] = {
      {'0', '0', 2 * 0.5, 2 * 2985 * 10 * 0.1},
      {'1', '1', 2 * 1, 0},
      {'1', '2', 2 * 1, 0},
      {'1', '4', 2 * 1, 0},
      {'1', '3', 2 * 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset);
    SimWorld world;
    world.AddInstrument("zz2509", "DCE", "zz", 1, 10, 3000);
    world.AddDetail("zz2509", '0', 3, 3000, false);
    world.AddDetail("zz2509", '0', 3, 3000, true);
    world.engine->SetMarket("zz2509", 3000, 2999, 3001);
    simbroker::MarginRate margin;
    margin.id = "zz2509";
    margin.longByMoney = margin.shortByMoney = 0.1;
    world.engine->AddMarginRate(margin);
    simbroker::CommissionRate rate;
    rate.id = "zz";
    rate.openByVolume = 0.5;
    rate.closeByVolume = 1;
    rate.closeTodayByVolume = 10;
    world.engine->AddCommissionRate(rate);
    // Away from the market: it waits in the book.
    simbroker::OrderInput in;
    in.instrument = "zz2509";
    in.exchange = "DCE";
    in.direction = c.direction;
    in.offset = c.offset;
    in.volume = 2;
    in.limitPrice = c.direction == '0' ? 2985 : 3005;
    ASSERT_TRUE(world.engine->PlaceOrder(kBroker, kUser, in));
    const simbroker::Funds held = *world.engine->GetFunds(kUser);
    EXPECT_DOUBLE_EQ(held.frozenCommission, c.fee);
    EXPECT_DOUBLE_EQ(held.frozenMargin, c.margin);
    EXPECT_DOUBLE_EQ(held.frozenCash, held.frozenCommission + held.frozenMargin);
    // Filled: nothing is held any more.
    ASSERT_TRUE(world.engine->FillOrder(world.engine->Orders(kUser).back().orderSysId, 2));
    const simbroker::Funds after = *world.engine->GetFunds(kUser);
    EXPECT_EQ(after.frozenCommission, 0);
    EXPECT_EQ(after.frozenMargin, 0);
  }
}

}  // namespace

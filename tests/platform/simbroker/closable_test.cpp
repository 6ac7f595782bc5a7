// The broker's close rule beyond one fill: the volume a close may still take
// while other closes work (可平仓位不足 beyond it), and the fee of a close by
// the kind of lots it took.
#include <gtest/gtest.h>

#include "SimTestKit.h"

using namespace simtest;

namespace {

// 3 earlier days' long lots and 5 of today's of zz2509 on the exchange, a
// market at 2999/3001.
struct Held : SimWorld {
  explicit Held(const std::string& exchange) {
    engine->AddExchange({exchange, exchange + "-name", '0', 0});
    AddInstrument("zz2509", exchange, "zz", 1, 10, 3000);
    AddDetail("zz2509", '0', 3, 3000, false);
    AddDetail("zz2509", '0', 5, 3000, true);
    engine->SetMarket("zz2509", 3000, 2999, 3001);
    this->exchange = exchange;
  }
  // A sell closing `volume`; at 3005 it waits in the book, at 2999 it fills.
  bool Close(char offset, int volume, double price) {
    simbroker::OrderInput in;
    in.instrument = "zz2509";
    in.exchange = exchange;
    in.direction = '1';
    in.offset = offset;
    in.volume = volume;
    in.limitPrice = price;
    return engine->PlaceOrder(kBroker, kUser, in);
  }
  std::string exchange;
};

TEST(Closable, AWorkingCloseKeepsTheLotsOfItsKindAndNoMore) {
  struct Case {
    const char* exchange;
    char working;  // the offset of a close of 3 left working
    char offset;   // a new close's
    int most;      // the most it may take
  } cases[] = {
      // A close-yesterday working keeps every earlier days' lot: no other
      // close-yesterday, but all of today's for a close-today.
      {"DCE", '4', '4', 0},
      {"DCE", '4', '3', 5},
      {"DCE", '4', '1', 5},
      // A plain close holds earlier days' lots first, then today's.
      {"DCE", '1', '3', 5},
      {"DCE", '1', '4', 0},
      {"DCE", '1', '1', 5},
      {"CFFEX", '1', '4', 3},
      {"CFFEX", '3', '1', 5},
      // Apart on SHFE: a plain close keeps earlier days' lots only.
      {"SHFE", '1', '1', 0},
      {"SHFE", '1', '3', 5},
      {"SHFE", '3', '1', 3},
      {"SHFE", '3', '3', 2},
      // The exchange's id in any case.
      {"shfe", '1', '1', 0},
      {"cffex", '1', '4', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exchange << " working " << c.working << ", new " << c.offset);
    Held world(c.exchange);
    ASSERT_TRUE(world.Close(c.working, 3, 3005));
    EXPECT_FALSE(world.Close(c.offset, c.most + 1, 3005)) << "one lot more than is free";
    if (c.most > 0) {
      EXPECT_TRUE(world.Close(c.offset, c.most, 3005));
    }
  }
}

// An accepted close holds its lots until it ends: a close that rests and
// one accepted after it each fill against the lots they hold, whichever
// fills first, and every lot sold is a lot closed.
TEST(Closable, EachAcceptedCloseFillsAgainstTheLotsItHolds) {
  struct Case {
    const char* exchange;
    char resting;        // a close of 3 that waits in the book
    char filling;        // then a close of 5 at the market
    bool accepted;       // the close of 5
    int today, earlier;  // left once the resting close filled
  } cases[] = {
      {"DCE", '4', '1', true, 0, 0},  // the close of 5 takes today's: the earlier ones are held
      {"CZCE", '4', '1', true, 0, 0},
      {"XYZ", '4', '1', true, 0, 0},  // an exchange the rule does not name
      {"CFFEX", '3', '1', true, 0, 0},  // today's first, 3 of them held
      {"SHFE", '3', '3', false, 2, 3},  // 2 of today's free: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exchange << " resting " << c.resting << ", then " << c.filling);
    Held world(c.exchange);
    ASSERT_TRUE(world.Close(c.resting, 3, 3005));
    EXPECT_EQ(world.Close(c.filling, 5, 2999), c.accepted);
    std::string resting;
    for (const auto& o : world.engine->Orders(kUser))
      if (o.status == '3') resting = o.orderSysId;
    ASSERT_FALSE(resting.empty());
    ASSERT_TRUE(world.engine->FillOrder(resting, 3));
    int today = 0, earlier = 0, sold = 0, closed = 0;
    for (const auto& d : world.engine->PositionDetails(kUser)) {
      (d.today ? today : earlier) += d.volume;
      closed += d.closeVolume;
    }
    for (const auto& t : world.engine->Trades(kUser)) sold += t.volume;
    EXPECT_EQ(today, c.today);
    EXPECT_EQ(earlier, c.earlier);
    EXPECT_EQ(sold, closed) << "every lot sold closed a lot";
  }
}

TEST(Closable, TodaysLotsAreClosedAtTheCloseTodayRateWhateverTheOffset) {
  struct Case {
    const char* exchange;
    char offset;
    int volume;
    double fee;  // 1 a lot of earlier days', 10 a lot of today's
  } cases[] = {
      {"CFFEX", '1', 7, 5 * 10 + 2 * 1},  // today's first
      {"DCE", '1', 4, 3 * 1 + 1 * 10},    // earlier days' first
      {"SHFE", '1', 3, 3 * 1},            // earlier days' only
      {"SHFE", '3', 2, 2 * 10},
      {"CZCE", '3', 2, 2 * 10},
      {"CFFEX", '4', 2, 2 * 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exchange << " offset " << c.offset);
    Held world(c.exchange);
    simbroker::CommissionRate rate;
    rate.id = "zz2509";
    rate.closeByVolume = 1;
    rate.closeTodayByVolume = 10;
    world.engine->AddCommissionRate(rate);
    ASSERT_TRUE(world.Close(c.offset, c.volume, 2999));
    EXPECT_DOUBLE_EQ(world.engine->GetFunds(kUser)->commission, c.fee);
  }
}

}  // namespace

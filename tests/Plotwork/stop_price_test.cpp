// zelv-sanitize: asan
// Stops on prices: armed stop prices, ticks through the strategy base that
// hold, trail or hit, bars that only move the prices, the tracking price,
// the status operations, and the strategy's registry of stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dealcore/quotedata/BarData.h"
#include "StopTestSupport.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace stop_test;
using Zelv::Dealcore::posLong;
using Zelv::Dealcore::posNet;
using Zelv::Dealcore::posShort;

class StopPriceTest : public StopFixture {};

struct Step {
  double price;
  int status;
  double stopPrice;
};

struct Row {
  const char* name;
  int longShort, type, mode;
  double amount;
  double last, bid, ask;  // all 0: no quote to arm from
  double armedStop;
  std::vector<Step> steps;
};

// Each row arms a stop from the quote, then sends the ticks through the
// strategy base. A stop that ends triggered was reported 1 then 2 and is
// disconnected; a further tick handed to it directly reports nothing more.
TEST_F(StopPriceTest, ArmedStopsOnTicks) {
  const std::vector<Row> rows = {
      {"long fixed by amount", posLong, 0, 0, 5, 100, 100, 100.5, 95, {{95.5, 1, 95}, {95, 2, 95}}},
      {"long fixed does not follow", posLong, 0, 0, 5, 100, 100, 101, 95, {{120, 1, 95}, {95.1, 1, 95}}},
      {"long trailing by fraction",
       posLong, 1, 1, 0.02, 100, 100, 101, 98,
       {{110, 1, 107.8}, {108, 1, 107.8}, {107.8, 2, 107.8}}},
      {"short trailing by amount", posShort, 1, 0, 0.5, 100, 99.5, 100, 100.5, {{99, 1, 99.5}, {99.5, 2, 99.5}}},
      {"short fixed by fraction",
       posShort, 0, 1, 0.01, 200, 199, 200, 202,
       {{190, 1, 202}, {201.9, 1, 202}, {202, 2, 202}}},
      {"long negative amount", posLong, 0, 0, -5, 100, 100, 101, 95, {{95, 2, 95}}},
      {"short trailing negative fraction", posShort, 1, 1, -0.1, 100, 99, 100, 110, {{50, 1, 55}, {60, 2, 55}}},
      {"net watched like long, armed at the last price", posNet, 0, 0, 5, 101, 100, 102, 96,
       {{96.5, 1, 96}, {96, 2, 96}}},
      {"no price test in mode 2", posLong, 0, 2, 5, 100, 100, 101, 0, {{1, 1, 0}, {0.01, 1, 0}}},
      {"a zero last price is not tested", posLong, 0, 0, 5, 100, 100, 101, 95, {{0, 1, 95}, {94, 2, 95}}},
      // Armed without any price: the first priced tick is the reference.
      {"long armed without a price", posLong, 0, 0, 5, 0, 0, 0, -5, {{0, 1, -5}, {100, 1, 95}, {94, 2, 95}}},
      {"short armed without a price",
       posShort, 1, 0, 0.5, 0, 0, 0, 0.5,
       {{100, 1, 100.5}, {99, 1, 99.5}, {100, 2, 99.5}}},
      {"short fixed armed without a price", posShort, 0, 1, 0.01, 0, 0, 0, 0, {{200, 1, 202}, {202, 2, 202}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    strategy_->Forget();  // stops of earlier rows may have had this address
    auto* otherInst = NewInstrument(std::string("i") + std::to_string(&row - &rows[0]), 1);
    strategy_->AddInstrument(otherInst);
    inst_ = otherInst;  // every row on an instrument of its own
    if (row.last != 0 || row.bid != 0 || row.ask != 0) Quote(row.last, row.bid, row.ask);
    CStop stop(strategy_.get(), Position(row.longShort), row.type, row.mode, row.amount, 0);
    strategy_->AddStop(&stop);
    EXPECT_DOUBLE_EQ(stop.m_dStopPrice, row.armedStop);
    EXPECT_EQ(strategy_->Statuses(&stop), std::vector<int>{1});
    EXPECT_TRUE(stop.m_bConnected);
    int last = 1;
    for (const Step& step : row.steps) {
      Tick(step.price);
      EXPECT_EQ(stop.m_nStatus, step.status) << "tick " << step.price;
      EXPECT_DOUBLE_EQ(stop.m_dStopPrice, step.stopPrice) << "tick " << step.price;
      EXPECT_DOUBLE_EQ(stop.m_dCurrentPrice, step.price);
      last = step.status;
    }
    if (last == 2) {
      EXPECT_EQ(strategy_->Statuses(&stop), (std::vector<int>{1, 2}));
      EXPECT_FALSE(stop.m_bConnected);
      Zelv::Dealcore::CDepthMarketData again = plotwork_test::TickRecord(inst_->m_nID, 9, 0, 2, row.steps.back().price);
      stop.OnNewMarketData(&again);
      Tick(row.steps.back().price);
      EXPECT_EQ(strategy_->Statuses(&stop), (std::vector<int>{1, 2}));
    } else {
      EXPECT_EQ(strategy_->Statuses(&stop), std::vector<int>{1});
    }
  }
}

// A bar moves the current price to its low (long) or high (short) and the
// latest price to its close, without a test; the next tick is tested alone.
TEST_F(StopPriceTest, BarsMovePricesWithoutTesting) {
  const struct {
    int longShort;
    double current, tick;
    int statusAfterTick;
  } rows[] = {{posLong, 80, 96, 1}, {posShort, 120, 104, 1}, {posLong, 80, 95, 2}, {posShort, 120, 105, 2}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.longShort);
    strategy_->Forget();
    Quote(100, 100, 100);
    CStop stop(strategy_.get(), Position(row.longShort), 0, 0, 5, 0);
    strategy_->AddStop(&stop);
    Zelv::Dealcore::CBarData bar;
    bar.m_nInstrumentID = inst_->m_nID;
    bar.m_dLowPrice = 80;
    bar.m_dHighPrice = 120;
    bar.m_dClosePrice = 99;
    strategy_->DoBar(&bar);
    EXPECT_EQ(stop.m_nStatus, 1);
    EXPECT_DOUBLE_EQ(stop.m_dCurrentPrice, row.current);
    EXPECT_DOUBLE_EQ(stop.m_dLatestPrice, 99);
    Tick(row.tick);
    EXPECT_EQ(stop.m_nStatus, row.statusAfterTick);
  }
}

// The tracking price by source: 0 bar close, 1 bar low/high, 3 the last
// price moved the ticks against the position, 2 nothing.
TEST_F(StopPriceTest, TrackingPriceBySource) {
  const struct {
    int longShort, source;
    double afterBar, afterTick;
  } rows[] = {
      {posLong, 0, 99, 99},      {posShort, 0, 99, 99},   {posLong, 1, 80, 80}, {posShort, 1, 120, 120},
      {posLong, 3, 0, 100 - 1.5}, {posShort, 3, 0, 101.5}, {posLong, 2, 0, 0},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.longShort) + "/" + std::to_string(row.source));
    Quote(100, 100, 100);
    CStop stop(strategy_.get(), Position(row.longShort), 0, 2, 5, 3);  // mode 2: never hit
    stop.m_nPriceSource = row.source;
    strategy_->AddStop(&stop);
    Zelv::Dealcore::CBarData bar;
    bar.m_nInstrumentID = inst_->m_nID;
    bar.m_dLowPrice = 80;
    bar.m_dHighPrice = 120;
    bar.m_dClosePrice = 99;
    strategy_->DoBar(&bar);
    EXPECT_DOUBLE_EQ(stop.m_dTrackPrice, row.afterBar);
    Tick(100);
    EXPECT_DOUBLE_EQ(stop.m_dTrackPrice, row.afterTick);
  }
}

// Connect, Cancel and ChangeStatus: each status set is reported once;
// Cancel acts only on an active stop; a triggered stop connected again is
// active with the stop price it had.
TEST_F(StopPriceTest, StatusOperations) {
  Quote(100, 100, 101);
  CStop base(strategy_.get(), Position(posLong));
  EXPECT_EQ(base.m_nStatus, 0);
  EXPECT_FALSE(base.m_bConnected);
  EXPECT_TRUE(strategy_->Statuses(&base).empty());
  base.Cancel();  // status 0: nothing
  EXPECT_EQ(base.m_nStatus, 0);
  base.Connect();
  base.Connect();
  EXPECT_EQ(strategy_->Statuses(&base), (std::vector<int>{1, 1}));
  clock_.Advance(5 * plotwork_test::kSec);
  base.Cancel();
  base.Cancel();  // status 3: nothing
  EXPECT_EQ(strategy_->Statuses(&base), (std::vector<int>{1, 1, 3}));
  EXPECT_FALSE(base.m_bConnected);
  EXPECT_EQ(base.m_tStatusTime, static_cast<int>(At(5).GetTime_t()));
  base.ChangeStatus(7);
  EXPECT_EQ(strategy_->Statuses(&base).back(), 7);

  CStop armed(strategy_.get(), Position(posLong), 0, 0, 5, 0);
  strategy_->AddStop(&armed);
  Tick(90);
  ASSERT_EQ(armed.m_nStatus, 2);
  armed.Cancel();  // triggered: nothing
  armed.Connect();
  EXPECT_EQ(strategy_->Statuses(&armed), (std::vector<int>{1, 2, 1}));
  EXPECT_DOUBLE_EQ(armed.m_dStopPrice, 95);
  Tick(96);
  EXPECT_EQ(armed.m_nStatus, 1);
  Tick(94);
  EXPECT_EQ(armed.m_nStatus, 2);

  CStop closing(strategy_.get(), Position(posLong), 0, 0, 5, 0);
  closing.OnPositionClosed(Position(posLong));  // another position
  EXPECT_EQ(closing.m_nStatus, 1);
  closing.OnPositionClosed(closing.m_pPosition);
  EXPECT_EQ(closing.m_nStatus, 3);
}

// Bad input: no position, an instrument the framework does not know, a
// direction that is none of '1', '2', '3'.
TEST_F(StopPriceTest, BadInput) {
  wincompat::AssertRecorder asserts;
  CStop none(strategy_.get(), nullptr, 0, 0, 5, 0);
  EXPECT_TRUE(asserts.saw("pPosition && pPosition->m_nInstrumentId >= 0"));
  EXPECT_EQ(none.m_nInstrumentId, -1);
  EXPECT_EQ(none.m_nStatus, 0);  // no stop: not armed, not reported
  EXPECT_TRUE(strategy_->Statuses(&none).empty());
  asserts.clear();
  strategy_->AddStop(&none);  // refused
  EXPECT_TRUE(asserts.saw("false"));
  CStop negative(strategy_.get(), Position(posLong, -1));
  EXPECT_TRUE(asserts.saw("pPosition && pPosition->m_nInstrumentId >= 0"));

  CStop unknown(strategy_.get(), Position(posLong, 99999), 0, 0, 5, 0);
  EXPECT_EQ(unknown.m_pInstrument, nullptr);
  Zelv::Dealcore::CDepthMarketData t = plotwork_test::TickRecord(99999, 9, 0, 1, 1);
  unknown.OnNewMarketData(&t);  // ignored: prices unchanged, no test
  EXPECT_EQ(unknown.m_nStatus, 1);
  EXPECT_DOUBLE_EQ(unknown.m_dCurrentPrice, 0);
  unknown.OnNewMarketData(nullptr);
  unknown.OnBar(nullptr);

  Quote(100, 100, 101);
  asserts.clear();
  CStop odd(strategy_.get(), Position('9'), 0, 0, 5, 0);
  EXPECT_DOUBLE_EQ(odd.m_dStopPrice, 0);
  strategy_->AddStop(&odd);
  Tick(1);
  EXPECT_EQ(odd.m_nStatus, 1);
  EXPECT_TRUE(asserts.saw("false"));
}

// The registry: a freed stop is no longer reached by ticks; a stop that
// outlives its strategy reports nothing and does not touch it.
TEST_F(StopPriceTest, RegistryFollowsStopLifetime) {
  Quote(100, 100, 101);
  auto* gone = new CStop(strategy_.get(), Position(posLong), 0, 0, 5, 0);
  strategy_->AddStop(gone);
  strategy_->AddStop(gone);  // twice: both entries go with it
  CStop kept(strategy_.get(), Position(posLong), 0, 0, 5, 0);
  strategy_->AddStop(&kept);
  delete gone;
  Tick(90);  // ASan: the freed stop must not be reached
  EXPECT_EQ(kept.m_nStatus, 2);

  auto late = std::make_unique<CStop>(strategy_.get(), Position(posLong), 1, 0, 5, 0);
  strategy_->AddStop(late.get());
  const std::size_t reports = strategy_->Count();
  strategy_.reset();
  late->Cancel();
  late->ChangeStatus(2);
  EXPECT_EQ(late->m_pStrategy, nullptr);
  EXPECT_FALSE(late->m_bConnected);
  late.reset();
  (void)reports;
}

// A copy shares the strategy and position and is not registered.
TEST_F(StopPriceTest, CopyIsNotRegistered) {
  Quote(100, 100, 101);
  CStop stop(strategy_.get(), Position(posLong), 1, 0, 5, 0);
  strategy_->AddStop(&stop);
  CStop copy(stop);
  EXPECT_EQ(copy.m_pStrategy, stop.m_pStrategy);
  EXPECT_DOUBLE_EQ(copy.m_dStopPrice, 95);
  Tick(110);
  EXPECT_DOUBLE_EQ(stop.m_dStopPrice, 105);
  EXPECT_DOUBLE_EQ(copy.m_dStopPrice, 95);
  copy = stop;
  EXPECT_DOUBLE_EQ(copy.m_dStopPrice, 105);
}

}  // namespace

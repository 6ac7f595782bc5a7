// The close rule by exchange on both sides of a fill: the simulated broker
// and the trading database's book, driven by the same random opens and
// closes, hold the same today's, earlier days' and total lots and book the
// same close profit after every fill; the system's rule says the same.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../platform/simbroker/SimTestKit.h"
#include "Dealcore/basedata/CloseRule.h"
#include "TradingFixture.h"

namespace {

using namespace vt;

// The lots of one instrument and the close profit, as one side holds them.
struct Book {
  int today = 0, earlier = 0, total = 0;
  double closeProfit = 0;
};
void PrintTo(const Book& b, std::ostream* os) {
  *os << "today " << b.today << ", earlier " << b.earlier << ", total " << b.total << ", close profit "
      << b.closeProfit;
}

class CloseRuleBothSides : public TradingDb, public ::testing::WithParamInterface<const char*> {};

TEST_P(CloseRuleBothSides, BrokerAndBookHoldTheSameLotsAfterEveryFill) {
  const std::string exchange = GetParam();
  const std::string id = "zz2509";
  constexpr double kPreSettlement = 3000;
  constexpr int kMultiple = 10;
  simtest::SimWorld world;
  world.engine->AddExchange({exchange, exchange + "-name", '0', 0});
  world.AddInstrument(id, exchange, "zz", 1, kMultiple, kPreSettlement);
  const std::string day = world.engine->TradingDay();

  // The book: the account on the broker's trading day, its funds, the
  // instrument record of the exchange.
  auto acc = Account(1, day);
  auto funds = Funds(acc, 1);
  Instrument(1, id, kMultiple, '1', exchange);
  auto pos = Position(acc, 1, id, '2');
  auto open = [&](const std::string& date, int volume, double price) {
    auto d = Detail(pos, acc, 1, id, '2', {date, volume, price, kPreSettlement});
    Cursor<CPositionDetailTable> dc(db_);
    ASSERT_TRUE(dc.setCurrent(d));
    Cursor<CPositionTable> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(pos));
    if (date == day) {
      ASSERT_TRUE(c->AddDetail(dc));
    } else {
      c->m_nYdPosition += volume;
      c->m_nTotalPosition = c->m_nYdPosition + c->m_nTodayPosition;
    }
    ASSERT_TRUE(c.update());
  };
  // Earlier days' long lots on both sides, in the same order.
  for (auto [volume, price] : {std::pair{3, 2990.0}, std::pair{2, 3010.0}}) {
    world.AddDetail(id, '0', volume, price, false);
    open("20250606", volume, price);
  }

  auto broker = [&] {
    Book b;
    for (const auto& d : world.engine->PositionDetails(simtest::kUser)) {
      if (d.instrument != id) continue;
      (d.today ? b.today : b.earlier) += d.volume;
    }
    b.total = b.today + b.earlier;
    b.closeProfit = world.engine->GetFunds(simtest::kUser)->closeProfit;
    return b;
  };
  auto book = [&] {
    const CPositionTable p = Read(pos);
    Book b{p.m_nTodayPosition, p.m_nYdPosition, p.m_nTotalPosition, p.m_dCloseProfit};
    EXPECT_DOUBLE_EQ(Read(funds).m_dFuturesCloseProfit, p.m_dCloseProfit) << "the funds row books the same";
    return b;
  };

  std::mt19937 rng(20251217);
  const char offsets[] = {'1', '3', '4'};
  std::size_t tradesSeen = 0;
  int fills = 0, closes = 0, refused = 0;
  for (int step = 0; step < 120; ++step) {
    const double last = kPreSettlement + static_cast<int>(rng() % 41) - 20;
    ASSERT_TRUE(world.engine->SetMarket(id, last, last - 1, last + 1));
    simbroker::OrderInput in;
    in.instrument = id;
    in.exchange = exchange;
    const bool opens = rng() % 5 < 2;
    in.direction = opens ? '0' : '1';
    in.offset = opens ? '0' : offsets[rng() % 3];
    in.volume = 1 + static_cast<int>(rng() % (opens ? 3 : 4));
    in.limitPrice = opens ? last + 1 : last - 1;  // at the best price: filled at once
    SCOPED_TRACE(testing::Message() << "step " << step << ": " << (opens ? "buy open " : "sell offset ")
                                    << (opens ? "" : std::string(1, in.offset) + " ") << in.volume << " at "
                                    << in.limitPrice);
    if (!world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in)) {
      ++refused;  // more than the classes it takes hold: nothing reaches the book
      continue;
    }
    const std::vector<simbroker::Trade> trades = world.engine->Trades(simtest::kUser);
    for (; tradesSeen < trades.size(); ++tradesSeen) {
      const simbroker::Trade& t = trades[tradesSeen];
      ++fills;
      if (t.offset == '0') {
        open(t.tradingDay, t.volume, t.price);
      } else {
        ++closes;
        CTrade trade;
        trade.m_nProviderId = 1;
        trade.m_strInstrumentID = id;
        trade.m_nSide = t.direction;
        trade.m_nOpenClose = t.offset;
        trade.m_nVolume = t.volume;
        trade.m_dPrice = t.price;
        Cursor<CPositionTable> c(db_, Access::ForUpdate);
        ASSERT_TRUE(c.setCurrent(pos));
        int unplaced = -1;
        c->CloseByTrade(&trade, c, day, &unplaced);
        EXPECT_EQ(unplaced, 0) << "a fill the broker made, the book places";
      }
      const Book b = broker(), k = book();
      ASSERT_EQ(b.today, k.today) << "broker " << testing::PrintToString(b) << "; book " << testing::PrintToString(k);
      ASSERT_EQ(b.earlier, k.earlier) << "broker " << testing::PrintToString(b) << "; book " << testing::PrintToString(k);
      ASSERT_EQ(b.total, k.total);
      ASSERT_NEAR(b.closeProfit, k.closeProfit, 1e-6)
          << "broker " << testing::PrintToString(b) << "; book " << testing::PrintToString(k);
    }
  }
  // The sequence did close lots of both classes and met refusals.
  EXPECT_GT(closes, 20);
  EXPECT_GT(refused, 0);
  EXPECT_GT(fills, closes);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, CloseRuleBothSides, ::testing::Values("SHFE", "INE", "CFFEX", "DCE", "CZCE"),
                         [](const auto& info) { return std::string(info.param); });

// The system's rule and the simulated broker's own agree: a close of each
// offset on each exchange takes the classes of lots the broker's closable
// volume counts. The broker answers by refusing one lot more than it holds
// in those classes.
TEST(CloseRule, TheSystemsRuleAndTheBrokersClosableVolumeAgree) {
  for (const char* exchange : {"SHFE", "INE", "CFFEX", "DCE", "CZCE"}) {
    for (char offset : {'1', '2', '3', '4'}) {
      SCOPED_TRACE(testing::Message() << exchange << " offset " << offset);
      simtest::SimWorld world;
      world.engine->AddExchange({exchange, std::string(exchange) + "-name", '0', 0});
      world.AddInstrument("zz2509", exchange, "zz", 1, 10, 3000);
      world.AddDetail("zz2509", '0', 3, 3000, false);  // 3 earlier days' lots
      world.AddDetail("zz2509", '0', 5, 3000, true);   // 5 of today's
      ASSERT_TRUE(world.engine->SetMarket("zz2509", 3000, 2999, 3001));
      const Zelv::Dealcore::CCloseOrder rule = Zelv::Dealcore::CloseOrderOf(exchange, offset);
      int holds = 0;
      for (int i = 0; i < rule.m_nCount; ++i) holds += rule.m_bToday[i] ? 5 : 3;
      simbroker::OrderInput in;
      in.instrument = "zz2509";
      in.exchange = exchange;
      in.direction = '1';
      in.offset = offset;
      in.limitPrice = 2999;
      in.volume = holds + 1;
      EXPECT_FALSE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in)) << "more than the rule's lots";
      in.volume = holds;
      EXPECT_TRUE(world.engine->PlaceOrder(simtest::kBroker, simtest::kUser, in)) << "the rule's lots";
      // The classes of the rule are emptied, the others kept.
      int left[2] = {3, 5};  // earlier days', today's
      for (int i = 0; i < rule.m_nCount; ++i) left[rule.m_bToday[i]] = 0;
      int today = 0, earlier = 0;
      for (const auto& d : world.engine->PositionDetails(simtest::kUser)) (d.today ? today : earlier) += d.volume;
      EXPECT_EQ(earlier, left[0]);
      EXPECT_EQ(today, left[1]);
    }
  }
}

}  // namespace

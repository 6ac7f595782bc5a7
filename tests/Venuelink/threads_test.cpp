// zelv-sanitize: asan tsan
// Marking to market on one thread while quotes, orders and closing trades
// are written on others: every pass runs under one attachment, so it sees
// one price for all lots, and the writers' rows stay consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "TradingFixture.h"

namespace {

using namespace vt;

// One recalculation pass over every account: details marked, positions
// recomputed from them, funds derived (the timer's unit of work).
void Pass(memdb::Database& db, CSettleHelper& settle) {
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

TEST_F(TradingDb, PassesSeeOnePricePerPassWhileOtherThreadsWrite) {
  PerLotCommission calc(3.0);
  FakeAdapter api{&calc};
  auto acc = Account(1, kDay, &api);
  auto funds = Funds(acc, 1);
  auto ins = Instrument(1, "IF2503", 300, '1', "CFFEX");  // a plain close takes today's lots there
  Margin(ins, 0.12, 0, 0.12, 0);
  Commission("IF", {ins});
  auto quote = Quote(ins, 3500.0, 3490.0);
  auto pos = Position(acc, 1, "IF2503", '2');
  constexpr int kLots = 20;
  for (int i = 0; i < kLots; ++i) Detail(pos, acc, 1, "IF2503", '2', {kDay, 1, 3500.0, 3490.0});
  CSettleHelper settle(nullptr, nullptr);
  Detach();

  std::atomic<bool> stop{false};
  std::set<double> profits;  // read only by the marking thread
  std::thread marker([&] {
    do {
      Pass(db_, settle);
      memdb::AttachScope a(db_);
      Cursor<CTradingAccountTable> f(db_);
      if (f.setCurrent(funds)) profits.insert(f->m_dPositionProfit);
    } while (!stop.load());
  });
  std::thread quotes([&] {
    for (int tick = 1; tick <= 200; ++tick) {
      memdb::AttachScope a(db_);
      Cursor<CDepthMarketDataTable> c(db_, Access::ForUpdate);
      if (c.setCurrent(quote)) {
        c->m_dPrice = 3500.0 + tick % 10;
        c.update();
      }
    }
  });
  std::thread orders([&] {
    for (int i = 0; i < 50; ++i) {
      memdb::AttachScope a(db_);
      Order(acc, 1, "IF2503", '3', '0', '0', 3500.0, 1);
      Cursor<CAccountDataTable> c(db_, Access::ForUpdate);
      if (c.setCurrent(acc)) settle.RecalcAccountFrozen(c, true);
    }
  });
  std::thread closer([&] {
    for (int i = 0; i < 5; ++i) {
      memdb::AttachScope a(db_);
      CTrade t;
      t.m_nProviderId = 1;
      t.m_strInstrumentID = "IF2503";
      t.m_nSide = '1';
      t.m_nOpenClose = '1';
      t.m_nVolume = 1;
      t.m_dPrice = 3505.0;
      Cursor<CPositionTable> c(db_, Access::ForUpdate);
      if (c.setCurrent(pos)) c->CloseByTrade(&t, c, kDay);
    }
  });
  quotes.join();
  orders.join();
  closer.join();
  stop.store(true);
  marker.join();

  ASSERT_FALSE(profits.empty());
  // Every pass priced all its lots at one last price: the account's profit
  // is the lots held at that moment times one price move.
  for (double p : profits) {
    bool one = false;
    for (int lots = kLots - 5; lots <= kLots && !one; ++lots)
      for (int move = 0; move < 10 && !one; ++move) one = p == lots * 300.0 * move;
    EXPECT_TRUE(one) << p;
  }
  Reattach();
  Pass(db_, settle);
  const auto f = Read(funds);
  const double last = Read(quote).m_dPrice;
  EXPECT_DOUBLE_EQ(f.m_dPositionProfit, (kLots - 5) * 300.0 * (last - 3500.0));
  EXPECT_DOUBLE_EQ(f.m_dUseMargin, (kLots - 5) * 300.0 * 0.12 * last);
  EXPECT_DOUBLE_EQ(f.m_dFrozenMargin, 50 * 3500.0 * 300 * 0.12);
  EXPECT_DOUBLE_EQ(f.m_dFrozenCommission, 50 * 3.0);
  EXPECT_DOUBLE_EQ(f.m_dFuturesCloseProfit, 5 * 300.0 * 5.0);
  EXPECT_EQ(Read(pos).m_nTotalPosition, kLots - 5);
}

}  // namespace

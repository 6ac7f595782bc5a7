// zelv-sanitize: asan tsan
// The process's one database: facades counted so the last one releases it,
// a failed open, the recalculation timer's step under a fake clock, and
// threads attaching while the timer thread marks accounts to market.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

namespace {

using namespace Zelv::Venuelink;
using memdb::Cursor;
using memdb::Ref;

// One account with funds, a long position of 2 lots opened at 100 and a
// quote at 110 (tick value 10 per point).
void Seed(CDataBase* db, double last) {
  memdb::Database& d = db->GetDatabase();
  memdb::AttachScope a(d);
  CAccountDataTable acc;
  acc.m_nProviderId = 0;
  acc.m_tradingDay = "20250110";
  Ref<CAccountDataTable> account = d.insert(acc);
  CTradingAccountTable funds;
  funds.m_nProviderId = 0;
  funds.m_refAccountData = account;
  d.insert(funds);
  CInstrumentTable inst;
  inst.m_nProviderId = 0;
  inst.m_strSymbol = "rb1705";
  inst.m_strExchangeID = "SHFE";
  inst.m_dFactor = 10;
  inst.m_nType = '1';
  Ref<CInstrumentTable> instrument = d.insert(inst);
  CDepthMarketDataTable q;
  q.m_dPrice = last;
  q.m_dPreSettlementPrice = 100;
  q.m_refInstrument = instrument;
  d.insert(q);
  CPositionTable p;
  p.m_nProviderId = 0;
  p.m_strInstrumentId = "rb1705";
  p.m_nLongShort = '2';
  p.m_nHedgeFlag = '1';
  p.m_refAccountData = account;
  Ref<CPositionTable> position = d.insert(p);
  CPositionDetailTable det;
  det.m_nProviderId = 0;
  det.m_strInstrumentId = "rb1705";
  det.m_nLongShort = '2';
  det.m_nHedgeFlag = '1';
  det.m_strTransactDate = "20250110";
  det.m_dVolume = 2;
  det.m_nOpenVolume = 2;
  det.m_dOpenPrice = 100;
  det.m_dLastSettlementPrice = 100;
  det.m_refPosition = position;
  det.m_refAccountData = account;
  d.insert(det);
}

double PositionProfit(CDataBase* db) {
  memdb::AttachScope a(db->GetDatabase());
  Cursor<CTradingAccountTable> c(db->GetDatabase());
  return c.select() ? c->m_dPositionProfit : -1;
}

TEST(DataBase, TheLastFacadeReleasesTheDatabase) {
  ASSERT_EQ(CDataBase::PeekInstance(), nullptr);
  auto* first = new CDataBaseProxy;
  CDataBase* db = CDataBase::PeekInstance();
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(db->IsOpen());
  {
    CDataBaseProxy copy(*first);
    CDataBaseProxy other;
    other = copy;
    EXPECT_EQ(CDataBase::PeekInstance(), db);
    EXPECT_GE(copy.GetNextGuid(0), 1);
  }
  // Destroyed copies left the database to the first facade.
  EXPECT_EQ(CDataBase::PeekInstance(), db);
  const int key = first->GetNextGuid(0);
  EXPECT_GT(key, 1);
  delete first;
  EXPECT_EQ(CDataBase::PeekInstance(), nullptr);
  // Attaching operations without a database answer as for nothing.
  {
    CDataBaseProxy fresh;
    std::vector<Zelv::Dealcore::CPosition> positions;
    EXPECT_FALSE(fresh.GetPosition(-1, positions));  // a new, empty database
    EXPECT_EQ(fresh.GetNextGuid(0), 1);
    CDataBase::ReleaseInstance();
    std::vector<Zelv::Dealcore::CAutoOpenClose> slices;
    EXPECT_FALSE(fresh.AutoOpenClose(0, "rb1705", '0', 1, '1', true, slices));
    EXPECT_EQ(fresh.GetForzenQty(1, '1', '1'), 0);
    EXPECT_EQ(fresh.GetClosePosition(0, 1, "", '2', '1', '1'), 0);
  }
  EXPECT_EQ(CDataBase::PeekInstance(), nullptr);
}

TEST(DataBase, AFailedOpenLeavesAnInertDatabase) {
  wincompat::AssertRecorder asserts;
  CDataBase::FailNextOpen();
  {
    CDataBaseProxy proxy;
    CDataBase* db = CDataBase::PeekInstance();
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(db->GetDBCommon(), nullptr);
    EXPECT_EQ(db->GetSettleHelper(), nullptr);
    EXPECT_FALSE(asserts.entries().empty());
    std::vector<Zelv::Dealcore::CPosition> positions;
    EXPECT_FALSE(proxy.GetPosition(-1, positions));
    EXPECT_EQ(proxy.GetForzenQty(1, '1', '1'), 0);
    db->SetLastMarketData(static_cast<int>(wincompat::NowSeconds()));
    bool recalculated = true;
    EXPECT_TRUE(db->TimerStep(&recalculated));
    EXPECT_EQ(db->RecalcCount(), 0);
  }
  // Destroyed without a timer thread to wait for; the next one opens.
  CDataBaseProxy proxy;
  EXPECT_TRUE(CDataBase::PeekInstance()->IsOpen());
}

TEST(DataBase, TimerMarksToMarketWhileQuotesAreFresh) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  const std::time_t t = 1736500000;
  clock.SetSeconds(t);
  CDataBaseProxy proxy;
  CDataBase* db = CDataBase::PeekInstance();
  Seed(db, 110);
  bool ran = true;
  ASSERT_TRUE(db->TimerStep(&ran));
  EXPECT_FALSE(ran);  // no quote ever
  EXPECT_EQ(PositionProfit(db), 0);

  db->MarkMarketData();
  EXPECT_EQ(db->GetLastMarketData(), t);
  struct Case {
    long long ms;
    bool runs;
  } cases[] = {{0, true}, {500, true}, {9900, true}, {10000, false}, {60000, false}};
  for (const auto& c : cases) {
    clock.Set(static_cast<std::int64_t>(t) * 10000000 + c.ms * 10000);
    ASSERT_TRUE(db->TimerStep(&ran));
    EXPECT_EQ(ran, c.runs) << c.ms;
  }
  // Two lots, 10 points up, 10 per point.
  EXPECT_DOUBLE_EQ(PositionProfit(db), 200);
}

TEST(DataBase, ThreadsAttachWhileTheTimerRuns) {
  CDataBaseProxy proxy;
  CDataBase* db = CDataBase::PeekInstance();
  Seed(db, 105);
  std::atomic<bool> stop{false};
  // Quotes keep arriving: the timer thread marks to market every 500 ms.
  std::thread quotes([&] {
    while (!stop) {
      db->MarkMarketData();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::vector<std::thread> users;
  std::atomic<int> keys{0};
  for (int i = 0; i < 4; ++i) {
    users.emplace_back([&, i] {
      CDataBaseProxy mine(proxy);
      for (int n = 0; n < 200; ++n) {
        std::vector<Zelv::Dealcore::CPosition> positions;
        mine.GetPosition(0, positions);
        EXPECT_EQ(positions.size(), 1u);
        if (mine.GetNextGuid(i) > 0) ++keys;
        {
          CDatabaseAttach attach(db);
          db->RecalcAccounts();
        }
      }
    });
  }
  for (auto& t : users) t.join();
  stop = true;
  quotes.join();
  EXPECT_EQ(keys.load(), 800);
  EXPECT_DOUBLE_EQ(PositionProfit(db), 100);
  EXPECT_EQ(CDataBase::PeekInstance(), db);
}

TEST(DataBase, DestroyedWhileQuotesFlow) {
  for (int round = 0; round < 3; ++round) {
    auto* proxy = new CDataBaseProxy;
    CDataBase* db = CDataBase::PeekInstance();
    Seed(db, 101);
    db->MarkMarketData();
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 300));
    delete proxy;  // returns once the timer thread has ended
    EXPECT_EQ(CDataBase::PeekInstance(), nullptr);
  }
}

}  // namespace

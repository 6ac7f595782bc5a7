// zelv-sanitize: asan tsan
// The instrument manager: lookups by id and by provider and symbol (loaded
// once from the trading database, a negative provider searching every
// provider and then the held spreads), spreads created from symbols with
// their legs, sides, weights and main leg, and lookups from several threads
// at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "OrderTestSupport.h"
#include "Plotwork/Component/SpreadInstrument.h"

using namespace order_test;
namespace dc = Zelv::Dealcore;
using Zelv::Plotwork::CInstrumentManager;
using Zelv::Plotwork::CSpreadInstrument;

namespace {

class InstrumentManagerTest : public OrderFixture {
 protected:
  void SetUp() override {
    OrderFixture::SetUp();
    rb5_ = Instrument(p_, "rb1705", "SHFE", 1);
    rb10_ = Instrument(p_, "rb1710", "SHFE", 1);
    cu_ = Instrument(p2_, "cu1705", "SHFE", 10);  // the second account's only
  }
  CInstrumentManager& M() { return *fw_->m_pInstrumentManager; }
  int rb5_ = -1, rb10_ = -1, cu_ = -1;
};

TEST_F(InstrumentManagerTest, LookupsLoadEachRecordOnceAndAnswerTheHeldOne) {
  EXPECT_EQ(M().GetInstrumentById(-1), nullptr);
  EXPECT_EQ(M().GetInstrumentById(9999), nullptr);
  EXPECT_EQ(M().GetInstrumentBySymbol(p_, ""), nullptr);
  EXPECT_EQ(M().GetInstrumentCount(), 0);

  CInstrument* byId = M().GetInstrumentById(rb5_);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId->m_strSymbol, "rb1705");
  EXPECT_EQ(M().GetInstrumentById(rb5_), byId);
  // The record loaded by id is also the one found by its symbol.
  EXPECT_EQ(M().GetInstrumentBySymbol(p_, "rb1705"), byId);
  EXPECT_EQ(M().GetInstrumentCount(), 1);

  // By symbol: only that provider's instruments.
  EXPECT_EQ(M().GetInstrumentBySymbol(p_, "cu1705"), nullptr);
  CInstrument* cu = M().GetInstrumentBySymbol(p2_, "cu1705");
  ASSERT_NE(cu, nullptr);
  EXPECT_EQ(cu->m_nID, cu_);
  EXPECT_EQ(M().GetInstrumentCount(), 2);

  // A negative provider searches every provider's held symbols: no new copy
  // however often it is asked.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(M().GetInstrumentBySymbol(-1, "cu1705"), cu);
    EXPECT_EQ(M().GetInstrumentBySymbol(-1, "rb1705"), byId);
  }
  EXPECT_EQ(M().GetInstrumentCount(), 2);
  // A miss reads the database once, then the copy is held.
  CInstrument* rb10 = M().GetInstrumentBySymbol(-1, "rb1710");
  ASSERT_NE(rb10, nullptr);
  EXPECT_EQ(rb10->m_nID, rb10_);
  EXPECT_EQ(M().GetInstrumentBySymbol(-1, "rb1710"), rb10);
  EXPECT_EQ(M().GetInstrumentBySymbol(p_, "rb1710"), rb10);
  EXPECT_EQ(M().GetInstrumentCount(), 3);
  EXPECT_EQ(M().GetInstrumentBySymbol(-1, "zz9999"), nullptr);
  EXPECT_EQ(M().GetInstrumentCount(), 3);

  // A plain instrument handed back is the caller's; the next lookup loads a
  // new copy.
  M().DeteteInstrument(rb10);
  EXPECT_EQ(M().GetInstrumentCount(), 2);
  CInstrument* again = M().GetInstrumentById(rb10_);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, rb10);
  delete rb10;
}

TEST_F(InstrumentManagerTest, SpreadRowsOfTheDatabaseAreNotPlainInstruments) {
  // A spread row that no held spread stands for.
  const int row = Instrument(p_, "rb1705-rb1801", "spread", 1, dc::pcUserSpread);
  EXPECT_EQ(M().GetInstrumentById(row), nullptr);
  EXPECT_EQ(M().GetInstrumentBySymbol(p_, "rb1705-rb1801"), nullptr);
  EXPECT_EQ(M().GetInstrumentBySymbol(-1, "rb1705-rb1801"), nullptr);
  EXPECT_EQ(M().GetSpreadInstrumentByName("rb1705-rb1801"), nullptr);
  EXPECT_EQ(M().GetInstrumentCount(), 0);
  // A plain instrument is no spread.
  ASSERT_NE(M().GetInstrumentBySymbol(p_, "rb1705"), nullptr);
  EXPECT_EQ(M().GetSpreadInstrumentByName("rb1705"), nullptr);
}

TEST_F(InstrumentManagerTest, SpreadsFromSymbolsWithLegsSidesWeightsAndMainLeg) {
  struct LegWant {
    const char* symbol;
    double weight;
    int side;
    bool main;
  };
  struct Case {
    const char* name;
    int side;
    int mainLeg;
    std::vector<LegWant> legs;
  } cases[] = {
      {"buy, main 2", '0', 2, {{"rb1705", 1, '0', false}, {"rb1710", -1, '1', true}}},
      {"sell, main 1", '1', 1, {{"rb1705", -1, '1', true}, {"rb1710", 1, '0', false}}},
      {"no side, no main", 0, -1, {{"rb1705", 1, 0, false}, {"rb1710", -1, 0, false}}},
  };
  const std::string symbol = "rb1705-rb1710";
  std::vector<CSpreadInstrument*> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    EXPECT_EQ(M().GetSpreadInstrument(p_, symbol, c.mainLeg, c.side, false), nullptr);
    CSpreadInstrument* s = M().GetSpreadInstrument(p_, symbol, c.mainLeg, c.side, true);
    ASSERT_NE(s, nullptr);
    for (CSpreadInstrument* other : made) EXPECT_NE(s, other);
    made.push_back(s);
    EXPECT_EQ(log_.Count(75), 1);  // announced once
    EXPECT_GE(s->m_nID, 0);
    EXPECT_EQ(s->m_nType, dc::pcUserSpread);
    EXPECT_EQ(s->m_strExchangeID, "spread");
    EXPECT_EQ(s->m_nSide, c.side);
    EXPECT_EQ(s->m_nMainLegId, c.mainLeg);
    ASSERT_EQ(s->GetLegCount(), static_cast<int>(c.legs.size()));
    int id = 1;
    for (const LegWant& w : c.legs) {
      SCOPED_TRACE(id);
      dc::CLeg* leg = s->GetLeg(id);
      ASSERT_NE(leg, nullptr);
      EXPECT_EQ(leg->m_strSymbol, w.symbol);
      EXPECT_EQ(leg->m_dWeight, w.weight);
      EXPECT_EQ(leg->m_nSide, w.side);
      EXPECT_EQ(leg->m_bMain, w.main);
      EXPECT_EQ(leg->m_nParentId, s->m_nID);
      // The leg's instrument is the held one.
      EXPECT_EQ(s->GetInstrument(leg), M().GetInstrumentBySymbol(p_, w.symbol));
      EXPECT_EQ(s->GetLegById(leg->m_nInstrumentId), leg);
      ++id;
    }
    // Asked again: the same object, nothing announced.
    EXPECT_EQ(M().GetSpreadInstrument(p_, symbol, c.mainLeg, c.side, true), s);
    EXPECT_EQ(M().GetSpreadInstrument(symbol, c.mainLeg, c.side), s);
    EXPECT_EQ(log_.Count(75), 1);
  }
  // By name: a held spread of that symbol (the first made); by symbol with
  // a negative provider: the held spread, not a new copy of its row.
  EXPECT_EQ(M().GetSpreadInstrumentByName(symbol), made[0]);
  const int held = M().GetInstrumentCount();
  EXPECT_EQ(M().GetInstrumentBySymbol(-1, symbol), made[0]);
  EXPECT_EQ(M().GetInstrumentBySymbol(-1, symbol), made[0]);
  EXPECT_EQ(M().GetInstrumentCount(), held);
  // A spread stays when handed to DeteteInstrument.
  M().DeteteInstrument(made[0]);
  EXPECT_EQ(M().GetSpreadInstrumentByName(symbol), made[0]);
}

TEST_F(InstrumentManagerTest, SpreadsThatCannotBeMade) {
  struct Case {
    const char* name;
    const char* symbol;
  } cases[] = {
      {"no dash", "rb1705"},
      {"unknown leg", "rb1705-zz9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    const int held = M().GetInstrumentCount();
    EXPECT_EQ(M().GetSpreadInstrument(p_, c.symbol, 1, '0', true), nullptr);
    EXPECT_EQ(M().GetSpreadInstrumentByName(c.symbol), nullptr);
    EXPECT_EQ(log_.Count(75), 0);
    EXPECT_LE(M().GetInstrumentCount(), held + 1);  // at most the known leg was loaded
  }
  // A leg that only another account knows is looked up through every
  // provider.
  CSpreadInstrument* s = M().GetSpreadInstrument(p_, "rb1705-cu1705", 1, '0', true);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->GetLeg(2), nullptr);
  EXPECT_EQ(s->GetLeg(2)->m_nInstrumentId, cu_);
}

TEST_F(InstrumentManagerTest, SpreadLegsByHand) {
  CSpreadInstrument s(fw_.get(), "rb1705-rb1710");
  EXPECT_EQ(s.m_nMainLegId, -1);
  EXPECT_EQ(s.m_nParentId, -1);
  EXPECT_FALSE(s.AddLeg(static_cast<dc::CLeg*>(nullptr)));
  auto* bad = new dc::CLeg(fw_.get());
  bad->m_nInstrumentId = -1;
  EXPECT_FALSE(s.AddLeg(bad));
  delete bad;  // refused: still the caller's

  // Legs from long codes: copies, the instrument loaded on first use.
  dc::CInstrumentLongCode rb5("rb1705", "SHFE"), rb10("rb1710", "SHFE"), none("zz9999", "SHFE"), empty("", "SHFE");
  EXPECT_FALSE(s.AddLeg(-1, rb5, 1));
  EXPECT_FALSE(s.AddLeg(p_, empty, 1));
  EXPECT_FALSE(s.AddLeg(p_, none, 1));
  ASSERT_TRUE(s.AddLeg(p_, rb5, 2, false, '1'));
  ASSERT_TRUE(s.AddLeg(p_, rb10, -3, true, '0'));
  EXPECT_EQ(s.GetLegCount(), 2);
  EXPECT_EQ(s.m_nSide, '1');  // leg 1's
  EXPECT_EQ(s.m_nMainLegId, 2);
  dc::CLeg* first = s.GetLeg(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_nInstrumentId, rb5_);
  EXPECT_EQ(first->m_dWeight, 2);
  EXPECT_EQ(first->m_pInstrument, nullptr);
  CInstrument* loaded = s.GetInstrumentById(rb5_);
  EXPECT_EQ(loaded, M().GetInstrumentById(rb5_));
  EXPECT_EQ(first->m_pInstrument, loaded);
  EXPECT_EQ(s.GetInstrumentById(cu_), nullptr);

  s.SetLegWeight(1, 0.5);
  s.SetLegSide(2, '1');
  EXPECT_EQ(first->m_dWeight, 0.5);
  EXPECT_EQ(s.GetLeg(2)->m_nSide, '1');
  // One main leg at a time.
  s.SetLegIsMain(1, true);
  EXPECT_TRUE(first->m_bMain);
  EXPECT_FALSE(s.GetLeg(2)->m_bMain);
  EXPECT_EQ(s.m_nMainLegId, 1);
  s.SetLegIsMain(1, false);
  EXPECT_EQ(s.m_nMainLegId, -1);
  // Ids keep counting after a removal.
  EXPECT_TRUE(s.RemoveLeg(1));
  EXPECT_FALSE(s.RemoveLeg(1));
  ASSERT_TRUE(s.AddLeg(p_, rb5, 1));
  EXPECT_EQ(s.GetLeg(3)->m_nInstrumentId, rb5_);
  EXPECT_EQ(s.GetLegCount(), 2);
}

// Order threads and the message-manager thread look instruments up at the
// same time: one held copy of each, the same answer everywhere.
TEST_F(InstrumentManagerTest, LookupsFromSeveralThreadsHoldOneCopyEach) {
  std::vector<int> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(Instrument(p_, "x" + std::to_string(1000 + i), "DCE", 1));
  constexpr int kThreads = 4;
  std::vector<std::vector<CInstrument*>> seen(kThreads, std::vector<CInstrument*>(ids.size() * 3));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::size_t n = (i + t * 5) % ids.size();  // different orders
        const std::string symbol = "x" + std::to_string(1000 + n);
        seen[t][n * 3] = M().GetInstrumentBySymbol(t % 2 == 0 ? p_ : -1, symbol);
        seen[t][n * 3 + 1] = M().GetInstrumentById(ids[n]);
        seen[t][n * 3 + 2] = M().GetInstrumentBySymbol(p_, symbol);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(M().GetInstrumentCount(), static_cast<int>(ids.size()));
  for (std::size_t n = 0; n < ids.size(); ++n) {
    CInstrument* want = M().GetInstrumentById(ids[n]);
    ASSERT_NE(want, nullptr);
    for (int t = 0; t < kThreads; ++t)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(seen[t][n * 3 + k], want) << "thread " << t << " instrument " << n;
  }
}

}  // namespace

// zelv-sanitize: asan
// The database read through its facade: per-provider clears, the read
// queries on two providers and two exchanges, open/close splitting,
// replacement prices and closable volume.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Venuelink/database/CloseHoldings.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/database/FrozenHelper.h"
#include "wincompat/AssertRecorder.h"

namespace {

using namespace Zelv::Venuelink;
using Zelv::Dealcore::CAutoOpenClose;
using Zelv::Dealcore::COrder;
using memdb::Cursor;
using memdb::Ref;

// Fills an in-memory database with hand-made rows and checks what the facade and the helpers
// behind it read, split, price and subtract. The insert helpers write straight to the tables, past
// the facade, so each test decides exactly which rows exist. The facade member opens the database,
// and the raw pointers beside it are valid as long as that member lives; when it goes as the last
// facade, the database goes too, and the next test starts empty. Assertions recorded during a test
// body fail that test in TearDown.
class Db : public ::testing::Test {
 protected:
  Db() : base_(CDataBase::PeekInstance()), db_(base_->GetDatabase()), common_(*base_->GetDBCommon()) {}
  void TearDown() override {
    for (const auto& e : asserts_.entries()) ADD_FAILURE() << "assertion: " << e.condition << " (" << e.file << ")";
  }

  template <class T>
  Ref<T> Insert(const T& row) {
    // The thread is attached for this one insertion; a test that opens cursors or calls the
    // helpers directly needs a scope of its own.
    memdb::AttachScope a(db_);
    return db_.insert(row);
  }
  int Instrument(int provider, const std::string& symbol, const std::string& exchange, double tick = 1) {
    CInstrumentTable i;
    i.m_nProviderId = provider;
    i.m_strSymbol = symbol;
    i.m_strExchangeID = exchange;
    i.m_dTickSize = tick;
    memdb::AttachScope a(db_);
    Cursor<CInstrumentTable> c(db_);
    // The row's id is not set above, so it is read back from the stored row through a cursor
    // placed on it. Tests use this value as the instrument id in quotes, orders and reservations.
    c.setCurrent(db_.insert(i));
    return c->m_nID;
  }
  void Quote(int provider, int instrumentId, const std::string& symbol, const std::string& exchange, double last) {
    CDepthMarketDataTable q;
    q.m_nProviderId = provider;
    q.m_nInstrumentID = instrumentId;
    q.m_strInstrumentID = symbol;
    q.m_strExchangeID = exchange;
    q.m_dPrice = last;
    Insert(q);
  }
  // An instrument id of -1 leaves the position known by its symbol alone. The total is derived
  // here, so it agrees with the two parts: 5 and 3 give 8.
  void Position(int provider, const std::string& symbol, int instrumentId, int longShort, int yd, int today) {
    CPositionTable p;
    p.m_nProviderId = provider;
    p.m_strInstrumentId = symbol;
    p.m_nInstrumentId = instrumentId;
    p.m_nLongShort = longShort;
    p.m_nHedgeFlag = '1';
    p.m_nYdPosition = yd;
    p.m_nTodayPosition = today;
    p.m_nTotalPosition = yd + today;
    Insert(p);
  }
  // Each order is an opening one of strategy 7 and, unless told otherwise, a buy; the queries by
  // strategy and side rely on these values.
  void Order(int provider, const std::string& symbol, int instrumentId, int status, int side = '0') {
    COrderTable o;
    o.m_nID = nextId_++;
    o.m_nProviderId = provider;
    o.m_strInstrumentID = symbol;
    o.m_InstrumentId = instrumentId;
    o.m_nStatus = status;
    o.m_nSide = side;
    o.m_nOpenClose = '0';
    o.m_nHedgeFlag = '1';
    o.m_nStrategyID = 7;
    Insert(o);
  }
  // Stores the reservation of an order in flight without storing the order itself. Ids come from
  // the same counter as those of Order, so the two do not collide unless a test winds the counter
  // back.
  void Reserve(int provider, int instrumentId, int side, int qty) {
    COrder o;
    o.m_nProviderId = provider;
    o.m_InstrumentId = instrumentId;
    o.m_nID = nextId_++;
    o.m_nSide = side;
    o.m_nHedgeFlag = '1';
    o.m_nQty = qty;
    Insert(CPrepareForzen(&o));
  }

  // Declared before the facade, so it records while the database opens and is still there when the
  // database is destroyed. TearDown runs before the members are destroyed, so it does not report
  // what is asserted during that destruction.
  wincompat::AssertRecorder asserts_;
  // Must stay above the next three members: they are initialized in the order of declaration, and
  // the instance they look up exists because this facade has created it.
  CDataBaseProxy proxy_;
  CDataBase* base_;
  memdb::Database& db_;
  CDBCommon& common_;
  int nextId_ = 1;
};

// One expected part of a split order. The flag is a character code: '0' opens, '1' closes, '3'
// closes today's lots.
struct Slice {
  int flag, volume;
};

TEST_F(Db, AutoOpenCloseClosesEarlierLotsFirstThenTodaysThenOpens) {
  Position(0, "rb1705", -1, '3', 5, 3);  // short 5 earlier-day + 3 today
  Position(1, "rb1705", -1, '3', 9, 9);  // another provider's: not touched
  Position(0, "rb1705", -1, '2', 9, 9);  // the long side: not closed by a buy
  // With 5 earlier and 3 of today's lots, a buy of 7 takes 5 and then 2. A buy of 10 takes 5 and 3
  // and has 2 left, which become an opening slice or are dropped, depending on openRest. A buy of
  // 3 is met by the earlier lots alone.
  struct Case {
    int qty;
    bool openRest;
    std::vector<Slice> want;
  } cases[] = {
      {7, true, {{'1', 5}, {'3', 2}}},
      {10, true, {{'1', 5}, {'3', 3}, {'0', 2}}},
      {10, false, {{'1', 5}, {'3', 3}}},
      {3, false, {{'1', 3}}},
  };
  // Splitting reads the positions without using them up, so every case starts again from 5 and 3.
  for (const auto& c : cases) {
    std::vector<CAutoOpenClose> slices;
    ASSERT_TRUE(proxy_.AutoOpenClose(0, "rb1705", '0', c.qty, '1', c.openRest, slices));
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the same
    // counter.
    ASSERT_EQ(slices.size(), c.want.size()) << c.qty;
    for (std::size_t i = 0; i < slices.size(); ++i) {
      EXPECT_EQ(slices[i].m_nOpenClose, c.want[i].flag) << c.qty << " #" << i;
      EXPECT_EQ(slices[i].m_nVolume, c.want[i].volume) << c.qty << " #" << i;
      EXPECT_EQ(slices[i].m_nProviderId, 0);
    }
  }
  // Nothing to close: one opening slice, even when the rest is not opened.
  std::vector<CAutoOpenClose> slices;
  ASSERT_TRUE(proxy_.AutoOpenClose(0, "cu1705", '0', 4, '1', false, slices));
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].m_nOpenClose, '0');
  EXPECT_EQ(slices[0].m_nVolume, 4);
  // Refused input empties the vector.
  EXPECT_FALSE(proxy_.AutoOpenClose(0, "", '0', 4, '1', true, slices));
  EXPECT_TRUE(slices.empty());
  // A quantity of 0 is refused in the same way as an empty symbol.
  EXPECT_FALSE(proxy_.AutoOpenClose(0, "rb1705", '0', 0, '1', true, slices));
}

TEST_F(Db, AutoOpenCloseOrderSplitsACopyOfTheOrder) {
  Position(0, "rb1705", -1, '2', 2, 1);  // long: closed by a sell
  // A sell of 5 against 2 earlier and 1 of today's long lots: 2 close, 1 closes today, and the
  // remaining 2 open a short.
  COrder order(0, 7, "rb1705", "SHFE", 3, '1', '/', '1', 3500, 5, '2', "x", 0, 0);
  order.m_nID = 42;
  std::vector<COrder*> parts;
  ASSERT_TRUE(proxy_.GetAutoOpenCloseOrder(order, parts));
  // The parts come back as raw pointers owned by the caller; wrapping them at once frees them even
  // if a check below ends the test.
  std::vector<std::unique_ptr<COrder>> own(parts.begin(), parts.end());
  ASSERT_EQ(own.size(), 3u);
  const Slice want[] = {{'1', 2}, {'3', 1}, {'0', 2}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(own[i]->m_nOpenClose, want[i].flag);
    EXPECT_EQ(own[i]->m_nQty, want[i].volume);
    // A part is a new order without an id yet, so it does not inherit 42; price and strategy are
    // copied from the original.
    EXPECT_EQ(own[i]->m_nID, -1);
    EXPECT_EQ(own[i]->m_dPrice, 3500);
    EXPECT_EQ(own[i]->m_nStrategyID, 7);
  }
}

TEST_F(Db, ReplacePrices) {
  const int withQuote = Instrument(0, "rb1705", "SHFE", 0.2);
  const int noPrice = Instrument(0, "cu1705", "SHFE", 10);
  const int noQuote = Instrument(0, "al1705", "SHFE", 5);
  Quote(0, withQuote, "rb1705", "SHFE", 3500);
  Quote(0, noPrice, "cu1705", "SHFE", 0);
  // The first two rows shift the order's own price of 100 by ticks of 0.2: two ticks make 0.4,
  // down for a sell and up for a buy. With kind 0 and enable 1 the base is the last price instead:
  // 3500 plus 3 times 0.2 is 3500.6, and the order's 100 plays no part.
  struct Case {
    int instrument, side, kind, enable, ticks;
    bool built;
    double price;
  } cases[] = {
      {withQuote, '1', 1, 0, 2, true, 99.6},     // sell, 2 ticks below the order's price
      {withQuote, '0', 1, 0, 2, true, 100.4},    // buy, above
      {withQuote, '1', 0, 0, 2, true, 100},      // kind 0 not enabled: the order's price
      {withQuote, '0', 0, 1, 3, true, 3500.6},   // from the last price
      {withQuote, '1', 0, 1, 3, true, 3499.4},
      {withQuote, '0', 1, 0, 0, true, 100},      // no ticks
      {noPrice, '1', 0, 1, 1, false, 0},         // no last price: nothing goes out
      {noQuote, '0', 0, 1, 1, false, 0},         // no quote
      {12345, '0', 1, 0, 1, false, 0},           // no instrument
  };
  for (const auto& c : cases) {
    COrder order;
    order.m_InstrumentId = c.instrument;
    order.m_nSide = c.side;
    order.m_dPrice = 100;
    Zelv::Dealcore::ReplaceOrderMethod m{c.kind, c.enable, c.ticks};
    // The caller owns the returned object; a null pointer means that no replacement was built.
    std::unique_ptr<Zelv::Dealcore::CReplaceOrder> r(proxy_.GetReplaceOrder(&order, nullptr, &m));
    ASSERT_EQ(r != nullptr, c.built) << c.instrument << " kind " << c.kind;
    if (!r) continue;
    // Compared with a tolerance because 0.2 has no exact binary form, so sums of ticks may be off
    // in the last digits.
    EXPECT_NEAR(r->m_newOrder.m_dPrice, c.price, 1e-9);
    // The old order travels along unchanged, so a new price must not leak into it.
    EXPECT_EQ(r->m_oldOrder.m_dPrice, 100);
  }
  COrder order, given;
  // A finished new order needs no method and no instrument row: its price of 7 is taken as it is.
  // With neither a new order nor a method, or without the old order, there is nothing to build.
  given.m_dPrice = 7;
  std::unique_ptr<Zelv::Dealcore::CReplaceOrder> r(proxy_.GetReplaceOrder(&order, &given, nullptr));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_newOrder.m_dPrice, 7);
  EXPECT_EQ(proxy_.GetReplaceOrder(&order, nullptr, nullptr), nullptr);
  EXPECT_EQ(proxy_.GetReplaceOrder(nullptr, &given, nullptr), nullptr);
}

TEST_F(Db, AnotherAccountsInstrumentIsQuotedByItsSymbol) {
  // Two accounts hold rb2510; each quote row names the first account's
  // instrument only.
  const int first = Instrument(0, "rb2510", "SHFE", 1);
  const int second = Instrument(1, "rb2510", "SHFE", 1);
  const int alone = Instrument(1, "ag2512", "SHFE", 1);
  CDepthMarketDataTable older, newer;
  for (CDepthMarketDataTable* q : {&older, &newer}) {
    q->m_nInstrumentID = first;
    q->m_strInstrumentID = "rb2510";
    q->m_strExchangeID = "SHFE";
    q->m_strTradingDay = "20250610";
  }
  older.m_nProviderId = 5;
  older.m_strUpdateTime = "10:00:00";
  older.m_dPrice = 3390;
  newer.m_nProviderId = 6;
  newer.m_strUpdateTime = "10:00:01";
  newer.m_dPrice = 3400;
  // The newer quote goes in first, so taking the row inserted last, or the one with the lower
  // provider id, would give 3390 and fail.
  Insert(newer);
  Insert(older);
  Zelv::Dealcore::CDepthMarketData q;
  ASSERT_TRUE(proxy_.GetMarketData(second, q));
  EXPECT_EQ(q.m_dPrice, 3400) << "the latest quote of the symbol";
  // The row names the first account's instrument; the copy handed out carries the id that was
  // asked for.
  EXPECT_EQ(q.m_nInstrumentID, second);
  // This instrument exists but no quote carries its symbol, so the fallback finds nothing.
  EXPECT_FALSE(proxy_.GetMarketData(alone, q));
  // The second account's replacement priced from the last price.
  COrder order;
  order.m_InstrumentId = second;
  order.m_nSide = '0';
  order.m_dPrice = 3380;
  // Kind 0, enabled, 2 ticks: the buy goes out at 3400 plus 2 ticks of 1, which is 3402, and not
  // near its old price of 3380.
  Zelv::Dealcore::ReplaceOrderMethod m{0, 1, 2};
  std::unique_ptr<Zelv::Dealcore::CReplaceOrder> r(proxy_.GetReplaceOrder(&order, nullptr, &m));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_newOrder.m_dPrice, 3402);
}

TEST_F(Db, ClosableVolumeSubtractsTheProvidersReservedLots) {
  const int rb = Instrument(0, "rb1705", "SHFE");
  // The reservations below name the instrument by id, this position by its code; the query has to
  // bring the two together to subtract the reserved lot.
  Position(0, "rb1705", -1, '2', 3, 1);  // 4 long, named by code only
  Position(0, "rb1705", rb, '3', 6, 0);  // the short side
  Position(1, "rb1705", rb, '2', 8, 0);  // another provider
  Reserve(0, rb, '1', 1);                // a sell to close, in flight
  Reserve(1, rb, '1', 5);                // another provider's reservation
  Reserve(0, rb, '0', 2);                // a buy to close: the short side's
  const int cu = Instrument(0, "cu1705", "SHFE");
  Position(0, "cu1705", cu, '2', 3, 0);  // 3 earlier days' long lots
  Reserve(0, cu, '1', 10);               // a close of 10 in flight, more than there is
  // A reservation carries no offset, so it counts in full against whichever kind is asked for: the
  // single reserved sell turns 3 earlier lots into 2 and also today's 1 into 0. The short side
  // loses the 2 of the buy, 6 to 4, and provider 1 loses its own 5, 8 to 3. Reserving 10 of 3 lots
  // gives 0, not -7.
  struct Case {
    int provider, instrumentId;
    std::string text;
    int direction, flag, want;
  } cases[] = {
      {0, -1, "rb1705", '2', '1', 2},  // by code: 3 earlier days' (SHFE), 1 reserved
      {0, -1, "rb1705", '2', '3', 0},  // 1 today, 1 reserved
      {0, -1, "rb1705", '2', '4', 0},  // no such flag
      {0, rb, "", '3', '1', 4},        // short by id: 6 held, 2 reserved
      {1, rb, "", '2', '1', 3},        // 8 held, its own 5 reserved
      {2, rb, "", '2', '1', 0},        // nothing held
      {0, cu, "", '2', '1', 0},        // 3 held, 10 reserved: none, never fewer
      {0, -1, "cu1705", '2', '1', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxy_.GetClosePosition(c.provider, c.instrumentId, c.text, c.direction, '1', c.flag), c.want)
        << c.provider << " " << c.text << " " << char(c.direction) << char(c.flag);
  }
  // Every provider's reservations count for the frozen quantity.
  EXPECT_EQ(proxy_.GetForzenQty(rb, '1', '1'), 6);
  // The buy of 2 is counted apart from the sells. A side or hedge flag that no reservation carries
  // gives 0.
  EXPECT_EQ(proxy_.GetForzenQty(rb, '0', '1'), 2);
  EXPECT_EQ(proxy_.GetForzenQty(rb, '2', '1'), 0);
  EXPECT_EQ(proxy_.GetForzenQty(rb, '1', '4'), 0);
}

// The closable volume counts the lots of the kinds the offset takes by the
// exchange's rule, less those that working closes hold. Each position holds
// 3 earlier days' and 5 of today's long lots.
TEST_F(Db, ClosableVolumeCountsTheKindsTheOffsetTakesLessTheHeldLots) {
  // A sell that is already working, with the offset it was sent with and the lots it still holds.
  struct Working {
    int offset, volume;
  };
  // Every position has 3 earlier and 5 of today's lots. On DCE a plain close of 4 holds the 3
  // earlier ones and 1 of today's, which leaves 4 in all and 4 of today's. On CFFEX a plain close
  // of 6 holds all 5 of today's and 1 earlier, which leaves 2 and 0. For ag1705 the kinds stay
  // apart: 3 less 2 is 1, and 5 less 1 is 4.
  struct Case {
    const char* symbol;
    const char* exchange;
    std::vector<Working> closes;  // working sells to close, in the order accepted
    int close, closeToday;
  } cases[] = {
      {"rb1705", "SHFE", {}, 3, 5},  // a plain close takes earlier days' lots only
      {"sc1705", "ine", {}, 3, 5},
      {"ag1705", "SHFE", {{'3', 1}, {'1', 2}}, 1, 4},
      {"m1705", "DCE", {{'4', 3}}, 5, 5},   // a resting close-yesterday holds the earlier days'
      {"IF1705", "CFFEX", {{'3', 4}}, 4, 1},  // a resting close-today
      {"SR705", "CZCE", {}, 8, 5},
      {"sp1705", "", {{'3', 2}, {'4', 2}}, 4, 3},  // an instrument the rule does not name
      {"c1705", "DCE", {{'1', 4}}, 4, 4},           // a plain close takes earlier days' first
      {"TF1705", "CFFEX", {{'1', 6}, {'3', 0}}, 2, 0},  // today's first; a close of nothing holds nothing
  };
  CCloseHoldings& holdings = *base_->GetCloseHoldings();
  // Runs on across all cases, so each working close is followed under a key of its own.
  memdb::Oid order = 1;
  for (const Case& c : cases) {
    Instrument(0, c.symbol, c.exchange);
    Position(0, c.symbol, -1, '2', 3, 5);
    memdb::AttachScope a(db_);
    for (const Working& w : c.closes)
      holdings.Follow(order++, {{0, c.symbol, '2', '1'}, c.exchange, w.offset, w.volume, 0, true}, 0);
    // A close of the short side holds none of the long side's lots.
    holdings.Follow(order++, {{0, c.symbol, '3', '1'}, c.exchange, '1', 8, 0, true}, 0);
  }
  // Queried in a second pass, when the closes of all nine symbols are being followed at once; lots
  // held for one symbol must not lower the volume of another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(proxy_.GetClosePosition(0, -1, c.symbol, '2', '1', '1'), c.close);
    EXPECT_EQ(proxy_.GetClosePosition(0, -1, c.symbol, '2', '1', '3'), c.closeToday);
    // A working close may carry '4', but a query for that offset gives 0 even where earlier lots
    // are free, and so does '2'.
    EXPECT_EQ(proxy_.GetClosePosition(0, -1, c.symbol, '2', '1', '4'), 0);
    EXPECT_EQ(proxy_.GetClosePosition(0, -1, c.symbol, '2', '1', '2'), 0);
  }
  memdb::AttachScope a(db_);
  holdings.ClearProvider(0);
}

TEST_F(Db, PrepareFrozenRowsGoOnePerCall) {
  Reserve(0, 9, '1', 3);
  // Rewinds the shared counter, so both reservations belong to order 1, the first id given out.
  nextId_--;  // the same order id again
  Reserve(0, 9, '1', 2);
  CPrepareFrozenHelper& h = *base_->GetPrepareFrozenHelper();
  memdb::AttachScope a(db_);
  // Both rows count, 3 plus 2. The first removal takes the row of 3 and leaves 2, the second takes
  // the rest, and a third finds none and says so.
  EXPECT_EQ(h.GetPrepareFrozenQty(9, '1', '1'), 5);
  EXPECT_TRUE(h.RemovePrepareFrozen(1));
  EXPECT_EQ(h.GetPrepareFrozenQty(9, '1', '1'), 2);
  EXPECT_TRUE(h.RemovePrepareFrozen(1));
  EXPECT_FALSE(h.RemovePrepareFrozen(1));
}

TEST_F(Db, ReleaseOrderFrozenSubtractsAndRemovesTheRow) {
  COrderFrozenTable f;
  f.m_nProviderId = 0;
  f.m_nOrderId = 5;
  f.m_dFrozenMargin = 10;
  f.m_dFrozenCommission = 2;
  f.m_dFrozenPremium = 1;
  Insert(f);
  memdb::AttachScope a(db_);
  // Opened for update because the release subtracts through this same cursor.
  Cursor<CTotalFrozenTable> total(db_, memdb::Access::ForUpdate);
  EXPECT_FALSE(base_->GetFrozenHelper()->ReleaseOrderFrozen(5, total));  // empty cursor
  // No totals row was inserted above: the selection creates the provider's row when there is none.
  ASSERT_TRUE(common_.SelectTotalFrozen(0, total));
  total->m_dFrozenMargin = 30;
  total.update();
  // Succeeds although the call with the empty cursor came first, so that refused call left the
  // order's row in place.
  EXPECT_TRUE(base_->GetFrozenHelper()->ReleaseOrderFrozen(5, total));
  EXPECT_EQ(total->m_dFrozenMargin, 20);
  // The total held no commission, so subtracting 2 leaves -2: the amounts are not cut off at zero.
  // The margin goes from 30 to 20.
  EXPECT_EQ(total->m_dFrozenCommission, -2);
  // The order's row went with the first release, so the same amounts cannot be subtracted twice.
  EXPECT_FALSE(base_->GetFrozenHelper()->ReleaseOrderFrozen(5, total));
  Cursor<CTotalFrozenTable> again(db_);
  ASSERT_TRUE(common_.SelectTotalFrozen(0, again));
  EXPECT_EQ(again.currentId(), total.currentId());  // created once
}

TEST_F(Db, ClearTradeDataRemovesOnlyTheProvidersRows) {
  // Both providers get the same set of rows, so whatever is missing afterwards was removed by a
  // clear and not absent from the start.
  for (int p : {0, 1}) {
    CAccountDataTable acc;
    acc.m_nProviderId = p;
    Insert(acc);
    Position(p, "rb1705", -1, '2', 1, 1);
    Order(p, "rb1705", -1, '3');
    CTradeTable t;
    t.m_nProviderId = p;
    Insert(t);
    CExchangeTable e;
    e.m_nProviderId = p;
    Insert(e);
    CSettlementInfoTable s;
    s.m_nProviderId = p;
    s.m_strContent = "text";
    Insert(s);
    Reserve(p, 1, '1', 1);
    Quote(p, 1, "rb1705", "SHFE", 1);
    Instrument(p, "rb1705", "SHFE");
  }
  // The two clears go to different providers on purpose of the checks below: provider 0 loses its
  // trade data but keeps its quote, while provider 1 keeps its trade data and loses its quote.
  EXPECT_TRUE(common_.ClearTradeData(0));
  EXPECT_TRUE(common_.ClearMarketData(1));
  std::vector<Zelv::Dealcore::CPosition> pos;
  proxy_.GetPosition(pos, "");
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].m_nProviderId, 1);
  std::vector<COrder> orders;
  EXPECT_FALSE(proxy_.GetOrder(0, -1, -1, orders, 0));
  EXPECT_TRUE(proxy_.GetOrder(1, -1, -1, orders, 0));
  std::vector<Zelv::Dealcore::CTrade> trades;
  EXPECT_FALSE(proxy_.GetTrade(0, -1, trades));
  EXPECT_TRUE(proxy_.GetTrade(1, -1, trades));
  std::vector<Zelv::Dealcore::CExchange> ex;
  EXPECT_FALSE(proxy_.GetExchange(0, ex));
  EXPECT_TRUE(proxy_.GetExchange(1, ex));
  EXPECT_EQ(common_.GetSettlementInfo(0), nullptr);
  // The text is an array allocated for the caller, hence the array form of the pointer; a provider
  // without a settlement text gives null.
  std::unique_ptr<char[]> text(common_.GetSettlementInfo(1));
  ASSERT_TRUE(text);
  EXPECT_STREQ(text.get(), "text");
  // This quantity is summed over the providers. Each had reserved 1, so 1 means that just provider
  // 0's reservation is gone.
  EXPECT_EQ(proxy_.GetForzenQty(1, '1', '1'), 1);
  Zelv::Dealcore::CDepthMarketData q;
  EXPECT_TRUE(proxy_.GetMarketdata({"rb1705", "SHFE"}, q));  // provider 0's quote stays
  EXPECT_EQ(q.m_nProviderId, 0);
  std::vector<Zelv::Dealcore::CInstrumentLongCode> codes;
  EXPECT_TRUE(common_.GetAllInstrument(0, codes));  // instruments stay for the process
}

TEST_F(Db, QuoteLookupFallsBackOnlyToRowsWithoutAnExchange) {
  Quote(0, 1, "000001", "SZSE", 10);
  Zelv::Dealcore::CDepthMarketData q;
  // The same code on two exchanges means two instruments, so the SZSE row must not answer for SSE.
  // Asked without an exchange, the code alone is enough.
  EXPECT_FALSE(proxy_.GetMarketdata({"000001", "SSE"}, q));
  EXPECT_TRUE(proxy_.GetMarketdata({"000001", "SZSE"}, q));
  EXPECT_TRUE(proxy_.GetMarketdata({"000001"}, q));
  // A row that names no exchange may answer for any: it is found under SHFE.
  Quote(1, 2, "rb1705", "", 20);
  EXPECT_TRUE(proxy_.GetMarketdata({"rb1705", "SHFE"}, q));
  EXPECT_EQ(q.m_dPrice, 20);
  memdb::AttachScope a(db_);
  Cursor<CDepthMarketDataTable> c(db_);
  // The helper's lookup has the same fallback but stays within one provider, unlike the facade's.
  EXPECT_TRUE(common_.SelectDepthMarketData(1, "rb1705", "SHFE", c));
  EXPECT_FALSE(common_.SelectDepthMarketData(0, "rb1705", "SHFE", c));  // the provider stays
  EXPECT_FALSE(proxy_.GetMarketdata({""}, q));
}

TEST_F(Db, ExchangeStatusIsKeptPerInstrument) {
  CExchangeStatusTable s;
  s.m_nProviderId = 0;
  s.m_strExchangeId = "DCE";
  s.m_strInstrumentId = "a1705";
  Insert(s);
  // The same struct is inserted again with no instrument, which makes a second row for the
  // exchange as a whole.
  s.m_strInstrumentId = "";
  Insert(s);
  memdb::AttachScope a(db_);
  Cursor<CExchangeStatusTable> c(db_);
  ASSERT_TRUE(common_.SelectExchangeStatus(0, "DCE", "a1705", c));
  EXPECT_EQ(c->m_strInstrumentId, "a1705");
  ASSERT_TRUE(common_.SelectExchangeStatus(0, "DCE", "", c));
  EXPECT_EQ(c->m_strInstrumentId, "");
  // An instrument without a row of its own does not fall back to the exchange's row. The provider
  // must match as well, and an empty exchange finds nothing.
  EXPECT_FALSE(common_.SelectExchangeStatus(0, "DCE", "m1705", c));
  EXPECT_FALSE(common_.SelectExchangeStatus(1, "DCE", "a1705", c));
  EXPECT_FALSE(common_.SelectExchangeStatus(0, "", "a1705", c));
}

// A rate names either a full contract or a product. The product is compared as a whole, so "a"
// covers a1705 but not ag1706 or al1706, though both begin with it. Where the instrument has no
// product set, the letters before the digits of its symbol serve: "c" fits c1705 and not cs1705.
// An empty rate exchange fits any exchange, a given one must be the instrument's, and the case of
// the product counts.
TEST(CommissionRule, AProductsRateAppliesToItsOwnInstrumentsOnly) {
  struct Case {
    const char *symbol, *product, *exchange, *rate, *rateExchange;
    bool applies;
  } cases[] = {
      {"a1705", "", "DCE", "a", "", true},     {"ag1706", "", "SHFE", "a", "", false},
      {"al1706", "", "SHFE", "a", "", false},  {"au1706", "", "SHFE", "a", "", false},
      {"cs1705", "", "DCE", "c", "", false},   {"c1705", "", "DCE", "c", "", true},
      {"pp1705", "", "DCE", "p", "", false},   {"p1705", "", "DCE", "p", "", true},
      {"ag1706", "ag", "SHFE", "ag", "", true}, {"ag1706", "ag", "SHFE", "a", "", false},
      {"rb1705", "rb", "SHFE", "rb1705", "", true}, {"a1705", "", "DCE", "a", "SHFE", false},
      {"a1705", "", "DCE", "a", "DCE", true},  {"A1705", "", "DCE", "a", "", false},
  };
  for (const auto& c : cases) {
    Zelv::Dealcore::CInstrument i;
    i.m_strSymbol = c.symbol;
    i.m_strProduct = c.product;
    i.m_strExchangeID = c.exchange;
    EXPECT_EQ(RateApplies(i, c.rate, c.rateExchange), c.applies) << c.symbol << " / " << c.rate;
  }
}

TEST_F(Db, RateInstrumentsSelection) {
  Instrument(0, "a1705", "DCE");
  Instrument(0, "ag1706", "SHFE");
  Instrument(1, "a1709", "DCE");
  std::vector<Ref<CInstrumentTable>> refs;
  memdb::AttachScope a(db_);
  ASSERT_TRUE(common_.SelectInstrumentsForRate(0, "a", "", refs));
  ASSERT_EQ(refs.size(), 1u);
  // Emptied first, so that the count below belongs to the second call alone.
  refs.clear();
  // Provider -1 selects across providers: a1705 of provider 0 and a1709 of provider 1, while
  // ag1706 is left out by its product.
  ASSERT_TRUE(common_.SelectInstrumentsForRate(-1, "a", "", refs));
  EXPECT_EQ(refs.size(), 2u);
}

TEST_F(Db, ReadQueriesOnTwoProvidersAndExchanges) {
  const int rb0 = Instrument(0, "rb1705", "SHFE");
  Instrument(0, "a1705", "DCE");
  const int rb1 = Instrument(1, "rb1705", "SHFE");
  Order(0, "rb1705", rb0, '3');  // untraded
  Order(0, "rb1705", rb0, '0');  // traded
  Order(0, "rb1705", rb0, '5');  // canceled
  Order(1, "rb1705", rb1, 'a');  // unknown
  // Filters 0 and -1 keep every status. Provider 0's three orders fall one each to filters 1, 2
  // and 3. Filter 3 over both providers gives 2, so it takes in provider 1's order of unknown
  // status too. Provider 2 has no orders, and the query answers false.
  struct Case {
    int provider, filter;
    std::size_t want;
  } cases[] = {{0, 0, 3}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {-1, 3, 2}, {-1, -1, 4}, {2, 0, 0}};
  for (const auto& c : cases) {
    std::vector<COrder> orders;
    EXPECT_EQ(proxy_.GetOrder(c.provider, -1, -1, orders, c.filter), c.want > 0);
    EXPECT_EQ(orders.size(), c.want) << c.provider << " filter " << c.filter;
  }
  std::vector<COrder> orders;
  EXPECT_TRUE(proxy_.GetNoTradeOrder(0, rb0, orders));
  EXPECT_EQ(orders.size(), 1u);
  EXPECT_TRUE(proxy_.HasOrderByStratgegy(7, rb0, true, 0, 0));
  // In the last argument the number 0 accepts any side, which is not the character '0' for a buy.
  // The orders here are all buys, so asking for '1' finds none.
  EXPECT_FALSE(proxy_.HasOrderByStratgegy(7, rb0, false, 0, '1'));  // no sell
  EXPECT_FALSE(proxy_.HasOrderByStratgegy(7, 999, false, 0, 0));
  // Strategy -1 is no wildcard here, unlike provider -1 in the order query above.
  EXPECT_FALSE(proxy_.HasOrderByStratgegy(-1, rb0, false, 0, 0));

  std::vector<Zelv::Dealcore::CInstrument*> list;
  ASSERT_TRUE(proxy_.GetInstrument(0, "DCE", list, true));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->m_strSymbol, "a1705");
  // The query allocates the instruments and the caller has to delete them.
  for (auto* p : list) delete p;

  Zelv::Dealcore::CInstrument inst;
  EXPECT_TRUE(proxy_.GetInstrument(1, "rb1705", "SHFE", inst));
  EXPECT_EQ(inst.m_nID, rb1);
  // A provider's own row comes first, as for rb1705 above; without one, the row of another
  // provider answers and keeps its own provider id.
  EXPECT_TRUE(proxy_.GetInstrument(1, "a1705", "DCE", inst));  // another provider's row
  EXPECT_EQ(inst.m_nProviderId, 0);
  // This lookup refuses provider -1, although the same symbol and exchange were just found for
  // provider 1.
  EXPECT_FALSE(proxy_.GetInstrument(-1, "a1705", "DCE", inst));
  EXPECT_TRUE(proxy_.GetInstrument(rb0, inst));
  EXPECT_EQ(inst.m_nProviderId, 0);

  std::vector<Zelv::Dealcore::CTradingAccount> funds(1);
  EXPECT_TRUE(proxy_.GetTradingAccount(0, funds));  // an entry already there

  // The two calls run in the order written, since each declarator is complete before the next one
  // starts, so comparing the keys is sound.
  const int k1 = proxy_.GetNextGuid(1), k2 = proxy_.GetNextGuid(1);
  EXPECT_GT(k2, k1);

  Zelv::Dealcore::CInstrument added;
  // Marks the instrument as not stored yet; the call writes the id it was given back into this
  // object.
  added.m_nID = -1;
  added.m_strSymbol = "IF1705";
  ASSERT_TRUE(proxy_.AddInstrument(&added));
  EXPECT_GE(added.m_nID, 0);
  EXPECT_TRUE(proxy_.GetInstrumentBySymbol(-1, "IF1705", inst));
}

// An exchange id from outside (a strategy's code, a rate, a quote feed)
// finds the stored rows in any case.
TEST_F(Db, ExchangeIdsFindTheirRowsInAnyCase) {
  const int rb = Instrument(0, "rb1705", "SHFE");
  Instrument(0, "a1705", "DCE");
  Quote(0, rb, "rb1705", "SHFE", 3500);
  // The rows are stored in upper case; the facade, the helper's selections and the rate rule all
  // have to ignore the case of the id passed in.
  for (const char* exchange : {"SHFE", "shfe", "Shfe"}) {
    SCOPED_TRACE(exchange);
    Zelv::Dealcore::CInstrument inst;
    EXPECT_TRUE(proxy_.GetInstrument(0, "rb1705", exchange, inst));
    EXPECT_EQ(inst.m_nID, rb);
    std::vector<Zelv::Dealcore::CInstrument*> list;
    EXPECT_TRUE(proxy_.GetInstrument(0, exchange, list, false));
    EXPECT_EQ(list.size(), 1u);
    for (auto* p : list) delete p;
    Zelv::Dealcore::CDepthMarketData q;
    EXPECT_TRUE(proxy_.GetMarketdata({"rb1705", exchange}, q));
    EXPECT_EQ(q.m_dPrice, 3500);
    memdb::AttachScope a(db_);
    Cursor<CInstrumentTable> c(db_);
    EXPECT_TRUE(common_.SelectInstrument(0, "rb1705", exchange, c));
    Cursor<CDepthMarketDataTable> d(db_);
    EXPECT_TRUE(common_.SelectDepthMarketData(0, "rb1705", exchange, d));
    // Reads the instrument through the cursor, so it depends on the selection above having found
    // the row.
    EXPECT_TRUE(RateApplies(*c, "rb", exchange));
  }
  Zelv::Dealcore::CInstrument inst;
  EXPECT_FALSE(proxy_.GetInstrument(0, "rb1705", "DCE", inst)) << "another exchange stays another";
  // Ignoring case does not make the comparison looser: a shortened id matches nothing.
  EXPECT_FALSE(proxy_.GetInstrument(0, "rb1705", "SHF", inst));
}

TEST_F(Db, OrderByRowIdAndExistingOrders) {
  Order(0, "rb1705", -1, '3');
  Ref<COrderTable> ref;
  {
    // The scope ends with this block; the row reference is kept beyond it as an id for the facade,
    // which attaches by itself.
    memdb::AttachScope a(db_);
    Cursor<COrderTable> c(db_);
    ASSERT_GT(c.select(), 0u);
    ref = c.currentId();
  }
  COrder out;
  // The key is the database's row id, not the order's own m_nID. Ids past the last row, 0 and
  // negative ones are refused without touching the database's rows.
  EXPECT_TRUE(proxy_.GetOrderByRowId(ref.id(), &out));
  EXPECT_EQ(out.m_strInstrumentID, "rb1705");
  EXPECT_FALSE(proxy_.GetOrderByRowId(ref.id() + 1000, &out));
  EXPECT_FALSE(proxy_.GetOrderByRowId(0, &out));
  EXPECT_FALSE(proxy_.GetOrderByRowId(-1, &out));

  // The probe is a pattern, not a stored order: provider, instrument, offset, side and hedge flag
  // are filled to match the order above.
  COrder probe;
  probe.m_nProviderId = 0;
  probe.m_strInstrumentID = "rb1705";
  probe.m_nOpenClose = '0';
  probe.m_nSide = '0';
  probe.m_nHedgeFlag = '1';
  std::vector<COrder> found;
  EXPECT_TRUE(proxy_.GetExistingOrder(&probe, found));
  EXPECT_EQ(found.size(), 1u);
  probe.m_nProviderId = -1;
  // Cleared so that the last check proves the refused call added nothing; provider -1 does not
  // mean every provider in this query.
  found.clear();
  EXPECT_FALSE(proxy_.GetExistingOrder(&probe, found));
  EXPECT_TRUE(found.empty());
}

}  // namespace

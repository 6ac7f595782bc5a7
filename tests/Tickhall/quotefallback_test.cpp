// zelv-sanitize: asan
// Latest quotes of instruments that have not ticked: the trading database's
// stored quote, else an empty quote of the database's instrument.
#include <gtest/gtest.h>

#include "Tickhall/QuoteManager.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Venuelink/database/DataTable.h"

namespace {

using namespace Zelv::Venuelink;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Tickhall::CQuoteManager;

// Fixture with a quote manager wired to the database proxy. Instrument and StoredQuote write rows
// straight into the database, so a test chooses for each instrument whether a stored quote exists
// before it asks quotes_.
class QuoteFallback : public ::testing::Test {
 protected:
  QuoteFallback() : quotes_(&proxy_), db_(CDataBase::PeekInstance()->GetDatabase()) {}
  int Instrument(int provider, const std::string& symbol, const std::string& exchange) {
    CInstrumentTable i;
    i.m_nProviderId = provider;
    i.m_strSymbol = symbol;
    i.m_strName = symbol + " name";
    i.m_strExchangeID = exchange;
    // The scope stays open until the function returns, so it covers the insert as well as the read
    // through the cursor. The id comes from the inserted row, and tests use that returned value
    // rather than assuming one.
    memdb::AttachScope a(db_);
    memdb::Cursor<CInstrumentTable> c(db_);
    c.setCurrent(db_.insert(i));
    return c->m_nID;
  }
  void StoredQuote(int provider, int id, const std::string& symbol, const std::string& exchange, double last) {
    CDepthMarketDataTable q;
    q.m_nProviderId = provider;
    q.m_nInstrumentID = id;
    q.m_strInstrumentID = symbol;
    q.m_strExchangeID = exchange;
    q.m_dPrice = last;
    memdb::AttachScope a(db_);
    db_.insert(q);
  }

  // Declared before quotes_, so it is built first and destroyed last; quotes_ keeps a pointer to
  // it for its whole life.
  CDataBaseProxy proxy_;
  CQuoteManager quotes_;
  memdb::Database& db_;
};

TEST_F(QuoteFallback, StoredQuoteThenEmptyQuoteThenNull) {
  const int rb = Instrument(0, "rb1705", "SHFE");
  const int cu = Instrument(1, "cu1705", "SHFE");
  // Only rb gets a stored quote. cu has just its instrument row, so it takes the empty-quote path
  // below, with name, exchange and provider filled from that row and a price of 0.
  StoredQuote(0, rb, "rb1705", "SHFE", 3500);

  CDepthMarketData* a = quotes_.GetMarketData(rb);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_dPrice, 3500);
  EXPECT_EQ(quotes_.GetMarketData(rb), a);  // kept as a tick would be

  CDepthMarketData* b = quotes_.GetMarketData(cu);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_strInstrumentID, "cu1705");
  EXPECT_EQ(b->m_strInstrumentName, "cu1705 name");
  EXPECT_EQ(b->m_strExchangeID, "SHFE");
  EXPECT_EQ(b->m_nProviderId, 1);
  EXPECT_EQ(b->m_dPrice, 0);
  // A later tick replaces it in place.
  CDepthMarketData tick(*b);
  // The tick is copied from *b and so carries the same instrument id, which lets OnMarketData
  // update the existing entry and return the same address.
  tick.m_dPrice = 70000;
  EXPECT_EQ(quotes_.OnMarketData(&tick), b);
  EXPECT_EQ(b->m_dPrice, 70000);

  // This test inserts no instrument under cu + 100, so neither a stored quote nor an instrument
  // row can answer, and the result is null.
  EXPECT_EQ(quotes_.GetMarketData(cu + 100), nullptr);
  EXPECT_EQ(quotes_.GetMarketData(-1), nullptr);
}

TEST_F(QuoteFallback, LongCodeAsksTheDatabaseOnly) {
  const int rb = Instrument(0, "rb1705", "SHFE");
  StoredQuote(0, rb, "rb1705", "SHFE", 3500);
  CDepthMarketData tick;
  // This quote lives in the manager alone, with no row in the database. The ag1706 case expecting
  // false proves that a lookup by code does not search received ticks.
  tick.m_nInstrumentID = 999;
  tick.m_strInstrumentID = "ag1706";
  tick.m_strExchangeID = "SHFE";
  quotes_.OnMarketData(&tick);

  struct Case {
    const char *code, *exchange;
    bool found;
  } cases[] = {{"rb1705", "SHFE", true}, {"rb1705", "", true}, {"rb1705", "DCE", false}, {"ag1706", "SHFE", false},
               {"", "SHFE", false}};
  for (const auto& c : cases) {
    CInstrumentLongCode code(c.code, c.exchange);
    CDepthMarketData out;
    EXPECT_EQ(quotes_.GetMarketData(code, out), c.found) << c.code << "/" << c.exchange;
    if (c.found) {
      EXPECT_EQ(out.m_dPrice, 3500);
    }
  }
}

}  // namespace

// zelv-sanitize: asan tsan
// The inner functions of formula-style strategy code against the
// framework's trading database: quotes by instrument id (the latest tick,
// else the stored quote) and by symbol (the stored quote), days to expiry
// from the instrument's maturity, and the collection of touched symbols.
#include "Plotwork/Component/InnerFunc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "PlotworkTestSupport.h"
#include "Tickhall/QuoteManager.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"

using namespace plotwork_test;
using Zelv::Plotwork::CDataBaseManager;
using Zelv::Plotwork::CInnerFunc;
using Strings = std::vector<std::string>;

namespace {

constexpr int kLast = 20;  // the last price's field number
constexpr int kBid = 0;

class InnerFuncTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    MakeFramework(2);  // today is 2016-05-05 (local)
    inner_ = fw_->m_pInnerFunc;
  }
  memdb::Database& Db() { return Zelv::Venuelink::CDataBase::PeekInstance()->GetDatabase(); }
  // An instrument row of the trading database, as an account's instrument
  // list writes it; answers its id.
  int Instrument(int provider, const std::string& symbol, const std::string& maturity) {
    Zelv::Venuelink::CInstrumentTable row;
    row.m_nProviderId = provider;
    row.m_strSymbol = symbol;
    row.m_strExchangeID = "SHFE";
    row.m_strMaturity = maturity;
    memdb::AttachScope a(Db());
    memdb::Cursor<Zelv::Venuelink::CInstrumentTable> c(Db());
    c.setCurrent(Db().insert(row));
    return c->m_nID;
  }
  void StoredQuote(int provider, int id, const std::string& symbol, double last, double bid) {
    Zelv::Venuelink::CDepthMarketDataTable q;
    q.m_nProviderId = provider;
    q.m_nInstrumentID = id;
    q.m_strInstrumentID = symbol;
    q.m_strExchangeID = "SHFE";
    q.m_dPrice = last;
    q.m_dBidPrice1 = bid;
    memdb::AttachScope a(Db());
    Db().insert(q);
  }

  CInnerFunc* inner_ = nullptr;
};

TEST_F(InnerFuncTest, QuotesByIdAndBySymbol) {
  const int rb = Instrument(0, "rb1610", "20161017");
  const int cu = Instrument(0, "cu1610", "20161017");
  Instrument(0, "ag1612", "20161215");  // no quote anywhere
  StoredQuote(0, rb, "rb1610", 3500, 3499);
  // cu has ticked: its latest tick wins over nothing stored.
  Zelv::Dealcore::CDepthMarketData tick = TickRecord(cu, 9, 0, 1, 41000);
  tick.m_strInstrumentID = "cu1610";
  fw_->m_pQuoteManager->OnMarketData(&tick);

  struct Case {
    const char* what;
    double got, expected;
  };
  const Case cases[] = {
      {"id, stored quote, last", inner_->GetQuoteById(rb, kLast), 3500},
      {"id, stored quote, bid", inner_->GetQuoteById(rb, kBid), 3499},
      {"id, tick, last", inner_->GetQuoteById(cu, kLast), 41000},
      {"id, field without a number", inner_->GetQuoteById(rb, 9999), 0},
      {"id unknown", inner_->GetQuoteById(rb + 100, kLast), 0},
      {"id negative", inner_->GetQuoteById(-1, kLast), 0},
      {"symbol, stored quote", inner_->GetQuoteBySymbol(0, "rb1610", kLast), 3500},
      {"symbol, stored quote, bid", inner_->GetQuoteBySymbol(0, "rb1610", kBid), 3499},
      // By symbol only the database's stored quotes count, not ticks.
      {"symbol, only a tick", inner_->GetQuoteBySymbol(0, "cu1610", kLast), 0},
      {"symbol without a quote", inner_->GetQuoteBySymbol(0, "ag1612", kLast), 0},
      {"symbol unknown", inner_->GetQuoteBySymbol(0, "zz9999", kLast), 0},
      {"empty symbol", inner_->GetQuoteBySymbol(0, "", kLast), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(InnerFuncTest, DaysToExpiryFromTheMaturity) {
  struct Case {
    const char* maturity;
    int days;
  };
  const Case cases[] = {
      {"20160505", 0},   {"20160510", 5},    {"20160430", -5},  {"20170505", 365},
      {"20160601", 27},  {"2016050", -1},    {"201605050", -1}, {"", -1},
      {"2016O505", -1},  {"2016-5-5", -1},   {"20161305", -1},  {"20160500", -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string symbol = "x" + std::to_string(n++);
    const int id = Instrument(0, symbol, c.maturity);
    EXPECT_EQ(inner_->GetExpireDateById(id), c.days) << c.maturity;
    EXPECT_EQ(inner_->GetExpireDateBySymbol(0, symbol), c.days) << c.maturity;
  }
  // Moving on a day moves the answer.
  clock_.Advance(24 * 3600 * kSec);
  EXPECT_EQ(inner_->GetExpireDateById(Instrument(0, "late", "20160510")), 4);

  EXPECT_EQ(inner_->GetExpireDateById(-1), -1);
  EXPECT_EQ(inner_->GetExpireDateById(99999), -1);
  EXPECT_EQ(inner_->GetExpireDateBySymbol(0, ""), -1);
  EXPECT_EQ(inner_->GetExpireDateBySymbol(0, "zz9999"), -1);
  // Another provider's instrument is not found under this one.
  EXPECT_EQ(inner_->GetExpireDateBySymbol(1, "x0"), -1);
}

TEST_F(InnerFuncTest, CollectRecordsTheSymbolsOfTheModesLookups) {
  struct Case {
    int mode;
    Strings collected;
  };
  // Each round: a quote lookup of "q2" and "q1", an expiry lookup of "e1",
  // and both lookups of "b"; twice.
  for (const Case& c : {Case{0, {"b", "e1", "q1", "q2"}}, Case{1, {"b", "e1"}}, Case{2, {"b", "q1", "q2"}},
                        Case{7, {}}}) {
    SCOPED_TRACE(c.mode);
    inner_->BeginCollect(c.mode);
    EXPECT_EQ(inner_->GetCollectMode(), c.mode);
    for (int round = 0; round < 2; ++round) {
      inner_->GetQuoteBySymbol(round, "q2", kLast);
      inner_->GetQuoteBySymbol(round, "q1", kLast);
      inner_->GetExpireDateBySymbol(round, "e1");
      inner_->GetQuoteBySymbol(round, "b", kLast);
      inner_->GetExpireDateBySymbol(round, "b");
      inner_->GetQuoteBySymbol(round, "", kLast);  // an empty symbol is not recorded
      inner_->GetExpireDateBySymbol(round, "");
    }
    // A later use replaces the provider id.
    for (const auto& [symbol, provider] : inner_->m_mapCollect) EXPECT_EQ(provider, 1) << symbol;
    Strings out{"kept"};
    inner_->EndCollect(out);
    Strings expected{"kept"};
    expected.insert(expected.end(), c.collected.begin(), c.collected.end());
    EXPECT_EQ(out, expected);  // appended, ascending, once each
    EXPECT_EQ(inner_->GetCollectMode(), -1);
    EXPECT_TRUE(inner_->m_mapCollect.empty());
  }
  // Not collecting: nothing is recorded, and EndCollect hands out nothing.
  inner_->GetQuoteBySymbol(0, "q1", kLast);
  inner_->GetExpireDateBySymbol(0, "e1");
  Strings out;
  inner_->EndCollect(out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(inner_->GetCollectMode(), -1);
}

TEST_F(InnerFuncTest, OrderFunctionsSendNothingAndHoldersKeepTheFramework) {
  EXPECT_FALSE(CInnerFunc::SendOrder("rb1610", "SHFE", 0, "0", 3500, 1, 0, 0));
  EXPECT_FALSE(CInnerFunc::LimitOrder("rb1610", "SHFE", "0", 3500, 1, 0, 0));
  CInnerFunc::CancelAllOrder();
  CInnerFunc::CancelOrder(nullptr);
  ASSERT_NE(inner_->m_pImpl, nullptr);
  EXPECT_EQ(inner_->m_pImpl->m_pFramework, fw_.get());
  CDataBaseManager manager(fw_.get());
  CDataBaseManager copy(manager);
  CDataBaseManager assigned(nullptr);
  assigned = copy;
  EXPECT_EQ(assigned.m_pFramework, fw_.get());
  // Without a framework the lookups answer as for a missing instrument.
  CInnerFunc bare(nullptr);
  EXPECT_EQ(bare.GetQuoteById(1, kLast), 0);
  EXPECT_EQ(bare.GetQuoteBySymbol(0, "rb1610", kLast), 0);
  EXPECT_EQ(bare.GetExpireDateById(1), -1);
  EXPECT_EQ(bare.GetExpireDateBySymbol(0, "rb1610"), -1);
}

}  // namespace

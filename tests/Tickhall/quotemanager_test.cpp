// zelv-sanitize: asan
#include "Tickhall/QuoteManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tickhall/MarketDataCollection.h"
#include "Tickhall/MarketQuote.h"
#include "wincompat/AssertRecorder.h"

using Zelv::Dealcore::CBarData;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Tickhall::CHistoryDataManager;
using Zelv::Tickhall::CMarketDataCollection;
using Zelv::Tickhall::CMarketDataInstrument;
using Zelv::Tickhall::CMarketDataManager;
using Zelv::Tickhall::CMarketQuote;
using Zelv::Tickhall::CQuoteManager;

namespace {

// The symbol is derived from the id: instrument 7 becomes "rb1707". Ids that differ therefore give
// different symbols.
CDepthMarketData Quote(int inst, double price, int volume) {
  CDepthMarketData md;
  md.m_nInstrumentID = inst;
  md.m_strInstrumentID = "rb" + std::to_string(1700 + inst);
  md.m_strExchangeID = "SHFE";
  md.m_dPrice = price;
  md.m_nVolume = volume;
  return md;
}

CBarData Bar(int inst, double close) {
  CBarData b(inst, 0, 60);
  b.m_dClosePrice = close;
  return b;
}

// Callers may hold the pointer returned by OnMarketData: a later tick of the same instrument
// overwrites the stored quote instead of moving it, even after the container has grown.
TEST(QuoteManager, StoredQuotesStayAtTheirAddress) {
  CQuoteManager qm(nullptr);
  CDepthMarketData first = Quote(7, 3500, 10);
  CDepthMarketData* stored = qm.OnMarketData(&first);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, &first);  // a copy
  EXPECT_EQ(qm.GetMarketData(7), stored);
  // Many other instruments later (the map grows), then a new tick of the first.
  for (int i = 100; i < 2100; ++i) {
    // Price and volume equal the id, so any entry can be checked afterwards without a table;
    // instrument 150 must still answer 150 at the end.
    CDepthMarketData q = Quote(i, i, i);
    qm.OnMarketData(&q);
  }
  CDepthMarketData second = Quote(7, 3511, 25);
  EXPECT_EQ(qm.OnMarketData(&second), stored);
  EXPECT_EQ(stored->m_dPrice, 3511);
  EXPECT_EQ(stored->m_nVolume, 25);
  EXPECT_EQ(stored->m_strInstrumentID, "rb1707");
  // Feeding the stored quote back changes nothing.
  EXPECT_EQ(qm.OnMarketData(stored), stored);
  // The argument here was the stored object itself, so the update has to survive source and
  // destination being the same quote.
  EXPECT_EQ(stored->m_dPrice, 3511);
  EXPECT_EQ(qm.GetMarketData(150)->m_dPrice, 150);
}

// The recorder is created before the bad calls so that it catches their assertions. A refused
// input is reported and returns without storing anything.
TEST(QuoteManager, RefusesBadInputAndAnswersNullForUnknown) {
  wincompat::AssertRecorder rec;
  CQuoteManager qm(nullptr);
  CDepthMarketData neg = Quote(-1, 1, 1);
  EXPECT_EQ(qm.OnMarketData(nullptr), nullptr);
  EXPECT_EQ(qm.OnMarketData(&neg), nullptr);
  CBarData negBar = Bar(-3, 1);
  qm.OnBar(nullptr);
  qm.OnBar(&negBar);
  // Four refusals: a null quote, a quote with id -1, a null bar and a bar with id -3. The count is
  // taken before the lookups that follow, so it says nothing about them.
  EXPECT_EQ(rec.count(), 4u);
  EXPECT_TRUE(rec.saw("false"));
  EXPECT_EQ(qm.GetMarketData(-1), nullptr);
  EXPECT_EQ(qm.GetMarketData(3), nullptr);
  EXPECT_EQ(qm.GetBarData(-3), nullptr);
  EXPECT_EQ(qm.GetBarData(3), nullptr);
}

// Bars arrive interleaved, and a newer one replaces the older for its instrument alone: instrument
// 1 goes 10, 11, 12 and ends at 12, while instrument 2 goes 20, 21 and ends at 21.
TEST(QuoteManager, KeepsTheLastBarPerInstrument) {
  CQuoteManager qm(nullptr);
  struct {
    int inst;
    double close;
  } bars[] = {{1, 10}, {2, 20}, {1, 11}, {1, 12}, {3, 30}, {2, 21}};
  for (auto& b : bars) {
    CBarData bar = Bar(b.inst, b.close);
    qm.OnBar(&bar);
  }
  struct {
    int inst;
    double close;
  } want[] = {{1, 12}, {2, 21}, {3, 30}};
  for (auto& w : want) {
    ASSERT_NE(qm.GetBarData(w.inst), nullptr) << w.inst;
    EXPECT_EQ(qm.GetBarData(w.inst)->m_dClosePrice, w.close) << w.inst;
    EXPECT_EQ(qm.GetBarData(w.inst)->m_nInstrumentID, w.inst);
  }
}

TEST(HistoryDataManager, CopiesAreIndependent) {
  CHistoryDataManager a;
  CBarData b1 = Bar(1, 10);
  a.OnBar(&b1);
  // b starts with a's bar and then gets its own. If copies shared bars, the 99 would show up in a,
  // which must still answer 10.
  CHistoryDataManager b(a);
  CBarData b2 = Bar(1, 99);
  b.OnBar(&b2);
  CHistoryDataManager c;
  c = b;
  EXPECT_EQ(a.GetBarData(1)->m_dClosePrice, 10);
  EXPECT_EQ(b.GetBarData(1)->m_dClosePrice, 99);
  EXPECT_EQ(c.GetBarData(1)->m_dClosePrice, 99);
}

// Builds a series with open times 60 seconds apart: t is raised before it is stored, so two closes
// give bars at 60 and 120. Strictly rising times keep the bars distinct.
Indicator::CBarSeries Series(std::vector<double> closes) {
  Indicator::CBarSeries s;
  std::int64_t t = 0;
  for (double c : closes) {
    Indicator::SeriesBar b;
    b.openTime = t += 60;
    b.close = c;
    s.Add(b);
  }
  return s;
}

// Returns -1 for an empty series, so test data must keep to non-negative closes for that result to
// be unambiguous.
double LastClose(const Indicator::CBarSeries& s) { return s.Empty() ? -1 : s.Last()->close; }

TEST(MarketDataInstrument, ContractSeriesAndQuotes) {
  CMarketDataInstrument inst("rb");
  EXPECT_EQ(inst.GetInstrument(), "rb");
  inst.UpdateContractBarSeries("rb1705", Series({1, 2}));
  inst.UpdateContractBarSeries("rb1705", Series({3}));  // replaced
  inst.UpdateContractMarketData("rb1705", {Quote(1, 10, 1), Quote(1, 11, 2)});
  // An update replaces the contract's quotes rather than appending: after two quotes and then one,
  // the read below finds a single quote with price 12.
  inst.UpdateContractMarketData("rb1705", {Quote(1, 12, 3)});

  // Filled beforehand so that a lookup which leaves its output alone can be told from one that
  // empties it. The series getter does the former for an unknown contract, the quote getter the
  // latter.
  Indicator::CBarSeries out = Series({42});
  inst.GetContractBarSeries("rb1710", out);  // unknown: untouched
  EXPECT_EQ(LastClose(out), 42);
  inst.GetContractBarSeries("rb1705", out);
  EXPECT_EQ(out.Size(), 1u);
  EXPECT_EQ(LastClose(out), 3);

  std::vector<CDepthMarketData> quotes = {Quote(9, 9, 9)};
  inst.GetContractMarketData("rb1710", quotes);  // unknown: emptied
  EXPECT_TRUE(quotes.empty());
  inst.GetContractMarketData("rb1705", quotes);
  ASSERT_EQ(quotes.size(), 1u);
  EXPECT_EQ(quotes[0].m_dPrice, 12);
  inst.SaveToDisk();

  CMarketDataInstrument copy(inst);
  copy.SetInstrument("hc");
  // Changes the same contract in the copy; the original must keep its close of 3 and its own name.
  copy.UpdateContractBarSeries("rb1705", Series({5}));
  inst.GetContractBarSeries("rb1705", out);
  EXPECT_EQ(LastClose(out), 3);
  EXPECT_EQ(inst.GetInstrument(), "rb");
}

// The collection stores copies under a key that is separate from the holder's own name. The holder
// saved as "steel" keeps close 1 when rb later changes to 2, and still reports "rb" as its
// instrument.
TEST(MarketDataCollection, StoresUnderTheGivenOrTheHolderName) {
  CMarketDataCollection coll;
  CMarketDataInstrument rb("rb");
  rb.UpdateContractBarSeries("rb1705", Series({1}));
  coll.Update("", rb);          // under "rb"
  coll.Update("steel", rb);     // under "steel"
  rb.UpdateContractBarSeries("rb1705", Series({2}));
  coll.Update("rb", rb);        // replaces "rb"
  struct {
    const char* name;
    double close;  // -1: not found, out keeps its own name
  } cases[] = {{"rb", 2}, {"steel", 1}, {"hc", -1}, {"", -1}};
  for (auto& c : cases) {
    CMarketDataInstrument out("untouched");
    coll.GetMarketDataInst(c.name, out);
    // A fresh series for each case: when the name is not found, out holds no contracts, s stays
    // empty and LastClose gives the -1 in the table.
    Indicator::CBarSeries s;
    out.GetContractBarSeries("rb1705", s);
    EXPECT_EQ(LastClose(s), c.close) << c.name;
    EXPECT_EQ(out.GetInstrument(), c.close < 0 ? "untouched" : "rb") << c.name;
  }
  coll.SaveToDisk();
}

TEST(MarketQuote, PlaceholdersAnswerNothing) {
  CMarketDataManager mgr;
  CDepthMarketData q = Quote(1, 10, 1);
  mgr.OnNewQuote(&q);
  EXPECT_EQ(mgr.GetMarketData("rb1705"), nullptr);
  EXPECT_EQ(mgr.GetTickSeries("rb1705"), nullptr);
  // No expectations follow: feeding, copy construction and assignment merely have to run through.
  CMarketQuote mq;
  mq.OnNewQuote(&q);
  CMarketQuote copy(mq);
  copy = mq;
}

}  // namespace

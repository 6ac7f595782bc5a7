// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/util/Msg.h"
#include "PlotworkTestSupport.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/RealTime/MsgManager.h"
#include "wincompat/AssertRecorder.h"

using namespace plotwork_test;
using Zelv::Dealcore::CExecutionReport;
using Zelv::Dealcore::CPosition;
using Zelv::Plotwork::CPortfolio;
using Zelv::Plotwork::CPortfolioManager;
using Zelv::Plotwork::CPortfolioPosition;

namespace {

constexpr int kInstrument = 7;

// Quantities are doubles so that a row can carry a negative or NaN fill; `provider` is the
// account, and rows that leave it out belong to account 0.
struct Fill {
  int side;       // '0' buy, '1' sell
  // One arithmetic row also passes '2', and it is expected to reduce the holding like the other
  // closes.
  int openClose;  // '0' open, '1'/'3'/'4' close
  double qty;
  int provider = 0;
};

// The defaults describe a fill (type 4) that names no portfolio (-1). The trade id is derived from
// the order id, order 3 giving trade 30, so two reports of one order also share a trade id.
CExecutionReport Report(const Fill& f, int type = 4, int orderId = 1, int portfolioId = -1) {
  CExecutionReport r(type);
  r.m_nProviderId = f.provider;
  r.m_nInstrumentId = kInstrument;
  r.m_nOrderId = orderId;
  r.m_nSide = f.side;
  r.m_nOpenClose = f.openClose;
  r.m_dTradeVolume = f.qty;
  r.m_dTradePrice = 100;
  r.m_nTradeId = orderId * 10;
  r.m_nPortfolioId = portfolioId;
  return r;
}

// One row of a broker's position answer. `direction` is '2' for long and '3' for short, the same
// codes the book uses for its own direction.
CPosition Broker(int direction, int total, int provider = 0) {
  CPosition p;
  p.m_nProviderId = provider;
  p.m_nInstrumentId = kInstrument;
  p.m_strInstrumentId = "rb1610";
  p.m_nLongShort = direction;
  p.m_nTotalPosition = total;
  return p;
}

// Expected state of one instrument: net is long minus short, pos is the size of net without its
// sign, and direction is '2' for a positive net and '3' otherwise. A flat book therefore reads
// '3', as with 2 long against 2 short: {2, 2, 0, 0, '3'}.
struct Book {
  double lng, shrt, net, pos;
  int direction;
};

// The fatal assertion leaves just this helper, not the calling test. It guards the dereferences
// below when the instrument has no position yet.
void ExpectBook(CPortfolio& p, const Book& b) {
  CPortfolioPosition* pos = p.GetPosition(kInstrument);
  ASSERT_NE(pos, nullptr);
  EXPECT_DOUBLE_EQ(pos->m_dLongPosition, b.lng);
  EXPECT_DOUBLE_EQ(pos->m_dShortPosition, b.shrt);
  EXPECT_DOUBLE_EQ(pos->m_dNetPosition, b.net);
  EXPECT_DOUBLE_EQ(pos->m_dPosition, b.pos);
  EXPECT_EQ(pos->m_nLongShort, b.direction);
}

struct ArithCase {
  const char* name;
  std::vector<Fill> fills;
  Book expected;
};

// Fills alone (no framework: no events).
TEST(PortfolioArithmetic, FillsGiveTheBook) {
  // Closes stop at zero within the account that sent them. In the last row account 0 holds 2 and
  // account 1 holds 3; a close of 4 on account 0 takes its 2 and drops the rest, so 3 remain
  // instead of 5 - 4 = 1.
  const std::vector<ArithCase> cases = {
      {"open then over-close stops at zero", {{'0', '0', 3}, {'1', '1', 5}}, {0, 0, 0, 0, '3'}},
      {"sell open", {{'1', '0', 2}}, {0, 2, -2, 2, '3'}},
      {"sell open then buy open", {{'1', '0', 2}, {'0', '0', 2}}, {2, 2, 0, 0, '3'}},
      {"close today and earlier both take from long",
       {{'0', '0', 5}, {'1', '3', 2}, {'1', '4', 1}, {'1', '2', 1}},
       {1, 0, 1, 1, '2'}},
      {"buy close takes from short", {{'1', '0', 4}, {'0', '3', 1}}, {0, 3, -3, 3, '3'}},
      {"a close of another side changes nothing", {{'0', '0', 2}, {'9', '1', 2}}, {2, 0, 2, 2, '2'}},
      {"a negative or NaN quantity counts as nothing",
       {{'0', '0', 2}, {'0', '0', -5}, {'1', '1', std::nan("")}},
       {2, 0, 2, 2, '2'}},
      {"a close of one account does not eat another's holding",
       {{'0', '0', 2, 0}, {'0', '0', 3, 1}, {'1', '1', 4, 0}},
       {3, 0, 3, 3, '2'}},
  };
  for (const ArithCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPortfolio p(nullptr, nullptr);
    int order = 1;
    for (const Fill& f : c.fills) {
      // A new order number per fill also gives it its own trade id, so the count checked after the
      // loop covers distinct trades.
      CExecutionReport r = Report(f, 4, order++);
      p.ProcessExecutionReport(&r, false);
    }
    ExpectBook(p, c.expected);
    // Fills that move nothing, such as the NaN quantity or side '9', still leave their trade id on
    // the position.
    EXPECT_EQ(p.GetPosition(kInstrument)->m_arrTradeId.size(), c.fills.size());
  }
}

// One book is carried through the whole sequence, so each expectation depends on the steps before
// it. Rows add to their account's holding unless the fourth argument of OnPosition is true, which
// marks the first row of a new answer and drops what that account held before.
TEST(PortfolioArithmetic, BrokerSnapshotsAreNotCountedTwice) {
  CPortfolio p(nullptr, nullptr);
  // Start: the database's snapshot of two rows of one answer is summed.
  p.BeginSnapshot(0);
  CPosition a = Broker('2', 3), b = Broker('2', 2);
  // Without the fourth argument the two rows accumulate: 3 + 2 = 5.
  p.OnPosition(&a, false, false);
  p.OnPosition(&b, false, false);
  ExpectBook(p, {5, 0, 5, 5, '2'});
  // A fill after the snapshot.
  CExecutionReport close = Report({'1', '1', 2});
  p.ProcessExecutionReport(&close, false);
  ExpectBook(p, {3, 0, 3, 3, '2'});
  // The broker answers again (it already holds the fill): 3, not 3 + 3.
  CPosition again = Broker('2', 3);
  p.OnPosition(&again, false, false, true);
  ExpectBook(p, {3, 0, 3, 3, '2'});
  // Start again from the database: replaced, not added.
  p.BeginSnapshot(0);
  CPosition start = Broker('2', 3);
  p.OnPosition(&start, false, false);
  ExpectBook(p, {3, 0, 3, 3, '2'});
  // An answer that no longer holds the long leaves the short alone.
  CPosition shortOnly = Broker('3', 1);
  // The opening row clears account 0's long of 3 before it enters the short of 1, which gives a
  // net of -1.
  p.OnPosition(&shortOnly, false, false, true);
  ExpectBook(p, {0, 1, -1, 1, '3'});
  // Another account's snapshot adds to this one; its re-query replaces only its own.
  CPosition other = Broker('2', 4, 1);
  p.OnPosition(&other, false, false, true);
  // Long 4 from account 1 against short 1 from account 0 gives net 3. Holdings must stay apart per
  // account: a replacement across accounts would lose the short, and plain adding would make the
  // long 8 on the re-query.
  ExpectBook(p, {4, 1, 3, 3, '2'});
  CPosition otherAgain = Broker('2', 4, 1);
  p.OnPosition(&otherAgain, false, false, true);
  ExpectBook(p, {4, 1, 3, 3, '2'});
  // A broker row without quantity adds nothing.
  CPosition empty = Broker('2', 0);
  p.OnPosition(&empty, false, false);
  ExpectBook(p, {4, 1, 3, 3, '2'});
}

// The manager remembers per provider whether an answer is under way. A call returns true when none
// is, and a row flagged as last ends the answer, so the next row opens another.
TEST(PortfolioManagerAnswers, FirstPositionOfEachAnswerOpensIt) {
  CPortfolioManager m(nullptr);
  struct Step {
    int provider;
    bool last;
    bool opens;
  };
  const std::vector<Step> steps = {
      {0, false, true}, {0, false, false}, {0, true, false},  // one answer of three
      {0, true, true},                                        // a single-message answer
      {1, false, true}, {0, false, true},                     // providers are apart
  };
  // The steps must run in this order because each call moves the provider's state. Provider 1 ends
  // the loop with an answer still open, which the login check below relies on.
  for (const Step& s : steps) EXPECT_EQ(m.OpensPositionAnswer(s.provider, s.last), s.opens);
  // A login in the middle of an answer: the next position opens a new one.
  m.OnProviderLogin(1);
  // Without the login in between this would be false, and the rows of the new answer would be
  // added to the remains of the interrupted one.
  EXPECT_TRUE(m.OpensPositionAnswer(1, false));
}

TEST(PortfolioTransactions, FillsPerOrderAndCompletion) {
  CPortfolio p(nullptr, nullptr);
  // Both parts carry order 3 and hence trade id 30. They must count as two fills of one
  // transaction.
  CExecutionReport part1 = Report({'0', '0', 1}, 4, 3), part2 = Report({'0', '0', 1}, 4, 3);
  p.ProcessExecutionReport(&part1, false);
  p.ProcessExecutionReport(&part2, false);
  ASSERT_NE(p.GetTransaction(3), nullptr);
  EXPECT_EQ(p.m_mapTransaction.size(), 1u);
  EXPECT_FALSE(p.GetTransaction(3)->m_bComplete);
  // Type 8 ends the order without a trade: the transaction becomes complete while the quantity
  // stays at 1 + 1 = 2.
  CExecutionReport canceled = Report({'0', '0', 0}, 8, 3);
  p.ProcessExecutionReport(&canceled, false);
  EXPECT_TRUE(p.GetTransaction(3)->m_bComplete);
  EXPECT_DOUBLE_EQ(p.GetLongPosition(kInstrument), 2);  // the cancel moved nothing

  // Type 5 fills and completes the order in one report.
  CExecutionReport all = Report({'0', '0', 2}, 5, 4);
  p.ProcessExecutionReport(&all, false);
  EXPECT_TRUE(p.GetTransaction(4)->m_bComplete);
  // The two parts of order 3 and the fill of order 4 make three entries. The cancel is not
  // recorded, and the repeated trade id 30 is not merged.
  EXPECT_EQ(p.m_pTradeSeries->m_lstTradeId.size(), 3u);
}

// Parent and child refer to each other by plain pointers, so a portfolio that goes away has to
// remove itself from both neighbours or leave them dangling.
TEST(PortfolioLinks, DestructionUnlinksAndCyclesAreRefused) {
  auto parent = std::make_unique<CPortfolio>(nullptr, nullptr);
  auto child = std::make_unique<CPortfolio>(nullptr, nullptr);
  auto grandChild = std::make_unique<CPortfolio>(nullptr, nullptr);
  child->SetParent(parent.get());
  grandChild->SetParent(child.get());
  {
    // The recorder lives in its own block so that it counts just the assertion raised by the
    // refused link.
    wincompat::AssertRecorder rec;
    parent->SetParent(grandChild.get());  // would make a loop
    EXPECT_EQ(rec.count(), 1u);
  }
  EXPECT_EQ(parent->m_pParent, nullptr);
  // Removing the middle of the chain cuts both links; the grandchild is left without a parent and
  // is not moved up to the remaining one.
  child.reset();
  EXPECT_TRUE(parent->m_lstChild.empty());
  EXPECT_EQ(grandChild->m_pParent, nullptr);
  grandChild->SetParent(parent.get());
  parent.reset();
  EXPECT_EQ(grandChild->m_pParent, nullptr);
}

// Ids start at 0 and are handed out once. A portfolio keeps its id after it leaves the manager, so
// reuse would let a report for an old portfolio reach a new one.
TEST(PortfolioManagerIds, NumbersKeepCountingAcrossClear) {
  CPortfolioManager m(nullptr);
  CPortfolio a(nullptr, nullptr), b(nullptr, nullptr), c(nullptr, nullptr);
  m.Add(&a);
  m.Add(&b);
  // The repeated Add must not use up a number either, since the next newcomer is expected to get
  // 2.
  m.Add(&a);  // already numbered: ignored
  EXPECT_EQ(a.m_nPortfolioId, 0);
  EXPECT_EQ(b.m_nPortfolioId, 1);
  EXPECT_EQ(m.GetPortfolioById(1), &b);
  EXPECT_EQ(m.GetPortfolioById(-1), nullptr);
  // Clear empties the lookup but leaves the counter alone, and a and b still carry 0 and 1.
  m.Clear();
  EXPECT_EQ(m.GetPortfolioById(0), nullptr);
  m.Add(&c);
  EXPECT_EQ(c.m_nPortfolioId, 2);  // no newcomer shares an id with a survivor
  EXPECT_TRUE(m.Remove(2));
  EXPECT_FALSE(m.Remove(2));

  // Reports reach only the portfolio they name.
  m.Add(&a);  // numbered already: not entered again
  CPortfolio d(nullptr, nullptr);
  m.Add(&d);
  // The report is built after Add because the id it copies is assigned there.
  CExecutionReport mine = Report({'0', '0', 2}, 4, 1, d.m_nPortfolioId);
  CExecutionReport none = Report({'0', '0', 2}, 4, 2, -1);
  m.OnExecutionReport(&mine);
  m.OnExecutionReport(&none);
  EXPECT_DOUBLE_EQ(d.GetLongPosition(kInstrument), 2);
  EXPECT_EQ(a.GetPosition(kInstrument), nullptr);
}

// There is nothing to compare here: the test passes when the lookups and the changes run together
// without a crash or a sanitizer report.
TEST(PortfolioManagerThreads, StrategiesComeAndGoWhileReportsLookUp) {
  CPortfolioManager m(nullptr);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      for (int id = 0; id < 64; ++id) {
        // The pointer must not be dereferenced, because the main thread may already have destroyed
        // the portfolio it refers to.
        CPortfolio* p = m.GetPortfolioById(id);
        (void)p;
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    // Each round's portfolio takes the next id, 0 to 199. From round 64 on the reader's ids find
    // nothing, but its lookups still run against the changes.
    CPortfolio p(nullptr, nullptr);
    m.Add(&p);
    m.Remove(p.m_nPortfolioId);
    if (round % 50 == 0) m.Clear();
  }
  // The reader loops until it sees this flag, so it has to be set before the join.
  stop.store(true);
  reader.join();
}

// --- events ----------------------------------------------------------------

class PortfolioEventsTest : public FrameworkFixture {
 protected:
  void SetUp() override { MakeFramework(2); }

  // The event types the logger saw (67, 71, 72, 73 only), then cleared.
  std::vector<int> Events() {
    // Type 69, the execution report itself, is let through as well, so a test can see where it
    // falls among the events it caused. Clearing the journal makes each call return just what
    // happened since the previous one.
    std::vector<int> out;
    for (int t : journal_.Types())
      if (t == 67 || (t >= 71 && t <= 73) || t == 69) out.push_back(t);
    journal_.Clear();
    return out;
  }
};

// 67 announces the trade and 72 the position change; 71 and 73 follow when the position leaves or
// reaches zero. The edge is judged on the net: in the last step long 1 and short 1 are both held,
// yet it counts as closed.
TEST_F(PortfolioEventsTest, ChangedAlwaysOpenedAndClosedOnTheEdges) {
  CPortfolio p(fw_.get(), nullptr);
  struct Step {
    Fill fill;
    std::vector<int> events;
  };
  const std::vector<Step> steps = {
      {{'0', '0', 2}, {67, 72, 71}},  // from nothing to 2
      {{'0', '0', 1}, {67, 72}},      // 2 to 3
      {{'1', '1', 1}, {67, 72}},      // 3 to 2
      {{'1', '1', 2}, {67, 72, 73}},  // 2 to nothing
      {{'1', '1', 2}, {67, 72}},      // over-close of nothing: still nothing
      {{'1', '0', 1}, {67, 72, 71}},  // short 1
      {{'0', '0', 1}, {67, 72, 73}},  // long 1 against short 1: flat
  };
  int order = 1;
  for (const Step& s : steps) {
    CExecutionReport r = Report(s.fill, 4, order++);
    p.ProcessExecutionReport(&r, false);
    EXPECT_EQ(Events(), s.events) << "step " << order - 1;
  }
}

TEST_F(PortfolioEventsTest, AncestorsRecordTheTradeButItIsReportedOnce) {
  CPortfolio parent(fw_.get(), nullptr), child(fw_.get(), nullptr);
  child.SetParent(&parent);
  CExecutionReport r = Report({'0', '0', 2}, 4, 5);
  child.ProcessExecutionReport(&r, false);
  // The child sends 67, 72, 71 and the parent adds 72, 71 for its own position. A second 67 would
  // report the same trade twice.
  EXPECT_EQ(Events(), (std::vector<int>{67, 72, 71, 72, 71}));
  EXPECT_DOUBLE_EQ(parent.GetLongPosition(kInstrument), 2);
  EXPECT_EQ(parent.m_pTradeSeries->m_lstTradeId.size(), 1u);
  EXPECT_EQ(child.m_pTradeSeries->m_lstTradeId.size(), 1u);
  EXPECT_NE(child.GetTransaction(5), nullptr);
  // The parent's trade series has the trade, but the transaction stays with the portfolio that
  // received the report.
  EXPECT_EQ(parent.GetTransaction(5), nullptr);
}

TEST_F(PortfolioEventsTest, BrokerPositionsRaiseEventsOnlyWhenProcessed) {
  CPortfolio parent(fw_.get(), nullptr), child(fw_.get(), nullptr);
  child.SetParent(&parent);
  CPosition quiet = Broker('2', 3);
  // With the second argument false the position is stored silently and is not passed up to the
  // parent.
  child.OnPosition(&quiet, false, false);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(parent.GetPosition(kInstrument), nullptr);
  // Processed: this portfolio and the parent; the position was already 3.
  CPosition again = Broker('2', 3);
  child.OnPosition(&again, true, false, true);
  // The child goes from 3 to 3, which gives 72 alone; the parent goes from nothing to 3, which
  // gives 72 and 71.
  EXPECT_EQ(Events(), (std::vector<int>{72, 72, 71}));
  EXPECT_DOUBLE_EQ(child.GetLongPosition(kInstrument), 3);
  EXPECT_DOUBLE_EQ(parent.GetLongPosition(kInstrument), 3);
}

TEST_F(PortfolioEventsTest, ReportHandlerFeedsTheNamedPortfolioBeforeTheLogger) {
  CPortfolio p(fw_.get(), nullptr);
  // The handler finds the portfolio through the manager by the id in the report, so p has to be
  // added before the report is built.
  fw_->m_pPortfolioManager->Add(&p);
  CExecutionReport r = Report({'0', '0', 4}, 4, 9, p.m_nPortfolioId);
  Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<CExecutionReport>(69, 0, r);
  fw_->m_pMsgManager->DispatchAndRelease(msg);
  // The trade and position events go out at once, inside the handler.
  EXPECT_EQ(Events(), (std::vector<int>{67, 72, 71, 69}));
  EXPECT_DOUBLE_EQ(p.GetLongPosition(kInstrument), 4);
  // p is a local that ends before the framework does, so the manager must let go of it first.
  fw_->m_pPortfolioManager->Remove(p.m_nPortfolioId);
}

TEST(PortfolioText, ToStringNamesParentChildrenAndPositions) {
  CPortfolio p(nullptr, nullptr), c1(nullptr, nullptr), c2(nullptr, nullptr);
  c1.SetParent(&p);
  c2.SetParent(&p);
  CExecutionReport r = Report({'0', '0', 2});
  p.ProcessExecutionReport(&r, false);
  // The report carries the numeric instrument id alone; the text prints the string id, so it is
  // set by hand.
  p.GetPosition(kInstrument)->m_strInstrumentId = "rb1610";
  EXPECT_EQ(p.ToString(),
            "上级组合:无,下级组合:数量2,持仓:合约rb1610:持仓数量:2,多头数量:2,空头数量:0,净持仓2\r\n\r\n");
}

}  // namespace

// zelv-sanitize: asan
// The order manager: the checks and adjustments of the send road, the
// synchronous events of a send, ownership, execution reports, cancels,
// replacements and the order-list builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OrderTestSupport.h"
#include "Dealcore/basedata/Codes.h"

using namespace order_test;
namespace dc = Zelv::Dealcore;

namespace {

// Runs the order manager against a scripted broker and a logger that records events, and checks
// three traces of each call: the event numbers in order, the logged lines and the commands the
// broker received. Orders start as plain records, pass through the checks and the send, and then
// change only as the tests feed in execution reports by hand. Event, status and command counts are
// therefore exact, and clearing the log before a step limits the check to that step. Ownership is
// part of what is tested: an order that was sent and kept belongs to the manager, while a refused
// one must be deleted by the test, so a wrong delete shows up under asan.
class OrderManagerTest : public OrderFixture {
 protected:
  // The base SetUp must come first, because the accounts and the framework used here come from it.
  // Only ag1705 and IF1609 get a quote (bid, ask, lower limit, upper limit). The table row that
  // expects a market order to fail for want of a quote depends on rb1705 staying unquoted, so
  // tests that need an rb1705 price quote it themselves.
  void SetUp() override {
    OrderFixture::SetUp();
    rb_ = Instrument(p_, "rb1705", "SHFE", 1);
    ag_ = Instrument(p_, "ag1705", "SHFE", 5);
    m_ = Instrument(p_, "m1705", "DCE", 1);
    sr_ = Instrument(p_, "SR705", "CZCE", 1);
    if5_ = Instrument(p_, "IF1605", "CFFEX", 0.2);
    if9_ = Instrument(p_, "IF1609", "CFFEX", 0.2);
    sc_ = Instrument(p_, "sc1705", "INE", 0.1);
    Quote(p_, ag_, "ag1705", "SHFE", 295, 300, 200, 400);
    Quote(p_, if9_, "IF1609", "CFFEX", 2999.8, 3000, 2700, 3300);
  }
  CInstrument* Inst(const std::string& symbol) { return fw_->m_pInstrumentManager->GetInstrumentBySymbol(p_, symbol); }
  // A sent, kept order of account p_.
  COrder* SentOrder(int side = '0', int qty = 5, double price = 3500) {
    COrder* o = NewOrder("rb1705", "SHFE", side, '0', price, qty);
    // The last argument asks the manager to keep the order, so callers use the returned pointer
    // but never delete it. EXPECT is used because ASSERT cannot return from a function with a
    // result; a failed send therefore still hands back the order.
    EXPECT_TRUE(Orders()->Send(o, false, true));
    return o;
  }
  int rb_ = -1, ag_ = -1, m_ = -1, sr_ = -1, if5_ = -1, if9_ = -1, sc_ = -1;
};

// Which keys the settings object holds when a row is checked. None leaves it empty, which is not
// the same as Defaults: an off-grid sell at 101.5 becomes 101 with None but 102 with Defaults.
enum class Settings { None, Defaults, FixUp, Tick3 };

// One row holds the order as typed and the order as CheckOrder must leave it, since the check
// rewrites price, price type, time in force and open/close in place. In the rows, side '0' buys
// and '1' sells, price type '1' is market and '2' is limit, and open/close '0' opens, '1' closes
// and '3' closes today.
struct CheckCase {
  const char* name;
  const char* symbol;
  const char* exchange;
  int priceType;
  int side;
  int openClose;
  double price;
  Settings settings;
  bool ok;
  double wantPrice;
  int wantType;
  int wantTif;  // 0: not checked
  int wantOpenClose;
};

// Market prices start from the opposite side of the book and move by whole ticks. For ag1705 with
// tick 5, a buy gives 300 + 10 * 5 = 350 with the defaults and 300 + 5 * 5 = 325 without settings,
// and a sell gives 295 - 50 = 245, which is still above the lower limit of 200. For IF1609 the
// result is 3000 + 10 * 0.2 = 3002. A refused market order keeps its type and its price of 0.
TEST_F(OrderManagerTest, CheckOrderTable) {
  const CheckCase cases[] = {
      // The tick grid: truncation toward zero, then the direction rule.
      {"buy 101.5 plain", "rb1705", "SHFE", '2', '0', '0', 101.5, Settings::None, true, 101, '2', 0, '0'},
      {"buy 101.5 passive", "rb1705", "SHFE", '2', '0', '0', 101.5, Settings::Defaults, true, 101, '2', 0, '0'},
      {"sell 101.5 passive", "rb1705", "SHFE", '2', '1', '0', 101.5, Settings::Defaults, true, 102, '2', 0, '0'},
      {"buy 101.5 up", "rb1705", "SHFE", '2', '0', '0', 101.5, Settings::FixUp, true, 102, '2', 0, '0'},
      {"sell 101.5 up", "rb1705", "SHFE", '2', '1', '0', 101.5, Settings::FixUp, true, 101, '2', 0, '0'},
      {"sell 101.5 plain", "rb1705", "SHFE", '2', '1', '0', 101.5, Settings::None, true, 101, '2', 0, '0'},
      // Prices on the grid stay as given, whatever the division gives.
      {"0.6 at 0.2", "IF1609", "CFFEX", '2', '0', '0', 0.6, Settings::Defaults, true, 0.6, '2', 0, '0'},
      {"2.4 at 0.2 sell", "IF1609", "CFFEX", '2', '1', '0', 2.4, Settings::Defaults, true, 2.4, '2', 0, '0'},
      {"2.4 at 0.2 up", "IF1609", "CFFEX", '2', '0', '0', 2.4, Settings::FixUp, true, 2.4, '2', 0, '0'},
      {"2.5 at 0.2 buy", "IF1609", "CFFEX", '2', '0', '0', 2.5, Settings::Defaults, true, 2.4, '2', 0, '0'},
      {"2.5 at 0.2 sell", "IF1609", "CFFEX", '2', '1', '0', 2.5, Settings::Defaults, true, 2.6, '2', 0, '0'},
      // Exchanges that take market orders.
      {"market DCE", "m1705", "DCE", '1', '0', '0', 0, Settings::Defaults, true, 0, '1', '1', '0'},
      {"market CZCE", "SR705", "CZCE", '1', '1', '0', 0, Settings::Defaults, true, 0, '1', '1', '0'},
      {"market CFFEX this month", "IF1605", "CFFEX", '1', '0', '0', 0, Settings::Defaults, true, 0, '1', '1', '0'},
      // Market orders that become limit orders through the book: 10 ticks
      // with the defaults, 5 without the setting, capped at the limits.
      {"market SHFE defaults", "ag1705", "SHFE", '1', '0', '0', 0, Settings::Defaults, true, 350, '2', '3', '0'},
      {"market SHFE no setting", "ag1705", "SHFE", '1', '0', '0', 0, Settings::None, true, 325, '2', '3', '0'},
      {"market SHFE 3 ticks", "ag1705", "SHFE", '1', '0', '0', 0, Settings::Tick3, true, 315, '2', '3', '0'},
      {"market SHFE sell capped", "ag1705", "SHFE", '1', '1', '0', 0, Settings::Defaults, true, 245, '2', '3', '0'},
      {"market CFFEX far month", "IF1609", "CFFEX", '1', '0', '0', 0, Settings::Defaults, true, 3002, '2', '3', '0'},
      {"market SHFE no quote", "rb1705", "SHFE", '1', '0', '0', 0, Settings::Defaults, false, 0, '1', 0, '0'},
      // Close today only where the exchange tells it apart.
      {"close today SHFE", "rb1705", "SHFE", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0, '3'},
      {"close today DCE", "m1705", "DCE", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0, '1'},
      {"close today CFFEX", "IF1609", "CFFEX", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0, '1'},
      {"close today INE", "sc1705", "INE", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0, '3'},
      // The exchange of the instrument record decides, not the one typed.
      {"close today SHFE typed DCE", "rb1705", "DCE", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0, '3'},
      {"close today SHFE typed lower", "rb1705", "shfe", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0,
       '3'},
      {"close today DCE typed SHFE", "m1705", "SHFE", '2', '1', '3', 100, Settings::Defaults, true, 100, '2', 0, '1'},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh settings object, because the presence of a key can matter and not just
    // its value. A key left over from an earlier row would change the result of the next one.
    delete fw_->m_pSetting;
    fw_->m_pSetting = new Zelv::Config::CGlobalSetting;
    if (c.settings == Settings::Defaults) fw_->LoadDefaultSetting();
    if (c.settings == Settings::FixUp) fw_->m_pSetting->SetBoolSetting("FixPriceDirection", true);
    if (c.settings == Settings::Tick3) {
      fw_->m_pSetting->SetBoolSetting("UseLimitPrice", false);  // present: its value is not read
      // The fraction is dropped, not rounded: 3.7 counts as 3 ticks, so the ag1705 buy ends at 300
      // + 3 * 5 = 315, where rounding would give 320.
      fw_->m_pSetting->SetNumberSetting("MarketOrderTick", 3.7);
    }
    std::unique_ptr<COrder> o(NewOrder(c.symbol, c.exchange, c.side, c.openClose, c.price, 2, c.priceType));
    CInstrument* inst = Inst(c.symbol);
    ASSERT_NE(inst, nullptr);
    // The instrument record is passed beside the order, and its exchange decides the close-today
    // rule. That is why rb1705 typed as DCE keeps '3' while m1705 typed as SHFE is turned into
    // '1'.
    EXPECT_EQ(Orders()->CheckOrder(o.get(), inst), c.ok);
    EXPECT_NEAR(o->m_dPrice, c.wantPrice, 1e-9);
    EXPECT_EQ(o->m_nOrderPriceType, c.wantType);
    if (c.wantTif != 0) {
      EXPECT_EQ(o->m_nTimeInForce, c.wantTif);
    }
    EXPECT_EQ(o->m_nOpenClose, c.wantOpenClose);
  }
}

// In doubles 0.6 / 0.2 falls just below 3 and 2.4 / 0.2 just below 12, so plain truncation would
// lose a whole tick; the grid test has to tolerate that error. Real off-grid prices are cut toward
// zero, so -101.5 gives -101 and not -102. A tick of zero, below zero or NaN, a NaN price, or a
// quotient as large as 1e303 returns the price unchanged and reports it as on the grid, so no
// direction rule is applied afterwards.
TEST(GridPrice, EdgesOfTheGrid) {
  struct Case {
    double p, t, want;
    bool onGrid;
  } cases[] = {
      {0.6, 0.2, 0.6, true},         {2.4, 0.2, 2.4, true},     {101.5, 1, 101, false},
      {-101.5, 1, -101, false},      {3000.2, 0.2, 3000.2, true}, {3000.3, 0.2, 3000.2, false},
      {100, 0, 100, true},           {100, -1, 100, true},      {100, NAN, 100, true},
      {1e300, 1e-3, 1e300, true},    {NAN, 1, NAN, true},       {0, 0.2, 0, true},
  };
  for (const Case& c : cases) {
    bool onGrid = false;
    const double g = Zelv::Plotwork::COrderManager::GridPrice(c.p, c.t, onGrid);
    // NaN compares unequal to everything, itself included, so EXPECT_NEAR could never pass for
    // that row.
    if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(g));
    else EXPECT_NEAR(g, c.want, 1e-9) << c.p << " at " << c.t;
    EXPECT_EQ(onGrid, c.onGrid) << c.p << " at " << c.t;
  }
}

// The account holds 3 closable lots. A market close of 5 is refused with a log line, the same
// order cut to 3 passes, and a limit close of 5 passes too, so the volume check applies here to
// the market order alone. FixOrder is called directly and not through Send, so the test fills in
// the instrument id by hand.
TEST_F(OrderManagerTest, FixOrderRefusesClosingMarketOrdersAboveTheClosableVolume) {
  Position(p_, m_, "m1705", dc::posLong, 3, 0);
  std::unique_ptr<COrder> market(NewOrder("m1705", "DCE", '1', '1', 0, 5, '1'));
  market->m_InstrumentId = m_;
  EXPECT_FALSE(Orders()->FixOrder(market.get(), Inst("m1705")));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"下单量超过可平量，或仓位被冻结"});
  market->m_nQty = 3;
  EXPECT_TRUE(Orders()->FixOrder(market.get(), Inst("m1705")));
  std::unique_ptr<COrder> limit(NewOrder("m1705", "DCE", '1', '1', 2800, 5, '2'));
  limit->m_InstrumentId = m_;
  EXPECT_TRUE(Orders()->FixOrder(limit.get(), Inst("m1705")));
}

TEST_F(OrderManagerTest, SendRaisesSendPendingNewAndCommandInOrderThenHandsTheCommandOver) {
  COrder* o = SentOrder();
  EXPECT_EQ(log_.Types(), (std::vector<int>{53, 68, 54}));
  auto ev = log_.Get();
  // The events carry the caller's own order and not a copy, so a handler sees the same object that
  // Send was given. They are already in the log when Send returns, which is why no waiting is
  // needed.
  EXPECT_EQ(ev[0].ptr, o);
  EXPECT_EQ(ev[2].ptr, o);
  auto sent = broker_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].m_nCommondType, dc::cmdNew);
  EXPECT_EQ(sent[0].m_nType, dc::ertNotAcknowledged);
  EXPECT_EQ(sent[0].m_order.m_nID, 0);
  EXPECT_EQ(sent[0].m_order.m_InstrumentId, rb_);
  EXPECT_EQ(o->m_nID, 0);
  EXPECT_EQ(o->m_nStatus, dc::osPendingNew);
  // The kept order carries the key the adapter stamped.
  EXPECT_EQ(o->m_strOrigOrdId, "000000000001");
  EXPECT_EQ(o->m_nSessionId, 7);
  EXPECT_EQ(o->m_nSubmitStatus, dc::ossInsertHanded);
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 1);
  EXPECT_EQ(Orders()->GetCommandCount(), 1);

  // Sent once only.
  log_.Clear();
  // The repeat is turned down before event 53 is raised, so listeners see nothing and the log line
  // is the only trace.
  EXPECT_FALSE(Orders()->Send(o, false, true));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"不能重复发出报单"});
  EXPECT_EQ(log_.Types(), std::vector<int>{});
}

// The expected events show the order of the checks. A missing or disconnected account stops the
// send before event 53, while an earlier rejection or an unknown instrument is found only after 53
// has gone out. A listener to 53 must therefore not take it as proof that a command will follow.
// In every row the status stays 0 and the order remains the caller's to delete.
TEST_F(OrderManagerTest, RefusalsLeaveTheOrderToTheCaller) {
  struct Case {
    const char* name;
    int provider;
    const char* symbol;
    int submit;
    std::vector<std::string> lines;
    std::vector<int> types;
  } cases[] = {
      {"unknown provider", 99, "rb1705", 0, {"账号没有连接"}, {}},
      {"not connected", -3, "rb1705", 0, {"账号没有连接"}, {}},
      {"rejected before", -2, "rb1705", dc::ossRefused, {"报单在发出前已被拒绝"}, {53}},
      {"unknown instrument", -2, "zz9999", 0, {"报单合约不存在"}, {53}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // The table uses -3 as a marker for the fixture's disconnected account. The value -2 goes to
    // NewOrder unchanged, and those rows get past the connection check.
    const int provider = c.provider == -3 ? offline_ : c.provider;
    COrder* o = NewOrder(c.symbol, "SHFE", '0', '0', 3500, 1, '2', provider);
    o->m_nSubmitStatus = c.submit;
    EXPECT_FALSE(Orders()->Send(o, false, true));
    EXPECT_EQ(log_.Lines(), c.lines);
    EXPECT_EQ(log_.Types(), c.types);
    EXPECT_EQ(o->m_nStatus, 0);
    delete o;  // the caller's, once
  }
  EXPECT_TRUE(broker_->Sent().empty());
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 0);
}

TEST_F(OrderManagerTest, ProviderRefusalReportsFailureAndGivesTheOrderBack) {
  broker_->answer = [](int, const CExecutionCommond&) { return false; };
  COrder* o = NewOrder("rb1705", "SHFE", '0', '0', 3500, 1);
  EXPECT_FALSE(Orders()->Send(o, false, true));
  // Events 53, 68 and 54 have already been raised when the provider says no, so 62 is what tells
  // listeners that the send failed. The manager then undoes its own side: the status returns to 0
  // and the order is no longer kept.
  EXPECT_EQ(log_.Types(), (std::vector<int>{53, 68, 54, 62}));
  EXPECT_EQ(log_.Get().back().ptr, o);
  EXPECT_EQ(o->m_nStatus, 0);
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 0);
  ASSERT_EQ(log_.Lines().size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
  // rest of the line is left unchecked.
  EXPECT_EQ(log_.Lines()[0].rfind("报单发送失败,", 0), 0u);
  delete o;  // the caller's, once (the manager does not free it at destruction)
}

// Selling 7 against a long position of 2 from yesterday and 3 from today gives a close of 2, a
// close-today of 3 and an opening order for the remaining 7 - 2 - 3 = 2. The parts are new orders
// owned by the manager. The split order itself is freed on success, so the test must not touch it
// after the call.
TEST_F(OrderManagerTest, AutomaticOpenCloseSendsEveryPartAndOwnsThem) {
  Position(p_, rb_, "rb1705", dc::posLong, 2, 3);
  COrder* o = NewOrder("rb1705", "SHFE", '1', dc::ocAutoOpenClose, 3500, 7);
  EXPECT_TRUE(Orders()->Send(o, false, true));  // o is freed by the manager
  auto sent = broker_->Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].m_order.m_nOpenClose, '1');
  EXPECT_EQ(sent[0].m_order.m_nQty, 2);
  EXPECT_EQ(sent[1].m_order.m_nOpenClose, '3');
  EXPECT_EQ(sent[1].m_order.m_nQty, 3);
  EXPECT_EQ(sent[2].m_order.m_nOpenClose, '0');
  EXPECT_EQ(sent[2].m_order.m_nQty, 2);
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 3);

  // A part the provider refuses: false, the refused part freed by the
  // manager after its event, the split order back to the caller.
  broker_->answer = [](int n, const CExecutionCommond&) { return n != 4; };
  log_.Clear();
  COrder* again = NewOrder("rb1705", "SHFE", '1', dc::ocAutoOpenClose, 3500, 7);
  EXPECT_FALSE(Orders()->Send(again, false, true));
  EXPECT_EQ(log_.Count(62), 1);
  // One refused part does not stop the others: 3 kept before plus 2 accepted now makes 5. A false
  // result from an automatic send therefore does not mean that nothing reached the broker,
  // although the split order still goes back to the caller.
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 5);
  delete again;
}

TEST_F(OrderManagerTest, OrderNotKeptIsFreedAfterSendingAndIdsKeepCountingAfterClear) {
  COrder* o = NewOrder("rb1705", "SHFE", '0', '0', 3500, 1);
  EXPECT_TRUE(Orders()->Send(o, false, false));  // freed by the manager
  EXPECT_EQ(Orders()->GetKeptOrderCount(), 0);
  Orders()->Clear();
  COrder* next = SentOrder();
  // The order freed after sending had used number 0, and Clear does not reset the counter, so this
  // one gets 1. Starting again from 0 would give two orders of one session the same number.
  EXPECT_EQ(next->m_nID, 1);
  // Registered orders are numbered once.
  std::unique_ptr<COrder> r(NewOrder("rb1705", "SHFE", '0', '0', 3500, 1));
  Orders()->RegisterOrder(r.get());
  EXPECT_EQ(r->m_nID, 2);
  log_.Clear();
  Orders()->RegisterOrder(r.get());
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"报单已经注册，请勿重复注册，报单ID:2"});
}

// Event 61 depends on the last status in the report: it is raised when that status is given and
// differs from the new one, as in the first row, but not for -1 or for '1' followed by '1'. Event
// 58 comes last for filled, expired and canceled orders, but a rejected order gets 62 alone. Types
// with an empty list raise no order event, yet they still update the kept order.
TEST_F(OrderManagerTest, ExecutionReportsBecomeOrderEventsAndUpdateTheKeptOrder) {
  struct Case {
    int type;
    int status;
    int lastStatus;
    std::vector<int> events;
  } cases[] = {
      {dc::ertAccepted, '3', 1, {61, 55}},
      {dc::ertAccepted, '3', -1, {55}},
      {dc::ertRejected, '5', -1, {62}},
      {dc::ertPartTraded, '1', '1', {60}},
      {dc::ertAllTraded, '0', '1', {61, 59, 58}},
      {dc::ertExpired, '4', -1, {58}},
      {dc::ertCanceled, '5', -1, {57, 58}},
      {dc::ertCancelRejected, '3', -1, {63}},
      {dc::ertNotSent, '3', -1, {}},
      {dc::ertNotAcknowledged, '3', -1, {}},
      {dc::ertCancelNotAcknowledged, '3', -1, {}},
      {dc::ertModifyNotAcknowledged, '3', -1, {}},
      {dc::ertModified, '3', -1, {}},
      {dc::ertModifyRejected, '3', -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    COrder* o = SentOrder();
    log_.Clear();
    Report(*o, c.type, c.status, 2, c.lastStatus, "C77");
    std::vector<int> want = c.events;
    want.push_back(69);  // the report itself reaches the logger after its events
    EXPECT_EQ(log_.Types(), want);
    EXPECT_EQ(o->m_nStatus, c.status);
    EXPECT_EQ(o->m_CumQty, 2);
    // The leaves follow from the 5 lots that SentOrder asks for by default: 5 - 2 = 3.
    EXPECT_EQ(o->m_LeavesQty, 3);
    EXPECT_EQ(o->m_strConfirmId, "C77");
  }
}

TEST_F(OrderManagerTest, CancelOfUnsentFinishedWorkingAndRefusedOrders) {
  // Never sent: logged, and its key does not stay in the cancel set.
  std::unique_ptr<COrder> unsent(NewOrder("rb1705", "SHFE", '0', '0', 3500, 1));
  EXPECT_FALSE(Orders()->Cancel(unsent.get()));
  // The second call shows that the first one left no key behind. With a leftover key it would
  // return false silently, as for a cancel in flight, and there would be one log line instead of
  // two.
  EXPECT_FALSE(Orders()->Cancel(unsent.get()));
  auto lines = log_.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("不能撤销未发出的报单,", 0), 0u);
  EXPECT_FALSE(Orders()->IsCancelPending(*unsent));

  // Finished.
  COrder* done = SentOrder();
  Report(*done, dc::ertAllTraded, '0', 5);
  log_.Clear();
  EXPECT_FALSE(Orders()->Cancel(done));
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0].rfind("报单已经完成，不能撤销,", 0), 0u);

  // Working: one cancel in flight; a second answers false silently.
  COrder* working = SentOrder();
  Report(*working, dc::ertAccepted, '3');
  log_.Clear();
  EXPECT_TRUE(Orders()->Cancel(working));
  EXPECT_EQ(working->m_nStatus, dc::osPendingCancel);
  EXPECT_EQ(log_.Types(), std::vector<int>{68});
  auto sent = broker_->Sent();
  EXPECT_EQ(sent.back().m_nCommondType, dc::cmdCancel);
  EXPECT_EQ(sent.back().m_nType, dc::ertCancelNotAcknowledged);
  EXPECT_EQ(sent.back().m_order.m_strOrigOrdId, working->m_strOrigOrdId);
  const std::size_t count = sent.size();
  log_.Clear();
  EXPECT_FALSE(Orders()->Cancel(working));
  EXPECT_TRUE(log_.Get().empty());
  EXPECT_EQ(broker_->Sent().size(), count);
  // The broker refuses the cancel (report 11): the key leaves the set.
  Report(*working, dc::ertCancelRejected, '3');
  EXPECT_FALSE(Orders()->IsCancelPending(*working));
  // Once the refusal has taken the key out of the set, the order can be cancelled again. If the
  // key stayed, each later attempt would be answered false without any message.
  EXPECT_TRUE(Orders()->Cancel(working));
  // Canceled: the key leaves the set.
  Report(*working, dc::ertCanceled, '5');
  EXPECT_FALSE(Orders()->IsCancelPending(*working));

  // Refused by the provider at send: status back, 63 at once, key out.
  COrder* refused = SentOrder();
  Report(*refused, dc::ertAccepted, '3');
  broker_->answer = [](int, const CExecutionCommond& c) { return c.m_nCommondType != dc::cmdCancel; };
  log_.Clear();
  EXPECT_FALSE(Orders()->Cancel(refused));
  // Cancel moves the status to pending cancel before the provider answers, so a refusal has to
  // restore the earlier '3'. Event 63 is raised inside the call because no report will come from
  // the broker for a cancel it never took.
  EXPECT_EQ(refused->m_nStatus, '3');
  EXPECT_EQ(log_.Types(), (std::vector<int>{68, 63}));
  EXPECT_EQ(log_.Get().back().ptr, refused);
  EXPECT_FALSE(Orders()->IsCancelPending(*refused));
}

TEST_F(OrderManagerTest, TradeDisconnectionAndClearEmptyTheCancelSet) {
  COrder* o = SentOrder();
  Report(*o, dc::ertAccepted, '3');
  ASSERT_TRUE(Orders()->Cancel(o));
  EXPECT_TRUE(Orders()->IsCancelPending(*o));
  dc::CAccountData account;
  account.m_nProviderId = p2_;
  // The direct call for another account shows that keys are removed per account. The message 52
  // that follows goes through the dispatcher instead, which also shows that the order manager is
  // registered for it.
  Orders()->OnTradeDisconnected(&account);
  EXPECT_TRUE(Orders()->IsCancelPending(*o));  // another account's
  CMsg* msg = CMsg::Emplace<dc::CAccountData>(52, 0);
  Zelv::Plotwork::RecordOf<dc::CAccountData>(msg)->m_nProviderId = p_;
  fw_->m_pMsgManager->DispatchAndRelease(msg);
  EXPECT_FALSE(Orders()->IsCancelPending(*o));
  // The first cancel left the order at pending cancel, so it is set back to a working status by
  // hand before the second one.
  o->m_nStatus = '3';
  ASSERT_TRUE(Orders()->Cancel(o));
  fw_->Clear();
  // The order is read again here, so the test relies on it still being alive after the framework's
  // Clear. The next number stays 1, since one order has been sent and the counter is not reset.
  EXPECT_FALSE(Orders()->IsCancelPending(*o));
  EXPECT_EQ(Orders()->GetNextOrderId(), 1);
}

// ReplaceOrder sends only the cancel; the new order goes out while the canceled report is being
// handled. Its quantity is the replacement's quantity less what the old order traded: 3 - 1 = 2
// lots in the second row, and nothing in the third, where 4 traded exceeds 2.
TEST_F(OrderManagerTest, ReplaceCancelsThenSendsTheRestOfTheReplacement) {
  struct Case {
    const char* name;
    int replacementQty;
    int traded;
    int wantQty;  // 0: nothing sent
  } cases[] = {
      {"untraded", 3, 0, 3},
      {"after a partial fill", 3, 1, 2},
      {"filled beyond the replacement", 2, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COrder* o = SentOrder('0', 5, 3500);
    Report(*o, dc::ertAccepted, '3');
    std::unique_ptr<COrder> repl(NewOrder("rb1705", "SHFE", '0', '0', 3501, c.replacementQty));
    log_.Clear();
    // The replacement stays with the test's unique_ptr, which frees it at the end of each round,
    // so the manager must work from its own copy and never delete the one passed in.
    ASSERT_TRUE(Orders()->ReplaceOrder(o, repl.get(), nullptr, true));
    EXPECT_EQ(log_.Types(), (std::vector<int>{68, 64}));
    EXPECT_EQ(Orders()->GetReplaceOrderCount(p_), 1);
    // A second replacement of the same order while the cancel is in flight.
    EXPECT_FALSE(Orders()->ReplaceOrder(o, repl.get(), nullptr, true));

    const std::size_t before = broker_->Sent().size();
    log_.Clear();
    Report(*o, dc::ertCanceled, '5', c.traded);
    // The replacement's own 53, 68 and 54 are nested inside the handling of the old order's
    // report, so they come before its closing 58 and 69. Event 65 takes the place of the 57 that a
    // plain cancel raises.
    std::vector<int> want = c.wantQty > 0 ? std::vector<int>{65, 66, 53, 68, 54, 58, 69} : std::vector<int>{65, 58, 69};
    EXPECT_EQ(log_.Types(), want);
    auto sent = broker_->Sent();
    ASSERT_EQ(sent.size(), before + (c.wantQty > 0 ? 1 : 0));
    if (c.wantQty > 0) {
      EXPECT_EQ(sent.back().m_nCommondType, dc::cmdNew);
      EXPECT_EQ(sent.back().m_order.m_nQty, c.wantQty);
      EXPECT_EQ(sent.back().m_order.m_dPrice, 3501);
      EXPECT_NE(sent.back().m_order.m_nID, o->m_nID);  // numbered afresh
    }
    EXPECT_EQ(Orders()->GetReplaceOrderCount(p_), 0);
  }
}

TEST_F(OrderManagerTest, ReplaceRefusals) {
  // Sent, not yet answered.
  COrder* pending = SentOrder();
  // A replacement needs an order the broker has already answered. The status here is still pending
  // new, so the call is refused before a replacement is recorded.
  EXPECT_FALSE(Orders()->ReplaceOrder(pending, nullptr, nullptr, true));
  // A cancel the provider refuses: no replacement, no 64.
  COrder* o = SentOrder();
  Report(*o, dc::ertAccepted, '3');
  broker_->answer = [](int, const CExecutionCommond& c) { return c.m_nCommondType != dc::cmdCancel; };
  std::unique_ptr<COrder> repl(NewOrder("rb1705", "SHFE", '0', '0', 3501, 3));
  log_.Clear();
  EXPECT_FALSE(Orders()->ReplaceOrder(o, repl.get(), nullptr, true));
  EXPECT_EQ(log_.Count(64), 0);
  EXPECT_EQ(Orders()->GetReplaceOrderCount(p_), 0);
  // A replacement of an unknown instrument.
  broker_->answer = nullptr;
  std::unique_ptr<COrder> bad(NewOrder("zz9999", "SHFE", '0', '0', 1, 3));
  log_.Clear();
  // The broker accepts cancels again at this point, so only the unknown instrument can cause the
  // refusal.
  EXPECT_FALSE(Orders()->ReplaceOrder(o, bad.get(), nullptr, true));
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"报单合约不存在"});
}

// The old order may finish before its cancel takes effect. The waiting replacement must then be
// dropped and the cancel key removed, because the canceled report that would have used them up no
// longer comes.
TEST_F(OrderManagerTest, PendingReplacementIsDroppedWhenItsOrderFinishesOtherwise) {
  for (int type : {dc::ertAllTraded, dc::ertExpired, dc::ertRejected}) {
    SCOPED_TRACE(type);
    COrder* o = SentOrder();
    Report(*o, dc::ertAccepted, '3');
    std::unique_ptr<COrder> repl(NewOrder("rb1705", "SHFE", '0', '0', 3501, 3));
    ASSERT_TRUE(Orders()->ReplaceOrder(o, repl.get(), nullptr, true));
    Report(*o, type, type == dc::ertAllTraded ? '0' : (type == dc::ertExpired ? '4' : '5'), 0);
    EXPECT_EQ(Orders()->GetReplaceOrderCount(p_), 0);
    EXPECT_FALSE(Orders()->IsCancelPending(*o));
  }
}

TEST_F(OrderManagerTest, OrderListForConnectedProvidersOnly) {
  std::vector<int> providers{p_, -1, offline_, p2_, 99};
  std::vector<COrder*> orders{reinterpret_cast<COrder*>(0x1)};  // emptied, not freed
  // Accounts that are unknown or offline are skipped without an error, so the list may be shorter
  // than the provider list. The old entry is an invalid pointer on purpose: freeing or reading it
  // would crash. The caller owns the orders that come back.
  fw_->CreateOrderList(5, 3500, '0', false, '0', 4, Inst("rb1705"), false, '1', 0, '2', providers, orders);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0]->m_nProviderId, p_);
  EXPECT_EQ(orders[1]->m_nProviderId, p2_);
  EXPECT_EQ(orders[0]->m_strInstrumentID, "rb1705");
  EXPECT_EQ(orders[0]->m_nQty, 4);
  for (COrder* o : orders) delete o;
  // Automatic: one order per part, none above the quantity asked.
  Position(p_, rb_, "rb1705", dc::posLong, 2, 9);
  orders.clear();
  std::vector<int> one{p_};
  fw_->CreateOrderList(5, 3500, '1', true, '0', 4, Inst("rb1705"), false, '1', 0, '2', one, orders);
  // Yesterday's 2 lots are used first and today's part is cut to what is left, 4 - 2 = 2 of the 9
  // available. Nothing remains to open, so there is no third order.
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0]->m_nOpenClose, '1');
  EXPECT_EQ(orders[0]->m_nQty, 2);
  EXPECT_EQ(orders[1]->m_nOpenClose, '3');
  EXPECT_EQ(orders[1]->m_nQty, 2);
  for (COrder* o : orders) delete o;
}

TEST_F(OrderManagerTest, CloseReverseAndLockOrdersFromPositions) {
  Quote(p_, rb_, "rb1705", "SHFE", 100, 101, 0, 0);
  CPosition pos;
  pos.m_nProviderId = p_;
  pos.m_nInstrumentId = rb_;
  pos.m_strInstrumentId = "rb1705";
  pos.m_strExchangeId = "SHFE";
  pos.m_nLongShort = dc::posLong;
  pos.m_nHedgeFlag = '1';
  pos.m_nYdPosition = 3;
  pos.m_nTodayPosition = 5;
  std::vector<COrder*> orders;
  for (double fraction : {0.5, 1.5, -0.2}) {
    ASSERT_TRUE(Orders()->CreateCloseOrder(&pos, false, 0, fraction, orders, nullptr));
    // Each part is scaled and truncated on its own: half of 3 gives 1 and half of 5 gives 2. The
    // fractions 1.5 and -0.2 lie outside the valid range and close the whole position, 3 and 5.
    const int yd = fraction == 0.5 ? 1 : 3, td = fraction == 0.5 ? 2 : 5;
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]->m_nSide, '1');
    EXPECT_EQ(orders[0]->m_nOpenClose, '1');
    EXPECT_EQ(orders[0]->m_nQty, yd);
    EXPECT_EQ(orders[1]->m_nOpenClose, '3');
    EXPECT_EQ(orders[1]->m_nQty, td);
    EXPECT_EQ(orders[0]->m_dPrice, 100);
    for (COrder* o : orders) delete o;
    orders.clear();
  }

  // Reverse: only this call's closes count; an order already in the vector
  // stays.
  pos.m_nYdPosition = 2;
  pos.m_nTodayPosition = 3;
  pos.m_nTotalPosition = 5;
  COrder* earlier = NewOrder("rb1705", "SHFE", '0', '0', 1, 9);
  orders.push_back(earlier);
  ASSERT_TRUE(Orders()->CreateReverseOrder(&pos, false, 0, 0, orders, nullptr));
  // Unlike CreateOrderList, this call appends to the vector. The earlier order of 9 lots must not
  // enter the sum, so the new opening order is for 2 + 3 = 5 and not 14.
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(orders[0], earlier);
  EXPECT_EQ(orders[1]->m_nQty, 2);
  EXPECT_EQ(orders[2]->m_nQty, 3);
  EXPECT_EQ(orders[3]->m_nSide, '1');
  EXPECT_EQ(orders[3]->m_nOpenClose, '0');
  EXPECT_EQ(orders[3]->m_nQty, 5);
  for (std::size_t i = 1; i < orders.size(); ++i) delete orders[i];
  orders.resize(1);
  // No opening price (100 ticks down from 100): the closes are taken back.
  EXPECT_FALSE(Orders()->CreateReverseOrder(&pos, false, 100, 0, orders, nullptr));
  // A failed call leaves the vector as it found it. The closes it had already built are removed,
  // so a caller cannot send half of a reversal by mistake.
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], earlier);
  delete earlier;
  orders.clear();

  // Lock: the opposite side opens the whole position; a net position none.
  pos.m_nTotalPosition = 7;
  std::unique_ptr<COrder> lock(Orders()->CreateLockOrder(&pos, false, 0, nullptr));
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->m_nSide, '1');
  EXPECT_EQ(lock->m_nOpenClose, '0');
  // The quantity comes from the total of 7, not from the sum of the yesterday and today fields,
  // which is still 5.
  EXPECT_EQ(lock->m_nQty, 7);
  pos.m_nLongShort = dc::posNet;
  EXPECT_EQ(Orders()->CreateLockOrder(&pos, false, 0, nullptr), nullptr);

  // A stock position needs two available lots.
  const int stock = Instrument(p_, "600000", "SSE", 0.01, ':');
  Quote(p_, stock, "600000", "SSE", 10, 10.01, 0, 0);
  CPosition s(pos);
  s.m_nInstrumentId = stock;
  s.m_nLongShort = dc::posLong;
  s.m_nTodayPosition = 1;
  s.m_nYdPosition = 1;
  s.m_dCloseVolume = 0;
  // The stock has a quote, and the total copied from the futures position is still 7, so neither a
  // missing price nor the total explains the refusal. The vector stays empty.
  EXPECT_FALSE(Orders()->CreateCloseOrder(&s, false, 0, 1, orders, nullptr));
  EXPECT_EQ(orders.size(), 0u);
}

// Buys start at the ask and sells at the bid, and ticks push the price toward a quicker fill. Nine
// ticks would give 110 and 91, which the limits hold at 104 and 95. The text form takes its
// decimals from the tick, one for 0.2 and none for 1, and an unknown instrument gives an empty
// string.
TEST_F(OrderManagerTest, OrderPriceMovesByTicksWithinTheLimits) {
  Quote(p_, rb_, "rb1705", "SHFE", 100, 101, 95, 104);
  EXPECT_EQ(Orders()->GetOrderPrice(rb_, true, false, 0, nullptr), 101);
  EXPECT_EQ(Orders()->GetOrderPrice(rb_, false, false, 0, nullptr), 100);
  EXPECT_EQ(Orders()->GetOrderPrice(rb_, true, false, 2, nullptr), 103);
  EXPECT_EQ(Orders()->GetOrderPrice(rb_, true, false, 9, nullptr), 104);
  EXPECT_EQ(Orders()->GetOrderPrice(rb_, false, false, 9, nullptr), 95);
  EXPECT_EQ(Orders()->FormatOrderPrice(if9_, 3000.2, nullptr), "3000.2");
  EXPECT_EQ(Orders()->FormatOrderPrice(rb_, 3000.2, nullptr), "3000");
  EXPECT_EQ(Orders()->FormatOrderPrice(-1, 1, nullptr), "");
}

}  // namespace

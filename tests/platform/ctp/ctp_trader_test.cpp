// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include "TraderRecorder.h"

using namespace simtest;
using simbroker::Reject;
using simbroker::Req;
using simbroker::Rule;

namespace {

// Exercises the trader API against a simulated broker: login, queries, settlement, order life,
// refusals, disconnects and release. A test prepares the world, calls Connect and Login, sends a
// request and then reads what the recorder noted. Rules added to the engine script the next
// matching request, and a fake clock drives reconnects and rate limits. Login keeps the answer
// because cancels need its front and session numbers. Waiting for the engine to go idle comes
// before any check that something did not arrive.
class CtpTrader : public ::testing::Test {
 protected:
  explicit CtpTrader(simbroker::Engine::Options options = {}) : world(options) {}
  void TearDown() override { Close(); }

  // Left to each test instead of SetUp, so that accounts and positions can be set first. It waits
  // for a first connection, so a test that connects again clears the recorder beforehand;
  // otherwise the old record would end the wait early.
  void Connect() {
    api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
    api->RegisterSpi(&spi);
    std::string front = world.front;
    api->RegisterFront(front.data());
    api->SubscribePublicTopic(THOST_TERT_QUICK);
    api->SubscribePrivateTopic(THOST_TERT_QUICK);
    api->Init();
    ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
  }
  // A failed ASSERT in a helper leaves the helper but not the test that called it, so later checks
  // may still run with an empty login record.
  void Login() {
    auto f = MakeLogin();
    ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
    ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
    auto e = spi.Named("OnRspUserLogin").back();
    ASSERT_EQ(0, e.errorId);
    login = e.As<CThostFtdcRspUserLoginField>();
  }
  // May be called twice: the null pointer marks a session that is already closed. Tests that
  // release the API themselves set it to null too, which keeps TearDown from releasing it again.
  void Close() {
    if (!api) return;
    api->RegisterSpi(nullptr);
    api->Release();
    api = nullptr;
  }
  bool Idle() { return world.engine->WaitIdle(); }
  std::vector<CThostFtdcOrderField> OrderReturns() {
    std::vector<CThostFtdcOrderField> out;
    for (auto& e : spi.Named("OnRtnOrder")) out.push_back(e.As<CThostFtdcOrderField>());
    return out;
  }
  // The names of the order and trade returns in arrival order ("O<status>" / "T<volume>").
  std::vector<std::string> ReturnSequence() {
    std::vector<std::string> out;
    for (auto& e : spi.Events()) {
      if (e.name == "OnRtnOrder") out.push_back(std::string("O") + e.As<CThostFtdcOrderField>().OrderStatus);
      if (e.name == "OnRtnTrade") out.push_back("T" + std::to_string(e.As<CThostFtdcTradeField>().Volume));
    }
    return out;
  }

  SimWorld world;
  TraderRecorder<CThostFtdcTraderSpi> spi;
  CThostFtdcTraderApi* api = nullptr;
  CThostFtdcRspUserLoginField login{};
};

TEST_F(CtpTrader, LoginChecksUserAndPasswordAndNeverLogsThePassword) {
  struct Case {
    const char* user;
    const char* password;
    bool ok;
  } cases[] = {{kUser, kPassword, true}, {kUser, "wrong-pass", false}, {"nobody", kPassword, false}};
  // The value does not fit in 32 bits, so the text expected below also shows that the largest
  // order reference is not cut on its way.
  world.engine->EditAccount(kBroker, kUser, [](simbroker::Account& a) { a.maxOrderRef = 123456789012; });
  for (auto& c : cases) {
    SCOPED_TRACE(c.password);
    spi.Clear();
    Connect();
    auto f = MakeLogin(c.password);
    simbroker::Put(f.UserID, c.user);
    // Wrong credentials do not show in the return value. The request is accepted with 0 and the
    // refusal comes in the login answer.
    ASSERT_EQ(0, api->ReqUserLogin(&f, 7));
    ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
    auto e = spi.Named("OnRspUserLogin")[0];
    EXPECT_TRUE(e.last);
    EXPECT_EQ(7, e.requestId);
    EXPECT_EQ(c.ok, e.errorId == 0);
    if (c.ok) {
      auto r = e.As<CThostFtdcRspUserLoginField>();
      EXPECT_STREQ("20250610", r.TradingDay);
      EXPECT_STREQ("123456789012", r.MaxOrderRef);
      EXPECT_GT(r.FrontID, 0);
      EXPECT_STREQ("10:00:00", r.SHFETime);
      // A second login on the same session is an error answer.
      ASSERT_EQ(0, api->ReqUserLogin(&f, 8));
      ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 2));
      EXPECT_NE(0, spi.Named("OnRspUserLogin")[1].errorId);
    }
    Close();
  }
  auto log = world.engine->RequestLog();
  // An empty log would let the loop below pass without having looked at anything.
  ASSERT_FALSE(log.empty());
  for (auto& entry : log) {
    EXPECT_FALSE(Contains(entry.record, kPassword));
    EXPECT_FALSE(Contains(entry.record, "wrong-pass"));
  }
}

TEST_F(CtpTrader, RequestBeforeLoginGetsAnErrorAnswer) {
  Connect();
  CThostFtdcQryInstrumentField q{};
  // The call succeeds although nobody is logged in. The error comes as an answer with a null
  // record, so a handler must look at the error before it touches the record.
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 3));
  ASSERT_TRUE(spi.WaitLast("OnRspQryInstrument"));
  auto e = spi.Named("OnRspQryInstrument");
  ASSERT_EQ(1u, e.size());
  EXPECT_FALSE(e[0].hasRecord);
  EXPECT_NE(0, e[0].errorId);
  EXPECT_EQ(3, e[0].requestId);
}

TEST_F(CtpTrader, QueriesAnswerInRecordsWithIsLastOnTheLastAndEmptyAnswersWithANullRecord) {
  // Removes the trading parameters so that this query has nothing to return. Empty results still
  // get one callback, with a null record, the last flag set and no error.
  world.engine->EditAccount(kBroker, kUser, [](simbroker::Account& a) { a.tradingParams.reset(); });
  Connect();
  Login();
  CThostFtdcQryInstrumentField qi{};
  ASSERT_EQ(0, api->ReqQryInstrument(&qi, 10));
  CThostFtdcQryInvestorPositionCombineDetailField qc{};
  ASSERT_EQ(0, api->ReqQryInvestorPositionCombineDetail(&qc, 11));
  CThostFtdcQryBrokerTradingParamsField qp{};
  ASSERT_EQ(0, api->ReqQryBrokerTradingParams(&qp, 12));
  CThostFtdcQryTradingAccountField qa{};
  ASSERT_EQ(0, api->ReqQryTradingAccount(&qa, 13));
  ASSERT_TRUE(Idle());

  auto inst = spi.Named("OnRspQryInstrument");
  ASSERT_EQ(3u, inst.size());
  for (std::size_t k = 0; k < inst.size(); ++k) {
    // With three instruments the flag is false for k = 0 and 1 and true for k = 2.
    EXPECT_EQ(k + 1 == inst.size(), inst[k].last);
    EXPECT_TRUE(inst[k].hasRecord);
  }
  EXPECT_STREQ("IF2507", inst[2].As<CThostFtdcInstrumentField>().InstrumentID);
  EXPECT_DOUBLE_EQ(0.2, inst[2].As<CThostFtdcInstrumentField>().PriceTick);
  for (const char* name : {"OnRspQryInvestorPositionCombineDetail", "OnRspQryBrokerTradingParams"}) {
    auto e = spi.Named(name);
    ASSERT_EQ(1u, e.size()) << name;
    EXPECT_FALSE(e[0].hasRecord) << name;
    EXPECT_TRUE(e[0].last) << name;
    EXPECT_EQ(0, e[0].errorId) << name;
  }
  auto acc = spi.Named("OnRspQryTradingAccount");
  ASSERT_EQ(1u, acc.size());
  EXPECT_DOUBLE_EQ(1000000, acc[0].As<CThostFtdcTradingAccountField>().Available);
  EXPECT_STREQ(kUser, acc[0].As<CThostFtdcTradingAccountField>().AccountID);
}

TEST_F(CtpTrader, SettlementTextComesInPiecesOf500BytesThatJoinToTheText) {
  std::string text;
  for (int i = 0; text.size() < 1234; ++i) text += "\xbd\xe1\xcb\xe3 line " + std::to_string(i) + "\r\n";
  // 1234 bytes split into 500, 500 and 234, so the test has two full pieces and a shorter last
  // one. The cut is by bytes and may fall in the middle of a line, so a reader has to join the
  // pieces before using the text.
  text.resize(1234);
  world.engine->EditAccount(kBroker, kUser, [&](simbroker::Account& a) { a.settlementText = text; });
  Connect();
  Login();
  CThostFtdcQrySettlementInfoField q{};
  ASSERT_EQ(0, api->ReqQrySettlementInfo(&q, 5));
  ASSERT_TRUE(spi.WaitLast("OnRspQrySettlementInfo"));
  auto e = spi.Named("OnRspQrySettlementInfo");
  ASSERT_EQ(3u, e.size());
  std::string joined;
  for (std::size_t k = 0; k < e.size(); ++k) {
    auto r = e[k].As<CThostFtdcSettlementInfoField>();
    EXPECT_EQ(static_cast<int>(k + 1), r.SequenceNo);
    EXPECT_EQ(k < 2 ? 500u : 234u, std::strlen(r.Content));
    joined += r.Content;
  }
  EXPECT_EQ(text, joined);
}

TEST_F(CtpTrader, SettlementConfirmationStateAndConfirmDateIsTheTradingDay) {
  struct Case {
    const char* stored;
    bool hasRecord;
  } cases[] = {{"", false}, {"20250606", true}, {"20250610", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.stored);
    world.engine->EditAccount(kBroker, kUser, [&](simbroker::Account& a) { a.confirmDate = c.stored; });
    spi.Clear();
    Connect();
    Login();
    CThostFtdcQrySettlementInfoConfirmField q{};
    ASSERT_EQ(0, api->ReqQrySettlementInfoConfirm(&q, 1));
    ASSERT_TRUE(spi.WaitLast("OnRspQrySettlementInfoConfirm"));
    auto e = spi.Named("OnRspQrySettlementInfoConfirm");
    ASSERT_EQ(1u, e.size());
    // A record alone does not mean that today is confirmed: 20250606 also comes back as a record.
    // The date has to be compared with the trading day.
    EXPECT_EQ(c.hasRecord, e[0].hasRecord);
    if (c.hasRecord) {
      EXPECT_STREQ(c.stored, e[0].As<CThostFtdcSettlementInfoConfirmField>().ConfirmDate);
    }
    Close();
  }
  // Confirming in the night session: the confirmation belongs to the next
  // trading day (the day follows the clock from here).
  world.engine->SetTradingDay("");
  world.clock.SetLocal(2025, 6, 10, 21, 30, 0);
  spi.Clear();
  Connect();
  Login();
  // The request carries no date, so the one in the answer comes from the broker: 21:30 on 10 June
  // counts as 20250611.
  CThostFtdcSettlementInfoConfirmField c{};
  ASSERT_EQ(0, api->ReqSettlementInfoConfirm(&c, 2));
  ASSERT_TRUE(spi.WaitLast("OnRspSettlementInfoConfirm"));
  auto e = spi.Named("OnRspSettlementInfoConfirm")[0];
  EXPECT_TRUE(e.hasInfo);
  EXPECT_EQ(0, e.errorId);
  EXPECT_STREQ("20250611", e.As<CThostFtdcSettlementInfoConfirmField>().ConfirmDate);
}

TEST_F(CtpTrader, AcceptedOrderFillsInPartsAndTheTradeCanComeFirst) {
  struct Case {
    // Each partial fill yields an order return and a trade return, and this flag swaps the two.
    // Code under test must therefore cope with a trade whose order still shows the older volume.
    bool tradeFirst;
    std::vector<std::string> sequence;
  } cases[] = {{false, {"Oa", "O3", "O1", "T2", "O0", "T3"}}, {true, {"Oa", "O3", "T2", "O1", "T3", "O0"}}};
  Connect();
  Login();
  int ref = 1;
  for (auto& c : cases) {
    SCOPED_TRACE(c.tradeFirst);
    spi.Clear();
    Rule r;
    r.kind = Req::OrderInsert;
    // Fills of 2 and 3 use up the order of 5. After the first the order shows 2 traded and 3 left,
    // after the second 0 left. The fills come from the rule and not from the market.
    r.fills = {2, 3};
    r.tradeFirst = c.tradeFirst;
    world.engine->AddRule(r);
    // Both cases run in one session, where a repeated reference is refused, so the counter goes on
    // from case to case.
    auto f = MakeInsert("rb2510", '0', '0', 3490, 5, std::to_string(ref++).c_str());
    ASSERT_EQ(0, api->ReqOrderInsert(&f, 20));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(c.sequence, ReturnSequence());
    auto orders = OrderReturns();
    ASSERT_EQ(4u, orders.size());
    EXPECT_EQ('0', orders[0].OrderSubmitStatus);
    // The first return comes before the exchange has numbered the order. Until the second one it
    // can be recognised by front, session and reference, but not by its exchange id.
    EXPECT_STREQ("", orders[0].OrderSysID);
    EXPECT_EQ('3', orders[1].OrderSubmitStatus);
    EXPECT_STRNE("", orders[1].OrderSysID);
    EXPECT_EQ(login.FrontID, orders[1].FrontID);
    EXPECT_EQ(login.SessionID, orders[1].SessionID);
    EXPECT_EQ(2, orders[2].VolumeTraded);
    EXPECT_EQ(3, orders[2].VolumeTotal);
    EXPECT_EQ(0, orders[3].VolumeTotal);
    for (auto& e : spi.Named("OnRtnTrade")) {
      auto t = e.As<CThostFtdcTradeField>();
      EXPECT_STREQ(orders[1].OrderSysID, t.OrderSysID);
      EXPECT_DOUBLE_EQ(3490, t.Price);
    }
  }
  auto pos = world.engine->Positions(kUser);
  ASSERT_EQ(1u, pos.size());
  // Two cases of 5 contracts each add up to one position of 10.
  EXPECT_EQ(10, pos[0].position);
  EXPECT_EQ(10, pos[0].todayPosition);
}

TEST_F(CtpTrader, LimitOrdersFillAgainstTheMarket) {
  Connect();
  Login();
  auto f = MakeInsert("m2509", '0', '0', 2995, 2, "1");  // below the ask: rests
  ASSERT_EQ(0, api->ReqOrderInsert(&f, 1));
  ASSERT_TRUE(Idle());
  EXPECT_EQ((std::vector<std::string>{"Oa", "O3"}), ReturnSequence());
  // The arguments are last, bid and ask. An ask of 2995 equals the resting buy limit, and that is
  // enough to fill it.
  world.engine->SetMarket("m2509", 2994, 2993, 2995);  // the ask reaches the limit
  ASSERT_TRUE(Idle());
  EXPECT_EQ((std::vector<std::string>{"Oa", "O3", "O0", "T2"}), ReturnSequence());
  auto sell = MakeInsert("m2509", '1', '1', 2990, 2, "2");  // marketable: fills at once at the bid
  ASSERT_EQ(0, api->ReqOrderInsert(&sell, 2));
  ASSERT_TRUE(Idle());
  auto trades = spi.Named("OnRtnTrade");
  ASSERT_EQ(2u, trades.size());
  // The sell limit was 2990, but the fill takes the better bid of 2993.
  EXPECT_DOUBLE_EQ(2993, trades[1].As<CThostFtdcTradeField>().Price);
  EXPECT_TRUE(world.engine->Positions(kUser)[0].position == 0);
}

TEST_F(CtpTrader, CancelByReferenceOrByExchangeIdAndCancelOfFinishedOrUnknownOrders) {
  Connect();
  Login();
  for (const char* ref : {"1", "2"}) {
    auto f = MakeInsert("rb2510", '0', '0', 3480, 1, ref);
    ASSERT_EQ(0, api->ReqOrderInsert(&f, 1));
  }
  ASSERT_TRUE(Idle());
  auto orders = OrderReturns();
  ASSERT_EQ(4u, orders.size());
  // Each insert yields two returns, so the fourth belongs to the second order and carries its
  // exchange id. The copy is a string of its own because the table below keeps a pointer into it.
  std::string sys2 = orders[3].OrderSysID;
  spi.Clear();

  struct Case {
    const char* ref;
    const char* sysId;
    bool ok;
  } cases[] = {
      {"1", "", true},              // by front, session and reference
      {"", sys2.c_str(), true},     // by exchange and exchange order id
      {"1", "", false},             // already cancelled
      {"99", "", false},            // unknown
  };
  // The order of the rows matters: the third row expects a failure because the first has already
  // cancelled order 1.
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.ref) + "/" + c.sysId);
    spi.Clear();
    CThostFtdcInputOrderActionField a{};
    simbroker::Put(a.BrokerID, kBroker);
    simbroker::Put(a.InvestorID, kUser);
    simbroker::Put(a.OrderRef, c.ref);
    a.FrontID = login.FrontID;
    a.SessionID = login.SessionID;
    // The exchange is filled in along with the exchange order id, while the other rows leave both
    // empty and rely on front, session and reference.
    if (*c.sysId) simbroker::Put(a.ExchangeID, "SHFE");
    simbroker::Put(a.OrderSysID, c.sysId);
    a.ActionFlag = '0';
    ASSERT_EQ(0, api->ReqOrderAction(&a, 30));
    ASSERT_TRUE(Idle());
    if (c.ok) {
      auto o = OrderReturns();
      ASSERT_EQ(1u, o.size());
      EXPECT_EQ('5', o[0].OrderStatus);
      EXPECT_EQ('3', o[0].OrderSubmitStatus);
      EXPECT_TRUE(spi.Named("OnRspOrderAction").empty());
    } else {
      // A failed cancel leaves the order without a new return. It is reported twice instead, once
      // as the answer with the request id and once as an error return, so a handler for both sees
      // the same failure two times.
      EXPECT_TRUE(OrderReturns().empty());
      auto rsp = spi.Named("OnRspOrderAction");
      ASSERT_EQ(1u, rsp.size());
      EXPECT_NE(0, rsp[0].errorId);
      EXPECT_EQ(30, rsp[0].requestId);
      auto err = spi.Named("OnErrRtnOrderAction");
      ASSERT_EQ(1u, err.size());
      EXPECT_NE(0, err[0].errorId);
    }
  }
}

TEST_F(CtpTrader, RejectStylesAnswerPlusErrorReturnOrOrderReturnWithSubmitStatus4) {
  Connect();
  Login();
  for (Reject style : {Reject::Answer, Reject::Return}) {
    SCOPED_TRACE(static_cast<int>(style));
    spi.Clear();
    Rule r;
    r.kind = Req::OrderInsert;
    r.reject = style;
    r.error = {77, "scripted"};
    world.engine->AddRule(r);
    auto f = MakeInsert("rb2510", '0', '0', 3490, 1, style == Reject::Answer ? "10" : "11");
    ASSERT_EQ(0, api->ReqOrderInsert(&f, 40));
    ASSERT_TRUE(Idle());
    if (style == Reject::Answer) {
      // The whole list of callbacks is compared, so an additional order return would fail the
      // test. In the other style the refusal arrives solely as an order return, with no answer
      // that carries the request id.
      EXPECT_EQ((std::vector<std::string>{"OnRspOrderInsert", "OnErrRtnOrderInsert"}), spi.Names());
      auto e = spi.Named("OnRspOrderInsert")[0];
      EXPECT_EQ(77, e.errorId);
      EXPECT_EQ(40, e.requestId);
      EXPECT_STREQ("10", e.As<CThostFtdcInputOrderField>().OrderRef);
    } else {
      EXPECT_EQ((std::vector<std::string>{"OnRtnOrder"}), spi.Names());
      auto o = OrderReturns()[0];
      EXPECT_EQ('5', o.OrderStatus);
      EXPECT_EQ('4', o.OrderSubmitStatus);
      EXPECT_STREQ("scripted", o.StatusMsg);
    }
  }
  // The rule was one-shot: the next insert is accepted.
  spi.Clear();
  auto f = MakeInsert("rb2510", '0', '0', 3490, 1, "12");
  ASSERT_EQ(0, api->ReqOrderInsert(&f, 41));
  ASSERT_TRUE(Idle());
  EXPECT_EQ('3', OrderReturns().back().OrderStatus);
}

TEST_F(CtpTrader, BrokerChecksOfInserts) {
  // The positions are in place before the session starts. The two dates of opening matter for the
  // close cases: on SHFE closing today's position is a separate offset, '3', and it finds nothing
  // to close here.
  world.AddDetail("rb2510", '0', 5, 3400, false);  // SHFE long from an earlier day
  world.AddDetail("m2509", '0', 2, 2990, true);    // DCE long of today
  Connect();
  Login();
  struct Case {
    const char* name;
    const char* instrument;
    char direction, offset;
    double price;
    int volume;
    const char* investor;
    int error;  // 0: accepted
  } cases[] = {
      {"off the tick grid", "rb2510", '0', '0', 3500.5, 1, kUser, simbroker::kErrPriceTick},
      {"above the upper limit", "rb2510", '0', '0', 3900, 1, kUser, simbroker::kErrPriceLimit},
      {"no volume", "rb2510", '0', '0', 3500, 0, kUser, simbroker::kErrBadVolume},
      {"above the volume limit", "rb2510", '0', '0', 3500, 101, kUser, simbroker::kErrBadVolume},
      {"unknown instrument", "zz9999", '0', '0', 3500, 1, kUser, simbroker::kErrNoInstrument},
      {"other investor", "rb2510", '0', '0', 3500, 1, "2002", simbroker::kErrAccountMismatch},
      {"funds", "IF2507", '0', '0', 3950, 100, kUser, simbroker::kErrNoMoney},
      {"SHFE close today without today's position", "rb2510", '1', '3', 3500, 1, kUser, simbroker::kErrNoPosition},
      {"SHFE close beyond the position", "rb2510", '1', '1', 3500, 6, kUser, simbroker::kErrNoPosition},
      {"SHFE close of the earlier position", "rb2510", '1', '1', 3510, 5, kUser, 0},
      {"SHFE close again: volume frozen", "rb2510", '1', '1', 3510, 1, kUser, simbroker::kErrNoPosition},
      {"DCE close of today's position", "m2509", '1', '1', 3010, 2, kUser, 0},
      {"short close without a position", "m2509", '0', '1', 2990, 1, kUser, simbroker::kErrNoPosition},
  };
  // References count up from 100, one per row. The accepted SHFE close is the tenth row and so
  // gets 109, which the duplicate check after the loop relies on. A row inserted above it would
  // shift that number.
  int ref = 100;
  // Rows build on each other. The accepted close of 5 rests and freezes the whole earlier
  // position, which is why closing just 1 more is refused in the row after it.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    spi.Clear();
    auto f = MakeInsert(c.instrument, c.direction, c.offset, c.price, c.volume, std::to_string(ref++).c_str());
    simbroker::Put(f.InvestorID, c.investor);
    ASSERT_EQ(0, api->ReqOrderInsert(&f, 50));
    ASSERT_TRUE(Idle());
    auto rsp = spi.Named("OnRspOrderInsert");
    if (c.error == 0) {
      EXPECT_TRUE(rsp.empty());
      EXPECT_FALSE(OrderReturns().empty());
    } else {
      ASSERT_EQ(1u, rsp.size());
      EXPECT_EQ(c.error, rsp[0].errorId);
      EXPECT_TRUE(OrderReturns().empty());
    }
  }
  // A duplicate reference on the session; the first reference after login may equal MaxOrderRef.
  spi.Clear();
  auto dup = MakeInsert("rb2510", '0', '0', 3490, 1, "109");  // the accepted SHFE close
  ASSERT_EQ(0, api->ReqOrderInsert(&dup, 60));
  ASSERT_TRUE(Idle());
  ASSERT_EQ(1u, spi.Named("OnRspOrderInsert").size());
  EXPECT_EQ(simbroker::kErrDuplicateRef, spi.Named("OnRspOrderInsert")[0].errorId);
}

TEST_F(CtpTrader, ScriptedRefusalsAndFlowControl) {
  Connect();
  Login();
  CThostFtdcQryInstrumentField q{};
  Rule r;
  r.kind = Req::QryInstrument;
  r.refuse = -3;
  r.times = 5;
  world.engine->AddRule(r);
  // The rule covers five requests, so the sixth goes through. A refusal of this kind is the return
  // value itself.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(-3, api->ReqQryInstrument(&q, i));
  EXPECT_EQ(0, api->ReqQryInstrument(&q, 5));
  ASSERT_TRUE(Idle());

  // Too many pending: answers held back on the callback thread.
  auto options = world.engine->GetOptions();
  options.maxPending = 2;
  world.engine->SetOptions(options);
  // Held callbacks keep the first two requests pending for certain, so the third meets the limit
  // of 2 whatever the speed of the callback thread.
  world.engine->HoldCallbacks(true);
  EXPECT_EQ(0, api->ReqQryInstrument(&q, 6));
  EXPECT_EQ(0, api->ReqQryInstrument(&q, 7));
  EXPECT_EQ(-2, api->ReqQryInstrument(&q, 8));
  world.engine->HoldCallbacks(false);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(0, api->ReqQryInstrument(&q, 9));
  ASSERT_TRUE(Idle());

  // Too many in one second.
  options.maxPending = 0;
  options.maxPerSecond = 3;
  world.engine->SetOptions(options);
  // Moves the earlier requests out of the one-second window, so that the three below start from an
  // empty count.
  world.clock.AdvanceMs(1000);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, api->ReqQryInstrument(&q, 10 + i));
  // The fourth request in the same second gets -3, while too many pending requests gave -2.
  // Another second on the clock lets requests through again.
  EXPECT_EQ(-3, api->ReqQryInstrument(&q, 13));
  world.clock.AdvanceMs(1000);
  EXPECT_EQ(0, api->ReqQryInstrument(&q, 14));
  ASSERT_TRUE(Idle());

  // While disconnected.
  world.engine->Disconnect();
  // Checked right after the disconnect and without a wait: the return value already tells that the
  // connection is gone, before any callback has to be seen.
  EXPECT_EQ(-1, api->ReqQryInstrument(&q, 15));
  auto f = MakeInsert("rb2510", '0', '0', 3490, 1, "1");
  EXPECT_EQ(-1, api->ReqOrderInsert(&f, 16));
}

TEST_F(CtpTrader, CutAnswerThenDisconnectAndReconnectWithANewSession) {
  Connect();
  Login();
  Rule r;
  r.kind = Req::QryInstrument;
  // The engine has three instruments, so cutting after 2 records loses the one that would carry
  // the last flag. Code that waits for that flag must also end its wait on a disconnect.
  r.cutAfter = 2;
  world.engine->AddRule(r);
  CThostFtdcQryInstrumentField q{};
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 1));
  ASSERT_TRUE(spi.WaitCount("OnFrontDisconnected", 1));
  ASSERT_TRUE(Idle());
  auto inst = spi.Named("OnRspQryInstrument");
  ASSERT_EQ(2u, inst.size());
  EXPECT_FALSE(inst[1].last);
  auto names = spi.Names();
  EXPECT_EQ("OnFrontDisconnected", names.back());
  EXPECT_EQ(-1, api->ReqQryInstrument(&q, 2));

  // 999 ms is one short of the pause before a reconnect, and the further 1 ms below reaches it.
  // Together they pin the pause to exactly 1000 ms of fake time.
  world.clock.AdvanceMs(999);
  world.engine->Poll();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(1u, spi.Named("OnFrontConnected").size());
  world.clock.AdvanceMs(1);
  world.engine->Poll();
  ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 2));
  auto first = login;
  // The login is sent by hand here because the helper waits for one answer, which the first
  // session has already supplied, and it would overwrite the older session number.
  auto f = MakeLogin();
  ASSERT_EQ(0, api->ReqUserLogin(&f, 3));
  ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 2));
  auto again = spi.Named("OnRspUserLogin")[1];
  EXPECT_EQ(0, again.errorId);
  EXPECT_NE(first.SessionID, again.As<CThostFtdcRspUserLoginField>().SessionID);
}

TEST_F(CtpTrader, RequestsFromCallbacksAreQueuedBehindTheCurrentCallback) {
  std::thread::id testThread = std::this_thread::get_id();
  // Starts at a value other than 0, so the check below shows that the hook really ran and that the
  // request made inside a callback was accepted.
  std::atomic<int> loginResult{1};
  spi.SetHook([&](const Event& e) {
    if (e.name == "OnFrontConnected") {
      auto f = MakeLogin();
      loginResult = api->ReqUserLogin(&f, 9);
    }
    if (e.name == "OnRspUserLogin") {
      CThostFtdcQryTradingAccountField q{};
      api->ReqQryTradingAccount(&q, 10);
    }
  });
  api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
  api->RegisterSpi(&spi);
  std::string front = world.front;
  api->RegisterFront(front.data());
  api->Init();
  ASSERT_TRUE(spi.WaitLast("OnRspQryTradingAccount"));
  EXPECT_EQ(0, loginResult.load());
  EXPECT_EQ(1, spi.MaxDepth());  // never delivered inside another callback
  for (auto& e : spi.Events()) EXPECT_NE(testThread, e.thread);
  // The hook refers to a local of this test, and TearDown releases the API after that local is
  // gone, so the hook has to go first.
  spi.SetHook(nullptr);
}

TEST_F(CtpTrader, ScriptedDeliveryBeforeTheInsertReturns) {
  Connect();
  Login();
  Rule r;
  r.kind = Req::OrderInsert;
  // Both returns of an accepted insert are delivered while the call is still running. A caller
  // must therefore have stored the order under its reference before sending it, or it would meet a
  // return for an order it does not know.
  r.deliverBeforeReturn = true;
  world.engine->AddRule(r);
  auto f = MakeInsert("rb2510", '0', '0', 3490, 1, "1");
  ASSERT_EQ(0, api->ReqOrderInsert(&f, 1));
  EXPECT_EQ(2u, spi.Named("OnRtnOrder").size());  // no wait here
}

TEST_F(CtpTrader, NullSpiStopsDeliveryAndReleaseDiscardsWhatIsUndelivered) {
  Connect();
  Login();
  // Holding the callbacks makes sure that the answer is still undelivered when the recorder is
  // detached. Once the hold ends, the answer is dropped and not kept for a recorder registered
  // later.
  world.engine->HoldCallbacks(true);
  CThostFtdcQryInstrumentField q{};
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 1));
  api->RegisterSpi(nullptr);
  world.engine->HoldCallbacks(false);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(spi.Named("OnRspQryInstrument").empty());

  api->RegisterSpi(&spi);
  world.engine->HoldCallbacks(true);
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 2));
  api->Release();  // joins; the held answers are dropped
  api = nullptr;
  world.engine->HoldCallbacks(false);
  EXPECT_TRUE(spi.Named("OnRspQryInstrument").empty());
  EXPECT_EQ(0u, world.engine->ConnectionCount());
}

TEST_F(CtpTrader, ReleaseFromItsOwnCallbackIsDeferredAndNothingFollows) {
  Connect();
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  // The hook keeps its own copy of the pointer because the member is set to null before the held
  // login answer is delivered.
  CThostFtdcTraderApi* self = api;
  spi.SetHook([&, self](const Event& e) {
    if (e.name != "OnRspUserLogin") return;
    self->Release();  // returns at once: the object ends after this callback
    std::lock_guard<std::mutex> lock(mu);
    released = true;
    cv.notify_all();
  });
  auto f = MakeLogin();
  // Both requests have to be queued before the login answer runs. Without the hold the callback
  // could release the API while the test was still about to send the second request.
  world.engine->HoldCallbacks(true);
  ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
  CThostFtdcQryInstrumentField q{};
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 2));  // queued behind the login answer
  api = nullptr;
  world.engine->HoldCallbacks(false);
  {
    std::unique_lock<std::mutex> lock(mu);
    // The wait tests the flag under the mutex, so a release that happened before the wait began is
    // not missed.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(3), [&] { return released; }));
  }
  // The callback thread is joined elsewhere once the callback has returned.
  ASSERT_TRUE(simbroker::WaitDeferredIdle(std::chrono::seconds(3)));
  EXPECT_EQ(0u, world.engine->ConnectionCount());
  EXPECT_TRUE(spi.Named("OnRspQryInstrument").empty());
  spi.SetHook(nullptr);
}

TEST_F(CtpTrader, InstrumentStatusAndErrorPushes) {
  Connect();
  Login();
  simbroker::InstrumentStatus st;
  st.exchange = "SHFE";
  st.instrument = "rb2510";
  st.status = '2';
  st.enterTime = "09:30:00";
  world.engine->PushInstrumentStatus(st);
  world.engine->PushError({55, "pushed"}, 4);
  ASSERT_TRUE(Idle());
  auto s = spi.Named("OnRtnInstrumentStatus");
  ASSERT_EQ(1u, s.size());
  EXPECT_STREQ("09:30:00", s[0].As<CThostFtdcInstrumentStatusField>().EnterTime);
  auto e = spi.Named("OnRspError");
  ASSERT_EQ(1u, e.size());
  EXPECT_EQ(55, e[0].errorId);
}

}  // namespace

namespace {

TEST_F(CtpTrader, ThousandsOfInstrumentsAnswerInOneQuery) {
  // The ids run from x10000 to x12499, with previous settlement prices from 1000 up.
  for (int i = 0; i < 2500; ++i) world.AddInstrument("x" + std::to_string(10000 + i), "DCE", "x", 1, 10, 1000 + i);
  world.AddInstrument("x10000", "DCE", "x", 1, 10, 999);  // the same instrument again replaces it
  Connect();
  Login();
  CThostFtdcQryInstrumentField q{};
  ASSERT_EQ(0, api->ReqQryInstrument(&q, 1));
  ASSERT_TRUE(spi.WaitLast("OnRspQryInstrument", std::chrono::milliseconds(10000)));
  auto inst = spi.Named("OnRspQryInstrument");
  // 2500 new instruments and the 3 already there make 2503. Had the repeated x10000 been added
  // instead of replaced, there would be 2504; its price of 999 at the end shows that the later
  // definition won.
  ASSERT_EQ(2503u, inst.size());
  int lasts = 0;
  for (auto& e : inst) lasts += e.last ? 1 : 0;
  EXPECT_EQ(1, lasts);
  EXPECT_TRUE(inst.back().last);
  EXPECT_DOUBLE_EQ(999, world.engine->GetQuote("x10000")->preSettlement);
}

}  // namespace

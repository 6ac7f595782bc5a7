// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include "../simbroker/SimTestKit.h"
#include "femas/FemasApi.h"

using namespace simtest;

namespace {

// Drives the Femas trader and market-data APIs against a simulated broker and checks what comes
// back through their callbacks. The fixture adds one account to the broker's engine, connects a
// trader API to its front and waits for the connection; a test then logs in, sends requests, waits
// for the engine to go idle and reads the answers. The spi classes turn callbacks into recorded
// events that tests fetch by callback name. A request's return value of 0 says only that it was
// sent, so refusals are looked for in the events.
constexpr const char* kFemasUser = "fu01";
constexpr const char* kFemasInvestor = "80001";
constexpr const char* kFemasPassword = "femas-pw-1";

// Each override records its arguments under the callback's own name, and tests look events up by
// that same string in WaitCount and Named. A new override must use the exact name, or the lookups
// will not find its events.
class TraderSpi : public CUstpFtdcTraderSpi, public Recorder {
 public:
  using Info = CUstpFtdcRspInfoField;
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnRspUserLogin(CUstpFtdcRspUserLoginField* r, Info* i, int id, bool last) override { Add("OnRspUserLogin", r, i, id, last); }
  void OnRspQryUserInvestor(CUstpFtdcRspUserInvestorField* r, Info* i, int id, bool last) override { Add("OnRspQryUserInvestor", r, i, id, last); }
  void OnRspQryExchange(CUstpFtdcRspExchangeField* r, Info* i, int id, bool last) override { Add("OnRspQryExchange", r, i, id, last); }
  void OnRspQryInstrument(CUstpFtdcRspInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspQryInstrument", r, i, id, last); }
  void OnRspQryInvestorPosition(CUstpFtdcRspInvestorPositionField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestorPosition", r, i, id, last); }
  void OnRspQryInvestorAccount(CUstpFtdcRspInvestorAccountField* r, Info* i, int id, bool last) override { Add("OnRspQryInvestorAccount", r, i, id, last); }
  void OnRspQryOrder(CUstpFtdcOrderField* r, Info* i, int id, bool last) override { Add("OnRspQryOrder", r, i, id, last); }
  void OnRspOrderInsert(CUstpFtdcInputOrderField* r, Info* i, int id, bool last) override { Add("OnRspOrderInsert", r, i, id, last); }
  void OnRspOrderAction(CUstpFtdcOrderActionField* r, Info* i, int id, bool last) override { Add("OnRspOrderAction", r, i, id, last); }
  // This callback has no request id or last flag, so 0 and true fill those places in the event.
  void OnErrRtnOrderInsert(CUstpFtdcInputOrderField* r, Info* i) override { Add("OnErrRtnOrderInsert", r, i, 0, true); }
  // The template arguments are spelled out because a bare nullptr gives the compiler nothing to
  // deduce Info from.
  void OnRtnOrder(CUstpFtdcOrderField* r) override { Add<CUstpFtdcOrderField, Info>("OnRtnOrder", r, nullptr, 0, true); }
  void OnRtnTrade(CUstpFtdcTradeField* r) override { Add<CUstpFtdcTradeField, Info>("OnRtnTrade", r, nullptr, 0, true); }
};

class MdSpi : public CUstpFtdcMduserSpi, public Recorder {
 public:
  using Info = CUstpFtdcRspInfoField;
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnRspUserLogin(CUstpFtdcRspUserLoginField* r, Info* i, int id, bool last) override { Add("OnRspUserLogin", r, i, id, last); }
  void OnRspSubMarketData(CUstpFtdcSpecificInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspSubMarketData", r, i, id, last); }
  void OnRtnDepthMarketData(CUstpFtdcDepthMarketDataField* r) override { Add<CUstpFtdcDepthMarketDataField, Info>("OnRtnDepthMarketData", r, nullptr, 0, true); }
};

class Femas : public ::testing::Test {
 protected:
  // The order matters: the account exists before anyone logs in, and the spi is registered before
  // Init so that the first OnFrontConnected is recorded. If the final wait fails, gtest skips the
  // test body but still runs TearDown.
  void SetUp() override {
    simbroker::Account a;
    a.brokerId = kBroker;
    a.userId = kFemasUser;
    a.investorId = kFemasInvestor;
    a.password = kFemasPassword;
    a.funds.preBalance = 2000000;
    // Comes back in the login answer as MaxOrderLocalID "41".
    a.maxOrderRef = 41;
    world.engine->AddAccount(a);
    api = CUstpFtdcTraderApi::CreateFtdcTraderApi("");
    api->RegisterSpi(&spi);
    // The local copy gives RegisterFront a writable buffer without handing it world.front itself.
    std::string front = world.front;
    api->RegisterFront(front.data());
    api->SubscribePublicTopic(USTP_TERT_QUICK);
    api->SubscribePrivateTopic(USTP_TERT_QUICK);
    api->Init();
    ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
  }
  void TearDown() override {
    // The spi is detached before the API is released, because it is a member of the fixture and is
    // destroyed soon after. The world outlives both steps.
    api->RegisterSpi(nullptr);
    api->Release();
  }
  // Serves the trader login and the market-data login alike. The trading day is read from the
  // trader API in both cases, so SetUp must have created it.
  CUstpFtdcReqUserLoginField LoginRecord() {
    CUstpFtdcReqUserLoginField f{};
    simbroker::Put(f.TradingDay, api->GetTradingDay());
    simbroker::Put(f.BrokerID, kBroker);
    simbroker::Put(f.UserID, kFemasUser);
    simbroker::Put(f.Password, kFemasPassword);
    simbroker::Put(f.UserProductInfo, "v1.0");
    return f;
  }
  // Returns void because gtest's ASSERT macros need that. It waits for the answer and then checks
  // its error id, since a refused login also arrives as an answer.
  void Login() {
    auto f = LoginRecord();
    ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
    ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
    ASSERT_EQ(0, spi.Named("OnRspUserLogin")[0].errorId);
  }
  // Builds an order for a volume of 1, so tests vary only the instrument, exchange, local id and
  // price. The record starts zeroed, which leaves fields not named here empty.
  CUstpFtdcInputOrderField Insert(const char* instrument, const char* exchange, const char* localId, double price) {
    CUstpFtdcInputOrderField f{};
    simbroker::Put(f.BrokerID, kBroker);
    simbroker::Put(f.ExchangeID, exchange);
    simbroker::Put(f.InvestorID, kFemasInvestor);
    simbroker::Put(f.UserID, kFemasUser);
    simbroker::Put(f.InstrumentID, instrument);
    simbroker::Put(f.UserOrderLocalID, localId);
    // These codes are characters, not numbers: '0' is a real value and differs from the zero byte
    // of an unset field.
    f.OrderPriceType = '2';
    f.Direction = '0';
    f.OffsetFlag = '0';
    f.HedgeFlag = '1';
    f.LimitPrice = price;
    f.Volume = 1;
    f.TimeCondition = '3';
    f.VolumeCondition = '1';
    f.MinVolume = 1;
    f.ForceCloseReason = '0';
    return f;
  }

  SimWorld world;
  TraderSpi spi;
  CUstpFtdcTraderApi* api = nullptr;
};

TEST_F(Femas, TradingDayBeforeLoginAndTheLoginCarriesTheLargestLocalOrderId) {
  EXPECT_STREQ("20250610", api->GetTradingDay());
  // Starting at -1 lets the check below show that GetVersion wrote to major.
  int major = -1, minor = -1;
  EXPECT_NE(nullptr, CUstpFtdcMduserApi::GetVersion(major, minor));
  EXPECT_GE(major, 0);
  Login();
  auto r = spi.Named("OnRspUserLogin")[0].As<CUstpFtdcRspUserLoginField>();
  EXPECT_STREQ("41", r.MaxOrderLocalID);
  EXPECT_STREQ(kFemasUser, r.UserID);
  // The login above carried the password, yet it must not appear in the engine's log of requests.
  for (auto& e : world.engine->RequestLog()) EXPECT_FALSE(Contains(e.record, kFemasPassword));
}

TEST_F(Femas, UserInvestorQueryGivesTheInvestorAndOnlyCffexIsServed) {
  Login();
  CUstpFtdcQryUserInvestorField qu{};
  simbroker::Put(qu.BrokerID, kBroker);
  simbroker::Put(qu.UserID, kFemasUser);
  ASSERT_EQ(0, api->ReqQryUserInvestor(&qu, 2));
  // The exchange and instrument queries are sent zeroed, with no filter. One row each therefore
  // shows all that this front offers, not the effect of a narrow question.
  CUstpFtdcQryExchangeField qe{};
  ASSERT_EQ(0, api->ReqQryExchange(&qe, 3));
  CUstpFtdcQryInstrumentField qi{};
  ASSERT_EQ(0, api->ReqQryInstrument(&qi, 4));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto ui = spi.Named("OnRspQryUserInvestor");
  ASSERT_EQ(1u, ui.size());
  EXPECT_STREQ(kFemasInvestor, ui[0].As<CUstpFtdcRspUserInvestorField>().InvestorID);
  auto ex = spi.Named("OnRspQryExchange");
  ASSERT_EQ(1u, ex.size());
  EXPECT_STREQ("CFFEX", ex[0].As<CUstpFtdcRspExchangeField>().ExchangeID);
  auto inst = spi.Named("OnRspQryInstrument");
  ASSERT_EQ(1u, inst.size());
  EXPECT_STREQ("IF2507", inst[0].As<CUstpFtdcRspInstrumentField>().InstrumentID);
  EXPECT_TRUE(inst[0].last);
}

TEST_F(Femas, OrdersAreKeyedByTheLocalIdFillAndCancel) {
  Login();
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  // The single fill of 1 completes the first order, whose volume is 1. The second order gets no
  // fill and stays open for the cancel below.
  r.fills = {1};
  world.engine->AddRule(r);
  auto filled = Insert("IF2507", "CFFEX", "000000000041", 3950.2);
  ASSERT_EQ(0, api->ReqOrderInsert(&filled, 5));
  auto resting = Insert("IF2507", "CFFEX", "000000000042", 3900.0);
  ASSERT_EQ(0, api->ReqOrderInsert(&resting, 6));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto orders = spi.Named("OnRtnOrder");
  ASSERT_EQ(5u, orders.size());  // a, 3, 0 for the first; a, 3 for the second
  // Index 2 is the third event of the first order, its final state '0'; the second order's events
  // follow at 3 and 4.
  EXPECT_STREQ("000000000041", orders[2].As<CUstpFtdcOrderField>().UserOrderLocalID);
  EXPECT_EQ('0', orders[2].As<CUstpFtdcOrderField>().OrderStatus);
  auto trades = spi.Named("OnRtnTrade");
  ASSERT_EQ(1u, trades.size());
  EXPECT_STREQ("000000000041", trades[0].As<CUstpFtdcTradeField>().UserOrderLocalID);
  EXPECT_EQ(1, trades[0].As<CUstpFtdcTradeField>().TradeVolume);

  // Dropping the earlier events lets the counts below cover the cancel alone.
  spi.Clear();
  CUstpFtdcOrderActionField a{};
  simbroker::Put(a.ExchangeID, "CFFEX");
  simbroker::Put(a.BrokerID, kBroker);
  simbroker::Put(a.InvestorID, kFemasInvestor);
  simbroker::Put(a.UserID, kFemasUser);
  // The action has a local id of its own, 43, while UserOrderLocalID names the order to cancel,
  // 42.
  simbroker::Put(a.UserOrderActionLocalID, "000000000043");
  simbroker::Put(a.UserOrderLocalID, "000000000042");
  a.ActionFlag = '0';
  ASSERT_EQ(0, api->ReqOrderAction(&a, 7));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto cancelled = spi.Named("OnRtnOrder");
  ASSERT_EQ(1u, cancelled.size());
  EXPECT_EQ('5', cancelled[0].As<CUstpFtdcOrderField>().OrderStatus);

  // Another exchange's instrument is not served.
  spi.Clear();
  auto shfe = Insert("rb2510", "SHFE", "000000000044", 3500);
  // The call itself still returns 0; the refusal arrives through two callbacks, OnRspOrderInsert
  // with the error id and OnErrRtnOrderInsert.
  ASSERT_EQ(0, api->ReqOrderInsert(&shfe, 8));
  ASSERT_TRUE(world.engine->WaitIdle());
  ASSERT_EQ(1u, spi.Named("OnRspOrderInsert").size());
  EXPECT_EQ(simbroker::kErrNoInstrument, spi.Named("OnRspOrderInsert")[0].errorId);
  EXPECT_EQ(1u, spi.Named("OnErrRtnOrderInsert").size());
}

TEST_F(Femas, MarketDataOfCffexInstruments) {
  MdSpi md;
  // A second API beside the fixture's trader, connected to the same front with its own login. The
  // trader is connected but not logged in here.
  auto* mdApi = CUstpFtdcMduserApi::CreateFtdcMduserApi("");
  mdApi->RegisterSpi(&md);
  mdApi->SubscribeMarketDataTopic(100, USTP_TERT_QUICK);
  std::string front = world.front;
  mdApi->RegisterFront(front.data());
  mdApi->Init();
  ASSERT_TRUE(md.WaitCount("OnFrontConnected", 1));
  auto f = LoginRecord();
  ASSERT_EQ(0, mdApi->ReqUserLogin(&f, 1));
  ASSERT_TRUE(md.WaitCount("OnRspUserLogin", 1));
  // Writable arrays, because SubMarketData takes an array of char pointers and string literals are
  // const.
  char a[] = "IF2507", b[] = "rb2510";
  char* ids[] = {a, b};
  ASSERT_EQ(0, mdApi->SubMarketData(ids, 2));
  // Both instruments move before the wait, so the lack of an rb2510 tick means it was withheld,
  // not that nothing had happened.
  world.engine->SetMarket("rb2510", 3501, 3500, 3502);
  world.engine->SetMarket("IF2507", 3951.0, 3950.8, 3951.2);
  ASSERT_TRUE(world.engine->WaitIdle());
  auto ticks = md.Named("OnRtnDepthMarketData");
  ASSERT_EQ(2u, ticks.size());  // the snapshot and the move, of IF only
  for (auto& t : ticks) EXPECT_STREQ("IF2507", t.As<CUstpFtdcDepthMarketDataField>().InstrumentID);
  // The snapshot comes first, so ticks[1] is the move to 3951.0.
  EXPECT_DOUBLE_EQ(3951.0, ticks[1].As<CUstpFtdcDepthMarketDataField>().LastPrice);
  // md is a local object, so it is detached before the API is released and the test returns.
  mdApi->RegisterSpi(nullptr);
  mdApi->Release();
}

}  // namespace

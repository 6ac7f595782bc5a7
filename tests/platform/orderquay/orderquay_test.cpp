// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include "../ctp/TraderRecorder.h"
#include "orderquay/BqTraderApi.h"

using namespace simtest;

namespace {

// Runs CBqTraderApi against the simulated broker and checks that answers and order reports arrive
// as CTP records. SetUp gives the account three earlier-day long lots of rb2510, connects and logs
// in, so both tests start from a live session and that position. Callbacks collect in `spi`: the
// start-up test chains its queries from inside them, while the order test waits for the engine to
// go idle and then reads what was recorded.
class Orderquay : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddDetail("rb2510", '0', 3, 3400, false);
    api = CBqTraderApi::CreateBqTraderApi("");
    api->RegisterSpi(&spi);
    // RegisterFront gets a writable pointer, so it is handed a copy; the world's destructor
    // unregisters by world.front, which must keep its value.
    std::string front = world.front;
    api->RegisterFront(front.data());
    api->SubscribePublicTopic(THOST_TERT_QUICK);
    api->SubscribePrivateTopic(THOST_TERT_QUICK);
    api->Init();
    ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
    auto f = MakeLogin();
    ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
    ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
    login = spi.Named("OnRspUserLogin")[0];
    ASSERT_EQ(0, login.errorId);
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed ASSERT in SetUp; api is assigned before the first of
    // those. The recorder is detached before the release.
    api->RegisterSpi(nullptr);
    api->Release();
  }
  SimWorld world;
  TraderRecorder<CBqTraderSpi> spi;
  CBqTraderApi* api = nullptr;
  Event login;
};

TEST_F(Orderquay, EveryStartUpQueryIsAnsweredWithTheCtpRecords) {
  // The proxy adapter's start-up chain, each step sent from the previous answer.
  spi.SetHook([this](const Event& e) {
    // A query may be answered by several callbacks; moving on only at the last one sends each
    // following request once.
    if (!e.last) return;
    if (e.name == "OnRspQryTradingAccount") {
      CThostFtdcQryBrokerTradingParamsField q{};
      api->ReqQryBrokerTradingParams(&q, 3);
    } else if (e.name == "OnRspQryBrokerTradingParams") {
      CThostFtdcQryInstrumentField q{};
      api->ReqQryInstrument(&q, 4);
    } else if (e.name == "OnRspQryInstrument") {
      CThostFtdcQrySettlementInfoConfirmField q{};
      api->ReqQrySettlementInfoConfirm(&q, 5);
    } else if (e.name == "OnRspQrySettlementInfoConfirm") {
      CThostFtdcQrySettlementInfoField q{};
      api->ReqQrySettlementInfo(&q, 6);
    } else if (e.name == "OnRspQrySettlementInfo") {
      CThostFtdcSettlementInfoConfirmField q{};
      api->ReqSettlementInfoConfirm(&q, 7);
    } else if (e.name == "OnRspSettlementInfoConfirm") {
      CThostFtdcQryInvestorPositionDetailField q{};
      api->ReqQryInvestorPositionDetail(&q, 8);
    } else if (e.name == "OnRspQryInvestorPositionDetail") {
      CThostFtdcQryInvestorPositionField q{};
      api->ReqQryInvestorPosition(&q, 9);
    } else if (e.name == "OnRspQryInvestorPosition") {
      CThostFtdcQryInvestorPositionCombineDetailField q{};
      api->ReqQryInvestorPositionCombineDetail(&q, 10);
    } else if (e.name == "OnRspQryInvestorPositionCombineDetail") {
      CThostFtdcQryOrderField q{};
      api->ReqQryOrder(&q, 11);
    } else if (e.name == "OnRspQryOrder") {
      CThostFtdcQryTradeField q{};
      api->ReqQryTrade(&q, 12);
    }
  });
  CThostFtdcQryTradingAccountField q{};
  ASSERT_EQ(0, api->ReqQryTradingAccount(&q, 2));
  // The trade query ends the chain, so a step that is never answered shows up here as a timeout.
  ASSERT_TRUE(spi.WaitLast("OnRspQryTrade"));
  spi.SetHook(nullptr);
  auto detail = spi.Named("OnRspQryInvestorPositionDetail");
  ASSERT_EQ(1u, detail.size());
  EXPECT_EQ(3, detail[0].As<CThostFtdcInvestorPositionDetailField>().Volume);
  auto pos = spi.Named("OnRspQryInvestorPosition");
  ASSERT_EQ(1u, pos.size());
  auto p = pos[0].As<CThostFtdcInvestorPositionField>();
  EXPECT_EQ('2', p.PosiDirection);
  EXPECT_EQ('2', p.PositionDate);  // SHFE keeps the earlier position apart
  EXPECT_EQ(3, p.YdPosition);
  auto confirm = spi.Named("OnRspSettlementInfoConfirm");
  ASSERT_EQ(1u, confirm.size());
  // The world's fixed trading day, not the account's settlement day 20250609.
  EXPECT_STREQ("20250610", confirm[0].As<CThostFtdcSettlementInfoConfirmField>().ConfirmDate);
  for (const char* name : {"OnRspQryOrder", "OnRspQryTrade", "OnRspQryInvestorPositionCombineDetail"}) {
    auto e = spi.Named(name);
    ASSERT_EQ(1u, e.size()) << name;
    // An empty result still yields one callback, without a record but flagged last; the chain
    // needs that flag to go on.
    EXPECT_FALSE(e[0].hasRecord) << name;
  }
}

TEST_F(Orderquay, OrdersFillAndCancelAsOnTheCtpFront) {
  simbroker::Rule r;
  r.kind = simbroker::Req::OrderInsert;
  r.fills = {1};
  world.engine->AddRule(r);
  auto f = MakeInsert("rb2510", '1', '1', 3520, 3, "000000000001");  // close 1 of the 3
  ASSERT_EQ(0, api->ReqOrderInsert(&f, 20));
  // Named does not wait, so the counts below are read only once the engine is idle.
  ASSERT_TRUE(world.engine->WaitIdle());
  auto orders = spi.Named("OnRtnOrder");
  ASSERT_EQ(3u, orders.size());
  EXPECT_EQ('1', orders[2].As<CThostFtdcOrderField>().OrderStatus);
  ASSERT_EQ(1u, spi.Named("OnRtnTrade").size());

  CThostFtdcInputOrderActionField a{};
  simbroker::Put(a.BrokerID, kBroker);
  simbroker::Put(a.InvestorID, kUser);
  simbroker::Put(a.OrderRef, "000000000001");
  auto l = login.As<CThostFtdcRspUserLoginField>();
  // An order reference is unique only within its front and session, so the cancel names all three,
  // taken from the login answer.
  a.FrontID = l.FrontID;
  a.SessionID = l.SessionID;
  a.ActionFlag = '0';
  ASSERT_EQ(0, api->ReqOrderAction(&a, 21));
  ASSERT_TRUE(world.engine->WaitIdle());
  auto last = spi.Named("OnRtnOrder").back().As<CThostFtdcOrderField>();
  EXPECT_EQ('5', last.OrderStatus);
  EXPECT_EQ('3', last.OrderSubmitStatus);
  EXPECT_EQ(1, last.VolumeTraded);
  // Only the filled lot left the position: 3 - 1 = 2; the two cancelled lots stay held.
  EXPECT_EQ(2, world.engine->Positions(kUser)[0].position);
}

}  // namespace

// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <cmath>

#include "../simbroker/SimTestKit.h"
#include "ctp/CtpApi.h"

using namespace simtest;

namespace {

// Checks market-data subscriptions against a simulated broker: who gets ticks, what they contain
// and what a lost connection does to them. The recorder notes callbacks on the API's side while
// the test drives the engine through quotes, clock steps and disconnects. Snapshots and later
// pushes arrive through the same callback, so Ticks returns both in order of arrival. Tests wait
// until the engine is idle before they count ticks, which is what makes an expected absence
// meaningful.
class MdRecorder : public CThostFtdcMdSpi, public Recorder {
 public:
  using Info = CThostFtdcRspInfoField;
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnFrontDisconnected(int reason) override { Add<int, Info>("OnFrontDisconnected", &reason, nullptr, 0, true); }
  void OnRspUserLogin(CThostFtdcRspUserLoginField* r, Info* i, int id, bool last) override { Add("OnRspUserLogin", r, i, id, last); }
  void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspSubMarketData", r, i, id, last); }
  void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* r, Info* i, int id, bool last) override { Add("OnRspUnSubMarketData", r, i, id, last); }
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* r) override { Add<CThostFtdcDepthMarketDataField, Info>("OnRtnDepthMarketData", r, nullptr, 0, true); }
  std::vector<CThostFtdcDepthMarketDataField> Ticks() {
    std::vector<CThostFtdcDepthMarketDataField> out;
    for (auto& e : Named("OnRtnDepthMarketData")) out.push_back(e.As<CThostFtdcDepthMarketDataField>());
    return out;
  }
};

// Gives each test a connected and logged-in session. TearDown detaches the recorder before it
// releases the API, so no callback reaches the recorder while the session is being taken down.
class CtpMd : public ::testing::Test {
 protected:
  void SetUp() override {
    api = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
    api->RegisterSpi(&spi);
    std::string front = world.front;
    api->RegisterFront(front.data());
    api->Init();
    ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
    Login(1);
  }
  void TearDown() override {
    api->RegisterSpi(nullptr);
    api->Release();
  }
  // The argument is the total number of login answers recorded so far, not the number of this
  // call. After a reconnect it must be 2, since a wait for 1 would be met at once by the first
  // login's answer.
  void Login(std::size_t n) {
    CThostFtdcReqUserLoginField f{};
    simbroker::Put(f.BrokerID, kBroker);
    simbroker::Put(f.UserID, kUser);
    simbroker::Put(f.Password, kPassword);
    ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
    ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", n));
    ASSERT_EQ(0, spi.Named("OnRspUserLogin").back().errorId);
  }
  // The API wants an array of writable char pointers. They point into the by-value copies in ids,
  // so they hold for the duration of this call and no longer.
  int Subscribe(std::vector<std::string> ids) {
    std::vector<char*> ptrs;
    for (auto& s : ids) ptrs.push_back(s.data());
    return api->SubscribeMarketData(ptrs.data(), static_cast<int>(ptrs.size()));
  }
  bool Idle() { return world.engine->WaitIdle(); }

  SimWorld world;
  MdRecorder spi;
  CThostFtdcMdApi* api = nullptr;
};

TEST_F(CtpMd, SubscriptionAnswersEveryIdAndSnapshotsKnownOnesOnly) {
  ASSERT_EQ(0, Subscribe({"rb2510", "nosuch"}));
  ASSERT_TRUE(Idle());
  auto rsp = spi.Named("OnRspSubMarketData");
  ASSERT_EQ(2u, rsp.size());
  // The unknown id is answered without an error as well, so a good answer does not prove that the
  // instrument exists; the missing snapshot is what tells them apart.
  for (auto& e : rsp) EXPECT_EQ(0, e.errorId);
  EXPECT_TRUE(rsp[1].last);
  auto ticks = spi.Ticks();
  ASSERT_EQ(1u, ticks.size());
  EXPECT_STREQ("rb2510", ticks[0].InstrumentID);
  EXPECT_STREQ("SHFE", ticks[0].ExchangeID);
  EXPECT_STREQ("20250610", ticks[0].TradingDay);
  EXPECT_STREQ("10:00:00", ticks[0].UpdateTime);
  EXPECT_DOUBLE_EQ(3500, ticks[0].LastPrice);
  EXPECT_DOUBLE_EQ(3850, ticks[0].UpperLimitPrice);
  EXPECT_EQ(DBL_MAX, ticks[0].ClosePrice);  // absent prices
  // A null array is refused by the return value itself, with no callback to wait for.
  EXPECT_EQ(-1, api->SubscribeMarketData(nullptr, 1));
}

TEST_F(CtpMd, PushesReachOnlySubscribedInstrumentsAndScriptedFieldsPassUnchanged) {
  ASSERT_EQ(0, Subscribe({"rb2510"}));
  ASSERT_TRUE(Idle());
  // Drops the snapshot, so the two ticks counted below are one from SetMarket on rb2510 and one
  // from PushQuote. The m2509 change adds none, as it was not subscribed.
  spi.Clear();
  world.engine->SetMarket("m2509", 3001, 3000, 3002);
  world.engine->SetMarket("rb2510", 3510, 3509, 3511);
  world.engine->PushQuote("rb2510", [](simbroker::Quote& q) {
    q.last = std::nan("");
    q.bid[0] = DBL_MAX;
    q.volume = 0;
  });
  ASSERT_TRUE(Idle());
  auto ticks = spi.Ticks();
  ASSERT_EQ(2u, ticks.size());
  EXPECT_DOUBLE_EQ(3510, ticks[0].LastPrice);
  EXPECT_DOUBLE_EQ(3509, ticks[0].BidPrice1);
  // NaN compares unequal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(ticks[1].LastPrice));
  EXPECT_EQ(DBL_MAX, ticks[1].BidPrice1);
  EXPECT_EQ(0, ticks[1].Volume);
}

TEST_F(CtpMd, PriceProcessStaysInsideLimitsOnTheTickGridWithGrowingVolume) {
  simbroker::Instrument i;
  i.id = "IC2507";
  i.exchange = "CFFEX";
  i.tick = 0.2;
  i.multiple = 200;
  i.preSettlement = 5850.4;
  // From 5849.0 to 5852.0 in steps of 0.2 there are 15 steps, hence 16 possible prices.
  i.upperLimit = 5852.0;  // a narrow band, so that the walk meets both limits
  i.lowerLimit = 5849.0;
  i.moving = true;
  i.stepMs = 500;
  world.engine->AddInstrument(i);
  ASSERT_EQ(0, Subscribe({"IC2507"}));
  // 300 steps of 500 ms match the instrument's stepMs, so about one tick per round is expected;
  // the check below asks for more than 250.
  for (int k = 0; k < 300; ++k) {
    world.clock.AdvanceMs(500);
    world.engine->Poll();
  }
  ASSERT_TRUE(Idle());
  auto ticks = spi.Ticks();
  ASSERT_GT(ticks.size(), 250u);
  bool sawUpper = false, sawLower = false;
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    auto& t = ticks[k];
    SCOPED_TRACE(k);
    EXPECT_GE(t.LastPrice, 5849.0 - 1e-9);
    EXPECT_LE(t.LastPrice, 5852.0 + 1e-9);
    double n = t.LastPrice / 0.2;
    // 0.2 has no exact binary form, so the quotient is compared with the nearest whole number
    // within a tolerance: 5850.4 / 0.2 should be 29252.
    EXPECT_NEAR(n, std::round(n), 1e-6);
    if (std::fabs(t.LastPrice - 5852.0) < 1e-9) sawUpper = true;
    if (std::fabs(t.LastPrice - 5849.0) < 1e-9) sawLower = true;
    if (t.AskPrice1 != DBL_MAX) {
      // The fifth ask is the highest of the book when it is there; otherwise the first ask is
      // tested. DBL_MAX marks an absent level and would fail the limit check if it were compared.
      EXPECT_LE(t.AskPrice5 == DBL_MAX ? t.AskPrice1 : t.AskPrice5, 5852.0 + 1e-9);
    }
    if (t.BidPrice1 != DBL_MAX) {
      EXPECT_GE(t.BidPrice1, 5849.0 - 1e-9);
    }
    if (t.BidPrice1 != DBL_MAX && t.AskPrice1 != DBL_MAX) {
      EXPECT_LT(t.BidPrice1, t.AskPrice1);
    }
    if (k > 0) {
      EXPECT_GE(t.Volume, ticks[k - 1].Volume);
      EXPECT_GE(t.OpenInterest, ticks[k - 1].OpenInterest);
      EXPECT_GE(t.HighestPrice, t.LastPrice);
      EXPECT_LE(t.LowestPrice, t.LastPrice);
    }
  }
  // Without these two the limit checks could pass on a walk that never came near a limit.
  EXPECT_TRUE(sawUpper);
  EXPECT_TRUE(sawLower);
}

TEST_F(CtpMd, ADisconnectForgetsSubscriptions) {
  ASSERT_EQ(0, Subscribe({"rb2510"}));
  world.engine->Disconnect();
  ASSERT_TRUE(spi.WaitCount("OnFrontDisconnected", 1));
  // The reconnect needs both the clock step and the poll. The new session logs in but does not
  // subscribe again, so the price change below would yield a tick if the old subscription had
  // survived.
  world.clock.AdvanceMs(1000);
  world.engine->Poll();
  ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 2));
  Login(2);
  spi.Clear();
  world.engine->SetMarket("rb2510", 3510, 3509, 3511);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(spi.Ticks().empty());
}

}  // namespace

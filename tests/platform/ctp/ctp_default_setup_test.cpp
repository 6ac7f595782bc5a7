// zelv-sanitize: asan tsan
// The embedded default broker: a login with the set-up file's account and a
// stream of ticks.
#include <gtest/gtest.h>

#include <fstream>

#include "TraderRecorder.h"

using namespace simtest;

namespace {

// Logs in to the trader and market-data sides of the embedded broker and follows one instrument's
// ticks on a fake clock. The trader session checks the account and the settlement confirmation
// date; the same login record then opens the market-data session, whose callbacks MdTicks records.
// Both addresses lead to one engine, so polling it after each clock step feeds the subscription.
// Each request is sent once the callback it depends on has been waited for.
class MdTicks : public CThostFtdcMdSpi, public Recorder {
 public:
  void OnFrontConnected() override { Note("OnFrontConnected"); }
  void OnRspUserLogin(CThostFtdcRspUserLoginField* r, CThostFtdcRspInfoField* i, int id, bool last) override {
    Add("OnRspUserLogin", r, i, id, last);
  }
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* r) override {
    Add<CThostFtdcDepthMarketDataField, CThostFtdcRspInfoField>("OnRtnDepthMarketData", r, nullptr, 0, true);
  }
};

// The account's password, read from the set-up file (it is not in the code).
std::string PasswordFromSetup() {
  std::ifstream in(simbroker::DefaultSetupPath());
  std::string line;
  while (std::getline(in, line)) {
    auto p = line.find("password");
    // The key must start the line, and the value starts two characters after the equals sign:
    // "password = abc" gives "abc".
    if (p == 0) return line.substr(line.find('=') + 2);
  }
  return "";
}

TEST(DefaultSetup, ServesALoginAndAStreamOfTicks) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  // Set before the front is looked up, so the engine starts on this date; the confirmation date
  // expected below, 20250610, is the same day.
  clock.SetLocal(2025, 6, 10, 10, 0, 0);
  auto engine = simbroker::FindFront("tcp://127.0.0.1:41205");
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine, simbroker::FindFront("tcp://127.0.0.1:41213"));
  EXPECT_FALSE(simbroker::FindFront("tcp://127.0.0.1:1"));

  TraderRecorder<CThostFtdcTraderSpi> spi;
  auto* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
  api->RegisterSpi(&spi);
  char front[] = "tcp://127.0.0.1:41205";
  api->RegisterFront(front);
  api->Init();
  ASSERT_TRUE(spi.WaitCount("OnFrontConnected", 1));
  CThostFtdcReqUserLoginField f{};
  simbroker::Put(f.BrokerID, "8000");
  simbroker::Put(f.UserID, "880001");
  simbroker::Put(f.Password, PasswordFromSetup());
  ASSERT_EQ(0, api->ReqUserLogin(&f, 1));
  ASSERT_TRUE(spi.WaitCount("OnRspUserLogin", 1));
  ASSERT_EQ(0, spi.Named("OnRspUserLogin")[0].errorId);
  CThostFtdcQrySettlementInfoConfirmField q{};
  ASSERT_EQ(0, api->ReqQrySettlementInfoConfirm(&q, 2));
  ASSERT_TRUE(spi.WaitLast("OnRspQrySettlementInfoConfirm"));
  auto confirm = spi.Named("OnRspQrySettlementInfoConfirm")[0];
  ASSERT_TRUE(confirm.hasRecord);
  EXPECT_STREQ("20250610", confirm.As<CThostFtdcSettlementInfoConfirmField>().ConfirmDate);

  MdTicks md;
  auto* mdApi = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
  mdApi->RegisterSpi(&md);
  char mdFront[] = "tcp://127.0.0.1:41213";
  mdApi->RegisterFront(mdFront);
  mdApi->Init();
  ASSERT_TRUE(md.WaitCount("OnFrontConnected", 1));
  ASSERT_EQ(0, mdApi->ReqUserLogin(&f, 1));
  ASSERT_TRUE(md.WaitCount("OnRspUserLogin", 1));
  char id[] = "rb2510";
  char* ids[] = {id};
  ASSERT_EQ(0, mdApi->SubscribeMarketData(ids, 1));
  ASSERT_TRUE(md.WaitCount("OnRtnDepthMarketData", 1));  // the snapshot
  // Six steps of 500 ms make three seconds of fake time. The wait below asks for four ticks in
  // all, the snapshot and three more, so not every step has to yield one.
  for (int i = 0; i < 6; ++i) {
    clock.AdvanceMs(500);
    engine->Poll();
  }
  ASSERT_TRUE(md.WaitCount("OnRtnDepthMarketData", 4));

  mdApi->RegisterSpi(nullptr);
  mdApi->Release();
  api->RegisterSpi(nullptr);
  api->Release();
}

}  // namespace

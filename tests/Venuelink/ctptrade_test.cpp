// zelv-sanitize: asan tsan
// The CTP trade adapter against the simulated broker: the start-up chain in
// its variants, orders with their returns and rows, a disconnection in the
// middle of an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CtpKit.h"
#include "Dealcore/basedata/Order.h"
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "Venuelink/trade/TradeApiProxy.h"
#include "wincompat/AssertRecorder.h"

using namespace ctptest;
using namespace Zelv::Dealcore;

namespace {

// The message types seen, each run of one type once.
std::vector<int> Runs(const std::vector<int>& types) {
  std::vector<int> out;
  for (int t : types)
    if (out.empty() || out.back() != t) out.push_back(t);
  return out;
}

class CtpTrade : public ::testing::Test {
 protected:
  void SetUp() override { world.AddDetail("rb2510", '0', 2, 3400, false); }
  void TearDown() override {
    if (proxy) proxy->DestoryApi();
  }

  void EditAccount(const std::function<void(simbroker::Account&)>& edit) {
    ASSERT_TRUE(world.engine->EditAccount(simtest::kBroker, simtest::kUser, edit));
  }
  bool Connect() {
    proxy = std::make_unique<CTradeApiProxy>(&fresh.Db());
    TradeApiConnParam p;
    p.m_nProviderId = 3;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    return proxy->CreateApi(ctCtp, p);
  }
  bool WaitReady(std::size_t connected = 1) {
    return reader.WaitFor([&](const std::vector<Seen>& s) {
      return QueueReader::Count(s, kMsgTradeConnected) >= connected && proxy->GetApiStatus() == tasIdle;
    });
  }
  CCtpTradeApi* Api() { return static_cast<CCtpTradeApi*>(proxy->GetApi()); }

  wincompat::AssertRecorder asserts;
  simtest::SimWorld world;
  FreshDatabase fresh;
  CConnectionInfo info = MakeConnection(world.front);
  QueueReader reader;
  std::unique_ptr<CTradeApiProxy> proxy;
};

struct ChainCase {
  const char* name;
  std::function<void(simbroker::Account&)> edit;
  bool userConfirms;           // message 34, then the confirmation through Request(8)
  std::vector<int> runs;       // message types (runs) until ready
  int marginPriceType;         // of the stored trading parameters
};

TEST_F(CtpTrade, StartUpChainVariantsReachReady) {
  const std::vector<int> tail = {36, 37, 41, 32, 49};
  auto with = [&](std::vector<int> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  std::vector<ChainCase> cases = {
      {"confirmed today", [](simbroker::Account& a) { a.confirmDate = "20250610"; }, false,
       with({25, 28, 29, 30, 31}), '1'},
      {"never confirmed: automatic", [](simbroker::Account& a) { a.settlementText = "day text"; }, false,
       with({25, 28, 29, 30, 31}), '1'},
      {"earlier day: the user confirms",
       [](simbroker::Account& a) {
         a.confirmDate = "20250606";
         a.settlementText = std::string(700, 'x') + "end";
       },
       true, with({25, 28, 29, 30, 31, 34}), '1'},
      {"earlier day, empty text: goes on", [](simbroker::Account& a) { a.confirmDate = "20250606"; }, false,
       with({25, 28, 29, 30, 31}), '1'},
      {"no trading parameters",
       [](simbroker::Account& a) {
         a.confirmDate = "20250610";
         a.tradingParams.reset();
       },
       false, with({25, 28, 29, 30, 31}), '4'},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditAccount([&](simbroker::Account& a) {
      a.confirmDate.clear();
      a.settlementText.clear();
      a.tradingParams = simbroker::TradingParams{};
      c.edit(a);
    });
    ASSERT_TRUE(Connect());
    if (c.userConfirms) {
      ASSERT_TRUE(reader.WaitType(kMsgSettlementText));
      ASSERT_TRUE(Eventually([&] { return proxy->GetApiStatus() == tasSettlementInfo; }));
      EXPECT_EQ(std::string(700, 'x') + "end", reader.Find(kMsgSettlementText)->text);
      EXPECT_EQ(csLoggedIn, proxy->GetConnStatus());
      EXPECT_TRUE(proxy->Request(8, nullptr));
    }
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(c.runs, Runs(reader.ChainTypes()));
    EXPECT_EQ(csReady, proxy->GetConnStatus());
    EXPECT_EQ(tasIdle, proxy->GetApiStatus());
    EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(3).size());
    EXPECT_EQ(3u, fresh.Rows<CInstrumentTable>(3).size());
    EXPECT_EQ(1u, fresh.Rows<CPositionTable>(3).size());
    EXPECT_EQ(1u, fresh.Rows<CPositionDetailTable>(3).size());
    EXPECT_EQ(1u, fresh.Rows<CTradingAccountTable>(3).size());
    EXPECT_EQ(3u, fresh.Rows<CExchangeTable>(3).size());
    auto params = fresh.Rows<CTradingParamTable>(3);
    ASSERT_EQ(1u, params.size());
    EXPECT_EQ(c.marginPriceType, params[0].m_nMarginPriceType);
    auto accounts = fresh.Rows<CAccountDataTable>(3);
    EXPECT_EQ("20250610", accounts[0].m_tradingDay);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Api()), accounts[0].m_nApiData);
    proxy->DestoryApi();
    proxy.reset();
    reader.Clear();
    fresh.Reset();
  }
}

}  // namespace

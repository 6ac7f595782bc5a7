// zelv-sanitize: asan tsan
// The CTP market-data adapter against the simulated broker: login, the
// quote road into the queue and the quote table, re-subscription after a
// reconnection, refused ids, delivery after tear-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CtpKit.h"
#include "Venuelink/Primitive/ctp/CtpMarketDataApi.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "wincompat/AssertRecorder.h"

using namespace ctptest;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CSubscribeInstrument;

namespace {

class CtpMarketData : public ::testing::Test {
 protected:
  void SetUp() override {
    world.engine->AddAccount([] {
      simbroker::Account a;
      a.brokerId = simtest::kBroker;
      a.userId = "md-user";
      a.password = "md-secret";
      a.investorId = "md-user";
      return a;
    }());
    // The quotes link to the instruments a trade account stored.
    memdb::AttachScope attach(fresh.Db());
    for (const char* id : {"rb2510", "m2509"}) {
      CInstrumentTable i;
      i.m_nProviderId = 1;
      i.m_strSymbol = id;
      i.m_strExchangeID = id[0] == 'r' ? "SHFE" : "DCE";
      fresh.Db().insert(i);
    }
  }
  void TearDown() override { proxy.DestoryApi(); }

  bool Connect() {
    MarketDataApiConnParam p;
    p.m_nProviderId = 7;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    return proxy.CreateApi(Zelv::Dealcore::ctCtp, p);
  }
  void Subscribe(std::vector<std::pair<std::string, std::string>> codes) {
    CSubscribeInstrument set;
    for (auto& [id, ex] : codes) set.AddSubscribe(CInstrumentLongCode(id, ex));
    proxy.Subscribe(&set);
  }

  wincompat::AssertRecorder asserts;
  simtest::SimWorld world;
  FreshDatabase fresh;
  Zelv::Dealcore::CConnectionInfo info = MakeConnection(world.front);
  QueueReader reader;
  CMarketDataApiProxy proxy;
};

TEST_F(CtpMarketData, LoginSubscribeAndQuotesReachQueueAndTable) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin));
  // The login's answer ends with the adapter subscribing its set again:
  // done before the test subscribes, or both would send it.
  ASSERT_TRUE(world.engine->WaitIdle());
  EXPECT_EQ(Zelv::Dealcore::csReady, proxy.GetConnStatus());
  Subscribe({{"rb2510", "SHFE"}});
  ASSERT_TRUE(reader.WaitType(kMsgDepthMarketData));
  world.engine->SetMarket("rb2510", 3510, 3509, 3511);
  ASSERT_TRUE(reader.WaitType(kMsgDepthMarketData, 2));
  for (auto& s : reader.seen) {
    if (s.type == kMsgDepthMarketData) {
      EXPECT_EQ("rb2510", s.text);
    }
  }

  auto quotes = fresh.Rows<CDepthMarketDataTable>(7);
  ASSERT_EQ(1u, quotes.size());
  EXPECT_EQ("rb2510", quotes[0].m_strInstrumentID);
  EXPECT_EQ("SHFE", quotes[0].m_strExchangeID);
  EXPECT_DOUBLE_EQ(3510, quotes[0].m_dPrice);
  EXPECT_DOUBLE_EQ(3509, quotes[0].m_dBidPrice1);
  EXPECT_GE(quotes[0].m_nInstrumentID, 0);  // linked to the stored instrument
  auto accounts = fresh.Rows<CAccountDataTable>(7);
  ASSERT_EQ(1u, accounts.size());
  EXPECT_EQ(Zelv::Dealcore::atMarketData, accounts[0].m_nApiType);
  EXPECT_EQ("20250610", accounts[0].m_tradingDay);
  EXPECT_EQ(simtest::kUser, accounts[0].m_strInvestorID);
}

// The instruments quoted at or after position `from` of what was seen.
std::set<std::string> QuotedFrom(const std::vector<Seen>& seen, std::size_t from) {
  std::set<std::string> ids;
  for (std::size_t i = from; i < seen.size(); ++i)
    if (seen[i].type == kMsgDepthMarketData) ids.insert(seen[i].text);
  return ids;
}

// Where the n-th message of that type (from 1) stands in what was seen.
std::size_t PositionOf(const std::vector<Seen>& seen, int type, std::size_t n) {
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i].type == type && --n == 0) return i;
  return seen.size();
}

TEST_F(CtpMarketData, ReconnectionSubscribesTheWholeSetAgain) {
  const std::set<std::string> set = {"m2509", "rb2510"};
  // Every instrument of the set quoted at or after `from` (a quote may come
  // more than once).
  auto everyQuotedFrom = [&set](std::size_t from) {
    return [&set, from](const std::vector<Seen>& seen) {
      const std::set<std::string> quoted = QuotedFrom(seen, from);
      return std::includes(quoted.begin(), quoted.end(), set.begin(), set.end());
    };
  };
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin));
  Subscribe({{"rb2510", "SHFE"}, {"m2509", "DCE"}});
  ASSERT_TRUE(reader.WaitFor(everyQuotedFrom(0)));
  EXPECT_EQ(2, proxy.GetSubscribeCount());

  world.engine->Disconnect();
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataDisconnected));
  EXPECT_EQ(Zelv::Dealcore::csDisconnected, proxy.GetConnStatus());
  EXPECT_TRUE(fresh.Rows<CDepthMarketDataTable>(7).empty());  // a lost connection's quotes go

  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin, 2));
  // The broker forgot the subscriptions; the login sent the whole set again:
  // each of its instruments is quoted after the second login, and nothing
  // else is.
  const std::size_t relogin = PositionOf(reader.seen, kMsgMarketDataLogin, 2);
  ASSERT_TRUE(reader.WaitFor(everyQuotedFrom(relogin)));
  EXPECT_EQ(set, QuotedFrom(reader.seen, relogin));
  EXPECT_EQ(2u, fresh.Rows<CDepthMarketDataTable>(7).size());
  EXPECT_EQ(1u, fresh.Rows<CAccountDataTable>(7).size());
}

TEST_F(CtpMarketData, IdsAreSentWholeOrRefused) {
  CCtpMarketDataApi api;
  std::vector<std::string> none;
  EXPECT_FALSE(api.SubscribeMarketData(none));

  ASSERT_TRUE(Connect());
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin));
  ASSERT_TRUE(world.engine->WaitIdle());  // the login's own subscription sent
  std::string id31(31, 'x');
  world.engine->ClearRequestLog();
  // A 32-character id would be cut into the 31-character one: refused, the
  // 31-character id goes out whole.
  Subscribe({{id31, "SHFE"}, {id31 + "y", "SHFE"}});
  ASSERT_TRUE(world.engine->WaitIdle());
  std::vector<std::string> sent;
  for (auto& e : world.engine->RequestLog())
    if (e.kind == simbroker::Req::Subscribe) sent.emplace_back(e.record.begin(), e.record.end());
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(id31 + std::string(1, '\0'), sent[0]);
}

TEST_F(CtpMarketData, LoginRefusedIsFinalAndNothingAfterTearDownIsDelivered) {
  info.SetUser(simtest::kUser, "wrong", "");
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(reader.WaitType(kMsgErrorRsp));
  EXPECT_EQ(Zelv::Dealcore::csDisconnected, proxy.GetConnStatus());
  EXPECT_NE(0, reader.Find(kMsgErrorRsp)->number);
  // Automatic reconnections do not try the refused login again.
  world.engine->Disconnect();
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataDisconnected, 0));
  world.clock.AdvanceMs(1500);
  world.engine->Poll();
  ASSERT_TRUE(world.engine->WaitIdle());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  reader.Drain();
  EXPECT_EQ(1u, reader.Count(kMsgErrorRsp));
  EXPECT_EQ(0u, reader.Count(kMsgMarketDataLogin));

  proxy.DestoryApi();
  reader.Clear();
  world.engine->SetMarket("rb2510", 3520, 3519, 3521);
  ASSERT_TRUE(world.engine->WaitIdle());
  reader.Drain();
  EXPECT_TRUE(reader.seen.empty());
}

}  // namespace

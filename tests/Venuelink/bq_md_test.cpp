// zelv-sanitize: asan tsan
// The proxy market-data adapter (client type 1) end to end: the real
// market-data proxy client against a stand-in proxy (a ROUTER on loopback):
// login with client type 1, subscriptions in 20-byte ids, quotes into the
// queue and the quote table, a disconnection with login and subscriptions
// again, a refused login that is final, and one client object per adapter
// life released at tear-down (ASan sees any left behind).
#include <gtest/gtest.h>

#include <memory>

#include "../feedquay/support/TestPeer.h"
#include "../feedquay/support/WorkFolder.h"
#include "CtpKit.h"
#include "Venuelink/Primitive/bq/BqMarketDataApi.h"
#include "Venuelink/quote/MarketDataApiProxy.h"
#include "feedquay/QuayFeeder.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using namespace ctptest;
using feedtest::Encode;
using feedtest::Frame1;
using feedtest::PeerMessage;
using feedtest::RspInfo;
using Zelv::Dealcore::CInstrumentLongCode;
using Zelv::Dealcore::CSubscribeInstrument;

namespace {

// The instrument list of a subscription request: type, 32-bit length, text.
std::string IdsOf(const PeerMessage& m) {
  if (m.frames.empty() || m.frames[0].size() < 5) return {};
  const std::string& f = m.frames[0];
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(f[1 + i])) << (8 * i);
  std::string text = f.substr(5, n);
  return std::string(text.c_str());
}

class BqMarketData : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.SetLocal(2025, 6, 10, 10, 0, 0);
    ASSERT_TRUE(peer.Bound());
    info.SetUser("md-user", "md-secret", "");
    info.SetBrokerInfo("9999", "proxy");
    info.AddQuoteFront(peer.Endpoint());
    memdb::AttachScope attach(fresh.Db());
    CInstrumentTable i;
    i.m_nProviderId = 1;
    i.m_strSymbol = "rb2510";
    i.m_strExchangeID = "SHFE";
    fresh.Db().insert(i);
  }
  void TearDown() override { proxy.DestoryApi(); }

  bool Connect() {
    MarketDataApiConnParam p;
    p.m_nProviderId = 8;
    p.m_pConnInfo = &info;
    p.m_pMsgQueue = &reader.queue;
    return proxy.CreateApi(Zelv::Dealcore::ctProxy, p);
  }
  // The proxy answers the client's hello with the trading day.
  void FrontConnected() {
    PeerMessage hello;
    ASSERT_TRUE(peer.ReceiveType(CQuayFeeder::kHello, hello));
    id = hello.identity;
    ASSERT_TRUE(peer.Send(id, {Frame1(1, true, std::string("20250610") + '\0')}));
  }
  // The login request comes; the proxy answers with the error id.
  void AnswerLogin(int errorId) {
    PeerMessage m;
    ASSERT_TRUE(peer.ReceiveType(CQuayFeeder::kReqUserLogin, m));
    ASSERT_FALSE(m.frames.empty());
    // The request carries the user id (and is sent as encoded, not logged).
    EXPECT_NE(std::string::npos, m.frames[0].find("md-user"));
    CThostFtdcRspUserLoginField rsp{};
    feedtest::Put(rsp.TradingDay, "20250610");
    feedtest::Put(rsp.UserID, "md-user");
    ASSERT_TRUE(peer.Send(id, {Frame1(4, true, Encode(rsp)), RspInfo(errorId, errorId ? "refused" : "")}));
  }
  void Subscribe(const std::vector<std::string>& ids) {
    CSubscribeInstrument set;
    for (auto& s : ids) set.AddSubscribe(CInstrumentLongCode(s, "SHFE"));
    proxy.Subscribe(&set);
  }
  void SendQuote(const char* instrument, double last) {
    CThostFtdcDepthMarketDataField q{};
    feedtest::Put(q.InstrumentID, instrument);
    feedtest::Put(q.ExchangeID, "SHFE");
    feedtest::Put(q.TradingDay, "20250610");
    feedtest::Put(q.UpdateTime, "10:00:01");
    q.LastPrice = last;
    q.Volume = 10;
    ASSERT_TRUE(peer.Send(id, {Frame1(11, false, Encode(q))}));
  }

  wincompat::AssertRecorder asserts;
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped{&clock};
  FreshDatabase fresh;
  feedtest::TestPeer peer;
  std::string id;
  Zelv::Dealcore::CConnectionInfo info{Zelv::Dealcore::ctProxy};
  QueueReader reader;
  CMarketDataApiProxy proxy;
};

TEST_F(BqMarketData, LoginSubscriptionsQuotesAndReconnection) {
  ASSERT_TRUE(Connect());
  FrontConnected();
  AnswerLogin(0);
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin));
  EXPECT_EQ(Zelv::Dealcore::csReady, proxy.GetConnStatus());
  auto accounts = fresh.Rows<CAccountDataTable>(8);
  ASSERT_EQ(1u, accounts.size());
  EXPECT_EQ(Zelv::Dealcore::ctProxy, accounts[0].m_nClientType);

  // A 19-character id goes out whole; a 20-character one would not fit the
  // proxy's 20-byte ids and is refused whole with a log line.
  const std::string id19(19, 'k'), id20(20, 'k');
  Subscribe({"rb2510", id19, id20});
  PeerMessage m;
  ASSERT_TRUE(peer.ReceiveType(CQuayFeeder::kReqSubscribeMarketData, m));
  std::string ids = IdsOf(m);
  EXPECT_NE(std::string::npos, ids.find("rb2510"));
  EXPECT_NE(std::string::npos, ids.find(id19));
  EXPECT_EQ(std::string::npos, ids.find(id20));

  SendQuote("rb2510", 3510);
  ASSERT_TRUE(reader.WaitType(kMsgDepthMarketData));
  EXPECT_EQ("rb2510", reader.Find(kMsgDepthMarketData)->text);
  auto quotes = fresh.Rows<CDepthMarketDataTable>(8);
  ASSERT_EQ(1u, quotes.size());
  EXPECT_DOUBLE_EQ(3510, quotes[0].m_dPrice);

  // The proxy's front goes away and comes back: login and the whole set
  // again (the client restores neither).
  ASSERT_TRUE(peer.Send(id, {Frame1(2, true, feedtest::Int32LE(4097))}));
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataDisconnected));
  ASSERT_TRUE(peer.Send(id, {Frame1(1, true, std::string("20250610") + '\0')}));
  AnswerLogin(0);
  ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin, 2));
  ASSERT_TRUE(peer.ReceiveType(CQuayFeeder::kReqSubscribeMarketData, m));
  ids = IdsOf(m);
  EXPECT_NE(std::string::npos, ids.find("rb2510"));
  EXPECT_NE(std::string::npos, ids.find(id19));
  SendQuote("rb2510", 3512);
  ASSERT_TRUE(reader.WaitType(kMsgDepthMarketData, 2));
}

TEST_F(BqMarketData, RefusedLoginIsFinal) {
  ASSERT_TRUE(Connect());
  FrontConnected();
  AnswerLogin(3);
  ASSERT_TRUE(reader.WaitType(kMsgErrorRsp));
  EXPECT_EQ(3, reader.Find(kMsgErrorRsp)->number);
  // A new front-connected after the refusal logs in no more.
  ASSERT_TRUE(peer.Send(id, {Frame1(1, true, std::string("20250610") + '\0')}));
  PeerMessage m;
  EXPECT_FALSE(peer.ReceiveType(CQuayFeeder::kReqUserLogin, m, 300));
  EXPECT_EQ(0u, reader.Count(kMsgMarketDataLogin));
}

TEST_F(BqMarketData, OneClientPerAdapterLifeReleasedAtTearDown) {
  for (int life = 0; life < 3; ++life) {
    SCOPED_TRACE(life);
    ASSERT_TRUE(Connect());
    FrontConnected();
    AnswerLogin(0);
    ASSERT_TRUE(reader.WaitType(kMsgMarketDataLogin, life + 1));
    Subscribe({"rb2510"});
    PeerMessage m;
    ASSERT_TRUE(peer.ReceiveType(CQuayFeeder::kReqSubscribeMarketData, m));
    // Tear-down while quotes flow: the client says goodbye, and nothing it
    // received is delivered afterwards.
    SendQuote("rb2510", 3500 + life);
    EXPECT_TRUE(proxy.DestoryApi());
    ASSERT_TRUE(peer.ReceiveType(CQuayFeeder::kGoodbye, m));
    reader.Drain();
    std::size_t seen = reader.seen.size();
    CThostFtdcDepthMarketDataField late{};
    feedtest::Put(late.InstrumentID, "rb2510");
    peer.TrySend(id, {Frame1(11, false, Encode(late))});  // the client may be gone already
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.Drain();
    EXPECT_EQ(seen, reader.seen.size());
  }
}

}  // namespace

// zelv-sanitize: asan tsan
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "FeedwireFixture.h"
#include "asyncsock/Resolve.h"

using namespace fwtest;
using namespace quotekit;

// Checks how a feed object holds its connection to the local test server, and how the 20-level
// object keeps its list of subscribed codes. A test causes an event at the server, moves time on
// with Seconds, waits with Pump until a condition holds, then compares the callbacks with the
// server's count of accepted connections. Lost and failed connections are tried again after 30
// seconds, which several tests pin by looking at 29 seconds and again at 30. The subscription
// tests read the 4047 messages back and compare their codes with the merged list.
class ConnectionTest : public FeedwireTest {};

TEST_F(ConnectionTest, HostileLengthsEndTheConnectionAndItComesBack) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"length 0", RawLength(0, 12)},
      {"length 1", RawLength(1, 12)},
      {"length 3", RawLength(3, 12)},
      {"length 5", RawLength(5, 12)},
      {"length 15", RawLength(15, 12)},
      {"oversize", RawLength(1'052'673, 12)},
      {"all ones", RawLength(0xFFFFFFFFu, 12)},
      {"after a whole message", LoginReply(0) + RawLength(8, 12)},
  };
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int accepted = server_.Accepted();
    // One object lives through all the cases, so its counts keep growing and each case measures
    // from where the last one ended.
    const int lost = spi.ev.Count("disconnected");
    server_.Send(c.bytes);
    ASSERT_TRUE(Pump([&] { return spi.ev.Count("disconnected") == lost + 1; }));
    EXPECT_EQ(spi.ev.Count("connect-error"), 0);
    Seconds(29);
    EXPECT_EQ(server_.Accepted(), accepted);
    Seconds(1);
    // Both counts start from the same first connection and rise together: in the first case
    // accepted is 1 and both must reach 2.
    ASSERT_TRUE(Pump([&] { return server_.Accepted() == accepted + 1 && spi.ev.Count("connected") == accepted + 1; }));
    // The new connection works.
    server_.ClearReceived();
    SReqUserLoginField f{};
    api->ReqUserLogin(&f);
    ASSERT_TRUE(WaitClientMessages(1));
  }
  api->Release();
}

TEST_F(ConnectionTest, KeepAlivesAndSilence) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  // Keep-alives count as received bytes.
  for (int i = 0; i < 3; ++i) {
    // Three waits of 50 seconds make 150, well over the limit of 60, so the connection lasts only
    // if each keep-alive restarts the count.
    Seconds(50);
    ServerSends(KeepAlive());
  }
  // Exactly 60 seconds of silence is still allowed; the one second after it crosses the limit.
  Seconds(60);
  EXPECT_EQ(spi.ev.Count("disconnected"), 0);
  Seconds(1);  // more than 60 seconds of silence
  EXPECT_EQ(spi.ev.log, (std::vector<std::string>{"connected", "disconnected"}));
  Seconds(30);
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connected") == 2 && server_.Accepted() == 2; }));
  api->Release();
}

TEST_F(ConnectionTest, ARefusingServerIsRetriedEvery30SecondsWithoutEnd) {
  FuturesSpi spi;
  server_.StopListening();
  auto* api = CFuturesFeedwire::CreateApi();
  api->RegisterSpi(&spi);
  api->SetServerAddress(Address(server_.Port()).c_str());
  api->Init();
  // Error i is already in when the 29 seconds start, so the last second of each round brings on
  // error i + 1, which the next round waits for.
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(Pump([&] { return spi.ev.Count("connect-error") == i; }));
    Seconds(29);
    Settle();
    EXPECT_EQ(spi.ev.Count("connect-error"), i);
    Seconds(1);
  }
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connect-error") == 5; }));
  // The server must listen before time moves on, or the sixth attempt would fail like the five
  // before it.
  server_.StartListening();
  Seconds(30);
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connected") == 1; }));
  EXPECT_EQ(spi.ev.Count("disconnected"), 0);
  api->Release();
}

TEST_F(ConnectionTest, ADroppedConnectionIsReestablishedAfter30Seconds) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  LogIn(api, spi, 21051);
  server_.Drop();
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("disconnected") == 1; }));
  // While waiting, nothing is sent.
  SReqUserLoginField f{};
  api->ReqUserLogin(&f);
  Seconds(30);
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connected") == 2 && server_.ClientOpen(); }));
  LogIn(api, spi, 21051);
  // The login made while disconnected leaves no event: it neither fails aloud nor is answered
  // after the reconnection.
  EXPECT_EQ(spi.ev.log, (std::vector<std::string>{"connected", "login-ok", "disconnected", "connected", "login-ok"}));
  api->Release();
}

TEST_F(ConnectionTest, ReleaseEndsTheConnectionWithoutCallbacks) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  api->Release();
  ASSERT_TRUE(Pump([&] { return !server_.ClientOpen(); }));
  // Four times the retry delay, enough for a forgotten retry to show up as a second accept.
  Seconds(120);
  EXPECT_EQ(spi.ev.log, std::vector<std::string>{"connected"});
  EXPECT_EQ(server_.Accepted(), 1);
}

namespace {
int g_resolves = 0;
// Counts each call, whatever the name, and gives an empty string on the first, which the client
// reports as a connect error. From the second call on only the lower-case name resolves, so the
// test also shows that QUOTES.test was lower-cased.
std::string SecondTime(const std::string& name) {
  return ++g_resolves >= 2 && name == "quotes.test" ? std::string("127.0.0.1") : std::string();
}
}  // namespace

TEST_F(ConnectionTest, AHostThatDidNotResolveIsResolvedAgain) {
  g_resolves = 0;
  auto prev = asyncsock::SetResolver(&SecondTime);
  FuturesSpi spi;
  auto* api = CFuturesFeedwire::CreateApi();
  api->RegisterSpi(&spi);
  api->SetServerAddress(("tcp://QUOTES.test:" + std::to_string(server_.Port())).c_str());
  api->Init();
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connect-error") == 1; }));
  Seconds(30);
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connected") == 1; }));
  asyncsock::SetResolver(prev);
  api->Release();
}

class SubscribeTest : public FeedwireTest {
 protected:
  Level20Spi spi_;
  CShfeLevel20Feedwire* api_ = nullptr;
  void SetUp() override { api_ = Start<CShfeLevel20Feedwire>(spi_); }
  // Runs before the fixture's members are destroyed, so spi_ outlives the object that calls it.
  void TearDown() override { api_->Release(); }
  // The codes of the next 4047 the server receives.
  std::vector<std::string> Sent() {
    EXPECT_TRUE(WaitClientMessages(1));
    auto msgs = ClientMessages();
    // Forgets what was read, so that the next call sees only the message of the next request.
    server_.ClearReceived();
    if (msgs.empty()) return {};
    const std::string& m = msgs[0];
    EXPECT_EQ(TypeOf(m), 4047u);
    EXPECT_EQ(Get16(m, 16), 20013);
    std::vector<std::string> codes;
    msgpack::object_handle oh = msgpack::unpack(m.data() + 18, m.size() - 18);
    oh.get().convert(codes);
    return codes;
  }
};

TEST_F(SubscribeTest, TheWholeListIsSentEveryTime) {
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back("c" + std::to_string(100 + i));
  std::vector<char*> p20;
  for (auto& s : twenty) p20.push_back(s.data());
  EXPECT_TRUE(api_->SubscribeQuoteData(p20.data(), 20));
  // All 20 codes are accepted, but the message carries just the first 12, c100 to c111.
  EXPECT_EQ(Sent(), std::vector<std::string>(twenty.begin(), twenty.begin() + 12));

  char b[] = "B", a[] = "A", empty[] = "", z[] = "Z";
  char* bab[] = {b, a, b};
  EXPECT_TRUE(api_->UnSubscribeQuoteData(nullptr, 0));  // clears: an empty list
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(api_->SubscribeQuoteData(bab, 3));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"A", "B"}));
  // The empty code ends the input: z and b are read, a is not, and A is in the list from the call
  // before.
  char* third_empty[] = {z, b, empty, a};
  EXPECT_TRUE(api_->SubscribeQuoteData(third_empty, 4));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"A", "B", "Z"}));
  char* null_ends[] = {a, nullptr, z};
  // Adds nothing new, yet the list is sent again; an unsubscribe that removes nothing sends none.
  EXPECT_TRUE(api_->SubscribeQuoteData(null_ends, 3));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"A", "B", "Z"}));

  char x[] = "X";
  char* none[] = {x};
  EXPECT_FALSE(api_->UnSubscribeQuoteData(none, 1));  // nothing removed: nothing sent
  char* drop[] = {z, a};
  EXPECT_TRUE(api_->UnSubscribeQuoteData(drop, 2));
  EXPECT_EQ(Sent(), std::vector<std::string>{"B"});

  EXPECT_FALSE(api_->SubscribeQuoteData(nullptr, 1));
  char* first_empty[] = {empty, a};
  EXPECT_FALSE(api_->SubscribeQuoteData(first_empty, 2));
  EXPECT_FALSE(api_->SubscribeQuoteData(bab, 0));
  Settle();
  EXPECT_TRUE(server_.Received().empty());
}

TEST_F(SubscribeTest, AnEmptyListIsOneByte) {
  EXPECT_TRUE(api_->UnSubscribeQuoteData(nullptr, 0));
  ASSERT_TRUE(WaitClientMessages(1));
  const auto m = ClientMessages()[0];
  // 16 bytes of header, 2 of service id and 1 for the empty msgpack array, 0x90.
  ASSERT_EQ(m.size(), 19u);
  EXPECT_EQ(Get32(m, 0), 19u);
  EXPECT_EQ(Get32(m, 4), 0x8080u);
  EXPECT_EQ(static_cast<unsigned char>(m[18]), 0x90);
}

TEST_F(SubscribeTest, NotWorkingKeepsTheCodesAndSendsThemLater) {
  server_.Drop();
  ASSERT_TRUE(Pump([&] { return spi_.ev.Count("disconnected") == 1; }));
  char a[] = "A";
  char* codes[] = {a};
  EXPECT_FALSE(api_->SubscribeQuoteData(codes, 1));
  Seconds(30);
  ASSERT_TRUE(Pump([&] { return spi_.ev.Count("connected") == 2 && server_.ClientOpen(); }));
  char b[] = "B";
  char* more[] = {b};
  EXPECT_TRUE(api_->SubscribeQuoteData(more, 1));
  // Sent reads the first message to arrive, so a list sent by the reconnection itself would show
  // here as A alone.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"A", "B"}));
}

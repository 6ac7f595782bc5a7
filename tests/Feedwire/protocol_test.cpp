// zelv-sanitize: asan tsan
#include <cstring>

#include "FeedwireFixture.h"

using namespace fwtest;
using namespace quotekit;

namespace {
// Checks the messages a feed object exchanges with the server, from address parsing and Init
// through login to the choice of a service. A message has a 16-byte header with its total length
// at offset 0, its type at 8 and a sequence number, and then its body. The client sends a login
// request, the server replies and offers service ids in a 4044, and the client answers with a 4045
// naming the one it wants and an empty 4046. Tests of bad input send something readable
// afterwards, whose effect proves that the bad part was passed over and the connection kept.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}
}  // namespace

class AddressTest : public FeedwireTest {};

TEST_F(AddressTest, ServerAddressForms) {
  struct Case {
    const char* name;
    std::vector<const char*> addresses;  // applied in order
    std::string host;
    unsigned short port;
  } cases[] = {
      {"upper case", {"TCP://QuoteHost:7000"}, "quotehost", 7000},
      {"other scheme changes nothing", {"tcp://a:1", "udp://b:2"}, "a", 1},
      {"bare prefix changes nothing", {"tcp://a:1", "tcp://"}, "a", 1},
      {"no port empties the host, keeps the port", {"tcp://a:1", "tcp://QuoteHost"}, "", 1},
      {"null changes nothing", {"tcp://a:1", nullptr}, "a", 1},
      {"port read like atoi", {"tcp://h:70x"}, "h", 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FuturesSpi spi;
    auto* api = CFuturesFeedwire::CreateApi();
    // Each case has a fresh object, and the later address shows what a bad form leaves of the
    // earlier one: without a port, the host is emptied but port 1 stays.
    for (const char* a : c.addresses) api->SetServerAddress(a);
    EXPECT_EQ(api->Host(), c.host);
    EXPECT_EQ(api->Port(), c.port);
    api->Release();
  }
}

TEST_F(AddressTest, InitNeedsSpiHostAndPortAndWorksOnce) {
  FuturesSpi spi;
  auto* api = CFuturesFeedwire::CreateApi();
  // An Init that lacks something must not use up the one that counts: the third call, with Spi and
  // address set, still connects.
  api->Init();  // nothing set
  api->RegisterSpi(&spi);
  api->Init();  // no address yet
  Settle();
  EXPECT_EQ(server_.Accepted(), 0);
  api->SetServerAddress(Address(server_.Port()).c_str());
  api->Init();
  // The server counts its accept on its own thread: wait for both ends.
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("connected") == 1 && server_.Accepted() == 1; }));
  api->Init();  // a second Init does nothing
  Settle();
  EXPECT_EQ(server_.Accepted(), 1);
  api->Release();
}

class ProtocolTest : public FeedwireTest {};

TEST_F(ProtocolTest, LoginRequestIsByteExact) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  struct Case {
    const char* name;
    std::string user, password;
    std::string want_user, want_password;  // as sent (31 characters at most)
  } cases[] = {
      {"both", "alice", "secret", "alice", "secret"},
      {"empty password", "alice", "", "alice", ""},
      {"empty user", "", "secret", "", "secret"},
      {"too long for the field", std::string(40, 'u'), std::string(31, 'p'), std::string(31, 'u'),
       std::string(31, 'p')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.ClearReceived();
    SReqUserLoginField f;
    std::memset(&f, 0, sizeof f);
    // Copies 32 bytes at most, the size of the field. The 40-character user fills it with no
    // terminating zero, and the client must still send 31 characters and a zero.
    std::memcpy(f.UserID, c.user.data(), std::min<size_t>(c.user.size(), 32));  // may fill the field
    std::memcpy(f.Password, c.password.data(), std::min<size_t>(c.password.size(), 32));
    api->ReqUserLogin(&f);
    ASSERT_TRUE(WaitClientMessages(1));
    const std::string m = ClientMessages()[0];
    // 16 bytes of header, 4 for the number at offset 16 and three fields of 32 bytes: 16 + 4 + 96
    // = 116.
    ASSERT_EQ(m.size(), 116u);
    EXPECT_EQ(Get32(m, 0), 116u);
    EXPECT_EQ(Get32(m, 4), 0x00008080u);
    EXPECT_EQ(Get32(m, 8), 4042u);
    EXPECT_EQ(Get32(m, 16), 100151230u);
    std::string user(32, '\0'), pw(32, '\0');
    // Overwrites the front of 32 zero bytes and keeps the length, so the comparison also covers
    // the padding after the text.
    user.replace(0, c.want_user.size(), c.want_user);
    pw.replace(0, c.want_password.size(), c.want_password);
    EXPECT_EQ(m.substr(20, 32), user);
    EXPECT_EQ(m.substr(52, 32), pw);
    EXPECT_EQ(m.substr(84, 32), std::string(32, '\0'));
  }
  server_.ClearReceived();
  // A null request is still sent as a full message, with 96 zero bytes from offset 20 on.
  api->ReqUserLogin(nullptr);  // all-zero fields
  ASSERT_TRUE(WaitClientMessages(1));
  EXPECT_EQ(ClientMessages()[0].substr(20), std::string(96, '\0'));
  api->Release();
}

TEST_F(ProtocolTest, SequenceNumbersRunAcrossObjects) {
  FuturesSpi a_spi;
  Level20Spi b_spi;
  auto* a = Start<CFuturesFeedwire>(a_spi);
  auto* b = Start<CShfeLevel20Feedwire>(b_spi);  // the server's latest connection
  server_.ClearReceived();
  SReqUserLoginField f{};
  std::vector<std::uint32_t> seqs;
  // Only b's bytes reach the recorder; a's messages still take numbers.
  b->ReqUserLogin(&f);
  ASSERT_TRUE(WaitClientMessages(1));
  a->ReqUserLogin(&f);
  a->ReqUserLogin(&f);
  b->ReqUserLogin(&f);
  ASSERT_TRUE(WaitClientMessages(2));
  const auto msgs = ClientMessages();
  // If b's first login takes number 10, a's two take 11 and 12 and b's second takes 13. Counting
  // per object would give a difference of 1.
  EXPECT_EQ(SeqOf(msgs[1]), SeqOf(msgs[0]) + 3);
  a->Release();
  b->Release();
}

TEST_F(ProtocolTest, NegotiationAnswersWithTheWantedServices) {
  struct Case {
    const char* name;
    bool level20;
    std::vector<std::uint32_t> offer;
    // 0x91 is an array of one element and 0xCD a 16-bit number, high byte first: 0x523B is 21051,
    // 0x4E2D is 20013.
    std::string chosen;  // the msgpack body of 4045
  } cases[] = {
      {"futures from two", false, {20013, 21051}, Bytes({0x91, 0xCD, 0x52, 0x3B})},
      {"20-level from two", true, {21051, 20013}, Bytes({0x91, 0xCD, 0x4E, 0x2D})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FuturesSpi fs;
    Level20Spi ls;
    // The two classes are distinct types, so both arms are cast to the shared base to give the
    // conditional one type.
    CQuoteApiBase* api = c.level20 ? static_cast<CQuoteApiBase*>(Start<CShfeLevel20Feedwire>(ls))
                                   : static_cast<CQuoteApiBase*>(Start<CFuturesFeedwire>(fs));
    Events& ev = c.level20 ? ls.ev : fs.ev;
    SReqUserLoginField f{};
    api->ReqUserLogin(&f);
    // Waits for the login request to arrive before the recorder is cleared; arriving later, it
    // would be counted among the two answers.
    ASSERT_TRUE(WaitClientMessages(1));
    server_.ClearReceived();
    server_.Send(LoginReply(0) + Offer(c.offer));
    ASSERT_TRUE(Pump([&] { return ev.Count("login-ok") == 1; }));
    ASSERT_TRUE(WaitClientMessages(2));
    const auto msgs = ClientMessages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(TypeOf(msgs[0]), 4045u);
    EXPECT_EQ(msgs[0].substr(16), c.chosen);
    EXPECT_EQ(TypeOf(msgs[1]), 4046u);
    EXPECT_EQ(msgs[1].size(), 16u);
    EXPECT_EQ(SeqOf(msgs[1]), SeqOf(msgs[0]) + 1);
    EXPECT_EQ(ev.logins.back().ErrorID, 0);
    EXPECT_STREQ(ev.logins.back().ErrorMsg, "");
    api->Release();
  }
}

TEST_F(ProtocolTest, NoCommonServiceClosesForGoodWithoutCallback) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  // The futures object wants 21051, so an offer of 20013 alone leaves it nothing to choose.
  server_.Send(LoginReply(0) + Offer({20013}));
  ASSERT_TRUE(Pump([&] { return !server_.ClientOpen(); }));
  // A lost connection is retried after 30 seconds; 120 without a second accept shows that this
  // close is final.
  Seconds(120);
  Settle();
  EXPECT_EQ(spi.ev.log, std::vector<std::string>{"connected"});
  EXPECT_EQ(server_.Accepted(), 1);
  EXPECT_TRUE(server_.Received().empty());
  api->Release();
}

TEST_F(ProtocolTest, RefusalsGiveTheirTextsAndCloseForGood) {
  struct Case {
    std::uint32_t result;
    const char* text;  // GBK, as the library hands it on
  } cases[] = {
      {2, "客户端需要升级"}, {3, "用户名错误"},   {4, "密码错误"},  {5, "用户名已过期"},
      {6, "用户名已登录"},   {1, "[代码:1]"},      {9, "[代码:9]"},  {4294967295u, "[代码:4294967295]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    FuturesSpi spi;
    auto* api = Start<CFuturesFeedwire>(spi);
    // The server is shared by all the cases and its count runs on, while spi is new in each, which
    // is why connected is compared with 1 further down.
    const int accepted = server_.Accepted();
    SReqUserLoginField f{};
    api->ReqUserLogin(&f);
    ASSERT_TRUE(WaitClientMessages(1));
    // The close follows the receive pass, also one that ends on a keep-alive.
    server_.Send(LoginReply(c.result) + KeepAlive());
    ASSERT_TRUE(Pump([&] { return spi.ev.Count("login-refused") == 1 && !server_.ClientOpen(); }));
    // ErrorID is 1 for every refusal; the server's own code shows only in the text, as a message
    // for 2 to 6 and as an unsigned number for the others.
    EXPECT_EQ(spi.ev.logins.back().ErrorID, 1);
    EXPECT_STREQ(spi.ev.logins.back().ErrorMsg, c.text);
    Seconds(90);
    server_.ClearReceived();
    api->ReqUserLogin(&f);  // nothing is sent any more
    api->Init();            // and nothing starts again
    Settle();
    EXPECT_EQ(server_.Accepted(), accepted);
    EXPECT_EQ(spi.ev.Count("disconnected"), 0);
    EXPECT_EQ(spi.ev.Count("connected"), 1);
    api->Release();
  }
}

TEST_F(ProtocolTest, UnreadableOffersAreNotAnswered) {
  // Announces 2^32-1 elements and brings one, so the count can't be relied on before the bytes are
  // there.
  const std::string huge_array = Bytes({0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  struct Case {
    const char* name;
    // Several payloads hold the wanted 21051 (0xCD 0x52 0x3B) next to something wrong, such as -1
    // (0xFF) or a stray byte at the end. One fault spoils the whole offer, even if the wanted id
    // was already read.
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"not an array", Bytes({0xCD, 0x52, 0x3B})},
      {"negative element", Bytes({0x92, 0xCD, 0x52, 0x3B, 0xFF})},
      {"element above 65535", Bytes({0x91, 0xCE, 0x00, 0x01, 0x00, 0x00})},
      {"string element", Bytes({0x91, 0xA1, 'x'})},
      {"map", Bytes({0x81, 0x01, 0x02})},
      {"truncated", Bytes({0x92, 0xCD, 0x52})},
      {"array of 2^32-1 elements", huge_array},
      {"nested array", Bytes({0x91, 0x91, 0x01})},
      {"trailing bytes", Bytes({0x91, 0xCD, 0x52, 0x3B, 0x00})},
      {"extension", Bytes({0x91, 0xD4, 0x01, 0x02})},
  };
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.ClearReceived();
    server_.Send(Msg(4044, c.payload));
    // A readable offer after it is answered, so the bad one was handled first.
    server_.Send(Offer({21051}));
    ASSERT_TRUE(WaitClientMessages(2));
    const auto msgs = ClientMessages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(TypeOf(msgs[0]), 4045u);
    EXPECT_EQ(TypeOf(msgs[1]), 4046u);
  }
  // No login reply is sent in this test, so login-ok comes from the offer itself: one for the
  // readable offer of each case and none for the bad ones.
  EXPECT_EQ(spi.ev.Count("login-ok"), static_cast<int>(std::size(cases)));
  EXPECT_EQ(server_.Accepted(), 1);
  api->Release();
}

TEST_F(ProtocolTest, ShortAndUnknownMessagesAreConsumed) {
  FuturesSpi spi;
  auto* api = Start<CFuturesFeedwire>(spi);
  // Goes out as one stream, so the offer at the end is found only if each message before it is
  // skipped by its exact length. The 4043 with a single byte 5 is too short to hold a result and
  // must not be taken for refusal 5.
  const std::string stream = Msg(4043, "") + Msg(4043, "\x05") + Msg(4049, "ab") + Msg(4050, "") +
                             Msg(4050, std::string("\x3B\x52", 2)) + Msg(4045, "zz") + Msg(9999, "") +
                             KeepAlive() + KeepAlive() + Offer({21051});
  server_.Send(stream);
  ASSERT_TRUE(Pump([&] { return spi.ev.Count("login-ok") == 1; }));
  EXPECT_EQ(spi.ev.Count("login-refused"), 0);
  EXPECT_TRUE(server_.ClientOpen());
  api->Release();
}

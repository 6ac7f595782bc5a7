// zelv-sanitize: asan tsan
// The market-data proxy client against a ROUTER of our own on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <log4cplus/logger.h>

#include "feedquay/BqMdApi.h"
#include "feedquay/QuayFeeder.h"
#include "support/Recorder.h"
#include "support/TestPeer.h"
#include "support/TsanSupport.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using namespace feedtest;

namespace {

// Runs a client against a TestPeer on loopback. SetUp binds the peer and registers its endpoint;
// Connect then calls Init, reads the hello, keeps its identity in id_ and answers with a trading
// day. SendToClient addresses by id_, so a hello must have been read before anything is sent. Time
// comes from clock_, which the tests move by hand, and callbacks are collected in spi_. A fatal
// assert leaves just the helper it is in, so tests wrap Connect, Login and the heartbeat checks in
// ASSERT_NO_FATAL_FAILURE to stop as well.
class FeedquayClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // One day before the earliest valid trading day the peer sends, so the local date and a date
    // received from the peer can be told apart.
    clock_.SetLocal(2026, 3, 14, 9, 30, 0);
    peer_ = std::make_unique<TestPeer>();
    ASSERT_TRUE(peer_->Bound());
    api_ = CBqMdApi::CreateBqMdApi("flow", false, false);
    ASSERT_NE(api_, nullptr);
    spi_.api = api_;
    api_->RegisterSpi(&spi_);
    front_ = peer_->Endpoint();
    api_->RegisterFront(front_.data());
  }
  // Release comes before the members go away, since callbacks run into spi_. A test that has
  // released the client itself sets api_ to null, which skips the second call.
  void TearDown() override {
    if (api_) api_->Release();
    api_ = nullptr;
  }

  // Valid because the object made by CreateBqMdApi is a CQuayFeeder; tests use it to read Turns,
  // IsConnected and IsLoggedIn.
  CQuayFeeder* feeder() { return static_cast<CQuayFeeder*>(api_); }

  // Init; the peer gets the hello and answers with the trading day.
  void Connect(const char* trading_day = "20260315") {
    api_->Init();
    PeerMessage hello;
    ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kHello, hello));
    ASSERT_EQ(hello.frames[0].size(), 1u);
    id_ = hello.identity;
    // The explicit NUL belongs to the payload: eight digits plus the terminator make the nine
    // bytes the client accepts as a trading day.
    SendToClient({Frame1(1, true, std::string(trading_day) + '\0')});
    // The second argument is how many such events must have arrived, so the counter goes up with
    // each connection made here.
    ASSERT_TRUE(spi_.WaitFor("OnFrontConnected", ++connects_));
  }

  void SendToClient(const std::vector<std::string>& frames) { ASSERT_TRUE(peer_->Send(id_, frames)); }

  CThostFtdcReqUserLoginField LoginRecord() {
    CThostFtdcReqUserLoginField req{};
    Put(req.BrokerID, "9999");
    Put(req.UserID, "trader01");
    Put(req.Password, "s3cr3t-Pa55");
    return req;
  }

  // Logs in and answers with the error id given.
  void Login(int error_id) {
    // Needs a front-connected client, otherwise ReqUserLogin returns -1. An error id of 0 logs the
    // client in; any other id tried here leaves it logged out, though the callback still arrives.
    // Counting logins_ keeps a second Login from being satisfied by the event of the first.
    CThostFtdcReqUserLoginField req = LoginRecord();
    ASSERT_EQ(api_->ReqUserLogin(&req, 7), 0);
    PeerMessage m;
    ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kReqUserLogin, m));
    CThostFtdcRspUserLoginField rsp{};
    Put(rsp.UserID, "trader01");
    SendToClient({Frame1(4, true, Encode(rsp)), RspInfo(error_id)});
    ASSERT_TRUE(spi_.WaitFor("OnRspUserLogin", ++logins_));
  }

  // Everything the peer sent before this returns has been handled.
  void Sync() {
    // Marks start at 100001 and do not repeat, so neither an ordinary error nor an earlier Sync
    // can be mistaken for this one. The method relies on responses being handled in the order
    // sent, and it adds one OnRspError event of its own to the record.
    int mark = 100000 + ++marks_;
    SendToClient({Frame1(6, true, RspInfo(mark))});
    ASSERT_TRUE(Eventually([&] {
      for (auto& e : spi_.Events())
        if (e.name == "OnRspError" && e.error_id == mark) return true;
      return false;
    }));
  }

  void WaitTurns(int n) {
    // The first increase may come from a turn already running when start is read. Waiting for 3
    // therefore covers at least two full rounds of the loop after the call.
    std::uint64_t start = feeder()->Turns();
    ASSERT_TRUE(Eventually([&] { return feeder()->Turns() >= start + n; }));
  }

  void ExpectHeartbeat() {
    // The clock is a fake, so this second costs no real time; the network thread sees it on a
    // later turn.
    clock_.AdvanceMs(1000);
    PeerMessage m;
    ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kHeartbeat, m));
    EXPECT_EQ(m.frames[0].size(), 1u);
  }

  // A second passes and the network thread turns; a marker request then
  // comes with no heartbeat before it.
  void ExpectNoHeartbeat() {
    // Absence is shown by order rather than by a timeout: a heartbeat due in those turns would
    // leave before the marker and be met first in the loop below. The client must be front
    // connected, or the marker request itself is refused.
    clock_.AdvanceMs(1000);
    WaitTurns(3);
    std::string mark = "MARK" + std::to_string(++marks_);
    char* ids[] = {mark.data()};
    ASSERT_EQ(api_->SubscribeMarketData(ids, 1), 0);
    PeerMessage m;
    // Requests left unread by the test are skipped here, such as the IF1601 subscription sent just
    // before the check in the disconnect test. A heartbeat among them fails the check.
    for (;;) {
      ASSERT_TRUE(peer_->Receive(m));
      ASSERT_NE(m.type(), CQuayFeeder::kHeartbeat) << "heartbeat sent";
      if (m.type() == 1 && m.frames[0].find(mark) != std::string::npos) break;
    }
  }

  // Declared before scoped_, which holds its address, and so destroyed after it.
  wincompat::FakeClock clock_;
  wincompat::ScopedClock scoped_{&clock_};
  ScopedLogCapture log_;
  // Held by pointer so that a test can destroy the peer and bind a new one on the same port.
  std::unique_ptr<TestPeer> peer_;
  RecordingSpi spi_;
  CBqMdApi* api_ = nullptr;
  std::string front_;
  std::string id_;
  std::size_t connects_ = 0, logins_ = 0;
  // Shared by Sync and ExpectNoHeartbeat, which keeps the markers of both unique within a test.
  int marks_ = 0;
};

// Follows one session from refused requests through hello, login and subscription to each kind of
// response, then checks callback order, threads and log lines against a table.
TEST_F(FeedquayClient, MainRoadFromHelloToMarketData) {
  EXPECT_STREQ(api_->GetTradingDay(), "20260314");  // the local date before any connection
  char id1[] = "IF1601", id2[] = "IF1602";
  char* ids[] = {id1, id2};
  CThostFtdcReqUserLoginField req = LoginRecord();
  EXPECT_EQ(api_->SubscribeMarketData(ids, 2), -1);
  EXPECT_EQ(api_->ReqUserLogin(&req, 1), -1);

  // Starts at -2, a value not among the results expected here, so a callback that did not run
  // differs from a login accepted (0) or refused (-1).
  std::atomic<int> login_result{-2};
  // Set before Connect calls Init. The login is thus requested from inside the callback, which
  // shows that the client already counts as connected there.
  spi_.on_connected = [&] { login_result.store(api_->ReqUserLogin(&req, 7)); };
  ASSERT_NO_FATAL_FAILURE(Connect("20260315"));
  Event connected;
  ASSERT_TRUE(spi_.WaitFor("OnFrontConnected", 1, &connected));
  EXPECT_EQ(connected.trading_day, "20260315");
  EXPECT_STREQ(api_->GetTradingDay(), "20260315");
  EXPECT_EQ(login_result.load(), 0);
  EXPECT_EQ(api_->ReqUserLogin(nullptr, 1), -1);

  PeerMessage m;
  ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kReqUserLogin, m));
  CThostFtdcReqUserLoginField sent;
  // The first byte of a request frame is its type; the encoded record starts after it.
  ProxyConvert::ToStruct(sent, m.frames[0].data() + 1, static_cast<unsigned>(m.frames[0].size() - 1));
  EXPECT_STREQ(sent.BrokerID, "9999");
  EXPECT_STREQ(sent.UserID, "trader01");
  EXPECT_STREQ(sent.Password, "s3cr3t-Pa55");
  EXPECT_EQ(m.frames[0].substr(1), Encode(req));

  CThostFtdcRspUserLoginField rsp{};
  Put(rsp.UserID, "trader01");
  SendToClient({Frame1(4, false, Encode(rsp)), RspInfo(0)});
  Event login;
  ASSERT_TRUE(spi_.WaitFor("OnRspUserLogin", 1, &login));
  // The login was requested with id 7, yet the callback carries 0: the id does not travel with the
  // request. The last flag, in contrast, comes from the response frame, which was sent with false.
  EXPECT_EQ(login.request_id, 0);
  EXPECT_FALSE(login.last);
  EXPECT_EQ(login.error_id, 0);
  EXPECT_EQ(login.text, "trader01");

  ASSERT_EQ(api_->SubscribeMarketData(ids, 2), 0);
  ASSERT_TRUE(peer_->ReceiveType(1, m));
  // Type 1, then the text length 13 in four little-endian bytes, the 13 characters and a NUL: 1 +
  // 4 + 13 + 1 = 19. The explicit size is needed because the literal holds NUL bytes that would
  // otherwise end the string early.
  EXPECT_EQ(m.frames[0], std::string("\x01\x0d\x00\x00\x00IF1601,IF1602\0", 19));

  CThostFtdcSpecificInstrumentField instrument{};
  Put(instrument.InstrumentID, "IF1601");
  std::string inst = Encode(instrument);
  SendToClient({Frame1(7, false, inst), RspInfo(0)});
  SendToClient({Frame1(7, true, inst), RspInfo(0)});
  SendToClient({Frame1(8, true, inst), RspInfo(0)});
  SendToClient({Frame1(9, true, inst), RspInfo(0)});
  SendToClient({Frame1(10, true, inst), RspInfo(16, "bad")});
  CThostFtdcDepthMarketDataField quote{};
  Put(quote.InstrumentID, "IF1601");
  quote.Volume = 42;
  SendToClient({Frame1(11, false, Encode(quote))});
  CThostFtdcForQuoteRspField for_quote{};
  Put(for_quote.ForQuoteSysID, "FQ-1");
  SendToClient({Frame1(12, false, Encode(for_quote))});
  SendToClient({Frame1(6, true, RspInfo(24, "rejected"))});
  // The error was sent last and responses are handled in order, so once it is recorded the eight
  // callbacks of the table are all there.
  ASSERT_TRUE(spi_.WaitFor("OnRspError"));

  struct Expect {
    const char* name;
    bool last;
    int error_id;
    const char* text;
  };
  // In the order sent. For a depth quote the recorder's error_id column carries the volume, hence
  // 42; for the others it is the error id from the response info, or 0 where there is none.
  const Expect expected[] = {
      {"OnRspSubMarketData", false, 0, "IF1601"},   {"OnRspSubMarketData", true, 0, "IF1601"},
      {"OnRspUnSubMarketData", true, 0, "IF1601"},  {"OnRspSubForQuoteRsp", true, 0, "IF1601"},
      {"OnRspUnSubForQuoteRsp", true, 16, "IF1601"}, {"OnRtnDepthMarketData", false, 42, "IF1601"},
      {"OnRtnForQuoteRsp", false, 0, "FQ-1"},        {"OnRspError", true, 24, "rejected"},
  };
  auto events = spi_.Events();
  // An exact count, 2 + 8 = 10, also catches a callback delivered twice or one that nobody asked
  // for.
  ASSERT_EQ(events.size(), 2 + std::size(expected));  // connected, login, then these
  std::thread::id dispatch = events[0].thread;
  EXPECT_NE(dispatch, std::this_thread::get_id());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Event& e = events[2 + i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(e.name, expected[i].name);
    // True when the name starts with OnRsp. The OnRtn callbacks have no request id or last flag,
    // so those two columns are not compared for them.
    if (e.name.rfind("OnRsp", 0) == 0) {
      EXPECT_EQ(e.last, expected[i].last);
      EXPECT_EQ(e.request_id, 0);
    }
    EXPECT_EQ(e.error_id, expected[i].error_id);
    EXPECT_EQ(e.text, expected[i].text);
    EXPECT_EQ(e.thread, dispatch);
  }

  EXPECT_TRUE(log_->Has("connect " + front_));
  EXPECT_TRUE(log_->Has("OnFrontConnected"));
  EXPECT_TRUE(log_->Has("send req 5"));
  EXPECT_TRUE(log_->Has("OnRtnDepthMarketData"));
  // Searches for the start of the password, so a shortened copy in the log would be found too.
  EXPECT_FALSE(log_->Contains("s3cr3t")) << "the password reached the log";
}

// Takes the client through connected, refused login, login and logout, moving the clock one second
// in each state. The second ExpectHeartbeat after the login shows that the heartbeat repeats.
TEST_F(FeedquayClient, HeartbeatsOnlyWhileLoggedIn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(ExpectNoHeartbeat());  // front connected, not logged in
  ASSERT_NO_FATAL_FAILURE(Login(3));
  ASSERT_NO_FATAL_FAILURE(ExpectNoHeartbeat());  // a failed login
  ASSERT_NO_FATAL_FAILURE(Login(0));
  ASSERT_NO_FATAL_FAILURE(ExpectHeartbeat());
  ASSERT_NO_FATAL_FAILURE(ExpectHeartbeat());

  CThostFtdcUserLogoutField logout{};
  Put(logout.UserID, "trader01");
  ASSERT_EQ(api_->ReqUserLogout(&logout, 9), 0);
  PeerMessage m;
  ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kReqUserLogout, m));
  EXPECT_EQ(m.frames[0].substr(1), Encode(logout));
  // The proxy's answer is waited for before the heartbeat check, so the check runs when the logout
  // has been handled.
  SendToClient({Frame1(5, true, Encode(logout)), RspInfo(0)});
  Event out;
  ASSERT_TRUE(spi_.WaitFor("OnRspUserLogout", 1, &out));
  EXPECT_EQ(out.text, "trader01");
  EXPECT_EQ(out.request_id, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectNoHeartbeat());
}

// Covers a disconnect reported by the proxy while the socket stays up. It arrives as an ordinary
// response, so its callback runs on the dispatch thread and carries the reason sent, unlike a lost
// transport.
TEST_F(FeedquayClient, ProxyFrontDisconnectedThenConnectedAgain) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Login(0));
  SendToClient({Frame1(2, true, Int32LE(4097))});
  Event gone;
  ASSERT_TRUE(spi_.WaitFor("OnFrontDisconnected", 1, &gone));
  EXPECT_EQ(gone.reason, 4097);
  EXPECT_EQ(gone.thread, spi_.Events()[0].thread);  // the dispatch thread
  char id[] = "IF1601";
  char* ids[] = {id};
  EXPECT_EQ(api_->SubscribeMarketData(ids, 1), -1);
  // The transport is still up: the proxy's next front-connected message counts.
  SendToClient({Frame1(1, true, std::string("20260316") + '\0')});
  ASSERT_TRUE(spi_.WaitFor("OnFrontConnected", 2));
  EXPECT_STREQ(api_->GetTradingDay(), "20260316");
  // The new front-connected message is enough to allow subscriptions again, but the login does not
  // come back with it.
  EXPECT_EQ(api_->SubscribeMarketData(ids, 1), 0);
  ASSERT_NO_FATAL_FAILURE(ExpectNoHeartbeat());  // not logged in any more
}

// Covers loss of the transport itself. The client must notice it, refuse requests, reconnect
// without another Init and greet the new peer under its old identity.
TEST_F(FeedquayClient, PeerGoesAwayAndComesBackOnTheSamePort) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Login(0));
  std::thread::id dispatch = spi_.Events()[0].thread;
  // Port and identity are saved before the peer is destroyed: the port to bind again where the
  // client keeps connecting, the identity to compare with the next hello.
  int port = peer_->Port();
  std::string identity = id_;
  peer_.reset();

  Event lost;
  ASSERT_TRUE(spi_.WaitFor("OnFrontDisconnected", 1, &lost));
  // No message carried a reason, so 0 is reported, and from the network thread, not the dispatch
  // thread that reports the proxy's own disconnects.
  EXPECT_EQ(lost.reason, 0);
  EXPECT_NE(lost.thread, dispatch);  // the network thread
  EXPECT_NE(lost.thread, std::this_thread::get_id());
  EXPECT_TRUE(log_->Has("OnFrontDisconnected"));
  char id[] = "IF1601";
  char* ids[] = {id};
  EXPECT_EQ(api_->SubscribeMarketData(ids, 1), -1);

  peer_ = std::make_unique<TestPeer>(port);
  ASSERT_TRUE(peer_->Bound());
  PeerMessage hello;
  ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kHello, hello));
  EXPECT_EQ(hello.identity, identity);  // the identity outlives reconnections
  EXPECT_EQ(hello.identity.size(), 16u);
  // Still addressed by the id_ of the first connection, which works because the identity has not
  // changed.
  SendToClient({Frame1(1, true, std::string("20260317") + '\0')});
  ASSERT_TRUE(spi_.WaitFor("OnFrontConnected", 2));
  EXPECT_EQ(api_->SubscribeMarketData(ids, 1), 0);
  PeerMessage m;
  ASSERT_TRUE(peer_->ReceiveType(1, m));
  ASSERT_NO_FATAL_FAILURE(ExpectNoHeartbeat());  // the loss ended the login
}

// One malformed message: its frames as sent, and the log line that must explain the drop.
struct BadFrame {
  const char* name;
  std::vector<std::string> frames;
  const char* log_line;
};

// Starts connected and logged in so that there is state to lose. Several cases would change the
// trading day, the connection or the login if they were applied before being checked, which is why
// all three are checked after the loop.
TEST_F(FeedquayClient, MalformedFramesAreDroppedBeforeAnyStateChange) {
  ASSERT_NO_FATAL_FAILURE(Connect("20260315"));
  ASSERT_NO_FATAL_FAILURE(Login(0));
  // The field announces five bytes and two follow. The literal is split because in "\x05ab" the
  // letters a and b would be read as further hex digits.
  const std::string junk("\x0a\x05" "ab", 4);  // a text field that runs past the end
  // These empty records encode validly, so in the cases without a second frame the missing frame
  // is the one thing wrong.
  CThostFtdcRspUserLoginField login{};
  CThostFtdcUserLogoutField logout{};
  CThostFtdcSpecificInstrumentField instrument{};
  // The trading-day rows cover both halves of the rule: nine characters without a final NUL fail,
  // and so does a text of the wrong length. Types 3 and 13 lie in the accepted range but have no
  // handler, unlike 255, which is out of range.
  const BadFrame cases[] = {
      {"one byte", {std::string("\x01", 1)}, "rsp dropped: frame of 1 bytes"},
      {"empty frame", {std::string()}, "rsp dropped: frame of 0 bytes"},
      {"type 255", {Frame1(255, true, "x")}, "rsp 255 dropped: type out of range"},
      {"trading day empty", {Frame1(1, true)}, "rsp 1 dropped: empty payload"},
      {"trading day of nine", {Frame1(1, true, "202603169")}, "rsp 1 dropped: bad trading day"},
      {"trading day without NUL", {Frame1(1, true, "2026031")}, "rsp 1 dropped: bad trading day"},
      {"reason of three bytes", {Frame1(2, true, std::string("\x01\x02\x03", 3))}, "rsp 2 dropped: short payload"},
      {"login without info", {Frame1(4, true, Encode(login))}, "rsp 4 dropped: no second frame"},
      {"logout without info", {Frame1(5, true, Encode(logout))}, "rsp 5 dropped: no second frame"},
      {"logout unparsed", {Frame1(5, true, junk), RspInfo(0)}, "rsp 5 dropped: undecodable payload"},
      {"sub without info", {Frame1(7, true, Encode(instrument))}, "rsp 7 dropped: no second frame"},
      {"unsub for-quote without info", {Frame1(10, true, Encode(instrument))}, "rsp 10 dropped: no second frame"},
      {"login info unparsed", {Frame1(4, true, Encode(login)), junk}, "rsp 4 dropped: undecodable second frame"},
      {"error unparsed", {Frame1(6, true, junk)}, "rsp 6 dropped: undecodable payload"},
      {"quote unparsed", {Frame1(11, false, junk)}, "rsp 11 dropped: undecodable payload"},
      {"for-quote unparsed", {Frame1(12, false, junk)}, "rsp 12 dropped: undecodable payload"},
      {"type 3", {Frame1(3, true)}, "rsp 3 unhandler"},
      {"type 13", {Frame1(13, true)}, "rsp 13 unhandler"},
  };
  for (const BadFrame& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = spi_.Events().size();
    SendToClient(c.frames);
    ASSERT_NO_FATAL_FAILURE(Sync());
    // The one event allowed is the OnRspError that Sync itself causes; a second would come from
    // the bad frame.
    EXPECT_EQ(spi_.Events().size(), before + 1) << "a callback for a bad frame";
    EXPECT_TRUE(log_->Has(c.log_line)) << c.log_line;
  }
  EXPECT_STREQ(api_->GetTradingDay(), "20260315");
  char id[] = "IF1601";
  char* ids[] = {id};
  EXPECT_EQ(api_->SubscribeMarketData(ids, 1), 0);  // still front connected
  ASSERT_NO_FATAL_FAILURE(ExpectHeartbeat());       // still logged in
}

// Removes and restores the callback object while responses arrive. Connect cannot be used here,
// since it waits for a callback, so the hello exchange is done by hand and progress is read from
// the client's state and log.
TEST_F(FeedquayClient, WithoutCallbackObjectOnlyTheStateChanges) {
  api_->RegisterSpi(nullptr);
  api_->Init();
  PeerMessage hello;
  ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kHello, hello));
  id_ = hello.identity;
  SendToClient({Frame1(1, true, std::string("20260318") + '\0')});
  ASSERT_TRUE(Eventually([&] { return feeder()->IsConnected(); }));
  EXPECT_STREQ(api_->GetTradingDay(), "20260318");

  CThostFtdcRspUserLoginField rsp{};
  SendToClient({Frame1(4, true, Encode(rsp)), RspInfo(0)});
  // Waiting for the log line first makes the next check meaningful: without it, not logged in
  // could just mean that the response had yet to be handled.
  ASSERT_TRUE(Eventually([&] { return log_->Has("OnRspUserLogin"); }));
  EXPECT_FALSE(feeder()->IsLoggedIn());  // no callback object: not logged in
  ASSERT_NO_FATAL_FAILURE(ExpectNoHeartbeat());

  api_->RegisterSpi(&spi_);
  // The same response as before now logs the client in, so the callback object is what made the
  // difference.
  SendToClient({Frame1(4, true, Encode(rsp)), RspInfo(0)});
  ASSERT_TRUE(spi_.WaitFor("OnRspUserLogin"));
  EXPECT_TRUE(feeder()->IsLoggedIn());

  api_->RegisterSpi(nullptr);
  CThostFtdcUserLogoutField logout{};
  SendToClient({Frame1(5, true, Encode(logout)), RspInfo(0)});
  ASSERT_TRUE(Eventually([&] { return !feeder()->IsLoggedIn(); }));  // logout needs no callback object
  // The single event is the login received while spi_ was registered; the first connection, the
  // first login and the logout left none.
  EXPECT_EQ(spi_.Events().size(), 1u);
}

// SetUp has already registered front_, so this client gets three addresses in a row and must greet
// the last.
TEST_F(FeedquayClient, OnlyTheLastFrontIsUsed) {
  TestPeer first;
  std::string first_front = first.Endpoint();
  api_->RegisterFront(first_front.data());
  api_->RegisterFront(front_.data());
  api_->Init();
  PeerMessage m;
  ASSERT_TRUE(peer_->ReceiveType(CQuayFeeder::kHello, m));
  // A quiet 300 ms after the hello reached peer_ stands for no connection; a longer wait would
  // slow down every run.
  EXPECT_FALSE(first.Receive(m, 300));
}

TEST_F(FeedquayClient, NoFrontAddressMeansNoConnection) {
  char empty[] = "";
  api_->RegisterFront(empty);
  api_->Init();
  ASSERT_TRUE(Eventually([&] { return log_->Has("connect address not defined"); }));
  PeerMessage m;
  // SetUp had registered this peer's address, so silence here shows that the client does not fall
  // back to it.
  EXPECT_FALSE(peer_->Receive(m, 300));
}

// One call and the frames it should produce. Because a count of -1 stands for all ids, the
// negative-count case has to pass another value, -5.
struct ListCase {
  const char* name;
  std::vector<std::string> ids;
  int count;            // -1: all ids
  int result;
  std::vector<std::size_t> frame_texts;  // list-text length of each frame sent
};

// Makes n distinct ids padded on the left with X, such as XXXXX7 for width 6. Joined with commas
// they take n * (width + 1) - 1 characters. The width must be at least the number of digits in n -
// 1, or the unsigned subtraction wraps.
std::vector<std::string> Ids(int n, int width) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) {
    std::string id = std::to_string(i);
    ids.push_back(std::string(width - id.size(), 'X') + id);
  }
  return ids;
}

// The limit of 4090 characters comes from a 4096-byte frame: 1 for the type, 4 for the length and
// 1 for the NUL are taken off. Lists are cut between ids, and the four request types share the
// rule.
TEST_F(FeedquayClient, InstrumentListsSplitAtIdBoundaries) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<std::string> exact = Ids(409, 9);  // 409 * 10 - 1 = 4089
  exact.push_back("Y");                          // 4089 + 1 + 1 = 4091: two frames
  std::vector<std::string> full = Ids(409, 9);
  full.back() += "Z";                            // exactly 4090: one frame
  // With 2000 ids of 6 characters, 584 take 584 * 7 - 1 = 4087, while 585 would take 4094 and not
  // fit. Three full frames carry 1752 ids and the fourth the remaining 248. An id of 4091 fits no
  // frame, so the whole call is refused and the valid IF1601 before it is not sent either.
  const ListCase cases[] = {
      {"two ids", {"IF1601", "IF1602"}, -1, 0, {13}},
      {"none", {}, 0, 0, {0}},
      {"negative count", {"IF1601"}, -5, 0, {0}},
      {"exactly 4090", full, -1, 0, {4090}},
      {"4091 split in two", exact, -1, 0, {4089, 1}},
      {"one id of 4090", {std::string(4090, 'A')}, -1, 0, {4090}},
      {"one id of 4091", {"IF1601", std::string(4091, 'A')}, -1, -1, {}},
      {"2000 instruments", Ids(2000, 6), -1, 0, {584 * 7 - 1, 584 * 7 - 1, 584 * 7 - 1, 248 * 7 - 1}},
  };
  for (int type = 1; type <= 4; ++type) {
    for (const ListCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
      // Copied because the API takes mutable char pointers and the case table is const.
      std::vector<std::string> ids = c.ids;
      std::vector<char*> ptrs;
      for (auto& s : ids) ptrs.push_back(s.data());
      int count = c.count == -1 ? static_cast<int>(ptrs.size()) : c.count;
      char** list = ptrs.empty() ? nullptr : ptrs.data();
      int r = type == 1   ? api_->SubscribeMarketData(list, count)
              : type == 2 ? api_->UnSubscribeMarketData(list, count)
              : type == 3 ? api_->SubscribeForQuoteRsp(list, count)
                          : api_->UnSubscribeForQuoteRsp(list, count);
      EXPECT_EQ(r, c.result);
      // A marker request follows, so that nothing else can hide behind it.
      char mark[] = "MARKER";
      char* marks[] = {mark};
      ASSERT_EQ(api_->SubscribeMarketData(marks, 1), 0);
      std::string joined;
      for (std::size_t i = 0; i < c.frame_texts.size(); ++i) {
        PeerMessage m;
        ASSERT_TRUE(peer_->Receive(m));
        ASSERT_EQ(m.type(), type);
        const std::string& f = m.frames[0];
        ASSERT_EQ(f.size(), 6 + c.frame_texts[i]);
        // The casts matter: 4090 is 0x0ffa, and where char is signed its low byte 0xfa would be
        // extended with ones and spoil the sum.
        std::uint32_t n = static_cast<unsigned char>(f[1]) | static_cast<unsigned char>(f[2]) << 8 |
                          static_cast<unsigned char>(f[3]) << 16 | static_cast<unsigned char>(f[4]) << 24;
        EXPECT_EQ(n, c.frame_texts[i]);
        EXPECT_EQ(f.back(), '\0');
        // The comma at a split is not sent in either frame, so it is put back here before
        // comparing with the full list.
        if (!joined.empty()) joined += ',';
        joined += f.substr(5, n);
      }
      if (c.result == 0 && count > 0) {
        std::string all;
        for (int i = 0; i < count; ++i) all += (i ? "," : "") + ids[i];
        EXPECT_EQ(joined, all);
      }
      PeerMessage m;
      // The marker must be the very next message. For a refused list this proves that nothing was
      // sent at all.
      ASSERT_TRUE(peer_->Receive(m));
      EXPECT_EQ(m.frames[0], std::string("\x01\x06\x00\x00\x00MARKER\0", 12));
    }
  }
}

// Calls the encoder directly. The length argument holds the room on entry and the bytes written on
// return; the type byte is not part of it, so two ids need 4 + 13 + 1 = 18. A null array counts as
// an empty list, and a null entry ends the list before IF1602.
TEST(FeedquayFraming, EncodeInstrumentListTable) {
  char a[] = "IF1601", b[] = "IF1602";
  char* two[] = {a, b};
  char* null_ended[] = {a, nullptr, b};
  struct Case {
    const char* name;
    char** ids;
    int count;
    unsigned room;
    int result;
    std::string payload;
  } cases[] = {
      {"two ids", two, 2, 4095, 0, std::string("\x0d\x00\x00\x00IF1601,IF1602\0", 18)},
      {"none", two, 0, 4095, 0, std::string("\0\0\0\0\0", 5)},
      {"null array", nullptr, 3, 4095, 0, std::string("\0\0\0\0\0", 5)},
      {"null entry ends", null_ended, 3, 4095, 0, std::string("\x06\x00\x00\x00IF1601\0", 11)},
      {"room exactly", two, 2, 18, 0, std::string("\x0d\x00\x00\x00IF1601,IF1602\0", 18)},
      {"room one short", two, 2, 17, -1, std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[64];
    // The fill pattern lets the refused case show that neither the buffer's first byte nor the
    // length was touched.
    std::memset(buffer, 0x55, sizeof buffer);
    unsigned length = c.room;
    EXPECT_EQ(CQuayFeeder::EncodeInstrumentList(c.ids, c.count, buffer, length), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(buffer, length), c.payload);
    } else {
      EXPECT_EQ(length, c.room);
      EXPECT_EQ(buffer[0], 0x55);
    }
  }
}

// Stops the client while responses are still pouring in: once Release has returned, spi_ must hear
// nothing more.
TEST_F(FeedquayClient, ReleaseWhilePeerIsSending) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CThostFtdcDepthMarketDataField quote{};
  Put(quote.InstrumentID, "IF1601");
  std::string frame = Frame1(11, false, Encode(quote));
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (int i = 0; i < 200000 && !stop.load(); ++i)
      if (!peer_->TrySend(id_, {frame})) std::this_thread::yield();
  });
  // A hundred quotes show that the dispatch thread is busy when Release is called.
  ASSERT_TRUE(spi_.WaitFor("OnRtnDepthMarketData", 100));
  api_->Release();
  api_ = nullptr;
  // Counted while the sender is still running, and compared after it has been joined, so a late
  // callback would have time to show.
  std::size_t at_release = spi_.Events().size();
  stop.store(true);
  sender.join();
  EXPECT_EQ(spi_.Events().size(), at_release) << "a callback after Release";
}

// Release inside a callback would wait for its own thread: it reports the
// misuse and stops the client instead; the owner's Release then ends it.
TEST_F(FeedquayClient, ReleaseFromACallbackStopsWithoutHanging) {
  wincompat::AssertRecorder asserts;
  spi_.on_connected = [&] { api_->Release(); };
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(asserts.count(), 1u);
  // Join is called from the test's thread, where waiting is allowed. api_ is left set on purpose:
  // TearDown makes the owner's Release.
  EXPECT_EQ(api_->Join(), 0);  // the network thread ends by itself
  EXPECT_FALSE(feeder()->IsConnected());
}

// The fixture's client already exists, so the second one would add a second BqApi appender if
// creation did not look for the first.
TEST_F(FeedquayClient, LogFileIsOneAppenderPerProcess) {
  CBqMdApi* second = CBqMdApi::CreateBqMdApi("", true, true);
  ASSERT_NE(second, nullptr);
  second->Release();
  int named = 0;
  for (auto& a : log4cplus::Logger::getRoot().getAllAppenders()) named += a->getName() == LOG4CPLUS_TEXT("BqApi");
  EXPECT_EQ(named, 1);
  EXPECT_TRUE(std::filesystem::exists("BqApi.log"));
  // The log file is found by a relative path, so creating clients must not have moved the working
  // directory.
  EXPECT_EQ(std::filesystem::current_path().string(), TempFolderEnvironment::Folder());
}

}  // namespace

// zelv-sanitize: asan tsan
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ClosedPort.h"
#include "LoopbackServer.h"
#include "Panekit/net/ConnectSocket.h"
#include "asyncsock/Resolve.h"
#include "wincompat/Clock.h"

using asyncsock_test::ClosedPort;
using asyncsock_test::LoopbackServer;

// A copy would share the socket and the timers of its original.
static_assert(!std::is_copy_constructible_v<CConnectSocket> && !std::is_copy_assignable_v<CConnectSocket>);
static_assert(!std::is_copy_constructible_v<CMyAsyncSocketEx> && !std::is_copy_assignable_v<CMyAsyncSocketEx>);
using asyncsock_test::PumpUntil;

namespace {
// The four bytes stand in host order, as ProcessPacket reads them back. Used alone, Len(4) is a
// complete packet with no body, and other values make a bad header.
std::string Len(std::uint32_t len) { return std::string(reinterpret_cast<const char*>(&len), 4); }
// The length counts its own four bytes, so len must be at least 4 or the copy would run past the
// string. Packet(10, 'p') is four length bytes and six of 'p'.
std::string Packet(std::uint32_t len, char fill) {
  std::string p(len, fill);
  std::memcpy(p.data(), &len, 4);
  return p;
}

// Turns the callbacks into short strings in order of arrival, so that a test can compare a whole
// sequence of events at once. Tests that look at one phase clear the log first.
class Conn : public CConnectSocket {
 public:
  std::vector<std::string> log;
  std::vector<std::string> packets;
  // Matches by prefix, so "fail" counts both fail(1) and fail(0), and "dis" counts closes of
  // different types. "connecting" and "connected" need their full words, since they share a
  // beginning.
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(),
                                          [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  }
  // Compares the whole entry, unlike Count: "speed" is not satisfied by "speed-failed".
  bool Saw(const std::string& e) const { return std::find(log.begin(), log.end(), e) != log.end(); }
  void OnConnectHost(int error, int retry) override {
    log.push_back(error ? "fail(" + std::to_string(retry) + ")" : "connected");
  }
  void OnDisConnect(unsigned short type, int reconnect) override {
    log.push_back("dis(" + std::to_string(type) + "," + std::to_string(reconnect) + ")");
  }
  // The measured time varies from run to run, so the log keeps only whether it is negative, which
  // stands for a failed test.
  void OnTestSpeed(int ms) override { log.push_back(ms >= 0 ? "speed" : "speed-failed"); }
  void OnConnecting() override { log.push_back("connecting"); }
  int ProcessPacket(const char* p) override {
    std::uint32_t len;
    // Copied rather than read through a cast pointer, because the packet may start at an address
    // not aligned for a 32-bit integer.
    std::memcpy(&len, p, 4);
    packets.emplace_back(p, len);
    return 1;
  }
};

class ConnectTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the virtual clock is in place
  // before the loop and the server are made, and outlives the scope that installs it. Connections
  // are locals of the tests and go before any of these.
  wincompat::FakeClock clock_{1'700'000'000LL * wincompat::kTicksPerSecond};
  wincompat::ScopedClock scope_{&clock_};
  std::shared_ptr<asyncsock::EventLoop> loop_ = asyncsock::EventLoop::Current();
  LoopbackServer server_;

  bool Pump(const std::function<bool()>& pred) { return PumpUntil(*loop_, pred); }
  // Moves the virtual clock on by whole seconds, one loop pass per second.
  void Seconds(int n) {
    // Single steps let a timer run at its own second. One jump of n seconds would give timers that
    // are set again on the way no chance to run in between.
    for (int i = 0; i < n; ++i) {
      clock_.AdvanceMs(1000);
      loop_->RunOnce(0);
    }
  }
  // Connects and waits until the server holds the connection as its latest.
  void Connected(Conn& c, int auto_reconnect = 1, unsigned short idle = 0) {
    // The server lives for the whole test and its count keeps growing, so the new connection is
    // recognised by the difference.
    const int before = server_.Accepted();
    ASSERT_EQ(c.ConnectHost("127.0.0.1", static_cast<unsigned short>(server_.Port()), auto_reconnect, idle, 3, 5), 1);
    // The client can see its connection before the server has accepted it. Waiting for both sides
    // makes sure that a following Send or Drop acts on this connection and not on an earlier one.
    ASSERT_TRUE(Pump([&] { return c.Saw("connected") && server_.Accepted() == before + 1 && server_.ClientOpen(); }));
  }
};
}  // namespace

TEST_F(ConnectTest, ConnectsAndReportsItsStates) {
  Conn c;
  EXPECT_EQ(c.GetSocketWorkStateString(), "没有连接");
  ASSERT_EQ(c.ConnectHost("localhost", static_cast<unsigned short>(server_.Port()), 1, 0, 3, 5), 1);
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_CONNECTING);
  EXPECT_EQ(c.GetSocketWorkStateString(), "连接中");
  // A second call during the attempt is refused with -1. Its different address and port must not
  // disturb the attempt, which still reaches the server below.
  EXPECT_EQ(c.ConnectHost("127.0.0.1", 1, 1, 0, 3, 5), -1);  // while connecting
  ASSERT_TRUE(Pump([&] { return c.Saw("connected"); }));
  EXPECT_EQ(c.log, (std::vector<std::string>{"connecting", "connected"}));
  EXPECT_EQ(c.GetAddress(), "127.0.0.1");
  EXPECT_EQ(c.ISWorking(), 1);
  EXPECT_EQ(c.GetSocketWorkStateString(), "工作中");
  // Zero is allowed, since a loopback connection may take no measurable time.
  EXPECT_GE(c.GetConnectSpeed(), 0);
  EXPECT_EQ(c.ConnectHost("127.0.0.1", 1, 1, 0, 3, 5), 1);  // while working: nothing changes
  EXPECT_EQ(c.log.size(), 2u);

  // One stream of 10 + 4 + 8 = 22 bytes, which the receiver has to cut at the lengths. The middle
  // packet is a bare header and is not expected in ProcessPacket, so two packets are waited for.
  server_.Send(Packet(10, 'p') + Len(4) + Packet(8, 'q'));
  ASSERT_TRUE(Pump([&] { return c.packets.size() == 2; }));
  c.GetSendBuffer()->assign(Packet(6, 's'));
  EXPECT_EQ(c.SSend(), 6);
  ASSERT_TRUE(Pump([&] { return server_.ReceivedSize() == 6; }));

  c.Close(2);
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_NOTCONNECT);
  EXPECT_EQ(c.GetSocketWorkStateString(), "没有断开");
  EXPECT_EQ(c.log.size(), 2u);  // type 2 is silent
}

TEST_F(ConnectTest, ARefusingServerGetsTheMaximumNumberOfAttempts) {
  Conn c;
  ASSERT_EQ(c.ConnectHost("127.0.0.1", static_cast<unsigned short>(ClosedPort()), 1, 0, 3, 5), 1);
  ASSERT_TRUE(Pump([&] { return c.Count("fail") == 1; }));
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_WAITRECONNECT);
  // One second short of the delay, so the count of attempts must still be 1; the next single
  // second starts the second attempt.
  Seconds(4);
  EXPECT_EQ(c.Count("connecting"), 1);  // the delay is 5 seconds
  Seconds(1);
  ASSERT_TRUE(Pump([&] { return c.Count("fail") == 2; }));
  Seconds(5);
  ASSERT_TRUE(Pump([&] { return c.Count("fail") == 3; }));
  // Six times the delay, enough for a fourth attempt to show itself in the log if one were made.
  Seconds(30);
  // A refused attempt logs three entries. The number in fail is 1 while another attempt follows
  // and 0 after the third, when the object goes back to not connected.
  EXPECT_EQ(c.log, (std::vector<std::string>{"connecting", "dis(1,0)", "fail(1)", "connecting", "dis(1,0)", "fail(1)",
                                             "connecting", "dis(1,0)", "fail(0)"}));
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_NOTCONNECT);
}

TEST_F(ConnectTest, CloseWhileWaitingCancelsTheWaitSilently) {
  Conn c;
  c.ConnectHost("127.0.0.1", static_cast<unsigned short>(ClosedPort()), 1, 0, 3, 5);
  ASSERT_TRUE(Pump([&] { return c.Count("fail") == 1; }));
  // Taken before the close, so that both an entry from Close(0) itself and one from a surviving
  // reconnect timer would be noticed.
  const size_t n = c.log.size();
  c.Close(0);
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_NOTCONNECT);
  Seconds(10);
  EXPECT_EQ(c.log.size(), n);
}

TEST_F(ConnectTest, IdleConnectionIsClosedAndReconnected) {
  Conn c;
  Connected(c, 1, 10);
  Seconds(10);  // exactly 10 seconds of silence: still working
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_WORKING);
  // The limit must be exceeded, not just reached: with 10 seconds set, the close comes at the
  // eleventh.
  Seconds(1);
  EXPECT_TRUE(c.Saw("dis(0,1)"));
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_WAITRECONNECT);
  Seconds(5);
  ASSERT_TRUE(Pump([&] { return c.Count("connected") == 2 && server_.Accepted() == 2; }));
  // Received bytes keep the watch quiet.
  for (int i = 0; i < 15; ++i) {
    // A bare header delivers no packet but still counts as received bytes. Fifteen rounds of one
    // second go well past the 10-second limit.
    server_.Send(Len(4));
    ASSERT_TRUE(Pump([&] { return server_.Unsent() == 0; }));
    // An empty server queue only means that the bytes have left the server. This pass gives the
    // client time to read them before the clock moves on.
    loop_->RunOnce(5);
    Seconds(1);
  }
  // The one entry is the close from the silent phase above.
  EXPECT_EQ(c.Count("dis"), 1);
}

TEST_F(ConnectTest, PeerCloseAndBadLengthsEndTheConnectionAndReconnect) {
  Conn probe;
  // The smallest length that cannot fit into the receive buffer.
  const std::uint32_t over = probe.GetRecvBufferSize() + 1;
  struct Case {
    const char* name;
    std::string bytes;  // empty: the server closes
  } cases[] = {{"peer close", ""}, {"length 0", Len(0)}, {"length 3", Len(3) + "xyzw"}, {"oversize", Len(over)}};
  // Lengths 0 and 3 are smaller than the four-byte header they stand in, and the last case is one
  // byte more than the buffer takes. All of them must end like a close by the peer: type 0,
  // followed by a reconnect.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Conn c;
    Connected(c);
    // The cases share one server, so the reconnect is checked against the count at this point
    // rather than a fixed number.
    const int accepted = server_.Accepted();
    if (k.bytes.empty()) {
      server_.Drop();
    } else {
      server_.Send(k.bytes);
    }
    ASSERT_TRUE(Pump([&] { return c.Saw("dis(0,1)"); }));
    EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_WAITRECONNECT);
    Seconds(5);
    ASSERT_TRUE(Pump([&] { return c.Count("connected") == 2 && server_.Accepted() == accepted + 1; }));
    c.Close(2);
  }
}

TEST_F(ConnectTest, SpeedTestMeasuresAndCloses) {
  Conn c;
  c.SetWorkMode(1);
  ASSERT_EQ(c.ConnectHost("127.0.0.1", static_cast<unsigned short>(server_.Port()), 1, 10, 3, 5), 1);
  ASSERT_TRUE(Pump([&] { return c.Saw("speed"); }));
  // In this mode neither "connected" nor a disconnect entry appears; the speed report takes their
  // place, and the object closes without reconnecting although auto-reconnect is on.
  EXPECT_EQ(c.log, (std::vector<std::string>{"connecting", "speed"}));
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_NOTCONNECT);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_GE(c.GetConnectSpeed(), 0);
}

namespace {
// The resolver is a plain function without an object of its own, so its count of calls has to be
// global.
int g_resolves = 0;
std::string SecondTime(const std::string& name) {
  // The increment stands first in the condition and so counts calls for any name. The first call
  // returns an empty string, taken as a failed lookup; from the second on, the name resolves.
  return ++g_resolves >= 2 && name == "quotes.test" ? std::string("127.0.0.1") : std::string();
}
}  // namespace

TEST_F(ConnectTest, ANameThatDidNotResolveIsResolvedAgain) {
  // Reset here because the global keeps its value when the tests are repeated in one process.
  g_resolves = 0;
  auto prev = asyncsock::SetResolver(&SecondTime);
  Conn c;
  ASSERT_EQ(c.ConnectHost("quotes.test", static_cast<unsigned short>(server_.Port()), 1, 0, 3, 5), 1);
  ASSERT_TRUE(Pump([&] { return c.Count("fail") == 1; }));
  Seconds(5);
  ASSERT_TRUE(Pump([&] { return c.Saw("connected"); }));
  EXPECT_EQ(c.GetAddress(), "127.0.0.1");
  // Put back before the last checks, which are to run with the resolver that was there before.
  asyncsock::SetResolver(prev);
  char bad[] = "";
  EXPECT_EQ(CConnectSocket::DomainTostrIP(bad), nullptr);
  char local[] = "127.0.0.1";
  EXPECT_STREQ(CConnectSocket::DomainTostrIP(local), "127.0.0.1");
}

TEST_F(ConnectTest, CloseTypesOfAWorkingConnection) {
  struct Case {
    unsigned short type;
    int auto_reconnect;
    std::vector<std::string> log;
    E_WORK_STATE state;
  } cases[] = {
      {0, 1, {"dis(0,1)"}, E_WORK_STATE_WAITRECONNECT}, {0, 0, {"dis(0,0)"}, E_WORK_STATE_NOTCONNECT},
      {1, 1, {"dis(1,0)"}, E_WORK_STATE_NOTCONNECT},    {2, 1, {}, E_WORK_STATE_NOTCONNECT},
      {3, 1, {"dis(3,1)"}, E_WORK_STATE_NOTCONNECT},    {3, 0, {"dis(3,0)"}, E_WORK_STATE_NOTCONNECT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.type) + " auto " + std::to_string(k.auto_reconnect));
    Conn c;
    Connected(c, k.auto_reconnect);
    const int accepted = server_.Accepted();
    // Drops the entries of the connecting phase, so that the comparison sees only what Close
    // reports.
    c.log.clear();
    c.Close(k.type);
    EXPECT_EQ(c.log, k.log);
    EXPECT_EQ(c.GetSocketWorkState(), k.state);
    EXPECT_FALSE(c.IsOpen());
    // Only a close of type 0 with auto-reconnect comes back.
    Seconds(6);
    // Six seconds have passed, one more than the delay, so a reconnect is under way in this case
    // and would have logged "connecting" in the others.
    if (k.state == E_WORK_STATE_WAITRECONNECT) {
      ASSERT_TRUE(Pump([&] { return c.Saw("connected") && server_.Accepted() == accepted + 1; }));
      c.Close(2);
    } else {
      EXPECT_EQ(c.Count("connecting"), 0);
    }
  }
}

TEST_F(ConnectTest, ASuccessStartsTheCountOfAttemptsAgain) {
  Conn c;
  Connected(c);  // the first of at most 3 attempts
  EXPECT_EQ(c.GetAttempts(), 0);
  c.log.clear();
  // Listening stops before the connection is dropped, so that no later attempt can find the port
  // open.
  server_.StopListening();
  server_.Drop();
  ASSERT_TRUE(Pump([&] { return c.Saw("dis(0,1)"); }));
  for (int i = 0; i < 3; ++i) {
    Seconds(5);
    ASSERT_TRUE(Pump([&] { return c.Count("fail") == i + 1; })) << i;
  }
  Seconds(30);
  // The outage gets all three attempts.
  EXPECT_EQ(c.log, (std::vector<std::string>{"dis(0,1)", "connecting", "dis(1,0)", "fail(1)", "connecting", "dis(1,0)",
                                             "fail(1)", "connecting", "dis(1,0)", "fail(0)"}));
  EXPECT_EQ(c.GetSocketWorkState(), E_WORK_STATE_NOTCONNECT);
}

namespace {
// A clock that moves on by half a second at every reading of the wall
// clock on the thread that turns it on, so that a wait on the wall clock
// passes without waiting.
class TickingClock : public wincompat::FakeClock {
 public:
  using FakeClock::FakeClock;
  // Readings from other threads return the time without moving it; otherwise the wait would shrink
  // by however often they look. The owner is compared only once ticking_ is true.
  std::int64_t NowTicks() override {
    if (ticking_.load() && std::this_thread::get_id() == owner_) Advance(wincompat::kTicksPerSecond / 2);
    return FakeClock::NowTicks();
  }
  // The owner is stored before the flag. A thread that sees the flag set therefore also sees the
  // owner, without a lock.
  void Tick(bool on) {
    owner_ = std::this_thread::get_id();
    ticking_.store(on);
  }

 private:
  std::atomic<bool> ticking_{false};
  std::thread::id owner_;
};

// A listener whose connections are never read: a send to them fills the
// buffers and then waits.
class DeafPeer {
 public:
  DeafPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set on the listener before listen, so that connections arriving there start with the small
    // receive buffer. The object never calls accept: the kernel completes the handshake within the
    // backlog of 4, which is enough for the client to report "connected".
    int small = 4096;
    ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // The port stays zero, so the kernel picks a free one, and getsockname tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~DeafPeer() { ::close(listen_); }
  unsigned short Port() const { return port_; }

 private:
  int listen_ = -1;
  unsigned short port_ = 0;
};
}  // namespace

TEST_F(ConnectTest, ASendThatCannotDrainGivesUpAfterTwoSecondsAndCloses) {
  DeafPeer peer;
  for (int auto_reconnect : {1, 0}) {
    SCOPED_TRACE(auto_reconnect);
    Conn c;
    ASSERT_EQ(c.ConnectHost("127.0.0.1", peer.Port(), auto_reconnect, 0, 3, 5), 1);
    ASSERT_TRUE(Pump([&] { return c.Saw("connected"); }));
    int small = 4096;
    ::setsockopt(c.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // 8 MiB against buffers of a few KiB on both sides, so the send is certain to stall.
    c.GetSendBuffer()->assign(std::size_t{8} << 20, 'x');
    c.log.clear();
    // Starts at the fixture's current time, so that changing clocks does not make the connection's
    // timers jump.
    TickingClock ticking(clock_.NowTicks());
    int sent;
    std::int64_t waited;
    {
      wincompat::ScopedClock scope(&ticking);
      const std::int64_t before = ticking.NowTicks();
      // Ticking covers SSend alone. The readings before and after it stand still, and the
      // difference is the time that SSend itself saw pass.
      ticking.Tick(true);
      sent = c.SSend();
      ticking.Tick(false);
      waited = ticking.NowTicks() - before;
    }
    EXPECT_EQ(sent, -1);
    // More than 2 seconds on the clock, and not much more.
    EXPECT_GT(waited, 2 * wincompat::kTicksPerSecond);
    // Time moves in steps of half a second per reading, so the limit is overshot by some steps;
    // the bound leaves room for that.
    EXPECT_LT(waited, 4 * wincompat::kTicksPerSecond);
    // The failed send ended the connection as a close of type 0 does.
    EXPECT_EQ(c.log, std::vector<std::string>{"dis(0," + std::to_string(auto_reconnect) + ")"});
    EXPECT_EQ(c.GetSocketWorkState(), auto_reconnect ? E_WORK_STATE_WAITRECONNECT : E_WORK_STATE_NOTCONNECT);
    EXPECT_FALSE(c.IsOpen());
  }
}

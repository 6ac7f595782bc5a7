// zelv-sanitize: asan tsan
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "LoopbackServer.h"
#include "asyncsock/AsyncSocketEx.h"
#include "asyncsock/Resolve.h"

using namespace asyncsock;
using asyncsock_test::ClosedPort;
using asyncsock_test::LoopbackServer;
using asyncsock_test::PumpUntil;

namespace {
// Records its events; optionally closes or deletes itself from a callback.
class Probe : public CAsyncSocketEx {
 public:
  std::vector<std::string> events;
  std::string data;
  // Stays -1 until OnConnect runs, so a wait for 0 ends only on a reported success.
  int connect_error = -1;
  // True only while StartConnect is on the stack. A callback raised inside Connect is recorded
  // under another name and fails the comparison with "connect".
  bool in_connect_call = false;
  bool close_on_receive = false;
  bool delete_on_receive = false;
  // Must point at the unique_ptr that holds this Probe whenever delete_on_receive is set, since
  // OnReceive deletes the object through it.
  std::unique_ptr<Probe>* owner = nullptr;
  int chunk = 65536;

  bool StartConnect(const char* addr, unsigned port) {
    in_connect_call = true;
    bool ok = Create() && Connect(addr, port);
    in_connect_call = false;
    return ok;
  }

 protected:
  void OnConnect(int error) override {
    events.push_back(in_connect_call ? "connect-inside-call" : "connect");
    connect_error = error;
  }
  void OnReceive(int) override {
    events.push_back("receive");
    std::string buf(static_cast<size_t>(chunk), '\0');
    int n = Receive(buf.data(), chunk);
    // A negative n must not reach the cast to size_t, where it would become a huge length.
    if (n > 0) data.append(buf.data(), static_cast<size_t>(n));
    if (close_on_receive) Close();
    // Destroys this object, so it stays the last statement: no member may be touched after it.
    if (delete_on_receive) owner->reset();
  }
  void OnClose(int error) override { events.push_back("close"); }
};

}  // namespace

TEST(AsyncSocket, ConnectResultsArriveFromTheLoop) {
  LoopbackServer server;
  struct Case {
    const char* name;
    std::string addr;
    unsigned port;
    bool ok;
  } cases[] = {
      {"listening server", "127.0.0.1", server.Port(), true},
      {"refused", "127.0.0.1", ClosedPort(), false},
      {"not an address", "", server.Port(), false},
      {"port 0", "127.0.0.1", 0, false},
  };
  auto loop = EventLoop::Current();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p;
    // Even the empty address and port 0 must start successfully; their failure is reported through
    // OnConnect, as it is for the refused port.
    ASSERT_TRUE(p.StartConnect(c.addr.c_str(), c.port));
    ASSERT_TRUE(PumpUntil(*loop, [&] { return !p.events.empty(); }));
    EXPECT_EQ(p.events, std::vector<std::string>{"connect"});
    EXPECT_EQ(p.connect_error == 0, c.ok) << p.connect_error;
    EXPECT_EQ(p.IsConnected(), c.ok);
    loop->RunFor(10);  // a failed socket raises nothing more
    EXPECT_EQ(p.events.size(), 1u);
  }
}

TEST(AsyncSocket, PendingDataIsReadBeforeASingleClose) {
  LoopbackServer server;
  auto loop = EventLoop::Current();
  Probe p;
  p.chunk = 1000;  // several receive events for the data
  ASSERT_TRUE(p.StartConnect("127.0.0.1", server.Port()));
  ASSERT_TRUE(PumpUntil(*loop, [&] { return server.ClientOpen(); }));
  std::string payload(5000, 'x');
  // The repeating alphabet exposes lost or swapped pieces: 1000 % 26 is 12, so the five 1000-byte
  // pieces start with a, m, y, k and w, and no two are alike.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
  server.Send(payload);
  server.Drop();
  ASSERT_TRUE(PumpUntil(*loop, [&] { return !p.events.empty() && p.events.back() == "close"; }));
  // The wait above ends at the first "close"; running on gives a second close or a late receive
  // the chance to show up in the checks below.
  loop->RunFor(10);
  EXPECT_EQ(p.data, payload);
  EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "close"), 1);
  EXPECT_EQ(p.events.back(), "close");
}

TEST(AsyncSocket, SendReachesThePeer) {
  LoopbackServer server;
  auto loop = EventLoop::Current();
  Probe p;
  ASSERT_TRUE(p.StartConnect("127.0.0.1", server.Port()));
  ASSERT_TRUE(PumpUntil(*loop, [&] { return p.IsConnected() && server.ClientOpen(); }));
  EXPECT_EQ(p.Send("hello", 5), 5);
  EXPECT_EQ(p.SendAll(" world", 6, 2), 6);
  ASSERT_TRUE(PumpUntil(*loop, [&] { return server.Received() == "hello world"; }));
}

TEST(AsyncSocket, CloseOrDeleteInsideACallbackIsSafe) {
  for (bool del : {false, true}) {
    SCOPED_TRACE(del ? "delete" : "close");
    LoopbackServer server;
    auto loop = EventLoop::Current();
    auto p = std::make_unique<Probe>();
    p->owner = &p;
    p->close_on_receive = !del;
    p->delete_on_receive = del;
    ASSERT_TRUE(p->StartConnect("127.0.0.1", server.Port()));
    ASSERT_TRUE(PumpUntil(*loop, [&] { return server.ClientOpen(); }));
    server.Send("abc");
    server.Drop();  // data and the close in one readiness event
    // After a deletion p is null, so that test has to come before the call to IsOpen.
    ASSERT_TRUE(PumpUntil(*loop, [&] { return !p || !p->IsOpen(); }));
    loop->RunFor(10);
    // Only the close pass still has a Probe to inspect. Its list ends at "receive": after its own
    // Close, the peer's drop raises no "close".
    if (p) {
      EXPECT_EQ(p->events, (std::vector<std::string>{"connect", "receive"}));
    }
  }
}

TEST(AsyncSocket, BlockingSendGivesUpWhenThePeerDoesNotRead) {
  // A listener that never accepts nor reads: the connection completes in the
  // kernel and its buffers fill up.
  Probe lis;
  ASSERT_TRUE(lis.Create(0, SOCK_STREAM, FD_ALL_EVENTS, "127.0.0.1"));
  ASSERT_TRUE(lis.Listen(1));
  std::string a;
  unsigned port = 0;
  ASSERT_TRUE(lis.GetSockName(a, port));
  auto loop = EventLoop::Current();
  Probe p;
  ASSERT_TRUE(p.StartConnect("127.0.0.1", port));
  ASSERT_TRUE(PumpUntil(*loop, [&] { return p.connect_error == 0; }));
  int sz = 4096;
  // A small send buffer leaves the kernel less room to absorb the 8 MiB that nobody reads.
  p.SetSockOpt(SO_SNDBUF, &sz, sizeof sz);
  std::string big(8 << 20, 'z');
  EXPECT_EQ(p.SendAll(big.data(), static_cast<int>(big.size()), 0), -1);
  EXPECT_EQ(p.GetLastError(), kWouldBlock);
  // The kernel may still take a little more after the bounded send gave up,
  // but never the whole megabyte: a plain send is refused or partial.
  int n = p.Send(big.data(), 1 << 20);
  if (n == -1)
    EXPECT_EQ(p.GetLastError(), kWouldBlock);
  else
    EXPECT_LT(n, 1 << 20);
}

TEST(AsyncSocket, CallsOnAClosedSocketFail) {
  // Create is not called, so there is no socket; Connect does not make one by itself.
  Probe p;
  char c = 0;
  EXPECT_EQ(p.Send(&c, 1), -1);
  EXPECT_EQ(p.Receive(&c, 1), -1);
  EXPECT_FALSE(p.Connect("127.0.0.1", 1));
  EXPECT_FALSE(p.IsOpen());
}

TEST(Resolve, NamesAndAddresses) {
  EXPECT_EQ(ResolveIPv4("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ResolveIPv4("localhost"), "127.0.0.1");
  EXPECT_EQ(ResolveIPv4(""), "");
  // The stub replaces the whole lookup, so even "localhost" now gives an empty result. The
  // previous resolver is put back at the end, or later tests in this process would use the stub.
  auto prev = SetResolver([](const std::string& n) { return n == "quote" ? std::string("10.0.0.1") : std::string(); });
  EXPECT_EQ(ResolveIPv4("quote"), "10.0.0.1");
  EXPECT_EQ(ResolveIPv4("localhost"), "");
  SetResolver(prev);
}

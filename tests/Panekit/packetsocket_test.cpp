// zelv-sanitize: asan
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Panekit/net/MyAsyncSocketEx.h"

namespace {
// A whole packet: its length in the machine's byte order, then the fill. The length counts its own
// four bytes, so Packet(12, 'a') carries eight of 'a'. len must be at least 4, or the copy would
// run past the string.
std::string Packet(std::uint32_t len, char fill) {
  std::string p(len, fill);
  std::memcpy(p.data(), &len, 4);
  return p;
}
// A bare length field, for the keep-alive and for lengths that Packet cannot build.
std::string Len(std::uint32_t len) { return std::string(reinterpret_cast<const char*>(&len), 4); }
const std::string kKeepAlive = Len(4);

// Receives scripted chunks instead of reading its socket (a socket pair end,
// so that it is open).
class Framer : public CMyAsyncSocketEx {
 public:
  // One end of the pair goes to the base class through Attach; the other stays in peer_, which the
  // destructor closes and the send tests read from.
  explicit Framer(int recv_size = -1) : CMyAsyncSocketEx(-1, recv_size) {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    peer_ = sv[1];
    Attach(sv[0]);
  }
  ~Framer() override { ::close(peer_); }
  // Queues one chunk and signals one receive, so each call stands for one arrival of data.
  void Feed(const std::string& chunk) {
    pending_.push_back(chunk);
    OnReceive(0);
  }
  // Acts like a non-blocking stream: it hands out at most len bytes of the front chunk, never
  // joins two chunks, and keeps the rest for the next read. With nothing queued it fails with
  // kWouldBlock.
  int Receive(void* buf, int len, int) override {
    ++reads;
    if (pending_.empty()) {
      SetLastError(asyncsock::kWouldBlock);
      return -1;
    }
    std::string& c = pending_.front();
    const size_t n = std::min(c.size(), static_cast<size_t>(len));
    std::memcpy(buf, c.data(), n);
    c.erase(0, n);
    if (c.empty()) pending_.pop_front();
    return static_cast<int>(n);
  }
  int VerifyPacket(const char* p) override { return refuse_verify ? 0 : 1; }
  // Returning 0 refuses the packet, which then stays in the receive buffer. An accepted one is
  // copied whole, length field included, so tests can compare it with what Packet built.
  int ProcessPacket(const char* p) override {
    std::uint32_t len;
    std::memcpy(&len, p, 4);
    if (refuse_process > 0) {
      --refuse_process;
      ++refused;
      return 0;
    }
    packets.emplace_back(p, len);
    return 1;
  }
  void OnProcessPacketOver() override { ++overs; }
  void SocketError(int code) override { errors.push_back(code); }
  bool HasPending() const { return !pending_.empty(); }
  using CMyAsyncSocketEx::OnReceive;

  std::vector<std::string> packets;
  std::vector<int> errors;
  int overs = 0, reads = 0, refused = 0, refuse_process = 0;
  bool refuse_verify = false;
  int peer_ = -1;

 private:
  std::deque<std::string> pending_;
};

// Cuts s into pieces of the given sizes and adds what remains as a last piece: 12 bytes with {5,
// 4} give 5, 4 and 3. The sizes must not add up to more than s, or substr throws.
std::vector<std::string> Split(const std::string& s, const std::vector<size_t>& sizes) {
  std::vector<std::string> out;
  size_t off = 0;
  for (size_t n : sizes) {
    out.push_back(s.substr(off, n));
    off += n;
  }
  if (off < s.size()) out.push_back(s.substr(off));
  return out;
}
}  // namespace

TEST(PacketFraming, Chunkings) {
  const std::string a = Packet(12, 'a'), b = Packet(9, 'b'), c = Packet(300, 'c');
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> packets;
    // Counts the receives that delivered packets, not the packets: two packets in one read give 1,
    // and keep-alives alone give 0.
    int overs;
    size_t left;
  } cases[] = {
      {"one packet over three reads", Split(a, {5, 4}), {a}, 1, 0},
      {"two packets in one read", {a + b}, {a, b}, 1, 0},
      {"length split across reads", Split(a + b, {2, 12, 1}), {a, b}, 2, 0},
      {"byte by byte", Split(a + b, std::vector<size_t>(20, 1)), {a, b}, 2, 0},
      {"lone keep-alive", {kKeepAlive}, {}, 0, 0},
      {"two keep-alives in one read", {kKeepAlive + kKeepAlive}, {}, 0, 0},
      {"keep-alives before and between packets", {kKeepAlive + kKeepAlive + a + kKeepAlive + b}, {a, b}, 1, 0},
      {"keep-alive split over reads", Split(kKeepAlive + a, {3, 1}), {a}, 1, 0},
      {"packet and a partial one", {a + c.substr(0, 100)}, {a}, 1, 100},
      {"many packets across reads", Split(a + c + b + a + c, {7, 400, 10}), {a, c, b, a, c}, 2, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Framer f;
    for (const auto& ch : k.chunks) f.Feed(ch);
    EXPECT_EQ(f.packets, k.packets);
    EXPECT_EQ(f.overs, k.overs);
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.GetRecvBuffer()->size(), k.left);
  }
}

TEST(PacketFraming, BadLengthsEmptyTheBufferAndAreReported) {
  Framer probe;
  const std::uint32_t over = probe.GetRecvBufferSize() + 1;
  // Lengths 0 to 3 are shorter than the length field itself, and one above the buffer size could
  // never be completed. 0xFFFFFFFF would be -1 if taken as a signed int.
  for (std::uint32_t len : {0u, 1u, 2u, 3u, over, 0xFFFFFFFFu}) {
    SCOPED_TRACE(len);
    Framer f;
    const std::string a = Packet(12, 'a');
    f.Feed(a + Len(len) + std::string(20, 'x'));
    EXPECT_EQ(f.packets, std::vector<std::string>{a});
    EXPECT_EQ(f.errors, std::vector<int>{CMyAsyncSocketEx::SOCKERR_FRAMING});
    // After a bad length the next packet boundary is unknown, so the 20 bytes behind it are
    // dropped as well.
    EXPECT_EQ(f.GetRecvBuffer()->size(), 0u);
    // The stream goes on with whole packets afterwards.
    f.Feed(a);
    EXPECT_EQ(f.packets.size(), 2u);
  }
}

TEST(PacketFraming, ReadsNoMoreThanTheBufferCanHold) {
  Framer f(64);
  ASSERT_EQ(f.GetRecvBufferSize(), 64u);
  const std::string a = Packet(50, 'a'), b = Packet(50, 'b');
  f.Feed(a + b);  // 100 bytes arrive; the first read takes 64
  // The read of 64 brings all of a and 14 bytes of b. Each OnReceive reads once, so the other 36
  // bytes wait for the next call.
  EXPECT_EQ(f.packets, std::vector<std::string>{a});
  EXPECT_TRUE(f.HasPending());
  f.OnReceive(0);
  EXPECT_EQ(f.packets, (std::vector<std::string>{a, b}));
  EXPECT_TRUE(f.errors.empty());
  EXPECT_EQ(f.GetTotalRecv(), 100);
}

TEST(PacketFraming, AKeptPacketIsOfferedFirstAtTheNextReceive) {
  Framer f;
  const std::string a = Packet(12, 'a'), b = Packet(9, 'b');
  // Only one refusal: if framing went on past the refused packet, b would be accepted here and
  // arrive before a.
  f.refuse_process = 1;
  f.Feed(a + b);
  EXPECT_TRUE(f.packets.empty());
  EXPECT_EQ(f.overs, 0);
  // The keep-alive delivers nothing itself; its arrival makes the kept packets be offered again,
  // in order.
  f.Feed(kKeepAlive);
  EXPECT_EQ(f.packets, (std::vector<std::string>{a, b}));
  EXPECT_EQ(f.GetRecvBuffer()->size(), 0u);
}

TEST(PacketFraming, RefusedHeadersStayBuffered) {
  Framer f;
  f.refuse_verify = true;
  const std::string a = Packet(12, 'a');
  f.Feed(a);
  EXPECT_EQ(f.errors, std::vector<int>{CMyAsyncSocketEx::SOCKERR_VERIFY});
  EXPECT_EQ(f.GetRecvBuffer()->size(), a.size());
  f.refuse_verify = false;
  // The new data sets off another check of the header that was kept, so both packets come out, the
  // older first.
  f.Feed(Packet(9, 'b'));
  EXPECT_EQ(f.packets.size(), 2u);
  EXPECT_EQ(f.packets[0], a);
}

TEST(PacketFraming, AFullBufferDiscardsTheChunkAndSaysSo) {
  Framer f(64);
  // More refusals than this test can use up, so the 60 bytes never leave the buffer.
  f.refuse_process = 100;
  f.Feed(Packet(60, 'a'));
  f.Feed(std::string(10, 'z'));  // 4 bytes fit; the rest meets a full buffer
  f.OnReceive(0);
  EXPECT_EQ(f.errors, std::vector<int>{CMyAsyncSocketEx::SOCKERR_OVERFLOW});
}

TEST(PacketSocket, BuffersAndSends) {
  Framer f;
  EXPECT_GE(f.GetSendBufferSize(), 65536u);
  f.ReSetSendBufferSize(200000);
  EXPECT_EQ(f.GetSendBufferSize(), 200000u);
  EXPECT_EQ(f.SSend(), 0);  // nothing to send
  f.GetSendBuffer()->assign("hello packet");
  EXPECT_EQ(f.SSend(), 12);
  EXPECT_TRUE(f.GetSendBuffer()->empty());
  // The pointer stays readable after sending and shows an empty string.
  EXPECT_EQ(f.GetSendBufferP()[0], 0);
  char got[32] = {};
  EXPECT_EQ(::recv(f.peer_, got, sizeof got, 0), 12);
  EXPECT_STREQ(got, "hello packet");
  EXPECT_EQ(f.GetTotalSent(), 12);
  EXPECT_EQ(f.SetNoDelay(), 0);  // a local socket pair has no TCP options
}

TEST(PacketSocket, NonBlockingSendContinuesWhereItStopped) {
  Framer f;
  // A small socket buffer keeps 1 MiB from going out in one send, which forces the blocked state.
  int small = 4096;
  ::setsockopt(f.GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string data(1 << 20, '\0');
  // Since 7 is odd, the pattern repeats only every 256 bytes, so most lost or doubled pieces would
  // show in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  f.ReSetSendBufferSize(static_cast<unsigned>(data.size()));
  *f.GetSendBuffer() = data;
  // Tells ASend how much to send in all, which it works through over many calls.
  f.SetNeedSendLen(static_cast<unsigned>(data.size()));
  std::string got;
  bool saw_block = false;
  // The limit on rounds ends the test if sending stalls.
  for (int i = 0; i < 100000 && got.size() < data.size(); ++i) {
    int n = f.ASend();
    ASSERT_GE(n, 0);
    saw_block |= f.IsBlock() != 0;
    char buf[65536];
    // Sender and reader share one thread, so this read must not wait; emptying the peer is what
    // lets the next ASend go on.
    ssize_t r = ::recv(f.peer_, buf, sizeof buf, MSG_DONTWAIT);
    if (r > 0) got.append(buf, static_cast<size_t>(r));
  }
  EXPECT_TRUE(saw_block);
  EXPECT_EQ(got, data);
  EXPECT_EQ(f.IsBlock(), 0);
  EXPECT_TRUE(f.GetSendBuffer()->empty());
  EXPECT_EQ(f.ASend(), 0);
}

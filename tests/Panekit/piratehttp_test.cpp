// zelv-sanitize: asan tsan
// The raw-socket downloader against the loopback server: the request bytes
// and the refusals, every kind of answer and the code it ends with, the
// timeout on the clock seam, ranges, stopping and restarting from the
// callbacks, the header parser and the send path.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "HttpTestServer.h"
#include "LoopbackServer.h"
#include "Panekit/http/PirateHttp.h"
#include "asyncsock/Resolve.h"
#include "mfc/afxwin.h"
#include "wincompat/Clock.h"

using inet_test::HttpTestServer;
using inet_test::Reply;

// Runs CPirateHttp, CHttpSocket and CHttpReceiveThread over real loopback connections while time
// comes from a fake clock in the fixture. A test routes a scripted Reply on the server, calls
// Download, which only starts the connection, and then pumps the event loop. Socket events deliver
// the body through ProcessData, and LoopProcess, called on each pass, is where a timeout is
// noticed. Downloader records chunks and end codes so that a test can check their order and
// number. The last tests feed the header parser by hand, without a connection, and fill a socket's
// send buffers.
static_assert(!std::is_copy_constructible_v<CPirateHttp> && !std::is_copy_assignable_v<CPirateHttp>);
static_assert(!std::is_copy_constructible_v<CHttpSocket> && !std::is_copy_assignable_v<CHttpSocket>);
static_assert(!std::is_copy_constructible_v<CHttpReceiveThread>);

namespace {

// Kept byte for byte as the request carries it, with no space after the colon and with its own
// line end, because the expectations compare whole requests.
const char kAgent[] = "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";

// Records what the base class reports and then calls the base, so the download behaves as usual.
// The hooks run last, when the record is complete and a test may stop or restart the download from
// inside them.
class Downloader : public CPirateHttp {
 public:
  using CPirateHttp::FormatRequestHeader;
  // One entry per ProcessData call, which lets tests check how the body was cut as well as its
  // bytes.
  std::vector<std::string> chunks;
  // A list and not a single value, so that an end reported twice shows up as a second entry.
  std::vector<int> codes;
  unsigned long sizeAtEnd = 0, totalAtEnd = 0;
  std::function<void(int)> onFinish;
  std::function<void()> onData;

  std::string Body() const {
    std::string s;
    for (const auto& c : chunks) s += c;
    return s;
  }
  // Sets the port without a Download, so that a request can be formatted with no connection behind
  // it.
  void SetPort(int port) { m_nPort = port; }
  void ProcessData(char* data, int length) override {
    // Built from pointer and length, since body data need not end in a NUL and may contain one.
    chunks.emplace_back(data, static_cast<std::size_t>(length));
    CPirateHttp::ProcessData(data, length);
    if (onData) onData();
  }
  void OnFinishedDownload(int code) override {
    codes.push_back(code);
    // Read inside the callback because the counters do not outlive the download: once it has
    // ended, GetDownloadedSize is expected to be 0 again.
    sizeAtEnd = GetDownloadedSize();
    totalAtEnd = GetTotalSize();
    CPirateHttp::OnFinishedDownload(code);
    if (onFinish) onFinish(code);
  }
};

class PirateHttpTest : public ::testing::Test {
 protected:
  // Must stay declared before scope_, which holds its address; members are destroyed in reverse
  // order, so the scope ends while the clock still exists.
  wincompat::FakeClock clock_{1'700'000'000LL * wincompat::kTicksPerSecond};
  wincompat::ScopedClock scope_{&clock_};
  std::shared_ptr<asyncsock::EventLoop> loop_ = asyncsock::EventLoop::Current();
  HttpTestServer server_;

  // Runs the loop on the test's own thread until pred holds. Callers assert the result, so an
  // event that fails to come is reported at the waiting line.
  bool Pump(const std::function<bool()>& pred) { return asyncsock_test::PumpUntil(*loop_, pred, 5000, 5); }
  // Runs the download's loop, calling LoopProcess at every pass, until it
  // reports an end.
  bool RunToEnd(Downloader& d) {
    // Taken before pumping, so that only a new end counts. An end already recorded, or one
    // reported inside Download itself, would not satisfy the wait.
    const std::size_t before = d.codes.size();
    return Pump([&] {
      d.LoopProcess();
      return d.codes.size() > before;
    });
  }
};

// The expected text of a plain request. The extra lines go between Connection and the blank line
// and must bring their own line ends. A Referer belongs before Accept, so that case has to be
// spelled out by the caller, as does a cookie beside it.
std::string Request(const char* server, const char* object, const std::string& extra = "") {
  return std::string("GET ") + object + " HTTP/1.1\r\nHost:" + server + "\r\nAccept:*/*\r\n" + kAgent +
         "Connection:Close\r\n" + extra + "\r\n";
}

TEST_F(PirateHttpTest, TheRequestTextIsBuiltAsSpecifiedLineByLine) {
  Downloader d;
  struct Case {
    int port;
    const char* cookie;
    const char* referer;
    // A Range line appears only for a start above 0. The end is added only when it lies past the
    // start: 100 and 200 give "100-200", while 100 with 0 or with 50 gives the open "100-". A
    // start of -5 gives no Range line, whatever the end.
    long start, end;
    std::string expected;
  } cases[] = {
      {80, nullptr, nullptr, 0, 0, Request("S", "/a?b")},
      {80, nullptr, nullptr, 100, 0, Request("S", "/a?b", "Range: bytes=100-\r\n")},
      {80, nullptr, nullptr, 100, 200, Request("S", "/a?b", "Range: bytes=100-200\r\n")},
      {80, nullptr, nullptr, 100, 50, Request("S", "/a?b", "Range: bytes=100-\r\n")},
      {80, "", "", -5, 9, Request("S", "/a?b")},
      {80, "sid=42; u=z", "http://ref/x", 0, 0,
       "GET /a?b HTTP/1.1\r\nHost:S\r\nReferer:http://ref/x\r\nAccept:*/*\r\n" + std::string(kAgent) +
           "Connection:Close\r\nCookie: sid=42; u=z\r\n\r\n"},
      {8080, nullptr, nullptr, 0, 0,
       "GET /a?b HTTP/1.1\r\nHost:S:8080\r\nAccept:*/*\r\n" + std::string(kAgent) + "Connection:Close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // One object formats all the cases in turn, so a cookie, referer or range left over from the
    // case before would show in the next text. Port 80 is left out of the Host line, 8080 is
    // written.
    d.SetPort(c.port);
    // Starts at a value no request can have, which proves that the call writes it.
    long length = -1;
    const char* r = d.FormatRequestHeader("S", "/a?b", length, c.cookie, c.referer, c.start, c.end);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r), c.expected);
    EXPECT_EQ(length, static_cast<long>(c.expected.size()));
    EXPECT_EQ(r, d.GetRequest());
  }
}

// Each argument that ends up in the header is tried with a line break, as CR LF, as LF alone and
// as CR alone. Any of them would let a value end its line and begin another.
TEST_F(PirateHttpTest, ValuesThatWouldInjectHeaderLinesAreRefused) {
  Downloader d;
  long length = 0;
  ASSERT_NE(d.FormatRequestHeader("S", "/", length), nullptr);
  // A good request is built first so that there is something to preserve: a refusal has to leave
  // the stored request as it was, not half rewritten.
  const std::string before = d.GetRequest();
  struct Case {
    const char *server, *object, *cookie, *referer;
  } cases[] = {
      {"S\r\nX-Evil: 1", "/", nullptr, nullptr},
      {"S", "/a\nX-Evil: 1", nullptr, nullptr},
      {"S", "/", "a=1\r\nX-Evil: 1", nullptr},
      {"S", "/", nullptr, "http://r/\rX"},
  };
  for (const auto& c : cases) {
    // Set to a wrong value before each call, because a refusal must also reset the length to 0.
    length = 99;
    EXPECT_EQ(d.FormatRequestHeader(c.server, c.object, length, c.cookie, c.referer), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(d.GetRequest(), before);
  }
  // A request that would not fit into the buffer.
  const std::string longObject = "/" + std::string(1000, 'o');
  // The object alone is 1,001 bytes and the fixed lines add over 100 more, so the whole comes to
  // more than 1,100 bytes. It is refused, not cut short.
  EXPECT_EQ(d.FormatRequestHeader("S", longObject.c_str(), length), nullptr);
  EXPECT_EQ(d.GetRequest(), before);
}

TEST_F(PirateHttpTest, DownloadRefusesWhatItCannotFetch) {
  Downloader d;
  // One character more than the longest host name accepted; host255 below sits exactly on the
  // limit.
  const std::string longHost = "http://" + std::string(256, 'h') + "/x";
  const std::string host255 = "http://" + std::string(255, 'h') + "/x";
  for (const std::string& url :
       {std::string("https://127.0.0.1/x"), std::string("ftp://127.0.0.1/x"), std::string("not a url"),
        std::string("http://"), std::string("http://h:99999/"), longHost,
        "http://127.0.0.1:" + std::to_string(server_.Port()) + "/a\r\nX-Evil: 1"}) {
    SCOPED_TRACE(url);
    // Refusal is immediate: 0 comes back, no socket is made and no end is reported later. The same
    // object goes through the whole list and then starts a real download, so a refusal must leave
    // it usable.
    EXPECT_EQ(d.Download(url.c_str()), 0);
    EXPECT_EQ(d.GetSocket(), nullptr);
  }
  EXPECT_EQ(d.Download(nullptr), 0);
  // 255 characters are still a host name (one that does not resolve: the
  // connection is started and fails).
  const asyncsock::ResolverFn previous = asyncsock::SetResolver([](const std::string&) { return std::string(); });
  // The stub resolver keeps this lookup off the network. The return value only says that the
  // attempt has begun.
  EXPECT_EQ(d.Download(host255.c_str()), 1);
  asyncsock::SetResolver(previous);
  ASSERT_TRUE(RunToEnd(d));
  EXPECT_EQ(d.codes.back(), 1);
  EXPECT_TRUE(d.codes.size() == 1);
  // The last URL in the list points at this very server, so a count of 0 shows that it was turned
  // down before connecting.
  EXPECT_EQ(server_.Connections(), 0);
}

// Each row pairs a scripted answer with the end it must produce. Hold keeps the connection open,
// so those rows must end by the header or the chunk framing and cannot lean on the server closing.
TEST_F(PirateHttpTest, EveryKindOfAnswerEndsWithItsCode) {
  const std::string big = inet_test::Pattern(300 * 1024);
  const std::string several = inet_test::Pattern(5000);
  // The padding alone exceeds the 1,024 bytes allowed for a header, so the download fails and the
  // text after the header is not passed on as body.
  const std::string longHeader = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(1100, 'p') + "\r\n\r\nbody";
  // Pads a header to exactly 1,024 bytes, the largest that is accepted. The start is 43 bytes long
  // and the closing line ends take 4, which leaves 977 for the padding: 43 + 977 + 4 = 1,024.
  const std::string exactHeader = [] {
    std::string h = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Pad: ";
    h += std::string(1024 - h.size() - 4, 'p') + "\r\n\r\n";
    return h;
  }();
  struct Case {
    const char* target;
    Reply reply;
    // 0 is a complete body and 1 a broken connection, header or framing. 4 is a well-formed status
    // that is not a success here, and its body is still delivered. A 206 without a requested range
    // counts as 4 too.
    int code;
    std::string body;
    // Stays 0 when the answer carries no Content-Length, as with a chunked body or one that runs
    // until the close.
    unsigned long total;  // GetTotalSize at the end
  } cases[] = {
      {"/len", Reply::Ok("hello"), 0, "hello", 5},
      {"/nospace", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nhello").Hold(), 0, "hello", 5},
      {"/lower", Reply().Send("HTTP/1.1 200 OK\r\ncontent-length:   5\r\n\r\nhello").Hold(), 0, "hello", 5},
      {"/close", Reply::UntilClose("until the end"), 0, "until the end", 0},
      {"/chunked", Reply::Chunked(several, 700), 0, several, 0},
      {"/big", Reply::Ok(big), 0, big, static_cast<unsigned long>(big.size())},
      {"/held", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + several).Hold(), 0, several, 5000},
      {"/exact", Reply().Send(exactHeader + "abc"), 0, "abc", 3},
      {"/extra", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef").Hold(), 0, "abc", 3},
      {"/crlf", Reply::Ok("a\r\nb\r\n"), 0, "a\r\nb\r\n", 6},
      {"/slow", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nab").Delay(30).Send("cd").Delay(30).Send("ef"), 0,
       "abcdef", 6},
      {"/missing", Reply::Status(404, "not here"), 4, "not here", 8},
      {"/moved", Reply::Redirect(301, "/len"), 4, "moved", 5},
      {"/partial", Reply::Status(206, "part"), 4, "part", 4},  // no range was asked for
      {"/short", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + several.substr(0, 900)), 1,
       several.substr(0, 900), 1000},
      {"/cutchunk", Reply().Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"), 1, "hello", 0},
      {"/badchunk", Reply().Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n").Hold(), 1,
       "", 0},
      {"/longheader", Reply().Send(longHeader).Hold(), 1, "", 0},
      {"/nostatus", Reply().Send("ICY 200 OK\r\nContent-Length: 2\r\n\r\nhi"), 1, "hi", 2},
      {"/badstatus", Reply().Send("HTTP/1.1 2x0 OK\r\n\r\nhi"), 1, "hi", 0},
      {"/nothing", Reply(), 1, "", 0},
      {"/reset", Reply().Reset(), 1, "", 0},
      {"/headonly", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n"), 1, "", 0},
  };
  for (auto& c : cases) server_.Route(c.target, c.reply);
  for (auto& c : cases) {
    SCOPED_TRACE(c.target);
    Downloader d;
    ASSERT_EQ(d.Download(server_.Url(c.target).c_str()), 1);
    ASSERT_TRUE(RunToEnd(d));
    // Compared as a whole list, so a second end fails as well as a wrong code.
    EXPECT_EQ(d.codes, std::vector<int>{c.code});
    // Size first, then equality inside EXPECT_TRUE, so that a mismatch does not print 300 KB of
    // text.
    EXPECT_EQ(d.Body().size(), c.body.size());
    EXPECT_TRUE(d.Body() == c.body);
    // Counts body bytes after decoding: chunk framing is left out, and so are the three surplus
    // bytes of "/extra", where the length of 3 cuts "abcdef" to "abc".
    EXPECT_EQ(d.sizeAtEnd, c.body.size());
    EXPECT_EQ(d.totalAtEnd, c.total);
    EXPECT_EQ(d.GetSocket(), nullptr);
    EXPECT_EQ(d.GetDownloadedSize(), 0u);
    for (const auto& chunk : d.chunks) EXPECT_LE(chunk.size(), 1024u);  // one receive at a time
  }
  // Each request went out once, with the port in its Host line.
  const auto heads = server_.Requests();
  // One request per row also proves that the redirect is not followed: "/moved" points to "/len",
  // and following it would add a request.
  ASSERT_EQ(heads.size(), std::size(cases));
  const std::string host = "127.0.0.1:" + std::to_string(server_.Port());
  EXPECT_EQ(heads[0], Request(host.c_str(), "/len"));
}

TEST_F(PirateHttpTest, AConnectionRefusedIsAFailure) {
  Downloader d;
  const std::string url = "http://127.0.0.1:" + std::to_string(inet_test::ClosedPort()) + "/";
  EXPECT_EQ(d.Download(url.c_str()), 1);  // started; its failure comes later
  ASSERT_TRUE(RunToEnd(d));
  EXPECT_EQ(d.codes, std::vector<int>{1});
}

// The split falls inside the name "Content-Length", so the parser has to join both pieces before
// it can read the field. The gate holds the second piece back until the first has been looked at.
TEST_F(PirateHttpTest, AHeaderInTwoChunksPassesTheBodyOnOnce) {
  server_.Route("/split",
                Reply().Send("HTTP/1.1 200 OK\r\nContent-Len").Gate().Send("gth: 10\r\n\r\n0123456789").Hold());
  Downloader d;
  ASSERT_EQ(d.Download(server_.Url("/split").c_str()), 1);
  // Waits until the first piece has been stored. Without this the gate might open early and both
  // pieces could arrive in a single receive.
  ASSERT_TRUE(Pump([&] { return d.GetSocket() && d.GetSocket()->HeaderLength() > 0; }));
  EXPECT_FALSE(d.GetSocket()->HeaderComplete());
  EXPECT_TRUE(d.chunks.empty());
  server_.OpenGate();
  ASSERT_TRUE(RunToEnd(d));
  // The body came in the same receive as the end of the header; it must be handed on once, as one
  // chunk, without any header bytes.
  EXPECT_EQ(d.chunks, std::vector<std::string>{"0123456789"});
  EXPECT_EQ(d.codes, std::vector<int>{0});
}

// The limit is inclusive: with 5 seconds set, 4,999 ms of silence report nothing and 1 ms more
// ends the download. An answer without a length ends with 0, since its body has no stated size to
// fall short of; a missing body or a short one ends with 2.
TEST_F(PirateHttpTest, TheTimeoutCountsOnTheClockSeam) {
  server_.Route("/silent", Reply().Hold());
  server_.Route("/stalled", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789").Hold());
  server_.Route("/open", Reply().Send("HTTP/1.1 200 OK\r\n\r\n0123456789").Hold());
  struct Case {
    const char* target;
    int code;
    std::size_t body;
  } cases[] = {{"/silent", 2, 0}, {"/stalled", 2, 10}, {"/open", 0, 10}};
  // The server keeps its request list across the cases, so the wait below compares with a running
  // total.
  int requests = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Downloader d;
    d.SetTimeout(5);
    ASSERT_EQ(d.Download(server_.Url(c.target).c_str()), 1);
    ++requests;
    // The request must have arrived and the partial body been delivered before the clock moves, so
    // that the silence is measured from a known point. Pumping itself adds no fake time.
    ASSERT_TRUE(Pump([&] { return static_cast<int>(server_.Requests().size()) == requests && d.Body().size() == c.body; }));
    clock_.AdvanceMs(4999);
    d.LoopProcess();
    EXPECT_TRUE(d.codes.empty());
    clock_.AdvanceMs(1);
    d.LoopProcess();
    EXPECT_EQ(d.codes, std::vector<int>{c.code});
    EXPECT_EQ(d.GetSocket(), nullptr);
  }
  // Without a timeout a silent server is waited for.
  Downloader patient;
  ASSERT_EQ(patient.Download(server_.Url("/silent").c_str()), 1);
  ASSERT_TRUE(Pump([&] { return static_cast<int>(server_.Requests().size()) == requests + 1; }));
  // An hour of fake time, to show that no limit applies unless SetTimeout was called.
  clock_.AdvanceMs(3'600'000);
  patient.LoopProcess();
  EXPECT_TRUE(patient.codes.empty());
}

// Asks for a range: the request is rebuilt with it before the connection is made.
class RangeDownloader : public Downloader {
 public:
  // Works because Download only starts the connection: the request is sent later, from the loop,
  // so rewriting it here is still in time. Download also has to come first because it fills
  // m_szServer. The object is fixed as "/range" whatever the URL says, so the test must route that
  // path.
  int DownloadRange(const char* url, long start, long end) {
    if (!Download(url)) return 0;
    long length = 0;
    return FormatRequestHeader(m_szServer, "/range", length, nullptr, nullptr, start, end) ? 1 : 0;
  }
};

// The counterpart of the "/partial" row above: the same status 206 ends with 0 here because the
// request carried a Range line.
TEST_F(PirateHttpTest, APartialAnswerToARangeIsSuccess) {
  server_.Route("/range", Reply::Status(206, "bytes 100-109", "Content-Range: bytes 100-109/1000\r\n"));
  RangeDownloader d;
  ASSERT_EQ(d.DownloadRange(server_.Url("/range").c_str(), 100, 109), 1);
  ASSERT_TRUE(RunToEnd(d));
  EXPECT_EQ(d.codes, std::vector<int>{0});
  EXPECT_EQ(d.Body(), "bytes 100-109");
  EXPECT_NE(server_.LastRequest().find("\r\nRange: bytes=100-109\r\n"), std::string::npos);
}

TEST_F(PirateHttpTest, StoppingAndRestartingFromInsideTheCallbacks) {
  server_.Route("/a", Reply::Ok(inet_test::Pattern(3000)));
  server_.Route("/b", Reply::Ok("second"));
  // Stopped by hand: 3, no socket, nothing more to report.
  Downloader d;
  ASSERT_EQ(d.Download(server_.Url("/a").c_str()), 1);
  // Stopped before the loop has run at all. The code is reported from inside StopDownload, so it
  // can be checked without pumping.
  d.StopDownload();
  EXPECT_EQ(d.codes, std::vector<int>{3});
  EXPECT_EQ(d.GetSocket(), nullptr);
  d.LoopProcess();
  EXPECT_EQ(d.codes.size(), 1u);
  EXPECT_EQ(d.GetDownloadedSize(), 0u);
  EXPECT_EQ(d.GetTotalSize(), 0u);
  // Stopped from the receiving callback, inside the socket's own event.
  Downloader e;
  e.onData = [&] { e.StopDownload(); };
  ASSERT_EQ(e.Download(server_.Url("/a").c_str()), 1);
  ASSERT_TRUE(Pump([&] { return !e.codes.empty(); }));
  EXPECT_EQ(e.codes, std::vector<int>{3});
  // The 3,000 bytes need at least three receives of up to 1,024, so a single chunk means that
  // nothing was delivered after the stop.
  EXPECT_EQ(e.chunks.size(), 1u);
  // A new download started from the end of the last one.
  Downloader f;
  // The code is recorded before this hook runs, so the size is 1 at the first end only. Without
  // that check the second end would start a third download.
  f.onFinish = [&](int code) {
    if (f.codes.size() == 1) f.Download(server_.Url("/b").c_str());
  };
  ASSERT_EQ(f.Download(server_.Url("/a").c_str()), 1);
  // RunToEnd would return at the first end; this wait needs both.
  ASSERT_TRUE(Pump([&] {
    f.LoopProcess();
    return f.codes.size() == 2;
  }));
  EXPECT_EQ(f.codes, (std::vector<int>{0, 0}));
  EXPECT_EQ(f.chunks.back(), "second");
  // A download replaced by another is not reported.
  Downloader g;
  ASSERT_EQ(g.Download(server_.Url("/a").c_str()), 1);
  ASSERT_EQ(g.Download(server_.Url("/b").c_str()), 1);
  ASSERT_TRUE(RunToEnd(g));
  EXPECT_EQ(g.codes, std::vector<int>{0});
  // No bytes of the replaced download may leak into the record.
  EXPECT_EQ(g.Body(), "second");
}

// Takes the place of a Downloader subclass: a plain CPirateHttp forwards data and end to the
// receiver set on it.
class Receiver : public CHttpReceiveThread {
 public:
  std::string got;
  std::vector<int> codes;
  void ProcessRecvData(char* data, int length) override { got.append(data, static_cast<std::size_t>(length)); }
  void OnFinishedDownload(int code) override { codes.push_back(code); }
};

// Makes its own destruction visible through a flag outside the object, which can still be read
// afterwards.
class Owned : public CObject {
 public:
  explicit Owned(bool* gone) : gone_(gone) {}
  ~Owned() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST_F(PirateHttpTest, TheReceiverGetsTheBodyAndTheEnd) {
  server_.Route("/r", Reply::Ok("for the receiver"));
  Receiver r;
  // The object lives on the stack, so it must not delete itself. It is also declared before http,
  // which keeps a pointer to it, and so outlives it.
  r.m_bAutoDelete = FALSE;
  ASSERT_NE(r.GetBuffer(), nullptr);
  CPirateHttp http;
  http.SetReceiver(&r);
  ASSERT_EQ(http.Download(server_.Url("/r").c_str()), 1);
  ASSERT_TRUE(asyncsock_test::PumpUntil(*loop_, [&] {
    http.LoopProcess();
    return !r.codes.empty();
  }, 5000, 5));
  EXPECT_EQ(r.got, "for the receiver");
  EXPECT_EQ(r.codes, std::vector<int>{0});
  // The base does nothing with either; a made one owns what it is given.
  CObject* made = RUNTIME_CLASS(CHttpReceiveThread)->CreateObject();
  ASSERT_NE(made, nullptr);
  auto* base = static_cast<CHttpReceiveThread*>(made);
  char bytes[] = "x";
  base->ProcessRecvData(bytes, 1);
  base->OnFinishedDownload(0);
  bool gone = false;
  // Ownership passes with this call: the object stays alive until its holder is deleted, and the
  // test must not delete it.
  base->SetOwnedObject(new Owned(&gone));
  EXPECT_FALSE(gone);
  delete made;
  EXPECT_TRUE(gone);
}

// A receiving thread that runs its own download: its loop delivers the
// socket's events, a thread timer drives LoopProcess, the end quits it.
class DownloadThread : public CHttpReceiveThread {
 public:
  std::string url;
  std::string got;
  std::vector<int> codes;

  // Runs on the new thread, so the download is started there and its socket events arrive in that
  // thread's loop. A refused URL returns FALSE, which ends the thread instead of leaving it
  // waiting.
  BOOL InitInstance() override {
    http_.SetReceiver(this);
    ::SetTimer(nullptr, 1, 5, nullptr);
    return http_.Download(url.c_str()) == 1;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // The timer has no window, so its message reaches the thread's queue directly and has to be
    // picked out here, before dispatch.
    if (msg->message != WM_TIMER) return CHttpReceiveThread::PreTranslateMessage(msg);
    http_.LoopProcess();
    return TRUE;
  }
  void ProcessRecvData(char* data, int length) override { got.append(data, static_cast<std::size_t>(length)); }
  void OnFinishedDownload(int code) override {
    codes.push_back(code);
    // Ends the message loop, which is what lets WaitForExit return.
    AfxPostQuitMessage(0);
  }

 private:
  CPirateHttp http_;
};

// Does not use the fixture, so no fake clock is installed and the download thread runs on real
// time.
TEST(PirateHttpThread, ADownloadRunsOnAReceivingThreadOfItsOwn) {
  HttpTestServer server;
  const std::string body = inet_test::Pattern(200 * 1024);
  server.Route("/t", Reply::Ok(body));
  server.Route("/c", Reply::Chunked(body, 3000));
  for (const char* target : {"/t", "/c"}) {
    SCOPED_TRACE(target);
    DownloadThread t;
    // The results are read after the thread has ended, from an object on the stack, so it must not
    // delete itself.
    t.m_bAutoDelete = FALSE;
    t.url = server.Url(target);
    ASSERT_TRUE(t.CreateThread());
    // codes and got are written on the other thread without a lock; reading them is sound only
    // after this wait has succeeded.
    ASSERT_TRUE(t.WaitForExit(20'000));
    EXPECT_EQ(t.codes, std::vector<int>{0});
    EXPECT_EQ(t.got.size(), body.size());
    EXPECT_TRUE(t.got == body);
  }
}

// Field names match in any case and only at the start of a line, so "X-Content-Length" and a name
// inside another value are passed over. A status needs an HTTP version and three digits, otherwise
// it is -1.
TEST(HttpSocketHeader, FieldsStatusAndLines) {
  struct Case {
    std::string header;
    const char* name;
    int length;  // of the value, -1 when absent
    const char* value;
    int status;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", "Content-Length", 2, "42", 200},
      {"HTTP/1.0 404 Not Found\r\ncontent-length:7\r\n\r\n", "Content-Length", 1, "7", 404},
      {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:    9\r\n\r\n", "content-length", 1, "9", 200},
      {"HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\nContent-Length: 6\r\n\r\n", "Content-Length", 1, "6", 200},
      {"HTTP/1.1 200 OK\r\nX: Content-Length: 5\r\n\r\n", "Content-Length", -1, "", 200},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", "Content-Length", -1, "", 200},
      {"HTTP/1.1 301 Moved\r\nLocation: /y?z\r\n\r\n", "Location", 4, "/y?z", 301},
      {"HTTP/1.1 200 OK\r\nX-Long: abcdefghijklmnop\r\n\r\n", "X-Long", 7, "abcdefg", 200},  // cut to the buffer
      {"HTTP/1.1 2x0 OK\r\n\r\n", "X", -1, "", -1},
      {"HTTP/1.1 20\r\n\r\n", "X", -1, "", -1},
      {"SIP/2.0 200 OK\r\n\r\n", "X", -1, "", -1},
      {"HTTP/1.1 200\r\n\r\n", "X", -1, "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    CHttpSocket s;
    // Seven characters and the NUL fit, which is why the 16 letters of X-Long come back as
    // "abcdefg" with length 7, the length stored and not the length sent.
    char value[8] = "unset";
    EXPECT_EQ(s.GetField(c.name, value, sizeof value), -1);  // incomplete
    EXPECT_EQ(s.GetServerState(), -1);
    const std::string chunk = c.header + "BODY";
    // Returns the index of the last header byte, not a count: a header of 16 bytes gives 15 and
    // the body begins at 16. The appended BODY proves that the search stops at the blank line.
    EXPECT_EQ(s.GetResponseHeader(chunk.data(), static_cast<int>(chunk.size())), static_cast<int>(c.header.size()) - 1);
    ASSERT_TRUE(s.HeaderComplete());
    EXPECT_EQ(s.GetField(c.name, value, sizeof value), c.length);
    if (c.length >= 0) {
      EXPECT_STREQ(value, c.value);
    }
    EXPECT_EQ(s.GetServerState(), c.status);
  }
  // Lines one after another, then the end, then from the start again.
  CHttpSocket s;
  const std::string h = "HTTP/1.1 200 OK\r\nA: 1\r\n\r\n";
  s.GetResponseHeader(h.data(), static_cast<int>(h.size()));
  char line[64];
  std::vector<std::string> lines;
  int n;
  while ((n = s.GetResponseLine(line, sizeof line)) >= 0) lines.emplace_back(line, static_cast<std::size_t>(n));
  EXPECT_EQ(lines, (std::vector<std::string>{"HTTP/1.1 200 OK\r\n", "A: 1\r\n", "\r\n"}));
  // After the -1 that ended the loop, reading starts again at the first line: 15 characters and
  // the line end make 17.
  EXPECT_EQ(s.GetResponseLine(line, sizeof line), 17);
  char small[5];
  // A line longer than the buffer is cut to leave room for the NUL: 4 of the 6 bytes of "A: 1"
  // with its line end.
  EXPECT_EQ(s.GetResponseLine(small, sizeof small), 4);
  EXPECT_STREQ(small, "A: 1");
  // A header that fills 1,024 bytes without an end is refused.
  CHttpSocket full;
  const std::string pad(700, 'p');
  // No end has been found yet, so the count of bytes taken is returned. The second 700 would make
  // 1,400, past the limit.
  EXPECT_EQ(full.GetResponseHeader(pad.data(), 700), 700);
  EXPECT_EQ(full.GetResponseHeader(pad.data(), 700), -1);
  EXPECT_FALSE(full.HeaderComplete());
}

TEST_F(PirateHttpTest, WritesGoOutWholeOrWaitWithoutFailing) {
  // A listener that never accepts nor reads: the kernel completes the
  // connection and the send buffers fill up.
  const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the kernel picks a free one, and getsockname reads it back for the
  // Connect below.
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
  ASSERT_EQ(::listen(lfd, 4), 0);
  socklen_t len = sizeof sin;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&sin), &len);
  CHttpSocket s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect("127.0.0.1", ntohs(sin.sin_port)));
  ASSERT_TRUE(Pump([&] { return s.IsConnected(); }));
  EXPECT_EQ(s.AsyncWrite("x", 0), 0);
  EXPECT_EQ(s.AsyncWrite("abc", 3), 0);  // all sent
  EXPECT_FALSE(s.Blocked());
  // 64 MiB, chosen to be more than the socket buffers on both sides take while nobody reads.
  const std::string flood(64 << 20, 'f');
  // The result is the number of bytes still to be sent, so 0 means done. A value between 0 and the
  // full size shows that some went out and the rest is pending.
  const int left = s.AsyncWrite(flood.data(), flood.size());
  EXPECT_GT(left, 0);  // part of it went, the rest waits: no failure
  EXPECT_LT(left, static_cast<int>(flood.size()));
  EXPECT_TRUE(s.Blocked());
  // Only one write can be pending; a new one is turned away until the rest of the first has gone.
  EXPECT_EQ(s.AsyncWrite("more", 4), -1);  // the first write is not done
  const int later = static_cast<int>(s.AsyncSend());  // goes on where it stopped
  EXPECT_GT(later, 0);
  // Equality is allowed because the kernel may have taken nothing more since the first attempt.
  EXPECT_LE(later, left);
  s.Close();
  ::close(lfd);
}

}  // namespace

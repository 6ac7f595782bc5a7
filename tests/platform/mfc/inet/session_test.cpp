// zelv-sanitize: asan tsan
// Internet sessions against the loopback server: bodies of every framing,
// statuses, redirects, schemes, request headers, timeouts, the cancel flag,
// cut bodies, text lines, TLS verification; and the URL parser.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "HttpTestServer.h"
#include "mfc/afxinet.h"

using inet_test::HttpTestServer;
using inet_test::Reply;

namespace {

// The error of the internet exception that fn throws, or 0 for none.
template <class Fn>
DWORD ErrorOf(Fn fn) {
  try {
    fn();
  } catch (CInternetException* e) {
    // The code is copied out first because Delete may free the exception. Another exception type
    // isn't caught here and reaches the test framework.
    const DWORD err = e->m_dwError;
    e->Delete();
    return err;
  }
  return 0;
}

// Reads until Read returns 0, appending just the n bytes each call delivered. If Read throws, the
// exception passes through and the bytes gathered so far are lost, so a caller gets either the
// whole body or the error. chunk sizes the buffer and must be above 0.
std::string ReadAll(CInternetFile& f, UINT chunk = 65536) {
  std::string out;
  std::string buf(chunk, '\0');
  while (UINT n = f.Read(buf.data(), chunk)) out.append(buf, 0, n);
  return out;
}

// The caller owns the file, so a call whose result is dropped destroys it at the end of that
// statement. The static_cast is unchecked and relies on the URL being http or https, where the
// session hands back a CHttpFile.
std::unique_ptr<CHttpFile> Open(CInternetSession& s, const std::string& url, DWORD flags = INTERNET_FLAG_TRANSFER_BINARY,
                                const char* headers = nullptr) {
  return std::unique_ptr<CHttpFile>(static_cast<CHttpFile*>(s.OpenURL(url.c_str(), 1, flags, headers)));
}

TEST(InetSession, BodiesOfEveryFramingArriveWhole) {
  HttpTestServer server;
  // 3 << 20 is 3,145,728 bytes, the same number the /big row spells out as its Content-Length;
  // change both together.
  const std::string big = inet_test::Pattern(3 << 20);  // beyond the point where a transfer pauses
  struct Case {
    const char* target;
    Reply reply;
    std::string body;
    const char* length;  // the Content-Length field, null when absent
  } cases[] = {
      {"/len", Reply::Ok("hello world"), "hello world", "11"},
      {"/close", Reply::UntilClose("until the end"), "until the end", nullptr},
      {"/chunked", Reply::Chunked(inet_test::Pattern(70'000), 4096), inet_test::Pattern(70'000), nullptr},
      {"/empty", Reply::Ok(""), "", "0"},
      {"/big", Reply::Ok(big), big, "3145728"},
  };
  for (auto& c : cases) server.Route(c.target, c.reply);
  CInternetSession session;
  for (auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto f = Open(session, server.Url(c.target));
    CString text;
    DWORD code = 0;
    // The status is asked for twice to cover both overloads: as text, and with
    // HTTP_QUERY_FLAG_NUMBER as a DWORD.
    ASSERT_TRUE(f->QueryInfo(HTTP_QUERY_STATUS_CODE, text));
    EXPECT_STREQ(text, "200");
    ASSERT_TRUE(f->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, code));
    EXPECT_EQ(code, 200u);
    // A missing field makes QueryInfo return FALSE. That is the expected answer for /close and
    // /chunked, whose framing carries no Content-Length, while /empty does have the field, with
    // the value 0.
    EXPECT_EQ(f->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, text), c.length != nullptr);
    if (c.length) {
      EXPECT_STREQ(text, c.length);
    }
    // With this buffer the /big body takes at least 3,145,728 / 262,144 = 12 reads, and the
    // shorter ones can fit in one.
    const std::string got = ReadAll(*f, 262'144);
    EXPECT_EQ(got.size(), c.body.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of body; the size
    // check above still gives a usable hint.
    EXPECT_TRUE(got == c.body);
    EXPECT_EQ(f->GetPosition(), c.body.size());
    EXPECT_EQ(f->Read(&code, 1), 0u);  // stays at the end
  }
}

TEST(InetSession, AnyStatusIsAnAnswerWithItsOwnBody) {
  HttpTestServer server;
  server.Route("/gone", Reply::Status(404, "not here"));
  CInternetSession session;
  // An HTTP error status doesn't throw: the 404 comes back as an open file whose status, reason
  // phrase and body can be read like those of a 200.
  auto f = Open(session, server.Url("/gone"));
  DWORD code = 0;
  ASSERT_TRUE(f->QueryInfoStatusCode(code));
  EXPECT_EQ(code, 404u);
  CString text;
  ASSERT_TRUE(f->QueryInfo(HTTP_QUERY_STATUS_TEXT, text));
  EXPECT_STREQ(text, "Not Found");
  EXPECT_EQ(ReadAll(*f), "not here");
}

TEST(InetSession, RedirectsAreFollowedFiveTimesOverHttpOnly) {
  HttpTestServer server;
  // Builds the chain /r0 to /r6 with alternating codes: even steps answer 302, odd ones 301.
  // Entering at /r1 meets five redirects before /r6, entering at /r0 meets six, which puts the two
  // opens on either side of the limit.
  for (int i = 0; i < 6; ++i)
    server.Route("/r" + std::to_string(i), Reply::Redirect(i % 2 ? 301 : 302, "/r" + std::to_string(i + 1)));
  server.Route("/r6", Reply::Ok("arrived"));
  server.Route("/ftp", Reply::Redirect(302, "ftp://127.0.0.1/x"));
  server.Route("/file", Reply::Redirect(302, "file:///etc/hostname"));
  CInternetSession session;
  // Five redirects reach the end.
  auto f = Open(session, server.Url("/r1"));
  DWORD code = 0;
  f->QueryInfoStatusCode(code);
  EXPECT_EQ(code, 200u);
  EXPECT_EQ(ReadAll(*f), "arrived");
  // Five redirects and the final answer make six requests, /r1 to /r6. The count has to be taken
  // here, before the later opens add their own.
  EXPECT_EQ(server.Requests().size(), 6u);
  // A sixth is refused.
  EXPECT_EQ(ErrorOf([&] { Open(session, server.Url("/r0")); }), ERROR_HTTP_REDIRECT_FAILED);
  // Another scheme is refused, wherever the redirect points.
  EXPECT_EQ(ErrorOf([&] { Open(session, server.Url("/ftp")); }), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  EXPECT_EQ(ErrorOf([&] { Open(session, server.Url("/file")); }), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  // Without automatic redirects the redirect itself is the answer.
  auto g = Open(session, server.Url("/r1"), INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_NO_AUTO_REDIRECT);
  g->QueryInfoStatusCode(code);
  // /r1 is an odd step, hence 301. Location is returned as the server sent it, still relative and
  // not resolved against the request's URL.
  EXPECT_EQ(code, 301u);
  CString where;
  ASSERT_TRUE(g->QueryInfo(HTTP_QUERY_LOCATION, where));
  EXPECT_STREQ(where, "/r2");
}

TEST(InetSession, OnlyHttpAndHttpsAreOpened) {
  CInternetSession session;
  // The last entry has no scheme at all and is refused with the same code as a foreign one. The
  // empty string below gets a different code, ERROR_INTERNET_INVALID_URL.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "dict://127.0.0.1/",
                          "127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(ErrorOf([&] { session.OpenURL(url); }), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  }
  EXPECT_EQ(ErrorOf([&] { session.OpenURL(""); }), ERROR_INTERNET_INVALID_URL);
}

TEST(InetSession, TheGivenHeadersAreSentAsTheyStand) {
  HttpTestServer server;
  server.Route("/h", Reply::Ok("x"));
  CInternetSession session;
  // Accept and Connection have no space after the colon, which shows below whether the session
  // rewrites what it is given. Each field brings its own line break.
  Open(session, server.Url("/h"), INTERNET_FLAG_RELOAD, "Accept:*/*\r\nConnection:Close\r\nX-Zelv: 1\r\n");
  const std::string head = server.LastRequest();
  // rfind with position 0 can match at the start alone, so this checks that the head begins with
  // the request line. The searches below include the breaks on both sides and so match whole
  // header lines.
  EXPECT_EQ(head.rfind("GET /h HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nAccept:*/*\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Zelv: 1\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("User-Agent"), std::string::npos) << head;  // an empty agent sends none
  CInternetSession named("Zelvane");
  Open(named, server.Url("/h"));
  EXPECT_NE(server.LastRequest().find("\r\nUser-Agent: Zelvane\r\n"), std::string::npos);
}

TEST(InetSession, FailuresToGetAnAnswerThrow) {
  HttpTestServer server;
  server.Route("/nothing", Reply());             // closes at once
  server.Route("/reset", Reply().Reset());       // resets at once
  server.Route("/silent", Reply().Hold());       // never answers
  // The status line arrives but the blank line that ends the head doesn't, so the receive timeout
  // has to cover a half-received head as well as total silence.
  server.Route("/slowhead", Reply().Send("HTTP/1.1 200 OK\r\n").Hold());
  CInternetSession session;
  // Milliseconds. The short value keeps the two held routes from waiting for the default timeout,
  // and it is read back at the end of the test.
  session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 200);
  const std::string refused = "http://127.0.0.1:" + std::to_string(inet_test::ClosedPort()) + "/";
  EXPECT_EQ(ErrorOf([&] { Open(session, refused); }), ERROR_INTERNET_CANNOT_CONNECT);
  EXPECT_EQ(ErrorOf([&] { Open(session, server.Url("/nothing")); }), ERROR_HTTP_INVALID_SERVER_RESPONSE);
  // Which error a reset gives is left open; the test asks just that there is one.
  EXPECT_NE(ErrorOf([&] { Open(session, server.Url("/reset")); }), 0u);
  EXPECT_EQ(ErrorOf([&] { Open(session, server.Url("/silent")); }), ERROR_INTERNET_TIMEOUT);
  EXPECT_EQ(ErrorOf([&] { Open(session, server.Url("/slowhead")); }), ERROR_INTERNET_TIMEOUT);
  DWORD t = 0;
  EXPECT_TRUE(session.QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, t));
  EXPECT_EQ(t, 200u);
}

TEST(InetSession, BodiesCutShortEndOrThrowByTheirFraming) {
  HttpTestServer server;
  const std::string nine = inet_test::Pattern(900);
  server.Route("/short", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + nine));
  // Chunk sizes are hexadecimal: "10" announces 16 bytes, but 10 follow before the connection
  // ends, and the closing zero-size chunk is missing too.
  server.Route("/cutchunk", Reply().Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789"));
  server.Route("/stall", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234").Hold());
  CInternetSession session;
  session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 200);
  // Announced 1000, 900 arrive: the body simply ends, the caller compares.
  auto f = Open(session, server.Url("/short"));
  // GetLength gives the announced length, not the number of bytes received. That makes the
  // comparison 1000 against 900 possible for the caller.
  EXPECT_EQ(f->GetLength(), 1000u);
  EXPECT_EQ(ReadAll(*f), nine);
  // A chunked body without its last chunk has no length to compare: it throws.
  auto g = Open(session, server.Url("/cutchunk"));
  EXPECT_EQ(ErrorOf([&] { ReadAll(*g); }), ERROR_INTERNET_CONNECTION_ABORTED);
  // A body that stops coming times out.
  auto h = Open(session, server.Url("/stall"));
  char buf[16];
  // Opening succeeded because the head was complete. Five of the ten bytes did arrive, yet Read
  // throws instead of returning them as a short read.
  EXPECT_EQ(ErrorOf([&] { h->Read(buf, sizeof buf); }), ERROR_INTERNET_TIMEOUT);
}

TEST(InetSession, TheCancelFlagEndsATransferBlockedOnASilentServer) {
  HttpTestServer server;
  server.Route("/silent", Reply().Hold());
  server.Route("/half", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc").Hold());
  for (const char* target : {"/silent", "/half"}) {
    SCOPED_TRACE(target);
    // Declared before the session, so it is destroyed after it and the pointer given to
    // SetCancelFlag stays valid for the session's whole life.
    std::atomic<bool> cancel{false};
    CInternetSession session;  // the default timeouts are far away
    session.SetCancelFlag(&cancel);
    // The server is shared by both rounds and its request list keeps growing, so the canceller
    // waits for one more than the count so far: 1 in the first round, 2 in the second. Setting the
    // flag after the request has arrived means that the client is already committed to a transfer.
    const int before = static_cast<int>(server.Requests().size());
    std::thread canceller([&] {
      server.WaitForRequests(before + 1);
      cancel = true;
    });
    // Both calls sit inside because the routes block in different places: /silent in Open, waiting
    // for a head, and /half in ReadAll, after three of 100 bytes.
    const DWORD err = ErrorOf([&] {
      auto f = Open(session, server.Url(target));
      ReadAll(*f);
    });
    // The thread holds references to cancel and before, so it must end before this round's locals
    // do.
    canceller.join();
    EXPECT_EQ(err, ERROR_INTERNET_OPERATION_CANCELLED);
  }
  EXPECT_TRUE(server.WaitIdle());  // the connections were closed by the client
}

TEST(InetSession, TextLinesComeWithoutTheirBreaks) {
  HttpTestServer server;
  // Mixes both kinds of break, an empty line and a last line without a break. The empty line must
  // come back as an empty string and not be taken for the end.
  server.Route("/text", Reply::Ok("one\r\ntwo\nthree\r\n\r\nlast"));
  server.Route("/long", Reply::Ok(std::string(10'000, 'x') + "\r\nend\r\n"));
  CInternetSession session;
  auto f = Open(session, server.Url("/text"), INTERNET_FLAG_TRANSFER_ASCII);
  std::vector<std::string> lines;
  CString line;
  while (f->ReadString(line)) lines.emplace_back(line.GetString());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", "last"}));
  // A line longer than any buffer, and the bounded form keeping its break.
  auto g = Open(session, server.Url("/long"), INTERNET_FLAG_TRANSFER_ASCII);
  ASSERT_TRUE(g->ReadString(line));
  EXPECT_EQ(line.GetLength(), 10'000);
  char small[8];
  // The size counts the terminator: "end" with its break is five characters plus the null, which
  // fits in 8. The next call returns null, as no empty line follows the final break.
  ASSERT_NE(g->ReadString(small, sizeof small), nullptr);
  EXPECT_STREQ(small, "end\r\n");
  EXPECT_EQ(g->ReadString(small, sizeof small), nullptr);
}

TEST(InetSession, TlsCertificatesAreVerified) {
  HttpTestServer server(/*tls=*/true);
  server.Route("/secure", Reply::Ok("secret"));
  CInternetSession untrusting;
  // The test's certificate isn't known to a session without a trust file, so the open fails before
  // a body can be read. Trust is set per session, which is why a second session is used below.
  EXPECT_EQ(ErrorOf([&] { Open(untrusting, server.Url("/secure")); }), ERROR_INTERNET_INVALID_CA);
  CInternetSession trusting;
  trusting.SetTrustFile(server.CertFile().c_str());
  auto f = Open(trusting, server.Url("/secure"));
  EXPECT_EQ(ReadAll(*f), "secret");
  // The certificate names the address, not the host's name: a trusted
  // certificate for another name is refused too.
  const std::string other = "https://localhost:" + std::to_string(server.Port()) + "/secure";
  // Same server, port and trust file as the open that succeeded; the differing host name alone
  // causes the refusal, with the same code as an unknown issuer.
  EXPECT_EQ(ErrorOf([&] { Open(trusting, other); }), ERROR_INTERNET_INVALID_CA);
}

TEST(InetSession, ExceptionsDescribeThemselves) {
  CInternetException e(ERROR_INTERNET_TIMEOUT);
  char text[64];
  ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
  EXPECT_STREQ(text, "Internet error 12002: the operation timed out");
  char tiny[9];
  // Nine bytes hold the eight letters of "Internet" and the terminator. A cut message still counts
  // as success and is still terminated.
  ASSERT_TRUE(e.GetErrorMessage(tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "Internet");
}

TEST(ParseUrl, SplitsServiceServerObjectAndPort) {
  struct Case {
    const char* url;
    BOOL ok;
    DWORD service;
    const char* server;
    const char* object;
    INTERNET_PORT port;
  } cases[] = {
      {"http://example.com", TRUE, AFX_INET_SERVICE_HTTP, "example.com", "/", 80},
      {"HTTP://Example.com/a/b?c=d#frag", TRUE, AFX_INET_SERVICE_HTTP, "Example.com", "/a/b?c=d", 80},
      {"https://h:8443/x", TRUE, AFX_INET_SERVICE_HTTPS, "h", "/x", 8443},
      {"http://user:pw@h:81?q", TRUE, AFX_INET_SERVICE_HTTP, "h", "/?q", 81},
      {"ftp://files.example/pub", TRUE, AFX_INET_SERVICE_FTP, "files.example", "/pub", 21},
      {"  http://h/p  ", TRUE, AFX_INET_SERVICE_HTTP, "h", "/p", 80},
      {"http://h:0/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://h:65536/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http://h:8x/", FALSE, AFX_INET_SERVICE_HTTP, "", "", 0},
      {"http:///path", FALSE, AFX_INET_SERVICE_HTTP, "", "/path", 80},
      {"mailto:someone", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
      {"news://h/x", FALSE, AFX_INET_SERVICE_UNK, "h", "/x", 0},
      {"", FALSE, AFX_INET_SERVICE_UNK, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // 99 is not an expected value in any row, so an output that the parser leaves unwritten shows
    // up as a mismatch.
    DWORD service = 99;
    CString server, object;
    INTERNET_PORT port = 99;
    EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok);
    EXPECT_EQ(service, c.service);
    EXPECT_STREQ(server, c.server);
    EXPECT_STREQ(object, c.object);
    EXPECT_EQ(port, c.port);
  }
}

}  // namespace

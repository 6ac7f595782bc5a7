// zelv-sanitize: asan
// One URL fetched into a file, bytes or text: the result codes against the
// loopback server's scripted answers, the request headers, the memory limit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/mfc/base/alloc_watch_test_util.h"
#include "HttpTestServer.h"
#include "TestTemp.h"
#include "Panekit/http/GetHttpData.h"

using inet_test::HttpTestServer;
using inet_test::Reply;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

// The largest capacity that the string a fetch fills reaches, looked at
// whenever the fetching thread allocates or frees: a buffer that grows past
// the limit and is emptied again before the fetch returns is seen too.
struct Peak {
  const std::string* bytes = nullptr;
  const CString* text = nullptr;
  std::size_t most = 0;
  static void Look(void* self) {
    auto* p = static_cast<Peak*>(self);
    const std::size_t now = p->bytes ? p->bytes->capacity() : static_cast<std::size_t>(p->text->GetAllocLength());
    p->most = std::max(p->most, now);
  }
};

class GetHttpDataTest : public ::testing::Test {
 protected:
  void SetUp() override { CGetHttpData::SetTimeouts(5'000, 300); }
  void TearDown() override {
    CGetHttpData::SetTimeouts(30'000, 30'000);
    CGetHttpData::SetMemoryLimit(std::size_t{64} << 20);
  }
  // The test's folder (empty), removed with what it holds; a file in it.
  const std::string& TempDir() const { return temp_.Path(); }
  std::string TempFile() const { return temp_ / "file"; }
  testtemp::Folder temp_{"zelv-gethttp"};
  HttpTestServer server_;
  CGetHttpData http_;
};

TEST_F(GetHttpDataTest, ResultCodesOfEveryForm) {
  const std::string big = inet_test::Pattern(600 * 1024);  // three chunks of the reader
  const std::string nine = inet_test::Pattern(900);
  server_.Route("/ok", Reply::Ok("body"));
  server_.Route("/big", Reply::Ok(big));
  server_.Route("/close", Reply::UntilClose("to the end"));
  server_.Route("/chunked", Reply::Chunked(big, 10'000));
  server_.Route("/missing", Reply::Status(404, "none"));
  server_.Route("/error", Reply::Status(500, "oops"));
  server_.Route("/moved", Reply::Redirect(302, "/ok"));
  server_.Route("/short", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + nine));
  server_.Route("/long", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabcdef"));
  server_.Route("/slow", Reply()
                             .Send("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nfirst ")
                             .Delay(30)
                             .Send("second"));
  server_.Route("/split", Reply().Send("HTTP/1.1 200 OK\r\nCont").Delay(20).Send("ent-Length: 2\r\n\r\nhi"));
  server_.Route("/silent", Reply().Hold());
  server_.Route("/nothing", Reply());
  const std::string refused = "http://127.0.0.1:" + std::to_string(inet_test::ClosedPort()) + "/";
  struct Case {
    std::string url;
    unsigned code;
    std::string body;  // what the byte form keeps
  } cases[] = {
      {server_.Url("/ok"), 0, "body"},
      {server_.Url("/big"), 0, big},
      {server_.Url("/close"), 0, "to the end"},
      {server_.Url("/chunked"), 0, big},
      {server_.Url("/moved"), 0, "body"},
      {server_.Url("/slow"), 0, "first second"},
      {server_.Url("/split"), 0, "hi"},
      {server_.Url("/missing"), 2, ""},
      {server_.Url("/error"), 2, ""},
      {server_.Url("/short"), 4, ""},
      {server_.Url("/long"), 0, "abc"},  // bytes past the length are not the body
      {server_.Url("/silent"), 2, ""},
      {server_.Url("/nothing"), 2, ""},
      {refused, 2, ""},
      {"ftp://127.0.0.1/file", 2, ""},
      {"file:///etc/hostname", 2, ""},
      {"", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string data = "stale";
    EXPECT_EQ(http_.GetFile(c.url.c_str(), data), c.code);
    EXPECT_EQ(data.size(), c.body.size());
    EXPECT_TRUE(data == c.body);
    CString text = "stale";
    const unsigned textCode = http_.GetContent(c.url.c_str(), text);
    // The text form compares no length: the short body is text like any other.
    EXPECT_EQ(textCode, c.code == 4 ? 0u : c.code);
    if (c.code == 0) {
      EXPECT_EQ(text.GetLength(), static_cast<int>(c.body.size()));
    } else if (c.code == 2) {
      EXPECT_TRUE(text.IsEmpty());
    }
  }
}

TEST_F(GetHttpDataTest, TheFileFormReplacesTheFileOnlyAfterASuccess) {
  const std::string big = inet_test::Pattern(300 * 1024);
  const std::string nine = inet_test::Pattern(900);
  server_.Route("/big", Reply::Ok(big));
  server_.Route("/short", Reply().Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + nine));
  server_.Route("/missing", Reply::Status(404, "none"));
  // A chunked body cut off after one chunk of 300 KiB.
  server_.Route("/cut", Reply().Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4b000\r\n" + big + "\r\n"));
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/quotes.bin";
  const std::string old = "old contents that are longer than nothing";
  { std::ofstream(path) << old; }
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct Case {
    const char* target;
    unsigned code;
  } failures[] = {{"/short", 4}, {"/missing", 2}, {"/cut", 2}};
  for (const Case& c : failures) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(http_.GetFile(server_.Url(c.target).c_str(), CString(path.c_str())), c.code);
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"quotes.bin"});  // no part file left
  }
  EXPECT_EQ(http_.GetFile(server_.Url("/big").c_str(), CString(path.c_str())), 0u);
  EXPECT_TRUE(Slurp(path) == big);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"quotes.bin"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions
  // A failure where there was no file leaves none; a Windows-style path
  // names the same folder.
  const std::string fresh = dir + "\\fresh.bin";
  EXPECT_EQ(http_.GetFile(server_.Url("/cut").c_str(), CString(fresh.c_str())), 2u);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"quotes.bin"});
  EXPECT_EQ(http_.GetFile(server_.Url("/big").c_str(), CString(fresh.c_str())), 0u);
  EXPECT_TRUE(Slurp(dir + "/fresh.bin") == big);
  // No file to write: 3 before anything is asked.
  const std::size_t asked = server_.Requests().size();
  EXPECT_EQ(http_.GetFile(server_.Url("/big").c_str(), CString("")), 3u);
  EXPECT_EQ(http_.GetFile(server_.Url("/big").c_str(), CString("/nonexistent-folder/x/y.bin")), 3u);
  EXPECT_EQ(http_.GetFile(server_.Url("/big").c_str(), CString(dir.c_str())), 3u);  // a folder
  EXPECT_EQ(http_.GetFile("", CString(path.c_str())), 2u);  // the URL is looked at first
  EXPECT_EQ(server_.Requests().size(), asked);
}

// A download saved through a symbolic link goes to the file the link
// names, which keeps its permissions; the link stays.
TEST_F(GetHttpDataTest, TheFileFormWritesThroughALink) {
  const std::string big = inet_test::Pattern(300 * 1024);
  server_.Route("/big", Reply::Ok(big));
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(::mkdir((dir + "/data").c_str(), 0700), 0);
  const std::string target = dir + "/data/quotes.bin", link = dir + "/quotes.bin";
  { std::ofstream(target) << "old"; }
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("data/quotes.bin", link.c_str()), 0);
  EXPECT_EQ(http_.GetFile(server_.Url("/big").c_str(), CString(link.c_str())), 0u);
  EXPECT_TRUE(Slurp(target) == big);
  char to[64] = {};
  EXPECT_EQ(::readlink(link.c_str(), to, sizeof to - 1), 15);
  EXPECT_STREQ(to, "data/quotes.bin");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(dir + "/data"), std::vector<std::string>{"quotes.bin"});  // no part file left
}

TEST_F(GetHttpDataTest, TextComesWithoutLineBreaks) {
  server_.Route("/text", Reply::Ok("line one\r\nline two\nthree\r\n\r\nlast"));
  server_.Route("/crs", Reply::Ok(std::string(5000, 'a') + "\r\n" + std::string(4095, 'b') + "\r\nz\r"));
  CString text;
  EXPECT_EQ(http_.GetContent(server_.Url("/text").c_str(), text), 0u);
  EXPECT_STREQ(text, "line oneline twothreelast");
  // Line breaks that straddle the reader's pieces, and a lone CR at the end.
  EXPECT_EQ(http_.GetContent(server_.Url("/crs").c_str(), text), 0u);
  EXPECT_TRUE(text == CString((std::string(5000, 'a') + std::string(4095, 'b') + "z\r").c_str()));
}

TEST_F(GetHttpDataTest, RequestHeaders) {
  server_.Route("/h", Reply::Ok("x"));
  std::string data;
  ASSERT_EQ(http_.GetFile(server_.Url("/h").c_str(), data), 0u);
  std::string head = server_.LastRequest();
  EXPECT_NE(head.find("\r\nAccept:*/*\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nConnection:Close\r\n"), std::string::npos) << head;
  char custom[] = "X-Zelv-Test: yes\r\n";
  ASSERT_EQ(http_.GetFile(server_.Url("/h").c_str(), data, custom), 0u);
  head = server_.LastRequest();
  EXPECT_NE(head.find("\r\nX-Zelv-Test: yes\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Connection:Close"), std::string::npos) << head;
}

TEST_F(GetHttpDataTest, BodiesKeptInMemoryHaveALimit) {
  const std::string body = inet_test::Pattern(2000);
  server_.Route("/len", Reply::Ok(body));
  server_.Route("/chunked", Reply::Chunked(body, 300));
  server_.Route("/fits", Reply::Ok(body.substr(0, 1000)));
  CGetHttpData::SetMemoryLimit(1000);
  EXPECT_EQ(CGetHttpData::GetMemoryLimit(), 1000u);
  for (const char* target : {"/len", "/chunked"}) {
    SCOPED_TRACE(target);
    std::string data;
    EXPECT_EQ(http_.GetFile(server_.Url(target).c_str(), data), 2u);
    EXPECT_TRUE(data.empty());
    CString text;
    EXPECT_EQ(http_.GetContent(server_.Url(target).c_str(), text), 2u);
    EXPECT_TRUE(text.IsEmpty());
  }
  std::string data;
  EXPECT_EQ(http_.GetFile(server_.Url("/fits").c_str(), data), 0u);
  EXPECT_EQ(data.size(), 1000u);
  // A file is not memory.
  const std::string path = TempFile();
  EXPECT_EQ(http_.GetFile(server_.Url("/len").c_str(), CString(path.c_str())), 0u);
  EXPECT_EQ(Slurp(path), body);
}

TEST_F(GetHttpDataTest, TheBufferNeverGrowsPastTheLimit) {
  // Not a power of two, past the 1 MiB up to which a body without a length
  // grows by doubling, and less than twice that.
  constexpr std::size_t kLimit = 1'500'000;
  CGetHttpData::SetMemoryLimit(kLimit);
  const std::string full = inet_test::Pattern(kLimit);
  const std::string over = inet_test::Pattern(kLimit + 1);
  server_.Route("/len", Reply::Ok(full));
  server_.Route("/chunked", Reply::Chunked(full, 65'536));
  server_.Route("/len-over", Reply::Ok(over));
  server_.Route("/chunked-over", Reply::Chunked(over, 65'536));
  for (const char* target : {"/len", "/chunked"}) {
    SCOPED_TRACE(target);
    std::string data;
    ASSERT_EQ(http_.GetFile(server_.Url(target).c_str(), data), 0u);
    EXPECT_TRUE(data == full);
    EXPECT_LE(data.capacity(), kLimit);
    CString text;
    ASSERT_EQ(http_.GetContent(server_.Url(target).c_str(), text), 0u);
    EXPECT_EQ(text.GetLength(), static_cast<int>(kLimit));
    EXPECT_LE(static_cast<std::size_t>(text.GetAllocLength()), kLimit);
  }
  for (const char* target : {"/len-over", "/chunked-over"}) {
    SCOPED_TRACE(target);
    std::string data = "stale";
    EXPECT_EQ(http_.GetFile(server_.Url(target).c_str(), data), 2u);
    EXPECT_TRUE(data.empty());
    CString text = "stale";
    EXPECT_EQ(http_.GetContent(server_.Url(target).c_str(), text), 2u);
    EXPECT_TRUE(text.IsEmpty());
  }
}

TEST_F(GetHttpDataTest, TheBufferStaysWithinTheLimitWhileTheBodyArrives) {
  // Between the growth steps of 512 KiB and 1 MiB, so that one more doubling
  // would pass it; the text form grows in many small steps.
  constexpr std::size_t kLimit = 700'000;
  CGetHttpData::SetMemoryLimit(kLimit);
  server_.Route("/fits", Reply::Chunked(inet_test::Pattern(kLimit), 65'536));
  server_.Route("/over", Reply::Chunked(inet_test::Pattern(kLimit + 1), 65'536));
  server_.Route("/len-over", Reply::Ok(inet_test::Pattern(kLimit + 1)));
  const struct {
    const char* target;
    unsigned code;
  } cases[] = {{"/fits", 0}, {"/over", 2}, {"/len-over", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string url = server_.Url(c.target);
    std::string data;
    Peak bytes{&data, nullptr};
    unsigned code = 1;
    {
      alloc_watch::Watch watch(Peak::Look, &bytes);
      code = http_.GetFile(url.c_str(), data);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_LE(bytes.most, kLimit);
    CString text;
    Peak chars{nullptr, &text};
    {
      alloc_watch::Watch watch(Peak::Look, &chars);
      code = http_.GetContent(url.c_str(), text);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_LE(chars.most, kLimit);
  }
}

TEST_F(GetHttpDataTest, CopiesAreIndependentFetchers) {
  server_.Route("/ok", Reply::Ok("same"));
  CGetHttpData copy(http_);
  copy = http_;
  std::string a, b;
  EXPECT_EQ(http_.GetFile(server_.Url("/ok").c_str(), a), 0u);
  EXPECT_EQ(copy.GetFile(server_.Url("/ok").c_str(), b), 0u);
  EXPECT_EQ(a, b);
}

}  // namespace

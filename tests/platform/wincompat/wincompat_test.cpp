#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "TestTemp.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"
#include "wincompat/Codepage.h"
#include "wincompat/DynLib.h"
#include "wincompat/Interlocked.h"
#include "wincompat/SafeName.h"
#include "wincompat/Sys.h"

using namespace wincompat;

TEST(Assert, ReportsConditionAndFileAndContinues) {
  AssertRecorder rec;
  int after = 0;
  ZELV_ASSERT(1 + 1 == 3);
  after = 1;
  ZELV_ASSERT(after == 1);
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.entries()[0].condition, "1 + 1 == 3");
  EXPECT_NE(rec.entries()[0].file.find("wincompat_test.cpp"), std::string::npos);
  EXPECT_EQ(after, 1);
}

TEST(Interlocked, CountersAnswerTheWindowsValues) {
  std::int32_t c = 0;
  EXPECT_EQ(InterlockedIncrement(&c), 1);
  EXPECT_EQ(InterlockedExchangeAdd(&c, 5), 1);
  EXPECT_EQ(InterlockedDecrement(&c), 5);
  EXPECT_EQ(InterlockedCompareExchange(&c, 9, 4), 5);  // no match: unchanged
  EXPECT_EQ(c, 5);
  EXPECT_EQ(InterlockedCompareExchange(&c, 9, 5), 5);
  EXPECT_EQ(c, 9);
  EXPECT_EQ(InterlockedExchange(&c, 1), 9);
}

TEST(Interlocked, ConcurrentIncrementsAreNotLost) {
  std::int32_t c = 0;
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) InterlockedIncrement(&c);
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(c, 40000);
}

TEST(Clock, FakeClockSetsAdvancesAndSleepsWithoutWaiting) {
  FakeClock fake;
  ScopedClock scope(&fake);
  fake.SetLocal(2017, 3, 6, 21, 0, 0, 250);  // TZ=CST-8
  EXPECT_EQ(NowSeconds(), 1488805200);
  EXPECT_EQ(NowMilliseconds() % 1000, 250);
  Sleep(1500);
  EXPECT_EQ(NowMilliseconds(), 1488805201750LL);
  std::tm t{};
  ASSERT_TRUE(LocalNow(&t));
  EXPECT_EQ(t.tm_hour, 21);
  EXPECT_EQ(t.tm_sec, 1);
}

TEST(Clock, SteadyReadingIgnoresWallClockSteps) {
  FakeClock fake;
  ScopedClock scope(&fake);
  fake.SetSeconds(1000);
  std::int64_t s0 = SteadyMilliseconds();
  fake.SetSeconds(10);  // the wall clock steps back
  EXPECT_EQ(SteadyMilliseconds(), s0);
  Sleep(250);
  EXPECT_EQ(SteadyMilliseconds(), s0 + 250);
  EXPECT_EQ(NowMilliseconds(), 10250);
}

TEST(Clock, ScopedClockRestoresTheSystemClock) {
  {
    FakeClock fake(0);
    ScopedClock scope(&fake);
    EXPECT_EQ(NowSeconds(), 0);
  }
  EXPECT_GT(NowSeconds(), 1600000000);
}

// A thread reads the time while test clocks are installed, taken out and
// deleted one after the other: once the installer has gone on from taking a
// clock out, no call is still under way on it (a late call would read a
// deleted clock).
TEST(Clock, AClockTakenOutIsNoLongerCalledOnceItsInstallerGoesOn) {
  std::atomic<bool> stop{false};
  std::atomic<int> fakeReads{0};
  std::thread reader([&] {
    while (!stop.load())
      if (SteadyTicks() == 77) fakeReads.fetch_add(1);  // a test clock's reading
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fakeReads.load() < 200 && std::chrono::steady_clock::now() < until) {
    auto* fake = new FakeClock(0);
    fake->Advance(77);
    {
      ScopedClock scope(fake);
      std::this_thread::yield();
    }
    delete fake;
  }
  stop = true;
  reader.join();
  EXPECT_GE(fakeReads.load(), 200) << "the reader read the installed clocks";
  EXPECT_TRUE(IsSystemClock());
}

TEST(Sys, ProgramDirIsTheTestFolder) {
  std::string dir = ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  struct stat st{};
  EXPECT_EQ(::stat((dir + "wincompat_tests").c_str(), &st), 0);
}

TEST(Sys, AnUnreadableProgramLinkLeavesTheFolderUnknown) {
  const testtemp::Folder temp("wincompat");
  const std::string& base = temp.Path();
  ASSERT_FALSE(base.empty());
  ASSERT_EQ(::symlink("relative/prog", (base + "/relative").c_str()), 0);
  ASSERT_EQ(::symlink("/opt/zelvane/bin/zelvane", (base + "/absolute").c_str()), 0);
  // The reasons are Chinese, in UTF-8.
  struct Case {
    std::string link;
    bool known;
    std::string dirOrWhy;
  } cases[] = {
      {base + "/none", false, "程序所在文件夹未知：" + base + "/none 无法读取：文件或文件夹不存在"},
      {base, false, "程序所在文件夹未知：" + base + " 无法读取：不是符号链接"},
      {base + "/relative", false, "程序所在文件夹未知：" + base + "/relative 指向的不是绝对路径：\"relative/prog\""},
      {base + "/absolute", true, "/opt/zelvane/bin/"},
  };
  for (const Case& c : cases) {
    SetProgramLinkForTesting(c.link);
    std::string dir = "untouched", why;
    EXPECT_EQ(FindProgramDir(&dir, &why), c.known) << c.link;
    EXPECT_EQ(c.known ? dir : why, c.dirOrWhy) << c.link;
    if (c.known) {
      EXPECT_EQ(ProgramDir(), c.dirOrWhy);
      continue;
    }
    EXPECT_EQ(dir, "untouched");  // no folder at all, not "./"
    try {
      ProgramDir();
      ADD_FAILURE() << "no throw for " << c.link;
    } catch (const ProgramDirUnknown& e) {
      EXPECT_EQ(e.what(), c.dirOrWhy);
    }
  }
  SetProgramLinkForTesting("");
  EXPECT_TRUE(FindProgramDir(nullptr, nullptr));
}

// A folder that cannot be made or written is named with the reason, in
// Chinese and UTF-8 as the user folders' reasons.
TEST(Sys, AFolderThatCannotBeMadeOrWrittenIsNamedWithTheReason) {
  const testtemp::Folder temp("wincompat");
  const std::string& base = temp.Path();
  ASSERT_FALSE(base.empty());
  ASSERT_EQ(::symlink("/nonexistent", (base + "/dangling").c_str()), 0);
  {
    FILE* f = std::fopen((base + "/plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  struct Case {
    std::string path, why;
  } cases[] = {
      {base + "/plain", "文件夹 " + base + "/plain 无法创建：路径上有同名的文件"},
      {base + "/plain/sub", "文件夹 " + base + "/plain/sub 无法创建：路径上有同名的文件"},
      {base + "/dangling/sub", "文件夹 " + base + "/dangling/sub 无法创建：文件或文件夹不存在"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(EnsureWritableFolder(c.path, &why)) << c.path;
    EXPECT_EQ(c.why, why);
  }
  std::string why;
  EXPECT_TRUE(EnsureWritableFolder(base + "/a/b", &why)) << why;
  if (::geteuid() != 0) {  // the superuser writes anywhere
    ASSERT_EQ(::chmod((base + "/a/b").c_str(), 0500), 0);
    EXPECT_FALSE(EnsureWritableFolder(base + "/a/b", &why));
    EXPECT_EQ("文件夹 " + base + "/a/b 无法写入：没有写入权限", why);
    ::chmod((base + "/a/b").c_str(), 0700);
  }
}

TEST(Sys, CreateDirectoriesMakesParents) {
  const testtemp::Folder temp("wincompat");
  const std::string& base = temp.Path();
  ASSERT_FALSE(base.empty());
  EXPECT_TRUE(CreateDirectories(base + "/a/b/c"));
  EXPECT_TRUE(CreateDirectories(base + "/a/b/c/"));  // exists already
  struct stat st{};
  EXPECT_EQ(::stat((base + "/a/b/c").c_str(), &st), 0);
  EXPECT_FALSE(CreateDirectories(""));
}

// What ReadRegularFile answers for a path (its FileRead as a number).
int ReadWhole(const std::string& path) {
  std::string bytes;
  int error = 0;
  return static_cast<int>(ReadRegularFile(path, std::size_t{64} << 20, &bytes, &error));
}

// The exit code of `run` in a child process that an alarm ends after ten
// seconds; -1 when it did not end by itself (it waited that long) or could
// not be started.
int InAChild(const std::function<int()>& run) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(run());
  }
  if (child < 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kNotMade = 77;  // the file of a case could not be made here

// A file system of one file, "stream", served by the test on /dev/fuse: the
// file is regular by its mode and opens at once, and nothing ever comes to
// be read from it, as from a stream where nothing happens: a read without
// blocking answers "try again", a blocking one waits. Serves the requests on
// `fuse` until `ended` is closed.
void ServeAStreamThatNeverHasBytes(int fuse, int ended) {
  std::vector<char> buffer(std::size_t{1} << 16);
  auto reply = [fuse](std::uint64_t unique, int error, const void* body = nullptr, std::size_t size = 0) {
    fuse_out_header out{};
    out.len = static_cast<std::uint32_t>(sizeof out + size);
    out.error = error;
    out.unique = unique;
    iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(body), size}};
    (void)!::writev(fuse, parts, body != nullptr ? 2 : 1);
  };
  auto attr = [](std::uint64_t node) {
    fuse_attr a{};
    a.ino = node;
    a.mode = node == FUSE_ROOT_ID ? S_IFDIR | 0755 : S_IFREG | 0444;
    a.nlink = 1;
    a.blksize = 4096;
    return a;
  };
  constexpr std::uint64_t kStream = 2;
  for (;;) {
    pollfd fds[2] = {{fuse, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0 || (fds[0].revents & POLLIN) == 0) return;
    const ssize_t n = ::read(fuse, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == ENOENT)) continue;  // ENOENT: a request taken back
    if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
    fuse_in_header in{};
    std::memcpy(&in, buffer.data(), sizeof in);
    const char* body = buffer.data() + sizeof in;
    switch (in.opcode) {
      case FUSE_INIT: {
        fuse_init_in asked{};
        std::memcpy(&asked, body, std::min(sizeof asked, static_cast<std::size_t>(n) - sizeof in));
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = asked.max_readahead;
        out.max_write = 4096;
        reply(in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_LOOKUP: {
        if (in.nodeid != FUSE_ROOT_ID || std::strcmp(body, "stream") != 0) {
          reply(in.unique, -ENOENT);
          break;
        }
        fuse_entry_out out{};
        out.nodeid = kStream;
        out.attr = attr(kStream);
        reply(in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr = attr(in.nodeid);
        reply(in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_OPEN: {
        fuse_open_out out{};
        out.open_flags = FOPEN_DIRECT_IO;  // each read asks the server
        reply(in.unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_READ: {
        // A reader that does not wait is told to try again; one that waits
        // gets nothing, as at a stream where nothing comes.
        fuse_read_in read{};
        std::memcpy(&read, body, std::min(sizeof read, static_cast<std::size_t>(n) - sizeof in));
        if ((read.flags & O_NONBLOCK) != 0) reply(in.unique, -EAGAIN);
        break;
      }
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT: break;  // answered by no reply
      default: reply(in.unique, -ENOSYS); break;
    }
  }
}

// ReadRegularFile's answer for the stream above, mounted on `dir` in a
// mount namespace of the calling process's own (gone with it), read by a
// child while the calling process serves it; kNotMade when the file system
// could not be mounted here.
int ReadAStreamThatNeverHasBytes(const std::string& dir) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return kNotMade;
  const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) return kNotMade;
  const std::string options = "fd=" + std::to_string(fuse) + ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                              ",group_id=" + std::to_string(::getgid());
  int ended[2];
  if (::mount("zelv-test", dir.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0 ||
      ::pipe2(ended, O_CLOEXEC) != 0)
    return kNotMade;
  const pid_t reader = ::fork();
  if (reader < 0) return kNotMade;
  if (reader == 0) {
    ::alarm(10);
    ::close(fuse);
    ::close(ended[0]);
    ::_exit(ReadWhole(dir + "/stream"));
  }
  ::close(ended[1]);
  ServeAStreamThatNeverHasBytes(fuse, ended[0]);
  int status = 0;
  while (::waitpid(reader, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A whole-file read takes a regular file and never waits: a socket and a
// device that cannot be opened are no regular files, and nor is a file that
// says it is one but whose read would wait (a stream of a file system of
// the test's own, that holds nothing of the system's).
TEST(Sys, AWholeFileReadTakesARegularFileAndNeverWaits) {
  const testtemp::Folder temp("wincompat");
  const std::string& base = temp.Path();
  ASSERT_FALSE(base.empty());
  const std::string plain = base + "/plain", socket = base + "/socket", served = base + "/served";
  {
    FILE* f = std::fopen(plain.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("text", f);
    std::fclose(f);
  }
  ASSERT_EQ(0, ::mkdir(served.c_str(), 0700));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_LE(0, listener);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address)) << std::strerror(errno);
  struct {
    std::string path;
    FileRead answer;
    std::function<int()> read;  // null: the path read as it is
  } cases[] = {
      {plain, FileRead::kRead, nullptr},
      {socket, FileRead::kNotRegular, nullptr},
      // Without a terminal it cannot be opened (ENXIO); with one it is a
      // device.
      {"/dev/tty", FileRead::kNotRegular, nullptr},
      {served + "/stream", FileRead::kNotRegular, [&] { return ReadAStreamThatNeverHasBytes(served); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The system's files are tried where they are there.
    struct stat st {};
    if (c.path.compare(0, base.size(), base) != 0 && ::stat(c.path.c_str(), &st) != 0) {
      std::printf("%s not tried: it is not there (%s)\n", c.path.c_str(), std::strerror(errno));
      continue;
    }
    const int answer = InAChild(c.read ? c.read : [&] { return ReadWhole(c.path); });
    if (answer == kNotMade) {
      std::printf("%s not tried: its file system could not be mounted here\n", c.path.c_str());
      continue;
    }
    ASSERT_NE(-1, answer) << "the read waited (or the child could not run)";
    EXPECT_EQ(static_cast<int>(c.answer), answer);
  }
  ::close(listener);
}

static int Measure(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  int n = vscprintf(f, ap);
  va_end(ap);
  return n;
}

TEST(Sys, MeasureCompareAndLocalTime) {
  EXPECT_EQ(Measure("%d-%s", 123, "abc"), 7);
  EXPECT_EQ(Measure(nullptr), -1);
  EXPECT_EQ(stricmp("SHFE", "shfe"), 0);
  EXPECT_LT(stricmp("a", "B"), 0);
  EXPECT_EQ(strnicmp("IF1703", "if1706", 4), 0);
  std::tm t{};
  ASSERT_TRUE(LocalTime(0, &t));
  EXPECT_EQ(t.tm_hour, 8);  // CST-8
  EXPECT_FALSE(LocalTime(0, nullptr));
}

TEST(Codepage, RoundTripAndNeverFails) {
  const std::string gbk = "\xd6\xd0\xce\xc4";  // "中文"
  EXPECT_EQ(GbkToUtf8(gbk), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(Utf8ToGbk("\xe4\xb8\xad\xe6\x96\x87"), gbk);
  EXPECT_EQ(GbkToUtf8("abc"), "abc");
  EXPECT_EQ(GbkToUtf8(""), "");
  // Invalid input becomes '?', the rest survives.
  EXPECT_EQ(Utf8ToGbk("a\xff" "b"), "a?b");
  EXPECT_EQ(GbkToUtf8("a\x81"), "a?");                       // a cut lead byte
  EXPECT_EQ(Utf8ToGbk("x\xf0\x9f\x98\x80y"), "x?y");         // an emoji GBK cannot hold
}

TEST(Codepage, ThreadsConvertIndependently) {
  std::atomic<int> bad{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&] {
      for (int k = 0; k < 2000; ++k)
        if (Utf8ToGbk(GbkToUtf8("\xd6\xd0\xce\xc4")) != "\xd6\xd0\xce\xc4") ++bad;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(DynLib, StdcallDecorationIsDropped) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"_StrategyInfo@4", "StrategyInfo"}, {"_StrategyMain@8", "StrategyMain"}, {"_OnLoad@8", "OnLoad"},
      {"StrategyInfo", "StrategyInfo"},    {"_x@", "_x@"},                    {"_a@b", "_a@b"},
      {"_@4", "_@4"}};
  for (auto& c : cases) EXPECT_EQ(UndecorateStdcall(c.in), c.out) << c.in;
}

TEST(DynLib, LoadsLooksUpAndFrees) {
  HMODULE m = LoadLibraryA(TESTMOD_PATH);
  ASSERT_NE(m, nullptr) << LastDynLibError();
  auto fn = reinterpret_cast<int (*)(void*)>(GetProcAddress(m, "_StrategyInfo@4"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(nullptr), 42);
  EXPECT_EQ(GetProcAddress(m, "_Missing@4"), nullptr);
  EXPECT_FALSE(LastDynLibError().empty());
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(LoadLibraryA("/nonexistent/module.so"), nullptr);
}

TEST(DynLib, KeptLibraryStaysMappedAfterFree) {
  HMODULE m = LoadLibraryKeep(TESTMOD_PATH);
  ASSERT_NE(m, nullptr) << LastDynLibError();
  auto fn = reinterpret_cast<int (*)(void*)>(GetProcAddress(m, "_StrategyInfo@4"));
  ASSERT_NE(fn, nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(fn(nullptr), 42);  // still mapped
  EXPECT_EQ(LoadLibraryKeep(""), nullptr);
}

TEST(SafeName, KeepsPlainTextAndEncodesTheRest) {
  struct Case { std::string in, out; } cases[] = {
      {"00012345", "00012345"}, {"a.b_c-D", "a.b_c-D"}, {"", "%"},          {".", "%2E"},
      {"..", "%2E%2E"},         {"../etc", "..%2Fetc"}, {"a/b\\c", "a%2Fb%5Cc"},
      {"x y", "x%20y"},         {"%", "%25"},           {std::string("\xd6\xd0", 2), "%D6%D0"}};
  for (auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

// zelv-sanitize: asan tsan
// The one writer of whole files, as its users meet it: the profile, a whole
// file written at once (the pane and column layouts) and the replacement
// itself. It keeps the old file's permissions, writes through symbolic
// links, lets writers at once each use a temporary file of its own, says why
// a write found no room, and commits nothing of a write that failed.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestTemp.h"
#include "mfc/afxfile.h"
#include "mfc/profile.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in a folder, sorted, "." and ".." left out.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Writer {
  const char* name;
  bool profile;  // errors are ERROR_* values, else errno values
  // Writes the value to the file; true when it did, else the error in *why.
  std::function<bool(const std::string& path, const std::string& value, unsigned long* why)> write;
  // Whether the file's bytes hold the value.
  std::function<bool(const std::string& bytes, const std::string& value)> holds;
};

const Writer kWriters[] = {
    {"the profile", true,
     [](const std::string& path, const std::string& value, unsigned long* why) {
       SetLastError(ERROR_SUCCESS);
       const bool ok = WritePrivateProfileString("S", "k", value.c_str(), path.c_str()) != FALSE;
       *why = GetLastError();
       return ok;
     },
     [](const std::string& bytes, const std::string& value) { return bytes.find("k=" + value + "\r\n") != std::string::npos; }},
    {"a whole file at once", false,
     [](const std::string& path, const std::string& value, unsigned long* why) {
       int error = 0;
       const bool ok = mfc::WriteFileBytes(path.c_str(), value.data(), value.size(), &error);
       *why = static_cast<unsigned long>(error);
       return ok;
     },
     [](const std::string& bytes, const std::string& value) { return bytes == value; }},
    // A caller that commits whatever its write answered: a new file whose
    // write failed is gone, and the commit has nothing to put in place.
    {"a replacement committed after its write", false,
     [](const std::string& path, const std::string& value, unsigned long* why) {
       mfc::FileReplacement file;
       int error = 0;
       const bool written = file.Begin(path.c_str(), &error) && file.Write(value.data(), value.size(), &error);
       const bool committed = file.Commit(written ? &error : nullptr);
       *why = static_cast<unsigned long>(error);
       return committed;
     },
     [](const std::string& bytes, const std::string& value) { return bytes == value; }},
};

// The umask for its lifetime.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp_.Path().empty()); }
  // A fresh folder for one case.
  std::string CaseFolder() {
    const std::string dir = temp_ / ("case" + std::to_string(cases_++));
    EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0);
    return dir;
  }
  testtemp::Folder temp_{"zelv-wholefile"};
  int cases_ = 0;
};

TEST_F(WholeFile, AReplacedFileKeepsItsPermissions) {
  const Umask mask(022);  // what a new file would get: 0644
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string dir = CaseFolder();
    for (const char* name : {"own.ini", "real.ini"}) {
      std::ofstream(dir + "/" + name) << "[S]\r\nk=old\r\n";
      ASSERT_EQ(::chmod((dir + "/" + name).c_str(), 0600), 0);
    }
    ASSERT_EQ(::symlink("real.ini", (dir + "/link.ini").c_str()), 0);
    for (const char* name : {"own.ini", "link.ini"}) {
      SCOPED_TRACE(name);
      unsigned long why = 0;
      ASSERT_TRUE(w.write(dir + "/" + name, "new", &why)) << why;
      EXPECT_TRUE(w.holds(Slurp(dir + "/" + name), "new"));
      EXPECT_EQ(ModeOf(dir + "/" + name), 0600u);
    }
  }
}

// links: the number of links in a chain l0 -> l1 -> ... -> "end" that
// the write is given l0 of; `lands` whether the value is then in "end".
TEST_F(WholeFile, AWriteGoesThroughAChainOfLinksUpToItsBound) {
  struct Case {
    const char* what;
    int links;
    const char* end;  // what "end" is: "file", "none", "fifo", "folder"
    const char* endAt;  // where the last link points (relative)
    bool lands;
    int err;
    DWORD error;
  };
  const Case cases[] = {
      {"forty links to a file", 40, "file", "end", true, 0, ERROR_SUCCESS},
      {"forty-one links", 41, "file", "end", false, ELOOP, ERROR_CANT_RESOLVE_FILENAME},
      {"a dangling link into a folder that exists", 1, "none", "end", true, 0, ERROR_SUCCESS},
      {"a dangling link into a folder that does not", 1, "none", "missing/end", false, ENOENT, ERROR_PATH_NOT_FOUND},
      {"a link to a FIFO", 1, "fifo", "end", false, EINVAL, ERROR_INVALID_PARAMETER},
      {"a link to a folder", 1, "folder", "end", false, EISDIR, ERROR_ACCESS_DENIED},
  };
  for (const Writer& w : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ": " + c.what);
      const std::string dir = CaseFolder();
      const std::string end = dir + "/end";
      const std::string kind = c.end;
      if (kind == "file") std::ofstream(end) << "[S]\r\nk=old\r\n";
      const int made = kind == "fifo" ? ::mkfifo(end.c_str(), 0600) : kind == "folder" ? ::mkdir(end.c_str(), 0700) : 0;
      ASSERT_EQ(made, 0);
      for (int i = 0; i < c.links; ++i) {
        const std::string to = i + 1 < c.links ? "l" + std::to_string(i + 1) : c.endAt;
        ASSERT_EQ(::symlink(to.c_str(), (dir + "/l" + std::to_string(i)).c_str()), 0);
      }
      const std::vector<std::string> before = Names(dir);
      unsigned long why = 0;
      EXPECT_EQ(w.write(dir + "/l0", "new", &why), c.lands);
      EXPECT_EQ(why, w.profile ? c.error : static_cast<unsigned long>(c.err));
      for (int i = 0; i < c.links; ++i) {
        struct stat st{};
        ASSERT_EQ(::lstat((dir + "/l" + std::to_string(i)).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "link " << i << " was replaced";
      }
      if (c.lands) {
        EXPECT_TRUE(w.holds(Slurp(end), "new")) << Slurp(end);
        continue;
      }
      // Nothing made, and nothing replaced: no lock beside what is no
      // regular file, no temporary file.
      EXPECT_EQ(Names(dir), before);
      struct stat st{};
      ASSERT_EQ(::lstat(end.c_str(), &st) == 0, kind != "none");
      if (kind == "file") {
        EXPECT_EQ(Slurp(end), "[S]\r\nk=old\r\n");
      } else if (kind == "fifo") {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
      } else if (kind == "folder") {
        EXPECT_TRUE(S_ISDIR(st.st_mode));
      }
    }
  }
}

// Two processes of two threads each write the same file over and over,
// with a stale temporary file of an earlier writer beside it: every write
// succeeds, the file ends as one writer's whole bytes, and only the stale
// file is left beside it, as it was.
TEST_F(WholeFile, WritersAtOnceAndAStaleTemporaryFileLoseNothing) {
  const std::string file = temp_ / "panes.layout";
  const std::string stale = file + ".tmp";
  std::ofstream(stale) << "an earlier writer's";
  auto bytesOf = [](int writer) { return std::string(16 * 1024, static_cast<char>('a' + writer)) + "\n"; };
  // Writers `first` and `first + 1`, 100 writes each; true when all succeeded.
  auto run = [&](int first) {
    bool ok[2] = {true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&, t] {
        const std::string bytes = bytesOf(first + t);
        for (int i = 0; i < 100; ++i) {
          int error = 0;
          if (!mfc::WriteFileBytes(file.c_str(), bytes.data(), bytes.size(), &error)) {
            std::fprintf(stderr, "writer %d, write %d: errno %d\n", first + t, i, error);
            ok[t] = false;
          }
        }
      });
    for (auto& th : threads) th.join();
    return ok[0] && ok[1];
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(run(2) ? 0 : 1);
  EXPECT_TRUE(run(0));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string now = Slurp(file);
  EXPECT_TRUE(now == bytesOf(0) || now == bytesOf(1) || now == bytesOf(2) || now == bytesOf(3))
      << now.size() << " bytes";
  EXPECT_EQ(Names(temp_.Path()), (std::vector<std::string>{"panes.layout", "panes.layout.tmp"}));
  EXPECT_EQ(Slurp(stale), "an earlier writer's");
}

// Where a write finds no room: the process's file size limit (EFBIG) or a
// full disk (ENOSPC, on a small memory file system of the child's own).
// Each writer fails saying why, leaves the old file as it was and no
// temporary file. Runs in a child process: 0 when all went so, 77 when the
// room could not be made.
int NoRoomInAChild(const std::string& dir, bool diskFull) {
  if (diskFull) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
      return 77;
  } else {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{32 * 1024, 32 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
  }
  int failures = 0;
  const std::string big(128 * 1024, 'v');
  for (const Writer& w : kWriters) {
    const std::string file = dir + "/" + (w.profile ? "t.ini" : "t.layout");
    const std::string old = "[S]\r\nk=old\r\n";
    std::ofstream(file) << old;
    unsigned long why = 0;
    const bool wrote = w.write(file, big, &why);
    const unsigned long expected =
        w.profile ? (diskFull ? ERROR_DISK_FULL : ERROR_FILE_TOO_LARGE) : static_cast<unsigned long>(diskFull ? ENOSPC : EFBIG);
    if (wrote || why != expected || Slurp(file) != old) {
      std::fprintf(stderr, "%s: wrote %d, error %lu (wanted %lu)\n", w.name, wrote, why, expected);
      ++failures;
    }
  }
  const std::vector<std::string> left = Names(dir);
  for (const std::string& n : left)
    if (n.find(".tmp") != std::string::npos) {
      std::fprintf(stderr, "a temporary file was left: %s\n", n.c_str());
      ++failures;
    }
  return failures ? 1 : 0;
}

TEST_F(WholeFile, AWriteThatFindsNoRoomSaysWhyAndLeavesTheOldFile) {
  for (bool diskFull : {false, true}) {
    SCOPED_TRACE(diskFull ? "a full disk" : "past the file size limit");
    const std::string dir = CaseFolder();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(NoRoomInAChild(dir, diskFull));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
      GTEST_SKIP() << "the child could not make a full disk: mounting a memory file system was refused";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace

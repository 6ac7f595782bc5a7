/*
 * Checks where crash reports go, what the reporter refuses and what a crash leaves on disk.
 * Install and uninstall are called in this process, with the folder steered by environment
 * variables, while real faults happen in a spawned crasher program, since they end the process
 * that has them. The tests then judge the child by its wait status, its stderr log and the files
 * in a temporary folder. An install belongs to the whole process, so a test that installs must
 * uninstall before another one can.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestTemp.h"
#include "crashrpt/CrashRpt.h"

extern char** environ;

namespace {

class TempDir {
 public:
  const std::string& path() const { return dir_.Path(); }

 private:
  testtemp::Folder dir_{"zelv-crashrpt"};
};

// Names come in directory order, without those that start with a dot. A folder that is missing or
// cannot be opened gives an empty list, just like an empty one, so an empty result does not prove
// that the folder exists.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search for its text.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Sets (or, for null, removes) an environment variable for the scope.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Putting the value back in the destructor also covers a test that leaves early through a failed
  // ASSERT.
  ~Env() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  // Tells a variable that was unset from one that was set to an empty string, since old_ is empty
  // in both cases.
  bool had_ = false;
};

// Also checks that the returned count is the length of the text. The buffer holds 255 characters,
// so a longer message, for instance one with a very long temporary path, would come back cut and
// fail the exact comparisons.
std::string LastError() {
  char buf[256];
  const int n = crashrpt::lastError(buf, sizeof buf);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  return buf;
}

crashrpt::InstallRecord Record() {
  crashrpt::InstallRecord r;
  // Fields not set below, such as the flags and the report folder, stay zero or null.
  std::memset(&r, 0, sizeof r);
  r.size = sizeof r;
  r.appName = "CZelvaneApp";
  r.appVersion = "2.0.160504_1";
  r.subject = "crash";
  return r;
}

TEST(CrashReporter, ReportsGoToThePerUserStateFolder) {
  // A trailing slash is not doubled: "/var/state/" and "/var/state" give the same folder. An
  // unset, empty or relative value falls back to .local/state under HOME.
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/var/state", "/home/a", "/var/state/Zelvane/CrashRptDmp"},
      {"/var/state/", "/home/a", "/var/state/Zelvane/CrashRptDmp"},
      {nullptr, "/home/a", "/home/a/.local/state/Zelvane/CrashRptDmp"},
      {"", "/home/a", "/home/a/.local/state/Zelvane/CrashRptDmp"},
      {"relative/state", "/home/a", "/home/a/.local/state/Zelvane/CrashRptDmp"},  // only an absolute path counts
      {"./CrashRptDmp", "/home/a", "/home/a/.local/state/Zelvane/CrashRptDmp"},
  };
  for (const Case& c : cases) {
    // Both variables are restored at the end of each round, so no case sees the values of the one
    // before.
    Env xdg("XDG_STATE_HOME", c.xdg);
    Env home("HOME", c.home);
    EXPECT_EQ(crashrpt::ReportFolder(), c.folder) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(CrashReporter, InstallRefusesWhatItCannotUseAndSaysWhy) {
  TempDir dir;
  const std::string file = dir.path() + "/plain-file";
  std::ofstream(file) << "x";
  {
    // A folder that cannot be made: a plain file stands in its path.
    Env xdg("XDG_STATE_HOME", file.c_str());
    crashrpt::InstallRecord r = Record();
    EXPECT_NE(crashrpt::install(&r), 0);
    EXPECT_EQ(LastError(), "cannot make the crash report folder " + file + "/Zelvane/CrashRptDmp: Not a directory");
    // The text is cut to the buffer, NUL-ended.
    char small[10];
    // Ten bytes hold nine characters and the NUL, and the result counts the characters stored, not
    // the length of the whole message.
    EXPECT_EQ(crashrpt::lastError(small, sizeof small), 9);
    EXPECT_STREQ(small, "cannot ma");
    // A null buffer gives 0 even though the size passed with it is 10.
    EXPECT_EQ(crashrpt::lastError(nullptr, 10), 0);
  }
  Env xdg("XDG_STATE_HOME", (dir.path() + "/state").c_str());
  EXPECT_NE(crashrpt::install(nullptr), 0);
  EXPECT_EQ(LastError(), "no install record");
  crashrpt::InstallRecord shortRecord = Record();
  // The record is refused by its size field alone, as the rest of it is valid. The 104 in the
  // message is the size the reporter expects, so a change to the record's layout changes this text
  // too.
  shortRecord.size = 56;
  EXPECT_NE(crashrpt::install(&shortRecord), 0);
  EXPECT_EQ(LastError(), "install record of 56 bytes; 104 expected");
  EXPECT_TRUE(Files(dir.path() + "/state").empty());  // nothing made for a refused record

  // A good install makes the folder for this user only and clears the text;
  // a second one is refused until the first is undone.
  crashrpt::InstallRecord r = Record();
  ASSERT_EQ(crashrpt::install(&r), 0) << LastError();
  EXPECT_EQ(LastError(), "");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/state/Zelvane/CrashRptDmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(Files(dir.path() + "/state/Zelvane/CrashRptDmp").empty());  // no probe left behind
  // The refused second install leaves the first in force, which is why the uninstall after it
  // still succeeds.
  EXPECT_NE(crashrpt::install(&r), 0);
  EXPECT_EQ(LastError(), "the crash reporter is already installed");
  EXPECT_EQ(crashrpt::uninstall(), 0);
  EXPECT_NE(crashrpt::uninstall(), 0);
  // This time the folder already exists from the first install, and is accepted because it is
  // still this user's with mode 0700.
  ASSERT_EQ(crashrpt::install(&r), 0) << LastError();
  EXPECT_EQ(crashrpt::uninstall(), 0);
}

TEST(CrashReporter, AFolderItMakesIsModeSevenHundredWhateverTheUmask) {
  if (::geteuid() != 0) GTEST_SKIP() << "a umask without write bits stops other users making the parents";
  TempDir dir;
  Env xdg("XDG_STATE_HOME", (dir.path() + "/state").c_str());
  // This mask removes the owner's write bit: a mkdir asking for 0700 would give 0700 & ~0277 =
  // 0500. The folder comes out right only if its mode is set apart from the mkdir. The old mask is
  // put back before any ASSERT can leave the test, since it applies to the whole process.
  const mode_t old = ::umask(0277);
  crashrpt::InstallRecord r = Record();
  const int result = crashrpt::install(&r);
  ::umask(old);
  ASSERT_EQ(result, 0) << LastError();
  EXPECT_EQ(crashrpt::uninstall(), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/state/Zelvane/CrashRptDmp").c_str(), &st), 0);
  // The wider mask 07777 also catches a stray set-id or sticky bit.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Runs the crasher in `mode` with that state folder and home, its stderr
// into `log`; its pid goes to *pid and its wait status is the result.
int RunCrasher(const char* mode, const std::string& state, const std::string& home, const std::string& log, pid_t* pid) {
  // The child gets these three variables and nothing else, so the environment of the test run
  // cannot change where it writes.
  std::vector<std::string> env = {"XDG_STATE_HOME=" + state, "HOME=" + home, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  // The pointers lead into the strings of env, which must not change or go away before the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ZELV_CRASHER, m = mode;
  char* argv[] = {program.data(), m.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  *pid = 0;
  const int spawned = posix_spawn(pid, program.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  // If the spawn failed there is no child to wait for, and the short circuit skips waitpid.
  // Callers check for -1 before they take the status apart.
  if (spawned != 0 || ::waitpid(*pid, &status, 0) != *pid) return -1;
  return status;
}

struct Crash {
  const char* mode;
  int signal;
  const char* signalLine;
  const char* threadText;  // in the thread line
  const char* frame;       // a function named in the frames
};

// The parameter is one way of crashing together with what its report must say.
class CrashReports : public ::testing::TestWithParam<Crash> {};

TEST_P(CrashReports, ACrashingProgramLeavesAReportAndDiesOfItsSignal) {
  const Crash& c = GetParam();
  TempDir dir;
  const std::string state = dir.path() + "/state", log = dir.path() + "/stderr.txt";
  pid_t pid = 0;
  const int status = RunCrasher(c.mode, state, dir.path(), log, &pid);
  ASSERT_NE(status, -1);
  // The child must die of the signal itself. A normal exit, such as the 3 the crasher returns when
  // its install fails, is an error here, and the log is printed to show why.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status << ": " << Read(log);
  EXPECT_EQ(WTERMSIG(status), c.signal);

  const std::string folder = state + "/Zelvane/CrashRptDmp";
  const auto files = Files(folder);
  // Exactly one file, also for two-threads, where both threads fault at nearly the same moment.
  ASSERT_EQ(files.size(), 1u) << Read(log);
  const std::string path = folder + "/" + files[0];
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(files[0].rfind("crash-", 0), 0u) << files[0];
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string report = Read(path);
  SCOPED_TRACE(report);
  // Most entries end in a newline so that a longer value on the same line does not match. The
  // process line must carry the pid of the child, not of this test.
  for (const std::string& line : {std::string("application: CZelvaneApp\n"), std::string("version: 2.0.160504_1\n"),
                                  std::string("subject: 软件崩溃反馈信息\n"),  // GBK in the record, UTF-8 here
                                  std::string(c.signalLine), "process: " + std::to_string(pid) + "\n",
                                  std::string("frames:\n"), std::string("end of report\n")})
    EXPECT_NE(report.find(line), std::string::npos) << line;
  const std::size_t thread = report.find("thread: ");
  ASSERT_NE(thread, std::string::npos);
  const std::string threadLine = report.substr(thread, report.find('\n', thread) - thread);
  EXPECT_NE(threadLine.find(c.threadText), std::string::npos) << threadLine;
  // The search starts at the frames heading, so a function name higher up in the report does not
  // count. Without that heading the start is npos and the check fails.
  EXPECT_NE(report.find(c.frame, report.find("frames:\n")), std::string::npos) << c.frame;
  EXPECT_EQ(report.find("CrashRptDmp/"), std::string::npos);  // no path of the record's folder
  EXPECT_NE(Read(log).find("crash report written to " + path), std::string::npos) << Read(log);
  // Nothing beside the report: no memory image, and no restarted program
  // wrote a second one.
  EXPECT_EQ(Files(folder).size(), 1u);
  EXPECT_EQ(Files(dir.path()).size(), 2u);  // state/ and stderr.txt
}

// abort and fpe go wrong in main or in a library call made from it, so main is the frame they look
// for; the others crash in a function of their own. The wait-segv mode is not listed because it
// needs a partner on its stdin.
INSTANTIATE_TEST_SUITE_P(
    Signals, CrashReports,
    ::testing::Values(Crash{"segv", SIGSEGV, "signal: 11 SIGSEGV (segmentation fault)\n", " (main)", "zelv_crash_here"},
                      Crash{"thread-segv", SIGSEGV, "signal: 11 SIGSEGV (segmentation fault)\n", " crash-worker", "zelv_crash_here"},
                      Crash{"two-threads", SIGSEGV, "signal: 11 SIGSEGV (segmentation fault)\n", " crash-worker", "zelv_crash_here"},
                      Crash{"abort", SIGABRT, "signal: 6 SIGABRT (abort)\n", " (main)", "main"},
                      Crash{"fpe", SIGFPE, "signal: 8 SIGFPE (arithmetic exception)\n", " (main)", "main"},
                      Crash{"overflow", SIGSEGV, "signal: 11 SIGSEGV (segmentation fault)\n", " (main)", "zelv_recurse"}),
    [](const ::testing::TestParamInfo<Crash>& i) {
      // gtest allows only letters, digits and underscores in these names, so "thread-segv" becomes
      // "thread_segv".
      std::string n = i.param.mode;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(CrashReporter, AFolderThatIsNotThisUsersOwnTakesNoReportAndStderrSaysWhy) {
  struct Case {
    const char* what;
    const char* setUp;  // shell commands, run in the test's folder
    // The text that follows the folder's path in both stderr messages.
    const char* reason;
    bool rootOnly;
  } cases[] = {
      {"a folder others can read", "mkdir -p state/Zelvane/CrashRptDmp && chmod 0755 state/Zelvane/CrashRptDmp",
       "has mode 0755, not 0700", false},
      {"a folder only readable", "mkdir -p state/Zelvane/CrashRptDmp && chmod 0500 state/Zelvane/CrashRptDmp",
       "has mode 0500, not 0700", false},
      {"a link to a folder of mode 0700",
       "mkdir -p state/Zelvane elsewhere && chmod 0700 elsewhere && ln -s ../../elsewhere state/Zelvane/CrashRptDmp",
       "is a symbolic link", false},
      {"a folder of another user",
       "mkdir -p state/Zelvane/CrashRptDmp && chmod 0700 state/Zelvane/CrashRptDmp && chown 65534 "
       "state/Zelvane/CrashRptDmp",
       "belongs to user 65534, not to this user", true},
  };
  for (const Case& c : cases) {
    if (c.rootOnly && ::geteuid() != 0) continue;  // only root gives a folder away
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The commands use relative paths, hence the cd. They are joined with &&, so a failed step
    // gives a nonzero result and stops the test before the crasher runs.
    ASSERT_EQ(::system(("cd '" + dir.path() + "' && " + c.setUp).c_str()), 0);
    const std::string log = dir.path() + "/stderr.txt";
    pid_t pid = 0;
    const int status = RunCrasher("segv", dir.path() + "/state", dir.path(), log, &pid);
    ASSERT_NE(status, -1);
    // An unfit folder does not make install fail: the crasher would then exit with 3 instead of
    // reaching its fault.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status << ": " << Read(log);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(Files(dir.path() + "/state/Zelvane/CrashRptDmp").empty()) << Read(log);
    // Only the link case makes this folder; in the others it is missing, which also lists as
    // empty.
    EXPECT_TRUE(Files(dir.path() + "/elsewhere").empty());
    const std::string text = Read(log);
    const std::string folder = dir.path() + "/state/Zelvane/CrashRptDmp";
    // The reason is given twice, first as a warning at install and then, below, when the signal
    // arrives.
    EXPECT_NE(text.find("no crash reports will be written: the crash report folder " + folder + " " + c.reason),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Zelvane: fatal SIGSEGV (segmentation fault); no crash report was written: the crash report "
                        "folder " +
                        folder + " " + c.reason),
              std::string::npos)
        << text;
    ::system(("chmod -R u+rwx '" + dir.path() + "' 2>/dev/null").c_str());
  }
}

// Runs the crasher in wait-segv with that state folder and home, its stderr
// into `log`: once it has installed, `between` runs, then it faults. The
// crasher's wait status, -1 when it did not run or did not install.
int RunCrasherChangingItsFolder(const std::string& state, const std::string& home, const std::string& log,
                                const std::function<void()>& between) {
  std::vector<std::string> env = {"XDG_STATE_HOME=" + state, "HOME=" + home, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ZELV_CRASHER, m = "wait-segv";
  char* argv[] = {program.data(), m.data(), nullptr};
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. The dup2 actions below make
  // copies on 0 and 1 without that flag, and those are the ones the child keeps.
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  // Its first line once installed (the end of its output if it ended first).
  std::string said;
  // Reads byte by byte up to the first newline. The parent has closed its copy of the write end,
  // so a child that dies early ends the loop instead of leaving it blocked.
  char c = 0;
  while (spawned == 0 && said.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
  ::close(out[0]);
  const bool installed = said == "installed\n";
  if (installed) {
    // The child is now blocked reading its stdin, so the change falls after the install and before
    // the fault.
    between();
    (void)!::write(in[1], "g", 1);  // it waits in its read: no broken pipe
  }
  ::close(in[1]);
  int status = 0;
  // waitpid stands before the test of installed, so a child that started but never installed is
  // still reaped.
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !installed) return -1;
  return status;
}

TEST(CrashReporter, AFolderChangedAfterInstallTakesNoReportAndStderrSaysWhy) {
  struct Case {
    const char* what;
    const char* change;  // shell commands, run in the test's folder once the crasher has installed
    const char* reason;
    // The default lets a row that needs no root leave this out.
    bool rootOnly = false;
  } cases[] = {
      {"opened to others", "chmod 0777 state/Zelvane/CrashRptDmp", "is no longer this user's own with mode 0700"},
      {"given to another user", "chown 65534 state/Zelvane/CrashRptDmp", "is no longer this user's own with mode 0700",
       true},
      {"moved aside for a link to a folder of mode 0700",
       "mv state/Zelvane/CrashRptDmp state/Zelvane/installed && mkdir elsewhere && chmod 0700 elsewhere && "
       "ln -s ../../elsewhere state/Zelvane/CrashRptDmp",
       "is a symbolic link"},
      {"moved aside for another folder of mode 0700",
       "mv state/Zelvane/CrashRptDmp state/Zelvane/installed && mkdir -m 0700 state/Zelvane/CrashRptDmp",
       "is no longer the folder checked at install"},
  };
  for (const Case& c : cases) {
    if (c.rootOnly && ::geteuid() != 0) continue;  // only root gives a folder away
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string log = dir.path() + "/stderr.txt", folder = dir.path() + "/state/Zelvane/CrashRptDmp";
    // Stays -1 if the callback never ran, so the later check for 0 also proves that the change was
    // made.
    int changed = -1;
    const int status = RunCrasherChangingItsFolder(dir.path() + "/state", dir.path(), log, [&] {
      changed = ::system(("cd '" + dir.path() + "' && " + c.change).c_str());
    });
    ASSERT_NE(status, -1) << Read(log);
    ASSERT_EQ(changed, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status << ": " << Read(log);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = Read(log);
    // The folder was this user's own at install: nothing was said then.
    EXPECT_EQ(text.find("no crash reports will be written"), std::string::npos) << text;
    // Covers the path itself, the target of the link and the original folder after its move. A
    // report written through a handle kept since install would turn up in the last of these.
    for (const std::string& where : {folder, dir.path() + "/elsewhere", dir.path() + "/state/Zelvane/installed"})
      EXPECT_TRUE(Files(where).empty()) << where << ": " << text;
    EXPECT_NE(text.find("Zelvane: fatal SIGSEGV (segmentation fault); no crash report was written: the crash report "
                        "folder " +
                        folder + " " + c.reason),
              std::string::npos)
        << text;
  }
}

}  // namespace

#include "crashrpt/CrashRpt.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "wincompat/Codepage.h"
#include "wincompat/UserFolders.h"

namespace crashrpt {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = static_cast<int>(sizeof kSignals / sizeof kSignals[0]);
constexpr std::size_t kText = 256;
constexpr std::size_t kPath = 4096;
constexpr int kMaxFrames = 128;
constexpr std::size_t kAltStack = 1 << 16;

// What the handler reads: filled by install() before the handlers go in.
struct State {
  char appName[kText];
  char appVersion[kText];
  char subject[kText];
  char folder[kPath];
  // The report folder, opened and checked at install; -1 when reports are
  // off, and then why they are.
  int folderFd = -1;
  char noReports[kPath + kText];
  struct sigaction previous[kSignalCount];
};
State g_state;
alignas(16) char g_altStack[kAltStack];
std::atomic<bool> g_installed{false};
std::atomic<long> g_handlingThread{0};

std::mutex g_errorMutex;
std::string g_lastError;

// Kept in GBK, the program's narrow texts (paths and system texts are UTF-8).
void SetError(const std::string& utf8) {
  std::string gbk = wincompat::Utf8ToGbk(utf8);
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_lastError = std::move(gbk);
}

void CopyText(char* dst, std::size_t size, const std::string& src) {
  std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
  // Never cut inside a UTF-8 sequence.
  while (n > 0 && n < src.size() && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// Makes every missing folder of path (mode 0700); errno set on failure.
// *made tells whether the last one was made here.
bool MakeFolders(const std::string& path, bool* made) {
  *made = false;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    const bool ok = ::mkdir(part.c_str(), 0700) == 0;
    if (!ok && errno != EEXIST) return false;
    if (i == path.size()) *made = ok;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// Whether a folder's status is that of a report folder: a folder owned by
// this user that only this user can use (mode 0700); else why not.
bool OwnFolder(const struct stat& st, const std::string& folder, std::string* why) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (!S_ISDIR(st.st_mode))
    *why = "the crash report folder " + folder + " is not a folder";
  else if (st.st_uid != ::geteuid())
    *why = "the crash report folder " + folder + " belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
           std::to_string(::geteuid()) + ")";
  else if ((st.st_mode & 07777) != 0700)
    *why = "the crash report folder " + folder + " has mode " + mode + ", not 0700";
  else
    return true;
  return false;
}

// Opens the report folder (not through a symbolic link) and checks it; -1
// with the reason in why when it is not one to use. A folder made here is
// given mode 0700 whatever the umask took away.
int OpenReportFolder(const std::string& folder, bool made, std::string* why) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (errno == ELOOP || (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
      *why = "the crash report folder " + folder + " is a symbolic link";
    else
      *why = "the crash report folder " + folder + " cannot be opened: " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (made && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0700);
  if (::fstat(fd, &st) != 0) {
    *why = "the crash report folder " + folder + " cannot be examined: " + std::strerror(errno);
  } else if (OwnFolder(st, folder, why)) {
    return fd;
  }
  ::close(fd);
  return -1;
}

// A file can be made in the folder (root passes every access() check, so
// this tries it).
bool Writable(int folderFd) {
  char name[32];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(name, sizeof name, ".probe-%ld-%d", static_cast<long>(::getpid()), i);
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlinkat(folderFd, name, 0);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// ---- the handler: async-signal-safe pieces only ----

struct Out {
  char buf[1024];
  std::size_t n = 0;
  int fd;
  explicit Out(int f) : fd(f) {}
  void Flush() {
    std::size_t off = 0;
    while (off < n) {
      const ssize_t w = ::write(fd, buf + off, n - off);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      off += static_cast<std::size_t>(w);
    }
    n = 0;
  }
  Out& S(const char* s) {
    while (*s) {
      if (n == sizeof buf) Flush();
      buf[n++] = *s++;
    }
    return *this;
  }
  Out& U(unsigned long long v) {
    char t[24];
    int k = 0;
    do {
      t[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    char r[24];
    for (int i = 0; i < k; ++i) r[i] = t[k - 1 - i];
    r[k] = '\0';
    return S(r);
  }
  Out& I(long long v) {
    if (v < 0) {
      S("-");
      return U(static_cast<unsigned long long>(-(v + 1)) + 1);
    }
    return U(static_cast<unsigned long long>(v));
  }
  Out& X(unsigned long long v) {
    char r[19] = "0x";
    for (int i = 0; i < 16; ++i) r[2 + i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 0xF];
    r[18] = '\0';
    return S(r);
  }
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic exception)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGTRAP: return "SIGTRAP (trap)";
    case SIGSYS: return "SIGSYS (bad system call)";
  }
  return "signal";
}

// "crash-<seconds>-<pid>-<tid>.txt" into out (cut to size - 1).
void ReportName(char* out, std::size_t size, long long seconds, long pid, long tid) {
  std::size_t n = 0;
  auto put = [&](const char* s) {
    while (*s && n + 1 < size) out[n++] = *s++;
  };
  auto num = [&](long long v) {
    char t[24];
    int k = 0;
    unsigned long long u = v < 0 ? 0 : static_cast<unsigned long long>(v);
    do {
      t[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    while (k > 0 && n + 1 < size) out[n++] = t[--k];
  };
  put("crash-");
  num(seconds);
  put("-");
  num(pid);
  put("-");
  num(tid);
  put(".txt");
  out[n] = '\0';
}

void WriteReport(int fd, int sig, const siginfo_t* info, long pid, long tid, long long seconds) {
  Out o(fd);
  char threadName[17] = {};
  ::prctl(PR_GET_NAME, threadName, 0, 0, 0);
  o.S("Zelvane crash report\n");
  o.S("application: ").S(g_state.appName).S("\n");
  o.S("version: ").S(g_state.appVersion).S("\n");
  o.S("subject: ").S(g_state.subject).S("\n");
  o.S("signal: ").I(sig).S(" ").S(SignalName(sig)).S("\n");
  if (info) {
    o.S("code: ").I(info->si_code).S("\n");
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE)
      o.S("address: ").X(reinterpret_cast<unsigned long long>(info->si_addr)).S("\n");
    if (info->si_code <= 0) o.S("sent by process: ").I(info->si_pid).S("\n");
  }
  o.S("process: ").I(pid).S("\n");
  o.S("thread: ").I(tid).S(" ").S(threadName).S(pid == tid ? " (main)\n" : "\n");
  o.S("time: ").I(seconds).S(" (seconds since 1970-01-01 UTC)\n");
  o.S("frames:\n");
  o.Flush();
  void* frames[kMaxFrames];
  const int n = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, n, fd);
  o.S("end of report\n");
  o.Flush();
}

void Handler(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  const long tid = static_cast<long>(::syscall(SYS_gettid));
  long expected = 0;
  if (!g_handlingThread.compare_exchange_strong(expected, tid)) {
    if (expected == tid) {
      // A fault inside the report: end at once with the default action.
      ::signal(sig, SIG_DFL);
      ::syscall(SYS_tgkill, static_cast<long>(::getpid()), tid, sig);
      return;
    }
    // Another thread is writing its report and will end the process.
    for (;;) ::pause();
  }
  const long pid = static_cast<long>(::getpid());
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char name[64];
  ReportName(name, sizeof name, now.tv_sec, pid, tid);
  // The folder is checked again: it is used only while its path still names
  // the folder opened at install (not a symbolic link put in its place) and
  // it is still this user's own with mode 0700.
  const int folderFd = g_state.folderFd;
  struct stat st {}, named {};
  const bool opened = folderFd >= 0 && ::fstat(folderFd, &st) == 0;
  const bool found = ::fstatat(AT_FDCWD, g_state.folder, &named, AT_SYMLINK_NOFOLLOW) == 0;
  const bool same = opened && found && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
  const bool own = same && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
  Out e(2);
  if (folderFd < 0) {
    e.S("Zelvane: fatal ").S(SignalName(sig)).S("; no crash report was written: ").S(g_state.noReports).S("\n");
  } else if (!same) {
    e.S("Zelvane: fatal ").S(SignalName(sig)).S("; no crash report was written: the crash report folder ");
    e.S(g_state.folder).S(found && S_ISLNK(named.st_mode) ? " is a symbolic link\n"
                                                          : " is no longer the folder checked at install\n");
  } else if (!own) {
    e.S("Zelvane: fatal ").S(SignalName(sig)).S("; no crash report was written: the crash report folder ");
    e.S(g_state.folder).S(" is no longer this user's own with mode 0700\n");
  } else {
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      WriteReport(fd, sig, info, pid, tid, now.tv_sec);
      ::close(fd);
      e.S("Zelvane: fatal ").S(SignalName(sig)).S("; crash report written to ").S(g_state.folder).S("/").S(name).S("\n");
    } else {
      e.S("Zelvane: fatal ").S(SignalName(sig)).S("; the crash report could not be written to ").S(g_state.folder);
      e.S("/").S(name).S("\n");
    }
  }
  e.Flush();
  // End the process with this signal: the default action, raised again on
  // this thread; it is delivered as the handler returns (a fault repeats).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  errno = savedErrno;
  ::syscall(SYS_tgkill, pid, tid, sig);
}

}  // namespace

// The state folder's root is the program's one rule for it (its flows,
// logs and rate cache live there too).
std::string ReportFolder() {
  const std::string state = wincompat::UserStateFolder();
  return state.empty() ? std::string() : state + "CrashRptDmp";
}

int install(const InstallRecord* record) {
  if (!record) {
    SetError("no install record");
    return 1;
  }
  if (record->size != sizeof(InstallRecord)) {
    SetError("install record of " + std::to_string(record->size) + " bytes; " + std::to_string(sizeof(InstallRecord)) +
             " expected");
    return 1;
  }
  if (g_installed.load()) {
    SetError("the crash reporter is already installed");
    return 2;
  }
  const std::string folder = ReportFolder();
  if (folder.empty()) {
    SetError("no folder for crash reports: neither XDG_STATE_HOME nor a home folder is known");
    return 3;
  }
  if (folder.size() >= kPath) {
    SetError("the crash report folder's path is too long");
    return 3;
  }
  bool made = false;
  if (!MakeFolders(folder, &made)) {
    SetError("cannot make the crash report folder " + folder + ": " + std::strerror(errno));
    return 3;
  }
  // A folder that is not this user's own is not used: the handlers still go
  // in, no report is written, and stderr says why (now and at a crash).
  std::string refused;
  const int folderFd = OpenReportFolder(folder, made, &refused);
  if (folderFd >= 0 && !Writable(folderFd)) {
    const int err = errno;
    ::close(folderFd);
    SetError("cannot write in the crash report folder " + folder + ": " + std::strerror(err));
    return 3;
  }
  if (folderFd < 0) std::fprintf(stderr, "Zelvane: no crash reports will be written: %s\n", refused.c_str());
  auto text = [](const char* gbk) { return gbk ? wincompat::GbkToUtf8(gbk) : std::string(); };
  CopyText(g_state.appName, kText, text(record->appName));
  CopyText(g_state.appVersion, kText, text(record->appVersion));
  CopyText(g_state.subject, kText, text(record->subject));
  CopyText(g_state.folder, kPath, folder);
  CopyText(g_state.noReports, sizeof g_state.noReports, refused);
  g_state.folderFd = folderFd;

  // Load backtrace()'s unwinder now, so the handler does not.
  void* warm[2];
  ::backtrace(warm, 2);

  stack_t ss{};
  ss.ss_sp = g_altStack;
  ss.ss_size = kAltStack;
  ::sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = Handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    if (::sigaction(kSignals[i], &sa, &g_state.previous[i]) != 0) {
      const int err = errno;
      for (int k = 0; k < i; ++k) ::sigaction(kSignals[k], &g_state.previous[k], nullptr);
      if (g_state.folderFd >= 0) ::close(g_state.folderFd);
      g_state.folderFd = -1;
      SetError(std::string("cannot install the signal handlers: ") + std::strerror(err));
      return 4;
    }
  }
  g_handlingThread.store(0);
  g_installed.store(true);
  SetError("");
  return 0;
}

int uninstall() {
  if (!g_installed.exchange(false)) {
    SetError("the crash reporter is not installed");
    return 1;
  }
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_state.previous[i], nullptr);
  if (g_state.folderFd >= 0) ::close(g_state.folderFd);
  g_state.folderFd = -1;
  SetError("");
  return 0;
}

int lastError(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::mutex> lock(g_errorMutex);
  // Whole GBK characters only: a lead byte (0x81-0xFE) takes its trail byte.
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t n = 0;
  while (n < g_lastError.size()) {
    const std::size_t k = static_cast<unsigned char>(g_lastError[n]) >= 0x81 && n + 1 < g_lastError.size() ? 2 : 1;
    if (n + k > room) break;
    n += k;
  }
  std::memcpy(buffer, g_lastError.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace crashrpt

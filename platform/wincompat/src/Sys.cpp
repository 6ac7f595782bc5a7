/*
 * Holds small system helpers: finding the program's folder, making folders, comparing and
 * measuring text, local time and reading a whole file within a size limit. The program's folder
 * comes from a symbolic link that a test can replace, guarded by a mutex. The folder helpers build
 * on each other through errno, which CreateDirectories leaves set for EnsureWritableFolder to put
 * into words.
 */
#include "wincompat/Sys.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "wincompat/UserFolders.h"

namespace wincompat {

namespace {
std::mutex g_linkMutex;
std::string g_link;  // empty: /proc/self/exe

// Returns a copy, so the caller uses it without holding the lock.
std::string ProgramLink() {
  std::lock_guard<std::mutex> lock(g_linkMutex);
  return g_link.empty() ? "/proc/self/exe" : g_link;
}
}  // namespace

void SetProgramLinkForTesting(const std::string& link) {
  std::lock_guard<std::mutex> lock(g_linkMutex);
  g_link = link;
}

// Takes the link's target up to and including its last slash: "/opt/app/prog" gives "/opt/app/".
// Both out parameters may be null; `dir` is written only on success and `why` only on failure.
bool FindProgramDir(std::string* dir, std::string* why) {
  const std::string link = ProgramLink();
  auto unknown = [&](const std::string& reason) {
    if (why) *why = "程序所在文件夹未知：" + link + " " + reason;
    return false;
  };
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) {
      const int e = errno;  // EINVAL: the path is there but is no link
      return unknown("无法读取：" + (e == EINVAL ? std::string("不是符号链接") : ReadErrnoText(e)));
    }
    // readlink cuts a long target without saying so and adds no final zero. A result that fills
    // the buffer may therefore be cut, and is read again with twice the room, from 4096 bytes up
    // to 1 MiB.
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<std::size_t>(n));
      auto slash = path.rfind('/');
      if (path.empty() || path[0] != '/' || slash == std::string::npos)
        return unknown("指向的不是绝对路径：\"" + path + "\"");
      if (dir) *dir = path.substr(0, slash + 1);
      return true;
    }
    if (buf.size() >= (1u << 20)) return unknown("指向的路径过长，无法读取");
    buf.resize(buf.size() * 2);
  }
}

// For callers that cannot go on without the folder: an unknown one is thrown, not returned as an
// empty string.
std::string ProgramDir() {
  std::string dir, why;
  if (!FindProgramDir(&dir, &why)) throw ProgramDirUnknown(why);
  return dir;
}

// Makes each prefix of the path in turn: "a/b" makes "a", then "a/b". Relative paths are taken
// from the working folder. False leaves the reason in errno.
bool CreateDirectories(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string cur;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    cur = path.substr(0, next);
    // The prefix before a leading slash is empty, and there is nothing to make for it.
    if (!cur.empty()) {
      struct stat st{};
      if (::stat(cur.c_str(), &st) != 0) {
        // EEXIST is no failure, since another process may have made the folder after the stat.
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
      } else if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;  // a file of that name stands where a folder should be
        return false;
      }
    }
    i = next + 1;
  }
  // Looks at the whole path once more, because an EEXIST above does not tell whether a folder or
  // something else is there.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

bool EnsureWritableFolder(const std::string& path, std::string* why) {
  if (!CreateDirectories(path)) {
    if (why) *why = "文件夹 " + path + " 无法创建：" + ErrnoText(errno);
    return false;
  }
  // Making a file in a folder takes both write and search permission on it.
  if (::access(path.c_str(), W_OK | X_OK) != 0) {
    if (why) *why = "文件夹 " + path + " 无法写入：" + ErrnoText(errno);
    return false;
  }
  return true;
}

int vscprintf(const char* format, va_list args) {
  if (!format) return -1;
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and the caller can still format with its
  // own. The result leaves out the final zero.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  return n;
}

int stricmp(const char* a, const char* b) { return ::strcasecmp(a ? a : "", b ? b : ""); }

int strnicmp(const char* a, const char* b, std::size_t n) { return ::strncasecmp(a ? a : "", b ? b : "", n); }

bool LocalTime(std::time_t t, std::tm* out) {
  if (!out) return false;
  return ::localtime_r(&t, out) != nullptr;
}

// `bytes` must not be null and holds data only when the result is kRead; `error`, which may be
// null, is set only for kFailed. A file of exactly `cap` bytes is still read.
FileRead ReadRegularFile(const std::string& path, std::size_t cap, std::string* bytes, int* error) {
  bytes->clear();
  auto failed = [&](int err) {
    bytes->clear();
    if (error) *error = err;
    return FileRead::kFailed;
  };
  int fd;
  do {
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. What was opened is judged afterwards by fstat.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A socket, or a device that cannot be opened (a terminal when there is
    // none: ENXIO), is no regular file, whatever the open said.
    const int openError = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return FileRead::kNotRegular;
    return failed(openError);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return FileRead::kNotRegular;
  if (static_cast<std::uint64_t>(st.st_size) > cap) return FileRead::kTooLarge;
  // The read stays without blocking: a file that says it is regular but
  // would have the reader wait for what comes (a procfs stream such as
  // /proc/kmsg) is no regular file to it either.
  bytes->reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      bytes->clear();
      return FileRead::kNotRegular;
    }
    if (n < 0) return failed(errno);
    if (n == 0) break;
    // The size is checked again while reading, since a file can grow or, as in procfs, report 0.
    // With a cap of 100 and 90 bytes held, a read of 20 is too large. The held size never exceeds
    // the cap, so the subtraction cannot wrap.
    if (static_cast<std::size_t>(n) > cap - bytes->size()) {
      bytes->clear();
      return FileRead::kTooLarge;
    }
    bytes->append(buf, static_cast<std::size_t>(n));
  }
  return FileRead::kRead;
}

}  // namespace wincompat

/*
 * Finds the file a write should replace by following symbolic links one at a time with lstat and
 * readlink, so that a link whose file is not there yet can still be resolved. It only looks and
 * changes nothing on disk.
 */
#include "wincompat/WriteTarget.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace wincompat {

bool FileToWrite(std::string path, std::string* target, int* error) {
  auto fail = [&](int err) {
    *error = err;
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  for (int links = 0; links <= kMaxWriteLinks; ++links) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(errno);
      *target = std::move(path);  // none yet: the write makes it
      return true;
    }
    if (S_ISREG(st.st_mode)) {
      *target = std::move(path);
      return true;
    }
    if (!S_ISLNK(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n < 0) return fail(errno);
    if (n == 0) return fail(ENOENT);
    // A full buffer may mean a cut target, and following it could name a different file.
    if (n == static_cast<ssize_t>(sizeof to)) return fail(ENAMETOOLONG);
    const std::string_view link(to, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    // A relative target replaces only the last name: "/a/x" linking to "b/y" becomes "/a/b/y".
    if (link.front() == '/' || slash == std::string::npos)
      path.assign(link);
    else
      path.replace(slash + 1, std::string::npos, link);
  }
  return fail(ELOOP);
}

}  // namespace wincompat

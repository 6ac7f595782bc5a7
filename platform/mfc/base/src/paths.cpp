/*
 * Reads the running program's path from /proc and turns path backslashes into slashes.
 */
#include <unistd.h>

#include "base_internal.h"
#include "mfc/afxstr.h"

namespace mfc::base {

std::string ProgramPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no NUL, so n gives the length.
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  const char* b = p.data();
  const char* end = b + p.size();
  for (const char* q = b; q < end;) {
    int k = GbkCharSize(q, end);
    // A GBK trail byte can equal a backslash, so only single-byte characters change.
    if (k == 1 && *q == '\\') p[static_cast<std::size_t>(q - b)] = '/';
    q += k;
  }
  return p;
}

}  // namespace mfc::base

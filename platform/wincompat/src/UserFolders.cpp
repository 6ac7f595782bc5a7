/*
 * Works out the user's configuration and state folders from the environment or the account entry,
 * creates such folders, and words errno values for the messages shown to people. The path
 * functions only build strings and touch no folder; a caller passes the result to MakeUserFolder
 * before writing. An unknown home travels through them as an empty string, which MakeUserFolder
 * refuses.
 */
#include "wincompat/UserFolders.h"

#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace wincompat {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r can return 0 and still find no entry, hence the test of `found`. Its strings lie in
  // `buf`, so the folder is copied into the returned string before `buf` goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

// $variable, when absolute, else <home>/fallback, without a final '/' ("/"
// for the root itself); "" when no home is known.
std::string BaseFolder(const char* variable, const char* fallback) {
  std::string base;
  const char* set = std::getenv(variable);
  if (set && set[0] == '/') {
    base = set;
  } else {
    std::string home = HomeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home.empty()) return "";
    // A home of "/" is dropped here to give "/.config" rather than "//.config"; "/home/u/" has
    // already lost its slash and gives "/home/u/.config".
    base = (home == "/" ? "" : home) + "/" + fallback;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// The program's folder inside a base folder, ending in '/'; "" without one.
std::string ProgramFolder(const std::string& base) {
  if (base.empty()) return "";
  return (base == "/" ? "" : base) + "/" + kUserFolderName + "/";
}

}  // namespace

std::string UserConfigBaseFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserConfigFolder() { return ProgramFolder(UserConfigBaseFolder()); }

std::string UserStateFolder() { return ProgramFolder(BaseFolder("XDG_STATE_HOME", ".local/state")); }

// Worded for writes: both permission errors read as missing write permission, so a failed read has
// to go through ReadErrnoText.
std::string ErrnoText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "没有写入权限";
    case EROFS:
      return "文件系统只读";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case ENOTDIR:
    case EEXIST:
      return "路径上有同名的文件";
    case ENOENT:
      return "文件或文件夹不存在";
    case ENAMETOOLONG:
      return "路径过长";
    case EFBIG:
      return "文件过大";
    case EIO:
      return "读写出错";
    case ELOOP:
      return "符号链接层数过多";
    default:
      return "错误码 " + std::to_string(error);
  }
}

std::string ReadErrnoText(int error) {
  if (error == EACCES || error == EPERM) return "没有读取权限";
  return ErrnoText(error);
}

// Unlike CreateDirectories, takes absolute paths only and makes folders with mode 0700. Folders
// that already exist keep their mode. `why` may be null.
bool MakeUserFolder(const std::string& path, std::string* why) {
  auto fail = [&](const char* what, int error) {
    if (why) *why = "文件夹 " + path + " " + what + "：" + ErrnoText(error);
    return false;
  };
  if (path.empty() || path.front() != '/') {
    if (why) *why = "找不到用户文件夹：HOME 未设置";
    return false;
  }
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    // A prefix that still ends in '/' comes from a doubled or final slash and was handled one step
    // earlier: "/a//b/" makes only "/a" and "/a//b".
    if (part.empty() || part.back() == '/') continue;
    struct stat st {};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail("无法创建", ENOTDIR);
      continue;
    }
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return fail("无法创建", errno);
    // After EEXIST the name may belong to a folder made meanwhile, to a file or to a dangling
    // link; only a folder lets the loop go on.
    if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("无法创建", ENOTDIR);
  }
  if (::access(path.c_str(), W_OK | X_OK) != 0) return fail("无法写入", errno);
  return true;
}

void SecureZeroMemory(void* p, std::size_t n) {
  // explicit_bzero is used because a plain memset before the memory is released may be optimised
  // away.
  if (p != nullptr && n > 0) ::explicit_bzero(p, n);
}

}  // namespace wincompat

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <vector>

#include "Dealcore/util/Common.h"
#include "wincompat/Sys.h"

namespace Zelv::Util {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates one level; a level that already exists as a folder (another thread
// may have made it a moment ago) counts as made.
bool MakeLevel(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && IsDirectory(path);
}

// Separators collapsed, no trailing separator (the root stays "/").
std::string Normalize(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

std::string CFileSystem::GetCurrentPath() {
  std::string dir = wincompat::ProgramDir();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool CFileSystem::CreateCurrentSubDir(std::string& sub) {
  std::string rel = sub;
  for (char& c : rel)
    if (c == '\\') c = '/';
  if (!rel.empty() && rel.front() == '/') return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = rel.find('/', start);
    std::string part = rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  sub = GetCurrentPath() + "/" + rel;
  if (IsDirectory(sub)) return true;
  return CreateMuiltDectory(sub) && IsDirectory(sub);
}

bool CFileSystem::CreateCurrentSubDir(std::string& sub, std::string& why) {
  const std::string asked = sub;
  const bool made = CreateCurrentSubDir(sub);
  if (!made && sub == asked) {
    // UTF-8, as the reasons of EnsureWritableFolder, whatever this file's
    // narrow literals are.
    why = reinterpret_cast<const char*>(u8"文件夹 ") + asked +
          reinterpret_cast<const char*>(u8" 不是程序文件夹内的相对路径");
    return false;
  }
  // Made: only the write check. Not made: tried once more for the reason.
  return wincompat::EnsureWritableFolder(sub, &why);
}

bool CFileSystem::CreateDirectory_T(std::string path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool CFileSystem::CreateMuiltDectory(std::string path) {
  std::string cur = Normalize(path);
  if (cur.empty()) return false;
  if (IsDirectory(cur)) return true;
  std::vector<std::string> aside;
  while (!MakeLevel(cur)) {
    std::size_t slash = cur.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (aside.size() >= static_cast<std::size_t>(kMaxMissingLevels)) return false;
    aside.push_back(cur.substr(slash + 1));
    cur.erase(slash);
  }
  for (auto it = aside.rbegin(); it != aside.rend(); ++it) {
    cur += '/';
    cur += *it;
    if (!MakeLevel(cur)) return false;
  }
  return true;
}

}  // namespace Zelv::Util

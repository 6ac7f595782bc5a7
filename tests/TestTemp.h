// Temporary files of the test programs: each in a folder of its own, made
// by mkdtemp under $TMPDIR (when it is an absolute path, else /tmp), and
// removed with everything in it when the Folder that made it goes, so also
// when the test failed. Only the process that made a folder removes it: a
// forked child (a death test) leaves it to its parent.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace testtemp {

// Where temporary folders are made.
inline std::string Root() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

// Removes a tree, also one whose folders a test took its own rights from.
inline void RemoveTree(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(path, ec);
  if (!ec) return;
  auto open = [&ec](const fs::path& p, auto& self) -> void {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    ::chmod(p.c_str(), S_IRWXU);
    for (const fs::directory_entry& e : fs::directory_iterator(p, ec)) self(e.path(), self);
  };
  open(path, open);
  fs::remove_all(path, ec);
}

class Folder {
 public:
  // <under>/<prefix>-XXXXXX; Path() is empty when it could not be made.
  explicit Folder(const std::string& prefix = "zelv-test", const std::string& under = Root()) : owner_(::getpid()) {
    std::string pattern = under + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = std::move(pattern);
  }
  ~Folder() {
    if (!path_.empty() && ::getpid() == owner_) RemoveTree(path_);
  }
  Folder(Folder&& other) noexcept : owner_(other.owner_), path_(std::exchange(other.path_, {})) {}
  Folder& operator=(Folder&&) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return path_; }
  // A path inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  pid_t owner_;
  std::string path_;
};

}  // namespace testtemp

// The user's folders: where configuration and state go after the XDG rules,
// how a folder is made (mode 0700, writable, a reason when not), the
// Chinese reasons of file errors, and the wipe of a secret.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TestTemp.h"
#include "wincompat/UserFolders.h"

namespace {

// Sets (or, with null, removes) an environment variable for its lifetime.
class Env {
 public:
  // The old value is copied into a string before the change, because setenv or unsetenv may
  // invalidate the pointer getenv returned.
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // Nested guards on one variable must end in reverse order, as scopes do, so that each puts back
  // the value it found.
  ~Env() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  // Empty optional means the variable was not set, which is restored differently from a variable
  // set to "".
  std::optional<std::string> old_;
};

TEST(UserFolders, ConfigurationAndStateFollowTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;   // the variable (null: not set)
    const char* home;  // HOME
    const char* config;
    const char* state;
  };
  const Case cases[] = {
      {"/x/base", "/home/a", "/x/base/Zelvane/", "/x/base/Zelvane/"},
      {"/x/base//", "/home/a", "/x/base/Zelvane/", "/x/base/Zelvane/"},
      {nullptr, "/home/a", "/home/a/.config/Zelvane/", "/home/a/.local/state/Zelvane/"},
      {"", "/home/a/", "/home/a/.config/Zelvane/", "/home/a/.local/state/Zelvane/"},
      {"relative/base", "/home/a", "/home/a/.config/Zelvane/", "/home/a/.local/state/Zelvane/"},
      {"./here", "/home/a", "/home/a/.config/Zelvane/", "/home/a/.local/state/Zelvane/"},
  };
  // Each case's value is tried first as the configuration variable, then as the state variable.
  // The inner block puts the first one back before the second is set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    Env home("HOME", c.home);
    {
      Env xdg("XDG_CONFIG_HOME", c.xdg);
      EXPECT_EQ(c.config, wincompat::UserConfigFolder());
    }
    Env xdg("XDG_STATE_HOME", c.xdg);
    EXPECT_EQ(c.state, wincompat::UserStateFolder());
  }
}

TEST(UserFolders, WithoutAnAbsoluteHomeTheAccountsHomeServesElseNoFolderIsKnown) {
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_TRUE(pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/');
  std::string account = pw->pw_dir;
  while (account.size() > 1 && account.back() == '/') account.pop_back();
  // The loop above stops at one character, so a home of "/" is still "/" here. Clearing it makes
  // the expected path "/.config" and not "//.config".
  if (account == "/") account.clear();
  Env xdg("XDG_CONFIG_HOME", nullptr);
  // The cast gives the list one element type; a bare nullptr beside the literals would not
  // compile.
  for (const char* home : {"relative", "./here", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(home ? home : "(unset)");
    Env h("HOME", home);
    EXPECT_EQ(account + "/.config", wincompat::UserConfigBaseFolder());
    EXPECT_EQ(account + "/.config/Zelvane/", wincompat::UserConfigFolder());
  }
  {
    Env h("HOME", "/home/a//");
    EXPECT_EQ("/home/a/.config", wincompat::UserConfigBaseFolder());
    // A base of slashes alone is the root: "//" shrinks to "/", and joining the program's folder
    // adds no second slash.
    Env root("XDG_CONFIG_HOME", "//");
    EXPECT_EQ("/", wincompat::UserConfigBaseFolder());
    EXPECT_EQ("/Zelvane/", wincompat::UserConfigFolder());
  }
  // The skip returns from the test here, so the checks above have already run for an ordinary
  // user.
  if (::geteuid() != 0) GTEST_SKIP() << "becoming a user without an account entry needs the superuser";
  // A user without an entry and without HOME: no folder at all, never the
  // working folder or a shared one; a set variable still serves.
  uid_t uid = 40000;
  while (::getpwuid(uid) != nullptr) ++uid;
  // A child does this part because the superuser's setuid cannot be undone, and its environment
  // changes must not reach the other tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::unsetenv("HOME");
    ::unsetenv("XDG_STATE_HOME");
    // XDG_CONFIG_HOME is already unset, inherited from the guard at the top of the test. The user
    // changes first, so the lookups run under the uid without an entry.
    bool ok = ::setuid(uid) == 0 && wincompat::UserConfigBaseFolder().empty() &&
              wincompat::UserConfigFolder().empty() && wincompat::UserStateFolder().empty();
    ::setenv("XDG_CONFIG_HOME", "/x/base", 1);
    ok = ok && wincompat::UserConfigBaseFolder() == "/x/base" && wincompat::UserConfigFolder() == "/x/base/Zelvane/";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  // The exit code means something only after a normal exit, so a child killed by a signal fails
  // too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(UserFolders, AFolderIsMadeForTheUserAloneOrTheReasonIsNamed) {
  const testtemp::Folder temp("zelv-userfolders");
  const std::string& root = temp.Path();
  ASSERT_FALSE(root.empty());
  const std::string made = root + "/a/b/c";
  std::string why;
  ASSERT_TRUE(wincompat::MakeUserFolder(made, &why)) << why;
  // The parents made on the way are checked as well as the last folder; the mask drops the file
  // type bits from st_mode.
  for (const std::string& p : {root + "/a", root + "/a/b", made}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat(p.c_str(), &st)) << p;
    EXPECT_EQ(0700u, st.st_mode & 0777u) << p;
  }
  EXPECT_TRUE(wincompat::MakeUserFolder(made + "/", &why)) << "an existing folder is fine";
  // The temporary stream closes at the end of this statement, so the file exists before the cases
  // run.
  std::ofstream(root + "/file") << "x";
  struct Case {
    std::string path, why;
  };
  const Case cases[] = {
      {root + "/file/sub", "文件夹 " + root + "/file/sub 无法创建：路径上有同名的文件"},
      {root + "/file", "文件夹 " + root + "/file 无法创建：路径上有同名的文件"},
      {"", "找不到用户文件夹：HOME 未设置"},
      {"log/880001", "找不到用户文件夹：HOME 未设置"},  // never the working folder
  };
  for (const Case& c : cases) {
    // Cleared so that a reason left by the case before cannot pass for this one.
    why.clear();
    EXPECT_FALSE(wincompat::MakeUserFolder(c.path, &why)) << c.path;
    EXPECT_EQ(c.why, why);
  }
  if (::geteuid() != 0) {  // the superuser writes anywhere
    // The folder exists but has lost its write bit, so this reaches the "cannot write" reason
    // rather than the "cannot create" one.
    ASSERT_EQ(0, ::chmod(made.c_str(), 0500));
    EXPECT_FALSE(wincompat::MakeUserFolder(made, &why));
    EXPECT_EQ("文件夹 " + made + " 无法写入：没有写入权限", why);
    ::chmod(made.c_str(), 0700);
  }
}

TEST(UserFolders, FileErrorsAreNamedInChineseAndAnUnknownOneByItsNumber) {
  EXPECT_EQ("没有写入权限", wincompat::ErrnoText(EACCES));
  EXPECT_EQ("文件系统只读", wincompat::ErrnoText(EROFS));
  EXPECT_EQ("磁盘空间不足", wincompat::ErrnoText(ENOSPC));
  // The number is built from the constant, since errno values can differ between platforms.
  EXPECT_EQ("错误码 " + std::to_string(EXDEV), wincompat::ErrnoText(EXDEV));
  // Opening or reading: the permission missing is the one to read.
  EXPECT_EQ("没有读取权限", wincompat::ReadErrnoText(EACCES));
  // EPERM reads the same as EACCES when a file is opened or read.
  EXPECT_EQ("没有读取权限", wincompat::ReadErrnoText(EPERM));
  EXPECT_EQ("文件或文件夹不存在", wincompat::ReadErrnoText(ENOENT));
  EXPECT_EQ("读写出错", wincompat::ReadErrnoText(EIO));
  EXPECT_EQ("符号链接层数过多", wincompat::ReadErrnoText(ELOOP));
}

TEST(UserFolders, ASecretIsOverwritten) {
  char secret[] = "pw-secret";
  // sizeof counts the terminator, so all 10 bytes of the array are wiped and then checked.
  wincompat::SecureZeroMemory(secret, sizeof secret);
  for (char c : secret) EXPECT_EQ('\0', c);
  wincompat::SecureZeroMemory(nullptr, 4);  // nothing to do
}

}  // namespace

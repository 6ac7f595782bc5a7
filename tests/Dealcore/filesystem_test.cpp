// zelv-sanitize: asan
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Dealcore/util/Common.h"
#include "wincompat/Sys.h"

using Zelv::Util::CFileSystem;
namespace fs = std::filesystem;

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Every case works below one scratch folder of the program folder, removed
// afterwards.
class SubDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = "fs_scratch_" + std::to_string(::getpid());
    root_ = fs::path(CFileSystem::GetCurrentPath()) / scratch_;
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string scratch_;
  fs::path root_;
};

TEST(FileSystem, CurrentPathIsTheProgramFolder) {
  std::string dir = CFileSystem::GetCurrentPath();
  EXPECT_EQ(dir + "/", wincompat::ProgramDir());
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(SubDirTest, CreatesEveryLevelAndWritesThePathBack) {
  struct Case {
    std::string sub;         // below the scratch folder
    std::string wantSuffix;  // the written-back path after the program folder
    std::string made;        // the folder that must exist
  } cases[] = {
      {"/a/b", "/a/b", "a/b"},
      {"\\log\\", "/log/", "log"},
      {"\\log\\md\\", "/log/md/", "log/md"},
      {"\\log\\U001", "/log/U001", "log/U001"},
      {"\\user\\", "/user/", "user"},
      {"/x//y/./z/", "/x//y/./z/", "x/y/z"},
  };
  for (auto& c : cases) {
    std::string sub = scratch_ + c.sub;
    ASSERT_TRUE(CFileSystem::CreateCurrentSubDir(sub)) << c.sub;
    EXPECT_EQ(sub, CFileSystem::GetCurrentPath() + "/" + scratch_ + c.wantSuffix);
    EXPECT_TRUE(fs::is_directory(root_ / c.made)) << c.sub;
    // A second call finds it there.
    std::string again = scratch_ + c.sub;
    EXPECT_TRUE(CFileSystem::CreateCurrentSubDir(again)) << c.sub;
  }
}

TEST_F(SubDirTest, RefusesPathsLeavingTheProgramFolder) {
  const std::string cases[] = {
      "/abs",  "\\abs", "a/../b", "a\\..\\b", "..", "../x", "..\\x", "x/..", "x/../../etc",
  };
  for (auto& sub0 : cases) {
    std::string sub = sub0;
    EXPECT_FALSE(CFileSystem::CreateCurrentSubDir(sub)) << sub0;
    EXPECT_EQ(sub, sub0);
  }
  std::string inScratch = scratch_ + "/a/../b";
  EXPECT_FALSE(CFileSystem::CreateCurrentSubDir(inScratch));
  EXPECT_FALSE(fs::exists(root_));
  // Names that only look like it are ordinary folders.
  std::string dots = scratch_ + "/..a/b..";
  EXPECT_TRUE(CFileSystem::CreateCurrentSubDir(dots));
  EXPECT_TRUE(fs::is_directory(root_ / "..a" / "b.."));
}

TEST_F(SubDirTest, MissingLevelsUpToTheLimit) {
  auto levels = [](int n, const char* name) {
    std::string p;
    for (int i = 0; i < n; ++i) p += std::string("/") + name;
    return p;
  };
  // The topmost missing level (the scratch folder) is made first; the 260
  // levels below it are set aside and made afterwards.
  std::string fits = scratch_ + levels(260, "d");
  EXPECT_TRUE(CFileSystem::CreateCurrentSubDir(fits));
  EXPECT_TRUE(fs::is_directory(fits));

  fs::remove_all(root_);
  std::string tooDeep = scratch_ + levels(261, "d");
  EXPECT_FALSE(CFileSystem::CreateCurrentSubDir(tooDeep));
  EXPECT_FALSE(fs::exists(root_));

  // Only missing levels count: below an existing deep folder more fit.
  fs::create_directories(root_ / "e");
  std::string deep = scratch_ + "/e" + levels(300, "f");
  fs::create_directories(fs::path(CFileSystem::GetCurrentPath()) / (scratch_ + "/e" + levels(100, "f")));
  EXPECT_TRUE(CFileSystem::CreateCurrentSubDir(deep));
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(SubDirTest, AFileInTheWayFails) {
  fs::create_directories(root_);
  std::ofstream(root_ / "file") << "x";
  std::string sub = scratch_ + "/file/below";
  EXPECT_FALSE(CFileSystem::CreateCurrentSubDir(sub));
  std::string same = scratch_ + "/file";
  EXPECT_FALSE(CFileSystem::CreateCurrentSubDir(same));
}

// The reasons a person reads, in Chinese and UTF-8 (this file's narrow
// literals are GBK): the folder and what stands in the way.
TEST_F(SubDirTest, AFailureNamesTheFolderAndTheReason) {
  fs::create_directories(root_);
  std::ofstream(root_ / "file") << "x";
  const std::string full = CFileSystem::GetCurrentPath() + "/" + scratch_ + "/file/below";
  struct Case {
    std::string sub, why;
  } cases[] = {
      {scratch_ + "/file/below", U8(u8"文件夹 ") + full + U8(u8" 无法创建：路径上有同名的文件")},
      {"/abs", U8(u8"文件夹 /abs 不是程序文件夹内的相对路径")},
      {"a/../b", U8(u8"文件夹 a/../b 不是程序文件夹内的相对路径")},
  };
  for (Case& c : cases) {
    std::string why;
    EXPECT_FALSE(CFileSystem::CreateCurrentSubDir(c.sub, why)) << c.sub;
    EXPECT_EQ(c.why, why);
  }
  std::string made = scratch_ + "/made", why;
  EXPECT_TRUE(CFileSystem::CreateCurrentSubDir(made, why)) << why;
}

TEST_F(SubDirTest, CreateDirectoryMakesOneLevel) {
  fs::create_directories(root_);
  EXPECT_TRUE(CFileSystem::CreateDirectory_T((root_ / "one").string()));
  EXPECT_TRUE(fs::is_directory(root_ / "one"));
  EXPECT_FALSE(CFileSystem::CreateDirectory_T((root_ / "one").string()));       // exists
  EXPECT_FALSE(CFileSystem::CreateDirectory_T((root_ / "two" / "three").string()));  // parent missing
}

}  // namespace

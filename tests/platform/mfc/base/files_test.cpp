// zelv-sanitize: asan
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestTemp.h"
#include "fifo_test_util.h"
#include "mfc/afxfile.h"

namespace {

// Runs CFile, CFileFind, the wildcard matcher and the Windows-named folder functions, mostly
// against real files in a temporary folder. The fixture supplies that folder: P turns a name into
// a path in it, and Touch creates a file with given bytes. Failures are read in three ways:
// CauseOf turns a thrown CFileException into its cause, Open fills an error record passed to it,
// and the folder functions leave a code in GetLastError, which has to be read before another call
// can replace it.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    // A fatal failure here keeps the test body from running; with an empty folder P("a") would be
    // "/a", at the root of the file system.
    ASSERT_FALSE(dir_.empty());
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // An existing file is emptied first. The CFile closes at the end of the function, so the bytes
  // are in place for whoever opens the path next.
  void Touch(const std::string& name, const std::string& bytes = "") const {
    CFile f(P(name).c_str(), CFile::modeCreate | CFile::modeWrite);
    f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  }
  testtemp::Folder temp_{"zelv-files"};
  std::string dir_;
};

// Gives -1 when f returns normally. The cause is copied out before Delete, which may free the
// exception; exceptions of other types pass through.
int CauseOf(const std::function<void()>& f) {
  try {
    f();
  } catch (CFileException* e) {
    int c = e->m_cause;
    e->Delete();
    return c;
  }
  return -1;
}

TEST_F(Folder, FileModesReadWriteSeekAndLength) {
  std::string path = P("data.bin");
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite));
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetLength(), 11u);
    // Five back from the end of 11 bytes is position 6, the start of "world".
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    // Zero-filled, so the five bytes read are followed by a terminator for the string comparison.
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);  // fewer at the end
    EXPECT_STREQ(buf, "world");
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(f.GetPosition(), 5u);
    // Cuts the file below the current position of 5; the new end is then 3.
    f.SetLength(3);
    EXPECT_EQ(f.SeekToEnd(), 3u);
    EXPECT_EQ(CauseOf([&] { f.Seek(-10, CFile::begin); }), CFileException::badSeek);
    EXPECT_EQ(f.GetFilePath().str(), path);
    EXPECT_EQ(f.GetFileName().str(), "data.bin");
    EXPECT_EQ(f.GetFileTitle().str(), "data");
  }
  {
    // No truncation keeps the bytes; a plain create empties the file.
    CFile keep(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
    // The three bytes that SetLength left above.
    EXPECT_EQ(keep.GetLength(), 3u);
  }
  {
    CFile trunc(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(trunc.GetLength(), 0u);
    // Reading a write-only file is an error, not zero bytes.
    char c;
    EXPECT_EQ(CauseOf([&] { trunc.Read(&c, 1); }), CFileException::invalidFile);
  }
  // Failures: the throwing constructor and Open's error record.
  std::string missing = P("none/x.txt");
  // The constructor has no way to return a failure, so it throws; Open returns FALSE and describes
  // the error in e.
  EXPECT_EQ(CauseOf([&] { CFile f(P("missing.txt").c_str(), CFile::modeRead); }), CFileException::fileNotFound);
  CFile f;
  CFileException e;
  // The folder "none" is what is missing: modeCreate makes the file, not its parents.
  EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, ENOENT);
  EXPECT_EQ(e.m_strFileName.str(), missing);
  EXPECT_FALSE(f.Open(dir_.c_str(), CFile::modeRead, &e));  // a folder
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  // After the failed opens the object holds no handle, which is why the read below reports
  // invalidFile.
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  char c;
  EXPECT_EQ(CauseOf([&] { f.Read(&c, 1); }), CFileException::invalidFile);
  // Backslashes separate folders too.
  ASSERT_TRUE(CreateDirectory(P("sub").c_str(), nullptr));
  std::string windows = dir_ + "\\sub\\w.txt";
  {
    CFile w(windows.c_str(), CFile::modeCreate | CFile::modeWrite);
    w.Write("w", 1);
  }
  // Looked up with a plain slash, which shows that the file went into sub and did not get a name
  // with backslashes in it.
  EXPECT_EQ(GetFileAttributes(P("sub/w.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
  CFile::Rename(windows.c_str(), P("sub/v.txt").c_str());
  CFile::Remove(P("sub/v.txt").c_str());
  EXPECT_EQ(CauseOf([&] { CFile::Remove(P("sub/v.txt").c_str()); }), CFileException::fileNotFound);
}

TEST_F(Folder, RegularOnlyOpensRegularFilesAndRefusesTheRestAtOnce) {
  Touch("plain", "abc");
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait without end;
  // hence the bounded call below.
  fifo_test::Fifo fifo(P("fifo"));
  ASSERT_TRUE(fifo.made());
  const UINT flags = CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite | CFile::osRegularOnly;
  struct Case {
    const char* what;
    std::string path;
    int cause;  // -1: it opens
  } cases[] = {
      {"a regular file", P("plain"), -1},
      {"a FIFO", fifo.path(), CFileException::invalidFile},
      {"a device", "/dev/null", CFileException::invalidFile},
      {"a folder", dir_, CFileException::accessDenied},
      {"nothing", P("none"), CFileException::fileNotFound},
  };
  for (const Case& c : cases) {
    CFile f;
    CFileException e;
    BOOL opened = FALSE;
    // The helper joins its thread before it returns, so opened and e can be read here without a
    // lock.
    EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] { opened = f.Open(c.path.c_str(), flags, &e); })) << c.what;
    EXPECT_EQ(opened != FALSE, c.cause < 0) << c.what;
    if (c.cause >= 0) {
      EXPECT_EQ(e.m_cause, c.cause) << c.what;
    }
    // Just the regular file gets past this point, so the read can expect its three bytes.
    if (!opened) continue;
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 3u) << c.what;  // reads as a blocking file does
    EXPECT_STREQ(buf, "abc");
  }
}

TEST_F(Folder, FolderFunctionsAndTheirErrors) {
  EXPECT_TRUE(CreateDirectory(P("a").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(P("a").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The parent x does not exist, and it is not created on the way.
  EXPECT_FALSE(CreateDirectory(P("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributes(P("a").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(P("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  Touch(".hidden");
  // A leading dot makes the file hidden, and the hidden flag then stands alone, without the normal
  // one.
  EXPECT_EQ(GetFileAttributes(P(".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);
  // A folder is refused here; it takes RemoveDirectory, as at the end of this block.
  EXPECT_FALSE(DeleteFile(P("a").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFile(P(".hidden").c_str()));
  EXPECT_FALSE(DeleteFile(P(".hidden").c_str()));
  EXPECT_TRUE(RemoveDirectory(P("a").c_str()));

  char small[8];
  // The path is longer than the buffer: the result is the buffer size of 8, with 7 characters and
  // a terminator written.
  DWORD n = GetModuleFileName(nullptr, small, sizeof small);
  EXPECT_EQ(n, sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::strlen(small), 7u);
  char full[MAX_PATH * 4];
  n = GetModuleFileName(nullptr, full, sizeof full);
  ASSERT_GT(n, 0u);
  // The last occurrence of the program's name starts exactly its own length before n, so the path
  // ends with it and n leaves out the terminator.
  EXPECT_EQ(std::string(full).rfind("mfc_base_files_tests"), n - std::strlen("mfc_base_files_tests"));
  EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(0x70000), full, sizeof full), 0u);

  char tmp[2];
  // Too small a buffer returns the size needed with the terminator, a large enough one the length
  // without it. For "/tmp/" that is 6 and then 5, and buf[4] is the closing slash.
  DWORD need = GetTempPath(sizeof tmp, tmp);
  char buf[512];
  ASSERT_LE(need, sizeof buf);
  EXPECT_EQ(GetTempPath(sizeof buf, buf), need - 1);
  EXPECT_EQ(buf[need - 2], '/');
}

TEST(Wildcards, MatchAsWindowsDoes) {
  // "*.*" also takes names without a dot, and ASCII letters match in either case. "a*c" on "abcbc"
  // must go on after the first c, because the name does not end there. In the double-byte rows the
  // second byte is an ASCII letter: compared byte by byte, 0x41 and 0x61 would wrongly count as
  // one letter in two cases.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "noext", true},       {"*.*", ".hidden", true},   {"*", "a.b.c", true},
      {"*.INI", "a.ini", true},     {"a?c", "abc", true},       {"a?c", "ac", false},
      {"*.txt", "a.txt.bak", false}, {"*b*", "abc", true},      {"a*c", "abcbc", true},
      {"a*c", "abcb", false},        {"\x81\x41*", "\x81\x41x", true},
      {"?", "\x81\x41", true},      // one double-byte character
      {"A", "\x81\x41", false},     // never the trail byte
      {"\x81\x41", "\x81\x61", false}, // double-byte characters keep their case
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mfc::MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(Folder, FindFileListsSortedWithHiddenDotFiles) {
  Touch("b.txt", "12345");
  Touch("A.ini");
  Touch(".profile");
  Touch("c.TXT");
  ASSERT_TRUE(CreateDirectory(P("Docs").c_str(), nullptr));
  std::string gbkName = "\xD6\xD0\x95\x5C.txt";  // a name whose second byte pair ends in '\\'
  // Creating it already needs care: if 0x5C counted as a separator, the name would be split into a
  // folder and a file.
  Touch(gbkName);

  struct Row {
    std::string name;
    bool dir, hidden, dots;
    ULONGLONG size;
  };
  auto list = [&](const std::string& pattern) {
    std::vector<Row> rows;
    CFileFind ff;
    // Tells only whether there is a match; nothing is loaded until FindNextFile.
    BOOL more = ff.FindFile(pattern.c_str());
    while (more) {
      // Loads the next match and tells whether another follows. The last match comes with FALSE,
      // so the row is stored before the loop tests more.
      more = ff.FindNextFile();
      rows.push_back({ff.GetFileName().str(), ff.IsDirectory() != 0, ff.IsHidden() != 0, ff.IsDots() != 0,
                      ff.GetLength()});
      EXPECT_EQ(ff.GetFilePath().str(), pattern.substr(0, pattern.rfind('/') + 1) + rows.back().name);
    }
    return rows;
  };
  std::vector<Row> all = list(P("*.*"));
  std::vector<std::string> names;
  for (const Row& r : all) names.push_back(r.name);
  // Sorted without regard to case: by plain bytes "Docs" would come before "b.txt". The GBK name
  // starts with 0xD6 and so follows the ASCII ones. The indexes below rely on this order.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".profile", "A.ini", "b.txt", "c.TXT", "Docs", gbkName}));
  EXPECT_TRUE(all[0].dots && all[1].dots && all[0].dir);
  EXPECT_TRUE(all[2].hidden);
  EXPECT_FALSE(all[3].hidden);
  EXPECT_EQ(all[4].size, 5u);
  EXPECT_TRUE(all[6].dir);

  std::vector<Row> txt = list(P("*.txt"));
  ASSERT_EQ(txt.size(), 3u);
  EXPECT_EQ(txt[0].name, "b.txt");
  EXPECT_EQ(txt[1].name, "c.TXT");
  EXPECT_EQ(txt[2].name, gbkName);
  EXPECT_EQ(list(P("b.txt")).size(), 1u);  // a plain name finds itself
  EXPECT_TRUE(list(P("z*")).empty());

  CFileFind ff;
  EXPECT_FALSE(ff.FindFile(P("nofolder/*.*").c_str()));
  // A path that ends in a slash has no name to match, so nothing is found even though the folder
  // exists.
  EXPECT_FALSE(ff.FindFile((dir_ + "/").c_str()));
  // The Windows spelling of the folder works and is kept in the paths.
  std::string win = dir_ + "\\Docs\\..\\*.ini";
  ASSERT_TRUE(ff.FindFile(win.c_str()));
  // FALSE means that no further match follows; A.ini is loaded all the same and is read below.
  EXPECT_FALSE(ff.FindNextFile());
  // The folder part is kept as written, with "Docs\.." not resolved, and the found name takes the
  // place of the pattern.
  EXPECT_EQ(ff.GetFilePath().str(), dir_ + "\\Docs\\..\\A.ini");
  EXPECT_EQ(ff.GetRoot().str(), dir_ + "\\Docs\\..");
  ff.Close();
  EXPECT_TRUE(ff.GetFileName().IsEmpty());
}

}  // namespace

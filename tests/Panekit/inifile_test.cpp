/*
 * Checks CIniFile by writing profile entries to a file in a temporary folder and reading them
 * back. The fixture gives each test its own folder and points ini_ at t.ini there, a file that
 * does not exist until a test writes it. Value and Sections read through the class under test,
 * while Text reads the raw file, so a test can tell what was stored from what is reported. The
 * last test leaves ini_ aside and works with a bare file name in the current folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Panekit/ini/IniFile.h"
#include "TestTemp.h"

namespace {

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    ASSERT_FALSE(dir_.empty());
    ini_.SetFileName((dir_ + "/t.ini").c_str());
  }
  std::string Text(const std::string& name = "t.ini") const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Drops the returned length, so a missing key and an empty value both come back as "".
  std::string Value(const char* s, const char* k) {
    CString v;
    ini_.GetProfileStringA(s, k, v);
    return v.GetString();
  }
  std::vector<std::string> Sections() {
    CStringArray names;
    ini_.GetProfileSectionNames(names);
    std::vector<std::string> out;
    for (int i = 0; i < names.GetSize(); ++i) out.emplace_back(names[i].GetString());
    return out;
  }

  // Declared first, so the folder is made before ini_ and removed only after ini_ is destroyed.
  testtemp::Folder temp_{"zelv-inifile"};
  std::string dir_;
  CIniFile ini_;
};

TEST_F(IniFile, AMissingFileReadsEmpty) {
  // The stale contents show that a failed read clears its output instead of leaving it alone.
  CString v("stale");
  EXPECT_EQ(ini_.GetProfileStringA("S", "k", v), 0u);
  EXPECT_EQ(v, "");
  EXPECT_EQ(ini_.GetProfileIntA("S", "k"), 0);
  CStringArray names;
  names.Add("stale");
  EXPECT_EQ(ini_.GetProfileSectionNames(names), 0u);
  EXPECT_EQ(names.GetSize(), 0);
}

TEST_F(IniFile, WritesAndReadsBack) {
  struct Case {
    const char* what;
    const char *section, *key, *value;  // written with SetProfileString
    const char *readSection, *readKey;
    std::string expect;
  };
  // The case table keeps only the c_str() pointer, so this string must outlive the loop.
  const std::string longValue(300, 'x');
  const Case cases[] = {
      {"plain", "Main", "Name", "abc", "Main", "Name", "abc"},
      {"names without case", "Main", "Mixed", "v", "MAIN", "mixed", "v"},
      {"a long value is cut to 259 bytes", "Main", "Long", longValue.c_str(), "Main", "Long", std::string(259, 'x')},
      {"a GBK value", "Main", "Cn", "\xD6\xD0\xCE\xC4", "Main", "Cn", "\xD6\xD0\xCE\xC4"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ini_.SetProfileString(c.section, c.key, c.value)) << c.what;
    CString v;
    EXPECT_EQ(ini_.GetProfileStringA(c.readSection, c.readKey, v), c.expect.size()) << c.what;
    EXPECT_EQ(std::string(v.GetString()), c.expect) << c.what;
  }
}

TEST_F(IniFile, IntegersAreDecimalText) {
  ASSERT_TRUE(ini_.SetProfileInt("N", "neg", -5));
  ASSERT_TRUE(ini_.SetProfileInt("N", "big", 2147483647));
  EXPECT_NE(Text().find("neg=-5"), std::string::npos) << Text();
  EXPECT_EQ(ini_.GetProfileIntA("N", "neg"), -5);
  EXPECT_EQ(ini_.GetProfileIntA("N", "big"), 2147483647);
  EXPECT_EQ(ini_.GetProfileIntA("N", "missing"), 0);
}

TEST_F(IniFile, DeletesKeysAndSectionsKeepingOrder) {
  for (const char* s : {"A", "B", "C"}) ASSERT_TRUE(ini_.SetProfileString(s, "k", s));
  // A second key keeps section B alive once "k" is deleted.
  ASSERT_TRUE(ini_.SetProfileString("B", "other", "2"));
  EXPECT_EQ(Sections(), (std::vector<std::string>{"A", "B", "C"}));

  EXPECT_TRUE(ini_.DeleteKey("B", "k"));
  EXPECT_EQ(Value("B", "k"), "");
  EXPECT_EQ(Value("B", "other"), "2");
  EXPECT_TRUE(ini_.DeleteSection("b"));
  EXPECT_EQ(Sections(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Value("C", "k"), "C");
}

TEST_F(IniFile, SectionNamesBeyondTheBufferAreCut) {
  // 33 x 512 + 1 bytes hold 33 names of 500 bytes (501 with their NULs); the
  // 34th is cut so that the list still ends in two NULs.
  std::string body;
  for (int i = 0; i < 40; ++i) {
    std::string name(500, static_cast<char>('a' + i % 26));
    // The first two characters make each name unique: i = 33 gives 'A' + 7 and '0' + 1, hence
    // "H1".
    name[0] = static_cast<char>('A' + i % 26);
    name[1] = static_cast<char>('0' + i / 26);
    body += "[" + name + "]\r\nk=1\r\n";
  }
  std::ofstream(dir_ + "/t.ini", std::ios::binary) << body;
  CStringArray names;
  EXPECT_EQ(ini_.GetProfileSectionNames(names), 33u * 512u + 1u - 2u);
  ASSERT_EQ(names.GetSize(), 34);
  EXPECT_EQ(names[32].GetLength(), 500);
  // 16897 bytes less 33 x 501 = 16533 leave 364, and two closing NULs leave 362 characters.
  EXPECT_EQ(names[33].GetLength(), 33 * 512 + 1 - 33 * 501 - 2);
  EXPECT_EQ(names[0].Left(2), "A0");
  EXPECT_EQ(names[33].Left(2), "H1");
}

TEST_F(IniFile, ANameIsAFileOfTheCurrentFolder) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  CIniFile local("a.ini");
  EXPECT_EQ(local.GetFileName(), ".//a.ini");
  EXPECT_TRUE(local.SetProfileString("S", "k", "here"));
  CIniFile copy(local);
  CString v;
  copy.GetProfileStringA("S", "k", v);
  // The relative name is resolved against the current folder, so the reads come before this
  // return. The folder belongs to the whole process, and later tests need the old one.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(v, "here");
  EXPECT_NE(Text("a.ini").find("k=here"), std::string::npos);
}

}  // namespace

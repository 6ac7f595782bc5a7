// zelv-sanitize: asan
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestTemp.h"
#include "rescomp.h"

namespace {

using localpack::Compiled;
using localpack::Kind;

// Runs the resource compiler on small source texts and fixture files in a temporary folder and
// compares what comes out byte by byte. Source text and a base directory go through
// localpack::Compile, which yields typed entries with the files it read, or one error naming a
// line. CompileFile does the same from disk and writes a C++ table plus a dependency file. TempDir
// supplies the fixtures and reads the results back, in binary mode so that CR, LF and NUL bytes
// survive. Fixtures must be written before the compile that names them.
class TempDir {
 public:
  const std::string& path() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_ / name; }
  // Replaces an existing file, which lets a test swap a good source for a bad one under the same
  // name. The stream closes on return, so the data is on disk before the compiler opens it.
  void Write(const std::string& name, const std::string& data) const {
    std::ofstream f(File(name), std::ios::binary);
    f << data;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(File(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Skips names that start with a dot, "." and ".." among them. readdir gives no fixed order, so
  // the names are sorted to compare with a literal list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(path().c_str());
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  testtemp::Folder dir_{"zelv-rescomp"};
};

std::string Str(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Only the 8 signature bytes are real PNG; the 13 that follow are filler. The whole is 21 bytes, a
// size the icon and table checks below rely on.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a png";

// A two-image .ico file: a "PNG" image and a DIB image.
std::string TwoImageIco() {
  std::string img1 = kPng, img2(48, 'd');
  std::string f;
  // Low byte first, as the .ico format stores its integers: 32 becomes 20 00 in hex.
  auto u16 = [&f](unsigned x) { f.push_back(static_cast<char>(x & 0xFF)); f.push_back(static_cast<char>(x >> 8)); };
  auto u32 = [&u16](unsigned x) { u16(x & 0xFFFF); u16(x >> 16); };
  u16(0), u16(1), u16(2);
  // The images follow a 6-byte header and two 16-byte directory entries, so the first starts at 38
  // and the second at 38 + 21 = 59.
  const unsigned off1 = 6 + 32, off2 = off1 + static_cast<unsigned>(img1.size());
  // The comma operator runs the appends from left to right. An entry is 4 + 2 + 2 + 4 + 4 = 16
  // bytes: width, height and two zero bytes, planes, bits per pixel, size, offset.
  f += std::string("\x10\x10\x00\x00", 4), u16(1), u16(32), u32(static_cast<unsigned>(img1.size())), u32(off1);
  f += std::string("\x20\x20\x00\x00", 4), u16(1), u16(8), u32(static_cast<unsigned>(img2.size())), u32(off2);
  return f + img1 + img2;
}

TEST(ResourceCompiler, CompilesEachKindToTheBytesTheRegistryKeeps) {
  TempDir dir;
  dir.Write("a.png", kPng);
  dir.Write("app.ico", TwoImageIco());
  // A 2x1 24-bit BMP whose bits start after a gap of 2 bytes.
  std::string bmp = "BM";
  bmp += std::string(8, '\0');
  bmp += std::string("\x38\x00\x00\x00", 4);  // bits at 14 + 40 + 2
  std::string info(40, '\0');
  // BITMAPINFOHEADER fields by byte offset: header size 40, width 2, height 1, one plane, 24 bits
  // per pixel. The values fit in the low byte, so the other bytes stay zero.
  info[0] = 40, info[4] = 2, info[8] = 1, info[12] = 1, info[14] = 24;
  // Two pixels of 3 bytes make 6, and BMP rows are padded to a multiple of 4, hence the two zeros
  // at the end. The "gg" filler must not turn up in the compiled bitmap.
  bmp += info + "gg" + std::string("BGRbgr\0\0", 8);
  dir.Write("b.bmp", bmp);
  // Menu and icon share the id 104 to show that ids need to be unique only within a type. The
  // dialog block has CRLF line ends and blanks around its closing mark, and neither may reach the
  // output.
  const std::string src =
      "# comment\n"
      "string 101 \"\xE4\xB8\xAD\xE6\x96\x87 \\\"q\\\" \\\\ \\t\"\n"  // 中文 "q" \ <tab>
      "\n"
      "menu 104 <<<\n"
      "MENU\n"
      "BEGIN\n"
      "  MENUITEM \"\xE6\x96\x87\xE4\xBB\xB6\", 1\n"  // 文件
      "END\n"
      ">>>\n"
      "dialog 161 <<<\r\n"
      "DIALOG 0, 0, 10, 10\r\n"
      "  >>>  \r\n"
      "icon 104 \"app.ico\"\n"
      "png 210 \"a.png\"\n"
      "bitmap 300 \"b.bmp\"\n";
  Compiled c;
  std::string error;
  ASSERT_TRUE(localpack::Compile(src, dir.path(), &c, &error)) << error;
  struct Want {
    Kind kind;
    unsigned id;
    std::string bytes;
  };
  std::string group("\0\0\1\0\2\0", 6);
  // A group entry is 14 bytes: the first 8 are those of the .ico entry, then comes the 4-byte
  // size, here 21, and a 2-byte image id in place of the 4-byte file offset.
  group += std::string("\x10\x10\x00\x00\x01\x00\x20\x00", 8) + std::string(1, static_cast<char>(kPng.size())) + std::string("\0\0\0\1\0", 5);
  group += std::string("\x20\x20\x00\x00\x01\x00\x08\x00\x30\x00\x00\x00\x02\x00", 14);
  // Entries come in source order, with an icon's images, numbered from 1, ahead of the group that
  // refers to them. Texts are GBK with a closing NUL, so the 6 UTF-8 bytes of the first two
  // characters become 4. The bitmap loses its 14-byte file header and the gap.
  const Want want[] = {
      {Kind::kString, 101, std::string("\xD6\xD0\xCE\xC4 \"q\" \\ \t", 12) + '\0'},
      {Kind::kMenu, 104, "MENU\nBEGIN\n  MENUITEM \"\xCE\xC4\xBC\xFE\", 1\nEND\n" + std::string(1, '\0')},
      {Kind::kDialog, 161, "DIALOG 0, 0, 10, 10\n" + std::string(1, '\0')},
      {Kind::kIconImage, 1, kPng},
      {Kind::kIconImage, 2, std::string(48, 'd')},
      {Kind::kIconGroup, 104, group},
      {Kind::kPng, 210, kPng},
      {Kind::kBitmap, 300, info + "BGRbgr" + std::string(2, '\0')},
  };
  // Fatal on a mismatch, because the loop indexes both arrays by the same i.
  ASSERT_EQ(c.resources.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.resources[i].kind, want[i].kind);
    EXPECT_EQ(c.resources[i].id, want[i].id);
    EXPECT_EQ(Str(c.resources[i].data), want[i].bytes);
  }
  // The files read are listed in the order the source names them, joined to the base directory.
  EXPECT_EQ(c.files, (std::vector<std::string>{dir.File("app.ico"), dir.File("a.png"), dir.File("b.bmp")}));
}

TEST(ResourceCompiler, RefusesABadSourceNamingTheLine) {
  TempDir dir;
  dir.Write("a.png", kPng);
  dir.Write("not.png", "GIF89a");
  // One entry that claims 255 bytes at offset 22, while the file itself ends at byte 22.
  dir.Write("bad.ico", std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\xFF\0\0\0\x16\0\0\0", 22));
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"string 1 \"a\"\nstrung 2 \"b\"\n", "line 2: unknown type 'strung'"},
      {"\n\nSTRING 1 \"a\"\n", "line 3: unknown type 'STRING'"},
      {"string 7 \"a\"\n# x\nstring 7 \"b\"\n", "line 3: duplicate string 7 (first on line 1)"},
      {"menu 5 <<<\nA\n>>>\nmenu 5 <<<\nB\n>>>\n", "line 4: duplicate menu 5 (first on line 1)"},
      {"png 3 \"a.png\"\npng 3 \"a.png\"\n", "line 2: duplicate png 3 (first on line 1)"},
      {"string x \"a\"\n", "line 1: 'string' needs a number as its id"},
      {"string 12a \"a\"\n", "line 1: 'string' needs a number as its id"},
      {"string 0 \"a\"\n", "line 1: id out of range 1-65535"},
      {"string 65536 \"a\"\n", "line 1: id out of range 1-65535"},
      {"string\n", "line 1: a blank and an id must follow 'string'"},
      {"string 1 a\n", "line 1: 'string' needs a quoted text"},
      {"string 1 \"abc\n", "line 1: unterminated text"},
      {"string 1 \"a\\q\"\n", "line 1: unknown escape '\\q'"},
      {"string 1 \"a\" b\n", "line 1: unexpected text after the quoted text"},
      {"string 1 \"\xC3\"\n", "line 1: the text is not UTF-8"},
      {"string 1 \"\xED\xA0\x80\"\n", "line 1: the text is not UTF-8"},                          // a surrogate
      {"string 1 \"\xF0\x9F\x98\x80\"\n", "line 1: the text holds a character that GBK cannot hold"},  // an emoji
      {"dialog 9 <<<\nDIALOG 0,0,1,1\nCAPTION \"\xFF\"\n>>>\n", "line 3: the text is not UTF-8"},
      {"dialog 9 <<<\nDIALOG 0,0,1,1\n", "line 1: dialog 9 has no closing '>>>'"},
      {"menu 9\nBEGIN\n", "line 1: 'menu' must end with '<<<' and its template follow"},
      {"menu 9 <<<\n  \n>>>\n", "line 1: menu 9 is empty"},
      {"png 1 \"missing.png\"\n", "line 1: cannot read 'missing.png': No such file or directory"},
      {"png 1 \"not.png\"\n", "line 1: 'not.png' is not a PNG file"},
      {"bitmap 1 \"a.png\"\n", "line 1: 'a.png': not a BMP file"},
      {"icon 1 \"a.png\"\n", "line 1: 'a.png': not an icon file"},
      {"icon 1 \"bad.ico\"\n", "line 1: 'bad.ico': icon image 1 lies outside the file"},
      {"png 1 \"\"\n", "line 1: empty file name"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    Compiled c;
    std::string error;
    EXPECT_FALSE(localpack::Compile(k.source, dir.path(), &c, &error));
    EXPECT_EQ(error, k.error);
    // Holds also where an earlier line was good, as in the first case: a failed compile hands back
    // no partial result.
    EXPECT_TRUE(c.resources.empty());
  }
}

TEST(ResourceCompiler, WritesTheTableAndItsDependenciesOrNothing) {
  TempDir dir;
  dir.Write("a.png", kPng);
  dir.Write("good.zrc", "string 101 \"x\"\npng 210 \"a.png\"\n");
  std::string error;
  ASSERT_TRUE(localpack::CompileFile(dir.File("good.zrc"), dir.File("out.cpp"), dir.File("out.d"), &error)) << error;
  const std::string out = dir.Read("out.cpp");
  EXPECT_NE(out.find("const ZelvResourceTable zelv_resources"), std::string::npos);
  EXPECT_NE(out.find("ZELV_RESOURCE_MAGIC, ZELV_RESOURCE_VERSION, 2, kEntries"), std::string::npos);
  // The last number is the byte count: "x" and its NUL make 2.
  EXPECT_NE(out.find("{nullptr, 6, nullptr, 101, d0, 2}"), std::string::npos);
  EXPECT_NE(out.find("{\"PNG\", 0, nullptr, 210, d1, " + std::to_string(kPng.size()) + "}"), std::string::npos);
  // A make rule: the table depends on the source first, then on each file the source pulled in, so
  // a changed image triggers a rebuild.
  EXPECT_EQ(dir.Read("out.d"), dir.File("out.cpp") + ": \\\n  " + dir.File("good.zrc") + " \\\n  " + dir.File("a.png") + "\n");

  // A bad source later: the outputs of the good run stay as they were and no
  // temporary file is left behind.
  dir.Write("good.zrc", "string 101 \"x\"\nstring 101 \"y\"\n");
  EXPECT_FALSE(localpack::CompileFile(dir.File("good.zrc"), dir.File("out.cpp"), dir.File("out.d"), &error));
  // CompileFile puts the source path in front of the message that Compile gives.
  EXPECT_EQ(error, dir.File("good.zrc") + ": line 2: duplicate string 101 (first on line 1)");
  EXPECT_EQ(dir.Read("out.cpp"), out);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.png", "good.zrc", "out.cpp", "out.d"}));

  // A bad source on a first run writes nothing at all.
  dir.Write("bad.zrc", "string 1 \"a\"\nwidget 2 \"b\"\n");
  EXPECT_FALSE(localpack::CompileFile(dir.File("bad.zrc"), dir.File("new.cpp"), dir.File("new.d"), &error));
  EXPECT_EQ(error, dir.File("bad.zrc") + ": line 2: unknown type 'widget'");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.png", "bad.zrc", "good.zrc", "out.cpp", "out.d"}));

  // An output that cannot be written is an error too, with nothing left.
  dir.Write("good.zrc", "string 101 \"x\"\n");
  // The source is valid again, so only the missing output directory can make this call fail.
  EXPECT_FALSE(localpack::CompileFile(dir.File("good.zrc"), dir.File("no/such/dir/out.cpp"), "", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(localpack::CompileFile(dir.File("missing.zrc"), dir.File("out2.cpp"), "", &error));
  EXPECT_NE(error.find("missing.zrc: cannot read"), std::string::npos) << error;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.png", "bad.zrc", "good.zrc", "out.cpp", "out.d"}));
}

}  // namespace

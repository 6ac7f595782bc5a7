// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "invalid_arg_util.h"
#include "mfc/afxobj.h"
#include "mfc/afxstr.h"

namespace {

// GBK characters whose trail byte is an ASCII character:
//   \x81\x41 trail 'A', \x81\x61 trail 'a', \x95\x5C trail '\\',
//   \x81\x5B trail '[', \x81\x7C trail '|'.
const char kA[] = "\x81\x41";
// Shares its lead byte with kA and differs in the trail byte by just the ASCII case bit, 0x41
// against 0x61. Folding byte by byte would turn one character into the other.
const char kLowA[] = "\x81\x61";
const char kSlash[] = "\x95\x5C";
const char kBracket[] = "\x81\x5B";
const char kBar[] = "\x81\x7C";

CString S(const std::string& s) { return CString(s.c_str(), static_cast<int>(s.size())); }

// Offsets are in bytes, but a match may begin only where a character begins.
TEST(CString, SearchesNeverMatchATrailByte) {
  // In the case with two kBar characters the bytes are 81 7C, 7C, 81 7C, 7C. The real bars are at
  // 2 and 5; the 7C bytes at 1 and 4 are trail bytes and are passed over in both directions.
  struct Case {
    std::string text;
    char ch;
    int find, reverse;
  } cases[] = {
      {std::string(kA) + "A", 'A', 2, 2},
      {std::string("A") + kA, 'A', 0, 0},
      {kA, 'A', -1, -1},
      {std::string("c:") + kSlash + "\\x", '\\', 4, 4},
      {std::string(kSlash) + kSlash, '\\', -1, -1},
      {std::string(kBracket) + "[", '[', 2, 2},
      {std::string(kBar) + "|" + kBar + "|", '|', 2, 5},
      {"a|b|c", '|', 1, 3},
  };
  for (const Case& c : cases) {
    CString s = S(c.text);
    EXPECT_EQ(s.Find(c.ch), c.find) << c.text;
    EXPECT_EQ(s.ReverseFind(c.ch), c.reverse) << c.text;
  }
  // Substrings match only at character starts and end on character ends.
  CString s = S(std::string(kA) + "AB" + kLowA);
  // The string is 81 41, 41, 42, 81 61, so 'A' is at 2, 'B' at 3 and the last character at 4.
  EXPECT_EQ(s.Find("AB"), 2);
  EXPECT_EQ(s.Find("\x41" "AB"), -1);  // would start on the trail byte
  EXPECT_EQ(s.Find(kLowA), 4);
  EXPECT_EQ(s.Find("B\x81"), -1);  // would end inside the last character
  // An empty search string matches right at the start offset.
  EXPECT_EQ(s.Find("", 3), 3);
  EXPECT_EQ(s.Find('A', 3), -1);
  EXPECT_EQ(s.Find("AB", 3), -1);
  // FindOneOf with a set that holds ASCII and double-byte characters.
  EXPECT_EQ(S(std::string(kSlash) + "x\\").FindOneOf("\\/"), 3);
  EXPECT_EQ(S(std::string("ab") + kBar).FindOneOf(kBar), 2);
  EXPECT_EQ(S(kBar).FindOneOf("|"), -1);
}

TEST(CString, CaseFoldingLeavesDoubleByteCharactersAlone) {
  CString s = S(std::string("ab") + kLowA + "Cd" + kA);
  CString up = s;
  up.MakeUpper();
  EXPECT_EQ(up.str(), std::string("AB") + kLowA + "CD" + kA);
  CString low = s;
  low.MakeLower();
  EXPECT_EQ(low.str(), std::string("ab") + kLowA + "cd" + kA);

  // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so its sign shows the folding direction: it
  // sorts before "a" here, but would sort after it if letters were folded to upper case.
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},
      {"abc", "abd", -1},
      {"b", "A", 1},
      {"_", "a", -1},  // folding is to lower case
      {kA, kLowA, -1},  // double-byte characters are not folded
      {std::string("X") + kA, std::string("x") + kA, 0},
      {"ab", "abc", -1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    int r = S(c.a).CompareNoCase(S(c.b));
    // Reduces the result to -1, 0 or 1, since just its sign matters to callers.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_LT(CString("a").Compare("b"), 0);
  EXPECT_TRUE(CString("abc") == "abc");
  EXPECT_TRUE("abd" > CString("abc"));
  EXPECT_TRUE(CString("\xB0\xA1") > CString("z"));  // bytes compare unsigned
}

// Trimming from the right cannot judge the last byte alone, as it may be the second half of a
// character. In 95 5C 5C 5C just the last two bytes are backslashes, and the first pair stays
// whole.
TEST(CString, TrimKeepsTrailBytes) {
  struct Case {
    std::string text;
    const char* targets;  // null: white space
    std::string both;
  } cases[] = {
      {"  a b \t\r\n", nullptr, "a b"},
      {std::string(kSlash) + "\\\\", "\\", kSlash},
      {std::string("\\") + kSlash, "\\", kSlash},
      {std::string(kBracket) + "[[", "[", kBracket},
      {std::string(kBar) + kBar + "|", "|", std::string(kBar) + kBar},
      {std::string(kA) + "AA", "A", kA},
      {std::string(kBar) + "x" + kBar, kBar, "x"},  // a double-byte target
      {"xxaxx", "x", "a"},
      {"", "x", ""},
  };
  for (const Case& c : cases) {
    CString s = S(c.text);
    // A null targets pointer selects the overload without arguments, which strips white space.
    if (c.targets)
      s.Trim(c.targets);
    else
      s.Trim();
    EXPECT_EQ(s.str(), c.both) << c.text;
  }
  CString s = S(std::string(kSlash) + "\\");
  s.TrimRight('\\');
  EXPECT_EQ(s.str(), kSlash);
  s = "xxaxx";
  s.TrimLeft('x');
  EXPECT_EQ(s.str(), "axx");
  s.TrimRight("x");
  EXPECT_EQ(s.str(), "a");
}

TEST(CString, ReplaceRemoveSpanAndTokenizeByCharacters) {
  CString s = S(std::string("a\\") + kSlash + "\\b");
  // The bytes are a, 5C, 95 5C, 5C, b. The backslashes at 1 and 4 are replaced, the trail byte at
  // 3 is kept.
  EXPECT_EQ(s.Replace('\\', '/'), 2);
  EXPECT_EQ(s.str(), std::string("a/") + kSlash + "/b");
  s = S(std::string(kBar) + "||" + kBar);
  EXPECT_EQ(s.Replace("|", "<>"), 2);
  EXPECT_EQ(s.str(), std::string(kBar) + "<><>" + kBar);
  // An empty search string replaces nothing, though Find would match it.
  EXPECT_EQ(s.Replace("", "x"), 0);
  s = "aaa";
  // The match at 0 consumes two characters and the search resumes at 2, where a single 'a' is
  // left: "b" plus "a".
  EXPECT_EQ(s.Replace("aa", "b"), 1);  // left to right, no overlap
  EXPECT_EQ(s.str(), "ba");
  s = S(std::string(kA) + "A" + kA);
  EXPECT_EQ(s.Remove('A'), 1);
  EXPECT_EQ(s.str(), std::string(kA) + kA);

  EXPECT_EQ(CString("123abc").SpanIncluding("0123456789").str(), "123");
  // The first character is the pair 81 41, which is not 'A', so the span ends before it starts.
  EXPECT_EQ(S(std::string(kA) + "A").SpanIncluding("A").str(), "");
  EXPECT_EQ(S(std::string(kBar) + "a|b").SpanExcluding("|").str(), std::string(kBar) + "a");

  // Tokens over a path whose characters end in '\\' bytes.
  CString path = S(std::string("c:\\") + kSlash + "\\\\d");
  std::vector<std::string> tokens;
  int pos = 0;
  // Tokenize moves pos forward and sets it to -1 when no token is left, so pos is tested before
  // each push. The two adjacent backslashes do not produce an empty token.
  for (CString t = path.Tokenize("\\", pos); pos != -1; t = path.Tokenize("\\", pos)) tokens.push_back(t.str());
  EXPECT_EQ(tokens, (std::vector<std::string>{"c:", kSlash, "d"}));
  // No delimiters: the rest is one token and the walk ends.
  pos = 2;
  EXPECT_EQ(CString("abcd").Tokenize("", pos).str(), "cd");
  // The call above took "cd" and moved pos past it; this one finds nothing, returns an empty
  // string and sets pos to -1.
  CString rest = CString("abcd").Tokenize("", pos);
  EXPECT_EQ(pos, -1);
  EXPECT_TRUE(rest.IsEmpty());
  pos = 0;
  EXPECT_TRUE(CString("||").Tokenize("|", pos).IsEmpty());
  EXPECT_EQ(pos, -1);

  CString r = S(std::string("ab") + kA);
  // Characters change places but keep their inner byte order: 61 62 81 41 becomes 81 41 62 61.
  r.MakeReverse();
  EXPECT_EQ(r.str(), std::string(kA) + "ba");
}

TEST(CString, ExtractionInsertionAndDeletionClamp) {
  CString s("abcdef");
  // Out-of-range arguments are cut to fit instead of failing. Mid(-3, 2) starts at 0 and still
  // takes two characters, "ab"; Mid(4, 10) takes the two that remain, "ef"; negative counts give
  // an empty string.
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Mid(2), "cdef"},      {s.Mid(2, 2), "cd"},     {s.Mid(-3, 2), "ab"}, {s.Mid(4, 10), "ef"},
      {s.Mid(10), ""},         {s.Mid(1, -1), ""},      {s.Left(2), "ab"},    {s.Left(-1), ""},
      {s.Left(99), "abcdef"},  {s.Right(2), "ef"},      {s.Right(99), "abcdef"}, {s.Right(-2), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.str(), c.want);

  CString t("abc");
  // Insert and Delete return the new length. Position 99 means the end and -5 the beginning, while
  // deleting from beyond the end changes nothing.
  EXPECT_EQ(t.Insert(1, "XY"), 5);
  EXPECT_EQ(t.str(), "aXYbc");
  EXPECT_EQ(t.Insert(99, '!'), 6);
  EXPECT_EQ(t.Insert(-5, '^'), 7);
  EXPECT_EQ(t.str(), "^aXYbc!");
  EXPECT_EQ(t.Delete(1, 3), 4);
  EXPECT_EQ(t.str(), "^bc!");
  EXPECT_EQ(t.Delete(2, 99), 2);
  EXPECT_EQ(t.Delete(5), 2);
  EXPECT_EQ(t.str(), "^b");

  EXPECT_EQ(t.GetAt(1), 'b');
  EXPECT_EQ(t.GetAt(2), '\0');  // the terminator
  t.SetAt(0, 'a');
  EXPECT_EQ(t[0], 'a');
  // With length 2, reading is allowed from 0 to 2, the terminator included, but writing just from
  // 0 to 1, so the terminator cannot be overwritten.
  EXPECT_TRUE(ThrowsInvalidArg([&] { t.GetAt(3); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { t.SetAt(2, 'x'); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { t.GetAt(-1); }));
}

TEST(CString, FormatBuffersAndConstruction) {
  CString s;
  s.Format("%d|%5.2f|%s|%-3s|", -12, 3.14159, "x", "ab");
  EXPECT_EQ(s.str(), "-12| 3.14|x|ab |");
  std::string big(1000, 'q');
  s.Format("<%s>", big.c_str());
  EXPECT_EQ(s.GetLength(), 1002);
  s.AppendFormat("%03d", 7);
  EXPECT_EQ(s.Right(4).str(), ">007");

  CString b("xy");
  char* p = b.GetBuffer(10);
  std::strcpy(p, "hello");
  // Writing through the raw pointer does not update the length. Without an argument, ReleaseBuffer
  // finds it by looking for the NUL that strcpy wrote.
  b.ReleaseBuffer();
  EXPECT_EQ(b.str(), "hello");
  p = b.GetBuffer(0);
  p[2] = '\0';
  b.ReleaseBuffer();
  EXPECT_EQ(b.str(), "he");
  p = b.GetBufferSetLength(4);
  std::memcpy(p, "abcd", 4);
  // memcpy wrote no terminator, so the length is passed in; 3 also drops the fourth byte.
  b.ReleaseBuffer(3);
  EXPECT_EQ(b.str(), "abc");

  EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_EQ(CString('z', 3).str(), "zzz");
  EXPECT_EQ(CString("abcdef", 3).str(), "abc");
  EXPECT_EQ((CString("a") + "b" + 'c' + CString("d")).str(), "abcd");
  EXPECT_EQ(("x" + CString("y")).str(), "xy");
  CString self("abc");
  self = self.Mid(1);
  EXPECT_EQ(self.str(), "bc");
  // The source points into the string's own buffer, so the text must survive being copied onto
  // itself.
  self.SetString(self.GetString() + 1);
  EXPECT_EQ(self.str(), "c");
}

TEST(CString, DoubleByteWalkers) {
  std::string t = std::string("a") + kSlash + "b";
  const char* p = t.c_str();
  EXPECT_EQ(CharNextA(p), p + 1);
  EXPECT_EQ(CharNextA(p + 1), p + 3);
  // Going back needs the start of the string: the byte before p + 3 is 5C, and only a walk from p
  // shows that it belongs to the character at p + 1.
  EXPECT_EQ(CharPrevA(p, p + 3), p + 1);
  EXPECT_EQ(CharPrevA(p, p + 4), p + 3);
  EXPECT_EQ(CharNextA(p + 4), p + 4);  // stays on the NUL
  auto u = reinterpret_cast<const unsigned char*>(p);
  std::string path = std::string("c:\\") + kSlash + "\\x";
  auto up = reinterpret_cast<const unsigned char*>(path.c_str());
  EXPECT_EQ(_mbsrchr(up, '\\'), up + 5);
  EXPECT_EQ(_mbschr(up + 3, '\\'), up + 5);  // not the trail byte at 4
  // A double-byte character is passed as lead byte times 256 plus trail byte: 95 and 5C make
  // 0x955C.
  EXPECT_EQ(_mbschr(u, 0x955C), u + 1);        // a double-byte character
  EXPECT_EQ(_mbsrchr(u, 'z'), nullptr);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_FALSE(IsDBCSLeadByte('A'));
}

}  // namespace

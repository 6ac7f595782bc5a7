// zelv-sanitize: asan tsan
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestTemp.h"
#include "fifo_test_util.h"
#include "mfc/afxfile.h"
#include "mfc/profile.h"

namespace {

// Sets (or, with null, removes) an environment variable for its lifetime.
class Env {
 public:
  // The old value is copied into old_ because setenv may overwrite or free the text getenv points
  // to. Objects for the same name must end in the reverse order of their making, as scopes give
  // it, or the wrong value is put back.
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    // An empty old_ means the variable was not set before, which differs from set to an empty
    // text; such a variable is removed again.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object. The tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The home folder of the account's entry ("" without one).
std::string AccountHome() {
  // getpwuid hands out storage that a later lookup may overwrite; the return value is a
  // std::string, so the folder is copied before that can happen.
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// A user id that has no account entry.
uid_t UidWithoutAnEntry() {
  // The search goes up from 40000 until a lookup finds nothing: with entries for 40000 and 40001
  // the answer is 40002.
  uid_t uid = 40000;
  while (getpwuid(uid)) ++uid;
  return uid;
}

// Runs fn in a child process that has become a user without an account
// entry and without HOME; true when fn returned true there.
bool AsUserWithoutAnEntry(const std::function<bool()>& fn) {
  // The id is looked up before the fork, so the child has just the switch of user and fn left to
  // do.
  const uid_t uid = UidWithoutAnEntry();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The variable is removed in the child's copy of the environment; the parent keeps its HOME.
    unsetenv("HOME");
    // The && order keeps fn from running when setuid failed, which would otherwise test the wrong
    // user. _exit skips destructors and exit handlers, so the child does not clean up objects it
    // shares by copy with the parent. Just the exit status travels back: a gtest failure recorded
    // in the child is not seen by the parent, so fn has to return its verdict.
    _exit(setuid(uid) == 0 && fn() ? 0 : 1);
  }
  int status = 0;
  // A child ended by a signal fails WIFEXITED, so a crash in fn counts as false too.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    // A fatal failure in SetUp keeps the test body from running, so no test works with a file
    // directly under the root folder.
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ + "/t.ini";
  }
  // What the folder's end does, for a test process that ends without it.
  void RemoveFolder() const {
    // rmdir removes just an empty folder, so the profile and its lock file go first. A test that
    // makes further files in the folder would have to remove them as well.
    std::remove(file_.c_str());
    std::remove((file_ + ".lock").c_str());
    ::rmdir(dir_.c_str());
  }

  // The temporary stream is closed at the end of the statement, so the bytes are in the file when
  // Put returns. Earlier contents are replaced.
  void Put(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
  off_t Size() const {
    struct stat st{};
    // A missing file gives -1, which no real size equals, so it cannot be mistaken for an empty
    // file.
    return stat(file_.c_str(), &st) == 0 ? st.st_size : -1;
  }
  std::string Bytes() const {
    // A file that cannot be opened reads as "", the same as an empty one; tests that care about
    // the difference use access or Size.
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A read with a buffer of n bytes: the result and the text (up to the NUL).
  std::pair<DWORD, std::string> Get(const char* s, const char* k, const char* def, DWORD n = 260) const {
    // One byte more than the call is told about: buf[n] stays '#' unless the call writes past its
    // n bytes. n has to be at least 1, since the text is taken up to a NUL that must lie within
    // those n bytes.
    std::vector<char> buf(n + 1, '#');
    DWORD r = GetPrivateProfileString(s, k, def, buf.data(), n, file_.c_str());
    EXPECT_EQ(buf[n], '#') << "wrote past the buffer";
    return {r, std::string(buf.data())};
  }
  // A list read: the result and the strings up to the double NUL.
  std::pair<DWORD, std::vector<std::string>> List(const char* s, const char* k, DWORD n = 1000) const {
    std::vector<char> buf(n + 1, '#');
    // With a section and no key the call lists the section's keys; in the other uses here it lists
    // the section names. The default "x" would turn up as an item if a key list ever fell back to
    // it, which the tests expecting an empty list would notice.
    DWORD r = s && !k ? GetPrivateProfileString(s, nullptr, "x", buf.data(), n, file_.c_str())
                      : GetPrivateProfileSectionNames(buf.data(), n, file_.c_str());
    EXPECT_EQ(buf[n], '#') << "wrote past the buffer";
    std::vector<std::string> items;
    // The walk steps over one NUL after an item and stops at an empty item, so it relies on the
    // call ending its list with two NULs, even when the list was cut.
    for (const char* p = buf.data(); *p; p += std::strlen(p) + 1) items.emplace_back(p);
    return {r, items};
  }

  testtemp::Folder temp_{"zelv-profile"};
  std::string dir_, file_;
};

// One text read through the value, number, name list and section calls. Lookups take the first
// section that matches without regard to case, so the later [main] adds nothing to [Main], yet the
// list of section names still shows both.
TEST_F(Profile, ReadsAsATable) {
  const std::string text =
      "; settings\r\n"
      "[Main]\r\n"
      "Name = Zelvane \r\n"
      "quoted=\"a b \"\r\n"
      "single='x'\r\n"
      "count=-5\r\n"
      "junk=12abc\r\n"
      "word=abc\r\n"
      "no value line\r\n"
      "\r\n"
      "[Other]\r\n"
      "name=second\r\n"
      "[main]\r\n"
      "name=ignored duplicate\n";
  Put(text);
  struct Case {
    // The result is the length without the NUL. With size 4, "Zelvane" becomes "Zel" and the
    // result 3; with size 1 there is room for the NUL alone and the result is 0.
    const char *section, *key, *def;
    DWORD size;
    DWORD result;
    std::string text;
  } cases[] = {
      {"main", "NAME", "d", 260, 7, "Zelvane"},      // names without case, value trimmed
      {"Main", "quoted", "d", 260, 4, "a b "},       // quotes taken off, inside kept
      {"Main", "single", "d", 260, 1, "x"},
      {"Main", "missing", "def  ", 260, 3, "def"},    // default without trailing spaces
      {"Main", "missing", nullptr, 260, 0, ""},
      {"Nope", "name", "dflt", 260, 4, "dflt"},
      {"Other", "Name", "d", 260, 6, "second"},
      {"Main", "Name", "d", 4, 3, "Zel"},             // cut to the buffer
      {"Main", "Name", "d", 1, 0, ""},
      {"Main", "no value line", "d", 260, 1, "d"},    // not an entry
  };
  for (const Case& c : cases) {
    auto [r, t] = Get(c.section, c.key, c.def, c.size);
    EXPECT_EQ(r, c.result) << c.section << "/" << c.key << "/" << c.size;
    EXPECT_EQ(t, c.text) << c.section << "/" << c.key << "/" << c.size;
  }
  // The call returns an unsigned number, so a negative entry has to be cast back to compare it as
  // -5.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("main", "count", 3, file_.c_str())), -5);
  // Digits are taken up to the first other character, so "12abc" is 12. An entry without leading
  // digits is 0, not the default; the default 3 is for a key that is missing.
  EXPECT_EQ(GetPrivateProfileInt("main", "junk", 3, file_.c_str()), 12u);
  EXPECT_EQ(GetPrivateProfileInt("main", "word", 3, file_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("main", "none", 3, file_.c_str()), 3u);

  auto [r, names] = List(nullptr, nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"Main", "Other", "main"}));
  EXPECT_EQ(r, 16u);  // "Main\0Other\0main\0"
  auto [rk, keys] = List("MAIN", nullptr);
  EXPECT_EQ(keys, (std::vector<std::string>{"Name", "quoted", "single", "count", "junk", "word"}));
  // Each name counts with its NUL: 5 + 7 + 7 + 6 + 5 + 5 = 35. The line without '=' is not listed,
  // and the closing second NUL is not counted.
  EXPECT_EQ(rk, 35u);

  char sec[64];
  DWORD n = GetPrivateProfileSection("other", sec, sizeof sec, file_.c_str());
  // "name=second" has 11 characters and its NUL makes 12. The next line compares n + 1 = 13 bytes,
  // so the uncounted second NUL is checked as well.
  EXPECT_EQ(n, 12u);
  EXPECT_EQ(std::string(sec, n + 1), std::string("name=second\0\0", 13));
}

TEST_F(Profile, MissingFileReadsEmpty) {
  file_ = dir_ + "/none.ini";
  EXPECT_EQ(Get("s", "k", "def"), std::make_pair(3u, std::string("def")));
  // A negative default comes back converted to unsigned, not turned into 0.
  EXPECT_EQ(GetPrivateProfileInt("s", "k", -7, file_.c_str()), static_cast<UINT>(-7));
  auto [r, names] = List(nullptr, nullptr);
  EXPECT_EQ(r, 0u);
  EXPECT_TRUE(names.empty());
  // Two bytes are the smallest buffer that holds the double NUL of an empty list. They start as
  // '#', so both have to be written by the call.
  char two[2] = {'#', '#'};
  EXPECT_EQ(GetPrivateProfileSectionNames(two, 2, file_.c_str()), 0u);
  EXPECT_EQ(two[0], '\0');
  EXPECT_EQ(two[1], '\0');
  EXPECT_EQ(access(file_.c_str(), F_OK), -1);  // reading creates nothing
}

// The three names take 6 + 5 + 6 = 17 bytes with their NULs, and the list's final NUL makes 18. A
// smaller buffer gives size - 2 as the result and has NULs in its last two bytes. With size 10
// that is 8: "alpha", its NUL and "be".
TEST_F(Profile, SectionNamesAreCutToTheBuffer) {
  Put("[alpha]\n[beta]\n[gamma]\n");
  struct Case {
    DWORD size;
    DWORD result;
    std::vector<std::string> names;
  } cases[] = {
      {100, 17, {"alpha", "beta", "gamma"}},
      {18, 17, {"alpha", "beta", "gamma"}},  // exactly fits with the final NUL
      {17, 15, {"alpha", "beta", "gamm"}},
      {10, 8, {"alpha", "be"}},
      {8, 6, {"alpha"}},
      {7, 5, {"alpha"}},                     // its NUL is the first of the two
      {3, 1, {"a"}},
  };
  for (const Case& c : cases) {
    auto [r, names] = List(nullptr, nullptr, c.size);
    EXPECT_EQ(r, c.result) << c.size;
    EXPECT_EQ(names, c.names) << c.size;
  }
}

// A write keeps the rest of the file byte for byte, including comments, blank lines and the line
// ends in use: a file with "\n" gets "\n", a new one "\r\n". A changed entry keeps the spelling of
// the key in the file but loses the blanks around '=', so writing "k" turns "K = 2" into "K=20".
TEST_F(Profile, WritesChangeOnlyTheirLines) {
  struct Case {
    const char* what;
    std::string before;
    std::function<BOOL(const char*)> write;
    std::string after;
  } cases[] = {
      {"first write creates the file", "", [](const char* f) { return WritePrivateProfileString("S", "k", "v", f); },
       "[S]\r\nk=v\r\n"},
      {"a value changes in place", "; c\n[S]\na=1\nK = 2\nz=3\n",
       [](const char* f) { return WritePrivateProfileString("s", "k", "20", f); }, "; c\n[S]\na=1\nK=20\nz=3\n"},
      {"a new key follows the last entry", "[S]\na=1\n\n; end\n[T]\n",
       [](const char* f) { return WritePrivateProfileString("S", "b", "2", f); }, "[S]\na=1\nb=2\n\n; end\n[T]\n"},
      {"a new section goes at the end", "[S]\na=1",
       [](const char* f) { return WritePrivateProfileString("T", "b", "2", f); }, "[S]\na=1\n\n[T]\nb=2\n"},
      {"a null value deletes the key", "[S]\na=1\nb=2\n",
       [](const char* f) { return WritePrivateProfileString("S", "A", nullptr, f); }, "[S]\nb=2\n"},
      {"a null key deletes the section", "[S]\na=1\n[T]\nb=2\n[U]\n",
       [](const char* f) { return WritePrivateProfileString("t", nullptr, nullptr, f); }, "[S]\na=1\n[U]\n"},
      {"a null section list deletes the section", "[S]\na=1\n[T]\nb=2\n",
       [](const char* f) { return WritePrivateProfileSection("S", nullptr, f); }, "[T]\nb=2\n"},
      {"a section list replaces the entries", "[S]\n; keep\na=1\nb=2\n[T]\n",
       [](const char* f) { return WritePrivateProfileSection("S", "x=9\0y=8\0", f); },
       "[S]\n; keep\nx=9\ny=8\n[T]\n"},
      {"deleting what is not there changes nothing", "[S]\na=1\n",
       [](const char* f) { return WritePrivateProfileString("S", "q", nullptr, f); }, "[S]\na=1\n"},
      {"a GBK section whose trail byte is ']'", "",
       [](const char* f) { return WritePrivateProfileString("\x81\x5D", "k", "v", f); }, "[\x81\x5D]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    std::remove(file_.c_str());
    // An empty before text means that there is no file at all, not an empty one.
    if (!c.before.empty()) Put(c.before);
    // Deleting a key that is not there counts as success too.
    EXPECT_TRUE(c.write(file_.c_str())) << c.what;
    EXPECT_EQ(Bytes(), c.after) << c.what;
  }
  // This reads the file left by the last case, so the GBK case has to stay at the end of the
  // table. The byte 5D is ']' by itself but here the second half of a character, and must not end
  // the header.
  EXPECT_EQ(Get("\x81\x5D", "k", "d").second, "v");
}

TEST_F(Profile, LongValuesNegativeNumbersAndRefusedText) {
  // 300 characters against a buffer of 260: 259 of them and the NUL fit, so the result is 259.
  std::string longValue(300, 'x');
  ASSERT_TRUE(WritePrivateProfileString("S", "long", longValue.c_str(), file_.c_str()));
  auto [r, t] = Get("S", "long", "", 260);
  EXPECT_EQ(r, 259u);
  EXPECT_EQ(t, longValue.substr(0, 259));
  // A double-byte character is not split by the cut.
  ASSERT_TRUE(WritePrivateProfileString("S", "gbk", "ab\xD6\xD0", file_.c_str()));
  // A buffer of 4 has room for three bytes besides the NUL: 'a', 'b' and half of the GBK
  // character. The half is dropped, so the result is 2 and not size - 1.
  EXPECT_EQ(Get("S", "gbk", "", 4), std::make_pair(2u, std::string("ab")));

  ASSERT_TRUE(WritePrivateProfileString("S", "n", "-5", file_.c_str()));
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("S", "n", 0, file_.c_str())), -5);

  // Text that would break the file's lines is refused and nothing changes.
  std::string before = Bytes();
  // Written as it is, this value would end its line and start a section named Injected.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "one\r\n[Injected]", file_.c_str()));
  // This line would read back as the key "a" with the value "b=v".
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", file_.c_str()));
  // The ']' would end the header early, so the section would read back as "S".
  EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "v", file_.c_str()));
  // The list's items are separated by NULs; a line end inside an item would make two lines of one.
  // The literal's own closing NUL supplies the second NUL that ends the list.
  EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\0b=2\nc=3\0", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", file_.c_str()));
  EXPECT_EQ(Bytes(), before);
  // A missing parent folder is not made by a write.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (dir_ + "/no/such/folder.ini").c_str()));
  // Windows separators work for the file name.
  std::string win = dir_ + "\\w.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", win.c_str()));
  // A backslash is an ordinary character in a Linux file name, so finding the file under the '/'
  // spelling shows that the separator was converted.
  EXPECT_EQ(GetFileAttributes((dir_ + "/w.ini").c_str()), FILE_ATTRIBUTE_NORMAL);
}

// A name is either refused or stored in the form the reader gives back, that is, without the
// blanks around it. Otherwise a second write would not find the first one's entry and would add
// another, and the file would grow with each write.
TEST_F(Profile, NamesAreWrittenAsTheyReadBackOrRefused) {
  // [B] already holds k=1, so a write to "B" under " k\t" has to change that entry and not add a
  // second one.
  const std::string before = "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\nk=1\r\n";
  struct Case {
    const char* what;
    const char *section, *key;  // the names written ("v" for the key)
    const char* list;           // else a section list written
    const char *inFile, *keyInFile;  // the names read back; null: refused
  } cases[] = {
      {"a key that reads as a header", "A", "[B]", nullptr, nullptr, nullptr},
      {"a key that starts a header", "A", "[x", nullptr, nullptr, nullptr},
      {"a key that reads as a comment", "A", ";k", nullptr, nullptr, nullptr},
      {"a key that reads as a comment after blanks", "A", " \t;k", nullptr, nullptr, nullptr},
      {"a section ending in a lone lead byte", "C\x81", "k", nullptr, nullptr, nullptr},
      {"a section ending in a lone lead byte and a blank", "C\x81 ", "k", nullptr, nullptr, nullptr},
      {"blanks around a key", "B", " k\t", nullptr, "B", "k"},
      {"blanks around a section", " B\t", "k", nullptr, "B", "k"},
      {"blanks around a new section and key", " N ", "\tn ", nullptr, "N", "n"},
      {"a GBK section whose trail byte is ']'", "\x81\x5D", "k", nullptr, "\x81\x5D", "k"},
      {"a GBK section whose trail byte is '['", "\xD6[", "k", nullptr, "\xD6[", "k"},
      {"a GBK key whose trail byte is '['", "A", "\x81[x", nullptr, "A", "\x81[x"},
      {"a GBK key whose trail byte is ']'", "A", "\x81]", nullptr, "A", "\x81]"},
      {"a section list into a lone-lead section", "C\x81", nullptr, "k=v\0", nullptr, nullptr},
      {"a section list with a header for a key", "A", nullptr, "a=1\0[B]=v\0", nullptr, nullptr},
      {"a section list with a comment", "A", nullptr, "a=1\0;k=v\0", nullptr, nullptr},
      {"a section list with a line that is no entry", "A", nullptr, "a=1\0k\0", nullptr, nullptr},
      {"a section list under a name with blanks", " B ", nullptr, "b=2\0k=v\0", "B", "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same text, so a refused write can be checked against it byte for
    // byte.
    Put(before);
    auto write = [&] {
      return c.list ? WritePrivateProfileSection(c.section, c.list, file_.c_str())
                    : WritePrivateProfileString(c.section, c.key, "v", file_.c_str());
    };
    // The same write runs twice and has to give the same answer. The size is taken in between, to
    // compare after the second write.
    const BOOL first = write();
    const off_t size = Size();
    EXPECT_EQ(write(), first) << "the second write";
    if (!c.inFile) {
      EXPECT_FALSE(first);
      // The error belongs to the second write, the last call before this line that was refused.
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
      EXPECT_EQ(Bytes(), before);
    } else {
      EXPECT_TRUE(first);
      EXPECT_EQ(Get(c.inFile, c.keyInFile, "d").second, "v");
      // Reading trims names as writing does, so the spelling with blanks finds the entry as well.
      // A section list case has no key of its own and uses the one it reads back as.
      EXPECT_EQ(Get(c.section, c.key ? c.key : c.keyInFile, "d").second, "v") << "read by the names written";
      EXPECT_EQ(Size(), size) << "the file grew on the second write";
      const std::string text = Bytes();
      EXPECT_NE(text.find("[" + std::string(c.inFile) + "]"), std::string::npos) << "the section as it reads back";
      EXPECT_NE(text.find(std::string(c.keyInFile) + "=v"), std::string::npos) << "the key as it reads back";
    }
    // The other entries read back.
    EXPECT_EQ(Get("A", "a", "d").second, "1");
    // A section list replaces the section's entries, which is why the list written under " B "
    // carries b=2 itself; without it this check would fail.
    EXPECT_EQ(Get("B", "b", "d").second, "2");
  }
}

// The cap is 16 MiB and is itself allowed. What counts is the size the file would have after the
// write, so a write is refused when its result is one byte too long, even though the file can
// still be read.
TEST_F(Profile, AWriteThatWouldTakeTheFilePastTheCapIsRefused) {
  const std::size_t cap = 16u << 20;
  std::string text = "[S]\r\nk=v\r\n";
  // The header and entry take 10 bytes, and "; " with "\r\n" another 4. Taking these and 8 more
  // from the cap leaves the file 8 bytes short of it.
  const std::size_t comment = cap - 8 - text.size() - 4;  // "; " and "\r\n"
  text += "; " + std::string(comment, 'c') + "\r\n";      // 8 bytes below the cap
  Put(text);
  // The value grows from 1 character to 9, which uses up the 8 bytes exactly.
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v12345678", file_.c_str()));
  ASSERT_EQ(Size(), static_cast<off_t>(cap));  // a file of the cap itself is fine
  const std::string atCap = Bytes();
  // One character more than the value now in the file, so the result would be cap + 1.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v123456789", file_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
  EXPECT_FALSE(WritePrivateProfileString("S", "n", "1", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileSection("S", "k=v12345678\0n=1\0", file_.c_str()));
  // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print both 16 MiB texts on a
  // failure.
  EXPECT_TRUE(Bytes() == atCap) << "the file changed";
  // The settings are still read and written.
  EXPECT_EQ(Get("S", "k", "d").second, "v12345678");
  // A file at the cap is not stuck: a write that shortens it goes through.
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "w", file_.c_str()));
  EXPECT_EQ(Get("S", "k", "d").second, "w");
}

// When the lock file's name is a symbolic link, the write fails before the profile is made. Both
// kinds of target are tried: one that does not exist, which opening through the link could create,
// and one that holds data, which it could change.
TEST_F(Profile, ALockFilePlantedAsALinkIsNotFollowed) {
  const std::string lock = file_ + ".lock";
  const std::string other = dir_ + "/other";
  std::ofstream(other) << "mine";
  for (const std::string& target : {dir_ + "/planted", other}) {
    SCOPED_TRACE(target);
    std::remove(lock.c_str());
    ASSERT_EQ(symlink(target.c_str(), lock.c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", file_.c_str()));
    EXPECT_FALSE(WritePrivateProfileSection("S", "k=v\0", file_.c_str()));
    // This is the error of the section write just above; the string write before it is checked for
    // its result alone.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(access(file_.c_str(), F_OK), -1);
    struct stat st{};
    // lstat looks at the link itself; stat would follow it and could not tell whether the link is
    // still there.
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  }
  EXPECT_EQ(access((dir_ + "/planted").c_str(), F_OK), -1) << "the link's target was made";
  struct stat st{};
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  // The four bytes of "mine" are still there, so the file was neither emptied nor added to.
  EXPECT_EQ(st.st_size, 4);
}

// The results are ignored, so a failed write shows up later as a key that is missing. Each call
// changes the file on its own, which gives other writers a chance to come in between any two keys.
void WriteKeys(const std::string& file, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    std::string key = prefix + std::to_string(i);
    WritePrivateProfileString("Keys", key.c_str(), std::to_string(i).c_str(), file.c_str());
  }
}

// A child process writes the keys child0..child99 to childFile while this
// one writes parent0..parent99 to parentFile; true when the child ended well.
bool WriteFromTwoProcesses(const std::string& childFile, const std::string& parentFile) {
  // The child leaves through _exit, so it runs no further test code. Its status says just that it
  // got to the end, not that its writes succeeded; callers check the keys in the file for that.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    WriteKeys(childFile, "child", 100);
    _exit(0);
  }
  // The parent writes before it waits. Waiting first would run the two one after the other and
  // test nothing about writing at the same time.
  WriteKeys(parentFile, "parent", 100);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every key <prefix>0..<prefix>99 in the file, with its number.
void ExpectKeys(const std::string& file, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes)
    for (int i = 0; i < 100; ++i) {
      std::string key = prefix + std::to_string(i);
      // The default -1 is no key's value, so a lost key is told apart from one with the number 0.
      EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Keys", key.c_str(), -1, file.c_str())), i) << key;
    }
}

// The target a symbolic link names ("" when it is no link).
std::string LinkTarget(const std::string& path) {
  char to[4096];
  // readlink adds no NUL, so the text is built from the returned length. A path that is no link
  // makes it return -1, which gives "".
  const ssize_t n = readlink(path.c_str(), to, sizeof to);
  return n > 0 ? std::string(to, static_cast<std::size_t>(n)) : "";
}

// A write through a link must change the file at the end of the chain. Putting a new file in the
// place of the name that was passed would turn the link into a plain file and leave the target
// with the old values.
TEST_F(Profile, AWriteThroughASymbolicLinkGoesToItsTargetAndTheLinkStays) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in the case's folder, target
    const char* lands;  // the file written, relative to the case's folder; null when the write fails
    DWORD error;
  };
  // A target that starts with '@' is made absolute under the case's folder, whose name is known
  // only in the loop: "@/mid.ini" becomes base + "/mid.ini". Other targets stay relative and are
  // resolved from the folder the link is in.
  const Case cases[] = {
      {"a link to a file beside it", {{"t.ini", "real.ini"}}, "real.ini", ERROR_SUCCESS},
      {"a chain of links, one of them absolute, into a folder",
       {{"t.ini", "@/mid.ini"}, {"mid.ini", "sub/real.ini"}},
       "sub/real.ini",
       ERROR_SUCCESS},
      // As an editor does: the file the link names is made.
      {"a dangling link into a folder that exists", {{"t.ini", "made.ini"}}, "made.ini", ERROR_SUCCESS},
      {"a dangling link into a folder that does not", {{"t.ini", "missing/made.ini"}}, nullptr,
       ERROR_PATH_NOT_FOUND},
      {"a loop of links", {{"t.ini", "a.ini"}, {"a.ini", "t.ini"}}, nullptr, ERROR_CANT_RESOLVE_FILENAME},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder per case keeps the links and files of one case away from the next, since they reuse
    // the same names.
    const std::string base = dir_ + "/case" + std::to_string(n++);
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((base + "/sub").c_str(), 0700), 0);
    std::ofstream(base + "/real.ini") << "[S]\nold=1\n";
    std::ofstream(base + "/sub/real.ini") << "[S]\nold=1\n";
    for (auto& [name, target] : c.links) {
      const std::string to = target[0] == '@' ? base + target.substr(1) : target;
      ASSERT_EQ(symlink(to.c_str(), (base + "/" + name).c_str()), 0);
    }
    const std::string through = base + "/t.ini";
    // Cleared first, so that the cases that succeed can check that no error is left behind.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", through.c_str()) != FALSE, c.lands != nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    for (auto& [name, target] : c.links)
      EXPECT_EQ(LinkTarget(base + "/" + name), target[0] == '@' ? base + target.substr(1) : target) << name;
    // The folder a dangling link points into is not made, whether or not the write succeeded.
    EXPECT_EQ(access((base + "/missing").c_str(), F_OK), -1);
    if (!c.lands) continue;
    // The value is in the target, beside what it held, and read through
    // the link; a write to the target is read through the link too.
    std::ifstream in(base + "/" + c.lands);
    std::stringstream held;
    held << in.rdbuf();
    // The target is opened by its own path here, so the check does not depend on how the profile
    // calls follow links.
    EXPECT_NE(held.str().find("k=v"), std::string::npos) << held.str();
    char value[16] = {};
    GetPrivateProfileString("S", "old", "", value, sizeof value, through.c_str());
    // made.ini did not exist before the write and has no "old" entry; the other targets were set
    // up with old=1.
    EXPECT_STREQ(value, std::string(c.lands) == "made.ini" ? "" : "1");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "w", (base + "/" + c.lands).c_str()));
    GetPrivateProfileString("S", "k", "", value, sizeof value, through.c_str());
    EXPECT_STREQ(value, "w");
  }
}

// One writer names the link and the other the real file. If the lock went by the name passed in,
// they would hold different locks and could overwrite each other's keys.
TEST_F(Profile, WritersThroughALinkAndThroughItsTargetLoseNoKey) {
  // Both take the target's lock.
  const std::string target = dir_ + "/real.ini";
  ASSERT_EQ(symlink("real.ini", file_.c_str()), 0);
  ASSERT_TRUE(WriteFromTwoProcesses(file_, target));  // the child through the link
  EXPECT_EQ(LinkTarget(file_), "real.ini");
  // The list is read through the link. It needs more than the default 1000 bytes: with their NULs
  // the child's names take 790 bytes and the parent's 890, 1680 together.
  auto [r, keys] = List("Keys", nullptr, 1 << 16);
  // The count rules out a key written twice, and ExpectKeys then finds each one with its number.
  EXPECT_EQ(keys.size(), 200u);
  ExpectKeys(target, {"child", "parent"});
}

// The file begins with a valid entry, so getting the default shows that the size alone kept it
// from being read. A write that took the file for empty would replace it, hence the check of the
// size at the end.
TEST_F(Profile, AFileTooLargeToBeAProfileIsNeitherReadNorReplaced) {
  Put("[S]\nk=v\n");
  // One byte more than the largest size accepted.
  ASSERT_EQ(truncate(file_.c_str(), (16 << 20) + 1), 0);  // sparse: costs no disk
  EXPECT_EQ(Get("S", "k", "dflt").second, "dflt");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "w", file_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
  struct stat st{};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, (16 << 20) + 1);
}

// The sanitizers reserve their shadow memory up front and allocate inside
// it: there an address-space limit bounds nothing and is not set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRoomIsLimited = false;
#else
// Tests whose outcome depends on the limit skip when this is false. A test that holds without a
// limit as well can run either way.
constexpr bool kRoomIsLimited = true;
#endif

// Runs fn and ends the process: 0 when fn returned true. The address space
// may grow by at most `room` bytes beyond what the process holds now.
[[noreturn]] void RunWithRoom(std::size_t room, const std::function<bool()>& fn) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The first field of statm is the size of the whole address space in pages, the same measure
  // RLIMIT_AS bounds.
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  // The limit is what is held now plus the room: 25000 pages of 4096 bytes and 48 MiB give
  // 102400000 + 50331648 bytes. Just the soft limit is changed.
  limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  // Status 3 sets a limit that could not be put in place apart from fn returning false, which
  // gives 1. Without this exit the test could pass with no limit in force.
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
#else
  (void)room;
#endif
  // _exit runs no destructors, so the fixture does not remove its folder here; fn has to call
  // RemoveFolder itself before it returns.
  _exit(fn() ? 0 : 1);
}

// fn runs in a fresh process (the test program started again for this test,
// so no memory freed by earlier tests is at hand) with that room; an
// exception that leaves it ends that process with another status.
void ExpectWithRoom(std::size_t room, const std::function<bool()>& fn) {
  // In this style the test body runs again from its start in the new process up to the
  // EXPECT_EXIT, so the files written before it are made there too. Nothing fn assigns reaches the
  // parent; its verdict travels in the exit status.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts whatever the process prints to stderr.
  EXPECT_EXIT(RunWithRoom(room, fn), ::testing::ExitedWithCode(0), "");
}

TEST_F(Profile, AFileOfLineEndsNearTheCapIsReadInOnePass) {
  // Every call reads the whole file; what it keeps of it is a few copies of
  // its bytes, not a record per line (which took gigabytes).
  const std::size_t bytes = (16u << 20) - 64;
  const std::string tail = "[S]\r\nk=v\r\n";
  // The one section comes after some sixteen million empty lines, so a lookup has to get through
  // them before it finds anything.
  Put(std::string(bytes - tail.size(), '\n') + tail);
  // 256 MiB is about sixteen times the file. That allows several copies of its bytes but not a
  // record of even 16 bytes per line on top of them.
  ExpectWithRoom(std::size_t{256} << 20, [&] {
    bool ok = Get("S", "k", "d") == std::make_pair(1u, std::string("v"));
    ok = ok && Get("S", "none", "dflt").second == "dflt";
    ok = ok && List(nullptr, nullptr).second == std::vector<std::string>{"S"};
    ok = ok && WritePrivateProfileString("S", "k2", "w", file_.c_str());
    ok = ok && Get("S", "k2", "d").second == "w";
    struct stat st {};
    // The added line is counted with "\n", like the empty lines that fill the file, although the
    // section's own two lines end in "\r\n".
    ok = ok && stat(file_.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(bytes + 5);  // "k2=w\n"
    RemoveFolder();
    return ok;
  });
}

TEST_F(Profile, ALargeSectionOfEntriesNearTheCapIsReadInOnePass) {
  if (!kRoomIsLimited) GTEST_SKIP() << "an address-space limit bounds nothing under a sanitizer";
  // About two and a half million entries "abcd=1": a record kept per entry
  // while a key is looked up or the keys are listed takes tens of megabytes
  // more than the room, which holds the file's bytes and the new ones of a
  // write. The file is written in pieces: no copy of it stays in memory.
  const std::size_t bytes = (16u << 20) - 64;
  const std::string tail = "[After]\nz=9\n";
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
  // The number is written as four digits in base 64, so 0 is "AAAA" and 1 is "AAAB". Four digits
  // tell 16777216 entries apart, far more than fit in the file.
  auto key = [](unsigned i) {
    return std::string{kDigits[i >> 18 & 63], kDigits[i >> 12 & 63], kDigits[i >> 6 & 63], kDigits[i & 63]};
  };
  std::FILE* f = std::fopen(file_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::size_t size = 0;
  unsigned n = 0;
  auto put = [&](const std::string& s) {
    // The bytes really written are added up, so a short write, as on a full disk, shows in the
    // comparison of size with bytes below.
    size += std::fwrite(s.data(), 1, s.size(), f);
  };
  put("[Big]\n");
  // An entry takes 7 bytes with its line end, which holds because n % 10 is a single digit. The
  // loop stops while the tail still fits, and the line after it fills the gap with empty lines:
  // here 2396733 entries and 3 line ends.
  for (; size + 7 + tail.size() <= bytes; ++n) put(key(n) + "=" + std::to_string(n % 10) + "\n");
  put(std::string(bytes - tail.size() - size, '\n'));
  put(tail);
  ASSERT_EQ(std::fclose(f), 0);
  ASSERT_EQ(size, bytes);
  // The last key is "JJI8" with the value 2. Names match without case and the first match wins; as
  // the capitals come first among the digits, no earlier key equals this one in another case. A
  // change of the size or the digits has to keep that true.
  const std::string last = key(n - 1);
  const std::string lastValue = std::to_string((n - 1) % 10);
  ExpectWithRoom(std::size_t{48} << 20, [&] {
    // The last entry is the farthest from the header, so the lookup passes over the whole section.
    bool ok = Get("Big", last.c_str(), "d").second == lastValue;
    ok = ok && Get("Big", "none", "dflt").second == "dflt";
    ok = ok && Get("After", "z", "d").second == "9";
    // The buffer of 64 bytes cuts the list after a few names. The call must manage that without
    // first collecting all the names.
    const std::vector<std::string> keys = List("Big", nullptr, 64).second;
    ok = ok && !keys.empty() && keys.front() == "AAAA";
    char sec[64];
    ok = ok && GetPrivateProfileSection("Big", sec, sizeof sec, file_.c_str()) > 0 && std::string(sec) == "AAAA=0";
    // "w" takes the place of a one-digit value, so the file keeps its size, which is checked
    // below.
    ok = ok && WritePrivateProfileString("Big", last.c_str(), "w", file_.c_str());
    ok = ok && Get("Big", last.c_str(), "d").second == "w";
    struct stat st {};
    ok = ok && stat(file_.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(bytes);
    RemoveFolder();
    return ok;
  });
}

TEST_F(Profile, NoMemoryForTheFileAnswersAsTheCallsDoWithoutThrowing) {
  if (!kRoomIsLimited) GTEST_SKIP() << "memory cannot be made to run out under a sanitizer";
  // The file is about eight times the room given below, so its bytes cannot be loaded, while its
  // first three lines are valid and would give other answers than the defaults.
  std::string text = "[S]\nk=v\nn=5\n";
  while (text.size() < (8u << 20)) text += "; a comment line of the profile\n";
  Put(text);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  mfc::AppProfile app(nullptr, "t");
  // The application profile has to name the very file the plain calls use, so that both are tried
  // on the same oversized contents.
  ASSERT_EQ(app.FilePath(), file_);
  // One megabyte more than the process holds: the file's bytes do not fit.
  ExpectWithRoom(std::size_t{1} << 20, [&] {
    // Without memory a read answers as for a missing file: the default and its length 4.
    bool ok = Get("S", "k", "dflt") == std::make_pair(4u, std::string("dflt"));
    ok = ok && GetPrivateProfileInt("S", "n", -1, file_.c_str()) == static_cast<UINT>(-1);
    ok = ok && List(nullptr, nullptr) == std::make_pair(0u, std::vector<std::string>{});
    ok = ok && List("S", nullptr) == std::make_pair(0u, std::vector<std::string>{});
    // Starts as '#', so the empty text checked on the next line has to come from the call.
    char sec[16] = "#";
    ok = ok && GetPrivateProfileSection("S", sec, sizeof sec, file_.c_str()) == 0 && sec[0] == '\0';
    // The error is read right after the write that sets it, before another call can change it.
    ok = ok && !WritePrivateProfileString("S", "k", "w", file_.c_str()) && GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    ok = ok && !WritePrivateProfileSection("S", "a=1\0", file_.c_str());
    ok = ok && app.GetProfileString("S", "k", "dflt").str() == "dflt";
    ok = ok && app.GetProfileInt("S", "n", 9) == 9u;
    ok = ok && !app.WriteProfileString("S", "k", "w");
    // The file is as it was.
    char head[13] = {};
    // Twelve bytes are read into a zeroed array of 13, so the text is closed by a NUL. The file is
    // not loaded whole, which would not fit in the room left.
    std::FILE* f = std::fopen(file_.c_str(), "rb");
    ok = ok && f && std::fread(head, 1, 12, f) == 12 && std::string(head) == "[S]\nk=v\nn=5\n";
    if (f) std::fclose(f);
    RemoveFolder();
    return ok;
  });
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

// Opening a FIFO in the ordinary way waits for the other end, so a profile call that opened the
// path first and looked at its type later could hang here.
TEST_F(Profile, APathThatIsNoRegularFileIsRefusedWithoutBlocking) {
  fifo_test::Fifo fifo(dir_ + "/fifo.ini");
  ASSERT_TRUE(fifo.made());
  // Get reads whatever file_ names, so pointing it at the FIFO is enough.
  file_ = fifo.path();
  // The three start with values other than the expected ones, so a call that did not run cannot
  // pass for one that gave the right answer.
  std::pair<DWORD, std::string> read;
  UINT number = 0;
  BOOL written = TRUE;
  EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] {
    read = Get("S", "k", "dflt");
    number = GetPrivateProfileInt("S", "n", 7, file_.c_str());
    written = WritePrivateProfileString("S", "k", "v", file_.c_str());
  }));
  EXPECT_EQ(read, std::make_pair(4u, std::string("dflt")));
  EXPECT_EQ(number, 7u);
  EXPECT_FALSE(written);
  EXPECT_TRUE(fifo.StillAFifo());  // not replaced by a file
}

// Both processes write to the same name. Without a lock held from the reading to the writing, one
// would put back a text that lacks the other's newest key.
TEST_F(Profile, TwoProcessesInterleavingWritesLoseNoKey) {
  ASSERT_TRUE(WriteFromTwoProcesses(file_, file_));
  ExpectKeys(file_, {"child", "parent"});
  auto [r, keys] = List("Keys", nullptr, 1 << 16);
  EXPECT_EQ(keys.size(), 200u);
  EXPECT_EQ(access((file_ + ".lock").c_str(), F_OK), 0);  // the lock file stays
}

// Threads are tried apart from processes because some file locks belong to the process as a whole
// and do not keep its own threads from each other.
TEST_F(Profile, ThreadsWritingAtOnceLoseNoKey) {
  std::vector<std::thread> threads;
  // The prefixes t0_ to t3_ keep the key names apart, so the 4 times 25 keys are all different.
  // std::thread copies the arguments, so the references WriteKeys takes stay valid.
  for (int t = 0; t < 4; ++t) threads.emplace_back(WriteKeys, file_, "t" + std::to_string(t) + "_", 25);
  for (auto& th : threads) th.join();
  auto [r, keys] = List("Keys", nullptr, 1 << 16);
  EXPECT_EQ(keys.size(), 100u);
}

TEST_F(Profile, ApplicationProfileReadsAValueWholeWhenItsLastCharacterStraddlesABufferStep) {
  Env config("XDG_CONFIG_HOME", dir_.c_str());
  mfc::AppProfile app(nullptr, "t");
  for (std::size_t step : {256u, 1024u, 4096u}) {
    // The last character takes the buffer's last two bytes, one of them the
    // NUL's: a read of that buffer stops just before it.
    const std::string value = std::string(step - 2, 'a') + "\xD6\xD0";
    ASSERT_TRUE(app.WriteProfileString("S", "v", value.c_str()));
    EXPECT_EQ(app.GetProfileString("S", "v").str(), value) << step;
  }
}

TEST_F(Profile, ApplicationProfileNeedsAnAbsoluteHomeOrWritesNothing) {
  Env config("XDG_CONFIG_HOME", nullptr);
  const std::string account = AccountHome();
  // The expectations below are built on the account's folder, so it has to be absolute.
  ASSERT_EQ(account.substr(0, 1), "/");
  {
    Env home("HOME", "relative");  // never the working folder
    // An account whose home is "/" must give "/.config" and not "//.config".
    const std::string config = (account == "/" ? "" : account) + "/.config";
    EXPECT_EQ(mfc::ConfigFolder(), config);
    EXPECT_EQ(mfc::AppProfile("Zelvane", "Zelvane").FilePath(), config + "/Zelvane/Zelvane.ini");
  }
  if (geteuid() != 0) GTEST_SKIP() << "becoming a user without an account entry needs the superuser";
  // Without HOME and an account entry no folder is known: not the working
  // folder, not one that every user can write.
  const std::string key = "zelv-no-home-" + std::to_string(getpid());
  EXPECT_TRUE(AsUserWithoutAnEntry([&] {
    // The object is made in the child, after the change of user and without HOME, so it cannot
    // have picked up the folder of the test's own user.
    mfc::AppProfile app(key.c_str(), "t");
    // A plain | runs both writes, where || would skip the second if the first succeeded. Both have
    // to fail for the result to be false.
    const bool wrote = app.WriteProfileString("S", "k", "v") | app.WriteProfileInt("S", "n", 1);
    return !wrote && mfc::ConfigFolder().empty() && app.FilePath().empty() &&
           app.GetProfileString("S", "k", "dflt").str() == "dflt" && app.GetProfileInt("S", "n", 7) == 7u;
  }));
  for (const std::string& shared : {"/tmp/.config/" + key, "/tmp/" + key, key})
    EXPECT_EQ(access(shared.c_str(), F_OK), -1) << shared;
  // Cleans up in case a folder was made after all; the result does not matter, as normally there
  // is nothing to remove.
  std::system(("rm -rf '/tmp/.config/" + key + "'").c_str());
}

TEST_F(Profile, ApplicationProfileSaysWhyItsFolderCannotBeMade) {
  // "Plain" is a regular file, so using it as the config folder makes it impossible to create a
  // folder below it.
  std::ofstream(dir_ + "/Plain") << "a file where the key's folder goes";
  const std::string locked = dir_ + "/locked";
  // The mode 0555 gives nobody the right to write, so an ordinary user cannot make "sub" in it.
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  struct Case {
    const char* what;
    std::string config;
    DWORD error;
  };
  const Case cases[] = {
      {"a file where its folder goes", dir_ + "/Plain", ERROR_PATH_NOT_FOUND},
      {"a folder it may not write in", locked + "/sub", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check is one function that returns its verdict, so it can run here or in a child
    // process. The variable is set inside it, and a wrong error is printed because a child can
    // report no more than true or false.
    const auto refused = [&] {
      Env config("XDG_CONFIG_HOME", c.config.c_str());
      mfc::AppProfile app("Zelvane", "Zelvane");
      SetLastError(ERROR_SUCCESS);
      const bool wrote = app.WriteProfileInt("S", "n", 1);
      // Taken at once, before the printing below could change it.
      const DWORD error = GetLastError();
      if (error != c.error) std::fprintf(stderr, "GetLastError() %lu\n", static_cast<unsigned long>(error));
      return !wrote && error == c.error;
    };
    // The superuser writes anywhere: it tries as another user.
    EXPECT_TRUE(geteuid() == 0 && c.error == ERROR_ACCESS_DENIED ? AsUserWithoutAnEntry(refused) : refused());
  }
}

TEST_F(Profile, ApplicationProfileLivesInTheConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  mfc::AppProfile app("Zelvane", "Zelvane");
  EXPECT_EQ(app.FilePath(), dir_ + "/Zelvane/Zelvane.ini");
  BYTE placement[44];
  // The product is cut to a byte: for i = 7, 259 becomes 3. The bytes include 0 and values above
  // 127, which would suffer if they were treated as text.
  for (int i = 0; i < 44; ++i) placement[i] = static_cast<BYTE>(i * 37);
  ASSERT_TRUE(app.WriteProfileBinary("ZelvaneDlg", "WindowPlacement", placement, sizeof placement));
  BYTE* data = nullptr;
  UINT n = 0;
  ASSERT_TRUE(app.GetProfileBinary("ZelvaneDlg", "WindowPlacement", &data, &n));
  // The array passes to the caller and has to be freed with delete[], which this form of
  // unique_ptr does. It takes over before the later calls reuse data.
  std::unique_ptr<BYTE[]> owned(data);
  ASSERT_EQ(n, 44u);
  EXPECT_EQ(std::memcmp(data, placement, 44), 0);
  // A failed read sets the pointer to null, so a caller does not keep the address of an earlier
  // result.
  EXPECT_FALSE(app.GetProfileBinary("ZelvaneDlg", "missing", &data, &n));
  EXPECT_EQ(data, nullptr);

  // Longer than the largest buffer step of 4096 tried above, so the value has to survive several
  // rounds of reading.
  std::string longText(5000, 'q');
  ASSERT_TRUE(app.WriteProfileString("S", "text", longText.c_str()));
  EXPECT_EQ(app.GetProfileString("S", "text").str(), longText);  // not cut
  EXPECT_EQ(app.GetProfileString("S", "none", "dflt").str(), "dflt");
  ASSERT_TRUE(app.WriteProfileInt("S", "n", -12));
  EXPECT_EQ(static_cast<int>(app.GetProfileInt("S", "n", 0)), -12);
  // Binary values are stored as hex text, so an ordinary string under the key is refused, not
  // decoded in part.
  ASSERT_TRUE(app.WriteProfileString("S", "text", "not hex"));
  EXPECT_FALSE(app.GetProfileBinary("S", "text", &data, &n));
  // A null key removes the whole section S, so "n" is gone as well and the next read gives the
  // default 9.
  ASSERT_TRUE(app.WriteProfileString("S", nullptr, nullptr));
  EXPECT_EQ(app.GetProfileInt("S", "n", 9), 9u);

  EXPECT_EQ(mfc::AppProfile(nullptr, "Tool").FilePath(), dir_ + "/Tool.ini");
  // A '/' in a name, or a name that is just dots, is written with % codes, so it stays one part of
  // the path and cannot lead to another folder.
  EXPECT_EQ(mfc::AppProfile("a/b", "..").FilePath(), dir_ + "/a%2Fb/%2E%2E.ini");
  // A relative folder is ignored and the one under HOME used in its place. The line below needs
  // HOME to be set, since a std::string cannot be built from null, and to be absolute.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(mfc::ConfigFolder(), std::string(std::getenv("HOME")) + "/.config");
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

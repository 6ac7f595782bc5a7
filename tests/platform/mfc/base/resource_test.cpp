// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mfc/afxfile.h"
#include "mfc/afxstr.h"
#include "mfc/resource.h"
#include "wincompat/Sys.h"

namespace {

std::string Bytes(HMODULE h, LPCSTR name, LPCSTR type) {
  HRSRC info = FindResource(h, name, type);
  if (!info) return "<none>";
  const char* p = static_cast<const char*>(LockResource(LoadResource(h, info)));
  return std::string(p, SizeofResource(h, info));
}

// The three successful loads yield one handle and three references. They are given back one by
// one: bare early, again near the end, h last. The stale-handle checks at the end depend on that
// count reaching zero exactly there.
TEST(Resources, ALoadedModuleHandsOverItsTable) {
  HINSTANCE h = LoadLibrary("TestRes.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadLibrary("testres.DLL"), nullptr);  // file names keep their case on this system
  HINSTANCE again = LoadLibrary((wincompat::ProgramDir() + "TestRes.dll").c_str());
  EXPECT_EQ(again, h);  // the same file: the same module, one more reference
  HINSTANCE bare = LoadLibrary("TestRes");  // Windows would add ".dll"
  EXPECT_EQ(bare, h);
  EXPECT_TRUE(FreeLibrary(bare));
  EXPECT_EQ(GetModuleHandle("TestRes.dll"), h);
  EXPECT_EQ(GetModuleHandle(nullptr), AfxGetInstanceHandle());

  // A number may also be written as text after '#': "#300" finds id 300, and type "#10" finds what
  // RT_RCDATA finds, so both cases expect "raw".
  struct Case {
    LPCSTR name, type;
    std::string bytes;
  } cases[] = {
      {MAKEINTRESOURCE(101), RT_STRING, "pack text"},
      {MAKEINTRESOURCE(200), "PNG", std::string("\x89PNG\r\n\x1A\n", 8)},
      {MAKEINTRESOURCE(200), "png", std::string("\x89PNG\r\n\x1A\n", 8)},  // type names without case
      {"LOGO", RT_BITMAP, std::string("\x28\0\0\0\x01\0\0\0", 8)},
      {"#300", RT_RCDATA, "raw"},
      {MAKEINTRESOURCE(300), "#10", "raw"},
      {MAKEINTRESOURCE(999), RT_STRING, "<none>"},   // a missing id
      {MAKEINTRESOURCE(200), RT_BITMAP, "<none>"},   // the id under another type
      {MAKEINTRESOURCE(301), RT_RCDATA, "<none>"},   // an entry without data is left out
  };
  // An integer id is not a readable pointer, so the failure message must not stream it as a
  // string; the literal "id" stands in for it.
  for (const Case& c : cases)
    EXPECT_EQ(Bytes(h, c.name, c.type), c.bytes) << (IS_INTRESOURCE(c.name) ? "id" : c.name);

  char buf[8];
  // The result counts characters without the terminator: "pack text" has 9, and a buffer of 8
  // leaves room for 7 plus the NUL.
  EXPECT_EQ(LoadString(h, 101, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "pack te");
  // A buffer of 4 has 3 bytes for text. The first character takes 2, the second would need bytes 3
  // and 4, so the copy stops at 2 rather than leave half a character.
  EXPECT_EQ(LoadString(h, 102, buf, 4), 2);  // the second character does not fit whole
  EXPECT_STREQ(buf, "\xD6\xD0");
  // A missing id also writes the terminator, so the text of the previous call does not linger in
  // buf.
  EXPECT_EQ(LoadString(h, 999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  CString s;
  EXPECT_TRUE(s.LoadString(h, 102));
  EXPECT_EQ(s.str(), "\xD6\xD0\xCE\xC4");

  // The name is in the 32-bit stdcall spelling: an underscore, the name, then '@' and the argument
  // bytes, 0 here.
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(h, "_TestResAnswer@0"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(h, "Missing"), nullptr);

  char path[4096];
  ASSERT_GT(GetModuleFileName(h, path, sizeof path), 0u);
  // The module was asked for as ".dll", yet the reported path is that of the ".so" file behind it.
  EXPECT_EQ(std::string(path), wincompat::ProgramDir() + "TestRes.so");

  // Two references: the first FreeLibrary keeps the module.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(Bytes(h, MAKEINTRESOURCE(300), RT_RCDATA), "raw");
  // h becomes the resource module just before its last reference goes, so the final check can see
  // the release fall back to the program's instance.
  AfxSetResourceHandle(h);
  EXPECT_TRUE(FreeLibrary(h));
  // Now the handle is stale: everything fails, nothing crashes.
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(FindResource(h, MAKEINTRESOURCE(101), RT_STRING), nullptr);
  EXPECT_EQ(GetProcAddress(h, "TestResAnswer"), nullptr);
  EXPECT_EQ(LoadString(h, 101, buf, sizeof buf), 0);
  EXPECT_EQ(GetModuleHandle("TestRes.dll"), nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());  // the freed module was the resource module
}

TEST(Resources, NoSpecialAnswersAndNoForeignTables) {
  EXPECT_EQ(LoadLibrary("User32.DLL"), nullptr);
  EXPECT_EQ(LoadLibrary("Nothing.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  // A refused resource table does not fail the load: the handle is valid, its resources are not
  // found and its functions still resolve.
  HINSTANCE bad = LoadLibrary("BadRes.dll");  // a table of another version
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(FindResource(bad, MAKEINTRESOURCE(101), RT_STRING), nullptr);
  EXPECT_NE(GetProcAddress(bad, "TestResAnswer"), nullptr);  // still a code library
  EXPECT_TRUE(FreeLibrary(bad));

  // This value did not come from FindResource, so the calls have to reject it without reading
  // through it.
  HRSRC invented = reinterpret_cast<HRSRC>(0x1234);
  EXPECT_EQ(LoadResource(nullptr, invented), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, invented), 0u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  // 3 << 61 sets bits 61 and 62, giving 0x6000000000000000; the shift needs a 64-bit uintptr_t.
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(3) << 61)), nullptr);
  EXPECT_EQ(FindResource(reinterpret_cast<HMODULE>(0x50000), MAKEINTRESOURCE(1), RT_STRING), nullptr);
  EXPECT_FALSE(FreeLibrary(AfxGetInstanceHandle()));  // the program's module stays
}

TEST(Resources, ABareNameIsNotLoadedWhenTheProgramsFolderIsUnknown) {
  // The working folder holds the library, but only the program's folder
  // may supply it.
  const std::string folder = wincompat::ProgramDir();
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  wincompat::SetProgramLinkForTesting("/nonexistent/zelv-program-link");
  HINSTANCE bare = LoadLibrary("TestRes.dll");
  // Read at once, because the next LoadLibrary may change the thread's last error.
  const DWORD error = GetLastError();
  HINSTANCE full = LoadLibrary((folder + "TestRes.dll").c_str());  // a path is that path
  wincompat::SetProgramLinkForTesting("");
  // The working folder belongs to the whole process, so it is put back before the ASSERT on full,
  // which would leave the test early.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(bare, nullptr);
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(FreeLibrary(full));
}

TEST(Resources, TheResourceHandleChoosesWhichModuleAnswers) {
  HINSTANCE program = AfxGetInstanceHandle();
  // This string is not removed at the end of the test, unlike the pack's entries, so other tests
  // in this program should not reuse id 7001 on its module.
  ASSERT_TRUE(mfc::AddStringResource(program, 7001, "from the program"));
  HINSTANCE pack = mfc::CreateResourceModule("Pack");
  ASSERT_TRUE(mfc::AddStringResource(pack, 7001, "from the pack"));
  ASSERT_TRUE(mfc::AddStringResource(pack, 7002, "only in the pack"));
  unsigned char dialog[] = {1, 2, 3};
  ASSERT_TRUE(mfc::AddResource(pack, RT_DIALOG, MAKEINTRESOURCE(161), dialog, sizeof dialog));
  dialog[0] = 9;  // the registry copied the bytes

  CString s;
  ASSERT_TRUE(s.LoadString(7001));
  EXPECT_EQ(s.str(), "from the program");
  ASSERT_TRUE(s.LoadString(7002));  // found further along the search order
  EXPECT_EQ(s.str(), "only in the pack");
  // The program is still the resource module here, but it has no such dialog, so the search goes
  // on to the pack.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(161), RT_DIALOG), pack);

  AfxSetResourceHandle(pack);
  EXPECT_EQ(AfxGetResourceHandle(), pack);
  ASSERT_TRUE(s.LoadString(7001));
  EXPECT_EQ(s.str(), "from the pack");
  // Given an integer id in place of a pointer, the constructor loads that string instead of
  // copying characters.
  EXPECT_EQ(CString(MAKEINTRESOURCE(7001)).str(), "from the pack");
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(7001), RT_STRING), pack);
  EXPECT_EQ(Bytes(pack, MAKEINTRESOURCE(161), RT_DIALOG), std::string("\x01\x02\x03"));
  CString f;
  mfc::AddStringResource(pack, 7003, "%d items");
  // The unsigned 7003u picks the overload that takes a string id; the format text then comes from
  // the resource module.
  f.Format(7003u, 5);
  EXPECT_EQ(f.str(), "5 items");
  // An id that no module holds leaves the string as it was.
  EXPECT_FALSE(s.LoadString(7999));
  EXPECT_EQ(s.str(), "from the pack");
  // ::LoadString with a null module reads the program's own strings.
  char buf[64];
  // The pack is still the resource module, so the program's 16 characters show that this call does
  // not follow that setting.
  EXPECT_EQ(LoadString(nullptr, 7001, buf, sizeof buf), 16);
  EXPECT_STREQ(buf, "from the program");

  // A pointer taken before a replacement stays readable.
  HRSRC info = FindResource(pack, MAKEINTRESOURCE(161), RT_DIALOG);
  const void* old = LockResource(LoadResource(pack, info));
  unsigned char newer[] = {7, 7};
  mfc::AddResource(pack, RT_DIALOG, MAKEINTRESOURCE(161), newer, sizeof newer);
  EXPECT_EQ(std::memcmp(old, "\x01\x02\x03", 3), 0);
  EXPECT_EQ(Bytes(pack, MAKEINTRESOURCE(161), RT_DIALOG), std::string("\x07\x07"));

  AfxSetResourceHandle(program);
  ASSERT_TRUE(s.LoadString(7001));
  EXPECT_EQ(s.str(), "from the program");
  mfc::DestroyResourceModule(pack);
  // Destroying the pack takes its strings out of the search and makes its handle invalid for
  // additions too.
  EXPECT_FALSE(s.LoadString(7002));
  EXPECT_FALSE(mfc::AddStringResource(pack, 1, "stale"));
}

// Four readers look up a string that does not change while this thread creates, selects and
// destroys other modules. A lookup that fails or returns other text counts as a miss.
TEST(Resources, LookupsFromManyThreadsWhileModulesChange) {
  HINSTANCE base = mfc::CreateResourceModule("Shared");
  ASSERT_TRUE(mfc::AddStringResource(base, 8000, "steady"));
  std::atomic<bool> stop{false};
  std::atomic<int> misses{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      CString s;
      while (!stop.load()) {
        if (!s.LoadString(8000) || s != "steady") ++misses;
        // The result is ignored because 8001 comes and goes; the call is there to search the
        // modules while they change.
        AfxFindResourceHandle(MAKEINTRESOURCE(8001), RT_STRING);
      }
    });
  for (int i = 0; i < 200; ++i) {
    HINSTANCE m = mfc::CreateResourceModule("Churn");
    mfc::AddStringResource(m, 8001, "churn");
    // Odd rounds make the new module the resource module, even rounds leave none set. The next
    // line clears it in both cases before the module is destroyed.
    AfxSetResourceHandle(i % 2 ? m : nullptr);
    AfxSetResourceHandle(nullptr);
    mfc::DestroyResourceModule(m);
  }
  // The readers loop until this is set, so it has to precede the joins. The base module is
  // destroyed after them because the readers still need its string.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(misses.load(), 0);
  mfc::DestroyResourceModule(base);
}

}  // namespace

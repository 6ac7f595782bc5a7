// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mfc/afxobj.h"
#include "mfc/resource.h"
#include "mfc/winbase.h"
#include "wincompat/Clock.h"

namespace {

TEST(SystemMetrics, ClassicValuesAndTheSettableScreen) {
  // These are fixed values that do not depend on the real display; an unknown index such as 9999
  // gives 0.
  struct Case {
    int index, value;
  } cases[] = {
      {SM_CYBORDER, 1},    {SM_CXVSCROLL, 16},  {SM_CYVSCROLL, 16}, {SM_CXHSCROLL, 16},   {SM_CYHSCROLL, 16},
      {SM_CYFRAME, 4},     {SM_CXHTHUMB, 16},   {SM_CXEDGE, 2},     {SM_CYEDGE, 2},       {SM_CXSMICON, 16},
      {SM_CYSMICON, 16},   {SM_CXICON, 32},     {SM_CYCAPTION, 19}, {SM_CXDOUBLECLK, 4},  {SM_CYSMCAPTION, 16},
      {SM_CXFIXEDFRAME, 3}, {SM_DBCSENABLED, 1}, {9999, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  // The size is shared by the whole process, and the work area follows it. The later call leaves
  // 1280 by 800 in force for whatever runs next.
  mfc::SetScreenSize(1920, 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  RECT work{};
  EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1920);
  mfc::SetScreenSize(1280, 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);

  UINT v = 0;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, &v, 0));
  EXPECT_EQ(v, 400u);
  EXPECT_TRUE(SystemParametersInfo(SPI_GETMOUSEHOVERWIDTH, 0, &v, 0));
  EXPECT_EQ(v, 4u);
  EXPECT_FALSE(SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, nullptr, 0));
  EXPECT_EQ(GetDoubleClickTime(), 500u);

  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(64, 64, 64));
  // An index outside the table gives 0, which cannot be told apart from black, as RGB(0, 0, 0) is
  // also 0.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(31), 0u);
}

// The fake clock replaces the real one while the scoped object lives, so exact values can be
// expected and no real time is spent waiting.
TEST(Clock, TicksFollowTheClockSeam) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock use(&clock);
  clock.AdvanceMs(5000);
  EXPECT_EQ(mfc::TickMs(), 5000);
  EXPECT_EQ(GetTickCount(), 5000u);
  clock.AdvanceMs(250);
  // Sleep moves the fake clock on instead of blocking: 5000 + 250 + 10 = 5260.
  Sleep(10);
  EXPECT_EQ(GetTickCount(), 5260u);
  // This sets the wall clock that _time32 reads; the tick count is kept apart from it, as the
  // check after Set(0) shows.
  clock.SetSeconds(1700000000);
  std::int32_t stored = 0;
  EXPECT_EQ(_time32(&stored), 1700000000);
  EXPECT_EQ(stored, 1700000000);
  clock.Set(0);  // the wall clock going back does not move the ticks
  EXPECT_EQ(GetTickCount(), 5260u);
  // Added to the 5260 ticks so far, this gives 2^32 + 7. The 32-bit count keeps the remainder 7,
  // the 64-bit one the full value.
  clock.AdvanceMs((1ll << 32) - 5260 + 7);
  EXPECT_EQ(GetTickCount(), 7u);  // wraps as a 32-bit count
  EXPECT_EQ(GetTickCount64(), (1ull << 32) + 7);
}

TEST(GlobalMemory, HandlesAreCheckedAndBlocksBehave) {
  // GHND asks for a movable, zero-filled block, so the handle has to go through GlobalLock to get
  // an address.
  HGLOBAL m = GlobalAlloc(GHND, 16);
  ASSERT_NE(m, nullptr);
  char* p = static_cast<char*>(GlobalLock(m));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 16), std::string(16, '\0'));
  std::strcpy(p, "abc");
  EXPECT_EQ(GlobalHandle(p), m);
  EXPECT_EQ(GlobalReAlloc(m, 64, GMEM_MOVEABLE), nullptr);  // locked: cannot move
  // FALSE is not an error here: it says that the lock count has reached zero. The second call
  // returns FALSE as well, because nothing is locked.
  EXPECT_FALSE(GlobalUnlock(m));
  EXPECT_FALSE(GlobalUnlock(m));  // not locked any more
  // Once unlocked, the block can be resized; its handle stays the same and the old text is kept.
  ASSERT_EQ(GlobalReAlloc(m, 64, GMEM_MOVEABLE), m);
  EXPECT_EQ(GlobalSize(m), 64u);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(m)), "abc");
  GlobalUnlock(m);
  EXPECT_EQ(GlobalFree(m), nullptr);
  // Freed and invented handles fail without touching memory.
  EXPECT_EQ(GlobalLock(m), nullptr);
  EXPECT_EQ(GlobalSize(m), 0u);
  // GlobalFree reports failure by returning the handle and success by returning null, the reverse
  // of most calls here.
  EXPECT_EQ(GlobalFree(m), m);
  HGLOBAL invented = reinterpret_cast<HGLOBAL>(0x1234567);
  EXPECT_EQ(GlobalLock(invented), nullptr);
  EXPECT_EQ(GlobalFree(invented), invented);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);

  // A fixed block's handle is its address.
  HGLOBAL f = GlobalAlloc(GPTR, 8);
  EXPECT_EQ(GlobalLock(f), f);
  EXPECT_EQ(static_cast<char*>(f)[7], 0);
  EXPECT_EQ(GlobalFree(f), nullptr);
}

TEST(DebugOutputAndBeeps, AreRecorded) {
  // The hook is a lambda without captures, so it can reach just static data. Clearing the list
  // first keeps a repeated run in the same process from seeing old rows.
  static std::vector<std::string> seen;
  seen.clear();
  auto old = mfc::SetDebugOutputHook([](const char* t) { seen.push_back(t); });
  OutputDebugString("row one\n");
  // A null text still reaches the hook, as an empty string.
  OutputDebugStringA(nullptr);
  mfc::SetDebugOutputHook(old);
  OutputDebugString("dropped");
  EXPECT_EQ(seen, (std::vector<std::string>{"row one\n", ""}));

  mfc::ResetBeeps();
  MessageBeep(MB_ICONWARNING);
  MessageBeep(MB_OK);
  EXPECT_EQ(mfc::BeepCount(), 2);
  EXPECT_EQ(mfc::LastBeepType(), MB_OK);
}

// Records each box and returns a preset answer. The strings are built straight from the pointers,
// so neither text nor caption may be null on arrival; a null caption has been replaced by the
// default one before Show is called.
struct ScriptedBoxes : mfc::MessageBoxSink {
  struct Box {
    HWND owner;
    std::string text, caption;
    UINT type;
  };
  std::vector<Box> boxes;
  // Differs from what MB_YESNO, MB_OKCANCEL and MB_OK answer by default, so getting IDNO back
  // proves that the sink was asked.
  int answer = IDNO;
  int Show(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override {
    boxes.push_back({owner, text, caption, type});
    return answer;
  }
};

TEST(MessageBoxes, DefaultAnswersAndTheSink) {
  // With no sink set, the answer is the default button, counted from the left: for
  // MB_ABORTRETRYIGNORE, MB_DEFBUTTON2 is Retry. Without such a flag it is the first button.
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mfc::DefaultMessageBoxAnswer(c.type), c.answer) << c.type;
    EXPECT_EQ(MessageBox(nullptr, "question", "caption", c.type), c.answer) << c.type;
  }

  ScriptedBoxes sink;
  mfc::SetMessageBoxSink(&sink);
  mfc::SetDefaultMessageBoxCaption("Zelvane");
  HWND owner = reinterpret_cast<HWND>(0x10);
  EXPECT_EQ(MessageBox(owner, "sure?", nullptr, MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("plain", MB_OKCANCEL), IDNO);
  HINSTANCE mod = mfc::CreateResourceModule("boxes");
  mfc::AddStringResource(mod, 60397, "close?");
  // The box text is looked up by id through the resource handle, so the module must be selected
  // before the call and deselected before it is destroyed.
  AfxSetResourceHandle(mod);
  EXPECT_EQ(AfxMessageBox(60397, MB_YESNO), IDNO);
  AfxSetResourceHandle(nullptr);
  mfc::DestroyResourceModule(mod);
  ASSERT_EQ(sink.boxes.size(), 3u);
  EXPECT_EQ(sink.boxes[0].owner, owner);
  EXPECT_EQ(sink.boxes[0].caption, "Zelvane");
  EXPECT_EQ(sink.boxes[1].text, "plain");
  EXPECT_EQ(sink.boxes[1].type, MB_OKCANCEL);
  EXPECT_EQ(sink.boxes[2].text, "close?");

  // An application handler takes the framework's boxes, not ::MessageBox.
  static std::vector<std::pair<std::string, UINT>> app;
  app.clear();
  mfc::SetAppMessageBoxHandler([](LPCTSTR text, UINT type, UINT id) {
    app.emplace_back(text, id);
    return IDYES;
  });
  EXPECT_EQ(AfxMessageBox("via app", MB_YESNO), IDYES);
  // The sink answers IDNO even to a box that has just an OK button, which shows that the handler
  // was not asked.
  EXPECT_EQ(MessageBox(nullptr, "direct", "c", MB_OK), IDNO);
  mfc::SetAppMessageBoxHandler(nullptr);
  // The sink is a local object and the setter keeps its address, so it is unregistered before the
  // ASSERT that could end the test early.
  mfc::SetMessageBoxSink(nullptr);
  mfc::SetDefaultMessageBoxCaption(nullptr);
  ASSERT_EQ(app.size(), 1u);
  EXPECT_EQ(app[0].first, "via app");

  // An exception reports itself through the same road.
  mfc::SetMessageBoxSink(&sink);
  CResourceException e(FALSE);
  e.ReportError(MB_OK);
  mfc::SetMessageBoxSink(nullptr);
  EXPECT_EQ(sink.boxes.back().text, "A required resource was unavailable.");
}

// Returns an unlocked, movable block that includes the terminating NUL. The caller owns it until
// SetClipboardData accepts it.
HGLOBAL TextBlock(const char* s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(h)), s);
  GlobalUnlock(h);
  return h;
}

// Opens and closes the clipboard itself, so it must not be used to read while the caller expects
// to keep it open. The text is copied out while locked, because the block belongs to the clipboard
// and is not freed here.
std::string ReadText() {
  std::string out;
  if (!OpenClipboard(nullptr)) return "<closed>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Plays the desktop's side of the clipboard: published text becomes what the next Fetch returns,
// and fetches counts requests even when there is nothing to give.
struct Desktop : mfc::ClipboardBridge {
  std::string text;
  bool has = false;
  int fetches = 0;
  std::vector<std::string> published;
  void Publish(const std::string& utf8) override {
    published.push_back(utf8);
    text = utf8;
    has = true;
  }
  bool Fetch(std::string* utf8) override {
    ++fetches;
    if (!has) return false;
    *utf8 = text;
    return true;
  }
};

TEST(Clipboard, StoreRulesAndTheDesktopBridge) {
  HGLOBAL early = TextBlock("x");
  EXPECT_EQ(SetClipboardData(CF_TEXT, early), nullptr);  // not open: the block stays the caller's
  EXPECT_EQ(GlobalFree(early), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL h = TextBlock("\xD6\xD0\xCE\xC4 1");  // GBK "中文 1"
  // On success the clipboard takes over the block, so h is not freed here, unlike the refused one
  // above.
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(ReadText(), "\xD6\xD0\xCE\xC4 1");
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed

  // Another thread cannot open it while this one has it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // -1 is neither TRUE nor FALSE, so a thread that stored nothing would be noticed.
  std::atomic<int> other{-1};
  std::thread([&] { other = OpenClipboard(nullptr); }).join();
  EXPECT_EQ(other.load(), FALSE);
  CloseClipboard();
  std::thread([&] {
    other = OpenClipboard(nullptr);
    // The thread that opened the clipboard also closes it; otherwise this thread could not open it
    // below.
    CloseClipboard();
  }).join();
  EXPECT_EQ(other.load(), TRUE);

  Desktop desk;
  mfc::SetClipboardBridge(&desk);
  // Setting text publishes it in UTF-8 when the clipboard closes.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, TextBlock("\xD6\xD0\xCE\xC4"));
  CloseClipboard();
  ASSERT_EQ(desk.published.size(), 1u);
  EXPECT_EQ(desk.published[0], "\xE4\xB8\xAD\xE6\x96\x87");  // UTF-8 "中文"
  // The desktop's text arrives as GBK, fetched once per opening.
  desk.text = "\xE6\x96\x87 copied";
  desk.fetches = 0;
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE a = GetClipboardData(CF_TEXT);
  HANDLE b = GetClipboardData(CF_TEXT);
  // The second request returns the handle made by the first, so both share one block and the
  // desktop is asked just once.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(a)), "\xCE\xC4 copied");
  GlobalUnlock(a);
  CloseClipboard();
  EXPECT_EQ(desk.fetches, 1);
  EXPECT_EQ(desk.published.size(), 1u);  // reading publishes nothing
  // The bridge is removed before desk goes out of scope, and the checks below then concern the
  // clipboard's own store alone.
  mfc::SetClipboardBridge(nullptr);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // Emptying without setting anything leaves no formats, so the text stored earlier is gone too.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 0);
}

}  // namespace

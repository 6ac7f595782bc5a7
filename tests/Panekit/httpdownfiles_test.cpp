// zelv-sanitize: asan tsan
// Batches of downloads on the worker slots: the URL filter, notification by
// SendMessage in both modes, the five slots, and the destructor cancelling
// running batches (with and without a notification waiting on this thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "Panekit/http/GetHttpData.h"
#include "asyncsock/EventLoop.h"
#include "mfc/afxwin.h"
#include "mfc/testing.h"

using inet_test::HttpTestServer;
using inet_test::Reply;

namespace {

constexpr UINT kNotify = WM_APP + 35;

struct Note {
  DWORD threadId;
  int index;
  SThreadInfo info;  // the slot entry as the handler saw it
  std::vector<SDownDataItem> items;  // the slot's items as the handler saw them
};

// The notification window: records each notification with what the
// handler could read at that moment.
struct Recorder {
  CHttpDownFiles* files = nullptr;
  std::vector<Note> notes;
  std::function<void()> onNote;
};
Recorder* g_recorder = nullptr;

LRESULT CALLBACK NotifyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != kNotify || !g_recorder) return ::DefWindowProc(h, m, w, l);
  Note n{static_cast<DWORD>(w), static_cast<int>(l), {}, {}};
  if (g_recorder->files && g_recorder->files->GetThreadInfo(n.threadId, n.info)) {
    for (int i = 0; i < g_recorder->files->GetItemCount(n.info.index); ++i) {
      SDownDataItem item;
      g_recorder->files->GetItem(n.info.index, i, item);
      n.items.push_back(item);
    }
  }
  g_recorder->notes.push_back(n);
  if (g_recorder->onNote) g_recorder->onNote();
  return 0;
}

class HttpDownFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGetHttpData::SetTimeouts(5'000, 5'000);
    WNDCLASS wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.lpszClassName = "DownNotifyWnd";
    ::RegisterClass(&wc);
    hwnd_ = ::CreateWindowEx(0, "DownNotifyWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_recorder = &rec_;
    server_.Route("/a", Reply::Ok("alpha"));
    server_.Route("/b", Reply::Ok("bravo"));
    server_.Route("/c", Reply::Status(404, "charlie"));
  }
  void TearDown() override {
    g_recorder = nullptr;
    ::DestroyWindow(hwnd_);
    mfc::testing::ResetThread();
    CGetHttpData::SetTimeouts(30'000, 30'000);
  }
  // Handles this thread's messages (the workers' notifications among them)
  // until pred holds; bounded.
  bool PumpUntil(const std::function<bool()>& pred, int passes = 2000) {
    auto loop = asyncsock::EventLoop::Current();
    for (int i = 0; i < passes; ++i) {
      mfc::testing::Pump();
      if (pred()) return true;
      loop->RunOnce(5);
    }
    return pred();
  }
  static void Batch(CHttpDownFiles& files, std::initializer_list<std::string> urls, E_DOWNDATA_TYPE type) {
    CStringArray a;
    for (const auto& u : urls) a.Add(u.c_str());
    files.DownDatas(a, type);
  }

  HttpTestServer server_;
  Recorder rec_;
  HWND hwnd_ = nullptr;
};

TEST_F(HttpDownFilesTest, OnlyHttpUrlsMakeABatchAndItsEndIsNotified) {
  CHttpDownFiles files;
  rec_.files = &files;
  files.SetParam(hwnd_, kNotify, 1, 77);
  Batch(files, {"", "ftp://127.0.0.1/a", server_.Url("/a")}, E_DOWNDATA_BYTES);
  EXPECT_EQ(files.GetNullThreadPos(), 1);  // slot 0 is busy
  ASSERT_TRUE(PumpUntil([&] { return rec_.notes.size() == 1 && files.GetNullThreadPos() == 0; }));
  const Note& n = rec_.notes[0];
  EXPECT_NE(n.threadId, ::GetCurrentThreadId());
  EXPECT_EQ(n.index, 0);
  EXPECT_EQ(n.info.index, 0);  // the handler found the worker's slot
  EXPECT_EQ(n.info.threadId, n.threadId);
  ASSERT_EQ(n.items.size(), 1u);
  EXPECT_EQ(n.items[0].result, 0);
  EXPECT_EQ(n.items[0].data, "alpha");
  // The finished batch stays readable; the worker has given its slot back.
  SThreadInfo info;
  EXPECT_FALSE(files.GetThreadInfo(n.threadId, info));
  std::string data = "x";
  EXPECT_EQ(files.GetFile(data), 1);
  EXPECT_EQ(data, "alpha");
  CString content = "x";
  EXPECT_EQ(files.GetContent(content), 0);  // the item is of the byte kind
  EXPECT_TRUE(content.IsEmpty());
  // A list without any http URL starts nothing.
  Batch(files, {"", "https://127.0.0.1/a", "mailto:x"}, E_DOWNDATA_TEXT);
  EXPECT_EQ(files.GetNullThreadPos(), 0);
  EXPECT_EQ(files.GetItemCount(0), 0);
  mfc::testing::Pump();
  EXPECT_EQ(rec_.notes.size(), 1u);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HttpDownFilesTest, PerItemModeNotifiesEachItemInOrder) {
  CHttpDownFiles files;
  rec_.files = &files;
  files.SetParam(hwnd_, kNotify, 1, 0);
  // Any kind other than 1 is text.
  Batch(files, {server_.Url("/a"), server_.Url("/c"), server_.Url("/b")}, static_cast<E_DOWNDATA_TYPE>(7));
  ASSERT_TRUE(PumpUntil([&] { return rec_.notes.size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Note& n = rec_.notes[i];
    EXPECT_EQ(n.index, i);
    ASSERT_EQ(n.items.size(), 3u);
    // Finished up to this item, the later ones still waiting.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(n.items[k].result, k > i ? 1 : (k == 1 ? 2 : 0));
    EXPECT_EQ(n.items[i].type, E_DOWNDATA_TEXT);
  }
  EXPECT_STREQ(rec_.notes[2].items[2].content, "bravo");
  CString content;
  ASSERT_TRUE(PumpUntil([&] { return files.GetNullThreadPos() == 0; }));
  EXPECT_EQ(files.GetContent(content), 1);
  EXPECT_STREQ(content, "alpha");
}

TEST_F(HttpDownFilesTest, DownDataSwitchesPerItemModeOff) {
  CHttpDownFiles files;
  rec_.files = &files;
  files.SetParam(hwnd_, kNotify, 1, 0);
  files.DownData(server_.Url("/a").c_str(), E_DOWNDATA_TEXT);
  ASSERT_TRUE(PumpUntil([&] { return rec_.notes.size() == 1 && files.GetNullThreadPos() == 0; }));
  // The mode stays off: three items, one notification after the last.
  Batch(files, {server_.Url("/a"), server_.Url("/b"), server_.Url("/c")}, E_DOWNDATA_TEXT);
  ASSERT_TRUE(PumpUntil([&] { return files.GetNullThreadPos() == 0; }));
  mfc::testing::Pump();
  ASSERT_EQ(rec_.notes.size(), 2u);
  const Note& n = rec_.notes[1];
  EXPECT_EQ(n.index, 0);
  ASSERT_EQ(n.items.size(), 3u);
  EXPECT_EQ(n.items[0].result, 0);
  EXPECT_EQ(n.items[1].result, 0);
  EXPECT_EQ(n.items[2].result, 2);
}

TEST_F(HttpDownFilesTest, ASixthBatchFindsNoSlotAndIsIgnored) {
  server_.Route("/gated", Reply().Gate().Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  CHttpDownFiles files;
  rec_.files = &files;
  files.SetParam(hwnd_, kNotify, 0, 0);
  for (int i = 0; i < 5; ++i) {
    Batch(files, {server_.Url("/gated")}, E_DOWNDATA_BYTES);
  }
  EXPECT_EQ(files.GetNullThreadPos(), -1);
  ASSERT_TRUE(server_.WaitForRequests(5));
  Batch(files, {server_.Url("/a")}, E_DOWNDATA_BYTES);
  server_.OpenGate();
  ASSERT_TRUE(PumpUntil([&] { return rec_.notes.size() == 5 && files.GetNullThreadPos() == 0; }));
  mfc::testing::Pump();
  EXPECT_EQ(rec_.notes.size(), 5u);
  EXPECT_EQ(server_.Requests().size(), 5u);  // the sixth never asked
  std::vector<int> slots;
  for (const auto& n : rec_.notes) {
    slots.push_back(n.info.index);
    ASSERT_EQ(n.items.size(), 1u);
    EXPECT_EQ(n.items[0].data, "ok");
  }
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4}));
  // Every slot can be taken again.
  Batch(files, {server_.Url("/b")}, E_DOWNDATA_BYTES);
  ASSERT_TRUE(PumpUntil([&] { return rec_.notes.size() == 6 && files.GetNullThreadPos() == 0; }));
}

TEST_F(HttpDownFilesTest, TheDestructorAbortsRunningBatchesAndNotifiesNoMore) {
  server_.Route("/silent", Reply().Hold());
  auto files = std::make_unique<CHttpDownFiles>();
  files->SetParam(hwnd_, kNotify, 1, 0);
  for (int i = 0; i < 5; ++i) {
    Batch(*files, {server_.Url("/silent"), server_.Url("/a"), server_.Url("/b")}, E_DOWNDATA_BYTES);
  }
  ASSERT_TRUE(server_.WaitForRequests(5));
  files.reset();  // the silent transfers end at once; nothing more is fetched
  mfc::testing::Pump();
  EXPECT_TRUE(rec_.notes.empty());
  EXPECT_EQ(server_.Requests().size(), 5u);
  EXPECT_TRUE(server_.WaitIdle());  // every connection was closed by its worker
}

TEST_F(HttpDownFilesTest, TheDestructorAnswersANotificationWaitingOnItsThread) {
  // The worker notifies right after its item is in; the destructor starts
  // around then, before or while the worker waits for this thread. Either
  // way it must end, with at most that one notification answered.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    rec_.notes.clear();
    auto files = std::make_unique<CHttpDownFiles>();
    rec_.files = files.get();
    files->SetParam(hwnd_, kNotify, 1, 0);
    Batch(*files, {server_.Url("/a"), server_.Url("/b")}, E_DOWNDATA_BYTES);
    SDownDataItem item;
    for (int spin = 0; spin < 2'000'000 && (files->GetItem(0, 0, item), item.result == 1); ++spin)
      std::this_thread::yield();
    ASSERT_EQ(item.result, 0);
    files.reset();
    rec_.files = nullptr;
    mfc::testing::Pump();
    EXPECT_LE(rec_.notes.size(), 1u);
  }
}

TEST_F(HttpDownFilesTest, SlotEntriesAreClearedOnlyInRange) {
  CHttpDownFiles files;
  EXPECT_EQ(files.GetNullThreadPos(), 0);
  files.ClearThreadInfo(-1);
  files.ClearThreadInfo(5);
  SThreadInfo info;
  EXPECT_FALSE(files.GetThreadInfo(0, info));
  std::string data;
  EXPECT_EQ(files.GetFile(data), 0);
  SDownDataItem item;
  EXPECT_FALSE(files.GetItem(0, 0, item));
  EXPECT_FALSE(files.GetItem(5, 0, item));
}

}  // namespace

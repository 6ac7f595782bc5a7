// zelv-sanitize: asan tsan
// Threads: SendMessage across threads (both ways at once), sends to dead
// windows and ended threads, thread messages and CWinThread, and the thread's
// event loop firing sockets and timers inside GetMessage and modal loops.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "asyncsock/EventLoop.h"
#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

class WndThreads : public WndTest {};

// Runs GetMessage on this thread until a WM_QUIT arrives (bounded by the
// other side posting it).
void RunUntilQuit() {
  MSG m;
  // GetMessage returns zero for WM_QUIT, which ends the loop. While it waits, it also runs
  // messages sent from other threads, without returning them here.
  while (::GetMessage(&m, nullptr, 0, 0)) {
    ::TranslateMessage(&m);
    ::DispatchMessage(&m);
  }
}

TEST_F(WndThreads, SendMessageRunsOnTheTargetThreadAndReturnsItsResult) {
  std::thread::id ranOn;
  HWND h = Make(WS_POPUP, 0, 0, 10, 10, nullptr, [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_APP) return false;
    ranOn = std::this_thread::get_id();
    *r = static_cast<LRESULT>(w) * 2;
    return true;
  });
  // Taken before the worker starts, because inside the worker the same call would give the
  // worker's own id.
  const DWORD me = ::GetCurrentThreadId();
  LRESULT got = 0;
  std::thread worker([&] {
    // This blocks until the main thread has run the handler, so got is already set when the quit
    // message is posted.
    got = ::SendMessage(h, WM_APP, 21, 0);
    ::PostThreadMessage(me, WM_QUIT, 0, 0);
  });
  // The loop has to run before the join: the worker waits for this thread to answer its send, and
  // joining first would block both for good.
  RunUntilQuit();
  worker.join();
  EXPECT_EQ(got, 42);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(::GetWindowThreadProcessId(h, nullptr), me);
}

TEST_F(WndThreads, AThreadWaitingInSendMessageHandlesWhatIsSentToIt) {
  // main -> worker's window; the worker's handler sends back to main's window.
  HWND mine = Make(WS_POPUP, 0, 0, 10, 10, nullptr, [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_APP + 1) return false;
    *r = static_cast<LRESULT>(w) + 1;
    return true;
  });
  // The worker hands its window over through this atomic; the main thread spins until it is no
  // longer null.
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // The window procedure can't capture anything, so the main window's handle travels in
      // lParam. This send goes back to a thread that is itself waiting in SendMessage and has to
      // serve it there, or both would wait forever.
      if (m == WM_APP) return ::SendMessage(reinterpret_cast<HWND>(l), WM_APP + 1, w, 0) * 10;
      return ::DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "WorkerWnd";
    ::RegisterClass(&wc);
    // Created inside the worker because a window belongs to the thread that creates it, and its
    // messages run there.
    HWND h = ::CreateWindowEx(0, "WorkerWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    theirs = h;
    MSG m;
    while (!stop) {
      if (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&m);
      else ::WaitMessage();
    }
    ::DestroyWindow(h);
  });
  while (!theirs) std::this_thread::yield();
  // Main's window turns 4 into 5, and the worker's procedure multiplies that by 10.
  EXPECT_EQ(::SendMessage(theirs, WM_APP, 4, reinterpret_cast<LPARAM>(mine)), 50);
  // Set before WM_NULL is posted, so the worker finds it true once it wakes. The other way round
  // it could read false and go back to sleep in WaitMessage.
  stop = true;
  ::PostMessage(theirs, WM_NULL, 0, 0);
  worker.join();
}

TEST_F(WndThreads, SendsToDeadWindowsAndEndedThreadsReturnZeroAtOnce) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  ::DestroyWindow(h);
  EXPECT_EQ(::SendMessage(h, WM_APP, 0, 0), 0);
  HWND left = nullptr;
  std::thread worker([&] {
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "Leftover";
    ::RegisterClass(&wc);
    left = ::CreateWindowEx(0, "Leftover", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  });
  worker.join();  // the thread ends with its window still there
  // Ending the thread has to take its windows with it, so the handle is dead although nobody
  // called DestroyWindow.
  EXPECT_FALSE(::IsWindow(left));
  EXPECT_EQ(::SendMessage(left, WM_APP, 0, 0), 0);
  EXPECT_FALSE(::PostMessage(left, WM_APP, 0, 0));
}

TEST_F(WndThreads, ManySendersAndPostersAtOnce) {
  std::atomic<int> handled{0};
  HWND h = Make(WS_POPUP, 0, 0, 10, 10, nullptr, [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m == WM_APP) {
      handled.fetch_add(1);
      *r = static_cast<LRESULT>(w);
      return true;
    }
    if (m == WM_APP + 1) {
      handled.fetch_add(1);
      return true;
    }
    return false;
  });
  const DWORD me = ::GetCurrentThreadId();
  constexpr int kThreads = 4, kEach = 200;
  std::atomic<int> done{0}, wrong{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < kThreads; ++i) {
    ts.emplace_back([&, i] {
      for (int k = 0; k < kEach; ++k) {
        // Every send carries its own number: k stays below 200, so i * 1000 + k never repeats. An
        // answer given to the wrong sender would show as a mismatch.
        if (::SendMessage(h, WM_APP, static_cast<WPARAM>(i * 1000 + k), 0) != i * 1000 + k) wrong.fetch_add(1);
        ::PostMessage(h, WM_APP + 1, 0, 0);
      }
      // fetch_add returns the old value, so only the last thread to finish sees 3 + 1 == 4 and
      // posts the end signal.
      if (done.fetch_add(1) + 1 == kThreads) ::PostThreadMessage(me, WM_APP + 2, 0, 0);
    });
  }
  MSG m;
  while (::GetMessage(&m, nullptr, 0, 0)) {
    // The signal is posted to the thread and has no window, so it must be caught here and not by
    // dispatching.
    if (m.message == WM_APP + 2) break;
    ::DispatchMessage(&m);
  }
  for (auto& t : ts) t.join();
  // Takes any posted messages still in the queue before counting. The total is 2 * 4 * 200 = 1600,
  // one send and one post per round.
  mt::Pump();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(handled.load(), 2 * kThreads * kEach);
}

// ---- CWinThread ----
std::atomic<int> g_threadState{0};
// Leaves a trace of its life in g_threadState: 1 after the start, 2 after work, 3 at the end. The
// test reads 3 once the thread is gone.
class CWorker : public CWinThread {
  DECLARE_DYNCREATE(CWorker)
 public:
  BOOL InitInstance() override {
    g_threadState = 1;
    // FALSE here would end the thread without ever entering its message loop.
    return TRUE;
  }
  int ExitInstance() override {
    g_threadState = 3;
    return CWinThread::ExitInstance();
  }
  // lParam carries the id of the thread that wants the answer. The global PostThreadMessage is
  // named with :: because CWinThread has a member of the same name.
  void OnWork(WPARAM w, LPARAM l) {
    g_threadState = 2;
    ::PostThreadMessage(static_cast<DWORD>(l), WM_APP + 7, w + 1, 0);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CWorker, CWinThread)
BEGIN_MESSAGE_MAP(CWorker, CWinThread)
  ON_THREAD_MESSAGE(WM_APP + 6, &CWorker::OnWork)
END_MESSAGE_MAP()

TEST_F(WndThreads, AfxBeginThreadRunsAThreadObjectWithItsOwnQueue) {
  g_threadState = 0;
  // Started suspended so that m_bAutoDelete can be cleared before the thread runs; otherwise the
  // object might delete itself while the test still uses it.
  CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CWorker), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  t->m_bAutoDelete = FALSE;
  ASSERT_NE(t->m_nThreadID, 0u);
  EXPECT_NE(t->m_nThreadID, ::GetCurrentThreadId());
  t->ResumeThread();
  ASSERT_TRUE(t->PostThreadMessage(WM_APP + 6, 41, static_cast<LPARAM>(::GetCurrentThreadId())));
  MSG m;
  // The filter lets only the reply through: 41 went out and 42 has to come back.
  ASSERT_TRUE(::GetMessage(&m, nullptr, WM_APP + 7, WM_APP + 7));
  EXPECT_EQ(m.wParam, 42u);
  ASSERT_TRUE(t->PostThreadMessage(WM_QUIT, 0, 0));
  // The wait must come before the state is read and the object deleted, as the thread uses both
  // until it ends.
  EXPECT_TRUE(t->WaitForExit(0xFFFFFFFF));
  EXPECT_EQ(g_threadState.load(), 3);
  delete t;
  // The function form, deleting itself.
  static std::atomic<int> ran;
  // Static, so the pointer given to the thread stays good however late it is read. The value must
  // not be 0, because the test waits for ran to leave 0.
  static int five = 5;
  ran = 0;
  CWinThread* f = AfxBeginThread([](LPVOID p) -> UINT {
    ran = *static_cast<int*>(p);
    return 0;
  }, &five);
  // The pointer is only compared with null and not followed, since the object may already have
  // deleted itself.
  ASSERT_NE(f, nullptr);
  while (!ran) std::this_thread::yield();
  EXPECT_EQ(ran.load(), 5);
}

// The exit code: a WM_QUIT's code, or 0 when the thread's last message was
// anything else (a modal loop's last command must not become the code).
TEST_F(WndThreads, ExitInstanceGivesTheQuitCodeOrZero) {
  // This object starts no thread; it pumps the queue of the thread that runs the test.
  CWinThread here;
  ::PostThreadMessage(::GetCurrentThreadId(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(here.PumpMessage());
  EXPECT_EQ(here.m_msgCur.wParam, static_cast<WPARAM>(IDCANCEL));
  // The last message still has IDCANCEL in its wParam, but as it was not WM_QUIT the code has to
  // be 0.
  EXPECT_EQ(here.ExitInstance(), 0);
  ::PostQuitMessage(7);
  EXPECT_FALSE(here.PumpMessage());
  EXPECT_EQ(here.ExitInstance(), 7);
}

// ---- the event loop inside GetMessage and modal loops ----
class PipeReader : public asyncsock::IoHandler {
 public:
  explicit PipeReader(HWND target) : target_(target) {}
  void OnIoEvent(std::uint32_t) override {
    // The loop below reads until the pipe is empty and ends only because the descriptor was opened
    // with O_NONBLOCK; a blocking one would hang the event loop here.
    char c;
    while (::read(fd, &c, 1) == 1) ::PostMessage(target_, WM_APP + 3, static_cast<WPARAM>(c), 0);
  }
  // Set by the test after construction and closed by the test; the reader does not own it.
  int fd = -1;

 private:
  HWND target_;
};

TEST_F(WndThreads, ASocketFiresInsideGetMessage) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  PipeReader reader(h);
  reader.fd = fds[0];
  auto loop = asyncsock::EventLoop::Current();
  // The loop is given the address of a local reader, so it must be unregistered before the reader
  // and the descriptors go away.
  const auto tok = loop->Register(fds[0], 0x001 /* EPOLLIN */, &reader);
  ASSERT_NE(tok, 0u);
  std::thread writer([&] {
    const char c = 'z';
    ASSERT_EQ(::write(fds[1], &c, 1), 1);
  });
  MSG m;
  ASSERT_TRUE(::GetMessage(&m, nullptr, 0, 0));  // wakes for the descriptor, then takes what it posted
  EXPECT_EQ(m.message, WM_APP + 3);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('z'));
  writer.join();
  loop->Unregister(tok);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(WndThreads, AnEventLoopTimerFiresInsideAModalLoop) {
  CEndsOnApp w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  const HWND h = w.m_hWnd;
  auto loop = asyncsock::EventLoop::Current();
  // The handle is captured by value. The 9 posted as wParam is what the modal loop should return.
  loop->AddTimer(100, false, [h] { ::PostMessage(h, WM_APP, 9, 0); });
  mt::ModalScript script;
  // RunModalLoop blocks, so the clock has to be moved from a step that runs inside it: 150 is past
  // the timer's 100.
  script.Then([] { mt::Advance(150); });
  EXPECT_EQ(w.RunModalLoop(), 9);
  EXPECT_EQ(script.Failures(), 0);
  w.DestroyWindow();
}

}  // namespace

// zelv-sanitize: asan
// The queue: retrieval order, coalescing, timers, translation, hooks,
// posted messages after the current handler, stale handles, re-entrancy.
#include <string>

#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

// Validating and pumping remove the first paint and the creation messages, so a test starts with
// an empty queue. The handler is already active during this, so counters may have to be reset
// afterwards. The window sits at (100, 100) without a border: client coordinates are screen
// coordinates minus 100.
HWND MakeVisible(Handler h = nullptr) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, std::move(h));
  ::ValidateRect(w, nullptr);
  mt::Pump();
  return w;
}

// Takes every ready message, records its number and dispatches it.
std::vector<UINT> Drain() {
  // There is no TranslateMessage here, so a key-down yields no WM_CHAR in the list. Dispatching
  // matters as well: WM_PAINT stays ready until the window is validated, and without that the loop
  // would not end.
  std::vector<UINT> got;
  MSG m;
  while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    got.push_back(m.message);
    ::DispatchMessage(&m);
  }
  return got;
}

class WndMessages : public WndTest {};

TEST_F(WndMessages, RetrievalOrderIsSentPostedInputPaintTimer) {
  HWND w = MakeVisible();
  ::SetFocus(w);
  mt::Pump();
  ::SetTimer(w, 1, 10, nullptr);
  // Moves the clock without running the loop, whereas mt::Advance also takes messages on the way.
  // The sources are made ready in the reverse of the expected order, so the result cannot come
  // from arrival order.
  clock_.Clock().AdvanceMs(20);  // due, but not taken yet
  ::InvalidateRect(w, nullptr, TRUE);
  mt::KeyDown('A');
  ::PostMessage(w, WM_APP, 0, 0);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_APP, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(WndMessages, ThreeInvalidationsGiveOnePaintBeforeTheTimer) {
  int paints = 0;
  RECT painted{};
  HWND w = MakeVisible([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != WM_PAINT) return false;
    ++paints;
    // BeginPaint validates the window. A handler that returned true without it would leave
    // WM_PAINT ready again and again.
    PAINTSTRUCT ps;
    ::BeginPaint(h, &ps);
    painted = ps.rcPaint;
    ::EndPaint(h, &ps);
    return true;
  });
  // MakeVisible may already have painted through this handler.
  paints = 0;
  ::SetTimer(w, 7, 10, nullptr);
  clock_.Clock().AdvanceMs(10);
  RECT a{0, 0, 10, 10}, b{50, 50, 60, 60}, c{5, 20, 15, 30};
  ::InvalidateRect(w, &a, FALSE);
  ::InvalidateRect(w, &b, FALSE);
  ::InvalidateRect(w, &c, FALSE);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_PAINT, WM_TIMER}));
  EXPECT_EQ(paints, 1);
  // The update area is reported as one bounding rectangle: left and top come from a, right and
  // bottom from b, and c lies inside.
  const RECT want{0, 0, 60, 60};
  EXPECT_TRUE(::EqualRect(&painted, &want));
}

TEST_F(WndMessages, TimersOnTheVirtualClock) {
  int fired = 0;
  HWND w = MakeVisible([&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_TIMER) ++fired;
    return m == WM_TIMER;
  });
  // A 200 ms timer fires ten times in two seconds of a pumping loop...
  ASSERT_TRUE(::SetTimer(w, 1, 200, nullptr));
  // 2000 / 200 = 10, since each period that ends is taken before the next one does.
  mt::Advance(2000);
  EXPECT_EQ(fired, 10);
  // ... and once for a loop that was blocked the whole time.
  fired = 0;
  // The clock jumps over ten periods with nobody taking messages. Missed periods do not pile up;
  // the timer is merely due.
  clock_.Clock().AdvanceMs(2000);
  mt::Pump();
  EXPECT_EQ(fired, 1);

  // Setting a running id again restarts its period.
  ::KillTimer(w, 1);
  fired = 0;
  ::SetTimer(w, 2, 200, nullptr);
  // 150 + 150 ms is more than one period since the first SetTimer but not since the second. The
  // final 50 ms complete 200 from the restart.
  mt::Advance(150);
  ::SetTimer(w, 2, 200, nullptr);
  mt::Advance(150);
  EXPECT_EQ(fired, 0);
  mt::Advance(50);
  EXPECT_EQ(fired, 1);

  // KillTimer takes a due WM_TIMER away too.
  fired = 0;
  // The timer is due after 500 ms, but no message has been taken when KillTimer runs, so the pump
  // must find nothing.
  clock_.Clock().AdvanceMs(500);
  EXPECT_TRUE(::KillTimer(w, 2));
  mt::Pump();
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(::KillTimer(w, 2));

  // Periods below 10 ms become 10.
  ::SetTimer(w, 3, 1, nullptr);
  mt::Advance(100);
  // 100 / 10 = 10 calls; a true 1 ms period would have given far more.
  EXPECT_EQ(fired, 10);
}

TEST_F(WndMessages, TimerProceduresAreCalledOnlyForLiveTimers) {
  // A TIMERPROC is a plain function pointer and its lambda can capture nothing, so the counter is
  // static. It is reset on entry because it outlives the test.
  static int calls;
  calls = 0;
  TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
  // Without a window the id passed in is not used; the call returns a new one, which KillTimer
  // needs at the end.
  UINT_PTR id = ::SetTimer(nullptr, 0, 50, proc);
  ASSERT_NE(id, 0u);
  mt::Advance(100);
  EXPECT_EQ(calls, 2);
  // A forged WM_TIMER naming a procedure is not called back.
  MSG m{};
  m.message = WM_TIMER;
  m.wParam = 999;
  m.lParam = reinterpret_cast<LPARAM>(proc);
  ::DispatchMessage(&m);
  EXPECT_EQ(calls, 2);
  ::KillTimer(nullptr, id);
}

TEST_F(WndMessages, PostedCloseRunsAfterTheCurrentHandler) {
  std::vector<std::string> log;
  HWND w = MakeVisible([&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_APP) {
      log.push_back("app begin");
      ::PostMessage(h, WM_CLOSE, 0, 0);
      // Taken after the post and still inside the handler, which shows that posting the close does
      // not destroy the window on the spot.
      log.push_back(::IsWindow(h) ? "app end, alive" : "app end, gone");
      *r = 0;
      return true;
    }
    if (m == WM_CLOSE) log.push_back("close");
    // False lets the default processing of WM_CLOSE destroy the window, as the last check expects.
    return false;
  });
  ::SendMessage(w, WM_APP, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"app begin", "app end, alive"}));
  mt::Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"app begin", "app end, alive", "close"}));
  EXPECT_FALSE(::IsWindow(w));
}

TEST_F(WndMessages, TranslatePostsCharactersAfterTheKeyDownsDispatch) {
  std::vector<UINT> seen;
  HWND w = MakeVisible([&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSCHAR || m == WM_APP) {
      // A character message adds two entries, its number and then the character code, so the case
      // of the letter can be checked.
      seen.push_back(m);
      if (m == WM_CHAR || m == WM_SYSCHAR) seen.push_back(static_cast<UINT>(wp));
    }
    // Gives the character something to overtake: its WM_CHAR must arrive before this WM_APP.
    if (m == WM_KEYDOWN) ::PostMessage(h, WM_APP, 0, 0);
    return m == WM_SYSCHAR;
  });
  ::SetFocus(w);
  mt::Pump();
  // Shift itself makes a WM_KEYDOWN and a WM_APP but no character. The letter then comes as a
  // capital because Shift is still down when it is translated.
  mt::KeyDown(VK_SHIFT);
  mt::Key('A');
  mt::KeyUp(VK_SHIFT);
  mt::Pump();
  // Posted messages come before the next input; the character of a key-down
  // comes before what its handler posted.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_KEYDOWN, WM_APP, WM_KEYDOWN, WM_CHAR, 'A', WM_APP}));
  seen.clear();
  // With Alt held, keys arrive as the system variants. Alt's own key-down is the first entry and
  // has no character; X follows with a lower-case x, since Shift is up again.
  mt::KeyDown(VK_MENU);
  mt::Key('X');
  mt::KeyUp(VK_MENU);
  mt::Pump();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, 'x'}));
}

TEST_F(WndMessages, MouseMovesNotYetTakenAreCoalesced) {
  std::vector<POINT> moves;
  HWND w = MakeVisible([&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_MOUSEMOVE) moves.push_back(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    return false;
  });
  (void)w;
  mt::MouseMove(110, 110);
  mt::MouseMove(120, 115);
  mt::MouseMove(130, 120);
  // The button-down is a barrier: the move after it may not merge with those before it, or the
  // button would seem to have been pressed at another place. Hence two moves, at 130 - 100 = 30
  // and 140 - 100 = 40.
  mt::MouseDown(mt::Button::kLeft, 130, 120);
  mt::MouseMove(140, 125);
  mt::Pump();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].x, 30);  // the last of the three, in client coordinates
  EXPECT_EQ(moves[1].x, 40);
}

TEST_F(WndMessages, FiltersAndNoRemove) {
  HWND w = MakeVisible();
  ::PostMessage(w, WM_APP + 1, 1, 0);
  ::PostMessage(w, WM_APP + 2, 2, 0);
  MSG m;
  // The filter passes over WM_APP + 1, which is ahead in the queue, and PM_NOREMOVE leaves the
  // match in place for the next call to take.
  ASSERT_TRUE(::PeekMessage(&m, nullptr, WM_APP + 2, WM_APP + 2, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_APP + 2);
  ASSERT_TRUE(::PeekMessage(&m, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(::PeekMessage(&m, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE));
  // Zero for both limits admits all message numbers. The message skipped by the earlier filters is
  // still waiting.
  ASSERT_TRUE(::PeekMessage(&m, w, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 1);
  // Thread messages only with the (HWND)-1 filter.
  ::PostThreadMessage(::GetCurrentThreadId(), WM_APP + 3, 0, 0);
  ::PostMessage(w, WM_APP + 4, 0, 0);
  ASSERT_TRUE(::PeekMessage(&m, reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_APP + 3);
  EXPECT_EQ(m.hwnd, nullptr);
}

TEST_F(WndMessages, HooksRunWhenTakenBeforeDispatchAndMayDiscard) {
  // The hook procedures capture nothing, so all they share with the test is static. log points to
  // the local l, so both hooks must be removed before the test returns.
  static std::vector<std::string>* log;
  static LRESULT eat;
  static HHOOK kb, mouse;
  std::vector<std::string> l;
  log = &l;
  eat = 0;
  HWND w = MakeVisible([&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_KEYDOWN) log->push_back("keydown");
    if (m == WM_CHAR) log->push_back("char");
    if (m == WM_LBUTTONDOWN) log->push_back("lbuttondown");
    return false;
  });
  ::SetFocus(w);
  mt::Pump();
  kb = ::SetWindowsHookEx(WH_KEYBOARD, [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
    log->push_back((code == HC_ACTION ? "kb action " : code == HC_NOREMOVE ? "kb noremove " : "kb other ") +
                   std::to_string(wp));
    // eat is both the switch and the answer: a nonzero result discards the key before it is
    // dispatched.
    if (eat) return eat;
    return ::CallNextHookEx(kb, code, wp, lp);
  }, nullptr, ::GetCurrentThreadId());
  mouse = ::SetWindowsHookEx(WH_MOUSE, [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
    auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
    if (wp == WM_LBUTTONDOWN) log->push_back("mouse hit " + std::to_string(mh->wHitTestCode) + " at " + std::to_string(mh->pt.x));
    return ::CallNextHookEx(mouse, code, wp, lp);
  }, nullptr, 0);
  ASSERT_TRUE(kb && mouse);
  MSG m;
  mt::KeyDown('B');
  // Looking without removing already calls the hook, with HC_NOREMOVE. The pump then takes the
  // same key-down and calls it again with HC_ACTION, which gives two entries for one press.
  ASSERT_TRUE(::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  mt::Pump();  // key-down (translated to a character, which no keyboard hook sees)
  mt::KeyUp('B');
  mt::Pump();
  EXPECT_EQ(l, (std::vector<std::string>{"kb noremove 66", "kb action 66", "keydown", "char", "kb action 66"}));
  l.clear();
  eat = 1;
  // One entry is the key-down and one the key-up. The window logs neither a key-down nor a
  // character.
  mt::Key('C');
  mt::Pump();
  EXPECT_EQ(l, (std::vector<std::string>{"kb action 67", "kb action 67"}));  // both discarded
  l.clear();
  // eat is still 1 but concerns the keyboard hook alone. Hit code 1 is HTCLIENT, and the 150 shows
  // that the hook gets screen coordinates; in the client area it would be 50.
  mt::Click(150, 160);
  mt::Pump();
  EXPECT_EQ(l, (std::vector<std::string>{"mouse hit 1 at 150", "lbuttondown"}));
  EXPECT_TRUE(::UnhookWindowsHookEx(kb));
  EXPECT_TRUE(::UnhookWindowsHookEx(mouse));
  // A removed hook handle is no longer valid, so removing it twice fails.
  EXPECT_FALSE(::UnhookWindowsHookEx(kb));
  EXPECT_EQ(::SetWindowsHookEx(WH_CBT, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr, 0), nullptr);
}

TEST_F(WndMessages, StaleHandlesAreAnsweredWithFailureAndCounted) {
  HWND w = MakeVisible();
  ::PostMessage(w, WM_APP, 0, 0);
  ::DestroyWindow(w);
  // The counter is compared with its value at this point and not with zero, as it may already hold
  // earlier drops.
  const auto before = mt::DroppedMessages();
  mt::Pump();  // the message posted before the destruction is dropped
  EXPECT_EQ(mt::DroppedMessages(), before + 1);
  EXPECT_FALSE(::PostMessage(w, WM_APP, 0, 0));
  EXPECT_EQ(::SendMessage(w, WM_APP, 0, 0), 0);
  // Three in all: the queued message dropped by the pump, the refused post and the refused send.
  EXPECT_EQ(mt::DroppedMessages(), before + 3);
  HWND invented = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234567));
  EXPECT_FALSE(::IsWindow(invented));
  EXPECT_FALSE(::ShowWindow(invented, SW_SHOW));
  EXPECT_FALSE(::SetWindowPos(invented, nullptr, 0, 0, 1, 1, 0));
  EXPECT_EQ(::GetParent(invented), nullptr);
  EXPECT_EQ(::GetDC(invented), nullptr);
  EXPECT_EQ(::SetTimer(invented, 1, 10, nullptr), 0u);
  EXPECT_FALSE(::DestroyWindow(invented));
  RECT r;
  EXPECT_FALSE(::GetWindowRect(invented, &r));
}

TEST_F(WndMessages, AQueueHoldsTenThousandPostedMessages) {
  HWND w = MakeVisible();
  // The bound of 20000 in the loop below makes it end even if the queue never refuses a message.
  int posted = 0;
  while (posted < 20000 && ::PostMessage(w, WM_APP, 0, 0)) ++posted;
  EXPECT_EQ(posted, 10000);
  // Thread messages count against the same limit as window messages.
  EXPECT_FALSE(::PostThreadMessage(::GetCurrentThreadId(), WM_APP, 0, 0));
  // Pump returns how many messages it took; emptying the queue makes room for posting again.
  EXPECT_EQ(mt::Pump(), 10000);
  EXPECT_TRUE(::PostMessage(w, WM_APP, 0, 0));
}

TEST_F(WndMessages, ReentrantSendsAndAWindowDestroyedInItsOwnHandler) {
  int depth = 0, maxDepth = 0;
  bool aliveAfterDestroy = true;
  std::vector<UINT> afterDestroy;
  HWND w = MakeVisible([&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_APP) {
      ++depth;
      maxDepth = std::max(maxDepth, depth);
      // The values 0, 1, 2 and 3 nest inside each other, so the depth reaches 4. Each level
      // answers with its own wp, and the outermost send therefore returns 0.
      if (wp < 3) ::SendMessage(h, WM_APP, wp + 1, 0);
      --depth;
      *r = static_cast<LRESULT>(wp);
      return true;
    }
    if (m == WM_APP + 1) {
      ::DestroyWindow(h);
      // The handle is dead as soon as DestroyWindow returns, although this handler is still
      // running. It goes on using its captures, so the handler object must outlive the window
      // until the call is over.
      aliveAfterDestroy = ::IsWindow(h) != FALSE;
      // Still inside: calls on the dead handle fail quietly.
      ::SetWindowText(h, "x");
      ::InvalidateRect(h, nullptr, TRUE);
      *r = 5;
      return true;
    }
    // WM_NCDESTROY re-enters this handler during the DestroyWindow above; a single entry shows
    // that the window was torn down once.
    if (m == WM_NCDESTROY) afterDestroy.push_back(m);
    return false;
  });
  EXPECT_EQ(::SendMessage(w, WM_APP, 0, 0), 0);
  EXPECT_EQ(maxDepth, 4);
  EXPECT_EQ(::SendMessage(w, WM_APP + 1, 0, 0), 5);
  EXPECT_FALSE(aliveAfterDestroy);
  EXPECT_EQ(afterDestroy, std::vector<UINT>{WM_NCDESTROY});
  EXPECT_FALSE(::IsWindow(w));
}

TEST_F(WndMessages, QuitEndsGetMessageAfterThePostedMessages) {
  HWND w = MakeVisible();
  ::PostMessage(w, WM_APP, 0, 0);
  ::PostQuitMessage(3);
  MSG m;
  EXPECT_TRUE(::GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_APP);
  // GetMessage returns zero for WM_QUIT, which ends a normal loop; the exit code 3 arrives in
  // wParam.
  EXPECT_FALSE(::GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WndMessages, ALoopWithNothingScriptedFailsInsteadOfWaiting) {
  std::vector<std::string> failures;
  // Failures go to this callback and are collected, so the expected ones can be counted.
  mt::ModalScript script([&](const char* what) { failures.push_back(what); });
  bool ran = false;
  // The step runs when GetMessage finds the queue empty, and the message it posts is what that
  // same call then returns.
  script.Then([&] {
    ran = true;
    ::PostThreadMessage(::GetCurrentThreadId(), WM_APP, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(::GetMessage(&m, nullptr, 0, 0));
  EXPECT_TRUE(ran);
  EXPECT_EQ(m.message, WM_APP);
  EXPECT_FALSE(::GetMessage(&m, nullptr, 0, 0));  // nothing left: fails, never hangs
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_EQ(script.Failures(), 1);
  // The same for the loops of other layers.
  script.Then([] {});
  // The first call uses up the one scripted step; the second finds none, returns false and adds
  // the second failure.
  EXPECT_TRUE(mfc::ModalIdle());
  EXPECT_FALSE(mfc::ModalIdle());
  EXPECT_EQ(script.Failures(), 2);
}

TEST_F(WndMessages, ThePresentersWaiterReplacesTheLoopsWait) {
  // Static, so the waiter can count without capturing anything.
  static int waits;
  waits = 0;
  mfc::SetIdleWaiter([](int) {
    ++waits;
    ::PostThreadMessage(::GetCurrentThreadId(), WM_APP, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(::GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_APP);
  // One wait is enough, since the waiter posts the message that the loop is waiting for.
  EXPECT_EQ(waits, 1);
  // The call returns the waiter installed before and also removes it, so it does not stay in place
  // after the test.
  EXPECT_EQ(mfc::SetIdleWaiter(nullptr) != nullptr, true);
}

TEST_F(WndMessages, AMessageLeftForADestroyedWindowStillLetsTheLoopWait) {
  // A dialog's end posts a wake-up to it and the dialog is gone before the
  // loop takes it: the next loop must still wait through the waiter.
  static int waits;
  waits = 0;
  mfc::SetIdleWaiter([](int) { ++waits; });
  // Even a look without removal has to drop the message of a dead window. Left in the queue, it
  // would count as work and ModalIdle would return without waiting.
  for (UINT flags : {PM_NOREMOVE, PM_REMOVE}) {
    waits = 0;
    HWND w = MakeVisible();
    ::PostMessage(w, WM_NULL, 0, 0);
    ::DestroyWindow(w);
    MSG m;
    EXPECT_FALSE(::PeekMessage(&m, nullptr, 0, 0, flags)) << flags;  // dropped with its window
    EXPECT_TRUE(mfc::ModalIdle());
    EXPECT_EQ(waits, 1) << "the loop went on without waiting, flags " << flags;
  }
  // Removes the waiter, whose installation would otherwise last beyond this test.
  mfc::SetIdleWaiter(nullptr);
}

}  // namespace

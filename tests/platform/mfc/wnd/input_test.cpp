// zelv-sanitize: asan
// Input and its order rules: focus, the hit-test and cursor sequence,
// capture, double clicks, mouse tracking, disabled windows, key states,
// composed text and activation.
#include <string>

#include "wnd_test_util.h"

using namespace wndtest;
namespace mt = mfc::testing;

namespace {

// The fixture adds nothing to WndTest; it gives these tests a suite of their own, with Make and
// clock_ coming from the base.
class WndInput : public WndTest {};

// One focus message as it arrived. wp holds the other window of the change, and focusDuring is
// sampled inside the handler, so it shows the focus at that moment and not after SetFocus has
// returned.
struct Rec {
  HWND h;
  UINT msg;
  WPARAM wp;
  HWND focusDuring;
};

TEST_F(WndInput, FocusMovesKillBeforeSetAndAHandlerCanRedirectIt) {
  std::vector<Rec> log;
  HWND redirectTo = nullptr;
  Handler spy = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_SETFOCUS || m == WM_KILLFOCUS) log.push_back(Rec{h, m, wp, ::GetFocus()});
    // redirectTo is cleared before the nested SetFocus, because that call sends WM_KILLFOCUS to
    // another window with this same spy. Still set, it would redirect again from there.
    if (m == WM_KILLFOCUS && redirectTo) {
      HWND to = redirectTo;
      redirectTo = nullptr;
      ::SetFocus(to);
    }
    return false;
  };
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, spy);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top, spy);
  HWND c = Make(WS_CHILD | WS_VISIBLE, 40, 0, 10, 10, top, spy);
  ::SetFocus(a);
  // Drops what the first SetFocus(a) logged, so that the indexes below count from the change to b.
  log.clear();
  EXPECT_EQ(::SetFocus(b), a);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].h, a);
  EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(log[0].wp, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(log[0].focusDuring, b);  // already the new window
  EXPECT_EQ(log[1].h, b);
  EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(log[1].wp, reinterpret_cast<WPARAM>(a));
  // b's kill-focus handler moves the focus on to c: a never gets WM_SETFOCUS.
  log.clear();
  // Trace of the next call: the focus becomes a and b is told. b's handler then calls SetFocus(c),
  // which takes the focus from a and gives it to c. Back in the outer call the focus is no longer
  // a, so a gets no WM_SETFOCUS, although it did get a WM_KILLFOCUS.
  redirectTo = c;
  ::SetFocus(a);
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& r : log) seq.emplace_back(r.h, r.msg);
  EXPECT_EQ(seq, (std::vector<std::pair<HWND, UINT>>{{b, WM_KILLFOCUS}, {a, WM_KILLFOCUS}, {c, WM_SETFOCUS}}));
  EXPECT_EQ(::GetFocus(), c);
  // Disabling the focus window takes the focus away; a disabled window cannot take it.
  ::EnableWindow(c, FALSE);
  EXPECT_EQ(::GetFocus(), nullptr);
  // Null is also the previous focus here, so the GetFocus check that follows is what proves the
  // refusal.
  EXPECT_EQ(::SetFocus(c), nullptr);
  EXPECT_EQ(::GetFocus(), nullptr);
}

TEST_F(WndInput, OneHitTestPerMoveThenCursorParentFirstThenTheMouseMessage) {
  std::vector<std::pair<HWND, UINT>> log;
  // Both switches are captured by reference, so one pair of windows serves all three passes of the
  // test.
  bool parentAnswers = false;
  bool childTakesCursor = false;
  HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_SETCURSOR) {
      log.emplace_back(h, m);
      if (parentAnswers) {
        *r = TRUE;
        return true;
      }
    }
    return false;
  });
  // Returning false passes WM_SETCURSOR to the default processing, which asks the parent. So the
  // child sees the message first, but the parent's answer counts before the child's class cursor.
  HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, parent, [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_NCHITTEST || m == WM_SETCURSOR || m == WM_MOUSEMOVE) log.emplace_back(h, m);
    if (m == WM_SETCURSOR && childTakesCursor) {
      *r = TRUE;
      return true;
    }
    return false;
  });
  // Takes the messages left from creating the windows, so that the log starts with the scripted
  // move.
  mt::Pump();
  log.clear();
  // The child covers 50 to 99 in both directions, so this point and the two later ones are inside
  // it.
  mt::MouseMove(60, 60);
  mt::Pump();
  EXPECT_EQ(log, (std::vector<std::pair<HWND, UINT>>{
                     {child, WM_NCHITTEST}, {child, WM_SETCURSOR}, {parent, WM_SETCURSOR}, {child, WM_MOUSEMOVE}}));
  // A child that answers the cursor itself is asked first and alone.
  log.clear();
  childTakesCursor = true;
  mt::MouseMove(61, 60);
  mt::Pump();
  EXPECT_EQ(log, (std::vector<std::pair<HWND, UINT>>{{child, WM_NCHITTEST}, {child, WM_SETCURSOR}, {child, WM_MOUSEMOVE}}));
  // A parent answering TRUE ends the default search: the class cursor is not set.
  childTakesCursor = false;
  parentAnswers = true;
  // The wait cursor serves as a marker: had the default search gone on and set a different class
  // cursor, GetCursor would no longer return this one.
  HCURSOR before = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  (void)before;
  mt::MouseMove(62, 60);
  mt::Pump();
  EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_WAIT));
}

TEST_F(WndInput, CaptureReroutesTheMouseInClientCoordinatesWithoutHitTests) {
  std::vector<std::pair<UINT, POINT>> got;
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  // Hit-test and cursor messages are logged only to show that they do not come: with the capture
  // set, the count below must be exactly the move and the button-up.
  HWND a = Make(WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, top, [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_NCHITTEST || m == WM_SETCURSOR || m == WM_MOUSEMOVE || m == WM_LBUTTONUP)
      got.emplace_back(m, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    return false;
  });
  mt::Pump();
  ::SetCapture(a);
  mt::MouseMove(10, 20);  // outside a
  mt::MouseUp(mt::Button::kLeft, 10, 20);
  mt::Pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, static_cast<UINT>(WM_MOUSEMOVE));
  // The client origin of a is at (100, 100), so the point (10, 20) becomes 10 - 100 = -90 and 20 -
  // 100 = -80. GET_X_LPARAM keeps the sign; LOWORD would give 65446.
  EXPECT_EQ(got[0].second.x, -90);
  EXPECT_EQ(got[0].second.y, -80);
  EXPECT_EQ(got[1].first, static_cast<UINT>(WM_LBUTTONUP));
  // Releasing the button does not end a capture set with SetCapture; ReleaseCapture below does.
  EXPECT_EQ(::GetCapture(), a);
  ::ReleaseCapture();
  EXPECT_EQ(::GetCapture(), nullptr);
}

// One row of the table: two clicks, the second moved right by secondDx pixels after the clock went
// on by gapMs. want is the complete list of button messages for both clicks.
struct ClickCase {
  const char* name;
  LPCSTR cls;
  int secondDx;
  int gapMs;
  bool onCaption;
  std::vector<UINT> want;
};

TEST_F(WndInput, DoubleClicksByClassTimeAndDistance) {
  // A client double click needs the class to ask for it, while the caption reports one for the
  // plain class too. An offset of 2 pixels still pairs the clicks and 3 does not; a gap of 100 ms
  // pairs them and 600 ms does not.
  const std::vector<ClickCase> cases{
      {"dblclks class", "TestWnd", 0, 100, false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"plain class", "TestWndPlain", 0, 100, false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"too slow", "TestWnd", 0, 600, false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"too far", "TestWnd", 3, 100, false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"within 2 px", "TestWnd", 2, 100, false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"caption, plain class", "TestWndPlain", 0, 100, true,
       {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONUP}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UINT> got;
    HWND h = Make(WS_POPUP | WS_VISIBLE | (c.onCaption ? WS_CAPTION : 0), 0, 0, 200, 200, nullptr,
                  [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
                    // Both ranges start at the left button-down, just above the move messages, so
                    // moves caused by the clicks are neither logged nor swallowed.
                    const bool mouse = (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) ||
                                       (m >= WM_NCLBUTTONDOWN && m <= WM_NCMBUTTONDBLCLK);
                    if (mouse) got.push_back(m);
                    return mouse;  // no default processing (no move loop on the caption)
                  },
                  c.cls);
    // y = 8 falls in the caption strip at the top of the window, y = 100 in the client area.
    const int y = c.onCaption ? 8 : 100;
    mt::Click(100, y);
    mt::Pump();
    // The clock moves only here between the two clicks, so the gap is exact and does not depend on
    // the speed of the machine.
    clock_.Clock().AdvanceMs(c.gapMs);
    mt::Click(100 + c.secondDx, y);
    mt::Pump();
    EXPECT_EQ(got, c.want);
    ::DestroyWindow(h);
    // Longer than the 600 ms that is already too slow, so the next row's first click cannot pair
    // with this row's last one.
    clock_.Clock().AdvanceMs(1000);
  }
}

TEST_F(WndInput, HoverFiresOnceAfterTheHoverTimeAndLeaveOnceAlsoOntoAChild) {
  std::vector<UINT> got;
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_MOUSEHOVER || m == WM_MOUSELEAVE) got.push_back(m);
    return false;
  });
  HWND child = Make(WS_CHILD | WS_VISIBLE, 200, 200, 50, 50, top);
  (void)child;
  // A fatal assertion returns only from the lambda, so after a failed TrackMouseEvent the test
  // itself goes on.
  auto track = [&](DWORD flags, DWORD hoverMs) {
    TRACKMOUSEEVENT t{sizeof t, flags, top, hoverMs};
    ASSERT_TRUE(::TrackMouseEvent(&t));
  };
  mt::MouseMove(50, 50);
  mt::Pump();
  // HOVER_DEFAULT means 400 ms here: 399 ms stay silent and one more fires the hover, with the
  // small move in between not restarting the count.
  track(TME_HOVER | TME_LEAVE, HOVER_DEFAULT);
  mt::Advance(399);
  EXPECT_TRUE(got.empty());
  mt::MouseMove(51, 51);  // inside the 4 x 4 hover rectangle: the period goes on
  mt::Pump();
  mt::Advance(1);
  EXPECT_EQ(got, std::vector<UINT>{WM_MOUSEHOVER});
  // The hover request is used up once it fires, but the leave request made in the same call stays
  // armed for the move below.
  mt::Advance(1000);
  EXPECT_EQ(got, std::vector<UINT>{WM_MOUSEHOVER});  // once
  // The child is another window, so moving onto it leaves top even though the point is still
  // within top's rectangle.
  mt::MouseMove(210, 210);  // onto the child
  mt::Pump();
  EXPECT_EQ(got, (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
  mt::MouseMove(50, 50);
  mt::Pump();
  EXPECT_EQ(got.size(), 2u);  // once
  // Hover times 0 and 1 become 10 ms; moving out of the rectangle restarts it.
  got.clear();
  // With a period of 10 ms, 9 ms pass, the move to (60, 60) leaves the rectangle and starts the
  // count anew, and 9 more stay silent: 18 ms in all without a hover. The next millisecond
  // completes the 10.
  track(TME_HOVER, 0);
  mt::Advance(9);
  mt::MouseMove(60, 60);
  mt::Pump();
  mt::Advance(9);
  EXPECT_TRUE(got.empty());
  mt::Advance(1);
  EXPECT_EQ(got, std::vector<UINT>{WM_MOUSEHOVER});
  // Tracking a window the mouse is not over answers with leave at once.
  got.clear();
  // The mouse goes outside before the tracking starts. No leave request is armed at this point, so
  // the move itself logs nothing and the one WM_MOUSELEAVE below answers the new request.
  mt::MouseMove(500, 500);
  mt::Pump();
  track(TME_LEAVE, 0);
  mt::Pump();
  EXPECT_EQ(got, std::vector<UINT>{WM_MOUSELEAVE});
}

TEST_F(WndInput, DisabledWindowsGetNoInput) {
  std::vector<std::pair<HWND, UINT>> got;
  Handler spy = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_LBUTTONDOWN || m == WM_KEYDOWN || m == WM_CANCELMODE || m == WM_ENABLE) got.emplace_back(h, m);
    return false;
  };
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, spy);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, spy);
  ::SetFocus(child);
  ::SetCapture(child);
  mt::Pump();
  got.clear();
  ::EnableWindow(child, FALSE);
  // Both messages are sent from within EnableWindow, so they are in the log without a pump, the
  // cancel before the enable.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{child, WM_CANCELMODE}, {child, WM_ENABLE}}));
  EXPECT_EQ(::GetCapture(), nullptr);  // the default cancel releases it
  EXPECT_EQ(::GetFocus(), nullptr);
  got.clear();
  mt::Click(20, 20);  // the parent gets a click on its disabled child
  // Disabling the child left no focus window, so this key produces no WM_KEYDOWN in the log for
  // either window.
  mt::Key('A');
  mt::Pump();
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{top, WM_LBUTTONDOWN}}));
  got.clear();
  ::EnableWindow(top, FALSE);
  // Disabling top notifies it as well; that entry is dropped so that only the click is judged.
  got.clear();
  mt::Click(100, 100);
  mt::Pump();
  EXPECT_TRUE(got.empty());
}

TEST_F(WndInput, KeyStateFollowsTheQueueAsyncStateTheDevice) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  ::SetFocus(h);
  mt::Pump();
  // The device state changes as soon as the key is injected, the queue's state only when the
  // message is taken. The high bit means down, so a pressed key reads as a negative value.
  mt::KeyDown(VK_SHIFT);
  EXPECT_LT(::GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(::GetKeyState(VK_SHIFT), 0);
  mt::Pump();
  EXPECT_LT(::GetKeyState(VK_SHIFT), 0);
  mt::KeyUp(VK_SHIFT);
  // The key-up is still in the queue, so GetKeyState goes on reporting the key as down until the
  // next pump.
  EXPECT_LT(::GetKeyState(VK_SHIFT), 0);
  mt::Pump();
  EXPECT_GE(::GetKeyState(VK_SHIFT), 0);
  // For a toggle key the low bit holds the on or off state. The second press below turns it off
  // again, so Caps Lock does not stay on after the test.
  mt::Key(VK_CAPITAL);
  mt::Pump();
  EXPECT_EQ(::GetKeyState(VK_CAPITAL) & 1, 1);
  mt::Key(VK_CAPITAL);
  mt::Pump();
}

TEST_F(WndInput, ApplicationActivationReachesDesktopChildrenToo) {
  std::vector<std::pair<HWND, WPARAM>> got;
  Handler spy = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_ACTIVATEAPP) got.emplace_back(h, wp);
    return false;
  };
  HWND top = Make(WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 100, nullptr, spy);
  // A child of the desktop window is told about application activation just like a top-level
  // window; inner, a child of top, is not.
  HWND drop = Make(WS_CHILD, 0, 0, 50, 50, ::GetDesktopWindow(), spy, "TestWnd", WS_EX_TOOLWINDOW);
  HWND inner = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, spy);
  ::ShowWindow(top, SW_SHOW);
  mt::SetAppActive(false);
  mt::SetAppActive(true);
  // Checks that both values reached both windows, but neither their order nor how often they came.
  for (WPARAM active : {TRUE, FALSE}) {
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(top, active)), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(drop, active)), got.end());
  }
  for (auto& g : got) EXPECT_NE(g.first, inner);  // children of windows hear nothing
}

TEST_F(WndInput, ComposedTextArrivesAsImeCharsAndThenBytes) {
  std::vector<UINT> got;
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // The added 0x10000 tells a WM_IME_CHAR from a WM_CHAR in one list; the character itself fits
    // in the low 16 bits.
    if (m == WM_IME_CHAR) got.push_back(0x10000 | static_cast<UINT>(wp));
    if (m == WM_CHAR) got.push_back(static_cast<UINT>(wp));
    return false;
  });
  ::SetFocus(h);
  mt::Compose("中a");
  mt::Pump();
  // The Chinese character is the byte pair D6 D0: one tagged entry 0x1D6D0, then the default
  // processing sends the two bytes as separate WM_CHAR messages. The letter a takes the same path
  // with the single byte 0x61.
  EXPECT_EQ(got, (std::vector<UINT>{0x1D6D0, 0xD6, 0xD0, 0x10061, 0x61}));
}

TEST_F(WndInput, ActivationSequenceAndWindowsThatDoNotActivate) {
  std::vector<std::pair<HWND, UINT>> got;
  Handler spy = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // The message number sits in the low word and its state in the high word. WM_ACTIVATE stores
    // its activation code, so 0x0006 with WA_ACTIVE becomes 0x10006; the other two store 1 for a
    // nonzero wParam.
    if (m == WM_ACTIVATE || m == WM_NCACTIVATE || m == WM_ACTIVATEAPP)
      got.emplace_back(h, m | (m == WM_ACTIVATE ? (LOWORD(wp) << 16) : (wp ? 0x10000 : 0)));
    return false;
  };
  HWND a = Make(WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 100, nullptr, spy);
  HWND b = Make(WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 100, nullptr, spy);
  ::ShowWindow(a, SW_SHOW);
  ASSERT_EQ(::GetActiveWindow(), a);
  // The first activation also activates the application, for every top-level.
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(a, WM_ACTIVATEAPP | 0x10000u)), got.end());
  // b has not been shown yet and hears it all the same.
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(b, WM_ACTIVATEAPP | 0x10000u)), got.end());
  got.clear();
  ::ShowWindow(b, SW_SHOW);
  EXPECT_EQ(::GetActiveWindow(), b);
  // The old window is told first, then the new one, each with its caption message before
  // WM_ACTIVATE. No WM_ACTIVATEAPP appears, since the application stays active.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{a, WM_NCACTIVATE},
                                                      {a, WM_ACTIVATE | (WA_INACTIVE << 16)},
                                                      {b, WM_NCACTIVATE | 0x10000u},
                                                      {b, WM_ACTIVATE | (WA_ACTIVE << 16)}}));
  // The spy returns false, so the default handling of WM_ACTIVATE runs and puts the focus on the
  // window.
  EXPECT_EQ(::GetFocus(), b);
  // Shown without activation, or a tool-window popup: the active window stays.
  HWND c = Make(WS_POPUP, 0, 0, 10, 10, nullptr, spy);
  ::SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  EXPECT_EQ(::GetActiveWindow(), b);
  HWND tip = Make(WS_POPUP, 0, 0, 10, 10, nullptr, spy, "TestWnd", WS_EX_TOOLWINDOW);
  ::ShowWindow(tip, SW_SHOW);
  // The point lies inside both 10 x 10 popups at the origin, and clicking there must not take the
  // activation from b either.
  mt::Click(5, 5);
  mt::Pump();
  EXPECT_EQ(::GetActiveWindow(), b);
  // Another program takes the activation.
  got.clear();
  mt::SetAppActive(false);
  EXPECT_EQ(::GetActiveWindow(), nullptr);
  // A bare WM_ACTIVATEAPP, without 0x10000, is the entry for losing the activation.
  bool sawAppOff = false;
  for (auto& g : got)
    if (g == std::make_pair(a, static_cast<UINT>(WM_ACTIVATEAPP))) sawAppOff = true;
  EXPECT_TRUE(sawAppOff);
  // Destroying the active window activates the next one.
  ::DestroyWindow(c);
  ::DestroyWindow(tip);
  ::SetActiveWindow(b);
  ::DestroyWindow(b);
  // c and tip were destroyed first, so a is the one window of this test left to follow b.
  EXPECT_EQ(::GetActiveWindow(), a);
}

TEST_F(WndInput, WheelGoesToTheFocusAndUpToItsParents) {
  std::vector<std::pair<HWND, short>> got;
  // Answering true ends the message here, so top logs it once.
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m == WM_MOUSEWHEEL) {
      got.emplace_back(h, GET_WHEEL_DELTA_WPARAM(wp));
      *r = 0;
      return true;
    }
    return false;
  });
  // Made without a handler, so the default processing of the focused child passes the wheel up to
  // top.
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  ::SetFocus(child);
  mt::Wheel(-120, 200, 200);
  mt::Pump();
  EXPECT_EQ(got, (std::vector<std::pair<HWND, short>>{{top, -120}}));
}

}  // namespace

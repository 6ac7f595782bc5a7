// zelv-sanitize: asan
// The scroll-bar control and the scroll-bar functions, and the up-down
// control: values, the mouse's scroll codes on the virtual clock, the
// up-down click order with its buddy, vetoes, wrapping and reflection.
#include "ctl_test_util.h"

namespace ctltest {
namespace {

namespace mt = mfc::testing;

class ScrollTest : public CtlTest {
 protected:
  static std::vector<std::pair<UINT, int>> Scrolls(const Parent& p, UINT msg = WM_VSCROLL) {
    std::vector<std::pair<UINT, int>> r;
    for (const Note& n : p.notes)
      if (n.msg == msg) r.push_back({n.code, n.id});
    return r;
  }
};

TEST_F(ScrollTest, ValuesClampAsScrollInfoSays) {
  Parent p;
  HWND sb = Make(WC_SCROLLBAR, "", SBS_VERT | SBS_LEFTALIGN, 10, 10, 100, 200, p.hwnd, 1);
  RECT r{};
  ::GetWindowRect(sb, &r);
  EXPECT_EQ(r.right - r.left, ::GetSystemMetrics(SM_CXVSCROLL));  // the standard width at the left edge
  EXPECT_EQ(r.left, 10);
  struct Row {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int gotPos;
    UINT gotPage;
  };
  for (const Row& w : {Row{SIF_ALL, 0, 100, 10, 50, 50, 10}, Row{SIF_POS, 0, 0, 0, 200, 91, 10},
                       Row{SIF_POS, 0, 0, 0, -5, 0, 10}, Row{SIF_PAGE, 0, 0, 500, 0, 0, 101},
                       Row{SIF_RANGE, 10, 5, 0, 0, 10, 1}}) {
    SCROLLINFO si{sizeof si, w.mask, w.min, w.max, w.page, w.pos, 0};
    EXPECT_EQ(::SetScrollInfo(sb, SB_CTL, &si, TRUE), w.gotPos);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(sb, SB_CTL, &got));
    EXPECT_EQ(got.nPos, w.gotPos);
    EXPECT_EQ(got.nPage, w.gotPage);
  }
  ::SetScrollRange(sb, SB_CTL, 0, 50, TRUE);
  EXPECT_EQ(::SetScrollPos(sb, SB_CTL, 20, TRUE), 10);
  EXPECT_EQ(::GetScrollPos(sb, SB_CTL), 20);
  int lo = -1, hi = -1;
  EXPECT_TRUE(::GetScrollRange(sb, SB_CTL, &lo, &hi));
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 50));
  // A window's own bars keep their values too.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 3, 8, 0};
  EXPECT_EQ(::SetScrollInfo(p.hwnd, SB_HORZ, &si, FALSE), 7);
  EXPECT_EQ(::GetScrollPos(p.hwnd, SB_HORZ), 7);
  EXPECT_EQ(::GetScrollPos(p.hwnd, SB_VERT), 0);
  EXPECT_EQ(::GetScrollInfo(nullptr, SB_VERT, &si), FALSE);
}

// Arrows and the shaft repeat while held; the thumb tracks; every release
// ends with SB_ENDSCROLL; the bar never moves itself.
TEST_F(ScrollTest, MouseScrollCodes) {
  Parent p;
  HWND sb = Make(WC_SCROLLBAR, "", SBS_VERT, 10, 10, 16, 200, p.hwnd, 1);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
  ::SetScrollInfo(sb, SB_CTL, &si, TRUE);
  // The down arrow, held for 400 + 100 + 100 ms: a line at once and three repeats.
  mt::MouseDown(mt::Button::kLeft, 18, 200);
  mt::Pump();
  mt::Advance(400);
  mt::Advance(100);
  mt::Advance(100);
  mt::MouseUp(mt::Button::kLeft, 18, 200);
  mt::Pump();
  EXPECT_EQ(Scrolls(p), (std::vector<std::pair<UINT, int>>{
                            {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(p.notes.back().from, sb);
  p.Clear();
  // The shaft below the thumb: a page.
  mt::Click(18, 150);
  mt::Pump();
  EXPECT_EQ(Scrolls(p), (std::vector<std::pair<UINT, int>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  p.Clear();
  // The thumb (shaft 26..194, thumb 16 pixels at the top): dragged 76 pixels.
  mt::MouseDown(mt::Button::kLeft, 18, 40);
  mt::MouseMove(18, 116);
  mt::MouseUp(mt::Button::kLeft, 18, 116);
  mt::Pump();
  EXPECT_EQ(Scrolls(p), (std::vector<std::pair<UINT, int>>{{SB_THUMBTRACK, 46}, {SB_THUMBPOSITION, 46}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(::GetScrollPos(sb, SB_CTL), 0);
  Snapshot("scrollbar");
  // Keys while focused.
  p.Clear();
  ::SetFocus(sb);
  mt::Key(VK_DOWN);
  mt::Key(VK_HOME);
  mt::Pump();
  EXPECT_EQ(Scrolls(p), (std::vector<std::pair<UINT, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_TOP, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(::SendMessage(sb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

// A click on an up-down arrow: UDN_DELTAPOS first, then the position, then the
// buddy's text, then WM_VSCROLL; the release ends with SB_ENDSCROLL.
TEST_F(ScrollTest, UpDownClickOrder) {
  Parent p;
  HWND buddy = Make(WC_EDIT, "", 0, 10, 10, 60, 20, p.hwnd, 1);
  HWND ud = Make(UPDOWN_CLASS, "", UDS_SETBUDDYINT, 70, 10, 16, 20, p.hwnd, 2);
  EXPECT_EQ(::SendMessage(ud, UDM_GETRANGE, 0, 0), MAKELRESULT(0, 100));
  ::SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  ::SendMessage(ud, UDM_SETRANGE32, 0, 10);
  EXPECT_EQ(::SendMessage(ud, UDM_SETPOS32, 0, 5), 0);
  EXPECT_EQ(Text(buddy), "5");
  std::string buddyAtDelta;
  int delta = 0, pos = -1;
  p.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) {
      auto* nm = reinterpret_cast<NMUPDOWN*>(l);
      buddyAtDelta = Text(buddy);
      delta = nm->iDelta;
      pos = nm->iPos;
    }
    return false;
  };
  p.Clear();
  mt::Click(78, 13);  // the upper half: up
  mt::Pump();
  EXPECT_EQ(buddyAtDelta, "5");
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(delta, 1);
  std::vector<std::pair<UINT, UINT>> order;
  for (const Note& n : p.notes)
    if (n.msg != WM_CTLCOLOREDIT) order.push_back({n.msg, n.code});
  EXPECT_EQ(order, (std::vector<std::pair<UINT, UINT>>{{WM_NOTIFY, UDN_DELTAPOS},
                                                       {WM_COMMAND, EN_UPDATE},
                                                       {WM_COMMAND, EN_CHANGE},
                                                       {WM_VSCROLL, SB_THUMBPOSITION},
                                                       {WM_VSCROLL, SB_ENDSCROLL}}));
  EXPECT_EQ(Scrolls(p).front(), std::make_pair(UINT{SB_THUMBPOSITION}, 6));
  EXPECT_EQ(Text(buddy), "6");
  // The buddy's text is the position: a typed number is read back.
  ::SetWindowText(buddy, "3");
  EXPECT_EQ(::SendMessage(ud, UDM_GETPOS, 0, 0), MAKELRESULT(3, 0));
  ::SetWindowText(buddy, "x");
  EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(::SendMessage(ud, UDM_GETPOS, 0, 0))), 1);
  // A veto keeps everything.
  ::SetWindowText(buddy, "3");
  p.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) {
      *r = 1;
      return true;
    }
    return false;
  };
  p.Clear();
  mt::Click(78, 26);  // down
  mt::Pump();
  EXPECT_EQ(Text(buddy), "3");
  EXPECT_EQ(Scrolls(p), (std::vector<std::pair<UINT, int>>{{SB_ENDSCROLL, 3}}));
}

TEST_F(ScrollTest, UpDownEndsWrapAndSixteenBitPositions) {
  Parent p;
  struct Row {
    DWORD style;
    int start;
    bool up;
    int end;
  };
  for (const Row& r : {Row{0, 10, true, 10}, Row{UDS_WRAP, 10, true, 0}, Row{0, 0, false, 0},
                       Row{UDS_WRAP, 0, false, 10}, Row{0, 4, false, 3}}) {
    HWND ud = Make(UPDOWN_CLASS, "", r.style, 100, 10, 16, 20, p.hwnd, 3);
    ::SendMessage(ud, UDM_SETRANGE32, 0, 10);
    ::SendMessage(ud, UDM_SETPOS32, 0, r.start);
    mt::Click(108, r.up ? 13 : 26);
    mt::Pump();
    EXPECT_EQ(::SendMessage(ud, UDM_GETPOS32, 0, 0), r.end) << r.style << " " << r.start << " " << r.up;
    ::DestroyWindow(ud);
  }
  HWND ud = Make(UPDOWN_CLASS, "", 0, 100, 10, 16, 20, p.hwnd, 3);
  ::SendMessage(ud, UDM_SETRANGE, 0, MAKELPARAM(300, 0));  // upper 300, lower 0
  EXPECT_EQ(::SendMessage(ud, UDM_SETPOS, 0, MAKELPARAM(250, 0)), 0);
  EXPECT_EQ(::SendMessage(ud, UDM_GETPOS, 0, 0), MAKELRESULT(250, 0));
  EXPECT_EQ(::SendMessage(ud, UDM_SETPOS, 0, MAKELPARAM(999, 0)), 250);
  EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(::SendMessage(ud, UDM_GETPOS, 0, 0))), 300);
  // Held: a step now, one at 400 ms, then every 100 ms.
  ::SendMessage(ud, UDM_SETPOS32, 0, 0);
  mt::MouseDown(mt::Button::kLeft, 108, 13);
  mt::Pump();
  mt::Advance(350);
  EXPECT_EQ(::SendMessage(ud, UDM_GETPOS32, 0, 0), 1);
  mt::Advance(200);
  EXPECT_EQ(::SendMessage(ud, UDM_GETPOS32, 0, 0), 3);
  mt::MouseUp(mt::Button::kLeft, 108, 13);
  mt::Pump();
}

// UDS_AUTOBUDDY takes the control made just before it, whether its maker
// leaves it on top or moves each control to the bottom as a dialog does;
// UDS_ALIGNRIGHT puts it at the buddy's right edge.
TEST_F(ScrollTest, UpDownAutoBuddyAndAlignment) {
  Parent p;
  HWND first = Make(WC_EDIT, "", 0, 10, 40, 80, 20, p.hwnd, 1);
  HWND edit = Make(WC_EDIT, "7", 0, 10, 10, 80, 20, p.hwnd, 2);
  HWND ud = Make(UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 16, 10, p.hwnd, 3);
  EXPECT_EQ(reinterpret_cast<HWND>(::SendMessage(ud, UDM_GETBUDDY, 0, 0)), edit);
  RECT e{}, u{};
  ::GetWindowRect(edit, &e);
  ::GetWindowRect(ud, &u);
  EXPECT_EQ(e.right - e.left, 64);
  EXPECT_EQ(u.left, e.right);
  EXPECT_EQ(u.bottom - u.top, 20);
  // Dialog order: each control moved to the bottom once made.
  HWND a = Make(WC_EDIT, "", 0, 10, 100, 80, 20, p.hwnd, 4);
  ::SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND b = Make(WC_EDIT, "", 0, 10, 130, 80, 20, p.hwnd, 5);
  ::SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HWND ud2 = Make(UPDOWN_CLASS, "", UDS_AUTOBUDDY, 0, 0, 16, 20, p.hwnd, 6);
  ::SetWindowPos(ud2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  mt::Pump();
  EXPECT_EQ(reinterpret_cast<HWND>(::SendMessage(ud2, UDM_GETBUDDY, 0, 0)), b);
  (void)first;
}

// UDN_DELTAPOS reflected with _EX: the control sees it first, the parent still
// gets it; a nonzero answer of either vetoes.
class NumberSpin : public CSpinButtonCtrl {
 public:
  int seen = 0;

 protected:
  BOOL OnDeltaPos(NMHDR* n, LRESULT* r) {
    ++seen;
    *r = 0;
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(NumberSpin, CSpinButtonCtrl)
  ON_NOTIFY_REFLECT_EX(UDN_DELTAPOS, &NumberSpin::OnDeltaPos)
END_MESSAGE_MAP()

class SpinHost : public CWnd {
 public:
  int seen = 0;

 protected:
  void OnDelta(NMHDR*, LRESULT* r) {
    ++seen;
    *r = 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SpinHost, CWnd)
  ON_NOTIFY(UDN_DELTAPOS, 8, &SpinHost::OnDelta)
END_MESSAGE_MAP()

TEST_F(ScrollTest, UpDownReflectedSoThatTheParentStillHearsIt) {
  SpinHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  NumberSpin spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE, CRect(10, 10, 26, 40), &host, 8));
  spin.SetRange32(0, 100);
  spin.SetPos32(50);
  mt::Click(18, 15);
  mt::Pump();
  EXPECT_EQ(spin.seen, 1);
  EXPECT_EQ(host.seen, 1);
  EXPECT_EQ(spin.GetPos32(), 51);
  int lo = 0, hi = 0;
  spin.GetRange32(lo, hi);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 100));
  host.DestroyWindow();
}

}  // namespace
}  // namespace ctltest

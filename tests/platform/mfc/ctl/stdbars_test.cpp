// The standard bars of a window made live: arrows (once and held), the
// thumb dragged past the 16 bits of WM_VSCROLL, the horizontal bar.
#include "ctl_test_util.h"
#include "mfc/afxctl_stdbars.h"

namespace ctltest {
namespace {

namespace mt = mfc::testing;

struct Scrolled {
  UINT msg;
  UINT code;
};

mfc::StandardBars* g_bars = nullptr;
std::vector<Scrolled>* g_heard = nullptr;

LRESULT CALLBACK BarsProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  if (g_bars && g_bars->Handle(h, m, w, l, &r)) return r;
  if (m == WM_VSCROLL || m == WM_HSCROLL) {
    const int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
    g_heard->push_back({m, LOWORD(w)});
    // The window moves its own position, as a window with bars does.
    int pos = ::GetScrollPos(h, bar);
    if (LOWORD(w) == SB_LINEDOWN) ++pos;
    if (LOWORD(w) == SB_PAGEDOWN) pos += 100;
    if (LOWORD(w) == SB_THUMBTRACK || LOWORD(w) == SB_THUMBPOSITION) pos = g_bars->TrackPos(bar);
    if (pos >= 0) ::SetScrollPos(h, bar, pos, TRUE);
    return 0;
  }
  return ::DefWindowProc(h, m, w, l);
}

class StandardBarsTest : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    g_bars = &bars_;
    g_heard = &heard_;
    WNDCLASS wc{};
    wc.lpfnWndProc = BarsProc;
    wc.lpszClassName = "StdBarsTest";
    ::RegisterClass(&wc);
    hwnd_ = ::CreateWindowEx(0, "StdBarsTest", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 200,
                             nullptr, nullptr, nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 199999, 100, 0, 0};
    ::SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    ::SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    mt::Pump();
    cx_ = ::GetSystemMetrics(SM_CXVSCROLL);
    cy_ = ::GetSystemMetrics(SM_CYHSCROLL);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    g_bars = nullptr;
    CtlTest::TearDown();
  }
  int Count(UINT msg, UINT code) const {
    int n = 0;
    for (const Scrolled& s : heard_) n += s.msg == msg && s.code == code;
    return n;
  }
  mfc::StandardBars bars_;
  std::vector<Scrolled> heard_;
  HWND hwnd_ = nullptr;
  int cx_ = 0, cy_ = 0;
};

TEST_F(StandardBarsTest, ArrowClickedOnceAndHeld) {
  // The down arrow sits at the bottom of the vertical bar, above the corner.
  const int x = 200 - cx_ / 2, y = 200 - cy_ - 3;
  mt::Click(x, y);
  mt::Pump();
  EXPECT_EQ(Count(WM_VSCROLL, SB_LINEDOWN), 1);
  EXPECT_EQ(Count(WM_VSCROLL, SB_ENDSCROLL), 1);
  EXPECT_EQ(::GetScrollPos(hwnd_, SB_VERT), 1);
  heard_.clear();
  mt::MouseDown(mt::Button::kLeft, x, y);
  mt::Advance(mfc::ctl::kRepeatDelay + 3 * mfc::ctl::kRepeatPeriod);
  mt::MouseUp(mt::Button::kLeft, x, y);
  mt::Advance(1000);
  EXPECT_EQ(Count(WM_VSCROLL, SB_LINEDOWN), 5);  // the press, the first repeat, three more
  EXPECT_EQ(Count(WM_VSCROLL, SB_ENDSCROLL), 1);
  EXPECT_FALSE(bars_.Pressing());
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(StandardBarsTest, ThumbDraggedPastSixteenBits) {
  // The thumb starts right below the up arrow.
  const int x = 200 - cx_ / 2, top = cy_ + 2, bottom = 200 - cy_ - cy_ - 1;
  mt::MouseDown(mt::Button::kLeft, x, top);
  mt::MouseMove(x, bottom);
  mt::Pump();
  EXPECT_GT(bars_.TrackPos(SB_VERT), 65535);
  EXPECT_EQ(bars_.TrackPos(SB_HORZ), -1);
  EXPECT_GE(Count(WM_VSCROLL, SB_THUMBTRACK), 1);
  mt::MouseUp(mt::Button::kLeft, x, bottom);
  mt::Pump();
  EXPECT_EQ(Count(WM_VSCROLL, SB_THUMBPOSITION), 1);
  EXPECT_GT(::GetScrollPos(hwnd_, SB_VERT), 65535);
  EXPECT_EQ(bars_.TrackPos(SB_VERT), -1);
}

TEST_F(StandardBarsTest, HorizontalPageClick) {
  // Right of the thumb in the horizontal bar's shaft.
  mt::Click(200 - cx_ - cx_ - 10, 200 - cy_ / 2);
  mt::Pump();
  EXPECT_EQ(Count(WM_HSCROLL, SB_PAGEDOWN), 1);
  EXPECT_EQ(Count(WM_VSCROLL, SB_PAGEDOWN), 0);
  EXPECT_EQ(::GetScrollPos(hwnd_, SB_HORZ), 100);
}

}  // namespace
}  // namespace ctltest

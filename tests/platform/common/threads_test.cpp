// zelv-sanitize: asan tsan
// Skinned controls on two user-interface threads at once: the scroll bars'
// shared table of repeat timers, the built-in schemes read for the first
// time from both, and the per-thread fallbacks of popups.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/ColorFontSetting.h"
#include "common/CommScrollCtrl.h"
#include "mfc/afxwin.h"
#include "mfc/testing.h"

namespace mt = mfc::testing;

namespace {

class CHost : public CWnd {
 public:
  CCommScrollCtrl bar;
  int notes = 0;

 protected:
  void OnLButtonDown(UINT f, CPoint p) { bar.OnLButtonDown(f, p); }
  void OnLButtonDblClk(UINT f, CPoint p) { bar.OnLButtonDblClk(f, p); }  // a quick second press
  void OnLButtonUp(UINT f, CPoint p) { bar.OnLButtonUp(f, p); }
  void OnVScroll(UINT, UINT, CScrollBar*) { ++notes; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHost, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

// Presses and releases a bar's arrow `rounds` times on this thread; the
// number of notifications seen (-1 when the window cannot be made). *face
// gets a colour of a built-in scheme, read first from both threads.
int PressRounds(int left, int rounds, COLORREF* face) {
  mt::ResetThread();
  *face = common::BuiltInScheme(7).colors[common::kClrFace];
  CHost host;
  if (!host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, left, 0, 100, 200, nullptr, nullptr)) return -1;
  host.bar.Create(common::kScrollVert | WS_VISIBLE, CRect(80, 0, 97, 180), &host, &host);
  host.bar.SetTotalSize(100);
  host.bar.SetPageSize(10);
  for (int i = 0; i < rounds; ++i) {
    mt::MouseMove(left + 88, 175);
    mt::MouseDown(mt::Button::kLeft, left + 88, 175);
    mt::Pump();
    mt::MouseUp(mt::Button::kLeft, left + 88, 175);
    mt::Pump();
  }
  const int notes = host.notes;
  host.DestroyWindow();
  mt::ResetThread();
  return notes;
}

TEST(CommonThreads, BarsOnTwoThreadsShareTheTimerTable) {
  COLORREF faceThere = 0, faceHere = 0;
  std::atomic<int> other{0};
  std::thread t([&] { other = PressRounds(400, 200, &faceThere); });
  const int mine = PressRounds(0, 200, &faceHere);
  t.join();
  EXPECT_EQ(faceHere, faceThere);
  // A line request and the end of the press, each round.
  EXPECT_EQ(mine, 400);
  EXPECT_EQ(other.load(), 400);
}

}  // namespace

// zelv-sanitize: asan
// Resize support: anchored controls follow the window's growth by their
// anchors; the minimum size and the size grip.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "mfc/testing.h"
#include "xtp/XTPResize.h"

namespace mt = mfc::testing;

namespace {

// Checks CXTPResize on a plain popup window of 200 x 100, whose child controls are found again by
// id. Each test binds a resizer to the window, calls Init at the starting size, then resizes the
// window and calls Size by hand, since the plain CWnd has no handler that would do so. Control
// rectangles are compared in the parent's client coordinates.
class XtpResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    ASSERT_TRUE(wnd_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  }
  void TearDown() override {
    wnd_.DestroyWindow();
    mt::ResetThread();
  }
  HWND Child(int id, const RECT& r) {
    // For a child window the menu argument carries the control id, which GetDlgItem later looks
    // up.
    return ::CreateWindowEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, wnd_.GetSafeHwnd(),
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  }
  CRect RectOf(int id) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(wnd_.GetSafeHwnd(), id), &r);
    ::MapWindowPoints(nullptr, wnd_.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  mt::VirtualClock clock_;
  CWnd wnd_;
};

TEST_F(XtpResizeTest, ControlsFollowTheirAnchors) {
  struct Case {
    // tl moves the left and top edges, br the right and bottom. A centre or middle anchor takes
    // half the growth: in the last case left is 10 + 50 = 60 and bottom is 30 + 20 = 50.
    XTP_RESIZEPOINT tl, br;
    CRect after;  // from (10, 10, 50, 30) when the window grows by 100 x 40
  };
  const Case cases[] = {
      {XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT, {10, 10, 50, 30}},
      {XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT, {10, 10, 150, 70}},
      {XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT, {110, 10, 150, 30}},
      {XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT, {10, 50, 150, 70}},
      {XTP_ANCHOR_TOPCENTER, XTP_ANCHOR_MIDDLECENTER, {60, 10, 100, 50}},
  };
  CXTPResize resize(&wnd_);
  int id = 100;
  for (const Case& c : cases) {
    Child(id, CRect(10, 10, 50, 30));
    ASSERT_TRUE(resize.SetResize(id, c.tl, c.br));
    ++id;
  }
  // No child has id 999, so there is nothing to anchor.
  EXPECT_FALSE(resize.SetResize(999, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPLEFT));
  resize.Init();
  wnd_.SetWindowPos(nullptr, 0, 0, 300, 140, SWP_NOMOVE | SWP_NOZORDER);
  resize.Size();
  id = 100;
  // The message is built after the comparison has advanced id, hence id - 1. The loop leaves id
  // one past the last control, which bounds the next check.
  for (const Case& c : cases) EXPECT_EQ(RectOf(id++), c.after) << "control " << id - 1;
  // Back to the first size, everything is where it began.
  wnd_.SetWindowPos(nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  resize.Size();
  for (int i = 100; i < id; ++i) EXPECT_EQ(RectOf(i), CRect(10, 10, 50, 30));
  // A window shrunk below a control's size never inverts it.
  wnd_.SetWindowPos(nullptr, 0, 0, 20, 10, SWP_NOMOVE | SWP_NOZORDER);
  resize.Size();
  // Control 101 has its right edge tied to the window's: 50 - 180 = -130 would fall left of its
  // fixed left edge at 10.
  const CRect r = RectOf(101);
  EXPECT_GE(r.Width(), 0);
  EXPECT_GE(r.Height(), 0);
}

TEST_F(XtpResizeTest, MinimumSizeAndGrip) {
  CXTPResize resize(&wnd_);
  resize.Init();
  MINMAXINFO mmi{};
  resize.GetMinMaxInfo(&mmi);
  EXPECT_EQ(mmi.ptMinTrackSize.x, 200);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 100);
  // No grip on a window the user cannot size.
  EXPECT_TRUE(resize.GetSizeGripRect().IsRectEmpty());
  wnd_.ModifyStyle(0, WS_THICKFRAME, SWP_FRAMECHANGED);
  CRect cr;
  // Read after the style change, because the new frame takes room from the client area.
  wnd_.GetClientRect(&cr);
  EXPECT_EQ(resize.GetSizeGripRect(), CRect(cr.right - ::GetSystemMetrics(SM_CXVSCROLL),
                                            cr.bottom - ::GetSystemMetrics(SM_CYHSCROLL), cr.right, cr.bottom));
  resize.ShowSizeGrip(FALSE);
  EXPECT_TRUE(resize.GetSizeGripRect().IsRectEmpty());
  CXTPResize free(&wnd_, xtpResizeNoMinsize);
  free.Init();
  MINMAXINFO none{};
  free.GetMinMaxInfo(&none);
  // The struct began zeroed, so 0 means no minimum width was set.
  EXPECT_EQ(none.ptMinTrackSize.x, 0);
}

TEST_F(XtpResizeTest, AControlDestroyedIsForgotten) {
  CXTPResize resize(&wnd_);
  HWND c = Child(100, CRect(0, 0, 10, 10));
  resize.SetResize(100, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  resize.Init();
  ::DestroyWindow(c);
  wnd_.SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
  resize.Size();  // nothing to move, nothing touched
  // False because the entry went with its control.
  EXPECT_FALSE(resize.RemoveResize(100));
}

}  // namespace

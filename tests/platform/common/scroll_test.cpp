// zelv-sanitize: asan
// The windowless scroll bar inside a window that paints it and passes the
// mouse on: the WM_VSCROLL codes of each part, thumb dragging, repeating
// presses on the virtual clock, painting in the scheme, and a bar freed from
// inside its own notification.
#include <memory>

#include "common/CommScrollCtrl.h"
#include "common_test_util.h"

using namespace commontest;

namespace {

struct Note {
  UINT msg, code;
  int pos;
};

// A window that hosts a bar as the autocomplete list does.
class CHost : public CWnd {
 public:
  std::unique_ptr<CCommScrollCtrl> bar = std::make_unique<CCommScrollCtrl>();
  std::vector<Note> notes;
  bool follow = true;       // set the position from each request, as a list does
  bool freeOnNotify = false;

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    dc.FillSolidRect(CRect(0, 0, 200, 200), RGB(255, 255, 255));
    if (bar) bar->Draw(&dc);
  }
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnLButtonDown(UINT f, CPoint p) {
    if (bar) bar->OnLButtonDown(f, p);
  }
  void OnLButtonUp(UINT f, CPoint p) {
    if (bar) bar->OnLButtonUp(f, p);
  }
  void OnMouseMove(UINT f, CPoint p) {
    if (bar) bar->OnMouseMove(f, p);
  }
  void Scroll(UINT msg, UINT code, UINT pos) {
    notes.push_back({msg, code, static_cast<int>(pos)});
    if (freeOnNotify) {
      bar.reset();
      return;
    }
    if (!follow || !bar) return;
    int p = bar->GetScrollPos();
    switch (code) {
      case SB_LINEUP: --p; break;
      case SB_LINEDOWN: ++p; break;
      case SB_PAGEUP: p -= bar->GetPageSize(); break;
      case SB_PAGEDOWN: p += bar->GetPageSize(); break;
      case SB_THUMBTRACK: p = static_cast<int>(pos); break;
      default: break;
    }
    bar->SetScrollPos(p);
  }
  void OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(WM_VSCROLL, code, pos); }
  void OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(WM_HSCROLL, code, pos); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHost, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class CommScrollTest : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr));
    // A vertical bar at x 180-197, y 0-170: arrows of 17, track 17-153.
    ASSERT_TRUE(host_.bar->Create(common::kScrollVert | WS_VISIBLE, CRect(180, 0, 197, 170), &host_, &host_));
    host_.bar->SetTotalSize(100);
    host_.bar->SetPageSize(10);
    mt::Pump();
  }
  void TearDown() override {
    host_.DestroyWindow();
    CommonTest::TearDown();
  }
  // Screen point of a host client point.
  static int X(int x) { return 100 + x; }
  static int Y(int y) { return 100 + y; }
  std::vector<UINT> Codes() const {
    std::vector<UINT> c;
    for (const Note& n : host_.notes) c.push_back(n.code);
    return c;
  }
  CHost host_;
};

TEST_F(CommScrollTest, PartsSendTheirCodes) {
  struct Case {
    int y;
    int posBefore;
    std::vector<UINT> codes;
    int posAfter;
  };
  const Case cases[] = {
      {5, 50, {SB_LINEUP, SB_ENDSCROLL}, 49},
      {165, 50, {SB_LINEDOWN, SB_ENDSCROLL}, 51},
      {20, 50, {SB_PAGEUP, SB_ENDSCROLL}, 40},
      {150, 50, {SB_PAGEDOWN, SB_ENDSCROLL}, 60},
      {5, 0, {SB_LINEUP, SB_ENDSCROLL}, 0},  // at the top the bar still asks; the position stays
  };
  for (const Case& c : cases) {
    host_.notes.clear();
    host_.bar->SetScrollPos(c.posBefore);
    mt::Click(X(188), Y(c.y));
    mt::Pump();
    EXPECT_EQ(Codes(), c.codes) << "y " << c.y;
    EXPECT_EQ(host_.bar->GetScrollPos(), c.posAfter) << "y " << c.y;
    ASSERT_FALSE(host_.notes.empty());
    EXPECT_EQ(host_.notes.front().msg, WM_VSCROLL);
    EXPECT_FALSE(host_.bar->IsTracking());
    EXPECT_EQ(::GetCapture(), nullptr);
  }
}

TEST_F(CommScrollTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
  host_.bar->SetScrollPos(0);
  const CRect thumb = host_.bar->GetPartRect(CCommScrollCtrl::kPartThumb);
  const CRect up = host_.bar->GetPartRect(CCommScrollCtrl::kPartArrowUp);
  const CRect down = host_.bar->GetPartRect(CCommScrollCtrl::kPartArrowDown);
  const int shaft = down.top - up.bottom;
  ASSERT_EQ(thumb.top, up.bottom);
  ASSERT_EQ(thumb.Height(), shaft * 10 / 100);  // the page's share of the shaft
  const int room = shaft - thumb.Height();
  mt::MouseMove(X(188), Y(thumb.top + 4));
  mt::MouseDown(mt::Button::kLeft, X(188), Y(thumb.top + 4));
  mt::Pump();
  EXPECT_TRUE(host_.bar->IsTracking());
  EXPECT_EQ(::GetCapture(), host_.GetSafeHwnd());
  // Half the room down is half of the 90 positions.
  mt::MouseMove(X(188), Y(thumb.top + 4 + room / 2));
  mt::Pump();
  // Outside the bar the capture still brings the moves.
  mt::MouseMove(X(20), Y(20 + 200));
  mt::Pump();
  mt::MouseUp(mt::Button::kLeft, X(20), Y(20 + 200));
  mt::Pump();
  ASSERT_EQ(host_.notes.size(), 4u);
  EXPECT_EQ(host_.notes[0].code, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_EQ(host_.notes[0].pos, (room / 2 * 90 + room / 2) / room);
  EXPECT_EQ(host_.notes[1].code, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_EQ(host_.notes[1].pos, 90);  // held at the end
  EXPECT_EQ(host_.notes[2].code, static_cast<UINT>(SB_THUMBPOSITION));
  EXPECT_EQ(host_.notes[2].pos, 90);
  EXPECT_EQ(host_.notes[3].code, static_cast<UINT>(SB_ENDSCROLL));
  EXPECT_EQ(host_.bar->GetScrollPos(), 90);
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(CommScrollTest, AHeldArrowRepeatsAfterTheDelay) {
  host_.bar->SetScrollPos(50);
  mt::MouseMove(X(188), Y(165));
  mt::MouseDown(mt::Button::kLeft, X(188), Y(165));
  mt::Pump();
  EXPECT_EQ(Codes(), (std::vector<UINT>{SB_LINEDOWN}));
  mt::Advance(399);
  EXPECT_EQ(host_.notes.size(), 1u);
  mt::Advance(1);
  EXPECT_EQ(host_.notes.size(), 2u);
  mt::Advance(200);  // every 100 ms
  EXPECT_EQ(host_.notes.size(), 4u);
  // Off the arrow the repeat pauses, back on it resumes.
  mt::MouseMove(X(10), Y(10));
  mt::Advance(300);
  EXPECT_EQ(host_.notes.size(), 4u);
  mt::MouseMove(X(188), Y(165));
  mt::Advance(100);
  EXPECT_EQ(host_.notes.size(), 5u);
  mt::MouseUp(mt::Button::kLeft, X(188), Y(165));
  mt::Pump();
  mt::Advance(500);
  EXPECT_EQ(host_.notes.size(), 6u);
  EXPECT_EQ(host_.notes.back().code, static_cast<UINT>(SB_ENDSCROLL));
  EXPECT_EQ(host_.bar->GetScrollPos(), 55);
}

TEST_F(CommScrollTest, AHeldTrackPagesUntilTheThumbReachesThePointer) {
  host_.bar->SetScrollPos(0);
  mt::MouseMove(X(188), Y(140));
  mt::MouseDown(mt::Button::kLeft, X(188), Y(140));
  mt::Pump();
  mt::Advance(2000);
  mt::MouseUp(mt::Button::kLeft, X(188), Y(140));
  mt::Pump();
  // Paging stops once the pointer is no longer below the thumb, which is
  // then at most one page (about 14 pixels) past it.
  const CRect thumb = host_.bar->GetPartRect(CCommScrollCtrl::kPartThumb);
  EXPECT_GT(thumb.bottom, 140);
  EXPECT_LT(thumb.top, 140 + 15);
  ASSERT_GE(host_.notes.size(), 3u);
  for (size_t i = 0; i + 1 < host_.notes.size(); ++i) EXPECT_EQ(host_.notes[i].code, static_cast<UINT>(SB_PAGEDOWN));
  EXPECT_EQ(host_.notes.back().code, static_cast<UINT>(SB_ENDSCROLL));
}

TEST_F(CommScrollTest, NothingToScrollNothingSent) {
  host_.bar->SetTotalSize(8);  // fewer than a page
  EXPECT_FALSE(host_.bar->IsScrollable());
  mt::Click(X(188), Y(5));
  mt::Click(X(188), Y(80));
  mt::Pump();
  EXPECT_TRUE(host_.notes.empty());
  // A hidden bar takes no input.
  host_.bar->SetTotalSize(100);
  host_.bar->ShowWindow(SW_HIDE);
  mt::Click(X(188), Y(5));
  mt::Pump();
  EXPECT_TRUE(host_.notes.empty());
}

TEST_F(CommScrollTest, AHorizontalBarSendsHScroll) {
  host_.bar->Create(common::kScrollHorz | WS_VISIBLE, CRect(0, 180, 170, 197), &host_, &host_);
  host_.bar->SetScrollPos(10);
  mt::Click(X(165), Y(188));
  mt::Pump();
  ASSERT_EQ(host_.notes.size(), 2u);
  EXPECT_EQ(host_.notes[0].msg, WM_HSCROLL);
  EXPECT_EQ(host_.notes[0].code, static_cast<UINT>(SB_LINERIGHT));
}

TEST_F(CommScrollTest, ABarFreedInsideItsNotification) {
  host_.freeOnNotify = true;
  host_.bar->SetScrollPos(50);
  mt::Click(X(188), Y(165));
  mt::Pump();
  EXPECT_EQ(host_.bar, nullptr);
  EXPECT_EQ(host_.notes.size(), 1u);
  mt::Advance(1000);  // no repeat of a bar that is gone
  EXPECT_EQ(host_.notes.size(), 1u);
}

TEST_F(CommScrollTest, PaintsTheSystemLookOrTheScheme) {
  host_.bar->SetScrollPos(0);
  host_.Invalidate();
  mt::Pump();
  HWND h = host_.GetSafeHwnd();
  EXPECT_EQ(Pixel(h, 188, 100), ::GetSysColor(COLOR_SCROLLBAR));  // the track
  EXPECT_EQ(Pixel(h, 175, 100), RGB(255, 255, 255));           // beside the bar
  Snapshot(h, "scroll_classic");

  CColorFontSetting cfs(1);
  host_.bar->SetColorFontSeting(&cfs);
  host_.Invalidate();
  mt::Pump();
  const CRect thumb = host_.bar->GetPartRect(CCommScrollCtrl::kPartThumb);
  EXPECT_EQ(Pixel(h, 188, 100), cfs.GetColor(common::kClrScrollTrack));
  EXPECT_EQ(Pixel(h, 188, thumb.top + 5), cfs.GetColor(common::kClrScrollThumb));
  Snapshot(h, "scroll_dark");
  cfs.SetColorScheme(0);
  host_.Invalidate();
  mt::Pump();
  EXPECT_EQ(Pixel(h, 188, thumb.top + 5), cfs.GetColor(common::kClrScrollThumb));
  EXPECT_NE(cfs.GetColor(common::kClrScrollThumb), common::BuiltInScheme(1).colors[common::kClrScrollThumb]);
  host_.bar->SetColorFontSeting(nullptr);
}

}  // namespace

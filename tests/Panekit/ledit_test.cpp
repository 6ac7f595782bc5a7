// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Panekit/controls/LEdit.h"
#include "controls_test_util.h"
#include "notify_probe.h"

using namespace paneltest;

namespace {

constexpr COLORREF kNormalOuter = RGB(102, 102, 153), kNormalInner = RGB(174, 174, 202);
constexpr COLORREF kOverOuter = RGB(0, 176, 88), kFocusOuter = RGB(255, 163, 132);
constexpr COLORREF kDisabledOuter = RGB(96, 96, 96);

class WidgetFramedEdits : public ControlsTest {};

// The edit's client area at (60, 60)-(160, 80) of the host (no border of
// its own: the framed edit drops it). With no margins the frame rectangle
// lies 2 pixels outside the client area and the rings outside that.
TEST_F(WidgetFramedEdits, FramedEditDrawsItsRingsOnTheParent) {
  Host host(RGB(40, 200, 90));
  CLEdit e;
  ASSERT_TRUE(e.CreateEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(60, 60, 160, 80),
                         &host, 7));
  EXPECT_EQ(e.GetStyle() & WS_BORDER, 0u);
  EXPECT_EQ(e.GetExStyle() & WS_EX_CLIENTEDGE, 0u);
  EXPECT_EQ(ClientInWindow(e), CRect(0, 0, 100, 20));
  e.SetBkColor(RGB(250, 250, 210));
  e.Invalidate();
  EXPECT_EQ(Pixel(57, 70), kNormalOuter);   // one ring at the frame rectangle inflated by 1
  EXPECT_EQ(Pixel(162, 70), kNormalOuter);  // right edge: r + 2 inflated, exclusive
  EXPECT_EQ(Pixel(100, 57), kNormalOuter);
  EXPECT_EQ(Pixel(56, 70), host.Back());    // the parent beyond the frame
  EXPECT_EQ(Pixel(59, 70), RGB(250, 250, 210));  // the margin band in the background colour

  e.SetBorderWidth(2);
  EXPECT_EQ(Pixel(57, 70), kNormalInner);
  EXPECT_EQ(Pixel(56, 70), kNormalOuter);
  Snapshot("ledit");

  e.SetBorderWidth(0);
  host.Invalidate();
  EXPECT_EQ(Pixel(57, 70), host.Back());
  EXPECT_EQ(Pixel(56, 70), host.Back());
}

TEST_F(WidgetFramedEdits, FramedEditStateColours) {
  Host host;
  CLEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(60, 60, 160, 80), &host, 7));
  e.Invalidate();
  EXPECT_EQ(Pixel(57, 70), kNormalOuter);
  // Focused without the mouse over it: still the normal colours.
  e.SetFocus();
  mt::Pump();
  EXPECT_TRUE(e.IsFocused());
  EXPECT_EQ(Pixel(57, 70), kNormalOuter);
  // The mouse rests on it: the focus colours.
  mt::MouseMove(100, 70);
  mt::Advance(50);
  EXPECT_TRUE(e.IsHovered());
  EXPECT_EQ(Pixel(57, 70), kFocusOuter);
  // Focus goes elsewhere: mouse-over colours.
  host.SetFocus();
  mt::Pump();
  EXPECT_FALSE(e.IsFocused());
  EXPECT_EQ(Pixel(57, 70), kOverOuter);
  // The mouse leaves: normal again.
  mt::MouseMove(250, 150);
  mt::Advance(50);
  EXPECT_FALSE(e.IsHovered());
  EXPECT_EQ(Pixel(57, 70), kNormalOuter);
  // Disabled: the disabled colours whatever the focus and mouse.
  e.EnableWindow(FALSE);
  e.Invalidate();
  EXPECT_EQ(Pixel(57, 70), kDisabledOuter);
}

TEST_F(WidgetFramedEdits, FramedEditFocusNotificationsStayWithTheEdit) {
  ProbeHost host;
  CLEdit e;
  CEdit plain;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 40), &host, 9));
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(20, 60, 120, 80), &host, 10));
  e.SetFocus();
  plain.SetFocus();
  host.SetFocus();
  mt::Pump();
  EXPECT_EQ(host.Routed(9, EN_SETFOCUS) + host.Routed(9, EN_KILLFOCUS), 0);
  EXPECT_EQ(host.Routed(10, EN_SETFOCUS), 1);  // a plain edit's reach the parent
  EXPECT_EQ(host.Routed(10, EN_KILLFOCUS), 1);
}

TEST_F(WidgetFramedEdits, FramedEditFontSizesAndVerticalCentring) {
  Host host;
  CLEdit e;
  struct Case {
    void (CLEdit::*set)(int);
    int value, stored;
  } cases[] = {{&CLEdit::SetFontSizePx, 15, 90}, {&CLEdit::SetFontSizePt, 9, 90}, {&CLEdit::SetFontSize, 120, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    (e.*c.set)(c.value);
    EXPECT_EQ(e.GetFontSize(), c.stored);
    ASSERT_NE(e.GetEditFont(), nullptr);
    LOGFONT lf{};
    e.GetEditFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -(c.stored * 96 / 720));
  }
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 50), &host, 7));  // 30 high
  e.SetFontSize(120);                                                              // 120 / 6 = 20
  e.SetTextVCenter();
  EXPECT_EQ(e.GetMargins(), CRect(2, 12, 1, 0));
  CLEdit tall;
  tall.SetFontSize(240);  // 40 > 10 high
  ASSERT_TRUE(tall.Create(WS_CHILD | WS_VISIBLE, CRect(20, 100, 120, 110), &host, 8));
  tall.SetTextVCenter();
  EXPECT_EQ(tall.GetMargins(), CRect(2, 30, 1, 30));
}

TEST_F(WidgetFramedEdits, VerticallyCentredEditMovesItsClientAreaAndKeepsItsSizeOnANewFont) {
  Host host;
  CVEdit v;
  ASSERT_TRUE(v.Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 50), &host, 7));  // 30 high
  v.SetNewFont(120, "Arial");  // 16 pixels
  {
    CClientDC dc(&v);
    CFont* old = dc.SelectObject(v.GetEditFont());
    ASSERT_EQ(dc.GetTextExtent(CString("编辑框VCenterAlign")).cy, 16);
    dc.SelectObject(old);
  }
  CRect wr;
  v.GetWindowRect(&wr);
  EXPECT_EQ(wr, CRect(20, 20, 120, 50));  // the rebuild keeps the size
  EXPECT_EQ(ClientInWindow(v).top, 4);    // (30 - 16 - 4) / 2 = 5, less one
  v.SetNewFont(60, "Arial");              // 8 pixels: (30 - 8 - 4) / 2 - 1 = 8
  v.GetWindowRect(&wr);
  EXPECT_EQ(wr, CRect(20, 20, 120, 50));
  EXPECT_EQ(ClientInWindow(v).top, 8);
  v.SetNewFont(400, "Arial");  // taller than the field: no shift
  EXPECT_EQ(ClientInWindow(v).top, 0);

  // The band above the client area is painted in the background colour.
  v.SetNewFont(60, "Arial");
  v.SetBkColor(RGB(10, 10, 200));
  v.SetWindowText("x");
  v.Invalidate();
  EXPECT_EQ(Pixel(60, 24), RGB(10, 10, 200));
  Snapshot("vedit");
}

TEST_F(WidgetFramedEdits, VerticallyCentredEditSubclassedGetsItsFont) {
  Host host;
  const HWND plain = ctltest::Make("Edit", "", 0, 20, 20, 100, 30, host.GetSafeHwnd(), 7);
  CVEdit v;
  ASSERT_TRUE(v.SubclassWindow(plain));
  EXPECT_EQ(v.GetFont()->GetSafeHandle(), v.GetEditFont()->GetSafeHandle());
  LOGFONT lf{};
  v.GetEditFont()->GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -12);  // 9 points
}

// Three 16 x 16 images: red, green, blue.
void FillList(CImageList& list) {
  std::vector<std::uint32_t> bits(48 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) bits[y * 48 + x] = x < 16 ? 0xFF0000u : x < 32 ? 0x00FF00u : 0x0000FFu;
  CBitmap bm;
  ASSERT_TRUE(bm.CreateBitmap(48, 16, 1, 32, bits.data()));
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
  ASSERT_EQ(list.Add(&bm, RGB(255, 0, 255)), 0);
  ASSERT_EQ(list.GetImageCount(), 3);
}

TEST_F(WidgetFramedEdits, ImageStaticPaintsOneImageOrNothing) {
  Host host(RGB(40, 200, 90));
  CImageList list;
  FillList(list);
  CImageStatic s;
  ASSERT_TRUE(s.Create("", WS_CHILD | WS_VISIBLE, CRect(30, 30, 60, 60), &host, 5));
  s.m_pImageList = &list;
  struct Case {
    int index;
    COLORREF at;
  } cases[] = {{1, RGB(0, 255, 0)}, {2, RGB(0, 0, 255)}, {0, RGB(255, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    s.m_nImageIndex = c.index;
    s.Invalidate();
    EXPECT_EQ(Pixel(38, 38), c.at);
  }
  Snapshot("imagestatic");
  // Indexes outside the list: nothing of any image, on a fresh static each.
  int x = 80;
  for (int bad : {3, 5, -1}) {
    SCOPED_TRACE(bad);
    CImageStatic none;
    none.m_pImageList = &list;
    none.m_nImageIndex = bad;
    ASSERT_TRUE(none.Create("", WS_CHILD | WS_VISIBLE, CRect(x, 30, x + 30, 60), &host, 6));
    const CRect r(x, 30, x + 16, 46);
    EXPECT_EQ(CountOf(r, RGB(255, 0, 0)) + CountOf(r, RGB(0, 255, 0)) + CountOf(r, RGB(0, 0, 255)), 0);
    x += 40;
  }
}

}  // namespace

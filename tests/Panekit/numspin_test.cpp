// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <string>

#include "Panekit/controls/NumSpinCtrl.h"
#include "controls_test_util.h"
#include "notify_probe.h"

using namespace paneltest;

namespace {

class WidgetNumSpin : public ControlsTest {};

// Negative places select the general format, whatever their size. Very large or small values
// switch to an exponent, where trimming works on the digits before the "e": 1.50e+20 becomes
// 1.5e+20. Trimming touches decimals only, so 100 stays "100".
TEST_F(WidgetNumSpin, FormatValue) {
  struct Case {
    int places;
    int trim;
    double value;
    const char* text;
  } cases[] = {
      {2, 1, 1.5, "1.5"},        {2, 1, 2.0, "2"},          {2, 1, 2.25, "2.25"},      {2, 0, 2.0, "2.00"},
      {2, 1, 2.254, "2.25"},     {0, 1, 7.0, "7"},          {0, 0, 7.6, "8"},          {-1, 1, 0.1, "0.1"},
      {-1, 0, 0.1, "0.1"},       {-1, 1, 1e20, "1e+20"},    {2, 1, 1.5e20, "1.5e+20"}, {2, 0, 1.5e20, "1.50e+20"},
      {3, 1, 1e-5, "1e-05"},     {3, 0, 1e-5, "1.000e-05"}, {2, 1, 100.0, "100"},      {2, 1, -0.5, "-0.5"},
      {-7, 1, 0.25, "0.25"},
  };
  CNumSpinCtrl s;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.places) + " " + std::to_string(c.trim) + " " + std::to_string(c.value));
    s.SetDecimalPlaces(c.places);
    s.SetTrimTrailingZeros(c.trim);
    EXPECT_EQ(std::string(s.FormatValue(c.value)), c.text);
  }
}

// An edit with its spin control beside it, joined as buddies. The edit is declared first, so it is
// destroyed after the spin that refers to it.
struct Spin {
  explicit Spin(CWnd& host, DWORD extra = 0) {
    EXPECT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 32), &host, 20));
    EXPECT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | extra, CRect(110, 10, 128, 32), &host, 21));
    spin.SetBuddy(&edit);
  }
  std::string Text() {
    CString t;
    edit.GetWindowText(t);
    return std::string(t);
  }
  // The spin covers y 10 to 32, so y = 13 hits the upper arrow and 29, in ClickDown, the lower.
  // The second that passes first is longer than Windows' default double-click time of 500 ms.
  void ClickUp() {
    mt::Advance(1000);
    mt::Click(119, 13);
    mt::Pump();
  }
  void ClickDown() {
    mt::Advance(1000);
    mt::Click(119, 29);
    mt::Pump();
  }
  CEdit edit;
  CNumSpinCtrl spin;
};

TEST_F(WidgetNumSpin, RangeAndPositionMirrorTheValues) {
  Host host;
  Spin s(host);
  // The range is the number of whole steps, at most 32767: 10 / 0.5 = 20, while 10 / 0.0001 =
  // 100000 is capped and 0.5 then lies at 0.05 x 32767, about 1638. Positions are rounded (5 in
  // steps of 3 gives 2), and values outside the limits, -7 and 9, land on the ends.
  struct Case {
    double lo, hi, delta, value;
    int range, pos;
  } cases[] = {
      {0, 10, 0.5, 2.5, 20, 5},     {0, 10, 0.0001, 0.5, 32767, 1638}, {-5, 5, 1, -7, 10, 0},
      {-5, 5, 1, 9, 10, 10},        {0, 10, 3, 5, 3, 2},                {10, 0, -0.5, 2.5, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    s.spin.SetPos(c.value);  // the buddy's text first
    // Setting the range also recomputes the position from the value already in the buddy, which is
    // why SetPos goes before it.
    s.spin.SetRangeAndDelta(c.lo, c.hi, c.delta);
    EXPECT_EQ(s.spin.GetIntRange(), c.range);
    int lo = -1, hi = -1;
    s.spin.GetRange32(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, c.range);
    EXPECT_EQ(s.spin.GetPos32(), c.pos);
  }
  // A delta of 0 leaves range and position alone.
  s.spin.SetRangeAndDelta(0, 50, 0);
  int lo = -1, hi = -1;
  s.spin.GetRange32(lo, hi);
  // 20 is still the range of the last case, though the new limits and the delta of 0 are stored
  // and returned below.
  EXPECT_EQ(hi, 20);
  double a, b, d;
  s.spin.GetRangeAndDelta(a, b, d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 50);
  EXPECT_EQ(d, 0);
}

TEST_F(WidgetNumSpin, ArrowsStepHoldOrWrapAtTheEnds) {
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    ProbeHost host;
    // Wrapping is a creation style, so each mode needs new controls.
    Spin s(host, wrap ? UDS_WRAP : 0);
    s.spin.SetDecimalPlaces(2);
    s.spin.SetRangeAndDelta(0, 10, 0.5);
    s.spin.SetPos(9.5);
    EXPECT_EQ(s.Text(), "9.5");
    s.ClickUp();
    // Reaching the maximum exactly never wraps; only the next step beyond it does.
    EXPECT_EQ(s.Text(), "10");
    s.ClickUp();
    EXPECT_EQ(s.Text(), wrap ? "0" : "10");
    s.spin.SetPos(0.5);
    s.ClickDown();
    EXPECT_EQ(s.Text(), "0");
    s.ClickDown();
    EXPECT_EQ(s.Text(), wrap ? "10" : "0");
    EXPECT_GT(host.Routed(21, UDN_DELTAPOS), 0);  // the parent still hears the steps
  }
}

TEST_F(WidgetNumSpin, AValueWithinTheRelativeToleranceIsNotBeyondTheMaximum) {
  Host host;
  Spin s(host, UDS_WRAP);
  s.spin.SetRangeAndDelta(0, 1000, 1);
  struct Case {
    // One step up gives 1000.0000005, which is 5e-7 over and within the tolerance of 1e-6. The
    // second gives 1000.000002, 2e-6 over, and wraps to 0.
    const char* start;
    const char* after;
  } cases[] = {{"999.0000005", "1000"}, {"999.000002", "0"}};  // tolerance 1000 x 1e-9
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The start is typed into the edit directly, since the spin's own formatting would round these
    // digits away.
    s.edit.SetWindowText(c.start);
    s.ClickUp();
    EXPECT_EQ(s.Text(), c.after);
  }
  // Near 0 the tolerance is 1e-9 absolute.
  s.spin.SetRangeAndDelta(0, 10, 1);
  struct Down {
    // A tolerance relative to a minimum of 0 would be nothing. 0.9999999995 - 1 = -5e-10 passes
    // and is shown as it is, while 0.999999998 - 1 = -2e-9 wraps to 10.
    const char* start;
    const char* after;
  } downs[] = {{"0.9999999995", "-5e-10"}, {"0.999999998", "10"}};
  for (const Down& c : downs) {
    SCOPED_TRACE(c.start);
    s.edit.SetWindowText(c.start);
    s.ClickDown();
    EXPECT_EQ(s.Text(), c.after);
  }
}

TEST_F(WidgetNumSpin, FormatStringWinsAndNonNumbersReadAsZero) {
  Host host;
  Spin s(host);
  s.spin.SetDecimalPlaces(1);
  s.spin.SetFormatString("%.3f");
  s.spin.SetPos(1);
  EXPECT_EQ(s.Text(), "1.000");
  // A format is used only if it takes exactly one double; flags, width, precision, "l" and "%%"
  // are fine. The others would make printf read an argument of another type, or a second one that
  // was not passed, which is undefined behaviour, or would show no number at all.
  struct Fmt {
    const char* format;
    const char* text;
  } formats[] = {{"%5.1f%%", "  1.0%"}, {"%+.2e", "+1.00e+00"}, {"%lg", "1"},
                 {"%s", "1"},  {"%d", "1"}, {"%f %f", "1"}, {"%.*f", "1"}, {"%Lf", "1"}, {"abc", "1"}, {"%", "1"}};
  s.spin.SetDecimalPlaces(-1);
  for (const Fmt& f : formats) {  // the last ones fall back to the general format
    SCOPED_TRACE(f.format);
    s.spin.SetFormatString(f.format);
    s.spin.SetPos(1);
    EXPECT_EQ(s.Text(), f.text);
  }
  s.spin.SetDecimalPlaces(1);
  s.spin.SetFormatString(nullptr);
  s.spin.SetPos(1);
  // With the format gone the one decimal place counts again, and its zero is trimmed.
  EXPECT_EQ(s.Text(), "1");
  s.edit.SetWindowText("abc");
  EXPECT_EQ(s.spin.GetPos(), 0.0);
  CNumSpinCtrl lonely;
  EXPECT_EQ(lonely.GetPos(), 0.0);
  lonely.SetPos(3);  // no window, no buddy: nothing happens
  Snapshot("numspin");
}

TEST_F(WidgetNumSpin, NumberEditNeverStaysEmpty) {
  Host host;
  CNumberEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 50, 110, 72), &host, 30));
  e.SetData(3.14159, 2);
  CString t;
  e.GetWindowText(t);
  EXPECT_EQ(t, "3.14");
  e.SetData(2, 0);
  e.GetWindowText(t);
  EXPECT_EQ(t, "2");
  e.SetFocus();
  // Deleting the whole selection would leave the edit empty; it puts in "0" and selects it, so the
  // next digit typed replaces it.
  e.SetSel(0, -1);
  mt::Key(VK_DELETE);
  mt::Pump();
  e.GetWindowText(t);
  EXPECT_EQ(t, "0");
  int a = -1, b = -1;
  e.GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // A key hides the chooser popup.
  e.m_wndSelect.m_pfnClick = [](CSelectClassWnd*, void*, UINT, int, int) {};
  mt::Click(50, 60);
  mt::Pump();
  // Fatal, because with no popup on screen the check that a key hides it would pass without
  // testing anything.
  ASSERT_TRUE(e.m_wndSelect.IsWindowVisible());
  mt::Key(VK_RIGHT);
  mt::Pump();
  EXPECT_FALSE(e.m_wndSelect.IsWindowVisible());
}

}  // namespace

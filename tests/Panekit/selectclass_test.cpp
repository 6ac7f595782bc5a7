// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Panekit/controls/SelectClassWnd.h"
#include "mfc/resource.h"
#include "controls_test_util.h"
#include "notify_probe.h"

using namespace paneltest;

namespace {

// Exercises a popup grid of buttons, first alone and then inside the edit field and the combo box
// that each own one as m_wndSelect. Buttons are added to the popup, CalcSize gives them their
// rectangles, and painting, the hot button and clicks go by those. A click reaches the owner
// through m_pfnClick together with m_pCallbackData. The mt functions inject mouse, keys and time
// in screen coordinates, and mt::Pump must run before the effect of posted input is checked.
class WidgetChooser : public ControlsTest {
 protected:
  CColorFontSetting setting_{0};
  COLORREF Clr(int i) { return setting_.GetColor(i); }
};

struct Click {
  CSelectClassWnd* wnd;
  void* data;
  int x, y;
};
// Global because the callback is a plain function pointer and cannot capture the fixture. It
// outlives a test, so a test that counts clicks clears it first.
std::vector<Click> g_clicks;
void OnClick(CSelectClassWnd* w, void* data, UINT, int x, int y) { g_clicks.push_back({w, data, x, y}); }

void AddSeven(CSelectClassWnd& w) {
  for (int i = 0; i < 7; ++i) {
    // A local that is gone after each turn, so the window has to keep its own copy in m_buttons.
    // The ids run from 100 to 106, which lets a test recognise a button after reordering.
    CClassButton b(static_cast<WORD>(100 + i), ("B" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
    w.AddButton(&b);
  }
}

TEST_F(WidgetChooser, SevenButtonsFillThreeRowsOfThreeThreeAndOne) {
  Host host;
  CSelectClassWnd w;
  ASSERT_EQ(w.Create(CRect(0, 0, 129, 99), CWnd::GetDesktopWindow()), 1);
  AddSeven(w);
  w.AddButton(nullptr);  // ignored
  ASSERT_EQ(w.m_buttons.size(), 7u);
  w.CalcSize();
  // Three columns share the width of 129, 43 each, and a row is 33 high. Button 4 is in column 4 %
  // 3 = 1 and row 4 / 3 = 1, hence (43, 33, 86, 66).
  const CRect expect[7] = {{0, 0, 43, 33},  {43, 0, 86, 33},  {86, 0, 129, 33}, {0, 33, 43, 66},
                           {43, 33, 86, 66}, {86, 33, 129, 66}, {0, 66, 43, 99}};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CRect(w.m_buttons[i].m_rect), expect[i]) << i;
  EXPECT_EQ(w.m_buttons[6].m_nID, 106);
  EXPECT_EQ(w.m_buttons[6].m_strCaption, "B6");
  // Fewer rows than buttons: the rest stay empty; copying keeps the order.
  w.MoveWindow(0, 0, 129, 40);
  w.CalcSize();
  EXPECT_EQ(CRect(w.m_buttons[5].m_rect), CRect(86, 33, 129, 66));  // row 1 still placed (0..40/33)
  // The third row would start at 66, below the new height of 40. Button 6 still had a rectangle
  // from the first layout, so CalcSize must clear it and not merely skip the button.
  EXPECT_TRUE(CRect(w.m_buttons[6].m_rect).IsRectEmpty());
  std::vector<CClassButton> copy(w.m_buttons.rbegin(), w.m_buttons.rend());
  w.SetButtons(copy);
  EXPECT_EQ(w.m_buttons.front().m_nID, 106);
  w.ClearAllButton();
  EXPECT_TRUE(w.m_buttons.empty());
}

TEST_F(WidgetChooser, SetImageLoadsTheBitmapsItFindsAndKeepsTheOthers) {
  // A 24-bit 4 x 2 bitmap resource.
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 4;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  // A row of 4 pixels at 3 bytes is 12 bytes, already a multiple of 4, so the rows need no padding
  // and two of them take 24.
  std::vector<unsigned char> packed(sizeof h + 4 * 3 * 2, 0x80);
  std::memcpy(packed.data(), &h, sizeof h);
  ASSERT_TRUE(mfc::AddResource(AfxGetInstanceHandle(), RT_BITMAP, MAKEINTRESOURCE(7301), packed.data(),
                               static_cast<DWORD>(packed.size())));
  CSelectClassWnd w;
  // Only 7301 has been added as a resource. Both ids are stored all the same; just the image
  // depends on whether loading worked.
  w.SetImage(7301, 7302);
  EXPECT_EQ(w.m_nBitmap1, 7301u);
  EXPECT_EQ(w.m_nBitmap2, 7302u);
  EXPECT_EQ(w.m_image1.GetSize(), CSize(4, 2));
  EXPECT_EQ(w.m_image2.GetSafeHandle(), nullptr);  // not found: as it was
  // Swapped, so now the first id is the one that fails while m_image1 already holds a bitmap,
  // which has to survive.
  w.SetImage(7302, 7301);
  EXPECT_EQ(w.m_image1.GetSize(), CSize(4, 2));  // kept
  EXPECT_EQ(w.m_image2.GetSize(), CSize(4, 2));
}

TEST_F(WidgetChooser, NoColumnsOrNoRowHeightLaysOutNothingAndDrawsOnlyTheFrame) {
  Host host;
  struct Case {
    unsigned columns;
    int rowHeight;
  } cases[] = {{0, 33}, {3, 0}, {3, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns * 100 + c.rowHeight);
    CSelectClassWnd w;
    w.m_pColorFontSetting = &setting_;
    ASSERT_EQ(w.Create(CRect(200, 20, 329, 119), CWnd::GetDesktopWindow()), 1);
    AddSeven(w);
    w.m_nColumns = c.columns;
    w.m_nRowHeight = c.rowHeight;
    // Marks a button as hot although none has a place. If it were painted anyway, its colour would
    // lower the background count at the end.
    w.m_nHot = 0;
    w.CalcSize();
    for (const CClassButton& b : w.m_buttons) EXPECT_TRUE(CRect(b.m_rect).IsRectEmpty());
    w.ShowWindow(SW_SHOWNA);
    const CRect inner(201, 21, 329 - ::GetSystemMetrics(SM_CYVSCROLL), 118);  // left of the scroll bar
    EXPECT_EQ(Pixel(200, 60), Clr(common::kClrFrame));
    // Requires the whole inner area to have the background colour, so one stray grid line or
    // caption pixel fails.
    EXPECT_EQ(CountOf(inner, Clr(common::kClrButtonBk)), inner.Width() * inner.Height());
  }
}

TEST_F(WidgetChooser, ClickOnTheFieldOpensThePopupAndTheHotButtonShows) {
  ProbeHost host(RGB(40, 200, 90), 400, 300);
  CSelecClassCodeEdit e;
  e.SetColorFontSeting(&setting_);
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(20, 20, 120, 42), &host, 11));
  CSelectClassWnd& pop = e.m_wndSelect;
  ASSERT_TRUE(::IsWindow(pop.GetSafeHwnd()));
  EXPECT_EQ(::GetParent(pop.GetSafeHwnd()), ::GetDesktopWindow());  // a child of the desktop
  EXPECT_EQ(pop.m_pCallbackData, &e);
  EXPECT_EQ(pop.m_pColorFontSetting, &setting_);
  AddSeven(pop);

  // Without a callback nothing opens.
  mt::Click(50, 30);
  mt::Pump();
  EXPECT_FALSE(pop.IsWindowVisible());

  pop.m_pfnClick = OnClick;
  g_clicks.clear();
  mt::Advance(1000);  // not a double click
  mt::Click(50, 30);
  mt::Pump();
  mt::Pump();
  ASSERT_TRUE(pop.IsWindowVisible());
  CRect wr;
  pop.GetWindowRect(&wr);
  // The popup opens at the field's left edge, one pixel below its bottom at 42, with a size of 129
  // x 99, which is room for three rows of three.
  EXPECT_EQ(wr, CRect(20, 43, 149, 142));
  // Down into the popup: it stays; the button under the mouse is hot.
  mt::MouseMove(50, 41);
  mt::MouseMove(50, 60);
  mt::Advance(30);
  ASSERT_TRUE(pop.IsWindowVisible());
  EXPECT_EQ(pop.m_nHot, 0);
  mt::MouseMove(20 + 43 + 20, 43 + 33 + 10);
  mt::Pump();
  // The point is (63, 43) inside the popup: column 63 / 43 = 1, row 43 / 33 = 1, so button 1 * 3 +
  // 1 = 4.
  EXPECT_EQ(pop.m_nHot, 4);
  // Sampled 5 pixels inside the cell, clear of the grid lines. Button 0, hot a moment ago, must be
  // back to the normal colour.
  EXPECT_EQ(Pixel(20 + 43 + 5, 43 + 33 + 5), Clr(common::kClrHotBk));
  EXPECT_EQ(Pixel(20 + 5, 43 + 5), Clr(common::kClrButtonBk));
  EXPECT_EQ(Pixel(20, 60), Clr(common::kClrFrame));
  EXPECT_EQ(Pixel(40, 43 + 33), Clr(common::kClrFrame));  // a row line
  Snapshot("chooser");
  // A press in the popup goes to the callback in popup coordinates.
  mt::MouseDown(mt::Button::kLeft, 20 + 43 + 20, 43 + 33 + 10);
  mt::MouseUp(mt::Button::kLeft, 20 + 43 + 20, 43 + 33 + 10);
  mt::Pump();
  ASSERT_EQ(g_clicks.size(), 1u);
  EXPECT_EQ(g_clicks[0].wnd, &pop);
  EXPECT_EQ(g_clicks[0].data, &e);
  // The screen point (83, 86) less the popup's corner (20, 43).
  EXPECT_EQ(g_clicks[0].x, 63);
  EXPECT_EQ(g_clicks[0].y, 43);
  // Leaving the popup hides it.
  mt::MouseMove(300, 250);
  mt::Advance(30);
  EXPECT_FALSE(pop.IsWindowVisible());
  EXPECT_EQ(pop.m_nHot, -1);

  // Open again and leave the field sideways: hidden.
  mt::Advance(1000);
  mt::Click(50, 30);
  mt::Pump();
  ASSERT_TRUE(pop.IsWindowVisible());
  // Same height as the field but far past its right edge at 120, and not over the popup, so
  // nothing keeps it open.
  mt::MouseMove(300, 30);
  mt::Advance(30);
  EXPECT_FALSE(pop.IsWindowVisible());
}

TEST_F(WidgetChooser, PlainClickSelectsAllADragKeepsItsSelection) {
  ProbeHost host;
  CSelecClassCodeEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 42), &host, 11));
  e.SetWindowText("abcdefgh");
  e.SetSel(2, 2);
  // Starts from a bare caret at 2, so the selection of all 8 characters can only come from the
  // click.
  mt::Click(60, 30);
  mt::Pump();
  int a = -1, b = -1;
  e.GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // Press on the text start, drag right, release elsewhere.
  mt::MouseMove(21, 30);
  mt::MouseDown(mt::Button::kLeft, 21, 30);
  mt::MouseMove(60, 30);
  mt::MouseUp(mt::Button::kLeft, 60, 30);
  mt::Pump();
  e.GetSel(a, b);
  EXPECT_EQ(a, 0);
  // How many characters the drag covers depends on the font, so only the bounds are checked: some
  // text is selected, but not all of it as after a plain click.
  EXPECT_GT(b, 0);
  EXPECT_LT(b, 8);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // The parent hears nothing of the edit's own notifications.
  e.SetFocus();
  // Taking the focus, replacing text and losing the focus would each normally notify the parent,
  // which covers the four codes checked below.
  e.ReplaceSel("xy");
  host.SetFocus();
  mt::Pump();
  for (int code : {EN_CHANGE, EN_UPDATE, EN_SETFOCUS, EN_KILLFOCUS}) EXPECT_EQ(host.Routed(11, code), 0) << code;
}

TEST_F(WidgetChooser, ComboOpensItsPopupAndKeepsItsChangesToItself) {
  ProbeHost host(RGB(40, 200, 90), 400, 300);
  CSelecClassCodeCombo c;
  c.SetColorFontSeting(&setting_);
  ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(20, 20, 160, 200), &host, 12));
  CSelectClassWnd& pop = c.m_wndSelect;
  ASSERT_TRUE(::IsWindow(pop.GetSafeHwnd()));
  AddSeven(pop);
  pop.m_pfnClick = OnClick;
  CRect cr;
  // Asked for and not taken from the Create rectangle, whose height includes the drop-down list.
  c.GetWindowRect(&cr);
  mt::MouseDown(mt::Button::kLeft, cr.right - 5, cr.top + 5);  // the drop button
  mt::Pump();
  // Open on the press already, before the button is released.
  ASSERT_TRUE(pop.IsWindowVisible());
  CRect wr;
  pop.GetWindowRect(&wr);
  EXPECT_EQ(wr.TopLeft(), CPoint(cr.left, cr.bottom + 1));
  mt::MouseUp(mt::Button::kLeft, cr.right - 5, cr.top + 5);
  ::ReleaseCapture();
  mt::Pump();
  // Typing into the edit part: no CBN_EDITCHANGE reaches the parent.
  CWnd* edit = c.GetWindow(GW_CHILD);
  // The first child of a CBS_DROPDOWN combo is its edit control; typing has to go there.
  ASSERT_NE(edit, nullptr);
  edit->SetFocus();
  mt::Char('7');
  mt::Pump();
  EXPECT_EQ(host.Routed(12, CBN_EDITCHANGE), 0);
  EXPECT_EQ(host.Routed(12, CBN_SETFOCUS), 0);
  EXPECT_EQ(host.Routed(12, CBN_DROPDOWN), 0);
}

}  // namespace

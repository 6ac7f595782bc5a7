// zelv-sanitize: asan
// Control bars: the RepositionBars layout through WM_SIZEPARENT, borders,
// the status bar's panes, the tool bar's buttons and a dialog bar made from
// a dialog template by the dialog layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ctl_test_util.h"
#include "mfc/afxctl_bars.h"
#include "mfc/afxdlg.h"

namespace {

// Bars are created as real children of one visible 400 x 300 host frame, laid out, and then
// compared with literal rectangles and screen pixels. Most checks depend on Lay(), because
// creating a bar does not give it its final place. Mouse input is posted at screen coordinates and
// pumped, and the resulting commands are read back from the host. The tests share the host, a
// 12-pixel font, the registered template and strings, and a process-wide template creator that has
// to be installed again after a test clears it.
constexpr UINT kGo = 1200;  // the dialog bar's button
// Serves both as the template's resource id and as the control id of the bar made from it.
constexpr UINT kTopBar = 166;

// The frame the bars sit in; it counts the commands that reach it.
class CHost : public CWnd {
 public:
  int go = 0;
  std::vector<UINT> commands;
  // Records the id before the message map runs, so ids without a handler, such as 100 and 101, are
  // seen too. The base call must stay, or OnGo is never reached.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }

 protected:
  afx_msg void OnGo() { ++go; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHost, CWnd)
  ON_COMMAND(kGo, &CHost::OnGo)
END_MESSAGE_MAP()

const char kTopBarTemplate[] =
    "DIALOG 0, 0, 300, 30\n"
    "STYLE WS_CHILD\n"
    "UNITS PIXELS\n"
    "BEGIN\n"
    "  PUSHBUTTON \"Go\", 1200, 5, 5, 60, 20\n"
    "END\n";

class BarsTest : public ctltest::CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    // The negative height asks for 12-pixel characters; the expected status bar height is built on
    // that 12.
    font_ = ::CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    // A popup without border or caption has a client area as large as its window, so the expected
    // rectangles can use 400 and 300 directly.
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300,
                               nullptr, nullptr));
    HINSTANCE me = AfxGetInstanceHandle();
    // The size leaves out the literal's terminating NUL.
    mfc::AddResource(me, RT_DIALOG, MAKEINTRESOURCE(kTopBar), kTopBarTemplate, sizeof kTopBarTemplate - 1);
    mfc::AddStringResource(me, ID_INDICATOR_CAPS, "CAP");
    mfc::AddStringResource(me, ID_INDICATOR_NUM, "NUM");
    mfc::InstallDialogLayer();  // the dialog bars' template creator
  }
  void TearDown() override {
    // The creator is global and one test sets it to null, so it is put back here for whatever runs
    // next.
    mfc::InstallDialogLayer();
    host_.DestroyWindow();
    ::DeleteObject(font_);
    CtlTest::TearDown();
  }
  CRect RectInHost(CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    host_.ScreenToClient(&r);
    return r;
  }
  // The id range takes in every child; the child with the pane id gets what the bars leave.
  void Lay() { host_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST); }

  CHost host_;
  HFONT font_ = nullptr;
};

TEST_F(BarsTest, BarsTakeTheirSidesAndThePaneTheRest) {
  CStatusBar status;
  ASSERT_TRUE(status.Create(&host_, 0x56008200, AFX_IDW_STATUS_BAR));
  status.SetFont(CFont::FromHandle(font_), FALSE);
  CDialogBar top;
  ASSERT_TRUE(top.Create(&host_, kTopBar, 0x2800, kTopBar));
  CWnd pane;
  ASSERT_TRUE(pane.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &host_,
                          AFX_IDW_PANE_FIRST));
  Lay();
  // The status bar's height: the font, its pane edges, its margins and its
  // top border line.
  const int statusH = 12 + 4 + 2 + 1 + 1;
  EXPECT_EQ(RectInHost(top), CRect(0, 0, 400, 30));
  EXPECT_EQ(RectInHost(status), CRect(0, 300 - statusH, 400, 300));
  // statusH is 12 + 4 + 2 + 1 + 1 = 20, so the pane runs from the top bar's 30 down to 280.
  EXPECT_EQ(RectInHost(pane), CRect(0, 30, 400, 300 - statusH));
  EXPECT_EQ(top.GetBarStyle(), 0x2800u);
  EXPECT_EQ(status.GetStyle() & 0xFFFF0000u, 0x56000000u);

  // A query measures without moving anything.
  host_.SetWindowPos(nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CRect left;
  // The host is now 200 high, so the query answers 30 to 180, while the status bar stays at 280
  // until the next Lay().
  host_.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &left);
  EXPECT_EQ(left, CRect(0, 30, 400, 200 - statusH));
  EXPECT_EQ(RectInHost(status), CRect(0, 300 - statusH, 400, 300));
  Lay();
  EXPECT_EQ(RectInHost(status), CRect(0, 200 - statusH, 400, 200));
  EXPECT_EQ(RectInHost(pane), CRect(0, 30, 400, 200 - statusH));

  // A hidden bar takes nothing.
  top.ShowWindow(SW_HIDE);
  Lay();
  // The hidden bar's 30 pixels go back to the pane, which now starts at 0.
  EXPECT_EQ(RectInHost(pane), CRect(0, 0, 400, 200 - statusH));
}

// A horizontal bar is 22 + 2 * 2 = 26 high and a vertical one 23 + 2 * 4 = 31 wide, so the
// right-hand bar starts at 400 - 31 = 369. An unaligned bar is not moved and takes no space.
TEST_F(BarsTest, EachAlignmentTakesItsOwnSide) {
  struct Case {
    DWORD style;
    CRect bar, rest;
  };
  // A tool bar with one 23 x 22 button and the default margins (4 and 2).
  const Case cases[] = {
      {CBRS_ALIGN_TOP, CRect(0, 0, 400, 26), CRect(0, 26, 400, 300)},
      {CBRS_ALIGN_BOTTOM, CRect(0, 274, 400, 300), CRect(0, 0, 400, 274)},
      {CBRS_ALIGN_LEFT, CRect(0, 0, 31, 300), CRect(31, 0, 400, 300)},
      {CBRS_ALIGN_RIGHT, CRect(369, 0, 400, 300), CRect(0, 0, 369, 300)},
      {CBRS_TOP, CRect(0, 0, 400, 27), CRect(0, 27, 400, 300)},  // plus its bottom border line
      {CBRS_NOALIGN, CRect(0, 0, 0, 0), CRect(0, 0, 400, 300)},
  };
  for (const Case& c : cases) {
    // The bar and the pane are local to the loop body, so their windows are gone before the next
    // case lays out the host.
    CToolBar bar;
    ASSERT_TRUE(bar.Create(&host_, WS_CHILD | WS_VISIBLE | c.style, AFX_IDW_TOOLBAR));
    const UINT ids[] = {100};
    bar.SetButtons(ids, 1);
    CWnd pane;
    ASSERT_TRUE(pane.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), &host_,
                            AFX_IDW_PANE_FIRST));
    Lay();
    EXPECT_EQ(RectInHost(bar), c.bar) << std::hex << c.style;
    EXPECT_EQ(RectInHost(pane), c.rest) << std::hex << c.style;
  }
}

TEST_F(BarsTest, BordersPaintTheirSidesAndShrinkTheRectangle) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bm;
  // The bitmap must be made from a window's DC: a fresh memory DC holds a monochrome bitmap, and
  // one compatible with that would lose the colours probed below.
  CClientDC screen(&host_);
  ASSERT_TRUE(bm.CreateCompatibleBitmap(&screen, 20, 20));
  CBitmap* old = dc.SelectObject(&bm);
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF white = RGB(255, 255, 255);
  struct Case {
    DWORD style;
    CRect after;
    POINT probe[2];
    COLORREF want[2];
  };
  const Case cases[] = {
      {CBRS_BORDER_TOP, CRect(0, 1, 20, 20), {{5, 0}, {5, 1}}, {shadow, white}},
      {CBRS_BORDER_TOP | CBRS_BORDER_3D, CRect(0, 2, 20, 20), {{5, 0}, {5, 1}}, {shadow, light}},
      {CBRS_BORDER_BOTTOM | CBRS_BORDER_3D, CRect(0, 0, 20, 18), {{5, 18}, {5, 19}}, {shadow, light}},
      {CBRS_BORDER_LEFT | CBRS_BORDER_RIGHT, CRect(1, 0, 19, 20), {{0, 5}, {19, 5}}, {shadow, shadow}},
      {0, CRect(0, 0, 20, 20), {{0, 0}, {19, 19}}, {white, white}},
  };
  for (const Case& c : cases) {
    // Repainting white keeps one case's lines from being read as the next one's.
    dc.FillSolidRect(0, 0, 20, 20, white);
    CControlBar bar;
    bar.m_dwStyle = c.style;
    CRect r(0, 0, 20, 20);
    // DrawBorders shrinks r in place as well as painting; no window is needed, only the style.
    bar.DrawBorders(&dc, r);
    EXPECT_EQ(r, c.after) << std::hex << c.style;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(dc.GetPixel(c.probe[i]), c.want[i]) << std::hex << c.style << " " << i;
    const RECT w = CControlBar::BorderWidths(c.style);
    // BorderWidths returns a thickness for each side, not a position: the 3D bottom border leaves
    // (0, 0, 20, 18), which gives widths (0, 0, 0, 2).
    EXPECT_EQ(CRect(w), CRect(c.after.left, c.after.top, 20 - c.after.right, 20 - c.after.bottom));
  }
  // bm is destroyed before dc, and a bitmap should not be deleted while it is still selected.
  dc.SelectObject(old);
}

TEST_F(BarsTest, StatusPanesHoldTheirTextsAndTheFirstStretches) {
  CStatusBar status;
  ASSERT_TRUE(status.Create(&host_));
  status.SetFont(CFont::FromHandle(font_), FALSE);
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
  EXPECT_TRUE(status.SetIndicators(ids, 3));
  Lay();
  EXPECT_EQ(status.GetPaneText(1), "CAP");
  EXPECT_EQ(status.CommandToIndex(ID_INDICATOR_NUM), 2);
  EXPECT_EQ(status.GetItemID(1), ID_INDICATOR_CAPS);
  CRect p0, p1, p2, client;
  status.GetItemRect(0, &p0);
  status.GetItemRect(1, &p1);
  status.GetItemRect(2, &p2);
  status.GetClientRect(&client);
  // "CAP" is 3 box-font characters of 6 pixels, inset 3 on each side.
  EXPECT_EQ(p1.Width(), 18 + 6);
  // Panes are packed from the right. In a 400-pixel client with both indicators 24 wide, pane 2 is
  // 374 to 398, pane 1 is 348 to 372 and pane 0 takes 2 to 346.
  EXPECT_EQ(p2.right, client.right - 2);
  EXPECT_EQ(p0.left, 2);
  EXPECT_EQ(p1.left, p0.right + 2);
  EXPECT_EQ(p2.left, p1.right + 2);
  // The first pane is WM_SETTEXT's.
  status.SetWindowText("Ready");
  EXPECT_EQ(status.GetPaneText(0), "Ready");
  CString t;
  status.GetWindowText(t);
  EXPECT_EQ(t, "Ready");
  EXPECT_TRUE(status.SetPaneText(2, "\xCA\xFD"));  // 数
  // Three panes exist, so index 3 is one past the end.
  EXPECT_FALSE(status.SetPaneText(3, "x"));
  // Painted: the pane's sunken edge and its text's first glyph.
  CRect w;
  status.GetWindowRect(&w);
  POINT org{0, 0};
  status.ClientToScreen(&org);
  EXPECT_EQ(ctltest::ScreenPixel(org.x + p1.left, org.y + p1.top), ::GetSysColor(COLOR_BTNSHADOW));
  // Past the 3-pixel inset and 2 pixels into the first character's cell, just above the pane's
  // middle.
  EXPECT_EQ(ctltest::ScreenPixel(org.x + p1.left + 3 + 2, org.y + p1.top + p1.Height() / 2 - 1), RGB(0, 0, 0));
  EXPECT_EQ(ctltest::ScreenPixel(w.left + 5, w.top), ::GetSysColor(COLOR_BTNSHADOW));  // the top border
  ctltest::Snapshot("statusbar");
  // A pane whose string is missing stays, empty, and the call says so.
  const UINT bad[] = {ID_SEPARATOR, 0xE7EE};
  EXPECT_FALSE(status.SetIndicators(bad, 2));
  // The failed call still replaces the three earlier panes with the two new ones.
  EXPECT_EQ(status.GetCount(), 2);
  EXPECT_EQ(status.GetPaneText(1), "");
}

TEST_F(BarsTest, ADialogBarKeepsItsTemplateAndPassesCommandsToItsOwner) {
  CDialogBar bar;
  ASSERT_TRUE(bar.Create(&host_, kTopBar, CBRS_TOP, kTopBar));
  EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(kTopBar));
  EXPECT_TRUE(bar.IsWindowVisible());
  EXPECT_EQ(bar.m_sizeDefault, CSize(300, 30));
  CRect client;
  bar.GetClientRect(&client);
  EXPECT_EQ(client.Height(), 29);  // the bottom border is the frame
  // The button is found by the 1200 written in the template text, which has to stay equal to kGo.
  HWND go = ::GetDlgItem(bar.m_hWnd, kGo);
  ASSERT_TRUE(::IsWindow(go));
  RECT gr;
  ::GetWindowRect(go, &gr);
  mfc::testing::Click((gr.left + gr.right) / 2, (gr.top + gr.bottom) / 2);
  mfc::testing::Pump();
  // The button's parent is the bar, so this count shows the command travelled on to the host's
  // message map.
  EXPECT_EQ(host_.go, 1);
  // Without the dialog layer's creator, or without the template, no bar.
  CDialogBar missing;
  EXPECT_FALSE(missing.Create(&host_, 999, CBRS_TOP, 999));
  mfc::SetDialogTemplateCreator(nullptr);
  CDialogBar none;
  // The template is still registered, so only the cleared creator can make this fail.
  EXPECT_FALSE(none.Create(&host_, kTopBar, CBRS_TOP, 167));
}

TEST_F(BarsTest, ToolBarButtonsSendTheirCommands) {
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&host_));
  const UINT ids[] = {100, ID_SEPARATOR, 101};
  bar.SetButtons(ids, 3);
  EXPECT_EQ(bar.GetCount(), 3);
  // A separator takes an index of its own, which puts 101 at 2.
  EXPECT_EQ(bar.CommandToIndex(101), 2);
  EXPECT_EQ(bar.GetButtonStyle(1), TBBS_SEPARATOR);
  Lay();
  CRect b0, b2;
  bar.GetItemRect(0, &b0);
  bar.GetItemRect(2, &b2);
  EXPECT_EQ(b0, CRect(4, 2, 27, 24));
  // The separator is 8 pixels wide, so the button after it starts at 35.
  EXPECT_EQ(b2.left, 27 + 8);
  POINT org{0, 0};
  bar.ClientToScreen(&org);
  mfc::testing::Click(org.x + b2.CenterPoint().x, org.y + b2.CenterPoint().y);
  mfc::testing::Pump();
  EXPECT_EQ(host_.commands, std::vector<UINT>{101});
  // A press that leaves the button sends nothing.
  mfc::testing::Advance(::GetDoubleClickTime() + 1);
  mfc::testing::MouseDown(mfc::testing::Button::kLeft, org.x + b0.CenterPoint().x, org.y + b0.CenterPoint().y);
  // The buttons end at 35 + 23 = 58, so x = 200 is well clear of them.
  mfc::testing::MouseUp(mfc::testing::Button::kLeft, org.x + 200, org.y + b0.CenterPoint().y);
  mfc::testing::Pump();
  EXPECT_EQ(host_.commands, std::vector<UINT>{101});
  // SetHeight gives the whole bar's height.
  bar.SetHeight(40);
  // 32767 is the length of a stretched horizontal bar; only the 40 comes from SetHeight.
  EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), CSize(32767, 40));
}

}  // namespace

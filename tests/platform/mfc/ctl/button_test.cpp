// zelv-sanitize: asan
// Buttons and statics: clicks and their notifications, check and radio
// states, the dialog codes, owner draw with its actions and states, colour
// questions, images, and the mouse transparency of statics and group boxes.
#include "ctl_test_util.h"

namespace ctltest {
namespace {

namespace mt = mfc::testing;

class ButtonTest : public CtlTest {};

// Clicks as the user makes them: press over the button, release over it.
TEST_F(ButtonTest, ClicksAndPushedState) {
  Parent p;
  HWND b = Make(WC_BUTTON, "OK", BS_PUSHBUTTON, 10, 10, 80, 24, p.hwnd, 1);
  mt::MouseDown(mt::Button::kLeft, 30, 20);
  mt::Pump();
  EXPECT_EQ(::GetFocus(), b);
  EXPECT_TRUE(::SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  mt::MouseMove(200, 200);  // dragged off: not pushed, no click on release
  mt::Pump();
  EXPECT_FALSE(::SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  mt::MouseUp(mt::Button::kLeft, 200, 200);
  mt::Pump();
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 0);
  mt::Click(30, 20);
  mt::Pump();
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 1);
  // Space pushes and its release clicks; BM_CLICK clicks an enabled button.
  mt::Key(VK_SPACE);
  mt::Pump();
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 2);
  ::SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 3);
  ::EnableWindow(b, FALSE);
  ::SendMessage(b, BM_CLICK, 0, 0);
  mt::Click(30, 20);
  mt::Pump();
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 3);
  // Only BS_NOTIFY buttons tell of the focus.
  EXPECT_EQ(p.Count(WM_COMMAND, BN_SETFOCUS), 0);
  HWND n = Make(WC_BUTTON, "N", BS_PUSHBUTTON | BS_NOTIFY, 10, 40, 80, 24, p.hwnd, 2);
  ::SetFocus(n);
  ::SetFocus(p.hwnd);
  EXPECT_EQ(p.Codes(), (std::vector<UINT>{BN_CLICKED, BN_CLICKED, BN_CLICKED, BN_SETFOCUS, BN_KILLFOCUS}));
}

TEST_F(ButtonTest, ChecksRadiosAndDialogCodes) {
  Parent p;
  struct Row {
    DWORD style;
    UINT code;
    std::vector<UINT> checks;  // BM_GETCHECK after each of three clicks
  };
  const std::vector<Row> rows = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, {0, 0, 0}},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON, {0, 0, 0}},
      {BS_CHECKBOX, DLGC_BUTTON, {0, 0, 0}},
      {BS_AUTOCHECKBOX, DLGC_BUTTON, {1, 0, 1}},
      {BS_AUTO3STATE, DLGC_BUTTON, {1, 2, 0}},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, {0, 0, 0}},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON, {1, 1, 1}},
      {BS_GROUPBOX, DLGC_STATIC, {0, 0, 0}},
      {BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, {0, 0, 0}},
  };
  int id = 10;
  for (const Row& r : rows) {
    HWND b = Make(WC_BUTTON, "x", r.style, 10, 10, 80, 24, p.hwnd, id++);
    EXPECT_EQ(::SendMessage(b, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(r.code)) << r.style;
    for (UINT expect : r.checks) {
      ::SendMessage(b, BM_CLICK, 0, 0);
      EXPECT_EQ(::SendMessage(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expect)) << r.style;
    }
    ::DestroyWindow(b);
  }
  // An auto radio unchecks the others of its group, in dialog order
  // (z-order), and becomes the group's tab stop.
  std::vector<HWND> radios;
  for (int i = 0; i < 4; ++i) {
    HWND r = Make(WC_BUTTON, "r", BS_AUTORADIOBUTTON | ((i == 0 || i == 3) ? WS_GROUP : 0), 10, 10 + 30 * i, 80, 24,
                  p.hwnd, 30 + i);
    ::SetWindowPos(r, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    radios.push_back(r);
  }
  ::SendMessage(radios[3], BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessage(radios[0], BM_CLICK, 0, 0);
  ::SendMessage(radios[2], BM_CLICK, 0, 0);
  std::vector<LRESULT> checks;
  for (HWND r : radios) checks.push_back(::SendMessage(r, BM_GETCHECK, 0, 0));
  EXPECT_EQ(checks, (std::vector<LRESULT>{0, 0, 1, 1}));
  EXPECT_TRUE(::GetWindowLong(radios[2], GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(::GetWindowLong(radios[0], GWL_STYLE) & WS_TABSTOP);
}

// Owner draw: ODA_DRAWENTIRE on paint, ODA_SELECT on press, ODA_FOCUS on
// focus; the states carry ODS_SELECTED, ODS_FOCUS, ODS_DISABLED and the
// dialog's ODS_DEFAULT.
TEST_F(ButtonTest, OwnerDrawActionsAndStates) {
  Parent p;
  HWND b = Make(WC_BUTTON, "", BS_OWNERDRAW, 10, 10, 80, 24, p.hwnd, 5);
  mt::Pump();
  auto draws = [&] {
    std::vector<std::pair<UINT, UINT>> r;
    for (const Note& n : p.notes)
      if (n.msg == WM_DRAWITEM) r.push_back({n.code, static_cast<UINT>(n.id)});
    return r;
  };
  EXPECT_EQ(draws(), (std::vector<std::pair<UINT, UINT>>{{ODA_DRAWENTIRE, 0}}));
  EXPECT_EQ(p.Count(WM_CTLCOLORBTN, 0), 1);
  p.Clear();
  mt::MouseDown(mt::Button::kLeft, 30, 20);
  mt::Pump();
  mt::MouseUp(mt::Button::kLeft, 30, 20);
  mt::Pump();
  EXPECT_EQ(draws(), (std::vector<std::pair<UINT, UINT>>{
                         {ODA_FOCUS, ODS_FOCUS}, {ODA_SELECT, ODS_SELECTED | ODS_FOCUS}, {ODA_SELECT, ODS_FOCUS}}));
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 1);
  // The dialog manager makes it the default: it keeps its type and draws so.
  p.Clear();
  ::SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(::GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_OWNERDRAW));
  EXPECT_EQ(::SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  ::EnableWindow(b, FALSE);
  mt::Pump();
  ASSERT_FALSE(draws().empty());
  EXPECT_EQ(draws().back(), std::make_pair(ODA_DRAWENTIRE, UINT{ODS_DEFAULT | ODS_DISABLED}));
}

// The framework: CButton's DrawItem is reached by reflection.
class Drawn : public CButton {
 public:
  int drawn = 0;
  UINT lastState = 0;
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    ++drawn;
    lastState = d->itemState;
    ::FillRect(d->hDC, &d->rcItem, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
};

TEST_F(ButtonTest, OwnerDrawByReflectionAndPainting) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  Drawn d;
  ASSERT_TRUE(d.Create("", BS_OWNERDRAW | WS_VISIBLE, CRect(10, 10, 60, 40), &host, 3));
  EXPECT_EQ(ScreenPixel(30, 20), RGB(0, 0, 0));
  EXPECT_EQ(d.drawn, 1);
  CButton push;
  ASSERT_TRUE(push.Create("Go", BS_DEFPUSHBUTTON | WS_VISIBLE, CRect(70, 10, 150, 40), &host, 4));
  mt::Pump();
  // The default push button's black frame, its face inside.
  EXPECT_EQ(ScreenPixel(70, 25), RGB(0, 0, 0));
  EXPECT_EQ(ScreenPixel(110, 35), ::GetSysColor(COLOR_3DFACE));
  Snapshot("buttons");
  host.DestroyWindow();
}

TEST_F(ButtonTest, ImagesAreKeptAndReturned) {
  Parent p;
  HWND b = Make(WC_BUTTON, "", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 80, 24, p.hwnd, 1);
  HBITMAP one = ::CreateBitmap(8, 8, 1, 32, nullptr), two = ::CreateBitmap(8, 8, 1, 32, nullptr);
  HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
  EXPECT_EQ(::SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(one)), 0);
  EXPECT_EQ(::SendMessage(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(two)), reinterpret_cast<LRESULT>(one));
  EXPECT_EQ(::SendMessage(b, BM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(hand)), 0);
  EXPECT_EQ(::SendMessage(b, BM_GETIMAGE, IMAGE_CURSOR, 0), reinterpret_cast<LRESULT>(hand));
  EXPECT_EQ(::SendMessage(b, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(two));
  mt::Pump();
  ::DestroyWindow(b);
  ::DeleteObject(one);
  ::DeleteObject(two);
}

// A static without SS_NOTIFY and a group box let the mouse through to what
// lies under them; with SS_NOTIFY a static tells of clicks.
TEST_F(ButtonTest, StaticsAndGroupBoxesAreTransparentToTheMouse) {
  Parent p;
  HWND under = Make(WC_BUTTON, "under", BS_PUSHBUTTON, 10, 10, 100, 60, p.hwnd, 1);
  HWND plain = Make(WC_STATIC, "label", SS_LEFT, 20, 20, 30, 20, p.hwnd, 2);
  HWND group = Make(WC_BUTTON, "group", BS_GROUPBOX, 60, 15, 45, 50, p.hwnd, 3);
  mt::Click(25, 25);
  mt::Click(80, 40);
  mt::Pump();
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 2);
  HWND notify = Make(WC_STATIC, "tell", SS_NOTIFY, 10, 100, 50, 20, p.hwnd, 4);
  mt::Click(20, 110);
  mt::Click(20, 110);  // the second comes as a double click
  mt::Pump();
  std::vector<UINT> fromStatic;
  for (const Note& n : p.notes)
    if (n.msg == WM_COMMAND && n.id == 4) fromStatic.push_back(n.code);
  EXPECT_EQ(fromStatic, (std::vector<UINT>{STN_CLICKED, STN_DBLCLK}));
  EXPECT_EQ(::SendMessage(notify, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  (void)under;
  (void)plain;
  (void)group;
}

// A word longer than the line: a plain static lets it run out of the line
// (the next line stays empty), one with SS_EDITCONTROL breaks it onto the
// next line, as a multi-line edit shows text.
TEST_F(ButtonTest, AnEditControlStaticBreaksAWordLongerThanItsLine) {
  Parent p;
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_CTLCOLORSTATIC) return false;
    ::SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 200));
    *r = reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    return true;
  };
  const char* word = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  struct Row {
    DWORD style;
    int y;
    bool secondLine;
  };
  for (const Row& row : {Row{SS_LEFT, 10, false}, Row{SS_LEFT | SS_EDITCONTROL, 110, true}}) {
    HWND h = Make(WC_STATIC, word, row.style, 10, row.y, 60, 80, p.hwnd, row.y);
    HDC dc = ::GetDC(h);
    TEXTMETRIC tm{};
    ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(h, WM_GETFONT, 0, 0)));
    ::GetTextMetrics(dc, &tm);
    ::ReleaseDC(h, dc);
    mfc::testing::Pump();
    const std::shared_ptr<mfc::Surface> screen = mfc::testing::Screen();  // composed once for all the probes
    bool inked = false;
    for (int y = row.y + tm.tmHeight; y < row.y + 2 * tm.tmHeight && !inked; ++y)
      for (int x = 10; x < 70 && !inked; ++x) inked = screen->GetPixel(x, y) == RGB(0, 0, 200);
    EXPECT_EQ(row.secondLine, inked) << std::hex << row.style;
  }
}

// Statics ask WM_CTLCOLORSTATIC and fill with the answer; images size the
// static unless SS_CENTERIMAGE; owner-draw statics ask WM_DRAWITEM.
TEST_F(ButtonTest, StaticPaintingAndImages) {
  Parent p;
  HBRUSH yellow = ::CreateSolidBrush(RGB(250, 250, 0));
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_CTLCOLORSTATIC) return false;
    ::SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 200));
    ::SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
    *r = reinterpret_cast<LRESULT>(yellow);
    return true;
  };
  Make(WC_STATIC, "\xD6\xD0", SS_LEFT, 10, 10, 60, 20, p.hwnd, 1);
  EXPECT_EQ(ScreenPixel(15, 18), RGB(0, 0, 200));   // inside the glyph
  EXPECT_EQ(ScreenPixel(50, 18), RGB(250, 250, 0));  // the answered brush
  EXPECT_GE(p.Count(WM_CTLCOLORSTATIC, 0), 1);

  // A 30 x 12 bitmap, red: the static takes its size.
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 30, -12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < 30 * 12; ++i) static_cast<DWORD*>(bits)[i] = 0x00FF0000;
  HWND img = Make(WC_STATIC, "", SS_BITMAP, 100, 10, 5, 5, p.hwnd, 2);
  EXPECT_EQ(::SendMessage(img, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  RECT r{};
  ::GetWindowRect(img, &r);
  EXPECT_EQ(r.right - r.left, 30);
  EXPECT_EQ(r.bottom - r.top, 12);
  EXPECT_EQ(ScreenPixel(110, 15), RGB(255, 0, 0));
  EXPECT_EQ(::SendMessage(img, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  HWND centred = Make(WC_STATIC, "", SS_BITMAP | SS_CENTERIMAGE, 150, 10, 50, 40, p.hwnd, 3);
  ::SendMessage(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
  ::GetWindowRect(centred, &r);
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_EQ(ScreenPixel(175, 30), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(152, 12), RGB(250, 250, 0));

  // An icon: the static takes the icon's size and draws it at its top left.
  HBITMAP mask = ::CreateBitmap(16, 16, 1, 1, nullptr);  // all zero: opaque
  ICONINFO ii{TRUE, 0, 0, mask, bmp};
  HICON icon = ::CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  HWND ic = Make(WC_STATIC, "", SS_ICON, 250, 10, 40, 40, p.hwnd, 5);
  EXPECT_EQ(::SendMessage(ic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
  EXPECT_EQ(::SendMessage(ic, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
  ::GetWindowRect(ic, &r);
  EXPECT_EQ(r.right - r.left, 30);
  EXPECT_EQ(r.bottom - r.top, 12);
  EXPECT_EQ(ScreenPixel(255, 15), RGB(255, 0, 0));
  ::DestroyWindow(ic);
  ::DestroyIcon(icon);
  ::DeleteObject(mask);

  HWND od = Make(WC_STATIC, "", SS_OWNERDRAW, 10, 60, 40, 20, p.hwnd, 4);
  mt::Pump();
  bool drawn = false;
  for (const Note& n : p.notes) drawn |= n.msg == WM_DRAWITEM && n.from == od && n.code == ODA_DRAWENTIRE;
  EXPECT_TRUE(drawn);
  Snapshot("statics");
  ::DestroyWindow(img);
  ::DestroyWindow(centred);
  ::DeleteObject(bmp);
  ::DeleteObject(yellow);
}

}  // namespace
}  // namespace ctltest

// zelv-sanitize: asan
// The combo box: geometry, the drop-down list as a desktop child under
// capture, notification order, keyboard, focus of the combo and its edit
// child, the strings, colours, and a combo destroyed in its own notification.
#include <algorithm>

#include "ctl_test_util.h"

namespace ctltest {
namespace {

namespace mt = mfc::testing;

class ComboTest : public CtlTest {
 protected:
  // A combo at (10, 10), 150 wide, created 200 high; items a0..a<n-1>.
  HWND MakeCombo(Parent& p, DWORD style, int n = 5, int y = 10) {
    HWND c = Make(WC_COMBOBOX, "", style | WS_VSCROLL, 10, y, 150, 200, p.hwnd, 50);
    for (int i = 0; i < n; ++i) {
      const std::string s = "a" + std::to_string(i);
      ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    mt::Pump();
    p.Clear();
    return c;
  }
  static COMBOBOXINFO Info(HWND c) {
    COMBOBOXINFO ci{};
    ci.cbSize = sizeof ci;
    EXPECT_TRUE(::GetComboBoxInfo(c, &ci));
    return ci;
  }
  static RECT ScreenRect(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
  }
  static void ClickButton(HWND c) {
    const RECT r = ScreenRect(c);
    mt::Click(r.right - 8, (r.top + r.bottom) / 2);
    mt::Pump();
  }
  // The screen centre of item i of the dropped list.
  static POINT ItemPoint(HWND c, int i) {
    const RECT l = ScreenRect(Info(c).hwndList);
    const int h = static_cast<int>(::SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(::SendMessage(c, CB_GETTOPINDEX, 0, 0));
    return POINT{l.left + 10, l.top + 1 + (i - top) * h + h / 2};
  }
  static std::vector<UINT> Cbn(const Parent& p) {
    std::vector<UINT> r;
    for (UINT c : p.Codes())
      if (c <= CBN_SELENDCANCEL) r.push_back(c);
    return r;
  }
};

TEST_F(ComboTest, GeometryAndTheEditChild) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWN);
  char cls[32] = {};
  ::GetClassName(c, cls, sizeof cls);
  EXPECT_STREQ(cls, "ComboBox");
  HWND edit = ::GetWindow(c, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  ::GetClassName(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");
  EXPECT_EQ(::GetDlgCtrlID(edit), kComboEditId);
  EXPECT_EQ(Info(c).hwndItem, edit);
  // The field is the font's height + 2; the window that + 6, whatever the
  // creation height asked.
  const int field = static_cast<int>(::SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  EXPECT_EQ(field, 18);
  RECT r = ScreenRect(c);
  EXPECT_EQ(r.bottom - r.top, field + 6);
  ::SendMessage(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 25);
  r = ScreenRect(c);
  EXPECT_EQ(r.bottom - r.top, 31);
  RECT er = ScreenRect(edit);
  EXPECT_EQ(er.bottom - er.top, 25);
  EXPECT_EQ(er.top, r.top + 3);
  EXPECT_EQ(::SendMessage(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 0), CB_ERR);
  // A drop-down list has no edit child; its item is the combo.
  HWND l = MakeCombo(p, CBS_DROPDOWNLIST);
  EXPECT_EQ(::GetWindow(l, GW_CHILD), nullptr);
  EXPECT_EQ(Info(l).hwndItem, l);
  // The dropped width never goes below the combo's.
  EXPECT_EQ(::SendMessage(l, CB_SETDROPPEDWIDTH, 80, 0), 150);
  EXPECT_EQ(::SendMessage(l, CB_SETDROPPEDWIDTH, 240, 0), 240);
}

// A click on the button: CBN_DROPDOWN before the list shows; the list is a
// topmost desktop child below the combo, holding the capture, while the
// focus stays with the combo's edit child.
TEST_F(ComboTest, DropDownPlacesTheListUnderCaptureWithoutTheFocus) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWN);
  HWND list = Info(c).hwndList;
  bool visibleAtDropDown = true;
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && HIWORD(w) == CBN_DROPDOWN) visibleAtDropDown = ::IsWindowVisible(list) != FALSE;
    return false;
  };
  ::SendMessage(c, CB_SETDROPPEDWIDTH, 200, 0);
  ClickButton(c);
  EXPECT_FALSE(visibleAtDropDown);
  EXPECT_TRUE(::SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_TRUE(::IsWindowVisible(list));
  EXPECT_EQ(::GetParent(list), ::GetDesktopWindow());
  EXPECT_EQ(::GetCapture(), list);
  EXPECT_EQ(::GetFocus(), ::GetWindow(c, GW_CHILD));
  EXPECT_TRUE(::GetWindowLong(list, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const RECT cr = ScreenRect(c), lr = ScreenRect(list);
  EXPECT_EQ(lr.left, cr.left);
  EXPECT_EQ(lr.top, cr.bottom);
  EXPECT_EQ(lr.right - lr.left, 200);
  EXPECT_EQ(lr.bottom - lr.top, 5 * 16 + 2);  // five items and the border
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN}));
  // The list is on the composed screen, over everything.
  EXPECT_EQ(mt::TopLevels().front().hwnd, list);
  Snapshot("combo_dropped");
}

TEST_F(ComboTest, PickCloseAndCancelOrders) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWN);
  HWND edit = ::GetWindow(c, GW_CHILD);
  std::string textAtCloseUp;
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && HIWORD(w) == CBN_CLOSEUP) textAtCloseUp = Text(edit);
    return false;
  };
  // A pick: the selection and the text change before the close-up.
  ClickButton(c);
  p.Clear();
  const POINT a2 = ItemPoint(c, 2);
  mt::MouseMove(a2.x, a2.y);
  mt::Pump();
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), -1);  // hovering only highlights
  mt::Click(a2.x, a2.y);
  mt::Pump();
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(textAtCloseUp, "a2");
  EXPECT_FALSE(::IsWindowVisible(Info(c).hwndList));
  EXPECT_EQ(::GetCapture(), nullptr);

  // A click outside closes with a cancel and is eaten.
  HWND outside = Make(WC_BUTTON, "b", 0, 300, 250, 50, 30, p.hwnd, 9);
  ClickButton(c);
  p.Clear();
  mt::Click(320, 260);
  mt::Pump();
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 0);
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  mt::Click(320, 260);
  mt::Pump();
  EXPECT_EQ(p.Count(WM_COMMAND, BN_CLICKED), 1);
  (void)outside;

  // The button again closes it; CB_SHOWDROPDOWN opens and closes it too.
  ::SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(::SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  ClickButton(c);
  EXPECT_FALSE(::SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
}

// Keys reach the combo (or its edit child) while the list is dropped.
TEST_F(ComboTest, Keyboard) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWNLIST);
  ::SetFocus(c);
  mt::Pump();
  p.Clear();
  mt::Key(VK_DOWN);
  mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE}));
  p.Clear();
  mt::Key(VK_F4);
  mt::Pump();
  EXPECT_TRUE(::SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  MSG enter{c, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(::SendMessage(c, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
  mt::Key(VK_DOWN);
  mt::Key(VK_RETURN);
  mt::Pump();
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(::SendMessage(c, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);
  p.Clear();
  mt::KeyDown(VK_MENU);
  mt::Key(VK_DOWN);
  mt::KeyUp(VK_MENU);
  mt::Key(VK_ESCAPE);
  mt::Pump();
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Typing selects the next item that starts with the character, wrapping.
  ::SendMessage(c, CB_RESETCONTENT, 0, 0);
  for (const char* s : {"apple", "Banana", "avocado", "berry"}) ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  struct Row {
    char ch;
    int sel;
  };
  for (const Row& r : {Row{'b', 1}, Row{'b', 3}, Row{'B', 1}, Row{'a', 2}, Row{'a', 0}, Row{'z', 0}}) {
    mt::Char(static_cast<unsigned char>(r.ch));
    mt::Pump();
    EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), r.sel) << r.ch;
  }
}

// CBN_SETFOCUS / CBN_KILLFOCUS only when the focus enters or leaves the pair
// of combo and edit child; losing it closes the list.
TEST_F(ComboTest, FocusOfThePair) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWN);
  HWND edit = ::GetWindow(c, GW_CHILD);
  HWND other = Make(WC_EDIT, "", 0, 10, 250, 100, 20, p.hwnd, 7);
  ::SetWindowText(edit, "abc");
  p.Clear();
  ::SetFocus(c);
  EXPECT_EQ(::GetFocus(), edit);
  DWORD s = 0, e = 0;
  ::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(std::make_pair(s, e), std::make_pair(DWORD{0}, DWORD{3}));
  ::SetFocus(c);
  ::SetFocus(edit);
  ClickButton(c);
  EXPECT_TRUE(::SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  ::SetFocus(other);
  mt::Pump();
  EXPECT_FALSE(::SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  std::vector<UINT> seen;
  for (const Note& n : p.notes)
    if (n.msg == WM_COMMAND && n.id == 50 && n.code <= CBN_SELENDCANCEL) seen.push_back(n.code);
  EXPECT_EQ(seen, (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
  // Typing in the edit child: CBN_EDITUPDATE and CBN_EDITCHANGE; the
  // program's CB_SETCURSEL sends neither.
  ::SetFocus(edit);
  p.Clear();
  mt::Char('x');
  mt::Pump();
  ::SendMessage(c, CB_SETCURSEL, 3, 0);
  EXPECT_EQ(Text(c), "a3");
  EXPECT_EQ(Cbn(p), (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
}

TEST_F(ComboTest, Strings) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWNLIST | CBS_SORT, 0);
  for (const char* s : {"delta", "Alpha", "charlie", "bravo", "alpha"})
    ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  char buf[32];
  std::vector<std::string> order;
  for (int i = 0; i < ::SendMessage(c, CB_GETCOUNT, 0, 0); ++i) {
    EXPECT_GT(::SendMessage(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf)), 0);
    order.push_back(buf);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "alpha", "bravo", "charlie", "delta"}));
  struct Find {
    UINT msg;
    int start;
    const char* text;
    int found;
  };
  for (const Find& f : {Find{CB_FINDSTRING, -1, "AL", 0}, Find{CB_FINDSTRING, 0, "al", 1},
                        Find{CB_FINDSTRING, 1, "al", 0}, Find{CB_FINDSTRING, 4, "b", 2},
                        Find{CB_FINDSTRING, -1, "x", CB_ERR}, Find{CB_FINDSTRINGEXACT, -1, "CHARLIE", 3},
                        Find{CB_FINDSTRINGEXACT, -1, "charl", CB_ERR}, Find{CB_FINDSTRINGEXACT, 0, "alpha", 1}}) {
    EXPECT_EQ(::SendMessage(c, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.text)), f.found)
        << f.text << " from " << f.start;
  }
  // Selection follows insertions and deletions; the deleted selection goes.
  EXPECT_EQ(::SendMessage(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ch")), 3);
  EXPECT_EQ(Text(c), "charlie");
  ::SendMessage(c, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first"));
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(::SendMessage(c, CB_DELETESTRING, 0, 0), 5);
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(::SendMessage(c, CB_DELETESTRING, 3, 0), 4);
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(::SendMessage(c, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), CB_ERR);
  EXPECT_EQ(::SendMessage(c, CB_SETITEMDATA, 1, 77), CB_OKAY);
  EXPECT_EQ(::SendMessage(c, CB_GETITEMDATA, 1, 0), 77);
  EXPECT_EQ(::SendMessage(c, CB_GETITEMDATA, 9, 0), CB_ERR);
  EXPECT_EQ(::SendMessage(c, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
  // A drop-down list takes a text only when an item matches it whole.
  EXPECT_EQ(::SendMessage(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("BRAVO")), TRUE);
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(::SendMessage(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("nothing")), CB_ERR);
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  // GBK: a double-byte character never matches by half.
  ::SendMessage(c, CB_RESETCONTENT, 0, 0);
  ::SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(::SendMessage(c, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("\xD6\xD0")), 0);
  EXPECT_EQ(::SendMessage(c, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("\xD6")), CB_ERR);
  EXPECT_EQ(Text(c), "");
}

// The list paints with the colours the combo's parent answers; near the
// screen's bottom it opens upwards; with more items than room it scrolls.
TEST_F(ComboTest, ListColoursPlacementAndScrolling) {
  Parent p(0, 0, 400, 800);
  HBRUSH green = ::CreateSolidBrush(RGB(0, 160, 0));
  p.hook = [&](UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CTLCOLORLISTBOX) return false;
    *r = reinterpret_cast<LRESULT>(green);
    return true;
  };
  HWND c = MakeCombo(p, CBS_DROPDOWNLIST, 30);
  ::SetFocus(c);
  ::SendMessage(c, CB_SETCURSEL, 0, 0);
  ::SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = Info(c).hwndList;
  mt::Pump();
  EXPECT_GE(p.Count(WM_CTLCOLORLISTBOX, 0), 1);
  const RECT lr = ScreenRect(list);
  EXPECT_EQ(lr.bottom - lr.top, 11 * 16 + 2);  // 200 - 24 leaves room for 11
  EXPECT_EQ(ScreenPixel(lr.left + 60, lr.top + 1 + 16 + 8), RGB(0, 160, 0));
  EXPECT_EQ(ScreenPixel(lr.left + 60, lr.top + 1 + 8), ::GetSysColor(COLOR_HIGHLIGHT));
  Snapshot("combo_list_scroll");
  // Down past the last visible row scrolls the list.
  for (int i = 0; i < 12; ++i) mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_EQ(::SendMessage(c, CB_GETCURSEL, 0, 0), 12);
  EXPECT_EQ(::SendMessage(c, CB_GETTOPINDEX, 0, 0), 2);
  // The scroll bar's arrow scrolls by a row.
  const int sbx = lr.right - 1 - 8;
  mt::Click(sbx, lr.bottom - 1 - 8);
  mt::Pump();
  EXPECT_EQ(::SendMessage(c, CB_GETTOPINDEX, 0, 0), 3);
  ::SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);

  HWND low = MakeCombo(p, CBS_DROPDOWNLIST, 3, 760);
  ::SendMessage(low, CB_SHOWDROPDOWN, TRUE, 0);
  const RECT cr = ScreenRect(low), ll = ScreenRect(Info(low).hwndList);
  EXPECT_EQ(ll.bottom, cr.top);
  ::DeleteObject(green);
}

// A combo destroyed in its own CBN_CLOSEUP goes with its list.
TEST_F(ComboTest, DestroyedInsideItsCloseUp) {
  Parent p;
  HWND c = MakeCombo(p, CBS_DROPDOWN);
  HWND list = Info(c).hwndList;
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && HIWORD(w) == CBN_CLOSEUP) ::DestroyWindow(c);
    return false;
  };
  ClickButton(c);
  const POINT a1 = ItemPoint(c, 1);
  mt::Click(a1.x, a1.y);
  mt::Pump();
  EXPECT_FALSE(::IsWindow(c));
  EXPECT_FALSE(::IsWindow(list));
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(p.Count(WM_COMMAND, CBN_SELCHANGE), 1);
}

// The framework object: CComboBox sends the messages; a parent CWnd hears
// CBN_SELCHANGE through its map.
class ComboHost : public CWnd {
 public:
  int changes = 0;

 protected:
  void OnSel() { ++changes; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ComboHost, CWnd)
  ON_CBN_SELCHANGE(60, &ComboHost::OnSel)
END_MESSAGE_MAP()

TEST_F(ComboTest, FrameworkClasses) {
  ComboHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWN | WS_VISIBLE, CRect(10, 10, 160, 150), &host, 60));
  EXPECT_EQ(combo.AddString("one"), 0);
  EXPECT_EQ(combo.AddString("two"), 1);
  combo.SetItemData(1, 42);
  EXPECT_EQ(combo.GetItemData(1), 42u);
  EXPECT_EQ(combo.SelectString(-1, "t"), 1);
  CString s;
  combo.GetLBText(0, s);
  EXPECT_EQ(std::string(s), "one");
  EXPECT_EQ(combo.SetItemHeight(-1, 20), CB_OKAY);
  EXPECT_EQ(combo.GetItemHeight(-1), 20);
  combo.SetFocus();
  mt::Key(VK_UP);
  mt::Pump();
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(host.changes, 1);
  CListBox list;
  COMBOBOXINFO ci{};
  ci.cbSize = sizeof ci;
  ASSERT_TRUE(combo.GetComboBoxInfo(&ci));
  ASSERT_TRUE(list.Attach(ci.hwndList));
  EXPECT_EQ(list.GetCount(), 2);
  list.GetText(1, s);
  EXPECT_EQ(std::string(s), "two");
  list.Detach();
  host.DestroyWindow();
}

}  // namespace
}  // namespace ctltest

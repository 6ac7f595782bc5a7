// The behaviour table of the edit, shared by every back-end: a test program
// instantiates EditTable with the back-end factory it wants to check
// (INSTANTIATE_TEST_SUITE_P(Mine, EditTable, ::testing::Values(EditBackEndCase{"mine", MyFactory}))).
// Positions are bytes of GBK text; geometry is asked of the edit itself
// (EM_POSFROMCHAR), so the rows hold for any measuring back-end.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ctl_test_util.h"

namespace ctltest {

struct EditBackEndCase {
  const char* name;
  mfc::EditBackEndFactory factory;  // null: the headless back-end
};

class EditTable : public CtlTest, public ::testing::WithParamInterface<EditBackEndCase> {
 public:
  void SetUp() override {
    CtlTest::SetUp();
    prev_ = mfc::SetEditBackEndFactory(GetParam().factory);
  }
  void TearDown() override {
    CtlTest::TearDown();
    mfc::SetEditBackEndFactory(prev_);
  }
  HWND MakeEdit(Parent& p, const char* text, DWORD style = ES_AUTOHSCROLL, int w = 200) {
    HWND e = Make(WC_EDIT, text, style | WS_BORDER, 10, 10, w, 24, p.hwnd, 100);
    ::SetFocus(e);
    mfc::testing::Pump();
    p.Clear();
    return e;
  }
  static std::pair<int, int> Sel(HWND e) {
    DWORD s = 0, t = 0;
    ::SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&t));
    return {static_cast<int>(s), static_cast<int>(t)};
  }
  // The screen point of the character boundary before byte i.
  static POINT At(HWND e, int i) {
    const int n = ::GetWindowTextLength(e);
    LRESULT r;
    int x;
    if (i < n) {
      r = ::SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
      x = GET_X_LPARAM(r);
    } else {
      r = ::SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(n - 1), 0);
      x = GET_X_LPARAM(r) + 4;  // past the last character's left edge
    }
    POINT p{x, GET_Y_LPARAM(r) + 2};
    ::ClientToScreen(e, &p);
    return p;
  }
  static void Keys(std::initializer_list<int> vks) {
    for (int vk : vks) mfc::testing::Key(vk);
    mfc::testing::Pump();
  }
  static void Type(const std::string& s) {
    for (unsigned char c : s) mfc::testing::Char(c);
    mfc::testing::Pump();
  }
  static void WithKey(int held, std::initializer_list<int> vks) {
    mfc::testing::KeyDown(held);
    for (int vk : vks) mfc::testing::Key(vk);
    mfc::testing::KeyUp(held);
    mfc::testing::Pump();
  }

  mfc::EditBackEndFactory prev_ = nullptr;
};

struct EditRow {
  const char* what;
  const char* start;  // the initial text
  DWORD style;
  std::function<void(HWND)> act;
  const char* text;  // the text afterwards
  int selStart, selEnd;
};

// GBK bytes of 中 and 文.
#define ZH "\xD6\xD0"
#define WEN "\xCE\xC4"

inline std::vector<EditRow> EditRows() {
  using E = EditTable;
  return {
      {"typing replaces the selection and leaves the caret after it", "hello", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETSEL, 1, 4);
         E::Type("EY");
       },
       "hEYo", 3, 3},
      {"a lead byte waits for its trail byte", "", ES_AUTOHSCROLL, [](HWND) { E::Type(ZH "a"); }, ZH "a", 3, 3},
      {"a lead byte followed by a byte that cannot trail it is dropped", "", ES_AUTOHSCROLL,
       [](HWND) { E::Type("\xD6" "1"); }, "1", 1, 1},
      {"composed text arrives as characters", "x", ES_AUTOHSCROLL,
       [](HWND) {
         mfc::testing::Key(VK_END);
         mfc::testing::Compose(ZH WEN);
         mfc::testing::Pump();
       },
       "x" ZH WEN, 5, 5},
      {"backspace takes the whole double-byte character", "a" ZH, ES_AUTOHSCROLL,
       [](HWND) { E::Keys({VK_END, VK_BACK}); }, "a", 1, 1},
      {"delete takes the whole double-byte character", ZH "a", ES_AUTOHSCROLL,
       [](HWND) { E::Keys({VK_HOME, VK_DELETE}); }, "a", 0, 0},
      {"the caret steps over double-byte characters", ZH "a" WEN, ES_AUTOHSCROLL,
       [](HWND) { E::Keys({VK_HOME, VK_RIGHT, VK_RIGHT}); }, ZH "a" WEN, 3, 3},
      {"shift extends by whole characters", ZH "a" WEN, ES_AUTOHSCROLL,
       [](HWND) {
         E::Keys({VK_END, VK_LEFT});
         E::WithKey(VK_SHIFT, {VK_LEFT, VK_LEFT});
       },
       ZH "a" WEN, 0, 3},
      {"a selection set inside a character takes all of it", ZH WEN, ES_AUTOHSCROLL,
       [](HWND e) { ::SendMessage(e, EM_SETSEL, 1, 3); }, ZH WEN, 0, 4},
      {"a caret set inside a character goes to its start", ZH WEN, ES_AUTOHSCROLL,
       [](HWND e) { ::SendMessage(e, EM_SETSEL, 3, 3); }, ZH WEN, 2, 2},
      {"EM_SETSEL 0, -1 selects all; -1 clears", "abc", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETSEL, 0, -1);
         EXPECT_EQ(E::Sel(e), std::make_pair(0, 3));
         ::SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
       },
       "abc", 3, 3},
      {"ctrl moves by words", "one two three", ES_AUTOHSCROLL,
       [](HWND) {
         mfc::testing::Key(VK_HOME);
         E::WithKey(VK_CONTROL, {VK_RIGHT, VK_RIGHT});
       },
       "one two three", 8, 8},
      {"a read-only edit takes no typing but EM_REPLACESEL", "abc", ES_AUTOHSCROLL | ES_READONLY,
       [](HWND e) {
         E::Keys({VK_END, VK_BACK});
         E::Type("x");
         ::SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("!"));
       },
       "abc!", 4, 4},
      {"the limit cuts typed text", "", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETLIMITTEXT, 3, 0);
         E::Type("abcd");
       },
       "abc", 3, 3},
      {"the limit never splits a double-byte character", "ab", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETLIMITTEXT, 5, 0);
         E::Keys({VK_END});
         PutClipboard(ZH WEN);
         ::SendMessage(e, WM_PASTE, 0, 0);
       },
       "ab" ZH, 4, 4},
      {"WM_SETTEXT is not limited", "", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETLIMITTEXT, 2, 0);
         ::SetWindowText(e, "abcdef");
       },
       "abcdef", 0, 0},
      {"paste takes the clipboard up to its first line break", "<>", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETSEL, 1, 1);
         PutClipboard("x" ZH "\r\ny");
         ::SendMessage(e, WM_PASTE, 0, 0);
       },
       "<x" ZH ">", 4, 4},
      {"ctrl+X cuts and ctrl+V pastes it back", "abcdef", ES_AUTOHSCROLL,
       [](HWND e) {
         ::SendMessage(e, EM_SETSEL, 1, 3);
         E::WithKey(VK_CONTROL, {'X'});
         EXPECT_EQ(GetClipboard(), "bc");
         E::Keys({VK_END});
         E::WithKey(VK_CONTROL, {'V'});
       },
       "adefbc", 6, 6},
      {"ctrl+A selects the whole text, so the next character replaces it", "ab" ZH "c", ES_AUTOHSCROLL,
       [](HWND e) {
         E::Keys({VK_HOME});
         E::WithKey(VK_CONTROL, {'A'});
         EXPECT_EQ(E::Sel(e), std::make_pair(0, 5));
         E::Type("x");
       },
       "x", 1, 1},
      {"a password edit keeps its text but copies nothing", "", ES_AUTOHSCROLL | ES_PASSWORD,
       [](HWND e) {
         PutClipboard("keep");
         E::Type("se" ZH);
         EXPECT_EQ(::SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
         ::SendMessage(e, EM_SETSEL, 0, -1);
         ::SendMessage(e, WM_COPY, 0, 0);
         ::SendMessage(e, WM_CUT, 0, 0);
         EXPECT_EQ(GetClipboard(), "keep");
         ::SendMessage(e, EM_SETSEL, 4, 4);
       },
       "se" ZH, 4, 4},
      {"undo puts back the text before the last change", "abc", ES_AUTOHSCROLL,
       [](HWND e) {
         E::Keys({VK_END});
         E::Type("d");
         ::SendMessage(e, EM_UNDO, 0, 0);
       },
       "abc", 3, 3},
      {"a click places the caret at the nearest boundary", "ab" ZH "cd", ES_AUTOHSCROLL,
       [](HWND e) {
         const POINT p = E::At(e, 2);
         mfc::testing::Click(p.x, p.y);
         mfc::testing::Pump();
       },
       "ab" ZH "cd", 2, 2},
      {"a drag selects whole characters", "ab" ZH "cd", ES_AUTOHSCROLL,
       [](HWND e) {
         const POINT a = E::At(e, 1), b = E::At(e, 4);
         mfc::testing::MouseDown(mfc::testing::Button::kLeft, a.x, a.y);
         mfc::testing::MouseMove(b.x, b.y);
         mfc::testing::MouseUp(mfc::testing::Button::kLeft, b.x, b.y);
         mfc::testing::Pump();
       },
       "ab" ZH "cd", 1, 4},
      {"a double click on the right half of a word's last letter selects the word", "one two", ES_AUTOHSCROLL,
       [](HWND e) {
         const POINT p = E::At(e, 3);  // the boundary before the space: the last pixel left of it is the e's
         mfc::testing::Click(p.x - 1, p.y);
         mfc::testing::Click(p.x - 1, p.y);
         mfc::testing::Pump();
       },
       "one two", 0, 3},
      {"EM_CHARFROMPOS answers EM_POSFROMCHAR", "ab" ZH "cd", ES_AUTOHSCROLL,
       [](HWND e) {
         for (int i : {0, 1, 2, 4, 5}) {
           const LRESULT p = ::SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
           EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(::SendMessage(e, EM_CHARFROMPOS, 0, p))), i) << i;
         }
         EXPECT_EQ(::SendMessage(e, EM_POSFROMCHAR, 6, 0), -1);
       },
       "ab" ZH "cd", 0, 0},
      {"a click or EM_CHARFROMPOS in a character's right half lands after it", "ab" ZH "cd", ES_AUTOHSCROLL,
       [](HWND e) {
         // The Latin b (bytes 1-2) and the double-byte character (2-4),
         // probed at the last pixel of their left half, the first pixel of
         // their right half (its middle right of the character's) and their
         // last pixel.
         for (const auto& [from, to] : {std::pair(1, 2), std::pair(2, 4)}) {
           const POINT a = E::At(e, from), b = E::At(e, to);
           const std::pair<int, int> probes[] = {
               {(a.x + b.x) / 2 - 1, from}, {(a.x + b.x + 1) / 2, to}, {b.x - 1, to}};
           for (const auto& [x, at] : probes) {
             SCOPED_TRACE(std::to_string(x - a.x) + " px into the character at byte " + std::to_string(from));
             POINT client{x, a.y};
             ::ScreenToClient(e, &client);
             const LRESULT hit = ::SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(client.x, client.y));
             EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(hit)), at);
             mfc::testing::Click(x, a.y);
             mfc::testing::Pump();
             mfc::testing::Advance(1000);  // the next click is not a double click
             EXPECT_EQ(E::Sel(e), std::make_pair(at, at));
           }
         }
       },
       "ab" ZH "cd", 4, 4},
  };
}

inline std::string RowName(const ::testing::TestParamInfo<EditBackEndCase>& i) { return i.param.name; }

TEST_P(EditTable, Rows) {
  for (const EditRow& row : EditRows()) {
    SCOPED_TRACE(row.what);
    mfc::testing::ResetThread();
    Parent p;
    HWND e = MakeEdit(p, row.start, row.style);
    row.act(e);
    mfc::testing::Pump();
    EXPECT_EQ(Text(e), row.text);
    EXPECT_EQ(Sel(e), std::make_pair(row.selStart, row.selEnd));
  }
}

// Every change the user makes: EN_UPDATE then EN_CHANGE, and the modify flag.
TEST_P(EditTable, ChangesNotifyUpdateThenChange) {
  Parent p;
  HWND e = MakeEdit(p, "");
  Type("ab");
  mfc::testing::Key(VK_BACK);
  mfc::testing::Pump();
  EXPECT_EQ(p.Codes(), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(::SendMessage(e, EM_GETMODIFY, 0, 0));
  p.Clear();
  // A caret move changes nothing; a key that cannot act sends nothing.
  Keys({VK_HOME, VK_LEFT, VK_BACK});
  EXPECT_TRUE(p.Codes().empty());
  // The program's text clears the flag and still notifies.
  ::SetWindowText(e, "new");
  EXPECT_EQ(p.Codes(), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(::SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(Sel(e), std::make_pair(0, 0));
  // At the limit the character that fits changes the text; the next is
  // refused with EN_MAXTEXT alone.
  p.Clear();
  ::SendMessage(e, EM_SETLIMITTEXT, 4, 0);
  Keys({VK_END});
  Type("xy");
  EXPECT_EQ(Text(e), "newx");
  EXPECT_EQ(p.Codes(), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
}

// The focus: EN_SETFOCUS after the caret exists, EN_KILLFOCUS with the new
// focus already in place; the caret stands where the selection's end is.
TEST_P(EditTable, FocusNotificationsAndCaret) {
  Parent p;
  HWND a = Make(WC_EDIT, "abc", ES_AUTOHSCROLL, 10, 10, 100, 20, p.hwnd, 1);
  HWND b = Make(WC_EDIT, "", ES_AUTOHSCROLL, 10, 40, 100, 20, p.hwnd, 2);
  HWND focusAtKill = nullptr;
  POINT caretAtSet{-1, -1};
  p.hook = [&](UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && HIWORD(w) == EN_KILLFOCUS) focusAtKill = ::GetFocus();
    if (m == WM_COMMAND && HIWORD(w) == EN_SETFOCUS && LOWORD(w) == 1) ::GetCaretPos(&caretAtSet);
    return false;
  };
  ::SendMessage(a, EM_SETSEL, 0, 2);
  ::SetFocus(a);
  ::SetFocus(b);
  mfc::testing::Pump();
  std::vector<std::pair<int, UINT>> seen;
  for (const Note& n : p.notes)
    if (n.msg == WM_COMMAND) seen.push_back({n.id, n.code});
  EXPECT_EQ(seen, (std::vector<std::pair<int, UINT>>{{1, EN_SETFOCUS}, {1, EN_KILLFOCUS}, {2, EN_SETFOCUS}}));
  EXPECT_EQ(focusAtKill, b);
  const LRESULT pos = ::SendMessage(a, EM_POSFROMCHAR, 2, 0);
  EXPECT_EQ(caretAtSet.x, GET_X_LPARAM(pos));
  POINT c{};
  EXPECT_TRUE(::GetCaretPos(&c));  // b holds the caret now, at the start of its text area
  RECT fr{};
  ::SendMessage(b, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(c.x, fr.left);
}

// Typed text that runs past the width scrolls with ES_AUTOHSCROLL and is
// refused without it (EN_MAXTEXT).
TEST_P(EditTable, WidthRuleWithoutAutoScroll) {
  Parent p;
  HWND fixed = MakeEdit(p, "", 0, 40);
  Type("wwwwwwwwwwwwwwwwwwww");
  const std::string kept = Text(fixed);
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), 20u);
  EXPECT_GE(p.Count(WM_COMMAND, EN_MAXTEXT), 1);
  HWND scrolls = MakeEdit(p, "", ES_AUTOHSCROLL, 40);
  Type("wwwwwwwwwwwwwwwwwwww");
  EXPECT_EQ(Text(scrolls).size(), 20u);
  // The caret stays in view: its position is inside the client area.
  POINT c{};
  ASSERT_TRUE(::GetCaretPos(&c));
  RECT r{};
  ::GetClientRect(scrolls, &r);
  EXPECT_GE(c.x, 0);
  EXPECT_LT(c.x, r.right);
}

// ---- stepping through GBK text ----

// A text and its character boundaries (where each character starts, then
// its end), written out by the lead-byte rule: a lead byte 0x81-0xFE and a
// trail byte 0x40-0xFE other than 0x7F make one character, any other byte
// is one by itself. Trail bytes include ASCII letters and the backslash.
struct SteppedText {
  const char* what;
  std::string text;
  std::vector<int> at;
};

inline std::vector<SteppedText> SteppedTexts() {
  return {
      {"Latin", "ab cd", {0, 1, 2, 3, 4, 5}},
      {"double-byte", ZH WEN, {0, 2, 4}},
      {"trail bytes that are ASCII letters", ZH "A\x81" "AB", {0, 2, 3, 5, 6}},
      {"trail bytes that are backslashes", "\x95\\\x95\\\\", {0, 2, 4, 5}},
      {"a lone lead byte at the end", ZH "\xD6", {0, 2, 3}},
      {"a lead byte before a byte that cannot trail it", "\xD6" "1" ZH, {0, 1, 2, 4}},
      {"a run of lead-range bytes", "\xD6\xD6\xD6\xD6\xD6", {0, 2, 4, 5}},
      {"mixed", "ab " ZH "A\x81" "A \x95\\\xD6", {0, 1, 2, 3, 5, 6, 8, 9, 11, 12}},
  };
}

// The client x of the boundary before byte i: where the edit puts its caret.
inline int BoundaryX(HWND e, int i) {
  ::SendMessage(e, EM_SETSEL, static_cast<WPARAM>(i), i);
  POINT c{-1, -1};
  EXPECT_TRUE(::GetCaretPos(&c));
  return c.x;
}
// The mouse messages a press makes at client x, sent to the edit.
inline void Press(HWND e, int x, WPARAM keys = 0, bool twice = false) {
  const LPARAM at = MAKELPARAM(x, 5);
  ::SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
  ::SendMessage(e, WM_LBUTTONUP, keys, at);
  if (!twice) return;
  ::SendMessage(e, WM_LBUTTONDBLCLK, MK_LBUTTON | keys, at);
  ::SendMessage(e, WM_LBUTTONUP, keys, at);
}
inline int CharFromPos(HWND e, int x) {
  return LOWORD(static_cast<DWORD_PTR>(::SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, 5))));
}

// A click, EM_CHARFROMPOS, a shift+click and a drag on each character's
// first and last pixel land on the boundary before or after it, in plain
// and password edits.
TEST_P(EditTable, ClicksLandOnCharacterBoundaries) {
  for (const SteppedText& t : SteppedTexts()) {
    for (DWORD style : {DWORD{ES_AUTOHSCROLL}, DWORD{ES_AUTOHSCROLL | ES_PASSWORD}}) {
      SCOPED_TRACE(std::string(t.what) + ((style & ES_PASSWORD) ? ", password" : ""));
      mfc::testing::ResetThread();
      Parent p;
      HWND e = MakeEdit(p, t.text.c_str(), style, 300);
      const std::vector<int>& at = t.at;
      const std::size_t chars = at.size() - 1;
      std::vector<int> x;
      for (int i : at) x.push_back(BoundaryX(e, i));
      for (std::size_t k = 0; k < chars; ++k) {
        ASSERT_GE(x[k + 1] - x[k], 3) << k;  // a left and a right half
        const int first = x[k], last = x[k + 1] - 1;
        EXPECT_EQ(CharFromPos(e, first), at[k]) << k;
        EXPECT_EQ(CharFromPos(e, last), at[k + 1]) << k;
        Press(e, first);
        EXPECT_EQ(Sel(e), std::make_pair(at[k], at[k])) << k;
        Press(e, last);
        EXPECT_EQ(Sel(e), std::make_pair(at[k + 1], at[k + 1])) << k;
      }
      EXPECT_EQ(CharFromPos(e, x.back() + 30), at.back());
      // Shift+click from the boundary after the first character.
      for (std::size_t k = 0; k < chars; ++k) {
        Press(e, x[1]);
        Press(e, x[k + 1] - 1, MK_SHIFT);
        EXPECT_EQ(Sel(e), std::make_pair(std::min(at[1], at[k + 1]), std::max(at[1], at[k + 1]))) << k;
      }
      // A drag from the first pixel across every character's last pixel.
      ::SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x[0], 5));
      for (std::size_t k = 0; k < chars; ++k) {
        ::SendMessage(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x[k + 1] - 1, 5));
        EXPECT_EQ(Sel(e), std::make_pair(0, at[k + 1])) << k;
      }
      ::SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(x[chars] - 1, 5));
    }
  }
}

// Left and Right stop at every boundary, Shift extends by whole
// characters, Backspace at the end and Delete at the start take one
// character each, Home and End go to the ends.
TEST_P(EditTable, KeysStepByWholeCharacters) {
  for (const SteppedText& t : SteppedTexts()) {
    SCOPED_TRACE(t.what);
    mfc::testing::ResetThread();
    Parent p;
    HWND e = MakeEdit(p, t.text.c_str(), ES_AUTOHSCROLL, 300);
    const std::vector<int>& at = t.at;
    const int n = at.back();
    const std::size_t chars = at.size() - 1;
    Keys({VK_END});
    EXPECT_EQ(Sel(e), std::make_pair(n, n));
    Keys({VK_HOME});
    EXPECT_EQ(Sel(e), std::make_pair(0, 0));
    for (std::size_t k = 1; k <= chars + 1; ++k) {
      Keys({VK_RIGHT});
      const int want = at[std::min(k, chars)];
      EXPECT_EQ(Sel(e), std::make_pair(want, want)) << "right " << k;
    }
    for (std::size_t k = chars; k-- > 0;) {
      Keys({VK_LEFT});
      EXPECT_EQ(Sel(e), std::make_pair(at[k], at[k])) << "left " << k;
    }
    for (std::size_t k = 1; k <= chars; ++k) {
      WithKey(VK_SHIFT, {VK_RIGHT});
      EXPECT_EQ(Sel(e), std::make_pair(0, at[k])) << "shift+right " << k;
    }
    Keys({VK_END});
    for (std::size_t k = chars; k-- > 0;) {
      WithKey(VK_SHIFT, {VK_LEFT});
      EXPECT_EQ(Sel(e), std::make_pair(at[k], n)) << "shift+left " << k;
    }
    Keys({VK_END});
    for (std::size_t k = chars; k-- > 0;) {
      Keys({VK_BACK});
      EXPECT_EQ(Text(e), t.text.substr(0, static_cast<std::size_t>(at[k]))) << "backspace " << k;
      EXPECT_EQ(Sel(e), std::make_pair(at[k], at[k])) << "backspace " << k;
    }
    ::SetWindowText(e, t.text.c_str());
    for (std::size_t k = 1; k <= chars; ++k) {
      Keys({VK_DELETE});
      EXPECT_EQ(Text(e), t.text.substr(static_cast<std::size_t>(at[k]))) << "delete " << k;
      EXPECT_EQ(Sel(e), std::make_pair(0, 0)) << "delete " << k;
    }
  }
}

// Words are runs between spaces; a space is never a trail byte.
struct WordCase {
  const char* what;
  std::string text;
  std::vector<int> ctrlRight;  // where Ctrl+Right stops, from the start
  std::vector<int> ctrlLeft;   // where Ctrl+Left stops, from the end
  // Double clicks at dx pixels from a boundary's x (0: the first pixel of
  // the character after it, -1: the last of the one before, 30: past the
  // end) and the selection they make.
  struct Hit {
    int boundary, dx;
    int from, to;
  };
  std::vector<Hit> hits;
};

inline std::vector<WordCase> WordCases() {
  return {
      {"mixed",
       "ab " ZH "A\x81" "A \x95\\\xD6",
       {3, 9, 12},
       {9, 3, 0},
       {{0, 0, 0, 2},
        {2, -1, 0, 2},
        {2, 0, 2, 2},
        {3, 0, 3, 8},
        {6, -1, 3, 8},
        {8, -1, 3, 8},
        {8, 0, 8, 8},
        {9, 0, 9, 12},
        {12, -1, 9, 12},
        {12, 30, 9, 12}}},
      {"spaces around a double-byte word", "  " ZH "  ", {2, 6}, {2, 0},
       {{0, 0, 0, 0}, {4, -1, 2, 4}, {6, -1, 5, 5}, {6, 30, 2, 6}}},
      {"single spaces, the first at the start", " " ZH " \x81" "A", {1, 4, 6}, {4, 1, 0},
       {{0, 0, 0, 0}, {3, -1, 1, 3}, {4, 0, 4, 6}, {6, 30, 4, 6}}},
      {"a lead byte before a space", "x\x81 y", {3, 4}, {3, 0}, {{2, -1, 0, 2}, {2, 0, 2, 2}, {3, 0, 3, 4}}},
      {"a run of lead-range bytes", "\xD6\xD6\xD6\xD6\xD6", {5}, {0}, {{0, 0, 0, 5}, {5, -1, 0, 5}, {5, 30, 0, 5}}},
      {"trail bytes that are letters and backslashes", "\x81" "A\x95\\ \x81\\", {5, 7}, {5, 0},
       {{4, -1, 0, 4}, {5, 0, 5, 7}, {7, 30, 5, 7}}},
  };
}

// Ctrl+Left and Ctrl+Right stop at word starts; a double click selects the
// word of the character under the pointer (a space: nothing), past the end
// the last word.
TEST_P(EditTable, WordsOfDoubleByteText) {
  for (const WordCase& w : WordCases()) {
    SCOPED_TRACE(w.what);
    mfc::testing::ResetThread();
    Parent p;
    HWND e = MakeEdit(p, w.text.c_str(), ES_AUTOHSCROLL, 300);
    Keys({VK_HOME});
    for (int want : w.ctrlRight) {
      WithKey(VK_CONTROL, {VK_RIGHT});
      EXPECT_EQ(Sel(e), std::make_pair(want, want)) << "ctrl+right";
    }
    Keys({VK_END});
    for (int want : w.ctrlLeft) {
      WithKey(VK_CONTROL, {VK_LEFT});
      EXPECT_EQ(Sel(e), std::make_pair(want, want)) << "ctrl+left";
    }
    for (const WordCase::Hit& h : w.hits) {
      Press(e, BoundaryX(e, h.boundary) + h.dx, 0, true);
      EXPECT_EQ(Sel(e), std::make_pair(h.from, h.to)) << h.boundary << " " << h.dx;
    }
  }
}

// Without ES_AUTOHSCROLL a paste keeps the most whole characters from its
// start that fit the width: with them the text fits, with one more it would
// not (EN_MAXTEXT tells of the cut). A password edit scrolls and keeps all.
TEST_P(EditTable, PasteIntoAFixedWidthKeepsWhatFits) {
  struct Case {
    const char* what;
    const char* start;
    int caret;
    std::string paste;
    std::vector<int> at;  // the paste's character boundaries
    DWORD style;
  };
  const std::string mixed = "ab" ZH "cd" WEN "ef" ZH ZH "gh" ZH;
  const std::vector<int> mixedAt{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 14, 15, 16, 18};
  const std::string trails = "\x81" "A\x95\\\x81" "A\x95\\\x81" "A\x95\\\x81" "A\x95\\\x81" "A\x95\\";
  const std::vector<int> trailsAt{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
  const std::vector<Case> cases{
      {"at the end", "", 0, mixed, mixedAt, 0},
      {"into the middle", "<>", 1, mixed, mixedAt, 0},
      {"trail bytes that are letters and backslashes", "x", 1, trails, trailsAt, 0},
      {"into a text already too wide", "wwwwwwwwwwwwwwwwwwww", 3, "ab", {0, 1, 2}, 0},
      {"into a password edit", "", 0, mixed, mixedAt, ES_PASSWORD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mfc::testing::ResetThread();
    Parent p;
    HWND e = MakeEdit(p, c.start, c.style, 60);
    RECT fr{};
    ::SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
    const std::string head = std::string(c.start).substr(0, static_cast<std::size_t>(c.caret));
    const std::string tail = std::string(c.start).substr(static_cast<std::size_t>(c.caret));
    // Whether a text fits: the caret at its end is within the text area.
    const auto fits = [&](const std::string& text) {
      ::SetWindowText(e, text.c_str());
      return BoundaryX(e, static_cast<int>(text.size())) <= fr.right;
    };
    ::SendMessage(e, EM_SETSEL, static_cast<WPARAM>(c.caret), c.caret);
    PutClipboard(c.paste);
    ::SendMessage(e, WM_PASTE, 0, 0);
    const std::string got = Text(e);
    ASSERT_GE(got.size(), head.size() + tail.size());
    const std::size_t keep = got.size() - head.size() - tail.size();
    EXPECT_EQ(got, head + c.paste.substr(0, keep) + tail);
    const auto k = std::find(c.at.begin(), c.at.end(), static_cast<int>(keep));
    ASSERT_NE(k, c.at.end()) << keep << " bytes kept: not a whole character";
    if (c.style & ES_PASSWORD) {
      EXPECT_EQ(keep, c.paste.size());
      continue;
    }
    ASSERT_LT(keep, c.paste.size()) << "the case should not fit whole";
    EXPECT_EQ(p.Count(WM_COMMAND, EN_MAXTEXT), 1);
    if (keep > 0) {
      EXPECT_TRUE(fits(got));
    }
    EXPECT_FALSE(fits(head + c.paste.substr(0, static_cast<std::size_t>(k[1])) + tail)) << keep << " bytes kept";
  }
}

}  // namespace ctltest

// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Panekit/controls/ACEdit.h"
#include "TestTemp.h"
#include "controls_test_util.h"

using namespace paneltest;
namespace fs = std::filesystem;

namespace {

// A movable dialog stand-in at (0, 0) that keeps the autocomplete notes.
class Dialog : public CWnd {
 public:
  // The popup has no border and no parent, so its client coordinates equal screen coordinates
  // until a test moves it.
  Dialog() {
    CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr);
  }
  // In the tests the dialog is declared before the CACEdit and so destroyed after it. The control
  // therefore goes while its parent window still exists.
  ~Dialog() override {
    if (::IsWindow(m_hWnd)) DestroyWindow();
  }
  // One entry per notification: the code in wParam and the control's id in lParam.
  std::vector<std::pair<WPARAM, LPARAM>> notes;
  // Each comparison adds 0 or 1, so the sum is the number of notes with this code.
  int Notes(WPARAM code) const {
    int n = 0;
    for (const auto& p : notes) n += p.first == code;
    return n;
  }

 protected:
  // Records the note first and then passes it on, so the dialog handles messages as any CWnd
  // would.
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_AUTOCOMPLETE_NOTIFY) notes.push_back({w, l});
    return CWnd::WindowProc(m, w, l);
  }
};

class WidgetAutocomplete : public ControlsTest {
 protected:
  // An edit at (20, 20)-(220, 42) of the dialog, subclassed.
  void MakeEdit(Dialog& d, CACEdit& ac, int id = 50) {
    const HWND h = ctltest::Make("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 20, 20, 200, 22, d.GetSafeHwnd(), id);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(ac.SubclassWindow(h));
  }
  // The characters go to whichever window has the focus, hence SetFocus first. Each one is a
  // separate change of the text, so "ab" is matched twice.
  static void Type(CACEdit& ac, const char* text) {
    ac.SetFocus();
    for (const char* p = text; *p; ++p) mt::Char(static_cast<unsigned char>(*p));
    mt::Pump();
  }
  // Sets the text, puts the caret at its end and types the rest.
  static void TypeAtEnd(CACEdit& ac, const std::string& start, const std::string& typed) {
    // Setting the text is itself a change and leaves the caret at the start. EM_SETSEL moves it to
    // the end so that the typed characters are appended there.
    ac.SetFocus();
    ac.SetWindowText(start.c_str());
    ac.SendMessage(EM_SETSEL, start.size(), start.size());
    for (char c : typed) mt::Char(static_cast<unsigned char>(c));
    mt::Pump();
  }
  // The handle is tested first, so this also answers false when the list window does not exist.
  static bool Shown(CACEdit& ac) { return ::IsWindow(ac.List().GetSafeHwnd()) && ac.List().IsWindowVisible(); }
  // Reads the display list, which holds the current matches in the order shown, not the full
  // candidate list.
  static std::vector<std::string> Shows(CACEdit& ac) {
    std::vector<std::string> r;
    for (INT_PTR i = 0; i < ac.List().DisplayList().GetSize(); ++i) r.push_back(std::string(ac.List().DisplayList()[i]));
    return r;
  }
  // Takes any CWnd, so it also reads the inner edit of a combo box.
  static std::string Text(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return std::string(t);
  }
};

TEST_F(WidgetAutocomplete, MatchingKeepsCandidateOrderAtTheStartOrAnywhere) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  // Type 1 is an edit; the combo box test gets 2 and the button test -1.
  ASSERT_EQ(ac.GetType(), 1);
  // The null pointer ends the array, since no count is passed.
  const char* cands[] = {"Abc", "xab", "abd", nullptr};
  ac.AddSearchStrings(cands);
  Type(ac, "ab");
  EXPECT_TRUE(Shown(ac));
  // Case is ignored, so "Abc" matches "ab". "xab" is left out because it only contains the text
  // further on.
  EXPECT_EQ(Shows(ac), (std::vector<std::string>{"Abc", "abd"}));
  EXPECT_EQ(d.Notes(kACNotifyChanged), 2);  // one per change
  EXPECT_EQ(d.notes.back().second, 50);
  // Bit 0x20 lets the text match anywhere, which brings in "xab" at its place among the
  // candidates.
  ac.SetMode(1 | 0x20);
  ac.SetWindowText("ab");
  mt::Pump();
  EXPECT_EQ(Shows(ac), (std::vector<std::string>{"Abc", "xab", "abd"}));
  // No match hides; an empty text hides.
  ac.SetWindowText("zz");
  EXPECT_FALSE(Shown(ac));
  ac.SetWindowText("a");
  EXPECT_TRUE(Shown(ac));
  ac.SetWindowText("");
  EXPECT_FALSE(Shown(ac));
  // Empty text finds nothing, although every candidate begins with it.
  EXPECT_EQ(ac.List().FindString(-1, ""), -1);
  EXPECT_EQ(ac.List().FindString(7, "a"), -1);  // past the candidates
  // The search begins after the given index and does not wrap. From -1 it reaches "abd" at 2; from
  // 2 nothing is left, so the next call gives -1.
  EXPECT_EQ(ac.List().FindStringExact(-1, "abd"), 2);
  EXPECT_EQ(ac.List().FindStringExact(2, "abd"), -1);
}

TEST_F(WidgetAutocomplete, TheListIsFifteenRowsAtMostAndKeepsAUserSize) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  for (int i = 0; i < 20; ++i) ac.AddSearchString(("item" + std::to_string(100 + i)).c_str());
  const int h = ac.List().GetItemHeight();
  // One border line above the rows and one below.
  const int border = 2 * ::GetSystemMetrics(SM_CYBORDER);
  struct Case {
    const char* text;
    int rows;
  } cases[] = {{"item", 15}, {"item10", 10}, {"item11", 10}, {"item10", 10}, {"item1", 15}};
  // Starts again with three groups around the limit: 16 entries are cut to 15 rows, 15 just fit,
  // and 3 make a short list.
  ac.RemoveSearchAll();
  for (int i = 0; i < 16; ++i) ac.AddSearchString(("a" + std::to_string(i)).c_str());
  for (int i = 0; i < 15; ++i) ac.AddSearchString(("b" + std::to_string(i)).c_str());
  for (int i = 0; i < 3; ++i) ac.AddSearchString(("c" + std::to_string(i)).c_str());
  struct Rows {
    const char* text;
    int rows;
  } rows[] = {{"a", 15}, {"b", 15}, {"c", 3}};
  (void)cases;
  CRect er;
  ac.GetWindowRect(&er);
  for (const Rows& c : rows) {
    SCOPED_TRACE(c.text);
    ac.SetWindowText(c.text);
    ASSERT_TRUE(Shown(ac));
    CRect lr;
    ac.List().GetWindowRect(&lr);
    EXPECT_EQ(lr.Height(), c.rows * h + border);
    // The list is 102 pixels wider than the field and starts one pixel below its bottom edge.
    EXPECT_EQ(lr.Width(), er.Width() + 102);
    EXPECT_EQ(lr.TopLeft(), CPoint(er.left, er.bottom + 1));
  }
  EXPECT_TRUE(ac.List().ScrollBar().IsWindowVisible() == FALSE);  // 3 rows fit
  Snapshot("autocomplete");

  // The user drags the size grip: later lists keep that size.
  ac.SetWindowText("a");
  // 16 entries in 15 rows, so the scroll bar is needed here.
  ASSERT_TRUE(ac.List().ScrollBar().IsWindowVisible());
  CRect lr;
  ac.List().GetWindowRect(&lr);
  // Three pixels inside the bottom right corner, where the size grip is.
  const CPoint grip(lr.right - 3, lr.bottom - 3);
  {
    mt::ModalScript script;
    mt::MouseMove(grip.x, grip.y);
    mt::MouseDown(mt::Button::kLeft, grip.x, grip.y);
    // 40 to the right and 60 up: the list must get wider by 40 and lower by 60.
    mt::MouseMove(grip.x + 40, grip.y - 60);
    mt::MouseUp(mt::Button::kLeft, grip.x + 40, grip.y - 60);
    mt::Pump();
  }
  CRect sized;
  ac.List().GetWindowRect(&sized);
  EXPECT_EQ(sized.Width(), lr.Width() + 40);
  EXPECT_EQ(sized.Height(), lr.Height() - 60);
  EXPECT_EQ(ac.List().GetLastSize(), sized);
  ac.SetWindowText("c");
  CRect later;
  ac.List().GetWindowRect(&later);
  // Three entries would need only three rows, but the size the user chose wins over the computed
  // one.
  EXPECT_EQ(later.Size(), sized.Size());
}

TEST_F(WidgetAutocomplete, ScrollingPagingAndTheMinimumTrackingSize) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  for (int i = 0; i < 40; ++i) ac.AddSearchString(("k" + std::to_string(100 + i)).c_str());
  ac.SetWindowText("k");
  ASSERT_TRUE(Shown(ac));
  CACListWnd& l = ac.List();
  // With 40 entries and 15 visible rows the top index can go no higher than 40 - 15 = 25, the
  // bound used in the steps below.
  ASSERT_EQ(l.GetVisibleItems(), 15);
  // Each step starts from the top index the one before left. Page Down goes 1 + 15 = 16, then 31
  // is held at 25; Page Up from 6 would give -9 and is held at 0; a thumb position of 99 is held
  // at 25.
  struct Step {
    UINT code;
    UINT pos;
    long top;
  } steps[] = {{SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 16}, {SB_PAGEDOWN, 0, 25}, {SB_LINEDOWN, 0, 25},
               {SB_THUMBTRACK, 7, 7}, {SB_LINEUP, 0, 6},  {SB_PAGEUP, 0, 0},    {SB_THUMBTRACK, 99, 25}};
  for (const Step& s : steps) {
    // Labels a failure with both values in one number: the code times 100 plus the position.
    SCOPED_TRACE(s.code * 100 + s.pos);
    l.SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.pos));
    EXPECT_EQ(l.GetTopIndex(), s.top);
    EXPECT_EQ(l.ScrollBar().GetScrollPos(), s.top);
  }
  // Keys: Page Down moves the highlight by the visible rows and scrolls it
  // into view; End goes to the last entry.
  l.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0));
  ac.SetFocus();
  mt::Key(VK_NEXT);
  mt::Pump();
  EXPECT_EQ(l.GetSelectedItem(), 14);  // from none (-1) by 15
  mt::Key(VK_NEXT);
  mt::Pump();
  EXPECT_EQ(l.GetSelectedItem(), 29);
  // 29 - 15 + 1 = 15: the list scrolls just far enough to show the highlighted row at the bottom.
  EXPECT_EQ(l.GetTopIndex(), 15);  // the highlight is the last visible row
  mt::Key(VK_END);
  mt::Pump();
  EXPECT_EQ(l.GetSelectedItem(), 39);
  EXPECT_EQ(l.GetTopIndex(), 25);
  // Entry 39 is "k" followed by 100 + 39. Moving the highlight by key also writes the entry into
  // the field.
  EXPECT_EQ(Text(ac), "k139");
  // Not every entry fits: the minimum height is the scroll bar's; the
  // minimum width the field's.
  MINMAXINFO mmi{};
  // The message is sent directly, so the limits can be read without dragging the window.
  l.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  CRect er;
  ac.GetWindowRect(&er);
  EXPECT_EQ(mmi.ptMinTrackSize.x, er.Width());
  EXPECT_EQ(mmi.ptMinTrackSize.y, 2 * ::GetSystemMetrics(SM_CYHSCROLL) + ::GetSystemMetrics(SM_CYFRAME) +
                                      ::GetSystemMetrics(SM_CXHTHUMB));
}

TEST_F(WidgetAutocomplete, MovingTheDialogOrDeactivatingHidesTheList) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  ac.AddSearchString("alpha");
  // The application is made active first, so that the deactivation further down is a real change.
  mt::SetAppActive(true);
  mt::Pump();
  ac.SetWindowText("al");
  ASSERT_TRUE(Shown(ac));
  // Time passing alone must not hide the list. This is the control case for the move below, which
  // is checked after the clock has advanced.
  mt::Advance(400);
  EXPECT_TRUE(Shown(ac));  // nothing moved
  d.MoveWindow(30, 10, 500, 400);
  mt::Advance(200);
  EXPECT_FALSE(Shown(ac));
  // A list hidden by the move is not switched off: the next change of the text shows it again.
  ac.SetWindowText("alp");
  ASSERT_TRUE(Shown(ac));
  mt::SetAppActive(false);
  mt::Pump();
  EXPECT_FALSE(Shown(ac));
}

TEST_F(WidgetAutocomplete, DownPutsTheEntryIntoTheFieldEnterPassesEscapeHides) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  const char* cands[] = {"apple", "apricot", "banana", nullptr};
  ac.AddSearchStrings(cands);
  Type(ac, "ap");
  ASSERT_TRUE(Shown(ac));
  // Drops the notes from typing, so the counts below cover only what the keys cause.
  d.notes.clear();
  mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_EQ(Text(ac), "apple");
  int a = -1, b = -1;
  static_cast<CEdit*>(static_cast<CWnd*>(&ac))->GetSel(a, b);
  // Both ends are 5, the length of "apple": the caret stands after the entry and nothing is
  // selected.
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(d.Notes(kACNotifyFromList), 1);
  EXPECT_EQ(ac.List().GetSelectedItem(), 0);
  EXPECT_TRUE(Shown(ac));  // browsing writes the field without matching again
  mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_EQ(Text(ac), "apricot");
  // "banana" is not among the matches, so End stays on "apricot" and Home returns to "apple".
  mt::Key(VK_END);
  mt::Key(VK_HOME);
  mt::Pump();
  EXPECT_EQ(Text(ac), "apple");

  mt::MessageLog log;
  log.Watch(ac.GetSafeHwnd());
  // Only key-down messages are kept, so a key that the list takes for itself leaves the log empty.
  log.Only({WM_KEYDOWN});
  mt::Key(VK_RETURN);
  mt::Pump();
  ASSERT_EQ(log.Entries().size(), 1u);  // Enter reaches the field
  EXPECT_EQ(log.Entries()[0].wParam, static_cast<WPARAM>(VK_RETURN));
  EXPECT_TRUE(Shown(ac));
  log.Clear();
  mt::Key(VK_ESCAPE);
  mt::Pump();
  EXPECT_TRUE(log.Entries().empty());  // Escape is taken
  EXPECT_FALSE(Shown(ac));
}

TEST_F(WidgetAutocomplete, AClickOnAnEntryTakesItAndSelectStringHighlightsTheExactMatch) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  const char* cands[] = {"ab", "abc", "abcd", nullptr};
  ac.AddSearchStrings(cands);
  // The entry equal to the text, wherever it stands among the matches.
  struct Sel {
    const char* text;
    int index;
  } sels[] = {{"ab", 0}, {"abc", 0}, {"abcd", 0}};
  for (const Sel& c : sels) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ac.List().SelectString(c.text), c.index);
    EXPECT_EQ(ac.List().GetSelectedItem(), c.index);
    EXPECT_EQ(std::string(ac.List().GetString()), c.text);
  }
  EXPECT_EQ(ac.List().SelectString("abx"), -1);
  EXPECT_EQ(ac.List().GetSelectedItem(), -1);  // no match: hidden, nothing highlighted
  ac.SetWindowText("ab");
  ASSERT_TRUE(Shown(ac));
  CRect lr;
  ac.List().GetWindowRect(&lr);
  const int h = ac.List().GetItemHeight();
  d.notes.clear();
  // One pixel of border, two full rows and half a row lead to the middle of the third entry.
  mt::Click(lr.left + 20, lr.top + 1 + 2 * h + h / 2);  // the third row
  mt::Pump();
  EXPECT_EQ(Text(ac), "abcd");
  EXPECT_FALSE(Shown(ac));
  EXPECT_EQ(d.Notes(kACNotifyFromList), 1);
}

TEST_F(WidgetAutocomplete, TheHighlightedRowIsPainted) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.Init();
  const char* cands[] = {"one", "onion", "only", nullptr};
  ac.AddSearchStrings(cands);
  ac.SetWindowText("on");
  ASSERT_TRUE(Shown(ac));
  CRect lr;
  ac.List().GetWindowRect(&lr);
  const int h = ac.List().GetItemHeight();
  // Moving the pointer over a row is enough to highlight it; no button is pressed.
  mt::MouseMove(lr.left + 30, lr.top + 1 + h + h / 2);
  mt::Pump();
  EXPECT_EQ(ac.List().GetSelectedItem(), 1);
  // Probed near the right edge, clear of the short texts. Three rows need no scroll bar, so the
  // row's own background shows there.
  EXPECT_EQ(Pixel(lr.right - 5, lr.top + 1 + h + h / 2), ::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(lr.right - 40, lr.top + 1 + h / 2), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(Pixel(lr.left, lr.top + 5), ::GetSysColor(COLOR_WINDOWTEXT));  // the border
  // A press of the right button hides the list.
  mt::MouseDown(mt::Button::kRight, lr.left + 30, lr.top + 5);
  mt::Pump();
  EXPECT_FALSE(Shown(ac));
}

TEST_F(WidgetAutocomplete, TokenBoundaries) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  // Each character of the string separates by itself: the table splits "ab,cd" at the comma and
  // "ab cd" at the blank. The hash sign is the prefix a token may carry.
  ac.SetSeparator(", ", '#');
  ASSERT_EQ(ac.GetMode(), 2);
  // In "x, #ab" the token runs from 3 to 6, the right end being exclusive. With the prefix
  // excluded its left end is 4, and the prefix length is 1. On a separator the left end lies past
  // the right one (2 and 1), which means an empty token. Position 99 counts as the end of the text
  // and -1 as its start.
  struct Case {
    const char* text;
    int pos;
    bool exclude;
    int left, right, prefix;
  } cases[] = {
      {"x, #ab", 5, true, 4, 6, 1},  {"x, #ab", 5, false, 3, 6, 1}, {"x, #ab", 1, true, 2, 1, 0},
      {"x, #ab", 99, true, 4, 6, 1}, {"ab,cd", 4, true, 3, 5, 0},   {"ab,cd", 2, true, 3, 2, 0},
      {"ab,cd", 0, true, 0, 2, 0},   {"a", 0, true, 0, 1, 0},       {"#", 0, false, 0, 1, 0},
      {"", 0, true, 0, 0, 0},        {"ab cd", -1, true, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.pos));
    ac.SetWindowText(c.text);
    EXPECT_EQ(std::string(ac.GetStoredText()), c.text);
    EXPECT_EQ(ac.FindSepLeftPos(c.pos, c.exclude), c.left);
    EXPECT_EQ(ac.FindSepRightPos(c.pos), c.right);
    EXPECT_EQ(ac.FindSepLeftPos2(c.pos), c.prefix);
  }
  // A GBK character whose trail byte is a comma or blank is not a separator.
  ac.SetWindowText("\x81\x2C" "a,b");
  // The first two bytes are one character, so "a" is at 2 and the real comma at 3. Reading byte by
  // byte would wrongly split at position 1.
  EXPECT_EQ(ac.FindSepLeftPos(2, true), 0);
  EXPECT_EQ(ac.FindSepRightPos(0), 3);
}

TEST_F(WidgetAutocomplete, SeparatorModeCompletesOnlyTheTokenAndSelectsItWithThePrefix) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.SetSeparator(", ", '#');
  const char* cands[] = {"abc", "xyz", nullptr};
  ac.AddSearchStrings(cands);
  ac.SetWindowText("x, #a");
  ac.SetFocus();
  // The caret goes behind the fifth character, so the typed letter extends the last token to
  // "#ab".
  ac.SendMessage(EM_SETSEL, 5, 5);
  mt::Char('b');
  mt::Pump();
  ASSERT_TRUE(Shown(ac));
  // The token is matched without its prefix: "ab" finds "abc".
  EXPECT_EQ(Shows(ac), std::vector<std::string>{"abc"});
  mt::Key(VK_DOWN);
  mt::Pump();
  // Only the token is replaced; the text before it and the hash sign stay.
  EXPECT_EQ(Text(ac), "x, #abc");
  DWORD a = 0, b = 0;
  ac.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 3u);  // the hash sign and the inserted entry
  EXPECT_EQ(b, 7u);
}

TEST_F(WidgetAutocomplete, ACursorKeyInAnEmptyFieldShowsEveryCandidate) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.SetMode(0x10);
  // Given without a matching mode, 0x10 is combined with mode 1.
  EXPECT_EQ(ac.GetMode(), 0x11);
  const char* cands[] = {"p", "q", "r", nullptr};
  ac.AddSearchStrings(cands);
  ac.SetFocus();
  // The field is still empty, a state in which a change of the text would hide the list. Here the
  // key itself opens it with all candidates.
  mt::Key(VK_DOWN);
  mt::Pump();
  ASSERT_TRUE(Shown(ac));
  EXPECT_EQ(ac.List().GetCount(), 3);
}

TEST_F(WidgetAutocomplete, AComboBoxOwnDropDownHidesTheList) {
  Dialog d;
  const HWND h = ctltest::Make("ComboBox", "", CBS_DROPDOWN, 20, 60, 200, 150, d.GetSafeHwnd(), 60);
  CACEdit ac;
  ASSERT_TRUE(ac.SubclassWindow(h));
  ac.Init();
  ASSERT_EQ(ac.GetType(), 2);
  // AddString fills the combo box's own drop-down, while AddSearchString fills the candidates. The
  // two lists are separate, and "entry" never becomes a candidate.
  EXPECT_EQ(ac.AddString("entry"), 0);
  EXPECT_EQ(ac.FindString(-1, "ent"), 0);
  CString s;
  ac.GetLBText(0, s);
  EXPECT_EQ(s, "entry");
  ac.AddSearchString("gamma");
  ac.AddSearchString("gauge");
  // In a drop-down combo box the child edit holds the focus and the text, so typing and reading go
  // through it.
  CWnd* inner = ac.GetWindow(GW_CHILD);
  ASSERT_NE(inner, nullptr);
  inner->SetFocus();
  mt::Char('g');
  mt::Pump();
  ASSERT_TRUE(Shown(ac));
  mt::Key(VK_DOWN);  // a combo passes Down to the field while the list shows
  mt::Pump();
  EXPECT_EQ(Text(*inner), "gamma");
  // Opening the combo box's own list hides the autocomplete list, so the two are not open
  // together.
  ac.ShowDropDown(TRUE);
  mt::Pump();
  EXPECT_FALSE(Shown(ac));
}

TEST_F(WidgetAutocomplete, OtherWindowClassesStayUninitialised) {
  Dialog d;
  const HWND h = ctltest::Make("Button", "b", 0, 20, 60, 80, 22, d.GetSafeHwnd(), 61);
  CACEdit ac;
  // Subclassing a button succeeds; it is the type that stays at -1, and the calls below then have
  // no effect.
  ASSERT_TRUE(ac.SubclassWindow(h));
  ac.SetMode(1);
  EXPECT_EQ(ac.GetType(), -1);
  ac.AddSearchString("x");
  EXPECT_EQ(ac.List().SearchList().GetSize(), 0);
  EXPECT_EQ(ac.GetCurSel(), -1);
  // False means the key was not taken and is left to the window.
  EXPECT_FALSE(ac.HandleKey(VK_ESCAPE, false));
}

// The file-system mode: '/' paths of any length, dot files hidden, folders
// ending in '/', the first character kept as typed.
class WidgetAutocompleteFiles : public WidgetAutocomplete {
 protected:
  void SetUp() override {
    WidgetAutocomplete::SetUp();
    // Checked before any path is built: with an empty root the folders and files would be created
    // relative to the current directory.
    ASSERT_FALSE(temp_.Path().empty());
    root_ = temp_.Path();
    fs::create_directories(root_ / "docs");
    fs::create_directories(root_ / ".cache");
    for (const char* f : {"data.txt", "draft.md", ".hidden"}) std::ofstream(root_ / f) << "x";
    base_ = root_.string() + "/";
  }
  // A folder is read in no fixed order, so listings of more than one entry are sorted before they
  // are compared.
  static std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  testtemp::Folder temp_{"zelv-acedit"};
  fs::path root_;
  std::string base_;
};

TEST_F(WidgetAutocompleteFiles, AFolderPathListsItsEntriesAsFullPaths) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.SetMode(4);
  // Mode 4 sets the separator itself; no SetSeparator call is needed.
  EXPECT_EQ(ac.GetSeparators(), "/");
  // Typing the slash completes the folder path, and that makes the folder's entries the
  // candidates.
  TypeAtEnd(ac, root_.string(), "/");
  ASSERT_TRUE(Shown(ac));
  EXPECT_EQ(std::string(ac.GetLastDirectory()), base_);
  EXPECT_EQ(Sorted(Shows(ac)), (std::vector<std::string>{base_ + "data.txt", base_ + "docs/", base_ + "draft.md"}));
  // Further letters filter without reading the folder again.
  std::ofstream(root_ / "dz") << "x";
  mt::Char('d');
  mt::Char('r');
  mt::Pump();
  EXPECT_EQ(Shows(ac), std::vector<std::string>{base_ + "draft.md"});
  // A path that does not exist keeps the candidates and filters them.
  mt::Char('q');
  mt::Pump();
  EXPECT_FALSE(Shown(ac));
  // Still the three entries from the first reading; "dz", created since, is not among them.
  EXPECT_EQ(ac.List().SearchList().GetSize(), 3);
  // Character 8 is Backspace. It takes the "q" away, and the kept candidates match again.
  mt::Char(8);
  mt::Pump();
  EXPECT_EQ(Shows(ac), std::vector<std::string>{base_ + "draft.md"});
  // Browsing drops the folder's trailing slash.
  TypeAtEnd(ac, base_ + "d", "o");
  ASSERT_TRUE(Shown(ac));
  mt::Key(VK_DOWN);
  mt::Pump();
  EXPECT_EQ(Text(ac), base_ + "docs");
  // Two characters, or the caret before the end: hidden.
  TypeAtEnd(ac, "/", "t");
  EXPECT_FALSE(Shown(ac));
  TypeAtEnd(ac, base_ + "d", "o");
  ASSERT_TRUE(Shown(ac));
  // Text typed in the middle of a path does not complete it, even though the list was open a
  // moment before.
  ac.SendMessage(EM_SETSEL, 2, 2);
  mt::Char('x');
  mt::Pump();
  EXPECT_FALSE(Shown(ac));
}

TEST_F(WidgetAutocompleteFiles, FoldersOrFilesLeftOutAndLongAndRelativePaths) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  // 0x10000 leaves the folders out and 0x20000, used next, the files. Dot files stay hidden in
  // both.
  ac.SetMode(4 | 0x10000);
  TypeAtEnd(ac, root_.string(), "/");
  EXPECT_EQ(Sorted(Shows(ac)), (std::vector<std::string>{base_ + "data.txt", base_ + "draft.md"}));
  ac.SetMode(4 | 0x20000);
  // The same path is typed again, so the old candidates are removed first and the result can come
  // only from the new mode.
  ac.RemoveSearchAll();
  TypeAtEnd(ac, root_.string(), "/");
  EXPECT_EQ(Shows(ac), std::vector<std::string>{base_ + "docs/"});

  // A folder path far longer than 256 bytes.
  fs::path deep = root_;
  // Six names of 60 characters add over 360 to the path, while each name stays within the usual
  // limit for a single one.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  fs::create_directories(deep);
  std::ofstream(deep / "leaf.txt") << "x";
  ASSERT_GT(deep.string().size(), 300u);
  ac.SetMode(4);
  TypeAtEnd(ac, deep.string(), "/");
  EXPECT_EQ(Shows(ac), std::vector<std::string>{deep.string() + "/leaf.txt"});

  // A relative path keeps its first character as typed.
  const fs::path before = fs::current_path();
  // The current directory belongs to the whole process. It is switched only while the text is
  // typed and put back before the check, so a failure cannot carry it into later tests.
  fs::current_path(root_);
  TypeAtEnd(ac, "doc", "s");
  fs::current_path(before);
  EXPECT_EQ(Shows(ac), std::vector<std::string>{"docs/"});
}

TEST_F(WidgetAutocompleteFiles, StartDirectoryModeListsBareNames) {
  Dialog d;
  CACEdit ac;
  MakeEdit(d, ac);
  ac.SetMode(8);
  ac.SetStartDirectory(base_.c_str());
  // One letter is enough here, and setting the text is enough to read the start directory. In mode
  // 4 the two-character path "/t" showed nothing.
  ac.SetWindowText("d");
  EXPECT_EQ(std::string(ac.GetLastDirectory()), base_);
  EXPECT_EQ(Sorted(Shows(ac)), (std::vector<std::string>{"data.txt", "docs/", "draft.md"}));
  ac.SetWindowText("");
  EXPECT_FALSE(Shown(ac));
}

}  // namespace

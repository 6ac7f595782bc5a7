// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Panekit/controls/ComboEditListCtrl.h"
#include "controls_test_util.h"

using namespace paneltest;

namespace {

// CF_TEXT in a block exactly as long as the text, with no NUL after it.
void PutUnterminatedClipboard(const std::string& s) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  // SetClipboardData needs movable memory, and once it succeeds the block belongs to the system,
  // so it is not freed here. No byte is added for a NUL, so a reader that searches for one would
  // run past the end.
  HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, s.size());
  char* p = static_cast<char*>(::GlobalLock(g));
  std::memcpy(p, s.data(), s.size());
  ::GlobalUnlock(g);
  ::SetClipboardData(CF_TEXT, g);
  ::CloseClipboard();
}

// The values are the column indexes of the list, so their order must match the InsertColumn calls
// in MakeList.
enum Col { kName = 0, kKind = 1, kQty = 2, kId = 3 };

// The owner of the lists: fills the drop-downs and keeps the ends of edits.
class Owner : public CWnd {
 public:
  // One finished edit as the list reported it. The text is copied into a string, so the record
  // does not depend on the sender's buffer once the message has returned.
  struct End {
    UINT listId;
    int row, column;
    std::string text;
    int cchTextMax;
  };
  Owner() {
    CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
  }
  ~Owner() override {
    // The window is destroyed while the object is still an Owner, so messages sent during
    // destruction reach its overrides and its vectors still exist.
    if (::IsWindow(m_hWnd)) DestroyWindow();
  }
  std::vector<std::string> entries{"apple", "banana", "cherry"};
  std::vector<int> filled;
  std::vector<End> ends;
  int beginNotes = 0;

 protected:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_LISTCELL_FILLCOMBO) {
      // wParam carries the column that is being opened and lParam the list to fill. The entries
      // are added before the message returns, so the sender can use them straight away.
      filled.push_back(static_cast<int>(w));
      auto* list = reinterpret_cast<CStringList*>(l);
      for (const std::string& e : entries) list->AddTail(e.c_str());
      return 0;
    }
    if (m == WM_LISTCELL_ENDEDIT) {
      const auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
      // wParam is the id of the list, while row and column come from the item. A null text is
      // recorded as an empty string, because a std::string cannot be built from a null pointer.
      ends.push_back({static_cast<UINT>(w), di->item.iItem, di->item.iSubItem, di->item.pszText ? di->item.pszText : "",
                      di->item.cchTextMax});
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
  // Notifications the lists did not take for themselves.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    const auto code = static_cast<unsigned>(nCode);
    // MFC packs WM_NOTIFY into the high word and the notification code into the low one. These
    // codes are negative, so the low word has to be sign-extended: -105 arrives as 0xFF97, and the
    // cast to short restores it.
    if (HIWORD(code) == WM_NOTIFY) {
      const int n = static_cast<short>(LOWORD(code));
      // Both the beginning and the end of a label edit raise this count, so zero means that
      // neither reached the owner.
      if (n == static_cast<int>(LVN_BEGINLABELEDIT) || n == static_cast<int>(LVN_ENDLABELEDIT)) ++beginNotes;
    }
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};

class WidgetInListEdit : public ControlsTest {
 protected:
  // The editors are held in static pointers shared by all lists and tests. They are deleted here
  // so that the next test does not start with one left over.
  void TearDown() override {
    CListEditCtrl::DeleteInstance();
    CListComboCtrl::DeleteInstance();
    ControlsTest::TearDown();
  }
  // Row r holds "name" and r, "banana", r * 10 and "id" and r; row 1 thus has the quantity 10. The
  // name column is given no special role, so it serves as the ordinary one in the tests.
  std::unique_ptr<CComboEditListCtrl> MakeList(CWnd& owner, int x = 10, int y = 10, UINT id = 40) {
    auto l = std::make_unique<CComboEditListCtrl>();
    EXPECT_TRUE(l->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS,
                          CRect(x, y, x + 320, y + 200), &owner, id));
    l->InsertColumn(kName, "Name", LVCFMT_LEFT, 80);
    l->InsertColumn(kKind, "Kind", LVCFMT_LEFT, 80);
    l->InsertColumn(kQty, "Qty", LVCFMT_LEFT, 60);
    l->InsertColumn(kId, "Id", LVCFMT_LEFT, 60);
    for (int r = 0; r < 5; ++r) {
      l->InsertItem(r, ("name" + std::to_string(r)).c_str());
      l->SetItemText(r, kKind, "banana");
      l->SetItemText(r, kQty, std::to_string(r * 10).c_str());
      l->SetItemText(r, kId, ("id" + std::to_string(r)).c_str());
    }
    l->SetComboColumns(kKind);
    l->SetNumberColumns(kQty);
    l->SetReadOnlyColumns(kId);
    return l;
  }
  // The middle of a cell, in screen coordinates.
  static CPoint CellPoint(CComboEditListCtrl& l, int row, int column) {
    // The bounds cover the whole row, so the widths of the columns before the cell are added to
    // its left edge. For the quantity column that is 80 + 80, and half of its own 60 leads to the
    // middle, 190 from the left.
    CRect r;
    l.GetItemRect(row, &r, LVIR_BOUNDS);
    int left = r.left;
    for (int i = 0; i < column; ++i) left += l.GetColumnWidth(i);
    CPoint p(left + l.GetColumnWidth(column) / 2, (r.top + r.bottom) / 2);
    // The rectangle is in client coordinates of the list, but mt::Click takes a point on the
    // screen.
    l.ClientToScreen(&p);
    return p;
  }
  void ClickCell(CComboEditListCtrl& l, int row, int column) {
    mt::Advance(1000);  // never a double click
    const CPoint p = CellPoint(l, row, column);
    mt::Click(p.x, p.y);
    mt::Pump();
  }
  // A set pointer alone does not prove that an editor is open, so the window handle is tested as
  // well. OpenCombo does the same for the drop-down.
  static CListEditCtrl* OpenEdit() {
    CListEditCtrl* e = CListEditCtrl::m_pInPlaceEdit;
    return e && ::IsWindow(e->GetSafeHwnd()) ? e : nullptr;
  }
  static CListComboCtrl* OpenCombo() {
    CListComboCtrl* c = CListComboCtrl::m_pInPlaceCombo;
    return c && ::IsWindow(c->GetSafeHwnd()) ? c : nullptr;
  }
};

TEST_F(WidgetInListEdit, ColumnSetsAndTheCellUnderAPoint) {
  Owner owner;
  auto l = MakeList(owner);
  EXPECT_TRUE(l->IsCombo(kKind));
  EXPECT_FALSE(l->IsCombo(kName));
  // A column added twice and removed once is no longer a combo column, so a repeated call is not
  // counted.
  l->SetComboColumns(kKind);  // already there
  l->SetComboColumns(kKind, false);
  EXPECT_FALSE(l->IsCombo(kKind));
  l->SetComboColumns(kKind);
  l->EnableVScroll(true);
  EXPECT_EQ(l->GetDropDownStyle(), 0x508008C3u | WS_VSCROLL);
  l->EnableVScroll(false);
  EXPECT_EQ(l->GetDropDownStyle(), 0x508008C3u);

  CRect b;
  l->GetItemRect(1, &b, LVIR_BOUNDS);
  // The columns end at 80, 160, 220 and 280 from the left edge of the row. The offset 290 is still
  // inside the list but beyond the last column, so it hits nothing.
  struct Case {
    int x;
    bool hit;
    int column;
  } cases[] = {{b.left + 5, true, 0}, {b.left + 85, true, 1}, {b.left + 170, true, 2}, {b.left + 230, true, 3},
               {b.left + 290, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CPoint p(c.x, b.top + 2);
    int row = -9, column = -9;
    EXPECT_EQ(l->HitTestEx(p, &row, &column), c.hit);
    if (c.hit) {
      EXPECT_EQ(row, 1);
      EXPECT_EQ(column, c.column);
    }
  }
  CPoint p(b.left + 5, b.top + 2);
  int row = 0;
  // The point is the same as that of a hit above; the null column pointer alone makes the call
  // return false.
  EXPECT_FALSE(l->HitTestEx(p, &row, nullptr));
  // The editor rectangle of a cell, with and without the inset.
  CRect r;
  l->CalculateCellRect(kQty, 2, r);
  CRect row2;
  l->GetItemRect(2, &row2, LVIR_BOUNDS);
  EXPECT_EQ(r, CRect(row2.left + 160, row2.top, row2.left + 220, row2.bottom));
  // With an offset of 1 the left and top edges move in by 3 pixels, the right and bottom ones by
  // 1. Without it the rectangle is the bare cell, 160 to 220 for this column.
  l->SetRectOffSet(1);
  l->CalculateCellRect(kQty, 2, r);
  EXPECT_EQ(r, CRect(row2.left + 163, row2.top + 3, row2.left + 219, row2.bottom - 1));
}

TEST_F(WidgetInListEdit, AClickOpensTheEditorOnTheRowItFocusesButNotOnReadOnlyOrWithShift) {
  Owner owner;
  auto l = MakeList(owner);
  l->SetFocus();
  // This click also puts the focus on row 3, which makes the next one on row 2 a click on a row
  // that was not focused.
  ClickCell(*l, 3, kId);  // read-only: nothing, but the row is selected and focused
  EXPECT_EQ(OpenEdit(), nullptr);
  EXPECT_EQ(l->GetItemState(3, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
  ClickCell(*l, 2, kName);  // another row: focused by the click, edited at once
  CListEditCtrl* e = OpenEdit();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(CWnd::GetFocus(), e);
  CString t;
  e->GetWindowText(t);
  EXPECT_EQ(t, "name2");
  int a = -1, b = -1;
  // The whole text is selected when the editor opens, five characters for "name2". The tests that
  // type rely on this: the first character replaces the old text.
  e->GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 5);
  CRect er, cell;
  e->GetWindowRect(&er);
  l->CalculateCellRect(kName, 2, cell);
  l->ClientToScreen(&cell);
  EXPECT_EQ(er, cell);
  EXPECT_EQ(e->GetParent(), l.get());
  EXPECT_EQ(e->GetFont()->GetSafeHandle(), l->GetFont()->GetSafeHandle());
  Snapshot("inlistedit");
  l->SetFocus();  // closes it
  mt::Pump();
  EXPECT_EQ(OpenEdit(), nullptr);

  // Shift or Ctrl held: only the selection changes.
  for (int vk : {VK_SHIFT, VK_CONTROL}) {
    SCOPED_TRACE(vk);
    owner.ends.clear();
    // The key stays down during the whole click and is released before the checks, so that it does
    // not affect the next round.
    mt::KeyDown(vk);
    ClickCell(*l, 4, kName);
    mt::KeyUp(vk);
    mt::Pump();
    EXPECT_EQ(OpenEdit(), nullptr);
    EXPECT_TRUE(owner.ends.empty());
  }
  // A label edit the list starts itself on a read-only column is cancelled.
  l->SetReadOnlyColumns(kName);
  // The list asks for permission before it starts a label edit. The refusal for a read-only column
  // shows as a null return from EditLabel.
  EXPECT_EQ(l->EditLabel(1), nullptr);
  l->SetReadOnlyColumns(kName, false);
  EXPECT_EQ(owner.beginNotes, 0);  // the owner hears no label-edit notification directly
}

TEST_F(WidgetInListEdit, EscapeReportsTheInitialTextEnterAndFocusLossTheEditedOne) {
  Owner owner;
  auto l = MakeList(owner);
  // The two typed characters replace the selected "name1". Enter and the loss of focus report "zq"
  // with a length of 2; Escape drops them and reports the text from the opening, with a length of
  // 5.
  struct Case {
    int key;  // 0: the focus goes elsewhere
    const char* reported;
  } cases[] = {{VK_ESCAPE, "name1"}, {VK_RETURN, "zq"}, {0, "zq"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    owner.ends.clear();
    ClickCell(*l, 1, kName);
    ASSERT_NE(OpenEdit(), nullptr);
    mt::Char('z');
    mt::Char('q');
    mt::Pump();
    if (c.key)
      mt::Key(c.key);
    else
      owner.SetFocus();
    mt::Pump();
    EXPECT_EQ(OpenEdit(), nullptr);  // closed by its own WM_CLOSE
    ASSERT_EQ(owner.ends.size(), 1u);
    EXPECT_EQ(owner.ends[0].listId, 40u);
    EXPECT_EQ(owner.ends[0].row, 1);
    EXPECT_EQ(owner.ends[0].column, kName);
    EXPECT_EQ(owner.ends[0].text, c.reported);
    EXPECT_EQ(owner.ends[0].cchTextMax, static_cast<int>(std::strlen(c.reported)));
    // After a key the focus must return to the list. In the last case the owner has taken it on
    // purpose, so nothing is checked.
    if (c.key) {
      EXPECT_EQ(CWnd::GetFocus(), l.get());
    }
  }
}

TEST_F(WidgetInListEdit, NumberColumnsRefuseOtherCharactersOrdinaryColumnsPasteAnything) {
  Owner owner;
  auto l = MakeList(owner);
  ClickCell(*l, 1, kQty);
  CListEditCtrl* e = OpenEdit();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetValidChars(), "0123456789.");
  // The cell holds "10"; with all of it selected, the 7 replaces it instead of being added.
  e->SetSel(0, -1);
  mfc::ResetBeeps();
  mt::Char('7');
  mt::Char('x');
  mt::Pump();
  CString t;
  e->GetWindowText(t);
  EXPECT_EQ(t, "7");
  EXPECT_EQ(mfc::BeepCount(), 1);
  EXPECT_EQ(mfc::LastBeepType(), static_cast<UINT>(MB_ICONWARNING));
  // Character 8 is not among the valid characters, yet it must pass, or the user could not delete
  // anything in a number column.
  mt::Char(8);  // backspace passes
  mt::Pump();
  e->GetWindowText(t);
  EXPECT_EQ(t, "");

  // A block without a NUL (another program's) ends where the block does.
  struct Paste {
    const char* clip;
    bool terminated;
    LRESULT result;
    const char* text;
  } pastes[] = {{"1a", true, 0, ""},     {"12.5", true, 1, "12.5"}, {"", true, 0, "12.5"},
                {"75", false, 1, "12.575"}, {"3x", false, 0, "12.575"}};
  // The cases build on each other, as the text is never cleared: "12.5" goes into the empty field
  // and "75" is added to it as "12.575". A paste is taken whole or not at all, so "1a" does not
  // leave a 1 behind. The result is 1 when text went in and 0 otherwise.
  for (const Paste& p : pastes) {
    SCOPED_TRACE(p.clip);
    if (p.terminated) {
      ctltest::PutClipboard(p.clip);
    } else {
      PutUnterminatedClipboard(p.clip);
    }
    mfc::ResetBeeps();
    EXPECT_EQ(e->SendMessage(WM_PASTE), p.result);
    e->GetWindowText(t);
    EXPECT_EQ(t, p.text);
    EXPECT_EQ(mfc::BeepCount(), 0);  // pasting never beeps
  }
  // An ordinary column: any character, and a paste goes in as it is.
  l->SetFocus();
  mt::Pump();
  ClickCell(*l, 1, kName);
  e = OpenEdit();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->GetValidChars().IsEmpty());
  ctltest::PutClipboard("hello, world");
  EXPECT_EQ(e->SendMessage(WM_PASTE), 1);
  e->GetWindowText(t);
  EXPECT_EQ(t, "hello, world");
}

TEST_F(WidgetInListEdit, TheDropDownIsFilledByTheOwnerAndSizedByItsEntries) {
  Owner owner;
  auto l = MakeList(owner);
  CRect cell;
  l->CalculateCellRect(kKind, 1, cell);
  const int h = cell.Height();
  // The drop-down reaches below the cell by one cell height per entry plus one more, with at most
  // ten entries counted: 3 gives 4, 25 gives 11 and an empty list gives 1.
  struct Case {
    int entries;
    int heights;
  } cases[] = {{3, 4}, {25, 11}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    owner.entries.clear();
    // The second entry equals the text of the cell, so index 1 must be selected on opening. With
    // no entries there is nothing to match and the selection is -1.
    for (int i = 0; i < c.entries; ++i) owner.entries.push_back(i == 1 ? "banana" : "e" + std::to_string(i));
    owner.filled.clear();
    ClickCell(*l, 1, kKind);
    CListComboCtrl* combo = OpenCombo();
    ASSERT_NE(combo, nullptr);
    // One click asks the owner for entries exactly once and names the right column.
    EXPECT_EQ(owner.filled, std::vector<int>{kKind});
    EXPECT_EQ(combo->GetCount(), c.entries);
    EXPECT_EQ(combo->GetCurSel(), c.entries > 1 ? 1 : -1);  // the entry that begins with the cell text
    CRect dropped;
    combo->GetDroppedControlRect(&dropped);
    // The dropped rectangle comes in screen coordinates and is converted before it is compared
    // with the cell, which is in client coordinates.
    l->ScreenToClient(&dropped);
    EXPECT_EQ(dropped.bottom, cell.bottom + c.heights * h);
    EXPECT_EQ(CWnd::GetFocus(), combo);
    l->SetFocus();
    mt::Pump();
    EXPECT_EQ(OpenCombo(), nullptr);
  }
  // Escape reports the initial text even after another entry was chosen.
  owner.entries = {"apple", "banana", "cherry"};
  // The list is emptied here so that only the end of the next edit is counted, whatever the loop
  // above has left in it.
  owner.ends.clear();
  ClickCell(*l, 2, kKind);
  CListComboCtrl* combo = OpenCombo();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetInitialText(), "banana");
  // The choice changes the selection but not the initial text, which is kept apart from it; Escape
  // reports that one.
  combo->SetCurSel(2);
  mt::Key(VK_ESCAPE);
  mt::Pump();
  ASSERT_EQ(owner.ends.size(), 1u);
  EXPECT_EQ(owner.ends[0].text, "banana");
  EXPECT_EQ(owner.ends[0].column, kKind);
  // Enter reports the chosen one.
  owner.ends.clear();
  ClickCell(*l, 2, kKind);
  combo = OpenCombo();
  ASSERT_NE(combo, nullptr);
  combo->SetCurSel(2);
  mt::Key(VK_RETURN);
  mt::Pump();
  ASSERT_EQ(owner.ends.size(), 1u);
  EXPECT_EQ(owner.ends[0].text, "cherry");

  // A column narrower than 10 pixels, one beyond the header, a row that
  // does not exist: nothing opens.
  CStringList entries;
  entries.AddTail("x");
  l->SetColumnWidth(kKind, 9);
  EXPECT_EQ(l->ShowInPlaceList(1, kKind, entries), nullptr);
  EXPECT_EQ(l->ShowInPlaceList(1, 7, entries), nullptr);
  // The name column still has its 80 pixels, so only the row, beyond the five that exist, can be
  // the reason for the null result.
  EXPECT_EQ(l->ShowInPlaceList(99, kName, entries), nullptr);
}

TEST_F(WidgetInListEdit, ScrollingTheListClosesAnOpenEditorFirst) {
  Owner owner;
  auto l = MakeList(owner);
  ClickCell(*l, 1, kName);
  ASSERT_NE(OpenEdit(), nullptr);
  mt::Char('k');
  mt::Pump();
  owner.ends.clear();
  // The message goes straight to the list, without a change of focus by the test. The editor must
  // close all the same, report the edited text once and give the focus back to the list.
  l->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  mt::Pump();
  EXPECT_EQ(OpenEdit(), nullptr);
  ASSERT_EQ(owner.ends.size(), 1u);
  EXPECT_EQ(owner.ends[0].text, "k");
  EXPECT_EQ(CWnd::GetFocus(), l.get());
}

TEST_F(WidgetInListEdit, DestroyingOneListClosesTheEditorsOfEveryOther) {
  Owner owner;
  // The first list ends at y = 210 and the second starts at 240, so they do not overlap and a
  // click on the second cannot land on the first.
  auto a = MakeList(owner, 10, 10, 40);
  auto b = MakeList(owner, 10, 240, 41);
  ClickCell(*b, 1, kName);
  CListEditCtrl* e = OpenEdit();
  ASSERT_NE(e, nullptr);
  // The handle is saved now, because the editor object may not be used any more once the first
  // list is gone.
  const HWND editor = e->GetSafeHwnd();
  owner.ends.clear();
  // The open editor belongs to the second list, but all lists share one, so the end of the first
  // list removes it and clears both static pointers.
  a.reset();
  mt::Pump();
  EXPECT_EQ(CListEditCtrl::m_pInPlaceEdit, nullptr);
  EXPECT_EQ(CListComboCtrl::m_pInPlaceCombo, nullptr);
  EXPECT_FALSE(::IsWindow(editor));
  // The next click on the remaining list makes a new editor.
  ClickCell(*b, 2, kName);
  EXPECT_NE(OpenEdit(), nullptr);
}

}  // namespace

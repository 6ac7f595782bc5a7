/*
 * Edits the cells of a report-style list in place, laying a text box or a drop-down over the
 * clicked cell. A left click is turned into a row and column, the column's settings choose the
 * editor, and the editor is created as a child of the list at the cell's rectangle. An edit ends
 * when the editor loses the focus: Enter, Escape and the closing of the drop-down only move the
 * focus to the list. The focus handler then sends the result to the list, which passes it to its
 * parent as WM_LISTCELL_ENDEDIT.
 */
#include "Panekit/controls/ComboEditListCtrl.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// WS_VISIBLE is left out; OnCreate of the edit shows the window itself.
constexpr DWORD kEditStyle = ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL;  // 0x01C0
constexpr DWORD kDropDownStyle = 0x508008C3;
constexpr int kMaxDropRows = 11;
constexpr int kMinDropWidth = 10;

// Keeps the list a set: a column is added once however often it is switched on, and switching off
// one that is not there does nothing.
void Toggle(CList<int, int>& list, int column, bool set) {
  POSITION pos = list.Find(column);
  if (set && !pos) list.AddTail(column);
  if (!set && pos) list.RemoveAt(pos);
}

// The end of an edit, to the list the editor sits on: WM_NOTIFY with
// LVN_ENDLABELEDIT from the list's own window, which the list reflects to
// itself, carrying the initial text after Escape, else the editor's text. Posts the editor a WM_CLOSE afterwards (by handle: the
// notification may delete the editor).
void EndEdit(CWnd& editor, int row, int column, bool escaped, const CString& initial) {
  const HWND self = editor.GetSafeHwnd();
  CString text(initial);
  if (!escaped) editor.GetWindowText(text);
  CWnd* list = editor.GetParent();
  if (list) {
    NMLVDISPINFO info{};
    // MFC reflects a WM_NOTIFY to the window named in hwndFrom, so the list has to name itself
    // here for its own LVN_ENDLABELEDIT handler to run.
    info.hdr.hwndFrom = list->GetSafeHwnd();
    info.hdr.idFrom = static_cast<UINT_PTR>(editor.GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    // pszText points into the local string, so a receiver must copy the text before SendMessage
    // returns. cchTextMax leaves out the closing NUL: 5 for "12.50".
    info.item.pszText = text.GetBuffer(text.GetLength());
    info.item.cchTextMax = text.GetLength();
    list->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
    text.ReleaseBuffer();
  }
  // Posted, not sent: this runs inside the editor's focus handler, and the close is dealt with
  // only after that has returned.
  if (::IsWindow(self)) ::PostMessage(self, WM_CLOSE, 0, 0);
}

// Gives the editor the font of the list, so its text matches the cell it covers. No copy is made:
// the font still belongs to the parent and must outlive the editor's use of it.
void TakeParentFont(CWnd& w) {
  if (CWnd* p = w.GetParent())
    w.SendMessage(WM_SETFONT, static_cast<WPARAM>(p->SendMessage(WM_GETFONT)), FALSE);
}

}  // namespace

// ---- CListEditCtrl ----

CListEditCtrl* CListEditCtrl::m_pInPlaceEdit = nullptr;

BEGIN_MESSAGE_MAP(CListEditCtrl, CCommEdit)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_MESSAGE(WM_PASTE, &CListEditCtrl::OnPaste)
END_MESSAGE_MAP()

CListEditCtrl::~CListEditCtrl() {
  // Destroyed here, while the object is still a CListEditCtrl; in a base destructor the window's
  // last messages would no longer reach this class's handlers.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// Makes the object on first use and returns the same one until DeleteInstance. Callers do not own
// it.
CListEditCtrl* CListEditCtrl::GetInstance() {
  if (!m_pInPlaceEdit) m_pInPlaceEdit = new CListEditCtrl;
  return m_pInPlaceEdit;
}

// Clears the static pointer before the delete, so that a GetInstance call during destruction
// cannot return the dying object. Without an instance it does nothing, as delete accepts null.
void CListEditCtrl::DeleteInstance() {
  CListEditCtrl* p = m_pInPlaceEdit;
  m_pInPlaceEdit = nullptr;
  delete p;
}

// Stores the cell, the filter and the text before Create, because OnCreate runs inside Create and
// already reads m_strWindowText.
BOOL CListEditCtrl::ShowEditCtrl(DWORD dwStyle, const RECT& rCellRect, CWnd* pParentWnd, UINT uiResourceID,
                                 int iRowIndex, int iColumnIndex, CString& strInitText, int bNumber) {
  m_iRowIndex = iRowIndex;
  m_iColumnIndex = iColumnIndex;
  // An empty set means no filter, for typing and for pasting. The check goes by single characters,
  // not by whole numbers: 1.2.3 passes and -5 does not.
  m_strValidChars = bNumber ? "0123456789." : "";
  m_strWindowText = strInitText;
  m_bESC = 0;
  if (::IsWindow(m_hWnd)) return TRUE;
  return Create(dwStyle, rCellRect, pParentWnd, uiResourceID);
}

int CListEditCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CCommEdit::OnCreate(lpCreateStruct) == -1) return -1;
  TakeParentFont(*this);
  ShowWindow(SW_SHOW);
  SetWindowText(m_strWindowText);
  // The whole text starts out selected, so the first key typed replaces the old value.
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
  SetFocus();
  return 0;
}

// Catches Enter and Escape before the edit control sees them. Neither ends the edit directly:
// SetFocus on the list triggers OnKillFocus, which reads m_bESC to choose between the typed and
// the initial text, so the flag must be set first.
BOOL CListEditCtrl::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
    if (pMsg->wParam == VK_ESCAPE) m_bESC = 1;
    if (CWnd* p = GetParent()) p->SetFocus();
    return TRUE;
  }
  return CCommEdit::PreTranslateMessage(pMsg);
}

void CListEditCtrl::OnKillFocus(CWnd* pNewWnd) {
  CCommEdit::OnKillFocus(pNewWnd);
  EndEdit(*this, m_iRowIndex, m_iColumnIndex, m_bESC != 0, m_strWindowText);
}

void CListEditCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Control codes 3, 8, 22 and 24 (Ctrl+C, Backspace, Ctrl+V, Ctrl+X) must pass the filter, or
  // copying, deleting and pasting by key would stop working. Codes above 0xFF are refused before
  // the cast to char can fold them onto an allowed one: 0x130 would become 0x30, the digit 0.
  if (!m_strValidChars.IsEmpty() && nChar != 3 && nChar != 8 && nChar != 22 && nChar != 24 &&
      (nChar > 0xFF || nChar == 0 || m_strValidChars.Find(static_cast<char>(nChar)) < 0)) {
    ::MessageBeep(MB_ICONWARNING);
    return;
  }
  CCommEdit::OnChar(nChar, nRepCnt, nFlags);
}

// Without a set of valid characters the clipboard text goes in as it is;
// with one, only a text made wholly of them (nothing otherwise, no beep).
LRESULT CListEditCtrl::OnPaste(WPARAM, LPARAM) {
  if (m_strValidChars.IsEmpty()) {
    Default();
    return 1;
  }
  CString clip;
  if (::OpenClipboard(m_hWnd)) {
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
      // The text ends at its NUL or at the end of the block, whichever
      // comes first: another program's block need not hold a NUL.
      const SIZE_T size = ::GlobalSize(h);
      if (const char* p = static_cast<const char*>(::GlobalLock(h))) {
        // The count is held to INT_MAX because CString takes its length as an int, while the block
        // size is a SIZE_T.
        clip = CString(p, static_cast<int>(std::min<std::size_t>(::strnlen(p, size), INT_MAX)));
        ::GlobalUnlock(h);
      }
    }
    ::CloseClipboard();
  }
  // An empty clip also stands for each failure above: a clipboard that did not open, no CF_TEXT in
  // it, or a block that could not be locked. Nothing is pasted then.
  if (clip.IsEmpty()) return 0;
  for (int i = 0; i < clip.GetLength(); ++i)
    if (m_strValidChars.Find(clip[i]) < 0) return 0;
  // The edit control does the paste itself and reads the clipboard again, so the selection is
  // replaced as usual; clip served only for the check.
  Default();
  return 1;
}

// ---- CListComboCtrl ----

CListComboCtrl* CListComboCtrl::m_pInPlaceCombo = nullptr;

BEGIN_MESSAGE_MAP(CListComboCtrl, CCommComboBox)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_CONTROL_REFLECT(CBN_CLOSEUP, &CListComboCtrl::OnCloseup)
END_MESSAGE_MAP()

CListComboCtrl::~CListComboCtrl() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

CListComboCtrl* CListComboCtrl::GetInstance() {
  if (!m_pInPlaceCombo) m_pInPlaceCombo = new CListComboCtrl;
  return m_pInPlaceCombo;
}

void CListComboCtrl::DeleteInstance() {
  CListComboCtrl* p = m_pInPlaceCombo;
  m_pInPlaceCombo = nullptr;
  delete p;
}

// Copies the entries into m_DropDownList before Create, since OnCreate fills the drop-down from
// that copy and the caller deletes its own list afterwards. The text kept for Escape is entry
// iCurSel, or strCurSelecetion when iCurSel is -1.
BOOL CListComboCtrl::ShowComboCtrl(DWORD dwStyle, const CRect& rCellRect, CWnd* pParentWnd, UINT uiResourceID,
                                   int iRowIndex, int iColumnIndex, CStringList* pDropDownList,
                                   CString strCurSelecetion, int iCurSel) {
  m_iRowIndex = iRowIndex;
  m_iColumnIndex = iColumnIndex;
  m_bESC = 0;
  m_DropDownList.RemoveAll();
  if (pDropDownList) m_DropDownList.AddTail(pDropDownList);
  if (iCurSel != -1) {
    if (POSITION pos = m_DropDownList.FindIndex(iCurSel)) m_strWindowText = m_DropDownList.GetAt(pos);
  } else if (!strCurSelecetion.IsEmpty()) {
    m_strWindowText = strCurSelecetion;
  }
  BOOL result = TRUE;
  if (!::IsWindow(m_hWnd)) result = Create(dwStyle, rCellRect, pParentWnd, uiResourceID);
  // With -1, CB_SETCURSEL leaves nothing selected; OnLButtonDown then picks the entry by its text.
  if (::IsWindow(m_hWnd)) SendMessage(CB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(iCurSel)));
  return result;
}

int CListComboCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CCommComboBox::OnCreate(lpCreateStruct) == -1) return -1;
  TakeParentFont(*this);
  SetFocus();
  ResetContent();
  for (POSITION pos = m_DropDownList.GetHeadPosition(); pos;) AddString(m_DropDownList.GetNext(pos));
  return 0;
}

// Dispatches Enter and Escape at once and returns TRUE, so a dialog does not take them for its
// default and cancel buttons. TranslateMessage makes a WM_CHAR of the key, and OnChar acts on
// that.
BOOL CListComboCtrl::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    return TRUE;
  }
  return CCommComboBox::PreTranslateMessage(pMsg);
}

void CListComboCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // VK_ESCAPE (27) and VK_RETURN (13) equal the character codes these keys produce, so they can be
  // compared with nChar. As in the edit, the flag has to be set before the focus moves.
  if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
    if (nChar == VK_ESCAPE) m_bESC = 1;
    if (CWnd* p = GetParent()) p->SetFocus();
    return;
  }
  CCommComboBox::OnChar(nChar, nRepCnt, nFlags);
}

// Closing the drop-down ends the edit whether or not an entry was picked, since the focus change
// runs OnKillFocus.
void CListComboCtrl::OnCloseup() {
  if (CWnd* p = GetParent()) p->SetFocus();
}

void CListComboCtrl::OnKillFocus(CWnd* pNewWnd) {
  CCommComboBox::OnKillFocus(pNewWnd);
  // The focus moving inside the combo (its own edit part) is no close.
  if (pNewWnd && (pNewWnd == this || IsChild(pNewWnd))) return;
  EndEdit(*this, m_iRowIndex, m_iColumnIndex, m_bESC != 0, m_strWindowText);
}

// ---- CComboEditListCtrl ----

IMPLEMENT_DYNAMIC(CComboEditListCtrl, CCommListCtrl)

BEGIN_MESSAGE_MAP(CComboEditListCtrl, CCommListCtrl)
  ON_WM_LBUTTONDOWN()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CComboEditListCtrl::OnBeginLabelEdit)
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CComboEditListCtrl::OnEndLabelEdit)
END_MESSAGE_MAP()

CComboEditListCtrl::CComboEditListCtrl()
    : m_ComboSupportColumnsList(10),
      m_ReadOnlyColumnsList(10),
      m_NumberColumnsList(10),
      m_dwEditCtrlStyle(kEditStyle),
      m_dwDropDownCtrlStyle(kDropDownStyle) {}

// The two editors are shared by all lists of the process, so destroying one list removes them for
// the others too; the next GetInstance makes new ones.
CComboEditListCtrl::~CComboEditListCtrl() {
  CListEditCtrl::DeleteInstance();
  CListComboCtrl::DeleteInstance();
}

void CComboEditListCtrl::SetComboColumns(int c, bool b) { Toggle(m_ComboSupportColumnsList, c, b); }
void CComboEditListCtrl::SetReadOnlyColumns(int c, bool b) { Toggle(m_ReadOnlyColumnsList, c, b); }
void CComboEditListCtrl::SetNumberColumns(int c, bool b) { Toggle(m_NumberColumnsList, c, b); }
bool CComboEditListCtrl::IsCombo(int c) { return m_ComboSupportColumnsList.Find(c) != nullptr; }
bool CComboEditListCtrl::IsReadOnly(int c) { return m_ReadOnlyColumnsList.Find(c) != nullptr; }
bool CComboEditListCtrl::IsNumber(int c) { return m_NumberColumnsList.Find(c) != nullptr; }

// Changes only the stored style, which is read when a drop-down is created; one already on screen
// stays as it is.
void CComboEditListCtrl::EnableHScroll(bool b) {
  if (b)
    m_dwDropDownCtrlStyle |= WS_HSCROLL;
  else
    m_dwDropDownCtrlStyle &= ~WS_HSCROLL;
}

void CComboEditListCtrl::EnableVScroll(bool b) {
  if (b)
    m_dwDropDownCtrlStyle |= WS_VSCROLL;
  else
    m_dwDropDownCtrlStyle &= ~WS_VSCROLL;
}

// Gets the row from HitTest and the column by adding up widths from the row's left bound. That
// bound is negative when the list is scrolled right, so no scroll position is needed: with a left
// bound of -30 and widths 100 and 80, x = 90 lies past column 0 (-30 to 70) and in column 1.
// Outside report view the result is false, though the row has been written.
bool CComboEditListCtrl::HitTestEx(CPoint& rHitPoint, int* pRowIndex, int* pColumnIndex) const {
  if (!pRowIndex || !pColumnIndex) return false;
  *pRowIndex = HitTest(rHitPoint, nullptr);
  *pColumnIndex = 0;
  if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return false;
  CRect bounds;
  if (*pRowIndex < 0 || !GetItemRect(*pRowIndex, &bounds, LVIR_BOUNDS)) return false;
  if (!bounds.PtInRect(rHitPoint)) return false;
  CHeaderCtrl* header = GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  int left = bounds.left;
  for (int i = 0; i < columns; ++i) {
    const int w = GetColumnWidth(i);
    // Both ends count, so a point on a shared edge goes to the left one of the two columns.
    if (rHitPoint.x >= left && rHitPoint.x <= left + w) {
      *pColumnIndex = i;
      return true;
    }
    left += w;
  }
  return false;
}

// Takes the row's left edge in robCellRect and gives back the cell's left and right, after
// scrolling as far as needed. With a client width of 300, a row starting at 0 and widths 100, 100
// and 150, column 2 starts at 200 and would end at 350; the list scrolls by 50 and the cell
// becomes 150 to 300.
void CComboEditListCtrl::ScrollToView(int iColumnIndex, CRect& robCellRect) {
  int offset = 0;
  for (int i = 0; i < iColumnIndex; ++i) offset += GetColumnWidth(i);
  const int x = offset + robCellRect.left;
  const int width = GetColumnWidth(iColumnIndex);
  CRect client;
  GetClientRect(&client);
  int scroll = 0;
  if (x >= client.left && x <= client.right) {
    if (x + width > client.right) scroll = x + width - client.right;
  } else {
    // A cell that starts outside the client area is brought to its left edge: x = -40 scrolls by
    // -40 and the cell starts at 0.
    scroll = x;
  }
  if (scroll) Scroll(CSize(scroll, 0));
  robCellRect.left = x - scroll;
  robCellRect.right = x + width - scroll;
}

void CComboEditListCtrl::CalculateCellRect(int iColumnIndex, int iRowIndex, CRect& robCellRect) {
  GetItemRect(iRowIndex, &robCellRect, LVIR_BOUNDS);
  CRect client;
  GetClientRect(&client);
  if (robCellRect.right > client.right) robCellRect.right = client.right;
  ScrollToView(iColumnIndex, robCellRect);
  // m_nRectOffset is only a switch; the inset is fixed. A cell from 0 to 100 becomes 3 to 99.
  if (m_nRectOffset) {
    robCellRect.top += 3;
    robCellRect.left += 3;
    robCellRect.right -= 1;
    robCellRect.bottom -= 1;
  }
}

CListEditCtrl* CComboEditListCtrl::ShowInPlaceEdit(int iRowIndex, int iColumnIndex, CString& rstrCurSelection) {
  CListEditCtrl* edit = CListEditCtrl::GetInstance();
  CRect rect;
  CalculateCellRect(iColumnIndex, iRowIndex, rect);
  edit->ShowEditCtrl(m_dwEditCtrlStyle, rect, this, 0, iRowIndex, iColumnIndex, rstrCurSelection,
                     IsNumber(iColumnIndex) ? 1 : 0);
  return edit;
}

CListComboCtrl* CComboEditListCtrl::ShowInPlaceList(int iRowIndex, int iColumnIndex, CStringList& rComboItemsList,
                                                    CString strCurSelecetion, int iSel) {
  // The row has to be in view before its rectangle is taken; TRUE accepts a row that is only
  // partly visible. Null is returned for a row that cannot be shown, a column the header does not
  // have, or one narrower than kMinDropWidth.
  if (!EnsureVisible(iRowIndex, TRUE)) return nullptr;
  CHeaderCtrl* header = GetHeaderCtrl();
  if (!header || iColumnIndex < 0 || iColumnIndex >= header->GetItemCount()) return nullptr;
  if (GetColumnWidth(iColumnIndex) < kMinDropWidth) return nullptr;
  CRect rect;
  CalculateCellRect(iColumnIndex, iRowIndex, rect);
  const int height = rect.Height();
  // The height given when a combo is created includes its dropped list. With a cell 20 pixels
  // high, 3 entries add 4 rows or 80 pixels, while 30 entries stop at 11 rows or 220.
  const INT_PTR rows = std::min<INT_PTR>(rComboItemsList.GetCount() + 1, kMaxDropRows);
  rect.bottom += height * static_cast<int>(rows);
  CListComboCtrl* combo = CListComboCtrl::GetInstance();
  combo->ShowComboCtrl(m_dwDropDownCtrlStyle, rect, this, 0, iRowIndex, iColumnIndex, &rComboItemsList,
                       strCurSelecetion, iSel);
  return combo;
}

void CComboEditListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  int row = -1, column = -1;
  if (!HitTestEx(point, &row, &column)) return;
  // The base handler comes first, because the click itself gives the row the focus state tested
  // below.
  CCommListCtrl::OnLButtonDown(nFlags, point);
  if (nFlags & (MK_SHIFT | MK_CONTROL)) return;
  CString text = GetItemText(row, column);
  if (row < 0 || row >= GetItemCount() || !(GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) ||
      !(GetStyle() & LVS_EDITLABELS))
    return;
  if (IsCombo(column)) {
    auto* entries = new CStringList(10);
    // The parent fills the list while SendMessage runs. The combo keeps a copy, so the list can be
    // deleted below.
    if (CWnd* parent = GetParent())
      parent->SendMessage(WM_LISTCELL_FILLCOMBO, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(entries));
    // The index is not known, hence -1. CB_SELECTSTRING then takes the first entry that begins
    // with the cell's text.
    if (CListComboCtrl* combo = ShowInPlaceList(row, column, *entries, text, -1))
      combo->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
    delete entries;
  } else if (!IsReadOnly(column)) {
    ShowInPlaceEdit(row, column, text);
  }
}

void CComboEditListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Taking the focus ends an open edit before the list scrolls away beneath the editor, which
  // would otherwise stay in its old place.
  if (GetFocus() != this) SetFocus();
  CCommListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CComboEditListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (GetFocus() != this) SetFocus();
  CCommListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

// A nonzero result makes the list refuse to start its own label editing.
void CComboEditListCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  *pResult = IsReadOnly(info->item.iSubItem) ? 1 : 0;
}

// Hands the structure built by EndEdit to the parent, which must take the text before it returns.
// With the result 0 the list does not store the text itself, so changing the cell is left to the
// parent.
void CComboEditListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_LISTCELL_ENDEDIT, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(pNMHDR));
  *pResult = 0;
}

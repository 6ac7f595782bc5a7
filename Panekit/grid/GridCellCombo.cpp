/*
 * Edits a grid cell through a combo box placed over it. CGridCellCombo::Edit creates a
 * CInPlaceList, whose constructor makes the window, fills it and opens the list. Exit keys only
 * record themselves and move the focus to the grid; the loss of focus then calls
 * CInPlaceList::EndEdit, from the combo itself for a drop-down list and from its CComboEdit child
 * for the other styles. EndEdit reports the text and posts WM_CLOSE, and the object deletes itself
 * in PostNcDestroy.
 */
#include "Panekit/grid/GridCellCombo.h"

#include <algorithm>

#include "gridkit/GridCtrl.h"
#include "gridkit/InPlaceEdit.h"

namespace {

constexpr int kMaxDropWidth = 200;

// The low two bits hold the combo type, and CBS_DROPDOWNLIST has both set, so both must be
// compared.
bool IsDropList(DWORD style) { return (style & 3) == CBS_DROPDOWNLIST; }

// The keys that end editing with Ctrl held (or always, with arrows-exit).
bool IsMoveKey(UINT nChar) {
  switch (nChar) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return true;
    default: return false;
  }
}

// GetKeyState sets the high bit while the key is down, which makes the short negative.
bool CtrlHeld() { return ::GetKeyState(VK_CONTROL) < 0; }

// Rebuilds the message's lParam with the repeat count in the low word and the flags in the high
// word: 1 and 0x50 give 0x00500001.
LPARAM KeyData(UINT nRepCnt, UINT nFlags) { return static_cast<LPARAM>(nRepCnt + nFlags * 65536u); }

}  // namespace

// ---- CComboEdit ----

BEGIN_MESSAGE_MAP(CComboEdit, CCommEdit)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
END_MESSAGE_MAP()

CComboEdit::CComboEdit() = default;
CComboEdit::~CComboEdit() = default;

BOOL CComboEdit::PreTranslateMessage(MSG* pMsg) {
  // Key messages are dispatched here and reported as handled, so that dialog navigation and
  // accelerators do not take Tab, Enter or the arrows first.
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    return TRUE;
  }
  if (pMsg->message == WM_SYSCHAR) return TRUE;
  return CCommEdit::PreTranslateMessage(pMsg);
}

void CComboEdit::OnKillFocus(CWnd* pNewWnd) {
  CCommEdit::OnKillFocus(pNewWnd);
  // In styles with an edit child the focus sits in that child, so its loss is what ends the edit.
  if (auto* pList = dynamic_cast<CInPlaceList*>(GetOwner())) pList->EndEdit();
}

void CComboEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Ctrl with a movement key goes to the combo, whose OnKeyDown records it as the exit key,
  // instead of moving the caret.
  if (IsMoveKey(nChar) && CtrlHeld() && GetDlgCtrlID() == kComboEditId) {
    if (CWnd* pOwner = GetOwner()) pOwner->SendMessage(WM_KEYDOWN, nChar, KeyData(nRepCnt, nFlags));
    return;
  }
  CCommEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CComboEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // These keys end the edit on release; the combo's OnKeyUp does the work.
  if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) {
    if (CWnd* pOwner = GetOwner()) pOwner->SendMessage(WM_KEYUP, nChar, KeyData(nRepCnt, nFlags));
    return;
  }
  CCommEdit::OnKeyUp(nChar, nRepCnt, nFlags);
}

// ---- CInPlaceList ----

BEGIN_MESSAGE_MAP(CInPlaceList, CCommComboBox)
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CInPlaceList::OnDropdown)
  ON_WM_GETDLGCODE()
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT(CBN_SELCHANGE, &CInPlaceList::OnItemChanged)
END_MESSAGE_MAP()

CInPlaceList::CInPlaceList(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                           COLORREF crFore, COLORREF crBack, CStringArray& Items, CString sInitText,
                           UINT nFirstChar)
    : m_nDropLines(4),
      m_strInitText(sInitText),
      m_nRow(nRow),
      m_nColumn(nColumn),
      m_nExitChar(0),
      m_bArrowsExit(FALSE),
      m_crText(crFore),
      m_crBack(crBack) {
  const int nHeight = rect.Height();
  // A combo's creation height includes its list, so room for the rows is added below the cell: a
  // height of 20 adds 80 plus the scroll bar metric. The original height was saved first because
  // the edit field still needs it.
  rect.bottom += ::GetSystemMetrics(SM_CYHSCROLL) + m_nDropLines * nHeight;
  // On this return, or a failed Create, the object has no window; CGridCellCombo::Edit tests for
  // that and deletes it.
  if (!pParent || !pParent->GetSafeHwnd()) return;
  if (!Create(dwStyle | WS_BORDER | WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_AUTOHSCROLL, rect, pParent, nID))
    return;

  for (INT_PTR i = 0; i < Items.GetSize(); ++i) AddString(Items[i]);
  SetFont(pParent->GetFont());
  // Index -1 means the selection field, which is made a little lower than the cell to leave room
  // for the border.
  SetItemHeight(-1, nHeight - 5);
  SetDroppedWidth(GetCorrectDropWidth());
  SetHorizontalExtent(0);

  // The item equal to the cell's text (a prefix is not enough: an empty or
  // partial text would pick another option and write it back).
  const int nSel = FindStringExact(-1, m_strInitText);
  if (nSel != CB_ERR) SetCurSel(nSel);
  else SetWindowText(m_strInitText);

  ShowDropDown(TRUE);

  // A drop-down list has no edit child, so the first character is not used for it.
  if (IsDropList(dwStyle)) {
    SetFocus();
    return;
  }
  // The child is subclassed before it can get the focus, so that its keys and its loss of focus
  // reach CComboEdit.
  m_wndEdit.SubclassDlgItem(kComboEditId, this);
  SetFocus();
  if (!m_wndEdit.GetSafeHwnd()) return;
  const int nLength = m_wndEdit.GetWindowTextLength();
  int nStart = 0;
  bool bSend = true;
  // The first character decides the selection. A click or Enter puts the caret at the end and
  // sends nothing; Backspace does the same but is sent on. Movement keys select the whole text and
  // are not sent, while another character selects it and is sent, ready to replace it.
  switch (nFirstChar) {
    case VK_LBUTTON:
    case VK_RETURN:
      nStart = nLength;
      bSend = false;
      break;
    case VK_BACK: nStart = nLength; break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: bSend = false; break;
    default: break;
  }
  m_wndEdit.SendMessage(EM_SETSEL, nStart, -1);
  m_wndEdit.SendMessage(EM_SCROLLCARET, 0, 0);
  if (bSend) SendMessage(WM_CHAR, nFirstChar, 0);
}

CInPlaceList::~CInPlaceList() = default;

int CInPlaceList::GetCorrectDropWidth() {
  CDC* pDC = GetDC();
  if (!pDC) return kMaxDropWidth;
  // The widths must be measured in the combo's own font, not in the DC's default one.
  CFont* pOld = pDC->SelectObject(GetFont());
  int nWidth = 0;
  const int nCount = GetCount();
  CString str;
  for (int i = 0; i < nCount; ++i) {
    GetLBText(i, str);
    nWidth = std::max(nWidth, static_cast<int>(pDC->GetTextExtent(str).cx));
  }
  // The scroll bar and one digit of margin are added: a widest item of 120 with 17 and 7 gives
  // 144. An item of 250 ends at the limit of 200.
  nWidth += ::GetSystemMetrics(SM_CXVSCROLL) + static_cast<int>(pDC->GetTextExtent("0").cx);
  if (pOld) pDC->SelectObject(pOld);
  ReleaseDC(pDC);
  return std::min(nWidth, kMaxDropWidth);
}

void CInPlaceList::EndEdit() {
  // Reporting and closing can move the focus and lead back here; the flag lets the result be sent
  // only once.
  if (m_bEnding) return;
  m_bEnding = TRUE;
  const HWND hWnd = GetSafeHwnd();
  if (!::IsWindow(hWnd)) return;

  CString str;
  GetWindowText(str);
  // Escape, and a drop-down list left without a choice, keep the text the
  // cell had (a drop-down list cannot show a text that is not an option, so
  // its window text would be empty).
  if (m_nExitChar == VK_ESCAPE || (IsDropList(GetStyle()) && GetCurSel() == CB_ERR)) str = m_strInitText;

  // The owner gets the row, the column, the text and the key that ended the edit. The close is
  // posted afterwards, so the window outlives the handlers now running.
  SendEndLabelEdit(this, m_nRow, m_nColumn, str, m_nExitChar);
  // The owner's handling may have destroyed the window (and so this object).
  if (::IsWindow(hWnd)) ::PostMessage(hWnd, WM_CLOSE, 0, 0);
}

void CInPlaceList::PostNcDestroy() {
  CCommComboBox::PostNcDestroy();
  // Once the window exists the object belongs to it, so nobody else may delete it or use it after
  // this.
  delete this;
}

void CInPlaceList::OnKillFocus(CWnd* pNewWnd) {
  CCommComboBox::OnKillFocus(pNewWnd);
  if (pNewWnd && pNewWnd->GetSafeHwnd() == GetSafeHwnd()) return;
  // In the other styles the focus also leaves the combo when it passes to its own edit child,
  // which must not end the edit.
  if (IsDropList(GetStyle())) EndEdit();
}

void CInPlaceList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (IsMoveKey(nChar) && (m_bArrowsExit || CtrlHeld())) {
    // The key is stored before the focus moves, because losing the focus runs EndEdit, which
    // reports it.
    m_nExitChar = nChar;
    if (CWnd* pParent = GetParent()) pParent->SetFocus();
    return;
  }
  CCommComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceList::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Escape puts the old text back on screen; EndEdit also reports that text when it sees this key.
  if (nChar == VK_ESCAPE) SetWindowText(m_strInitText);
  if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) {
    m_nExitChar = nChar;
    if (CWnd* pParent = GetParent()) pParent->SetFocus();
    return;
  }
  CCommComboBox::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CInPlaceList::OnDropdown() { SetDroppedWidth(GetCorrectDropWidth()); }

// Asks a dialog to leave Tab, Enter, Escape and the arrows to this control.
UINT CInPlaceList::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

// A null brush leaves the colouring to the normal handling.
HBRUSH CInPlaceList::CtlColor(CDC* /*pDC*/, UINT /*nCtlColor*/) { return nullptr; }

void CInPlaceList::OnItemChanged() {}

// ---- CGridCellCombo ----

IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)

CGridCellCombo::CGridCellCombo() : m_dwStyle(CBS_DROPDOWNLIST) {}

CGridCellCombo::~CGridCellCombo() { m_arrOptions.RemoveAll(); }

void CGridCellCombo::SetOptions(const CStringArray& ar) {
  m_arrOptions.RemoveAll();
  for (INT_PTR i = 0; i < ar.GetSize(); ++i) m_arrOptions.Add(ar[i]);
}

BOOL CGridCellCombo::Edit(int nRow, int nCol, CRect rect, CPoint /*point*/, UINT nID, UINT nChar) {
  // Set before the combo appears, since a repaint during its creation should already leave out the
  // cell's text.
  m_bEditing = TRUE;
  auto* pList = new CInPlaceList(GetGrid(), rect, m_dwStyle, nID, nRow, nCol, GetTextClr(), GetBackClr(),
                                 m_arrOptions, GetText(), nChar);
  if (!pList->GetSafeHwnd()) {
    // No window was made: nothing would delete the object or ever end the
    // edit, so no edit began.
    delete pList;
    m_pEditWnd = nullptr;
    m_bEditing = FALSE;
    return FALSE;
  }
  m_pEditWnd = pList;
  return TRUE;
}

void CGridCellCombo::EndEdit() {
  if (auto* pList = dynamic_cast<CInPlaceList*>(m_pEditWnd)) pList->EndEdit();
}

CWnd* CGridCellCombo::GetEditWnd() const {
  // The cast yields null when no editor is set, so the caller gets no window.
  auto* pList = dynamic_cast<CInPlaceList*>(m_pEditWnd);
  if (!pList || !pList->GetSafeHwnd() || IsDropList(pList->GetStyle()) || !pList->m_wndEdit.GetSafeHwnd())
    return nullptr;
  return &pList->m_wndEdit;
}

CSize CGridCellCombo::GetCellExtent(CDC* pDC) {
  CSize size = CGridCell::GetCellExtent(pDC);
  size.cx += ::GetSystemMetrics(SM_CXVSCROLL);
  // Room is kept for the arrow that Draw paints, in width and in height.
  size.cy = std::max<LONG>(size.cy, ::GetSystemMetrics(SM_CYHSCROLL));
  return size;
}

BOOL CGridCellCombo::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CGridCtrl* pGrid = GetGrid();
  const int cxArrow = ::GetSystemMetrics(SM_CXVSCROLL);
  const int cyArrow = ::GetSystemMetrics(SM_CYHSCROLL);
  // The arrow is shown only where an edit could start and the cell is larger than the arrow. The
  // text then gets the narrower rectangle, so it does not run under it.
  if (pGrid && pGrid->IsEditable() && !(GetState() & GVIS_READONLY) && !IsEditing() && cyArrow < rect.Width() &&
      cyArrow < rect.Height()) {
    CRect rcArrow(rect.right - cxArrow, rect.top, rect.right, rect.top + cyArrow);
    pDC->DrawFrameControl(rcArrow, DFC_SCROLL, DFCS_SCROLLDOWN);
    rect.right = rcArrow.left;
  }
  if (!IsEditing()) return CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  // The editor shows the text; the cell paints without it.
  CString strText = m_strText;
  m_strText.Empty();
  const BOOL bResult = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  m_strText = strText;
  return bResult;
}

// The kit's in-place text editor.
#include "gridkit/InPlaceEdit.h"

#include "gridkit/GridCtrl.h"

// Lets the user edit one cell's text in a child edit control and reports the result to its owner
// as GVN_ENDLABELEDIT. Keys that end the edit are stored in m_nLastChar before focus goes to the
// parent; the loss of focus then runs EndEdit, which sends text and key once and posts WM_CLOSE.
// Destroying the window deletes the object in PostNcDestroy, so it must be created with new and
// not used afterwards.
BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CWnd* pParent, CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                           CString sInitText, UINT nFirstChar)
    : m_nRow(nRow),
      m_nColumn(nColumn),
      m_sInitText(sInitText),
      m_nLastChar(0),
      m_bExitOnArrows(nFirstChar != VK_LBUTTON),
      m_bEnding(FALSE) {
  const DWORD style = WS_BORDER | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | dwStyle;
  if (!pParent || !Create(style, rect, pParent, nID)) return;
  auto* grid = dynamic_cast<CGridCtrl*>(pParent);
  CFont* font = grid ? grid->GetFont() : pParent->GetFont();
  if (font) CWnd::SetFont(font);
  SetWindowText(sInitText);
  SetFocus();
  const int len = sInitText.GetLength();
  // The opening key sets the selection. A click or Enter puts the caret at the end, and a movement
  // key selects everything. Backspace goes on to WM_CHAR from the end, turning "abc" into "ab"; a
  // typed 7 replaces the whole selection.
  switch (nFirstChar) {
    case VK_LBUTTON:
    case VK_RETURN:
      SetSel(len, -1);
      return;
    case VK_BACK:
      SetSel(len, -1);
      break;
    case VK_TAB:
    case VK_DOWN:
    case VK_UP:
    case VK_RIGHT:
    case VK_LEFT:
    case VK_NEXT:
    case VK_PRIOR:
    case VK_HOME:
    case VK_END:
      SetSel(0, -1);
      return;
    default:
      SetSel(0, -1);
      break;
  }
  SendMessage(WM_CHAR, nFirstChar);
}

CInPlaceEdit::~CInPlaceEdit() = default;

BOOL CInPlaceEdit::PreTranslateMessage(MSG* pMsg) {
  // The keys that end editing reach the editor even inside a dialog.
  if (pMsg->message == WM_KEYDOWN &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_TAB)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    // TRUE keeps a dialog from taking Enter or Escape for its buttons. TranslateMessage has
    // already posted the WM_CHAR on which OnChar ends the edit.
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

void CInPlaceEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  EndEdit();
}

void CInPlaceEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) {
    // Must come before SetFocus, which runs OnKillFocus at once and reads the text; Escape thus
    // reports the starting text.
    if (nChar == VK_ESCAPE) SetWindowText(m_sInitText);
    m_nLastChar = nChar;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    else EndEdit();
    return;
  }
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CInPlaceEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const bool vertical = nChar == VK_PRIOR || nChar == VK_NEXT || nChar == VK_UP || nChar == VK_DOWN;
  const bool horizontal = nChar == VK_LEFT || nChar == VK_RIGHT;
  // Up, Down, Page Up and Page Down leave an edit begun by a key; with Ctrl
  // every arrow leaves. The grid moves its focus cell by the key.
  if ((vertical && (m_bExitOnArrows || ctrl)) || (horizontal && ctrl)) {
    m_nLastChar = nChar;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    else EndEdit();
    // Skips the base class, since the report may already have destroyed this object.
    return;
  }
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

UINT CInPlaceEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CInPlaceEdit::EndEdit() {
  // Destroying an editor that has the focus can bring OnKillFocus here again; the flag keeps that
  // from sending a second report.
  if (m_bEnding) return;
  m_bEnding = TRUE;
  const HWND self = m_hWnd;
  if (!::IsWindow(self)) return;
  CString str;
  GetWindowText(str);

  SendEndLabelEdit(this, m_nRow, m_nColumn, str, m_nLastChar);
  // The owner's handling may have destroyed this editor (and this object):
  // only the handle is used from here on.
  if (::IsWindow(self)) ::PostMessage(self, WM_CLOSE, 0, 0);
}

void SendEndLabelEdit(CWnd* pEditor, int nRow, int nColumn, const CString& text, UINT nExitChar) {
  if (!pEditor || !::IsWindow(pEditor->GetSafeHwnd())) return;
  GV_DISPINFO dispinfo{};
  dispinfo.hdr.hwndFrom = pEditor->GetSafeHwnd();
  dispinfo.hdr.idFrom = static_cast<UINT_PTR>(pEditor->GetDlgCtrlID());
  dispinfo.hdr.code = static_cast<UINT>(GVN_ENDLABELEDIT);
  dispinfo.item.mask = GVIF_TEXT | GVIF_PARAM;
  dispinfo.item.row = nRow;
  dispinfo.item.col = nColumn;
  dispinfo.item.strText = text;
  // The grid reads the exit key from here; 0 means that focus left without one.
  dispinfo.item.lParam = static_cast<LPARAM>(nExitChar);
  CWnd* owner = pEditor->GetOwner();
  if (!owner) owner = pEditor->GetParent();
  if (owner && ::IsWindow(owner->GetSafeHwnd()))
    owner->SendMessage(WM_NOTIFY, dispinfo.hdr.idFrom, reinterpret_cast<LPARAM>(&dispinfo));
}

void CInPlaceEdit::PostNcDestroy() {
  CEdit::PostNcDestroy();
  delete this;
}

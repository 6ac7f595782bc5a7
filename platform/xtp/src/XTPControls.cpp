/*
 * Adds a flat frame to a combo box, fixed-format input to an edit control and a cursor hit test to
 * a tree. The combo box lets the standard control paint and then draws over it, and its mouse and
 * focus handlers redraw just that frame. The edit control keeps its text as long as its mask:
 * typing, deleting and pasting end in PutAt, which swaps one character for one, and literal
 * positions are skipped. Input is tested by IsValidChar against the mask character at its
 * position.
 */
#include "xtp/XTPControls.h"

#include <cctype>

// ---- the flat combo box ----

IMPLEMENT_DYNAMIC(CXTPComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CXTPComboBox, CComboBox)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CXTPComboBox::SetFlatStyle(BOOL bFlat) {
  m_bFlat = bFlat;
  if (GetSafeHwnd()) Invalidate(TRUE);
}

// The standard painting comes first, as the flat frame is drawn on top of it.
void CXTPComboBox::OnPaint() {
  Default();
  if (m_bFlat) RedrawFlatFrame();
}

// Draws through a client DC, so the mouse and focus handlers can call it without causing a full
// repaint.
void CXTPComboBox::RedrawFlatFrame() {
  if (!m_bFlat || !GetSafeHwnd() || !IsWindowVisible()) return;
  COMBOBOXINFO info{};
  // GetComboBoxInfo fails unless the structure's size is filled in.
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(&info)) return;
  CRect client;
  GetClientRect(&client);
  CClientDC dc(this);
  const CWnd* focus = GetFocus();
  // The focus may be on the combo box itself or on its edit child; both count as hot, as does the
  // pointer being over it.
  const BOOL hot = m_bHighlighted || (focus && (focus == this || IsChild(focus)));
  DrawFlatFrame(&dc, client, info.rcButton, hot, GetDroppedState());
}

void CXTPComboBox::DrawFlatFrame(CDC* pDC, const CRect& rcClient, const CRect& rcButton, BOOL bHot, BOOL bDropped) {
  CBrush frame(::GetSysColor(bHot ? COLOR_HIGHLIGHT : COLOR_3DSHADOW));
  CBrush inner(::GetSysColor(IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
  pDC->FrameRect(rcClient, &frame);
  // The second ring, one pixel further in, covers what is left of the standard border.
  CRect r = rcClient;
  r.DeflateRect(1, 1);
  pDC->FrameRect(r, &inner);
  if (rcButton.IsRectEmpty()) return;
  CRect b = rcButton;
  pDC->FillSolidRect(b, ::GetSysColor(bDropped ? COLOR_3DSHADOW : COLOR_BTNFACE));
  const COLORREF glyph = ::GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const CPoint c = b.CenterPoint();
  // The arrow is four rows of one pixel, 7, 5, 3 and 1 wide, centred on c.x.
  for (int i = 0; i < 4; ++i) pDC->FillSolidRect(CRect(c.x - 3 + i, c.y - 1 + i, c.x + 4 - i, c.y + i), glyph);
}

void CXTPComboBox::OnMouseMove(UINT nFlags, CPoint point) {
  // TrackMouseEvent reports one leave and then stops, so it is armed again after each
  // OnMouseLeave. If arming fails m_bTracking stays FALSE and the next move tries again.
  if (!m_bTracking) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  if (!m_bHighlighted) {
    m_bHighlighted = TRUE;
    RedrawFlatFrame();
  }
  CComboBox::OnMouseMove(nFlags, point);
}

void CXTPComboBox::OnMouseLeave() {
  m_bTracking = FALSE;
  if (m_bHighlighted) {
    m_bHighlighted = FALSE;
    RedrawFlatFrame();
  }
  CComboBox::OnMouseLeave();
}

void CXTPComboBox::OnSetFocus(CWnd* pOldWnd) {
  CComboBox::OnSetFocus(pOldWnd);
  RedrawFlatFrame();
}

void CXTPComboBox::OnKillFocus(CWnd* pNewWnd) {
  CComboBox::OnKillFocus(pNewWnd);
  // Dropped even with the pointer still over the control; the next mouse move sets it again.
  m_bHighlighted = FALSE;
  RedrawFlatFrame();
}

// ---- the masked edit ----

IMPLEMENT_DYNAMIC(CXTPMaskEdit, CEdit)

BEGIN_MESSAGE_MAP(CXTPMaskEdit, CEdit)
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_MESSAGE(WM_PASTE, &CXTPMaskEdit::OnPaste)
  ON_MESSAGE(WM_CUT, &CXTPMaskEdit::OnCut)
  ON_MESSAGE(WM_CLEAR, &CXTPMaskEdit::OnClear)
END_MESSAGE_MAP()

namespace {
bool IsMaskChar(char c) {
  switch (c) {
    case '0': case '9': case '#': case 'L': case '?': case 'A': case 'a': case '&': case 'C': return true;
    default: return false;
  }
}
}  // namespace

// Mask and literal must be ASCII and of equal length, since position i of one describes position i
// of the other: mask "00/00" goes with literal "__/__". A refused pair changes nothing. Without a
// window the mask is stored but no text is set.
BOOL CXTPMaskEdit::SetEditMask(LPCTSTR lpszMask, LPCTSTR lpszLiteral, LPCTSTR lpszDefault) {
  CString mask(lpszMask), literal(lpszLiteral);
  if (mask.GetLength() != literal.GetLength()) return FALSE;
  for (int i = 0; i < mask.GetLength(); ++i)
    if (static_cast<unsigned char>(mask[i]) >= 0x80 || static_cast<unsigned char>(literal[i]) >= 0x80) return FALSE;
  m_strMask = mask;
  m_strLiteral = literal;
  if (GetSafeHwnd()) {
    // A default of another length, or with double-byte characters (which
    // would not sit one to a mask position), gives way to the literal.
    CString text = literal;
    if (lpszDefault && CString(lpszDefault).GetLength() == mask.GetLength()) {
      text = lpszDefault;
      for (int i = 0; i < text.GetLength(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) text = literal;
    }
    // Only an underscore at an input position becomes the prompt; one that belongs to the literal
    // stays.
    for (int i = 0; i < text.GetLength(); ++i)
      if (IsMaskChar(mask[i]) && text[i] == '_') text.SetAt(i, m_chPrompt);
    SetWindowText(text);
  }
  return TRUE;
}

// Positions outside the mask count as literals, so no caller edits there.
bool CXTPMaskEdit::IsLiteral(int nPos) const {
  return nPos < 0 || nPos >= m_strMask.GetLength() || !IsMaskChar(m_strMask[nPos]);
}

BOOL CXTPMaskEdit::IsValidChar(int nPos, UINT ch) const {
  // The range test also keeps the character within what the ctype functions accept.
  if (nPos < 0 || nPos >= m_strMask.GetLength() || ch >= 0x80 || ch < 0x20) return FALSE;
  const int c = static_cast<int>(ch);
  switch (m_strMask[nPos]) {
    case '0': return std::isdigit(c) != 0;
    case '9': return std::isdigit(c) || c == ' ';
    case '#': return std::isdigit(c) || c == '+' || c == '-' || c == ' ';
    case 'L': return std::isalpha(c) != 0;
    case '?': return std::isalpha(c) || c == ' ';
    case 'A': return std::isalnum(c) != 0;
    case 'a': return std::isalnum(c) || c == ' ';
    case '&': case 'C': return std::isprint(c) != 0;
    default: return FALSE;
  }
}

// The first input position from nPos on, nPos included, going by step (1 or -1), or -1 if there is
// none. With mask "00/00", position 2 gives 3 going forward and 1 going back.
int CXTPMaskEdit::NextInput(int nPos, int step) const {
  for (int p = nPos; p >= 0 && p < m_strMask.GetLength(); p += step)
    if (!IsLiteral(p)) return p;
  return -1;
}

// Leaves the caret behind the character; callers that want it elsewhere set it afterwards.
void CXTPMaskEdit::PutAt(int nPos, char ch) {
  const char s[2] = {ch, 0};
  SetSel(nPos, nPos + 1, TRUE);
  ReplaceSel(s, TRUE);
}

// With mask "00/00", prompt "_" and text "12/34", clearing 1 to 4 gives "1_/_4"; the caret goes to
// nStart.
void CXTPMaskEdit::ClearRange(int nStart, int nEnd) {
  for (int p = nStart; p < nEnd && p < m_strMask.GetLength(); ++p)
    if (!IsLiteral(p)) PutAt(p, m_chPrompt);
  SetSel(nStart, nStart);
}

// Leaves out the literals and turns prompts into spaces: "12/_4" with mask "00/00" and prompt "_"
// gives "12 4".
CString CXTPMaskEdit::GetMaskedText() const {
  CString text, out;
  GetWindowText(text);
  for (int i = 0; i < text.GetLength() && i < m_strMask.GetLength(); ++i)
    if (!IsLiteral(i)) out += text[i] == m_chPrompt ? ' ' : text[i];
  return out;
}

BOOL CXTPMaskEdit::PreTranslateMessage(MSG* pMsg) { return CEdit::PreTranslateMessage(pMsg); }

void CXTPMaskEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!CanUseMask() || (GetStyle() & ES_READONLY)) {
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    return;
  }
  int start = 0, end = 0;
  GetSel(start, end);
  if (nChar == VK_BACK) {
    if (end > start) {
      ClearRange(start, end);
      return;
    }
    // Without a selection Backspace steps over literals: in "12/34" with the caret at 3 it clears
    // the 2 and puts the caret at 1.
    const int p = NextInput(start - 1, -1);
    if (p >= 0) {
      PutAt(p, m_chPrompt);
      SetSel(p, p);
    }
    return;
  }
  // Control characters other than copy, paste and cut are dropped, so the edit's own handling of
  // them cannot break the mask.
  if (nChar < 0x20) {
    if (nChar == 3) CEdit::OnChar(nChar, nRepCnt, nFlags);  // Ctrl+C copies
    else if (nChar == 22) SendMessage(WM_PASTE);
    else if (nChar == 24) SendMessage(WM_CUT);
    return;
  }
  // Done before the new character is tested, so a refused one still leaves the selection cleared.
  if (end > start) ClearRange(start, end);
  const int p = NextInput(start, 1);
  if (p < 0 || !IsValidChar(p, nChar)) {
    ::MessageBeep(MB_OK);
    return;
  }
  PutAt(p, static_cast<char>(nChar));
  // The caret jumps over literals: with mask "00/00" a digit typed at 1 moves it to 3. After the
  // last input position it stops right behind it.
  int next = NextInput(p + 1, 1);
  if (next < 0) next = p + 1;
  SetSel(next, next);
}

void CXTPMaskEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CanUseMask() && nChar == VK_DELETE && !(GetStyle() & ES_READONLY) && !(::GetKeyState(VK_SHIFT) & 0x8000)) {
    int start = 0, end = 0;
    GetSel(start, end);
    if (end > start) {
      ClearRange(start, end);
    } else {
      // Without a selection Delete clears the next input position at or after the caret, and the
      // caret stays.
      const int p = NextInput(start, 1);
      if (p >= 0) PutAt(p, m_chPrompt);
      SetSel(start, start);
    }
    return;
  }
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Pastes the first line by sending it as typed characters, so each one is tested and placed by
// OnChar. Pasting "12/34" into mask "00/00" works: the slash is refused at position 3 with a beep
// and the digits after it fit.
LRESULT CXTPMaskEdit::OnPaste(WPARAM, LPARAM) {
  if (!CanUseMask()) return Default();
  if (GetStyle() & ES_READONLY) return 0;
  std::string text;
  if (::OpenClipboard(m_hWnd)) {
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
      if (const char* p = static_cast<const char*>(::GlobalLock(h))) {
        const std::size_t n = ::GlobalSize(h);
        // Bounded by the block's size as well as by the terminator, in case the data has none.
        for (std::size_t i = 0; i < n && p[i] && p[i] != '\r' && p[i] != '\n'; ++i) text += p[i];
        ::GlobalUnlock(h);
      }
    }
    ::CloseClipboard();
  }
  // Sent after the clipboard is closed. The unsigned type keeps bytes from 0x80 up from turning
  // into negative character codes.
  for (unsigned char c : text) SendMessage(WM_CHAR, c, 0);
  return 0;
}

// The copy holds the selected text as shown, literals and prompts included. On a read-only control
// OnClear then leaves the text alone.
LRESULT CXTPMaskEdit::OnCut(WPARAM, LPARAM) {
  if (!CanUseMask()) return Default();
  SendMessage(WM_COPY);
  return OnClear(0, 0);
}

LRESULT CXTPMaskEdit::OnClear(WPARAM, LPARAM) {
  if (!CanUseMask()) return Default();
  if (GetStyle() & ES_READONLY) return 0;
  int start = 0, end = 0;
  GetSel(start, end);
  ClearRange(start, end);
  return 0;
}

// ---- the tree base ----

IMPLEMENT_DYNAMIC(CXTPTreeCtrl, CTreeCtrl)

HTREEITEM CXTPTreeCtrl::GetItemUnderCursor(CPoint* pPoint, UINT* pFlags) const {
  CPoint pt;
  ::GetCursorPos(&pt);
  // HitTest wants client coordinates, while the cursor position comes in screen ones; pPoint gets
  // the converted point.
  ScreenToClient(&pt);
  if (pPoint) *pPoint = pt;
  return HitTest(pt, pFlags);
}

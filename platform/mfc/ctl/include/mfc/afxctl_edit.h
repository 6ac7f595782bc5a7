// The single-line edit ("Edit"): its message-level interface, the seam of
// its back-end, and CEdit.
//
// One window procedure owns the edit's state whatever shows it: the text
// (GBK bytes), the selection and caret as byte offsets (never inside a
// double-byte character), the modify flag, read-only, the limit (32767
// bytes until EM_SETLIMITTEXT; 0 there means 0x7FFFFFFE), the password
// character (ES_PASSWORD: '*'), the horizontal scroll, the font, and every
// notification. A back-end only measures and shows it: the headless one
// draws into the window's surface; the presenter's native one places a
// native text field over the client area and mirrors the state. The rule
// for a native back-end: every key and character goes through the core
// first (hooks, PreTranslateMessage, IsDialogMessage, a subclass's
// OnKeyDown/OnChar), as WM_KEYDOWN / WM_CHAR / WM_IME_CHAR messages to the
// edit; the text changes only when they reach the edit's own processing.
//
// Behaviour:
// - WM_SETTEXT replaces the text (the limit does not apply), puts the caret
//   at 0, clears the modify flag and sends EN_UPDATE then EN_CHANGE.
// - Typing (WM_CHAR) replaces the selection; a GBK lead byte waits for its
//   trail byte (a lead byte followed by a byte that cannot trail it is
//   dropped). Backspace deletes the selection or the character before the
//   caret; Ctrl+C, Ctrl+V, Ctrl+X are WM_COPY, WM_PASTE, WM_CUT; other
//   control characters are ignored. Read-only edits take no input.
// - Keys: Left/Right (and Up/Down) by characters, Ctrl by words, Home/End,
//   Shift extends the selection; Delete (Shift+Delete cuts), Ctrl+Insert
//   copies, Shift+Insert pastes.
// - A change the user or EM_REPLACESEL makes sets the modify flag and sends
//   EN_UPDATE then EN_CHANGE; text cut to the limit sends EN_MAXTEXT, and so
//   does text that would not fit the width without ES_AUTOHSCROLL (it is
//   refused). A text that cannot be stored sends EN_ERRSPACE and keeps the
//   old one.
// - Focus: WM_SETFOCUS makes and shows the caret, then EN_SETFOCUS;
//   WM_KILLFOCUS hides it, then EN_KILLFOCUS. The selection shows only while
//   focused, unless ES_NOHIDESEL.
// - WM_PASTE inserts the clipboard's CF_TEXT up to its first line break.
//   WM_COPY and WM_CUT do nothing in a password edit.
// - WM_GETDLGCODE: DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS.
// - The text sits at the top of the client area with a margin of 1 pixel
//   left and right (EM_SETMARGINS changes them); EM_CHARFROMPOS and
//   EM_POSFROMCHAR work in client coordinates, line 0.
// - Mouse: a click puts the caret at the character boundary nearest the
//   pointer (with Shift it extends the selection), a drag under the capture
//   selects, and a double click selects the word of the character under the
//   pointer (nothing on a space); where the view shows the text is the
//   view's to say (EditBackEnd::HitTest).
// - The caret is the thread's caret (CreateCaret), 1 pixel wide, as high as
//   the font; it does not blink.
// - ES_MULTILINE, ES_CENTER, ES_RIGHT and ES_NUMBER are not modelled: every
//   edit is a left-aligned single line that takes any character.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mfc/afxctl_base.h"
#include "mfc/afxwin.h"

namespace mfc {

// The edit as its back-end sees it. Offsets are bytes of `shown` (the text,
// or one password character per character of it).
struct EditView {
  HWND hwnd = nullptr;
  const std::string* shown = nullptr;
  int selStart = 0, selEnd = 0;  // selStart <= selEnd
  int caret = 0;                 // the active end of the selection
  bool showSelection = false;    // focused, or ES_NOHIDESEL
  bool focused = false;
  bool enabled = true;
  bool readOnly = false;
  char password = 0;  // 0: none
  HFONT font = nullptr;  // never null (the system font without WM_SETFONT)
  RECT format{};   // the text area, client coordinates
  int scroll = 0;  // pixels the text is scrolled to the left
  COLORREF textColor = 0, backColor = 0;  // from the colour answer
  HBRUSH background = nullptr;            // the answered brush
};

// What a back-end is told has changed.
enum EditChange : unsigned {
  kEditText = 1u << 0,
  kEditSelection = 1u << 1,  // selection, caret or scroll
  kEditFont = 1u << 2,
  kEditStyle = 1u << 3,  // read-only, password, enabled, visible
  kEditGeometry = 1u << 4,
  kEditFocus = 1u << 5,
};

class EditBackEnd {
 public:
  virtual ~EditBackEnd() = default;
  // x[i] (i = 0 .. shown size) is the pixel offset of byte i from the start of
  // the text: the end of the character before it. Called again after every
  // change of text, font or password.
  virtual void Layout(const EditView& view, std::vector<int>* x) = 0;
  // Draws the text, the selection and nothing else into dc: the edit has
  // filled the client area with the answered brush and draws the caret itself.
  virtual void Paint(HDC dc, const EditView& view) = 0;
  // The edit's state changed (EditChange bits); a native view mirrors it.
  virtual void Changed(const EditView& view, unsigned what) {}
  // Where a client x falls in the text as the view shows it now: the byte
  // offset of `shown` of the character under it (0 before the text, the
  // shown size past its end) and whether x is in that character's right
  // half. A view that lays out and scrolls the text itself (a native field)
  // answers, so that clicks land where it draws; false leaves it to Layout
  // and the edit's own scroll.
  virtual bool HitTest(const EditView& view, int clientX, int* offset, bool* trailing) { return false; }
};

// Chooses the back-end of every edit made from now on (the presenter sets
// its own); null restores the headless one. Returns the previous chooser.
using EditBackEndFactory = std::unique_ptr<EditBackEnd> (*)(HWND edit);
EditBackEndFactory SetEditBackEndFactory(EditBackEndFactory factory);
std::unique_ptr<EditBackEnd> MakeHeadlessEditBackEnd();
// The back-end of an edit window; null for any other window.
EditBackEnd* EditBackEndOf(HWND edit);

}  // namespace mfc

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  CEdit() = default;
  ~CEdit() override = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL CanUndo() const;
  int GetLineCount() const;
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  void GetRect(LPRECT lpRect) const;
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  int GetLine(int nIndex, LPTSTR lpszBuffer) const;
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  void EmptyUndoBuffer();
  int LineIndex(int nLine = -1) const;
  int LineLength(int nLine = -1) const;
  int LineFromChar(int nIndex = -1) const;
  void LineScroll(int nLines, int nChars = 0);
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  void SetPasswordChar(TCHAR ch);
  TCHAR GetPasswordChar() const;
  void SetRect(LPCRECT lpRect);
  void SetRectNP(LPCRECT lpRect);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  int GetFirstVisibleLine() const;
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
  void SetMargins(UINT nLeft, UINT nRight);
  DWORD GetMargins() const;
  CPoint PosFromChar(UINT nChar) const;
  int CharFromPos(CPoint pt) const;
  BOOL Undo();
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};

// The MFC classes over the standard controls: thin senders of their messages.
#include <algorithm>
#include <cstring>
#include <string>

#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace {
// Turns typed member calls into control messages: a wrapper packs its arguments into wParam and
// lParam, sends them through here and narrows the result. The content lives in the control's
// window and not in the C++ object, so the calls need a created window. Creation registers the
// standard window classes first, through MakeControl or in CToolTipCtrl::CreateEx. Owner-draw
// messages travel the other way, from the parent through OnChildNotify to OwnerDrawChild and on to
// DrawItem or MeasureItem. Scroll bars use the Win32 scroll functions instead of messages, and
// tooltip calls name their tool with ToolOf.
LRESULT Send(const CWnd* w, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return ::SendMessage(w->GetSafeHwnd(), m, wp, lp); }
template <class T>
LPARAM L(T v) {
  return reinterpret_cast<LPARAM>(v);
}
BOOL MakeControl(CWnd* self, LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Must come before the creation, which fails for a window class that is not registered.
  mfc::RegisterStandardControls();
  // The qualified call goes straight to CWnd, even when a derived class has its own Create.
  return self->CWnd::Create(cls, text, style, rect, parent, id);
}
// The owner-draw messages a control object answers itself when its parent
// reflects them: its map first, then its DrawItem / MeasureItem.
template <class T, class Base>
BOOL OwnerDrawChild(T* self, UINT m, LPARAM l, LRESULT* r, Base base) {
  // Everything except the two owner-draw messages goes to the base handler alone.
  if (m != WM_DRAWITEM && m != WM_MEASUREITEM) return base();
  // A message map entry wins: once the base reports the message as handled, DrawItem and
  // MeasureItem are not called.
  if (base()) return TRUE;
  // The requires test below is settled at compile time. A class without MeasureItem, such as
  // CButton or CStatic here, reports WM_MEASUREITEM as unhandled.
  if (m == WM_DRAWITEM) self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(l));
  else if constexpr (requires { self->MeasureItem(static_cast<LPMEASUREITEMSTRUCT>(nullptr)); })
    self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(l));
  else return FALSE;
  // The result pointer is optional, so it is tested before the write.
  if (r) *r = TRUE;
  return TRUE;
}
}  // namespace

// ---- CEdit ----
IMPLEMENT_DYNAMIC(CEdit, CWnd)
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(this, WC_EDIT, nullptr, style, rect, parent, id);
}
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(Send(this, EM_CANUNDO)); }
int CEdit::GetLineCount() const { return static_cast<int>(Send(this, EM_GETLINECOUNT)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(Send(this, EM_GETMODIFY)); }
void CEdit::SetModify(BOOL b) { Send(this, EM_SETMODIFY, static_cast<WPARAM>(b)); }
void CEdit::GetRect(LPRECT r) const { Send(this, EM_GETRECT, 0, L(r)); }
// Start in the low word and end in the high word, so this form only carries 16-bit positions; the
// overload with two references does not have that limit.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(Send(this, EM_GETSEL)); }
void CEdit::GetSel(int& s, int& e) const {
  // The control writes two full DWORDs through these pointers, and the packed return value is
  // ignored.
  DWORD a = 0, b = 0;
  Send(this, EM_GETSEL, reinterpret_cast<WPARAM>(&a), L(&b));
  s = static_cast<int>(a);
  e = static_cast<int>(b);
}
// Takes the buffer size from the first WORD of the buffer, which the caller must have stored
// there. A null buffer becomes size 0, which the other overload answers with 0.
int CEdit::GetLine(int i, LPTSTR buf) const { return GetLine(i, buf, buf ? static_cast<int>(*reinterpret_cast<WORD*>(buf)) : 0); }
int CEdit::GetLine(int i, LPTSTR buf, int max) const {
  if (!buf || max <= 0) return 0;
  // EM_GETLINE reads the buffer size from the buffer's first WORD, so it is written there before
  // sending. Sizes above 65535 are capped: 70000 is passed as 65535. The copy never writes more
  // than max bytes, and memcpy needs no alignment of buf. The control adds no terminating null, so
  // the caller has to use the returned length.
  WORD w = static_cast<WORD>(std::min(max, 0xFFFF));
  std::memcpy(buf, &w, std::min<std::size_t>(sizeof w, static_cast<std::size_t>(max)));
  return static_cast<int>(Send(this, EM_GETLINE, static_cast<WPARAM>(i), L(buf)));
}
void CEdit::EmptyUndoBuffer() { Send(this, EM_EMPTYUNDOBUFFER); }
int CEdit::LineIndex(int n) const { return static_cast<int>(Send(this, EM_LINEINDEX, static_cast<WPARAM>(n))); }
int CEdit::LineLength(int n) const { return static_cast<int>(Send(this, EM_LINELENGTH, static_cast<WPARAM>(n))); }
int CEdit::LineFromChar(int n) const { return static_cast<int>(Send(this, EM_LINEFROMCHAR, static_cast<WPARAM>(n))); }
// The order is swapped on the way: characters travel in wParam and lines in lParam.
void CEdit::LineScroll(int lines, int chars) { Send(this, EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
void CEdit::ReplaceSel(LPCTSTR s, BOOL undo) { Send(this, EM_REPLACESEL, static_cast<WPARAM>(undo), L(s)); }
// The cast through unsigned char stops sign extension: a character 0xE9 is sent as 0xE9 and not as
// a value with all upper bits set.
void CEdit::SetPasswordChar(TCHAR ch) { Send(this, EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
TCHAR CEdit::GetPasswordChar() const { return static_cast<TCHAR>(Send(this, EM_GETPASSWORDCHAR)); }
void CEdit::SetRect(LPCRECT r) { Send(this, EM_SETRECT, 0, L(r)); }
void CEdit::SetRectNP(LPCRECT r) { Send(this, EM_SETRECTNP, 0, L(r)); }
// Both halves are read as signed 16-bit values so that -1 survives: 0xFFFF0000 becomes start 0,
// end -1, which selects everything. Positions above 32767 need the overload with two ints.
void CEdit::SetSel(DWORD sel, BOOL noScroll) {
  SetSel(static_cast<int>(static_cast<short>(LOWORD(sel))), static_cast<int>(static_cast<short>(HIWORD(sel))), noScroll);
}
void CEdit::SetSel(int s, int e, BOOL noScroll) {
  // Widening through INT_PTR keeps a start of -1, which removes the selection, at -1 in a 64-bit
  // WPARAM.
  Send(this, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(s)), e);
  // EM_SETSEL alone does not bring the caret into view.
  if (!noScroll) Send(this, EM_SCROLLCARET);
}
BOOL CEdit::SetReadOnly(BOOL b) { return static_cast<BOOL>(Send(this, EM_SETREADONLY, static_cast<WPARAM>(b))); }
int CEdit::GetFirstVisibleLine() const { return static_cast<int>(Send(this, EM_GETFIRSTVISIBLELINE)); }
void CEdit::LimitText(int n) { Send(this, EM_LIMITTEXT, static_cast<WPARAM>(static_cast<INT_PTR>(n))); }
void CEdit::SetLimitText(UINT n) { Send(this, EM_SETLIMITTEXT, n); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(Send(this, EM_GETLIMITTEXT)); }
// Sets both margins at once, left in the low word and right in the high word, each limited to 16
// bits.
void CEdit::SetMargins(UINT l, UINT r) { Send(this, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(l, r)); }
DWORD CEdit::GetMargins() const { return static_cast<DWORD>(Send(this, EM_GETMARGINS)); }
CPoint CEdit::PosFromChar(UINT n) const {
  const LRESULT r = Send(this, EM_POSFROMCHAR, n);
  // The signed macros matter: a character scrolled out above or to the left has negative
  // coordinates.
  return CPoint(GET_X_LPARAM(r), GET_Y_LPARAM(r));
}
// The result is packed, with the character index in the low word and the line index in the high
// word.
int CEdit::CharFromPos(CPoint p) const { return static_cast<int>(Send(this, EM_CHARFROMPOS, 0, MAKELPARAM(p.x, p.y))); }
BOOL CEdit::Undo() { return static_cast<BOOL>(Send(this, EM_UNDO)); }
void CEdit::Clear() { Send(this, WM_CLEAR); }
void CEdit::Copy() { Send(this, WM_COPY); }
void CEdit::Cut() { Send(this, WM_CUT); }
void CEdit::Paste() { Send(this, WM_PASTE); }

// ---- CComboBox ----
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(this, WC_COMBOBOX, nullptr, style, rect, parent, id);
}
int CComboBox::GetCount() const { return static_cast<int>(Send(this, CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(Send(this, CB_GETCURSEL)); }
// An index of -1 clears the selection and comes back as CB_ERR, so that result is no sign of
// failure in this case.
int CComboBox::SetCurSel(int i) { return static_cast<int>(Send(this, CB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(i)))); }
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(Send(this, CB_GETEDITSEL)); }
BOOL CComboBox::LimitText(int n) { return static_cast<BOOL>(Send(this, CB_LIMITTEXT, static_cast<WPARAM>(static_cast<INT_PTR>(n)))); }
// Both positions are cut to 16 bits; an end of -1 travels as 0xFFFF and selects to the end of the
// text.
BOOL CComboBox::SetEditSel(int s, int e) { return static_cast<BOOL>(Send(this, CB_SETEDITSEL, 0, MAKELPARAM(s, e))); }
DWORD_PTR CComboBox::GetItemData(int i) const { return static_cast<DWORD_PTR>(Send(this, CB_GETITEMDATA, static_cast<WPARAM>(i))); }
int CComboBox::SetItemData(int i, DWORD_PTR d) { return static_cast<int>(Send(this, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d))); }
// Pointer and number share the one data slot of an item, so setting either replaces the other.
void* CComboBox::GetItemDataPtr(int i) const { return reinterpret_cast<void*>(GetItemData(i)); }
int CComboBox::SetItemDataPtr(int i, void* p) { return SetItemData(i, reinterpret_cast<DWORD_PTR>(p)); }
// There is no size argument; the buffer must hold GetLBTextLen(i) + 1 characters.
int CComboBox::GetLBText(int i, LPTSTR buf) const { return static_cast<int>(Send(this, CB_GETLBTEXT, static_cast<WPARAM>(i), L(buf))); }
void CComboBox::GetLBText(int i, CString& s) const {
  const int n = GetLBTextLen(i);
  // CB_ERR is negative, so a bad index gives an empty string instead of a huge buffer size.
  if (n < 0) {
    s.Empty();
    return;
  }
  // One more than the length, for the terminating null that the control writes.
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  GetLBText(i, buf.data());
  s = buf.c_str();
}
int CComboBox::GetLBTextLen(int i) const { return static_cast<int>(Send(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(i))); }
// Index -1 addresses the selection field instead of a list item, hence the sign-preserving cast.
int CComboBox::SetItemHeight(int i, UINT h) { return static_cast<int>(Send(this, CB_SETITEMHEIGHT, static_cast<WPARAM>(static_cast<INT_PTR>(i)), h)); }
int CComboBox::GetItemHeight(int i) const { return static_cast<int>(Send(this, CB_GETITEMHEIGHT, static_cast<WPARAM>(static_cast<INT_PTR>(i)))); }
// The search begins after start and wraps round to the top; -1 searches from the first item.
int CComboBox::FindStringExact(int start, LPCTSTR s) const {
  return static_cast<int>(Send(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<INT_PTR>(start)), L(s)));
}
int CComboBox::SetExtendedUI(BOOL b) { return static_cast<int>(Send(this, CB_SETEXTENDEDUI, static_cast<WPARAM>(b))); }
BOOL CComboBox::GetExtendedUI() const { return static_cast<BOOL>(Send(this, CB_GETEXTENDEDUI)); }
void CComboBox::GetDroppedControlRect(LPRECT r) const { Send(this, CB_GETDROPPEDCONTROLRECT, 0, L(r)); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(Send(this, CB_GETDROPPEDSTATE)); }
int CComboBox::GetDroppedWidth() const { return static_cast<int>(Send(this, CB_GETDROPPEDWIDTH)); }
int CComboBox::SetDroppedWidth(UINT w) { return static_cast<int>(Send(this, CB_SETDROPPEDWIDTH, w)); }
UINT CComboBox::GetHorizontalExtent() const { return static_cast<UINT>(Send(this, CB_GETHORIZONTALEXTENT)); }
void CComboBox::SetHorizontalExtent(UINT e) { Send(this, CB_SETHORIZONTALEXTENT, e); }
int CComboBox::GetTopIndex() const { return static_cast<int>(Send(this, CB_GETTOPINDEX)); }
int CComboBox::SetTopIndex(int i) { return static_cast<int>(Send(this, CB_SETTOPINDEX, static_cast<WPARAM>(i))); }
// A Win32 function and not a message; the caller must set cbSize in the structure beforehand.
BOOL CComboBox::GetComboBoxInfo(PCOMBOBOXINFO p) const { return ::GetComboBoxInfo(GetSafeHwnd(), p); }
void CComboBox::ShowDropDown(BOOL b) { Send(this, CB_SHOWDROPDOWN, static_cast<WPARAM>(b)); }
int CComboBox::AddString(LPCTSTR s) { return static_cast<int>(Send(this, CB_ADDSTRING, 0, L(s))); }
int CComboBox::DeleteString(UINT i) { return static_cast<int>(Send(this, CB_DELETESTRING, i)); }
// An index of -1 appends at the end. Unlike AddString, this does not sort the item in, even in a
// sorted combo box.
int CComboBox::InsertString(int i, LPCTSTR s) {
  return static_cast<int>(Send(this, CB_INSERTSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(i)), L(s)));
}
void CComboBox::ResetContent() { Send(this, CB_RESETCONTENT); }
int CComboBox::FindString(int start, LPCTSTR s) const {
  return static_cast<int>(Send(this, CB_FINDSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(start)), L(s)));
}
// Matches by prefix like FindString, but also makes the item found the current selection.
int CComboBox::SelectString(int start, LPCTSTR s) {
  return static_cast<int>(Send(this, CB_SELECTSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(start)), L(s)));
}
void CComboBox::Clear() { Send(this, WM_CLEAR); }
void CComboBox::Copy() { Send(this, WM_COPY); }
void CComboBox::Cut() { Send(this, WM_CUT); }
void CComboBox::Paste() { Send(this, WM_PASTE); }
// Does nothing by default; an owner-drawn combo box gets its drawing from a derived class, called
// by way of OnChildNotify.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  // The lambda names CWnd explicitly. An unqualified call would come back to this override and
  // recurse without end.
  return OwnerDrawChild(this, m, l, r, [&] { return CWnd::OnChildNotify(m, w, l, r); });
}

// ---- CListBox ----
IMPLEMENT_DYNAMIC(CListBox, CWnd)
int CListBox::GetCount() const { return static_cast<int>(Send(this, LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(Send(this, LB_GETCURSEL)); }
// An index of -1 removes the selection. This message is meant for single-selection list boxes.
int CListBox::SetCurSel(int i) { return static_cast<int>(Send(this, LB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(i)))); }
int CListBox::GetTopIndex() const { return static_cast<int>(Send(this, LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int i) { return static_cast<int>(Send(this, LB_SETTOPINDEX, static_cast<WPARAM>(i))); }
DWORD_PTR CListBox::GetItemData(int i) const { return static_cast<DWORD_PTR>(Send(this, LB_GETITEMDATA, static_cast<WPARAM>(i))); }
int CListBox::SetItemData(int i, DWORD_PTR d) { return static_cast<int>(Send(this, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d))); }
int CListBox::GetItemRect(int i, LPRECT r) const { return static_cast<int>(Send(this, LB_GETITEMRECT, static_cast<WPARAM>(i), L(r))); }
// The buffer must hold GetTextLen(i) + 1 characters, as no size is passed on.
int CListBox::GetText(int i, LPTSTR buf) const { return static_cast<int>(Send(this, LB_GETTEXT, static_cast<WPARAM>(i), L(buf))); }
void CListBox::GetText(int i, CString& s) const {
  const int n = GetTextLen(i);
  // LB_ERR for a bad index is negative and leaves the string empty, the same pattern as
  // CComboBox::GetLBText.
  if (n < 0) {
    s.Empty();
    return;
  }
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  GetText(i, buf.data());
  s = buf.c_str();
}
int CListBox::GetTextLen(int i) const { return static_cast<int>(Send(this, LB_GETTEXTLEN, static_cast<WPARAM>(i))); }
int CListBox::SetItemHeight(int i, UINT h) { return static_cast<int>(Send(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(i), h)); }
int CListBox::GetItemHeight(int i) const { return static_cast<int>(Send(this, LB_GETITEMHEIGHT, static_cast<WPARAM>(i))); }
int CListBox::FindString(int start, LPCTSTR s) const {
  return static_cast<int>(Send(this, LB_FINDSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(start)), L(s)));
}
int CListBox::FindStringExact(int start, LPCTSTR s) const {
  return static_cast<int>(Send(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<INT_PTR>(start)), L(s)));
}
int CListBox::SelectString(int start, LPCTSTR s) {
  return static_cast<int>(Send(this, LB_SELECTSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(start)), L(s)));
}
int CListBox::AddString(LPCTSTR s) { return static_cast<int>(Send(this, LB_ADDSTRING, 0, L(s))); }
// As with the combo box, -1 appends and the sort order is not applied.
int CListBox::InsertString(int i, LPCTSTR s) {
  return static_cast<int>(Send(this, LB_INSERTSTRING, static_cast<WPARAM>(static_cast<INT_PTR>(i)), L(s)));
}
int CListBox::DeleteString(UINT i) { return static_cast<int>(Send(this, LB_DELETESTRING, i)); }
void CListBox::ResetContent() { Send(this, LB_RESETCONTENT); }
UINT CListBox::ItemFromPoint(CPoint p, BOOL& outside) const {
  // The reply packs two values: the index of the nearest item in the low word, and in the high
  // word a nonzero value when the point lies outside the client area. The index is thus limited to
  // 16 bits, and it is filled in even when outside is true.
  const LRESULT r = Send(this, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
  outside = HIWORD(static_cast<DWORD_PTR>(r)) != 0;
  return LOWORD(static_cast<DWORD_PTR>(r));
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Same route as in CComboBox: the message map first, then the two overridable methods above.
BOOL CListBox::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  return OwnerDrawChild(this, m, l, r, [&] { return CWnd::OnChildNotify(m, w, l, r); });
}

// ---- CButton ----
IMPLEMENT_DYNAMIC(CButton, CWnd)
BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(this, WC_BUTTON, caption, style, rect, parent, id);
}
UINT CButton::GetState() const { return static_cast<UINT>(Send(this, BM_GETSTATE)); }
void CButton::SetState(BOOL b) { Send(this, BM_SETSTATE, static_cast<WPARAM>(b)); }
int CButton::GetCheck() const { return static_cast<int>(Send(this, BM_GETCHECK)); }
void CButton::SetCheck(int c) { Send(this, BM_SETCHECK, static_cast<WPARAM>(c)); }
// Read from the window style and not by a message; the low 16 bits are the ones that belong to the
// button class.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT s, BOOL redraw) { Send(this, BM_SETSTYLE, s, redraw); }
// Returns the image set before, or null. Nothing here destroys it, so the caller still has to deal
// with that handle. The bitmap and cursor setters below work the same way.
HICON CButton::SetIcon(HICON h) { return reinterpret_cast<HICON>(Send(this, BM_SETIMAGE, IMAGE_ICON, L(h))); }
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(Send(this, BM_GETIMAGE, IMAGE_ICON)); }
HBITMAP CButton::SetBitmap(HBITMAP h) { return reinterpret_cast<HBITMAP>(Send(this, BM_SETIMAGE, IMAGE_BITMAP, L(h))); }
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(Send(this, BM_GETIMAGE, IMAGE_BITMAP)); }
HCURSOR CButton::SetCursor(HCURSOR h) { return reinterpret_cast<HCURSOR>(Send(this, BM_SETIMAGE, IMAGE_CURSOR, L(h))); }
HCURSOR CButton::GetCursor() { return reinterpret_cast<HCURSOR>(Send(this, BM_GETIMAGE, IMAGE_CURSOR)); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
// With no MeasureItem in this class, only WM_DRAWITEM has a fallback after the message map.
BOOL CButton::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  return OwnerDrawChild(this, m, l, r, [&] { return CWnd::OnChildNotify(m, w, l, r); });
}

// ---- CStatic ----
IMPLEMENT_DYNAMIC(CStatic, CWnd)
BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(this, WC_STATIC, text, style, rect, parent, id);
}
// STM_SETICON takes its handle in wParam, whereas STM_SETIMAGE below takes the image type there
// and the handle in lParam.
HICON CStatic::SetIcon(HICON h) { return reinterpret_cast<HICON>(Send(this, STM_SETICON, reinterpret_cast<WPARAM>(h))); }
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(Send(this, STM_GETICON)); }
HBITMAP CStatic::SetBitmap(HBITMAP h) { return reinterpret_cast<HBITMAP>(Send(this, STM_SETIMAGE, IMAGE_BITMAP, L(h))); }
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(Send(this, STM_GETIMAGE, IMAGE_BITMAP)); }
HCURSOR CStatic::SetCursor(HCURSOR h) { return reinterpret_cast<HCURSOR>(Send(this, STM_SETIMAGE, IMAGE_CURSOR, L(h))); }
HCURSOR CStatic::GetCursor() { return reinterpret_cast<HCURSOR>(Send(this, STM_GETIMAGE, IMAGE_CURSOR)); }
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  return OwnerDrawChild(this, m, l, r, [&] { return CWnd::OnChildNotify(m, w, l, r); });
}

// ---- CScrollBar ----
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(this, WC_SCROLLBAR, nullptr, style, rect, parent, id);
}
// SB_CTL addresses the control itself; the other bar constants would mean the scroll bars in a
// window's frame.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(GetSafeHwnd(), SB_CTL); }
int CScrollBar::SetScrollPos(int p, BOOL redraw) { return ::SetScrollPos(GetSafeHwnd(), SB_CTL, p, redraw); }
void CScrollBar::GetScrollRange(LPINT a, LPINT b) const { ::GetScrollRange(GetSafeHwnd(), SB_CTL, a, b); }
void CScrollBar::SetScrollRange(int a, int b, BOOL redraw) { ::SetScrollRange(GetSafeHwnd(), SB_CTL, a, b, redraw); }
void CScrollBar::ShowScrollBar(BOOL show) { ::ShowScrollBar(GetSafeHwnd(), SB_CTL, show); }
BOOL CScrollBar::EnableScrollBar(UINT f) { return ::EnableScrollBar(GetSafeHwnd(), SB_CTL, f); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO si, BOOL redraw) {
  if (!si) return FALSE;
  // Fills in the size for the caller, whose structure is changed by it. The API returns the new
  // position and not success, so TRUE only says that a structure was given.
  si->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(GetSafeHwnd(), SB_CTL, si, redraw);
  return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO si, UINT mask) {
  if (!si) return FALSE;
  si->cbSize = sizeof(SCROLLINFO);
  // Overwrites the caller's mask, so only the parts named in the mask argument are filled in.
  si->fMask = mask;
  return ::GetScrollInfo(GetSafeHwnd(), SB_CTL, si);
}
// The highest position the thumb can reach, which lies below nMax when a page size is set: nMax 99
// with page 10 gives 99 - 9 = 90. With page 0 the max() keeps the subtraction at 0 and the limit
// is nMax. A failed query gives 0.
int CScrollBar::GetScrollLimit() {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(GetSafeHwnd(), SB_CTL, &si)) return 0;
  return si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
}

// ---- CSpinButtonCtrl ----
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(this, UPDOWN_CLASS, nullptr, style, rect, parent, id);
}
BOOL CSpinButtonCtrl::SetAccel(int n, UDACCEL* a) { return static_cast<BOOL>(Send(this, UDM_SETACCEL, static_cast<WPARAM>(n), L(a))); }
UINT CSpinButtonCtrl::GetAccel(int n, UDACCEL* a) const {
  return static_cast<UINT>(Send(this, UDM_GETACCEL, static_cast<WPARAM>(n), L(a)));
}
int CSpinButtonCtrl::SetBase(int b) { return static_cast<int>(Send(this, UDM_SETBASE, static_cast<WPARAM>(b))); }
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(Send(this, UDM_GETBASE)); }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* w) {
  // Returns the previous buddy. A null w is passed on as a null handle.
  return CWnd::FromHandle(reinterpret_cast<HWND>(Send(this, UDM_SETBUDDY, reinterpret_cast<WPARAM>(w->GetSafeHwnd()))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(Send(this, UDM_GETBUDDY))); }
// Position and result are 16-bit here. The low word is read as signed, so a previous position of
// 0xFFFB comes back as -5; SetPos32 takes the full range.
int CSpinButtonCtrl::SetPos(int p) { return static_cast<int>(static_cast<short>(LOWORD(Send(this, UDM_SETPOS, 0, MAKELPARAM(p, 0))))); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(Send(this, UDM_GETPOS)); }
int CSpinButtonCtrl::SetPos32(int p) { return static_cast<int>(Send(this, UDM_SETPOS32, 0, p)); }
// The control reports through err whether the value could be read; err may be null.
int CSpinButtonCtrl::GetPos32(LPBOOL err) const { return static_cast<int>(Send(this, UDM_GETPOS32, 0, L(err))); }
// The upper bound goes into the low word and the lower one into the high word: SetRange(-10, 100)
// sends 0xFFF60064.
void CSpinButtonCtrl::SetRange(short lo, short hi) { Send(this, UDM_SETRANGE, 0, MAKELPARAM(hi, lo)); }
void CSpinButtonCtrl::SetRange32(int lo, int hi) { Send(this, UDM_SETRANGE32, static_cast<WPARAM>(static_cast<INT_PTR>(lo)), hi); }
DWORD CSpinButtonCtrl::GetRange() const { return static_cast<DWORD>(Send(this, UDM_GETRANGE)); }
void CSpinButtonCtrl::GetRange(int& lo, int& hi) const {
  const DWORD r = GetRange();
  // Undoes the packing of SetRange; the casts to short bring back negative bounds, such as 0xFFF6
  // as -10.
  lo = static_cast<short>(HIWORD(r));
  hi = static_cast<short>(LOWORD(r));
}
void CSpinButtonCtrl::GetRange32(int& lo, int& hi) const {
  // Two output pointers take the place of the packed result, so full 32-bit bounds get through.
  Send(this, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), L(&hi));
}

// ---- CToolTipCtrl ----
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) { return CreateEx(parent, style, 0); }
BOOL CToolTipCtrl::CreateEx(CWnd* parent, DWORD style, DWORD ex) {
  mfc::RegisterStandardControls();
  // The tool window and topmost styles and WS_POPUP are added whatever the caller passes. Position
  // and size are zero because the control sizes and places itself when it shows a tip.
  return CWnd::CreateEx(ex | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                        parent->GetSafeHwnd(), nullptr, nullptr);
}
namespace {
// Builds the key that the control finds a tool by, namely hwnd and uId together. Adding, querying,
// changing and deleting all go through here, so the same w and id lead to the same tool.
TOOLINFOA ToolOf(CWnd* w, UINT_PTR id) {
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // With id 0 the whole window is the tool: its handle serves as uId, flagged by TTF_IDISHWND, and
  // its parent is the owner. Any other id names an area inside w, which is then the owner itself.
  if (id == 0) {
    ti.hwnd = ::GetParent(w->GetSafeHwnd());
    // A window without a parent stands in as its own owner.
    if (!ti.hwnd) ti.hwnd = w->GetSafeHwnd();
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(w->GetSafeHwnd());
  } else {
    ti.hwnd = w->GetSafeHwnd();
    ti.uId = id;
  }
  return ti;
}
}  // namespace
void CToolTipCtrl::GetText(CString& s, CWnd* w, UINT_PTR id) const {
  TOOLINFOA ti = ToolOf(w, id);
  // Cleared beforehand, so an unknown tool gives an empty string. The size sent along is that of
  // this buffer.
  char buf[256] = {};
  ti.lpszText = buf;
  Send(this, TTM_GETTEXT, sizeof buf, L(&ti));
  s = buf;
}
BOOL CToolTipCtrl::GetToolInfo(CToolInfo& info, CWnd* w, UINT_PTR id) const {
  // Assigns the base part only; the text buffer that CToolInfo adds is not touched and is prepared
  // separately.
  static_cast<TOOLINFOA&>(info) = ToolOf(w, id);
  info.szText[0] = '\0';
  // Points into info itself, so the text received lives exactly as long as that object.
  info.lpszText = info.szText;
  return static_cast<BOOL>(Send(this, TTM_GETTOOLINFO, 0, L(static_cast<TOOLINFOA*>(&info))));
}
void CToolTipCtrl::SetToolInfo(LPTOOLINFO ti) { Send(this, TTM_SETTOOLINFO, 0, L(ti)); }
void CToolTipCtrl::SetToolRect(CWnd* w, UINT_PTR id, LPCRECT r) {
  TOOLINFOA ti = ToolOf(w, id);
  // Without r the rectangle stays all zero, which leaves the tool with an empty area.
  if (r) ti.rect = *r;
  Send(this, TTM_NEWTOOLRECT, 0, L(&ti));
}
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(Send(this, TTM_GETTOOLCOUNT)); }
int CToolTipCtrl::GetDelayTime(DWORD d) const { return static_cast<int>(Send(this, TTM_GETDELAYTIME, d)); }
// TTDT_AUTOMATIC makes the control derive its initial, pop-up and reshow delays from this one
// value.
void CToolTipCtrl::SetDelayTime(UINT d) { Send(this, TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(d)); }
// Sets one of the delays; the time travels in the low word, so it has to fit in 16 bits.
void CToolTipCtrl::SetDelayTime(DWORD which, int t) { Send(this, TTM_SETDELAYTIME, which, MAKELPARAM(t, 0)); }
COLORREF CToolTipCtrl::GetTipBkColor() const { return static_cast<COLORREF>(Send(this, TTM_GETTIPBKCOLOR)); }
void CToolTipCtrl::SetTipBkColor(COLORREF c) { Send(this, TTM_SETTIPBKCOLOR, c); }
COLORREF CToolTipCtrl::GetTipTextColor() const { return static_cast<COLORREF>(Send(this, TTM_GETTIPTEXTCOLOR)); }
void CToolTipCtrl::SetTipTextColor(COLORREF c) { Send(this, TTM_SETTIPTEXTCOLOR, c); }
int CToolTipCtrl::GetMaxTipWidth() const { return static_cast<int>(Send(this, TTM_GETMAXTIPWIDTH)); }
int CToolTipCtrl::SetMaxTipWidth(int w) { return static_cast<int>(Send(this, TTM_SETMAXTIPWIDTH, 0, w)); }
void CToolTipCtrl::GetMargin(LPRECT r) const { Send(this, TTM_GETMARGIN, 0, L(r)); }
void CToolTipCtrl::SetMargin(LPRECT r) { Send(this, TTM_SETMARGIN, 0, L(r)); }
void CToolTipCtrl::Activate(BOOL b) { Send(this, TTM_ACTIVATE, static_cast<WPARAM>(b)); }
BOOL CToolTipCtrl::AddTool(CWnd* w, UINT textId, LPCRECT r, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(w, id);
  // A string resource is given as module plus id; the control needs hinst to load the text.
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = MAKEINTRESOURCE(textId);
  // Without r an area tool covers the client area as it is now and does not follow later resizing;
  // SetToolRect moves it. A tool with id 0 needs no rectangle, since its window is the area.
  if (r) ti.rect = *r;
  else if (id != 0) ::GetClientRect(w->GetSafeHwnd(), &ti.rect);
  return static_cast<BOOL>(Send(this, TTM_ADDTOOL, 0, L(&ti)));
}
BOOL CToolTipCtrl::AddTool(CWnd* w, LPCTSTR text, LPCRECT r, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(w, id);
  // The structure's field is not const, hence the cast. The pointer is passed on unread, so
  // LPSTR_TEXTCALLBACK works here as well.
  ti.lpszText = const_cast<LPSTR>(text);
  if (r) ti.rect = *r;
  else if (id != 0) ::GetClientRect(w->GetSafeHwnd(), &ti.rect);
  return static_cast<BOOL>(Send(this, TTM_ADDTOOL, 0, L(&ti)));
}
// Needs the w and id that the tool was added with. For id 0 the window must still have the same
// parent, because the parent's handle is part of the key.
void CToolTipCtrl::DelTool(CWnd* w, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(w, id);
  Send(this, TTM_DELTOOL, 0, L(&ti));
}
BOOL CToolTipCtrl::HitTest(CWnd* w, CPoint pt, LPTOOLINFO info) const {
  TTHITTESTINFOA hi{};
  hi.hwnd = w->GetSafeHwnd();
  hi.pt = pt;
  // The size of the nested structure has to be set as well, since the control fills that one in.
  hi.ti.cbSize = sizeof(TOOLINFOA);
  if (!Send(this, TTM_HITTEST, 0, L(&hi))) return FALSE;
  // Written only on a hit; on a miss the caller's structure keeps its old content.
  if (info) *info = hi.ti;
  return TRUE;
}
void CToolTipCtrl::RelayEvent(LPMSG m) {
  // Lets a caller relay every message without first testing whether the tooltip window exists yet.
  if (GetSafeHwnd()) Send(this, TTM_RELAYEVENT, 0, L(m));
}
// Changes the text of a tool added earlier; area and flags stay as they were, as this message only
// takes the text.
void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* w, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(w, id);
  ti.lpszText = const_cast<LPSTR>(text);
  Send(this, TTM_UPDATETIPTEXT, 0, L(&ti));
}
void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* w, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(w, id);
  // As in the AddTool overload for resource ids, the module must go along with the id.
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = MAKEINTRESOURCE(textId);
  Send(this, TTM_UPDATETIPTEXT, 0, L(&ti));
}
void CToolTipCtrl::Update() { Send(this, TTM_UPDATE); }
// Hides the tip shown at the moment without turning the control off; Activate(FALSE) does that.
void CToolTipCtrl::Pop() { Send(this, TTM_POP); }

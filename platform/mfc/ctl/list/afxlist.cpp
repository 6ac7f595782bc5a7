// CHeaderCtrl, CListCtrl and CTreeCtrl: the framework classes over the
// header, list view and tree view windows (each call is the control's
// message).
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "mfc/afxctl_edit.h"
#include "mfc/afxctl_listview.h"
#include "mfc/afxctl_treeview.h"

// Turns method calls into window messages, so items, columns, colours and selection live in the
// control window and the methods here keep no copy of them. Create or CreateEx must come first: it
// registers the window class and makes the window the later messages go to. Convenience overloads
// fill a zeroed item or column structure and pass it to the overload that sends it, with the mask
// telling the control which fields count. Image list handles come back through a per-thread table
// of wrapper objects. Owner drawing runs the other way, from a notification reflected by the
// parent through OnChildNotify to DrawItem.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {
// Packs a pointer into the LPARAM of a message. SendMessage is synchronous, so the address of a
// local structure stays valid for the whole call.
template <class T>
LPARAM L(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
// Message parameters carry no const, so it is cast away here. This is meant for messages that read
// the structure, such as LVM_SETITEM and LVM_INSERTCOLUMN; do not use it to pass a const structure
// the control fills in.
template <class T>
LPARAM L(const T* p) {
  return reinterpret_cast<LPARAM>(const_cast<T*>(p));
}
// The image list of a handle the control answered, as an object of the
// calling thread that never owns the handle (kept for the thread's life).
// A reflected WM_DRAWITEM goes to the class's DrawItem; the rest to the base.
template <class F>
BOOL ReflectedDrawItem(CWnd* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult, F draw) {
  // The qualified CWnd:: call bypasses virtual dispatch. A plain self->OnChildNotify would come
  // back to the class's own override, which calls this helper again, and recurse without end.
  if (message != WM_DRAWITEM) return self->CWnd::OnChildNotify(message, wParam, lParam, pResult);
  draw(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  // Two results are reported: *pResult is the answer to the message itself, while the return value
  // says that the notification was handled. The caller may pass a null pResult.
  if (pResult) *pResult = TRUE;
  return TRUE;
}

// Looks the handle up in a table that belongs to the calling thread and wraps it on first sight.
// Asking again for the same handle on the same thread gives the same pointer, so callers must
// neither delete the result nor hand it to another thread that may outlive this one.
CImageList* ImageListOf(LRESULT r) {
  auto h = reinterpret_cast<HIMAGELIST>(r);
  // A control without an image list answers zero; returning early keeps a null key out of the
  // table.
  if (!h) return nullptr;
  struct Temps {
    std::map<HIMAGELIST, std::unique_ptr<CImageList>> m;
    // Detach runs before the map destroys its CImageList objects. Without it each destructor would
    // destroy an image list that the wrapper merely borrowed and that a control may still be
    // using.
    ~Temps() {
      for (auto& [handle, list] : m) list->Detach();
    }
  };
  thread_local Temps t;
  // operator[] adds an empty entry for a new handle, and the reference p lets the code below fill
  // that entry in place.
  auto& p = t.m[h];
  if (!p) {
    p = std::make_unique<CImageList>();
    p->Attach(h);
  }
  return p.get();
}
}  // namespace

// ---- CHeaderCtrl ----

CHeaderCtrl::~CHeaderCtrl() { DestroyWindow(); }

// The window class has to be registered before CWnd::Create names it, or window creation fails.
// The null argument is the window text.
BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  mfc::RegisterListViewClasses();
  return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CHeaderCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  mfc::RegisterListViewClasses();
  return CWnd::CreateEx(dwExStyle, WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* p) const { return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(nPos), L(p))); }
BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* p) { return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(nPos), L(p))); }
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT r) const {
  return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), L(r)));
}
CImageList* CHeaderCtrl::GetImageList() const { return ImageListOf(SendMessage(HDM_GETIMAGELIST)); }
// A null p sends a null handle, which takes the image list away from the control. The result wraps
// the list that was set before, or is null if there was none.
CImageList* CHeaderCtrl::SetImageList(CImageList* p) {
  return ImageListOf(SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(p ? p->GetSafeHandle() : nullptr)));
}
int CHeaderCtrl::InsertItem(int nPos, HDITEM* p) { return static_cast<int>(SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(nPos), L(p))); }
BOOL CHeaderCtrl::DeleteItem(int nPos) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(nPos))); }
// The caller supplies both the rectangle to lay out in and the WINDOWPOS that the control fills,
// through the pointers inside HDLAYOUT. The control computes the position but does not move
// itself.
BOOL CHeaderCtrl::Layout(HDLAYOUT* p) { return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, L(p))); }
int CHeaderCtrl::HitTest(LPHDHITTESTINFO p) { return static_cast<int>(SendMessage(HDM_HITTEST, 0, L(p))); }
// Order is the left-to-right place on screen, which differs from the index once columns have been
// dragged.
int CHeaderCtrl::OrderToIndex(int nOrder) const { return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(nOrder))); }
// Draws nothing by default. OnChildNotify still reports WM_DRAWITEM as handled, so an owner-drawn
// item stays blank unless a derived class supplies the drawing.
void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The lambda lets one template serve classes that have their own DrawItem members but share no
  // base that declares one.
  return ReflectedDrawItem(this, message, wParam, lParam, pResult, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); });
}

// ---- CListCtrl ----

CListCtrl::~CListCtrl() { DestroyWindow(); }

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  mfc::RegisterListViewClasses();
  return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  mfc::RegisterListViewClasses();
  return CWnd::CreateEx(dwExStyle, WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

COLORREF CListCtrl::GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
BOOL CListCtrl::SetBkColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr))); }
COLORREF CListCtrl::GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
BOOL CListCtrl::SetTextColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr))); }
COLORREF CListCtrl::GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
BOOL CListCtrl::SetTextBkColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr))); }
CImageList* CListCtrl::GetImageList(int n) const { return ImageListOf(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(n))); }
// n selects which of the control's lists is replaced, such as LVSIL_NORMAL or LVSIL_SMALL. A null
// p removes that list, and the previous one is returned.
CImageList* CListCtrl::SetImageList(CImageList* p, int n) {
  return ImageListOf(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(n),
                                 reinterpret_cast<LPARAM>(p ? p->GetSafeHandle() : nullptr)));
}
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
BOOL CListCtrl::SetItemCount(int n) { return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(n))); }
BOOL CListCtrl::GetItem(LVITEM* p) const { return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, L(p))); }
BOOL CListCtrl::SetItem(const LVITEM* p) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, L(p))); }
// nMask decides which arguments take effect. With LVIF_TEXT alone, for example, nImage, nState and
// lParam are copied into the structure but ignored by the control.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam) {
  LVITEM it{};
  it.mask = nMask;
  it.iItem = nItem;
  it.iSubItem = nSubItem;
  // LVITEM declares pszText as writable because the same structure also serves for reading; when
  // setting, the control just reads the text.
  it.pszText = const_cast<LPSTR>(lpszItem);
  it.iImage = nImage;
  it.state = nState;
  it.stateMask = nStateMask;
  it.lParam = lParam;
  return SetItem(&it);
}
UINT CListCtrl::GetCallbackMask() const { return static_cast<UINT>(SendMessage(LVM_GETCALLBACKMASK)); }
BOOL CListCtrl::SetCallbackMask(UINT n) { return static_cast<BOOL>(SendMessage(LVM_SETCALLBACKMASK, n)); }
// The search starts after nItem, so -1 includes item 0. The flags travel in the low word of
// lParam, and the answer is -1 when nothing matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
}
// A position is the index of the selected item plus one (null: none left).
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // The added one keeps item 0 apart from the end: item 0 becomes position 1, while the answer -1
  // for no selection becomes 0, a null POSITION.
  const int i = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<std::intptr_t>(i + 1));
}
// Returns the item pos stands for and moves pos on to the next selected one. With items 2 and 5
// selected, pos starts as 3; the first call returns 2 and sets pos to 6, the second returns 5 and
// sets pos to null. The next index is looked up before returning, so deleting the returned item
// shifts the later items and leaves pos one too high. Calling with a null pos returns -1 and
// restarts at the first selected item.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  const int i = static_cast<int>(reinterpret_cast<std::intptr_t>(pos)) - 1;
  const int next = GetNextItem(i, LVNI_SELECTED);
  pos = reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
  return i;
}
BOOL CListCtrl::GetItemRect(int nItem, LPRECT r, UINT nCode) const {
  // The code below writes to the rectangle before the message is sent, so null must be refused
  // here.
  if (!r) return FALSE;
  // LVM_GETITEMRECT reads the wanted part, such as LVIR_BOUNDS or LVIR_LABEL, from the left field
  // and then overwrites the rectangle with the answer.
  r->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), L(r)));
}
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) {
  // The rectangle carries the request in: top holds the one-based subitem index and left the area
  // code. Both are overwritten by the result, so they must be set again for each call.
  ref.top = iSubItem;
  ref.left = nArea;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), L(static_cast<RECT*>(&ref))));
}
int CListCtrl::GetStringWidth(LPCTSTR s) const { return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(s))); }
CEdit* CListCtrl::GetEditControl() const {
  return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL))));
}
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* p) const { return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(nCol), L(p))); }
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* p) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(nCol), L(p))); }
int CListCtrl::GetColumnWidth(int nCol) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol))); }
// The width is cut to the low word of lParam, so the special value LVSCW_AUTOSIZE (-1) goes out as
// 0xFFFF.
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
}
BOOL CListCtrl::GetViewRect(LPRECT r) const { return static_cast<BOOL>(SendMessage(LVM_GETVIEWRECT, 0, L(r))); }
int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
BOOL CListCtrl::GetOrigin(LPPOINT p) const { return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, L(p))); }
BOOL CListCtrl::SetItemState(int nItem, LVITEM* p) { return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), L(p))); }
// LVM_SETITEMSTATE looks at just state and stateMask, so no mask field is needed. Bits outside
// nMask keep their value, and an nItem of -1 applies the change to all items.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEM it{};
  it.state = nState;
  it.stateMask = nMask;
  return SetItemState(nItem, &it);
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The text may be any length: grow the buffer until it is not full.
  std::vector<char> buf(256);
  for (;;) {
    // The structure is rebuilt on each pass because resize may move the buffer and leave the old
    // pszText dangling.
    LVITEM it{};
    it.iSubItem = nSubItem;
    it.pszText = buf.data();
    it.cchTextMax = static_cast<int>(buf.size());
    const int n = static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), L(&it)));
    // A count close to the buffer size may mean the text was cut. With 256 bytes, up to 253
    // characters are accepted, while 254 or 255 cause another try with 1024. The size grows
    // fourfold and reaches the limit of 1 << 24 after eight steps; there the text is returned as
    // it is, possibly cut, so the loop ends.
    if (n < static_cast<int>(buf.size()) - 2 || buf.size() >= (1u << 24)) return CString(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}
// Makes a single attempt into the caller's buffer. nLen counts the terminating null, so longer
// text is cut to nLen - 1 characters; the CString overload avoids that.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEM it{};
  it.iSubItem = nSubItem;
  it.pszText = lpszText;
  it.cchTextMax = nLen;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), L(&it)));
}
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR s) {
  LVITEM it{};
  it.iSubItem = nSubItem;
  it.pszText = const_cast<LPSTR>(s);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), L(&it)));
}
// Sends LVIF_PARAM alone, so the null text and the zeros do not disturb the item's text, image or
// state. The value belongs to the whole item, hence subitem 0.
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = nItem;
  // The result of the query is not passed on. If it fails and the zeroed structure is left alone,
  // the caller gets 0, the same as for an item whose stored value is 0.
  GetItem(&it);
  return static_cast<DWORD_PTR>(it.lParam);
}
UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
int CListCtrl::GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
int CListCtrl::SetSelectionMark(int i) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, i)); }
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  return static_cast<CHeaderCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))));
}
DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
// The zero wParam is an empty mask, which makes the control replace the whole set of extended
// styles: bits absent from s are switched off. To add one style, combine it with GetExtendedStyle
// first. The previous styles are returned.
DWORD CListCtrl::SetExtendedStyle(DWORD s) {
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(s)));
}
// The state image index sits in bits 12 to 15, where 1 is an empty box and 2 a ticked one. 0x2000
// gives 2 - 1 = 1, so TRUE; 0x1000 gives 0, so FALSE. An item without a box gives 0 - 1, which
// wraps to a large unsigned number and is also FALSE.
BOOL CListCtrl::GetCheck(int nItem) const { return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
  // Index 2 becomes 0x2000 and index 1 becomes 0x1000. The mask confines the change to the state
  // image, leaving selection and focus alone.
  return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::InsertItem(const LVITEM* p) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, L(p))); }
int CListCtrl::InsertItem(int nItem, LPCTSTR s) { return InsertItem(LVIF_TEXT, nItem, s, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int nItem, LPCTSTR s, int nImage) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, s, 0, 0, nImage, 0); }
// The item goes in as subitem 0, left so by the zeroed structure; further columns are filled
// afterwards with SetItemText. The result is the index actually given, which in a sorted list can
// differ from nItem, or -1 on failure.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR s, UINT nState, UINT nStateMask, int nImage, LPARAM lParam) {
  LVITEM it{};
  it.mask = nMask;
  it.iItem = nItem;
  it.pszText = const_cast<LPSTR>(s);
  it.state = nState;
  it.stateMask = nStateMask;
  it.iImage = nImage;
  it.lParam = lParam;
  return InsertItem(&it);
}
BOOL CListCtrl::DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
// The search begins after nStart, so -1 covers the list from its first item; -1 is also the answer
// when nothing is found.
int CListCtrl::FindItem(LVFINDINFO* p, int nStart) const {
  return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(nStart), L(p)));
}
// The callback receives the lParam values of two items, not their indices, so SetItemData or an
// insert with LVIF_PARAM must have stored something comparable beforehand. data is passed through
// as its third argument.
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfn, DWORD_PTR data) {
  return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(pfn)));
}
int CListCtrl::HitTest(LVHITTESTINFO* p) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, L(p))); }
// pt is in client coordinates. The flags are stored even when the result is -1, since they tell
// where a miss fell.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO ht{};
  ht.pt = pt;
  const int i = HitTest(&ht);
  if (pFlags) *pFlags = ht.flags;
  return i;
}
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO p) { return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, L(p))); }
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
}
BOOL CListCtrl::Scroll(CSize size) {
  return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(static_cast<INT_PTR>(size.cx)), size.cy));
}
BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
  return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast));
}
BOOL CListCtrl::Update(int nItem) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(nItem))); }
CEdit* CListCtrl::EditLabel(int nItem) {
  return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(nItem)))));
}
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* p) {
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), L(p)));
}
// For nWidth and nSubItem, -1 means not given: the field's mask bit stays clear, so the control
// does not read it. A width of 0 is a real value and makes a hidden column.
int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMN c{};
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = nFormat;
  c.pszText = const_cast<LPSTR>(heading);
  if (nWidth != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = nWidth;
  }
  if (nSubItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &c);
}
BOOL CListCtrl::DeleteColumn(int nCol) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol))); }
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectedDrawItem(this, message, wParam, lParam, pResult, [this](LPDRAWITEMSTRUCT d) { DrawItem(d); });
}

// ---- CTreeCtrl ----

CTreeCtrl::~CTreeCtrl() { DestroyWindow(); }

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  mfc::RegisterTreeViewClass();
  return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CTreeCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  mfc::RegisterTreeViewClass();
  return CWnd::CreateEx(dwExStyle, WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

namespace {
// Tree items are handles rather than indices, so these two convert between a handle and the
// message's integer types. The plain function L is preferred over the templates above when given
// an HTREEITEM.
HTREEITEM H(LRESULT r) { return reinterpret_cast<HTREEITEM>(r); }
LPARAM L(HTREEITEM h) { return reinterpret_cast<LPARAM>(h); }
}  // namespace

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT r, BOOL bTextOnly) const {
  if (!r) return FALSE;
  // The handle takes the first bytes of the rectangle, 4 or 8 of its 16, and memcpy writes them
  // without treating the RECT as another type. The control replaces them with the answer. On
  // FALSE, as for an item that is not visible, the rectangle holds no usable coordinates.
  std::memcpy(r, &hItem, sizeof hItem);  // the item travels in the rectangle
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(r)));
}
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
UINT CTreeCtrl::GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
void CTreeCtrl::SetIndent(UINT n) { SendMessage(TVM_SETINDENT, n); }
CImageList* CTreeCtrl::GetImageList(int n) const { return ImageListOf(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(n))); }
CImageList* CTreeCtrl::SetImageList(CImageList* p, int n) {
  return ImageListOf(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(n),
                                 reinterpret_cast<LPARAM>(p ? p->GetSafeHandle() : nullptr)));
}
// The tree walking methods below come down to this one message with a different TVGN_ code. Null
// means there is no such item, which ends a walk along siblings or parents.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const { return H(SendMessage(TVM_GETNEXTITEM, nCode, L(hItem))); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
// Gives the first top-level item; the other top-level items are reached from it with
// GetNextSiblingItem.
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
BOOL CTreeCtrl::GetItem(TVITEM* p) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(p))); }
BOOL CTreeCtrl::SetItem(TVITEM* p) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(p))); }
// As with the list, nMask selects the arguments that count. Short setters such as SetItemText and
// SetItemState rely on this when they pass null and zeros for the rest.
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = nMask;
  it.pszText = const_cast<LPSTR>(lpszItem);
  it.iImage = nImage;
  it.iSelectedImage = nSelectedImage;
  it.state = nState;
  it.stateMask = nStateMask;
  it.lParam = lParam;
  return SetItem(&it);
}
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  std::vector<char> buf(256);
  for (;;) {
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_TEXT;
    it.pszText = buf.data();
    it.cchTextMax = static_cast<int>(buf.size());
    // A failed query, for instance on an invalid item, yields an empty string, which looks the
    // same as an item with empty text.
    if (!GetItem(&it)) return CString();
    // TVM_GETITEM answers success or failure, not a length, so the length is measured in the
    // buffer. The growth rule is then the one used for list items.
    const int n = static_cast<int>(std::char_traits<char>::length(buf.data()));
    if (n < static_cast<int>(buf.size()) - 2 || buf.size() >= (1u << 24)) return CString(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}
BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR s) { return SetItem(hItem, TVIF_TEXT, s, 0, 0, 0, 0, 0); }
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  const BOOL ok = GetItem(&it);
  // Both outputs are written whatever the outcome, and the zeroed structure makes them 0 if the
  // control fills nothing in. Since 0 is also a valid image index, check the return value.
  nImage = it.iImage;
  nSelectedImage = it.iSelectedImage;
  return ok;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0, 0);
}
UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), static_cast<LPARAM>(nStateMask)));
}
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_PARAM;
  GetItem(&it);
  return static_cast<DWORD_PTR>(it.lParam);
}
BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEM it{};
  it.hItem = hItem;
  it.mask = TVIF_CHILDREN;
  // cChildren starts at zero, so an item that cannot be queried is reported as having no children.
  GetItem(&it);
  return it.cChildren != 0;
}
UINT CTreeCtrl::GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
SHORT CTreeCtrl::GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
// Going through WORD stops sign extension: -1, which asks for the default height, is sent as
// 0xFFFF. The previous height is returned.
SHORT CTreeCtrl::SetItemHeight(SHORT cy) { return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(static_cast<WORD>(cy)))); }
COLORREF CTreeCtrl::GetBkColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR)); }
COLORREF CTreeCtrl::SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
COLORREF CTreeCtrl::GetTextColor() const { return static_cast<COLORREF>(SendMessage(TVM_GETTEXTCOLOR)); }
COLORREF CTreeCtrl::SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
// Compares the state image index directly with 2, the ticked box: 0x2000 >> 12 is 2. Index 1, an
// empty box, and index 0, no box, both give FALSE.
BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const { return (GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2; }
BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
  return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT p) { return H(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(p))); }
// hParent may be TVI_ROOT or null for a top-level item. hInsertAfter is a sibling or one of
// TVI_FIRST, TVI_LAST and TVI_SORT. The returned handle is what later calls need to reach the
// item; it is null on failure.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCT is{};
  is.hParent = hParent;
  is.hInsertAfter = hInsertAfter;
  is.item.mask = nMask;
  is.item.pszText = const_cast<LPSTR>(lpszItem);
  is.item.iImage = nImage;
  is.item.iSelectedImage = nSelectedImage;
  is.item.state = nState;
  is.item.stateMask = nStateMask;
  is.item.lParam = lParam;
  return InsertItem(&is);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}
// Deleting an item also deletes everything below it, so handles kept to its descendants become
// invalid too.
BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, L(hItem))); }
BOOL CTreeCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, L(TVI_ROOT))); }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, L(hItem))); }
// nCode chooses what being selected means: the caret item, the drop highlight or the first visible
// row. A null hItem with TVGN_CARET or TVGN_DROPHILITE clears that mark.
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, nCode, L(hItem))); }
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
// Null means no item lies at the point; the flags are still stored and tell on which side the miss
// fell.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO ht{};
  ht.pt = pt;
  HTREEITEM h = HitTest(&ht);
  if (pFlags) *pFlags = ht.flags;
  return h;
}
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* p) const { return H(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(p))); }
// Sorts by text the direct children of hItem and not the levels below, because wParam is zero.
BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, L(hItem))); }
// The structure names the parent, the callback and its extra value. The callback compares the
// lParam values of items, so these must be set before sorting.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) {
  return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
}
// Expands collapsed parents or scrolls as needed, so the call can change which branches are open.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, L(hItem))); }

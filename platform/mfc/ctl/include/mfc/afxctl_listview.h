// The list view in report mode ("SysListView32") with its column header
// ("SysHeader32"): messages, styles, records and notifications with their
// Windows spellings and values, and the framework classes CListCtrl and
// CHeaderCtrl that wrap them.
//
// Behaviour of the list view (report mode; the other views draw as report):
// - Columns live in the header child (control id 0, made at creation,
//   hidden with LVS_NOCOLUMNHEADER); a width changed in the header, by the
//   user or by HDM_SETITEM, is the column's width. Subitem n is column n.
// - Rows are one line each: the row height is the font's height + 4, or the
//   small image height + 1 when that is more; a LVS_OWNERDRAWFIXED list asks
//   the parent with WM_MEASUREITEM (ODT_LISTVIEW) and keeps a nonzero answer.
// - A row is hit anywhere inside its bounds (LVIR_BOUNDS: from the left of
//   the first column to the right of the last one); column 0 tells icon,
//   label and state icon apart, other columns count as the label.
// - Clicks select and focus at once, in the button-down handling, with no
//   drag detection: a plain click selects only the row, Ctrl toggles it,
//   Shift extends from the selection mark; a click outside the rows clears
//   the selection (unless Ctrl or Shift is held). NM_CLICK / NM_RCLICK
//   follow when the button is released; an unanswered NM_RCLICK becomes
//   WM_CONTEXTMENU. A double click sends NM_DBLCLK and LVN_ITEMACTIVATE.
// - LVS_EDITLABELS: a click on the focused row of a list that already had
//   the focus starts a label edit one double-click time later, unless the
//   focus leaves or a double click comes first. The edit starts with
//   LVN_BEGINLABELEDIT (a nonzero answer cancels it); an "Edit" child
//   (LVM_GETEDITCONTROL) takes the label; Enter or the loss of its focus
//   ends it with LVN_ENDLABELEDIT and the new text, Escape with a null
//   text; a nonzero answer to a non-null text stores it as the label.
// - Every state change of an item goes through LVN_ITEMCHANGING (nonzero
//   refuses it) and LVN_ITEMCHANGED. LVN_KEYDOWN precedes key handling.
// - Scrolling: vertically by whole rows, horizontally by pixels; scroll bars
//   come and go with the content (unless LVS_NOSCROLL) and answer the mouse.
// - A window destroyed inside one of its own notifications keeps its state
//   until the notification returns; notifications to a parent that is gone
//   are dropped.
#pragma once
#include "mfc/afxctl_customdraw.h"
#include "mfc/afxwin.h"

class CEdit;

inline constexpr const char WC_LISTVIEW[] = "SysListView32";
inline constexpr const char WC_LISTVIEWA[] = "SysListView32";
inline constexpr const char WC_HEADER[] = "SysHeader32";
inline constexpr const char WC_HEADERA[] = "SysHeader32";

// ---- owner draw kinds of the common controls ----
constexpr UINT ODT_HEADER = 100, ODT_TAB = 101, ODT_LISTVIEW = 102;

// ---- text and image callbacks ----
inline LPSTR const LPSTR_TEXTCALLBACK = reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1));
inline LPSTR const LPSTR_TEXTCALLBACKA = LPSTR_TEXTCALLBACK;
constexpr int I_IMAGECALLBACK = -1, I_IMAGENONE = -2;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }

// ---- header ----
constexpr DWORD HDS_HORZ = 0x0000, HDS_BUTTONS = 0x0002, HDS_HOTTRACK = 0x0004, HDS_HIDDEN = 0x0008,
                HDS_DRAGDROP = 0x0040, HDS_FULLDRAG = 0x0080, HDS_FILTERBAR = 0x0100, HDS_FLAT = 0x0200;
constexpr UINT HDI_WIDTH = 0x0001, HDI_HEIGHT = HDI_WIDTH, HDI_TEXT = 0x0002, HDI_FORMAT = 0x0004,
               HDI_LPARAM = 0x0008, HDI_BITMAP = 0x0010, HDI_IMAGE = 0x0020, HDI_DI_SETITEM = 0x0040,
               HDI_ORDER = 0x0080;
constexpr int HDF_LEFT = 0x0000, HDF_RIGHT = 0x0001, HDF_CENTER = 0x0002, HDF_JUSTIFYMASK = 0x0003,
              HDF_RTLREADING = 0x0004, HDF_SORTDOWN = 0x0200, HDF_SORTUP = 0x0400, HDF_IMAGE = 0x0800,
              HDF_BITMAP_ON_RIGHT = 0x1000, HDF_BITMAP = 0x2000, HDF_STRING = 0x4000, HDF_OWNERDRAW = 0x8000;
constexpr UINT HHT_NOWHERE = 0x0001, HHT_ONHEADER = 0x0002, HHT_ONDIVIDER = 0x0004, HHT_ONDIVOPEN = 0x0008,
               HHT_ABOVE = 0x0100, HHT_BELOW = 0x0200, HHT_TORIGHT = 0x0400, HHT_TOLEFT = 0x0800;

constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0, HDM_INSERTITEM = HDM_FIRST + 1, HDM_INSERTITEMA = HDM_FIRST + 1,
               HDM_DELETEITEM = HDM_FIRST + 2, HDM_GETITEM = HDM_FIRST + 3, HDM_GETITEMA = HDM_FIRST + 3,
               HDM_SETITEM = HDM_FIRST + 4, HDM_SETITEMA = HDM_FIRST + 4, HDM_LAYOUT = HDM_FIRST + 5,
               HDM_HITTEST = HDM_FIRST + 6, HDM_GETITEMRECT = HDM_FIRST + 7, HDM_SETIMAGELIST = HDM_FIRST + 8,
               HDM_GETIMAGELIST = HDM_FIRST + 9, HDM_ORDERTOINDEX = HDM_FIRST + 15,
               HDM_GETORDERARRAY = HDM_FIRST + 17, HDM_SETORDERARRAY = HDM_FIRST + 18;

constexpr UINT HDN_FIRST = static_cast<UINT>(-300);
constexpr UINT HDN_ITEMCHANGING = HDN_FIRST - 0, HDN_ITEMCHANGINGA = HDN_FIRST - 0,
               HDN_ITEMCHANGED = HDN_FIRST - 1, HDN_ITEMCHANGEDA = HDN_FIRST - 1, HDN_ITEMCLICK = HDN_FIRST - 2,
               HDN_ITEMCLICKA = HDN_FIRST - 2, HDN_ITEMDBLCLICK = HDN_FIRST - 3, HDN_ITEMDBLCLICKA = HDN_FIRST - 3,
               HDN_DIVIDERDBLCLICK = HDN_FIRST - 5, HDN_DIVIDERDBLCLICKA = HDN_FIRST - 5,
               HDN_BEGINTRACK = HDN_FIRST - 6, HDN_BEGINTRACKA = HDN_FIRST - 6, HDN_ENDTRACK = HDN_FIRST - 7,
               HDN_ENDTRACKA = HDN_FIRST - 7, HDN_TRACK = HDN_FIRST - 8, HDN_TRACKA = HDN_FIRST - 8;

struct HDITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
};
typedef HDITEMA HDITEM;
typedef HDITEMA* LPHDITEM;
typedef HDITEMA HD_ITEM;

struct HDLAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
};
typedef HDLAYOUT* LPHDLAYOUT;

struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};
typedef HDHITTESTINFO* LPHDHITTESTINFO;

struct NMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;  // 0 left, 1 right, 2 middle
  HDITEMA* pitem;
};
typedef NMHEADERA NMHEADER;
typedef NMHEADERA* LPNMHEADER;
typedef NMHEADERA HD_NOTIFY;

// ---- list view styles ----
constexpr DWORD LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003,
                LVS_TYPEMASK = 0x0003, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008,
                LVS_SORTASCENDING = 0x0010, LVS_SORTDESCENDING = 0x0020, LVS_SHAREIMAGELISTS = 0x0040,
                LVS_NOLABELWRAP = 0x0080, LVS_AUTOARRANGE = 0x0100, LVS_EDITLABELS = 0x0200,
                LVS_OWNERDRAWFIXED = 0x0400, LVS_ALIGNTOP = 0x0000, LVS_ALIGNLEFT = 0x0800,
                LVS_OWNERDATA = 0x1000, LVS_NOSCROLL = 0x2000, LVS_NOCOLUMNHEADER = 0x4000,
                LVS_NOSORTHEADER = 0x8000;
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001, LVS_EX_SUBITEMIMAGES = 0x00000002, LVS_EX_CHECKBOXES = 0x00000004,
                LVS_EX_TRACKSELECT = 0x00000008, LVS_EX_HEADERDRAGDROP = 0x00000010,
                LVS_EX_FULLROWSELECT = 0x00000020, LVS_EX_ONECLICKACTIVATE = 0x00000040,
                LVS_EX_TWOCLICKACTIVATE = 0x00000080, LVS_EX_FLATSB = 0x00000100, LVS_EX_INFOTIP = 0x00000400,
                LVS_EX_LABELTIP = 0x00004000, LVS_EX_DOUBLEBUFFER = 0x00010000;

// ---- list view messages ----
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0, LVM_SETBKCOLOR = LVM_FIRST + 1, LVM_GETIMAGELIST = LVM_FIRST + 2,
               LVM_SETIMAGELIST = LVM_FIRST + 3, LVM_GETITEMCOUNT = LVM_FIRST + 4, LVM_GETITEM = LVM_FIRST + 5,
               LVM_GETITEMA = LVM_FIRST + 5, LVM_SETITEM = LVM_FIRST + 6, LVM_SETITEMA = LVM_FIRST + 6,
               LVM_INSERTITEM = LVM_FIRST + 7, LVM_INSERTITEMA = LVM_FIRST + 7, LVM_DELETEITEM = LVM_FIRST + 8,
               LVM_DELETEALLITEMS = LVM_FIRST + 9, LVM_GETCALLBACKMASK = LVM_FIRST + 10,
               LVM_SETCALLBACKMASK = LVM_FIRST + 11, LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_FINDITEM = LVM_FIRST + 13,
               LVM_FINDITEMA = LVM_FIRST + 13, LVM_GETITEMRECT = LVM_FIRST + 14,
               LVM_GETITEMPOSITION = LVM_FIRST + 16, LVM_GETSTRINGWIDTH = LVM_FIRST + 17,
               LVM_GETSTRINGWIDTHA = LVM_FIRST + 17, LVM_HITTEST = LVM_FIRST + 18, LVM_ENSUREVISIBLE = LVM_FIRST + 19,
               LVM_SCROLL = LVM_FIRST + 20, LVM_REDRAWITEMS = LVM_FIRST + 21, LVM_ARRANGE = LVM_FIRST + 22,
               LVM_EDITLABEL = LVM_FIRST + 23, LVM_EDITLABELA = LVM_FIRST + 23, LVM_GETEDITCONTROL = LVM_FIRST + 24,
               LVM_GETCOLUMN = LVM_FIRST + 25, LVM_GETCOLUMNA = LVM_FIRST + 25, LVM_SETCOLUMN = LVM_FIRST + 26,
               LVM_SETCOLUMNA = LVM_FIRST + 26, LVM_INSERTCOLUMN = LVM_FIRST + 27,
               LVM_INSERTCOLUMNA = LVM_FIRST + 27, LVM_DELETECOLUMN = LVM_FIRST + 28,
               LVM_GETCOLUMNWIDTH = LVM_FIRST + 29, LVM_SETCOLUMNWIDTH = LVM_FIRST + 30,
               LVM_GETHEADER = LVM_FIRST + 31, LVM_GETVIEWRECT = LVM_FIRST + 34, LVM_GETTEXTCOLOR = LVM_FIRST + 35,
               LVM_SETTEXTCOLOR = LVM_FIRST + 36, LVM_GETTEXTBKCOLOR = LVM_FIRST + 37,
               LVM_SETTEXTBKCOLOR = LVM_FIRST + 38, LVM_GETTOPINDEX = LVM_FIRST + 39,
               LVM_GETCOUNTPERPAGE = LVM_FIRST + 40, LVM_GETORIGIN = LVM_FIRST + 41, LVM_UPDATE = LVM_FIRST + 42,
               LVM_SETITEMSTATE = LVM_FIRST + 43, LVM_GETITEMSTATE = LVM_FIRST + 44,
               LVM_GETITEMTEXT = LVM_FIRST + 45, LVM_GETITEMTEXTA = LVM_FIRST + 45,
               LVM_SETITEMTEXT = LVM_FIRST + 46, LVM_SETITEMTEXTA = LVM_FIRST + 46,
               LVM_SETITEMCOUNT = LVM_FIRST + 47, LVM_SORTITEMS = LVM_FIRST + 48,
               LVM_GETSELECTEDCOUNT = LVM_FIRST + 50, LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54,
               LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55, LVM_GETSUBITEMRECT = LVM_FIRST + 56,
               LVM_SUBITEMHITTEST = LVM_FIRST + 57, LVM_GETSELECTIONMARK = LVM_FIRST + 66,
               LVM_SETSELECTIONMARK = LVM_FIRST + 67;

constexpr UINT LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008,
               LVIF_INDENT = 0x0010, LVIF_NORECOMPUTE = 0x0800, LVIF_DI_SETITEM = 0x1000;
constexpr UINT LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002, LVIS_CUT = 0x0004, LVIS_DROPHILITED = 0x0008,
               LVIS_ACTIVATING = 0x0020, LVIS_OVERLAYMASK = 0x0F00, LVIS_STATEIMAGEMASK = 0xF000;
constexpr int LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002, LVNI_CUT = 0x0004,
              LVNI_DROPHILITED = 0x0008, LVNI_ABOVE = 0x0100, LVNI_BELOW = 0x0200, LVNI_TOLEFT = 0x0400,
              LVNI_TORIGHT = 0x0800;
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3;
constexpr UINT LVHT_NOWHERE = 0x0001, LVHT_ONITEMICON = 0x0002, LVHT_ONITEMLABEL = 0x0004,
               LVHT_ONITEMSTATEICON = 0x0008, LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON,
               LVHT_ABOVE = 0x0008, LVHT_BELOW = 0x0010, LVHT_TORIGHT = 0x0020, LVHT_TOLEFT = 0x0040;
constexpr UINT LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004, LVCF_SUBITEM = 0x0008,
               LVCF_IMAGE = 0x0010, LVCF_ORDER = 0x0020;
constexpr int LVCFMT_LEFT = 0x0000, LVCFMT_RIGHT = 0x0001, LVCFMT_CENTER = 0x0002, LVCFMT_JUSTIFYMASK = 0x0003,
              LVCFMT_IMAGE = 0x0800, LVCFMT_BITMAP_ON_RIGHT = 0x1000, LVCFMT_COL_HAS_IMAGES = 0x8000;
constexpr int LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
constexpr UINT LVFI_PARAM = 0x0001, LVFI_STRING = 0x0002, LVFI_PARTIAL = 0x0008, LVFI_WRAP = 0x0020,
               LVFI_NEARESTXY = 0x0040;

// ---- list view notifications ----
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1, LVN_INSERTITEM = LVN_FIRST - 2,
               LVN_DELETEITEM = LVN_FIRST - 3, LVN_DELETEALLITEMS = LVN_FIRST - 4,
               LVN_BEGINLABELEDIT = LVN_FIRST - 5, LVN_BEGINLABELEDITA = LVN_FIRST - 5,
               LVN_ENDLABELEDIT = LVN_FIRST - 6, LVN_ENDLABELEDITA = LVN_FIRST - 6,
               LVN_COLUMNCLICK = LVN_FIRST - 8, LVN_BEGINDRAG = LVN_FIRST - 9, LVN_BEGINRDRAG = LVN_FIRST - 11,
               LVN_ITEMACTIVATE = LVN_FIRST - 14, LVN_GETDISPINFO = LVN_FIRST - 50,
               LVN_GETDISPINFOA = LVN_FIRST - 50, LVN_SETDISPINFO = LVN_FIRST - 51,
               LVN_SETDISPINFOA = LVN_FIRST - 51, LVN_KEYDOWN = LVN_FIRST - 55;

struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEMA LVITEM;
typedef LVITEMA* LPLVITEM;
typedef LVITEMA LV_ITEM;

struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA* LPLVCOLUMN;
typedef LVCOLUMNA LV_COLUMN;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;

struct LVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
typedef LVFINDINFOA LVFINDINFO;
typedef LVFINDINFOA* LPLVFINDINFO;

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;  // LVKF_*
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;
constexpr UINT LVKF_ALT = 0x0001, LVKF_CONTROL = 0x0002, LVKF_SHIFT = 0x0004;

struct NMLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
};
typedef NMLVDISPINFOA NMLVDISPINFO;
typedef NMLVDISPINFOA LV_DISPINFO;
typedef NMLVDISPINFOA* LPNMLVDISPINFO;

#pragma pack(push, 1)
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)
typedef NMLVKEYDOWN* LPNMLVKEYDOWN;
typedef NMLVKEYDOWN LV_KEYDOWN;

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};
typedef NMLVCUSTOMDRAW* LPNMLVCUSTOMDRAW;

typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// ---- the framework classes ----

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  CHeaderCtrl() = default;
  ~CHeaderCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetItemCount() const;
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
  BOOL SetItem(int nPos, HDITEM* pHeaderItem);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  CImageList* GetImageList() const;
  CImageList* SetImageList(CImageList* pImageList);
  int InsertItem(int nPos, HDITEM* phdi);
  BOOL DeleteItem(int nPos);
  BOOL Layout(HDLAYOUT* pHeaderLayout);
  int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo);
  int OrderToIndex(int nOrder) const;

  // HDF_OWNERDRAW items: the reflected WM_DRAWITEM comes here.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl() = default;
  ~CListCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // ---- attributes ----
  COLORREF GetBkColor() const;
  BOOL SetBkColor(COLORREF cr);
  COLORREF GetTextColor() const;
  BOOL SetTextColor(COLORREF cr);
  COLORREF GetTextBkColor() const;
  BOOL SetTextBkColor(COLORREF cr);
  CImageList* GetImageList(int nImageList) const;
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  int GetItemCount() const;
  BOOL SetItemCount(int nItems);
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItem(const LVITEM* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  UINT GetCallbackMask() const;
  BOOL SetCallbackMask(UINT nMask);
  int GetNextItem(int nItem, int nFlags) const;
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref);
  int GetStringWidth(LPCTSTR lpsz) const;
  CEdit* GetEditControl() const;
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  BOOL GetViewRect(LPRECT lpRect) const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetOrigin(LPPOINT lpPoint) const;
  BOOL SetItemState(int nItem, LVITEM* pItem);
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(int nItem) const;
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);
  CHeaderCtrl* GetHeaderCtrl() const;
  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE);

  // ---- operations ----
  int InsertItem(const LVITEM* pItem);
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  int SubItemHitTest(LPLVHITTESTINFO pInfo);
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Scroll(CSize size);
  BOOL RedrawItems(int nFirst, int nLast);
  BOOL Update(int nItem);
  CEdit* EditLabel(int nItem);
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);

  // LVS_OWNERDRAWFIXED rows: the reflected WM_DRAWITEM comes here.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

namespace mfc {
// Registers "SysListView32" and "SysHeader32" (also done when the library
// loads; calling again changes nothing).
void RegisterListViewClasses();
}  // namespace mfc

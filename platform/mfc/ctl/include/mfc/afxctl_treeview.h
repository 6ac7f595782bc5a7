// The tree view ("SysTreeView32"): messages, styles, records and
// notifications with their Windows spellings and values, and the framework
// class CTreeCtrl.
//
// Behaviour:
// - Items are kept in insertion order under their parent (TVI_FIRST,
//   TVI_LAST, TVI_SORT by text without case, or after a sibling). Handles
//   are never reused: a deleted item's handle finds nothing afterwards.
// - TVM_EXPAND sends TVN_ITEMEXPANDING (nonzero refuses) and
//   TVN_ITEMEXPANDED only until the item has TVIS_EXPANDEDONCE; expanding
//   by the user (button click, double click, keys) always sends them. A
//   collapse that hides the selected item selects the collapsed one.
// - Selection (TVM_SELECTITEM with TVGN_CARET, clicks, keys) sends
//   TVN_SELCHANGING (nonzero refuses) and TVN_SELCHANGED, and expands the
//   ancestors of the new item.
// - The state image is state bits 12-15 (TVIS_STATEIMAGEMASK), drawn from
//   the TVSIL_STATE image list; TVS_CHECKBOXES gives new items image 1 and a
//   click on it toggles 1 and 2.
// - A right click sends NM_RCLICK when the button is released (the item
//   under it drop-highlighted meanwhile); an unanswered NM_RCLICK becomes
//   WM_CONTEXTMENU. A left click selects on button-down with no drag
//   detection, and NM_CLICK follows on release.
// - A window destroyed inside one of its own notifications keeps its state
//   until the notification returns; notifications to a parent that is gone
//   are dropped.
#pragma once
#include "mfc/afxctl_customdraw.h"
#include "mfc/afxwin.h"

inline constexpr const char WC_TREEVIEW[] = "SysTreeView32";
inline constexpr const char WC_TREEVIEWA[] = "SysTreeView32";

constexpr DWORD TVS_HASBUTTONS = 0x0001, TVS_HASLINES = 0x0002, TVS_LINESATROOT = 0x0004,
                TVS_EDITLABELS = 0x0008, TVS_DISABLEDRAGDROP = 0x0010, TVS_SHOWSELALWAYS = 0x0020,
                TVS_RTLREADING = 0x0040, TVS_NOTOOLTIPS = 0x0080, TVS_CHECKBOXES = 0x0100,
                TVS_TRACKSELECT = 0x0200, TVS_SINGLEEXPAND = 0x0400, TVS_INFOTIP = 0x0800,
                TVS_FULLROWSELECT = 0x1000, TVS_NOSCROLL = 0x2000, TVS_NONEVENHEIGHT = 0x4000,
                TVS_NOHSCROLL = 0x8000;

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

constexpr UINT TVIF_TEXT = 0x0001, TVIF_IMAGE = 0x0002, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008,
               TVIF_HANDLE = 0x0010, TVIF_SELECTEDIMAGE = 0x0020, TVIF_CHILDREN = 0x0040, TVIF_INTEGRAL = 0x0080;
constexpr UINT TVIS_SELECTED = 0x0002, TVIS_CUT = 0x0004, TVIS_DROPHILITED = 0x0008, TVIS_BOLD = 0x0010,
               TVIS_EXPANDED = 0x0020, TVIS_EXPANDEDONCE = 0x0040, TVIS_EXPANDPARTIAL = 0x0080,
               TVIS_OVERLAYMASK = 0x0F00, TVIS_STATEIMAGEMASK = 0xF000, TVIS_USERMASK = 0xF000;
constexpr int I_CHILDRENCALLBACK = -1;

constexpr UINT TVE_COLLAPSE = 0x0001, TVE_EXPAND = 0x0002, TVE_TOGGLE = 0x0003, TVE_EXPANDPARTIAL = 0x4000,
               TVE_COLLAPSERESET = 0x8000;
constexpr UINT TVGN_ROOT = 0x0000, TVGN_NEXT = 0x0001, TVGN_PREVIOUS = 0x0002, TVGN_PARENT = 0x0003,
               TVGN_CHILD = 0x0004, TVGN_FIRSTVISIBLE = 0x0005, TVGN_NEXTVISIBLE = 0x0006,
               TVGN_PREVIOUSVISIBLE = 0x0007, TVGN_DROPHILITE = 0x0008, TVGN_CARET = 0x0009,
               TVGN_LASTVISIBLE = 0x000A;
constexpr int TVSIL_NORMAL = 0, TVSIL_STATE = 2;
constexpr UINT TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004,
               TVHT_ONITEMINDENT = 0x0008, TVHT_ONITEMBUTTON = 0x0010, TVHT_ONITEMRIGHT = 0x0020,
               TVHT_ONITEMSTATEICON = 0x0040,
               TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON, TVHT_ABOVE = 0x0100,
               TVHT_BELOW = 0x0200, TVHT_TORIGHT = 0x0400, TVHT_TOLEFT = 0x0800;
constexpr UINT TVC_UNKNOWN = 0x0000, TVC_BYMOUSE = 0x0001, TVC_BYKEYBOARD = 0x0002;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_INSERTITEM = TV_FIRST + 0, TVM_INSERTITEMA = TV_FIRST + 0, TVM_DELETEITEM = TV_FIRST + 1,
               TVM_EXPAND = TV_FIRST + 2, TVM_GETITEMRECT = TV_FIRST + 4, TVM_GETCOUNT = TV_FIRST + 5,
               TVM_GETINDENT = TV_FIRST + 6, TVM_SETINDENT = TV_FIRST + 7, TVM_GETIMAGELIST = TV_FIRST + 8,
               TVM_SETIMAGELIST = TV_FIRST + 9, TVM_GETNEXTITEM = TV_FIRST + 10, TVM_SELECTITEM = TV_FIRST + 11,
               TVM_GETITEM = TV_FIRST + 12, TVM_GETITEMA = TV_FIRST + 12, TVM_SETITEM = TV_FIRST + 13,
               TVM_SETITEMA = TV_FIRST + 13, TVM_GETVISIBLECOUNT = TV_FIRST + 16, TVM_HITTEST = TV_FIRST + 17,
               TVM_SORTCHILDREN = TV_FIRST + 19, TVM_ENSUREVISIBLE = TV_FIRST + 20,
               TVM_SORTCHILDRENCB = TV_FIRST + 21, TVM_SETITEMHEIGHT = TV_FIRST + 27,
               TVM_GETITEMHEIGHT = TV_FIRST + 28, TVM_SETBKCOLOR = TV_FIRST + 29, TVM_SETTEXTCOLOR = TV_FIRST + 30,
               TVM_GETBKCOLOR = TV_FIRST + 31, TVM_GETTEXTCOLOR = TV_FIRST + 32,
               TVM_GETITEMSTATE = TV_FIRST + 39, TVM_SETLINECOLOR = TV_FIRST + 40,
               TVM_GETLINECOLOR = TV_FIRST + 41;

constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1, TVN_SELCHANGINGA = TVN_FIRST - 1, TVN_SELCHANGED = TVN_FIRST - 2,
               TVN_SELCHANGEDA = TVN_FIRST - 2, TVN_GETDISPINFO = TVN_FIRST - 3, TVN_GETDISPINFOA = TVN_FIRST - 3,
               TVN_SETDISPINFO = TVN_FIRST - 4, TVN_SETDISPINFOA = TVN_FIRST - 4,
               TVN_ITEMEXPANDING = TVN_FIRST - 5, TVN_ITEMEXPANDINGA = TVN_FIRST - 5,
               TVN_ITEMEXPANDED = TVN_FIRST - 6, TVN_ITEMEXPANDEDA = TVN_FIRST - 6,
               TVN_BEGINDRAG = TVN_FIRST - 7, TVN_BEGINDRAGA = TVN_FIRST - 7, TVN_BEGINRDRAG = TVN_FIRST - 8,
               TVN_BEGINRDRAGA = TVN_FIRST - 8, TVN_DELETEITEM = TVN_FIRST - 9, TVN_DELETEITEMA = TVN_FIRST - 9,
               TVN_BEGINLABELEDIT = TVN_FIRST - 10, TVN_BEGINLABELEDITA = TVN_FIRST - 10,
               TVN_ENDLABELEDIT = TVN_FIRST - 11, TVN_ENDLABELEDITA = TVN_FIRST - 11,
               TVN_KEYDOWN = TVN_FIRST - 12;

struct TVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
typedef TVITEMA TVITEM;
typedef TVITEMA* LPTVITEM;
typedef TVITEMA TV_ITEM;

struct TVITEMEXA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
};
typedef TVITEMEXA TVITEMEX;

struct TVINSERTSTRUCTA {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  union {
    TVITEMEXA itemex;
    TVITEMA item;
  };
};
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCTA* LPTVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
typedef TVHITTESTINFO* LPTVHITTESTINFO;

typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
};
typedef TVSORTCB* LPTVSORTCB;

struct NMTREEVIEWA {
  NMHDR hdr;
  UINT action;
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEWA* LPNMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;

struct NMTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
};
typedef NMTVDISPINFOA NMTVDISPINFO;
typedef NMTVDISPINFOA* LPNMTVDISPINFO;
typedef NMTVDISPINFOA TV_DISPINFO;

#pragma pack(push, 1)
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)
typedef NMTVKEYDOWN* LPNMTVKEYDOWN;
typedef NMTVKEYDOWN TV_KEYDOWN;

struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iLevel;
};
typedef NMTVCUSTOMDRAW* LPNMTVCUSTOMDRAW;

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  CTreeCtrl() = default;
  ~CTreeCtrl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // ---- attributes ----
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  UINT GetCount() const;
  UINT GetIndent() const;
  void SetIndent(UINT nIndent);
  CImageList* GetImageList(int nImageList) const;
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetDropHilightItem() const;
  HTREEITEM GetRootItem() const;
  BOOL GetItem(TVITEM* pItem) const;
  BOOL SetItem(TVITEM* pItem);
  BOOL SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
               UINT nStateMask, LPARAM lParam);
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  UINT GetVisibleCount() const;
  SHORT GetItemHeight() const;
  SHORT SetItemHeight(SHORT cyHeight);
  COLORREF GetBkColor() const;
  COLORREF SetBkColor(COLORREF clr);
  COLORREF GetTextColor() const;
  COLORREF SetTextColor(COLORREF clr);
  BOOL GetCheck(HTREEITEM hItem) const;
  BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);

  // ---- operations ----
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct);
  HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  BOOL Select(HTREEITEM hItem, UINT nCode);
  BOOL SelectItem(HTREEITEM hItem);
  BOOL SelectDropTarget(HTREEITEM hItem);
  BOOL SelectSetFirstVisible(HTREEITEM hItem);
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
  BOOL SortChildren(HTREEITEM hItem);
  BOOL SortChildrenCB(LPTVSORTCB pSort);
  BOOL EnsureVisible(HTREEITEM hItem);
};

namespace mfc {
// Registers "SysTreeView32" (also done when the library loads).
void RegisterTreeViewClass();
}  // namespace mfc

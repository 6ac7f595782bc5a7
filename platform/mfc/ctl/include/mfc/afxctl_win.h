// The Win32 side of the standard controls: class names, styles, messages,
// notification codes and records of Edit, ComboBox (and its list), Static,
// Button, ScrollBar, the up-down control and the tooltip, the caret and the
// scroll-bar functions. Windows spellings and values; class names are
// constants, never macros.
//
// The classes are registered (process-wide, with Windows' class styles) when
// the library loads and again by mfc::RegisterStandardControls, which
// InitCommonControls(Ex) and every MFC control class call as well:
//   "Edit"             CS_DBLCLKS | CS_PARENTDC, I-beam cursor
//   "Button"           CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW
//   "Static"           CS_DBLCLKS | CS_PARENTDC
//   "ComboBox"         CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW
//   "ComboLBox"        CS_DBLCLKS | CS_SAVEBITS (a combo's drop-down list)
//   "ScrollBar"        CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW
//   "msctls_updown32"  CS_HREDRAW | CS_VREDRAW
//   "tooltips_class32" CS_DBLCLKS | CS_SAVEBITS
//
// Colours: before painting, a control asks its parent with WM_CTLCOLOR*
// (wParam its DC, lParam itself) and paints with the brush and the DC colours
// of the answer: an edit asks WM_CTLCOLOREDIT on every repaint of its text
// (WM_CTLCOLORSTATIC when read-only or disabled); a static, a check box, a
// radio button and a group box WM_CTLCOLORSTATIC; a push button
// WM_CTLCOLORBTN; a combo box WM_CTLCOLOREDIT for its field and its list
// WM_CTLCOLORLISTBOX (both to the combo's parent); a scroll bar
// WM_CTLCOLORSCROLLBAR. A null answer means the default colours.
//
// Fonts: every control takes WM_SETFONT (lParam nonzero: redraw) and answers
// WM_GETFONT; without a font it draws with the system font.
//
// Notifications go to the parent (WM_COMMAND, or WM_NOTIFY with an NMHDR);
// one whose parent is gone is dropped. A control destroyed inside one of its
// own notifications stops at once and frees its state after the handler
// returns.
#pragma once
#include <cstdint>

#include "mfc/winuser.h"

// ---- class names ----
inline constexpr const char WC_EDIT[] = "Edit";
inline constexpr const char WC_BUTTON[] = "Button";
inline constexpr const char WC_STATIC[] = "Static";
inline constexpr const char WC_COMBOBOX[] = "ComboBox";
inline constexpr const char WC_COMBOLBOX[] = "ComboLBox";
inline constexpr const char WC_SCROLLBAR[] = "ScrollBar";
inline constexpr const char UPDOWN_CLASS[] = "msctls_updown32";
inline constexpr const char TOOLTIPS_CLASS[] = "tooltips_class32";

namespace mfc {
// Registers the standard classes (and those of every registrar added below);
// registering again changes nothing. Any thread.
void RegisterStandardControls();
// A function that registers more control classes (the list view and its
// kin); RegisterStandardControls runs every registrar once.
using ControlRegistrar = void (*)();
void AddControlRegistrar(ControlRegistrar registrar);
}  // namespace mfc

// ---- common controls initialisation ----
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001, ICC_TREEVIEW_CLASSES = 0x00000002,
                ICC_BAR_CLASSES = 0x00000004, ICC_TAB_CLASSES = 0x00000008, ICC_UPDOWN_CLASS = 0x00000010,
                ICC_PROGRESS_CLASS = 0x00000020, ICC_HOTKEY_CLASS = 0x00000040, ICC_ANIMATE_CLASS = 0x00000080,
                ICC_WIN95_CLASSES = 0x000000FF, ICC_DATE_CLASSES = 0x00000100, ICC_USEREX_CLASSES = 0x00000200,
                ICC_COOL_CLASSES = 0x00000400, ICC_STANDARD_CLASSES = 0x00004000;
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// ---- Edit ----
constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
                ES_UPPERCASE = 0x0008, ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020, ES_AUTOVSCROLL = 0x0040,
                ES_AUTOHSCROLL = 0x0080, ES_NOHIDESEL = 0x0100, ES_OEMCONVERT = 0x0400, ES_READONLY = 0x0800,
                ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
               EM_SETRECTNP = 0x00B4, EM_SCROLL = 0x00B5, EM_LINESCROLL = 0x00B6, EM_SCROLLCARET = 0x00B7,
               EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB,
               EM_GETTHUMB = 0x00BE, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4,
               EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
               EM_LINEFROMCHAR = 0x00C9, EM_SETPASSWORDCHAR = 0x00CC, EM_EMPTYUNDOBUFFER = 0x00CD,
               EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF, EM_GETPASSWORDCHAR = 0x00D2,
               EM_SETMARGINS = 0x00D3, EM_GETMARGINS = 0x00D4, EM_GETLIMITTEXT = 0x00D5,
               EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;
constexpr WPARAM EC_LEFTMARGIN = 0x0001, EC_RIGHTMARGIN = 0x0002, EC_USEFONTINFO = 0xFFFF;

// ---- ComboBox ----
constexpr DWORD CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003,
                CBS_OWNERDRAWFIXED = 0x0010, CBS_OWNERDRAWVARIABLE = 0x0020, CBS_AUTOHSCROLL = 0x0040,
                CBS_OEMCONVERT = 0x0080, CBS_SORT = 0x0100, CBS_HASSTRINGS = 0x0200,
                CBS_NOINTEGRALHEIGHT = 0x0400, CBS_DISABLENOSCROLL = 0x0800, CBS_UPPERCASE = 0x2000,
                CBS_LOWERCASE = 0x4000;
constexpr UINT CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143,
               CB_DELETESTRING = 0x0144, CB_DIR = 0x0145, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
               CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A,
               CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C, CB_SELECTSTRING = 0x014D,
               CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150,
               CB_SETITEMDATA = 0x0151, CB_GETDROPPEDCONTROLRECT = 0x0152, CB_SETITEMHEIGHT = 0x0153,
               CB_GETITEMHEIGHT = 0x0154, CB_SETEXTENDEDUI = 0x0155, CB_GETEXTENDEDUI = 0x0156,
               CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158, CB_GETTOPINDEX = 0x015B,
               CB_SETTOPINDEX = 0x015C, CB_GETHORIZONTALEXTENT = 0x015D, CB_SETHORIZONTALEXTENT = 0x015E,
               CB_GETDROPPEDWIDTH = 0x015F, CB_SETDROPPEDWIDTH = 0x0160, CB_INITSTORAGE = 0x0161,
               CB_GETCOMBOBOXINFO = 0x0164;
constexpr int CB_OKAY = 0, CB_ERR = -1, CB_ERRSPACE = -2;
// The control id of a drop-down combo's edit child.
constexpr int kComboEditId = 1001;

struct COMBOBOXINFO {
  DWORD cbSize;
  RECT rcItem;    // the field, client coordinates
  RECT rcButton;  // the drop button, client coordinates
  DWORD stateButton;
  HWND hwndCombo;
  HWND hwndItem;  // the edit child (drop-down) or the combo itself (drop-down list)
  HWND hwndList;  // the drop-down list (a child of the desktop)
};
typedef COMBOBOXINFO* PCOMBOBOXINFO;
BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi);

// ---- the list of a combo box ----
constexpr DWORD LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_NOREDRAW = 0x0004, LBS_MULTIPLESEL = 0x0008,
                LBS_OWNERDRAWFIXED = 0x0010, LBS_OWNERDRAWVARIABLE = 0x0020, LBS_HASSTRINGS = 0x0040,
                LBS_USETABSTOPS = 0x0080, LBS_NOINTEGRALHEIGHT = 0x0100, LBS_MULTICOLUMN = 0x0200,
                LBS_WANTKEYBOARDINPUT = 0x0400, LBS_EXTENDEDSEL = 0x0800, LBS_DISABLENOSCROLL = 0x1000,
                LBS_NODATA = 0x2000, LBS_NOSEL = 0x4000, LBS_COMBOBOX = 0x8000;
constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182,
               LB_RESETCONTENT = 0x0184, LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187,
               LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B,
               LB_SELECTSTRING = 0x018C, LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F,
               LB_GETHORIZONTALEXTENT = 0x0193, LB_SETHORIZONTALEXTENT = 0x0194, LB_SETTOPINDEX = 0x0197,
               LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
               LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F, LB_SETITEMHEIGHT = 0x01A0,
               LB_GETITEMHEIGHT = 0x01A1, LB_FINDSTRINGEXACT = 0x01A2, LB_ITEMFROMPOINT = 0x01A9;
constexpr int LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2;

// ---- Button ----
constexpr DWORD BS_PUSHBUTTON = 0x0000, BS_DEFPUSHBUTTON = 0x0001, BS_CHECKBOX = 0x0002,
                BS_AUTOCHECKBOX = 0x0003, BS_RADIOBUTTON = 0x0004, BS_3STATE = 0x0005, BS_AUTO3STATE = 0x0006,
                BS_GROUPBOX = 0x0007, BS_USERBUTTON = 0x0008, BS_AUTORADIOBUTTON = 0x0009, BS_PUSHBOX = 0x000A,
                BS_OWNERDRAW = 0x000B, BS_TYPEMASK = 0x000F, BS_LEFTTEXT = 0x0020, BS_TEXT = 0x0000,
                BS_ICON = 0x0040, BS_BITMAP = 0x0080, BS_LEFT = 0x0100, BS_RIGHT = 0x0200, BS_CENTER = 0x0300,
                BS_TOP = 0x0400, BS_BOTTOM = 0x0800, BS_VCENTER = 0x0C00, BS_PUSHLIKE = 0x1000,
                BS_MULTILINE = 0x2000, BS_NOTIFY = 0x4000, BS_FLAT = 0x8000, BS_RIGHTBUTTON = BS_LEFTTEXT;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
               BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5, BM_GETIMAGE = 0x00F6, BM_SETIMAGE = 0x00F7,
               BM_SETDONTCLICK = 0x00F8;
constexpr UINT BST_UNCHECKED = 0x0000, BST_CHECKED = 0x0001, BST_INDETERMINATE = 0x0002, BST_PUSHED = 0x0004,
               BST_FOCUS = 0x0008;

// ---- Static ----
constexpr DWORD SS_LEFT = 0x0000, SS_CENTER = 0x0001, SS_RIGHT = 0x0002, SS_ICON = 0x0003,
                SS_BLACKRECT = 0x0004, SS_GRAYRECT = 0x0005, SS_WHITERECT = 0x0006, SS_BLACKFRAME = 0x0007,
                SS_GRAYFRAME = 0x0008, SS_WHITEFRAME = 0x0009, SS_USERITEM = 0x000A, SS_SIMPLE = 0x000B,
                SS_LEFTNOWORDWRAP = 0x000C, SS_OWNERDRAW = 0x000D, SS_BITMAP = 0x000E, SS_ENHMETAFILE = 0x000F,
                SS_ETCHEDHORZ = 0x0010, SS_ETCHEDVERT = 0x0011, SS_ETCHEDFRAME = 0x0012, SS_TYPEMASK = 0x001F,
                SS_REALSIZECONTROL = 0x0040, SS_NOPREFIX = 0x0080, SS_NOTIFY = 0x0100, SS_CENTERIMAGE = 0x0200,
                SS_RIGHTJUST = 0x0400, SS_REALSIZEIMAGE = 0x0800, SS_SUNKEN = 0x1000, SS_EDITCONTROL = 0x2000,
                SS_ENDELLIPSIS = 0x4000, SS_PATHELLIPSIS = 0x8000, SS_WORDELLIPSIS = 0xC000,
                SS_ELLIPSISMASK = 0xC000;
constexpr UINT STM_SETICON = 0x0170, STM_GETICON = 0x0171, STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173;

// ---- ScrollBar ----
constexpr DWORD SBS_HORZ = 0x0000, SBS_VERT = 0x0001, SBS_TOPALIGN = 0x0002, SBS_LEFTALIGN = 0x0002,
                SBS_BOTTOMALIGN = 0x0004, SBS_RIGHTALIGN = 0x0004, SBS_SIZEBOXTOPLEFTALIGN = 0x0002,
                SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x0004, SBS_SIZEBOX = 0x0008, SBS_SIZEGRIP = 0x0010;
constexpr UINT SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2, SBM_GETRANGE = 0x00E3,
               SBM_ENABLE_ARROWS = 0x00E4, SBM_SETRANGEREDRAW = 0x00E6, SBM_SETSCROLLINFO = 0x00E9,
               SBM_GETSCROLLINFO = 0x00EA;
constexpr UINT SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004, SIF_DISABLENOSCROLL = 0x0008,
               SIF_TRACKPOS = 0x0010, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0x0000, ESB_DISABLE_BOTH = 0x0003, ESB_DISABLE_LEFT = 0x0001,
               ESB_DISABLE_RIGHT = 0x0002, ESB_DISABLE_UP = 0x0001, ESB_DISABLE_DOWN = 0x0002,
               ESB_DISABLE_LTUP = 0x0001, ESB_DISABLE_RTDN = 0x0002;
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
// nBar SB_CTL: the scroll-bar control hWnd (through its SBM_ messages);
// SB_HORZ / SB_VERT: the values of a window's standard bars (WS_HSCROLL /
// WS_VSCROLL), kept for the window and repainted with its frame.
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// ---- up-down control ----
constexpr DWORD UDS_WRAP = 0x0001, UDS_SETBUDDYINT = 0x0002, UDS_ALIGNRIGHT = 0x0004, UDS_ALIGNLEFT = 0x0008,
                UDS_AUTOBUDDY = 0x0010, UDS_ARROWKEYS = 0x0020, UDS_HORZ = 0x0040, UDS_NOTHOUSANDS = 0x0080,
                UDS_HOTTRACK = 0x0100;
constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102, UDM_SETPOS = WM_USER + 103,
               UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106,
               UDM_SETACCEL = WM_USER + 107, UDM_GETACCEL = WM_USER + 108, UDM_SETBASE = WM_USER + 109,
               UDM_GETBASE = WM_USER + 110, UDM_SETRANGE32 = WM_USER + 111, UDM_GETRANGE32 = WM_USER + 112,
               UDM_SETPOS32 = WM_USER + 113, UDM_GETPOS32 = WM_USER + 114;
constexpr int UD_MAXVAL = 0x7FFF, UD_MINVAL = -UD_MAXVAL;
constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};
typedef UDACCEL* LPUDACCEL;
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;
typedef NMUPDOWN NM_UPDOWN;

// ---- tooltip ----
constexpr DWORD TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02, TTS_NOANIMATE = 0x10, TTS_NOFADE = 0x20,
                TTS_BALLOON = 0x40;
constexpr UINT TTF_IDISHWND = 0x0001, TTF_CENTERTIP = 0x0002, TTF_RTLREADING = 0x0004, TTF_SUBCLASS = 0x0010,
               TTF_TRACK = 0x0020, TTF_ABSOLUTE = 0x0080, TTF_TRANSPARENT = 0x0100, TTF_PARSELINKS = 0x1000,
               TTF_DI_SETITEM = 0x8000;
constexpr DWORD TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3, TTM_ADDTOOL = WM_USER + 4,
               TTM_ADDTOOLA = WM_USER + 4, TTM_DELTOOL = WM_USER + 5, TTM_DELTOOLA = WM_USER + 5,
               TTM_NEWTOOLRECT = WM_USER + 6, TTM_NEWTOOLRECTA = WM_USER + 6, TTM_RELAYEVENT = WM_USER + 7,
               TTM_GETTOOLINFO = WM_USER + 8, TTM_GETTOOLINFOA = WM_USER + 8, TTM_SETTOOLINFO = WM_USER + 9,
               TTM_SETTOOLINFOA = WM_USER + 9, TTM_HITTEST = WM_USER + 10, TTM_HITTESTA = WM_USER + 10,
               TTM_GETTEXT = WM_USER + 11, TTM_GETTEXTA = WM_USER + 11, TTM_UPDATETIPTEXT = WM_USER + 12,
               TTM_UPDATETIPTEXTA = WM_USER + 12, TTM_GETTOOLCOUNT = WM_USER + 13, TTM_ENUMTOOLS = WM_USER + 14,
               TTM_ENUMTOOLSA = WM_USER + 14, TTM_GETCURRENTTOOL = WM_USER + 15,
               TTM_GETCURRENTTOOLA = WM_USER + 15, TTM_WINDOWFROMPOINT = WM_USER + 16,
               TTM_TRACKACTIVATE = WM_USER + 17, TTM_TRACKPOSITION = WM_USER + 18, TTM_SETTIPBKCOLOR = WM_USER + 19,
               TTM_SETTIPTEXTCOLOR = WM_USER + 20, TTM_GETDELAYTIME = WM_USER + 21,
               TTM_GETTIPBKCOLOR = WM_USER + 22, TTM_GETTIPTEXTCOLOR = WM_USER + 23,
               TTM_SETMAXTIPWIDTH = WM_USER + 24, TTM_GETMAXTIPWIDTH = WM_USER + 25, TTM_SETMARGIN = WM_USER + 26,
               TTM_GETMARGIN = WM_USER + 27, TTM_POP = WM_USER + 28, TTM_UPDATE = WM_USER + 29;
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_GETDISPINFO = TTN_FIRST - 0, TTN_GETDISPINFOA = TTN_FIRST - 0, TTN_NEEDTEXT = TTN_FIRST - 0,
               TTN_NEEDTEXTA = TTN_FIRST - 0, TTN_SHOW = TTN_FIRST - 1, TTN_POP = TTN_FIRST - 2;
// The text of a tool asked for with TTN_GETDISPINFO: LPSTR_TEXTCALLBACK,
// which the list view's header defines for all the common controls.
#if __has_include("mfc/afxctl_listview.h")
#include "mfc/afxctl_listview.h"
#else
inline LPSTR const LPSTR_TEXTCALLBACK = reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1));
inline LPSTR const LPSTR_TEXTCALLBACKA = LPSTR_TEXTCALLBACK;
#endif

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;      // the window that holds the tool
  UINT_PTR uId;   // the tool's id, or its window with TTF_IDISHWND
  RECT rect;      // the tool's rectangle in hwnd's client coordinates
  HINSTANCE hinst;
  LPSTR lpszText;  // text, a string id (with hinst), or LPSTR_TEXTCALLBACK
  LPARAM lParam;
  void* lpReserved;
};
typedef TOOLINFOA TOOLINFO;
typedef TOOLINFOA TTTOOLINFOA;
typedef TOOLINFOA TTTOOLINFO;
typedef TOOLINFOA* LPTOOLINFO;
typedef TOOLINFOA* LPTTTOOLINFO;
struct TTHITTESTINFOA {
  HWND hwnd;
  POINT pt;
  TOOLINFOA ti;
};
typedef TTHITTESTINFOA TTHITTESTINFO;
typedef TTHITTESTINFOA* LPTTHITTESTINFO;
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef NMTTDISPINFOA* LPNMTTDISPINFO;
typedef NMTTDISPINFOA TOOLTIPTEXT;
typedef NMTTDISPINFOA* LPTOOLTIPTEXT;

// ---- the caret ----
// One caret per thread, owned by a window (a bitmap caret draws as a
// solid one). Its owner paints it: SetCaretPos, ShowCaret and HideCaret
// invalidate the caret's rectangle in the owner, whose painting asks
// mfc::CaretRect where to draw it.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(LPPOINT lpPoint);
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT uMSeconds);
namespace mfc {
// The visible caret's rectangle when hWnd owns the caret of this thread and
// shows it; false otherwise.
bool CaretRect(HWND hWnd, RECT* rect);
}  // namespace mfc

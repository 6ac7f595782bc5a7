// The Win32 window layer: message numbers, styles, records and the window,
// message, input, timer, hook, painting and menu functions of the desktop
// core. Windows spellings and values; every function is a real function.
//
// Threads: every window belongs to the thread that created it and is used
// from that thread. SendMessage, PostMessage, PostThreadMessage, IsWindow and
// GetWindowThreadProcessId may be called from any thread.
#pragma once
#include <cstdint>

#include "mfc/winbase.h"
#include "mfc/wintypes.h"

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef PASCAL
#define PASCAL
#endif

// ---- window messages ----
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
               WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_QUERYOPEN = 0x0013,
               WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_ENDSESSION = 0x0016,
               WM_SHOWWINDOW = 0x0018, WM_CTLCOLOR = 0x0019, WM_SETTINGCHANGE = 0x001A,
               WM_WININICHANGE = 0x001A, WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F,
               WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_CHILDACTIVATE = 0x0022,
               WM_GETMINMAXINFO = 0x0024, WM_PAINTICON = 0x0026, WM_ICONERASEBKGND = 0x0027,
               WM_NEXTDLGCTL = 0x0028, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C,
               WM_DELETEITEM = 0x002D, WM_VKEYTOITEM = 0x002E, WM_CHARTOITEM = 0x002F,
               WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_QUERYDRAGICON = 0x0037,
               WM_COMPAREITEM = 0x0039, WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047,
               WM_KEYF1 = 0x004D, WM_NOTIFY = 0x004E, WM_HELP = 0x0053, WM_CONTEXTMENU = 0x007B, WM_STYLECHANGING = 0x007C,
               WM_STYLECHANGED = 0x007D, WM_GETICON = 0x007F, WM_SETICON = 0x0080,
               WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083,
               WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086,
               WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1,
               WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4,
               WM_NCRBUTTONUP = 0x00A5, WM_NCRBUTTONDBLCLK = 0x00A6, WM_NCMBUTTONDOWN = 0x00A7,
               WM_NCMBUTTONUP = 0x00A8, WM_NCMBUTTONDBLCLK = 0x00A9, WM_KEYFIRST = 0x0100,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
               WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
               WM_SYSDEADCHAR = 0x0107, WM_KEYLAST = 0x0109, WM_IME_STARTCOMPOSITION = 0x010D,
               WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F, WM_INITDIALOG = 0x0110,
               WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
               WM_VSCROLL = 0x0115, WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117,
               WM_MENUSELECT = 0x011F, WM_MENUCHAR = 0x0120, WM_ENTERIDLE = 0x0121,
               WM_UNINITMENUPOPUP = 0x0125, WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133,
               WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136,
               WM_CTLCOLORSCROLLBAR = 0x0137, WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEFIRST = 0x0200,
               WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
               WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
               WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_MOUSEHWHEEL = 0x020E,
               WM_MOUSELAST = 0x020E, WM_PARENTNOTIFY = 0x0210, WM_ENTERMENULOOP = 0x0211,
               WM_EXITMENULOOP = 0x0212, WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215,
               WM_MOVING = 0x0216, WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232,
               WM_IME_SETCONTEXT = 0x0281, WM_IME_NOTIFY = 0x0282, WM_IME_CHAR = 0x0286,
               WM_NCMOUSEHOVER = 0x02A0, WM_MOUSEHOVER = 0x02A1, WM_NCMOUSELEAVE = 0x02A2,
               WM_MOUSELEAVE = 0x02A3, WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302,
               WM_CLEAR = 0x0303, WM_UNDO = 0x0304, WM_PRINT = 0x0317, WM_PRINTCLIENT = 0x0318,
               WM_USER = 0x0400, WM_APP = 0x8000;

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
                WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000, WS_TILED = WS_OVERLAPPED,
                WS_ICONIC = WS_MINIMIZE, WS_SIZEBOX = WS_THICKFRAME, WS_CHILDWINDOW = WS_CHILD,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW, WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
// These belong in the separate extended style word. The bits overlap the plain styles (0x00010000
// is both WS_EX_CONTROLPARENT and WS_TABSTOP), so a value in the wrong word compiles and means
// something else. The names equal to 0 state a default and cannot be tested with &.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004,
                WS_EX_TOPMOST = 0x00000008, WS_EX_ACCEPTFILES = 0x00000010,
                WS_EX_TRANSPARENT = 0x00000020, WS_EX_MDICHILD = 0x00000040,
                WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100,
                WS_EX_CLIENTEDGE = 0x00000200, WS_EX_CONTEXTHELP = 0x00000400, WS_EX_RIGHT = 0x00001000,
                WS_EX_LEFT = 0, WS_EX_RTLREADING = 0x00002000, WS_EX_LTRREADING = 0,
                WS_EX_LEFTSCROLLBAR = 0x00004000, WS_EX_RIGHTSCROLLBAR = 0,
                WS_EX_CONTROLPARENT = 0x00010000, WS_EX_STATICEDGE = 0x00020000,
                WS_EX_APPWINDOW = 0x00040000, WS_EX_LAYERED = 0x00080000,
                WS_EX_NOINHERITLAYOUT = 0x00100000, WS_EX_LAYOUTRTL = 0x00400000,
                WS_EX_COMPOSITED = 0x02000000, WS_EX_NOACTIVATE = 0x08000000,
                WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE,
                WS_EX_PALETTEWINDOW = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// ---- class styles ----
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
               CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200, CS_SAVEBITS = 0x0800,
               CS_BYTEALIGNCLIENT = 0x1000, CS_BYTEALIGNWINDOW = 0x2000, CS_GLOBALCLASS = 0x4000,
               CS_DROPSHADOW = 0x00020000;

// ---- ShowWindow ----
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6,
              SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10,
              SW_FORCEMINIMIZE = 11, SW_MAX = 11;
// lParam of WM_SHOWWINDOW
constexpr int SW_PARENTCLOSING = 1, SW_OTHERZOOM = 2, SW_PARENTOPENING = 3, SW_OTHERUNZOOM = 4;

// ---- SetWindowPos ----
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
               SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_DRAWFRAME = 0x0020,
               SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100,
               SWP_NOOWNERZORDER = 0x0200, SWP_NOREPOSITION = 0x0200, SWP_NOSENDCHANGING = 0x0400,
               SWP_DEFERERASE = 0x2000, SWP_ASYNCWINDOWPOS = 0x4000;
// A place in the z-order for SetWindowPos, not a window. HWND_DESKTOP is null too, so the
// parameter it is passed to decides the meaning.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
// Going through intptr_t extends -1 to the full pointer width. A reinterpret_cast is not allowed
// in a constexpr, hence inline const, which still gives one object for the whole program.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
// Passed as the parent at creation, it asks for a window that only receives messages and is not
// shown.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));
inline const HWND HWND_DESKTOP = nullptr;
// A destination for messages to all top-level windows, not a handle to ask about size or style.
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(0xFFFF));
// The literal is unsigned, so the cast turns it into the smallest int. Compare for equality before
// doing arithmetic with a position or size that may hold it.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---- Get/SetWindowLong, Get/SetClassLong ----
constexpr int GWL_WNDPROC = -4, GWLP_WNDPROC = -4, GWL_HINSTANCE = -6, GWLP_HINSTANCE = -6,
              GWL_HWNDPARENT = -8, GWLP_HWNDPARENT = -8, GWL_ID = -12, GWLP_ID = -12, GWL_STYLE = -16,
              GWL_EXSTYLE = -20, GWL_USERDATA = -21, GWLP_USERDATA = -21;
// Negative indices name built-in fields, leaving offsets from 0 up for the class's extra bytes.
// They mean something only with the class functions: -8 is the menu name here but the parent
// window in the GWLP set.
constexpr int GCLP_MENUNAME = -8, GCLP_HBRBACKGROUND = -10, GCLP_HCURSOR = -12, GCLP_HICON = -14,
              GCLP_HMODULE = -16, GCL_CBWNDEXTRA = -18, GCL_CBCLSEXTRA = -20, GCLP_WNDPROC = -24,
              GCL_STYLE = -26, GCLP_HICONSM = -34, GCW_ATOM = -32;

// ---- GetWindow, GetAncestor, ChildWindowFromPointEx ----
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
               GW_CHILD = 5, GW_ENABLEDPOPUP = 6;
// GA_PARENT goes one step up, GA_ROOT follows parents to the top-level window, and GA_ROOTOWNER
// goes on through owners, so a dialog leads to the frame that owns it.
constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;
// The skip values are bits and combine; CWP_ALL is 0 and skips nothing.
constexpr UINT CWP_ALL = 0, CWP_SKIPINVISIBLE = 1, CWP_SKIPDISABLED = 2, CWP_SKIPTRANSPARENT = 4;

// ---- hit-test codes ----
constexpr int HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
              HTGROWBOX = 4, HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8,
              HTREDUCE = 8, HTMAXBUTTON = 9, HTZOOM = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
              HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17,
              HTBORDER = 18, HTOBJECT = 19, HTCLOSE = 20, HTHELP = 21;

// ---- WM_SYSCOMMAND ----
constexpr UINT SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
               SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060, SC_VSCROLL = 0xF070,
               SC_HSCROLL = 0xF080, SC_MOUSEMENU = 0xF090, SC_KEYMENU = 0xF100, SC_ARRANGE = 0xF110,
               SC_RESTORE = 0xF120, SC_TASKLIST = 0xF130, SC_SCREENSAVE = 0xF140, SC_HOTKEY = 0xF150,
               SC_DEFAULT = 0xF160, SC_CONTEXTHELP = 0xF180, SC_SEPARATOR = 0xF00F,
               SC_ICON = SC_MINIMIZE, SC_ZOOM = SC_MAXIMIZE;
// wParam of WM_SIZING
constexpr UINT WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
               WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// ---- WM_SIZE, WM_ACTIVATE, WM_MOUSEACTIVATE ----
constexpr UINT SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2, SIZE_MAXSHOW = 3, SIZE_MAXHIDE = 4;
// Sent in the low word of WM_ACTIVATE's wParam. The high word carries the minimized state, so take
// LOWORD before comparing.
constexpr UINT WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// Two independent choices, whether to activate the window and whether to swallow the click, make
// the four answers.
constexpr int MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;

// ---- RedrawWindow ----
constexpr UINT RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004,
               RDW_VALIDATE = 0x0008, RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020,
               RDW_NOCHILDREN = 0x0040, RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100,
               RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400, RDW_NOFRAME = 0x0800;

// ---- GetDCEx ----
constexpr DWORD DCX_WINDOW = 0x00000001, DCX_CACHE = 0x00000002, DCX_NORESETATTRS = 0x00000004,
                DCX_CLIPCHILDREN = 0x00000008, DCX_CLIPSIBLINGS = 0x00000010, DCX_PARENTCLIP = 0x00000020,
                DCX_EXCLUDERGN = 0x00000040, DCX_INTERSECTRGN = 0x00000080,
                DCX_EXCLUDEUPDATE = 0x00000100, DCX_INTERSECTUPDATE = 0x00000200,
                DCX_LOCKWINDOWUPDATE = 0x00000400, DCX_VALIDATE = 0x00200000;

// ---- PeekMessage, key and button states ----
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002;
// Bits of a mouse message's wParam, several of which may be set at once. Alt has no bit here; ask
// GetKeyState(VK_MENU).
constexpr UINT MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
               MK_MBUTTON = 0x0010, MK_XBUTTON1 = 0x0020, MK_XBUTTON2 = 0x0040;
// These match the high word of a key message's lParam, so apply HIWORD first: KF_UP, 0x8000, is
// bit 31 of the whole value.
constexpr UINT KF_EXTENDED = 0x0100, KF_DLGMODE = 0x0800, KF_MENUMODE = 0x1000, KF_ALTDOWN = 0x2000,
               KF_REPEAT = 0x4000, KF_UP = 0x8000;
// One notch of the wheel. Finer devices report less, so add the deltas up and act on each full
// 120: three reports of 40 make one notch.
constexpr int WHEEL_DELTA = 120;
// The high word must be read as signed: 0xFF88 is -120, a turn toward the user, and would be 65416
// without the cast.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
// Wheel messages keep the MK_ bits in the low word only, so the whole wParam must not be compared
// with them.
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }

// ---- virtual keys ----
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
              VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
              VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
              VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
              VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A,
              VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
              VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD1 = 0x61,
              VK_NUMPAD2 = 0x62, VK_NUMPAD3 = 0x63, VK_NUMPAD4 = 0x64, VK_NUMPAD5 = 0x65,
              VK_NUMPAD6 = 0x66, VK_NUMPAD7 = 0x67, VK_NUMPAD8 = 0x68, VK_NUMPAD9 = 0x69,
              VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
              VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72,
              VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78,
              VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
              VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
              VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
              VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
              VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
              VK_PROCESSKEY = 0xE5;

// ---- mouse tracking ----
constexpr DWORD TME_HOVER = 0x00000001, TME_LEAVE = 0x00000002, TME_NONCLIENT = 0x00000010,
                TME_QUERY = 0x40000000, TME_CANCEL = 0x80000000;  // HOVER_DEFAULT: winbase.h

// ---- hooks ----
constexpr int WH_MSGFILTER = -1, WH_JOURNALRECORD = 0, WH_JOURNALPLAYBACK = 1, WH_KEYBOARD = 2,
              WH_GETMESSAGE = 3, WH_CALLWNDPROC = 4, WH_CBT = 5, WH_SYSMSGFILTER = 6, WH_MOUSE = 7,
              WH_DEBUG = 9, WH_SHELL = 10, WH_FOREGROUNDIDLE = 11, WH_CALLWNDPROCRET = 12,
              WH_KEYBOARD_LL = 13, WH_MOUSE_LL = 14;
// Codes for a hook procedure. A negative code means the procedure should hand the call to
// CallNextHookEx and return its result without acting on it.
constexpr int HC_ACTION = 0, HC_GETNEXT = 1, HC_SKIP = 2, HC_NOREMOVE = 3, HC_NOREM = HC_NOREMOVE;

// ---- timers ----
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A, USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// ---- icons, layered windows, placement ----
constexpr WPARAM ICON_SMALL = 0, ICON_BIG = 1, ICON_SMALL2 = 2;
// Says which of the two values given to SetLayeredWindowAttributes counts; the other one is
// ignored.
constexpr DWORD LWA_COLORKEY = 0x00000001, LWA_ALPHA = 0x00000002;
constexpr UINT WPF_SETMINPOSITION = 0x0001, WPF_RESTORETOMAXIMIZED = 0x0002,
               WPF_ASYNCWINDOWPLACEMENT = 0x0004;
// WM_NCCALCSIZE results
constexpr UINT WVR_ALIGNTOP = 0x0010, WVR_ALIGNLEFT = 0x0020, WVR_ALIGNBOTTOM = 0x0040,
               WVR_ALIGNRIGHT = 0x0080, WVR_HREDRAW = 0x0100, WVR_VREDRAW = 0x0200,
               WVR_REDRAW = 0x0300, WVR_VALIDRECTS = 0x0400;

// ---- owner draw ----
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5;
// Says why drawing is requested, while the ODS_ bits say how the item should look afterwards.
constexpr UINT ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002, ODA_FOCUS = 0x0004;
// States combine, so test single bits: 0x0011 is an item both selected and focused.
constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
               ODS_FOCUS = 0x0010, ODS_DEFAULT = 0x0020, ODS_HOTLIGHT = 0x0040, ODS_INACTIVE = 0x0080,
               ODS_NOACCEL = 0x0100, ODS_NOFOCUSRECT = 0x0200, ODS_COMBOBOXEDIT = 0x1000;

// ---- scroll codes (WM_HSCROLL, WM_VSCROLL) ----
constexpr UINT SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
               SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
// Names the bar, not the movement. The values coincide with the scroll codes above: 1 is SB_VERT
// here and SB_LINEDOWN there.
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;

// ---- WM_GETDLGCODE answers ----
constexpr UINT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
               DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
               DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080,
               DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;
// the code of WM_ENTERIDLE and of message filters
constexpr int MSGF_DIALOGBOX = 0, MSGF_MESSAGEBOX = 1, MSGF_MENU = 2, MSGF_SCROLLBAR = 5, MSGF_NEXTWINDOW = 6;

// ---- control notification codes (the message-map entries name them) ----
constexpr UINT BN_CLICKED = 0, BN_PAINT = 1, BN_HILITE = 2, BN_UNHILITE = 3, BN_DISABLE = 4,
               BN_DOUBLECLICKED = 5, BN_DBLCLK = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;
// The code arrives in the high word of WM_COMMAND's wParam and the control id in the low word:
// EN_CHANGE from control 1001 is 0x030003E9.
constexpr UINT EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
               EN_ERRSPACE = 0x0500, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602;
// As a UINT the error code is 0xFFFFFFFF, but the high word of WM_COMMAND can carry only 0xFFFF of
// it, so compare both as WORD.
constexpr UINT CBN_ERRSPACE = static_cast<UINT>(-1), CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3,
               CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7,
               CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// The numbers are reused between control kinds: 4 is LBN_SETFOCUS here and CBN_KILLFOCUS above. A
// handler must know which kind of control sent the code.
constexpr UINT LBN_ERRSPACE = static_cast<UINT>(-2), LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3,
               LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
constexpr UINT STN_CLICKED = 0, STN_DBLCLK = 1, STN_ENABLE = 2, STN_DISABLE = 3;
// These travel in NMHDR::code, a full UINT, so unlike the WM_COMMAND codes they compare directly:
// NM_CLICK is 0xFFFFFFFE. Counting down from zero keeps them apart from small positive codes.
constexpr UINT NM_FIRST = 0, NM_OUTOFMEMORY = static_cast<UINT>(-1), NM_CLICK = static_cast<UINT>(-2),
               NM_DBLCLK = static_cast<UINT>(-3), NM_RETURN = static_cast<UINT>(-4),
               NM_RCLICK = static_cast<UINT>(-5), NM_RDBLCLK = static_cast<UINT>(-6),
               NM_SETFOCUS = static_cast<UINT>(-7), NM_KILLFOCUS = static_cast<UINT>(-8),
               NM_CUSTOMDRAW = static_cast<UINT>(-12), NM_HOVER = static_cast<UINT>(-13);

// ---- menus ----
constexpr UINT MF_INSERT = 0x0000, MF_CHANGE = 0x0080, MF_APPEND = 0x0100, MF_DELETE = 0x0200,
               MF_REMOVE = 0x1000, MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
               MF_ENABLED = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000,
               MF_CHECKED = 0x0008, MF_USECHECKBITMAPS = 0x0200, MF_STRING = 0x0000, MF_BITMAP = 0x0004,
               MF_OWNERDRAW = 0x0100, MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040,
               MF_UNHILITE = 0x0000, MF_HILITE = 0x0080, MF_DEFAULT = 0x1000, MF_SYSMENU = 0x2000,
               MF_HELP = 0x4000, MF_RIGHTJUSTIFY = 0x4000, MF_MOUSESELECT = 0x8000;
// The names equal to 0 are the defaults: left button, left and top alignment. They cannot be
// tested with &; check that the competing bits are absent.
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
               TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
               TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_HORIZONTAL = 0x0000,
               TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;

// ---- records ----
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Receives the window, WM_TIMER, the timer's id and the current tick count, in that order.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Returning FALSE ends the enumeration early. The LPARAM is the caller's own value, commonly a
// pointer to where results are collected.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// One queued message as GetMessage and PeekMessage fill it in. A message posted to a thread has a
// null hwnd, so DispatchMessage has no window to give it to and the loop must handle it itself.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Milliseconds in 32 bits, which wrap after about 49.7 days. Subtract two times as unsigned
  // values instead of comparing them.
  DWORD time;
  // The cursor in screen coordinates when the message was posted; GetCursorPos may answer
  // something else by the time it is handled.
  POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

// The older registration record. WNDCLASSEXA starts with a size field and ends with a small icon,
// so a pointer to one must not be cast to the other.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Bytes reserved in each window of the class, reached with offsets from 0 up in
  // Get/SetWindowLongPtr. A stored pointer needs 8 of them here.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Used to erase the background. With null the window has to paint its own, in WM_ERASEBKGND or
  // when PAINTSTRUCT::fErase is set.
  HBRUSH hbrBackground;
  // May be an id made by MAKEINTRESOURCE, so check IS_INTRESOURCE before reading it as text.
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef WNDCLASSA WNDCLASS;
typedef WNDCLASSA* LPWNDCLASS;
struct WNDCLASSEXA {
  // Must hold sizeof(WNDCLASSEX) before the record is passed in; it is how the record's version is
  // recognised.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
typedef WNDCLASSEXA WNDCLASSEX;
typedef WNDCLASSEXA* LPWNDCLASSEX;

// What WM_NCCREATE and WM_CREATE point to with lParam. The fields are the arguments of
// CreateWindowEx in reverse order, so cy comes before cx and y before x, which matters for an
// initializer list.
struct CREATESTRUCTA {
  // The lpParam of CreateWindowEx, handed through unchanged. It is the usual way to give the
  // window procedure its object before CreateWindowEx has returned a handle.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  // For a child window this is not a menu but the control id in the shape of a handle.
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed, so a WS_POPUP window has a negative style here. Test bits with &, never with a
  // comparison against 0.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCTA* LPCREATESTRUCT;

// Sent with WM_WINDOWPOSCHANGING, where a handler may edit the fields to alter the move, and with
// WM_WINDOWPOSCHANGED, where the move is already done.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  // The SWP_ bits decide which fields count: with SWP_NOMOVE x and y mean nothing, with SWP_NOSIZE
  // cx and cy. A handler that sets a new size must also clear SWP_NOSIZE.
  UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;
typedef WINDOWPOS* PWINDOWPOS;

struct NCCALCSIZE_PARAMS {
  // On entry the proposed window rectangle, the old window rectangle and the old client rectangle.
  // The handler turns the first into the new client rectangle in place.
  RECT rgrc[3];
  PWINDOWPOS lppos;
};
typedef NCCALCSIZE_PARAMS* LPNCCALCSIZE_PARAMS;

// Arrives with WM_GETMINMAXINFO already holding the defaults, so a handler changes only the limits
// it cares about.
struct MINMAXINFO {
  POINT ptReserved;
  // A width and a height stored in a POINT, not a position; the two track sizes below are the
  // same. Only ptMaxPosition is a place.
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
typedef MINMAXINFO* LPMINMAXINFO;

// F1: when its key-down is taken from the queue, WM_KEYF1 is posted to the
// key's window; its default processing sends WM_HELP with this record (the
// window, its id, the cursor), and WM_HELP's default passes it on to the
// parent of a child window or the owner of a top-level one.
constexpr int HELPINFO_WINDOW = 0x0001, HELPINFO_MENUITEM = 0x0002;
struct HELPINFO {
  UINT cbSize;
  // Decides how to read the next two fields: a control id with its window, or a menu item id with
  // its menu.
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  // Screen coordinates, so use ScreenToClient before comparing with a child's position.
  POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

// The common head of the WM_NOTIFY records. Control-specific records begin with it, so lParam can
// be read as an NMHDR first and cast to the larger type once code is known.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // Unsigned, so the "no item" value -1, as sent for the focus of an empty list, reads as
  // 0xFFFFFFFF. Check for it before using the index.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  // In the coordinates of hDC. Drawing is expected to stay inside it and to leave the device
  // context's selected objects as they were.
  RECT rcItem;
  ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

// Filled in both directions: the system gives the ids and item data, and the handler writes
// itemWidth and itemHeight. There is no window handle, so the control is recognised by CtlID.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// A request for one notification. After WM_MOUSELEAVE or WM_MOUSEHOVER has been delivered,
// tracking has ended and must be asked for again, usually on the next WM_MOUSEMOVE.
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

struct MOUSEHOOKSTRUCT {
  // Screen coordinates, unlike the client coordinates in the lParam of ordinary mouse messages.
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};
typedef MOUSEHOOKSTRUCT* LPMOUSEHOOKSTRUCT;

// The stored form of a window's placement: 44 bytes, as the profile keeps it.
struct WINDOWPLACEMENT {
  // Set to sizeof(WINDOWPLACEMENT) before calling GetWindowPlacement or SetWindowPlacement.
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  // The restored rectangle, kept even while the window is minimized or maximized, which makes it
  // the one to save between runs.
  RECT rcNormalPosition;
};
// Three UINTs (12), two points (16) and a rectangle (16) make 44. Widening LONG or adding a field
// would make saved placements unreadable, so the build stops instead.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "WINDOWPLACEMENT is 44 bytes");
typedef WINDOWPLACEMENT* LPWINDOWPLACEMENT;

// In WM_STYLECHANGING a handler may still change styleNew. The message's wParam, GWL_STYLE or
// GWL_EXSTYLE, tells which style word this is.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};
typedef STYLESTRUCT* LPSTYLESTRUCT;

// Filled by BeginPaint and needed again by EndPaint, so keep the same record unchanged between the
// two.
struct PAINTSTRUCT {
  HDC hdc;
  // Nonzero when the background has not been erased yet, which leaves that to the painting code.
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// ---- window classes ----
ATOM RegisterClass(const WNDCLASS* lpWndClass);
// WNDCLASS is a typedef of WNDCLASSA, so this takes the same record as RegisterClass. The A names
// are functions of their own because no function name may be a macro.
ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
ATOM RegisterClassEx(const WNDCLASSEX* lpWndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass);
// Destroy the windows of the class first; a class still in use is not unregistered.
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASS* lpWndClass);
BOOL GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASSEX* lpWndClass);
int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount);
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
// Returns 32 bits, too few for a pointer here. Read handles and the window procedure, the GCLP_
// indices, with GetClassLongPtr.
DWORD GetClassLong(HWND hWnd, int nIndex);
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex);
DWORD SetClassLong(HWND hWnd, int nIndex, LONG dwNewLong);
ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// ---- creation and destruction ----
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                    LPVOID lpParam);
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                     LPVOID lpParam);
// Has no extended style parameter; windows that need WS_EX_ bits go through CreateWindowEx.
HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                  int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
// WM_DESTROY reaches the window while its children still exist, then the children. WM_NCDESTROY
// comes last and is the place to release the object behind the window.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
HWND GetDesktopWindow();
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// The calling thread's id in the numbering of PostThreadMessage.
DWORD GetCurrentThreadId();

// ---- tree, z-order, placement ----
HWND GetParent(HWND hWnd);
// Does not change WS_CHILD or WS_POPUP, so the caller adjusts the style when a window turns from
// top-level into a child or back.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetAncestor(HWND hWnd, UINT gaFlags);
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);
HWND GetNextWindow(HWND hWnd, UINT wCmd);
// True for descendants at any depth but not for the window itself, so "this window or inside it"
// needs a separate comparison.
BOOL IsChild(HWND hWndParent, HWND hWnd);
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
// Looks among direct children only; a control inside a nested panel is found by asking that panel.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
HWND WindowFromPoint(POINT Point);
// The point is in the parent's client coordinates, while WindowFromPoint takes screen coordinates.
// A point in the parent but over no child answers the parent itself, and null means outside.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
// The position is relative to the parent's client area for a child and to the screen for a
// top-level window. After changing frame styles, pass SWP_FRAMECHANGED so that the frame is
// computed again.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL BringWindowToTop(HWND hWnd);
// Deferred positioning: the moves are made together by EndDeferWindowPos.
typedef HANDLE HDWP;
HDWP BeginDeferWindowPos(int nNumWindows);
// Go on with the returned handle, since it may differ from the one passed in. Null means the batch
// has failed and EndDeferWindowPos must not be called.
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL EndDeferWindowPos(HDWP hWinPosInfo);
// Answers whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Takes the ancestors into account: a child with WS_VISIBLE in a hidden parent is not visible.
BOOL IsWindowVisible(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// Relative to the client area itself, so left and top are 0 and right and bottom are the size.
// GetWindowRect answers in screen coordinates.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A null window stands for the screen. A RECT can be converted as two points by passing its
// address with a count of 2, because its edges lie in memory as two POINTs.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
// Works outward from the wanted client rectangle, so left and top usually turn negative. Pass
// right - left and bottom - top as the window size, not right and bottom.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

// ---- styles, long values, text, properties ----
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);
// Returns the previous value. When replacing GWLP_WNDPROC keep it and forward to it with
// CallWindowProc; the 32-bit SetWindowLong cannot hold a procedure's address here.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG GetWindowLongA(HWND hWnd, int nIndex);
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
// Answers whether the window was disabled before the call, which lets a caller restore the earlier
// state.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL SetWindowText(HWND hWnd, LPCSTR lpString);
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
// nMaxCount includes the terminating zero while GetWindowTextLength does not count it, so a buffer
// needs that length plus one.
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextLength(HWND hWnd);
// The window does not own the data. Take it back with RemoveProp and release it before the window
// is gone.
BOOL SetProp(HWND hWnd, LPCSTR lpString, HANDLE hData);
HANDLE GetProp(HWND hWnd, LPCSTR lpString);
HANDLE RemoveProp(HWND hWnd, LPCSTR lpString);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);

// ---- messages ----
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so a pointer in wParam or lParam must outlive the
// caller's stack frame. SendMessage waits and has no such limit.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Makes GetMessage answer FALSE later on, which ends the usual loop; it does not leave the current
// function.
void PostQuitMessage(int nExitCode);
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Never waits. WM_QUIT answers TRUE like other messages, so a loop built on this must check for it
// explicitly, and PM_NOREMOVE leaves the message to be found again.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL WaitMessage();
// Call it before DispatchMessage. It leaves the message as it is and posts WM_CHAR separately for
// keys that produce a character.
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
LRESULT DispatchMessageA(const MSG* lpMsg);
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The same string gives the same number, which is known only at run time, so compare it with if
// and not in a switch.
UINT RegisterWindowMessage(LPCSTR lpString);
UINT RegisterWindowMessageA(LPCSTR lpString);
BOOL InSendMessage();
// Screen x and y packed as two 16-bit halves. Read them with GET_X_LPARAM and GET_Y_LPARAM to keep
// negative coordinates.
DWORD GetMessagePos();
LONG GetMessageTime();

// ---- timers and hooks ----
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// A WM_TIMER already taken or queued may still be handled afterwards, so a handler should tolerate
// one late tick.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
// Passes the call to the next hook in the chain. A procedure that leaves this out keeps the hooks
// installed before it from seeing the event.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// ---- focus, activation, capture, cursor and keys ----
HWND GetFocus();
// Returns the window that had the focus before, so a caller can give it back later.
HWND SetFocus(HWND hWnd);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hWnd);
// The window owned by hWnd (or by the windows it owns) that was active last,
// while it is shown and still owned so; else hWnd.
HWND GetLastActivePopup(HWND hWnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetCapture();
// Mouse input goes to this window until ReleaseCapture or until another window takes the capture.
// WM_CAPTURECHANGED reports the loss, so end a drag there as well as on button up.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL SetCursorPos(int X, int Y);
// A negative result means the key is down and the lowest bit tells a toggle such as Caps Lock. The
// state matches the message being handled, while GetAsyncKeyState tells the state at this moment.
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);
// The buffer must hold 256 bytes, one for each virtual key code.
BOOL GetKeyboardState(BYTE* lpKeyState);
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);

// ---- painting ----
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// Ask before BeginPaint, which clears the update region and leaves nothing to report.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Sends WM_PAINT straight to the window procedure when something is invalid and does nothing
// otherwise. InvalidateRect alone leaves painting until the queue is empty.
BOOL UpdateWindow(HWND hWnd);
// For WM_PAINT only. It validates the update region; a handler that neither calls it nor validates
// otherwise gets WM_PAINT again and again.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
// Pairs with GetDC, GetWindowDC and GetDCEx. A context from BeginPaint goes back through EndPaint
// instead.
int ReleaseDC(HWND hWnd, HDC hDC);
HWND WindowFromDC(HDC hDC);

// ---- menus (the data model; showing a popup goes through a replaceable tracker) ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the submenus as well. A menu attached to a window goes with that window, so destroy
// only menus that are attached to none.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// With MF_POPUP, uIDNewItem is the submenu's handle cast to an integer, which is why the parameter
// is pointer-wide.
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Detaches an item but keeps its submenu alive for reuse; DeleteMenu destroys the submenu too.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Returns the item's previous check state, or 0xFFFFFFFF when there is no such item. MF_BYCOMMAND
// is 0, so a position needs MF_BYPOSITION given explicitly.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
int GetMenuItemCount(HMENU hMenu);
// A submenu has no command id and answers -1, which reads as 0xFFFFFFFF in this unsigned result.
UINT GetMenuItemID(HMENU hMenu, int nPos);
int GetMenuString(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
HMENU GetMenu(HWND hWnd);
// The menu replaced here is not destroyed, so the caller keeps it for later or calls DestroyMenu.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
BOOL DrawMenuBar(HWND hWnd);
// Takes screen coordinates. The BOOL result is really an int: with TPM_RETURNCMD it holds the
// chosen command id, so do not compare it with TRUE.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, const void* lptpm);

namespace mfc {
// Who shows a popup menu on screen (the menu painter and its keyboard). It
// returns the chosen command, 0 for none. TrackPopupMenu sends WM_COMMAND
// itself (posted after the popup closed) unless TPM_RETURNCMD asks for the
// command as the result. Without a tracker no popup shows and nothing is
// chosen. The system menu of every window goes through it too.
using PopupMenuTracker = std::uint32_t (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
// The tracker is a bare function pointer without a context argument, so state it needs must be
// found by other means, such as the owner window. As 0 stands for no choice, an item with command
// id 0 cannot be reported.
PopupMenuTracker SetPopupMenuTracker(PopupMenuTracker tracker);

// How the loops of the calling thread wait when they have nothing to do
// (GetMessage, WaitMessage, modal loops, a SendMessage waiting for its
// answer): by default one pass of the thread's event loop (asyncsock) with
// the timeout in milliseconds (-1: until something happens). The presenter
// sets its own on the user-interface thread to run the desktop's loop there;
// that loop must also serve the thread's event loop, which is what a post or
// a send from another thread wakes. Null restores the default; returns the
// previous one.
using IdleWaiter = void (*)(int timeoutMs);
// The setting belongs to the calling thread, so a waiter installed here does not affect loops on
// other threads. Keep the returned pointer to put the earlier waiter back.
IdleWaiter SetIdleWaiter(IdleWaiter waiter);

// For the loops of other layers (menu tracking, message boxes): call when
// the loop has nothing to do. It waits until there may be work (or runs the
// next step of a test script, see mfc/testing.h) and answers false when the
// loop must end because a test script has no step left.
bool ModalIdle();

// The last of a top-level window's descendants that had the focus, while it
// lives there; null when none did. The dialog manager gives the focus back
// to it when the dialog is active again (after a box, which disabled it and
// took the focus away, or another window's activation).
HWND LastFocusIn(HWND top);

// The thread id of the calling thread, as PostThreadMessage and
// GetWindowThreadProcessId count them (small numbers, never 0).
DWORD CurrentThreadId();
}  // namespace mfc

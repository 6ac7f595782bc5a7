// System services of the desktop core that need no window: the millisecond
// clock, system metrics and colours, global memory, debugger output, beeps,
// message boxes and the clipboard store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "mfc/wintypes.h"

typedef std::size_t SIZE_T;

// ---- the clock: one monotonic millisecond reading for the whole core ----
namespace mfc {
// The clock seam's steady reading in milliseconds (tests drive it with a
// FakeClock; the core's timers, GetTickCount and Sleep all follow it).
std::int64_t TickMs();
}  // namespace mfc
DWORD GetTickCount();  // TickMs, wrapping at 2^32
ULONGLONG GetTickCount64();
// The C library's 32-bit seconds since 1970, from the clock seam's wall clock
// (also stored through t when it is not null).
std::int32_t _time32(std::int32_t* t);

// ---- system metrics: the classic Windows values at 96 dots per inch ----
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXMINSPACING = 47;
constexpr int SM_CYMINSPACING = 48;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_ARRANGE = 56;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_NETWORK = 63;
constexpr int SM_CLEANBOOT = 67;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_SHOWSOUNDS = 70;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_SLOWMACHINE = 73;
constexpr int SM_MIDEASTENABLED = 74;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_SAMEDISPLAYFORMAT = 81;
constexpr int SM_IMMENABLED = 82;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
constexpr int SM_REMOTESESSION = 0x1000;

// The value of a metric; 0 for an unknown index. The screen metrics follow
// the screen size (1280 x 800 until the presenter or a test sets it).
int GetSystemMetrics(int nIndex);
namespace mfc {
void SetScreenSize(int cx, int cy);
}  // namespace mfc

// Double-click time (500 ms) and the hover rectangle and time of mouse
// tracking (4 x 4 pixels, 400 ms), through SystemParametersInfo.
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT uInterval);  // 0 restores 500
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT HOVER_DEFAULT = 0xFFFFFFFF;
// The four queries above (UINT results; the work area is the whole screen as
// a RECT); FALSE for any other action or a null pointer.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

// ---- system colours: the classic Windows scheme ----
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_BTNHILIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

// The colour of a system colour index; 0 outside the table.
DWORD GetSysColor(int nIndex);

// ---- global memory (clipboard data, memory streams) ----
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of dwBytes. A fixed block's handle is its address (as on Windows);
// a moveable block's is an id that GlobalLock turns into the address. Every
// call checks the handle against the table: a freed or invented one fails.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);  // TRUE while still locked
SIZE_T GlobalSize(HGLOBAL hMem);  // 0 for a bad handle
// Null on success, the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL hMem);
// A moveable block may move only while it is not locked.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
HGLOBAL GlobalHandle(LPCVOID pMem);

// ---- debugger output ----
void OutputDebugString(LPCSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);
namespace mfc {
// Receives every OutputDebugString text (null: texts are dropped, as on a
// system without a debugger). Returns the previous hook.
using DebugOutputHook = void (*)(const char* text);
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);
}  // namespace mfc

// ---- beeps: counted, never sounded ----
BOOL MessageBeep(UINT uType);
namespace mfc {
int BeepCount();
UINT LastBeepType();  // 0xFFFFFFFF before the first beep
void ResetBeeps();
}  // namespace mfc

// ---- message boxes ----
// ::MessageBox and the framework's boxes reach one replaceable sink. Without
// one, the box is answered with its default button and one line is logged to
// standard error (UTF-8). AfxMessageBox goes to the application's handler
// (CWinApp::DoMessageBox) when one is installed, else to ::MessageBox with
// the program's name as caption.
int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The prompt is string nIDPrompt of the resources.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
namespace mfc {
class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  // Shows (or answers) one box; returns IDOK, IDCANCEL, IDYES ...
  virtual int Show(HWND owner, LPCSTR text, LPCSTR caption, UINT type) = 0;
};
// Installs a sink (null restores the default); returns the previous one. The
// caller keeps ownership.
MessageBoxSink* SetMessageBoxSink(MessageBoxSink* sink);
// The answer of the box's default button (MB_DEFBUTTONn of its button set).
int DefaultMessageBoxAnswer(UINT type);
// The application's box handler, which the window layer's CWinApp installs.
using AppMessageBoxHandler = int (*)(LPCTSTR text, UINT type, UINT nIDPrompt);
AppMessageBoxHandler SetAppMessageBoxHandler(AppMessageBoxHandler handler);
// The caption ::MessageBox uses for a null caption and AfxMessageBox without
// an application: the program's name unless set.
void SetDefaultMessageBoxCaption(LPCSTR caption);
}  // namespace mfc

// ---- the clipboard store ----
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_LOCALE = 16;

// Windows' rules: one opener at a time (another thread's OpenClipboard
// fails until it is closed); EmptyClipboard and SetClipboardData need it
// open; the store owns the global blocks it is given and frees them when
// emptied or replaced; GetClipboardData's block belongs to the store.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
namespace mfc {
// The desktop's clipboard, bound by the presenter. Text travels as UTF-8:
// CloseClipboard after a CF_TEXT was set publishes it; reading CF_TEXT (or
// asking whether it is there) fetches the desktop's text once per opening,
// which replaces the store when it differs from what the store holds.
// Fetch is called while the store is held, so neither call may use the
// clipboard functions.
class ClipboardBridge {
 public:
  virtual ~ClipboardBridge() = default;
  virtual void Publish(const std::string& utf8) = 0;
  // False when the desktop has no text.
  virtual bool Fetch(std::string* utf8) = 0;
};
ClipboardBridge* SetClipboardBridge(ClipboardBridge* bridge);
}  // namespace mfc

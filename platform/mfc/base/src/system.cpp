/*
 * Answers Win32 system queries from values held in this process: ticks and time, screen metrics,
 * system parameters, colours, double-click time, beeps and debug output. Functions in the mfc
 * namespace set or read the shared atomics, and the global functions with Win32 names report from
 * them. Metrics and the work area come from the same stored screen size, so one SetScreenSize call
 * shows in both at the next query. Each atomic has a default, so no set-up call is needed first.
 */
#include <atomic>

#include "mfc/winbase.h"
#include "wincompat/Clock.h"

namespace {
std::atomic<int> g_screenCx{1280};
std::atomic<int> g_screenCy{800};
std::atomic<UINT> g_doubleClickMs{500};
std::atomic<int> g_beeps{0};
// All bits set stands for no beep yet. MessageBeep can store that same value as a real type, so
// BeepCount is what tells the two cases apart.
std::atomic<UINT> g_lastBeep{0xFFFFFFFFu};
std::atomic<mfc::DebugOutputHook> g_debugHook{nullptr};

// The classic scheme ("Windows Classic", 3-D objects 212/208/200).
constexpr COLORREF kSysColors[] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (no name)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};
}  // namespace

namespace mfc {
std::int64_t TickMs() { return wincompat::SteadyMilliseconds(); }
void SetScreenSize(int cx, int cy) {
  // A zero or negative dimension keeps the stored one: SetScreenSize(1024, 0) changes the width
  // and leaves the height.
  if (cx > 0) g_screenCx.store(cx);
  if (cy > 0) g_screenCy.store(cy);
}
// Hands back the previous hook so that a caller can put it back later; nullptr switches the output
// off.
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) { return g_debugHook.exchange(hook); }
int BeepCount() { return g_beeps.load(); }
UINT LastBeepType() { return g_lastBeep.load(); }
void ResetBeeps() {
  g_beeps.store(0);
  g_lastBeep.store(0xFFFFFFFFu);
}
}  // namespace mfc

// Keeps the low 32 bits, so the count wraps after 2^32 ms, about 49.7 days. Unsigned subtraction
// of two readings still gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(static_cast<std::uint64_t>(mfc::TickMs())); }
ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(mfc::TickMs()); }

std::int32_t _time32(std::int32_t* t) {
  auto now = static_cast<std::int32_t>(wincompat::NowSeconds());
  if (t) *t = now;
  return now;
}

int GetSystemMetrics(int nIndex) {
  const int cx = g_screenCx.load(), cy = g_screenCy.load();
  switch (nIndex) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXFULLSCREEN: return cx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return cy;
    // The 19 is also the SM_CYCAPTION answer, so the two must change together. The default height
    // of 800 gives 781.
    case SM_CYFULLSCREEN: return cy - 19;  // less a caption
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return 3;
    case SM_CXSIZEFRAME: case SM_CYSIZEFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CYSMCAPTION: return 16;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 15;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMINSPACING: case SM_CXMINIMIZED: return 160;
    case SM_CYMINSPACING: case SM_CYMINIMIZED: return 24;
    case SM_CXMAXTRACK: return cx + 12;
    case SM_CYMAXTRACK: return cy + 12;
    case SM_CXMAXIMIZED: return cx + 8;
    case SM_CYMAXIMIZED: return cy + 8;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    case SM_ARRANGE: return 8;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_DBCSENABLED: case SM_IMMENABLED: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_NETWORK: return 3;
    case SM_CMONITORS: case SM_SAMEDISPLAYFORMAT: return 1;
    // An unknown index answers 0, which a caller cannot tell from a metric that is really 0.
    default: return 0;
  }
}

UINT GetDoubleClickTime() { return g_doubleClickMs.load(); }
BOOL SetDoubleClickTime(UINT uInterval) {
  g_doubleClickMs.store(uInterval ? uInterval : 500);
  return TRUE;
}

BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
  (void)uiParam;
  (void)fWinIni;
  // Each supported action writes its answer through pvParam, so null is refused before the action
  // is looked at.
  if (!pvParam) return FALSE;
  switch (uiAction) {
    // No strip is taken off for a task bar: the default is {0, 0, 1280, 800}.
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(pvParam) = RECT{0, 0, g_screenCx.load(), g_screenCy.load()};
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH: case SPI_GETMOUSEHOVERHEIGHT:
      *static_cast<UINT*>(pvParam) = 4;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      *static_cast<UINT*>(pvParam) = 400;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      *static_cast<UINT*>(pvParam) = 3;
      return TRUE;
    default:
      return FALSE;
  }
}
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
  return SystemParametersInfo(uiAction, uiParam, pvParam, fWinIni);
}

DWORD GetSysColor(int nIndex) {
  // The table is indexed by position, so its order is the COLOR_ numbering and the 25 filler must
  // stay. Indexes 0 to 30 are valid; others give 0, which is also black.
  if (nIndex < 0 || nIndex >= static_cast<int>(sizeof kSysColors / sizeof kSysColors[0])) return 0;
  return kSysColors[nIndex];
}

void OutputDebugString(LPCSTR lpOutputString) {
  // The hook is loaded once, so a concurrent change cannot null it between the test and the call.
  // It never receives a null string.
  if (mfc::DebugOutputHook hook = g_debugHook.load()) hook(lpOutputString ? lpOutputString : "");
}
void OutputDebugStringA(LPCSTR lpOutputString) { OutputDebugString(lpOutputString); }

BOOL MessageBeep(UINT uType) {
  g_lastBeep.store(uType);
  g_beeps.fetch_add(1);
  return TRUE;
}

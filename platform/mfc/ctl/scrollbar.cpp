// (being written)
#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
LRESULT CALLBACK ScrollBarProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProc(h, m, w, l); }
}  // namespace mfc::ctl
int SetScrollInfo(HWND, int, LPCSCROLLINFO, BOOL) { return 0; }
BOOL GetScrollInfo(HWND, int, LPSCROLLINFO) { return FALSE; }
int SetScrollPos(HWND, int, int, BOOL) { return 0; }
int GetScrollPos(HWND, int) { return 0; }
BOOL SetScrollRange(HWND, int, int, int, BOOL) { return FALSE; }
BOOL GetScrollRange(HWND, int, LPINT, LPINT) { return FALSE; }
BOOL ShowScrollBar(HWND, int, BOOL) { return FALSE; }
BOOL EnableScrollBar(HWND, UINT, UINT) { return FALSE; }

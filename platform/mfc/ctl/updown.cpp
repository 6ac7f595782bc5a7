// (being written)
#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
LRESULT CALLBACK UpDownProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProc(h, m, w, l); }
}  // namespace mfc::ctl

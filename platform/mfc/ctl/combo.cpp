// (being written)
#include "ctl_internal.h"
#include "mfc/afxctl.h"

namespace mfc::ctl {
LRESULT CALLBACK ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProc(h, m, w, l); }
}  // namespace mfc::ctl
namespace mfc::ctl {
bool ComboTakesKey(HWND, UINT, WPARAM) { return false; }
bool ComboDropped(HWND) { return false; }
void ComboEditFocus(HWND, bool, HWND) {}
}  // namespace mfc::ctl
BOOL GetComboBoxInfo(HWND, PCOMBOBOXINFO) { return FALSE; }

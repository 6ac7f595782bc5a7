// Shared inside the dialog library: the menu loop's entry for the bar.
#pragma once
#include "dlg_internal.h"
#include "mfc/afxmenu.h"

namespace mfc::menu {

using dlg::LowerAscii;
using dlg::MnemonicOf;

// Runs the loop in bar mode from item (opening its popup when asked);
// returns the chosen command (0 none). 0 at once while another loop runs.
UINT RunBarLoop(MenuBar* bar, int item, bool openPopup, bool keyboard);
// The capture moved to newCapture: a loop that held it ends.
void CancelLoop(HWND newCapture);
// The tracker and the menu loader of the window layer.
void InstallMenus();

}  // namespace mfc::menu

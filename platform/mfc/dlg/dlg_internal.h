// Shared inside the dialog library: the per-dialog state and the dialog
// manager's helpers.
#pragma once
#include <string>
#include <vector>

#include "mfc/afxctl_win.h"
#include "mfc/afxdlg.h"

namespace mfc::dlg {

struct DialogState {
  HFONT font = nullptr;      // made from the template's FONT
  bool ownFont = false;
  int defId = 0;             // DM_SETDEFID / the first BS_DEFPUSHBUTTON; 0 none
  SIZE baseUnits{0, 0};
  bool ended = false;        // EndDialog was called
  INT_PTR result = 0;
  bool boxRun = false;       // run by DialogBoxParam's loop
  HWND settingFocus = nullptr;  // the control SetDialogFocus is focusing
};

// The state of a dialog of this thread, null for other windows.
DialogState* Find(HWND h);
DialogState& Ensure(HWND h);
void Forget(HWND h);

// The dialog's controls in navigation order (children in z-order; the
// children of a WS_EX_CONTROLPARENT child take its place).
std::vector<HWND> Controls(HWND dlg);
// WM_GETDLGCODE of h (0 for a stale handle).
UINT DlgCode(HWND h, WPARAM key = 0, const MSG* msg = nullptr);
// Gives ctl the focus as the dialog manager does: EM_SETSEL 0, -1 for a
// control answering DLGC_HASSETSEL, SetFocus, then the default-button
// bookkeeping.
void SetDialogFocus(HWND dlg, HWND ctl);
// The control of the dialog (at any depth) with that id.
HWND FindControl(HWND dlg, int id);
// WM_COMMAND(id, BN_CLICKED, the control) to the dialog, unless the control
// exists and is disabled or hidden (a beep then). Sent.
void SendButtonCommand(HWND dlg, int id);
// Enter on a focused push button clicks it: its parent (the dialog, or the
// pane window inside the dialog that holds it) gets WM_COMMAND(id,
// BN_CLICKED, the button), as from the button's own click; a disabled
// button beeps.
void ClickFocusedButton(HWND dlg, HWND button);
// The end of a modal run: the owner enabled again (when the run disabled
// it) and activated in the dialog's place, then the dialog hidden and
// destroyed.
void EndModalRun(HWND dlg, HWND owner, bool enableOwner);
// Gives a push button the default look (BS_DEFPUSHBUTTON) or takes it
// away (BS_PUSHBUTTON) with BM_SETSTYLE, unless it already has it; other
// controls are left alone. An owner-drawn button keeps BS_OWNERDRAW and
// takes the default state from the message.
void SetPushStyle(HWND button, DWORD type);
// The lower-case letter after the single '&' of a control's or item's text
// ("&&" is a plain '&'; double-byte characters are skipped); 0 without one.
char MnemonicOf(const std::string& text);
// The lower case of an ASCII character.
inline char LowerAscii(unsigned c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

}  // namespace mfc::dlg

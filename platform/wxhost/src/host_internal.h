// Inside the presenter: what its sources share. wx comes in here and never
// reaches a header of the core.
#pragma once
#include <wx/thread.h>
#include <wx/wx.h>

#include <string>

#include "mfc/afxwin.h"

namespace wxhost::detail {

// The wx window showing a core top-level (null when it is not shown) and
// the screen origin of that top-level's surface.
wxWindow* ViewOf(HWND top);
POINT OriginOf(HWND top);
// The core top-level whose surface w shows, w or a window inside it (null
// when none); *view: the window showing the surface.
HWND TopOfView(wxWindow* w, wxWindow** view);

// Text between the core (GBK) and wx.
std::string ToUtf8(const std::string& gbk);
wxString ToWx(const std::string& gbk);
std::string ToGbk(const wxString& s);

// A wx key event as core input: the virtual key (0 when it has none) and the
// whole road (key down/up injected, or composed text for a character the
// core's keyboard cannot make).
int VirtualKeyOf(const wxKeyEvent& e);
void KeyToCore(wxKeyEvent& e, bool down);
void CharToCore(wxKeyEvent& e);
// A wx mouse event on window w as core input at the matching screen point.
void MouseToCore(wxWindow* w, wxMouseEvent& e);
// Under a core capture: every move of the pointer reported to the view
// holding it, and the core told where the pointer is now when it missed it.
void GrabEveryMove(wxWindow* view);
void CatchUpPointer();

// GTK calls looked up in the process (wx has loaded GTK already).
void MakeCompact(wxWindow* nativeControl);  // no minimum height, padding or border
void SyncDisplay();                          // waits until the X server has drawn

// The native edits: installed with the presenter, placed on every sync.
void InstallEdits();
void RemoveEdits();
void SyncEdits();

}  // namespace wxhost::detail

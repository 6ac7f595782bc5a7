// The presenter: shows the desktop core's windows on a Linux desktop through
// wxWidgets (GTK3, forced to X11) and feeds the desktop's input back.
//
// - Every top-level core window and desktop child is shown in a borderless
//   wx top-level of its own at the core's window rectangle (the core paints
//   frames and runs moves and sizes itself, with capture and SetWindowPos);
//   popups without a caption never take the focus.
// - A minimised frame is iconified through the window manager, which keeps
//   it in its list and restores it (the core's window follows either way);
//   the core's minimised place (-32000, -32000) never moves a frame. Where
//   no window manager can iconify, the frame stays where it was and the core
//   window is restored. A close asked by the window manager is the core
//   window's close box.
// - A frame the trader may size (a core window with a sizing frame, not a
//   tool window) the window manager may size too, never below the core
//   window's minimum tracking size, and maximise and restore (with a
//   maximise box): the core window follows as by its own caption buttons
//   and edges (maximised at the window manager's maximised place), and its
//   own maximise, restore and sizing reach the frame.
// - Damage of a core surface is copied to the screen; mouse, wheel, keys and
//   characters (composed text included) come back as core input.
// - One loop: the core's loops (GetMessage, modal loops, waits for a sent
//   message) wait inside wx's loop through the core's idle waiter, and the
//   thread's socket loop is a source of wx's loop, so a post from another
//   thread, a socket and a timer all wake it.
// - Edits are native text fields placed over the core edit's client area;
//   every key goes through the core first and the core's text is mirrored.
// - Cursors, the clipboard and message boxes go through wx.
//
// Only this header is shared: wx, GTK and X11 stay inside the library.
#pragma once
#include <string>

#include "mfc/wintypes.h"

namespace wxhost {

// Starts wx on the calling thread (the user-interface thread) and installs
// the presenter into the core. False when no display can be opened. Call
// once; argv may be null.
bool Start(int argc, char** argv);
// Undoes Start (windows of the core are left to their owners).
void Stop();
bool Started();

// Runs the program's start (AfxWinMain) under the presenter: the wx main
// of every desktop program (started here unless it already was, and then
// stopped again). Returns the exit code; 1 when there is no display.
int Main(int argc, char** argv);

// Whether a message box of the core is on screen now.
bool MessageBoxUp();

// Takes everything ready on both sides (core messages through the thread's
// PreTranslateMessage, wx events, sockets), brings the screen up to date and
// waits until the display has drawn it.
void Flush();
// Flushes for about ms milliseconds of real time (the core's timers run).
void RunFor(int ms);

// Writes a PNG of the whole screen as the display shows it. False on failure.
bool Screenshot(const std::string& path);

// The wx window id standing for a core command or control id: wx refuses ids
// above 0x7FFF, so every id handed to wx goes through here. The same core id
// always gives the same wx id; CoreId turns it back (0 for an unknown one).
int WxId(unsigned coreId);
unsigned CoreId(int wxId);

// Byte offsets of a GBK text and character offsets of the same text (what
// native text fields count), both ways. Offsets past the end clamp to it.
int GbkByteToChar(const std::string& gbk, int byteOffset);
int GbkCharToByte(const std::string& gbk, int charOffset);

// Whether an input method takes the keys of native fields: 1 yes, 0 no,
// -1 (the default) as the environment says (GTK_IM_MODULE, XMODIFIERS).
// With one, the keys it composes from go to the field first and the core
// gets what it commits; without, every key goes to the core first.
void SetInputMethodRoad(int on);

// Whether the native field of a core edit is shown now (false: the core
// edit draws itself, e.g. when it is clipped by a core ancestor).
bool NativeEditShown(HWND edit);
// The native field's height in pixels (0 without one).
int NativeEditHeight(HWND edit);
// Whether the native field holds wx's keyboard focus.
bool NativeEditFocused(HWND edit);
// The native field's text (UTF-8; "" without one).
std::string NativeEditText(HWND edit);
// The screen x where the native field of a core edit draws the boundary
// before character charIndex of its text (as native fields count), with its
// own font and horizontal scroll. False without a field on screen.
bool NativeEditCharX(HWND edit, int charIndex, int* screenX);
// Puts text into a core edit's native field as an input method commits it:
// the field changes first and the core is told afterwards.
bool CommitToNativeEdit(HWND edit, const std::string& utf8);

}  // namespace wxhost

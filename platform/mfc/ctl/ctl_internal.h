// The control library's own declarations: the window procedures of the
// standard classes and the helpers their sources share.
#pragma once
#include <string>

#include "mfc/afxctl_base.h"

namespace mfc::ctl {

LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK ComboProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK ComboListProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK ScrollBarProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK UpDownProc(HWND h, UINT m, WPARAM w, LPARAM l);
LRESULT CALLBACK ToolTipProc(HWND h, UINT m, WPARAM w, LPARAM l);

// Byte offsets of a GBK text: the start of the character that holds byte i,
// the start of the next character and of the one before. Each scans from the
// start of the text (a character's start can only be found from a known
// boundary), so a walk over the characters steps with CharEnd instead.
int CharStart(const std::string& s, int i);
int NextChar(const std::string& s, int i);
int PrevChar(const std::string& s, int i);
// The end of the character that starts at byte `start` (a known character
// start, such as 0 or a previous CharEnd): one step by the lead-byte rule.
int CharEnd(const std::string& s, int start);
// Case-insensitive comparison of GBK texts (ASCII letters folded, trail
// bytes never folded); a prefix test.
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// The combo box that an edit child belongs to (set by the combo), or null.
HWND ComboOfEdit(HWND edit);
// Keys an edit child hands to its combo: true when the combo took the key.
bool ComboTakesKey(HWND combo, UINT msg, WPARAM key);
bool ComboDropped(HWND combo);
// The combo hears of its edit child's focus changes.
void ComboEditFocus(HWND combo, bool gained, HWND other);

// Reads the text of a window (WM_GETTEXT).
std::string WindowText(HWND h);

}  // namespace mfc::ctl

// Dialog and menu templates: the text formats that RT_DIALOG (5) and
// RT_MENU (4) resources hold, and their readers.
//
// Both formats are GBK text (a resource library compiled with GBK literals
// writes them as plain string literals); a final NUL, if any, is ignored.
// The syntax is that of a Windows resource script's DIALOG and MENU
// statements, reduced to what the desktop uses:
//
//   DIALOG 0, 0, 186, 95                 // x, y, width, height [, help id]
//   STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
//   EXSTYLE WS_EX_TOOLWINDOW
//   CAPTION "关于"
//   FONT 9, "宋体"                        // points, face [, weight, italic, charset]
//   MENU 104                              // a menu resource (number or "name")
//   CLASS "MyDialogClass"                 // a class whose procedure calls DefDlgProc
//   UNITS DLU                             // DLU (the default) or PIXELS
//   BEGIN
//     ICON 104, -1, 10, 10
//     LTEXT "交易终端", -1, 40, 10, 100, 8
//     DEFPUSHBUTTON "确定", IDOK, 129, 74, 50, 14
//     CONTROL "", 1001, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 30, 80, 12
//   END
//
// Lexical rules
// - Keywords and style names are case-insensitive; `DIALOGEX` is `DIALOG`;
//   `{` and `}` stand for BEGIN and END; `//` and `/* */` are comments.
// - Numbers are decimal or 0x hexadecimal, with an optional '-'.
// - Strings are in double quotes; `""` and `\"` are a quote, `\\` a
//   backslash, `\t` `\n` `\r` a tab, line feed, carriage return. A GBK
//   double-byte character is taken whole, so a trail byte 0x5C is never an
//   escape.
// - A style, id or option is an expression: terms joined by `|`, each a
//   number, a name, or `NOT` before a name or number, which removes those
//   bits from the statement's defaults. Names are the Windows names of the
//   window (WS_, WS_EX_), dialog (DS_), button (BS_), static (SS_), edit
//   (ES_), combo box (CBS_), list box (LBS_), scroll bar (SBS_), list view
//   (LVS_), header (HDS_), tree view (TVS_), up-down (UDS_), progress (PBS_),
//   tooltip (TTS_) and control-bar (CBRS_) styles with their Windows
//   values, and the ids IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES,
//   IDNO, IDCLOSE, IDHELP and IDC_STATIC (-1).
//
// The dialog statement
// - `DIALOG x, y, cx, cy`: the client area's size (the frame is added from
//   the style) and its position: relative to the owner's client area for a
//   popup (the screen without an owner or with DS_ABSALIGN), to the parent's
//   client area for a WS_CHILD dialog; DS_CENTER centres it over the owner
//   (or the screen), DS_CENTERMOUSE over the cursor.
// - STYLE replaces the default WS_POPUP | WS_BORDER | WS_SYSMENU; CAPTION
//   adds WS_CAPTION; FONT adds DS_SETFONT; DS_MODALFRAME adds
//   WS_EX_DLGMODALFRAME; DS_CONTROL adds WS_EX_CONTROLPARENT. A WS_VISIBLE
//   dialog is shown after WM_INITDIALOG.
// - Units. DLU: dialog units of the template's font: with the base units
//   bx = (the width of "A".."Z""a".."z" / 26 + 1) / 2 and by = the font's
//   text height (tmHeight), a horizontal value v is MulDiv(v, bx, 4) pixels
//   and a vertical one MulDiv(v, by, 8); without a FONT the system font's
//   base units apply (GetDialogBaseUnits). A 9-point 宋体 gives bx = 6,
//   by = 12. PIXELS: every coordinate of the template is in pixels.
// - The font is made with lfHeight = -MulDiv(points, 96, 72), the weight
//   (FW_NORMAL when 0), italic and charset (DEFAULT_CHARSET when not given)
//   and the face; the dialog owns it. It reaches the dialog and every
//   control as WM_SETFONT (wParam the font, lParam FALSE) as each is made.
//
// Controls (one statement each, in tab and creation order)
//   CONTROL text, id, class, style, x, y, cx, cy [, exstyle]
//   LTEXT / RTEXT / CTEXT / PUSHBUTTON / DEFPUSHBUTTON / CHECKBOX /
//   AUTOCHECKBOX / STATE3 / AUTO3STATE / RADIOBUTTON / AUTORADIOBUTTON /
//   GROUPBOX   text, id, x, y, cx, cy [, style [, exstyle]]
//   EDITTEXT / COMBOBOX / LISTBOX / SCROLLBAR   id, x, y, cx, cy [, style [, exstyle]]
//   ICON       text, id, x, y [, cx, cy [, style [, exstyle]]]
// - The class is a string ("Button", "SysListView32", a class of the
//   program) or one of the bare names BUTTON, EDIT, STATIC, LISTBOX,
//   SCROLLBAR, COMBOBOX.
// - Every control has WS_CHILD | WS_VISIBLE; CONTROL adds the given style;
//   the other statements start from their class and defaults:
//     LTEXT SS_LEFT|WS_GROUP, RTEXT SS_RIGHT|WS_GROUP, CTEXT SS_CENTER|WS_GROUP,
//     PUSHBUTTON BS_PUSHBUTTON|WS_TABSTOP, DEFPUSHBUTTON BS_DEFPUSHBUTTON|WS_TABSTOP,
//     CHECKBOX BS_CHECKBOX|WS_TABSTOP, AUTOCHECKBOX BS_AUTOCHECKBOX|WS_TABSTOP,
//     STATE3 BS_3STATE|WS_TABSTOP, AUTO3STATE BS_AUTO3STATE|WS_TABSTOP,
//     RADIOBUTTON BS_RADIOBUTTON|WS_TABSTOP, AUTORADIOBUTTON BS_AUTORADIOBUTTON|WS_TABSTOP,
//     GROUPBOX BS_GROUPBOX, EDITTEXT ES_LEFT|WS_BORDER|WS_TABSTOP,
//     COMBOBOX CBS_SIMPLE|WS_TABSTOP, LISTBOX LBS_NOTIFY|WS_BORDER,
//     SCROLLBAR SBS_HORZ, ICON SS_ICON;
//   a given style adds to those defaults, and `NOT` removes from them
//   (`PUSHBUTTON "x", 3, 0, 0, 50, 14, NOT WS_TABSTOP`).
// - A numeric text (`ICON 104, ...`) reaches the control as "#104", the
//   text form of a resource id.
// - A control whose class is not registered fails the whole dialog, unless
//   the dialog has DS_NOFAILCREATE (then it is left out).
//
// The menu statement
//   MENU                                  // optional; MENUEX is the same
//   BEGIN
//     POPUP "文件(&F)"
//     BEGIN
//       MENUITEM "打开(&O)\tCtrl+O", 32771
//       MENUITEM "保存(&S)", 32772, GRAYED
//       MENUITEM SEPARATOR
//       POPUP "最近(&R)"
//       BEGIN
//         MENUITEM "无", 32773, INACTIVE
//       END
//     END
//     MENUITEM "帮助(&H)", 32790, HELP
//   END
// - The statements between the outer BEGIN and END are the items of the
//   bar (a menu from CreateMenu); without MENU and BEGIN the whole text is
//   that list. POPUP items are sub-menus from CreatePopupMenu.
// - Options, after a comma, separated by commas, spaces or `|`: CHECKED,
//   GRAYED (MF_GRAYED), INACTIVE (MF_DISABLED), MENUBARBREAK, MENUBREAK,
//   HELP (MF_HELP), DEFAULT (the menu's default item).
// - Command ids are 0..65535 (or an id name).
//
// Errors: a template that breaks these rules is refused as a whole, with a
// message that names the line ("line 4: unknown style name 'WS_FOO'").
// Limits: 1 MiB of text, strings of 4096 bytes, 4096 controls or items in
// a template, sub-menus 16 deep.
#pragma once
#include <string>
#include <vector>

#include "mfc/winuser.h"

namespace mfc {

struct DialogItemTemplate {
  std::string className;  // "Button", "Edit", ...
  std::string text;       // GBK; "#n" for a numeric text
  int id = 0;             // -1 for IDC_STATIC
  DWORD style = 0;        // WS_CHILD | WS_VISIBLE | ...
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // in the template's units
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // client area, in the template's units
  int helpId = 0;
  std::string caption;
  std::string className;  // empty: the dialog class "#32770"
  std::string menu;       // empty: none; "#n" for a numeric id
  bool pixels = false;    // UNITS PIXELS
  // The FONT statement (DS_SETFONT): points 0 means none.
  int pointSize = 0;
  std::string faceName;
  int weight = 0;
  bool italic = false;
  BYTE charSet = 1;  // DEFAULT_CHARSET
  std::vector<DialogItemTemplate> items;
};

// Reads a dialog template; false with *error (when given) set for a bad one.
bool ParseDialogTemplate(const char* text, std::size_t size, DialogTemplate* out, std::string* error = nullptr);
// The RT_DIALOG resource `name` of module (along the search order for a
// null module), read.
bool LoadDialogTemplate(HINSTANCE module, LPCSTR name, DialogTemplate* out, std::string* error = nullptr);

// Builds the menu of a menu template (CreateMenu at the top); null with
// *error set for a bad one (nothing is left allocated).
HMENU ParseMenuTemplate(const char* text, std::size_t size, std::string* error = nullptr);
// The RT_MENU resource `name` of module (along the search order for a null
// module), built; the menu loader of CMenu::LoadMenu and ::LoadMenu.
HMENU LoadMenuTemplate(HINSTANCE module, LPCSTR name, std::string* error = nullptr);

// The value of a style or id name of the templates (case-insensitive).
bool TemplateNameValue(const std::string& name, long long* value);

}  // namespace mfc

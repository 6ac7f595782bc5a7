// The dialog window: its class and procedure (DefDlgProc), creation from a
// template, DialogBoxParam's modal run, EndDialog and the item helpers.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dlg_internal.h"
#include "mfc/afxapp.h"
#include "mfc/afxfile.h"
#include "mfc/afxctl_bars.h"
#include "mfc/resource.h"
#include "menu_internal.h"

namespace mfc::dlg {
namespace {

// Runs dialog windows: builds them from a template, answers their messages and drives the modal
// run. A map for each thread ties a window handle to its DialogState, which creation fills in and
// WM_NCDESTROY removes. DefDlgProc offers a message to the application's procedure first and
// passes what is left to DefaultProcessing. DialogBoxParam creates the dialog and pumps messages
// until EndDialog marks the state as ended, then EndModalRun enables the owner and destroys the
// dialog. The item helpers at the end mostly look up a control by id and send it a message.
thread_local std::unordered_map<HWND, DialogState>* t_dialogs = nullptr;

// Made at first use and freed by Forget with the last dialog. References to an entry survive the
// insertion of others, so nested dialogs don't invalidate a DialogState held by an outer one;
// erasing that entry does.
std::unordered_map<HWND, DialogState>& Dialogs() {
  if (!t_dialogs) t_dialogs = new std::unordered_map<HWND, DialogState>;
  return *t_dialogs;
}

void EnsureDialogClass() {
  WNDCLASS wc{};
  if (::GetClassInfo(nullptr, WC_DIALOG, &wc)) return;
  wc.style = CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = &::DefDlgProc;
  // Reserves the window slots behind DWLP_DLGPROC and DWLP_MSGRESULT. A template that names its
  // own class needs the same extra bytes there.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_DIALOG;
  ::RegisterClass(&wc);
}

// For these messages the dialog procedure's return value is itself the answer, such as a brush or
// a comparison result. For others it just says "handled", and the answer lies in DWLP_MSGRESULT.
bool IsDirectResult(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON: return true;
    default: return false;
  }
}

void Complain(const std::string& what) {
  const std::string line = "dialog: " + what + "\n";
  ::OutputDebugString(line.c_str());
}

HFONT MakeTemplateFont(const DialogTemplate& t) {
  LOGFONT lf{};
  // Points become pixels at 96 per inch, and the minus sign asks for character height without
  // internal leading: 9 points give -12.
  lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
  lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic ? 1 : 0;
  lf.lfCharSet = t.charSet;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.faceName.c_str());
  return ::CreateFontIndirect(&lf);
}

SIZE BaseUnitsOf(HFONT font) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  // The old font is selected back before the DC goes, because a font still selected into a DC
  // can't be deleted by the caller.
  HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE ext{0, 0};
  ::GetTextExtentPoint32(dc, kLetters, 52, &ext);
  TEXTMETRIC tm{};
  ::GetTextMetrics(dc, &tm);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  // The average letter width, rounded to nearest: 52 letters measuring 338 pixels give 338 / 26 =
  // 13, then (13 + 1) / 2 = 7. The tests below keep both units at 1 or more, so scaling can't
  // flatten the layout to nothing.
  SIZE s{(ext.cx / 26 + 1) / 2, tm.tmHeight};
  if (s.cx <= 0) s.cx = 1;
  if (s.cy <= 0) s.cy = 1;
  return s;
}

RECT ToPixels(const DialogTemplate& t, SIZE base, int x, int y, int cx, int cy) {
  if (t.pixels) return RECT{x, y, x + cx, y + cy};
  // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
  // height. With a 6 by 13 base, a 50 by 14 button becomes 75 by 23 pixels. Sizes are scaled apart
  // from positions, so equal controls come out equal wherever they stand.
  const int px = MulDiv(x, base.cx, 4), py = MulDiv(y, base.cy, 8);
  return RECT{px, py, px + MulDiv(cx, base.cx, 4), py + MulDiv(cy, base.cy, 8)};
}

// "#123" stands for resource number 123. Other text, including "#70000", which exceeds 16 bits, is
// a name; it is copied to keep, which must outlive the returned pointer.
LPCSTR ResourceName(const std::string& s, std::string* keep) {
  if (s.size() > 1 && s[0] == '#') {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str() + 1, &end, 10);
    if (end && *end == '\0' && v <= 0xFFFF) return MAKEINTRESOURCE(v);
  }
  *keep = s;
  return keep->c_str();
}

// The window rectangle of a dialog whose client area is r (pixels, relative
// to its owner's client area or parent).
RECT PlaceDialog(const DialogTemplate& t, RECT r, DWORD style, DWORD ex, bool menu, HWND parent) {
  ::AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, ex);
  // A child stays in its parent's coordinates; the placing below is for top-level dialogs.
  if (style & WS_CHILD) return r;
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  if (t.style & DS_CENTERMOUSE) {
    POINT c{0, 0};
    ::GetCursorPos(&c);
    r = RECT{c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h};
  } else if (t.style & DS_CENTER) {
    RECT over{0, 0, sw, sh};
    // A visible owner is the area to centre over, otherwise the screen. An owner from x 100 to 500
    // and a dialog 200 wide give x = 100 + (400 - 200) / 2 = 200.
    if (parent && ::IsWindowVisible(parent)) ::GetWindowRect(parent, &over);
    const int x = over.left + (over.right - over.left - w) / 2, y = over.top + (over.bottom - over.top - h) / 2;
    r = RECT{x, y, x + w, y + h};
  } else if (parent && !(t.style & DS_ABSALIGN)) {
    POINT o{0, 0};
    ::ClientToScreen(parent, &o);
    ::OffsetRect(&r, o.x, o.y);
  }
  // Kept on the screen.
  if (r.right > sw) ::OffsetRect(&r, sw - r.right, 0);
  if (r.bottom > sh) ::OffsetRect(&r, 0, sh - r.bottom);
  // Left and top are corrected last, so a dialog larger than the screen keeps its caption and
  // upper left corner in view.
  if (r.left < 0) ::OffsetRect(&r, -r.left, 0);
  if (r.top < 0) ::OffsetRect(&r, 0, -r.top);
  return r;
}

// Default processing of the dialog class.
LRESULT DefaultProcessing(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: {
      // Closing turns into a Cancel click, so the dialog's own handler decides what it means.
      // Without a Cancel control the command is still posted; a disabled one refuses the close
      // with a beep.
      HWND c = FindControl(h, IDCANCEL);
      if (c && !::IsWindowEnabled(c)) {
        ::MessageBeep(0);
        return 0;
      }
      ::PostMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(c));
      return 0;
    }
    case WM_ERASEBKGND: {
      if (!wp) return 0;
      HDC dc = reinterpret_cast<HDC>(wp);
      // The message goes to the dialog itself, which lets its procedure choose the background
      // brush.
      HBRUSH b = reinterpret_cast<HBRUSH>(::SendMessage(h, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(h)));
      if (!b) b = ::GetSysColorBrush(COLOR_3DFACE);
      RECT r;
      ::GetClientRect(h, &r);
      ::FillRect(dc, &r, b);
      return TRUE;
    }
    case DM_GETDEFID: {
      DialogState* s = Find(h);
      if (!s || !s->defId) return 0;
      // The DC_HASDEFID mark in the high word tells a real id from the plain 0 that means no
      // default button.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->defId), DC_HASDEFID));
    }
    case DM_SETDEFID: {
      DialogState& s = Ensure(h);
      const int old = s.defId;
      s.defId = static_cast<int>(static_cast<WORD>(wp));
      HWND focus = ::GetFocus();
      const bool focusOnPush =
          focus && ::IsChild(h, focus) && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
      // The old default loses its look; the new one takes it unless another
      // push button has the focus (and with it the default look).
      if (old && old != s.defId) {
        HWND b = FindControl(h, old);
        if (b && b != focus) SetPushStyle(b, BS_PUSHBUTTON);
      }
      if (!focusOnPush) ::mfc::CheckDefPushButton(h, nullptr, focus);
      return TRUE;
    }
    case DM_REPOSITION: return 0;
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero low word of lp makes wp a window handle; otherwise wp is the direction, nonzero
      // for backwards.
      if (LOWORD(static_cast<DWORD>(lp))) {
        target = reinterpret_cast<HWND>(wp);
      } else {
        HWND f = ::GetFocus();
        // Focus outside the dialog is no starting point, so the search then begins at the first
        // tab stop.
        if (f && !::IsChild(h, f)) f = nullptr;
        target = ::GetNextDlgTabItem(h, f, wp ? TRUE : FALSE);
      }
      if (target && ::IsChild(h, target)) SetDialogFocus(h, target);
      return 0;
    }
    case WM_ACTIVATE: {
      // Active again: the focus goes back to the control that had it last.
      if (LOWORD(wp) == WA_INACTIVE) return 0;
      DialogState& s = Ensure(h);
      if (HIWORD(wp) || s.settingFocus) return 0;  // minimised, or a control is being focused
      const HWND kept = mfc::LastFocusIn(h);
      if (kept && ::IsWindowEnabled(kept)) {
        if (::GetFocus() != kept) SetDialogFocus(h, kept);
        return 0;
      }
      // With no usable remembered control, default processing gives the focus to the dialog
      // window, and WM_SETFOCUS below passes it to a control.
      return ::DefWindowProc(h, msg, wp, lp);
    }
    case WM_SETFOCUS: {
      DialogState& s = Ensure(h);
      if (s.settingFocus) return 0;
      const HWND kept = mfc::LastFocusIn(h);
      HWND to = kept && ::IsWindowEnabled(kept) && ::IsWindowVisible(kept) ? kept
                                                                             : ::GetNextDlgTabItem(h, nullptr, FALSE);
      if (to && to != h) SetDialogFocus(h, to);
      return 0;
    }
    case WM_NCDESTROY: {
      DialogState* s = Find(h);
      // Fetched now because Forget erases the state. The font is deleted last: the controls that
      // were given it are destroyed before their parent gets WM_NCDESTROY.
      HFONT f = (s && s->ownFont) ? s->font : nullptr;
      LRESULT r = ::DefWindowProc(h, msg, wp, lp);
      Forget(h);
      if (f) ::DeleteObject(f);
      return r;
    }
    default: return ::DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

// Null when h has no dialog state on the calling thread. The pointer holds until Forget is called
// for h, so look it up again after running handlers that may destroy the window.
DialogState* Find(HWND h) {
  if (!t_dialogs) return nullptr;
  auto it = t_dialogs->find(h);
  return it == t_dialogs->end() ? nullptr : &it->second;
}

// Inserts an empty entry when there is none, which also makes IsDialogWindow true for h. Use Find
// to just ask.
DialogState& Ensure(HWND h) { return Dialogs()[h]; }

void Forget(HWND h) {
  if (!t_dialogs) return;
  t_dialogs->erase(h);
  if (t_dialogs->empty()) {
    delete t_dialogs;  // a thread without dialogs keeps nothing
    t_dialogs = nullptr;
  }
}

HWND FindControl(HWND dlg, int id) {
  // A direct child wins; the wider list covers controls that GetDlgItem doesn't return.
  if (HWND direct = ::GetDlgItem(dlg, id)) return direct;
  for (HWND c : Controls(dlg))
    if (::GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

namespace {
void SendClick(HWND to, HWND button, int id) {
  // A disabled button beeps and sends no command. A null button still sends one, so an id works in
  // a dialog that has no button for it.
  if (button && !::IsWindowEnabled(button)) {
    ::MessageBeep(0);
    return;
  }
  ::SendMessage(to, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}
}  // namespace

void SendButtonCommand(HWND dlg, int id) { SendClick(dlg, FindControl(dlg, id), id); }

void ClickFocusedButton(HWND dlg, HWND button) {
  // The command goes to the button's own parent, which can be a window nested in the dialog.
  HWND parent = ::GetParent(button);
  SendClick(parent ? parent : dlg, button, ::GetDlgCtrlID(button));
}

void EndModalRun(HWND dlg, HWND owner, bool enableOwner) {
  const bool active = dlg && ::IsWindow(dlg) && ::GetActiveWindow() == dlg;
  // The owner is enabled before the dialog is hidden. Windows can't activate a disabled window, so
  // in the other order the activation could pass to another application.
  if (enableOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  // Activation is handed back just when the dialog held it, so a run that ends in the background
  // doesn't steal the foreground.
  if (active && owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
  if (dlg && ::IsWindow(dlg)) {
    ::SetWindowPos(dlg, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    // Hiding sends messages whose handlers may already have destroyed the window.
    if (::IsWindow(dlg)) ::DestroyWindow(dlg);
  }
}

}  // namespace mfc::dlg

using namespace mfc::dlg;

// ---- the dialog procedure ----

LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Dialogs made through CDialog have no procedure here, so they go straight to default
  // processing.
  DLGPROC proc = reinterpret_cast<DLGPROC>(::GetWindowLongPtr(h, DWLP_DLGPROC));
  if (proc) {
    ::SetWindowLongPtr(h, DWLP_MSGRESULT, 0);
    const INT_PTR r = proc(h, msg, wp, lp);
    if (r) {
      if (IsDirectResult(msg)) return r;
      // The slot was cleared before the call, so a procedure that returns TRUE without setting a
      // result yields 0, not a leftover from an earlier message.
      return ::IsWindow(h) ? ::GetWindowLongPtr(h, DWLP_MSGRESULT) : 0;
    }
    // The procedure may have destroyed the window; default processing could otherwise create a new
    // state for a dead handle.
    if (!::IsWindow(h)) return 0;
  }
  return DefaultProcessing(h, msg, wp, lp);
}

// ---- creation ----

SIZE mfc::DialogBaseUnits(const DialogTemplate& t) {
  if (!(t.style & DS_SETFONT) || !t.pointSize) return BaseUnitsOf(nullptr);
  HFONT f = MakeTemplateFont(t);
  SIZE s = BaseUnitsOf(f);
  ::DeleteObject(f);
  return s;
}

bool mfc::IsDialogWindow(HWND h) { return Find(h) != nullptr; }


// Builds the window hidden, stores its state and procedure, makes the controls, sends
// WM_INITDIALOG, sets the focus and shows the dialog last. Handlers run at many of these steps and
// may destroy it, so IsWindow is tested after them and null returned. With attach, that CWnd
// creates the window and receives its messages.
HWND mfc::CreateDialogFromTemplate(const DialogTemplate& t, HINSTANCE module, HWND parent, DLGPROC proc,
                                   LPARAM param, CWnd* attach) {
  RegisterStandardControls();
  EnsureDialogClass();
  const bool child = (t.style & WS_CHILD) != 0;
  if (child && !parent) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    Complain("a child dialog needs a parent");
    return nullptr;
  }
  HWND owner = parent;
  // A popup is owned by a top-level window; a child keeps the exact parent it was given.
  if (!child && owner) owner = ::GetAncestor(owner, GA_ROOT);

  HFONT font = ((t.style & DS_SETFONT) && t.pointSize) ? MakeTemplateFont(t) : nullptr;
  // Measured with the dialog's own font, or the system font if it has none, so the layout grows
  // with the text.
  const SIZE base = BaseUnitsOf(font);

  HMENU menu = nullptr;
  // Children are skipped because CreateWindowEx takes a child's menu argument as its control id.
  if (!child && !t.menu.empty()) {
    std::string keep;
    menu = ::LoadMenu(module, ResourceName(t.menu, &keep));
    if (!menu) {
      if (font) ::DeleteObject(font);
      ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      Complain("menu '" + t.menu + "' not found");
      return nullptr;
    }
  }

  // Visibility is held back so the user doesn't watch a half-built dialog; the template's own flag
  // is looked at again at the end.
  const DWORD style = t.style & ~WS_VISIBLE;
  const DWORD ex = t.exStyle;
  const RECT client = ToPixels(t, base, t.x, t.y, t.cx, t.cy);
  const RECT wr = PlaceDialog(t, client, style, ex, menu != nullptr, owner);
  const char* cls = t.className.empty() ? WC_DIALOG : t.className.c_str();

  HWND h = nullptr;
  if (attach) {
    if (attach->CreateEx(ex, cls, t.caption.c_str(), style, wr.left, wr.top, wr.right - wr.left,
                         wr.bottom - wr.top, owner, menu))
      h = attach->m_hWnd;
  } else {
    h = ::CreateWindowEx(ex, cls, t.caption.c_str(), style, wr.left, wr.top, wr.right - wr.left,
                         wr.bottom - wr.top, owner, menu, module, nullptr);
  }
  // No window has taken over the font and menu yet, so they are freed here. Later failures need no
  // such step: the window destroys its menu, and WM_NCDESTROY deletes the font.
  if (!h) {
    if (font) ::DeleteObject(font);
    if (menu) ::DestroyMenu(menu);
    Complain(std::string("the dialog window (class '") + cls + "') could not be made");
    return nullptr;
  }
  // The state and procedure are stored after the window exists, so the dialog procedure doesn't
  // see messages sent during creation, such as WM_CREATE.
  DialogState& st = Ensure(h);
  st.font = font;
  st.ownFont = font != nullptr;
  st.baseUnits = base;
  ::SetWindowLongPtr(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (!::IsWindow(h)) return nullptr;

  for (const DialogItemTemplate& it : t.items) {
    const RECT r = ToPixels(t, base, it.x, it.y, it.cx, it.cy);
    HWND c = ::CreateWindowEx(it.exStyle, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, h,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<DWORD>(it.id))), module,
                              nullptr);
    // A new control can notify its parent, and the handler may close the dialog.
    if (!::IsWindow(h)) return nullptr;
    if (!c) {
      // With DS_NOFAILCREATE a control that can't be made is left out; without it the whole dialog
      // is given up.
      if (t.style & DS_NOFAILCREATE) continue;
      Complain("control " + std::to_string(it.id) + " of class '" + it.className + "' could not be made");
      ::DestroyWindow(h);
      ::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Creation order is tab order: each control goes below the ones before it.
    ::SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    if (font) ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!::IsWindow(h)) return nullptr;
    // Each control is asked what it is; the first default push button gives the default id.
    const UINT code = DlgCode(c);
    if (!::IsWindow(h)) return nullptr;
    if (DialogState* s = Find(h); s && !s->defId && (code & DLGC_DEFPUSHBUTTON)) s->defId = it.id;
  }

  HWND first = ::GetNextDlgTabItem(h, nullptr, FALSE);
  // The first tab stop goes along in wParam. A nonzero reply accepts it as the focus; zero means
  // the handler has set the focus itself.
  const LRESULT init = ::SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!::IsWindow(h)) return nullptr;
  DialogState* s = Find(h);
  if (init && first && ::IsWindow(first) && ::IsChild(h, first)) SetDialogFocus(h, first);
  // EndDialog called during WM_INITDIALOG has set ended, and such a dialog is not shown at all.
  if (s && !s->ended && (t.style & WS_VISIBLE)) ::ShowWindow(h, SW_SHOWNORMAL);
  return ::IsWindow(h) ? h : nullptr;
}

namespace {

// A dialog bar's window: the template as a child without caption or frame.
BOOL CreateBarFromTemplate(CWnd* wnd, LPCTSTR name, CWnd* parent) {
  if (!wnd || !parent || !parent->m_hWnd || !name) return FALSE;
  mfc::DialogTemplate t;
  std::string error;
  if (!mfc::LoadDialogTemplate(nullptr, name, &t, &error)) {
    Complain(error);
    return FALSE;
  }
  // A template drawn as a popup is fitted into its parent: frame, caption and placement styles go,
  // and WS_CHILD comes in.
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                         DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) |
            WS_CHILD;
  // WS_EX_CONTROLPARENT lets Tab navigation enter the bar's controls.
  t.exStyle = (t.exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)) | WS_EX_CONTROLPARENT;
  t.menu.clear();
  return mfc::CreateDialogFromTemplate(t, AfxFindResourceHandle(name, RT_DIALOG), parent->m_hWnd, nullptr, 0, wnd)
             ? TRUE
             : FALSE;
}

struct Installer {
  Installer() { mfc::InstallDialogLayer(); }
};
// Its constructor installs the layer during static initialisation. The order among globals of
// different source files is not fixed, so what it calls must not depend on theirs being ready.
const Installer g_installer;

bool LoadTemplateFor(HINSTANCE module, LPCSTR name, mfc::DialogTemplate* t) {
  std::string error;
  if (mfc::LoadDialogTemplate(module, name, t, &error)) return true;
  Complain(error);
  ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace
void mfc::InstallDialogLayer() {
  menu::InstallMenus();
  SetDialogTemplateCreator(&CreateBarFromTemplate);
}

HWND CreateDialogParam(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  mfc::DialogTemplate t;
  if (!LoadTemplateFor(module, name, &t)) return nullptr;
  return mfc::CreateDialogFromTemplate(t, module, parent, proc, param);
}

HWND CreateDialog(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc) {
  return CreateDialogParam(module, name, parent, proc, 0);
}

INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  mfc::DialogTemplate t;
  if (!LoadTemplateFor(module, name, &t)) return -1;
  HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  const bool disabled = owner && ::IsWindowEnabled(owner);
  if (disabled) ::EnableWindow(owner, FALSE);
  HWND h = mfc::CreateDialogFromTemplate(t, module, parent, proc, param);
  // Stays -1 unless the loop sees ended, so failed creation, destruction of the window and WM_QUIT
  // all report -1.
  INT_PTR result = -1;
  if (h) {
    DialogState& s = Ensure(h);
    // Tells EndDialog that this loop must be woken.
    s.boxRun = true;
    // Shown even without WS_VISIBLE in the template, or the user would face a disabled owner and
    // no dialog.
    if (!s.ended && !::IsWindowVisible(h)) ::ShowWindow(h, SW_SHOWNORMAL);
    bool idleSent = false;
    for (;;) {
      // Looked up again on each pass, because destroying the window removes its state.
      DialogState* cur = Find(h);
      if (!cur || !::IsWindow(h)) break;
      if (cur->ended) {
        result = cur->result;
        break;
      }
      MSG m;
      if (!::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Sent once for each idle stretch; the next message resets idleSent.
        if (!idleSent && owner) ::SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(h));
        idleSent = true;
        if (!mfc::ModalIdle()) break;
        continue;
      }
      idleSent = false;
      if (m.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      // The framework's pre-translation comes first, then the dialog's keyboard handling; a
      // message that either of them uses is not dispatched.
      if (!AfxPreTranslateMessage(&m) && !::IsDialogMessage(h, &m)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
      }
    }
  }
  // Reached with a null h too, when creation failed, so that the disabled owner is enabled again.
  mfc::dlg::EndModalRun(h, owner, disabled);
  return result;
}

INT_PTR DialogBox(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC proc) {
  return DialogBoxParam(module, name, parent, proc, 0);
}

// Records the result and doesn't destroy the window. A framework modal loop is stopped directly,
// the DialogBoxParam loop finds ended on its next pass, and a modeless dialog is just hidden,
// still to be destroyed by its creator. Returns FALSE for a window without dialog state.
BOOL EndDialog(HWND h, INT_PTR result) {
  DialogState* s = Find(h);
  if (!s || !::IsWindow(h)) return FALSE;
  s->ended = true;
  s->result = result;
  CWnd* w = CWnd::FromHandlePermanent(h);
  if (w && (w->m_nFlags & WF_CONTINUEMODAL)) {
    w->EndModalLoop(static_cast<int>(result));
  } else if (s->boxRun) {
    ::PostMessage(h, WM_NULL, 0, 0);  // wakes the loop
  } else if (!w || !(w->m_nFlags & WF_MODALLOOP)) {
    ::ShowWindow(h, SW_HIDE);  // a modeless dialog
  }
  return TRUE;
}

// ---- items ----

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = ::GetDlgItem(dlg, id);
  // A missing control gives 0, which the caller can't tell from a control that answered 0.
  return c ? ::SendMessage(c, msg, wp, lp) : 0;
}

BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text) {
  HWND c = ::GetDlgItem(dlg, id);
  return c ? ::SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, LPSTR buf, int max) {
  HWND c = ::GetDlgItem(dlg, id);
  if (!c) {
    // Leaves an empty string, so the caller may read buf without testing the result.
    if (buf && max > 0) buf[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(::GetWindowText(c, buf, max));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL sign) {
  char buf[16];
  if (sign) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else std::snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemText(dlg, id, buf);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL sign) {
  // Failure is assumed first, so each early return reports it. This is how a caller tells a real 0
  // from text that is not a number.
  if (ok) *ok = FALSE;
  char buf[64];
  if (!GetDlgItemText(dlg, id, buf, sizeof buf)) return 0;
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  // With sign off a minus isn't skipped, so "-5" fails the digit test below.
  if (sign && *p == '-') {
    neg = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    // Tested at each digit, so v can't overflow however long the text is. The signed limit is
    // 2147483648, the size of the lowest int; without a minus sign that value is refused further
    // down.
    if (v > (sign ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  if (sign && !neg && v > 0x7FFFFFFFull) return 0;
  if (ok) *ok = TRUE;
  // A negative number comes back in unsigned form: -5 gives 4294967291, which turns into -5 again
  // when cast to int.
  return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = ::GetDlgItem(dlg, id);
  if (!c) return FALSE;
  ::SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = ::GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(::SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  // Checks the one button and clears the others in the range. Ids without a control are skipped,
  // and a check value outside the range clears them all.
  for (int id = first; id <= last; ++id)
    if (HWND c = ::GetDlgItem(dlg, id)) ::SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL MapDialogRect(HWND dlg, LPRECT r) {
  DialogState* s = Find(dlg);
  if (!s || !r) return FALSE;
  // A state made by Ensure alone may hold no units yet; the system font then stands in.
  const SIZE b = s->baseUnits.cx ? s->baseUnits : BaseUnitsOf(nullptr);
  // Edges are scaled here, while ToPixels scales sizes, so rounding can differ by a pixel. With a
  // base width of 7, left 2 and right 3 become 4 and 5, one pixel wide, where ToPixels makes a
  // width of 1 into 2.
  r->left = MulDiv(r->left, b.cx, 4);
  r->right = MulDiv(r->right, b.cx, 4);
  r->top = MulDiv(r->top, b.cy, 8);
  r->bottom = MulDiv(r->bottom, b.cy, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  // These are the system font's units; a dialog with its own font is measured by MapDialogRect
  // instead.
  const SIZE b = BaseUnitsOf(nullptr);
  return MAKELONG(static_cast<WORD>(b.cx), static_cast<WORD>(b.cy));
}

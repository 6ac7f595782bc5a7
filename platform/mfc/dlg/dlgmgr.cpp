// The dialog manager: keyboard navigation (IsDialogMessage), tab and group
// order, mnemonics and the default push button.
#include <string>

#include "dlg_internal.h"

namespace mfc::dlg {
namespace {

// Depth limit for the descent into nested control parents. At depth 16 such a window is listed as
// a control itself instead of being looked into.
constexpr int kMaxNesting = 16;

// Appends depth-first: a control parent's children land where the parent stands among its
// siblings, and the parent itself is left out.
void Collect(HWND parent, std::vector<HWND>* out, int depth) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const DWORD ex = static_cast<DWORD>(::GetWindowLong(c, GWL_EXSTYLE));
    // A control parent without children fails this test and is listed like an ordinary control.
    if ((ex & WS_EX_CONTROLPARENT) && depth < kMaxNesting && ::GetWindow(c, GW_CHILD)) {
      // A hidden or disabled control parent drops its whole subtree from the order, whatever
      // styles the children have.
      if ((static_cast<DWORD>(::GetWindowLong(c, GWL_STYLE)) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE)
        Collect(c, out, depth + 1);
      continue;
    }
    out->push_back(c);
  }
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(::GetWindowLong(h, GWL_STYLE)); }
// Visible and enabled by its own style: a dialog not yet shown has an order too.
bool Usable(HWND h) { return (StyleOf(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The window whose controls a control moves among: the dialog for its own
// controls (those of control parents inside it included), else the control's
// parent, a plain child window of the dialog with fields of its own (a
// pane's content), up through the control parents inside that.
HWND NavigationScope(HWND dlg, HWND ctl) {
  // With no control, the dialog itself or a window from elsewhere, navigation covers the whole
  // dialog.
  if (!ctl || ctl == dlg || !::IsChild(dlg, ctl)) return dlg;
  HWND p = ::GetParent(ctl);
  // Climbs only through control parents, since Collect merges their children into the level above.
  // The first ancestor without that style bounds the order.
  while (p && p != dlg && (static_cast<DWORD>(::GetWindowLong(p, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT))
    p = ::GetParent(p);
  return p ? p : dlg;
}

// Null also when the dialog window itself has the focus, because IsChild does not count a window
// as its own child.
HWND FocusIn(HWND dlg) {
  HWND f = ::GetFocus();
  return (f && ::IsChild(dlg, f)) ? f : nullptr;
}

// Returns true when a control claimed the character, even if the focus had nowhere to go; the
// callers treat the key as used up then.
bool Mnemonic(HWND dlg, unsigned ch) {
  if (ch < 0x21 || ch >= 0x80) return false;
  const char want = LowerAscii(ch);
  const std::vector<HWND> list = Controls(dlg);
  if (list.empty()) return false;
  // The search starts just after the focused control and wraps, so that control is tried last and
  // repeated presses cycle through controls sharing a letter. With 5 controls and the focus at 4,
  // start is 5 and the first one tried is 5 % 5 = 0.
  std::size_t start = 0;
  if (HWND f = FocusIn(dlg)) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == f) start = i + 1;
  }
  for (std::size_t k = 0; k < list.size(); ++k) {
    HWND c = list[(start + k) % list.size()];
    if (!Usable(c)) continue;
    const UINT code = DlgCode(c);
    // The text of a control that takes typing is its content, so an '&' in it marks no mnemonic.
    if (code & (DLGC_WANTCHARS | DLGC_HASSETSEL)) continue;
    if ((code & DLGC_STATIC) && (StyleOf(c) & SS_NOPREFIX)) continue;
    char buf[512];
    const int n = ::GetWindowText(c, buf, sizeof buf);
    if (n <= 0 || MnemonicOf(std::string(buf, static_cast<std::size_t>(n))) != want) continue;
    const DWORD type = StyleOf(c) & BS_TYPEMASK;
    if ((code & DLGC_STATIC) || ((code & DLGC_BUTTON) && type == BS_GROUPBOX)) {
      // A label or group box can't take the focus itself. Its place in the order decides which
      // field it serves, so reordering controls changes where its mnemonic leads.
      HWND next = ::GetNextDlgTabItem(dlg, c, FALSE);
      if (next && next != c) SetDialogFocus(dlg, next);
    } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      ::SendMessage(c, BM_CLICK, 0, 0);
    } else if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) {
      SetDialogFocus(dlg, c);
      // Handlers run by the focus change may have destroyed the control.
      if (::IsWindow(c)) ::SendMessage(c, BM_CLICK, 0, 0);
    } else {
      SetDialogFocus(dlg, c);
    }
    return true;
  }
  return false;
}

}  // namespace

void SetPushStyle(HWND b, DWORD type) {
  const UINT code = DlgCode(b);
  if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return;
  // Both sides say "default": equal means the button already has the wanted look, and no message
  // or repaint is needed.
  if ((type == BS_DEFPUSHBUTTON) == ((code & DLGC_DEFPUSHBUTTON) != 0)) return;
  ::SendMessage(b, BM_SETSTYLE, (StyleOf(b) & 0xFFFF & ~BS_TYPEMASK) | type, TRUE);
}

char MnemonicOf(const std::string& text) {
  // Stops one short of the end, so a trailing '&' is ignored. "Save && &Exit" skips the pair and
  // gives 'e'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (GbkCharSize(text.data() + i, text.data() + text.size()) == 2) {
      ++i;
      continue;
    }
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i + 1]);
    // The first single '&' decides: when a non-ASCII character follows it the result is 0, and
    // later ones are not looked at.
    return c < 0x80 ? LowerAscii(c) : 0;
  }
  return 0;
}

std::vector<HWND> Controls(HWND dlg) {
  std::vector<HWND> out;
  if (::IsWindow(dlg)) Collect(dlg, &out, 0);
  return out;
}

UINT DlgCode(HWND h, WPARAM key, const MSG* msg) {
  if (!h || !::IsWindow(h)) return 0;
  return static_cast<UINT>(::SendMessage(h, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)));
}

void SetDialogFocus(HWND dlg, HWND ctl) {
  if (!ctl || !::IsWindow(ctl)) return;
  // Read before the focus moves, since the default-button bookkeeping at the end needs the control
  // being left.
  HWND old = ::GetFocus();
  if (DlgCode(ctl) & DLGC_HASSETSEL) ::SendMessage(ctl, EM_SETSEL, 0, -1);
  if (!::IsWindow(ctl)) return;
  // Focusing a control of an inactive dialog activates it; its activation
  // must not move the focus elsewhere meanwhile.
  DialogState* s = Find(dlg);
  // Handlers of the focus change can call this function again, so the outer value is put back
  // afterwards instead of null.
  HWND outer = s ? s->settingFocus : nullptr;
  if (s) s->settingFocus = ctl;
  ::SetFocus(ctl);
  // Looked up afresh because the focus handlers may have destroyed the dialog and its state with
  // it.
  if ((s = Find(dlg))) s->settingFocus = outer;
  ::mfc::CheckDefPushButton(dlg, old, ::GetFocus());
}

}  // namespace mfc::dlg

using namespace mfc::dlg;

void mfc::CheckDefPushButton(HWND dlg, HWND oldFocus, HWND newFocus) {
  if (!::IsWindow(dlg)) return;
  // Windows outside the dialog count as no focus, so their button styles are never touched.
  if (oldFocus && !::IsChild(dlg, oldFocus)) oldFocus = nullptr;
  if (newFocus && !::IsChild(dlg, newFocus)) newFocus = nullptr;
  const UINT newCode = DlgCode(newFocus);
  const LRESULT def = ::SendMessage(dlg, DM_GETDEFID, 0, 0);
  HWND defButton = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? FindControl(dlg, LOWORD(static_cast<DWORD>(def)))
                                                                   : nullptr;
  if (newCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    // A push button with the focus is the default while it has it.
    if (oldFocus && oldFocus != newFocus) SetPushStyle(oldFocus, BS_PUSHBUTTON);
    // The old focus was already handled above, so the default id's button needs resetting only
    // when it is a third control.
    if (defButton && defButton != newFocus && defButton != oldFocus) SetPushStyle(defButton, BS_PUSHBUTTON);
    SetPushStyle(newFocus, BS_DEFPUSHBUTTON);
    return;
  }
  // Moving from Cancel to an edit while OK is the default id makes Cancel plain and OK the
  // default. If OK itself lost the focus, it keeps its look.
  if (oldFocus && oldFocus != defButton) SetPushStyle(oldFocus, BS_PUSHBUTTON);
  if (defButton) SetPushStyle(defButton, BS_DEFPUSHBUTTON);
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  const std::vector<HWND> list = Controls(NavigationScope(dlg, ctl));
  const std::size_t n = list.size();
  if (!n) return nullptr;
  std::size_t at = n;  // none: start before the first (or after the last)
  for (std::size_t i = 0; i < n; ++i)
    if (list[i] == ctl) at = i;
  for (std::size_t k = 1; k <= n; ++k) {
    std::size_t i;
    // Without a starting control, k = 1 gives index 0 forward or n - 1 backward. Otherwise it
    // steps around the ring: at 0 of 3, going back gives (0 + 3 - 1) % 3 = 2.
    if (at == n) i = previous ? n - k : k - 1;
    else i = previous ? (at + n - k) % n : (at + k) % n;
    HWND c = list[i];
    if (c != ctl && Usable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
  }
  // No other tab stop: the caller gets its own control back, or null if it passed none.
  return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  const std::vector<HWND> list = Controls(NavigationScope(dlg, ctl));
  const std::size_t n = list.size();
  if (!n) return nullptr;
  std::size_t at = 0;
  bool found = false;
  for (std::size_t i = 0; i < n; ++i)
    if (list[i] == ctl) {
      at = i;
      found = true;
    }
  if (!found) return list[0];
  // The group: from the WS_GROUP control at or before ctl to the next one.
  std::size_t first = at;
  while (first > 0 && !(StyleOf(list[first]) & WS_GROUP)) --first;
  // One past the group's end. The search starts after ctl, so ctl's own WS_GROUP does not end its
  // group.
  std::size_t last = at + 1;
  while (last < n && !(StyleOf(list[last]) & WS_GROUP)) ++last;
  const std::size_t size = last - first;
  for (std::size_t k = 1; k < size; ++k) {
    // Wraps inside the group: with first 2, size 3 and ctl at 4, next is (2 + 1) % 3 = 0, so
    // list[2].
    const std::size_t off = previous ? (at - first + size - k) % size : (at - first + k) % size;
    HWND c = list[first + off];
    if (Usable(c)) return c;
  }
  return ctl;
}

BOOL IsDialogMessage(HWND dlg, LPMSG msg) {
  if (!msg || !dlg || !::IsWindow(dlg)) return FALSE;
  if (msg->hwnd != dlg && !::IsChild(dlg, msg->hwnd)) return FALSE;
  // Kept to detect, after dispatching, whether the message itself moved the focus.
  const HWND before = ::GetFocus();
  bool handled = false;
  switch (msg->message) {
    case WM_KEYDOWN: {
      const UINT code = DlgCode(msg->hwnd, msg->wParam, msg);
      // Leaving the switch with handled still false sends the key on to the control through the
      // dispatch at the end.
      if (code & DLGC_WANTMESSAGE) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          // Set before the search, so Tab is used up even when there is no stop to go to.
          handled = true;
          HWND next = ::GetNextDlgTabItem(dlg, FocusIn(dlg), ::GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE);
          if (next) SetDialogFocus(dlg, next);
          break;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          handled = true;
          HWND f = FocusIn(dlg);
          if (!f) break;
          const BOOL previous = (msg->wParam == VK_LEFT || msg->wParam == VK_UP) ? TRUE : FALSE;
          HWND next = ::GetNextDlgGroupItem(dlg, f, previous);
          if (!next || next == f) break;
          const UINT nextCode = DlgCode(next);
          SetDialogFocus(dlg, next);
          // Only automatic radio buttons are clicked, so the selection follows the arrows; other
          // controls just get the focus.
          if ((nextCode & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
              ::IsWindow(next))
            ::SendMessage(next, BM_CLICK, 0, 0);
          break;
        }
        case VK_RETURN: {
          handled = true;
          HWND f = FocusIn(dlg);
          if (f && (DlgCode(f) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            ClickFocusedButton(dlg, f);
            break;
          }
          const LRESULT def = ::SendMessage(dlg, DM_GETDEFID, 0, 0);
          // A dialog without a default id still gets IDOK, whether or not it has such a control.
          const int id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : IDOK;
          SendButtonCommand(dlg, id);
          break;
        }
        case VK_ESCAPE: {
          handled = true;
          HWND c = FindControl(dlg, IDCANCEL);
          // A missing Cancel button does not block Escape: the command is still sent, with a null
          // control handle.
          if (c && !::IsWindowEnabled(c)) {
            ::MessageBeep(0);
            break;
          }
          ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(c));
          break;
        }
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      const UINT code = DlgCode(msg->hwnd, msg->wParam, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      // A character no control has as its mnemonic beeps (control characters pass).
      handled = msg->wParam >= 0x20;
      if (handled && !Mnemonic(dlg, static_cast<unsigned>(msg->wParam))) ::MessageBeep(0);
      break;
    }
    case WM_SYSCHAR: {
      // Unclaimed Alt characters are dispatched without a beep, which leaves them to the window's
      // default handling, such as opening a menu.
      handled = Mnemonic(dlg, static_cast<unsigned>(msg->wParam));
      break;
    }
    default: break;
  }
  if (!handled) {
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    // A focus change made by the message itself (a click) moves the default.
    const HWND after = ::GetFocus();
    // The dispatched message may have destroyed the dialog, hence the check before using it.
    if (after != before && ::IsWindow(dlg)) mfc::CheckDefPushButton(dlg, before, after);
  }
  // TRUE also for messages merely dispatched here, so the calling loop must not translate or
  // dispatch them again.
  return TRUE;
}

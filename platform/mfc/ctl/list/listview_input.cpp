// The list view's input: presses and releases of the mouse buttons with
// their notifications and activation, the keyboard, and label editing in a
// child edit.
#include <algorithm>

#include "listview_internal.h"

namespace mfc::ctl::list::lv {

// ---- input ----

void ListView::CancelPendingEdit() {
  // A negative index means no label edit is waiting, so the timer is killed only when one was
  // armed.
  if (pendingEdit_ < 0) return;
  pendingEdit_ = -1;
  ::KillTimer(hwnd, kEditTimer);
}

// Selection, focus and check boxes change on the press. A single click is only recorded in press_
// and reported by OnButtonUp, while a double click is reported at once and records nothing, so its
// release sends no further click.
void ListView::OnButtonDown(UINT msg, WPARAM wp, POINT p) {
  const bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
  const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
  // Sampled before SetFocus below, because a click that merely brings focus to the list must not
  // start a label edit.
  const bool hadFocus = ::GetFocus() == hwnd;
  // The second press of a double click also lands here, which is what stops the edit armed by the
  // first.
  CancelPendingEdit();
  if (edit_) EndEdit(false, false);
  if (Dead()) return;
  if (!hadFocus) {
    ::SetFocus(hwnd);
    if (Dead()) return;
  }
  UINT flags = 0;
  int sub = -1;
  const int i = HitTest(p, &flags, &sub);
  const bool ctrl = (wp & MK_CONTROL) != 0, shift = (wp & MK_SHIFT) != 0;
  const bool multi = (Style() & LVS_SINGLESEL) == 0;
  if (i >= 0) {
    // Kept from before the click, since the selection calls below alter the state that the toggle
    // and the label edit test need.
    const UINT before = items_[static_cast<std::size_t>(i)].state;
    if (left && (flags & LVHT_ONITEMSTATEICON) && (exStyle_ & LVS_EX_CHECKBOXES)) {
      // The check box flips between state images 1 and 2.
      const UINT img = (before & LVIS_STATEIMAGEMASK) >> 12;
      SetState(i, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
      if (Dead() || !Valid(i)) return;
    }
    if (!left && (before & LVIS_SELECTED)) {
      SetState(i, LVIS_FOCUSED, LVIS_FOCUSED);  // a right click keeps the selection
    } else if (left && ctrl && multi) {
      SetState(i, (before & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
      if (!Dead() && Valid(i)) SetState(i, LVIS_FOCUSED, LVIS_FOCUSED);
      mark_ = i;
    } else if (left && shift && multi) {
      // mark_ is not moved here, so repeated shift clicks keep extending from the same anchor.
      SelectRange(mark_, i);
    } else {
      SelectOnly(i);
      mark_ = i;
    }
    if (Dead()) return;
    // A second click on the focused item of a focused list edits its label
    // once the double-click time has passed without a double click.
    if (left && !dbl && !ctrl && !shift && hadFocus && (before & LVIS_FOCUSED) && (Style() & LVS_EDITLABELS) &&
        !(flags & LVHT_ONITEMSTATEICON)) {
      pendingEdit_ = i;
      ::SetTimer(hwnd, kEditTimer, ::GetDoubleClickTime(), nullptr);
    }
  } else if (!ctrl && !shift) {
    SetStateAll(0, LVIS_SELECTED);
    if (Dead()) return;
  }
  Press pr;
  pr.down = true;
  pr.item = i;
  pr.sub = sub;
  pr.pt = p;
  // The mouse message carries Ctrl and Shift in wParam but not Alt, so Alt is read from the
  // keyboard state.
  pr.keys = (ctrl ? LVKF_CONTROL : 0) | (shift ? LVKF_SHIFT : 0) | ((::GetKeyState(VK_MENU) < 0) ? LVKF_ALT : 0);
  if (dbl) {
    SendActivate(left ? NM_DBLCLK : NM_RDBLCLK, pr);
    // The double-click handler may have removed items or destroyed the window, hence both checks
    // before activation.
    if (!Dead() && left && Valid(i)) SendActivate(LVN_ITEMACTIVATE, pr);
    return;
  }
  press_ = pr;
  ::SetCapture(hwnd);
}

// pr.item may be -1 for a click on empty space; the state and lParam fields then stay zero.
void ListView::SendActivate(UINT code, const Press& pr) {
  NMITEMACTIVATE nm{};
  nm.iItem = pr.item;
  nm.iSubItem = pr.sub < 0 ? 0 : pr.sub;
  nm.ptAction = pr.pt;
  nm.uKeyFlags = pr.keys;
  if (Valid(pr.item)) {
    nm.uNewState = nm.uOldState = items_[static_cast<std::size_t>(pr.item)].state;
    nm.lParam = items_[static_cast<std::size_t>(pr.item)].lParam;
  }
  const LRESULT r = Notify(code, &nm.hdr);
  // A nonzero answer to NM_RCLICK suppresses the context menu. Otherwise the press point is
  // converted, since WM_CONTEXTMENU takes screen coordinates.
  if (code == NM_RCLICK && !r && !Dead()) {
    POINT s = pr.pt;
    ::ClientToScreen(hwnd, &s);
    ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(s.x, s.y));
  }
}

// The item and point reported are those of the press, even if the mouse has moved since.
void ListView::OnButtonUp(UINT msg) {
  if (!press_.down) return;
  // Copied and cleared first, because releasing the capture and notifying can both run other code
  // that re-enters the list.
  const Press pr = press_;
  press_ = Press{};
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (Dead()) return;
  SendActivate(msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, pr);
}

// Movement keys only compute next and share the code after the switch; the other keys act inside
// it and return.
void ListView::OnKeyDown(WPARAM vk, LPARAM flags) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  kd.flags = static_cast<UINT>(flags);
  Notify(LVN_KEYDOWN, &kd.hdr);
  if (Dead()) return;
  CancelPendingEdit();
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool multi = (Style() & LVS_SINGLESEL) == 0;
  const int focus = Focused();
  const int page = std::max(1, PerPage());
  int next = -2;
  switch (vk) {
    case VK_UP: next = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: next = focus < 0 ? 0 : focus + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = Count() - 1; break;
    // The first press goes to the top visible row, later ones go back a page less one row. With
    // top_ 10 and page 5, focus 12 goes to 10, then 10 goes to 6.
    case VK_PRIOR: next = focus < 0 ? 0 : (focus != top_ ? top_ : focus - page + 1); break;
    case VK_NEXT: {
      // Mirror of page up: with top_ 10 and page 5, bottom is 14, so focus 12 goes to 14, and 14
      // goes to 18.
      const int bottom = top_ + page - 1;
      next = focus < 0 ? 0 : (focus != bottom ? bottom : focus + page - 1);
      break;
    }
    case VK_SPACE:
      if (focus >= 0) {
        if (ctrl && multi) SetState(focus, (items_[static_cast<std::size_t>(focus)].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        else if (exStyle_ & LVS_EX_CHECKBOXES) {
          const UINT img = (items_[static_cast<std::size_t>(focus)].state & LVIS_STATEIMAGEMASK) >> 12;
          SetState(focus, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        } else SetState(focus, LVIS_SELECTED, LVIS_SELECTED);
        mark_ = focus;
      }
      return;
    case VK_F2:
      if ((Style() & LVS_EDITLABELS) && focus >= 0) BeginEdit(focus);
      return;
    case VK_RETURN: {
      NMHDR nm{};
      // A nonzero answer means the handler consumed the key, and no activation follows.
      if (Notify(NM_RETURN, &nm) || Dead()) return;
      if (focus >= 0) {
        Press pr;
        pr.item = focus;
        SendActivate(LVN_ITEMACTIVATE, pr);
      }
      return;
    }
    case 'A':
      if (ctrl && multi) SetStateAll(LVIS_SELECTED, LVIS_SELECTED);
      return;
    default: return;
  }
  // An empty list would give std::clamp an upper bound of -1, below its lower bound, which is
  // undefined.
  if (Count() == 0) return;
  next = std::clamp(next, 0, Count() - 1);
  // Ctrl moves the focus alone, Shift selects from the anchor, and a plain key selects one item
  // and resets the anchor.
  if (ctrl && multi) SetState(next, LVIS_FOCUSED, LVIS_FOCUSED);
  else if (shift && multi) SelectRange(mark_ < 0 ? next : mark_, next);
  else {
    SelectOnly(next);
    mark_ = next;
  }
  if (!Dead()) EnsureVisible(next, false);
}

// ---- label editing ----

namespace {
// The owner and the original procedure travel as window properties. Comparing Edit() with e
// ensures that only the list's current edit can end the editing.
LRESULT CALLBACK EditSubclass(HWND e, UINT m, WPARAM w, LPARAM l) {
  HWND owner = static_cast<HWND>(::GetProp(e, kEditOwner));
  auto old = reinterpret_cast<WNDPROC>(::GetProp(e, kEditProc));
  if (!old) return ::DefWindowProc(e, m, w, l);
  auto* lv = StateAs<ListView>(owner);
  switch (m) {
    // Keeps a surrounding dialog from taking Enter and Escape for its own buttons.
    case WM_GETDLGCODE: return ::CallWindowProc(old, e, m, w, l) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if ((w == VK_RETURN || w == VK_ESCAPE) && lv && lv->Edit() == e) {
        lv->EndEdit(w == VK_ESCAPE, true);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press also yields a character message, which is swallowed here so the edit control
      // never handles it.
      if (w == VK_RETURN || w == VK_ESCAPE) return 0;
      break;
    case WM_KILLFOCUS: {
      // The control finishes its own focus handling before EndEdit destroys it.
      const LRESULT r = ::CallWindowProc(old, e, m, w, l);
      if (lv && lv->Edit() == e) lv->EndEdit(false, false);
      return r;
    }
    case WM_NCDESTROY:
      ::SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      ::RemoveProp(e, kEditOwner);
      ::RemoveProp(e, kEditProc);
      return ::CallWindowProc(old, e, m, w, l);
    default: break;
  }
  return ::CallWindowProc(old, e, m, w, l);
}
}  // namespace

// Returns null if the handler vetoes the edit or the item or window goes away. The index is
// checked again after steps that can run outside code.
HWND ListView::BeginEdit(int i) {
  if (edit_) EndEdit(false, false);
  CancelPendingEdit();
  if (Dead() || !Valid(i)) return nullptr;
  if (::GetFocus() != hwnd) {
    ::SetFocus(hwnd);
    if (Dead() || !Valid(i)) return nullptr;
  }
  EnsureVisible(i, false);
  std::string text = Text(i, 0);
  if (Dead() || !Valid(i)) return nullptr;
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  NMLVDISPINFO di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.pszText = buf.data();
  di.item.cchTextMax = static_cast<int>(buf.size());
  di.item.state = items_[static_cast<std::size_t>(i)].state;
  di.item.lParam = items_[static_cast<std::size_t>(i)].lParam;
  if (Notify(LVN_BEGINLABELEDIT, &di.hdr) || Dead() || !Valid(i)) return nullptr;
  RECT r = PartRect(i, LVIR_LABEL);
  const RECT cl = ClientRect();
  r.right = std::min<int>(r.right, cl.right);
  // The minimum width wins over the client edge: left 290 and right 400 in a client 300 wide clip
  // to 300, then widen to 310.
  if (r.right - r.left < 20) r.right = r.left + 20;
  HWND e = ::CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1)),
                            nullptr, nullptr);
  if (!e) return nullptr;
  if (Dead()) {
    ::DestroyWindow(e);
    return nullptr;
  }
  ::SetProp(e, kEditOwner, hwnd);
  ::SetProp(e, kEditProc, reinterpret_cast<HANDLE>(::GetWindowLongPtr(e, GWLP_WNDPROC)));
  ::SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclass));
  // Set before the edit receives focus, so that losing it again is recognised by EditSubclass.
  edit_ = e;
  editItem_ = i;
  ::SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SendMessage(e, EM_SETSEL, 0, -1);
  ::ShowWindow(e, SW_SHOW);
  ::SetFocus(e);
  // The member is returned rather than e, because a focus change during SetFocus may already have
  // ended the edit and reset it to null.
  return edit_;
}

void ListView::EndEdit(bool cancel, bool refocus) {
  if (!edit_) return;
  HWND e = edit_;
  const int i = editItem_;
  // Cleared before anything else runs: the focus loss caused below then no longer matches Edit()
  // and cannot end the same edit twice.
  edit_ = nullptr;
  editItem_ = -1;
  std::string text = cancel ? std::string() : WindowText(e);
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  NMLVDISPINFO di{};
  di.item.mask = cancel ? 0 : LVIF_TEXT;
  di.item.iItem = i;
  di.item.pszText = cancel ? nullptr : buf.data();
  di.item.cchTextMax = cancel ? 0 : static_cast<int>(text.size());
  if (Valid(i)) di.item.lParam = items_[static_cast<std::size_t>(i)].lParam;
  const LRESULT r = Notify(LVN_ENDLABELEDIT, &di.hdr);
  // The new text is stored only if the handler accepts it with a nonzero answer; a cancelled edit
  // is reported but never stored.
  if (!Dead() && !cancel && r && Valid(i)) {
    SetCell(i, 0, text.c_str());
    InvalidateItem(i);
  }
  // Focus returns to the list only if the edit still holds it, so a handler that moved it
  // elsewhere is respected.
  if (refocus && !Dead() && ::GetFocus() == e) ::SetFocus(hwnd);
  if (::IsWindow(e)) ::DestroyWindow(e);
}

}  // namespace mfc::ctl::list::lv

// Window attributes: the long values (styles, extended styles, ids,
// procedures, user data, extra bytes), enabling, the window text, window
// properties and layered attributes.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "wnd_internal.h"

using namespace mfc::wnd;

// ---- long values, styles, text, properties ----

LONG_PTR GetWindowLongPtr(HWND h, int index) {
  Window* w = Get(h);
  if (!w) return 0;
  switch (index) {
    // The cast through LONG sign-extends where LONG_PTR is wider, so a style with its top bit set,
    // such as WS_POPUP, comes back negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->hInstance);
    // A child answers with its parent and any other window with its owner; null means there is
    // none.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() && w->parent ? w->parent->h : (w->owner ? w->owner->h : nullptr));
    // One index serves two fields: the numeric id for a child, the menu handle for everything
    // else. SetWindowLongPtr makes the same split.
    case GWLP_ID: return w->IsChild() ? static_cast<LONG_PTR>(w->id) : reinterpret_cast<LONG_PTR>(w->menu);
    case GWLP_USERDATA: return w->userData;
    default:
      // The widest read that fits wins. With 12 extra bytes and an 8-byte LONG_PTR, index 4 reads
      // 8 bytes, index 8 reads a 4-byte LONG, and index 10 fits neither and gives 0.
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
          LONG_PTR v;
          // Copied bytewise because the index is a byte offset and need not be aligned for a
          // LONG_PTR.
          std::memcpy(&v, w->extra.data() + index, sizeof v);
          return v;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}
LONG GetWindowLong(HWND h, int index) { return static_cast<LONG>(GetWindowLongPtr(h, index)); }
LONG GetWindowLongA(HWND h, int index) { return GetWindowLong(h, index); }

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR v) {
  Window* w = Get(h);
  // The desktop's values can be read through GetWindowLongPtr but not changed here.
  if (!w || w == Desktop()) return 0;
  switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      STYLESTRUCT ss{};
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
      ss.styleNew = static_cast<DWORD>(v);
      // The structure goes by address, so the handler can rewrite styleNew before it is stored.
      SendLocal(h, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      // The handler may have destroyed the window, so the pointer is looked up again before use.
      if (!(w = Get(h))) return 0;
      // Read again after the message, since the handler may itself have changed the style.
      const DWORD old = index == GWL_STYLE ? w->style : w->exStyle;
      if (index == GWL_STYLE) {
        // WS_CHILD keeps its current value whatever the caller asks, because the meaning of the
        // id, menu and owner fields hangs on it.
        w->style = (ss.styleNew & ~WS_CHILD) | (w->style & WS_CHILD);
        // True only when WS_DISABLED goes from clear to set; a disabled window or its descendants
        // must not keep the focus.
        if (!(w->style & WS_DISABLED) != !(old & WS_DISABLED) && (w->style & WS_DISABLED)) {
          ThreadState& t = Current();
          if (t.focus) {
            Window* f = Get(t.focus);
            if (f && (f == w || IsAncestor(w, f))) ::SetFocus(nullptr);
          }
        }
      } else {
        // WS_EX_TOPMOST cannot be changed here: it has to agree with the window's place in the
        // desktop list, which PlaceZ sets together with the bit.
        w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
      }
      // WM_STYLECHANGED reports what was really stored, after the protected bits were put back.
      ss.styleOld = old;
      ss.styleNew = index == GWL_STYLE ? w->style : w->exStyle;
      SendLocal(h, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      return static_cast<LONG_PTR>(static_cast<LONG>(old));
    }
    case GWLP_WNDPROC: {
      LONG_PTR old = reinterpret_cast<LONG_PTR>(w->proc);
      // A zero value leaves the procedure in place, yet the current one is still returned.
      if (v) w->proc = reinterpret_cast<WNDPROC>(v);
      return old;
    }
    case GWLP_HINSTANCE: {
      LONG_PTR old = reinterpret_cast<LONG_PTR>(w->hInstance);
      w->hInstance = reinterpret_cast<HINSTANCE>(v);
      return old;
    }
    case GWLP_HWNDPARENT: {
      LONG_PTR old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->h : nullptr);
      if (!w->IsChild()) {
        Window* o = v ? Get(reinterpret_cast<HWND>(v)) : nullptr;
        // The owner is raised to its top-level window. A null or unresolved handle, the desktop or
        // the window itself leaves it without an owner.
        w->owner = o && o != Desktop() && o != w ? Root(o) : nullptr;
      }
      return old;
    }
    case GWLP_ID: {
      if (w->IsChild()) {
        LONG_PTR old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(v);
        return old;
      }
      LONG_PTR old = reinterpret_cast<LONG_PTR>(w->menu);
      w->menu = reinterpret_cast<HMENU>(v);
      return old;
    }
    case GWLP_USERDATA: {
      LONG_PTR old = w->userData;
      w->userData = v;
      return old;
    }
    default:
      // The width is chosen as in GetWindowLongPtr, so a value reads back with the size it was
      // written with.
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
        return old;
      }
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        LONG nv = static_cast<LONG>(v);
        std::memcpy(w->extra.data() + index, &nv, sizeof nv);
        return old;
      }
      return 0;
  }
}
LONG SetWindowLong(HWND h, int index, LONG v) { return static_cast<LONG>(SetWindowLongPtr(h, index, v)); }
LONG SetWindowLongA(HWND h, int index, LONG v) { return SetWindowLong(h, index, v); }

BOOL EnableWindow(HWND h, BOOL enable) {
  Window* w = Get(h);
  if (!w || w == Desktop()) return FALSE;
  const BOOL wasDisabled = w->Enabled() ? FALSE : TRUE;
  // Already in the requested state: no messages are sent. Enabling an enabled window compares true
  // with true and returns FALSE, meaning it was not disabled before.
  if ((enable != FALSE) == !wasDisabled) return wasDisabled;
  ThreadState& t = Current();
  if (!enable) {
    // The bit is set before any message goes out, so handlers already see the window as disabled.
    w->style |= WS_DISABLED;
    SendLocal(h, WM_CANCELMODE, 0, 0);
    // Capture held by a descendant is cancelled separately, because the message above reaches only
    // the window itself.
    if (t.capture && t.capture != h) {
      Window* c = Get(t.capture);
      if (c && IsAncestor(w, c)) SendLocal(t.capture, WM_CANCELMODE, 0, 0);
    }
    if (!(w = Get(h))) return wasDisabled;
    // Focus on the window or anywhere below it is dropped; enabling again does not bring it back.
    if (t.focus) {
      Window* f = Get(t.focus);
      if (f && (f == w || IsAncestor(w, f))) ::SetFocus(nullptr);
    }
    SendLocal(h, WM_ENABLE, FALSE, 0);
  } else {
    w->style &= ~WS_DISABLED;
    SendLocal(h, WM_ENABLE, TRUE, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) {
  Window* w = Get(h);
  return w && w->Enabled() ? TRUE : FALSE;
}

BOOL SetWindowText(HWND h, LPCSTR text) {
  if (!Get(h)) return FALSE;
  // Null text is sent as an empty string. Success is whatever the window procedure answers to
  // WM_SETTEXT.
  return SendLocal(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}
BOOL SetWindowTextA(HWND h, LPCSTR text) { return SetWindowText(h, text); }

int GetWindowText(HWND h, LPSTR buf, int max) {
  if (!buf || max <= 0) return 0;
  // Terminated first, so the caller gets an empty string even when the handle is bad or the
  // handler writes nothing.
  buf[0] = '\0';
  if (!Get(h)) return 0;
  return static_cast<int>(SendLocal(h, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}
int GetWindowTextA(HWND h, LPSTR buf, int max) { return GetWindowText(h, buf, max); }

int GetWindowTextLength(HWND h) {
  if (!Get(h)) return 0;
  return static_cast<int>(SendLocal(h, WM_GETTEXTLENGTH, 0, 0));
}

namespace {
// Values below 0x10000 are integer atoms, not pointers, and must not be dereferenced: 5 becomes
// "#5". Real names are lower-cased, so "Icon" and "icon" share one entry.
std::string PropKey(LPCSTR s) {
  if (reinterpret_cast<std::uintptr_t>(s) < 0x10000) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(s));
  std::string k(s);
  for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}
}  // namespace

BOOL SetProp(HWND h, LPCSTR name, HANDLE data) {
  Window* w = Get(h);
  // Null has to be caught here, since PropKey would turn it into the atom key "#0".
  if (!w || !name || w == Desktop()) return FALSE;
  w->props[PropKey(name)] = data;
  return TRUE;
}
HANDLE GetProp(HWND h, LPCSTR name) {
  Window* w = Get(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  // A property stored with a null value looks the same to the caller as a missing one.
  return it == w->props.end() ? nullptr : it->second;
}
HANDLE RemoveProp(HWND h, LPCSTR name) {
  Window* w = Get(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  // The value is saved before the erase invalidates the iterator; the caller gets the handle back.
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

BOOL SetLayeredWindowAttributes(HWND h, COLORREF key, BYTE alpha, DWORD flags) {
  Window* w = Get(h);
  // WS_EX_LAYERED must already be set, otherwise nothing is stored.
  if (!w || w == Desktop() || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  w->layerKey = key;
  w->layerAlpha = alpha;
  // Flag bits other than these two are dropped, while key and alpha are stored whichever flags are
  // given.
  w->layerFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
  w->layerSet = true;
  // The whole top-level window is reported, in coordinates that start at its own corner.
  if (IsVisibleOnScreen(w)) ReportDamage(Root(w)->h, RECT{0, 0, Root(w)->Width(), Root(w)->Height()});
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND h, COLORREF* key, BYTE* alpha, DWORD* flags) {
  Window* w = Get(h);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  // Each output pointer may be null when the caller does not want that value.
  if (key) *key = w->layerKey;
  if (alpha) *alpha = w->layerAlpha;
  if (flags) *flags = w->layerFlags;
  return TRUE;
}

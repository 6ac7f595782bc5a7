// Menus as data: items with flags, command ids, texts and sub-menus, the
// system menu of a window, and the replaceable tracker that shows a popup.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mfc/afxstr.h"
#include "wnd_internal.h"

namespace mfc::wnd {
namespace {

// Which fields matter depends on the flags: sub is set only for MF_POPUP, text only when none of
// MF_SEPARATOR, MF_BITMAP and MF_OWNERDRAW is present, and data in those three cases instead.
// MakeItem keeps to this split.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  HMENU sub = nullptr;
  std::string text;
  const void* data = nullptr;  // bitmap or owner-draw value
};

struct MenuData {
  std::vector<MenuItem> items;
  bool popup = false;
  UINT defaultItem = static_cast<UINT>(-1);
};

// A menu handle is a key into this table, not a pointer, so a stale handle fails the lookup in
// Find instead of reaching freed memory. The mutex guards the map and the contents of the menus in
// it.
struct Menus {
  std::recursive_mutex mu;
  std::unordered_map<std::uintptr_t, std::unique_ptr<MenuData>> all;
  std::uintptr_t next = 0x20000;
};
Menus& T() {
  // Allocated on first use and never deleted, so that destructors of other static objects can
  // still make menu calls at process exit.
  static Menus* m = new Menus;
  return *m;
}

std::atomic<PopupMenuTracker> g_tracker{nullptr};

// Takes no lock: the caller must hold the table mutex for as long as it uses the pointer, which
// dies when the menu is erased.
MenuData* Find(HMENU h) {
  auto it = T().all.find(reinterpret_cast<std::uintptr_t>(h));
  return it == T().all.end() ? nullptr : it->second.get();
}

HMENU Make(bool popup) {
  Menus& m = T();
  std::lock_guard<std::recursive_mutex> l(m.mu);
  const std::uintptr_t id = m.next;
  // Ids only go up, so the handle of a destroyed menu does not come to mean a newer one. The first
  // three are 0x20000, 0x20004 and 0x20008, above the range of 16-bit command ids.
  m.next += 4;
  auto d = std::make_unique<MenuData>();
  d->popup = popup;
  m.all[id] = std::move(d);
  return reinterpret_cast<HMENU>(id);
}

void DestroyLocked(HMENU h, int depth = 0) {
  MenuData* d = Find(h);
  if (!d || depth > 64) return;
  // The sub-menu handles are copied first because the erase below frees d and its items. Erasing
  // before descending also ends the recursion when menus contain each other, as the second visit
  // finds nothing.
  std::vector<HMENU> subs;
  for (auto& it : d->items)
    if (it.sub) subs.push_back(it.sub);
  T().all.erase(reinterpret_cast<std::uintptr_t>(h));
  for (HMENU s : subs) DestroyLocked(s, depth + 1);
}

// The menu and index of an item: by position, or by command searching
// sub-menus depth-first.
bool Locate(HMENU h, UINT pos, UINT flags, MenuData** out, std::size_t* index, int depth = 0) {
  MenuData* d = Find(h);
  // The depth limit ends the search when menus have been nested in a loop.
  if (!d || depth > 64) return false;
  // A position refers to the items of h itself; sub-menus are not entered.
  if (flags & MF_BYPOSITION) {
    if (pos >= d->items.size()) return false;
    *out = d;
    *index = pos;
    return true;
  }
  for (std::size_t i = 0; i < d->items.size(); ++i) {
    MenuItem& it = d->items[i];
    // Separators are passed over because their id is 0, which would otherwise answer a search for
    // command 0.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == pos) {
      *out = d;
      *index = i;
      return true;
    }
    // A popup item answers to the handle of its sub-menu, cut to 32 bits. The test comes before
    // the descent, so the item wins over its own contents.
    if ((it.flags & MF_POPUP) && static_cast<UINT>(reinterpret_cast<std::uintptr_t>(it.sub)) == pos) {
      *out = d;
      *index = i;
      return true;
    }
    if ((it.flags & MF_POPUP) && Locate(it.sub, pos, flags, out, index, depth + 1)) return true;
  }
  return false;
}

// Builds the item in a local and writes it out only on success. It uses Find, so the caller must
// hold the table mutex.
bool MakeItem(UINT flags, UINT_PTR id, LPCSTR text, MenuItem* out) {
  MenuItem it;
  // These bits say how to find an item or what to do with it. Left in, they would become part of
  // its state and come back from GetMenuState.
  it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(id);
    // The id of a popup item is a menu handle and must name a living menu. That menu becomes a
    // popup even if CreateMenu made it.
    if (!Find(it.sub)) return false;
    Find(it.sub)->popup = true;
    it.id = id;
  } else {
    it.id = id;
  }
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) {
    if (text) it.text = text;
  } else {
    // Here the text argument is an opaque value, not a string, so the pointer is kept and its
    // characters are not read.
    it.data = text;
  }
  if ((flags & MF_SEPARATOR)) it.id = 0;
  *out = it;
  return true;
}

HMENU DefaultSystemMenu() {
  // The item ids are the SC_ commands, which lets TrackSystemMenu enable them by command and pass
  // the choice on as WM_SYSCOMMAND.
  HMENU m = Make(true);
  // Texts of the system menu of a Chinese desktop.
  AppendMenu(m, MF_STRING, SC_RESTORE, "还原(&R)");
  AppendMenu(m, MF_STRING, SC_MOVE, "移动(&M)");
  AppendMenu(m, MF_STRING, SC_SIZE, "大小(&S)");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "最小化(&N)");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "最大化(&X)");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
  return m;
}

}  // namespace
}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

// Hands back the previous tracker so that the caller can restore it. With a null tracker,
// TrackPopupMenu shows nothing and returns 0.
mfc::PopupMenuTracker mfc::SetPopupMenuTracker(PopupMenuTracker tracker) { return g_tracker.exchange(tracker); }

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }

// Destroys the whole tree of sub-menus too. Items of other menus that refer to one of them keep a
// handle that Find no longer knows.
BOOL DestroyMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  if (!Find(h)) return FALSE;
  DestroyLocked(h);
  return TRUE;
}

BOOL IsMenu(HMENU h) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  return Find(h) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* d = Find(h);
  MenuItem it;
  if (!d || !MakeItem(flags, id, text, &it)) return FALSE;
  // Refuses a menu as its own direct sub-menu.
  if (it.sub == h) return FALSE;
  d->items.push_back(std::move(it));
  return TRUE;
}
BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR id, LPCSTR text) { return AppendMenu(h, flags, id, text); }

BOOL InsertMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* d = Find(h);
  MenuItem it;
  if (!d || !MakeItem(flags, id, text, &it) || it.sub == h) return FALSE;
  if (flags & MF_BYPOSITION) {
    // A position at or past the end appends, so a position of -1 works as "at the end".
    if (pos >= d->items.size()) d->items.push_back(std::move(it));
    else d->items.insert(d->items.begin() + pos, std::move(it));
    return TRUE;
  }
  MenuData* where = nullptr;
  std::size_t index = 0;
  // The new item goes in front of the one found, which may lie in a nested sub-menu rather than in
  // h.
  if (!Locate(h, pos, MF_BYCOMMAND, &where, &index)) return FALSE;
  where->items.insert(where->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}

BOOL ModifyMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  if (!Locate(h, pos, flags, &where, &index)) return FALSE;
  MenuItem it;
  // The new item replaces the old one whole: a check mark or grayed state survives only if flags
  // carries it again.
  if (!MakeItem(flags, id, text, &it)) return FALSE;
  where->items[index] = std::move(it);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  if (!Locate(h, pos, flags, &where, &index)) return FALSE;
  // Read before the erase, which destroys the item. The sub-menu then goes with it, unlike in
  // RemoveMenu, where it stays alive for the caller to use again.
  HMENU sub = where->items[index].sub;
  where->items.erase(where->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub) DestroyLocked(sub);
  return TRUE;
}

BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  if (!Locate(h, pos, flags, &where, &index)) return FALSE;
  where->items.erase(where->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

DWORD CheckMenuItem(HMENU h, UINT id, UINT check) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  // The check argument does two jobs: MF_BYPOSITION in it steers the search, and MF_CHECKED is the
  // new state.
  if (!Locate(h, id, check, &where, &index)) return static_cast<DWORD>(-1);
  MenuItem& it = where->items[index];
  const DWORD old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU h, UINT id, UINT enable) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  if (!Locate(h, id, enable, &where, &index)) return -1;
  MenuItem& it = where->items[index];
  const UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  // The result is the former state, 0 for an enabled item, and -1 when the item was not found.
  return static_cast<BOOL>(old);
}

int GetMenuItemCount(HMENU h) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* d = Find(h);
  return d ? static_cast<int>(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int pos) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* d = Find(h);
  if (!d || pos < 0 || static_cast<std::size_t>(pos) >= d->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = d->items[static_cast<std::size_t>(pos)];
  // A popup has no command id, so it gives the same -1 as a bad position. A separator gives 0.
  if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
  return static_cast<UINT>(it.id);
}

int GetMenuString(HMENU h, UINT id, LPSTR buf, int max, UINT flags) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  if (!Locate(h, id, flags, &where, &index)) {
    if (buf && max > 0) buf[0] = '\0';
    return 0;
  }
  const std::string& s = where->items[index].text;
  // Without a buffer the result is the full length in bytes, not counting the terminator.
  if (!buf || max <= 0) return static_cast<int>(s.size());
  const std::size_t limit = std::min<std::size_t>(s.size(), static_cast<std::size_t>(max - 1));
  std::size_t n = 0;  // never half of a double-byte character
  while (n < limit) {
    const auto step = static_cast<std::size_t>(mfc::GbkCharSize(s.data() + n, s.data() + s.size()));
    // With two double-byte characters and max 4, limit is 3: the first takes n to 2, the second
    // would need 4, so 2 bytes and the terminator are written and 2 is returned.
    if (n + step > limit) break;
    n += step;
  }
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

HMENU GetSubMenu(HMENU h, int pos) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* d = Find(h);
  if (!d || pos < 0 || static_cast<std::size_t>(pos) >= d->items.size()) return nullptr;
  const MenuItem& it = d->items[static_cast<std::size_t>(pos)];
  return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

UINT GetMenuState(HMENU h, UINT id, UINT flags) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* where = nullptr;
  std::size_t index = 0;
  if (!Locate(h, id, flags, &where, &index)) return static_cast<UINT>(-1);
  const MenuItem& it = where->items[index];
  if (it.flags & MF_POPUP) {
    MenuData* s = Find(it.sub);
    const UINT n = s ? static_cast<UINT>(s->items.size()) : 0;
    // For a popup the item count sits above the low byte of flags: three items and MF_POPUP (0x10)
    // give 0x310.
    return (n << 8) | (it.flags & 0xFF);
  }
  return it.flags & 0xFFFF;
}

BOOL SetMenuDefaultItem(HMENU h, UINT item, UINT byPos) {
  std::lock_guard<std::recursive_mutex> l(T().mu);
  MenuData* d = Find(h);
  if (!d) return FALSE;
  d->defaultItem = item;
  // Walks over the direct items, setting the flag on a match and clearing it elsewhere, so the
  // former default loses its mark. A value that matches nothing clears them all.
  for (std::size_t i = 0; i < d->items.size(); ++i) {
    MenuItem& it = d->items[i];
    const bool hit = byPos ? i == item : it.id == item;
    it.flags = hit ? (it.flags | MF_DEFAULT) : (it.flags & ~MF_DEFAULT);
  }
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = Get(hwnd);
  if (!w || w == Desktop()) return nullptr;
  if (revert) {
    // Reverting only drops the window's copy; the next call without revert builds a fresh default
    // menu.
    if (w->sysMenu) DestroyMenu(w->sysMenu);
    w->sysMenu = nullptr;
    return nullptr;
  }
  // The menu may have been destroyed through its handle in the meantime, so the stored value is
  // checked before it is reused.
  if (!w->sysMenu || !IsMenu(w->sysMenu)) w->sysMenu = DefaultSystemMenu();
  return w->sysMenu;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w || w->IsChild()) return nullptr;
  return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = Get(hwnd);
  // A null menu detaches the current one. The former menu is not destroyed and remains the
  // caller's to free.
  if (!w || w->IsChild() || (menu && !IsMenu(menu))) return FALSE;
  w->menu = menu;
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return Get(hwnd) ? TRUE : FALSE; }

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) return FALSE;
  mfc::PopupMenuTracker tracker = g_tracker.load();
  if (!tracker) return 0;
  // The table mutex is not held here, so other threads can go on using menus while the popup is
  // open.
  const std::uint32_t cmd = tracker(menu, flags, x, y, owner);
  // With TPM_RETURNCMD the result is the command itself and nothing is posted to the owner.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  // The chosen command arrives after the popup has closed.
  if (cmd && !(flags & TPM_NONOTIFY) && owner) PostMessage(owner, WM_COMMAND, cmd, 0);
  return cmd ? TRUE : FALSE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*) {
  return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// Menus of the framework: the menu loader the dialog layer installs,
// LoadMenu, and CMenu with its handle maps (permanent and temporary).
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "mfc/afxapp.h"
#include "mfc/resource.h"
#include "wnd_internal.h"

using mfc::wnd::Current;
using mfc::wnd::ThreadState;

// ---- menus ----

namespace {
// Guards g_menuPerm only; temporary wrappers live in the thread state and are reached without it.
std::mutex g_menuMu;
// Maps a handle to the one CMenu attached to it. Attach adds the entry and Detach removes it.
std::unordered_map<HMENU, CMenu*> g_menuPerm;
std::atomic<mfc::MenuLoader> g_menuLoader{nullptr};
}  // namespace

// Returns the loader that was in place, so a caller can put it back.
mfc::MenuLoader mfc::SetMenuLoader(MenuLoader loader) { return g_menuLoader.exchange(loader); }
HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  // Read once, so the null test and the call use the same loader even if another thread swaps it
  // in between.
  mfc::MenuLoader l = g_menuLoader.load();
  if (!l) return nullptr;
  return l(inst ? inst : AfxFindResourceHandle(name, RT_MENU), name);
}

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
  if (m_hMenu) {
    // Detach clears m_hMenu and drops the map entry before the handle dies, so a reused handle
    // value can't find this object.
    HMENU h = Detach();
    ::DestroyMenu(h);
  }
}
HMENU CMenu::GetSafeHmenu() const { return mfc::wnd::IsNullObject(this) ? nullptr : m_hMenu; }

// The attached object wins over a temporary. A wrapper created here lasts only until
// DeleteTempMap, so callers must not keep the pointer.
CMenu* CMenu::FromHandle(HMENU h) {
  if (!h) return nullptr;
  {
    std::lock_guard<std::mutex> l(g_menuMu);
    auto it = g_menuPerm.find(h);
    if (it != g_menuPerm.end()) return it->second;
  }
  ThreadState& t = Current();
  auto it = t.tempMenus.find(h);
  if (it != t.tempMenus.end()) return it->second;
  auto* m = new CMenu;
  m->m_hMenu = h;
  t.tempMenus[h] = m;
  return m;
}

void CMenu::DeleteTempMap() {
  ThreadState& t = Current();
  // The map is emptied before the deletes, so the loop walks a local copy that no lookup can
  // change.
  auto temps = std::move(t.tempMenus);
  t.tempMenus.clear();
  for (auto& [h, m] : temps) {
    m->m_hMenu = nullptr;  // a temporary never owns its menu
    delete m;
  }
}

BOOL CMenu::Attach(HMENU h) {
  // Keeps the pairing one to one: a null handle, an object already holding a menu and a handle
  // owned by another CMenu are all refused.
  if (!h || m_hMenu) return FALSE;
  std::lock_guard<std::mutex> l(g_menuMu);
  if (g_menuPerm.count(h)) return FALSE;
  g_menuPerm[h] = this;
  m_hMenu = h;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    std::lock_guard<std::mutex> l(g_menuMu);
    auto it = g_menuPerm.find(h);
    // A temporary wrapper can share the handle with its owner, so the entry goes only if it points
    // to this object.
    if (it != g_menuPerm.end() && it->second == this) g_menuPerm.erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

// A failed creation gives a null handle, which Attach turns into FALSE. The LoadMenu overloads
// rely on the same test.
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(LPCTSTR name) { return Attach(::LoadMenu(nullptr, name)); }
BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id))); }
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  return ::DestroyMenu(Detach());
}
BOOL CMenu::AppendMenu(UINT f, UINT_PTR id, LPCTSTR s) { return ::AppendMenu(m_hMenu, f, id, s); }
BOOL CMenu::InsertMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::InsertMenu(m_hMenu, p, f, id, s); }
BOOL CMenu::ModifyMenu(UINT p, UINT f, UINT_PTR id, LPCTSTR s) { return ::ModifyMenu(m_hMenu, p, f, id, s); }
BOOL CMenu::DeleteMenu(UINT p, UINT f) { return ::DeleteMenu(m_hMenu, p, f); }
BOOL CMenu::RemoveMenu(UINT p, UINT f) { return ::RemoveMenu(m_hMenu, p, f); }
UINT CMenu::CheckMenuItem(UINT id, UINT c) { return ::CheckMenuItem(m_hMenu, id, c); }
UINT CMenu::EnableMenuItem(UINT id, UINT e) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, id, e)); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
UINT CMenu::GetMenuState(UINT id, UINT f) const { return ::GetMenuState(m_hMenu, id, f); }
int CMenu::GetMenuString(UINT id, LPTSTR s, int n, UINT f) const { return ::GetMenuString(m_hMenu, id, s, n, f); }
int CMenu::GetMenuString(UINT id, CString& s, UINT f) const {
  // The call without a buffer returns the length: for "File" it is 4, so 5 bytes hold the text and
  // its terminator.
  const int n = ::GetMenuString(m_hMenu, id, nullptr, 0, f);
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  ::GetMenuString(m_hMenu, id, buf.data(), n + 1, f);
  s = buf.c_str();
  return s.GetLength();
}
CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
BOOL CMenu::SetDefaultItem(UINT item, BOOL byPos) { return ::SetMenuDefaultItem(m_hMenu, item, byPos); }
BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* w, LPCRECT r) {
  return ::TrackPopupMenu(m_hMenu, f, x, y, 0, w->GetSafeHwnd(), r);
}

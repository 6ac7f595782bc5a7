/*
 * Gives a site window a menu bar that is a child window instead of a native menu, and tracks popup
 * menus with the same painter. SetMenu finds a menu and CreateMenuBar builds the bar around a deep
 * copy of it, so the source handle stays with the caller. The bar gets its place when
 * RecalcFrameLayout has the site reposition its bars, which reaches OnSizeParent. The paint
 * manager belongs to the command bars and is lent to the bar, so a replacement is handed over
 * before the old one is deleted. The site must have a window before a bar can be made.
 */
#include "xtp/XTPCommandBars.h"

#include <algorithm>

namespace xtp {

// Copies the menu and its submenus recursively; the caller owns the handle returned. Gives null
// for a handle that is not a menu.
HMENU CopyMenu(HMENU hMenu) {
  if (!::IsMenu(hMenu)) return nullptr;
  struct Copier {
    HMENU Copy(HMENU src, bool top, int depth) {
      // The top menu is depth 0, so 33 levels are copied at most; this also ends the recursion if
      // a menu contains itself.
      if (depth > 32) return nullptr;
      HMENU dst = top ? ::CreateMenu() : ::CreatePopupMenu();
      if (!dst) return nullptr;
      // Only state and break flags are carried over; MF_POPUP and MF_STRING are set again to suit
      // each item.
      const UINT keep = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP;
      const auto items = mfc::MenuItems(src);
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (it.flags & MF_SEPARATOR) {
          ::AppendMenu(dst, MF_SEPARATOR, 0, nullptr);
          continue;
        }
        std::string text = it.text;
        // The text and its shortcut come apart from MenuItems and are joined by a tab again:
        // "&Open" and "Ctrl+O" give "&Open\tCtrl+O".
        if (!it.accel.empty()) text += "\t" + it.accel;
        if (it.flags & MF_POPUP) {
          HMENU sub = Copy(it.sub, false, depth + 1);
          // A submenu that could not be copied drops its item instead of leaving an entry that
          // opens nothing.
          if (!sub) continue;
          ::AppendMenu(dst, (it.flags & keep) | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else {
          ::AppendMenu(dst, (it.flags & keep) | MF_STRING, it.id, text.c_str());
        }
        if (it.flags & MF_DEFAULT) ::SetMenuDefaultItem(dst, static_cast<UINT>(i), TRUE);
      }
      return dst;
    }
  };
  return Copier().Copy(hMenu, true, 0);
}

}  // namespace xtp

// ---- bars ----

IMPLEMENT_DYNAMIC(CXTPCommandBar, mfc::MenuBar)
IMPLEMENT_DYNAMIC(CXTPMenuBar, CXTPCommandBar)

BEGIN_MESSAGE_MAP(CXTPCommandBar, mfc::MenuBar)
  ON_MESSAGE(WM_SIZEPARENT, &CXTPCommandBar::OnSizeParent)
END_MESSAGE_MAP()

CXTPCommandBar::CXTPCommandBar() = default;
CXTPCommandBar::~CXTPCommandBar() = default;

// Removal wins: a flag given in both arguments ends up cleared.
void CXTPCommandBar::SetFlags(DWORD dwFlagsAdd, DWORD dwFlagsRemove) {
  const DWORD old = m_dwFlags;
  m_dwFlags = (m_dwFlags | dwFlagsAdd) & ~dwFlagsRemove;
  // The exclusive or leaves the bits that changed, so the frame is laid out again only when an
  // alignment flag differs from before.
  if (((old ^ m_dwFlags) & xtpFlagAlignAny) && m_pCommandBars) m_pCommandBars->RecalcFrameLayout();
}

// Answers the message a frame sends its bars while laying them out: the bar cuts a strip of its
// own height off the room in layout->rect, and the next bar sees what remains. A bar that is
// undocked or hidden takes nothing.
LRESULT CXTPCommandBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!layout || !IsDocked() || !(GetStyle() & WS_VISIBLE)) return 0;
  const int h = CalcHeight();
  RECT r = layout->rect;
  // With both alignment flags, or neither, the bar goes to the top.
  const bool bottom = (m_dwFlags & xtpFlagAlignBottom) && !(m_dwFlags & xtpFlagAlignTop);
  if (bottom) {
    // Clamped to the room left: with 10 pixels remaining and a height of 20 the bar gets 10, and
    // the rectangle never turns inside out.
    r.top = std::max(layout->rect.top, layout->rect.bottom - h);
    layout->rect.bottom = r.top;
  } else {
    r.bottom = std::min(layout->rect.bottom, layout->rect.top + h);
    layout->rect.top = r.bottom;
  }
  // Stacked bars add up their heights, while the widest of them sets the total width.
  layout->sizeTotal.cy += r.bottom - r.top;
  layout->sizeTotal.cx = std::max(layout->sizeTotal.cx, r.right - r.left);
  AfxRepositionWindow(layout, m_hWnd, &r);
  return 0;
}

// Works on a copy, so the caller may destroy hMenu afterwards, as CXTPCommandBars::SetMenu does.
// When the copy fails the present menu stays.
BOOL CXTPMenuBar::LoadMenu(HMENU hMenu) {
  HMENU copy = xtp::CopyMenu(hMenu);
  if (!copy) return FALSE;
  SetMenu(copy, true);
  Refresh();
  return TRUE;
}

// ---- the command bars ----

IMPLEMENT_DYNCREATE(CXTPCommandBars, CCmdTarget)

CXTPCommandBars::CXTPCommandBars() : m_pPaintManager(std::make_unique<CXTPPaintManager>()) {}

// The bar goes before m_pPaintManager, which it paints with: members are destroyed only after this
// body.
CXTPCommandBars::~CXTPCommandBars() {
  if (m_pMenuBar) {
    if (m_pMenuBar->GetSafeHwnd()) m_pMenuBar->DestroyWindow();
    delete m_pMenuBar;
  }
}

CXTPPaintManager* CXTPCommandBars::GetPaintManager() { return m_pPaintManager.get(); }

// Takes ownership of the manager given; null brings back a default one. The old manager lives
// until the end of the function, so the bar has its new painter before the old one is deleted.
void CXTPCommandBars::SetPaintManager(CXTPPaintManager* pPaintManager) {
  std::unique_ptr<CXTPPaintManager> old = std::move(m_pPaintManager);
  m_pPaintManager.reset(pPaintManager ? pPaintManager : new CXTPPaintManager);
  if (m_pMenuBar) m_pMenuBar->SetPainter(m_pPaintManager.get());
  RedrawCommandBars();
}

// Replaces any present bar. A missing site window or an invalid menu is refused before the present
// bar is touched; a failure after that leaves no bar.
CXTPMenuBar* CXTPCommandBars::CreateMenuBar(LPCTSTR lpszName, UINT nID, HMENU hMenu) {
  if (!m_pSite || !m_pSite->GetSafeHwnd() || !::IsMenu(hMenu)) return nullptr;
  if (m_pMenuBar) {
    if (m_pMenuBar->GetSafeHwnd()) m_pMenuBar->DestroyWindow();
    delete m_pMenuBar;
    m_pMenuBar = nullptr;
  }
  CXTPMenuBar* bar = CreateMenuBarObject();
  bar->SetCommandBars(this);
  bar->SetTitle(lpszName);
  bar->SetBarID(nID);
  CRect client;
  m_pSite->GetClientRect(&client);
  // The height of 20 is provisional: CalcHeight is asked below, once the menu is loaded.
  if (!bar->Create(m_pSite, CRect(0, 0, client.Width(), 20), XTP_IDW_MENUBAR,
                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS)) {
    delete bar;
    return nullptr;
  }
  bar->SetNotifyWindow(m_pSite->GetSafeHwnd());
  bar->SetPainter(m_pPaintManager.get());
  if (!bar->LoadMenu(hMenu)) {
    bar->DestroyWindow();
    delete bar;
    return nullptr;
  }
  // Stored before the layout is recalculated and only when every step has succeeded, so m_pMenuBar
  // never points to a half-made bar.
  m_pMenuBar = bar;
  const int h = bar->CalcHeight();
  bar->SetWindowPos(nullptr, 0, 0, client.Width(), h, SWP_NOZORDER | SWP_NOACTIVATE);
  RecalcFrameLayout();
  return bar;
}

CXTPMenuBar* CXTPCommandBars::SetMenu(LPCTSTR lpszName, UINT nID) {
  if (!m_pSite || !m_pSite->GetSafeHwnd()) return nullptr;
  if (nID == 0) {
    HMENU own = ::GetMenu(m_pSite->GetSafeHwnd());
    CXTPMenuBar* bar = CreateMenuBar(lpszName, nID, own);
    // The native menu is taken off only when the bar exists; on failure the window keeps it.
    if (bar) ::SetMenu(m_pSite->GetSafeHwnd(), nullptr);
    return bar;
  }
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCE(nID), RT_MENU);
  HMENU menu = ::LoadMenu(inst, MAKEINTRESOURCE(nID));
  CXTPMenuBar* bar = CreateMenuBar(lpszName, nID, menu);
  // The bar holds its own copy, so the loaded menu is destroyed whether or not the bar was made.
  if (menu) ::DestroyMenu(menu);
  return bar;
}

BOOL CXTPCommandBars::TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude,
                                     CWnd* pWndOwner, CXTPCommandBars* pCommandBars) {
  HMENU menu = pMenu ? pMenu->GetSafeHmenu() : nullptr;
  if (!::IsMenu(menu)) return FALSE;
  CWnd* owner = pWndOwner ? pWndOwner : pWnd;
  const HWND hOwner = owner ? owner->GetSafeHwnd() : nullptr;
  // One default painter for each thread, for callers without command bars; it outlives the call,
  // as options only points to it.
  thread_local CXTPPaintManager fallback;
  mfc::TrackMenuOptions options;
  options.painter = pCommandBars ? pCommandBars->GetPaintManager() : &fallback;
  options.exclude = rcExclude;
  const UINT cmd = mfc::TrackPopupMenuWith(menu, nFlags, x, y, hOwner, options);
  // With TPM_RETURNCMD the caller gets the command id itself and nothing is posted here.
  if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  // Posted rather than sent, so the command runs after this call returns. The owner may have been
  // destroyed while the menu was up, hence the IsWindow test.
  if (cmd && hOwner && ::IsWindow(hOwner)) ::PostMessage(hOwner, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return cmd != 0;
}

BOOL CXTPCommandBars::TrackPopupMenuEx(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWndOwner, LPCRECT rcExclude) {
  CWnd* owner = pWndOwner ? pWndOwner : m_pSite;
  return TrackPopupMenu(pMenu, nFlags, x, y, owner, rcExclude, owner, this);
}

// A hidden bar sees no keys, so Alt cannot open a menu the user does not see.
BOOL CXTPCommandBars::PreTranslateFrameMessage(MSG* pMsg) {
  if (!pMsg || !m_pMenuBar || !m_pMenuBar->GetSafeHwnd() || !m_pMenuBar->IsWindowVisible()) return FALSE;
  return m_pMenuBar->TranslateFrameMessage(pMsg);
}

void CXTPCommandBars::RecalcFrameLayout() {
  // The bars take their strips first, then the child with the last id gets the room they leave.
  if (m_pSite && m_pSite->GetSafeHwnd()) m_pSite->RepositionBars(0, 0xFFFF, 0xE900);
}

void CXTPCommandBars::RedrawCommandBars() {
  if (m_pMenuBar && m_pMenuBar->GetSafeHwnd()) {
    m_pMenuBar->Refresh();
    m_pMenuBar->Invalidate(TRUE);
  }
}

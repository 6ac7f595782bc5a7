// The menu-bar window: a row of a bar menu's items that runs their popups.
#include "menu_internal.h"

namespace mfc {
namespace {

// Shows a menu's top-level items in one row and turns clicks, mnemonics and Alt or F10 into runs
// of the menu loop. Layout refills items_ and layout_, which painting and hit-testing then read,
// so it must run after a change of menu, painter or width. Run hands control to menu::RunBarLoop,
// which calls back into SetLoopState so that the bar mirrors the loop's highlight, and tracking_
// is set meanwhile to keep the bar's own handlers out of the way.
constexpr const char kBarClass[] = "ZelvMenuBar";
using menu::LowerAscii;
using menu::MnemonicOf;

}  // namespace

IMPLEMENT_DYNAMIC(MenuBar, CWnd)

BEGIN_MESSAGE_MAP(MenuBar, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

MenuBar::MenuBar() = default;

MenuBar::~MenuBar() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (own_ && menu_ && ::IsMenu(menu_)) ::DestroyMenu(menu_);
}

BOOL MenuBar::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kBarClass;
  AfxRegisterClass(&wc);
  return CWnd::Create(kBarClass, "", style | WS_CHILD, rect, parent, id);
}

void MenuBar::SetMenu(HMENU menu, bool own) {
  // Setting the handle already held does not destroy it, so such a call can be used just to change
  // who owns the menu.
  if (own_ && menu_ && menu_ != menu && ::IsMenu(menu_)) ::DestroyMenu(menu_);
  menu_ = menu;
  own_ = own;
  hot_ = open_ = -1;
  Refresh();
}

void MenuBar::SetPainter(MenuPainter* painter) {
  painter_ = painter;
  Refresh();
}

MenuPainter* MenuBar::Painter() const { return painter_ ? painter_ : CurrentMenuPainter(); }

void MenuBar::SetNotifyWindow(HWND wnd) { notify_ = wnd; }

HWND MenuBar::NotifyWindow() const {
  if (notify_ && ::IsWindow(notify_)) return notify_;
  return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

void MenuBar::Layout() {
  items_ = ::IsMenu(menu_) ? MenuItems(menu_) : std::vector<MenuItemView>{};
  RECT c{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  // A memory DC is enough for measuring, so this also works before the window exists; the width
  // passed is then 0.
  HDC dc = ::CreateCompatibleDC(nullptr);
  MenuPainter* p = Painter();
  HGDIOBJ old = ::SelectObject(dc, p->Font());
  p->LayoutBar(dc, items_, c.right - c.left, &layout_);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
}

void MenuBar::Refresh() {
  Layout();
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int MenuBar::CalcHeight() {
  Layout();
  return layout_.height;
}

RECT MenuBar::ItemRect(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= layout_.items.size()) return RECT{0, 0, 0, 0};
  return layout_.items[static_cast<std::size_t>(index)];
}

int MenuBar::HitTest(POINT p) {
  // Both sizes are checked because the painter fills layout_.items on its own. Separators never
  // hit, grayed items do.
  for (std::size_t i = 0; i < layout_.items.size() && i < items_.size(); ++i)
    if (items_[i].Selectable() && ::PtInRect(&layout_.items[i], p)) return static_cast<int>(i);
  return -1;
}

void MenuBar::SetLoopState(int hot, int open, bool active) {
  if (hot == hot_ && open == open_ && active == active_) return;
  hot_ = hot;
  open_ = open;
  active_ = active;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

UINT MenuBar::Run(int item, bool openPopup, bool keyboard) {
  if (tracking_ || !::IsMenu(menu_)) return 0;
  Layout();  // the owner may have changed the menu since the last paint
  tracking_ = true;
  // Messages dispatched by the loop may destroy the bar, so both handles are taken first and
  // tracking_ is written only while the window still exists.
  const HWND self = m_hWnd;
  const HWND notify = NotifyWindow();
  const UINT cmd = menu::RunBarLoop(this, item, openPopup, keyboard);
  if (::IsWindow(self)) tracking_ = false;
  if (cmd && notify && ::IsWindow(notify)) ::PostMessage(notify, WM_COMMAND, cmd, 0);
  return cmd;
}

UINT MenuBar::EnterMenuMode(unsigned char mnemonic) {
  if (!m_hWnd || !::IsMenu(menu_)) return 0;
  Layout();
  if (mnemonic) {
    const char want = LowerAscii(mnemonic);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i].Selectable() || MnemonicOf(items_[i].text) != want) continue;
      // A command item on the bar needs no loop: it is posted directly, or answers 0 when grayed.
      // Popup items go through Run, which does its own posting.
      if (!(items_[i].flags & MF_POPUP)) {
        if (!items_[i].Enabled()) return 0;
        const UINT cmd = items_[i].id;
        if (HWND n = NotifyWindow()) ::PostMessage(n, WM_COMMAND, cmd, 0);
        return cmd;
      }
      return Run(static_cast<int>(i), true, true);
    }
    ::MessageBeep(0);
    return 0;
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Selectable()) return Run(static_cast<int>(i), false, true);
  return 0;
}

BOOL MenuBar::TranslateFrameMessage(const MSG* m) {
  if (!m || !m_hWnd || !::IsWindowVisible(m_hWnd) || tracking_) return FALSE;
  const bool repeat = (m->lParam & (1 << 30)) != 0;
  switch (m->message) {
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      // Remembers an Alt or F10 press until its release. Alt down then Alt up enters menu mode;
      // Alt down, F down, Alt up does not, because F resets the value to 0. Auto-repeat of the
      // same key keeps it.
      pendingAltVk_ = ((m->wParam == VK_MENU || m->wParam == VK_F10) && m->message == WM_SYSKEYDOWN && !repeat)
                          ? static_cast<UINT>(m->wParam)
                          : (repeat && pendingAltVk_ == m->wParam ? pendingAltVk_ : 0);
      if (m->wParam == VK_F10 && m->message == WM_SYSKEYDOWN) return TRUE;
      return FALSE;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      if (pendingAltVk_ && pendingAltVk_ == m->wParam) {
        pendingAltVk_ = 0;
        EnterMenuMode(0);
        return TRUE;
      }
      pendingAltVk_ = 0;
      return FALSE;
    case WM_SYSCHAR: {
      // Bit 29 says that Alt is held. Alt+Space is left alone because it belongs to the system
      // menu.
      if (!(m->lParam & (1 << 29)) || m->wParam == ' ') return FALSE;
      const unsigned char ch = static_cast<unsigned char>(m->wParam);
      Layout();
      const char want = LowerAscii(ch);
      for (const MenuItemView& it : items_)
        if (it.Selectable() && MnemonicOf(it.text) == want) {
          EnterMenuMode(ch);
          return TRUE;
        }
      return FALSE;
    }
    default: return FALSE;
  }
}

void MenuBar::OnPaint() {
  CPaintDC dc(this);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  MenuPainter* p = Painter();
  HGDIOBJ old = ::SelectObject(dc.m_hDC, p->Font());
  p->DrawBar(dc.m_hDC, c, items_, layout_, hot_, open_, active_ ? kMenuBarActive : 0);
  ::SelectObject(dc.m_hDC, old);
}

BOOL MenuBar::OnEraseBkgnd(CDC*) { return TRUE; }

void MenuBar::OnLButtonDown(UINT, CPoint point) {
  const int item = HitTest(POINT{point.x, point.y});
  if (item >= 0) Run(item, true, false);
}

void MenuBar::OnMouseMove(UINT, CPoint point) {
  // During a loop hot_ is set through SetLoopState; plain hover tracking would fight with it.
  if (tracking_) return;
  const int item = HitTest(POINT{point.x, point.y});
  if (item != hot_) {
    hot_ = item;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  // A leave request is used up once it fires, so every move asks again.
  TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&tme);
}

void MenuBar::OnMouseLeave() {
  if (tracking_ || hot_ < 0) return;
  hot_ = -1;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void MenuBar::OnSize(UINT, int, int) { Layout(); }

void MenuBar::OnDestroy() {
  if (tracking_) EndMenu();
  CWnd::OnDestroy();
}

void MenuBar::OnCaptureChanged(CWnd* wnd) {
  // The loop ignores a capture that moves to its own window and ends on any other.
  if (tracking_) menu::CancelLoop(wnd ? wnd->m_hWnd : nullptr);
}

}  // namespace mfc

// The popup-menu loop: popup windows of class "#32768", mouse and keyboard
// navigation, the owner's notifications, and its installation as the window
// layer's tracker (TrackPopupMenu, the system menu) and menu loader.
#include <algorithm>
#include <memory>

#include "mfc/afxapp.h"
#include "mfc/afxmenu.h"
#include "mfc/resource.h"
#include "menu_internal.h"

namespace mfc::menu {
namespace {

// Runs menus as a stack of levels: levels_[0] is the bar in bar mode or else the root popup, and
// each further entry is the sub-menu of the item marked open in the level below. RunPopup and
// RunBar both go through Begin, a first level, Pump and Finish. Pump takes the thread's messages
// and gives mouse and key input to handlers that move highlights, open or close levels, or set
// done_ and result_. The window procedure finds the running Loop through t_loop, which LoopScope
// sets for the length of the call.
constexpr UINT_PTR kOpenTimer = 0x4D31;
constexpr UINT kOpenDelay = 400;  // ms a sub-menu item is rested on before it opens
// Bounds the stack even for a menu that contains itself. The bar counts as a level, so bar mode
// has room for 31 popups.
constexpr std::size_t kMaxLevels = 32;

// One entry of the stack. items is a snapshot taken when the level opens, and hot and open are
// indexes into it, so a later change of the menu does not shift them.
struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;  // the popup; the bar's window for the bar level
  std::vector<MenuItemView> items;
  MenuPopupLayout layout;
  int hot = -1;
  int open = -1;  // the item whose level is open above this one
};

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

void EnsurePopupClass() {
  WNDCLASS wc{};
  if (::GetClassInfo(nullptr, WC_MENUPOPUP, &wc)) return;
  wc.style = CS_SAVEBITS | CS_DROPSHADOW | CS_DBLCLKS;
  wc.lpfnWndProc = &PopupProc;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_MENUPOPUP;
  ::RegisterClass(&wc);
}

bool IsMouse(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool IsNcMouse(UINT m) { return m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK; }
bool IsKey(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }


class Loop {
 public:
  Loop(HWND owner, UINT flags, MenuPainter* painter, MenuBar* bar)
      : owner_(owner), flags_(flags), painter_(painter ? painter : CurrentMenuPainter()), bar_(bar) {}

  UINT RunPopup(HMENU menu, int x, int y, const RECT* exclude) {
    // For the window's own system menu, WM_INITMENU and the root's WM_INITMENUPOPUP are left out
    // and the other notifications carry the system-menu mark.
    sysMenu_ = owner_ && (::GetWindowLong(owner_, GWL_STYLE) & WS_SYSMENU) && menu == ::GetSystemMenu(owner_, FALSE);
    Begin(TRUE, menu);
    // The handlers of the messages sent by Begin may have destroyed the owner or ended the loop.
    if (!Alive()) return Finish();
    if (!OpenLevel(menu, 0, nullptr, x, y, exclude)) return Finish();
    ::SetCapture(levels_[0].wnd);
    capture_ = levels_[0].wnd;
    Pump();
    return Finish();
  }

  UINT RunBar(int item, bool openPopup, bool keyboard) {
    HMENU menu = bar_->GetMenu();
    Begin(FALSE, menu);
    if (!Alive() || !::IsWindow(bar_->m_hWnd)) return Finish();
    Level bl;
    bl.menu = menu;
    bl.wnd = bar_->m_hWnd;
    bl.items = MenuItems(menu);
    levels_.push_back(std::move(bl));
    capture_ = bar_->m_hWnd;
    ::SetCapture(capture_);
    SetHot(0, item);
    if (openPopup && item >= 0) OpenBarItem(item, keyboard);
    // The button is already down when a click starts the loop. Recording the item lets its release
    // over a command item of the bar choose that item, without a second press.
    if (!keyboard) pressedBar_ = item;
    SyncBar();
    Pump();
    return Finish();
  }

  // Only marks the loop as ended. The windows stay until Pump returns and Finish closes them, so
  // this can be called from a window procedure or deep inside a handler.
  void Cancel() {
    done_ = true;
    result_ = 0;
  }
  void CaptureLost(HWND newCapture) {
    // A move to capture_ is the loop's own doing and must not end it.
    if (!done_ && newCapture != capture_) Cancel();
  }

  void Paint(HWND wnd, HDC dc) {
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      Level& l = levels_[i];
      if (l.wnd != wnd || IsBarLevel(i)) continue;
      HGDIOBJ old = ::SelectObject(dc, painter_->Font());
      painter_->DrawPopup(dc, l.items, l.layout, l.hot, l.open);
      ::SelectObject(dc, old);
    }
  }

  void OnTimer(HWND wnd) {
    ::KillTimer(wnd, kOpenTimer);
    // The timer was killed first, so it acts once. The highlight may have changed since it was
    // set, hence the new test that the item is an enabled popup not yet open. Nothing may use l
    // after OpenSub, since adding a level can move the vector's elements.
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      if (levels_[i].wnd != wnd || IsBarLevel(i)) continue;
      Level& l = levels_[i];
      if (l.hot >= 0 && l.open != l.hot && (l.items[static_cast<std::size_t>(l.hot)].flags & MF_POPUP) &&
          l.items[static_cast<std::size_t>(l.hot)].Enabled()) {
        CloseAbove(i);
        OpenSub(i, l.hot, false);
      }
      return;
    }
  }

  HWND Capture() const { return capture_; }

 private:
  bool Notify() const { return !(flags_ & TPM_NONOTIFY); }
  // Having no owner counts as alive; only an owner that has been destroyed ends the loop.
  bool Alive() const { return !done_ && (!owner_ || ::IsWindow(owner_)); }
  bool IsBarLevel(std::size_t i) const { return bar_ && i == 0; }
  std::size_t FirstPopup() const { return bar_ ? 1 : 0; }

  void Begin(BOOL popupMenu, HMENU menu) {
    ::GetCursorPos(&startPt_);
    if (Notify() && owner_) {
      ::SendMessage(owner_, WM_ENTERMENULOOP, popupMenu, 0);
      // The owner is tested again because its WM_ENTERMENULOOP handler may have destroyed it.
      if (!sysMenu_ && ::IsWindow(owner_)) ::SendMessage(owner_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
  }

  // Closes from the deepest popup down, so each WM_UNINITMENUPOPUP comes before the final
  // WM_MENUSELECT and WM_EXITMENULOOP. It also serves the early exits, where there may be no level
  // at all.
  UINT Finish() {
    while (levels_.size() > FirstPopup()) CloseTop();
    if (bar_) {
      levels_.clear();
      if (::IsWindow(bar_->m_hWnd)) bar_->SetLoopState(-1, -1, false);
    }
    done_ = true;
    // Matters in bar mode, where the bar still holds the capture; in popup mode closing the root
    // has already cleared capture_.
    if (capture_ && ::GetCapture() == capture_) {
      capture_ = nullptr;
      ::ReleaseCapture();
    }
    if (Notify() && owner_ && ::IsWindow(owner_)) {
      ::SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      if (::IsWindow(owner_)) ::SendMessage(owner_, WM_EXITMENULOOP, bar_ ? FALSE : TRUE, 0);
    }
    return result_;
  }

  // ---- levels ----

  RECT ScreenRectOf(std::size_t level, int item) const {
    const Level& l = levels_[level];
    RECT r{0, 0, 0, 0};
    if (IsBarLevel(level)) {
      r = bar_->ItemRect(item);
      POINT o{0, 0};
      ::ClientToScreen(bar_->m_hWnd, &o);
      ::OffsetRect(&r, o.x, o.y);
      return r;
    }
    if (item < 0 || static_cast<std::size_t>(item) >= l.layout.items.size()) return r;
    RECT w;
    ::GetWindowRect(l.wnd, &w);
    r = l.layout.items[static_cast<std::size_t>(item)];
    ::OffsetRect(&r, w.left, w.top);
    return r;
  }

  // Places a popup of size sz: root at (x, y) by the flags, a sub-menu beside
  // its item, a bar popup below its item.
  POINT Place(SIZE sz, std::size_t parentLevel, int parentItem, int x, int y, const RECT* exclude) const {
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    POINT p{x, y};
    if (levels_.empty() || (parentLevel == 0 && parentItem < 0)) {
      // The flags say which part of the popup lies on the point: with x = 500 and a width of 100,
      // centring gives a left edge of 450 and right alignment 400.
      if (flags_ & TPM_CENTERALIGN) p.x -= sz.cx / 2;
      else if (flags_ & TPM_RIGHTALIGN) p.x -= sz.cx;
      if (flags_ & TPM_VCENTERALIGN) p.y -= sz.cy / 2;
      else if (flags_ & TPM_BOTTOMALIGN) p.y -= sz.cy;
      // On a 1920-pixel screen a 200-wide popup at x = 1900 flips to 1700, ending at the point. A
      // centred or right-aligned one that overflows is pushed in to 1720 instead.
      if (p.x + sz.cx > sw) p.x = (flags_ & (TPM_CENTERALIGN | TPM_RIGHTALIGN)) ? sw - sz.cx : x - sz.cx;
      if (p.y + sz.cy > sh) p.y = (flags_ & (TPM_VCENTERALIGN | TPM_BOTTOMALIGN)) ? sh - sz.cy : y - sz.cy;
      if (exclude) {
        RECT r{p.x, p.y, p.x + sz.cx, p.y + sz.cy}, i;
        // Only y changes: the popup goes directly below the rectangle when it fits there,
        // otherwise directly above. With a bottom of 1000 on a 1080 screen, a height of 60 stays
        // below and a height of 100 goes above.
        if (::IntersectRect(&i, &r, exclude)) {
          p.y = exclude->bottom + sz.cy <= sh ? exclude->bottom : exclude->top - sz.cy;
        }
      }
    } else if (IsBarLevel(parentLevel)) {
      const RECT ir = ScreenRectOf(parentLevel, parentItem);
      p = POINT{ir.left, ir.bottom};
      if (p.y + sz.cy > sh) p.y = ir.top - sz.cy;
      if (p.x + sz.cx > sw) p.x = sw - sz.cx;
    } else {
      const RECT ir = ScreenRectOf(parentLevel, parentItem);
      RECT pr;
      ::GetWindowRect(levels_[parentLevel].wnd, &pr);
      // The first item's inset is subtracted so that the sub-menu's first row lines up with its
      // parent item: an item at 200 with an inset of 3 gives a popup top of 197. The inset is read
      // from the parent's layout.
      const int top = levels_[parentLevel].layout.items.empty() ? 0 : levels_[parentLevel].layout.items[0].top;
      p = POINT{pr.right - 3, ir.top - top};
      // The 3-pixel overlap is kept on the left side too: with the parent's left edge at 1800 and
      // a width of 200, the popup runs from 1603 to 1803.
      if (p.x + sz.cx > sw) p.x = pr.left - sz.cx + 3;
      if (p.y + sz.cy > sh) p.y = sh - sz.cy;
    }
    // Clamping to 0 comes last, so a popup larger than the screen keeps its top left corner
    // visible.
    if (p.x < 0) p.x = 0;
    if (p.y < 0) p.y = 0;
    return p;
  }

  // Adds one level on top of the stack, or returns false with the stack unchanged. parentItem is
  // null for the root; otherwise it names the item of the current top level that the popup belongs
  // to.
  bool OpenLevel(HMENU menu, int indexInParent, const int* parentItem, int x, int y, const RECT* exclude) {
    if (levels_.size() >= kMaxLevels || !::IsMenu(menu)) return false;
    const std::size_t parentLevel = levels_.empty() ? 0 : levels_.size() - 1;
    const bool root = levels_.empty();
    // Sent before the items are read, so the owner can still fill, gray or check them. Its handler
    // may also end the loop or destroy the menu, which is why both are tested afterwards.
    if (Notify() && owner_ && !(root && sysMenu_)) {
      ::SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                    MAKELPARAM(indexInParent, sysMenu_ ? TRUE : FALSE));
      if (!Alive() || !::IsMenu(menu)) return false;
    }
    Level l;
    l.menu = menu;
    l.items = MenuItems(menu);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, painter_->Font());
    painter_->LayoutPopup(dc, l.items, &l.layout);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    const POINT at = Place(l.layout.size, parentLevel, parentItem ? *parentItem : -1, x, y, exclude);
    EnsurePopupClass();
    HWND topOwner = owner_ ? ::GetAncestor(owner_, GA_ROOT) : nullptr;
    l.wnd = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_MENUPOPUP, "", WS_POPUP, at.x,
                             at.y, l.layout.size.cx, l.layout.size.cy, topOwner, nullptr, nullptr, nullptr);
    if (!l.wnd) return false;
    if (parentItem) levels_[parentLevel].open = *parentItem;
    // The level must be on the stack before the window is shown, because Paint looks levels up by
    // window and would draw nothing for an unknown one.
    levels_.push_back(std::move(l));
    ::SetWindowPos(levels_.back().wnd, HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (parentItem) Redraw(parentLevel);
    return true;
  }

  // The level leaves the stack before its window is destroyed and the owner is told, so code run
  // by those calls sees only the levels that remain. The bar level is never closed here.
  void CloseTop() {
    if (levels_.empty() || levels_.size() <= FirstPopup()) return;
    Level l = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty()) {
      levels_.back().open = -1;
      Redraw(levels_.size() - 1);
    }
    if (capture_ == l.wnd) {
      // The capture window goes last: hand the capture to the level below.
      capture_ = levels_.empty() ? nullptr : levels_.back().wnd;
      if (capture_) ::SetCapture(capture_);
    }
    if (::IsWindow(l.wnd)) ::DestroyWindow(l.wnd);
    if (Notify() && owner_ && ::IsWindow(owner_) && ::IsMenu(l.menu))
      ::SendMessage(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), sysMenu_ ? MF_SYSMENU << 16 : 0);
  }

  void CloseAbove(std::size_t level) {
    while (levels_.size() > level + 1) CloseTop();
  }

  void Redraw(std::size_t level) {
    if (level >= levels_.size()) return;
    if (IsBarLevel(level)) {
      SyncBar();
      return;
    }
    ::InvalidateRect(levels_[level].wnd, nullptr, FALSE);
  }

  void SyncBar() {
    if (!bar_ || levels_.empty()) return;
    bar_->SetLoopState(levels_[0].hot, levels_[0].open, true);
  }

  // Opens the sub-menu of item of level; with selectFirst its first item is highlighted.
  void OpenSub(std::size_t level, int item, bool selectFirst) {
    Level& l = levels_[level];
    if (item < 0 || static_cast<std::size_t>(item) >= l.items.size()) return;
    const MenuItemView& it = l.items[static_cast<std::size_t>(item)];
    if (!(it.flags & MF_POPUP) || !it.Enabled() || !it.sub) return;
    ::KillTimer(l.wnd, kOpenTimer);
    const int parent = item;
    // parent is a local copy because OpenLevel grows the vector; l and it must not be used after
    // this call. On failure the item stays highlighted with nothing open.
    if (!OpenLevel(it.sub, item, &parent, 0, 0, nullptr)) return;
    if (selectFirst) SetHot(levels_.size() - 1, NextSelectable(levels_.back(), -1, +1));
  }

  // Replaces whatever is open under the bar by the popup of item. A command item is only
  // highlighted.
  void OpenBarItem(int item, bool selectFirst) {
    CloseAbove(0);
    SetHot(0, item);
    const MenuItemView* it = ItemOf(0, item);
    if (it && (it->flags & MF_POPUP)) OpenSub(0, item, selectFirst);
    dropped_ = true;  // moving along the bar now opens each popup
    SyncBar();
  }

  const MenuItemView* ItemOf(std::size_t level, int item) const {
    if (level >= levels_.size() || item < 0 || static_cast<std::size_t>(item) >= levels_[level].items.size())
      return nullptr;
    return &levels_[level].items[static_cast<std::size_t>(item)];
  }

  // item must be -1 or a valid index of the level. An unchanged highlight returns early, so the
  // owner hears of each change once; removing the highlight repaints but sends nothing.
  void SetHot(std::size_t level, int item) {
    Level& l = levels_[level];
    if (l.hot == item) return;
    l.hot = item;
    Redraw(level);
    if (item < 0 || !Notify() || !owner_) return;
    const MenuItemView& it = l.items[static_cast<std::size_t>(item)];
    // Popup items have no command id, so they are reported by index with MF_POPUP. A checked
    // command 32771 gives 32771 in the low word and MF_CHECKED | MF_HILITE in the high word.
    UINT f = (it.flags & ~(MF_POPUP | MF_SYSMENU)) | MF_HILITE;
    if (it.flags & MF_POPUP) f |= MF_POPUP;
    if (sysMenu_) f |= MF_SYSMENU;
    const UINT idOrIndex = (it.flags & MF_POPUP) ? static_cast<UINT>(item) : it.id;
    ::SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(idOrIndex, f & 0xFFFF), reinterpret_cast<LPARAM>(l.menu));
  }

  // Walks from `from` in direction step, wrapping at both ends, and gives -1 when no item can be
  // selected. With 4 items, -1 stepping +1 starts at 0, 4 stepping -1 starts at 3, and 3 stepping
  // +1 goes back to 0.
  static int NextSelectable(const Level& l, int from, int step) {
    const int n = static_cast<int>(l.items.size());
    if (!n) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
      i = ((i + step) % n + n) % n;
      if (i < 0) i += n;
      if (l.items[static_cast<std::size_t>(i)].Selectable()) return i;
    }
    return -1;
  }

  void Choose(std::size_t level, int item) {
    const MenuItemView* it = ItemOf(level, item);
    // Grayed items stop here, so neither Enter nor a release on one closes the menu.
    if (!it || !it->Selectable() || !it->Enabled()) return;
    if (it->flags & MF_POPUP) {
      if (levels_[level].open != item) {
        CloseAbove(level);
        if (IsBarLevel(level)) OpenBarItem(item, true);
        else OpenSub(level, item, true);
      }
      return;
    }
    // The popups are still open at this point; the id is returned by Finish after it has closed
    // them.
    result_ = it->id;
    done_ = true;
  }

  // ---- input ----

  // The level and item under a screen point; false when over no menu.
  bool HitTest(POINT pt, std::size_t* level, int* item) const {
    // Goes from the deepest level down because a sub-menu overlaps its parent. A point on a frame,
    // a separator or an empty part of the bar is still inside the menus, with item -1, so a press
    // there does not close them.
    for (std::size_t k = levels_.size(); k-- > 0;) {
      const Level& l = levels_[k];
      if (IsBarLevel(k)) {
        RECT br;
        ::GetWindowRect(l.wnd, &br);
        if (!::PtInRect(&br, pt)) continue;
        POINT c = pt;
        ::ScreenToClient(l.wnd, &c);
        *level = k;
        *item = bar_->HitTest(c);
        return true;
      }
      RECT wr;
      ::GetWindowRect(l.wnd, &wr);
      if (!::PtInRect(&wr, pt)) continue;
      *level = k;
      *item = -1;
      for (std::size_t i = 0; i < l.layout.items.size(); ++i) {
        RECT r = l.layout.items[i];
        ::OffsetRect(&r, wr.left, wr.top);
        if (::PtInRect(&r, pt) && l.items[i].Selectable()) *item = static_cast<int>(i);
      }
      return true;
    }
    return false;
  }

  // Asked only for releases; a press of any button goes to ButtonDown.
  bool ButtonAllowed(UINT msg) const {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK) return true;
    if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK) return (flags_ & TPM_RIGHTBUTTON) != 0;
    return false;
  }

  void MouseMove(POINT pt) {
    // One real move from the starting point is enough for good; mouse messages at the same
    // position do not count.
    if (pt.x != startPt_.x || pt.y != startPt_.y) moved_ = true;
    std::size_t level = 0;
    int item = -1;
    if (!HitTest(pt, &level, &item)) {
      // Off the menus: the deepest popup loses its highlight unless its sub-menu is open.
      if (!levels_.empty() && levels_.size() > FirstPopup()) {
        Level& top = levels_.back();
        if (top.open < 0) SetHot(levels_.size() - 1, -1);
      }
      return;
    }
    if (IsBarLevel(level)) {
      // In keyboard mode with no popup opened yet, moving over the bar only shifts the highlight;
      // otherwise it switches popups.
      const bool menuShown = levels_.size() > 1 || pressedBar_ >= 0 || dropped_;
      if (item >= 0 && item != levels_[0].hot) {
        if (menuShown) OpenBarItem(item, false);
        else SetHot(0, item);
        // The pressed item follows the pointer, so dragging from a title to a command item and
        // releasing there chooses it.
        if (pressedBar_ >= 0) pressedBar_ = item;
      }
      return;
    }
    Level& l = levels_[level];
    if (item == l.hot) return;
    // Over a frame or separator the highlight stays while its sub-menu is open, so the parent item
    // still shows where that sub-menu came from.
    if (item >= 0 || l.open < 0) SetHot(level, item);
    if (item < 0) return;
    // A sub-menu closes as soon as another item is entered; only opening waits for the timer.
    if (l.open >= 0 && l.open != item) CloseAbove(level);
    const MenuItemView& it = l.items[static_cast<std::size_t>(item)];
    // Setting the same timer id again restarts it, so the 400 ms count from the latest item
    // entered. Other items kill it, or a rest begun earlier would still fire.
    if ((it.flags & MF_POPUP) && it.Enabled() && l.open != item) ::SetTimer(l.wnd, kOpenTimer, kOpenDelay, nullptr);
    else ::KillTimer(l.wnd, kOpenTimer);
  }

  void ButtonDown(const MSG& m) {
    pressed_ = true;
    std::size_t level = 0;
    int item = -1;
    if (!HitTest(m.pt, &level, &item)) {
      // Mouse messages are not dispatched by Pump, so the press that closes the menus does not
      // reach the window under it.
      Cancel();
      return;
    }
    if (IsBarLevel(level)) {
      if (item < 0) return;
      if (levels_.size() > 1 && levels_[0].open == item) {
        Cancel();  // a press on the open popup's title closes the menus
        return;
      }
      pressedBar_ = item;
      OpenBarItem(item, false);
      return;
    }
    if (item < 0) return;
    SetHot(level, item);
    const MenuItemView& it = levels_[level].items[static_cast<std::size_t>(item)];
    if ((it.flags & MF_POPUP) && levels_[level].open != item) {
      CloseAbove(level);
      OpenSub(level, item, false);
    }
  }

  void ButtonUp(const MSG& m) {
    // When a press opens a popup under the pointer and the button is let go without moving, both
    // flags are false and the release is ignored. The bar relies on pressedBar_ instead.
    const bool counts = moved_ || pressed_;
    std::size_t level = 0;
    int item = -1;
    if (!HitTest(m.pt, &level, &item) || item < 0) return;
    if (IsBarLevel(level)) {
      const MenuItemView* it = ItemOf(0, item);
      if (it && !(it->flags & MF_POPUP) && pressedBar_ == item) Choose(0, item);
      return;
    }
    if (!counts) return;
    const MenuItemView& it = levels_[level].items[static_cast<std::size_t>(item)];
    if (it.flags & MF_POPUP) {
      if (levels_[level].open != item) {
        CloseAbove(level);
        OpenSub(level, item, false);
      }
      return;
    }
    Choose(level, item);
  }

  // Works with m.pt, which is in screen coordinates, so it does not matter which window the
  // message was addressed to. The second press of a double click counts as a press, and non-client
  // messages match no case and are dropped.
  void Mouse(const MSG& m) {
    switch (m.message) {
      case WM_MOUSEMOVE: MouseMove(m.pt); break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        ButtonDown(m);
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        if (ButtonAllowed(m.message)) ButtonUp(m);
        break;
      default: break;
    }
  }

  // The level keys act on: the deepest popup, or the bar without one.
  std::size_t KeyLevel() const { return levels_.size() - 1; }

  // Key releases match neither branch and are swallowed, so the focus window does not see them
  // while the menus are up.
  void Key(MSG& m) {
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      KeyDown(m);
      return;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      Character(static_cast<unsigned>(m.wParam));
      return;
    }
  }

  void KeyDown(MSG& m) {
    const std::size_t k = KeyLevel();
    Level& l = levels_[k];
    const bool onBar = IsBarLevel(k);
    switch (m.wParam) {
      case VK_MENU:
      case VK_F10: Cancel(); return;
      case VK_ESCAPE:
        // One level back: a sub-menu closes, a bar popup closes to the bar.
        if (!onBar && k > 0) {
          CloseTop();
          // Back on the bar alone, Left and Right only move the highlight again until a popup is
          // opened.
          if (bar_ && levels_.size() == 1) dropped_ = false;
        } else {
          Cancel();
        }
        return;
      case VK_UP:
      case VK_DOWN: {
        if (onBar) {
          OpenBarItem(l.hot, true);
          return;
        }
        // With nothing highlighted, Up starts from the item count. Starting from -1 would miss the
        // last item: with 4 items, one step back from -1 wraps to 2, while from 4 it gives 3.
        SetHot(k, NextSelectable(l, l.hot < 0 && m.wParam == VK_UP ? static_cast<int>(l.items.size()) : l.hot,
                                 m.wParam == VK_DOWN ? +1 : -1));
        return;
      }
      case VK_HOME:
      case VK_END:
        if (onBar) return;
        SetHot(k, NextSelectable(l, m.wParam == VK_HOME ? -1 : static_cast<int>(l.items.size()),
                                 m.wParam == VK_HOME ? +1 : -1));
        return;
      case VK_RIGHT: {
        if (onBar) {
          if (dropped_) OpenBarItem(NextSelectable(l, l.hot, +1), true);
          else SetHot(0, NextSelectable(l, l.hot, +1));
          return;
        }
        const MenuItemView* it = ItemOf(k, l.hot);
        if (it && (it->flags & MF_POPUP) && it->Enabled()) {
          OpenSub(k, l.hot, true);
          return;
        }
        // On an item without a sub-menu to open, Right goes on to the next bar item, even from a
        // nested sub-menu; a plain popup menu ignores the key.
        if (bar_) OpenBarItem(NextSelectable(levels_[0], levels_[0].hot, +1), true);
        return;
      }
      case VK_LEFT: {
        if (onBar) {
          if (dropped_) OpenBarItem(NextSelectable(l, l.hot, -1), true);
          else SetHot(0, NextSelectable(l, l.hot, -1));
          return;
        }
        // Left closes a nested sub-menu; only from the first popup does it go to the previous bar
        // item.
        if (k > FirstPopup()) {
          CloseTop();
          return;
        }
        if (bar_) OpenBarItem(NextSelectable(levels_[0], levels_[0].hot, -1), true);
        return;
      }
      case VK_RETURN:
        if (l.hot >= 0) Choose(k, l.hot);
        return;
      default:
        ::TranslateMessage(&m);  // characters for the mnemonics
        return;
    }
  }

  void Character(unsigned ch) {
    // Control characters and values from 0x80 up are ignored without a beep and without asking the
    // owner.
    if (ch < 0x20 || ch >= 0x80) return;
    const std::size_t k = KeyLevel();
    Level& l = levels_[k];
    const char want = LowerAscii(ch);
    std::vector<int> matches;
    for (std::size_t i = 0; i < l.items.size(); ++i)
      if (l.items[i].Selectable() && MnemonicOf(l.items[i].text) == want) matches.push_back(static_cast<int>(i));
    if (matches.size() == 1) {
      SetHot(k, matches[0]);
      if (l.items[static_cast<std::size_t>(matches[0])].Enabled()) Choose(k, matches[0]);
      return;
    }
    if (matches.size() > 1) {
      // Picks the first match after the highlight, else the first of all: with matches 1, 4 and 6,
      // a highlight on 4 goes to 6 and one on 6 back to 1. Nothing is chosen until Enter.
      int next = matches[0];
      for (int i : matches)
        if (i > l.hot) {
          next = i;
          break;
        }
      SetHot(k, next);
      return;
    }
    const LRESULT r = owner_ ? ::SendMessage(owner_, WM_MENUCHAR,
                                             MAKEWPARAM(ch, IsBarLevel(k) ? 0 : MF_POPUP) |
                                                 (sysMenu_ ? MAKEWPARAM(0, MF_SYSMENU) : 0),
                                             reinterpret_cast<LPARAM>(l.menu))
                             : 0;
    // The owner's handler may have ended the loop or closed this level.
    if (done_ || levels_.size() <= k) return;
    // The low word is read as signed, so 0xFFFF becomes -1, which ItemOf refuses.
    const int item = static_cast<short>(LOWORD(static_cast<DWORD>(r)));
    switch (HIWORD(static_cast<DWORD>(r))) {
      case MNC_CLOSE: Cancel(); break;
      case MNC_EXECUTE: Choose(k, item); break;
      case MNC_SELECT:
        if (ItemOf(k, item)) SetHot(k, item);
        break;
      default: ::MessageBeep(0); break;
    }
  }

  void Pump() {
    // Limits WM_ENTERIDLE to one for each stretch in which the queue is empty; the next message
    // allows another.
    bool idleSent = false;
    while (!done_) {
      // The handlers index the top level without a check of their own, KeyLevel above all, so an
      // empty stack must end the loop here.
      if (!Alive() || levels_.empty()) {
        Cancel();
        break;
      }
      MSG m;
      if (!::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!idleSent && Notify() && owner_)
          ::SendMessage(owner_, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(levels_.back().wnd));
        idleSent = true;
        if (done_) break;
        if (!ModalIdle()) Cancel();
        continue;
      }
      idleSent = false;
      // PM_REMOVE has taken the message off the queue, so it is posted again for the message loop
      // outside.
      if (m.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(m.wParam));
        Cancel();
        break;
      }
      if (IsMouse(m.message) || IsNcMouse(m.message)) {
        if (m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL) continue;
        Mouse(m);
        continue;
      }
      if (IsKey(m.message)) {
        Key(m);
        continue;
      }
      // Paint and timer messages of the popups also pass here and reach PopupProc, so the delayed
      // opening depends on this dispatch.
      if (!AfxPreTranslateMessage(&m)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
      }
    }
  }

  HWND owner_;
  UINT flags_;
  MenuPainter* painter_;
  MenuBar* bar_;
  std::vector<Level> levels_;
  // The root popup, or the bar's window in bar mode; sub-menus do not take the capture.
  HWND capture_ = nullptr;
  bool sysMenu_ = false;
  bool done_ = false;
  UINT result_ = 0;
  POINT startPt_{0, 0};
  bool moved_ = false;
  bool pressed_ = false;
  bool dropped_ = false;  // bar mode: a popup was opened, so moving along the bar opens popups
  int pressedBar_ = -1;
};

// Points to a Loop on the stack of the running call and owns nothing. Being thread-local, it lets
// each thread run one loop of its own.
thread_local Loop* t_loop = nullptr;

// Resetting to null is enough because the entry points refuse to start while t_loop is set, so
// there is no outer loop to restore.
struct LoopScope {
  explicit LoopScope(Loop* l) { t_loop = l; }
  ~LoopScope() { t_loop = nullptr; }
};

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(h, &ps);
      if (t_loop) t_loop->Paint(h, dc);
      ::EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (wp == kOpenTimer && t_loop) t_loop->OnTimer(h);
      return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CANCELMODE:
      if (t_loop) t_loop->Cancel();
      return 0;
    case WM_CAPTURECHANGED:
      // Only the window recorded as the capture holder may end the loop; CloseTop changes capture_
      // before destroying that window, so closing it is not taken for a loss.
      if (t_loop && t_loop->Capture() == h) t_loop->CaptureLost(reinterpret_cast<HWND>(lp));
      return 0;
    case WM_ACTIVATEAPP:
      if (!wp && t_loop) t_loop->Cancel();
      return 0;
    default: return ::DefWindowProc(h, msg, wp, lp);
  }
}

std::uint32_t Tracker(HMENU menu, UINT flags, int x, int y, HWND owner) {
  TrackMenuOptions o;
  return TrackPopupMenuWith(menu, flags, x, y, owner, o);
}

HMENU Loader(HINSTANCE module, LPCTSTR name) {
  std::string error;
  HMENU m = LoadMenuTemplate(module, name, &error);
  // The start of the error text selects the last-error code, so the wording "no resource" in the
  // template loader's message must be kept in step with this test.
  if (!m) {
    ::OutputDebugString(("menu: " + error + "\n").c_str());
    ::SetLastError(error.rfind("no resource", 0) == 0 ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_DATA);
  }
  return m;
}


}  // namespace

void CancelLoop(HWND newCapture) {
  if (t_loop) t_loop->CaptureLost(newCapture);
}

UINT RunBarLoop(MenuBar* bar, int item, bool openPopup, bool keyboard) {
  if (t_loop || !bar || !::IsWindow(bar->m_hWnd) || !::IsMenu(bar->GetMenu())) return 0;
  // With flags 0 the owner is notified throughout, and releases of the right button choose
  // nothing.
  Loop loop(bar->NotifyWindow(), 0, bar->Painter(), bar);
  LoopScope scope(&loop);
  return loop.RunBar(item, openPopup, keyboard);
}

}  // namespace mfc::menu

using namespace mfc::menu;

std::vector<mfc::MenuItemView> mfc::MenuItems(HMENU menu) {
  std::vector<MenuItemView> out;
  const int n = ::GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    MenuItemView v;
    const UINT st = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    v.sub = ::GetSubMenu(menu, i);
    // For a popup the high byte of GetMenuState is the sub-menu's item count, not flags. A grayed
    // popup of 5 items gives 0x0511, and the mask leaves 0x11.
    v.flags = v.sub ? ((st & 0xFF) | MF_POPUP) : (st & 0xFFFF);
    v.id = v.sub ? 0 : ::GetMenuItemID(menu, i);
    if (!(v.flags & MF_SEPARATOR)) {
      // Longer item texts are cut to what fits in the buffer with its final NUL.
      char buf[512];
      const int len = ::GetMenuString(menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
      std::string text(buf, static_cast<std::size_t>(len > 0 ? len : 0));
      const std::size_t tab = text.find('\t');
      if (tab != std::string::npos) {
        v.accel = text.substr(tab + 1);
        text.resize(tab);
      }
      v.text = std::move(text);
    }
    out.push_back(std::move(v));
  }
  return out;
}

UINT mfc::TrackPopupMenuWith(HMENU menu, UINT flags, int x, int y, HWND owner, const TrackMenuOptions& o) {
  if (t_loop || !::IsMenu(menu) || (owner && !::IsWindow(owner))) return 0;
  // Lets a drag or another capture holder stop before the menu takes the mouse.
  if (HWND cap = ::GetCapture()) ::SendMessage(cap, WM_CANCELMODE, 0, 0);
  Loop loop(owner, flags, o.painter, nullptr);
  LoopScope scope(&loop);
  return loop.RunPopup(menu, x, y, o.exclude);
}

bool mfc::IsMenuLoopActive() { return t_loop != nullptr; }

void mfc::menu::InstallMenus() {
  SetPopupMenuTracker(&Tracker);
  SetMenuLoader(&Loader);
}

// Returns as soon as the loop is marked; the popups close when control gets back to Pump.
BOOL EndMenu() {
  if (!t_loop) return FALSE;
  t_loop->Cancel();
  return TRUE;
}

// Menus on screen: the popup-menu loop behind TrackPopupMenu(Ex) and the
// system menu, its replaceable painter, and the menu-bar window.
//
// The loop (one per thread at a time; a second TrackPopupMenu inside it
// answers 0). Popups are top-level core windows of class "#32768"
// (WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, shown without activation);
// the focus stays where it was and the loop holds the mouse capture. It takes
// every message of the thread itself:
// - mouse input goes to the menus (screen positions): moving highlights,
//   resting on a sub-menu item for 400 ms opens it (a press opens it at
//   once), releasing a button over an enabled command chooses it (the right
//   button too with TPM_RIGHTBUTTON; the release of the press that opened
//   the menu counts only once the mouse moved or was pressed again), a press
//   outside every menu closes the loop and is eaten;
// - keys go to the menus: Up/Down/Home/End move the highlight (separators are
//   skipped, grayed items can be highlighted but not chosen), Right opens a
//   sub-menu (on the bar: the next popup), Left closes one (on the bar: the
//   previous popup), Enter opens or chooses, Escape closes one level, Alt or
//   F10 ends the loop; a character chooses the item with that mnemonic ("&x",
//   case-insensitive; several: the highlight cycles over them), else
//   WM_MENUCHAR asks the owner (MNC_IGNORE beeps, MNC_CLOSE ends,
//   MNC_EXECUTE chooses, MNC_SELECT highlights the item of LOWORD);
// - every other message goes through the thread's PreTranslateMessage, then
//   is translated and dispatched (thread messages included); WM_QUIT ends
//   the loop and stays pending; losing the capture, WM_CANCELMODE, the
//   application losing activation, the owner going away, EndMenu, or a test
//   script with no step left end it with nothing chosen.
// The owner gets, unless TPM_NONOTIFY: WM_ENTERMENULOOP (wParam TRUE for a
// popup menu), WM_INITMENU (the bar or the popup, not for the system menu,
// which the window layer initialises), WM_INITMENUPOPUP for each popup as it
// opens (lParam MAKELONG(index, system menu)), WM_MENUSELECT for each
// highlight (MAKEWPARAM(id or index, flags | MF_HILITE [| MF_POPUP]
// [| MF_SYSMENU]), the menu) and MAKEWPARAM(0, 0xFFFF), 0 when the menus
// close, WM_UNINITMENUPOPUP for each popup as it closes, WM_EXITMENULOOP.
// Then TrackPopupMenu posts WM_COMMAND(id) to the owner after the popup has
// closed, or returns the id with TPM_RETURNCMD (the system menu's choice
// becomes WM_SYSCOMMAND).
//
// Placement: TPM_LEFTALIGN / CENTERALIGN / RIGHTALIGN and TPM_TOPALIGN /
// VCENTERALIGN / BOTTOMALIGN place the popup at (x, y); a popup that would
// leave the screen is flipped to the other side of the point (or moved in);
// a sub-menu opens at the right edge of its parent level, level with its
// item, or at the left when there is no room; a popup of the bar opens below
// its item (above when there is no room).
#pragma once
#include <string>
#include <vector>

#include "mfc/afxdlg.h"

inline constexpr const char WC_MENUPOPUP[] = "#32768";
constexpr UINT MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3;
// Ends the calling thread's menu loop (nothing chosen).
BOOL EndMenu();

namespace mfc {

// One item as a painter sees it.
struct MenuItemView {
  UINT id = 0;         // command id (0 for popups and separators)
  UINT flags = 0;      // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_DEFAULT, MF_HELP ...
  HMENU sub = nullptr;  // the sub-menu of a popup item
  std::string text;    // GBK, with its '&' marks, before the tab
  std::string accel;   // the text after a tab ("Ctrl+O"), empty without one
  bool Selectable() const { return !(flags & MF_SEPARATOR); }
  bool Enabled() const { return !(flags & (MF_GRAYED | MF_DISABLED)); }
};

// The items of a menu as views.
std::vector<MenuItemView> MenuItems(HMENU menu);

// Item states handed to the painter.
constexpr UINT kMenuItemHot = 0x1;     // highlighted
constexpr UINT kMenuItemOpen = 0x2;    // its popup is open
constexpr UINT kMenuBarActive = 0x4;   // the bar is in menu mode (keyboard or popup open)

struct MenuPopupLayout {
  SIZE size{0, 0};          // the popup window's size
  std::vector<RECT> items;  // each item's rectangle, window coordinates
};
struct MenuBarLayout {
  int height = 0;
  std::vector<RECT> items;  // client coordinates of the bar window
};

// Draws popups and the bar. The loop and the bar call it with a DC whose
// font is Font(); a replacement (a skin) overrides what it needs.
class MenuPainter {
 public:
  virtual ~MenuPainter() = default;
  // The font of the items (not owned by the caller).
  virtual HFONT Font();
  virtual void LayoutPopup(HDC dc, const std::vector<MenuItemView>& items, MenuPopupLayout* out);
  // The whole popup (frame, background and items); hot is the highlighted
  // item (-1 none), open the item whose sub-menu is shown (-1 none).
  virtual void DrawPopup(HDC dc, const std::vector<MenuItemView>& items, const MenuPopupLayout& layout, int hot,
                         int open);
  // The items left to right from the bar's left edge, one row.
  virtual void LayoutBar(HDC dc, const std::vector<MenuItemView>& items, int width, MenuBarLayout* out);
  // The bar's client area: state kMenuBarActive while in menu mode; hot as
  // above; open: the item whose popup is shown.
  virtual void DrawBar(HDC dc, const RECT& client, const std::vector<MenuItemView>& items,
                       const MenuBarLayout& layout, int hot, int open, UINT state);
};

// The classic painter (system colours, the menu font); never null.
MenuPainter* ClassicMenuPainter();
// The painter of menus that are given none (null: the classic one);
// returns the previous one. The caller keeps ownership.
MenuPainter* SetMenuPainter(MenuPainter* painter);
MenuPainter* CurrentMenuPainter();

struct TrackMenuOptions {
  MenuPainter* painter = nullptr;  // null: the current painter
  const RECT* exclude = nullptr;   // screen rectangle the popup must not cover
};
// The loop of TrackPopupMenu with a painter: returns the chosen command (0
// none); never sends WM_COMMAND itself.
UINT TrackPopupMenuWith(HMENU menu, UINT flags, int x, int y, HWND owner, const TrackMenuOptions& options);
// Whether a menu loop runs on this thread.
bool IsMenuLoopActive();


// ---- the menu-bar window ----
// A child window (class "ZelvMenuBar") that shows the items of a menu bar
// in one row and runs the popups under them. Clicking a popup item opens it
// and enters the loop in bar mode (moving over another item switches
// popups; Left and Right go along the bar); clicking a command item of the
// bar chooses it. EnterMenuMode starts the keyboard mode (what Alt or F10
// do in a frame): the first item (or the one with the mnemonic) is
// highlighted, or its popup opened. The chosen command is posted as
// WM_COMMAND to the notify window (the parent unless set) after the menus
// close. The bar does not own the menu unless told to.
class MenuBar : public CWnd {
  DECLARE_DYNAMIC(MenuBar)
 public:
  MenuBar();
  ~MenuBar() override;

  BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);
  void SetMenu(HMENU menu, bool own = false);
  HMENU GetMenu() const { return menu_; }
  void SetPainter(MenuPainter* painter);  // null: the current painter
  MenuPainter* Painter() const;
  void SetNotifyWindow(HWND wnd);
  HWND NotifyWindow() const;
  // The height the bar needs for its width (one row).
  int CalcHeight();
  // The rectangle of item i (client coordinates); empty when out of range.
  RECT ItemRect(int index);
  // The item under a client point, -1 none.
  int HitTest(POINT client);
  // Keyboard menu mode: with a mnemonic character, opens that item's popup
  // (or chooses its command); with 0, highlights the first item. Returns
  // when the menus close; the chosen command (0 none), also posted.
  UINT EnterMenuMode(unsigned char mnemonic = 0);
  // Whether an Alt/F10 key message or an Alt+letter should start menu mode;
  // starts it and answers TRUE when so (for the frame's PreTranslateMessage).
  BOOL TranslateFrameMessage(const MSG* msg);
  // Redraws with the current items (after the menu changed).
  void Refresh();

  // The loop's view of the bar.
  int HotItem() const { return hot_; }
  int OpenItem() const { return open_; }
  void SetLoopState(int hot, int open, bool active);

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

 private:
  UINT Run(int item, bool openPopup, bool keyboard);
  void Layout();
  HMENU menu_ = nullptr;
  bool own_ = false;
  MenuPainter* painter_ = nullptr;
  HWND notify_ = nullptr;
  std::vector<MenuItemView> items_;
  MenuBarLayout layout_;
  int hot_ = -1;
  int open_ = -1;
  bool active_ = false;
  bool tracking_ = false;
  UINT pendingAltVk_ = 0;
};

}  // namespace mfc

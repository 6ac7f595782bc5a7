// CWnd's default message handlers: each hands its message to Default();
// control colours, owner draw and measure and the scroll bars are offered
// to the control first (reflection), and the end of the non-client area
// also ends the window object (main window, subclassing, PostNcDestroy).
#include "mfc/afxapp.h"
#include "wnd_internal.h"

// ---- CWnd: default handlers ----

void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
// The parameters have no names because Default() takes none of them: it works from the message
// being handled, so an override that passes changed arguments to the base class changes nothing.
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnChildActivate() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
// The result is the answer to WM_CREATE, where -1 makes the window's creation fail.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT r = 0;
  // The test is on the call's result, not on r, so a control that answers but leaves r at 0 still
  // ends the message here with a null brush.
  if (pWnd && pWnd->SendChildNotifyLastMsg(&r)) return reinterpret_cast<HBRUSH>(r);  // the control answered
  return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnDeadChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  // For a menu, hwndItem holds a menu handle and not a window, so there is no control to reflect
  // to.
  if (dis && dis->CtlType != ODT_MENU && ReflectLastMsg(dis->hwndItem)) return;
  Default();
}
void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar* sb) {
  // sb is null when the window's own scroll bar sent the message. The cast adjusts no address, so
  // it relies on CWnd lying at the very start of CScrollBar.
  if (sb && reinterpret_cast<CWnd*>(sb)->SendChildNotifyLastMsg()) return;
  Default();
}
BOOL CWnd::OnHelpInfo(HELPINFO*) {
  // A child goes straight to Default(); the system's default handling of WM_HELP passes it to the
  // parent, so the request climbs to a window that isn't a child.
  if (!(GetStyle() & WS_CHILD)) {
    // The main window answers; before there is one (a login dialog) the
    // window itself, whose commands go on as any of its commands do.
    CWnd* main = AfxGetMainWnd();
    CWnd* to = main && main->GetSafeHwnd() ? main : this;
    // GetKeyState is negative while a key is down, so only help asked for without Shift, Ctrl or
    // Alt becomes a command; Shift+F1, for example, goes to Default().
    if (::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
      to->SendMessage(WM_COMMAND, ID_HELP);
      return TRUE;
    }
  }
  return static_cast<BOOL>(Default());
}
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) {
  if (mis && mis->CtlType != ODT_MENU) {
    // WM_MEASUREITEM carries the control's ID but no window handle, so the control is looked up
    // among this window's children; if none is found, Default() answers.
    CWnd* c = GetDlgItem(static_cast<int>(mis->CtlID));
    if (c && c->SendChildNotifyLastMsg()) return;
  }
  Default();
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcDestroy() {
  if (CWinThread* th = AfxGetThread()) {
    // Both thread pointers are cleared if they point here, since PostNcDestroy may delete the
    // object and would leave them dangling.
    if (th->m_pMainWnd == this) {
      AfxPostQuitMessage(0);  // the main window's end ends the thread's loop
      th->m_pMainWnd = nullptr;
    }
    if (th->m_pActiveWnd == this) th->m_pActiveWnd = nullptr;
  }
  // Kept in a local because Detach() empties m_hWnd, and the handle is still needed after it.
  const HWND h = m_hWnd;
  const WNDPROC now = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(h, GWLP_WNDPROC));
  Default();
  // The old procedure is put back only if AfxWndProc was installed both before and after
  // Default(). If other code has subclassed on top, or Default() has already changed the
  // procedure, it is left alone.
  if (now == &AfxWndProc && reinterpret_cast<WNDPROC>(::GetWindowLongPtr(h, GWLP_WNDPROC)) == now && *GetSuperWndProcAddr())
    ::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*GetSuperWndProcAddr()));
  Detach();
  // This must stay last: overrides of PostNcDestroy commonly do "delete this", so no member may be
  // touched afterwards. When the call is deferred, it isn't made here.
  if (!mfc::wnd::DeferPostNcDestroy(h, this)) PostNcDestroy();
}
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseLeave() { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnNcRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
// An override must call this or use BeginPaint itself; otherwise the update region stays invalid
// and WM_PAINT keeps coming.
void CWnd::OnPaint() { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar* sb) {
  if (sb && reinterpret_cast<CWnd*>(sb)->SendChildNotifyLastMsg()) return;
  Default();
}
// The system's default handling sends WM_SIZE and WM_MOVE from here, so an override that skips it
// also silences OnSize and OnMove.
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }

// The frame of a floating container: a captioned top-level window holding
// one tabbed container; moving it shows where its panes would dock, and a
// release there docks them. Shared by the container's and the manager's
// sources inside the toolkit.
#pragma once
#include <vector>

#include "mfc/afxctl_win.h"
#include "mfc/afxdlg.h"
#include "xtp/XTPDockingPane.h"

class CXTPDockingPaneMiniWnd : public CWnd {
 public:
  CXTPDockingPaneMiniWnd(CXTPDockingPaneManager* pManager, CXTPDockingPaneTabbedContainer* pContainer)
      : m_pManager(pManager), m_pContainer(pContainer) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return m_pManager->Guarded(this, message, wParam, lParam);
  }
  LRESULT BaseWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // The next move goes on with a drag begun on a docked caption: the place
  // under the pointer counts from its start.
  void GoOnDragging() { m_bCarried = true; }

  // Tab and Shift+Tab in a pane's fields move among them as they do while
  // the pane is docked in a dialog (no dialog sees the keys of a frame of
  // its own): the next field takes the focus, selected whole when it is an
  // edit. A control that wants Tab keeps it.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_TAB || !pMsg->hwnd || !::IsChild(m_hWnd, pMsg->hwnd))
      return CWnd::PreTranslateMessage(pMsg);
    const UINT code = static_cast<UINT>(::SendMessage(pMsg->hwnd, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(pMsg)));
    if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) return CWnd::PreTranslateMessage(pMsg);
    HWND focus = ::GetFocus();
    HWND next = ::GetNextDlgTabItem(m_hWnd, focus, ::GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE);
    if (next && ::IsWindow(next)) {
      if (::SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessage(next, EM_SETSEL, 0, -1);
      if (::IsWindow(next)) ::SetFocus(next);
    }
    return TRUE;
  }

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (m_pContainer->GetSafeHwnd()) m_pContainer->MoveWindow(0, 0, cx, cy);
  }
  // The frame's close button closes its panes, each as its own action.
  afx_msg void OnClose() {
    const std::vector<CXTPDockingPane*> panes = m_pContainer->GetPanes();
    for (CXTPDockingPane* p : panes) m_pManager->ClosePane(p);
  }
  // A right click on the caption is the panes' own, as on a docked caption:
  // the site hears of the shown pane and its container (no system menu).
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point) {
    const bool mouse = point != CPoint(-1, -1);
    CXTPDockingPane* shown = m_pContainer->GetSelected();
    if (mouse && shown && SendMessage(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCAPTION) {
      XTP_DOCKINGPANE_CLICK click{shown, m_pContainer, point};
      m_pManager->Notify(XTP_DPN_CONTEXTMENU, reinterpret_cast<LPARAM>(&click));
      return;
    }
    CWnd::OnContextMenu(pWnd, point);
  }
  // A double click on the caption docks the panes back.
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
    if (nHitTest != HTCAPTION) return CWnd::OnNcLButtonDblClk(nHitTest, point);
    const std::vector<CXTPDockingPane*> panes = m_pContainer->GetPanes();
    for (CXTPDockingPane* p : panes) m_pManager->ToggleDocking(p);
  }
  // Moved with the button held, the frame shows where a release would dock
  // its panes; a release there docks them. A move ended otherwise (Escape,
  // Enter, a lost capture: the button still down) docks nothing.
  afx_msg LRESULT OnEnterSizeMove(WPARAM, LPARAM) {
    m_bDropping = ::GetKeyState(VK_LBUTTON) < 0;
    m_drop = XTP_DOCKINGPANE_DROP{};
    // A drag carried over from a docked caption has moved already; a press
    // on this frame's own caption has not (a click docks nothing).
    if (m_bDropping && m_bCarried) Track();
    m_bCarried = false;
    return 0;
  }
  afx_msg LRESULT OnMovingFrame(WPARAM, LPARAM) {
    if (m_bDropping) Track();
    return TRUE;
  }
  void Track() {
    const DWORD pos = ::GetMessagePos();
    const CPoint pt(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
    m_drop = m_pManager->DropPlaceAt(pt, m_pContainer);
    m_pManager->ShowDropOutline(m_drop.rcScreen);
  }
  afx_msg LRESULT OnExitSizeMove(WPARAM, LPARAM) {
    const XTP_DOCKINGPANE_DROP drop = m_drop;
    const bool released = m_bDropping && ::GetKeyState(VK_LBUTTON) >= 0;
    m_bDropping = false;
    m_drop = XTP_DOCKINGPANE_DROP{};
    m_pManager->ShowDropOutline(CRect(0, 0, 0, 0));
    // This frame may be gone once its panes have docked.
    if (released && drop.kind != xtpPaneDropNone) m_pManager->DropPanes(m_pContainer, drop);
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  CXTPDockingPaneManager* m_pManager;
  CXTPDockingPaneTabbedContainer* m_pContainer;
  bool m_bDropping = false;
  bool m_bCarried = false;
  XTP_DOCKINGPANE_DROP m_drop;
};

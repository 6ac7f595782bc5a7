// The scroll-bar control ("ScrollBar"), the up-down control
// ("msctls_updown32") and the tooltip ("tooltips_class32"), and CScrollBar,
// CSpinButtonCtrl, CToolTipCtrl.
//
// ScrollBar:
// - SBS_VERT or SBS_HORZ; SBS_LEFTALIGN / SBS_RIGHTALIGN (vertical) and
//   SBS_TOPALIGN / SBS_BOTTOMALIGN (horizontal) give the bar the standard
//   width (SM_CXVSCROLL / SM_CYHSCROLL) at that edge of the creation
//   rectangle. Range 0..100, page 0, position 0 at first.
// - The mouse (WM_VSCROLL or WM_HSCROLL to the parent, lParam the bar): an
//   arrow SB_LINEUP/SB_LINEDOWN, the shaft SB_PAGEUP/SB_PAGEDOWN, both
//   repeated while held (first after 400 ms, then every 100 ms); the thumb
//   SB_THUMBTRACK with the tracked position while it moves and
//   SB_THUMBPOSITION at its release; SB_ENDSCROLL after every release. The
//   bar never moves its own position: the parent answers with SetScrollPos.
//   Keys: arrows, Page Up/Down, Home (SB_TOP), End (SB_BOTTOM).
// - WM_GETDLGCODE: DLGC_WANTARROWS.
//
// Up-down:
// - Range UDM_SETRANGE (MAKELONG(upper, lower)) / UDM_SETRANGE32 (lower,
//   upper), 100 .. 0 at first (the upper end is what the up arrow moves to);
//   UDM_SETPOS (lParam MAKELONG(pos, 0)) / UDM_SETPOS32 clamp to the range
//   and return the previous position; UDM_GETPOS gives MAKELONG(pos, 0), or
//   with UDS_SETBUDDYINT the buddy's number (MAKELONG(pos, 1) when the text
//   is not a number).
// - A click on an arrow, repeated while held (first after 400 ms, then every
//   100 ms, by the UDM_SETACCEL steps): UDN_DELTAPOS (WM_NOTIFY, NMUPDOWN
//   with the position and the proposed step; a nonzero answer vetoes the
//   step); then the position moves (past an end it wraps with UDS_WRAP, else
//   stops there); then, with UDS_SETBUDDYINT, the buddy's text; then
//   WM_VSCROLL (WM_HSCROLL with UDS_HORZ) SB_THUMBPOSITION with the position
//   to the parent. The release sends SB_ENDSCROLL.
// - Buddy: UDM_SETBUDDY / UDM_GETBUDDY; UDS_AUTOBUDDY takes the previous
//   sibling at creation; UDS_ALIGNRIGHT / UDS_ALIGNLEFT put the control at
//   that side of the buddy, as high as it, and narrow the buddy by its width.
//
// Tooltip:
// - A popup owned by the window given at creation, never activated, shown
//   with its text in the info colours below the pointer. Tools: TTM_ADDTOOL,
//   TTM_DELTOOL, TTM_NEWTOOLRECT, TTM_UPDATETIPTEXT, TTM_GETTOOLINFO,
//   TTM_SETTOOLINFO, TTM_GETTOOLCOUNT, TTM_ENUMTOOLS, TTM_HITTEST,
//   TTM_GETTEXT; a tool is a rectangle of a window (uId an id) or a whole
//   window (TTF_IDISHWND, uId the window); its text is a string, a string id
//   of hinst's resources, or LPSTR_TEXTCALLBACK (TTN_GETDISPINFO to the
//   tool's window).
// - The owner relays the mouse messages of its windows (TTM_RELAYEVENT). A
//   pointer that rests over a tool shows the tip after the initial delay; a
//   tip hides after the auto-pop delay, when the pointer leaves the tool, on
//   a button press (the tool stays quiet until the pointer leaves it) and on
//   TTM_POP; moving to another tool while one shows takes the reshow delay.
//   TTN_SHOW goes to the tool's window before a tip shows, TTN_POP when it
//   hides. TTM_ACTIVATE FALSE hides the tip and stops it.
// - Delays (TTM_SETDELAYTIME): initial = the double-click time, auto-pop 10
//   times it, reshow a fifth of it; TTDT_AUTOMATIC sets all three from one.
#pragma once
#include "mfc/afxctl_base.h"
#include "mfc/afxwin.h"

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  CScrollBar() = default;
  ~CScrollBar() override = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(BOOL bShow = TRUE);
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH);
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
  int GetScrollLimit();
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  CSpinButtonCtrl() = default;
  ~CSpinButtonCtrl() override = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL SetAccel(int nAccel, UDACCEL* pAccel);
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
  int SetBase(int nBase);
  UINT GetBase() const;
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  int SetPos(int nPos);
  int GetPos() const;
  int SetPos32(int nPos);
  int GetPos32(LPBOOL lpbError = nullptr) const;
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  DWORD GetRange() const;
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const;
};

class CToolInfo : public TOOLINFOA {
 public:
  TCHAR szText[256];
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  CToolTipCtrl() = default;
  ~CToolTipCtrl() override = default;
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwStyle = 0, DWORD dwStyleEx = 0);

  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  BOOL GetToolInfo(CToolInfo& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolInfo(LPTOOLINFO lpToolInfo);
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const;
  int GetDelayTime(DWORD dwDuration) const;
  void SetDelayTime(UINT nDelay);
  void SetDelayTime(DWORD dwDuration, int iTime);
  COLORREF GetTipBkColor() const;
  void SetTipBkColor(COLORREF clr);
  COLORREF GetTipTextColor() const;
  void SetTipTextColor(COLORREF clr);
  int GetMaxTipWidth() const;
  int SetMaxTipWidth(int iWidth);
  void GetMargin(LPRECT lprc) const;
  void SetMargin(LPRECT lprc);

  void Activate(BOOL bActivate);
  // nIDTool 0: the tool is the window pWnd itself (TTF_IDISHWND).
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  BOOL HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const;
  void RelayEvent(LPMSG lpMsg);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void Update();
  void Pop();
};

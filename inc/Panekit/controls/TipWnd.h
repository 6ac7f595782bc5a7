// A hover tip for a window: the owner calls Show with the mouse position,
// a title and a text as the mouse moves; when the mouse then rests at the
// same screen point for the delay (500 ms by default) a popup with a title
// band and the text lines ("\r\n" between them) shows next to the point. It
// hides when the mouse moves more than 2 pixels, a button is pressed (the
// press goes on to the owner) or any key is pressed in the thread. One tip
// is visible at a time across all instances of the thread.
#pragma once
#include "mfc/afxwin.h"

class CTipWnd : public CWnd {
 public:
  CTipWnd();
  ~CTipWnd() override;

  static void Initialise();
  virtual BOOL Create(CWnd* pParent);
  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void Enable(int bEnable) { m_bEnabled = bEnable; }
  int IsOn() const { return m_bEnabled; }
  void SetCenterTitle(int bCenter) { m_bCenterTitle = bCenter; }
  void SetDblClick(int bDblClick) { m_bDblClick = bDblClick; }
  void SetPositionUp(int bUp) { m_bPositionUp = bUp; }
  void SetOffset(long x, long y) { m_ptOffset = CPoint(static_cast<int>(x), static_cast<int>(y)); }
  void SetOffset(CPoint pt) { m_ptOffset = pt; }
  static void SetDelay(short nDelay) { _delay = nDelay; }

  // point: the parent's client coordinates.
  void Show(CPoint point, CString& strTitle, CString& strText);
  void Hide();
  static LRESULT CALLBACK KeyboardHookCallback(int nCode, WPARAM wParam, LPARAM lParam);
  static BOOL RegisterWnd();

  COLORREF m_crTitle;
  COLORREF m_crBack;
  COLORREF m_crText;
  COLORREF m_crFrame;
  CFont* m_pFont = nullptr;
  // Deleted with the tip.
  CObject* m_pOwned = nullptr;
  // Set before Create: the window is 50 % opaque.
  int m_bTranslucent = 0;

  int GetLineHeight() const { return m_nLineHeight; }
  CRect GetHotRect() const { return m_rcHot; }
  CPoint GetPoint() const { return m_point; }
  UINT GetTimerId() const { return m_nTimer; }

  static int _registered;
  static HHOOK _hookProc;
  static short _count;
  static short _delay;
  static CTipWnd* _current;

 protected:
  void Display();
  // Hide, kill the timer, release the capture, clear _current and the
  // double-click flag.
  void HideSteps();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  DECLARE_MESSAGE_MAP()

  CWnd* m_pParent = nullptr;
  CString m_strTitle;
  CString m_strText;
  CPoint m_ptOffset{10, 5};
  CRect m_rcHot{0, 0, 0, 0};
  CPoint m_point{0, 0};
  int m_bCreated = 0;
  int m_bEnabled = 0;
  int m_bCenterTitle = 0;
  UINT m_nTimer = 0;
  int m_nLineHeight = 0;
  int m_bDblClick = 0;
  int m_bPositionUp = 0;
};

// One line of large text shown over the screen for two seconds in a
// borderless, topmost popup whose white pixels are transparent (a colour
// key), so only the text shows. Create it once, then call Show with a
// rectangle and a text whenever something is to be announced; a Show while
// shown restarts the period.
#pragma once
#include "mfc/afxwin.h"

class CCommScreenWnd : public CWnd {
 public:
  CCommScreenWnd();
  ~CCommScreenWnd() override;

  // Creates the popup once, owned by pOwner's window; the created flag.
  int Create(CWnd* pOwner);
  // Once: records font, colour and owner, creates the window if needed and
  // makes it topmost without showing it.
  void Init(CWnd* pOwner, CFont* pFont, COLORREF crText);
  // A non-empty rectangle places and shows the window there (without
  // activation); the text is stored and the period (re)started.
  void Show(CRect rect, CString strText);
  void Hide();
  // The text's extent in the font; (0, 0) without one.
  CSize GetRectSize(CString strText);
  virtual void OnDraw(CDC* pDC);
  void DrawScreenText(CDC* pDC, const CString& strText);
  // Registers the "ScreenWnd" class (done by every constructor).
  static BOOL RegisterWnd();

  int GetDisplayTime() const { return m_nDisplayTime; }
  const CString& GetText() const { return m_strText; }
  CFont* GetTextFont() const { return m_pFont; }
  COLORREF GetTextColor() const { return m_crText; }
  int IsCreated() const { return m_bCreated; }
  int IsInitialised() const { return m_bInit; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

  int m_nDisplayTime;
  CString m_strText;
  int m_bCreated;
  CWnd* m_pOwner;
  int m_bInit;
  CFont* m_pFont;
  COLORREF m_crText;
};

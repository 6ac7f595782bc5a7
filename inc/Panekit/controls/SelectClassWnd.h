// The class-and-code chooser: a code field (an edit, CSelecClassCodeEdit, or
// a combo box, CSelecClassCodeCombo) opens on a click a small popup grid of
// category buttons (CSelectClassWnd of CClassButton entries) right under
// itself. The owner supplies the buttons and a click callback; the popup lays
// the buttons out, highlights the one under the mouse, reports button-downs
// to the callback and hides when the mouse leaves it. The edit also selects
// its whole text on a plain click (press and release at the same x).
#pragma once
#include <vector>

#include "Panekit/image/DIBLite.h"
#include "common/CommControls.h"
#include "mfc/afxctl_scroll.h"

class CSelectClassWnd;

class CClassButton {
 public:
  CClassButton() = default;
  CClassButton(WORD nID, LPCTSTR lpszCaption, DWORD dwData = 0) : m_nID(nID), m_strCaption(lpszCaption), m_dwData(dwData) {}
  CClassButton(const CClassButton& o) : m_nID(o.m_nID), m_rect(o.m_rect), m_strCaption(o.m_strCaption), m_dwData(o.m_dwData) {}
  CClassButton& operator=(const CClassButton& o) {
    m_nID = o.m_nID;
    m_rect = o.m_rect;
    m_strCaption = o.m_strCaption;
    m_dwData = o.m_dwData;
    return *this;
  }
  virtual ~CClassButton() = default;

  // One button in its rectangle moved in by 1: the owner's scheme gives the
  // font (4), text colour (14) and fill (23 hot, 25 at rest).
  void OnDraw(CDC* pDC, BOOL bHot);

  WORD m_nID = 0;
  RECT m_rect{0, 0, 0, 0};
  CString m_strCaption;
  DWORD m_dwData = 0;
  CSelectClassWnd* m_pOwner = nullptr;
};

class CSelectClassWnd : public CWnd {
 public:
  // (popup, callback data, mouse flags, x, y in popup client coordinates).
  using ClickCallback = void (*)(CSelectClassWnd* pWnd, void* pData, UINT nFlags, int x, int y);

  CSelectClassWnd();
  ~CSelectClassWnd() override;

  // Once: a tool-window child of pParent (the desktop for the fields) with
  // control id 998, and its vertical scroll bar. The created flag.
  int Create(CRect rect, CWnd* pParent);
  void AddButton(CClassButton* pButton);
  void SetButtons(std::vector<CClassButton>& buttons);
  void ClearAllButton();
  // Lays the buttons out over the client area. A column count or row
  // height below 1 lays out nothing.
  void CalcSize();
  void SetScroller();
  // Loads two bitmap resources into the two images (kept, not drawn).
  void SetImage(UINT nBitmap1, UINT nBitmap2);
  virtual void OnDraw(CDC* pDC);
  static BOOL RegisterWnd();

  ClickCallback m_pfnClick = nullptr;
  int m_bCreated = 0;
  void* m_pCallbackData = nullptr;
  unsigned m_nColumns = 3;
  unsigned m_nRows = 3;
  int m_nColumnWidth = 43;
  int m_nRowHeight = 33;
  std::vector<CClassButton> m_buttons;
  CDIBLite m_image1;
  CDIBLite m_image2;
  CScrollBar m_scrollBar;
  int m_bTrack = 1;
  UINT m_nBitmap1 = 0;
  UINT m_nBitmap2 = 0;
  int m_nHot = -1;
  CColorFontSetting* m_pColorFontSetting = nullptr;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeaveMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnMouseHoverMsg(WPARAM, LPARAM);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Shows a field's popup right under the field (when a callback is set).
// The edit base: a press and release at the same x select the whole text.
class CSelectClassEditBase : public CCommEdit {
  DECLARE_DYNAMIC(CSelectClassEditBase)
 public:
  CSelectClassEditBase() = default;
  ~CSelectClassEditBase() override = default;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnReflectedNothing() {}
  DECLARE_MESSAGE_MAP()

  int m_nDownX = 0;
};

class CSelecClassCodeEdit : public CSelectClassEditBase {
  DECLARE_DYNAMIC(CSelecClassCodeEdit)
 public:
  CSelecClassCodeEdit() = default;
  ~CSelecClassCodeEdit() override = default;
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;

  CSelectClassWnd m_wndSelect;

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()
};

class CSelecClassCodeCombo : public CCommComboBox {
  DECLARE_DYNAMIC(CSelecClassCodeCombo)
 public:
  CSelecClassCodeCombo() = default;
  ~CSelecClassCodeCombo() override = default;

  CSelectClassWnd m_wndSelect;
  int m_bTrack = 1;

 protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeaveMsg(WPARAM, LPARAM);
  afx_msg void OnReflectedNothing() {}
  DECLARE_MESSAGE_MAP()
};

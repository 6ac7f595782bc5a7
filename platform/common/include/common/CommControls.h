// The skinned controls the widget library derives from: edit, combo box,
// list, up-down and tree, each a standard control (through the toolkit's
// shape where there is one) with the colour scheme of CCommControl. Without
// a scheme each looks like its base.
//
// Colours (scheme indexes): fields kClrEditBk with kClrEditText, read-only
// or disabled fields kClrFace with kClrText / kClrDisabledText; borders
// kClrEditBorder, kClrEditBorderHot while hovered or focused; lists and
// trees kClrWindowBk with kClrWindowText; buttons kClrButtonBk,
// kClrPressedBk while pressed, glyphs kClrText.
#pragma once
#include "common/CommControl.h"
#include "xtp/XTPControls.h"

class CCommEdit : public CXTPMaskEdit, public CCommControl {
  DECLARE_DYNAMIC(CCommEdit)
 public:
  CCommEdit();
  explicit CCommEdit(CColorFontSetting* pSetting);
  ~CCommEdit() override;

  // The reflected colour question: sets the DC's colours from the scheme
  // and returns the field's brush (system colours without a scheme).
  virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  BOOL IsHover() const { return m_bHover; }

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnNcPaint();
  DECLARE_MESSAGE_MAP()

  // Paints the non-client border in the scheme (a border style only).
  void DrawBorder();
  HBRUSH Brush(COLORREF c);

  CBrush m_brBack;
  COLORREF m_crBrush = CLR_INVALID;
  BOOL m_bHover = FALSE;
  BOOL m_bTracking = FALSE;
};

class CCommComboBox : public CXTPComboBox, public CCommControl {
  DECLARE_DYNAMIC(CCommComboBox)
 public:
  CCommComboBox();
  explicit CCommComboBox(CColorFontSetting* pSetting);
  ~CCommComboBox() override;

  // The reflected colour question of the field and the list.
  virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 protected:
  void DrawFlatFrame(CDC* pDC, const CRect& rcClient, const CRect& rcButton, BOOL bHot, BOOL bDropped) override;
  // The colour question of the edit child.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  HBRUSH FieldColors(CDC* pDC);

  CBrush m_brBack;
  COLORREF m_crBrush = CLR_INVALID;
};

class CCommListCtrl : public CListCtrl, public CCommControl {
  DECLARE_DYNAMIC(CCommListCtrl)
 public:
  CCommListCtrl() = default;
  explicit CCommListCtrl(CColorFontSetting* pSetting) : CCommControl(pSetting) {}
  ~CCommListCtrl() override = default;
  // Stores the scheme and gives the list its colours.
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;

 protected:
  void PreSubclassWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
  void ApplyColors();
};

class CCommSpinButtonCtrl : public CSpinButtonCtrl, public CCommControl {
  DECLARE_DYNAMIC(CCommSpinButtonCtrl)
 public:
  CCommSpinButtonCtrl() = default;
  explicit CCommSpinButtonCtrl(CColorFontSetting* pSetting) : CCommControl(pSetting) {}
  ~CCommSpinButtonCtrl() override = default;

 protected:
  // With a scheme the two arrow buttons are painted in it.
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

  int m_nPressed = 0;  // 1 the up (or right) arrow, 2 the down (or left) arrow
};

class CCommTreeCtrl : public CXTPTreeCtrl, public CCommControl {
  DECLARE_DYNAMIC(CCommTreeCtrl)
 public:
  CCommTreeCtrl() = default;
  explicit CCommTreeCtrl(CColorFontSetting* pSetting) : CCommControl(pSetting) {}
  ~CCommTreeCtrl() override = default;

  // Fills the tree (a subclass's; the base adds nothing).
  virtual void BuildTree() {}
  // The item under the cursor (null for none); *pPoint the client point.
  HTREEITEM OnRClick(CPoint* pPoint);
  void OnSetColorFontSeting(CColorFontSetting* pSetting) override;

 protected:
  void PreSubclassWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
  void ApplyColors();
};

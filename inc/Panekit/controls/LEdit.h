// Three small controls on plain bases.
//
// CLEdit: an edit without a border of its own that draws a coloured frame
// around itself on its parent's surface (the edit class paints with the
// parent's clipping), in one colour pair each for the normal, mouse-over,
// focused and disabled states, with margins between text and frame and a
// font of its own. A parent with WS_CLIPCHILDREN defeats the frame.
// CVEdit: an edit whose text is centred vertically by a larger non-client
// area, with its own font and colours.
// CImageStatic: a static that paints one image of an image list.
#pragma once
#include "mfc/afxctl_button.h"
#include "mfc/afxctl_edit.h"

class CLEdit : public CEdit {
  DECLARE_DYNAMIC(CLEdit)
 public:
  CLEdit();
  ~CLEdit() override;

  void SetTextColor(COLORREF cr);
  // Background and shadow colour (the brush is made again).
  void SetBkColor(COLORREF cr);
  void SetLeftTopMarginShadowColor(COLORREF cr);
  void SetFontName(CString strFace, BYTE nCharSet = DEFAULT_CHARSET);
  // Tenths of a point.
  void SetFontSize(int nSize);
  // Points (stored as tenths of a point).
  void SetFontSizePt(int nPoints);
  // Pixels (stored as pixels x 6).
  void SetFontSizePx(int nPixels);
  void SetFontStyle(int bBold, int bItalic, int bUnderline);
  void SetBorderWidth(unsigned nWidth);
  void SetNormalFrameColor(COLORREF crInner, COLORREF crOuter);
  void SetOverFrameColor(COLORREF crInner, COLORREF crOuter);
  void SetFocusFrameColor(COLORREF crInner, COLORREF crOuter);
  void SetDisableFrameColor(COLORREF crInner, COLORREF crOuter);
  void SetNewMargins(unsigned nLeft, unsigned nTop, unsigned nRight, unsigned nBottom);
  void SetTextVCenter();

  // The reflected colour question: draws the frame and answers the colours.
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void DrawEditFrame();

  int GetFontSize() const { return m_nFontSize; }
  CFont* GetEditFont() const { return m_pFont; }
  BOOL IsHovered() const { return m_bHover; }
  BOOL IsFocused() const { return m_bFocus; }
  CRect GetMargins() const { return CRect(m_nMarginLeft, m_nMarginTop, m_nMarginRight, m_nMarginBottom); }

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void SetFontHelper();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnSetFocusReflect();
  afx_msg void OnKillFocusReflect();
  DECLARE_MESSAGE_MAP()

  int m_nFontSize;
  COLORREF m_crText;
  COLORREF m_crBk;
  int m_bItalic;
  int m_bBold;
  int m_bUnderline;
  int m_bFocus;
  int m_bHover;
  CString m_strFaceName;
  CBrush m_brBk;
  CFont* m_pFont;
  BYTE m_nCharSet;
  unsigned m_nBorderWidth;
  COLORREF m_crNormalInner, m_crNormalOuter;
  COLORREF m_crOverInner, m_crOverOuter;
  COLORREF m_crFocusInner, m_crFocusOuter;
  COLORREF m_crDisableInner, m_crDisableOuter;
  COLORREF m_crShadow;
  unsigned m_nMarginLeft, m_nMarginTop, m_nMarginRight, m_nMarginBottom;
};

class CVEdit : public CEdit {
  DECLARE_DYNAMIC(CVEdit)
 public:
  CVEdit();
  ~CVEdit() override;

  // Size in tenths of a point.
  void SetNewFont(int nSize, CString strFace);
  void SetFontStyle(int bBold, int bItalic, int bUnderline);
  void SetTextColor(COLORREF cr);
  void SetBkColor(COLORREF cr);

  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void DrawBkAndFrame();
  CFont* GetEditFont() const { return m_pFont; }

 protected:
  void PreSubclassWindow() override;
  void SetFontHelper();
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  DECLARE_MESSAGE_MAP()

  CFont* m_pFont;
  int m_nFontSize;
  CString m_strFaceName;
  COLORREF m_crText;
  COLORREF m_crBk;
  int m_bItalic;
  int m_bBold;
  int m_bUnderline;
  CBrush m_brBk;
};

class CImageStatic : public CStatic {
 public:
  CImageStatic() = default;
  ~CImageStatic() override = default;

  int m_nImageIndex = 0;
  CImageList* m_pImageList = nullptr;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

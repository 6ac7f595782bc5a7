// CHeaderToolbar: a tool bar used as a banner at the top of a window. It
// keeps the banner's appearance settings (gradient colours, caption with its
// font, colour and shadow colour, placements, a background picture loaded
// from a bitmap file) and asks its parent to repaint the banner's area when
// one of them changes. It paints only its non-client frame (the bar's
// borders, unless removed) and no background or caption of its own: whoever
// shows the banner draws it from the settings.
#pragma once
#include "mfc/afxctl_bars.h"

class CHeaderToolbar : public CToolBar {
  DECLARE_DYNAMIC(CHeaderToolbar)
 public:
  CHeaderToolbar();
  ~CHeaderToolbar() override;

  // Setters that store and then repaint the banner's area in the parent.
  void SetDrawRect(CRect rc);
  void SetGradient(BOOL bGradient);
  void SetGradientStartColor(COLORREF cr);
  void SetGradientEndColor(COLORREF cr);
  void SetWindowTextA(CString strCaption);
  // An empty name is ignored (nothing is repainted).
  void SetFont(CString strFontName);
  using CToolBar::SetFont;
  void SetFontSize(int nSize);
  void SetTextCol(COLORREF cr);
  void SetTextShadowCol(COLORREF cr);
  void SetPlaceMent(int nPlacement);
  void SetPicturePlaceMent(int nPlacement);
  void SetRemoveBorder(BOOL bRemove);
  // Setters without a repaint.
  void SetStrech(BOOL bStretch);
  void SetVAlign(int nAlign);

  // The caption (this too repaints the banner's area).
  void GetWindowTextA(CString& strCaption);
  BOOL GetStrech() const { return m_bStretch; }
  BOOL GetRemoveBorder() const { return m_bRemoveBorder; }

  // The other settings, for whoever draws the banner.
  COLORREF GetGradientStartColor() const { return m_crGradientStart; }
  COLORREF GetGradientEndColor() const { return m_crGradientEnd; }
  BOOL GetGradient() const { return m_bGradient; }
  CBrush* GetStartBrush() { return &m_brStart; }
  const CString& GetFontName() const { return m_strFontName; }
  int GetFontSize() const { return m_nFontSize; }
  COLORREF GetTextCol() const { return m_crText; }
  COLORREF GetTextShadowCol() const { return m_crTextShadow; }
  int GetPlaceMent() const { return m_nTextPlacement; }
  int GetPicturePlaceMent() const { return m_nPicturePlacement; }
  int GetVAlign() const { return m_nVAlign; }
  CRect GetDrawRect() const { return m_rcDraw; }
  int GetDrawHeight() const { return m_nDrawHeight; }
  CBitmap* GetBackgroundPicture() const { return m_pBackground; }

  // The background picture from a bitmap file; problems are shown in the
  // application's message box and leave no picture.
  void LoadBackgroundPicture(CString strPath);

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnNcPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // Invalidates the bar's rectangle in the parent (with erasing); nothing
  // without a main window.
  void RedrawWindow();

  CBrush m_brStart;
  COLORREF m_crGradientStart;
  COLORREF m_crGradientEnd;
  BOOL m_bGradient;
  CString m_strCaption;
  COLORREF m_crText;
  COLORREF m_crTextShadow;
  CString m_strFontName;
  int m_nFontSize;
  int m_nTextPlacement;
  CRect m_rcDraw;
  int m_nDrawHeight;
  CBitmap* m_pBackground;
  BOOL m_bStretch;
  int m_nVAlign;
  int m_nPicturePlacement;
  BOOL m_bRemoveBorder;
};

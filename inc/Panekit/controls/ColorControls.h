// Small painted controls of the widget library.
//
// CColorEdit: a skinned edit with settable text and background colours and
// a read-only switch that changes the background.
// CColorStatic: a static text with settable text and background colours.
// CZVDyanEdit: a single-line edit whose text is centred vertically by
// growing the non-client area above and below it (two bands painted in the
// back colour); colours and font are settable.
// CRandomCodeStatic: shows a random four-digit code on a random background
// with the complementary text colour; a click draws a new code. It is a
// display toy, not a security check: the code comes from the C library's
// generator seeded with the current second, so anyone can predict it.
// CGradualProgressCtrl: an indeterminate busy bar, a gradient whose colours
// shift on a 10 ms timer between Start and End.
// CZVDyanProgress: a plain percentage bar.
//
// The edits and statics colour themselves by answering their own reflected
// colour question (text colour, background colour, background brush).
#pragma once
#include "common/CommControls.h"
#include "mfc/afxctl_button.h"
#include "mfc/afxctl_edit.h"

class CColorEdit : public CCommEdit {
  DECLARE_DYNAMIC(CColorEdit)
 public:
  CColorEdit();
  ~CColorEdit() override;

  void SetTextColor(COLORREF cr);
  void SetBkColor(COLORREF cr);
  // TRUE (exactly 1) keeps the background colour; any other value turns it
  // white. Answers EM_SETREADONLY's result.
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBkColor() const { return m_crBkgnd; }

  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;

 protected:
  void Redraw();
  DECLARE_MESSAGE_MAP()

  CBrush m_brBkgnd;
  COLORREF m_crBkgnd;
  COLORREF m_crText;
};

class CColorStatic : public CStatic {
  DECLARE_DYNAMIC(CColorStatic)
 public:
  CColorStatic();
  ~CColorStatic() override;

  // Repainted only when bRedraw and the window exists.
  void SetBkColor(COLORREF cr, BOOL bRedraw = TRUE);
  void SetTextColor(COLORREF cr, BOOL bRedraw = TRUE);
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBkColor() const { return m_crBkgnd; }

  virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 protected:
  DECLARE_MESSAGE_MAP()

  CBrush m_brBkgnd;
  COLORREF m_crBkgnd;
  COLORREF m_crText;
};

class CZVDyanEdit : public CEdit {
  DECLARE_DYNAMIC(CZVDyanEdit)
 public:
  CZVDyanEdit();
  ~CZVDyanEdit() override;

  void SetTextColor(COLORREF cr);
  void SetBackColor(COLORREF cr);
  // Makes the font from the description and gives it to the window.
  void SetTextFont(const LOGFONT& lf);
  BOOL GetTextFont(LOGFONT& lf);
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetBackColor() const { return m_crBack; }
  // The bands above and below the text, window coordinates.
  CRect GetUpperBand() const { return m_rcUpper; }
  CRect GetLowerBand() const { return m_rcLower; }

  virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 protected:
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

  CRect m_rcLower;
  CRect m_rcUpper;
  COLORREF m_crText;
  COLORREF m_crBack;
  CFont m_font;
  CBrush m_brBack;
};

class CRandomCodeStatic : public CStatic {
  DECLARE_DYNAMIC(CRandomCodeStatic)
 public:
  CRandomCodeStatic();
  ~CRandomCodeStatic() override;

  void CreateRandomCode();
  void PreSubclassWindow() override;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  char m_szCode[8];
  COLORREF m_crText;
  COLORREF m_crBack;
};

class CGradualProgressCtrl : public CStatic {
  DECLARE_DYNAMIC(CGradualProgressCtrl)
 public:
  CGradualProgressCtrl();
  ~CGradualProgressCtrl() override;

  // Shows the bar and starts timer 100 (10 ms).
  void Start();
  // Stops the timer and hides the bar.
  void End();
  // Step 0 (no repaint).
  void Reset();
  int GetStep() const { return m_nStep; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  COLORREF m_crStart;
  COLORREF m_crEnd;
  int m_nStep;
};

class CZVDyanProgress : public CStatic {
  DECLARE_DYNAMIC(CZVDyanProgress)
 public:
  CZVDyanProgress();
  ~CZVDyanProgress() override;

  // Held between 0 and 100.
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  CBrush* m_pBkBrush;
  CBrush* m_pBarBrush;
  int m_nPos;
};

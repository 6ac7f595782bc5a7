// CNumSpinCtrl: an up-down control for floating-point values. The value
// lives as text in the buddy edit; each arrow click adds or subtracts the
// step, held to the range (or wrapping round with UDS_WRAP), and the text is
// written in the control's format. The control's own integer range 0..n
// mirrors the value range.
// CNumberEdit: a code edit for numbers that writes a value with a fixed
// number of decimals and never stays empty (an emptied field shows "0").
#pragma once
#include "Panekit/controls/SelectClassWnd.h"
#include "common/CommControls.h"

class CNumSpinCtrl : public CCommSpinButtonCtrl {
  DECLARE_DYNAMIC(CNumSpinCtrl)
 public:
  CNumSpinCtrl();
  ~CNumSpinCtrl() override;

  void SetRangeAndDelta(double dMin, double dMax, double dDelta);
  void GetRangeAndDelta(double& dMin, double& dMax, double& dDelta);
  void SetPos(double dValue);
  // The buddy's text as a number (0 when not a number or without a buddy).
  double GetPos();
  void SetDecimalPlaces(int nPlaces);
  int GetDecimalPlaces();
  void SetTrimTrailingZeros(int bTrim);
  int GetTrimTrailingZeros();
  // printf-style; overrides the decimal places when not empty. Null empties
  // it. Only a format with exactly one floating-point conversion is used
  // (anything else would read a missing argument); others fall back to the
  // decimal places.
  void SetFormatString(const char* lpszFormat);
  void SetValueForBuddy(double dValue);
  void SetIntPos(double dValue);
  CString FormatValue(double dValue);
  void InitSpinCtrl();

  int GetIntRange() const { return m_nIntRange; }

 protected:
  void PreSubclassWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnDeltapos(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

  double m_dMin;
  double m_dMax;
  double m_dDelta;
  int m_nIntRange;
  int m_nDecimalPlaces;
  CString m_strFormat;
  int m_bTrimTrailingZeros;
  char m_cDecimalSeparator;
};

class CNumberEdit : public CSelecClassCodeEdit {
  DECLARE_DYNAMIC(CNumberEdit)
 public:
  CNumberEdit() = default;
  ~CNumberEdit() override = default;
  void SetData(double dValue, int nDecimals);

 protected:
  afx_msg void OnChange();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()
};

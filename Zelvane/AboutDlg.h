// The about box: a plain dialog from template 100.
#pragma once
#include "mfc/afxdlg.h"

class CAboutDlg : public CDialog {
 public:
  enum : UINT { IDD = 100 };
  CAboutDlg() : CDialog(IDD) {}
};

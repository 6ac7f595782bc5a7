// Buttons ("Button") and statics ("Static"), and CButton / CStatic.
//
// Button:
// - Push (BS_PUSHBUTTON, BS_DEFPUSHBUTTON: a black frame around it), check
//   box (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE), radio
//   (BS_RADIOBUTTON, BS_AUTORADIOBUTTON: a click checks it and unchecks the
//   other auto radios of its group), group box (BS_GROUPBOX: transparent to
//   the mouse), owner draw (BS_OWNERDRAW).
// - A left press takes the focus and the capture and pushes the button
//   while the pointer stays over it; the release over it clicks: the auto
//   styles change their check, then BN_CLICKED goes to the parent. Space
//   pushes and its release clicks; BM_CLICK clicks an enabled button.
//   BN_DOUBLECLICKED for a double click on a radio or owner-draw button (or
//   with BS_NOTIFY); BN_SETFOCUS / BN_KILLFOCUS with BS_NOTIFY.
// - BM_SETSTYLE with BS_DEFPUSHBUTTON / BS_PUSHBUTTON makes a push button the
//   default one or not (the dialog manager's call); an owner-draw button keeps
//   its type and draws with ODS_DEFAULT while it is the default.
// - WM_GETDLGCODE: push DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, default push
//   DLGC_BUTTON | DLGC_DEFPUSHBUTTON (owner draw: as its default state says),
//   radio DLGC_BUTTON | DLGC_RADIOBUTTON, check box DLGC_BUTTON, group box
//   DLGC_STATIC.
// - Owner draw: WM_DRAWITEM to the parent (ODT_BUTTON, item 0, the client
//   rectangle, the button's DC): ODA_DRAWENTIRE when it paints, ODA_SELECT
//   when the pushed state changes, ODA_FOCUS when the focus comes or goes;
//   itemState ODS_SELECTED (pushed), ODS_FOCUS, ODS_DISABLED, ODS_DEFAULT.
// - BM_SETIMAGE (IMAGE_BITMAP, IMAGE_ICON, IMAGE_CURSOR) keeps the image and
//   returns the previous one; BS_BITMAP / BS_ICON buttons show it.
//
// Static:
// - Text (SS_LEFT, SS_CENTER, SS_RIGHT word-wrapped; SS_LEFTNOWORDWRAP,
//   SS_SIMPLE one line; SS_CENTERIMAGE centres one line vertically;
//   SS_NOPREFIX, the ellipsis styles), SS_BITMAP / SS_ICON (STM_SETIMAGE,
//   STM_SETICON: the image at the top left, or centred with SS_CENTERIMAGE;
//   the static takes the image's size unless SS_CENTERIMAGE or
//   SS_REALSIZECONTROL), rectangles and frames, the etched lines,
//   SS_OWNERDRAW (WM_DRAWITEM, ODT_STATIC).
// - Without SS_NOTIFY a static is transparent to the mouse (HTTRANSPARENT);
//   with it, a click sends STN_CLICKED and a double click STN_DBLCLK.
// - WM_GETDLGCODE: DLGC_STATIC.
#pragma once
#include "mfc/afxctl_base.h"
#include "mfc/afxwin.h"

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  CButton() = default;
  ~CButton() override = default;
  virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  UINT GetState() const;
  void SetState(BOOL bHighlight);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HCURSOR SetCursor(HCURSOR hCursor);
  HCURSOR GetCursor();

  // BS_OWNERDRAW: reached by reflection of the parent's WM_DRAWITEM.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  CStatic() = default;
  ~CStatic() override = default;
  virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HCURSOR SetCursor(HCURSOR hCursor);
  HCURSOR GetCursor();

  // SS_OWNERDRAW: reached by reflection of the parent's WM_DRAWITEM.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

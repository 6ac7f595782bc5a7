// Dialogs: the dialog window class, creation from templates (the format is
// in mfc/dlgtemplate.h), modal and modeless runs, the dialog manager
// (IsDialogMessage) and the framework's CDialog.
//
// Creation (CreateDialogParam, DialogBoxParam, CDialog::Create/DoModal)
//   the dialog window is made (class "#32770" or the template's CLASS, the
//   template's caption, style and menu; WM_NCCREATE ... WM_CREATE as for any
//   window), then with DS_SETFONT WM_SETFONT(font, FALSE) to the dialog;
//   then each control in template order: CreateWindowEx, WM_SETFONT, then
//   WM_GETDLGCODE (the first answering DLGC_DEFPUSHBUTTON gives the
//   default id); then WM_INITDIALOG (wParam the first tab stop, lParam the init
//   parameter): a TRUE answer puts the focus on that control (an edit,
//   answering DLGC_HASSETSEL, gets EM_SETSEL 0, -1 first); last a WS_VISIBLE
//   dialog is shown. EndDialog inside WM_INITDIALOG ends a modal run before
//   the dialog is ever shown.
//
// DefDlgProc (the dialog class's procedure): the dialog procedure
// (DWLP_DLGPROC) is asked first; when it answers TRUE the message's result
// is DWLP_MSGRESULT (the answer itself for WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON).
// Otherwise:
//   WM_CLOSE       WM_COMMAND IDCANCEL (BN_CLICKED, the IDCANCEL control),
//                  unless that control exists and is disabled (a beep)
//   DM_GETDEFID    MAKELONG(id, DC_HASDEFID), or 0 without a default
//   DM_SETDEFID    the default id; the buttons' styles follow
//   WM_NEXTDLGCTL  the focus to the next / previous tab stop, or to the
//                  window in wParam when LOWORD(lParam) is nonzero
//   WM_ACTIVATE    keeps the focused control on deactivation and puts the
//                  focus back on activation
//   WM_SETFOCUS    to the kept control, else the first tab stop
//   WM_SETFONT / WM_GETFONT  the dialog's font (freed with the dialog when
//                  the template made it)
//   the rest       DefWindowProc
//
// The dialog manager: IsDialogMessage(hDlg, msg) takes every message of the
// dialog and its descendants (FALSE for others); what it does not turn into
// navigation it translates and dispatches itself (TRUE). For WM_KEYDOWN,
// WM_CHAR and WM_SYSCHAR it first asks the message's window WM_GETDLGCODE
// (wParam the key, lParam the MSG*):
//   DLGC_WANTMESSAGE (= DLGC_WANTALLKEYS)   the key goes to the control
//   Tab / Shift+Tab   unless DLGC_WANTTAB: the next / previous tab stop
//                  (visible, enabled, WS_TABSTOP; WS_EX_CONTROLPARENT
//                  children are looked into), which is asked WM_GETDLGCODE
//                  and, with DLGC_HASSETSEL, gets EM_SETSEL 0, -1
//   arrows         unless DLGC_WANTARROWS: the next (Right, Down) or
//                  previous (Left, Up) control of the WS_GROUP group; an
//                  automatic radio button reached so is clicked (BM_CLICK)
//   Enter          the focused push button is clicked (WM_COMMAND(id,
//                  BN_CLICKED) to its parent: the dialog, or the plain child
//                  window holding it, a pane's content), else WM_COMMAND of
//                  the default id (DM_GETDEFID), else IDOK, to the dialog; a
//                  disabled button beeps instead
//   Escape         WM_COMMAND(IDCANCEL, BN_CLICKED), as for WM_CLOSE
//   a character (without DLGC_WANTCHARS, or with Alt) the control whose
//                  text has that mnemonic (&x): a push button, check box or
//                  radio button is clicked (BM_CLICK), a static or group box
//                  passes the focus to the next tab stop after it; a plain
//                  character that is nobody's mnemonic beeps
// Tab and group order count the controls' own WS_VISIBLE and WS_DISABLED
// styles, so a dialog not shown yet has its order.
// The default push button follows the focus: whenever the focus moves
// between controls of a dialog (by the dialog manager, by a click, by
// code seen by IsDialogMessage), the buttons are asked WM_GETDLGCODE; a
// push button that takes the focus becomes BS_DEFPUSHBUTTON (BM_SETSTYLE)
// and the previous one BS_PUSHBUTTON; when the focus goes to a non-button
// the default id's button is BS_DEFPUSHBUTTON again. An owner-drawn button
// gets the same BM_SETSTYLE and keeps BS_OWNERDRAW: the message sets or
// clears its default state, which it draws as ODS_DEFAULT.
//
// Modal runs: DialogBoxParam and CDialog::DoModal disable the owner, run a
// loop of the thread (every message through the thread's PreTranslateMessage,
// which for a CDialog reaches IsDialogMessage), and after EndDialog hide the
// dialog, enable the owner again (and activate it) and destroy the dialog.
// Results: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7, -1 when the dialog could not
// be made (or a test script ran out).
#pragma once
#include <string>

#include "mfc/afxctl_win.h"
#include "mfc/afxwnd.h"
#include "mfc/dlgtemplate.h"

// ---- dialog styles ----
constexpr DWORD DS_ABSALIGN = 0x0001, DS_SYSMODAL = 0x0002, DS_3DLOOK = 0x0004, DS_FIXEDSYS = 0x0008,
                DS_NOFAILCREATE = 0x0010, DS_LOCALEDIT = 0x0020, DS_SETFONT = 0x0040, DS_MODALFRAME = 0x0080,
                DS_NOIDLEMSG = 0x0100, DS_SETFOREGROUND = 0x0200, DS_CONTROL = 0x0400, DS_CENTER = 0x0800,
                DS_CENTERMOUSE = 0x1000, DS_CONTEXTHELP = 0x2000, DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// ---- dialog messages and window values ----
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1, DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr int DWLP_MSGRESULT = 0, DWLP_DLGPROC = 8, DWLP_USER = 16;
constexpr int DWL_MSGRESULT = DWLP_MSGRESULT, DWL_DLGPROC = DWLP_DLGPROC, DWL_USER = DWLP_USER;
// The window extra bytes a dialog class needs.
constexpr int DLGWINDOWEXTRA = 30;
// The dialog class.
inline constexpr const char WC_DIALOG[] = "#32770";
constexpr int IDC_STATIC = -1;

// Last-error values of the dialog and menu calls.
constexpr DWORD ERROR_INVALID_DATA = 13, ERROR_CANNOT_FIND_WND_CLASS = 1407,
                ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- Win32 ----
HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
HWND CreateDialog(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc);
INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
INT_PTR DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// The system font's base units: MAKELONG(horizontal, vertical).
LONG GetDialogBaseUnits();

namespace mfc {

// Makes a dialog from a parsed template. attach, when given, becomes the
// window's framework object from its first message on (CWnd::CreateEx);
// parent is the owner of a popup dialog, the parent of a WS_CHILD one.
// Null when the window or a control could not be made (SetLastError and a
// line through OutputDebugString say why).
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HINSTANCE module, HWND parent, DLGPROC proc,
                              LPARAM param, CWnd* attach = nullptr);
// The base units of a template's font (or the system font's).
SIZE DialogBaseUnits(const DialogTemplate& tmpl);
// The default push-button bookkeeping for a focus change from oldFocus to
// newFocus inside hDlg (either may be null or outside the dialog).
void CheckDefPushButton(HWND hDlg, HWND oldFocus, HWND newFocus);
// Whether h is a dialog made here (class "#32770" or a template CLASS).
bool IsDialogWindow(HWND h);
// Hands the lower layers what this one provides: the menu loop as the
// window layer's popup tracker (TrackPopupMenu, the system menu), the menu
// template reader as its menu loader (CMenu::LoadMenu), and the dialog-bar
// creator of the control bars (CDialogBar::Create: the template as a
// WS_CHILD window without caption or frame, its controls joining the
// parent's navigation). Done when the library loads; again is harmless.
void InstallDialogLayer();

}  // namespace mfc

// ---- the framework ----
class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless: the dialog from the template, owned by pParentWnd (or the
  // main window); FALSE when it could not be made.
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(const mfc::DialogTemplate& tmpl, CWnd* pParentWnd = nullptr);
  // Modal: IDOK, IDCANCEL ... as EndDialog gave, -1 when it could not run.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont* pFont);
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The dialog's own map first; a command (CN_COMMAND or its update, an id
  // of 0x8000 up to the system commands at 0xF000) it does not take goes
  // on to the owner, then to the thread's object (the application's map).
  // Control notifications, ids below 0x8000 and system commands stop here.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  DWORD GetDefID() const;
  void SetDefID(UINT nID);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void MapDialogRect(LPRECT lpRect) const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  LPCTSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);
  // The owner of a modal or modeless run: the parent's top-level window, or
  // the main window's; null when that is this dialog.
  HWND PreModal();
  DECLARE_MESSAGE_MAP()

 private:
  bool LoadTemplate(mfc::DialogTemplate* t) const;
  std::string templateName_;  // a copy of a named template's name
};

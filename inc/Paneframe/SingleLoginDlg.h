// The login dialog: the broker list of the scenario, the investor id, the
// password (a native password field) and the remember-investor option. OK
// logs the account in through the framework's trade client and market-data
// client without freezing the window: the clients connect on their own
// threads and the dialog follows their states on a timer, showing the
// progress texts and, on failure, the broker's error text. The dialog ends
// with IDOK (1) only when both logins reached ready; Cancel (or closing)
// ends it with IDCANCEL after undoing a login in progress.
//
// The password is read into the dialog's own buffer for the one login it
// starts and wiped on every way out of OnOK; a password longer than
// kMaxPasswordBytes is refused, never cut. A front nobody answers on (the
// connection is refused) is reported as soon as the broker API says so; a
// front that accepts and never answers is given up after the timeout. The
// status line grows (and the dialog with it) until its text fits.
#pragma once
#include <memory>
#include <string>

#include "mfc/afxctl.h"
#include "mfc/afxdlg.h"
#include "Hubdesk/UIMsgDispatch.h"

class CDurozEvovarScenario;
struct CBrokerInfo;

// The dialog's template and control ids.
constexpr UINT IDD_SINGLE_LOGIN = 60500;
constexpr int IDC_LOGIN_BROKER = 60501;    // combo box of the broker list
constexpr int IDC_LOGIN_INVESTOR = 60502;  // edit
constexpr int IDC_LOGIN_PASSWORD = 60503;  // edit with ES_PASSWORD
constexpr int IDC_LOGIN_REMEMBER = 60504;  // check box
constexpr int IDC_LOGIN_STATUS = 60505;    // static: progress and errors

class CSingleLoginDlg : public CDialog, public CUIMsgSink {
  DECLARE_DYNAMIC(CSingleLoginDlg)
 public:
  // How often the dialog looks at the logins' states, and how long it waits
  // for one before it gives up.
  static constexpr UINT kPollMs = 100;
  static constexpr int kTimeoutMs = 30000;
  // The longest password taken (bytes).
  static constexpr int kMaxPasswordBytes = 255;
  // The most lines the status line grows to.
  static constexpr int kMaxStatusLines = 10;

  explicit CSingleLoginDlg(CDurozEvovarScenario* pScenario, CWnd* pParent = nullptr);
  ~CSingleLoginDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;      // starts the login (nothing while one runs)
  void OnCancel() override;  // undoes a login in progress, then ends

  // The text the status line shows now (GBK).
  CString GetStatusText() const;
  bool IsLoggingIn() const;
  // The profile section and entries the remembered investor lives in.
  static constexpr const char* kProfileSection = "Login";

  // The built-in template (used when the resources hold no dialog of that id).
  static const char* BuiltInTemplate();

  // The broker's error messages and the log lines of the login (progress).
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void OnUILog(const std::string& line) override;

  // How long one login may wait for its broker (kTimeoutMs unless set).
  void SetTimeoutMs(int nMs) { m_nTimeoutMs = nMs; }

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnBrokerChange();
  DECLARE_MESSAGE_MAP()

  // The password of the login OnOK starts, with room to tell a password
  // that is too long; all zero outside OnOK.
  char m_szPassword[kMaxPasswordBytes + 2] = {};

 private:
  struct Login;
  void SetStatus(const std::string& gbk);
  void FitStatus();  // the status line as high as its text needs
  void FillInvestor(const CBrokerInfo* pBroker);
  void Finish(bool bOk, const std::string& why);
  void Poll();
  void EnableInputs(bool bEnable);
  void Undo();  // the clients of a login that did not finish leave the framework
  CUIMsgDispatch* Dispatch() const;

  CDurozEvovarScenario* m_pScenario;  // lent
  std::unique_ptr<Login> m_login;
  CString m_strStatus;
  bool m_bSubscribed = false;
  int m_nTimeoutMs = kTimeoutMs;
  int m_nStatusHeight = 0;  // the template's height of the status line
};

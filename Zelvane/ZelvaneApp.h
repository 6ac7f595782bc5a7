// The terminal's application: it stops at once, with a box saying why, when
// the program's folder is unknown; otherwise it installs the crash reporter,
// switches to the resource library, builds the trading objects in their
// fixed order, runs the login and then the main window modally, hands
// framework messages to the document's dispatcher and tears everything down
// in order.
#pragma once
#include <functional>
#include <string>

#include "mfc/afxapp.h"

class CDurozEvovarScenario;
class CZelvaneDocument;
namespace Zelv::Plotwork {
class CFramework;
}

// What the application asks the crash reporter to do.
struct CCrashInstall {
  std::string appName;
  std::string version;
  std::string subject;
  std::string recipient;
  // Every exception and signal handler, no report sending; never a restart
  // and never a memory image.
  unsigned flags = 0;
  int dumpType = 0;
  std::string folder;  // empty: the reporter's per-user folder
};

// The seams of the application (tests replace them).
struct CZelvaneSeams {
  // 0 on success; lastError fills a buffer of 256 characters.
  std::function<int(const CCrashInstall&)> crashInstall;
  std::function<void(char*, int)> crashLastError;
  // The login dialog's result (1 when both logins reached ready).
  std::function<INT_PTR(CDurozEvovarScenario*)> login;
  // Runs the main window (made the application's main window meanwhile).
  std::function<INT_PTR(CDurozEvovarScenario*)> mainWindow;
  // Ends the process at once (a cancelled login).
  std::function<void(int)> exitProcess;
  // Told each construction and destruction step by name ("new framework",
  // "delete framework" ...).
  std::function<void(const char*)> step;
  // The document's folder text when not empty (ending in '/'); else the
  // program's folder.
  std::string folder;
};

class CZelvaneApp : public CWinApp {
 public:
  CZelvaneApp();
  ~CZelvaneApp() override;

  BOOL InitInstance() override;  // always FALSE
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int ExitInstance() override;
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

  void CreateTradeObjects();
  void DestroyTradeObjects();

  CZelvaneSeams& Seams() { return m_seams; }
  // The program's name as its boxes show it (GBK).
  static const char kTitle[];
  // What the crash reporter is asked for.
  static CCrashInstall CrashInstallRecord();

  Zelv::Plotwork::CFramework* m_pFramework = nullptr;  // owned
  CDurozEvovarScenario* m_pScenario = nullptr;         // owned
  CZelvaneDocument* m_pDocument = nullptr;             // owned
  HINSTANCE m_hResourceDll = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void Step(const char* what);
  CZelvaneSeams m_seams;
};

// The broker list beside the program: the folder text followed directly by
// "broker.xml" (the folder text ends with its separator).
CString GetBrokerFilePath(CString strFolder);

#include "ZelvaneApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Paneframe/SingleLoginDlg.h"
#include "Plotwork/RealTime/Framework.h"
#include "Runboard/StrategyInstance.h"
#include "Runboard/StrategyRuntimeManager.h"
#include "ZelvaneDlg.h"
#include "ZelvaneDocument.h"
#include "common/CommMessageBox.h"
#include "mfc/resource.h"
#include "wincompat/Codepage.h"
#include "wincompat/Sys.h"

// The crash reporter's seam (CrashSeam.cpp).
int ZelvaneInstallCrashReporter(const CCrashInstall& record);
void ZelvaneCrashLastError(char* buffer, int size);

BEGIN_MESSAGE_MAP(CZelvaneApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CString GetBrokerFilePath(CString strFolder) { return strFolder + "broker.xml"; }

// The name every box of the program shows in its caption (the main
// window's); the profile keeps the program's file name.
const char CZelvaneApp::kTitle[] = "Zelvane 交易终端";

CZelvaneApp::CZelvaneApp() {
  m_pszAppName = kTitle;
  m_seams.crashInstall = &ZelvaneInstallCrashReporter;
  m_seams.crashLastError = &ZelvaneCrashLastError;
  m_seams.login = [](CDurozEvovarScenario* scenario) {
    CSingleLoginDlg dlg(scenario, nullptr);
    return dlg.DoModal();
  };
  m_seams.mainWindow = [this](CDurozEvovarScenario* scenario) {
    CZelvaneDlg dlg(scenario);
    m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    m_pMainWnd = nullptr;
    return result;
  };
  m_seams.exitProcess = [](int code) { std::exit(code); };
}

CZelvaneApp::~CZelvaneApp() = default;

void CZelvaneApp::Step(const char* what) {
  if (m_seams.step) m_seams.step(what);
}

CCrashInstall CZelvaneApp::CrashInstallRecord() {
  CCrashInstall r;
  r.appName = "CZelvaneApp";
  r.version = "2.0.160504_1";
  r.recipient = "";
  r.subject = "软件崩溃反馈信息";
  // Every exception and signal handler (0x1FFF) and no sending (0x8000);
  // no restart: a crash loop of a trading terminal is worse than a stop.
  r.flags = 0x1FFF | 0x8000;
  // No memory image: it would hold every account's password in the clear.
  r.dumpType = 0;
  r.folder = "";  // the reporter's per-user folder, never the working folder
  return r;
}

BOOL CZelvaneApp::InitInstance() {
  // 0. The program's folder: the resource library, the strategy modules and
  //    the broker list are read from it. When it is unknown the terminal
  //    stops before anything else, rather than take them from the working
  //    folder.
  //    The reason is UTF-8: as it is on the standard error, converted to
  //    GBK in the box.
  std::string why;
  if (!wincompat::FindProgramDir(nullptr, &why)) {
    const std::string text =
        why + reinterpret_cast<const char*>(u8"；终端停止运行，不从工作文件夹加载资源库、策略模块和经纪商列表");
    std::fprintf(stderr, "zelvane: %s\n", text.c_str());
    ::MessageBox(nullptr, wincompat::Utf8ToGbk(text).c_str(), kTitle, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  // 1. The crash reporter.
  if (m_seams.crashInstall && m_seams.crashInstall(CrashInstallRecord()) != 0) {
    char buffer[256] = {};
    if (m_seams.crashLastError) m_seams.crashLastError(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    ::MessageBox(nullptr, buffer, "CrashRpt Install error", MB_OK);
    return FALSE;
  }
  // 2. The base.
  CWinApp::InitInstance();
  // 3. The resource library, by name; without it the program's own.
  m_hResourceDll = ::LoadLibrary("Localpack.dll");
  if (m_hResourceDll != nullptr) AfxSetResourceHandle(m_hResourceDll);
  // 4. The dialog application's set-up: the core contains controls in
  //    dialogs and paints with its own look; nothing to switch on.
  // 5. The profile key.
  SetRegistryKey("Zelvane");
  // 6.
  CreateTradeObjects();
  // 7. The login.
  const INT_PTR login = m_seams.login ? m_seams.login(m_pScenario) : IDCANCEL;
  if (login != IDOK) {
    DestroyTradeObjects();
    if (m_seams.exitProcess) m_seams.exitProcess(0);
    return FALSE;
  }
  // 8.
  m_pScenario->Run();
  // 9. The main window.
  if (m_seams.mainWindow) m_seams.mainWindow(m_pScenario);
  // 10.
  return FALSE;
}

void CZelvaneApp::CreateTradeObjects() {
  m_pFramework = new Zelv::Plotwork::CFramework("DurozEvovar", 2);
  Step("new framework");
  m_pFramework->LoadDefaultSetting();
  m_pDocument = new CZelvaneDocument(this, m_pFramework);
  m_pDocument->m_hResourceDll = m_hResourceDll;
  if (!m_seams.folder.empty()) m_pDocument->m_strFolder = m_seams.folder.c_str();
  Step("new document");
  m_pDocument->m_pStrategyRuntimeManager = new CStrategyRuntimeManager(m_pDocument, m_pFramework);
  Step("new runtime manager");
  m_pDocument->LoadCPPStrategy();
  m_pScenario = new CDurozEvovarScenario(m_pDocument);
  Step("new scenario");
  m_pScenario->Init();
  m_pDocument->LoadData();
  m_pDocument->m_pScenario = m_pScenario;
  const CString path = GetBrokerFilePath(m_pDocument->m_strFolder);
  if (!m_pScenario->m_ServerData.LoadData(static_cast<LPCTSTR>(path))) {
    // Start-up goes on with an empty broker list: the login cannot log in
    // and a cancel ends the program.
    const std::string text = m_pScenario->m_ServerData.GetLastError();
    DoMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
  }
  m_pScenario->m_pManualOrderProcess = new CManualOrderProcess(m_pScenario);
  Step("new manual-order process");
}

void CZelvaneApp::DestroyTradeObjects() {
  // While the framework lives: the manual-order thread stops (it sends
  // through the order manager), then every strategy instance's scenario is
  // stopped (a running one would go on trading with nothing left to stop it).
  if (m_pFramework != nullptr) {
    if (m_pScenario != nullptr && m_pScenario->m_pManualOrderProcess != nullptr) {
      m_pScenario->m_pManualOrderProcess->Stop();
      Step("stop manual-order process");
    }
    if (m_pDocument != nullptr && m_pDocument->m_pStrategyRuntimeManager != nullptr) {
      auto& instances = m_pDocument->m_pStrategyRuntimeManager->m_arrInstance;
      for (CStrategyInstanceBase* instance : instances)
        if (auto* native = dynamic_cast<CCPPStrategyInstance*>(instance)) native->StopScenario();
      Step("stop strategy scenarios");
      // The scenarios the modules made are their host's to delete, before
      // the framework (their strategies leave its session manager then).
      for (CStrategyInstanceBase* instance : instances)
        if (auto* native = dynamic_cast<CCPPStrategyInstance*>(instance)) {
          delete native->m_pScenario;
          native->m_pScenario = nullptr;
        }
      Step("delete strategy scenarios");
    }
    // 1.
    delete m_pFramework;
    m_pFramework = nullptr;
    Step("delete framework");
    if (m_pDocument != nullptr) m_pDocument->m_pFramework = nullptr;
    if (m_pScenario != nullptr) m_pScenario->ForgetFramework();
  }
  // 2.
  if (m_pDocument != nullptr && m_pDocument->m_pStrategyRuntimeManager != nullptr) {
    delete m_pDocument->m_pStrategyRuntimeManager;
    m_pDocument->m_pStrategyRuntimeManager = nullptr;
    Step("delete runtime manager");
  }
  // 3.
  if (m_pDocument != nullptr) {
    delete m_pDocument;
    m_pDocument = nullptr;
    Step("delete document");
  }
  // 4.
  if (m_pScenario != nullptr) {
    delete m_pScenario->m_pManualOrderProcess;
    m_pScenario->m_pManualOrderProcess = nullptr;
    Step("delete manual-order process");
    delete m_pScenario;
    m_pScenario = nullptr;
    Step("delete scenario");
  }
}

int CZelvaneApp::ExitInstance() {
  if (m_pFramework != nullptr) DestroyTradeObjects();
  if (m_hResourceDll != nullptr) {
    ::FreeLibrary(m_hResourceDll);
    m_hResourceDll = nullptr;
    AfxSetResourceHandle(AfxGetInstanceHandle());
  }
  return CWinApp::ExitInstance();
}

BOOL CZelvaneApp::PreTranslateMessage(MSG* pMsg) {
  if (pMsg != nullptr && pMsg->message == WM_FRAMEWORK_MSG) {
    // Whatever window it names; the dispatcher reads only entries it made.
    if (m_pDocument != nullptr && m_pDocument->m_pUIMsgDispatch != nullptr)
      m_pDocument->m_pUIMsgDispatch->ProcessMsg(reinterpret_cast<Zelv::Util::CMsg*>(pMsg->wParam));
    return TRUE;
  }
  return CWinApp::PreTranslateMessage(pMsg);
}

int CZelvaneApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  // Without a document (before the objects are built, after teardown) there
  // is no colour setting: a plain box.
  if (m_pDocument == nullptr) return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
  // Owned as the plain box is: by the main window, before it by the window
  // active then (the login dialog).
  CCommMessageBox box(m_pDocument->GetCfSetting(), nType, nIDPrompt, lpszPrompt, CWnd::GetSafeOwner());
  return static_cast<int>(box.DoModal());
}

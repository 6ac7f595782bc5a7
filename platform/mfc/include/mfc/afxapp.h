// Threads and the application: CWinThread (its own queue on the thread's
// event loop, the message pump with PreTranslateMessage, idle processing),
// AfxBeginThread, and the CWinApp shape (one instance, the main window,
// message boxes through DoMessageBox, the application profile).
//
// Commands: a dialog's command that its own map does not take goes on to
// its owner and last to the thread's object (CDialog::OnCmdMsg). The
// application's base map takes the exit command (OnAppExit: WM_CLOSE to the
// main window, as its close box sends); the help handlers (OnHelp) are
// reached by the entries the application maps to them, and F1 reaches the
// main window as the help command (CWnd::OnHelpInfo; before there is a main
// window, the window F1 was pressed in). The application's boxes are owned
// by the main window's dialog that was active last (else the main window;
// before there is one, the active window: CWnd::GetSafeOwner).
#pragma once
#include "mfc/afxwnd.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr UINT ID_APP_EXIT = 0xE141;  // 57665
constexpr UINT ID_HELP = 0xE146;      // 57670

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  // Starts the thread (suspended with CREATE_SUSPENDED until ResumeThread).
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, void* lpSecurityAttrs = nullptr);
  DWORD ResumeThread();
  DWORD SuspendThread() { return 0; }
  int GetThreadPriority() { return THREAD_PRIORITY_NORMAL; }
  BOOL SetThreadPriority(int) { return TRUE; }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Waits up to ms for the thread to end (INFINITE = 0xFFFFFFFF); TRUE when it has.
  BOOL WaitForExit(DWORD ms);
  virtual CWnd* GetMainWnd();

  virtual BOOL InitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
  virtual void Delete();
  // Thread messages (hwnd null) through the ON_THREAD_MESSAGE entries.
  BOOL DispatchThreadMessageEx(MSG* pMsg);

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

  struct Impl;
  Impl* m_impl = nullptr;

  DECLARE_MESSAGE_MAP()
};

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);
// Ends the calling framework thread from inside it (runs ExitInstance's
// clean-up: the object is deleted when it auto-deletes).
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
CWinThread* AfxGetThread();
BOOL AfxPumpMessage();
BOOL AfxPreTranslateMessage(MSG* pMsg);
void AfxPostQuitMessage(int nExitCode);

namespace mfc {
class AppProfile;
}

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  virtual BOOL InitApplication() { return TRUE; }
  // Every box the program raises goes here (AfxMessageBox included).
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  // *ppData is new[]ed; the caller delete[]s it.
  BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
  BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;

  // Closes the main window as its close box does (WM_CLOSE), so that what
  // the window asks before it closes is asked.
  afx_msg void OnAppExit();
  // The help of the program: there is no help file on this system, so a box
  // owned by the main window says so.
  afx_msg void OnHelp();

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  HINSTANCE m_hInstance = nullptr;

 private:
  mfc::AppProfile& Profile();
  CString appName_, registryKey_, profileName_, exeName_;
  mfc::AppProfile* profile_ = nullptr;
  CString profileFor_;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's start: InitApplication, InitInstance, then Run, or
// ExitInstance when InitInstance answers FALSE; the exit code.
int AfxWinMain();

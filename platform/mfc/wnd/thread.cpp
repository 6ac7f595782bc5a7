// CWinThread, AfxBeginThread, the pump and PreTranslateMessage, and CWinApp.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "mfc/afxapp.h"
#include "mfc/profile.h"
#include "mfc/resource.h"
#include "wnd_internal.h"

using mfc::wnd::Current;
using mfc::wnd::ThreadState;

namespace {

// The operating-system thread of a CWinThread. Records outlive their
// objects (an auto-deleting thread deletes its object on its own stack), so
// the std::thread is joined by a waiter or reaped once it has finished.
struct ThreadRecord {
  std::thread th;
  std::mutex mu;
  std::condition_variable cv;
  // The three flags go from false to true once and in this order. They are guarded by mu, and each
  // change is announced through cv.
  bool started = false;
  bool resumed = false;
  bool finished = false;
};

// Guards the list of records. Reap takes a record's mutex while holding this one, so code that
// holds a record's mutex must not lock this.
std::mutex g_recMu;
std::list<std::shared_ptr<ThreadRecord>>* g_records = new std::list<std::shared_ptr<ThreadRecord>>;

// Joins every finished thread (never the calling one).
void Reap() {
  // Finished records are unlinked under the lock and joined after it is released, so a join does
  // not block threads that are being started.
  std::vector<std::shared_ptr<ThreadRecord>> done;
  {
    std::lock_guard<std::mutex> l(g_recMu);
    for (auto it = g_records->begin(); it != g_records->end();) {
      bool fin;
      {
        std::lock_guard<std::mutex> rl((*it)->mu);
        fin = (*it)->finished;
      }
      // A thread cannot join itself, so its own record stays in the list for a later call.
      if (fin && (*it)->th.get_id() != std::this_thread::get_id()) {
        done.push_back(*it);
        it = g_records->erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& r : done)
    if (r->th.joinable()) r->th.join();
}

struct ReapAtExit {
  ~ReapAtExit() {
    Reap();
    // Threads still running at exit cannot be joined without waiting for ever.
    std::lock_guard<std::mutex> l(g_recMu);
    for (auto& r : *g_records)
      if (r->th.joinable()) r->th.detach();
  }
} g_reapAtExit;

// Thrown by AfxEndThread and caught in ThreadEntry, so that the thread's stack unwinds and its
// destructors run. remove tells whether the thread object may be deleted.
struct EndThreadSignal {
  UINT code;
  BOOL remove;
};

CWinApp* g_app = nullptr;

// Message boxes go through the application's virtual DoMessageBox, so a derived class can replace
// them; without an application the plain box is shown.
int AppBoxHandler(LPCTSTR text, UINT type, UINT id) {
  CWinApp* app = g_app;
  if (!app) return ::MessageBox(nullptr, text, nullptr, type);
  return app->DoMessageBox(text, type, id);
}

}  // namespace

// A non-null Impl means that CreateThread was called. The record is shared with the running thread
// and the global list, so it can outlive the thread object.
struct CWinThread::Impl {
  std::shared_ptr<ThreadRecord> rec;
};

// ---- CWinThread ----

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC pfn, LPVOID param) : m_pfnThreadProc(pfn), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  ThreadState& t = Current();
  if (t.threadObj == this) t.threadObj = nullptr;
  if (m_impl) {
    // The record is copied out before the Impl goes, because the wait below still needs it.
    auto rec = m_impl->rec;
    delete m_impl;
    m_impl = nullptr;
    // Deleting a thread object from another thread waits for its thread.
    if (rec && rec->th.get_id() != std::this_thread::get_id()) {
      {
        std::unique_lock<std::mutex> l(rec->mu);
        rec->resumed = true;  // a suspended thread that never ran ends at once
        rec->cv.notify_all();
      }
      std::unique_lock<std::mutex> l(rec->mu);
      // Waits until the thread no longer uses this object. On the thread's own stack, where
      // auto-deletion happens, the wait is skipped, since it would never end.
      rec->cv.wait(l, [&] { return rec->finished; });
    }
  }
}

namespace {
// Body of each framework thread. rec is taken by value, so the record stays valid after self has
// been deleted.
void ThreadEntry(CWinThread* self, std::shared_ptr<ThreadRecord> rec) {
  ThreadState& t = Current();
  t.threadObj = self;
  // Stored before started is signalled, so the creator can read the id as soon as CreateThread
  // returns.
  self->m_nThreadID = t.tid;
  {
    std::unique_lock<std::mutex> l(rec->mu);
    rec->started = true;
    rec->cv.notify_all();
    // The thread is held here until ResumeThread, or CreateThread without CREATE_SUSPENDED, sets
    // resumed. No code of the user has run yet.
    rec->cv.wait(l, [&] { return rec->resumed; });
  }
  BOOL remove = TRUE;
  try {
    if (self->m_pfnThreadProc) {
      self->m_pfnThreadProc(self->m_pThreadParams);
    } else if (self->InitInstance()) {
      self->Run();
    } else {
      // Run calls ExitInstance itself when its loop ends, so it is called here only when
      // InitInstance refused.
      self->ExitInstance();
    }
  } catch (EndThreadSignal& s) {
    remove = s.remove;
  }
  if (t.threadObj == self) t.threadObj = nullptr;
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  mfc::FreeTemporaryGdiObjects();
  // self may be gone after this line; what follows may use only rec.
  if (remove) self->Delete();
  std::lock_guard<std::mutex> l(rec->mu);
  // Set last, so whoever waits for the thread resumes only after the temporary objects and an
  // auto-deleted self are gone.
  rec->finished = true;
  rec->cv.notify_all();
}
}  // namespace

// Starts the one thread this object can have; a second call fails. It returns after the new thread
// has reported itself, whether or not it is suspended.
BOOL CWinThread::CreateThread(DWORD flags, UINT, void*) {
  if (m_impl) return FALSE;
  Reap();
  auto rec = std::make_shared<ThreadRecord>();
  m_impl = new Impl{rec};
  // The handle is only the address of the record, not an operating-system handle.
  m_hThread = reinterpret_cast<HANDLE>(rec.get());
  {
    // The list takes its reference before the thread starts, so even a thread that ends at once
    // can be joined by Reap.
    std::lock_guard<std::mutex> l(g_recMu);
    g_records->push_back(rec);
  }
  rec->th = std::thread(ThreadEntry, this, rec);
  std::unique_lock<std::mutex> l(rec->mu);
  rec->cv.wait(l, [&] { return rec->started; });  // the id is known when this returns
  if (!(flags & CREATE_SUSPENDED)) {
    rec->resumed = true;
    rec->cv.notify_all();
  }
  return TRUE;
}

// Returns the earlier suspend count: 1 if the thread was held, 0 if it was already released, and
// -1 if there is no thread. Suspension is a single flag, so one call is enough.
DWORD CWinThread::ResumeThread() {
  if (!m_impl) return static_cast<DWORD>(-1);
  auto rec = m_impl->rec;
  std::lock_guard<std::mutex> l(rec->mu);
  const DWORD was = rec->resumed ? 0 : 1;
  rec->resumed = true;
  rec->cv.notify_all();
  return was;
}

// Returns TRUE if the thread has finished or was not created. 0xFFFFFFFF waits without limit; 0
// only asks.
BOOL CWinThread::WaitForExit(DWORD ms) {
  if (!m_impl) return TRUE;
  auto rec = m_impl->rec;
  std::unique_lock<std::mutex> l(rec->mu);
  // Testing the flag covers a thread that finished before the wait began, and wake-ups without
  // cause.
  auto done = [&] { return rec->finished; };
  if (ms == 0xFFFFFFFF) rec->cv.wait(l, done);
  else rec->cv.wait_for(l, std::chrono::milliseconds(ms), done);
  return rec->finished ? TRUE : FALSE;
}

BOOL CWinThread::PostThreadMessage(UINT m, WPARAM w, LPARAM l) { return ::PostThreadMessage(m_nThreadID, m, w, l); }

CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }

// The base class refuses to run, so a thread class that does not override this ends at once
// through ExitInstance.
BOOL CWinThread::InitInstance() { return FALSE; }

// Alternates between idle work and messages. With the queue empty, OnIdle gets 0, 1 and so on
// until it returns FALSE; then PumpMessage blocks for the next message. A message that counts for
// idling starts the count at 0 again.
int CWinThread::Run() {
  BOOL idle = TRUE;
  LONG idleCount = 0;
  for (;;) {
    while (idle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = FALSE;
    }
    do {
      // PumpMessage fails on WM_QUIT, which is left in m_msgCur for ExitInstance to read the code
      // from.
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        idleCount = 0;
      }
    } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // WM_KICKIDLE is dropped after it is fetched: its arrival alone gets the loop going again.
  if (m_msgCur.message != WM_KICKIDLE && !AfxPreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

// Searches the message maps from the most derived class to the base, and the first match wins. The
// result says only that a handler ran, as the handlers return nothing.
BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != mfc::kSigEnd; ++e) {
      const bool plain = e->nSig == mfc::kSig_v_wl && e->nMessage == pMsg->message;
      // For a registered message the number is known only at run time, so nSig holds the address
      // of the variable that contains it. The marker and nCode must be tested first, or an
      // ordinary signature number would be read as a pointer.
      const bool reg = e->nMessage == mfc::kRegisteredMessage && e->nCode == 1 &&
                       *reinterpret_cast<const UINT*>(e->nSig) == pMsg->message;
      if (plain || reg) {
        mfc::CallPmsg<void, WPARAM, LPARAM>(this, e->pfn, pMsg->wParam, pMsg->lParam);
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // A message without a window was posted to the thread, and only the thread's own map can handle
  // it. Without a handler it goes through the window checks below.
  if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
  CWnd* main = AfxGetMainWnd();
  if (CWnd::WalkPreTranslateTree(main->GetSafeHwnd(), pMsg)) return TRUE;
  if (main && pMsg->hwnd) {
    CWnd* w = CWnd::FromHandle(pMsg->hwnd);
    // For a window under another top-level parent, the main window is asked as well, so it can
    // still act on keys such as accelerators.
    if (w && w->GetTopLevelParent() != main) return main->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // The first idle call only asks for another; the temporary wrapper objects are freed on the
  // second. Code must therefore not keep a temporary CWnd, CMenu or GDI object across the message
  // loop.
  if (lCount <= 0) return TRUE;
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  mfc::FreeTemporaryGdiObjects();
  return FALSE;
}

// Decides whether a message restarts idle work. A mouse move repeated at the same point does not:
// the first move at (10, 10) counts, a second one there is ignored, and one at (11, 10) counts
// again.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  static thread_local POINT lastPt{-1, -1};
  static thread_local UINT lastMsg = 0;
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    if (pMsg->message == lastMsg && pMsg->pt.x == lastPt.x && pMsg->pt.y == lastPt.y) return FALSE;
    lastPt = pMsg->pt;
    lastMsg = pMsg->message;
    return TRUE;
  }
  // These messages can arise without any input; letting them restart idle work could keep the loop
  // busy for ever.
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

// The exit code is the one the thread's WM_QUIT carried; a thread that ends
// without one (a dialog-based program whose InitInstance returned FALSE after
// its modal window closed) ends with 0, not with whatever the last message of
// its modal loop held.
int CWinThread::ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg) {
  if (e) e->ReportError();
  // From WM_CREATE, -1 makes the creation of the window fail; other messages are answered with 0.
  return (pMsg && pMsg->message == WM_CREATE) ? -1 : 0;
}

void CWinThread::Delete() {
  // The object may be gone on return, so the caller must not touch it again.
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfn, LPVOID param, int, UINT stack, DWORD flags, void* sa) {
  if (!pfn) return nullptr;
  auto* t = new CWinThread(pfn, param);
  // The thread is created suspended in any case and released only after creation has succeeded.
  if (!t->CreateThread(flags | CREATE_SUSPENDED, stack, sa)) {
    t->Delete();
    return nullptr;
  }
  // Once released, an auto-deleting thread may finish and delete t before the caller looks at it.
  // A caller that needs the object should pass CREATE_SUSPENDED and set it up first.
  if (!(flags & CREATE_SUSPENDED)) t->ResumeThread();
  return t;
}

CWinThread* AfxBeginThread(CRuntimeClass* cls, int, UINT stack, DWORD flags, void* sa) {
  // This check is what makes the static_cast below valid for the object the class creates.
  if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  CObject* o = cls->CreateObject();
  auto* t = static_cast<CWinThread*>(o);
  if (!t) return nullptr;
  if (!t->CreateThread(flags | CREATE_SUSPENDED, stack, sa)) {
    t->Delete();
    return nullptr;
  }
  if (!(flags & CREATE_SUSPENDED)) t->ResumeThread();
  return t;
}

void AfxEndThread(UINT code, BOOL remove) {
  ThreadState& t = Current();
  if (!t.threadObj || t.threadObj == g_app) return;  // only a framework thread can end itself
  // Control does not come back to the caller. A catch-all handler between here and ThreadEntry
  // would swallow the signal, and the thread would go on.
  throw EndThreadSignal{code, remove};
}

CWinThread* AfxGetThread() { return Current().threadObj; }

BOOL AfxPreTranslateMessage(MSG* pMsg) {
  if (CWinThread* t = AfxGetThread()) return t->PreTranslateMessage(pMsg);
  // A thread without a thread object has no main window to stop at, so the walk gets a null one.
  return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AfxPumpMessage() {
  if (CWinThread* t = AfxGetThread()) return t->PumpMessage();
  // Used only by threads without a thread object; the others keep the message in their own
  // m_msgCur.
  static thread_local MSG m;
  if (!::GetMessage(&m, nullptr, 0, 0)) return FALSE;
  if (m.message != WM_KICKIDLE && !AfxPreTranslateMessage(&m)) {
    ::TranslateMessage(&m);
    ::DispatchMessage(&m);
  }
  return TRUE;
}

void AfxPostQuitMessage(int code) { ::PostQuitMessage(code); }

// ---- CWinApp ----

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
  ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
END_MESSAGE_MAP()

namespace {
std::string ProgramName() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "app";
  // readlink does not write a terminator, which is why one byte of the buffer was held back.
  buf[n] = '\0';
  std::string s(buf);
  auto slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  auto dot = s.rfind('.');
  if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
  return s;
}
}  // namespace

CWinApp::CWinApp(LPCTSTR name) {
  exeName_ = ProgramName().c_str();
  appName_ = name ? CString(name) : exeName_;
  // The public pointers refer to the buffers of the CString members, so a member that changes must
  // have its pointer set again, as SetRegistryKey does.
  m_pszAppName = appName_;
  m_pszExeName = exeName_;
  m_hInstance = AfxGetInstanceHandle();
  // One application per process; it is the thread object of the thread that makes it.
  ZELV_ASSERT(g_app == nullptr);
  if (!g_app) {
    g_app = this;
    ThreadState& t = Current();
    // An existing thread object keeps its place; the application fills only an empty one.
    if (!t.threadObj) t.threadObj = this;
    m_nThreadID = t.tid;
    mfc::SetAppMessageBoxHandler(&AppBoxHandler);
  }
}

CWinApp::~CWinApp() {
  if (g_app == this) {
    // The handler is taken out before g_app is cleared, so later message boxes do not go through
    // an application that is being destroyed.
    mfc::SetAppMessageBoxHandler(nullptr);
    g_app = nullptr;
  }
  delete profile_;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }
int CWinApp::Run() { return CWinThread::Run(); }

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT) {
  CWnd* owner = CWnd::GetSafeOwner();
  return ::MessageBox(owner ? owner->GetSafeHwnd() : nullptr, prompt, m_pszAppName, type);
}

// Only the names change here; Profile notices the difference on its next call and opens the
// matching store.
void CWinApp::SetRegistryKey(LPCTSTR key) {
  registryKey_ = key ? key : "";
  m_pszRegistryKey = registryKey_;
  profileName_ = appName_;
  m_pszProfileName = profileName_;
}

void CWinApp::SetRegistryKey(UINT id) {
  std::string s;
  mfc::FindStringResource(nullptr, id, &s);
  SetRegistryKey(s.c_str());
}

// Opens the settings store on first use and again when the names differ from those it was made
// for, joined as key, newline, name. Assigning m_pszRegistryKey or m_pszProfileName directly
// therefore works too. The returned reference is good only until the names change and this is
// called again.
mfc::AppProfile& CWinApp::Profile() {
  const CString want = CString(m_pszRegistryKey ? m_pszRegistryKey : "") + "\n" +
                       (m_pszProfileName ? m_pszProfileName : m_pszAppName ? m_pszAppName : "app");
  if (!profile_ || profileFor_ != want) {
    delete profile_;
    // An empty key is passed as null, so both count as no registry key.
    profile_ = new mfc::AppProfile(m_pszRegistryKey && *m_pszRegistryKey ? m_pszRegistryKey : nullptr,
                                   m_pszProfileName ? m_pszProfileName : m_pszAppName);
    profileFor_ = want;
  }
  return *profile_;
}

CString CWinApp::GetProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR d) { return Profile().GetProfileString(s, e, d); }
BOOL CWinApp::WriteProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR v) { return Profile().WriteProfileString(s, e, v); }
UINT CWinApp::GetProfileInt(LPCTSTR s, LPCTSTR e, int d) { return Profile().GetProfileInt(s, e, d); }
BOOL CWinApp::WriteProfileInt(LPCTSTR s, LPCTSTR e, int v) { return Profile().WriteProfileInt(s, e, v); }
BOOL CWinApp::GetProfileBinary(LPCTSTR s, LPCTSTR e, LPBYTE* pp, UINT* n) { return Profile().GetProfileBinary(s, e, pp, n); }
BOOL CWinApp::WriteProfileBinary(LPCTSTR s, LPCTSTR e, LPBYTE p, UINT n) { return Profile().WriteProfileBinary(s, e, p, n); }

HICON CWinApp::LoadIcon(LPCTSTR name) const { return ::LoadIcon(AfxFindResourceHandle(name, RT_GROUP_ICON), name); }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIcon(MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const { return ::LoadIcon(nullptr, name); }
HCURSOR CWinApp::LoadCursor(LPCTSTR name) const {
  return ::LoadCursor(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
}
HCURSOR CWinApp::LoadCursor(UINT id) const { return LoadCursor(MAKEINTRESOURCE(id)); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const { return ::LoadCursor(nullptr, name); }

void CWinApp::OnAppExit() {
  // Sends WM_CLOSE instead of posting a quit, so the main window can still ask the user or refuse.
  if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelp() {
  AfxMessageBox("没有找到本程序的帮助文件，无法显示帮助。", MB_OK | MB_ICONINFORMATION);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() {
  CWinThread* t = AfxGetThread();
  return t ? t->GetMainWnd() : nullptr;
}

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  // If either step refuses, ExitInstance gives the exit code without a message loop. Otherwise Run
  // calls ExitInstance itself, so it must not be called again here.
  if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

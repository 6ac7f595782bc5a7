// The framework's window object: CWnd and its handle maps, creation,
// message-map dispatch and reflection, the wrappers of the window calls,
// modal loops, the framework's window classes, the window DCs and CView
// (command routing is in cmdtarget.cpp, CMenu in cmenu.cpp, CWnd's default
// handlers in cwnd_handlers.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "mfc/afxapp.h"
#include "mfc/resource.h"
#include "wnd_internal.h"

using mfc::wnd::Current;
using mfc::wnd::ThreadState;

// ---- CWnd: maps and glue ----

namespace mfc::wnd {

// Binds the object that CreateEx left in pendingCreate to its new window. This happens while the
// window is still being created, so the object can receive the creation messages sent after it.
void AttachPendingCreate(ThreadState& t, Window* w) {
  CWnd* p = t.pendingCreate;
  if (!p) return;
  // Cleared before PreSubclassWindow runs, since that hook may create windows of its own, which
  // must not be bound to this object.
  t.pendingCreate = nullptr;
  w->cwnd = p;
  p->m_hWnd = w->h;
  p->PreSubclassWindow();
  if (!Get(w->h)) return;
  WNDPROC old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(w->h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // AfxWndProc is never stored as the previous procedure: DefWindowProc calls the stored one, and
  // that would lead straight back to WindowProc without end.
  if (old != &AfxWndProc) *p->GetSuperWndProcAddr() = old;
}

// PostNcDestroy may delete the object, so it must wait while outer calls into the window are still
// running. True means the window now holds the object for a later call; false tells the caller to
// run PostNcDestroy itself.
bool DeferPostNcDestroy(HWND h, CWnd* p) {
  Window* w = Get(h);
  if (!w || w->depth <= 1) return false;  // only the WM_NCDESTROY call itself is inside
  w->deferredPost = p;
  return true;
}

void RunPostNcDestroy(CWnd* p) { p->PostNcDestroy(); }

// Cuts the links between a window and its objects, both the attached one and a temporary wrapper.
void ForgetFramework(Window* w) {
  if (w->cwnd) {
    w->cwnd->m_hWnd = nullptr;
    w->cwnd = nullptr;
  }
  ThreadState& t = Current();
  auto it = t.tempWnds.find(w->h);
  if (it != t.tempWnds.end()) {
    it->second->m_hWnd = nullptr;
    // The wrapper is parked instead of deleted because callers up the stack may still hold its
    // pointer. DeleteTempMap frees it.
    t.deadTemps.push_back(it->second);
    t.tempWnds.erase(it);
  }
}

}  // namespace mfc::wnd

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects wrap the special insert-after values, so SetWindowPos can take them as a CWnd
// pointer like any other window.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// OnWndMsg searches the most derived map first, so these entries apply only where no derived class
// handles the message.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_CTLCOLOR()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_NCDESTROY()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CWnd::CWnd() = default;
// Stores the handle without linking the window to this object, so FromHandlePermanent doesn't find
// it and the destructor leaves the window alone.
CWnd::CWnd(HWND hWnd) { m_hWnd = hWnd; }

CWnd::~CWnd() {
  // Derived parts are already gone here, so messages sent during this destruction no longer reach
  // a derived class's handlers or overrides.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) CWnd::DestroyWindow();
  if (m_hWnd) {
    // The window outlives its object (its destruction is already under way,
    // as when a parent's WM_DESTROY handler deletes the objects of its
    // children): the window goes back to the procedure it was subclassed
    // from, so its own end (a control's WM_NCDESTROY) still reaches it.
    const WNDPROC super = *GetSuperWndProcAddr();
    // The procedure is put back only if it is still AfxWndProc; if other code has subclassed the
    // window since, overwriting it would cut that code out.
    if (super && FromHandlePermanent(m_hWnd) == this &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
      ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
    Detach();
  }
}

HWND CWnd::GetSafeHwnd() const { return mfc::wnd::IsNullObject(this) ? nullptr : m_hWnd; }

// Reads the link kept in the window itself. The result is null for a dead handle and for a window
// without an attached object.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND h) {
  mfc::wnd::Window* w = mfc::wnd::Get(h);
  return w ? w->cwnd : nullptr;
}

// Looks for the attached object, then for this thread's temporary, and creates a temporary as a
// last resort. The result may vanish at the next DeleteTempMap, so keep the handle rather than the
// pointer.
CWnd* PASCAL CWnd::FromHandle(HWND h) {
  if (!h) return nullptr;
  if (CWnd* p = FromHandlePermanent(h)) return p;
  ThreadState& t = Current();
  auto it = t.tempWnds.find(h);
  if (it != t.tempWnds.end()) return it->second;
  auto* p = new CWnd;
  p->m_hWnd = h;
  t.tempWnds[h] = p;
  return p;
}

void PASCAL CWnd::DeleteTempMap() {
  ThreadState& t = Current();
  // Both containers are taken over before anything is deleted, so the loops work on local copies.
  auto temps = std::move(t.tempWnds);
  t.tempWnds.clear();
  auto dead = std::move(t.deadTemps);
  t.deadTemps.clear();
  for (auto& [h, p] : temps) {
    p->m_hWnd = nullptr;  // a temporary never owns its window
    delete p;
  }
  // ForgetFramework already cleared the handles of these wrappers, so their destructors touch no
  // window.
  for (CWnd* p : dead) delete p;
}

BOOL CWnd::Attach(HWND h) {
  mfc::wnd::Window* w = mfc::wnd::Get(h);
  // One window has at most one attached object and the reverse. The desktop is refused too, since
  // it isn't the framework's to own.
  if (!w || w == mfc::wnd::Desktop() || w->cwnd || m_hWnd) return FALSE;
  w->cwnd = this;
  m_hWnd = h;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // The window's link is cleared only if it points here, so detaching a temporary wrapper doesn't
  // cut off the real owner.
  if (mfc::wnd::Window* w = mfc::wnd::Get(h))
    if (w->cwnd == this) w->cwnd = nullptr;
  m_hWnd = nullptr;
  return h;
}

// Takes over an existing window. The object is attached before PreSubclassWindow so that the hook
// can use m_hWnd, and the procedure is swapped last.
BOOL CWnd::SubclassWindow(HWND h) {
  if (!Attach(h)) return FALSE;
  PreSubclassWindow();
  // The hook may have destroyed the window, in which case there is no procedure left to replace.
  if (!::IsWindow(h)) return FALSE;
  WNDPROC old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // The old procedure becomes the default handling, so a subclassed control keeps its own
  // behaviour for messages the map doesn't take.
  if (old != &AfxWndProc) *GetSuperWndProcAddr() = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
  return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // The procedure is restored before Detach, which clears the m_hWnd needed for it. A null slot
  // means nothing was replaced, and the window keeps its current procedure.
  WNDPROC* super = GetSuperWndProcAddr();
  if (*super) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
  *super = nullptr;
  return Detach();
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

// Entry point for the messages of attached windows. It finds the object, records the message for
// Default and for reflection, and lets WindowProc handle it.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (!pWnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
  ThreadState& t = Current();
  // Messages nest when a handler sends another one. Saving the outer message lets the outer
  // handler still call Default with its own parameters afterwards.
  const MSG saved = t.lastSent;
  t.lastSent = MSG{hWnd, nMsg, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), POINT{0, 0}};
  LRESULT r = 0;
  // Framework exceptions stop here so that they don't unwind through the window system's calls.
  try {
    r = pWnd->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    CWinThread* th = AfxGetThread();
    r = th ? th->ProcessWndProcException(e, &t.lastSent) : 0;
    e->Delete();
    // A result of -1 from WM_CREATE makes the window's creation fail, so a handler that threw
    // doesn't leave a half-built window behind.
    if (nMsg == WM_CREATE) r = -1;
  }
  // Restored only after the catch block, which hands the failing message to
  // ProcessWndProcException.
  t.lastSent = saved;
  if (nMsg == WM_NCDESTROY) {
    // A handler that kept the base from running still leaves the object detached.
    mfc::wnd::Window* w = mfc::wnd::Get(hWnd);
    // The handler may have deleted the object, so pWnd is only compared as an address until the
    // window's link proves it still attached. The destructor clears that link.
    if (w && w->cwnd == pWnd) {
      w->cwnd = nullptr;
      pWnd->m_hWnd = nullptr;
      // Comes last because an override may delete the object; nothing below uses pWnd.
      if (!mfc::wnd::DeferPostNcDestroy(hWnd, pWnd)) pWnd->PostNcDestroy();
    }
  }
  return r;
}

// ---- CWnd: creation ----

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A caller that names no class gets a shared default one. Overrides can change any field of cs,
  // since CreateEx builds the window from what is left in it.
  if (!cs.lpszClass) {
    static std::once_flag once;
    // Threads may create their first windows at the same time, so the registration runs once and
    // the others wait for it.
    std::call_once(once, [] {
      WNDCLASS wc{};
      wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
      // The class starts with the plain default procedure. AttachPendingCreate swaps in AfxWndProc
      // for each window and keeps this one as the fallback.
      wc.lpfnWndProc = ::DefWindowProc;
      wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
      wc.lpszClassName = "AfxWnd";
      AfxRegisterClass(&wc);
    });
    cs.lpszClass = "AfxWnd";
  }
  return TRUE;
}

// Called once m_hWnd is set but before AfxWndProc is installed, on both the creation and the
// subclassing path.
void CWnd::PreSubclassWindow() {}
// The last call an object gets for its window, already detached. Objects that manage their own
// lifetime can delete themselves in an override.
void CWnd::PostNcDestroy() {}

BOOL CWnd::CreateEx(DWORD ex, LPCTSTR cls, LPCTSTR name, DWORD style, int x, int y, int w, int h, HWND parent,
                    HMENU menu, LPVOID param) {
  CREATESTRUCT cs{};
  cs.dwExStyle = ex;
  cs.lpszClass = cls;
  cs.lpszName = name;
  cs.style = static_cast<LONG>(style);
  cs.x = x;
  cs.y = y;
  cs.cx = w;
  cs.cy = h;
  cs.hwndParent = parent;
  cs.hMenu = menu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  // A refused creation still runs PostNcDestroy, so an object that deletes itself there isn't
  // leaked. The object may be gone afterwards, hence the immediate return.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  ThreadState& t = Current();
  // Creation can happen inside another creation, so the outer pending object is remembered.
  CWnd* prev = t.pendingCreate;
  t.pendingCreate = this;
  HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                               cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // If this object is still pending, no window took it. It is withdrawn so that the next window
  // created on the thread isn't bound to it.
  if (t.pendingCreate == this) t.pendingCreate = prev;
  return hwnd ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD ex, LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& r, CWnd* parent, UINT nID,
                    LPVOID param) {
  // Turns edges into a size: left 10 and right 110 give a width of 100. The control ID travels in
  // the menu argument, as the window system expects for child windows.
  return CreateEx(ex, cls, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), param);
}

BOOL CWnd::Create(LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& r, CWnd* parent, UINT nID, CCreateContext*) {
  // Forces a child window: WS_CHILD and WS_POPUP exclude each other, so the popup bit is removed
  // even if the caller passed it.
  return CreateEx(0, cls, name, (style | WS_CHILD) & ~WS_POPUP, r, parent, nID, nullptr);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // Handle and owner are read first because the destruction can detach the object or even delete
  // it.
  const HWND h = m_hWnd;
  CWnd* perm = FromHandlePermanent(h);
  const BOOL r = ::DestroyWindow(h);
  // When perm is this object, the first test fails and m_hWnd isn't read, which matters if
  // PostNcDestroy has deleted the object.
  if (perm != this && m_hWnd == h) Detach();  // a temporary or unattached object
  return r;
}

void CWnd::CalcWindowRect(LPRECT r, UINT nAdjustType) {
  DWORD ex = GetExStyle();
  // Type 0 leaves the sunken client edge out of the calculation; other values count it in.
  if (nAdjustType == 0) ex &= ~WS_EX_CLIENTEDGE;
  ::AdjustWindowRectEx(r, GetStyle(), FALSE, ex);
}

// ---- CWnd: message handling ----

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  // A FALSE from OnWndMsg means that no handler took the message, and only then does the default
  // handling run.
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = *GetSuperWndProcAddr();
  // A subclassed control has its original procedure here, which must run for it to paint and react
  // as before.
  if (super) return ::CallWindowProc(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Passes on the message as it arrived, whatever the handler did to its own copies of the
// arguments. It depends on AfxWndProc having recorded that message.
LRESULT CWnd::Default() {
  const MSG& m = Current().lastSent;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* PASCAL CWnd::GetCurrentMessage() {
  MSG& m = Current().lastSent;
  // AfxWndProc stores no cursor position, so time and point are filled in on request.
  m.time = static_cast<DWORD>(::GetMessageTime());
  const DWORD pos = ::GetMessagePos();
  // The casts to short keep negative positions: a low word of 0xFFF6 is -10, not 65526, as happens
  // on a monitor left of the main one.
  m.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  return &m;
}

namespace {
// Unpacks wParam and lParam into the arguments the entry's signature names and calls the handler.
// The signature must match the real handler type, since the member pointer is cast by it. Void
// handlers yield 0, or TRUE for the owner-draw, measure and rectangle signatures.
LRESULT DispatchWindowMsg(CWnd* self, const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wp, LPARAM lp, UINT ctlType) {
  using mfc::CallPmsg;
  CCmdTarget* t = self;
  const AFX_PMSG f = e->pfn;
  // Unpacked as signed values for the cases that need it. Some of them use the pair as a width and
  // height instead of a point.
  const CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
  // A registered message's entry holds the number's address where the signature goes.
  if (e->nMessage == mfc::kRegisteredMessage) return CallPmsg<LRESULT, WPARAM, LPARAM>(t, f, wp, lp);
  switch (e->nSig) {
    case mfc::kSig_l_wl:
    case mfc::kSig_l_registered: return CallPmsg<LRESULT, WPARAM, LPARAM>(t, f, wp, lp);
    case mfc::kSig_v_v: CallPmsg<void>(t, f); return 0;
    case mfc::kSig_b_D: return CallPmsg<BOOL, CDC*>(t, f, CDC::FromHandle(reinterpret_cast<HDC>(wp)));
    case mfc::kSig_h_DWw:
      return reinterpret_cast<LRESULT>(CallPmsg<HBRUSH, CDC*, CWnd*, UINT>(
          t, f, CDC::FromHandle(reinterpret_cast<HDC>(wp)), CWnd::FromHandle(reinterpret_cast<HWND>(lp)), ctlType));
    // The reflected colour message: lp points to the structure that ReflectChildNotify fills in,
    // not to a window.
    case mfc::kSig_h_Dw: {
      auto* c = reinterpret_cast<AFX_CTLCOLOR*>(lp);
      if (!c) return 0;
      return reinterpret_cast<LRESULT>(CallPmsg<HBRUSH, CDC*, UINT>(t, f, CDC::FromHandle(c->hDC), c->nCtlType));
    }
    case mfc::kSig_v_wp: CallPmsg<void, UINT, CPoint>(t, f, static_cast<UINT>(wp), pt); return 0;
    case mfc::kSig_b_wsp:
      // The high word is signed: 0xFF88 reaches the handler as -120, a wheel turn towards the
      // user.
      return CallPmsg<BOOL, UINT, short, CPoint>(t, f, LOWORD(wp), static_cast<short>(HIWORD(wp)), pt);
    case mfc::kSig_v_www:
      CallPmsg<void, UINT, UINT, UINT>(t, f, static_cast<UINT>(wp), LOWORD(static_cast<DWORD_PTR>(lp)),
                                       HIWORD(static_cast<DWORD_PTR>(lp)));
      return 0;
    case mfc::kSig_v_wii: CallPmsg<void, UINT, int, int>(t, f, static_cast<UINT>(wp), pt.x, pt.y); return 0;
    case mfc::kSig_v_ii: CallPmsg<void, int, int>(t, f, pt.x, pt.y); return 0;
    case mfc::kSig_i_s: return CallPmsg<int, LPCREATESTRUCT>(t, f, reinterpret_cast<LPCREATESTRUCT>(lp));
    case mfc::kSig_b_s: return CallPmsg<BOOL, LPCREATESTRUCT>(t, f, reinterpret_cast<LPCREATESTRUCT>(lp));
    case mfc::kSig_v_W:
      // WM_CAPTURECHANGED names its window in lParam, unlike the other messages that share this
      // signature.
      CallPmsg<void, CWnd*>(t, f, CWnd::FromHandle(reinterpret_cast<HWND>(message == WM_CAPTURECHANGED ? static_cast<WPARAM>(lp) : wp)));
      return 0;
    case mfc::kSig_b_Www:
      return CallPmsg<BOOL, CWnd*, UINT, UINT>(t, f, CWnd::FromHandle(reinterpret_cast<HWND>(wp)),
                                               LOWORD(static_cast<DWORD_PTR>(lp)), HIWORD(static_cast<DWORD_PTR>(lp)));
    case mfc::kSig_l_p: return CallPmsg<LRESULT, CPoint>(t, f, pt);
    case mfc::kSig_v_bnc:
      CallPmsg<void, BOOL, NCCALCSIZE_PARAMS*>(t, f, static_cast<BOOL>(wp), reinterpret_cast<NCCALCSIZE_PARAMS*>(lp));
      return 0;
    case mfc::kSig_v_i_draw:
      CallPmsg<void, int, LPDRAWITEMSTRUCT>(t, f, static_cast<int>(wp), reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
      return TRUE;
    case mfc::kSig_v_i_measure:
      CallPmsg<void, int, LPMEASUREITEMSTRUCT>(t, f, static_cast<int>(wp), reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
      return TRUE;
    case mfc::kSig_v_draw: CallPmsg<void, LPDRAWITEMSTRUCT>(t, f, reinterpret_cast<LPDRAWITEMSTRUCT>(lp)); return TRUE;
    case mfc::kSig_v_measure:
      CallPmsg<void, LPMEASUREITEMSTRUCT>(t, f, reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
      return TRUE;
    case mfc::kSig_v_minmax: CallPmsg<void, MINMAXINFO*>(t, f, reinterpret_cast<MINMAXINFO*>(lp)); return 0;
    case mfc::kSig_v_pos: CallPmsg<void, WINDOWPOS*>(t, f, reinterpret_cast<WINDOWPOS*>(lp)); return 0;
    case mfc::kSig_v_bw: CallPmsg<void, BOOL, UINT>(t, f, static_cast<BOOL>(wp), static_cast<UINT>(lp)); return 0;
    case mfc::kSig_v_wWb:
      CallPmsg<void, UINT, CWnd*, BOOL>(t, f, LOWORD(wp), CWnd::FromHandle(reinterpret_cast<HWND>(lp)), HIWORD(wp));
      return 0;
    case mfc::kSig_v_bh: CallPmsg<void, BOOL, DWORD>(t, f, static_cast<BOOL>(wp), static_cast<DWORD>(lp)); return 0;
    case mfc::kSig_b_b: return CallPmsg<BOOL, BOOL>(t, f, static_cast<BOOL>(wp));
    case mfc::kSig_v_w_l: CallPmsg<void, UINT, LPARAM>(t, f, static_cast<UINT>(wp), lp); return 0;
    case mfc::kSig_hc_v: return reinterpret_cast<LRESULT>(CallPmsg<HCURSOR>(t, f));
    case mfc::kSig_u_v: return CallPmsg<UINT>(t, f);
    case mfc::kSig_v_b: CallPmsg<void, BOOL>(t, f, static_cast<BOOL>(wp)); return 0;
    case mfc::kSig_v_i_style:
      CallPmsg<void, int, LPSTYLESTRUCT>(t, f, static_cast<int>(wp), reinterpret_cast<LPSTYLESTRUCT>(lp));
      return 0;
    case mfc::kSig_v_wwS:
      // The position is widened with its sign, so 0xFFFE arrives as the unsigned form of -2. A
      // zero lp means the window's own scroll bar, and the handler then gets null instead of a
      // control.
      CallPmsg<void, UINT, UINT, CScrollBar*>(
          t, f, LOWORD(wp), static_cast<UINT>(static_cast<short>(HIWORD(wp))),
          reinterpret_cast<CScrollBar*>(lp ? CWnd::FromHandle(reinterpret_cast<HWND>(lp)) : nullptr));
      return 0;
    case mfc::kSig_v_ww:
      CallPmsg<void, UINT, UINT>(t, f, LOWORD(wp), static_cast<UINT>(static_cast<short>(HIWORD(wp))));
      return 0;
    case mfc::kSig_v_Wp: CallPmsg<void, CWnd*, CPoint>(t, f, CWnd::FromHandle(reinterpret_cast<HWND>(wp)), pt); return 0;
    case mfc::kSig_i_Www:
      return CallPmsg<int, CWnd*, UINT, UINT>(t, f, CWnd::FromHandle(reinterpret_cast<HWND>(wp)),
                                              LOWORD(static_cast<DWORD_PTR>(lp)), HIWORD(static_cast<DWORD_PTR>(lp)));
    case mfc::kSig_v_w_r: CallPmsg<void, UINT, LPRECT>(t, f, static_cast<UINT>(wp), reinterpret_cast<LPRECT>(lp)); return TRUE;
    case mfc::kSig_v_M: CallPmsg<void, CMenu*>(t, f, CMenu::FromHandle(reinterpret_cast<HMENU>(wp))); return 0;
    case mfc::kSig_v_Mwb:
      CallPmsg<void, CMenu*, UINT, BOOL>(t, f, CMenu::FromHandle(reinterpret_cast<HMENU>(wp)),
                                         LOWORD(static_cast<DWORD_PTR>(lp)), HIWORD(static_cast<DWORD_PTR>(lp)));
      return 0;
    case mfc::kSig_v_t: CallPmsg<void, UINT_PTR>(t, f, static_cast<UINT_PTR>(wp)); return 0;
    case mfc::kSig_v_wl: CallPmsg<void, WPARAM, LPARAM>(t, f, wp, lp); return 0;
    case mfc::kSig_b_helpinfo: return CallPmsg<BOOL, HELPINFO*>(t, f, reinterpret_cast<HELPINFO*>(lp));
    // OnWndMsg still treats the message as handled, so an unknown signature also suppresses the
    // default handling.
    default: return 0;
  }
}

// Registered message numbers are known only at run time, so the entry stores the address of the
// variable holding the number and it is read at each search. The kind must equal the entry's
// nCode.
const AFX_MSGMAP_ENTRY* FindRegistered(const AFX_MSGMAP_ENTRY* e, UINT message, UINT kind) {
  for (; e && e->nSig != mfc::kSigEnd; ++e)
    if (e->nMessage == mfc::kRegisteredMessage && e->nCode == kind && *reinterpret_cast<const UINT*>(e->nSig) == message)
      return e;
  return nullptr;
}
}  // namespace

// Commands and notifications leave through OnCommand and OnNotify; everything else is looked up in
// the message maps. FALSE asks the caller for default handling, and *pResult is then left alone.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* p = reinterpret_cast<NMHDR*>(lParam);
    // A notification without a sender can't be reflected, so it goes to the default handling.
    if (!p || !p->hwndFrom || !OnNotify(wParam, lParam, &r)) return FALSE;
    if (pResult) *pResult = r;
    return TRUE;
  }
  UINT lookup = message;
  UINT ctlType = 0;
  // The separate colour messages share one map entry, with the kind of control passed beside it:
  // WM_CTLCOLORSTATIC lies 6 above WM_CTLCOLORMSGBOX, so its type is 6.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    lookup = WM_CTLCOLOR;
    ctlType = message - WM_CTLCOLORMSGBOX;
  }
  const AFX_MSGMAP_ENTRY* e = nullptr;
  for (const AFX_MSGMAP* map = GetMessageMap(); map && !e; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // Numbers from 0xC000 to 0xFFFF are registered messages, which are compared through a stored
    // address instead of a constant. Window messages are searched with code and ID 0.
    e = message >= 0xC000 && message <= 0xFFFF ? FindRegistered(map->lpEntries, message, 0)
                                               : FindMessageEntry(map->lpEntries, lookup, 0, 0);
  }
  if (!e) return FALSE;
  r = DispatchWindowMsg(this, e, message, wParam, lParam, ctlType);
  if (pResult) *pResult = r;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  const HWND hCtl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (!hCtl) {
    // No control means a menu or an accelerator. Its high word differs between the two (0 or 1),
    // so it is replaced and both reach the same handler.
    nCode = CN_COMMAND;
  } else if (ReflectLastMsg(hCtl)) {
    return TRUE;  // the control took its own notification
  }
  // Reached only if the control didn't take its notification, so a reflecting control comes before
  // its parent's map.
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* p = reinterpret_cast<NMHDR*>(lParam);
  // The sending control gets the first chance; the parent's own map is searched only if it
  // declines.
  if (ReflectLastMsg(p->hwndFrom, pResult)) return TRUE;
  AFX_NOTIFY n{pResult, p};
  // The message goes into the high word, where OnCmdMsg looks for it. Only the low half of the
  // code survives: -2 becomes 0xFFFE, which still matches because FindMessageEntry compares low
  // words.
  return OnCmdMsg(static_cast<UINT>(p->idFrom), static_cast<int>(MAKELONG(p->code, WM_NOTIFY)), &n, nullptr);
}

// Runs on the child with the message its parent received. An override can catch the message before
// the map lookup, and returning FALSE gives it back to the parent.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks up a parent's message in the child's own map. The calls are qualified with CWnd, so
// overrides of OnWndMsg and OnCmdMsg in derived classes are bypassed.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    // The offset keeps a reflected message apart from the same message sent to the control itself,
    // such as its own WM_HSCROLL.
    case WM_COMPAREITEM: return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
      const int nCode = HIWORD(wParam);
      // The ID is 0 because the control is the target itself and its reflected entries need no ID
      // to tell senders apart.
      if (CWnd::OnCmdMsg(0, static_cast<int>(MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND)), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* p = reinterpret_cast<NMHDR*>(lParam);
      if (!p) return FALSE;
      AFX_NOTIFY n{pResult, p};
      return CWnd::OnCmdMsg(0, static_cast<int>(MAKELONG(p->code, WM_REFLECT_BASE + WM_NOTIFY)), &n, nullptr);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The handler's signature has room for one pointer only, so the device context and the
        // control type travel together in a local structure that is valid only during this call.
        AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT r = 0;
        // A null brush lets the parent answer.
        if (CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), &r) && r) {
          if (pResult) *pResult = r;
          return TRUE;
        }
      }
      return FALSE;
  }
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(hWndChild);
  // Only attached objects are asked; for a plain control the parent handles the message itself.
  if (!child) return FALSE;
  return child->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  // Takes the message the parent is handling now, so this works only from within that handling. It
  // is copied because dispatching further messages overwrites the record.
  const MSG m = Current().lastSent;
  return OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // Walks from the target window upwards, so the innermost object sees the message first. hWndStop
  // itself is still asked before the loop ends; with a null stop the walk runs until there is no
  // parent.
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(pMsg)) return TRUE;
    if (h == hWndStop) break;
  }
  return FALSE;
}

LRESULT CWnd::SendMessage(UINT m, WPARAM w, LPARAM l) const { return ::SendMessage(m_hWnd, m, w, l); }
BOOL CWnd::PostMessage(UINT m, WPARAM w, LPARAM l) const { return ::PostMessage(m_hWnd, m, w, l); }

void CWnd::SendMessageToDescendants(UINT m, WPARAM w, LPARAM l, BOOL deep, BOOL onlyPerm) {
  // The children are collected first, because a handler may destroy or reorder them and break a
  // walk along the live chain.
  std::vector<HWND> kids;
  for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  for (HWND c : kids) {
    if (!::IsWindow(c)) continue;
    // onlyPerm limits who receives the message, not how deep the walk goes: children of a window
    // without an object are still visited.
    if (!onlyPerm || FromHandlePermanent(c)) ::SendMessage(c, m, w, l);
    // Tested again since the message just sent may have destroyed the child.
    if (deep && ::IsWindow(c)) {
      if (CWnd* p = FromHandle(c)) p->SendMessageToDescendants(m, w, l, deep, onlyPerm);
    }
  }
}

// ---- CWnd: styles, geometry, tree ----

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL ModifyImpl(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD style = static_cast<DWORD>(::GetWindowLong(h, index));
  // Removal comes first, so a bit named in both masks ends up set: style 5 with remove 1 and add 2
  // gives 6.
  const DWORD ns = (style & ~remove) | add;
  // FALSE means that nothing changed, not that the call failed.
  if (style == ns) return FALSE;
  ::SetWindowLong(h, index, static_cast<LONG>(ns));
  // Size, position, order and activation stay as they are; the caller's flags, such as
  // SWP_FRAMECHANGED, make the new style take effect on screen.
  if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD r, DWORD a, UINT f) { return ModifyImpl(m_hWnd, GWL_STYLE, r, a, f); }
BOOL CWnd::ModifyStyleEx(DWORD r, DWORD a, UINT f) { return ModifyImpl(m_hWnd, GWL_EXSTYLE, r, a, f); }
BOOL PASCAL CWnd::ModifyStyle(HWND h, DWORD r, DWORD a, UINT f) { return ModifyImpl(h, GWL_STYLE, r, a, f); }
BOOL PASCAL CWnd::ModifyStyleEx(HWND h, DWORD r, DWORD a, UINT f) { return ModifyImpl(h, GWL_EXSTYLE, r, a, f); }

void CWnd::GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
void CWnd::GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// A rectangle is laid out as two points, left/top and right/bottom, so each corner is converted as
// a point.
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const { ::MapWindowPoints(m_hWnd, to->GetSafeHwnd(), p, n); }
void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const {
  ::MapWindowPoints(m_hWnd, to->GetSafeHwnd(), reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
  ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT f) {
  // Accepts wndTop, wndTopMost and the like, whose handle is one of the special order values.
  return ::SetWindowPos(m_hWnd, after->GetSafeHwnd(), x, y, cx, cy, f);
}
BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL b) { return ::EnableWindow(m_hWnd, b); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

void CWnd::CenterWindow(CWnd* alt) {
  RECT me;
  GetWindowRect(&me);
  // The whole screen is the fallback when there is nothing suitable to centre on.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND center = alt ? alt->m_hWnd : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
  // A hidden or minimised window has no useful position, so its rectangle isn't used.
  if (center && ::IsWindowVisible(center) && !::IsIconic(center)) ::GetWindowRect(center, &area);
  const int w = me.right - me.left, h = me.bottom - me.top;
  // Centre of the area minus half the window: an area from 0 to 1000 and a width of 300 give 500 -
  // 150 = 350.
  int x = (area.left + area.right) / 2 - w / 2;
  int y = (area.top + area.bottom) / 2 - h / 2;
  // The sums above are in screen coordinates, but a child is placed relative to its parent's
  // client area.
  if (GetStyle() & WS_CHILD) {
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* layout, HWND h, LPCRECT r) {
  RECT cur;
  ::GetWindowRect(h, &cur);
  ::ScreenToClient(::GetParent(h), reinterpret_cast<LPPOINT>(&cur.left));
  ::ScreenToClient(::GetParent(h), reinterpret_cast<LPPOINT>(&cur.right));
  // The current rectangle was brought into the parent's coordinates so that it can be compared
  // with r. An equal one needs no move and no repaint.
  if (::EqualRect(&cur, r)) return;
  // With a batch open the move is only queued. The returned handle replaces the old one because
  // the batch may have to be reallocated.
  if (layout && layout->hDWP)
    layout->hDWP = ::DeferWindowPos(layout->hDWP, h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                                    SWP_NOACTIVATE | SWP_NOZORDER);
  else
    ::SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOACTIVATE | SWP_NOZORDER);
}

void CWnd::RepositionBars(UINT first, UINT last, UINT leftOver, UINT flags, LPRECT rectParam, LPCRECT rectClient,
                          BOOL stretch) {
  // This structure goes to each bar in turn through WM_SIZEPARENT. A bar takes its share out of
  // layout.rect, so what remains after the loop is the space for the left-over window.
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = stretch;
  if (rectClient) layout.rect = *rectClient;
  else GetClientRect(&layout.rect);
  // A query opens no batch, and a null hDWP tells the bars to calculate without moving. The 8 is
  // just a starting size, which the batch can outgrow.
  layout.hDWP = (flags & reposQuery) ? nullptr : ::BeginDeferWindowPos(8);
  HWND hLeft = nullptr;
  for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
    // Only remembered here, because its place isn't known until the last bar has taken its share.
    if (id == leftOver) hLeft = c;
    else if (id >= first && id <= last && FromHandlePermanent(c)) ::SendMessage(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  if (flags & reposQuery) {
    if (rectParam) {
      // Stretching reports the rectangle left over. Otherwise the result is the total size the
      // bars need, placed at the origin.
      if (stretch) *rectParam = layout.rect;
      else *rectParam = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
    }
    return;
  }
  if (leftOver && hLeft) {
    // Here rectParam holds four margins, not a rectangle: a right value of 5 moves the right edge
    // in by 5.
    if ((flags & reposExtra) && rectParam) {
      layout.rect.left += rectParam->left;
      layout.rect.top += rectParam->top;
      layout.rect.right -= rectParam->right;
      layout.rect.bottom -= rectParam->bottom;
    }
    if (!(flags & reposNoPosLeftOver)) {
      // The remaining space is for the client area, so it is grown by the window's borders before
      // the move.
      FromHandle(hLeft)->CalcWindowRect(&layout.rect);
      AfxRepositionWindow(&layout, hLeft, &layout.rect);
    }
  }
  // Carries out the queued moves together, so the bars and the left-over window change places in
  // one step.
  if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* p) { return FromHandle(::SetParent(m_hWnd, p->GetSafeHwnd())); }
// Climbs as long as the window is a child and stops at the first that isn't. For a button in a
// dialog owned by a frame, this gives the dialog, while GetTopLevelParent goes on to the frame.
CWnd* CWnd::GetParentOwner() const {
  HWND h = m_hWnd, p;
  while ((::GetWindowLong(h, GWL_STYLE) & WS_CHILD) && (p = ::GetParent(h)) != nullptr && p != ::GetDesktopWindow()) h = p;
  return FromHandle(h);
}
CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd, p;
  for (;;) {
    // A child continues with its parent, any other window with its owner.
    p = (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : ::GetWindow(h, GW_OWNER);
    if (!p || p == ::GetDesktopWindow()) break;
    h = p;
  }
  return FromHandle(h);
}
// An explicit owner takes precedence; without one the parent serves. SetOwner with a null handle
// returns to that default.
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
void CWnd::SetOwner(CWnd* o) { m_hWndOwner = o->GetSafeHwnd(); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextWindow(UINT f) const { return FromHandle(::GetNextWindow(m_hWnd, f)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* ph) const {
  if (ph) *ph = ::GetDlgItem(m_hWnd, id);
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, id)); }
BOOL CWnd::IsChild(const CWnd* w) const { return ::IsChild(m_hWnd, w->GetSafeHwnd()); }
CWnd* CWnd::ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
CWnd* CWnd::ChildWindowFromPoint(POINT p, UINT f) const { return FromHandle(::ChildWindowFromPointEx(m_hWnd, p, f)); }
CWnd* PASCAL CWnd::WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
CWnd* PASCAL CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* PASCAL CWnd::GetSafeOwner() {
  CWnd* main = AfxGetMainWnd();
  // Before the main window exists, or after it is gone, the thread's active window takes its
  // place.
  HWND from = main && main->GetSafeHwnd() ? main->GetSafeHwnd() : ::GetActiveWindow();
  if (!from) return nullptr;
  // A dialog of the main window that was active last (its modal ticket, the
  // box over it) owns the box, so the box comes back to it.
  return FromHandle(::GetLastActivePopup(::GetAncestor(from, GA_ROOT)));
}
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

// ---- CWnd: text, fonts, icons ----

void CWnd::SetWindowText(LPCTSTR s) { ::SetWindowText(m_hWnd, s); }
int CWnd::GetWindowText(LPTSTR s, int n) const { return ::GetWindowText(m_hWnd, s, n); }
void CWnd::GetWindowText(CString& s) const {
  // The length excludes the terminator, so the buffer is one byte longer and the whole text fits.
  const int n = ::GetWindowTextLength(m_hWnd);
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  ::GetWindowText(m_hWnd, buf.data(), n + 1);
  s = buf.c_str();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCTSTR s) { ::SetWindowText(::GetDlgItem(m_hWnd, id), s); }
int CWnd::GetDlgItemText(int id, LPTSTR s, int n) const { return ::GetWindowText(::GetDlgItem(m_hWnd, id), s, n); }
int CWnd::GetDlgItemText(int id, CString& s) const {
  // Emptied first, so a missing control leaves an empty string to go with the result 0.
  s.Empty();
  CWnd* c = GetDlgItem(id);
  if (!c) return 0;
  c->GetWindowText(s);
  return s.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT v, BOOL sign) {
  char buf[32];
  // The same bits are printed either way: 0xFFFFFFFF appears as -1 when signed and as 4294967295
  // when not.
  std::snprintf(buf, sizeof buf, sign ? "%d" : "%u", v);
  SetDlgItemText(id, buf);
}
UINT CWnd::GetDlgItemInt(int id, BOOL* ok, BOOL sign) const {
  char buf[64] = {};
  GetDlgItemText(id, buf, sizeof buf);
  char* end = nullptr;
  const char* p = buf;
  while (*p == ' ') ++p;
  long long v = sign ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
  // At least one digit is required, and the number must end at the end of the text or at a space.
  // "42 " gives 42, while "42a" and an empty field fail.
  const bool good = end && end != p && (*end == '\0' || *end == ' ');
  if (ok) *ok = good ? TRUE : FALSE;
  // Failure also returns 0, so only *ok tells it from a real zero.
  return good ? static_cast<UINT>(v) : 0;
}
// A null font selects the system's default font for the control.
void CWnd::SetFont(CFont* f, BOOL redraw) {
  ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(f ? f->GetSafeHandle() : nullptr), redraw);
}
CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}
HICON CWnd::SetIcon(HICON h, BOOL big) {
  return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(h)));
}
HICON CWnd::GetIcon(BOOL big) const {
  return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}

// ---- CWnd: painting ----

void CWnd::Invalidate(BOOL e) { ::InvalidateRect(m_hWnd, nullptr, e); }
void CWnd::InvalidateRect(LPCRECT r, BOOL e) { ::InvalidateRect(m_hWnd, r, e); }
void CWnd::InvalidateRgn(CRgn* rgn, BOOL e) {
  ::InvalidateRgn(m_hWnd, rgn ? static_cast<HRGN>(rgn->GetSafeHandle()) : nullptr, e);
}
void CWnd::ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
void CWnd::ValidateRgn(CRgn* rgn) { ::ValidateRgn(m_hWnd, rgn ? static_cast<HRGN>(rgn->GetSafeHandle()) : nullptr); }
BOOL CWnd::GetUpdateRect(LPRECT r, BOOL e) { return ::GetUpdateRect(m_hWnd, r, e); }
BOOL CWnd::RedrawWindow(LPCRECT r, CRgn* rgn, UINT f) {
  return ::RedrawWindow(m_hWnd, r, rgn ? static_cast<HRGN>(rgn->GetSafeHandle()) : nullptr, f);
}
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::SetRedraw(BOOL b) { ::SendMessage(m_hWnd, WM_SETREDRAW, b, 0); }
// The caller must hand the result back to ReleaseDC. The CDC is only a wrapper found by handle,
// and deleting it isn't the caller's job.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
CDC* CWnd::GetDCEx(CRgn* rgn, DWORD f) {
  return CDC::FromHandle(::GetDCEx(m_hWnd, rgn ? static_cast<HRGN>(rgn->GetSafeHandle()) : nullptr, f));
}
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
void CWnd::EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }

// ---- CWnd: timers, menus, boxes, data ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, void(CALLBACK* fn)(HWND, UINT, UINT_PTR, DWORD)) {
  return ::SetTimer(m_hWnd, id, ms, fn);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* m) { return ::SetMenu(m_hWnd, m->GetSafeHmenu()); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }
void CWnd::DoDataExchange(CDataExchange*) {}
BOOL CWnd::UpdateData(BOOL save) {
  // The save flag sets the direction: TRUE moves data from the controls to the members, FALSE the
  // other way.
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return TRUE;
}

// ---- CWnd: modal loops ----

int CWnd::RunModalLoop(DWORD flags) {
  ThreadState& t = Current();
  // A window that holds the mouse, for instance in the middle of a drag, would keep taking the
  // input meant for the modal window.
  if (HWND cap = ::GetCapture()) ::SendMessage(cap, WM_CANCELMODE, 0, 0);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  const HWND me = m_hWnd;
  const HWND parent = ::GetParent(me);
  // A window not yet visible is shown only once the queue is empty, so that its pending setup
  // messages are handled first.
  bool showIdle = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  bool idle = true;
  LONG idleCount = 0;
  ++t.modalDepth;
  int result = -1;
  for (;;) {
    MSG m;
    // Idle work runs only while the queue is empty; PM_NOREMOVE leaves an arriving message for the
    // pump below.
    while (idle && ContinueModal() && !::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (showIdle) {
        ::ShowWindow(me, SW_SHOWNORMAL);
        ::UpdateWindow(me);
        showIdle = false;
      }
      // The parent is told once per idle period, at count 0, not on each round.
      if (!(flags & MLF_NOIDLEMSG) && parent && idleCount == 0)
        ::SendMessage(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(me));
      // The window asks for another round by returning nonzero. The count tells it how many rounds
      // have passed since the last real message.
      if ((flags & MLF_NOKICKIDLE) || !::SendMessage(me, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
    }
    if (!ContinueModal()) {
      result = m_nModalResult;
      break;
    }
    if (!::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      bool abort = false;
      // IdleWait can end the loop through abort, which gives -1, or have the thread sleep until
      // there is work.
      if (mfc::wnd::IdleWait(t, &abort)) mfc::wnd::WaitForWork(t);
      if (abort) {
        result = -1;
        break;
      }
      // Work done during the wait may have ended the loop without leaving a message to wake it.
      if (!ContinueModal()) {
        result = m_nModalResult;
        break;
      }
      continue;
    }
    if (!AfxPumpMessage()) {
      // The quit message has been taken from the queue, so it is posted again; otherwise the outer
      // loop would never see it.
      AfxPostQuitMessage(0);
      result = -1;
      break;
    }
    // Checked after each message, so the one that calls EndModalLoop is the last one handled here.
    if (!ContinueModal()) {
      result = m_nModalResult;
      break;
    }
    CWinThread* th = AfxGetThread();
    MSG cur = th ? th->m_msgCur : m;
    // Only messages that count as real activity start a new idle period; the rest would cause idle
    // work over and over.
    if (!th || th->IsIdleMessage(&cur)) {
      idle = true;
      idleCount = 0;
    }
  }
  --t.modalDepth;
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return result;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) ? TRUE : FALSE; }

void CWnd::EndModalLoop(int nResult) {
  // The result is stored before the flag is cleared, since the loop reads it as soon as the flag
  // is gone.
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    // The loop may be asleep waiting for a message. This empty one wakes it so that it notices the
    // cleared flag.
    PostMessage(WM_NULL);
  }
}

// ---- window classes of the framework ----

LPCTSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH brush, HICON icon) {
  static std::mutex mu;
  // Never freed, and a set doesn't move its strings, so the name pointers returned stay valid
  // until the process ends.
  static std::set<std::string>* names = new std::set<std::string>;
  char buf[128];
  // The name is made from the arguments, so equal arguments give the same name and share one
  // class.
  std::snprintf(buf, sizeof buf, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), style,
                static_cast<void*>(cursor), static_cast<void*>(brush), static_cast<void*>(icon));
  const char* name;
  {
    std::lock_guard<std::mutex> l(mu);
    name = names->insert(buf).first->c_str();
  }
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = cursor;
  wc.hbrBackground = brush;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  if (!AfxRegisterClass(&wc)) AfxThrowResourceException();
  return name;
}

BOOL AfxRegisterClass(WNDCLASS* wc) {
  if (!wc) return FALSE;
  WNDCLASS have{};
  // An existing class of that name counts as success and stays unchanged, so the fields of the
  // first registration win.
  if (::GetClassInfo(wc->hInstance, wc->lpszClassName, &have)) return TRUE;
  return ::RegisterClass(wc) != 0;
}

// ---- window DCs ----

IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CPaintDC::CPaintDC(CWnd* w) : m_ps{}, m_hWnd(w->GetSafeHwnd()) {
  HDC dc = ::BeginPaint(m_hWnd, &m_ps);
  // If no device context was obtained, m_hDC stays null and the destructor skips EndPaint. The
  // other two window DCs follow the same pattern with ReleaseDC.
  if (dc) Attach(dc);
}
CPaintDC::~CPaintDC() {
  if (m_hDC) {
    // EndPaint gives the handle back, so it is detached first to keep the CDC base from disposing
    // of it as well.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
  }
}
CClientDC::CClientDC(CWnd* w) : m_hWnd(w->GetSafeHwnd()) {
  HDC dc = ::GetDC(m_hWnd);
  if (dc) Attach(dc);
}
CClientDC::~CClientDC() {
  // Detach hands over the handle and clears m_hDC in one step, so the base destructor finds
  // nothing left to free.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
CWindowDC::CWindowDC(CWnd* w) : m_hWnd(w->GetSafeHwnd()) {
  HDC dc = ::GetWindowDC(m_hWnd);
  if (dc) Attach(dc);
}
CWindowDC::~CWindowDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

// ---- the view ----

IMPLEMENT_DYNAMIC(CView, CWnd)
BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CView::OnPaint() {
  // Lives until OnDraw returns or throws, so BeginPaint is matched by EndPaint either way.
  // BeginPaint also clears the update region; without that, WM_PAINT would keep coming.
  CPaintDC dc(this);
  OnDraw(&dc);
}

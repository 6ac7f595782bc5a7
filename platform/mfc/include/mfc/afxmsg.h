// Message maps: CCmdTarget, the map records and the entry macros with the
// framework's handler signatures.
//
// A class writes DECLARE_MESSAGE_MAP() in its body and, in one source file,
//     BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_PAINT()
//       ON_MESSAGE(WM_APP + 1, &CMyWnd::OnMine)
//       ON_COMMAND(ID_FILE_OPEN, &CMyWnd::OnOpen)
//     END_MESSAGE_MAP()
// Handlers are named as &Class::Member. The ON_WM_* entries name the
// framework's fixed handler (OnPaint, OnSize ...) with its signature; a
// handler of the wrong signature does not compile.
//
// Reflection: a parent CWnd offers WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*,
// WM_DRAWITEM, WM_MEASUREITEM and scroll-bar WM_HSCROLL/WM_VSCROLL to the
// child's framework object first (the *_REFLECT entries). A reflected entry
// eats the message; an _EX entry eats it only when it answers TRUE; a
// reflected CtlColor eats it only when it returns a brush.
#pragma once
#include "mfc/afxobj.h"
#include "mfc/winuser.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CMenu;
class CScrollBar;

#ifndef afx_msg
#define afx_msg
#endif

typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message, or WM_COMMAND/WM_NOTIFY (+ WM_REFLECT_BASE) for commands
  UINT nCode;     // control notification code, or CN_COMMAND / CN_UPDATE_COMMAND_UI
  UINT nID;       // first control or command id
  UINT nLastID;   // last id of a range
  UINT_PTR nSig;  // handler signature (mfc::Sig), or the address of a registered message's number
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// What the handlers of notifications and reflected colours receive.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

constexpr UINT WM_REFLECT_BASE = 0xBC00;
constexpr UINT WM_SIZEPARENT = 0x0361;
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr UINT CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3, CTLCOLOR_DLG = 4,
               CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6;

namespace mfc {

// Handler signatures of the map entries.
enum Sig : UINT_PTR {
  kSigEnd = 0,
  kSig_l_wl,         // LRESULT (WPARAM, LPARAM)
  kSig_v_v,          // void ()
  kSig_b_v,          // BOOL ()
  kSig_v_w,          // void (UINT)
  kSig_b_w,          // BOOL (UINT)
  kSig_v_cmdui,      // void (CCmdUI*)
  kSig_v_cmdui_w,    // void (CCmdUI*, UINT) (not used by entries; kept for ranges)
  kSig_v_notify,     // void (NMHDR*, LRESULT*)
  kSig_b_notify,     // BOOL (NMHDR*, LRESULT*)
  kSig_v_w_notify,   // void (UINT, NMHDR*, LRESULT*)
  kSig_b_w_notify,   // BOOL (UINT, NMHDR*, LRESULT*)
  kSig_v_wl,         // void (WPARAM, LPARAM): thread messages
  kSig_b_D,          // BOOL (CDC*)
  kSig_h_DWw,        // HBRUSH (CDC*, CWnd*, UINT)
  kSig_h_Dw,         // HBRUSH (CDC*, UINT)
  kSig_v_wp,         // void (UINT, CPoint)
  kSig_b_wsp,        // BOOL (UINT, short, CPoint)
  kSig_v_www,        // void (UINT, UINT, UINT)
  kSig_v_wii,        // void (UINT, int, int)
  kSig_v_ii,         // void (int, int)
  kSig_i_s,          // int (LPCREATESTRUCT)
  kSig_b_s,          // BOOL (LPCREATESTRUCT)
  kSig_v_W,          // void (CWnd*)
  kSig_b_Www,        // BOOL (CWnd*, UINT, UINT)
  kSig_l_p,          // LRESULT (CPoint)
  kSig_v_bnc,        // void (BOOL, NCCALCSIZE_PARAMS*)
  kSig_v_i_draw,     // void (int, LPDRAWITEMSTRUCT)
  kSig_v_i_measure,  // void (int, LPMEASUREITEMSTRUCT)
  kSig_v_draw,       // void (LPDRAWITEMSTRUCT)
  kSig_v_measure,    // void (LPMEASUREITEMSTRUCT)
  kSig_v_minmax,     // void (MINMAXINFO*)
  kSig_v_pos,        // void (WINDOWPOS*)
  kSig_v_bw,         // void (BOOL, UINT)
  kSig_v_wWb,        // void (UINT, CWnd*, BOOL)
  kSig_v_bh,         // void (BOOL, DWORD)
  kSig_b_b,          // BOOL (BOOL)
  kSig_v_w_l,        // void (UINT, LPARAM)
  kSig_hc_v,         // HCURSOR ()
  kSig_u_v,          // UINT ()
  kSig_v_b,          // void (BOOL)
  kSig_v_i_style,    // void (int, LPSTYLESTRUCT)
  kSig_v_wwS,        // void (UINT, UINT, CScrollBar*)
  kSig_v_ww,         // void (UINT, UINT)
  kSig_v_Wp,         // void (CWnd*, CPoint)
  kSig_i_Www,        // int (CWnd*, UINT, UINT)
  kSig_v_w_r,        // void (UINT, LPRECT)
  kSig_v_M,          // void (CMenu*)
  kSig_v_Mwb,        // void (CMenu*, UINT, BOOL)
  kSig_v_t,          // void (UINT_PTR)
  kSig_l_registered, // LRESULT (WPARAM, LPARAM) of a registered message (nSig holds its address)
  kSig_v_registered_thread,  // void (WPARAM, LPARAM) of a registered thread message
  kSig_b_helpinfo,   // BOOL (HELPINFO*)
};

// nMessage of a registered-message entry (its number is read at dispatch).
constexpr UINT kRegisteredMessage = 0xC000;

// The handler, as the map stores it; the template checks its signature.
// The stored member pointer is only ever called back with its own type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class F>
struct Pmsg;
template <class R, class... A>
struct Pmsg<R(A...)> {
  template <class C>
  static AFX_PMSG From(R (C::*pf)(A...)) {
    return reinterpret_cast<AFX_PMSG>(static_cast<R (CCmdTarget::*)(A...)>(pf));
  }
};
// Calls a stored handler with its own signature.
template <class R, class... A>
R CallPmsg(CCmdTarget* target, AFX_PMSG pfn, A... args) {
  auto f = reinterpret_cast<R (CCmdTarget::*)(A...)>(pfn);
  return (target->*f)(args...);
}

#pragma GCC diagnostic pop

}  // namespace mfc

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Routes a command (nCode CN_COMMAND or a control notification code), an
  // update request (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or a
  // notification (MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY) to this
  // object's map; TRUE when a handler took it. With pHandlerInfo it only
  // says whether there is one.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // The entry of a map chain for a message (nCode and nID for commands).
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP_ENTRY* entries, UINT nMsg, UINT nCode, UINT nID);

 public:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                              \
 protected:                                                \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();     \
  virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static_assert(sizeof(ThisClass*) != 0 && sizeof(TheBaseClass*) != 0, "");     \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                   \
  {0, 0, 0, 0, ::mfc::kSigEnd, static_cast<AFX_PMSG>(nullptr)}};                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                       \
  }

#define ZELV_MSG_ENTRY(msg, code, id, last, sig, type, fn) \
  {msg, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), ::mfc::sig, ::mfc::Pmsg<type>::From(fn)},

// ---- general entries ----
#define ON_MESSAGE(message, memberFxn) ZELV_MSG_ENTRY(message, 0, 0, 0, kSig_l_wl, LRESULT(WPARAM, LPARAM), memberFxn)
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                       \
  {::mfc::kRegisteredMessage, 0, 0, 0, reinterpret_cast<UINT_PTR>(&nMessageVariable),             \
   ::mfc::Pmsg<LRESULT(WPARAM, LPARAM)>::From(memberFxn)},
#define ON_THREAD_MESSAGE(message, memberFxn) ZELV_MSG_ENTRY(message, 0, 0, 0, kSig_v_wl, void(WPARAM, LPARAM), memberFxn)
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                \
  {::mfc::kRegisteredMessage, 1, 0, 0, reinterpret_cast<UINT_PTR>(&nMessageVariable),             \
   ::mfc::Pmsg<void(WPARAM, LPARAM)>::From(memberFxn)},

// ---- commands and notifications ----
#define ON_COMMAND(id, memberFxn) ZELV_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, kSig_v_v, void(), memberFxn)
#define ON_COMMAND_EX(id, memberFxn) ZELV_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, kSig_b_w, BOOL(UINT), memberFxn)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  ZELV_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, kSig_v_w, void(UINT), memberFxn)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  ZELV_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, kSig_b_w, BOOL(UINT), memberFxn)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  ZELV_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, kSig_v_cmdui, void(CCmdUI*), memberFxn)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
  ZELV_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, kSig_v_cmdui, void(CCmdUI*), memberFxn)
#define ON_CONTROL(wNotifyCode, id, memberFxn) ZELV_MSG_ENTRY(WM_COMMAND, wNotifyCode, id, id, kSig_v_v, void(), memberFxn)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  ZELV_MSG_ENTRY(WM_COMMAND, wNotifyCode, id, idLast, kSig_v_w, void(UINT), memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
  ZELV_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, id, kSig_v_notify, void(NMHDR*, LRESULT*), memberFxn)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
  ZELV_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast, kSig_v_w_notify, void(UINT, NMHDR*, LRESULT*), memberFxn)
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
  ZELV_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, id, kSig_b_w_notify, BOOL(UINT, NMHDR*, LRESULT*), memberFxn)
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn) \
  ZELV_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast, kSig_b_w_notify, BOOL(UINT, NMHDR*, LRESULT*), memberFxn)

// ---- reflected notifications (handled by the control itself) ----
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, kSig_v_v, void(), memberFxn)
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, kSig_b_v, BOOL(), memberFxn)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0, kSig_v_notify, void(NMHDR*, LRESULT*), memberFxn)
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0, kSig_b_notify, BOOL(NMHDR*, LRESULT*), memberFxn)
#define ON_WM_CTLCOLOR_REFLECT() \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, kSig_h_Dw, HBRUSH(CDC*, UINT), &ThisClass::CtlColor)
#define ON_WM_DRAWITEM_REFLECT() \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, kSig_v_draw, void(LPDRAWITEMSTRUCT), &ThisClass::DrawItem)
#define ON_WM_MEASUREITEM_REFLECT()                                                                     \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0, kSig_v_measure, void(LPMEASUREITEMSTRUCT), \
                 &ThisClass::MeasureItem)
#define ON_WM_HSCROLL_REFLECT() \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, kSig_v_ww, void(UINT, UINT), &ThisClass::HScroll)
#define ON_WM_VSCROLL_REFLECT() \
  ZELV_MSG_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, kSig_v_ww, void(UINT, UINT), &ThisClass::VScroll)

// ---- control notifications by name ----
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ---- window messages with the framework's handlers ----
#define ZELV_WM(msg, sig, type, fn) ZELV_MSG_ENTRY(msg, 0, 0, 0, sig, type, &ThisClass::fn)
#define ON_WM_CREATE() ZELV_WM(WM_CREATE, kSig_i_s, int(LPCREATESTRUCT), OnCreate)
#define ON_WM_NCCREATE() ZELV_WM(WM_NCCREATE, kSig_b_s, BOOL(LPCREATESTRUCT), OnNcCreate)
#define ON_WM_DESTROY() ZELV_WM(WM_DESTROY, kSig_v_v, void(), OnDestroy)
#define ON_WM_NCDESTROY() ZELV_WM(WM_NCDESTROY, kSig_v_v, void(), OnNcDestroy)
#define ON_WM_CLOSE() ZELV_WM(WM_CLOSE, kSig_v_v, void(), OnClose)
#define ON_WM_PAINT() ZELV_WM(WM_PAINT, kSig_v_v, void(), OnPaint)
#define ON_WM_NCPAINT() ZELV_WM(WM_NCPAINT, kSig_v_v, void(), OnNcPaint)
#define ON_WM_ERASEBKGND() ZELV_WM(WM_ERASEBKGND, kSig_b_D, BOOL(CDC*), OnEraseBkgnd)
#define ON_WM_CANCELMODE() ZELV_WM(WM_CANCELMODE, kSig_v_v, void(), OnCancelMode)
#define ON_WM_CHILDACTIVATE() ZELV_WM(WM_CHILDACTIVATE, kSig_v_v, void(), OnChildActivate)
#define ON_WM_SYSCOLORCHANGE() ZELV_WM(WM_SYSCOLORCHANGE, kSig_v_v, void(), OnSysColorChange)
#define ON_WM_MOVE() ZELV_WM(WM_MOVE, kSig_v_ii, void(int, int), OnMove)
#define ON_WM_SIZE() ZELV_WM(WM_SIZE, kSig_v_wii, void(UINT, int, int), OnSize)
#define ON_WM_SIZING() ZELV_WM(WM_SIZING, kSig_v_w_r, void(UINT, LPRECT), OnSizing)
#define ON_WM_MOVING() ZELV_WM(WM_MOVING, kSig_v_w_r, void(UINT, LPRECT), OnMoving)
#define ON_WM_ACTIVATE() ZELV_WM(WM_ACTIVATE, kSig_v_wWb, void(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() ZELV_WM(WM_ACTIVATEAPP, kSig_v_bh, void(BOOL, DWORD), OnActivateApp)
#define ON_WM_NCACTIVATE() ZELV_WM(WM_NCACTIVATE, kSig_b_b, BOOL(BOOL), OnNcActivate)
#define ON_WM_MOUSEACTIVATE() ZELV_WM(WM_MOUSEACTIVATE, kSig_i_Www, int(CWnd*, UINT, UINT), OnMouseActivate)
#define ON_WM_SETFOCUS() ZELV_WM(WM_SETFOCUS, kSig_v_W, void(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() ZELV_WM(WM_KILLFOCUS, kSig_v_W, void(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() ZELV_WM(WM_CAPTURECHANGED, kSig_v_W, void(CWnd*), OnCaptureChanged)
#define ON_WM_ENABLE() ZELV_WM(WM_ENABLE, kSig_v_b, void(BOOL), OnEnable)
#define ON_WM_SHOWWINDOW() ZELV_WM(WM_SHOWWINDOW, kSig_v_bw, void(BOOL, UINT), OnShowWindow)
#define ON_WM_CTLCOLOR() ZELV_WM(WM_CTLCOLOR, kSig_h_DWw, HBRUSH(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() ZELV_WM(WM_DRAWITEM, kSig_v_i_draw, void(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() ZELV_WM(WM_MEASUREITEM, kSig_v_i_measure, void(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_GETMINMAXINFO() ZELV_WM(WM_GETMINMAXINFO, kSig_v_minmax, void(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_WINDOWPOSCHANGING() ZELV_WM(WM_WINDOWPOSCHANGING, kSig_v_pos, void(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() ZELV_WM(WM_WINDOWPOSCHANGED, kSig_v_pos, void(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_NCCALCSIZE() ZELV_WM(WM_NCCALCSIZE, kSig_v_bnc, void(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_NCHITTEST() ZELV_WM(WM_NCHITTEST, kSig_l_p, LRESULT(CPoint), OnNcHitTest)
#define ON_WM_SETCURSOR() ZELV_WM(WM_SETCURSOR, kSig_b_Www, BOOL(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEMOVE() ZELV_WM(WM_MOUSEMOVE, kSig_v_wp, void(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN() ZELV_WM(WM_LBUTTONDOWN, kSig_v_wp, void(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() ZELV_WM(WM_LBUTTONUP, kSig_v_wp, void(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ZELV_WM(WM_LBUTTONDBLCLK, kSig_v_wp, void(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ZELV_WM(WM_RBUTTONDOWN, kSig_v_wp, void(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() ZELV_WM(WM_RBUTTONUP, kSig_v_wp, void(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() ZELV_WM(WM_RBUTTONDBLCLK, kSig_v_wp, void(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() ZELV_WM(WM_MBUTTONDOWN, kSig_v_wp, void(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() ZELV_WM(WM_MBUTTONUP, kSig_v_wp, void(UINT, CPoint), OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() ZELV_WM(WM_MBUTTONDBLCLK, kSig_v_wp, void(UINT, CPoint), OnMButtonDblClk)
#define ON_WM_MOUSEHOVER() ZELV_WM(WM_MOUSEHOVER, kSig_v_wp, void(UINT, CPoint), OnMouseHover)
#define ON_WM_MOUSELEAVE() ZELV_WM(WM_MOUSELEAVE, kSig_v_v, void(), OnMouseLeave)
#define ON_WM_MOUSEWHEEL() ZELV_WM(WM_MOUSEWHEEL, kSig_b_wsp, BOOL(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_NCMOUSEMOVE() ZELV_WM(WM_NCMOUSEMOVE, kSig_v_wp, void(UINT, CPoint), OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() ZELV_WM(WM_NCLBUTTONDOWN, kSig_v_wp, void(UINT, CPoint), OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() ZELV_WM(WM_NCLBUTTONUP, kSig_v_wp, void(UINT, CPoint), OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() ZELV_WM(WM_NCLBUTTONDBLCLK, kSig_v_wp, void(UINT, CPoint), OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() ZELV_WM(WM_NCRBUTTONDOWN, kSig_v_wp, void(UINT, CPoint), OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() ZELV_WM(WM_NCRBUTTONUP, kSig_v_wp, void(UINT, CPoint), OnNcRButtonUp)
#define ON_WM_NCRBUTTONDBLCLK() ZELV_WM(WM_NCRBUTTONDBLCLK, kSig_v_wp, void(UINT, CPoint), OnNcRButtonDblClk)
#define ON_WM_NCMBUTTONDOWN() ZELV_WM(WM_NCMBUTTONDOWN, kSig_v_wp, void(UINT, CPoint), OnNcMButtonDown)
#define ON_WM_NCMBUTTONUP() ZELV_WM(WM_NCMBUTTONUP, kSig_v_wp, void(UINT, CPoint), OnNcMButtonUp)
#define ON_WM_NCMOUSEHOVER() ZELV_WM(WM_NCMOUSEHOVER, kSig_v_wp, void(UINT, CPoint), OnNcMouseHover)
#define ON_WM_NCMOUSELEAVE() ZELV_WM(WM_NCMOUSELEAVE, kSig_v_v, void(), OnNcMouseLeave)
#define ON_WM_KEYDOWN() ZELV_WM(WM_KEYDOWN, kSig_v_www, void(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() ZELV_WM(WM_KEYUP, kSig_v_www, void(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() ZELV_WM(WM_CHAR, kSig_v_www, void(UINT, UINT, UINT), OnChar)
#define ON_WM_DEADCHAR() ZELV_WM(WM_DEADCHAR, kSig_v_www, void(UINT, UINT, UINT), OnDeadChar)
#define ON_WM_SYSKEYDOWN() ZELV_WM(WM_SYSKEYDOWN, kSig_v_www, void(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() ZELV_WM(WM_SYSKEYUP, kSig_v_www, void(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SYSCHAR() ZELV_WM(WM_SYSCHAR, kSig_v_www, void(UINT, UINT, UINT), OnSysChar)
#define ON_WM_TIMER() ZELV_WM(WM_TIMER, kSig_v_t, void(UINT_PTR), OnTimer)
#define ON_WM_SYSCOMMAND() ZELV_WM(WM_SYSCOMMAND, kSig_v_w_l, void(UINT, LPARAM), OnSysCommand)
#define ON_WM_PARENTNOTIFY() ZELV_WM(WM_PARENTNOTIFY, kSig_v_w_l, void(UINT, LPARAM), OnParentNotify)
#define ON_WM_QUERYDRAGICON() ZELV_WM(WM_QUERYDRAGICON, kSig_hc_v, HCURSOR(), OnQueryDragIcon)
#define ON_WM_GETDLGCODE() ZELV_WM(WM_GETDLGCODE, kSig_u_v, UINT(), OnGetDlgCode)
#define ON_WM_STYLECHANGED() ZELV_WM(WM_STYLECHANGED, kSig_v_i_style, void(int, LPSTYLESTRUCT), OnStyleChanged)
#define ON_WM_STYLECHANGING() ZELV_WM(WM_STYLECHANGING, kSig_v_i_style, void(int, LPSTYLESTRUCT), OnStyleChanging)
#define ON_WM_HSCROLL() ZELV_WM(WM_HSCROLL, kSig_v_wwS, void(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() ZELV_WM(WM_VSCROLL, kSig_v_wwS, void(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_CONTEXTMENU() ZELV_WM(WM_CONTEXTMENU, kSig_v_Wp, void(CWnd*, CPoint), OnContextMenu)
#define ON_WM_HELPINFO() ZELV_WM(WM_HELP, kSig_b_helpinfo, BOOL(HELPINFO*), OnHelpInfo)
#define ON_WM_INITMENU() ZELV_WM(WM_INITMENU, kSig_v_M, void(CMenu*), OnInitMenu)
#define ON_WM_INITMENUPOPUP() ZELV_WM(WM_INITMENUPOPUP, kSig_v_Mwb, void(CMenu*, UINT, BOOL), OnInitMenuPopup)

// Command routing: CCmdTarget's message-map search and command dispatch,
// the wait cursor (CCmdTarget's and CWaitCursor) and CCmdUI, the state of
// a command's user-interface item.
#include "mfc/afxapp.h"
#include "wnd_internal.h"

using mfc::wnd::Current;
using mfc::wnd::ThreadState;

// ---- CCmdTarget ----

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  // Holds nothing but the terminator and has no base getter, so a search climbing from a derived
  // class ends at this map.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, mfc::kSigEnd, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Returns the first entry that fits, so an earlier entry hides a later one with an overlapping ID
// range. Codes are compared by their low 16 bits: an update code of -1 and a stored 0xFFFF match.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY* e, UINT nMsg, UINT nCode, UINT nID) {
  for (; e && e->nSig != mfc::kSigEnd; ++e) {
    if (e->nMessage == nMsg && LOWORD(e->nCode) == LOWORD(nCode) && nID >= e->nID && nID <= e->nLastID) return e;
  }
  return nullptr;
}

namespace {
// The result says whether the command is used up. Void handlers count as having handled it, while
// BOOL handlers may decline with FALSE.
BOOL DispatchCmd(CCmdTarget* target, UINT nID, const AFX_MSGMAP_ENTRY* e, void* pExtra) {
  using mfc::CallPmsg;
  switch (e->nSig) {
    case mfc::kSig_v_v: CallPmsg<void>(target, e->pfn); return TRUE;
    case mfc::kSig_b_v: return CallPmsg<BOOL>(target, e->pfn);
    case mfc::kSig_v_w: CallPmsg<void, UINT>(target, e->pfn, nID); return TRUE;
    case mfc::kSig_b_w: return CallPmsg<BOOL, UINT>(target, e->pfn, nID);
    case mfc::kSig_v_cmdui: {
      auto* ui = static_cast<CCmdUI*>(pExtra);
      if (!ui) return FALSE;
      // Cleared before the call, so only a handler that sets the flag again makes this return
      // FALSE and lets routing go on.
      ui->m_bContinueRouting = FALSE;
      CallPmsg<void, CCmdUI*>(target, e->pfn, ui);
      return !ui->m_bContinueRouting;
    }
    case mfc::kSig_v_notify: {
      auto* n = static_cast<AFX_NOTIFY*>(pExtra);
      if (!n) return FALSE;
      CallPmsg<void, NMHDR*, LRESULT*>(target, e->pfn, n->pNMHDR, n->pResult);
      return TRUE;
    }
    case mfc::kSig_b_notify: {
      auto* n = static_cast<AFX_NOTIFY*>(pExtra);
      if (!n) return FALSE;
      return CallPmsg<BOOL, NMHDR*, LRESULT*>(target, e->pfn, n->pNMHDR, n->pResult);
    }
    case mfc::kSig_v_w_notify: {
      auto* n = static_cast<AFX_NOTIFY*>(pExtra);
      if (!n) return FALSE;
      CallPmsg<void, UINT, NMHDR*, LRESULT*>(target, e->pfn, nID, n->pNMHDR, n->pResult);
      return TRUE;
    }
    case mfc::kSig_b_w_notify: {
      auto* n = static_cast<AFX_NOTIFY*>(pExtra);
      if (!n) return FALSE;
      return CallPmsg<BOOL, UINT, NMHDR*, LRESULT*>(target, e->pfn, nID, n->pNMHDR, n->pResult);
    }
    default: return FALSE;
  }
}
}  // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT nMsg = WM_COMMAND;
  UINT code = static_cast<UINT>(nCode);
  // The update code has all its high bits set, so splitting it would turn 0xFFFF into the message
  // number.
  if (nCode != CN_UPDATE_COMMAND_UI) {
    // The high word carries the message when it isn't a plain command: OnNotify's MAKELONG(code,
    // WM_NOTIFY) yields WM_NOTIFY here and the bare code below.
    if (HIWORD(code)) nMsg = HIWORD(code);
    code = LOWORD(code);
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map->lpEntries, nMsg, code, nID);
    if (!e) continue;
    // A caller passing pHandlerInfo only asks who would handle the command, so nothing is called.
    if (pHandlerInfo) {
      pHandlerInfo->pTarget = this;
      pHandlerInfo->pmf = e->pfn;
      return TRUE;
    }
    // The nearest map's entry decides alone: if its handler declines, the base maps aren't tried.
    return DispatchCmd(this, nID, e, pExtra);
  }
  return FALSE;
}

void CCmdTarget::BeginWaitCursor() {
  ThreadState& t = Current();
  // Calls nest. Only the step from 0 to 1 saves the old cursor; a later one would save the wait
  // cursor itself.
  if (t.waitCursor++ == 0) t.waitPrev = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}
void CCmdTarget::EndWaitCursor() {
  ThreadState& t = Current();
  // A surplus call at zero is ignored, which keeps the count from going negative.
  if (t.waitCursor > 0 && --t.waitCursor == 0) ::SetCursor(t.waitPrev);
}
void CCmdTarget::RestoreWaitCursor() {
  if (Current().waitCursor > 0) ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    m_pOther->EnableWindow(bOn);
  }
  // DoUpdate reads this to learn that a handler has decided the state.
  m_bEnableChanged = TRUE;
}
void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}
void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }
void CCmdUI::SetText(LPCTSTR text) {
  if (m_pMenu) {
    // ModifyMenu replaces the state along with the text, so the check and grey bits are read first
    // and passed back.
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)), m_nID, text);
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
  if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // An update handler that only sets a check mark leaves the flag clear, so the item is still
  // greyed when no command handler exists.
  if (bDisableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{};
    if (!pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info)) Enable(FALSE);
  }
  return handled;
}

// ---- CWaitCursor ----

CWaitCursor::CWaitCursor() {
  if (CWinApp* a = AfxGetApp()) a->BeginWaitCursor();
  else {
    ThreadState& t = Current();
    if (t.waitCursor++ == 0) t.waitPrev = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  }
}
CWaitCursor::~CWaitCursor() {
  if (CWinApp* a = AfxGetApp()) a->EndWaitCursor();
  else {
    ThreadState& t = Current();
    if (t.waitCursor > 0 && --t.waitCursor == 0) ::SetCursor(t.waitPrev);
  }
}
void CWaitCursor::Restore() {
  if (Current().waitCursor > 0) ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

// CDialog: modal and modeless dialogs of the framework.
#include "dlg_internal.h"
#include "mfc/afxapp.h"
#include "mfc/resource.h"

// Gives CDialog its template lookup, modal and modeless creation, command routing and thin
// wrappers over the item functions. A constructor or Create records the template name,
// LoadTemplate reads it, and CreateDialogFromTemplate builds the window attached to this object.
// DoModal disables the owner around that, runs the modal loop and leaves the clean-up to
// EndModalRun. OnOK and OnCancel both finish through EndDialog.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, &CDialog::HandleSetFont)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(LPCTSTR name, CWnd* parent) : m_pParentWnd(parent) {
  // An integer resource is a small number packed into the pointer and must not be read as text. A
  // real string is copied, so the caller's buffer may go away; m_lpszTemplateName then points into
  // templateName_ and has to be set again whenever that changes.
  if (IS_INTRESOURCE(name)) {
    m_lpszTemplateName = name;
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  } else if (name) {
    templateName_ = name;
    m_lpszTemplateName = templateName_.c_str();
  }
}

CDialog::CDialog(UINT id, CWnd* parent) : m_pParentWnd(parent) {
  m_lpszTemplateName = MAKEINTRESOURCE(id);
  m_nIDHelp = id;
}

CDialog::~CDialog() {
  // Virtual calls made from here no longer reach a derived class, whose part of the object is
  // already gone.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

bool CDialog::LoadTemplate(mfc::DialogTemplate* t) const {
  if (!m_lpszTemplateName) return false;
  std::string error;
  if (mfc::LoadDialogTemplate(nullptr, m_lpszTemplateName, t, &error)) return true;
  ::OutputDebugString(("dialog: " + error + "\n").c_str());
  ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

// The owner is the given parent or else the main window, raised to its top-level window, as a
// child window can't own a popup. Null means no owner.
HWND CDialog::PreModal() {
  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  HWND h = parent ? parent->GetSafeHwnd() : nullptr;
  if (h && !::IsWindow(h)) h = nullptr;
  if (h) h = ::GetAncestor(h, GA_ROOT);
  if (h && h == m_hWnd) h = nullptr;
  return h;
}

BOOL CDialog::Create(LPCTSTR name, CWnd* parent) {
  m_pParentWnd = parent;
  // A null name also counts as an integer resource: it clears the template name, and LoadTemplate
  // then fails.
  if (IS_INTRESOURCE(name)) {
    m_lpszTemplateName = name;
  } else if (name) {
    templateName_ = name;
    m_lpszTemplateName = templateName_.c_str();
  }
  mfc::DialogTemplate t;
  if (!LoadTemplate(&t)) return FALSE;
  return CreateIndirect(t, parent);
}

BOOL CDialog::Create(UINT id, CWnd* parent) { return Create(MAKEINTRESOURCE(id), parent); }

BOOL CDialog::CreateIndirect(const mfc::DialogTemplate& t, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_pParentWnd = parent;
  HWND owner = parent ? parent->GetSafeHwnd() : nullptr;
  // A child template without a parent gets no substitute, so CreateDialogFromTemplate refuses it.
  if (!owner && !(t.style & WS_CHILD)) owner = PreModal();
  HWND h = mfc::CreateDialogFromTemplate(t, AfxGetResourceHandle(), owner, nullptr, 0, this);
  if (!h) {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd) return -1;
  mfc::DialogTemplate t;
  if (!LoadTemplate(&t)) return -1;
  t.style &= ~WS_CHILD;
  t.style |= WS_POPUP;
  const HWND owner = PreModal();
  // Remembers whether the owner was enabled, so one already disabled by an outer modal dialog
  // stays disabled after this one.
  const bool enableOwner = owner && ::IsWindowEnabled(owner);
  if (enableOwner) ::EnableWindow(owner, FALSE);

  // Set before creation because OnInitDialog runs inside it and may already call EndDialog; the
  // flag test below then skips the loop.
  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  HWND h = mfc::CreateDialogFromTemplate(t, AfxGetResourceHandle(), owner, nullptr, 0, this);
  if (h && (m_nFlags & WF_CONTINUEMODAL)) {
    DWORD flags = MLF_SHOWONIDLE;
    if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
    RunModalLoop(flags);
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  mfc::dlg::EndModalRun(m_hWnd, owner, enableOwner);
  return h ? m_nModalResult : -1;
}

void CDialog::EndDialog(int result) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(result);
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  // TRUE lets the creation code focus the first tab stop. An override that sets the focus itself
  // returns FALSE.
  return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK() {
  // Failed validation leaves the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

LRESULT CDialog::HandleSetFont(WPARAM wp, LPARAM) {
  OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wp)));
  return Default();
}

BOOL CDialog::PreTranslateMessage(MSG* m) {
  if (!m_hWnd || !m) return FALSE;
  const bool input = (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) ||
                     (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST);
  if (!input) return FALSE;
  if (m->hwnd != m_hWnd && !::IsChild(m_hWnd, m->hwnd)) return FALSE;
  // TRUE means the message was used up, as for Tab or Enter, and must not be dispatched again.
  return ::IsDialogMessage(m_hWnd, m);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  const bool command = nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI;
  // Ids from 0x8000 to 0xEFFF go on to the owner and then the thread. IDOK, which is 1, lacks the
  // 0x8000 bit and stays here, so it can't trigger the owner's own OK handler.
  if (!command || !(nID & 0x8000) || nID >= 0xF000) return FALSE;
  if (CWnd* owner = GetParent(); owner && owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinThread* thread = AfxGetThread();
  return thread && thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
// With lParam 0, wParam gives the direction: 0 forward, 1 back. GotoDlgCtrl passes 1 in lParam to
// say that wParam is a window handle.
void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* w) {
  if (w && w->m_hWnd) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w->m_hWnd), 1);
}
void CDialog::MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }
CWnd* CDialog::GetNextDlgTabItem(CWnd* c, BOOL prev) const {
  return CWnd::FromHandle(::GetNextDlgTabItem(m_hWnd, c ? c->m_hWnd : nullptr, prev));
}
CWnd* CDialog::GetNextDlgGroupItem(CWnd* c, BOOL prev) const {
  return CWnd::FromHandle(::GetNextDlgGroupItem(m_hWnd, c ? c->m_hWnd : nullptr, prev));
}
void CDialog::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CDialog::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CDialog::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
int CDialog::GetCheckedRadioButton(int first, int last) const {
  // The lowest checked id wins; 0 means none is checked.
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}
LRESULT CDialog::SendDlgItemMessage(int id, UINT msg, WPARAM wp, LPARAM lp) const {
  return ::SendDlgItemMessage(m_hWnd, id, msg, wp, lp);
}

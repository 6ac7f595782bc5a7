/*
 * Shows a line of text in a topmost popup that hides itself after a set time. Init supplies the
 * font and colour and creates the window, and has to run before Show can do anything. Show places
 * the window, stores the text and starts the hide timer; painting then leaves only the text
 * visible.
 */
#include "Panekit/controls/CommScreenWnd.h"

#include "common/MemoryDC.h"
#include "controls_internal.h"

namespace {
constexpr UINT_PTR kHideTimer = 100;
constexpr char kClassName[] = "ScreenWnd";
constexpr COLORREF kTransparent = RGB(255, 255, 255);
}  // namespace

BEGIN_MESSAGE_MAP(CCommScreenWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CCommScreenWnd::CCommScreenWnd()
    : m_nDisplayTime(2000), m_bCreated(0), m_pOwner(nullptr), m_bInit(0), m_pFont(nullptr), m_crText(0) {
  RegisterWnd();
}

CCommScreenWnd::~CCommScreenWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CCommScreenWnd::RegisterWnd() {
  // One brush serves all objects and is not deleted here, since the registered window class goes
  // on using it.
  static HBRUSH brush = ::CreateSolidBrush(RGB(5, 0, 0));
  panekit::RegisterPlainClass(kClassName, CS_SAVEBITS | CS_DBLCLKS, brush);
  return TRUE;
}

int CCommScreenWnd::Create(CWnd* pOwner) {
  m_pOwner = pOwner;
  // A failed creation leaves m_bCreated at 0, so a later call tries again.
  if (!m_bCreated) {
    HWND owner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    m_bCreated = CreateEx(WS_EX_TOOLWINDOW, kClassName, "", 0x84000020, 0, 0, 10, 10, owner, nullptr) ? 1 : 0;
  }
  return m_bCreated;
}

// Takes effect once, but m_bInit is set only when the window exists, so Init can be repeated after
// a failure. The font is kept as a pointer and must outlive its use here.
void CCommScreenWnd::Init(CWnd* pOwner, CFont* pFont, COLORREF crText) {
  if (m_bInit) return;
  m_pFont = pFont;
  m_crText = crText;
  m_pOwner = pOwner;
  if (!m_bCreated) Create(pOwner);
  if (::IsWindow(m_hWnd)) m_bInit = 1;
  if (::IsWindow(m_hWnd)) SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CCommScreenWnd::Show(CRect rect, CString strText) {
  if (!::IsWindow(m_hWnd)) return;
  // An empty rectangle leaves position and visibility alone; text and timer are still renewed.
  if (!rect.IsRectEmpty())
    SetWindowPos(&wndTopMost, rect.left, rect.top, rect.Width(), rect.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  m_strText = strText;
  Invalidate();
  // Setting a timer with the same id restarts it: a second Show after 1500 ms gives the default
  // 2000 ms again in full.
  SetTimer(kHideTimer, static_cast<UINT>(m_nDisplayTime), nullptr);
}

void CCommScreenWnd::Hide() {
  if (::IsWindow(m_hWnd)) ShowWindow(SW_HIDE);
}

// Measures in a memory DC, so no window is needed. Without a usable font the size is (0, 0).
CSize CCommScreenWnd::GetRectSize(CString strText) {
  if (!m_pFont || !m_pFont->GetSafeHandle()) return CSize(0, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont* old = dc.SelectObject(m_pFont);
  CSize size = dc.GetTextExtent(strText);
  dc.SelectObject(old);
  return size;
}

void CCommScreenWnd::OnDraw(CDC* pDC) { DrawScreenText(pDC, m_strText); }

void CCommScreenWnd::DrawScreenText(CDC* pDC, const CString& strText) {
  if (!m_pFont) return;
  const int saved = pDC->SaveDC();
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_crText);
  pDC->SelectObject(m_pFont);
  CRect rc;
  GetClientRect(&rc);
  pDC->DrawText(strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  pDC->RestoreDC(saved);
}

int CCommScreenWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  const int r = CWnd::OnCreate(lpCreateStruct);
  if (r == -1) return r;
  // The window's own call, not a run-time library lookup: the colour key
  // and alpha are what make the popup see-through.
  ModifyStyleEx(0, WS_EX_LAYERED);
  ::SetLayeredWindowAttributes(m_hWnd, kTransparent, 100, LWA_COLORKEY);
  return r;
}

void CCommScreenWnd::OnPaint() {
  CPaintDC paint(this);
  CMemoryDC dc(&paint);
  // The surface starts in the colour key, so only the text shows (the
  // class brush would show as a dark box otherwise).
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, kTransparent);
  OnDraw(&dc);
}

BOOL CCommScreenWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CCommScreenWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kHideTimer) {
    ShowWindow(SW_HIDE);
    KillTimer(kHideTimer);
  }
  CWnd::OnTimer(nIDEvent);
}

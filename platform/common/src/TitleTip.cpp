/*
 * Shows the whole of a title that does not fit its rectangle in a popup over the parent window,
 * and takes the popup away again. Create has to succeed before Show has an effect. Show measures
 * the text, places the window, takes the mouse capture and hooks the thread's keyboard; a key, a
 * button press, a move out of the hover rectangle or the loss of the capture leads to Hide, which
 * gives up hook and capture. Button presses are sent on to the window underneath.
 */
#include "common/TitleTip.h"

#include <algorithm>

namespace {
constexpr const char kTitleTipClass[] = "ZelvTitleTip";
// A hook procedure gets no object pointer, so the tip it must hide is kept here, one per thread
// like the hook itself.
thread_local CTitleTip* t_shown = nullptr;
thread_local HHOOK t_keyHook = nullptr;

LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
  // Hide clears t_keyHook, so the handle is copied first for CallNextHookEx.
  const HHOOK self = t_keyHook;
  if (code >= 0 && t_shown) t_shown->Hide();
  return ::CallNextHookEx(self, code, wp, lp);
}
}  // namespace

IMPLEMENT_DYNAMIC(CTitleTip, CWnd)

BEGIN_MESSAGE_MAP(CTitleTip, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_CAPTURECHANGED()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CTitleTip::CTitleTip() = default;

CTitleTip::~CTitleTip() {
  Hide();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CTitleTip::Create(CWnd* pParentWnd) {
  if (m_hWnd) return TRUE;
  WNDCLASS wc{};
  if (!::GetClassInfo(AfxGetInstanceHandle(), kTitleTipClass, &wc)) {
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kTitleTipClass;
    if (!AfxRegisterClass(&wc)) return FALSE;
  }
  m_pParentWnd = pParentWnd;
  return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTitleTipClass, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                  pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

BOOL CTitleTip::IsShown() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

void CTitleTip::Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset, LPRECT lpHoverRect, const LOGFONT* lpLogFont,
                     COLORREF crTextClr, COLORREF crBackClr) {
  if (!m_hWnd || !m_pParentWnd || !m_pParentWnd->GetSafeHwnd() || !lpszTitleText || !*lpszTitleText) return;
  m_strText = lpszTitleText;
  m_crText = crTextClr;
  m_crBack = crBackClr;
  m_font.DeleteObject();
  if (lpLogFont) m_font.CreateFontIndirect(lpLogFont);
  CClientDC dc(this);
  // OnPaint picks the font by the same rule, so the measured width matches the drawn one.
  CFont* font = m_font.GetSafeHandle() ? &m_font : m_pParentWnd->GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const CSize text = dc.GetTextExtent(m_strText);
  if (old) dc.SelectObject(old);
  // With a title 100 wide and an offset of 4, a text of 90 fits (94) and hides the tip; a text of
  // 120 gets a window 130 wide.
  if (text.cx + xoffset <= rectTitle.Width()) {
    Hide();
    return;
  }
  CRect hover = lpHoverRect ? CRect(*lpHoverRect) : rectTitle;
  m_pParentWnd->ClientToScreen(&hover);
  m_rectHover = hover;
  CRect r = rectTitle;
  m_pParentWnd->ClientToScreen(&r);
  r.right = r.left + xoffset + text.cx + 6;  // text, a margin of 2 each side, the border
  r.bottom = std::max(r.bottom, r.top + text.cy + 4);
  const int screen = ::GetSystemMetrics(SM_CXSCREEN);
  // Moves left by the overhang but not past 0: on a screen 1024 wide, 900 to 1100 becomes 824 to
  // 1024, while 50 to 1200 moves by only 50.
  if (r.right > screen) r.OffsetRect(std::max(-static_cast<int>(r.left), screen - static_cast<int>(r.right)), 0);
  m_nXOffset = xoffset;
  SetWindowPos(&CWnd::wndTopMost, r.left, r.top, r.Width(), r.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate(TRUE);
  // The capture brings moves outside the tip to OnMouseMove, which needs them to notice the
  // pointer leaving.
  SetCapture();
  t_shown = this;
  if (!t_keyHook) t_keyHook = ::SetWindowsHookEx(WH_KEYBOARD, &KeyHook, nullptr, ::GetCurrentThreadId());
}

void CTitleTip::Hide() {
  // ReleaseCapture sends WM_CAPTURECHANGED at once, and OnCaptureChanged calls Hide again; the
  // flag stops that nested call.
  if (m_bHiding) return;
  m_bHiding = TRUE;
  if (t_shown == this) {
    t_shown = nullptr;
    if (t_keyHook) {
      ::UnhookWindowsHookEx(t_keyHook);
      t_keyHook = nullptr;
    }
  }
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    if (::IsWindowVisible(m_hWnd)) ShowWindow(SW_HIDE);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  }
  m_bHiding = FALSE;
}

// OnPaint fills the whole client area, so erasing first would only flicker.
BOOL CTitleTip::OnEraseBkgnd(CDC*) { return TRUE; }

void CTitleTip::OnPaint() {
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  const COLORREF back =
      m_crBack != CLR_DEFAULT ? m_crBack : SchemeColor(common::kClrTipBk, ::GetSysColor(COLOR_INFOBK));
  const COLORREF text =
      m_crText != CLR_DEFAULT ? m_crText : SchemeColor(common::kClrTipText, ::GetSysColor(COLOR_INFOTEXT));
  dc.FillSolidRect(r, back);
  CFont* font = m_font.GetSafeHandle() ? &m_font : (m_pParentWnd ? m_pParentWnd->GetFont() : nullptr);
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(text);
  r.left += 2 + m_nXOffset;
  dc.DrawText(m_strText, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old) dc.SelectObject(old);
}

void CTitleTip::OnMouseMove(UINT, CPoint point) {
  ClientToScreen(&point);
  if (!m_rectHover.PtInRect(point)) Hide();
}

void CTitleTip::OnCaptureChanged(CWnd* pWnd) {
  if (pWnd != this) Hide();
}

int CTitleTip::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

// Runs after Hide, since WindowFromPoint could otherwise find the tip itself.
void CTitleTip::PassOn(UINT message, WPARAM wParam, CPoint screen) {
  HWND target = ::WindowFromPoint(screen);
  if (!target || target == m_hWnd) return;
  // The hit code decides the form: a client hit is posted with client coordinates, other hits as
  // the non-client message with the hit code and screen coordinates. WM_RBUTTONDOWN, 0x204,
  // becomes 0x204 - 0x201 + 0xA1 = 0xA4, WM_NCRBUTTONDOWN.
  const LRESULT hit = ::SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (hit == HTCLIENT) {
    CPoint client = screen;
    ::ScreenToClient(target, &client);
    ::PostMessage(target, message, wParam, MAKELPARAM(client.x, client.y));
  } else {
    ::PostMessage(target, message - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                  MAKELPARAM(screen.x, screen.y));
  }
}

BOOL CTitleTip::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->hwnd == m_hWnd) {
    switch (pMsg->message) {
      case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
        CPoint screen(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
        ::ClientToScreen(m_hWnd, &screen);
        Hide();
        PassOn(pMsg->message, pMsg->wParam, screen);
        // The press ends here; dispatching it as well would hand it to the hidden tip.
        return TRUE;
      }
      default: break;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

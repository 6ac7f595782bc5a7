/*
 * Shows a delayed tip at a point of a parent window. Show stores the texts and the point in screen
 * coordinates and starts a timer; if the cursor is still on that point when it fires, Display
 * measures the text, places the window and captures the mouse. _current names the visible tip, and
 * Display hides the previous one first. Moving off the point, a mouse button, a key or a cancelled
 * mode ends the tip through HideSteps. The window class, brush, font and keyboard hook are shared
 * by the tips of the program.
 */
#include "Panekit/controls/TipWnd.h"

#include <algorithm>

#include "common/CommUtil.h"
#include "controls_internal.h"

namespace {
constexpr char kClassName[] = "CHSTipWnd";
constexpr UINT_PTR kDelayTimer = 1010;
HBRUSH g_classBrush = nullptr;
CFont* g_varFont = nullptr;
}  // namespace

int CTipWnd::_registered = 0;
HHOOK CTipWnd::_hookProc = nullptr;
short CTipWnd::_count = 0;
short CTipWnd::_delay = 500;
CTipWnd* CTipWnd::_current = nullptr;

BEGIN_MESSAGE_MAP(CTipWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_MOUSEMOVE()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

CTipWnd::CTipWnd() {
  Initialise();
  ++_count;
  m_crTitle = m_crBack = m_crText = m_crFrame = ::GetSysColor(COLOR_INFOTEXT);
}

CTipWnd::~CTipWnd() {
  // A visible tip going away must not stay named as the current one.
  if (_current == this) HideSteps();
  if (::IsWindow(m_hWnd)) CWnd::DestroyWindow();
  // The last tip to go removes the shared hook. Clearing the handle makes Initialise install a new
  // one if another tip is created later.
  if (--_count == 0 && _hookProc) {
    ::UnhookWindowsHookEx(_hookProc);
    _hookProc = nullptr;
  }
  delete m_pOwned;
}

BOOL CTipWnd::RegisterWnd() {
  panekit::RegisterPlainClass(kClassName, CS_SAVEBITS | CS_DBLCLKS, g_classBrush);
  return TRUE;
}

void CTipWnd::Initialise() {
  // The brush and font are made by the first tip and reused by later ones.
  if (!g_classBrush) {
    g_classBrush = ::CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
    LOGFONT lf{};
    ::GetObject(::GetStockObject(ANSI_VAR_FONT), sizeof lf, &lf);
    g_varFont = new CFont;
    g_varFont->CreateFontIndirect(&lf);
  }
  if (!_registered) _registered = RegisterWnd();
  // The hook is limited to the current thread. If installing it fails, the handle stays null and
  // the next tip constructed tries again.
  if (!_hookProc) _hookProc = ::SetWindowsHookEx(WH_KEYBOARD, KeyboardHookCallback, nullptr, ::GetCurrentThreadId());
}

BOOL CTipWnd::Create(CWnd* pParent) {
  m_pParent = pParent;
  // The window starts hidden at a token size; Display gives it its real place.
  m_bCreated = CreateEx(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 10, 10,
                        pParent ? pParent->GetSafeHwnd() : nullptr, nullptr)
                   ? 1
                   : 0;
  return m_bCreated;
}

BOOL CTipWnd::DestroyWindow() {
  // Hiding comes before destruction because releasing the capture and stopping the timer need a
  // live window.
  if (_current == this) HideSteps();
  if (m_nTimer && ::IsWindow(m_hWnd)) KillTimer(m_nTimer);
  m_nTimer = 0;
  m_bCreated = 0;
  return CWnd::DestroyWindow();
}

void CTipWnd::HideSteps() {
  if (::IsWindow(m_hWnd)) {
    ShowWindow(SW_HIDE);
    if (m_nTimer) KillTimer(m_nTimer);
  }
  m_nTimer = 0;
  // Display took the capture; if it were kept, mouse input would go on to a hidden window.
  if (::IsWindow(m_hWnd) && CWnd::GetCapture() == this) ::ReleaseCapture();
  _current = nullptr;
  m_bDblClick = 0;
}

void CTipWnd::Hide() {
  if (m_bCreated) HideSteps();
}

void CTipWnd::Show(CPoint point, CString& strTitle, CString& strText) {
  if (!m_bEnabled || !m_pParent || !::IsWindow(m_pParent->GetSafeHwnd())) return;
  CRect rc;
  m_pParent->GetClientRect(&rc);
  if (!rc.PtInRect(point)) return;
  m_pParent->ClientToScreen(&point);
  if (point == m_point) return;  // the running delay goes on
  m_strTitle = strTitle;
  m_strText = strText;
  m_point = point;
  if (!::IsWindow(m_hWnd)) return;
  // Restarting the timer makes the delay count from the latest point.
  if (m_nTimer) KillTimer(m_nTimer);
  m_nTimer = static_cast<UINT>(SetTimer(kDelayTimer, static_cast<UINT>(_delay), nullptr));
}

void CTipWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kDelayTimer) {
    // Windows timers repeat, so this one is stopped to act only once.
    KillTimer(kDelayTimer);
    m_nTimer = 0;
    POINT cur;
    ::GetCursorPos(&cur);
    // The match is exact: a cursor that moved by a single pixel gets no tip.
    if (CPoint(cur) == m_point) Display();
  }
  CWnd::OnTimer(nIDEvent);
}

void CTipWnd::Display() {
  if (!m_bCreated || !::IsWindow(m_hWnd)) return;
  if (_current) _current->HideSteps();
  if (!m_pFont) return;
  int width = 0, height = 0;
  {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(m_pFont);
    // The line height comes from a sample of Chinese characters plus 3 pixels of spacing, and
    // OnPaint uses the same value to place its lines.
    m_nLineHeight = dc.GetTextExtent(CString("期货")).cy + 3;
    CStringArray lines;
    for (const CString* s : {&m_strTitle, &m_strText}) {
      SplitString(*s, lines, "\r\n");
      for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        // Title and text add to the same height: one title line and two text lines of 18 pixels
        // give 54. The width is that of the widest line of either.
        height += m_nLineHeight;
        width = std::max(width, static_cast<int>(dc.GetTextExtent(lines[i]).cx));
      }
    }
    dc.SelectObject(old);
  }
  // With the capture, OnMouseMove also sees moves outside the tip, which is how it notices the
  // cursor leaving the point.
  SetCapture();
  // The tip moves left to stay 20 pixels short of the screen's right edge: x 1800 with width 200
  // on a 1920 screen gives 1700 to 1900. Text too wide for that starts at 0 instead.
  int right = std::min(m_point.x + width, ::GetSystemMetrics(SM_CXSCREEN) - 20);
  int left = right - width;
  if (left < 0) {
    left = 0;
    right = width;
  }
  CRect rc = m_bPositionUp ? CRect(left, m_point.y - height - 10, right, m_point.y - 10)
                           : CRect(left, m_point.y, right, m_point.y + height);
  rc.InflateRect(4, 2);
  rc.OffsetRect(m_ptOffset);
  SetWindowPos(&wndTop, rc.left, rc.top, rc.Width(), rc.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The cursor may move within this small square, kept in screen coordinates, without ending the
  // tip.
  m_rcHot = CRect(m_point.x - 2, m_point.y - 2, m_point.x + 2, m_point.y + 2);
  _current = this;
  Invalidate();
}

void CTipWnd::OnPaint() {
  CPaintDC dc(this);
  if (!m_pFont) return;
  CRect rc;
  GetClientRect(&rc);
  CBrush frame(m_crFrame);
  dc.FrameRect(&rc, &frame);
  rc.DeflateRect(1, 1);
  CFont* old = dc.SelectObject(m_pFont);
  dc.SetTextColor(m_crText);
  dc.SetBkMode(TRANSPARENT);
  const int lh = m_nLineHeight;
  CRect body(rc);
  const bool title = !m_strTitle.IsEmpty();
  if (title) {
    // With a line height of 18 the band ends at 17, where the line is drawn; the body starts at 18
    // and its first text line at 20.
    CRect band(rc.left, rc.top, rc.right, lh - 1);
    dc.FillSolidRect(&band, m_crTitle);
    if (m_bCenterTitle)
      dc.DrawText(m_strTitle, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    else
      dc.TextOut(5, 2, m_strTitle);
    CPen pen(PS_SOLID, 1, m_crFrame);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(band.left, band.bottom);
    dc.LineTo(band.right, band.bottom);
    dc.SelectObject(oldPen);
    body.top = band.bottom + 1;
  }
  dc.FillSolidRect(&body, m_crBack);
  CStringArray lines;
  SplitString(m_strText, lines, "\r\n");
  const int t = title ? 1 : 0;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) dc.TextOut(5, (static_cast<int>(i) + t) * lh + 2, lines[i]);
  dc.SelectObject(old);
}

void CTipWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (_current == this) {
    // The message carries client coordinates, but m_rcHot is in screen coordinates.
    ClientToScreen(&point);
    if (!m_rcHot.PtInRect(point)) HideSteps();
    return;
  }
  CWnd::OnMouseMove(nFlags, point);
}

void CTipWnd::OnCancelMode() {
  if (_current == this) HideSteps();
  CWnd::OnCancelMode();
}

BOOL CTipWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->hwnd == m_hWnd) {
    switch (pMsg->message) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: {
        // Read before HideSteps, which clears the flag.
        const bool dbl = m_bDblClick != 0;
        HideSteps();
        if (m_pParent && ::IsWindow(m_pParent->GetSafeHwnd())) {
          POINT pt;
          ::GetCursorPos(&pt);
          m_pParent->ScreenToClient(&pt);
          // The press is passed to the parent in its own client coordinates, as if the tip were
          // not there. A left press with the flag set arrives as a double click.
          const UINT msg = pMsg->message == WM_LBUTTONDOWN && dbl ? WM_LBUTTONDBLCLK : pMsg->message;
          m_pParent->SendMessage(msg, pMsg->wParam, MAKELPARAM(pt.x, pt.y));
        }
        break;
      }
      case WM_CANCELMODE: HideSteps(); break;
      default: break;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

int CTipWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // An alpha of 128 out of 255 makes the tip about half transparent.
  if (m_bTranslucent) {
    // The window's own call, not a run-time library lookup.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 128, LWA_ALPHA);
  }
  return 0;
}

LRESULT CALLBACK CTipWnd::KeyboardHookCallback(int nCode, WPARAM wParam, LPARAM lParam) {
  // A key event hides the visible tip but is still passed along, so the key does its normal work.
  // A negative code must only be passed on.
  if (nCode >= 0 && _current) _current->HideSteps();
  return ::CallNextHookEx(_hookProc, nCode, wParam, lParam);
}

/*
 * Drops a grid of buttons under an edit or combo field. The field creates its hidden popup when it
 * is attached to a window, opens it on a left click if a click callback is set, and hides it when
 * the mouse leaves for anywhere but the popup. CalcSize gives the buttons their rectangles, which
 * both painting and hot tracking then use. A click goes to the callback with the field as its
 * data. Colours and fonts come from a CColorFontSetting the popup only points to; without one it
 * paints nothing.
 */
#include "Panekit/controls/SelectClassWnd.h"

#include "common/MemoryDC.h"
#include "controls_internal.h"

namespace {

constexpr char kClassName[] = "SELECTCLASSWND";
constexpr UINT kPopupId = 998;
constexpr UINT kHoverMs = 10;

// A TrackMouseEvent request is used up once the leave message comes. Callers therefore keep an
// m_bTrack flag, cleared here after asking and set again by their leave handler.
void Track(HWND h) {
  TRACKMOUSEEVENT tme{};
  tme.cbSize = sizeof tme;
  tme.dwFlags = TME_LEAVE | TME_HOVER;
  tme.hwndTrack = h;
  tme.dwHoverTime = kHoverMs;
  ::TrackMouseEvent(&tme);
}

// Shows the popup under the field, laid out and painted; only with a callback.
void OpenUnder(CWnd& field, CSelectClassWnd& popup) {
  if (!popup.m_pfnClick || !::IsWindow(popup.GetSafeHwnd())) return;
  CRect wr;
  field.GetWindowRect(&wr);
  popup.ShowWindow(SW_SHOWNORMAL);
  // The size follows from the grid: 4 columns of 60 and 5 rows of 20 make 240 by 100.
  // SWP_NOACTIVATE leaves the activation, and so the typing, with the field.
  popup.SetWindowPos(&CWnd::wndTopMost, wr.left, wr.bottom + 1, static_cast<int>(popup.m_nColumns) * popup.m_nColumnWidth,
                     static_cast<int>(popup.m_nRows) * popup.m_nRowHeight, SWP_NOACTIVATE);
  // The layout divides the client area, so it has to come after the window has its final size.
  popup.CalcSize();
  popup.Invalidate();
}

// The popup is created as a desktop child over the field; it takes the
// field's scheme and reports the field as its callback data.
void MakePopup(CWnd& field, CSelectClassWnd& popup, CColorFontSetting* pSetting) {
  popup.m_pColorFontSetting = pSetting;
  CRect wr;
  field.GetWindowRect(&wr);
  // This rectangle is provisional, since OpenUnder places and sizes the popup each time it opens.
  // The window is created without WS_VISIBLE and stays hidden until then.
  popup.Create(CRect(wr.left, wr.top + 20, wr.left + 300, wr.top + 200), CWnd::GetDesktopWindow());
  popup.m_pCallbackData = &field;
}

// The mouse left the field: the popup hides unless the cursor went into it
// (its window rectangle extended 3 pixels upwards, over the gap).
void HideUnlessInside(CSelectClassWnd& popup) {
  if (!::IsWindow(popup.GetSafeHwnd()) || !popup.IsWindowVisible()) return;
  CRect wr;
  popup.GetWindowRect(&wr);
  wr.top -= 3;
  POINT pt;
  ::GetCursorPos(&pt);
  if (!wr.PtInRect(pt)) popup.ShowWindow(SW_HIDE);
}

}  // namespace

// ---- CClassButton ----

void CClassButton::OnDraw(CDC* pDC, BOOL bHot) {
  // CSelectClassWnd::OnDraw sets m_pOwner just before this call, because the buttons are held by
  // value and may have come from elsewhere.
  CColorFontSetting* s = m_pOwner ? m_pOwner->m_pColorFontSetting : nullptr;
  if (!s) return;
  CRect rc(m_rect);
  // The pixel left free on each side is where the grid lines go, drawn after the buttons.
  rc.DeflateRect(1, 1);
  pDC->SetBkMode(TRANSPARENT);
  CFont* old = pDC->SelectObject(s->GetFont(common::kFontCaption));
  pDC->SetTextColor(s->GetColor(common::kClrText));
  pDC->FillSolidRect(&rc, s->GetColor(bHot ? common::kClrHotBk : common::kClrButtonBk));
  pDC->DrawText(m_strCaption, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  pDC->SelectObject(old);
}

// ---- CSelectClassWnd ----

BEGIN_MESSAGE_MAP(CSelectClassWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CSelectClassWnd::OnMouseLeaveMsg)
  ON_MESSAGE(WM_MOUSEHOVER, &CSelectClassWnd::OnMouseHoverMsg)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSelectClassWnd::CSelectClassWnd() { RegisterWnd(); }

// The window is destroyed while the members its handlers use, such as the button list and the
// scroll bar, still exist.
CSelectClassWnd::~CSelectClassWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CSelectClassWnd::RegisterWnd() {
  // One brush serves the window class for the whole run. Later popups come here too, but
  // RegisterPlainClass returns early once the class exists.
  static HBRUSH brush = ::CreateSolidBrush(RGB(5, 0, 0));
  panekit::RegisterPlainClass(kClassName, CS_SAVEBITS | CS_CLASSDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, brush);
  return TRUE;
}

int CSelectClassWnd::Create(CRect rect, CWnd* pParent) {
  // A repeated call keeps the first window and ignores the new rectangle and parent.
  if (m_bCreated) return m_bCreated;
  m_bCreated = CreateEx(WS_EX_TOOLWINDOW, kClassName, "", WS_CHILD | WS_CLIPSIBLINGS, rect, pParent, kPopupId) ? 1 : 0;
  if (m_bCreated) {
    m_scrollBar.Create(WS_VISIBLE | SBS_VERT | SBS_LEFTALIGN, CRect(0, 0, ::GetSystemMetrics(SM_CYVSCROLL), 100), this, 0);
    SetScroller();
  }
  return m_bCreated;
}

void CSelectClassWnd::AddButton(CClassButton* pButton) {
  // The list takes a copy, so the caller keeps its button and later changes to it do not show
  // here.
  if (pButton) m_buttons.push_back(*pButton);
}

void CSelectClassWnd::SetButtons(std::vector<CClassButton>& buttons) { m_buttons.assign(buttons.begin(), buttons.end()); }

void CSelectClassWnd::ClearAllButton() {
  m_buttons.clear();
  // The hot index refers to the list just emptied; left alone, it would highlight whatever button
  // is next added at that place.
  m_nHot = -1;
}

void CSelectClassWnd::SetScroller() {
  if (!::IsWindow(m_scrollBar.GetSafeHwnd())) return;
  CRect rc;
  GetClientRect(&rc);
  // The bar sits against the right edge: with a client width of 300 and a metric of 17 it starts
  // at 283 and is 17 wide.
  const int x = rc.Width() - ::GetSystemMetrics(SM_CYVSCROLL);
  m_scrollBar.MoveWindow(x, -1, rc.right - x, rc.bottom - ::GetSystemMetrics(SM_CYHSCROLL) + 1, TRUE);
  m_scrollBar.SetScrollPos(0);
}

void CSelectClassWnd::CalcSize() {
  // Buttons that are scrolled out or do not fit keep this empty rectangle, which no mouse position
  // can hit.
  for (CClassButton& b : m_buttons) b.m_rect = RECT{0, 0, 0, 0};
  // No columns or rows of no height: nothing to lay out (the layout
  // divides by both).
  if (m_nColumns < 1 || m_nRowHeight < 1 || !::IsWindow(m_hWnd)) return;
  CRect rc;
  GetClientRect(&rc);
  const std::size_t count = m_buttons.size();
  const int pos = ::IsWindow(m_scrollBar.GetSafeHwnd()) ? m_scrollBar.GetScrollPos() : 0;
  // The scroll position counts rows: position 2 with 4 columns starts at button 8. A position past
  // the end is cut to the count, so nothing is laid out.
  std::size_t first = static_cast<std::size_t>(pos < 0 ? 0 : pos) * m_nColumns;
  if (first > count) first = count;
  // A fractional width spreads the spare pixels: 90 pixels over 4 columns give edges at 0, 22, 45,
  // 67 and 90. Neighbours compute their common edge from the same product, so no gap opens between
  // them.
  const double w = static_cast<double>(rc.Width()) / m_nColumns;
  const int rows = rc.Height() / m_nRowHeight;
  // The extra pass covers a row that is only partly visible: a height of 110 with rows of 20 gives
  // 5 full rows and a sixth from 100 to 120.
  for (int i = 0; i <= rows; ++i) {
    for (unsigned j = 0; j < m_nColumns; ++j) {
      const std::size_t k = first + static_cast<std::size_t>(i) * m_nColumns + j;
      if (k >= count) return;
      m_buttons[k].m_rect = RECT{rc.left + static_cast<int>(j * w), rc.top + i * m_nRowHeight,
                                 rc.left + static_cast<int>((j + 1) * w), rc.top + (i + 1) * m_nRowHeight};
    }
  }
}

void CSelectClassWnd::SetImage(UINT nBitmap1, UINT nBitmap2) {
  m_nBitmap1 = nBitmap1;
  m_nBitmap2 = nBitmap2;
  const UINT ids[2] = {nBitmap1, nBitmap2};
  CDIBLite* images[2] = {&m_image1, &m_image2};
  for (int i = 0; i < 2; ++i) {
    HANDLE h = ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(ids[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    // An image that cannot be loaded is skipped, and the matching member keeps what it held.
    if (!h) continue;
    images[i]->SetBitmap(static_cast<HBITMAP>(h));
    ::DeleteObject(h);
  }
}

void CSelectClassWnd::OnDraw(CDC* pDC) {
  if (!m_pColorFontSetting) return;
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, m_pColorFontSetting->GetColor(common::kClrButtonBk));
  CBrush frame(m_pColorFontSetting->GetColor(common::kClrFrame));
  pDC->FrameRect(&rc, &frame);
  if (m_nColumns < 1 || m_nRowHeight < 1) return;  // nothing laid out
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    m_buttons[i].m_pOwner = this;
    // m_nHot is -1 when no button is hot, which matches no index.
    m_buttons[i].OnDraw(pDC, static_cast<int>(i) == m_nHot);
  }
  CPen pen(PS_SOLID, 1, m_pColorFontSetting->GetColor(common::kClrFrame));
  CPen* old = pDC->SelectObject(&pen);
  CRect in(rc);
  in.DeflateRect(1, 1);
  // Lines start at index 1 because the frame already marks the outer edge.
  for (unsigned k = 1; k < m_nRows; ++k) {
    const int y = rc.top + static_cast<int>(k) * m_nRowHeight;
    pDC->MoveTo(in.left, y);
    pDC->LineTo(in.right, y);
  }
  for (unsigned i = 1; i < m_nColumns; ++i) {
    // This is the same fractional division as in CalcSize, so the lines fall on the column edges.
    const int x = rc.left + static_cast<int>(static_cast<double>(i) * rc.Width() / m_nColumns);
    pDC->MoveTo(x, in.top);
    pDC->LineTo(x, in.bottom);
  }
  // The pen must leave the DC before its CPen object is destroyed at the end of the function.
  pDC->SelectObject(old);
}

void CSelectClassWnd::OnPaint() {
  CPaintDC paint(this);
  CRect rc;
  GetClientRect(&rc);
  CMemoryDC dc(&paint, &rc);
  OnDraw(&dc);
}

// Reporting the background as erased keeps the class brush from being painted before OnPaint
// covers the area.
BOOL CSelectClassWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSelectClassWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bTrack) {
    Track(m_hWnd);
    m_bTrack = 0;
  }
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    // PtInRect leaves out the right and bottom edges, so a point on a shared edge belongs to one
    // button only.
    if (CRect(m_buttons[i].m_rect).PtInRect(point)) {
      // Repainting only when the hot button changes avoids a redraw on each mouse message.
      if (m_nHot != static_cast<int>(i)) {
        m_nHot = static_cast<int>(i);
        Invalidate();
      }
      return;
    }
  }
  CWnd::OnMouseMove(nFlags, point);
}

LRESULT CSelectClassWnd::OnMouseLeaveMsg(WPARAM, LPARAM) {
  // The state is made ready for the next opening: tracking is asked for again on the first move,
  // and no button starts out hot.
  m_bTrack = 1;
  m_nHot = -1;
  ShowWindow(SW_HIDE);
  return 1;
}

LRESULT CSelectClassWnd::OnMouseHoverMsg(WPARAM, LPARAM) { return 1; }

void CSelectClassWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // No button is looked up here; the callback gets the raw client coordinates and has to find the
  // cell itself.
  if (m_pfnClick) m_pfnClick(this, m_pCallbackData, nFlags, point.x, point.y);
  CWnd::OnLButtonDown(nFlags, point);
}

// ---- CSelectClassEditBase ----

IMPLEMENT_DYNAMIC(CSelectClassEditBase, CCommEdit)

BEGIN_MESSAGE_MAP(CSelectClassEditBase, CCommEdit)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_CONTROL_REFLECT(EN_CHANGE, &CSelectClassEditBase::OnReflectedNothing)
  ON_CONTROL_REFLECT(EN_ERRSPACE, &CSelectClassEditBase::OnReflectedNothing)
  ON_CONTROL_REFLECT(EN_KILLFOCUS, &CSelectClassEditBase::OnReflectedNothing)
  ON_CONTROL_REFLECT(EN_SETFOCUS, &CSelectClassEditBase::OnReflectedNothing)
  ON_CONTROL_REFLECT(EN_UPDATE, &CSelectClassEditBase::OnReflectedNothing)
END_MESSAGE_MAP()

void CSelectClassEditBase::PreSubclassWindow() { CCommEdit::PreSubclassWindow(); }

void CSelectClassEditBase::OnLButtonDown(UINT nFlags, CPoint point) {
  // With the capture held, the button-up message arrives even if the mouse is released outside the
  // field.
  SetCapture();
  m_nDownX = point.x;
  CCommEdit::OnLButtonDown(nFlags, point);
}

void CSelectClassEditBase::OnLButtonUp(UINT nFlags, CPoint point) {
  if (GetCapture() == this) ::ReleaseCapture();
  // A click that ends at the same x selects the whole text. A horizontal drag fails the test, so
  // the selection it made is kept.
  if (point.x == m_nDownX) {
    SetSel(0, GetWindowTextLength());
    SendMessage(EM_SCROLLCARET);
  }
  CCommEdit::OnLButtonUp(nFlags, point);
}

// ---- CSelecClassCodeEdit ----

IMPLEMENT_DYNAMIC(CSelecClassCodeEdit, CSelectClassEditBase)

BEGIN_MESSAGE_MAP(CSelecClassCodeEdit, CSelectClassEditBase)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

void CSelecClassCodeEdit::PreSubclassWindow() {
  CSelectClassEditBase::PreSubclassWindow();
  MakePopup(*this, m_wndSelect, m_pColorFontSetting);
}

void CSelecClassCodeEdit::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CSelectClassEditBase::OnSetColorFontSeting(pSetting);
  // The popup took its pointer when it was created, so a later change of scheme has to be handed
  // on.
  m_wndSelect.m_pColorFontSetting = pSetting;
}

void CSelecClassCodeEdit::OnLButtonDown(UINT nFlags, CPoint point) {
  OpenUnder(*this, m_wndSelect);
  CSelectClassEditBase::OnLButtonDown(nFlags, point);
}

void CSelecClassCodeEdit::OnMouseLeave() {
  // The base handler runs first; the popup is then kept or hidden by where the cursor is now.
  CSelectClassEditBase::OnMouseLeave();
  HideUnlessInside(m_wndSelect);
}

// ---- CSelecClassCodeCombo ----

IMPLEMENT_DYNAMIC(CSelecClassCodeCombo, CCommComboBox)

BEGIN_MESSAGE_MAP(CSelecClassCodeCombo, CCommComboBox)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, &CSelecClassCodeCombo::OnMouseLeaveMsg)
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CSelecClassCodeCombo::OnReflectedNothing)
  ON_CONTROL_REFLECT(CBN_SETFOCUS, &CSelecClassCodeCombo::OnReflectedNothing)
  ON_CONTROL_REFLECT(CBN_EDITCHANGE, &CSelecClassCodeCombo::OnReflectedNothing)
END_MESSAGE_MAP()

void CSelecClassCodeCombo::PreSubclassWindow() {
  CCommComboBox::PreSubclassWindow();
  MakePopup(*this, m_wndSelect, m_pColorFontSetting);
}

LRESULT CSelecClassCodeCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CCommComboBox::WindowProc(message, wParam, lParam);
}

void CSelecClassCodeCombo::OnLButtonDown(UINT nFlags, CPoint point) {
  SetCapture();
  OpenUnder(*this, m_wndSelect);
  CCommComboBox::OnLButtonDown(nFlags, point);
}

void CSelecClassCodeCombo::OnMouseMove(UINT nFlags, CPoint point) {
  // Asks for the leave message once per visit; OnMouseLeaveMsg sets the flag again.
  if (m_bTrack) {
    Track(m_hWnd);
    m_bTrack = 0;
  }
  CCommComboBox::OnMouseMove(nFlags, point);
}

LRESULT CSelecClassCodeCombo::OnMouseLeaveMsg(WPARAM, LPARAM) {
  // Passes the message on to the default handling, which a handler mapped with ON_MESSAGE would
  // otherwise cut off.
  Default();
  m_bTrack = 1;
  HideUnlessInside(m_wndSelect);
  return ::IsWindow(m_wndSelect.GetSafeHwnd()) ? 1 : 0;
}

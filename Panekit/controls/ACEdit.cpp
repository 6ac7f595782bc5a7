/*
 * Gives an edit or combo box an autocomplete list that pops up under it. CACEdit reads the text on
 * each change, picks out the whole text, the token at the caret or a path according to m_iMode,
 * and hands it to CACListWnd::FindString, which filters the candidates and shows or hides the
 * list. Browse keys and clicks meet in HandleKey, which writes the chosen entry back with
 * m_CursorMode set, so that its own change starts no new search. Init has to recognise the control
 * first, since searches and key handling do nothing until then.
 */
#include "Panekit/controls/ACEdit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/CommUtil.h"
#include "wincompat/Clock.h"

namespace {

constexpr UINT kListId = 1000;
constexpr UINT_PTR kWatchTimer = 10;
constexpr UINT kWatchMs = 200;
constexpr long kMaxRows = 15;
constexpr int kPathSeparator = '/';

bool IsBrowseKey(UINT c) {
  return c == VK_DOWN || c == VK_UP || c == VK_PRIOR || c == VK_NEXT || c == VK_HOME || c == VK_END;
}

// Which byte offsets of a GBK text start a single-byte character (only
// those can be separators or the prefix: trail bytes include ASCII).
std::vector<bool> SingleBytes(const CString& s) {
  const int n = s.GetLength();
  std::vector<bool> single(static_cast<std::size_t>(n), false);
  for (int i = 0; i < n;) {
    const auto c = static_cast<BYTE>(s[i]);
    // A lead byte takes its trail byte along: B0 A1 2F gives false, false, true. A lead byte that
    // ends the text has no partner and counts as single.
    if (IsDBCSLeadByte(c) && i + 1 < n) {
      i += 2;
    } else {
      single[static_cast<std::size_t>(i)] = true;
      ++i;
    }
  }
  return single;
}

}  // namespace

// ---- CACListWnd ----

BEGIN_MESSAGE_MAP(CACListWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCPAINT()
  ON_WM_NCHITTEST()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_VSCROLL()
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
  ON_WM_ACTIVATEAPP()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

CACListWnd::CACListWnd() = default;

CACListWnd::~CACListWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CACListWnd::Init(CWnd* pWnd) {
  m_VertBar.Create(common::kScrollVert, CRect(0, 0, 0, 0), this, this);
  m_pEditParent = pWnd;
  SetScroller();
  m_lCount = 0;
  m_VertBar.SetScrollPos(0, FALSE);
  CClientDC dc(this);
  CFont* old = dc.SelectObject(m_pFontDC ? m_pFontDC : CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  // The row height comes from the current font, so SetFont has to come before Init. It is at least
  // 1, as rows are placed by multiples of it.
  m_ItemHeight = std::max(1, static_cast<int>(dc.GetTextExtent(CString("Hg")).cy));
  dc.SelectObject(old);
}

void CACListWnd::SetFont(CFont* pFont) {
  if (pFont) m_pFontDC = pFont;
}

void CACListWnd::AddSearchString(const char* lpszString) {
  if (lpszString) m_SearchList.Add(lpszString);
}

void CACListWnd::RemoveAll() {
  m_SearchList.RemoveAll();
  m_DisplayList.RemoveAll();
  m_lCount = 0;
  m_lSelItem = -1;
  m_lTopIndex = 0;
}

void CACListWnd::CopyList() {
  // Empty text matches every candidate; the display-only flag gets it past the check in FindString
  // that hides the list for empty text.
  if (m_SearchList.GetSize() > 0) FindString(-1, "", true);
}

CRect CACListWnd::GripRect() {
  CRect rc;
  GetClientRect(&rc);
  return CRect(rc.right - ::GetSystemMetrics(SM_CYVSCROLL), rc.bottom - ::GetSystemMetrics(SM_CXVSCROLL), rc.right,
               rc.bottom);
}

void CACListWnd::SetScroller() {
  if (!::IsWindow(m_hWnd) || !m_VertBar.IsCreated()) return;
  CRect rc;
  GetClientRect(&rc);
  // The bar runs down the right edge above the grip's corner square.
  const int w = ::GetSystemMetrics(SM_CXVSCROLL);
  m_VertBar.MoveWindow(CRect(rc.right - w, rc.top, rc.right, std::max(rc.top, rc.bottom - ::GetSystemMetrics(SM_CYVSCROLL))),
                       FALSE);
  SetPropA();
}

void CACListWnd::SetPropA() {
  if (!::IsWindow(m_hWnd)) return;
  CRect rc;
  GetClientRect(&rc);
  // A client height of 150 with rows of 16 shows 9 full rows; of 20 matches the top row can then
  // be at most 11, as the clamp below sees to.
  m_VisibleItems = m_ItemHeight > 0 ? rc.Height() / m_ItemHeight : 0;
  if (m_VertBar.IsCreated()) {
    m_VertBar.SetTotalSize(static_cast<int>(m_lCount), FALSE);
    m_VertBar.SetPageSize(static_cast<int>(std::max<long>(1, m_VisibleItems)), FALSE);
    m_VertBar.ShowWindow(m_lCount > m_VisibleItems ? SW_SHOW : SW_HIDE);
  }
  m_lTopIndex = std::clamp<long>(m_lTopIndex, 0, std::max<long>(0, m_lCount - m_VisibleItems));
}

long CACListWnd::ScrollBarWidth() {
  return m_VertBar.IsCreated() && m_VertBar.IsWindowVisible() ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
}

void CACListWnd::InvalidateAndScroll() {
  m_VertBar.SetScrollPos(static_cast<int>(m_lTopIndex), TRUE);
  Invalidate();
  DispatchPaints();
}

void CACListWnd::DispatchPaints() {
  MSG m;
  // Takes paint messages alone, for the whole thread, so the list redraws at once without letting
  // input in between. The limit of 64 ends the loop if some window keeps asking to be painted.
  for (int i = 0; i < 64 && ::PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) ::DispatchMessage(&m);
}

void CACListWnd::HideList() {
  // Hiding a visible list runs OnShowWindow, which already stops the timer; the lines below cover
  // a list that was hidden before. The matches stay in m_DisplayList.
  if (::IsWindow(m_hWnd)) ShowWindow(SW_HIDE);
  if (m_nIDTimer && ::IsWindow(m_hWnd)) KillTimer(m_nIDTimer);
  m_nIDTimer = 0;
  m_lSelItem = -1;
  m_lTopIndex = 0;
}

// Filters the candidates after nStartAfter (-1 takes them all) into m_DisplayList and shows the
// result. The return value is no index: -1 means the search was not run, 1 that it was, even when
// nothing matched and the list was hidden.
int CACListWnd::FindString(int nStartAfter, const char* lpszString, bool bDisplayOnly) {
  const CString text(lpszString ? lpszString : "");
  if (!bDisplayOnly &&
      (!m_pEditParent || nStartAfter > static_cast<int>(m_SearchList.GetSize()) || text.IsEmpty())) {
    HideList();
    return -1;
  }
  const long before = m_lCount;
  m_DisplayList.RemoveAll();
  CString find(text);
  find.MakeUpper();
  for (INT_PTR i = std::max(0, nStartAfter + 1); i < m_SearchList.GetSize(); ++i) {
    CString cand;
    if (m_PrefixChar) cand += m_PrefixChar;
    cand += m_SearchList[i];
    cand.MakeUpper();
    // Both sides are upper case and the candidate carries the prefix. With prefix # and entry if,
    // the text #i is found at 0 and matches; f is found at 2 and matches only with mode bit 0x20.
    const int at = find.IsEmpty() ? 0 : cand.Find(find);
    if ((m_nMode & 0x20) ? at >= 0 : at == 0) m_DisplayList.Add(m_SearchList[i]);
  }
  m_lCount = static_cast<long>(m_DisplayList.GetSize());
  if (m_lCount == 0) {
    HideList();
    return 1;
  }
  CRect edit;
  m_pEditParent->GetWindowRect(&edit);
  const int border = 2 * ::GetSystemMetrics(SM_CYBORDER);
  int w = edit.Width() + 102;
  // Up to 15 rows set the height: 20 matches at 16 pixels a row and a border of 1 give 15 * 16 + 2
  // = 242.
  int h = static_cast<int>(std::min(m_lCount, kMaxRows)) * m_ItemHeight + border;
  if (!m_LastSize.IsRectEmpty()) {
    w = m_LastSize.Width();
    h = m_LastSize.Height();
  }
  // Taken before the window is shown, since the timer and the owner's position are set once per
  // showing.
  const bool wasShown = IsWindowVisible() != FALSE;
  // Shown without activation, so the focus and the typing stay in the edit.
  SetWindowPos(&wndTopMost, edit.left, edit.bottom + 1, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetScroller();
  if (!wasShown) {
    // The watch on the owner dialog: a move or resize hides the list.
    CWnd* parent = m_pEditParent->GetParent();
    // Without a parent the rectangle stays empty, which equals what OnTimer then measures, so the
    // list stays open.
    m_ParentRect.SetRectEmpty();
    if (parent) parent->GetWindowRect(&m_ParentRect);
    m_nIDTimer = SetTimer(kWatchTimer, kWatchMs, nullptr);
  }
  if (before != m_lCount) m_lSelItem = -1;
  Invalidate();
  return 1;
}

// Compares case-sensitively, starting after nIndexStart, over the unfiltered candidates; the
// result is an index into m_SearchList, not into the filtered list.
int CACListWnd::FindStringExact(int nIndexStart, const char* lpszFind) {
  if (!lpszFind || nIndexStart + 1 >= static_cast<int>(m_SearchList.GetSize())) return -1;
  for (INT_PTR i = std::max(0, nIndexStart + 1); i < m_SearchList.GetSize(); ++i)
    if (m_SearchList[i] == lpszFind) return static_cast<int>(i);
  return -1;
}

int CACListWnd::SelectString(const char* lpszString) {
  if (!lpszString) return -1;
  if (FindString(-1, lpszString) != 1) return -1;
  for (INT_PTR i = 0; i < m_DisplayList.GetSize(); ++i) {
    if (m_DisplayList[i] == lpszString) {
      SelectItem(static_cast<int>(i));
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool CACListWnd::SelectItem(int nItem) {
  if (nItem == -1) {
    if (m_lSelItem >= 0 && !EnsureVisible(m_lSelItem, false)) Invalidate();
    return false;
  }
  if (nItem < 0 || nItem >= m_lCount) return false;
  m_lSelItem = nItem;
  if (!EnsureVisible(nItem, false)) Invalidate();
  return true;
}

CString CACListWnd::GetString() {
  if (m_lSelItem >= 0 && m_lSelItem < m_DisplayList.GetSize()) return m_DisplayList[m_lSelItem];
  if (m_DisplayList.GetSize() > 0) return m_DisplayList[0];
  return CString();
}

CString CACListWnd::GetNextString(int nChar) {
  long sel = m_lSelItem;
  switch (nChar) {
    case VK_PRIOR: sel = std::max<long>(0, sel - m_VisibleItems); break;
    case VK_NEXT: sel = std::min<long>(m_lCount - 1, sel + m_VisibleItems); break;
    case VK_END: sel = m_lCount - 1; break;
    case VK_HOME: sel = 0; break;
    case VK_UP: --sel; break;
    case VK_DOWN: ++sel; break;
    default: break;
  }
  // There is no wrapping: from no selection (-1), Down gives 0 and Up gives -2, pulled back to 0.
  // With 20 matches and 9 visible, Page Down from 15 stops at 19.
  m_lSelItem = std::clamp<long>(sel, 0, std::max<long>(0, m_lCount - 1));
  if (EnsureVisible(m_lSelItem, m_lCount <= 50)) {
    m_VertBar.SetScrollPos(static_cast<int>(m_lTopIndex), TRUE);
    Invalidate();
    if (::IsWindow(m_hWnd)) UpdateWindow();
  }
  return GetString();
}

bool CACListWnd::GetText(int nItem, CString& strText) {
  if (nItem < 0 || nItem >= m_lCount || nItem >= m_DisplayList.GetSize()) return false;
  strText = m_DisplayList[nItem];
  return true;
}

bool CACListWnd::EnsureVisible(int nItem, bool bAnimate) {
  const long start = m_lTopIndex;
  const long maxTop = std::max<long>(0, m_lCount - m_VisibleItems);
  auto step = [&] {
    if (!bAnimate || !::IsWindow(m_hWnd)) return;
    m_VertBar.SetScrollPos(static_cast<int>(m_lTopIndex), TRUE);
    Invalidate();
    DispatchPaints();
    ::Sleep(10);
    DispatchPaints();
  };
  if (nItem > m_lTopIndex + m_VisibleItems - 1) {
    // Scrolls just far enough to make the row the last visible one: with 9 visible and top 0, row
    // 12 moves the top to 4, showing 4 to 12.
    while (m_lTopIndex < nItem - m_VisibleItems + 1 && m_lTopIndex < maxTop) {
      ++m_lTopIndex;
      step();
    }
  } else if (nItem < m_lTopIndex) {
    while (m_lTopIndex > nItem && m_lTopIndex > 0) {
      --m_lTopIndex;
      step();
    }
  }
  if (::IsWindow(m_hWnd)) {
    m_VertBar.SetScrollPos(static_cast<int>(m_lTopIndex), TRUE);
    Invalidate();
    DispatchPaints();
  }
  return m_lTopIndex != start;
}

// Selects the row it hits as a side effect, so a caller that needs the earlier selection must read
// it first. A miss returns -1 and changes nothing.
int CACListWnd::HitTest(CPoint point) {
  CRect rc;
  GetClientRect(&rc);
  const int right = rc.Width() - static_cast<int>(ScrollBarWidth());
  for (long i = m_lTopIndex; i < m_lCount; ++i) {
    const CRect row(2, static_cast<int>(i - m_lTopIndex) * m_ItemHeight, right,
                    static_cast<int>(i - m_lTopIndex + 1) * m_ItemHeight);
    if (row.top > rc.bottom) break;
    if (row.PtInRect(point)) {
      m_lSelItem = i;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CACListWnd::DrawItem(CDC* pDC, long lItem, long lWidth) {
  const int top = static_cast<int>(lItem - m_lTopIndex) * m_ItemHeight;
  CRect row(0, top, static_cast<int>(lWidth), top + m_ItemHeight);
  if (lItem == m_lSelItem) {
    pDC->FillSolidRect(&row, ::GetSysColor(COLOR_HIGHLIGHT));
    pDC->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    pDC->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  }
  row.left = 2;
  CString text;
  if (m_PrefixChar) text += m_PrefixChar;
  text += m_DisplayList[lItem];
  pDC->DrawText(text, &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// 20 diagonal lines over the corner square; every fourth repeats the shadow.
void CACListWnd::DrawGrip(CDC* pDC) {
  const CRect g = GripRect();
  CPen window(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOW));
  CPen face(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
  CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  CPen* pens[4] = {&window, &face, &shadow, &shadow};
  pDC->FillSolidRect(&g, ::GetSysColor(COLOR_WINDOW));
  CPen* old = pDC->SelectObject(&window);
  for (int i = 0; i < 20; ++i) {
    pDC->SelectObject(pens[i % 4]);
    const int d = i + 1;
    pDC->MoveTo(g.right - d, g.bottom - 1);
    pDC->LineTo(g.right, g.bottom - 1 - d);
  }
  pDC->SelectObject(old);
}

void CACListWnd::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  const int bar = static_cast<int>(ScrollBarWidth());
  const int width = std::max(0, rc.Width() - bar);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap bm;
  bm.CreateCompatibleBitmap(&dc, std::max(1, width), std::max(1, rc.Height()));
  CBitmap* oldBm = mem.SelectObject(&bm);
  mem.FillSolidRect(CRect(0, 0, width, rc.Height()), ::GetSysColor(COLOR_WINDOW));
  CFont* font = m_pFontDC ? m_pFontDC : CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
  CFont* oldFont = mem.SelectObject(font);
  mem.SetBkMode(TRANSPARENT);
  for (long i = m_lTopIndex; i < m_lCount; ++i) {
    if ((i - m_lTopIndex) * m_ItemHeight > rc.Height()) break;
    DrawItem(&mem, i, width);
  }
  if (!bar) DrawGrip(&mem);
  dc.BitBlt(0, 0, width, rc.Height(), &mem, 0, 0, SRCCOPY);
  // Both objects are selected out before their owners go: bm is destroyed ahead of mem, and a
  // bitmap still selected cannot be deleted.
  mem.SelectObject(oldFont);
  mem.SelectObject(oldBm);
  // The strip of the scroll bar: the bar paints itself there, and the grip
  // takes the corner below it.
  if (bar) {
    m_VertBar.Draw(&dc);
    DrawGrip(&dc);
  }
}

// OnPaint covers the whole client area, so erasing first would add nothing but flicker.
BOOL CACListWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CACListWnd::OnNcPaint() {
  CWindowDC dc(this);
  CRect wr, cr;
  WindowAndClientRects(this, wr, cr);
  dc.ExcludeClipRect(&cr);
  dc.FillSolidRect(&wr, ::GetSysColor(COLOR_WINDOWTEXT));
}

LRESULT CACListWnd::OnNcHitTest(CPoint point) {
  CRect g = GripRect();
  ClientToScreen(&g);
  // Reporting the corner as HTBOTTOMRIGHT lets Windows run the resizing by itself.
  return g.PtInRect(point) ? HTBOTTOMRIGHT : HTCLIENT;
}

void CACListWnd::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  // Grabbing the grip makes m_LastSize non-empty; from then on OnSize keeps it current and
  // FindString uses it in place of its own size.
  if (nHitTest == HTBOTTOMRIGHT) GetWindowRect(&m_LastSize);
  CWnd::OnNcLButtonDown(nHitTest, point);
}

void CACListWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_LastSize.IsRectEmpty()) GetWindowRect(&m_LastSize);
  SetScroller();
}

void CACListWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CWnd::OnGetMinMaxInfo(lpMMI);
  long h = 2 * ::GetSystemMetrics(SM_CYHSCROLL) + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CXHTHUMB);
  if (m_VisibleItems >= m_lCount) h = std::min<long>(h, m_lCount * m_ItemHeight + 2 * ::GetSystemMetrics(SM_CYBORDER));
  int w = 4 * ::GetSystemMetrics(SM_CXHSCROLL);
  if (m_pEditParent && ::IsWindow(m_pEditParent->GetSafeHwnd())) {
    CRect er;
    m_pEditParent->GetWindowRect(&er);
    w = er.Width();
  }
  lpMMI->ptMinTrackSize.x = w;
  lpMMI->ptMinTrackSize.y = static_cast<int>(h);
}

BOOL CACListWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTBOTTOMRIGHT) return CWnd::OnSetCursor(pWnd, nHitTest, message);
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

void CACListWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_VertBar.IsTracking() || (ScrollBarWidth() && m_VertBar.GetRect().PtInRect(point))) {
    m_VertBar.OnMouseMove(nFlags, point);
    return;
  }
  // HitTest moves the selection, so the old one is kept to tell whether a repaint is needed.
  const long before = m_lSelItem;
  if (HitTest(point) >= 0 && before != m_lSelItem) Invalidate();
  CWnd::OnMouseMove(nFlags, point);
}

void CACListWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  if (ScrollBarWidth() && m_VertBar.GetRect().PtInRect(point)) {
    m_VertBar.OnLButtonDown(nFlags, point);
    return;
  }
  const int hit = HitTest(point);
  if (hit < 0) return;
  EnsureVisible(hit, true);
  m_lSelItem = hit;
  // The notification is handled before SendMessage returns, and the handler may destroy this
  // window; the saved handle tells, with no member read.
  const HWND self = m_hWnd;
  if (m_pEditParent)
    m_pEditParent->SendMessage(WM_AUTOCOMPLETE_NOTIFY, kACNotifyFromList, static_cast<LPARAM>(GetDlgCtrlID()));
  if (!::IsWindow(self)) return;
  DispatchPaints();
  // Hidden last: CACEdit::HandleKey needs the list visible and its selection intact to take the
  // entry.
  HideList();
}

void CACListWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_VertBar.IsTracking() || (ScrollBarWidth() && m_VertBar.GetRect().PtInRect(point))) {
    m_VertBar.OnLButtonUp(nFlags, point);
    return;
  }
  CWnd::OnLButtonUp(nFlags, point);
}

void CACListWnd::OnRButtonDown(UINT, CPoint) { HideList(); }

void CACListWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_ESCAPE) {
    HideList();
    return;
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CACListWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  const long before = m_lTopIndex;
  switch (nSBCode) {
    case SB_LINEUP: --m_lTopIndex; break;
    case SB_LINEDOWN: ++m_lTopIndex; break;
    case SB_PAGEUP: m_lTopIndex -= m_VisibleItems; break;
    case SB_PAGEDOWN: m_lTopIndex += m_VisibleItems; break;
    case SB_THUMBTRACK: m_lTopIndex = static_cast<long>(nPos); break;
    default: break;
  }
  // Page steps can overshoot: with 20 matches, 9 visible and top 8, Page Down gives 17, cut back
  // to 11.
  m_lTopIndex = std::clamp<long>(m_lTopIndex, 0, std::max<long>(0, m_lCount - m_VisibleItems));
  m_VertBar.SetScrollPos(static_cast<int>(m_lTopIndex), TRUE);
  if (m_lTopIndex != before) Invalidate();
}

void CACListWnd::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWnd::OnShowWindow(bShow, nStatus);
  if (!bShow) {
    if (m_nIDTimer) KillTimer(m_nIDTimer);
    m_nIDTimer = 0;
    m_lSelItem = -1;
    m_lTopIndex = 0;
    m_VertBar.OnCancelMode();
  }
}

void CACListWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kWatchTimer) {
    CWnd* parent = m_pEditParent ? m_pEditParent->GetParent() : nullptr;
    CRect now(0, 0, 0, 0);
    // A parent that is gone leaves this rectangle at zero, which differs from a remembered
    // position and hides the list.
    if (parent && ::IsWindow(parent->GetSafeHwnd())) parent->GetWindowRect(&now);
    if (now != m_ParentRect) HideList();
    return;
  }
  CWnd::OnTimer(nIDEvent);
}

void CACListWnd::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CWnd::OnActivateApp(bActive, dwThreadID);
  // The window is topmost, so it would stay above other programs; it is hidden whichever way the
  // activation goes.
  HideList();
}

void CACListWnd::OnCancelMode() {
  m_VertBar.OnCancelMode();
  CWnd::OnCancelMode();
}

int CACListWnd::CompareStringA(const void* p1, const void* p2) {
  return static_cast<const CString*>(p1)->CompareNoCase(*static_cast<const CString*>(p2));
}

// ---- CACEdit ----

BEGIN_MESSAGE_MAP(CACEdit, CWnd)
  ON_CONTROL_REFLECT(EN_CHANGE, &CACEdit::OnChange)
  ON_CONTROL_REFLECT(CBN_EDITCHANGE, &CACEdit::OnChange)
  ON_CONTROL_REFLECT(EN_KILLFOCUS, &CACEdit::OnCloseList)
  ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CACEdit::OnCloseList)
  ON_CONTROL_REFLECT(CBN_DROPDOWN, &CACEdit::OnCloseList)
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_AUTOCOMPLETE_NOTIFY, &CACEdit::OnListNotify)
END_MESSAGE_MAP()

CACEdit::CACEdit() = default;

CACEdit::~CACEdit() {
  // The list is a child of the desktop, so it does not go with the edit and needs its own call.
  if (::IsWindow(m_Liste.GetSafeHwnd())) m_Liste.DestroyWindow();
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CACEdit::Init() {
  if (!m_iInit && ::IsWindow(m_hWnd)) {
    CRect wr;
    GetWindowRect(&wr);
    LPCTSTR cls = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_CLASSDC | CS_SAVEBITS, nullptr,
                                      reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5)), nullptr);
    if (m_Liste.CreateEx(WS_EX_TOOLWINDOW, cls, "", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER,
                         CRect(wr.left, wr.top + 20, wr.left + 300, wr.top + 200), GetDesktopWindow(), kListId)) {
      if (m_pListFont) m_Liste.SetFont(m_pListFont);
      m_Liste.Init(this);
      m_iInit = true;
    }
  }
  // The window class decides: 1 for an edit, 2 for a combo box, whose text lives in its child
  // window. Any other class leaves m_iType as it was.
  char name[64] = {};
  if (::IsWindow(m_hWnd)) ::GetClassName(m_hWnd, name, sizeof name);
  const CString cls(name);
  if (cls.CompareNoCase("Edit") == 0) {
    m_iType = 1;
    m_pEdit = this;
  } else if (cls.CompareNoCase("ComboBox") == 0) {
    m_iType = 2;
    m_pEdit = GetWindow(GW_CHILD);
  }
}

// The bits as this code tests them: 1 matches the whole text, 2 the token at the caret, 4 a path,
// 8 plain names from one folder; 0x10 opens the full list on an empty field, 0x20 matches anywhere
// in a candidate, 0x10000 leaves folders out and 0x20000 files.
void CACEdit::SetMode(int iMode) {
  if (m_iType == -1) Init();
  m_iMode = iMode == 0x10 ? 0x11 : iMode;
  if (m_iMode & 4) m_SeparationStr = "/";
  if (m_iMode & 0x20) m_Liste.SetModeBits(m_Liste.GetModeBits() | 0x20);
}

void CACEdit::SetSeparator(const char* lpszString, char lpszPrefixChar) {
  m_SeparationStr = lpszString ? lpszString : "";
  m_PrefixChar = lpszPrefixChar;
  m_Liste.SetPrefix(lpszPrefixChar);
  if (m_iType == -1) Init();
  // Replaces the whole mode, so bits set earlier through SetMode are dropped.
  m_iMode = 2;
}

void CACEdit::SetStartDirectory(const char* lpszString) {
  if (m_iType == -1 || !lpszString) return;
  if (m_iMode & 8) ReadDirectory(lpszString);
}

void CACEdit::AddSearchString(const char* lpszString) {
  if (m_iType != -1) m_Liste.AddSearchString(lpszString);
}

void CACEdit::AddSearchStrings(const char* Strings[]) {
  if (m_iType == -1 || !Strings) return;
  m_Liste.RemoveAll();
  for (int i = 0; Strings[i]; ++i) m_Liste.AddSearchString(Strings[i]);
}

void CACEdit::RemoveSearchAll() {
  if (m_iType != -1) m_Liste.RemoveAll();
}

// This and the calls below reach the combo box's own items, not the autocomplete list; for a plain
// edit they return -1 or do nothing.
int CACEdit::AddString(const char* s) {
  return m_iType == 2 ? static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))) : -1;
}
int CACEdit::SetDroppedWidth(UINT w) {
  return m_iType == 2 ? static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, w)) : -1;
}
int CACEdit::FindString(int start, const char* s) {
  return m_iType == 2 ? static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)))
                      : -1;
}
int CACEdit::SelectString(int start, const char* s) {
  return m_iType == 2
             ? static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)))
             : -1;
}
void CACEdit::ShowDropDown(int bShowIt) {
  if (m_iType == 2) SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt));
}
void CACEdit::ResetContent() {
  if (m_iType == 2) SendMessage(CB_RESETCONTENT);
}
int CACEdit::GetCurSel() { return m_iType == 2 ? static_cast<int>(SendMessage(CB_GETCURSEL)) : -1; }
// The buffer must hold the text and its terminator, as the message carries no size; the overload
// below asks for the length first.
int CACEdit::GetLBText(int nIndex, char* lpszText) {
  return m_iType == 2 ? static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)))
                      : -1;
}
void CACEdit::GetLBText(int nIndex, CString& rString) {
  if (m_iType != 2) return;
  const int n = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
  if (n < 0) {
    rString.Empty();
    return;
  }
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
  rString = buf.c_str();
}

void CACEdit::GetEditTextHandle() { m_EditText = m_Liste.GetString(); }

int CACEdit::CaretPos() {
  CWnd* e = m_pEdit ? m_pEdit : this;
  DWORD start = 0, end = 0;
  // The end of the selection stands for the caret, so after HandleKey has selected an inserted
  // entry the next key finds the same token.
  e->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end);
}

void CACEdit::SetEditSel(int nStart, int nEnd) {
  CWnd* e = m_pEdit ? m_pEdit : this;
  e->SendMessage(EM_SETSEL, static_cast<WPARAM>(nStart), static_cast<LPARAM>(nEnd));
  e->SendMessage(EM_SETMODIFY, TRUE);
}

void CACEdit::NotifyParent(WPARAM code) {
  if (CWnd* p = GetParent()) p->SendMessage(WM_AUTOCOMPLETE_NOTIFY, code, static_cast<LPARAM>(GetDlgCtrlID()));
}

// Finds the start of the token by walking left. With separator ; the text ab;cd from 4 gives 3.
// With prefix # the text x #ab from 4 gives 3 without the prefix and 2 with it. A pos of -1 gives
// 0.
int CACEdit::FindSepLeftPos(int pos, bool bExcludePrefix) {
  const int len = m_EditText.GetLength();
  if (len == 0) return 0;
  if (pos >= len && len != 1) pos = len - 1;
  pos = std::min(pos, len - 1);
  const std::vector<bool> single = SingleBytes(m_EditText);
  for (int i = pos; i >= 0; --i) {
    if (!single[static_cast<std::size_t>(i)]) continue;
    const char c = m_EditText[i];
    if (m_PrefixChar && c == m_PrefixChar) return bExcludePrefix ? i + 1 : i;
    if (m_SeparationStr.Find(c) >= 0) return i + 1;
  }
  return 0;
}

// The token ends at the next separator, or at the end of the text: ab;cd from 1 gives 2, from 3
// gives 5.
int CACEdit::FindSepRightPos(int pos) {
  const int len = m_EditText.GetLength();
  const std::vector<bool> single = SingleBytes(m_EditText);
  for (int i = std::max(0, pos); i < len; ++i)
    if (single[static_cast<std::size_t>(i)] && m_SeparationStr.Find(m_EditText[i]) >= 0) return i;
  return len;
}

int CACEdit::FindSepLeftPos2(int pos) {
  const int len = m_EditText.GetLength();
  if (len <= 1 || !m_PrefixChar) return 0;
  const std::vector<bool> single = SingleBytes(m_EditText);
  for (int i = std::min(pos, len - 1); i >= 0; --i)
    if (single[static_cast<std::size_t>(i)] && m_EditText[i] == m_PrefixChar) return 1;
  return 0;
}

// Reads the folder a path names into the candidates. Paths use '/'; the
// folder part is everything up to the last '/', of any length; a path with
// none is relative to the working folder (its entries then have no folder
// in front). Hidden entries are the dot files.
void CACEdit::ReadDirectory(CString m_Dir) {
  CWaitCursor wait;
  std::string path(m_Dir);
  const std::size_t cut = path.rfind(static_cast<char>(kPathSeparator));
  // The path /home/a/fi gives the folder /home/a/, with its last slash.
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  // While the folder stays the same and there are candidates, typing on filters them without
  // reading the disk again.
  if (CString(folder.c_str()) == m_szDir && m_Liste.SearchList().GetSize() > 0) return;
  m_szDir = folder.c_str();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), ec);
  if (ec) return;
  bool cleared = false;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (!cleared) {
      m_Liste.RemoveAll();
      cleared = true;
    }
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A separate error code, so a failed type query does not end the walk; the entry then counts
    // as a file.
    std::error_code tec;
    const bool dir = it->is_directory(tec);
    std::string entry = name;
    if (dir) {
      if (m_iMode & 0x10000) continue;
      entry += static_cast<char>(kPathSeparator);
    } else if (m_iMode & 0x20000) {
      continue;
    }
    // Without bit 8 the folder goes in front, since the whole typed path is matched against the
    // candidate.
    if (!(m_iMode & 8)) entry = folder + entry;
    m_Liste.AddSearchString(entry.c_str());
  }
}

void CACEdit::OnChange() {
  if (m_iType == -1) return;
  GetWindowText(m_EditText);
  // The flag is set while HandleKey writes an entry; a search then would filter the list under the
  // user's browsing.
  if (!m_CursorMode) {
    if (m_iMode & 8) {
      if (!m_EditText.IsEmpty())
        m_Liste.FindString(-1, m_EditText);
      else
        m_Liste.HideList();
    } else if (m_iMode & 4) {
      const int caret = CaretPos();
      // Paths are completed only at the end of the text and from 3 bytes on; an edit in the middle
      // hides the list.
      if (m_EditText.GetLength() > 2 && caret == m_EditText.GetLength()) {
        std::error_code ec;
        // A half-typed name does not exist yet and is filtered against the folder read before;
        // typing the slash of an existing folder reads its entries.
        if (std::filesystem::exists(std::filesystem::path(std::string(m_EditText)), ec)) ReadDirectory(m_EditText);
        m_Liste.FindString(-1, m_EditText);
      } else {
        m_Liste.HideList();
      }
    }
    if (m_iMode & 2) {
      const int caret = CaretPos();
      // FindString puts the prefix before each candidate, so a token without it would not match at
      // the start.
      const int left = FindSepLeftPos(caret - 1, false);  // the prefix stays in the token
      const int right = FindSepRightPos(caret);
      m_Liste.FindString(-1, m_EditText.Mid(left, std::max(0, right - left)));
    }
    if (m_iMode & 1) m_Liste.FindString(-1, m_EditText);
  }
  if (m_iInit) NotifyParent(kACNotifyChanged);
}

void CACEdit::OnCloseList() {
  if (m_iType != -1) m_Liste.HideList();
}

// Returns true when the key is used up. With m_bFromChild the entry was clicked, so the current
// selection is taken instead of moving on by the key.
bool CACEdit::HandleKey(UINT nChar, bool m_bFromChild) {
  if (m_iType == -1) return false;
  if (nChar == VK_ESCAPE) {
    m_Liste.HideList();
    return true;
  }
  if (!IsBrowseKey(nChar)) return false;
  const bool shown = ::IsWindow(m_Liste.GetSafeHwnd()) && m_Liste.IsWindowVisible();
  if (!shown) {
    // No list yet: with bit 0x10 a browse key on an empty field opens all candidates; otherwise
    // the key goes on to the control.
    if (m_iMode & 0x10) {
      GetWindowText(m_EditText);
      if (m_EditText.IsEmpty()) {
        m_Liste.CopyList();
        return true;
      }
    }
    return false;
  }
  if (m_iMode & 2) {
    m_CursorMode = true;
    GetWindowText(m_EditText);
    const int caret = CaretPos();
    // The prefix stays in the text and just the part after it is replaced. With prefix # and
    // separator ; the text a;#i with the caret at 4 gives left 3 and right 4, and entry if makes
    // a;#if.
    const int left = FindSepLeftPos(caret - 1, true);
    const int right = FindSepRightPos(caret);
    const bool prefix = FindSepLeftPos2(caret - 1) != 0;
    const CString entry = m_bFromChild ? m_Liste.GetString() : m_Liste.GetNextString(static_cast<int>(nChar));
    const CString text = m_EditText.Left(left) + entry + m_EditText.Mid(right);
    m_Liste.EnsureVisible(m_Liste.GetSelectedItem(), false);
    SetWindowText(text);
    m_EditText = text;
    NotifyParent(kACNotifyFromList);
    // The selection takes in the prefix: in a;#if it runs from 2 to 5.
    const int start = prefix ? left - 1 : left;
    SetEditSel(start, left + entry.GetLength());
    if (m_iType == 1) SendMessage(EM_SCROLLCARET);
    m_CursorMode = false;
    return true;
  }
  m_CursorMode = true;
  if (m_bFromChild)
    GetEditTextHandle();
  else
    m_EditText = m_Liste.GetNextString(static_cast<int>(nChar));
  // The slash comes off, so typing it again is a change that makes OnChange read that folder.
  if ((m_iMode & 4) && m_EditText.GetLength() > 1 && m_EditText[m_EditText.GetLength() - 1] == kPathSeparator)
    m_EditText = m_EditText.Left(m_EditText.GetLength() - 1);
  m_Liste.EnsureVisible(m_Liste.GetSelectedItem(), false);
  m_Liste.Invalidate();
  if (m_EditText.GetLength() >= 2) {
    // A copy: the change handler reads the new text into the stored one
    // while the window still copies from the buffer it was given.
    const CString text(m_EditText);
    SetWindowText(text);
    SetEditSel(text.GetLength(), text.GetLength());
  }
  NotifyParent(kACNotifyFromList);
  m_CursorMode = false;
  return true;
}

void CACEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!HandleKey(nChar, false)) CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CACEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_iType != -1) {
    const UINT key = static_cast<UINT>(pMsg->wParam);
    const bool shown = ::IsWindow(m_Liste.GetSafeHwnd()) && m_Liste.IsWindowVisible();
    // A combo box's arrow keys go to its child edit and would miss OnKeyDown, so they are caught
    // here. Return is no browse key, so HandleKey refuses it and it goes on as usual.
    if ((m_iType == 2 && shown && (key == VK_DOWN || key == VK_UP)) || key == VK_ESCAPE || key == VK_RETURN) {
      if (HandleKey(key, false)) return TRUE;
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CACEdit::OnListNotify(WPARAM wParam, LPARAM) {
  // VK_DOWN is here to pass the browse-key test; the flag makes HandleKey take the clicked row
  // without moving.
  if (wParam == kACNotifyFromList) HandleKey(VK_DOWN, true);
  return 0;
}

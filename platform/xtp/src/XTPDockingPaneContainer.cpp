// Docking panes: the pane object, the tabbed container that shows panes
// (caption, close button, tabs, the splitter of a docked container, the
// drag that floats a docked pane) and the floating frame's message map.
#include <algorithm>

#include "XTPDockingPaneMiniWnd.h"

// Lays out, paints and drives the containers that show panes. The rectangles are worked out afresh
// from the client area on each call: the splitter strip comes off first, then the caption at the
// top and the tabs at the bottom, and the pane's child window gets the rest. Painting, hit testing
// and Place share those rectangles, so they agree. m_pSelected decides whose child is visible and
// whose title heads the container. A press on the splitter or caption starts a captured drag that
// later mouse messages carry on; closing, floating and layout go to the manager, which may destroy
// the container during the call.
BEGIN_MESSAGE_MAP(CXTPDockingPaneMiniWnd, CWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_NCLBUTTONDBLCLK()
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_ENTERSIZEMOVE, &CXTPDockingPaneMiniWnd::OnEnterSizeMove)
ON_MESSAGE(WM_MOVING, &CXTPDockingPaneMiniWnd::OnMovingFrame)
ON_MESSAGE(WM_EXITSIZEMOVE, &CXTPDockingPaneMiniWnd::OnExitSizeMove)
END_MESSAGE_MAP()

// ---- the pane ----

void CXTPDockingPane::SetTitle(LPCTSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : "";
  if (m_pContainer && m_pContainer->GetSafeHwnd()) {
    m_pContainer->Invalidate();
    // A floating frame carries the title of the selected pane, so renaming a background tab must
    // leave the frame's text alone.
    if (m_pContainer->m_pSelected == this && m_pContainer->m_pFrame) m_pContainer->m_pFrame->SetWindowText(m_strTitle);
  }
}

// OnPaint draws the flag as a small block before the tab's title, so a repaint is enough.
void CXTPDockingPane::SetDisplayFlag(BOOL bDisplay) {
  m_bDisplayFlag = bDisplay;
  if (m_pContainer && m_pContainer->GetSafeHwnd()) m_pContainer->Invalidate();
}

BOOL CXTPDockingPane::IsFloating() const { return m_pContainer && m_pContainer->IsFloating(); }
BOOL CXTPDockingPane::IsSelected() const { return m_pContainer && m_pContainer->m_pSelected == this; }
BOOL CXTPDockingPane::IsTabbed() const { return m_pContainer && m_pContainer->IsTabbed(); }

// In screen coordinates: the whole frame for a floating pane, the container with its splitter
// strip for a docked one, and an empty rectangle when there is no window.
CRect CXTPDockingPane::GetPaneWindowRect() const {
  CRect r(0, 0, 0, 0);
  if (!m_pContainer) return r;
  if (m_pContainer->m_pFrame && m_pContainer->m_pFrame->GetSafeHwnd())
    m_pContainer->m_pFrame->GetWindowRect(&r);
  else if (m_pContainer->GetSafeHwnd())
    m_pContainer->GetWindowRect(&r);
  return r;
}

CWnd* CXTPDockingPane::GetChild() const {
  // The pane keeps a handle, so a child destroyed elsewhere reads as no child. FromHandlePermanent
  // makes no temporary wrapper: a window without a lasting CWnd object also gives null.
  return m_hChild && ::IsWindow(m_hChild) ? CWnd::FromHandlePermanent(m_hChild) : nullptr;
}

void CXTPDockingPane::Attach(CWnd* pWnd) {
  CWnd* old = GetChild();
  // The replaced child is only hidden; it is neither destroyed nor given another parent here.
  if (old && old != pWnd) old->ShowWindow(SW_HIDE);
  m_hChild = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  CWnd* child = GetChild();
  if (!child) return;
  if (m_pContainer) {
    m_pContainer->Place();
  } else {
    // Without a container the child waits hidden under the manager until Place moves it into one.
    child->ShowWindow(SW_HIDE);
    if (m_pManager->GetSafeHwnd()) child->SetParent(m_pManager);
  }
}

void CXTPDockingPane::Select() {
  if (!m_pContainer || m_pContainer->m_pSelected == this) return;
  // Must be taken before m_pSelected changes, since AnnounceShown is given the state before the
  // switch.
  const auto before = m_pManager->VisiblePanes();
  m_pContainer->m_pSelected = this;
  if (m_pContainer->m_pFrame) m_pContainer->m_pFrame->SetWindowText(m_strTitle);
  m_pContainer->Place();
  m_pContainer->Invalidate();
  m_pManager->AnnounceShown(before);
}

BOOL CXTPDockingPane::Close() { return m_pManager->ClosePane(this); }

CXTPDockingPane::~CXTPDockingPane() = default;

// ---- the container ----

BEGIN_MESSAGE_MAP(CXTPDockingPaneTabbedContainer, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CXTPDockingPaneTabbedContainer::~CXTPDockingPaneTabbedContainer() {
  // Windows destroys child windows along with their parent, so a pane's child that should outlive
  // the container must be given another parent before this point.
  if (GetSafeHwnd()) DestroyWindow();
  if (m_pFrame && m_pFrame->GetSafeHwnd()) m_pFrame->DestroyWindow();
}

// A docked container follows the selected pane's option, so changing tabs can add or remove the
// caption and move the content.
BOOL CXTPDockingPaneTabbedContainer::HasCaption() const {
  if (m_pFrame) return FALSE;  // the frame's caption serves
  return !(m_pSelected && (m_pSelected->m_dwOptions & xtpPaneNoCaption));
}

// The strip lies on the edge away from the docked side: a container docked left loses it on the
// right.
CRect CXTPDockingPaneTabbedContainer::Inner() const {
  CRect c;
  GetClientRect(&c);
  const CRect split = SplitterRect();
  if (split.IsRectEmpty()) return c;
  if (m_direction == xtpPaneDockLeft) c.right = split.left;
  if (m_direction == xtpPaneDockRight) c.left = split.right;
  if (m_direction == xtpPaneDockTop) c.bottom = split.top;
  if (m_direction == xtpPaneDockBottom) c.top = split.bottom;
  return c;
}

CRect CXTPDockingPaneTabbedContainer::CaptionRect() const {
  const CRect c = Inner();
  // Zero height but at the real position, because ContentRect takes its top from this rectangle's
  // bottom.
  if (!HasCaption()) return CRect(c.left, c.top, c.right, c.top);
  return CRect(c.left, c.top, c.right, c.top + kCaptionHeight);
}

// An empty result means no button; PtInRect fails on it, so hit tests need no check of their own.
CRect CXTPDockingPaneTabbedContainer::CloseButtonRect() const {
  const CRect cap = CaptionRect();
  if (cap.IsRectEmpty() || !m_pSelected || (m_pSelected->m_dwOptions & xtpPaneNoCloseable)) return CRect(0, 0, 0, 0);
  return CRect(cap.right - 17, cap.top + 2, cap.right - 3, cap.bottom - 2);
}

CRect CXTPDockingPaneTabbedContainer::TabRect(int index) const {
  if (!IsTabbed() || index < 0 || index >= GetPaneCount()) return CRect(0, 0, 0, 0);
  const CRect c = Inner();
  const int n = GetPaneCount();
  const int w = c.Width() / n;
  const int left = c.left + index * w;
  // The last tab takes what the division leaves over: 200 pixels for three tabs give widths of 66,
  // 66 and 68.
  const int right = index == n - 1 ? c.right : left + w;
  return CRect(left, c.bottom - kTabHeight, right, c.bottom);
}

CRect CXTPDockingPaneTabbedContainer::SplitterRect() const {
  CRect c;
  GetClientRect(&c);
  if (m_pFrame) return CRect(0, 0, 0, 0);
  const auto& docked = m_pManager->m_docked;
  // With the client area hidden, the last container in the docked list has no strip and its
  // content uses the full area.
  if (m_pManager->m_bHideClient && !docked.empty() && docked.back().get() == this) return CRect(0, 0, 0, 0);
  switch (m_direction) {
    case xtpPaneDockLeft:
      return CRect(c.right - kSplitter, c.top, c.right, c.bottom);
    case xtpPaneDockRight:
      return CRect(c.left, c.top, c.left + kSplitter, c.bottom);
    case xtpPaneDockTop:
      return CRect(c.left, c.bottom - kSplitter, c.right, c.bottom);
    case xtpPaneDockBottom:
      return CRect(c.left, c.top, c.right, c.top + kSplitter);
  }
  return CRect(0, 0, 0, 0);
}

CRect CXTPDockingPaneTabbedContainer::ContentRect() const {
  CRect c = Inner();
  c.top = CaptionRect().bottom;
  if (IsTabbed()) c.bottom -= kTabHeight;
  // Leaves a pixel on each side so that the child does not cover the border. In a very small
  // container the caption and tabs can exceed the height, so the lines below turn a negative size
  // into zero.
  c.DeflateRect(1, 1);
  if (c.bottom < c.top) c.bottom = c.top;
  if (c.right < c.left) c.right = c.left;
  return c;
}

int CXTPDockingPaneTabbedContainer::PaneAt(CPoint point) const {
  for (int i = 0; i < GetPaneCount(); ++i)
    if (TabRect(i).PtInRect(point)) return i;
  return -1;
}

void CXTPDockingPaneTabbedContainer::Place() {
  if (!GetSafeHwnd()) return;
  for (CXTPDockingPane* p : m_panes) {
    CWnd* child = p->GetChild();
    if (!child || !child->GetSafeHwnd()) continue;
    if (p != m_pSelected) {
      child->ShowWindow(SW_HIDE);
      continue;
    }
    // The parent is set before the move because MoveWindow takes coordinates relative to the
    // parent.
    if (child->GetParent() != this) child->SetParent(this);
    child->MoveWindow(ContentRect());
    child->ShowWindow(SW_SHOW);
  }
}

// OnPaint fills the whole client area itself; erasing first would only flicker.
BOOL CXTPDockingPaneTabbedContainer::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPDockingPaneTabbedContainer::OnPaint() {
  CPaintDC dc(this);
  const CXTPDockingPaneManager& m = *m_pManager;
  CRect c;
  GetClientRect(&c);
  dc.FillSolidRect(c, m.m_clrFace);
  CBrush border(m.m_clrBorder);
  dc.FrameRect(c, &border);
  CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  dc.SetBkMode(TRANSPARENT);
  const CRect cap = CaptionRect();
  if (!cap.IsRectEmpty()) {
    dc.FillSolidRect(cap, m.m_clrCaption);
    dc.SetTextColor(m.m_clrCaptionText);
    CRect text = cap;
    text.left += 4;
    const CRect close = CloseButtonRect();
    if (!close.IsRectEmpty()) text.right = close.left - 2;
    if (m_pSelected) dc.DrawText(m_pSelected->m_strTitle, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (!close.IsRectEmpty()) {
      // A cross of two diagonals.
      CPen pen(PS_SOLID, 1, m.m_clrCaptionText);
      CPen* op = dc.SelectObject(&pen);
      const CRect x(close.left + 3, close.top + 3, close.right - 3, close.bottom - 3);
      dc.MoveTo(x.left, x.top);
      dc.LineTo(x.right, x.bottom);
      // LineTo leaves out its end point, hence the shift by one. With x from 186 to 194, the first
      // line covers columns 186 to 193 and this one runs from 193 back to 186.
      dc.MoveTo(x.right - 1, x.top);
      dc.LineTo(x.left - 1, x.bottom);
      // The pen has to leave the device context before it is destroyed at the end of this block.
      dc.SelectObject(op);
    }
  }
  for (int i = 0; i < GetPaneCount(); ++i) {
    CXTPDockingPane* p = m_panes[static_cast<std::size_t>(i)];
    CRect t = TabRect(i);
    dc.FillSolidRect(t, p == m_pSelected ? m.m_clrSelectedTab : m.m_clrTab);
    dc.FrameRect(t, &border);
    t.DeflateRect(4, 0);
    if (p->m_bDisplayFlag) {
      dc.FillSolidRect(CRect(t.left, t.CenterPoint().y - 2, t.left + 4, t.CenterPoint().y + 2), m.m_clrText);
      t.left += 7;
    }
    dc.SetTextColor(m.m_clrText);
    dc.DrawText(p->m_strTitle, t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  dc.SelectObject(old);
}

void CXTPDockingPaneTabbedContainer::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Place();
  Invalidate();
}

void CXTPDockingPaneTabbedContainer::OnLButtonDown(UINT nFlags, CPoint point) {
  if (SplitterRect().PtInRect(point)) {
    // From the size shown, which may be less than its own when the room is
    // short.
    CRect shown;
    GetWindowRect(&shown);
    m_bSizing = TRUE;
    m_nSizing = m_direction == xtpPaneDockLeft || m_direction == xtpPaneDockRight ? shown.Width() : shown.Height();
    m_ptSizing = point;
    // Held in screen coordinates, since the container's own origin moves while one docked right or
    // bottom is resized.
    ClientToScreen(&m_ptSizing);
    SetCapture();
    return;
  }
  // The button lies inside the caption, so it is tested before the caption.
  if (CloseButtonRect().PtInRect(point)) {
    m_pManager->ClosePane(m_pSelected);  // this container may be gone now
    return;
  }
  const int i = PaneAt(point);
  if (i >= 0) {
    m_panes[static_cast<std::size_t>(i)]->Select();
    return;
  }
  if (CaptionRect().PtInRect(point) && m_pSelected) {
    // A press alone floats nothing; OnMouseMove waits for real movement, so a plain click has no
    // effect.
    m_bDragPending = TRUE;
    m_ptDrag = point;
    SetCapture();
    return;
  }
  CWnd::OnLButtonDown(nFlags, point);
}

void CXTPDockingPaneTabbedContainer::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The second press of a quick pair on the close button or a tab is a press.
  if (CloseButtonRect().PtInRect(point) || PaneAt(point) >= 0) return OnLButtonDown(nFlags, point);
  if (CaptionRect().PtInRect(point) && m_pSelected) {
    m_pManager->ToggleDocking(m_pSelected);
    return;
  }
  CWnd::OnLButtonDblClk(nFlags, point);
}

void CXTPDockingPaneTabbedContainer::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bDragPending) {
    // Four pixels along either axis start the drag: an offset of (3, 3) still waits, (4, 0) goes
    // on.
    if (std::abs(point.x - m_ptDrag.x) < 4 && std::abs(point.y - m_ptDrag.y) < 4) return;
    m_bDragPending = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
    // The pane floats with the cursor where it took the caption; this
    // container may be gone afterwards.
    CXTPDockingPaneManager* manager = m_pManager;
    // Copied to locals, as members must not be read once FloatPane has run.
    CXTPDockingPane* pane = m_pSelected;
    CPoint cursor = point;
    ClientToScreen(&cursor);
    const CRect now = pane->GetPaneWindowRect();
    // Keeps the cursor at most 8 pixels below the frame's top, on its caption. A press at (50, 15)
    // with the cursor now at (400, 300) puts the corner at (350, 292).
    const CRect rc(CPoint(cursor.x - m_ptDrag.x, cursor.y - std::min<int>(m_ptDrag.y, 8)), now.Size());
    if (!manager->FloatPane(pane, rc)) return;
    if (CWnd* frame = pane->IsFloating() ? pane->GetContainer()->GetFloatingFrame() : nullptr) {
      static_cast<CXTPDockingPaneMiniWnd*>(frame)->GoOnDragging();
      // Starts the system's move loop as if the frame's caption had been pressed. The call returns
      // when that loop ends, so GoOnDragging has to come first.
      frame->SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    }
    return;
  }
  if (!m_bSizing) return CWnd::OnMouseMove(nFlags, point);
  CPoint now = point;
  ClientToScreen(&now);
  const int dx = now.x - m_ptSizing.x, dy = now.y - m_ptSizing.y;
  // Start size plus the total offset, not a running sum, so movement beyond the limits is not
  // lost. Docked right at 200, a cursor moved 30 to the left gives 230.
  int size = m_nSizing;
  switch (m_direction) {
    case xtpPaneDockLeft:
      size += dx;
      break;
    case xtpPaneDockRight:
      size -= dx;
      break;
    case xtpPaneDockTop:
      size += dy;
      break;
    case xtpPaneDockBottom:
      size -= dy;
      break;
  }
  // Never below the least size, never beyond what the manager holds; the
  // size asked is what shows that size (see SizeToShow).
  CRect room;
  m_pManager->GetClientRect(&room);
  const bool horz = m_direction == xtpPaneDockLeft || m_direction == xtpPaneDockRight;
  // The outer max keeps the upper bound from falling below kMinSize in a small manager, where
  // std::clamp would be undefined.
  const int most = std::max<int>(kMinSize, (horz ? room.Width() : room.Height()) - kMinSize);
  size = m_pManager->SizeToShow(this, std::clamp(size, static_cast<int>(kMinSize), most));
  if (size == m_nSize) return;
  Ask(size);
  m_pManager->RecalcLayout();
}

// The container and its panes must hold the same size, so set it here rather than through m_nSize
// alone.
void CXTPDockingPaneTabbedContainer::Ask(int size) {
  m_nSize = size;
  for (CXTPDockingPane* p : m_panes) p->m_nDockSize = size;
}

void CXTPDockingPaneTabbedContainer::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bDragPending) {
    m_bDragPending = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
    return;
  }
  if (m_bSizing) {
    // The layout already followed the mouse, so there is nothing left to apply.
    m_bSizing = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
    return;
  }
  CWnd::OnLButtonUp(nFlags, point);
}

// Also reached through ReleaseCapture. If another window takes the capture, the drag ends and the
// size reached so far stays.
void CXTPDockingPaneTabbedContainer::OnCaptureChanged(CWnd* pWnd) {
  m_bSizing = FALSE;
  m_bDragPending = FALSE;
  CWnd::OnCaptureChanged(pWnd);
}

BOOL CXTPDockingPaneTabbedContainer::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  if (nHitTest == HTCLIENT && (m_bSizing || SplitterRect().PtInRect(pt))) {
    const bool horz = m_direction == xtpPaneDockLeft || m_direction == xtpPaneDockRight;
    ::SetCursor(::LoadCursor(nullptr, horz ? IDC_SIZEWE : IDC_SIZENS));
    // TRUE stops further handling, which would put the default cursor back.
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CXTPDockingPaneTabbedContainer::OnRButtonUp(UINT, CPoint point) {
  // The pane stays null when the click hits neither a tab nor the caption. A tab reports its own
  // pane without selecting it. The record lives on this stack, so a receiver must not keep the
  // pointer.
  XTP_DOCKINGPANE_CLICK click{nullptr, this, point};
  const int i = PaneAt(point);
  if (i >= 0)
    click.pPane = m_panes[static_cast<std::size_t>(i)];
  else if (CaptionRect().PtInRect(point))
    click.pPane = m_pSelected;
  // Converted only now, because the hit tests above need client coordinates.
  ClientToScreen(&click.pt);
  m_pManager->Notify(XTP_DPN_CONTEXTMENU, reinterpret_cast<LPARAM>(&click));
}

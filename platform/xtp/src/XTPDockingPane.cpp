#include "xtp/XTPDockingPane.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "mfc/afxctl_bars.h"

namespace {

constexpr UINT kMsgCollect = WM_USER + 1;

LPCTSTR PaneClass() { return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW)); }

// A docked container's side and size, in docking order.
struct Strip {
  XTPDockingPaneDirection direction;
  int size;
};

// The rectangles docked strips take, in order, out of rc (the room left
// stays in rc); with lastTakesRest the last one takes all that is left.
std::vector<CRect> LayStrips(CRect& rc, const std::vector<Strip>& strips, bool lastTakesRest) {
  std::vector<CRect> out;
  for (std::size_t i = 0; i < strips.size(); ++i) {
    CRect r = rc;
    if (lastTakesRest && i + 1 == strips.size()) {
      rc = CRect(rc.left, rc.top, rc.left, rc.top);
    } else {
      switch (strips[i].direction) {
        case xtpPaneDockLeft:
          r.right = std::min(rc.left + strips[i].size, rc.right);
          rc.left = r.right;
          break;
        case xtpPaneDockRight:
          r.left = std::max(rc.right - strips[i].size, rc.left);
          rc.right = r.left;
          break;
        case xtpPaneDockTop:
          r.bottom = std::min(rc.top + strips[i].size, rc.bottom);
          rc.top = r.bottom;
          break;
        case xtpPaneDockBottom:
          r.top = std::max(rc.bottom - strips[i].size, rc.top);
          rc.bottom = r.top;
          break;
      }
    }
    out.push_back(r);
  }
  return out;
}

XTPDockingPaneDirection Opposite(XTPDockingPaneDirection d) {
  switch (d) {
    case xtpPaneDockLeft:
      return xtpPaneDockRight;
    case xtpPaneDockRight:
      return xtpPaneDockLeft;
    case xtpPaneDockTop:
      return xtpPaneDockBottom;
    case xtpPaneDockBottom:
      break;
  }
  return xtpPaneDockTop;
}

// The side of r nearest to pt; middle tells whether pt lies outside the
// band along every side (kDropBand wide, at most a quarter of the extent).
constexpr int kDropBand = 32;
XTPDockingPaneDirection NearestSide(const CRect& r, CPoint pt, bool* middle) {
  const int bandX = std::min(kDropBand, r.Width() / 4), bandY = std::min(kDropBand, r.Height() / 4);
  const int d[4] = {pt.x - r.left, r.right - 1 - pt.x, pt.y - r.top, r.bottom - 1 - pt.y};
  const int band[4] = {bandX, bandX, bandY, bandY};
  int best = -1;
  for (int i = 0; i < 4; ++i)
    if (d[i] < band[i] && (best < 0 || d[i] * band[best] < d[best] * band[i])) best = i;
  *middle = best < 0;
  return static_cast<XTPDockingPaneDirection>(best < 0 ? 0 : best);  // the order of the directions
}

// The colour the outline's inside is keyed out with.
constexpr COLORREF kOutlineKey = RGB(255, 0, 255);
constexpr int kOutlineWidth = 3;

}  // namespace

// ---- the outline of a drop place ----

class CXTPDockingPaneDropOutline : public CWnd {
 public:
  explicit CXTPDockingPaneDropOutline(const CXTPDockingPaneManager* pManager) : m_pManager(pManager) {}

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect c;
    GetClientRect(&c);
    dc.FillSolidRect(c, kOutlineKey);
    CBrush frame(m_pManager->m_clrCaption);
    for (int i = 0; i < kOutlineWidth && !c.IsRectEmpty(); ++i) {
      dc.FrameRect(c, &frame);
      c.DeflateRect(1, 1);
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  const CXTPDockingPaneManager* m_pManager;
};

BEGIN_MESSAGE_MAP(CXTPDockingPaneDropOutline, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

// ---- the frame of a floating container ----

class CXTPDockingPaneMiniWnd : public CWnd {
 public:
  CXTPDockingPaneMiniWnd(CXTPDockingPaneManager* pManager, CXTPDockingPaneTabbedContainer* pContainer)
      : m_pManager(pManager), m_pContainer(pContainer) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return m_pManager->Guarded(this, message, wParam, lParam);
  }
  LRESULT BaseWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // The next move goes on with a drag begun on a docked caption: the place
  // under the pointer counts from its start.
  void GoOnDragging() { m_bCarried = true; }

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (m_pContainer->GetSafeHwnd()) m_pContainer->MoveWindow(0, 0, cx, cy);
  }
  // The frame's close button closes its panes, each as its own action.
  afx_msg void OnClose() {
    const std::vector<CXTPDockingPane*> panes = m_pContainer->GetPanes();
    for (CXTPDockingPane* p : panes) m_pManager->ClosePane(p);
  }
  // A double click on the caption docks the panes back.
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
    if (nHitTest != HTCAPTION) return CWnd::OnNcLButtonDblClk(nHitTest, point);
    const std::vector<CXTPDockingPane*> panes = m_pContainer->GetPanes();
    for (CXTPDockingPane* p : panes) m_pManager->ToggleDocking(p);
  }
  // Moved with the button held, the frame shows where a release would dock
  // its panes; a release there docks them. A move ended otherwise (Escape,
  // Enter, a lost capture: the button still down) docks nothing.
  afx_msg LRESULT OnEnterSizeMove(WPARAM, LPARAM) {
    m_bDropping = ::GetKeyState(VK_LBUTTON) < 0;
    m_drop = XTP_DOCKINGPANE_DROP{};
    // A drag carried over from a docked caption has moved already; a press
    // on this frame's own caption has not (a click docks nothing).
    if (m_bDropping && m_bCarried) Track();
    m_bCarried = false;
    return 0;
  }
  afx_msg LRESULT OnMovingFrame(WPARAM, LPARAM) {
    if (m_bDropping) Track();
    return TRUE;
  }
  void Track() {
    const DWORD pos = ::GetMessagePos();
    const CPoint pt(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
    m_drop = m_pManager->DropPlaceAt(pt, m_pContainer);
    m_pManager->ShowDropOutline(m_drop.rcScreen);
  }
  afx_msg LRESULT OnExitSizeMove(WPARAM, LPARAM) {
    const XTP_DOCKINGPANE_DROP drop = m_drop;
    const bool released = m_bDropping && ::GetKeyState(VK_LBUTTON) >= 0;
    m_bDropping = false;
    m_drop = XTP_DOCKINGPANE_DROP{};
    m_pManager->ShowDropOutline(CRect(0, 0, 0, 0));
    // This frame may be gone once its panes have docked.
    if (released && drop.kind != xtpPaneDropNone) m_pManager->DropPanes(m_pContainer, drop);
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 private:
  CXTPDockingPaneManager* m_pManager;
  CXTPDockingPaneTabbedContainer* m_pContainer;
  bool m_bDropping = false;
  bool m_bCarried = false;
  XTP_DOCKINGPANE_DROP m_drop;
};

BEGIN_MESSAGE_MAP(CXTPDockingPaneMiniWnd, CWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_NCLBUTTONDBLCLK()
ON_MESSAGE(WM_ENTERSIZEMOVE, &CXTPDockingPaneMiniWnd::OnEnterSizeMove)
ON_MESSAGE(WM_MOVING, &CXTPDockingPaneMiniWnd::OnMovingFrame)
ON_MESSAGE(WM_EXITSIZEMOVE, &CXTPDockingPaneMiniWnd::OnExitSizeMove)
END_MESSAGE_MAP()

// ---- the pane ----

void CXTPDockingPane::SetTitle(LPCTSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : "";
  if (m_pContainer && m_pContainer->GetSafeHwnd()) {
    m_pContainer->Invalidate();
    if (m_pContainer->m_pSelected == this && m_pContainer->m_pFrame) m_pContainer->m_pFrame->SetWindowText(m_strTitle);
  }
}

void CXTPDockingPane::SetDisplayFlag(BOOL bDisplay) {
  m_bDisplayFlag = bDisplay;
  if (m_pContainer && m_pContainer->GetSafeHwnd()) m_pContainer->Invalidate();
}

BOOL CXTPDockingPane::IsFloating() const { return m_pContainer && m_pContainer->IsFloating(); }
BOOL CXTPDockingPane::IsSelected() const { return m_pContainer && m_pContainer->m_pSelected == this; }
BOOL CXTPDockingPane::IsTabbed() const { return m_pContainer && m_pContainer->IsTabbed(); }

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
  return m_hChild && ::IsWindow(m_hChild) ? CWnd::FromHandlePermanent(m_hChild) : nullptr;
}

void CXTPDockingPane::Attach(CWnd* pWnd) {
  CWnd* old = GetChild();
  if (old && old != pWnd) old->ShowWindow(SW_HIDE);
  m_hChild = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  CWnd* child = GetChild();
  if (!child) return;
  if (m_pContainer) {
    m_pContainer->Place();
  } else {
    child->ShowWindow(SW_HIDE);
    if (m_pManager->GetSafeHwnd()) child->SetParent(m_pManager);
  }
}

void CXTPDockingPane::Select() {
  if (!m_pContainer || m_pContainer->m_pSelected == this) return;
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
  if (GetSafeHwnd()) DestroyWindow();
  if (m_pFrame && m_pFrame->GetSafeHwnd()) m_pFrame->DestroyWindow();
}

BOOL CXTPDockingPaneTabbedContainer::HasCaption() const {
  if (m_pFrame) return FALSE;  // the frame's caption serves
  return !(m_pSelected && (m_pSelected->m_dwOptions & xtpPaneNoCaption));
}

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
  if (!HasCaption()) return CRect(c.left, c.top, c.right, c.top);
  return CRect(c.left, c.top, c.right, c.top + kCaptionHeight);
}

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
  const int right = index == n - 1 ? c.right : left + w;
  return CRect(left, c.bottom - kTabHeight, right, c.bottom);
}

CRect CXTPDockingPaneTabbedContainer::SplitterRect() const {
  CRect c;
  GetClientRect(&c);
  if (m_pFrame) return CRect(0, 0, 0, 0);
  const auto& docked = m_pManager->m_docked;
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
    if (child->GetParent() != this) child->SetParent(this);
    child->MoveWindow(ContentRect());
    child->ShowWindow(SW_SHOW);
  }
}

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
      dc.MoveTo(x.right - 1, x.top);
      dc.LineTo(x.left - 1, x.bottom);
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
    m_bSizing = TRUE;
    m_nSizing = m_nSize;
    m_ptSizing = point;
    ClientToScreen(&m_ptSizing);
    SetCapture();
    return;
  }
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
    if (std::abs(point.x - m_ptDrag.x) < 4 && std::abs(point.y - m_ptDrag.y) < 4) return;
    m_bDragPending = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
    // The pane floats with the cursor where it took the caption; this
    // container may be gone afterwards.
    CXTPDockingPaneManager* manager = m_pManager;
    CXTPDockingPane* pane = m_pSelected;
    CPoint cursor = point;
    ClientToScreen(&cursor);
    const CRect now = pane->GetPaneWindowRect();
    const CRect rc(CPoint(cursor.x - m_ptDrag.x, cursor.y - std::min<int>(m_ptDrag.y, 8)), now.Size());
    if (!manager->FloatPane(pane, rc)) return;
    if (CWnd* frame = pane->IsFloating() ? pane->GetContainer()->GetFloatingFrame() : nullptr) {
      static_cast<CXTPDockingPaneMiniWnd*>(frame)->GoOnDragging();
      frame->SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    }
    return;
  }
  if (!m_bSizing) return CWnd::OnMouseMove(nFlags, point);
  CPoint now = point;
  ClientToScreen(&now);
  const int dx = now.x - m_ptSizing.x, dy = now.y - m_ptSizing.y;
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
  // Never below the least size, never beyond what the manager holds.
  CRect room;
  m_pManager->GetClientRect(&room);
  const bool horz = m_direction == xtpPaneDockLeft || m_direction == xtpPaneDockRight;
  const int most = std::max<int>(kMinSize, (horz ? room.Width() : room.Height()) - kMinSize);
  size = std::clamp(size, static_cast<int>(kMinSize), most);
  if (size == m_nSize) return;
  m_nSize = size;
  for (CXTPDockingPane* p : m_panes) p->m_nDockSize = size;
  m_pManager->RecalcLayout();
}

void CXTPDockingPaneTabbedContainer::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bDragPending) {
    m_bDragPending = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
    return;
  }
  if (m_bSizing) {
    m_bSizing = FALSE;
    if (GetCapture() == this) ::ReleaseCapture();
    return;
  }
  CWnd::OnLButtonUp(nFlags, point);
}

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
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CXTPDockingPaneTabbedContainer::OnRButtonUp(UINT, CPoint point) {
  XTP_DOCKINGPANE_CLICK click{nullptr, this, point};
  const int i = PaneAt(point);
  if (i >= 0)
    click.pPane = m_panes[static_cast<std::size_t>(i)];
  else if (CaptionRect().PtInRect(point))
    click.pPane = m_pSelected;
  ClientToScreen(&click.pt);
  m_pManager->Notify(XTP_DPN_CONTEXTMENU, reinterpret_cast<LPARAM>(&click));
}

// ---- the manager ----

BEGIN_MESSAGE_MAP(CXTPDockingPaneManager, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_MESSAGE(kMsgCollect, &CXTPDockingPaneManager::OnCollect)
END_MESSAGE_MAP()

CXTPDockingPaneManager::CXTPDockingPaneManager()
    : m_clrFace(::GetSysColor(COLOR_BTNFACE)),
      m_clrCaption(::GetSysColor(COLOR_ACTIVECAPTION)),
      m_clrCaptionText(::GetSysColor(COLOR_CAPTIONTEXT)),
      m_clrTab(::GetSysColor(COLOR_BTNFACE)),
      m_clrSelectedTab(::GetSysColor(COLOR_WINDOW)),
      m_clrText(::GetSysColor(COLOR_BTNTEXT)),
      m_clrBorder(::GetSysColor(COLOR_3DSHADOW)) {}

CXTPDockingPaneManager::~CXTPDockingPaneManager() {
  if (m_pOutline && m_pOutline->GetSafeHwnd()) m_pOutline->DestroyWindow();
  m_pOutline.reset();
  m_floating.clear();  // their frames first: owned windows of the site
  m_docked.clear();
  m_dead.clear();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CXTPDockingPaneManager::InstallDockingPanes(CWnd* pSite) {
  if (!pSite || !pSite->GetSafeHwnd() || GetSafeHwnd()) return FALSE;
  CRect rc;
  pSite->GetClientRect(&rc);
  if (!CreateEx(0, PaneClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rc, pSite,
                AFX_IDW_PANE_FIRST))
    return FALSE;
  m_pSite = pSite;
  pSite->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  RecalcLayout();
  return TRUE;
}

LRESULT CXTPDockingPaneManager::Notify(WPARAM code, LPARAM lParam) const {
  if (!m_pSite || !m_pSite->GetSafeHwnd()) return 0;
  return m_pSite->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, code, lParam);
}

BOOL CXTPDockingPaneManager::Announce(XTPDockingPaneAction action, CXTPDockingPane* pPane,
                                      CXTPDockingPaneTabbedContainer* pTarget) {
  XTP_DOCKINGPANE_ACTION a{action, FALSE, pPane, pTarget};
  CXTPDockingPaneTabbedContainer* was = pPane->m_pContainer;
  Notify(XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&a));
  if (a.bCancel) return FALSE;
  // The site may have moved or removed the pane or the target meanwhile:
  // the action is then dropped rather than done on what is gone.
  auto owned = [](const auto& list, const auto* p) {
    return std::any_of(list.begin(), list.end(), [p](const auto& u) { return u.get() == p; });
  };
  if (!owned(m_panes, pPane) || pPane->m_pContainer != was) return FALSE;
  if (pTarget && !owned(m_docked, pTarget) && !owned(m_floating, pTarget)) return FALSE;
  return TRUE;
}

std::vector<CXTPDockingPane*> CXTPDockingPaneManager::VisiblePanes() const {
  std::vector<CXTPDockingPane*> v;
  for (const auto& p : m_panes)
    if (p->IsSelected()) v.push_back(p.get());
  return v;
}

void CXTPDockingPaneManager::AnnounceShown(const std::vector<CXTPDockingPane*>& before) {
  for (CXTPDockingPane* p : VisiblePanes()) {
    if (std::find(before.begin(), before.end(), p) != before.end()) continue;
    // An earlier handler may have removed or closed it.
    const bool owned = std::any_of(m_panes.begin(), m_panes.end(), [p](const auto& u) { return u.get() == p; });
    if (owned && p->IsSelected()) Notify(XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(p));
  }
}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::NewDocked(XTPDockingPaneDirection direction, int size,
                                                                  CXTPDockingPaneTabbedContainer* after) {
  std::size_t at = m_docked.size();
  for (std::size_t i = 0; after && i < m_docked.size(); ++i)
    if (m_docked[i].get() == after) at = i + 1;
  return NewDockedAt(direction, size, at);
}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::NewDockedAt(XTPDockingPaneDirection direction, int size,
                                                                    std::size_t index) {
  std::unique_ptr<CXTPDockingPaneTabbedContainer> c(new CXTPDockingPaneTabbedContainer(this));
  c->m_direction = direction;
  c->m_nSize = std::max(0, size);
  if (!c->CreateEx(0, PaneClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0),
                   this, 0))
    return nullptr;
  const auto at = m_docked.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_docked.size()));
  return m_docked.insert(at, std::move(c))->get();
}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::NewFloating(CRect rcScreen) {
  if (rcScreen.Width() < 40) rcScreen.right = rcScreen.left + 200;
  if (rcScreen.Height() < 40) rcScreen.bottom = rcScreen.top + 200;
  std::unique_ptr<CXTPDockingPaneTabbedContainer> c(new CXTPDockingPaneTabbedContainer(this));
  auto frame = std::make_unique<CXTPDockingPaneMiniWnd>(this, c.get());
  CWnd* owner = m_pSite ? m_pSite->GetTopLevelParent() : nullptr;
  if (!frame->CreateEx(WS_EX_TOOLWINDOW, PaneClass(), "",
                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, rcScreen, owner, 0))
    return nullptr;
  CRect client;
  frame->GetClientRect(&client);
  if (!c->CreateEx(0, PaneClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, frame.get(), 0)) {
    frame->DestroyWindow();
    return nullptr;
  }
  c->m_pFrame = std::move(frame);
  m_floating.push_back(std::move(c));
  return m_floating.back().get();
}

void CXTPDockingPaneManager::Insert(CXTPDockingPane* pPane, CXTPDockingPaneTabbedContainer* pContainer) {
  pContainer->m_panes.push_back(pPane);
  pPane->m_pContainer = pContainer;
  pPane->m_bWasFloating = pContainer->m_pFrame != nullptr;
  pContainer->m_pSelected = pPane;
  if (pContainer->m_pFrame) {
    pContainer->m_pFrame->SetWindowText(pPane->m_strTitle);
    if (!pContainer->m_pFrame->IsWindowVisible()) pContainer->m_pFrame->ShowWindow(SW_SHOWNA);
  }
  pContainer->Place();
  pContainer->Invalidate();
}

void CXTPDockingPaneManager::Detach(CXTPDockingPane* pPane) {
  CXTPDockingPaneTabbedContainer* c = pPane->m_pContainer;
  if (!c) return;
  auto& v = c->m_panes;
  const auto it = std::find(v.begin(), v.end(), pPane);
  const std::size_t at = static_cast<std::size_t>(it - v.begin());
  if (it != v.end()) v.erase(it);
  if (c->m_pSelected == pPane) c->m_pSelected = v.empty() ? nullptr : v[std::min(at, v.size() - 1)];
  pPane->m_pContainer = nullptr;
  if (CWnd* child = pPane->GetChild()) {
    child->ShowWindow(SW_HIDE);
    child->SetParent(this);
  }
  if (c->m_pFrame && c->m_pSelected) c->m_pFrame->SetWindowText(c->m_pSelected->m_strTitle);
  c->Place();
  if (c->GetSafeHwnd()) c->Invalidate();
}

void CXTPDockingPaneManager::RemoveIfEmpty(CXTPDockingPaneTabbedContainer* pContainer) {
  if (!pContainer || !pContainer->m_panes.empty()) return;
  for (auto* list : {&m_docked, &m_floating}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->get() != pContainer) continue;
      // The windows go now; the objects once no handler of theirs runs.
      if (pContainer->GetSafeHwnd()) pContainer->DestroyWindow();
      if (pContainer->m_pFrame && pContainer->m_pFrame->GetSafeHwnd()) pContainer->m_pFrame->DestroyWindow();
      m_dead.push_back(std::move(*it));
      list->erase(it);
      if (GetSafeHwnd()) PostMessage(kMsgCollect);
      return;
    }
  }
}

LRESULT CXTPDockingPaneManager::OnCollect(WPARAM, LPARAM) {
  if (m_nInside > 0)
    m_bCollectDue = TRUE;  // once the handlers running now are done
  else
    m_dead.clear();
  return 0;
}

LRESULT CXTPDockingPaneManager::Guarded(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ++m_nInside;
  LRESULT r;
  if (auto* frame = dynamic_cast<CXTPDockingPaneMiniWnd*>(pWnd))
    r = frame->BaseWindowProc(message, wParam, lParam);
  else
    r = static_cast<CXTPDockingPaneTabbedContainer*>(pWnd)->BaseWindowProc(message, wParam, lParam);
  if (--m_nInside == 0 && m_bCollectDue) {
    m_bCollectDue = FALSE;
    if (GetSafeHwnd()) PostMessage(kMsgCollect);
  }
  return r;
}

LRESULT CXTPDockingPaneTabbedContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pManager->Guarded(this, message, wParam, lParam);
}

void CXTPDockingPaneManager::Remember(CXTPDockingPane* pPane) {
  CXTPDockingPaneTabbedContainer* c = pPane->m_pContainer;
  if (!c) return;
  if (c->m_pFrame) {
    pPane->m_rcFloat = pPane->GetPaneWindowRect();
    pPane->m_bWasFloating = TRUE;
  } else {
    pPane->m_direction = c->m_direction;
    pPane->m_nDockSize = c->m_nSize;
    pPane->m_bWasFloating = FALSE;
  }
}

CXTPDockingPane* CXTPDockingPaneManager::CreatePane(UINT nID, CRect rc, XTPDockingPaneDirection direction,
                                                    CXTPDockingPane* pNeighbour) {
  if (!GetSafeHwnd() || FindPane(nID)) return nullptr;
  const bool horz = direction == xtpPaneDockLeft || direction == xtpPaneDockRight;
  CXTPDockingPaneTabbedContainer* after = pNeighbour && pNeighbour->m_pContainer && !pNeighbour->m_pContainer->m_pFrame
                                              ? pNeighbour->m_pContainer
                                              : nullptr;
  CXTPDockingPaneTabbedContainer* c = NewDocked(direction, horz ? rc.Width() : rc.Height(), after);
  if (!c) return nullptr;
  const auto before = VisiblePanes();
  CXTPDockingPane* p = CreatePaneObject(nID);
  if (!p) {
    RemoveIfEmpty(c);
    return nullptr;
  }
  p->m_pManager = this;
  p->m_nID = nID;
  m_panes.emplace_back(p);
  p->m_direction = direction;
  p->m_nDockSize = c->m_nSize;
  Insert(p, c);
  RecalcLayout();
  AnnounceShown(before);
  return p;
}

CXTPDockingPane* CXTPDockingPaneManager::CreatePaneObject(UINT nID) { return new CXTPDockingPane(this, nID); }

CXTPDockingPane* CXTPDockingPaneManager::FindPane(UINT nID) const {
  for (const auto& p : m_panes)
    if (p->m_nID == nID) return p.get();
  return nullptr;
}

std::vector<CXTPDockingPane*> CXTPDockingPaneManager::GetPaneList() const {
  std::vector<CXTPDockingPane*> v;
  for (const auto& p : m_panes) v.push_back(p.get());
  return v;
}

std::vector<CXTPDockingPaneTabbedContainer*> CXTPDockingPaneManager::GetContainers() const {
  std::vector<CXTPDockingPaneTabbedContainer*> v;
  for (const auto& c : m_docked) v.push_back(c.get());
  for (const auto& c : m_floating) v.push_back(c.get());
  return v;
}

void CXTPDockingPaneManager::DestroyPane(CXTPDockingPane* pPane) {
  if (!pPane) return;
  CXTPDockingPaneTabbedContainer* c = pPane->m_pContainer;
  Detach(pPane);
  RemoveIfEmpty(c);
  for (auto it = m_panes.begin(); it != m_panes.end(); ++it)
    if (it->get() == pPane) {
      m_panes.erase(it);
      break;
    }
  RecalcLayout();
}

BOOL CXTPDockingPaneManager::FloatPane(CXTPDockingPane* pPane, CRect rcScreen) {
  if (!pPane || pPane->IsClosed() || (pPane->m_dwOptions & xtpPaneNoFloatable)) return FALSE;
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  if (old->m_pFrame && old->m_panes.size() == 1) {
    old->m_pFrame->MoveWindow(rcScreen);  // already floating alone: only moved
    return TRUE;
  }
  if (!Announce(xtpPaneActionFloating, pPane, nullptr)) return FALSE;
  const auto before = VisiblePanes();
  Remember(pPane);
  CXTPDockingPaneTabbedContainer* c = NewFloating(rcScreen);
  if (!c) return FALSE;
  Detach(pPane);
  Insert(pPane, c);
  pPane->m_rcFloat = pPane->GetPaneWindowRect();
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

BOOL CXTPDockingPaneManager::DockPane(CXTPDockingPane* pPane, XTPDockingPaneDirection direction) {
  if (!pPane || pPane->IsClosed() || (pPane->m_dwOptions & xtpPaneNoDockable)) return FALSE;
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  if (!old->m_pFrame && old->m_panes.size() == 1 && old->m_direction == direction) return FALSE;
  if (!Announce(xtpPaneActionDocking, pPane, nullptr)) return FALSE;
  return DockAt(pPane, direction, nullptr, FALSE);
}

BOOL CXTPDockingPaneManager::Owns(const CXTPDockingPaneTabbedContainer* pContainer) const {
  auto in = [pContainer](const auto& list) {
    return std::any_of(list.begin(), list.end(), [pContainer](const auto& u) { return u.get() == pContainer; });
  };
  return pContainer && (in(m_docked) || in(m_floating));
}

BOOL CXTPDockingPaneManager::DockAt(CXTPDockingPane* pPane, XTPDockingPaneDirection direction,
                                    CXTPDockingPaneTabbedContainer* pNeighbour, BOOL bBefore) {
  std::size_t index = m_docked.size();
  if (pNeighbour) {
    const auto it = std::find_if(m_docked.begin(), m_docked.end(), [pNeighbour](const auto& u) { return u.get() == pNeighbour; });
    if (it == m_docked.end()) return FALSE;  // gone or floated meanwhile
    index = static_cast<std::size_t>(it - m_docked.begin()) + (bBefore ? 0 : 1);
  }
  const auto before = VisiblePanes();
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  Remember(pPane);
  CXTPDockingPaneTabbedContainer* c = NewDockedAt(direction, pPane->m_nDockSize, index);
  if (!c) return FALSE;
  Detach(pPane);
  Insert(pPane, c);
  pPane->m_direction = direction;
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

XTP_DOCKINGPANE_DROP CXTPDockingPaneManager::DropPlaceAt(CPoint ptScreen,
                                                         const CXTPDockingPaneTabbedContainer* pFloating) const {
  const XTP_DOCKINGPANE_DROP none;
  if (!GetSafeHwnd() || !pFloating || !pFloating->m_pFrame || pFloating->m_panes.empty()) return none;
  const auto& panes = pFloating->m_panes;
  if (std::all_of(panes.begin(), panes.end(), [](const CXTPDockingPane* p) { return (p->m_dwOptions & xtpPaneNoDockable) != 0; }))
    return none;
  CPoint pt = ptScreen;
  ScreenToClient(&pt);
  CRect all;
  GetClientRect(&all);
  if (!all.PtInRect(pt)) return none;
  std::vector<Strip> strips;
  for (const auto& c : m_docked) strips.push_back({c->m_direction, c->m_nSize});
  const CXTPDockingPane* lead = pFloating->m_pSelected ? pFloating->m_pSelected : panes.front();
  // The room a new strip inserted at index would take, in screen coordinates.
  auto room = [&](std::size_t index, XTPDockingPaneDirection direction) {
    std::vector<Strip> v = strips;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), Strip{direction, lead->m_nDockSize});
    CRect rest = all;
    CRect r = LayStrips(rest, v, m_bHideClient)[index];
    ClientToScreen(&r);
    return r;
  };
  XTP_DOCKINGPANE_DROP d;
  for (std::size_t i = 0; i < m_docked.size(); ++i) {
    CXTPDockingPaneTabbedContainer* c = m_docked[i].get();
    CRect r;
    c->GetWindowRect(&r);
    CPoint local = ptScreen;
    c->ScreenToClient(&local);
    ScreenToClient(&r);
    if (!r.PtInRect(pt)) continue;
    bool middle = false;
    const XTPDockingPaneDirection side = NearestSide(r, pt, &middle);
    d.pContainer = c;
    d.side = side;
    if (middle || c->CaptionRect().PtInRect(local) || c->PaneAt(local) >= 0) {
      d.kind = xtpPaneDropTab;
      ClientToScreen(&r);
      d.rcScreen = r;
      return d;
    }
    // The outer side and the sides across put the new strip before this
    // one; the inner side puts it after, along the same side.
    d.kind = xtpPaneDropContainer;
    d.rcScreen = side == Opposite(c->m_direction) ? room(i + 1, c->m_direction) : room(i, side);
    return d.rcScreen.IsRectEmpty() ? none : d;
  }
  if (!m_rcClient.PtInRect(pt)) return none;
  bool middle = false;
  d.side = NearestSide(m_rcClient, pt, &middle);
  if (middle) return none;
  d.kind = xtpPaneDropClient;
  d.rcScreen = room(strips.size(), d.side);
  return d.rcScreen.IsRectEmpty() ? none : d;
}

BOOL CXTPDockingPaneManager::DropPanes(CXTPDockingPaneTabbedContainer* pFloating, const XTP_DOCKINGPANE_DROP& place) {
  if (place.kind == xtpPaneDropNone || !Owns(pFloating) || !pFloating->m_pFrame) return FALSE;
  if (place.kind != xtpPaneDropClient && (!Owns(place.pContainer) || place.pContainer->m_pFrame)) return FALSE;
  const std::vector<CXTPDockingPane*> panes = pFloating->m_panes;
  CXTPDockingPane* shown = pFloating->m_pSelected;
  CXTPDockingPane* first = nullptr;  // docked first: the others join it
  auto owned = [this](const CXTPDockingPane* p) {
    return std::any_of(m_panes.begin(), m_panes.end(), [p](const auto& u) { return u.get() == p; });
  };
  for (CXTPDockingPane* p : panes) {
    // An earlier handler may have moved, closed or removed it.
    if (!owned(p) || p->m_pContainer != pFloating || !Owns(pFloating)) continue;
    BOOL ok = FALSE;
    if (place.kind == xtpPaneDropTab) {
      CXTPDockingPaneTabbedContainer* target = place.pContainer;
      ok = Owns(target) && !target->m_pFrame && target->m_pSelected && AttachPane(p, target->m_pSelected);
    } else if (first && owned(first) && first->m_pContainer && !first->m_pContainer->m_pFrame) {
      ok = AttachPane(p, first);
    } else if (!(p->m_dwOptions & xtpPaneNoDockable) && Announce(xtpPaneActionDocking, p, nullptr)) {
      if (place.kind == xtpPaneDropClient)
        ok = DockAt(p, place.side, nullptr, FALSE);
      else if (place.side == Opposite(place.pContainer->m_direction))
        ok = DockAt(p, place.pContainer->m_direction, place.pContainer, FALSE);
      else
        ok = DockAt(p, place.side, place.pContainer, TRUE);
    }
    if (ok && !first) first = p;
  }
  if (first && owned(shown) && shown->m_pContainer && !shown->m_pContainer->m_pFrame) shown->Select();
  return first != nullptr;
}

void CXTPDockingPaneManager::ShowDropOutline(const CRect& rcScreen) {
  if (rcScreen.IsRectEmpty()) {
    if (m_pOutline && m_pOutline->GetSafeHwnd() && m_pOutline->IsWindowVisible()) m_pOutline->ShowWindow(SW_HIDE);
    return;
  }
  if (!m_pOutline || !m_pOutline->GetSafeHwnd()) {
    auto outline = std::make_unique<CXTPDockingPaneDropOutline>(this);
    CWnd* owner = m_pSite ? m_pSite->GetTopLevelParent() : nullptr;
    if (!outline->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT,
                           PaneClass(), "", WS_POPUP, rcScreen, owner, 0))
      return;
    ::SetLayeredWindowAttributes(outline->m_hWnd, kOutlineKey, 255, LWA_COLORKEY);
    m_pOutline = std::move(outline);
  }
  CRect now;
  m_pOutline->GetWindowRect(&now);
  if (now != rcScreen) m_pOutline->MoveWindow(rcScreen);
  if (!m_pOutline->IsWindowVisible()) m_pOutline->ShowWindow(SW_SHOWNA);
  m_pOutline->Invalidate();
}

BOOL CXTPDockingPaneManager::AttachPane(CXTPDockingPane* pPane, CXTPDockingPane* pTarget) {
  if (!pPane || !pTarget || pPane == pTarget || pPane->IsClosed() || pTarget->IsClosed()) return FALSE;
  CXTPDockingPaneTabbedContainer* target = pTarget->m_pContainer;
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  if (target == old) return FALSE;
  if (pPane->m_dwOptions & (target->m_pFrame ? xtpPaneNoFloatable : xtpPaneNoDockable)) return FALSE;
  if (!Announce(xtpPaneActionAttaching, pPane, target)) return FALSE;
  const auto before = VisiblePanes();
  Remember(pPane);
  Detach(pPane);
  Insert(pPane, target);
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

BOOL CXTPDockingPaneManager::ClosePane(CXTPDockingPane* pPane) {
  if (!pPane || pPane->IsClosed() || (pPane->m_dwOptions & xtpPaneNoCloseable)) return FALSE;
  if (!Announce(xtpPaneActionClosing, pPane, nullptr)) return FALSE;
  const auto before = VisiblePanes();
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  Remember(pPane);
  Detach(pPane);
  RemoveIfEmpty(old);
  RecalcLayout();
  Notify(XTP_DPN_CLOSEPANE, reinterpret_cast<LPARAM>(pPane));
  AnnounceShown(before);
  return TRUE;
}

BOOL CXTPDockingPaneManager::ToggleDocking(CXTPDockingPane* pPane) {
  if (!pPane || pPane->IsClosed()) return FALSE;
  if (!pPane->IsFloating()) {
    const CRect rc = pPane->m_rcFloat.IsRectEmpty() ? pPane->GetPaneWindowRect() : pPane->m_rcFloat;
    return FloatPane(pPane, rc);
  }
  if (pPane->m_dwOptions & xtpPaneNoDockable) return FALSE;
  CXTPDockingPaneTabbedContainer* there = nullptr;
  for (const auto& c : m_docked)
    if (c->m_direction == pPane->m_direction) there = c.get();
  if (!Announce(xtpPaneActionDocking, pPane, there)) return FALSE;
  const auto before = VisiblePanes();
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  Remember(pPane);
  CXTPDockingPaneTabbedContainer* c = there ? there : NewDocked(pPane->m_direction, pPane->m_nDockSize, nullptr);
  if (!c) return FALSE;
  Detach(pPane);
  Insert(pPane, c);
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

CXTPDockingPane* CXTPDockingPaneManager::ShowPane(UINT nID) { return ShowPane(FindPane(nID)); }

CXTPDockingPane* CXTPDockingPaneManager::ShowPane(CXTPDockingPane* pPane) {
  if (!pPane) return nullptr;
  if (!pPane->IsClosed()) {
    pPane->Select();
    return pPane;
  }
  const auto before = VisiblePanes();
  CXTPDockingPaneTabbedContainer* c = pPane->m_bWasFloating
                                          ? NewFloating(pPane->m_rcFloat)
                                          : NewDocked(pPane->m_direction, pPane->m_nDockSize, nullptr);
  if (!c) return nullptr;
  Insert(pPane, c);
  RecalcLayout();
  AnnounceShown(before);
  return pPane;
}

void CXTPDockingPaneManager::HideClient(BOOL bHide) {
  m_bHideClient = bHide;
  RecalcLayout();
}

void CXTPDockingPaneManager::RecalcLayout() {
  if (!GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  std::vector<Strip> strips;
  for (const auto& c : m_docked) strips.push_back({c->m_direction, c->m_nSize});
  const std::vector<CRect> rects = LayStrips(rc, strips, m_bHideClient);
  for (std::size_t i = 0; i < m_docked.size(); ++i) {
    CXTPDockingPaneTabbedContainer* c = m_docked[i].get();
    const CRect& r = rects[i];
    CRect now;
    c->GetWindowRect(&now);
    ScreenToClient(&now);
    if (now != r)
      c->MoveWindow(r);
    else
      c->Place();
  }
  m_rcClient = rc;
  Invalidate();
}

void CXTPDockingPaneManager::RedrawPanes() {
  for (auto* c : GetContainers()) {
    c->Place();
    c->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

BOOL CXTPDockingPaneManager::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPDockingPaneManager::OnPaint() {
  CPaintDC dc(this);
  dc.FillSolidRect(m_rcClient, m_clrFace);
}

void CXTPDockingPaneManager::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

// ---- layouts ----

void CXTPDockingPaneManager::GetLayout(CXTPDockingPaneLayout& layout) const {
  layout = CXTPDockingPaneLayout{};
  layout.hideClient = m_bHideClient;
  const auto containers = GetContainers();
  auto fill = [](const CXTPDockingPane* p, CXTPDockingPaneLayout::Pane& r) {
    r.id = p->m_nID;
    r.direction = p->m_direction;
    r.size = p->m_nDockSize;
    r.rcFloat = p->m_rcFloat;
    r.options = p->m_dwOptions;
    r.display = p->m_bDisplayFlag;
    r.wasFloating = p->m_bWasFloating;
  };
  for (std::size_t i = 0; i < containers.size(); ++i) {
    const CXTPDockingPaneTabbedContainer* c = containers[i];
    for (const CXTPDockingPane* p : c->m_panes) {
      CXTPDockingPaneLayout::Pane r;
      fill(p, r);
      r.container = static_cast<int>(i);
      r.selected = c->m_pSelected == p;
      if (c->m_pFrame) {
        r.state = 1;
        r.rcFloat = p->GetPaneWindowRect();
      } else {
        r.direction = c->m_direction;
        r.size = c->m_nSize;
      }
      layout.panes.push_back(r);
    }
  }
  for (const auto& p : m_panes) {
    if (!p->IsClosed()) continue;
    CXTPDockingPaneLayout::Pane r;
    fill(p.get(), r);
    r.state = 2;
    layout.panes.push_back(r);
  }
}

void CXTPDockingPaneManager::SetLayout(const CXTPDockingPaneLayout& layout) {
  if (!GetSafeHwnd()) return;
  const auto before = VisiblePanes();
  // Every named pane leaves its place first.
  for (const auto& r : layout.panes) {
    CXTPDockingPane* p = FindPane(r.id);
    if (!p) continue;
    CXTPDockingPaneTabbedContainer* old = p->m_pContainer;
    Detach(p);
    RemoveIfEmpty(old);
  }
  std::map<int, CXTPDockingPaneTabbedContainer*> made;
  std::map<int, CXTPDockingPane*> selected;
  for (const auto& r : layout.panes) {
    CXTPDockingPane* p = FindPane(r.id);
    if (!p) continue;
    p->m_dwOptions = r.options;
    p->m_bDisplayFlag = r.display;
    p->m_direction = static_cast<XTPDockingPaneDirection>(r.direction);
    p->m_nDockSize = r.size;
    p->m_rcFloat = r.rcFloat;
    p->m_bWasFloating = r.state == 1 || (r.state == 2 && r.wasFloating);
    // A frame saved on a screen that is no longer there comes back onto
    // this one, at the same size.
    if (p->m_bWasFloating && !p->m_rcFloat.IsRectEmpty()) {
      const CRect desk(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
      CRect seen;
      if (!seen.IntersectRect(&desk, &p->m_rcFloat) || seen.Width() < 40 || seen.Height() < 20)
        p->m_rcFloat = CRect(CPoint(desk.left + 40, desk.top + 40), p->m_rcFloat.Size());
    }
    if (r.state == 2) continue;
    CXTPDockingPaneTabbedContainer*& c = made[r.container];
    if (!c) c = r.state == 1 ? NewFloating(p->m_rcFloat) : NewDocked(p->m_direction, r.size, nullptr);
    if (!c) continue;
    Insert(p, c);
    if (r.selected) selected[r.container] = p;
  }
  for (auto& [n, p] : selected) {
    CXTPDockingPaneTabbedContainer* c = made[n];
    c->m_pSelected = p;
    if (c->m_pFrame) c->m_pFrame->SetWindowText(p->m_strTitle);
    c->Place();
  }
  m_bHideClient = layout.hideClient;
  RecalcLayout();
  RedrawPanes();
  AnnounceShown(before);
}

BOOL CXTPDockingPaneManager::SaveLayoutToFile(LPCTSTR lpszPath) const {
  CXTPDockingPaneLayout layout;
  GetLayout(layout);
  return layout.SaveToFile(lpszPath);
}

BOOL CXTPDockingPaneManager::LoadLayoutFromFile(LPCTSTR lpszPath, std::string* error) {
  CXTPDockingPaneLayout layout;
  if (!layout.LoadFromFile(lpszPath, error)) return FALSE;
  SetLayout(layout);
  return TRUE;
}

namespace {
constexpr const char* kLayoutHeader = "ZelvaneDockingLayout 1";

bool Fail(std::string* error, std::string what) {
  if (error) *error = std::move(what);
  return false;
}

// A whole decimal token within [lo, hi].
bool Number(const std::string& token, long lo, long hi, long* out) {
  if (token.empty() || token.size() > 12) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(token.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}
}  // namespace

std::string CXTPDockingPaneLayout::ToText() const {
  std::ostringstream o;
  o << kLayoutHeader << "\n";
  o << "client " << (hideClient ? 1 : 0) << "\n";
  for (const Pane& p : panes) {
    o << "pane " << p.id << ' ' << p.state << ' ' << p.direction << ' ' << p.container << ' ' << (p.selected ? 1 : 0)
      << ' ' << p.size << ' ' << p.rcFloat.left << ' ' << p.rcFloat.top << ' ' << p.rcFloat.right << ' '
      << p.rcFloat.bottom << ' ' << p.options << ' ' << (p.display ? 1 : 0) << ' ' << (p.wasFloating ? 1 : 0) << "\n";
  }
  o << "end\n";
  return o.str();
}

BOOL CXTPDockingPaneLayout::FromText(const std::string& text, std::string* error) {
  if (text.size() > kMaxLayoutBytes) return Fail(error, "layout too large");
  if (text.find('\0') != std::string::npos) return Fail(error, "layout holds a NUL byte");
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kLayoutHeader) return Fail(error, "not a docking layout");
  CXTPDockingPaneLayout out;
  bool ended = false, client = false;
  std::set<UINT> ids;
  std::map<long, std::pair<long, long>> containers;  // number -> state, direction
  int lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    std::istringstream ls(line);
    std::vector<std::string> t;
    for (std::string w; ls >> w;) t.push_back(w);
    if (t.empty()) continue;
    if (ended) return Fail(error, where + "text after the end");
    long v[13] = {};
    if (t[0] == "end" && t.size() == 1) {
      ended = true;
    } else if (t[0] == "client" && t.size() == 2 && !client && Number(t[1], 0, 1, &v[0])) {
      client = true;
      out.hideClient = v[0] != 0;
    } else if (t[0] == "pane" && t.size() == 14) {
      static const long lo[13] = {1, 0, 0, 0, 0, 0, -32768, -32768, -32768, -32768, 0, 0, 0};
      static const long hi[13] = {
          0x7FFFFFFF, 2, 3, static_cast<long>(kMaxLayoutPanes) - 1, 1, 32767, 32767, 32767, 32767, 32767, 0xFFFF, 1, 1};
      for (int i = 0; i < 13; ++i)
        if (!Number(t[static_cast<std::size_t>(i) + 1], lo[i], hi[i], &v[i]))
          return Fail(error, where + "field " + std::to_string(i + 1) + " out of range");
      if (out.panes.size() >= kMaxLayoutPanes) return Fail(error, where + "too many panes");
      if (!ids.insert(static_cast<UINT>(v[0])).second) return Fail(error, where + "pane id given twice");
      const CRect rc(static_cast<int>(v[6]), static_cast<int>(v[7]), static_cast<int>(v[8]), static_cast<int>(v[9]));
      if (rc.right < rc.left || rc.bottom < rc.top) return Fail(error, where + "inverted rectangle");
      if (v[1] == 1 && rc.IsRectEmpty()) return Fail(error, where + "floating pane without a rectangle");
      if (v[1] != 2) {
        auto [it, fresh] = containers.emplace(v[3], std::make_pair(v[1], v[1] == 0 ? v[2] : -1));
        if (!fresh && it->second != std::make_pair(v[1], v[1] == 0 ? v[2] : -1L))
          return Fail(error, where + "container both docked and floating, or on two sides");
      }
      Pane p;
      p.id = static_cast<UINT>(v[0]);
      p.state = static_cast<int>(v[1]);
      p.direction = static_cast<int>(v[2]);
      p.container = static_cast<int>(v[3]);
      p.selected = v[4] != 0;
      p.size = static_cast<int>(v[5]);
      p.rcFloat = rc;
      p.options = static_cast<DWORD>(v[10]);
      p.display = v[11] != 0;
      p.wasFloating = v[12] != 0;
      out.panes.push_back(p);
    } else {
      return Fail(error, where + "not understood");
    }
  }
  if (!ended) return Fail(error, "layout ends early");
  *this = std::move(out);
  return TRUE;
}

BOOL CXTPDockingPaneLayout::SaveToFile(LPCTSTR lpszPath) const {
  if (!lpszPath || !*lpszPath) return FALSE;
  const std::string path = lpszPath, tmp = path + ".tmp";
  const std::string text = ToText();
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return FALSE;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return FALSE;
  }
  return TRUE;
}

BOOL CXTPDockingPaneLayout::LoadFromFile(LPCTSTR lpszPath, std::string* error) {
  if (!lpszPath || !*lpszPath) return Fail(error, "no path");
  std::FILE* f = std::fopen(lpszPath, "rb");
  if (!f) return Fail(error, "cannot open the layout");
  std::string text;
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    if (text.size() > kMaxLayoutBytes) {
      std::fclose(f);
      return Fail(error, "layout too large");
    }
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return Fail(error, "cannot read the layout");
  return FromText(text, error);
}

// Docking panes: the manager. Creating, finding and showing panes; docking,
// floating, tabbing and closing them, each announced to the site first;
// the drop places under a dragged frame and their outline; the docked
// strips' layout in the site's client area. The pane object and its
// container are in XTPDockingPaneContainer.cpp, layouts and their files in
// XTPDockingPaneLayout.cpp.
#include "xtp/XTPDockingPane.h"

#include <algorithm>

#include "XTPDockingPaneMiniWnd.h"
#include "mfc/afxctl_bars.h"

namespace {

// Posted to the manager itself to delete the containers waiting in m_dead; see RemoveIfEmpty and
// OnCollect.
constexpr UINT kMsgCollect = WM_USER + 1;

LPCTSTR PaneClass() { return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW)); }

// A docked container's side and size, in docking order.
struct Strip {
  XTPDockingPaneDirection direction;
  int size;
};

// Holds the sizes the containers ask for; what they really show is worked out by ShownSizes.
std::vector<Strip> DockedStrips(const std::vector<std::unique_ptr<CXTPDockingPaneTabbedContainer>>& docked) {
  std::vector<Strip> strips;
  for (const auto& c : docked) strips.push_back({c->GetDirection(), c->GetDockSize()});
  return strips;
}

// True for the sides whose strips are measured by width; the others are measured by height.
bool Horizontal(XTPDockingPaneDirection d) { return d == xtpPaneDockLeft || d == xtpPaneDockRight; }

// The sizes docked strips show along their sides, in docking order (with
// lastTakesRest the last one takes what is left and shows no size of its
// own). Along each axis the strips show what they ask while the room holds
// that and leaves the rest restLeast; else they give the room up in
// proportion to what they ask, none below the least size (or below what it
// asks, when that is less). Only when even that does not leave the rest
// restLeast does the rest get less.
std::vector<int> ShownSizes(const CRect& rc, const std::vector<Strip>& strips, bool lastTakesRest, int restLeast) {
  constexpr long kLeast = CXTPDockingPaneTabbedContainer::kMinSize;
  // A last strip that takes the rest is left out of the sharing and keeps 0 in the result, which
  // LayStrips does not read.
  const std::size_t n = lastTakesRest && !strips.empty() ? strips.size() - 1 : strips.size();
  std::vector<int> shown(strips.size(), 0);
  bool across[2] = {false, false};  // strips across each axis
  for (std::size_t i = 0; i < n; ++i) across[Horizontal(strips[i].direction) ? 1 : 0] = true;
  for (const bool horz : {true, false}) {
    std::vector<std::size_t> on;
    long asked = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (Horizontal(strips[i].direction) == horz) {
        on.push_back(i);
        asked += std::max(0, strips[i].size);
      }
    // The client area keeps only the least size the strips across it need.
    const long rest = lastTakesRest ? restLeast : across[horz ? 0 : 1] ? kLeast : 0;
    // With a width of 500 and a rest of 100, the left and right strips have 400 to share.
    const long room = std::max(0L, static_cast<long>(horz ? rc.Width() : rc.Height()) - rest);
    auto ask = [&](std::size_t i) { return static_cast<long>(std::max(0, strips[i].size)); };
    auto least = [&](std::size_t i) { return std::min(ask(i), kLeast); };
    if (asked <= room) {
      for (std::size_t i : on) shown[i] = static_cast<int>(ask(i));
      continue;
    }
    // Those whose share would fall below their least size take that; the
    // others share what is left in proportion.
    std::vector<bool> atLeast(on.size(), false);
    long budget = 0, shared = 0;
    // Fixing one strip at its least size shrinks the budget for the others, which may push another
    // below its own, so this repeats until nothing changes. Say the least size is 30, the room 320
    // and the strips ask 500, 100 and 40: the shares are 250, 50 and 20, so the third is fixed at
    // 30. The other two then share 290 and get 241 and 49. Each further round fixes at least one
    // strip, so the loop ends.
    for (bool changed = true; changed;) {
      changed = false;
      budget = room;
      shared = 0;
      for (std::size_t k = 0; k < on.size(); ++k) {
        if (atLeast[k])
          budget -= least(on[k]);
        else
          shared += ask(on[k]);
      }
      for (std::size_t k = 0; k < on.size(); ++k) {
        if (atLeast[k]) continue;
        // Compares the share ask * budget / shared with the least size, multiplied out to avoid
        // rounding. With no budget left every remaining strip is fixed at its least size, and the
        // total then exceeds the room.
        if (budget <= 0 || ask(on[k]) * budget < least(on[k]) * shared) atLeast[k] = changed = true;
      }
    }
    long long sum = 0, given = 0;  // running totals, so the shares add up to the budget
    for (std::size_t k = 0; k < on.size(); ++k) {
      if (atLeast[k]) {
        shown[on[k]] = static_cast<int>(least(on[k]));
        continue;
      }
      sum += ask(on[k]);
      // shared is 0 when the strips not fixed ask for nothing; the test avoids dividing by it.
      const long long upTo = shared > 0 ? sum * budget / shared : 0;
      shown[on[k]] = static_cast<int>(upTo - given);
      given = upTo;
    }
  }
  return shown;
}

// The rectangles docked strips take, in order, out of rc (the room left
// stays in rc) at the sizes ShownSizes gives them; with lastTakesRest the
// last one takes all that is left.
std::vector<CRect> LayStrips(CRect& rc, const std::vector<Strip>& strips, bool lastTakesRest, int restLeast) {
  // Must come before the loop, which cuts rc down strip by strip.
  const std::vector<int> sizes = ShownSizes(rc, strips, lastTakesRest, restLeast);
  std::vector<CRect> out;
  for (std::size_t i = 0; i < strips.size(); ++i) {
    // Each strip spans the whole of what is left across its side, so order matters: in 800 by 600,
    // a left strip of 200 followed by a top one of 100 leaves the top one 600 wide.
    CRect r = rc;
    const int size = sizes[i];
    if (lastTakesRest && i + 1 == strips.size()) {
      // The last strip keeps the whole of rc as it was; what remains for the client area is an
      // empty rectangle.
      rc = CRect(rc.left, rc.top, rc.left, rc.top);
    } else {
      switch (strips[i].direction) {
        case xtpPaneDockLeft:
          // Limited to what is left, so a strip larger than the room leaves an empty rc and not an
          // inverted one.
          r.right = std::min(rc.left + size, rc.right);
          rc.left = r.right;
          break;
        case xtpPaneDockRight:
          r.left = std::max(rc.right - size, rc.left);
          rc.right = r.left;
          break;
        case xtpPaneDockTop:
          r.bottom = std::min(rc.top + size, rc.bottom);
          rc.top = r.bottom;
          break;
        case xtpPaneDockBottom:
          r.top = std::max(rc.bottom - size, rc.top);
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
  // Distances are weighed against the width of their band. In a rectangle 80 wide and 400 high the
  // bands are 20 and 32, so a point 10 from the left and 12 from the top goes to the top (12/32 is
  // less than 10/20). On a tie the earlier side wins. When middle is set the side returned carries
  // no meaning.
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
  // OnPaint fills the whole client area, so erasing first would only add flicker.
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect c;
    GetClientRect(&c);
    // ShowDropOutline makes this colour transparent, so just the frame drawn below is seen.
    dc.FillSolidRect(c, kOutlineKey);
    CBrush frame(m_pManager->m_clrCaption);
    // Draws nested frames one pixel wide, stopping early when the rectangle is too small to hold
    // them.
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
  // Cleared directly, as a posted kMsgCollect would no longer arrive once the window is gone. The
  // pane objects in m_panes outlive the containers that point to them: they go after this body.
  m_dead.clear();
  if (GetSafeHwnd()) DestroyWindow();
}

// Can succeed only once for a manager window; a second call is refused while that window exists.
BOOL CXTPDockingPaneManager::InstallDockingPanes(CWnd* pSite) {
  if (!pSite || !pSite->GetSafeHwnd() || GetSafeHwnd()) return FALSE;
  CRect rc;
  pSite->GetClientRect(&rc);
  if (!CreateEx(0, PaneClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rc, pSite,
                AFX_IDW_PANE_FIRST))
    return FALSE;
  m_pSite = pSite;
  // The manager's window has the id AFX_IDW_PANE_FIRST, so the site's bars take their strips and
  // it gets the room they leave.
  pSite->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  RecalcLayout();
  return TRUE;
}

// The message is sent, not posted: the site's handler runs to its end before this returns, and may
// create, move or remove panes. Callers must not rely on earlier pointers without checking them
// again.
LRESULT CXTPDockingPaneManager::Notify(WPARAM code, LPARAM lParam) const {
  if (!m_pSite || !m_pSite->GetSafeHwnd()) return 0;
  return m_pSite->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, code, lParam);
}

// Asks the site before an action; the caller goes on only when this returns TRUE. Nothing may be
// changed before the call, since a cancelled action has to leave the layout as it was.
BOOL CXTPDockingPaneManager::Announce(XTPDockingPaneAction action, CXTPDockingPane* pPane,
                                      CXTPDockingPaneTabbedContainer* pTarget) {
  XTP_DOCKINGPANE_ACTION a{action, FALSE, pPane, pTarget};
  // Kept to notice a pane that the handler put into another container or closed.
  CXTPDockingPaneTabbedContainer* was = pPane->m_pContainer;
  Notify(XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&a));
  if (a.bCancel) return FALSE;
  // The site may have moved or removed the pane or the target meanwhile:
  // the action is then dropped rather than done on what is gone.
  auto owned = [](const auto& list, const auto* p) {
    // Compares addresses only, so a pointer to an object already deleted is never followed.
    return std::any_of(list.begin(), list.end(), [p](const auto& u) { return u.get() == p; });
  };
  // Ownership is tested first, because reading m_pContainer of a deleted pane would be invalid.
  if (!owned(m_panes, pPane) || pPane->m_pContainer != was) return FALSE;
  if (pTarget && !owned(m_docked, pTarget) && !owned(m_floating, pTarget)) return FALSE;
  return TRUE;
}

// The panes on show in their containers. Operations take this list before a change and hand it to
// AnnounceShown after it.
std::vector<CXTPDockingPane*> CXTPDockingPaneManager::VisiblePanes() const {
  std::vector<CXTPDockingPane*> v;
  for (const auto& p : m_panes)
    if (p->IsSelected()) v.push_back(p.get());
  return v;
}

// Tells the site about panes that are shown now but were not in the earlier list. If the selected
// last tab C of A, B, C is closed, B takes its place and is announced. The pointers in before are
// only compared, so a pane deleted meanwhile does no harm there.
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
  // Without after, or if it is not a docked container, the new one goes to the end, next to the
  // client area.
  std::size_t at = m_docked.size();
  for (std::size_t i = 0; after && i < m_docked.size(); ++i)
    if (m_docked[i].get() == after) at = i + 1;
  return NewDockedAt(direction, size, at);
}

// Makes an empty container with a window of no size. The caller must put a pane in with Insert and
// call RecalcLayout, which gives it its place. An index past the end means the end; on failure the
// list is unchanged.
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
  // Anything under 40 pixels is widened to 200, so a pane whose floating rectangle was never set
  // still gets a usable frame.
  if (rcScreen.Width() < 40) rcScreen.right = rcScreen.left + 200;
  if (rcScreen.Height() < 40) rcScreen.bottom = rcScreen.top + 200;
  std::unique_ptr<CXTPDockingPaneTabbedContainer> c(new CXTPDockingPaneTabbedContainer(this));
  auto frame = std::make_unique<CXTPDockingPaneMiniWnd>(this, c.get());
  // Owned by the site's top-level window, the frame stays above it and is hidden with it when that
  // window is minimised.
  CWnd* owner = m_pSite ? m_pSite->GetTopLevelParent() : nullptr;
  // Created without WS_VISIBLE; Insert shows the frame once it has a pane and a title.
  if (!frame->CreateEx(WS_EX_TOOLWINDOW, PaneClass(), "",
                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, rcScreen, owner, 0))
    return nullptr;
  CRect client;
  frame->GetClientRect(&client);
  if (!c->CreateEx(0, PaneClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, frame.get(), 0)) {
    frame->DestroyWindow();
    return nullptr;
  }
  // From here on the container owns its frame, although as windows the container is the frame's
  // child. m_pFrame being set is what marks a container as floating.
  c->m_pFrame = std::move(frame);
  m_floating.push_back(std::move(c));
  return m_floating.back().get();
}

// Adds the pane as the last tab and selects it. The pane must not be in a container at this point:
// Detach it first, or it would be listed in two.
void CXTPDockingPaneManager::Insert(CXTPDockingPane* pPane, CXTPDockingPaneTabbedContainer* pContainer) {
  pContainer->m_panes.push_back(pPane);
  pPane->m_pContainer = pContainer;
  pPane->m_bWasFloating = pContainer->m_pFrame != nullptr;
  pContainer->m_pSelected = pPane;
  if (pContainer->m_pFrame) {
    pContainer->m_pFrame->SetWindowText(pPane->m_strTitle);
    // SW_SHOWNA shows the frame without taking the activation from the window in use.
    if (!pContainer->m_pFrame->IsWindowVisible()) pContainer->m_pFrame->ShowWindow(SW_SHOWNA);
  }
  pContainer->Place();
  pContainer->Invalidate();
}

// Takes the pane out of its container, which may be left empty. Callers therefore save the
// container's pointer first and pass it to RemoveIfEmpty afterwards; a closed pane is left as it
// is.
void CXTPDockingPaneManager::Detach(CXTPDockingPane* pPane) {
  CXTPDockingPaneTabbedContainer* c = pPane->m_pContainer;
  if (!c) return;
  auto& v = c->m_panes;
  const auto it = std::find(v.begin(), v.end(), pPane);
  const std::size_t at = static_cast<std::size_t>(it - v.begin());
  if (it != v.end()) v.erase(it);
  // The tab that moves into the gap is selected, or the last one if there is none: from A, B, C,
  // taking out B selects C and taking out C selects B.
  if (c->m_pSelected == pPane) c->m_pSelected = v.empty() ? nullptr : v[std::min(at, v.size() - 1)];
  pPane->m_pContainer = nullptr;
  if (CWnd* child = pPane->GetChild()) {
    child->ShowWindow(SW_HIDE);
    // The child moves to the manager because destroying the container's window would destroy its
    // child windows too.
    child->SetParent(this);
  }
  if (c->m_pFrame && c->m_pSelected) c->m_pFrame->SetWindowText(c->m_pSelected->m_strTitle);
  c->Place();
  if (c->GetSafeHwnd()) c->Invalidate();
}

// Ends a container that has lost its last pane. It leaves the list at once, so layout and lookups
// no longer see it, but its object is parked in m_dead: the call may come from one of that
// container's own message handlers.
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
      // Deleting waits for a posted message, which is normally handled after the current handlers
      // have returned.
      if (GetSafeHwnd()) PostMessage(kMsgCollect);
      return;
    }
  }
}

LRESULT CXTPDockingPaneManager::OnCollect(WPARAM, LPARAM) {
  // A handler that runs a message loop of its own can have this message delivered while it is
  // still on the stack. The count made by Guarded shows that, and deletion is then put off.
  if (m_nInside > 0)
    m_bCollectDue = TRUE;  // once the handlers running now are done
  else
    m_dead.clear();
  return 0;
}

// Runs the messages of containers and floating frames while counting how deep they are nested, so
// that OnCollect knows whether one of these objects is still in use. pWnd must be of one of those
// two classes, as the second cast is unchecked.
LRESULT CXTPDockingPaneManager::Guarded(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ++m_nInside;
  LRESULT r;
  if (auto* frame = dynamic_cast<CXTPDockingPaneMiniWnd*>(pWnd))
    r = frame->BaseWindowProc(message, wParam, lParam);
  else
    r = static_cast<CXTPDockingPaneTabbedContainer*>(pWnd)->BaseWindowProc(message, wParam, lParam);
  // The outermost handler asks for the delayed collection again. It posts and does not delete
  // here, since pWnd itself may be in m_dead and its WindowProc has yet to return.
  if (--m_nInside == 0 && m_bCollectDue) {
    m_bCollectDue = FALSE;
    if (GetSafeHwnd()) PostMessage(kMsgCollect);
  }
  return r;
}

LRESULT CXTPDockingPaneTabbedContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pManager->Guarded(this, message, wParam, lParam);
}

// Stores where the pane is, so that it can come back there after floating or closing. It reads the
// present container and so must run before Detach. A floating pane updates only its rectangle and
// a docked one only its side, size and index; the other half keeps its last values.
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
    for (std::size_t i = 0; i < m_docked.size(); ++i)
      if (m_docked[i].get() == c) pPane->m_nDockIndex = static_cast<int>(i);
  }
}

// The last match in docking order, which is the innermost strip on that side.
CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::LastDockedAt(XTPDockingPaneDirection direction) const {
  CXTPDockingPaneTabbedContainer* there = nullptr;
  for (const auto& c : m_docked)
    if (c->m_direction == direction) there = c.get();
  return there;
}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::NewDockedBack(const CXTPDockingPane* pPane) {
  std::size_t index = m_docked.size();
  // The list may have shrunk since the index was stored, hence the limit; a negative index means
  // none is stored, and the pane goes to the end.
  if (pPane->m_nDockIndex >= 0) index = std::min(index, static_cast<std::size_t>(pPane->m_nDockIndex));
  // The container that takes the rest of the client area keeps it: one
  // that came last would take what is left after it, a strip or nothing.
  if (m_bHideClient && !m_docked.empty()) index = std::min(index, m_docked.size() - 1);
  return NewDockedAt(pPane->m_direction, UsableDockSize(pPane, pPane->m_nDockSize), index);
}

// A stored size below the least is not raised to that minimum but replaced by the size the pane
// was created with, if that is larger.
int CXTPDockingPaneManager::UsableDockSize(const CXTPDockingPane* pPane, int size) {
  constexpr int kLeast = CXTPDockingPaneTabbedContainer::kMinSize;
  return size >= kLeast ? size : std::max(pPane->m_nCreatedSize, kLeast);
}

// Only one extent of rc counts: its width for left and right, its height for top and bottom. A
// neighbour that is closed or floating is ignored and the new strip goes to the end. Null when the
// manager has no window or the id is taken.
CXTPDockingPane* CXTPDockingPaneManager::CreatePane(UINT nID, CRect rc, XTPDockingPaneDirection direction,
                                                    CXTPDockingPane* pNeighbour) {
  if (!GetSafeHwnd() || FindPane(nID)) return nullptr;
  const bool horz = direction == xtpPaneDockLeft || direction == xtpPaneDockRight;
  CXTPDockingPaneTabbedContainer* after = pNeighbour && pNeighbour->m_pContainer && !pNeighbour->m_pContainer->m_pFrame
                                              ? pNeighbour->m_pContainer
                                              : nullptr;
  // Never below the least size, as a pane that comes back.
  const int size = std::max<int>(horz ? rc.Width() : rc.Height(), CXTPDockingPaneTabbedContainer::kMinSize);
  CXTPDockingPaneTabbedContainer* c = NewDocked(direction, size, after);
  if (!c) return nullptr;
  const auto before = VisiblePanes();
  CXTPDockingPane* p = CreatePaneObject(nID);
  if (!p) {
    // The container was made first and holds nothing yet, so it must be removed again.
    RemoveIfEmpty(c);
    return nullptr;
  }
  p->m_pManager = this;
  p->m_nID = nID;
  // m_panes owns the object from here until DestroyPane or the manager's end.
  m_panes.emplace_back(p);
  p->m_direction = direction;
  p->m_nDockSize = p->m_nCreatedSize = c->m_nSize;
  Insert(p, c);
  // Run after Insert, since the docking index is read from the container the pane is in.
  Remember(p);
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

// Docked containers come first, in docking order, then the floating ones.
std::vector<CXTPDockingPaneTabbedContainer*> CXTPDockingPaneManager::GetContainers() const {
  std::vector<CXTPDockingPaneTabbedContainer*> v;
  for (const auto& c : m_docked) v.push_back(c.get());
  for (const auto& c : m_floating) v.push_back(c.get());
  return v;
}

// Deletes the pane for good. Unlike ClosePane it asks and tells the site nothing and does not look
// at xtpPaneNoCloseable. It also takes closed panes, as Detach and RemoveIfEmpty both accept a
// missing container.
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
  // Not null here: the test above has turned closed panes away, and those are the ones without a
  // container.
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  if (old->m_pFrame && old->m_panes.size() == 1) {
    old->m_pFrame->MoveWindow(rcScreen);  // already floating alone: only moved
    return TRUE;
  }
  if (!Announce(xtpPaneActionFloating, pPane, nullptr)) return FALSE;
  const auto before = VisiblePanes();
  Remember(pPane);
  // Made before the pane is taken out, so a failure leaves the pane where it was.
  CXTPDockingPaneTabbedContainer* c = NewFloating(rcScreen);
  if (!c) return FALSE;
  Detach(pPane);
  Insert(pPane, c);
  // Read back from the frame, as NewFloating may have enlarged the rectangle asked for.
  pPane->m_rcFloat = pPane->GetPaneWindowRect();
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

BOOL CXTPDockingPaneManager::DockPane(CXTPDockingPane* pPane, XTPDockingPaneDirection direction) {
  if (!pPane || pPane->IsClosed() || (pPane->m_dwOptions & xtpPaneNoDockable)) return FALSE;
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  // A pane alone in a strip on that side has nothing to gain, so the site is not asked. One that
  // shares its strip gets a strip of its own.
  if (!old->m_pFrame && old->m_panes.size() == 1 && old->m_direction == direction) return FALSE;
  if (!Announce(xtpPaneActionDocking, pPane, nullptr)) return FALSE;
  return DockAt(pPane, direction, nullptr, FALSE);
}

// Compares addresses only, so it may be asked about a container that is already gone.
BOOL CXTPDockingPaneManager::Owns(const CXTPDockingPaneTabbedContainer* pContainer) const {
  auto in = [pContainer](const auto& list) {
    return std::any_of(list.begin(), list.end(), [pContainer](const auto& u) { return u.get() == pContainer; });
  };
  return pContainer && (in(m_docked) || in(m_floating));
}

// Does the docking without asking the site; callers announce it first. The new strip goes before
// or after pNeighbour, or to the end without one.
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
  // The size is the one Remember has just stored, or the last docked one for a floating pane. It
  // is used as width or height as the side requires, so a pane 200 wide on the left becomes 200
  // high at the top.
  CXTPDockingPaneTabbedContainer* c = NewDockedAt(direction, pPane->m_nDockSize, index);
  if (!c) return FALSE;
  Detach(pPane);
  Insert(pPane, c);
  pPane->m_direction = direction;
  // Only now, when the pane has left it; the index worked out above counts on the old container
  // still being in the list.
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

// Finds what a drop at this point would do and the rectangle to outline, without changing
// anything. A container under the point is tried first, then the client area. The kind stays
// "none" outside the manager or when no pane of the frame may dock.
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
  const std::vector<Strip> strips = DockedStrips(m_docked);
  // The selected pane's docked size stands for the whole group in the preview.
  const CXTPDockingPane* lead = pFloating->m_pSelected ? pFloating->m_pSelected : panes.front();
  // The room a new strip inserted at index would take, in screen coordinates.
  auto room = [&](std::size_t index, XTPDockingPaneDirection direction) {
    // Lays out a copy of the strips with the new one put in, using the same LayStrips as
    // RecalcLayout, so the preview also shows how the others would make room.
    std::vector<Strip> v = strips;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), Strip{direction, lead->m_nDockSize});
    CRect rest = all;
    CRect r = LayStrips(rest, v, m_bHideClient, m_nRestMin)[index];
    ClientToScreen(&r);
    return r;
  };
  XTP_DOCKINGPANE_DROP d;
  for (std::size_t i = 0; i < m_docked.size(); ++i) {
    CXTPDockingPaneTabbedContainer* c = m_docked[i].get();
    CRect r;
    c->GetWindowRect(&r);
    // Two coordinate systems are in use: local is in the container's, for its caption and tabs,
    // while pt and r are in the manager's.
    CPoint local = ptScreen;
    c->ScreenToClient(&local);
    ScreenToClient(&r);
    if (!r.PtInRect(pt)) continue;
    bool middle = false;
    const XTPDockingPaneDirection side = NearestSide(r, pt, &middle);
    d.pContainer = c;
    d.side = side;
    // The caption and the tabs mean joining the container even where they lie within a side band.
    if (middle || c->CaptionRect().PtInRect(local) || c->PaneAt(local) >= 0) {
      d.kind = xtpPaneDropTab;
      ClientToScreen(&r);
      d.rcScreen = r;
      return d;
    }
    // The outer side and the sides across put the new strip before this
    // one; the inner side puts it after, along the same side.
    d.kind = xtpPaneDropContainer;
    // For a container docked left at index i, a point near its right edge gives a left strip at i
    // + 1, and one near its top gives a top strip at i, which then spans over it.
    d.rcScreen = side == Opposite(c->m_direction) ? room(i + 1, c->m_direction) : room(i, side);
    return d.rcScreen.IsRectEmpty() ? none : d;
  }
  if (!m_rcClient.PtInRect(pt)) return none;
  bool middle = false;
  d.side = NearestSide(m_rcClient, pt, &middle);
  if (middle) return none;
  d.kind = xtpPaneDropClient;
  // At the end of the order, so the strip is cut from the client area and the docked ones keep
  // their outer places.
  d.rcScreen = room(strips.size(), d.side);
  return d.rcScreen.IsRectEmpty() ? none : d;
}

// Docks the panes of a floating frame at a place found by DropPlaceAt. Panes that may not dock, or
// that the site refuses, stay floating; TRUE means at least one was docked.
BOOL CXTPDockingPaneManager::DropPanes(CXTPDockingPaneTabbedContainer* pFloating, const XTP_DOCKINGPANE_DROP& place) {
  if (place.kind == xtpPaneDropNone || !Owns(pFloating) || !pFloating->m_pFrame) return FALSE;
  if (place.kind != xtpPaneDropClient && (!Owns(place.pContainer) || place.pContainer->m_pFrame)) return FALSE;
  // A copy, because the container's own list shrinks with each pane that leaves it.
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
    // Joining goes through AttachPane, which asks the site itself; the target's selected pane
    // stands for the container.
    if (place.kind == xtpPaneDropTab) {
      CXTPDockingPaneTabbedContainer* target = place.pContainer;
      ok = Owns(target) && !target->m_pFrame && target->m_pSelected && AttachPane(p, target->m_pSelected);
    } else if (first && owned(first) && first->m_pContainer && !first->m_pContainer->m_pFrame) {
      // One strip is made for the whole group; later panes become its tabs. If the first pane is
      // refused, the next one tries to open the strip.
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
  // Insert selects each pane it adds, so the one that was on show in the frame is selected again
  // at the end.
  if (first && owned(shown) && shown->m_pContainer && !shown->m_pContainer->m_pFrame) shown->Select();
  return first != nullptr;
}

void CXTPDockingPaneManager::ShowDropOutline(const CRect& rcScreen) {
  // An empty rectangle, as DropPlaceAt gives where nothing can be dropped, hides the outline but
  // keeps its window for the next call.
  if (rcScreen.IsRectEmpty()) {
    if (m_pOutline && m_pOutline->GetSafeHwnd() && m_pOutline->IsWindowVisible()) m_pOutline->ShowWindow(SW_HIDE);
    return;
  }
  if (!m_pOutline || !m_pOutline->GetSafeHwnd()) {
    auto outline = std::make_unique<CXTPDockingPaneDropOutline>(this);
    CWnd* owner = m_pSite ? m_pSite->GetTopLevelParent() : nullptr;
    // These styles keep the outline above the frames, without taking the activation and with mouse
    // input passing through to the windows below, so it does not disturb the drag.
    if (!outline->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT,
                           PaneClass(), "", WS_POPUP, rcScreen, owner, 0))
      return;
    ::SetLayeredWindowAttributes(outline->m_hWnd, kOutlineKey, 255, LWA_COLORKEY);
    m_pOutline = std::move(outline);
  }
  CRect now;
  m_pOutline->GetWindowRect(&now);
  // Moved only when the place has changed, as this may be called again for the same rectangle.
  if (now != rcScreen) m_pOutline->MoveWindow(rcScreen);
  if (!m_pOutline->IsWindowVisible()) m_pOutline->ShowWindow(SW_SHOWNA);
  m_pOutline->Invalidate();
}

// Makes pPane a tab of the container pTarget is in, docked or floating.
BOOL CXTPDockingPaneManager::AttachPane(CXTPDockingPane* pPane, CXTPDockingPane* pTarget) {
  if (!pPane || !pTarget || pPane == pTarget || pPane->IsClosed() || pTarget->IsClosed()) return FALSE;
  CXTPDockingPaneTabbedContainer* target = pTarget->m_pContainer;
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  if (target == old) return FALSE;
  // The target decides which option counts: joining a floating frame needs a pane that may float,
  // joining a strip one that may dock.
  if (pPane->m_dwOptions & (target->m_pFrame ? xtpPaneNoFloatable : xtpPaneNoDockable)) return FALSE;
  if (!Announce(xtpPaneActionAttaching, pPane, target)) return FALSE;
  const auto before = VisiblePanes();
  // The order is fixed: Remember and Detach need the old container, Insert needs a free pane, and
  // the old container is tested for emptiness only after the pane has left.
  Remember(pPane);
  Detach(pPane);
  Insert(pPane, target);
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

// The pane object stays in m_panes with its place remembered, so ShowPane can bring it back. The
// site is asked first, and told with XTP_DPN_CLOSEPANE once the layout is done.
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
    // A pane that has never floated starts as a frame over its present place.
    const CRect rc = pPane->m_rcFloat.IsRectEmpty() ? pPane->GetPaneWindowRect() : pPane->m_rcFloat;
    return FloatPane(pPane, rc);
  }
  if (pPane->m_dwOptions & xtpPaneNoDockable) return FALSE;
  // A pane coming back joins the innermost container on its old side as a tab; only if that side
  // is empty does it get a strip of its own.
  CXTPDockingPaneTabbedContainer* there = LastDockedAt(pPane->m_direction);
  if (!Announce(xtpPaneActionDocking, pPane, there)) return FALSE;
  const auto before = VisiblePanes();
  CXTPDockingPaneTabbedContainer* old = pPane->m_pContainer;
  Remember(pPane);
  CXTPDockingPaneTabbedContainer* c = there ? there : NewDockedBack(pPane);
  // Nothing has been moved yet, so the pane simply goes on floating.
  if (!c) return FALSE;
  Detach(pPane);
  Insert(pPane, c);
  RemoveIfEmpty(old);
  RecalcLayout();
  AnnounceShown(before);
  return TRUE;
}

CXTPDockingPane* CXTPDockingPaneManager::ShowPane(UINT nID) { return ShowPane(FindPane(nID)); }

// An open pane is only selected. A closed one goes back to where Remember last saw it, and the
// site learns of it through AnnounceShown but is not asked beforehand.
CXTPDockingPane* CXTPDockingPaneManager::ShowPane(CXTPDockingPane* pPane) {
  if (!pPane) return nullptr;
  if (!pPane->IsClosed()) {
    pPane->Select();
    return pPane;
  }
  const auto before = VisiblePanes();
  CXTPDockingPaneTabbedContainer* c = nullptr;
  // Insert follows without a Detach, since a closed pane is in no container.
  if (pPane->m_bWasFloating)
    c = NewFloating(pPane->m_rcFloat);
  else if (!(c = LastDockedAt(pPane->m_direction)))
    c = NewDockedBack(pPane);
  if (!c) return nullptr;
  Insert(pPane, c);
  RecalcLayout();
  AnnounceShown(before);
  return pPane;
}

// While the client area is hidden, the last docked container takes its room.
void CXTPDockingPaneManager::HideClient(BOOL bHide) {
  m_bHideClient = bHide;
  RecalcLayout();
}

void CXTPDockingPaneManager::SetRestMinSize(int nSize) {
  // Never below a container's least size, because the last strip has to fit into this rest.
  m_nRestMin = std::max<int>(nSize, CXTPDockingPaneTabbedContainer::kMinSize);
  RecalcLayout();
}

// The reverse of ShownSizes: finds the size a container must ask for in order to show the given
// one. A container that is not docked gets its size back unchanged.
int CXTPDockingPaneManager::SizeToShow(CXTPDockingPaneTabbedContainer* pContainer, int size) {
  std::size_t at = m_docked.size();
  for (std::size_t i = 0; i < m_docked.size(); ++i)
    if (m_docked[i].get() == pContainer) at = i;
  if (at == m_docked.size() || !GetSafeHwnd()) return size;
  CRect rc;
  GetClientRect(&rc);
  std::vector<Strip> strips = DockedStrips(m_docked);
  if (m_bHideClient && at + 1 < m_docked.size()) {
    // The others along the axis hold what they show; the dragged one gets
    // what the rest can spare above its least size.
    const std::vector<int> now = ShownSizes(rc, strips, true, m_nRestMin);
    const bool horz = Horizontal(strips[at].direction);
    // In a width of 1000 with a least rest of 200 and another strip showing 300, 500 can be
    // spared: a wish for 600 is cut to 500.
    long spare = static_cast<long>(horz ? rc.Width() : rc.Height()) - m_nRestMin;
    for (std::size_t i = 0; i + 1 < m_docked.size(); ++i) {
      if (i == at || Horizontal(strips[i].direction) != horz) continue;
      // This changes the other containers: each now asks for exactly what it shows, so dragging
      // one border does not make the others grow or shrink in proportion.
      if (m_docked[i]->GetDockSize() != now[i]) m_docked[i]->Ask(now[i]);
      spare -= now[i];
    }
    return static_cast<int>(std::max<long>(CXTPDockingPaneTabbedContainer::kMinSize, std::min<long>(size, spare)));
  }
  auto shown = [&](int asked) {
    strips[at].size = asked;
    return ShownSizes(rc, strips, m_bHideClient, m_nRestMin)[at];
  };
  // The least size asked that shows size, or the most the room shows.
  constexpr int kMostAsked = 32767;
  // Trying the largest request shows how far the strip can get, so a wish beyond that does not
  // send the search past the end.
  const int want = std::min(size, shown(kMostAsked));
  // A strip never shows more than it asks, so the search can start at want. It relies on the shown
  // size not falling as the request grows. With a room of 400, another strip asking 300 and 200
  // wanted for the first one, it ends at 300: 300 * 400 / 600 is 200.
  int lo = std::max(0, want), hi = kMostAsked;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (shown(mid) >= want)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Has to follow every change to m_docked or to the sizes asked for; it does nothing before the
// window exists.
void CXTPDockingPaneManager::RecalcLayout() {
  if (!GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  const std::vector<Strip> strips = DockedStrips(m_docked);
  const std::vector<CRect> rects = LayStrips(rc, strips, m_bHideClient, m_nRestMin);
  for (std::size_t i = 0; i < m_docked.size(); ++i) {
    CXTPDockingPaneTabbedContainer* c = m_docked[i].get();
    const CRect& r = rects[i];
    CRect now;
    c->GetWindowRect(&now);
    ScreenToClient(&now);
    // A container whose rectangle stays the same gets no size message, yet its tabs may have
    // changed, so its contents are placed directly.
    if (now != r)
      c->MoveWindow(r);
    else
      c->Place();
  }
  // What the strips left over; OnPaint fills it and DropPlaceAt tests drops against it.
  m_rcClient = rc;
  Invalidate();
}

void CXTPDockingPaneManager::RedrawPanes() {
  for (auto* c : GetContainers()) {
    // The contents are placed first, so that the repaint of the container and its children finds
    // them in position.
    c->Place();
    c->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

// OnPaint fills the room the strips leave, and the containers paint the rest, so nothing needs
// erasing.
BOOL CXTPDockingPaneManager::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPDockingPaneManager::OnPaint() {
  CPaintDC dc(this);
  dc.FillSolidRect(m_rcClient, m_clrFace);
}

void CXTPDockingPaneManager::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}


/*
 * Extends the status bar with per-pane colours, alignment, visibility, clickable panes and
 * tooltips. The base data lives in m_panes, while m_items holds one extra object per pane, matched
 * purely by position; Sync and the insert and remove methods keep the two lists in step. A pane
 * object finds its own index and forwards text, style and width calls to the bar. Mouse messages
 * pass through WindowProc, which refreshes the tooltip list before relaying them, and a button
 * release is hit-tested and sent to the owner as a command.
 */
#include "xtp/XTPStatusBar.h"

#include <algorithm>

#include "mfc/afxctl_scroll.h"

namespace {
COLORREF Or(COLORREF c, COLORREF fallback) { return c == CLR_DEFAULT ? fallback : c; }
}  // namespace

// ---- panes ----

int CXTPStatusBarPane::GetIndex() const {
  // The index is searched for on each call instead of stored, so it stays right after panes are
  // inserted or removed before this one.
  const auto& v = m_pBar->m_items;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return static_cast<int>(i);
  return -1;
}

UINT CXTPStatusBarPane::GetID() const { return m_pBar->GetItemID(GetIndex()); }
CString CXTPStatusBarPane::GetText() const { return m_pBar->GetPaneText(GetIndex()); }
void CXTPStatusBarPane::SetText(LPCTSTR lpszText) { m_pBar->SetPaneText(GetIndex(), lpszText); }
UINT CXTPStatusBarPane::GetStyle() const { return m_pBar->GetPaneStyle(GetIndex()); }
void CXTPStatusBarPane::SetStyle(UINT nStyle) { m_pBar->SetPaneStyle(GetIndex(), nStyle); }

int CXTPStatusBarPane::GetWidth() const {
  UINT id, style;
  int cx;
  m_pBar->GetPaneInfo(GetIndex(), id, style, cx);
  return cx;
}

void CXTPStatusBarPane::SetWidth(int cx) {
  UINT id, style;
  int old;
  // SetPaneInfo writes ID, style and width together, so the first two are read and passed back
  // unchanged.
  m_pBar->GetPaneInfo(GetIndex(), id, style, old);
  m_pBar->SetPaneInfo(GetIndex(), id, style, cx);
}

void CXTPStatusBarPane::Redraw() const {
  if (m_pBar->GetSafeHwnd()) m_pBar->Invalidate();
}

void CXTPStatusBarPane::SetTextColor(COLORREF clr) {
  m_clrText = clr;
  Redraw();
}

void CXTPStatusBarPane::SetBackgroundColor(COLORREF clr) {
  m_clrBack = clr;
  Redraw();
}

void CXTPStatusBarPane::SetTextAlignment(UINT nAlign) {
  // Bits other than centre and right are dropped; with neither set the text is left-aligned, since
  // DT_LEFT is 0.
  m_nAlign = nAlign & (DT_CENTER | DT_RIGHT);
  Redraw();
}

void CXTPStatusBarPane::SetVisible(BOOL bVisible) {
  m_bVisible = bVisible;
  Redraw();
}

// ---- the bar ----

BEGIN_MESSAGE_MAP(CXTPStatusBar, CStatusBar)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CXTPStatusBar::CXTPStatusBar() = default;
CXTPStatusBar::~CXTPStatusBar() {
  if (m_pTips && m_pTips->GetSafeHwnd()) m_pTips->DestroyWindow();
}

// Matches the number of pane objects to m_panes by adding or dropping at the end. It can't tell
// which pane was inserted or removed in the middle, so code that does that must edit m_items
// itself. It is const because const lookups call it too.
void CXTPStatusBar::Sync() const {
  const int n = static_cast<int>(m_panes.GetSize());
  while (static_cast<int>(m_items.size()) < n)
    m_items.emplace_back(new CXTPStatusBarPane(const_cast<CXTPStatusBar*>(this)));
  if (static_cast<int>(m_items.size()) > n) m_items.resize(static_cast<std::size_t>(n));
}

BOOL CXTPStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  // Old pane objects go first so that their colours and tips don't carry over to the new panes.
  // Pointers obtained earlier from GetPane are invalid after this.
  m_items.clear();
  const BOOL ok = CStatusBar::SetIndicators(lpIDArray, nIDCount);
  Sync();
  return ok;
}

// Measures on a memory DC, so it works before the bar has a window. The old font goes back in
// before the DC is destroyed.
int CXTPStatusBar::TextWidth(LPCTSTR lpszText) const {
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) return 0;
  CFont* old = dc.SelectObject(CFont::FromHandle(DrawFont()));
  const int cx = lpszText && *lpszText ? dc.GetTextExtent(CString(lpszText)).cx : 0;
  dc.SelectObject(old);
  return cx;
}

CXTPStatusBarPane* CXTPStatusBar::AddIndicator(UINT nID, int nIndex) {
  // Separators may repeat, but another ID must be unique because panes are looked up by it.
  if (nID != ID_SEPARATOR && FindPane(nID)) return nullptr;
  const int n = static_cast<int>(m_panes.GetSize());
  // An index out of range appends: with three panes, -1 and 9 both become 3.
  if (nIndex < 0 || nIndex > n) nIndex = n;
  Pane p{};
  p.id = nID;
  p.style = SBPS_NORMAL;
  if (nID != ID_SEPARATOR) p.text.LoadString(nID);
  p.cx = TextWidth(p.text);
  m_panes.InsertAt(nIndex, p);
  m_nCount = static_cast<int>(m_panes.GetSize());
  // The object goes in at the same position as the pane; leaving it to Sync would append it and
  // shift the attributes of later panes.
  auto it = m_items.insert(m_items.begin() + nIndex, std::unique_ptr<CXTPStatusBarPane>(new CXTPStatusBarPane(this)));
  if (m_hWnd) Invalidate();
  return it->get();
}

BOOL CXTPStatusBar::RemoveIndicator(UINT nID) {
  const int i = CommandToIndex(nID);
  if (i < 0) return FALSE;
  m_panes.RemoveAt(i);
  m_nCount = static_cast<int>(m_panes.GetSize());
  // Destroys the pane object, so pointers to it must not be used afterwards.
  m_items.erase(m_items.begin() + i);
  if (m_hWnd) Invalidate();
  return TRUE;
}

void CXTPStatusBar::RemoveAll() { SetIndicators(nullptr, 0); }

CXTPStatusBarPane* CXTPStatusBar::GetPane(int nIndex) const {
  Sync();
  return nIndex >= 0 && nIndex < GetPaneCount() ? m_items[static_cast<std::size_t>(nIndex)].get() : nullptr;
}

CXTPStatusBarPane* CXTPStatusBar::FindPane(UINT nID) const { return GetPane(CommandToIndex(nID)); }

void CXTPStatusBar::SetBarColors(COLORREF clrBack, COLORREF clrText, COLORREF clrBorder) {
  m_clrBack = clrBack;
  m_clrText = clrText;
  m_clrBorder = clrBorder;
  if (m_hWnd) Invalidate();
}

BOOL CXTPStatusBar::IsPaneShown(int nIndex) const {
  Sync();
  // The index is not checked here; callers must pass one that exists.
  return m_items[static_cast<std::size_t>(nIndex)]->m_bVisible;
}

int CXTPStatusBar::HitTest(CPoint point) const {
  CArray<CRect, const CRect&> rects;
  Layout(rects);
  for (int i = 0; i < rects.GetSize(); ++i)
    if (rects[i].PtInRect(point)) return i;
  return -1;
}

void CXTPStatusBar::DoPaint(CDC* pDC) {
  if (m_clrBack != CLR_DEFAULT) {
    CRect client;
    GetClientRect(&client);
    // The fill has to precede the base painting, or it would cover the panes.
    pDC->FillSolidRect(client, m_clrBack);
  }
  CStatusBar::DoPaint(pDC);
}

void CXTPStatusBar::DrawPaneEntry(CDC* pDC, int nIndex, CRect rcItem) {
  const UINT style = m_panes[nIndex].style;
  const CXTPStatusBarPane& x = *m_items[static_cast<std::size_t>(nIndex)];
  if (x.m_clrBack != CLR_DEFAULT) pDC->FillSolidRect(rcItem, x.m_clrBack);
  if (!(style & SBPS_NOBORDERS)) {
    if (m_clrBorder != CLR_DEFAULT) {
      CBrush b(m_clrBorder);
      pDC->FrameRect(rcItem, &b);
    } else {
      DrawPaneEdge(pDC, rcItem, style);
    }
  }
  // Grey wins for a disabled pane. Otherwise the pane's colour is tried first, then the bar's,
  // then the system's, with CLR_DEFAULT meaning unset.
  const COLORREF text = (style & SBPS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT)
                                                : Or(x.m_clrText, Or(m_clrText, ::GetSysColor(COLOR_BTNTEXT)));
  DrawPaneContent(pDC, nIndex, rcItem, TRUE, text, x.m_nAlign);
}

void CXTPStatusBar::OnPaneClick(int nIndex) {
  CXTPStatusBarPane* p = GetPane(nIndex);
  if (!p || !p->m_bButton || (GetPaneStyle(nIndex) & SBPS_DISABLED)) return;
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
  // Sent in the form of a button click, so the owner can handle it as an ordinary command with the
  // pane's ID.
  if (owner)
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(GetItemID(nIndex), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CXTPStatusBar::OnLButtonUp(UINT nFlags, CPoint point) {
  const int i = HitTest(point);
  if (i >= 0) OnPaneClick(i);
  CStatusBar::OnLButtonUp(nFlags, point);
}

// ---- pane tips ----

BOOL CXTPStatusBar::SyncTips() {
  if (!GetSafeHwnd()) return FALSE;
  Sync();
  std::vector<CRect> rects(m_items.size());
  for (std::size_t i = 0; i < rects.size(); ++i) GetItemRect(static_cast<int>(i), &rects[i]);
  std::vector<TipTool> want(m_items.size());
  bool any = false;
  for (std::size_t i = 0; i < m_items.size() && i < rects.size(); ++i) {
    // Panes without a tip keep an empty slot, so slot numbers still equal pane indexes.
    if (!m_items[i]->m_bVisible || rects[i].IsRectEmpty() || m_items[i]->m_strTooltip.IsEmpty()) continue;
    want[i] = TipTool{rects[i], m_items[i]->m_strTooltip};
    any = true;
  }
  if (!m_pTips) {
    // The tooltip window is created when the first tip is needed, not before.
    if (!any) return FALSE;
    auto tips = std::make_unique<CToolTipCtrl>();
    if (!tips->Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) return FALSE;
    m_pTips = std::move(tips);
    m_tipTools.clear();
  }
  auto same = [](const TipTool& a, const TipTool& b) { return a.rect == b.rect && a.text.str() == b.text.str(); };
  // This runs for each relayed mouse message, so the tools are replaced just when a rectangle or
  // text differs; otherwise the control is left undisturbed.
  const bool changed = want.size() != m_tipTools.size() || !std::equal(want.begin(), want.end(), m_tipTools.begin(), same);
  if (changed) {
    // Tool IDs are the pane index plus one, because MFC doesn't accept 0 as the ID of a
    // rectangular tool.
    for (std::size_t i = 0; i < m_tipTools.size(); ++i)
      if (!m_tipTools[i].text.IsEmpty()) m_pTips->DelTool(this, i + 1);
    for (std::size_t i = 0; i < want.size(); ++i)
      if (!want[i].text.IsEmpty()) m_pTips->AddTool(this, want[i].text, &want[i].rect, i + 1);
    m_tipTools = std::move(want);
  }
  return TRUE;
}

void CXTPStatusBar::RelayTip(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!SyncTips() || !m_pTips->GetSafeHwnd()) return;
  // Windows cancels leave tracking once it posts WM_MOUSELEAVE, so it is requested again on the
  // next move.
  if (message == WM_MOUSEMOVE && !m_bTrackingLeave) {
    TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    m_bTrackingLeave = ::TrackMouseEvent(&t);
  }
  MSG m{};
  m.hwnd = m_hWnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(::GetMessageTime());
  const DWORD pos = ::GetMessagePos();
  // The casts to short keep the sign on monitors left of or above the primary one: 0xFFF6 becomes
  // -10, not 65526.
  m.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  m_pTips->RelayEvent(&m);
}

LRESULT CXTPStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSELEAVE) {
    // Off the bar: a move to no pane at all hides the tip and stops its wait.
    m_bTrackingLeave = FALSE;
    if (m_pTips) RelayTip(WM_MOUSEMOVE, 0, MAKELPARAM(-32000, -32000));
  } else if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) {
    RelayTip(message, wParam, lParam);
  } else if (message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN) {
    if (m_pTips) RelayTip(message, wParam, lParam);
  } else if (message == WM_DESTROY && m_pTips) {
    // Clearing the tool list and tracking flag as well lets a bar whose window is created again
    // start afresh.
    if (m_pTips->GetSafeHwnd()) m_pTips->DestroyWindow();
    m_pTips.reset();
    m_tipTools.clear();
    m_bTrackingLeave = FALSE;
  }
  return CStatusBar::WindowProc(message, wParam, lParam);
}

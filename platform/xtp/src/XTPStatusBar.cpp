#include "xtp/XTPStatusBar.h"

#include <algorithm>

#include "mfc/afxctl_scroll.h"

namespace {
COLORREF Or(COLORREF c, COLORREF fallback) { return c == CLR_DEFAULT ? fallback : c; }
}  // namespace

// ---- panes ----

int CXTPStatusBarPane::GetIndex() const {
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

void CXTPStatusBar::Sync() const {
  const int n = static_cast<int>(m_panes.GetSize());
  while (static_cast<int>(m_items.size()) < n)
    m_items.emplace_back(new CXTPStatusBarPane(const_cast<CXTPStatusBar*>(this)));
  if (static_cast<int>(m_items.size()) > n) m_items.resize(static_cast<std::size_t>(n));
}

BOOL CXTPStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  m_items.clear();
  const BOOL ok = CStatusBar::SetIndicators(lpIDArray, nIDCount);
  Sync();
  return ok;
}

int CXTPStatusBar::TextWidth(LPCTSTR lpszText) const {
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) return 0;
  CFont* old = dc.SelectObject(CFont::FromHandle(DrawFont()));
  const int cx = lpszText && *lpszText ? dc.GetTextExtent(CString(lpszText)).cx : 0;
  dc.SelectObject(old);
  return cx;
}

CXTPStatusBarPane* CXTPStatusBar::AddIndicator(UINT nID, int nIndex) {
  if (nID != ID_SEPARATOR && FindPane(nID)) return nullptr;
  const int n = static_cast<int>(m_panes.GetSize());
  if (nIndex < 0 || nIndex > n) nIndex = n;
  Pane p{};
  p.id = nID;
  p.style = SBPS_NORMAL;
  if (nID != ID_SEPARATOR) p.text.LoadString(nID);
  p.cx = TextWidth(p.text);
  m_panes.InsertAt(nIndex, p);
  m_nCount = static_cast<int>(m_panes.GetSize());
  auto it = m_items.insert(m_items.begin() + nIndex, std::unique_ptr<CXTPStatusBarPane>(new CXTPStatusBarPane(this)));
  if (m_hWnd) Invalidate();
  return it->get();
}

BOOL CXTPStatusBar::RemoveIndicator(UINT nID) {
  const int i = CommandToIndex(nID);
  if (i < 0) return FALSE;
  m_panes.RemoveAt(i);
  m_nCount = static_cast<int>(m_panes.GetSize());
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

void CXTPStatusBar::Rects(std::vector<CRect>& rects) const {
  Sync();
  rects.assign(m_items.size(), CRect(0, 0, 0, 0));
  CRect inside(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&inside);
  CalcInsideRect(inside, TRUE);
  const int n = GetPaneCount();
  int fixed = 0, stretch = 0, shown = 0;
  for (int i = 0; i < n; ++i) {
    if (!m_items[static_cast<std::size_t>(i)]->m_bVisible) continue;
    if (shown++) fixed += m_cxDefaultGap;
    if (m_panes[i].style & SBPS_STRETCH)
      ++stretch;
    else
      fixed += m_panes[i].cx + 2 * kInset;
  }
  int room = std::max(0, inside.Width() - fixed);
  int x = inside.left;
  for (int i = 0; i < n; ++i) {
    if (!m_items[static_cast<std::size_t>(i)]->m_bVisible) continue;
    int w = m_panes[i].cx + 2 * kInset;
    if (m_panes[i].style & SBPS_STRETCH) {
      w = stretch ? room / stretch : 0;
      room -= w;
      --stretch;
    }
    rects[static_cast<std::size_t>(i)] = CRect(x, inside.top, x + w, inside.bottom);
    x += w + m_cxDefaultGap;
  }
}

void CXTPStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  std::vector<CRect> rects;
  Rects(rects);
  *lpRect = nIndex >= 0 && nIndex < static_cast<int>(rects.size()) ? RECT(rects[static_cast<std::size_t>(nIndex)])
                                                                   : RECT{0, 0, 0, 0};
}

int CXTPStatusBar::HitTest(CPoint point) const {
  std::vector<CRect> rects;
  Rects(rects);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].PtInRect(point)) return static_cast<int>(i);
  return -1;
}

CSize CXTPStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CStatusBar::CalcFixedLayout(bStretch, bHorz);
  Sync();
  if (bStretch && bHorz) return size;
  // The own length counts the visible panes only.
  for (int i = 0; i < GetPaneCount(); ++i)
    if (!m_items[static_cast<std::size_t>(i)]->m_bVisible)
      size.cx -= m_panes[i].cx + 2 * kInset + (i ? m_cxDefaultGap : 0);
  return size;
}

void CXTPStatusBar::DoPaint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (m_clrBack != CLR_DEFAULT) pDC->FillSolidRect(client, m_clrBack);
  std::vector<CRect> rects;
  Rects(rects);
  CFont* old = pDC->SelectObject(CFont::FromHandle(DrawFont()));
  pDC->SetBkMode(TRANSPARENT);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (!rects[i].IsRectEmpty()) DrawPaneEntry(pDC, static_cast<int>(i), rects[i]);
  pDC->SelectObject(old);
}

void CXTPStatusBar::DrawPaneEntry(CDC* pDC, int nIndex, CRect rcItem) {
  const Pane& p = m_panes[nIndex];
  const CXTPStatusBarPane& x = *m_items[static_cast<std::size_t>(nIndex)];
  if (x.m_clrBack != CLR_DEFAULT) pDC->FillSolidRect(rcItem, x.m_clrBack);
  if (!(p.style & SBPS_NOBORDERS)) {
    if (m_clrBorder != CLR_DEFAULT) {
      CBrush b(m_clrBorder);
      pDC->FrameRect(rcItem, &b);
    } else {
      pDC->DrawEdge(&rcItem, (p.style & SBPS_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
  }
  if (p.style & SBPS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(nIndex);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = m_hWnd;
    dis.hDC = pDC->GetSafeHdc();
    dis.rcItem = rcItem;
    dis.itemData = reinterpret_cast<ULONG_PTR>(static_cast<LPCTSTR>(p.text));
    DrawItem(&dis);
    return;
  }
  if (p.text.IsEmpty()) return;
  const COLORREF text = (p.style & SBPS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT)
                                                  : Or(x.m_clrText, Or(m_clrText, ::GetSysColor(COLOR_BTNTEXT)));
  pDC->SetTextColor(text);
  CRect t = rcItem;
  t.DeflateRect(kInset, 1);
  pDC->DrawText(p.text, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | x.m_nAlign);
}

void CXTPStatusBar::OnPaneClick(int nIndex) {
  CXTPStatusBarPane* p = GetPane(nIndex);
  if (!p || !p->m_bButton || (GetPaneStyle(nIndex) & SBPS_DISABLED)) return;
  CWnd* owner = GetOwner();
  if (!owner) owner = GetParent();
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
  std::vector<CRect> rects;
  Rects(rects);
  std::vector<TipTool> want(m_items.size());
  bool any = false;
  for (std::size_t i = 0; i < m_items.size() && i < rects.size(); ++i) {
    if (!m_items[i]->m_bVisible || rects[i].IsRectEmpty() || m_items[i]->m_strTooltip.IsEmpty()) continue;
    want[i] = TipTool{rects[i], m_items[i]->m_strTooltip};
    any = true;
  }
  if (!m_pTips) {
    if (!any) return FALSE;
    auto tips = std::make_unique<CToolTipCtrl>();
    if (!tips->Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) return FALSE;
    m_pTips = std::move(tips);
    m_tipTools.clear();
  }
  auto same = [](const TipTool& a, const TipTool& b) { return a.rect == b.rect && a.text.str() == b.text.str(); };
  const bool changed = want.size() != m_tipTools.size() || !std::equal(want.begin(), want.end(), m_tipTools.begin(), same);
  if (changed) {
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
    if (m_pTips->GetSafeHwnd()) m_pTips->DestroyWindow();
    m_pTips.reset();
    m_tipTools.clear();
    m_bTrackingLeave = FALSE;
  }
  return CStatusBar::WindowProc(message, wParam, lParam);
}

/*
 * Shows a tree of captioned values as rows in two columns, with optional panels below for command
 * links and for help on the selected item. The grid owns the categories and each item owns its
 * children, while plain pointers lead back to the parent and the grid. Row positions are not
 * stored: painting, hit testing, scrolling and keys all work from the list of rows reachable
 * through open items. Changes to items or grid only invalidate the window, and the paint manager
 * then draws everything. Drawing also records where each command link lies, which mouse clicks
 * rely on.
 */
#include "xtp/XTPPropertyGrid.h"

#include <algorithm>

// ---- items ----

CXTPPropertyGridItem::CXTPPropertyGridItem(LPCTSTR lpszCaption, LPCTSTR lpszValue, CString* pBindString)
    : m_strCaption(lpszCaption ? lpszCaption : ""), m_pBindString(pBindString) {
  // A given value wins over the bound string's content. The bound string itself is not written
  // until SetValue.
  if (lpszValue)
    m_strValue = lpszValue;
  else if (pBindString)
    m_strValue = *pBindString;
}

CXTPPropertyGridItem::CXTPPropertyGridItem(UINT nID, LPCTSTR lpszValue, CString* pBindString)
    : CXTPPropertyGridItem(static_cast<LPCTSTR>(nullptr), lpszValue, pBindString) {
  m_nID = nID;
  // One number serves as both the item's id and the string resource of its caption.
  m_strCaption.LoadString(nID);
}

CXTPPropertyGridItem::~CXTPPropertyGridItem() {
  // Runs while the children still exist, so the grid can follow a selected descendant's parents up
  // to this item and drop the selection. Items already cut off from the grid skip this.
  if (m_pGrid) m_pGrid->Forget(this);
}

void CXTPPropertyGridItem::Changed() const {
  // Items may be filled in before the grid has a window; there is nothing to repaint then.
  if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->Invalidate(FALSE);
}

void CXTPPropertyGridItem::SetCaption(LPCTSTR lpszCaption) {
  m_strCaption = lpszCaption ? lpszCaption : "";
  Changed();
}

void CXTPPropertyGridItem::SetValue(CString strValue) {
  m_strValue = strValue;
  // The bound string is written through a stored pointer, so it must live as long as the item can
  // be changed.
  if (m_pBindString) *m_pBindString = strValue;
  Changed();
}

void CXTPPropertyGridItem::SetDescription(LPCTSTR lpszDescription) {
  m_strDescription = lpszDescription ? lpszDescription : "";
  Changed();
}

void CXTPPropertyGridItem::SetGrid(CXTPPropertyGrid* pGrid) {
  m_pGrid = pGrid;
  // The whole subtree must agree on its grid, as selection and repainting go through this pointer.
  for (auto& c : m_children) c->SetGrid(pGrid);
}

CXTPPropertyGridItem* CXTPPropertyGridItem::AddChildItem(CXTPPropertyGridItem* pItem) {
  // Null, the item itself, or an item that already has a parent is handed back without being
  // added, and its ownership does not change.
  if (!pItem || pItem == this || pItem->m_pParent) return pItem;
  // From here this item owns the child and destroys it with itself.
  m_children.emplace_back(pItem);
  pItem->m_pParent = this;
  // Brings along children that were added to the item before it joined the tree.
  pItem->SetGrid(m_pGrid);
  if (m_pGrid) m_pGrid->OnAddChildItem(this, pItem);
  return pItem;
}

// Checks itself, then its children depth first, folded or not. With a repeated id the first one
// met is returned.
CXTPPropertyGridItem* CXTPPropertyGridItem::FindItem(UINT nID) {
  if (m_nID == nID) return this;
  for (auto& c : m_children)
    if (CXTPPropertyGridItem* f = c->FindItem(nID)) return f;
  return nullptr;
}

int CXTPPropertyGridItem::GetIndent() const {
  // Counts the parents: 0 for a category, 1 for an item directly in it.
  int n = 0;
  for (const CXTPPropertyGridItem* p = m_pParent; p; p = p->m_pParent) ++n;
  return n;
}

void CXTPPropertyGridItem::Expand() {
  m_bExpanded = TRUE;
  Changed();
}

void CXTPPropertyGridItem::Collapse() {
  // Cleared before the selection moves, because SetSelectedItem scrolls by the list of visible
  // rows, and the children must be gone from it.
  m_bExpanded = FALSE;
  // A selection hidden inside goes up to this item.
  if (m_pGrid)
    for (CXTPPropertyGridItem* s = m_pGrid->m_pSelected ? m_pGrid->m_pSelected->m_pParent : nullptr; s;
         s = s->m_pParent)
      if (s == this) m_pGrid->SetSelectedItem(this);
  Changed();
}

void CXTPPropertyGridItem::Select() {
  if (m_pGrid) m_pGrid->SetSelectedItem(this);
}

BOOL CXTPPropertyGridItem::IsSelected() const { return m_pGrid && m_pGrid->m_pSelected == this; }

// ---- the paint manager ----

CXTPPropertyGridPaintManager::CXTPPropertyGridPaintManager(CXTPPropertyGrid* pGrid) : m_pGrid(pGrid) {}

CXTPPropertyGridPaintManager::~CXTPPropertyGridPaintManager() = default;

void CXTPPropertyGridPaintManager::RefreshMetrics() {
  m_clrFace = ::GetSysColor(COLOR_BTNFACE);
  m_clrShadow = ::GetSysColor(COLOR_3DSHADOW);
  m_clrHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
  m_clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_metrics.m_clrHelpBack = ::GetSysColor(COLOR_BTNFACE);
  m_metrics.m_clrHelpFore = ::GetSysColor(COLOR_BTNTEXT);
  m_metrics.m_clrLine = ::GetSysColor(COLOR_BTNFACE);
  m_metrics.m_clrFore = ::GetSysColor(COLOR_WINDOWTEXT);
  m_metrics.m_clrCategoryFore = ::GetSysColor(COLOR_GRAYTEXT);
  m_metrics.m_clrBack = ::GetSysColor(COLOR_WINDOW);
  m_metrics.m_clrReadOnlyFore = ::GetSysColor(COLOR_GRAYTEXT);
  // Asks the grid through WM_GETFONT, which OnGetFont answers with the handle last set. With no
  // window or no font set, the default GUI font is used.
  HFONT base = m_pGrid && m_pGrid->GetSafeHwnd() ? reinterpret_cast<HFONT>(m_pGrid->SendMessage(WM_GETFONT)) : nullptr;
  if (!base) base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  LOGFONT lf{};
  ::GetObject(base, sizeof lf, &lf);
  // The old fonts are released first so that the same CFont objects can take the new ones.
  m_metrics.m_fontNormal.DeleteObject();
  m_metrics.m_fontBold.DeleteObject();
  m_metrics.m_fontNormal.CreateFontIndirect(&lf);
  // Bold is the same font description with only the weight changed, so face and height match the
  // normal text.
  lf.lfWeight = FW_BOLD;
  m_metrics.m_fontBold.CreateFontIndirect(&lf);
}

void CXTPPropertyGridPaintManager::DrawPanelBorder(CDC* pDC, const CRect& rc) {
  CBrush b(m_clrShadow);
  pDC->FrameRect(rc, &b);
}

// A category takes the whole row with its fold mark; any other item is split into caption and
// value. Positions come from the row's rectangle and the splitter.
void CXTPPropertyGridPaintManager::DrawItem(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rc) {
  const CXTPPropertyGridItemMetrics& m = m_metrics;
  const int split = m_pGrid->GetSplitterPos();
  const BOOL selected = pItem->IsSelected();
  const int indent = 14 * pItem->GetIndent();
  if (pItem->IsCategory()) {
    pDC->FillSolidRect(rc, m.m_clrLine);
    // The open or fold mark: a box with a minus, plus a bar when folded.
    const CRect box(rc.left + 3, rc.CenterPoint().y - 4, rc.left + 12, rc.CenterPoint().y + 5);
    CBrush frame(m.m_clrCategoryFore);
    pDC->FrameRect(box, &frame);
    // The box is 9 pixels square, so an offset of 4 puts the line in its middle. The upright bar
    // below uses the same offset to make a plus.
    pDC->FillSolidRect(CRect(box.left + 2, box.top + 4, box.right - 2, box.top + 5), m.m_clrCategoryFore);
    if (!pItem->IsExpanded())
      pDC->FillSolidRect(CRect(box.left + 4, box.top + 2, box.left + 5, box.bottom - 2), m.m_clrCategoryFore);
    // The first 16 pixels stay free of the highlight so the mark remains visible. OnLButtonDown
    // uses the same 16 to recognise a click on it.
    CRect text(rc.left + 16, rc.top, rc.right, rc.bottom);
    if (selected) pDC->FillSolidRect(text, m_clrHighlight);
    pDC->SelectObject(const_cast<CFont*>(&m.m_fontBold));
    pDC->SetTextColor(selected ? m_clrHighlightText : m.m_clrCategoryFore);
    text.left += 2;
    pDC->DrawText(pItem->GetCaption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    return;
  }
  pDC->FillSolidRect(CRect(rc.left, rc.top, rc.left + 16, rc.bottom), m.m_clrLine);  // the margin
  CRect caption(rc.left + 16, rc.top, split, rc.bottom - 1);
  // Starts one pixel after the splitter and ends one above the row's bottom, leaving room for the
  // two grid lines filled below.
  CRect value(split + 1, rc.top, rc.right, rc.bottom - 1);
  pDC->FillSolidRect(caption, selected ? m_clrHighlight : m.m_clrBack);
  pDC->FillSolidRect(value, m.m_clrBack);
  pDC->FillSolidRect(CRect(rc.left + 16, rc.bottom - 1, rc.right, rc.bottom), m.m_clrLine);
  pDC->FillSolidRect(CRect(split, rc.top, split + 1, rc.bottom), m.m_clrLine);
  pDC->SelectObject(const_cast<CFont*>(&m.m_fontNormal));
  pDC->SetTextColor(selected ? m_clrHighlightText : m.m_clrFore);
  // Items directly in a category are at level 1 and should get no extra indent, so one step of 14
  // is taken off: level 1 gives 3, level 2 gives 17.
  caption.left += 3 + indent - 14;
  pDC->DrawText(pItem->GetCaption(), caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // Read-only greys the value alone, and selection colours the caption alone.
  pDC->SetTextColor(pItem->GetReadOnly() ? m.m_clrReadOnlyFore : m.m_clrFore);
  value.left += 3;
  pDC->DrawText(pItem->GetValue(), value, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

// Lays the links out from left to right and stores each rectangle in its verb for OnLButtonDown to
// test.
void CXTPPropertyGridPaintManager::DrawVerbs(CDC* pDC, CRect rc) {
  pDC->SelectObject(&m_metrics.m_fontNormal);
  pDC->SetTextColor(m_clrHighlight);
  int x = rc.left + 6;
  for (auto& v : m_pGrid->GetVerbs()) {
    CRect r(x, rc.top + 3, rc.right - 3, rc.bottom - 3);
    // This call only measures: it shrinks the rectangle to the text. Top and bottom are then set
    // back to the panel's height so the real call can centre vertically.
    pDC->DrawText(v.caption, r, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
    r.bottom = rc.bottom - 3;
    r.top = rc.top + 3;
    pDC->DrawText(v.caption, r, DT_SINGLELINE | DT_VCENTER);
    v.rc = r;
    // With the panel at left 0, a first link 50 wide spans 6 to 56 and the next one starts at 66.
    x = r.right + 10;
  }
}

// Covers the entire client area, background first, because OnEraseBkgnd leaves erasing to it.
void CXTPPropertyGridPaintManager::FillPropertyGrid(CDC* pDC) {
  CRect client;
  m_pGrid->GetClientRect(&client);
  pDC->FillSolidRect(client, m_clrFace);
  pDC->SetBkMode(TRANSPARENT);
  CFont* old = pDC->SelectObject(&m_metrics.m_fontNormal);
  const CRect view = m_pGrid->GetViewRect();
  pDC->FillSolidRect(view, m_metrics.m_clrBack);
  // The clip keeps partly visible rows out of the panels below. It has to be undone before those
  // panels are drawn, which RestoreDC does along with any font and colour the rows selected.
  pDC->SaveDC();
  pDC->IntersectClipRect(view);
  for (CXTPPropertyGridItem* item : m_pGrid->GetRows()) {
    const CRect r = m_pGrid->GetItemRect(item);
    // Rows run downwards, so the first one starting below the view ends the loop. Rows scrolled
    // off the top are cut by the clip.
    if (r.top >= view.bottom) break;
    DrawItem(pDC, item, r);
  }
  pDC->RestoreDC(-1);
  if (m_pGrid->IsHelpVisible()) {
    const CRect help = m_pGrid->GetHelpRect();
    pDC->FillSolidRect(help, m_metrics.m_clrHelpBack);
    DrawPanelBorder(pDC, help);
    if (CXTPPropertyGridItem* s = m_pGrid->GetSelectedItem()) {
      pDC->SetTextColor(m_metrics.m_clrHelpFore);
      pDC->SelectObject(&m_metrics.m_fontBold);
      CRect cap(help.left + 6, help.top + 3, help.right - 3, help.bottom - 3);
      pDC->DrawText(s->GetCaption(), cap, DT_SINGLELINE | DT_NOPREFIX);
      pDC->SelectObject(&m_metrics.m_fontNormal);
      if (!s->GetDescription().IsEmpty()) {
        const int h = pDC->GetTextExtent(s->GetCaption()).cy;
        // The description starts 6 pixels under the caption line and wraps inside the panel's
        // margins.
        CRect d(help.left + 6, help.top + 3 + h + 6, help.right - 3, help.bottom - 3);
        pDC->DrawText(s->GetDescription(), d, DT_WORDBREAK | DT_NOPREFIX);
      }
    }
  }
  if (m_pGrid->IsVerbsVisible()) {
    const CRect verbs = m_pGrid->GetVerbsRect();
    pDC->FillSolidRect(verbs, m_metrics.m_clrHelpBack);
    DrawPanelBorder(pDC, verbs);
    DrawVerbs(pDC, verbs);
  }
  // The paint manager's own font must not stay selected, since RefreshMetrics deletes and rebuilds
  // it.
  pDC->SelectObject(old);
}

// ---- the grid ----

BEGIN_MESSAGE_MAP(CXTPPropertyGrid, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_SETFONT, &CXTPPropertyGrid::OnSetFont)
ON_MESSAGE(WM_GETFONT, &CXTPPropertyGrid::OnGetFont)
END_MESSAGE_MAP()

CXTPPropertyGrid::CXTPPropertyGrid() : m_pOwn(std::make_unique<CXTPPropertyGridPaintManager>(this)) {
  // There is no window yet, so this settles on the default GUI font; Create refreshes again.
  m_pOwn->RefreshMetrics();
}

CXTPPropertyGrid::~CXTPPropertyGrid() {
  m_pSelected = nullptr;
  // The items are cut off from the grid before they are destroyed, so their destructors do not
  // call back into it.
  for (auto& c : m_categories) c->SetGrid(nullptr);
  m_categories.clear();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CXTPPropertyGrid::Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
  if (!CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "", dwStyle | WS_CHILD, rect, pParentWnd,
                nID))
    return FALSE;
  RefreshMetrics();
  return TRUE;
}

void CXTPPropertyGrid::Forget(CXTPPropertyGridItem* pItem) {
  // Walks up from the selection, so removing an ancestor of the selected item clears it as well as
  // removing the item itself.
  for (CXTPPropertyGridItem* s = m_pSelected; s; s = s->m_pParent)
    if (s == pItem) m_pSelected = nullptr;
}

void CXTPPropertyGrid::ResetContent() {
  m_pSelected = nullptr;
  // The old scroll position would point past the rows of a newly filled grid.
  m_nTopRow = 0;
  for (auto& c : m_categories) c->SetGrid(nullptr);
  m_categories.clear();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

CXTPPropertyGridItem* CXTPPropertyGrid::AddCategory(LPCTSTR lpszCaption) {
  auto* c = new CXTPPropertyGridItem(lpszCaption);
  c->m_bCategory = TRUE;
  // Categories start open, so items added to them show without a call to Expand.
  c->m_bExpanded = TRUE;
  c->SetGrid(this);
  m_categories.emplace_back(c);
  if (GetSafeHwnd()) Invalidate(FALSE);
  return c;
}

CXTPPropertyGridItem* CXTPPropertyGrid::AddCategory(UINT nID) {
  CString caption;
  caption.LoadString(nID);
  CXTPPropertyGridItem* c = AddCategory(caption);
  // The id is the caption's string resource number, which is what FindItem then looks for.
  c->SetID(nID);
  return c;
}

CXTPPropertyGridItem* CXTPPropertyGrid::FindItem(UINT nID) const {
  for (const auto& c : m_categories)
    if (CXTPPropertyGridItem* f = c->FindItem(nID)) return f;
  return nullptr;
}

std::vector<CXTPPropertyGridItem*> CXTPPropertyGrid::GetRows() const {
  std::vector<CXTPPropertyGridItem*> rows;
  // Depth first, into open items only.
  std::vector<CXTPPropertyGridItem*> stack;
  // Pushed in reverse because the last one pushed is taken first. With A open and holding a1 and
  // a2, followed by B, the rows come out as A, a1, a2, B.
  for (auto it = m_categories.rbegin(); it != m_categories.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    CXTPPropertyGridItem* i = stack.back();
    stack.pop_back();
    rows.push_back(i);
    // A folded item is itself a row, but nothing beneath it is.
    if (!i->m_bExpanded) continue;
    for (auto it = i->m_children.rbegin(); it != i->m_children.rend(); ++it) stack.push_back(it->get());
  }
  return rows;
}

void CXTPPropertyGrid::SetSelectedItem(CXTPPropertyGridItem* pItem) {
  // An item of another grid, or of none, is ignored. Null is accepted and clears the selection.
  if (pItem && pItem->m_pGrid != this) return;
  if (pItem == m_pSelected) return;
  m_pSelected = pItem;
  // Scrolls only; it does not open folded parents. An item inside one can be selected without
  // having a row.
  if (pItem) EnsureVisible(pItem);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::ShowHelp(BOOL bShow) {
  m_bHelpVisible = bShow;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::SetHelpHeight(int nHeight) {
  m_nHelpHeight = std::max(0, nHeight);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::AddVerb(LPCTSTR lpszCaption, UINT nID) {
  // The rectangle stays empty until the first paint fills it, so a new verb cannot be hit before
  // it has been drawn.
  m_verbs.push_back(Verb{lpszCaption ? lpszCaption : "", nID, CRect(0, 0, 0, 0)});
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::ClearVerbs() {
  m_verbs.clear();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::SetVerbsHeight(int nHeight) {
  m_nVerbsHeight = std::max(0, nHeight);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::SetItemHeight(int nHeight) {
  // At least 1, because the number of rows that fit is found by dividing by this height.
  m_nItemHeight = std::max(1, nHeight);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

int CXTPPropertyGrid::GetSplitterPos() const {
  CRect c;
  GetClientRect(&c);
  // The splitter is not stored: it is the middle of the client area and follows each resize.
  return c.left + c.Width() / 2;
}

CRect CXTPPropertyGrid::GetHelpRect() const {
  CRect c;
  GetClientRect(&c);
  // When hidden, an empty strip at the bottom edge is returned, so the areas above can still be
  // measured from its top.
  if (!m_bHelpVisible) return CRect(c.left, c.bottom, c.right, c.bottom);
  return CRect(c.left, std::max(c.top, c.bottom - m_nHelpHeight), c.right, c.bottom);
}

CRect CXTPPropertyGrid::GetVerbsRect() const {
  const CRect help = GetHelpRect();
  if (!IsVerbsVisible()) return CRect(help.left, help.top, help.right, help.top);
  // The areas stack upwards from the bottom with 3 pixel gaps. In a client 300 high with help 60
  // and verbs 20, help spans 240 to 300, verbs 217 to 237, and the view ends at 214.
  const int bottom = help.top - 3;
  CRect c;
  GetClientRect(&c);
  return CRect(help.left, std::max(c.top, bottom - m_nVerbsHeight), help.right, std::max(c.top, bottom));
}

CRect CXTPPropertyGrid::GetViewRect() const {
  CRect c;
  GetClientRect(&c);
  const CRect below = IsVerbsVisible() ? GetVerbsRect() : GetHelpRect();
  c.bottom = below.top - (m_bHelpVisible || IsVerbsVisible() ? 3 : 0);
  // In a window too low for its panels the view becomes empty rather than inverted.
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

CRect CXTPPropertyGrid::GetItemRect(const CXTPPropertyGridItem* pItem) const {
  const CRect view = GetViewRect();
  // Row 0 starts above the view once scrolled: with top row 2 and height 20 it lies 40 pixels
  // higher. An item that has no row gets an empty rectangle.
  int y = view.top - m_nTopRow * m_nItemHeight;
  for (CXTPPropertyGridItem* r : GetRows()) {
    if (r == pItem) return CRect(view.left, y, view.right, y + m_nItemHeight);
    y += m_nItemHeight;
  }
  return CRect(0, 0, 0, 0);
}

void CXTPPropertyGrid::SetTopIndex(int nRow) {
  const int rows = static_cast<int>(GetRows().size());
  const int fit = std::max(1, GetViewRect().Height() / m_nItemHeight);
  // The last page stays full: 30 rows with 10 fitting stop at top row 20. If everything fits, the
  // top is 0.
  const int top = std::clamp(nRow, 0, std::max(0, rows - fit));
  if (top == m_nTopRow) return;
  m_nTopRow = top;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::EnsureVisible(const CXTPPropertyGridItem* pItem) {
  const std::vector<CXTPPropertyGridItem*> rows = GetRows();
  const auto it = std::find(rows.begin(), rows.end(), pItem);
  if (it == rows.end()) return;
  const int i = static_cast<int>(it - rows.begin());
  // Counts whole rows only, and at least one, so a tiny view still scrolls to the item.
  const int fit = std::max(1, GetViewRect().Height() / m_nItemHeight);
  if (i < m_nTopRow)
    SetTopIndex(i);
  else if (i >= m_nTopRow + fit)
    SetTopIndex(i - fit + 1);
}

BOOL CXTPPropertyGrid::OnMouseWheel(UINT, short zDelta, CPoint) {
  SetTopIndex(m_nTopRow - zDelta / 40);  // three rows a notch
  return TRUE;
}

void CXTPPropertyGrid::SetCustomTheme(CXTPPropertyGridPaintManager* pPaintManager) {
  m_pCustom = pPaintManager;
  RefreshMetrics();
}

void CXTPPropertyGrid::RefreshMetrics() {
  GetPaintManager()->RefreshMetrics();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPPropertyGrid::OnAddChildItem(CXTPPropertyGridItem*, CXTPPropertyGridItem*) {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Reports the background as erased, since painting fills the whole client area; erasing first
// would flicker.
BOOL CXTPPropertyGrid::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPPropertyGrid::OnPaint() {
  CPaintDC dc(this);
  GetPaintManager()->FillPropertyGrid(&dc);
}

void CXTPPropertyGrid::OnLButtonDown(UINT nFlags, CPoint point) {
  // Takes the focus so that the arrow keys reach the grid after a click.
  if (GetSafeHwnd() && GetFocus() != this) SetFocus();
  for (const Verb& v : m_verbs) {
    // The stored rectangles date from the last paint, so the point must also lie in the verbs
    // panel as it is now.
    if (IsVerbsVisible() && v.rc.PtInRect(point) && GetVerbsRect().PtInRect(point)) {
      // Sent in the form of a menu command, with the verb's id and no control handle. The parent
      // may change the verbs while handling it, so the loop must not go on afterwards.
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(v.id, 0), 0);
      return;
    }
  }
  if (!GetViewRect().PtInRect(point)) return CWnd::OnLButtonDown(nFlags, point);
  for (CXTPPropertyGridItem* r : GetRows()) {
    const CRect rc = GetItemRect(r);
    if (!rc.PtInRect(point)) continue;
    // The mark of an item with children opens or folds it.
    if (r->HasChilds() || r->IsCategory()) {
      // Beyond the first 16 pixels the click selects the row instead. An item without children
      // selects from its margin too.
      if (point.x < rc.left + 16) {
        r->m_bExpanded ? r->Collapse() : r->Expand();
        return;
      }
    }
    SetSelectedItem(r);
    return;
  }
}

void CXTPPropertyGrid::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const std::vector<CXTPPropertyGridItem*> rows = GetRows();
  if (rows.empty()) return CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  // With nothing selected, or a selection that has no row, this is the end of the list, and Up and
  // Down both go to the first row.
  auto at = std::find(rows.begin(), rows.end(), m_pSelected);
  switch (nChar) {
    case VK_DOWN:
      // On the last row the same item is passed again, which SetSelectedItem ignores, so the
      // selection does not wrap round.
      SetSelectedItem(at == rows.end() ? rows.front() : (at + 1 == rows.end() ? *at : *(at + 1)));
      return;
    case VK_UP:
      SetSelectedItem(at == rows.end() ? rows.front() : (at == rows.begin() ? *at : *(at - 1)));
      return;
    case VK_LEFT:
      if (m_pSelected && m_pSelected->m_bExpanded) m_pSelected->Collapse();
      return;
    case VK_RIGHT:
      if (m_pSelected && (m_pSelected->HasChilds() || m_pSelected->IsCategory())) m_pSelected->Expand();
      return;
    default:
      CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

// Without this a dialog would use the arrow keys to move between controls. Tab is not asked for
// and stays with the dialog.
UINT CXTPPropertyGrid::OnGetDlgCode() { return DLGC_WANTARROWS; }

LRESULT CXTPPropertyGrid::OnSetFont(WPARAM wParam, LPARAM lParam) {
  // Stored before the refresh, which reads it back through WM_GETFONT and builds its own fonts
  // from the description.
  m_hFont = reinterpret_cast<HFONT>(wParam);
  GetPaintManager()->RefreshMetrics();
  // The low word of lParam is the sender's wish to have the control redrawn at once.
  if (LOWORD(lParam) && GetSafeHwnd()) Invalidate(FALSE);
  return 0;
}

// Null until a font has been set, which RefreshMetrics takes as the sign to use the default.
LRESULT CXTPPropertyGrid::OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hFont); }

// The cell base: settings copy, default-cell fall-backs, measuring and the
// painting every cell class shares.
#include "gridkit/GridCellBase.h"

#include "gridkit/GridCtrl.h"

// Supplies what the cell classes share: copying settings, finding defaults, measuring and
// painting. A cell's fixed-row and fixed-column state selects one of the grid's default cells, and
// the getters here answer from it, or with constants when there is no grid. Draw resolves the
// colours, paints the background and the edge or focus frame, then the text inside GetTextRect.
// GetCellExtent measures the same text with the same font and adds the margins, which is what the
// grid's auto-sizing uses.
IMPLEMENT_DYNAMIC(CGridCellBase, CObject)

CGridCellBase::CGridCellBase() : m_nState(0) {}
CGridCellBase::~CGridCellBase() = default;

void CGridCellBase::Reset() { m_nState = 0; }

// Works across cell classes, because it goes through the accessors and not the members. The
// getters return resolved values, so CGridCell restores its unset markers afterwards. A default
// font is passed on as null, which lets the copy keep following the default.
CGridCellBase& CGridCellBase::operator=(const CGridCellBase& cell) {
  if (this == &cell) return *this;
  SetGrid(cell.GetGrid());
  SetText(cell.GetText());
  SetImage(cell.GetImage());
  SetData(cell.GetData());
  SetState(cell.GetState());
  SetFormat(cell.GetFormat());
  SetTextClr(cell.GetTextClr());
  SetBackClr(cell.GetBackClr());
  SetFont(cell.IsDefaultFont() ? nullptr : cell.GetFont());
  SetMargin(cell.GetMargin());
  return *this;
}

// The result belongs to the grid. It is null for a cell without a grid, and the getters below then
// use their own fallback.
CGridCellBase* CGridCellBase::GetDefaultCell() const {
  CGridCtrl* grid = GetGrid();
  return grid ? grid->GetDefaultCell(IsFixedRow(), IsFixedCol()) : nullptr;
}

DWORD CGridCellBase::GetFormat() const {
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetFormat() : DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
}

UINT CGridCellBase::GetMargin() const {
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetMargin() : 3;
}

const LOGFONT* CGridCellBase::GetFont() const {
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetFont() : nullptr;
}

CFont* CGridCellBase::GetFontObject() const {
  CGridCellBase* def = GetDefaultCell();
  return def ? def->GetFontObject() : nullptr;
}

namespace {
COLORREF Resolve(COLORREF own, COLORREF fallback) { return own == CLR_DEFAULT ? fallback : own; }
}  // namespace

BOOL CGridCellBase::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  CGridCtrl* grid = GetGrid();
  if (!pDC || !grid) return FALSE;
  // The early returns come before SaveDC, so each saved state meets its RestoreDC.
  if (rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
  CGridCellBase* def = GetDefaultCell();
  const COLORREF defBack = def ? def->GetBackClr() : ::GetSysColor(COLOR_WINDOW);
  const COLORREF defText = def ? def->GetTextClr() : ::GetSysColor(COLOR_WINDOWTEXT);
  // The cell's own colour wins, then the default cell's, then the grid's background. CLR_DEFAULT
  // at one stage passes the choice to the next.
  COLORREF back = Resolve(GetBackClr(), Resolve(defBack, grid->GetGridBkColor()));
  COLORREF text = Resolve(GetTextClr(), Resolve(defText, ::GetSysColor(COLOR_WINDOWTEXT)));

  const int saved = pDC->SaveDC();
  // Fixed cells show neither selection nor focus; they get the raised edge instead.
  const BOOL fixed = IsFixed() || IsFixedRow() || IsFixedCol();
  const CCellID focus = grid->GetFocusCell();
  const BOOL isFocus = !fixed && focus.row == nRow && focus.col == nCol;
  if (!fixed && (IsSelected() || IsDropHighlighted())) {
    back = Resolve(grid->GetSelectedBkColor(), ::GetSysColor(COLOR_HIGHLIGHT));
    text = Resolve(grid->GetSelectedTextColor(), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  // The cell's rectangle excludes the grid lines at its right and bottom.
  CRect fill = rect;
  if (bEraseBkgnd) pDC->FillSolidRect(&fill, back);

  if (fixed) {
    // A raised edge: light at the top left, shadow at the bottom right.
    pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
  } else if (isFocus && grid->GetFrameFocusCell()) {
    CRect fr = rect;
    // The frame stops one pixel short at the right and bottom: a cell from 0 to 50 is framed from
    // 0 to 49.
    fr.DeflateRect(0, 0, 1, 1);
    pDC->DrawFocusRect(&fr);
  }

  CFont* font = GetFontObject();
  if (font) pDC->SelectObject(font);
  pDC->SetTextColor(text);
  pDC->SetBkMode(TRANSPARENT);
  CRect tr = rect;
  GetTextRect(&tr);
  LPCTSTR s = GetText();
  if (s && *s && tr.Width() > 0) {
    DWORD fmt = GetFormat();
    // DT_VCENTER works only together with DT_SINGLELINE, so text that does not wrap gets it even
    // if the cell's format lacks it.
    if (!(fmt & DT_WORDBREAK)) fmt |= DT_SINGLELINE | DT_END_ELLIPSIS;
    pDC->DrawText(s, -1, &tr, fmt | DT_NOPREFIX);
  }
  // Also selects the cell's font out of the device context again, so that the cell can later
  // delete it.
  pDC->RestoreDC(saved);
  return TRUE;
}

// Narrows the sides only. A width of 4 with a margin of 3 gives -2, so callers must test the
// width, as Draw does.
BOOL CGridCellBase::GetTextRect(LPRECT pRect) {
  if (!pRect) return FALSE;
  const int margin = static_cast<int>(GetMargin());
  pRect->left += margin;
  pRect->right -= margin;
  return TRUE;
}

CSize CGridCellBase::GetTextExtent(LPCTSTR str, CDC* pDC) {
  CGridCtrl* grid = GetGrid();
  CDC screen;
  CDC* dc = pDC;
  HDC owned = nullptr;
  if (!dc) {
    // Without a device context, one is borrowed for the measurement and released at the end.
    owned = ::GetDC(grid ? grid->GetSafeHwnd() : nullptr);
    if (!owned) return CSize(0, 0);
    screen.Attach(owned);
    dc = &screen;
  }
  const int saved = dc->SaveDC();
  if (CFont* font = GetFontObject()) dc->SelectObject(font);
  CSize size(0, 0);
  const CString text = str ? str : "";
  if (text.IsEmpty()) {
    // Empty text has no width but keeps the height of a line, so auto-sizing does not collapse a
    // row of empty cells.
    size.cy = dc->GetTextExtent(" ", 1).cy;
  } else {
    DWORD fmt = GetFormat();
    if (fmt & DT_WORDBREAK) {
      CRect r(0, 0, 0, 0);
      // Starting from zero width, the text breaks at each opportunity and the rectangle widens to
      // the longest word.
      dc->DrawText(text, &r, DT_CALCRECT | (fmt & ~DT_END_ELLIPSIS));
      size = CSize(r.Width(), r.Height());
    } else {
      size = dc->GetTextExtent(text);
    }
  }
  dc->RestoreDC(saved);
  if (owned) {
    // Detached first, because the CDC's destructor would otherwise delete a context that has to be
    // released.
    screen.Detach();
    ::ReleaseDC(grid ? grid->GetSafeHwnd() : nullptr, owned);
  }
  return size;
}

CSize CGridCellBase::GetCellExtent(CDC* pDC) {
  CSize size = GetTextExtent(GetText(), pDC);
  const int margin = static_cast<int>(GetMargin());
  // A text of 40 by 13 with a margin of 3 needs 46 by 19.
  size.cx += 2 * margin;
  size.cy += 2 * margin;
  return size;
}

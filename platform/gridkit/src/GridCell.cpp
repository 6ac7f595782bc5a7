// The text cell, the default cells and the check-box cell.
#include "gridkit/GridCell.h"

#include <cstring>

#include "gridkit/GridCtrl.h"
#include "gridkit/InPlaceEdit.h"

// Implements cells that hold their own text, image, colours and font, and that leave a format,
// margin or font unset until someone gives them one. An unset value is read through CGridCellBase,
// which asks the grid's default cell, so a change of default reaches those cells at once. The
// default cell ends that chain and therefore holds real values. The check-box cell lets the text
// cell paint first, then draws its box, and keeps the drawn rectangle for later hit tests and
// repaints. An edit runs from Edit, through an editor window that deletes itself, to OnEndEdit.
IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)
IMPLEMENT_DYNAMIC(CGridDefaultCell, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)

namespace {
// Zero cannot mark an unset format, because DT_LEFT is 0 and so 0 is a real format.
constexpr DWORD kUnsetFormat = static_cast<DWORD>(-1);
// A margin of 0 is legal too, so the marker is the largest UINT.
constexpr UINT kUnsetMargin = static_cast<UINT>(-1);
}  // namespace

// ---------------------------------------------------------------- CGridCell
CGridCell::CGridCell()
    : m_lParam(0),
      m_nImage(-1),
      m_nFormat(kUnsetFormat),
      m_crFgClr(CLR_DEFAULT),
      m_crBkClr(CLR_DEFAULT),
      m_plfFont(nullptr),
      m_nMargin(kUnsetMargin),
      m_bEditing(FALSE),
      m_pGrid(nullptr),
      m_pEditWnd(nullptr) {}

CGridCell::~CGridCell() {
  delete m_plfFont;
  delete m_pFontObject;
}

// Returns the contents and looks to the unset state. The grid pointer and the edit in progress are
// left alone.
void CGridCell::Reset() {
  CGridCellBase::Reset();
  m_strText.Empty();
  m_lParam = 0;
  m_nImage = -1;
  m_nFormat = kUnsetFormat;
  m_crFgClr = CLR_DEFAULT;
  m_crBkClr = CLR_DEFAULT;
  SetFont(nullptr);
  m_nMargin = kUnsetMargin;
}

// The base copies through the getters, which turn an unset value into the current default. With a
// default margin of 3, an unset source would leave a fixed 3 here, and a later default of 5 would
// not reach the copy. Taking the raw members afterwards restores the marker. A default cell as
// source is left out, so the copy keeps the values its getters gave.
CGridCellBase& CGridCell::operator=(const CGridCellBase& cell) {
  if (this == &cell) return *this;
  CGridCellBase::operator=(cell);
  // Unset format and margin stay unset (the copy follows its own default).
  if (const auto* other = dynamic_cast<const CGridCell*>(&cell)) {
    if (!dynamic_cast<const CGridDefaultCell*>(other)) {
      m_nFormat = other->m_nFormat;
      m_nMargin = other->m_nMargin;
    }
  }
  return *this;
}

// The cached CFont goes first, because it was built from the old description. Null returns the
// cell to the default font. The pointer may be the cell's own m_plfFont, as handed out by GetFont,
// and then there is nothing to copy.
void CGridCell::SetFont(const LOGFONT* plf) {
  delete m_pFontObject;
  m_pFontObject = nullptr;
  if (!plf) {
    delete m_plfFont;
    m_plfFont = nullptr;
    return;
  }
  if (!m_plfFont) m_plfFont = new LOGFONT;
  if (m_plfFont != plf) std::memcpy(m_plfFont, plf, sizeof(LOGFONT));
}

const LOGFONT* CGridCell::GetFont() const { return m_plfFont ? m_plfFont : CGridCellBase::GetFont(); }

// Builds the CFont on first use and keeps it. The cell owns it, and the next SetFont deletes it,
// so callers must not hold the pointer across a font change.
CFont* CGridCell::GetFontObject() const {
  if (!m_plfFont) return CGridCellBase::GetFontObject();
  if (!m_pFontObject) {
    m_pFontObject = new CFont;
    m_pFontObject->CreateFontIndirect(m_plfFont);
  }
  return m_pFontObject;
}

DWORD CGridCell::GetFormat() const { return m_nFormat == kUnsetFormat ? CGridCellBase::GetFormat() : m_nFormat; }

UINT CGridCell::GetMargin() const { return m_nMargin == kUnsetMargin ? CGridCellBase::GetMargin() : m_nMargin; }

BOOL CGridCell::Edit(int nRow, int nCol, CRect rect, CPoint /*point*/, UINT nID, UINT nChar) {
  // A second call during an edit reports success and keeps the editor that is already open.
  if (m_bEditing) return TRUE;
  CGridCtrl* grid = GetGrid();
  if (!grid || !::IsWindow(grid->GetSafeHwnd())) return FALSE;
  // Set before the editor is created, so that a nested call made while it takes the focus stops at
  // the test above.
  m_bEditing = TRUE;
  DWORD style = ES_LEFT;
  const DWORD fmt = GetFormat();
  // DT_LEFT has no bit to test, so left is what remains when neither of the other two is set.
  if (fmt & DT_RIGHT) style = ES_RIGHT;
  else if (fmt & DT_CENTER) style = ES_CENTER;
  // The editor deletes itself when it closes; the grid clears this pointer
  // when it hears the end of the edit.
  auto* edit = new CInPlaceEdit(grid, rect, style | ES_AUTOHSCROLL, nID, nRow, nCol, GetText(), nChar);
  if (!::IsWindow(edit->GetSafeHwnd())) {
    // Never a window, so it cannot delete itself.
    delete edit;
    m_bEditing = FALSE;
    return FALSE;
  }
  m_pEditWnd = edit;
  return TRUE;
}

void CGridCell::EndEdit() {
  // Merely asks the editor to finish. The flag and the pointer are cleared in OnEndEdit. Without
  // an editor the cast yields null and nothing happens.
  if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_pEditWnd)) edit->EndEdit();
}

void CGridCell::OnEndEdit() {
  m_bEditing = FALSE;
  m_pEditWnd = nullptr;
}

// ---------------------------------------------------------------- CGridDefaultCell
CGridDefaultCell::CGridDefaultCell() : m_Size(30, 10) {
  // Real values, not the unset markers, since other cells resolve their own unset values here.
  m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  // Must precede SetFont below, which adds the margin to the default size.
  m_nMargin = 3;
  m_crFgClr = ::GetSysColor(COLOR_WINDOWTEXT);
  m_crBkClr = ::GetSysColor(COLOR_WINDOW);
  std::memset(&m_lfFont, 0, sizeof m_lfFont);
  if (HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT)) ::GetObject(stock, sizeof m_lfFont, &m_lfFont);
  SetFont(&m_lfFont);
}

CGridDefaultCell::~CGridDefaultCell() { m_Font.DeleteObject(); }

CGridCellBase& CGridDefaultCell::operator=(const CGridCellBase& cell) {
  if (this == &cell) return *this;
  CGridCell::operator=(cell);
  // The text cell's assignment may have copied an unset marker. Reading through the getters
  // replaces it with the value the source effectively uses.
  m_nFormat = cell.GetFormat();
  m_nMargin = cell.GetMargin();
  if (const auto* def = dynamic_cast<const CGridDefaultCell*>(&cell)) m_Size = def->m_Size;
  return *this;
}

// Null is ignored, because a default cell has no further font to fall back on. A new font also
// recomputes m_Size and so replaces a size set earlier. With a text height of 13, no external
// leading and a margin of 3, the default height becomes 13 + 0 + 6 = 19.
void CGridDefaultCell::SetFont(const LOGFONT* plf) {
  if (!plf) return;
  if (plf != &m_lfFont) std::memcpy(&m_lfFont, plf, sizeof m_lfFont);
  m_Font.DeleteObject();
  m_Font.CreateFontIndirect(&m_lfFont);
  // The height follows the font: the text's height plus the margins.
  HDC dc = ::GetDC(nullptr);
  if (dc) {
    HGDIOBJ old = ::SelectObject(dc, m_Font.GetSafeHandle());
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    SIZE sz{};
    ::GetTextExtentPoint32(dc, " XXXXXXXXXXXX ", 14, &sz);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    const int margin = static_cast<int>(m_nMargin);
    m_Size = CSize(sz.cx + 2 * margin, tm.tmHeight + tm.tmExternalLeading + 2 * margin);
  }
}

// ---------------------------------------------------------------- CGridCellCheck
CGridCellCheck::CGridCellCheck() : m_bChecked(FALSE) {}

CGridCellBase& CGridCellCheck::operator=(const CGridCellBase& cell) {
  if (this == &cell) return *this;
  CGridCell::operator=(cell);
  if (const auto* check = dynamic_cast<const CGridCellCheck*>(&cell)) {
    m_bChecked = check->m_bChecked;
    m_Rect = check->m_Rect;
  }
  return *this;
}

// Returns the previous state. The repaint covers the rectangle of the last Draw.
BOOL CGridCellCheck::SetCheck(BOOL bChecked) {
  const BOOL old = m_bChecked;
  m_bChecked = bChecked;
  CGridCtrl* grid = GetGrid();
  if (!m_Rect.IsRectEmpty() && grid && ::IsWindow(grid->GetSafeHwnd())) grid->InvalidateRect(&m_Rect);
  return old;
}

CSize CGridCellCheck::GetCellExtent(CDC* pDC) {
  // The box brings its own margin on both sides, on top of the text's. With a scroll bar metric of
  // 17 and a margin of 3, the cell grows 23 wider and is at least 23 high.
  const int box = ::GetSystemMetrics(SM_CXHSCROLL) + 2 * static_cast<int>(GetMargin());
  CSize size = CGridCell::GetCellExtent(pDC);
  size.cx += box;
  size.cy = std::max<LONG>(size.cy, box);
  return size;
}

CRect CGridCellCheck::GetCheckPlacement() {
  const int side = ::GetSystemMetrics(SM_CXHSCROLL);
  const int margin = static_cast<int>(GetMargin());
  CRect box;
  box.left = m_Rect.left + margin;
  // Centres the box: a height of 21 and a side of 17 leave 2 pixels above it. In a lower cell the
  // offset turns negative and the clipping below trims the box.
  box.top = m_Rect.top + (m_Rect.Height() - side) / 2;
  box.right = box.left + side;
  box.bottom = box.top + side;
  // A cell too small for the whole box keeps the part inside it.
  box &= m_Rect;
  return box;
}

BOOL CGridCellCheck::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  // Stored first, because GetCheckPlacement, SetCheck, OnClick and Edit work from it.
  m_Rect = rect;
  // The base paints the background and the text (GetTextRect keeps the
  // text right of the box), then the box goes over it.
  const BOOL painted = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  CRect box = GetCheckPlacement();
  if (painted && !box.IsRectEmpty())
    pDC->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (m_bChecked ? DFCS_CHECKED : 0));
  return painted;
}

BOOL CGridCellCheck::GetTextRect(LPRECT pRect) {
  if (!CGridCell::GetTextRect(pRect)) return FALSE;
  // With a margin of 3 and a box of 17, the text starts at 3 + 17 + 3 = 23. The clamp leaves a
  // width of zero in a narrow cell, and Draw then skips the text.
  pRect->left += ::GetSystemMetrics(SM_CXHSCROLL) + static_cast<int>(GetMargin());
  if (pRect->left > pRect->right) pRect->left = pRect->right;
  return TRUE;
}

void CGridCellCheck::OnClick(CPoint PointCellRelative) {
  CGridCtrl* grid = GetGrid();
  if (!grid || !grid->IsEditable() || IsReadOnly()) return;
  // The point is relative to the cell's corner, while the box is placed in the grid's coordinates.
  CPoint pt(m_Rect.left + PointCellRelative.x, m_Rect.top + PointCellRelative.y);
  if (GetCheckPlacement().PtInRect(pt)) SetCheck(!m_bChecked);
}

BOOL CGridCellCheck::Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) {
  // A mouse click opens no editor, which leaves clicks to OnClick. Other keys open one to the
  // right of the box.
  if (nChar == VK_LBUTTON) return FALSE;
  CRect textRect = rect;
  textRect.left = std::min<LONG>(rect.right, GetCheckPlacement().right + 1);
  return CGridCell::Edit(nRow, nCol, textRect, point, nID, nChar);
}

/*
 * Shows the grid's actions as a row of push buttons inside one cell and reports clicks on them to
 * the grid. GetButtonRects is the single layout behind drawing, hit testing and width measuring,
 * so a click lands on the button that is seen. A press is recorded on mouse down and becomes an
 * action only when the click ends on the same button.
 */
#include "controls/GridActionCell.h"

#include <algorithm>
#include <climits>

#include "common/ColorFontSetting.h"
#include "controls/CommGridCtrl.h"

using namespace common;

IMPLEMENT_DYNCREATE(CGridActionCell, CGridCell)

CGridActionCell::CGridActionCell() = default;
CGridActionCell::~CGridActionCell() = default;

CCommGridCtrl* CGridActionCell::GetActionGrid() const { return dynamic_cast<CCommGridCtrl*>(GetGrid()); }

CSize CGridActionCell::GetCellSize() const {
  CGridCtrl* pGrid = GetGrid();
  if (!pGrid || m_nRow < 0 || m_nCol < 0) return CSize(0, 0);
  return CSize(pGrid->GetColumnWidth(m_nCol), pGrid->GetRowHeight(m_nRow));
}

// Rectangles are relative to the cell's top left corner. Buttons 40 and 50 wide start at kInset
// and at kInset + 40 + kGap.
std::vector<CRect> CGridActionCell::GetButtonRects(CSize cellSize) {
  std::vector<CRect> rects;
  CCommGridCtrl* pGrid = GetActionGrid();
  if (!pGrid) return rects;
  const int nTop = kInset;
  const int nBottom = std::max<int>(nTop, cellSize.cy - kInset);
  int x = kInset;
  for (int i = 0; i < pGrid->GetActionCount(); ++i) {
    const int w = static_cast<int>(GetTextExtent(pGrid->GetAction(i).strLabel).cx) + 2 * kPadding;
    CRect r(x, nTop, x + w, nBottom);
    // A button that does not fit is cut at the cell's right edge; one that
    // starts past it is empty.
    r.right = std::min<int>(r.right, cellSize.cx - kInset);
    // Empty rectangles are still added, so that an index here is also the action's index in the
    // grid.
    if (r.right <= r.left) r.SetRectEmpty();
    rects.push_back(r);
    x += w + kGap;
  }
  return rects;
}

int CGridActionCell::HitTest(CPoint point) {
  const std::vector<CRect> rects = GetButtonRects(GetCellSize());
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (!rects[i].IsRectEmpty() && rects[i].PtInRect(point)) return static_cast<int>(i);
  return -1;
}

void CGridActionCell::Repaint() {
  if (CGridCtrl* pGrid = GetGrid(); pGrid && pGrid->GetSafeHwnd() && m_nRow >= 0 && m_nCol >= 0)
    pGrid->RedrawCell(m_nRow, m_nCol);
}

void CGridActionCell::SetHotButton(int nIndex) {
  // Without this check each mouse move over the same button would redraw the cell.
  if (nIndex == m_nHot) return;
  m_nHot = nIndex;
  Repaint();
}

BOOL CGridActionCell::Draw(CDC* pDC, int nRow, int nCol, CRect rect, BOOL bEraseBkgnd) {
  // The background, selection and lines as any cell, without text.
  CString strText = m_strText;
  m_strText.Empty();
  const BOOL bPainted = CGridCell::Draw(pDC, nRow, nCol, rect, bEraseBkgnd);
  // Put back before the early return below, or the cell would lose its text.
  m_strText = strText;
  CCommGridCtrl* pGrid = GetActionGrid();
  if (!pDC || !pGrid) return bPainted;

  const COLORREF crFace = pGrid->SchemeColor(kClrButtonBk, ::GetSysColor(COLOR_BTNFACE));
  const COLORREF crHot = pGrid->SchemeColor(kClrHotBk, ::GetSysColor(COLOR_3DLIGHT));
  const COLORREF crPressed = pGrid->SchemeColor(kClrPressedBk, ::GetSysColor(COLOR_3DSHADOW));
  const COLORREF crText = pGrid->SchemeColor(kClrText, ::GetSysColor(COLOR_BTNTEXT));
  const COLORREF crFrame = pGrid->SchemeColor(kClrFrame, ::GetSysColor(COLOR_3DDKSHADOW));

  const int nSaved = pDC->SaveDC();
  pDC->IntersectClipRect(rect);
  CFont* pFont = GetFontObject();
  if (pFont) pDC->SelectObject(pFont);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(crText);
  CBrush brFrame(crFrame);
  const std::vector<CRect> rects = GetButtonRects(rect.Size());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].IsRectEmpty()) continue;
    CRect r = rects[i];
    // From cell to device context coordinates: a left of 2 in a cell drawn at 100 becomes 102.
    r.OffsetRect(rect.TopLeft());
    const int n = static_cast<int>(i);
    // Pressed wins over hot when a button is both.
    pDC->FillSolidRect(r, n == m_nPressed ? crPressed : n == m_nHot ? crHot : crFace);
    pDC->FrameRect(r, &brFrame);
    CRect rcText = r;
    if (n == m_nPressed) rcText.OffsetRect(1, 1);
    pDC->DrawText(pGrid->GetAction(n).strLabel, rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  pDC->RestoreDC(nSaved);
  return bPainted;
}

CSize CGridActionCell::GetCellExtent(CDC* pDC) {
  CSize size = CGridCell::GetCellExtent(pDC);
  // Measured in a practically unlimited width, so no button is cut and the last right edge is the
  // full width needed.
  const std::vector<CRect> rects = GetButtonRects(CSize(INT_MAX / 2, size.cy + 2 * kInset));
  if (!rects.empty()) size.cx = std::max<LONG>(size.cx, rects.back().right + kInset);
  return size;
}

BOOL CGridActionCell::Edit(int, int, CRect, CPoint, UINT, UINT) { return FALSE; }

void CGridActionCell::OnClickDown(CPoint point) {
  m_nPressed = HitTest(point);
  Repaint();
}

void CGridActionCell::OnClick(CPoint point) {
  // The press is cleared whatever the outcome; pressing button 1 and releasing on button 2
  // triggers nothing.
  const int nPressed = m_nPressed;
  m_nPressed = -1;
  const int nHit = HitTest(point);
  Repaint();
  if (nHit >= 0 && nHit == nPressed) {
    // Called last, when the cell's own state is already settled and repainted.
    if (CCommGridCtrl* pGrid = GetActionGrid()) pGrid->OnActionClicked(nHit, m_nRow, m_nCol);
  }
}

// The second press of a double click is a press like the first.
void CGridActionCell::OnDblClick(CPoint point) { OnClickDown(point); }

// After this a following OnClick finds no pressed button and triggers nothing.
void CGridActionCell::CancelPress() {
  if (m_nPressed < 0) return;
  m_nPressed = -1;
  Repaint();
}

void CGridActionCell::OnMouseLeave() {
  // Only the highlight goes; a press stays until OnClick or CancelPress ends it.
  m_nHot = -1;
  Repaint();
}

/*
 * Keeps a grid's rows, colours and button states in step with its window. Messages that can move
 * the view go to the base grid first and then to CheckViewChanged, which compares the rows in view
 * with those GetDisplayPosition recorded last and runs RefreshData on a difference. Mouse messages
 * look up the action cell under the pointer; m_idHotAction and m_idPressedAction remember it
 * between messages so that its button can be reset later. OnActionClicked turns a cell's report
 * into a call of ProcessSingleOpMsg.
 */
#include "controls/CommGridCtrl.h"

#include <algorithm>

#include "common/ColorFontSetting.h"
#include "common/CommUtil.h"

using namespace common;

IMPLEMENT_DYNAMIC(CCommGridCtrl, CGridCtrl)

BEGIN_MESSAGE_MAP(CCommGridCtrl, CGridCtrl)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_VSCROLL()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CCommGridCtrl::CCommGridCtrl() { Init(); }

CCommGridCtrl::CCommGridCtrl(Zelv::Plotwork::CFramework* pFramework, CDurozEvovarDocument* pDocument)
    : m_pFramework(pFramework), m_pDocument(pDocument) {
  Init();
}

CCommGridCtrl::~CCommGridCtrl() = default;

void CCommGridCtrl::Init() {
  // Rows stand for data items by position: a click on a heading must not
  // reorder them, and cells are not edited in place.
  SetFixedRowCount(1);
  SetEditable(FALSE);
  SetHeaderSort(FALSE);
  SetListMode(TRUE);
  SetSingleRowSelection(TRUE);
}

// ---- columns ----

CGridColumnDefine* CCommGridCtrl::AddGridColumn(UINT nTitleID, bool bVisible, int nWidth, int nFormat) {
  auto pDefine = std::make_unique<CGridColumnDefine>(nTitleID, bVisible, nWidth, nFormat);
  if (GetFixedRowCount() < 1) SetFixedRowCount(1);
  // Only the centre and right flags of nFormat reach the heading; DT_LEFT is 0, so without them
  // the title stands left.
  const UINT nTitleFormat = (static_cast<UINT>(nFormat) & (DT_CENTER | DT_RIGHT)) | DT_VCENTER | DT_SINGLELINE |
                            DT_NOPREFIX | DT_END_ELLIPSIS;
  const int nCol = InsertColumn(pDefine->GetTitle(), nTitleFormat, -1);
  // The definition still belongs to pDefine here and is freed with it; m_arrColumns stays
  // unchanged.
  if (nCol < 0) return nullptr;
  SetColumnWidth(nCol, pDefine->GetShownWidth());
  // The index in m_arrColumns is the grid column, so columns inserted by other means leave null
  // entries, which FindGridColumn skips.
  if (static_cast<int>(m_arrColumns.size()) <= nCol) m_arrColumns.resize(static_cast<std::size_t>(nCol) + 1);
  m_arrColumns[static_cast<std::size_t>(nCol)] = std::move(pDefine);
  return m_arrColumns[static_cast<std::size_t>(nCol)].get();
}

CGridColumnDefine* CCommGridCtrl::GetGridColumn(int nCol) const {
  if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size())) return nullptr;
  return m_arrColumns[static_cast<std::size_t>(nCol)].get();
}

int CCommGridCtrl::FindGridColumn(UINT nTitleID) const {
  for (std::size_t i = 0; i < m_arrColumns.size(); ++i)
    if (m_arrColumns[i] && m_arrColumns[i]->GetID() == nTitleID) return static_cast<int>(i);
  return -1;
}

// ---- actions ----

void CCommGridCtrl::AddAction(UINT nID, UINT nLabelID) {
  m_arrActions.push_back(GridAction{nID, nLabelID, LoadStr(nLabelID)});
}

void CCommGridCtrl::OnActionClicked(int nIndex, int nRow, int nCol) {
  if (nIndex < 0 || nIndex >= GetActionCount()) return;
  CCellID cell(nRow, nCol);
  ProcessSingleOpMsg(static_cast<int>(m_arrActions[static_cast<std::size_t>(nIndex)].nID), cell);
}

// ---- the rows in view ----

void CCommGridCtrl::GetDisplayPosition(int& nFirst, int& nLast, int nCount) {
  nCount = std::max(0, nCount);
  nFirst = 0;
  nLast = nCount;
  if (GetSafeHwnd()) {
    const CCellRange range = GetVisibleNonFixedCellRange(nullptr, TRUE);
    const int nFixed = GetFixedRowCount();
    if (range.GetMinRow() >= nFixed && range.GetMaxRow() >= range.GetMinRow()) {
      nFirst = std::clamp(range.GetMinRow() - nFixed, 0, nCount);
      nLast = std::clamp(range.GetMaxRow() - nFixed + 1, nFirst, nCount);
    } else {
      nFirst = nLast = 0;  // no data row in view
    }
  }
  m_nViewFirst = nFirst;
  m_nViewLast = nLast;
}

void CCommGridCtrl::CheckViewChanged() {
  if (m_bRefreshing || !GetSafeHwnd()) return;
  // Copied before the call, because GetDisplayPosition overwrites both members.
  const int nFirst = m_nViewFirst, nLast = m_nViewLast;
  int nNowFirst = 0, nNowLast = 0;
  GetDisplayPosition(nNowFirst, nNowLast, GetRowCount() - GetFixedRowCount());
  if (nNowFirst == nFirst && nNowLast == nLast) return;
  // RefreshData may set the row count or scroll, which can come back here through OnSize or
  // OnScrolled; the flag stops that recursion.
  m_bRefreshing = TRUE;
  RefreshData();
  m_bRefreshing = FALSE;
}

void CCommGridCtrl::OnScrolled(int nBar) {
  CGridCtrl::OnScrolled(nBar);
  CheckViewChanged();
}

// ---- the scheme ----

void CCommGridCtrl::OnSetColorFontSeting(CColorFontSetting* pSetting) {
  CCommControl::OnSetColorFontSeting(pSetting);
  ApplyScheme();
}

void CCommGridCtrl::OnColorSchemeChanged(CColorFontSetting* pSetting) {
  CCommControl::OnColorSchemeChanged(pSetting);
  // CheckViewChanged would find the same rows in view and do nothing, so RefreshData is called
  // directly.
  if (m_bRefreshing || !GetSafeHwnd()) return;
  m_bRefreshing = TRUE;
  RefreshData();
  m_bRefreshing = FALSE;
}

void CCommGridCtrl::ApplyScheme() {
  if (!m_pColorFontSetting) return;
  CColorFontSetting* s = m_pColorFontSetting;
  SetGridBkColor(s->GetColor(kClrWindowBk));
  SetTextBkColor(s->GetColor(kClrWindowBk));
  SetTextColor(s->GetColor(kClrWindowText));
  SetFixedBkColor(s->GetColor(kClrHeaderBk));
  SetFixedTextColor(s->GetColor(kClrHeaderText));
  SetGridLineColor(s->GetColor(kClrGridLine));
  SetSelectedBkColor(s->GetColor(kClrSelectBk));
  SetSelectedTextColor(s->GetColor(kClrSelectText));
  // The font is set without a redraw; the one Invalidate below repaints all the changes together.
  if (CFont* pFont = s->GetFont(kFontNormal)) CGridCtrl::SetFont(pFont, FALSE);
  if (GetSafeHwnd()) Invalidate(TRUE);
}

// ---- messages ----

int CCommGridCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CGridCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  // A window created again for the same object keeps its columns and actions; running these calls
  // twice would append them a second time.
  if (!m_bCreated) {
    m_bCreated = TRUE;
    OnCreateCtrl();
    InitColumn();
  }
  ApplyScheme();
  return 0;
}

void CCommGridCtrl::OnSize(UINT nType, int cx, int cy) {
  CGridCtrl::OnSize(nType, cx, cy);
  CheckViewChanged();
}

void CCommGridCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CGridCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
  CheckViewChanged();
}

BOOL CCommGridCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  const BOOL bResult = CGridCtrl::OnMouseWheel(nFlags, zDelta, pt);
  CheckViewChanged();
  return bResult;
}

void CCommGridCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // A key taken by DoKeyDown skips both the base and the view check below.
  if (DoKeyDown(nChar)) return;
  CGridCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
  CheckViewChanged();
}

// pCell is written only on a hit; callers pass a fresh CCellID, which keeps its default value
// otherwise.
CGridActionCell* CCommGridCtrl::ActionCellAt(CPoint point, CCellID* pCell) {
  const CCellID id = GetCellFromPt(point, FALSE);
  if (!IsValid(id)) return nullptr;
  auto* pAction = dynamic_cast<CGridActionCell*>(GetCell(id.row, id.col));
  if (pAction && pCell) *pCell = id;
  return pAction;
}

void CCommGridCtrl::SetHotAction(const CCellID& cell, int nIndex) {
  if (cell != m_idHotAction) {
    // The remembered cell is looked up again by position, as its row may have been removed or its
    // cell replaced since then.
    if (IsValid(m_idHotAction)) {
      if (auto* pOld = dynamic_cast<CGridActionCell*>(GetCell(m_idHotAction.row, m_idHotAction.col)))
        pOld->SetHotButton(-1);
    }
    m_idHotAction = cell;
  }
  if (IsValid(cell)) {
    if (auto* pNew = dynamic_cast<CGridActionCell*>(GetCell(cell.row, cell.col))) pNew->SetHotButton(nIndex);
  }
}

void CCommGridCtrl::OnMouseMove(UINT nFlags, CPoint point) {
  CGridCtrl::OnMouseMove(nFlags, point);
  if (!GetSafeHwnd()) return;
  CCellID id;
  int nIndex = -1;
  if (CGridActionCell* pAction = ActionCellAt(point, &id)) {
    CPoint origin;
    // HitTest wants a point relative to the cell: a pointer at (130, 45) over a cell with its
    // origin at (100, 40) is tested as (30, 5).
    if (GetCellOrigin(id, &origin)) nIndex = pAction->HitTest(point - origin);
  }
  SetHotAction(id, nIndex);
  // TrackMouseEvent reports one leave and then stops, so it is armed again at the first move after
  // OnMouseLeave.
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    m_bTrackingLeave = ::TrackMouseEvent(&tme);
  }
}

void CCommGridCtrl::OnMouseLeave() {
  m_bTrackingLeave = FALSE;
  SetHotAction(CCellID(), -1);
  Default();
}

// Every press on an action button ends with its release: over the same
// button it is a click the cell reports (also the second press of a double
// click), anywhere else the button is drawn released again.
void CCommGridCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CancelActionPress();
  CCellID id;
  // Recorded before the base sees the press, so that OnLButtonUp or a lost capture can finish it
  // whatever the base does.
  if (ActionCellAt(point, &id)) m_idPressedAction = id;
  CGridCtrl::OnLButtonDown(nFlags, point);
}

void CCommGridCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CancelActionPress();
  CCellID id;
  if (ActionCellAt(point, &id)) m_idPressedAction = id;
  CGridCtrl::OnLButtonDblClk(nFlags, point);
}

void CCommGridCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
  CGridCtrl::OnLButtonUp(nFlags, point);
  if (!GetSafeHwnd()) return;
  // The grid hands the release to the cell only when the press began a
  // click of its own: a press left pending is finished here.
  const CCellID id = m_idPressedAction;
  // Cleared before OnClick, whose report can run a view's code and bring further mouse messages
  // here.
  m_idPressedAction = CCellID();
  if (!IsValid(id)) return;
  auto* pAction = dynamic_cast<CGridActionCell*>(GetCell(id.row, id.col));
  // No pressed button means the cell has already dealt with the release or the press missed its
  // buttons; going on could report an action twice.
  if (!pAction || pAction->GetPressedButton() < 0) return;
  CPoint origin;
  if (GetCellFromPt(point, FALSE) == id && GetCellOrigin(id, &origin)) pAction->OnClick(point - origin);
  else pAction->CancelPress();
}

// The capture lost while the button is still down (the release itself lets
// the capture go first, and its cell reports the click).
void CCommGridCtrl::OnCaptureChanged(CWnd* pWnd) {
  // Read before the base call, which may reset it.
  const BOOL bPressing = m_bLMouseButtonDown;
  CGridCtrl::OnCaptureChanged(pWnd);
  if (bPressing && pWnd != this) CancelActionPress();
}

void CCommGridCtrl::CancelActionPress() {
  const CCellID id = m_idPressedAction;
  // Forgotten first, so a nested call finds nothing left to cancel.
  m_idPressedAction = CCellID();
  if (!IsValid(id)) return;
  if (auto* pAction = dynamic_cast<CGridActionCell*>(GetCell(id.row, id.col))) pAction->CancelPress();
}

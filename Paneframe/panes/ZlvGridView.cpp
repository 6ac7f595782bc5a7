/*
 * Shows a table of keyed rows in a grid that stays current while data keeps arriving. The rows
 * live in m_rows, and m_index maps a row's key to its position there; the two must change
 * together, and grid row r shows m_rows[r - 1] because row 0 is the header. SetRow, ClearRows and
 * ReplaceRows change the rows, then go through Changed to RefreshData, which fills just the rows
 * in view, while an update of a known key refills its one row. CreateView subscribes the view to
 * the document's messages, and the destructor undoes that.
 */
#include "Paneframe/ZlvGridView.h"

#include <algorithm>

#include "Hubdesk/DurozEvovarDocument.h"
#include "mfc/afxctl.h"
#include "mfc/resource.h"
#include "paneviews_internal.h"

using namespace paneviews_detail;

namespace {

struct DefaultString {
  UINT id;
  const char* text;
};
const DefaultString kStrings[] = {
    {IDS_COL_INSTRUMENT, "合约"}, {IDS_COL_LAST, "最新价"},    {IDS_COL_CHANGE, "涨跌"},
    {IDS_COL_BID, "买价"},        {IDS_COL_BIDVOL, "买量"},    {IDS_COL_ASK, "卖价"},
    {IDS_COL_ASKVOL, "卖量"},     {IDS_COL_VOLUME, "成交量"},  {IDS_COL_TIME, "时间"},
    {IDS_COL_ORDERID, "编号"},    {IDS_COL_DIRECTION, "方向"}, {IDS_COL_OFFSET, "开平"},
    {IDS_COL_PRICE, "价格"},      {IDS_COL_QTY, "数量"},       {IDS_COL_TRADED, "已成交"},
    {IDS_COL_STATUS, "状态"},     {IDS_COL_ACTIONS, "操作"},   {IDS_COL_TRADEID, "成交编号"},
    {IDS_COL_POSITION, "持仓"},   {IDS_COL_TODAY, "今仓"},     {IDS_COL_AVGPRICE, "均价"},
    {IDS_COL_PROFIT, "持仓盈亏"}, {IDS_COL_ACCOUNT, "账户"},   {IDS_COL_BALANCE, "动态权益"},
    {IDS_COL_AVAILABLE, "可用"},  {IDS_COL_MARGIN, "保证金"},  {IDS_COL_LOG, "日志"},
    {IDS_COL_CONDITION, "条件"},  {IDS_ACT_CANCEL, "撤单"},
};

}  // namespace

void RegisterPaneViewStrings() {
  // A text is added only where its id does not load, so a string already in the resources wins
  // over the built-in one.
  for (const DefaultString& s : kStrings) {
    CString have;
    if (!have.LoadString(s.id)) mfc::AddStringResource(AfxGetInstanceHandle(), s.id, s.text);
  }
}

CZlvGridView::CZlvGridView(CDurozEvovarDocument* pDocument, std::vector<Column> columns, std::vector<int> types)
    : CCommGridCtrl(FrameworkOf(pDocument), pDocument),
      m_pDoc(pDocument),
      m_columns(std::move(columns)),
      m_types(std::move(types)) {}

CZlvGridView::~CZlvGridView() {
  // Unsubscribing comes first, so the dispatcher is told before any part of the view is torn down.
  if (m_bSubscribed && m_pDoc && m_pDoc->GetUIMsgDispatch()) m_pDoc->GetUIMsgDispatch()->Unsubscribe(this);
  if (GetSafeHwnd()) {
    // The answers are filed under the window handle, so they go before DestroyWindow clears it.
    DropAnswers(GetSafeHwnd());
    DestroyWindow();
  }
}

BOOL CZlvGridView::CreateView(CWnd* pParent, UINT nID) {
  RegisterPaneViewStrings();
  if (m_pDoc) SetColorFontSeting(m_pDoc->GetCfSetting());
  if (!Create(CRect(0, 0, 100, 100), pParent, nID, WS_CHILD)) return FALSE;
  if (m_pDoc && m_pDoc->GetUIMsgDispatch()) {
    m_pDoc->GetUIMsgDispatch()->Subscribe(this, m_types);
    m_bSubscribed = true;
  }
  RefreshData();
  return TRUE;
}

void CZlvGridView::InitColumn() {
  for (const Column& c : m_columns) AddGridColumn(c.id, true, c.width, DT_LEFT);
}

std::vector<std::pair<UINT, int>> CZlvGridView::GetColumnWidths() const {
  std::vector<std::pair<UINT, int>> out;
  for (int c = 0; c < GetGridColumnCount(); ++c)
    out.emplace_back(GetGridColumn(c)->GetID(), const_cast<CZlvGridView*>(this)->GetColumnWidth(c));
  return out;
}

// Widths are matched by column id, not by position; unknown ids and negative widths are skipped,
// and 0 is accepted.
void CZlvGridView::SetColumnWidths(const std::vector<std::pair<UINT, int>>& widths) {
  for (const auto& [id, width] : widths) {
    const int c = FindGridColumn(id);
    if (c >= 0 && width >= 0) SetColumnWidth(c, width);
  }
}

std::string CZlvGridView::SelectedKey() const {
  const CCellRange sel = GetSelectedCellRange();
  // Without a selected range the focused row counts. Grid row 3 gives m_rows[2]; the header and a
  // focus of -1 give an empty key.
  const int r = sel.IsValid() ? sel.GetMinRow() : GetFocusCell().row;
  if (r < 1 || r > static_cast<int>(m_rows.size())) return {};
  return m_rows[static_cast<std::size_t>(r - 1)].key;
}

void CZlvGridView::FollowSelection(const std::string& key) {
  if (key.empty() || !GetSafeHwnd()) return;
  auto it = m_index.find(key);
  if (it == m_index.end()) {
    ResetSelectedRange();
    return;
  }
  const int r = static_cast<int>(it->second) + 1;
  const CCellRange sel = GetSelectedCellRange();
  if (sel.IsValid() && sel.GetMinRow() == r && sel.GetMaxRow() == r && GetFocusCell().row == r) return;
  const int col = GetFocusCell().col >= 0 ? GetFocusCell().col : GetFixedColumnCount();
  SetFocusCell(r, col);
  SetSelectionStart(CCellID(r, col));
  SetSelectedRange(r, GetFixedColumnCount(), r, GetColumnCount() - 1);
}

void CZlvGridView::SetRow(Row row, bool bTop) {
  auto it = m_index.find(row.key);
  if (it != m_index.end()) {
    // In place: only that row's cells, when it is in view (a busy market
    // updates one row per tick of thousands).
    m_rows[it->second] = std::move(row);
    FillRow(it->second);
    if (GetSafeHwnd()) Invalidate(FALSE);
    return;
  }
  if (m_rows.size() >= m_nMaxRows) {
    // Full: a newest-first table lets its oldest row go; the others take no
    // new key.
    if (!bTop || m_rows.empty()) return;
  }
  // Read before the rows shift, since the selection is held as a row number: once a row goes in on
  // top, the same number would name another key.
  const std::string selected = SelectedKey();
  if (m_rows.size() >= m_nMaxRows) {
    m_index.erase(m_rows.back().key);
    m_rows.pop_back();
  }
  if (bTop) {
    m_rows.insert(m_rows.begin(), std::move(row));
    // The old positions move down by one before the new key goes in at 0; the other order would
    // push it to 1.
    for (auto& [k, i] : m_index) ++i;
    m_index[m_rows.front().key] = 0;
  } else {
    // The size before push_back is the new row's position, and the key is read before the row is
    // moved away.
    m_index[row.key] = m_rows.size();
    m_rows.push_back(std::move(row));
  }
  Changed();
  FollowSelection(selected);
}

const CZlvGridView::Row* CZlvGridView::FindRow(const std::string& key) const {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : &m_rows[it->second];
}

void CZlvGridView::ClearRows() {
  m_rows.clear();
  m_index.clear();
  Changed();
}

void CZlvGridView::ReplaceRows(std::vector<Row> rows) {
  m_rows = std::move(rows);
  m_index.clear();
  for (std::size_t i = 0; i < m_rows.size(); ++i) m_index[m_rows[i].key] = i;
  Changed();
}

void CZlvGridView::Changed() { RefreshData(); }

void CZlvGridView::FillRow(std::size_t i) {
  // Rows outside the range filled last are skipped; their data waits in m_rows for the next
  // RefreshData.
  if (i < m_nFilledFirst || i >= m_nFilledLast || i >= m_rows.size()) return;
  const Row& row = m_rows[i];
  const int r = static_cast<int>(i) + 1;
  for (int c = 0; c < GetGridColumnCount(); ++c) {
    if (GetGridColumn(c)->GetID() == IDS_COL_ACTIONS) {
      if (!dynamic_cast<CGridActionCell*>(GetCell(r, c))) SetCellType(r, c, RUNTIME_CLASS(CGridActionCell));
      continue;
    }
    SetItemText(r, c, c < static_cast<int>(row.cells.size()) ? row.cells[static_cast<std::size_t>(c)] : "");
    SetItemFgColour(r, c, row.text);
  }
}

void CZlvGridView::RefreshData() {
  const int n = static_cast<int>(m_rows.size());
  SetRowCount(n + 1);
  int first = 0, last = 0;
  GetDisplayPosition(first, last, n);
  m_nFilledFirst = static_cast<std::size_t>(std::max(0, first));
  // The range is half open and clamped to the rows: first 3, last 40 and n 10 fill positions 3 to
  // 9.
  m_nFilledLast = static_cast<std::size_t>(std::max(first, std::min(last, n)));
  for (std::size_t i = m_nFilledFirst; i < m_nFilledLast; ++i) FillRow(i);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

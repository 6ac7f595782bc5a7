#include "Paneframe/LogView.h"

#include <string>

#include "paneviews_internal.h"

using namespace paneviews_detail;

CLogView::CLogView(CDurozEvovarDocument* pDocument) : CZlvGridView(pDocument, {{IDS_COL_LOG, 600}}, {-1}) {}

void CLogView::OnUILog(const std::string& line) {
  const bool shown = GetSafeHwnd() != nullptr;
  // The first line in view, and whether the view is at its end (a view
  // made larger may have come back to the end by itself).
  const CCellID top = shown ? GetTopleftNonFixedCell() : CCellID();
  const bool follow = m_bFollow || (shown && IsScrolledToEnd(SB_VERT));
  Row row;
  row.key = std::to_string(++m_nLines);
  row.cells = {line.c_str()};
  const std::string selected = SelectedKey();
  bool dropped = false;
  if (m_rows.size() >= kMaxLines) {
    m_index.erase(m_rows.front().key);
    m_rows.erase(m_rows.begin());
    for (auto& [k, i] : m_index) --i;
    dropped = true;
  }
  SetRow(std::move(row));
  FollowSelection(selected);
  if (!shown) return;
  if (follow) {
    m_bFollow = true;
    ShowNewest();
  } else if (dropped && top.row > GetFixedRowCount()) {
    // The lines the trader reads moved up one row: the view goes with them.
    EnsureVisible(top.row - 1, GetTopleftNonFixedCell().col);
  }
}

void CLogView::ShowNewest() {
  if (GetRowCount() > GetFixedRowCount()) EnsureVisible(GetRowCount() - 1, GetTopleftNonFixedCell().col);
}

void CLogView::OnScrolled(int nBar) {
  CZlvGridView::OnScrolled(nBar);
  if (nBar == SB_VERT) m_bFollow = IsScrolledToEnd(SB_VERT) != FALSE;
}

LRESULT CLogView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CZlvGridView::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE && m_bFollow && GetSafeHwnd()) ShowNewest();
  return result;
}

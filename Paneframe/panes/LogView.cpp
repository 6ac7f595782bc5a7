#include "Paneframe/LogView.h"

#include <string>

#include "paneviews_internal.h"

using namespace paneviews_detail;

CLogView::CLogView(CDurozEvovarDocument* pDocument) : CZlvGridView(pDocument, {{IDS_COL_LOG, 600}}, {-1}) {}

void CLogView::OnUILog(const std::string& line) {
  Row row;
  row.key = std::to_string(++m_nLines);
  row.cells = {line.c_str()};
  const std::string selected = SelectedKey();
  if (m_rows.size() >= kMaxLines) {
    m_index.erase(m_rows.front().key);
    m_rows.erase(m_rows.begin());
    for (auto& [k, i] : m_index) --i;
  }
  SetRow(std::move(row));
  FollowSelection(selected);
  if (GetSafeHwnd()) EnsureVisible(static_cast<int>(m_rows.size()), 0);
}

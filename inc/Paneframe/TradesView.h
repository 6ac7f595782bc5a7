#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;

// 60015: every trade of the logged-in accounts, newest first: the trade
// providers' trade tables, read when the view is created, again when an
// order is traded or part-traded and once a second (a broker may report a
// fill after its order's last status), and the strategies' trade reports. One
// trade is one row whatever road it came by (keyed by trade and order id);
// the table's row replaces the report's.
class CTradesView : public CZlvGridView {
 public:
  explicit CTradesView(CDurozEvovarDocument* pDocument);
  // The table, filled with the trades as they stand.
  BOOL CreateView(CWnd* pParent, UINT nID) override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  // Reads the providers' trade tables; only trades not shown yet (or whose
  // order has joined them since) touch the rows.
  void Reload();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void RemoveRow(const std::string& key);
  // The row key of each table trade shown, by provider and trade id.
  std::map<std::pair<int, int>, std::string> m_tableKeys;
  std::set<std::string> m_tableRows;  // the keys of rows from the tables
};

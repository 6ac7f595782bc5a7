// The table base of the trading panes' views: an action grid fed by the
// document's user-interface dispatcher, which keeps rows by a key and
// fills the rows in view; the column titles and actions the views use.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "controls/CommGridCtrl.h"

class CDurozEvovarDocument;

// The column titles the views use, added to the program's strings when no
// resource module has them.
void RegisterPaneViewStrings();

// Column title ids of the table views.
enum : UINT {
  IDS_COL_INSTRUMENT = 61101,
  IDS_COL_LAST,
  IDS_COL_CHANGE,
  IDS_COL_BID,
  IDS_COL_BIDVOL,
  IDS_COL_ASK,
  IDS_COL_ASKVOL,
  IDS_COL_VOLUME,
  IDS_COL_TIME,
  IDS_COL_ORDERID,
  IDS_COL_DIRECTION,
  IDS_COL_OFFSET,
  IDS_COL_PRICE,
  IDS_COL_QTY,
  IDS_COL_TRADED,
  IDS_COL_STATUS,
  IDS_COL_ACTIONS,
  IDS_COL_TRADEID,
  IDS_COL_POSITION,
  IDS_COL_TODAY,
  IDS_COL_AVGPRICE,
  IDS_COL_PROFIT,
  IDS_COL_ACCOUNT,
  IDS_COL_BALANCE,
  IDS_COL_AVAILABLE,
  IDS_COL_MARGIN,
  IDS_COL_LOG,
  IDS_COL_CONDITION,
  IDS_ACT_CANCEL,
};
// The cancel action of the orders, and of the parked orders.
constexpr UINT ID_ORDER_CANCEL = 2201;
constexpr UINT ID_PARKED_CANCEL = 2202;

// A table fed by the dispatcher.
class CZlvGridView : public CCommGridCtrl, public CZlvPaneView, public CUIMsgSink {
 public:
  struct Column {
    UINT id;
    int width;
  };
  struct Row {
    std::string key;
    std::vector<CString> cells;
    COLORREF text = CLR_DEFAULT;  // the row's text colour (CLR_DEFAULT: the grid's)
  };
  CZlvGridView(CDurozEvovarDocument* pDocument, std::vector<Column> columns, std::vector<int> types);
  ~CZlvGridView() override;

  CWnd* GetViewWnd() override { return this; }
  BOOL CreateView(CWnd* pParent, UINT nID) override;
  std::vector<std::pair<UINT, int>> GetColumnWidths() const override;
  void SetColumnWidths(const std::vector<std::pair<UINT, int>>& widths) override;

  void InitColumn() override;
  void RefreshData() override;

  // Inserts or replaces the row of a key (new rows at the end, or at the
  // top with bTop). A table that holds m_nMaxRows rows lets its oldest
  // (bottom) row go for a new one at the top, and takes no new key at the
  // end.
  void SetRow(Row row, bool bTop = false);
  const Row* FindRow(const std::string& key) const;
  const std::vector<Row>& GetRows() const { return m_rows; }
  void ClearRows();
  // Every row at once, in the given order (a key given twice names its last
  // row).
  void ReplaceRows(std::vector<Row> rows);

  CDurozEvovarDocument* GetViewDocument() const { return m_pDoc; }

  static constexpr std::size_t kMaxRows = 50000;
  std::size_t m_nMaxRows = kMaxRows;  // the bound of distinct keys (outside data cannot grow a table for ever)

 protected:
  void Changed();
  // The grid's cells of one row, when it was in view at the last refresh.
  void FillRow(std::size_t i);
  // The key of the row the trader selected ("" without one), and the
  // selection moved back onto that key's row after rows moved (cleared when
  // the row went): the selection follows its row, not a row number.
  std::string SelectedKey() const;
  void FollowSelection(const std::string& key);
  CDurozEvovarDocument* m_pDoc;
  std::vector<Column> m_columns;
  std::vector<int> m_types;
  std::vector<Row> m_rows;
  std::map<std::string, std::size_t> m_index;
  bool m_bSubscribed = false;

 private:
  std::size_t m_nFilledFirst = 0, m_nFilledLast = 0;  // the rows in view at the last refresh
};

// The views of the trading panes. The table views are action grids fed by
// the document's user-interface dispatcher: each keeps rows by a key and
// fills the rows in view. The quotes colour rises and falls, the orders
// offer a cancel per row, the positions and the funds read the logged-in
// trade providers, the ticket sends through the manual-order process and
// shows every answer in the pane, the log keeps the latest lines.
#pragma once
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Hubdesk/UIMsgDispatch.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "controls/CommGridCtrl.h"

class CDurozEvovarDocument;
namespace Zelv::Dealcore {
class CDepthMarketData;
class COrder;
}  // namespace Zelv::Dealcore

// The view of a pane id (null for an id without one); the strategy views
// included.
CZlvPaneView* CreateZlvPaneView(UINT nID, CZlvDurozEvovarPaneManager* pManager);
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

// 60012: the latest quote of each instrument; rises red, falls green.
class CQuotesView : public CZlvGridView {
 public:
  explicit CQuotesView(CDurozEvovarDocument* pDocument);
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void OnQuote(const Zelv::Dealcore::CDepthMarketData& md);
  std::string m_strLastUpdate;  // the update time of the latest quote
  static constexpr COLORREF kRise = RGB(220, 40, 40);
  static constexpr COLORREF kFall = RGB(0, 160, 60);
};

// 60013: the orders, newest first, each with a cancel while it can still
// be cancelled.
class COrdersView : public CZlvGridView {
 public:
  explicit COrdersView(CDurozEvovarDocument* pDocument);
  void OnCreateCtrl() override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void OnOrder(const Zelv::Dealcore::COrder& order);
  void ProcessSingleOpMsg(int nAction, CCellID& cell) override;
  // The order of a row (a copy), or null.
  const Zelv::Dealcore::COrder* OrderOfRow(int nRow) const;
  // The last cancel's answer ("" before any); each also goes to the log.
  std::string m_strLastResult;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Say(const std::string& text);
  std::map<std::string, Zelv::Dealcore::COrder> m_orders;
  long m_nUnnumbered = 0;
};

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

// 60017 and 60018: what the logged-in trade providers hold, read again on
// every trade and position message and once a second.
class CPositionsView : public CZlvGridView {
 public:
  explicit CPositionsView(CDurozEvovarDocument* pDocument);
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override { Reload(); }
  void OnInitShowWindow() override;
  virtual void Reload();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
class CFundsView : public CPositionsView {
 public:
  explicit CFundsView(CDurozEvovarDocument* pDocument);
  void Reload() override;
};

// 60020: the latest log lines, newest last.
class CLogView : public CZlvGridView {
 public:
  explicit CLogView(CDurozEvovarDocument* pDocument);
  void OnUILog(const std::string& line) override;
  static constexpr std::size_t kMaxLines = 2000;

 private:
  long m_nLines = 0;
};

// 60032: the local conditional orders of the framework's parked-order
// manager, in the order added: instrument, direction, offset, trigger price,
// quantity, condition and state, as the dispatcher's copy of the latest
// change left them. Rows no longer watched are grey; a waiting one offers
// its cancel (the manager deletes it).
class CParkedOrdersView : public CZlvGridView {
 public:
  explicit CParkedOrdersView(CDurozEvovarDocument* pDocument);
  // The table, filled with the list as it stands.
  BOOL CreateView(CWnd* pParent, UINT nID) override;
  void OnCreateCtrl() override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void SetParkedOrders(const CUIParkedOrders& list);
  void ProcessSingleOpMsg(int nAction, CCellID& cell) override;
  // The last cancel's answer ("" before any).
  std::string m_strLastResult;

 private:
  std::map<std::string, CUIParkedOrder> m_parked;  // by row key
};

// 60016: the depth ladder of one instrument (five levels each side); the
// pane's caption names the instrument.
class CLadderView : public CZlvGridView {
 public:
  explicit CLadderView(CDurozEvovarDocument* pDocument);
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void SetInstrument(const std::string& instrument);
  const std::string& GetInstrument() const { return m_strInstrument; }
  std::string GetTitleDetail() const override { return m_strInstrument; }
  void OnQuote(const Zelv::Dealcore::CDepthMarketData& md);
  // The manager whose pane shows the view (its caption follows the
  // instrument); lent.
  CZlvDurozEvovarPaneManager* m_pManager = nullptr;

 private:
  void InstrumentChanged();
  std::string m_strInstrument;
};

// 60019: the manual order ticket. The exchange and the price are filled
// when the instrument changes, with the new instrument's exchange and
// latest price, whatever they held; a price still unknown then is filled
// by the instrument's next quote unless the trader has taken the field
// meanwhile. A field the trader works in is never written. The result line
// follows the order sent: 「委托已发送」 while it stands, the broker's reason
// when it is refused.
class COrderTicketView : public CWnd, public CZlvPaneView, public CUIMsgSink {
 public:
  enum : UINT {
    IDC_INSTRUMENT = 1901,
    IDC_EXCHANGE,
    IDC_DIRECTION,
    IDC_OFFSET,
    IDC_PRICE,
    IDC_VOLUME,
    IDC_SEND,
    IDC_RESULT
  };
  explicit COrderTicketView(CDurozEvovarDocument* pDocument);
  ~COrderTicketView() override;
  CWnd* GetViewWnd() override { return this; }
  BOOL CreateView(CWnd* pParent, UINT nID) override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;

  // Fills the fields as given (direction: 0 buy, 1 sell; offset: 0 open,
  // 1 close, 2 close today); nothing is filled in for them.
  void SetFields(const char* instrument, const char* exchange, int direction, int offset, const char* price,
                 const char* volume);
  // Checks the fields and hands the order to the manual-order process; the
  // answer (or why nothing was sent) is shown in the pane. TRUE when handed.
  BOOL SendTicket();
  CString GetResultText() const;
  bool IsResultError() const { return m_bError; }
  // The id of the order the result line follows (-1 before one was sent).
  int GetFollowedOrder() const { return m_nFollowed; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What the ticket knows of an order it may follow.
  struct OrderState {
    bool refused = false;
    std::string why;
  };
  void ShowResult(const CString& text, bool bError);
  void ShowFollowed();
  void OnOrderUpdate(const Zelv::Dealcore::COrder& order);
  void Layout(int cx);
  CString FieldText(UINT id) const;
  // Writes a field for the trader (not an edit of theirs).
  void FillField(UINT id, const char* text);
  void InstrumentChanged();
  // A pending exchange or price from a quote of the ticket's instrument.
  void FillFromQuote(const Zelv::Dealcore::CDepthMarketData& md);
  CDurozEvovarDocument* m_pDoc;
  CString m_strResult;
  bool m_bError = false;
  bool m_bSubscribed = false;
  bool m_bFilling = false;        // the ticket itself writes a field
  std::string m_strInstrument;    // the instrument the fields were filled for
  bool m_bExchangePending = false;  // to be filled by the instrument's quote
  bool m_bPricePending = false;
  int m_nFollowed = -1;            // the order the result line follows
  std::map<int, OrderState> m_seen;  // the latest state of recent orders, by id
  static constexpr std::size_t kSeenOrders = 256;
};

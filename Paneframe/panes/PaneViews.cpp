#include "Paneframe/PaneViews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/DisplayName.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Paneframe/StrategyViewsHost.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "mfc/afxctl.h"
#include "mfc/resource.h"

using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::COrder;
using Zelv::Util::CMsg;

namespace {

// The framework's message types the views read.
constexpr int kMsgTick = 78;
constexpr int kMsgOrderFirst = 54, kMsgOrderLast = 63;
constexpr int kMsgOrderStatusChanged = 61;
constexpr int kMsgTrade = 67;
constexpr int kMsgPositionFirst = 71, kMsgPositionLast = 73;
constexpr UINT kTimerReload = 1;
// Posted to a view when answers of the manual-order process wait for it.
constexpr UINT WM_ZLV_ANSWERS = WM_APP + 0x61;

CString Num(double v, int decimals = 2) {
  if (!std::isfinite(v)) return "--";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
CString Int(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", v);
  return buf;
}
// A quantity carried as a double: whole, or "--" when it is no number.
CString Qty(double v) { return std::isfinite(v) && std::fabs(v) < 1e15 ? Int(std::llround(v)) : CString("--"); }
const char* SideText(int side) { return side == Zelv::Dealcore::sideSell ? "卖" : "买"; }
const char* OffsetText(int oc) {
  switch (oc) {
    case Zelv::Dealcore::ocOpen: return "开仓";
    case Zelv::Dealcore::ocClose: return "平仓";
    case Zelv::Dealcore::ocCloseToday: return "平今";
    case Zelv::Dealcore::ocCloseYesterday: return "平昨";
    case Zelv::Dealcore::ocForceClose: return "强平";
    default: return "自动";
  }
}
// The side of a position: its direction code ('2' long, '3' short).
const char* LongShortText(int code) {
  switch (code) {
    case Zelv::Dealcore::posLong: return "多";
    case Zelv::Dealcore::posShort: return "空";
    default: return Zelv::Dealcore::g_PositionDirectionNames.Name(code);
  }
}
// An order refused by the broker (or before it reached one), not an order
// whose cancel was refused.
bool InsertRefused(const COrder& o) {
  return o.m_nSubmitStatus == Zelv::Dealcore::ossRefused || o.m_nSubmitStatus == Zelv::Dealcore::ossInsertRejected;
}
const char* StatusText(const COrder& o) {
  if (InsertRefused(o)) return "已拒绝";
  switch (o.m_nStatus) {
    case Zelv::Dealcore::osNew: return "未发送";
    case Zelv::Dealcore::osPendingNew: return "已发送";
    case Zelv::Dealcore::osPendingCancel: return "撤单中";
    case Zelv::Dealcore::osAllTraded: return "全部成交";
    case Zelv::Dealcore::osPartTradedQueueing:
    case Zelv::Dealcore::osPartTradedNotQueueing: return "部分成交";
    case Zelv::Dealcore::osNoTradeQueueing:
    case Zelv::Dealcore::osNoTradeNotQueueing: return "未成交";
    case Zelv::Dealcore::osCanceled: return "已撤单";
    default: return "未知";
  }
}

// The records the dispatcher hands over: a tick, and the copies it made of
// the framework's orders and reports (never the framework's own).
template <class T>
const T* RecordOf(CMsg* pMsg) {
  return Zelv::Plotwork::RecordOf<T>(pMsg);
}
const CDepthMarketData* TickOf(CMsg* pMsg) { return RecordOf<CDepthMarketData>(pMsg); }

Zelv::Plotwork::CFramework* FrameworkOf(CDurozEvovarDocument* doc) { return doc ? doc->GetFramework() : nullptr; }

// Answers of the manual-order process for one window: filled on the
// process's thread, drained on the user-interface thread. Shared, so an
// answer that arrives after the window is gone frees itself.
struct Answer {
  bool ok;
  std::string why;
  int order;  // the order's id, -1 without one
};
struct Answers {
  std::mutex lock;
  HWND hwnd = nullptr;
  std::deque<Answer> waiting;
  void Add(bool ok, const std::string& why, int order) {
    HWND h;
    {
      std::lock_guard<std::mutex> g(lock);
      waiting.push_back(Answer{ok, why, order});
      h = hwnd;
    }
    if (h) ::PostMessage(h, WM_ZLV_ANSWERS, 0, 0);
  }
  std::deque<Answer> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(waiting, {});
  }
  void Forget() {
    std::lock_guard<std::mutex> g(lock);
    hwnd = nullptr;
  }
};
std::map<HWND, std::shared_ptr<Answers>>& AnswerBoxes() {
  static std::map<HWND, std::shared_ptr<Answers>> boxes;  // user-interface thread only
  return boxes;
}
std::shared_ptr<Answers> AnswersOf(CWnd* wnd) {
  auto& box = AnswerBoxes()[wnd->GetSafeHwnd()];
  if (!box) {
    box = std::make_shared<Answers>();
    box->hwnd = wnd->GetSafeHwnd();
  }
  return box;
}
void DropAnswers(HWND h) {
  auto it = AnswerBoxes().find(h);
  if (it == AnswerBoxes().end()) return;
  it->second->Forget();
  AnswerBoxes().erase(it);
}

CManualOrderProcess* ManualOrderProcessOf(CDurozEvovarDocument* doc) {
  return doc && doc->m_pScenario ? doc->m_pScenario->m_pManualOrderProcess : nullptr;
}

// A line for the log pane (and the status bar, which shows the latest).
void PostLogLine(CDurozEvovarDocument* doc, const std::string& line) {
  if (CUIMsgDispatch* dispatch = doc ? doc->GetUIMsgDispatch() : nullptr) dispatch->PostLog(line);
}

// The account a trade provider trades: the investor id it logged in with,
// else its provider id.
CString AccountText(Zelv::Dealcore::CTradeProvider* p) {
  const Zelv::Dealcore::CConnectionInfo* info = p->GetConnectionInfo();
  return info && !info->m_strUserID.empty() ? CString(info->m_strUserID.c_str()) : Int(p->GetProviderId());
}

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
  for (const DefaultString& s : kStrings) {
    CString have;
    if (!have.LoadString(s.id)) mfc::AddStringResource(AfxGetInstanceHandle(), s.id, s.text);
  }
}

// ---- the table base ----

CZlvGridView::CZlvGridView(CDurozEvovarDocument* pDocument, std::vector<Column> columns, std::vector<int> types)
    : CCommGridCtrl(FrameworkOf(pDocument), pDocument),
      m_pDoc(pDocument),
      m_columns(std::move(columns)),
      m_types(std::move(types)) {}

CZlvGridView::~CZlvGridView() {
  if (m_bSubscribed && m_pDoc && m_pDoc->GetUIMsgDispatch()) m_pDoc->GetUIMsgDispatch()->Unsubscribe(this);
  if (GetSafeHwnd()) {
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

void CZlvGridView::SetColumnWidths(const std::vector<std::pair<UINT, int>>& widths) {
  for (const auto& [id, width] : widths) {
    const int c = FindGridColumn(id);
    if (c >= 0 && width >= 0) SetColumnWidth(c, width);
  }
}

std::string CZlvGridView::SelectedKey() const {
  const CCellRange sel = GetSelectedCellRange();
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
  const std::string selected = SelectedKey();
  if (m_rows.size() >= m_nMaxRows) {
    m_index.erase(m_rows.back().key);
    m_rows.pop_back();
  }
  if (bTop) {
    m_rows.insert(m_rows.begin(), std::move(row));
    for (auto& [k, i] : m_index) ++i;
    m_index[m_rows.front().key] = 0;
  } else {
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

void CZlvGridView::Changed() { RefreshData(); }

void CZlvGridView::FillRow(std::size_t i) {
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
  m_nFilledLast = static_cast<std::size_t>(std::max(first, std::min(last, n)));
  for (std::size_t i = m_nFilledFirst; i < m_nFilledLast; ++i) FillRow(i);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---- quotes ----

CQuotesView::CQuotesView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_INSTRUMENT, 80},
                    {IDS_COL_LAST, 70},
                    {IDS_COL_CHANGE, 60},
                    {IDS_COL_BID, 70},
                    {IDS_COL_BIDVOL, 50},
                    {IDS_COL_ASK, 70},
                    {IDS_COL_ASKVOL, 50},
                    {IDS_COL_VOLUME, 70},
                    {IDS_COL_TIME, 70}},
                   {kMsgTick}) {}

void CQuotesView::OnUIMsg(CMsg* pMsg) {
  if (const CDepthMarketData* md = TickOf(pMsg)) OnQuote(*md);
}

void CQuotesView::OnQuote(const CDepthMarketData& md) {
  if (md.m_strInstrumentID.empty()) return;
  if (!md.m_strUpdateTime.empty()) m_strLastUpdate = md.m_strUpdateTime;
  Row row;
  row.key = md.m_strInstrumentID;
  const double change = std::isfinite(md.m_dPreSettlementPrice) && md.m_dPreSettlementPrice > 0
                            ? md.m_dPrice - md.m_dPreSettlementPrice
                            : md.m_dChange;
  row.cells = {md.m_strInstrumentID.c_str(), Num(md.m_dPrice),       Num(change),
               Num(md.m_dBidPrice1),         Int(md.m_nBidVolume1), Num(md.m_dAskPrice1),
               Int(md.m_nAskVolume1),        Int(md.m_nVolume),     md.m_strUpdateTime.c_str()};
  row.text = change > 0 ? kRise : change < 0 ? kFall : CLR_DEFAULT;
  SetRow(std::move(row));
}

// ---- orders ----

COrdersView::COrdersView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_ORDERID, 50},
                    {IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_OFFSET, 50},
                    {IDS_COL_PRICE, 70},
                    {IDS_COL_QTY, 50},
                    {IDS_COL_TRADED, 50},
                    {IDS_COL_STATUS, 150},  // a refused order's reason too
                    {IDS_COL_ACTIONS, 60}},
                   {54, 55, 56, 57, 58, 59, 60, 61, 62, 63}) {}

void COrdersView::OnCreateCtrl() { AddAction(ID_ORDER_CANCEL, IDS_ACT_CANCEL); }

void COrdersView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg || pMsg->GetType() < kMsgOrderFirst || pMsg->GetType() > kMsgOrderLast) return;
  if (pMsg->GetType() == kMsgOrderStatusChanged) {
    if (const auto* report = RecordOf<Zelv::Dealcore::CExecutionReport>(pMsg)) OnOrder(report->m_order);
    return;
  }
  if (const COrder* order = RecordOf<COrder>(pMsg)) OnOrder(*order);
}

void COrdersView::OnOrder(const COrder& order) {
  Row row;
  // An order the framework has not numbered (refused before its id) keeps
  // a row of its own.
  row.key = order.m_nID >= 0 ? std::to_string(order.m_nID) : "u" + std::to_string(++m_nUnnumbered);
  // A refused order says why, in the broker's words; an order whose cancel
  // was refused stands, and says that.
  CString status = StatusText(order);
  const std::string why = order.m_StatusMsg.empty() ? std::string() : "：" + order.m_StatusMsg;
  if (InsertRefused(order))
    status += why.c_str();
  else if (order.m_nSubmitStatus == Zelv::Dealcore::ossCancelRejected)
    status += ("（撤单被拒绝" + why + "）").c_str();
  row.cells = {order.m_nID >= 0 ? Int(order.m_nID) : CString("--"), order.m_strInstrumentID.c_str(), SideText(order.m_nSide),
               OffsetText(order.m_nOpenClose), Num(order.m_dPrice),  Int(order.m_nQty),
               Int(order.m_CumQty), status,                          ""};
  if (InsertRefused(order)) row.text = RGB(160, 160, 160);
  m_orders[row.key] = order;
  SetRow(std::move(row), true);
  // The copies of rows that went with the table's bound go too.
  if (m_orders.size() > m_rows.size())
    for (auto it = m_orders.begin(); it != m_orders.end();) it = m_index.count(it->first) ? std::next(it) : m_orders.erase(it);
}

const COrder* COrdersView::OrderOfRow(int nRow) const {
  if (nRow < 1 || nRow > static_cast<int>(m_rows.size())) return nullptr;
  auto it = m_orders.find(m_rows[static_cast<std::size_t>(nRow - 1)].key);
  return it == m_orders.end() ? nullptr : &it->second;
}

void COrdersView::Say(const std::string& text) {
  m_strLastResult = text;
  PostLogLine(m_pDoc, text);
}

void COrdersView::ProcessSingleOpMsg(int nAction, CCellID& cell) {
  if (nAction != ID_ORDER_CANCEL) return;
  const COrder* order = OrderOfRow(cell.row);
  if (!order) return;
  const std::string which = order->m_nID >= 0 ? "委托 " + std::to_string(order->m_nID) + " " : std::string("该委托");
  // What the order manager would refuse, said here.
  if (order->m_nSubmitStatus == Zelv::Dealcore::ossCancelRejected) {
    Say(which + "的撤单已被拒绝，无法再撤单");
    return;
  }
  if (order->IsFinal() || InsertRefused(*order)) {
    Say(which + "已结束（" + StatusText(*order) + "），无法撤单");
    return;
  }
  CManualOrderProcess* process = ManualOrderProcessOf(m_pDoc);
  if (!process) {
    Say("没有下单通道，" + which + "未撤单");
    return;
  }
  std::shared_ptr<Answers> box = AnswersOf(this);
  m_strLastResult = "撤单已提交";
  if (!process->CancelOrder(*order, [box](bool ok, const std::string& why, int id) { box->Add(ok, why, id); }))
    Say("下单通道已停止，" + which + "未撤单");
}

LRESULT COrdersView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ZLV_ANSWERS) {
    for (const Answer& a : AnswersOf(this)->Take()) {
      const std::string which = a.order >= 0 ? "委托 " + std::to_string(a.order) + " " : std::string();
      Say(a.ok ? which + "撤单已发送" : which + "撤单失败：" + a.why);
    }
    return 0;
  }
  if (message == WM_DESTROY) DropAnswers(GetSafeHwnd());
  return CZlvGridView::WindowProc(message, wParam, lParam);
}

// ---- trades ----

CTradesView::CTradesView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_TRADEID, 60},
                    {IDS_COL_ORDERID, 50},
                    {IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_OFFSET, 50},
                    {IDS_COL_PRICE, 70},
                    {IDS_COL_QTY, 50}},
                   {kMsgTrade, Zelv::Plotwork::mtOrderTraded, Zelv::Plotwork::mtOrderPartTraded}) {}

namespace {
// The key of a trade's row, the same from the trade table and from a report.
std::string TradeKey(int tradeId, int orderId) { return std::to_string(tradeId) + "/" + std::to_string(orderId); }
}  // namespace

BOOL CTradesView::CreateView(CWnd* pParent, UINT nID) {
  if (!CZlvGridView::CreateView(pParent, nID)) return FALSE;
  Reload();
  // A broker may report a fill after its order's last status: it is read on
  // the next round.
  if (GetSafeHwnd()) SetTimer(kTimerReload, 1000, nullptr);
  return TRUE;
}

LRESULT CTradesView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerReload) {
    Reload();
    return 0;
  }
  return CZlvGridView::WindowProc(message, wParam, lParam);
}

void CTradesView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg) return;
  if (pMsg->GetType() == Zelv::Plotwork::mtOrderTraded || pMsg->GetType() == Zelv::Plotwork::mtOrderPartTraded) {
    Reload();
    return;
  }
  if (pMsg->GetType() != kMsgTrade) return;
  if (const auto* report = RecordOf<Zelv::Dealcore::CExecutionReport>(pMsg)) {
    Row row;
    row.key = TradeKey(report->m_nTradeId, report->m_order.m_nID);
    // Already shown from its table: the table's row stays.
    if (!m_tableRows.count(row.key)) {
      row.cells = {Int(report->m_nTradeId),
                   Int(report->m_order.m_nID),
                   report->m_order.m_strInstrumentID.c_str(),
                   SideText(report->m_order.m_nSide),
                   OffsetText(report->m_order.m_nOpenClose),
                   Num(report->m_dTradePrice),
                   Qty(report->m_dTradeVolume)};
      SetRow(std::move(row), true);
    }
  }
  Reload();
}

void CTradesView::Reload() {
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (!fw) return;
  std::vector<Zelv::Dealcore::CTrade> fresh;
  {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      std::vector<Zelv::Dealcore::CTrade> trades;
      if (!p || !p->GetTrade(-1, trades)) continue;
      for (Zelv::Dealcore::CTrade& t : trades) {
        t.m_nProviderId = p->GetProviderId();
        auto it = m_tableKeys.find({t.m_nProviderId, t.m_nID});
        if (it == m_tableKeys.end() || it->second != TradeKey(t.m_nID, t.m_nOrderId)) fresh.push_back(std::move(t));
      }
    }
  }
  // Oldest first, each on top: the newest ends on top.
  std::sort(fresh.begin(), fresh.end(), [](const Zelv::Dealcore::CTrade& a, const Zelv::Dealcore::CTrade& b) {
    return std::pair(a.m_nID, a.m_nProviderId) < std::pair(b.m_nID, b.m_nProviderId);
  });
  for (const Zelv::Dealcore::CTrade& t : fresh) {
    std::string& shown = m_tableKeys[{t.m_nProviderId, t.m_nID}];
    Row row;
    row.key = TradeKey(t.m_nID, t.m_nOrderId);
    // A fill that came before its order return had no order id: its row
    // goes for the one with the order's.
    if (!shown.empty() && shown != row.key) {
      RemoveRow(shown);
      m_tableRows.erase(shown);
    }
    shown = row.key;
    m_tableRows.insert(row.key);
    row.cells = {Int(t.m_nID),
                 t.m_nOrderId >= 0 ? Int(t.m_nOrderId) : CString("--"),
                 t.m_strInstrumentID.c_str(),
                 SideText(t.m_nSide),
                 OffsetText(t.m_nOpenClose),
                 Num(t.m_dPrice),
                 Int(t.m_nVolume)};
    SetRow(std::move(row), true);
  }
  // The keys stay while their rows go with the table's bound: a trade once
  // shown is not brought back on top. They are as many as the tables' rows.
}

void CTradesView::RemoveRow(const std::string& key) {
  auto it = m_index.find(key);
  if (it == m_index.end()) return;
  const std::string selected = SelectedKey();
  const std::size_t at = it->second;
  m_index.erase(it);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [k, i] : m_index)
    if (i > at) --i;
  Changed();
  FollowSelection(selected);
}

// ---- positions and funds ----

CPositionsView::CPositionsView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_POSITION, 50},
                    {IDS_COL_TODAY, 50},
                    {IDS_COL_AVGPRICE, 70},
                    {IDS_COL_PROFIT, 80}},
                   {kMsgTrade, kMsgPositionFirst, 72, kMsgPositionLast}) {}

void CPositionsView::OnInitShowWindow() {
  CZlvPaneView::OnInitShowWindow();
  Reload();
  if (GetSafeHwnd()) SetTimer(kTimerReload, 1000, nullptr);
}

LRESULT CPositionsView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerReload) {
    Reload();
    return 0;
  }
  return CZlvGridView::WindowProc(message, wParam, lParam);
}

void CPositionsView::Reload() {
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (!fw) return;
  std::vector<Row> rows;
  {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      std::vector<Zelv::Dealcore::CPosition> positions;
      if (!p || !p->GetPosition(positions)) continue;
      for (const Zelv::Dealcore::CPosition& pos : positions) {
        if (pos.m_nTotalPosition == 0) continue;
        Row row;
        row.key = std::to_string(p->GetProviderId()) + "/" + pos.m_strInstrumentId + "/" +
                  std::to_string(pos.m_nLongShort) + "/" + std::to_string(pos.m_nHedgeFlag);
        row.cells = {pos.m_strInstrumentId.c_str(), LongShortText(pos.m_nLongShort), Int(pos.m_nTotalPosition),
                     Int(pos.m_nTodayPosition),     Num(pos.m_dAvePrice),             Num(pos.m_dPositionProfit)};
        rows.push_back(std::move(row));
      }
    }
  }
  m_rows.clear();
  m_index.clear();
  for (Row& r : rows) {
    m_index[r.key] = m_rows.size();
    m_rows.push_back(std::move(r));
  }
  Changed();
}

CFundsView::CFundsView(CDurozEvovarDocument* pDocument) : CPositionsView(pDocument) {
  m_columns = {{IDS_COL_ACCOUNT, 80}, {IDS_COL_BALANCE, 90}, {IDS_COL_AVAILABLE, 90}, {IDS_COL_MARGIN, 80},
               {IDS_COL_PROFIT, 80}};
}

void CFundsView::Reload() {
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (!fw) return;
  std::vector<Row> rows;
  {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    std::vector<Zelv::Dealcore::CTradeProvider*> providers;
    fw->GetTradeProvider(providers, false);
    for (Zelv::Dealcore::CTradeProvider* p : providers) {
      Zelv::Dealcore::CTradingAccount account;
      if (!p || !p->GetTradingAccount(account)) continue;
      Row row;
      row.key = std::to_string(p->GetProviderId());
      row.cells = {AccountText(p), Num(account.m_dDynamicEquity), Num(account.m_dAvailable),
                   Num(account.m_dUseMargin), Num(account.m_dPositionProfit)};
      rows.push_back(std::move(row));
    }
  }
  m_rows.clear();
  m_index.clear();
  for (Row& r : rows) {
    m_index[r.key] = m_rows.size();
    m_rows.push_back(std::move(r));
  }
  Changed();
}

// ---- log ----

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

// ---- parked orders ----

CParkedOrdersView::CParkedOrdersView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument,
                   {{IDS_COL_INSTRUMENT, 70},
                    {IDS_COL_DIRECTION, 40},
                    {IDS_COL_OFFSET, 50},
                    {IDS_COL_PRICE, 70},
                    {IDS_COL_QTY, 50},
                    {IDS_COL_CONDITION, 120},
                    {IDS_COL_STATUS, 70},
                    {IDS_COL_ACTIONS, 60}},
                   {Zelv::Plotwork::mtParkedOrderChanged}) {}

void CParkedOrdersView::OnCreateCtrl() { AddAction(ID_PARKED_CANCEL, IDS_ACT_CANCEL); }

BOOL CParkedOrdersView::CreateView(CWnd* pParent, UINT nID) {
  if (!CZlvGridView::CreateView(pParent, nID)) return FALSE;
  // The list as it stands; every later change comes through the dispatcher.
  if (CUIMsgDispatch* dispatch = m_pDoc ? m_pDoc->GetUIMsgDispatch() : nullptr)
    SetParkedOrders(dispatch->GetParkedOrders());
  return TRUE;
}

void CParkedOrdersView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg || pMsg->GetType() != Zelv::Plotwork::mtParkedOrderChanged) return;
  if (const CUIParkedOrders* list = RecordOf<CUIParkedOrders>(pMsg)) SetParkedOrders(*list);
}

void CParkedOrdersView::SetParkedOrders(const CUIParkedOrders& list) {
  m_rows.clear();
  m_index.clear();
  m_parked.clear();
  for (const CUIParkedOrder& p : list.orders) {
    const Zelv::Dealcore::CParkedOrder& o = p.order;
    const char* state = o.m_nStatus == Zelv::Dealcore::posNotSent && !p.waiting
                            ? "发送失败"  // out of the watch without being sent
                            : Zelv::Dealcore::g_ParkedOrderStatusNames.Name(o.m_nStatus);
    Row row;
    row.key = std::to_string(o.m_nID);
    row.cells = {o.m_strInstrumentID.c_str(), SideText(o.m_nSide), OffsetText(o.m_nOpenClose), Num(o.m_dPrice),
                 Int(o.m_nQty), p.condition.c_str(), state ? state : "", ""};
    if (!p.waiting) row.text = RGB(160, 160, 160);
    m_parked[row.key] = p;
    m_index[row.key] = m_rows.size();
    m_rows.push_back(std::move(row));
  }
  Changed();
}

void CParkedOrdersView::ProcessSingleOpMsg(int nAction, CCellID& cell) {
  if (nAction != ID_PARKED_CANCEL || cell.row < 1 || cell.row > static_cast<int>(m_rows.size())) return;
  auto it = m_parked.find(m_rows[static_cast<std::size_t>(cell.row - 1)].key);
  if (it == m_parked.end()) return;
  if (!it->second.waiting) {
    m_strLastResult = "该条件单已不在等待中，无法撤销";
    return;
  }
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  Zelv::Plotwork::CParkedOrderManager* manager = fw ? fw->m_pParkedOrderManager : nullptr;
  // The manager takes its own lock; its change comes back through the
  // dispatcher like any other. A copy that triggered meanwhile is gone.
  Zelv::Dealcore::CParkedOrder copy = it->second.order;
  m_strLastResult = manager && manager->DeleteOrder(&copy) ? "条件单已撤销" : "条件单已不存在";
}

// ---- depth ladder ----

CLadderView::CLadderView(CDurozEvovarDocument* pDocument)
    : CZlvGridView(pDocument, {{IDS_COL_PRICE, 80}, {IDS_COL_QTY, 60}}, {kMsgTick}) {}

void CLadderView::SetInstrument(const std::string& instrument) {
  m_strInstrument = instrument;
  ClearRows();
  InstrumentChanged();
}

void CLadderView::InstrumentChanged() {
  if (m_pManager) m_pManager->RefreshPaneTitle(CZlvDurozEvovarPaneManager::kLadder);
}

void CLadderView::OnUIMsg(CMsg* pMsg) {
  if (const CDepthMarketData* md = TickOf(pMsg)) OnQuote(*md);
}

void CLadderView::OnQuote(const CDepthMarketData& md) {
  if (m_strInstrument.empty() && !md.m_strInstrumentID.empty()) {
    m_strInstrument = md.m_strInstrumentID;
    InstrumentChanged();
  }
  if (md.m_strInstrumentID != m_strInstrument) return;
  const double asks[] = {md.m_dAskPrice5, md.m_dAskPrice4, md.m_dAskPrice3, md.m_dAskPrice2, md.m_dAskPrice1};
  const int askv[] = {md.m_nAskVolume5, md.m_nAskVolume4, md.m_nAskVolume3, md.m_nAskVolume2, md.m_nAskVolume1};
  const double bids[] = {md.m_dBidPrice1, md.m_dBidPrice2, md.m_dBidPrice3, md.m_dBidPrice4, md.m_dBidPrice5};
  const int bidv[] = {md.m_nBidVolume1, md.m_nBidVolume2, md.m_nBidVolume3, md.m_nBidVolume4, md.m_nBidVolume5};
  m_rows.clear();
  m_index.clear();
  auto add = [&](const std::string& key, double price, int volume, COLORREF colour) {
    Row r;
    r.key = key;
    r.cells = {volume > 0 ? Num(price) : CString("--"), volume > 0 ? Int(volume) : CString("")};
    r.text = colour;
    m_index[key] = m_rows.size();
    m_rows.push_back(std::move(r));
  };
  for (int i = 0; i < 5; ++i) add("a" + std::to_string(5 - i), asks[i], askv[i], CQuotesView::kFall);
  for (int i = 0; i < 5; ++i) add("b" + std::to_string(i + 1), bids[i], bidv[i], CQuotesView::kRise);
  Changed();
}

// ---- the order ticket ----

COrderTicketView::COrderTicketView(CDurozEvovarDocument* pDocument) : m_pDoc(pDocument) {}

COrderTicketView::~COrderTicketView() {
  if (m_bSubscribed && m_pDoc && m_pDoc->GetUIMsgDispatch()) m_pDoc->GetUIMsgDispatch()->Unsubscribe(this);
  if (GetSafeHwnd()) {
    DropAnswers(GetSafeHwnd());
    DestroyWindow();
  }
}

BOOL COrderTicketView::CreateView(CWnd* pParent, UINT nID) {
  if (!CreateEx(0, nullptr, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 220, 220, pParent->GetSafeHwnd(),
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID))))
    return FALSE;
  struct Field {
    UINT id;
    const char* cls;
    DWORD style;
  };
  const Field fields[] = {
      {IDC_INSTRUMENT, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_EXCHANGE, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_DIRECTION, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {IDC_OFFSET, "ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {IDC_PRICE, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_VOLUME, "Edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
      {IDC_SEND, "Button", BS_PUSHBUTTON | WS_TABSTOP},
      {IDC_RESULT, "Static", SS_LEFT},
  };
  m_bFilling = true;  // the fields as made are no edits of the trader's
  for (const Field& f : fields) {
    HWND h = ::CreateWindowEx(0, f.cls, f.id == IDC_SEND ? "下单" : "", WS_CHILD | WS_VISIBLE | f.style, 0, 0, 10,
                              10, GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(f.id)), nullptr,
                              nullptr);
    if (!h) {
      m_bFilling = false;
      return FALSE;
    }
    // Creation order is the fields' tab order: each goes below the ones before it.
    ::SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  for (const char* s : {"买", "卖"}) ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  for (const char* s : {"开仓", "平仓", "平今"}) ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_SETCURSEL, 0, 0);
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_SETCURSEL, 0, 0);
  SetDlgItemText(IDC_VOLUME, "1");
  m_bFilling = false;
  Layout(220);
  if (m_pDoc && m_pDoc->GetUIMsgDispatch()) {
    // The quotes (exchange and price of the instrument) and the orders (the
    // one sent is followed).
    m_pDoc->GetUIMsgDispatch()->Subscribe(this, {kMsgTick, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63});
    m_bSubscribed = true;
  }
  return TRUE;
}

void COrderTicketView::Layout(int cx) {
  const int label = 50, h = 20, gap = 6;
  const int width = cx - label - 12 > 60 ? cx - label - 12 : 60;
  const UINT ids[] = {IDC_INSTRUMENT, IDC_EXCHANGE, IDC_DIRECTION, IDC_OFFSET, IDC_PRICE, IDC_VOLUME};
  int y = 6;
  for (UINT id : ids) {
    const bool combo = id == IDC_DIRECTION || id == IDC_OFFSET;
    ::MoveWindow(::GetDlgItem(GetSafeHwnd(), id), label + 6, y, width, combo ? 120 : h, TRUE);
    y += h + gap;
  }
  ::MoveWindow(::GetDlgItem(GetSafeHwnd(), IDC_SEND), label + 6, y, 70, h + 2, TRUE);
  y += h + gap + 2;
  ::MoveWindow(::GetDlgItem(GetSafeHwnd(), IDC_RESULT), 6, y, cx - 12 > 20 ? cx - 12 : 20, 2 * h, TRUE);
}

CString COrderTicketView::FieldText(UINT id) const {
  char text[64] = {};
  if (GetSafeHwnd()) GetDlgItemText(id, text, sizeof text);
  return text;
}

void COrderTicketView::FillField(UINT id, const char* text) {
  if (!GetSafeHwnd() || FieldText(id) == (text ? text : "")) return;
  m_bFilling = true;
  SetDlgItemText(id, text ? text : "");
  m_bFilling = false;
}

void COrderTicketView::SetFields(const char* instrument, const char* exchange, int direction, int offset,
                                 const char* price, const char* volume) {
  FillField(IDC_INSTRUMENT, instrument);
  m_strInstrument = static_cast<LPCTSTR>(FieldText(IDC_INSTRUMENT));
  m_bExchangePending = m_bPricePending = false;
  FillField(IDC_EXCHANGE, exchange);
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_SETCURSEL, direction, 0);
  ::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_SETCURSEL, offset, 0);
  FillField(IDC_PRICE, price);
  FillField(IDC_VOLUME, volume);
}

void COrderTicketView::InstrumentChanged() {
  const std::string code = static_cast<LPCTSTR>(FieldText(IDC_INSTRUMENT));
  if (code == m_strInstrument) return;
  m_strInstrument = code;
  // The new instrument's exchange and latest price, as the account knows
  // them; what is not known yet comes with its next quote.
  std::string exchange;
  double price = 0;
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  if (fw && !code.empty()) {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    Zelv::Dealcore::CTradeProvider* p = fw->GetFirstTradeProvider();
    const Zelv::Dealcore::CInstrument* instrument = p ? fw->GetInstrumentBySymbol(p->GetProviderId(), code) : nullptr;
    if (instrument) exchange = instrument->m_strExchangeID;
  }
  if (fw && !exchange.empty()) {
    Zelv::Dealcore::CInstrumentLongCode key(code, exchange);
    CDepthMarketData quote;
    if (fw->GetMarketData(key, quote) && std::isfinite(quote.m_dPrice) && quote.m_dPrice > 0) price = quote.m_dPrice;
    // Its quotes from now on.
    if (CDurozEvovarScenario* scenario = m_pDoc->m_pScenario) scenario->SubscribeInstrument(code, exchange);
  }
  FillField(IDC_EXCHANGE, exchange.c_str());
  FillField(IDC_PRICE, price > 0 ? static_cast<LPCTSTR>(Num(price)) : "");
  m_bExchangePending = !code.empty() && exchange.empty();
  m_bPricePending = !code.empty() && price <= 0;
}

void COrderTicketView::FillFromQuote(const CDepthMarketData& md) {
  if (!GetSafeHwnd() || m_strInstrument.empty() || md.m_strInstrumentID != m_strInstrument) return;
  // Never a field the trader is in.
  const HWND focus = ::GetFocus();
  if (m_bExchangePending && !md.m_strExchangeID.empty() && focus != ::GetDlgItem(GetSafeHwnd(), IDC_EXCHANGE)) {
    FillField(IDC_EXCHANGE, md.m_strExchangeID.c_str());
    m_bExchangePending = false;
  }
  if (m_bPricePending && std::isfinite(md.m_dPrice) && md.m_dPrice > 0 &&
      focus != ::GetDlgItem(GetSafeHwnd(), IDC_PRICE)) {
    FillField(IDC_PRICE, Num(md.m_dPrice));
    m_bPricePending = false;
  }
}

void COrderTicketView::OnUIMsg(CMsg* pMsg) {
  if (!pMsg) return;
  // A record is read by its message's type.
  const int type = pMsg->GetType();
  if (type == kMsgTick) {
    if (const CDepthMarketData* md = TickOf(pMsg)) FillFromQuote(*md);
    return;
  }
  if (type < kMsgOrderFirst || type > kMsgOrderLast) return;
  if (type == kMsgOrderStatusChanged) {
    if (const auto* report = RecordOf<Zelv::Dealcore::CExecutionReport>(pMsg)) OnOrderUpdate(report->m_order);
    return;
  }
  if (const COrder* order = RecordOf<COrder>(pMsg)) OnOrderUpdate(*order);
}

void COrderTicketView::OnOrderUpdate(const COrder& order) {
  if (order.m_nID < 0) return;
  // Kept for a while: the order's refusal may come before the process's
  // answer that names it.
  OrderState& state = m_seen[order.m_nID];
  if (InsertRefused(order)) {
    state.refused = true;
    state.why = order.m_StatusMsg;
  }
  while (m_seen.size() > kSeenOrders) m_seen.erase(m_seen.begin());
  if (order.m_nID == m_nFollowed) ShowFollowed();
}

void COrderTicketView::ShowFollowed() {
  auto it = m_seen.find(m_nFollowed);
  if (it != m_seen.end() && it->second.refused) {
    ShowResult(CString("委托被拒绝：") + (it->second.why.empty() ? "交易所或期货公司拒绝" : it->second.why.c_str()),
               true);
    return;
  }
  ShowResult("委托已发送", false);
}

void COrderTicketView::ShowResult(const CString& text, bool bError) {
  m_strResult = text;
  m_bError = bError;
  if (GetSafeHwnd()) SetDlgItemText(IDC_RESULT, text);
}

CString COrderTicketView::GetResultText() const { return m_strResult; }

BOOL COrderTicketView::SendTicket() {
  const CString instrument = FieldText(IDC_INSTRUMENT), exchange = FieldText(IDC_EXCHANGE);
  const CString price = FieldText(IDC_PRICE), volume = FieldText(IDC_VOLUME);
  const int direction = static_cast<int>(::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_DIRECTION), CB_GETCURSEL, 0, 0));
  const int offset = static_cast<int>(::SendMessage(::GetDlgItem(GetSafeHwnd(), IDC_OFFSET), CB_GETCURSEL, 0, 0));
  char* end = nullptr;
  const double dPrice = std::strtod(price, &end);
  const bool priceOk = end != static_cast<LPCTSTR>(price) && *end == '\0' && std::isfinite(dPrice) && dPrice > 0;
  const long qty = std::strtol(volume, &end, 10);
  const bool qtyOk = end != static_cast<LPCTSTR>(volume) && *end == '\0' && qty > 0 && qty <= 100000;
  if (instrument.IsEmpty()) {
    ShowResult("请输入合约代码", true);
    return FALSE;
  }
  if (!priceOk) {
    ShowResult("价格无效", true);
    return FALSE;
  }
  if (!qtyOk) {
    ShowResult("数量无效", true);
    return FALSE;
  }
  CManualOrderProcess* process = ManualOrderProcessOf(m_pDoc);
  Zelv::Plotwork::CFramework* fw = FrameworkOf(m_pDoc);
  int provider = -1;
  bool known = false;
  if (fw) {
    Zelv::Plotwork::CFramework::CProviderPin pin(fw);
    if (Zelv::Dealcore::CTradeProvider* p = fw->GetFirstTradeProvider()) {
      provider = p->GetProviderId();
      known = fw->GetInstrumentBySymbol(provider, static_cast<LPCTSTR>(instrument)) != nullptr;
    }
  }
  if (!process || provider < 0) {
    ShowResult("未登录交易账户，委托未发送", true);
    return FALSE;
  }
  if (!known) {
    ShowResult("合约 " + instrument + " 不存在，委托未发送", true);
    return FALSE;
  }
  // The instrument's quotes from now on (the ladder and the quotes pane
  // show it).
  if (CDurozEvovarScenario* scenario = m_pDoc ? m_pDoc->m_pScenario : nullptr)
    scenario->SubscribeInstrument(static_cast<LPCTSTR>(instrument), static_cast<LPCTSTR>(exchange));
  const int side = direction == 1 ? Zelv::Dealcore::sideSell : Zelv::Dealcore::sideBuy;
  const int oc = offset == 1   ? Zelv::Dealcore::ocClose
                 : offset == 2 ? Zelv::Dealcore::ocCloseToday
                               : Zelv::Dealcore::ocOpen;
  auto* order = new COrder(provider, 0, static_cast<LPCTSTR>(instrument), static_cast<LPCTSTR>(exchange), 0, side, oc,
                           Zelv::Dealcore::hfSpeculation, dPrice, static_cast<int>(qty),
                           Zelv::Dealcore::optLimitPrice, "", 0, 0);
  std::shared_ptr<Answers> box = AnswersOf(this);
  if (!process->SendOrder(order, [box](bool ok, const std::string& why, int id) { box->Add(ok, why, id); })) {
    ShowResult("下单通道已停止，委托未发送", true);
    return FALSE;
  }
  // The line follows this order from its answer on.
  m_nFollowed = -1;
  ShowResult("委托提交中……", false);
  return TRUE;
}

LRESULT COrderTicketView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ZLV_ANSWERS:
      for (const Answer& a : AnswersOf(this)->Take()) {
        if (!a.ok) {
          m_nFollowed = -1;
          ShowResult(CString("委托失败：") + a.why.c_str(), true);
          continue;
        }
        m_nFollowed = a.order;
        ShowFollowed();
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SEND && HIWORD(wParam) == BN_CLICKED) {
        SendTicket();
        return 0;
      }
      if (!m_bFilling) {
        // The trader's own edits: the instrument fills the others; a field
        // taken or typed in is no longer filled from quotes.
        const UINT id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_INSTRUMENT && code == EN_CHANGE) InstrumentChanged();
        if ((id == IDC_PRICE || id == IDC_EXCHANGE) && (code == EN_CHANGE || code == EN_SETFOCUS))
          (id == IDC_PRICE ? m_bPricePending : m_bExchangePending) = false;
      }
      break;
    case WM_SIZE:
      Layout(LOWORD(lParam));
      break;
    case WM_PAINT: {
      CPaintDC dc(this);
      CRect rc;
      GetClientRect(&rc);
      CColorFontSetting* s = m_pDoc ? m_pDoc->GetCfSetting() : nullptr;
      dc.FillSolidRect(rc, s ? s->GetColor(16) : ::GetSysColor(COLOR_BTNFACE));
      dc.SetBkMode(TRANSPARENT);
      dc.SetTextColor(s ? s->GetColor(14) : ::GetSysColor(COLOR_BTNTEXT));
      const char* labels[] = {"合约", "交易所", "方向", "开平", "价格", "数量"};
      for (int i = 0; i < 6; ++i) dc.TextOut(6, 8 + i * 26, labels[i]);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // The result box in the scheme's panel colour, as the scheme is now.
      CColorFontSetting* s = m_pDoc ? m_pDoc->GetCfSetting() : nullptr;
      if (!s || reinterpret_cast<HWND>(lParam) != ::GetDlgItem(GetSafeHwnd(), IDC_RESULT)) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, s->GetColor(14));
      ::SetBkColor(dc, s->GetColor(30));
      ::SetDCBrushColor(dc, s->GetColor(30));
      return reinterpret_cast<LRESULT>(::GetStockObject(DC_BRUSH));
    }
    case WM_DESTROY:
      DropAnswers(GetSafeHwnd());
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the factory ----

CZlvPaneView* CreateZlvPaneView(UINT nID, CZlvDurozEvovarPaneManager* pManager) {
  CDurozEvovarDocument* doc = pManager ? pManager->GetDocument() : nullptr;
  switch (nID) {
    case CZlvDurozEvovarPaneManager::kQuotes: return new CQuotesView(doc);
    case CZlvDurozEvovarPaneManager::kOrders: return new COrdersView(doc);
    case CZlvDurozEvovarPaneManager::kTrades: return new CTradesView(doc);
    case CZlvDurozEvovarPaneManager::kLadder: {
      auto* ladder = new CLadderView(doc);
      ladder->m_pManager = pManager;
      return ladder;
    }
    case CZlvDurozEvovarPaneManager::kPositions: return new CPositionsView(doc);
    case CZlvDurozEvovarPaneManager::kFunds: return new CFundsView(doc);
    case CZlvDurozEvovarPaneManager::kOrderTicket: return new COrderTicketView(doc);
    case CZlvDurozEvovarPaneManager::kLog: return new CLogView(doc);
    case CZlvDurozEvovarPaneManager::kParkedOrders: return new CParkedOrdersView(doc);
    case CZlvDurozEvovarPaneManager::kStrategyTree:
    case CZlvDurozEvovarPaneManager::kStrategyRuntime:
    case CZlvDurozEvovarPaneManager::kStrategyProperty:
      return pManager ? pManager->GetStrategyHost()->MakeView(nID) : nullptr;
    default: return nullptr;
  }
}

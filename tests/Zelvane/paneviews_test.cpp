// zelv-sanitize: asan
// The trading panes' views, headless: the quotes' rows and colours, the
// orders' rows, their cancel and its answers in the log, a selection that
// follows its order, the last state of an order whose updates coalesce, the
// trades, the parked orders, the ticket's checks, its exchange and price
// filled on a change of instrument and never in a field the trader works
// in, the ladder of one instrument named in its caption, the log's last
// lines, the column layout file, and the manager's refusal of ids without a
// view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/ParkedOrder.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Plotwork/Manager/ParkedOrderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "TestTemp.h"
#include "mfc/resource.h"
#include "mfc/testing.h"
#include "Paneframe/LadderManagerDlg.h"
#include "Paneframe/PaneViews.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "PumpUntil.h"
#include "../platform/mfc/base/fifo_test_util.h"
#include "../../Paneframe/panes/paneviews_internal.h"

namespace mt = mfc::testing;
namespace fs = std::filesystem;
using Zelv::Dealcore::CDepthMarketData;
using Zelv::Dealcore::COrder;
using PM = CZlvDurozEvovarPaneManager;

namespace {

CDepthMarketData Quote(const char* id, double price, double preSettle, int volume = 10) {
  CDepthMarketData md;
  md.m_strInstrumentID = id;
  md.m_strExchangeID = "SHFE";
  md.m_dPrice = price;
  md.m_dPreSettlementPrice = preSettle;
  md.m_dBidPrice1 = price - 1;
  md.m_nBidVolume1 = 3;
  md.m_dAskPrice1 = price + 1;
  md.m_nAskVolume1 = 4;
  md.m_nVolume = volume;
  md.m_strUpdateTime = "09:30:00";
  return md;
}

class PaneViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::ResetThread();
    ASSERT_TRUE(host_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, nullptr));
    folder_ = temp_.Path() + "/";
    doc_.m_strFolder = folder_.c_str();
  }
  void TearDown() override {
    host_.DestroyWindow();
    mt::ResetThread();
  }
  testtemp::Folder temp_{"zelv-panes"};  // the last to go
  CWnd host_;
  CDurozEvovarDocument doc_;
  CDurozEvovarScenario scenario_{&doc_};
  std::string folder_;
};

TEST_F(PaneViewsTest, QuotesKeepOneRowPerInstrumentColouredByItsChange) {
  CQuotesView view(&doc_);
  ASSERT_TRUE(view.CreateView(&host_, 1));
  struct Case {
    const char* id;
    double price, preSettle;
    COLORREF colour;
  };
  const Case cases[] = {
      {"rb2601", 3510, 3500, CQuotesView::kRise},
      {"cu2601", 70000, 70100, CQuotesView::kFall},
      {"au2601", 500, 500, CLR_DEFAULT},
      {"rb2601", 3490, 3500, CQuotesView::kFall},  // the same row again
  };
  for (const Case& c : cases) view.OnQuote(Quote(c.id, c.price, c.preSettle));
  ASSERT_EQ(view.GetRows().size(), 3u);
  EXPECT_EQ(view.GetRowCount(), 4);
  EXPECT_STREQ(view.GetItemText(1, 0), "rb2601");
  EXPECT_STREQ(view.GetItemText(1, 1), "3490.00");
  EXPECT_STREQ(view.GetItemText(1, 2), "-10.00");
  EXPECT_STREQ(view.GetItemText(1, 3), "3489.00");
  EXPECT_STREQ(view.GetItemText(1, 6), "4");
  EXPECT_EQ(view.GetItemFgColour(1, 0), CQuotesView::kFall);
  EXPECT_EQ(view.GetItemFgColour(2, 1), CQuotesView::kFall);
  EXPECT_EQ(view.GetItemFgColour(3, 1), CLR_DEFAULT);
  view.OnQuote(Quote("", 1, 1));  // no instrument: no row
  view.OnQuote(Quote("ag2601", NAN, 0));
  EXPECT_EQ(view.GetRows().size(), 4u);
  EXPECT_STREQ(view.GetItemText(4, 1), "--");
  // The column layout: widths by column id, and back.
  auto widths = view.GetColumnWidths();
  ASSERT_EQ(widths.size(), 9u);
  EXPECT_EQ(widths[0].first, static_cast<UINT>(IDS_COL_INSTRUMENT));
  view.SetColumnWidths({{IDS_COL_LAST, 123}, {99999, 5}});
  EXPECT_EQ(view.GetColumnWidth(1), 123);
  view.DestroyWindow();
}

TEST(PaneFigures, AFigureThatRoundsToZeroShowsWithoutASign) {
  struct Case {
    double v;
    int decimals;
    const char* shown;
  };
  const Case cases[] = {
      {-0.004, 2, "0.00"},    {-0.005, 2, "-0.01"},  // -0.005 is a little below it as a double
      {-0.0049, 2, "0.00"},   {0.0, 2, "0.00"},      {-0.0, 2, "0.00"},    {0.004, 2, "0.00"},
      {0.005, 2, "0.01"},     {0.01, 2, "0.01"},     {-30.0, 2, "-30.00"}, {-1234.567, 2, "-1234.57"},
      {-0.4, 0, "0"},         {-0.6, 0, "-1"},       {-1e-300, 2, "0.00"}, {-0.00004, 4, "0.0000"},
      {-0.00005001, 4, "-0.0001"}, {NAN, 2, "--"},   {-INFINITY, 2, "--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_STREQ(c.shown, paneviews_detail::Num(c.v, c.decimals));
  }
}

TEST_F(PaneViewsTest, AChangeThatRoundsToZeroShowsWithoutASign) {
  CQuotesView view(&doc_);
  ASSERT_TRUE(view.CreateView(&host_, 1));
  view.OnQuote(Quote("IC2507", 6000.0, 6000.004));
  ASSERT_EQ(view.GetRows().size(), 1u);
  EXPECT_STREQ(view.GetItemText(1, 2), "0.00");
  view.DestroyWindow();
}

TEST_F(PaneViewsTest, OrdersNewestFirstAndTheirCancelAnswersInThePane) {
  COrdersView view(&doc_);
  ASSERT_TRUE(view.CreateView(&host_, 1));
  ASSERT_EQ(view.GetActionCount(), 1);
  EXPECT_EQ(view.GetAction(0).nID, ID_ORDER_CANCEL);
  COrder a(1, 0, "rb2601", "SHFE", 0, Zelv::Dealcore::sideBuy, Zelv::Dealcore::ocOpen, '1', 3500, 2, '2', "", 0, 0);
  a.m_nID = 7;
  a.m_nStatus = Zelv::Dealcore::osNoTradeQueueing;
  COrder b = a;
  b.m_nID = 8;
  b.m_nSide = Zelv::Dealcore::sideSell;
  b.m_nStatus = Zelv::Dealcore::osAllTraded;
  b.m_CumQty = 2;
  view.OnOrder(a);
  view.OnOrder(b);
  ASSERT_EQ(view.GetRows().size(), 2u);
  EXPECT_STREQ(view.GetItemText(1, 0), "8");
  EXPECT_STREQ(view.GetItemText(1, 2), "卖");
  EXPECT_STREQ(view.GetItemText(1, 6), "2");
  EXPECT_STREQ(view.GetItemText(1, 7), "全部成交");
  EXPECT_NE(dynamic_cast<CGridActionCell*>(view.GetCell(1, 8)), nullptr);
  // An update keeps the row where it is.
  a.m_nStatus = Zelv::Dealcore::osPartTradedQueueing;
  a.m_CumQty = 1;
  view.OnOrder(a);
  EXPECT_EQ(view.GetRows().size(), 2u);
  EXPECT_STREQ(view.GetItemText(2, 7), "部分成交");
  ASSERT_NE(view.OrderOfRow(2), nullptr);
  EXPECT_EQ(view.OrderOfRow(2)->m_CumQty, 1);
  EXPECT_EQ(view.OrderOfRow(0), nullptr);
  EXPECT_EQ(view.OrderOfRow(3), nullptr);
  // A finished order cannot be cancelled; without a manual-order process
  // nothing is sent; both say so.
  CCellID done(1, 8), open(2, 8), outside(9, 8);
  view.ProcessSingleOpMsg(ID_ORDER_CANCEL, done);
  EXPECT_EQ(view.m_strLastResult, "委托 8 已结束（全部成交），无法撤单");
  view.ProcessSingleOpMsg(ID_ORDER_CANCEL, open);
  EXPECT_EQ(view.m_strLastResult, "没有下单通道，委托 7 未撤单");
  view.m_strLastResult.clear();
  view.ProcessSingleOpMsg(ID_ORDER_CANCEL, outside);
  view.ProcessSingleOpMsg(2146, open);
  EXPECT_EQ(view.m_strLastResult, "");
  // Orders refused before they were numbered, with empty fields: a row each.
  COrder blank;
  blank.m_nStatus = Zelv::Dealcore::osCanceled;
  view.OnOrder(blank);
  view.OnOrder(blank);
  ASSERT_EQ(view.GetRows().size(), 4u);
  EXPECT_STREQ(view.GetItemText(1, 0), "--");
  EXPECT_STREQ(view.GetItemText(1, 1), "");
  EXPECT_STREQ(view.GetItemText(3, 0), "8");
  view.DestroyWindow();
}

TEST_F(PaneViewsTest, AHugeInstrumentListUpdatesInPlaceAndTablesKeepTheirBound) {
  CQuotesView quotes(&doc_);
  ASSERT_TRUE(quotes.CreateView(&host_, 1));
  quotes.MoveWindow(0, 0, 600, 120);
  quotes.ShowWindow(SW_SHOW);
  for (int i = 0; i < 200; ++i) quotes.OnQuote(Quote(("i" + std::to_string(i)).c_str(), 100 + i, 100));
  // Updated while out of view: kept in its row for when it comes into view.
  quotes.OnQuote(Quote("i150", 7, 100));
  EXPECT_EQ(quotes.FindRow("i150")->cells[1], CString("7.00"));
  // Updated while in view: the grid's cells at once.
  quotes.OnQuote(Quote("i1", 8, 100));
  EXPECT_STREQ(quotes.GetItemText(2, 1), "8.00");
  // Past the bound: the quotes take no new instrument, the rows they hold
  // still update; the orders (newest first) let the oldest go.
  quotes.m_nMaxRows = 200;
  quotes.OnQuote(Quote("new", 1, 1));
  EXPECT_EQ(quotes.GetRows().size(), 200u);
  EXPECT_EQ(quotes.FindRow("new"), nullptr);
  quotes.OnQuote(Quote("i0", 9, 100));
  EXPECT_EQ(quotes.FindRow("i0")->cells[1], CString("9.00"));
  COrdersView orders(&doc_);
  ASSERT_TRUE(orders.CreateView(&host_, 2));
  orders.m_nMaxRows = 2;
  COrder o(1, 0, "rb2601", "SHFE", 0, Zelv::Dealcore::sideBuy, Zelv::Dealcore::ocOpen, '1', 3500, 2, '2', "", 0, 0);
  for (int id = 1; id <= 3; ++id) {
    o.m_nID = id;
    orders.OnOrder(o);
  }
  ASSERT_EQ(orders.GetRows().size(), 2u);
  EXPECT_EQ(orders.GetRows()[0].key, "3");
  EXPECT_EQ(orders.GetRows()[1].key, "2");
  ASSERT_NE(orders.OrderOfRow(2), nullptr);
  EXPECT_EQ(orders.OrderOfRow(2)->m_nID, 2);
  orders.DestroyWindow();
  quotes.DestroyWindow();
}

TEST_F(PaneViewsTest, TheOrdersSelectionFollowsItsOrderNotItsRowNumber) {
  COrdersView view(&doc_);
  ASSERT_TRUE(view.CreateView(&host_, 1));
  view.MoveWindow(0, 0, 700, 200);
  view.ShowWindow(SW_SHOW);
  COrder o(1, 0, "rb2601", "SHFE", 0, Zelv::Dealcore::sideBuy, Zelv::Dealcore::ocOpen, '1', 3500, 2, '2', "", 0, 0);
  o.m_nStatus = Zelv::Dealcore::osNoTradeQueueing;
  for (int id : {7, 8}) {
    o.m_nID = id;
    view.OnOrder(o);
  }
  // The trader clicks order 7 (the second row).
  CRect cell;
  ASSERT_TRUE(view.GetCellRect(2, 1, &cell));
  const LPARAM at = MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y);
  view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  view.SendMessage(WM_LBUTTONUP, 0, at);
  auto selectedOrder = [&]() -> int {
    const CCellRange sel = view.GetSelectedCellRange();
    if (!sel.IsValid() || sel.GetMinRow() != sel.GetMaxRow() || view.GetFocusCell().row != sel.GetMinRow()) return -2;
    const COrder* order = view.OrderOfRow(sel.GetMinRow());
    return order ? order->m_nID : -1;
  };
  ASSERT_EQ(selectedOrder(), 7);
  // A new order on top, an update in place: the selection stays on order 7.
  o.m_nID = 9;
  view.OnOrder(o);
  EXPECT_EQ(selectedOrder(), 7);
  EXPECT_EQ(view.GetSelectedCellRange().GetMinRow(), 3);
  o.m_nID = 8;
  o.m_CumQty = 1;
  view.OnOrder(o);
  EXPECT_EQ(selectedOrder(), 7);
  // Order 7 goes with the table's bound: nothing is selected, no other order.
  view.m_nMaxRows = 3;
  o.m_nID = 10;
  view.OnOrder(o);
  ASSERT_EQ(view.FindRow("7"), nullptr);
  EXPECT_EQ(view.GetSelectedCount(), 0);
  view.DestroyWindow();
}

TEST_F(PaneViewsTest, TicketFillsExchangeAndPriceWhenItsInstrumentChangesNeverWhileTheTraderTypes) {
  COrderTicketView ticket(&doc_);
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  ticket.MoveWindow(0, 0, 220, 240);
  ticket.ShowWindow(SW_SHOW);
  const HWND instrument = ::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_INSTRUMENT);
  const HWND exchange = ::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_EXCHANGE);
  const HWND price = ::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_PRICE);
  auto text = [](HWND h) {
    char buf[64] = {};
    ::GetWindowText(h, buf, sizeof buf);
    return std::string(buf);
  };
  auto tick = [&](const char* id, const char* where, double last) {
    CDepthMarketData md = Quote(id, last, last);
    md.m_strExchangeID = where;
    Zelv::Util::CMsg* msg = Zelv::Util::CMsg::Emplace<CDepthMarketData>(Zelv::Plotwork::mtDepthMarketData, 0, md);
    ticket.OnUIMsg(msg);
    Zelv::Plotwork::DeleteMsg(msg);
  };
  // The trader types an instrument the ticket cannot look up (no account):
  // its first quote brings its exchange and price; later ones leave them.
  ::SetFocus(instrument);
  ::SetWindowText(instrument, "m2509");
  tick("rb2601", "SHFE", 3500);
  EXPECT_EQ(text(exchange), "");
  EXPECT_EQ(text(price), "");
  tick("m2509", "DCE", 2972);
  EXPECT_EQ(text(exchange), "DCE");
  EXPECT_EQ(text(price), "2972.00");
  tick("m2509", "DCE", 2975);
  EXPECT_EQ(text(price), "2972.00");
  // The price cleared and typed again while the quotes come: as typed.
  ::SetFocus(price);
  ::SetWindowText(price, "");
  std::string typed;
  for (char c : std::string("2900")) {
    tick("m2509", "DCE", 2973);
    EXPECT_EQ(text(price), typed);
    ::SendMessage(price, WM_CHAR, static_cast<WPARAM>(c), 0);
    typed += c;
  }
  tick("m2509", "DCE", 2974);
  EXPECT_EQ(text(price), "2900");
  ::SetFocus(instrument);
  tick("m2509", "DCE", 2976);
  EXPECT_EQ(text(price), "2900");
  // Another instrument: both fields are its own, whatever they held.
  ::SetWindowText(instrument, "cu2508");
  EXPECT_EQ(text(exchange), "");
  EXPECT_EQ(text(price), "");
  tick("m2509", "DCE", 2977);
  EXPECT_EQ(text(exchange), "");
  tick("cu2508", "SHFE", 78500);
  EXPECT_EQ(text(exchange), "SHFE");
  EXPECT_EQ(text(price), "78500.00");
  // An empty price the trader is in stays empty.
  ::SetWindowText(instrument, "rb2601");
  ::SetFocus(price);
  tick("rb2601", "SHFE", 3501);
  EXPECT_EQ(text(exchange), "SHFE");
  EXPECT_EQ(text(price), "");
  // Fields set as a whole are kept as given.
  ticket.SetFields("i2601", "DCE", 1, 1, "", "3");
  tick("i2601", "DCE", 800);
  EXPECT_EQ(text(price), "");
  ticket.DestroyWindow();
}

TEST_F(PaneViewsTest, TicketChecksItsFieldsAndShowsWhyNothingWasSent) {
  doc_.m_pScenario = &scenario_;
  COrderTicketView ticket(&doc_);
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  struct Case {
    const char* instrument;
    const char* price;
    const char* volume;
    const char* shown;
  };
  const Case cases[] = {
      {"", "3500", "1", "请输入合约代码"},
      {"rb2601", "", "1", "价格无效"},
      {"rb2601", "abc", "1", "价格无效"},
      {"rb2601", "-5", "1", "价格无效"},
      {"rb2601", "3500", "0", "数量无效"},
      {"rb2601", "3500", "1.5", "数量无效"},
      {"rb2601", "3500", "99999999999", "数量无效"},
      // Valid fields without a login: nothing is sent, and the pane says so.
      {"rb2601", "3500", "2", "未登录交易账户，委托未发送"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instrument) + "/" + c.price + "/" + c.volume);
    ticket.SetFields(c.instrument, "SHFE", 0, 0, c.price, c.volume);
    EXPECT_FALSE(ticket.SendTicket());
    EXPECT_STREQ(ticket.GetResultText(), c.shown);
    char shown[128] = {};
    ticket.GetDlgItemText(COrderTicketView::IDC_RESULT, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown);
  }
  // The send button runs the same road.
  ticket.SetFields("", "", 1, 1, "1", "1");
  ticket.SendMessage(WM_COMMAND, MAKEWPARAM(COrderTicketView::IDC_SEND, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_SEND)));
  EXPECT_STREQ(ticket.GetResultText(), "请输入合约代码");
  ticket.DestroyWindow();
}

TEST_F(PaneViewsTest, LadderShowsFiveLevelsOfItsInstrumentOnly) {
  CLadderView ladder(&doc_);
  ASSERT_TRUE(ladder.CreateView(&host_, 1));
  ladder.SetInstrument("rb2601");
  CDepthMarketData other = Quote("cu2601", 70000, 70000);
  ladder.OnQuote(other);
  EXPECT_TRUE(ladder.GetRows().empty());
  CDepthMarketData md = Quote("rb2601", 3500, 3500);
  md.m_dAskPrice2 = 3502;
  md.m_nAskVolume2 = 7;
  ladder.OnQuote(md);
  ASSERT_EQ(ladder.GetRows().size(), 10u);
  const auto& rows = ladder.GetRows();  // ask 5 at the top, bid 5 at the bottom
  EXPECT_EQ(rows[3].cells[0], CString("3502.00"));  // ask 2 above ask 1
  EXPECT_EQ(rows[3].cells[1], CString("7"));
  EXPECT_EQ(rows[4].cells[0], CString("3501.00"));
  EXPECT_EQ(rows[5].cells[0], CString("3499.00"));  // bid 1
  EXPECT_EQ(rows[0].cells[0], CString("--"));       // no volume at ask 5
  EXPECT_EQ(rows[5].text, CQuotesView::kRise);
  EXPECT_EQ(rows[4].text, CQuotesView::kFall);
  // The rows in view are in the grid.
  EXPECT_STREQ(ladder.GetItemText(1, 0), "--");
  ladder.DestroyWindow();
}

TEST_F(PaneViewsTest, TheLaddersCaptionNamesItsInstrument) {
  CString have;
  if (!have.LoadString(PM::kLadder)) mfc::AddStringResource(AfxGetInstanceHandle(), PM::kLadder, "盘口");
  PM manager(&doc_);
  manager.Init();
  ASSERT_TRUE(manager.CreatePanes(nullptr, &host_, "", 506, 0));
  CXTPDockingPane* pane = manager.AddPaneView(PM::kLadder);
  ASSERT_NE(pane, nullptr);
  auto* ladder = dynamic_cast<CLadderView*>(manager.GetPaneView(PM::kLadder));
  ASSERT_NE(ladder, nullptr);
  EXPECT_EQ(pane->GetTitle(), CString("盘口"));
  ladder->SetInstrument("rb2601");
  EXPECT_EQ(pane->GetTitle(), CString("盘口 rb2601"));
  ladder->SetInstrument("cu2601");
  EXPECT_EQ(pane->GetTitle(), CString("盘口 cu2601"));
  // Opened again: a ladder without an instrument takes that of its first
  // quote, and says so.
  manager.DeletePaneView(pane);
  pane = manager.AddPaneView(PM::kLadder);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetTitle(), CString("盘口"));
  ladder = dynamic_cast<CLadderView*>(manager.GetPaneView(PM::kLadder));
  ASSERT_NE(ladder, nullptr);
  ladder->OnQuote(Quote("au2602", 500, 500));
  EXPECT_EQ(pane->GetTitle(), CString("盘口 au2602"));
  manager.DestroyWindow();
}

// A pane closed (its view goes) and opened again, the log from the view
// command and the ladder from the ladder manager, comes back in the room it
// had, and the quotes keep theirs: not as a strip of what the quotes leave.
TEST_F(PaneViewsTest, APaneClosedAndOpenedAgainComesBackInTheRoomItHad) {
  PM manager(&doc_);
  manager.Init();
  ASSERT_TRUE(manager.CreatePanes(nullptr, &host_, "", 506, 0));
  CLadderManagerDlg ladders(&manager, &host_);
  const struct Case {
    UINT id;
    std::function<void()> open;
  } cases[] = {
      {PM::kLog, [&] { manager.AddPaneView(PM::kLog); }},
      {PM::kLadder, [&] { ladders.OpenLadder("rb2510"); }},
  };
  auto rect = [&](UINT id) {
    CRect r = manager.FindPane(id)->GetPaneWindowRect();
    host_.ScreenToClient(&r);
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CRect had = rect(c.id), quotes = rect(PM::kQuotes);
    ASSERT_GE(had.Height(), 200);
    manager.DeletePaneView(manager.FindPane(c.id));
    ASSERT_EQ(manager.GetPaneView(c.id), nullptr);
    c.open();
    ASSERT_NE(manager.GetPaneView(c.id), nullptr);
    EXPECT_FALSE(manager.FindPane(c.id)->IsClosed());
    EXPECT_EQ(rect(c.id), had) << "height " << rect(c.id).Height();
    EXPECT_EQ(rect(PM::kQuotes), quotes) << "height " << rect(PM::kQuotes).Height();
  }
  manager.DestroyWindow();
}

TEST_F(PaneViewsTest, LogKeepsTheLatestLines) {
  CLogView log(&doc_);
  ASSERT_TRUE(log.CreateView(&host_, 1));
  const std::size_t n = CLogView::kMaxLines + 5;
  for (std::size_t i = 0; i < n; ++i) log.OnUILog("line " + std::to_string(i));
  ASSERT_EQ(log.GetRows().size(), CLogView::kMaxLines);
  EXPECT_EQ(log.GetRows().front().cells[0], CString("line 5"));
  EXPECT_EQ(log.GetRows().back().cells[0], CString(("line " + std::to_string(n - 1)).c_str()));
  EXPECT_NE(log.FindRow(std::to_string(n)), nullptr);
  EXPECT_EQ(log.FindRow("1"), nullptr);
  log.DestroyWindow();
}

// The newest line of a log is in the grid's last row, filled and whole in
// view (below the header, above the window's lower edge or bar).
void ExpectNewestLineWhole(CLogView& log) {
  const int last = log.GetRowCount() - 1;
  ASSERT_GE(last, 1);
  CRect client, cell;
  log.GetClientRect(&client);
  ASSERT_TRUE(log.GetCellRect(last, 0, &cell));
  EXPECT_GE(cell.top, log.GetFixedRowHeight());
  EXPECT_LE(cell.bottom, client.bottom);
  EXPECT_EQ(log.GetUnobstructedNonFixedCellRange().GetMaxRow(), last);
  EXPECT_EQ(log.GetItemText(last, 0), log.GetRows().back().cells[0]);
}

// A log with more lines than it can show follows its newest line until the
// trader scrolls away (the lines read stay in place while more come), and
// again once scrolled back to the end; made smaller it keeps the newest
// line in view.
TEST_F(PaneViewsTest, TheLogShowsItsNewestLineWholeUntilTheTraderScrollsAway) {
  CLogView log(&doc_);
  ASSERT_TRUE(log.CreateView(&host_, 1));
  log.MoveWindow(0, 0, 300, 170);
  log.ShowWindow(SW_SHOW);
  int n = 0;
  auto add = [&](int lines) {
    for (int i = 0; i < lines; ++i) log.OnUILog("line " + std::to_string(n++));
  };
  add(3);
  ExpectNewestLineWhole(log);
  for (int i = 0; i < 40; ++i) {
    add(1);
    SCOPED_TRACE(n);
    ExpectNewestLineWhole(log);
    if (i % 7 == 0) mt::Pump();  // painted now and then, as on screen
  }
  // Scrolled away: the lines in view stay.
  log.SendMessage(WM_VSCROLL, SB_PAGEUP);
  const int top = log.GetTopleftNonFixedCell().row;
  const CString topLine = log.GetItemText(top, 0);
  add(5);
  EXPECT_EQ(log.GetTopleftNonFixedCell().row, top);
  EXPECT_EQ(log.GetItemText(top, 0), topLine);
  EXPECT_LT(log.GetUnobstructedNonFixedCellRange().GetMaxRow(), log.GetRowCount() - 1);
  // Back at the end (the wheel), it follows again.
  log.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 20)), 0);
  add(2);
  ExpectNewestLineWhole(log);
  log.MoveWindow(0, 0, 300, 110);
  ExpectNewestLineWhole(log);
  add(1);
  ExpectNewestLineWhole(log);
  log.DestroyWindow();
}

// A log the trader scrolled away from and then made taller until its end
// shows is at its end again: it follows the next line.
TEST_F(PaneViewsTest, ALogMadeTallerUntilItsEndShowsFollowsAgain) {
  CLogView log(&doc_);
  ASSERT_TRUE(log.CreateView(&host_, 1));
  log.MoveWindow(0, 0, 300, 170);
  log.ShowWindow(SW_SHOW);
  for (int i = 0; i < 40; ++i) log.OnUILog("line " + std::to_string(i));
  log.SendMessage(WM_VSCROLL, SB_PAGEUP);
  ASSERT_FALSE(log.IsScrolledToEnd(SB_VERT));
  // Taller by more than the page scrolled up, not enough for every line.
  log.MoveWindow(0, 0, 300, 170 * 2);
  ASSERT_TRUE(log.IsScrolledToEnd(SB_VERT));
  ASSERT_GT(log.GetTopleftNonFixedCell().row, log.GetFixedRowCount());
  log.OnUILog("line 40");
  ExpectNewestLineWhole(log);
  log.DestroyWindow();
}

// A full log lets its oldest line go for each new one: a trader reading
// older lines keeps them in view, and a log at its end keeps following.
TEST_F(PaneViewsTest, AFullLogKeepsTheLinesTheTraderReads) {
  CLogView log(&doc_);
  ASSERT_TRUE(log.CreateView(&host_, 1));
  log.MoveWindow(0, 0, 300, 170);
  log.ShowWindow(SW_SHOW);
  std::size_t n = 0;
  auto add = [&](std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) log.OnUILog("line " + std::to_string(n++));
  };
  add(CLogView::kMaxLines);
  ExpectNewestLineWhole(log);
  add(3);
  ASSERT_EQ(log.GetRows().size(), CLogView::kMaxLines);
  ExpectNewestLineWhole(log);
  log.SendMessage(WM_VSCROLL, SB_PAGEUP);
  const int top = log.GetTopleftNonFixedCell().row;
  const CString topLine = log.GetItemText(top, 0);
  add(4);
  EXPECT_EQ(log.GetTopleftNonFixedCell().row, top - 4);
  EXPECT_EQ(log.GetItemText(log.GetTopleftNonFixedCell().row, 0), topLine);
  log.DestroyWindow();
}

TEST_F(PaneViewsTest, ManagerMakesViewsOnlyForItsIdsAndKeepsColumnLayouts) {
  PM manager(&doc_);
  manager.Init();
  ASSERT_TRUE(manager.CreatePanes(nullptr, &host_, manager.GetDefaultLayoutPath(), 506, 0));
  EXPECT_EQ(manager.GetDlgCtrlID(), 0xE900);
  EXPECT_EQ(manager.AddPaneView(60014), nullptr);
  EXPECT_EQ(manager.FindPane(60014), nullptr);
  auto* quotes = dynamic_cast<CQuotesView*>(manager.GetPaneView(PM::kQuotes));
  ASSERT_NE(quotes, nullptr);
  quotes->SetColumnWidth(0, 97);
  ASSERT_TRUE(manager.SaveColXml());
  std::ifstream in(static_cast<LPCTSTR>(manager.GetColXmlPath()));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<pane id=\"60012\"><col id=\"61101\" width=\"97\"/>"), std::string::npos) << text;
  // A second manager reads the widths back into the view it makes.
  PM again(&doc_);
  again.Init();
  CWnd site;
  ASSERT_TRUE(site.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 800, 500, nullptr, nullptr));
  ASSERT_TRUE(again.CreatePanes(nullptr, &site, "", 506, 0));
  auto* q2 = dynamic_cast<CQuotesView*>(again.GetPaneView(PM::kQuotes));
  ASSERT_NE(q2, nullptr);
  EXPECT_EQ(q2->GetColumnWidth(0), 97);
  again.DestroyWindow();
  site.DestroyWindow();
  manager.DestroyWindow();
}

TEST_F(PaneViewsTest, MalformedColumnLayoutFilesChangeNothing) {
  fs::create_directories(folder_ + "config");
  const char* files[] = {
      "<columns><pane id=\"60012\"><col id=\"61101\" width=\"97\"/>",          // no end
      "<columns><pane id=\"x\"><col id=\"61101\" width=\"97\"/></pane>",         // bad id
      "<columns><pane id=\"60012\"><col id=\"61101\" width=\"-3\"/></pane>",     // bad width
      "<columns><pane id=\"60012\"><col id=\"61101\" width=\"99999\"/></pane>",  // too wide
  };
  for (const char* f : files) {
    SCOPED_TRACE(f);
    {
      std::ofstream out(folder_ + "config/ColumnLayout.xml", std::ios::trunc);
      out << f;
    }
    PM manager(&doc_);
    manager.SetConfigFolder((folder_ + "config/").c_str());
    EXPECT_FALSE(manager.LoadColXml());
    ASSERT_TRUE(manager.CreatePanes(nullptr, &host_, "", 506, 0));
    auto* quotes = dynamic_cast<CQuotesView*>(manager.GetPaneView(PM::kQuotes));
    ASSERT_NE(quotes, nullptr);
    EXPECT_EQ(quotes->GetColumnWidth(0), 80);
    manager.DestroyWindow();
  }
}

// A column layout that is no regular file (a FIFO nobody writes to) is
// refused at once, never waited for: the start goes on with the widths the
// views bring.
TEST_F(PaneViewsTest, AColumnLayoutThatIsNoRegularFileIsRefusedAtOnce) {
  fs::create_directories(folder_ + "config");
  fifo_test::Fifo fifo(folder_ + "config/ColumnLayout.xml");
  ASSERT_TRUE(fifo.made());
  PM manager(&doc_);
  manager.SetConfigFolder((folder_ + "config/").c_str());
  BOOL loaded = TRUE;
  EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] { loaded = manager.LoadColXml(); }));
  EXPECT_FALSE(loaded);
}

// A document whose dispatcher the framework feeds, as after a login.
class FedViewsTest : public PaneViewsTest {
 protected:
  void SetUp() override {
    PaneViewsTest::SetUp();
    fed_ = std::make_unique<CDurozEvovarDocument>(nullptr, &framework_);
  }
  void TearDown() override {
    fed_->DetachFramework();
    fed_.reset();
    PaneViewsTest::TearDown();
  }
  void Dispatch(int type, const void* record) {
    framework_.m_pMsgBuffer->Dispatch(Zelv::Plotwork::NewPointerMsg(type, record));
  }
  CUIMsgDispatch* Dispatcher() { return fed_->GetUIMsgDispatch(); }
  Zelv::Plotwork::CFramework framework_{"PaneViewsFed", 2};
  std::unique_ptr<CDurozEvovarDocument> fed_;
};

TEST_F(FedViewsTest, AnOrdersCoalescedUpdatesShowItsLastStateFromACopy) {
  namespace pw = Zelv::Plotwork;
  namespace dc = Zelv::Dealcore;
  COrdersView view(fed_.get());
  ASSERT_TRUE(view.CreateView(&host_, 1));
  struct Case {
    int id;
    int lastType;
    int status;
    int cumQty;
    const char* shown;
    const char* cancel;  // the cancel's answer in the pane
  };
  const Case cases[] = {
      {10, pw::mtOrderTraded, dc::osAllTraded, 20, "全部成交", "委托 10 已结束（全部成交），无法撤单"},
      {11, pw::mtOrderCanceled, dc::osCanceled, 7, "已撤单", "委托 11 已结束（已撤单），无法撤单"},
      {12, pw::mtOrderPartTraded, dc::osPartTradedQueueing, 19, "部分成交", "没有下单通道，委托 12 未撤单"},
  };
  for (const Case& c : cases) {
    // The framework's record: written between its events, freed after the last.
    auto order = std::make_unique<COrder>(1, 0, "rb2601", "SHFE", 0, dc::sideBuy, dc::ocOpen, '1', 3500, 20, '2',
                                          "", 0, 0);
    order->m_nID = c.id;
    order->m_nStatus = dc::osPendingNew;
    Dispatch(pw::mtPendingNewOrder, order.get());
    order->m_nStatus = dc::osNoTradeQueueing;
    Dispatch(pw::mtNewOrder, order.get());
    for (int lot = 1; lot < c.cumQty; ++lot) {
      order->m_CumQty = lot;
      order->m_nStatus = dc::osPartTradedQueueing;
      Dispatch(pw::mtOrderPartTraded, order.get());
    }
    order->m_CumQty = c.cumQty;
    order->m_nStatus = c.status;
    Dispatch(c.lastType, order.get());
    order->m_nStatus = dc::osNew;  // written after its last event: never shown
  }
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return view.GetRows().size() == 3; }));
  // Nothing lost, nothing repeated: one delivery per order, its last state.
  EXPECT_EQ(Dispatcher()->OrderUpdatesDelivered(), 3u);
  EXPECT_GT(Dispatcher()->OrderUpdatesReceived(), 40u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CZlvGridView::Row* row = view.FindRow(std::to_string(c.id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cells[6], CString(std::to_string(c.cumQty).c_str()));
    EXPECT_EQ(row->cells[7], CString(c.shown));
    const int r = static_cast<int>(row - view.GetRows().data()) + 1;
    CCellID cell(r, 8);
    view.ProcessSingleOpMsg(ID_ORDER_CANCEL, cell);
    EXPECT_EQ(view.m_strLastResult, c.cancel);
  }
  view.DestroyWindow();
}

TEST_F(FedViewsTest, ACancelThatCannotGoSaysWhyInTheLog) {
  namespace dc = Zelv::Dealcore;
  COrdersView orders(fed_.get());
  CLogView log(fed_.get());
  ASSERT_TRUE(orders.CreateView(&host_, 1));
  ASSERT_TRUE(log.CreateView(&host_, 2));
  COrder o(1, 0, "m2509", "DCE", 0, dc::sideBuy, dc::ocClose, '1', 2980, 5, '2', "", 0, 0);
  struct Case {
    int id, status, submit;
    const char* reason;
    const char* shown;  // the status cell
    const char* said;   // the cancel's answer, in the log
  };
  const Case cases[] = {
      {4, dc::osAllTraded, dc::ossAccepted, "", "全部成交", "委托 4 已结束（全部成交），无法撤单"},
      {5, dc::osCanceled, dc::ossInsertRejected, "可平仓位不足", "已拒绝：可平仓位不足", "委托 5 已结束（已拒绝），无法撤单"},
      {6, dc::osNoTradeQueueing, dc::ossAccepted, "", "未成交", "没有下单通道，委托 6 未撤单"},
      // Its cancel refused, the order stands: it is no refused order, and
      // the broker takes no second cancel.
      {7, dc::osNoTradeQueueing, dc::ossCancelRejected, "撤单时间已过", "未成交（撤单被拒绝：撤单时间已过）",
       "委托 7 的撤单已被拒绝，无法再撤单"},
  };
  for (const Case& c : cases) {
    o.m_nID = c.id;
    o.m_nStatus = c.status;
    o.m_nSubmitStatus = c.submit;
    o.m_StatusMsg = c.reason;
    orders.OnOrder(o);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CZlvGridView::Row* row = orders.FindRow(std::to_string(c.id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cells[7], CString(c.shown));
    CCellID cell(static_cast<int>(row - orders.GetRows().data()) + 1, 8);
    orders.ProcessSingleOpMsg(ID_ORDER_CANCEL, cell);
    EXPECT_EQ(orders.m_strLastResult, c.said);
    EXPECT_TRUE(PumpUntil(
        Dispatcher(), [&] { return !log.GetRows().empty() && log.GetRows().back().cells[0] == CString(c.said); }, 10));
  }
  log.DestroyWindow();
  orders.DestroyWindow();
}

TEST_F(FedViewsTest, EveryTradeOfAnOrderHasItsRowFromItsOwnCopy) {
  namespace pw = Zelv::Plotwork;
  CTradesView view(fed_.get());
  ASSERT_TRUE(view.CreateView(&host_, 1));
  Zelv::Dealcore::CExecutionReport report(0);  // reused for each trade, as a road may
  report.m_order.m_nID = 5;
  report.m_order.m_strInstrumentID = "rb2601";
  for (int t = 1; t <= 3; ++t) {
    report.m_nTradeId = t;
    report.m_dTradePrice = 3500 + t;
    report.m_dTradeVolume = t;
    Dispatch(pw::mtStrategyTrade, &report);
  }
  // A trade whose price and volume are no numbers shows "--".
  report.m_nTradeId = 4;
  report.m_dTradePrice = NAN;
  report.m_dTradeVolume = INFINITY;
  Dispatch(pw::mtStrategyTrade, &report);
  report.m_dTradePrice = 0;
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return view.GetRows().size() == 4; }));
  ASSERT_NE(view.FindRow("4/5"), nullptr);
  EXPECT_EQ(view.FindRow("4/5")->cells[5], CString("--"));
  EXPECT_EQ(view.FindRow("4/5")->cells[6], CString("--"));
  for (int t = 1; t <= 3; ++t) {
    const CZlvGridView::Row* row = view.FindRow(std::to_string(t) + "/5");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cells[5], CString(std::to_string(3500 + t).append(".00").c_str()));
    EXPECT_EQ(row->cells[6], CString(std::to_string(t).c_str()));
  }
  EXPECT_EQ(view.GetRows().front().cells[0], CString("4"));  // newest first
  view.DestroyWindow();
}

TEST_F(FedViewsTest, ParkedOrdersViewFollowsTheManagersLocalConditionalOrders) {
  namespace dc = Zelv::Dealcore;
  Zelv::Plotwork::CParkedOrderManager* parked = framework_.m_pParkedOrderManager;
  dc::COrderCondition condition;
  condition.m_nPriceField = dc::cpfLastPrice;
  condition.m_nCompare = dc::ccGreaterEqual;
  condition.m_dTriggerPrice = 3600;
  // No account behind provider 0: the orders wait.
  COrder buy(0, 0, "rb2601", "SHFE", 0, dc::sideBuy, dc::ocOpen, '1', 3500, 2, '2', "", 0, 0);
  COrder sell = buy;
  sell.m_nSide = dc::sideSell;
  sell.m_nOpenClose = dc::ocClose;
  ASSERT_TRUE(framework_.AddNewParkedOrder(&buy, 3, 0, &condition));
  ASSERT_TRUE(framework_.AddNewParkedOrder(&sell, 1, 0, nullptr));  // parked, not local: not shown
  CParkedOrdersView view(fed_.get());
  ASSERT_TRUE(view.CreateView(&host_, 1));  // the list as it stands
  ASSERT_EQ(view.GetRows().size(), 1u);
  EXPECT_EQ(view.GetRows()[0].cells,
            (std::vector<CString>{"rb2601", "买", "开仓", "3600.00", "2", "", "未发出", ""}));
  EXPECT_NE(dynamic_cast<CGridActionCell*>(view.GetCell(1, 7)), nullptr);
  EXPECT_EQ(view.GetRows()[0].text, CLR_DEFAULT);
  condition.m_dTriggerPrice = 3400;
  ASSERT_TRUE(framework_.AddNewParkedOrder(&sell, 3, 0, &condition));
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return view.GetRows().size() == 2; }));
  EXPECT_EQ(view.GetRows()[1].cells[1], CString("卖"));
  EXPECT_EQ(view.GetRows()[1].cells[3], CString("3400.00"));
  // Cancelled from its row: the manager deletes it and the row goes; all
  // removed: the table is empty.
  std::vector<dc::CParkedOrder> all;
  parked->GetParkedOrderByType(0, all, -1, -1);
  ASSERT_EQ(all.size(), 3u);
  CCellID first(1, 7);
  view.ProcessSingleOpMsg(ID_PARKED_CANCEL, first);
  EXPECT_EQ(view.m_strLastResult, "条件单已撤销");
  EXPECT_EQ(parked->GetParkedOrderCount(), 2);
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return view.GetRows().size() == 1; }));
  EXPECT_EQ(view.GetRows()[0].key, std::to_string(all[2].m_nID));
  parked->DeleteAllOrder();
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return view.GetRows().empty(); }));
  view.DestroyWindow();
}

}  // namespace

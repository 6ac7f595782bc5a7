// zelv-sanitize: asan tsan
// The trading panes on the simulated broker's default account (yesterday's
// rb2510 long 5 and m2509 short 3): the positions pane and the trade
// assistant show the long as 多 and the short as 空 with the profit of each
// side, and the account by its investor id; a manual trade pays the fee of
// the broker's rate, which the assistant and the equity show; the order
// ticket fills the exchange of a new instrument, follows the order it sent,
// and shows the broker's own reason for a refused one, which reaches the
// log too; in the main window, Enter on its focused send button sends.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/provider/Provider.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Venuelink/database/DataBaseProxy.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Hubdesk/UIMsgDispatch.h"
#include "mfc/afxctl.h"
#include "mfc/resource.h"
#include "mfc/testing.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Paneframe/PaneViews.h"
#include "Paneframe/TradeAssistantDlg.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "ZelvaneDlg.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "PumpUntil.h"
#include "SimTerminal.h"

namespace {

namespace dc = Zelv::Dealcore;
namespace pw = Zelv::Plotwork;
namespace mt = mfc::testing;

// The trade assistant's template as the resource library lays it out (the
// controls the dialog reads).
const char kAssistantTemplate[] =
    "DIALOG 0, 0, 300, 212\n"
    "STYLE WS_POPUP | WS_CAPTION\n"
    "CAPTION \"交易助手\"\n"
    "FONT 9, \"宋体\"\n"
    "BEGIN\n"
    "  COMBOBOX 1780, 42, 8, 120, 100, CBS_DROPDOWNLIST | WS_VSCROLL\n"
    "  RTEXT \"\", 1781, 72, 40, 64, 10\n"
    "  RTEXT \"\", 1782, 208, 40, 76, 10\n"
    "  RTEXT \"\", 1783, 72, 54, 64, 10\n"
    "  RTEXT \"\", 1784, 208, 54, 76, 10\n"
    "  RTEXT \"\", 1785, 72, 68, 64, 10\n"
    "  RTEXT \"\", 1786, 208, 68, 76, 10\n"
    "  CONTROL \"\", 1787, \"SysListView32\", LVS_REPORT | LVS_SINGLESEL | WS_BORDER, 8, 102, 284, 84\n"
    "  PUSHBUTTON \"刷新\", 1788, 186, 192, 50, 14\n"
    "END\n";

std::string Money(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

class TradingPanes : public ::testing::Test, protected SimTerminal {
 protected:
  TradingPanes() : SimTerminal("sim://tradingpanes") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadDefaultSetup());
    ASSERT_NO_FATAL_FAILURE(MakeTerminal("TradingPanes"));
    if (::FindResource(nullptr, MAKEINTRESOURCE(CTradeAssistantDlg::IDD), RT_DIALOG) == nullptr)
      mfc::AddResource(AfxGetInstanceHandle(), RT_DIALOG, MAKEINTRESOURCE(CTradeAssistantDlg::IDD), kAssistantTemplate,
                       static_cast<DWORD>(std::strlen(kAssistantTemplate)));
    ASSERT_NO_FATAL_FAILURE(LogIn({{"rb2510", "SHFE"}, {"m2509", "DCE"}}));
  }
  void TearDown() override { EndTerminal(); }
  void Show(CWnd& view, int y, int h = 140) {
    view.MoveWindow(0, y, 900, h);
    view.ShowWindow(SW_SHOW);
  }
  // The market moved where the test wants it, until cond sees it.
  bool MarketUntil(const char* id, double last, const std::function<bool()>& cond) {
    return PumpUntil(Dispatcher(), [&] {
      if (!setup_.engine->SetMarket(id, last, last - 1, last + 1)) return false;
      return PumpUntil(Dispatcher(), cond, 1);
    });
  }
  // Sends what the ticket holds. With a refusal: the ticket refuses, its
  // result line says so as an error. Without: the ticket sends, and the
  // broker's newest order (once it has `count` and the ticket follows the
  // one it sent) is put in atBroker.
  void Send(COrderTicketView& ticket, const char* refusal, std::size_t count, simbroker::Order* atBroker) {
    if (refusal) {
      EXPECT_FALSE(ticket.SendTicket());
      EXPECT_EQ(ticket.GetResultText(), CString(refusal));
      EXPECT_TRUE(ticket.IsResultError());
      return;
    }
    ASSERT_TRUE(ticket.SendTicket());
    ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
      const auto orders = setup_.engine->Orders("880001");
      if (orders.size() != count) return false;
      *atBroker = orders.back();
      return ticket.GetFollowedOrder() >= 0;
    })) << ticket.GetResultText();
  }
  dc::CTradingAccount Funds() {
    dc::CTradingAccount account;
    pw::CFramework::CProviderPin pin(framework_.get());
    trade_->GetTradingAccount(account);
    return account;
  }
  // The account's rates of the instrument have come (from the broker or the
  // rate cache).
  bool RatesCame(const char* symbol) {
    return PumpUntil(Dispatcher(), [&] {
      dc::CInstrument i;
      return framework_->m_pDataBaseProxy->GetInstrumentBySymbol(trade_->GetProviderId(), symbol, i) &&
             i.GetCommissionRate() != nullptr;
    });
  }
};

TEST_F(TradingPanes, ALongAndAShortShowTheirSidesAndTheAccountItsInvestorId) {
  CPositionsView positions(document_.get());
  CFundsView funds(document_.get());
  ASSERT_TRUE(positions.CreateView(&host_, 1));
  ASSERT_TRUE(funds.CreateView(&host_, 2));
  Show(positions, 0);
  Show(funds, 150);
  positions.OnInitShowWindow();
  funds.OnInitShowWindow();
  // Both marks above yesterday's settlement (rb2510 3350, m2509 2980): the
  // long gains, the short loses.
  struct Case {
    const char* id;
    double last;
    const char* side;
    const char* lots;
    double profit;  // (last - settlement) x lots x multiplier, signed by the side
  };
  const Case cases[] = {
      {"rb2510", 3360, "多", "5", (3360 - 3350) * 5 * 10.0},
      {"m2509", 2990, "空", "3", -(2990 - 2980) * 3 * 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string key = std::to_string(trade_->GetProviderId()) + "/" + c.id + "/";
    auto row = [&]() -> const CZlvGridView::Row* {
      for (const CZlvGridView::Row& r : positions.GetRows())
        if (r.cells[0] == c.id) return &r;
      return nullptr;
    };
    ASSERT_TRUE(MarketUntil(c.id, c.last, [&] { return row() && row()->cells[5] == Money(c.profit).c_str(); }))
        << (row() ? static_cast<LPCTSTR>(row()->cells[5]) : "no row");
    EXPECT_EQ(row()->cells[1], CString(c.side));
    EXPECT_EQ(row()->cells[2], CString(c.lots));
  }
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return funds.GetRows().size() == 1; }));
  EXPECT_EQ(funds.GetRows()[0].cells[0], CString("880001"));

  // The trade assistant: the same account, the same two sides.
  CTradeAssistantDlg assistant(document_.get(), &host_);
  ASSERT_TRUE(assistant.Create(CTradeAssistantDlg::IDD, &host_));
  auto* account = static_cast<CComboBox*>(assistant.GetDlgItem(CTradeAssistantDlg::IDC_ACCOUNT));
  ASSERT_NE(account, nullptr);
  ASSERT_EQ(account->GetCount(), 1);
  CString shown;
  account->GetLBText(account->GetCurSel(), shown);
  EXPECT_EQ(shown, CString("880001"));
  auto* list = static_cast<CListCtrl*>(assistant.GetDlgItem(CTradeAssistantDlg::IDC_POSITIONS));
  ASSERT_NE(list, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int item = -1;
    for (int i = 0; i < list->GetItemCount(); ++i)
      if (list->GetItemText(i, 0) == c.id) item = i;
    ASSERT_GE(item, 0);
    EXPECT_EQ(list->GetItemText(item, 1), CString(c.side));
    EXPECT_EQ(list->GetItemText(item, 2), CString(c.lots));
    EXPECT_EQ(list->GetItemText(item, 3), CString(Money(c.profit).c_str()));
  }
  assistant.DestroyWindow();
  funds.DestroyWindow();
  positions.DestroyWindow();
}

TEST_F(TradingPanes, AManualTradePaysTheBrokersFeeAndTheEquityShowsIt) {
  ASSERT_TRUE(RatesCame("m2509"));
  CTradesView trades(document_.get());
  ASSERT_TRUE(trades.CreateView(&host_, 1));
  Show(trades, 0);
  const std::size_t before = trades.GetRows().size();
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 2));
  Show(ticket, 150, 240);
  ASSERT_TRUE(MarketUntil("m2509", 2980, [&] { return true; }));
  // Bought at the ask by hand: it fills at once.
  ticket.SetFields("m2509", "DCE", 0, 0, "2981", "1");
  ASSERT_TRUE(ticket.SendTicket());
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return trades.GetRows().size() == before + 1; }));
  // The broker's fee of one lot of m (1.5 a lot); the terminal's equity pays
  // it.
  const std::optional<simbroker::Funds> broker = setup_.engine->GetFunds("880001");
  ASSERT_TRUE(broker.has_value());
  ASSERT_GT(broker->commission, 0);
  EXPECT_DOUBLE_EQ(broker->commission, 1.5);
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return Funds().m_dUseCommission > 0; }));
  const dc::CTradingAccount account = Funds();
  EXPECT_DOUBLE_EQ(account.m_dUseCommission, broker->commission);
  EXPECT_DOUBLE_EQ(account.m_dDynamicEquity,
                   account.m_dStaticEquity + account.m_dFuturesCloseProfit + account.m_dPositionProfit - 1.5);
  EXPECT_DOUBLE_EQ(account.m_dStaticEquity, 1000000.0);
  // The assistant shows the fee and that equity.
  CTradeAssistantDlg assistant(document_.get(), &host_);
  ASSERT_TRUE(assistant.Create(CTradeAssistantDlg::IDD, &host_));
  char fee[64] = {}, equity[64] = {};
  assistant.GetDlgItemText(1786, fee, sizeof fee);
  assistant.GetDlgItemText(1781, equity, sizeof equity);
  const dc::CTradingAccount now = Funds();
  EXPECT_STREQ(fee, "1.50");
  EXPECT_EQ(equity, Money(now.m_dDynamicEquity));
  EXPECT_EQ(equity, Money(1000000.0 + now.m_dFuturesCloseProfit + now.m_dPositionProfit - 1.5));
  assistant.DestroyWindow();
  ticket.DestroyWindow();
  trades.DestroyWindow();
}

// On CFFEX a plain close takes today's lot first: the broker charges it at
// the close-today rate (0.000345 of the turnover for IF, against 0.000023
// for a close), and so do the book and the assistant.
TEST_F(TradingPanes, APlainCloseOfTodaysLotPaysTheCloseTodayFeeAsAtTheBroker) {
  ASSERT_TRUE(RatesCame("IF2507"));
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 2));
  Show(ticket, 150, 240);
  ASSERT_TRUE(MarketUntil("IF2507", 3950.2, [&] { return true; }));
  struct Step {
    const char* what;
    int direction, offset;
    const char* price;
  } steps[] = {{"buy open 1", 0, 0, "3951.2"}, {"sell close 1", 1, 1, "3949.2"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::size_t before = setup_.engine->Trades("880001").size();
    ticket.SetFields("IF2507", "CFFEX", s.direction, s.offset, s.price, "1");
    ASSERT_TRUE(ticket.SendTicket());
    ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return setup_.engine->Trades("880001").size() == before + 1; }));
    const double broker = setup_.engine->GetFunds("880001")->commission;
    EXPECT_TRUE(PumpUntil(Dispatcher(), [&] { return std::fabs(Funds().m_dUseCommission - broker) < 0.005; }, 15))
        << "book " << Funds().m_dUseCommission << ", broker " << broker;
  }
  const double broker = setup_.engine->GetFunds("880001")->commission;
  EXPECT_NEAR(broker, 3951.2 * 300 * 0.000023 + 3949.2 * 300 * 0.000345, 1e-6);
  CTradeAssistantDlg assistant(document_.get(), &host_);
  ASSERT_TRUE(assistant.Create(CTradeAssistantDlg::IDD, &host_));
  char fee[64] = {};
  assistant.GetDlgItemText(1786, fee, sizeof fee);
  EXPECT_EQ(fee, Money(broker));
  assistant.DestroyWindow();
  ticket.DestroyWindow();
}

TEST_F(TradingPanes, TheTicketFollowsItsOrderAndShowsTheBrokersReasonForARefusal) {
  COrdersView orders(document_.get());
  CLogView log(document_.get());
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(orders.CreateView(&host_, 1));
  ASSERT_TRUE(log.CreateView(&host_, 2));
  ASSERT_TRUE(ticket.CreateView(&host_, 3));
  Show(orders, 0);
  Show(log, 150);
  Show(ticket, 300, 240);
  ASSERT_TRUE(MarketUntil("m2509", 2980, [&] { return true; }));
  const HWND instrument = ::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_INSTRUMENT);
  const HWND exchange = ::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_EXCHANGE);
  auto text = [](HWND h) {
    char buf[64] = {};
    ::GetWindowText(h, buf, sizeof buf);
    return std::string(buf);
  };
  auto orderRow = [&](int id) { return orders.FindRow(std::to_string(id)); };

  // Typed m2509, then cu2508: the exchange is each one's own at once.
  ::SetWindowText(instrument, "m2509");
  EXPECT_EQ(text(exchange), "DCE");
  ::SetWindowText(instrument, "cu2508");
  EXPECT_EQ(text(exchange), "SHFE");
  // A buy below the market stands: sent, and said so, on cu2508's exchange
  // at the price typed.
  ticket.SetFields("cu2508", "SHFE", 0, 0, "78000", "1");
  ASSERT_TRUE(ticket.SendTicket());
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return ticket.GetFollowedOrder() >= 0 && orderRow(ticket.GetFollowedOrder()); }));
  const int standing = ticket.GetFollowedOrder();
  EXPECT_EQ(ticket.GetResultText(), CString("委托已发送"));
  EXPECT_FALSE(ticket.IsResultError());
  EXPECT_EQ(orderRow(standing)->cells[4], CString("78000.00"));
  bool onShfe = false;
  for (const simbroker::Order& o : setup_.engine->Orders("880001"))
    onShfe = onShfe || (o.instrument == "cu2508" && o.exchange == "SHFE");
  EXPECT_TRUE(onShfe);

  // A close of 5 lots of the 3 held short: the broker refuses it.
  ticket.SetFields("m2509", "DCE", 0, 1, "2981", "5");
  ASSERT_TRUE(ticket.SendTicket());
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return ticket.IsResultError(); })) << ticket.GetResultText();
  const std::string reason = "可平仓位不足";  // the broker's text
  EXPECT_EQ(ticket.GetResultText(), CString(("委托被拒绝：" + reason).c_str()));
  const int refused = ticket.GetFollowedOrder();
  ASSERT_GE(refused, 0);
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    return orderRow(refused) && orderRow(refused)->cells[7] == CString(("已拒绝：" + reason).c_str());
  }));
  // The log says which order and why; it is the latest line.
  const std::string line = "委托 " + std::to_string(refused) + "（m2509）被拒绝：" + reason;
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return !log.GetRows().empty() && log.GetRows().back().cells[0] == line.c_str(); }))
      << (log.GetRows().empty() ? "" : static_cast<LPCTSTR>(log.GetRows().back().cells[0]));
  // The standing order still says nothing of the refusal.
  EXPECT_EQ(orderRow(standing)->cells[7], CString("未成交"));

  // An instrument the account does not have: nothing is sent, and why.
  ticket.SetFields("zz9999", "", 0, 0, "100", "1");
  EXPECT_FALSE(ticket.SendTicket());
  EXPECT_EQ(ticket.GetResultText(), CString("合约 zz9999 不存在，委托未发送"));
  ticket.DestroyWindow();
  log.DestroyWindow();
  orders.DestroyWindow();
}

TEST_F(TradingPanes, TheTicketSendsOnlyAPriceOnTheInstrumentsTickGridAndAsTyped) {
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  Show(ticket, 0, 240);
  struct Case {
    const char* instrument;
    const char* exchange;
    int direction;
    const char* price;
    const char* refusal;  // null: sent
  };
  // Longer than a field was once read: its first 63 bytes are 290, a price
  // on the grid.
  const std::string longPrice = std::string(60, '0') + "2900.5";
  const std::string longRefusal = "价格 " + longPrice + " 不是最小变动价位 1 的整数倍，委托未发送";
  const Case cases[] = {
      {"m2509", "DCE", 1, longPrice.c_str(), longRefusal.c_str()},
      // Off the grid: the order manager would move it (a sell down, to a
      // worse price), so nothing goes out; the tick as the trader knows it.
      {"m2509", "DCE", 1, "2900.9", "价格 2900.9 不是最小变动价位 1 的整数倍，委托未发送"},
      {"cu2508", "SHFE", 0, "78005", "价格 78005 不是最小变动价位 10 的整数倍，委托未发送"},
      {"IF2507", "CFFEX", 0, "3950.3", "价格 3950.3 不是最小变动价位 0.2 的整数倍，委托未发送"},
      {"i2509", "DCE", 0, "720.25", "价格 720.25 不是最小变动价位 0.5 的整数倍，委托未发送"},
      // On the grid though 3950.2 / 0.2 is no whole number in floating point.
      {"IF2507", "CFFEX", 0, "3950.2", nullptr},
      {"i2509", "DCE", 1, "720.5", nullptr},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instrument) + " " + c.price);
    ticket.SetFields(c.instrument, c.exchange, c.direction, 0, c.price, "1");
    if (!c.refusal) ++sent;
    simbroker::Order atBroker;
    ASSERT_NO_FATAL_FAILURE(Send(ticket, c.refusal, sent, &atBroker));
    if (c.refusal) continue;
    // At the broker at the price typed.
    EXPECT_EQ(atBroker.instrument, c.instrument);
    EXPECT_EQ(atBroker.limitPrice, std::strtod(c.price, nullptr));
  }
  // The refused ones never reached the broker (the process answers in order).
  EXPECT_EQ(setup_.engine->Orders("880001").size(), sent);
  ticket.DestroyWindow();
}

// The order goes out on the instrument's own exchange, whatever the field
// holds: a close-today of rb2510 reaches the broker as one on SHFE (another
// exchange would have made it a plain close); an exchange typed that is not
// rb2510's is refused, naming SHFE; its own typed in another case is sent
// with its own id.
TEST_F(TradingPanes, TheTicketSendsOnTheInstrumentsOwnExchangeAndRefusesAnotherTyped) {
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  Show(ticket, 0, 240);
  ASSERT_TRUE(MarketUntil("rb2510", 3500, [] { return true; }));
  // Three bought today at the ask, to close today.
  ticket.SetFields("rb2510", "SHFE", 0, 0, "3501", "3");
  ASSERT_TRUE(ticket.SendTicket());
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    const auto orders = setup_.engine->Orders("880001");
    return orders.size() == 1 && orders.back().status == '0';
  })) << ticket.GetResultText();
  const struct {
    const char* typed;
    const char* refusal;  // null: sent
  } cases[] = {
      {"DCE", "合约 rb2510 属于交易所 SHFE，不是 DCE，委托未发送"},
      {"SHFE", nullptr},
      {"shfe", nullptr},  // the instrument's exchange in any case
      {"", nullptr},
  };
  std::size_t sent = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A sell of one of today's, above the market: it stands.
    ticket.SetFields("rb2510", c.typed, 1, 2, "3510", "1");
    if (!c.refusal) ++sent;
    simbroker::Order atBroker;
    ASSERT_NO_FATAL_FAILURE(Send(ticket, c.refusal, sent, &atBroker));
    if (c.refusal) continue;
    EXPECT_EQ(atBroker.exchange, "SHFE");
    EXPECT_EQ(atBroker.offset, '3') << "a close-today";
    EXPECT_EQ(ticket.GetResultText(), CString("委托已发送"));
  }
  EXPECT_EQ(setup_.engine->Orders("880001").size(), sent);
  ticket.DestroyWindow();
}

// Prices and volumes are read as the trader sees them: plain decimal
// digits (a price with one point). Hexadecimal, a sign, a space, an exponent,
// infinity or NaN is refused, and nothing reaches the broker.
TEST_F(TradingPanes, TheTicketTakesPricesAndVolumesInPlainDecimalOnly) {
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  Show(ticket, 0, 240);
  const struct {
    const char* price;
    const char* volume;
    const char* refusal;  // null: sent
  } cases[] = {
      {"0xF6E", "1", "价格无效"},    {"0XF6E", "1", "价格无效"},   {"0x1.edcp+11", "1", "价格无效"},
      {" 3950", "1", "价格无效"},    {"3950 ", "1", "价格无效"},   {"+3950", "1", "价格无效"},
      {"-3950", "1", "价格无效"},    {"3.95e3", "1", "价格无效"},  {"inf", "1", "价格无效"},
      {"nan", "1", "价格无效"},      {"3950..2", "1", "价格无效"}, {".", "1", "价格无效"},
      {"3950", "0x1", "数量无效"},   {"3950", "0X1", "数量无效"},  {"3950", " 1", "数量无效"},
      {"3950", "1 ", "数量无效"},    {"3950", "+1", "数量无效"},   {"3950", "1e0", "数量无效"},
      {"3950", "1.0", "数量无效"},   {"3950", "-1", "数量无效"},
      {"3950", "1", nullptr},        {"3950.2", "2", nullptr},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.price + "] [" + c.volume + "]");
    ticket.SetFields("IF2507", "CFFEX", 0, 0, c.price, c.volume);
    if (!c.refusal) ++sent;
    simbroker::Order atBroker;
    ASSERT_NO_FATAL_FAILURE(Send(ticket, c.refusal, sent, &atBroker));
    if (c.refusal) continue;
    EXPECT_EQ(atBroker.limitPrice, std::strtod(c.price, nullptr));
    EXPECT_EQ(atBroker.volumeTotalOriginal, std::atoi(c.volume));
  }
  EXPECT_EQ(setup_.engine->Orders("880001").size(), sent);
  ticket.DestroyWindow();
}

TEST_F(TradingPanes, TheTicketNamesAnInstrumentTheAccountDoesNotHaveWhateverTheOtherFieldsHold) {
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(ticket.CreateView(&host_, 1));
  Show(ticket, 0, 240);
  const HWND instrument = ::GetDlgItem(ticket.GetSafeHwnd(), COrderTicketView::IDC_INSTRUMENT);
  const CString unknown("合约 zz9999 不存在，委托未发送");
  // Typed: the unknown instrument empties the price.
  ticket.SetFields("m2509", "DCE", 0, 0, "2980", "1");
  ::SetWindowText(instrument, "zz9999");
  EXPECT_FALSE(ticket.SendTicket());
  EXPECT_EQ(ticket.GetResultText(), unknown);
  // Set as a whole, with a bad price and a bad volume.
  ticket.SetFields("zz9999", "", 0, 0, "abc", "0");
  EXPECT_FALSE(ticket.SendTicket());
  EXPECT_EQ(ticket.GetResultText(), unknown);
  ticket.DestroyWindow();
}

TEST_F(TradingPanes, AnAttemptTheTicketRefusesStopsFollowingTheOrderSentBeforeIt) {
  COrdersView orders(document_.get());
  COrderTicketView ticket(document_.get());
  ASSERT_TRUE(orders.CreateView(&host_, 1));
  ASSERT_TRUE(ticket.CreateView(&host_, 2));
  Show(orders, 0);
  Show(ticket, 150, 240);
  ASSERT_TRUE(MarketUntil("m2509", 2980, [&] { return true; }));
  auto orderRow = [&](int id) { return orders.FindRow(std::to_string(id)); };
  auto refused = [&](const char* why) {
    EXPECT_FALSE(ticket.SendTicket());
    EXPECT_EQ(ticket.GetResultText(), CString(why));
    EXPECT_TRUE(ticket.IsResultError());
    EXPECT_EQ(ticket.GetFollowedOrder(), -1);
  };

  // Refused before the order sent just before it was answered: that answer,
  // when it comes, is not this attempt's.
  ticket.SetFields("cu2508", "SHFE", 0, 0, "78000", "1");
  ASSERT_TRUE(ticket.SendTicket());
  ticket.SetFields("cu2508", "SHFE", 0, 0, "78005", "1");
  refused("价格 78005 不是最小变动价位 10 的整数倍，委托未发送");
  // The process answers in order: once a later request of its is answered,
  // the ticket's answer waits in the ticket's queue.
  std::atomic<bool> later{false};
  ASSERT_TRUE(process_->SendOrder(new dc::COrder(trade_->GetProviderId(), -1, "cu2508", "SHFE", -1, dc::sideBuy,
                                                 dc::ocOpen, dc::hfSpeculation, 77000, 1, dc::optLimitPrice, "", 0, 0),
                                  [&later](bool, const std::string&, int) { later = true; }));
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return later.load(); }));
  ASSERT_TRUE(PumpUntil(Dispatcher(), [] { return true; }));  // what waits is handled
  EXPECT_EQ(ticket.GetResultText(), CString("价格 78005 不是最小变动价位 10 的整数倍，委托未发送"));
  EXPECT_EQ(ticket.GetFollowedOrder(), -1);

  // Refused after the order before it was answered: that order's updates
  // (here its fill) leave the line alone.
  ticket.SetFields("m2509", "DCE", 0, 0, "2950", "1");
  ASSERT_TRUE(ticket.SendTicket());
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    return ticket.GetFollowedOrder() >= 0 && orderRow(ticket.GetFollowedOrder()) &&
           orderRow(ticket.GetFollowedOrder())->cells[7] == CString("未成交");
  }));
  const int standing = ticket.GetFollowedOrder();
  EXPECT_EQ(ticket.GetResultText(), CString("委托已发送"));
  ticket.SetFields("m2509", "DCE", 0, 0, "2950", "0");
  refused("数量无效");
  ASSERT_TRUE(MarketUntil("m2509", 2940, [&] { return orderRow(standing)->cells[7] == CString("全部成交"); }));
  EXPECT_EQ(ticket.GetResultText(), CString("数量无效"));
  EXPECT_TRUE(ticket.IsResultError());
  ticket.DestroyWindow();
  orders.DestroyWindow();
}

// The ticket as a pane of the main window, a valid order in its fields:
// Enter in a field sends nothing and leaves the window open (it has no
// default button); Enter on the focused send button sends the order, as a
// click or Space does.
TEST_F(TradingPanes, EnterOnTheTicketsFocusedSendButtonSendsTheOrder) {
  CZelvaneDlg main(scenario_.get());
  ASSERT_TRUE(main.Create(CZelvaneDlg::IDD, nullptr));
  main.ShowWindow(SW_SHOW);
  CZlvDurozEvovarPaneManager* panes = main.GetPaneManager();
  ASSERT_NE(panes, nullptr);
  panes->ShowPane(CZlvDurozEvovarPaneManager::kOrderTicket);
  mt::Pump();
  auto* ticket = dynamic_cast<COrderTicketView*>(panes->GetPaneView(CZlvDurozEvovarPaneManager::kOrderTicket));
  ASSERT_NE(ticket, nullptr);
  ASSERT_TRUE(MarketUntil("m2509", 2980, [] { return true; }));
  ticket->SetFields("m2509", "DCE", 0, 0, "2950", "1");  // a buy below the market: it stands
  const std::size_t before = setup_.engine->Orders("880001").size();
  const struct {
    const char* what;
    UINT focus;
    std::size_t sent;
  } cases[] = {
      {"in the price field", COrderTicketView::IDC_PRICE, 0},
      {"on the send button", COrderTicketView::IDC_SEND, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::SetFocus(::GetDlgItem(ticket->GetSafeHwnd(), static_cast<int>(c.focus)));
    mt::Pump();
    mt::Key(VK_RETURN);
    mt::Pump();
    EXPECT_TRUE(main.IsWindowVisible());
    if (c.sent == 0) {
      EXPECT_TRUE(ticket->GetResultText().IsEmpty()) << ticket->GetResultText();
      continue;
    }
    EXPECT_TRUE(PumpUntil(Dispatcher(), [&] { return setup_.engine->Orders("880001").size() == before + c.sent; }));
  }
  EXPECT_EQ(setup_.engine->Orders("880001").size(), before + 1);
  main.DestroyWindow();
}

}  // namespace

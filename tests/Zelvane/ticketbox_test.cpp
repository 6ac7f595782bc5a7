// zelv-sanitize: asan
// The order ticket's result box in the terminal's main window as it first
// opens (its own resource library, the default arrangement, no stored
// placement), logged in to the simulated broker's default account: what the
// trader types into a field stops at the field's length; each message the
// ticket gives, at its longest, is laid out whole inside the box, and the
// box lies inside the pane. (The threads under the ticket are
// the trading panes' suite's, which runs under ThreadSanitizer too.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Paneframe/PaneViews.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "SimTerminal.h"
#include "ZelvaneDlg.h"
#include "mfc/afxctl_win.h"
#include "mfc/testing.h"
#include "wincompat/Codepage.h"

namespace {

namespace mt = mfc::testing;
using PM = CZlvDurozEvovarPaneManager;

// Whether the box shows its text whole: laid out as a static lays out its
// SS_LEFT text (wrapped at words and between double-byte characters, and
// with SS_EDITCONTROL inside a word longer than the line), in the box's font,
// within its client area.
::testing::AssertionResult HoldsItsTextWhole(HWND box) {
  char text[512] = {};
  ::GetWindowText(box, text, sizeof text);
  RECT client{};
  ::GetClientRect(box, &client);
  const LONG style = ::GetWindowLong(box, GWL_STYLE);
  UINT format = DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) format |= DT_EDITCONTROL;
  HDC dc = ::GetDC(box);
  const auto font = reinterpret_cast<HFONT>(::SendMessage(box, WM_GETFONT, 0, 0));
  HGDIOBJ old = ::SelectObject(dc, font ? font : static_cast<HFONT>(::GetStockObject(SYSTEM_FONT)));
  RECT need{0, 0, client.right, 0};
  ::DrawText(dc, text, -1, &need, format);
  ::SelectObject(dc, old);
  ::ReleaseDC(box, dc);
  if (need.right <= client.right && need.bottom <= client.bottom) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the text needs " << need.right << " x " << need.bottom << ", the box has "
                                       << client.right << " x " << client.bottom;
}

class TicketBox : public ::testing::Test, protected SimTerminal {
 protected:
  TicketBox() : SimTerminal("sim://ticketbox") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadDefaultSetup());
    ASSERT_NO_FATAL_FAILURE(MakeTerminal("TicketBox"));
    ASSERT_NO_FATAL_FAILURE(LogIn({{"IF2507", "CFFEX"}}));
    // The resource library by its Windows name: the core opens Localpack.so.
    const std::string path = ZELV_LOCALPACK_PATH;
    pack_ = ::LoadLibrary((path.substr(0, path.size() - 3) + ".dll").c_str());
    ASSERT_NE(pack_, nullptr);
    AfxSetResourceHandle(pack_);
    document_->m_hResourceDll = pack_;
    window_ = std::make_unique<CZelvaneDlg>(scenario_.get());
    ASSERT_TRUE(window_->Create(CZelvaneDlg::IDD, nullptr));
    window_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (window_) window_->DestroyWindow();
    window_.reset();
    if (document_) document_->m_hResourceDll = nullptr;
    AfxSetResourceHandle(AfxGetInstanceHandle());
    if (pack_) ::FreeLibrary(pack_);
    EndTerminal();
  }

  HINSTANCE pack_ = nullptr;
  std::unique_ptr<CZelvaneDlg> window_;
};

TEST_F(TicketBox, HoldsEachMessageWholeAtThePanesDefaultSize) {
  PM* panes = window_->GetPaneManager();
  panes->ShowPane(PM::kOrderTicket);
  auto* ticket = dynamic_cast<COrderTicketView*>(panes->GetPaneView(PM::kOrderTicket));
  ASSERT_NE(ticket, nullptr);
  const int provider = trade_->GetProviderId();
  ASSERT_TRUE(PumpUntil(Dispatcher(), [&] {
    return ticket->IsWindowVisible() &&
           framework_->m_pInstrumentManager->GetInstrumentBySymbol(provider, "IF2507") != nullptr;
  }));
  const HWND box = ::GetDlgItem(ticket->GetSafeHwnd(), COrderTicketView::IDC_RESULT);

  // What the trader can type into each field: typed on, the text stops.
  const struct {
    UINT id;
    int chars;
  } fields[] = {{COrderTicketView::IDC_INSTRUMENT, 30},
                {COrderTicketView::IDC_EXCHANGE, 10},
                {COrderTicketView::IDC_PRICE, 31},
                {COrderTicketView::IDC_VOLUME, 31}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.id);
    const HWND field = ::GetDlgItem(ticket->GetSafeHwnd(), f.id);
    ::SetWindowText(field, "");
    ::SetFocus(field);
    ASSERT_EQ(field, ::GetFocus());
    for (int i = 0; i < 40; ++i) mt::Key('1');
    mt::Pump();
    char text[64] = {};
    ::GetWindowText(field, text, sizeof text);
    EXPECT_EQ(std::string(static_cast<std::size_t>(f.chars), '1'), text);
  }

  // The fields as long as the trader can type them.
  const std::string code(fields[0].chars, 'z'), exchange(fields[1].chars, 'Z');
  const std::string offGrid = std::string(fields[2].chars - 3, '0') + "1.1";
  // A reason as long as the broker's status message holds (80 bytes).
  std::string reason;
  while (reason.size() < 80) reason += "可平仓位不足";
  reason.resize(80);
  auto rule = [&](const std::function<void(simbroker::Rule&)>& make) {
    simbroker::Rule r;
    r.kind = simbroker::Req::OrderInsert;
    make(r);
    setup_.engine->AddRule(r);
  };
  const struct Case {
    const char* what;
    const char* instrument;
    std::string exchange;
    std::string price;
    const char* volume;
    std::function<void()> before;  // the state the case needs
    std::string message;
  } cases[] = {
      {"empty instrument", "", "CFFEX", "3950", "1", nullptr, "请输入合约代码"},
      {"unknown instrument", code.c_str(), "CFFEX", "3950", "1", nullptr, "合约 " + code + " 不存在，委托未发送"},
      {"another exchange", "IF2507", exchange, "3950", "1", nullptr,
       "合约 IF2507 属于交易所 CFFEX，不是 " + exchange + "，委托未发送"},
      {"price invalid", "IF2507", "CFFEX", "abc", "1", nullptr, "价格无效"},
      {"off the grid", "IF2507", "CFFEX", offGrid, "1", nullptr,
       "价格 " + offGrid + " 不是最小变动价位 0.2 的整数倍，委托未发送"},
      {"volume invalid", "IF2507", "CFFEX", "3950", "0", nullptr, "数量无效"},
      {"not logged in", "IF2507", "CFFEX", "3950", "1", [&] { scenario_->m_pManualOrderProcess = nullptr; },
       "未登录交易账户，委托未发送"},
      {"refused by the broker", "IF2507", "CFFEX", "3950", "1",
       [&] {
         scenario_->m_pManualOrderProcess = process_.get();
         rule([&](simbroker::Rule& r) {
           r.reject = simbroker::Reject::Return;
           r.error = simbroker::Error{31, reason};
         });
       },
       "委托被拒绝：" + reason},
      {"failed", "IF2507", "CFFEX", "3950", "1", [&] { rule([](simbroker::Rule& r) { r.refuse = -1; }); },
       "委托失败：委托发送失败"},
      {"channel stopped", "IF2507", "CFFEX", "3950", "1", [&] { process_->Stop(); }, "下单通道已停止，委托未发送"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before();
    ticket->SetFields(c.instrument, c.exchange.c_str(), 0, 0, c.price.c_str(), c.volume);
    ticket->SendTicket();
    ASSERT_TRUE(PumpUntil(Dispatcher(), [&] { return ticket->GetResultText() == c.message.c_str(); }))
        << wincompat::GbkToUtf8(static_cast<LPCTSTR>(ticket->GetResultText()));
    EXPECT_TRUE(HoldsItsTextWhole(box));
  }
  // The box lies inside the pane as the default arrangement gives it.
  RECT pane{}, inPane{}, both{};
  ticket->GetClientRect(&pane);
  ::GetWindowRect(box, &inPane);
  ::MapWindowPoints(nullptr, ticket->GetSafeHwnd(), reinterpret_cast<POINT*>(&inPane), 2);
  ::IntersectRect(&both, &inPane, &pane);
  EXPECT_TRUE(::EqualRect(&both, &inPane)) << inPane.left << "," << inPane.top << "-" << inPane.right << ","
                                           << inPane.bottom << " in " << pane.right << " x " << pane.bottom;
}

}  // namespace

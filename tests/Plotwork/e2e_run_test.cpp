// zelv-sanitize: asan tsan
// The example program's run (its own set-up code) against the simulated
// broker's default set-up: the account logs in to API status 14, the sample
// strategy module is loaded by absolute path and started through its
// StrategyMain scenario, ticks reach the strategy, it sends an order, the
// order fills, the strategy's portfolio and the account's funds follow, and
// the shut-down is orderly. The test moves the broker's market itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/util/Msg.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Component/SampleLogger.h"
#include "Plotwork/Manager/PortfolioManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/Strategy.h"
#include "../platform/mfc/base/fifo_test_util.h"
#include "PlotworkTestSupport.h"
#include "RunSupport.h"
#include "TestTemp.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "wincompat/Codepage.h"

#ifndef ZELV_SAMPLE_MODULE
#define ZELV_SAMPLE_MODULE ""  // the build names the sample modules' paths
#endif
#ifndef ZELV_MA_CROSS_MODULE
#define ZELV_MA_CROSS_MODULE ""
#endif

using namespace plotwork_test;
using Zelv::Plotwork::CFramework;

namespace {

// The run as the logger may read it: lent by the test once the run has
// started and taken back before the run stops, under the lock the logger
// holds while it reads. A strategy that is being stopped and freed is thus
// never read, and what the run's start writes is never read while written.
struct RunLease {
  void Lend(zelvrun::CRun* run) {
    std::lock_guard<std::mutex> lock(mutex);
    lent = run;
  }
  std::mutex mutex;
  zelvrun::CRun* lent = nullptr;  // guarded by mutex
};

// The program's logger, with its lines kept instead of printed, and on the
// message-manager thread (where the portfolio lives) the strategy's long
// position of rb2510 at each trade event.
class RecordingRunLogger : public Zelv::Plotwork::CSampleLogger {
 public:
  RecordingRunLogger(CFramework* fw, Journal& lines, RunLease& lease, std::atomic<double>& held)
      : CSampleLogger(fw), lines_(lines), lease_(lease), held_(held) {}
  void OnMsg(Zelv::Util::CMsg* m) override {
    CSampleLogger::OnMsg(m);
    if (m->GetType() != Zelv::Plotwork::mtStrategyTrade && m->GetType() != Zelv::Plotwork::mtPositionOpened) return;
    std::lock_guard<std::mutex> lock(lease_.mutex);
    Zelv::Plotwork::CScenario* scenario = lease_.lent != nullptr ? lease_.lent->Scenario() : nullptr;
    Zelv::Plotwork::CStrategy* strategy = scenario != nullptr ? scenario->m_pStrategy : nullptr;
    if (strategy == nullptr || strategy->GetPortfolio() == nullptr) return;
    const int id = InstrumentId(strategy);
    if (id >= 0) held_.store(strategy->GetPortfolio()->GetLongPosition(id));
  }
  void PrintLog(std::string text) override { lines_.Add(0, wincompat::GbkToUtf8(text)); }

 private:
  static int InstrumentId(Zelv::Plotwork::CStrategy* s) {
    int id = -1;
    for (int i : s->GetStrategyInstrument()->m_vecInstrumentId) id = i;
    return id;
  }
  Journal& lines_;
  RunLease& lease_;
  std::atomic<double>& held_;
};

// The default set-up without its earlier positions (the strategy then holds
// nothing and opens on rises), written beside the test.
std::string SetupWithoutPositions(const testtemp::Folder& folder) {
  std::ifstream in(simbroker::DefaultSetupPath());
  std::stringstream out;
  std::string line;
  bool skip = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') skip = line.rfind("[position", 0) == 0;
    if (!skip) out << line << "\n";
  }
  const std::string path = folder / "setup.ini";
  std::ofstream(path) << out.str();
  return path;
}

// UTF-8 whatever this file's narrow literals are: the run's lines and the
// loader's texts are UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool HasLine(const std::vector<Seen>& lines, const std::string& part) {
  for (const Seen& s : lines)
    if (s.text.find(part) != std::string::npos) return true;
  return false;
}

class RunEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    lease_.Lend(nullptr);
    run_.reset();
  }
  // The module on the simulated broker, its prices moved by the test only;
  // the default set-up without its earlier positions unless `positions`.
  bool Start(const char* module = ZELV_SAMPLE_MODULE, bool positions = false) {
    static std::atomic<int> serial{0};
    zelvrun::RunOptions options;
    options.modulePath = module;
    options.front = "sim://e2e-run-" + std::to_string(++serial);
    options.movePrices = false;
    if (!positions) options.setupPath = SetupWithoutPositions(temp_);
    run_ = std::make_unique<zelvrun::CRun>();
    std::string error;
    const bool ok = run_->Start(
        options, [this](CFramework* fw) { return new RecordingRunLogger(fw, lines_, lease_, held_); }, &error);
    EXPECT_TRUE(ok) << error;
    if (ok) lease_.Lend(run_.get());
    return ok;
  }
  // The run's orderly shut-down, once the logger has given the run back.
  void Stop() {
    lease_.Lend(nullptr);
    run_->Stop();
  }
  // The broker accepted the strategy's subscription of rb2510.
  bool Subscribed() {
    for (const simbroker::LogEntry& e : run_->Broker()->RequestLog())
      if (e.api == simbroker::Api::CtpMd && e.kind == simbroker::Req::Subscribe && e.result == 0 &&
          Contains(e.record, "rb2510"))
        return true;
    return false;
  }
  static bool Contains(const std::vector<unsigned char>& bytes, const std::string& text) {
    return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
  }
  // One tick of rb2510 from the broker: bid and ask one tick around the
  // last price.
  void Tick(double last) {
    ASSERT_TRUE(run_->Broker()->SetMarket("rb2510", last, last - 1, last + 1));
    ASSERT_TRUE(run_->Broker()->WaitIdle());
  }
  bool Logged(const std::string& part) { return HasLine(lines_.Get(), part); }
  bool WaitLogged(const std::string& part) {
    return lines_.WaitFor([&](const std::vector<Seen>& l) { return HasLine(l, part); });
  }
  // The limit price of the account's latest order once the broker has it.
  double LatestOrderPrice(std::size_t count) {
    std::vector<simbroker::Order> orders;
    EXPECT_TRUE(WaitUntil([&] { return (orders = run_->Broker()->Orders("880001")).size() >= count; }));
    return orders.size() >= count ? orders[count - 1].limitPrice : 0;
  }
  Zelv::Dealcore::CTradingAccount Funds() {
    Zelv::Dealcore::CTradingAccount a;
    run_->Framework()->GetTradingAccount(run_->TradeProviderId(), a);
    return a;
  }

  testtemp::Folder temp_{"zelv-e2e-run"};  // the last to go
  Journal lines_;
  std::atomic<double> held_{0};
  RunLease lease_;
  std::unique_ptr<zelvrun::CRun> run_;
};

TEST_F(RunEndToEnd, TheSampleStrategyTradesOnTheSimulatedBrokerAndShutsDownInOrder) {
  ASSERT_TRUE(Start());
  ASSERT_NE(run_->TradeClient(), nullptr);
  EXPECT_EQ(run_->TradeClient()->GetConnStatus(), 4);
  EXPECT_EQ(run_->TradeClient()->GetApiStatus(), 14);
  EXPECT_EQ(run_->MarketDataClient()->GetConnStatus(), 4);
  ASSERT_NE(run_->Scenario(), nullptr);
  EXPECT_EQ(run_->Scenario()->GetStatus(), 0);
  ASSERT_TRUE(lines_.WaitFor([](const std::vector<Seen>& l) { return HasLine(l, U8(u8"SampleStrategy 已启动")); }));
  ASSERT_TRUE(WaitUntil([&] { return Subscribed(); }));
  const Zelv::Dealcore::CTradingAccount before = Funds();

  // Three rises in a row: the strategy buys one lot at the ask, which the
  // broker's market fills.
  std::shared_ptr<simbroker::Engine> broker = run_->Broker();
  double last = 3360;
  for (int k = 0; k < 4; ++k, last += 2) {
    ASSERT_TRUE(broker->SetMarket("rb2510", last, last - 1, last + 1));
    ASSERT_TRUE(broker->WaitIdle());
  }
  ASSERT_TRUE(lines_.WaitFor([](const std::vector<Seen>& l) { return HasLine(l, U8(u8"SampleStrategy：买入 1 手 rb2510")); }));
  // The broker matches resting orders when its market moves: the order
  // (at the ask of the tick that triggered it) rests below the market that
  // moved on meanwhile, so the market comes down to it once the insert has
  // arrived (ask 3363, within the stop's 10 ticks below the buy).
  ASSERT_TRUE(WaitUntil([&] { return !broker->Orders("880001").empty(); }));
  last = 3362;
  ASSERT_TRUE(broker->SetMarket("rb2510", last, last - 1, last + 1));
  const bool filled =
      lines_.WaitFor([](const std::vector<Seen>& l) { return HasLine(l, U8(u8"SampleStrategy：买入成交 1 手")); });
  if (!filled)
    for (const Seen& l : lines_.Get()) std::fprintf(stderr, "%s\n", l.text.c_str());
  ASSERT_TRUE(filled);
  EXPECT_TRUE(lines_.WaitFor([](const std::vector<Seen>& l) { return HasLine(l, "OnTrade:"); }));
  ASSERT_EQ(broker->Trades("880001").size(), 1u);
  // The strategy's portfolio holds the lot; the account's available funds
  // went down by the fill (its margin and commission, as far as the rates
  // were queried by then).
  EXPECT_TRUE(WaitUntil([&] { return held_.load() == 1; }));
  const bool fundsMoved = WaitUntil([&] {
    Zelv::Dealcore::CTradingAccount now = Funds();
    return now.m_dAvailable < before.m_dAvailable;
  });
  {
    Zelv::Dealcore::CTradingAccount now = Funds();
    EXPECT_TRUE(fundsMoved) << "commission " << before.m_dUseCommission << " -> " << now.m_dUseCommission
                            << ", margin " << before.m_dUseMargin << " -> " << now.m_dUseMargin << ", available "
                            << before.m_dAvailable << " -> " << now.m_dAvailable << ", frozen cash " << now.m_dFrozenCash
                            << ", frozen commission " << now.m_dFrozenCommission << ", frozen margin " << now.m_dFrozenMargin;
  }

  // Orderly shut-down: the strategy stops, both connections leave the broker.
  Stop();
  EXPECT_TRUE(HasLine(lines_.Get(), U8(u8"SampleStrategy 已停止")));
  EXPECT_EQ(run_->Framework(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return broker->ConnectionCount() == 0; }));
}

// The moving-average cross module through the same road, on the default
// set-up with the account's earlier positions: its bars (2 ticks each) come
// from the scenario's bar request; a fall and then a rise make the fast
// average cross above the slow one, it buys; the fill arms its trailing
// stop, a drop through the stop closes the lot; the earlier lots stay.
TEST_F(RunEndToEnd, TheMovingAverageCrossModuleTradesOnItsBars) {
  ASSERT_TRUE(Start(ZELV_MA_CROSS_MODULE, true));
  ASSERT_TRUE(WaitLogged(U8(u8"MaCross 已启动：SHFE.rb2510，每根 K 线 2 笔，均线 2 根与 5 根")));
  ASSERT_TRUE(WaitUntil([&] { return Subscribed(); }));
  double last = 3350;
  for (int k = 0; k < 40 && !Logged(U8(u8"MaCross：均线已就绪")); ++k) Tick(last -= 1);
  const bool ready = WaitLogged(U8(u8"MaCross：均线已就绪"));
  if (!ready)
    for (const Seen& l : lines_.Get()) std::fprintf(stderr, "%s\n", l.text.c_str());
  ASSERT_TRUE(ready);
  EXPECT_FALSE(Logged(U8(u8"MaCross：买入")));
  for (int k = 0; k < 40 && !Logged(U8(u8"上穿慢线")); ++k) Tick(last += 2);
  const bool bought = WaitLogged(U8(u8"MaCross：买入 1 手 rb2510"));
  if (!bought)
    for (const Seen& l : lines_.Get()) std::fprintf(stderr, "%s\n", l.text.c_str());
  ASSERT_TRUE(bought);

  // The market comes down to the resting buy (its ask at the limit).
  const double buy = LatestOrderPrice(1);
  ASSERT_GT(buy, 0);
  Tick(buy - 1);
  ASSERT_TRUE(WaitLogged(U8(u8"MaCross：买入成交 1 手，价格")));
  ASSERT_TRUE(WaitLogged(U8(u8"MaCross：止损价")));

  // A drop of 30 ticks goes through the stop (10 ticks under the fill); the
  // close rests at the drop's bid until the market is there again.
  Tick(buy - 30);
  ASSERT_TRUE(WaitLogged(U8(u8"MaCross：触及止损")));
  ASSERT_TRUE(WaitLogged(U8(u8"MaCross：卖出 1 手 rb2510，价格")));
  const double sell = LatestOrderPrice(2);
  Tick(sell + 1);
  ASSERT_TRUE(WaitLogged(U8(u8"MaCross：卖出成交 1 手，价格")));
  const std::vector<simbroker::Trade> trades = run_->Broker()->Trades("880001");
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[0].direction, '0');
  EXPECT_EQ(trades[1].direction, '1');
  int longLots = 0;
  for (const auto& p : run_->Broker()->Positions("880001"))
    if (p.instrument == "rb2510" && p.posiDirection == '2') longLots += p.position;
  EXPECT_EQ(longLots, 5) << "the account's earlier rb2510 lots are not the strategy's";

  Stop();
  EXPECT_TRUE(HasLine(lines_.Get(), U8(u8"MaCross 已停止")));
}

// A module that cannot be loaded is named, with the loader's reason, before
// the broker starts or anything logs in (no framework is made), and the
// start is undone; the line holds the reason once, for the program to put
// its name in front.
TEST_F(RunEndToEnd, ABadModuleIsNamedBeforeAnythingLogsIn) {
  const std::string cut = temp_ / "cut-module.so";
  {
    std::ifstream in(ZELV_SAMPLE_MODULE, std::ios::binary);
    std::string bytes(8192, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(cut, std::ios::binary) << bytes;
  }
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/nonexistent/zelvane-sample-strategy.so", U8(u8"无法打开：文件或文件夹不存在")},
      {cut, U8(u8"不完整：一个段结束于第 ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    zelvrun::RunOptions options;
    options.front = "sim://e2e-run-bad-module";
    options.movePrices = false;
    options.modulePath = c.path;
    zelvrun::CRun run;
    std::string error;
    bool framework = false;
    EXPECT_FALSE(run.Start(
        options, [&](CFramework*) -> Zelv::Util::CMsgLogger* { return framework = true, nullptr; }, &error));
    const std::string head = U8(u8"策略模块 ") + c.path + U8(u8" 无法加载：") + c.path + ": ";
    EXPECT_EQ(error.substr(0, head.size()), head) << error;
    EXPECT_EQ(error.compare(head.size(), c.reason.size(), c.reason), 0) << error;
    EXPECT_EQ(error.find(U8(u8"无法加载"), head.size()), std::string::npos) << error;
    EXPECT_FALSE(framework);
    EXPECT_EQ(run.Framework(), nullptr);
    EXPECT_EQ(run.Broker(), nullptr);
  }

  // The stop flag ends the wait at once.
  std::atomic<bool> stop{true};
  zelvrun::CRun::Wait(3600, stop);
}

// A set-up that cannot be used stops the run before anything logs in, with
// its path and the reader's reason in UTF-8 for the console; a FIFO in its
// place is refused, not waited for.
TEST(RunSetup, ASetUpThatCannotBeUsedIsNamedWithoutWaiting) {
  const testtemp::Folder folder("zelv-e2e-run-setup");
  ASSERT_FALSE(folder.Path().empty());
  const std::string empty = folder / "empty.ini";
  std::ofstream(empty).close();
  fifo_test::Fifo fifo(folder / "fifo.ini");
  ASSERT_TRUE(fifo.made());
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {empty, U8(u8"文件是空的")},
      {fifo.path(), U8(u8"不是普通文件")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    zelvrun::RunOptions options;
    options.modulePath = ZELV_SAMPLE_MODULE;
    options.setupPath = c.path;
    options.front = "sim://e2e-run-bad-setup";
    options.movePrices = false;
    zelvrun::CRun run;
    std::string error;
    bool started = true;
    EXPECT_TRUE(fifo_test::ReturnsWithoutBlocking(fifo, [&] { started = run.Start(options, nullptr, &error); }));
    EXPECT_FALSE(started);
    EXPECT_EQ("the simulated broker's set-up " + c.path + " cannot be used: " + c.reason, error);
    EXPECT_EQ(run.Framework(), nullptr);
  }
}

TEST(RunArguments, OptionsTheirValuesAndTheirErrors) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    bool ok;
    int seconds;
    const char* module;
    const char* error;
  } cases[] = {
      {{}, true, 20, "zelvane-sample-strategy.so", ""},
      {{"--seconds", "5", "--module", "/m.so"}, true, 5, "/m.so", ""},
      {{"--seconds"}, false, 20, "", "--seconds needs a number: the seconds to run, from 0 to 86400"},
      {{"--module"}, false, 20, "", "--module needs the path of a strategy module"},
      {{"--seconds", "-1"}, false, 20, "", "--seconds takes a whole number from 0 to 86400, not \"-1\""},
      {{"--seconds", "99999999999999999999"}, false, 20, "",
       "--seconds takes a whole number from 0 to 86400, not \"99999999999999999999\""},
      {{"--colour"}, false, 20, "", "unknown argument --colour"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"zelvane-run"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.error);
    zelvrun::Arguments a;
    std::string error;
    EXPECT_EQ(zelvrun::ParseArguments(static_cast<int>(argv.size()), argv.data(), a, &error), c.ok);
    EXPECT_EQ(error, c.error);
    if (!c.ok) continue;
    EXPECT_EQ(a.seconds, c.seconds);
    EXPECT_EQ(a.module, c.module);
  }
}

}  // namespace

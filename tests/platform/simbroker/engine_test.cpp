// zelv-sanitize: asan tsan
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SimTestKit.h"
#include "wincompat/Codepage.h"

using namespace simtest;

namespace {

TEST(Engine, TradingDayTurnsAtTheNightOpenAndSkipsTheWeekend) {
  struct Case {
    int y, m, d, h, mi;
    const char* day;
  } cases[] = {
      {2025, 6, 10, 9, 0, "20250610"},   // Tuesday morning
      {2025, 6, 10, 20, 59, "20250610"}, // before the night open
      {2025, 6, 10, 21, 0, "20250611"},  // the night session belongs to Wednesday
      {2025, 6, 13, 21, 30, "20250616"}, // Friday night gives Monday
      {2025, 6, 14, 1, 0, "20250616"},   // after midnight on Saturday
      {2025, 6, 15, 12, 0, "20250616"},  // Sunday
  };
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  simbroker::Engine engine;
  for (auto& c : cases) {
    clock.SetLocal(c.y, c.m, c.d, c.h, c.mi, 0);
    EXPECT_EQ(c.day, engine.TradingDay()) << c.d << " " << c.h << ":" << c.mi;
  }
  engine.SetTradingDay("20250101");
  EXPECT_EQ("20250101", engine.TradingDay());
}

// The reader's reasons are GBK; the texts here are written in UTF-8.
std::string Gbk(const char8_t* text) { return wincompat::Utf8ToGbk(reinterpret_cast<const char*>(text)); }
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// What every set-up needs: a front and an account (four lines).
constexpr const char* kServes = "[broker]\nfronts = f\n[account 1]\nbroker = 1\n";

// A set-up on the trading day 20250610 up to a long position of account 1
// in x, whose next line is line 12.
constexpr const char* kLong =
    "[broker]\nfronts = f\ntrading_day = 20250610\n[account 1]\nbroker = 1\n[instrument x]\nexchange = X\n"
    "[position]\naccount = 1\ninstrument = x\ndirection = buy\n";

TEST(Engine, BadSetUpTextIsAnErrorWithItsLineAndNeverThePassword) {
  using namespace std::string_literals;
  std::string sections;
  for (std::size_t i = 0; i <= simbroker::kMaxSetupSections; ++i) sections += "[exchange e" + std::to_string(i) + "]\n";
  std::string colours, cut;  // 40 characters, the first 32 in GBK
  for (int i = 0; i < 40; ++i) colours += U8(u8"颜");
  for (int i = 0; i < 32; ++i) cut += Gbk(u8"颜");
  const struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"[account 1]\nbroker = 1\npassword = hunter2\ncolour = red\n", Gbk(u8"第 4 行：未知键 colour")},
      {"[instrument x]\nexchange = SHFE\ntick = abc\n", Gbk(u8"第 3 行：tick 为 abc，应为 0.000001 到 1000000000 之间的数")},
      {"[instrument x]\ntick = 1\n", Gbk(u8"第 1 行：合约需要代码和交易所")},
      {"[widget w]\n", Gbk(u8"第 1 行：未知节 widget")},
      {"broker = 1\n", Gbk(u8"第 1 行：第一个节之前不能有键")},
      {"[account 1\n", Gbk(u8"第 1 行：节头应以 ] 结尾")},
      {"[broker]\nfronts\n", Gbk(u8"第 2 行：应为 键 = 值")},
      {"[position 1]\naccount = 1\ninstrument = x\ndirection = up\n", Gbk(u8"第 1 行：direction 应为 buy 或 sell")},
      {"[position 1]\ndirection = buy\n", Gbk(u8"第 1 行：持仓需要账户和合约")},
      {"[exchange X]\nname = x\nproperty = ab\n", Gbk(u8"第 3 行：property 应为一个字符")},
      // Numbers out of their range never reach the engine's integers.
      {"[broker]\nseed = -1\n", Gbk(u8"第 2 行：seed 为 -1，应为 0 到 4294967295 之间的整数")},
      {"[broker]\n\ndriver_ms = 1e300\n", Gbk(u8"第 3 行：driver_ms 为 1e300，应为 0 到 86400000 之间的整数")},
      {"[instrument x]\nexchange = SHFE\nmultiple = 2.5\n",
       Gbk(u8"第 3 行：multiple 为 2.5，应为 1 到 1000000000 之间的整数")},
      {"[instrument x]\nexchange = SHFE\ntick = nan\n", Gbk(u8"第 3 行：tick 为 nan，应为 0.000001 到 1000000000 之间的数")},
      {"[account 1]\nbroker = 1\npre_balance = -inf\n",
       Gbk(u8"第 3 行：pre_balance 为 -inf，应为 -10000000000000 到 10000000000000 之间的数")},
      {"[account 1]\nbroker = 1\nmax_order_ref = 1e12\n",
       Gbk(u8"第 3 行：max_order_ref 为 1e12，应为 0 到 999999999999 之间的整数")},
      // A tick so fine that every price is the same is none; hexadecimal is
      // no number.
      {"[instrument x]\nexchange = SHFE\ntick = 1e-300\n",
       Gbk(u8"第 3 行：tick 为 1e-300，应为 0.000001 到 1000000000 之间的数")},
      {"[instrument x]\nexchange = SHFE\ntick = 0x1p-3\n",
       Gbk(u8"第 3 行：tick 为 0x1p-3，应为 0.000001 到 1000000000 之间的数")},
      {"[account 1]\nbroker = 1\npre_balance = 0x10\n",
       Gbk(u8"第 3 行：pre_balance 为 0x10，应为 -10000000000000 到 10000000000000 之间的数")},
      // The trading day is a calendar date.
      {"[broker]\ntrading_day = abcdefgh\n", Gbk(u8"第 2 行：trading_day 为 abcdefgh，应为 YYYYMMDD 格式的日期")},
      {"[broker]\ntrading_day = 00000000\n", Gbk(u8"第 2 行：trading_day 为 00000000，应为 YYYYMMDD 格式的日期")},
      {"[broker]\n\ntrading_day = 2025010199\n", Gbk(u8"第 3 行：trading_day 为 2025010199，应为 YYYYMMDD 格式的日期")},
      {"[broker]\ntrading_day = 20250229\n", Gbk(u8"第 2 行：trading_day 为 20250229，应为 YYYYMMDD 格式的日期")},
      // A year of a hundred is a leap year only when it is one of four hundred.
      {"[broker]\ntrading_day = 19000229\n", Gbk(u8"第 2 行：trading_day 为 19000229，应为 YYYYMMDD 格式的日期")},
      {"[broker]\ntrading_day = 21000229\n", Gbk(u8"第 2 行：trading_day 为 21000229，应为 YYYYMMDD 格式的日期")},
      // The set-up is UTF-8: a name saved in GBK, or bytes of no encoding,
      // would be taken as something else.
      {"[exchange SHFE]\nname = " + Gbk(u8"上海期货交易所") + "\n",
       Gbk(u8"第 2 行：不是 UTF-8 文本（设置文件应以 UTF-8 保存）")},
      {"[account 1]\nbroker = 1\nname = \xC0\xAF\n", Gbk(u8"第 3 行：不是 UTF-8 文本（设置文件应以 UTF-8 保存）")},
      // A surrogate (U+D800) is no character of UTF-8.
      {"[account 1]\nbroker = 1\nname = \xED\xA0\x80\n", Gbk(u8"第 3 行：不是 UTF-8 文本（设置文件应以 UTF-8 保存）")},
      // A position holds what the set-up has.
      {kServes + "[position 1]\naccount = nobody\ninstrument = x\ndirection = buy\n"s, Gbk(u8"第 6 行：未知账户 nobody")},
      {kServes + "[instrument x]\nexchange = X\n[position 1]\naccount = 1\ninstrument = xx\ndirection = buy\n"s,
       Gbk(u8"第 9 行：未知合约 xx")},
      // A lot is today's when opened on the trading day, an earlier day's
      // otherwise: `today` says the same or the lot is refused.
      {"[broker]\nfronts = f\ntrading_day = 20250110\n[account 1]\nbroker = 1\n[instrument x]\nexchange = X\n"
       "[position]\naccount = 1\ninstrument = x\ndirection = buy\nopen_date = 20250110\ntoday = 0\n"s,
       Gbk(u8"第 12 行：open_date 为 20250110，即交易日 20250110，与 today = 0 不符")},
      {"[broker]\nfronts = f\ntrading_day = 20250110\n[account 1]\nbroker = 1\n[instrument x]\nexchange = X\n"
       "[position]\naccount = 1\ninstrument = x\ndirection = buy\ntoday = 1\nopen_date = 20250109\n"s,
       Gbk(u8"第 13 行：open_date 为 20250109，不是交易日 20250110，与 today = 1 不符")},
      // An earlier day's lot was opened on a day of the calendar before the
      // trading day.
      {kLong + "open_date = abc\n"s, Gbk(u8"第 12 行：open_date 为 abc，应为 YYYYMMDD 格式的日期")},
      {kLong + "open_date = 2025-06-09\n"s, Gbk(u8"第 12 行：open_date 为 2025-06-09，应为 YYYYMMDD 格式的日期")},
      {kLong + "open_date = 20250632\n"s, Gbk(u8"第 12 行：open_date 为 20250632，应为 YYYYMMDD 格式的日期")},
      {kLong + "open_date = 20250229\n"s, Gbk(u8"第 12 行：open_date 为 20250229，应为 YYYYMMDD 格式的日期")},
      {kLong + U8(u8"open_date = 今天\n"), Gbk(u8"第 12 行：open_date 为 今天，应为 YYYYMMDD 格式的日期")},
      {kLong + "open_date = 20991231\n"s, Gbk(u8"第 12 行：open_date 为 20991231，晚于交易日 20250610")},
      // The lots of one side of an account in an instrument, today's and
      // earlier days' together, stay within what the broker counts.
      {kLong + "volume = 100000000\n[position]\naccount = 1\ninstrument = x\ndirection = buy\ntoday = 1\nvolume = 1\n"s,
       Gbk(u8"第 18 行：账户 1 的合约 x 买（hedge 1）持仓合计 100000001 手，应不超过 100000000 手")},
      // An investor that two brokers share: a position names its broker.
      {kServes + "[account 2]\nbroker = 2\ninvestor = 1\n[position]\naccount = 1\ninstrument = x\ndirection = buy\n"s,
       Gbk(u8"第 9 行：账户 1 不明确：多个经纪公司有此投资者，应以 broker = 指明经纪公司")},
      {kServes + "[position]\nbroker = 2\naccount = 1\ninstrument = x\ndirection = buy\n"s,
       Gbk(u8"第 7 行：未知账户 1（经纪公司 2）")},
      // What is given twice is refused, never taken in place of the first.
      {"[instrument rb2510]\nexchange = SHFE\n[instrument rb2510]\nexchange = SHFE\n", Gbk(u8"第 3 行：合约 rb2510 重复")},
      {"[instrument x]\nexchange = SHFE\ntick = 1\ntick = 2\n", Gbk(u8"第 4 行：键 tick 重复")},
      {"[account 1]\nbroker = 1\nclient.SHFE = 1\nclient.SHFE = 2\n", Gbk(u8"第 4 行：键 client.SHFE 重复")},
      {"[account 1]\nbroker = 1\n[account 1]\nbroker = 2\n", Gbk(u8"第 3 行：账户 1 重复")},
      {kServes + "[account 2]\nbroker = 1\ninvestor = 1\n"s, Gbk(u8"第 5 行：经纪公司 1 的投资者 1 重复")},
      {"[exchange SHFE]\n[exchange SHFE]\n", Gbk(u8"第 2 行：交易所 SHFE 重复")},
      {"[broker]\nfronts = a\n\n[broker]\n", Gbk(u8"第 4 行：[broker] 节重复")},
      {"[broker]\nfronts = a, b, a\n", Gbk(u8"第 2 行：前置 a 重复")},
      {"[margin rb]\nhedge = 1\n[margin rb]\nhedge = 1\n", Gbk(u8"第 3 行：保证金率 rb 重复")},
      {"[commission rb]\n[commission rb]\n", Gbk(u8"第 2 行：手续费率 rb 重复")},
      {"[position p]\naccount = 1\ninstrument = x\ndirection = buy\n[position p]\n", Gbk(u8"第 5 行：持仓 p 重复")},
      {"[instrument x]\nexchange = SH\0FE\n"s, Gbk(u8"第 2 行：含有空字符")},
      // A set-up that serves nothing.
      {"", Gbk(u8"文件是空的")},
      {"# a comment\n\n", Gbk(u8"文件是空的")},
      {"[account 1]\nbroker = 1\n", Gbk(u8"没有交易前置（[broker] 节的 fronts）")},
      {"[broker]\nfronts = ,\n[account 1]\nbroker = 1\n", Gbk(u8"没有交易前置（[broker] 节的 fronts）")},
      {"[broker]\nfronts = a\n", Gbk(u8"没有账户（[account 用户代码] 节）")},
      {sections, Gbk(u8"第 10001 行：节过多（最多 10000 个）")},
      // What the reason names of the file is cut short, control characters
      // shown as '?'.
      {"[" + std::string(1000, 'w') + "]\n", Gbk(u8"第 1 行：未知节 ") + std::string(32, 'w') + Gbk(u8"…")},
      {"[instrument x]\n" + colours + " = 1\n", Gbk(u8"第 2 行：未知键 ") + cut + Gbk(u8"…")},
      {"[instrument x]\nexchange = X\ntick = 1\x1b[2J\n", Gbk(u8"第 3 行：tick 为 1?[2J，应为 0.000001 到 1000000000 之间的数")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    std::string error;
    auto setup = simbroker::ParseSetup(c.text, &error);
    EXPECT_FALSE(setup.engine);
    EXPECT_EQ(c.error, error) << wincompat::GbkToUtf8(error);
    EXPECT_EQ(std::string::npos, error.find("hunter2"));
  }
}

TEST(Engine, ASetUpWithAByteOrderMarkWhatMayRepeatAndALeapDayIsRead) {
  const std::string cases[] = {
      // As editors on Windows save it.
      std::string("\xEF\xBB\xBF") + kServes,
      // 2000 is a year of four hundred: its February has 29 days.
      "[broker]\nfronts = f\ntrading_day = 20000229\n[account 1]\nbroker = 1\n",
      // A rate for each hedge flag; positions need no name.
      std::string(kServes) + "[margin rb]\nhedge = 1\n[margin rb]\nhedge = 3\n",
      std::string(kServes) + "[instrument x]\nexchange = X\n[position]\naccount = 1\ninstrument = x\ndirection = buy\n" +
          "[position]\naccount = 1\ninstrument = x\ndirection = sell\n",
      // An earlier day's lot of a day before, a leap day.
      kLong + std::string("open_date = 20240229\n"),
      // As many lots of a side as the broker takes, each side counted apart.
      kLong + std::string("volume = 60000000\n") +
          "[position]\naccount = 1\ninstrument = x\ndirection = buy\ntoday = 1\nvolume = 40000000\n"
          "[position]\naccount = 1\ninstrument = x\ndirection = sell\nvolume = 100000000\n"
          "[position]\naccount = 1\ninstrument = x\ndirection = buy\nhedge = 3\nvolume = 100000000\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string error;
    auto setup = simbroker::ParseSetup(text, &error);
    ASSERT_TRUE(setup.engine) << wincompat::GbkToUtf8(error);
    EXPECT_EQ(std::vector<std::string>{"f"}, setup.fronts);
  }
}

// A long position of as many lots as the set-up takes, today's and earlier
// days': the broker counts them all, and closes them lot by lot.
TEST(Engine, TheMostLotsASetUpHoldsAreCountedAndClosedRight) {
  const std::string text = kServes + std::string("[instrument y]\nexchange = DCE\ntick = 1\npre_settlement = 3000\n") +
                           "max_limit_volume = 100000000\n"
                           "[position]\naccount = 1\ninstrument = y\ndirection = buy\nvolume = 60000000\n"
                           "[position]\naccount = 1\ninstrument = y\ndirection = buy\ntoday = 1\nvolume = 40000000\n";
  std::string error;
  auto setup = simbroker::ParseSetup(text, &error);
  ASSERT_TRUE(setup.engine) << wincompat::GbkToUtf8(error);
  int held = 0;
  for (const simbroker::Position& p : setup.engine->Positions("1"))
    if (p.instrument == "y" && p.posiDirection == '2') held += p.position;
  EXPECT_EQ(100000000, held);
  // Sells closing, resting above the market.
  auto close = [&](int volume) {
    simbroker::OrderInput in;
    in.instrument = "y";
    in.direction = '1';
    in.offset = '1';
    in.volume = volume;
    in.limitPrice = 3300;
    return setup.engine->PlaceOrder("1", "1", in);
  };
  EXPECT_TRUE(close(1));
  EXPECT_FALSE(close(100000000)) << "one lot more than is left";
  EXPECT_TRUE(close(99999999));
  EXPECT_FALSE(close(1)) << "none left";
}

// Two brokers' accounts of one investor: each position goes to the broker it
// names, and only to that one.
TEST(Engine, APositionOfAnInvestorThatTwoBrokersShareGoesToTheBrokerItNames) {
  const std::string text =
      "[broker]\nfronts = f\ntrading_day = 20240229\n"
      "[account a]\nbroker = 1\ninvestor = 7\n[account b]\nbroker = 2\ninvestor = 7\n"
      "[instrument rb2510]\nexchange = SHFE\n[instrument m2509]\nexchange = DCE\n"
      "[position]\nbroker = 2\naccount = 7\ninstrument = rb2510\ndirection = buy\nvolume = 5\nprice = 3320\n"
      "[position]\nbroker = 1\naccount = 7\ninstrument = m2509\ndirection = sell\nvolume = 3\nprice = 3010\n";
  std::string error;
  auto setup = simbroker::ParseSetup(text, &error);
  ASSERT_TRUE(setup.engine) << wincompat::GbkToUtf8(error);
  const struct {
    const char* broker;
    const char* held;
    const char* notHeld;
  } cases[] = {{"1", "m2509", "rb2510"}, {"2", "rb2510", "m2509"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broker);
    std::string statement;
    ASSERT_TRUE(setup.engine->EditAccount(c.broker, "7", [&](simbroker::Account& a) { statement = a.settlementText; }));
    EXPECT_NE(std::string::npos, statement.find(c.held)) << wincompat::GbkToUtf8(statement);
    EXPECT_EQ(std::string::npos, statement.find(c.notHeld)) << wincompat::GbkToUtf8(statement);
  }
}

// An order that names an exchange its instrument is not listed on is refused
// as the exchange refuses it, never taken for the instrument elsewhere; one
// that names its exchange, or none, is taken.
TEST(Engine, AnOrderOnAnExchangeWithoutItsInstrumentIsRefused) {
  simbroker::Engine::Options options;
  options.rejectStyle = simbroker::Reject::Return;  // a refusal stays as an order with its reason
  SimWorld world(options);
  const struct Case {
    const char* exchange;
    const char8_t* refusal;  // null: taken
  } cases[] = {
      {"DCE", u8"合约不在所填的交易所上市"},
      {"CZCE", u8"合约不在所填的交易所上市"},  // no exchange of the broker's
      {"SHFE", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exchange);
    simbroker::OrderInput in;
    in.instrument = "rb2510";
    in.exchange = c.exchange;
    in.volume = 1;
    in.limitPrice = 3500;
    EXPECT_EQ(c.refusal == nullptr, world.engine->PlaceOrder(kBroker, kUser, in));
    const std::vector<simbroker::Order> orders = world.engine->Orders(kUser);
    ASSERT_FALSE(orders.empty());
    if (c.refusal != nullptr) {
      EXPECT_EQ('4', orders.back().submitStatus);
      EXPECT_EQ(Gbk(c.refusal), orders.back().statusMsg) << wincompat::GbkToUtf8(orders.back().statusMsg);
    } else {
      EXPECT_NE('4', orders.back().submitStatus) << wincompat::GbkToUtf8(orders.back().statusMsg);
      EXPECT_EQ("SHFE", orders.back().exchange);
    }
  }
}

TEST(Engine, TheShippedDefaultSetUpHasAnAccountWithFundsAPositionAndAConfirmedSettlement) {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped(&clock);
  clock.SetLocal(2025, 6, 10, 10, 0, 0);
  std::string error;
  auto setup = simbroker::LoadSetup(simbroker::DefaultSetupPath(), &error);
  ASSERT_TRUE(setup.engine) << error;
  EXPECT_EQ(2u, setup.fronts.size());
  auto funds = setup.engine->GetFunds("880001");
  ASSERT_TRUE(funds);
  EXPECT_GT(funds->available, 0);
  EXPECT_EQ(2u, setup.engine->Positions("880001").size());
  bool confirmed = setup.engine->EditAccount("8000", "880001", [](simbroker::Account& a) {
    EXPECT_EQ("20250610", a.confirmDate);
    EXPECT_GT(a.settlementText.size(), 1000u);  // several pieces
    EXPECT_FALSE(a.password.empty());
  });
  EXPECT_TRUE(confirmed);
  for (const char* id : {"rb2510", "m2509", "IF2507"}) EXPECT_TRUE(setup.engine->GetQuote(id)) << id;
  // Ticks move with the clock.
  auto before = setup.engine->GetQuote("rb2510")->volume;
  for (int i = 0; i < 10; ++i) {
    clock.AdvanceMs(500);
    setup.engine->Poll();
  }
  EXPECT_GT(setup.engine->GetQuote("rb2510")->volume, before);
}

}  // namespace

// zelv-sanitize: asan tsan
#include "Plotwork/Component/SampleLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "PlotworkTestSupport.h"
#include "Plotwork/RealTime/MsgData.h"
#include "wincompat/Codepage.h"

using namespace plotwork_test;
using namespace Zelv::Dealcore;
using Zelv::Plotwork::CSampleLogger;
using Zelv::Plotwork::NewPointerMsg;
using Zelv::Util::CMsg;

namespace {

// A message with the producers' 28-byte stamp: two ints, then the user id.
CMsg* Stamped(int type, const char* user, int extLen = 28) {
  CMsg* m = new CMsg(type, 8, false, extLen);
  // Zeroing first puts a NUL behind any id shorter than its room.
  std::memset(m->GetExtData(), 0, static_cast<std::size_t>(extLen));
  // The copy is cut to the bytes after the two ints: with extLen 12 only "abcd" of "abcdefgh"
  // fits, and no NUL follows. The test on extLen comes first because a negative difference would
  // turn into a huge unsigned length.
  if (extLen > 8) std::memcpy(m->GetExtData() + 8, user, std::min<std::size_t>(std::strlen(user), extLen - 8));
  return m;
}

// Formatting leaves the message with its caller, so it is freed here. Pass each message once,
// fresh from the heap.
std::string Line(CMsg* m) {
  std::string line = CSampleLogger::FormatMsg(m);
  delete m;
  return line;
}

TEST(SampleLogger, LabelledMessagesNeedTheStamp) {
  struct Case {
    // A row holds a maker instead of a message, so each message is built only when its row runs
    // and Line can delete it.
    std::function<CMsg*()> make;
    std::string line;
  };
  // The size of the extra area decides: with none the line is empty, with 8 bytes only the label
  // is printed, and with more the user id is put in front. An empty id leaves the label alone as
  // well.
  const std::vector<Case> cases = {
      {[] { return new CMsg(3, 8, false, 0); }, ""},
      {[] { return Stamped(3, "8800123"); }, "8800123请求查询报单"},
      {[] { return Stamped(1, "u1"); }, "u1请求登录"},
      {[] { return Stamped(22, "u1"); }, "u1请求查询投资者"},
      {[] { return Stamped(25, "u2"); }, "u2登录成功"},
      {[] { return Stamped(34, ""); }, "查询结算单内容成功"},
      {[] { return Stamped(49, "u3"); }, "u3完成登录"},
      // No room for a user id: the label alone.
      {[] { return Stamped(17, "", 8); }, "请求查询手续费率"},
      // An id that fills the stamp without a NUL is read up to its end.
      {[] { return Stamped(10, "abcdefgh", 12); }, "abcd请求查询持仓"},
      {[] { return Stamped(23, "u1"); }, ""},
      {[] { return Stamped(27, "u1"); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.make()), c.line);
}

TEST(SampleLogger, RecordMessagesPrintTheRecordText) {
  CInstrument instrument;
  instrument.m_strSymbol = "rb1610";
  CExchange exchange;
  CPosition position;
  CPositionDetail detail;
  COrder order;
  order.m_strInstrumentID = "rb1610";
  CTrade trade;
  CTradingAccount account;
  account.m_dPreBalance = 1000;
  // The expected texts come from ToString itself, so these rows fix which record type belongs to
  // which message type, not the layout of the text.
  EXPECT_EQ(Line(CMsg::Emplace<CInstrument>(30, 0, instrument)), instrument.ToString());
  EXPECT_EQ(Line(CMsg::Emplace<CExchange>(32, 0, exchange)), exchange.ToString());
  EXPECT_EQ(Line(CMsg::Emplace<CPositionDetail>(36, 0, detail)), detail.ToString());
  EXPECT_EQ(Line(CMsg::Emplace<CPosition>(37, 0, position)), position.ToString());
  EXPECT_EQ(Line(CMsg::Emplace<COrder>(39, 0, order)), order.ToString());
  EXPECT_EQ(Line(CMsg::Emplace<CTrade>(40, 0, trade)), trade.ToString());
  EXPECT_EQ(Line(CMsg::Emplace<CTradingAccount>(41, 0, account)), account.ToString());
  CErrorMsg error;
  error.m_strErrorMsg = "综合交易平台:不合法的登录";
  // An error prints its own text only, with no user id or label added.
  EXPECT_EQ(Line(CMsg::Emplace<CErrorMsg>(24, 28, error)), error.m_strErrorMsg);
  // A record message whose data area holds no record prints nothing.
  EXPECT_EQ(Line(new CMsg(30, 8, false, 0)), "");
  EXPECT_EQ(Line(new CMsg(41, 0, false, 0)), "");
}

TEST(SampleLogger, MarketDataLoginWithAndWithoutConnection) {
  CConnectionInfo info;
  info.m_strUserID = "8800123";
  CAccountData account;
  // Without a connection the user id is missing but the blank that follows it stays, hence the
  // leading space.
  EXPECT_EQ(Line(CMsg::Emplace<CAccountData>(50, 28, account)), " 登录行情成功");
  account.m_pConnectionInfo = &info;
  EXPECT_EQ(Line(CMsg::Emplace<CAccountData>(50, 28, account)), "8800123 登录行情成功");
}

TEST(SampleLogger, OrderEventsPrintThePrefixAndTheOrder) {
  COrder order;
  order.m_strInstrumentID = "IF1606";
  const std::string text = order.ToString();
  // Type 61 is left out because it carries an execution report instead of an order; it has its own
  // test below.
  const std::vector<std::pair<int, std::string>> rows = {
      {53, "OnSendOrder:"},     {54, "OnPendingNewOrder:"}, {55, "OnNewOrder:"},
      {56, "OnActionOrder:"},   {57, "OnOrderCanceled:"},   {58, "OnOrderDone:"},
      {59, "OnOrderTraded:"},   {60, "OnOrderPartTraded:"}, {62, "OnOrderFailed:"},
      {63, "OnActionOrderFailed:"},
  };
  for (const auto& [type, prefix] : rows) {
    EXPECT_EQ(Line(NewPointerMsg(type, &order)), prefix + text) << type;
    // A null order suppresses the whole line, not just the part after the prefix.
    EXPECT_EQ(Line(NewPointerMsg(type, nullptr)), "") << type;
  }
}

TEST(SampleLogger, StatusChangeAndTrade) {
  CExecutionReport report(5);
  // The line reads from the last status to the current one: last '3' and current '0' give the text
  // of '3', the arrow, then the text of '0'.
  report.m_order.m_nStatus = '0';
  report.m_nLastStatus = '3';
  const std::string order = report.m_order.ToString();
  EXPECT_EQ(Line(NewPointerMsg(61, &report)), "OnOrderStatusChanged:(未成交还在队列中->全部成交)" + order);
  // A status without a text leaves its side of the arrow empty; the rest of the line is still
  // printed.
  report.m_nLastStatus = 'z';
  EXPECT_EQ(Line(NewPointerMsg(61, &report)), "OnOrderStatusChanged:(->全部成交)" + order);
  // The same report gives nothing until SetTrade is called, even though it holds an order that
  // could be printed.
  EXPECT_EQ(Line(NewPointerMsg(67, &report)), "");  // no trade carried
  CTrade trade;
  report.SetTrade(trade);
  EXPECT_EQ(Line(NewPointerMsg(67, &report)), "OnTrade:" + order + report.GetTrade()->ToString());
}

TEST(SampleLogger, OrderStatusTexts) {
  // Small integers and digit characters are different codes: 0 and '0' have different texts, so a
  // code must not be converted from one to the other. Codes in the gaps, such as 3 and '6', give
  // an empty text.
  const std::vector<std::pair<int, std::string>> rows = {
      {0, "未发出"},           {1, "未回报"},           {2, "撤单未回报"},       {'0', "全部成交"},
      {'1', "部分成交还在队列中"}, {'2', "部分成交不在队列中"}, {'3', "未成交还在队列中"}, {'4', "未成交不在队列中"},
      {'5', "已撤单"},         {'a', "未知状态"},       {'b', "尚未触发"},       {'c', "已触发"},
      {3, ""},                {'6', ""},               {-1, ""},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(CSampleLogger::GetOrderStatusText(code), text) << code;
}

TEST(SampleLogger, TypesWithoutALine) {
  // These messages carry a good stamp, so the empty line is due to the type alone.
  for (int type : {23, 27, 38, 42, 48, 51, 52, 64, 68, 69, 78, 81, 82, 86, 92, 200})
    EXPECT_EQ(Line(Stamped(type, "u1")), "") << type;
  EXPECT_EQ(CSampleLogger::FormatMsg(nullptr), "");
}

class LoggerRoundTrip : public FrameworkFixture {};

TEST_F(LoggerRoundTrip, OnLogComesBackAsALogLineUnformatted) {
  MakeFramework(2);
  struct Capture : CSampleLogger {
    using CSampleLogger::CSampleLogger;
    void PrintLog(std::string text) override { lines.push_back(text); }
    std::vector<std::string> lines;
  } logger(fw_.get());
  fw_->SetLogger(&logger);
  // The text contains percent signs on purpose: used as a format string it would read arguments
  // that were not passed.
  logger.OnLog("100% 完成 %s %d");
  // The line is expected as soon as OnLog returns; nothing waits for another thread here.
  ASSERT_EQ(logger.lines.size(), 1u);
  EXPECT_EQ(logger.lines[0], "100% 完成 %s %d");
  // The logger is a local and dies before the framework, which lives until the fixture is torn
  // down, so it has to be detached first.
  fw_->SetLogger(nullptr);
}

TEST(SampleLogger, PrintLogWritesUtf8Lines) {
  // Printing and formatting work without a framework, so null will do here.
  CSampleLogger logger(nullptr);
  testing::internal::CaptureStdout();
  logger.PrintLog("登录成功");
  CMsg* m = Stamped(26, "u9");
  logger.OnMsg(m);  // the logger owns nothing it is given
  delete m;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, wincompat::GbkToUtf8("登录成功") + "\n" + wincompat::GbkToUtf8("u9登录失败") + "\n");
  // The check above converts its expected text with the same function, so a wrong conversion would
  // cancel out. The literal bytes, three for each of the four characters, pin the conversion
  // itself.
  EXPECT_EQ(wincompat::GbkToUtf8("登录成功"), "\xE7\x99\xBB\xE5\xBD\x95\xE6\x88\x90\xE5\x8A\x9F");
}

}  // namespace

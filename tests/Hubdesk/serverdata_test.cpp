// zelv-sanitize: asan
// The broker list: a good file read whole, and every kind of bad file named
// with its reason (in Chinese, as the terminal shows it) while the list
// stays empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Hubdesk/ServerData.h"
#include "TestTemp.h"
#include "wincompat/Codepage.h"

namespace {

// UTF-8 whatever the execution charset, as the file on disk is.
const char8_t kGoodU8[] = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- two brokers -->
<brokers>
  <broker name="模拟期货" type="2" id="8000">
    <trade>tcp://127.0.0.1:41205</trade>
    <trade> tcp://127.0.0.1:41206 </trade>
    <marketdata>tcp://127.0.0.1:41213</marketdata>
    <investor>880001</investor>
  </broker>
  <broker name="A &amp; B &#x4E2D;" type='5' id="9000">
    <trade>t</trade><marketdata>m</marketdata>
  </broker>
</brokers>
)";
// The cast changes the type only: the parser gets the same UTF-8 bytes through a plain char
// pointer.
const char* const kGood = reinterpret_cast<const char*>(kGoodU8);
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(ServerData, AGoodListIsReadWhole) {
  CServerData data;
  ASSERT_TRUE(data.ParseData(kGood, "broker.xml")) << data.GetLastError();
  ASSERT_EQ(2u, data.GetBrokers().size());
  const CBrokerInfo& a = data.GetBrokers()[0];
  // The file is UTF-8 but the list holds names in GBK, so the expected name is converted before
  // comparing.
  EXPECT_EQ(wincompat::Utf8ToGbk(U8(u8"模拟期货")), a.m_strName);
  EXPECT_EQ(2, a.m_nClientType);
  EXPECT_EQ("8000", a.m_strBrokerId);
  // Both fronts are kept in file order, and the blanks around the second address in the file are
  // gone.
  EXPECT_EQ((std::vector<std::string>{"tcp://127.0.0.1:41205", "tcp://127.0.0.1:41206"}), a.m_vecTradeFront);
  EXPECT_EQ((std::vector<std::string>{"tcp://127.0.0.1:41213"}), a.m_vecMarketDataFront);
  EXPECT_EQ("880001", a.m_strInvestorId);
  const CBrokerInfo& b = data.GetBrokers()[1];
  // The name attribute reads "A &amp; B &#x4E2D;": the named entity becomes '&' and the
  // hexadecimal reference, code point 4E2D, becomes 中, all before the conversion to GBK.
  EXPECT_EQ(wincompat::Utf8ToGbk(U8(u8"A & B 中")), b.m_strName);
  EXPECT_EQ(5, b.m_nClientType);
  // The second broker has no investor element; that leaves the field empty and is no error, unlike
  // a missing front.
  EXPECT_TRUE(b.m_strInvestorId.empty());
  // The lookup takes the GBK name and answers the list's own element, not a copy, hence the
  // comparison of addresses.
  EXPECT_EQ(&b, data.FindBroker(b.m_strName));
  // Two brokers have the indexes 0 and 1; one past the end gives null.
  EXPECT_EQ(nullptr, data.GetBroker(2));
  EXPECT_TRUE(data.GetLastError().empty());
}

TEST(ServerData, ABadListIsNamedWithItsReasonAndLeavesNoBroker) {
  struct Case {
    const char* text;
    const char* reason;  // a part of the error text
  };
  const Case cases[] = {
      {"", "文件中没有元素"},
      {"<brokers>", "没有结束"},
      {"<brokers><broker></brokers>", "</brokers> 不能结束 <broker>"},
      {"<brokers></brokers><x/>", "根元素之后还有内容"},
      {"<servers/>", "根元素是 <servers>"},
      {"<brokers><broker type=\"2\" id=\"1\"><trade>t</trade><marketdata>m</marketdata></broker></brokers>",
       "经纪商没有名称"},
      {"<brokers><broker name=\"a\" type=\"7\" id=\"1\"><trade>t</trade><marketdata>m</marketdata></broker></brokers>",
       "类型 7 无效"},
      {"<brokers><broker name=\"a\" type=\"2\"><trade>t</trade><marketdata>m</marketdata></broker></brokers>", "没有代码"},
      {"<brokers><broker name=\"a\" type=\"2\" id=\"1\"><marketdata>m</marketdata></broker></brokers>", "没有交易前置"},
      {"<brokers><broker name=\"a\" type=\"2\" id=\"1\"><trade>t</trade></broker></brokers>", "没有行情前置"},
      {"<brokers><broker name=\"a\" type=\"2\" id=\"1\"><trade></trade><marketdata>m</marketdata></broker></brokers>",
       "<trade> 为空"},
      {"<brokers><broker name=\"a\" name=\"b\"/></brokers>", "属性 name 重复"},
      {"<brokers><broker name=\"a & b\"/></brokers>", "单独的 '&'"},
      {"<brokers><broker name=\"&bogus;\"/></brokers>", "未知的实体 &bogus;"},
      {"<brokers><broker name=a/></brokers>", "没有加引号"},
      {"<!DOCTYPE x><brokers/>", "第 1 行：此处应为名称"},
      {"<brokers><![CDATA[x]]></brokers>", "不支持声明和 CDATA"},
      {"<brokers>\n\n<broker name=\"a\" type=\"2\" id=\"1\"><trade>t</trade><marketdata>m</marketdata></broker>\n"
       "<broker name=\"a\" type=\"2\" id=\"1\"><trade>t</trade><marketdata>m</marketdata></broker></brokers>",
       "第 4 行：经纪商 a 重复"},
  };
  for (const Case& c : cases) {
    CServerData data;
    EXPECT_FALSE(data.ParseData(c.text, "/opt/z/broker.xml")) << c.text;
    // Holds for the duplicate row too, where a complete broker was read before the error: nothing
    // read so far is kept.
    EXPECT_TRUE(data.GetBrokers().empty()) << c.text;
    // rfind from position 0 matches only at the start, so this checks the prefix, which carries
    // the path passed to ParseData.
    EXPECT_EQ(0u, data.GetLastError().rfind("经纪商列表 /opt/z/broker.xml 无效：", 0)) << data.GetLastError();
    EXPECT_NE(std::string::npos, data.GetLastError().find(c.reason)) << c.text << " -> " << data.GetLastError();
  }
}

TEST(ServerData, DeepNestingEndsWithAnErrorNotTheStack) {
  std::string text = "<brokers>";
  // None of these elements is closed. The text expected below is the nesting error and not the one
  // for a missing end tag, so the depth limit must stop the parser before it reaches the end of
  // the text.
  for (int i = 0; i < 100000; ++i) text += "<a>";
  CServerData data;
  EXPECT_FALSE(data.ParseData(text, "deep.xml"));
  EXPECT_NE(std::string::npos, data.GetLastError().find("元素嵌套过深"));
}

TEST(ServerData, AMissingOrOversizedFileIsNamed) {
  CServerData data;
  EXPECT_FALSE(data.LoadData("/nonexistent/broker.xml"));
  EXPECT_EQ("经纪商列表 /nonexistent/broker.xml 无法读取：文件或文件夹不存在", data.GetLastError());
  const testtemp::Folder temp("zelv-serverdata");
  const std::string big = temp / "big-broker.xml";
  {
    std::ofstream out(big);
    // The blanks alone pass the limit by 10 bytes and the two tags add 19. The inner scope closes
    // the stream, so the whole file is on disk before LoadData looks at it.
    out << "<brokers>" << std::string(CServerData::kMaxFileBytes + 10, ' ') << "</brokers>";
  }
  EXPECT_FALSE(data.LoadData(big));
  EXPECT_NE(std::string::npos, data.GetLastError().find("超过 1 MiB"));
  // The file the build installs beside the program reads.
  EXPECT_TRUE(data.LoadData(ZELV_DEFAULT_BROKER_LIST)) << data.GetLastError();
  ASSERT_EQ(1u, data.GetBrokers().size());
  EXPECT_EQ("8000", data.GetBrokers()[0].m_strBrokerId);
  EXPECT_EQ("880001", data.GetBrokers()[0].m_strInvestorId);
}

}  // namespace

/*
 * Holds the fixed order-status texts and builds the settlement statement as one string. Each
 * formatted line goes through a shared stack buffer and is appended at once, since the next
 * snprintf overwrites it. Lines end in CRLF.
 */
#include "Texts.h"

#include <cstdio>

namespace simbroker::texts {

const char* const kSubmitted = "报单已提交";
const char* const kQueued = "未成交";
const char* const kPartTraded = "部分成交";
const char* const kAllTraded = "全部成交";
const char* const kCanceled = "已撤单";

std::string SettlementStatement(const std::string& investorId, const std::string& day, const Funds& funds,
                                const std::vector<PositionDetail>& details) {
  std::string t;
  char buf[256];
  t += "模拟经纪公司 交易结算单\r\n";
  std::snprintf(buf, sizeof buf, "%s %s  %s %s\r\n", "客户号", investorId.c_str(),
                "日期", day.c_str());
  t += buf;
  t += std::string(80, '-') + "\r\n";
  t += "资金状况  币种：人民币\r\n";
  std::snprintf(buf, sizeof buf, "%s %18.2f   %s %18.2f\r\n", "期初结存",
                funds.preBalance, "出入金", funds.deposit - funds.withdraw);
  t += buf;
  t += std::string(80, '-') + "\r\n";
  t += "持仓明细\r\n";
  t += "| 合约 | 买卖 | 数量 | 开仓价 | 开仓日期 |\r\n";
  for (auto& d : details) {
    // Only direction '0' prints as a buy; any other value prints as a sell. With no details the
    // table keeps just its header row.
    std::snprintf(buf, sizeof buf, "| %-10s | %s | %6d | %12.3f | %s |\r\n", d.instrument.c_str(),
                  (d.direction == '0' ? "买" : "卖"), d.volume, d.openPrice,
                  d.openDate.c_str());
    t += buf;
  }
  t += std::string(80, '-') + "\r\n";
  // Enough lines that the statement comes in several pieces.
  for (int i = 1; i <= 12; ++i) {
    // In GBK each of these lines takes 53 bytes, so the twelve add 636 and exceed one 500-byte
    // piece by themselves.
    std::snprintf(buf, sizeof buf, "%s %02d: %s\r\n", "说明", i,
                  "本结算单由模拟经纪公司生成，仅供测试使用。");
    t += buf;
  }
  return t;
}

}  // namespace simbroker::texts

/*
 * Turns framework messages into single lines of text on stdout. OnMsg asks FormatMsg for the line
 * and PrintLog converts it from GBK to UTF-8 and writes it; an empty line means there is nothing
 * to print, which is also how missing data is handled. FormatMsg tries the account messages first,
 * then the order events, then the remaining types. OnLog takes another way and hands its text to
 * the framework's log.
 */
#include "Plotwork/Component/SampleLogger.h"

#include <cstdio>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Exchange.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Position.h"
#include "Dealcore/basedata/Trade.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "wincompat/Codepage.h"

namespace Zelv::Plotwork {

using namespace Dealcore;
using Util::CMsg;

namespace {

// Labels of the request and answer messages that carry the account stamp.
const char* LabelOf(int type) {
  // Null means the type has no label here, as for 23, 24 or 27, and lets FormatMsg go on to its
  // next table.
  switch (type) {
    case 1: return "请求登录";
    case 2: return "请求退出";
    case 3: return "请求查询报单";
    case 4: return "请求查询成交";
    case 5: return "请求查询市场";
    case 6: return "请求查询行情";
    case 7: return "请求查询结算单";
    case 8: return "请求确认结算单";
    case 9: return "请求查询结算单确认结果";
    case 10: return "请求查询持仓";
    case 11: return "请求查询持仓明细";
    case 12: return "请求查询组合";
    case 13: return "请求查询通知";
    case 14: return "请求查询资金账户";
    case 15: return "请求查询合约";
    case 16: return "请求查询保证金率";
    case 17: return "请求查询手续费率";
    case 18: return "请求查询最大下单量";
    case 19: return "请求查询交易编码";
    case 20: return "请求查询交易参数";
    case 21: return "请求查询交易算法";
    case 22: return "请求查询投资者";
    case 25: return "登录成功";
    case 26: return "登录失败";
    case 28: return "查询交易参数成功";
    case 29: return "开始查询合约";
    case 31: return "查询合约结束";
    case 33: return "查询结算单成功";
    case 34: return "查询结算单内容成功";
    case 35: return "结算单确认成功";
    case 49: return "完成登录";
    default: return nullptr;
  }
}

// Prefixes of the order events that point to an order.
const char* OrderPrefixOf(int type) {
  switch (type) {
    case mtSendOrder: return "OnSendOrder:";
    case mtPendingNewOrder: return "OnPendingNewOrder:";
    case mtNewOrder: return "OnNewOrder:";
    case mtActionOrder: return "OnActionOrder:";
    case mtOrderCanceled: return "OnOrderCanceled:";
    case mtOrderDone: return "OnOrderDone:";
    case mtOrderTraded: return "OnOrderTraded:";
    case mtOrderPartTraded: return "OnOrderPartTraded:";
    case mtOrderFailed: return "OnOrderFailed:";
    case mtActionOrderFailed: return "OnActionOrderFailed:";
    default: return nullptr;
  }
}

// The producer's stamp: two ints, then the user id. The id is read only
// when the extra data reaches past the ints, and never beyond it.
std::string MsgInfo(CMsg* pMsg, const char* label) {
  // Without extra data there is no line at all; with 8 bytes or fewer the label stands alone. With
  // 20 bytes, up to 12 are read as the id, ending earlier at a zero byte, since the id need not be
  // terminated.
  const char* ext = pMsg->GetExtData();
  if (ext == nullptr) return std::string();
  std::string line;
  const int len = pMsg->GetExtDataLen();
  if (len > 8) line.assign(ext + 8, strnlen(ext + 8, static_cast<std::size_t>(len - 8)));
  line += label;
  return line;
}

template <class T>
std::string RecordText(CMsg* pMsg) {
  T* record = RecordOf<T>(pMsg);
  return record != nullptr ? record->ToString() : std::string();
}

}  // namespace

CSampleLogger::CSampleLogger(CFramework* pFramework) : m_pFramework(pFramework) {}

CSampleLogger::~CSampleLogger() = default;

const char* CSampleLogger::GetOrderStatusText(int nStatus) {
  // Two ranges share this switch: the plain numbers 0 to 2 and character codes. The number 0 and
  // the character '0' are different states, so the quotes matter.
  switch (nStatus) {
    case 0: return "未发出";
    case 1: return "未回报";
    case 2: return "撤单未回报";
    case '0': return "全部成交";
    case '1': return "部分成交还在队列中";
    case '2': return "部分成交不在队列中";
    case '3': return "未成交还在队列中";
    case '4': return "未成交不在队列中";
    case '5': return "已撤单";
    case 'a': return "未知状态";
    case 'b': return "尚未触发";
    case 'c': return "已触发";
    default: return "";
  }
}

std::string CSampleLogger::FormatMsg(CMsg* pMsg) {
  if (pMsg == nullptr) return std::string();
  const int type = pMsg->GetType();
  if (const char* label = LabelOf(type)) return MsgInfo(pMsg, label);
  if (const char* prefix = OrderPrefixOf(type)) {
    // These messages hold a pointer to the order, while mtOrder below holds the record itself,
    // hence PointerOf here and RecordOf there.
    COrder* order = PointerOf<COrder>(pMsg);
    return order != nullptr ? prefix + order->ToString() : std::string();
  }
  switch (type) {
    case mtError: {
      CErrorMsg* error = RecordOf<CErrorMsg>(pMsg);
      return error != nullptr ? error->m_strErrorMsg : std::string();
    }
    case mtInstrument: return RecordText<CInstrument>(pMsg);
    case mtExchange: return RecordText<CExchange>(pMsg);
    case mtPositionDetail: return RecordText<CPositionDetail>(pMsg);
    case mtPosition: return RecordText<CPosition>(pMsg);
    case mtOrder: return RecordText<COrder>(pMsg);
    case mtTrade: return RecordText<CTrade>(pMsg);
    case mtTradingAccount: return RecordText<CTradingAccount>(pMsg);
    case mtMarketDataConnected: {
      CAccountData* account = RecordOf<CAccountData>(pMsg);
      if (account == nullptr) return std::string();
      // Without connection info the user stays empty and the line starts with the space.
      std::string user = account->m_pConnectionInfo != nullptr ? account->m_pConnectionInfo->m_strUserID : "";
      return user + " 登录行情成功";
    }
    case mtOrderStatusChanged: {
      CExecutionReport* report = PointerOf<CExecutionReport>(pMsg);
      if (report == nullptr) return std::string();
      // A change from '3' to '0' reads OnOrderStatusChanged:(未成交还在队列中->全部成交), followed by the
      // order's text.
      std::string line = "OnOrderStatusChanged:(";
      line += GetOrderStatusText(report->m_nLastStatus);
      line += "->";
      line += GetOrderStatusText(report->m_order.m_nStatus);
      line += ")";
      return line + report->m_order.ToString();
    }
    case mtStrategyTrade: {
      CExecutionReport* report = PointerOf<CExecutionReport>(pMsg);
      // A report without a trade gives no line, as both texts are needed.
      if (report == nullptr || report->GetTrade() == nullptr) return std::string();
      return "OnTrade:" + report->m_order.ToString() + report->GetTrade()->ToString();
    }
    case mtLog: {
      const char* data = pMsg->GetData();
      if (data == nullptr || pMsg->GetDataLen() <= 0) return std::string();
      // Stops at the first zero byte or at the data length, so text without a terminator is not
      // read past its end.
      return std::string(data, strnlen(data, static_cast<std::size_t>(pMsg->GetDataLen())));
    }
    default: return std::string();
  }
}

void CSampleLogger::OnMsg(CMsg* pMsg) {
  std::string line = FormatMsg(pMsg);
  if (!line.empty()) PrintLog(std::move(line));
}

void CSampleLogger::OnLog(std::string text) {
  // The text goes in as an argument, so a percent sign in it is not taken for a format.
  if (m_pFramework != nullptr) m_pFramework->AddLog("%s", text.c_str());
}

void CSampleLogger::PrintLog(std::string text) {
  std::string line = wincompat::GbkToUtf8(text);
  line += '\n';
  // One write per line keeps lines of several threads whole.
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Flushing makes each line appear at once even when stdout is buffered, for example into a pipe.
  std::fflush(stdout);
}

}  // namespace Zelv::Plotwork

/*
 * Turns the broker's enum values and error numbers into text and sorts request kinds into queries
 * and the rest. The functions keep no state: each is one switch over its argument. The name
 * functions hand out string literals, so callers must not free the result.
 */
#include "simbroker/Types.h"

namespace simbroker {

const char* ApiName(Api api) {
  switch (api) {
    case Api::CtpTrader: return "CtpTrader";
    case Api::CtpMd: return "CtpMd";
    case Api::FemasTrader: return "FemasTrader";
    case Api::FemasMd: return "FemasMd";
    case Api::LtsTrader: return "LtsTrader";
    case Api::LtsMd: return "LtsMd";
    case Api::BqTrader: return "BqTrader";
  }
  // Reached only when the value matches no case above. The switch has no default, which lets a
  // compiler with switch warnings point out an enumerator that was added without a name.
  return "?";
}

const char* ReqName(Req kind) {
  switch (kind) {
    case Req::Any: return "Any";
    case Req::Login: return "Login";
    case Req::Logout: return "Logout";
    case Req::QryOrder: return "QryOrder";
    case Req::QryTrade: return "QryTrade";
    case Req::QryExchange: return "QryExchange";
    case Req::QrySettlementInfo: return "QrySettlementInfo";
    case Req::SettlementInfoConfirm: return "SettlementInfoConfirm";
    case Req::QrySettlementInfoConfirm: return "QrySettlementInfoConfirm";
    case Req::QryPosition: return "QryPosition";
    case Req::QryPositionDetail: return "QryPositionDetail";
    case Req::QryPositionCombineDetail: return "QryPositionCombineDetail";
    case Req::QryNotice: return "QryNotice";
    case Req::QryTradingAccount: return "QryTradingAccount";
    case Req::QryInstrument: return "QryInstrument";
    case Req::QryMarginRate: return "QryMarginRate";
    case Req::QryCommissionRate: return "QryCommissionRate";
    case Req::QryMaxOrderVolume: return "QryMaxOrderVolume";
    case Req::QryTradingCode: return "QryTradingCode";
    case Req::QryBrokerTradingParams: return "QryBrokerTradingParams";
    case Req::QryBrokerTradingAlgos: return "QryBrokerTradingAlgos";
    case Req::QryInvestor: return "QryInvestor";
    case Req::QryUserInvestor: return "QryUserInvestor";
    case Req::QryComplianceParam: return "QryComplianceParam";
    case Req::QryDepthMarketData: return "QryDepthMarketData";
    case Req::OrderInsert: return "OrderInsert";
    case Req::OrderAction: return "OrderAction";
    case Req::Subscribe: return "Subscribe";
    case Req::Unsubscribe: return "Unsubscribe";
    case Req::SubscribeTopic: return "SubscribeTopic";
  }
  return "?";
}

// Works by exclusion: the kinds listed here are not queries, and everything else is. Login gives
// false, while QryOrder falls to the default and gives true. A new Req enumerator therefore counts
// as a query until it is added to the list.
bool IsQuery(Req kind) {
  switch (kind) {
    // The Any value is not a query either, although it names no particular request.
    case Req::Any:
    case Req::Login:
    case Req::Logout:
    case Req::OrderInsert:
    case Req::OrderAction:
    case Req::Subscribe:
    case Req::Unsubscribe:
    case Req::SubscribeTopic:
      return false;
    default:
      return true;
  }
}

// Pairs an error number with its message. The id is stored before the switch, so a number without
// a case keeps its value and only its text becomes the generic one from the default.
Error MakeError(int id) {
  Error e;
  e.id = id;
  switch (id) {
    // Success carries a text too, so a filled msg does not mean failure; test the id instead.
    case kErrNone: e.msg = "正确"; break;
    case kErrNotLoggedIn: e.msg = "尚未登录"; break;
    case kErrBadLogin: e.msg = "用户名或密码错误"; break;
    case kErrAlreadyLoggedIn: e.msg = "本会话已经登录"; break;
    case kErrAccountMismatch: e.msg = "经纪公司或投资者与会话不符"; break;
    case kErrNoInstrument: e.msg = "找不到合约"; break;
    case kErrBadVolume: e.msg = "报单数量不合法"; break;
    case kErrBadPrice: e.msg = "报单价格不合法"; break;
    case kErrPriceLimit: e.msg = "报单价格超出涨跌停板"; break;
    case kErrPriceTick: e.msg = "报单价格不是最小变动价位的整数倍"; break;
    case kErrBadPriceText: e.msg = "价格不是数字"; break;
    case kErrAmbiguousInstrument: e.msg = "合约代码在多个交易所上市"; break;
    case kErrBadOffset: e.msg = "开平标志不合法"; break;
    case kErrWrongExchange: e.msg = "合约不在所填的交易所上市"; break;
    case kErrDuplicateRef: e.msg = "报单引用重复"; break;
    case kErrNoMoney: e.msg = "可用资金不足"; break;
    case kErrNoPosition: e.msg = "可平仓位不足"; break;
    case kErrOrderNotFound: e.msg = "撤单找不到报单"; break;
    // One code covers both filled and canceled orders, so the id alone does not tell which of the
    // two ended the order.
    case kErrOrderFinished: e.msg = "报单已成交或已撤销，不能撤单"; break;
    case kErrScripted: e.msg = "模拟拒绝"; break;
    default: e.msg = "未知错误"; break;
  }
  return e;
}

}  // namespace simbroker

// The simulated broker's own records: accounts, instruments, orders, trades,
// positions and quotes, independent of any broker API. The API fronts turn
// them into their records. Narrow texts are GBK.
#pragma once
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

namespace simbroker {

// An absent price, as the brokers send it.
constexpr double kNoPrice = DBL_MAX;

// The broker APIs a connection can speak.
enum class Api { CtpTrader, CtpMd, FemasTrader, FemasMd, LtsTrader, LtsMd, BqTrader };
const char* ApiName(Api api);

// Every kind of request a front receives.
enum class Req {
  Any,
  Login,
  Logout,
  QryOrder,
  QryTrade,
  QryExchange,
  QrySettlementInfo,
  SettlementInfoConfirm,
  QrySettlementInfoConfirm,
  QryPosition,
  QryPositionDetail,
  QryPositionCombineDetail,
  QryNotice,
  QryTradingAccount,
  QryInstrument,
  QryMarginRate,
  QryCommissionRate,
  QryMaxOrderVolume,
  QryTradingCode,
  QryBrokerTradingParams,
  QryBrokerTradingAlgos,
  QryInvestor,
  QryUserInvestor,
  QryComplianceParam,
  QryDepthMarketData,
  OrderInsert,
  OrderAction,
  Subscribe,
  Unsubscribe,
  SubscribeTopic,
};
const char* ReqName(Req kind);
// True for the query kinds (the ones under flow control).
bool IsQuery(Req kind);

// An error answer; id 0 is success.
struct Error {
  int id = 0;
  std::string msg;  // GBK
  explicit operator bool() const { return id != 0; }
};

// Error ids of the simulated broker (its own numbering).
enum ErrorId : int {
  kErrNone = 0,
  kErrNotLoggedIn = 101,
  kErrBadLogin = 102,
  kErrAlreadyLoggedIn = 103,
  kErrAccountMismatch = 104,
  kErrNoInstrument = 110,
  kErrBadVolume = 111,
  kErrBadPrice = 112,
  kErrPriceLimit = 113,
  kErrPriceTick = 114,
  kErrBadPriceText = 115,
  kErrAmbiguousInstrument = 116,
  kErrBadOffset = 117,
  kErrWrongExchange = 118,
  kErrDuplicateRef = 120,
  kErrNoMoney = 121,
  kErrNoPosition = 122,
  kErrOrderNotFound = 130,
  kErrOrderFinished = 131,
  kErrScripted = 199,
};
// The standard text of an error id (GBK).
Error MakeError(int id);

struct Exchange {
  std::string id;
  std::string name;  // GBK
  char property = '0';
  int timeOffsetSec = 0;  // the exchange clock's offset from the local clock
};

struct Instrument {
  std::string id;
  std::string exchange;
  std::string name;  // GBK
  std::string exchangeInstId;
  std::string product;
  char productClass = '1';  // futures
  int deliveryYear = 0;
  int deliveryMonth = 0;
  int maxMarketVolume = 500;
  int minMarketVolume = 1;
  int maxLimitVolume = 500;
  int minLimitVolume = 1;
  int multiple = 1;
  double tick = 1;
  std::string createDate, openDate, expireDate, startDelivDate, endDelivDate;
  char lifePhase = '1';
  bool isTrading = true;
  char positionType = '2';
  char positionDateType = '1';
  double longMarginRatio = 0.1;
  double shortMarginRatio = 0.1;
  std::string underlying;
  double strike = 0;
  char optionsType = 0;
  // Market of the day's start.
  double preSettlement = 0;
  double preClose = 0;
  double preOpenInterest = 0;
  double upperLimit = 0;  // 0: preSettlement + 10%
  double lowerLimit = 0;  // 0: preSettlement - 10%
  // The price process: moving instruments take a step every stepMs.
  bool moving = false;
  int stepMs = 500;
  // Commission charged per lot when no rate is set.
};

// Depth market data (CTP-shaped, absent prices kNoPrice).
struct Quote {
  std::string tradingDay;
  std::string instrument;
  std::string exchange;
  std::string exchangeInstId;
  double last = kNoPrice;
  double preSettlement = kNoPrice;
  double preClose = kNoPrice;
  double preOpenInterest = 0;
  double open = kNoPrice;
  double high = kNoPrice;
  double low = kNoPrice;
  int volume = 0;
  double turnover = 0;
  double openInterest = 0;
  double close = kNoPrice;
  double settlement = kNoPrice;
  double upperLimit = kNoPrice;
  double lowerLimit = kNoPrice;
  double preDelta = kNoPrice;
  double currDelta = kNoPrice;
  std::string updateTime;  // HH:MM:SS
  int updateMillisec = 0;
  double bid[5] = {kNoPrice, kNoPrice, kNoPrice, kNoPrice, kNoPrice};
  int bidVolume[5] = {0, 0, 0, 0, 0};
  double ask[5] = {kNoPrice, kNoPrice, kNoPrice, kNoPrice, kNoPrice};
  int askVolume[5] = {0, 0, 0, 0, 0};
  double average = kNoPrice;
  std::string actionDay;
};

struct InstrumentStatus {
  std::string exchange;
  std::string exchangeInstId;
  std::string settlementGroup;
  std::string instrument;
  char status = '2';  // continuous trading
  int segment = 0;
  std::string enterTime;  // HH:MM:SS
  char enterReason = '1';
};

struct MarginRate {
  std::string id;  // instrument id or product id
  char investorRange = '1';
  char hedge = '1';
  double longByMoney = 0, longByVolume = 0, shortByMoney = 0, shortByVolume = 0;
  int isRelative = 0;
};

struct CommissionRate {
  std::string id;  // instrument id or product id
  char investorRange = '1';
  double openByMoney = 0, openByVolume = 0;
  double closeByMoney = 0, closeByVolume = 0;
  double closeTodayByMoney = 0, closeTodayByVolume = 0;
};

struct TradingParams {
  char marginPriceType = '1';
  char algorithm = '1';
  char availIncludeCloseProfit = '0';
  std::string currency = "CNY";
  char optionRoyaltyPriceType = '1';
};

// One opening trade's position, today's or from an earlier day.
struct PositionDetail {
  std::string instrument;
  std::string exchange;
  char hedge = '1';
  char direction = '0';  // '0' buy (long), '1' sell (short)
  std::string openDate;
  std::string tradeId;
  int volume = 0;
  double openPrice = 0;
  std::string tradingDay;
  char tradeType = '0';
  bool today = false;
  int closeVolume = 0;
  double closeAmount = 0;
  double closeProfitByDate = 0;
  double closeProfitByTrade = 0;
  // Filled on reading.
  double lastSettlement = 0;
  double positionProfitByDate = 0;
  double positionProfitByTrade = 0;
  double margin = 0;
  double marginRateByMoney = 0;
  double marginRateByVolume = 0;
};

// A position record, summed from the details.
struct Position {
  std::string instrument;
  std::string exchange;
  char posiDirection = '2';  // '2' long, '3' short
  char hedge = '1';
  char positionDate = '1';   // '1' today, '2' earlier (SHFE and INE hold both)
  int ydPosition = 0;
  int position = 0;
  int todayPosition = 0;
  int longFrozen = 0;
  int shortFrozen = 0;
  int openVolume = 0;
  int closeVolume = 0;
  double openAmount = 0;
  double closeAmount = 0;
  double positionCost = 0;
  double openCost = 0;
  double preMargin = 0;
  double useMargin = 0;
  double frozenMargin = 0;
  double frozenCommission = 0;
  double commission = 0;
  double closeProfit = 0;
  double closeProfitByDate = 0;
  double closeProfitByTrade = 0;
  double positionProfit = 0;
  double preSettlement = 0;
  double settlement = 0;
  std::string tradingDay;
  double marginRateByMoney = 0;
  double marginRateByVolume = 0;
};

struct Funds {
  std::string brokerId;
  std::string accountId;
  std::string currency = "CNY";
  std::string tradingDay;
  double preBalance = 0;
  double preCredit = 0;
  double preMortgage = 0;
  double preMargin = 0;
  double preDeposit = 0;
  double deposit = 0;
  double withdraw = 0;
  double interestBase = 0;
  double interest = 0;
  double credit = 0;
  double mortgage = 0;
  double reserve = 0;
  double cashIn = 0;
  // Computed on reading.
  double currMargin = 0;
  double frozenMargin = 0;
  double frozenCash = 0;
  double frozenCommission = 0;
  double commission = 0;
  double closeProfit = 0;
  double positionProfit = 0;
  double balance = 0;
  double available = 0;
  double withdrawQuota = 0;
  double risk = 0;
};

// An order as the broker reports it.
struct Order {
  std::string brokerId, investorId, instrument, orderRef, userId;
  char priceType = '2';
  char direction = '0';
  char offset = '0';
  char hedge = '1';
  double limitPrice = 0;
  int volumeTotalOriginal = 0;
  char timeCondition = '3';
  std::string gtdDate;
  char volumeCondition = '1';
  int minVolume = 1;
  char contingentCondition = '1';
  double stopPrice = 0;
  char forceCloseReason = '0';
  int isAutoSuspend = 0;
  std::string businessUnit;
  int requestId = 0;
  std::string orderLocalId;
  std::string exchange;
  std::string participantId, clientId, exchangeInstId, traderId;
  int installId = 1;
  char submitStatus = '0';
  int notifySequence = 0;
  std::string tradingDay;
  int settlementId = 1;
  std::string orderSysId;
  char orderSource = '0';
  char status = 'a';
  char orderType = '0';
  int volumeTraded = 0;
  int volumeTotal = 0;
  std::string insertDate, insertTime, activeTime, suspendTime, updateTime, cancelTime;
  std::string activeTraderId, clearingPartId;
  int sequenceNo = 0;
  int frontId = 0;
  int sessionId = 0;
  std::string userProductInfo;
  std::string statusMsg;  // GBK
  int userForceClose = 0;
  std::string activeUserId;
  int brokerOrderSeq = 0;
  std::string relativeOrderSysId;
  int zceTotalTradedVolume = 0;
  int isSwapOrder = 0;
};

struct Trade {
  std::string brokerId, investorId, instrument, orderRef, userId, exchange, tradeId;
  char direction = '0';
  std::string orderSysId, participantId, clientId;
  char tradingRole = '1';
  std::string exchangeInstId;
  char offset = '0';
  char hedge = '1';
  double price = 0;
  int volume = 0;
  std::string tradeDate, tradeTime;
  char tradeType = '0';
  char priceSource = '0';
  std::string traderId, orderLocalId, clearingPartId, businessUnit;
  int sequenceNo = 0;
  std::string tradingDay;
  int settlementId = 1;
  int brokerOrderSeq = 0;
  char tradeSource = '0';
};

// An order-insert request.
struct OrderInput {
  std::string brokerId, investorId, instrument, exchange, orderRef, userId;
  char priceType = '2';
  char direction = '0';
  char offset = '0';
  char hedge = '1';
  double limitPrice = 0;
  int volume = 0;
  char timeCondition = '3';
  std::string gtdDate;
  char volumeCondition = '1';
  int minVolume = 1;
  char contingentCondition = '1';
  double stopPrice = 0;
  char forceCloseReason = '0';
  int isAutoSuspend = 0;
  std::string businessUnit;
  int requestId = 0;
  int userForceClose = 0;
  int isSwapOrder = 0;
  // Set by a front whose price is a text that is not a number.
  bool badPriceText = false;
  // Set by a front that serves one exchange only.
  std::string onlyExchange;
};

// An order-action (cancel) request.
struct ActionInput {
  std::string brokerId, investorId;
  int orderActionRef = 0;
  std::string orderRef;
  int requestId = 0;
  int frontId = 0;
  int sessionId = 0;
  std::string exchange, orderSysId;
  char actionFlag = '0';
  double limitPrice = 0;
  int volumeChange = 0;
  std::string userId, instrument;
  std::string actionLocalId;  // Femas: the action's own local id
  bool refInAnySession = false;  // the reference names the order whatever its session
};

// What a login answers.
struct LoginResult {
  std::string tradingDay;
  std::string loginTime;
  std::string brokerId;
  std::string userId;
  std::string investorId;
  std::string systemName;
  int frontId = 0;
  int sessionId = 0;
  std::string maxOrderRef;
  std::string shfeTime, dceTime, czceTime, ffexTime, ineTime;
};

struct SettlementPiece {
  std::string tradingDay;
  int settlementId = 1;
  std::string brokerId;
  std::string investorId;
  int sequenceNo = 0;
  std::string content;  // at most 500 bytes
};

struct Confirmation {
  std::string brokerId, investorId;
  std::string confirmDate;  // the trading day it belongs to; empty: none
  std::string confirmTime;
};

struct Investor {
  std::string investorId, brokerId, groupId;
  std::string name;  // GBK
  char idCardType = '1';
  std::string idCardNo;
  int isActive = 1;
  std::string telephone, address, openDate, mobile;
};

struct TradingCode {
  std::string investorId, brokerId, exchange, clientId;
  int isActive = 1;
  char clientIdType = '1';
};

struct Notice {
  std::string brokerId;
  std::string content;  // GBK
  std::string sequenceLabel;
};

struct TradingAlgo {
  std::string brokerId, exchange, instrument;
  char handlePositionAlgo = '1';
  char findMarginRateAlgo = '1';
  char handleTradingAccountAlgo = '1';
};

struct MaxOrderVolume {
  std::string brokerId, investorId, instrument;
  char direction = '0';
  char offset = '0';
  char hedge = '1';
  int maxVolume = 0;
};

}  // namespace simbroker

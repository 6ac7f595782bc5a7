// The field tables of the broker records: which field of an API record holds
// which member of the engine's records. One table a record kind serves every
// front: a row is used where the front's record has a field of that name,
// so the CTP, LTS and Femas records are filled (and read) by the same code
// and a front writes by hand only what is its own (constants, texts, fields
// of other names or meanings).
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "simbroker/Front.h"
#include "simbroker/Types.h"

namespace simbroker {

// ---- one field
template <std::size_t N>
void Assign(char (&dst)[N], const std::string& src) {
  // The whole text goes through Put, which is given the array with its size N, so one overload
  // serves fields of every length.
  Put(dst, src);
}
// A flag into a combined-flags field: its first place.
template <std::size_t N>
void Assign(char (&dst)[N], char c) {
  // The other places are left as they were. Filled starts from a zeroed record, so '0' put into a
  // five-place CombOffsetFlag leaves "0" followed by NULs, a proper one-character text. A record
  // reused without clearing would keep the old characters behind the first place.
  dst[0] = c;
}
// A price into a price text.
template <std::size_t N>
void Assign(char (&dst)[N], double price) {
  // Only a floating-point member lands here. An int or bool member mapped to a text field would
  // convert equally well to char and to double, so the call is ambiguous and does not compile;
  // such a row needs an overload of its own.
  Put(dst, PriceText(price));
}
// Every number and single char of a record that is no array comes through here. The constraint is
// on the destination only: a char array is not arithmetic, so texts stay with the overloads above,
// while the source may be whatever static_cast can turn into T.
template <class T, class V>
  requires std::is_arithmetic_v<T>
void Assign(T& dst, V v) {
  // The cast makes narrowing silent: 2.9 into an int field is stored as 2, and true becomes 1. A
  // floating-point value outside the range of an integer field is undefined behaviour, so the
  // engine's figure has to fit the narrowest record that carries it.
  dst = static_cast<T>(v);
}

// Take is Assign turned round: the engine's member comes first and the record's field second. The
// overloads are chosen by both types, so one table row can read a text in one front's record and a
// number in another's.
template <std::size_t N>
void Take(std::string& dst, const char (&src)[N]) {
  // The array is passed with its size still known, so Get can tell where the field ends.
  dst = Get(src);
}
// The counterpart of the char Assign: a one-character member read from a text field, such as a
// combined-flags field whose further places the engine has no member for.
template <std::size_t N>
void Take(char& dst, const char (&src)[N]) {
  // A field holding "03" gives '0' and the second place is dropped. An empty text gives '\0', not
  // a default, so whoever checks the input must expect a NUL flag.
  dst = src[0];
}
// A price text is the front's own to read (it has its errors): not here.
template <class T, std::size_t N>
  requires std::is_floating_point_v<T>
void Take(T&, const char (&)[N]) {}
// Both sides must be numbers or single chars here. The test on V keeps char arrays out, which
// belong to the overloads above: a string or char member is read from them, and a floating-point
// one is deliberately left untouched.
template <class T, class V>
  requires std::is_arithmetic_v<T> && std::is_arithmetic_v<V>
void Take(T& dst, const V& v) {
  // The same silent narrowing as in Assign, now towards the engine: a double going into an int
  // member loses its fraction, and any non-zero number read into a bool becomes true.
  dst = static_cast<T>(v);
}

// ---- the tables: X(record field, engine member)

#define SIMBROKER_ORDER_FIELDS(X)                                                                                 \
  X(BrokerID, brokerId) X(InvestorID, investorId) X(InstrumentID, instrument) X(OrderRef, orderRef)              \
  X(UserOrderLocalID, orderRef) X(UserID, userId) X(OrderPriceType, priceType) X(Direction, direction)           \
  X(CombOffsetFlag, offset) X(CombHedgeFlag, hedge) X(OffsetFlag, offset) X(HedgeFlag, hedge)                    \
  X(LimitPrice, limitPrice) X(VolumeTotalOriginal, volumeTotalOriginal) X(Volume, volumeTotalOriginal)           \
  X(TimeCondition, timeCondition) X(GTDDate, gtdDate) X(VolumeCondition, volumeCondition) X(MinVolume, minVolume) \
  X(ContingentCondition, contingentCondition) X(StopPrice, stopPrice) X(ForceCloseReason, forceCloseReason)      \
  X(IsAutoSuspend, isAutoSuspend) X(BusinessUnit, businessUnit) X(RequestID, requestId)                          \
  X(OrderLocalID, orderLocalId) X(ExchangeID, exchange) X(ParticipantID, participantId) X(ClientID, clientId)    \
  X(ExchangeInstID, exchangeInstId) X(TraderID, traderId) X(InstallID, installId)                                \
  X(OrderSubmitStatus, submitStatus) X(NotifySequence, notifySequence) X(TradingDay, tradingDay)                 \
  X(SettlementID, settlementId) X(OrderSysID, orderSysId) X(OrderSource, orderSource) X(OrderStatus, status)     \
  X(OrderType, orderType) X(VolumeTraded, volumeTraded) X(VolumeTotal, volumeTotal) X(VolumeRemain, volumeTotal) \
  X(InsertDate, insertDate) X(InsertTime, insertTime) X(ActiveTime, activeTime) X(SuspendTime, suspendTime)      \
  X(UpdateTime, updateTime) X(CancelTime, cancelTime) X(ActiveTraderID, activeTraderId)                          \
  X(ClearingPartID, clearingPartId) X(SequenceNo, sequenceNo) X(FrontID, frontId) X(SessionID, sessionId)        \
  X(UserProductInfo, userProductInfo) X(StatusMsg, statusMsg) X(UserForceClose, userForceClose)                  \
  X(ActiveUserID, activeUserId) X(BrokerOrderSeq, brokerOrderSeq) X(RelativeOrderSysID, relativeOrderSysId)      \
  X(ZCETotalTradedVolume, zceTotalTradedVolume) X(IsSwapOrder, isSwapOrder)

// Several rows may share one member because the fronts name the field differently: Price and
// TradePrice both hold price, Volume and TradeVolume both hold volume. Filling a record that has
// both names sets both. Reading one takes the rows in order, so the later name wins even when its
// field is empty.
#define SIMBROKER_TRADE_FIELDS(X)                                                                                  \
  X(BrokerID, brokerId) X(InvestorID, investorId) X(InstrumentID, instrument) X(OrderRef, orderRef)               \
  X(UserOrderLocalID, orderRef) X(UserID, userId) X(ExchangeID, exchange) X(TradeID, tradeId)                     \
  X(Direction, direction) X(OrderSysID, orderSysId) X(ParticipantID, participantId) X(ClientID, clientId)         \
  X(TradingRole, tradingRole) X(ExchangeInstID, exchangeInstId) X(OffsetFlag, offset) X(HedgeFlag, hedge)         \
  X(Price, price) X(TradePrice, price) X(Volume, volume) X(TradeVolume, volume) X(TradeDate, tradeDate)           \
  X(TradeTime, tradeTime) X(TradeType, tradeType) X(PriceSource, priceSource) X(TraderID, traderId)               \
  X(OrderLocalID, orderLocalId) X(ClearingPartID, clearingPartId) X(BusinessUnit, businessUnit)                   \
  X(SequenceNo, sequenceNo) X(TradingDay, tradingDay) X(SettlementID, settlementId)                               \
  X(BrokerOrderSeq, brokerOrderSeq) X(TradeSource, tradeSource)

// Unlike the order table, VolumeTotalOriginal and Volume both lead to the single member volume, as
// a new order has no traded or remaining part yet. The RequestID row does not have the last word
// on an insert: SessionFront's OrderRequest sets requestId to the id passed with the call after
// the record was read. LimitPrice and StopPrice are read only where the record holds them as
// numbers; as texts they are skipped.
#define SIMBROKER_ORDER_INPUT_FIELDS(X)                                                                           \
  X(BrokerID, brokerId) X(InvestorID, investorId) X(InstrumentID, instrument) X(OrderRef, orderRef)              \
  X(UserOrderLocalID, orderRef) X(UserID, userId) X(ExchangeID, exchange) X(OrderPriceType, priceType)           \
  X(Direction, direction) X(CombOffsetFlag, offset) X(CombHedgeFlag, hedge) X(OffsetFlag, offset)                \
  X(HedgeFlag, hedge) X(LimitPrice, limitPrice) X(VolumeTotalOriginal, volume) X(Volume, volume)                 \
  X(TimeCondition, timeCondition) X(GTDDate, gtdDate) X(VolumeCondition, volumeCondition) X(MinVolume, minVolume) \
  X(ContingentCondition, contingentCondition) X(StopPrice, stopPrice) X(ForceCloseReason, forceCloseReason)      \
  X(IsAutoSuspend, isAutoSuspend) X(BusinessUnit, businessUnit) X(RequestID, requestId)                          \
  X(UserForceClose, userForceClose) X(IsSwapOrder, isSwapOrder)

// An order can be named in two ways, and the rows carry both: FrontID, SessionID and OrderRef, or
// ExchangeID and OrderSysID. The table makes no choice between them. As with an insert,
// OrderRequest replaces requestId with the id of the call.
#define SIMBROKER_ACTION_INPUT_FIELDS(X)                                                                          \
  X(BrokerID, brokerId) X(InvestorID, investorId) X(OrderActionRef, orderActionRef) X(OrderRef, orderRef)        \
  X(UserOrderLocalID, orderRef) X(UserOrderActionLocalID, actionLocalId) X(RequestID, requestId)                 \
  X(FrontID, frontId) X(SessionID, sessionId) X(ExchangeID, exchange) X(OrderSysID, orderSysId)                  \
  X(ActionFlag, actionFlag) X(LimitPrice, limitPrice) X(VolumeChange, volumeChange) X(UserID, userId)            \
  X(InstrumentID, instrument)

// Each engine member has exactly one row, so no field can overwrite another when a record is read.
// The instrument's own id is the member id here, while the other kinds that refer to an instrument
// mostly call it instrument.
#define SIMBROKER_INSTRUMENT_FIELDS(X)                                                                            \
  X(InstrumentID, id) X(ExchangeID, exchange) X(InstrumentName, name) X(ExchangeInstID, exchangeInstId)          \
  X(ProductID, product) X(ProductClass, productClass) X(DeliveryYear, deliveryYear)                              \
  X(DeliveryMonth, deliveryMonth) X(MaxMarketOrderVolume, maxMarketVolume)                                       \
  X(MinMarketOrderVolume, minMarketVolume) X(MaxLimitOrderVolume, maxLimitVolume)                                \
  X(MinLimitOrderVolume, minLimitVolume) X(VolumeMultiple, multiple) X(PriceTick, tick)                          \
  X(CreateDate, createDate) X(OpenDate, openDate) X(ExpireDate, expireDate) X(StartDelivDate, startDelivDate)    \
  X(EndDelivDate, endDelivDate) X(InstLifePhase, lifePhase) X(IsTrading, isTrading) X(PositionType, positionType) \
  X(PositionDateType, positionDateType) X(LongMarginRatio, longMarginRatio)                                      \
  X(ShortMarginRatio, shortMarginRatio) X(UnderlyingInstrID, underlying) X(StrikePrice, strike)                  \
  X(OptionsType, optionsType)

// CurrMargin and ExchangeMargin are both filled from currMargin, as no separate exchange figure
// has a row: with currMargin at 5000 a record shows 5000 in both. When reading, ExchangeMargin
// comes later and would decide.
#define SIMBROKER_FUNDS_FIELDS(X)                                                                                 \
  X(BrokerID, brokerId) X(AccountID, accountId) X(PreMortgage, preMortgage) X(PreCredit, preCredit)              \
  X(PreDeposit, preDeposit) X(PreBalance, preBalance) X(PreMargin, preMargin) X(InterestBase, interestBase)      \
  X(Interest, interest) X(Deposit, deposit) X(Withdraw, withdraw) X(FrozenMargin, frozenMargin)                  \
  X(FrozenCash, frozenCash) X(FrozenCommission, frozenCommission) X(CurrMargin, currMargin) X(CashIn, cashIn)    \
  X(Commission, commission) X(CloseProfit, closeProfit) X(PositionProfit, positionProfit) X(Balance, balance)    \
  X(Available, available) X(WithdrawQuota, withdrawQuota) X(Reserve, reserve) X(TradingDay, tradingDay)          \
  X(Credit, credit) X(Mortgage, mortgage) X(ExchangeMargin, currMargin) X(CurrencyID, currency)

// The numbered bid and ask fields have no rows: PutBook writes them, and Filled calls it. A plain
// Fill therefore leaves the price levels alone, and Read does not bring them back.
#define SIMBROKER_QUOTE_FIELDS(X)                                                                                 \
  X(TradingDay, tradingDay) X(InstrumentID, instrument) X(ExchangeID, exchange) X(ExchangeInstID, exchangeInstId) \
  X(LastPrice, last) X(PreSettlementPrice, preSettlement) X(PreClosePrice, preClose)                             \
  X(PreOpenInterest, preOpenInterest) X(OpenPrice, open) X(HighestPrice, high) X(LowestPrice, low)               \
  X(Volume, volume) X(Turnover, turnover) X(OpenInterest, openInterest) X(ClosePrice, close)                     \
  X(SettlementPrice, settlement) X(UpperLimitPrice, upperLimit) X(LowerLimitPrice, lowerLimit)                   \
  X(PreDelta, preDelta) X(CurrDelta, currDelta) X(UpdateTime, updateTime) X(UpdateMillisec, updateMillisec)      \
  X(AveragePrice, average) X(ActionDay, actionDay)

// No row holds the broker or investor id, so a record with such fields keeps them zero after
// Filled until the front sets them. UseMargin and ExchangeMargin share useMargin, so the two
// always agree after a fill.
#define SIMBROKER_POSITION_FIELDS(X)                                                                              \
  X(InstrumentID, instrument) X(PosiDirection, posiDirection) X(HedgeFlag, hedge) X(PositionDate, positionDate)  \
  X(YdPosition, ydPosition) X(Position, position) X(LongFrozen, longFrozen) X(ShortFrozen, shortFrozen)          \
  X(OpenVolume, openVolume) X(CloseVolume, closeVolume) X(OpenAmount, openAmount) X(CloseAmount, closeAmount)    \
  X(PositionCost, positionCost) X(PreMargin, preMargin) X(UseMargin, useMargin) X(FrozenMargin, frozenMargin)    \
  X(FrozenCommission, frozenCommission) X(Commission, commission) X(CloseProfit, closeProfit)                    \
  X(PositionProfit, positionProfit) X(PreSettlementPrice, preSettlement) X(SettlementPrice, settlement)          \
  X(TradingDay, tradingDay) X(OpenCost, openCost) X(ExchangeMargin, useMargin)                                   \
  X(CloseProfitByDate, closeProfitByDate) X(CloseProfitByTrade, closeProfitByTrade)                              \
  X(TodayPosition, todayPosition) X(MarginRateByMoney, marginRateByMoney)                                        \
  X(MarginRateByVolume, marginRateByVolume)

// Rows for fields that only some records have cost nothing: where a record has no Mobile, that row
// compiles to no code.
#define SIMBROKER_INVESTOR_FIELDS(X)                                                                              \
  X(InvestorID, investorId) X(BrokerID, brokerId) X(InvestorGroupID, groupId) X(InvestorName, name)              \
  X(IdentifiedCardType, idCardType) X(IdentifiedCardNo, idCardNo) X(IsActive, isActive)                         \
  X(Telephone, telephone) X(Address, address) X(OpenDate, openDate) X(Mobile, mobile)

#define SIMBROKER_TRADING_CODE_FIELDS(X)                                                                          \
  X(InvestorID, investorId) X(BrokerID, brokerId) X(ExchangeID, exchange) X(ClientID, clientId)                  \
  X(IsActive, isActive) X(ClientIDType, clientIdType)

// DoLogin fills its answer from these rows only when the login succeeded; on an error just the
// broker and user ids are set. MaxOrderRef and MaxOrderLocalID are two names for maxOrderRef, and
// ExchangeTime takes the same ffexTime as FFEXTime.
#define SIMBROKER_LOGIN_FIELDS(X)                                                                                 \
  X(TradingDay, tradingDay) X(LoginTime, loginTime) X(BrokerID, brokerId) X(UserID, userId)                      \
  X(SystemName, systemName) X(TradingSystemName, systemName) X(FrontID, frontId) X(SessionID, sessionId)         \
  X(MaxOrderRef, maxOrderRef) X(MaxOrderLocalID, maxOrderRef) X(SHFETime, shfeTime) X(DCETime, dceTime)          \
  X(CZCETime, czceTime) X(FFEXTime, ffexTime) X(ExchangeTime, ffexTime) X(INETime, ineTime)

#define SIMBROKER_EXCHANGE_FIELDS(X) X(ExchangeID, id) X(ExchangeName, name) X(ExchangeProperty, property)

// The ByMoney names and the Rate names lead to the same members, as do the ByVolume names and the
// Amt names. A longByMoney of 0.1 thus appears as 0.1 in LongMarginRatioByMoney or LongMarginRate,
// whichever the record has; no row scales its value.
#define SIMBROKER_MARGIN_RATE_FIELDS(X)                                                                           \
  X(InstrumentID, id) X(InvestorRange, investorRange) X(HedgeFlag, hedge) X(LongMarginRatioByMoney, longByMoney) \
  X(LongMarginRate, longByMoney) X(LongMarginRatioByVolume, longByVolume) X(LongMarginAmt, longByVolume)         \
  X(ShortMarginRatioByMoney, shortByMoney) X(ShortMarginRate, shortByMoney)                                      \
  X(ShortMarginRatioByVolume, shortByVolume) X(ShortMarginAmt, shortByVolume) X(IsRelative, isRelative)

// The opening rates have three names each: OpenRatioByMoney, OpenFeeRate and TradeFeeByMoney all
// show openByMoney, and the by-volume names follow the same pattern. The Offset names hold the
// closing rates and the OT names the close-today rates, so a record with only a TradeFee pair
// shows nothing of the closing side.
#define SIMBROKER_COMMISSION_RATE_FIELDS(X)                                                                       \
  X(InstrumentID, id) X(InvestorRange, investorRange) X(OpenRatioByMoney, openByMoney)                           \
  X(OpenFeeRate, openByMoney) X(TradeFeeByMoney, openByMoney) X(OpenRatioByVolume, openByVolume)                 \
  X(OpenFeeAmt, openByVolume) X(TradeFeeByVolume, openByVolume) X(CloseRatioByMoney, closeByMoney)               \
  X(OffsetFeeRate, closeByMoney) X(CloseRatioByVolume, closeByVolume) X(OffsetFeeAmt, closeByVolume)             \
  X(CloseTodayRatioByMoney, closeTodayByMoney) X(OTFeeRate, closeTodayByMoney)                                   \
  X(CloseTodayRatioByVolume, closeTodayByVolume) X(OTFeeAmt, closeTodayByVolume)

// As with positions, the broker and investor ids have no rows and are the front's to set. Margin
// and ExchMargin both show margin.
#define SIMBROKER_POSITION_DETAIL_FIELDS(X)                                                                       \
  X(InstrumentID, instrument) X(HedgeFlag, hedge) X(Direction, direction) X(OpenDate, openDate)                  \
  X(TradeID, tradeId) X(Volume, volume) X(OpenPrice, openPrice) X(TradingDay, tradingDay)                        \
  X(TradeType, tradeType) X(ExchangeID, exchange) X(CloseProfitByDate, closeProfitByDate)                        \
  X(CloseProfitByTrade, closeProfitByTrade) X(PositionProfitByDate, positionProfitByDate)                        \
  X(PositionProfitByTrade, positionProfitByTrade) X(Margin, margin) X(ExchMargin, margin)                        \
  X(MarginRateByMoney, marginRateByMoney) X(MarginRateByVolume, marginRateByVolume)                              \
  X(LastSettlementPrice, lastSettlement) X(CloseVolume, closeVolume) X(CloseAmount, closeAmount)

#define SIMBROKER_STATUS_FIELDS(X)                                                                                \
  X(ExchangeID, exchange) X(ExchangeInstID, exchangeInstId) X(SettlementGroupID, settlementGroup)                \
  X(InstrumentID, instrument) X(InstrumentStatus, status) X(TradingSegmentSN, segment) X(EnterTime, enterTime)   \
  X(EnterReason, enterReason)

// Fill copies content into one record and splits nothing, so a statement longer than the Content
// field has to be cut into pieces before it gets here.
#define SIMBROKER_SETTLEMENT_FIELDS(X)                                                                            \
  X(TradingDay, tradingDay) X(SettlementID, settlementId) X(BrokerID, brokerId) X(InvestorID, investorId)        \
  X(SequenceNo, sequenceNo) X(Content, content)

#define SIMBROKER_CONFIRMATION_FIELDS(X) \
  X(BrokerID, brokerId) X(InvestorID, investorId) X(ConfirmDate, confirmDate) X(ConfirmTime, confirmTime)

// The broker and investor ids have no rows here either; a record that has such fields needs them
// from the front.
#define SIMBROKER_TRADING_PARAMS_FIELDS(X)                                                                        \
  X(MarginPriceType, marginPriceType) X(Algorithm, algorithm) X(AvailIncludeCloseProfit, availIncludeCloseProfit) \
  X(CurrencyID, currency) X(OptionRoyaltyPriceType, optionRoyaltyPriceType)

#define SIMBROKER_TRADING_ALGO_FIELDS(X)                                                                          \
  X(BrokerID, brokerId) X(ExchangeID, exchange) X(InstrumentID, instrument)                                      \
  X(HandlePositionAlgoID, handlePositionAlgo) X(FindMarginRateAlgoID, findMarginRateAlgo)                        \
  X(HandleTradingAccountAlgoID, handleTradingAccountAlgo)

#define SIMBROKER_NOTICE_FIELDS(X) X(BrokerID, brokerId) X(Content, content) X(SequenceLabel, sequenceLabel)

// The same rows serve question and answer: Read also takes whatever the caller left in MaxVolume,
// so maxVolume means nothing until the engine's figure has replaced it.
#define SIMBROKER_MAX_ORDER_VOLUME_FIELDS(X)                                                                      \
  X(BrokerID, brokerId) X(InvestorID, investorId) X(InstrumentID, instrument) X(Direction, direction)            \
  X(OffsetFlag, offset) X(HedgeFlag, hedge) X(MaxVolume, maxVolume)

// ---- filling and reading by table

#define SIMBROKER_PUT_FIELD(Field, member) \
  if constexpr (requires { rec.Field; }) Assign(rec.Field, src.member);
// The test works because rec has a template type: a missing field makes the condition false, and
// the row is discarded instead of failing to compile. The price is that a misspelt field name in a
// table raises no error and silently drops the field for every front. A misspelt engine member is
// caught, as dst has a known type.
#define SIMBROKER_TAKE_FIELD(Field, member) \
  if constexpr (requires { rec.Field; }) Take(dst.member, rec.Field);

// Gives one engine type its overloads of Fill and Read; which table runs follows from the type of
// src or dst. The table is passed by name and expanded with the put or take macro as its X, so the
// rows become statements in table order. Neither function clears its target first: fields without
// a row keep their contents. Read is defined for every kind but compiled only where it is called,
// so a row that can be filled but not read does no harm until then.
#define SIMBROKER_RECORD_KIND(Source, TABLE)      \
  template <class Rec>                            \
  void Fill(Rec& rec, const Source& src) {        \
    TABLE(SIMBROKER_PUT_FIELD)                    \
  }                                               \
  template <class Rec>                            \
  void Read(const Rec& rec, Source& dst) {        \
    TABLE(SIMBROKER_TAKE_FIELD)                   \
  }

// These lines must stand after the tables and before the helper macros are undefined. A new kind
// needs its engine type, a table and a line here; without the line, Filled and ReadAs find no
// overload for it. The table macros themselves stay defined for whoever includes the header.
SIMBROKER_RECORD_KIND(Order, SIMBROKER_ORDER_FIELDS)
SIMBROKER_RECORD_KIND(Trade, SIMBROKER_TRADE_FIELDS)
SIMBROKER_RECORD_KIND(OrderInput, SIMBROKER_ORDER_INPUT_FIELDS)
SIMBROKER_RECORD_KIND(ActionInput, SIMBROKER_ACTION_INPUT_FIELDS)
SIMBROKER_RECORD_KIND(Instrument, SIMBROKER_INSTRUMENT_FIELDS)
SIMBROKER_RECORD_KIND(Funds, SIMBROKER_FUNDS_FIELDS)
SIMBROKER_RECORD_KIND(Quote, SIMBROKER_QUOTE_FIELDS)
SIMBROKER_RECORD_KIND(Position, SIMBROKER_POSITION_FIELDS)
SIMBROKER_RECORD_KIND(Investor, SIMBROKER_INVESTOR_FIELDS)
SIMBROKER_RECORD_KIND(TradingCode, SIMBROKER_TRADING_CODE_FIELDS)
SIMBROKER_RECORD_KIND(LoginResult, SIMBROKER_LOGIN_FIELDS)
SIMBROKER_RECORD_KIND(Exchange, SIMBROKER_EXCHANGE_FIELDS)
SIMBROKER_RECORD_KIND(MarginRate, SIMBROKER_MARGIN_RATE_FIELDS)
SIMBROKER_RECORD_KIND(CommissionRate, SIMBROKER_COMMISSION_RATE_FIELDS)
SIMBROKER_RECORD_KIND(PositionDetail, SIMBROKER_POSITION_DETAIL_FIELDS)
SIMBROKER_RECORD_KIND(InstrumentStatus, SIMBROKER_STATUS_FIELDS)
SIMBROKER_RECORD_KIND(SettlementPiece, SIMBROKER_SETTLEMENT_FIELDS)
SIMBROKER_RECORD_KIND(Confirmation, SIMBROKER_CONFIRMATION_FIELDS)
SIMBROKER_RECORD_KIND(TradingParams, SIMBROKER_TRADING_PARAMS_FIELDS)
SIMBROKER_RECORD_KIND(TradingAlgo, SIMBROKER_TRADING_ALGO_FIELDS)
SIMBROKER_RECORD_KIND(Notice, SIMBROKER_NOTICE_FIELDS)
SIMBROKER_RECORD_KIND(MaxOrderVolume, SIMBROKER_MAX_ORDER_VOLUME_FIELDS)

#undef SIMBROKER_RECORD_KIND
#undef SIMBROKER_TAKE_FIELD
#undef SIMBROKER_PUT_FIELD

// The five price levels of a quote into a depth record's numbered fields.
template <class Rec>
void PutBook(Rec& f, const Quote& q) {
  // decltype takes the pointer type from the first level, so the record may use its own number
  // type, but its five levels must share it. All twenty numbered fields have to exist: Filled asks
  // only for BidPrice1, and a record with fewer levels fails to compile here.
  decltype(&f.BidPrice1) bids[] = {&f.BidPrice1, &f.BidPrice2, &f.BidPrice3, &f.BidPrice4, &f.BidPrice5};
  decltype(&f.AskPrice1) asks[] = {&f.AskPrice1, &f.AskPrice2, &f.AskPrice3, &f.AskPrice4, &f.AskPrice5};
  // Volumes get their own pointer type, as a record usually keeps them as integers beside
  // floating-point prices.
  decltype(&f.BidVolume1) bidVs[] = {&f.BidVolume1, &f.BidVolume2, &f.BidVolume3, &f.BidVolume4, &f.BidVolume5};
  decltype(&f.AskVolume1) askVs[] = {&f.AskVolume1, &f.AskVolume2, &f.AskVolume3, &f.AskVolume4, &f.AskVolume5};
  // Index 0 is level 1: q.bid[0] goes to BidPrice1 and q.bid[4] to BidPrice5. The values are
  // assigned directly, not through Assign, so these fields must be numbers and not price texts.
  for (int i = 0; i < 5; ++i) {
    *bids[i] = q.bid[i];
    *asks[i] = q.ask[i];
    *bidVs[i] = q.bidVolume[i];
    *askVs[i] = q.askVolume[i];
  }
}

// A record of kind Rec filled from `src` by its table (a depth record also
// takes the quote's five price levels).
template <class Rec, class Source>
Rec Filled(const Source& src) {
  // The braces matter: they zero a plain record, so fields without a row are empty and the
  // one-character flag texts end in a NUL.
  Rec rec{};
  Fill(rec, src);
  // The type test comes with the field test because other kinds have no price levels to give. A
  // quote record without BidPrice1 simply skips the step.
  if constexpr (std::is_same_v<Source, Quote> && requires { rec.BidPrice1; }) PutBook(rec, src);
  return rec;
}

// Filled<Rec> as a callable, for lists of records.
template <class Rec>
constexpr auto FilledAs = [](const auto& src) { return Filled<Rec>(src); };

// An engine record of kind Dst read from `rec` by its table.
template <class Dst, class Rec>
Dst ReadAs(const Rec& rec) {
  // Starts from Dst's own member initialisers, not from zeroed memory. A member whose field rec
  // lacks keeps its default, so a plain number added to an engine record needs an initialiser or
  // it would be indeterminate here.
  Dst dst;
  // Prices that rec holds as texts are still at their defaults after this call; the front has to
  // parse them into the result itself.
  Read(rec, dst);
  return dst;
}

// Empties fields a front leaves empty although its record has them.
template <class... F>
void Blank(F&... fields) {
  ((std::memset(&fields, 0, sizeof fields)), ...);
}

}  // namespace simbroker

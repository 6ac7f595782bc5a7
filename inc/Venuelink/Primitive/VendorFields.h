// The field tables of the brokers' records: which field of a CTP, Femas or
// LTS record holds which member of the system's records. One table a record
// kind serves every broker's converter: a row is used where the broker's
// record has a field of that name, so the converters copy the shared members
// by the same code and write by hand only what is their own (a price that
// comes as text, a constant, a member computed from others, a code that
// means something else at that broker).
//
// Texts are read up to their NUL and never past their field; single-character
// codes are kept unchanged as ints ('0' is 48); a combined-flags field gives
// its first place; a volume that comes as a double is 0 when not finite.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include "Venuelink/trade/ApiText.h"

// The system's records the tables fill.
namespace Zelv::Dealcore {
class COrder;
class CTrade;
class CDepthMarketData;
class CPosition;
class CInstrument;
class CTradingAccount;
}  // namespace Zelv::Dealcore

namespace Zelv::Venuelink {

// A vendor character code as the int the records keep.
inline int FieldCode(char c) { return static_cast<unsigned char>(c); }

// A vendor error answer: a record with a non-zero error id.
template <class Info>
bool IsErrorInfo(const Info* pInfo) {
  return pInfo && pInfo->ErrorID != 0;
}

namespace vendorfields {

// ---- one member from one field (a pair with no overload does not compile:
// a price text is not a table's to read)
template <std::size_t N>
void Take(std::string& dst, const char (&src)[N]) {
  dst = FieldText(src);
}
template <std::size_t N>
void Take(int& dst, const char (&src)[N]) {
  dst = FieldCode(src[0]);
}
inline void Take(int& dst, char c) { dst = FieldCode(c); }
// A one-character text (a position date); empty for NUL.
inline void Take(std::string& dst, char c) { dst = c ? std::string(1, c) : std::string(); }
template <class T, class V>
  requires std::is_integral_v<T> && std::is_floating_point_v<V>
void Take(T& dst, V v) {
  dst = std::isfinite(v) ? static_cast<T>(v) : T{0};
}
template <class T, class V>
  requires std::is_arithmetic_v<T> && std::is_arithmetic_v<V> && (!std::is_same_v<V, char>) &&
           (!(std::is_integral_v<T> && std::is_floating_point_v<V>))
void Take(T& dst, V v) {
  dst = static_cast<T>(v);
}

}  // namespace vendorfields

// ---- the tables: X(vendor field, system member)

// An order as it is sent (the insert request, the refused insert).
#define VENUELINK_ORDER_INPUT_FIELDS(X)                                                                       \
  X(InstrumentID, m_strInstrumentID) X(ExchangeID, m_strExchangeID) X(OrderRef, m_strOrigOrdId)              \
  X(UserOrderLocalID, m_strOrigOrdId) X(OrderPriceType, m_nOrderPriceType) X(VolumeTotalOriginal, m_nQty)    \
  X(Volume, m_nQty) X(TimeCondition, m_nTimeInForce) X(VolumeCondition, m_nVolumeCondition)                  \
  X(CombOffsetFlag, m_nOpenClose) X(OffsetFlag, m_nOpenClose) X(Direction, m_nSide)                          \
  X(CombHedgeFlag, m_nHedgeFlag) X(HedgeFlag, m_nHedgeFlag)

// An order as the broker reports it: as sent, and its state.
#define VENUELINK_ORDER_FIELDS(X)                                                                             \
  VENUELINK_ORDER_INPUT_FIELDS(X)                                                                             \
  X(VolumeTraded, m_CumQty) X(VolumeTotal, m_LeavesQty) X(VolumeRemain, m_LeavesQty) X(OrderStatus, m_nStatus) \
  X(StatusMsg, m_StatusMsg) X(BrokerOrderSeq, m_nSpecialKey) X(OrderSysID, m_strConfirmId)                    \
  X(InsertTime, m_strCreateTime) X(InsertDate, m_strInsertDate) X(UpdateTime, m_strReportTime)                \
  X(TradingDay, m_strTradingDay) X(SessionID, m_nSessionId) X(FrontID, m_nFrontId)                            \
  X(OrderSubmitStatus, m_nSubmitStatus)

#define VENUELINK_TRADE_FIELDS(X)                                                                             \
  X(OrderRef, m_strOrigOrdId) X(UserOrderLocalID, m_strOrigOrdId) X(InstrumentID, m_strInstrumentID)         \
  X(Direction, m_nSide) X(OffsetFlag, m_nOpenClose) X(HedgeFlag, m_nHedgeFlag) X(TradeID, m_strTradeID)      \
  X(Volume, m_nVolume) X(TradeVolume, m_nVolume) X(TradeType, m_nTradeType) X(TradeDate, m_strTransactDate)  \
  X(TradeTime, m_strTransactTime) X(TradingDay, m_strTradingDay) X(OrderSysID, m_strConfirmId)

#define VENUELINK_QUOTE_LEVEL(X, n)                                                                           \
  X(BidPrice##n, m_dBidPrice##n) X(BidVolume##n, m_nBidVolume##n) X(AskPrice##n, m_dAskPrice##n)             \
  X(AskVolume##n, m_nAskVolume##n)

#define VENUELINK_QUOTE_FIELDS(X)                                                                             \
  X(InstrumentID, m_strInstrumentID) X(ExchangeID, m_strExchangeID) X(TradingDay, m_strTradingDay)           \
  X(UpdateTime, m_strUpdateTime) X(UpdateMillisec, m_nUpdateMillisec) X(LastPrice, m_dPrice)                 \
  X(Volume, m_nVolume) X(Turnover, m_dAmount) VENUELINK_QUOTE_LEVEL(X, 1) VENUELINK_QUOTE_LEVEL(X, 2)        \
  VENUELINK_QUOTE_LEVEL(X, 3) VENUELINK_QUOTE_LEVEL(X, 4) VENUELINK_QUOTE_LEVEL(X, 5)                         \
  X(AveragePrice, m_dAveragePrice) X(PreClosePrice, m_dPreClosePrice)                                         \
  X(PreSettlementPrice, m_dPreSettlementPrice) X(PreOpenInterest, m_dPreOpenInterest) X(OpenPrice, m_dOpen)  \
  X(HighestPrice, m_dHigh) X(LowestPrice, m_dLow) X(OpenInterest, m_dOpenInterest)                           \
  X(UpperLimitPrice, m_dUpperLimitPrice) X(LowerLimitPrice, m_dLowerLimitPrice)

#define VENUELINK_INSTRUMENT_FIELDS(X)                                                                        \
  X(InstrumentID, m_strSymbol) X(ExchangeID, m_strExchangeID) X(InstrumentName, m_strName)                   \
  X(ProductID, m_strProduct) X(ProductClass, m_nType) X(PriceTick, m_dTickSize) X(VolumeMultiple, m_dFactor) \
  X(OpenDate, m_strOffering) X(ExpireDate, m_strMaturity) X(MaxMarketOrderVolume, m_nMarketOrderMax)         \
  X(MinMarketOrderVolume, m_nMarketOrderMin) X(MaxLimitOrderVolume, m_nLimitOrderMax)                        \
  X(MinLimitOrderVolume, m_nLimitOrderMin)

#define VENUELINK_POSITION_FIELDS(X)                                                                          \
  X(InstrumentID, m_strInstrumentId) X(ExchangeID, m_strExchangeId) X(PosiDirection, m_nLongShort)           \
  X(HedgeFlag, m_nHedgeFlag) X(TodayPosition, m_nTodayPosition) X(YdPosition, m_nYdPosition)                 \
  X(Position, m_nTotalPosition) X(OpenVolume, m_nOpenVolume) X(OpenAmount, m_dOpenAmount)                    \
  X(OpenCost, m_dOpenCost) X(PositionCost, m_dPositionCost) X(CloseProfit, m_dCloseProfit)                   \
  X(CloseAmount, m_dCloseAmount) X(CloseVolume, m_dCloseVolume) X(UseMargin, m_dMargin)                      \
  X(UsedMargin, m_dMargin) X(PositionProfit, m_dPositionProfit) X(Commission, m_dCommission)                 \
  X(PositionDate, m_strPositionDate) X(TradingDay, m_strTradingDay)                                          \
  X(PreSettlementPrice, m_dLastSettlementPrice)

#define VENUELINK_ACCOUNT_FIELDS(X)                                                                           \
  X(CloseProfit, m_dFuturesCloseProfit) X(Commission, m_dUseCommission) X(Fee, m_dUseCommission)             \
  X(CurrMargin, m_dUseMargin) X(Margin, m_dUseMargin) X(Credit, m_dCredit) X(Deposit, m_dDeposit)            \
  X(FrozenCash, m_dFrozenCash) X(FrozenCommission, m_dFrozenCommission) X(FrozenFee, m_dFrozenCommission)    \
  X(FrozenMargin, m_dFrozenMargin) X(Interest, m_dInterest) X(InterestBase, m_dInterestBase)                 \
  X(Mortgage, m_dMortgage) X(PositionProfit, m_dPositionProfit) X(PreBalance, m_dPreBalance)                 \
  X(PreBalance, m_dStaticEquity) X(PreCredit, m_dPreCredit) X(PreMortgage, m_dPreMortgage)                   \
  X(Withdraw, m_dWithdraw) X(WithdrawQuota, m_dWithdrawQuota) X(Balance, m_dBalance)                         \
  X(DynamicRights, m_dBalance) X(Balance, m_dDynamicEquity) X(DynamicRights, m_dDynamicEquity)               \
  X(Available, m_dAvailable) X(Risk, m_dRisk)

// ---- copying by table: CopyOrderFields(vendorRecord, systemRecord) and so on

#define VENUELINK_TAKE_FIELD(Field, member) \
  if constexpr (requires { s.Field; }) vendorfields::Take(d.member, s.Field);

#define VENUELINK_FIELD_COPY(Name, TABLE)     \
  template <class Rec, class Target>          \
  void Name(const Rec& s, Target& d) {        \
    TABLE(VENUELINK_TAKE_FIELD)               \
  }

VENUELINK_FIELD_COPY(CopyOrderInputFields, VENUELINK_ORDER_INPUT_FIELDS)
VENUELINK_FIELD_COPY(CopyOrderFields, VENUELINK_ORDER_FIELDS)
VENUELINK_FIELD_COPY(CopyTradeFields, VENUELINK_TRADE_FIELDS)
VENUELINK_FIELD_COPY(CopyQuoteFields, VENUELINK_QUOTE_FIELDS)
VENUELINK_FIELD_COPY(CopyInstrumentFields, VENUELINK_INSTRUMENT_FIELDS)
VENUELINK_FIELD_COPY(CopyPositionFields, VENUELINK_POSITION_FIELDS)
VENUELINK_FIELD_COPY(CopyAccountFields, VENUELINK_ACCOUNT_FIELDS)

#undef VENUELINK_FIELD_COPY
#undef VENUELINK_TAKE_FIELD

}  // namespace Zelv::Venuelink

// The tables of the trading database: columns in stored order, relations
// and hash indexes. Kept out of DataTable.h so that the column code is
// built once, not in every source that includes it.
#include "Venuelink/database/DataTable.h"

namespace Zelv::Venuelink {

// Each definition hands the macro a table's columns in stored order, then its relations, then its
// hash indexes. A relation names the member on this side first and its inverse in the other table
// second, so each pair is declared twice with the names swapped: m_refTradingAccount,
// m_refAccountData in the account table, and the reverse in the funds table. Both halves must
// change together. A hash over two columns, such as m_nProviderId with m_strSymbol, indexes the
// pair. The two order tables build their lists from shared macros, so a column added there reaches
// both; the macros are undefined at the end.
MEMDB_DEFINE_TABLE(CAccountDataTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nClientType),
    MEMDB_FIELD(m_nApiType),
    MEMDB_FIELD(m_tradingDay),
    MEMDB_FIELD(m_strInvestorID),
    MEMDB_FIELD(m_strBrokerID),
    MEMDB_FIELD(m_strLogintime),
    MEMDB_FIELD(m_strUserID),
    MEMDB_FIELD(m_nApiData),
    MEMDB_RELATION(m_refTradingAccount, m_refAccountData),
    MEMDB_RELATION(m_refTradingParam, m_refAccountData),
    MEMDB_RELATION(m_arrRefPositionDetail, m_refAccountData),
    MEMDB_RELATION(m_arrRefPosition, m_refAccountData),
    MEMDB_RELATION(m_arrRefOrder, m_refAccountData),
    MEMDB_RELATION(m_arrRefTrade, m_refAccountData),
    MEMDB_HASH(m_nProviderId))

MEMDB_DEFINE_TABLE(CTradingAccountTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_dFuturesCloseProfit),
    MEMDB_FIELD(m_dOptionsCloseProfit),
    MEMDB_FIELD(m_dUseCommission),
    MEMDB_FIELD(m_dUseMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_dCredit),
    MEMDB_FIELD(m_dDeposit),
    MEMDB_FIELD(m_dFrozenCash),
    MEMDB_FIELD(m_dFrozenCommission),
    MEMDB_FIELD(m_dFrozenMargin),
    MEMDB_FIELD(m_dFrozenPremium),
    MEMDB_FIELD(m_dInterest),
    MEMDB_FIELD(m_dInterestBase),
    MEMDB_FIELD(m_dMortgage),
    MEMDB_FIELD(m_dPositionProfit),
    MEMDB_FIELD(m_dFloatProfit),
    MEMDB_FIELD(m_dPreBalance),
    MEMDB_FIELD(m_dPreCredit),
    MEMDB_FIELD(m_dPreMortgage),
    MEMDB_FIELD(m_dWithdraw),
    MEMDB_FIELD(m_dWithdrawQuota),
    MEMDB_FIELD(m_dOptionsMarketValue),
    MEMDB_FIELD(m_dBalance),
    MEMDB_FIELD(m_dCloseProfit),
    MEMDB_FIELD(m_dStaticEquity),
    MEMDB_FIELD(m_dDynamicEquity),
    MEMDB_FIELD(m_dAvailable),
    MEMDB_FIELD(m_dRisk),
    MEMDB_RELATION(m_refAccountData, m_refTradingAccount),
    MEMDB_HASH(m_nProviderId))

MEMDB_DEFINE_TABLE(CTradingParamTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strBrokerID),
    MEMDB_FIELD(m_strInvestorID),
    MEMDB_FIELD(m_nMarginPriceType),
    MEMDB_FIELD(m_nAlgorithm),
    MEMDB_FIELD(m_strCurrencyID),
    MEMDB_FIELD(m_nAvailIncludeCloseProfit),
    MEMDB_RELATION(m_refAccountData, m_refTradingParam),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_strBrokerID),
    MEMDB_HASH(m_strInvestorID))

MEMDB_DEFINE_TABLE(CTradingMaxVolumeTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strBrokerID),
    MEMDB_FIELD(m_strInvestorID),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_nSide),
    MEMDB_FIELD(m_nOpenClose),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_nMaxVolume),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_strInstrumentId))

MEMDB_DEFINE_TABLE(CInstrumentTable,
    MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strSymbol),
    MEMDB_FIELD(m_strExchangeID),
    MEMDB_FIELD(m_strName),
    MEMDB_FIELD(m_strProduct),
    MEMDB_FIELD(m_nPutCall),
    MEMDB_FIELD(m_dStrike),
    MEMDB_FIELD(m_dFactor),
    MEMDB_FIELD(m_strOffering),
    MEMDB_FIELD(m_strMaturity),
    MEMDB_FIELD(m_nType),
    MEMDB_FIELD(m_dTickSize),
    MEMDB_FIELD(m_bIocSupported),
    MEMDB_FIELD(m_strUnderlying),
    MEMDB_FIELD(m_nParentId),
    MEMDB_FIELD(m_nMarketOrderMax),
    MEMDB_FIELD(m_nMarketOrderMin),
    MEMDB_FIELD(m_nLimitOrderMax),
    MEMDB_FIELD(m_nLimitOrderMin),
    MEMDB_RELATION(m_refMarketData, m_refInstrument),
    MEMDB_RELATION(m_refMarginRate, m_refInstrument),
    MEMDB_RELATION(m_refCommissionRate, m_refInstrument),
    MEMDB_HASH(m_strSymbol),
    MEMDB_HASH(m_strName),
    MEMDB_HASH(m_nProviderId, m_strSymbol),
    MEMDB_HASH(m_nID))

MEMDB_DEFINE_TABLE(CInstrumentClassTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nProductClass),
    MEMDB_FIELD(m_strProductId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strInstrumentName))

MEMDB_DEFINE_TABLE(CMarginRateTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_dLongMarginRatioByMoney),
    MEMDB_FIELD(m_dLongMarginRatioByVolume),
    MEMDB_FIELD(m_dShortMarginRatioByMoney),
    MEMDB_FIELD(m_dShortMarginRatioByVolume),
    MEMDB_RELATION(m_refInstrument, m_refMarginRate),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_nInstrumentId))

MEMDB_DEFINE_TABLE(CCommissionRateTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_dBuyOpenRatioByMoney),
    MEMDB_FIELD(m_dBuyOpenRatioByVolume),
    MEMDB_FIELD(m_dBuyCloseRatioByMoney),
    MEMDB_FIELD(m_dBuyCloseRatioByVolume),
    MEMDB_FIELD(m_dBuyCloseTodayRatioByMoney),
    MEMDB_FIELD(m_dBuyCloseTodayRatioByVolume),
    MEMDB_FIELD(m_dBuyReserve1),
    MEMDB_FIELD(m_dBuyReserve2),
    MEMDB_FIELD(m_dSellOpenRatioByMoney),
    MEMDB_FIELD(m_dSellOpenRatioByVolume),
    MEMDB_FIELD(m_dSellCloseRatioByMoney),
    MEMDB_FIELD(m_dSellCloseRatioByVolume),
    MEMDB_FIELD(m_dSellCloseTodayRatioByMoney),
    MEMDB_FIELD(m_dSellCloseTodayRatioByVolume),
    MEMDB_FIELD(m_dSellReserve1),
    MEMDB_FIELD(m_dSellReserve2),
    MEMDB_RELATION(m_refInstrument, m_refCommissionRate),
    MEMDB_HASH(m_nProviderId))

MEMDB_DEFINE_TABLE(CDepthMarketDataTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentID),
    MEMDB_FIELD(m_strInstrumentID),
    MEMDB_FIELD(m_strInstrumentName),
    MEMDB_FIELD(m_strExchangeID),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strUpdateTime),
    MEMDB_FIELD(m_nUpdateMillisec),
    MEMDB_FIELD(m_dPrice),
    MEMDB_FIELD(m_nVolume),
    MEMDB_FIELD(m_dAmount),
    MEMDB_FIELD(m_dBidPrice1),
    MEMDB_FIELD(m_nBidVolume1),
    MEMDB_FIELD(m_dAskPrice1),
    MEMDB_FIELD(m_nAskVolume1),
    MEMDB_FIELD(m_dBidPrice2),
    MEMDB_FIELD(m_nBidVolume2),
    MEMDB_FIELD(m_dAskPrice2),
    MEMDB_FIELD(m_nAskVolume2),
    MEMDB_FIELD(m_dBidPrice3),
    MEMDB_FIELD(m_nBidVolume3),
    MEMDB_FIELD(m_dAskPrice3),
    MEMDB_FIELD(m_nAskVolume3),
    MEMDB_FIELD(m_dBidPrice4),
    MEMDB_FIELD(m_nBidVolume4),
    MEMDB_FIELD(m_dAskPrice4),
    MEMDB_FIELD(m_nAskVolume4),
    MEMDB_FIELD(m_dBidPrice5),
    MEMDB_FIELD(m_nBidVolume5),
    MEMDB_FIELD(m_dAskPrice5),
    MEMDB_FIELD(m_nAskVolume5),
    MEMDB_FIELD(m_dAveragePrice),
    MEMDB_FIELD(m_dPreClosePrice),
    MEMDB_FIELD(m_dPreSettlementPrice),
    MEMDB_FIELD(m_dPreOpenInterest),
    MEMDB_FIELD(m_dOpen),
    MEMDB_FIELD(m_dHigh),
    MEMDB_FIELD(m_dLow),
    MEMDB_FIELD(m_dOpenInterest),
    MEMDB_FIELD(m_dUpperLimitPrice),
    MEMDB_FIELD(m_dLowerLimitPrice),
    MEMDB_FIELD(m_dChange),
    MEMDB_FIELD(m_dChangePercent),
    MEMDB_FIELD(m_dAvePrice),
    MEMDB_RELATION(m_refInstrument, m_refMarketData),
    MEMDB_HASH(m_nInstrumentID),
    MEMDB_HASH(m_strInstrumentID))

MEMDB_DEFINE_TABLE(CExchangeTable,
    MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strExchangeID),
    MEMDB_FIELD(m_strExchangeName))

MEMDB_DEFINE_TABLE(CExchangeStatusTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_nStatus),
    MEMDB_FIELD(m_nEnterTime),
    MEMDB_FIELD(m_nEnterReason),
    MEMDB_HASH(m_nProviderId),
    MEMDB_HASH(m_strExchangeId))

// The two order tables store the same columns in the same order; the broker's
// orders also keep the error code between the action type and the frozen
// amounts, and both tables index the same lookups.
#define ZELV_ORDER_COLUMNS_HEAD \
    MEMDB_FIELD(m_nID), \
    MEMDB_FIELD(m_nEntrustID), \
    MEMDB_FIELD(m_nStrategyID), \
    MEMDB_FIELD(m_nProviderId), \
    MEMDB_FIELD(m_nPortfolioId), \
    MEMDB_FIELD(m_InstrumentId), \
    MEMDB_FIELD(m_nSpecialKey), \
    MEMDB_FIELD(m_dPrice), \
    MEMDB_FIELD(m_nOrderPriceType), \
    MEMDB_FIELD(m_dAvgPrice), \
    MEMDB_FIELD(m_nActionType)
#define ZELV_ORDER_COLUMNS_TAIL \
    MEMDB_FIELD(m_dFrozenMargin), \
    MEMDB_FIELD(m_dFroZenCommision), \
    MEMDB_FIELD(m_dFrozenPremium), \
    MEMDB_FIELD(m_dStopPx), \
    MEMDB_FIELD(m_nQty), \
    MEMDB_FIELD(m_CumQty), \
    MEMDB_FIELD(m_LeavesQty), \
    MEMDB_FIELD(m_nStatus), \
    MEMDB_FIELD(m_StatusMsg), \
    MEMDB_FIELD(m_strExchangeID), \
    MEMDB_FIELD(m_strInstrumentID), \
    MEMDB_FIELD(m_strDirection), \
    MEMDB_FIELD(m_nTimeInForce), \
    MEMDB_FIELD(m_nOpenClose), \
    MEMDB_FIELD(m_nSide), \
    MEMDB_FIELD(m_nHedgeFlag), \
    MEMDB_FIELD(m_nVolumeCondition), \
    MEMDB_FIELD(m_strOrigOrdId), \
    MEMDB_FIELD(m_strConfirmId), \
    MEMDB_FIELD(m_strCreateTime), \
    MEMDB_FIELD(m_strReportTime), \
    MEMDB_FIELD(m_strInsertDate), \
    MEMDB_FIELD(m_strTradingDay), \
    MEMDB_FIELD(m_nSessionId), \
    MEMDB_FIELD(m_nFrontId), \
    MEMDB_FIELD(m_nSubmitStatus), \
    MEMDB_FIELD(m_strLastTradeTime)
#define ZELV_ORDER_HASHES \
    MEMDB_HASH(m_nID), \
    MEMDB_HASH(m_nEntrustID), \
    MEMDB_HASH(m_strConfirmId), \
    MEMDB_HASH(m_strOrigOrdId)

MEMDB_DEFINE_TABLE(COrderTable,
    ZELV_ORDER_COLUMNS_HEAD,
    MEMDB_FIELD(m_nErrorId),
    ZELV_ORDER_COLUMNS_TAIL,
    MEMDB_RELATION(m_refAccountData, m_arrRefOrder),
    ZELV_ORDER_HASHES,
    MEMDB_HASH(m_nProviderId, m_nSpecialKey))

MEMDB_DEFINE_TABLE(CInputOrderTable,
    ZELV_ORDER_COLUMNS_HEAD,
    ZELV_ORDER_COLUMNS_TAIL,
    ZELV_ORDER_HASHES)

MEMDB_DEFINE_TABLE(CTradeTable,
    MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
    MEMDB_FIELD(m_strOrigOrdId),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentID),
    MEMDB_FIELD(m_strInstrumentID),
    MEMDB_FIELD(m_nOrderId),
    MEMDB_FIELD(m_strTradeID),
    MEMDB_FIELD(m_nVolume),
    MEMDB_FIELD(m_dPrice),
    MEMDB_FIELD(m_nTradeType),
    MEMDB_FIELD(m_nSide),
    MEMDB_FIELD(m_dCommission),
    MEMDB_FIELD(m_dMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_nOpenClose),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_strTransactTime),
    MEMDB_FIELD(m_strTransactDate),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strConfirmId),
    MEMDB_RELATION(m_refAccountData, m_arrRefTrade),
    MEMDB_HASH(m_nID),
    MEMDB_HASH(m_strOrigOrdId),
    MEMDB_HASH(m_nInstrumentID),
    MEMDB_HASH(m_strTradeID),
    MEMDB_HASH(m_strConfirmId))

MEMDB_DEFINE_TABLE(CPositionTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strExchangeId),
    MEMDB_FIELD(m_nLongShort),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_nTodayPosition),
    MEMDB_FIELD(m_nYdPosition),
    MEMDB_FIELD(m_nTotalPosition),
    MEMDB_FIELD(m_nOpenVolume),
    MEMDB_FIELD(m_dOpenAmount),
    MEMDB_FIELD(m_dOpenCost),
    MEMDB_FIELD(m_dPositionCost),
    MEMDB_FIELD(m_dCloseProfit),
    MEMDB_FIELD(m_dCloseAmount),
    MEMDB_FIELD(m_dCloseVolume),
    MEMDB_FIELD(m_dPositionAmount),
    MEMDB_FIELD(m_dPositionProfit),
    MEMDB_FIELD(m_dCommission),
    MEMDB_FIELD(m_dMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_dAvePrice),
    MEMDB_FIELD(m_dLastSettlementPrice),
    MEMDB_FIELD(m_strPositionDate),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_RELATION(m_arrRefPositionDetail, m_refPosition),
    MEMDB_RELATION(m_refAccountData, m_arrRefPosition),
    MEMDB_HASH(m_nProviderId, m_strInstrumentId))

MEMDB_DEFINE_TABLE(CPositionDetailTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_strInstrumentId),
    MEMDB_FIELD(m_strTransactDate),
    MEMDB_FIELD(m_nLongShort),
    MEMDB_FIELD(m_nHedgeFlag),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strTradeID),
    MEMDB_FIELD(m_dOpenPrice),
    MEMDB_FIELD(m_nOpenVolume),
    MEMDB_FIELD(m_dOpenAmount),
    MEMDB_FIELD(m_nCloseVolume),
    MEMDB_FIELD(m_dCloseAmount),
    MEMDB_FIELD(m_dMargin),
    MEMDB_FIELD(m_dPremium),
    MEMDB_FIELD(m_dVolume),
    MEMDB_FIELD(m_dLastSettlementPrice),
    MEMDB_FIELD(m_dCloseProfitByDate),
    MEMDB_FIELD(m_dCloseProfitByTrade),
    MEMDB_FIELD(m_dPositionProfitByDate),
    MEMDB_FIELD(m_dPositionProfitByTrade),
    MEMDB_RELATION(m_refPosition, m_arrRefPositionDetail),
    MEMDB_RELATION(m_refAccountData, m_arrRefPositionDetail),
    MEMDB_HASH(m_nProviderId, m_strInstrumentId))

MEMDB_DEFINE_TABLE(COrderFrozenTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nOrderId),
    MEMDB_FIELD(m_dFrozenMargin),
    MEMDB_FIELD(m_dFrozenCommission),
    MEMDB_FIELD(m_dFrozenPremium),
    MEMDB_HASH(m_nOrderId))

MEMDB_DEFINE_TABLE(CTotalFrozenTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_dFrozenMargin),
    MEMDB_FIELD(m_dFrozenCommission),
    MEMDB_FIELD(m_dFrozenPremium),
    MEMDB_FIELD(m_dUseMargin),
    MEMDB_FIELD(m_dUseCommission),
    MEMDB_FIELD(m_dUsePremium))

MEMDB_DEFINE_TABLE(CPrepareForzen,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nOrderId),
    MEMDB_FIELD(m_nInstrumentId),
    MEMDB_FIELD(m_nSpeculationBuyNumber),
    MEMDB_FIELD(m_nSpeculationSellNumber),
    MEMDB_FIELD(m_nArbitrageBuyNumber),
    MEMDB_FIELD(m_nArbitrageSellNumber),
    MEMDB_FIELD(m_nHedgeBuyNumber),
    MEMDB_FIELD(m_nHedgeSellNumber))

MEMDB_DEFINE_TABLE(CSettlementInfoTable,
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_nSequence),
    MEMDB_FIELD(m_nSettleId),
    MEMDB_FIELD(m_strTradingDay),
    MEMDB_FIELD(m_strContent))

MEMDB_DEFINE_TABLE(CErrorMsgTable,
    MEMDB_FIELD(m_nErrorID),
    MEMDB_FIELD(m_nProviderId),
    MEMDB_FIELD(m_time),
    MEMDB_FIELD(m_nType),
    MEMDB_FIELD(m_nApiType),
    MEMDB_FIELD(m_strErrorMsg))

MEMDB_DEFINE_TABLE(CPrimaryKey,
    MEMDB_FIELD(m_nNextKey, memdb::kAutoIncrement),
    MEMDB_FIELD(m_nType),
    MEMDB_HASH(m_nNextKey))

#undef ZELV_ORDER_COLUMNS_HEAD
#undef ZELV_ORDER_COLUMNS_TAIL
#undef ZELV_ORDER_HASHES

}  // namespace Zelv::Venuelink

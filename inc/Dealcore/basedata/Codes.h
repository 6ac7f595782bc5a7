// Named integer codes of the data model shared by every library: provider
// kinds, client and API types, connection and API states, execution-report
// and command types, position directions, instrument states and account
// types. The order codes (status, offset flag, side, hedge flag, price type,
// volume and time conditions) live with the order records in Order.h and the
// product classes with the instrument in Instrument.h.
#pragma once

namespace Zelv::Dealcore {

// What a provider is (CProvider's kind).
enum EProviderKind {
  pkPlain = -1,
  pkTradeProvider = 0,
  pkMarketDataProvider = 1,
  pkDataApi = 2,
  pkOneWayTradeProvider = 5,
  pkCommission = 6,
  pkMargin = 7,
  pkSlippage = 8,
  pkSellSideStrategy = 9,  // a strategy acting as trade and market-data provider
};

// The adapter type of a connection (a provider's client type, a broker's
// platform type, CAccountData::m_nClientType, CErrorMsg::m_nType).
enum EClientType {
  ctNone = 0,
  ctProxy = 1,  // the maker's market-data proxy
  ctCtp = 2,
  ctFemas = 3,
  ctSecurities = 4,  // a securities platform without an adapter of its own
  ctLts = 5,          // LTS securities
  ctSellSide = 11,    // a sell-side strategy acting as provider
};

// A data API's side (CDataApi's API type, CAccountData::m_nApiType).
enum EApiType {
  atNone = -1,
  atTrade = 0,
  atMarketData = 1,
};

// A provider's connection status (GetConnStatus).
enum EConnStatus {
  csNone = 0,
  csCreated = 1,
  csLoggedIn = 3,
  csReady = 4,  // connected and ready
  csDisconnected = 6,
};

// The trade adapter's start-up and working state.
enum ETradeApiStatus {
  tasLoginFailed = -2,
  tasStopped = -1,
  tasCreated = 0,
  tasFrontConnected = 1,
  tasFrontDisconnected = 2,
  tasLoggedIn = 3,
  tasTradingAccount = 4,
  tasExchanges = 5,
  tasInstruments = 6,
  tasSettlementInfo = 7,
  tasSettlementQueried = 8,
  tasSettlementConfirmed = 9,
  tasPositions = 10,
  tasPositionDetails = 11,
  tasCombinedPositionDetails = 12,
  tasOrders = 13,
  tasIdle = 14,  // idle and ready
  tasOrderInsertSent = 15,
  tasOrderCancelSent = 16,
};

// What an execution report tells (CExcutionMessage::m_nType).
enum EExecutionReportType {
  ertNotSent = 0,
  ertNotAcknowledged = 1,
  ertAccepted = 2,
  ertRejected = 3,
  ertPartTraded = 4,
  ertAllTraded = 5,
  ertExpired = 6,
  ertCancelNotAcknowledged = 7,
  ertCanceled = 8,
  ertModifyNotAcknowledged = 9,
  ertModified = 10,
  ertCancelRejected = 11,
  ertModifyRejected = 12,
};

// What an execution command asks (CExecutionCommond::m_nCommondType).
enum ECommondType {
  cmdNew = 0,
  cmdCancel = 1,
  cmdReplace = 2,
};

// Position direction (m_nLongShort).
enum EPositionDirection {
  posNet = '1',
  posLong = '2',
  posShort = '3',
  posCovered = '4',
};

// Trading status of an exchange or an instrument.
enum EInstrumentStatus {
  isBeforeTrading = '0',
  isNoTrading = '1',
  isContinuous = '2',
  isAuctionOrdering = '3',
  isAuctionBalance = '4',
  isAuctionMatch = '5',
  isClosed = '6',
  isUnknown = '7',
};

// CConnectionInfo::GetAccountType.
enum EAccountType {
  acUnknown = -1,
  acSecurities = 0,
  acFutures = 1,
};

}  // namespace Zelv::Dealcore

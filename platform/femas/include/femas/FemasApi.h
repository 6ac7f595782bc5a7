// The Femas trader and market-data APIs (China Financial Futures Exchange
// only) as the system calls them, served by the simulated broker. Records
// are named by their roles; texts are NUL-terminated, codes are characters.
// Requests answer 0 when sent, -1 while not connected, -2 / -3 under flow
// control. Callbacks come on the API object's own thread; an error answer
// carries ErrorID != 0; the is-last flag ends an answer; an empty answer is
// one call with a null record. Records live only during the call. Order and
// trade returns are keyed by the user's local order id.
#pragma once

// The values run 0, 1, 2 and are part of the interface, so a new mode must not be put between
// them.
enum USTP_TE_RESUME_TYPE {
  USTP_TERT_RESTART = 0,
  USTP_TERT_RESUME,
  USTP_TERT_QUICK  // 2: only what comes after the login
};

// An ErrorID of 0 means success, so a callback that gets this record must look at the number
// before it treats the answer as a failure. The message has room for 80 bytes and the NUL.
struct CUstpFtdcRspInfoField {
  int ErrorID;
  char ErrorMsg[81];
};

// Each text field is one byte longer than the longest text it can hold: a BrokerID has at most 10
// characters, a UserID 15. Nine bytes are enough for a day written as YYYYMMDD. Clear the whole
// record before filling it, so that unused fields read as empty texts.
struct CUstpFtdcReqUserLoginField {
  char TradingDay[9];
  char UserID[16];
  char BrokerID[11];
  char Password[41];
  char UserProductInfo[41];
  char InterfaceProductInfo[41];
  char ProtocolInfo[41];
  char IPAddress[16];
  char MacAddress[21];
  int DataCenterID;
};

struct CUstpFtdcRspUserLoginField {
  char TradingDay[9];
  char BrokerID[11];
  char UserID[16];
  char LoginTime[9];
  char ExchangeTime[9];
  // A client that numbers its own orders has to go on above this value after a login, because the
  // local id is the key of an order. It is a text, so turn it into a number before adding one: as
  // text, "9" sorts after "10".
  char MaxOrderLocalID[23];  // the largest local order id the user used today
  char TradingSystemName[61];
  int DataCenterID;
  int PrivateFlowSize;
  int UserFlowSize;
};

// The alias below makes the logout answer the very same type, so a field changed here changes both
// directions, and overloads cannot tell the two apart.
struct CUstpFtdcReqUserLogoutField {
  char BrokerID[11];
  char UserID[16];
};
using CUstpFtdcRspUserLogoutField = CUstpFtdcReqUserLogoutField;

// There is no field for the user's local order id. To find an order known by that id alone, go
// through the answers, which do carry it.
struct CUstpFtdcQryOrderField {
  char BrokerID[11];
  char UserID[16];
  char ExchangeID[11];
  char InvestorID[19];
  char OrderSysID[31];
  char InstrumentID[31];
};

// A trade is narrowed by its own TradeID; there is no order id here, so the trades of one order
// have to be picked out by the ids in the answers.
struct CUstpFtdcQryTradeField {
  char BrokerID[11];
  char UserID[16];
  char ExchangeID[11];
  char InvestorID[19];
  char TradeID[21];
  char InstrumentID[31];
};

struct CUstpFtdcQryExchangeField {
  char ExchangeID[11];
};

// No direction can be asked for, and the answer records carry one. A query for a single instrument
// can therefore bring a long and a short record.
struct CUstpFtdcQryInvestorPositionField {
  char BrokerID[11];
  char UserID[16];
  char ExchangeID[11];
  char InvestorID[19];
  char InstrumentID[31];
};

struct CUstpFtdcQryInvestorAccountField {
  char BrokerID[11];
  char UserID[16];
  char InvestorID[19];
};

// Instruments belong to no account, so unlike the account queries this one has no broker, user or
// investor id.
struct CUstpFtdcQryInstrumentField {
  char ExchangeID[11];
  char ProductID[13];
  char InstrumentID[31];
};

// The margin-rate and the fee-rate queries.
struct CUstpFtdcQryInvestorMarginField {
  // The fee query is an alias of this record, so a field added for one of the two queries appears
  // in both.
  char BrokerID[11];
  char UserID[16];
  char InvestorID[19];
  char ExchangeID[11];
  char InstrumentID[31];
};
using CUstpFtdcQryInvestorFeeField = CUstpFtdcQryInvestorMarginField;

// Also the compliance query, through the alias below: both ask by broker, user, investor and
// exchange.
struct CUstpFtdcQryTradingCodeField {
  char BrokerID[11];
  char UserID[16];
  char InvestorID[19];
  char ExchangeID[11];
};
using CUstpFtdcQryComplianceParamField = CUstpFtdcQryTradingCodeField;

// Has no InvestorID because that is what the answer supplies. Orders and the account queries have
// a field for it, so a client can ask this first after the login.
struct CUstpFtdcQryUserInvestorField {
  char BrokerID[11];
  char UserID[16];
};

// What the user states when placing an order. The same type comes back in OnRspOrderInsert and
// OnErrRtnOrderInsert, so a refused order can be matched by its UserOrderLocalID.
struct CUstpFtdcInputOrderField {
  char BrokerID[11];
  char ExchangeID[11];
  char OrderSysID[31];
  char InvestorID[19];
  char UserID[16];
  char InstrumentID[31];
  char UserOrderLocalID[21];  // the user's local order id: the order's key
  // The code fields are single characters without a NUL: compare them with '0', not with 0 or "0",
  // and do not print them as texts.
  char OrderPriceType;
  char Direction;
  char OffsetFlag;
  char HedgeFlag;
  double LimitPrice;
  int Volume;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  char UserCustom[65];
};

// Serves as the request, its answer and its error return, where CTP has a separate record for the
// error return.
struct CUstpFtdcOrderActionField {
  char ExchangeID[11];
  char OrderSysID[31];
  char BrokerID[11];
  char InvestorID[19];
  char UserID[16];
  // The two local ids must not be mixed up. To cancel order 12 when 13 is the next free number,
  // this field is "13" and UserOrderLocalID is "12"; swapped, the action would name the wrong
  // order.
  char UserOrderActionLocalID[21];  // the action's own local id
  char UserOrderLocalID[21];        // the local id of the order to cancel
  char ActionFlag;
  double LimitPrice;
  int VolumeChange;
};

// The fields down to UserCustom repeat the input order in the same sequence; those after it add
// what became of the order. Keep the two in step when an input field is added.
struct CUstpFtdcOrderField {
  char BrokerID[11];
  char ExchangeID[11];
  char OrderSysID[31];
  char InvestorID[19];
  char UserID[16];
  char InstrumentID[31];
  char UserOrderLocalID[21];
  char OrderPriceType;
  char Direction;
  char OffsetFlag;
  char HedgeFlag;
  double LimitPrice;
  int Volume;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  char UserCustom[65];
  char TradingDay[9];
  char ParticipantID[11];
  char ClientID[19];
  char SeatID[13];
  char InsertTime[9];
  // Not the user's key, in spite of the similar name: returns are matched by UserOrderLocalID,
  // which is also longer, with 20 characters against 12 here.
  char OrderLocalID[13];
  char OrderSource;
  char OrderStatus;
  char CancelTime[9];
  char CancelUserID[16];
  int VolumeTraded;
  int VolumeRemain;
};

// Carries the user's local order id as well as the system's, so a fill can be joined to its order
// by the local id without a lookup by OrderSysID.
struct CUstpFtdcTradeField {
  char BrokerID[11];
  char ExchangeID[11];
  char TradingDay[9];
  char ParticipantID[11];
  char SeatID[13];
  char InvestorID[19];
  char ClientID[19];
  char UserID[16];
  char TradeID[21];
  char OrderSysID[31];
  char UserOrderLocalID[21];
  char InstrumentID[31];
  char Direction;
  char OffsetFlag;
  char HedgeFlag;
  double TradePrice;
  int TradeVolume;
  char TradeTime[9];
  char ClearingPartID[11];
};

// One pair of user and investor per record, so a user with several investors needs several
// records.
struct CUstpFtdcRspUserInvestorField {
  char BrokerID[11];
  char UserID[16];
  char InvestorID[19];
};

struct CUstpFtdcRspExchangeField {
  char TradingDay[9];
  char ExchangeID[11];
  char ExchangeName[31];
};

struct CUstpFtdcRspInstrumentField {
  char ExchangeID[11];
  char ProductID[13];
  char ProductName[41];
  char InstrumentID[31];
  char InstrumentName[21];
  int DeliveryYear;
  int DeliveryMonth;
  int MaxLimitOrderVolume;
  int MinLimitOrderVolume;
  int MaxMarketOrderVolume;
  int MinMarketOrderVolume;
  // The money value of a holding is price times this times lots: at a price of 4000 with a
  // multiple of 300, 2 lots are worth 2,400,000.
  int VolumeMultiple;
  // Limit prices go in steps of this: with a tick of 0.2, 4000.2 is a valid price and 4000.3 is
  // not. Being doubles, prices should be rounded to whole ticks before they are compared.
  double PriceTick;
  // A single character here, but a text of up to three in the position record, so the two cannot
  // be compared directly.
  char Currency;
  int LongPosLimit;
  int ShortPosLimit;
  double LowerLimitPrice;
  double UpperLimitPrice;
  double PreSettlementPrice;
  char InstrumentStatus;
  char CreateDate[9];
  char OpenDate[9];
  char ExpireDate[9];
  char StartDelivDate[9];
  char EndDelivDate[9];
  double BasisPrice;
  int IsTrading;
  char UnderlyingInstrID[31];
  int UnderlyingMultiple;
  char PositionType;
  double StrikePrice;
  char OptionsType;
};

// Instrument, direction and hedge flag together tell the records apart. A client that stores them
// by InstrumentID alone would let the short side overwrite the long one. The direction uses the
// order codes '0' and '1', whereas CTP codes the sides of a position '2' and '3'.
struct CUstpFtdcRspInvestorPositionField {
  char InvestorID[19];
  char BrokerID[11];
  char ExchangeID[11];
  char ClientID[19];
  char InstrumentID[31];
  char Direction;  // '0' buy (long), '1' sell (short)
  char HedgeFlag;
  double UsedMargin;
  int Position;
  double PositionCost;
  // Part of Position, so the lots opened today are the difference: with Position 5 and YdPosition
  // 2, 3 lots are today's.
  int YdPosition;  // the earlier days' lots still held
  double YdPositionCost;
  double FrozenMargin;
  int FrozenPosition;
  int FrozenClosing;
  double FrozenPremium;
  char LastTradeID[21];
  char LastOrderLocalID[21];
  char Currency[4];
};

// Keyed by broker and investor, without a user id, so users who share an investor see the same
// account. The amounts are doubles; compare them with a tolerance.
struct CUstpFtdcRspInvestorAccountField {
  char BrokerID[11];
  char InvestorID[19];
  char AccountID[13];
  double PreBalance;
  double Deposit;
  double Withdraw;
  double FrozenMargin;
  double FrozenFee;
  double FrozenPremium;
  double Fee;
  double CloseProfit;
  double PositionProfit;
  double Available;
  double LongFrozenMargin;
  double ShortFrozenMargin;
  double LongMargin;
  double ShortMargin;
  double ReleaseMargin;
  double DynamicRights;
  double TodayInOut;
  double Margin;
  double Premium;
  double Risk;
};

struct CUstpFtdcInvestorMarginField {
  char BrokerID[11];
  char ExchangeID[11];
  char InvestorID[19];
  char InstrumentID[31];
  char HedgeFlag;
  // Each side has a rate on the contract's value and an amount per lot, which add up. With a rate
  // of 0.12, an amount of 0, a price of 4000 and a multiple of 300, one lot needs 144,000.
  double LongMarginRate;
  double LongMarginAmt;
  double ShortMarginRate;
  double ShortMarginAmt;
};

// Has no ExchangeID, unlike the margin record, so fees have to be stored by instrument.
struct CUstpFtdcInvestorFeeField {
  char BrokerID[11];
  char InstrumentID[31];
  char ClientID[19];
  char InvestorID[19];
  char HedgeFlag;
  // Each pair works as in the margin record: a rate on the value plus an amount per lot. At a rate
  // of 0.000023, a contract worth 1,200,000 costs 27.6 to open.
  double OpenFeeRate;
  double OpenFeeAmt;
  double OffsetFeeRate;
  double OffsetFeeAmt;
  double OTFeeRate;
  double OTFeeAmt;
};

// The ClientID belongs to an investor at one exchange, so both are needed to look a code up.
struct CUstpFtdcRspTradingCodeField {
  char BrokerID[11];
  char ExchangeID[11];
  char InvestorID[19];
  char ClientID[19];
  char ClientRight;
  char IsActive;
};

// The query names an investor but this answer does not; it is tied to the ClientID and UserID
// instead.
struct CUstpFtdcRspComplianceParamField {
  char BrokerID[11];
  char ClientID[19];
  char UserID[16];
  char ExchangeID[11];
  int DailyMaxOrder;
  int DailyMaxOrderAction;
  int DailyMaxErrorOrder;
  int DailyMaxOrderVolume;
  int DailyMaxOrderActionVolume;
};

// Comes unasked through OnRtnInstrumentStatus. EnterTime holds a time without a day, so it cannot
// order events across days.
struct CUstpFtdcInstrumentStatusField {
  char ExchangeID[11];
  char InstrumentID[31];
  char InstrumentStatus;
  char EnterTime[9];
};

// Depth market data (no exchange id: Femas serves one exchange).
struct CUstpFtdcDepthMarketDataField {
  char TradingDay[9];
  char SettlementGroupID[9];
  int SettlementID;
  double PreSettlementPrice;
  double PreClosePrice;
  double PreOpenInterest;
  double PreDelta;
  double OpenPrice;
  double HighestPrice;
  double LowestPrice;
  double ClosePrice;
  double UpperLimitPrice;
  double LowerLimitPrice;
  double SettlementPrice;
  double CurrDelta;
  double LastPrice;
  int Volume;
  double Turnover;
  double OpenInterest;
  // The five levels are separate fields, not arrays, each in the order bid price, bid volume, ask
  // price, ask volume. Code that loops over levels must name each field; level 1 is the best
  // price.
  double BidPrice1;
  int BidVolume1;
  double AskPrice1;
  int AskVolume1;
  double BidPrice2;
  int BidVolume2;
  double AskPrice2;
  int AskVolume2;
  double BidPrice3;
  int BidVolume3;
  double AskPrice3;
  int AskVolume3;
  double BidPrice4;
  int BidVolume4;
  double AskPrice4;
  int AskVolume4;
  double BidPrice5;
  int BidVolume5;
  double AskPrice5;
  int AskVolume5;
  char InstrumentID[31];
  char UpdateTime[9];
  // Completes UpdateTime, which stops at whole seconds: "09:30:00" with 500 here is 09:30:00.500.
  // Two quotes of the same second can be told apart only with this field.
  int UpdateMillisec;
  char ActionDay[9];
};

struct CUstpFtdcSpecificInstrumentField {
  char InstrumentID[31];
};

// The bodies are empty so that a client overrides just the callbacks it needs. Mark those with
// override: a slip in the parameters would otherwise declare a new method, and the empty one here
// would be called.
class CUstpFtdcTraderSpi {
 public:
  virtual ~CUstpFtdcTraderSpi() = default;
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) {}
  virtual void OnHeartBeatWarning(int nTimeLapse) {}
  virtual void OnPackageStart(int nTopicID, int nSequenceNo) {}
  virtual void OnPackageEnd(int nTopicID, int nSequenceNo) {}
  virtual void OnRspError(CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogin(CUstpFtdcRspUserLoginField* pRspUserLogin, CUstpFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogout(CUstpFtdcRspUserLogoutField* pRspUserLogout, CUstpFtdcRspInfoField* pRspInfo,
                               int nRequestID, bool bIsLast) {}
  // Carries the request id, whereas the error return for the same order has none and must be
  // matched by the local order id in the record.
  virtual void OnRspOrderInsert(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) {}
  virtual void OnRspOrderAction(CUstpFtdcOrderActionField* pOrderAction, CUstpFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) {}
  // Returns are not answers to a request: there is neither a request id nor a last flag, and one
  // order can bring many of them.
  virtual void OnRtnOrder(CUstpFtdcOrderField* pOrder) {}
  virtual void OnRtnTrade(CUstpFtdcTradeField* pTrade) {}
  virtual void OnErrRtnOrderInsert(CUstpFtdcInputOrderField* pInputOrder, CUstpFtdcRspInfoField* pRspInfo) {}
  virtual void OnErrRtnOrderAction(CUstpFtdcOrderActionField* pOrderAction, CUstpFtdcRspInfoField* pRspInfo) {}
  virtual void OnRtnInstrumentStatus(CUstpFtdcInstrumentStatusField* pInstrumentStatus) {}
  // Collect the records under nRequestID and finish when bIsLast is set. Finish on a null record
  // too, or a query without matches would leave the caller waiting.
  virtual void OnRspQryOrder(CUstpFtdcOrderField* pOrder, CUstpFtdcRspInfoField* pRspInfo, int nRequestID,
                             bool bIsLast) {}
  virtual void OnRspQryTrade(CUstpFtdcTradeField* pTrade, CUstpFtdcRspInfoField* pRspInfo, int nRequestID,
                             bool bIsLast) {}
  virtual void OnRspQryUserInvestor(CUstpFtdcRspUserInvestorField* pRspUserInvestor,
                                    CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspQryTradingCode(CUstpFtdcRspTradingCodeField* pRspTradingCode, CUstpFtdcRspInfoField* pRspInfo,
                                   int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInvestorAccount(CUstpFtdcRspInvestorAccountField* pRspInvestorAccount,
                                       CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInstrument(CUstpFtdcRspInstrumentField* pRspInstrument, CUstpFtdcRspInfoField* pRspInfo,
                                  int nRequestID, bool bIsLast) {}
  virtual void OnRspQryExchange(CUstpFtdcRspExchangeField* pRspExchange, CUstpFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInvestorPosition(CUstpFtdcRspInvestorPositionField* pRspInvestorPosition,
                                        CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspQryComplianceParam(CUstpFtdcRspComplianceParamField* pRspComplianceParam,
                                       CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInvestorFee(CUstpFtdcInvestorFeeField* pInvestorFee, CUstpFtdcRspInfoField* pRspInfo,
                                   int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInvestorMargin(CUstpFtdcInvestorMarginField* pInvestorMargin,
                                      CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
};

// The usual order is to create the object, register the callbacks and the front, choose the topics
// and then call Init. The login follows once OnFrontConnected has come, since requests fail before
// that.
class CUstpFtdcTraderApi {
 public:
  static CUstpFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");

  virtual void Release() = 0;
  virtual void Init() = 0;
  // The trading day of the front (answers before a login once connected).
  virtual const char* GetTradingDay() = 0;
  // Takes a writable char pointer, so a string literal does not convert; pass a buffer.
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterSpi(CUstpFtdcTraderSpi* pSpi) = 0;
  virtual void SubscribePrivateTopic(USTP_TE_RESUME_TYPE nResumeType) = 0;
  virtual void SubscribePublicTopic(USTP_TE_RESUME_TYPE nResumeType) = 0;

  // A return of 0 says only that the request was sent. Whether the login succeeded comes later in
  // OnRspUserLogin, under the same request id.
  virtual int ReqUserLogin(CUstpFtdcReqUserLoginField* pReqUserLogin, int nRequestID) = 0;
  virtual int ReqUserLogout(CUstpFtdcReqUserLogoutField* pReqUserLogout, int nRequestID) = 0;
  virtual int ReqOrderInsert(CUstpFtdcInputOrderField* pInputOrder, int nRequestID) = 0;
  virtual int ReqOrderAction(CUstpFtdcOrderActionField* pOrderAction, int nRequestID) = 0;
  virtual int ReqQryOrder(CUstpFtdcQryOrderField* pQryOrder, int nRequestID) = 0;
  virtual int ReqQryTrade(CUstpFtdcQryTradeField* pQryTrade, int nRequestID) = 0;
  virtual int ReqQryUserInvestor(CUstpFtdcQryUserInvestorField* pQryUserInvestor, int nRequestID) = 0;
  virtual int ReqQryTradingCode(CUstpFtdcQryTradingCodeField* pQryTradingCode, int nRequestID) = 0;
  virtual int ReqQryInvestorAccount(CUstpFtdcQryInvestorAccountField* pQryInvestorAccount, int nRequestID) = 0;
  virtual int ReqQryInstrument(CUstpFtdcQryInstrumentField* pQryInstrument, int nRequestID) = 0;
  virtual int ReqQryExchange(CUstpFtdcQryExchangeField* pQryExchange, int nRequestID) = 0;
  virtual int ReqQryInvestorPosition(CUstpFtdcQryInvestorPositionField* pQryInvestorPosition, int nRequestID) = 0;
  virtual int ReqQryComplianceParam(CUstpFtdcQryComplianceParamField* pQryComplianceParam, int nRequestID) = 0;
  virtual int ReqQryInvestorFee(CUstpFtdcQryInvestorFeeField* pQryInvestorFee, int nRequestID) = 0;
  virtual int ReqQryInvestorMargin(CUstpFtdcQryInvestorMarginField* pQryInvestorMargin, int nRequestID) = 0;

 protected:
  // Protected, so clients cannot delete the object through this class and have to end it with
  // Release.
  virtual ~CUstpFtdcTraderApi() = default;
};

// Shares no base with the trader's callbacks although several methods look alike, so one handler
// for both must derive from the two classes.
class CUstpFtdcMduserSpi {
 public:
  virtual ~CUstpFtdcMduserSpi() = default;
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) {}
  virtual void OnHeartBeatWarning(int nTimeLapse) {}
  virtual void OnRspError(CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogin(CUstpFtdcRspUserLoginField* pRspUserLogin, CUstpFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogout(CUstpFtdcRspUserLogoutField* pRspUserLogout, CUstpFtdcRspInfoField* pRspInfo,
                               int nRequestID, bool bIsLast) {}
  virtual void OnRtnDepthMarketData(CUstpFtdcDepthMarketDataField* pDepthMarketData) {}
  virtual void OnRspSubMarketData(CUstpFtdcSpecificInstrumentField* pSpecificInstrument,
                                  CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUnSubMarketData(CUstpFtdcSpecificInstrumentField* pSpecificInstrument,
                                    CUstpFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
};

class CUstpFtdcMduserApi {
 public:
  static CUstpFtdcMduserApi* CreateFtdcMduserApi(const char* pszFlowPath = "");
  // The version of the library; fills the major and minor numbers.
  static const char* GetVersion(int& nMajorVersion, int& nMinorVersion);

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual const char* GetTradingDay() = 0;
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterSpi(CUstpFtdcMduserSpi* pSpi) = 0;
  // The market-data topic (the system uses 100) and its resume type.
  virtual void SubscribeMarketDataTopic(int nTopicID, USTP_TE_RESUME_TYPE nResumeType) = 0;
  virtual int ReqUserLogin(CUstpFtdcReqUserLoginField* pReqUserLogin, int nRequestID) = 0;
  virtual int ReqUserLogout(CUstpFtdcReqUserLogoutField* pReqUserLogout, int nRequestID) = 0;
  // An array of instrument-id texts and its length.
  virtual int SubMarketData(char* ppInstrumentID[], int nCount) = 0;
  // Takes the same array form as SubMarketData; nCount must not exceed the number of pointers in
  // it, as the array carries no length of its own.
  virtual int UnSubMarketData(char* ppInstrumentID[], int nCount) = 0;

 protected:
  // As in the trader API, the protected destructor leaves Release as the way to end the object.
  virtual ~CUstpFtdcMduserApi() = default;
};

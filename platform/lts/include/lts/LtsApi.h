// The LTS securities trader and market-data APIs as the system calls them,
// served by the simulated broker. Records are named by their roles. Order
// and trade prices are decimal texts with up to three places ("10.25"); an
// order insert names no exchange: the instrument is found by its code.
// Requests answer 0 when sent, -1 while not connected, -2 / -3 under flow
// control. Callbacks come on the API object's own thread; an error answer
// carries ErrorID != 0; the is-last flag ends an answer; an empty answer is
// one call with a null record. Records live only during the call.
#pragma once

// Declares the plain records and the four abstract classes through which a client trades
// securities and receives quotes. The client derives from an Spi class, creates the matching Api
// object with its static factory, registers the Spi and a front, calls Init and logs in once
// OnFrontConnected arrives. A request carries a request id that comes back in its OnRsp callback,
// while the OnRtn callbacks bring orders, trades and quotes without one. An order goes out through
// ReqOrderInsert and is followed through OnRtnOrder and OnRtnTrade, or refused through the two
// insert error callbacks. Trader and market-data connections are separate objects, each with its
// own login.
enum SECURITY_TE_RESUME_TYPE {
  SECURITY_TERT_RESTART = 0,
  SECURITY_TERT_RESUME,
  SECURITY_TERT_QUICK  // 2: only what comes after the login
};

// Accompanies answers as a separate argument, so a callback must look at ErrorID before it uses
// the record beside it. ErrorMsg has room for 80 bytes and the terminator; a message in a
// multibyte encoding holds fewer characters than that.
struct CSecurityFtdcRspInfoField {
  int ErrorID;
  char ErrorMsg[81];
};

// The members have no initializers, so a local variable of this type starts with indeterminate
// bytes. Value-initialize it (CSecurityFtdcReqUserLoginField f{};) before filling it in, as with
// the other request records. Texts must leave room for the terminator: the 9 bytes of TradingDay
// take 8 characters.
struct CSecurityFtdcReqUserLoginField {
  char TradingDay[9];
  char BrokerID[11];
  char UserID[16];
  char Password[41];
  char UserProductInfo[11];
  char InterfaceProductInfo[11];
  char ProtocolInfo[11];
  char MacAddress[21];
  char OneTimePassword[41];
  char ClientIPAddress[16];
  char AuthCode[17];
};

// FrontID and SessionID name this login session and appear again in CSecurityFtdcOrderField. Keep
// them: together with OrderRef they tell the orders of this session from those of another one.
// MaxOrderRef has the width of OrderRef, 13 bytes, and is the point from which new references are
// counted up.
struct CSecurityFtdcRspUserLoginField {
  char TradingDay[9];
  char LoginTime[9];
  char BrokerID[11];
  char UserID[16];
  char SystemName[41];
  int FrontID;
  int SessionID;
  char MaxOrderRef[13];
};

// Serves both ways: as the request of ReqUserLogout and as the record of OnRspUserLogout.
struct CSecurityFtdcUserLogoutField {
  char BrokerID[11];
  char UserID[16];
};

// InstrumentID and ExchangeID narrow the answer. An empty ExchangeID lets orders of any exchange
// through; a filled one must equal the order's exchange exactly.
struct CSecurityFtdcQryOrderField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
  char ExchangeID[9];
  char OrderSysID[21];
  char InsertTimeStart[9];
  char InsertTimeEnd[9];
};

// Narrowed in the same way as the order query: by InstrumentID, and by ExchangeID when it is not
// empty.
struct CSecurityFtdcQryTradeField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
  char ExchangeID[9];
  char TradeID[21];
  char TradeTimeStart[9];
  char TradeTimeEnd[9];
};

struct CSecurityFtdcQryExchangeField {
  char ExchangeID[9];
};

struct CSecurityFtdcQryInvestorPositionField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
};

struct CSecurityFtdcQryTradingAccountField {
  char BrokerID[11];
  char InvestorID[15];
};

// InstrumentID, ExchangeID and ProductID are handed together to one instrument search, so they act
// on the same answer.
struct CSecurityFtdcQryInstrumentField {
  char InstrumentID[31];
  char ExchangeID[9];
  char ExchangeInstID[31];
  char ProductID[31];
};

// The rates are looked up by InstrumentID. ExchangeID is copied from here into the answered
// records, so a caller that leaves it empty gets it back empty.
struct CSecurityFtdcQryInstrumentCommissionRateField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
  char ExchangeID[9];
  char Direction;
  char OffsetFlag;
};

struct CSecurityFtdcQryTradingCodeField {
  char BrokerID[11];
  char InvestorID[15];
  char ExchangeID[9];
  char ClientID[21];
};

struct CSecurityFtdcQryInvestorField {
  char BrokerID[11];
  char InvestorID[15];
};

// The order as the client sends it, and also the record that comes back when the insert is
// refused. OrderRef is the client's own mark and the means of matching a refusal or an order
// return to the insert.
struct CSecurityFtdcInputOrderField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char ExchangeID[9];  // may stay empty: the instrument is found by its code
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  // Must parse as a number unless OrderPriceType is '1', a market order. "10.25" is read as 10.25;
  // a text that does not parse marks a limit order as having a bad price.
  char LimitPrice[21];  // a decimal text
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  // A double, unlike LimitPrice, so the two cannot be filled by the same formatting code.
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  int UserForceClose;
};

// The full state of one order at one moment: the fields of the insert, followed by what the broker
// and exchange side add. Returned both by OnRtnOrder and by the order query, so one handler can
// take either, with the later state replacing the earlier one.
struct CSecurityFtdcOrderField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char ExchangeID[9];
  char OrderPriceType;
  char Direction;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  char LimitPrice[21];
  int VolumeTotalOriginal;
  char TimeCondition;
  char GTDDate[9];
  char VolumeCondition;
  int MinVolume;
  char ContingentCondition;
  double StopPrice;
  char ForceCloseReason;
  int IsAutoSuspend;
  char BusinessUnit[21];
  int RequestID;
  char OrderLocalID[13];
  char ParticipantID[11];
  char ClientID[21];
  char ExchangeInstID[31];
  char BranchID[9];
  int InstallID;
  char OrderSubmitStatus;
  char AccountID[15];
  char TradingDay[9];
  int SettlementID;
  // The id given by the exchange side, unlike OrderRef, which the client chose. A trade carries it
  // too, which links the trade to its order.
  char OrderSysID[21];
  char OrderSource;
  char OrderStatus;
  char OrderType;
  // Counts what has been traded so far over the whole order, not the size of the latest fill; that
  // size is Volume in the trade record. For an order of 1000 with fills of 200 and 100 it stands
  // at 300, and VolumeTotal, the part not traded, at 700.
  int VolumeTraded;
  int VolumeTotal;
  char InsertDate[9];
  char InsertTime[9];
  char ActiveTime[9];
  char SuspendTime[9];
  char UpdateTime[9];
  char CancelTime[9];
  char ActiveTraderID[21];
  char ClearingPartID[11];
  int SequenceNo;
  // With SessionID and OrderRef this identifies an order even before it has an OrderSysID.
  int FrontID;
  int SessionID;
  char UserProductInfo[11];
  char StatusMsg[81];
  int UserForceClose;
  char ActiveUserID[16];
  int BrokerOrderSeq;
  char RelativeOrderSysID[21];
};

// One fill. An order may be filled in several trades, so Volume and Price describe this part only:
// 200 at "10.25" and 100 at "10.26" come as two records. Add up by trade and recognise repeats by
// TradeID with the exchange, because a trade query can return fills already delivered by
// OnRtnTrade.
struct CSecurityFtdcTradeField {
  char BrokerID[11];
  char InvestorID[15];
  char InstrumentID[31];
  char OrderRef[13];
  char UserID[16];
  char ExchangeID[9];
  char TradeID[21];
  char Direction;
  char OrderSysID[21];
  char ParticipantID[11];
  char ClientID[21];
  char TradingRole;
  char ExchangeInstID[31];
  char OffsetFlag;
  char HedgeFlag;
  char Price[21];  // a decimal text
  int Volume;
  char TradeDate[9];
  char TradeTime[9];
  char TradeType;
  char PriceSource;
  char BranchID[9];
  char OrderLocalID[13];
  char ClearingPartID[11];
  char BusinessUnit[21];
  int SequenceNo;
  char TradingDay[9];
  int SettlementID;
  int BrokerOrderSeq;
};

struct CSecurityFtdcExchangeField {
  char ExchangeID[9];
  char ExchangeName[31];
  char ExchangeProperty;
};

// Limits and price step needed to build a valid order. The last three members are set by the LTS
// front itself after the common fields are filled in.
struct CSecurityFtdcInstrumentField {
  char InstrumentID[31];
  char ExchangeID[9];
  char InstrumentName[21];
  char ExchangeInstID[31];
  char ProductID[31];
  char ProductClass;  // the LTS product class code
  int DeliveryYear;
  int DeliveryMonth;
  int MaxMarketOrderVolume;
  int MinMarketOrderVolume;
  int MaxLimitOrderVolume;
  int MinLimitOrderVolume;
  int VolumeMultiple;
  double PriceTick;
  char CreateDate[9];
  char OpenDate[9];
  char ExpireDate[9];
  char StartDelivDate[9];
  char EndDelivDate[9];
  char InstLifePhase;
  int IsTrading;
  char PositionType;
  int OrderCanBeWithdraw;
  // Buying and selling have different minimums. The front takes this one from the minimum limit
  // order volume and sets MinSellVolume to 1: with a minimum of 100, a buy starts at 100 while a
  // holder of 37 can still sell them.
  int MinBuyVolume;
  int MinSellVolume;
};

struct CSecurityFtdcInvestorField {
  char InvestorID[15];
  char BrokerID[11];
  char InvestorGroupID[15];
  char InvestorName[81];
  char IdentifiedCardType;
  char IdentifiedCardNo[51];
  int IsActive;
};

struct CSecurityFtdcTradingCodeField {
  char InvestorID[15];
  char BrokerID[11];
  char ExchangeID[9];
  char ClientID[21];
  int IsActive;
};

// Amounts are doubles here, while order and trade prices are texts. Compare them with a tolerance,
// since sums of decimal fractions are not exact in binary.
struct CSecurityFtdcTradingAccountField {
  char BrokerID[11];
  char AccountID[15];
  double PreMortgage;
  double PreCredit;
  double PreDeposit;
  double PreBalance;
  double PreMargin;
  double InterestBase;
  double Interest;
  double Deposit;
  double Withdraw;
  double FrozenMargin;
  double FrozenCash;
  double FrozenCommission;
  double CurrMargin;
  double CashIn;
  double Commission;
  double Balance;
  double Available;
  double WithdrawQuota;
  double Reserve;
  char TradingDay[9];
  double Credit;
  double Mortgage;
  double ExchangeMargin;
};

// One position line. PosiDirection, HedgeFlag and PositionDate are part of what distinguishes
// lines, so do not key a map by InstrumentID alone. BrokerID and InvestorID are those of the
// account that asked.
struct CSecurityFtdcInvestorPositionField {
  char InstrumentID[31];
  char BrokerID[11];
  char InvestorID[15];
  char PosiDirection;
  char HedgeFlag;
  char PositionDate;
  int YdPosition;
  int Position;
  int LongFrozen;
  int ShortFrozen;
  double LongFrozenAmount;
  double ShortFrozenAmount;
  int OpenVolume;
  int CloseVolume;
  double OpenAmount;
  double CloseAmount;
  double PositionCost;
  double FrozenCash;
  double CashIn;
  double Commission;
  double PreSettlementPrice;
  // Left empty by this front; PreSettlementPrice above is not blanked.
  double SettlementPrice;
  char TradingDay[9];
  double OpenCost;
  int TodayPosition;
  char ExchangeID[9];
};

// The ByMoney rates apply to the turnover and the ByVolume rates to the number traded. A turnover
// of 1000 x 10.25 = 10250 at a ByMoney rate of 0.001 gives 10.25.
struct CSecurityFtdcInstrumentCommissionRateField {
  char ExchangeID[9];
  char InstrumentID[31];
  char InvestorRange;
  char BrokerID[11];
  char InvestorID[15];
  double StampTaxRateByMoney;
  double StampTaxRateByVolume;
  double TransferFeeRateByMoney;
  double TransferFeeRateByVolume;
  double TradeFeeByMoney;
  double TradeFeeByVolume;
  double MarginByMoney;
  double MinTradeFee;
};

// A snapshot of one instrument with five price levels on each side. Prices are doubles here, not
// decimal texts, so a price taken from a quote must be formatted before it goes into LimitPrice.
// Volumes are doubles as well.
struct CSecurityFtdcDepthMarketDataField {
  char TradingDay[9];
  char InstrumentID[31];
  char ExchangeID[9];
  char ExchangeInstID[31];
  double LastPrice;
  double PreSettlementPrice;
  double PreClosePrice;
  double PreOpenInterest;
  double OpenPrice;
  double HighestPrice;
  double LowestPrice;
  double Volume;
  double Turnover;
  double OpenInterest;
  double ClosePrice;
  double SettlementPrice;
  double UpperLimitPrice;
  double LowerLimitPrice;
  double PreDelta;
  double CurrDelta;
  char UpdateTime[9];
  // The part below the second that UpdateTime cannot hold: "09:30:01" with 500 means half a second
  // after 09:30:01.
  int UpdateMillisec;
  double BidPrice1;
  double BidVolume1;
  double AskPrice1;
  double AskVolume1;
  double BidPrice2;
  double BidVolume2;
  double AskPrice2;
  double AskVolume2;
  double BidPrice3;
  double BidVolume3;
  double AskPrice3;
  double AskVolume3;
  double BidPrice4;
  double BidVolume4;
  double AskPrice4;
  double AskVolume4;
  double BidPrice5;
  double BidVolume5;
  double AskPrice5;
  double AskVolume5;
  double AveragePrice;
  char ActionDay[9];
};

// Names an instrument in the answers to subscribe and unsubscribe; the requests themselves take
// bare id texts and one exchange.
struct CSecurityFtdcSpecificInstrumentField {
  char InstrumentID[31];
  char ExchangeID[9];
};

// The bodies are empty, so a client overrides just the callbacks it needs. Mark the overrides with
// override: a signature that differs slightly would compile as a new method and the empty one
// would run. Callbacks arrive on the API's thread, so data shared with other threads needs a lock,
// and a record needed later must be copied, not its pointer.
class CSecurityFtdcTraderSpi {
 public:
  virtual ~CSecurityFtdcTraderSpi() = default;
  // The earliest moment at which a login can be sent; before it requests answer -1.
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) {}
  virtual void OnRspError(CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogin(CSecurityFtdcRspUserLoginField* pRspUserLogin, CSecurityFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogout(CSecurityFtdcUserLogoutField* pUserLogout, CSecurityFtdcRspInfoField* pRspInfo,
                               int nRequestID, bool bIsLast) {}
  // Answers the client's own insert, with its request id. It reports a refusal; an accepted order
  // shows up through OnRtnOrder.
  virtual void OnRspOrderInsert(CSecurityFtdcInputOrderField* pInputOrder, CSecurityFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) {}
  // Reports the same refusal as OnRspOrderInsert with the same record but without a request id, so
  // match it by OrderRef and do not count the failure twice.
  virtual void OnErrRtnOrderInsert(CSecurityFtdcInputOrderField* pInputOrder, CSecurityFtdcRspInfoField* pRspInfo) {}
  virtual void OnRtnOrder(CSecurityFtdcOrderField* pOrder) {}
  virtual void OnRtnTrade(CSecurityFtdcTradeField* pTrade) {}
  // As in the other query callbacks, a call brings one record. Collect them until bIsLast is true,
  // and check for null first, since an empty answer has no record but still ends the query.
  virtual void OnRspQryExchange(CSecurityFtdcExchangeField* pExchange, CSecurityFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInstrument(CSecurityFtdcInstrumentField* pInstrument, CSecurityFtdcRspInfoField* pRspInfo,
                                  int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInvestor(CSecurityFtdcInvestorField* pInvestor, CSecurityFtdcRspInfoField* pRspInfo,
                                int nRequestID, bool bIsLast) {}
  virtual void OnRspQryTradingCode(CSecurityFtdcTradingCodeField* pTradingCode, CSecurityFtdcRspInfoField* pRspInfo,
                                   int nRequestID, bool bIsLast) {}
  virtual void OnRspQryTradingAccount(CSecurityFtdcTradingAccountField* pTradingAccount,
                                      CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspQryInstrumentCommissionRate(CSecurityFtdcInstrumentCommissionRateField* pRate,
                                                CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspQryOrder(CSecurityFtdcOrderField* pOrder, CSecurityFtdcRspInfoField* pRspInfo, int nRequestID,
                             bool bIsLast) {}
  virtual void OnRspQryTrade(CSecurityFtdcTradeField* pTrade, CSecurityFtdcRspInfoField* pRspInfo, int nRequestID,
                             bool bIsLast) {}
  virtual void OnRspQryInvestorPosition(CSecurityFtdcInvestorPositionField* pInvestorPosition,
                                        CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
};

// Calls have an order: create, RegisterSpi, RegisterFront, Init, then login after
// OnFrontConnected. Registering the Spi before Init keeps the first connection event from being
// missed. The other requests follow a successful login.
class CSecurityFtdcTraderApi {
 public:
  // The caller owns the returned object and ends it with Release.
  static CSecurityFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");

  virtual void Release() = 0;
  virtual void Init() = 0;
  // Takes a non-const pointer, so a string literal does not convert; pass a writable buffer.
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterSpi(CSecurityFtdcTraderSpi* pSpi) = 0;
  virtual void SubscribePrivateTopic(SECURITY_TE_RESUME_TYPE nResumeType) = 0;
  virtual void SubscribePublicTopic(SECURITY_TE_RESUME_TYPE nResumeType) = 0;

  virtual int ReqUserLogin(CSecurityFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CSecurityFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;
  // A return of 0 says that the request left, not that the order was accepted. Acceptance or
  // refusal comes later by callback, possibly before the calling thread has gone on, so store the
  // OrderRef before calling.
  virtual int ReqOrderInsert(CSecurityFtdcInputOrderField* pInputOrder, int nRequestID) = 0;
  virtual int ReqQryExchange(CSecurityFtdcQryExchangeField* pQryExchange, int nRequestID) = 0;
  virtual int ReqQryInstrument(CSecurityFtdcQryInstrumentField* pQryInstrument, int nRequestID) = 0;
  virtual int ReqQryInvestor(CSecurityFtdcQryInvestorField* pQryInvestor, int nRequestID) = 0;
  virtual int ReqQryTradingCode(CSecurityFtdcQryTradingCodeField* pQryTradingCode, int nRequestID) = 0;
  virtual int ReqQryTradingAccount(CSecurityFtdcQryTradingAccountField* pQryTradingAccount, int nRequestID) = 0;
  virtual int ReqQryInstrumentCommissionRate(CSecurityFtdcQryInstrumentCommissionRateField* pQryRate,
                                             int nRequestID) = 0;
  virtual int ReqQryOrder(CSecurityFtdcQryOrderField* pQryOrder, int nRequestID) = 0;
  virtual int ReqQryTrade(CSecurityFtdcQryTradeField* pQryTrade, int nRequestID) = 0;
  virtual int ReqQryInvestorPosition(CSecurityFtdcQryInvestorPositionField* pQryInvestorPosition,
                                     int nRequestID) = 0;

 protected:
  // Protected, so client code cannot delete the interface pointer and has to use Release.
  virtual ~CSecurityFtdcTraderApi() = default;
};

// The market-data counterpart of the trader callbacks, with the same rules for threads, record
// lifetime and empty default bodies.
class CSecurityFtdcMdSpi {
 public:
  virtual ~CSecurityFtdcMdSpi() = default;
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) {}
  virtual void OnRspError(CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogin(CSecurityFtdcRspUserLoginField* pRspUserLogin, CSecurityFtdcRspInfoField* pRspInfo,
                              int nRequestID, bool bIsLast) {}
  virtual void OnRspUserLogout(CSecurityFtdcUserLogoutField* pUserLogout, CSecurityFtdcRspInfoField* pRspInfo,
                               int nRequestID, bool bIsLast) {}
  virtual void OnRspSubMarketData(CSecurityFtdcSpecificInstrumentField* pSpecificInstrument,
                                  CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  virtual void OnRspUnSubMarketData(CSecurityFtdcSpecificInstrumentField* pSpecificInstrument,
                                    CSecurityFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) {}
  // Carries no request id; InstrumentID and ExchangeID say whose quote it is. Keep the work short,
  // because a slow handler holds up the callbacks behind it on the same thread.
  virtual void OnRtnDepthMarketData(CSecurityFtdcDepthMarketDataField* pDepthMarketData) {}
};

// Follows the same sequence of create, register, Init and login as the trader API. Subscriptions
// come after the login.
class CSecurityFtdcMdApi {
 public:
  static CSecurityFtdcMdApi* CreateFtdcMdApi(const char* pszFlowPath = "");

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterSpi(CSecurityFtdcMdSpi* pSpi) = 0;
  virtual int ReqUserLogin(CSecurityFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CSecurityFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;
  // Instrument ids of one exchange: the array, its length and the exchange.
  virtual int SubscribeMarketData(char* ppInstrumentID[], int nCount, char* pExchangeID) = 0;
  // Takes the same kind of arguments, and the ids are again looked up on the named exchange, so
  // give the exchange used when subscribing.
  virtual int UnSubscribeMarketData(char* ppInstrumentID[], int nCount, char* pExchangeID) = 0;

 protected:
  virtual ~CSecurityFtdcMdApi() = default;
};

// The base of every trade adapter: the connection's run-time state, the
// request queue with its request thread, and the delivery of results.
//
// Requests other than order insert and cancel are queued as messages (types
// 1-23, data area = the broker's request record, 28-byte account stamp) and
// sent by the request thread: one request, then 300 ms; 100 ms between looks
// at an empty queue. A request the broker refuses stays at the front and is
// tried again on the next turn. Every sleep goes through the clock seam.
//
// API status: every store of a value of 0 or more is a compare-and-set that
// does nothing while the status is below 0, so a late callback cannot reopen
// a stopped adapter (or one whose login failed).
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/provider/Provider.h"
#include "Venuelink/trade/ApiConnParam.h"
#include "Venuelink/trade/LoginAnswers.h"

namespace memdb {
class Database;
}
namespace Zelv::Dealcore {
class COrder;
}
namespace Zelv::Util {
class CMsg;
class CMsgQueue;
}  // namespace Zelv::Util

namespace Zelv::Venuelink {

// Request message types.
enum ERequestType {
  rtUserLogin = 1,
  rtUserLogout = 2,
  rtQryOrder = 3,
  rtQryTrade = 4,
  rtQryExchange = 5,
  rtQryDepthMarketData = 6,
  rtQrySettlementInfo = 7,
  rtSettlementInfoConfirm = 8,
  rtQrySettlementInfoConfirm = 9,
  rtQryInvestorPosition = 10,
  rtQryInvestorPositionDetail = 11,
  rtQryInvestorPositionCombineDetail = 12,
  rtQryNotice = 13,
  rtQryTradingAccount = 14,
  rtQryInstrument = 15,
  rtQryInstrumentMarginRate = 16,
  rtQryInstrumentCommissionRate = 17,
  rtQueryMaxOrderVolume = 18,
  rtQryTradingCode = 19,
  rtQryBrokerTradingParams = 20,
  rtQryBrokerTradingAlgos = 21,
  rtQryInvestor = 22,
  rtQryComplianceParam = 23,
};

// Message types the base delivers.
constexpr int kMsgSettlementText = 34;  // data: a char* to a new[] text
constexpr int kMsgTradeConnected = 49;  // the account row, connection ready
constexpr int kMsgErrorLog = 92;        // 255 bytes of text
constexpr int kErrorLogLen = 255;

// The broker calls every trade adapter makes in its own way, declared once:
// an adapter's class names ZELV_TRADE_API_CALLS() where it overrides them
// (the adapters differ in how they make each call, never in which calls).
#define ZELV_TRADE_API_CALLS() \
  int Init(TradeApiConnParam& param) override; \
  void Destory() override; \
  int ReqUserLogin() override; \
  int ReqUserLogOut() override; \
  int ReqQryOrder() override; \
  int ReqQryTrade() override; \
  int ReqQryExchange(std::string exchangeId) override; \
  int ReqQryDepthMarketData(std::string instrumentId) override; \
  int ReqQrySettlementInfo(std::string tradingDay) override; \
  int ReqSettlementInfoConfirm() override; \
  int ReqQrySettlementInfoConfirm() override; \
  int ReqQryInvestorPosition(std::string instrumentId) override; \
  int ReqQryInvestorPositionDetail(std::string instrumentId) override; \
  int ReqQryTradingAccount() override; \
  int ReqQryInstrument(std::string instrumentId) override; \
  int ReqQryNotice() override; \
  int ReqQryInvestorPositionCombineDetail(std::string instrumentId) override; \
  int ReqQryInstrumentMarginRate(std::string instrumentId, char hedgeFlag) override; \
  int ReqQryInstrumentCommissionRate(std::string instrumentId) override; \
  int ReqQueryMaxOrderVolume() override; \
  int ReqQryBrokerTradingParams() override; \
  int ReqQryBrokerTradingAlgos(std::string exchangeId, std::string instrumentId) override; \
  int ReqQryInvestor() override; \
  int ReqParkedOrderInsert(Dealcore::COrder* pOrder) override; \
  int ReqParkedOrderAction() override; \
  int ReqQryTradingCode() override; \
  int ReqQryComplianceParam(std::string text) override; \
  int ReqOrderInsert(Dealcore::COrder* pOrder) override; \
  int ReqOrderAction(Dealcore::COrder& order) override; \
  int ProcessRequestMsg(Util::CMsg* pMsg) override;

class CTradeApi : public Dealcore::CDataApi {
 public:
  explicit CTradeApi(int clientType);
  CTradeApi(const CTradeApi&) = delete;
  CTradeApi& operator=(const CTradeApi&) = delete;
  // Stops the request thread, frees the queued messages.
  ~CTradeApi() override;

  int QueryMarginRate(Dealcore::CQueryMarginRateItem* pItem) override;
  int QueryCommissionRate(Dealcore::CQueryCommissionRateItem* pItem) override;

  virtual int Init(TradeApiConnParam& param) = 0;
  virtual void Destory() = 0;
  virtual int ReqUserLogin() = 0;
  virtual int ReqUserLogOut() = 0;
  virtual int ReqQryOrder() = 0;
  virtual int ReqQryTrade() = 0;
  virtual int ReqQryExchange(std::string exchangeId) = 0;
  virtual int ReqQryDepthMarketData(std::string instrumentId) = 0;
  virtual int ReqQrySettlementInfo(std::string tradingDay) = 0;
  virtual int ReqSettlementInfoConfirm() = 0;
  virtual int ReqQrySettlementInfoConfirm() = 0;
  virtual int ReqQryInvestorPosition(std::string instrumentId) = 0;
  virtual int ReqQryInvestorPositionDetail(std::string instrumentId) = 0;
  virtual int ReqQryTradingAccount() = 0;
  virtual int ReqQryInstrument(std::string instrumentId) = 0;
  virtual int ReqQryNotice() = 0;
  virtual int ReqQryInvestorPositionCombineDetail(std::string instrumentId) = 0;
  virtual int ReqQryInstrumentMarginRate(std::string instrumentId, char hedgeFlag) = 0;
  virtual int ReqQryInstrumentCommissionRate(std::string instrumentId) = 0;
  virtual int ReqQueryMaxOrderVolume() = 0;
  virtual int ReqQryBrokerTradingParams() = 0;
  virtual int ReqQryBrokerTradingAlgos(std::string exchangeId, std::string instrumentId) = 0;
  virtual int ReqQryInvestor() = 0;
  virtual int ReqParkedOrderInsert(Dealcore::COrder* pOrder) = 0;
  virtual int ReqParkedOrderAction() = 0;
  virtual int ReqQryTradingCode() = 0;
  virtual int ReqQryComplianceParam(std::string text) = 0;
  // Sent at once under the order mutex; 0 when the broker took the call.
  virtual int ReqOrderInsert(Dealcore::COrder* pOrder) = 0;
  virtual int ReqOrderAction(Dealcore::COrder& order) = 0;
  // This provider's not completely traded orders with the order's
  // instrument, open/close flag, side and hedge flag; false for a provider
  // id below 0, without a database, or when none matches.
  virtual bool GetExistOrder(Dealcore::COrder* pOrder, std::vector<Dealcore::COrder>& out);
  // Maps a request message to the broker call: 0 sent (or not sent at all
  // and to be dropped), any other value leaves it at the front of the queue.
  virtual int ProcessRequestMsg(Util::CMsg* pMsg);
  virtual int ProcessIdleMsg(Util::CMsg* pMsg);
  virtual std::string FormatMsg(Util::CMsg* pMsg);
  virtual int GetMaxHand(int instrumentId, bool bOpen);

  // Queues a request (owned from here on); freed at once while the status is
  // below 0 or after the thread was stopped. Starts the request thread once.
  void AddRequestMsg(Util::CMsg* pMsg);
  void AddIdleMsg(Util::CMsg* pMsg);
  // Delivers a result when there is a result queue and the status is 0 or
  // more; frees it otherwise. Answers whether it was delivered.
  bool AddTradeMsg(Util::CMsg* pMsg, bool bLast);
  // Message 34 whose data area holds the pointer to a new[] text (the
  // receiver's from then on); a message that cannot be delivered frees the
  // text with it.
  bool AddSettlementTextMsg(char* pText);

  // Order references: the login answer's largest reference (decimal text)
  // starts the counter; a text that is not a number refuses every order
  // until the next login (false and a log line).
  bool SetOrderRefFromMax(const std::string& maxOrderRef);
  // The next reference, "%012lld", counter incremented; -1 and a log line
  // when the counter is refused or would need more than 12 digits.
  int TakeOrderRef(std::string& ref);

  // A login answered with an error while not logged in: -2, final for this
  // adapter (call after message 24 went out). At -2 the adapters change no
  // status on front-disconnected / front-connected and queue no login.
  void SetLoginFailed() { m_nApiStatus.store(Dealcore::tasLoginFailed); }
  bool IsLoginFailed() const { return m_nApiStatus.load() == Dealcore::tasLoginFailed; }
  // Message 92 with the formatted text (at most 254 characters). Call it as
  // AddErrorLog("%s", text): broker text is never a format.
  void AddErrorLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AddMsgLog(Util::CMsg* pMsg);
  // Connection status 4 and message 49 with this provider's account row.
  void OnTradeConnected();

  // API status -1; stops and joins the request thread (a request in flight
  // ends first). Answers the status found; -1 when it was -1 already.
  int StopThread();

  // Stores a status: a negative value always; 0 or more only while the
  // status is not below 0. Answers whether it was stored.
  bool SetApiStatus(Dealcore::ETradeApiStatus status);
  // Stores `desired` only when the status is `expected` (and `desired` is
  // negative or `expected` is not).
  bool CompareAndSetApiStatus(int expected, int desired);
  Dealcore::ETradeApiStatus GetApiStatus() const {
    return static_cast<Dealcore::ETradeApiStatus>(m_nApiStatus.load());
  }

  std::string GetBrokerID() const;
  std::string GetInvestorID() const;
  std::string GetTradingDay() const;
  void SetTradingDay(const std::string& day);

  void AddQueryMargin(std::string instrumentId, int hedgeFlag);
  void DelQueryMargin(std::string instrumentId, int hedgeFlag);
  void AddQueryCommission(std::string instrumentId);
  void DelQueryCommission(std::string instrumentId);
  bool QueryNextMargin();
  bool QueryNextCommission();
  // The instrument's margin and commission queries (pending now or added
  // later) go before those of instruments without lots or working orders.
  void AskRatesFirst(const std::string& instrumentId);
  // The instrument got a fill or a working order before its rates: its
  // pending queries go before every other's.
  void AskRatesNext(const std::string& instrumentId);
  // One pending rate query: the commission, then the margin rates of the
  // instruments asked next (the latest first), then of those asked first,
  // then the others' in the same order; false when nothing was sent.
  bool QueryNextRate();

  // What the adapter takes of the broker's returns while a login's answers
  // arrive, and the asks for the lots again (LoginAnswers.h).
  CLoginAnswers& Answers() { return m_answers; }
  // The book asks the broker for its lots again (`lotsWrong`: a fill it
  // could not place on them; else a lot with no margin of the broker's):
  // the query is sent now, or once the ask is due, or an answer coming
  // covers it.
  void AskLotsAgain(bool lotsWrong);
  // Queues the query of the answer the book's lots stand on: the position
  // details; an adapter whose broker answers no details sends the
  // positions' query.
  virtual void SendLotsQuery();
  // The request thread's look at the asks: one due now, or one whose answer
  // has not come within its bound, sends the lots query.
  void SendDueLotsQuery();
  // The lots and working closes stand on answers all in: the pre-check
  // counts their free lots (else none).
  bool LotsSettled() const { return m_answers.Settled(); }

  // Drops every queued request (rate queries go back to the pending-rate
  // queues); called on a front disconnection.
  void DropQueuedRequests();
  std::size_t GetRequestCount();

  // The trading database the adapter reads and writes (not owned; null:
  // none). The proxy hands over the database singleton's.
  void SetDatabase(memdb::Database* pDb) { m_pDb = pDb; }
  memdb::Database* GetDatabase() const { return m_pDb; }
  void SetResultQueue(Util::CMsgQueue* pQueue) { m_pMsgQueue = pQueue; }
  std::mutex& GetOrderMutex() { return m_orderMutex; }

  std::atomic<std::int64_t> m_nOrderRef;
  std::atomic<bool> m_bOrderRefValid;
  std::atomic<std::int32_t> m_tLastRequestTime;
  bool m_bInstrumentReady;
  int m_nFrontId;
  int m_nSessionId;
  Dealcore::CCommissionProvider* m_pCommissionProvider;  // not owned

 protected:
  void RequestThread();
  // Frees a request message, wiping its data area (a login's password).
  static void FreeRequestMsg(Util::CMsg* pMsg);
  // A margin or commission query goes back to the pending-rate queues. The
  // base reads the CTP query records, the layout the CTP, Femas, LTS and
  // proxy adapters queue their rate queries in; an adapter whose queued
  // queries have another layout overrides it.
  virtual void ReturnRateQuery(Util::CMsg* pMsg);
  // Builds a request message with a zero-filled record of `len` bytes.
  Util::CMsg* NewRequestMsg(int nType, int nLen) const;
  // Takes the connection, its broker and the commission provider of
  // `param` and makes the broker API's flow folder ("log/<user>/" in the
  // user's state folder, wincompat::UserStateFolder; into `flowPath`);
  // false (no connection kept) without a broker or a folder.
  bool TakeConnection(TradeApiConnParam& param, std::string& flowPath);

  std::string m_strTradingDay;           // guarded by m_stateLock
  Util::CMsgQueue* m_pMsgQueue;          // not owned
  std::deque<Util::CMsg*> m_reqMsgQueue;  // owned
  std::deque<Util::CMsg*> m_idleMsgQueue;  // owned
  std::recursive_mutex m_reqLock;
  std::atomic<int> m_nLockDepth;
  std::atomic<int> m_nThreadStatus;  // 0 none / asked to stop, 1 running, -1 ended
  std::thread* m_pThread;            // guarded by m_reqLock
  bool m_bThreadStopped;             // guarded by m_reqLock: never started again
  Util::CMsg* m_pInFlight;           // guarded by m_reqLock: being sent
  bool m_bDropInFlight;              // guarded by m_reqLock
  std::deque<Util::CMsg*> m_returnQueue;  // guarded by m_reqLock: dropped rate queries
  std::atomic<int> m_nApiStatus;
  CLoginAnswers m_answers;
  std::mutex m_orderMutex;
  mutable std::mutex m_stateLock;
  memdb::Database* m_pDb;
};

}  // namespace Zelv::Venuelink

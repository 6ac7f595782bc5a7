// The simulated broker: one engine holds accounts, instruments, positions,
// orders and trades, matches orders against its own market and serves every
// API front connected to it. Each API object owns a Connection with its own
// callback thread; the engine calls the front's sink under the engine lock,
// and the sink only posts to that thread, so no engine lock is held while a
// callback runs.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "closerule/CloseQueue.h"
#include "closerule/CloseRule.h"
#include "simbroker/Dispatcher.h"
#include "simbroker/Types.h"

namespace simbroker {

class Engine;

// An account of the broker.
struct Account {
  std::string brokerId;
  std::string userId;      // the login id
  std::string password;    // never logged or reported
  std::string investorId;  // equal to the user id except for some Femas users
  std::string name;        // GBK
  Funds funds;             // preBalance, deposit, withdraw, credit...; the rest is computed
  std::string settlementDay;   // the trading day the settlement text belongs to
  std::string settlementText;  // GBK, served in pieces of 500 bytes
  std::string confirmDate;     // the trading day of the confirmation; empty: none
  std::string confirmTime;
  std::optional<TradingParams> tradingParams = TradingParams{};
  std::int64_t maxOrderRef = 0;  // the largest order reference used today
  std::map<std::string, std::string> clientIds;  // exchange -> trading code
  std::vector<Notice> notices;
};

// The two ways of rejecting an order insert: the insert answer with the
// error plus the insert error return, or an order return with status '5'
// and submit status '4'.
enum class Reject { None, Answer, Return };

// A scripted rule, matched in the order added against every request.
struct Rule {
  Req kind = Req::Any;
  std::optional<Api> api;       // only requests of this API
  std::string instrument;       // only requests naming this instrument
  int times = 1;                // how many matching requests it applies to; 0: all
  int refuse = 0;               // non-zero: the request returns this, nothing is answered
  Error error;                  // the request is answered with this error
  Reject reject = Reject::None; // order insert: rejected in this style (with `error` or a standard one)
  std::vector<int> fills;       // order insert: once accepted, filled in these parts
  double fillPrice = 0;         // price of those fills; 0: the order's limit price
  bool tradeFirst = false;      // each fill's trade return comes before its order return
  bool deliverBeforeReturn = false;  // the request returns after its callbacks ran
  int cutAfter = -1;            // a multi-record answer stops after this many, then a disconnect
  bool silent = false;          // accepted and never answered
  // A query's answer is held back (the callbacks of later answers pass it)
  // until ReleaseHeld: a broker slow to answer one query.
  bool hold = false;
  // A query's answer: each record (the front's own record type, of `size`
  // bytes) is edited before it is posted (a broker that answers what the
  // test scripts).
  std::function<void(void* record, std::size_t size)> editRecord;
  // A query's answer: once its records are posted, these resting orders (by
  // exchange order id) fill by these volumes at their limit price, their
  // returns right behind the answer's last record.
  std::vector<std::pair<std::string, int>> fillsAfter;
};

// What the checks and rules decided for one request.
struct Verdict {
  int code = 0;       // non-zero: the request returns this
  Error error;        // answer with this error
  std::optional<Rule> rule;  // the matched rule (its order and answer actions)
};

// One request as received, for tests.
struct LogEntry {
  Api api = Api::CtpTrader;
  Req kind = Req::Any;
  int requestId = 0;
  int result = 0;
  std::vector<unsigned char> record;  // the request record, passwords blanked
  std::int64_t ticks = 0;             // clock-seam time of arrival
  std::thread::id thread;
  std::string front;
  template <class T>
  T As() const {
    T t{};
    std::memcpy(&t, record.data(), record.size() < sizeof(T) ? record.size() : sizeof(T));
    return t;
  }
};

// The front side of a connection. Every call comes with the engine lock
// held and must only build its records and post them to the connection's
// callback thread.
class ConnectionSink {
 public:
  virtual ~ConnectionSink() = default;
  virtual void OnConnected() = 0;
  virtual void OnDisconnected(int reason) = 0;
  virtual void OnOrder(const Order&) {}
  virtual void OnTrade(const Trade&) {}
  virtual void OnInsertError(const OrderInput&, const Error&, int requestId) {}
  // `order` is the order the action names, when found.
  virtual void OnActionError(const ActionInput&, const Order* order, const Error&, int requestId) {}
  virtual void OnQuote(const Quote&) {}
  virtual void OnInstrumentStatus(const InstrumentStatus&) {}
  virtual void OnErrorPush(const Error&, int requestId) {}
};

// One API object's connection. Its state belongs to the engine lock.
class Connection {
 public:
  Connection(Api api, ConnectionSink* sink, std::string front, int frontId);
  Api api() const { return api_; }
  const std::string& front() const { return front_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  // Posts to the callback thread; returns the ticket.
  std::uint64_t Post(std::function<void()> task) {
    if (holding_) {
      held_.back().push_back(std::move(task));
      return 0;
    }
    return dispatcher_.Post(std::move(task));
  }
  // What is posted between these (engine lock held) is one held answer.
  void BeginHold() {
    held_.emplace_back();
    holding_ = true;
  }
  void EndHold() { holding_ = false; }

  // State (engine lock).
  bool connected() const { return connected_; }
  bool loggedIn() const { return account_ != nullptr; }
  Account* account() const { return account_; }
  int frontId() const { return frontId_; }
  int sessionId() const { return sessionId_; }
  bool Subscribed(const std::string& key) const { return subs_.count(key) != 0; }
  // The number of queries whose answer has not been delivered yet.
  std::atomic<int>& pending() { return pending_; }

 private:
  friend class Engine;
  Api api_;
  ConnectionSink* sink_;
  std::string front_;
  Dispatcher dispatcher_;
  bool connected_ = false;
  bool detached_ = false;
  Account* account_ = nullptr;
  int frontId_ = 1;
  int sessionId_ = 0;
  std::set<std::string> usedRefs_;       // order references of this session
  std::set<std::string> subs_;           // subscribed instrument keys (exchange.id)
  std::atomic<int> pending_{0};
  std::time_t rateSecond_ = 0;
  int rateCount_ = 0;
  std::int64_t reconnectAt_ = -1;        // steady ticks; -1: none due
  bool holding_ = false;
  std::vector<std::vector<std::function<void()>>> held_;  // answers held back, oldest first
};

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  struct Options {
    int reconnectDelayMs = 3000;  // after a disconnect; 0: at once
    int maxPending = 0;           // queries in flight before -2; 0: no limit
    int maxPerSecond = 0;         // queries per second before -3; 0: no limit
    bool autoMatch = true;        // orders fill against the engine's market
    Reject rejectStyle = Reject::Answer;  // how the broker's own checks reject
    bool tradeBeforeOrder = false;        // trade returns before their order returns
    std::uint32_t seed = 20240101;        // the price process
    std::string systemName = "SimBroker";
    int firstSessionId = 1001;
    int maxLogEntries = 100000;  // the request log keeps at most this many (0: all)
  };

  Engine();
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Set-up (any time; takes the engine lock) ----
  void SetOptions(const Options& options);
  Options GetOptions() const;
  void AddExchange(Exchange exchange);
  void AddAccount(Account account);
  // Edits an account under the lock (false when there is none).
  bool EditAccount(const std::string& brokerId, const std::string& investorId,
                   const std::function<void(Account&)>& edit);
  void AddInstrument(Instrument instrument);
  // Adds a position detail of an account (today's or an earlier day's).
  void AddPositionDetail(const std::string& brokerId, const std::string& investorId,
                         PositionDetail detail);
  void AddMarginRate(MarginRate rate);
  void AddCommissionRate(CommissionRate rate);
  void AddInvestorInfo(Investor investor);
  void AddTradingAlgo(TradingAlgo algo);
  // Fixes the trading day (empty: from the clock, turning at the night open).
  void SetTradingDay(std::string day);
  std::string TradingDay() const;
  // The front id the engine answers on this address (1, 2, ... in order of
  // first use).
  int FrontIdOf(const std::string& address);

  // ---- Script interface for tests ----
  void AddRule(Rule rule);
  void ClearRules();
  // Breaks every connection (or those of one API); each reconnects after
  // the reconnect delay (see Poll).
  void Disconnect(int reason = 0x1001, std::optional<Api> api = std::nullopt);
  // Pushes a copy of the instrument's quote, edited, to its subscribers;
  // the engine's market does not change.
  bool PushQuote(const std::string& instrument, const std::function<void(Quote&)>& edit = nullptr);
  // Moves the engine's market (last, best bid and ask), pushes it and
  // matches the resting orders.
  bool SetMarket(const std::string& instrument, double last, double bid, double ask);
  void PushInstrumentStatus(const InstrumentStatus& status);
  // An error push (OnRspError) to every connection, or those of one API.
  void PushError(const Error& error, int requestId = 0, std::optional<Api> api = std::nullopt);
  // Fills a resting order (by exchange order id); price 0: its limit price.
  bool FillOrder(const std::string& orderSysId, int volume, double price = 0);
  // An order of the account placed elsewhere (another terminal of the same
  // account, on a session of its own): checked and matched like any other,
  // its returns reach every connection of the account. The broker and
  // investor ids of the input are the account's. False when there is no
  // such account or the broker's checks refused the order.
  bool PlaceOrder(const std::string& brokerId, const std::string& investorId, OrderInput input);
  // Holds or resumes every callback thread (and those connected later).
  void HoldCallbacks(bool hold);
  // The answers a rule holds back now (those of a lost session are gone).
  std::size_t HeldAnswers() const;
  // Posts the held answers, each connection's in the order they were held,
  // and removes the rules that held them (a rule of every matching query,
  // `times` 0, holds until then).
  void ReleaseHeld();
  // Waits (bounded) until every connection's callback thread is idle.
  bool WaitIdle(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
  // Runs what is due by the clock seam: reconnections and price steps.
  void Poll();
  // A thread that calls Poll every `intervalMs` (real time); for programs.
  void StartDriver(int intervalMs = 100);
  void StopDriver();

  // ---- Inspection ----
  std::vector<LogEntry> RequestLog() const;
  void ClearRequestLog();
  std::vector<Order> Orders(const std::string& investorId) const;
  std::vector<Trade> Trades(const std::string& investorId) const;
  std::vector<Position> Positions(const std::string& investorId) const;
  std::vector<PositionDetail> PositionDetails(const std::string& investorId) const;
  std::optional<Funds> GetFunds(const std::string& investorId) const;
  std::optional<Quote> GetQuote(const std::string& instrument) const;
  std::size_t ConnectionCount() const;
  // The volume a new close of this side ('0' buy, '1' sell), hedge flag and
  // offset may take of the account's lots now: the free lots of the kinds
  // it takes (0 without the account or the instrument).
  int ClosableVolume(const std::string& investorId, const std::string& instrument, char direction, char hedge,
                     char offset) const;

  // ---- For the API fronts ----
  // The engine lock, held while a front answers a request.
  using Held = std::unique_lock<std::mutex>;
  // FillOrder with the engine lock held (a front's answer that a rule
  // follows with fills).
  bool FillOrderLocked(Held&, const std::string& orderSysId, int volume, double price = 0);
  // Attaches a front: stores the connection in `slot`, then posts
  // front-connected.
  void Attach(Api api, ConnectionSink* sink, const std::string& address, std::shared_ptr<Connection>* slot);
  // Detaches: no sink call after it returns.
  void Detach(const std::shared_ptr<Connection>& conn);
  // Takes the lock, logs the request and decides: disconnected -1, flow
  // control -2/-3, the scripted rules, then login (unless `needsLogin` is
  // false). On a code of 0 the caller answers under the held lock.
  Verdict Begin(Held& held, Connection& conn, Req kind, int requestId, const void* record,
                std::size_t size, const std::string& instrument = "", bool needsLogin = true);
  // Ends a connection with a disconnect (a cut answer); lock held.
  void DisconnectLocked(Connection& conn, int reason);

  // Lock-held services of the fronts.
  Error Login(Held&, Connection& conn, const std::string& brokerId, const std::string& userId,
              const std::string& password, LoginResult* out);
  void Logout(Held&, Connection& conn);
  // Queues the insert's returns; on a broker-side rejection returns the
  // error after it has been posted in the reject style.
  void InsertOrder(Held&, Connection& conn, const OrderInput& input, const Verdict& verdict);
  void CancelOrder(Held&, Connection& conn, const ActionInput& input, const Verdict& verdict);
  // Subscribes instrument ids (on one exchange when given); a snapshot of
  // each known instrument is posted at once.
  void Subscribe(Held&, Connection& conn, const std::vector<std::string>& ids,
                 const std::string& exchange = "");
  void Unsubscribe(Held&, Connection& conn, const std::vector<std::string>& ids,
                   const std::string& exchange = "");
  Confirmation Confirm(Held&, Connection& conn);

  std::string TradingDayLocked() const;
  std::vector<const Instrument*> FindInstruments(const std::string& id, const std::string& exchange,
                                                 const std::string& product = "") const;
  std::vector<Exchange> Exchanges(const std::string& id) const;
  std::vector<Order> OrdersOf(const Account& a, const std::string& instrument) const;
  std::vector<Trade> TradesOf(const Account& a, const std::string& instrument) const;
  std::vector<Position> PositionsOf(const Account& a, const std::string& instrument) const;
  std::vector<PositionDetail> DetailsOf(const Account& a, const std::string& instrument) const;
  Funds FundsOf(const Account& a) const;
  std::vector<SettlementPiece> SettlementOf(const Account& a, const std::string& day) const;
  Confirmation ConfirmationOf(const Account& a) const;
  std::vector<MarginRate> MarginRatesOf(const std::string& instrument, char hedge) const;
  std::vector<CommissionRate> CommissionRatesOf(const std::string& instrument) const;
  std::vector<Investor> InvestorsOf(const Account& a) const;
  std::vector<TradingCode> TradingCodesOf(const Account& a, const std::string& exchange) const;
  std::vector<TradingAlgo> TradingAlgosOf(const std::string& exchange, const std::string& instrument) const;
  MaxOrderVolume MaxVolumeOf(const Account& a, const MaxOrderVolume& query) const;
  std::optional<Quote> QuoteLocked(const std::string& instrument, const std::string& exchange) const;
  // Exchange times "HH:MM:SS" and the local time.
  std::string ExchangeTime(const std::string& exchange) const;
  static std::string LocalTimeText();
  static std::string LocalDateText();

 private:
  struct Market;
  struct OrderRec;

  Account* FindAccountLocked(const std::string& brokerId, const std::string& investorId);
  const Instrument* InstrumentLocked(const std::string& id, const std::string& exchange = "") const;
  // An insert that names an exchange its instrument is not listed on is
  // refused, as an exchange refuses it; one that names none is looked up by
  // its code (the CTP insert carries no exchange).
  Error CheckInsertExchange(const OrderInput& input) const;
  Market* MarketOf(const Instrument& inst);
  std::string KeyOf(const Instrument& inst) const { return inst.exchange + "." + inst.id; }
  void RejectInsert(Connection& conn, const OrderInput& input, const Error& err, ::simbroker::Reject style);
  void StampNewOrder(Order& o, const Connection& conn);
  void SendOrderReturn(OrderRec& rec);
  void SendTradeReturn(const Account& acct, const Trade& trade);
  void ApplyFill(OrderRec& rec, int volume, double price, bool tradeFirst);
  void MatchInstrument(const Instrument& inst);
  void PushMarket(const Instrument& inst, const Quote& q);
  void StepMarket(const Instrument& inst, Market& m);
  void InitMarket(const Instrument& inst, Market& m);
  Error CheckOrder(Connection& conn, const OrderInput& input, const Instrument*& inst);
  double MarginPerLot(const Instrument& inst, char direction, char hedge, double price) const;
  double CommissionOf(const Instrument& inst, char offset, bool closeToday, int volume, double price) const;
  // The lots of each kind of the position a close of this side closes (the
  // other side's), and the queue of its working closes.
  closerule::Lots LotsOf(const Account& a, const Instrument& inst, char direction, char hedge) const;
  closerule::Queue& QueueOf(const Account& a, const Instrument& inst, char direction, char hedge);
  const closerule::Queue* FindQueue(const Account& a, const Instrument& inst, char direction, char hedge) const;
  // The close ended or changed its volume: its queue follows.
  void FollowClose(const OrderRec& rec);
  closerule::Lots FreeLots(const Account& a, const Instrument& inst, char direction, char hedge) const;
  int Closable(const Account& a, const Instrument& inst, char direction, char hedge, char offset) const;
  void ReconnectDue();

  mutable std::mutex mu_;
  Options options_;
  std::string fixedTradingDay_;
  std::vector<Exchange> exchanges_;
  std::deque<Account> accounts_;
  std::deque<Instrument> instruments_;
  std::unordered_map<std::string, std::vector<const Instrument*>> byId_;
  std::unordered_map<std::string, std::unique_ptr<Market>> markets_;  // by key
  std::vector<std::pair<Account*, PositionDetail>> details_;
  std::vector<MarginRate> marginRates_;
  std::vector<CommissionRate> commissionRates_;
  std::vector<Investor> investors_;
  std::vector<TradingAlgo> algos_;
  std::deque<OrderRec> orders_;
  // The working closes of each position, by account, instrument, side of
  // the close and hedge flag (CloseQueueKey).
  std::map<std::string, closerule::Queue> closeQueues_;
  std::vector<std::pair<const Account*, Trade>> trades_;
  std::vector<std::shared_ptr<Connection>> conns_;
  std::unique_ptr<Connection> outside_;  // the session of orders placed elsewhere
  std::vector<Rule> rules_;
  std::vector<LogEntry> log_;
  std::map<std::string, int> frontIds_;
  std::map<std::string, InstrumentStatus> statuses_;
  bool holdAll_ = false;
  int nextSession_ = 0;
  int nextSysId_ = 1;
  int nextTradeId_ = 1;
  int nextLocalId_ = 1;
  int nextSequence_ = 1;
  std::uint64_t rng_ = 0;

  std::thread driver_;
  std::mutex driverMu_;
  std::condition_variable driverCv_;
  bool driverStop_ = false;
};

}  // namespace simbroker

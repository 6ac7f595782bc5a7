// The simulated broker's engine: its set-up (exchanges, accounts, instruments,
// rates), the lookups, the test script (rules, disconnects, pushed errors,
// held callbacks) and the inspection of its state. The market, the order
// matching, the sessions of the fronts and the query answers live in the
// Engine*.cpp files beside this one.
#include "EngineParts.h"

#include <algorithm>

#include "Texts.h"

namespace simbroker {

using namespace detail;

Connection::Connection(Api api, ConnectionSink* sink, std::string front, int frontId)
    : api_(api), sink_(sink), front_(std::move(front)), frontId_(frontId) {}

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options) : options_(std::move(options)) { rng_ = options_.seed; }

Engine::~Engine() { StopDriver(); }

// ---------------------------------------------------------------- set-up

void Engine::SetOptions(const Options& options) {
  std::lock_guard<std::mutex> lock(mu_);
  // The random sequence restarts only when the seed changes; editing another option in mid-run
  // lets it continue.
  if (options.seed != options_.seed) rng_ = options.seed;
  options_ = options;
}

Engine::Options Engine::GetOptions() const {
  std::lock_guard<std::mutex> lock(mu_);
  return options_;
}

void Engine::AddExchange(Exchange exchange) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replacing in place keeps one entry per id and the exchange's place in the list that Exchanges
  // returns.
  for (auto& e : exchanges_) {
    if (e.id == exchange.id) {
      e = std::move(exchange);
      return;
    }
  }
  exchanges_.push_back(std::move(exchange));
}

void Engine::AddAccount(Account account) {
  std::lock_guard<std::mutex> lock(mu_);
  // The investor id must be settled first, because the funds record takes its account id from it.
  if (account.investorId.empty()) account.investorId = account.userId;
  account.funds.brokerId = account.brokerId;
  account.funds.accountId = account.investorId;
  accounts_.push_back(std::move(account));
}

// Runs the edit on the stored account while mu_ is held, so the callback must not call engine
// methods that lock mu_ again. Returns false, without calling it, when no account matches both
// ids.
bool Engine::EditAccount(const std::string& brokerId, const std::string& investorId,
                         const std::function<void(Account&)>& edit) {
  std::lock_guard<std::mutex> lock(mu_);
  Account* a = FindAccountLocked(brokerId, investorId);
  if (!a) return false;
  edit(*a);
  return true;
}

// Adds an instrument with its market, or overwrites the one with the same id and exchange. The
// defaults build on each other, so their order matters: a missing tick becomes 1, a missing
// preSettlement becomes 1000 ticks (200 for a tick of 0.2), and a missing preClose copies
// preSettlement.
void Engine::AddInstrument(Instrument inst) {
  std::lock_guard<std::mutex> lock(mu_);
  if (inst.tick <= 0) inst.tick = 1;
  if (inst.multiple <= 0) inst.multiple = 1;
  if (inst.exchangeInstId.empty()) inst.exchangeInstId = inst.id;
  if (inst.preSettlement <= 0) inst.preSettlement = 1000 * inst.tick;
  if (inst.preClose <= 0) inst.preClose = inst.preSettlement;
  auto same = byId_.find(inst.id);
  if (same != byId_.end()) {
    // One id may be listed on several exchanges; only the same exchange, spelled exactly alike,
    // counts as a replacement.
    for (const Instrument* existing : same->second) {
      if (existing->exchange != inst.exchange) continue;
      // The element itself is not const, only the index's view of it. Writing into the slot keeps
      // the pointers in byId_ valid.
      Instrument& slot = const_cast<Instrument&>(*existing);
      slot = inst;
      InitMarket(slot, *markets_[KeyOf(slot)]);
      return;
    }
  }
  instruments_.push_back(std::move(inst));
  const Instrument& ref = instruments_.back();
  // The index keeps the element's address, so instruments_ must never move its elements as it
  // grows.
  byId_[ref.id].push_back(&ref);
  auto m = std::make_unique<Market>();
  InitMarket(ref, *m);
  markets_[KeyOf(ref)] = std::move(m);
}

// Gives an account an opening lot without any order or trade. An unknown account is ignored
// silently.
void Engine::AddPositionDetail(const std::string& brokerId, const std::string& investorId,
                               PositionDetail detail) {
  std::lock_guard<std::mutex> lock(mu_);
  Account* a = FindAccountLocked(brokerId, investorId);
  if (!a) return;
  // The lot is on its instrument's exchange, as the instrument spells it.
  const Instrument* inst = InstrumentLocked(detail.instrument, detail.exchange);
  // An instrument that is not found leaves the exchange as the caller gave it.
  if (inst) detail.exchange = inst->exchange;
  if (detail.tradeId.empty()) detail.tradeId = std::to_string(nextTradeId_++);
  if (detail.tradingDay.empty()) detail.tradingDay = TradingDayLocked();
  // The lot refers to its account by pointer, so accounts must stay at their address for as long
  // as lots exist.
  details_.emplace_back(a, std::move(detail));
}

void Engine::AddMarginRate(MarginRate rate) {
  std::lock_guard<std::mutex> lock(mu_);
  marginRates_.push_back(std::move(rate));
}

void Engine::AddCommissionRate(CommissionRate rate) {
  std::lock_guard<std::mutex> lock(mu_);
  commissionRates_.push_back(std::move(rate));
}

void Engine::AddInvestorInfo(Investor investor) {
  std::lock_guard<std::mutex> lock(mu_);
  investors_.push_back(std::move(investor));
}

void Engine::AddTradingAlgo(TradingAlgo algo) {
  std::lock_guard<std::mutex> lock(mu_);
  algos_.push_back(std::move(algo));
}

void Engine::SetTradingDay(std::string day) {
  std::lock_guard<std::mutex> lock(mu_);
  fixedTradingDay_ = std::move(day);
}

std::string Engine::TradingDay() const {
  std::lock_guard<std::mutex> lock(mu_);
  return TradingDayLocked();
}

// The caller holds mu_. A fixed day wins; without one the day is worked out from the clock at each
// call, so it can change during a run. Setting an empty day returns to the clock.
std::string Engine::TradingDayLocked() const {
  if (!fixedTradingDay_.empty()) return fixedTradingDay_;
  return TradingDayAt(wincompat::NowSeconds());
}

int Engine::FrontIdOf(const std::string& address) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = frontIds_.find(address);
  if (it != frontIds_.end()) return it->second;
  // Taken before the insertion below, so the first address gets 1 and the second 2. Ids stay
  // unique only as long as no entry is removed.
  int id = static_cast<int>(frontIds_.size()) + 1;
  frontIds_[address] = id;
  return id;
}

std::string Engine::LocalTimeText() {
  std::tm t{};
  wincompat::LocalNow(&t);
  return TimeText(t);
}

std::string Engine::LocalDateText() {
  std::tm t{};
  wincompat::LocalNow(&t);
  return DayText(t);
}

std::string Engine::ExchangeTime(const std::string& exchange) const {
  // An exchange that is not listed keeps offset 0 and so shows local time. With an offset of 5, a
  // local 10:00:00 reads as 10:00:05.
  int offset = 0;
  for (auto& e : exchanges_)
    if (e.id == exchange) offset = e.timeOffsetSec;
  std::tm t{};
  wincompat::LocalTime(wincompat::NowSeconds() + offset, &t);
  return TimeText(t);
}

// ---------------------------------------------------------------- lookups

Account* Engine::FindAccountLocked(const std::string& brokerId, const std::string& investorId) {
  for (auto& a : accounts_)
    if (a.brokerId == brokerId && a.investorId == investorId) return &a;
  return nullptr;
}

// Returns the first listing added under the id when no exchange is given. Exchanges are compared
// through SameExchange, not as plain text, and null means either an unknown id or no listing on
// that exchange.
const Instrument* Engine::InstrumentLocked(const std::string& id, const std::string& exchange) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (const Instrument* i : it->second)
    if (exchange.empty() || closerule::SameExchange(i->exchange, exchange)) return i;
  return nullptr;
}

// Tells a wrong exchange apart from an unknown instrument, which InstrumentLocked reports alike as
// null. An empty Error means only that the exchange is no reason to refuse the order.
Error Engine::CheckInsertExchange(const OrderInput& in) const {
  if (in.exchange.empty()) return {};
  auto it = byId_.find(in.instrument);
  if (it == byId_.end()) return {};  // no such instrument anywhere: said as such
  for (const Instrument* i : it->second)
    if (closerule::SameExchange(i->exchange, in.exchange)) return {};
  return MakeError(kErrWrongExchange);
}

// Each empty argument matches everything. An id narrows the search to its index entry, otherwise
// all instruments are scanned in the order they were added. The pointers lead into the engine's
// own storage.
std::vector<const Instrument*> Engine::FindInstruments(const std::string& id, const std::string& exchange,
                                                       const std::string& product) const {
  std::vector<const Instrument*> out;
  auto keep = [&](const Instrument& i) {
    return (exchange.empty() || closerule::SameExchange(i.exchange, exchange)) &&
           (product.empty() || i.product == product);
  };
  if (!id.empty()) {
    auto it = byId_.find(id);
    if (it != byId_.end())
      for (const Instrument* i : it->second)
        if (keep(*i)) out.push_back(i);
    return out;
  }
  out.reserve(instruments_.size());
  for (auto& i : instruments_)
    if (keep(i)) out.push_back(&i);
  return out;
}

std::vector<Exchange> Engine::Exchanges(const std::string& id) const {
  std::vector<Exchange> out;
  for (auto& e : exchanges_)
    if (id.empty() || e.id == id) out.push_back(e);
  return out;
}

Engine::Market* Engine::MarketOf(const Instrument& inst) {
  auto it = markets_.find(KeyOf(inst));
  return it == markets_.end() ? nullptr : it->second.get();
}

std::optional<Quote> Engine::QuoteLocked(const std::string& instrument, const std::string& exchange) const {
  const Instrument* inst = InstrumentLocked(instrument, exchange);
  if (!inst) return std::nullopt;
  auto it = markets_.find(KeyOf(*inst));
  if (it == markets_.end()) return std::nullopt;
  // The quote is copied out, so the caller can keep it after mu_ is released and the market moves
  // on.
  return it->second->q;
}

// ---------------------------------------------------------------- script

void Engine::AddRule(Rule rule) {
  std::lock_guard<std::mutex> lock(mu_);
  rules_.push_back(std::move(rule));
}

void Engine::ClearRules() {
  std::lock_guard<std::mutex> lock(mu_);
  rules_.clear();
}

void Engine::Disconnect(int reason, std::optional<Api> api) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& c : conns_)
    if (c->connected_ && (!api || c->api_ == *api)) DisconnectLocked(*c, reason);
}

// Ends the session before telling the sink: login, used references, subscriptions and held answers
// are gone by then. The connection stays in conns_ and must log in again even if it reconnects at
// once. The sink is called with mu_ held, so it must not call back into a method that locks it.
void Engine::DisconnectLocked(Connection& c, int reason) {
  if (!c.connected_) return;
  c.connected_ = false;
  c.account_ = nullptr;
  c.usedRefs_.clear();
  c.subs_.clear();
  c.pending_ = 0;
  // A lost session's held answers are never delivered.
  if (!c.held_.empty()) c.held_.clear();
  if (c.holding_) c.holding_ = false;  // what follows is posted as it comes
  if (c.sink_) c.sink_->OnDisconnected(reason);
  // With no delay the sink gets both events in a row, and no reconnection is left scheduled.
  if (options_.reconnectDelayMs <= 0) {
    c.connected_ = true;
    c.reconnectAt_ = -1;
    if (c.sink_) c.sink_->OnConnected();
  } else {
    // The cast makes the product 64 bits wide. ReconnectDue compares this time with the same
    // steady clock, so changes to the wall clock do not matter.
    c.reconnectAt_ = wincompat::SteadyTicks() +
                     static_cast<std::int64_t>(options_.reconnectDelayMs) * wincompat::kTicksPerMillisecond;
  }
}

void Engine::ReconnectDue() {
  std::int64_t now = wincompat::SteadyTicks();
  for (auto& c : conns_) {
    // A negative time means that no reconnection is planned.
    if (c->connected_ || c->reconnectAt_ < 0 || now < c->reconnectAt_) continue;
    c->connected_ = true;
    c->reconnectAt_ = -1;
    if (c->sink_) c->sink_->OnConnected();
  }
}

void Engine::PushInstrumentStatus(const InstrumentStatus& status) {
  std::lock_guard<std::mutex> lock(mu_);
  // Stored even if nobody is logged in, under a key such as SHFE.cu2501; a later status for the
  // same key replaces it.
  statuses_[status.exchange + "." + status.instrument] = status;
  // Connections without a logged-in account are left out, unlike in PushError, which needs only a
  // live connection.
  for (auto& c : conns_)
    if (c->sink_ && c->connected_ && c->account_) c->sink_->OnInstrumentStatus(status);
}

void Engine::PushError(const Error& error, int requestId, std::optional<Api> api) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& c : conns_)
    if (c->sink_ && c->connected_ && (!api || c->api_ == *api)) c->sink_->OnErrorPush(error, requestId);
}

bool Engine::FillOrder(const std::string& orderSysId, int volume, double price) {
  Held held(mu_);
  return FillOrderLocked(held, orderSysId, volume, price);
}

// The unnamed Held parameter is not read; it makes the caller show that it has taken mu_.
bool Engine::FillOrderLocked(Held&, const std::string& orderSysId, int volume, double price) {
  for (auto& rec : orders_) {
    // In CTP's codes these are the orders still queueing, '1' partly filled and '3' unfilled.
    // Orders in another status are passed over.
    if (rec.order.orderSysId != orderSysId || !(rec.order.status == '1' || rec.order.status == '3')) continue;
    // Price 0 stands for the order's own limit: an order limited at 3500 fills at 3500, but at
    // 3498 if that is passed.
    ApplyFill(rec, volume, price != 0 ? price : rec.order.limitPrice, options_.tradeBeforeOrder);
    return true;
  }
  return false;
}

// Pauses delivery at the dispatchers: callbacks keep queueing and go out in order on resuming.
// These are not the answers kept back in held_, and WaitIdle fails at its bound while any are
// queued.
void Engine::HoldCallbacks(bool hold) {
  std::lock_guard<std::mutex> lock(mu_);
  holdAll_ = hold;
  for (auto& c : conns_) {
    if (hold)
      c->dispatcher_.Hold();
    else
      c->dispatcher_.Resume();
  }
}

std::size_t Engine::HeldAnswers() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::size_t n = 0;
  // Counts whole answers, not callbacks: one answer made of three tasks adds 1.
  for (const auto& c : conns_) n += c->held_.size();
  return n;
}

void Engine::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mu_);
  // The slow spell ends: the rules that held answers back go with it.
  rules_.erase(std::remove_if(rules_.begin(), rules_.end(), [](const Rule& r) { return r.hold; }), rules_.end());
  for (auto& c : conns_) {
    // Answers go out in the order they were held, each with its tasks in sequence. If
    // HoldCallbacks is in force they still wait in the dispatcher.
    for (auto& answer : c->held_)
      for (auto& task : answer) c->dispatcher_.Post(std::move(task));
    c->held_.clear();
  }
}

bool Engine::WaitIdle(std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::vector<std::shared_ptr<Connection>> conns;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The copy lets the wait go on without mu_, which running tasks may need to finish, and its
      // shared pointers keep the connections alive meanwhile.
      conns = conns_;
    }
    bool idle = true;
    for (auto& c : conns) {
      // All connections share one deadline: if the first takes 300 ms of a 1000 ms bound, the next
      // has 700 left.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) return false;
      if (!c->dispatcher_.WaitIdle(left)) return false;
    }
    // Tasks may have posted more tasks to other connections: look again.
    for (auto& c : conns)
      if (c->dispatcher_.Pending() != 0) idle = false;
    if (idle) return true;
  }
}

// ---------------------------------------------------------------- inspection

std::vector<LogEntry> Engine::RequestLog() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

void Engine::ClearRequestLog() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
}

// Matches on the investor id alone, so accounts with the same id at different brokers are returned
// together.
std::vector<Order> Engine::Orders(const std::string& investorId) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Order> out;
  for (auto& r : orders_)
    if (r.acct->investorId == investorId) out.push_back(r.order);
  return out;
}

std::vector<Trade> Engine::Trades(const std::string& investorId) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Trade> out;
  for (auto& t : trades_)
    if (t.first->investorId == investorId) out.push_back(t.second);
  return out;
}

// Unlike Orders and Trades, this stops at the first account with the investor id. An unknown
// investor gives an empty list, the same as one without positions.
std::vector<Position> Engine::Positions(const std::string& investorId) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& a : accounts_)
    if (a.investorId == investorId) return PositionsOf(a, "");
  return {};
}

std::vector<PositionDetail> Engine::PositionDetails(const std::string& investorId) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& a : accounts_)
    if (a.investorId == investorId) return DetailsOf(a, "");
  return {};
}

// An unknown instrument or investor gives 0, which the caller cannot tell from having nothing to
// close.
int Engine::ClosableVolume(const std::string& investorId, const std::string& instrument, char direction, char hedge,
                           char offset) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Instrument* inst = InstrumentLocked(instrument);
  if (!inst) return 0;
  for (auto& a : accounts_)
    if (a.investorId == investorId) return Closable(a, *inst, direction, hedge, offset);
  return 0;
}

// An unknown investor gives no value at all, so it cannot be mistaken for an account with zero
// funds.
std::optional<Funds> Engine::GetFunds(const std::string& investorId) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& a : accounts_)
    if (a.investorId == investorId) return FundsOf(a);
  return std::nullopt;
}

std::optional<Quote> Engine::GetQuote(const std::string& instrument) const {
  std::lock_guard<std::mutex> lock(mu_);
  // Without an exchange, the listing added first under this id is the one quoted.
  return QuoteLocked(instrument, "");
}

std::size_t Engine::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Connections that are down count too, since a disconnect leaves them in the list.
  return conns_.size();
}

}  // namespace simbroker

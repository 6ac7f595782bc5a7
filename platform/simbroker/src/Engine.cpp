#include "simbroker/Engine.h"

#include "Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "wincompat/Clock.h"
#include "wincompat/Sys.h"

namespace simbroker {

namespace {

std::string DayText(const std::tm& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

std::string TimeText(const std::tm& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// The trading day of a moment: from the night open (21:00) on, the next
// business day; Saturday and Sunday belong to Monday.
std::string TradingDayAt(std::time_t s) {
  std::tm t{};
  if (!wincompat::LocalTime(s, &t)) return "19700101";
  std::tm d = t;
  d.tm_hour = 12;
  d.tm_min = 0;
  d.tm_sec = 0;
  d.tm_isdst = -1;
  if (t.tm_hour >= 21) d.tm_mday += 1;
  std::mktime(&d);
  while (d.tm_wday == 0 || d.tm_wday == 6) {
    d.tm_mday += 1;
    d.tm_isdst = -1;
    std::mktime(&d);
  }
  return DayText(d);
}

bool IsShfeLike(const std::string& exchange) { return exchange == "SHFE" || exchange == "INE"; }

bool Finished(char status) { return status == '0' || status == '5'; }

bool Active(char status) { return status == '1' || status == '3' || status == 'a'; }

std::int64_t ToTicks(double price, double tick) { return static_cast<std::int64_t>(std::llround(price / tick)); }

bool OnGrid(double price, double tick) {
  double n = price / tick;
  return std::fabs(n - std::round(n)) < 1e-6;
}

}  // namespace

struct Engine::Market {
  Quote q;
  std::int64_t last = 0;   // in ticks
  std::int64_t upper = 0;  // in ticks
  std::int64_t lower = 0;  // in ticks
  std::int64_t nextStep = -1;  // steady ticks
};

struct Engine::OrderRec {
  Order order;
  Account* acct = nullptr;
  bool scripted = false;  // fills come from the script, not the market
};

Connection::Connection(Api api, ConnectionSink* sink, std::string front, int frontId)
    : api_(api), sink_(sink), front_(std::move(front)), frontId_(frontId) {}

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options) : options_(std::move(options)) { rng_ = options_.seed; }

Engine::~Engine() { StopDriver(); }

// ---------------------------------------------------------------- set-up

void Engine::SetOptions(const Options& options) {
  std::lock_guard<std::mutex> lock(mu_);
  if (options.seed != options_.seed) rng_ = options.seed;
  options_ = options;
}

Engine::Options Engine::GetOptions() const {
  std::lock_guard<std::mutex> lock(mu_);
  return options_;
}

void Engine::AddExchange(Exchange exchange) {
  std::lock_guard<std::mutex> lock(mu_);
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
  if (account.investorId.empty()) account.investorId = account.userId;
  account.funds.brokerId = account.brokerId;
  account.funds.accountId = account.investorId;
  accounts_.push_back(std::move(account));
}

bool Engine::EditAccount(const std::string& brokerId, const std::string& investorId,
                         const std::function<void(Account&)>& edit) {
  std::lock_guard<std::mutex> lock(mu_);
  Account* a = FindAccountLocked(brokerId, investorId);
  if (!a) return false;
  edit(*a);
  return true;
}

void Engine::AddInstrument(Instrument inst) {
  std::lock_guard<std::mutex> lock(mu_);
  if (inst.tick <= 0) inst.tick = 1;
  if (inst.multiple <= 0) inst.multiple = 1;
  if (inst.exchangeInstId.empty()) inst.exchangeInstId = inst.id;
  if (inst.preSettlement <= 0) inst.preSettlement = 1000 * inst.tick;
  if (inst.preClose <= 0) inst.preClose = inst.preSettlement;
  auto same = byId_.find(inst.id);
  if (same != byId_.end()) {
    for (const Instrument* existing : same->second) {
      if (existing->exchange != inst.exchange) continue;
      Instrument& slot = const_cast<Instrument&>(*existing);
      slot = inst;
      InitMarket(slot, *markets_[KeyOf(slot)]);
      return;
    }
  }
  instruments_.push_back(std::move(inst));
  const Instrument& ref = instruments_.back();
  byId_[ref.id].push_back(&ref);
  auto m = std::make_unique<Market>();
  InitMarket(ref, *m);
  markets_[KeyOf(ref)] = std::move(m);
}

void Engine::AddPositionDetail(const std::string& brokerId, const std::string& investorId,
                               PositionDetail detail) {
  std::lock_guard<std::mutex> lock(mu_);
  Account* a = FindAccountLocked(brokerId, investorId);
  if (!a) return;
  const Instrument* inst = InstrumentLocked(detail.instrument, detail.exchange);
  if (inst && detail.exchange.empty()) detail.exchange = inst->exchange;
  if (detail.tradeId.empty()) detail.tradeId = std::to_string(nextTradeId_++);
  if (detail.tradingDay.empty()) detail.tradingDay = TradingDayLocked();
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

std::string Engine::TradingDayLocked() const {
  if (!fixedTradingDay_.empty()) return fixedTradingDay_;
  return TradingDayAt(wincompat::NowSeconds());
}

int Engine::FrontIdOf(const std::string& address) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = frontIds_.find(address);
  if (it != frontIds_.end()) return it->second;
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

const Instrument* Engine::InstrumentLocked(const std::string& id, const std::string& exchange) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (const Instrument* i : it->second)
    if (exchange.empty() || i->exchange == exchange) return i;
  return nullptr;
}

std::vector<const Instrument*> Engine::FindInstruments(const std::string& id, const std::string& exchange,
                                                       const std::string& product) const {
  std::vector<const Instrument*> out;
  auto keep = [&](const Instrument& i) {
    return (exchange.empty() || i.exchange == exchange) && (product.empty() || i.product == product);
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
  return it->second->q;
}

// ---------------------------------------------------------------- market

void Engine::InitMarket(const Instrument& inst, Market& m) {
  double tick = inst.tick;
  std::int64_t pre = ToTicks(inst.preSettlement, tick);
  m.upper = inst.upperLimit > 0 ? ToTicks(inst.upperLimit, tick)
                                : static_cast<std::int64_t>(std::floor(inst.preSettlement * 1.1 / tick + 1e-9));
  m.lower = inst.lowerLimit > 0 ? ToTicks(inst.lowerLimit, tick)
                                : static_cast<std::int64_t>(std::ceil(inst.preSettlement * 0.9 / tick - 1e-9));
  if (m.lower < 1) m.lower = 1;
  if (m.upper < m.lower) m.upper = m.lower;
  m.last = std::clamp(ToTicks(inst.preClose, tick), m.lower, m.upper);
  (void)pre;
  Quote& q = m.q;
  q = Quote{};
  q.instrument = inst.id;
  q.exchange = inst.exchange;
  q.exchangeInstId = inst.exchangeInstId;
  q.preSettlement = inst.preSettlement;
  q.preClose = inst.preClose;
  q.preOpenInterest = inst.preOpenInterest;
  q.openInterest = inst.preOpenInterest;
  q.upperLimit = static_cast<double>(m.upper) * tick;
  q.lowerLimit = static_cast<double>(m.lower) * tick;
  q.last = static_cast<double>(m.last) * tick;
  q.open = q.high = q.low = q.last;
  for (int i = 0; i < 5; ++i) {
    std::int64_t b = m.last - 1 - i, a = m.last + 1 + i;
    q.bid[i] = b >= m.lower ? static_cast<double>(b) * tick : kNoPrice;
    q.bidVolume[i] = b >= m.lower ? 10 + 5 * i : 0;
    q.ask[i] = a <= m.upper ? static_cast<double>(a) * tick : kNoPrice;
    q.askVolume[i] = a <= m.upper ? 10 + 5 * i : 0;
  }
  m.nextStep = -1;
}

void Engine::StepMarket(const Instrument& inst, Market& m) {
  auto next = [this]() {
    // splitmix64
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  double tick = inst.tick;
  std::int64_t delta = static_cast<std::int64_t>(next() % 5) - 2;
  m.last = std::clamp(m.last + delta, m.lower, m.upper);
  Quote& q = m.q;
  q.last = static_cast<double>(m.last) * tick;
  int dv = 1 + static_cast<int>(next() % 20);
  q.volume += dv;
  q.turnover += dv * q.last * inst.multiple;
  q.openInterest += static_cast<double>(next() % (dv + 1));
  if (q.high == kNoPrice || q.last > q.high) q.high = q.last;
  if (q.low == kNoPrice || q.last < q.low) q.low = q.last;
  if (q.open == kNoPrice) q.open = q.last;
  q.average = q.volume > 0 ? q.turnover / (static_cast<double>(q.volume) * inst.multiple) : kNoPrice;
  for (int i = 0; i < 5; ++i) {
    std::int64_t b = m.last - 1 - i, a = m.last + 1 + i;
    q.bid[i] = b >= m.lower ? static_cast<double>(b) * tick : kNoPrice;
    q.bidVolume[i] = b >= m.lower ? 1 + static_cast<int>(next() % 50) : 0;
    q.ask[i] = a <= m.upper ? static_cast<double>(a) * tick : kNoPrice;
    q.askVolume[i] = a <= m.upper ? 1 + static_cast<int>(next() % 50) : 0;
  }
}

void Engine::PushMarket(const Instrument& inst, const Quote& quote) {
  Quote q = quote;
  q.tradingDay = TradingDayLocked();
  q.actionDay = LocalDateText();
  q.updateTime = ExchangeTime(inst.exchange);
  q.updateMillisec = static_cast<int>(((wincompat::NowMilliseconds() % 1000) + 1000) % 1000);
  std::string key = KeyOf(inst);
  for (auto& c : conns_) {
    if (!c->sink_ || !c->connected_ || !c->subs_.count(key)) continue;
    c->sink_->OnQuote(q);
  }
}

bool Engine::PushQuote(const std::string& instrument, const std::function<void(Quote&)>& edit) {
  std::lock_guard<std::mutex> lock(mu_);
  const Instrument* inst = InstrumentLocked(instrument);
  if (!inst) return false;
  Market* m = MarketOf(*inst);
  Quote q = m->q;
  q.tradingDay = TradingDayLocked();
  q.actionDay = LocalDateText();
  q.updateTime = ExchangeTime(inst->exchange);
  std::string key = KeyOf(*inst);
  if (edit) edit(q);
  for (auto& c : conns_)
    if (c->sink_ && c->connected_ && c->subs_.count(key)) c->sink_->OnQuote(q);
  return true;
}

bool Engine::SetMarket(const std::string& instrument, double last, double bid, double ask) {
  std::lock_guard<std::mutex> lock(mu_);
  const Instrument* inst = InstrumentLocked(instrument);
  if (!inst) return false;
  Market& m = *MarketOf(*inst);
  double tick = inst->tick;
  Quote& q = m.q;
  m.last = ToTicks(last, tick);
  q.last = last;
  if (q.high == kNoPrice || last > q.high) q.high = last;
  if (q.low == kNoPrice || last < q.low) q.low = last;
  for (int i = 0; i < 5; ++i) {
    q.bid[i] = bid == kNoPrice ? kNoPrice : bid - i * tick;
    q.bidVolume[i] = bid == kNoPrice ? 0 : 10;
    q.ask[i] = ask == kNoPrice ? kNoPrice : ask + i * tick;
    q.askVolume[i] = ask == kNoPrice ? 0 : 10;
  }
  PushMarket(*inst, q);
  MatchInstrument(*inst);
  return true;
}

void Engine::MatchInstrument(const Instrument& inst) {
  if (!options_.autoMatch) return;
  Market* m = MarketOf(inst);
  if (!m) return;
  for (auto& rec : orders_) {
    Order& o = rec.order;
    if (rec.scripted || !(o.status == '1' || o.status == '3')) continue;
    if (o.instrument != inst.id || o.exchange != inst.exchange) continue;
    double fill = 0;
    if (o.direction == '0') {
      double ask = m->q.ask[0];
      if (ask != kNoPrice && (o.priceType == '1' || o.limitPrice + 1e-9 >= ask)) fill = o.priceType == '1' ? ask : o.limitPrice;
    } else {
      double bid = m->q.bid[0];
      if (bid != kNoPrice && (o.priceType == '1' || o.limitPrice - 1e-9 <= bid)) fill = o.priceType == '1' ? bid : o.limitPrice;
    }
    if (fill != 0) ApplyFill(rec, o.volumeTotal, fill, options_.tradeBeforeOrder);
  }
}

void Engine::Poll() {
  std::lock_guard<std::mutex> lock(mu_);
  ReconnectDue();
  std::int64_t now = wincompat::SteadyTicks();
  for (auto& inst : instruments_) {
    if (!inst.moving) continue;
    Market& m = *MarketOf(inst);
    std::int64_t step = std::max(1, inst.stepMs) * wincompat::kTicksPerMillisecond;
    if (m.nextStep < 0) {
      m.nextStep = now + step;
      continue;
    }
    if (now < m.nextStep) continue;
    std::int64_t due = (now - m.nextStep) / step + 1;
    int runs = static_cast<int>(std::min<std::int64_t>(due, 5));
    m.nextStep += due * step;
    for (int i = 0; i < runs; ++i) {
      StepMarket(inst, m);
      PushMarket(inst, m.q);
      MatchInstrument(inst);
    }
  }
}

void Engine::StartDriver(int intervalMs) {
  std::lock_guard<std::mutex> lock(driverMu_);
  if (driver_.joinable()) return;
  driverStop_ = false;
  driver_ = std::thread([this, intervalMs] {
    std::unique_lock<std::mutex> lk(driverMu_);
    while (!driverStop_) {
      driverCv_.wait_for(lk, std::chrono::milliseconds(std::max(1, intervalMs)), [this] { return driverStop_; });
      if (driverStop_) break;
      lk.unlock();
      Poll();
      lk.lock();
    }
  });
}

void Engine::StopDriver() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(driverMu_);
    driverStop_ = true;
    t = std::move(driver_);
  }
  driverCv_.notify_all();
  if (t.joinable()) t.join();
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

void Engine::DisconnectLocked(Connection& c, int reason) {
  if (!c.connected_) return;
  c.connected_ = false;
  c.account_ = nullptr;
  c.usedRefs_.clear();
  c.subs_.clear();
  c.pending_ = 0;
  if (c.sink_) c.sink_->OnDisconnected(reason);
  if (options_.reconnectDelayMs <= 0) {
    c.connected_ = true;
    c.reconnectAt_ = -1;
    if (c.sink_) c.sink_->OnConnected();
  } else {
    c.reconnectAt_ = wincompat::SteadyTicks() +
                     static_cast<std::int64_t>(options_.reconnectDelayMs) * wincompat::kTicksPerMillisecond;
  }
}

void Engine::ReconnectDue() {
  std::int64_t now = wincompat::SteadyTicks();
  for (auto& c : conns_) {
    if (c->connected_ || c->reconnectAt_ < 0 || now < c->reconnectAt_) continue;
    c->connected_ = true;
    c->reconnectAt_ = -1;
    if (c->sink_) c->sink_->OnConnected();
  }
}

void Engine::PushInstrumentStatus(const InstrumentStatus& status) {
  std::lock_guard<std::mutex> lock(mu_);
  statuses_[status.exchange + "." + status.instrument] = status;
  for (auto& c : conns_)
    if (c->sink_ && c->connected_ && c->account_) c->sink_->OnInstrumentStatus(status);
}

void Engine::PushError(const Error& error, int requestId, std::optional<Api> api) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& c : conns_)
    if (c->sink_ && c->connected_ && (!api || c->api_ == *api)) c->sink_->OnErrorPush(error, requestId);
}

bool Engine::FillOrder(const std::string& orderSysId, int volume, double price) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& rec : orders_) {
    if (rec.order.orderSysId != orderSysId || !(rec.order.status == '1' || rec.order.status == '3')) continue;
    ApplyFill(rec, volume, price != 0 ? price : rec.order.limitPrice, options_.tradeBeforeOrder);
    return true;
  }
  return false;
}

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

bool Engine::WaitIdle(std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::vector<std::shared_ptr<Connection>> conns;
    {
      std::lock_guard<std::mutex> lock(mu_);
      conns = conns_;
    }
    bool idle = true;
    for (auto& c : conns) {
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

std::optional<Funds> Engine::GetFunds(const std::string& investorId) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& a : accounts_)
    if (a.investorId == investorId) return FundsOf(a);
  return std::nullopt;
}

std::optional<Quote> Engine::GetQuote(const std::string& instrument) const {
  std::lock_guard<std::mutex> lock(mu_);
  return QuoteLocked(instrument, "");
}

std::size_t Engine::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return conns_.size();
}

// ---------------------------------------------------------------- fronts

void Engine::Attach(Api api, ConnectionSink* sink, const std::string& address, std::shared_ptr<Connection>* slot) {
  int frontId = FrontIdOf(address);
  std::lock_guard<std::mutex> lock(mu_);
  auto conn = std::make_shared<Connection>(api, sink, address, frontId);
  conn->dispatcher_.Start();
  if (holdAll_) conn->dispatcher_.Hold();
  conns_.push_back(conn);
  conn->connected_ = true;
  *slot = conn;
  sink->OnConnected();
}

void Engine::Detach(const std::shared_ptr<Connection>& conn) {
  if (!conn) return;
  std::lock_guard<std::mutex> lock(mu_);
  conn->detached_ = true;
  conn->sink_ = nullptr;
  conn->connected_ = false;
  conn->account_ = nullptr;
  conns_.erase(std::remove(conns_.begin(), conns_.end(), conn), conns_.end());
}

Verdict Engine::Begin(Held& held, Connection& conn, Req kind, int requestId, const void* record,
                      std::size_t size, const std::string& instrument, bool needsLogin) {
  held = Held(mu_);
  LogEntry entry;
  entry.api = conn.api_;
  entry.kind = kind;
  entry.requestId = requestId;
  if (record && size) {
    auto* p = static_cast<const unsigned char*>(record);
    entry.record.assign(p, p + size);
  }
  entry.ticks = wincompat::NowTicks();
  entry.thread = std::this_thread::get_id();
  entry.front = conn.front_;

  Verdict v;
  if (!conn.connected_ || conn.detached_) {
    v.code = -1;
  } else {
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
      const Rule& r = *it;
      if (r.kind != Req::Any && r.kind != kind) continue;
      if (r.api && *r.api != conn.api_) continue;
      if (!r.instrument.empty() && r.instrument != instrument) continue;
      v.rule = r;
      if (r.times > 0 && --it->times == 0) rules_.erase(it);
      break;
    }
    if (v.rule && v.rule->refuse != 0) {
      v.code = v.rule->refuse;
    } else if (IsQuery(kind) && options_.maxPending > 0 && conn.pending_ >= options_.maxPending) {
      v.code = -2;
    } else if (IsQuery(kind) && options_.maxPerSecond > 0) {
      std::time_t sec = wincompat::NowSeconds();
      if (sec != conn.rateSecond_) {
        conn.rateSecond_ = sec;
        conn.rateCount_ = 0;
      }
      if (conn.rateCount_ >= options_.maxPerSecond)
        v.code = -3;
      else
        ++conn.rateCount_;
    }
    if (v.code == 0) {
      if (needsLogin && !conn.account_)
        v.error = MakeError(kErrNotLoggedIn);
      else if (v.rule && v.rule->error && kind != Req::OrderInsert)
        v.error = v.rule->error;
    }
  }
  entry.result = v.code;
  // The log keeps the latest requests: a long-running broker does not grow without bound.
  if (options_.maxLogEntries > 0 && log_.size() >= static_cast<std::size_t>(options_.maxLogEntries))
    log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(log_.size() / 2));
  log_.push_back(std::move(entry));
  if (v.code == 0 && IsQuery(kind)) ++conn.pending_;
  return v;
}

Error Engine::Login(Held&, Connection& conn, const std::string& brokerId, const std::string& userId,
                    const std::string& password, LoginResult* out) {
  if (conn.account_) return MakeError(kErrAlreadyLoggedIn);
  Account* found = nullptr;
  for (auto& a : accounts_)
    if (a.brokerId == brokerId && a.userId == userId) found = &a;
  if (!found || found->password != password) return MakeError(kErrBadLogin);
  conn.account_ = found;
  conn.sessionId_ = options_.firstSessionId + nextSession_++;
  conn.usedRefs_.clear();
  if (out) {
    out->tradingDay = TradingDayLocked();
    out->loginTime = LocalTimeText();
    out->brokerId = found->brokerId;
    out->userId = found->userId;
    out->investorId = found->investorId;
    out->systemName = options_.systemName;
    out->frontId = conn.frontId_;
    out->sessionId = conn.sessionId_;
    out->maxOrderRef = std::to_string(found->maxOrderRef);
    out->shfeTime = ExchangeTime("SHFE");
    out->dceTime = ExchangeTime("DCE");
    out->czceTime = ExchangeTime("CZCE");
    out->ffexTime = ExchangeTime("CFFEX");
    out->ineTime = ExchangeTime("INE");
  }
  return {};
}

void Engine::Logout(Held&, Connection& conn) {
  conn.account_ = nullptr;
  conn.usedRefs_.clear();
  conn.subs_.clear();
}

Confirmation Engine::Confirm(Held&, Connection& conn) {
  Confirmation c;
  Account* a = conn.account_;
  if (!a) return c;
  a->confirmDate = TradingDayLocked();
  a->confirmTime = LocalTimeText();
  c.brokerId = a->brokerId;
  c.investorId = a->investorId;
  c.confirmDate = a->confirmDate;
  c.confirmTime = a->confirmTime;
  return c;
}

void Engine::Subscribe(Held&, Connection& conn, const std::vector<std::string>& ids, const std::string& exchange) {
  for (auto& id : ids) {
    if (id.empty()) continue;
    for (const Instrument* inst : FindInstruments(id, exchange)) {
      std::string key = KeyOf(*inst);
      conn.subs_.insert(key);
      if (conn.sink_) {
        Quote q = MarketOf(*inst)->q;
        q.tradingDay = TradingDayLocked();
        q.actionDay = LocalDateText();
        q.updateTime = ExchangeTime(inst->exchange);
        conn.sink_->OnQuote(q);
      }
    }
  }
}

void Engine::Unsubscribe(Held&, Connection& conn, const std::vector<std::string>& ids, const std::string& exchange) {
  for (auto& id : ids)
    for (const Instrument* inst : FindInstruments(id, exchange))
      if (!id.empty()) conn.subs_.erase(KeyOf(*inst));
}

// ---------------------------------------------------------------- orders

double Engine::MarginPerLot(const Instrument& inst, char direction, char hedge, double price) const {
  const MarginRate* rate = nullptr;
  for (auto& r : marginRates_)
    if (r.id == inst.id && (r.hedge == hedge || r.hedge == 0)) rate = &r;
  if (!rate)
    for (auto& r : marginRates_)
      if (r.id == inst.product && (r.hedge == hedge || r.hedge == 0)) rate = &r;
  double value = price * inst.multiple;
  if (!rate) return value * (direction == '0' ? inst.longMarginRatio : inst.shortMarginRatio);
  return direction == '0' ? value * rate->longByMoney + rate->longByVolume
                          : value * rate->shortByMoney + rate->shortByVolume;
}

double Engine::CommissionOf(const Instrument& inst, char offset, bool closeToday, int volume, double price) const {
  const CommissionRate* rate = nullptr;
  for (auto& r : commissionRates_)
    if (r.id == inst.id) rate = &r;
  if (!rate)
    for (auto& r : commissionRates_)
      if (r.id == inst.product) rate = &r;
  if (!rate) return 0;
  double money = price * inst.multiple * volume;
  if (offset == '0') return money * rate->openByMoney + volume * rate->openByVolume;
  if (closeToday) return money * rate->closeTodayByMoney + volume * rate->closeTodayByVolume;
  return money * rate->closeByMoney + volume * rate->closeByVolume;
}

// The volume an order with this side and offset may still close.
int Engine::Closable(const Account& a, const Instrument& inst, char direction, char hedge, char offset) const {
  char held = direction == '0' ? '1' : '0';  // a buy closes shorts
  bool split = IsShfeLike(inst.exchange);
  auto inBucket = [&](bool today, char off) {
    if (!split) return true;
    return off == '3' ? today : !today;
  };
  int volume = 0;
  for (auto& [acct, d] : details_)
    if (acct == &a && d.instrument == inst.id && d.exchange == inst.exchange && d.direction == held &&
        d.hedge == hedge && inBucket(d.today, offset))
      volume += d.volume;
  // Volume frozen by close orders still working.
  for (auto& rec : orders_) {
    const Order& o = rec.order;
    if (rec.acct != &a || !Active(o.status) || o.offset == '0') continue;
    if (o.instrument != inst.id || o.exchange != inst.exchange || o.direction != direction || o.hedge != hedge) continue;
    if (split && ((o.offset == '3') != (offset == '3'))) continue;
    volume -= o.volumeTotal;
  }
  return std::max(0, volume);
}

Error Engine::CheckOrder(Connection& conn, const OrderInput& in, const Instrument*& inst) {
  Account& a = *conn.account_;
  if (in.brokerId != a.brokerId || in.investorId != a.investorId) return MakeError(kErrAccountMismatch);
  if (!in.orderRef.empty() && conn.usedRefs_.count(in.orderRef)) return MakeError(kErrDuplicateRef);
  auto found = FindInstruments(in.instrument, in.exchange);
  if (in.instrument.empty() || found.empty()) return MakeError(kErrNoInstrument);
  if (found.size() > 1) return MakeError(kErrAmbiguousInstrument);
  inst = found.front();
  if (!in.onlyExchange.empty() && inst->exchange != in.onlyExchange) return MakeError(kErrNoInstrument);
  if (in.badPriceText) return MakeError(kErrBadPriceText);
  bool market = in.priceType == '1';
  int minV = market ? inst->minMarketVolume : inst->minLimitVolume;
  int maxV = market ? inst->maxMarketVolume : inst->maxLimitVolume;
  if (in.volume <= 0 || in.volume < minV || (maxV > 0 && in.volume > maxV)) return MakeError(kErrBadVolume);
  const Market* m = markets_.at(KeyOf(*inst)).get();
  double price = in.limitPrice;
  if (!market) {
    if (!std::isfinite(price) || price <= 0 || price == kNoPrice) return MakeError(kErrBadPrice);
    if (!OnGrid(price, inst->tick)) return MakeError(kErrPriceTick);
    if (price > m->q.upperLimit + 1e-9 || price < m->q.lowerLimit - 1e-9) return MakeError(kErrPriceLimit);
  } else {
    price = in.direction == '0' ? m->q.upperLimit : m->q.lowerLimit;
  }
  if (in.offset == '0') {
    double need = MarginPerLot(*inst, in.direction, in.hedge, price) * in.volume +
                  CommissionOf(*inst, '0', false, in.volume, price);
    if (need > FundsOf(a).available + 1e-6) return MakeError(kErrNoMoney);
  } else if (in.offset == '1' || in.offset == '2' || in.offset == '3' || in.offset == '4') {
    if (Closable(a, *inst, in.direction, in.hedge, in.offset) < in.volume) return MakeError(kErrNoPosition);
  } else {
    return MakeError(kErrBadOffset);
  }
  return {};
}

void Engine::RejectInsert(Connection& conn, const OrderInput& in, const Error& err, ::simbroker::Reject style) {
  if (style == Reject::Return && conn.account_) {
    orders_.emplace_back();
    OrderRec& rec = orders_.back();
    rec.acct = conn.account_;
    rec.scripted = true;
    Order& o = rec.order;
    o.brokerId = in.brokerId;
    o.investorId = in.investorId;
    o.instrument = in.instrument;
    o.orderRef = in.orderRef;
    o.userId = in.userId;
    o.priceType = in.priceType;
    o.direction = in.direction;
    o.offset = in.offset;
    o.hedge = in.hedge;
    o.limitPrice = in.limitPrice;
    o.volumeTotalOriginal = in.volume;
    o.timeCondition = in.timeCondition;
    o.gtdDate = in.gtdDate;
    o.volumeCondition = in.volumeCondition;
    o.minVolume = in.minVolume;
    o.contingentCondition = in.contingentCondition;
    o.stopPrice = in.stopPrice;
    o.forceCloseReason = in.forceCloseReason;
    o.requestId = in.requestId;
    if (const Instrument* inst = InstrumentLocked(in.instrument, in.exchange)) o.exchange = inst->exchange;
    o.exchangeInstId = in.instrument;
    o.tradingDay = TradingDayLocked();
    o.insertDate = LocalDateText();
    o.insertTime = o.updateTime = LocalTimeText();
    o.frontId = conn.frontId_;
    o.sessionId = conn.sessionId_;
    o.brokerOrderSeq = nextSequence_;
    o.sequenceNo = nextSequence_++;
    o.volumeTotal = in.volume;
    o.submitStatus = '4';
    o.status = '5';
    o.statusMsg = err.msg;
    if (!in.orderRef.empty()) conn.usedRefs_.insert(in.orderRef);
    SendOrderReturn(rec);
    return;
  }
  if (conn.sink_) conn.sink_->OnInsertError(in, err, in.requestId);
}

void Engine::SendOrderReturn(OrderRec& rec) {
  ++rec.order.notifySequence;
  for (auto& c : conns_) {
    if (!c->sink_ || !c->connected_ || c->account_ != rec.acct) continue;
    c->sink_->OnOrder(rec.order);
  }
}

void Engine::SendTradeReturn(const Account& acct, const Trade& trade) {
  for (auto& c : conns_) {
    if (!c->sink_ || !c->connected_ || c->account_ != &acct) continue;
    c->sink_->OnTrade(trade);
  }
}

void Engine::InsertOrder(Held&, Connection& conn, const OrderInput& input, const Verdict& verdict) {
  const Rule* rule = verdict.rule ? &*verdict.rule : nullptr;
  if (verdict.error) {
    RejectInsert(conn, input, verdict.error, Reject::Answer);
    return;
  }
  if (rule && rule->reject != Reject::None) {
    RejectInsert(conn, input, rule->error ? rule->error : MakeError(kErrScripted), rule->reject);
    return;
  }
  if (rule && rule->error) {
    RejectInsert(conn, input, rule->error, options_.rejectStyle);
    return;
  }
  if (rule && rule->silent) return;
  const Instrument* inst = nullptr;
  Error err = CheckOrder(conn, input, inst);
  if (err) {
    RejectInsert(conn, input, err, options_.rejectStyle);
    return;
  }
  Account& a = *conn.account_;
  orders_.emplace_back();
  OrderRec& rec = orders_.back();
  rec.acct = &a;
  rec.scripted = rule && !rule->fills.empty();
  Order& o = rec.order;
  o.brokerId = input.brokerId;
  o.investorId = input.investorId;
  o.instrument = inst->id;
  o.exchange = inst->exchange;
  o.exchangeInstId = inst->exchangeInstId;
  o.orderRef = input.orderRef;
  if (o.orderRef.empty()) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%012lld", static_cast<long long>(a.maxOrderRef + 1));
    o.orderRef = buf;
  }
  conn.usedRefs_.insert(o.orderRef);
  long long refValue = std::atoll(o.orderRef.c_str());
  if (refValue > a.maxOrderRef) a.maxOrderRef = refValue;
  o.userId = input.userId;
  o.priceType = input.priceType;
  o.direction = input.direction;
  o.offset = input.offset;
  o.hedge = input.hedge;
  o.limitPrice = input.limitPrice;
  o.volumeTotalOriginal = input.volume;
  o.timeCondition = input.timeCondition;
  o.gtdDate = input.gtdDate;
  o.volumeCondition = input.volumeCondition;
  o.minVolume = input.minVolume;
  o.contingentCondition = input.contingentCondition;
  o.stopPrice = input.stopPrice;
  o.forceCloseReason = input.forceCloseReason;
  o.isAutoSuspend = input.isAutoSuspend;
  o.businessUnit = input.businessUnit;
  o.requestId = input.requestId;
  o.userForceClose = input.userForceClose;
  o.isSwapOrder = input.isSwapOrder;
  char local[24];
  std::snprintf(local, sizeof local, "%12d", nextLocalId_++);
  o.orderLocalId = local;
  auto code = a.clientIds.find(inst->exchange);
  o.clientId = code != a.clientIds.end() ? code->second : a.investorId;
  o.participantId = a.brokerId;
  o.tradingDay = TradingDayLocked();
  o.insertDate = LocalDateText();
  o.insertTime = o.updateTime = LocalTimeText();
  o.frontId = conn.frontId_;
  o.sessionId = conn.sessionId_;
  o.brokerOrderSeq = nextSequence_;
  o.sequenceNo = nextSequence_++;
  o.volumeTotal = input.volume;
  o.submitStatus = '0';
  o.status = 'a';
  o.statusMsg = texts::kSubmitted;
  SendOrderReturn(rec);
  // The exchange accepts it.
  o.orderSysId = std::to_string(nextSysId_++);
  o.submitStatus = '3';
  o.status = '3';
  o.statusMsg = texts::kQueued;
  SendOrderReturn(rec);

  if (rule && !rule->fills.empty()) {
    double price = rule->fillPrice != 0 ? rule->fillPrice : o.limitPrice;
    bool first = rule->tradeFirst || options_.tradeBeforeOrder;
    for (int part : rule->fills) {
      if (o.volumeTotal <= 0) break;
      // `o` may move when the deque grows? No: fills add no orders.
      ApplyFill(rec, std::min(part, o.volumeTotal), price, first);
    }
    return;
  }
  if (options_.autoMatch) {
    const Market& m = *MarketOf(*inst);
    double fill = 0;
    if (o.direction == '0') {
      double ask = m.q.ask[0];
      if (ask != kNoPrice && (o.priceType == '1' || o.limitPrice + 1e-9 >= ask)) fill = ask;
    } else {
      double bid = m.q.bid[0];
      if (bid != kNoPrice && (o.priceType == '1' || o.limitPrice - 1e-9 <= bid)) fill = bid;
    }
    if (fill != 0) ApplyFill(rec, o.volumeTotal, fill, options_.tradeBeforeOrder);
  }
  // Immediate-or-cancel orders do not rest.
  if ((o.timeCondition == '1' || o.priceType == '1') && !Finished(o.status)) {
    o.status = '5';
    o.submitStatus = '3';
    o.cancelTime = o.updateTime = LocalTimeText();
    o.statusMsg = texts::kCanceled;
    SendOrderReturn(rec);
  }
}

bool Engine::PlaceOrder(const std::string& brokerId, const std::string& investorId, OrderInput input) {
  Held held(mu_);
  Account* a = FindAccountLocked(brokerId, investorId);
  if (!a) return false;
  if (!outside_) {
    // A session of its own on a front no API object uses.
    outside_ = std::make_unique<Connection>(Api::CtpTrader, nullptr, "outside", 0);
    outside_->sessionId_ = options_.firstSessionId + nextSession_++;
  }
  outside_->account_ = a;
  outside_->connected_ = true;
  input.brokerId = a->brokerId;
  input.investorId = a->investorId;
  const std::size_t before = orders_.size();
  InsertOrder(held, *outside_, input, Verdict{});
  return orders_.size() > before && orders_.back().order.submitStatus != '4';
}

void Engine::ApplyFill(OrderRec& rec, int volume, double price, bool tradeFirst) {
  Order& o = rec.order;
  volume = std::min(volume, o.volumeTotal);
  if (volume <= 0) return;
  const Instrument* inst = InstrumentLocked(o.instrument, o.exchange);
  if (!inst) return;
  Account& a = *rec.acct;
  Trade t;
  t.brokerId = o.brokerId;
  t.investorId = o.investorId;
  t.instrument = o.instrument;
  t.orderRef = o.orderRef;
  t.userId = o.userId;
  t.exchange = o.exchange;
  t.tradeId = std::to_string(nextTradeId_++);
  t.direction = o.direction;
  t.orderSysId = o.orderSysId;
  t.participantId = o.participantId;
  t.clientId = o.clientId;
  t.exchangeInstId = o.exchangeInstId;
  t.offset = o.offset;
  t.hedge = o.hedge;
  t.price = price;
  t.volume = volume;
  t.tradeDate = LocalDateText();
  t.tradeTime = LocalTimeText();
  t.orderLocalId = o.orderLocalId;
  t.sequenceNo = nextSequence_++;
  t.tradingDay = TradingDayLocked();
  t.brokerOrderSeq = o.brokerOrderSeq;

  bool closeToday = false;
  double mult = inst->multiple;
  if (o.offset == '0') {
    PositionDetail d;
    d.instrument = inst->id;
    d.exchange = inst->exchange;
    d.hedge = o.hedge;
    d.direction = o.direction;
    d.openDate = t.tradingDay;
    d.tradingDay = t.tradingDay;
    d.tradeId = t.tradeId;
    d.volume = volume;
    d.openPrice = price;
    d.today = true;
    details_.emplace_back(&a, d);
  } else {
    char held = o.direction == '0' ? '1' : '0';
    bool split = IsShfeLike(inst->exchange);
    int left = volume;
    // Earlier positions first, except a close-today; SHFE and INE keep the two apart.
    for (int pass = 0; pass < 2 && left > 0; ++pass) {
      bool wantToday = (o.offset == '3') ? pass == 0 : pass == 1;
      if (split && wantToday != (o.offset == '3')) continue;
      for (auto& [acct, d] : details_) {
        if (left <= 0) break;
        if (acct != &a || d.instrument != inst->id || d.exchange != inst->exchange || d.direction != held ||
            d.hedge != o.hedge || d.today != wantToday || d.volume <= 0)
          continue;
        int v = std::min(left, d.volume);
        double sign = held == '0' ? 1.0 : -1.0;
        double basis = d.today ? d.openPrice : inst->preSettlement;
        double byDate = (price - basis) * v * mult * sign;
        double byTrade = (price - d.openPrice) * v * mult * sign;
        d.volume -= v;
        d.closeVolume += v;
        d.closeAmount += price * v * mult;
        d.closeProfitByDate += byDate;
        d.closeProfitByTrade += byTrade;
        a.funds.closeProfit += byDate;
        if (d.today) closeToday = true;
        left -= v;
      }
    }
  }
  a.funds.commission += CommissionOf(*inst, o.offset, closeToday && IsShfeLike(inst->exchange), volume, price);

  o.volumeTraded += volume;
  o.volumeTotal -= volume;
  o.status = o.volumeTotal == 0 ? '0' : '1';
  o.statusMsg = o.volumeTotal == 0 ? texts::kAllTraded : texts::kPartTraded;
  o.updateTime = t.tradeTime;
  trades_.emplace_back(&a, t);
  if (tradeFirst) {
    SendTradeReturn(a, t);
    SendOrderReturn(rec);
  } else {
    SendOrderReturn(rec);
    SendTradeReturn(a, t);
  }
}

void Engine::CancelOrder(Held&, Connection& conn, const ActionInput& in, const Verdict& verdict) {
  if (verdict.error) {
    if (conn.sink_) conn.sink_->OnActionError(in, nullptr, verdict.error, in.requestId);
    return;
  }
  const Rule* rule = verdict.rule ? &*verdict.rule : nullptr;
  if (rule && rule->silent) return;
  Account& a = *conn.account_;
  auto fail = [&](const Order* o, int id) {
    if (conn.sink_) conn.sink_->OnActionError(in, o, rule && rule->error ? rule->error : MakeError(id), in.requestId);
  };
  if (in.brokerId != a.brokerId || in.investorId != a.investorId) return fail(nullptr, kErrAccountMismatch);
  OrderRec* found = nullptr;
  for (auto& rec : orders_) {
    if (rec.acct != &a) continue;
    const Order& o = rec.order;
    bool bySys = !in.orderSysId.empty() && o.orderSysId == in.orderSysId &&
                 (in.exchange.empty() || o.exchange == in.exchange);
    bool byRef = !in.orderRef.empty() && o.orderRef == in.orderRef &&
                 (in.refInAnySession || (o.frontId == in.frontId && o.sessionId == in.sessionId));
    if (bySys || byRef) found = &rec;
  }
  if (!found) return fail(nullptr, kErrOrderNotFound);
  Order& o = found->order;
  if (Finished(o.status) || o.submitStatus == '4') return fail(&o, kErrOrderFinished);
  o.status = '5';
  o.submitStatus = '3';
  o.cancelTime = o.updateTime = LocalTimeText();
  o.statusMsg = texts::kCanceled;
  SendOrderReturn(*found);
}

// ---------------------------------------------------------------- queries

std::vector<Order> Engine::OrdersOf(const Account& a, const std::string& instrument) const {
  std::vector<Order> out;
  for (auto& r : orders_)
    if (r.acct == &a && (instrument.empty() || r.order.instrument == instrument)) out.push_back(r.order);
  return out;
}

std::vector<Trade> Engine::TradesOf(const Account& a, const std::string& instrument) const {
  std::vector<Trade> out;
  for (auto& [acct, t] : trades_)
    if (acct == &a && (instrument.empty() || t.instrument == instrument)) out.push_back(t);
  return out;
}

std::vector<PositionDetail> Engine::DetailsOf(const Account& a, const std::string& instrument) const {
  std::vector<PositionDetail> out;
  for (auto& [acct, detail] : details_) {
    if (acct != &a || (!instrument.empty() && detail.instrument != instrument)) continue;
    PositionDetail d = detail;
    const Instrument* inst = InstrumentLocked(d.instrument, d.exchange);
    if (inst) {
      auto m = markets_.find(KeyOf(*inst));
      double last = m != markets_.end() ? m->second->q.last : inst->preSettlement;
      double sign = d.direction == '0' ? 1.0 : -1.0;
      double basis = d.today ? d.openPrice : inst->preSettlement;
      d.lastSettlement = inst->preSettlement;
      d.positionProfitByDate = (last - basis) * d.volume * inst->multiple * sign;
      d.positionProfitByTrade = (last - d.openPrice) * d.volume * inst->multiple * sign;
      d.margin = MarginPerLot(*inst, d.direction, d.hedge, basis) * d.volume;
      d.marginRateByMoney = d.direction == '0' ? inst->longMarginRatio : inst->shortMarginRatio;
    }
    out.push_back(d);
  }
  return out;
}

std::vector<Position> Engine::PositionsOf(const Account& a, const std::string& instrument) const {
  std::vector<Position> out;
  auto details = DetailsOf(a, instrument);
  std::string day = TradingDayLocked();
  for (auto& d : details) {
    const Instrument* inst = InstrumentLocked(d.instrument, d.exchange);
    double mult = inst ? inst->multiple : 1;
    char posi = d.direction == '0' ? '2' : '3';
    char date = (IsShfeLike(d.exchange) && !d.today) ? '2' : '1';
    Position* p = nullptr;
    for (auto& x : out)
      if (x.instrument == d.instrument && x.exchange == d.exchange && x.posiDirection == posi && x.hedge == d.hedge &&
          x.positionDate == date)
        p = &x;
    if (!p) {
      out.emplace_back();
      p = &out.back();
      p->instrument = d.instrument;
      p->exchange = d.exchange;
      p->posiDirection = posi;
      p->hedge = d.hedge;
      p->positionDate = date;
      p->tradingDay = day;
      p->preSettlement = d.lastSettlement;
      p->marginRateByMoney = d.marginRateByMoney;
    }
    double basis = d.today ? d.openPrice : d.lastSettlement;
    if (!d.today) p->ydPosition += d.volume + d.closeVolume;
    p->position += d.volume;
    if (d.today) {
      p->todayPosition += d.volume;
      p->openVolume += d.volume + d.closeVolume;
      p->openAmount += (d.volume + d.closeVolume) * d.openPrice * mult;
    }
    p->closeVolume += d.closeVolume;
    p->closeAmount += d.closeAmount;
    p->positionCost += d.volume * basis * mult;
    p->openCost += d.volume * d.openPrice * mult;
    p->useMargin += d.margin;
    p->preMargin += d.today ? 0 : d.margin;
    p->closeProfit += d.closeProfitByDate;
    p->closeProfitByDate += d.closeProfitByDate;
    p->closeProfitByTrade += d.closeProfitByTrade;
    p->positionProfit += d.positionProfitByDate;
  }
  // Volumes frozen by working close orders.
  for (auto& p : out) {
    for (auto& rec : orders_) {
      const Order& o = rec.order;
      if (rec.acct != &a || !Active(o.status) || o.offset == '0' || o.instrument != p.instrument || o.hedge != p.hedge)
        continue;
      if (p.posiDirection == '2' && o.direction == '1') p.shortFrozen += o.volumeTotal;
      if (p.posiDirection == '3' && o.direction == '0') p.longFrozen += o.volumeTotal;
    }
  }
  return out;
}

Funds Engine::FundsOf(const Account& a) const {
  Funds f = a.funds;
  f.brokerId = a.brokerId;
  f.accountId = a.investorId;
  f.tradingDay = TradingDayLocked();
  f.currMargin = 0;
  f.positionProfit = 0;
  for (auto& d : DetailsOf(a, "")) {
    f.currMargin += d.margin;
    f.positionProfit += d.positionProfitByDate;
  }
  f.frozenMargin = 0;
  f.frozenCommission = 0;
  for (auto& rec : orders_) {
    const Order& o = rec.order;
    if (rec.acct != &a || !Active(o.status) || o.offset != '0') continue;
    const Instrument* inst = InstrumentLocked(o.instrument, o.exchange);
    if (!inst) continue;
    f.frozenMargin += MarginPerLot(*inst, o.direction, o.hedge, o.limitPrice) * o.volumeTotal;
    f.frozenCommission += CommissionOf(*inst, '0', false, o.volumeTotal, o.limitPrice);
  }
  f.frozenCash = f.frozenMargin + f.frozenCommission;
  f.balance = f.preBalance - f.withdraw + f.deposit + f.closeProfit + f.positionProfit - f.commission;
  f.available = f.balance - f.currMargin - f.frozenMargin - f.frozenCommission;
  f.withdrawQuota = std::max(0.0, f.available);
  f.risk = f.balance > 0 ? f.currMargin / f.balance : 0;
  return f;
}

std::vector<SettlementPiece> Engine::SettlementOf(const Account& a, const std::string& day) const {
  std::vector<SettlementPiece> out;
  if (a.settlementText.empty()) return out;
  if (!day.empty() && day != a.settlementDay) return out;
  for (std::size_t pos = 0, seq = 1; pos < a.settlementText.size(); pos += 500, ++seq) {
    SettlementPiece p;
    p.tradingDay = a.settlementDay;
    p.brokerId = a.brokerId;
    p.investorId = a.investorId;
    p.sequenceNo = static_cast<int>(seq);
    p.content = a.settlementText.substr(pos, 500);
    out.push_back(std::move(p));
  }
  return out;
}

Confirmation Engine::ConfirmationOf(const Account& a) const {
  Confirmation c;
  c.brokerId = a.brokerId;
  c.investorId = a.investorId;
  c.confirmDate = a.confirmDate;
  c.confirmTime = a.confirmTime;
  return c;
}

std::vector<MarginRate> Engine::MarginRatesOf(const std::string& instrument, char hedge) const {
  std::vector<MarginRate> out;
  auto hedgeOk = [&](const MarginRate& r) { return hedge == 0 || r.hedge == hedge; };
  if (instrument.empty()) {
    for (auto& r : marginRates_)
      if (hedgeOk(r)) out.push_back(r);
    return out;
  }
  const Instrument* inst = InstrumentLocked(instrument);
  for (auto& r : marginRates_)
    if (r.id == instrument && hedgeOk(r)) out.push_back(r);
  if (out.empty() && inst) {
    for (auto& r : marginRates_)
      if (r.id == inst->product && hedgeOk(r)) out.push_back(r);
  }
  if (out.empty() && inst) {
    MarginRate r;
    r.id = inst->id;
    r.hedge = hedge ? hedge : '1';
    r.longByMoney = inst->longMarginRatio;
    r.shortByMoney = inst->shortMarginRatio;
    out.push_back(r);
  }
  return out;
}

std::vector<CommissionRate> Engine::CommissionRatesOf(const std::string& instrument) const {
  std::vector<CommissionRate> out;
  if (instrument.empty()) return commissionRates_;
  for (auto& r : commissionRates_)
    if (r.id == instrument) out.push_back(r);
  if (out.empty()) {
    if (const Instrument* inst = InstrumentLocked(instrument))
      for (auto& r : commissionRates_)
        if (r.id == inst->product) out.push_back(r);
  }
  return out;
}

std::vector<Investor> Engine::InvestorsOf(const Account& a) const {
  std::vector<Investor> out;
  for (auto& i : investors_)
    if (i.brokerId == a.brokerId && i.investorId == a.investorId) out.push_back(i);
  if (out.empty()) {
    Investor i;
    i.investorId = a.investorId;
    i.brokerId = a.brokerId;
    i.groupId = a.investorId;
    i.name = a.name;
    out.push_back(i);
  }
  return out;
}

std::vector<TradingCode> Engine::TradingCodesOf(const Account& a, const std::string& exchange) const {
  std::vector<TradingCode> out;
  for (auto& e : exchanges_) {
    if (!exchange.empty() && e.id != exchange) continue;
    TradingCode c;
    c.investorId = a.investorId;
    c.brokerId = a.brokerId;
    c.exchange = e.id;
    auto it = a.clientIds.find(e.id);
    c.clientId = it != a.clientIds.end() ? it->second : a.investorId;
    out.push_back(c);
  }
  return out;
}

std::vector<TradingAlgo> Engine::TradingAlgosOf(const std::string& exchange, const std::string& instrument) const {
  std::vector<TradingAlgo> out;
  for (auto& g : algos_)
    if ((exchange.empty() || g.exchange == exchange) && (instrument.empty() || g.instrument == instrument))
      out.push_back(g);
  return out;
}

MaxOrderVolume Engine::MaxVolumeOf(const Account& a, const MaxOrderVolume& q) const {
  MaxOrderVolume r = q;
  r.maxVolume = 0;
  const Instrument* inst = InstrumentLocked(q.instrument);
  if (!inst) return r;
  if (q.offset == '0') {
    const Market& m = *markets_.at(KeyOf(*inst));
    double price = m.q.last != kNoPrice ? m.q.last : inst->preSettlement;
    double perLot = MarginPerLot(*inst, q.direction, q.hedge, price) + CommissionOf(*inst, '0', false, 1, price);
    double avail = FundsOf(a).available;
    int v = perLot > 0 ? static_cast<int>(std::floor(avail / perLot)) : inst->maxLimitVolume;
    r.maxVolume = std::clamp(v, 0, inst->maxLimitVolume);
  } else {
    r.maxVolume = Closable(a, *inst, q.direction, q.hedge, q.offset);
  }
  return r;
}

}  // namespace simbroker

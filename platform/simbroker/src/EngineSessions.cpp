// The engine's sessions with the fronts: attach and detach, the checks and
// rules every request passes, login, logout, confirmation and subscriptions.
#include "EngineParts.h"

#include "Texts.h"

namespace simbroker {

using namespace detail;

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
  // The slot is set by now, so code that runs on this call can already find its connection there.
  sink->OnConnected();
}

// The caller's pointer may outlive this, so the object is marked dead as well as taken off the
// list: Begin then answers -1, and the null sink_ keeps Subscribe from sending quotes. A second
// call changes nothing more.
void Engine::Detach(const std::shared_ptr<Connection>& conn) {
  if (!conn) return;
  std::lock_guard<std::mutex> lock(mu_);
  conn->detached_ = true;
  conn->sink_ = nullptr;
  conn->connected_ = false;
  conn->account_ = nullptr;
  // A lost session's held answers are never delivered.
  if (!conn->held_.empty()) conn->held_.clear();
  if (conn->holding_) conn->holding_ = false;  // what follows is posted as it comes
  conns_.erase(std::remove(conns_.begin(), conns_.end(), conn), conns_.end());
}

// Checks one request and logs it, whatever the outcome. A non-zero code refuses the request: -1
// without a connection, -2 for too many pending queries, -3 for too many in one second, or a
// rule's own number. With code 0 the request is taken, though v.error may still be set.
Verdict Engine::Begin(Held& held, Connection& conn, Req kind, int requestId, const void* record,
                      std::size_t size, const std::string& instrument, bool needsLogin) {
  // The lock leaves through held, so the caller still has it when it goes on to Login, Confirm or
  // Subscribe.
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
    // The first matching rule wins, and a match uses it up even if a limit below refuses the
    // request. With times 2 it serves two requests and is then erased; with 0 it stays. v.rule is
    // copied before the erase, which leaves r dangling.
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
      // The count belongs to one clock second. With maxPerSecond 2, a third query in that second
      // gets -3 and is not counted; the next second starts from 0.
      if (sec != conn.rateSecond_) {
        conn.rateSecond_ = sec;
        conn.rateCount_ = 0;
      }
      if (conn.rateCount_ >= options_.maxPerSecond)
        v.code = -3;
      else
        ++conn.rateCount_;
    }
    // A missing login outranks the rule's error. For OrderInsert that error is left in v.rule
    // alone.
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
  // Queries that carry an error count as pending too, since their code is 0.
  if (v.code == 0 && IsQuery(kind)) ++conn.pending_;
  return v;
}

Error Engine::Login(Held&, Connection& conn, const std::string& brokerId, const std::string& userId,
                    const std::string& password, LoginResult* out) {
  if (conn.account_) return MakeError(kErrAlreadyLoggedIn);
  Account* found = nullptr;
  for (auto& a : accounts_)
    if (a.brokerId == brokerId && a.userId == userId) found = &a;
  // An unknown user and a wrong password give the same error, and neither uses up a session
  // number.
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

// The date is the trading day, but the time is the local clock's. Both are kept on the account, so
// they outlast this session. Without a login nothing is stored.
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
        // A copy is stamped, so the market's own quote keeps its fields. Subscribing again adds no
        // second key but sends the quote again.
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

}  // namespace simbroker

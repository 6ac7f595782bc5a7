// The engine's market data: the quotes it makes up or is given, their steps,
// their pushes to subscribers and the driver thread that moves them.
#include "EngineParts.h"

#include "Texts.h"

namespace simbroker {

using namespace detail;

// ---------------------------------------------------------------- market

void Engine::InitMarket(const Instrument& inst, Market& m) {
  double tick = inst.tick;
  std::int64_t pre = ToTicks(inst.preSettlement, tick);
  // Limits and last price are kept as whole numbers of ticks, so steps add no rounding errors.
  // Without given limits they lie 10 percent around the previous settlement, rounded inwards: 3333
  // with tick 1 gives 3666 and 3000. The 1e-9 keeps a product that falls just beside a whole tick
  // from losing that tick.
  m.upper = inst.upperLimit > 0 ? ToTicks(inst.upperLimit, tick)
                                : static_cast<std::int64_t>(std::floor(inst.preSettlement * 1.1 / tick + 1e-9));
  m.lower = inst.lowerLimit > 0 ? ToTicks(inst.lowerLimit, tick)
                                : static_cast<std::int64_t>(std::ceil(inst.preSettlement * 0.9 / tick - 1e-9));
  // Prices stay at one tick or more, and upper is lifted to lower if need be, because std::clamp
  // requires ordered bounds here and in StepMarket.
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
  // The five levels lie one tick apart on both sides of the last price, with volumes 10, 15, 20,
  // 25 and 30. A level beyond a limit has kNoPrice and no volume, so at the upper limit there is
  // no ask and a buy finds nothing to match.
  for (int i = 0; i < 5; ++i) {
    std::int64_t b = m.last - 1 - i, a = m.last + 1 + i;
    q.bid[i] = b >= m.lower ? static_cast<double>(b) * tick : kNoPrice;
    q.bidVolume[i] = b >= m.lower ? 10 + 5 * i : 0;
    q.ask[i] = a <= m.upper ? static_cast<double>(a) * tick : kNoPrice;
    q.askVolume[i] = a <= m.upper ? 10 + 5 * i : 0;
  }
  // A negative time tells Poll that no step is scheduled yet.
  m.nextStep = -1;
}

void Engine::StepMarket(const Instrument& inst, Market& m) {
  // The generator's state belongs to the engine and is shared by all instruments, so the quotes
  // depend on the order in which instruments step. The caller must hold mu_.
  auto next = [this]() {
    // splitmix64
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  double tick = inst.tick;
  // The remainder 0 to 4 less 2 moves the price by -2 to +2 ticks, and the clamp holds it at a
  // limit.
  std::int64_t delta = static_cast<std::int64_t>(next() % 5) - 2;
  m.last = std::clamp(m.last + delta, m.lower, m.upper);
  Quote& q = m.q;
  q.last = static_cast<double>(m.last) * tick;
  int dv = 1 + static_cast<int>(next() % 20);
  q.volume += dv;
  q.turnover += dv * q.last * inst.multiple;
  // Open interest grows by 0 up to the volume just traded, and no step lowers it.
  q.openInterest += static_cast<double>(next() % (dv + 1));
  // kNoPrice marks a missing price and is tested first, since comparing with it as a number would
  // say nothing about the market.
  if (q.high == kNoPrice || q.last > q.high) q.high = q.last;
  if (q.low == kNoPrice || q.last < q.low) q.low = q.last;
  if (q.open == kNoPrice) q.open = q.last;
  // Dividing by the multiple turns turnover back into a price: 10 lots at 100 and 30 at 104 with
  // multiple 10 give 41200 / 400 = 103.
  q.average = q.volume > 0 ? q.turnover / (static_cast<double>(q.volume) * inst.multiple) : kNoPrice;
  for (int i = 0; i < 5; ++i) {
    std::int64_t b = m.last - 1 - i, a = m.last + 1 + i;
    q.bid[i] = b >= m.lower ? static_cast<double>(b) * tick : kNoPrice;
    // A level beyond the limit draws no random number, so near a limit a step uses fewer draws.
    q.bidVolume[i] = b >= m.lower ? 1 + static_cast<int>(next() % 50) : 0;
    q.ask[i] = a <= m.upper ? static_cast<double>(a) * tick : kNoPrice;
    q.askVolume[i] = a <= m.upper ? 1 + static_cast<int>(next() % 50) : 0;
  }
}

// Stamps a copy with the day and time and hands it to the connected subscribers; the stored quote
// keeps its own stamps. The sinks are called while the caller holds mu_, so a sink must not call
// back into a method that locks it on the same thread.
void Engine::PushMarket(const Instrument& inst, const Quote& quote) {
  Quote q = quote;
  q.tradingDay = TradingDayLocked();
  q.actionDay = LocalDateText();
  q.updateTime = ExchangeTime(inst.exchange);
  // The second remainder keeps the value within 0 to 999 even for a negative clock: -1 becomes
  // 999.
  q.updateMillisec = static_cast<int>(((wincompat::NowMilliseconds() % 1000) + 1000) % 1000);
  std::string key = KeyOf(inst);
  for (auto& c : conns_) {
    if (!c->sink_ || !c->connected_ || !c->subs_.count(key)) continue;
    c->sink_->OnQuote(q);
  }
}

// Sends an edited copy of the quote without touching the market or matching orders, so the next
// regular quote knows nothing of the edit. False means the instrument was not found.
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
  // The edit comes after the stamps, so it can replace them, and after the key, so changing the
  // instrument's name does not change who receives the quote.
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
  // The tick count follows the price set here so that later steps go on from it; StepMarket then
  // clamps it back within the limits.
  m.last = ToTicks(last, tick);
  q.last = last;
  if (q.high == kNoPrice || last > q.high) q.high = last;
  if (q.low == kNoPrice || last < q.low) q.low = last;
  for (int i = 0; i < 5; ++i) {
    // The given prices are the best level and the others step away from it: a bid of 100 with tick
    // 0.5 gives 100, 99.5, 99, 98.5 and 98. kNoPrice empties that side of the book.
    q.bid[i] = bid == kNoPrice ? kNoPrice : bid - i * tick;
    q.bidVolume[i] = bid == kNoPrice ? 0 : 10;
    q.ask[i] = ask == kNoPrice ? kNoPrice : ask + i * tick;
    q.askVolume[i] = ask == kNoPrice ? 0 : 10;
  }
  // The quote goes out before the matching, so subscribers see the price before the fills it
  // causes.
  PushMarket(*inst, q);
  MatchInstrument(*inst);
  return true;
}

// Fills the resting orders that the current best prices reach, in the order of their insertion and
// for their whole remaining volume, whatever volume the book shows. Scripted orders are passed
// over because their rule decides their fills.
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
      // A resting limit order trades at its own price: a buy at 101 fills at 101 when the ask
      // falls to 100. InsertOrder instead gives a new order the better quote. A fill of 0 means no
      // match.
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
    // The first poll of an instrument only sets the time of its first step.
    if (m.nextStep < 0) {
      m.nextStep = now + step;
      continue;
    }
    if (now < m.nextStep) continue;
    // A late poll catches up with at most 5 steps, but the schedule moves past all that were due,
    // so a long pause causes no burst. With step 100, next step 1000 and now 1730, 8 are due, 5
    // run and the next falls at 1800.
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
  // A second start while the driver exists does nothing, so the first interval stays in force.
  if (driver_.joinable()) return;
  driverStop_ = false;
  driver_ = std::thread([this, intervalMs] {
    std::unique_lock<std::mutex> lk(driverMu_);
    while (!driverStop_) {
      driverCv_.wait_for(lk, std::chrono::milliseconds(std::max(1, intervalMs)), [this] { return driverStop_; });
      if (driverStop_) break;
      // Poll runs without driverMu_, so StopDriver can set its flag meanwhile and the thread does
      // not hold this lock while it waits for mu_.
      lk.unlock();
      Poll();
      lk.lock();
    }
  });
}

// Returns once a running Poll has ended; a call without a driver does nothing. It must not run on
// the driver thread itself, for instance from a sink's callback, as a thread cannot join itself.
void Engine::StopDriver() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(driverMu_);
    driverStop_ = true;
    // The thread is moved out under the lock and joined after it is released: it needs driverMu_
    // to see the flag, so joining inside would block for good. The emptied driver_ lets
    // StartDriver start again.
    t = std::move(driver_);
  }
  driverCv_.notify_all();
  if (t.joinable()) t.join();
}

}  // namespace simbroker

// The engine's orders: the checks of an insert, margins and fees, rejects,
// the matching against the market, fills and cancels, and their returns.
#include "EngineParts.h"

#include "Texts.h"

namespace simbroker {

using namespace detail;

// ---------------------------------------------------------------- orders

namespace {

// What a new order takes from its insert as it was sent.
void TakeInsert(Order& o, const OrderInput& in) {
  // Instrument and exchange are left to the callers: InsertOrder takes them from the instrument it
  // found, RejectInsert keeps the name as it was sent.
  o.brokerId = in.brokerId;
  o.investorId = in.investorId;
  o.orderRef = in.orderRef;
  o.userId = in.userId;
  o.priceType = in.priceType;
  o.direction = in.direction;
  o.offset = in.offset;
  o.hedge = in.hedge;
  o.limitPrice = in.limitPrice;
  o.volumeTotalOriginal = in.volume;
  // This is the untraded rest, which ApplyFill counts down; volumeTotalOriginal keeps the volume
  // ordered.
  o.volumeTotal = in.volume;
  o.timeCondition = in.timeCondition;
  o.gtdDate = in.gtdDate;
  o.volumeCondition = in.volumeCondition;
  o.minVolume = in.minVolume;
  o.contingentCondition = in.contingentCondition;
  o.stopPrice = in.stopPrice;
  o.forceCloseReason = in.forceCloseReason;
  o.requestId = in.requestId;
}

}  // namespace

// A new order's day, times, session and sequence numbers.
void Engine::StampNewOrder(Order& o, const Connection& conn) {
  o.tradingDay = TradingDayLocked();
  o.insertDate = LocalDateText();
  o.insertTime = o.updateTime = LocalTimeText();
  // Front and session, together with the order reference, let CancelOrder find the order again.
  o.frontId = conn.frontId_;
  o.sessionId = conn.sessionId_;
  // Both fields take the same number, and the counter moves on with the second. Trades draw from
  // the same counter.
  o.brokerOrderSeq = nextSequence_;
  o.sequenceNo = nextSequence_++;
}

// Gives the margin of one lot as a share of its value plus a fixed amount. Rows for the instrument
// go before rows for its product, and without either the instrument's own ratios apply. At price
// 4000, multiple 10 and a ratio of 0.1 with no fixed amount, a lot needs 4000.
double Engine::MarginPerLot(const Instrument& inst, char direction, char hedge, double price) const {
  const MarginRate* rate = nullptr;
  // A row with hedge 0 fits any hedge flag. The loop does not stop at a match, so the last fitting
  // row wins.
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

// Charges a share of the traded value plus an amount per lot, by the instrument's rate or else its
// product's. Three lots at 4000 with multiple 10, at 0.0001 by money and 1 by volume, cost 12 + 3
// = 15. A volume of 0 costs nothing, which ApplyFill relies on.
double Engine::CommissionOf(const Instrument& inst, char offset, bool closeToday, int volume, double price) const {
  const CommissionRate* rate = nullptr;
  for (auto& r : commissionRates_)
    if (r.id == inst.id) rate = &r;
  if (!rate)
    for (auto& r : commissionRates_)
      if (r.id == inst.product) rate = &r;
  if (!rate) return 0;
  double money = price * inst.multiple * volume;
  // An open is decided before closeToday is looked at, so that flag has no effect on opens.
  if (offset == '0') return money * rate->openByMoney + volume * rate->openByVolume;
  if (closeToday) return money * rate->closeTodayByMoney + volume * rate->closeTodayByVolume;
  return money * rate->closeByMoney + volume * rate->closeByVolume;
}

namespace {

// A position's queue of working closes: the account, the instrument and
// the side and hedge flag of its closes.
std::string CloseQueueKey(const Account& a, const Instrument& inst, char direction, char hedge) {
  // The account's address makes the key unique to it, so an account must stay at its address while
  // one of its queues exists. The direction in the key is that of the close, not of the position
  // held.
  char account[32];
  std::snprintf(account, sizeof account, "%p|", static_cast<const void*>(&a));
  return account + inst.exchange + "." + inst.id + "|" + direction + hedge;
}

}  // namespace

// The lots of each kind of the position that a close with this side takes
// from (the other side's).
closerule::Lots Engine::LotsOf(const Account& a, const Instrument& inst, char direction, char hedge) const {
  const char held = direction == '0' ? '1' : '0';  // a buy closes shorts
  closerule::Lots lots;
  // Sums what is left of each lot, including the lots that working closes already hold; FreeLots
  // takes those off.
  for (auto& [acct, d] : details_)
    if (acct == &a && d.instrument == inst.id && d.exchange == inst.exchange && d.direction == held &&
        d.hedge == hedge)
      (d.today ? lots.today : lots.earlier) += d.volume;
  return lots;
}

closerule::Queue& Engine::QueueOf(const Account& a, const Instrument& inst, char direction, char hedge) {
  // try_emplace builds a queue for the exchange only if the key is new, so a working queue is kept
  // as it is.
  return closeQueues_.try_emplace(CloseQueueKey(a, inst, direction, hedge), inst.exchange).first->second;
}

const closerule::Queue* Engine::FindQueue(const Account& a, const Instrument& inst, char direction,
                                          char hedge) const {
  // Looks without creating, so the const queries leave no empty queues behind.
  auto it = closeQueues_.find(CloseQueueKey(a, inst, direction, hedge));
  return it == closeQueues_.end() ? nullptr : &it->second;
}

// Brings the close's queue in line with the order: a working order keeps its untraded rest there,
// any other gives up its place. Callers must set status and volumeTotal first, since both are read
// here.
void Engine::FollowClose(const OrderRec& rec) {
  const Order& o = rec.order;
  if (rec.queueId == 0) return;
  const Instrument* inst = InstrumentLocked(o.instrument, o.exchange);
  if (!inst) return;
  auto it = closeQueues_.find(CloseQueueKey(*rec.acct, *inst, o.direction, o.hedge));
  if (it == closeQueues_.end()) return;
  if (Active(o.status) && o.volumeTotal > 0) {
    it->second.SetRemaining(rec.queueId, o.volumeTotal);
  } else {
    it->second.Remove(rec.queueId);
  }
  // An emptied queue is dropped, so a pointer from FindQueue must not be used after this call.
  if (it->second.Empty()) closeQueues_.erase(it);
}

// The lots of each kind that a close with this side could take: those of
// the position it closes that no working close holds.
closerule::Lots Engine::FreeLots(const Account& a, const Instrument& inst, char direction, char hedge) const {
  const closerule::Lots lots = LotsOf(a, inst, direction, hedge);
  const closerule::Queue* queue = FindQueue(a, inst, direction, hedge);
  // Without a queue no working close holds anything, and the whole position is free.
  return queue ? queue->Free(lots) : lots;
}

// The volume a close of this side and offset may still take: the free lots
// of the kinds its offset takes.
int Engine::Closable(const Account& a, const Instrument& inst, char direction, char hedge, char offset) const {
  return closerule::Count(closerule::StepsOf(inst.exchange, offset), FreeLots(a, inst, direction, hedge));
}

// Checks an insert from the cheapest question to the dearest and returns the first error, changing
// nothing in the engine. The connection must have an account. The caller may use inst once no
// error comes back. It runs before the order is recorded, so the order's own freeze is not counted
// against it.
Error Engine::CheckOrder(Connection& conn, const OrderInput& in, const Instrument*& inst) {
  Account& a = *conn.account_;
  if (in.brokerId != a.brokerId || in.investorId != a.investorId) return MakeError(kErrAccountMismatch);
  // References are unique within a connection; an empty one passes, as InsertOrder then makes one
  // up.
  if (!in.orderRef.empty() && conn.usedRefs_.count(in.orderRef)) return MakeError(kErrDuplicateRef);
  if (Error wrong = CheckInsertExchange(in)) return wrong;
  // Without an exchange the same name may fit several instruments, and the order is refused rather
  // than sent to one of them by chance.
  auto found = FindInstruments(in.instrument, in.exchange);
  if (in.instrument.empty() || found.empty()) return MakeError(kErrNoInstrument);
  if (found.size() > 1) return MakeError(kErrAmbiguousInstrument);
  inst = found.front();
  if (!in.onlyExchange.empty() && !closerule::SameExchange(inst->exchange, in.onlyExchange))
    return MakeError(kErrNoInstrument);
  if (in.badPriceText) return MakeError(kErrBadPriceText);
  bool market = in.priceType == '1';
  int minV = market ? inst->minMarketVolume : inst->minLimitVolume;
  int maxV = market ? inst->maxMarketVolume : inst->maxLimitVolume;
  // A maximum of 0 means no upper bound, while a volume of 0 or less fails whatever the minimum
  // is.
  if (in.volume <= 0 || in.volume < minV || (maxV > 0 && in.volume > maxV)) return MakeError(kErrBadVolume);
  const Market* m = markets_.at(KeyOf(*inst)).get();
  double price = in.limitPrice;
  if (!market) {
    // kNoPrice is a marker, not a price, and infinities and NaN are stopped here before they reach
    // the grid and limit tests.
    if (!std::isfinite(price) || price <= 0 || price == kNoPrice) return MakeError(kErrBadPrice);
    if (!OnGrid(price, inst->tick)) return MakeError(kErrPriceTick);
    if (price > m->q.upperLimit + 1e-9 || price < m->q.lowerLimit - 1e-9) return MakeError(kErrPriceLimit);
  } else {
    // A market order has no price of its own, so its money is reckoned at the limit on its side:
    // the upper one for a buy, the lower one for a sell.
    price = in.direction == '0' ? m->q.upperLimit : m->q.lowerLimit;
  }
  if (in.offset == '0') {
    // Three lots with a margin of 4000 each and a fee of 15 need 12015. Available money already
    // excludes what other working orders freeze, and the small tolerance lets an order through
    // that uses it up exactly.
    double need = MarginPerLot(*inst, in.direction, in.hedge, price) * in.volume +
                  CommissionOf(*inst, '0', false, in.volume, price);
    if (need > FundsOf(a).available + 1e-6) return MakeError(kErrNoMoney);
  } else if (in.offset == '1' || in.offset == '2' || in.offset == '3' || in.offset == '4') {
    // Free lots are counted, not held ones: with 5 lots and a working close for 3, another close
    // for 3 finds 2 free and fails. This keeps two closes from claiming the same lots.
    if (Closable(a, *inst, in.direction, in.hedge, in.offset) < in.volume) return MakeError(kErrNoPosition);
  } else {
    return MakeError(kErrBadOffset);
  }
  return {};
}

// Refuses an insert in one of two ways. Return records a rejected order and sends it to the
// account's sessions like any other; otherwise, or without an account, the sending connection
// alone gets an insert error and nothing is recorded.
void Engine::RejectInsert(Connection& conn, const OrderInput& in, const Error& err, ::simbroker::Reject style) {
  if (style == Reject::Return && conn.account_) {
    orders_.emplace_back();
    OrderRec& rec = orders_.back();
    rec.acct = conn.account_;
    rec.scripted = true;
    Order& o = rec.order;
    TakeInsert(o, in);
    // The name stays as it was sent, because the reason for the reject may be that no such
    // instrument exists; the exchange is filled in only if one is found.
    o.instrument = in.instrument;
    if (const Instrument* inst = InstrumentLocked(in.instrument, in.exchange)) o.exchange = inst->exchange;
    o.exchangeInstId = in.instrument;
    StampNewOrder(o, conn);
    // Submit status '4' marks the reject: PlaceOrder and CancelOrder both test for it.
    o.submitStatus = '4';
    o.status = '5';
    o.statusMsg = err.msg;
    // A recorded reject uses up its reference, whereas one answered as an error leaves it free for
    // another try.
    if (!in.orderRef.empty()) conn.usedRefs_.insert(in.orderRef);
    SendOrderReturn(rec);
    return;
  }
  if (conn.sink_) conn.sink_->OnInsertError(in, err, in.requestId);
}

// Sends the order's present state to every connected session of its account, not just the one that
// inserted it. The sequence grows with each call, even if nobody is connected to receive it.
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

// Takes an insert from verdict to first fills. A verdict's error is answered at once; then a rule
// may reject or swallow the insert, and only what passes both goes through CheckOrder and is
// recorded. The caller holds the engine's lock and passes it as Held.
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
  // A silent rule drops the insert without a reply, a record or a used reference.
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
  // With scripted fills the order is marked, so that MatchInstrument leaves any rest of it alone.
  rec.scripted = rule && !rule->fills.empty();
  Order& o = rec.order;
  TakeInsert(o, input);
  o.instrument = inst->id;
  o.exchange = inst->exchange;
  o.exchangeInstId = inst->exchangeInstId;
  if (o.orderRef.empty()) {
    char buf[24];
    // The made-up reference is the next number in 12 digits: after 41 comes 000000000042.
    std::snprintf(buf, sizeof buf, "%012lld", static_cast<long long>(a.maxOrderRef + 1));
    o.orderRef = buf;
  }
  conn.usedRefs_.insert(o.orderRef);
  // Text that does not start with a number counts as 0 and so leaves the highest reference as it
  // is.
  long long refValue = std::atoll(o.orderRef.c_str());
  if (refValue > a.maxOrderRef) a.maxOrderRef = refValue;
  o.isAutoSuspend = input.isAutoSuspend;
  o.businessUnit = input.businessUnit;
  o.userForceClose = input.userForceClose;
  o.isSwapOrder = input.isSwapOrder;
  char local[24];
  std::snprintf(local, sizeof local, "%12d", nextLocalId_++);
  o.orderLocalId = local;
  auto code = a.clientIds.find(inst->exchange);
  o.clientId = code != a.clientIds.end() ? code->second : a.investorId;
  o.participantId = a.brokerId;
  StampNewOrder(o, conn);
  // A close holds its lots from now on: it queues behind the working closes
  // of its position.
  if (o.offset != '0') {
    // The sequence number serves as the place in the queue. FollowClose reads 0 as an order
    // without a queue, so a close must have a number other than 0.
    rec.queueId = static_cast<std::uint64_t>(o.sequenceNo);
    QueueOf(a, *inst, o.direction, o.hedge).Add(rec.queueId, o.offset, o.volumeTotal);
  }
  o.submitStatus = '0';
  o.status = 'a';
  o.statusMsg = texts::kSubmitted;
  // The first return goes out before the order has an orderSysId; the second, after acceptance,
  // carries it. Clients thus see submitted, then queued, then any fills.
  SendOrderReturn(rec);
  // The exchange accepts it.
  o.orderSysId = std::to_string(nextSysId_++);
  o.submitStatus = '3';
  o.status = '3';
  o.statusMsg = texts::kQueued;
  SendOrderReturn(rec);

  if (rule && !rule->fills.empty()) {
    // A rule price of 0 means the order's own limit price.
    double price = rule->fillPrice != 0 ? rule->fillPrice : o.limitPrice;
    bool first = rule->tradeFirst || options_.tradeBeforeOrder;
    for (int part : rule->fills) {
      if (o.volumeTotal <= 0) break;
      // `o` may move when the deque grows? No: fills add no orders.
      ApplyFill(rec, std::min(part, o.volumeTotal), price, first);
    }
    // A scripted order ends here, without automatic matching or the cancel below; an untraded rest
    // goes on working.
    return;
  }
  if (options_.autoMatch) {
    const Market& m = *MarketOf(*inst);
    double fill = 0;
    if (o.direction == '0') {
      double ask = m.q.ask[0];
      // A new order takes the quote when that is better than its limit: a buy at 101 against an
      // ask of 100 trades at 100, and for its whole volume.
      if (ask != kNoPrice && (o.priceType == '1' || o.limitPrice + 1e-9 >= ask)) fill = ask;
    } else {
      double bid = m.q.bid[0];
      if (bid != kNoPrice && (o.priceType == '1' || o.limitPrice - 1e-9 <= bid)) fill = bid;
    }
    if (fill != 0) ApplyFill(rec, o.volumeTotal, fill, options_.tradeBeforeOrder);
  }
  // Immediate-or-cancel orders do not rest.
  if ((o.timeCondition == '1' || o.priceType == '1') && !Finished(o.status)) {
    // Without a match, or with autoMatch off, such an order is canceled right after its queued
    // return.
    o.status = '5';
    o.submitStatus = '3';
    o.cancelTime = o.updateTime = LocalTimeText();
    o.statusMsg = texts::kCanceled;
    // The lots are let go before the return is sent, so they are free again by the time a session
    // hears of the cancel.
    FollowClose(rec);
    SendOrderReturn(rec);
  }
}

// Places an order for an account from outside any client session and tells whether it was
// accepted. An order canceled at once for want of a match still counts as accepted.
bool Engine::PlaceOrder(const std::string& brokerId, const std::string& investorId, OrderInput input) {
  Held held(mu_);
  Account* a = FindAccountLocked(brokerId, investorId);
  if (!a) return false;
  if (!outside_) {
    // A session of its own on a front no API object uses.
    outside_ = std::make_unique<Connection>(Api::CtpTrader, nullptr, "outside", 0);
    outside_->sessionId_ = options_.firstSessionId + nextSession_++;
  }
  // The one outside connection serves all accounts in turn, so its account is set anew for each
  // order. It has no sink, so an insert error sent to it goes nowhere.
  outside_->account_ = a;
  outside_->connected_ = true;
  input.brokerId = a->brokerId;
  input.investorId = a->investorId;
  // InsertOrder returns nothing, so the outcome is read from orders_: no new entry means it was
  // refused without a record, and a new one with submit status '4' was recorded as a reject.
  const std::size_t before = orders_.size();
  InsertOrder(held, *outside_, input, Verdict{});
  return orders_.size() > before && orders_.back().order.submitStatus != '4';
}

// Trades part or all of an order: it makes the trade, opens a lot or closes held ones, books fee
// and profit, moves the order on and sends both returns. The volume is cut to the untraded rest;
// nothing happens if none is left or the instrument is unknown.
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

  int closedToday = 0;  // lots of today's that this fill closed: at the close-today rate
  double mult = inst->multiple;
  if (o.offset == '0') {
    // An open adds a lot of its own for each fill and merges none, since each keeps its open price
    // and trade id.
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
    // The lots the close holds; beyond them (none for a close the engine
    // accepted) those free, by the rule.
    const closerule::Lots lots = LotsOf(a, *inst, o.direction, o.hedge);
    const closerule::Queue* queue = FindQueue(a, *inst, o.direction, o.hedge);
    // The plan must be made before volumeTotal and the queue change, as it rests on the place this
    // close still holds. It says how many of today's and of earlier lots to take.
    closerule::Lots plan = queue ? queue->Plan(rec.queueId, o.offset, volume, lots)
                                 : closerule::Take(closerule::StepsOf(inst->exchange, o.offset), volume, lots);
    // One pass, newest first within each kind.
    const char held = o.direction == '0' ? '1' : '0';
    for (auto it = details_.rbegin(); it != details_.rend() && plan.Total() > 0; ++it) {
      auto& [acct, d] = *it;
      // The reference counts down the plan itself, so the loop ends once both kinds are served.
      int& want = d.today ? plan.today : plan.earlier;
      if (want <= 0 || acct != &a || d.instrument != inst->id || d.exchange != inst->exchange ||
          d.direction != held || d.hedge != o.hedge || d.volume <= 0)
        continue;
      int v = std::min(want, d.volume);
      // The sign follows the lot held, not the closing order. Two earlier short lots opened at
      // 120, settled at 110 and bought back at 105 with multiple 10 gain 100 by date and 300 by
      // trade.
      double sign = held == '0' ? 1.0 : -1.0;
      double basis = d.today ? d.openPrice : inst->preSettlement;
      double byDate = (price - basis) * v * mult * sign;
      double byTrade = (price - d.openPrice) * v * mult * sign;
      // The lot stays in the list even at volume 0, carrying its closed volume and profits for the
      // position queries.
      d.volume -= v;
      d.closeVolume += v;
      d.closeAmount += price * v * mult;
      d.closeProfitByDate += byDate;
      d.closeProfitByTrade += byTrade;
      // The account books the profit by date, the same measure FundsOf uses for open positions, so
      // a close moves profit from one sum to the other without a jump in the balance.
      a.funds.closeProfit += byDate;
      if (d.today) closedToday += v;
      want -= v;
    }
  }
  // A fill may close both kinds of lots: of 5 closed with 2 from today, 2 pay the close-today rate
  // and 3 the close rate. For an open closedToday is 0, so the second call charges it all.
  a.funds.commission += CommissionOf(*inst, o.offset, true, closedToday, price) +
                        CommissionOf(*inst, o.offset, false, volume - closedToday, price);

  o.volumeTraded += volume;
  o.volumeTotal -= volume;
  o.status = o.volumeTotal == 0 ? '0' : '1';
  // This comes after volume and status are set, which it reads, and after the plan is used, as it
  // may drop the queue. It also comes before the returns, so a session hears of the fill when the
  // books already agree.
  FollowClose(rec);
  o.statusMsg = o.volumeTotal == 0 ? texts::kAllTraded : texts::kPartTraded;
  o.updateTime = t.tradeTime;
  trades_.emplace_back(&a, t);
  // Which return goes first is a setting, so clients can be tried with either order.
  if (tradeFirst) {
    SendTradeReturn(a, t);
    SendOrderReturn(rec);
  } else {
    SendOrderReturn(rec);
    SendTradeReturn(a, t);
  }
}

// Finds a working order by its system id or by its reference and cancels the untraded rest. A
// silent rule ignores the request without a reply; failures go to the asking connection only,
// while success is told to all sessions of the account.
void Engine::CancelOrder(Held&, Connection& conn, const ActionInput& in, const Verdict& verdict) {
  if (verdict.error) {
    if (conn.sink_) conn.sink_->OnActionError(in, nullptr, verdict.error, in.requestId);
    return;
  }
  const Rule* rule = verdict.rule ? &*verdict.rule : nullptr;
  if (rule && rule->silent) return;
  Account& a = *conn.account_;
  auto fail = [&](const Order* o, int id) {
    // A rule's error takes the place of the usual one when a cancel fails.
    if (conn.sink_) conn.sink_->OnActionError(in, o, rule && rule->error ? rule->error : MakeError(id), in.requestId);
  };
  if (in.brokerId != a.brokerId || in.investorId != a.investorId) return fail(nullptr, kErrAccountMismatch);
  OrderRec* found = nullptr;
  for (auto& rec : orders_) {
    if (rec.acct != &a) continue;
    const Order& o = rec.order;
    bool bySys = !in.orderSysId.empty() && o.orderSysId == in.orderSysId &&
                 (in.exchange.empty() || closerule::SameExchange(o.exchange, in.exchange));
    // References are unique just within a connection, so front and session must agree too, unless
    // the request allows any session. If several orders fit, the last inserted one is taken.
    bool byRef = !in.orderRef.empty() && o.orderRef == in.orderRef &&
                 (in.refInAnySession || (o.frontId == in.frontId && o.sessionId == in.sessionId));
    if (bySys || byRef) found = &rec;
  }
  if (!found) return fail(nullptr, kErrOrderNotFound);
  Order& o = found->order;
  // A finished or rejected order cannot be canceled again; it is handed back with the error so
  // that the client can see its state.
  if (Finished(o.status) || o.submitStatus == '4') return fail(&o, kErrOrderFinished);
  o.status = '5';
  o.submitStatus = '3';
  o.cancelTime = o.updateTime = LocalTimeText();
  o.statusMsg = texts::kCanceled;
  // With the status already changed, this frees the lots a close was holding; volumeTotal stays as
  // it was and shows how much went untraded.
  FollowClose(*found);
  SendOrderReturn(*found);
}

}  // namespace simbroker

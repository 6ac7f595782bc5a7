// The engine's answers to the queries: orders, trades, positions and their
// details, funds, settlement, rates, investors, codes and volumes of an account.
#include "EngineParts.h"

#include "Texts.h"

namespace simbroker {

using namespace detail;

// ---------------------------------------------------------------- queries

std::vector<Order> Engine::OrdersOf(const Account& a, const std::string& instrument) const {
  // An empty instrument matches every instrument; accounts are compared by address, so the caller
  // must pass the engine's own Account object, not a copy. The orders come back as copies in the
  // order they were inserted, rejected ones recorded by RejectInsert included.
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

// Copies the account's lots and values them at the moment of the call; the stored lots keep their
// old profit and margin fields. Lots closed down to volume 0 stay in the answer, because
// PositionsOf still needs their closed volume and close profit.
std::vector<PositionDetail> Engine::DetailsOf(const Account& a, const std::string& instrument) const {
  std::vector<PositionDetail> out;
  for (auto& [acct, detail] : details_) {
    if (acct != &a || (!instrument.empty() && detail.instrument != instrument)) continue;
    PositionDetail d = detail;
    const Instrument* inst = InstrumentLocked(d.instrument, d.exchange);
    if (inst) {
      auto m = markets_.find(KeyOf(*inst));
      // Without a market the lot is valued at the previous settlement, so an earlier lot then
      // shows no profit by date.
      double last = m != markets_.end() ? m->second->q.last : inst->preSettlement;
      double sign = d.direction == '0' ? 1.0 : -1.0;
      // Today's lots are measured from their open price, earlier ones from the previous
      // settlement. Two long lots from an earlier day, opened at 100, settled at 110 and now at
      // 115 with multiple 10, make 100 by date but 300 by trade.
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

// Folds the valued lots into one row for each instrument, exchange, side, hedge flag and position
// date, then adds what the working closes freeze. Profit and margin are sums of what DetailsOf
// worked out, so both answers agree.
std::vector<Position> Engine::PositionsOf(const Account& a, const std::string& instrument) const {
  std::vector<Position> out;
  auto details = DetailsOf(a, instrument);
  std::string day = TradingDayLocked();
  for (auto& d : details) {
    const Instrument* inst = InstrumentLocked(d.instrument, d.exchange);
    double mult = inst ? inst->multiple : 1;
    char posi = d.direction == '0' ? '2' : '3';
    // Earlier lots get a row of their own, dated '2', on exchanges that keep today's lots apart;
    // elsewhere both kinds share the row dated '1'.
    char date = (closerule::KeepsTodayApart(d.exchange) && !d.today) ? '2' : '1';
    // The row is searched again for each lot, since emplace_back can move the rows and leave a
    // kept pointer dangling.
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
    // Adding back the closed volume keeps this at what was held when the day began: of 5 earlier
    // lots with 2 closed, ydPosition stays 5 while position falls to 3.
    if (!d.today) p->ydPosition += d.volume + d.closeVolume;
    p->position += d.volume;
    if (d.today) {
      p->todayPosition += d.volume;
      // Counts the lots opened today even if they have been closed since, so a lot opened and
      // closed on the same day still shows here and in openAmount.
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
      // A long row is held by sell closes and a short row by buy closes; what counts is the volume
      // still untraded, so a partly filled close freezes its rest.
      if (p.posiDirection == '2' && o.direction == '1') p.shortFrozen += o.volumeTotal;
      if (p.posiDirection == '3' && o.direction == '0') p.longFrozen += o.volumeTotal;
    }
  }
  return out;
}

// Starts from the stored funds, where ApplyFill gathers commission and close profit, and works out
// margin, position profit and frozen amounts anew on each call. CheckOrder and MaxVolumeOf rely on
// this, since available must already reflect the working orders.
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
  // A working order freezes its fee, an open its margin as well; a close
  // freezes at the close-today rate when it closes today's lots only, at the
  // close rate otherwise (as the terminal's book freezes it).
  for (auto& rec : orders_) {
    const Order& o = rec.order;
    if (rec.acct != &a || !Active(o.status)) continue;
    const Instrument* inst = InstrumentLocked(o.instrument, o.exchange);
    if (!inst) continue;
    if (o.offset == '0') f.frozenMargin += MarginPerLot(*inst, o.direction, o.hedge, o.limitPrice) * o.volumeTotal;
    f.frozenCommission += CommissionOf(*inst, o.offset, o.offset == '3', o.volumeTotal, o.limitPrice);
  }
  f.frozenCash = f.frozenMargin + f.frozenCommission;
  // Close and position profit are both by date, so gains already settled into preBalance are not
  // counted twice. With preBalance 100000, close profit 500, position profit 200 and commission 20
  // the balance is 100680; a margin of 30000 with nothing frozen leaves 70680 available.
  f.balance = f.preBalance - f.withdraw + f.deposit + f.closeProfit + f.positionProfit - f.commission;
  f.available = f.balance - f.currMargin - f.frozenMargin - f.frozenCommission;
  f.withdrawQuota = std::max(0.0, f.available);
  // Risk is the margin's share of the balance; a zero or negative balance gives 0 instead of a
  // division that means nothing.
  f.risk = f.balance > 0 ? f.currMargin / f.balance : 0;
  return f;
}

std::vector<SettlementPiece> Engine::SettlementOf(const Account& a, const std::string& day) const {
  std::vector<SettlementPiece> out;
  if (a.settlementText.empty()) return out;
  // One statement is held per account, so another day gets an empty answer, while an empty day
  // asks for whichever is held.
  if (!day.empty() && day != a.settlementDay) return out;
  // The text is cut by bytes into pieces of 500 numbered from 1, and a reader joins them in that
  // order. A text of 1200 bytes gives 500, 500 and 200.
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
  // A hedge of 0 asks for the rates of every hedge flag.
  auto hedgeOk = [&](const MarginRate& r) { return hedge == 0 || r.hedge == hedge; };
  if (instrument.empty()) {
    for (auto& r : marginRates_)
      if (hedgeOk(r)) out.push_back(r);
    return out;
  }
  // Rates are sought in steps: rows under the instrument's own id, then rows under its product,
  // then one row made from the instrument's own ratios. A later step runs only if the earlier ones
  // found nothing, so an own row hides the product's.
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
  // Product rows answer only when the instrument has none of its own. No row is made up here: an
  // empty answer agrees with CommissionOf, which charges nothing without a rate.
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
  // An account without an investor record still gets one answer, built from the account itself.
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
    // The investor id stands in where the account has no code on the exchange, the same choice
    // InsertOrder makes for an order's clientId.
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
    // at() throws for a missing key, so every known instrument must have its entry in markets_.
    const Market& m = *markets_.at(KeyOf(*inst));
    double price = m.q.last != kNoPrice ? m.q.last : inst->preSettlement;
    double perLot = MarginPerLot(*inst, q.direction, q.hedge, price) + CommissionOf(*inst, '0', false, 1, price);
    double avail = FundsOf(a).available;
    // The money left over for opens is divided by margin plus fee of one lot and rounded down:
    // 70680 available at 3020 a lot gives 23. A lot that costs nothing is bounded by the
    // instrument's limit alone.
    int v = perLot > 0 ? static_cast<int>(std::floor(avail / perLot)) : inst->maxLimitVolume;
    // A negative available amount ends as 0. std::clamp needs its bounds in order, so
    // maxLimitVolume must not be negative.
    r.maxVolume = std::clamp(v, 0, inst->maxLimitVolume);
  } else {
    // Closes use the same count that CheckOrder tests, so lots held by other working closes are
    // already taken off.
    r.maxVolume = Closable(a, *inst, q.direction, q.hedge, q.offset);
  }
  return r;
}

}  // namespace simbroker

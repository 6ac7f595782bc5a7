// The working closes of one position (one account's lots of an instrument,
// direction and hedge flag) and the lots each of them holds. One queue for
// the terminal's book and the simulated broker, so that both place every
// fill on the same lots and count the same free lots.
//
// What the closes hold is a function of the position's lots and of the
// closes themselves, in the order the exchange accepted them: each takes,
// in that order, its remaining volume of the lots the closes before it left
// free, kind by kind in the order its offset takes them. A close that ends
// (filled, cancelled) gives back what it held and the closes after it take
// their lots anew; a close rebuilt from an order query holds what it would
// have held had it been followed from its acceptance.
//
// The lots and the closes come from broker answers that need not agree (a
// position answer may already show a fill the order rows do not), so a
// close may want more than its kinds' free lots; it then holds what there
// is, and only a close whose offset takes a second kind goes on to it.
//
// The kinds of one exchange are a preferred kind P (the one a plain close
// takes first: today's on CFFEX, earlier days' elsewhere) and the other, S.
// Each close is of one of three sorts: it takes P alone, P then S (a plain
// close off SHFE and INE), or S alone. With p and s the lots of P and S:
//  - P goes to the closes that take it, in acceptance order: one holds
//    what is left of p past the P-taking volume before it, at most its
//    remaining volume. The first P-taking close whose running sum passes p
//    is the crossing one; those after it hold no P.
//  - A close of P then S wants of S its volume past its P; one that takes
//    S alone wants its volume. S goes to these wants in acceptance order
//    the same way: a close holds what is left of s past the wants before
//    it, at most its own.
//  - Before a close behind the crossing one, the P-then-S closes want their
//    volume less the P they hold, which is p less the P-taking volume
//    before the crossing close when that is one of them, none otherwise.
// So three sums by place (P-taking volume, P-then-S volume, S-alone volume)
// in one Fenwick tree over the places of all closes in acceptance order,
// and a descent of it for the crossing close, answer every question.
//
// Every call takes O(log n) amortised in the closes of the position: the
// places of ended closes are dropped, keeping the order, once they are more
// than the live ones. A close is named by the caller's 64-bit id. Not
// thread-safe: the owner's lock guards it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "closerule/CloseRule.h"

namespace closerule {

class Queue {
 public:
  using Id = std::uint64_t;

  explicit Queue(std::string_view exchange = {})
      : exchange_(exchange), preferToday_(StepsOf(exchange, kClose).today[0]) {}

  bool Empty() const { return placeOf_.empty(); }

  // A close the exchange accepted joins the queue behind those accepted
  // before it, holding `remaining` lots; one already in it only changes its
  // volume. An offset that is no close, or no volume, joins nothing.
  void Add(Id id, int offset, int remaining) {
    const auto [it, fresh] = placeOf_.try_emplace(id, 0);
    if (!fresh) {
      SetRemaining(id, remaining);
      return;
    }
    const Steps steps = StepsOf(exchange_, offset);
    if (steps.count == 0 || remaining <= 0) {
      placeOf_.erase(it);
      return;
    }
    const Sort sort = steps.count > 1                  ? kPThenS
                      : steps.today[0] == preferToday_ ? kPAlone
                                                       : kSAlone;
    // The new close counts as live: it is in placeOf_ already.
    if (places_.size() >= kCompactFrom && places_.size() > 2 * placeOf_.size()) Compact();
    places_.push_back(Place{id, remaining, sort});
    it->second = places_.size();
    // The new node sums its own place and those of the nodes below it.
    const std::size_t i = places_.size();
    Sums node = SumsOf(sort, remaining);
    for (std::size_t step = 1; step < Low(i); step <<= 1) node += tree_[i - step - 1];
    tree_.push_back(node);
    total_ += SumsOf(sort, remaining);
  }

  // The close's remaining volume now (a fill took some); 0 or less: it
  // leaves the queue.
  void SetRemaining(Id id, int remaining) {
    auto it = placeOf_.find(id);
    if (it == placeOf_.end()) return;
    if (remaining <= 0) {
      Remove(id);
      return;
    }
    Place& at = places_[it->second - 1];
    Change(it->second, at.sort, static_cast<long long>(remaining) - at.remaining);
    at.remaining = remaining;
  }

  // The close ended: what it held is free again.
  void Remove(Id id) {
    auto it = placeOf_.find(id);
    if (it == placeOf_.end()) return;
    Place& at = places_[it->second - 1];
    Change(it->second, at.sort, -static_cast<long long>(at.remaining));
    at.sort = kEnded;
    at.remaining = 0;
    placeOf_.erase(it);
    if (placeOf_.empty()) {
      places_.clear();
      tree_.clear();
      total_ = Sums{};
    }
  }

  // What all the closes hold of `lots`.
  Lots Held(const Lots& lots) const {
    const long long p = std::max(0, PreferredOf(lots)), s = std::max(0, OtherOf(lots));
    const long long wantS = total_.sAlone + OverflowBefore(total_, p);
    return Make(static_cast<int>(std::min(p, total_.pTaking)), static_cast<int>(std::min(s, wantS)));
  }
  // The lots no close holds.
  Lots Free(const Lots& lots) const { return Less(lots, Held(lots)); }
  // The volume a new close of this offset may take: the free lots of the
  // kinds it takes.
  int Closable(int offset, const Lots& lots) const { return Count(StepsOf(exchange_, offset), Free(lots)); }

  // What the close holds of `lots` (nothing when it is not in the queue).
  Lots ShareOf(Id id, const Lots& lots) const {
    auto it = placeOf_.find(id);
    if (it == placeOf_.end()) return {};
    const std::size_t place = it->second;
    const Place& at = places_[place - 1];
    const long long p = std::max(0, PreferredOf(lots)), s = std::max(0, OtherOf(lots));
    const Sums before = Before(place);
    int ofP = 0, wantS = at.remaining;
    if (at.sort != kSAlone) {
      ofP = static_cast<int>(std::clamp(p - before.pTaking, 0LL, static_cast<long long>(at.remaining)));
      wantS = at.sort == kPThenS ? at.remaining - ofP : 0;
    }
    int ofS = 0;
    if (wantS > 0) {
      const long long wantedBefore = before.sAlone + OverflowBefore(before, p);
      ofS = static_cast<int>(std::clamp(s - wantedBefore, 0LL, static_cast<long long>(wantS)));
    }
    return Make(ofP, ofS);
  }

  // The lots of each kind a fill of `volume` of the close (of this offset)
  // closes: what it holds first, in its offset's order, then, past that,
  // lots no close holds, by the rule. A fill of a close the queue does not
  // know (id 0, or one it never held) takes free lots only.
  Lots Plan(Id id, int offset, int volume, const Lots& lots) const {
    const Steps steps = StepsOf(exchange_, offset);
    volume = std::max(0, volume);
    const Lots share = ShareOf(id, lots);
    const Lots own = Take(steps, volume, Lots{std::min(share.today, lots.today), std::min(share.earlier, lots.earlier)});
    const Lots more = Take(steps, volume - own.Total(), Free(lots));
    return Lots{own.today + more.today, own.earlier + more.earlier};
  }

 private:
  enum Sort : unsigned char { kEnded, kPAlone, kPThenS, kSAlone };
  // Fewer places than this are never compacted.
  static constexpr std::size_t kCompactFrom = 64;

  // The volumes of a run of places, by sort of close.
  struct Sums {
    long long pTaking = 0;  // of the closes that take P (alone or first)
    long long pThenS = 0;   // of those that go on to S
    long long sAlone = 0;   // of those that take S alone
    Sums& operator+=(const Sums& o) {
      pTaking += o.pTaking;
      pThenS += o.pThenS;
      sAlone += o.sAlone;
      return *this;
    }
  };
  struct Place {
    Id id = 0;
    int remaining = 0;
    Sort sort = kEnded;
  };

  static Sums SumsOf(Sort sort, long long volume) {
    Sums out;
    if (sort == kPAlone || sort == kPThenS) out.pTaking = volume;
    if (sort == kPThenS) out.pThenS = volume;
    if (sort == kSAlone) out.sAlone = volume;
    return out;
  }
  static std::size_t Low(std::size_t i) { return i & (~i + 1); }

  int PreferredOf(const Lots& l) const { return preferToday_ ? l.today : l.earlier; }
  int OtherOf(const Lots& l) const { return preferToday_ ? l.earlier : l.today; }
  Lots Make(int preferred, int other) const {
    return preferToday_ ? Lots{preferred, other} : Lots{other, preferred};
  }

  // The sums of the places before `place` (1-based).
  Sums Before(std::size_t place) const {
    Sums sum;
    for (std::size_t i = place - 1; i > 0; i -= Low(i)) sum += tree_[i - 1];
    return sum;
  }
  void Change(std::size_t place, Sort sort, long long delta) {
    const Sums d = SumsOf(sort, delta);
    for (std::size_t i = place; i <= tree_.size(); i += Low(i)) tree_[i - 1] += d;
    total_ += d;
  }

  // What the P-then-S closes of a run of places from the first want of S
  // past their P, with `before` the run's sums and p the lots of P.
  long long OverflowBefore(const Sums& before, long long p) const {
    if (before.pTaking <= p) return 0;  // every P-taking close before it has all its P
    // The crossing close: the first place whose P-taking running sum passes
    // p, found by descending the tree; `upTo` sums the places before it.
    std::size_t at = 0;
    Sums upTo;
    std::size_t step = 1;
    while (step * 2 <= tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (at + step <= tree_.size() && upTo.pTaking + tree_[at + step - 1].pTaking <= p) {
        at += step;
        upTo += tree_[at - 1];
      }
    }
    const std::size_t crossing = at + 1;  // in the run: its sum passes p
    const long long crossingTakes = places_[crossing - 1].sort == kPThenS ? p - upTo.pTaking : 0;
    return before.pThenS - upTo.pThenS - crossingTakes;
  }

  // The live closes take places 1.. again, in their order.
  void Compact() {
    std::size_t n = 0;
    for (const Place& at : places_) {
      if (at.sort == kEnded) continue;
      places_[n++] = at;
      placeOf_[at.id] = n;
    }
    places_.resize(n);
    tree_.assign(n, Sums{});
    for (std::size_t i = 1; i <= n; ++i) {
      tree_[i - 1] += SumsOf(places_[i - 1].sort, places_[i - 1].remaining);
      if (i + Low(i) <= n) tree_[i + Low(i) - 1] += tree_[i - 1];
    }
  }

  std::string exchange_;
  bool preferToday_;
  std::vector<Place> places_;  // by place, in acceptance order; ended ones until compacted
  std::unordered_map<Id, std::size_t> placeOf_;  // the live closes' places (1-based)
  std::vector<Sums> tree_;  // Fenwick tree over places_
  Sums total_;
};

}  // namespace closerule

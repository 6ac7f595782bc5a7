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
// The kinds of one exchange are a preferred kind P (the one a plain close
// takes first: today's on CFFEX, earlier days' elsewhere) and the other,
// S. A close whose first kind is P (a plain close, and the close of the
// offset that takes P alone) queues for P: the first lots of P go to the
// first of them in acceptance order; what a plain close cannot have of P it
// takes of S. A close that takes S alone holds S. The closes the exchange
// accepts always fit the lots (it refuses what the free lots cannot cover),
// so the sums below are exact: P held is min(P lots, the P queue's volume),
// S held the S closes' volume and the P queue's overflow.
//
// Every call takes O(log n) in the closes of the position; a close is named
// by the caller's 64-bit id. Not thread-safe: the owner's lock guards it.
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

  bool Empty() const { return members_.empty(); }

  // A close the exchange accepted joins the queue behind those accepted
  // before it, holding `remaining` lots; one already in it only changes its
  // volume. An offset that is no close, or no volume, joins nothing.
  void Add(Id id, int offset, int remaining) {
    if (members_.count(id) != 0) {
      SetRemaining(id, remaining);
      return;
    }
    const Steps steps = StepsOf(exchange_, offset);
    if (steps.count == 0 || remaining <= 0) return;
    Member m;
    m.steps = steps;
    m.remaining = remaining;
    m.queued = steps.today[0] == preferToday_;
    if (m.queued) {
      m.slot = Append(remaining);
      sumQueued_ += remaining;
    } else {
      sumOther_ += remaining;
    }
    members_.emplace(id, m);
  }

  // The close's remaining volume now (a fill took some); 0 or less: it
  // leaves the queue.
  void SetRemaining(Id id, int remaining) {
    auto it = members_.find(id);
    if (it == members_.end()) return;
    if (remaining <= 0) {
      Remove(id);
      return;
    }
    Member& m = it->second;
    const long long delta = static_cast<long long>(remaining) - m.remaining;
    m.remaining = remaining;
    if (m.queued) {
      Update(m.slot, delta);
      sumQueued_ += delta;
    } else {
      sumOther_ += delta;
    }
  }

  // The close ended: what it held is free again.
  void Remove(Id id) {
    auto it = members_.find(id);
    if (it == members_.end()) return;
    const Member& m = it->second;
    if (m.queued) {
      Update(m.slot, -static_cast<long long>(m.remaining));
      sumQueued_ -= m.remaining;
      --liveSlots_;
    } else {
      sumOther_ -= m.remaining;
    }
    members_.erase(it);
    if (liveSlots_ == 0) tree_.clear();
  }

  // What all the closes hold of `lots`.
  Lots Held(const Lots& lots) const {
    const long long p = std::max(0, PreferredOf(lots)), s = std::max(0, OtherOf(lots));
    const long long heldP = std::min(p, sumQueued_);
    const long long heldS = std::min(s, sumOther_ + std::max(0LL, sumQueued_ - p));
    return Make(static_cast<int>(heldP), static_cast<int>(heldS));
  }
  // The lots no close holds.
  Lots Free(const Lots& lots) const { return Less(lots, Held(lots)); }
  // The volume a new close of this offset may take: the free lots of the
  // kinds it takes.
  int Closable(int offset, const Lots& lots) const { return Count(StepsOf(exchange_, offset), Free(lots)); }

  // What the close holds of `lots` (nothing when it is not in the queue).
  Lots ShareOf(Id id, const Lots& lots) const {
    auto it = members_.find(id);
    if (it == members_.end()) return {};
    const Member& m = it->second;
    if (!m.queued) return Make(0, m.remaining);
    const long long before = Prefix(m.slot);
    const long long p = std::max(0, PreferredOf(lots));
    const int ofP = static_cast<int>(std::clamp(p - before, 0LL, static_cast<long long>(m.remaining)));
    return Make(ofP, m.steps.count > 1 ? m.remaining - ofP : 0);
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
  struct Member {
    Steps steps;
    int remaining = 0;
    bool queued = false;  // in the queue of the preferred kind
    std::size_t slot = 0;  // its place there (1-based)
  };

  int PreferredOf(const Lots& l) const { return preferToday_ ? l.today : l.earlier; }
  int OtherOf(const Lots& l) const { return preferToday_ ? l.earlier : l.today; }
  Lots Make(int preferred, int other) const {
    return preferToday_ ? Lots{preferred, other} : Lots{other, preferred};
  }

  // The queue's volumes by place, as a Fenwick tree that grows at its end;
  // places of closes that left stay at 0 until the tree is compacted.
  std::size_t Append(int volume) {
    if (tree_.size() >= 64 && tree_.size() > 2 * static_cast<std::size_t>(liveSlots_)) Compact();
    const std::size_t i = tree_.size() + 1;
    const std::size_t low = i & (~i + 1);
    tree_.push_back(volume + Prefix(i) - Prefix(i - low + 1));
    ++liveSlots_;
    return i;
  }
  // The volume of the places before `slot`.
  long long Prefix(std::size_t slot) const {
    long long sum = 0;
    for (std::size_t i = slot - 1; i > 0; i -= i & (~i + 1)) sum += tree_[i - 1];
    return sum;
  }
  void Update(std::size_t slot, long long delta) {
    for (std::size_t i = slot; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] += delta;
  }
  // The closes still queued take places 1.. in their order again.
  void Compact() {
    std::vector<std::pair<std::size_t, Member*>> live;
    for (auto& [id, m] : members_)
      if (m.queued) live.emplace_back(m.slot, &m);
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    tree_.clear();
    liveSlots_ = 0;
    for (auto& [slot, m] : live) m->slot = Append(m->remaining);
  }

  std::string exchange_;
  bool preferToday_;
  std::unordered_map<Id, Member> members_;
  std::vector<long long> tree_;
  int liveSlots_ = 0;
  long long sumQueued_ = 0;  // the remaining volume of the preferred kind's queue
  long long sumOther_ = 0;   // of the closes that take the other kind alone
};

}  // namespace closerule

// The working closes of a position: each holds, in the order the exchange
// accepted them, its remaining volume of the lots the closes before it left
// free. The queue is checked against that definition recomputed from
// scratch after every step of random runs on every exchange, also where
// the lots do not cover the closes, and on the cases a trader meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "closerule/CloseQueue.h"

namespace closerule {
void PrintTo(const Lots& l, std::ostream* os) { *os << "{today " << l.today << ", earlier " << l.earlier << "}"; }
}  // namespace closerule

namespace {

using closerule::Lots;
using closerule::Queue;

// The definition: in acceptance order, each close takes its remaining
// volume of what is still free, kind by kind in its offset's order.
struct Close {
  Queue::Id id;
  int offset, remaining;
};
std::vector<Lots> Shares(const char* exchange, const std::vector<Close>& closes, const Lots& lots) {
  std::vector<Lots> out;
  Lots free = lots;
  for (const Close& c : closes) {
    const Lots t = closerule::Take(closerule::StepsOf(exchange, c.offset), c.remaining, free);
    free = closerule::Less(free, t);
    out.push_back(t);
  }
  return out;
}

std::string Str(const Lots& l) { return testing::PrintToString(l); }

const char* const kExchanges[] = {"SHFE", "INE", "CFFEX", "DCE", "CZCE"};
constexpr int kOffsets[] = {'1', '2', '3', '4'};

// Whether the queue answers as the definition does for these closes (in
// acceptance order) and lots: what each close holds, what they all hold,
// the free lots and the volume a new close of every offset may take.
testing::AssertionResult AsDefined(const Queue& q, const char* exchange, const std::vector<Close>& closes,
                                   const Lots& lots) {
  const std::vector<Lots> want = Shares(exchange, closes, lots);
  Lots held;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    const Lots got = q.ShareOf(closes[i].id, lots);
    if (!(got == want[i]))
      return testing::AssertionFailure() << "close " << closes[i].id << " (number " << i + 1 << " in order, offset "
                                         << static_cast<char>(closes[i].offset) << ", " << closes[i].remaining
                                         << " left) holds " << Str(got) << ", want " << Str(want[i]) << " of "
                                         << Str(lots);
    held.today += want[i].today;
    held.earlier += want[i].earlier;
  }
  if (!(q.Held(lots) == held))
    return testing::AssertionFailure() << "held " << Str(q.Held(lots)) << ", want " << Str(held) << " of " << Str(lots);
  const Lots free = closerule::Less(lots, held);
  if (!(q.Free(lots) == free))
    return testing::AssertionFailure() << "free " << Str(q.Free(lots)) << ", want " << Str(free) << " of " << Str(lots);
  for (int offset : kOffsets) {
    const int want = closerule::Count(closerule::StepsOf(exchange, offset), free);
    if (q.Closable(offset, lots) != want)
      return testing::AssertionFailure() << "closable with offset " << static_cast<char>(offset) << ": "
                                         << q.Closable(offset, lots) << ", want " << want << " of " << Str(lots);
  }
  if (q.Empty() != closes.empty()) return testing::AssertionFailure() << "empty: " << q.Empty();
  return testing::AssertionSuccess();
}

// The book's lots and its orders come from broker answers that need not
// agree: a position answer may already show a fill that the order rows do
// not, a close may rest with more volume than its kinds' free lots, a
// close's remaining volume may be set anew from an order query. Whatever
// the state, each close holds what the definition gives it, and a fill
// closes what it holds, then free lots.
TEST(CloseQueue, EachCloseHoldsWhatTheClosesBeforeItLeftInEveryRandomRun) {
  for (const char* exchange : kExchanges) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << exchange << " seed " << seed);
      std::mt19937 rng(seed);
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      Queue q(exchange);
      Lots lots{pick(6), pick(8)};
      std::vector<Close> working;  // in acceptance order
      Queue::Id next = 1;
      for (int step = 0; step < 200; ++step) {
        const int action = pick(16);
        if (action < 5) {
          // A new close: mostly what the free lots cover, sometimes more
          // (the lots' answer is ahead of the orders').
          const int offset = kOffsets[pick(4)];
          const int closable = q.Closable(offset, lots);
          const int volume = action == 0 ? closable + 1 + pick(3) : 1 + pick(4);
          if (action == 0 || volume <= closable) {
            q.Add(next, offset, volume);
            working.push_back({next, offset, volume});
          }
          ++next;
        } else if (action < 8 && !working.empty()) {
          // A part of a close fills: it closes what the close holds, in its
          // offset's order, then free lots.
          const std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(working.size())));
          Close& c = working[k];
          const int volume = 1 + pick(c.remaining);
          const std::vector<Lots> shares = Shares(exchange, working, lots);
          Lots held;
          bool covered = true;
          for (std::size_t i = 0; i < working.size(); ++i) {
            held.today += shares[i].today;
            held.earlier += shares[i].earlier;
            covered = covered && shares[i].Total() == working[i].remaining;
          }
          const closerule::Steps steps = closerule::StepsOf(exchange, c.offset);
          const Lots own = closerule::Take(steps, volume, shares[k]);
          const Lots more = closerule::Take(steps, volume - own.Total(), closerule::Less(lots, held));
          const Lots plan = q.Plan(c.id, c.offset, volume, lots);
          ASSERT_EQ(plan, (Lots{own.today + more.today, own.earlier + more.earlier})) << "step " << step;
          if (covered) {
            ASSERT_EQ(plan.Total(), volume) << "a close the lots cover fills in full, step " << step;
          }
          lots = closerule::Less(lots, plan);
          c.remaining -= volume;
          q.SetRemaining(c.id, c.remaining);
          std::erase_if(working, [](const Close& w) { return w.remaining == 0; });
        } else if (action < 10 && !working.empty()) {
          // One is cancelled: the closes after it take their lots anew.
          const std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(working.size())));
          q.Remove(working[k].id);
          working.erase(working.begin() + static_cast<std::ptrdiff_t>(k));
        } else if (action < 12 && !working.empty()) {
          // An order query gives a close's remaining volume anew, up or down
          // (as the close's Add again, or as its new remaining volume); at
          // 0 it ends. It keeps its place.
          Close& c = working[static_cast<std::size_t>(pick(static_cast<int>(working.size())))];
          c.remaining = pick(6);
          if (pick(2) == 0 && c.remaining > 0) {
            q.Add(c.id, c.offset, c.remaining);
          } else {
            q.SetRemaining(c.id, c.remaining);
          }
          std::erase_if(working, [](const Close& w) { return w.remaining == 0; });
        } else if (action < 14) {
          // A position answer with fewer lots of one kind than the closes
          // hold (a fill it knows and the orders do not yet), at times none
          // or even below none.
          int& kind = pick(2) == 0 ? lots.today : lots.earlier;
          kind = std::max(-1, kind - 1 - pick(3));
        } else {
          // An open fills, or a position answer with more lots.
          (pick(2) == 0 ? lots.today : lots.earlier) += 1 + pick(3);
        }
        ASSERT_TRUE(AsDefined(q, exchange, working, lots)) << "step " << step;
      }
    }
  }
}

// The cases seen wrong: a close whose remaining volume is more than the
// free lots of its kinds. A close that takes one kind alone holds only
// what there is of it; only a plain close that takes both kinds goes on to
// the second.
TEST(CloseQueue, ACloseTheLotsDoNotCoverHoldsOnlyWhatItsKindsHave) {
  struct Case {
    const char* name;
    const char* exchange;
    std::vector<std::pair<int, int>> closes;  // offset, remaining, in acceptance order
    Lots lots;
    std::vector<Lots> shares;
    Lots free;
  };
  const Case cases[] = {
      {"a close-yesterday past the earlier lots leaves today's free", "DCE", {{'4', 3}}, {5, 2}, {{0, 2}}, {5, 0}},
      {"a plain close where a plain close takes earlier lots alone", "SHFE", {{'1', 1}}, {2, 0}, {{0, 0}}, {2, 0}},
      {"a close-today past today's lots leaves the earlier free", "CFFEX", {{'3', 9}}, {5, 3}, {{5, 0}}, {0, 3}},
      {"a plain close takes the earlier lots a close-yesterday after it wants", "CFFEX", {{'1', 4}, {'4', 2}},
       {1, 3}, {{1, 3}, {0, 0}}, {0, 0}},
      {"a plain close's overflow and a close-today share today's lots in order", "DCE",
       {{'1', 3}, {'3', 2}, {'1', 4}, {'4', 1}}, {4, 2}, {{1, 2}, {2, 0}, {1, 0}, {0, 0}}, {0, 0}},
      {"a close-yesterday before the crossing plain close takes the earlier lots first", "CFFEX",
       {{'4', 2}, {'3', 1}, {'1', 3}, {'3', 2}}, {2, 3}, {{0, 2}, {1, 0}, {1, 1}, {0, 0}}, {0, 0}},
      {"a close-today past today's lots on an exchange that keeps them apart", "INE", {{'3', 2}, {'4', 5}, {'1', 1}},
       {1, 3}, {{1, 0}, {0, 3}, {0, 0}}, {0, 0}},
      {"lots below none hold nothing", "DCE", {{'1', 2}}, {-1, 1}, {{0, 1}}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queue q(c.exchange);
    std::vector<Close> closes;
    for (const auto& [offset, remaining] : c.closes) {
      closes.push_back({closes.size() + 1, offset, remaining});
      q.Add(closes.back().id, offset, remaining);
    }
    ASSERT_EQ(Shares(c.exchange, closes, c.lots), c.shares) << "the case itself";
    for (std::size_t i = 0; i < closes.size(); ++i) EXPECT_EQ(q.ShareOf(closes[i].id, c.lots), c.shares[i]) << i;
    EXPECT_EQ(q.Free(c.lots), c.free);
    EXPECT_TRUE(AsDefined(q, c.exchange, closes, c.lots));
  }
}

// A close that rests all day beside thousands of short-lived ones, of every
// offset, on lots too few for all: the queue drops the places of ended
// closes now and then, and the resting close stays ahead of every close
// accepted after it.
TEST(CloseQueue, ACloseRestingAllDayKeepsItsPlaceAsShortLivedOnesComeAndGo) {
  for (const char* exchange : kExchanges) {
    for (int first : {'1', '3', '4'}) {
      SCOPED_TRACE(testing::Message() << exchange << " resting close " << static_cast<char>(first));
      std::mt19937 rng(static_cast<unsigned>(first));
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      Queue q(exchange);
      Lots lots{3, 3};
      std::vector<Close> working{{1, first, 4}};
      q.Add(1, first, 4);
      Queue::Id next = 2;
      std::vector<Queue::Id> ended;  // an id may come back (a close the book follows again)
      for (int step = 0; step < 3000; ++step) {
        if (working.size() < 10 && pick(2) == 0) {
          Queue::Id id = next++;
          if (!ended.empty() && pick(3) == 0) {
            const std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(ended.size())));
            id = ended[k];
            ended.erase(ended.begin() + static_cast<std::ptrdiff_t>(k));
          }
          const Close c{id, kOffsets[pick(4)], 1 + pick(3)};
          q.Add(c.id, c.offset, c.remaining);
          working.push_back(c);
        } else if (working.size() > 1) {
          // Mostly one of the oldest short-lived closes ends.
          const int oldest = static_cast<int>(std::min<std::size_t>(3, working.size() - 1));
          const std::size_t k = 1 + static_cast<std::size_t>(pick(oldest));
          q.Remove(working[k].id);
          ended.push_back(working[k].id);
          working.erase(working.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (step % 500 == 499) lots = Lots{1 + pick(6), 1 + pick(6)};
        ASSERT_TRUE(AsDefined(q, exchange, working, lots)) << "step " << step;
      }
    }
  }
}

// DCE: 4 earlier days' lots. A close-yesterday of 3 rests; 2 lots are
// opened; a plain close of 3 takes the earlier lot left and 2 of today's.
// When the close-yesterday is cancelled, the plain close holds earlier
// days' lots first again, and a close-today finds today's lots free.
TEST(CloseQueue, ACloseThatEndsLeavesTheClosesAfterItTheirFirstKind) {
  Queue q("DCE");
  Lots lots{0, 4};
  q.Add(1, '4', 3);
  EXPECT_EQ(q.Closable('1', lots), 1);
  lots.today += 2;
  EXPECT_EQ(q.Closable('1', lots), 3);
  EXPECT_EQ(q.Closable('3', lots), 2);
  q.Add(2, '1', 3);
  EXPECT_EQ(q.ShareOf(2, lots), (Lots{2, 1}));
  EXPECT_EQ(q.Closable('3', lots), 0);
  q.Remove(1);
  EXPECT_EQ(q.ShareOf(2, lots), (Lots{0, 3}));
  EXPECT_EQ(q.Free(lots), (Lots{2, 1}));
  EXPECT_EQ(q.Closable('3', lots), 2);
  EXPECT_EQ(q.Closable('4', lots), 1);
  // Its fill of 2 closes earlier days' lots.
  EXPECT_EQ(q.Plan(2, '1', 2, lots), (Lots{0, 2}));
  // A fill of a close the queue does not know takes free lots only.
  EXPECT_EQ(q.Plan(99, '1', 4, lots), (Lots{2, 1}));
}

// CFFEX: a plain close takes today's lots first; a lot opened after it was
// accepted is its own before earlier days' are.
TEST(CloseQueue, OnCffexAPlainCloseTakesTodaysLotsOpenedAfterIt) {
  Queue q("CFFEX");
  Lots lots{2, 3};
  q.Add(1, '3', 2);  // a close-today holds both of today's
  q.Add(2, '1', 2);  // so the plain close holds earlier days'
  EXPECT_EQ(q.ShareOf(2, lots), (Lots{0, 2}));
  lots.today += 2;
  EXPECT_EQ(q.ShareOf(2, lots), (Lots{2, 0}));
  EXPECT_EQ(q.Free(lots), (Lots{0, 3}));
  EXPECT_EQ(q.Closable('4', lots), 3);
}

// Thousands of closes come and go: the queue keeps its order and its sums
// as places of ended closes are reused.
TEST(CloseQueue, ManyClosesThatComeAndGoKeepTheirOrder) {
  Queue q("DCE");
  const Lots lots{0, 100000};
  std::vector<Queue::Id> ids;
  Queue::Id next = 1;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 100; ++i) {
      q.Add(next, '4', 1);
      ids.push_back(next++);
    }
    // The oldest 90 of every hundred end.
    for (int i = 0; i < 90; ++i) {
      q.Remove(ids.front());
      ids.erase(ids.begin());
    }
  }
  ASSERT_EQ(ids.size(), 500u);
  EXPECT_EQ(q.Held(lots), (Lots{0, 500}));
  // With 500 earlier lots, each close holds one, the last the 500th.
  const Lots few{0, 500};
  EXPECT_EQ(q.ShareOf(ids.back(), few), (Lots{0, 1}));
  EXPECT_EQ(q.ShareOf(ids.back(), Lots{0, 499}), (Lots{0, 0}));
  EXPECT_EQ(q.ShareOf(ids[498], Lots{0, 499}), (Lots{0, 1}));
}

}  // namespace

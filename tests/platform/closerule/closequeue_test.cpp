// The working closes of a position: each holds, in the order the exchange
// accepted them, its remaining volume of the lots the closes before it left
// free. The queue is checked against that definition recomputed from
// scratch after every step of random runs on every exchange, and on the
// cases a trader meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "closerule/CloseQueue.h"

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

TEST(CloseQueue, EachCloseHoldsWhatTheClosesBeforeItLeftInEveryRandomRun) {
  for (const char* exchange : {"SHFE", "INE", "CFFEX", "DCE", "CZCE"}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message() << exchange << " seed " << seed);
      std::mt19937 rng(seed);
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      Queue q(exchange);
      Lots lots{pick(6), pick(8)};
      std::vector<Close> working;  // in acceptance order
      Queue::Id next = 1;
      const int offsets[] = {'1', '2', '3', '4'};
      for (int step = 0; step < 120; ++step) {
        const int action = pick(10);
        if (action < 4) {
          // A new close: the exchange accepts what the free lots cover.
          const int offset = offsets[pick(4)];
          const int closable = q.Closable(offset, lots);
          const int volume = 1 + pick(4);
          if (volume <= closable) {
            q.Add(next, offset, volume);
            working.push_back({next, offset, volume});
          }
          ++next;
        } else if (action < 7 && !working.empty()) {
          // A part of a close fills: it closes the lots the queue plans.
          Close& c = working[pick(static_cast<int>(working.size()))];
          const int volume = 1 + pick(c.remaining);
          const Lots plan = q.Plan(c.id, c.offset, volume, lots);
          ASSERT_EQ(plan.Total(), volume) << "an accepted close fills in full from what it holds";
          lots = closerule::Less(lots, plan);
          c.remaining -= volume;
          q.SetRemaining(c.id, c.remaining);
          std::erase_if(working, [](const Close& w) { return w.remaining == 0; });
        } else if (action < 9 && !working.empty()) {
          // One is cancelled: the closes after it take their lots anew.
          const std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(working.size())));
          q.Remove(working[k].id);
          working.erase(working.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
          lots.today += 1 + pick(2);  // an open fills
        }
        const std::vector<Lots> want = Shares(exchange, working, lots);
        Lots held;
        for (std::size_t i = 0; i < working.size(); ++i) {
          ASSERT_EQ(want[i].Total(), working[i].remaining) << "every working close is covered, step " << step;
          ASSERT_EQ(q.ShareOf(working[i].id, lots), want[i]) << "close " << working[i].id << ", step " << step;
          held.today += want[i].today;
          held.earlier += want[i].earlier;
        }
        ASSERT_EQ(q.Held(lots), held) << "step " << step;
        ASSERT_EQ(q.Free(lots), closerule::Less(lots, held)) << "step " << step;
        ASSERT_EQ(q.Empty(), working.empty());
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

// zelv-sanitize: asan tsan
// What a trade adapter takes while a login's answers arrive, when its lots
// count as settled for the order pre-check, and how often it asks for the
// lots again.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Venuelink/trade/LoginAnswers.h"

using Zelv::Venuelink::CLoginAnswers;

namespace {

constexpr std::int64_t kSecond = CLoginAnswers::kAskPauseTicks;

// A login whose order and trade answers are in, without a fill meanwhile.
void LoggedIn(CLoginAnswers& a, std::int64_t now) {
  a.Begin();
  a.OrdersIn();
  ASSERT_FALSE(a.TradesIn(now));
}

TEST(LoginAnswers, ReturnsWaitForTheirAnswersAndAFillMeanwhileAsksTheLotsBeforeTheLoginGoesOn) {
  CLoginAnswers a;
  EXPECT_TRUE(a.Settled()) << "no answers to wait for before the first login";
  a.Begin();
  EXPECT_FALSE(a.Settled());
  EXPECT_FALSE(a.TakesOrderReturns());
  EXPECT_FALSE(a.TakeTradeReturn()) << "a fill before the trade answer is one of its rows";
  a.OrdersIn();
  EXPECT_TRUE(a.TakesOrderReturns());
  EXPECT_FALSE(a.Settled()) << "the fill may be missing from the lots";
  ASSERT_TRUE(a.TradesIn(1)) << "the lots are asked again at once";
  EXPECT_TRUE(a.Asking());
  EXPECT_TRUE(a.TakeTradeReturn());
  EXPECT_FALSE(a.TradesIn(2)) << "a later trade answer changes nothing";
  EXPECT_FALSE(a.AskAgain(2, true)) << "the answer on its way holds this fill";
  a.AgainBegins();
  EXPECT_FALSE(a.Settled());
  const CLoginAnswers::CDone done = a.AgainDone(3);
  EXPECT_TRUE(done.chainWaits);
  EXPECT_FALSE(done.askNow);
  EXPECT_TRUE(a.Settled());
  EXPECT_FALSE(a.AgainDone(4).chainWaits) << "an answer nobody asked for";

  // The front goes: nothing is settled or taken until the next login's
  // order answer; without a fill meanwhile the login goes straight on.
  a.Lost();
  EXPECT_FALSE(a.Settled());
  EXPECT_FALSE(a.TakeTradeReturn());
  EXPECT_FALSE(a.TakesOrderReturns());
  a.Begin();
  EXPECT_FALSE(a.Settled());
  a.OrdersIn();
  EXPECT_TRUE(a.Settled());
  EXPECT_FALSE(a.TradesIn(kSecond));
  EXPECT_FALSE(a.Asking());
}

// The asks after the login: at most one a second, none lost, and the lots
// known wrong keep the pre-check shut until the answer that mends them.
TEST(LoginAnswers, AsksAtMostOnceASecondAndNoneIsLost) {
  CLoginAnswers a;
  EXPECT_FALSE(a.AskAgain(0, true)) << "before any login there is nothing to ask";
  a.Begin();
  EXPECT_FALSE(a.AskAgain(0, true)) << "the login's own answers bring the lots";
  a.OrdersIn();
  ASSERT_FALSE(a.TradesIn(0));

  const std::int64_t t0 = 5 * kSecond;
  ASSERT_TRUE(a.AskAgain(t0, true));
  EXPECT_FALSE(a.Settled());
  a.AgainBegins();
  // One made while the answer comes follows it, and waits its second.
  EXPECT_FALSE(a.AskAgain(t0 + 1, false));
  CLoginAnswers::CDone done = a.AgainDone(t0 + kSecond / 2);
  EXPECT_FALSE(done.chainWaits);
  EXPECT_FALSE(done.askNow);
  EXPECT_TRUE(a.Settled()) << "the ask that follows is for margins, not for lots known wrong";
  EXPECT_TRUE(a.AskingOrDue());
  EXPECT_FALSE(a.Asking());
  EXPECT_FALSE(a.TakeDue(t0 + kSecond - 1));
  EXPECT_FALSE(a.AskAgain(t0 + kSecond - 1, true)) << "the ask that waits covers it";
  EXPECT_FALSE(a.Settled());
  EXPECT_TRUE(a.TakeDue(t0 + kSecond));
  EXPECT_FALSE(a.TakeDue(t0 + kSecond)) << "sent once";
  a.AgainBegins();
  done = a.AgainDone(t0 + kSecond + 1);
  EXPECT_FALSE(done.askNow);
  EXPECT_TRUE(a.Settled());
  EXPECT_FALSE(a.AskingOrDue());

  // A second after the last ask one goes at once; one that follows an
  // answer a second later too.
  ASSERT_TRUE(a.AskAgain(t0 + 2 * kSecond, false));
  EXPECT_TRUE(a.Settled()) << "a margin ask leaves the lots settled";
  a.AgainBegins();
  EXPECT_FALSE(a.AskAgain(t0 + 2 * kSecond + 1, true));
  done = a.AgainDone(t0 + 3 * kSecond);
  EXPECT_TRUE(done.askNow);
  EXPECT_FALSE(a.Settled()) << "the lots asked for now are known wrong";
  EXPECT_FALSE(a.TakeDue(t0 + 5 * kSecond)) << "nothing waits: it was sent";

  // The front goes with an ask on its way and one due: neither is sent
  // into the next session, whose login brings the lots.
  EXPECT_FALSE(a.AskAgain(t0 + 3 * kSecond + 1, true));
  a.Lost();
  EXPECT_FALSE(a.AskingOrDue());
  LoggedIn(a, t0 + 3 * kSecond + 2);
  EXPECT_FALSE(a.TakeDue(t0 + 10 * kSecond));
  EXPECT_TRUE(a.Settled());
  EXPECT_FALSE(a.AskAgain(t0 + 3 * kSecond + 3, true)) << "a second after the last ask";
  EXPECT_TRUE(a.TakeDue(t0 + 4 * kSecond));
}

// Every state of the asks against an answer that does not come, an error
// answer, a drop and a fill while an answer is delivered: the steps of each
// case from a login whose order answer is in, with what each step answers.
// The pre-check's gate opens once the broker has answered lots known
// wrong, never before; an answer that has not begun within its bound is
// asked again; one that has begun is waited for.
enum class Op {
  TradesIn,     // the trade answer: true when it asks the lots at once
  FillEarly,    // a fill before the trade answer (left to it)
  Ask,          // a fill the book could not place: true when sent now
  AskMargin,    // a lot without the broker's margin: true when sent now
  Due,          // the request thread's look: true when it sends a query
  Begins,       // the lots answer's first record
  PartIn,       // its first part is in, the second's query sent
  PartBegins,   // the second part's first record
  Done,         // its last record: the bits of CDone (1 chain, 2 ask now, 4 funds)
  Error,        // an error answer: the bits of CDone
  Lost,         // the front goes
  Relogin,      // the next login's order and trade answers, no fill meanwhile
  Settled,      // the pre-check's gate
  Asking,       // an answer of the lots is taken as an asked-again one
  AskingOrDue,  // an ask on its way, answered now or waiting
};
struct Step {
  Op op;
  std::int64_t at;  // in seconds from the start (kSecond ticks)
  int expect;       // the step's answer (bits for Done and Error)
};
struct AnswerCase {
  const char* name;
  std::vector<Step> steps;
};

int RunStep(CLoginAnswers& a, const Step& s) {
  const std::int64_t now = s.at;
  auto bits = [](const CLoginAnswers::CDone& d) { return (d.chainWaits ? 1 : 0) | (d.askNow ? 2 : 0) | (d.fundsAgain ? 4 : 0); };
  switch (s.op) {
    case Op::TradesIn: return a.TradesIn(now);
    case Op::FillEarly: return a.TakeTradeReturn();
    case Op::Ask: return a.AskAgain(now, true);
    case Op::AskMargin: return a.AskAgain(now, false);
    case Op::Due: return a.TakeDue(now);
    case Op::Begins: a.AgainBegins(); return 0;
    case Op::PartIn: a.AgainPartIn(now); return 0;
    case Op::PartBegins: a.AgainPartBegins(); return 0;
    case Op::Done: return bits(a.AgainDone(now, true));
    case Op::Error: return bits(a.AgainDone(now, false));
    case Op::Lost: a.Lost(); return 0;
    case Op::Relogin:
      a.Begin();
      a.OrdersIn();
      return a.TradesIn(now);
    case Op::Settled: return a.Settled();
    case Op::Asking: return a.Asking();
    case Op::AskingOrDue: return a.AskingOrDue();
  }
  return -1;
}

TEST(LoginAnswers, EveryStateOfAnAskEndsWithTheBrokersAnswer) {
  constexpr std::int64_t S = kSecond;
  constexpr std::int64_t B = CLoginAnswers::kAnswerBoundTicks;
  constexpr int kChain = 1, kAskNow = 2, kFunds = 4;
  const std::vector<AnswerCase> cases = {
      {"an answer that never comes is asked again at its bound, and that answer opens the gate",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Settled, 5 * S, 0}, {Op::Due, 5 * S + B - 1, 0},
        {Op::Ask, 5 * S + B - 1, 0}, {Op::Due, 5 * S + B, 1}, {Op::Due, 5 * S + B + 1, 0}, {Op::Settled, 5 * S + B, 0},
        {Op::Due, 5 * S + 2 * B - 1, 0}, {Op::Begins, 5 * S + 2 * B, 0}, {Op::Done, 5 * S + 2 * B, kFunds},
        {Op::Settled, 5 * S + 2 * B, 1}, {Op::Ask, 5 * S + 2 * B + 1, 1}}},
      {"the login waiting on the asked-again answer: asked again at its bound, then it goes on",
       {{Op::FillEarly, 0, 0}, {Op::TradesIn, 1 * S, 1}, {Op::Settled, 1 * S, 0}, {Op::Due, 1 * S + B, 1},
        {Op::Begins, 1 * S + B, 0}, {Op::Done, 1 * S + B, kChain | kFunds}, {Op::Settled, 1 * S + B, 1}}},
      {"an error answer to lots known wrong asks them again a second after the ask",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Begins, 5 * S, 0}, {Op::Error, 5 * S + 1, 0},
        {Op::Settled, 5 * S + 1, 0}, {Op::AskingOrDue, 5 * S + 1, 1}, {Op::Due, 6 * S - 1, 0}, {Op::Due, 6 * S, 1},
        {Op::Begins, 6 * S, 0}, {Op::Done, 6 * S, kFunds}, {Op::Settled, 6 * S, 1}}},
      {"an error answer a second after the ask asks again at once",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Begins, 7 * S, 0}, {Op::Error, 7 * S, kAskNow},
        {Op::Settled, 7 * S, 0}, {Op::Begins, 7 * S, 0}, {Op::Done, 7 * S, kFunds}, {Op::Settled, 7 * S, 1}}},
      {"an error answer the login waits on: the login goes on with the answer after it",
       {{Op::FillEarly, 0, 0}, {Op::TradesIn, 0, 1}, {Op::Begins, 0, 0}, {Op::Error, 1, 0}, {Op::Due, 1 * S, 1},
        {Op::Begins, 1 * S, 0}, {Op::Done, 1 * S, kChain | kFunds}, {Op::Settled, 1 * S, 1}}},
      {"an error answer to an ask for margins asks nothing more and leaves the gate open",
       {{Op::TradesIn, 0, 0}, {Op::AskMargin, 5 * S, 1}, {Op::Settled, 5 * S, 1}, {Op::Begins, 5 * S, 0},
        {Op::Error, 5 * S, 0}, {Op::AskingOrDue, 5 * S, 0}, {Op::Due, 20 * S, 0}, {Op::Settled, 20 * S, 1}}},
      {"a drop during the second ask: nothing is sent into the next session, whose login opens the gate",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Begins, 5 * S, 0}, {Op::Lost, 5 * S, 0},
        {Op::Settled, 5 * S, 0}, {Op::Due, 5 * S + B, 0}, {Op::Relogin, 6 * S, 0}, {Op::Settled, 6 * S, 1},
        {Op::Asking, 6 * S, 0}, {Op::Due, 6 * S + 2 * B, 0}}},
      {"the bound firing while an answer is delivered: a begun answer is waited for",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Begins, 5 * S + B - 1, 0}, {Op::Due, 5 * S + 3 * B, 0},
        {Op::Done, 5 * S + 3 * B, kFunds}, {Op::Settled, 5 * S + 3 * B, 1}}},
      {"the second part of an answer that does not come is asked again from the start",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Begins, 5 * S, 0}, {Op::PartIn, 6 * S, 0},
        {Op::Due, 6 * S + B - 1, 0}, {Op::Due, 6 * S + B, 1}, {Op::Settled, 6 * S + B, 0}, {Op::Begins, 6 * S + B, 0},
        {Op::PartIn, 6 * S + B, 0}, {Op::PartBegins, 6 * S + B, 0}, {Op::Due, 6 * S + 3 * B, 0},
        {Op::Done, 6 * S + 3 * B, kFunds}, {Op::Settled, 6 * S + 3 * B, 1}}},
      {"a fill the book cannot place while an answer is delivered shuts the gate until the ask after it",
       {{Op::TradesIn, 0, 0}, {Op::AskMargin, 5 * S, 1}, {Op::Begins, 5 * S, 0}, {Op::Ask, 5 * S, 0},
        {Op::Settled, 5 * S, 0}, {Op::Done, 6 * S, kAskNow}, {Op::Settled, 6 * S, 0}, {Op::Begins, 6 * S, 0},
        {Op::Done, 6 * S, kFunds}, {Op::Settled, 6 * S, 1}}},
      {"the late answer of a query asked again is taken as an asked-again answer, and covers an ask due",
       {{Op::TradesIn, 0, 0}, {Op::Ask, 5 * S, 1}, {Op::Due, 5 * S + B, 1}, {Op::Begins, 5 * S + B, 0},
        {Op::Done, 5 * S + B, kFunds}, {Op::Asking, 5 * S + B, 1}, {Op::AskingOrDue, 5 * S + B, 0},
        {Op::Ask, 5 * S + B + 1, 0}, {Op::Settled, 5 * S + B + 1, 0}, {Op::Begins, 5 * S + B + 2, 0},
        {Op::Due, 6 * S + B, 0}, {Op::Done, 6 * S + B, kFunds}, {Op::Settled, 6 * S + B, 1},
        {Op::Asking, 6 * S + B, 0}, {Op::AskingOrDue, 6 * S + B, 0}}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLoginAnswers a;
    a.Begin();
    a.OrdersIn();
    for (std::size_t i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(RunStep(a, c.steps[i]), c.steps[i].expect) << "step " << i;
  }
}

// The callbacks' thread answers the asks while the request thread asks
// and sends the due ones and a reader polls the pre-check's gate: never two
// lots queries on their way, none lost, and the gate open only on answers
// all in.
TEST(LoginAnswers, TheCallbacksAndRequestThreadsMeetSafely) {
  CLoginAnswers a;
  std::atomic<std::int64_t> clock{0};
  std::atomic<int> sent{0}, answered{0};
  std::atomic<bool> ordersIn{false}, asking{true}, quiet{false}, stop{false};
  std::atomic<int> overlaps{0}, openTooEarly{0}, turns{0};
  // The login before the threads meet: its answers come while they run.
  a.Begin();

  auto sendNow = [&] {
    if (sent.load() != answered.load()) overlaps.fetch_add(1);
    sent.fetch_add(1);
  };
  // The clock does not move while the request thread sends (a query the
  // adapter sent is on its way to the broker from then on, and an answer
  // that has not begun within its bound is asked again: the broker here
  // answers at the callbacks' next turn, well within it).
  std::mutex sending;
  auto tick = [&](std::int64_t ticks) {
    std::lock_guard<std::mutex> lk(sending);
    clock.fetch_add(ticks);
  };
  std::thread requests([&] {
    int n = 0;
    while (!stop.load()) {
      {
        std::lock_guard<std::mutex> lk(sending);
        const std::int64_t now = clock.load();
        if (a.TakeDue(now)) sendNow();
        if (!asking.load()) {
          quiet.store(true);  // it asks no more: only what is due goes
        } else if (++n % 3 == 0 && a.AskAgain(now, n % 2 == 0)) {
          sendNow();
        }
      }
      turns.fetch_add(1);
      std::this_thread::yield();
    }
  });
  std::thread reader([&] {
    while (!stop.load()) {
      if (a.Settled() && !ordersIn.load()) openTooEarly.fetch_add(1);
      std::this_thread::yield();
    }
  });

  // The callbacks: the order answer, a fill before the trade answer, the
  // trade answer (which asks at once), then the answers of what was asked
  // as the clock moves on a quarter second at a time.
  // The broker answers what was sent (the ask is on its way until then).
  auto answer = [&] {
    if (sent.load() == answered.load()) return;
    a.AgainBegins();
    answered.fetch_add(1);
    if (a.AgainDone(clock.load()).askNow) sendNow();
  };
  ordersIn.store(true);
  a.OrdersIn();
  EXPECT_FALSE(a.TakeTradeReturn());
  if (a.TradesIn(clock.load())) sendNow();
  // Each step lets the request thread ask (three turns of it, bounded), so
  // that the book asks far more often than once a second.
  const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int step = 0; step < 400; ++step) {
    tick(kSecond / 4);
    answer();
    const int from = turns.load();
    while (turns.load() < from + 3 && std::chrono::steady_clock::now() < asked) std::this_thread::yield();
  }
  // What is still due goes once its second is up and is answered.
  asking.store(false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!quiet.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  while (a.AskingOrDue() && std::chrono::steady_clock::now() < end) {
    tick(kSecond);
    answer();
    std::this_thread::yield();
  }
  stop.store(true);
  requests.join();
  reader.join();
  EXPECT_EQ(overlaps.load(), 0) << "a lots query sent while another was on its way";
  EXPECT_EQ(openTooEarly.load(), 0);
  EXPECT_FALSE(a.AskingOrDue()) << "an ask left waiting";
  EXPECT_EQ(sent.load(), answered.load());
  // However often the book asked, one went a second at most (the trade
  // answer's at once).
  EXPECT_LE(sent.load(), 1 + clock.load() / kSecond + 1);
}

}  // namespace

namespace {

// A broker that takes every other lots query and never answers it, while
// the request thread looks at the asks after every turn of the clock and a
// reader polls the pre-check's gate: every lost answer is asked again at
// its bound, the gate is shut from each fill the book could not place
// until an answer, and once the fills stop it opens within a bound and an
// answer.
TEST(LoginAnswers, AnswersThatNeverComeAreAskedAgainWhileTheThreadsMeet) {
  CLoginAnswers a;
  std::atomic<std::int64_t> clock{0};
  std::atomic<int> sent{0}, looks{0};
  std::atomic<bool> stop{false};
  std::atomic<int> polls{0};
  std::mutex sending;  // the clock does not move while a query is sent
  a.Begin();
  a.OrdersIn();
  ASSERT_FALSE(a.TradesIn(0));

  std::thread requests([&] {
    while (!stop.load()) {
      {
        std::lock_guard<std::mutex> lk(sending);
        if (a.TakeDue(clock.load())) sent.fetch_add(1);
      }
      looks.fetch_add(1);
      std::this_thread::yield();
    }
  });
  std::thread reader([&] {
    while (!stop.load()) {
      polls.fetch_add(a.Settled() + a.Asking());
      std::this_thread::yield();
    }
  });

  // The callbacks: a fill the book cannot place now and then, and the
  // broker's answer to every other query it took.
  int taken = 0, answered = 0, lost = 0, openAfterFill = 0;
  auto turn = [&](std::int64_t ticks, bool fill) {
    {
      std::lock_guard<std::mutex> lk(sending);
      clock.fetch_add(ticks);
      if (fill && a.AskAgain(clock.load(), true)) sent.fetch_add(1);
    }
    if (fill && a.Settled()) ++openAfterFill;
    // The request thread looks at the clock it moved to (bounded).
    const int seen = looks.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (looks.load() < seen + 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    if (taken == sent.load()) return;
    if (taken++ % 2 == 0) {
      ++lost;
      return;
    }
    a.AgainBegins();
    if (a.AgainDone(clock.load()).askNow) {
      std::lock_guard<std::mutex> lk(sending);
      sent.fetch_add(1);
    }
    ++answered;
  };
  for (int step = 0; step < 600; ++step) turn(kSecond / 4, step % 7 == 0 && step < 500);
  // No more fills: the gate opens within the bound and an answer.
  const std::int64_t quietFrom = clock.load();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!a.Settled() || a.AskingOrDue()) && std::chrono::steady_clock::now() < end) turn(kSecond / 4, false);
  stop.store(true);
  requests.join();
  reader.join();
  EXPECT_TRUE(a.Settled());
  EXPECT_FALSE(a.AskingOrDue());
  EXPECT_LE(clock.load() - quietFrom, CLoginAnswers::kAnswerBoundTicks + kSecond);
  EXPECT_EQ(openAfterFill, 0);
  EXPECT_GT(lost, 3);
  EXPECT_GT(answered, 3);
}

}  // namespace

// zelv-sanitize: asan tsan
// What a trade adapter takes while a login's answers arrive, when its lots
// count as settled for the order pre-check, and how often it asks for the
// lots again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

// The callbacks' thread answers the asks while the request thread asks
// and sends the due ones and a reader polls the pre-check's gate: never two
// lots queries on their way, none lost, and the gate open only on answers
// all in.
TEST(LoginAnswers, TheCallbacksAndRequestThreadsMeetSafely) {
  CLoginAnswers a;
  std::atomic<std::int64_t> clock{0};
  std::atomic<int> sent{0}, answered{0};
  std::atomic<bool> ordersIn{false}, asking{true}, quiet{false}, stop{false};
  std::atomic<int> overlaps{0}, openTooEarly{0};
  // The login before the threads meet: its answers come while they run.
  a.Begin();

  auto sendNow = [&] {
    if (sent.load() != answered.load()) overlaps.fetch_add(1);
    sent.fetch_add(1);
  };
  std::thread requests([&] {
    int n = 0;
    while (!stop.load()) {
      const std::int64_t now = clock.load();
      if (a.TakeDue(now)) sendNow();
      if (!asking.load()) {
        quiet.store(true);  // it asks no more: only what is due goes
      } else if (++n % 3 == 0 && a.AskAgain(now, n % 2 == 0)) {
        sendNow();
      }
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
  for (int step = 0; step < 400; ++step) {
    clock.fetch_add(kSecond / 4);
    answer();
    std::this_thread::yield();
  }
  // What is still due goes once its second is up and is answered.
  asking.store(false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!quiet.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  while (a.AskingOrDue() && std::chrono::steady_clock::now() < end) {
    clock.fetch_add(kSecond);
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

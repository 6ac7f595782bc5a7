// zelv-sanitize: asan tsan
// The manual-order process: requests go through the order manager on the
// process's own thread, in order, each with its answer; once stopped it
// takes nothing more and frees what it is given.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/Order.h"
#include "Hubdesk/DurozEvovarDocument.h"
#include "Hubdesk/DurozEvovarScenario.h"
#include "Paneframe/ManualOrderProcess.h"
#include "Plotwork/RealTime/Framework.h"

namespace {

using Zelv::Dealcore::COrder;

struct Answers {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::pair<bool, std::string>> got;
  std::vector<int> ids;
  std::vector<std::thread::id> threads;
  CManualOrderProcess::Result Take() {
    return [this](bool sent, const std::string& why, int id) {
      std::lock_guard<std::mutex> l(lock);
      got.emplace_back(sent, why);
      ids.push_back(id);
      threads.push_back(std::this_thread::get_id());
      cv.notify_all();
    };
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> l(lock);
    return cv.wait_for(l, std::chrono::seconds(30), [&] { return got.size() >= n; });
  }
};

TEST(ManualOrder, RequestsAreAnsweredInOrderOnTheProcessThreadAndRefusedOnceStopped) {
  Zelv::Plotwork::CFramework framework("ManualOrder", 2);
  CDurozEvovarDocument document(nullptr, &framework);
  CDurozEvovarScenario scenario(&document);
  Answers answers;
  {
    CManualOrderProcess process(&scenario);
    EXPECT_TRUE(process.IsRunning());
    // No account is logged in: the order manager refuses both, with reasons.
    auto* order = new COrder;
    order->m_nProviderId = -1;
    EXPECT_TRUE(process.SendOrder(order, answers.Take()));
    COrder resting;
    resting.m_nProviderId = -1;
    EXPECT_TRUE(process.CancelOrder(resting, answers.Take()));
    ASSERT_TRUE(answers.WaitFor(2));
    EXPECT_FALSE(answers.got[0].first);
    EXPECT_FALSE(answers.got[0].second.empty());
    EXPECT_FALSE(answers.got[1].first);
    EXPECT_EQ("撤单未发出", answers.got[1].second);
    EXPECT_EQ(-1, answers.ids[0]);  // refused before it was numbered
    for (std::thread::id t : answers.threads) EXPECT_NE(std::this_thread::get_id(), t);
    EXPECT_EQ(2, process.Handled());
    process.Stop();
    EXPECT_FALSE(process.IsRunning());
    // Stopped: refused at once, the order freed, no answer.
    EXPECT_FALSE(process.SendOrder(new COrder, answers.Take()));
    EXPECT_FALSE(process.SendOrder(nullptr));
    process.Stop();  // again: nothing
    EXPECT_EQ(2u, answers.got.size());
  }
  document.DetachFramework();
}

TEST(ManualOrder, RequestsFromManyThreadsAreAllAnswered) {
  Zelv::Plotwork::CFramework framework("ManualOrderThreads", 2);
  CDurozEvovarDocument document(nullptr, &framework);
  CDurozEvovarScenario scenario(&document);
  Answers answers;
  {
    CManualOrderProcess process(&scenario);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
      senders.emplace_back([&] {
        for (int i = 0; i < 25; ++i) process.SendOrder(new COrder, answers.Take());
      });
    for (auto& s : senders) s.join();
    ASSERT_TRUE(answers.WaitFor(100));
    EXPECT_EQ(100, process.Handled());
  }
  document.DetachFramework();
}

}  // namespace

// Helpers shared by the framework tests: ticks, a clock that stands still
// while the framework's threads really sleep, and recording hooks.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Msg.h"
#include "Plotwork/Component/MsgDispatch.h"
#include "Plotwork/RealTime/Framework.h"
#include "wincompat/Clock.h"

namespace plotwork_test {

constexpr std::int64_t kSec = wincompat::kTicksPerSecond;
constexpr std::int64_t kMs = wincompat::kTicksPerMillisecond;

inline Zelv::Util::CTimePoint TicksAt(std::int64_t ticks) {
  return Zelv::Util::CTimePoint(Zelv::Util::CTimePoint::TimePoint(Zelv::Util::CTimePoint::Ticks(ticks)));
}
inline std::int64_t TicksOf(const Zelv::Util::CTimePoint& t) { return t.GetTime().time_since_epoch().count(); }

// A depth record of trading day 2016-05-05 at the given time of day.
inline Zelv::Dealcore::CDepthMarketData TickRecord(int instrumentId, int h, int m, int s, double price = 100,
                                                   int volume = 0) {
  Zelv::Dealcore::CDepthMarketData d;
  d.m_nInstrumentID = instrumentId;
  d.m_strInstrumentID = "rb1610";
  d.m_strExchangeID = "SHFE";
  d.m_strTradingDay = "20160505";
  char hms[40];
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", h, m, s);
  d.m_strUpdateTime = hms;
  d.m_nUpdateMillisec = 0;
  d.m_dPrice = price;
  d.m_nVolume = volume;
  return d;
}

inline Zelv::Util::CMsg* TickMsg(const Zelv::Dealcore::CDepthMarketData& d) {
  return Zelv::Util::CMsg::Emplace<Zelv::Dealcore::CDepthMarketData>(78, 0, d);
}

// Time stands where the test puts it; sleeps are real (short) sleeps, so
// polling threads neither spin nor move the time.
class StillClock : public wincompat::Clock {
 public:
  explicit StillClock(std::int64_t ticks) : ticks_(ticks) {}
  std::int64_t NowTicks() override { return ticks_.load(); }
  std::int64_t SteadyTicks() override {
    return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void Set(std::int64_t ticks) { ticks_.store(ticks); }
  void Advance(std::int64_t ticks) { ticks_.fetch_add(ticks); }

 private:
  std::atomic<std::int64_t> ticks_;
};

// Polls the condition every millisecond; false after 60 s (generous: a
// sanitizer build on a loaded machine drains its queues slowly).
inline bool WaitUntil(const std::function<bool()>& cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What a hook saw: message type and, for the logger, the line.
struct Seen {
  int type;
  std::string text;
};

// Records every call under a lock; waits with a bound.
class Journal {
 public:
  void Add(int type, std::string text = {}) {
    {
      std::lock_guard<std::mutex> l(m_);
      seen_.push_back({type, std::move(text)});
    }
    cv_.notify_all();
  }
  std::vector<Seen> Get() const {
    std::lock_guard<std::mutex> l(m_);
    return seen_;
  }
  std::vector<int> Types() const {
    std::vector<int> t;
    for (auto& s : Get()) t.push_back(s.type);
    return t;
  }
  // True once the predicate holds over the journal, false after 10 s.
  bool WaitFor(const std::function<bool(const std::vector<Seen>&)>& pred) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(10), [&] { return pred(seen_); });
  }
  bool WaitForType(int type) {
    return WaitFor([type](const std::vector<Seen>& s) {
      for (auto& e : s)
        if (e.type == type) return true;
      return false;
    });
  }
  void Clear() {
    std::lock_guard<std::mutex> l(m_);
    seen_.clear();
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Seen> seen_;
};

class RecordingLogger : public Zelv::Util::CMsgLogger {
 public:
  explicit RecordingLogger(Journal& j) : j_(j) {}
  void OnMsg(Zelv::Util::CMsg* pMsg) override {
    std::string text;
    if (pMsg->GetType() == 90) text = pMsg->GetData();
    j_.Add(pMsg->GetType(), text);
  }
  void OnLog(std::string) override {}

 private:
  Journal& j_;
};

// A user-interface style dispatcher: records and frees what it owns.
class RecordingDispatch : public Zelv::Plotwork::CMsgDispatch {
 public:
  explicit RecordingDispatch(Journal& j) : CMsgDispatch(nullptr, false), j_(j) {}
  void OnNewMsg(Zelv::Util::CMsg* pMsg) override {
    j_.Add(pMsg->GetType());
    CMsgDispatch::OnNewMsg(pMsg);  // frees what a dispatcher owns
  }

 private:
  Journal& j_;
};

// A framework with a still wall clock (2016-05-05 09:00:00 local) and a
// recording logger.
class FrameworkFixture : public ::testing::Test {
 protected:
  static std::int64_t Start() {
    wincompat::FakeClock f;
    f.SetLocal(2016, 5, 5, 9, 0, 0);
    return f.NowTicks();
  }
  void MakeFramework(int mode) {
    fw_ = std::make_unique<Zelv::Plotwork::CFramework>("DurozEvovar", mode);
    fw_->SetLogger(&logger_);
  }
  void TearDown() override { fw_.reset(); }

  const std::int64_t t0_ = Start();
  StillClock clock_{t0_};
  wincompat::ScopedClock scoped_{&clock_};
  Journal journal_;
  RecordingLogger logger_{journal_};
  std::unique_ptr<Zelv::Plotwork::CFramework> fw_;
};

}  // namespace plotwork_test

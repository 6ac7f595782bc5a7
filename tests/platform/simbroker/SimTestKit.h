// Shared test pieces for the simulated broker and the API layers over it: a
// small engine set-up on a fake clock and a recorder of callbacks with
// bounded waits.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simbroker/Engine.h"
#include "simbroker/Front.h"
#include "simbroker/Registry.h"
#include "wincompat/Clock.h"

namespace simtest {

constexpr const char* kBroker = "9999";
constexpr const char* kUser = "1001";
constexpr const char* kPassword = "pw-secret-1001";

// A fake clock on a Tuesday morning and an engine with three exchanges, one
// account with funds and a few instruments, registered under a fresh name.
struct SimWorld {
  wincompat::FakeClock clock;
  wincompat::ScopedClock scoped{&clock};
  std::shared_ptr<simbroker::Engine> engine;
  std::string front;

  explicit SimWorld(simbroker::Engine::Options options = {}) {
    clock.SetLocal(2025, 6, 10, 10, 0, 0);
    if (options.reconnectDelayMs == 3000) options.reconnectDelayMs = 1000;
    engine = std::make_shared<simbroker::Engine>(options);
    // Threads that sleep through the fake clock (an adapter's request
    // thread between its looks at an empty queue) move it on as fast as
    // they run: hours of it go by in a second. The world's trading day stays
    // that Tuesday's, as a broker's does for a session, whatever the clock
    // reads by then (a test that wants the day to follow the clock clears it).
    engine->SetTradingDay("20250610");
    static std::atomic<int> serial{0};
    front = "sim://test-" + std::to_string(++serial);
    simbroker::RegisterFront(front, engine);
    engine->AddExchange({"SHFE", "SHFE-name", '0', 0});
    engine->AddExchange({"DCE", "DCE-name", '0', 0});
    engine->AddExchange({"CFFEX", "CFFEX-name", '0', 0});
    simbroker::Account a;
    a.brokerId = kBroker;
    a.userId = kUser;
    a.password = kPassword;
    a.investorId = kUser;
    a.funds.preBalance = 1000000;
    a.settlementDay = "20250609";
    engine->AddAccount(a);
    AddInstrument("rb2510", "SHFE", "rb", 1, 10, 3500);
    AddInstrument("m2509", "DCE", "m", 1, 10, 3000);
    AddInstrument("IF2507", "CFFEX", "IF", 0.2, 300, 3950.2);
  }
  ~SimWorld() { simbroker::UnregisterFront(front); }

  void AddInstrument(const std::string& id, const std::string& exchange, const std::string& product, double tick,
                     int multiple, double preSettlement) {
    simbroker::Instrument i;
    i.id = id;
    i.exchange = exchange;
    i.product = product;
    i.name = id + "-name";
    i.tick = tick;
    i.multiple = multiple;
    i.preSettlement = preSettlement;
    i.maxLimitVolume = 100;
    engine->AddInstrument(i);
  }
  void AddDetail(const std::string& instrument, char direction, int volume, double price, bool today) {
    simbroker::PositionDetail d;
    d.instrument = instrument;
    d.direction = direction;
    d.volume = volume;
    d.openPrice = price;
    d.today = today;
    d.openDate = today ? "20250610" : "20250606";
    engine->AddPositionDetail(kBroker, kUser, d);
  }
};

// One recorded callback.
struct Event {
  std::string name;
  bool hasRecord = false;
  std::vector<unsigned char> record;
  int errorId = 0;
  std::string errorMsg;
  bool hasInfo = false;
  int requestId = 0;
  bool last = false;
  std::thread::id thread;
  template <class T>
  T As() const {
    T t{};
    std::memcpy(&t, record.data(), record.size() < sizeof(T) ? record.size() : sizeof(T));
    return t;
  }
};

// Keeps callbacks in order and lets tests wait for them (bounded).
class Recorder {
 public:
  using Hook = std::function<void(const Event&)>;

  template <class T, class I>
  void Add(const char* name, const T* rec, const I* info, int id, bool last) {
    Event e;
    e.name = name;
    if (rec) {
      e.hasRecord = true;
      auto* p = reinterpret_cast<const unsigned char*>(rec);
      e.record.assign(p, p + sizeof(T));
    }
    if (info) {
      e.hasInfo = true;
      e.errorId = info->ErrorID;
      e.errorMsg = info->ErrorMsg;
    }
    e.requestId = id;
    e.last = last;
    e.thread = std::this_thread::get_id();
    Hook hook;
    {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back(e);
      ++inCallback_;
      if (inCallback_ > maxDepth_) maxDepth_ = inCallback_;
      hook = hook_;
    }
    if (hook) hook(e);
    {
      std::lock_guard<std::mutex> lock(mu_);
      --inCallback_;
    }
    cv_.notify_all();
  }
  template <class I>
  void AddInfo(const char* name, const I* info, int id, bool last) {
    Add<char, I>(name, nullptr, info, id, last);
  }
  void Note(const char* name) { Add<char, NoInfo>(name, nullptr, nullptr, 0, true); }

  void SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mu_);
    hook_ = std::move(hook);
  }
  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  std::vector<Event> Named(const std::string& name) const {
    std::vector<Event> out;
    for (auto& e : Events())
      if (e.name == name) out.push_back(e);
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : Events()) out.push_back(e.name);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    events_.clear();
  }
  int MaxDepth() const {
    std::lock_guard<std::mutex> lock(mu_);
    return maxDepth_;
  }
  // Waits (at most `bound`) until `n` callbacks of this name arrived.
  bool WaitCount(const std::string& name, std::size_t n,
                 std::chrono::milliseconds bound = std::chrono::milliseconds(3000)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, bound, [&] {
      std::size_t c = 0;
      for (auto& e : events_)
        if (e.name == name) ++c;
      return c >= n;
    });
  }
  // Waits until a last-flagged callback of this name arrived.
  bool WaitLast(const std::string& name, std::chrono::milliseconds bound = std::chrono::milliseconds(3000)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, bound, [&] {
      for (auto& e : events_)
        if (e.name == name && e.last) return true;
      return false;
    });
  }

 private:
  struct NoInfo {
    int ErrorID;
    char ErrorMsg[1];
  };
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  Hook hook_;
  int inCallback_ = 0;
  int maxDepth_ = 0;
};

// True when `text` occurs anywhere in the bytes.
inline bool Contains(const std::vector<unsigned char>& bytes, const std::string& text) {
  if (text.empty() || bytes.size() < text.size()) return false;
  for (std::size_t i = 0; i + text.size() <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, text.data(), text.size()) == 0) return true;
  return false;
}

}  // namespace simtest

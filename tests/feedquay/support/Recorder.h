// A recording callback object, a capture of the client's log lines, and a
// temporary working folder for the test process (the log file goes there).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include "WorkFolder.h"
#include "feedquay/BqMdApi.h"

namespace feedtest {

// Bounded wait: the condition is polled until it holds or the bound passes.
inline bool Eventually(const std::function<bool()>& condition, int bound_ms = 10000) {
  // The steady clock keeps the bound independent of changes to the system time.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (!condition()) {
    // The deadline is looked at only after the condition failed, so the condition is tested at
    // least once, even with a bound of 0.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One callback flattened into values. Fields that a callback does not supply keep their defaults,
// so a request_id of -1 means that none was passed in.
struct Event {
  std::string name;
  int reason = 0;        // OnFrontDisconnected
  int request_id = -1;
  bool last = false;
  int error_id = 0;
  std::string text;      // instrument, user or error message
  // Filled in by Add, not by Ev, so it names the thread on which the callback ran.
  std::thread::id thread;
  std::string trading_day;  // GetTradingDay at the callback (front connected)
};

inline Event Ev(const char* name, int reason = 0, int request_id = -1, bool last = false, int error_id = 0,
               const std::string& text = std::string()) {
  Event e;
  e.name = name;
  e.reason = reason;
  e.request_id = request_id;
  e.last = last;
  e.error_id = error_id;
  e.text = text;
  return e;
}

// Callbacks copy what they need into an Event and pass it to Add, so the list holds no pointer
// into the API's structures. Tests read the list from their own thread through Events, Count and
// WaitFor, which take the same mutex as Add.
class RecordingSpi : public CBqMdSpi {
 public:
  // Runs inside OnFrontConnected (for example a login).
  std::function<void()> on_connected;
  // May stay null, in which case trading_day is recorded as empty. Neither this nor on_connected
  // is guarded by mutex_, so set both before callbacks can arrive.
  CBqMdApi* api = nullptr;

  void OnFrontConnected() override {
    Event e = Ev("OnFrontConnected");
    // Read before the hook runs, so the recorded day is the one known on entry and not one changed
    // by a login made in the hook.
    e.trading_day = api ? api->GetTradingDay() : "";
    // The hook finishes before the event is added: a test that has waited for OnFrontConnected
    // knows the hook has returned. No lock is held here, so the hook may itself call Count or
    // Events.
    if (on_connected) on_connected();
    Add(e);
  }
  void OnFrontDisconnected(int reason) override { Add(Ev("OnFrontDisconnected", reason)); }
  void OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int id, bool last) override {
    // An error_id of -99 marks a null info pointer and keeps it apart from an ErrorID of 0; a null
    // login gives an empty text. The other response callbacks follow the same pattern.
    Add(Ev("OnRspUserLogin", 0, id, last, info ? info->ErrorID : -99, login ? login->UserID : ""));
  }
  void OnRspUserLogout(CThostFtdcUserLogoutField* logout, CThostFtdcRspInfoField* info, int id, bool last) override {
    Add(Ev("OnRspUserLogout", 0, id, last, info ? info->ErrorID : -99, logout ? logout->UserID : ""));
  }
  void OnRspError(CThostFtdcRspInfoField* info, int id, bool last) override {
    Add(Ev("OnRspError", 0, id, last, info ? info->ErrorID : -99, info ? info->ErrorMsg : ""));
  }
  void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* i, CThostFtdcRspInfoField* info, int id, bool last) override {
    Add(Ev("OnRspSubMarketData", 0, id, last, info ? info->ErrorID : -99, i ? i->InstrumentID : ""));
  }
  void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* i, CThostFtdcRspInfoField* info, int id, bool last) override {
    Add(Ev("OnRspUnSubMarketData", 0, id, last, info ? info->ErrorID : -99, i ? i->InstrumentID : ""));
  }
  void OnRspSubForQuoteRsp(CThostFtdcSpecificInstrumentField* i, CThostFtdcRspInfoField* info, int id, bool last) override {
    Add(Ev("OnRspSubForQuoteRsp", 0, id, last, info ? info->ErrorID : -99, i ? i->InstrumentID : ""));
  }
  void OnRspUnSubForQuoteRsp(CThostFtdcSpecificInstrumentField* i, CThostFtdcRspInfoField* info, int id, bool last) override {
    Add(Ev("OnRspUnSubForQuoteRsp", 0, id, last, info ? info->ErrorID : -99, i ? i->InstrumentID : ""));
  }
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* d) override {
    Event e = Ev("OnRtnDepthMarketData");
    e.text = d->InstrumentID;
    e.error_id = d->Volume;  // carries the quote's volume
    Add(e);
  }
  void OnRtnForQuoteRsp(CThostFtdcForQuoteRspField* d) override {
    Event e = Ev("OnRtnForQuoteRsp");
    e.text = d->ForQuoteSysID;
    Add(e);
  }

  // Returns a copy, so the caller can walk it while further callbacks are being added.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::size_t Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (auto& e : events_) n += e.name == name;
    return n;
  }
  // Waits (bounded) until the n-th event of that name arrived; returns it.
  bool WaitFor(const std::string& name, std::size_t n = 1, Event* out = nullptr, int bound_ms = 10000) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate recounts the whole list, so events that came before the call count too. To
    // wait for a second connect, ask for n = 2, not for one more.
    bool ok = cv_.wait_for(lock, std::chrono::milliseconds(bound_ms), [&] {
      std::size_t k = 0;
      for (auto& e : events_) k += e.name == name;
      return k >= n;
    });
    // The lock is still held here, so the list cannot change between the wait and the copy. On a
    // timeout out is left untouched.
    if (ok && out) {
      // k rises only on a matching name. For the events A, B, A and n = 2, the third entry is
      // copied.
      std::size_t k = 0;
      for (auto& e : events_)
        if (e.name == name && ++k == n) *out = e;
    }
    return ok;
  }

 private:
  void Add(Event e) {
    e.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// Collects every line written to the root logger while it is attached.
class LogCapture : public log4cplus::Appender {
 public:
  LogCapture() { setName(LOG4CPLUS_TEXT("capture")); }
  // log4cplus needs this call in the destructor of the derived class: it calls the virtual
  // close(), which must happen while this class still exists.
  ~LogCapture() override { destructorImpl(); }
  void close() override {}
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Compares whole messages, whereas Contains accepts a part of one. Both search a copy from
  // Lines, so logging is not held up during the search.
  bool Has(const std::string& text) {
    for (auto& l : Lines())
      if (l == text) return true;
    return false;
  }
  bool Contains(const std::string& part) {
    for (auto& l : Lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is the bare message without layout, so expected texts carry no time stamp or level.
    lines_.push_back(event.getMessage());
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Attaches a capture to the root logger for the scope.
class ScopedLogCapture {
 public:
  ScopedLogCapture() : capture_(new LogCapture) { log4cplus::Logger::getRoot().addAppender(capture_); }
  ~ScopedLogCapture() { log4cplus::Logger::getRoot().removeAppender(capture_); }
  // The cast is valid because the constructor is the only place that sets capture_, and it stores
  // a LogCapture.
  LogCapture& operator*() { return *static_cast<LogCapture*>(capture_.get()); }
  LogCapture* operator->() { return static_cast<LogCapture*>(capture_.get()); }

 private:
  // A counted reference beside the logger's own, so the collected lines stay readable even if the
  // appender is taken off the root logger early.
  log4cplus::SharedAppenderPtr capture_;
};

}  // namespace feedtest

// Helpers shared by the API fronts over the engine: bounded text copies, the
// spi pointer, connection set-up and release, and the posting of answers to
// the callback thread.
#pragma once
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "simbroker/Dispatcher.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"

namespace simbroker {

// A front that nobody serves (the connection is refused): the reason the
// API reports it with, as the vendors' APIs do (a network read failure),
// and how long it waits before it tries the fronts again.
constexpr int kRefusedReason = 0x1001;
constexpr int kRedialMs = 3000;

// Copies text into a fixed field: at most N - 1 bytes and a NUL.
template <std::size_t N>
void Put(char (&dst)[N], const std::string& src) {
  std::size_t n = src.size() < N - 1 ? src.size() : N - 1;
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, N - n);
}

// Reads a fixed field up to its NUL (or its end when it has none).
template <std::size_t N>
std::string Get(const char (&src)[N]) {
  std::size_t n = 0;
  while (n < N && src[n] != '\0') ++n;
  return std::string(src, n);
}

// Overwrites a record after its callback returned, so that a kept pointer
// reads rubbish in tests instead of a value that only looks right.
template <class T>
void Scribble(T& rec) {
  volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(&rec);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = 0xA5;
}

// Decrements a pending count without going below 0.
inline void DecPending(std::atomic<int>& n) {
  int v = n.load();
  while (v > 0 && !n.compare_exchange_weak(v, v - 1)) {
  }
}

// The records `to(item)` of the items that `keep(item)` accepts, in order.
template <class Items, class Keep, class To>
auto RecordsIf(const Items& items, Keep keep, To to) {
  std::vector<std::decay_t<decltype(to(*std::begin(items)))>> out;
  for (const auto& x : items)
    if (keep(x)) out.push_back(to(x));
  return out;
}

// The records `to(item)` of all the items, in order.
template <class Items, class To>
auto Records(const Items& items, To to) {
  return RecordsIf(
      items, [](const auto&) { return true; }, to);
}

// The common part of an API object: fronts, spi, the connection.
template <class Spi>
class FrontBase : public ConnectionSink {
 public:
  explicit FrontBase(Api api) : api_(api) {}

 protected:
  void DoRegisterFront(const char* address) {
    if (!address) return;
    std::lock_guard<std::mutex> lock(mu_);
    fronts_.push_back(address);
  }
  void DoRegisterSpi(Spi* spi) { spi_.store(spi); }

  // Connects to the first registered front that an engine serves. When
  // none is served the API does what the vendors' APIs do when every
  // connection is refused: on a thread of its own it reports the front
  // disconnected (kRefusedReason), then tries the fronts again every
  // kRedialMs, until one is served or the object is released.
  void DoInit() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (inited_) return;
      inited_ = true;
    }
    if (Dial()) return;
    std::lock_guard<std::mutex> lock(mu_);
    if (!stop_) dialer_ = std::thread([this] { Redial(); });
  }

  // Detaches, stops the callback thread and destroys the object through
  // `destroy`; from the object's own callback thread the destruction waits
  // until the running callback has returned.
  void DoRelease(std::function<void()> destroy) {
    spi_.store(nullptr);
    std::thread dialer;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      if (dialer_.joinable() && dialer_.get_id() == std::this_thread::get_id()) {
        // Released from its own refused-front callback: the thread ends
        // after the callback, and the object goes on another thread once
        // that one has joined it.
        RunDeferred([this, destroy = std::move(destroy)] {
          dialer_.join();
          destroy();
        });
        return;
      }
      dialer = std::move(dialer_);
    }
    dialCv_.notify_all();
    if (dialer.joinable()) dialer.join();
    std::shared_ptr<Connection> conn;
    std::shared_ptr<Engine> engine;
    {
      std::lock_guard<std::mutex> lock(mu_);
      conn = conn_;
      engine = engine_;
    }
    if (!conn) {
      destroy();
      return;
    }
    engine->Detach(conn);
    conn->dispatcher().Stop(std::move(destroy));
  }

  // The connection, or null before Init found an engine (read from any
  // thread: a refused front is dialled again on a thread of its own).
  Connection* conn() const { return connPtr_.load(std::memory_order_acquire); }
  Engine* engine() const { return enginePtr_.load(std::memory_order_acquire); }
  // Makes the connection the slot now holds known to conn(); the sink's
  // OnConnected calls it first (inside Attach, before anything is posted).
  void Publish() { connPtr_.store(conn_.get(), std::memory_order_release); }

  // Posts a task that calls the spi when one is registered at delivery time.
  template <class Fn>
  void PostSpi(Fn fn) {
    if (!conn_) return;
    conn_->Post([this, fn = std::move(fn)]() mutable {
      if (Spi* s = spi_.load()) fn(s);
    });
  }

  // Posts an answer of records: each in its own callback, is-last on the
  // last; an empty answer is one call with a null record and is-last set.
  // A rule's cut delivers only that many records and then disconnects
  // (engine lock held). `info` passes a zero response-information record
  // with each success (null otherwise). Ends the request's pending count.
  template <class Rec, class Info, class Fn>
  void PostRecords(std::vector<Rec> recs, const Verdict& v, Fn deliver, bool info = false) {
    int cut = v.rule ? v.rule->cutAfter : -1;
    std::size_t n = recs.size();
    std::size_t shown = cut >= 0 && static_cast<std::size_t>(cut) < n ? static_cast<std::size_t>(cut) : n;
    Connection* c = conn_.get();
    if (n == 0 && cut != 0) {
      PostSpi([c, deliver, info](Spi* s) {
        Info i{};
        deliver(s, static_cast<Rec*>(nullptr), info ? &i : nullptr, true);
        DecPending(c->pending());
      });
    }
    for (std::size_t k = 0; k < shown; ++k) {
      bool last = k + 1 == n;
      PostSpi([c, deliver, info, last, rec = std::move(recs[k])](Spi* s) mutable {
        Info i{};
        deliver(s, &rec, info ? &i : nullptr, last);
        Scribble(rec);
        if (last) DecPending(c->pending());
      });
    }
    if (cut >= 0 && static_cast<std::size_t>(cut) < (n == 0 ? 1 : n)) engine_->DisconnectLocked(*conn_, 0x1001);
  }

  // Posts an error answer: a null record with the error, is-last set.
  template <class Rec, class Info, class Fn>
  void PostErrorAnswer(const Error& err, Fn deliver, const Rec* echo = nullptr) {
    Connection* c = conn_.get();
    bool has = echo != nullptr;
    Rec copy{};
    if (echo) copy = *echo;
    PostSpi([c, deliver, err, has, copy](Spi* s) mutable {
      Info i{};
      i.ErrorID = err.id;
      Put(i.ErrorMsg, err.msg);
      deliver(s, has ? &copy : static_cast<Rec*>(nullptr), &i, true);
      DecPending(c->pending());
    });
  }

  // A query: the checks and rules, then `body` under the engine lock makes
  // the records, which are posted as one answer through the callback `cb`
  // (record or null, response information or null, request id, is-last).
  // `body` is called with (account, query), or with (lock, account, query)
  // when it needs the engine lock itself. The request names the query's
  // instrument where the query has one.
  template <class Q, class C, class Rec, class Info, class Body>
  int Query(Req kind, const Q* f, int id, void (C::*cb)(Rec*, Info*, int, bool), Body body, bool info = false) {
    if (!conn()) return -1;
    Q q{};
    if (f) q = *f;
    Engine::Held held;
    Verdict v = engine_->Begin(held, *conn_, kind, id, &q, sizeof q, InstrumentOf(q));
    if (v.code) return v.code;
    auto deliver = [cb, id](Spi* s, Rec* r, Info* i, bool last) { (s->*cb)(r, i, id, last); };
    if (v.error) {
      PostErrorAnswer<Rec, Info>(v.error, deliver);
    } else if (v.rule && v.rule->silent) {
      DecPending(conn_->pending());
    } else {
      std::vector<Rec> recs;
      if constexpr (std::is_invocable_v<Body&, Engine::Held&, const Account&, const Q&>)
        recs = body(held, *conn_->account(), q);
      else
        recs = body(*conn_->account(), q);
      if (v.rule && v.rule->editRecord)
        for (Rec& r : recs) v.rule->editRecord(&r, sizeof r);
      const bool hold = v.rule && v.rule->hold;
      if (hold) conn_->BeginHold();
      PostRecords<Rec, Info>(std::move(recs), v, deliver, info);
      if (hold) conn_->EndHold();
      if (v.rule)
        for (const auto& [sysId, volume] : v.rule->fillsAfter) engine_->FillOrderLocked(held, sysId, volume);
    }
    held.unlock();
    MaybeWait(v);
    return 0;
  }

  // The instrument a request record names ("" when it has no such field).
  template <class R>
  static std::string InstrumentOf(const R& r) {
    if constexpr (requires { r.InstrumentID; })
      return Get(r.InstrumentID);
    else
      return std::string();
  }

  // After the lock is released: a rule may make the request wait until its
  // callbacks ran (never on the callback thread itself).
  void MaybeWait(const Verdict& v) {
    if (!v.rule || !v.rule->deliverBeforeReturn || !conn_) return;
    if (conn_->dispatcher().OnThread()) return;
    conn_->dispatcher().WaitIdle(std::chrono::milliseconds(2000));
  }

  Api api_;
  std::atomic<Spi*> spi_{nullptr};
  std::mutex mu_;
  std::vector<std::string> fronts_;
  bool inited_ = false;
  std::shared_ptr<Engine> engine_;
  std::shared_ptr<Connection> conn_;

 private:
  // Attaches to the first registered front an engine serves; false when
  // none is. A released object attaches to nothing (and answers true).
  bool Dial() {
    std::vector<std::string> fronts;
    {
      std::lock_guard<std::mutex> lock(mu_);
      fronts = fronts_;
    }
    for (auto& f : fronts) {
      auto engine = FindFront(f);
      if (!engine) continue;
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) return true;
      engine_ = engine;
      enginePtr_.store(engine.get(), std::memory_order_release);
      engine->Attach(api_, this, f, &conn_);
      return true;
    }
    return false;
  }

  // The refused-front thread: the report, the wait, the next try.
  void Redial() {
    for (;;) {
      if (Spi* s = spi_.load()) s->OnFrontDisconnected(kRefusedReason);
      {
        std::unique_lock<std::mutex> lock(mu_);
        if (dialCv_.wait_for(lock, std::chrono::milliseconds(kRedialMs), [this] { return stop_; })) break;
      }
      if (Dial()) break;
    }
  }

  std::atomic<Connection*> connPtr_{nullptr};
  std::atomic<Engine*> enginePtr_{nullptr};
  bool stop_ = false;                // released: no more dialling
  std::thread dialer_;               // while the fronts are refused
  std::condition_variable dialCv_;   // wakes the dialler when released
};

// A price of a number text ("10.25"); false when it is not a number.
bool ParsePriceText(const char* text, std::size_t size, double* out);
// The text of a price with at most three decimal places.
std::string PriceText(double price);

}  // namespace simbroker

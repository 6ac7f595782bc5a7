#include "Feedwire/FeedwireApi.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "ServerSocket.h"
#include "protocol/QuoteProtocol.h"

namespace {
constexpr unsigned short kMaxAttempts = CConnectSocket::kUnlimited;
constexpr unsigned short kReconnectDelayS = 30;
constexpr unsigned short kIdleTimeoutS = 60;
constexpr unsigned kMaxSubscribePerCall = 12;

// How long a call from another thread waits for the connection's loop to
// take its work before it does the work itself.
constexpr std::chrono::milliseconds kLoopWaitBound{2000};

// Runs fn on the connection's loop: at once on the loop's own thread,
// otherwise posted there, waiting until it has run (the calls would
// otherwise write the buffers and tables the loop uses). A loop that no
// longer runs (its thread ended, or it has not taken the work within the
// bound) cannot do it: the caller then does the work itself, once (the
// posted task, should the loop run after all, finds it taken).
void RunOnLoop(CServerSocket* conn, const std::function<void()>& fn) {
  if (!conn) {
    fn();
    return;
  }
  auto loop = conn->GetLoopPtr();
  if (loop->IsInLoopThread() || loop->OwnerEnded()) {
    fn();
    return;
  }
  enum { kWaiting, kOnLoop, kDone, kTakenBack };
  struct Task {
    std::mutex mu;
    std::condition_variable cv;
    int state = kWaiting;
  };
  auto task = std::make_shared<Task>();
  loop->Post([task, &fn] {
    {
      std::lock_guard<std::mutex> l(task->mu);
      if (task->state != kWaiting) return;  // the caller did it (fn is gone)
      task->state = kOnLoop;
    }
    fn();
    {
      std::lock_guard<std::mutex> l(task->mu);
      task->state = kDone;
    }
    task->cv.notify_all();
  });
  const auto giveUp = std::chrono::steady_clock::now() + kLoopWaitBound;
  std::unique_lock<std::mutex> l(task->mu);
  for (;;) {
    // Short steps: the loop's thread may end meanwhile.
    task->cv.wait_for(l, std::chrono::milliseconds(20), [&] { return task->state == kDone; });
    if (task->state == kDone) return;
    if (task->state == kOnLoop) continue;  // the loop is at it
    if (loop->OwnerEnded() || std::chrono::steady_clock::now() >= giveUp) break;
  }
  task->state = kTakenBack;
  l.unlock();
  fn();
}

bool Empty(const char* s) { return !s || !*s; }
}  // namespace

CQuoteApiBase::CQuoteApiBase(int service_code, unsigned short wanted_service)
    : service_code_(service_code), wanted_{wanted_service} {}

CQuoteApiBase::~CQuoteApiBase() { delete conn_; }

CFuturesFeedwire::CFuturesFeedwire() : CQuoteApiBase(1000, feedwire::DATA_FUTURES_REALTIME) {}
CShfeLevel20Feedwire::CShfeLevel20Feedwire() : CQuoteApiBase(0, feedwire::DATA_SHFE_LEVEL20) {}

CFuturesFeedwire* CFuturesFeedwire::CreateApi() { return new CFuturesFeedwire(); }
CShfeLevel20Feedwire* CShfeLevel20Feedwire::CreateApi() { return new CShfeLevel20Feedwire(); }

void CQuoteApiBase::RegisterSpiAny(CQuoteSpi* spi) {
  RunOnLoop(conn_, [&] {
    spi_ = spi;
    if (conn_) conn_->SetSpi(spi);
  });
}

void CQuoteApiBase::SetServerAddress(const char* address) {
  std::string a = address ? address : "";
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (a.size() <= 6 || a.compare(0, 6, "tcp://") != 0) return;
  const std::string rest = a.substr(6);
  const auto colon = rest.find(':');
  if (colon == std::string::npos) {
    host_.clear();
    return;
  }
  host_ = rest.substr(0, colon);
  port_ = static_cast<unsigned short>(std::atoi(rest.c_str() + colon + 1));
}

void CQuoteApiBase::Init() {
  if (!spi_ || conn_ || host_.empty() || port_ == 0) return;
  conn_ = new CServerSocket(service_code_, wanted_, spi_);
  conn_->ConnectHost(host_, port_, kMaxAttempts, kReconnectDelayS, kIdleTimeoutS);
}

void CQuoteApiBase::ReqUserLogin(SReqUserLoginField* field) {
  if (!conn_) return;
  RunOnLoop(conn_, [&] {
    const char* user = field && !Empty(field->UserID) ? field->UserID : nullptr;
    const char* password = field && !Empty(field->Password) ? field->Password : nullptr;
    conn_->SendLogin(user, password);
  });
}

bool CQuoteApiBase::Subscribe(char* codes[], unsigned short count) {
  if (count == 0 || !codes || Empty(codes[0])) return false;
  bool sent = false;
  RunOnLoop(conn_, [&] {
    const unsigned n = std::min<unsigned>(count, kMaxSubscribePerCall);
    for (unsigned i = 0; i < n && !Empty(codes[i]); ++i) codes_.emplace_back(codes[i]);
    std::sort(codes_.begin(), codes_.end());
    codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
    sent = conn_ && conn_->SendSubscription(codes_);
  });
  return sent;
}

bool CQuoteApiBase::UnSubscribe(char* codes[], unsigned short count) {
  bool sent = false;
  RunOnLoop(conn_, [&] {
    if (codes && count != 0 && !Empty(codes[0])) {
      std::vector<std::string> drop;
      for (unsigned i = 0; i < count && !Empty(codes[i]); ++i) drop.emplace_back(codes[i]);
      std::sort(drop.begin(), drop.end());
      std::vector<std::string> rest;
      std::set_difference(codes_.begin(), codes_.end(), drop.begin(), drop.end(), std::back_inserter(rest));
      if (rest.size() == codes_.size()) return;  // nothing removed: nothing sent
      codes_.swap(rest);
    } else {
      codes_.clear();
    }
    sent = conn_ && conn_->SendSubscription(codes_);
  });
  return sent;
}

void CQuoteApiBase::Release() {
  if (!conn_) {
    ReleaseOnLoop();
    return;
  }
  RunOnLoop(conn_, [this] { ReleaseOnLoop(); });
}

void CQuoteApiBase::ReleaseOnLoop() {
  CServerSocket* conn = conn_;
  auto destroy = [this] {
    if (service_code_ == 1000) {
      delete static_cast<CFuturesFeedwire*>(this);
    } else {
      delete static_cast<CShfeLevel20Feedwire*>(this);
    }
  };
  if (!conn) {
    destroy();
    return;
  }
  conn->Shutdown();  // timers stopped, socket closed, no more callbacks
  codes_.clear();
  if (conn->InCallback()) {
    // The callback's caller is still running inside the connection.
    conn->GetLoop().Post(destroy);
  } else {
    destroy();
  }
}

/*
 * Runs a message client over one ZeroMQ DEALER socket with three threads. The network thread alone
 * uses the socket: it sends what SendRequest queued and queues what arrives. The dispatch thread
 * takes those responses to the handlers, and the monitor thread turns handshakes and losses into
 * events in the request queue. They share link_, one atomic word of connection epoch and flags;
 * each loss starts a new epoch, and entries tagged with an older one are dropped. Init starts the
 * threads, Release stops them, and Run joins the other two before it closes the sockets.
 */
#include "feedquay/BqApiBase.h"

#include <czmq.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zmq.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <log4cplus/loggingmacros.h>

#include "feedquay/BufferPool.h"
#include "feedquay/ScopeGuard.h"
#include "wincompat/Clock.h"

using feedquay::BufferPool;
using feedquay::ScopeGuard;

namespace {

constexpr int kHighWaterMark = 1000;
constexpr int kMonitorWaitMs = 500;
constexpr int kPollMs = 1;
constexpr std::int64_t kIdleMs = 1000;
constexpr std::int64_t kDropLogIntervalMs = 1000;
// A proxy that vanished without closing: idle links are probed after 10 s,
// every 5 s, given up after 3 probes; unacknowledged data gives up after 30 s.
constexpr int kKeepAliveIdleS = 10;
constexpr int kKeepAliveIntervalS = 5;
// A silent dead link is thus given up after about 10 + 3 x 5 = 25 s.
constexpr int kKeepAliveCount = 3;
constexpr int kMaxRetransmitMs = 30000;

std::atomic<unsigned> g_monitor_serial{0};

void SetInt(void* socket, int option, int value) { zmq_setsockopt(socket, option, &value, sizeof value); }

}  // namespace

CBqApiBase::CBqApiBase() : logger_(log4cplus::Logger::getInstance("md-proxy")) {
  std::tm t{};
  // Without a local time the zeroed tm gives "19000100", still eight characters. The date stands
  // until SetTradingDay replaces it.
  if (!wincompat::LocalNow(&t)) t = std::tm{};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  std::memcpy(trading_day_, text, 8);
  trading_day_[8] = '\0';
  // Without it the network thread finds requests by its 1 ms poll alone.
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// Joining the network thread is enough, since Run ends the other two. wake_fd_ is closed last
// because that thread polls it, and ClearQueues takes what was queued after Run had ended.
CBqApiBase::~CBqApiBase() {
  if (network_.joinable()) {
    stop_.store(true);
    WakeDispatch();
    network_.join();
  }
  ClearQueues();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void CBqApiBase::WakeNetwork() {
  if (wake_fd_ < 0) return;
  const std::uint64_t one = 1;
  // A full counter still wakes the poll: the result does not matter.
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

// Hooks for a derived class, empty here. The network thread calls them, so they may use the socket
// they are given.
void CBqApiBase::OnOpened(void*) {}
void CBqApiBase::OnConnected(void*) {}
void CBqApiBase::OnDisconnected(void*) {}
void CBqApiBase::OnClosing(void*) {}
void CBqApiBase::OnIdle(void*) {}

// Does nothing while a thread is still to be joined. The handler tables are filled before the
// thread starts, because they are read without a lock, and the new epoch makes entries of an
// earlier run stale.
void CBqApiBase::Init() {
  LOG4CPLUS_DEBUG(logger_, "init");
  if (network_.joinable()) return;
  InitHandler();
  stop_.store(false);
  AdvanceEpoch(kLoggedIn);  // clears the connected flag; the logged-in flag stays
  network_ = std::thread(&CBqApiBase::Run, this);
}

// stop_ is set before the wakes, so a thread that wakes finds it. Called from a client thread this
// only asks for the stop, as Join then returns at once.
void CBqApiBase::Release() {
  LOG4CPLUS_DEBUG(logger_, "release");
  stop_.store(true);
  WakeDispatch();
  WakeNetwork();
  Join();
}

int CBqApiBase::Join() {
  LOG4CPLUS_DEBUG(logger_, "join");
  // The dispatch thread counts too: Run joins it, so a handler waiting here for Run would wait
  // forever.
  if (OnClientThread()) return 0;  // a client thread never waits for itself
  if (network_.joinable()) network_.join();
  return 0;
}

// Epoch and flags sit in one word, so the test and the change are a single step: if the connection
// is lost in between, the exchange fails, cur is reloaded and the epoch no longer matches. A flag
// in both masks ends up cleared.
bool CBqApiBase::ChangeLinkFlags(std::uint32_t epoch, unsigned set, unsigned clear) {
  std::uint64_t cur = link_.load();
  for (;;) {
    if (static_cast<std::uint32_t>(cur >> kEpochShift) != epoch) return false;
    if (link_.compare_exchange_weak(cur, (cur | set) & ~static_cast<std::uint64_t>(clear))) return true;
  }
}

bool CBqApiBase::LinkHas(std::uint32_t epoch, unsigned flags) const {
  std::uint64_t cur = link_.load();
  return static_cast<std::uint32_t>(cur >> kEpochShift) == epoch && (cur & flags) == flags;
}

bool CBqApiBase::OnClientThread() const {
  std::thread::id self = std::this_thread::get_id();
  return network_id_.load() == self || dispatch_id_.load() == self;
}

void CBqApiBase::ClearLinkFlags(unsigned flags) { link_.fetch_and(~static_cast<std::uint64_t>(flags)); }

// Starts a new epoch and keeps, of the low three bits, only those named in keep, all in one step.
// From epoch 4 with every flag set, keep = 0 gives epoch 5 with none.
std::uint32_t CBqApiBase::AdvanceEpoch(unsigned keep) {
  std::uint64_t cur = link_.load();
  for (;;) {
    std::uint32_t next = static_cast<std::uint32_t>(cur >> kEpochShift) + 1;
    std::uint64_t value = (static_cast<std::uint64_t>(next) << kEpochShift) | (cur & keep & 7u);
    if (link_.compare_exchange_weak(cur, value)) return next;
  }
}

void CBqApiBase::SetTradingDay(const char* text, std::size_t length) {
  if (length > 8) length = 8;
  // Byte-wise atomic stores: GetTradingDay hands out a plain pointer.
  for (std::size_t i = 0; i < sizeof trading_day_; ++i) {
    char c = i < length ? text[i] : '\0';
    std::atomic_ref<char>(trading_day_[i]).store(c, std::memory_order_relaxed);
  }
}

// Never blocks: with no completed connection or a full pipe the frame is not queued and the result
// is false.
bool CBqApiBase::SendFrame(void* socket, const void* data, std::size_t size) {
  return socket && zmq_send(socket, data, size, ZMQ_DONTWAIT) >= 0;
}

// The data stays in the message, so it is valid only until DispatchLoop destroys that message
// after the handler.
bool CBqApiBase::SecondFrame(const response_t& entry, const char** data, unsigned* size) {
  if (!entry.message || zmsg_size(entry.message) < 2) return false;
  zmsg_first(entry.message);
  zframe_t* f = zmsg_next(entry.message);
  if (!f) return false;
  *data = reinterpret_cast<const char*>(zframe_data(f));
  *size = static_cast<unsigned>(zframe_size(f));
  return true;
}

int CBqApiBase::SendRequest(std::uint8_t type, const encoder_t& encoder) {
  // Read once, so that the connected flag and the epoch tag belong together: if the link is lost
  // later, RunTurns sees an old epoch and drops the request.
  std::uint64_t link = link_.load();
  if (!(link & kConnected)) return -1;
  if (!encoder) return -1;
  char* buffer = BufferPool::Take();
  if (!buffer) return -1;
  ScopeGuard give([buffer] { BufferPool::Give(buffer); });
  // Byte 0 is the type and the payload follows, so a payload of 40 bytes makes a frame of 41.
  buffer[0] = static_cast<char>(type);
  unsigned length = kPayloadRoom;
  if (encoder(buffer + 1, length) != 0 || length > kPayloadRoom) return -1;
  request_t entry{0, type, buffer, length + 1, nullptr, static_cast<std::uint32_t>(link >> kEpochShift)};
  while (!requests_.Push(entry)) {
    if (stop_.load()) return -1;
    wincompat::ClockSleep(1);
  }
  // From the push on, the buffer belongs to the queue; on the failing returns before it the guard
  // gives it back.
  give.Dismiss();
  WakeNetwork();
  return 0;
}

void CBqApiBase::DefaultRequestHandler(request_t& entry) {
  LOG4CPLUS_DEBUG_FMT(logger_, "send req %d", static_cast<int>(entry.type));
  SendFrame(entry.socket, entry.buffer, entry.size);
}

void CBqApiBase::HandleRequest(request_t& entry) { request_handlers_[entry.type](entry); }

void CBqApiBase::HandleResponse(response_t& entry) {
  if (entry.type >= kHandlerCount) return;
  response_handlers_[entry.type](entry);
}

void CBqApiBase::UnhandledResponse(response_t& entry) {
  LOG4CPLUS_DEBUG_FMT(logger_, "rsp %d unhandler", static_cast<int>(entry.type));
}

void CBqApiBase::InitHandler() {
  for (auto& h : request_handlers_) h = [this](request_t& e) { DefaultRequestHandler(e); };
  for (auto& h : response_handlers_) h = [this](response_t& e) { UnhandledResponse(e); };
}

void CBqApiBase::WakeDispatch() {
  dispatch_signal_.fetch_add(1, std::memory_order_release);
  dispatch_signal_.notify_all();
}

void CBqApiBase::Run() {
  network_id_.store(std::this_thread::get_id());
  ScopeGuard forget([this] { network_id_.store(std::thread::id()); });
  LOG4CPLUS_DEBUG(logger_, "processor running");
  void* context = zmq_ctx_new();
  if (!context) {
    LOG4CPLUS_DEBUG_FMT(logger_, "processor failed: %s", zmq_strerror(zmq_errno()));
    return;
  }
  zmq_ctx_set(context, ZMQ_IO_THREADS, 1);
  void* socket = zmq_socket(context, ZMQ_DEALER);
  void* monitor = nullptr;
  char endpoint[80];
  std::snprintf(endpoint, sizeof endpoint, "inproc://bqapi-monitor-%p-%u", static_cast<void*>(this),
                g_monitor_serial.fetch_add(1));
  if (socket) {
    // Set before OnOpened runs, since ZeroMQ applies most options only to later connects. A linger
    // of 0 keeps zmq_ctx_term from waiting for unsent frames.
    SetInt(socket, ZMQ_SNDHWM, kHighWaterMark);
    SetInt(socket, ZMQ_RCVHWM, kHighWaterMark);
    SetInt(socket, ZMQ_LINGER, 0);
    SetInt(socket, ZMQ_RCVTIMEO, 0);
    // Frames go only to a completed connection; on a loss the connection's
    // pipe and every frame still in it are discarded, so nothing queued for
    // the lost connection goes out on the next one.
    SetInt(socket, ZMQ_IMMEDIATE, 1);
    SetInt(socket, ZMQ_TCP_KEEPALIVE, 1);
    SetInt(socket, ZMQ_TCP_KEEPALIVE_IDLE, kKeepAliveIdleS);
    SetInt(socket, ZMQ_TCP_KEEPALIVE_INTVL, kKeepAliveIntervalS);
    SetInt(socket, ZMQ_TCP_KEEPALIVE_CNT, kKeepAliveCount);
    SetInt(socket, ZMQ_TCP_MAXRT, kMaxRetransmitMs);
    // The transport counts as up once the handshake succeeded: only then can
    // a frame be queued to the connection.
    if (zmq_socket_monitor(socket, endpoint,
                           ZMQ_EVENT_HANDSHAKE_SUCCEEDED | ZMQ_EVENT_DISCONNECTED | ZMQ_EVENT_MONITOR_STOPPED) == 0) {
      monitor = zmq_socket(context, ZMQ_PAIR);
      if (monitor && zmq_connect(monitor, endpoint) != 0) {
        zmq_close(monitor);
        monitor = nullptr;
      }
    }
  }
  if (!socket || !monitor) {
    LOG4CPLUS_DEBUG_FMT(logger_, "processor failed: %s", zmq_strerror(zmq_errno()));
    if (monitor) zmq_close(monitor);
    if (socket) zmq_close(socket);
    zmq_ctx_term(context);
    return;
  }

  std::thread monitor_thread;
  std::thread dispatch_thread;
  // The order matters: the other threads are joined while the sockets still exist, the queues are
  // emptied once those threads have ended, and the context goes last because zmq_ctx_term waits
  // until its sockets are closed.
  ScopeGuard teardown([&] {
    stop_.store(true);
    WakeDispatch();
    if (dispatch_thread.joinable()) dispatch_thread.join();
    // Ending the monitoring sends a last event, which wakes the monitor thread.
    zmq_socket_monitor(socket, nullptr, 0);
    if (monitor_thread.joinable()) monitor_thread.join();
    ClearQueues();
    LOG4CPLUS_DEBUG(logger_, "processor stopped");
    zmq_close(monitor);
    zmq_close(socket);
    zmq_ctx_term(context);
  });
  monitor_thread = std::thread(&CBqApiBase::MonitorLoop, this, monitor);
  dispatch_thread = std::thread(&CBqApiBase::DispatchLoop, this);

  // A random version-4 identity, drawn anew for every start. Identities
  // beginning with a zero byte are ZeroMQ's own, so such draws are repeated.
  boost::uuids::random_generator generate;
  boost::uuids::uuid id = generate();
  while (id.data[0] == 0) id = generate();
  zmq_setsockopt(socket, ZMQ_ROUTING_ID, id.data, id.size());

  OnOpened(socket);
  RunTurns(socket);

  if (IsConnected()) OnClosing(socket);
  ClearLinkFlags(kConnected | kTransportUp);
}

void CBqApiBase::RunTurns(void* socket) {
  std::int64_t last_activity = wincompat::SteadyMilliseconds();
  while (!stop_.load()) {
    turns_.fetch_add(1, std::memory_order_relaxed);
    std::int64_t now = wincompat::SteadyMilliseconds();
    // Only requests handled without an exception count as activity; received frames and link
    // events do not. With the last one at 5000, a turn at 6000 calls OnIdle and counts on from
    // 6000.
    if (now - last_activity >= kIdleMs) {
      OnIdle(socket);
      last_activity = now;
    }
    for (unsigned i = 0; i < batch_; ++i) {
      request_t entry;
      if (!requests_.Pop(entry)) break;
      ScopeGuard give([&entry] { BufferPool::Give(entry.buffer); });
      // A loss moves epoch 7 to 8: requests tagged 7 are dropped here, while the disconnect event
      // itself carries 8 and passes.
      if (entry.epoch != Epoch()) {
        if (entry.event == 0)
          LOG4CPLUS_DEBUG_FMT(logger_, "send req %d dropped: stale connection", static_cast<int>(entry.type));
        else
          LOG4CPLUS_DEBUG_FMT(logger_, "event %d dropped: stale connection", entry.event);
        continue;
      }
      try {
        if (entry.event == kEventConnected) {
          // The link may be lost after the check above, so the flag is set only if the epoch still
          // holds.
          if (SetLinkFlags(entry.epoch, kTransportUp)) OnConnected(socket);
        } else if (entry.event == kEventDisconnected) {
          OnDisconnected(socket);
        } else {
          entry.socket = socket;
          HandleRequest(entry);
          // Idleness counts from this turn's reading of the clock: a reading
          // taken after the request may be later than the next turn's look
          // (the clock moved on in between), and the heartbeat would then
          // wait a whole interval more.
          last_activity = now;
        }
      } catch (const std::exception& e) {
        LOG4CPLUS_DEBUG_FMT(logger_, "req %d handler failed: %s", static_cast<int>(entry.type), e.what());
      } catch (...) {
        LOG4CPLUS_DEBUG_FMT(logger_, "req %d handler failed", static_cast<int>(entry.type));
      }
    }
    Receive(socket);
  }
}

void CBqApiBase::Receive(void* socket) {
  // Takes what is ready (the socket never blocks: its receive timeout is 0),
  // at most a batch; waits at most 1 ms once when nothing is, and a request
  // queued meanwhile ends the wait (the turn goes back to the requests).
  unsigned taken = 0;
  bool waited = false;
  while (taken < batch_ && !stop_.load()) {
    if (zmsg_t* message = zmsg_recv(socket)) {
      ++taken;
      PushResponse(message);
      continue;
    }
    if (waited || taken > 0) break;
    zmq_pollitem_t items[2] = {{socket, 0, ZMQ_POLLIN, 0}, {nullptr, wake_fd_, ZMQ_POLLIN, 0}};
    if (zmq_poll(items, wake_fd_ >= 0 ? 2 : 1, kPollMs) <= 0) break;
    if (wake_fd_ >= 0 && (items[1].revents & ZMQ_POLLIN)) {
      // The read resets the counter; otherwise each later poll would return at once.
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
      if (!(items[0].revents & ZMQ_POLLIN)) break;
    }
    waited = true;
  }
}

// Takes over the message: it is destroyed here or goes into the queue.
void CBqApiBase::PushResponse(zmsg_t* message) {
  zframe_t* first = zmsg_first(message);
  if (!first) {
    zmsg_destroy(&message);
    return;
  }
  std::size_t size = zframe_size(first);
  auto* data = reinterpret_cast<char*>(zframe_data(first));
  if (size < 2) {
    LOG4CPLUS_DEBUG_FMT(logger_, "rsp dropped: frame of %u bytes", static_cast<unsigned>(size));
    zmsg_destroy(&message);
    return;
  }
  auto type = static_cast<std::uint8_t>(data[0]);
  if (type >= kHandlerCount) {
    LOG4CPLUS_DEBUG_FMT(logger_, "rsp %d dropped: type out of range", static_cast<int>(type));
    zmsg_destroy(&message);
    return;
  }
  // A frame is a type byte, a flag byte and the payload, so 42 bytes carry 40. The data pointer
  // leads into the message, which must therefore travel with the entry.
  response_t entry{message, type, data[1] != 0, data + 2, static_cast<unsigned>(size - 2), Epoch()};
  if (responses_.Push(entry)) {
    WakeDispatch();
    return;
  }
  // With the queue full the new response is dropped instead of waiting, so slow handlers do not
  // stall the network thread.
  zmsg_destroy(&message);
  response_drops_.fetch_add(1);
  ++drops_since_log_;
  std::int64_t now = wincompat::SteadyMilliseconds();
  if (!drop_logged_ || now - last_drop_log_ms_ >= kDropLogIntervalMs) {
    LOG4CPLUS_DEBUG_FMT(logger_, "rsp queue full, %llu dropped",
                        static_cast<unsigned long long>(drops_since_log_));
    drops_since_log_ = 0;
    last_drop_log_ms_ = now;
    drop_logged_ = true;
  }
}

void CBqApiBase::MonitorLoop(void* monitor) {
  zmq_pollitem_t item{monitor, 0, ZMQ_POLLIN, 0};
  while (!stop_.load()) {
    item.revents = 0;
    if (zmq_poll(&item, 1, kMonitorWaitMs) <= 0 || !(item.revents & ZMQ_POLLIN)) continue;
    // Frame 1: a 16-bit event and a 32-bit value; frame 2: the endpoint.
    unsigned event = 0;
    bool first = true;
    // Reads a whole event, since a frame left over would be taken for the start of the next one.
    for (;;) {
      zmq_msg_t frame;
      zmq_msg_init(&frame);
      if (zmq_msg_recv(&frame, monitor, ZMQ_DONTWAIT) < 0) {
        zmq_msg_close(&frame);
        break;
      }
      if (first && zmq_msg_size(&frame) >= 2) {
        std::uint16_t e;
        std::memcpy(&e, zmq_msg_data(&frame), sizeof e);
        event = e;
      }
      first = false;
      bool more = zmq_msg_more(&frame);
      zmq_msg_close(&frame);
      if (!more) break;
    }
    int kind;
    std::uint32_t epoch;
    if (event == ZMQ_EVENT_HANDSHAKE_SUCCEEDED) {
      kind = kEventConnected;
      epoch = Epoch();
    } else if (event == ZMQ_EVENT_DISCONNECTED) {
      kind = kEventDisconnected;
      // Clears the flags as well, so SendRequest refuses from this moment, before the network
      // thread has seen the event.
      epoch = AdvanceEpoch(0);  // the loss counts from here on
    } else {
      continue;
    }
    request_t entry{kind, 0, nullptr, 0, nullptr, epoch};
    // A transport event is never lost: wait for room while not stopping.
    while (!requests_.Push(entry) && !stop_.load()) wincompat::ClockSleep(1);
    WakeNetwork();
  }
}

void CBqApiBase::DispatchLoop() {
  dispatch_id_.store(std::this_thread::get_id());
  ScopeGuard forget([this] { dispatch_id_.store(std::thread::id()); });
  while (!stop_.load()) {
    response_t entry;
    if (!responses_.Pop(entry)) {
      // The signal is read before the second look: a response pushed after that look changes the
      // counter, and wait returns at once.
      std::uint32_t signal = dispatch_signal_.load(std::memory_order_acquire);
      if (!responses_.Pop(entry)) {
        if (stop_.load()) break;
        dispatch_signal_.wait(signal, std::memory_order_acquire);
        continue;
      }
    }
    ScopeGuard release([&entry] { zmsg_destroy(&entry.message); });
    if (entry.epoch != Epoch()) {
      LOG4CPLUS_DEBUG_FMT(logger_, "rsp %d dropped: stale connection", static_cast<int>(entry.type));
      continue;
    }
    // An exception leaving the thread's function would end the process; caught here, a failed
    // handler costs only its own response.
    try {
      HandleResponse(entry);
    } catch (const std::exception& e) {
      LOG4CPLUS_DEBUG_FMT(logger_, "rsp %d handler failed: %s", static_cast<int>(entry.type), e.what());
    } catch (...) {
      LOG4CPLUS_DEBUG_FMT(logger_, "rsp %d handler failed", static_cast<int>(entry.type));
    }
  }
}

// Gives back the buffers and messages that no handler will take any more.
void CBqApiBase::ClearQueues() {
  request_t request;
  while (requests_.Pop(request)) BufferPool::Give(request.buffer);
  response_t response;
  while (responses_.Pop(response)) zmsg_destroy(&response.message);
}

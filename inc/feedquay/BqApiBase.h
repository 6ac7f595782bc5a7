// The client engine of the proxy clients: one ZeroMQ DEALER socket, a network
// thread that owns every ZeroMQ object, a monitor thread that turns the
// socket's transport events into queued entries, and a dispatch thread that
// runs the response handlers. Callers hand encoded requests to the network
// thread through a bounded lock-free request queue; received messages reach
// the dispatch thread through a bounded lock-free response queue.
//
// Framing: a request frame is the type byte followed by the payload; frame 1
// of a received message is the type byte, the last flag and the payload.
//
// Connection epochs: the epoch advances where a transport loss is first seen
// (the monitor thread, before it queues the event) and whenever the network
// thread starts. Requests are tagged with the epoch in SendRequest, events
// when they are queued and responses when they are received; entries of an
// older epoch are dropped with a log line, so nothing of a lost connection is
// handled or sent after the loss.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include <log4cplus/logger.h>

#include "feedquay/BoundedQueue.h"

typedef struct _zmsg_t zmsg_t;

class __attribute__((visibility("default"))) CBqApiBase {
 public:
  struct request_t {
    int event;            // 0 a request; kEventConnected; kEventDisconnected
    std::uint8_t type;    // byte 0 of the frame
    char* buffer;         // a pool buffer: type byte then payload (null for events)
    unsigned size;        // bytes of buffer to send
    void* socket;         // set by the network thread before the handler runs
    std::uint32_t epoch;  // connection epoch at queueing
  };
  struct response_t {
    zmsg_t* message;      // the whole received message, owned by the entry
    std::uint8_t type;    // byte 0 of frame 1
    bool is_last;         // byte 1 of frame 1 is not 0
    char* data;           // frame 1 from byte 2 on
    unsigned size;        // length of frame 1 less its two header bytes
    std::uint32_t epoch;  // connection epoch at receipt
  };
  // Writes the payload at payload; length holds the room on entry and the
  // encoded size on return; 0 is success.
  using encoder_t = std::function<int(char* payload, unsigned& length)>;

  static constexpr int kEventConnected = 1;
  static constexpr int kEventDisconnected = 512;
  static constexpr unsigned kBatch = 10;
  static constexpr unsigned kRequestRoom = 4096;
  static constexpr unsigned kResponseRoom = 16384;
  static constexpr unsigned kHandlerCount = 255;
  static constexpr unsigned kPayloadRoom = 4095;

  // Link-state flags.
  static constexpr unsigned kConnected = 1;     // the front is connected
  static constexpr unsigned kLoggedIn = 2;      // logged in: heartbeats go out
  static constexpr unsigned kTransportUp = 4;   // transport up in this epoch

  CBqApiBase();
  CBqApiBase(const CBqApiBase&) = delete;
  CBqApiBase& operator=(const CBqApiBase&) = delete;

  // Starts the network thread (once); returns at once.
  void Init();
  // Sets the stop flag and waits for the network thread.
  void Release();
  // Waits for the network thread to end; 0.
  int Join();

  const char* TradingDay() const { return trading_day_; }
  bool IsConnected() const { return (link_.load() & kConnected) != 0; }
  bool IsLoggedIn() const { return (link_.load() & kLoggedIn) != 0; }
  std::uint32_t Epoch() const { return static_cast<std::uint32_t>(link_.load() >> kEpochShift); }
  bool IsStopping() const { return stop_.load(); }
  // Turns of the network thread so far.
  std::uint64_t Turns() const { return turns_.load(); }
  // Received messages dropped because the response queue was full.
  std::uint64_t ResponseDrops() const { return response_drops_.load(); }

 protected:
  ~CBqApiBase();

  virtual void OnOpened(void* socket);
  virtual void OnConnected(void* socket);
  virtual void OnDisconnected(void* socket);
  virtual void OnClosing(void* socket);
  virtual void OnIdle(void* socket);
  // Queues one request: -1 when the front is not connected (nothing taken
  // from the pool), when the encoder fails, or when the client stops while
  // the queue is full; 0 when queued.
  virtual int SendRequest(std::uint8_t type, const encoder_t& encoder);
  virtual void DefaultRequestHandler(request_t& entry);
  virtual void HandleRequest(request_t& entry);
  virtual void HandleResponse(response_t& entry);
  virtual void InitHandler();

  // Sends one frame without blocking; false when ZeroMQ did not take it.
  static bool SendFrame(void* socket, const void* data, std::size_t size);
  // The second frame of a response; false when the message has none.
  static bool SecondFrame(const response_t& entry, const char** data, unsigned* size);

  // Sets and clears flags when the epoch is still current; false (nothing
  // changed) otherwise.
  bool ChangeLinkFlags(std::uint32_t epoch, unsigned set, unsigned clear);
  bool SetLinkFlags(std::uint32_t epoch, unsigned flags) { return ChangeLinkFlags(epoch, flags, 0); }
  void ClearLinkFlags(unsigned flags);
  // True when the epoch is current and every flag in flags is set.
  bool LinkHas(std::uint32_t epoch, unsigned flags) const;
  // True on the client's network or dispatch thread.
  bool OnClientThread() const;
  // Advances the epoch, keeping only the flags in keep; returns the new epoch.
  std::uint32_t AdvanceEpoch(unsigned keep);
  // Replaces the trading-day text (at most eight characters).
  void SetTradingDay(const char* text, std::size_t length);

  std::function<void(request_t&)> request_handlers_[kHandlerCount];
  std::function<void(response_t&)> response_handlers_[kHandlerCount];
  log4cplus::Logger logger_;
  // Turns of the network thread so far (read by tests).
  std::atomic<std::uint64_t> turns_{0};

 private:
  static constexpr unsigned kEpochShift = 3;

  void Run();
  void RunTurns(void* socket);
  void MonitorLoop(void* monitor);
  void DispatchLoop();
  void ClearQueues();
  void Receive(void* socket);
  void PushResponse(zmsg_t* message);
  void WakeDispatch();
  // Ends the network thread's wait for the socket: a request is queued.
  void WakeNetwork();
  void UnhandledResponse(response_t& entry);

  std::thread network_;
  const unsigned batch_ = kBatch;
  feedquay::BoundedQueue<request_t> requests_{kRequestRoom};
  feedquay::BoundedQueue<response_t> responses_{kResponseRoom};
  std::atomic<bool> stop_{true};
  // Bits 0-2: the link-state flags; above them the connection epoch.
  std::atomic<std::uint64_t> link_{0};
  std::atomic<std::uint32_t> dispatch_signal_{0};
  std::atomic<std::thread::id> network_id_{};
  std::atomic<std::thread::id> dispatch_id_{};
  std::atomic<std::uint64_t> response_drops_{0};
  std::uint64_t drops_since_log_ = 0;   // network thread only
  std::int64_t last_drop_log_ms_ = 0;   // network thread only
  bool drop_logged_ = false;            // network thread only
  char trading_day_[9];
  int wake_fd_ = -1;  // an eventfd polled beside the socket
};

// Depth market data from a loopback ROUTER to OnRtnDepthMarketData: messages
// per second, and the latency of one message (median and 99th percentile).
// Run it in a scratch folder: the client writes BqApi.log where it runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../../tests/feedquay/support/TestPeer.h"
#include "feedquay/QuayFeeder.h"

namespace {

// Send and arrival stamps both come from this clock in one process, so their difference is a true
// elapsed time.
std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs on the client's side of the link while the benchmark thread polls, hence the atomic fields.
class CountingSpi : public CBqMdSpi {
 public:
  void OnFrontConnected() override { connected.store(true); }
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* d) override {
    // AveragePrice carries the send stamp in nanoseconds, not a price. The latency is stored
    // before the count rises, so a waiter that sees the new count also sees this message's
    // latency.
    last_latency_ns.store(SteadyNs() - static_cast<std::int64_t>(d->AveragePrice));
    // The release pairs with the acquire loads of count in the wait conditions.
    count.fetch_add(1, std::memory_order_release);
  }
  std::atomic<bool> connected{false};
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::int64_t> last_latency_ns{0};
};

// Sleeps between looks, so that the waiting thread leaves the CPUs to the client.
template <class F>
bool WaitUntil(F condition, int bound_ms = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

// A connected client and its peer.
struct Link {
  feedtest::TestPeer peer;
  CountingSpi spi;
  CBqMdApi* api = nullptr;
  std::string id;
  std::string front;
  bool ok = false;

  // ok stays false if no hello arrives or the connect callback does not come within 20 seconds;
  // both benchmarks test it before sending.
  Link() {
    api = CBqMdApi::CreateBqMdApi("", false, false);
    api->RegisterSpi(&spi);
    front = peer.Endpoint();
    api->RegisterFront(front.data());
    api->Init();
    feedtest::PeerMessage hello;
    if (!peer.ReceiveType(CQuayFeeder::kHello, hello)) return;
    // A ROUTER addresses its peers by identity, so nothing can be sent until the hello has
    // supplied one.
    id = hello.identity;
    // The added '\0' makes the day a terminated string of 9 bytes.
    peer.Send(id, {feedtest::Frame1(1, true, std::string("20260315") + '\0')});
    ok = WaitUntil([&] { return spi.connected.load(); });
  }
  // Release runs before the members are destroyed, so spi and peer still exist while the client
  // shuts down.
  ~Link() { api->Release(); }

  std::string Quote(std::int64_t stamp_ns) {
    CThostFtdcDepthMarketDataField q{};
    feedtest::Put(q.InstrumentID, "IF1601");
    feedtest::Put(q.ExchangeID, "CFFEX");
    feedtest::Put(q.UpdateTime, "09:30:00");
    q.LastPrice = 3456.2;
    q.Volume = 1234;
    q.BidPrice1 = 3456.0;
    q.AskPrice1 = 3456.4;
    q.BidVolume1 = 5;
    q.AskVolume1 = 7;
    q.AveragePrice = static_cast<double>(stamp_ns);
    return feedtest::Frame1(11, false, feedtest::Encode(q));
  }
};

void BM_DepthThroughput(benchmark::State& state) {
  Link link;
  if (!link.ok) {
    state.SkipWithError("no connection");
    return;
  }
  const int batch = static_cast<int>(state.range(0));
  // Encoded once, outside the timed loop; the zero stamp makes last_latency_ns meaningless in this
  // benchmark.
  const std::string frame = link.Quote(0);
  std::uint64_t sent = 0;
  for (auto _ : state) {
    // A refused send is retried after 50 microseconds, so a full queue slows the sender instead of
    // losing the message.
    for (int i = 0; i < batch; ++i) {
      while (!link.peer.TrySend(link.id, {frame})) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    sent += batch;
    // Both totals run on across iterations: after the third batch of 10,000 this waits for a count
    // of 30,000.
    if (!WaitUntil([&] { return link.spi.count.load(std::memory_order_acquire) >= sent; })) {
      state.counters["dropped"] = static_cast<double>(static_cast<CQuayFeeder*>(link.api)->ResponseDrops());
      std::fprintf(stderr, "received %llu of %llu, dropped %llu\n",
                   static_cast<unsigned long long>(link.spi.count.load()), static_cast<unsigned long long>(sent),
                   static_cast<unsigned long long>(static_cast<CQuayFeeder*>(link.api)->ResponseDrops()));
      state.SkipWithError("messages lost");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(sent));
  state.counters["dropped"] = static_cast<double>(static_cast<CQuayFeeder*>(link.api)->ResponseDrops());
}
BENCHMARK(BM_DepthThroughput)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DepthLatency(benchmark::State& state) {
  Link link;
  if (!link.ok) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<std::int64_t> samples;
  std::uint64_t sent = 0;
  for (auto _ : state) {
    // The stamp is taken before encoding, so a sample covers encoding, sending and delivery. The
    // polling sleep is not in it, as the callback takes the end time.
    std::string frame = link.Quote(SteadyNs());
    link.peer.Send(link.id, {frame});
    ++sent;
    // Waiting here keeps one message in flight, so last_latency_ns belongs to the message just
    // sent.
    if (!WaitUntil([&] { return link.spi.count.load(std::memory_order_acquire) >= sent; })) {
      state.SkipWithError("message lost");
      break;
    }
    samples.push_back(link.spi.last_latency_ns.load());
  }
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2] / 1000.0;
  // With 20,000 samples the median is index 10,000 and this one index 19,800; dividing by 1000
  // turns nanoseconds into microseconds.
  state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] / 1000.0;
}
BENCHMARK(BM_DepthLatency)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();

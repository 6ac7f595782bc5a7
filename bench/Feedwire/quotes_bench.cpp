// Realtime quotes from the loopback server to the callback: zlib blocks of
// XOR delta records, decoded and delivered as SFuturesQuoteData.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Feedwire/FeedwireApi.h"
#include "LoopbackServer.h"
#include "QuoteServerKit.h"
#include "asyncsock/EventLoop.h"

using namespace quotekit;

namespace {
class CountingSpi : public CFuturesQuoteSpi {
 public:
  std::uint64_t quotes = 0;
  float last = 0;
  bool connected = false;
  void OnConnected() override { connected = true; }
  void OnRtnRealtimeQuoteData(SFuturesQuoteData* q) override {
    ++quotes;
    last = q->Price2;
  }
};

// One client connected to one server, with `instruments` instruments known.
struct Session {
  std::shared_ptr<asyncsock::EventLoop> loop = asyncsock::EventLoop::Current();
  asyncsock_test::LoopbackServer server;
  CountingSpi spi;
  CFuturesFeedwire* api = CFuturesFeedwire::CreateApi();

  explicit Session(int instruments) {
    api->RegisterSpi(&spi);
    const std::string addr = "tcp://127.0.0.1:" + std::to_string(server.Port());
    api->SetServerAddress(addr.c_str());
    api->Init();
    asyncsock_test::PumpUntil(*loop, [&] { return spi.connected && server.ClientOpen(); }, 100000, 10);
    std::vector<Code> codes;
    std::vector<Ref> refs;
    for (int i = 0; i < instruments; ++i) {
      codes.push_back({static_cast<std::uint16_t>(i), 2, "i" + std::to_string(i), "instrument"});
      refs.push_back({static_cast<std::uint16_t>(i), 0, 1.0f, 2.0f});
    }
    server.Send(CodeTable(1, codes) + RefTable(1, refs));
    // A full snapshot, so that deltas have images to apply to.
    std::string raw;
    for (int i = 0; i < instruments; ++i) raw += Record(static_cast<std::uint16_t>(i), {1, 100000, 2, 3});
    server.Send(DataPush(0, {Compress(raw)}));
    Wait(static_cast<std::uint64_t>(instruments));
  }
  ~Session() { api->Release(); }
  void Wait(std::uint64_t total) {
    asyncsock_test::PumpUntil(*loop, [&] { return spi.quotes >= total; }, 1000000, 10);
  }
};

// A data push of one block with `records` delta records over the instruments.
std::string DeltaBlock(int records, int instruments, std::uint32_t tick) {
  std::string raw;
  for (int r = 0; r < records; ++r) {
    const auto idx = static_cast<std::uint16_t>(r % instruments);
    raw += Record(idx, {0, (tick + static_cast<std::uint32_t>(r)) & 0xFF, 0, 1, 0, 0, 1});
  }
  return DataPush(1, {Compress(raw)});
}
}  // namespace

// Latency of one block: the server sends it, the client decodes it and the
// last of its records reaches the callback.
static void BM_BlockLatency(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  Session s(500);
  std::vector<std::string> blocks;
  for (std::uint32_t t = 0; t < 16; ++t) blocks.push_back(DeltaBlock(records, 500, t));
  std::uint64_t expected = s.spi.quotes;
  std::size_t k = 0;
  for (auto _ : state) {
    s.server.Send(blocks[k++ % blocks.size()]);
    expected += static_cast<std::uint64_t>(records);
    s.Wait(expected);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * records);
  state.counters["records/block"] = records;
}
BENCHMARK(BM_BlockLatency)->Arg(1)->Arg(50)->Arg(500)->Arg(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Throughput: many blocks in flight; records decoded per second.
static void BM_RecordsPerSecond(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  constexpr int kBlocksPerBatch = 64;
  Session s(500);
  std::string batch;
  for (int b = 0; b < kBlocksPerBatch; ++b) batch += DeltaBlock(records, 500, static_cast<std::uint32_t>(b));
  std::uint64_t expected = s.spi.quotes;
  for (auto _ : state) {
    s.server.Send(batch);
    expected += static_cast<std::uint64_t>(records) * kBlocksPerBatch;
    s.Wait(expected);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * records * kBlocksPerBatch);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
}
BENCHMARK(BM_RecordsPerSecond)->Arg(50)->Arg(500)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A code-table push of 65,536 entries (every instrument index) with a new
// stamp each time (the table is emptied and reloaded), then one record whose
// quote marks the end: ascending or descending indexes. The floor is the
// same bytes under a table kind the client ignores (the road without the
// reading and merging).
static void BM_CodeTablePush(benchmark::State& state) {
  enum { kAscending, kDescending, kIgnored };
  const int order = static_cast<int>(state.range(0));
  Session s(1);
  std::vector<Code> codes;
  for (int i = 0; i < 65536; ++i) {
    const int index = order == kDescending ? 65535 - i : i;
    codes.push_back({static_cast<std::uint16_t>(index), 2, "i" + std::to_string(index), ""});  // within a message
  }
  const std::string marker = DeltaBlock(1, 1, 0);
  std::uint64_t expected = s.spi.quotes;
  std::uint32_t stamp = 2;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string push = CodeTable(stamp++, codes);
    if (order == kIgnored) push[16] = static_cast<char>(push[16] + 20);  // data id 21071: kind 7
    bytes = push.size();
    s.server.Send(push + marker);
    s.Wait(++expected);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 65536);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetLabel(order == kAscending ? "ascending" : order == kDescending ? "descending" : "floor: ignored kind");
}
BENCHMARK(BM_CodeTablePush)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

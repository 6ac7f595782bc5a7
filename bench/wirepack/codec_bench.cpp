// The converters on the proxy client's hot records: ns and heap allocations
// per call, next to protobuf's own parse of the same bytes (the floor).
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "wirepack/ProxyConvert.h"

namespace {
// Constant-initialized, so allocations made by static initializers before main are counted as
// well; the benchmarks use only differences.
std::atomic<long> g_allocs{0};
}

// Counts every heap allocation of the process (the library's and protobuf's).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // Relaxed order is enough: the counter orders no other data. The library's default operator
  // new[] calls this one, so arrays are counted too.
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure, so an empty request asks for one
  // byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Every block comes from malloc, so both forms, with and without the size, must end in free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Fields not set here, such as the deeper price levels, stay zero from the initializer.
CThostFtdcDepthMarketDataField Tick() {
  CThostFtdcDepthMarketDataField t{};
  std::strcpy(t.TradingDay, "20240607");
  std::strcpy(t.InstrumentID, "rb2410");
  std::strcpy(t.ExchangeID, "SHFE");
  std::strcpy(t.UpdateTime, "09:30:01");
  std::strcpy(t.ActionDay, "20240607");
  t.LastPrice = 3712.0;
  t.PreSettlementPrice = 3698.0;
  t.PreClosePrice = 3701.0;
  t.PreOpenInterest = 1523344.0;
  t.OpenPrice = 3705.0;
  t.HighestPrice = 3720.0;
  t.LowestPrice = 3699.0;
  t.Volume = 245112;
  t.Turnover = 9.07e9;
  t.OpenInterest = 1530021.0;
  // The largest finite double, which CTP sends for a price that has no value yet.
  t.ClosePrice = 1.7976931348623157e308;
  t.SettlementPrice = 1.7976931348623157e308;
  t.UpperLimitPrice = 3957.0;
  t.LowerLimitPrice = 3439.0;
  t.UpdateMillisec = 500;
  t.BidPrice1 = 3711.0;
  t.BidVolume1 = 120;
  t.AskPrice1 = 3712.0;
  t.AskVolume1 = 87;
  t.AveragePrice = 37080.5;
  return t;
}

CThostFtdcRspUserLoginField Login() {
  CThostFtdcRspUserLoginField l{};
  std::strcpy(l.TradingDay, "20240607");
  std::strcpy(l.LoginTime, "08:55:02");
  std::strcpy(l.BrokerID, "9999");
  std::strcpy(l.UserID, "070123");
  std::strcpy(l.SystemName, "TradingHosting");
  l.FrontID = 1;
  l.SessionID = 1842013;
  std::strcpy(l.MaxOrderRef, "1");
  // The arrays decay to pointers in the list, so each copy writes into l itself.
  for (auto* t : {l.SHFETime, l.DCETime, l.CZCETime, l.FFEXTime, l.INETime}) std::strcpy(t, "08:55:02");
  return l;
}

// The message is four ASCII characters and four Chinese ones of three bytes each, 16 bytes in all,
// so the text is not plain ASCII.
CThostFtdcRspInfoField Info() {
  CThostFtdcRspInfoField i{};
  i.ErrorID = 31;
  // "CTP:资金不足" in UTF-8, as the proxy sends it.
  std::strcpy(i.ErrorMsg, "CTP:\xE8\xB5\x84\xE9\x87\x91\xE4\xB8\x8D\xE8\xB6\xB3");
  return i;
}

template <class R>
std::string Bytes(const R& r) {
  char buf[2048];
  // Goes in as the room in buf and comes back as the encoded size.
  unsigned int length = sizeof buf;
  ProxyConvert::ToBuffer(&r, buf, length);
  return std::string(buf, length);
}

// kAvgIterations divides the difference by the iterations: 3,000 allocations over 1,000 calls show
// as 3. It must run after the loop, and before must be read after the setup, or the setup's
// allocations count too.
void Allocs(benchmark::State& state, long before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                benchmark::Counter::kAvgIterations);
}

template <class R>
void BM_ToStruct(benchmark::State& state, R (*make)()) {
  const std::string bytes = Bytes(make());
  R r;
  const long before = g_allocs.load();
  for (auto _ : state) {
    // r is not cleared between calls: each one decodes the same bytes over the last result.
    ProxyConvert::ToStruct(r, bytes.data(), static_cast<unsigned int>(bytes.size()));
    benchmark::DoNotOptimize(r);
  }
  Allocs(state, before);
}

template <class R>
void BM_ToBuffer(benchmark::State& state, R (*make)()) {
  const R r = make();
  char buf[2048];
  const long before = g_allocs.load();
  for (auto _ : state) {
    // Set again on each pass, because ToBuffer overwrites it with the encoded size.
    unsigned int length = sizeof buf;
    benchmark::DoNotOptimize(ProxyConvert::ToBuffer(&r, buf, length));
    benchmark::ClobberMemory();
  }
  Allocs(state, before);
}

// protobuf's generated parser on the same bytes, into a fresh message each
// time (the converters build one per call) and into one reused message.
template <class R>
void BM_ParseFloor(benchmark::State& state, R (*make)(), const char* message, bool reuse) {
  const std::string bytes = Bytes(make());
  // The message type is found by its full name among those compiled into the binary, so the same
  // template serves every record without naming its generated class.
  const auto* d = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
      std::string("Brisquel.Sfit.Api.") + message);
  const google::protobuf::Message* proto =
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d);
  std::unique_ptr<google::protobuf::Message> kept(proto->New());
  const long before = g_allocs.load();
  for (auto _ : state) {
    if (reuse) {
      benchmark::DoNotOptimize(kept->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    } else {
      // Construction, parse and destruction are all timed here, while the reused message can keep
      // the memory of earlier parses.
      std::unique_ptr<google::protobuf::Message> m(proto->New());
      benchmark::DoNotOptimize(m->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    }
  }
  Allocs(state, before);
}

// protobuf's own serializer of the same message, already filled (the floor
// of ToBuffer, which fills the message from the record first).
template <class R>
void BM_SerializeFloor(benchmark::State& state, R (*make)(), const char* message) {
  const std::string bytes = Bytes(make());
  const auto* d = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
      std::string("Brisquel.Sfit.Api.") + message);
  std::unique_ptr<google::protobuf::Message> kept(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
  // Filled once before the count starts, so the loop measures encoding alone.
  if (!kept->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) state.SkipWithError("parse");
  char buf[2048];
  const long before = g_allocs.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kept->SerializeToArray(buf, sizeof buf));
    benchmark::ClobberMemory();
  }
  Allocs(state, before);
}

// R is deduced from the function passed, and the second argument ends the benchmark's name, as in
// BM_ToStruct/DepthMarketData.
BENCHMARK_CAPTURE(BM_ToStruct, DepthMarketData, &Tick);
BENCHMARK_CAPTURE(BM_ParseFloor, DepthMarketData_fresh, &Tick, "CtpDepthMarketData", false);
BENCHMARK_CAPTURE(BM_ParseFloor, DepthMarketData_reused, &Tick, "CtpDepthMarketData", true);
BENCHMARK_CAPTURE(BM_ToBuffer, DepthMarketData, &Tick);
BENCHMARK_CAPTURE(BM_SerializeFloor, DepthMarketData, &Tick, "CtpDepthMarketData");
BENCHMARK_CAPTURE(BM_ToStruct, RspUserLogin, &Login);
BENCHMARK_CAPTURE(BM_ParseFloor, RspUserLogin_fresh, &Login, "CtpRspUserLogin", false);
BENCHMARK_CAPTURE(BM_ParseFloor, RspUserLogin_reused, &Login, "CtpRspUserLogin", true);
BENCHMARK_CAPTURE(BM_ToBuffer, RspUserLogin, &Login);
BENCHMARK_CAPTURE(BM_SerializeFloor, RspUserLogin, &Login, "CtpRspUserLogin");
BENCHMARK_CAPTURE(BM_ToStruct, RspInfo_Utf8, &Info);
BENCHMARK_CAPTURE(BM_ParseFloor, RspInfo_fresh, &Info, "CtpRspInfo", false);
BENCHMARK_CAPTURE(BM_ParseFloor, RspInfo_reused, &Info, "CtpRspInfo", true);
BENCHMARK_CAPTURE(BM_ToBuffer, RspInfo_Utf8, &Info);

}  // namespace

BENCHMARK_MAIN();

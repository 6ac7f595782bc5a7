// The simulated broker taking a close that rests, against the number of
// orders it took before: an account with a long position of earlier days'
// lots and n resting one-lot closes of it (each holds its lot), then more
// closes placed on a session of their own (Engine::PlaceOrder: the broker's
// checks, the lots the close may take, the order and its return).
//  - BM_PlaceClose/n: one close placed with n orders taken before; every run
//    places the same number of closes (the broker takes orders for good), so
//    both sizes grow by the same few.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "simbroker/Engine.h"

namespace {

constexpr const char* kBroker = "9999";
constexpr const char* kUser = "1001";
constexpr int kPlaced = 100;

simbroker::OrderInput Close(int k) {
  simbroker::OrderInput in;
  in.instrument = "rb2510";
  in.exchange = "SHFE";
  in.orderRef = std::to_string(k);
  in.priceType = '2';
  in.direction = '1';  // a sell closes the long lots
  in.offset = '1';
  in.limitPrice = 3510 + k % 20;  // above the market: it rests
  in.volume = 1;
  return in;
}

struct Broker {
  explicit Broker(int n) : engine(std::make_shared<simbroker::Engine>()) {
    engine->SetTradingDay("20250610");
    engine->AddExchange({"SHFE", "SHFE-name", '0', 0});
    simbroker::Account a;
    a.brokerId = kBroker;
    a.userId = kUser;
    a.investorId = kUser;
    a.password = "pw";
    a.funds.preBalance = 1e9;
    a.settlementDay = "20250609";
    engine->AddAccount(a);
    simbroker::Instrument i;
    i.id = "rb2510";
    i.exchange = "SHFE";
    i.product = "rb";
    i.name = "rb2510";
    i.tick = 1;
    i.multiple = 10;
    i.preSettlement = 3500;
    engine->AddInstrument(i);
    simbroker::PositionDetail d;
    d.instrument = "rb2510";
    d.exchange = "SHFE";
    d.direction = '0';
    d.volume = n + 10 * kPlaced;
    d.openPrice = 3480;
    d.openDate = "20250606";
    engine->AddPositionDetail(kBroker, kUser, d);
    for (int k = 0; k < n; ++k) engine->PlaceOrder(kBroker, kUser, Close(k));
    next = n;
  }
  std::shared_ptr<simbroker::Engine> engine;
  int next = 0;
};

void BM_PlaceClose(benchmark::State& state) {
  Broker b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!b.engine->PlaceOrder(kBroker, kUser, Close(b.next++))) state.SkipWithError("the close was refused");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaceClose)->Arg(200)->Arg(20000)->Iterations(kPlaced)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

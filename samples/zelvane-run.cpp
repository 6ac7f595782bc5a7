// zelvane-run: the engine's example program. It serves the simulated
// broker's default set-up inside the process, starts the framework the way
// the terminal does, logs the default CTP account in through the trade and
// the market-data client, loads the sample strategy module from beside the
// program and starts it, runs for a while (or until Ctrl-C), and shuts down
// in order. Log lines, orders and trades are printed as UTF-8. Like the
// terminal it writes nothing beside itself: the broker flow folders and the
// rate cache go to the user's state folder ($XDG_STATE_HOME/Zelvane, else
// ~/.local/state/Zelvane).
//
//   zelvane-run [--seconds N] [--module PATH]   (zelvane-ma-cross-strategy.so is
//   the second sample module beside it)
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dealcore/basedata/Order.h"
#include "Dealcore/basedata/Trade.h"
#include "Dealcore/basedata/Account.h"
#include "Plotwork/Component/SampleLogger.h"
#include "Plotwork/RealTime/Framework.h"
#include "RunSupport.h"
#include "wincompat/Sys.h"

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores a lock-free flag");

extern "C" void OnSignal(int) { g_stop.store(true); }

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: zelvane-run [--seconds N] [--module PATH]\n"
               "  --seconds N    run for N seconds (default 20), then shut down\n"
               "  --module PATH  the strategy module (default: %s beside the program)\n",
               zelvrun::Arguments::kDefaultModule);
}

}  // namespace

int main(int argc, char** argv) {
  zelvrun::Arguments args;
  std::string error;
  if (!zelvrun::ParseArguments(argc, argv, args, &error)) {
    std::fprintf(stderr, "zelvane-run: %s\n", error.c_str());
    Usage(stderr);
    return 2;
  }
  if (args.help) {
    Usage(stdout);
    return 0;
  }
  const int seconds = args.seconds;
  // The module, the simulated broker's set-up and the program's files are
  // beside the program: without its folder the run stops here.
  if (!wincompat::FindProgramDir(nullptr, &error)) {
    std::fprintf(stderr, "zelvane-run: %s\n", error.c_str());
    return 1;
  }

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  zelvrun::RunOptions options;
  options.modulePath = zelvrun::CRun::BesideProgram(args.module);
  zelvrun::CRun run;
  std::printf("zelvane-run: starting (simulated broker in the process, account %s, module %s)\n",
              zelvrun::DefaultAccount::kUser, options.modulePath.c_str());
  std::fflush(stdout);
  auto makeLogger = [](Zelv::Plotwork::CFramework* fw) -> Zelv::Util::CMsgLogger* {
    return new Zelv::Plotwork::CSampleLogger(fw);
  };
  if (!run.Start(options, makeLogger, &error)) {
    std::fprintf(stderr, "zelvane-run: %s\n", error.c_str());
    return 1;
  }
  std::printf("zelvane-run: running for %d s (Ctrl-C ends earlier)\n", seconds);
  std::fflush(stdout);
  zelvrun::CRun::Wait(seconds, g_stop);

  // What the account did, read before the shut-down.
  std::vector<Zelv::Dealcore::COrder> orders;
  std::vector<Zelv::Dealcore::CTrade> trades;
  Zelv::Dealcore::CTradingAccount account;
  Zelv::Plotwork::CFramework* fw = run.Framework();
  fw->GetOrder(run.TradeProviderId(), -1, -1, orders, -1);
  fw->GetTrade(run.TradeProviderId(), -1, trades);
  const bool haveAccount = fw->GetTradingAccount(run.TradeProviderId(), account);
  run.Stop();

  std::printf("zelvane-run: %s; %zu orders, %zu trades", g_stop.load() ? "interrupted" : "time is up",
              orders.size(), trades.size());
  if (haveAccount) std::printf("; balance %.2f, available %.2f", account.m_dBalance, account.m_dAvailable);
  std::printf("\nzelvane-run: shut down\n");
  return 0;
}

// The run of the example program, shared with its test: the simulated
// broker's default set-up served inside the process, the framework started
// the way the terminal starts it ("DurozEvovar", mode 2, default settings),
// one CTP account connected through the trade and market-data clients, a
// strategy module loaded by absolute path and started through its
// StrategyMain scenario, and the orderly shut-down.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace simbroker {
class Engine;
}
namespace Zelv::Util {
class CMsgLogger;
}
namespace Zelv::Plotwork {
class CDurozEvovar;
class CFramework;
class CMarketDataClient;
class CScenario;
class CStrategyModuleManager;
class CCPPStrategyModule;
}

namespace zelvrun {

// The account of the default set-up (the embedded default broker's).
struct DefaultAccount {
  static constexpr const char* kUser = "880001";
  static constexpr const char* kBroker = "8000";
  static constexpr const char* kBrokerName = "SimBroker";
  static constexpr const char* kPassword = "zelv-sim-880001";
};

struct RunOptions {
  // The strategy module; a relative path is taken from the program folder.
  std::string modulePath;
  // The simulated broker's set-up file; empty: the default set-up.
  std::string setupPath;
  // The front the broker is served on and the account connects to; empty:
  // the set-up's own fronts (the first one is used).
  std::string front;
  // The broker's price process runs (off: prices move only when the caller
  // sets the broker's market).
  bool movePrices = true;
};

// The example program's command line: [--seconds N] [--module PATH] [--help].
struct Arguments {
  static constexpr const char* kDefaultModule = "zelvane-sample-strategy.so";
  int seconds = 20;
  std::string module = kDefaultModule;
  bool help = false;
};
// False with the reason in `error` (without the program's name) for an
// unknown argument, an option without its value, or a bad number.
bool ParseArguments(int argc, const char* const* argv, Arguments& out, std::string* error);

// Makes the framework's logger once the framework exists; the run owns it
// and deletes it after the framework.
using LoggerFactory = std::function<Zelv::Util::CMsgLogger*(Zelv::Plotwork::CFramework*)>;

class CRun {
 public:
  CRun();
  CRun(const CRun&) = delete;
  CRun& operator=(const CRun&) = delete;
  ~CRun();  // Stop

  // Every step in order (the strategy module is loaded first, so that a bad
  // module is reported before anything logs in); false with the reason in
  // `error` (never a password) after undoing what was done.
  bool Start(const RunOptions& options, const LoggerFactory& makeLogger, std::string* error);
  // Returns after `seconds` or as soon as `stop` is set (looked at every
  // 100 ms).
  static void Wait(int seconds, const std::atomic<bool>& stop);
  // The orderly shut-down: the scenario is stopped and deleted, the clients
  // are disconnected and deleted, the framework is deleted, then the logger,
  // the modules and the broker. Safe to call twice.
  void Stop();

  Zelv::Plotwork::CFramework* Framework() const { return m_pFramework; }
  Zelv::Plotwork::CDurozEvovar* TradeClient() const { return m_pTrade; }
  Zelv::Plotwork::CMarketDataClient* MarketDataClient() const { return m_pMarketData; }
  Zelv::Plotwork::CScenario* Scenario() const { return m_pScenario; }
  const std::shared_ptr<simbroker::Engine>& Broker() const { return m_broker; }
  int TradeProviderId() const { return m_nTradeProviderId; }

  // The absolute path of a file beside the running program.
  static std::string BesideProgram(const std::string& name);

 private:
  bool Fail(std::string* error, const std::string& text);
  bool StartBroker(const RunOptions& options, std::string* error);

  std::shared_ptr<simbroker::Engine> m_broker;
  std::vector<std::string> m_fronts;  // registered by this run
  Zelv::Plotwork::CFramework* m_pFramework = nullptr;   // owned
  Zelv::Util::CMsgLogger* m_pLogger = nullptr;          // owned
  Zelv::Plotwork::CDurozEvovar* m_pTrade = nullptr;     // the registry's
  Zelv::Plotwork::CMarketDataClient* m_pMarketData = nullptr;  // the registry's
  int m_nTradeProviderId = -1;
  Zelv::Plotwork::CStrategyModuleManager* m_pModules = nullptr;  // owned
  Zelv::Plotwork::CScenario* m_pScenario = nullptr;              // owned
};

}  // namespace zelvrun

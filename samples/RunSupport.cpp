/*
 * Brings up a whole trading session inside one process and takes it down again. Start loads the
 * strategy module, serves the simulated broker on its fronts, builds the framework, logs in the
 * two clients and hands over to the module's StrategyMain. A step that fails ends in Stop, which
 * tests what exists before releasing it and so can undo a run broken off at any step. Stop works
 * from the scenario back to the broker, because the later objects use the earlier ones.
 */
#include "RunSupport.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Plotwork/Component/DurozEvovar.h"
#include "Plotwork/Component/MarketDataClient.h"
#include "Plotwork/Manager/ProviderManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "simbroker/Engine.h"
#include "simbroker/Registry.h"
#include "wincompat/Codepage.h"
#include "wincompat/Sys.h"

namespace zelvrun {

using namespace Zelv::Plotwork;
using Zelv::Dealcore::CConnectionInfo;

CRun::CRun() = default;

CRun::~CRun() { Stop(); }

// An empty name gives the program folder alone; the empty test must come first, since front()
// needs a character.
std::string CRun::BesideProgram(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return wincompat::ProgramDir() + name;
}

// Options are written to `out` as they are met, so a failure can leave the earlier ones set. A
// repeated option takes its last value.
bool ParseArguments(int argc, const char* const* argv, Arguments& out, std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--seconds") {
      if (!hasValue) return fail("--seconds needs a number: the seconds to run, from 0 to 86400");
      const char* text = argv[++i];
      char* end = nullptr;
      // strtol sets errno on overflow but does not reset it, so an old value would look like a bad
      // number.
      errno = 0;
      const long value = std::strtol(text, &end, 10);
      // An empty text gives end == text, and "20s" stops at the "s". The range test also makes the
      // cast to int below lossless.
      if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 86400)
        return fail(std::string("--seconds takes a whole number from 0 to 86400, not \"") + text + "\"");
      out.seconds = static_cast<int>(value);
    } else if (arg == "--module") {
      if (!hasValue) return fail("--module needs the path of a strategy module");
      out.module = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on after help, so a bad argument behind it still fails.
      out.help = true;
    } else {
      return fail("unknown argument " + arg);
    }
  }
  return true;
}

// The reason is copied before Stop, which deletes objects the text may come from, such as the
// module manager.
bool CRun::Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  Stop();
  return false;
}

// On failure this reports but undoes nothing; Start calls Stop.
bool CRun::StartBroker(const RunOptions& options, std::string* error) {
  const std::string path = options.setupPath.empty() ? simbroker::DefaultSetupPath() : options.setupPath;
  std::string why;
  simbroker::Setup setup = simbroker::LoadSetup(path, &why);
  if (!setup.engine) {
    // The reader's reason is GBK; the console reads UTF-8.
    if (error != nullptr)
      *error = "the simulated broker's set-up " + path + " cannot be used: " + wincompat::GbkToUtf8(why);
    return false;
  }
  // A set-up that is read names its fronts.
  std::vector<std::string> fronts = options.front.empty() ? setup.fronts : std::vector<std::string>{options.front};
  // Set before the first front is registered, because Stop unregisters fronts only while m_broker
  // is set.
  m_broker = setup.engine;
  for (const std::string& f : fronts) {
    simbroker::RegisterFront(f, m_broker);
    m_fronts.push_back(f);
  }
  if (options.movePrices) m_broker->StartDriver(setup.driverMs > 0 ? setup.driverMs : 100);
  return true;
}

bool CRun::Start(const RunOptions& options, const LoggerFactory& makeLogger, std::string* error) {
  // A second Start on the same object first ends the earlier run.
  Stop();
  // The strategy module first, by absolute path: a file that is no module
  // is named before the broker starts and anything logs in. Its reason is
  // the loader's line as it stands (no framework log yet).
  const std::string path = BesideProgram(options.modulePath);
  m_pModules = new CStrategyModuleManager;
  CCPPStrategyModule* module = m_pModules->LoadCPPStrategy(path);
  if (module == nullptr) return Fail(error, m_pModules->GetLastError());
  CStrategyInfo* about = module->GetStrategyInfo();
  m_pModules->AddModule(module, about != nullptr ? about->m_strName : path);

  if (!StartBroker(options, error)) {
    Stop();
    return false;
  }

  // The framework as the terminal starts it.
  m_pFramework = new CFramework("DurozEvovar", 2);
  m_pFramework->LoadDefaultSetting();
  if (makeLogger) m_pLogger = makeLogger(m_pFramework);
  if (m_pLogger != nullptr) m_pFramework->SetLogger(m_pLogger);

  // One CTP account through the trade and the market-data client, each
  // connected synchronously (ready, refused, or timed out).
  CConnectionInfo info(Zelv::Dealcore::ctCtp);
  info.SetUser(DefaultAccount::kUser, DefaultAccount::kPassword, "");
  info.SetBrokerInfo(DefaultAccount::kBroker, DefaultAccount::kBrokerName);
  info.AddTradeFront(m_fronts.front());
  // With two fronts, trading uses the first and quotes the second; with one, both clients share
  // it.
  info.AddQuoteFront(m_fronts.size() > 1 ? m_fronts[1] : m_fronts.front());
  info.m_nSyncConnect = 1;
  const std::string who = info.GetConnectionInfo();

  auto* trade = new CDurozEvovar(m_pFramework, Zelv::Dealcore::ctCtp);
  if (trade->Connect(new CConnectionInfo(info)) != 0) {
    delete trade;  // unregistered by the failed connect
    return Fail(error, "the trade login of " + who + " failed");
  }
  // Stored only after a good login, so the members do not point at a client deleted above.
  m_pTrade = trade;
  m_nTradeProviderId = trade->GetProviderId();
  auto* marketData = new CMarketDataClient(m_pFramework, Zelv::Dealcore::ctCtp);
  if (marketData->Connect(new CConnectionInfo(info)) != 0) {
    // The trade client is already registered here; Fail reaches it through RemoveAllProvider in
    // Stop.
    delete marketData;
    return Fail(error, "the market-data login of " + who + " failed");
  }
  m_pMarketData = marketData;

  // The module's scenario, started through its StrategyMain.
  m_pScenario = module->m_pfnStrategyMain(m_pFramework, nullptr);
  if (m_pScenario == nullptr) return Fail(error, "the strategy module " + path + " made no scenario");
  return true;
}

void CRun::Wait(int seconds, const std::atomic<bool>& stop) {
  // The steady clock keeps the wait unaffected by changes of the system time; 0 seconds returns at
  // once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!stop.load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void CRun::Stop() {
  // The scenario goes first: its code lives in the loaded module and it works on the framework, so
  // both must still be there.
  if (m_pScenario != nullptr) {
    m_pScenario->StopStrategy();
    delete m_pScenario;  // joins the scenario thread, frees the strategy
    m_pScenario = nullptr;
  }
  if (m_pFramework != nullptr) {
    m_pFramework->RemoveAllProvider();  // disconnects and deletes both clients
    m_pTrade = nullptr;
    m_pMarketData = nullptr;
    delete m_pFramework;
    m_pFramework = nullptr;
  }
  // The framework was given this logger, so the logger has to outlast it.
  delete m_pLogger;
  m_pLogger = nullptr;
  if (m_pModules != nullptr) {
    m_pModules->FreeAll();
    delete m_pModules;
    m_pModules = nullptr;
  }
  if (m_broker) {
    m_broker->StopDriver();
    for (const std::string& f : m_fronts) simbroker::UnregisterFront(f);
    // Emptied so that a later Start does not connect to fronts of this run.
    m_fronts.clear();
    m_broker.reset();
  }
  m_nTradeProviderId = -1;
}

}  // namespace zelvrun

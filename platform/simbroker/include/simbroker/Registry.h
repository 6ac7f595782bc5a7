// Front addresses: an API front connects to the engine registered under one
// of its front addresses ("tcp://127.0.0.1:41205", or any name a test
// registers). The embedded default broker is described by a set-up file.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "simbroker/Engine.h"

namespace simbroker {

// Serves `address` from `engine` (replacing an earlier registration).
void RegisterFront(const std::string& address, std::shared_ptr<Engine> engine);
void UnregisterFront(const std::string& address);
// The engine serving `address`. An address that nobody registered installs
// the default set-up first (once it is in place it stays; a try that failed
// is made again at the next call), and is served when that set-up lists it.
std::shared_ptr<Engine> FindFront(const std::string& address);

// The file name of the default broker's set-up beside a program.
inline constexpr const char* kDefaultSetupName = "simbroker-default.ini";
// The set-up file of the default broker: the environment variable
// ZELV_SIMBROKER_SETUP, else "simbroker-default.ini" in the program's
// folder, and nowhere else; "" when the program's folder is unknown.
std::string DefaultSetupPath();

// The most a set-up file may hold: it is a few KB, and a larger file (or a
// device that never ends) is refused before it is read.
inline constexpr std::size_t kMaxSetupBytes = std::size_t{16} << 20;
// The most sections a set-up may hold (a whole market is a few thousand):
// what the broker builds from a file stays within bounds of time and memory.
inline constexpr std::size_t kMaxSetupSections = 10000;

// Why the default broker could not be installed at the latest try.
struct SetupProblem {
  std::string path;         // the set-up file ("" when the program's folder is unknown)
  bool unreadable = false;  // the file could not be read at all (else it is no valid set-up)
  std::string reason;       // GBK: the system's reason, or the line and what is wrong
};
// True, with the problem, while the latest try to install the default
// set-up failed; false once it is installed or when it was never tried.
bool DefaultSetupFailure(SetupProblem* problem);
// For tests: the default set-up is forgotten (its fronts that still serve it
// are unregistered) and read again at the next FindFront.
void ForgetDefaultSetupForTesting();

struct Setup {
  std::shared_ptr<Engine> engine;
  std::vector<std::string> fronts;
  int driverMs = 0;  // 0: no driver thread
};
// Builds an engine from a set-up file (UTF-8 text, a byte-order mark allowed;
// texts become GBK). The file must be a regular file of at most
// kMaxSetupBytes, and the set-up must name its fronts and at least one
// account; a section or key given twice, a position of an account or
// instrument the set-up does not hold (or of an investor that two brokers
// share, without its broker), a line that is no UTF-8, a NUL byte are
// refused. On a bad
// file returns no engine and the reason in `error` (GBK Chinese: the line
// and what is wrong, pieces of the file cut short; never a password).
Setup LoadSetup(const std::string& path, std::string* error);
// The same from text.
Setup ParseSetup(const std::string& text, std::string* error);

// Loads a set-up file, registers its fronts and starts its driver. Returns
// the engine, or null (with the reason in `error`).
std::shared_ptr<Engine> InstallSetup(const std::string& path, std::string* error = nullptr);

}  // namespace simbroker

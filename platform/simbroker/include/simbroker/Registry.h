// Front addresses: an API front connects to the engine registered under one
// of its front addresses ("tcp://127.0.0.1:41205", or any name a test
// registers). The embedded default broker is described by a set-up file.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "simbroker/Engine.h"

namespace simbroker {

// Serves `address` from `engine` (replacing an earlier registration).
void RegisterFront(const std::string& address, std::shared_ptr<Engine> engine);
void UnregisterFront(const std::string& address);
// The engine serving `address`. An address that nobody registered but that
// the default set-up file lists installs the default set-up first.
std::shared_ptr<Engine> FindFront(const std::string& address);

// The set-up file of the default broker: the environment variable
// ZELV_SIMBROKER_SETUP, else "simbroker-default.ini" in the program's
// folder, else the copy in the source tree.
std::string DefaultSetupPath();

struct Setup {
  std::shared_ptr<Engine> engine;
  std::vector<std::string> fronts;
  int driverMs = 0;  // 0: no driver thread
};
// Builds an engine from a set-up file (UTF-8 text; texts become GBK). On a
// bad file returns no engine and the reason in `error` (line number and
// what is wrong; never a password).
Setup LoadSetup(const std::string& path, std::string* error);
// The same from text.
Setup ParseSetup(const std::string& text, std::string* error);

// Loads a set-up file, registers its fronts and starts its driver. Returns
// the engine, or null (with the reason in `error`).
std::shared_ptr<Engine> InstallSetup(const std::string& path, std::string* error = nullptr);

}  // namespace simbroker

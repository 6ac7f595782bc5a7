// Strategy modules: shared libraries exporting "_StrategyInfo@4",
// "_StrategyMain@8" (both required) and "_OnLoad@8" (optional), holding
// strategy classes derived from CStrategy. The module classes load such a
// library, find its entry points and describe it; CStrategyModuleManager
// keeps the list of loaded modules, which the strategy manager walks.
//
// A library is opened by absolute path (a relative path is taken from the
// program folder, never searched for) and is never unmapped while the
// process runs, so strategies, scenarios and vtables it created stay valid
// after its module was freed. Modules are not copyable: a copy would share
// the library handle and release it twice.
#pragma once
#include <list>
#include <string>

#include "Plotwork/Strategy/StrategyInfo.h"

namespace Zelv::Plotwork {

class CFramework;
class CScenario;

// "_StrategyInfo@4": fills the description.
using PFN_STRATEGY_INFO = void (*)(CStrategyInfo*);
// "_StrategyMain@8": given null, creates the module's scenario with its
// strategy; given the scenario it answered before, starts it again. Answers
// the scenario to keep.
using PFN_STRATEGY_MAIN = CScenario* (*)(CFramework*, CScenario*);
// "_OnLoad@8": called with the framework and null for an instance without a
// scenario; the answer becomes the instance's scenario.
using PFN_ON_LOAD = CScenario* (*)(CFramework*, CScenario*);

class CStrategyModuleBase {
 public:
  CStrategyModuleBase();
  CStrategyModuleBase(const CStrategyModuleBase&) = delete;
  CStrategyModuleBase& operator=(const CStrategyModuleBase&) = delete;
  virtual ~CStrategyModuleBase();

  virtual bool Free();                       // false
  virtual CStrategyInfo* GetStrategyInfo();  // null

  int m_nType;            // 0 base, 1 native module, 2 script module
  std::string m_strName;  // set by AddModule; modules are grouped by it

 protected:
  explicit CStrategyModuleBase(int nType);
};

class CCPPStrategyModule : public CStrategyModuleBase {
 public:
  CCPPStrategyModule();
  CCPPStrategyModule(const CCPPStrategyModule&) = delete;
  CCPPStrategyModule& operator=(const CCPPStrategyModule&) = delete;
  ~CCPPStrategyModule() override;  // the library is not released here

  // False without a library handle; otherwise releases the library handle
  // (the code stays mapped) and answers true.
  bool Free() override;
  // Null without "_StrategyInfo@4"; otherwise the library refills
  // m_StrategyInfo, which is answered (the same object every time).
  CStrategyInfo* GetStrategyInfo() override;

  std::string m_strPath;                          // the absolute path loaded
  PFN_STRATEGY_MAIN m_pfnStrategyMain = nullptr;  // "_StrategyMain@8"
  PFN_STRATEGY_INFO m_pfnStrategyInfo = nullptr;  // "_StrategyInfo@4"
  PFN_ON_LOAD m_pfnOnLoad = nullptr;              // "_OnLoad@8", may be null
  CStrategyInfo m_StrategyInfo;                   // last filled description
  void* m_hModule = nullptr;                      // library handle
};

// A script module: kind and name only; nothing loads or runs scripts.
class CPythonStrategyModule : public CStrategyModuleBase {
 public:
  CPythonStrategyModule();
  CPythonStrategyModule(const CPythonStrategyModule&) = delete;
  CPythonStrategyModule& operator=(const CPythonStrategyModule&) = delete;
  ~CPythonStrategyModule() override;
};

// The list of loaded modules. Used from one thread (the user-interface
// thread); the strategy manager walks m_lstModule directly. Modules are
// freed only by FreeStrategy and FreeAll; the destructor releases the list,
// not the modules.
class CStrategyModuleManager {
 public:
  // With a framework, a module that fails to load is reported in its log.
  explicit CStrategyModuleManager(CFramework* pFramework = nullptr);
  CStrategyModuleManager(const CStrategyModuleManager&) = delete;
  CStrategyModuleManager& operator=(const CStrategyModuleManager&) = delete;
  virtual ~CStrategyModuleManager();

  // Loads the library and finds its entry points; null (with the reason in
  // GetLastError and the framework's log) for an empty path, a file that does
  // not load, or a library without "_StrategyMain@8" or "_StrategyInfo@4".
  // The module is not listed: the caller lists it with AddModule.
  CCPPStrategyModule* LoadCPPStrategy(const std::string& path);
  // False for null; otherwise names the module and appends it unless listed.
  bool AddModule(CStrategyModuleBase* pModule, const std::string& name);
  // False for null; otherwise Free, removal from the list (an unlisted module
  // raises the assertion "false") and deletion.
  bool FreeStrategy(CStrategyModuleBase* pModule);
  // Free and delete every listed module in order; the list is emptied.
  void FreeAll();

  // Why the last LoadCPPStrategy answered null (empty after a success).
  const std::string& GetLastError() const { return m_strLastError; }

  std::list<CStrategyModuleBase*> m_lstModule;

 private:
  void Fail(const std::string& text);

  CFramework* m_pFramework;  // lent
  std::string m_strLastError;
};

}  // namespace Zelv::Plotwork

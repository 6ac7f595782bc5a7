#include "Plotwork/Strategy/StrategyModule.h"

#include <algorithm>

#include "Plotwork/RealTime/Framework.h"
#include "wincompat/Assert.h"
#include "wincompat/Codepage.h"
#include "wincompat/DynLib.h"
#include "wincompat/Sys.h"

namespace Zelv::Plotwork {

CStrategyModuleBase::CStrategyModuleBase() : m_nType(0) {}
CStrategyModuleBase::CStrategyModuleBase(int nType) : m_nType(nType) {}
CStrategyModuleBase::~CStrategyModuleBase() = default;
bool CStrategyModuleBase::Free() { return false; }
CStrategyInfo* CStrategyModuleBase::GetStrategyInfo() { return nullptr; }

CCPPStrategyModule::CCPPStrategyModule() : CStrategyModuleBase(1) {}
CCPPStrategyModule::~CCPPStrategyModule() = default;

bool CCPPStrategyModule::Free() {
  if (m_hModule == nullptr) return false;
  // The library was opened to stay mapped: this releases the handle only,
  // so strategies and scenarios it created stay valid.
  FreeLibrary(m_hModule);
  m_hModule = nullptr;
  return true;
}

CStrategyInfo* CCPPStrategyModule::GetStrategyInfo() {
  if (m_pfnStrategyInfo == nullptr) return nullptr;
  m_pfnStrategyInfo(&m_StrategyInfo);
  return &m_StrategyInfo;
}

CPythonStrategyModule::CPythonStrategyModule() : CStrategyModuleBase(2) {}
CPythonStrategyModule::~CPythonStrategyModule() = default;

CStrategyModuleManager::CStrategyModuleManager(CFramework* pFramework) : m_pFramework(pFramework) {}

// Releases the list only; the modules are freed by FreeStrategy and FreeAll.
CStrategyModuleManager::~CStrategyModuleManager() = default;

namespace {
// UTF-8 whatever this file's narrow literals are: the loader's texts and
// paths are UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
}  // namespace

void CStrategyModuleManager::Fail(const std::string& text) {
  m_strLastError = text;
  // Paths and the loader's texts are UTF-8 here; the log reads GBK.
  if (m_pFramework != nullptr) m_pFramework->AddLog("%s", wincompat::Utf8ToGbk(text).c_str());
}

CCPPStrategyModule* CStrategyModuleManager::LoadCPPStrategy(const std::string& path) {
  m_strLastError.clear();
  if (path.empty()) {
    Fail(U8(u8"策略模块：没有路径"));
    return nullptr;
  }
  // By absolute path only: a bare name would make the loader search the
  // library path. A relative path is taken from the program folder, where
  // the Windows loader looks first.
  std::string folder, why;
  if (path.front() != '/' && !wincompat::FindProgramDir(&folder, &why)) {
    Fail(U8(u8"策略模块 ") + path + U8(u8" 无法加载：") + why);
    return nullptr;
  }
  const std::string full = path.front() == '/' ? path : folder + path;
  void* handle = wincompat::LoadLibraryKeep(full.c_str());
  if (handle == nullptr) {
    Fail(U8(u8"策略模块 ") + full + U8(u8" 无法加载：") + wincompat::LastDynLibError());
    return nullptr;
  }
  auto* pModule = new CCPPStrategyModule;
  pModule->m_hModule = handle;
  pModule->m_strPath = full;
  pModule->m_pfnOnLoad = reinterpret_cast<PFN_ON_LOAD>(GetProcAddress(handle, "_OnLoad@8"));
  pModule->m_pfnStrategyMain = reinterpret_cast<PFN_STRATEGY_MAIN>(GetProcAddress(handle, "_StrategyMain@8"));
  const char* missing = "_StrategyMain@8";
  if (pModule->m_pfnStrategyMain != nullptr) {
    pModule->m_pfnStrategyInfo = reinterpret_cast<PFN_STRATEGY_INFO>(GetProcAddress(handle, "_StrategyInfo@4"));
    missing = "_StrategyInfo@4";
  }
  if (pModule->m_pfnStrategyMain != nullptr && pModule->m_pfnStrategyInfo != nullptr) return pModule;
  Fail(U8(u8"策略模块 ") + full + U8(u8" 不是策略模块：缺少入口 ") + missing + U8(u8"（") +
       wincompat::LastDynLibError() + U8(u8"）"));
  pModule->Free();
  delete pModule;
  return nullptr;
}

bool CStrategyModuleManager::AddModule(CStrategyModuleBase* pModule, const std::string& name) {
  if (pModule == nullptr) return false;
  pModule->m_strName = name;
  if (std::find(m_lstModule.begin(), m_lstModule.end(), pModule) == m_lstModule.end())
    m_lstModule.push_back(pModule);
  return true;
}

bool CStrategyModuleManager::FreeStrategy(CStrategyModuleBase* pModule) {
  if (pModule == nullptr) return false;
  pModule->Free();
  auto it = std::find(m_lstModule.begin(), m_lstModule.end(), pModule);
  if (it != m_lstModule.end())
    m_lstModule.erase(it);
  else
    ZELV_ASSERT(false);
  delete pModule;
  return true;
}

void CStrategyModuleManager::FreeAll() {
  // Taken off the list first: a module's code may not reach the list while
  // it is being emptied.
  std::list<CStrategyModuleBase*> modules;
  modules.swap(m_lstModule);
  for (CStrategyModuleBase* pModule : modules) {
    if (pModule == nullptr) {
      ZELV_ASSERT(false);
      continue;
    }
    pModule->Free();
    delete pModule;
  }
}

}  // namespace Zelv::Plotwork

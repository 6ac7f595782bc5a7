/*
 * Owns the strategy instances through a list of plain pointers: AddInstance creates and loads
 * them, at most one per module, and RemoveInstance, RemoveAll and the destructor delete them.
 */
#include "Runboard/StrategyRuntimeManager.h"

#include <algorithm>

#include "Plotwork/Strategy/StrategyModule.h"
#include "Runboard/StrategyInstance.h"

CStrategyRuntimeManager::CStrategyRuntimeManager(CDurozEvovarDocument* pDocument,
                                                 Zelv::Plotwork::CFramework* pFramework)
    : m_pFramework(pFramework), m_pDocument(pDocument) {}

CStrategyRuntimeManager::~CStrategyRuntimeManager() { RemoveAll(); }

int CStrategyRuntimeManager::AddInstance(Zelv::Plotwork::CStrategyModuleBase* pModule) {
  if (pModule == nullptr) return -2;
  for (CStrategyInstanceBase* instance : m_arrInstance)
    if (instance->m_pStrategyModule == pModule) return -1;
  // A module of another type also yields 0 although no instance is made, so 0 does not prove that
  // the list grew.
  if (pModule->m_nType != 1) return 0;
  auto* instance =
      new CCPPStrategyInstance(m_pFramework, static_cast<Zelv::Plotwork::CCPPStrategyModule*>(pModule));
  instance->Load();
  m_arrInstance.push_back(instance);
  return 0;
}

int CStrategyRuntimeManager::RemoveInstance(CStrategyInstanceBase* pInstance) {
  auto it = std::find(m_arrInstance.begin(), m_arrInstance.end(), pInstance);
  // The pointer is only compared until it is found in the list, so one that was already removed
  // gives 0 and is not deleted twice.
  if (pInstance == nullptr || it == m_arrInstance.end()) return 0;
  m_arrInstance.erase(it);
  delete pInstance;
  return 1;
}

void CStrategyRuntimeManager::RemoveAll() {
  std::vector<CStrategyInstanceBase*> all;
  // The swap empties the member list before the first delete, so code reached from an instance's
  // destructor finds no half-deleted entries.
  all.swap(m_arrInstance);
  for (CStrategyInstanceBase* instance : all) delete instance;
}

// The list of strategy instances the user runs, one per loaded module; the
// module tree adds instances and the runtime grid lists them. Used on the
// user-interface thread only.
#pragma once
#include <vector>

class CDurozEvovarDocument;
class CStrategyInstanceBase;
namespace Zelv::Plotwork {
class CFramework;
class CStrategyModuleBase;
}

class CStrategyRuntimeManager {
 public:
  // Both lent; the document is kept for the owner only.
  CStrategyRuntimeManager(CDurozEvovarDocument* pDocument, Zelv::Plotwork::CFramework* pFramework);
  CStrategyRuntimeManager(const CStrategyRuntimeManager&) = delete;
  CStrategyRuntimeManager& operator=(const CStrategyRuntimeManager&) = delete;
  virtual ~CStrategyRuntimeManager();  // deletes every instance

  // -2 for null; -1 when an instance of this module is listed; 0 and
  // nothing added for a module that is not native; otherwise a new native
  // instance is loaded and appended: 0.
  int AddInstance(Zelv::Plotwork::CStrategyModuleBase* pModule);
  // 0 for null or an instance not listed; otherwise erased (the others keep
  // their order), deleted, 1. Its scenario is neither stopped nor deleted.
  int RemoveInstance(CStrategyInstanceBase* pInstance);
  void RemoveAll();  // deletes every instance, empties the list

  Zelv::Plotwork::CFramework* m_pFramework;  // lent
  CDurozEvovarDocument* m_pDocument;         // lent
  std::vector<CStrategyInstanceBase*> m_arrInstance;  // owned, insertion order
};

// The module tree: the loaded strategy modules by group (the module's name)
// under one root, with a menu on a right click that adds an instance of the
// right-clicked module to the runtime manager.
//
// BuildTree adds to what the tree holds and does not clear it: the host
// deletes the items before it rebuilds. After an add attempt that did not
// find a duplicate, WM_STRATEGY_ADDED is sent (synchronously) to the tree's
// parent.
#pragma once
#include "common/CommControls.h"

namespace Zelv::Plotwork {
class CStrategyModuleManager;
class CStrategyModuleBase;
}  // namespace Zelv::Plotwork
class CStrategyRuntimeManager;

// Sent to the tree's parent after an instance was added (wParam 0, lParam 0).
constexpr UINT WM_STRATEGY_ADDED = WM_USER + 0x142;

class CStrategyTreeCtrl : public CCommTreeCtrl {
  DECLARE_DYNAMIC(CStrategyTreeCtrl)
 public:
  CStrategyTreeCtrl();
  ~CStrategyTreeCtrl() override;

  void BuildTree() override;
  // The group item of that text under the first root (null for an empty
  // text, without a root, or when there is none).
  HTREEITEM GetGroupItem(CString strText);
  void OnStrategyCommond(UINT nCommand);

  HTREEITEM m_hRClickItem = nullptr;
  HTREEITEM m_hRootItem = nullptr;
  Zelv::Plotwork::CStrategyModuleManager* m_pModuleManager = nullptr;  // lent
  CStrategyRuntimeManager* m_pRuntimeManager = nullptr;                // lent
  void* m_pHostContext = nullptr;  // the add command acts only while set

 protected:
  afx_msg void OnRclick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()
};

// The host of the strategy views: makes the module tree, the runtime grid
// and the property grid in their panes, hands the tree its module manager,
// runtime manager and itself as host context, rebuilds the tree after
// clearing it, refreshes the grid when the tree added an instance, and
// starts and stops the instance selected in the grid. Starting hands the
// instance the logged-in trade and market-data providers right after its
// scenario was started. Pausing and removing are not offered.
#pragma once
#include "Paneframe/ZlvDurozEvovarPaneManager.h"

class CStrategyTreeCtrl;
class CStrategyRunTimeGridCtrl;
class CStrategyPropertyGrid;
class CStrategyInstanceBase;

class CStrategyViewsHost {
 public:
  enum : UINT { IDC_START = 2401, IDC_STOP = 2402 };
  explicit CStrategyViewsHost(CZlvDurozEvovarPaneManager* pManager);
  ~CStrategyViewsHost();
  CStrategyViewsHost(const CStrategyViewsHost&) = delete;
  CStrategyViewsHost& operator=(const CStrategyViewsHost&) = delete;

  // The view of 60023, 60024 or 60026 (null for another id).
  CZlvPaneView* MakeView(UINT nID);

  // Clears the tree and builds it again from the module manager.
  void RebuildTree();
  // The tree added an instance: the grid shows the instances again.
  void OnStrategyAdded();
  // The instance of the grid's selected row (null for none).
  CStrategyInstanceBase* GetSelectedInstance() const;
  // Start: the scenario started, then the providers handed over; FALSE
  // without a native instance or a framework, or when no scenario came back.
  BOOL StartSelected();
  BOOL StartInstance(CStrategyInstanceBase* pInstance);
  BOOL StopSelected();
  BOOL StopInstance(CStrategyInstanceBase* pInstance);

  CStrategyTreeCtrl* GetTree() const { return m_pTree; }
  CStrategyRunTimeGridCtrl* GetGrid() const { return m_pGrid; }
  CStrategyPropertyGrid* GetPropertyGrid() const { return m_pProperty; }
  CZlvDurozEvovarPaneManager* GetManager() const { return m_pManager; }
  int m_nAdded = 0;  // notifications handled

 private:
  friend class CStrategyTreeView;
  friend class CStrategyRuntimeView;
  friend class CStrategyPropertyView;
  CZlvDurozEvovarPaneManager* m_pManager;
  CStrategyTreeCtrl* m_pTree = nullptr;         // while its view lives
  CStrategyRunTimeGridCtrl* m_pGrid = nullptr;  // while its view lives
  CStrategyPropertyGrid* m_pProperty = nullptr;
};

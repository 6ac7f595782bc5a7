/*
 * Turns a pane id into its view and returns it as a raw pointer, or null for an unknown id. Most
 * views are built on the manager's document, which is null without a manager; the strategy ids are
 * passed to the strategy host instead and need a manager.
 */
#include "Paneframe/PaneViews.h"

#include "Paneframe/StrategyViewsHost.h"

CZlvPaneView* CreateZlvPaneView(UINT nID, CZlvDurozEvovarPaneManager* pManager) {
  CDurozEvovarDocument* doc = pManager ? pManager->GetDocument() : nullptr;
  switch (nID) {
    case CZlvDurozEvovarPaneManager::kQuotes: return new CQuotesView(doc);
    case CZlvDurozEvovarPaneManager::kOrders: return new COrdersView(doc);
    case CZlvDurozEvovarPaneManager::kTrades: return new CTradesView(doc);
    case CZlvDurozEvovarPaneManager::kLadder: {
      auto* ladder = new CLadderView(doc);
      // The ladder uses this pointer to refresh its pane title when the instrument changes; while
      // it is null, that refresh is skipped.
      ladder->m_pManager = pManager;
      return ladder;
    }
    case CZlvDurozEvovarPaneManager::kPositions: return new CPositionsView(doc);
    case CZlvDurozEvovarPaneManager::kFunds: return new CFundsView(doc);
    case CZlvDurozEvovarPaneManager::kOrderTicket: return new COrderTicketView(doc);
    case CZlvDurozEvovarPaneManager::kLog: return new CLogView(doc);
    case CZlvDurozEvovarPaneManager::kParkedOrders: return new CParkedOrdersView(doc);
    case CZlvDurozEvovarPaneManager::kStrategyTree:
    case CZlvDurozEvovarPaneManager::kStrategyRuntime:
    case CZlvDurozEvovarPaneManager::kStrategyProperty:
      return pManager ? pManager->GetStrategyHost()->MakeView(nID) : nullptr;
    default: return nullptr;
  }
}

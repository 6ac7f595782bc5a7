// The views of the trading panes. The table views are action grids fed by
// the document's user-interface dispatcher: each keeps rows by a key and
// fills the rows in view. The quotes colour rises and falls, the orders
// offer a cancel per row, the positions and the funds read the logged-in
// trade providers, the ticket sends through the manual-order process and
// shows every answer in the pane, the log keeps the latest lines.
#pragma once
#include "Paneframe/FundsView.h"
#include "Paneframe/LadderView.h"
#include "Paneframe/LogView.h"
#include "Paneframe/OrderTicketView.h"
#include "Paneframe/OrdersView.h"
#include "Paneframe/ParkedOrdersView.h"
#include "Paneframe/PositionsView.h"
#include "Paneframe/QuotesView.h"
#include "Paneframe/TradesView.h"
#include "Paneframe/ZlvDurozEvovarPaneManager.h"
#include "Paneframe/ZlvGridView.h"

// The view of a pane id (null for an id without one); the strategy views
// included.
CZlvPaneView* CreateZlvPaneView(UINT nID, CZlvDurozEvovarPaneManager* pManager);

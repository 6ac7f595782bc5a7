/*
 * Refreshes through the inherited OnUIMsg, whose virtual Reload call lands in this override.
 */
#pragma once

#include "Paneframe/PositionsView.h"

class CDurozEvovarDocument;

class CFundsView : public CPositionsView {
 public:
  explicit CFundsView(CDurozEvovarDocument* pDocument);
  void Reload() override;
};

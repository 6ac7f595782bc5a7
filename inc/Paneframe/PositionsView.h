#pragma once

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;

// 60017 and 60018: what the logged-in trade providers hold, read again on
// every trade and position message and once a second.
class CPositionsView : public CZlvGridView {
 public:
  explicit CPositionsView(CDurozEvovarDocument* pDocument);
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override { Reload(); }
  void OnInitShowWindow() override;
  virtual void Reload();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

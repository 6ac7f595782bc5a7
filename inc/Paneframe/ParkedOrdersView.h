#pragma once

#include <map>
#include <string>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;

// 60032: the local conditional orders of the framework's parked-order
// manager, in the order added: instrument, direction, offset, trigger price,
// quantity, condition and state, as the dispatcher's copy of the latest
// change left them. Rows no longer watched are grey; a waiting one offers
// its cancel (the manager deletes it).
class CParkedOrdersView : public CZlvGridView {
 public:
  explicit CParkedOrdersView(CDurozEvovarDocument* pDocument);
  // The table, filled with the list as it stands.
  BOOL CreateView(CWnd* pParent, UINT nID) override;
  void OnCreateCtrl() override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void SetParkedOrders(const CUIParkedOrders& list);
  void ProcessSingleOpMsg(int nAction, CCellID& cell) override;
  // The last cancel's answer ("" before any).
  std::string m_strLastResult;

 private:
  std::map<std::string, CUIParkedOrder> m_parked;  // by row key
};

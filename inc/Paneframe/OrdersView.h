#pragma once

#include <map>
#include <string>

#include "Paneframe/ZlvGridView.h"

class CDurozEvovarDocument;
namespace Zelv::Dealcore {
class COrder;
}  // namespace Zelv::Dealcore

// 60013: the orders, newest first, each with a cancel while it can still
// be cancelled.
class COrdersView : public CZlvGridView {
 public:
  explicit COrdersView(CDurozEvovarDocument* pDocument);
  void OnCreateCtrl() override;
  void OnUIMsg(Zelv::Util::CMsg* pMsg) override;
  void OnOrder(const Zelv::Dealcore::COrder& order);
  void ProcessSingleOpMsg(int nAction, CCellID& cell) override;
  // The order of a row (a copy), or null.
  const Zelv::Dealcore::COrder* OrderOfRow(int nRow) const;
  // The last cancel's answer ("" before any); each also goes to the log.
  std::string m_strLastResult;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Say(const std::string& text);
  std::map<std::string, Zelv::Dealcore::COrder> m_orders;
  long m_nUnnumbered = 0;
};

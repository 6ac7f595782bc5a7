// The runtime grid: one row per instance of the strategy runtime manager
// (row 0 the header) with the strategy's name, an empty column and the
// action buttons. The grid gives the actions, the messages and the keys no
// behaviour.
#pragma once
#include "controls/CommGridCtrl.h"

class CStrategyRuntimeManager;
class CStrategyInstanceBase;

class CStrategyRunTimeGridCtrl : public CCommGridCtrl {
  DECLARE_DYNAMIC(CStrategyRunTimeGridCtrl)
 public:
  CStrategyRunTimeGridCtrl();
  // The runtime manager is the document's (lent).
  CStrategyRunTimeGridCtrl(Zelv::Plotwork::CFramework* pFramework, CDurozEvovarDocument* pDocument);
  ~CStrategyRunTimeGridCtrl() override;

  void OnCreateCtrl() override;
  void InitColumn() override;
  void RefreshData() override;
  void ProcessMsg(Zelv::Util::CMsg* pMsg) override {}
  bool DoKeyDown(UINT nChar) override { return false; }
  void ProcessSingleOpMsg(int nAction, CCellID& cell) override {}

  using CCommGridCtrl::SetItemData;
  // The item's text for that column: the instance's name in the name
  // column, empty in the others.
  void SetItemData(CGridColumnDefine* pColumn, CStrategyInstanceBase* pInstance, GV_ITEM& item);

  CStrategyRuntimeManager* m_pRuntimeManager = nullptr;  // lent
};

// The handler rows of the message manager whose target is a strategy: order
// events (48, 53-63) go to the strategy of the order's strategy id (48 ends
// the kept order in the order manager first), the trade
// event (67) to the strategy of the report's order, the position events
// (71-73) to the strategy of the position's portfolio while it runs. The
// lookups go through the strategy-session manager, which keeps a session
// alive while an event is inside it.
#include "Plotwork/Strategy/StrategyRoutes.h"

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/basedata/Order.h"
#include "Plotwork/Manager/OrderManager.h"
#include "Plotwork/Manager/StrategySessionManager.h"
#include "Plotwork/RealTime/MsgBuffer.h"
#include "Plotwork/RealTime/Framework.h"
#include "Plotwork/RealTime/MsgData.h"
#include "Plotwork/Strategy/StrategyBase.h"

namespace Zelv::Plotwork {

using Dealcore::COrder;
using Dealcore::CExecutionReport;
using Util::CMsg;

namespace {

using OrderFn = void (CStrategySessionManager::*)(COrder*);
using PositionFn = void (CStrategySessionManager::*)(CPortfolioPosition*);

CStrategySessionManager* Sessions(CFramework* pFramework) {
  return pFramework != nullptr ? pFramework->m_pStrategySessionManager : nullptr;
}

void RouteOrder(CFramework* pFramework, int nType, COrder* pOrder, OrderFn fn) {
  if (pOrder == nullptr) return;
  if (nType == mtPendingNewOrder || nType == mtOrderFailed) CStrategyBase::NoteSendEvent(nType, pOrder);
  CStrategySessionManager* sessions = Sessions(pFramework);
  if (sessions == nullptr || pOrder->m_nStrategyID < 0) return;
  (sessions->*fn)(pOrder);
}

}  // namespace

void AddStrategyRoutes(std::map<int, std::function<void(CMsg*)>>& table, CFramework* pFramework) {
  const std::pair<int, OrderFn> orderRows[] = {
      {mtSendOrder, &CStrategySessionManager::OnSendOrder},
      {mtPendingNewOrder, &CStrategySessionManager::OnPendingNewOrder},
      {mtNewOrder, &CStrategySessionManager::OnNewOrder},
      {mtActionOrder, &CStrategySessionManager::OnActionOrder},
      {mtOrderCanceled, &CStrategySessionManager::OnOrderCanceled},
      {mtOrderDone, &CStrategySessionManager::OnOrderDone},
      {mtOrderTraded, &CStrategySessionManager::OnOrderTraded},
      {mtOrderPartTraded, &CStrategySessionManager::OnOrderPartTraded},
      {mtOrderFailed, &CStrategySessionManager::OnOrderFailed},
      {mtActionOrderFailed, &CStrategySessionManager::OnActionOrderFailed},
  };
  for (const auto& [type, fn] : orderRows) {
    const int t = type;
    const OrderFn f = fn;
    table[t] = [pFramework, t, f](CMsg* pMsg) { RouteOrder(pFramework, t, PointerOf<COrder>(pMsg), f); };
  }
  // 48 carries the refused order as a record: the order manager ends the
  // kept order, then its strategy hears OnOrderError and then order-failed
  // (62), once, both with the order it holds.
  table[mtOrderInsertRejected] = [pFramework](CMsg* pMsg) {
    COrder* rejected = RecordOf<COrder>(pMsg);
    if (rejected == nullptr) return;
    COrder* order = rejected;
    if (pFramework != nullptr && pFramework->m_pOrderManager != nullptr &&
        !pFramework->m_pOrderManager->OnOrderInsertRejected(rejected, order))
      return;
    RouteOrder(pFramework, mtOrderInsertRejected, order, &CStrategySessionManager::OnOrderError);
    if (pFramework != nullptr && pFramework->m_pMsgBuffer != nullptr)
      pFramework->m_pMsgBuffer->Dispatch(NewPointerMsg(mtOrderFailed, order));
  };
  table[mtOrderStatusChanged] = [pFramework](CMsg* pMsg) {
    CExecutionReport* report = PointerOf<CExecutionReport>(pMsg);
    CStrategySessionManager* sessions = Sessions(pFramework);
    if (report == nullptr || sessions == nullptr || report->m_order.m_nStrategyID < 0) return;
    sessions->OnOrderStatusChanged(&report->m_order, report->m_nLastStatus);
  };
  table[mtStrategyTrade] = [pFramework](CMsg* pMsg) {
    CExecutionReport* report = PointerOf<CExecutionReport>(pMsg);
    CStrategySessionManager* sessions = Sessions(pFramework);
    if (report == nullptr || report->GetTrade() == nullptr || sessions == nullptr ||
        report->m_order.m_nStrategyID < 0)
      return;
    sessions->OnTrade(&report->m_order, report->GetTrade());
  };
  const std::pair<int, PositionFn> positionRows[] = {
      {mtPositionOpened, &CStrategySessionManager::OnPositionOpen},
      {mtPositionChanged, &CStrategySessionManager::OnPositionChange},
      {mtPositionClosed, &CStrategySessionManager::OnPositionClose},
  };
  for (const auto& [type, fn] : positionRows) {
    const PositionFn f = fn;
    table[type] = [pFramework, f](CMsg* pMsg) {
      CPortfolioPosition* position = PointerOf<CPortfolioPosition>(pMsg);
      CStrategySessionManager* sessions = Sessions(pFramework);
      if (position == nullptr || sessions == nullptr) return;
      (sessions->*f)(position);
    };
  }
}

}  // namespace Zelv::Plotwork

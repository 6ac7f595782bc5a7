// The record writer base's order road: the rows of a sent order and their
// removal, and the order and trade returns and disconnections that update
// them. The writers of broker answers live in DatabaseHelperBase.cpp.
#include "Venuelink/database/DatabaseHelperBase.h"

#include <cmath>
#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/database/CloseHoldings.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/FrozenHelper.h"
#include "Venuelink/database/SettleHelper.h"
#include "Venuelink/quote/MarketDataApi.h"
#include "Venuelink/trade/ApiText.h"
#include "Venuelink/trade/ExecutionReportProcess.h"
#include "Venuelink/trade/TradeApi.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"

namespace Zelv::Venuelink {

using Dealcore::CDataApi;
using memdb::Access;
using memdb::Cursor;
using memdb::Query;
using Util::CMsg;

namespace {
// The position a close of this order or trade takes its lots from.
CCloseHoldings::CKey CloseKeyOf(int provider, const Dealcore::COrder& o) {
  return {provider, o.m_strInstrumentID, Util::BuySellToLongShort(o.m_nSide, true), o.m_nHedgeFlag};
}
CCloseHoldings::CKey CloseKeyOf(int provider, const Dealcore::CTrade& t) {
  return {provider, t.m_strInstrumentID, Util::BuySellToLongShort(t.m_nSide, true), t.m_nHedgeFlag};
}

// An order that works at the exchange (queued, partly traded and queued,
// or not yet answered), as the broker counts its working closes.
bool WorksAtTheExchange(int status) {
  return status == Dealcore::osPartTradedQueueing || status == Dealcore::osNoTradeQueueing ||
         status == Dealcore::osUnknown;
}

// The rows of a broker's order reference: within the adapter's session and
// front, or within the provider.
template <class Table>
Query<Table> OrderRefQuery(const CTradeApi* pApi, const std::string& orderRef, bool bBySession) {
  Query<Table> q;
  if (bBySession) q.eq(&Table::m_nSessionId, pApi->m_nSessionId).eq(&Table::m_nFrontId, pApi->m_nFrontId);
  q.eq(&Table::m_strOrigOrdId, orderRef).eq(&Table::m_nProviderId, pApi->m_nProviderId);
  return q;
}
}  // namespace

// ---- finding the orders of a reference ----------------------------------------------

bool CDatabaseHelperBase::SelectLastInputOrder(CTradeApi* pApi, const std::string& orderRef, ERefScope scope,
                                               memdb::RowCursor<CInputOrderTable>& cursor) {
  if (!pApi) return false;
  if (cursor.select(OrderRefQuery<CInputOrderTable>(pApi, orderRef, scope == ERefScope::Session)) == 0) return false;
  // The cursor stays on the last live row of the selection.
  while (cursor.next()) {
  }
  return !cursor.isEmpty();
}

bool CDatabaseHelperBase::SelectOrdersOfRef(CTradeApi* pApi, const std::string& orderRef, ERefScope scope,
                                            Cursor<COrderTable>& cursor) {
  if (!pApi) return false;
  return cursor.select(OrderRefQuery<COrderTable>(pApi, orderRef, scope == ERefScope::Session)) > 0;
}

// ---- order road --------------------------------------------------------------------

CSavedOrderRows CDatabaseHelperBase::SaveOrder(Dealcore::COrder* pOrder, bool bCancel) {
  CSavedOrderRows rows;
  ZELV_ASSERT(pOrder);
  if (!pOrder || !IsOpen()) return rows;
  CDatabaseAttach attach(m_pDataBase);
  CInputOrderTable input;
  static_cast<Dealcore::COrder&>(input) = *pOrder;
  Cursor<CInstrumentTable> inst(Db());
  input.GetInstrument(inst);
  rows.m_refInputOrder = Db().insert(input);
  // A cancel closes nothing: the lots of the close it cancels are its
  // order's already, held until the order ends.
  if (input.IsClose() && !bCancel) {
    // The lots the order will close stay reserved until the broker answers.
    CPrepareForzen reserve(&input);
    rows.m_refPrepareFrozen = Db().insert(reserve);
  }
  return rows;
}

void CDatabaseHelperBase::RemoveOrderRows(const CSavedOrderRows& rows) {
  if (rows.IsEmpty() || !IsOpen()) return;
  CDatabaseAttach attach(m_pDataBase);
  if (rows.m_refInputOrder) {
    Cursor<CInputOrderTable> c(Db(), Access::ForUpdate);
    if (c.setCurrent(rows.m_refInputOrder)) c.remove();
  }
  if (rows.m_refPrepareFrozen) {
    Cursor<CPrepareForzen> c(Db(), Access::ForUpdate);
    if (c.setCurrent(rows.m_refPrepareFrozen)) c.remove();
  }
}

void CDatabaseHelperBase::UpdateOrderRow(Dealcore::COrder* pOrder, Cursor<COrderTable>& cursor, int& prevStatus) {
  ZELV_ASSERT(pOrder && !cursor.isEmpty());
  if (!pOrder || cursor.isEmpty()) return;
  COrderTable& row = *cursor;
  prevStatus = row.m_nStatus;
  const std::string lastTrade = row.m_strLastTradeTime;
  const double avg = row.m_dAvgPrice, margin = row.m_dFrozenMargin, commission = row.m_dFroZenCommision,
               premium = row.m_dFrozenPremium;
  static_cast<Dealcore::COrder&>(row) = *pOrder;
  row.m_strLastTradeTime = lastTrade;
  row.m_dAvgPrice = avg;
  row.m_dFrozenMargin = margin;
  row.m_dFroZenCommision = commission;
  row.m_dFrozenPremium = premium;
}

namespace {
// The trades of an order row (provider, confirm id, instrument).
Query<CTradeTable> TradesOfOrder(const COrderTable& order) {
  Query<CTradeTable> q;
  q.eq(&CTradeTable::m_strConfirmId, order.m_strConfirmId).eq(&CTradeTable::m_nProviderId, order.m_nProviderId);
  if (!order.m_strInstrumentID.empty()) q.eq(&CTradeTable::m_strInstrumentID, order.m_strInstrumentID);
  return q;
}
}  // namespace

void CDatabaseHelperBase::UpdateOrderFromTrades(Cursor<COrderTable>& cursor, Dealcore::CTrade* pTrade) {
  if (cursor.isEmpty() || !pTrade) return;
  cursor->m_strLastTradeTime = pTrade->m_strTransactTime;
  // Only this order's trades: another exchange's order may carry the same
  // exchange order id.
  COrderTable key;
  key.m_nProviderId = cursor->m_nProviderId;
  key.m_strConfirmId = cursor->m_strConfirmId.empty() ? pTrade->m_strConfirmId : cursor->m_strConfirmId;
  key.m_strInstrumentID = cursor->m_strInstrumentID;
  double volume = 0, amount = 0;
  Cursor<CTradeTable> t(cursor.database());
  if (!key.m_strConfirmId.empty() && t.select(TradesOfOrder(key)) > 0) {
    do {
      volume += t->m_nVolume;
      amount += t->m_nVolume * t->m_dPrice;
    } while (t.next());
  }
  cursor->m_dAvgPrice = volume < 1 ? 0 : amount / volume;
}

CMsg* CDatabaseHelperBase::OnRtnOrder(CTradeApi* pApi, COrderTable* pOrder) {
  if (!pApi || !pOrder || !IsOpen()) return nullptr;
  CDatabaseAttach attach(m_pDataBase);
  if (pOrder->m_strInstrumentID.empty()) return nullptr;
  pApi->AskRatesFirst(pOrder->m_strInstrumentID);
  const int provider = pApi->m_nProviderId;
  memdb::RowCursor<CAccountDataTable> account(Db());
  if (!m_pDBCommon->SelectAccountData(provider, account)) return nullptr;
  const memdb::Ref<CAccountDataTable> accountRow = account.currentId();

  // The account's frozen totals move by what this order holds.
  CFundsChange change;
  Cursor<COrderTable> order(Db(), Access::ForUpdate);
  int prevStatus = -1;
  if (m_pDBCommon->SelectOrderBySpecialKey(provider, pOrder->m_nSpecialKey, order)) {
    if (order->m_refAccountData == accountRow) change.frozenBefore = FrozenMoneyOf(*order);
    if (!order->m_refAccountData) order->m_refAccountData = accountRow;
    UpdateOrderRow(pOrder, order, prevStatus);
  } else {
    pOrder->m_refAccountData = accountRow;
    order.setCurrent(Db().insert(*pOrder));
  }

  memdb::RowCursor<CInputOrderTable> input(Db());
  if (FindInputOrder(pApi, order->m_strOrigOrdId, input) && !input.isEmpty()) {
    order->CopyIDFrom(*input);
    if (auto* p = m_pDataBase->GetPrepareFrozenHelper()) p->RemovePrepareFrozen(order->m_nID);
  } else {
    if (order->m_nProviderId < 0) order->m_nProviderId = provider;
    if (order->m_InstrumentId < 0) {
      Cursor<CInstrumentTable> inst(Db());
      order->GetInstrument(inst);
    }
  }
  order->CalcFrozen(Db());
  order.update();
  FollowCloseOrder(order);
  if (WorksAtTheExchange(order->m_nStatus)) {
    // A working order before its instrument's rates: they are asked before
    // any other.
    Cursor<CInstrumentTable> inst(Db());
    if (order->GetInstrument(inst)) AskMissingRates(pApi, *inst, order->m_strInstrumentID);
  }
  if (order->m_refAccountData == accountRow) change.frozenAfter = FrozenMoneyOf(*order);
  m_pSettleHelper->ApplyToFunds(Db(), accountRow, change);

  // Trades that came before their order row join it now; their fills are
  // reported in the order they were recorded.
  if (!order->m_strConfirmId.empty()) {
    Cursor<CTradeTable> trades(Db(), Access::ForUpdate);
    if (trades.select(TradesOfOrder(*order)) > 0) {
      std::vector<memdb::Ref<CTradeTable>> joined;
      do {
        if (trades->m_nOrderId == kTradeAwaitsOrder) {
          trades->m_nOrderId = order->m_nID;
          trades.update();
          joined.push_back(trades.currentId());
        }
      } while (trades.next());
      if (!joined.empty() && ReportProcess()) {
        for (const auto& ref : joined) {
          trades.setCurrent(ref);
          UpdateOrderFromTrades(order, trades.get());
          order.update();
          Deliver(pApi, ReportProcess()->ProcessTrade(trades, order), false);
        }
      }
    }
  }

  CMsg* report = ReportProcess() ? ReportProcess()->ProcessOrder(order) : nullptr;
  if (report && prevStatus >= 0)
    reinterpret_cast<Dealcore::CExecutionReport*>(report->GetData())->m_nLastStatus = prevStatus;
  return report;
}

CMsg* CDatabaseHelperBase::OnRtnTrade(CTradeApi* pApi, CTradeTable* pTrade) {
  if (!pApi || !pTrade || !IsOpen()) return nullptr;
  CDatabaseAttach attach(m_pDataBase);
  const int provider = pApi->m_nProviderId;
  pTrade->m_nProviderId = provider;
  Cursor<CInstrumentTable> inst(Db());
  if (!pTrade->GetInstrument(inst)) {
    Log(pApi, "成交回报的合约不存在," + pTrade->ToString());
    return nullptr;
  }
  TakeFillPrice(pApi, *pTrade, &*inst);
  // A fill before the instrument's rates: they are asked before any other.
  AskMissingRates(pApi, *inst, pTrade->m_strInstrumentID);
  memdb::RowCursor<CAccountDataTable> account(Db());
  if (!m_pDBCommon->SelectAccountData(provider, account)) return nullptr;
  const memdb::Ref<CAccountDataTable> accountRow = account.currentId();
  const std::string tradingDay = account->m_tradingDay;

  CFundsChange change;
  Cursor<COrderTable> order(Db(), Access::ForUpdate);
  const bool haveOrder = pTrade->SelectOrder(order);
  if (haveOrder && order->m_refAccountData == accountRow) change.frozenBefore = FrozenMoneyOf(*order);
  if (haveOrder) {
    pTrade->m_nOrderId = order->m_nID;
  } else {
    // The trade return came before its order return: the fill is kept and
    // joins its order row when that arrives.
    pTrade->m_nOrderId = kTradeAwaitsOrder;
    Log(pApi, "成交回报先于报单回报," + pTrade->ToString());
  }
  pTrade->m_refAccountData = accountRow;

  // The lots come first: a close pays the fee of the lots it took.
  const bool closing = Util::IsClose(pTrade->m_nOpenClose);
  CCloseHoldings* holdings = m_pDataBase->GetCloseHoldings();
  const memdb::Oid orderRow = haveOrder ? order.currentId().id() : 0;
  int closedToday = -1;
  // The position is read in place first (its row holds the references of
  // all its lots). One that holds the sums of its lots moves by the lots
  // the fill touches (the new lot of an open, those a close took), and so
  // do the funds; any other has its lots marked anew and is summed from
  // them, and the funds take what that changed.
  memdb::RowCursor<CPositionTable> found(Db());
  const bool havePosition = m_pDBCommon->SelectPositionForTrade(provider, *pTrade, found, closing);
  const bool bySums = havePosition && m_pSettleHelper->HoldsLotSums(found);
  const Dealcore::CPosition figures = bySums ? static_cast<const Dealcore::CPosition&>(*found) : Dealcore::CPosition();
  // A close of a position that holds its sums only reads the position's
  // object (its figures are written in place).
  Cursor<CPositionTable> pos(Db(), bySums ? Access::ViewOnly : Access::ForUpdate);
  memdb::Ref<CPositionTable> position = found.currentId();
  if (havePosition && (closing || !bySums)) pos.setCurrent(position);
  std::vector<CClosedLot> closed;
  CLotMoney& before = change.lotsBefore;
  CLotMoney& after = change.lotsAfter;
  if (havePosition && !bySums) before = m_pSettleHelper->LotMoneyOf(pos);
  if (!closing) {
    CPositionDetailTable detail;
    static_cast<Dealcore::CPositionDetail&>(detail) = Dealcore::CPositionDetail(*pTrade);
    detail.m_nProviderId = provider;
    detail.m_nInstrumentId = inst->m_nID;
    detail.m_refAccountData = accountRow;
    if (!inst->m_refMarginRate) {
      // Until the instrument's margin rate prices its lots they weigh the
      // broker's figures: the new lot what its position's lots weigh a lot;
      // a lot of a position the broker has not margined here, the broker's
      // own figure, asked again.
      if (havePosition && found->m_nTotalPosition > 0 && IsNonNegativeNumber(found->m_dMargin)) {
        detail.m_dMargin = found->m_dMargin / found->m_nTotalPosition * detail.m_dVolume;
      } else {
        pApi->AskLotsAgain(false);
      }
    }
    if (!havePosition) {
      CPositionTable row(pTrade);
      row.m_nProviderId = provider;
      row.m_nInstrumentId = inst->m_nID;
      row.m_strExchangeId = inst->m_strExchangeID;
      row.m_refCachedInstrument = inst.currentId();
      row.m_refAccountData = accountRow;
      position = Db().insert(row);
      pos.setCurrent(position);
    }
    // The new lot joins its position as it is stored.
    detail.m_refPosition = position;
    Cursor<CPositionDetailTable> d(Db(), Access::ForUpdate);
    d.setCurrent(Db().insert(detail));
    m_pSettleHelper->CalcPositionProfitByDate(d, inst);
    d.update();
    if (bySums) {
      m_pSettleHelper->MoveLotSums(Db(), position, figures, closed, d.currentId(), before, after);
    } else {
      pos.setCurrent(pos.currentId());
      pos->AddDetail(d);
      pos.update();
      after = m_pSettleHelper->MarkPosition(pos);
    }
  } else if (havePosition) {
    // The lots its order holds first; the rest among those no working
    // close holds.
    int unplaced = 0;
    closerule::Lots plan;
    const bool planned =
        holdings && holdings->Plan(orderRow, CloseKeyOf(provider, *pTrade), pTrade->m_nOpenClose, pTrade->m_nVolume,
                                   closerule::Lots{pos->m_nTodayPosition, pos->m_nYdPosition}, &plan);
    pos->CloseByTrade(pTrade, pos, tradingDay, &unplaced, &closedToday, planned ? &plan : nullptr,
                      bySums ? &closed : nullptr);
    if (unplaced > 0) {
      // The book holds no lot of the class this close takes (a part of the
      // volume, or all of it): the trader is told, the fill stays recorded.
      Log(pApi, std::string("错误:1,成交回报没有找到相关的持仓明细,") + pTrade->m_strInstrumentID + " 平仓成交 " +
                    std::to_string(unplaced) + " 手未能记入持仓," + pTrade->ToString());
      // The book's lots are not the broker's: it asks for them again.
      pApi->AskLotsAgain(true);
    }
    if (bySums) {
      m_pSettleHelper->MoveLotSums(Db(), pos.currentId(), figures, closed, {}, before, after);
      int total = 0;
      if (Db().readColumn(pos.currentId(), &CPositionTable::m_nTotalPosition, total) && total < 1) {
        // The position goes with all it weighed in the funds.
        before = {figures.m_dPositionProfit, figures.m_dMargin};
        after = {};
        m_pSettleHelper->ForgetPosition(pos.currentId());
        Db().remove(std::vector<memdb::Ref<CPositionTable>>{pos.currentId()});
      }
    } else {
      pos.setCurrent(pos.currentId());
      if (!pos.isEmpty() && pos->m_nTotalPosition < 1) {
        m_pSettleHelper->ForgetPosition(pos.currentId());
        pos.remove();
      } else {
        after = m_pSettleHelper->MarkPosition(pos);
      }
    }
  } else {
    Log(pApi, std::string("错误:2,成交回报没有找到相关的持仓") + "," + pTrade->ToString());
    pApi->AskLotsAgain(true);
  }
  // The order's close holds what its fills have still to take, whether this
  // one found its lots or not.
  if (closing && holdings && haveOrder) holdings->Booked(orderRow, pTrade->m_nVolume);

  // The fill's fee by the account's rate, as the rows of the trade query get
  // theirs, a close's by the lots it took; a rate that is no number (outside
  // data) prices nothing. A fill before its instrument's commission rate is
  // priced when the rate comes, by the lots its close took.
  const bool priced = pTrade->CalcCommission(Db(), pApi, closedToday);
  if (!std::isfinite(pTrade->m_dCommission)) pTrade->m_dCommission = 0;
  Cursor<CTradeTable> trade(Db());
  trade.setCurrent(Db().insert(*pTrade));
  if (!priced) AwaitRate(provider, inst, trade.currentId(), closedToday, false);
  if (haveOrder) {
    UpdateOrderFromTrades(order, pTrade);
    order.update();
  }

  if (haveOrder) {
    order->CalcFrozen(Db());
    order.update();
    if (order->m_refAccountData == accountRow) change.frozenAfter = FrozenMoneyOf(*order);
  }
  // The broker's funds answer counts the fees of the fills before it; a fill
  // that comes later is paid from the funds now, its lots are valued from
  // the last price at once, the order's frozen amounts follow it, and so do
  // the derived funds (equity, available).
  change.commission = pTrade->m_dCommission;
  change.fill = true;
  m_pSettleHelper->ApplyToFunds(Db(), accountRow, change);
  if (!haveOrder || !ReportProcess()) return nullptr;
  return ReportProcess()->ProcessTrade(trade, order);
}

void CDatabaseHelperBase::AskMissingRates(CTradeApi* pApi, const CInstrumentTable& instrument,
                                          const std::string& instrumentId) {
  if (!instrument.m_refMarginRate || !instrument.m_refCommissionRate) pApi->AskRatesNext(instrumentId);
}

CCloseHoldings::CClose CDatabaseHelperBase::CloseOf(COrderTable& order) {
  CCloseHoldings::CClose c;
  c.m_key = CloseKeyOf(order.m_nProviderId, order);
  Cursor<CInstrumentTable> inst(Db());
  c.m_strExchange = order.GetInstrument(inst) ? inst->m_strExchangeID : order.m_strExchangeID;
  c.m_nOffset = order.m_nOpenClose;
  c.m_nVolume = order.m_nQty;
  c.m_nTraded = order.m_CumQty;
  c.m_bWorks = WorksAtTheExchange(order.m_nStatus);
  return c;
}

void CDatabaseHelperBase::FollowCloseOrder(Cursor<COrderTable>& order) {
  CCloseHoldings* holdings = m_pDataBase->GetCloseHoldings();
  if (!holdings || order.isEmpty() || !Util::IsClose(order->m_nOpenClose)) return;
  const memdb::Oid row = order.currentId().id();
  int booked = 0;
  if (!holdings->Knows(row) && !order->m_strConfirmId.empty()) {
    // Its first return: the fills the book took in before it knew the
    // order.
    Cursor<CTradeTable> t(Db());
    if (t.select(TradesOfOrder(*order)) > 0) {
      do booked += std::max(0, t->m_nVolume);
      while (t.next());
    }
  }
  holdings->Follow(row, CloseOf(*order), booked);
}

void CDatabaseHelperBase::RebuildCloseHoldings(int provider, bool fromOrders) {
  CCloseHoldings* holdings = m_pDataBase->GetCloseHoldings();
  if (!holdings || !IsOpen()) return;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> order(Db());
  Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, provider);
  std::vector<std::pair<memdb::Oid, CCloseHoldings::CClose>> closes;
  std::vector<std::string> sysIds;  // their exchange order ids
  if (order.select(q) > 0) {
    do {
      if (!Util::IsClose(order->m_nOpenClose)) continue;
      closes.emplace_back(order.currentId().id(), CloseOf(*order));
      sysIds.push_back(order->m_strConfirmId);
    } while (order.next());
  }
  if (fromOrders) {
    // In the order the broker accepted them: by their exchange order id, a
    // number (a shorter one first); the rows' order where they have none.
    auto acceptedBefore = [&](std::size_t a, std::size_t b) {
      const std::string &ia = sysIds[a], &ib = sysIds[b];
      if (ia.empty() != ib.empty()) return ib.empty();
      if (ia.size() != ib.size()) return ia.size() < ib.size();
      return ia < ib;
    };
    std::vector<std::size_t> at(closes.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), acceptedBefore);
    std::vector<std::pair<memdb::Oid, CCloseHoldings::CClose>> sorted;
    sorted.reserve(at.size());
    for (std::size_t i : at) sorted.push_back(closes[i]);
    holdings->RebuildFromOrders(provider, sorted);
  } else {
    std::unordered_map<memdb::Oid, CCloseHoldings::CClose> rows(closes.begin(), closes.end());
    holdings->RebuildFromPositions(provider, rows);
  }
}

CMsg* CDatabaseHelperBase::OnFrontDisconnected(CDataApi* pApi) {
  if (!pApi) return nullptr;
  EndAnswers(pApi);
  if (!IsOpen()) return nullptr;
  const bool marketData = pApi->m_nApiType == Dealcore::atMarketData;
  CMsg* msg = CMsg::Emplace<CAccountDataTable>(marketData ? kMsgMarketDataDisconnected : kMsgTradeDisconnected, 0);
  auto* rec = reinterpret_cast<CAccountDataTable*>(msg->GetData());
  {
    CDatabaseAttach attach(m_pDataBase);
    Cursor<CAccountDataTable> account(Db());
    if (!m_pDBCommon->SelectAccountData(pApi->m_nProviderId, account)) {
      delete msg;
      return nullptr;
    }
    *rec = *account;
  }
  rec->m_nApiData = reinterpret_cast<std::intptr_t>(pApi);
  if (marketData) {
    m_pDBCommon->ClearMarketData(pApi->m_nProviderId);
  } else {
    // The rates stay: a reconnection does not query them again; they go
    // with the adapter, after its cache file was written.
    m_pDBCommon->ClearTradeData(pApi->m_nProviderId, true);
  }
  if (Dealcore::CConnectionInfo* info = pApi->GetConnectionInfo()) info->m_nDisconnected = 1;
  return msg;
}

CMsg* CDatabaseHelperBase::TradeReturnOnce(CTradeApi* pApi, CTradeTable* pTrade) {
  if (!pApi || !pTrade || !IsOpen()) return nullptr;
  memdb::AttachScope attach(Db());
  if (!pTrade->m_strTradeID.empty() && HasTrade(pTrade->m_nProviderId, pTrade->m_strTradeID, pTrade->m_strInstrumentID))
    return nullptr;
  return OnRtnTrade(pApi, pTrade);
}

}  // namespace Zelv::Venuelink

// The record writer base's rates: a margin or commission rate stored for the
// instruments it applies to, and the account's book following it at once:
// fills that came before their instrument's commission rate pay their fees,
// pending orders freeze anew, lots are margined anew, and the funds follow.
#include <algorithm>
#include <cmath>

#include "Dealcore/util/Common.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DatabaseHelperBase.h"
#include "Venuelink/database/SettleHelper.h"
#include "Venuelink/trade/TradeApi.h"

namespace Zelv::Venuelink {

using Dealcore::CDataApi;
using memdb::Access;
using memdb::Cursor;
using memdb::Query;

namespace {

// The provider's instruments a rate applies to (CDBCommon::SelectInstrumentsForRate),
// but for one that holds a rate of its own (quoted under its symbol) when
// the rate is a product's, whichever comes first.
template <class Rate>
std::vector<memdb::Ref<CInstrumentTable>> InstrumentsTaking(memdb::Database& db, CDBCommon& common, int provider,
                                                            const Rate& rate,
                                                            memdb::Ref<Rate> CInstrumentTable::*link) {
  std::vector<memdb::Ref<CInstrumentTable>> instruments;
  if (!common.SelectInstrumentsForRate(provider, rate.m_strInstrumentId, rate.m_strExchangeId, instruments)) return {};
  Cursor<CInstrumentTable> inst(db);
  std::erase_if(instruments, [&](const memdb::Ref<CInstrumentTable>& ref) {
    if (!inst.setCurrent(ref)) return true;
    const memdb::Ref<Rate> held = (*inst).*link;
    if (inst->m_strSymbol == rate.m_strInstrumentId || !held) return false;
    std::string heldId;
    return db.readColumn(held, &Rate::m_strInstrumentId, heldId) && heldId == inst->m_strSymbol;
  });
  return instruments;
}

}  // namespace

bool CDatabaseHelperBase::SaveMarginRate(CDataApi* pApi, CMarginRateTable* pRate) {
  if (!pApi || !pRate || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  const int provider = pApi->m_nProviderId;
  const auto instruments = InstrumentsTaking(Db(), *m_pDBCommon, provider, *pRate, &CInstrumentTable::m_refMarginRate);
  if (instruments.empty()) return false;
  pRate->m_nProviderId = provider;
  Cursor<CInstrumentTable> inst(Db());
  Cursor<CMarginRateTable> rate(Db(), Access::ForUpdate);
  bool first = true;
  for (const auto& ref : instruments) {
    if (!inst.setCurrent(ref)) continue;
    // An instrument names one margin rate row and the row one instrument: a
    // product's rate is kept once for each of its instruments. The row of
    // the same key is replaced in place.
    const int id = inst->m_nID;
    if (first) pRate->m_nInstrumentId = id;  // the message names the first
    first = false;
    Query<CMarginRateTable> q;
    q.eq(&CMarginRateTable::m_nProviderId, provider)
        .eq(&CMarginRateTable::m_strInstrumentId, pRate->m_strInstrumentId)
        .eq(&CMarginRateTable::m_nHedgeFlag, pRate->m_nHedgeFlag)
        .eq(&CMarginRateTable::m_nInstrumentId, id);
    if (rate.select(q) > 0) {
      CMarginRateTable& row = *rate;
      static_cast<Dealcore::CMarginRate&>(row) = *pRate;
      row.m_nInstrumentId = id;
      row.m_refInstrument = ref;
      rate.update();
    } else {
      CMarginRateTable row(*pRate);
      row.m_nInstrumentId = id;
      row.m_refInstrument = ref;  // links the instrument to it
      Db().insert(row);
    }
  }
  m_pDataBase->MarkRatesChanged(provider);
  FollowRates(provider, instruments, false);
  return true;
}

bool CDatabaseHelperBase::SaveCommissionRate(CDataApi* pApi, CCommissionRateTable* pRate) {
  if (!pApi || !pRate || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  const int provider = pApi->m_nProviderId;
  const auto matched = InstrumentsTaking(Db(), *m_pDBCommon, provider, *pRate, &CInstrumentTable::m_refCommissionRate);
  if (matched.empty()) return false;
  pRate->m_nProviderId = provider;
  Cursor<CCommissionRateTable> rate(Db(), Access::ForUpdate);
  Query<CCommissionRateTable> q;
  q.eq(&CCommissionRateTable::m_nProviderId, provider)
      .eq(&CCommissionRateTable::m_strInstrumentId, pRate->m_strInstrumentId)
      .eq(&CCommissionRateTable::m_strExchangeId, pRate->m_strExchangeId);
  memdb::Ref<CCommissionRateTable> ref;
  if (rate.select(q) > 0) {
    CCommissionRateTable& row = *rate;
    const auto links = row.m_refInstrument;
    static_cast<Dealcore::CCommissionRate&>(row) = *pRate;
    row.m_refInstrument = links;
    rate.update();
    ref = rate.currentId();
  } else {
    pRate->m_refInstrument.clear();
    pRate->m_refInstrument.push_back(matched.front());
    ref = Db().insert(*pRate);
  }
  Cursor<CInstrumentTable> inst(Db(), Access::ForUpdate);
  for (const auto& r : matched) {
    if (!inst.setCurrent(r) || inst->m_refCommissionRate == ref) continue;
    inst->m_refCommissionRate = ref;
    inst.update();
  }
  m_pDataBase->MarkRatesChanged(provider);
  FollowRates(provider, matched, true);
  return true;
}

void CDatabaseHelperBase::AwaitRate(int provider, Cursor<CInstrumentTable>& instrument, memdb::Ref<CTradeTable> trade,
                                    int closedToday, bool inFunds) {
  if (instrument.isEmpty() || instrument->m_refCommissionRate || !trade) return;
  m_pDataBase->UnpricedFills().push_back({provider, trade, closedToday, inFunds});
}

void CDatabaseHelperBase::FollowRates(int provider, const std::vector<memdb::Ref<CInstrumentTable>>& instruments,
                                      bool commission) {
  Cursor<CAccountDataTable> account(Db(), Access::ForUpdate);
  if (!m_pDBCommon->SelectAccountData(provider, account)) return;
  std::vector<int> ids;
  {
    Cursor<CInstrumentTable> inst(Db());
    for (const auto& ref : instruments)
      if (inst.setCurrent(ref)) ids.push_back(inst->m_nID);
  }
  auto priced = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  Cursor<CInstrumentTable> inst(Db());

  // The fills that waited for the rate pay their fees (a close by the lots
  // its walk took); those a funds answer counts already only get them.
  double fees = 0;
  if (commission) {
    auto* api = reinterpret_cast<CTradeApi*>(account->m_nApiData);
    std::vector<CDataBase::CUnpricedFill>& fills = m_pDataBase->UnpricedFills();
    Cursor<CTradeTable> trade(Db(), Access::ForUpdate);
    for (auto it = fills.begin(); it != fills.end();) {
      if (it->m_nProviderId != provider) {
        ++it;
      } else if (!trade.setCurrent(it->m_refTrade)) {
        it = fills.erase(it);  // cleared with its provider's rows
      } else if (!trade->GetInstrument(inst) || !priced(inst->m_nID) ||
                 !trade->CalcCommission(Db(), api, it->m_nClosedToday)) {
        ++it;
      } else {
        if (!std::isfinite(trade->m_dCommission)) trade->m_dCommission = 0;
        trade.update();
        if (!it->m_bInFunds) fees += trade->m_dCommission;
        it = fills.erase(it);
      }
    }
  }

  // The pending orders of the instruments freeze by the new rate.
  Cursor<COrderTable> order(Db(), Access::ForUpdate);
  bool refrozen = false;
  for (const auto& ref : account->m_arrRefOrder) {
    if (!order.setCurrent(ref) || !order->IsNoTrade() || !order->GetInstrument(inst) || !priced(inst->m_nID)) continue;
    order->CalcFrozen(Db());
    order.update();
    refrozen = true;
  }

  // Their lots, quoted or not, are margined (and marked) anew.
  CLotMoney before, after;
  if (!commission) {
    Cursor<CPositionTable> pos(Db(), Access::ForUpdate);
    for (const auto& ref : account->m_arrRefPosition) {
      if (!pos.setCurrent(ref) || !priced(pos->m_nInstrumentId)) continue;
      const CLotMoney was = m_pSettleHelper->LotMoneyOf(pos);
      const CLotMoney now = m_pSettleHelper->MarkPosition(pos);
      before.profit += was.profit;
      before.margin += was.margin;
      after.profit += now.profit;
      after.margin += now.margin;
    }
  }
  AddToFunds(account, fees, before, after);
  account.setCurrent(account.currentId());
  if (refrozen && account->m_refTradingAccount) m_pSettleHelper->RecalcAccountFrozen(account, false);
}

void CDatabaseHelperBase::AddToFunds(Cursor<CAccountDataTable>& account, double commission, const CLotMoney& before,
                                     const CLotMoney& after) {
  const bool fee = std::isfinite(commission) && commission > 0;
  const double profit = after.profit - before.profit, margin = after.margin - before.margin;
  const bool lots = std::isfinite(profit) && std::isfinite(margin) && (profit != 0 || margin != 0);
  if ((!fee && !lots) || account.isEmpty()) return;
  account.setCurrent(account.currentId());
  Cursor<CTradingAccountTable> funds(Db(), Access::ForUpdate);
  if (!account->GetTradingAccount(funds)) return;
  if (fee) funds->m_dUseCommission += commission;
  if (lots) {
    funds->m_dPositionProfit += profit;
    funds->m_dUseMargin += margin;
  }
  funds->Calc();
  funds.update();
}

}  // namespace Zelv::Venuelink

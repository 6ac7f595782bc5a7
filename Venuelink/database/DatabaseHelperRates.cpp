// The record writer base's rates: a margin or commission rate stored for the
// instruments it applies to, and the account's book following it at once:
// fills that came before their instrument's commission rate pay their fees,
// pending orders freeze anew, lots are margined anew, and the funds follow.
// A value that is no rate (the vendors' no-value markers, a negative one) is
// taken for absent, whichever broker or cache file the record came from.
#include <algorithm>
#include <array>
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

constexpr std::array<double Dealcore::CMarginRate::*, 4> kMarginValues = {
    &Dealcore::CMarginRate::m_dLongMarginRatioByMoney, &Dealcore::CMarginRate::m_dLongMarginRatioByVolume,
    &Dealcore::CMarginRate::m_dShortMarginRatioByMoney, &Dealcore::CMarginRate::m_dShortMarginRatioByVolume};

constexpr std::array<double Dealcore::CCommissionRate::*, 16> kCommissionValues = {
    &Dealcore::CCommissionRate::m_dBuyOpenRatioByMoney,         &Dealcore::CCommissionRate::m_dBuyOpenRatioByVolume,
    &Dealcore::CCommissionRate::m_dBuyCloseRatioByMoney,        &Dealcore::CCommissionRate::m_dBuyCloseRatioByVolume,
    &Dealcore::CCommissionRate::m_dBuyCloseTodayRatioByMoney,   &Dealcore::CCommissionRate::m_dBuyCloseTodayRatioByVolume,
    &Dealcore::CCommissionRate::m_dBuyReserve1,                 &Dealcore::CCommissionRate::m_dBuyReserve2,
    &Dealcore::CCommissionRate::m_dSellOpenRatioByMoney,        &Dealcore::CCommissionRate::m_dSellOpenRatioByVolume,
    &Dealcore::CCommissionRate::m_dSellCloseRatioByMoney,       &Dealcore::CCommissionRate::m_dSellCloseRatioByVolume,
    &Dealcore::CCommissionRate::m_dSellCloseTodayRatioByMoney,  &Dealcore::CCommissionRate::m_dSellCloseTodayRatioByVolume,
    &Dealcore::CCommissionRate::m_dSellReserve1,                &Dealcore::CCommissionRate::m_dSellReserve2};

// How many of a record's values are no rate; `usable` unless some are and
// none of the others is above 0 (such a record says nothing).
template <class Rate, std::size_t N>
int NotRates(const Rate& rate, const std::array<double Rate::*, N>& values, bool& usable) {
  int bad = 0;
  bool positive = false;
  for (double Rate::*v : values) {
    if (!IsNonNegativeNumber(rate.*v)) {
      ++bad;
    } else if (rate.*v > 0) {
      positive = true;
    }
  }
  usable = bad == 0 || positive;
  return bad;
}

// Each value of the record that is no rate takes the one the instrument had
// (`had`), or 0 when it had none.
template <class Rate, std::size_t N>
void KeepWhatWasHad(Rate& rate, const Rate* had, const std::array<double Rate::*, N>& values) {
  for (double Rate::*v : values)
    if (!IsNonNegativeNumber(rate.*v)) rate.*v = had != nullptr && IsNonNegativeNumber(had->*v) ? had->*v : 0;
}

}  // namespace

bool CDatabaseHelperBase::TakeRateValues(CDataApi* pApi, const char* kind, const std::string& instrumentId, int bad,
                                         bool usable) {
  if (bad == 0) return true;
  if (auto* trade = dynamic_cast<CTradeApi*>(pApi)) {
    Log(trade, usable ? std::string(kind) + instrumentId + " 有 " + std::to_string(bad) +
                            " 项不是可用的数值(无值标记或负数),这几项沿用原有的费率"
                      : std::string(kind) + instrumentId + " 没有可用的数值(无值标记或负数),未采用,原有的费率不变");
  }
  return usable;
}

bool CDatabaseHelperBase::SaveMarginRate(CDataApi* pApi, CMarginRateTable* pRate) {
  if (!pApi || !pRate || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  const int provider = pApi->m_nProviderId;
  const auto instruments = InstrumentsTaking(Db(), *m_pDBCommon, provider, *pRate, &CInstrumentTable::m_refMarginRate);
  if (instruments.empty()) return false;
  bool usable = true;
  const int bad = NotRates(static_cast<const Dealcore::CMarginRate&>(*pRate), kMarginValues, usable);
  if (!TakeRateValues(pApi, "保证金率 ", pRate->m_strInstrumentId, bad, usable)) return false;
  pRate->m_nProviderId = provider;
  const Dealcore::CMarginRate given = *pRate;
  Cursor<CInstrumentTable> inst(Db());
  Cursor<CMarginRateTable> rate(Db(), Access::ForUpdate);
  Cursor<CMarginRateTable> held(Db());
  bool first = true;
  for (const auto& ref : instruments) {
    if (!inst.setCurrent(ref)) continue;
    // What is no rate in the record stays what the instrument had.
    Dealcore::CMarginRate taken = given;
    const Dealcore::CMarginRate* had = nullptr;
    if (inst->m_refMarginRate && held.setCurrent(inst->m_refMarginRate)) had = held.get();
    KeepWhatWasHad(taken, had, kMarginValues);
    // An instrument names one margin rate row and the row one instrument: a
    // product's rate is kept once for each of its instruments. The row of
    // the same key is replaced in place.
    const int id = inst->m_nID;
    if (first) {  // the message names the first, with what it took
      pRate->m_nInstrumentId = id;
      for (double Dealcore::CMarginRate::*v : kMarginValues) pRate->*v = taken.*v;
    }
    first = false;
    Query<CMarginRateTable> q;
    q.eq(&CMarginRateTable::m_nProviderId, provider)
        .eq(&CMarginRateTable::m_strInstrumentId, pRate->m_strInstrumentId)
        .eq(&CMarginRateTable::m_nHedgeFlag, pRate->m_nHedgeFlag)
        .eq(&CMarginRateTable::m_nInstrumentId, id);
    if (rate.select(q) > 0) {
      CMarginRateTable& row = *rate;
      static_cast<Dealcore::CMarginRate&>(row) = taken;
      row.m_nInstrumentId = id;
      row.m_refInstrument = ref;
      rate.update();
    } else {
      CMarginRateTable row(*pRate);
      static_cast<Dealcore::CMarginRate&>(row) = taken;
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
  bool usable = true;
  const int bad = NotRates(static_cast<const Dealcore::CCommissionRate&>(*pRate), kCommissionValues, usable);
  if (!TakeRateValues(pApi, "手续费率 ", pRate->m_strInstrumentId, bad, usable)) return false;
  pRate->m_nProviderId = provider;
  Cursor<CCommissionRateTable> rate(Db(), Access::ForUpdate);
  Query<CCommissionRateTable> q;
  q.eq(&CCommissionRateTable::m_nProviderId, provider)
      .eq(&CCommissionRateTable::m_strInstrumentId, pRate->m_strInstrumentId)
      .eq(&CCommissionRateTable::m_strExchangeId, pRate->m_strExchangeId);
  const bool replaced = rate.select(q) > 0;
  if (bad > 0) {
    // What is no rate in the record stays what the row it replaces held,
    // else what the first instrument had.
    Cursor<CInstrumentTable> first(Db());
    Cursor<CCommissionRateTable> linked(Db());
    const Dealcore::CCommissionRate* had = nullptr;
    if (replaced) {
      had = rate.get();
    } else if (first.setCurrent(matched.front()) && first->m_refCommissionRate &&
               linked.setCurrent(first->m_refCommissionRate)) {
      had = linked.get();
    }
    KeepWhatWasHad(static_cast<Dealcore::CCommissionRate&>(*pRate), had, kCommissionValues);
  }
  memdb::Ref<CCommissionRateTable> ref;
  if (replaced) {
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
      before.profit += m_pSettleHelper->LotMoneyOf(pos).profit;
      after.profit += m_pSettleHelper->MarkPosition(pos).profit;
    }
  }
  AddToFunds(account, fees, before, after);
  account.setCurrent(account.currentId());
  if (refrozen && account->m_refTradingAccount) m_pSettleHelper->RecalcAccountFrozen(account, false);
}

void CDatabaseHelperBase::AddToFunds(Cursor<CAccountDataTable>& account, double commission, const CLotMoney& before,
                                     const CLotMoney& after) {
  if (account.isEmpty()) return;
  const bool fee = std::isfinite(commission) && commission > 0;
  const double profit = after.profit - before.profit;
  const bool marked = std::isfinite(profit) && profit != 0;
  account.setCurrent(account.currentId());
  // The margin is the sum of the positions' (as the marking pass makes it),
  // whatever the figure before.
  const double margin = PositionsMarginOf(Db(), *account);
  Cursor<CTradingAccountTable> funds(Db(), Access::ForUpdate);
  if (!account->GetTradingAccount(funds)) return;
  if (!fee && !marked && funds->m_dUseMargin == margin) return;
  if (fee) funds->m_dUseCommission += commission;
  if (marked) funds->m_dPositionProfit += profit;
  funds->m_dUseMargin = margin;
  funds->Calc();
  funds.update();
}

}  // namespace Zelv::Venuelink

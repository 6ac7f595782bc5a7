// The record writer base: the attachment of multi-part answers, its basics and
// the writers of broker answers. The order road is in DatabaseHelperOrders.cpp.
#include "Venuelink/database/DatabaseHelperBase.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/provider/Provider.h"
#include "Dealcore/util/Common.h"
#include "Dealcore/util/Msg.h"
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

// Writes what broker connections report into the in-memory database and builds messages from some
// of it. The records of a multi-part answer each run inside a CAnswerScope: the first attaches the
// database for the whole answer, and the last brings the derived figures up to date before letting
// it go. Open answers are kept in m_answers by connection, kind and thread, under m_answerLock,
// and each thread gives back its own attachments. Single records, such as funds, quotes and
// errors, attach for their own call. The account row written at login must exist before orders,
// trades and funds, which are refused without it.
void RegisterWriter(int nClientType, WriterFactory factory) { CDataBase::RegisterHelperFactory(nClientType, factory); }

// Fills the extra data of a message with the stamp of its connection. A null message, or one with
// fewer than kApiStampLen extra bytes or no extra buffer, is left as it is. A null pApi still
// stamps, from a null connection info.
void StampMsg(CMsg* pMsg, const CDataApi* pApi) {
  if (!pMsg || pMsg->GetExtDataLen() < kApiStampLen || !pMsg->GetExtData()) return;
  FillApiStamp(pMsg->GetExtData(), pApi ? pApi->GetConnectionInfo() : nullptr);
}

// ---- attachment of answers ---------------------------------------------------

CDatabaseHelperBase::CAnswerScope::CAnswerScope(CDatabaseHelperBase* pHelper, const CDataApi* pApi, EAnswerKind kind,
                                                bool bFirst, bool bLast)
    : m_pHelper(pHelper), m_pApi(pApi), m_kind(kind), m_bLast(bLast), m_bOk(false), m_bCallAttach(false) {
  // With the database closed, m_bOk and m_bCallAttach both stay false, so the destructor does
  // nothing. The writers test Ok() right after making the scope and return.
  if (!m_pHelper->IsOpen()) {
    wincompat::ReportAssert("m_pDataBase && m_pDataBase->IsOpen()", __FILE__, __LINE__);
    return;
  }
  m_bOk = true;
  // Another thread may have marked answers of this thread as abandoned. Their attachments are
  // still held here, and are given back before new ones are taken.
  m_pHelper->ReleaseAbandoned();
  // The answer's attachment outlives this scope and ends in FinishAnswer. An answer of three
  // records attaches four times, once for the answer and once for each call, and detaches four
  // times: three calls and the finish.
  if (bFirst) m_pHelper->BeginAnswer(pApi, kind);
  // The call's own attachment: a no-op inside the answer's, the only one
  // when the answer's first record went missing (a disconnection cut it).
  m_pHelper->Db().attach();
  // Set only once the attach has returned, so the destructor detaches just what this scope took.
  m_bCallAttach = true;
}

// Runs however the writer returns, so a last record that is null or refused still closes its
// answer. The order is fixed: derived figures first, with the database still attached, then the
// call's attachment, then the answer's.
CDatabaseHelperBase::CAnswerScope::~CAnswerScope() {
  if (m_bOk && m_bLast) {
    // The orders or the lots are the broker's anew: so is what the working
    // closes hold of them. Done before the answer lets the database go, so
    // that no reader sees the answer's rows without it (a position's
    // figures as the broker's record gives them, before its lots count
    // them; the pre-check would read them).
    if (m_kind == akOrder) {
      // m_pApi is used here without a test: the writers refuse a null connection before they make
      // a scope.
      m_pHelper->RebuildCloseHoldings(m_pApi->m_nProviderId, true);
    } else if (m_kind == akPosition || m_kind == akPositionDetail) {
      // CountLots comes first, so that the holdings and the margin that follow are worked on
      // positions already counted by their lots, not on the broker's day figures.
      m_pHelper->CountLots(m_pApi->m_nProviderId);
      m_pHelper->RebuildCloseHoldings(m_pApi->m_nProviderId, false);
      m_pHelper->MarginToFunds(m_pApi->m_nProviderId);
    }
  }
  // The call's attachment goes before FinishAnswer. In a multi-part answer the database stays
  // attached through the answer's own until that call removes it.
  if (m_bCallAttach) m_pHelper->Db().detach();
  if (m_bOk && m_bLast) m_pHelper->FinishAnswer(m_pApi, m_kind);
}

// Passes AddToFunds a zero and two empty arguments, so the call brings in no amounts of its own.
// It does nothing when the database is closed or the provider has no account row.
void CDatabaseHelperBase::MarginToFunds(int provider) {
  if (!IsOpen()) return;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CAccountDataTable> account(Db());
  if (m_pDBCommon->SelectAccountData(provider, account)) AddToFunds(account, 0, {}, {});
}

// A fill is known only when trade id, provider and instrument all match. Trade id 17 from provider
// 1 does not hide trade id 17 from provider 2. With the database closed the answer is false, which
// then means not known rather than not there.
bool CDatabaseHelperBase::HasTrade(int providerId, const std::string& tradeId, const std::string& instrumentId) {
  if (!IsOpen()) return false;
  memdb::AttachScope attach(Db());
  Query<CTradeTable> q;
  q.eq(&CTradeTable::m_strTradeID, tradeId)
      .eq(&CTradeTable::m_nProviderId, providerId)
      .eq(&CTradeTable::m_strInstrumentID, instrumentId);
  Cursor<CTradeTable> c(Db());
  return c.select(q) > 0;
}

// Passes on the first and last marks of an answer part that holds no record. The scope lives only
// for the one statement, so with bLast the closing work is done before the return. The result is
// null in every case, so a caller can return it as its message.
CMsg* CDatabaseHelperBase::EmptyAnswerPart(const CDataApi* pApi, EAnswerKind kind, bool bFirst, bool bLast) {
  // IsOpen is tested here first because the scope reports an assertion on a closed database.
  if (pApi && IsOpen()) CAnswerScope scope(this, pApi, kind, bFirst, bLast);
  return nullptr;
}

// Opens an answer of one connection and kind. It returns true when a new entry with its own
// attachment was added, and false when this thread already has that answer open; attaching again
// there would leave one attachment too many at the finish.
bool CDatabaseHelperBase::BeginAnswer(const CDataApi* pApi, EAnswerKind kind) {
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lk(m_answerLock);
    for (OpenAnswer& a : m_answers) {
      if (a.pApi == pApi && a.kind == kind && !a.abandoned) {
        // A first record while the answer is open: the same answer goes on.
        if (a.thread == self) return false;
        // Another thread began this answer and did not finish it. Its attachment cannot be given
        // back from here, so the entry is only marked, and its own thread drops it in
        // ReleaseAbandoned when it next makes a scope.
        a.abandoned = true;
      }
    }
  }
  // Outside the answer lock: the attach may wait for the database.
  Db().attach();
  // The entry is added only after the attach has returned. An entry in m_answers therefore stands
  // for an attachment already held, which is what the methods that erase entries count on when
  // they detach once for each.
  std::lock_guard<std::mutex> lk(m_answerLock);
  m_answers.push_back(OpenAnswer{pApi, kind, self, false});
  return true;
}

// Closes the answer of this connection and kind. Entries of this thread are erased and detached,
// those of another thread are marked abandoned. Finding none is no error: when the answer's first
// record never came, nothing was opened and detach stays 0.
void CDatabaseHelperBase::FinishAnswer(const CDataApi* pApi, EAnswerKind kind) {
  const auto self = std::this_thread::get_id();
  // The detaches are counted under the lock and made after it is released, so m_answerLock is not
  // held during calls into the database.
  int detach = 0;
  {
    std::lock_guard<std::mutex> lk(m_answerLock);
    for (auto it = m_answers.begin(); it != m_answers.end();) {
      if (it->pApi == pApi && it->kind == kind && !it->abandoned) {
        if (it->thread == self) {
          ++detach;
          it = m_answers.erase(it);
          // erase has already moved the iterator to the following entry. A further ++it would skip
          // that entry, or step past the end.
          continue;
        }
        it->abandoned = true;
      }
      ++it;
    }
  }
  while (detach-- > 0) Db().detach();
}

// Gives back the attachments of answers that this thread began and another thread has since
// replaced or closed. It looks at the answers of every connection, not only the one now being
// served, because the attachment belongs to the thread.
void CDatabaseHelperBase::ReleaseAbandoned() {
  const auto self = std::this_thread::get_id();
  int detach = 0;
  {
    std::lock_guard<std::mutex> lk(m_answerLock);
    for (auto it = m_answers.begin(); it != m_answers.end();) {
      if (it->abandoned && it->thread == self) {
        ++detach;
        it = m_answers.erase(it);
      } else {
        ++it;
      }
    }
  }
  while (detach-- > 0) Db().detach();
}

// Ends the answers of one connection, whatever their kind. Unlike FinishAnswer it also erases this
// thread's entries that were already marked abandoned, so none of them is left behind for this
// connection.
void CDatabaseHelperBase::EndAnswers(const CDataApi* pApi) {
  const auto self = std::this_thread::get_id();
  int detach = 0;
  {
    std::lock_guard<std::mutex> lk(m_answerLock);
    for (auto it = m_answers.begin(); it != m_answers.end();) {
      if (it->pApi == pApi && it->thread == self) {
        ++detach;
        it = m_answers.erase(it);
        continue;
      }
      // Entries of other threads keep their attachment until those threads release it themselves.
      // From here on IsAnswerOpen no longer counts them.
      if (it->pApi == pApi) it->abandoned = true;
      ++it;
    }
  }
  // The entries are dropped in any case, but Db() may be used only while there is an open
  // database.
  if (IsOpen())
    while (detach-- > 0) Db().detach();
}

// True while an answer of this kind is open on any thread. An abandoned one counts as closed,
// although its attachment may still be held.
bool CDatabaseHelperBase::IsAnswerOpen(const CDataApi* pApi, EAnswerKind kind) {
  std::lock_guard<std::mutex> lk(m_answerLock);
  for (const OpenAnswer& a : m_answers)
    if (a.pApi == pApi && a.kind == kind && !a.abandoned) return true;
  return false;
}

// ---- basics ------------------------------------------------------------------

CDatabaseHelperBase::CDatabaseHelperBase(CDataBase* pDataBase, CSettleHelper* pSettleHelper,
                                         CFrozenHelper* pFrozenHelper, CDBCommon* pDBCommon)
    : m_pDataBase(pDataBase), m_pSettleHelper(pSettleHelper), m_pFrozenHelper(pFrozenHelper), m_pDBCommon(pDBCommon) {}

// Reads m_answers without taking m_answerLock, so no other thread may still be using the writer
// when it is destroyed.
CDatabaseHelperBase::~CDatabaseHelperBase() {
  // Answers still open on this thread end with the writer.
  const auto self = std::this_thread::get_id();
  int detach = 0;
  for (const OpenAnswer& a : m_answers)
    if (a.thread == self) ++detach;
  // Entries of other threads are dropped too, without a detach: only this thread's attachments
  // were counted above.
  m_answers.clear();
  if (IsOpen())
    while (detach-- > 0) Db().detach();
}

// Finds the writer by client type, the key under which RegisterWriter enters its factory. A null
// database gives null, so the result must be tested.
CDatabaseHelperBase* CDatabaseHelperBase::WriterOf(CDataBase* pDataBase, int nClientType) {
  return pDataBase ? pDataBase->GetHelper(nClientType) : nullptr;
}

// Dereferences m_pDataBase without a test. Callers check IsOpen() first, directly or through the
// scope's Ok().
memdb::Database& CDatabaseHelperBase::Db() { return m_pDataBase->GetDatabase(); }
bool CDatabaseHelperBase::IsOpen() const { return m_pDataBase && m_pDataBase->IsOpen(); }
// Null when the writer has no database, so callers must test the result.
CExecutionReportProcess* CDatabaseHelperBase::ReportProcess() const {
  return m_pDataBase ? m_pDataBase->GetExecutionReportProcess() : nullptr;
}

// Takes over the message: it goes to the trade connection, or is deleted here when there is none.
// The caller must not touch it afterwards. A null message is dropped together with its bLast mark.
void CDatabaseHelperBase::Deliver(CTradeApi* pApi, CMsg* pMsg, bool bLast) {
  if (!pMsg) return;
  if (pApi) {
    pApi->AddTradeMsg(pMsg, bLast);
  } else {
    delete pMsg;
  }
}

void CDatabaseHelperBase::Log(CTradeApi* pApi, const std::string& text) {
  // The text is passed as an argument and not as the format. A percent sign in a broker's text
  // would otherwise be read as a format directive.
  if (pApi) pApi->AddErrorLog("%s", text.c_str());
}

// The absent text names the fields that a Take...Figures call found unusable. Empty means that
// every figure could be used, and nothing is logged.
void CDatabaseHelperBase::LogAbsentFigures(Dealcore::CDataApi* pApi, const std::string& what,
                                           const std::string& absent) {
  if (absent.empty()) return;
  // The cast gives null for a connection that is not a trade connection. Log then drops the line,
  // so quote connections can pass through here too.
  Log(dynamic_cast<CTradeApi*>(pApi), what + " 的数值不可用(不是数、为负或超出范围),按缺失计:" + absent);
}

// Gives a fill that came without a usable price a substitute, and leaves a usable one untouched.
// The choice goes from the fill's own order to the last quoted price, then to the previous
// settlement price. With no order price, no last price and a settlement of 3500, the fill is
// priced at 3500.
void CDatabaseHelperBase::TakeFillPrice(Dealcore::CDataApi* pApi, CTradeTable& trade,
                                        const CInstrumentTable* instrument) {
  if (IsPricePresent(trade.m_dPrice)) return;
  double price = 0;
  Cursor<COrderTable> order(Db());
  QuotePrices quote;
  // A null instrument, or one without a quote, leaves only the order to ask. If that fails too,
  // the price stays 0.
  if (trade.SelectOrder(order) && IsPricePresent(order->m_dPrice)) {
    price = order->m_dPrice;
  } else if (instrument && QuotePricesOf(Db(), *instrument, quote)) {
    if (IsPricePresent(quote.last)) price = quote.last;
    else if (IsPricePresent(quote.preSettlement)) price = quote.preSettlement;
  }
  // Written even when nothing was found: a zero replaces the unusable value, so that it does not
  // reach the amounts worked out from the price.
  trade.m_dPrice = price;
  LogAbsentFigures(pApi, "成交 " + trade.m_strTradeID, "m_dPrice");
}

// ---- writers of broker answers ---------------------------------------------------

CMsg* CDatabaseHelperBase::SaveExchange(CDataApi* pApi, const std::string& exchangeId, const std::string& name) {
  if (!pApi || !IsOpen()) return nullptr;
  // The record lives inside the message. It is filled there once, inserted into the table from
  // there, and handed to the caller with the message.
  CMsg* msg = NewRecordMsg<CExchangeTable>(kMsgExchange, pApi);
  auto* rec = reinterpret_cast<CExchangeTable*>(msg->GetData());
  rec->m_nProviderId = pApi->m_nProviderId;
  rec->m_strExchangeID = exchangeId;
  rec->m_strExchangeName = name;
  CDatabaseAttach attach(m_pDataBase);
  Db().insert(*rec);
  return msg;
}

// Stores an error and returns the message that carries the same record. It returns null, with no
// message made, when there is no connection or the database is closed.
Util::CMsg* CDatabaseHelperBase::WriteErrorRow(int nType, CDataApi* pApi, int nErrorId, const std::string& text) {
  if (!pApi || !IsOpen()) return nullptr;
  Util::CMsg* msg = NewRecordMsg<CErrorMsgTable>(nType, pApi);
  auto* rec = reinterpret_cast<CErrorMsgTable*>(msg->GetData());
  rec->m_nProviderId = pApi->m_nProviderId;
  rec->m_nErrorID = nErrorId;
  rec->m_strErrorMsg = text;
  rec->m_nApiType = pApi->m_nApiType;
  // The nType argument is the kind of the message and is not stored. The column of that name takes
  // the connection's client type.
  rec->m_nType = pApi->m_nClientType;
  rec->m_time = static_cast<std::int32_t>(wincompat::NowSeconds());
  memdb::AttachScope attach(Db());
  Db().insert(*rec);
  return msg;
}

// Builds the login message and stores its account row. The fill callback runs after the provider
// and client type are set and before the connection's own fields, so it can replace the first two
// but not m_nApiType, m_nApiData or m_pConnectionInfo.
Util::CMsg* CDatabaseHelperBase::WriteLoginRow(CTradeApi* pApi, int nClientType, bool bKeepUnstored,
                                               const std::function<void(CAccountDataTable&)>& fill) {
  if (!pApi) return nullptr;
  Util::CMsg* msg = NewRecordMsg<CAccountDataTable>(kMsgUserLogin, pApi);
  auto* rec = reinterpret_cast<CAccountDataTable*>(msg->GetData());
  rec->m_nProviderId = pApi->m_nProviderId;
  rec->m_nClientType = nClientType;
  fill(*rec);
  rec->m_nApiType = pApi->m_nApiType;
  // The connection's address is kept as a number in the row. It is good only while that object
  // lives, which is why SaveAccountData replaces it at each new login.
  rec->m_nApiData = reinterpret_cast<std::intptr_t>(pApi);
  rec->m_pConnectionInfo = pApi->GetConnectionInfo();
  // Storing fails here when the database is closed. With bKeepUnstored the message is returned all
  // the same, otherwise it is deleted, since nobody else owns it yet.
  if (!SaveAccountData(rec) && !bKeepUnstored) {
    delete msg;
    return nullptr;
  }
  return msg;
}

// A login row for connections that know one user name only: userId fills both the investor and the
// user column.
Util::CMsg* CDatabaseHelperBase::WriteAdapterLoginRow(CTradeApi* pApi, int nClientType, const std::string& tradingDay,
                                                      const std::string& userId, const std::string& loginTime) {
  // The lambda holds its arguments by reference, which works because WriteLoginRow calls it before
  // returning. It may use pApi freely: a null one makes WriteLoginRow return before the callback.
  return WriteLoginRow(pApi, nClientType, false, [&](CAccountDataTable& rec) {
    rec.m_tradingDay = tradingDay;
    rec.m_strBrokerID = pApi->GetBrokerID();
    rec.m_strInvestorID = userId;
    rec.m_strUserID = userId;
    rec.m_strLogintime = loginTime;
  });
}

// The login of a quote connection. With bStamped the message carries the connection's stamp and
// the row its address; without it neither is written. Null is returned, and the message deleted,
// when the row cannot be stored.
Util::CMsg* CDatabaseHelperBase::WriteMdLoginRow(CMarketDataApi* pApi, int nClientType, const std::string& tradingDay,
                                                 bool bStamped) {
  if (!pApi) return nullptr;
  Util::CMsg* msg = bStamped ? NewRecordMsg<CAccountDataTable>(kMsgMarketDataLogin, pApi)
                             : Util::CMsg::Emplace<CAccountDataTable>(kMsgMarketDataLogin, 0);
  auto* rec = reinterpret_cast<CAccountDataTable*>(msg->GetData());
  Dealcore::CConnectionInfo* info = pApi->GetConnectionInfo();
  rec->m_nProviderId = pApi->m_nProviderId;
  rec->m_nClientType = nClientType;
  rec->m_tradingDay = tradingDay;
  // Without connection info the broker, investor and user columns keep the values the new record
  // was made with.
  if (info) {
    rec->m_strBrokerID = info->GetBrokerID();
    rec->m_strInvestorID = info->m_strUserID;
    rec->m_strUserID = info->m_strUserID;
  }
  rec->m_nApiType = pApi->m_nApiType;
  if (bStamped) rec->m_nApiData = reinterpret_cast<std::intptr_t>(pApi);
  rec->m_pConnectionInfo = info;
  if (!SaveAccountData(rec)) {
    delete msg;
    return nullptr;
  }
  return msg;
}

// Keeps one account row for each provider. It returns false only for a null record or a closed
// database; both an update and an insert give true.
bool CDatabaseHelperBase::SaveAccountData(CAccountDataTable* pAccount) {
  if (!pAccount || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<CAccountDataTable> c(Db(), Access::ForUpdate);
  // Only the four session fields below are taken over. The client type, broker, investor and user
  // stay as the first login stored them, and the row is not replaced, since funds, orders and
  // positions refer to it.
  if (m_pDBCommon->SelectAccountData(pAccount->m_nProviderId, c)) {
    // A login again (a reconnected adapter is a new object): the row follows
    // the new session, its references stay.
    c->m_nApiData = pAccount->m_nApiData;
    c->m_tradingDay = pAccount->m_tradingDay;
    c->m_strLogintime = pAccount->m_strLogintime;
    c->m_pConnectionInfo = pAccount->m_pConnectionInfo;
    c.update();
    return true;
  }
  Db().insert(*pAccount);
  return true;
}

// The key is provider, instrument, side, open or close, and hedge flag together, so a buy and a
// sell of one instrument have separate rows.
bool CDatabaseHelperBase::SaveTradingMaxVolume(CTradingMaxVolumeTable* pVolume) {
  if (!pVolume || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  Query<CTradingMaxVolumeTable> q;
  q.eq(&CTradingMaxVolumeTable::m_nProviderId, pVolume->m_nProviderId)
      .eq(&CTradingMaxVolumeTable::m_strInstrumentId, pVolume->m_strInstrumentId)
      .eq(&CTradingMaxVolumeTable::m_nSide, pVolume->m_nSide)
      .eq(&CTradingMaxVolumeTable::m_nOpenClose, pVolume->m_nOpenClose)
      .eq(&CTradingMaxVolumeTable::m_nHedgeFlag, pVolume->m_nHedgeFlag);
  Cursor<CTradingMaxVolumeTable> c(Db());
  // An existing row stays as it is. The result true says that a row for this key is there, not
  // that this record was written.
  if (c.select(q) == 0) Db().insert(*pVolume);
  return true;
}

// Stores one instrument of the answer and queues the queries for its rates. The scope is made
// before the record is tested, so a null instrument still carries the answer's first and last
// marks.
bool CDatabaseHelperBase::SaveInstrument(CTradeApi* pApi, CInstrumentTable* pInstrument, bool bFirst, bool bLast) {
  if (!pApi) return false;
  CAnswerScope scope(this, pApi, akInstrument, bFirst, bLast);
  if (!scope.Ok() || !pInstrument) return false;
  const int provider = pApi->m_nProviderId;
  // Done once, with the first record, before any row of this answer is written.
  if (bFirst) m_pDBCommon->ResetInstrumentRefs(provider);
  const std::string absent = TakeInstrumentFigures(*pInstrument);
  LogAbsentFigures(pApi, "合约 " + pInstrument->m_strSymbol, absent);
  // Once this connection's list is complete, its rows are not written again. The rate queries and
  // the class row below are still handled.
  if (!pApi->m_bInstrumentReady) {
    Cursor<CInstrumentTable> c(Db(), Access::ForUpdate);
    Query<CInstrumentTable> q;
    q.eq(&CInstrumentTable::m_nProviderId, provider)
        .eq(&CInstrumentTable::m_strSymbol, pInstrument->m_strSymbol)
        .eq(&CInstrumentTable::m_strExchangeID, pInstrument->m_strExchangeID);
    if (c.select(q) > 0) {
      // Instrument rows live as long as the process: a new adapter of the
      // same provider refreshes its row rather than adding a second one.
      CInstrumentTable& row = *c;
      const int id = row.m_nID;
      // A multiplier the record does not give is the one the row had.
      if (absent.find("m_dFactor") != std::string::npos) pInstrument->m_dFactor = row.m_dFactor;
      // The assignment overwrites the whole instrument part, including the id and the provider, so
      // both are put back. Quotes, positions and trades keep the instrument's id, and a changed
      // one would cut them off from the row.
      static_cast<Dealcore::CInstrument&>(row) = *pInstrument;
      row.m_nID = id;
      row.m_nProviderId = provider;
      c.update();
      pInstrument->m_nID = id;
    } else {
      pInstrument->m_nProviderId = provider;
      // m_nID is an auto-increment column, so its value exists only after the insert. The row is
      // read back to give the caller's record the id it received.
      const auto ref = Db().insert(*pInstrument);
      if (c.setCurrent(ref)) pInstrument->m_nID = c->m_nID;
    }
  }
  pApi->AddQueryMargin(pInstrument->m_strSymbol, Dealcore::hfSpeculation);
  SaveInstrumentClass(pApi, pInstrument);
  if (bLast) {
    // Set with the last record only. Set any earlier, it would make the remaining instruments of
    // the answer skip the storing above.
    pApi->m_bInstrumentReady = true;
    LoadCommissionMargin(pApi);
  }
  return true;
}

// Keeps one row for each provider, product class and product, and asks the commission once for
// each. If two contracts of one product arrive, the first is inserted and its symbol queued; the
// second is found and returns at once.
bool CDatabaseHelperBase::SaveInstrumentClass(CTradeApi* pApi, CInstrumentTable* pInstrument) {
  if (!pApi || !pInstrument || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  auto find = [&](int provider) {
    Query<CInstrumentClassTable> q;
    q.eq(&CInstrumentClassTable::m_nProviderId, provider)
        .eq(&CInstrumentClassTable::m_nProductClass, pInstrument->m_nType)
        .eq(&CInstrumentClassTable::m_strProductId, pInstrument->m_strProduct);
    Cursor<CInstrumentClassTable> c(Db());
    return c.select(q) > 0;
  };
  if (find(pApi->m_nProviderId)) return true;
  CInstrumentClassTable row;
  static_cast<Dealcore::CInstrumentClass&>(row) = Dealcore::CInstrumentClass(pInstrument);
  row.m_nProviderId = pApi->m_nProviderId;
  Db().insert(row);
  pApi->AddQueryCommission(pInstrument->m_strSymbol);
  constexpr int kCatalogue = 99999;
  // The class is also kept once under kCatalogue, whichever provider brings it first. It is the
  // same row with only the provider changed.
  if (!find(kCatalogue)) {
    row.m_nProviderId = kCatalogue;
    Db().insert(row);
  }
  return true;
}

// Stores one position of the broker's answer. Records of the same provider, instrument and
// direction are added into one row. With bWithDetails the record's lots are made here as well,
// instead of coming as an answer of their own.
bool CDatabaseHelperBase::SavePosition(CTradeApi* pApi, CPositionTable* pPosition, bool bFirst, bool bLast,
                                       bool bWithDetails) {
  if (!pApi) return false;
  // The scope comes first: a record that is not stored still ends the answer.
  CAnswerScope scope(this, pApi, akPosition, bFirst, bLast);
  if (!scope.Ok()) return false;
  const int provider = pApi->m_nProviderId;
  // The broker's figures: each position is summed from its lots at its next
  // fill.
  m_pSettleHelper->ForgetLotSums();
  // The old rows go before the record is looked at, so an answer with no position in it still
  // empties the provider's positions.
  if (bFirst) {
    m_pDBCommon->ClearPositions(provider);
    if (bWithDetails) m_pDBCommon->ClearPositionDetails(provider);
  }
  if (!pPosition) return false;
  // A record needs a total and at least one of the two day parts. A total of 5 with 0 from earlier
  // days and 0 from today is not stored.
  if (pPosition->m_nTotalPosition <= 0 || (pPosition->m_nYdPosition == 0 && pPosition->m_nTodayPosition == 0))
    return false;
  pPosition->m_nProviderId = provider;
  pApi->AskRatesFirst(pPosition->m_strInstrumentId);
  // The broker's margin stands until the instrument's margin rate comes: one
  // that is no figure counts as none, as do the others.
  LogAbsentFigures(pApi, "持仓 " + pPosition->m_strInstrumentId, TakePositionFigures(*pPosition));
  // The record's own lots, before it joins a row of the same key.
  CPositionTable own(*pPosition);

  Cursor<CPositionTable> pos(Db(), Access::ForUpdate);
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider)
      .eq(&CPositionTable::m_strInstrumentId, pPosition->m_strInstrumentId)
      .eq(&CPositionTable::m_nLongShort, pPosition->m_nLongShort);
  // The figures are added, not replaced. A record with 3 earlier lots followed by one with 2 of
  // today leaves a row with 3 earlier, 2 today and 5 in total.
  if (pos.select(q) > 0) {
    CPositionTable& row = *pos;
    row.m_nYdPosition += pPosition->m_nYdPosition;
    row.m_nTodayPosition += pPosition->m_nTodayPosition;
    row.m_nTotalPosition += pPosition->m_nTotalPosition;
    row.m_nOpenVolume += pPosition->m_nOpenVolume;
    row.m_dCloseVolume += pPosition->m_dCloseVolume;
    row.m_dOpenAmount += pPosition->m_dOpenAmount;
    row.m_dCloseAmount += pPosition->m_dCloseAmount;
    row.m_dMargin += pPosition->m_dMargin;
    row.m_dCloseProfit += pPosition->m_dCloseProfit;
    row.m_dPositionProfit += pPosition->m_dPositionProfit;
    row.m_dCommission += pPosition->m_dCommission;
    pos.update();
    // The caller's record takes the id from the row it joined, so that it can be passed on to the
    // lots below.
    pPosition->m_nInstrumentId = row.m_nInstrumentId;
  } else {
    Cursor<CInstrumentTable> inst(Db());
    // An unknown instrument is logged, but the position is stored all the same, without the
    // instrument's reference and id.
    if (m_pDBCommon->SelectInstrument(provider, pPosition->m_strInstrumentId, std::string(), inst)) {
      pPosition->m_refCachedInstrument = inst.currentId();
      pPosition->m_nInstrumentId = inst->m_nID;
    } else {
      Log(pApi, "持仓的合约不存在:" + pPosition->m_strInstrumentId);
    }
    Cursor<CAccountDataTable> account(Db());
    if (m_pDBCommon->SelectAccountData(provider, account)) pPosition->m_refAccountData = account.currentId();
    pos.setCurrent(Db().insert(*pPosition));
  }
  // The copy was taken before these links were known. It gets them now, so that it is complete
  // when lots are made from it.
  own.m_nInstrumentId = pPosition->m_nInstrumentId;
  own.m_refCachedInstrument = pPosition->m_refCachedInstrument;
  own.m_refAccountData = pos.isEmpty() ? memdb::Ref<CAccountDataTable>() : pos->m_refAccountData;
  if (bWithDetails) {
    // The lots come from the record's own copy and not from the joined row. With 3 lots stored and
    // a second record of 2, the copy gives 2 new lots; the row would give 5 and count the first 3
    // twice.
    std::vector<CPositionDetailTable> details;
    own.CreateDetails(Db(), details);
    // Both marks are false: a first mark would clear the lots already written, and a last mark
    // would run the closing work in the middle of the position answer.
    for (CPositionDetailTable& d : details) SavePositionDetail(pApi, &d, false, false);
  }
  // Re-read: the details above changed the row's inverse array.
  pos.setCurrent(pos.currentId());
  m_pDBCommon->LinkPositionDetails(provider, pos);
  return true;
}

// Sets the counts of the provider's positions from their open lots. It runs with the last position
// or lot record, when the whole answer is stored.
void CDatabaseHelperBase::CountLots(int provider) {
  if (!IsOpen()) return;
  CDatabaseAttach attach(m_pDataBase);
  // A position that came with its lots counts them by kind as the book
  // does: earlier days' are those left now (a broker's figure of the
  // previous day's position stays as it was through the day).
  Cursor<CPositionTable> pos(Db(), Access::ForUpdate);
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider);
  if (pos.select(q) == 0) return;
  do {
    // A position without lots keeps the broker's figures, as there is nothing to count. continue
    // goes to the loop's condition, so the cursor still moves to the next row.
    if (pos->m_arrRefPositionDetail.empty()) continue;
    const closerule::Lots lots = pos->OpenLots(Db());
    // Rows whose three counts already agree are not written again.
    if (lots.today == pos->m_nTodayPosition && lots.earlier == pos->m_nYdPosition &&
        lots.Total() == pos->m_nTotalPosition)
      continue;
    // For example, the broker reports 5 earlier lots and a total of 3 after 2 were closed. With 3
    // lots of earlier days left, the row becomes 0 today, 3 earlier and 3 in total.
    pos->m_nTodayPosition = lots.today;
    pos->m_nYdPosition = lots.earlier;
    pos->m_nTotalPosition = lots.Total();
    pos.update();
  } while (pos.next());
}

// Stores one lot, either from the broker's answer or made by SavePosition. It returns false when
// there is nothing to store from and true once the lot has been dealt with, stored or not.
bool CDatabaseHelperBase::SavePositionDetail(CTradeApi* pApi, CPositionDetailTable* pDetail, bool bFirst,
                                             bool bLast) {
  if (!pApi) return false;
  CAnswerScope scope(this, pApi, akPositionDetail, bFirst, bLast);
  if (!scope.Ok()) return false;
  const int provider = pApi->m_nProviderId;
  m_pSettleHelper->ForgetLotSums();
  if (bFirst) m_pDBCommon->ClearPositionDetails(provider);
  if (!pDetail) return false;
  pDetail->m_nProviderId = provider;
  Cursor<CAccountDataTable> account(Db());
  if (m_pDBCommon->SelectAccountData(provider, account)) pDetail->m_refAccountData = account.currentId();
  // Lots that already carry their instrument's reference skip the search. An unknown instrument
  // does not stop the lot from being stored.
  if (!pDetail->m_refCachedInstrument) {
    Cursor<CInstrumentTable> inst(Db());
    if (m_pDBCommon->SelectInstrument(provider, pDetail->m_strInstrumentId, std::string(), inst)) {
      pDetail->m_refCachedInstrument = inst.currentId();
      pDetail->m_nInstrumentId = inst->m_nID;
    }
  }
  // A lot with no volume left is passed over, yet counts as handled. It has its provider and links
  // by now, but no row is written.
  if (pDetail->m_dVolume <= 0) return true;
  pApi->AskRatesFirst(pDetail->m_strInstrumentId);
  LogAbsentFigures(pApi, "持仓明细 " + pDetail->m_strInstrumentId, TakeLotFigures(*pDetail));
  // A detail joins the position of its instrument, direction and hedge flag
  // when the position is already there.
  Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, provider)
      .eq(&CPositionTable::m_strInstrumentId, pDetail->m_strInstrumentId)
      .eq(&CPositionTable::m_nLongShort, pDetail->m_nLongShort)
      .eq(&CPositionTable::m_nHedgeFlag, pDetail->m_nHedgeFlag);
  Cursor<CPositionTable> pos(Db());
  // With no position found, the lot is stored unlinked. SavePosition calls LinkPositionDetails at
  // its end for lots that are in the table before their position.
  if (pos.select(q) > 0) pDetail->m_refPosition = pos.currentId();
  Db().insert(*pDetail);
  return true;
}

// Stores one order of the broker's answer. The first record clears the provider's orders even when
// it is null, so an empty answer leaves none.
bool CDatabaseHelperBase::SaveOrderRecord(CTradeApi* pApi, COrderTable* pOrder, bool bFirst, bool bLast) {
  if (!pApi) return false;
  CAnswerScope scope(this, pApi, akOrder, bFirst, bLast);
  if (!scope.Ok()) return false;
  const int provider = pApi->m_nProviderId;
  if (bFirst) m_pDBCommon->ClearOrders(provider);
  if (!pOrder) return false;
  Cursor<CAccountDataTable> account(Db());
  // An order is stored only under its account: without the account row there is nothing to link it
  // to, and it is refused.
  if (!m_pDBCommon->SelectAccountData(provider, account)) return false;
  pOrder->m_nProviderId = provider;
  pOrder->m_refAccountData = account.currentId();
  if (pOrder->IsNoTrade()) {
    pApi->AskRatesFirst(pOrder->m_strInstrumentID);
    // A working order of the login's answer is asked its missing rates
    // before any other instrument, as one that works from a return is.
    Cursor<CInstrumentTable> inst(Db());
    if (pOrder->GetInstrument(inst)) AskMissingRates(pApi, *inst, pOrder->m_strInstrumentID);
  }
  // Worked out before the insert, so that the row is stored with the frozen amounts the record
  // then holds.
  pOrder->CalcFrozen(Db());
  Db().insert(*pOrder);
  // The answer's orders are summed into the frozen totals anew.
  m_pSettleHelper->ForgetFrozen(account.currentId());
  return true;
}

// Stores one fill of the broker's answer. The steps follow each other: a usable price first, then
// the commission, then the row, and last the wait for a missing rate, which needs the stored row's
// reference.
bool CDatabaseHelperBase::SaveTradeRecord(CTradeApi* pApi, CTradeTable* pTrade, bool bFirst, bool bLast) {
  if (!pApi) return false;
  CAnswerScope scope(this, pApi, akTrade, bFirst, bLast);
  if (!scope.Ok()) return false;
  const int provider = pApi->m_nProviderId;
  if (bFirst) m_pDBCommon->ClearTrades(provider);
  if (!pTrade) return false;
  Cursor<CAccountDataTable> account(Db());
  if (!m_pDBCommon->SelectAccountData(provider, account)) return false;
  pTrade->m_nProviderId = provider;
  Cursor<CInstrumentTable> inst(Db());
  const bool known = pTrade->GetInstrument(inst);
  // The price is settled before CalcCommission, so that the fee is not worked from an unusable
  // price. An unknown instrument is passed as null, which leaves the fill's order as the only
  // source.
  TakeFillPrice(pApi, *pTrade, known ? &*inst : nullptr);
  const bool priced = pTrade->CalcCommission(Db(), pApi);
  pTrade->m_refAccountData = account.currentId();
  const auto row = Db().insert(*pTrade);
  // The broker's funds answer that follows counts its fee: only the row
  // waits for the rate.
  if (!priced) AwaitRate(provider, inst, row, -1, true);
  return true;
}

// True means that the status is new or has changed, so a caller can tell news from a repeat.
bool CDatabaseHelperBase::SaveExchangeStatus(CDataApi* pApi, CExchangeStatusTable* pStatus) {
  if (!pApi || !pStatus || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  pStatus->m_nProviderId = pApi->m_nProviderId;
  Cursor<CExchangeStatusTable> c(Db(), Access::ForUpdate);
  Query<CExchangeStatusTable> q;
  q.eq(&CExchangeStatusTable::m_nProviderId, pStatus->m_nProviderId)
      .eq(&CExchangeStatusTable::m_strExchangeId, pStatus->m_strExchangeId)
      .eq(&CExchangeStatusTable::m_strInstrumentId, pStatus->m_strInstrumentId);
  if (c.select(q) > 0) {
    // A repeated status leaves the row untouched, including its enter time and reason, which stay
    // those of the change itself.
    if (c->m_nStatus == pStatus->m_nStatus) return false;
    c->m_nStatus = pStatus->m_nStatus;
    c->m_nEnterTime = pStatus->m_nEnterTime;
    c->m_nEnterReason = pStatus->m_nEnterReason;
    c.update();
    return true;
  }
  Db().insert(*pStatus);
  return true;
}

// Replaces the provider's funds row with the broker's answer, then works the frozen amounts again.
// The old row is removed first, so one is left for each provider.
bool CDatabaseHelperBase::SaveTradingAccount(CDataApi* pApi, CTradingAccountTable* pAccount) {
  if (!pApi || !pAccount || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  const int provider = pApi->m_nProviderId;
  m_pDBCommon->ClearTradingAccounts(provider);
  Cursor<CAccountDataTable> account(Db(), Access::ForUpdate);
  if (!m_pDBCommon->SelectAccountData(provider, account)) return false;
  pAccount->m_nProviderId = provider;
  pAccount->m_refAccountData = account.currentId();
  // The broker's figures that are none count as absent; a margin absent is
  // the positions' (as a fill makes it), the derived figures are worked
  // again from the others (below).
  const std::string absent = TakeFundsFigures(*pAccount);
  LogAbsentFigures(pApi, "资金", absent);
  // The test looks for the field's name in the text of unusable figures. Only then is the margin
  // summed from the positions; a margin the broker did give is stored as it came.
  if (absent.find("m_dUseMargin") != std::string::npos) pAccount->m_dUseMargin = PositionsMarginOf(Db(), *account);
  // What the broker freezes for the working orders whose rates the book
  // does not hold yet.
  const double brokersFrozenMargin = pAccount->m_dFrozenMargin;
  // Both amounts are set aside here, to be handed to the frozen helper once the funds row is
  // stored.
  const double brokersFrozenCommission = pAccount->m_dFrozenCommission;
  Db().insert(*pAccount);
  // The broker's answer counts the fees of every fill before it, priced by
  // the book yet or not.
  for (CDataBase::CUnpricedFill& f : m_pDataBase->UnpricedFills())
    if (f.m_nProviderId == provider) f.m_bInFunds = true;
  // Reads the account row again, because the insert above has linked the new funds row to it and
  // the cursor still shows the earlier state.
  account.setCurrent(account.currentId());
  // The broker's amounts are handed over before the recalculation, which is the step that brings
  // the account's frozen figures up to date.
  if (m_pFrozenHelper) m_pFrozenHelper->TakeBrokersFrozen(account, brokersFrozenMargin, brokersFrozenCommission);
  m_pSettleHelper->RecalcAccountFrozen(account, true);
  return true;
}

// Stores the latest quote of an instrument for this connection, one row for each provider and
// instrument. The record is formatted and its derived figures worked out first, so the caller's
// quote and the stored row agree.
bool CDatabaseHelperBase::SaveDepthMarketData(CDataApi* pApi, Dealcore::CDepthMarketData* pQuote) {
  if (!pApi || !pQuote || !IsOpen()) return false;
  pQuote->FormatData();
  pQuote->CalcExtData();
  m_pDataBase->MarkMarketData();
  if (pQuote->m_strInstrumentID.empty()) return false;
  CDatabaseAttach attach(m_pDataBase);
  const int provider = pApi->m_nProviderId;
  // The stored row is written in place (a tick rewrites the whole quote but
  // the row's instrument id and links).
  memdb::RowCursor<CDepthMarketDataTable> row(Db(), Access::ForUpdate);
  Query<CDepthMarketDataTable> q;
  q.eq(&CDepthMarketDataTable::m_strInstrumentID, pQuote->m_strInstrumentID)
      .eq(&CDepthMarketDataTable::m_nProviderId, provider);
  // The exchange narrows the search only when the quote names one. Otherwise instrument and
  // provider decide.
  if (!pQuote->m_strExchangeID.empty()) q.eq(&CDepthMarketDataTable::m_strExchangeID, pQuote->m_strExchangeID);
  if (row.select(q) > 0) {
    row.modify([&](CDepthMarketDataTable& r) {
      // The assignment below copies the quote's own instrument id over the row's. The row's is
      // kept aside and put back, or the link found earlier would be searched for again.
      const int instrumentId = r.m_nInstrumentID;
      static_cast<Dealcore::CDepthMarketData&>(r) = *pQuote;
      r.m_nInstrumentID = instrumentId;
      r.m_nProviderId = provider;
    });
  } else {
    CDepthMarketDataTable rec;
    static_cast<Dealcore::CDepthMarketData&>(rec) = *pQuote;
    rec.m_nProviderId = provider;
    // Minus one marks a row whose instrument has not been found yet. The block below tests for it.
    rec.m_nInstrumentID = -1;
    row.setCurrent(Db().insert(rec));
  }
  if (row->m_nInstrumentID < 0) {
    // Once per quote row: the quote links an instrument that has no quote
    // yet; an instrument already quoted by another connection keeps its
    // link (no flipping), and this row then names that instrument without
    // linking it, for good (its ticks keep their instrument id, and no
    // search runs on each of them).
    Cursor<CInstrumentTable> inst(Db(), Access::ForUpdate);
    // No single provider is asked for, and the loop below goes through all the matches. When there
    // is none the id stays -1, so the next tick tries again; the quote itself is already stored.
    if (!m_pDBCommon->SelectInstrument(-1, pQuote->m_strInstrumentID, pQuote->m_strExchangeID, inst)) return false;
    int firstId = -1;
    bool linked = false;
    do {
      // The first match is the fallback, and the first without a quote wins. With instrument 7
      // already quoted and 9 not, the row is linked to 9 and takes id 9. With both quoted, it
      // takes id 7 and links nothing.
      if (firstId < 0) firstId = inst->m_nID;
      if (!linked && !inst->m_refMarketData) {
        inst->m_refMarketData = row.currentId();
        inst.update();
        linked = true;
        firstId = inst->m_nID;
      }
    } while (inst.next());
    row.set(&CDepthMarketDataTable::m_nInstrumentID, firstId);
  }
  // The caller's quote gets the row's id too, so that whoever it is passed to need not search.
  pQuote->m_nInstrumentID = row->m_nInstrumentID;
  return true;
}

// Marks the caller's order as cancelled and rejected, then frees what it had reserved. It returns
// true even when no stored order is found, because the caller's record has been changed.
bool CDatabaseHelperBase::SaveOrderError(CTradeApi* pApi, Dealcore::COrder* pOrder, int errorId,
                                         const std::string& errorText) {
  if (!pApi || !pOrder || !IsOpen()) return false;
  pOrder->m_nErrorId = errorId;
  pOrder->m_StatusMsg = errorText;
  pOrder->m_nStatus = Dealcore::osCanceled;
  pOrder->m_nSubmitStatus = Dealcore::ossInsertRejected;
  CDatabaseAttach attach(m_pDataBase);
  Cursor<COrderTable> order(Db(), Access::ForUpdate);
  // A stored order gives back its frozen money as well as its reserved lots, both by the id of the
  // stored row, which need not be the one in the caller's record.
  if (FindRejectedOrder(pApi, pOrder, order) && !order.isEmpty()) {
    Cursor<CTotalFrozenTable> total(Db(), Access::ForUpdate);
    if (m_pDBCommon->SelectTotalFrozen(pApi->m_nProviderId, total)) m_pFrozenHelper->ReleaseOrderFrozen(order->m_nID, total);
    if (auto* p = m_pDataBase->GetPrepareFrozenHelper()) p->RemovePrepareFrozen(order->m_nID);
  } else if (pOrder->m_nID >= 0) {
    // Refused before the broker numbered it: only the lots it reserved.
    if (auto* p = m_pDataBase->GetPrepareFrozenHelper()) p->RemovePrepareFrozen(pOrder->m_nID);
  }
  return true;
}

// Completes an order returned by the broker with the ids of the order as it was sent, found by
// m_strOrigOrdId among the input orders. Without that id, or without a match, it returns false and
// the order is unchanged.
bool CDatabaseHelperBase::TakeSentOrderIds(CTradeApi* pApi, Dealcore::COrder* pOrder) {
  if (!pApi || !pOrder || pOrder->m_strOrigOrdId.empty() || !IsOpen()) return false;
  CDatabaseAttach attach(m_pDataBase);
  memdb::RowCursor<CInputOrderTable> input(Db());
  if (!FindInputOrder(pApi, pOrder->m_strOrigOrdId, input) || input.isEmpty()) return false;
  Dealcore::COrder sent = *input;
  pOrder->CopyIDFrom(sent);
  // Session and front are one pair and are filled only when both are zero. A return with session 0
  // and front 3 keeps its own values, so the halves of two pairs are not mixed.
  if (pOrder->m_nSessionId == 0 && pOrder->m_nFrontId == 0) {
    pOrder->m_nSessionId = sent.m_nSessionId;
    pOrder->m_nFrontId = sent.m_nFrontId;
  }
  if (pOrder->m_strExchangeID.empty()) pOrder->m_strExchangeID = sent.m_strExchangeID;
  return true;
}

}  // namespace Zelv::Venuelink

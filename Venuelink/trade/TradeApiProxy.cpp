/*
 * Puts one broker connection behind a single object: the proxy owns at most one adapter, passes
 * orders and requests to it, and reads the stored results from the in-memory database. CreateApi
 * has to come first, since without an adapter the other calls do nothing or return a neutral
 * value. The list getters filter rows by the adapter's provider id and append to the caller's
 * vector, so they can run without asking the broker. DestoryApi, which the destructor also runs,
 * stops and releases the adapter before deleting it and clears the provider's data from the shared
 * database.
 */
#include "Venuelink/trade/TradeApiProxy.h"

#include <atomic>
#include <mutex>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"
#include "Venuelink/Primitive/bq/BqTradeApi.h"
#include "Venuelink/Primitive/ctp/CtpTradeApi.h"
#include "Venuelink/Primitive/femas/FemasTradeApi.h"
#include "Venuelink/Primitive/lts/LtsTradeApi.h"
#include "Venuelink/database/CommissionMarginFile.h"
#include "Venuelink/database/DBCommon.h"
#include "Venuelink/database/DataBase.h"
#include "Venuelink/database/DataTable.h"
#include "Venuelink/trade/TradeApi.h"
#include "memdb/Memdb.h"
#include "wincompat/Assert.h"
#include "wincompat/Codepage.h"

namespace Zelv::Venuelink {

using namespace Dealcore;

namespace {
// Shared by all proxies and atomic, so it can be swapped while another thread is creating an
// adapter. Null selects the built-in adapters.
std::atomic<CTradeApiProxy::AdapterFactory> g_factory{nullptr};

// Appends the rows of table T selected by q, converted to R.
template <class T, class R, class Keep>
bool Collect(memdb::Database* db, const memdb::Query<T>& q, std::vector<R>& out, Keep keep) {
  // A proxy without a database answers false here, which callers cannot tell apart from a query
  // that matched nothing.
  if (!db) return false;
  memdb::AttachScope attach(*db);
  memdb::Cursor<T> c(*db);
  // The vector may already hold rows from an earlier call, so success is measured by growth: with
  // 2 rows before and 3 kept, 5 > 2 gives true.
  std::size_t before = out.size();
  if (c.select(q) > 0) {
    do {
      // The predicate handles conditions the query cannot express. The cast stores just the R part
      // of the table row, so the caller's copy does not depend on the cursor, which moves on.
      if (keep(*c)) out.push_back(static_cast<const R&>(*c));
    } while (c.next());
  }
  // False as well when rows were selected but the predicate turned every one of them down.
  return out.size() > before;
}
auto kAll = [](const auto&) { return true; };
}  // namespace

// Returns the factory that was in place, so a caller can put it back afterwards; passing null
// returns to the built-in adapters.
CTradeApiProxy::AdapterFactory CTradeApiProxy::SetAdapterFactory(AdapterFactory factory) {
  return g_factory.exchange(factory);
}

// An installed factory replaces the switch completely, even when it returns null. The result ends
// up in m_pApi and is freed with delete, so a factory has to return an object made with new that
// nobody else owns.
CTradeApi* CTradeApiProxy::CreateAdapter(int clientType) {
  if (AdapterFactory f = g_factory.load()) return f(clientType);
  // The broker adapters register themselves here as they are built; until
  // then no client type has one.
  switch (clientType) {
    case ctProxy: return new CBqTradeApiImpl();
    case ctCtp: return new CCtpTradeApi();
    case ctFemas: return new CFemasTradeApi();
    case ctLts: return new CLtsTradeApi();
    default: break;
  }
  // CreateApi turns this null into a logged refusal.
  return nullptr;
}

// The shared database is looked up once, here. If it is not open yet, m_pDb stays null for the
// life of this proxy and the table getters return false.
CTradeApiProxy::CTradeApiProxy() : m_pApi(nullptr), m_pDb(nullptr) {
  CDataBase* db = CDataBase::GetInstance();
  if (db && db->IsOpen()) m_pDb = &db->GetDatabase();
}

// Works on the given database, which the proxy does not own. Unless it is the shared one,
// DestoryApi leaves out the rate saving and the clearing of trade data.
CTradeApiProxy::CTradeApiProxy(memdb::Database* pDb) : m_pApi(nullptr), m_pDb(pDb) {}

CTradeApiProxy::~CTradeApiProxy() { DestoryApi(); }

// False can mean two states: no adapter was made, or one was made and its Init failed. In the
// second case m_pApi stays set, so DestoryApi must run before another CreateApi can succeed.
bool CTradeApiProxy::CreateApi(int clientType, TradeApiConnParam& param) {
  ZELV_ASSERT(m_pApi == NULL);
  if (m_pApi) return false;
  // Tested before the factory is asked, so a factory is not called with an unknown type. The flag
  // also picks the log text: a known type without an adapter, or no such type.
  bool known = clientType == ctProxy || clientType == ctCtp || clientType == ctFemas || clientType == ctLts;
  CTradeApi* api = known ? CreateAdapter(clientType) : nullptr;
  if (!api) {
    if (param.m_pLogger) {
      param.m_pLogger->OnLog("客户端类型 " + std::to_string(clientType) +
                             (known ? "：本版本未包含该交易接口" : "：没有该类型的交易接口"));
    }
    return false;
  }
  m_pApi = api;
  // Identity, logger and database are set before Init, so they are in place for whatever Init does
  // or starts.
  m_pApi->m_nClientType = clientType;
  m_pApi->m_nProviderId = param.m_nProviderId;
  m_pApi->SetLogger(param.m_pLogger);
  m_pApi->SetDatabase(m_pDb);
  return m_pApi->Init(param) >= 0;
}

// Returns false when there is nothing to destroy, so a second call, or the destructor after an
// explicit call, is harmless.
bool CTradeApiProxy::DestoryApi() {
  if (!m_pApi) return false;
  // Nothing reaches the vendor API once it is released: the request thread
  // ends first (a request in flight completes), then an order call in
  // progress finishes under the order mutex.
  m_pApi->StopThread();
  {
    // The mutex is reached through the adapter, so the guard has its own block and is released
    // before the adapter is deleted below.
    std::lock_guard<std::mutex> lk(m_pApi->GetOrderMutex());
    m_pApi->Destory();
  }
  CDataBase* db = CDataBase::PeekInstance();
  const int provider = m_pApi->m_nProviderId;
  // The clean-up concerns the shared database alone. A proxy that was given a different one must
  // not clear the shared records of a provider with the same id.
  if (db && db->IsOpen() && m_pDb == &db->GetDatabase()) {
    db->EndAnswers(m_pApi);
    if (provider >= 0) {
      if (db->TakeRatesChanged(provider)) {
        Dealcore::CAccountData account;
        bool haveAccount;
        {
          CDatabaseAttach attach(db);
          haveAccount = db->GetDBCommon()->GetAccountData(provider, account);
        }
        std::string why;
        // The stored account record is preferred as the key for the saved rates. Without one, the
        // adapter's own broker, investor and trading day are used, which is one reason the adapter
        // is still alive here.
        const bool saved =
            haveAccount ? db->SaveProviderCommissionMargin(provider, account.m_nClientType, account.m_strBrokerID,
                                                           account.m_strUserID, account.m_tradingDay, &why)
                        : db->SaveProviderCommissionMargin(provider, m_pApi->m_nClientType, m_pApi->GetBrokerID(),
                                                           m_pApi->GetInvestorID(), m_pApi->GetTradingDay(), &why);
        // A failed save is reported, but it does not stop the teardown.
        if (!saved && !why.empty() && m_pApi->GetLogger() != nullptr)
          m_pApi->GetLogger()->OnLog(wincompat::Utf8ToGbk(RateCacheNotWritten(why)));
      }
      // A later connection of the same provider starts clean.
      db->GetDBCommon()->ClearTradeData(provider);
    }
  }
  // Comes last, because the steps above still use the adapter's logger, ids and answer
  // registration.
  delete m_pApi;
  m_pApi = nullptr;
  return true;
}

void CTradeApiProxy::Login() {
  if (m_pApi) m_pApi->ReqUserLogin();
}

// Reaches the current adapter only and is not remembered: the next adapter takes its logger from
// the parameters of CreateApi.
void CTradeApiProxy::SetLogger(Util::CMsgLogger* pLogger) {
  if (m_pApi) m_pApi->SetLogger(pLogger);
}

namespace {
// Marks the order road busy while the call runs; a refused call puts the
// status back. A status below 0 is never overwritten.
int SendWithStatus(CTradeApi* api, int busy, auto call) {
  // The earlier status is kept so that it can be put back. When the exchange loses to another
  // thread, the status is read again and retried, until it succeeds or the status is below 0.
  int prev = api->GetApiStatus();
  bool marked = false;
  while (prev >= 0 && !(marked = api->CompareAndSetApiStatus(prev, busy))) prev = api->GetApiStatus();
  int result = call();
  // Restores only if the status is still the busy value set above. If another thread has moved it
  // on during the call, the exchange fails and the newer status stands.
  if (result != 0 && marked) api->CompareAndSetApiStatus(busy, prev);
  return result;
}
}  // namespace

// A result of 0 means the adapter accepted the call; -1 is also the answer when there is no
// adapter.
int CTradeApiProxy::SendOrder(COrder* pOrder) {
  if (!m_pApi) return -1;
  return SendWithStatus(m_pApi, tasOrderInsertSent, [&] { return m_pApi->ReqOrderInsert(pOrder); });
}

int CTradeApiProxy::SendOrderAction(COrder& order) {
  if (!m_pApi) return -1;
  return SendWithStatus(m_pApi, tasOrderCancelSent, [&] { return m_pApi->ReqOrderAction(order); });
}

// True means the matching call was made, not that the broker answered or accepted it. False means
// no adapter, an unknown type, missing text or a refused confirmation.
bool CTradeApiProxy::Request(int nType, char* pText) {
  ZELV_ASSERT(m_pApi);
  if (!m_pApi) return false;
  switch (nType) {
    case rtQryOrder: m_pApi->ReqQryOrder(); return true;
    case rtQryTrade: m_pApi->ReqQryTrade(); return true;
    case rtQryExchange: m_pApi->ReqQryExchange(""); return true;
    case rtQryDepthMarketData:
      // This query needs the text as its argument, so null is refused before the adapter is
      // called.
      if (!pText) return false;
      m_pApi->ReqQryDepthMarketData(pText);
      return true;
    case rtSettlementInfoConfirm:
      // Only while the start-up chain waits for the confirmation.
      if (m_pApi->GetConnStatus() != csLoggedIn || m_pApi->GetApiStatus() != tasSettlementInfo) return false;
      m_pApi->ReqSettlementInfoConfirm();
      return true;
    case rtQryInvestorPosition: m_pApi->ReqQryInvestorPosition(""); return true;
    case rtQryInvestorPositionDetail: m_pApi->ReqQryInvestorPositionDetail(""); return true;
    case rtQryInvestorPositionCombineDetail: m_pApi->ReqQryInvestorPositionCombineDetail(""); return true;
    case rtQryNotice: m_pApi->ReqQryNotice(); return true;
    case rtQryTradingAccount: m_pApi->ReqQryTradingAccount(); return true;
    case rtQryInstrument: m_pApi->ReqQryInstrument(""); return true;
    case rtQueryMaxOrderVolume: m_pApi->ReqQueryMaxOrderVolume(); return true;
    case rtQryTradingCode: m_pApi->ReqQryTradingCode(); return true;
    case rtQryBrokerTradingParams: m_pApi->ReqQryBrokerTradingParams(); return true;
    case rtQryInvestor: m_pApi->ReqQryInvestor(); return true;
    case rtQryComplianceParam:
      if (!pText) return false;
      m_pApi->ReqQryComplianceParam(pText);
      return true;
    default: return false;
  }
}

// From here on, each getter has a fixed answer for a missing adapter, so callers can poll before
// CreateApi and after DestoryApi.
ETradeApiStatus CTradeApiProxy::GetApiStatus() { return m_pApi ? m_pApi->GetApiStatus() : tasStopped; }
long CTradeApiProxy::GetLastRequestTime() { return m_pApi ? static_cast<long>(m_pApi->m_tLastRequestTime.load()) : 0; }
int CTradeApiProxy::GetConnStatus() { return m_pApi ? m_pApi->GetConnStatus() : 0; }
// The -1 stands for no provider; DestoryApi likewise treats ids below 0 as having no stored data.
int CTradeApiProxy::GetProviderId() { return m_pApi ? m_pApi->m_nProviderId : -1; }
int CTradeApiProxy::GetMaxHand(int instrumentId, bool bOpen) { return m_pApi ? m_pApi->GetMaxHand(instrumentId, bOpen) : 0; }
bool CTradeApiProxy::QueryNextMargin() { return m_pApi ? m_pApi->QueryNextMargin() : false; }
bool CTradeApiProxy::QueryNextCommission() { return m_pApi ? m_pApi->QueryNextCommission() : false; }
bool CTradeApiProxy::QueryNextRate() { return m_pApi ? m_pApi->QueryNextRate() : false; }

void CTradeApiProxy::AddQueryMargin(std::string instrumentId, int hedgeFlag) {
  if (m_pApi) m_pApi->AddQueryMargin(instrumentId, hedgeFlag);
}
void CTradeApiProxy::AddQueryCommission(std::string instrumentId) {
  if (m_pApi) m_pApi->AddQueryCommission(instrumentId);
}
bool CTradeApiProxy::GetExistOrder(COrder* pOrder, std::vector<COrder>& out) {
  return m_pApi ? m_pApi->GetExistOrder(pOrder, out) : false;
}

// Takes the first row of this provider. The account is left untouched when false is returned.
bool CTradeApiProxy::GetTradingAccount(CTradingAccount& account) {
  if (!m_pApi || !m_pDb) return false;
  memdb::AttachScope attach(*m_pDb);
  memdb::Query<CTradingAccountTable> q;
  q.eq(&CTradingAccountTable::m_nProviderId, m_pApi->m_nProviderId);
  memdb::Cursor<CTradingAccountTable> c(*m_pDb);
  if (c.select(q) == 0) return false;
  account = *c;
  return true;
}

// A negative filter means any, while 0 is a real value. With instrumentId 12 and longShort -1, the
// rows of instrument 12 on both sides are appended.
bool CTradeApiProxy::GetPosition(int instrumentId, int longShort, std::vector<CPosition>& out) {
  if (!m_pApi) return false;
  memdb::Query<CPositionTable> q;
  q.eq(&CPositionTable::m_nProviderId, m_pApi->m_nProviderId);
  if (instrumentId >= 0) q.eq(&CPositionTable::m_nInstrumentId, instrumentId);
  if (longShort >= 0) q.eq(&CPositionTable::m_nLongShort, longShort);
  return Collect(m_pDb, q, out, kAll);
}

bool CTradeApiProxy::GetPositionDetail(int instrumentId, std::vector<CPositionDetail>& out) {
  if (!m_pApi) return false;
  memdb::Query<CPositionDetailTable> q;
  q.eq(&CPositionDetailTable::m_nProviderId, m_pApi->m_nProviderId);
  if (instrumentId >= 0) q.eq(&CPositionDetailTable::m_nInstrumentId, instrumentId);
  return Collect(m_pDb, q, out, kAll);
}

bool CTradeApiProxy::GetCombinePositionDetail() { return false; }

// The instrument and status filters are combined, and each is dropped when negative, so status 0
// selects rows whose status is 0.
bool CTradeApiProxy::GetOrder(int instrumentId, int status, std::vector<COrder>& out) {
  if (!m_pApi) return false;
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, m_pApi->m_nProviderId);
  if (instrumentId >= 0) q.eq(&COrderTable::m_InstrumentId, instrumentId);
  if (status >= 0) q.eq(&COrderTable::m_nStatus, status);
  return Collect(m_pDb, q, out, kAll);
}

bool CTradeApiProxy::GetTrade(int instrumentId, std::vector<CTrade>& out) {
  if (!m_pApi) return false;
  memdb::Query<CTradeTable> q;
  q.eq(&CTradeTable::m_nProviderId, m_pApi->m_nProviderId);
  if (instrumentId >= 0) q.eq(&CTradeTable::m_nInstrumentID, instrumentId);
  return Collect(m_pDb, q, out, kAll);
}

bool CTradeApiProxy::GetNoTradeOrder(int instrumentId, std::vector<COrder>& out) {
  if (!m_pApi) return false;
  memdb::Query<COrderTable> q;
  q.eq(&COrderTable::m_nProviderId, m_pApi->m_nProviderId);
  if (instrumentId >= 0) q.eq(&COrderTable::m_InstrumentId, instrumentId);
  // IsNoTrade is a method of the row and not a column, so it cannot go into the query and is
  // applied to each selected row instead.
  return Collect(m_pDb, q, out, [](const COrderTable& o) { return o.IsNoTrade(); });
}

bool CTradeApiProxy::GetExchange(std::vector<CExchange>& out) {
  if (!m_pApi) return false;
  memdb::Query<CExchangeTable> q;
  q.eq(&CExchangeTable::m_nProviderId, m_pApi->m_nProviderId);
  return Collect(m_pDb, q, out, kAll);
}

// Unlike the other getters, this one appends pointers to objects made with new. The caller owns
// them and must delete them.
bool CTradeApiProxy::GetInstrument(std::string exchangeId, std::vector<CInstrument*>& out, bool bWithRates) {
  if (!m_pApi || !m_pDb) return false;
  memdb::AttachScope attach(*m_pDb);
  memdb::Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_nProviderId, m_pApi->m_nProviderId);
  if (!exchangeId.empty()) q.eq(&CInstrumentTable::m_strExchangeID, exchangeId);
  memdb::Cursor<CInstrumentTable> c(*m_pDb);
  std::size_t before = out.size();
  if (c.select(q) > 0) {
    do {
      auto* inst = new CInstrument(static_cast<const CInstrument&>(*c));
      // Reads further data from the same database, so it has to run while the attachment above is
      // in force.
      if (bWithRates) c->CopyRates(*m_pDb, inst);
      out.push_back(inst);
    } while (c.next());
  }
  return out.size() > before;
}

bool CTradeApiProxy::GetAllInstrument(std::vector<CInstrumentLongCode>& out) {
  if (!m_pApi || !m_pDb) return false;
  memdb::AttachScope attach(*m_pDb);
  memdb::Query<CInstrumentTable> q;
  q.eq(&CInstrumentTable::m_nProviderId, m_pApi->m_nProviderId);
  memdb::Cursor<CInstrumentTable> c(*m_pDb);
  std::size_t before = out.size();
  if (c.select(q) > 0) {
    do {
      // Builds each entry from symbol and exchange only, which avoids copying whole instrument
      // records.
      out.emplace_back(c->m_strSymbol, c->m_strExchangeID);
    } while (c.next());
  }
  return out.size() > before;
}

}  // namespace Zelv::Venuelink

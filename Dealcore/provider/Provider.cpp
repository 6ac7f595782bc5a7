#include "Dealcore/provider/Provider.h"

#include <memory>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/basedata/QueryRate.h"
#include "Dealcore/provider/DefaultProvider.h"

namespace Zelv::Dealcore {

namespace {

// The process-wide counters: connection-provider ids and data-API instance
// numbers, both starting at 0.
std::atomic<int> g_nNextProviderId{0};
std::atomic<int> g_nNextDataApiInstance{0};

}  // namespace

// ---- CProvider ----------------------------------------------------------------

CProvider::CProvider(int clientType)
    : m_nProviderId(-1),
      m_nConnStatus(0),
      m_nClientType(clientType),
      m_nKind(pkPlain),
      m_nRequestId(0),
      m_pConnectionInfo(nullptr) {}

CProvider::CProvider(const CProvider& other)
    : m_nProviderId(other.m_nProviderId),
      m_nConnStatus(other.m_nConnStatus.load()),
      m_nClientType(other.m_nClientType),
      m_nKind(other.m_nKind),
      m_nRequestId(other.m_nRequestId.load()),
      m_pConnectionInfo(other.m_pConnectionInfo) {}

CProvider& CProvider::operator=(const CProvider& other) {
  if (this == &other) return *this;
  m_nProviderId = other.m_nProviderId;
  m_nConnStatus.store(other.m_nConnStatus.load());
  m_nClientType = other.m_nClientType;
  m_nKind = other.m_nKind;
  m_nRequestId.store(other.m_nRequestId.load());
  m_pConnectionInfo = other.m_pConnectionInfo;
  return *this;
}

CProvider::~CProvider() = default;

int CProvider::GetConnStatus() const { return m_nConnStatus.load(); }

int CProvider::GetProviderId() const { return m_nProviderId; }

bool CProvider::IsConnected() const { return GetConnStatus() == csReady; }

bool CProvider::IsConnect() const {
  int status = GetConnStatus();
  return status == csLoggedIn || status == csReady;
}

bool CProvider::IsConnectionProvider() const { return m_nKind == pkTradeProvider || m_nKind == pkMarketDataProvider; }

bool CProvider::operator==(const CConnectionInfo& info) const {
  return m_pConnectionInfo != nullptr && *m_pConnectionInfo == info;
}

// ---- CConnectionProvider --------------------------------------------------------

CConnectionProvider::CConnectionProvider(int clientType) : CProvider(clientType) {
  m_nProviderId = g_nNextProviderId.fetch_add(1);
}

CConnectionProvider::~CConnectionProvider() = default;

void CConnectionProvider::OnDisconnect(CAccountData* /*pAccount*/) {}

int CConnectionProvider::PeekNextProviderId() { return g_nNextProviderId.load(); }

// ---- CTradeProvider -------------------------------------------------------------

CTradeProvider::CTradeProvider(int clientType)
    : CConnectionProvider(clientType),
      m_pCommissionProvider(nullptr),
      m_pSlippageProvider(nullptr),
      m_pMarginProvider(nullptr) {
  m_nKind = pkTradeProvider;
  auto commission = std::make_unique<CDefaultCommissionProvider>(clientType);
  auto slippage = std::make_unique<CDefaultSlippageProvider>(clientType);
  auto margin = std::make_unique<CDefaultMarginProvider>(clientType);
  m_pCommissionProvider = commission.release();
  m_pSlippageProvider = slippage.release();
  m_pMarginProvider = margin.release();
}

CTradeProvider::~CTradeProvider() {
  delete m_pCommissionProvider;
  delete m_pSlippageProvider;
  delete m_pMarginProvider;
}

void CTradeProvider::AddQueryMargin(std::string /*instrumentId*/, int /*hedgeFlag*/) {}

void CTradeProvider::AddQueryCommission(std::string /*instrumentId*/) {}

void CTradeProvider::SetCommissionProvider(CCommissionProvider* pProvider) {
  if (pProvider == m_pCommissionProvider) return;
  delete m_pCommissionProvider;
  m_pCommissionProvider = pProvider;
}

void CTradeProvider::SetSlippageProvider(CSlippageProvider* pProvider) {
  if (pProvider == m_pSlippageProvider) return;
  delete m_pSlippageProvider;
  m_pSlippageProvider = pProvider;
}

bool CTradeProvider::Is2WayProvider() { return m_nKind != pkOneWayTradeProvider; }

bool CTradeProvider::GetTradingAccount(CTradingAccount& /*account*/) { return false; }

bool CTradeProvider::GetPosition(int /*instrumentId*/, int /*direction*/, std::vector<CPosition>& /*out*/) {
  return false;
}

bool CTradeProvider::GetPosition(std::vector<CPosition>& /*out*/) { return false; }

bool CTradeProvider::GetPositionDetail(int /*instrumentId*/, std::vector<CPositionDetail>& /*out*/) { return false; }

bool CTradeProvider::GetPositionDetail(std::vector<CPositionDetail>& /*out*/) { return false; }

bool CTradeProvider::GetOrder(int /*instrumentId*/, int /*status*/, std::vector<COrder>& /*out*/) { return false; }

bool CTradeProvider::GetTrade(int /*instrumentId*/, std::vector<CTrade>& /*out*/) { return false; }

bool CTradeProvider::GetNoTradeOrder(int /*instrumentId*/, std::vector<COrder>& /*out*/) { return false; }

bool CTradeProvider::GetExchange(std::vector<CExchange>& /*out*/) { return false; }

bool CTradeProvider::GetInstrument(std::string /*instrumentId*/, std::vector<CInstrument*>& /*out*/, bool /*bAll*/) {
  return false;
}

bool CTradeProvider::GetAllInstrument(std::vector<CInstrumentLongCode>& /*out*/) { return false; }

// ---- CMarketDataProvider ----------------------------------------------------------

CMarketDataProvider::CMarketDataProvider(int clientType) : CConnectionProvider(clientType) {
  m_nKind = pkMarketDataProvider;
}

CMarketDataProvider::~CMarketDataProvider() = default;

void CMarketDataProvider::Subscribe(CSubscribeInstrument* /*pSet*/) {}

void CMarketDataProvider::UnSubscribe(std::vector<std::string>& /*ids*/) {}

// ---- CDataApi -------------------------------------------------------------------

CDataApi::CDataApi(int clientType)
    : CProvider(clientType),
      m_nInstance(g_nNextDataApiInstance.fetch_add(1)),
      m_nApiType(atNone),
      m_pLogger(nullptr),
      m_pQueryMarginRate(nullptr),
      m_pQueryCommissionRate(nullptr) {
  m_nKind = pkDataApi;
  m_pQueryMarginRate = new CQueryMarginRate(this);
  m_pQueryCommissionRate = new CQueryCommissionRate(this);
}

CDataApi::~CDataApi() {
  delete m_pQueryMarginRate;
  delete m_pQueryCommissionRate;
}

std::string CDataApi::GetKey() { return std::string(); }

int CDataApi::QueryMarginRate(CQueryMarginRateItem* /*pItem*/) { return 0; }

int CDataApi::QueryCommissionRate(CQueryCommissionRateItem* /*pItem*/) { return 0; }

// ---- calculators ----------------------------------------------------------------

CCommissionProvider::CCommissionProvider(int clientType) : CProvider(clientType) { m_nKind = pkCommission; }

CCommissionProvider::~CCommissionProvider() = default;

CMarginProvider::CMarginProvider(int clientType) : CProvider(clientType) { m_nKind = pkMargin; }

CMarginProvider::~CMarginProvider() = default;

CSlippageProvider::CSlippageProvider(int clientType) : CProvider(clientType), m_dSlippage(0) { m_nKind = pkSlippage; }

CSlippageProvider::~CSlippageProvider() = default;

}  // namespace Zelv::Dealcore

/*
 * Keeps the login data of a connection with its broker record, and derives an account's money
 * figures from the stored amounts. CConnectionInfo owns its CBroker through a raw pointer: copies
 * clone it, the broker setters create it when it is null, and the getters accept null. The
 * password characters are overwritten before the field is replaced or destroyed. In
 * CTradingAccount each Calc step stores its result as well as returning it, and later steps read
 * what earlier ones stored, so the order in Calc() matters.
 */
#include "Dealcore/basedata/Account.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "Dealcore/util/Common.h"

namespace Zelv::Dealcore {

namespace {

// Overwrites the characters of a secret before its storage is reused or
// freed; the volatile writes are not optimised away.
void Wipe(std::string& secret) {
  // An empty string has no character to point at; the null pointer is never used because the loop
  // then runs zero times.
  volatile char* p = secret.empty() ? nullptr : &secret[0];
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  // Clearing comes last because the loop takes its length from size().
  secret.clear();
}

}  // namespace

// ---- CBroker ----------------------------------------------------------------

CBroker::~CBroker() = default;

// Brokers are equal by platform type and ID; the name and the front addresses do not count.
bool CBroker::operator==(const CBroker& other) const {
  return m_nPlatformType == other.m_nPlatformType && m_strBrokerID == other.m_strBrokerID;
}

void CBroker::AddTradeFront(std::string address) { m_vecTradeFront.push_back(std::move(address)); }

void CBroker::AddQuoteFront(std::string address) { m_vecQuoteFront.push_back(std::move(address)); }

// ---- CConnectionInfo ----------------------------------------------------------

CConnectionInfo::CConnectionInfo(int platformType) : m_pBroker(new CBroker), m_nSyncConnect(0), m_nDisconnected(0) {
  m_pBroker->m_nPlatformType = platformType;
}

// The copy gets a broker of its own even when the source has none, so the two objects never delete
// the same one. The disconnected state is not inherited: m_nDisconnected starts at 0.
CConnectionInfo::CConnectionInfo(const CConnectionInfo& other)
    : m_strUserID(other.m_strUserID),
      m_strPassword(other.m_strPassword),
      m_strExtra1(other.m_strExtra1),
      m_strExtra2(other.m_strExtra2),
      m_strExtra3(other.m_strExtra3),
      m_pBroker(new CBroker(other.m_pBroker != nullptr ? *other.m_pBroker : CBroker())),
      m_nSyncConnect(other.m_nSyncConnect),
      m_nDisconnected(0) {}

CConnectionInfo& CConnectionInfo::operator=(const CConnectionInfo& other) {
  if (this == &other) return *this;
  // Clone before releasing: this object is unchanged should the copy fail.
  auto broker = std::make_unique<CBroker>(other.m_pBroker != nullptr ? *other.m_pBroker : CBroker());
  m_strUserID = other.m_strUserID;
  // Assigning over the old password could free its buffer with the characters still in it, so they
  // are overwritten first.
  Wipe(m_strPassword);
  m_strPassword = other.m_strPassword;
  m_strExtra1 = other.m_strExtra1;
  m_strExtra2 = other.m_strExtra2;
  m_strExtra3 = other.m_strExtra3;
  // m_nDisconnected is not assigned, so the target keeps its own value.
  m_nSyncConnect = other.m_nSyncConnect;
  delete m_pBroker;
  m_pBroker = broker.release();
  return *this;
}

CConnectionInfo::~CConnectionInfo() {
  Wipe(m_strPassword);
  delete m_pBroker;
}

// The password, the other extras and the connect flags are ignored, so a changed password still
// compares equal.
bool CConnectionInfo::operator==(const CConnectionInfo& other) const {
  if (m_strUserID != other.m_strUserID || m_strExtra2 != other.m_strExtra2) return false;
  // Two missing brokers are equal; a missing one never equals a present one. After this line both
  // may be dereferenced.
  if (m_pBroker == nullptr || other.m_pBroker == nullptr) return m_pBroker == other.m_pBroker;
  return *m_pBroker == *other.m_pBroker;
}

void CConnectionInfo::SetUser(std::string userId, std::string password, std::string extra) {
  m_strUserID = std::move(userId);
  Wipe(m_strPassword);
  // Copied rather than moved, so that the parameter still holds its characters and Wipe can
  // overwrite them; a move could leave them behind in the parameter's storage.
  m_strPassword = password;
  Wipe(password);
  m_strExtra1 = std::move(extra);
}

void CConnectionInfo::SetBrokerInfo(std::string brokerId, std::string brokerName) {
  if (m_pBroker == nullptr) m_pBroker = new CBroker;
  m_pBroker->m_strBrokerID = std::move(brokerId);
  m_pBroker->m_strBrokerName = std::move(brokerName);
}

void CConnectionInfo::SetPlatformType(int platformType) {
  if (m_pBroker == nullptr) m_pBroker = new CBroker;
  m_pBroker->m_nPlatformType = platformType;
}

std::string CConnectionInfo::GetBrokerID() const {
  return m_pBroker != nullptr ? m_pBroker->m_strBrokerID : std::string();
}

void CConnectionInfo::AddTradeFront(std::string address) {
  if (m_pBroker == nullptr) m_pBroker = new CBroker;
  m_pBroker->AddTradeFront(std::move(address));
}

void CConnectionInfo::AddQuoteFront(std::string address) {
  if (m_pBroker == nullptr) m_pBroker = new CBroker;
  m_pBroker->AddQuoteFront(std::move(address));
}

// Broker name "Alpha", broker ID "9" and user "u1" give "Alpha(9)-u1".
std::string CConnectionInfo::GetConnectionInfo() const {
  if (m_pBroker == nullptr) return std::string();
  return m_pBroker->m_strBrokerName + "(" + m_pBroker->m_strBrokerID + ")-" + m_strUserID;
}

// A missing broker is treated as platform type 0 and goes through the same switch, not straight to
// acUnknown.
int CConnectionInfo::GetAccountType() const {
  int type = m_pBroker != nullptr ? m_pBroker->m_nPlatformType : 0;
  switch (type) {
    case ctProxy:
    case ctCtp:
    case ctFemas:
      return acFutures;
    case ctSecurities:
    case ctLts:
      return acSecurities;
    default:
      return acUnknown;
  }
}

// ---- CAccountData -------------------------------------------------------------

CAccountData::CAccountData()
    : m_nProviderId(-1), m_nClientType(0), m_nApiType(0), m_pConnectionInfo(nullptr), m_nApiData(0) {}

CAccountData::~CAccountData() = default;

// ---- CTradingAccount ----------------------------------------------------------

CTradingAccount::CTradingAccount() { Init(); }

CTradingAccount::~CTradingAccount() = default;

// The constructor relies on this to give the amounts their first values. An amount added to the
// class has to be added to the table too, or Init leaves it untouched.
void CTradingAccount::Init() {
  m_nProviderId = -1;
  double* values[] = {&m_dFuturesCloseProfit, &m_dOptionsCloseProfit, &m_dUseCommission, &m_dUseMargin,
                      &m_dPremium,            &m_dCredit,             &m_dDeposit,       &m_dFrozenCash,
                      &m_dFrozenCommission,   &m_dFrozenMargin,       &m_dFrozenPremium, &m_dInterest,
                      &m_dInterestBase,       &m_dMortgage,           &m_dPositionProfit, &m_dFloatProfit,
                      &m_dPreBalance,         &m_dPreCredit,          &m_dPreMortgage,   &m_dWithdraw,
                      &m_dWithdrawQuota,      &m_dOptionsMarketValue, &m_dBalance,       &m_dCloseProfit,
                      &m_dStaticEquity,       &m_dDynamicEquity,      &m_dAvailable,     &m_dRisk};
  for (double* v : values) *v = 0;
}

// With 1000 carried over, 200 deposited, 100 withdrawn, 50 futures close profit, 10 commission and
// 5 premium, the balance is 1145.
double CTradingAccount::CalcBalance() {
  m_dBalance = m_dPreBalance + m_dDeposit - m_dWithdraw + m_dFuturesCloseProfit - m_dUseCommission + m_dPremium;
  return m_dBalance;
}

// With 1000 carried over, previous credit 100, previous mortgage 50, mortgage 80, withdrawal 100
// and deposit 200, the result is 1030.
double CTradingAccount::CalcStaticEquity() {
  m_dStaticEquity = m_dPreBalance - m_dPreCredit - m_dPreMortgage + m_dMortgage - m_dWithdraw + m_dDeposit;
  return m_dStaticEquity;
}

// Starts from the stored m_dStaticEquity, so CalcStaticEquity must have run after the last change
// to its inputs.
double CTradingAccount::CalcDynamicEquity() {
  m_dDynamicEquity = m_dStaticEquity + m_dFuturesCloseProfit + m_dPositionProfit - m_dUseCommission + m_dPremium +
                     m_dOptionsMarketValue;
  return m_dDynamicEquity;
}

// Also builds on the stored static equity. From 1030, with commission 10, used margin 300, premium
// 5, position profit 20, futures close profit 50 and nothing frozen, 795 remains.
double CTradingAccount::CalcAvailable() {
  m_dAvailable = m_dStaticEquity - m_dUseCommission - m_dFrozenCash - m_dUseMargin - m_dFrozenPremium + m_dPremium +
                 m_dPositionProfit + m_dFuturesCloseProfit;
  return m_dAvailable;
}

double CTradingAccount::CalcCloseProfit() {
  m_dCloseProfit = m_dOptionsCloseProfit + m_dFuturesCloseProfit;
  return m_dCloseProfit;
}

// The risk is a percentage of the stored balance: margin 300 on a balance of 1200 gives 25. A zero
// or negative balance gives 0 and is never divided by.
double CTradingAccount::CalcRisk() {
  // A balance so small that the quotient is no number gives no risk either.
  const double risk = m_dBalance > DBL_MIN ? m_dUseMargin / m_dBalance * 100 : 0;
  // A tiny balance can still overflow the division, as 300 / 1e-307 does; the infinity is turned
  // into 0.
  m_dRisk = std::isfinite(risk) ? risk : 0;
  return m_dRisk;
}

// Static equity must precede dynamic equity and available funds, and the balance must precede the
// risk; otherwise those would use figures from the previous run.
void CTradingAccount::Calc() {
  CalcBalance();
  CalcStaticEquity();
  CalcDynamicEquity();
  CalcAvailable();
  CalcCloseProfit();
  CalcRisk();
}

std::string CTradingAccount::ToString() const {
  // Prints the stored figures without recalculating, so Calc() has to run first for them to be
  // current. The close profit shown is the futures part, not the sum in m_dCloseProfit.
  return Zelv::Util::StringFormat("期初权益:%.2f,动态权益:%.2f,持仓盈亏:%.2f,平仓盈亏:%.2f,占用保证金:%.2f",
                                  m_dStaticEquity, m_dDynamicEquity, m_dPositionProfit, m_dFuturesCloseProfit,
                                  m_dUseMargin);
}

// ---- frozen funds ---------------------------------------------------------------

COrderFrozen::~COrderFrozen() = default;

CTotalFrozen::~CTotalFrozen() = default;

}  // namespace Zelv::Dealcore

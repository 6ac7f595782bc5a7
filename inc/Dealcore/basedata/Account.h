// Account connections and money: the broker and its front addresses
// (CBroker), who logs in where (CConnectionInfo), one logged-in connection
// (CAccountData), the account's funds with their derived values
// (CTradingAccount) and the funds frozen by orders (COrderFrozen,
// CTotalFrozen).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Dealcore/basedata/Codes.h"
#include "Dealcore/basedata/DataObject.h"

namespace Zelv::Dealcore {

class CBroker {
 public:
  CBroker() = default;
  CBroker(const CBroker&) = default;
  CBroker& operator=(const CBroker&) = default;
  virtual ~CBroker();

  // Same platform type and broker id.
  bool operator==(const CBroker& other) const;

  void AddTradeFront(std::string address);
  void AddQuoteFront(std::string address);

  int m_nPlatformType = 0;  // EClientType
  std::string m_strBrokerID;
  std::string m_strBrokerName;
  std::vector<std::string> m_vecTradeFront;
  std::vector<std::string> m_vecQuoteFront;
};

// The password is kept for the login only: no text form of this class shows
// it, and its storage is wiped when it is replaced or destroyed.
class CConnectionInfo {
 public:
  explicit CConnectionInfo(int platformType = 0);
  // The texts and the synchronous-connect flag; the copy owns a clone of the
  // source's broker and starts with m_nDisconnected 0.
  CConnectionInfo(const CConnectionInfo& other);
  // The same; m_nDisconnected stays this object's. Self-assignment changes
  // nothing.
  CConnectionInfo& operator=(const CConnectionInfo& other);
  virtual ~CConnectionInfo();

  // Same user id, same second user id (m_strExtra2) and equal brokers; the
  // password does not count.
  bool operator==(const CConnectionInfo& other) const;

  void SetUser(std::string userId, std::string password, std::string extra);
  void SetBrokerInfo(std::string brokerId, std::string brokerName);
  void SetPlatformType(int platformType);
  std::string GetBrokerID() const;
  void AddTradeFront(std::string address);
  void AddQuoteFront(std::string address);
  // "<broker name>(<broker id>)-<user id>"; empty without a broker.
  std::string GetConnectionInfo() const;
  // EAccountType: futures for the platform types 1 to 3, securities for 4
  // and 5, unknown otherwise.
  int GetAccountType() const;

  std::string m_strUserID;
  std::string m_strPassword;
  std::string m_strExtra1;
  std::string m_strExtra2;
  std::string m_strExtra3;
  CBroker* m_pBroker;  // owned, never null
  int m_nSyncConnect;
  int m_nDisconnected;
};

class CAccountData : public CDataObject {
 public:
  CAccountData();
  CAccountData(const CAccountData&) = default;
  CAccountData& operator=(const CAccountData&) = default;
  ~CAccountData() override;

  int m_nProviderId;
  int m_nClientType;  // EClientType
  int m_nApiType;     // EApiType
  std::string m_tradingDay;
  std::string m_strInvestorID;
  std::string m_strUserID;
  std::string m_strBrokerID;
  std::string m_arrExchangeTime[8];
  std::string m_strLogintime;
  CConnectionInfo* m_pConnectionInfo;  // lent
  std::intptr_t m_nApiData;            // the connection's adapter object
};

class CTradingAccount : public CDataObject {
 public:
  CTradingAccount();
  CTradingAccount(const CTradingAccount&) = default;
  CTradingAccount& operator=(const CTradingAccount&) = default;
  ~CTradingAccount() override;

  // No provider and every value 0.
  void Init();

  // Each stores and returns its derived value.
  double CalcBalance();
  double CalcStaticEquity();
  double CalcDynamicEquity();  // from the stored static equity
  double CalcAvailable();      // from the stored static equity
  double CalcCloseProfit();
  double CalcRisk();           // from the stored balance
  // The six derived values in the order balance, static equity, dynamic
  // equity, available, close profit, risk.
  void Calc();

  // "期初权益:%.2f,动态权益:%.2f,持仓盈亏:%.2f,平仓盈亏:%.2f,占用保证金:%.2f".
  std::string ToString() const;

  int m_nProviderId;
  double m_dFuturesCloseProfit;
  double m_dOptionsCloseProfit;
  double m_dUseCommission;
  double m_dUseMargin;
  double m_dPremium;
  double m_dCredit;
  double m_dDeposit;
  double m_dFrozenCash;
  double m_dFrozenCommission;
  double m_dFrozenMargin;
  double m_dFrozenPremium;
  double m_dInterest;
  double m_dInterestBase;
  double m_dMortgage;
  double m_dPositionProfit;
  double m_dFloatProfit;
  double m_dPreBalance;
  double m_dPreCredit;
  double m_dPreMortgage;
  double m_dWithdraw;
  double m_dWithdrawQuota;
  double m_dOptionsMarketValue;
  double m_dBalance;
  double m_dCloseProfit;
  double m_dStaticEquity;
  double m_dDynamicEquity;
  double m_dAvailable;
  double m_dRisk;
};

class COrderFrozen : public CDataObject {
 public:
  COrderFrozen() = default;
  COrderFrozen(const COrderFrozen&) = default;
  COrderFrozen& operator=(const COrderFrozen&) = default;
  ~COrderFrozen() override;

  int m_nProviderId = 0;
  int m_nOrderId = 0;
  double m_dFrozenMargin = 0;
  double m_dFrozenCommission = 0;
  double m_dFrozenPremium = 0;
};

class CTotalFrozen {
 public:
  CTotalFrozen() = default;
  CTotalFrozen(const CTotalFrozen&) = default;
  CTotalFrozen& operator=(const CTotalFrozen&) = default;
  virtual ~CTotalFrozen();

  int m_nProviderId = 0;
  double m_dFrozenMargin = 0;
  double m_dFrozenCommission = 0;
  double m_dFrozenPremium = 0;
  double m_dUseMargin = 0;
  double m_dUseCommission = 0;
  double m_dUsePremium = 0;
};

}  // namespace Zelv::Dealcore

// The registries of providers by provider id: the base registry, the
// trade-provider registry (trade clients and sell-side strategies) and the
// market-data-provider registry.
//
// The registry owns the connection providers it holds (trade and market-data
// clients): removing one disconnects and deletes it. A provider of another
// kind (a sell-side strategy) belongs to its scenario and is only dropped.
//
// The map is guarded: logins and logouts change it on the user-interface
// thread while the message-manager and idle threads read it. Lookups hand out
// plain pointers; a removed provider is deleted only after the idle and the
// message-manager threads have left the turn in which they may have looked it
// up. Call the removing operations without holding a lock those threads take.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Zelv::Dealcore {
class CAccountData;
class CConnectionInfo;
class CMarketDataProvider;
class CProvider;
class CTradeProvider;
}  // namespace Zelv::Dealcore

namespace Zelv::Plotwork {

class CFramework;

class CProviderManager {
 public:
  explicit CProviderManager(CFramework* pFramework);
  CProviderManager(const CProviderManager&) = delete;
  CProviderManager& operator=(const CProviderManager&) = delete;
  // RemoveAllProvider.
  virtual ~CProviderManager();

  // False for null, for a provider without connection information and for
  // an id already registered (the first one stays); else registered, true.
  virtual bool AddProvider(Dealcore::CProvider* pProvider);
  // Nothing for null or an unregistered provider. Otherwise: unregistered,
  // taken out of every strategy session, scenario default and strategy that
  // holds it, and, once the idle and manager threads are outside their
  // current turn, a connection provider is disconnected and deleted (any
  // other provider is left to its owner).
  void RemoveProvider(Dealcore::CProvider* pProvider);
  // Every provider, highest id first, as RemoveProvider; the registry ends
  // empty.
  void RemoveAllProvider();
  // Unregisters without disconnecting or deleting (a client whose connect
  // failed; its caller deletes it). Returns once the idle and manager threads
  // are outside their current turn. False when it was not registered.
  bool UnRegisterProvider(Dealcore::CProvider* pProvider);

  // Null for a negative or unknown id.
  Dealcore::CProvider* GetProvider(int nId) const;
  int GetProviderSize() const;
  bool Contains(const Dealcore::CProvider* pProvider) const;
  // The registered providers in ascending id order (a snapshot).
  std::vector<Dealcore::CProvider*> GetProviders() const;

 protected:
  // Registers under the lock; false for null or an id already taken.
  bool Register(Dealcore::CProvider* pProvider);
  // Takes the provider out of the sessions, scenarios and strategies, waits
  // for the idle and manager threads' turns, then disconnects and deletes it
  // when it is a connection provider.
  void Retire(Dealcore::CProvider* pProvider);

  CFramework* m_pFramework;  // lent
  mutable std::mutex m_lock;
  std::map<int, Dealcore::CProvider*> m_mapProvider;  // guarded by m_lock
};

class CTradeProviderManager : public CProviderManager {
 public:
  explicit CTradeProviderManager(CFramework* pFramework);
  ~CTradeProviderManager() override;

  // False for null, a provider without connection information or an id
  // already registered.
  bool AddProvider(Dealcore::CProvider* pProvider) override;

  // Null for a negative or unknown id, or a provider that is not a trade
  // provider.
  Dealcore::CTradeProvider* GetProviderByID(int nId) const;
  // The first connected (status 4) trade provider in ascending id order.
  Dealcore::CTradeProvider* GetFirstProvider() const;
  // Clears the vector; then every connected trade provider in ascending id
  // order (with bOnlyTrading, only those that can trade both ways).
  void GetTradingProvider(std::vector<Dealcore::CTradeProvider*>& out, bool bOnlyTrading) const;
  // Null for an empty user id; the first connected trade provider whose
  // connection's user id matches and, for a non-empty broker id, whose
  // broker id matches too.
  Dealcore::CTradeProvider* GetProviderByAccount(const std::string& userId, const std::string& brokerId) const;
  // Every registered trade provider in ascending id order (a snapshot).
  std::vector<Dealcore::CTradeProvider*> GetTradeProviders() const;
};

class CMarketDataProviderManager : public CProviderManager {
 public:
  explicit CMarketDataProviderManager(CFramework* pFramework);
  ~CMarketDataProviderManager() override;

  // The first provider whose connection information equals the given one;
  // null for null or none.
  Dealcore::CMarketDataProvider* GetMarketDataProvider(Dealcore::CConnectionInfo* pInfo) const;
  // Appends every registered market-data provider (not cleared first).
  void GetMarketDataProvider(std::vector<Dealcore::CMarketDataProvider*>& out) const;
  // The first connected (status 4) market-data provider.
  Dealcore::CMarketDataProvider* GetFirstProvider() const;
  // The first connected market-data provider whose broker has that platform
  // type.
  Dealcore::CMarketDataProvider* GetProviderByType(int nType) const;
  // Null for a negative or unknown id or a provider that is not a
  // market-data provider.
  Dealcore::CMarketDataProvider* GetProviderById(int nId) const;
  // The provider of the record's m_nProviderId, when there is one, gets
  // OnDisconnect with the record.
  void OnFrontDisconnected(Dealcore::CAccountData* pAccount);
};

}  // namespace Zelv::Plotwork

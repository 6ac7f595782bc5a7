// The subscription manager: per market-data provider id, the instruments the
// framework asked that provider to stream; every subscribe goes on to the
// provider while it is connected, and a provider's whole set goes out again
// at each market-data login. It also keeps pre-subscriptions: instrument sets
// recorded under an id (a strategy's) for a strategy without a market-data
// provider yet.
//
// The sets are guarded; providers are called with no lock held, with a copy
// of what they are to subscribe.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Zelv::Dealcore {
class CInstrument;
class CInstrumentLongCode;
class CMarketDataProvider;
class CSubscribeInstrument;
}  // namespace Zelv::Dealcore

namespace Zelv::Plotwork {

class CFramework;

class CSubscriptionManager {
 public:
  explicit CSubscriptionManager(CFramework* pFramework);
  CSubscriptionManager(const CSubscriptionManager&) = delete;
  CSubscriptionManager& operator=(const CSubscriptionManager&) = delete;
  virtual ~CSubscriptionManager();  // Clear

  // Frees every set of both maps.
  void Clear();

  // Every operation answers false (or null) for a negative id, a null
  // instrument or set, or an invalid code, and then changes nothing.

  // The provider's set (owned by the manager; valid until the set is
  // dropped) or null.
  Dealcore::CSubscribeInstrument* GetSubscribeMarketData(int nProviderId);
  // A copy of the provider's set; false when there is none.
  bool GetSubscribeMarketData(int nProviderId, Dealcore::CSubscribeInstrument& out);
  // The provider's set lists the instrument under that exchange.
  bool Contains(int nProviderId, Dealcore::CInstrumentLongCode& code);

  // Record the instrument(s) in the provider's set, then, while the provider
  // is connected: Subscribe with the instrument / the whole set / the given
  // set.
  bool AddSubscribe(int nProviderId, Dealcore::CInstrument* pInstrument);
  bool AddSubscribe(int nProviderId, Dealcore::CInstrumentLongCode& code);
  bool AddSubscribe(int nProviderId, Dealcore::CSubscribeInstrument* pSubscribe);

  // Record in the pre-subscription set of the id.
  bool AddPreSubscribe(int nId, Dealcore::CInstrument* pInstrument);
  bool AddPreSubscribe(int nId, Dealcore::CInstrumentLongCode& code);
  bool AddPreSubscribe(int nId, Dealcore::CSubscribeInstrument* pSubscribe);
  // A copy of the pre-subscription set of the id; false when there is none.
  bool GetPreSubscribe(int nId, Dealcore::CSubscribeInstrument& out);

  // AddSubscribe with the provider's id and the set (both non-null).
  void OnPreSubScribe(Dealcore::CMarketDataProvider* pProvider, Dealcore::CSubscribeInstrument* pSubscribe);
  // While the provider is connected, Subscribe with the given set; the
  // stored sets do not change.
  void OnSubscribe(int nProviderId, Dealcore::CSubscribeInstrument* pSubscribe);
  void OnUnSubscribe(int nProviderId, std::vector<std::string>& ids);  // nothing

  // Removes the instrument from the provider's set; while the provider is
  // connected, UnSubscribe with its symbol. True.
  bool UnSubscribe(int nProviderId, Dealcore::CInstrument* pInstrument);
  bool UnSubscribe(int nProviderId, Dealcore::CInstrumentLongCode& code);
  // Drops the provider's whole set: false without a set; with bTell, the
  // provider (when connected) is asked to unsubscribe its instruments, and
  // the answer is whether it was; without, true.
  bool UnSubscribe(int nProviderId, bool bTell);

  // A market-data login (message 50): the provider's whole set again, when
  // it has one and is connected.
  void OnConnected(int nProviderId);
  // UnSubscribe (id, false).
  void OnDisconnected(int nProviderId);

 private:
  // The connected market-data provider of the id, or null.
  Dealcore::CMarketDataProvider* ConnectedProvider(int nProviderId) const;
  // The stored set of the id in the map, created empty when missing.
  static Dealcore::CSubscribeInstrument* SetOf(std::map<int, Dealcore::CSubscribeInstrument*>& map, int nId);

  CFramework* m_pFramework;  // lent
  mutable std::mutex m_lock;
  std::map<int, Dealcore::CSubscribeInstrument*> m_mapSubscribe;     // owned; guarded
  std::map<int, Dealcore::CSubscribeInstrument*> m_mapPreSubscribe;  // owned; guarded
};

}  // namespace Zelv::Plotwork

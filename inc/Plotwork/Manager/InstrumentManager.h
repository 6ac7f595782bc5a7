// The framework's cache of instrument records: by id and by provider and
// symbol, loaded from the trading database on a miss and kept until the
// framework clears. It also creates and holds spread instruments and keeps
// bar requests until their provider has its instruments.
//
// The caches are guarded: lookups come from the message-manager thread and
// from threads that send orders. No lock is held while a message is
// dispatched.
#pragma once
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Zelv::Util {
class CMsg;
}
namespace Zelv::Dealcore {
class CAccountData;
class CInstrument;
class CInstrumentClass;
class CTradeProvider;
}

namespace Zelv::Plotwork {

class CFramework;
class CSpreadInstrument;

class CInstrumentManager {
 public:
  // A bar request waiting for its provider's instruments.
  struct CBarItem {
    Dealcore::CTradeProvider* m_pProvider = nullptr;  // lent
    std::string m_strSymbol;
    std::string m_strExchangeId;
    short m_nBarType = 0;
    short m_nBarSize = 0;
  };

  explicit CInstrumentManager(CFramework* pFramework);
  CInstrumentManager(const CInstrumentManager&) = delete;
  CInstrumentManager& operator=(const CInstrumentManager&) = delete;
  virtual ~CInstrumentManager();  // RemoveAllBarItem, RemoveAllInstrument

  // Null for a negative id; the held instrument, else one loaded from the
  // database and kept. A spread row of the database is not loaded as a plain
  // instrument.
  Dealcore::CInstrument* GetInstrumentById(int id);
  // Null for an empty symbol. A provider id of 0 or more searches that
  // provider's symbols; a negative one searches every provider's symbols and
  // then the held spreads. The database is read only on a miss.
  Dealcore::CInstrument* GetInstrumentBySymbol(int providerId, const std::string& symbol);
  // A copy from the database into the caller's record; the cache is not used.
  bool GetInstrument(int providerId, Dealcore::CInstrument& out, const std::string& symbol,
                     const std::string& exchangeId);
  bool GetInstrumentClass(int providerId, std::vector<Dealcore::CInstrumentClass>& classes);
  // Writes the instrument to the database and holds it (owned from a true
  // answer on), then message 76 (75 for a spread, which must be a
  // CSpreadInstrument) synchronously. A spread already held answers true.
  bool AddInstrument(Dealcore::CInstrument* pInstrument);
  void AddSymbolToMap(Dealcore::CInstrument* pInstrument);
  void DeteteSymbolMap(Dealcore::CInstrument* pInstrument);
  // Hands a plain instrument back to the caller (no longer held); a spread
  // stays.
  void DeteteInstrument(Dealcore::CInstrument* pInstrument);
  void RemoveAllInstrument();
  void Clear();

  // Bars of an instrument: the builder is requested from the message
  // manager (CMsgManager::RequestBar: from a thread other than the manager
  // thread the request is queued to it). With a provider that is not yet
  // connected the request waits for the provider's instrument list.
  bool AddBar(Dealcore::CInstrument* pInstrument, short type, short size);
  bool AddBar(Dealcore::CTradeProvider* pProvider, const std::string& symbol, const std::string& exchangeId,
              short type, short size);
  bool AddBarItem(Dealcore::CTradeProvider* pProvider, const std::string& symbol, const std::string& exchangeId,
                  short type, short size);
  void RemoveAllBarItem();
  // Message 31: the pending bar requests of that provider are tried.
  void OnInstrumentEnd(int providerId);
  void OnInstrumentBegin(int) {}
  void OnTradeDisconnected(Dealcore::CAccountData*) {}
  void OnInstrument(Util::CMsg*) {}

  // A held spread with that symbol, main leg and side, or null.
  CSpreadInstrument* GetSpreadInstrument(const std::string& symbol, int mainLeg, int side);
  // The held spread, else (with bCreate) a new one whose legs are the parts
  // of the symbol between "-"; null when a part names no instrument.
  CSpreadInstrument* GetSpreadInstrument(int providerId, const std::string& symbol, int mainLeg, int side,
                                         bool bCreate);
  // A held spread with that symbol (any main leg and side), or null.
  CSpreadInstrument* GetSpreadInstrumentByName(const std::string& symbol);

  int GetInstrumentCount() const;
  int GetBarItemCount() const;

  CFramework* m_pFramework;  // lent

 private:
  // With the lock held.
  Dealcore::CInstrument* FindBySymbolLocked(int providerId, const std::string& symbol) const;
  void AddSymbolToMapLocked(Dealcore::CInstrument* pInstrument);
  void HoldLocked(Dealcore::CInstrument* pInstrument);
  // Holds a record just loaded from the database, unless another thread
  // brought in the same id meanwhile (then the record is freed and the held
  // one answered).
  Dealcore::CInstrument* HoldLoaded(Dealcore::CInstrument* pLoaded);
  void DispatchAdded(int type, Dealcore::CInstrument* pInstrument);
  // Takes a spread out of the manager again (its creation failed).
  void Withdraw(Dealcore::CInstrument* pInstrument);

  mutable std::mutex m_mutex;
  std::vector<CBarItem*> m_arrBarItem;                                   // owned
  std::map<int, Dealcore::CInstrument*> m_mapInstrument;                 // index
  std::map<int, std::map<std::string, Dealcore::CInstrument*>> m_mapSymbol;  // index
  std::list<Dealcore::CInstrument*> m_lstInstrument;                     // owned
};

}  // namespace Zelv::Plotwork

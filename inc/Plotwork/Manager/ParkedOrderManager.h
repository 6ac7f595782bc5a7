// Orders held back locally: parked orders of every type and, among them, the
// local conditional orders, which are sent as soon as the latest quote of
// their instrument meets their price condition.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Dealcore/basedata/ParkedOrder.h"

namespace Zelv::Dealcore {
class COrder;
class CTradeProvider;
}

namespace Zelv::Plotwork {

class CFramework;

// The framework facade adds orders from the user-interface side while the
// message-manager thread refreshes the local orders on every tick: the two
// vectors are guarded, and no lock is held while an order is sent. Every
// change (an order added, sent, out of the watch or deleted) is announced
// on the changing thread, after the lock is released, by message 87
// (mtParkedOrderChanged) through the framework's message buffer; the
// destructor announces nothing.
class CParkedOrderManager {
 public:
  explicit CParkedOrderManager(CFramework* pFramework);
  CParkedOrderManager(const CParkedOrderManager&) = delete;
  CParkedOrderManager& operator=(const CParkedOrderManager&) = delete;
  virtual ~CParkedOrderManager();  // DeleteAllOrder

  // False for a null order, a negative provider id, or type 3 without a
  // condition; otherwise a parked order made from the order (which stays the
  // caller's) is added; true.
  bool AddNewParkedOrder(Dealcore::COrder* pOrder, int nType, int, Dealcore::COrderCondition* pCondition);
  // Takes a parked order without an id: it gets the next id and is owned by
  // the manager; a type-3 order also waits for its condition. False (and the
  // order stays the caller's) for a null order or one that has an id.
  bool AddParkedOrder(Dealcore::CParkedOrder* pOrder);
  // Sends one of the manager's parked orders through the order manager;
  // true when the order manager took it (the parked order is then '2').
  bool SendOrder(Dealcore::CParkedOrder* pOrder, Dealcore::CTradeProvider* pProvider);
  // Sends the waiting local orders whose condition the latest quote meets;
  // called on every tick, after the quote manager took the tick.
  void RefreshLocal();
  // Copies of the waiting local orders of the instrument whose status is '1'.
  void GetLocalConditionOrder(int nInstrumentId, std::vector<Dealcore::CParkedOrder>& orders);
  // Copies selected by 0 all, 1 without a condition flag, 2 with it, 3 sent;
  // then only the provider's (id >= 0) and the instrument's (id >= 0).
  void GetParkedOrderByType(int nSelection, std::vector<Dealcore::CParkedOrder>& orders, int nProviderId,
                            int nInstrumentId);
  // The condition text; empty for null or a negative instrument id.
  std::string GetString(Dealcore::CParkedOrder* pOrder);
  // Removes (and frees) the manager's parked order equal to this one.
  bool DeleteOrder(Dealcore::CParkedOrder* pOrder);
  // Removes (and frees) the waiting local buy ('0') or sell ('1') orders of
  // the instrument.
  bool DeleteOrder(int nInstrumentId, bool bBuy);
  bool DeleteAllSendedParkedOrder();
  void DeleteAllOrder();
  void NotifyToParent() {}

  int GetParkedOrderCount();
  int GetLocalOrderCount();

  Dealcore::COrderCondition m_condition;
  bool m_bReplaceExisting = true;
  int32_t m_nNextParkedId = 0;  // interlocked
  CFramework* m_pFramework;     // lent
  std::vector<Dealcore::CParkedOrder*> m_arrParkedOrder;  // owned
  std::vector<Dealcore::CParkedOrder*> m_arrLocalOrder;   // lent from m_arrParkedOrder

 private:
  void Changed();
  std::recursive_mutex m_mutex;
};

}  // namespace Zelv::Plotwork

// The framework's one road to the brokers for orders: it numbers an order,
// tells the framework it is being sent (53), checks and adjusts it to its
// instrument and exchange, wraps it in an execution command (68), raises
// pending-new (54) and hands the command to the order's trade provider. It
// also cancels and replaces orders, turns execution reports into order
// events (55-63) and builds order lists (close, reverse, lock).
//
// Ownership: an order handed to Send stays the caller's when Send answers
// false and becomes the manager's when it answers true; a kept order lives
// until the manager is destroyed. The parts of an automatic open/close split
// are the manager's from the start.
//
// Threads: the containers are guarded by one mutex, never held across a
// dispatch, a log line or a provider call, so manual orders may be sent and
// cancelled from another thread while the message-manager thread handles
// execution reports. Messages 53, 68 and 54 are dispatched on the sending
// thread before Send returns, in that order.
#pragma once
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Zelv::Util {
class CMsg;
}
namespace Zelv::Dealcore {
class CAccountData;
class CExecutionReport;
class CInstrument;
class COrder;
class CPosition;
class CReplaceOrder;
class CTradeProvider;
class ReplaceOrderMethod;
}

namespace Zelv::Plotwork {

class CFramework;

class COrderManager {
 public:
  explicit COrderManager(CFramework* pFramework);
  COrderManager(const COrderManager&) = delete;
  COrderManager& operator=(const COrderManager&) = delete;
  // Frees the pending replacements, the kept execution commands and the
  // owned orders, in that order.
  virtual ~COrderManager();

  // --- send road --------------------------------------------------------------

  // The one entrance for orders. bReplaceExisting goes to the command (the
  // trade client replaces an untraded order of the same key instead of
  // inserting); bKeep keeps the order in the registry after sending.
  bool Send(Dealcore::COrder* pOrder, bool bReplaceExisting, bool bKeep);
  // As above; on a false answer bFailureReported tells whether the manager
  // already raised order-failed (62) for the order (the provider refused it).
  bool Send(Dealcore::COrder* pOrder, bool bReplaceExisting, bool bKeep, bool& bFailureReported);
  // The closable-quantity check of closing market orders, then CheckOrder.
  bool FixOrder(Dealcore::COrder* pOrder, Dealcore::CInstrument* pInstrument);
  // Adjusts the order to its instrument and exchange: exchange id, market
  // orders, the tick grid, close-today.
  bool CheckOrder(Dealcore::COrder* pOrder, Dealcore::CInstrument* pInstrument);
  bool CanMarketOrder(Dealcore::COrder* pOrder);
  // Whether a close-today stays one: the exchange of the order's instrument
  // record in the trading database keeps today's lots apart (SHFE, INE).
  bool CanCloseToday(Dealcore::COrder* pOrder);
  int GetClosePosition(Dealcore::COrder* pOrder);
  int GetForzenQty(int instrumentId, int side, int hedgeFlag);
  // The price with the instrument's decimals; empty for a negative id or an
  // unknown instrument.
  std::string FormatOrderPrice(int instrumentId, double price, Dealcore::CInstrument* pInstrument);
  // Gives an order without an id the next id; an order with one is logged.
  void RegisterOrder(Dealcore::COrder* pOrder);
  // Forgets the id index and the cancel set; no order is freed and the ids
  // keep counting (restarted ids would collide with live keys).
  void Clear();
  void Save() {}

  // The tick-grid rule: p stays when it lies on the grid of t (within 1e-6
  // of a tick) or when t is not a positive finite number or |p / t| >= 2^52;
  // otherwise the grid price below p in magnitude (truncated toward zero).
  // bOnGrid tells which.
  static double GridPrice(double price, double tick, bool& bOnGrid);
  // The key of an order in the cancel set: its id when it has one, else its
  // broker key.
  static std::string CancelKey(const Dealcore::COrder& order);

  // --- cancel, replace, execution reports -----------------------------------

  bool Cancel(Dealcore::COrder* pOrder);
  // Cancels every untraded order of the strategy (-1: of every strategy);
  // answers how many cancels were sent.
  int CancelAll(int strategyId);
  void CancelOrder(int strategyId, const std::string& exchangeId, const std::string& instrumentId);
  void GetNoTradeOrders(int providerId, const std::string& instrumentId, const std::string& exchangeId,
                        int strategyId, std::vector<Dealcore::COrder>& orders);
  void GetNoTradeOrderByDirect(int, int, std::vector<Dealcore::COrder>&) {}
  bool GetExistingOrder(Dealcore::COrder* pOrder, std::vector<Dealcore::COrder>& orders);
  // Cancels the order and sends the replacement (or the database's priced
  // copy) once the cancel is confirmed. bFlag false marks the replacement's
  // action type 2.
  bool ReplaceOrder(Dealcore::COrder* pOrder, Dealcore::COrder* pReplacement, Dealcore::ReplaceOrderMethod* pMethod,
                    bool bFlag);
  // Completes the pending replacement of a canceled order (65, then 66 and
  // the new order).
  bool ProcessReplaceOrder(Dealcore::COrder* pOrder);
  // The pending replacement of a canceled order (stays pending), or null.
  Dealcore::CReplaceOrder* GetReplaceOrder(Dealcore::COrder* pOrder);
  void RemoveProviderReplaceOrder(int providerId);
  void RemoveAllReplaceOrder();
  void OnTradeDisconnected(Dealcore::CAccountData* pAccount);
  // One report into the kept order and the order events (held while the
  // report is handled).
  void ProcessExecutionReport(Dealcore::CExecutionReport* pReport);
  // The broker refused an insert (message 48): the kept order of the
  // record's id ends at the record's final status with its error (out of
  // the cancel set, its pending replacement dropped). Answers the order the
  // strategy is told about (the kept order, else the record) in pOrder, and
  // false when the kept order had already ended (nothing to tell again).
  bool OnOrderInsertRejected(Dealcore::COrder* pRejected, Dealcore::COrder*& pOrder);

  // --- order lists (the orders built belong to the caller) ------------------

  void CreateOrderList(int strategyId, double price, int side, bool bAutomatic, int openClose, int qty,
                       Dealcore::CInstrument* pInstrument, bool, int hedgeFlag, int, int priceType,
                       std::vector<int>& providers, std::vector<Dealcore::COrder*>& orders);
  bool CreateOrder(std::vector<Dealcore::COrder*>& orders, int providerId, const std::string& instrumentId,
                   const std::string& exchangeId, double price, int side, int qty, int hedgeFlag, int openClose,
                   bool bAutomatic, int priceType, const std::string& direction, int strategyId, int portfolioId,
                   double unused1, double unused2);
  // 0 when there is no price.
  double GetOrderPrice(int instrumentId, bool bBuy, bool bOver, int ticks, Dealcore::CInstrument* pInstrument);
  bool CreateCloseOrder(Dealcore::CPosition* pPosition, bool bOver, int ticks, double fraction,
                        std::vector<Dealcore::COrder*>& orders, Dealcore::CInstrument* pInstrument);
  bool CreateReverseOrder(Dealcore::CPosition* pPosition, bool bOver, int openTicks, int closeTicks,
                          std::vector<Dealcore::COrder*>& orders, Dealcore::CInstrument* pInstrument);
  Dealcore::COrder* CreateLockOrder(Dealcore::CPosition* pPosition, bool bOver, int ticks,
                                    Dealcore::CInstrument* pInstrument);

  // --- inspection -----------------------------------------------------------

  int GetNextOrderId() const { return m_nNextOrderId.load(); }
  int GetKeptOrderCount() const;
  int GetCommandCount() const;
  bool IsCancelPending(const Dealcore::COrder& order) const;
  int GetReplaceOrderCount(int providerId) const;

  CFramework* m_pFramework;  // lent

 private:
  // bPart: the order is a part of an automatic split (the manager's).
  // pReported (may be null) is set when 62 was raised for a refusal.
  bool SendOrder(Dealcore::CTradeProvider* pProvider, Dealcore::COrder* pOrder, bool bReplaceExisting, bool bKeep,
                 bool* pReported = nullptr);
  Dealcore::CTradeProvider* FindProvider(int providerId) const;
  void DispatchOrderMsg(int type, Dealcore::COrder* pOrder);
  // The kept order with that id (with the lock held), or null.
  Dealcore::COrder* KeptLocked(int id) const;
  void ForgetLocked(Dealcore::COrder* pOrder);
  // Takes out the pending replacements of an order that ended.
  void DropReplacementsLocked(const Dealcore::COrder& order, std::vector<Dealcore::CReplaceOrder*>& dropped);

  std::atomic<int> m_nNextOrderId{0};
  mutable std::mutex m_mutex;  // guards everything below
  std::list<Dealcore::COrder*> m_lstInputOrder;  // owned
  std::map<int, Dealcore::COrder*> m_mapOrder;   // index of the kept orders
  std::list<Util::CMsg*> m_lstExecutionMessage;  // owned (68)
  std::map<int, std::vector<Dealcore::CReplaceOrder*>> m_mapReplaceOrder;  // owned
  std::set<std::string> m_setCancelOrder;  // CancelKey of orders whose cancel is in flight
};

}  // namespace Zelv::Plotwork

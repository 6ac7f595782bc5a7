// The framework's trade provider for one broker account: the trade client.
// It works over one trade-API proxy, which owns the broker adapter; the
// adapter's results reach the framework through the client's result queue,
// registered in the bus's trade pipe.
#pragma once
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Dealcore/provider/Provider.h"

namespace Zelv::Util {
class CMsgQueue;
}
namespace Zelv::Venuelink {
class CTradeApiProxy;
}

namespace Zelv::Plotwork {

class CFramework;

class CDurozEvovar : public Dealcore::CTradeProvider {
 public:
  // How long a synchronous connect waits for the account to become ready.
  static constexpr int kSyncConnectTimeoutMs = 60000;

  // The provider's type is the client type (1 the maker's proxy, 2 CTP,
  // 3 Femas, 5 LTS securities); creates the proxy; no result queue yet.
  CDurozEvovar(CFramework* pFramework, int clientType);
  CDurozEvovar(const CDurozEvovar&) = delete;
  CDurozEvovar& operator=(const CDurozEvovar&) = delete;
  // Disconnects when still connected; deletes the result queue, the proxy
  // (and with it the adapter) and the connection information.
  ~CDurozEvovar() override;

  // CTradeProvider
  bool Send(Dealcore::CExecutionCommond* pCommond) override;
  bool Replace(Dealcore::COrder* pOld, Dealcore::COrder* pNew, Dealcore::ReplaceOrderMethod* pMethod) override;
  int GetMaxHand(int instrumentId, bool bOpen) override;
  bool Request(int nType, char* pData) override;
  void AddQueryMargin(std::string instrumentId, int hedgeFlag) override;
  void AddQueryCommission(std::string instrumentId) override;
  bool GetTradingAccount(Dealcore::CTradingAccount& account) override;
  bool GetPosition(int instrumentId, int direction, std::vector<Dealcore::CPosition>& out) override;
  bool GetPosition(std::vector<Dealcore::CPosition>& out) override;
  bool GetPositionDetail(int instrumentId, std::vector<Dealcore::CPositionDetail>& out) override;
  bool GetPositionDetail(std::vector<Dealcore::CPositionDetail>& out) override;
  bool GetOrder(int instrumentId, int status, std::vector<Dealcore::COrder>& out) override;
  bool GetTrade(int instrumentId, std::vector<Dealcore::CTrade>& out) override;
  bool GetNoTradeOrder(int instrumentId, std::vector<Dealcore::COrder>& out) override;
  bool GetExchange(std::vector<Dealcore::CExchange>& out) override;
  bool GetInstrument(std::string exchangeId, std::vector<Dealcore::CInstrument*>& out, bool bWithRates) override;
  bool GetAllInstrument(std::vector<Dealcore::CInstrumentLongCode>& out) override;
  // One pending rate query to the adapter, those of instruments with lots
  // or working orders first (CTradeApi::QueryNextRate); false when nothing
  // was sent.
  virtual bool QueryNextRate();

  // CConnectionProvider
  // The adapter's connection status (0 without adapter).
  int GetConnStatus() const override;
  // Takes ownership of the connection information. 0 at once when already
  // logged in (status 3 or 4) or while the proxy has an adapter (start-up,
  // vendor reconnection). Otherwise: result queue (created and registered
  // once), registration in the trade-provider registry, adapter creation.
  // With the synchronous-connect flag, waits until the account is ready
  // (status 4), the login fails (API status -2) or the timeout passes.
  // 0 on success; -1 for null information or a failed connect, after which
  // the client is disconnected and no longer registered (the caller deletes
  // it).
  int Connect(Dealcore::CConnectionInfo* pInfo) override;
  // Destroys the adapter; the result queue leaves the trade pipe, its
  // undelivered messages are freed, and it is deleted.
  void DisConnect() override;

  // The proxy exists and its adapter reports API status 14 (idle and ready).
  bool IsWorking() const;
  // The adapter's last request time in seconds; 0 without an adapter.
  long GetLastRequestTime() const;
  // The adapter's API status; -1 without an adapter.
  int GetApiStatus() const;
  bool HasApi() const;

  Venuelink::CTradeApiProxy* GetTradeApiProxy() const { return m_pTradeApiProxy; }
  Util::CMsgQueue* GetMsgQueue() const;

  // The synchronous connect's wait (for tests); answers the previous value.
  static int SetSyncConnectTimeoutMs(int ms);

  Venuelink::CTradeApiProxy* m_pTradeApiProxy;  // owned
  Util::CMsgQueue* m_pMsgQueue;                 // owned; guarded by m_apiLock
  CFramework* m_pFramework;                     // lent

 private:
  // Ends the synchronous connect's wait: true once ready, false at a login
  // failure, a lost adapter or the timeout.
  bool WaitConnected();
  // The part of DisConnect under the exclusive lock.
  void DisConnectLocked();

  // Adapter creation and destruction exclusive; every use of the adapter
  // shared (the idle thread's queries, orders from the manager thread).
  mutable std::shared_mutex m_apiLock;
  std::mutex m_connectLock;  // one Connect or DisConnect at a time
};

}  // namespace Zelv::Plotwork

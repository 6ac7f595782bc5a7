// The framework's market-data provider for one broker login: the
// market-data client. It works over one or more market-data proxies, each
// holding one adapter created on an adapter thread of its own, and opens a
// further adapter whenever the last one holds the most subscriptions an
// adapter takes. Every adapter pushes onto the client's one market-data
// queue, registered in the bus's market-data pipe.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dealcore/basedata/SubscribeInstrument.h"
#include "Dealcore/provider/Provider.h"

namespace Zelv::Util {
class CMsgQueue;
}
namespace Zelv::Venuelink {
class CMarketDataApiProxy;
}

namespace Zelv::Plotwork {

class CFramework;
class CMarketDataClient;

// One adapter and the thread it was created on. The thread creates the
// adapter and then stays parked until the client disconnects. Not copyable.
class CMarketDataApiThread {
 public:
  CMarketDataApiThread();  // creates the proxy; no thread yet
  CMarketDataApiThread(const CMarketDataApiThread&) = delete;
  CMarketDataApiThread& operator=(const CMarketDataApiThread&) = delete;
  // Stops and joins a thread still running; deletes the proxy.
  virtual ~CMarketDataApiThread();

  // The proxy reports status 4.
  bool IsConnected() const;
  // 0 while the thread has not created the adapter yet, 1 created, -1 the
  // proxy's CreateApi failed.
  int GetCreateResult() const;
  // Why the proxy's CreateApi failed (empty when it did not, or said nothing).
  std::string GetCreateError() const;
  // Waits (with a predicate) until the thread's CreateApi has returned;
  // at once when there is no thread.
  void WaitCreated();
  // Lets the parked thread end and joins it.
  void StopAndJoin();

  std::mutex m_mutex;
  std::thread* m_pThread = nullptr;  // owned
  std::condition_variable m_cond;
  Venuelink::CMarketDataApiProxy* m_pDataApiProxy;  // owned

 private:
  friend class CMarketDataClient;
  bool m_bStop = false;     // guarded by m_mutex: the thread may end
  int m_nCreated = 0;       // guarded by m_mutex: see GetCreateResult
  std::string m_strCreateError;  // guarded by m_mutex: see GetCreateError
  // The instruments handed to this adapter; guarded by the client's lock.
  Dealcore::CSubscribeInstrument m_held;
};

class CMarketDataClient : public Dealcore::CMarketDataProvider {
 public:
  // How long a synchronous connect waits for the first adapter's login.
  static constexpr int kSyncConnectTimeoutMs = 60000;

  // Room for 2000 instruments per adapter, no queue, no adapter thread.
  CMarketDataClient(CFramework* pFramework, int clientType);
  CMarketDataClient(const CMarketDataClient&) = delete;
  CMarketDataClient& operator=(const CMarketDataClient&) = delete;
  // Disconnects when still connected; deletes the queue (and its undelivered
  // messages) and the connection information.
  ~CMarketDataClient() override;

  // Instruments an adapter already holds are handed to that adapter again
  // and use no room; the others fill the last adapter and open new ones, so
  // no adapter holds more than m_nMaxSubscribe and no instrument is held by
  // two adapters. The set must not be null ("pSubscribe").
  void Subscribe(Dealcore::CSubscribeInstrument* pSubscribe) override;
  void Subscribe(Dealcore::CInstrumentLongCode& code) override;
  // Nothing for null.
  void Subscribe(Dealcore::CInstrument* pInstrument) override;
  // Both do nothing.
  void UnSubscribe(std::vector<std::string>& ids) override;
  void UnSubscribe(std::string id) override;

  // 1 without adapter; 4 when every adapter is at 4; 3 when every adapter
  // not at 4 is at 1, or when at least one is at 4; else 2. Also stored as
  // the provider's status.
  int GetConnStatus() const override;
  // 0 at once when the client already has an adapter thread. Takes
  // ownership of the connection information; -1 for null or no broker.
  // The provider's type becomes the broker's platform type; the queue is
  // created and registered in the market-data pipe; the client is registered
  // in the market-data-provider registry; the first adapter thread starts.
  // With the synchronous-connect flag, waits until the adapter is ready
  // (status 4), its login fails (status 6), its creation fails or the
  // timeout passes; on failure the client is disconnected, no longer
  // registered, and -1 answered (the caller deletes it).
  int Connect(Dealcore::CConnectionInfo* pInfo) override;
  // Every adapter thread in order: once its CreateApi has returned, the
  // adapter is destroyed and the thread woken and joined. The queue leaves
  // the market-data pipe (it is kept for a later Connect).
  void DisConnect() override;

  // A new adapter thread appended to m_vecThread. With bWait (a synchronous
  // connect's first adapter) it returns only once the adapter is ready or
  // failed; adapters opened by Subscribe never wait.
  CMarketDataApiThread* CreateMarketDataThread(bool bWait = false);
  // The body of an adapter thread.
  void RunThread(CMarketDataApiThread* pThread);

  // The subscription manager records the set under this client's id.
  void PreSubscribe(Dealcore::CSubscribeInstrument* pSubscribe);
  // The subscription manager's set of this client; null for a negative id
  // or none.
  Dealcore::CSubscribeInstrument* GetSubscribeMarketData();

  int GetThreadCount() const;
  // Per adapter thread in order, the number of instruments handed to it.
  std::vector<int> GetSubscribeCounts() const;
  // The adapter threads (a snapshot).
  std::vector<CMarketDataApiThread*> GetThreads() const;
  Util::CMsgQueue* GetMsgQueue() const { return m_pMsgQueue; }

  // The synchronous connect's wait (for tests); answers the previous value.
  static int SetSyncConnectTimeoutMs(int ms);

  int m_nMaxSubscribe;                         // 2000
  Util::CMsgQueue* m_pMsgQueue;                // owned
  CFramework* m_pFramework;                    // lent
  std::vector<CMarketDataApiThread*> m_vecThread;  // owned; guarded by m_lock

 private:
  CMarketDataApiThread* CreateThreadLocked();
  // 1 ready, -1 failed (status 6, creation failed, adapter gone, timeout).
  int WaitReady(CMarketDataApiThread* pThread);

  mutable std::mutex m_lock;      // m_vecThread and the held sets
  std::mutex m_connectLock;       // one Connect or DisConnect at a time
  bool m_bQueueRegistered = false;  // guarded by m_connectLock
};

}  // namespace Zelv::Plotwork

// The one trading database of the process and the objects that work on it:
// the query object, the settlement helper, the frozen-funds helpers and the
// timer that marks every account to market every 500 ms while quotes flow.
#pragma once
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "memdb/Memdb.h"

namespace Zelv::Dealcore {
class CDataApi;
}

namespace Zelv::Venuelink {

class CDBCommon;
class CSettleHelper;
class CFrozenHelper;
class CPrepareFrozenHelper;
class CCloseHoldings;
class CAccountDataTable;
class CPositionDetailTable;
class CTradeTable;
class CDatabaseHelperBase;
class CExecutionReportProcess;

class CDataBase {
 public:
  // The instance, created on first use.
  static CDataBase* GetInstance();
  // The instance when there is one; never creates.
  static CDataBase* PeekInstance();
  // Destroys the instance; the next GetInstance starts an empty database.
  static void ReleaseInstance();

  // Facades count themselves under the process-wide mutex: the first one
  // creates the database (when needed), the last one destroyed releases it.
  static CDataBase* AcquireFacade();
  static void ReleaseFacade();

  // The record writer of a broker (client type): each per-broker writer's
  // source registers its factory (a static registrar); the database creates
  // one writer per registered type at construction and deletes them before
  // it writes the rate cache files and closes. Registering again replaces.
  using HelperFactory = CDatabaseHelperBase* (*)(CDataBase* pDataBase, CSettleHelper* pSettleHelper,
                                                 CFrozenHelper* pFrozenHelper, CDBCommon* pDBCommon);
  static void RegisterHelperFactory(int clientType, HelperFactory factory);

  // Makes the next construction fail to open "Trader" (tests of the
  // failure road: the database stays without helpers and timer).
  static void FailNextOpen();

  virtual ~CDataBase();
  CDataBase(const CDataBase&) = delete;
  CDataBase& operator=(const CDataBase&) = delete;

  bool IsOpen() const { return m_bOpen; }
  memdb::Database& GetDatabase() { return m_database; }
  CDBCommon* GetDBCommon() const { return m_pDBCommon; }
  CSettleHelper* GetSettleHelper() const { return m_pSettleHelper; }
  CFrozenHelper* GetFrozenHelper() const { return m_pFrozenHelper; }
  CPrepareFrozenHelper* GetPrepareFrozenHelper() const { return m_pPrepareFrozenHelper; }
  // The lots that working closes hold (used under the database's lock).
  CCloseHoldings* GetCloseHoldings() const { return m_pCloseHoldings; }
  // The writer of a client type (null: none registered).
  CDatabaseHelperBase* GetHelper(int clientType) const;
  CExecutionReportProcess* GetExecutionReportProcess() const { return m_pExecutionReportProcess; }

  // Ends every answer of the adapter in progress in every writer.
  void EndAnswers(const Dealcore::CDataApi* pApi);

  // Writes the rate cache file of every trade account when rates changed
  // since the last load (run by the destructor after the writers are gone);
  // a file that cannot be written is named on the standard error.
  void SaveCommissionMargin();
  // Writes one provider's cache file (its rate rows); false when it could not
  // be written (the earlier file is then kept), with the reason in `why`.
  bool SaveProviderCommissionMargin(int provider, int clientType, const std::string& brokerId,
                                    const std::string& userId, const std::string& tradingDay,
                                    std::string* why = nullptr);

  // The time of the last quote handed to a record writer (seconds since
  // 1970 from the clock seam); 0 before the first quote.
  int GetLastMarketData() const { return m_tLastMarketData.load(); }
  void SetLastMarketData(int seconds) { m_tLastMarketData.store(seconds); }
  void MarkMarketData();  // now, from the clock seam

  bool IsRateChanged() const { return m_bRateChanged.load(); }
  void SetRateChanged(bool changed) { m_bRateChanged.store(changed); }
  // A rate of the provider was stored: the flag, and the provider's own mark.
  void MarkRatesChanged(int provider);
  // A cache load of the provider ended: the flag and its mark are cleared.
  void ClearRatesChanged(int provider);
  // Whether the provider's rates changed since its last load or write;
  // clears its mark.
  bool TakeRatesChanged(int provider);

  // A fill the book could not price when it came (its instrument had no
  // commission rate yet): the record writers price it when the rate comes.
  // The list belongs to the database lock: only an attached thread uses it.
  struct CUnpricedFill {
    int m_nProviderId = -1;
    memdb::Ref<CTradeTable> m_refTrade;
    int m_nClosedToday = -1;  // the lots of today's its close took (-1: not known)
    bool m_bInFunds = false;  // a funds answer of the broker already counts its fee
  };
  std::vector<CUnpricedFill>& UnpricedFills() { return m_unpricedFills; }

  // One tick of the recalculation timer: false once the database is being
  // destroyed (the loop stops), else true; marks to market when the last
  // quote is less than 10 seconds old. Sets recalculated accordingly.
  bool TimerStep(bool* recalculated = nullptr);
  // One marking-to-market pass over every account (attaches itself).
  void RecalcAccounts();
  // The number of passes run so far.
  long RecalcCount() const { return m_nRecalcCount.load(); }

 private:
  CDataBase();
  void TimerThread();
  struct RecalcScratch;
  void RecalcAccount(memdb::Ref<CAccountDataTable> ref);
  // The detail marked by the formulas on its row; its profit by date joins
  // `profit` (nothing when the detail or its instrument is missing).
  void RecalcDetailByRow(memdb::Ref<CPositionDetailTable> ref, double& profit);

  CSettleHelper* m_pSettleHelper = nullptr;
  CFrozenHelper* m_pFrozenHelper = nullptr;
  CPrepareFrozenHelper* m_pPrepareFrozenHelper = nullptr;
  CCloseHoldings* m_pCloseHoldings = nullptr;
  CDBCommon* m_pDBCommon = nullptr;
  CExecutionReportProcess* m_pExecutionReportProcess = nullptr;
  static constexpr int kHelperSlots = 8;  // client types 0-7
  CDatabaseHelperBase* m_pHelpers[kHelperSlots] = {};
  std::thread m_timerThread;
  bool m_bTimerStarted = false;
  std::atomic<int> m_tLastMarketData{0};
  std::atomic<bool> m_bRateChanged{false};
  std::mutex m_rateLock;
  std::vector<int> m_rateChangedProviders;  // under m_rateLock
  std::condition_variable m_cvTimerEnd;
  bool m_bTimerEnded = false;  // under m_mutex
  void* m_pIo = nullptr;       // the timer's event loop while it runs (under m_mutex)
  memdb::Database m_database;
  std::mutex m_mutex;
  std::atomic<bool> m_bRunning{false};
  bool m_bOpen = false;
  std::atomic<long> m_nRecalcCount{0};
  std::unique_ptr<RecalcScratch> m_pRecalc;  // used under the database lock
  std::vector<CUnpricedFill> m_unpricedFills;  // used under the database lock
};

// Attaches the calling thread to the database for a unit of work and
// detaches it (committing) at the end of the scope.
class CDatabaseAttach {
 public:
  explicit CDatabaseAttach(CDataBase* pDataBase);
  virtual ~CDatabaseAttach();
  CDatabaseAttach(const CDatabaseAttach&) = delete;
  CDatabaseAttach& operator=(const CDatabaseAttach&) = delete;

 private:
  CDataBase* m_pDataBase;
  bool m_bAttached = false;
};

}  // namespace Zelv::Venuelink

// A strategy's book: its fills per order, its trades and one position per
// instrument (CPortfolio, CPortfolioPosition), and the registry that numbers
// the portfolios and finds the portfolio of an execution report
// (CPortfolioManager).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Dealcore/basedata/Position.h"
#include "Dealcore/util/TimePoint.h"

namespace Zelv::Dealcore {
class CExecutionReport;
class CTradeSeries;
class CTransaction;
}

namespace Zelv::Plotwork {

class CFramework;
class CPortfolio;
class CStrategyBase;

// One instrument's holding in a portfolio. The quantities are, summed over
// the providers that touched the position, the provider's last broker
// snapshot plus the fills applied since that snapshot; a new snapshot of a
// provider replaces both (BeginSnapshot), so broker positions are never
// counted twice.
class CPortfolioPosition : public Dealcore::CPositionBase {
 public:
  // What one provider contributes to the position.
  struct CProviderBook {
    double m_dSnapshotLong = 0;
    double m_dSnapshotShort = 0;
    double m_dFillLong = 0;   // change since the snapshot; may be negative
    double m_dFillShort = 0;  // change since the snapshot; may be negative
  };

  // Provider and instrument from the report, the open time, price and
  // volume from its fill, the codes from the instrument manager; then Add.
  CPortfolioPosition(CPortfolio* pPortfolio, Dealcore::CExecutionReport& report);
  // Ids and codes from the broker position, the open time from its date, the
  // open price from its last settlement price, the open volume from its
  // total; then Add.
  CPortfolioPosition(CPortfolio* pPortfolio, Dealcore::CPosition& position);
  // Empty quantities, open time 0; the codes from the instrument manager.
  CPortfolioPosition(CPortfolio* pPortfolio, int nInstrumentId, int nProviderId);
  CPortfolioPosition(const CPortfolioPosition&) = default;
  CPortfolioPosition& operator=(const CPortfolioPosition&) = default;
  ~CPortfolioPosition() override;

  // A fill: an opening fill ('0') adds to long for a buy, to short for any
  // other side; a closing fill takes from short for a buy and from long for a
  // sell, never below 0 (other sides: nothing). The report's trade id is
  // kept.
  void Add(Dealcore::CExecutionReport& report);
  // A broker position with a positive total: added to the provider's
  // snapshot, long for a long or net position, short otherwise.
  void Add(Dealcore::CPosition& position);
  // The provider's snapshot and its fills since are forgotten (a new broker
  // answer follows).
  void BeginSnapshot(int nProviderId);

  CStrategyBase* GetStrategy() const;
  // "持仓数量:%.0f,多头数量:%.0f,空头数量:%.0f,净持仓%.0f".
  std::string ToString() const;

  double m_dPosition = 0;  // abs(long - short)
  double m_dLongPosition = 0;
  double m_dShortPosition = 0;
  double m_dNetPosition = 0;  // long - short
  Util::CTimePoint m_openTime;
  double m_dOpenPrice = 0;
  double m_dOpenVolume = 0;
  std::vector<int> m_arrTradeId;
  CPortfolio* m_pPortfolio = nullptr;  // lent
  // m_dPosition before the latest update (decides 71 and 73).
  double m_dPrevPosition = 0;
  std::map<int, CProviderBook> m_mapProviderBook;

 private:
  void Recompute();
  void Init(CPortfolio* pPortfolio);
};

class CPortfolio {
 public:
  CPortfolio(CFramework* pFramework, CStrategyBase* pStrategy);
  CPortfolio(const CPortfolio&) = delete;
  CPortfolio& operator=(const CPortfolio&) = delete;
  // Unlinks itself from its parent and its children; frees the trade series,
  // every position and every transaction.
  virtual ~CPortfolio();

  CPortfolioPosition* GetPosition(int nInstrumentId);
  Dealcore::CTransaction* GetTransaction(int nOrderId);
  bool HasPositionById(int nInstrumentId);
  bool HasLongPositionById(int nInstrumentId);
  bool HasShortPositionById(int nInstrumentId);
  double GetNetPosition(int nInstrumentId);
  double GetLongPosition(int nInstrumentId);
  double GetShortPosition(int nInstrumentId);

  // ProcessExecutionReport (report, false); null does nothing.
  void OnExecutionReport(Dealcore::CExecutionReport* pReport);
  // Completion flags of the order's transaction; a fill goes to the
  // transaction and to ProcessTrade.
  void ProcessExecutionReport(Dealcore::CExecutionReport* pReport, bool bHold);
  // This portfolio and each ancestor record the trade, update their position
  // and raise its position events; the trade event (67) goes out once, for
  // this portfolio only.
  void ProcessTrade(Dealcore::CExecutionReport* pReport, bool bHold);
  // A broker position into this portfolio; with bProcess its events follow
  // and every ancestor takes it as well. With bOpensAnswer the position is
  // the first of a broker answer: the provider's earlier snapshot and the
  // fills since are forgotten first (in every portfolio that takes it).
  void OnPosition(Dealcore::CPosition* pPosition, bool bProcess, bool bHold, bool bOpensAnswer = false);
  // Forgets the provider's snapshot and fills in every position of this
  // portfolio (a new snapshot of the provider follows).
  void BeginSnapshot(int nProviderId);
  CPortfolioPosition* CreatePosition(int nProviderId, int nInstrumentId, Dealcore::CExecutionReport* pReport,
                                     Dealcore::CPosition* pPosition);
  CPortfolioPosition* CreatePosition(Dealcore::CExecutionReport* pReport);
  // 72 always; then 71 when the position went from nothing to something, 73
  // when it went from something to nothing.
  void ProcessPosition(CPortfolioPosition* pPosition, bool bHold);
  void DeleteByProviderId(int nProviderId);
  void RemoveAllPosition();
  void RemoveAllTransaction();
  void SetParent(CPortfolio* pParent);
  // "上级组合:%s,下级组合:数量%d,持仓:%s\r\n".
  std::string ToString() const;
  void Clear() {}

  Dealcore::CTradeSeries* m_pTradeSeries;  // owned
  CPortfolio* m_pParent = nullptr;         // lent
  std::list<CPortfolio*> m_lstChild;       // lent
  std::list<CPortfolioPosition*> m_lstPosition;            // owned
  std::map<int, Dealcore::CTransaction*> m_mapTransaction;  // owned
  std::map<int, std::vector<int>> m_mapProviderInstrument;
  std::map<int, CPortfolioPosition*> m_mapPosition;
  CFramework* m_pFramework;     // lent
  CStrategyBase* m_pStrategy;   // lent
  int m_nPortfolioId = -1;
};

// Numbers portfolios and finds them by id. Strategies register and remove
// their portfolios from the user-interface thread while the message-manager
// thread looks them up: the map is guarded.
class CPortfolioManager {
 public:
  explicit CPortfolioManager(CFramework* pFramework);
  CPortfolioManager(const CPortfolioManager&) = delete;
  CPortfolioManager& operator=(const CPortfolioManager&) = delete;
  virtual ~CPortfolioManager();

  // A portfolio without an id gets the next one (first 0) and is entered
  // under it; others are ignored.
  void Add(CPortfolio* pPortfolio);
  // Takes the portfolio out of the map. When another thread is processing a
  // report for it, Remove returns once that is done, so the caller may free
  // the portfolio next.
  bool Remove(int nId);
  CPortfolio* GetPortfolioById(int nId);
  // The report's portfolio, when it names a known one:
  // ProcessExecutionReport (report, false).
  void OnExecutionReport(Dealcore::CExecutionReport* pReport);
  // Empties the map (no portfolio is freed). The id counter keeps counting:
  // a portfolio that outlives the clear keeps an id no newcomer gets.
  void Clear();

  // For broker position answers (message 37): true when this position opens
  // an answer of the provider, that is, it is the first since the provider's
  // login or since a position message that carried the last flag. bLast is
  // the message's last-of-sequence flag.
  bool OpensPositionAnswer(int nProviderId, bool bLast);
  // The provider logged in (again): its next position opens an answer.
  void OnProviderLogin(int nProviderId);

  CFramework* m_pFramework;  // lent
  int32_t m_nNextPortfolioId = 0;  // interlocked
  std::map<int, CPortfolio*> m_mapPortfolio;  // lent

 private:
  std::mutex m_mutex;
  std::map<int, bool> m_mapInAnswer;  // provider id -> inside a position answer
  // Portfolios a report is being processed for, with the processing thread.
  std::vector<std::pair<CPortfolio*, std::thread::id>> m_inUse;
  std::condition_variable m_cvInUse;
};

}  // namespace Zelv::Plotwork

// The functions the framework offers to formula-style strategy code: the
// latest quote of an instrument by field index, the days to an instrument's
// expiry, and a collection mode recording which symbols a formula touched so
// that the caller can subscribe them afterwards. The order functions send
// nothing.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace Zelv::Dealcore {
class CInstrument;
class COrder;
}

namespace Zelv::Plotwork {

class CFramework;

// Holds the framework pointer.
class CInnerImpl {
 public:
  explicit CInnerImpl(CFramework* pFramework) : m_pFramework(pFramework) {}
  virtual ~CInnerImpl();
  CFramework* m_pFramework;  // lent
};

// Holds the framework pointer.
class CDataBaseManager {
 public:
  explicit CDataBaseManager(CFramework* pFramework) : m_pFramework(pFramework) {}
  CDataBaseManager(const CDataBaseManager&) = default;
  CDataBaseManager& operator=(const CDataBaseManager&) = default;
  virtual ~CDataBaseManager();
  CFramework* m_pFramework;  // lent
};

// Owns its implementation object: not copyable. Collection is meant for one
// caller at a time (the strategy code of the manager thread).
class CInnerFunc {
 public:
  explicit CInnerFunc(CFramework* pFramework);  // mode -1, nothing recorded
  CInnerFunc(const CInnerFunc&) = delete;
  CInnerFunc& operator=(const CInnerFunc&) = delete;
  virtual ~CInnerFunc();

  // 0 records the symbols of both symbol lookups, 1 only those of
  // GetExpireDateBySymbol, 2 only those of GetQuoteBySymbol.
  void BeginCollect(int nMode);
  // Mode back to -1; appends every recorded symbol once, in ascending order;
  // forgets them.
  void EndCollect(std::vector<std::string>& symbols);
  int GetCollectMode() const { return m_nCollectMode; }

  // The field of the instrument's latest quote; 0 without a quote.
  double GetQuoteById(int instrumentId, int index);
  // 0 for an empty symbol or without a quote.
  double GetQuoteBySymbol(int providerId, std::string symbol, int index);
  // Days from today (local) to the instrument's maturity date "YYYYMMDD"
  // (negative once passed); -1 without the instrument or a valid date.
  int GetExpireDateById(int instrumentId);
  int GetExpireDateBySymbol(int providerId, std::string symbol);
  // The days from today (local) to the instrument's maturity: -1 unless it
  // is a date of exactly 8 digits "YYYYMMDD".
  static int DaysToExpiry(const Dealcore::CInstrument& instrument);

  static bool SendOrder(std::string, std::string, int, std::string, double, int, int, int) { return false; }
  static bool LimitOrder(std::string, std::string, std::string, double, int, int, int) { return false; }
  static void CancelAllOrder() {}
  static void CancelOrder(Dealcore::COrder*) {}

  CInnerImpl* m_pImpl;       // owned
  CFramework* m_pFramework;  // lent
  int m_nCollectMode;
  std::map<std::string, int> m_mapCollect;  // symbol -> provider id
};

}  // namespace Zelv::Plotwork

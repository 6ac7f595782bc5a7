// A user-defined spread instrument (product class '='): an instrument made of
// legs, each naming a real instrument with a weight, a side and whether it is
// the main leg. Its symbol joins the leg symbols with "-". The instrument
// manager creates and owns spreads.
#pragma once
#include <atomic>
#include <list>
#include <string>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"

namespace Zelv::Dealcore {
class CDepthMarketData;
}

namespace Zelv::Plotwork {

class CFramework;

class CSpreadInstrument : public Dealcore::CInstrument {
 public:
  // Product class '=', exchange id "spread", parent id -1, no legs.
  explicit CSpreadInstrument(CFramework* pFramework);
  CSpreadInstrument(CFramework* pFramework, const std::string& symbol);
  // Nothing copies a spread: its legs are owned.
  CSpreadInstrument(const CSpreadInstrument&) = delete;
  CSpreadInstrument& operator=(const CSpreadInstrument&) = delete;
  ~CSpreadInstrument() override;  // frees the legs

  // Takes the leg (owned from a true answer on): false for null or a negative
  // instrument id. The leg gets the next leg id (first 1); a main leg becomes
  // the main leg; leg 1 gives the spread its side.
  bool AddLeg(Dealcore::CLeg* pLeg);
  // A leg of a copy of the instrument the instrument manager finds for the
  // code; false for an invalid code, a negative provider id or no instrument.
  bool AddLeg(int providerId, Dealcore::CInstrumentLongCode& code, double weight);
  bool AddLeg(int providerId, Dealcore::CInstrumentLongCode& code, double weight, bool bMain, int side);
  // A leg of the instrument (lent; its parent id becomes the spread's id).
  bool AddLeg(Dealcore::CInstrument* pInstrument, double weight, bool bMain, int side);
  bool RemoveLeg(int legId);
  void RemoveAllLeg();
  Dealcore::CLeg* GetLeg(int legId);
  // The first leg of that instrument id, or null.
  Dealcore::CLeg* GetLegById(int instrumentId);
  int GetLegCount() const { return static_cast<int>(m_lstLeg.size()); }
  void SetLegWeight(int legId, double weight);
  void SetLegSide(int legId, int side);
  void SetLegIsMain(int legId, bool bMain);

  // The leg's instrument (cached in the leg after the first lookup).
  Dealcore::CInstrument* GetInstrument(Dealcore::CLeg* pLeg);
  Dealcore::CInstrument* GetInstrumentById(int instrumentId);
  // The quote manager's quote of the leg's instrument.
  Dealcore::CDepthMarketData* GetMarketData(Dealcore::CLeg* pLeg);
  Dealcore::CDepthMarketData* GetMarketDataById(int instrumentId);

  const std::list<Dealcore::CLeg*>& GetLegs() const { return m_lstLeg; }

  bool operator==(const CSpreadInstrument& other) const { return m_strSymbol == other.m_strSymbol; }

  CFramework* m_pFramework;            // lent
  std::list<Dealcore::CLeg*> m_lstLeg;  // owned, in the order added
  int m_nMainLegId;
  int m_nSide;
  std::atomic<int> m_nNextLegId;
};

}  // namespace Zelv::Plotwork

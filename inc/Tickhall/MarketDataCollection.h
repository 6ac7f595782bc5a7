// Holders of per-contract history: the bar series and the quote lists of the
// contracts of one instrument, and the holders of several instruments by name.
// Nothing is written to disk: SaveToDisk has no file to write.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Dealcore/quotedata/DepthMarketData.h"
#include "indicator/BarSeries.h"

namespace Zelv::Tickhall {

class CMarketDataInstrument {
 public:
  CMarketDataInstrument();
  explicit CMarketDataInstrument(std::string name);
  CMarketDataInstrument(const CMarketDataInstrument&);
  CMarketDataInstrument& operator=(const CMarketDataInstrument&);
  virtual ~CMarketDataInstrument();

  const std::string& GetInstrument() const { return m_strInstrument; }
  void SetInstrument(const std::string& name) { m_strInstrument = name; }

  // Stores a copy of the series under the contract.
  void UpdateContractBarSeries(const std::string& contract, const Indicator::CBarSeries& series);
  // Replaces the contract's quote list by a copy of the given one.
  void UpdateContractMarketData(const std::string& contract, const std::vector<Dealcore::CDepthMarketData>& quotes);
  // Assigns the stored series to out; out is untouched for an unknown contract.
  void GetContractBarSeries(std::string contract, Indicator::CBarSeries& out) const;
  // Clears out, then copies the stored list into it.
  void GetContractMarketData(std::string contract, std::vector<Dealcore::CDepthMarketData>& out) const;
  void SaveToDisk() const;

 private:
  std::map<std::string, Indicator::CBarSeries> m_barSeries;
  std::map<std::string, std::vector<Dealcore::CDepthMarketData>> m_marketData;
  std::string m_strInstrument;
};

class CMarketDataCollection {
 public:
  CMarketDataCollection();
  CMarketDataCollection(const CMarketDataCollection&);
  CMarketDataCollection& operator=(const CMarketDataCollection&);
  virtual ~CMarketDataCollection();

  // Stores a copy under the name, or under the holder's own name when the
  // name is empty.
  void Update(std::string name, const CMarketDataInstrument& instrument);
  // Assigns the stored holder to out; out is untouched for an unknown name.
  void GetMarketDataInst(std::string name, CMarketDataInstrument& out) const;
  void SaveToDisk() const;

 private:
  std::map<std::string, CMarketDataInstrument> m_instruments;
};

}  // namespace Zelv::Tickhall

/*
 * Holds bar series and quote lists per contract inside an instrument, and instruments by name
 * inside a collection. Data goes in and comes out by copy: an update replaces the whole entry
 * under its key, and the getters fill an object of the caller. A caller who changes what it got
 * must therefore call the update again to store it.
 */
#include "Tickhall/MarketDataCollection.h"

namespace Zelv::Tickhall {

CMarketDataInstrument::CMarketDataInstrument() = default;
CMarketDataInstrument::CMarketDataInstrument(std::string name) : m_strInstrument(std::move(name)) {}
CMarketDataInstrument::CMarketDataInstrument(const CMarketDataInstrument&) = default;
CMarketDataInstrument& CMarketDataInstrument::operator=(const CMarketDataInstrument&) = default;
CMarketDataInstrument::~CMarketDataInstrument() = default;

void CMarketDataInstrument::UpdateContractBarSeries(const std::string& contract, const Indicator::CBarSeries& series) {
  m_barSeries.insert_or_assign(contract, series);
}

void CMarketDataInstrument::UpdateContractMarketData(const std::string& contract,
                                                     const std::vector<Dealcore::CDepthMarketData>& quotes) {
  m_marketData.insert_or_assign(contract, quotes);
}

// An unknown contract leaves out as it was, so a caller that reuses the object must clear it first
// to tell a miss from a hit.
void CMarketDataInstrument::GetContractBarSeries(std::string contract, Indicator::CBarSeries& out) const {
  auto it = m_barSeries.find(contract);
  if (it != m_barSeries.end()) out = it->second;
}

void CMarketDataInstrument::GetContractMarketData(std::string contract,
                                                  std::vector<Dealcore::CDepthMarketData>& out) const {
  // Cleared before the lookup, so an unknown contract gives an empty list, unlike
  // GetContractBarSeries, which keeps the old content.
  out.clear();
  auto it = m_marketData.find(contract);
  if (it != m_marketData.end()) out = it->second;
}

void CMarketDataInstrument::SaveToDisk() const {}

CMarketDataCollection::CMarketDataCollection() = default;
CMarketDataCollection::CMarketDataCollection(const CMarketDataCollection&) = default;
CMarketDataCollection& CMarketDataCollection::operator=(const CMarketDataCollection&) = default;
CMarketDataCollection::~CMarketDataCollection() = default;

void CMarketDataCollection::Update(std::string name, const CMarketDataInstrument& instrument) {
  // An empty name files the instrument under its own GetInstrument name; a given name wins even
  // where the two differ.
  m_instruments.insert_or_assign(name.empty() ? instrument.GetInstrument() : name, instrument);
}

void CMarketDataCollection::GetMarketDataInst(std::string name, CMarketDataInstrument& out) const {
  // The lookup uses the name as given, without the fallback of Update. On a miss out keeps its
  // former content.
  auto it = m_instruments.find(name);
  if (it != m_instruments.end()) out = it->second;
}

void CMarketDataCollection::SaveToDisk() const {}

}  // namespace Zelv::Tickhall

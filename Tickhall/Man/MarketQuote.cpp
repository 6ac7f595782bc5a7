/*
 * Supplies the construction and copying of the two quote classes; the lookups answer null whatever
 * the name, and both quote handlers return without storing, so callers must be ready for a null
 * result.
 */
#include "Tickhall/MarketQuote.h"

namespace Zelv::Tickhall {

CMarketDataManager::CMarketDataManager() = default;
CMarketDataManager::CMarketDataManager(const CMarketDataManager&) = default;
CMarketDataManager& CMarketDataManager::operator=(const CMarketDataManager&) = default;
CMarketDataManager::~CMarketDataManager() = default;

Dealcore::CDepthMarketData* CMarketDataManager::GetMarketData(std::string) { return nullptr; }

std::vector<Dealcore::CDepthMarketData>* CMarketDataManager::GetTickSeries(std::string) { return nullptr; }

void CMarketDataManager::OnNewQuote(Dealcore::CDepthMarketData*) {}

CMarketQuote::CMarketQuote() = default;
CMarketQuote::CMarketQuote(const CMarketQuote&) = default;
CMarketQuote& CMarketQuote::operator=(const CMarketQuote&) = default;
CMarketQuote::~CMarketQuote() = default;

void CMarketQuote::OnNewQuote(Dealcore::CDepthMarketData*) {}

}  // namespace Zelv::Tickhall

/*
 * Answers lookups by instrument id or symbol: a quote field, or the days left to expiry. A missing
 * manager, instrument or quote gives 0 for quotes and -1 for expiry. Between BeginCollect and
 * EndCollect the symbol lookups can also note which symbols they were asked for, and EndCollect
 * hands over that list and empties it.
 */
#include "Plotwork/Component/InnerFunc.h"

#include <cctype>

#include "Dealcore/basedata/Instrument.h"
#include "Dealcore/basedata/InstrumentLongCode.h"
#include "Dealcore/quotedata/DepthMarketData.h"
#include "Dealcore/util/Common.h"
#include "Plotwork/Manager/InstrumentManager.h"
#include "Plotwork/RealTime/Framework.h"
#include "Tickhall/QuoteManager.h"

namespace Zelv::Plotwork {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(int y, int m, int d) {
  // The year is taken to start in March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

// Today gives 0 and a past date a negative count. The maturity must be eight digits that
// ConvertStringToDate accepts; other text gives -1.
int CInnerFunc::DaysToExpiry(const Dealcore::CInstrument& instrument) {
  std::string text = instrument.m_strMaturity;
  if (text.size() != 8) return -1;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  int year = 0, month = 0, day = 0;
  if (!Util::ConvertStringToDate(text, year, month, day)) return -1;
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  int ty = 0, tm = 0, td = 0;
  Util::GetCurrentDate(ty, tm, td);
  return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(ty, tm, td));
}

CInnerImpl::~CInnerImpl() = default;
CDataBaseManager::~CDataBaseManager() = default;

CInnerFunc::CInnerFunc(CFramework* pFramework)
    : m_pImpl(new CInnerImpl(pFramework)), m_pFramework(pFramework), m_nCollectMode(-1) {}

CInnerFunc::~CInnerFunc() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CInnerFunc::BeginCollect(int nMode) { m_nCollectMode = nMode; }

// Appends to symbols without clearing it. A symbol asked for repeatedly appears once, as the map
// is keyed by symbol; the provider ids are dropped.
void CInnerFunc::EndCollect(std::vector<std::string>& symbols) {
  m_nCollectMode = -1;
  symbols.reserve(symbols.size() + m_mapCollect.size());
  for (auto& [symbol, provider] : m_mapCollect) symbols.push_back(symbol);
  m_mapCollect.clear();
}

double CInnerFunc::GetQuoteById(int instrumentId, int index) {
  if (m_pFramework == nullptr || m_pFramework->m_pQuoteManager == nullptr) return 0;
  Dealcore::CDepthMarketData* quote = m_pFramework->m_pQuoteManager->GetMarketData(instrumentId);
  return quote != nullptr ? quote->GetDataByIndex(index) : 0;
}

double CInnerFunc::GetQuoteBySymbol(int providerId, std::string symbol, int index) {
  if (symbol.empty()) return 0;
  // Mode 0 collects from both symbol lookups, 2 from quotes only and 1 from expiry only. This
  // comes before the manager test, so a symbol is noted even when no quote can be had.
  if (m_nCollectMode == 0 || m_nCollectMode == 2) m_mapCollect[symbol] = providerId;
  if (m_pFramework == nullptr || m_pFramework->m_pQuoteManager == nullptr) return 0;
  Dealcore::CInstrumentLongCode code(symbol);
  Dealcore::CDepthMarketData quote;
  if (!m_pFramework->m_pQuoteManager->GetMarketData(code, quote)) return 0;
  return quote.GetDataByIndex(index);
}

int CInnerFunc::GetExpireDateById(int instrumentId) {
  if (instrumentId < 0 || m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return -1;
  Dealcore::CInstrument* instrument = m_pFramework->m_pInstrumentManager->GetInstrumentById(instrumentId);
  return instrument != nullptr ? DaysToExpiry(*instrument) : -1;
}

int CInnerFunc::GetExpireDateBySymbol(int providerId, std::string symbol) {
  if (symbol.empty()) return -1;
  if (m_nCollectMode == 0 || m_nCollectMode == 1) m_mapCollect[symbol] = providerId;
  if (m_pFramework == nullptr || m_pFramework->m_pInstrumentManager == nullptr) return -1;
  Dealcore::CInstrument* instrument = m_pFramework->m_pInstrumentManager->GetInstrumentBySymbol(providerId, symbol);
  return instrument != nullptr ? DaysToExpiry(*instrument) : -1;
}

}  // namespace Zelv::Plotwork

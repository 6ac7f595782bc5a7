/*
 * Sets the starting state of exchange and error records, resolves an exchange code to an index,
 * and sums the fills of an order in a CTransaction. A transaction takes its order, instrument and
 * side from the first report and then sends that report through Add, like each later one.
 */
#include "Dealcore/basedata/Exchange.h"

#include <sstream>

#include "Dealcore/basedata/ExecutionReport.h"
#include "Dealcore/util/DisplayName.h"
#include "wincompat/Clock.h"

namespace Zelv::Dealcore {

CExchange::CExchange() : m_nID(-1), m_nProviderId(-1) {}

CExchange::~CExchange() = default;

std::string CExchange::ToString() const { return "市场:" + m_strExchangeID + ",名称:" + m_strExchangeName; }

CExchangeStatus::CExchangeStatus()
    : m_nProviderId(0), m_nStatus(isUnknown), m_nEnterTime(0), m_nEnterReason(0), m_nExchangeIndex(-1) {}

CExchangeStatus::~CExchangeStatus() = default;

bool CExchangeStatus::HaveStatus() const { return m_nStatus != isUnknown && m_nEnterTime > 0; }

int CExchangeStatus::GetExchangeIndex() {
  if (m_nExchangeIndex >= 0) return m_nExchangeIndex;
  if (m_strExchangeId.empty()) return -1;
  std::string code = m_strExchangeId;
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  int index = g_ExchangeCodeNames.Find(code);
  // Only a successful lookup is cached, so an unknown code is searched again next time. Once
  // cached, the index no longer follows changes to m_strExchangeId.
  if (index >= 0) m_nExchangeIndex = index;
  return index;
}

CErrorMsg::CErrorMsg()
    : m_time(static_cast<std::int32_t>(wincompat::NowSeconds())),
      m_nProviderId(0),
      m_nErrorID(0),
      m_nType(ctCtp),
      m_nApiType(0) {}

CErrorMsg::~CErrorMsg() = default;

CSettlementInfo::~CSettlementInfo() = default;

CTradingCode::~CTradingCode() = default;

CTradingParam::~CTradingParam() = default;

CTradingMaxVolume::~CTradingMaxVolume() = default;

CTransaction::CTransaction(CExecutionReport& report)
    : m_nOrderId(report.m_nOrderId), m_nInstrumentId(report.m_nInstrumentId), m_nSide(report.m_nSide) {
  Add(report);
}

CTransaction::~CTransaction() = default;

void CTransaction::Add(CExecutionReport& report) {
  m_lstTradeId.push_back(report.m_nTradeId);
  m_dVolume += report.m_dTradeVolume;
  m_dAmount += report.m_dTradeVolume * report.m_dTradePrice;
  m_dLastPrice = report.m_dTradePrice;
  // The average is weighted by volume: from zero totals, 2 at 10 and 3 at 20 give 80 / 5 = 16. The
  // test avoids dividing by zero.
  if (m_dVolume > 0) m_dAvgPrice = m_dAmount / m_dVolume;
  m_dCommission += report.m_dCommission;
}

CEntrust::~CEntrust() = default;

}  // namespace Zelv::Dealcore

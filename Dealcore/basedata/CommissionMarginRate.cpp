/*
 * Stores commission and margin rates, answers which rate applies, and moves the records through an
 * archive. A commission record has a buy and a sell block, each with money and volume ratios for
 * open, close and close today plus two reserves. The same fields are read in two ways: by offset
 * flag as commission ratios, or by side as stamp tax, transfer fee and trade fee. The caller has
 * to know which reading fits the record. The query items carry just an instrument code in a fixed,
 * zero-filled buffer.
 */
#include "Dealcore/basedata/CommissionMarginRate.h"

#include <cfloat>

#include "Dealcore/util/Archive.h"

namespace Zelv::Dealcore {

namespace {

// A rate value counts when it is greater than DBL_MIN (negative ones do not).
bool Present(double v) { return v > DBL_MIN; }

bool HaveBlock(double openMoney, double openVolume, double closeMoney, double closeVolume, double todayMoney,
               double todayVolume) {
  return Present(openMoney) || Present(openVolume) || Present(closeMoney) || Present(closeVolume) ||
         Present(todayMoney) || Present(todayVolume);
}

// The first pair (open, close, close today) holding a present value decides.
bool CalcByMoney(double openMoney, double openVolume, double closeMoney, double closeVolume, double todayMoney,
                 double todayVolume) {
  // For example, open (0, 1.5) answers false at once, even if the close pair has a money ratio.
  // Open (0, 0) with close (0.0001, 0) answers true.
  const double pairs[3][2] = {{openMoney, openVolume}, {closeMoney, closeVolume}, {todayMoney, todayVolume}};
  for (const auto& p : pairs) {
    // Money is tested before volume, so a pair holding both counts as by money.
    if (Present(p[0])) return true;
    if (Present(p[1])) return false;
  }
  // A block with no present value also ends here; the HaveBuyData and HaveSellData checks tell
  // that case from a real by-volume rate.
  return false;
}

void CopyCode(char (&dst)[40], const std::string& src) {
  // One byte is kept for the terminator, so at most 39 characters fit: a code of 45 loses its last
  // 6.
  std::size_t n = src.size() < sizeof dst - 1 ? src.size() : sizeof dst - 1;
  std::memcpy(dst, src.data(), n);
  // Fills the whole rest of the buffer, which ends the string and leaves no undefined bytes behind
  // it. After a code of 6 characters, 34 zeros follow.
  std::memset(dst + n, 0, sizeof dst - n);
}

}  // namespace

CCommissionRate::CCommissionRate()
    : m_nProviderId(-1),
      m_dBuyOpenRatioByMoney(0),
      m_dBuyOpenRatioByVolume(0),
      m_dBuyCloseRatioByMoney(0),
      m_dBuyCloseRatioByVolume(0),
      m_dBuyCloseTodayRatioByMoney(0),
      m_dBuyCloseTodayRatioByVolume(0),
      m_dBuyReserve1(0),
      m_dBuyReserve2(0),
      m_dSellOpenRatioByMoney(0),
      m_dSellOpenRatioByVolume(0),
      m_dSellCloseRatioByMoney(0),
      m_dSellCloseRatioByVolume(0),
      m_dSellCloseTodayRatioByMoney(0),
      m_dSellCloseTodayRatioByVolume(0),
      m_dSellReserve1(0),
      m_dSellReserve2(0) {}

CCommissionRate::~CCommissionRate() = default;

// The two reserve fields do not count, so a block with values only there is reported as having no
// data.
bool CCommissionRate::HaveBuyData() const {
  return HaveBlock(m_dBuyOpenRatioByMoney, m_dBuyOpenRatioByVolume, m_dBuyCloseRatioByMoney, m_dBuyCloseRatioByVolume,
                   m_dBuyCloseTodayRatioByMoney, m_dBuyCloseTodayRatioByVolume);
}

bool CCommissionRate::HaveSellData() const {
  return HaveBlock(m_dSellOpenRatioByMoney, m_dSellOpenRatioByVolume, m_dSellCloseRatioByMoney,
                   m_dSellCloseRatioByVolume, m_dSellCloseTodayRatioByMoney, m_dSellCloseTodayRatioByVolume);
}

bool CCommissionRate::BuyCalcByMoney() const {
  return CalcByMoney(m_dBuyOpenRatioByMoney, m_dBuyOpenRatioByVolume, m_dBuyCloseRatioByMoney,
                     m_dBuyCloseRatioByVolume, m_dBuyCloseTodayRatioByMoney, m_dBuyCloseTodayRatioByVolume);
}

bool CCommissionRate::SellCalcByMoney() const {
  return CalcByMoney(m_dSellOpenRatioByMoney, m_dSellOpenRatioByVolume, m_dSellCloseRatioByMoney,
                     m_dSellCloseRatioByVolume, m_dSellCloseTodayRatioByMoney, m_dSellCloseTodayRatioByVolume);
}

// The flag is a character code, '0' rather than 0. Flags '1' and '4' share the close ratio, and an
// unlisted flag yields 0. The answer comes from the buy block; the sell block is not consulted.
double CCommissionRate::GetCommissionRateByVol(int offsetFlag) const {
  switch (offsetFlag) {
    case '0':
      return m_dBuyOpenRatioByVolume;
    case '3':
      return m_dBuyCloseTodayRatioByVolume;
    case '1':
    case '4':
      return m_dBuyCloseRatioByVolume;
    default:
      return 0;
  }
}

double CCommissionRate::GetCommissionRateByMoney(int offsetFlag) const {
  switch (offsetFlag) {
    case '0':
      return m_dBuyOpenRatioByMoney;
    case '3':
      return m_dBuyCloseTodayRatioByMoney;
    case '1':
    case '4':
      return m_dBuyCloseRatioByMoney;
    default:
      return 0;
  }
}

// From here down to GetMinTradeFee the side picks the block: '0' takes the buy fields and any
// other value the sell fields. Stamp tax is held in the open ratios, the transfer fee in the close
// ratios and the trade fee in the close today ratios.
double CCommissionRate::GetStampTaxRateByMoney(int side) const {
  return side == '0' ? m_dBuyOpenRatioByMoney : m_dSellOpenRatioByMoney;
}
double CCommissionRate::GetStampTaxRateByVolume(int side) const {
  return side == '0' ? m_dBuyOpenRatioByVolume : m_dSellOpenRatioByVolume;
}
double CCommissionRate::GetTransferFeeRateByMoney(int side) const {
  return side == '0' ? m_dBuyCloseRatioByMoney : m_dSellCloseRatioByMoney;
}
double CCommissionRate::GetTransferFeeRateByVolume(int side) const {
  return side == '0' ? m_dBuyCloseRatioByVolume : m_dSellCloseRatioByVolume;
}
double CCommissionRate::GetTradeFeeByMoney(int side) const {
  return side == '0' ? m_dBuyCloseTodayRatioByMoney : m_dSellCloseTodayRatioByMoney;
}
double CCommissionRate::GetTradeFeeByVolume(int side) const {
  return side == '0' ? m_dBuyCloseTodayRatioByVolume : m_dSellCloseTodayRatioByVolume;
}
// The reserves have a meaning in this reading: the first holds the margin by money, the second the
// minimum trade fee.
double CCommissionRate::GetMarginByMoney(int side) const { return side == '0' ? m_dBuyReserve1 : m_dSellReserve1; }
double CCommissionRate::GetMinTradeFee(int side) const { return side == '0' ? m_dBuyReserve2 : m_dSellReserve2; }

// One table serves both directions, so writing and reading cannot differ in order. Reordering or
// inserting entries changes the stored layout, and data written before would load into the wrong
// fields. m_nProviderId is not archived and keeps its value on loading.
void CCommissionRate::Serialize(Zelv::Util::CArchiveEx& ar) {
  double* values[] = {&m_dBuyOpenRatioByMoney,        &m_dBuyOpenRatioByVolume,      &m_dBuyCloseRatioByMoney,
                      &m_dBuyCloseRatioByVolume,      &m_dBuyCloseTodayRatioByMoney, &m_dBuyCloseTodayRatioByVolume,
                      &m_dBuyReserve1,                &m_dBuyReserve2,               &m_dSellOpenRatioByMoney,
                      &m_dSellOpenRatioByVolume,      &m_dSellCloseRatioByMoney,     &m_dSellCloseRatioByVolume,
                      &m_dSellCloseTodayRatioByMoney, &m_dSellCloseTodayRatioByVolume, &m_dSellReserve1,
                      &m_dSellReserve2};
  if (ar.IsStoring()) {
    ar << m_strInstrumentId << m_strExchangeId;
    for (double* v : values) ar << *v;
  } else {
    ar >> m_strInstrumentId >> m_strExchangeId;
    for (double* v : values) ar >> *v;
  }
}

CMarginRate::CMarginRate()
    : m_nProviderId(-1),
      m_nInstrumentId(0),
      m_nHedgeFlag(0),
      m_dLongMarginRatioByMoney(0),
      m_dLongMarginRatioByVolume(0),
      m_dShortMarginRatioByMoney(0),
      m_dShortMarginRatioByVolume(0) {}

CMarginRate::~CMarginRate() = default;

// The two branches must name the same fields in the same order, since the stream carries no field
// names here. m_nProviderId and m_nInstrumentId are not archived, so loading leaves them as they
// were.
void CMarginRate::Serialize(Zelv::Util::CArchiveEx& ar) {
  if (ar.IsStoring()) {
    ar << m_strInstrumentId << m_strExchangeId << m_nHedgeFlag << m_dLongMarginRatioByMoney
       << m_dLongMarginRatioByVolume << m_dShortMarginRatioByMoney << m_dShortMarginRatioByVolume;
  } else {
    ar >> m_strInstrumentId >> m_strExchangeId >> m_nHedgeFlag >> m_dLongMarginRatioByMoney >>
        m_dLongMarginRatioByVolume >> m_dShortMarginRatioByMoney >> m_dShortMarginRatioByVolume;
  }
}

// CopyCode cuts the code to 39 characters, so a longer one is stored shortened without any signal
// to the caller.
CQueryMarginRateItem::CQueryMarginRateItem(std::string instrumentId, int hedgeFlag) : m_nHedgeFlag(hedgeFlag) {
  CopyCode(m_szInstrumentId, instrumentId);
}

CQueryMarginRateItem::~CQueryMarginRateItem() = default;

CQueryCommissionRateItem::CQueryCommissionRateItem(std::string instrumentId) {
  CopyCode(m_szInstrumentId, instrumentId);
}

CQueryCommissionRateItem::~CQueryCommissionRateItem() = default;

}  // namespace Zelv::Dealcore

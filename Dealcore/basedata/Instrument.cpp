/*
 * Describes a tradable instrument, classifies it by its type code, and splits symbols and names
 * into a head and trailing digits. CInstrument owns its optional margin and commission rates:
 * copying clones them, and assignment works through a copy and Swap. The comparisons with rate
 * records decide which rate belongs to an instrument. CInstrumentClass takes its product data from
 * an instrument, while CLeg copies the identifying fields and keeps a plain pointer that it does
 * not own.
 */
#include "Dealcore/basedata/Instrument.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "Dealcore/util/Archive.h"
#include "Dealcore/util/Common.h"
#include "wincompat/Assert.h"

namespace Zelv::Dealcore {

namespace {

// Plain range tests accept any char value, including the negative ones that bytes of multibyte
// text have where char is signed.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A full match of "^(<head>*)([0-9]*)": a run of head characters, then a run
// of digits reaching the end (the two classes are disjoint, so the split is
// unique).
template <class Head>
bool SplitHeadDigits(const std::string& text, Head head, std::string& first, std::string& second) {
  // "rb2410" splits into "rb" and "2410". "rb2410C" fails because the digits do not reach the end.
  std::size_t i = 0;
  while (i < text.size() && head(text[i])) ++i;
  std::size_t j = i;
  while (j < text.size() && IsDigit(text[j])) ++j;
  // Checked before the outputs are written, so a failed match leaves both as they were. Empty text
  // matches and gives two empty parts.
  if (j != text.size()) return false;
  first.assign(text, 0, i);
  second.assign(text, i, std::string::npos);
  return true;
}

// The type is a character code. The range '7' to ';' holds five consecutive codes: '7', '8', '9',
// ':' and ';'.
bool IsStockClass(int type) { return type >= '7' && type <= ';'; }

}  // namespace

// ---- CInstrumentLongCode ----------------------------------------------------

CInstrumentLongCode::~CInstrumentLongCode() = default;

// Matches the exchange ID followed directly by the instrument ID, such as "SHFErb2410", without
// building the joined string. The length test comes first so that neither comparison can start
// beyond the end of the text.
bool CInstrumentLongCode::operator==(const std::string& text) const {
  return text.size() == m_strExchangeID.size() + m_strInstrumentID.size() &&
         text.compare(0, m_strExchangeID.size(), m_strExchangeID) == 0 &&
         text.compare(m_strExchangeID.size(), std::string::npos, m_strInstrumentID) == 0;
}

bool CInstrumentLongCode::operator==(const CInstrumentLongCode& other) const {
  // An empty instrument ID equals nothing, not even another empty one, so unset codes never match
  // each other.
  if (other.m_strInstrumentID.empty()) return false;
  return m_strInstrumentID == other.m_strInstrumentID && m_strExchangeID == other.m_strExchangeID;
}

// ---- CInstrument ------------------------------------------------------------

CInstrument::CInstrument()
    : m_nID(-1),
      m_nProviderId(-1),
      m_nPutCall(0),
      m_dStrike(0),
      m_dFactor(0),
      m_nType(-1),
      m_dTickSize(0),
      m_bIocSupported(false),
      m_nParentId(-1),
      m_nMarketOrderMax(0),
      m_nMarketOrderMin(0),
      m_nLimitOrderMax(0),
      m_nLimitOrderMin(0),
      m_pMarginRate(nullptr),
      m_pCommissionRate(nullptr) {}

CInstrument::CInstrument(const CInstrument& other)
    : CDataObject(other),
      m_nID(other.m_nID),
      m_nProviderId(other.m_nProviderId),
      m_strSymbol(other.m_strSymbol),
      m_strExchangeID(other.m_strExchangeID),
      m_strName(other.m_strName),
      m_strProduct(other.m_strProduct),
      m_nPutCall(other.m_nPutCall),
      m_dStrike(other.m_dStrike),
      m_dFactor(other.m_dFactor),
      m_strOffering(other.m_strOffering),
      m_strMaturity(other.m_strMaturity),
      m_nType(other.m_nType),
      m_dTickSize(other.m_dTickSize),
      m_bIocSupported(other.m_bIocSupported),
      m_strUnderlying(other.m_strUnderlying),
      m_nParentId(other.m_nParentId),
      m_nMarketOrderMax(other.m_nMarketOrderMax),
      m_nMarketOrderMin(other.m_nMarketOrderMin),
      m_nLimitOrderMax(other.m_nLimitOrderMax),
      m_nLimitOrderMin(other.m_nLimitOrderMin),
      m_pMarginRate(nullptr),
      m_pCommissionRate(nullptr) {
  // Both clones are held by smart pointers until the second one exists. If that allocation throws,
  // the destructor of this unfinished object does not run, and the margin clone would otherwise
  // leak.
  std::unique_ptr<CMarginRate> margin(other.m_pMarginRate ? new CMarginRate(*other.m_pMarginRate) : nullptr);
  std::unique_ptr<CCommissionRate> commission(
      other.m_pCommissionRate ? new CCommissionRate(*other.m_pCommissionRate) : nullptr);
  m_pMarginRate = margin.release();
  m_pCommissionRate = commission.release();
}

// All copying that can throw happens before this object is touched. After the swap the local copy
// holds the old rates and deletes them on return; self-assignment works the same way.
CInstrument& CInstrument::operator=(const CInstrument& other) {
  CInstrument copy(other);
  Swap(copy);
  return *this;
}

CInstrument::~CInstrument() {
  delete m_pMarginRate;
  delete m_pCommissionRate;
}

// A field added to the class needs a line both in the copy constructor and here, or assignment
// would silently keep the old value.
void CInstrument::Swap(CInstrument& o) noexcept {
  using std::swap;
  swap(m_nID, o.m_nID);
  swap(m_nProviderId, o.m_nProviderId);
  swap(m_strSymbol, o.m_strSymbol);
  swap(m_strExchangeID, o.m_strExchangeID);
  swap(m_strName, o.m_strName);
  swap(m_strProduct, o.m_strProduct);
  swap(m_nPutCall, o.m_nPutCall);
  swap(m_dStrike, o.m_dStrike);
  swap(m_dFactor, o.m_dFactor);
  swap(m_strOffering, o.m_strOffering);
  swap(m_strMaturity, o.m_strMaturity);
  swap(m_nType, o.m_nType);
  swap(m_dTickSize, o.m_dTickSize);
  swap(m_bIocSupported, o.m_bIocSupported);
  swap(m_strUnderlying, o.m_strUnderlying);
  swap(m_nParentId, o.m_nParentId);
  swap(m_nMarketOrderMax, o.m_nMarketOrderMax);
  swap(m_nMarketOrderMin, o.m_nMarketOrderMin);
  swap(m_nLimitOrderMax, o.m_nLimitOrderMax);
  swap(m_nLimitOrderMin, o.m_nLimitOrderMin);
  // Swapping the pointers exchanges ownership, so each rate still has exactly one owner.
  swap(m_pMarginRate, o.m_pMarginRate);
  swap(m_pCommissionRate, o.m_pCommissionRate);
}

// A future's commission is kept per product: a rate stored for "rb" fits both "rb2410" and
// "rb2501" when their m_strProduct is "rb". Other types are matched by provider alone.
bool CInstrument::operator==(const CCommissionRate& rate) const {
  if (m_nProviderId != rate.m_nProviderId) return false;
  if (IsFuture()) return rate.m_strInstrumentId == m_strProduct;
  return true;
}

// Unlike commission, margin is matched by the full symbol, so each contract needs its own rate.
bool CInstrument::operator==(const CMarginRate& rate) const {
  return m_nProviderId == rate.m_nProviderId && rate.m_strInstrumentId == m_strSymbol;
}

// Sorts by exchange first and by symbol within one exchange, both as plain character order. Equal
// entries give false both ways, as a sort predicate requires. Neither pointer may be null.
bool CInstrument::less_second_p(const CInstrument* a, const CInstrument* b) {
  int c = a->m_strExchangeID.compare(b->m_strExchangeID);
  if (c != 0) return c < 0;
  return a->m_strSymbol.compare(b->m_strSymbol) < 0;
}

int CInstrument::GetDecimalLen() const { return Zelv::Util::GetMarketDataDecimalLen(m_dTickSize); }

bool CInstrument::Anyprice() const { return false; }

bool CInstrument::IsCloseToday() const { return !IsStockClass(m_nType); }

bool CInstrument::IsStock() const { return IsStockClass(m_nType); }

bool CInstrument::IsFuture() const { return m_nType == pcFutures; }

bool CInstrument::IsOption() const { return m_nType == pcOptions || m_nType == pcSpotOption; }

// Compares character codes, so the type must be '1' to '4' and not the numbers 1 to 4.
bool CInstrument::IsLongShort() const { return m_nType >= '1' && m_nType <= '4'; }

// The default provider ID of -1 marks an instrument not yet tied to a provider, for which neither
// margin nor commission applies.
bool CInstrument::IsMargin() const { return m_nProviderId >= 0 && !IsStock(); }

bool CInstrument::IsCommission() const { return m_nProviderId >= 0; }

bool CInstrument::IsCommissionRate() const { return false; }

CInstrumentLongCode CInstrument::GetLongCode() const { return CInstrumentLongCode(m_strSymbol, m_strExchangeID); }

std::string CInstrument::ToString() const {
  // "合约:%1%,名称:%2%"
  std::string text = "合约:";
  text += m_strSymbol;
  text += ",名称:";
  text += m_strName;
  return text;
}

std::string CInstrument::GetFmtString(bool bSign) const {
  char buf[16];
  // Builds a printf format rather than a formatted price, hence the doubled percent signs. With
  // two decimals the result is "%.2f", or "%+.2f" with a sign.
  std::snprintf(buf, sizeof buf, bSign ? "%%+.%df" : "%%.%df", GetDecimalLen());
  return buf;
}

std::string CInstrument::FormatPrice(double price) const { return Zelv::Util::StringFormat("%.*f", GetDecimalLen(), price); }

int CInstrument::GetDefaultHand() const { return IsStock() ? 1000 : 1; }

// Not const because a future without a product gets it from its symbol on the first call and keeps
// it: "rb2410" stores "rb". The ID puts the type number in front, so type 49 with product "rb"
// gives "49rb".
std::string CInstrument::GetProductId() {
  if (m_strProduct.empty() && IsFuture()) {
    std::string product, yearMonth;
    if (GetTypeBySymbol(product, yearMonth)) m_strProduct = product;
  }
  // Still empty for a non-future without a product, or for a future whose symbol has no leading
  // letters or does not split.
  if (m_strProduct.empty()) return std::string();
  // Twelve bytes hold the longest 32-bit value, "-2147483648" with 11 characters, and its
  // terminator.
  char code[12];
  int n = std::snprintf(code, sizeof code, "%d", m_nType);
  std::string id;
  id.reserve(static_cast<std::size_t>(n) + m_strProduct.size());
  id.append(code, static_cast<std::size_t>(n));
  id += m_strProduct;
  return id;
}

bool CInstrument::GetTypeBySymbol(std::string& product, std::string& yearMonth) const {
  if (!IsFuture()) return false;
  return SplitHeadDigits(m_strSymbol, IsAsciiLetter, product, yearMonth);
}

// Takes any run of non-digits as the head, so names in Chinese characters split too: "螺纹钢2410"
// gives "螺纹钢" and "2410". The symbol variant accepts ASCII letters only.
bool CInstrument::GetTypeByName(std::string& prefix, std::string& digits) const {
  if (!IsFuture()) return false;
  return SplitHeadDigits(m_strName, [](char c) { return !IsDigit(c); }, prefix, digits);
}

void CInstrument::SerializeRate(Zelv::Util::CArchiveEx& ar) {
  if (!ar.IsStoring()) {
    ar >> m_strExchangeID >> m_strSymbol;
    // The presence bytes cannot be read: the archive has no byte read. The
    // attached rates stay as they are.
    ZELV_ASSERT(ar.IsStoring());
    return;
  }
  ar << m_strExchangeID << m_strSymbol;
  // The flag goes ahead of the optional block because nothing else in the stream shows whether a
  // rate follows.
  ar << (m_pMarginRate != nullptr);
  if (m_pMarginRate) m_pMarginRate->Serialize(ar);
  ar << (m_pCommissionRate != nullptr);
  if (m_pCommissionRate) m_pCommissionRate->Serialize(ar);
}

// ---- CInstrumentClass -------------------------------------------------------

CInstrumentClass::CInstrumentClass(CInstrument* pInstrument) {
  // A null instrument is accepted and leaves the members at their initial values.
  if (pInstrument == nullptr) return;
  m_nProviderId = pInstrument->m_nProviderId;
  m_nProductClass = pInstrument->m_nType;
  m_strProductId = pInstrument->m_strProduct;
  m_strExchangeId = pInstrument->m_strExchangeID;
  m_strInstrumentId = pInstrument->m_strSymbol;
  if (pInstrument->IsFuture()) {
    std::string prefix, digits;
    // For a future the contract digits are dropped, so that contracts of one product share a name.
    // A name that does not split, or begins with a digit, falls through to the product ID below.
    if (pInstrument->GetTypeByName(prefix, digits)) m_strInstrumentName = prefix;
  }
  if (m_strInstrumentName.empty()) m_strInstrumentName = m_strProductId;
}

CInstrumentClass::~CInstrumentClass() = default;

// ---- CLeg -------------------------------------------------------------------

CLeg::CLeg(CFrameworkBase* pFramework)
    : m_nLegId(-1),
      m_dWeight(0),
      m_nInstrumentId(-1),
      m_nParentId(-1),
      m_nSide(0),
      m_bMain(false),
      m_pFramework(pFramework),
      m_pInstrument(nullptr) {}

// The leg keeps the pointer without owning it, so the instrument must outlive any use made of it
// through the leg.
CLeg::CLeg(CInstrument* pInstrument, double weight)
    : m_nLegId(-1),
      m_dWeight(weight),
      m_nInstrumentId(-1),
      m_nParentId(-1),
      m_nSide(0),
      m_bMain(false),
      m_pFramework(nullptr),
      m_pInstrument(pInstrument) {
  // The identifying fields are copied once and do not follow later changes to the instrument. With
  // a null pointer both IDs stay -1.
  if (pInstrument != nullptr) {
    m_nInstrumentId = pInstrument->m_nID;
    m_nParentId = pInstrument->m_nParentId;
    m_strExchangeID = pInstrument->m_strExchangeID;
    m_strSymbol = pInstrument->m_strSymbol;
  }
}

// Written out by hand because m_nLegId is reached through load() and store(), as an atomic is, and
// an atomic cannot be copied directly. The framework and instrument pointers are shared with the
// source.
CLeg::CLeg(const CLeg& other)
    : m_nLegId(other.m_nLegId.load()),
      m_dWeight(other.m_dWeight),
      m_nInstrumentId(other.m_nInstrumentId),
      m_nParentId(other.m_nParentId),
      m_nSide(other.m_nSide),
      m_bMain(other.m_bMain),
      m_strExchangeID(other.m_strExchangeID),
      m_strSymbol(other.m_strSymbol),
      m_pFramework(other.m_pFramework),
      m_pInstrument(other.m_pInstrument) {}

CLeg& CLeg::operator=(const CLeg& other) {
  if (this == &other) return *this;
  // Only the leg ID is transferred through load() and store(); the assignment as a whole is not
  // one atomic step.
  m_nLegId.store(other.m_nLegId.load());
  m_dWeight = other.m_dWeight;
  m_nInstrumentId = other.m_nInstrumentId;
  m_nParentId = other.m_nParentId;
  m_nSide = other.m_nSide;
  m_bMain = other.m_bMain;
  m_strExchangeID = other.m_strExchangeID;
  m_strSymbol = other.m_strSymbol;
  m_pFramework = other.m_pFramework;
  m_pInstrument = other.m_pInstrument;
  return *this;
}

CLeg::~CLeg() = default;

}  // namespace Zelv::Dealcore

/*
 * Steps a floating-point value shown in the buddy window of an MFC spin control. The buddy's text
 * is the value itself: GetPos parses it and SetValueForBuddy rewrites it, while the native
 * position is only a scaled integer between 0 and m_nIntRange. An arrow click reaches OnDeltapos,
 * which adds the step to the parsed text, clamps or wraps the result and writes it back. Range and
 * step are kept in members, so they may be set before the window exists; InitSpinCtrl applies them
 * later. CNumberEdit is a separate edit field that never stays empty.
 */
#include "Panekit/controls/NumSpinCtrl.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// SetIntPos sends the position in one 16-bit half of a LONG, which the control reads as signed, so
// this is the largest value that survives.
constexpr int kMaxIntRange = 32767;

// True when fmt takes exactly one double: one conversion of e, f, g or a
// (either case) with flags, width, precision and an optional 'l', and
// "%%" literals; nothing else may read an argument.
bool TakesOneDouble(const char* fmt) {
  int conversions = 0;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'l') ++p;
    // A '*' width or precision fails here because it would read an int. strchr also matches the
    // terminating null, so a lone '%' at the end needs the test of *p first.
    if (!*p || !std::strchr("eEfFgGaA", *p)) return false;
    ++conversions;
  }
  // "%%" alone counts 0 and "%f %f" counts 2; both are refused.
  return conversions == 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// fmt is one of the formats built here, or a caller's format that
// TakesOneDouble accepted.
std::string Print(const char* fmt, double v) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, fmt, v);
  if (n < 0) return std::string();
  // snprintf returns the full length even when it had to cut the text, so a result below the
  // buffer size is complete. Otherwise the second pass gets exactly n + 1 bytes and the terminator
  // is dropped.
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt, v);
  big.resize(static_cast<std::size_t>(n));
  return big;
}
#pragma GCC diagnostic pop

// Trailing zeros, then a trailing separator, go when the text has one.
void TrimZeros(std::string& s, char sep) {
  // Without this test "100" would shrink to "1". With a separator, "100.00" becomes "100" and
  // "1.50" becomes "1.5".
  if (s.find(sep) == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == sep) s.pop_back();
}

}  // namespace

IMPLEMENT_DYNAMIC(CNumSpinCtrl, CCommSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CNumSpinCtrl, CCommSpinButtonCtrl)
  ON_WM_CREATE()
  ON_NOTIFY_REFLECT_EX(UDN_DELTAPOS, &CNumSpinCtrl::OnDeltapos)
END_MESSAGE_MAP()

CNumSpinCtrl::CNumSpinCtrl()
    : m_dMin(0.0),
      m_dMax(100.0),
      m_dDelta(1.0),
      m_nIntRange(100),
      m_nDecimalPlaces(-1),
      m_bTrimTrailingZeros(1),
      m_cDecimalSeparator('.') {
  // Printed numbers use the separator of the C locale, so trimming has to look for the same
  // character.
  const lconv* lc = std::localeconv();
  if (lc && lc->decimal_point && lc->decimal_point[0]) m_cDecimalSeparator = lc->decimal_point[0];
}

CNumSpinCtrl::~CNumSpinCtrl() = default;

void CNumSpinCtrl::SetRangeAndDelta(double dMin, double dMax, double dDelta) {
  m_dMin = dMin;
  m_dMax = dMax;
  m_dDelta = dDelta;
  // A zero step would divide by zero below; the new limits are stored, but the integer range stays
  // as it was.
  if (m_dDelta == 0.0) return;
  const double steps = std::fabs(m_dMax - m_dMin) / std::fabs(m_dDelta);
  // 0 to 100 by 0.5 gives 200 positions; 0 to 1 by 0.00001 would give about 100000 and is capped.
  // The comparison is made in double, before the cast, so a huge quotient cannot overflow the int.
  m_nIntRange = steps >= kMaxIntRange ? kMaxIntRange : static_cast<int>(steps);
  if (::IsWindow(m_hWnd)) SendMessage(UDM_SETRANGE32, 0, m_nIntRange);
  if (m_dMin != m_dMax) SetIntPos(GetPos());
}

void CNumSpinCtrl::GetRangeAndDelta(double& dMin, double& dMax, double& dDelta) {
  dMin = m_dMin;
  dMax = m_dMax;
  dDelta = m_dDelta;
}

// The text is not clamped: a value outside the limits is shown as given, while the integer
// position stops at the nearer end.
void CNumSpinCtrl::SetPos(double dValue) {
  SetValueForBuddy(dValue);
  SetIntPos(dValue);
}

// Returns 0.0 without a window or a buddy, and also for text that does not start with a number, so
// callers cannot tell these cases from a real zero.
double CNumSpinCtrl::GetPos() {
  if (!::IsWindow(m_hWnd)) return 0.0;
  CWnd* buddy = GetBuddy();
  if (!buddy) return 0.0;
  CString text;
  buddy->GetWindowText(text);
  return std::atof(text);
}

void CNumSpinCtrl::SetDecimalPlaces(int nPlaces) { m_nDecimalPlaces = nPlaces; }
int CNumSpinCtrl::GetDecimalPlaces() { return m_nDecimalPlaces; }
void CNumSpinCtrl::SetTrimTrailingZeros(int bTrim) { m_bTrimTrailingZeros = bTrim; }
int CNumSpinCtrl::GetTrimTrailingZeros() { return m_bTrimTrailingZeros; }
void CNumSpinCtrl::SetFormatString(const char* lpszFormat) { m_strFormat = lpszFormat ? lpszFormat : ""; }

void CNumSpinCtrl::SetValueForBuddy(double dValue) {
  if (!::IsWindow(m_hWnd)) return;
  const HWND h = reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY));
  if (!h) return;
  CWnd* buddy = CWnd::FromHandle(h);
  CString text;
  // A format that would read anything but the one value is not used.
  if (!m_strFormat.IsEmpty() && TakesOneDouble(m_strFormat))
    text = Print(m_strFormat, dValue).c_str();
  else
    text = FormatValue(dValue);
  buddy->SetWindowText(text);
}

void CNumSpinCtrl::SetIntPos(double dValue) {
  // Equal limits would make the scaling below divide by zero.
  if (m_dMax == m_dMin || !::IsWindow(m_hWnd)) return;
  int pos;
  // Between the limits the value is scaled and rounded: with 0 to 100 and 200 positions, 25.3
  // gives 50.6 + 0.5, cut to 51.
  if (dValue < m_dMin)
    pos = 0;
  else if (dValue > m_dMax)
    pos = m_nIntRange;
  else
    pos = static_cast<int>((dValue - m_dMin) / (m_dMax - m_dMin) * m_nIntRange + 0.5);
  SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<WORD>(pos), 0));
}

CString CNumSpinCtrl::FormatValue(double dValue) {
  // This text also decides the notation when a count of places is set: 2500000 prints as
  // "2.5e+06", so two places give "2.50e+06", trimmed back to "2.5e+06".
  std::string s = Print("%g", dValue);
  bool exponent = false;
  // Any negative count is the general format (a negative precision in
  // the built format would be undefined).
  if (m_nDecimalPlaces >= 0) {
    exponent = s.find('e') != std::string::npos;
    char fmt[32];
    std::snprintf(fmt, sizeof fmt, exponent ? "%%.%de" : "%%.%df", m_nDecimalPlaces);
    s = Print(fmt, dValue);
  }
  if (m_bTrimTrailingZeros) {
    // The exponent is set aside because its own zeros count: "1.50e+10" trimmed as a whole would
    // end as "1.50e+1".
    const std::size_t e = s.find('e');
    if (e != std::string::npos) {
      std::string mantissa = s.substr(0, e);
      TrimZeros(mantissa, m_cDecimalSeparator);
      s = mantissa + s.substr(e);
    } else {
      TrimZeros(s, m_cDecimalSeparator);
    }
  }
  return CString(s.c_str());
}

void CNumSpinCtrl::InitSpinCtrl() { SetRangeAndDelta(m_dMin, m_dMax, m_dDelta); }

void CNumSpinCtrl::PreSubclassWindow() {
  CCommSpinButtonCtrl::PreSubclassWindow();
  InitSpinCtrl();
}

int CNumSpinCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CCommSpinButtonCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  InitSpinCtrl();
  return 0;
}

BOOL CNumSpinCtrl::OnDeltapos(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* ud = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  // The step starts from the buddy's text, so a number typed by hand is taken into account.
  double v = GetPos() + ud->iDelta * m_dDelta;
  const bool wrap = (GetStyle() & UDS_WRAP) != 0;
  if (ud->iDelta < 0) {
    // The tolerance keeps rounding noise from counting as a crossed limit. Going up to 0.3, a sum
    // of 0.30000000000000004 is within 1e-9 and does not wrap.
    const double t = std::max(1e-9, std::fabs(std::max(v, m_dMin)) * 1e-9);
    if (m_dMin - v > t) v = wrap ? m_dMax : m_dMin;
  } else {
    const double t = std::max(1e-9, std::fabs(std::max(v, m_dMax)) * 1e-9);
    if (v - m_dMax > t) v = wrap ? m_dMin : m_dMax;
  }
  // Only the text is written here; the zero result lets the control move its integer position
  // itself.
  SetValueForBuddy(v);
  *pResult = 0;
  return FALSE;  // the parent hears of the step too
}

// ---- CNumberEdit ----

IMPLEMENT_DYNAMIC(CNumberEdit, CSelecClassCodeEdit)

BEGIN_MESSAGE_MAP(CNumberEdit, CSelecClassCodeEdit)
  ON_CONTROL_REFLECT(EN_CHANGE, &CNumberEdit::OnChange)
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CNumberEdit::SetData(double dValue, int nDecimals) {
  char fmt[32];
  std::snprintf(fmt, sizeof fmt, "%%.%df", nDecimals);
  SetWindowText(Print(fmt, dValue).c_str());
}

// The "0" is selected so that the next digit typed replaces it. A change notice caused by
// SetWindowText ends at the length test.
void CNumberEdit::OnChange() {
  if (GetWindowTextLength() != 0) return;
  SetWindowText("0");
  SetSel(0, 1);
  SendMessage(EM_SCROLLCARET);
}

void CNumberEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (::IsWindow(m_wndSelect.GetSafeHwnd())) m_wndSelect.ShowWindow(SW_HIDE);
  CSelecClassCodeEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

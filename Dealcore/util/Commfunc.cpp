#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Dealcore/util/Common.h"
#include "wincompat/Assert.h"
#include "wincompat/Clock.h"
#include "wincompat/Interlocked.h"
#include "wincompat/Sys.h"

namespace Zelv::Util {

// ---- text ----------------------------------------------------------------

std::string StringFormat(const char* format, ...) {
  if (!format) return std::string();
  va_list args;
  va_start(args, format);
  int n = wincompat::vscprintf(format, args);
  va_end(args);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  int written = std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  if (written <= 0) return std::string();
  out.resize(static_cast<std::size_t>(written < n ? written : n));
  return out;
}

bool StringReplace(std::string& text, std::string from, std::string to) {
  if (from.empty()) return false;
  bool replaced = false;
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
    replaced = true;
  }
  return replaced;
}

void SplitString(std::string text, std::vector<std::string>& out, std::string delimiters) {
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find_first_of(delimiters, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

void TrimString(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  std::size_t last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
}

namespace {
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::string& strltrim(std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  text.erase(0, i);
  return text;
}

std::string& strrtrim(std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  text.erase(n);
  return text;
}

std::string& strtrim(std::string& text) { return strltrim(strrtrim(text)); }

int StringCompareIgnoreCase(std::string a, std::string b) { return wincompat::stricmp(a.c_str(), b.c_str()); }

bool CharIsNumber(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

bool StringIsNumber(std::string text, bool allowDecimal) {
  if (text.empty()) return false;
  bool seenDot = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 0) {
      if (c == '0') {
        if (text.size() != 1) return false;
        continue;
      }
      if (c == '-' || c == '+') {
        if (text.size() < 2 || !CharIsNumber(text[1])) return false;
        continue;
      }
    }
    if (CharIsNumber(c)) continue;
    if (allowDecimal && c == '.' && i > 0 && !seenDot) {
      seenDot = true;
      continue;
    }
    return false;
  }
  return true;
}

// ---- dates and times -----------------------------------------------------

std::time_t ConvertTime(std::string date, std::string time) {
  if (time.empty()) return 0;
  if (date.size() > 7) {
    std::string text = date + " " + time;
    return ConvertStringToTime(text, "%4d%2d%2d %d:%d:%d", 6);
  }
  return ConvertStringToTime(time, "%d:%d:%d", 3);
}

std::time_t ConvertStringToTime(std::string& text, std::string format, int fields) {
  if (fields == 3) {
    int year = 0, month = 0, day = 0;
    GetCurrentDate(year, month, day);
    text = StringFormat("%d ", year * 10000 + month * 100 + day) + text;
    return ConvertStringToTime(text, "%4d%2d%2d %d:%d:%d", 6);
  }
  if (fields != 6) return 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The format is the caller's own (one of the two above), never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::sscanf(text.c_str(), format.c_str(), &year, &month, &day, &hour, &minute, &second);
#pragma GCC diagnostic pop
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  std::time_t r = std::mktime(&t);
  return r == static_cast<std::time_t>(-1) ? 0 : r;
}

bool ConvertStringToDate(std::string& text, int& year, int& month, int& day) {
  if (text.size() != 8) return false;
  int v = std::atoi(text.c_str());
  year = v / 10000;
  month = v / 100 % 100;
  day = v % 100;
  return true;
}

bool GetCurrentDate(int& year, int& month, int& day) {
  std::tm t{};
  wincompat::LocalNow(&t);
  year = t.tm_year + 1900;
  month = t.tm_mon + 1;
  day = t.tm_mday;
  return true;
}

std::string FormatTime(std::time_t t, std::string format) {
  std::tm local{};
  if (!wincompat::LocalTime(t, &local)) return std::string();
  char buf[30];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::size_t n = std::strftime(buf, sizeof buf, format.c_str(), &local);
#pragma GCC diagnostic pop
  return std::string(buf, n);
}

// ---- character codes -----------------------------------------------------

int BuySellToLongShort(int side, bool reverse) {
  int answer;
  if (side == '0') {
    answer = '2';
  } else if (side == '1') {
    answer = '3';
  } else {
    ZELV_ASSERT(false);
    return '2';
  }
  if (reverse) answer = answer == '2' ? '3' : '2';
  return answer;
}

int PosiDirectionToSide(char direction) {
  switch (direction) {
    case '1':
    case '2':
      return '0';
    case '3':
      return '1';
    default:
      ZELV_ASSERT(false);
      return '0';
  }
}

bool IsFutureType(int productClass) { return productClass == '1'; }
bool IsOptionType(int productClass) { return productClass == '2' || productClass == '6'; }
bool IsStockType(int productClass) { return productClass >= '7' && productClass <= ';'; }
bool IsClose(int offsetFlag) { return offsetFlag >= '1' && offsetFlag <= '4'; }

// ---- numbers -------------------------------------------------------------

bool IsNan(double value) { return std::isnan(value); }

bool Is_nan(double value) {
  return std::isnan(value) || std::isinf(value) || value == DBL_MAX || value == DBL_MIN;
}

int GetMarketDataDecimalLen(double tickSize) {
  if (tickSize >= 1) return 0;
  if (tickSize >= 0.1) return 1;
  if (tickSize >= 0.01) return 2;
  if (tickSize >= 0.001) return 3;
  return 0;
}

// ---- instrument codes ----------------------------------------------------

std::string GetInstrumentIdYM(std::string& sInstrumentId) {
  std::size_t first = 0;
  while (first < sInstrumentId.size() && !CharIsNumber(sInstrumentId[first])) ++first;
  if (first == sInstrumentId.size()) return std::string();
  std::size_t end = first;
  while (end < sInstrumentId.size() && CharIsNumber(sInstrumentId[end])) ++end;
  if (end != sInstrumentId.size()) return std::string();
  return sInstrumentId.substr(first);
}

std::string GetProductIdByInstrumentIdYM(std::string& sInstrumentId) {
  ZELV_ASSERT(!sInstrumentId.empty());
  std::string ym = GetInstrumentIdYM(sInstrumentId);
  if (ym.empty()) return std::string();
  return sInstrumentId.substr(0, sInstrumentId.size() - ym.size());
}

// ---- system --------------------------------------------------------------

bool ThreadSleep(unsigned milliseconds) {
  Sleep(milliseconds);
  return true;
}

unsigned AtomAdd(void* counter, unsigned n) {
  return static_cast<unsigned>(
      InterlockedExchangeAdd(static_cast<volatile std::int32_t*>(counter), static_cast<std::int32_t>(n)));
}

unsigned AtomDec(void* counter, int n) {
  // Two's-complement negation, so that any n (INT_MIN included) is defined.
  std::int32_t minus = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(n));
  return static_cast<unsigned>(InterlockedExchangeAdd(static_cast<volatile std::int32_t*>(counter), minus));
}

}  // namespace Zelv::Util

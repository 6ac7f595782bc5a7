/*
 * Turns price texts into doubles and back, with at most three decimal places either way.
 */
#include "simbroker/Front.h"

#include <cstdio>
#include <cstdlib>

namespace simbroker {

// Reading stops at size or the first NUL, so a full field needs no terminator. ".5" and "5." pass;
// "", "1e5" and "1.2345" fail and leave *out alone.
bool ParsePriceText(const char* text, std::size_t size, double* out) {
  std::string s;
  for (std::size_t i = 0; i < size && text[i] != '\0'; ++i) s += text[i];
  // Digits with at most one point and three decimal places; an optional sign.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || decimals > 3) return false;
  *out = std::strtod(s.c_str(), nullptr);
  return true;
}

// No price gives an empty text. 2.5 becomes "2.500", then "2.5"; 100 ends as "100", because the
// stripping stops at the point.
std::string PriceText(double price) {
  if (!std::isfinite(price) || price == kNoPrice) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", price);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace simbroker

/*
 * Turns text into one file name, keeping ASCII letters, digits, '.', '_' and '-' and writing every
 * other byte as '%' with two hex digits: "a/b" becomes "a%2Fb".
 */
#include "wincompat/SafeName.h"

namespace wincompat {

std::string SafeFileName(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '_' || c == '-';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  // Empty, "." and "..": '%' alone is never produced otherwise; dots are encoded.
  if (out.empty()) return "%";
  // A '%' in the text is written as "%25", so no other text gives this name.
  if (out == ".") return "%2E";
  if (out == "..") return "%2E%2E";
  return out;
}

}  // namespace wincompat

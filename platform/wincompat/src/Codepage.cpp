/*
 * Converts text between GBK and UTF-8 with iconv and checks whether bytes are well-formed UTF-8.
 * Both conversions run through one loop, on handles that each thread opens at its first conversion
 * and closes when it ends. Input that cannot be converted does not fail the call: '?' takes its
 * place and the rest goes on. The UTF-8 check needs no handle.
 */
#include "wincompat/Codepage.h"

#include <iconv.h>

#include <cerrno>

namespace wincompat {
namespace {

// One pair of conversion handles per thread (iconv_t is not thread-safe).
struct Handles {
  // A failed iconv_open leaves (iconv_t)-1 here; Convert tests for it and the destructor must not
  // close it.
  iconv_t toUtf8 = iconv_open("UTF-8", "GBK");
  iconv_t toGbk = iconv_open("GBK", "UTF-8");
  ~Handles() {
    if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
    if (toGbk != reinterpret_cast<iconv_t>(-1)) iconv_close(toGbk);
  }
};

Handles& ThreadHandles() {
  thread_local Handles h;
  return h;
}

// Length of the character that starts at `p` in the source encoding, used to
// step over something that cannot be converted.
std::size_t Utf8CharLen(const unsigned char* p, std::size_t left) {
  unsigned char c = p[0];
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n > left) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

// Two bytes only for a lead of 0x81 to 0xFE with a trail of 0x40 to 0xFE other than 0x7F. A stray
// lead counts as one byte, so the ASCII after it is kept.
std::size_t GbkCharLen(const unsigned char* p, std::size_t left) {
  if (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2 && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F) return 2;
  return 1;
}

std::string Convert(iconv_t cd, std::string_view in, bool fromUtf8) {
  std::string out;
  if (in.empty()) return out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark the rest.
    for (unsigned char c : in) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  // The handle is reused from call to call, so it is put back to its initial state first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      // Only the 1024-byte buffer was full: its bytes are already in `out`, and iconv has moved
      // src on, so the loop carries on from there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one source character, write '?'.
      const auto* p = reinterpret_cast<const unsigned char*>(src);
      // The skip is at least 1 and at most srcLeft, so the loop ends and srcLeft cannot wrap. A
      // four-byte emoji, which GBK lacks, becomes a single '?'.
      std::size_t skip = fromUtf8 ? Utf8CharLen(p, srcLeft) : GbkCharLen(p, srcLeft);
      src += skip;
      srcLeft -= skip;
      out.push_back('?');
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return Convert(ThreadHandles().toUtf8, gbk, false); }

std::string Utf8ToGbk(std::string_view utf8) { return Convert(ThreadHandles().toGbk, utf8, true); }

bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || (n == 1 && c < 0xC2) || (n == 3 && c > 0xF4)) return false;
    if (i + static_cast<std::size_t>(n) >= s.size()) return false;  // the sequence runs past the end
    // Keeps the lead byte's payload bits: E4 BD A0 gives 4, then 0x13D, then 0x4F60.
    unsigned cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 0x10FFFF; two-byte overlongs were
    // already refused by the lead test (below 0xC2).
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

}  // namespace wincompat

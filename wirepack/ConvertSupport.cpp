/*
 * Turns UTF-8 text into NUL-terminated GBK that fits a fixed-size record member, cutting overlong
 * text between characters.
 */
#include "ConvertSupport.h"

#include "wincompat/Codepage.h"

namespace wirepack::detail {

std::string Utf8ToAnsi(std::string_view text) { return wincompat::Utf8ToGbk(text); }

std::size_t GbkCut(std::string_view gbk, std::size_t limit) {
  std::size_t i = 0;
  while (i < gbk.size()) {
    const unsigned char lead = static_cast<unsigned char>(gbk[i]);
    // 0x81-0xFE lead a two-byte character; everything else stands alone.
    const std::size_t width = (lead >= 0x81 && lead <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    // A pair straddling the limit is dropped whole: four two-byte characters with limit 5 give 4.
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

void StoreUtf8Bytes(char* member, std::size_t capacity, std::string_view utf8) {
  if (utf8.empty()) {
    member[0] = '\0';
    return;
  }
  const std::string gbk = Utf8ToAnsi(utf8);
  const std::string_view text = UpToNul(gbk);
  // Reserves a byte for the NUL; capacity 0 would wrap around.
  StoreBytes(member, capacity, text.substr(0, GbkCut(text, capacity - 1)));
}

}  // namespace wirepack::detail

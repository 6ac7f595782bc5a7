// Helpers every broker adapter uses for the texts it writes into fixed-width
// broker records and for the 28-byte account stamp of its messages.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace Zelv::Dealcore {
class CConnectionInfo;
}
namespace Zelv::Util {
class CMsg;
}

namespace Zelv::Venuelink {

// The extra-data area of every broker message: bytes 0-3 not set, bytes 4-7
// the broker's platform type (int), from byte 8 the connection's user id,
// NUL-terminated, at most 19 characters.
constexpr int kApiStampLen = 28;
constexpr int kApiStampUserOffset = 8;

// Copies GBK text into a buffer of `size` bytes: at most size - 1 bytes, never
// the first byte of a two-byte character without its second, always
// NUL-terminated. Answers false when the text had to be cut (size 0 writes
// nothing and answers false unless the text is empty).
bool CopyGbkText(char* dst, std::size_t size, std::string_view src);

// The same into a fixed-width broker field.
template <std::size_t N>
bool PutText(char (&field)[N], std::string_view text) {
  return CopyGbkText(field, N, text);
}

// The text of a fixed-width broker field (up to its first NUL).
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Fills the 28-byte stamp from the connection (zeros without one).
void FillApiStamp(char* pExt, const Dealcore::CConnectionInfo* pInfo);

// A new message of the given type with a zero-filled data area of dataLen
// bytes (object flag clear) and a filled stamp.
Util::CMsg* NewStampedMsg(int nType, int nDataLen, const Dealcore::CConnectionInfo* pInfo);

// The user id text of a stamped message ("" without a stamp).
std::string_view StampUser(const Util::CMsg* pMsg);

}  // namespace Zelv::Venuelink

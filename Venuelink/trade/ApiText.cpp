/*
 * Builds messages whose extra data carries a stamp of the connection, with the platform type at
 * byte 4 and the user ID from kApiStampUserOffset on, and reads that user ID back. The ID is cut
 * to its room by a copy that does not split a two-byte character.
 */
#include "Venuelink/trade/ApiText.h"

#include <cstring>

#include "Dealcore/basedata/Account.h"
#include "Dealcore/util/Msg.h"

namespace Zelv::Venuelink {

// Returns true only when the whole text fitted. With size 6 the limit is 5 bytes: of three
// two-byte characters two are copied, since 4 + 2 > 5, and the terminator goes to index 4.
bool CopyGbkText(char* dst, std::size_t size, std::string_view src) {
  if (size == 0) return src.empty();
  std::size_t limit = size - 1;
  std::size_t n = 0;
  // Walk whole characters: a lead byte 0x81-0xFE takes the next byte with it.
  while (n < src.size()) {
    unsigned char c = static_cast<unsigned char>(src[n]);
    std::size_t w = (c >= 0x81 && c <= 0xFE && n + 1 < src.size()) ? 2 : 1;
    if (n + w > limit) break;
    n += w;
  }
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
  return n == src.size();
}

void FillApiStamp(char* pExt, const Dealcore::CConnectionInfo* pInfo) {
  std::memset(pExt, 0, kApiStampLen);
  if (!pInfo) return;
  int platform = pInfo->m_pBroker ? pInfo->m_pBroker->m_nPlatformType : 0;
  std::memcpy(pExt + 4, &platform, sizeof platform);
  CopyGbkText(pExt + kApiStampUserOffset, kApiStampLen - kApiStampUserOffset, pInfo->m_strUserID);
}

Util::CMsg* NewStampedMsg(int nType, int nDataLen, const Dealcore::CConnectionInfo* pInfo) {
  auto* msg = new Util::CMsg(nType, nDataLen, false, kApiStampLen);
  if (nDataLen > 0) std::memset(msg->GetData(), 0, static_cast<std::size_t>(nDataLen));
  FillApiStamp(msg->GetExtData(), pInfo);
  return msg;
}

std::string_view StampUser(const Util::CMsg* pMsg) {
  if (!pMsg || pMsg->GetExtDataLen() < kApiStampLen || !pMsg->GetExtData()) return {};
  const char* p = pMsg->GetExtData() + kApiStampUserOffset;
  // The view points into the message and must not outlive it.
  return std::string_view(p, strnlen(p, kApiStampLen - kApiStampUserOffset));
}

}  // namespace Zelv::Venuelink

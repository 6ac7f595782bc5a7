/*
 * Implements a message that owns two byte buffers, data and extension, each with a 16-bit length.
 * The data buffer holds either plain bytes or a constructed record with its own destroy function.
 * Copying duplicates plain buffers but not a record, and teardown destroys the record before its
 * storage is freed.
 */
#include "Dealcore/util/Msg.h"

#include <cstring>
#include <stdexcept>

#include "wincompat/Assert.h"

namespace Zelv::Util {

// A length outside 0..32767 would wrap in the 16-bit length fields.
void CMsg::CheckLength(int nLen) {
  bool ok = nLen >= 0 && nLen <= kMaxLen;
  ZELV_ASSERT(nLen >= 0 && nLen <= kMaxLen);
  // The throw stops a bad length even if execution continues past the assertion.
  if (!ok) throw std::length_error("CMsg: buffer length outside 0..32767");
}

CMsg::CMsg() = default;

CMsg::CMsg(int nType, int nDataLen, bool bObject, int nExtLen) : m_nType(nType) {
  CheckLength(nDataLen);
  CheckLength(nExtLen);
  // Object messages come from Emplace<T>, which knows how to destroy the record.
  ZELV_ASSERT(!bObject);
  // Held by a smart pointer until the second allocation has succeeded, since the destructor does
  // not run when a constructor throws.
  std::unique_ptr<char[]> data(new char[static_cast<std::size_t>(nDataLen)]);
  if (nExtLen >= 1) m_pExtData = new char[static_cast<std::size_t>(nExtLen)];
  m_pData = data.release();
  m_nDataLen = static_cast<std::int16_t>(nDataLen);
  m_nExtDataLen = static_cast<std::int16_t>(nExtLen);
}

// Assignment frees the old buffers first, so the members must already hold their empty defaults
// here.
CMsg::CMsg(const CMsg& other) { *this = other; }

CMsg& CMsg::operator=(const CMsg& other) {
  if (this == &other) return *this;
  // A constructed record cannot be byte-copied: the copy gets no data.
  if (other.m_bObject) wincompat::ReportAssert("!m_bObject", __FILE__, __LINE__);
  bool srcObject = other.m_bObject;
  std::int16_t dataLen = srcObject ? 0 : other.m_nDataLen;
  std::unique_ptr<char[]> data;
  // A record as source gives the copy a zero-length but non-null buffer.
  if (other.m_pData != nullptr || srcObject) {
    data.reset(new char[static_cast<std::size_t>(dataLen)]);
    if (dataLen > 0) std::memcpy(data.get(), other.m_pData, static_cast<std::size_t>(dataLen));
  }
  std::unique_ptr<char[]> ext;
  std::int16_t extLen = 0;
  if (other.m_pExtData != nullptr && other.m_nExtDataLen > 0) {
    extLen = other.m_nExtDataLen;
    ext.reset(new char[static_cast<std::size_t>(extLen)]);
    std::memcpy(ext.get(), other.m_pExtData, static_cast<std::size_t>(extLen));
  }
  // Both new buffers exist by now, so a failed allocation above leaves this message unchanged. The
  // record lies inside m_pData and must be destroyed before the bytes go.
  DestroyObject();
  FreeBuffers();
  m_bObject = false;
  m_bAutoDelete = other.m_bAutoDelete;
  m_nType = other.m_nType;
  m_time = other.m_time;
  m_pData = data.release();
  m_nDataLen = dataLen;
  m_pExtData = ext.release();
  m_nExtDataLen = extLen;
  return *this;
}

CMsg::~CMsg() {
  DestroyObject();
  FreeBuffers();
}

void CMsg::DestroyObject() noexcept {
  if (m_bObject && m_pfnDestroy != nullptr && m_pData != nullptr) m_pfnDestroy(m_pData);
  // Clearing the flag and the function makes a second call do nothing.
  m_bObject = false;
  m_pfnDestroy = nullptr;
}

void CMsg::FreeBuffers() noexcept {
  delete[] m_pData;
  delete[] m_pExtData;
  m_pData = nullptr;
  m_pExtData = nullptr;
  m_nDataLen = 0;
  m_nExtDataLen = 0;
}

CMsgLogger::~CMsgLogger() = default;
CMsgFilter::~CMsgFilter() = default;

CMsgInfo::CMsgInfo() : m_nInfo(-1), m_szInfo{} {}
CMsgInfo::~CMsgInfo() = default;

}  // namespace Zelv::Util

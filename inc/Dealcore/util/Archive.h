// A binary archive over a stream in one fixed direction: values back to back,
// no header and no padding, byte order as in memory. bool is 1 byte, int 4
// bytes, double 8 bytes (IEEE 754), a string its 4-byte length and then its
// characters without a terminator. There is no bool read.
#pragma once
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <string>

#include "wincompat/Assert.h"

namespace Zelv::Util {

// A stream failure: a write or a read that the stream could not complete, a
// read past the end, or a stored string length that the stream cannot supply.
class CArchiveExceptionEx : public std::exception {
 public:
  ~CArchiveExceptionEx() override = default;
};

class CArchiveEx {
 public:
  // bSerialize true: the archive stores into the stream's output side; false:
  // it loads from its input side. The stream is not owned.
  CArchiveEx(std::iostream& stream, bool bSerialize) : m_bSerialize(bSerialize), m_pStream(&stream) {}

  bool IsStoring() const { return m_bSerialize; }
  bool IsLoading() const { return !m_bSerialize; }

  CArchiveEx& operator<<(bool value) {
    ZELV_ASSERT(m_bSerialize);
    char b = value ? 1 : 0;
    return Write(&b, 1);
  }
  CArchiveEx& operator<<(int value) {
    ZELV_ASSERT(m_bSerialize);
    std::int32_t v = value;
    return Write(&v, sizeof v);
  }
  CArchiveEx& operator<<(double value) {
    ZELV_ASSERT(m_bSerialize);
    return Write(&value, sizeof value);
  }
  CArchiveEx& operator<<(const std::string& value) {
    ZELV_ASSERT(m_bSerialize);
    if (value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw CArchiveExceptionEx();
    std::int32_t n = static_cast<std::int32_t>(value.size());
    Write(&n, sizeof n);
    return Write(value.data(), value.size());
  }

  // A literal would otherwise be stored as a bool.
  CArchiveEx& operator<<(const char* value) = delete;

  CArchiveEx& operator>>(int& value) {
    ZELV_ASSERT(!m_bSerialize);
    std::int32_t v;
    Read(&v, sizeof v);
    value = v;
    return *this;
  }
  CArchiveEx& operator>>(double& value) {
    ZELV_ASSERT(!m_bSerialize);
    double v;
    Read(&v, sizeof v);
    value = v;
    return *this;
  }
  // A stored length that is negative or longer than what the stream still
  // holds raises CArchiveExceptionEx; the string is then left unchanged. Only
  // what the stream actually supplies is ever allocated.
  CArchiveEx& operator>>(std::string& value) {
    ZELV_ASSERT(!m_bSerialize);
    std::int32_t n;
    Read(&n, sizeof n);
    if (n < 0) throw CArchiveExceptionEx();
    std::string text;
    std::size_t left = static_cast<std::size_t>(n);
    constexpr std::size_t kChunk = 64 * 1024;
    while (left > 0) {
      std::size_t part = left < kChunk ? left : kChunk;
      std::size_t at = text.size();
      text.resize(at + part);
      Read(text.data() + at, part);
      left -= part;
    }
    value.swap(text);
    return *this;
  }

 private:
  CArchiveEx& Write(const void* data, std::size_t size) {
    m_pStream->write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (m_pStream->fail()) throw CArchiveExceptionEx();
    return *this;
  }
  void Read(void* data, std::size_t size) {
    if (m_pStream->eof() || m_pStream->fail()) throw CArchiveExceptionEx();
    m_pStream->read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    if (m_pStream->bad() || static_cast<std::size_t>(m_pStream->gcount()) != size) throw CArchiveExceptionEx();
  }

  bool m_bSerialize;
  std::iostream* m_pStream;
};

}  // namespace Zelv::Util

// Helpers of the generated converters (inside the library only).
#pragma once

#include <google/protobuf/arena.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "wirepack/ProxyConvert.h"

namespace wirepack::detail {

// The converters' messages live on an arena whose first block is on the
// stack, so a call allocates on the heap only for texts longer than the
// standard string's inline room.
class MessageArena {
 public:
  MessageArena() : arena_(Options(block_)) {}
  MessageArena(const MessageArena&) = delete;
  MessageArena& operator=(const MessageArena&) = delete;

  template <class M>
  M* Create() {
    return google::protobuf::Arena::CreateMessage<M>(&arena_);
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  static google::protobuf::ArenaOptions Options(char* block) {
    google::protobuf::ArenaOptions o;
    o.initial_block = block;
    o.initial_block_size = kBlock;
    return o;
  }
  alignas(16) char block_[kBlock];
  google::protobuf::Arena arena_;
};

// Bytes before the first NUL, at most the member's width.
template <std::size_t N>
inline std::size_t TextLength(const char (&text)[N]) {
  return strnlen(text, N);
}

// A char travels as a signed 8-bit value widened to 32 bits; decoding keeps
// the low 8 bits. Independent of the platform's char signedness.
inline std::uint32_t FromChar(char c) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
}
inline char ToChar(std::uint32_t v) {
  return static_cast<char>(static_cast<unsigned char>(v & 0xFFu));
}
inline std::int32_t FromShort(short s) { return static_cast<std::int32_t>(s); }
inline short ToShort(std::int32_t v) {
  return static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu));
}

template <class R>
inline void ZeroRecord(R& record) {
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}

template <class M>
inline int Serialize(const M& msg, char* buffer, unsigned int& length) {
  const std::size_t size = msg.ByteSizeLong();
  if (size > length || buffer == nullptr) return -1;
  msg.SerializeWithCachedSizesToArray(reinterpret_cast<std::uint8_t*>(buffer));
  length = static_cast<unsigned int>(size);
  return 0;
}

template <class M>
inline bool Parse(M& msg, const char* data, unsigned int length) {
  if (length > static_cast<unsigned int>(INT_MAX)) return false;
  if (length == 0) return true;
  if (data == nullptr) return false;
  return msg.ParseFromArray(data, static_cast<int>(length));
}

// The field's bytes up to their first NUL.
inline std::string_view UpToNul(const std::string& field) {
  const void* nul = std::memchr(field.data(), 0, field.size());
  return {field.data(), nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field.data())
                            : field.size()};
}

// Stores at most capacity - 1 bytes and the NUL.
inline void StoreBytes(char* member, std::size_t capacity, std::string_view text) {
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(member, text.data(), n);
  member[n] = '\0';
}

template <std::size_t N>
inline void StoreText(char (&member)[N], const std::string& field) {
  static_assert(N >= 2);
  StoreBytes(member, N, UpToNul(field));
}

// Converts a UTF-8 text to GBK: never fails; invalid input and characters
// that GBK cannot hold become '?'.
std::string Utf8ToAnsi(std::string_view text);

// The longest prefix of a GBK text of at most limit bytes that ends on a whole
// character.
std::size_t GbkCut(std::string_view gbk, std::size_t limit);

void StoreUtf8Bytes(char* member, std::size_t capacity, std::string_view utf8);

template <std::size_t N>
inline void StoreUtf8Text(char (&member)[N], const std::string& field) {
  static_assert(N >= 2);
  StoreUtf8Bytes(member, N, UpToNul(field));
}

}  // namespace wirepack::detail

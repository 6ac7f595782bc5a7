// Builds the quote server's messages for tests and benchmarks, and reads the
// client's. Independent of the library's own encoder (msgpack-c's packer).
#pragma once
#ifndef MSGPACK_NO_BOOST
#define MSGPACK_NO_BOOST
#endif
#include <msgpack.hpp>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quotekit {

// Turns test values into the byte messages a quote client receives, and cuts the client's own
// bytes back into messages. A body is built first, from fixed-width numbers in the host's byte
// order or from msgpack arrays, and Msg then puts the header in front. Quote records pass through
// Record, Compress and DataPush in that order, while Level20Push sends its records as given. In
// the other direction Messages splits the stream, and TypeOf and SeqOf read the header of one
// piece.
inline void Put16(std::string& s, std::uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void Put32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
// Returns 0 when fewer than four bytes remain at the offset, so a result of 0 can mean a missing
// field as well as a stored zero. The copy avoids an unaligned read.
inline std::uint32_t Get32(const std::string& s, std::size_t off) {
  std::uint32_t v = 0;
  if (off + 4 <= s.size()) std::memcpy(&v, s.data() + off, 4);
  return v;
}
inline std::uint16_t Get16(const std::string& s, std::size_t off) {
  std::uint16_t v = 0;
  if (off + 2 <= s.size()) std::memcpy(&v, s.data() + off, 2);
  return v;
}

// A message of the server: header (length, flags, type, sequence) and body.
inline std::string Msg(std::uint32_t type, const std::string& body) {
  std::string m;
  // The length includes the 16 header bytes: a body of 8 bytes gives 24.
  Put32(m, static_cast<std::uint32_t>(16 + body.size()));
  Put32(m, 0);
  Put32(m, type);
  Put32(m, 0);
  return m + body;
}
// A frame with an arbitrary length field.
inline std::string RawLength(std::uint32_t len, std::size_t bytes_after = 0) {
  // The length is written as given and not compared with the bytes that follow, so RawLength(100,
  // 3) yields 7 bytes that announce 100.
  std::string m;
  Put32(m, len);
  return m + std::string(bytes_after, '\0');
}
inline const std::string& KeepAlive() {
  // A length of 4 covers just the length field itself, so this message has no type or sequence.
  static const std::string k = RawLength(4);
  return k;
}

inline std::string LoginReply(std::uint32_t result) {
  std::string b;
  Put32(b, result);
  Put32(b, 0);
  return Msg(4043, b);
}

template <class F>
std::string Pack(F&& f) {
  msgpack::sbuffer buf;
  msgpack::packer<msgpack::sbuffer> pk(&buf);
  f(pk);
  // Copied by size, since packed data may contain zero bytes.
  return std::string(buf.data(), buf.size());
}

inline std::string Offer(const std::vector<std::uint32_t>& services) {
  return Msg(4044, Pack([&](auto& pk) {
               // The array header announces how many elements follow, so it must match the loop
               // below.
               pk.pack_array(static_cast<std::uint32_t>(services.size()));
               // The packer picks the shortest encoding for the value, so a small service number
               // takes one byte, not five.
               for (auto s : services) pk.pack_uint32(s);
             }));
}

struct Code {
  std::uint16_t index;
  std::uint16_t price_class;
  std::string code, text;
};
struct Ref {
  std::uint16_t index;
  std::uint32_t value;
  float ref1, ref2;
};
constexpr std::uint16_t kCodeTableId = 21051;  // realtime, kind 5
constexpr std::uint16_t kRefTableId = 21061;   // realtime, kind 6
// Same value as kCodeTableId; the message type tells the two apart, 4049 for tables and 4050 for
// data.
constexpr std::uint16_t kBlocksId = 21051;     // realtime, kind 5

inline std::string TablePush(std::uint16_t id, std::uint32_t stamp, const std::string& payload) {
  // Ten bytes of id, stamp and a zero word come before the payload.
  std::string b;
  Put16(b, id);
  Put32(b, stamp);
  Put32(b, 0);
  return Msg(4049, b + payload);
}
inline std::string CodeTable(std::uint32_t stamp, const std::vector<Code>& codes) {
  return TablePush(kCodeTableId, stamp, Pack([&](auto& pk) {
                     pk.pack_array(static_cast<std::uint32_t>(codes.size()));
                     for (auto& c : codes) {
                       // Entries are nested arrays without field names, so the order of the four
                       // values is the format.
                       pk.pack_array(4);
                       pk.pack_uint16(c.index);
                       pk.pack_uint16(c.price_class);
                       pk.pack(c.code);
                       pk.pack(c.text);
                     }
                   }));
}
inline std::string RefTable(std::uint32_t stamp, const std::vector<Ref>& refs) {
  return TablePush(kRefTableId, stamp, Pack([&](auto& pk) {
                     pk.pack_array(static_cast<std::uint32_t>(refs.size()));
                     for (auto& r : refs) {
                       pk.pack_array(4);
                       pk.pack_uint16(r.index);
                       pk.pack_uint32(r.value);
                       pk.pack_float(r.ref1);
                       pk.pack_float(r.ref2);
                     }
                   }));
}

// A 52-byte quote record: the index in bytes 0-1, words 1..12 given.
inline std::string Record(std::uint16_t index, const std::vector<std::uint32_t>& words) {
  // Zeroed first, so words that are not given read as 0; words beyond the twelfth are ignored.
  std::uint32_t w[13] = {};
  w[0] = index;
  for (std::size_t i = 0; i < words.size() && i < 12; ++i) w[i + 1] = words[i];
  return std::string(reinterpret_cast<const char*>(w), sizeof w);
}
inline std::string Compress(const std::string& raw) {
  // compressBound gives the worst case for the buffer; compress then sets n to the real size, and
  // the resize cuts off the unused rest.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(n);
  return out;
}
// A data push of already compressed blocks (or raw bytes standing for them).
inline std::string DataPush(std::uint32_t flag, const std::vector<std::string>& blocks,
                            std::uint16_t id = kBlocksId, int count = -1) {
  std::string b;
  Put16(b, id);
  Put32(b, flag);
  // A negative count means the real number of blocks. Any other value is written as it is, so a
  // test can announce 3 blocks and send one.
  Put16(b, static_cast<std::uint16_t>(count < 0 ? blocks.size() : static_cast<std::size_t>(count)));
  for (auto& blk : blocks) {
    Put32(b, static_cast<std::uint32_t>(blk.size()));
    b += blk;
  }
  return Msg(4050, b);
}
inline std::string Level20Push(const std::vector<std::string>& records, std::uint16_t id = 20013,
                               std::size_t extra = 0) {
  std::string b;
  Put16(b, id);
  // With the id this makes 28 bytes before the first record. The extra bytes at the end let a test
  // send a body that does not end on a record boundary.
  b += std::string(26, '\0');
  for (auto& r : records) b += r;
  b += std::string(extra, 'e');
  return Msg(4050, b);
}

// Splits the client's bytes into whole messages.
inline std::vector<std::string> Messages(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t off = 0;
  while (off + 4 <= bytes.size()) {
    std::uint32_t len = Get32(bytes, off);
    // A length below 4 cannot cover its own field, and 0 would keep the loop at the same offset
    // forever. An incomplete last message is left out of the result.
    if (len < 4 || off + len > bytes.size()) break;
    out.push_back(bytes.substr(off, len));
    off += len;
  }
  return out;
}
// Gives 0 for a message too short to hold a type, such as a 4-byte keep-alive.
inline std::uint32_t TypeOf(const std::string& msg) { return Get32(msg, 8); }
inline std::uint32_t SeqOf(const std::string& msg) { return Get32(msg, 12); }

}  // namespace quotekit

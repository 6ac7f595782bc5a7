/*
 * Outgoing messages are framed and their msgpack bodies written by hand, while incoming payloads
 * are parsed with the msgpack library. A message is built by BeginMessage, then the appended body,
 * then StampMessage, which needs the final size. The readers fill a local list and swap it into
 * the caller's only after the last entry has passed, so a failed read leaves the caller's list as
 * it was.
 */
#include "protocol/QuoteProtocol.h"

#ifndef MSGPACK_NO_BOOST
#define MSGPACK_NO_BOOST
#endif
#include <msgpack.hpp>

#include <algorithm>
#include <atomic>

namespace feedwire {
namespace {
// One counter serves all messages of the process, whichever connection sends them; it wraps to 0
// after 4,294,967,295.
std::atomic<std::uint32_t> g_sequence{1};

// Msgpack stores numbers with the high byte first, unlike the message header: 0x1234 goes out as
// 12 34.
void PutBE16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}
void PutBE32(std::string& s, std::uint32_t v) {
  PutBE16(s, static_cast<std::uint16_t>(v >> 16));
  PutBE16(s, static_cast<std::uint16_t>(v & 0xFFFF));
}

// Unpacks one msgpack object that spans the whole payload, with limits no
// larger than the payload: no maps, no extensions, at most `depth` levels,
// no array longer than a table may be (refused before it is allocated).
bool Unpack(const char* p, std::size_t n, std::size_t depth, msgpack::object_handle& oh) {
  if (!p || n == 0) return false;
  try {
    std::size_t off = 0;
    msgpack::unpack_limit limit(std::min(n, kMaxTableEntries), 0, n, n, 0, depth);
    oh = msgpack::unpack(p, n, off, nullptr, nullptr, limit);
    // Bytes left over after the object make the payload invalid.
    return off == n;
  } catch (...) {
    return false;
  }
}

// A number above max is refused, not cut to fit, so the callers' narrowing casts lose nothing.
bool AsUInt(const msgpack::object& o, std::uint64_t max, std::uint64_t& v) {
  if (o.type != msgpack::type::POSITIVE_INTEGER || o.via.u64 > max) return false;
  v = o.via.u64;
  return true;
}
// A text of a table entry: its first kMaxEntryText bytes.
bool AsText(const msgpack::object& o, std::string& s) {
  if (o.type == msgpack::type::STR) {
    s.assign(o.via.str.ptr, std::min<std::size_t>(o.via.str.size, kMaxEntryText));
    return true;
  }
  if (o.type == msgpack::type::BIN) {
    s.assign(o.via.bin.ptr, std::min<std::size_t>(o.via.bin.size, kMaxEntryText));
    return true;
  }
  return false;
}
bool AsNumber(const msgpack::object& o, float& f) {
  switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
      f = static_cast<float>(o.via.u64);
      return true;
    case msgpack::type::NEGATIVE_INTEGER:
      f = static_cast<float>(o.via.i64);
      return true;
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      // The library keeps both float widths as a double, so one member serves the two cases.
      f = static_cast<float>(o.via.f64);
      return true;
    default:
      return false;
  }
}
}  // namespace

// Relaxed order is enough: the numbers must differ, but they guard no other data.
std::uint32_t NextSequence() { return g_sequence.fetch_add(1, std::memory_order_relaxed); }

// Discards what the buffer held and lays down a 16-byte header: length at 0, flags at 4, type at
// 8, sequence at 12. All but the type stay zero until StampMessage.
void BeginMessage(ByteBuffer& buf, std::uint32_t type) {
  buf.Clear();
  char head[kHeaderSize] = {};
  std::memcpy(head + 8, &type, 4);
  buf.Append(head, sizeof head);
}

// The buffer must already hold the header. A length that is not zero is kept, so bytes appended
// after a first stamp would not be counted; the sequence number is new on each call.
void StampMessage(ByteBuffer& buf) {
  char* p = buf.Data();
  if (ReadU32(p) == 0) {
    const std::uint32_t len = static_cast<std::uint32_t>(buf.Size());
    std::memcpy(p, &len, 4);
  }
  const std::uint32_t seq = NextSequence();
  std::memcpy(p + 12, &seq, 4);
  // OR keeps flag bits set earlier; from zero the result is 0x8080.
  const std::uint32_t flags = ReadU32(p + 4) | 0x0080u | 0x8000u;
  std::memcpy(p + 4, &flags, 4);
}

// Picks the shortest form: 3 elements give the single byte 93, and 20 give DC 00 14. The caller
// must then append exactly n objects.
void PackArrayHeader(std::string& out, std::uint32_t n) {
  if (n < 16) {
    out.push_back(static_cast<char>(0x90 | n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(0xDC));
    PutBE16(out, static_cast<std::uint16_t>(n));
  } else {
    out.push_back(static_cast<char>(0xDD));
    PutBE32(out, n);
  }
}

// The shortest form again: 100 is the byte 64, 200 is CC C8, and 1000 is CD 03 E8.
void PackUInt(std::string& out, std::uint32_t v) {
  if (v < 128) {
    out.push_back(static_cast<char>(v));
  } else if (v < 256) {
    out.push_back(static_cast<char>(0xCC));
    out.push_back(static_cast<char>(v));
  } else if (v <= 0xFFFF) {
    out.push_back(static_cast<char>(0xCD));
    PutBE16(out, static_cast<std::uint16_t>(v));
  } else {
    out.push_back(static_cast<char>(0xCE));
    PutBE32(out, v);
  }
}

// The prefix counts bytes, not characters: "abc" becomes A3 61 62 63, and a text of 40 bytes
// starts with D9 28.
void PackStr(std::string& out, const std::string& s) {
  const std::size_t n = s.size();
  if (n < 32) {
    out.push_back(static_cast<char>(0xA0 | n));
  } else if (n < 256) {
    out.push_back(static_cast<char>(0xD9));
    out.push_back(static_cast<char>(n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(0xDA));
    PutBE16(out, static_cast<std::uint16_t>(n));
  } else {
    out.push_back(static_cast<char>(0xDB));
    PutBE32(out, static_cast<std::uint32_t>(n));
  }
  out += s;
}

// Accepts one flat array of numbers up to 65535. An empty array succeeds with an empty list, and a
// single bad element refuses the whole offer.
bool ReadServiceOffer(const char* p, std::size_t n, std::vector<std::uint16_t>& out) {
  msgpack::object_handle oh;
  if (!Unpack(p, n, 1, oh)) return false;
  const msgpack::object& o = oh.get();
  if (o.type != msgpack::type::ARRAY) return false;
  std::vector<std::uint16_t> got;
  got.reserve(o.via.array.size);
  for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
    std::uint64_t v;
    if (!AsUInt(o.via.array.ptr[i], 0xFFFF, v)) return false;
    got.push_back(static_cast<std::uint16_t>(v));
  }
  out.swap(got);
  return true;
}

// Entries are arrays read by position, and a short one leaves the remaining fields at their
// defaults: [7, 2, "ab"] sets index, price class and code but not the text. An entry with more
// than four fields, or one of the wrong type, refuses the whole table, so a push is never half
// applied.
bool ReadCodeTable(const char* p, std::size_t n, std::vector<SCodeEntry>& out) {
  msgpack::object_handle oh;
  if (!Unpack(p, n, 2, oh)) return false;
  const msgpack::object& o = oh.get();
  if (o.type != msgpack::type::ARRAY) return false;
  std::vector<SCodeEntry> got;
  got.reserve(o.via.array.size);
  for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
    const msgpack::object& e = o.via.array.ptr[i];
    if (e.type != msgpack::type::ARRAY || e.via.array.size > 4) return false;
    SCodeEntry c;
    const std::uint32_t k = e.via.array.size;
    std::uint64_t v;
    if (k > 0) {
      if (!AsUInt(e.via.array.ptr[0], 0xFFFF, v)) return false;
      c.index = static_cast<std::uint16_t>(v);
    }
    if (k > 1) {
      if (!AsUInt(e.via.array.ptr[1], 0xFFFF, v)) return false;
      c.price_class = static_cast<std::uint16_t>(v);
    }
    if (k > 2 && !AsText(e.via.array.ptr[2], c.code)) return false;
    if (k > 3 && !AsText(e.via.array.ptr[3], c.text)) return false;
    got.push_back(std::move(c));
  }
  out.swap(got);
  return true;
}

// Follows the same pattern as ReadCodeTable, but the second field may use all 32 bits and the last
// two may be integers or floats: [7, 5, 3500, 3512.5] gives ref1 3500 and ref2 3512.5.
bool ReadRefTable(const char* p, std::size_t n, std::vector<SRefEntry>& out) {
  msgpack::object_handle oh;
  if (!Unpack(p, n, 2, oh)) return false;
  const msgpack::object& o = oh.get();
  if (o.type != msgpack::type::ARRAY) return false;
  std::vector<SRefEntry> got;
  got.reserve(o.via.array.size);
  for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
    const msgpack::object& e = o.via.array.ptr[i];
    if (e.type != msgpack::type::ARRAY || e.via.array.size > 4) return false;
    SRefEntry r;
    const std::uint32_t k = e.via.array.size;
    std::uint64_t v;
    if (k > 0) {
      if (!AsUInt(e.via.array.ptr[0], 0xFFFF, v)) return false;
      r.index = static_cast<std::uint16_t>(v);
    }
    if (k > 1) {
      if (!AsUInt(e.via.array.ptr[1], 0xFFFFFFFFu, v)) return false;
      r.value = static_cast<std::uint32_t>(v);
    }
    if (k > 2 && !AsNumber(e.via.array.ptr[2], r.ref1)) return false;
    if (k > 3 && !AsNumber(e.via.array.ptr[3], r.ref2)) return false;
    got.push_back(r);
  }
  out.swap(got);
  return true;
}

}  // namespace feedwire

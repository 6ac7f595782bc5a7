// The quote server's wire protocol: the 16-byte header, message types, data
// ids, stamping, and the msgpack arrays the messages carry. Not exported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/ByteBuffer.h"

namespace feedwire {

enum EQuoteServerMsgType : std::uint32_t {
  MSG_LOGIN_REQ = 4042,
  MSG_LOGIN_RSP = 4043,
  MSG_SERVICE_OFFER = 4044,
  MSG_SERVICE_CHOSEN = 4045,
  MSG_START = 4046,
  MSG_SUBSCRIBE = 4047,
  MSG_TABLE_PUSH = 4049,
  MSG_DATA_PUSH = 4050,
};

enum EQuoteServerDataId : std::uint16_t {
  DATA_FUTURES_REALTIME = 21051,
  DATA_SHFE_LEVEL20 = 20013,
};

enum EQuoteLoginResult : std::uint32_t {
  LOGIN_OK = 0,
  LOGIN_UPGRADE = 2,
  LOGIN_BAD_USER = 3,
  LOGIN_BAD_PASSWORD = 4,
  LOGIN_EXPIRED = 5,
  LOGIN_ALREADY = 6,
};

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kClientFlags = 0x00008080;
constexpr std::uint32_t kClientVersion = 100151230;
constexpr std::size_t kLoginSize = 116;

inline std::uint16_t ReadU16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline std::uint32_t ReadU32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void PutU16(std::string& s, std::uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void PutU32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// The next value of the process-wide sequence counter (1, 2, ...).
std::uint32_t NextSequence();

// Empties the buffer and writes a header of the type with length, flags and
// sequence 0; the body is appended after it.
void BeginMessage(ByteBuffer& buf, std::uint32_t type);
// Length (when 0) from the buffer, the next sequence number, the client's flags.
void StampMessage(ByteBuffer& buf);

// msgpack writing in the shortest forms.
void PackArrayHeader(std::string& out, std::uint32_t n);
void PackUInt(std::string& out, std::uint32_t v);
void PackStr(std::string& out, const std::string& s);

// msgpack reading with limits no larger than the payload; false (and no
// output) when the payload is not what is expected.
bool ReadServiceOffer(const char* p, std::size_t n, std::vector<std::uint16_t>& out);

struct SCodeEntry {
  std::uint16_t index = 0xFFFF;
  std::uint16_t price_class = 0;
  std::string code;
  std::string text;
};
struct SRefEntry {
  std::uint16_t index = 0xFFFF;
  std::uint32_t value = 0;
  float ref1 = 0;
  float ref2 = 0;
};
// What one table push may bring: no more entries than there are instrument
// indexes (a longer payload is unreadable), and at most kMaxEntryText bytes
// of each text are kept (the user's fields hold 23), so that a server cannot
// grow the tables without bound.
constexpr std::size_t kMaxTableEntries = 65536;
constexpr std::size_t kMaxEntryText = 255;
bool ReadCodeTable(const char* p, std::size_t n, std::vector<SCodeEntry>& out);
bool ReadRefTable(const char* p, std::size_t n, std::vector<SRefEntry>& out);

}  // namespace feedwire

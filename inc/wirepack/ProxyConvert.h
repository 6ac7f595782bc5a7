// The record codec of the proxy: for every CTP record of the proxy schema a
// pair of converters between the record and the bytes of its protobuf message
// (the record CThostFtdc<Name>Field travels as the message Ctp<Name>).
//
// ToBuffer(record, buffer, length)
//   length holds the capacity of buffer on entry. Writes the encoding of every
//   member and returns 0 with length set to the number of bytes written, or
//   returns -1 when the encoding is longer than length (or record is null), in
//   which case neither buffer nor length is touched. Texts are taken up to
//   their first NUL, at most the member's width, and travel unchanged.
//
// ToStruct(record, data, length)
//   Zeroes the record, then fills every member from the message in data (an
//   absent field gives the empty text or 0). A text keeps at most N - 1 bytes
//   of an N-byte member and is always NUL-terminated; six members that travel
//   as UTF-8 (the login answer's SystemName, the response information's
//   ErrorMsg, ExchangeName, InstrumentName, BrokerName and the order's
//   StatusMsg) are converted to GBK first and cut on a whole character. When
//   the bytes are not a valid encoding (or length exceeds INT_MAX) the record
//   is left zeroed.
//
// TryToStruct(record, data, length)
//   The same as ToStruct, answering whether the bytes parsed.
//
// The converters keep no state and may run on any number of threads at once.
#pragma once

#include "ctp/CtpRecords.h"
#include "wirepack/RecordList.h"

#define WIREPACK_API __attribute__((visibility("default")))

namespace ProxyConvert {

#define WIREPACK_DECLARE_PAIR(Name, File)                                                     \
  WIREPACK_API int ToBuffer(const CThostFtdc##Name##Field* record, char* buffer,             \
                            unsigned int& length);                                           \
  WIREPACK_API void ToStruct(CThostFtdc##Name##Field& record, const char* data,              \
                             unsigned int length);                                           \
  WIREPACK_API bool TryToStruct(CThostFtdc##Name##Field& record, const char* data,           \
                                unsigned int length);
WIREPACK_RECORDS(WIREPACK_DECLARE_PAIR)
#undef WIREPACK_DECLARE_PAIR

}  // namespace ProxyConvert

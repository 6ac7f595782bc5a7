// The realtime quote cache: the code table, the reference table and the
// quote-record table; full and delta records become SFuturesQuoteData for
// the user. Beside it, the pass-through of 20-level records and the history
// service (never fed). All on the connection's loop thread; they report
// through IQuoteSink only. Not exported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/QuoteSink.h"
#include "protocol/QuoteProtocol.h"

// 13 little-endian 32-bit words; bytes 0-1 hold the instrument index.
struct SQuoteRecord {
  std::uint32_t w[13];
};
static_assert(sizeof(SQuoteRecord) == 52, "quote record size");

class CRealTickhall {
 public:
  static constexpr std::size_t kRecordSize = 52;
  static constexpr unsigned kPriceClasses = 5;

  explicit CRealTickhall(IQuoteSink* sink) : sink_(sink) {}
  virtual ~CRealTickhall() = default;

  // Message 4049 with a realtime data id.
  void LoadTable(const char* msg, std::size_t len);
  // Message 4050 with a realtime data id.
  void DecodeBlocks(const char* msg, std::size_t len);
  // A new connection: the next full block starts a new snapshot.
  void OnNewConnection() { in_full_snapshot_ = false; }

  const std::vector<feedwire::SCodeEntry>& Codes() const { return codes_; }
  const std::vector<feedwire::SRefEntry>& Refs() const { return refs_; }
  std::uint32_t CodeStamp() const { return code_stamp_; }
  std::uint32_t RefStamp() const { return ref_stamp_; }
  const std::vector<SQuoteRecord>& Quotes() const { return quotes_; }

 private:
  // Applies one record; false when the user released the API meanwhile.
  bool ApplyRecord(const char* rec, bool full);

  IQuoteSink* sink_;
  std::vector<feedwire::SCodeEntry> codes_;  // ascending index
  std::uint32_t code_stamp_ = 0;
  std::vector<feedwire::SRefEntry> refs_;    // ascending index
  std::uint32_t ref_stamp_ = 0;
  std::vector<SQuoteRecord> quotes_;         // by instrument index
  bool in_full_snapshot_ = false;            // the last decoded block was a full one
};

class CExtendDataService {
 public:
  explicit CExtendDataService(IQuoteSink* sink) : sink_(sink) {}
  virtual ~CExtendDataService() = default;
  // Message 4050 with an extended data id.
  void HandleRecords(const char* msg, std::size_t len);

 private:
  IQuoteSink* sink_;
};

class CHistoryDataService {
 public:
  explicit CHistoryDataService(IQuoteSink* sink) : sink_(sink) {}
  virtual ~CHistoryDataService() = default;

 private:
  IQuoteSink* sink_;
  std::vector<char> data_;
};

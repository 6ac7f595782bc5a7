/*
 * Two pushed tables, one naming instruments and one holding reference values, are kept sorted by
 * index, and zlib-packed record blocks are applied to an array addressed by that same index. A
 * record is stored whatever the tables hold, but it reaches the user only once both tables know
 * its index. Delta records are XORed onto the stored words, so blocks must be applied in arrival
 * order and on top of the snapshot they belong to. 20-level records skip all of this and go from
 * the message straight to the sink. On both paths a false return from the sink ends the work at
 * once.
 */
#include "data/RealTickhall.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Feedwire/QuoteData.h"

using feedwire::ReadU16;
using feedwire::ReadU32;
using feedwire::SCodeEntry;
using feedwire::SRefEntry;

namespace {
// Indexed by price class: the raw word 12345 in class 2 becomes 12345 / 100 = 123.45.
const float kDivisors[CRealTickhall::kPriceClasses] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};

bool SameEntry(const SCodeEntry& a, const SCodeEntry& b) {
  return a.index == b.index && a.code == b.code && a.text == b.text;  // the price class is not compared
}
// The floats are compared by their bits, so a NaN equals an identical NaN and an unchanged entry
// is not taken for a new one.
bool SameEntry(const SRefEntry& a, const SRefEntry& b) {
  return a.index == b.index && a.value == b.value && std::memcmp(&a.ref1, &b.ref1, sizeof a.ref1) == 0 &&
         std::memcmp(&a.ref2, &b.ref2, sizeof a.ref2) == 0;
}

// Merges one push into a table kept in ascending index order, with the
// outcome of taking the entries one at a time in payload order (a new index
// is inserted; an entry unlike the stored one replaces it), in O(n log n):
// the push is sorted stably by index, so that the entries of one index keep
// their payload order, and then merged with the table in one pass.
template <class E>
void Merge(std::vector<E>& table, std::vector<E> entries) {
  auto byIndex = [](const E& a, const E& b) { return a.index < b.index; };
  std::stable_sort(entries.begin(), entries.end(), byIndex);
  // With stored indexes 1 and 4 and a push of 4, 2, 4, the sorted push is 2, 4, 4 and the result
  // is 1, 2, 4. The stored 4 is compared with the first pushed 4, and the survivor with the
  // second.
  std::vector<E> merged;
  merged.reserve(table.size() + entries.size());
  auto stored = table.begin();
  for (std::size_t i = 0; i < entries.size();) {
    const std::uint16_t index = entries[i].index;
    while (stored != table.end() && stored->index < index) merged.push_back(std::move(*stored++));
    bool have = false;
    if (stored != table.end() && stored->index == index) {
      merged.push_back(std::move(*stored++));
      have = true;
    }
    for (; i < entries.size() && entries[i].index == index; ++i) {
      if (!have) {
        merged.push_back(std::move(entries[i]));
        have = true;
      } else if (!SameEntry(merged.back(), entries[i])) {
        merged.back() = std::move(entries[i]);
      }
    }
  }
  for (; stored != table.end(); ++stored) merged.push_back(std::move(*stored));
  table.swap(merged);
}

template <class E>
const E* Find(const std::vector<E>& table, std::uint16_t index) {
  // The binary search relies on the ascending order that Merge keeps. The returned pointer goes
  // stale when the table is next changed.
  auto it = std::lower_bound(table.begin(), table.end(), index,
                             [](const E& x, std::uint16_t idx) { return x.index < idx; });
  return it != table.end() && it->index == index ? &*it : nullptr;
}

// Copies at most 23 bytes and zeroes the rest, so the field stays terminated and no uninitialised
// stack bytes reach the user.
void CopyText(char (&dst)[24], const std::string& src) {
  const std::size_t n = std::min(src.size(), sizeof dst - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, sizeof dst - n);
}
}  // namespace

void CRealTickhall::LoadTable(const char* msg, std::size_t len) {
  if (len < 26) return;
  const std::uint16_t id = ReadU16(msg + 16);
  const std::uint32_t stamp = ReadU32(msg + 18);
  // The two middle digits of a four-digit id select the table: 1051 / 10 = 105, and 105 % 100 = 5,
  // the code table.
  const unsigned kind = (id / 10u) % 100u;
  const char* payload = msg + 26;
  const std::size_t n = len - 26;
  if (kind == 5) {
    std::vector<SCodeEntry> entries;
    if (!feedwire::ReadCodeTable(payload, n, entries)) return;  // unreadable: nothing changes
    // Pushes with the same stamp add up, while a different one starts the table afresh: stamps 7,
    // 7, 8 merge the first two and drop both at the third. Parsing comes first, so a bad payload
    // costs neither the table nor its stamp.
    if (code_stamp_ != 0 && code_stamp_ != stamp) codes_.clear();
    Merge(codes_, std::move(entries));
    code_stamp_ = stamp;
  } else if (kind == 6) {
    std::vector<SRefEntry> entries;
    if (!feedwire::ReadRefTable(payload, n, entries)) return;
    if (ref_stamp_ != 0 && ref_stamp_ != stamp) refs_.clear();
    Merge(refs_, std::move(entries));
    ref_stamp_ = stamp;
  }
}

void CRealTickhall::DecodeBlocks(const char* msg, std::size_t len) {
  if (len < 24) return;
  const std::uint16_t id = ReadU16(msg + 16);
  const int service = sink_->ServiceCode();
  // The thousands digit must match the service: id 1042 gives 1 * 1000 = 1000, and its middle
  // digits give kind 4.
  if (static_cast<int>((id / 1000u) % 10u) * 1000 != service) return;
  const unsigned kind = (id / 10u) % 100u;
  if (kind != 4 && kind != 5) return;
  const std::uint32_t flag = ReadU32(msg + 18);
  if (flag != 0 && flag != 1) return;
  if (service != 1000) return;
  const bool full = flag == 0;
  const std::uint16_t count = ReadU16(msg + 22);
  std::size_t off = 24;
  char* out = sink_->DecompressBuffer();
  const std::size_t cap = sink_->DecompressCapacity();
  for (unsigned b = 0; b < count; ++b) {
    // The subtraction cannot wrap: off starts at 24, which len is known to reach, and the checks
    // here keep it at or below len.
    if (len - off < 4) break;
    const std::uint32_t L = ReadU32(msg + off);
    off += 4;
    if (L > len - off) break;  // runs past the end of the message
    const char* block = msg + off;
    off += L;
    if (L == 0) continue;
    // The value goes in as the buffer's capacity and comes back as the inflated size. A block too
    // large for the buffer fails and is skipped, and the next one is still tried.
    uLongf produced = static_cast<uLongf>(cap);
    if (uncompress(reinterpret_cast<Bytef*>(out), &produced, reinterpret_cast<const Bytef*>(block), L) != Z_OK)
      continue;
    // Only whole records are taken: 104 bytes are two, 100 bytes are refused.
    if (produced % kRecordSize != 0) continue;
    // Consecutive full blocks, across messages too, form one snapshot: the
    // table is emptied at its first block only.
    if (full) {
      if (!in_full_snapshot_) quotes_.clear();
      in_full_snapshot_ = true;
    } else {
      in_full_snapshot_ = false;
    }
    for (std::size_t r = 0; r < produced; r += kRecordSize)
      if (!ApplyRecord(out + r, full)) return;
  }
}

bool CRealTickhall::ApplyRecord(const char* rec, bool full) {
  const std::uint16_t index = ReadU16(rec);
  // New slots are zero, so a delta for an index not seen before yields its own words. A 16-bit
  // index limits the table to 65,536 slots.
  if (quotes_.size() <= index) quotes_.resize(static_cast<std::size_t>(index) + 1, SQuoteRecord{});
  SQuoteRecord& slot = quotes_[index];
  if (full) {
    std::memcpy(&slot, rec, kRecordSize);
  } else {
    // The index is sent plain even in a delta. Without this clearing, index 5 XORed onto a stored
    // 5 would give 0; the other two bytes of word 0 are still XORed.
    std::memset(&slot, 0, 2);
    for (int i = 0; i < 13; ++i) slot.w[i] ^= ReadU32(rec + 4 * i);
  }
  const SCodeEntry* code = Find(codes_, index);
  const SRefEntry* ref = Find(refs_, index);
  // The slot is already updated here, so a record that is not delivered still serves as the base
  // for later deltas. The class check also guards the divisor lookup.
  if (!code || !ref || code->price_class >= kPriceClasses || !sink_->HasListener()) return true;
  const float div = kDivisors[code->price_class];
  const std::uint32_t* w = slot.w;
  // The record lives on the stack, so the pointer handed out is good only during the call.
  SFuturesQuoteData q;
  q.Word1 = static_cast<int>(w[1]);
  CopyText(q.InstrumentID, code->code);
  CopyText(q.InstrumentText, code->text);
  q.RefValue1 = ref->ref1;
  q.RefValue2 = ref->ref2;
  q.Price2 = static_cast<float>(w[2]) / div;
  q.Price3 = static_cast<float>(w[3]) / div;
  q.Price4 = static_cast<float>(w[4]) / div;
  q.Value5 = static_cast<float>(w[5]);
  q.Value6 = static_cast<float>(w[6]);
  q.Value11 = static_cast<float>(w[11]);
  q.Price12 = static_cast<float>(w[12]) / div;
  q.Price7 = static_cast<float>(w[7]) / div;
  q.Value8 = static_cast<float>(w[8]);
  q.Price9 = static_cast<float>(w[9]) / div;
  q.Value10 = static_cast<float>(w[10]);
  return sink_->DeliverFutures(&q);
}

void CExtendDataService::HandleRecords(const char* msg, std::size_t len) {
  if (len < 44) return;
  if (ReadU16(msg + 16) != feedwire::DATA_SHFE_LEVEL20) return;
  // Behind the 44-byte header there must be whole records. A message of exactly 44 bytes passes
  // and delivers nothing.
  if ((len - 44) % sizeof(SLevel20QuoteData) != 0) return;
  if (sink_->ServiceCode() != 0) return;  // only a 20-level API object takes them
  for (std::size_t off = 44; off < len; off += sizeof(SLevel20QuoteData)) {
    // The user gets a pointer into the message itself, with no copy made.
    auto* rec = reinterpret_cast<SLevel20QuoteData*>(const_cast<char*>(msg + off));
    if (!sink_->DeliverLevel20(rec)) return;
  }
}

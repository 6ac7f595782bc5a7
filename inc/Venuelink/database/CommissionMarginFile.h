// The rate cache file of a trade account: "%d-%s-%s-CommissionMargin.Dat"
// (client type, broker id, user id) in the folder "user/" of the user's
// state folder (wincompat::UserStateFolder), with "CommissionMargin.Dat" there as the reader's fallback. Three
// msgpack objects back to back: the trading day (string), the commission
// rates (array of 18-member arrays, always the two-byte count form 0xDC),
// the margin rates (array of 6-member arrays). Doubles are always 0xCB.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Venuelink/database/DataTable.h"

namespace Zelv::Venuelink {

// The bytes of one file.
std::string PackCommissionMargin(const std::string& tradingDay, const std::vector<CCommissionRateTable>& commissions,
                                 const std::vector<CMarginRateTable>& margins);
// The bounds of a file that is read: its size, and the rates of each of its
// two arrays (far more than any broker's instrument list). Both are checked
// before anything is allocated for them.
constexpr std::size_t kCommissionMarginMaxBytes = 32u << 20;
constexpr std::size_t kCommissionMarginMaxRates = 100000;

// Reads the bytes of one file; false (nothing filled) for anything that does
// not convert. Counts and lengths are bounded by the size of the data and
// the bounds above; `beyondBounds` tells a file past them from a damaged one.
bool UnpackCommissionMargin(const char* pData, std::size_t size, std::string& tradingDay,
                            std::vector<CCommissionRateTable>& commissions, std::vector<CMarginRateTable>& margins,
                            bool* beyondBounds = nullptr);

// The log line of a cache file that could not be written.
std::string RateCacheNotWritten(const std::string& why);

// The user's state folder + "user/" ("" when no home folder is known).
std::string CommissionMarginFolder();
// The file name; the broker's parts pass through the safe file-name helper.
std::string CommissionMarginFileName(int clientType, const std::string& brokerId, const std::string& userId);
constexpr const char* kCommissionMarginFallback = "CommissionMargin.Dat";

// Writes the bytes to a temporary name in the same folder, flushes them to
// the disk, then renames it over the file. False when the file could not be
// written (the old file is then untouched), with the reason in `why`.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* why = nullptr);
// The whole file; false when it cannot be read or holds more than
// kCommissionMarginMaxBytes (`tooBig` then, and nothing is read).
bool ReadWholeFile(const std::string& path, std::string& bytes, bool* tooBig = nullptr);

}  // namespace Zelv::Venuelink

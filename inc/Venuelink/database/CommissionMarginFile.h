// The rate cache file of a trade account: "%d-%s-%s-CommissionMargin.Dat"
// (client type, broker id, user id) in the folder "user/" under the program
// folder, with "CommissionMargin.Dat" there as the reader's fallback. Three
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
// Reads the bytes of one file; false (nothing filled) for anything that does
// not convert. Counts and lengths are bounded by the size of the data.
bool UnpackCommissionMargin(const char* pData, std::size_t size, std::string& tradingDay,
                            std::vector<CCommissionRateTable>& commissions, std::vector<CMarginRateTable>& margins);

// ProgramDir() + "user/".
std::string CommissionMarginFolder();
// The file name; the broker's parts pass through the safe file-name helper.
std::string CommissionMarginFileName(int clientType, const std::string& brokerId, const std::string& userId);
constexpr const char* kCommissionMarginFallback = "CommissionMargin.Dat";

// Writes the bytes to a temporary name in the same folder, then renames it
// over the file. False when the file could not be written.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace Zelv::Venuelink

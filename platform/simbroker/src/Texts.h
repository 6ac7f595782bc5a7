// The broker's own texts (GBK): this file and Types.cpp are the only ones
// compiled with GBK narrow literals.
#pragma once
#include <string>
#include <vector>

#include "simbroker/Types.h"

namespace simbroker::texts {

extern const char* const kSubmitted;
extern const char* const kQueued;
extern const char* const kPartTraded;
extern const char* const kAllTraded;
extern const char* const kCanceled;

// A settlement statement of an account (several pieces of 500 bytes).
std::string SettlementStatement(const std::string& investorId, const std::string& day, const Funds& funds,
                                const std::vector<PositionDetail>& details);

}  // namespace simbroker::texts

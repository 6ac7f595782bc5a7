// The message manager's handler rows whose target is a strategy (order
// events 48 and 53-63, the trade event 67, the position events 71-73).
#pragma once
#include <functional>
#include <map>

#include "Dealcore/util/Msg.h"

namespace Zelv::Plotwork {

class CFramework;

// Enters the rows into the handler table (replacing rows of the same types).
void AddStrategyRoutes(std::map<int, std::function<void(Util::CMsg*)>>& table, CFramework* pFramework);

}  // namespace Zelv::Plotwork

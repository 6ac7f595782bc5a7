// What the order manager's sources share: whether a tick size can place
// prices on a grid.
#pragma once
#include <cmath>

namespace Zelv::Plotwork::OrderManagerParts {

inline bool UsableTick(double tick) { return std::isfinite(tick) && tick > 0; }

}  // namespace Zelv::Plotwork::OrderManagerParts

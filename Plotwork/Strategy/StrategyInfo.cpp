/*
 * Gives four strategy description types their destructors out of line, all defaulted.
 */
#include "Plotwork/Strategy/StrategyInfo.h"

namespace Zelv::Plotwork {

CStrategyInfo::~CStrategyInfo() = default;
CStrategyParameterInfo::~CStrategyParameterInfo() = default;
CTask::~CTask() = default;
CRisk::~CRisk() = default;

}  // namespace Zelv::Plotwork

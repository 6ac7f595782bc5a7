/*
 * Binds a named strategy to its session and leaves construction, startup and teardown to
 * CStrategyBase.
 */
#include "Plotwork/Strategy/Strategy.h"

namespace Zelv::Plotwork {

CStrategy::CStrategy(CStrategySession* pStrategySession, std::string name)
    : CStrategyBase(pStrategySession, std::move(name)) {}

CStrategy::~CStrategy() = default;

void CStrategy::StrategyInit() { CStrategyBase::StrategyInit(); }

}  // namespace Zelv::Plotwork

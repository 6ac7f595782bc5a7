// What the instrument and spread strategies share: the start of a parent or
// instance, the position sync restricted to the own instruments, and the
// adoption of a new instance (OnStrategyInit, then OnStrategyStart once).
#pragma once

namespace Zelv::Plotwork {
class CStrategyBase;
}

namespace Zelv::Plotwork::instance_life {

// The positions of the strategy's connected trade provider for the
// instruments of its own set go into its portfolio; no instrument is added.
void SyncOwnPositions(CStrategyBase* pStrategy);

// Run state 0, the own position sync, OnStrategyStart when enabled, then
// each child subscribed (its instrument set) and started. The strategy's own
// instruments are not subscribed here.
void Start(CStrategyBase* pStrategy);

// Adopts a bound instance: it sees OnStrategyInit; when the parent runs it
// is then started (OnStrategyStart) and only then entered with the parent
// and subscribed, so no event reaches it before its start. Otherwise the
// parent's DoStart starts it.
void Adopt(CStrategyBase* pParent, CStrategyBase* pInstance);

}  // namespace Zelv::Plotwork::instance_life

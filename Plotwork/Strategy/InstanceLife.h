// What the instrument and spread strategies share: the start of a parent or
// instance, the position sync restricted to the own instruments, the checks
// before binding an instance and the adoption of a new instance
// (OnStrategyInit, then OnStrategyStart once).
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

// The checks before an instance is bound to its instrument or spread (the
// id is -1 when there is none): false for a null instance and for one that
// is bound already or is the parent itself (owned elsewhere); false for an
// id below 0, and the instance, which nobody else owns, is freed.
bool CanBind(CStrategyBase* pParent, CStrategyBase* pInstance, int nInstrumentId);

// Adopts a bound instance: it sees OnStrategyInit; when the parent runs it
// is then started (OnStrategyStart) and only then entered with the parent
// and subscribed, so no event reaches it before its start. Otherwise the
// parent's DoStart starts it.
void Adopt(CStrategyBase* pParent, CStrategyBase* pInstance);

}  // namespace Zelv::Plotwork::instance_life

// The instruments a strategy trades (CStrategyInstrument): ids added once,
// removed and cleared, each change noted for the framework's tick interest.
#include <algorithm>

#include "Plotwork/Strategy/StrategyBase.h"
#include "wincompat/Assert.h"

namespace Zelv::Plotwork {

CStrategyInstrument::CStrategyInstrument(CStrategyBase* pStrategy) : m_pStrategy(pStrategy) {
  // Room for 30 ids up front; the list can still grow past that.
  m_vecInstrumentId.reserve(30);
}

CStrategyInstrument::~CStrategyInstrument() = default;

// Ids stay unique and non-negative: a duplicate answers false without noting a change, a negative
// id also asserts.
bool CStrategyInstrument::Add(int nId) {
  if (nId < 0) {
    ZELV_ASSERT(false);
    return false;
  }
  if (Contains(nId)) return false;
  m_vecInstrumentId.push_back(nId);
  // Noted only after the list has changed.
  CStrategyBase::NoteTickInterestChange();
  return true;
}

bool CStrategyInstrument::Contains(int nId) const {
  return std::find(m_vecInstrumentId.begin(), m_vecInstrumentId.end(), nId) != m_vecInstrumentId.end();
}

bool CStrategyInstrument::Remove(int nId) {
  // std::remove only shifts the kept ids forward; erase then cuts the tail. An absent id still
  // notes a change and answers true.
  m_vecInstrumentId.erase(std::remove(m_vecInstrumentId.begin(), m_vecInstrumentId.end(), nId),
                          m_vecInstrumentId.end());
  CStrategyBase::NoteTickInterestChange();
  return true;
}

void CStrategyInstrument::Clear() {
  m_vecInstrumentId.clear();
  CStrategyBase::NoteTickInterestChange();
}

}  // namespace Zelv::Plotwork

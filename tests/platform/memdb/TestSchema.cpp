// The test tables' declarations: the columns of TestSchema.h's records.
#include "TestSchema.h"

namespace t {

// Tells memdb which members of the plain test records are columns, which link to other tables and
// which are hashed. A two-way relation is declared in both tables, each naming its own member
// first and the opposite one second, so the two lines must be changed together: Position's
// m_refAccount pairs with Account's m_arrRefPosition. Instrument's m_refPlain has no opposite and
// is therefore a plain field. Members left out here, such as m_nNotStored, m_refCached and
// m_strNote, are not columns. Quote's hash spans two columns, provider and instrument id.
MEMDB_DEFINE_TABLE(Account,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_nApiData),
            MEMDB_FIELD(m_tradingDay),
            MEMDB_RELATION(m_arrRefPosition, m_refAccount),
            MEMDB_RELATION(m_arrRefDetail, m_refAccount),
            MEMDB_RELATION(m_refFunds, m_refAccount),
            MEMDB_HASH(m_nProviderId))

MEMDB_DEFINE_TABLE(Funds,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_dBalance),
            MEMDB_RELATION(m_refAccount, m_refFunds))

MEMDB_DEFINE_TABLE(Position,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strSymbol),
            MEMDB_FIELD(m_nLongShort),
            MEMDB_RELATION(m_arrRefDetail, m_refPosition),
            MEMDB_RELATION(m_refAccount, m_arrRefPosition))

MEMDB_DEFINE_TABLE(Detail,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_nVolume),
            MEMDB_FIELD(m_dPrice),
            MEMDB_RELATION(m_refPosition, m_arrRefDetail),
            MEMDB_RELATION(m_refAccount, m_arrRefDetail))

MEMDB_DEFINE_TABLE(Instrument,
            MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strSymbol),
            MEMDB_FIELD(m_strExchangeID),
            MEMDB_FIELD(m_dFactor),
            MEMDB_FIELD(m_bIocSupported),
            MEMDB_FIELD(m_cClass),
            MEMDB_FIELD(m_side),
            MEMDB_FIELD(m_nBig),
            MEMDB_FIELD(m_szShort),
            MEMDB_RELATION(m_refQuote, m_refInstrument),
            MEMDB_RELATION(m_refRate, m_refInstrument),
            MEMDB_FIELD(m_refPlain),
            MEMDB_HASH(m_strSymbol))

MEMDB_DEFINE_TABLE(Quote,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strInstrumentID),
            MEMDB_FIELD(m_strExchangeID),
            MEMDB_FIELD(m_dPrice),
            MEMDB_FIELD(m_nVolume),
            MEMDB_RELATION(m_refInstrument, m_refQuote),
            MEMDB_HASH(m_nProviderId, m_strInstrumentID))

MEMDB_DEFINE_TABLE(Rate,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strInstrumentId),
            MEMDB_RELATION(m_refInstrument, m_refRate))

MEMDB_DEFINE_TABLE(Key,
            MEMDB_FIELD(m_nNextKey, memdb::kAutoIncrement),
            MEMDB_FIELD(m_nType))

}  // namespace t

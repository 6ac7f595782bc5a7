// The main-memory database engine: declarations, queries, cursors.
//
// In short (details in each header):
//
//  Declaring tables (Schema.h). Record classes hold memdb::Ref<U> and
//  memdb::RefArray<U> members (Ref.h is enough for that). After every class
//  of the schema is complete, in a header and in the classes' namespace:
//
//    MEMDB_TABLE(CPositionTable,
//        MEMDB_FIELD(m_nProviderId),
//        MEMDB_FIELD(m_strInstrumentId),
//        ...
//        MEMDB_RELATION(m_arrRefPositionDetail, m_refPosition),
//        MEMDB_RELATION(m_refAccountData, m_arrRefPosition),
//        MEMDB_HASH(m_nProviderId, m_strInstrumentId))
//
//  Members not listed are not stored. Both sides of a relation declare it.
//  A schema included by many sources names its tables in its header
//  (MEMDB_DECLARE_TABLE(CPositionTable);) and declares their columns in
//  one source (MEMDB_DEFINE_TABLE, with MEMDB_TABLE's arguments).
//  MEMDB_FIELD(m_nID, memdb::kAutoIncrement) for database-assigned values.
//
//  Working on a database (Database.h, Cursor.h, Query.h):
//
//    memdb::Database db;                        // empty, private to the process
//    memdb::AttachScope attach(db);             // the database lock, nestable
//    memdb::Ref<CTradeTable> r = db.insert(trade);
//    memdb::Cursor<CPositionTable> c(db, memdb::Access::ForUpdate);
//    memdb::Query<CPositionTable> q;
//    q.eq(&CPositionTable::m_nProviderId, provider).gt(&CPositionTable::m_nTotalPosition, 0);
//    if (c.select(q) > 0) do { c->m_dMargin = 0; c.update(); } while (c.next());
//    c.setCurrent(ref);  c.currentId();  c.remove();  c.removeAllSelected();
#pragma once
#include "memdb/Cursor.h"
#include "memdb/Database.h"
#include "memdb/Query.h"
#include "memdb/Ref.h"
#include "memdb/Schema.h"

// Small tables shaped like the trading schema: records with a virtual base,
// members that are not columns, every column type, and each kind of
// relation (many-to-one with an array on the owner, one-to-one, and a
// shared row referenced by many through an array).
#pragma once
#include <cstdint>
#include <string>

#include "memdb/Memdb.h"

namespace t {

struct Account;
struct Position;
struct Detail;
struct Funds;
struct Instrument;
struct Quote;
struct Rate;

enum class Side : char { Buy = '0', Sell = '1' };

struct Account {
  virtual ~Account() = default;
  int m_nProviderId = 0;
  std::int64_t m_nApiData = 0;
  std::string m_tradingDay;
  memdb::RefArray<Position> m_arrRefPosition;
  memdb::RefArray<Detail> m_arrRefDetail;
  memdb::Ref<Funds> m_refFunds;
  int m_nNotStored = 11;
};

struct Funds {
  virtual ~Funds() = default;
  int m_nProviderId = 0;
  double m_dBalance = 0;
  memdb::Ref<Account> m_refAccount;
};

struct Position {
  virtual ~Position() = default;
  int m_nProviderId = 0;
  std::string m_strSymbol;
  int m_nLongShort = '2';
  memdb::RefArray<Detail> m_arrRefDetail;
  memdb::Ref<Account> m_refAccount;
  memdb::Ref<Instrument> m_refCached;  // not a column
};

struct Detail {
  virtual ~Detail() = default;
  int m_nProviderId = 0;
  int m_nVolume = 0;
  double m_dPrice = 0;
  memdb::Ref<Position> m_refPosition;
  memdb::Ref<Account> m_refAccount;
};

// A record of the data model; the table class adds the references.
struct InstrumentRecord {
  InstrumentRecord() = default;
  virtual ~InstrumentRecord() = default;
  int m_nID = -1;
  int m_nProviderId = 0;
  std::string m_strSymbol;
  std::string m_strExchangeID;
  double m_dFactor = 0;
  bool m_bIocSupported = false;
  char m_cClass = '1';
  Side m_side = Side::Buy;
  std::int64_t m_nBig = 0;
  char m_szShort[8] = {};
  std::string m_strNote = "ctor";  // not a column
};
struct Instrument : InstrumentRecord {
  memdb::Ref<Quote> m_refQuote;
  memdb::Ref<Rate> m_refRate;
  memdb::Ref<Quote> m_refPlain;  // a reference without inverse
};

struct Quote {
  virtual ~Quote() = default;
  int m_nProviderId = 0;
  std::string m_strInstrumentID;
  std::string m_strExchangeID;
  double m_dPrice = 0;
  int m_nVolume = 0;
  memdb::Ref<Instrument> m_refInstrument;
};

struct Rate {
  int m_nProviderId = 0;
  std::string m_strInstrumentId;
  memdb::RefArray<Instrument> m_refInstrument;
};

// The key table: an autoincrement key and the kind asked for.
struct Key {
  int m_nNextKey = 0;
  int m_nType = 0;
};

MEMDB_TABLE(Account,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_nApiData),
            MEMDB_FIELD(m_tradingDay),
            MEMDB_RELATION(m_arrRefPosition, m_refAccount),
            MEMDB_RELATION(m_arrRefDetail, m_refAccount),
            MEMDB_RELATION(m_refFunds, m_refAccount),
            MEMDB_HASH(m_nProviderId))

MEMDB_TABLE(Funds,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_dBalance),
            MEMDB_RELATION(m_refAccount, m_refFunds))

MEMDB_TABLE(Position,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strSymbol),
            MEMDB_FIELD(m_nLongShort),
            MEMDB_RELATION(m_arrRefDetail, m_refPosition),
            MEMDB_RELATION(m_refAccount, m_arrRefPosition))

MEMDB_TABLE(Detail,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_nVolume),
            MEMDB_FIELD(m_dPrice),
            MEMDB_RELATION(m_refPosition, m_arrRefDetail),
            MEMDB_RELATION(m_refAccount, m_arrRefDetail))

MEMDB_TABLE(Instrument,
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

MEMDB_TABLE(Quote,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strInstrumentID),
            MEMDB_FIELD(m_strExchangeID),
            MEMDB_FIELD(m_dPrice),
            MEMDB_FIELD(m_nVolume),
            MEMDB_RELATION(m_refInstrument, m_refQuote),
            MEMDB_HASH(m_nProviderId, m_strInstrumentID))

MEMDB_TABLE(Rate,
            MEMDB_FIELD(m_nProviderId),
            MEMDB_FIELD(m_strInstrumentId),
            MEMDB_RELATION(m_refInstrument, m_refRate))

MEMDB_TABLE(Key,
            MEMDB_FIELD(m_nNextKey, memdb::kAutoIncrement),
            MEMDB_FIELD(m_nType))

// Reads one row by reference (a view-only cursor); a default object when the
// reference names no live row.
template <class T>
T Read(memdb::Database& db, memdb::Ref<T> ref) {
  memdb::Cursor<T> c(db);
  if (!c.setCurrent(ref)) return T();
  return *c;
}

template <class T>
std::vector<memdb::Oid> Ids(const memdb::RefArray<T>& refs) {
  std::vector<memdb::Oid> out;
  for (auto& r : refs) out.push_back(r.id());
  return out;
}

// Ids selected by a query, in result order.
template <class T>
std::vector<memdb::Oid> Selected(memdb::Database& db, const memdb::Query<T>& q) {
  std::vector<memdb::Oid> out;
  memdb::Cursor<T> c(db);
  if (c.select(q) == 0) return out;
  do out.push_back(c.currentId().id());
  while (c.next());
  return out;
}

}  // namespace t

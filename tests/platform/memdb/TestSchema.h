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

// The tables (their columns, relations and indexes: TestSchema.cpp, so that
// each test source does not build them again).
MEMDB_DECLARE_TABLE(Account);
MEMDB_DECLARE_TABLE(Funds);
MEMDB_DECLARE_TABLE(Position);
MEMDB_DECLARE_TABLE(Detail);
MEMDB_DECLARE_TABLE(Instrument);
MEMDB_DECLARE_TABLE(Quote);
MEMDB_DECLARE_TABLE(Rate);
MEMDB_DECLARE_TABLE(Key);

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

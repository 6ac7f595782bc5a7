// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "TestSchema.h"
#include "wincompat/AssertRecorder.h"

using memdb::Access;
using memdb::Cursor;
using memdb::Ref;

namespace {

// Exercises a typed in-memory row store: a test makes its own Database, attaches it with an
// AttachScope, inserts record objects and reads them back through t::Read, a Cursor or readColumn.
// The Ref that insert returns is the row's handle, which also places a cursor on the row before it
// is changed or removed. Changes go through a cursor opened ForUpdate: setCurrent or select loads
// a row into the cursor's object, the test edits it, and update() stores it. Bits and FromBits
// copy with memcpy so that doubles compare by representation; with == a NaN would differ from
// itself and -0.0 would equal 0.0.
std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
double FromBits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

TEST(Storage, DoublesRoundTripBitForBit) {
  memdb::Database db;
  memdb::AttachScope a(db);
  // Values that a detour through text, float or ordinary comparison would damage: the sign of
  // zero, a denormal, the infinities and the payload bits of NaNs.
  const double cases[] = {0.0,
                          -0.0,
                          1.0 / 3.0,
                          DBL_MIN,
                          DBL_MAX,
                          -DBL_MAX,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          FromBits(0x7ff0000000000001ull),   // signalling NaN
                          FromBits(0xfff8dead00000042ull)};  // negative NaN with a payload
  for (double d : cases) {
    t::Instrument in;
    in.m_dFactor = d;
    auto r = db.insert(in);
    // Through an update as well.
    Cursor<t::Instrument> c(db, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(r));
    EXPECT_EQ(Bits(c->m_dFactor), Bits(d));
    // The value stays the same, so this checks that the update path stores the bits as exactly as
    // insert did.
    c->m_dFactor = d;
    ASSERT_TRUE(c.update());
    EXPECT_EQ(Bits(t::Read(db, r).m_dFactor), Bits(d));
  }
}

TEST(Storage, EveryColumnTypeRoundTrips) {
  memdb::Database db;
  memdb::AttachScope a(db);
  t::Quote q;
  auto quote = db.insert(q);
  t::Instrument in;
  // INT_MIN as an expression: 2147483648 does not fit an int, so its plain negation would have a
  // wider type.
  in.m_nProviderId = -2147483647 - 1;
  in.m_strSymbol = "\xb9\xc9\xd6\xb8 IF";  // GBK bytes
  // The length is given because construction from a bare literal would stop at the NUL and store
  // just "CF".
  in.m_strExchangeID = std::string("CF\0EX", 5);
  in.m_bIocSupported = true;
  in.m_cClass = '\xff';
  in.m_side = t::Side::Sell;
  in.m_nBig = INT64_MIN;
  std::strcpy(in.m_szShort, "abcdefg");
  // The quote row was inserted first so that this column holds the reference of a real row.
  in.m_refPlain = quote;
  auto r = db.insert(in);
  const t::Instrument got = t::Read(db, r);
  EXPECT_EQ(got.m_nProviderId, in.m_nProviderId);
  EXPECT_EQ(got.m_strSymbol, in.m_strSymbol);
  EXPECT_EQ(got.m_strExchangeID, in.m_strExchangeID);
  EXPECT_EQ(got.m_bIocSupported, true);
  EXPECT_EQ(got.m_cClass, '\xff');
  EXPECT_EQ(got.m_side, t::Side::Sell);
  EXPECT_EQ(got.m_nBig, INT64_MIN);
  EXPECT_STREQ(got.m_szShort, "abcdefg");
  EXPECT_EQ(got.m_refPlain, quote);
}

TEST(Storage, MembersThatAreNotColumnsKeepTheirConstructorValues) {
  memdb::Database db;
  memdb::AttachScope a(db);
  t::Instrument in;
  in.m_strSymbol = "a";
  // Differs from the constructor's "ctor", so a note carried along by insert would show up below.
  in.m_strNote = "set before insert";
  auto r1 = db.insert(in);
  in.m_strSymbol = "b";
  db.insert(in);

  Cursor<t::Instrument> c(db, Access::ForUpdate);
  // select() already stands on the first row, so the object is usable before any next().
  ASSERT_EQ(c.select(), 2u);
  EXPECT_EQ(c->m_strNote, "ctor");
  c->m_strNote = "changed in the cursor";
  ASSERT_TRUE(c.update());
  ASSERT_TRUE(c.next());  // the next row is fetched into a fresh object
  EXPECT_EQ(c->m_strSymbol, "b");
  EXPECT_EQ(c->m_strNote, "ctor");
  // Back on the row whose update succeeded: the edited note was not stored with it.
  ASSERT_TRUE(c.setCurrent(r1));
  EXPECT_EQ(c->m_strNote, "ctor");

  t::Account acc;
  acc.m_nNotStored = 99;
  EXPECT_EQ(t::Read(db, db.insert(acc)).m_nNotStored, 11);
}

TEST(Storage, AutoIncrementIsPerTableOverridesTheObjectAndIsNeverReused) {
  memdb::Database db;
  memdb::AttachScope a(db);
  t::Key k;
  k.m_nNextKey = 500;  // ignored
  auto k1 = db.insert(k);
  t::Instrument in;
  auto i1 = db.insert(in);
  auto k2 = db.insert(k);
  // The instrument inserted between the two keys took no number from them: keys get 1 and 2, the
  // instrument gets its own 1.
  EXPECT_EQ(t::Read(db, k1).m_nNextKey, 1);
  EXPECT_EQ(t::Read(db, k2).m_nNextKey, 2);
  EXPECT_EQ(t::Read(db, i1).m_nID, 1);
  EXPECT_EQ(k.m_nNextKey, 500);  // the inserted record is not changed

  {
    Cursor<t::Key> c(db, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(k2));
    c->m_nNextKey = 1;  // an update keeps the assigned value
    c->m_nType = 7;
    ASSERT_TRUE(c.update());
    EXPECT_EQ(t::Read(db, k2).m_nNextKey, 2);
    EXPECT_EQ(t::Read(db, k2).m_nType, 7);
    ASSERT_TRUE(c.remove());
  }
  // The removed row held 2, the highest value so far. Counting on from the rows still present
  // would give 2 again; the counter gives 3.
  EXPECT_EQ(t::Read(db, db.insert(k)).m_nNextKey, 3);

  // Another database counts on its own.
  memdb::Database other;
  memdb::AttachScope b(other);
  EXPECT_EQ(t::Read(other, other.insert(k)).m_nNextKey, 1);
}

TEST(Storage, RowIdsIncreaseAcrossTablesAndAreNeverReused) {
  memdb::Database db;
  memdb::AttachScope a(db);
  auto q1 = db.insert(t::Quote{});
  auto k1 = db.insert(t::Key{});
  {
    Cursor<t::Quote> c(db, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(q1));
    ASSERT_TRUE(c.remove());
  }
  auto q2 = db.insert(t::Quote{});
  // Ids come from one sequence over the tables, so q1 < k1 < q2 although q1 was gone before q2 was
  // inserted.
  EXPECT_GT(q1.id(), 0);
  EXPECT_GT(k1.id(), q1.id());
  EXPECT_GT(q2.id(), k1.id());
}

TEST(Storage, ANewDatabaseIsEmpty) {
  // The second round would find the first round's row if anything outlived its Database.
  for (int round = 0; round < 2; ++round) {
    memdb::Database db;
    memdb::AttachScope a(db);
    Cursor<t::Quote> c(db);
    EXPECT_EQ(c.select(), 0u);
    db.insert(t::Quote{});
    // The same cursor selects again and sees the row inserted since its first select.
    EXPECT_EQ(c.select(), 1u);
  }
}

}  // namespace

namespace {

TEST(Storage, ReadColumnCopiesOneStoredColumnOfALiveRow) {
  memdb::Database db;
  memdb::AttachScope a(db);
  t::Account acc;
  acc.m_nProviderId = 7;
  acc.m_tradingDay = "20250110";
  const auto r = db.insert(acc);
  std::string day = "x";
  int provider = 0;
  EXPECT_TRUE(db.readColumn(r, &t::Account::m_tradingDay, day));
  EXPECT_TRUE(db.readColumn(r, &t::Account::m_nProviderId, provider));
  EXPECT_EQ(day, "20250110");
  EXPECT_EQ(provider, 7);

  // Another table's id, a negative id, a removed row: false, nothing copied.
  t::Funds f;
  // Ids are shared by the tables, so this one belongs to a Funds row and to no Account, even when
  // wrapped in a Ref of the Account type.
  const auto fr = db.insert(f);
  day = "x";
  EXPECT_FALSE(db.readColumn(Ref<t::Account>(fr.id()), &t::Account::m_tradingDay, day));
  EXPECT_FALSE(db.readColumn(Ref<t::Account>(-1), &t::Account::m_tradingDay, day));
  {
    Cursor<t::Account> c(db, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(r));
    ASSERT_TRUE(c.remove());
  }
  EXPECT_FALSE(db.readColumn(r, &t::Account::m_tradingDay, day));
  // Still the value set before the three failed reads.
  EXPECT_EQ(day, "x");

  // A member that is not a column is reported.
  wincompat::AssertRecorder asserts;
  // A live row again, so the member alone can make the read fail. The recorder starts after the
  // earlier failures, which therefore cannot add to its count.
  const auto r2 = db.insert(acc);
  int notStored = 0;
  EXPECT_FALSE(db.readColumn(r2, &t::Account::m_nNotStored, notStored));
  EXPECT_EQ(asserts.count(), 1u);
}

}  // namespace

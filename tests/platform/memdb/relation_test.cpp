// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <vector>

#include "TestSchema.h"
#include "wincompat/AssertRecorder.h"

using memdb::Access;
using memdb::Cursor;
using memdb::Oid;
using memdb::Ref;
using Ids = std::vector<Oid>;

namespace {

class Relations : public ::testing::Test {
 protected:
  Relations() : attach_(db_) {}

  Ref<t::Account> account(int provider) {
    t::Account a;
    a.m_nProviderId = provider;
    return db_.insert(a);
  }
  Ref<t::Position> position(Ref<t::Account> acc, const char* symbol) {
    t::Position p;
    p.m_refAccount = acc;
    p.m_strSymbol = symbol;
    return db_.insert(p);
  }
  Ref<t::Detail> detail(Ref<t::Position> pos, Ref<t::Account> acc, int volume) {
    t::Detail d;
    d.m_refPosition = pos;
    d.m_refAccount = acc;
    d.m_nVolume = volume;
    return db_.insert(d);
  }
  // Sets a detail's position through a cursor for update.
  void moveDetail(Ref<t::Detail> d, Ref<t::Position> to) {
    Cursor<t::Detail> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(d));
    c->m_refPosition = to;
    ASSERT_TRUE(c.update());
  }
  void removeRow(auto ref) {
    Cursor<typename decltype(ref)::Target> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(ref));
    ASSERT_TRUE(c.remove());
  }
  Ids detailsOf(Ref<t::Position> p) { return t::Ids(t::Read(db_, p).m_arrRefDetail); }
  Ids detailsOf(Ref<t::Account> a) { return t::Ids(t::Read(db_, a).m_arrRefDetail); }

  memdb::Database db_;
  memdb::AttachScope attach_;
};

TEST_F(Relations, InverseArraysFollowLinkOrderThroughInsertsMovesAndRemovals) {
  auto acc = account(1);
  auto p1 = position(acc, "IF2501");
  auto p2 = position(acc, "IC2501");
  auto d1 = detail(p1, acc, 1), d2 = detail(p1, acc, 2), d3 = detail(p1, acc, 3), d4 = detail(p2, acc, 4);
  EXPECT_EQ(detailsOf(p1), (Ids{d1.id(), d2.id(), d3.id()}));
  EXPECT_EQ(detailsOf(p2), (Ids{d4.id()}));
  EXPECT_EQ(detailsOf(acc), (Ids{d1.id(), d2.id(), d3.id(), d4.id()}));
  EXPECT_EQ(t::Ids(t::Read(db_, acc).m_arrRefPosition), (Ids{p1.id(), p2.id()}));

  // Re-linking to the position it already names changes nothing.
  moveDetail(d1, p1);
  EXPECT_EQ(detailsOf(p1), (Ids{d1.id(), d2.id(), d3.id()}));

  // Moving a detail takes it out of the old array (keeping the order of the
  // rest) and appends it to the new one.
  moveDetail(d2, p2);
  EXPECT_EQ(detailsOf(p1), (Ids{d1.id(), d3.id()}));
  EXPECT_EQ(detailsOf(p2), (Ids{d4.id(), d2.id()}));
  EXPECT_EQ(t::Read(db_, d2).m_refPosition, p2);

  // Removing a detail removes it from both owners and keeps the rest in order.
  removeRow(d4);
  EXPECT_EQ(detailsOf(p2), (Ids{d2.id()}));
  EXPECT_EQ(detailsOf(acc), (Ids{d1.id(), d2.id(), d3.id()}));

  // Removing an owner clears the references of the rows it held.
  removeRow(p1);
  EXPECT_TRUE(t::Read(db_, d1).m_refPosition.isNull());
  EXPECT_TRUE(t::Read(db_, d3).m_refPosition.isNull());
  EXPECT_EQ(t::Read(db_, d2).m_refPosition, p2);
  EXPECT_EQ(t::Ids(t::Read(db_, acc).m_arrRefPosition), (Ids{p2.id()}));

  // Unlinking by nulling the reference.
  moveDetail(d2, Ref<t::Position>());
  EXPECT_EQ(detailsOf(p2), Ids{});
}

TEST_F(Relations, RemovingASelectionKeepsTheOrderOfTheRestInEveryArray) {
  auto acc = account(1);
  auto pos = position(acc, "a");
  std::vector<Ref<t::Detail>> d;
  for (int i = 0; i < 6; ++i) d.push_back(detail(pos, acc, i % 2));
  Cursor<t::Detail> c(db_, Access::ForUpdate);
  memdb::Query<t::Detail> odd;
  odd.eq(&t::Detail::m_nVolume, 1);
  ASSERT_EQ(c.select(odd), 3u);
  EXPECT_EQ(c.removeAllSelected(), 3u);
  const Ids rest{d[0].id(), d[2].id(), d[4].id()};
  EXPECT_EQ(detailsOf(pos), rest);
  EXPECT_EQ(detailsOf(acc), rest);
}

// Many rows at once (more than go one by one): every array they were in
// keeps the rest in order, the rows that named them let go, the indexes
// find the rest; references named twice or to no live row are passed over.
TEST_F(Relations, RemovingManyRowsAtOnceUnlinksThemFromEveryArrayAndIndex) {
  auto acc = account(1);
  auto other = position(acc, "b");
  auto pos = position(acc, "a");
  std::vector<Ref<t::Detail>> d, goes;
  Ids rest, restOfAccount;
  for (int i = 0; i < 40; ++i) {
    d.push_back(detail(i % 4 == 3 ? other : pos, acc, i));
    if (i % 4 == 3) {
      restOfAccount.push_back(d.back().id());
    } else if (i % 3 == 0) {
      rest.push_back(d.back().id());
      restOfAccount.push_back(d.back().id());
    } else {
      goes.push_back(d.back());
    }
  }
  auto gone = goes.front();
  removeRow(gone);
  goes.push_back(goes[3]);  // twice
  EXPECT_EQ(db_.remove(goes), goes.size() - 2);
  EXPECT_EQ(detailsOf(pos), rest);
  EXPECT_EQ(detailsOf(acc), restOfAccount);
  EXPECT_EQ(detailsOf(other).size(), 10u);
  Cursor<t::Detail> c(db_);
  EXPECT_FALSE(c.setCurrent(goes[5]));
  EXPECT_EQ(c.select(), restOfAccount.size());

  // Accounts (a hash index on the provider), each with its funds.
  std::vector<Ref<t::Account>> accounts, leave;
  std::vector<Ref<t::Funds>> funds;
  Ids kept{acc.id()};
  for (int i = 0; i < 20; ++i) {
    accounts.push_back(account(7));
    t::Funds f;
    f.m_refAccount = accounts.back();
    funds.push_back(db_.insert(f));
    if (i % 2 == 0) {
      leave.push_back(accounts.back());
    } else {
      kept.push_back(accounts.back().id());
    }
  }
  EXPECT_EQ(db_.remove(leave), leave.size());
  memdb::Query<t::Account> seven;
  seven.eq(&t::Account::m_nProviderId, 7);
  Cursor<t::Account> a(db_);
  Ids found;
  if (a.select(seven) > 0) {
    do {
      found.push_back(a.currentId().id());
    } while (a.next());
  }
  EXPECT_EQ(found, Ids(kept.begin() + 1, kept.end()));
  EXPECT_TRUE(t::Read(db_, funds[0]).m_refAccount.isNull());
  EXPECT_EQ(t::Read(db_, funds[1]).m_refAccount, accounts[1]);
}

// An owner written back without many of its entries lets them all go in
// one pass; the rest keep their order.
TEST_F(Relations, WritingBackAnArrayWithManyEntriesTakenOutUnlinksThem) {
  auto acc = account(1);
  auto pos = position(acc, "a");
  std::vector<Ref<t::Detail>> d;
  for (int i = 0; i < 30; ++i) d.push_back(detail(pos, acc, i));
  Cursor<t::Position> c(db_, Access::ForUpdate);
  ASSERT_TRUE(c.setCurrent(pos));
  memdb::RefArray<t::Detail> keep;
  for (int i = 0; i < 30; ++i)
    if (i % 5 == 0) keep.push_back(d[static_cast<std::size_t>(i)]);
  c->m_arrRefDetail = keep;
  ASSERT_TRUE(c.update());
  EXPECT_EQ(detailsOf(pos), t::Ids(keep));
  EXPECT_TRUE(t::Read(db_, d[1]).m_refPosition.isNull());
  EXPECT_EQ(t::Read(db_, d[5]).m_refPosition, pos);
  EXPECT_EQ(detailsOf(acc).size(), 30u) << "the account keeps them";
}

TEST_F(Relations, OneToOneRelinkUnlinksTheOldPartnerFromEitherSide) {
  t::Instrument ins;
  ins.m_strSymbol = "rb2505";
  auto i1 = db_.insert(ins);
  auto i2 = db_.insert(ins);
  t::Quote q;
  q.m_refInstrument = i1;
  auto q1 = db_.insert(q);
  EXPECT_EQ(t::Read(db_, i1).m_refQuote, q1);

  // A second quote linked to the same instrument takes the partner's place.
  auto q2 = db_.insert(q);
  EXPECT_EQ(t::Read(db_, i1).m_refQuote, q2);
  EXPECT_TRUE(t::Read(db_, q1).m_refInstrument.isNull());

  // From the instrument side: i2 takes q2, which leaves i1.
  {
    Cursor<t::Instrument> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(i2));
    c->m_refQuote = q2;
    ASSERT_TRUE(c.update());
  }
  EXPECT_EQ(t::Read(db_, q2).m_refInstrument, i2);
  EXPECT_TRUE(t::Read(db_, i1).m_refQuote.isNull());

  // Removing the quote clears the instrument's reference.
  removeRow(q2);
  EXPECT_TRUE(t::Read(db_, i2).m_refQuote.isNull());
}

TEST_F(Relations, OneToOneFundsFollowTheirAccount) {
  auto acc = account(3);
  t::Funds f;
  f.m_refAccount = acc;
  auto f1 = db_.insert(f);
  EXPECT_EQ(t::Read(db_, acc).m_refFunds, f1);
  removeRow(f1);  // the funds row is replaced: remove, then insert anew
  EXPECT_TRUE(t::Read(db_, acc).m_refFunds.isNull());
  auto f2 = db_.insert(f);
  EXPECT_EQ(t::Read(db_, acc).m_refFunds, f2);
  removeRow(acc);
  EXPECT_TRUE(t::Read(db_, f2).m_refAccount.isNull());
}

TEST_F(Relations, OneRowReferencedByManyThroughAnArray) {
  t::Instrument ins;
  std::vector<Ref<t::Instrument>> is;
  for (const char* s : {"IF2501", "IF2502", "IF2503"}) {
    ins.m_strSymbol = s;
    is.push_back(db_.insert(ins));
  }
  // The rate is inserted naming the first instrument, then every instrument
  // points at it (the first one again: no duplicate).
  t::Rate r;
  r.m_refInstrument = {is[0]};
  auto rate = db_.insert(r);
  for (auto i : is) {
    Cursor<t::Instrument> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(i));
    c->m_refRate = rate;
    ASSERT_TRUE(c.update());
  }
  EXPECT_EQ(t::Ids(t::Read(db_, rate).m_refInstrument), (Ids{is[0].id(), is[1].id(), is[2].id()}));

  // A second rate for the second instrument moves it over.
  t::Rate r2;
  r2.m_refInstrument = {is[1]};
  auto rate2 = db_.insert(r2);
  EXPECT_EQ(t::Read(db_, is[1]).m_refRate, rate2);
  EXPECT_EQ(t::Ids(t::Read(db_, rate).m_refInstrument), (Ids{is[0].id(), is[2].id()}));

  removeRow(rate);
  EXPECT_TRUE(t::Read(db_, is[0]).m_refRate.isNull());
  EXPECT_TRUE(t::Read(db_, is[2]).m_refRate.isNull());
  EXPECT_EQ(t::Read(db_, is[1]).m_refRate, rate2);
}

TEST_F(Relations, WritingAnInverseArrayLinksUnlinksAndDropsWhatIsNotLive) {
  auto acc = account(1);
  auto pos = position(acc, "a");
  auto d1 = detail(pos, acc, 1), d2 = detail(pos, acc, 2), d3 = detail(pos, acc, 3);
  auto other = position(acc, "b");
  t::Detail loose;
  auto d4 = db_.insert(loose);
  auto gone = detail(other, acc, 5);

  Cursor<t::Position> c(db_, Access::ForUpdate);
  ASSERT_TRUE(c.setCurrent(pos));
  removeRow(gone);  // after the fetch: the copy may still name it
  // Take d2 out; put in d4, the removed row, a row of another table, a
  // negative id and d4 again.
  c->m_arrRefDetail = {d1, d3, d4, gone, Ref<t::Detail>(acc.id()), Ref<t::Detail>(-7), d4};
  ASSERT_TRUE(c.update());

  EXPECT_EQ(detailsOf(pos), (Ids{d1.id(), d3.id(), d4.id()}));
  EXPECT_TRUE(t::Read(db_, d2).m_refPosition.isNull());
  EXPECT_EQ(t::Read(db_, d4).m_refPosition, pos);

  // A detail named by the array of another position moves over.
  Cursor<t::Position> o(db_, Access::ForUpdate);
  ASSERT_TRUE(o.setCurrent(other));
  o->m_arrRefDetail.push_back(d1);
  ASSERT_TRUE(o.update());
  EXPECT_EQ(detailsOf(pos), (Ids{d3.id(), d4.id()}));
  EXPECT_EQ(detailsOf(other), (Ids{d1.id()}));
}

TEST_F(Relations, WritingBackAStaleCopyKeepsLinksMadeMeanwhile) {
  auto acc = account(1);
  auto pos = position(acc, "a");
  auto d1 = detail(pos, acc, 1);
  Cursor<t::Account> c(db_, Access::ForUpdate);
  ASSERT_TRUE(c.setCurrent(acc));
  auto d2 = detail(pos, acc, 2);  // linked after the account was fetched
  c->m_nApiData = 42;
  ASSERT_TRUE(c.update());
  EXPECT_EQ(detailsOf(acc), (Ids{d1.id(), d2.id()}));
  EXPECT_EQ(t::Read(db_, d2).m_refAccount, acc);
  EXPECT_EQ(t::Read(db_, acc).m_nApiData, 42);

  // The same for a single reference: a quote copy fetched before another
  // quote took its instrument does not take it back by a plain update.
  t::Instrument ins;
  auto i = db_.insert(ins);
  t::Quote q;
  q.m_refInstrument = i;
  auto q1 = db_.insert(q);
  Cursor<t::Quote> qc(db_, Access::ForUpdate);
  ASSERT_TRUE(qc.setCurrent(q1));
  auto q2 = db_.insert(q);
  qc->m_dPrice = 1.5;
  ASSERT_TRUE(qc.update());
  EXPECT_EQ(t::Read(db_, i).m_refQuote, q2);
  EXPECT_TRUE(t::Read(db_, q1).m_refInstrument.isNull());
}

TEST_F(Relations, InsertingWithReferencesToRowsThatAreNotLiveStoresNull) {
  auto acc = account(1);
  auto pos = position(acc, "a");
  removeRow(pos);
  const Ref<t::Position> cases[] = {pos, Ref<t::Position>(acc.id()), Ref<t::Position>(-1),
                                    Ref<t::Position>(1 << 30)};
  for (auto bad : cases) {
    auto d = detail(bad, acc, 1);
    EXPECT_TRUE(t::Read(db_, d).m_refPosition.isNull()) << bad.id();
    EXPECT_EQ(t::Read(db_, d).m_refAccount, acc);
  }
}

TEST_F(Relations, PlainReferenceIsStoredAsWritten) {
  t::Quote q;
  auto q1 = db_.insert(q);
  t::Instrument ins;
  ins.m_refPlain = q1;
  auto i = db_.insert(ins);
  removeRow(q1);
  EXPECT_EQ(t::Read(db_, i).m_refPlain, q1);  // no inverse: nothing maintains it
  Cursor<t::Quote> c(db_);
  EXPECT_FALSE(c.setCurrent(q1));
}

// A relation whose inverse member is stored as a plain reference.
struct Orphan;
struct Lonely {
  memdb::Ref<Orphan> m_refOrphan;
};
struct Orphan {
  memdb::Ref<Lonely> m_refLonely;
};
MEMDB_TABLE(Lonely, MEMDB_FIELD(m_refOrphan))
MEMDB_TABLE(Orphan, MEMDB_RELATION(m_refLonely, m_refOrphan))

TEST(RelationDeclaration, AnInverseThatDoesNotNameTheRelationBackIsReported) {
  wincompat::AssertRecorder rec;
  memdb::Database db;
  memdb::AttachScope a(db);
  db.insert(Orphan{});
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_NE(rec.entries()[0].condition.find("Orphan.m_refLonely"), std::string::npos);
}

}  // namespace

// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <vector>

#include "TestSchema.h"
#include "wincompat/AssertRecorder.h"

using memdb::Access;
using memdb::Cursor;
using memdb::Oid;
using memdb::Query;
using memdb::Ref;
using Ids = std::vector<Oid>;

namespace {

// Fixture with one attached database and four quotes: rows 0 and 2 belong to provider 1, rows 1
// and 3 to provider 2, and the volume equals the row's index. The expected lists in the tests lean
// on that pattern, so a change to the loop changes them too.
class Cursors : public ::testing::Test {
 protected:
  Cursors() : attach_(db_) {
    for (int i = 0; i < 4; ++i) {
      t::Quote q;
      q.m_nProviderId = 1 + i % 2;
      q.m_nVolume = i;
      rows_.push_back(db_.insert(q));
    }
  }
  Query<t::Quote> provider(int p) {
    Query<t::Quote> q;
    q.eq(&t::Quote::m_nProviderId, p);
    return q;
  }
  Ids all() { return t::Selected(db_, Query<t::Quote>()); }

  // The order matters: attach_ is built from db_, so db_ has to be declared first, and it then
  // outlives the scope on destruction.
  memdb::Database db_;
  memdb::AttachScope attach_;
  std::vector<Ref<t::Quote>> rows_;
};

TEST_F(Cursors, SelectWalksTheRowsInInsertionOrderAndStopsAtTheEnd) {
  Cursor<t::Quote> c(db_);
  EXPECT_EQ(&c.database(), &db_);
  EXPECT_TRUE(c.isEmpty());
  EXPECT_EQ(c.get(), nullptr);
  ASSERT_EQ(c.select(), 4u);
  EXPECT_EQ(c.count(), 4u);
  std::vector<int> volumes;
  // A successful select already stands on the first row, so the row is read before next is called;
  // a plain while loop would lose volume 0.
  do volumes.push_back(c->m_nVolume);
  while (c.next());
  EXPECT_EQ(volumes, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(c.next());  // stays on the last row
  EXPECT_EQ(c.currentId(), rows_[3]);
  EXPECT_EQ(c.get()->m_nVolume, 3);

  ASSERT_EQ(c.select(provider(2)), 2u);
  EXPECT_EQ(c.currentId(), rows_[1]);
  EXPECT_EQ(c.select(provider(9)), 0u);
  EXPECT_TRUE(c.isEmpty());
  EXPECT_EQ(c.get(), nullptr);
  EXPECT_TRUE(c.currentId().isNull());
}

TEST_F(Cursors, SetCurrentAnswersFalseForIdsThatNameNoLiveRowOfTheTable) {
  auto key = db_.insert(t::Key{});
  {
    Cursor<t::Quote> c(db_, Access::ForUpdate);
    ASSERT_TRUE(c.setCurrent(rows_[3]));
    ASSERT_TRUE(c.remove());
  }
  // In turn: zero, a negative number, a live id negated, the row removed above, a live row of
  // another table, an id that no insert here returned, and the lowest 64-bit value, whose negation
  // would overflow.
  const Oid cases[] = {0, -1, -rows_[0].id(), rows_[3].id(), key.id(), key.id() + 1000, INT64_MIN};
  for (Oid id : cases) {
    Cursor<t::Quote> c(db_);
    // Standing on a live row first shows that a failed call clears the position instead of keeping
    // the old row.
    ASSERT_TRUE(c.setCurrent(rows_[0]));
    EXPECT_FALSE(c.setCurrent(Ref<t::Quote>(id))) << id;
    EXPECT_TRUE(c.isEmpty()) << id;
    EXPECT_EQ(c.count(), 0u);
  }
  Cursor<t::Quote> c(db_);
  ASSERT_TRUE(c.setCurrent(rows_[2]));
  EXPECT_EQ(c.count(), 1u);
  EXPECT_EQ(c->m_nVolume, 2);
  EXPECT_EQ(c.currentId(), rows_[2]);
  EXPECT_FALSE(c.next());
}

TEST_F(Cursors, UpdateWritesTheObjectBackAndMovesIndexKeys) {
  Cursor<t::Quote> c(db_, Access::ForUpdate);
  ASSERT_EQ(c.select(provider(1)), 2u);
  // Edits reach only the cursor's own copy until update stores them.
  c->m_nProviderId = 2;
  c->m_dPrice = 7.5;
  ASSERT_TRUE(c.update());
  EXPECT_EQ(t::Read(db_, rows_[0]).m_dPrice, 7.5);
  // The row now answers to provider 2, in insertion order among the others.
  EXPECT_EQ(t::Selected(db_, provider(2)), (Ids{rows_[0].id(), rows_[1].id(), rows_[3].id()}));
  EXPECT_EQ(t::Selected(db_, provider(1)), (Ids{rows_[2].id()}));
}

TEST_F(Cursors, ViewOnlyCursorsRefuseChanges) {
  wincompat::AssertRecorder rec;
  Cursor<t::Quote> c(db_);
  ASSERT_EQ(c.select(), 4u);
  c->m_dPrice = 1;
  EXPECT_FALSE(c.update());
  EXPECT_FALSE(c.remove());
  EXPECT_EQ(c.removeAllSelected(), 0u);
  // One report for each of the three refused calls; editing the copy adds none.
  EXPECT_EQ(rec.count(), 3u);
  EXPECT_EQ(all().size(), 4u);
  EXPECT_EQ(t::Read(db_, rows_[0]).m_dPrice, 0);
}

TEST_F(Cursors, RemoveMovesToTheNextSelectedRow) {
  Cursor<t::Quote> c(db_, Access::ForUpdate);
  ASSERT_EQ(c.select(provider(1)), 2u);
  ASSERT_TRUE(c.remove());
  // Rows 0 and 2 were selected, so removing row 0 lands on row 2, not on its neighbour row 1.
  EXPECT_EQ(c.currentId(), rows_[2]);
  ASSERT_TRUE(c.remove());
  EXPECT_TRUE(c.isEmpty());
  EXPECT_FALSE(c.remove());
  EXPECT_FALSE(c.update());
  EXPECT_EQ(all(), (Ids{rows_[1].id(), rows_[3].id()}));
}

TEST_F(Cursors, RowsRemovedAfterTheSelectionAreSkippedAndNotResurrected) {
  Cursor<t::Quote> c(db_, Access::ForUpdate);
  ASSERT_EQ(c.select(), 4u);
  {
    Cursor<t::Quote> other(db_, Access::ForUpdate);
    ASSERT_TRUE(other.setCurrent(rows_[1]));
    ASSERT_TRUE(other.remove());
    ASSERT_TRUE(other.setCurrent(rows_[0]));
    ASSERT_TRUE(other.remove());
  }
  c->m_dPrice = 5;
  EXPECT_FALSE(c.update());  // its row is gone
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.currentId(), rows_[2]);
  EXPECT_EQ(all(), (Ids{rows_[2].id(), rows_[3].id()}));
  // Four rows were selected but two are gone, so the count covers just the rows this call removes.
  EXPECT_EQ(c.removeAllSelected(), 2u);
  EXPECT_TRUE(c.isEmpty());
  EXPECT_EQ(all(), Ids{});
}

TEST_F(Cursors, RemoveAllSelectedRemovesOnlyTheSelection) {
  Cursor<t::Quote> c(db_, Access::ForUpdate);
  ASSERT_EQ(c.select(provider(2)), 2u);
  ASSERT_TRUE(c.next());  // the position does not matter
  EXPECT_EQ(c.removeAllSelected(), 2u);
  EXPECT_EQ(c.count(), 0u);
  EXPECT_EQ(all(), (Ids{rows_[0].id(), rows_[2].id()}));
  EXPECT_EQ(c.select(provider(2)), 0u);
}

TEST(CursorAttach, UseWithoutAttachIsReportedAndStillSerialised) {
  memdb::Database db;
  wincompat::AssertRecorder rec;
  auto r = db.insert(t::Quote{});
  Cursor<t::Quote> c(db, Access::ForUpdate);
  EXPECT_TRUE(c.setCurrent(r));
  EXPECT_TRUE(c.update());
  EXPECT_FALSE(db.isAttached());
  // The insert and the cursor work after it add up to three reports, though the calls still do
  // their job.
  EXPECT_EQ(rec.count(), 3u);
}

}  // namespace

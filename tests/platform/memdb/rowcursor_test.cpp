// zelv-sanitize: asan
// Reading and writing rows in place: a RowCursor moves without copying, sees
// the stored row, writes one column only when its bits change (indexes
// following), and refuses what would break links or keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TestSchema.h"
#include "wincompat/AssertRecorder.h"

using memdb::Access;
using memdb::Cursor;
using memdb::Query;
using memdb::Ref;
using memdb::RowCursor;

namespace {

class RowCursors : public ::testing::Test {
 protected:
  RowCursors() : attach_(db_) {
    t::Instrument ins;
    ins.m_nProviderId = 1;
    ins.m_strSymbol = "rb2505";
    ins_ = db_.insert(ins);
    for (int i = 0; i < 3; ++i) {
      t::Quote q;
      q.m_nProviderId = 1;
      q.m_strInstrumentID = "q" + std::to_string(i);
      q.m_dPrice = 100 + i;
      if (i == 0) q.m_refInstrument = ins_;
      quotes_.push_back(db_.insert(q));
    }
  }
  std::size_t Find(int provider, const std::string& code) {
    Query<t::Quote> q;
    q.eq(&t::Quote::m_nProviderId, provider).eq(&t::Quote::m_strInstrumentID, code);
    Cursor<t::Quote> c(db_);
    return c.select(q);
  }

  memdb::Database db_;
  memdb::AttachScope attach_;
  Ref<t::Instrument> ins_;
  std::vector<Ref<t::Quote>> quotes_;
};

TEST_F(RowCursors, ReadTheStoredRowAndSeeWritesOfOtherCursors) {
  RowCursor<t::Quote> view(db_);
  ASSERT_TRUE(view.setCurrent(quotes_[1]));
  EXPECT_EQ(view->m_dPrice, 101);
  Cursor<t::Quote> writer(db_, Access::ForUpdate);
  ASSERT_TRUE(writer.setCurrent(quotes_[1]));
  writer->m_dPrice = 250;
  writer.update();
  EXPECT_EQ(view->m_dPrice, 250);  // the stored row, not a copy
  EXPECT_EQ(view.currentId(), quotes_[1]);
  // Selection and next in insertion order; a dead reference leaves no row.
  ASSERT_EQ(view.select(), 3u);
  int seen = 0;
  do ++seen;
  while (view.next());
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(view.setCurrent(Ref<t::Quote>(9999)));
  EXPECT_TRUE(view.isEmpty());
  EXPECT_EQ(view.get(), nullptr);
}

TEST_F(RowCursors, SetWritesOneColumnBitForBitAndItsIndexFollows) {
  RowCursor<t::Quote> c(db_, Access::ForUpdate);
  ASSERT_TRUE(c.setCurrent(quotes_[2]));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(c.set(&t::Quote::m_dPrice, nan));
  EXPECT_TRUE(std::isnan(c->m_dPrice));
  ASSERT_TRUE(c.set(&t::Quote::m_dPrice, -0.0));
  EXPECT_TRUE(std::signbit(c->m_dPrice));
  // The hash index over (provider, code) follows a key change.
  ASSERT_TRUE(c.set(&t::Quote::m_strInstrumentID, std::string("moved")));
  EXPECT_EQ(Find(1, "q2"), 0u);
  EXPECT_EQ(Find(1, "moved"), 1u);
  ASSERT_TRUE(c.set(&t::Quote::m_nProviderId, 7));
  EXPECT_EQ(Find(1, "moved"), 0u);
  EXPECT_EQ(Find(7, "moved"), 1u);
}

TEST_F(RowCursors, ModifyChangesInPlaceAndUndoesLinkAndKeyChanges) {
  RowCursor<t::Quote> c(db_, Access::ForUpdate);
  ASSERT_TRUE(c.setCurrent(quotes_[0]));
  wincompat::AssertRecorder asserts;
  ASSERT_TRUE(c.modify([](t::Quote& q) {
    q.m_strInstrumentID = "renamed";
    q.m_nVolume = 42;
    q.m_refInstrument = Ref<t::Instrument>();  // not the caller's to change here
  }));
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(c->m_nVolume, 42);
  EXPECT_EQ(c->m_refInstrument, ins_);  // the link stands on both sides
  Cursor<t::Instrument> ins(db_);
  ASSERT_TRUE(ins.setCurrent(ins_));
  EXPECT_EQ(ins->m_refQuote, quotes_[0]);
  EXPECT_EQ(Find(1, "q0"), 0u);
  EXPECT_EQ(Find(1, "renamed"), 1u);

  RowCursor<t::Instrument> i(db_, Access::ForUpdate);
  ASSERT_TRUE(i.setCurrent(ins_));
  const int id = i->m_nID;
  asserts.clear();
  i.modify([](t::Instrument& r) { r.m_nID = 555; });
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(i->m_nID, id);
}

TEST_F(RowCursors, RefuseWhatTheyMayNotWrite) {
  wincompat::AssertRecorder asserts;
  RowCursor<t::Quote> view(db_);
  ASSERT_TRUE(view.setCurrent(quotes_[1]));
  EXPECT_FALSE(view.set(&t::Quote::m_dPrice, 1.0));
  EXPECT_FALSE(view.modify([](t::Quote& q) { q.m_dPrice = 1; }));
  EXPECT_EQ(view->m_dPrice, 101);
  RowCursor<t::Quote> c(db_, Access::ForUpdate);
  EXPECT_FALSE(c.set(&t::Quote::m_dPrice, 1.0));  // no current row
  ASSERT_TRUE(c.setCurrent(quotes_[0]));
  EXPECT_FALSE(c.set(&t::Quote::m_refInstrument, Ref<t::Instrument>()));  // a relation
  EXPECT_EQ(c->m_refInstrument, ins_);
  RowCursor<t::Instrument> i(db_, Access::ForUpdate);
  ASSERT_TRUE(i.setCurrent(ins_));
  EXPECT_FALSE(i.set(&t::Instrument::m_nID, 99));  // an autoincrement column
  EXPECT_EQ(asserts.count(), 4u);
}

}  // namespace

// zelv-sanitize: tsan asan
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "TestSchema.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Clock.h"

using memdb::Access;
using memdb::Cursor;
using memdb::Oid;

namespace {

// Checks the database lock that a thread takes with attach and gives back with detach. Attaches
// nest per thread, and the tests cover balanced use, a detach too many, work without attaching and
// a thread that ends while attached. Contending threads do read-then-write work whose totals come
// out wrong if the lock fails. AssertRecorder collects the misuse reports, so they can be counted.
TEST(Attach, NestedAttachKeepsTheLockUntilTheOutermostDetach) {
  memdb::Database db;
  int shared = 0;  // guarded by the database lock
  int seenByOther = -1;
  db.attach();
  db.attach();
  EXPECT_TRUE(db.isAttached());
  db.detach();  // inner: the lock stays
  EXPECT_TRUE(db.isAttached());
  shared = 1;
  std::thread other([&] {
    memdb::AttachScope a(db);
    seenByOther = shared;
  });
  ::Sleep(20);  // gives the other thread the chance to slip in if the lock were free
  shared = 2;
  db.detach();
  EXPECT_FALSE(db.isAttached());
  // The join comes before seenByOther is read, because no lock guards that variable. A value of 1
  // would mean the other thread got in after the inner detach.
  other.join();
  EXPECT_EQ(seenByOther, 2);
}

TEST(Attach, DetachWithoutAttachIsReportedAndHarmless) {
  wincompat::AssertRecorder rec;
  memdb::Database db;
  db.detach();
  EXPECT_EQ(rec.count(), 1u);
  // The surplus detach must not leave the depth below zero, or this attach would not count.
  memdb::AttachScope a(db);
  EXPECT_TRUE(db.isAttached());
}

TEST(Attach, ContendingThreadsSerialiseTheirUnitsOfWork) {
  memdb::Database db;
  Oid counter;
  {
    memdb::AttachScope a(db);
    counter = db.insert(t::Quote{}).id();
  }
  constexpr int kThreads = 4, kRounds = 200;
  // Sized before the threads start, with one vector for each, so no thread touches another's.
  std::vector<std::vector<Oid>> inserted(kThreads);
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&, n] {
      for (int i = 0; i < kRounds; ++i) {
        memdb::AttachScope a(db);
        Cursor<t::Quote> c(db, Access::ForUpdate);
        ASSERT_TRUE(c.setCurrent(memdb::Ref<t::Quote>(counter)));
        const int v = c->m_nVolume;
        std::this_thread::yield();
        c->m_nVolume = v + 1;  // a lost update shows if units interleave
        ASSERT_TRUE(c.update());
        t::Detail d;
        d.m_nProviderId = n;
        inserted[n].push_back(db.insert(d).id());
      }
    });
  }
  for (auto& th : threads) th.join();
  memdb::AttachScope a(db);
  EXPECT_EQ(t::Read(db, memdb::Ref<t::Quote>(counter)).m_nVolume, kThreads * kRounds);
  // A set drops duplicates, so an id handed out twice would leave fewer than 4 * 200 = 800.
  std::set<Oid> ids;
  for (auto& v : inserted) ids.insert(v.begin(), v.end());
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kRounds));
  Cursor<t::Detail> c(db);
  EXPECT_EQ(c.select(), static_cast<std::size_t>(kThreads * kRounds));
}

TEST(Attach, OperationsOfUnattachedThreadsAreStillSerialised) {
  wincompat::AssertRecorder rec;
  memdb::Database db;
  std::vector<std::thread> threads;
  for (int n = 0; n < 3; ++n) {
    threads.emplace_back([&db] {
      for (int i = 0; i < 100; ++i) {
        auto r = db.insert(t::Quote{});
        Cursor<t::Quote> c(db, Access::ForUpdate);
        if (c.setCurrent(r)) c.remove();
      }
    });
  }
  for (auto& th : threads) th.join();
  // Work without attaching is reported but still carried out. Each thread removes the rows it
  // inserted, so the table ends empty.
  EXPECT_GT(rec.count(), 0u);
  memdb::AttachScope a(db);
  Cursor<t::Quote> c(db);
  EXPECT_EQ(c.select(), 0u);
}

TEST(Attach, AThreadThatEndsAttachedReleasesTheLockAndReportsIt) {
  wincompat::AssertRecorder rec;
  memdb::Database db, second;
  std::thread leaver([&] {
    db.attach();
    db.attach();  // depth 2
    second.attach();
    db.insert(t::Quote{});
  });
  leaver.join();
  // Three attaches give two reports: one for each database, whatever the depth.
  EXPECT_EQ(rec.count(), 2u);
  EXPECT_TRUE(rec.saw("memdb: thread ended while attached to the database"));
  // Both locks are free again: another thread can take them.
  std::thread taker([&] {
    memdb::AttachScope a(db), b(second);
    Cursor<t::Quote> c(db);
    // The row inserted by the ended thread is still there.
    EXPECT_EQ(c.select(), 1u);
  });
  taker.join();
  memdb::AttachScope a(db);
}

}  // namespace

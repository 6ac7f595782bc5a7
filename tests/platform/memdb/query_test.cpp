// zelv-sanitize: asan
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TestSchema.h"
#include "wincompat/AssertRecorder.h"

using memdb::Access;
using memdb::Cursor;
using memdb::Oid;
using memdb::Order;
using memdb::Query;
using memdb::Ref;
using Ids = std::vector<Oid>;
using Ins = t::Instrument;

namespace {

// Fixture with six instruments chosen for awkward values: a percent sign and an underscore in
// symbols, bytes above 127, a NaN and a negative zero factor, and a number beyond 32 bits. Tests
// name rows by their place in specs, 0 to 5, and rows() turns those places into ids.
class Queries : public ::testing::Test {
 protected:
  struct Spec {
    int provider;
    const char* symbol;
    double factor;
    bool ioc;
    char cls;
    t::Side side;
    std::int64_t big;
    const char* shortText;
  };
  Queries() : attach_(db_) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Spec specs[] = {
        {1, "IF2501", 300, true, '1', t::Side::Buy, 5, "x"},
        {2, "IF2502", 300, false, '2', t::Side::Sell, -5, "xy"},
        {1, "IC2501", 200, true, '1', t::Side::Sell, 1LL << 40, "y"},
        {3, "IF%2501", nan, false, '3', t::Side::Buy, 0, ""},
        {2, "I_2501", -0.0, true, '2', t::Side::Buy, 7, "xyz"},
        {1, "\xb9\xc9", 10, false, '1', t::Side::Sell, 5, "x"},
    };
    for (const Spec& s : specs) {
      Ins in;
      in.m_nProviderId = s.provider;
      in.m_strSymbol = s.symbol;
      in.m_dFactor = s.factor;
      in.m_bIocSupported = s.ioc;
      in.m_cClass = s.cls;
      in.m_side = s.side;
      in.m_nBig = s.big;
      std::snprintf(in.m_szShort, sizeof in.m_szShort, "%s", s.shortText);
      r_.push_back(db_.insert(in).id());
    }
  }
  // The order given is kept, because the tests compare whole lists and so check the sequence of
  // results along with their membership.
  Ids rows(std::initializer_list<int> which) {
    Ids out;
    for (int i : which) out.push_back(r_[i]);
    return out;
  }

  memdb::Database db_;
  memdb::AttachScope attach_;
  Ids r_;
};

TEST_F(Queries, ConditionsOfEveryKind) {
  struct Case {
    const char* what;
    Query<Ins> q;
    Ids want;
  };
  auto q = [] { return Query<Ins>(); };
  // In the comparison with Z, row 5 starts with byte 0xb9, which is 185 unsigned and so above Z at
  // 90, but would be negative as a signed char. The conjunction narrows step by step: provider 1
  // gives rows 0, 2 and 5, Sell leaves 2 and 5, and a factor above 50 leaves row 2. The
  // contradiction shows that a second condition on a column is added, not swapped in for the
  // first.
  const Case cases[] = {
      {"no condition", q(), rows({0, 1, 2, 3, 4, 5})},
      {"int eq", q().eq(&Ins::m_nProviderId, 1), rows({0, 2, 5})},
      {"int gt", q().gt(&Ins::m_nProviderId, 1), rows({1, 3, 4})},
      {"int64 gt", q().gt(&Ins::m_nBig, 5), rows({2, 4})},
      {"int64 eq negative", q().eq(&Ins::m_nBig, -5), rows({1})},
      {"text eq (indexed)", q().eq(&Ins::m_strSymbol, "IF2502"), rows({1})},
      {"text eq std::string", q().eq(&Ins::m_strSymbol, std::string("IC2501")), rows({2})},
      {"text eq GBK", q().eq(&Ins::m_strSymbol, "\xb9\xc9"), rows({5})},
      {"text gt bytes unsigned", q().gt(&Ins::m_strSymbol, "Z"), rows({5})},
      {"text prefix", q().startsWith(&Ins::m_strSymbol, "IF"), rows({0, 1, 3})},
      {"prefix % is literal", q().startsWith(&Ins::m_strSymbol, "IF%"), rows({3})},
      {"prefix _ is literal", q().startsWith(&Ins::m_strSymbol, "I_"), rows({4})},
      {"empty prefix", q().startsWith(&Ins::m_strSymbol, ""), rows({0, 1, 2, 3, 4, 5})},
      {"prefix longer than value", q().startsWith(&Ins::m_strSymbol, "IF25011"), Ids{}},
      {"double eq", q().eq(&Ins::m_dFactor, 300), rows({0, 1})},
      {"double eq -0 matches 0", q().eq(&Ins::m_dFactor, 0.0), rows({4})},
      {"double gt skips NaN", q().gt(&Ins::m_dFactor, 100), rows({0, 1, 2})},
      {"double eq NaN matches nothing", q().eq(&Ins::m_dFactor, std::nan("")), Ids{}},
      {"bool eq", q().eq(&Ins::m_bIocSupported, true), rows({0, 2, 4})},
      {"char eq", q().eq(&Ins::m_cClass, '2'), rows({1, 4})},
      {"enum eq", q().eq(&Ins::m_side, t::Side::Sell), rows({1, 2, 5})},
      {"char array eq", q().eq(&Ins::m_szShort, "x"), rows({0, 5})},
      {"char array prefix", q().startsWith(&Ins::m_szShort, "xy"), rows({1, 4})},
      {"text in any case", q().eqAnyCase(&Ins::m_strSymbol, "if2502"), rows({1})},
      {"text in any case, not a prefix", q().eqAnyCase(&Ins::m_strSymbol, "if250"), Ids{}},
      {"text in any case, GBK bytes as they are", q().eqAnyCase(&Ins::m_strSymbol, "\xb9\xc9"), rows({5})},
      {"char array in any case", q().eqAnyCase(&Ins::m_szShort, "XY"), rows({1})},
      {"conjunction", q().eq(&Ins::m_nProviderId, 1).eq(&Ins::m_side, t::Side::Sell).gt(&Ins::m_dFactor, 50),
       rows({2})},
      {"contradiction", q().eq(&Ins::m_nProviderId, 1).eq(&Ins::m_nProviderId, 2), Ids{}},
      {"autoincrement id", q().eq(&Ins::m_nID, 4), rows({3})},
  };
  for (const Case& c : cases) EXPECT_EQ(t::Selected(db_, c.q), c.want) << c.what;
}

TEST_F(Queries, AndAlsoJoinsSeparatelyBuiltConditionsAndResetClears) {
  Query<Ins> q;
  q.eq(&Ins::m_nProviderId, 1);
  Query<Ins> extra;
  extra.startsWith(&Ins::m_strSymbol, "I").orderBy(&Ins::m_dFactor);
  // The ordering comes along with the conditions: provider 1 gives rows 0, 2 and 5, the prefix
  // drops 5, and sorting by factor puts row 2 (200) before row 0 (300).
  q.andAlso(extra);
  EXPECT_EQ(t::Selected(db_, q), rows({2, 0}));
  q.reset();
  // Insertion order is back, so reset drops the ordering as well as the conditions.
  EXPECT_EQ(t::Selected(db_, q), rows({0, 1, 2, 3, 4, 5}));
}

TEST_F(Queries, OrderingByColumnsAscendingAndDescending) {
  struct Case {
    const char* what;
    Query<Ins> q;
    Ids want;
  };
  auto q = [] { return Query<Ins>(); };
  // Text sorts by byte, so IF%2501 comes before IF2501 (37 against 50) and I_2501 after both (95
  // against 70 for F). Ties stay in insertion order even when descending: rows 0 and 1 share
  // factor 300 and are not swapped. A second key decides only within equal providers, so row 4 (7)
  // precedes row 1 (-5) under provider 2.
  const Case cases[] = {
      {"text asc", q().orderBy(&Ins::m_strSymbol), rows({2, 3, 0, 1, 4, 5})},
      {"text desc", q().orderBy(&Ins::m_strSymbol, Order::Descending), rows({5, 4, 1, 0, 3, 2})},
      {"double asc, NaN last", q().orderBy(&Ins::m_dFactor), rows({4, 5, 2, 0, 1, 3})},
      {"double desc, NaN first", q().orderBy(&Ins::m_dFactor, Order::Descending), rows({3, 0, 1, 2, 5, 4})},
      {"ties keep insertion order", q().orderBy(&Ins::m_nProviderId), rows({0, 2, 5, 1, 4, 3})},
      {"two keys",
       q().orderBy(&Ins::m_nProviderId, Order::Descending).orderBy(&Ins::m_nBig, Order::Descending),
       rows({3, 4, 1, 2, 0, 5})},
      {"filtered and ordered", q().eq(&Ins::m_nProviderId, 1).orderBy(&Ins::m_nBig, Order::Descending),
       rows({2, 0, 5})},
  };
  for (const Case& c : cases) EXPECT_EQ(t::Selected(db_, c.q), c.want) << c.what;
}

TEST_F(Queries, AQueryOnAMemberThatIsNotAColumnIsReportedAndSelectsNothing) {
  wincompat::AssertRecorder rec;
  Query<Ins> q;
  q.eq(&Ins::m_strNote, "ctor");
  EXPECT_TRUE(q.broken());
  EXPECT_EQ(rec.count(), 1u);
  // A broken query must match nothing; ignoring the bad condition would return the whole table.
  EXPECT_EQ(t::Selected(db_, q), Ids{});
}

TEST_F(Queries, ReferenceColumnsCompareById) {
  t::Quote quote;
  quote.m_refInstrument = Ref<Ins>(r_[2]);
  auto q1 = db_.insert(quote);
  db_.insert(t::Quote{});
  Query<t::Quote> q;
  q.eq(&t::Quote::m_refInstrument, Ref<Ins>(r_[2]));
  EXPECT_EQ(t::Selected(db_, q), (Ids{q1.id()}));
}

// The same rows in a table with hash indexes and in one without: every query
// must give the same rows in the same order, through inserts, updates that
// move keys and removals (one row, or several rows of a key at once).
struct Base {
  int m_nA = 0;
  std::string m_strS;
  double m_dD = 0;
  int m_nSeq = 0;
};
struct Plain : Base {};
struct Indexed : Base {};
MEMDB_TABLE(Plain, MEMDB_FIELD(m_nA), MEMDB_FIELD(m_strS), MEMDB_FIELD(m_dD), MEMDB_FIELD(m_nSeq))
MEMDB_TABLE(Indexed, MEMDB_FIELD(m_nA), MEMDB_FIELD(m_strS), MEMDB_FIELD(m_dD), MEMDB_FIELD(m_nSeq),
            MEMDB_HASH(m_nA), MEMDB_HASH(m_nA, m_strS), MEMDB_HASH(m_dD))

template <class T>
Ids RunQuery(memdb::Database& db, int kind, int a, const std::string& s, double d) {
  // Kinds 0, 1 and 3 match a hash of Indexed exactly, 2 names the pair in the other order and adds
  // an unhashed column, 4 adds sorting, and the last uses a prefix, which a hash of whole values
  // cannot answer.
  Query<T> q;
  switch (kind) {
    case 0: q.eq(&T::m_nA, a); break;
    case 1: q.eq(&T::m_nA, a).eq(&T::m_strS, s); break;
    case 2: q.eq(&T::m_strS, s).eq(&T::m_nA, a).gt(&T::m_nSeq, 10); break;
    case 3: q.eq(&T::m_dD, d); break;
    case 4: q.eq(&T::m_nA, a).orderBy(&T::m_dD, Order::Descending); break;
    default: q.startsWith(&T::m_strS, s.substr(0, 1)); break;
  }
  return t::Selected(db, q);
}

// Makes one random change: of the ten values of op, 0 to 4 insert, 5 to 7 update, 8 removes one
// row and 9 may remove several. The final draw happens only if rows match, so two tables fed from
// equal seeds stay in step only while their contents agree.
template <class T>
void Apply(memdb::Database& db, std::mt19937& rng, int step) {
  std::uniform_int_distribution<int> pick(0, 9);
  const int op = pick(rng);
  const int a = pick(rng) % 4;
  const std::string s(1, static_cast<char>('a' + pick(rng) % 3));
  const double d = (pick(rng) % 3) * 0.5 - 0.5;  // -0.5, 0, 0.5 (and -0.0 below)
  if (op < 5) {
    T row;
    row.m_nA = a;
    row.m_strS = s;
    // Negative zero equals zero but has different bits, so a hash taken over the raw bits would
    // keep the two apart and miss rows that a scan finds.
    row.m_dD = (op == 0 && d == 0) ? -0.0 : d;
    row.m_nSeq = step;
    db.insert(row);
    return;
  }
  Cursor<T> c(db, Access::ForUpdate);
  Query<T> q;
  q.eq(&T::m_nA, a);
  if (c.select(q) == 0) return;
  // The return above guarantees a count of at least 1, and n stays below it, so the steps cannot
  // run past the last row: a draw of 7 with 3 matches gives 1.
  const std::size_t n = static_cast<std::size_t>(pick(rng)) % c.count();
  for (std::size_t i = 0; i < n; ++i) c.next();
  if (op < 8) {
    c->m_nA = (a + 1) % 4;  // moves the row to another key
    c->m_strS = s;
    c->m_dD = d;
    c.update();
  } else if (op == 8) {
    c.remove();
  } else {
    // This row and every second one after it, in one call.
    std::vector<Ref<T>> gone;
    // With five matches and a start at position 1, this takes 1 and 3; the step to 4 succeeds, the
    // one after it fails and ends the loop.
    do gone.push_back(c.currentId());
    while (c.next() && c.next());
    db.remove(gone);
  }
}

TEST(QueryIndexes, IndexedAndScannedResultsAgree) {
  memdb::Database plainDb, indexedDb;
  memdb::AttachScope a1(plainDb), a2(indexedDb);
  std::mt19937 rng1(20250107), rng2(20250107), probe(7);
  for (int step = 0; step < 600; ++step) {
    Apply<Plain>(plainDb, rng1, step);
    Apply<Indexed>(indexedDb, rng2, step);
    // Comparing after steps 19, 39 and so on up to 599 makes 30 rounds, each of 288 queries per
    // table.
    if (step % 20 != 19) continue;
    for (int kind = 0; kind < 6; ++kind) {
      for (int a = 0; a < 4; ++a) {
        for (const char* s : {"a", "b", "c"}) {
          for (double d : {-0.5, 0.0, -0.0, 0.5}) {
            // Ids are compared directly, which relies on both databases getting the same changes
            // from equal seeds and so numbering their rows alike.
            ASSERT_EQ(RunQuery<Plain>(plainDb, kind, a, s, d), RunQuery<Indexed>(indexedDb, kind, a, s, d))
                << "step " << step << " kind " << kind << " a " << a << " s " << s << " d " << d;
          }
        }
      }
    }
  }
}

}  // namespace

// Queries: a conjunction of typed conditions on the columns of one table,
// with an optional ordering. Parameters are bound as values; nothing is ever
// assembled as text.
//
//   memdb::Query<COrderRow> q;
//   q.eq(&COrderRow::m_nProviderId, provider).eq(&COrderRow::m_nSpecialKey, key);
//   q.gt(&COrderRow::m_nQty, 0).startsWith(&COrderRow::m_strSymbol, "IF");
//   q.orderBy(&COrderRow::m_nSequence, memdb::Order::Descending);
//
// eq and gt apply to integer, bool, char, enum, floating, text and single
// reference columns (text compares bytes as unsigned; doubles compare as
// numbers, so NaN matches nothing); startsWith is a literal prefix match on a
// text column (no character of the prefix is a wildcard); eqAnyCase is eq on
// a text column with ASCII letters in either case. Ordering is by one
// or more columns, each ascending or descending; rows that compare equal stay
// in insertion order, NaN sorts after every number. Without an ordering the
// result is in insertion order. A query with no condition selects every row.
// A member that is not a column of the table is reported and makes the query
// select nothing.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "memdb/Schema.h"

namespace memdb {

enum class Order : std::uint8_t { Ascending, Descending };

namespace detail {

// A vector that keeps its first N elements inline.
template <class E, std::size_t N>
class SmallVec {
 public:
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  E& operator[](std::size_t i) { return i < N ? inline_[i] : more_[i - N]; }
  const E& operator[](std::size_t i) const { return i < N ? inline_[i] : more_[i - N]; }
  E& emplace_back() {
    if (n_ < N) {
      ++n_;
      return inline_[n_ - 1];
    }
    ++n_;
    return more_.emplace_back();
  }
  void push_back(const E& e) { emplace_back() = e; }
  void clear() {
    n_ = 0;
    more_.clear();
  }

 private:
  std::array<E, N> inline_{};
  std::vector<E> more_;
  std::size_t n_ = 0;
};

}  // namespace detail

template <class T>
class Query {
 public:
  struct Cond {
    std::uint16_t col = 0;
    Op op = Op::Eq;
    Value value;
  };
  struct Key {
    std::uint16_t col = 0;
    bool descending = false;
  };

  // Column equals the value.
  template <class M, class B, class V>
  Query& eq(M B::*column, const V& value) {
    addCond(column, Op::Eq, value);
    return *this;
  }
  // Column is greater than the value.
  template <class M, class B, class V>
  Query& gt(M B::*column, const V& value) {
    static_assert(detail::KindOf<M>() != detail::Kind::RefArray, "memdb: no order on an array");
    addCond(column, Op::Gt, value);
    return *this;
  }
  // Text column begins with the prefix, taken literally.
  template <class M, class B>
  Query& startsWith(M B::*column, std::string_view prefix) {
    static_assert(detail::KindOf<M>() == detail::Kind::Text || detail::KindOf<M>() == detail::Kind::Chars,
                  "memdb: a prefix match needs a text column");
    addCond(column, Op::Prefix, prefix);
    return *this;
  }
  // Text column equals the text but for the case of ASCII letters ("shfe"
  // finds "SHFE"); no index serves it.
  template <class M, class B>
  Query& eqAnyCase(M B::*column, std::string_view text) {
    static_assert(detail::KindOf<M>() == detail::Kind::Text || detail::KindOf<M>() == detail::Kind::Chars,
                  "memdb: a match in any case needs a text column");
    addCond(column, Op::EqAnyCase, text);
    return *this;
  }
  // Orders the result by the column (further calls add further keys).
  template <class M, class B>
  Query& orderBy(M B::*column, Order order = Order::Ascending) {
    static_assert(detail::KindOf<M>() != detail::Kind::RefArray, "memdb: no order on an array");
    const int c = resolve(column);
    if (c < 0) return *this;
    Key& k = keys_.emplace_back();
    k.col = static_cast<std::uint16_t>(c);
    k.descending = order == Order::Descending;
    return *this;
  }
  // Adds the conditions (and ordering keys) of another query.
  Query& andAlso(const Query& other) {
    for (std::size_t i = 0; i < other.conds_.size(); ++i) conds_.push_back(other.conds_[i]);
    for (std::size_t i = 0; i < other.keys_.size(); ++i) keys_.push_back(other.keys_[i]);
    broken_ = broken_ || other.broken_;
    return *this;
  }
  // Back to no condition and no ordering.
  void reset() {
    conds_.clear();
    keys_.clear();
    broken_ = false;
  }

  std::size_t conditionCount() const { return conds_.size(); }
  const Cond& condition(std::size_t i) const { return conds_[i]; }
  std::size_t keyCount() const { return keys_.size(); }
  const Key& key(std::size_t i) const { return keys_[i]; }
  // A condition named a member that is not a column: the query selects nothing.
  bool broken() const { return broken_; }

 private:
  template <class M, class B>
  int resolve(M B::*column) {
    static_assert(std::is_base_of_v<B, T>, "memdb: a member of another class");
    const int c = detail::DefOf<T>().columnOf(column);
    if (c < 0) {
      broken_ = true;
      detail::Report(std::string("memdb: query on a member that is not a column of ") +
                         detail::DefOf<T>().name(),
                     __FILE__, __LINE__);
    }
    return c;
  }

  template <class M, class B, class V>
  void addCond(M B::*column, Op op, const V& v) {
    constexpr detail::Kind k = detail::KindOf<M>();
    static_assert(k != detail::Kind::RefArray, "memdb: no condition on an array of references");
    const int c = resolve(column);
    if (c < 0) return;
    Cond& cond = conds_.emplace_back();
    cond.col = static_cast<std::uint16_t>(c);
    cond.op = op;
    Value& val = cond.value;
    if constexpr (k == detail::Kind::Ref) {
      static_assert(std::is_same_v<V, M>, "memdb: a reference column compares with a reference");
      val.kind = Value::Kind::Int;
      val.i = v.id();
    } else if constexpr (k == detail::Kind::Int) {
      static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "memdb: an integer column compares with an integer");
      val.kind = Value::Kind::Int;
      val.i = detail::IntOf(v);
    } else if constexpr (k == detail::Kind::Double) {
      static_assert(std::is_arithmetic_v<V>, "memdb: a floating column compares with a number");
      val.kind = Value::Kind::Double;
      val.d = static_cast<double>(v);
    } else {
      static_assert(std::is_convertible_v<const V&, std::string_view>, "memdb: a text column compares with text");
      val.kind = Value::Kind::Text;
      const std::string_view sv = v;
      val.s.assign(sv.data(), sv.size());
    }
  }

  detail::SmallVec<Cond, 4> conds_;
  detail::SmallVec<Key, 2> keys_;
  bool broken_ = false;
};

}  // namespace memdb

// Row ids and typed row references of the main-memory database.
//
// This header is light on purpose: table-record classes include it to declare
// their reference members without pulling in the engine.
#pragma once
#include <cstdint>
#include <vector>

namespace memdb {

// A row id. Ids are handed out by a database from one increasing counter
// shared by all its tables, starting at 1; an id is never handed out twice.
// 0 is the null id.
using Oid = std::int64_t;

// A reference to a row of table T (T may be incomplete where this is named).
template <class T>
class Ref {
 public:
  using Target = T;
  constexpr Ref() noexcept = default;
  constexpr explicit Ref(Oid id) noexcept : id_(id) {}

  constexpr Oid id() const noexcept { return id_; }
  constexpr bool isNull() const noexcept { return id_ == 0; }
  constexpr explicit operator bool() const noexcept { return id_ != 0; }
  friend constexpr bool operator==(Ref a, Ref b) noexcept { return a.id_ == b.id_; }

 private:
  Oid id_ = 0;
};

// An array of references (a column kind of its own).
template <class T>
using RefArray = std::vector<Ref<T>>;

}  // namespace memdb

// Table declarations: which members of a record class are stored, which of
// them are linked to an inverse member of another table, and which hash
// indexes a table keeps.
//
// A table is declared once, after the classes it links to are complete, in
// the namespace of its class (the engine finds the declaration by
// argument-dependent lookup):
//
//   MEMDB_TABLE(CQuoteRow,
//       MEMDB_FIELD(m_nID, memdb::kAutoIncrement),
//       MEMDB_FIELD(m_nProviderId),
//       MEMDB_FIELD(m_strSymbol),
//       MEMDB_RELATION(m_refInstrument, m_refQuote),
//       MEMDB_HASH(m_nProviderId, m_strSymbol))
//
// MEMDB_FIELD stores a member (integers, bool, char, enums, double/float,
// std::string, char arrays, Ref<U> and RefArray<U> without an inverse).
// MEMDB_RELATION stores a Ref<U> or RefArray<U> member whose inverse is the
// named member of U (a Ref<T> or RefArray<T>); U must declare the same pair
// from its side. MEMDB_HASH declares a hash index over one or more stored
// columns (relation columns cannot be indexed). Members that are not listed
// are not stored: a fetched row leaves them as the class's constructor set
// them. The class must be default-constructible.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "memdb/Ref.h"

namespace memdb {

class Database;
template <class T>
struct Row;
template <class T>
class Table;
template <class T>
class TableDef;

// Column flags.
enum : unsigned {
  // The database assigns the value on insert from the table's own counter
  // (1, 2, 3, ... never reused), overriding the inserted object's value; an
  // update keeps the assigned value.
  kAutoIncrement = 1u,
};

// Condition operators of a query.
enum class Op : std::uint8_t { Eq, Gt, Prefix, EqAnyCase };

// A parameter bound to a condition.
struct Value {
  enum class Kind : std::uint8_t { Int, Double, Text };
  Kind kind = Kind::Int;
  std::int64_t i = 0;
  double d = 0;
  std::string s;
};

// The engine finds a table's declaration through this tag.
template <class T>
struct TableTag {};

namespace detail {

void Report(const char* what, const char* file, int line);
void Report(const std::string& what, const char* file, int line);

enum class Kind : std::uint8_t { Int, Double, Text, Chars, Ref, RefArray };

template <class M>
struct RefTraits {
  static constexpr bool isRef = false;
  static constexpr bool isArray = false;
};
template <class U>
struct RefTraits<Ref<U>> {
  static constexpr bool isRef = true;
  static constexpr bool isArray = false;
  using Target = U;
};
template <class U, class A>
struct RefTraits<std::vector<Ref<U>, A>> {
  static constexpr bool isRef = true;
  static constexpr bool isArray = true;
  using Target = U;
};
template <class M>
using TargetOf = typename RefTraits<M>::Target;

template <class P>
struct MemberOf;
template <class M, class C>
struct MemberOf<M C::*> {
  using Type = M;
  using Class = C;
};
template <auto MP>
using MemberType = typename MemberOf<decltype(MP)>::Type;

template <class M>
struct IsCharArray : std::false_type {};
template <std::size_t N>
struct IsCharArray<char[N]> : std::true_type {};

template <class M>
constexpr bool kIsInt = std::is_integral_v<M> || std::is_enum_v<M>;

template <class M>
constexpr Kind KindOf() {
  if constexpr (RefTraits<M>::isRef)
    return RefTraits<M>::isArray ? Kind::RefArray : Kind::Ref;
  else if constexpr (kIsInt<M>)
    return Kind::Int;
  else if constexpr (std::is_floating_point_v<M>)
    return Kind::Double;
  else if constexpr (std::is_same_v<M, std::string>)
    return Kind::Text;
  else if constexpr (IsCharArray<M>::value)
    return Kind::Chars;
  else
    static_assert(sizeof(M) == 0, "memdb: this member type cannot be a column");
}

// One address per member type, to check that a member pointer names the
// column at its offset and not another object there.
template <class M>
struct TypeKey {
  static constexpr char key = 0;
};
template <class M>
const void* KeyOf() {
  return &TypeKey<M>::key;
}

inline std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}
inline std::uint64_t HashInt(std::int64_t v) { return Mix(static_cast<std::uint64_t>(v)); }
inline std::uint64_t HashText(std::string_view s) {
  // FNV-1a, then mixed.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return Mix(h);
}
inline std::uint64_t HashDouble(double v) {
  if (v == 0) v = 0.0;  // -0.0 equals 0.0
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Mix(bits ^ 0x5bd1e995ull);
}
inline std::uint64_t Combine(std::uint64_t h, std::uint64_t part) {
  return Mix(h ^ (part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)));
}
inline std::uint64_t HashValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Int: return HashInt(v.i);
    case Value::Kind::Double: return HashDouble(v.d);
    case Value::Kind::Text: return HashText(v.s);
  }
  return 0;
}

template <class M>
std::string_view TextOf(const M& m) {
  if constexpr (IsCharArray<M>::value)
    return std::string_view(m, ::strnlen(m, sizeof(M)));
  else
    return std::string_view(m);
}

template <class M>
std::int64_t IntOf(const M& m) {
  if constexpr (std::is_enum_v<M>)
    return static_cast<std::int64_t>(static_cast<std::underlying_type_t<M>>(m));
  else
    return static_cast<std::int64_t>(m);
}

// Doubles (and floats) are copied bit for bit: NaN payloads stay as they are.
template <class M>
void CopyMember(const M& from, M& to) {
  if constexpr (std::is_floating_point_v<M> || std::is_array_v<M>)
    std::memcpy(&to, &from, sizeof(M));
  else
    to = from;
}

// Whether two values of a member are the same, doubles bit for bit (a NaN
// is the same NaN, -0.0 is not 0.0).
template <class M>
bool SameBits(const M& a, const M& b) {
  if constexpr (std::is_floating_point_v<M> || std::is_array_v<M>)
    return std::memcmp(&a, &b, sizeof(M)) == 0;
  else
    return a == b;
}

// Total order for sorting: NaN after every number.
inline int CompareDouble(double a, double b) {
  const bool na = a != a, nb = b != b;
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Helpers over the ids held by a reference member.
template <class M>
void IdsOf(const M& m, std::vector<Oid>& out) {
  out.clear();
  if constexpr (RefTraits<M>::isArray) {
    out.reserve(m.size());
    for (auto& r : m) out.push_back(r.id());
  } else if (m.id() != 0) {
    out.push_back(m.id());
  }
}
template <class M>
bool HasId(const M& m, Oid x) {
  if constexpr (RefTraits<M>::isArray) {
    for (auto& r : m)
      if (r.id() == x) return true;
    return false;
  } else {
    return m.id() == x;
  }
}
template <class M>
void AddId(M& m, Oid x) {
  if constexpr (RefTraits<M>::isArray) {
    if (!HasId(m, x)) m.emplace_back(x);
  } else {
    m = M(x);
  }
}
template <class M>
void DropId(M& m, Oid x) {
  if constexpr (RefTraits<M>::isArray) {
    // From the back: rows linked last are the ones most often unlinked.
    auto it = std::find_if(m.rbegin(), m.rend(), [x](const auto& r) { return r.id() == x; });
    if (it != m.rend()) m.erase(std::next(it).base());  // keeps the order of the rest
  } else if (m.id() == x) {
    m = M();
  }
}
// Whether x is in `sorted` (ascending), for x met in ascending order
// mostly: `at` follows the last one, and a step back looks x up afresh.
inline bool InSorted(const std::vector<Oid>& sorted, Oid x, std::size_t& at, Oid& last) {
  if (x < last) at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
  last = x;
  while (at < sorted.size() && sorted[at] < x) ++at;
  return at < sorted.size() && sorted[at] == x;
}

// Drops every id of `sorted` (ascending) from the member in one pass,
// keeping the order of the rest: linear when the member holds its ids in
// ascending order (the order of linking, mostly).
template <class M>
void DropIds(M& m, const std::vector<Oid>& sorted) {
  std::size_t at = 0;
  Oid last = 0;
  if constexpr (RefTraits<M>::isArray) {
    m.erase(std::remove_if(m.begin(), m.end(), [&](const auto& r) { return InSorted(sorted, r.id(), at, last); }),
            m.end());
  } else if (InSorted(sorted, m.id(), at, last)) {
    m = M();
  }
}
template <class M>
void ClearIds(M& m) {
  if constexpr (RefTraits<M>::isArray)
    m.clear();
  else
    m = M();
}

// Declared here, defined with the engine (Database.h).
template <class T>
Table<T>& TableOf(Database& db);
template <class T>
Row<T>* FindRow(Database& db, Oid id);

template <class T>
const TableDef<T>& DefOf() {
  return memdbTableDef(TableTag<T>{});
}

}  // namespace detail

// What the engine knows of one column. Built by the declaration macros.
template <class T>
struct ColumnInfo {
  const char* name = nullptr;
  detail::Kind kind = detail::Kind::Int;
  unsigned flags = 0;
  std::size_t offset = 0;
  const void* typeKey = nullptr;
  bool relation = false;
  bool (*match)(const T&, Op, const Value&) = nullptr;
  int (*compare)(const T&, const T&) = nullptr;
  std::uint64_t (*hash)(const T&) = nullptr;  // null: not indexable
  void (*setAuto)(T&, std::int64_t) = nullptr;
  std::int64_t (*autoValue)(const T&) = nullptr;  // autoincrement columns only
  // Relations only.
  void (*ids)(const T&, std::vector<Oid>&) = nullptr;
  void (*clear)(T&) = nullptr;
  void (*setIds)(T&, const std::vector<Oid>&) = nullptr;  // the member alone, no links
  void (*link)(Database&, Row<T>&, Oid) = nullptr;
  void (*linkInserted)(Database&, Row<T>&, Oid) = nullptr;  // link of a row just inserted
  void (*unlink)(Database&, Row<T>&, Oid) = nullptr;
  // Unlinks the row from the rows of `sorted` (ascending) in one pass over
  // its own member.
  void (*unlinkMany)(Database&, Row<T>&, const std::vector<Oid>& sorted) = nullptr;
  // Drops the rows of `sorted` (ascending ids of this table) from the
  // inverse member of the row x links to, in one pass over that member.
  void (*dropInverse)(Database&, Oid x, const std::vector<Oid>& sorted) = nullptr;
  bool (*inverseOk)(std::string& why) = nullptr;
  std::size_t (*inverseOffset)() = nullptr;  // offset of the inverse member in its table
};

// The declaration of one table: its columns and indexes.
template <class T>
class TableDef {
 public:
  explicit TableDef(const char* name)
      : name_(name), proto_(std::make_unique<T>()), byOffset_(sizeof(T), -1) {}

  const char* name() const { return name_; }
  const std::vector<ColumnInfo<T>>& columns() const { return columns_; }
  const std::vector<std::vector<std::uint16_t>>& indexes() const { return indexes_; }
  const std::vector<std::uint16_t>& relations() const { return relations_; }
  const std::vector<std::uint16_t>& autoColumns() const { return autos_; }

  // The byte offset of a member inside T.
  template <class M, class B>
  std::size_t offsetOf(M B::*mp) const {
    static_assert(std::is_base_of_v<B, T>, "memdb: member of another class");
    const T& p = *proto_;
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(p.*mp)) -
                                    reinterpret_cast<const char*>(&p));
  }
  // The column stored from a member, or -1 when the member is not a column.
  template <class M, class B>
  int columnOf(M B::*mp) const {
    return find(offsetOf(mp), detail::KeyOf<M>());
  }
  int find(std::size_t offset, const void* typeKey) const {
    if (offset >= byOffset_.size()) return -1;
    int c = byOffset_[offset];
    return (c >= 0 && columns_[c].typeKey == typeKey) ? c : -1;
  }

  // Copies every column from a stored row into an object.
  void (*fetchAll)(const T&, T&) = nullptr;
  // Copies the columns an update writes (all but relations and
  // autoincrement columns).
  void (*storePlain)(const T&, T&) = nullptr;

  // Used by the declaration macros.
  void add(ColumnInfo<T> c) {
    if (c.offset < byOffset_.size() && byOffset_[c.offset] >= 0) {
      detail::Report(std::string("memdb: column declared twice: ") + name_ + "." + c.name, __FILE__,
                     __LINE__);
      return;
    }
    const auto idx = static_cast<std::uint16_t>(columns_.size());
    if (c.relation) relations_.push_back(idx);
    if (c.setAuto) autos_.push_back(idx);
    if (c.offset < byOffset_.size()) byOffset_[c.offset] = static_cast<std::int16_t>(idx);
    columns_.push_back(c);
  }
  void addIndex(std::vector<int> cols, const char* text) {
    std::vector<std::uint16_t> ok;
    for (int c : cols) {
      if (c < 0 || !columns_[c].hash) {
        detail::Report(std::string("memdb: hash index over a member that is not an indexable column: ") +
                           name_ + " (" + text + ")",
                       __FILE__, __LINE__);
        return;
      }
      ok.push_back(static_cast<std::uint16_t>(c));
    }
    if (!ok.empty()) indexes_.push_back(std::move(ok));
  }

 private:
  const char* name_;
  std::unique_ptr<T> proto_;
  std::vector<std::int16_t> byOffset_;
  std::vector<ColumnInfo<T>> columns_;
  std::vector<std::vector<std::uint16_t>> indexes_;
  std::vector<std::uint16_t> relations_;
  std::vector<std::uint16_t> autos_;
};

namespace detail {

// Equal text but for the case of the ASCII letters.
inline bool SameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

template <class T, class M>
bool MatchMember(const M& m, Op op, const Value& v) {
  constexpr Kind k = KindOf<M>();
  if constexpr (k == Kind::Int) {
    const std::int64_t x = IntOf(m);
    return op == Op::Eq ? x == v.i : (op == Op::Gt ? x > v.i : false);
  } else if constexpr (k == Kind::Ref) {
    const std::int64_t x = m.id();
    return op == Op::Eq ? x == v.i : (op == Op::Gt ? x > v.i : false);
  } else if constexpr (k == Kind::Double) {
    const double x = static_cast<double>(m);
    return op == Op::Eq ? x == v.d : (op == Op::Gt ? x > v.d : false);
  } else if constexpr (k == Kind::Text || k == Kind::Chars) {
    const std::string_view x = TextOf(m);
    switch (op) {
      case Op::Eq: return x == std::string_view(v.s);
      case Op::Gt: return x > std::string_view(v.s);
      case Op::Prefix: return x.substr(0, v.s.size()) == std::string_view(v.s);
      case Op::EqAnyCase: return SameAnyCase(x, v.s);
    }
    return false;
  } else {
    return false;
  }
}

template <class M>
int CompareMember(const M& a, const M& b) {
  constexpr Kind k = KindOf<M>();
  if constexpr (k == Kind::Int) {
    const auto x = IntOf(a), y = IntOf(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  } else if constexpr (k == Kind::Ref) {
    return a.id() < b.id() ? -1 : (b.id() < a.id() ? 1 : 0);
  } else if constexpr (k == Kind::Double) {
    return CompareDouble(static_cast<double>(a), static_cast<double>(b));
  } else if constexpr (k == Kind::Text || k == Kind::Chars) {
    const int c = TextOf(a).compare(TextOf(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    return 0;
  }
}

template <class M>
std::uint64_t HashMember(const M& m) {
  constexpr Kind k = KindOf<M>();
  if constexpr (k == Kind::Int)
    return HashInt(IntOf(m));
  else if constexpr (k == Kind::Double)
    return HashDouble(static_cast<double>(m));
  else
    return HashText(TextOf(m));
}

// A stored member.
template <class T, auto MP, unsigned Flags = 0>
struct FieldSpec {
  using M = MemberType<MP>;
  static constexpr Kind kKind = KindOf<M>();
  static_assert(!(Flags & kAutoIncrement) || (std::is_integral_v<M> && !std::is_same_v<M, bool>),
                "memdb: an autoincrement column must be an integer");

  const char* name;

  static bool Match(const T& r, Op op, const Value& v) { return MatchMember<T>(r.*MP, op, v); }
  static int Compare(const T& a, const T& b) { return CompareMember(a.*MP, b.*MP); }
  static std::uint64_t Hash(const T& r) { return HashMember(r.*MP); }
  static void SetAuto(T& r, std::int64_t v) {
    if constexpr (std::is_integral_v<M>) r.*MP = static_cast<M>(v);
  }
  static std::int64_t AutoValue(const T& r) {
    if constexpr (std::is_integral_v<M>)
      return static_cast<std::int64_t>(r.*MP);
    else
      return 0;
  }
  static void Fetch(const T& from, T& to) { CopyMember(from.*MP, to.*MP); }
  static void StorePlain(const T& from, T& to) {
    if constexpr (!(Flags & kAutoIncrement)) CopyMember(from.*MP, to.*MP);
  }

  void addTo(TableDef<T>& d) const {
    ColumnInfo<T> c;
    c.name = name;
    c.kind = kKind;
    c.flags = Flags;
    c.offset = d.offsetOf(MP);
    c.typeKey = KeyOf<M>();
    c.match = &Match;
    c.compare = kKind == Kind::RefArray ? nullptr : &Compare;
    if constexpr (kKind == Kind::Int || kKind == Kind::Double || kKind == Kind::Text ||
                  kKind == Kind::Chars)
      c.hash = &Hash;
    if constexpr ((Flags & kAutoIncrement) != 0) {
      c.setAuto = &SetAuto;
      c.autoValue = &AutoValue;
    }
    d.add(c);
  }
};

// A reference member kept consistent with its inverse member in the
// referenced table. Both sides may be single references or arrays.
template <class T, auto MP, auto IMP>
struct RelationSpec {
  using M = MemberType<MP>;    // Ref<U> or RefArray<U>, member of T
  using IM = MemberType<IMP>;  // Ref<T> or RefArray<T>, member of U
  static_assert(RefTraits<M>::isRef, "memdb: a relation member must be a Ref or a RefArray");
  static_assert(RefTraits<IM>::isRef, "memdb: an inverse member must be a Ref or a RefArray");
  using U = TargetOf<M>;
  static_assert(std::is_same_v<TargetOf<IM>, T>, "memdb: the inverse member must refer back to this table");

  const char* name;
  const char* inverseName;

  static bool Match(const T& r, Op op, const Value& v) { return MatchMember<T>(r.*MP, op, v); }
  static int Compare(const T& a, const T& b) { return CompareMember(a.*MP, b.*MP); }
  static void Fetch(const T& from, T& to) { to.*MP = from.*MP; }
  static void StorePlain(const T&, T&) {}
  static void Ids(const T& r, std::vector<Oid>& out) { IdsOf(r.*MP, out); }
  static void Clear(T& r) { ClearIds(r.*MP); }
  static void SetIds(T& r, const std::vector<Oid>& ids) {
    ClearIds(r.*MP);
    for (Oid x : ids) AddId(r.*MP, x);
  }

  // Links row p to row x of U on both sides. A single-reference side that
  // names another row first gives that link up.
  static void Link(Database& db, Row<T>& p, Oid x) { LinkRow(db, p, x, false); }
  // The same for a row just inserted: no array holds its id yet, so x's
  // array takes it without being searched.
  static void LinkInserted(Database& db, Row<T>& p, Oid x) { LinkRow(db, p, x, true); }
  static void LinkRow(Database& db, Row<T>& p, Oid x, bool inserted) {
    if (HasId(p.data.*MP, x)) return;  // already linked: nothing changes
    Row<U>* rx = FindRow<U>(db, x);
    if (!rx) return;  // no live row of U: the entry is dropped
    if constexpr (!RefTraits<M>::isArray) {
      const Oid y = (p.data.*MP).id();
      if (y != 0) Unlink(db, p, y);
    }
    if constexpr (!RefTraits<IM>::isArray) {
      const Oid q = (rx->data.*IMP).id();
      if (q != 0) {
        if (Row<T>* rq = FindRow<T>(db, q))
          Unlink(db, *rq, x);
        else
          rx->data.*IMP = IM();
      }
    }
    AddId(p.data.*MP, x);
    if constexpr (RefTraits<IM>::isArray) {
      if (inserted) {
        (rx->data.*IMP).emplace_back(p.id);
        return;
      }
    }
    AddId(rx->data.*IMP, p.id);
  }
  static void Unlink(Database& db, Row<T>& p, Oid x) {
    DropId(p.data.*MP, x);
    if (Row<U>* rx = FindRow<U>(db, x)) DropId(rx->data.*IMP, p.id);
  }
  static void UnlinkMany(Database& db, Row<T>& p, const std::vector<Oid>& sorted) {
    DropIds(p.data.*MP, sorted);
    for (Oid x : sorted)
      if (Row<U>* rx = FindRow<U>(db, x)) DropId(rx->data.*IMP, p.id);
  }
  static void DropInverse(Database& db, Oid x, const std::vector<Oid>& sorted) {
    if (Row<U>* rx = FindRow<U>(db, x)) DropIds(rx->data.*IMP, sorted);
  }
  // The referenced table must declare the same pair from its side.
  static bool InverseOk(std::string& why) {
    const TableDef<U>& du = DefOf<U>();
    const TableDef<T>& dt = DefOf<T>();
    const int own = dt.find(dt.offsetOf(MP), KeyOf<M>());
    const int c = du.find(du.offsetOf(IMP), KeyOf<IM>());
    if (c < 0 || !du.columns()[c].relation || du.columns()[c].inverseOffset() != dt.offsetOf(MP)) {
      why = std::string("memdb: the inverse of ") + dt.name() + "." + (own >= 0 ? dt.columns()[own].name : "?") +
            " is not declared in " + du.name() + " as a relation back to it";
      return false;
    }
    return true;
  }
  static std::size_t InverseOffset() { return DefOf<U>().offsetOf(IMP); }

  void addTo(TableDef<T>& d) const {
    ColumnInfo<T> c;
    c.name = name;
    c.kind = KindOf<M>();
    c.offset = d.offsetOf(MP);
    c.typeKey = KeyOf<M>();
    c.relation = true;
    c.match = &Match;
    c.compare = RefTraits<M>::isArray ? nullptr : &Compare;
    c.ids = &Ids;
    c.clear = &Clear;
    c.setIds = &SetIds;
    c.link = &Link;
    c.linkInserted = &LinkInserted;
    c.unlink = &Unlink;
    c.unlinkMany = &UnlinkMany;
    c.dropInverse = &DropInverse;
    c.inverseOk = &InverseOk;
    c.inverseOffset = &InverseOffset;
    d.add(c);
  }
};

// A hash index over one or more columns.
template <class T, auto... MPs>
struct HashSpec {
  const char* text;
  static void Fetch(const T&, T&) {}
  static void StorePlain(const T&, T&) {}
  void addTo(TableDef<T>& d) const { d.addIndex({d.columnOf(MPs)...}, text); }
};

template <class T, class... Specs>
void FetchAll(const T& from, T& to) {
  (Specs::Fetch(from, to), ...);
}
template <class T, class... Specs>
void StoreAll(const T& from, T& to) {
  (Specs::StorePlain(from, to), ...);
}

template <class T, class... Specs>
TableDef<T> MakeTableDef(const char* name, const Specs&... specs) {
  static_assert(std::is_default_constructible_v<T>, "memdb: a table class must be default-constructible");
  TableDef<T> d(name);
  (specs.addTo(d), ...);
  d.fetchAll = &FetchAll<T, Specs...>;
  d.storePlain = &StoreAll<T, Specs...>;
  return d;
}

}  // namespace detail
}  // namespace memdb

#define MEMDB_PP_CAT_(a, b) a##b
#define MEMDB_PP_CAT(a, b) MEMDB_PP_CAT_(a, b)
#define MEMDB_PP_COUNT_(_1, _2, _3, _4, _5, _6, N, ...) N
#define MEMDB_PP_COUNT(...) MEMDB_PP_COUNT_(__VA_ARGS__, 6, 5, 4, 3, 2, 1, 0)
#define MEMDB_PP_MEM_1(a) &Self::a
#define MEMDB_PP_MEM_2(a, ...) &Self::a, MEMDB_PP_MEM_1(__VA_ARGS__)
#define MEMDB_PP_MEM_3(a, ...) &Self::a, MEMDB_PP_MEM_2(__VA_ARGS__)
#define MEMDB_PP_MEM_4(a, ...) &Self::a, MEMDB_PP_MEM_3(__VA_ARGS__)
#define MEMDB_PP_MEM_5(a, ...) &Self::a, MEMDB_PP_MEM_4(__VA_ARGS__)
#define MEMDB_PP_MEM_6(a, ...) &Self::a, MEMDB_PP_MEM_5(__VA_ARGS__)

// A stored member, optionally with flags (memdb::kAutoIncrement).
#define MEMDB_FIELD(member, ...) \
  ::memdb::detail::FieldSpec<Self, &Self::member __VA_OPT__(, ) __VA_ARGS__> { #member }

// A reference member linked to the inverse member of the referenced table.
#define MEMDB_RELATION(member, inverse)                                                            \
  ::memdb::detail::RelationSpec<Self, &Self::member,                                              \
                                &::memdb::detail::TargetOf<decltype(Self::member)>::inverse> { \
    #member, #inverse                                                                              \
  }

// A hash index over one to six stored columns.
#define MEMDB_HASH(...)                                                                             \
  ::memdb::detail::HashSpec<Self, MEMDB_PP_CAT(MEMDB_PP_MEM_, MEMDB_PP_COUNT(__VA_ARGS__))(__VA_ARGS__)> { \
    #__VA_ARGS__                                                                                    \
  }

// The body of a table's declaration, shared by the forms below.
#define MEMDB_PP_TABLE_DEF_(Type, ...)                                                     \
  const ::memdb::TableDef<Type>& memdbTableDef(::memdb::TableTag<Type>) {                  \
    using Self = Type;                                                                     \
    static const ::memdb::TableDef<Type> def = ::memdb::detail::MakeTableDef<Type>(#Type, __VA_ARGS__); \
    return def;                                                                            \
  }

// Declares the table of a class; the table's name is the class name.
#define MEMDB_TABLE(Type, ...) [[maybe_unused]] inline MEMDB_PP_TABLE_DEF_(Type, __VA_ARGS__)

// A schema shared by many sources can keep its columns out of its header,
// so that each source does not build the column code of every table again:
// the header names the table (MEMDB_DECLARE_TABLE, in the class's
// namespace) and one source declares it (MEMDB_DEFINE_TABLE, same
// namespace, same arguments as MEMDB_TABLE).
#define MEMDB_DECLARE_TABLE(Type) const ::memdb::TableDef<Type>& memdbTableDef(::memdb::TableTag<Type>)
#define MEMDB_DEFINE_TABLE(Type, ...) MEMDB_PP_TABLE_DEF_(Type, __VA_ARGS__)

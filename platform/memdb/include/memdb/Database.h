// The main-memory database: typed tables of rows, private to the process and
// empty when constructed. Several databases may exist side by side.
//
// Locking: a thread attaches itself before it works on the database and
// detaches when its unit of work ends. The first attach of a thread takes the
// database lock (waiting while another thread holds it); an attach inside an
// attach only counts the depth; the detach that brings the depth back to 0
// releases the lock. A thread that ends while attached has the lock released
// by a thread-exit hook, which reports it. An operation called on a thread
// that is not attached is reported and runs under an attach of its own.
//
// Rows: every row gets an id from the database's counter (1, 2, 3, ... never
// reused across tables). Unordered results come in insertion order.
//
// Relations (MEMDB_RELATION) are kept consistent on both sides on insert,
// update and remove, and arrays keep the order in which their entries were
// linked (a removal keeps the order of the rest):
//  - inserting a row links every row its relation members name;
//  - an update changes a relation only where the object's value differs from
//    the value its cursor fetched (links made meanwhile by other writers
//    stay); entries taken out are unlinked, entries put in are linked;
//  - setting a reference to the row it already names changes nothing;
//  - linking a single reference that already names another row first
//    unlinks that row (re-linking a one-to-one reference unlinks the old
//    partner, and a many-to-one member moves to its new owner);
//  - an entry that names no live row of the referenced table is dropped;
//  - removing a row unlinks it from every row it is linked with.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "memdb/Query.h"
#include "memdb/Ref.h"
#include "memdb/Schema.h"

namespace memdb {

template <class T>
class Cursor;

template <class T>
struct Row {
  explicit Row(Oid i) : id(i) {}
  Oid id;
  Row* prev = nullptr;
  Row* next = nullptr;
  T data;
};

namespace detail {

class TableBase {
 public:
  virtual ~TableBase() = default;
};

// The slot of a table class in every database, by the class's mangled name,
// so that code of several shared libraries agrees on it.
std::size_t TypeIndexOf(const char* mangledName);

template <class T>
std::size_t TypeIndex() {
  static const std::size_t index = TypeIndexOf(typeid(T).name());
  return index;
}

// Attaches the calling thread for one operation when it is not attached.
class OpGuard {
 public:
  explicit OpGuard(Database& db);
  ~OpGuard();
  OpGuard(const OpGuard&) = delete;
  OpGuard& operator=(const OpGuard&) = delete;

 private:
  Database* took_;
};

// The rows of one index key, in id order. Most keys name one row: that one
// is held in the bucket itself (a lookup reads no further block), more go
// into a vector.
template <class P>
class RowBucket {
 public:
  bool empty() const { return n_ == 0; }
  std::size_t size() const { return n_; }
  P* begin() { return n_ > 1 ? more_.data() : &one_; }
  P* end() { return begin() + n_; }
  const P* begin() const { return n_ > 1 ? more_.data() : &one_; }
  const P* end() const { return begin() + n_; }
  P& back() { return begin()[n_ - 1]; }
  void push_back(P p) { insert(end(), p); }
  void insert(P* at, P p) {
    const std::size_t i = static_cast<std::size_t>(at - begin());
    if (n_ == 0) {
      one_ = p;
    } else {
      if (n_ == 1) more_.assign(1, one_);
      more_.insert(more_.begin() + static_cast<std::ptrdiff_t>(i), p);
    }
    ++n_;
  }
  P* erase(P* first, P* last) {
    const std::size_t i = static_cast<std::size_t>(first - begin());
    const std::size_t k = static_cast<std::size_t>(last - first);
    if (n_ > 1) {
      more_.erase(more_.begin() + static_cast<std::ptrdiff_t>(i), more_.begin() + static_cast<std::ptrdiff_t>(i + k));
      if (more_.size() <= 1) {
        if (!more_.empty()) one_ = more_.front();
        more_.clear();
      }
    }
    n_ -= k;
    return begin() + i;
  }
  P* erase(P* at) { return erase(at, at + 1); }

 private:
  P one_{};
  std::vector<P> more_;
  std::size_t n_ = 0;
};

}  // namespace detail

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Attaches the calling thread (see above).
  void attach();
  // Detaches the calling thread; a detach without an attach is reported and
  // does nothing.
  void detach();
  // Whether the calling thread is attached.
  bool isAttached() const;

  // Inserts a row built from the record's columns and returns its reference.
  // Autoincrement columns get the table's next value; the record itself is
  // not changed.
  template <class T>
  Ref<T> insert(const T& record);

  // Removes the live rows among the references (the others are passed
  // over) and answers how many it removed. Every array and index bucket
  // they are in is passed over once, however many rows go: removing many
  // rows costs time in proportion to them and to what they are linked with,
  // never their product.
  template <class T>
  std::size_t remove(const std::vector<Ref<T>>& refs);

  // Copies one stored column of the referenced row into `out` without
  // fetching the whole row (a row holding long reference arrays is costly to
  // fetch for one of its texts). False, `out` unchanged, when the reference
  // names no live row of T or the member is not a column of T (reported).
  template <class T, class M, class B>
  bool readColumn(Ref<T> ref, M B::*member, M& out);

 private:
  template <class T>
  friend Table<T>& detail::TableOf(Database& db);
  template <class T>
  friend class Table;
  friend struct AttachAccess;

  std::mutex mutex_;
  // The thread holding mutex_ through an attachment (none: a default id),
  // written only by that thread while it holds it: whether the caller is
  // attached is one comparison, asked on every operation.
  std::atomic<std::thread::id> owner_{};
  std::uint64_t serial_;
  Oid lastId_ = 0;
  std::vector<std::unique_ptr<detail::TableBase>> tables_;
};

// Attaches the calling thread for a scope.
class AttachScope {
 public:
  explicit AttachScope(Database& db) : db_(db) { db_.attach(); }
  ~AttachScope() { db_.detach(); }
  AttachScope(const AttachScope&) = delete;
  AttachScope& operator=(const AttachScope&) = delete;

 private:
  Database& db_;
};

// The rows of one table in one database. Used through Database and Cursor;
// every call runs under the database lock.
template <class T>
class Table final : public detail::TableBase {
 public:
  explicit Table(Database& db) : db_(db), def_(detail::DefOf<T>()) {
    autoNext_.assign(def_.autoColumns().size(), 0);
    indexes_.resize(def_.indexes().size());
    indexesOf_.resize(def_.columns().size());
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      indexes_[i].cols = &def_.indexes()[i];
      for (std::uint16_t c : def_.indexes()[i]) indexesOf_[c].push_back(static_cast<std::uint16_t>(i));
    }
    for (std::uint16_t c : def_.relations()) {
      std::string why;
      if (!def_.columns()[c].inverseOk(why)) detail::Report(why, __FILE__, __LINE__);
    }
  }
  ~Table() override {
    for (Row<T>* r = head_; r;) {
      Row<T>* n = r->next;
      delete r;
      r = n;
    }
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const TableDef<T>& def() const { return def_; }
  std::size_t size() const { return byId_.size(); }

  Row<T>* find(Oid id) const {
    if (id <= 0) return nullptr;
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

  Row<T>* insert(const T& rec) {
    auto* r = new Row<T>(++db_.lastId_);
    def_.storePlain(rec, r->data);
    const auto& autos = def_.autoColumns();
    for (std::size_t k = 0; k < autos.size(); ++k) def_.columns()[autos[k]].setAuto(r->data, ++autoNext_[k]);
    for (std::uint16_t c : def_.relations()) def_.columns()[c].clear(r->data);
    r->prev = tail_;
    (tail_ ? tail_->next : head_) = r;
    tail_ = r;
    byId_.emplace(r->id, r);
    for (auto& ix : indexes_) bucketAdd(ix, keyOf(ix, r->data), r);
    for (std::uint16_t c : def_.relations()) {
      const auto& col = def_.columns()[c];
      col.ids(rec, scratch_);
      for (Oid x : scratch_) col.linkInserted(db_, *r, x);
    }
    return r;
  }

  void remove(Row<T>* r) {
    for (std::uint16_t c : def_.relations()) {
      const auto& col = def_.columns()[c];
      std::vector<Oid> ids;
      col.ids(r->data, ids);
      for (Oid x : ids) col.unlink(db_, *r, x);
    }
    for (auto& ix : indexes_) bucketRemove(ix, keyOf(ix, r->data), r);
    (r->prev ? r->prev->next : head_) = r->next;
    (r->next ? r->next->prev : tail_) = r->prev;
    byId_.erase(r->id);
    delete r;
  }

  // Removes the rows at once: each array they are linked into and each
  // index bucket they are in is passed over once (a few rows go one by
  // one: from the back of those arrays that is quicker).
  // `gone` holds their ids in ascending order.
  void removeMany(std::vector<Row<T>*>& rows, const std::vector<Oid>& gone) {
    if (rows.size() <= kFewRows) {
      for (Row<T>* r : rows) remove(r);
      return;
    }
    for (std::uint16_t c : def_.relations()) {
      const auto& col = def_.columns()[c];
      std::vector<Oid> targets;
      for (Row<T>* r : rows) {
        col.ids(r->data, scratch_);
        for (Oid x : scratch_)
          if (targets.empty() || targets.back() != x) targets.push_back(x);  // rows of one owner come together
      }
      std::sort(targets.begin(), targets.end());
      targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
      for (Oid x : targets) col.dropInverse(db_, x, gone);
    }
    for (auto& ix : indexes_) {
      std::vector<std::uint64_t> keys;
      for (Row<T>* r : rows) {
        const std::uint64_t key = keyOf(ix, r->data);
        if (keys.empty() || keys.back() != key) keys.push_back(key);
      }
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      for (std::uint64_t key : keys) {
        auto it = ix.buckets.find(key);
        if (it == ix.buckets.end()) continue;
        // A bucket holds its rows in id order.
        auto& b = it->second;
        std::size_t at = 0;
        Oid last = 0;
        b.erase(std::remove_if(b.begin(), b.end(),
                               [&](const Row<T>* x) { return detail::InSorted(gone, x->id, at, last); }),
                b.end());
        if (b.empty()) ix.buckets.erase(it);
      }
    }
    for (Row<T>* r : rows) {
      (r->prev ? r->prev->next : head_) = r->next;
      (r->next ? r->next->prev : tail_) = r->prev;
      byId_.erase(r->id);
      delete r;
    }
    rows.clear();
  }

  // Writes an object back into its row. `seen` holds, per relation column,
  // the ids the cursor fetched; it is replaced by the ids written.
  void update(Row<T>* r, const T& obj, std::vector<std::vector<Oid>>& seen) {
    detail::SmallVec<std::uint64_t, 4> old;
    for (auto& ix : indexes_) old.push_back(keyOf(ix, r->data));
    def_.storePlain(obj, r->data);
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      const std::uint64_t k = keyOf(indexes_[i], r->data);
      if (k != old[i]) {
        bucketRemove(indexes_[i], old[i], r);
        bucketAdd(indexes_[i], k, r);
      }
    }
    const auto& rels = def_.relations();
    for (std::size_t k = 0; k < rels.size(); ++k) {
      const auto& col = def_.columns()[rels[k]];
      col.ids(obj, scratch_);
      std::vector<Oid>& before = seen[k];
      if (scratch_ == before) continue;
      if (TakenOut(before, scratch_, taken_)) {
        // Entries taken out and none put in (a close drops its lots): one
        // pass over the member, whatever their number.
        if (!std::is_sorted(taken_.begin(), taken_.end())) std::sort(taken_.begin(), taken_.end());
        col.unlinkMany(db_, *r, taken_);
      } else {
        const Lookup inNow(scratch_), inBefore(before);
        for (Oid x : before)
          if (!inNow.has(x)) col.unlink(db_, *r, x);
        for (Oid x : scratch_)
          if (!inBefore.has(x)) col.link(db_, *r, x);
      }
      before.assign(scratch_.begin(), scratch_.end());
    }
  }

  // Writes one stored column of a row in place. Nothing is written when the
  // value is the stored one, bit for bit; the indexes over the column follow
  // a change. Relation and autoincrement columns, and members that are not
  // columns, are refused (reported, false).
  template <class M, class B>
  bool writeColumn(Row<T>* r, M B::*member, const M& value) {
    const int c = def_.columnOf(member);
    if (c < 0 || def_.columns()[c].relation || def_.columns()[c].setAuto) {
      detail::Report(std::string("memdb: an in-place write of a member that is not a plain column of ") +
                         def_.name(),
                     __FILE__, __LINE__);
      return false;
    }
    M& slot = r->data.*member;
    if (detail::SameBits(slot, value)) return true;
    const auto& over = indexesOf_[static_cast<std::size_t>(c)];
    detail::SmallVec<std::uint64_t, 4> old;
    for (std::uint16_t i : over) old.push_back(keyOf(indexes_[i], r->data));
    detail::CopyMember(value, slot);
    for (std::size_t k = 0; k < over.size(); ++k) {
      Index& ix = indexes_[over[k]];
      const std::uint64_t key = keyOf(ix, r->data);
      if (key != old[k]) {
        bucketRemove(ix, old[k], r);
        bucketAdd(ix, key, r);
      }
    }
    return true;
  }

  // Changes a row in place through change(T&); the indexes over changed
  // columns follow. Relation and autoincrement columns are not the
  // caller's to change: such a change is reported and undone.
  template <class F>
  void modify(Row<T>* r, F&& change) {
    detail::SmallVec<std::uint64_t, 4> old;
    for (auto& ix : indexes_) old.push_back(keyOf(ix, r->data));
    const auto& rels = def_.relations();
    const auto& autos = def_.autoColumns();
    const auto& cols = def_.columns();
    relBefore_.resize(rels.size());
    for (std::size_t k = 0; k < rels.size(); ++k) cols[rels[k]].ids(r->data, relBefore_[k]);
    detail::SmallVec<std::int64_t, 2> autoBefore;
    for (std::uint16_t c : autos) autoBefore.push_back(cols[c].autoValue(r->data));
    change(r->data);
    for (std::size_t k = 0; k < rels.size(); ++k) {
      cols[rels[k]].ids(r->data, scratch_);
      if (scratch_ == relBefore_[k]) continue;
      detail::Report(std::string("memdb: an in-place change of the relation ") + def_.name() + "." +
                         cols[rels[k]].name + " (undone)",
                     __FILE__, __LINE__);
      cols[rels[k]].setIds(r->data, relBefore_[k]);
    }
    for (std::size_t k = 0; k < autos.size(); ++k) {
      if (cols[autos[k]].autoValue(r->data) == autoBefore[k]) continue;
      detail::Report(std::string("memdb: an in-place change of the autoincrement column ") + def_.name() + "." +
                         cols[autos[k]].name + " (undone)",
                     __FILE__, __LINE__);
      cols[autos[k]].setAuto(r->data, autoBefore[k]);
    }
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      const std::uint64_t k = keyOf(indexes_[i], r->data);
      if (k != old[i]) {
        bucketRemove(indexes_[i], old[i], r);
        bucketAdd(indexes_[i], k, r);
      }
    }
  }

  // The ids of the rows a query selects, in result order; returns the
  // first of those rows (null when none).
  Row<T>* select(const Query<T>& q, std::vector<Oid>& out) {
    out.clear();
    if (q.broken()) return nullptr;
    rows_.clear();
    const auto& cols = def_.columns();
    auto matches = [&](const Row<T>* r) {
      for (std::size_t i = 0; i < q.conditionCount(); ++i) {
        const auto& c = q.condition(i);
        if (!cols[c.col].match(r->data, c.op, c.value)) return false;
      }
      return true;
    };
    const Index* best = nullptr;
    std::uint64_t bestKey = 0;
    for (const auto& ix : indexes_) {
      if (best && best->cols->size() >= ix.cols->size()) continue;
      std::uint64_t key = 0x243f6a8885a308d3ull;
      bool covered = true;
      for (std::uint16_t col : *ix.cols) {
        const Value* v = nullptr;
        for (std::size_t i = 0; i < q.conditionCount() && !v; ++i)
          if (q.condition(i).op == Op::Eq && q.condition(i).col == col) v = &q.condition(i).value;
        if (!v) {
          covered = false;
          break;
        }
        key = detail::Combine(key, detail::HashValue(*v));
      }
      if (covered) {
        best = &ix;
        bestKey = key;
      }
    }
    if (best) {
      auto it = best->buckets.find(bestKey);
      if (it != best->buckets.end())
        for (Row<T>* r : it->second)
          if (matches(r)) rows_.push_back(r);
    } else {
      for (Row<T>* r = head_; r; r = r->next)
        if (matches(r)) rows_.push_back(r);
    }
    if (q.keyCount() > 0) {
      std::stable_sort(rows_.begin(), rows_.end(), [&](const Row<T>* a, const Row<T>* b) {
        for (std::size_t i = 0; i < q.keyCount(); ++i) {
          const auto& k = q.key(i);
          const int c = cols[k.col].compare(a->data, b->data);
          if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
      });
    }
    out.reserve(rows_.size());
    for (Row<T>* r : rows_) out.push_back(r->id);
    return rows_.empty() ? nullptr : rows_.front();
  }

  // Every row's id, in insertion order; returns the first row.
  Row<T>* selectAll(std::vector<Oid>& out) {
    out.clear();
    out.reserve(byId_.size());
    for (Row<T>* r = head_; r; r = r->next) out.push_back(r->id);
    return head_;
  }

 private:
  struct Index {
    const std::vector<std::uint16_t>* cols = nullptr;
    // Rows of one key hash, in id (= insertion) order.
    std::unordered_map<std::uint64_t, detail::RowBucket<Row<T>*>> buckets;
  };

  static constexpr std::size_t kFewRows = 8;

  // Whether `now` is `before` with entries taken out (in order, none put
  // in); those entries then go into `taken`.
  static bool TakenOut(const std::vector<Oid>& before, const std::vector<Oid>& now, std::vector<Oid>& taken) {
    taken.clear();
    if (now.size() >= before.size()) return false;
    std::size_t j = 0;
    for (Oid x : before) {
      if (j < now.size() && now[j] == x) {
        ++j;
      } else {
        taken.push_back(x);
      }
    }
    return j == now.size();
  }

  // Membership test over a list of ids: linear for short lists, sorted
  // otherwise.
  class Lookup {
   public:
    explicit Lookup(const std::vector<Oid>& ids) : ids_(ids) {
      if (ids.size() > 16) {
        sorted_ = ids;
        std::sort(sorted_.begin(), sorted_.end());
      }
    }
    bool has(Oid x) const {
      if (sorted_.empty()) return std::find(ids_.begin(), ids_.end(), x) != ids_.end();
      return std::binary_search(sorted_.begin(), sorted_.end(), x);
    }

   private:
    const std::vector<Oid>& ids_;
    std::vector<Oid> sorted_;
  };

  std::uint64_t keyOf(const Index& ix, const T& data) const {
    std::uint64_t key = 0x243f6a8885a308d3ull;
    for (std::uint16_t c : *ix.cols) key = detail::Combine(key, def_.columns()[c].hash(data));
    return key;
  }
  static void bucketAdd(Index& ix, std::uint64_t key, Row<T>* r) {
    auto& b = ix.buckets[key];
    if (b.empty() || b.back()->id < r->id) {
      b.push_back(r);
    } else {
      auto at = std::lower_bound(b.begin(), b.end(), r->id, [](const Row<T>* x, Oid id) { return x->id < id; });
      b.insert(at, r);
    }
  }
  static void bucketRemove(Index& ix, std::uint64_t key, Row<T>* r) {
    auto it = ix.buckets.find(key);
    if (it == ix.buckets.end()) return;
    auto& b = it->second;
    auto at = std::lower_bound(b.begin(), b.end(), r->id, [](const Row<T>* x, Oid id) { return x->id < id; });
    if (at != b.end() && *at == r) b.erase(at);
    if (b.empty()) ix.buckets.erase(it);
  }

  Database& db_;
  const TableDef<T>& def_;
  std::unordered_map<Oid, Row<T>*> byId_;
  Row<T>* head_ = nullptr;
  Row<T>* tail_ = nullptr;
  std::vector<std::int64_t> autoNext_;
  std::vector<Index> indexes_;
  std::vector<std::vector<std::uint16_t>> indexesOf_;  // per column, the indexes over it
  std::vector<Oid> scratch_;
  std::vector<Oid> taken_;
  std::vector<std::vector<Oid>> relBefore_;
  std::vector<Row<T>*> rows_;
};

namespace detail {

template <class T>
Table<T>& TableOf(Database& db) {
  const std::size_t i = TypeIndex<T>();
  if (i >= db.tables_.size()) db.tables_.resize(i + 1);
  auto& slot = db.tables_[i];
  if (!slot) slot = std::make_unique<Table<T>>(db);
  return static_cast<Table<T>&>(*slot);
}

template <class T>
Row<T>* FindRow(Database& db, Oid id) {
  return TableOf<T>(db).find(id);
}

}  // namespace detail

template <class T>
Ref<T> Database::insert(const T& record) {
  detail::OpGuard guard(*this);
  return Ref<T>(detail::TableOf<T>(*this).insert(record)->id);
}

template <class T>
std::size_t Database::remove(const std::vector<Ref<T>>& refs) {
  detail::OpGuard guard(*this);
  Table<T>& t = detail::TableOf<T>(*this);
  std::vector<Oid> ids;
  ids.reserve(refs.size());
  for (const Ref<T>& ref : refs) ids.push_back(ref.id());
  if (std::is_sorted(ids.begin(), ids.end(), std::greater<Oid>())) std::reverse(ids.begin(), ids.end());
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  // A reference named twice names one row; one to no live row is passed over.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<Row<T>*> rows;
  rows.reserve(ids.size());
  std::size_t k = 0;
  for (Oid id : ids) {
    if (Row<T>* r = t.find(id)) {
      rows.push_back(r);
      ids[k++] = id;
    }
  }
  ids.resize(k);
  t.removeMany(rows, ids);
  return k;
}

template <class T, class M, class B>
bool Database::readColumn(Ref<T> ref, M B::*member, M& out) {
  static_assert(std::is_base_of_v<B, T>, "memdb: a member of another class");
  detail::OpGuard guard(*this);
  Table<T>& t = detail::TableOf<T>(*this);
  if (t.def().columnOf(member) < 0) {
    detail::Report(std::string("memdb: readColumn of a member that is not a column of ") + t.def().name(),
                   __FILE__, __LINE__);
    return false;
  }
  const Row<T>* r = t.find(ref.id());
  if (!r) return false;
  detail::CopyMember(r->data.*member, out);
  return true;
}

}  // namespace memdb

// Cursors: a selection of rows of one table and a copy of the current row.
//
//   memdb::Cursor<COrderRow> c(db, memdb::Access::ForUpdate);
//   if (c.select(query) > 0) {
//     do { c->m_nStatus = '5'; c.update(); } while (c.next());
//   }
//
// The current row is copied into the cursor's object when the cursor moves
// to it: the object is first constructed afresh, so members that are not
// columns are as the class's constructor sets them, then every column is
// copied. Changes to the object reach the row only through update().
// Rows removed after the selection was made are skipped. View-only cursors
// refuse update and remove (reported, false). A cursor must not outlive its
// database.
//
// RowCursor reads the current row in place instead: moving copies nothing
// (relation arrays included), the row's columns are read where they are
// stored, and set() writes one column, only when its value changes. The view
// stays valid while the thread stays attached and the row is not removed.
#pragma once
#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

#include "memdb/Database.h"

namespace memdb {

enum class Access : unsigned char { ViewOnly, ForUpdate };

template <class T>
class Cursor {
 public:
  explicit Cursor(Database& db, Access access = Access::ViewOnly) : db_(db), access_(access) {
    obj_.emplace();
  }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Selects the rows the query matches and moves to the first; returns how
  // many were selected.
  std::size_t select(const Query<T>& query) {
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    return start(t.select(query, sel_));
  }
  // Selects every row, in insertion order.
  std::size_t select() {
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    return start(t.selectAll(sel_));
  }

  // The database the cursor works on.
  Database& database() const { return db_; }

  // The number of rows of the last selection.
  std::size_t count() const { return sel_.size(); }
  // Whether the cursor has no current row.
  bool isEmpty() const { return cur_ == 0; }
  // The current row's object, or null when there is none.
  T* get() { return cur_ ? &*obj_ : nullptr; }
  const T* get() const { return cur_ ? &*obj_ : nullptr; }
  // The cursor's object (a default object when there is no current row).
  T* operator->() { return &*obj_; }
  T& operator*() { return *obj_; }

  // Moves to the next selected row that is still live; false (staying where
  // it is) when there is none.
  bool next() {
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    for (std::size_t p = pos_ + 1; p < sel_.size(); ++p) {
      if (Row<T>* r = t.find(sel_[p])) {
        pos_ = p;
        fetch(r);
        return true;
      }
    }
    return false;
  }

  // Makes the referenced row the selection and the current row. A reference
  // that names no live row of this table (null and negative ids included)
  // answers false and leaves the cursor without a current row.
  bool setCurrent(Ref<T> ref) {
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    sel_.clear();
    pos_ = 0;
    Row<T>* r = t.find(ref.id());
    if (!r) {
      clearCurrent();
      return false;
    }
    sel_.push_back(r->id);
    fetch(r);
    return true;
  }

  // The current row's reference (null when there is none).
  Ref<T> currentId() const { return Ref<T>(cur_); }

  // Writes the object back into the current row. False without a current
  // row, when the row has been removed, or on a view-only cursor.
  bool update() {
    if (!writable("update")) return false;
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    Row<T>* r = cur_ ? t.find(cur_) : nullptr;
    if (!r) return false;
    t.update(r, *obj_, seen_);
    return true;
  }

  // Removes the current row and moves to the next selected live row (no
  // current row when there is none). False without a current row, when the
  // row is already gone, or on a view-only cursor.
  bool remove() {
    if (!writable("remove")) return false;
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    Row<T>* r = cur_ ? t.find(cur_) : nullptr;
    if (!r) return false;
    t.remove(r);
    for (std::size_t p = pos_ + 1; p < sel_.size(); ++p) {
      if (Row<T>* n = t.find(sel_[p])) {
        pos_ = p;
        fetch(n);
        return true;
      }
    }
    clearCurrent();
    return true;
  }

  // Removes every selected row that is still live; returns how many. The
  // cursor is left without selection.
  std::size_t removeAllSelected() {
    if (!writable("removeAllSelected")) return 0;
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    std::size_t n = 0;
    // Last first: the rows leave the ends of the arrays and index buckets
    // they are linked into, which keeps a large clear linear.
    for (auto it = sel_.rbegin(); it != sel_.rend(); ++it) {
      if (Row<T>* r = t.find(*it)) {
        t.remove(r);
        ++n;
      }
    }
    sel_.clear();
    pos_ = 0;
    clearCurrent();
    return n;
  }

 private:
  Table<T>& table() {
    if (!table_) table_ = &detail::TableOf<T>(db_);
    return *table_;
  }
  // Moves to the first selected row (the table's answer names it).
  std::size_t start(Row<T>* first) {
    pos_ = 0;
    if (sel_.empty() || !first) {
      clearCurrent();
      return sel_.size();
    }
    fetch(first);
    return sel_.size();
  }
  void fetch(Row<T>* r) {
    obj_.emplace();
    const TableDef<T>& d = table_->def();
    d.fetchAll(r->data, *obj_);
    cur_ = r->id;
    // The references an update compares against (a view-only cursor
    // writes nothing back).
    if (access_ != Access::ForUpdate) return;
    const auto& rels = d.relations();
    seen_.resize(rels.size());
    for (std::size_t k = 0; k < rels.size(); ++k) d.columns()[rels[k]].ids(r->data, seen_[k]);
  }
  void clearCurrent() {
    if (cur_) obj_.emplace();
    cur_ = 0;
  }
  bool writable(const char* what) const {
    if (access_ == Access::ForUpdate) return true;
    detail::Report(std::string("memdb: ") + what + " through a view-only cursor", __FILE__, __LINE__);
    return false;
  }

  Database& db_;
  Access access_;
  Table<T>* table_ = nullptr;
  std::vector<Oid> sel_;
  std::size_t pos_ = 0;
  Oid cur_ = 0;
  std::optional<T> obj_;
  std::vector<std::vector<Oid>> seen_;
};

// A cursor over the stored rows themselves (see above).
//
//   memdb::RowCursor<CPositionDetailTable> d(db, memdb::Access::ForUpdate);
//   for (auto ref : account->m_arrRefPositionDetail)
//     if (d.setCurrent(ref)) d.set(&CPositionDetailTable::m_dMargin, d->m_dVolume * 0.1);
template <class T>
class RowCursor {
 public:
  explicit RowCursor(Database& db, Access access = Access::ViewOnly) : db_(db), access_(access) {}
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;

  Database& database() const { return db_; }

  // Selects the rows the query matches (every row, in insertion order,
  // without a query) and moves to the first; returns how many.
  std::size_t select(const Query<T>& query) {
    detail::OpGuard guard(db_);
    return start(table().select(query, sel_));
  }
  std::size_t select() {
    detail::OpGuard guard(db_);
    return start(table().selectAll(sel_));
  }
  // Moves to the next selected row that is still live; false (staying) when
  // there is none.
  bool next() {
    detail::OpGuard guard(db_);
    Table<T>& t = table();
    for (std::size_t p = pos_ + 1; p < sel_.size(); ++p) {
      if (Row<T>* r = t.find(sel_[p])) {
        pos_ = p;
        cur_ = r;
        return true;
      }
    }
    return false;
  }
  // Makes the referenced row the current one; false, without a current row,
  // when it names no live row of this table.
  bool setCurrent(Ref<T> ref) {
    detail::OpGuard guard(db_);
    sel_.clear();
    pos_ = 0;
    cur_ = table().find(ref.id());
    return cur_ != nullptr;
  }

  bool isEmpty() const { return cur_ == nullptr; }
  Ref<T> currentId() const { return Ref<T>(cur_ ? cur_->id : 0); }
  // The stored row (null without a current row).
  const T* get() const { return cur_ ? &cur_->data : nullptr; }
  const T* operator->() const { return &cur_->data; }
  const T& operator*() const { return cur_->data; }

  // Writes one plain column of the current row when its value differs.
  // False without a current row, on a view-only cursor, or for a member
  // that is not a plain column (reported).
  template <class M, class B>
  bool set(M B::*member, const M& value) {
    static_assert(std::is_base_of_v<B, T>, "memdb: a member of another class");
    if (access_ != Access::ForUpdate) {
      detail::Report("memdb: set through a view-only cursor", __FILE__, __LINE__);
      return false;
    }
    if (!cur_) return false;
    detail::OpGuard guard(db_);
    return table().writeColumn(cur_, member, value);
  }
  // Changes the current row in place through change(T&) (its indexes
  // follow); relation and autoincrement columns must stay as they are (a
  // change is reported and undone). False without a current row or on a
  // view-only cursor.
  template <class F>
  bool modify(F&& change) {
    if (access_ != Access::ForUpdate) {
      detail::Report("memdb: modify through a view-only cursor", __FILE__, __LINE__);
      return false;
    }
    if (!cur_) return false;
    detail::OpGuard guard(db_);
    table().modify(cur_, change);
    return true;
  }

 private:
  Table<T>& table() {
    if (!table_) table_ = &detail::TableOf<T>(db_);
    return *table_;
  }
  std::size_t start(Row<T>* first) {
    pos_ = 0;
    cur_ = sel_.empty() ? nullptr : first;
    return sel_.size();
  }

  Database& db_;
  Access access_;
  Table<T>* table_ = nullptr;
  std::vector<Oid> sel_;
  std::size_t pos_ = 0;
  Row<T>* cur_ = nullptr;
};

}  // namespace memdb

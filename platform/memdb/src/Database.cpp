/*
 * Gives each database one lock that a thread holds from its outermost attach to the matching
 * detach. Each thread keeps its own list of attachments with nesting depths, while the owner id in
 * the database answers isAttached without locking. A registry of live serials lets the thread-exit
 * hook release a lock left held, but only if that database still exists. OpGuard attaches for the
 * length of one operation when the caller has not, and reports it.
 */
#include "memdb/Database.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wincompat/Assert.h"

namespace memdb {

namespace {

// Databases alive, by serial number (a serial is never reused, unlike an
// address), so that a thread-exit hook never touches a destroyed database.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<std::uint64_t>& Live() {
  static std::unordered_set<std::uint64_t> s;
  return s;
}
std::atomic<std::uint64_t> g_nextSerial{0};

}  // namespace

// The calling thread's attachments, one entry per database it is attached to.
struct AttachAccess {
  struct Entry {
    Database* db;
    std::uint64_t serial;
    int depth;
  };
  struct Thread {
    std::vector<Entry> entries;
    ~Thread() {
      for (auto& e : entries) {
        if (e.depth <= 0) continue;
        wincompat::ReportAssert("memdb: thread ended while attached to the database", __FILE__, __LINE__);
        std::lock_guard<std::mutex> l(RegistryMutex());
        // The serial is looked up before e.db is dereferenced, since the pointer may dangle.
        // Holding the registry mutex makes a concurrent ~Database wait at its own erase until the
        // unlock is done.
        if (Live().count(e.serial)) {
          e.db->owner_.store(std::thread::id(), std::memory_order_relaxed);
          e.db->mutex_.unlock();
        }
      }
    }
    Entry* find(const Database* db) {
      for (auto& e : entries)
        if (e.db == db && e.serial == db->serial_) return &e;
      return nullptr;
    }
  };
  static Thread& Current() {
    thread_local Thread t;
    return t;
  }
  static std::mutex& Mutex(Database& db) { return db.mutex_; }
};

namespace detail {

void Report(const char* what, const char* file, int line) { wincompat::ReportAssert(what, file, line); }
void Report(const std::string& what, const char* file, int line) {
  wincompat::ReportAssert(what.c_str(), file, line);
}

std::size_t TypeIndexOf(const char* mangledName) {
  static std::mutex m;
  static std::unordered_map<std::string, std::size_t> indexes;
  std::lock_guard<std::mutex> l(m);
  // The size is read before the insertion, so new names get 0, 1, 2 and so on; a known name keeps
  // its first index.
  return indexes.emplace(mangledName, indexes.size()).first->second;
}

OpGuard::OpGuard(Database& db) : took_(nullptr) {
  if (db.isAttached()) return;
  Report("memdb: database used by a thread that is not attached", __FILE__, __LINE__);
  db.attach();
  // Set only when this guard attached, so the destructor leaves a caller's own attachment alone.
  took_ = &db;
}

OpGuard::~OpGuard() {
  if (took_) took_->detach();
}

}  // namespace detail

Database::Database() : serial_(++g_nextSerial) {
  std::lock_guard<std::mutex> l(RegistryMutex());
  Live().insert(serial_);
}

Database::~Database() {
  {
    std::lock_guard<std::mutex> l(RegistryMutex());
    Live().erase(serial_);
  }
  auto& t = AttachAccess::Current();
  if (AttachAccess::Entry* e = t.find(this)) {
    detail::Report("memdb: database destroyed while the destroying thread is attached", __FILE__, __LINE__);
    // Depth 0 makes the erase below remove this entry.
    e->depth = 0;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }
  std::erase_if(t.entries, [this](const AttachAccess::Entry& x) { return x.db == this && x.depth <= 0; });
  if (mutex_.try_lock())
    mutex_.unlock();
  else
    detail::Report("memdb: database destroyed while another thread is attached", __FILE__, __LINE__);
}

void Database::attach() {
  auto& t = AttachAccess::Current();
  if (AttachAccess::Entry* e = t.find(this)) {
    ++e->depth;
    return;
  }
  mutex_.lock();
  owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  t.entries.push_back({this, serial_, 1});
}

void Database::detach() {
  auto& t = AttachAccess::Current();
  AttachAccess::Entry* e = t.find(this);
  if (!e) {
    detail::Report("memdb: detach without attach", __FILE__, __LINE__);
    return;
  }
  // After two attaches, the first detach leaves depth 1 and keeps the lock; the second reaches 0
  // and releases it.
  if (--e->depth > 0) return;
  std::erase_if(t.entries, [this](const AttachAccess::Entry& x) { return x.db == this && x.serial == serial_; });
  // Cleared before the unlock; afterwards it could overwrite the id stored by the next owner.
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  mutex_.unlock();
}

// Relaxed order is enough: a thread's own id is stored and cleared by that thread itself, and any
// other value compares unequal.
bool Database::isAttached() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

}  // namespace memdb

// The handle table of windows, the window classes and the per-thread state.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "mfc/winbase.h"
#include "wnd_internal.h"

namespace mfc::wnd {

std::int64_t NowMs() { return mfc::TickMs(); }  // the one millisecond clock of the core

std::atomic<std::uint64_t> g_dropped{0};

namespace {

// Handles are (generation << 20) | slot index: a slot that is reused gets a
// new generation, so an old handle to it is stale, never another window.
constexpr std::uint32_t kIndexBits = 20;
// Masks the slot index out of a handle: 0x00300005 is generation 3, slot 5.
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
// Eleven generation bits above twenty index bits make 0x7FFFFFFF the largest handle, the limit
// that SlotOf checks.
constexpr std::uint32_t kGenMask = 0x7FF;
constexpr std::uint32_t kChunkBits = 12;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
// 2^20 slots in chunks of 4096 make 256 chunk pointers.
constexpr std::uint32_t kMaxChunks = (1u << kIndexBits) / kChunkSize;
// Slot 0 is not handed out, and fresh indices start at 2, after the desktop.
constexpr std::uint32_t kDesktopIndex = 1;

// The fields are atomic because Get reads them without the table mutex, while Insert and Remove
// write them under it.
struct Slot {
  std::atomic<Window*> win{nullptr};
  std::atomic<std::uint32_t> gen{1};
  std::atomic<DWORD> tid{0};
};

// Chunks are allocated on demand and not freed or moved, so a Slot pointer stays valid once found.
// mu guards freeIdx, next and changes to slots; desktopMu is separate and guards the desktop's
// list of children, which the threads share.
struct Table {
  std::atomic<Slot*> chunks[kMaxChunks] = {};
  std::mutex mu;
  std::deque<std::uint32_t> freeIdx;
  std::uint32_t next = kDesktopIndex + 1;
  Window desktop;
  std::mutex desktopMu;

  // The desktop is placed by hand, and its slot keeps thread id 0. Get therefore has to let it
  // through before comparing thread ids.
  Table() {
    Slot* c = new Slot[kChunkSize];
    chunks[0].store(c);
    desktop.h = MakeHandle(kDesktopIndex, c[kDesktopIndex].gen.load());
    desktop.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    c[kDesktopIndex].win.store(&desktop);
  }
  static HWND MakeHandle(std::uint32_t idx, std::uint32_t gen) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(((gen & kGenMask) << kIndexBits) | idx));
  }
  // Finds the slot by range and index only and hands the handle's generation back; the caller must
  // compare it with the slot's own. Index 5000 lies in chunk 1 at entry 904.
  Slot* SlotOf(HWND h, std::uint32_t* genOut) {
    const auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v == 0 || v > 0x7FFFFFFFu) return nullptr;
    const std::uint32_t idx = static_cast<std::uint32_t>(v) & kIndexMask;
    // Pairs with the release store in Insert, so a chunk seen here has its slots fully
    // constructed.
    Slot* c = chunks[idx >> kChunkBits].load(std::memory_order_acquire);
    if (!c) return nullptr;
    *genOut = static_cast<std::uint32_t>(v >> kIndexBits);
    return &c[idx & (kChunkSize - 1)];
  }
};

Table& T() {
  static Table* t = new Table;  // never destroyed: windows may outlive static destructors
  return *t;
}

// Holds weak references, so being listed does not keep a thread's state alive; the owning
// reference is in that thread's Holder.
struct Registry {
  std::mutex mu;
  std::unordered_map<DWORD, std::weak_ptr<ThreadState>> threads;
  // Ids start at 1, which leaves 0 to mean no owner in a slot and in OwnerThread.
  std::atomic<DWORD> next{1};
};
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

void EndThread(ThreadState& t);

thread_local bool t_gone __attribute__((tls_model("initial-exec"))) = false;  // trivially destructible: readable after the holder went

// Ends the thread's state at thread exit. t_gone is set only after EndThread, which still works
// with the live state; from then on Get answers null and CurrentSlow hands out its fallback.
// t_current is cleared because the state it points to may be freed with s.
struct Holder {
  std::shared_ptr<ThreadState> s;
  ~Holder() {
    if (s) EndThread(*s);
    t_gone = true;
    t_current = nullptr;
  }
};
thread_local Holder t_holder;

}  // namespace

Window* Desktop() { return &T().desktop; }
// Hold this while reading or changing Desktop()->children; windows of several threads are in that
// list.
std::mutex& DesktopMutex() { return T().desktopMu; }

// Resolves a handle without a lock, for the owning thread only: a stale handle, a free slot or
// another thread's window gives null, and only the desktop is open to every thread. This is why a
// Window pointer can be used without locking, and why it must be fetched again after anything that
// may destroy the window.
Window* Get(HWND h) {
  if (t_gone) return nullptr;  // objects destroyed after the thread's own state
  std::uint32_t gen = 0;
  Slot* s = T().SlotOf(h, &gen);
  if (!s) return nullptr;
  if ((s->gen.load(std::memory_order_acquire) & kGenMask) != gen) return nullptr;
  Window* w = s->win.load(std::memory_order_acquire);
  if (!w) return nullptr;
  if (w == &T().desktop) return w;
  if (s->tid.load(std::memory_order_acquire) != Current().tid) return nullptr;
  return w;
}

// Unlike Get, this answers for windows of any thread. The lock makes the generation and the
// pointer belong to the same moment; only a yes or no is returned, since the window may go right
// after.
bool IsLive(HWND h) {
  std::uint32_t gen = 0;
  Slot* s = T().SlotOf(h, &gen);
  if (!s) return false;
  std::lock_guard<std::mutex> l(T().mu);
  return (s->gen.load() & kGenMask) == gen && s->win.load() != nullptr;
}

// Returns 0 for a stale handle and also for the desktop, whose slot has no thread id.
DWORD OwnerThread(HWND h) {
  std::uint32_t gen = 0;
  Slot* s = T().SlotOf(h, &gen);
  if (!s) return 0;
  std::lock_guard<std::mutex> l(T().mu);
  if ((s->gen.load() & kGenMask) != gen || !s->win.load()) return 0;
  return s->tid.load();
}

HWND Insert(Window* w) {
  Table& t = T();
  std::lock_guard<std::mutex> l(t.mu);
  std::uint32_t idx;
  // Fresh indices are preferred until more than 256 freed ones wait, or until the fresh ones run
  // out. Together with the generations this keeps an old handle stale for long: one slot must be
  // reused 2047 times before a handle value repeats.
  if (!t.freeIdx.empty() && (t.freeIdx.size() > 256 || t.next >= (1u << kIndexBits))) {
    idx = t.freeIdx.front();  // oldest first: a slot is reused as late as possible
    t.freeIdx.pop_front();
  } else if (t.next < (1u << kIndexBits)) {
    idx = t.next++;
  } else {
    // The table is full: no freed slot, and the index range is used up.
    return nullptr;
  }
  Slot* c = t.chunks[idx >> kChunkBits].load();
  if (!c) {
    c = new Slot[kChunkSize];
    t.chunks[idx >> kChunkBits].store(c, std::memory_order_release);
  }
  Slot& s = c[idx & (kChunkSize - 1)];
  w->h = Table::MakeHandle(idx, s.gen.load());
  // The thread id must be stored before the window pointer. Get reads them in the opposite order,
  // so whoever sees the new pointer also sees its owner.
  s.tid.store(w->tid);
  s.win.store(w, std::memory_order_release);
  return w->h;
}

// Makes the handle stale and frees the slot, but does not delete the window.
void Remove(Window* w) {
  Table& t = T();
  std::uint32_t gen = 0;
  Slot* s = t.SlotOf(w->h, &gen);
  if (!s) return;
  std::lock_guard<std::mutex> l(t.mu);
  // A window that was already removed, or whose slot now holds another one, is left alone, so the
  // index is not queued twice.
  if (s->win.load() != w) return;
  s->win.store(nullptr);
  // Generations run from 1 to 0x7FF and wrap back to 1. Skipping 0 matches the starting value in
  // Slot.
  std::uint32_t g = (s->gen.load() + 1) & kGenMask;
  s->gen.store(g ? g : 1);
  s->tid.store(0);
  t.freeIdx.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w->h)) & kIndexMask);
}

// Deletes the window once it is marked destroyed and its depth is back to 0. A caller must not use
// w afterwards without looking its handle up again.
void ReleaseIfDone(Window* w) {
  if (w->destroyed && w->depth == 0) {
    if (CWnd* p = w->deferredPost) {
      // Cleared before the call, so that a nested ReleaseIfDone on the same window does not run
      // the framework's last step twice.
      w->deferredPost = nullptr;
      RunPostNcDestroy(p);
    }
    ForgetFramework(w);
    delete w;
  }
}

// ---- threads ----

void ThreadState::Wake() {
  // An empty task is enough to end the loop's wait; a thread without a loop has nothing to wake.
  if (loop) loop->Post([] {});
}

thread_local ThreadState* t_current __attribute__((tls_model("initial-exec"))) = nullptr;

// Creates the thread's state on first use: it gets a new id and the current event loop, is listed
// in the registry, and is then cached in t_current.
ThreadState& CurrentSlow() {
  if (t_gone) {
    static ThreadState* late = new ThreadState;  // calls after the thread's state went find nothing
    return *late;
  }
  if (!t_holder.s) {
    auto s = std::make_shared<ThreadState>();
    s->tid = R().next.fetch_add(1);
    s->loop = asyncsock::EventLoop::Current();
    {
      std::lock_guard<std::mutex> l(R().mu);
      R().threads[s->tid] = s;
    }
    t_holder.s = s;
    t_current = s.get();
  }
  return *t_holder.s;
}

DWORD CurrentThreadIdInternal() { return Current().tid; }

// Returns null for an unknown id and for a thread whose state is already gone. The shared pointer
// keeps the state alive for the caller even if the thread ends meanwhile, so check ended under its
// mutex.
std::shared_ptr<ThreadState> FindThread(DWORD tid) {
  std::lock_guard<std::mutex> l(R().mu);
  auto it = R().threads.find(tid);
  if (it == R().threads.end()) return nullptr;
  return it->second.lock();
}

namespace {
// Frees children before their parent and makes each handle stale before the memory goes. No
// message is sent and no framework object is called.
void FreeTree(Window* w) {
  for (Window* c : w->children) FreeTree(c);
  w->children.clear();
  Remove(w);
  w->destroyed = true;
  w->depth = 0;
  w->cwnd = nullptr;  // the framework object may be gone already: never touched again
  delete w;
}

void EndThread(ThreadState& t) {
  std::deque<std::shared_ptr<SentCall>> pending;
  {
    // ended is set and the inbox taken under one lock, so no call can slip in between the two
    // steps for code that checks ended under the same mutex.
    std::lock_guard<std::mutex> l(t.mu);
    t.ended = true;
    pending.swap(t.inbox);
    t.posted.clear();
  }
  for (auto& c : pending) {
    // The result is written before the release store to done, so a sender that sees done also sees
    // the 0. The empty task then wakes a sender that waits in its event loop.
    c->result = 0;
    c->done.store(true, std::memory_order_release);
    if (c->senderLoop) c->senderLoop->Post([] {});
  }
  // Windows the thread still owns go with it, without messages.
  std::vector<Window*> mine;
  {
    // The windows are only unlinked under the desktop lock; they are freed after it is dropped, so
    // other threads are not held up by whole trees being deleted.
    std::lock_guard<std::mutex> l(DesktopMutex());
    auto& kids = Desktop()->children;
    for (auto it = kids.begin(); it != kids.end();) {
      if ((*it)->tid == t.tid) {
        mine.push_back(*it);
        it = kids.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Window* w : mine) FreeTree(w);
  for (auto& [h, p] : t.tempWnds) (void)p;  // temporary objects are the framework's to free
  {
    std::lock_guard<std::mutex> l(R().mu);
    R().threads.erase(t.tid);
  }
}
}  // namespace

// ---- window classes and atoms ----

namespace {
// One mutex guards all the maps. Class names and registered window messages draw their atoms from
// the same counter, so their numbers do not collide.
struct Classes {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<ClassInfo>> byName;  // lower-case names
  std::map<std::string, ATOM> atoms;
  std::map<ATOM, std::string> atomNames;
  ATOM nextAtom = 0xC000;
};
Classes& C() {
  static Classes* c = new Classes;
  return *c;
}
std::string Lower(LPCSTR s) {
  std::string r(s ? s : "");
  // The cast to unsigned char is required: tolower is undefined for the negative values that bytes
  // above 0x7F have in a signed char.
  for (auto& ch : r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return r;
}
// By Win32 convention a pointer below 0x10000 carries an atom or resource id instead of a string.
// Null counts as one too.
bool IsAtomName(LPCSTR s) { return reinterpret_cast<std::uintptr_t>(s) < 0x10000; }

// The caller holds c.mu. An atom stays bound to its key for the life of the process, so a class
// that is unregistered and registered again gets the same number.
ATOM AddAtomLocked(Classes& c, const std::string& key) {
  auto it = c.atoms.find(key);
  if (it != c.atoms.end()) return it->second;
  // The last atom handed out is 0xFFFE; after that new names fail with 0, while known names still
  // resolve.
  if (c.nextAtom == 0xFFFF) return 0;
  ATOM a = c.nextAtom++;
  c.atoms[key] = a;
  c.atomNames[a] = key;
  return a;
}

// The caller holds c.mu. An atom is first turned back into its name; the atom of a registered
// message has a name but no class, so it gives null.
std::shared_ptr<ClassInfo> FindLocked(Classes& c, LPCSTR name) {
  std::string key;
  if (IsAtomName(name)) {
    auto it = c.atomNames.find(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name)));
    if (it == c.atomNames.end()) return nullptr;
    key = it->second;
  } else {
    key = Lower(name);
  }
  auto it = c.byName.find(key);
  return it == c.byName.end() ? nullptr : it->second;
}

// Adds a class under its lower-case name and returns its atom, or 0 for a missing name, an atom in
// place of a name, extra sizes outside 0 to 40960 bytes, or no atom left.
ATOM Register(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName) return 0;
  if (IsAtomName(wc.lpszClassName)) return 0;
  if (wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40 * 1024 || wc.cbWndExtra > 40 * 1024) return 0;
  Classes& c = C();
  std::lock_guard<std::mutex> l(c.mu);
  const std::string key = Lower(wc.lpszClassName);
  auto it = c.byName.find(key);
  // Registering a name again succeeds and keeps the first registration:
  // windows already made refer to it.
  if (it != c.byName.end()) return it->second->atom;
  auto info = std::make_shared<ClassInfo>();
  info->name = wc.lpszClassName;
  if (wc.lpszMenuName && !IsAtomName(wc.lpszMenuName)) info->menuName = wc.lpszMenuName;
  info->wc = wc;
  info->wc.cbSize = sizeof(WNDCLASSEXA);
  // The structure's pointers are turned to the strings kept in ClassInfo, so the caller's buffers
  // may go. ClassInfo must stay where it is, since these point into its own members. A menu given
  // as a resource id is kept as the id.
  info->wc.lpszClassName = info->name.c_str();
  if (wc.lpszMenuName && !IsAtomName(wc.lpszMenuName)) info->wc.lpszMenuName = info->menuName.c_str();
  if (!info->wc.lpfnWndProc) info->wc.lpfnWndProc = ::DefWindowProc;
  info->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
  info->atom = AddAtomLocked(c, key);
  // Without an atom the class is dropped before it enters byName, so nothing is half registered.
  if (!info->atom) return 0;
  c.byName[key] = info;
  return info->atom;
}
}  // namespace

std::shared_ptr<ClassInfo> FindClass(LPCSTR name) {
  Classes& c = C();
  std::lock_guard<std::mutex> l(c.mu);
  return FindLocked(c, name);
}

}  // namespace mfc::wnd

using namespace mfc::wnd;
using mfc::Region;
using mfc::Surface;

DWORD mfc::CurrentThreadId() { return Current().tid; }

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  if (!wc) return 0;
  return Register(*wc);
}
ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return RegisterClassEx(wc); }
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) return 0;
  // The zeroed structure leaves hIconSm null, which the older WNDCLASS has no field for.
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return Register(ex);
}
ATOM RegisterClassA(const WNDCLASSA* wc) { return RegisterClass(wc); }

BOOL UnregisterClass(LPCSTR name, HINSTANCE) {
  Classes& c = C();
  std::lock_guard<std::mutex> l(c.mu);
  auto info = FindLocked(c, name);
  if (!info) return FALSE;
  // Windows of the class keep their reference; the name becomes free.
  c.byName.erase(Lower(info->name.c_str()));
  return TRUE;
}

// The name pointers in the copy still refer to strings owned by the class, so they last only as
// long as the class does.
BOOL GetClassInfoEx(HINSTANCE, LPCSTR name, WNDCLASSEX* out) {
  auto info = FindClass(name);
  if (!info || !out) return FALSE;
  *out = info->wc;
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR name, WNDCLASS* out) {
  WNDCLASSEX ex{};
  if (!out || !GetClassInfoEx(inst, name, &ex)) return FALSE;
  out->style = ex.style;
  out->lpfnWndProc = ex.lpfnWndProc;
  out->cbClsExtra = ex.cbClsExtra;
  out->cbWndExtra = ex.cbWndExtra;
  out->hInstance = ex.hInstance;
  out->hIcon = ex.hIcon;
  out->hCursor = ex.hCursor;
  out->hbrBackground = ex.hbrBackground;
  out->lpszMenuName = ex.lpszMenuName;
  out->lpszClassName = ex.lpszClassName;
  return TRUE;
}

// max counts the terminator: for "Button" and max 4 the buffer gets "But" and the result is 3.
int GetClassName(HWND h, LPSTR buf, int max) {
  Window* w = Get(h);
  if (!w || !w->cls || !buf || max <= 0) return 0;
  const std::string& n = w->cls->name;
  int len = static_cast<int>(std::min<std::size_t>(n.size(), static_cast<std::size_t>(max - 1)));
  std::memcpy(buf, n.data(), static_cast<std::size_t>(len));
  buf[len] = '\0';
  return len;
}
int GetClassNameA(HWND h, LPSTR buf, int max) { return GetClassName(h, buf, max); }

ULONG_PTR GetClassLongPtr(HWND h, int index) {
  Window* w = Get(h);
  if (!w || !w->cls) return 0;
  const WNDCLASSEXA& wc = w->cls->wc;
  switch (index) {
    case GCL_STYLE: return wc.style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(wc.lpfnWndProc);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(wc.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(wc.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(wc.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(wc.hIconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(wc.hInstance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(wc.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(wc.cbClsExtra);
    case GCW_ATOM: return w->cls->atom;
    default:
      // An index from 0 up reads the class's extra bytes and the whole value must fit: with 16
      // extra bytes and an 8-byte LONG_PTR, index 8 is the last one accepted.
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->cls->extra.size()) {
        LONG_PTR v;
        // memcpy is used because the index need not be aligned for a LONG_PTR.
        std::memcpy(&v, w->cls->extra.data() + index, sizeof v);
        return static_cast<ULONG_PTR>(v);
      }
      return 0;
  }
}
DWORD GetClassLong(HWND h, int index) { return static_cast<DWORD>(GetClassLongPtr(h, index)); }

// Changes the ClassInfo shared by the windows of the class, not just this window, and returns the
// old value. A 0 may be an old value or a failure. The module handle and the atom have no case
// here, so they cannot be changed.
ULONG_PTR SetClassLongPtr(HWND h, int index, LONG_PTR v) {
  Window* w = Get(h);
  if (!w || !w->cls) return 0;
  std::lock_guard<std::mutex> l(C().mu);
  WNDCLASSEXA& wc = w->cls->wc;
  ULONG_PTR old = 0;
  switch (index) {
    case GCL_STYLE: old = wc.style; wc.style = static_cast<UINT>(v); break;
    case GCLP_WNDPROC: old = reinterpret_cast<ULONG_PTR>(wc.lpfnWndProc); wc.lpfnWndProc = reinterpret_cast<WNDPROC>(v); break;
    case GCLP_HBRBACKGROUND: old = reinterpret_cast<ULONG_PTR>(wc.hbrBackground); wc.hbrBackground = reinterpret_cast<HBRUSH>(v); break;
    case GCLP_HCURSOR: old = reinterpret_cast<ULONG_PTR>(wc.hCursor); wc.hCursor = reinterpret_cast<HCURSOR>(v); break;
    case GCLP_HICON: old = reinterpret_cast<ULONG_PTR>(wc.hIcon); wc.hIcon = reinterpret_cast<HICON>(v); break;
    case GCLP_HICONSM: old = reinterpret_cast<ULONG_PTR>(wc.hIconSm); wc.hIconSm = reinterpret_cast<HICON>(v); break;
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->cls->extra.size()) {
        LONG_PTR o;
        std::memcpy(&o, w->cls->extra.data() + index, sizeof o);
        std::memcpy(w->cls->extra.data() + index, &v, sizeof v);
        return static_cast<ULONG_PTR>(o);
      }
      return 0;
  }
  return old;
}
DWORD SetClassLong(HWND h, int index, LONG v) { return static_cast<DWORD>(SetClassLongPtr(h, index, v)); }

// Returns the same number for the same name, ignoring case, from 0xC000 up. The prefix keeps a
// message apart from a window class of the same name in the shared atom map.
UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  Classes& c = C();
  std::lock_guard<std::mutex> l(c.mu);
  return AddAtomLocked(c, "\x01msg:" + Lower(name));
}
UINT RegisterWindowMessageA(LPCSTR name) { return RegisterWindowMessage(name); }

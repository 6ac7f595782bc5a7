// What the thread under test asks of operator new while a watch is open: the
// largest block, a probe run at every allocation and release (to follow a
// buffer's capacity while the code under test fills it), and a look at each
// block handed back, before it is freed (the block is still the program's:
// reading it reads no freed memory).
//
// It replaces the program's operator new and delete: include it in one
// source of a test program only.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

namespace alloc_watch {

struct State {
  bool on = false;
  bool inProbe = false;
  std::size_t largest = 0;
  void (*probe)(void*) = nullptr;
  void (*released)(void* block, void* context) = nullptr;
  void* context = nullptr;
};
inline thread_local State t_state;

inline void Seen(std::size_t n) {
  State& s = t_state;
  if (!s.on) return;
  if (n > s.largest) s.largest = n;
  if (s.probe && !s.inProbe) {
    s.inProbe = true;
    s.probe(s.context);
    s.inProbe = false;
  }
}

// Open on this thread for its lifetime.
class Watch {
 public:
  Watch() {
    t_state = State{};
    t_state.on = true;
  }
  Watch(void (*probe)(void*), void* context) : Watch() {
    t_state.probe = probe;
    t_state.context = context;
  }
  // Shows `released` every block handed back on this thread, before it is
  // freed.
  struct EachRelease {};
  Watch(EachRelease, void (*released)(void* block, void* context), void* context) : Watch() {
    t_state.released = released;
    t_state.context = context;
  }
  ~Watch() { t_state = State{}; }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  // The largest block asked for so far.
  std::size_t Largest() const { return t_state.largest; }
};

inline void* Allocate(std::size_t n) {
  Seen(n);
  return std::malloc(n ? n : 1);
}
inline void Release(void* p) {
  State& s = t_state;
  if (p && s.on && s.released && !s.inProbe) {
    s.inProbe = true;
    s.released(p, s.context);
    s.inProbe = false;
  }
  std::free(p);
  Seen(0);
}

}  // namespace alloc_watch

// Every form that a sanitizer's run-time library also defines is replaced,
// so that no block is made by one allocator and freed by another.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (void* p = alloc_watch::Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return alloc_watch::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return alloc_watch::Allocate(n); }
void operator delete(void* p) noexcept { alloc_watch::Release(p); }
void operator delete[](void* p) noexcept { alloc_watch::Release(p); }
void operator delete(void* p, std::size_t) noexcept { alloc_watch::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc_watch::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc_watch::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc_watch::Release(p); }
#pragma GCC diagnostic pop

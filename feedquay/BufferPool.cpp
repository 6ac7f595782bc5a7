/*
 * Hands out fixed-size buffers from one process-wide pool and counts those still out. Each
 * successful Take needs one Give; failed takes and null gives leave the count alone, so it falls
 * back to zero once the buffers are returned.
 */
#include "feedquay/BufferPool.h"

#include <atomic>
#include <mutex>
#include <new>

#include <boost/pool/singleton_pool.hpp>

namespace feedquay {
namespace {

struct RequestBufferTag {};
// First block of 32 chunks, no upper limit; std::mutex guards it.
using Pool = boost::singleton_pool<RequestBufferTag, BufferPool::kBufferSize,
                                   boost::default_user_allocator_new_delete, std::mutex, 32, 0>;
std::atomic<long> g_outstanding{0};

}  // namespace

char* BufferPool::Take() {
  void* p = nullptr;
  try {
    p = Pool::malloc();
  } catch (const std::bad_alloc&) {
    p = nullptr;
  }
  if (p) g_outstanding.fetch_add(1, std::memory_order_relaxed);
  return static_cast<char*>(p);
}

void BufferPool::Give(char* buffer) {
  if (!buffer) return;
  Pool::free(buffer);
  g_outstanding.fetch_sub(1, std::memory_order_relaxed);
}

// A momentary value while other threads take or give.
long BufferPool::Outstanding() { return g_outstanding.load(std::memory_order_relaxed); }

}  // namespace feedquay

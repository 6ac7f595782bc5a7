// The process-wide pool of 4096-byte request buffers, shared by every client
// object and guarded by one mutex. Buffers go back to the pool, never to the
// system, while the process lives.
#pragma once
#include <cstddef>

namespace feedquay {

class BufferPool {
 public:
  static constexpr std::size_t kBufferSize = 4096;
  // A buffer of kBufferSize bytes; null only when memory is exhausted.
  static char* Take();
  // Returns a buffer taken from the pool; null is ignored.
  static void Give(char* buffer);
  // Buffers taken and not yet given back, over the whole process.
  static long Outstanding();
};

}  // namespace feedquay

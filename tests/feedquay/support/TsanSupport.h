// ThreadSanitizer builds only: libzmq is not instrumented, so the sanitizer
// cannot see the atomics with which ZeroMQ hands message buffers between its
// I/O thread and ours, and reports the buffers it frees. Reports whose stacks
// run through libzmq are suppressed; accesses of ours elsewhere stay checked.
// The sanitizer reads this hook from the executable only; include it in one
// source file of a test program.
#pragma once
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
  return "called_from_lib:libzmq.so.5\nrace:libzmq.so.5\n";
}
#endif

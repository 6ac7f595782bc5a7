/*
 * Passes failed assertions to one process-wide handler held in an atomic pointer, so it can be
 * swapped while other threads report; a null handler is replaced by the stderr one, so the pointer
 * stays callable.
 */
#include "wincompat/Assert.h"

#include <atomic>
#include <cstdio>

namespace wincompat {
namespace {

void DefaultHandler(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
}

std::atomic<AssertHandler> g_handler{&DefaultHandler};

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  return g_handler.exchange(handler ? handler : &DefaultHandler);
}

void ReportAssert(const char* condition, const char* file, int line) {
  g_handler.load()(condition ? condition : "", file ? file : "", line);
}

}  // namespace wincompat

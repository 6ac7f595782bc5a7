// Assertions that report and continue, in every build (NDEBUG has no effect).
#pragma once

namespace wincompat {

// Called with the condition text, the source file and the line of a failed
// assertion. The default handler writes one line to standard error.
using AssertHandler = void (*)(const char* condition, const char* file, int line);

// Installs a handler (null restores the default); returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

// Reports a failed assertion through the installed handler.
void ReportAssert(const char* condition, const char* file, int line);

}  // namespace wincompat

// Evaluates the condition once; on failure reports it and continues.
#define ZELV_ASSERT(cond)                                         \
  do {                                                            \
    if (!(cond)) ::wincompat::ReportAssert(#cond, __FILE__, __LINE__); \
  } while (0)

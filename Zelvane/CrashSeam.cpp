// The crash reporter's seam: the platform's reporter when it is built,
// otherwise nothing is installed (and nothing fails).
#include <cstring>

#include "ZelvaneApp.h"

int ZelvaneInstallCrashReporter(const CCrashInstall& record) {
  (void)record;
  return 0;
}

void ZelvaneCrashLastError(char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
}

// The crash reporter's seam: the platform's reporter when it is built,
// otherwise nothing is installed (and nothing fails).
#include <cstdio>
#include <string>

#include "ZelvaneApp.h"

#if defined(ZELV_HAVE_CRASHRPT)
#include "crashrpt/CrashRpt.h"

int ZelvaneInstallCrashReporter(const CCrashInstall& record) {
  // The reporter keeps the record's texts for the life of the process.
  static std::string name, version, recipient, subject, folder;
  static crashrpt::InstallRecord r{};
  name = record.appName;
  version = record.version;
  recipient = record.recipient;
  subject = record.subject;
  folder = record.folder;
  r = crashrpt::InstallRecord{};
  r.size = sizeof r;
  r.appName = name.c_str();
  r.appVersion = version.c_str();
  r.recipient = recipient.c_str();
  r.subject = subject.c_str();
  r.flags = record.flags;
  r.dumpType = static_cast<unsigned>(record.dumpType);
  r.reportFolder = folder.empty() ? nullptr : folder.c_str();
  return crashrpt::install(&r);
}

void ZelvaneCrashLastError(char* buffer, int size) { crashrpt::lastError(buffer, size); }

#else

int ZelvaneInstallCrashReporter(const CCrashInstall& record) {
  (void)record;
  return 0;
}

void ZelvaneCrashLastError(char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
}

#endif

// The terminal's crash reporter. After install(), a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) on any thread writes a
// text report and then ends the process with that signal, as it would have
// ended without the reporter.
//
// The report (UTF-8 text, mode 0600) holds the record's application name,
// version and subject, the signal with its code and fault address, the
// process and the thread (id and name), the time, and the frames of the
// crashing thread as backtrace_symbols_fd writes them. The handler is
// async-signal-safe: it allocates nothing and calls only system calls and
// backtrace(), whose library is loaded at install time.
//
// Where reports go: $XDG_STATE_HOME/Zelvane/CrashRptDmp when XDG_STATE_HOME
// is an absolute path, else ~/.local/state/Zelvane/CrashRptDmp (the folder
// is made, mode 0700). A folder that is there already is used only when it
// is a folder (not a symbolic link) owned by this user with mode 0700, as
// install() finds it and again at the crash (when its path must still name
// the folder install() found); otherwise install() still puts
// the handlers in, no report is written, and stderr says why (at install and
// at a crash). The record's folder, memory-image kind and restart
// flag are read but not followed: no memory image is written (it would hold
// every account's password in the clear), the program is never restarted
// (a crash loop of a trading terminal is worse than a stop), and reports
// never land in the working folder. Nothing is sent anywhere.
//
// The handler runs on an alternate signal stack on the thread that called
// install(), so a stack overflow there is reported too; other threads run it
// on their own stacks.
#pragma once
#include <string>

namespace crashrpt {

// Texts are the program's narrow texts (GBK); the report holds them as UTF-8.
struct InstallRecord {
  unsigned size;              // sizeof(InstallRecord): 104
  const char* appName;        // application name
  const char* appVersion;     // version text
  const char* recipient;      // address for reports (unused: nothing is sent)
  const char* subject;        // subject of the report
  unsigned flags;             // kHandleAll | kNoSend | kRestart ...: kept; every handler goes in, nothing is sent, nothing restarts
  unsigned dumpType;          // memory-image kind asked for (none is written)
  const char* reportFolder;   // folder asked for (reports go to the per-user folder)
  const void* reserved[6];    // zero
};
static_assert(sizeof(InstallRecord) == 104, "the install record keeps its size of 104 bytes");

inline constexpr unsigned kHandleAll = 0x1FFF;   // every exception and signal handler
inline constexpr unsigned kNoSend = 0x8000;      // keep reports, send none
inline constexpr unsigned kRestart = 0x10000;    // asked-for restart (not done)
inline constexpr unsigned kFullMemoryDump = 2;   // asked-for memory image (not written)

// Installs the handlers; 0 on success (also when the report folder is not
// one to use, see above). Non-zero, with a text for lastError(), for a null
// record, a record of another size, a second install, or a report folder
// that cannot be made, or that is this user's own and takes no file.
int install(const InstallRecord* record);
// Puts the handlers that were there before install() back; 0 when it did,
// non-zero when nothing was installed.
int uninstall();
// Copies the text of the last failure (GBK; empty after a success) into
// buffer, cut to size - 1 bytes without splitting a character and NUL-ended;
// returns the bytes copied.
int lastError(char* buffer, int size);
// The folder reports go to, from the environment as install() reads it
// ("" when neither XDG_STATE_HOME nor a home folder is known).
std::string ReportFolder();

}  // namespace crashrpt
